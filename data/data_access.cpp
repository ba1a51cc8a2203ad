/*
 * Routes the model's requests for data sources, generators, credential encoding and tag ciphers to
 * the classes and free functions that do the work. InstallDataAccess comes first: it hands one
 * TDataAccess, one TObjectTagServices and a cipher table to global setters. An action then asks
 * CreateDataSource for a source and can pass it to CreateQueryGenerator, which ties request,
 * specification and source together in a generator. An unknown kind or a mismatched class is
 * answered with a null pointer. The TScriptQueryGenerator methods at the end forward to a
 * TScriptRun and adapt its types to those of TQueryGenerator.
 */
#include "data/data_access.h"

#include <new>

#include "data/call_method_generator.h"
#include "data/cipher_text.h"
#include "data/create_object_generator.h"
#include "data/data_source.h"
#include "data/dbms_select_generators.h"
#include "data/direct_dbms_generator.h"
#include "data/dml_generators.h"
#include "data/email_data_source.h"
#include "data/external_query_generator.h"
#include "data/file_query_generator.h"
#include "data/java_data_source.h"
#include "data/java_query_generator.h"
#include "data/jdbc_data_source.h"
#include "data/mail_query_generator.h"
#include "data/object_parameters.h"
#include "data/oci_data_source.h"
#include "data/odbc_data_source.h"
#include "data/oracle_client.h"
#include "engine/builtin_tags.h"
#include "engine/object_tag_services.h"
#include "engine/query_thread.h"
#include "model/external_actions.h"
#include "model/file_action.h"
#include "model/java_action.h"
#include "model/mail_action.h"
#include "model/object_actions.h"

namespace {

constexpr uint32_t kKindBrantwoodSQL = MakeTypeCode("bsql");

// Null comes back both for a null request and for one whose class is not TQueryThread. Callers
// that must tell the two apart compare the result with the pointer they passed in.
TQueryThread* AsQueryThread(IActionRequest* request) {
    return dynamic_cast<TQueryThread*>(request);
}

// The object meta tags' way to the object generators and conversions.
class TObjectTagServices : public IObjectTagServices {
public:
    bool CallMethodForTag(TQueryThread* request, MetaObj::CMetaObject* object,
                          const CWideString& methodName, uint32_t methodType,
                          const std::vector<CText>& arguments,
                          const std::vector<CText>& typeKeywords, MetaObj::CMetaObjectItem** result,
                          const CText& context) override {
        TCallMethodGenerator generator(request, nullptr, nullptr);
        return generator.CallMethodForTag(object, methodName, methodType, arguments, typeKeywords,
                                          result, context);
    }
    MetaObj::CMetaObject* CreateObjectInVariable(const CText& name, const CText& scope,
                                                 const ObjectCreationRecord& record,
                                                 TQueryThread* request) override {
        // The leading :: is needed: inside the class the bare name finds this member, which takes
        // the same parameters, and the call would recurse without end.
        return ::CreateObjectInVariable(name, scope, record, request);
    }
    int32_t AssignItemToVariable(MetaObj::CMetaObjectItem* item, TQueryThread* request,
                                 const CText& name, const CText& scope, int32_t flag,
                                 const VariableAttributes* attributes) override {
        return ::AssignItemToVariable(item, request, name, scope, flag, attributes);
    }
};

}  // namespace

// Compares the kind code with one constant after another. The nothrow form of new turns a failed
// allocation into null, so null can mean an unknown kind, a foreign request or a lack of memory,
// and the caller has to check the pointer before using it.
IDataSource* TDataAccess::CreateDataSource(uint32_t kind, IActionRequest* request,
                                           const CText& first, const CText& second) {
    TQueryThread* thread = AsQueryThread(request);
    if (request != nullptr && thread == nullptr) {
        return nullptr;
    }
    if (kind == kDataSourceKindODBC || kind == kKindBrantwoodSQL) {
        return new (std::nothrow) TODBCDataSource(thread, &first, &second);
    }
    if (kind == kDataSourceKindJDBC) {
        return new (std::nothrow) TJDBCDataSource(thread, &first, &second);
    }
    if (kind == kDataSourceKindJava) {
        return new (std::nothrow) TJavaDataSource(thread, &first, &second);
    }
    if (kind == kDataSourceKindLibrary) {
        return CreateExternalLibraryDataSource(thread, first);
    }
    if (kind == kDataSourceKindMail) {
        return new (std::nothrow) TEmailDataSource(thread, &first, &second);
    }
    if (kind == kDataSourceKindOracle) {
        return new (std::nothrow) TOCIDataSource(thread, &first, &second);
    }
    return nullptr;
}

bool TDataAccess::IsOracleClientLoaded() {
    return ::IsOracleClientLoaded();
}

