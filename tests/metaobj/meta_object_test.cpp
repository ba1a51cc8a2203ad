/*
 * Exercises the CMetaObject facade against real handlers: a plugin module found through the
 * handlers ini under GOOD, and two handlers compiled into the test program and registered as CALC
 * and THROW. The fixture loads the plugin once, so that tests can read its live-handler counter
 * and the reference count of a handler. Most checks compare those counters around a group of
 * facade calls, which shows who holds a reference and when a handler goes away. Calls and
 * enumerations need an instance from CreateObject first, and their Begin and End steps must pair
 * up.
 */
#include "metaobj/meta_object.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "built_paths.h"
#include "metaobj/array_item.h"
#include "metaobj/handler_loader.h"
#include "plugins/calculator_handler.h"
#include "plugins/loader_fixture.h"

// The calculator built into this test program, registered under the key "CALC".
namespace testplugin {
// The static local gives every caller the same object, so a test can compare the address it gets
// back with &Info().
CalculatorInfo& Info() {
    static CalculatorInfo info("CALC");
    return info;
}
}  // namespace testplugin

namespace {

using namespace MetaObj;
using metaobj_test::LoadedPluginState;

// Counts runs of the registered set-environment function. SetUp may already have caused some, so a
// test sets it to zero before the step it measures.
int g_setEnvironmentCalls = 0;
CMetaObjectEnvironment* g_builtInEnvironment = nullptr;

// A built-in handler whose first ReleaseObject throws.
class ThrowingHandler : public testplugin::CalculatorHandler {
public:
    // The flag is set before the throw, so a second call reaches the base class. The first call
    // leaves the handler untouched and alive, and the pointer can still be used afterwards.
    uint32_t ReleaseObject() override {
        if (!m_thrown) {
            m_thrown = true;
            throw std::runtime_error("release failed");
        }
        return CalculatorHandler::ReleaseObject();
    }

private:
    bool m_thrown = false;
};

// The lambdas capture nothing, because the fields take plain function pointers; what they record
// therefore goes into globals. Both registrations share Info(), so its short name is CALC for the
// THROW key as well.
CStaticRegistrationInfo BuiltIn(const char* key, CreateHandlerFunction create) {
    CStaticRegistrationInfo info;
    CopyField(info.m_key, key);
    CopyField(info.m_displayName, "Calculator Objects");
    info.m_createHandler = create;
    info.m_createInfo = [](const char*) -> CMetaObjectHandlerInfo* { return &testplugin::Info(); };
    info.m_setEnvironment = [](CMetaObjectEnvironment* environment) {
        ++g_setEnvironmentCalls;
        g_builtInEnvironment = environment;
    };
    return info;
}

// An item that counts its destruction, to see which handler freed it.
int g_itemsDestroyed = 0;
// Must be freed through the virtual destructor of its base, which is what a handler does when it
// deletes an item it knows only as CMetaObjectItem.
class CountedItem : public CMetaObjectInt {
public:
    ~CountedItem() override { ++g_itemsDestroyed; }
};

class FacadeTest : public metaobj_test::LoaderFixture {
protected:
    // The ini file and the static registrations have to be in place before the first lookup by
    // key, so the plugin is loaded last.
    void SetUp() override {
        LoaderFixture::SetUp();
        WriteHandlersIni(metaobj_test::PluginHandlersIni());
        CStaticRegistrationInfo calc = BuiltIn("CALC", [](const char*) -> CMetaObjectHandler* {
            return new testplugin::CalculatorHandler;
        });
        ASSERT_TRUE(RegisterStaticHandler(&calc));
        CStaticRegistrationInfo throwing = BuiltIn(
            "THROW", [](const char*) -> CMetaObjectHandler* { return new ThrowingHandler; });
        ASSERT_TRUE(RegisterStaticHandler(&throwing));
        // Load the good module once so that its state can be read.
        CMetaObjectHandler* handler = CHandlerLoader::CreateHandlerObject("GOOD");
        ASSERT_NE(handler, nullptr);
        // No type was loaded into this handler, so it holds no counted references and
        // ReleaseObject deletes it at once. The plugin's counters stay readable through m_plugin.
        handler->ReleaseObject();
        m_plugin = LoadedPluginState(METAOBJ_TEST_GOOD_PLUGIN);
        ASSERT_NE(m_plugin, nullptr);
        // The count is a member of the plugin's own class, so it is read through an exported
        // function looked up by name. The cast has to match the signature of that export, since
        // nothing checks it.
        m_references =
            reinterpret_cast<int32_t (*)(CMetaObjectHandler*)>(CHandlerLoader::FindExport(
                CHandlerLoader::LoadHandlerModule("GOOD"), "GetTestReferenceCount"));
        ASSERT_NE(m_references, nullptr);
    }

