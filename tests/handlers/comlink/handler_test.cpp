/*
 * Drives CMetaObjectCOMHandler through creation, reference counting, attaching, description,
 * naming and invocation, and checks the helpers that build an activation request and read the DCOM
 * setting. Ownership is measured from outside: ServerObjects() is 1 while the handler holds a
 * widget and must be 0 once the last reference is gone. Handlers on the stack give up their object
 * with Release, while handlers made with new and listed in HandlerInfo() end with ReleaseObject.
 * Several tests are tables whose rows pair an input with the exact result expected.
 */
#include "handlers/comlink/com_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "built_paths.h"
#include "comlink_test_support.h"
#include "handlers/comlink/com_handler_info.h"

namespace comlink_test {
namespace {

class HandlerTest : public ComlinkTest {
protected:
    // The hook is global to the module, so it is cleared after each test to keep one test's hook
    // from deciding another test's creations.
    void TearDown() override { MetaObj::SetObjectSecurityHook(nullptr); }

    // Every text a description hands back, properties included.
    static std::vector<std::string> Texts(const MetaObj::CObjectInfo& info) {
        // The order matters to the callers that compare whole vectors: the two fixed texts come
        // first, then a name and a value for each property in index order.
        std::vector<std::string> texts = {Narrow(info.m_firstText), Narrow(info.m_secondText)};
        for (int32_t i = 0; i < info.GetPropertyCount(); ++i) {
            texts.push_back(Narrow(info.GetProperty(i)->m_name));
            texts.push_back(Narrow(info.GetProperty(i)->m_value));
        }
        return texts;
    }
};

TEST_F(HandlerTest, CreatesAnInProcessObjectAndReleasesItWithItself) {
    // The handler comes from new and is not deleted here, because the final ReleaseObject is
    // expected to end the handler together with its object. After that call the pointer is only
    // compared, not dereferenced.
    auto* handler = new CMetaObjectCOMHandler;
    comlink::HandlerInfo().AddHandler(handler);
    ASSERT_EQ(handler->CreateObject("COM://Comlink.Widget", nullptr), MetaObj::kMetaObjOk);
    ASSERT_NE(handler->GetNativeObject(), nullptr);
    EXPECT_EQ(ServerObjects(), 1);
    EXPECT_EQ(handler->GetIdentity().GetFullText(), "COM://Comlink.Widget");
    // AddRef brings the count to two. The first ReleaseObject therefore answers kMetaObjOk and
    // leaves the widget alive, and the second answers kMetaObjLastReleased and takes the server
    // count from 1 to 0.
    EXPECT_EQ(handler->AddRef(), MetaObj::kMetaObjOk);
    EXPECT_EQ(handler->ReleaseObject(), MetaObj::kMetaObjOk);
    EXPECT_EQ(ServerObjects(), 1);
    EXPECT_EQ(handler->ReleaseObject(), MetaObj::kMetaObjLastReleased);
    EXPECT_EQ(ServerObjects(), 0);
    // A handler that stayed in the list after its end would leave a dangling pointer for whoever
    // walks the list next.
    for (CMetaObjectCOMHandler* listed : comlink::HandlerInfo().GetHandlers()) {
        EXPECT_NE(listed, handler);
    }
}

TEST_F(HandlerTest, CreatingAgainReleasesTheFirstObject) {
    CMetaObjectCOMHandler handler;
    ASSERT_EQ(handler.CreateObject("COM://Comlink.Widget", nullptr), MetaObj::kMetaObjOk);
    // The second creation names the same class by its identifier. A count of 1 rather than 2 shows
    // that the first widget was let go when the new one took its place.
    ASSERT_EQ(handler.CreateObject("COM://6A1D0001-51C3-4E0B-9A11-206170000001", nullptr),
              MetaObj::kMetaObjOk);
    EXPECT_EQ(ServerObjects(), 1);
    // A failed creation also costs the handler its earlier object: the count falls to 0 and
    // GetNativeObject turns null, so a caller cannot go on using the old widget after an error.
    EXPECT_EQ(handler.CreateObject("COM://Comlink.Nothing", nullptr),
              MetaObj::kMetaObjCountMismatch);
    EXPECT_EQ(ServerObjects(), 0);
    EXPECT_EQ(handler.GetNativeObject(), nullptr);
    EXPECT_EQ(handler.Release(), MetaObj::kMetaObjLastReleased);

    // Releasing the last reference forgets the object.
    ASSERT_EQ(handler.CreateObject("COM://Comlink.Widget", nullptr), MetaObj::kMetaObjOk);
    EXPECT_EQ(handler.Release(), MetaObj::kMetaObjLastReleased);
    EXPECT_EQ(ServerObjects(), 0);
    EXPECT_EQ(handler.GetNativeObject(), nullptr);
    EXPECT_EQ(handler.AddRef(), MetaObj::kMetaObjNoObject);
}

TEST_F(HandlerTest, ActivationsThatCannotExistHereAnswerThree) {
    // Builds the creation data for one row; the three arguments are the fields that can turn a
    // plain activation into another kind.
    const auto context = [](const char16_t* moniker, uint32_t running, const char16_t* host) {
        MetaObj::CObjectContext data;
        data.m_initString = CWideString(moniker);
        data.m_connectToExisting = running;
        data.m_host = CWideString(host);
        return data;
    };
    // Result 0 is success, 1 an identity that leads to no class, and 3 an activation that is not
    // available. The rows also fix the order of the checks: a moniker answers 3 even for an
    // unknown class, so it is tested before the class is looked up, whereas a request for a
    // running object answers 1 for an unknown class and 3 for a known one. A host counts only
    // while DCOM is on: with "N" the row naming a host twice still gets a local widget.
    const struct {
        const char* what;
        const char* dcom;
        const char* identity;
        MetaObj::CObjectContext data;
        uint32_t result;
    } cases[] = {
        {"moniker", "N", "COM://Comlink.Widget", context(u"widget:1", 1, nullptr), 3},
        {"moniker of an unknown class", "N", "COM://Comlink.Nothing",
         context(u"widget:1", 0, nullptr), 3},
        {"running object", "N", "COM://Comlink.Widget", context(nullptr, 1, nullptr), 3},
        {"running unknown class", "N", "COM://Comlink.Nothing", context(nullptr, 1, nullptr), 1},
        {"host attribute", "Y", "COM://Comlink.Widget?Host=far", context(nullptr, 0, nullptr), 3},
        {"host of the creation data", "1", "COM://Comlink.Widget", context(nullptr, 0, u"far"), 3},
        {"host without DCOM", "N", "COM://Comlink.Widget?Host=far", context(nullptr, 0, u"far"), 0},
        {"user without host", "Y", "COM://Comlink.Widget?Username=bob",
         context(nullptr, 0, nullptr), 0},
        {"invalid identity", "N", "Comlink.Widget", context(nullptr, 0, nullptr), 1},
        {"executable server", "N", "COM://6A1D0005-51C3-4E0B-9A11-206170000005",
         context(nullptr, 0, nullptr), 3},
    };
    // Gives the last row a class whose only registered server is an executable. Its identifier
    // resolves, so the row must answer 3 and not 1.
    ASSERT_TRUE(SetDefault("CLSID\\{6A1D0005-51C3-4E0B-9A11-206170000005}\\LocalServer32",
                           "/opt/widget/server"));
    for (const auto& c : cases) {
        SetDcom(c.dcom);
        CMetaObjectCOMHandler handler;
        // CreateObject takes a pointer to mutable data while the row is const, so each row works
        // on its own copy.
        MetaObj::CObjectContext data = c.data;
        EXPECT_EQ(handler.CreateObject(c.identity, &data), c.result) << c.what;
        // An object must be present exactly when the result is 0; a failure that left a pointer
        // behind would show up here.
        EXPECT_EQ(handler.GetNativeObject() != nullptr, c.result == 0) << c.what;
        // Drops the widget of the rows that succeeded; without it the count after the loop could
        // not be 0.
        handler.Release();
    }
    EXPECT_EQ(ServerObjects(), 0);
}

// MakeActivationRequest is checked by itself, so no remote machine is needed. User names and
// passwords are put in both the identity and the creation data, and pAuthInfo must stay null in
// either case.
TEST_F(HandlerTest, RemoteActivationSendsNoCredentials) {
    MetaObj::CObjectContext data;
    data.m_userName = CWideString("bob");
    data.m_password = CWideString("hunter2");
    data.m_domain = CWideString("corp");
    const CCOMIdentity remote("COM://Comlink.Widget?Host=far?Username=ann?Password=s3cret");
    ActivationRequest request = MakeActivationRequest(remote, &data, true);
    // With DCOM on and a host given, the remote context stands alone, so the request cannot
    // quietly end in a local server.
    EXPECT_EQ(request.contexts, CLSCTX_REMOTE_SERVER);
    ASSERT_NE(request.ServerInfo(), nullptr);
    EXPECT_EQ(std::u16string(request.ServerInfo()->pwszName), u"far");
    EXPECT_EQ(request.ServerInfo()->pAuthInfo, nullptr);

    // This time the identity names no host, so the one in the creation data is used.
    data.m_host = CWideString("elsewhere");
    request = MakeActivationRequest(CCOMIdentity("COM://Comlink.Widget"), &data, true);
    ASSERT_NE(request.ServerInfo(), nullptr);
    EXPECT_EQ(std::u16string(request.ServerInfo()->pwszName), u"elsewhere");
    EXPECT_EQ(request.ServerInfo()->pAuthInfo, nullptr);

    // Without a host the DCOM setting makes no difference: all four contexts are offered and there
    // is no server info, even though the identity carries a user name.
    for (bool dcom : {false, true}) {
        request =
            MakeActivationRequest(CCOMIdentity("COM://Comlink.Widget?Username=ann"), nullptr, dcom);
        EXPECT_EQ(request.contexts, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER |
                                        CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER);
        EXPECT_EQ(request.ServerInfo(), nullptr);
    }
    // Both the identity and the data name a host here, yet with DCOM off neither reaches the
    // request.
    request = MakeActivationRequest(remote, &data, false);
    EXPECT_EQ(request.ServerInfo(), nullptr);
}

// The hives hold no DCOM setting at this point, so the Host attribute does not prevent a local
// creation. The stored identity loses its user name and password but keeps Domain and Host, in
// their original order.
TEST_F(HandlerTest, CredentialsAreNeverHandedBack) {
    CMetaObjectCOMHandler handler;
    ASSERT_EQ(
        handler.CreateObject(
            "COM://Comlink.Widget?Username=ann?Password=s3cret?Domain=corp?Host=far", nullptr),
        MetaObj::kMetaObjOk);
    EXPECT_EQ(handler.GetIdentity().GetFullText(), "COM://Comlink.Widget?Domain=corp?Host=far");
    // The null identity asks about the object the handler holds; the other passes credentials in
    // directly. Both ways must produce texts free of them.
    for (const char* identity :
         {static_cast<const char*>(nullptr), "COM://Comlink.Widget?Username=ann?Password=s3cret"}) {
        MetaObj::CObjectInfo* info = nullptr;
        ASSERT_EQ(handler.GetObjectInfo(&info, identity, true), MetaObj::kMetaObjOk);
        for (const std::string& text : Texts(*info)) {
            EXPECT_EQ(text.find("ann"), std::string::npos) << text;
            EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
        }
        handler.FreeObjectInfo(info);
    }
    handler.Release();
}

TEST_F(HandlerTest, ObjectInfoDescribesTheRegistration) {
    CMetaObjectCOMHandler handler;
    MetaObj::CObjectInfo* info = nullptr;
    ASSERT_EQ(handler.GetObjectInfo(&info, "COM://Comlink.Widget", true), MetaObj::kMetaObjOk);
    EXPECT_EQ(info->m_kind, 1u);
    EXPECT_EQ(info->m_firstFlag, 1);
    // The first entry is the server's location and the second the empty second text; from there on
    // the entries are pairs of property name and value, as Texts() lays them out.
    const std::vector<std::string> expected = {COMLINK_TEST_SERVER, "",
                                               "Class ID",          GuidString(kWidgetClass),
                                               "Prog ID",           "Comlink.Widget",
                                               "Version",           "1.10",
                                               "Type Library",      kLibraryText,
                                               "InprocServer32",    COMLINK_TEST_SERVER,
                                               "Threading Model",   "Apartment"};
    EXPECT_EQ(Texts(*info), expected);
    handler.FreeObjectInfo(info);

    // A class known only by its identifier and its library: the library's file is the location.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, m_widgetKey.c_str()), ERROR_SUCCESS);
    ASSERT_EQ(handler.GetObjectInfo(&info,
                                    "COM://6A1D0001-51C3-4E0B-9A11-206170000001?TypeLib="
                                    "6A1D0100-51C3-4E0B-9A11-206170000100",
                                    true),
              MetaObj::kMetaObjOk);
    EXPECT_EQ(info->m_firstFlag, 0);
    EXPECT_EQ(Texts(*info),
              (std::vector<std::string>{std::string(COMLINK_TEST_SERVER) + "\\3", "", "Class ID",
                                        GuidString(kWidgetClass), "Type Library", kLibraryText}));
    handler.FreeObjectInfo(info);

    // Cleared first so that the check below proves something: this handler has created no object,
    // so a null identity has nothing to fall back on and info must still be null afterwards.
    info = nullptr;
    EXPECT_EQ(handler.GetObjectInfo(&info, nullptr, true), MetaObj::kMetaObjInvalidIdentity);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(handler.GetObjectInfo(&info, "COM://Comlink.Nothing", true),
              MetaObj::kMetaObjInvalidIdentity);
    handler.FreeObjectInfo(info);
}

TEST_F(HandlerTest, SecurityCallbackSeesTheProgIdAndMayRefuse) {
    // The callback is a lambda without captures, so what it records and what it answers have to
    // live in statics. They outlast one run of the test, which is why the list is cleared and
    // allow is set before use.
    static std::vector<std::string> asked;
    static bool allow = false;
    asked.clear();
    MetaObj::CMetaObjectEnvironment environment;
    environment.m_securityCallback = [](const MetaObj::CMetaObjectSecurityInfo* info) {
        asked.push_back(info->m_handlerKey + ":" + info->m_objectName);
        return allow;
    };
    comlink::SetEnvironment(&environment);
    CMetaObjectCOMHandler handler;
    // Although the class is given by identifier, the callback is asked about "Comlink.Widget.1",
    // the registered ProgID. The second creation names "Comlink.Widget" and is asked about in just
    // that form.
    EXPECT_EQ(handler.CreateObject("COM://6A1D0001-51C3-4E0B-9A11-206170000001", nullptr),
              MetaObj::kMetaObjCreationRefused);
    allow = true;
    EXPECT_EQ(handler.CreateObject("COM://Comlink.Widget", nullptr), MetaObj::kMetaObjOk);
    EXPECT_EQ(asked, (std::vector<std::string>{"COM:Comlink.Widget.1", "COM:Comlink.Widget"}));
    handler.Release();
    // The environment is a local variable, so the module must let go of it before the test
    // returns. The checks above are all EXPECTs, which do not leave the function early, so this
    // line is reached even when one fails.
    comlink::SetEnvironment(nullptr);
}

TEST_F(HandlerTest, AttachDetachAndReferencesWithoutAnObject) {
    CMetaObjectCOMHandler handler;
    EXPECT_EQ(handler.AttachNativeObject(nullptr, "COM://Comlink.Widget"),
              MetaObj::kMetaObjNullArgument);
    // Without an object the two calls differ: AddRef reports that there is nothing to count, while
    // Release answers as if the last reference had just gone.
    EXPECT_EQ(handler.AddRef(), MetaObj::kMetaObjNoObject);
    EXPECT_EQ(handler.Release(), MetaObj::kMetaObjLastReleased);

    CMetaObjectCOMHandler creator;
    ASSERT_EQ(creator.CreateObject("COM://Comlink.Widget", nullptr), MetaObj::kMetaObjOk);
    // Detaching hands the reference to the test and clears the creator's identity. Attaching then
    // moves the same reference into the second handler without adding one: after the second detach
    // the count is 1, and a single Release brings it to 0.
    IDispatch* object = creator.DetachNativeObject();
    EXPECT_TRUE(creator.GetIdentity().GetFullText().empty());
    ASSERT_EQ(handler.AttachNativeObject(object, "COM://Comlink.Widget"), MetaObj::kMetaObjOk);
    // Loads the type information so that the checks after the detach mean something: the type and
    // its methods must go away together with the object they describe.
    ASSERT_EQ(handler.LoadType(nullptr), MetaObj::kMetaObjOk);
    EXPECT_EQ(handler.DetachNativeObject(), object);
    EXPECT_EQ(handler.GetNativeObject(), nullptr);
    EXPECT_FALSE(handler.IsTypeLoaded());
    EXPECT_EQ(handler.GetMethodCount(), 0u);
    EXPECT_EQ(ServerObjects(), 1);
    object->Release();
    EXPECT_EQ(ServerObjects(), 0);

    // ReleaseObject on a handler that never had an object must still take it out of the list.
    auto* empty = new CMetaObjectCOMHandler;
    comlink::HandlerInfo().AddHandler(empty);
    EXPECT_EQ(empty->ReleaseObject(), MetaObj::kMetaObjLastReleased);
    for (CMetaObjectCOMHandler* listed : comlink::HandlerInfo().GetHandlers()) {
        EXPECT_NE(listed, empty);
    }
}

TEST_F(HandlerTest, MethodIdentifiers) {
    CMetaObjectCOMHandler handler;
    // The part before the colon is matched without regard to case and decides the kind; an unknown
    // one such as "Other" counts as Invoke. Get and Set put a prefix before the name, and the flag
    // turns "get" into "is", so "Get:Visible" gives "isVisible" with 1 and "getVisible" with 0.
    // "GetterName" already starts with "Get" and stays as it is. Text without a colon leaves the
    // name alone but still sets the kind.
    const struct {
        const char16_t* id;
        uint32_t flag;
        const char16_t* name;
        uint32_t kind;
    } parsed[] = {
        {u"Get:Visible", 1, u"isVisible", kMethodKindGet},
        {u"get:Visible", 0, u"getVisible", kMethodKindGet},
        {u"SET:Visible", 1, u"setVisible", kMethodKindSet},
        {u"Setref:Font", 0, u"Font", kMethodKindSetRef},
        {u"Invoke:Compute", 0, u"Compute", kMethodKindInvoke},
        {u"Other:Compute", 0, u"Compute", kMethodKindInvoke},
        {u"Get:GetterName", 0, u"GetterName", kMethodKindGet},
        {u"Compute", 0, u"untouched", kMethodKindInvoke},
    };
    for (const auto& p : parsed) {
        CWideString name(u"untouched");
        // Starts at a value that is none of the kinds, so a call that forgot to write it would
        // fail the comparison.
        uint32_t kind = 99;
        EXPECT_EQ(handler.ParseMethodId(CWideString(p.id), name, &kind, p.flag), 0u);
        EXPECT_EQ(Narrow(name), Narrow(CWideString(p.name))) << Narrow(CWideString(p.id));
        EXPECT_EQ(kind, p.kind) << Narrow(CWideString(p.id));
    }
    // The index is the method kind, so the order of this array has to follow the numbers 0 to 3.
    // Unlike parsing, making an identifier leaves the name "Run" without a get or set prefix.
    const char16_t* made[] = {u"Invoke:Run", u"Get:Run", u"Set:Run", u"Setref:Run"};
    for (uint32_t kind = 0; kind < 4; ++kind) {
        CWideString id;
        EXPECT_EQ(handler.MakeMethodId(id, CWideString(u"Run"), kind, nullptr, 0), 0u);
        EXPECT_EQ(Narrow(id), Narrow(CWideString(made[kind])));
    }
}

TEST_F(HandlerTest, NativeTypeNames) {
    CMetaObjectCOMHandler handler;
    // Keywords match in any case, and byReference appends "|VT_BYREF". An object is already
    // "VT_BYREF", so by reference the text appears twice. An unknown keyword answers 12 and leaves
    // the output as it was.
    const struct {
        const char16_t* keyword;
        uint32_t byReference;
        uint32_t result;
        const char* native;
    } cases[] = {
        {u"int", 0, 0, "VT_I4"},
        {u"Float", 0, 0, "VT_REAL"},
        {u"TEXT", 0, 0, "VT_BSTR"},
        {u"bool", 0, 0, "VT_BOOL"},
        {u"char", 0, 0, "VT_UI1"},
        {u"Structure", 0, 0, "VT_USERDEFINED"},
        {u"currency", 0, 0, "VT_CY"},
        {u"date", 1, 0, "VT_DATE|VT_BYREF"},
        {u"enumeration", 0, 0, "VT_USERDEFINED"},
        {u"object", 0, 0, "VT_BYREF"},
        {u"OBJECT", 1, 0, "VT_BYREF|VT_BYREF"},
        {u"number", 0, 12, "unchanged"},
    };
    for (const auto& c : cases) {
        CWideString native(u"unchanged");
        EXPECT_EQ(handler.MapNativeType(CWideString(c.keyword), native, c.byReference), c.result);
        EXPECT_EQ(Narrow(native), c.native);
    }
}

TEST_F(HandlerTest, CallsAndWalksNeedTheirOpening) {
    CMetaObjectCOMHandler handler;
    // Without an object nothing can be called or walked.
    ASSERT_EQ(handler.BeginInvoke(CWideString(u"Invoke:Compute")), MetaObj::kMetaObjOk);
    EXPECT_EQ(handler.Invoke(nullptr, nullptr), MetaObj::kMetaObjNotFound);
    EXPECT_EQ(handler.EndInvoke(), MetaObj::kMetaObjOk);
    EXPECT_EQ(handler.Invoke(nullptr, nullptr), MetaObj::kMetaObjNotFound);
    EXPECT_EQ(handler.BeginEnumeration(), MetaObj::kMetaObjNotSupported);
    // The widget offers _NewEnum in its description but serves no enumerator.
    ASSERT_EQ(handler.CreateObject("COM://Comlink.Widget", nullptr), MetaObj::kMetaObjOk);
    EXPECT_FALSE(handler.IsCollection());
    EXPECT_EQ(handler.BeginEnumeration(), MetaObj::kMetaObjNotSupported);
    // Ending a walk that could not be opened gives the same answer as opening it.
    EXPECT_EQ(handler.EndEnumeration(), MetaObj::kMetaObjNotSupported);
    EXPECT_EQ(handler.GetHandlerInfo(), &comlink::HandlerInfo());
    handler.Release();
}

TEST_F(HandlerTest, TheDcomSwitch) {
    // The value counts as on when it starts with 1, T or Y in these rows, whether as a single
    // letter or a word. Leading blanks are not skipped, so " Y" is off, as is an empty value.
    const struct {
        const char* value;
        bool on;
    } cases[] = {{"1", true},  {"T", true},  {"true", true}, {"Y", true}, {"yes", true},
                 {"0", false}, {"N", false}, {"F", false},   {"", false}, {" Y", false}};
    // Asked before any value is written: a missing setting counts as off.
    EXPECT_FALSE(IsDcomEnabled());
    for (const auto& c : cases) {
        SetDcom(c.value);
        EXPECT_EQ(IsDcomEnabled(), c.on) << c.value;
    }
}

}  // namespace
}  // namespace comlink_test
