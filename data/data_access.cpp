#include "data/data_access.h"

#include <new>

#include "data/cipher_text.h"
#include "data/data_source.h"
#include "data/dbms_select_generators.h"
#include "data/direct_dbms_generator.h"
#include "data/dml_generators.h"
#include "data/jdbc_data_source.h"
#include "data/oci_data_source.h"
#include "data/odbc_data_source.h"
#include "data/oracle_client.h"
#include "engine/query_thread.h"

namespace {

constexpr uint32_t kKindBrantwoodSQL = MakeTypeCode("bsql");

TQueryThread* AsQueryThread(IActionRequest* request) {
    return dynamic_cast<TQueryThread*>(request);
}

}  // namespace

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
    if (kind == kDataSourceKindOracle) {
        return new (std::nothrow) TOCIDataSource(thread, &first, &second);
    }
    return nullptr;
}

bool TDataAccess::IsOracleClientLoaded() {
    return ::IsOracleClientLoaded();
}

TQueryGenerator* TDataAccess::CreateQueryGenerator(TGeneratorKind kind, IActionRequest* request,
                                                   TQuerySpecification* specification,
                                                   IDataSource* dataSource) {
    TQueryThread* thread = AsQueryThread(request);
    TDataSource* source = AsDataSource(dataSource);
    // A request or data source of another making cannot be driven by these generators.
    if ((request != nullptr && thread == nullptr) || (dataSource != nullptr && source == nullptr)) {
        return nullptr;
    }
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

IDataAccess* InstallDataAccess() {
    static TDataAccess access;
    SetDataAccess(&access);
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
    return reinterpret_cast<Array*>(run_.FetchInto(reinterpret_cast<uintptr_t>(result), host_));
}