    void TearDown() override {
        // The environment block outlives a single test. A callback left in it would go on deciding
        // CreateObject calls in later tests.
        GetHandlerEnvironment()->m_securityCallback = nullptr;
        LoaderFixture::TearDown();
    }

    // The facade must hold a handler that came from the GOOD module, because the export interprets
    // the pointer as its own class.
    int32_t References(const CMetaObject& facade) { return m_references(facade.GetHandler()); }

    TestPluginState* m_plugin = nullptr;
    int32_t (*m_references)(CMetaObjectHandler*) = nullptr;
};

TEST_F(FacadeTest, WithoutAHandlerEveryOperationAnswersItsCode) {
    CMetaObject facade;
    CWideString id(u"Add");
    CItemList items;
    uint32_t count = 0;
    CTypeDesc type;
    struct Case {
        const char* operation;
        uint32_t code;
        uint32_t expected;
    };
    // The facade calls run while this array is being filled, from top to bottom as braced lists
    // guarantee, and the loop below only compares the stored codes. All rows share one facade, so
    // no row may attach a handler, or the rows after it would answer differently.
    const Case cases[] = {
        {"UnloadType", facade.UnloadType(), kMetaObjNotLoadable},
        {"ResetEnumeration", facade.ResetEnumeration(), kMetaObjNotLoadable},
        {"NextElement", facade.NextElement(&items, 1, &count), kMetaObjNotLoadable},
        {"SkipElements", facade.SkipElements(1), kMetaObjNotLoadable},
        {"GetElementCount", facade.GetElementCount(&count), kMetaObjNotLoadable},
        {"BeginEnumeration", facade.BeginEnumeration(), kMetaObjNotLoadable},
        {"EndEnumeration", facade.EndEnumeration(), kMetaObjNotLoadable},
        {"GetMethodList", facade.GetMethodList(nullptr), kMetaObjNoObject},
        {"GetMethodCount", facade.GetMethodCount(), kMetaObjNoObject},
        {"GetMethodInfo", facade.GetMethodInfo(id, 1, nullptr, 0), kMetaObjNoObject},
        {"GetParamInfo", facade.GetParamInfo(id, 0, 1, nullptr, 0), kMetaObjNoObject},
        {"BeginInvoke", facade.BeginInvoke(id), kMetaObjNotFound},
        {"SetArguments", facade.SetArguments(&items), kMetaObjNotFound},
        {"SetReturnType", facade.SetReturnType(type), kMetaObjNotFound},
        {"GetOutArgument", facade.GetOutArgument(0, nullptr), kMetaObjNotFound},
        {"GetOutArguments", facade.GetOutArguments(nullptr), kMetaObjNotFound},
        {"GetObjectInfo", facade.GetObjectInfo(nullptr, nullptr, 0), 1},
        {"LoadType", facade.LoadType(nullptr), kMetaObjNotLoadable},
        {"CreateObject", facade.CreateObject(nullptr, nullptr), 1},
        {"CreateObject of an unknown kind", facade.CreateObject("NONE://x", nullptr),
         kMetaObjNotLoadable},
        {"SetHandler", facade.SetHandler(nullptr), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, c.expected) << c.operation;
    }
    // Starts out non-null to show that Invoke overwrites the pointer even when it has no handler.
    // Invoke does not free the old item, so the second pointer is needed to delete it.
    CMetaObjectItem* result = new CMetaObjectInt(1);
    CMetaObjectItem* kept = result;
    EXPECT_EQ(facade.Invoke(nullptr, &result), kMetaObjNotFound);
    EXPECT_EQ(result, nullptr);
    delete kept;
    EXPECT_FALSE(facade.IsCollection());
    ASSERT_NE(facade.GetLastErrorText(), nullptr);
    EXPECT_TRUE(facade.GetLastErrorText()->IsEmpty());
    EXPECT_STREQ(facade.GetPlatformName(0), "Microsoft Windows");
    EXPECT_EQ(facade.GetHandler(), nullptr);
}

TEST_F(FacadeTest, IsTypeAvailableLoadsOnlyForTheCall) {
    int entries = 0;
    // The hook cannot capture, so it reaches the local counter through a static pointer. The
    // pointer is assigned separately because a static initialiser would run only once.
    static int* counter = nullptr;
    counter = &entries;
    SetLoaderCursorHook([](int32_t entering) { *counter += entering; });
    CMetaObject facade;
    EXPECT_FALSE(facade.IsTypeAvailable(nullptr));
    EXPECT_EQ(entries, 0);  // nothing was loaded

    // The later comparison is with this starting value and not with zero, so it does not depend on
    // handlers that exist for other reasons.
    const int32_t live = m_plugin->liveHandlers;
    EXPECT_TRUE(facade.IsTypeAvailable("GOOD://Calculator"));
    // Here a handler is found and says no to the class; in the next two lines no handler is found
    // at all. All three give the same false.
    EXPECT_FALSE(facade.IsTypeAvailable("GOOD://Abacus"));
    EXPECT_FALSE(facade.IsTypeAvailable("NONE://Calculator"));
    EXPECT_FALSE(facade.IsTypeAvailable("not an identity"));
    EXPECT_EQ(facade.GetHandler(), nullptr);
    EXPECT_EQ(m_plugin->liveHandlers, live);
    EXPECT_TRUE(facade.IsTypeAvailable("CALC://Calculator"));   // built-in
    EXPECT_FALSE(facade.IsTypeAvailable("calc://Calculator"));  // built-in keys are exact
    // The hook has to go before the test returns, because it writes to a local variable of this
    // function.
    SetLoaderCursorHook(nullptr);
}

TEST_F(FacadeTest, LoadTypeKeepsTheHandlerAttached) {
    CMetaObject facade;
    ASSERT_EQ(facade.LoadType("GOOD://Calculator"), kMetaObjOk);
    ASSERT_NE(facade.GetHandler(), nullptr);
    EXPECT_EQ(facade.GetMethodCount(), 3u);

    CWideStringList* methods = nullptr;
    ASSERT_EQ(facade.GetMethodList(&methods), kMetaObjOk);
    ASSERT_NE(methods, nullptr);
    EXPECT_EQ(methods->size(), 3u);
    facade.FreeTextList(nullptr, methods);

    CMethodInfo* method = nullptr;
    // The mask selects which fields the handler fills in, and 77 is an arbitrary mark that must
    // come back unchanged in the record.
    ASSERT_EQ(facade.GetMethodInfo(CWideString(u"Add"), kMethodInfoName | kMethodInfoParamCount,
                                   &method, 77),
              kMetaObjOk);
    EXPECT_EQ(method->m_paramCount, 2u);
    EXPECT_EQ(method->m_userData, 77u);
    EXPECT_EQ(method->m_name.Compare(u"Add"), 0);
    // The record was allocated inside the handler's module, so it goes back to the handler to be
    // freed.
    facade.FreeMethodInfo(nullptr, method);
    CParamInfo* param = nullptr;
    // Add has two parameters, with indexes 0 and 1, so index 2 is the first one out of range. No
    // record is made and param stays null.
    EXPECT_EQ(facade.GetParamInfo(CWideString(u"Add"), 2, kParamInfoType, &param, 0),
              kMetaObjNoTypeInfo);
    ASSERT_EQ(facade.GetParamInfo(CWideString(u"Twice"), 0, kParamInfoDirection, &param, 0),
              kMetaObjOk);
    EXPECT_EQ(param->m_direction, static_cast<uint32_t>(kInOutBound));
    facade.FreeParamInfo(nullptr, param);

    // A failed type load keeps the handler, so its error text can be read.
    CMetaObject other;
    EXPECT_EQ(other.LoadType("GOOD://Abacus"), kMetaObjClassNotFound);
    ASSERT_NE(other.GetHandler(), nullptr);
    EXPECT_STREQ(other.GetLastErrorText()->GetNarrow(), "no such class");
    // With a handler attached the identity goes to it, whatever kind it names.
    EXPECT_EQ(other.LoadType("NONE://Calculator"), kMetaObjOk);
    CMetaObject unknown;
    EXPECT_EQ(unknown.LoadType("NONE://Calculator"), kMetaObjNotLoadable);
    EXPECT_EQ(unknown.GetHandler(), nullptr);

    // The built-in kind is reached the same way; its set-environment function gets the block.
    g_setEnvironmentCalls = 0;
    CMetaObject builtIn;
    ASSERT_EQ(builtIn.LoadType("CALC://Calculator"), kMetaObjOk);
    EXPECT_EQ(builtIn.GetMethodCount(), 3u);
    // A handler that is part of the program belongs to no loaded module, hence the zero.
    EXPECT_EQ(builtIn.GetHandler()->GetHandlerModule(), 0u);
    EXPECT_EQ(g_setEnvironmentCalls, 1);
    EXPECT_EQ(g_builtInEnvironment, GetHandlerEnvironment());
}

TEST_F(FacadeTest, LoadTypeWithoutIdentityUsesTheHandlerText) {
    CMetaObject facade;
    // The handler is attached by hand and has no type yet, so the identity can come only from the
    // handler text set on the next line.
    ASSERT_EQ(facade.SetHandler(ResolveHandlerObject("GOOD")), kMetaObjOk);
    facade.SetHandlerName(CWideString(u"GOOD://Calculator"));
    EXPECT_EQ(facade.GetHandlerName()->Compare(u"GOOD://Calculator"), 0);
    EXPECT_EQ(facade.LoadType(nullptr), kMetaObjOk);
    EXPECT_EQ(facade.GetMethodCount(), 3u);

    CMetaObject withoutText;
    ASSERT_EQ(withoutText.SetHandler(ResolveHandlerObject("GOOD")), kMetaObjOk);
    // A handler is attached, so the answer differs from the kMetaObjNotLoadable of an empty
    // facade: this time it is the identity that is missing.
    EXPECT_EQ(withoutText.LoadType(nullptr), kMetaObjNullArgument);
}

TEST_F(FacadeTest, CallSequenceLeavesTheReferenceCountWhereItWas) {
    CMetaObject facade;
    ASSERT_EQ(facade.CreateObject("GOOD://Calculator", nullptr), kMetaObjOk);
    ASSERT_EQ(References(facade), 1);

    ASSERT_EQ(facade.BeginInvoke(CWideString(u"Add")), kMetaObjOk);
    // CreateObject gave the first reference and the open call holds a second, which EndInvoke
    // returns.
    EXPECT_EQ(References(facade), 2);
    CMetaObjectInt a(2);
    CMetaObjectInt b(3);
    // The list holds pointers to stack items, and the handler keeps those pointers for the
    // duration of the call. The items must therefore outlive EndInvoke.
    CItemList arguments{&a, &b};
    CItemList tooFew{&a};
    // A list of the wrong length is refused but the call stays open, so the correct list can
    // follow without another BeginInvoke.
    EXPECT_EQ(facade.SetArguments(&tooFew), kMetaObjCountMismatch);
    ASSERT_EQ(facade.SetArguments(&arguments), kMetaObjOk);
    ASSERT_EQ(facade.SetReturnType(CTypeDesc(kTypeInt, 0, false)), kMetaObjOk);
    CMethodInvokeStatus status;
    CMetaObjectItem* result = nullptr;
    ASSERT_EQ(facade.Invoke(&status, &result), kMetaObjOk);
    EXPECT_EQ(status.m_status, 1u);
    ASSERT_NE(result, nullptr);
    CWideString text;
    result->GetValueText(text);
    EXPECT_STREQ(text.GetNarrow(), "5");
    facade.FreeItem(nullptr, result);
    EXPECT_EQ(facade.EndInvoke(), kMetaObjOk);
    EXPECT_EQ(References(facade), 1);

    // An in-out argument comes back changed.
    CMetaObjectInt value(21);
    CItemList one{&value};
    ASSERT_EQ(facade.BeginInvoke(CWideString(u"Twice")), kMetaObjOk);
    ASSERT_EQ(facade.SetArguments(&one), kMetaObjOk);
    ASSERT_EQ(facade.Invoke(&status, &result), kMetaObjOk);
    facade.FreeItem(nullptr, result);
    CMetaObjectItem* out = nullptr;
    ASSERT_EQ(facade.GetOutArgument(0, &out), kMetaObjOk);
    // The out argument is the caller's own item and not a copy, so it must not be freed. Twice
    // wrote 2 * 21 = 42 into it.
    EXPECT_EQ(out, &value);
    EXPECT_EQ(value.GetValue(), 42);
    CItemList* outs = nullptr;
    ASSERT_EQ(facade.GetOutArguments(&outs), kMetaObjOk);
    EXPECT_EQ(outs->size(), 1u);
    // The list was made for this call and belongs to the caller, but its one entry still points at
    // value on the stack.
    delete outs;
    EXPECT_EQ(facade.EndInvoke(), kMetaObjOk);

    // A failing call reports through the status.
    ASSERT_EQ(facade.BeginInvoke(CWideString(u"Fail")), kMetaObjOk);
    CItemList none;
    ASSERT_EQ(facade.SetArguments(&none), kMetaObjOk);
    EXPECT_EQ(facade.Invoke(&status, &result), kMetaObjNotFound);
    EXPECT_EQ(status.m_status, 0xFFFFu);
    // The pointer still held the item freed after Twice, so null here shows that a failed Invoke
    // clears it.
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(facade.EndInvoke(), kMetaObjOk);
    EXPECT_EQ(References(facade), 1);

    // A call that cannot be opened gives its reference back: no EndInvoke will follow it.
    EXPECT_EQ(facade.BeginInvoke(CWideString(u"NoSuchMethod")), kMetaObjNotFound);
    // BeginInvoke took a reference, the handler did not know the method, and the count went back
    // from 2 to 1.
    EXPECT_EQ(References(facade), 1);
}

TEST_F(FacadeTest, EndInvokeDropsAHandlerWhoseLastReferenceWent) {
    const int32_t live = m_plugin->liveHandlers;
    CMetaObject facade;
    ASSERT_EQ(facade.CreateObject("GOOD://Calculator", nullptr), kMetaObjOk);
    ASSERT_EQ(facade.BeginInvoke(CWideString(u"Fail")), kMetaObjOk);
    // The instance's own reference goes elsewhere; the call's reference is the last one.
    ASSERT_EQ(facade.GetHandler()->Release(), kMetaObjOk);
    EXPECT_EQ(facade.EndInvoke(), kMetaObjLastReleased);
    EXPECT_EQ(facade.GetHandler(), nullptr);
    EXPECT_EQ(m_plugin->liveHandlers, live);
}

TEST_F(FacadeTest, EnumerationWalksTheCollection) {
    CMetaObject facade;
    ASSERT_EQ(facade.CreateObject("GOOD://Calculator", nullptr), kMetaObjOk);
    EXPECT_TRUE(facade.IsCollection());
    ASSERT_EQ(facade.BeginEnumeration(), kMetaObjOk);
    EXPECT_EQ(References(facade), 2);
    uint32_t count = 0;
    ASSERT_EQ(facade.GetElementCount(&count), kMetaObjOk);
    EXPECT_EQ(count, 3u);
    // The elements are 10, 20 and 30. After skipping one, a request for five delivers the two that
    // are left, 20 and 30, and still succeeds.
    ASSERT_EQ(facade.SkipElements(1), kMetaObjOk);
    CItemList items;
    uint32_t delivered = 0;
    ASSERT_EQ(facade.NextElement(&items, 5, &delivered), kMetaObjOk);
    ASSERT_EQ(delivered, 2u);
    CWideString text;
    items[0]->GetValueText(text);
    EXPECT_STREQ(text.GetNarrow(), "20");
    items[1]->GetValueText(text);
    EXPECT_STREQ(text.GetNarrow(), "30");
    // The caller owns delivered items and gives each one back through the facade, because the
    // handler's module allocated them.
    for (CMetaObjectItem* item : items) {
        facade.FreeItem(nullptr, item);
    }
    // Reset works only while the enumeration is open, so it has to come before EndEnumeration.
    ASSERT_EQ(facade.ResetEnumeration(), kMetaObjOk);
    EXPECT_EQ(facade.EndEnumeration(), kMetaObjOk);
    EXPECT_EQ(References(facade), 1);

    // Without an instance the reference cannot be taken; its code comes back unforwarded.
    CMetaObject typeOnly;
    ASSERT_EQ(typeOnly.LoadType("GOOD://Calculator"), kMetaObjOk);
    EXPECT_EQ(typeOnly.BeginEnumeration(), kMetaObjWrongState);
    EXPECT_EQ(typeOnly.BeginInvoke(CWideString(u"Add")), kMetaObjWrongState);
}

TEST_F(FacadeTest, CopyFromSharesTheHandlerWithAReference) {
    CMetaObject empty;
    CMetaObject target;
    // The target holds a handler beforehand, so the next lines show that copying from an empty
    // facade reports a failure and also lets go of the old handler.
    ASSERT_EQ(target.LoadType("GOOD://Calculator"), kMetaObjOk);
    EXPECT_EQ(target.CopyFrom(empty), kMetaObjNotLoadable);
    EXPECT_EQ(target.GetHandler(), nullptr);

    CMetaObject source;
    ASSERT_EQ(source.CreateObject("GOOD://Calculator", nullptr), kMetaObjOk);
    source.SetHandlerName(CWideString(u"GOOD://Calculator"));
    {
        CMetaObject copy;
        ASSERT_EQ(copy.CopyFrom(source), kMetaObjOk);
        EXPECT_EQ(copy.GetHandler(), source.GetHandler());
        EXPECT_EQ(copy.GetHandlerName()->Compare(u"GOOD://Calculator"), 0);
        EXPECT_EQ(References(source), 2);
        // Copying onto itself must not release the handler before taking it again; the count stays
        // at 2.
        EXPECT_EQ(copy.CopyFrom(copy), kMetaObjOk);
        EXPECT_EQ(References(source), 2);
    }
    // The destructor of copy gave its reference back.
    EXPECT_EQ(References(source), 1);

    // An Object item holds its handler through the same proxy.
    const int32_t live = m_plugin->liveHandlers;
    {
        CMetaObjectObject item;
        ASSERT_EQ(item.GetProxy().CopyFrom(source), kMetaObjOk);
        std::unique_ptr<CMetaObjectItem> clone(item.Clone());
        // The source, the item and its clone hold one reference each, so cloning an Object item
        // shares the handler and does not create another one.
        EXPECT_EQ(References(source), 3);
    }
    EXPECT_EQ(References(source), 1);
    EXPECT_EQ(m_plugin->liveHandlers, live);
}

TEST_F(FacadeTest, CreateObjectAsksTheEnvironmentsSecurityCallback) {
    // Static, because the callback is a plain function pointer and its lambda cannot capture a
    // local.
    static std::string askedName;
    GetHandlerEnvironment()->m_securityCallback = [](const CMetaObjectSecurityInfo* info) {
        askedName = info->m_handlerKey + "/" + info->m_objectName;
        return false;
    };
    CMetaObject facade;
    EXPECT_EQ(facade.CreateObject("GOOD://Calculator", nullptr), kMetaObjCreationRefused);
    // The key comes from the plugin's own info and the object name from the parsed identity, so
    // the callback sees the two parts separately.
    EXPECT_EQ(askedName, "GOOD/Calculator");
    GetHandlerEnvironment()->m_securityCallback = [](const CMetaObjectSecurityInfo*) {
        return true;
    };
    CMetaObject allowed;
    EXPECT_EQ(allowed.CreateObject("GOOD://Calculator", nullptr), kMetaObjOk);
}

TEST_F(FacadeTest, DescriptionCallsLoadTheHandlerForTheCallOnly) {
    const int32_t live = m_plugin->liveHandlers;
    CMetaObject facade;
    CObjectInfo* info = nullptr;
    ASSERT_EQ(facade.GetObjectInfo(&info, "GOOD://Calculator", 0), kMetaObjOk);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetPropertyCount(), 1);  // always asked with properties
    // No handler is attached to the facade, so the key tells it which handler has to free the
    // record.
    facade.FreeObjectInfo("GOOD", info);
    EXPECT_EQ(facade.GetObjectInfo(&info, "NONE://Calculator", 0), kMetaObjNotLoadable);

