// The class-file object handler, driven through the handler interface (the facade and the
// built-in registration) on real class files.

#include "engine/class_file_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "metaobj/handler_loader.h"
#include "metaobj/items.h"
#include "metaobj/meta_object.h"
#include "metaobj/security.h"
#include "model/action_harness.h"
#include "model/engine_seams.h"
#include "storage/atomic_save.h"
#include "storage/storage_test_support.h"
#include "support/corvane_home.h"

namespace class_file_handler_test {
namespace {

using namespace MetaObj;
using storagetest::TreeBuilder;

// A null narrow text becomes an empty string, because building a std::string from a null pointer
// is undefined.
std::string Narrow(const CWideString& wide) {
    const char* text = wide.GetNarrow();
    return text != nullptr ? text : "";
}

// cart.zcf: class Cart (Add, Total; two variables) and class Shelf.
void WriteCartFile(const std::string& path) {
    // Both methods are deliberately lopsided. Add gets a result type but no useReturnValue, and
    // Total gets useReturnValue but no type, so the tests can tell which setting decides the
    // reported kind and which the type name. The parameter item keeps its default direction, which
    // is later read back as inbound.
    TZeltaFile file(TZeltaFile::kKindClass);
    TClassDef* cart = file.AddClass(CText("Cart"));
    TMethodDef* add = cart->AddMethod(CText("Add"));
    TParamDef* item = add->AddParameter(CText("item"));
    item->type = kParamTypeText;
    TParamDef* count = add->AddParameter(CText("count"));
    count->type = kParamTypeArray;
    count->direction = kParamDirectionInOut;
    add->returnValueType = kParamTypeObject;
    TreeBuilder body;
    body.Add(kKindResults, "Added");
    add->SetBody(body.Release());
    TMethodDef* total = cart->AddMethod(CText("Total"));
    total->useReturnValue = true;
    cart->AddVariable(CText("items"))->type = kParamTypeArray;
    cart->AddVariable(CText("sum"));
    file.AddClass(CText("Shelf"))->AddMethod(CText("Stock"));
    // A fatal assertion leaves just this function, not the test that called it, so after a failed
    // save the test goes on and fails again when it loads the file.
    ASSERT_EQ(SaveZeltaFileAtomically(file, path, false, true), kStorageOk);
}

// Object paths: an empty folder first, then the one with cart.zcf.
struct ClassFolders {
    // The handler table and the environment are shared by the whole process, so the table is
    // emptied before the handler is registered. The empty folder goes first to make each lookup
    // fail once before it succeeds.
    ClassFolders() {
        storagetest::EnsureKinds();
        ResetStaticHandlerTable();
        RegisterClassFileHandler();
        empty = corvane::test::MakeTempDir("empty");
        classes = corvane::test::MakeTempDir("classes");
        WriteCartFile(classes + "/cart.zcf");
        CMetaObjectEnvironment environment;
        environment.AddObjectPath(empty.c_str());
        environment.AddObjectPath(classes.c_str());
        SetHandlerEnvironment(&environment);
        // A handler made directly (not through the facade) reads the object paths from its own
        // copy, which only resolving a handler would otherwise fill.
        SetClassFileHandlerEnvironment(GetHandlerEnvironment());
    }
    // Puts back an environment without object paths, in the handler's own copy as well, so that a
    // later test cannot find cart.zcf through folders left over from this one.
    ~ClassFolders() {
        CMetaObjectEnvironment none;
        SetHandlerEnvironment(&none);
        SetClassFileHandlerEnvironment(GetHandlerEnvironment());
        ResetStaticHandlerTable();
    }
    std::string empty;
    std::string classes;
};

TEST(ClassFileHandler, Registration) {
    // This test does without ClassFolders, so it clears the shared table itself, both here and at
    // the end.
    ResetStaticHandlerTable();
    RegisterClassFileHandler();
    CStaticRegistrationInfo record;
    ASSERT_TRUE(FindStaticHandler("ZCF", &record));
    EXPECT_STREQ(record.m_key, "ZCF");
    EXPECT_STREQ(record.m_displayName, "Corvane Class Files");
    EXPECT_STREQ(record.m_description, "Corvane Class File Handler");
    EXPECT_EQ(record.m_supportsScanning, 1);
    ASSERT_NE(record.m_version, nullptr);
    EXPECT_EQ(record.m_version(), 0x10000u);
    std::unique_ptr<CMetaObjectHandler> handler(record.m_createHandler("ZCF"));
    ASSERT_TRUE(handler);
    CWideString native;
    EXPECT_EQ(handler->MapNativeType(CWideString("Int"), native, 0), 0xFFF0u);
    // The free functions have to accept null and do nothing.
    handler->FreeTextList(nullptr);
    handler->FreeMethodInfoList(nullptr);
    CMetaObjectHandlerInfo* info = record.m_createInfo("ZCF");
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetName(), "Zelta Class File Handler");
    EXPECT_STREQ(info->GetShortName(), "ZCF");
    EXPECT_STREQ(info->GetDescription(),
                 "Meta object native object handler for Corvane Class Files");
    EXPECT_STREQ(info->GetModulePath(), ".");
    // With the low sixteen bits all passed in, the result shows which of them this handler keeps:
    // bits 0, 2, 12 and 13.
    EXPECT_EQ(info->FilterCapabilities(0xFFFF), 0x3005u);
    EXPECT_EQ(info->GetAvailability(), 0);
    // The info object is given up through its own Release, unlike the handler above, which is
    // deleted by its unique_ptr.
    info->Release();
    ResetStaticHandlerTable();
}

TEST(ClassFileHandler, DescribesClassesThroughTheFacade) {
    ClassFolders folders;
    CMetaObject object;
    // Found in the second object path after failing in the first.
    ASSERT_EQ(object.LoadType("ZCF://cart.zcf?Class=Cart"), kMetaObjOk);
    EXPECT_EQ(object.GetMethodCount(), 2u);

    // Lists and descriptions handed out by the facade are given back through its matching Free
    // call, here and for each method, parameter and object description below.
    CWideStringList* names = nullptr;
    ASSERT_EQ(object.GetMethodList(&names), kMetaObjOk);
    ASSERT_EQ(names->size(), 2u);
    EXPECT_EQ(Narrow(*(*names)[0]), "Add");
    EXPECT_EQ(Narrow(*(*names)[1]), "Total");
    object.FreeTextList(nullptr, names);

    // On_Create is described although cart.zcf does not declare it, and the method count above
    // stays at 2 without it. The 7 is the caller's own number, which comes back in m_userData.
    CMethodInfo* method = nullptr;
    ASSERT_EQ(object.GetMethodInfo(CWideString("On_Create"),
                                   kMethodInfoName | kMethodInfoReturnType | kMethodInfoParamCount,
                                   &method, 7),
              kMetaObjOk);
    EXPECT_EQ(Narrow(method->m_name), "On_Create");
    EXPECT_EQ(Narrow(method->m_returnType.GetTypeName()), "_ANY");
    EXPECT_EQ(method->m_paramCount, 0u);
    EXPECT_EQ(method->m_userData, 7u);
    object.FreeMethodInfo(nullptr, method);

    // The kind follows useReturnValue while the names follow the declared type: Add is void yet
    // still named as an object reference. The "add" row shows that declared methods are found
    // whatever their case.
    const struct {
        const char* method;
        uint32_t kind;
        const char* typeName;
        const char* secondName;
        uint32_t parameters;
    } methods[] = {
        {"Add", kTypeVoid, "_OBJ", "Object Reference", 2},
        // A result marked as text is always a string.
        {"Total", kTypeString, "_STR", "Text", 0},
        {"add", kTypeVoid, "_OBJ", "Object Reference", 2},
    };
    for (const auto& m : methods) {
        SCOPED_TRACE(m.method);
        ASSERT_EQ(object.GetMethodInfo(CWideString(m.method), 0xFF, &method, 0), kMetaObjOk);
        EXPECT_EQ(method->m_returnType.GetKind(), m.kind);
        EXPECT_EQ(Narrow(method->m_returnType.GetTypeName()), m.typeName);
        EXPECT_EQ(Narrow(method->m_returnType.GetSecondName()), m.secondName);
        EXPECT_EQ(method->m_paramCount, m.parameters);
        // The id repeats the name as the caller spelled it, so asking for "add" yields "add" and
        // not the stored "Add".
        EXPECT_EQ(Narrow(method->m_methodId), m.method);
        object.FreeMethodInfo(nullptr, method);
    }
    EXPECT_EQ(object.GetMethodInfo(CWideString("Missing"), 1, &method, 0), kMetaObjNoTypeInfo);
    // The special methods are named exactly.
    EXPECT_EQ(object.GetMethodInfo(CWideString("ON_DESTROY"), 1, &method, 0), kMetaObjOk);
    object.FreeMethodInfo(nullptr, method);

    CParamInfo* parameter = nullptr;
    ASSERT_EQ(object.GetParamInfo(CWideString("Add"), 0, 0xFF, &parameter, 3), kMetaObjOk);
    EXPECT_EQ(Narrow(parameter->m_name), "item");
    EXPECT_EQ(parameter->m_type.GetKind(), kTypeString);
    EXPECT_EQ(Narrow(parameter->m_type.GetSecondName()), "Text");
    EXPECT_EQ(parameter->m_direction, uint32_t(kInBound));
    EXPECT_EQ(parameter->m_index, 0u);
    object.FreeParamInfo(nullptr, parameter);
    ASSERT_EQ(object.GetParamInfo(CWideString("Add"), 1, 0xFF, &parameter, 3), kMetaObjOk);
    EXPECT_EQ(Narrow(parameter->m_type.GetTypeName()), "_ARR");
    EXPECT_EQ(parameter->m_direction, uint32_t(kInOutBound));
    object.FreeParamInfo(nullptr, parameter);
    // Parameter indexes start at 0, so index 2 is one past the end of Add's two parameters.
    EXPECT_EQ(object.GetParamInfo(CWideString("Add"), 2, 0xFF, &parameter, 0), kMetaObjNoTypeInfo);

    CObjectInfo* description = nullptr;
    ASSERT_EQ(object.GetObjectInfo(&description, nullptr, 0), kMetaObjOk);
    EXPECT_EQ(description->m_kind, 0u);
    // The text includes the file's path, whose temporary folder differs from run to run, so just
    // the file name is looked for.
    EXPECT_NE(Narrow(description->m_firstText).find("cart.zcf"), std::string::npos);
    ASSERT_EQ(description->GetPropertyCount(), 3);
    EXPECT_EQ(Narrow(description->GetProperty(0)->m_name), "Zelta Class");
    EXPECT_EQ(Narrow(description->GetProperty(0)->m_value), "Cart");
    EXPECT_EQ(Narrow(description->GetProperty(1)->m_value), "2");
    EXPECT_EQ(Narrow(description->GetProperty(2)->m_name), "Variable Count");
    EXPECT_EQ(Narrow(description->GetProperty(2)->m_value), "2");
    object.FreeObjectInfo(nullptr, description);
    EXPECT_EQ(object.UnloadType(), kMetaObjOk);
}

// Works on the handler directly, without the facade, to follow its state from empty to loaded and
// back.
TEST(ClassFileHandler, TypeLoadingRules) {
    ClassFolders folders;
    TZCFObject handler;
    // No class named: the file's first class.
    ASSERT_EQ(handler.LoadType("ZCF://cart.zcf"), kMetaObjOk);
    EXPECT_EQ(handler.GetMethodCount(), 2u);
    // A second LoadType keeps the first type.
    EXPECT_EQ(handler.LoadType("ZCF://cart.zcf?Class=Shelf"), kMetaObjOk);
    // Shelf has a single method, so a count of 2 proves that Cart is still the loaded type even
    // though the second call reported success.
    EXPECT_EQ(handler.GetMethodCount(), 2u);
    EXPECT_EQ(handler.UnloadType(), kMetaObjOk);
    EXPECT_EQ(handler.GetState(), TZCFObject::kStateEmpty);
    EXPECT_EQ(handler.UnloadType(), kMetaObjWrongState);
    // Counts and status codes share one return value, so a caller has to rule out an error before
    // using the number as a count.
    EXPECT_EQ(handler.GetMethodCount(), kMetaObjWrongState);

    // A class missing from an existing file and a file that does not exist give the same status;
    // text that is no identity at all has its own.
    EXPECT_EQ(handler.LoadType("ZCF://cart.zcf?Class=Basket"), kMetaObjClassNotFound);
    EXPECT_EQ(handler.LoadType("ZCF://nowhere.zcf"), kMetaObjClassNotFound);
    EXPECT_EQ(handler.LoadType("not an identity"), kMetaObjInvalidIdentity);
    EXPECT_TRUE(handler.IsTypeAvailable("ZCF://cart.zcf?Class=Shelf"));
    EXPECT_FALSE(handler.IsTypeAvailable("ZCF://cart.zcf?Class=Basket"));
    // Asking whether a type is available must not leave it loaded, and the failed loads above must
    // not change the state either.
    EXPECT_EQ(handler.GetState(), TZCFObject::kStateEmpty);

    // The development folder is searched first, without the object paths.
    const std::string elsewhere = corvane::test::MakeTempDir("dev");
    // The copy gets a name that exists in neither object path, so only the development folder can
    // supply it. Shelf's single method then confirms that the Class part was still honoured.
    std::filesystem::copy_file(folders.classes + "/cart.zcf", elsewhere + "/shop.zcf");
    ASSERT_EQ(handler.LoadType(("ZCF://shop.zcf?Class=Shelf?DevPath=" + elsewhere).c_str()),
              kMetaObjOk);
    EXPECT_EQ(handler.GetMethodCount(), 1u);
    CObjectInfo* description = nullptr;
    ASSERT_EQ(handler.GetObjectInfo(&description, nullptr, true), kMetaObjOk);
    EXPECT_NE(Narrow(description->m_firstText).find("shop.zcf"), std::string::npos);
    handler.FreeObjectInfo(description);
}

TEST(ClassFileHandler, DescribesTheExampleClassFile) {
    ClassFolders folders;
    CMetaObject object;
    // The example folder is not among the object paths, so the identity carries it as DevPath.
    const std::string identity =
        "ZCF://two_classes.zcf?Class=Customer?DevPath=" + storagetest::ExamplesFolder();
    ASSERT_EQ(object.LoadType(identity.c_str()), kMetaObjOk);
    EXPECT_EQ(object.GetMethodCount(), 2u);
    CParamInfo* parameter = nullptr;
    ASSERT_EQ(object.GetParamInfo(CWideString("Greet"), 1, 0xFF, &parameter, 0), kMetaObjOk);
    EXPECT_EQ(Narrow(parameter->m_name), "visits");
    EXPECT_EQ(parameter->m_direction, uint32_t(kInOutBound));
    object.FreeParamInfo(nullptr, parameter);
    CMethodInfo* method = nullptr;
    ASSERT_EQ(object.GetMethodInfo(CWideString("History"), 0xFF, &method, 0), kMetaObjOk);
    EXPECT_EQ(Narrow(method->m_returnType.GetSecondName()), "Array");
    object.FreeMethodInfo(nullptr, method);
}

// With no ServerMode in place, types can be described but not instantiated. CreateObject fails for
// lack of the runtime, and calls that need an instance report a wrong state.
TEST(ClassFileHandler, NoInstancesWithoutTheServer) {
    ClassFolders folders;
    CMetaObject object;
    TZCFObject handler;
    EXPECT_EQ(handler.CreateObject("ZCF://cart.zcf?Class=Cart", nullptr), kMetaObjRuntimeMissing);
    EXPECT_EQ(handler.BeginInvoke(CWideString("Add")), kMetaObjWrongState);
    EXPECT_EQ(handler.AddRef(), kMetaObjWrongState);
    // Starts at a value other than zero, so the check below proves that the count is written even
    // when the call is not supported.
    uint32_t count = 9;
    EXPECT_EQ(handler.GetElementCount(&count), kMetaObjNotSupported);
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(handler.IsCollection());
}

// The engine's request as the handler sees it: class files from the disk by the search path,
// the scopes it was asked for, and every method run with its arguments.
class TestClassRequest : public IClassFileRequest {
public:
    // Folders separated by semicolons, each ending in a slash, because the file name is appended
    // directly.
    std::string searchPath;
    int32_t loggingLevel = 0;
    std::vector<std::string> debugLines, opened, scopes, purged, ran;
    int released = 0;
    bool failRuns = false;
    // A recognisable marker that is never dereferenced. Tests compare it after a call to see that
    // the handler restored it.
    void* currentObject = reinterpret_cast<void*>(0x1234);