// Both interface pointers are narrowed first and checked against the originals. Null in gives null
// out and is accepted, while a non-null pointer that narrows to null is refused: a generator may
// be made with no data source, but not with one of a foreign class.
TQueryGenerator* TDataAccess::CreateQueryGenerator(TGeneratorKind kind, IActionRequest* request,
                                                   TQuerySpecification* specification,
                                                   IDataSource* dataSource) {
    TQueryThread* thread = AsQueryThread(request);
    TDataSource* source = AsDataSource(dataSource);
    // A request or data source of another making cannot be driven by these generators.
    if ((request != nullptr && thread == nullptr) || (dataSource != nullptr && source == nullptr)) {
        return nullptr;
    }
    // The select, data-changing and Custom kinds hand the specification on as it is, and kind
    // tells the factory which generator is meant. The other cases cast it here to the class their
    // generator needs; a null specification fails the cast just like one of the wrong class.
    switch (kind) {
        case TGeneratorKind::SelectSQL:
        case TGeneratorKind::SelectODBC:
        case TGeneratorKind::SelectOCI:
        case TGeneratorKind::SelectJDBC:
            return CreateSelectGenerator(kind, thread, specification, source);
        case TGeneratorKind::Insert:
        case TGeneratorKind::Update:
        case TGeneratorKind::Delete:
        case TGeneratorKind::Transaction:
            return CreateModifyGenerator(kind, thread, specification, source);
        case TGeneratorKind::Custom:
            return CreateCustomGenerator(kind, thread, specification, source);
        case TGeneratorKind::CallMethod: {
            auto* call = dynamic_cast<TCallMethodSpecification*>(specification);
            return call != nullptr ? new (std::nothrow) TCallMethodGenerator(thread, call, source)
                                   : nullptr;
        }
        case TGeneratorKind::CreateObject: {
            auto* create = dynamic_cast<TCreateObjectSpecification*>(specification);
            return create != nullptr ? new (std::nothrow)
                                           TCreateObjectGenerator(thread, create, source)
                                     : nullptr;
        }
        case TGeneratorKind::Java: {
            auto* java = dynamic_cast<TJavaQuerySpecification*>(specification);
            return java != nullptr ? new (std::nothrow) TJavaQueryGenerator(thread, java, source)
                                   : nullptr;
        }
        case TGeneratorKind::LibraryCall: {
            auto* library = dynamic_cast<TNTQuerySpecification*>(specification);
            return library != nullptr ? new (std::nothrow)
                                            TNTQueryGenerator(thread, library, source)
                                      : nullptr;
        }
        case TGeneratorKind::Email: {
            auto* mail = dynamic_cast<TEmailSpecification*>(specification);
            return mail != nullptr ? new (std::nothrow) TEmailQueryGenerator(thread, mail, source)
                                   : nullptr;
        }
        case TGeneratorKind::File: {
            auto* file = dynamic_cast<TFileQuerySpecification*>(specification);
            return file != nullptr ? new (std::nothrow) TFileQueryGenerator(thread, file, source)
                                   : nullptr;
        }
        case TGeneratorKind::Script: {
            auto* script = dynamic_cast<TScriptSpecification*>(specification);
            if (script == nullptr) {
                return nullptr;
            }
            return new (std::nothrow) TScriptQueryGenerator(thread, script, source);
        }
        default:
            return nullptr;
    }
}

int32_t TDataAccess::EncodeStoredCredential(CText& text) {
    return ::EncodeStoredCredential(text);
}

int32_t TDataAccess::DecodeStoredCredential(CText& text) {
    return ::DecodeStoredCredential(text);
}

namespace {

// Runs the cipher on a copy, so the caller's text keeps its old content unless the method ends
// with kCipherDone. The caller has to look at the returned code before it treats the text as
// converted.
int32_t ApplyTagCipher(CText* text, int32_t method, bool decipher, const char* key) {
    CCipherText cipher;
    cipher.AssignText(*text);
    const int32_t result =
        decipher ? cipher.DecodeWith(method, key) : cipher.EncodeWith(method, key);
    if (result == kCipherDone) {
        text->AssignText(cipher);
    }
    return result;
}

// The initialisers are matched to the struct's fields by position, so their order matters.
// InstallDataAccess passes on the address of this object, which stays valid because it has static
// storage.
const TagCipherServices kTagCiphers{FindCipherMethod, ApplyTagCipher};

}  // namespace

IDataAccess* InstallDataAccess() {
    // Function-local statics are built once, on the first call, and keep their addresses until the
    // process exits, so a second call hands the same pointers to the setters.
    static TDataAccess access;
    static TObjectTagServices objectServices;
    SetDataAccess(&access);
    SetObjectTagServices(&objectServices);
    SetTagCipherServices(&kTagCiphers);
    return &access;
}

// --- TScriptQueryGenerator ---

TScriptQueryGenerator::TScriptQueryGenerator(TQueryThread* request,
                                             TScriptSpecification* specification,
                                             TDataSource* dataSource)
    : TQueryGenerator(request, specification, dataSource), run_(request, specification) {}

TScriptQueryGenerator::~TScriptQueryGenerator() = default;

void TScriptQueryGenerator::Generate() {
    run_.Generate();
}

int16_t TScriptQueryGenerator::Execute() {
    // The status is cut to 16 bits, so a code above 32767 turns negative: 40000 would come out as
    // -25536.
    return static_cast<int16_t>(run_.Execute());
}

void TScriptQueryGenerator::GetText(CText* out) {
    if (out != nullptr) {
        run_.GetText(*out);
    }
}

Array* TScriptQueryGenerator::FetchInto(Array* result) {
    if (host_ == nullptr) {
        return result;
    }
    // The array crosses into TScriptRun as an integer, and the number that comes back is turned
    // into a pointer again; a returned 0 thus becomes the null that stands for a script error.
    return reinterpret_cast<Array*>(run_.FetchInto(reinterpret_cast<uintptr_t>(result), host_));
}