    CWideString name;
    // Starts at a value the handler does not return, so the later 0 proves that it was written.
    uint32_t kind = 9;
    EXPECT_EQ(facade.ParseMethodId("GOOD://Calculator", CWideString(u"Add"), name, &kind, 0),
              kMetaObjOk);
    EXPECT_EQ(name.Compare(u"Add"), 0);
    EXPECT_EQ(kind, 0u);
    CWideString id;
    CTypeDesc intType(kTypeInt, 0, false);
    // Two entries, because Add takes two parameters and the handler compares the length of this
    // list with that number.
    CTypeDescList types{&intType, &intType};
    EXPECT_EQ(facade.MakeMethodId("GOOD://Calculator", id, CWideString(u"Add"), 0, &types, 0),
              kMetaObjOk);
    EXPECT_EQ(id.Compare(u"Add"), 0);
    CWideString native;
    EXPECT_EQ(facade.MapNativeType("GOOD://Calculator", CWideString(u"int"), native, 0),
              kMetaObjOk);
    EXPECT_STREQ(native.GetNarrow(), "int32_t");
    EXPECT_EQ(facade.MapNativeType("NONE://x", CWideString(u"int"), native, 0),
              kMetaObjNotLoadable);
    EXPECT_EQ(facade.MapNativeType(nullptr, CWideString(u"int"), native, 0), kMetaObjNotLoadable);
    EXPECT_EQ(facade.GetHandler(), nullptr);
    EXPECT_EQ(m_plugin->liveHandlers, live);
}