    int32_t GetLoggingLevel() override { return loggingLevel; }
    void WriteDebugLine(const CText& line) override { debugLines.push_back(MakeStdString(line)); }
    void GetClassSearchPath(CText& out) override { out.AssignString(searchPath.c_str()); }
    // Returns null when the bytes do not load as a class file, which is how the lookup in the
    // empty folder fails and moves on to the next one. A file that loads belongs to the handler
    // until it passes it to the release function below.
    TZeltaFile* OpenClassFile(const CText& path) override {
        opened.push_back(MakeStdString(path));
        auto* file = new TZeltaFile(0);
        if (storagetest::LoadFromBytes(*file, corvane::test::ReadFile(MakeStdString(path)),
                                       "x.zcf") != kStorageOk) {
            delete file;
            return nullptr;
        }
        return file;
    }
    // The returned function captures this request, so the request has to outlive every instance
    // that still holds a class file.
    ClassFileRelease GetClassFileRelease() override {
        return [this](TZeltaFile* file) {
            ++released;
            delete file;
        };
    }
    void CreateInstanceScope(const CText& scope) override {
        scopes.push_back(MakeStdString(scope));
    }
    void PurgeInstanceScope(const CText& scope) override { purged.push_back(MakeStdString(scope)); }
    void* GetCurrentObject() override { return currentObject; }
    void SetCurrentObject(void* object) override { currentObject = object; }
    // Stands in for running a method body. It records the call as name and arguments, so Add with
    // apple and 3 becomes "Add(apple;3;)", and does so before changing the second argument, so the
    // record shows what came in. A result is allocated even when the run is made to fail, so the
    // caller has to free it in both cases.
    bool RunMethod(TZCFObject& handler, CMetaObjectItem** result) override {
        TZCFObject::CallFrame* frame = handler.GetCurrentFrame();
        std::string line = MakeStdString(frame->method->name) + "(";
        for (CMetaObjectItem* argument : frame->arguments) {
            CWideString value;
            argument->GetValueText(value);
            line += Narrow(value) + ";";
        }
        ran.push_back(line + ")");
        // A method may change the caller's setting; the handler puts it back.
        currentObject = nullptr;
        // The guard is needed because On_Create, On_Destroy and Total arrive without arguments. In
        // this file only Add has a second one, its in-out count.
        if (frame->parameterCount > 1)
            frame->arguments[1]->SetValueText(CWideString("changed"));
        *result = new CMetaObjectString;
        return !failRuns;
    }
};

// The request that FindActiveRequest hands to the handler. It is null outside an InRequest scope,
// which means that no request is running.
TestClassRequest* activeRequest = nullptr;
IClassFileRequest* FindActiveRequest() {
    return activeRequest;
}

// Makes the given request the running one for the lifetime of this object, then puts the earlier
// finder back, so tests without a request are not affected.
struct InRequest {
    explicit InRequest(TestClassRequest& request)
        : previous(SetClassFileRequestFinder(&FindActiveRequest)) {
        activeRequest = &request;
    }
    ~InRequest() {
        SetClassFileRequestFinder(previous);
        activeRequest = nullptr;
    }
    ClassFileRequestFinder previous;
};

// Follows one instance from creation to its last release, counting references along the way.
// CreateObject leaves one reference, each open call adds one, and EndInvoke or a release takes one
// away.
TEST(ClassFileHandler, InstancesAndCallsInARequest) {
    ClassFolders folders;
    modeltest::ServerMode server;
    TestClassRequest request;
    // Same order as the object paths: the empty folder is tried and fails, then the second
    // supplies the file. Both attempts show up in the opened list and, with logging on, as one
    // debug line each.
    request.searchPath = folders.empty + "/;" + folders.classes + "/";
    request.loggingLevel = 2;
    InRequest running(request);

    auto* handler = new TZCFObject;
    TZCFCreationData created;
    ASSERT_EQ(handler->CreateObject("ZCF://cart.zcf?Class=Cart", &created), kMetaObjOk);
    EXPECT_EQ(created.created, 1u);
    EXPECT_EQ(created.handler, handler);
    EXPECT_EQ(handler->GetState(), TZCFObject::kStateInstance);
    EXPECT_EQ(handler->GetReferenceCount(), 1u);
    EXPECT_EQ(request.opened, (std::vector<std::string>{folders.empty + "/cart.zcf",
                                                        folders.classes + "/cart.zcf"}));
    ASSERT_EQ(request.debugLines.size(), 2u);
    EXPECT_EQ(request.debugLines[0],
              "[Thread] Looking for class Cart in " + folders.empty + "/cart.zcf");
    ASSERT_EQ(request.scopes.size(), 1u);
    // The scope name is generated, so its form is checked: the prefix, then more than sixteen
    // upper-case hex digits. It is kept to compare with the scope purged at the end.
    const std::string scope = request.scopes[0];
    EXPECT_EQ(scope.substr(0, 4), "ZZZ@");
    EXPECT_GT(scope.size(), 4u + 16u);
    EXPECT_EQ(scope.find_first_not_of("0123456789ABCDEF", 4), std::string::npos);
    EXPECT_EQ(request.ran, std::vector<std::string>{"On_Create()"});

    ASSERT_EQ(handler->BeginInvoke(CWideString("Add")), kMetaObjOk);
    EXPECT_EQ(handler->GetReferenceCount(), 2u);
    CMetaObjectString item, count;
    item.SetValueText(CWideString("apple"));
    count.SetValueText(CWideString("3"));
    // Add takes two parameters, so a list of one is refused. The call stays open but has no
    // arguments, which is why the Invoke below fails and the full list can still be set
    // afterwards.
    CItemList tooFew{&item};
    EXPECT_EQ(handler->SetArguments(&tooFew), kMetaObjCountMismatch);
    CMethodInvokeStatus status;
    CMetaObjectItem* result = nullptr;
    EXPECT_EQ(handler->Invoke(&status, &result), kMetaObjNotFound);
    CItemList arguments{&item, &count};
    ASSERT_EQ(handler->SetArguments(&arguments), kMetaObjOk);
    EXPECT_TRUE(handler->HasArgument(CText("count")));
    // Argument names are compared with case, unlike the names of declared methods.
    EXPECT_FALSE(handler->HasArgument(CText("COUNT")));
    std::vector<std::string> offered;
    // Answering false each time makes the handler go through all the parameter names, which arrive
    // in declaration order.
    EXPECT_FALSE(handler->OffersArgument([&](const CText& name) {
        offered.push_back(MakeStdString(name));
        return false;
    }));
    EXPECT_EQ(offered, (std::vector<std::string>{"item", "count"}));
    ASSERT_EQ(handler->Invoke(&status, &result), kMetaObjOk);
    EXPECT_EQ(status.m_status, 1u);
    // RunMethod cleared the current object during the call, so finding the marker again shows that
    // the handler saved it and put it back.
    EXPECT_EQ(request.currentObject, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(request.ran.back(), "Add(apple;3;)");
    handler->FreeItem(result);
    CMetaObjectItem* out = nullptr;
    // An inbound parameter is no error here: it succeeds with a null item. Index 1 gives the very
    // item the caller passed in, not a copy, so it must not be freed as a result. Index 2 is out
    // of range.
    ASSERT_EQ(handler->GetOutArgument(0, &out), kMetaObjOk);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(handler->GetOutArgument(1, &out), kMetaObjOk);
    EXPECT_EQ(out, &count);
    EXPECT_EQ(handler->GetOutArgument(2, &out), kMetaObjCountMismatch);
    CItemList* outs = nullptr;
    ASSERT_EQ(handler->GetOutArguments(&outs), kMetaObjOk);
    EXPECT_EQ(*outs, (CItemList{nullptr, &count}));
    // The caller owns the list but not the items in it: count is a local variable of this test.
    delete outs;
    EXPECT_EQ(handler->EndInvoke(), 1u);
    EXPECT_EQ(handler->GetState(), TZCFObject::kStateInstance);

    // A method that fails.
    request.failRuns = true;
    ASSERT_EQ(handler->BeginInvoke(CWideString("Total")), kMetaObjOk);
    EXPECT_EQ(handler->Invoke(&status, &result), kMetaObjNotFound);
    EXPECT_EQ(status.m_status, 0xFFFFu);
    // The failed run still produced a result, so it is freed here as well.
    handler->FreeItem(result);
    EXPECT_EQ(handler->EndInvoke(), 1u);
    // No EndInvoke follows, because a call that could not begin holds no reference. If it did, the
    // last ReleaseObject below would not be the last one.
    EXPECT_EQ(handler->BeginInvoke(CWideString("Missing")), kMetaObjNotFound);
    request.failRuns = false;

    // The last release runs the destructor method and removes the instance's variables.
    EXPECT_EQ(handler->AddRef(), kMetaObjOk);
    EXPECT_EQ(handler->Release(), kMetaObjOk);
    ASSERT_EQ(handler->BeginInvoke(CWideString("Total")), kMetaObjOk);
    EXPECT_EQ(handler->ReleaseObject(), kMetaObjOk);
    EXPECT_EQ(handler->GetState(), TZCFObject::kStateCallOpen);
    EXPECT_EQ(handler->ReleaseObject(), kMetaObjLastReleased);
    EXPECT_EQ(request.ran.back(), "On_Destroy()");
    EXPECT_EQ(request.purged, std::vector<std::string>{scope});
    // Two paths were tried, but the first gave no file, so one release matches the one file
    // opened, and it happens with the last reference.
    EXPECT_EQ(request.released, 1);
}

// There is no InRequest here, so no search path comes from a request and the file is found through
// the object paths that ClassFolders set.
TEST(ClassFileHandler, OutsideARequestCallsFail) {
    ClassFolders folders;
    modeltest::ServerMode server;
    TZCFObject handler;
    // The server exists but the thread runs no request: the instance is made, its methods
    // cannot run.
    ASSERT_EQ(handler.CreateObject("ZCF://cart.zcf?Class=Cart", nullptr), kMetaObjOk);
    ASSERT_EQ(handler.BeginInvoke(CWideString("Total")), kMetaObjOk);
    CMethodInvokeStatus status;
    CMetaObjectItem* result = nullptr;
    EXPECT_EQ(handler.Invoke(&status, &result), kMetaObjNotFound);
    EXPECT_EQ(status.m_status, 0xFFFFu);
    // A failed Invoke does not close the call. EndInvoke is still needed to drop its reference, or
    // the Release below would not be the last.
    EXPECT_EQ(handler.EndInvoke(), 1u);
    EXPECT_EQ(handler.Release(), kMetaObjLastReleased);
    EXPECT_EQ(handler.GetState(), TZCFObject::kStateEmpty);
}

TEST(ClassFileHandler, SecurityHookMayRefuse) {
    ClassFolders folders;
    modeltest::ServerMode server;
    // The hook sees the handler key and the file name, not the class, so this refuses every class
    // in cart.zcf.
    SetObjectSecurityHook([](const CMetaObjectSecurityInfo* info) {
        return info->m_handlerKey != "ZCF" || info->m_objectName != "cart.zcf";
    });
    TZCFObject handler;
    EXPECT_EQ(handler.CreateObject("ZCF://cart.zcf?Class=Cart", nullptr), kMetaObjCreationRefused);
    // The hook is shared by the process and has to be removed before other tests create objects.
    // The broken identity is then refused by parsing alone.
    SetObjectSecurityHook(nullptr);
    EXPECT_EQ(handler.CreateObject("ZCF:/broken", nullptr), kMetaObjInvalidIdentity);
}

// A scan goes into subfolders, accepts the extension in any case, takes single files as well as
// folders and passes over a missing folder without failing.
TEST(ClassFileHandler, ScansFoldersForClassFiles) {
    const std::string root = corvane::test::MakeTempDir("scan");
    std::filesystem::create_directories(root + "/a/deep");
    for (const char* name : {"/a/one.zcf", "/a/deep/two.ZCF", "/a/notes.txt", "/loose.zcf"})
        ASSERT_TRUE(corvane::test::WriteFile(root + name, "x"));
    TZCFObjectInfo info;
    CAddObjectInfoList* list = new CAddObjectInfoList;
    EXPECT_EQ(info.ScanForObjects((root + "/a;" + root + "/missing;" + root + "/loose.zcf").c_str(),
                                  list),
              1);
    std::vector<std::string> found;
    for (CAddObjectInfo* entry : *list)
        found.push_back(entry->m_identity.GetFullText() + " " + entry->m_objectName);
    // A subfolder's files come before those of the folder that holds it, so two is listed ahead of
    // one. The identity keeps the file name as found, and the object name drops the extension.
    EXPECT_EQ(found, (std::vector<std::string>{"ZCF://two.ZCF two", "ZCF://one.zcf one",
                                               "ZCF://loose.zcf loose"}));
    info.FreeAddObjectList(list);

    list = new CAddObjectInfoList;
    // A single file of the wrong type makes the scan return 0, yet the two entries already found
    // stay in the list. A caller cannot take 0 to mean that nothing was added.
    EXPECT_EQ(info.ScanForObjects((root + "/a;" + root + "/a/notes.txt").c_str(), list), 0);
    EXPECT_EQ(list->size(), 2u);
    EXPECT_EQ(info.ScanForObjects("", list), 0);
    info.FreeAddObjectList(list);

    // The dialogs are the studio's: without one they are cancelled.
    CWideString identity;
    EXPECT_EQ(info.BrowseForObject(nullptr, &identity), 0);
    // Browsing asks for one file and adding asks for several. The second answer includes a text
    // file, which AddObjects leaves out while still returning 1.
    SetClassFileChooser([&](HANDLE, bool multiple) {
        return multiple ? std::vector<std::string>{root + "/loose.zcf", root + "/a/notes.txt"}
                        : std::vector<std::string>{root + "/loose.zcf"};
    });
    EXPECT_EQ(info.BrowseForObject(nullptr, &identity), 1);
    // The first 21 characters reach just into the DevPath part; what follows depends on the
    // temporary folder.
    EXPECT_EQ(Narrow(identity).substr(0, 21), "ZCF://loose.zcf?DevPa");
    list = new CAddObjectInfoList;
    EXPECT_EQ(info.AddObjects(nullptr, list), 1);
    EXPECT_EQ(list->size(), 1u);
    info.FreeAddObjectList(list);
    // The chooser refers to the local variable root, so it must not stay installed after this test
    // returns.
    SetClassFileChooser(nullptr);
}

}  // namespace
}  // namespace class_file_handler_test