TEST_F(FacadeTest, FreeingWithAKeyLoadsTheHandlerForThePurpose) {
    const int32_t live = m_plugin->liveHandlers;
    g_itemsDestroyed = 0;
    CMetaObject facade;
    // The key makes the facade load a GOOD handler, which deletes the item and is then released
    // again. The live count ends where it began.
    facade.FreeItem("GOOD", new CountedItem);
    EXPECT_EQ(g_itemsDestroyed, 1);
    EXPECT_EQ(facade.GetHandler(), nullptr);
    EXPECT_EQ(m_plugin->liveHandlers, live);

    // No handler for the key: nothing is freed.
    auto* kept = new CountedItem;
    facade.FreeItem("NONE", kept);
    // A null key means the attached handler, and there is none, so the item survives this call too
    // and the test deletes it.
    facade.FreeItem(nullptr, kept);
    EXPECT_EQ(g_itemsDestroyed, 1);
    delete kept;
}

TEST_F(FacadeTest, HandlerInfoOfAKindOrOfTheAttachedHandler) {
    CMetaObject facade;
    // Without a key the question is about the attached handler, and this facade has none yet.
    EXPECT_EQ(facade.GetHandlerInfo(nullptr), nullptr);
    EXPECT_EQ(facade.GetHandlerInfo("NONE"), nullptr);

    CMetaObjectHandlerInfo* info = facade.GetHandlerInfo("GOOD");
    ASSERT_NE(info, nullptr);
    EXPECT_NE(info->GetHandlerModule(), 0u);
    EXPECT_STREQ(info->GetName(), kCalculatorKindName);
    info->Release();

    g_setEnvironmentCalls = 0;
    info = facade.GetHandlerInfo("CALC");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, &testplugin::Info());
    // Asking for the info alone is enough to hand the environment over, even though no handler is
    // created.
    EXPECT_EQ(g_setEnvironmentCalls, 1);

    ASSERT_EQ(facade.LoadType("GOOD://Calculator"), kMetaObjOk);
    info = facade.GetHandlerInfo(nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->GetShortName(), "GOOD");
    EXPECT_NE(info->GetHandlerModule(), 0u);
}

TEST_F(FacadeTest, ExceptionsOfReleaseAreDropped) {
    CMetaObject facade;
    // Loading only the type creates no counted reference, so once the throw is used up, the second
    // Reset ends in an immediate delete.
    ASSERT_EQ(facade.LoadType("THROW://Calculator"), kMetaObjOk);
    CMetaObjectHandler* handler = facade.GetHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_NO_THROW(facade.Reset());
    EXPECT_EQ(facade.GetHandler(), handler);  // only a normal return lets go of it
    EXPECT_NO_THROW(facade.Reset());
    EXPECT_EQ(facade.GetHandler(), nullptr);
}

TEST_F(FacadeTest, CreateItemMakesTheItemOfAType) {
    CMetaObject facade;
    // The caller owns the item that CreateItem returns. A type of unknown kind yields null, as
    // checked below.
    std::unique_ptr<CMetaObjectItem> item(facade.CreateItem(CTypeDesc(kTypeInt, 0, false)));
    ASSERT_NE(item, nullptr);
    EXPECT_NE(dynamic_cast<CMetaObjectInt*>(item.get()), nullptr);
    EXPECT_EQ(facade.CreateItem(CTypeDesc(kTypeUnknown, 0, false)), nullptr);
    // The kind is still Int here; this form of descriptor, with the array and element names, makes
    // the facade choose an array item.
    CTypeDesc arrayType(kTypeInt, CWideString(u"array of int"), CWideString(u"int"));
    item.reset(facade.CreateItem(arrayType));
    EXPECT_NE(dynamic_cast<CMetaObjectArray*>(item.get()), nullptr);
}

}  // namespace
