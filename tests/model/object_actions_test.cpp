/*
 * Tests the actions that call a method of an object and create an object instance. Most tests fill
 * a specification in memory, send it through XML or chunk records with the modeltest helpers, and
 * compare what comes back; others parse a hand-made element to pin down how the reader treats odd
 * input. The two fill and read helpers for the call action and the one read helper for the create
 * action are shared between tests, so a change to their values or parameter order reaches several
 * tests. State that outlives a test is the class registration made before the first one, the
 * registered "MODELT" handler, and the registry settings, whose key pair the last test writes and
 * then deletes.
 */
#include "model/object_actions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings.h"
#include "metaobj/handler.h"
#include "metaobj/handler_loader.h"
#include "model/action_status.h"
#include "support/outside_tools.h"
#include "platform/registry/registry.h"
#include "tests/model/action_harness.h"

namespace object_actions_test {
namespace {

using MetaObj::CMetaObjectItem;
using MetaObj::CTypeDesc;
using modeltest::Str;
using modeltest::T;

// Google Test runs SetUp of a global environment before the first test body, so the action classes
// are registered by the time a test reads an element or record back and needs the class created
// from it.
class Registration : public ::testing::Environment {
public:
    void SetUp() override { RegisterObjectActionClasses(); }
};
// The variable exists so that its initialiser runs during static initialisation, before the tests
// are started. Google Test takes ownership of the environment and deletes it, so nothing here
// frees it.
const auto* const kRegistration = ::testing::AddGlobalTestEnvironment(new Registration);

// Empty text is answered without calling GetNarrow, so comparing with "" does not depend on what
// that call gives for an empty string.
std::string Narrow(const CWideString& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetNarrow());
}

// A handler that knows one method: the identifier "m1" is the method "Open".
class MethodNameHandler : public MetaObj::CMetaObjectHandler {
public:
    uint32_t CreateObject(const char*, void*) override { return 0; }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return MetaObj::kMetaObjLastReleased; }
    void* GetNativeObject() override { return nullptr; }
    void FreeObjectInfo(MetaObj::CObjectInfo*) override {}
    void FreeObjectInfoList(MetaObj::CObjectInfoList*) override {}
    void FreeMethodInfo(MetaObj::CMethodInfo*) override {}
    void FreeMethodInfoList(MetaObj::CMethodInfoList*) override {}
    void FreeParamInfo(MetaObj::CParamInfo*) override {}
    void FreeParamInfoList(MetaObj::CParamInfoList*) override {}
    void FreeItem(CMetaObjectItem* item) override { delete item; }
    void FreeTextList(MetaObj::CWideStringList*) override {}
    // The handler deletes itself, so it has to be created with new, as the factory in the summary
    // test does, and must not be touched after this call.
    uint32_t ReleaseObject() override {
        delete this;
        return MetaObj::kMetaObjLastReleased;
    }
    bool IsTypeAvailable(const char*) override { return true; }
    uint32_t LoadTypeFrom(const char*, uint32_t) override { return 0; }
    uint32_t LoadType(const char*) override { return 0; }
    uint32_t UnloadType() override { return 0; }
    // Calls that the summary test does not need return 13, a non-zero result where ParseMethodId
    // uses 0 for success. They leave their out pointers unset, so a test that starts to depend on
    // one must first give it a real body.
    uint32_t GetMethodList(MetaObj::CWideStringList**) override { return 13; }
    uint32_t GetMethodCount() override { return 1; }
    uint32_t GetMethodInfo(const CWideString&, uint32_t, MetaObj::CMethodInfo**,
                           uint32_t) override {
        return 13;
    }
    uint32_t GetParamInfo(const CWideString&, uint32_t, uint32_t, MetaObj::CParamInfo**,
                          uint32_t) override {
        return 13;
    }
    uint32_t GetObjectInfo(MetaObj::CObjectInfo**, const char*, bool) override { return 13; }
    // Only a match writes the name; an unknown identifier leaves it as the caller passed it and
    // returns kMetaObjNotFound. The third argument is not written in either case.
    uint32_t ParseMethodId(const CWideString& methodId, CWideString& name, uint32_t*,
                           uint32_t) override {
        if (!(methodId == CWideString("m1")))
            return MetaObj::kMetaObjNotFound;
        name = CWideString("Open");
        return 0;
    }
    uint32_t MakeMethodId(CWideString&, const CWideString&, uint32_t, const MetaObj::CTypeDescList*,
                          uint32_t) override {
        return 13;
    }
    uint32_t MapNativeType(const CWideString&, CWideString&, uint32_t) override { return 13; }
    uint32_t BeginInvoke(const CWideString&) override { return 13; }
    uint32_t SetArguments(MetaObj::CItemList*) override { return 13; }
    uint32_t SetReturnType(const CTypeDesc&) override { return 13; }
    uint32_t Invoke(MetaObj::CMethodInvokeStatus*, CMetaObjectItem**) override { return 13; }
    uint32_t GetOutArgument(uint32_t, CMetaObjectItem**) override { return 13; }
    uint32_t GetOutArguments(MetaObj::CItemList**) override { return 13; }
    uint32_t EndInvoke() override { return 13; }
    bool IsCollection() override { return false; }
    uint32_t BeginEnumeration() override { return 13; }
    uint32_t ResetEnumeration() override { return 13; }
    uint32_t NextElement(MetaObj::CItemList*, uint32_t, uint32_t*) override { return 13; }
    uint32_t SkipElements(uint32_t) override { return 13; }
    uint32_t GetElementCount(uint32_t*) override { return 13; }
    uint32_t EndEnumeration() override { return 13; }
    // Points at a member that is not filled anywhere, so the text is empty, and the pointer is
    // valid only as long as the handler lives.
    const CWideString* GetLastErrorText() override { return &error_; }
    MetaObj::CMetaObjectHandlerInfo* GetHandlerInfo() override { return nullptr; }

private:
    CWideString error_;
};

// Makes a named item with new contents for AddParameter; callers pass the pointer on and do not
// delete it. A null value or expression means the setter is not called at all, which leaves that
// part as CreateItemForType made it.
CMetaObjectItem* Item(const CTypeDesc& type, const char* name, const char* value = nullptr,
                      const char* expression = nullptr) {
    CMetaObjectItem* item = MetaObj::CreateItemForType(type);
    item->SetName(CWideString(name));
    if (value != nullptr)
        item->SetValueText(CWideString(value));
    if (expression != nullptr)
        item->SetValueExpression(CWideString(expression));
    return item;
}

// A Call Method action with one parameter of every way to pass it.
void FillCallMethod(TCallMethodSpecification& call) {
    // The call's own members all get a text or type here, so a member that the writer, reader,
    // Clone or IsEqual forgets shows up as a difference. The identifier "m1" is the one that
    // MethodNameHandler knows.
    call.SetName(T("Open"));
    call.SetIdentityText("ZCF://Accounts/Conn");
    call.SetObjectName(T("Conn"));
    call.methodId = CWideString("m1");
    call.instanceName = "c";
    call.instanceScope = "Request";
    call.resultName = "ok";
    call.resultScope = "Session";
    call.returnType = CTypeDesc(MetaObj::kTypeBool, 0, false);

    // The order matters, because tests pick parameters by index: 0 is "count", 1 is "price", 3 is
    // "out", 4 is "rate" and 7 is "cells". Insert new kinds at the end and raise the expected
    // counts, 8 after a round trip and 9 after cloning into a target that already holds one.
    call.AddParameter(Item(CTypeDesc(MetaObj::kTypeInt, 0, false), "count", "5"));
    call.AddParameter(Item(CTypeDesc(MetaObj::kTypeCurrency, 0, false), "price", "12.50"));
    // No value but an expression: this one is written as a VariableName element instead of a Value
    // element.
    call.AddParameter(Item(CTypeDesc(MetaObj::kTypeString, 0, false), "label", nullptr, "@@x"));
    CMetaObjectItem* reference = Item(CTypeDesc(MetaObj::kTypeString, 1, false), "out");
    // A reference to a variable, held by name and scope. Direction counts for this kind of
    // parameter, while the reader ignores it for one passed by value, so the outbound case has to
    // be a reference.
    reference->SetVariableReference(CWideString("x"), CWideString("Local"));
    reference->SetDirection(MetaObj::kOutBound);
    call.AddParameter(reference);
    CMetaObjectItem* optional = Item(CTypeDesc(MetaObj::kTypeReal, 0, false), "rate", "1.5");
    // Omitted is stored inverted: these three flags are expected in the XML as Optional "True",
    // Specified "False" and Variant "True".
    optional->SetOptional(1);
    optional->SetOmitted(1);
    optional->SetVariant(1);
    call.AddParameter(optional);
    CTypeDesc enumeration(MetaObj::kTypeEnum, 0, false);
    enumeration.SetEnumerationFromText(CWideString("Red=1,Green=2"));
    enumeration.SetTypeName(CWideString("Colour"));
    call.AddParameter(Item(enumeration, "colour", "2"));
    CTypeDesc structure(MetaObj::kTypeStruct, 0, false);
    structure.SetStructureFromText(CWideString("[Point]Int!Int"));
    call.AddParameter(Item(structure, "where"));
    CTypeDesc array(MetaObj::kTypeInt, 0, false);
    // Two dimensions, each a pair of numbers, divided by the colon; after reading, the bounds must
    // therefore count 2.
    array.SetArrayBounds(CWideString("0,3:1,4"));
    array.SetSecondName(CWideString("long[]"));
    call.AddParameter(Item(array, "cells"));
}

TEST(CallMethodAction, RoundTripsItsElementWithEveryKindOfParameter) {
    TCallMethodSpecification call;
    FillCallMethod(call);
    // Starts non-zero, so a helper that fails to store a status cannot pass the check for 0 by
    // accident.
    uint16_t status = 1;
    std::string text;
    auto back = modeltest::RoundTripXml(call, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0) << text;
    EXPECT_EQ(modeltest::RunXmllint(text), 0);
    // The object comes back as a base pointer; the cast proves that the element led to the right
    // registered class and not merely to some action.
    auto* read = dynamic_cast<TCallMethodSpecification*>(back.get());
    ASSERT_NE(read, nullptr);
    // Equality is asked from both sides, because each call runs with a different object as its
    // basis and a one-sided comparison could miss a difference.
    EXPECT_TRUE(read->IsEqual(&call)) << text;
    EXPECT_TRUE(call.IsEqual(read));

    // The round trip alone would also pass if writer and reader shared the same wrong spelling, so
    // the names and values in the stored text are checked literally.
    EXPECT_NE(text.find("MethodID=\"m1\""), std::string::npos);
    EXPECT_NE(text.find("<MethodResult Type=\"Bool\">"), std::string::npos) << text;
    EXPECT_NE(text.find("Type=\"Currency\""), std::string::npos);
    EXPECT_NE(text.find("Optional=\"True\" Specified=\"False\" Variant=\"True\""),
              std::string::npos);
    EXPECT_NE(text.find("<Value>5</Value>"), std::string::npos);
    EXPECT_NE(text.find("<VariableName>@@x</VariableName>"), std::string::npos);
    EXPECT_NE(text.find("<Scope>Local</Scope>"), std::string::npos);
    EXPECT_NE(text.find("Enumeration=\"Red=1,Green=2\""), std::string::npos);
    EXPECT_NE(text.find("Array=\"True\" ArrayInfo=\"0,3:1,4\""), std::string::npos);

    // Must stop the test on failure, since the lines below dereference parameters up to index 7.
    ASSERT_EQ(read->GetParameterCount(), 8u);
    const CMetaObjectItem* price = read->GetParameter(1);
    EXPECT_EQ(price->GetTypeDesc().GetKind(), MetaObj::kTypeCurrency);
    // The currency value has to come back as the same text, "12.50", with its trailing zero, and
    // not as a reformatted number.
    CWideString value;
    price->GetValueText(value);
    EXPECT_EQ(Narrow(value), "12.50");
    EXPECT_EQ(read->GetParameter(3)->GetDirection(), MetaObj::kOutBound);
    EXPECT_TRUE(read->GetParameter(4)->IsOmitted());
    EXPECT_EQ(read->GetParameter(7)->GetTypeDesc().GetArrayBounds()->GetCount(), 2);
    // With 8 parameters the last index is 7; an index equal to the count gives null instead of
    // reading past the list.
    EXPECT_EQ(read->GetParameter(8), nullptr);
}

// Reads a hand-made CallMethodAction: the status and the action.
std::unique_ptr<TCallMethodSpecification> ReadCall(const std::string& inner, uint16_t* status) {
    // Wraps the given children in the smallest document these tests use: one action, then an empty
    // Outputs element. The action is returned whatever the status is, so callers can look at what
    // a failed read left behind.
    const std::string text =
        "<ZAF Version=\"0x02000002\"><Actions><CallMethodAction ID=\"C\" "
        "Sig=\"calm\">" +
        inner + "</CallMethodAction></Actions><Outputs/></ZAF>";
    modeltest::XmlFileReader reader;
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot be
    // used in a function that returns an object.
    EXPECT_TRUE(reader.Parse(text)) << text;
    auto call = std::make_unique<TCallMethodSpecification>();
    *status = reader.ReadInto(*call, 0);
    return call;
}

// The instance element that the reader insists on. Tests put it before their own children when the
// instance is not what they are checking.
const std::string kInstance =
    "<ObjectInstance><Name>c</Name><Scope>Request</Scope>"
    "</ObjectInstance>";

TEST(CallMethodAction, ReadsParametersByTheRulesOfItsElement) {
    // Each row is one parameter element and what it must become. Type "Unknown", type "int" and a
    // missing type all read as kTypeInt, and an empty Value then gives "0". A direction counts
    // only in its exact spelling: "InOutBound" gives 2, but "outbound" in lower case falls back to
    // 0.
    struct {
        const char* item;
        uint16_t status;
        uint32_t kind;
        int32_t direction;
        // An optional parameter without a Specified attribute counts as omitted; Specified "True"
        // makes it present.
        bool omitted;
        // Null in the rows that must fail: a parameter with neither value nor variable, and one
        // whose VariableName is empty.
        const char* valueOrExpression;
    } cases[] = {
        {"<CallParameterItem Type=\"Unknown\"><Name>a</Name><CallParameterValue><Value>7</Value>"
         "</CallParameterValue></CallParameterItem>",
         0, MetaObj::kTypeInt, 0, false, "7"},
        {"<CallParameterItem Type=\"int\"><Name>a</Name><CallParameterValue><Value>1</Value>"
         "</CallParameterValue></CallParameterItem>",
         0, MetaObj::kTypeInt, 0, false, "1"},
        {"<CallParameterItem><Name>a</Name><CallParameterValue><Value/></CallParameterValue>"
         "</CallParameterItem>",
         0, MetaObj::kTypeInt, 0, false, "0"},
        // A value parameter ignores its direction.
        {"<CallParameterItem Type=\"String\"><Name>a</Name><Direction>OutBound</Direction>"
         "<CallParameterValue><Value>v</Value></CallParameterValue></CallParameterItem>",
         0, MetaObj::kTypeString, 0, false, "v"},
        {"<CallParameterItem Type=\"String\"><Name>a</Name><Direction>outbound</Direction>"
         "<CallParameterVariable><Name>x</Name><Scope>s</Scope></CallParameterVariable>"
         "</CallParameterItem>",
         0, MetaObj::kTypeString, 0, false, "<@VARPARAM NAME=\"x\" SCOPE=\"s\">"},
        {"<CallParameterItem Type=\"String\"><Name>a</Name><Direction>InOutBound</Direction>"
         "<CallParameterVariable><Name>x</Name><Scope>s</Scope></CallParameterVariable>"
         "</CallParameterItem>",
         0, MetaObj::kTypeString, 2, false, "<@VARPARAM NAME=\"x\" SCOPE=\"s\">"},
        {"<CallParameterItem Type=\"Date\" Optional=\"True\"><Name>a</Name><CallParameterValue>"
         "<VariableName>@@d</VariableName></CallParameterValue></CallParameterItem>",
         0, MetaObj::kTypeDate, 0, true, "@@d"},
        {"<CallParameterItem Type=\"Date\" Optional=\"True\" Specified=\"True\"><Name>a</Name>"
         "<CallParameterValue><Value>x</Value></CallParameterValue></CallParameterItem>",
         0, MetaObj::kTypeDate, 0, false, "x"},
        {"<CallParameterItem Type=\"Int\"><Name>a</Name></CallParameterItem>",
         kActionStructureCorrupt, 0, 0, false, nullptr},
        {"<CallParameterItem Type=\"Int\"><Name>a</Name><CallParameterValue><VariableName/>"
         "</CallParameterValue></CallParameterItem>",
         kActionStructureCorrupt, 0, 0, false, nullptr},
    };
    for (const auto& c : cases) {
        // Adds the row's element to each failure message inside the loop, which is otherwise the
        // same for all rows.
        SCOPED_TRACE(c.item);
        uint16_t status = 1;
        auto call =
            ReadCall(kInstance + "<CallParameterList>" + c.item + "</CallParameterList>", &status);
        EXPECT_EQ(status, c.status);
        if (c.status != 0) {
            // A rejected parameter must not stay in the list half read.
            EXPECT_EQ(call->GetParameterCount(), 0u);
            continue;
        }
        ASSERT_EQ(call->GetParameterCount(), 1u);
        const CMetaObjectItem* item = call->GetParameter(0);
        EXPECT_EQ(item->GetTypeDesc().GetKind(), c.kind);
        EXPECT_EQ(item->GetDirection(), c.direction);
        EXPECT_EQ(item->IsOmitted(), c.omitted);
        EXPECT_EQ(Narrow(item->GetName()), "a");
        CWideString value;
        item->GetValueText(value);
        // An expression takes precedence over the value, so a single column can serve both kinds
        // of row. References show up as the VARPARAM text that holds their name and scope.
        const std::string shown = item->GetValueExpression().IsEmpty()
                                      ? Narrow(value)
                                      : Narrow(item->GetValueExpression());
        EXPECT_EQ(shown, c.valueOrExpression);
    }
}

TEST(CallMethodAction, RequiresItsInstanceAndParameterListAndMapsTheLocalScope) {
    uint16_t status = 0;
    // The returned action is dropped on purpose; only the status matters. First the instance is
    // missing, then the parameter list, and either gap alone makes the structure corrupt.
    ReadCall("<CallParameterList/>", &status);
    EXPECT_EQ(status, kActionStructureCorrupt);
    ReadCall(kInstance, &status);
    EXPECT_EQ(status, kActionStructureCorrupt);

    // The scope "local" is replaced by "Request" whatever its case, for the instance and for the
    // result alike. The whole word has to match, so "Locals" stays as it is.
    struct {
        const char* scope;
        const char* read;
    } scopes[] = {
        {"LOCAL", "Request"}, {"local", "Request"}, {"Session", "Session"}, {"Locals", "Locals"}};
    for (const auto& c : scopes) {
        auto call = ReadCall(std::string("<ObjectInstance><Name>c</Name><Scope>") + c.scope +
                                 "</Scope></ObjectInstance><MethodResult Type=\"Real\"><Name>r"
                                 "</Name><Scope>" +
                                 c.scope + "</Scope></MethodResult><CallParameterList/>",
                             &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Str(call->instanceScope), c.read);
        EXPECT_EQ(Str(call->resultScope), c.read);
        EXPECT_EQ(call->returnType.GetKind(), MetaObj::kTypeReal);
    }
}

TEST(ObjectActions, ClassAttributeOfTheIdentityIsDroppedOnlyWhenItRepeatsTheName) {
    // The class is compared with the name inside the identity, not with the ObjectName element,
    // which is "Conn" in each row. So "Lib.Obj" followed by the class "Lib.Obj" loses the
    // attribute but keeps "?Version=2" behind it, while "?Class=Conn" has no name in front to
    // repeat and stays whole.
    struct {
        const char* stored;
        const char* kept;
    } cases[] = {
        {"JAVABEAN://Conn?Class=Conn", "JAVABEAN://Conn"},
        {"COM://Excel.Application?Class=Excel.Sheet", "COM://Excel.Application?Class=Excel.Sheet"},
        {"COM://Lib.Obj?Class=Lib.Obj?Version=2", "COM://Lib.Obj?Version=2"},
        {"?Class=Conn", "?Class=Conn"},
        {"ZCF://Accounts/Conn", "ZCF://Accounts/Conn"},
    };
    for (const auto& c : cases) {
        uint16_t status = 1;
        auto call = ReadCall(std::string("<ObjectIdentity>") + c.stored +
                                 "</ObjectIdentity><ObjectName>Conn</ObjectName>" + kInstance +
                                 "<CallParameterList/>",
                             &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(call->GetIdentity().GetFullText(), c.kept) << c.stored;
    }
}

TEST(ObjectActions, EditsOfTheirOwnMembersAreChanges) {
    // Each row makes a single edit, which IsEqual must notice. A member added to the action needs
    // a row here, or a comparison that leaves it out goes unnoticed.
    struct {
        const char* what;
        std::function<void(TCallMethodSpecification&)> edit;
    } calls[] = {
        {"identity", [](auto& a) { a.SetIdentityText("ZCF://Accounts/Other"); }},
        {"object name", [](auto& a) { a.SetObjectName(T("Other")); }},
        {"method", [](auto& a) { a.methodId = CWideString("m2"); }},
        {"instance", [](auto& a) { a.instanceName = "d"; }},
        {"result scope", [](auto& a) { a.resultScope = "Request"; }},
        {"return type", [](auto& a) { a.returnType = CTypeDesc(MetaObj::kTypeInt, 0, false); }},
        {"value", [](auto& a) { a.GetParameter(0)->SetValueText(CWideString("6")); }},
        {"direction", [](auto& a) { a.GetParameter(3)->SetDirection(MetaObj::kInOutBound); }},
        {"omitted", [](auto& a) { a.GetParameter(4)->SetOmitted(0); }},
        {"added",
         [](auto& a) { a.AddParameter(Item(CTypeDesc(MetaObj::kTypeInt, 0, false), "n", "1")); }},
        {"cleared", [](auto& a) { a.ClearParameters(); }},
    };
    TCallMethodSpecification call;
    FillCallMethod(call);
    for (const auto& c : calls) {
        // Clone with null makes a new object that the caller owns. A fresh copy for each row keeps
        // one edit from hiding the next.
        std::unique_ptr<TQuerySpecification> copy(call.Clone(nullptr));
        auto& edited = static_cast<TCallMethodSpecification&>(*copy);
        // Without this the inequality below could come from a faulty copy and not from the edit.
        // It also needs separate items: if copy and original shared them, editing a parameter
        // would change both and they would still compare equal.
        ASSERT_TRUE(edited.IsEqual(&call));
        c.edit(edited);
        EXPECT_FALSE(edited.IsEqual(&call)) << c.what;
        EXPECT_FALSE(call.IsEqual(&edited)) << c.what;
    }

    struct {
        const char* what;
        std::function<void(TCreateObjectSpecification&)> edit;
    } creates[] = {
        {"identity", [](auto& a) { a.SetIdentityText("COM://Other"); }},
        {"instance scope", [](auto& a) { a.instanceScope = "Session"; }},
        {"user name", [](auto& a) { a.userName = "bob"; }},
        {"password", [](auto& a) { a.password = "other"; }},
        {"licence", [](auto& a) { a.licence = CWideString("KEY-2"); }},
        {"expiry", [](auto& a) { a.expiry = "10"; }},
        {"init string", [](auto& a) { a.initString = "x"; }},
        {"connect", [](auto& a) { a.connectToExisting = 1; }},
    };
    // The starting values must differ from those the edits set, such as "KEY-1" against "KEY-2",
    // or an edit would change nothing and the row would fail.
    TCreateObjectSpecification create;
    create.SetIdentityText("COM://Lib.Obj");
    create.licence = CWideString("KEY-1");
    create.password = "secret";
    for (const auto& c : creates) {
        std::unique_ptr<TQuerySpecification> copy(create.Clone(nullptr));
        auto& edited = static_cast<TCreateObjectSpecification&>(*copy);
        ASSERT_TRUE(edited.IsEqual(&create));
        c.edit(edited);
        EXPECT_FALSE(edited.IsEqual(&create)) << c.what;
    }
}

TEST(CallMethodAction, CloneCopiesParametersIntoItsOwnItems) {
    TCallMethodSpecification call;
    FillCallMethod(call);
    TCallMethodSpecification target;
    // A parameter that is there beforehand shows that Clone into an existing target appends: 1
    // plus the 8 copied ones makes 9, and the source's index 0 lands at index 1.
    target.AddParameter(Item(CTypeDesc(MetaObj::kTypeInt, 0, false), "first", "1"));
    ASSERT_EQ(call.Clone(&target), &target);
    ASSERT_EQ(target.GetParameterCount(), 9u);
    EXPECT_EQ(Narrow(target.GetParameter(0)->GetName()), "first");
    EXPECT_NE(target.GetParameter(1), call.GetParameter(0));
    // Clearing the source first means that the name read below can only come from the target's own
    // item; a shared one would be gone by now.
    call.ClearParameters();
    EXPECT_EQ(Narrow(target.GetParameter(1)->GetName()), "count");
    EXPECT_EQ(target.GetIdentity().GetFullText(), "ZCF://Accounts/Conn");
}

TEST(CallMethodAction, SummaryNamesTheMethodThroughTheObjectsHandler) {
    MetaObj::CStaticRegistrationInfo info;
    std::strcpy(info.m_key, "MODELT");
    info.m_createHandler = [](const char*) -> MetaObj::CMetaObjectHandler* {
        return new MethodNameHandler;
    };
    ASSERT_TRUE(MetaObj::RegisterStaticHandler(&info));

    TCallMethodSpecification call;
    call.instanceName = "c";
    call.instanceScope = "Request";
    // Starts with old text to show that the summary replaces what is there and does not append to
    // it.
    CText summary("old");
    call.GetSummary(summary);
    EXPECT_EQ(Str(summary), "Request$c");
    // With nothing set only the "$" between scope and instance is left.
    TCallMethodSpecification empty;
    empty.GetSummary(summary);
    EXPECT_EQ(Str(summary), "$");

    call.SetObjectName(T("Conn"));
    call.methodId = CWideString("m1");
    // No handler has this key, so the method name stays empty, but the object name, its dot and
    // the colon are still written: "Conn.: Request$c". A summary must not fail because a handler
    // is missing.
    call.SetIdentityText("NOSUCHHANDLER://Conn");
    call.GetSummary(summary);
    EXPECT_EQ(Str(summary), "Conn.: Request$c");
    call.SetIdentityText("MODELT://Conn");
    call.GetSummary(summary);
    EXPECT_EQ(Str(summary), "Conn.Open: Request$c");

    // The suffix starts with text because the call has to clear it, not just leave it alone.
    CText prefix, suffix("x");
    call.GetTraceLabel(prefix, suffix);
    EXPECT_EQ(Str(prefix), "[Call Method Action] ");
    EXPECT_TRUE(suffix.IsEmpty());
}

// Walks the properties from the start: "id,index" of each.
std::vector<std::string> Walk(TQuerySpecification& spec) {
    std::vector<std::string> seen;
    int32_t id = 0, index = 0;
    spec.FirstPropertyId(id, index);
    // The first property is recorded before the next one is asked for, so the walk has at least
    // one entry. The limit of 100 ends the loop if NextPropertyId never reports the end, and the
    // comparison then fails instead of hanging.
    do {
        seen.push_back(std::to_string(id) + "," + std::to_string(index));
    } while (spec.NextPropertyId(id, index) == 0 && seen.size() < 100);
    return seen;
}

TEST(ObjectActions, PropertyWalks) {
    TCallMethodSpecification call;
    // Ids 1 to 5 come first in both actions, and the call adds 900 to 905. The pair 904 and 905
    // belongs to a parameter and is visited at index 0 even when there are none.
    EXPECT_EQ(Walk(call), (std::vector<std::string>{"1,0", "2,0", "3,0", "4,0", "5,0", "900,0",
                                                    "901,0", "902,0", "903,0", "904,0", "905,0"}));
    // One parameter by value and one by reference, because 904 (scope) and 905 (variable) behave
    // differently for the two. The second parameter adds only its own pair, "904,1" and "905,1",
    // at the end of the walk.
    call.AddParameter(Item(CTypeDesc(MetaObj::kTypeInt, 0, false), "a", "1", "@@v"));
    CMetaObjectItem* reference = Item(CTypeDesc(MetaObj::kTypeInt, 0, false), "b");
    reference->SetVariableReference(CWideString("x"), CWideString("Local"));
    call.AddParameter(reference);
    const auto walk = Walk(call);
    EXPECT_EQ(std::vector<std::string>(walk.begin() + 5, walk.end()),
              (std::vector<std::string>{"900,0", "901,0", "902,0", "903,0", "904,0", "905,0",
                                        "904,1", "905,1"}));
    EXPECT_FALSE(call.IsValidPropertyId(906, 0));
    // Validity depends on the id and not on the index: 7 is accepted with only two parameters.
    EXPECT_TRUE(call.IsValidPropertyId(905, 7));

    CText text("keep");
    // A parameter passed by value has no scope, so the old text is cleared. That differs from an
    // index past the last parameter, tested below, where the call also returns 0 but leaves the
    // text untouched.
    EXPECT_EQ(call.GetPropertyText(text, 904, 0), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(call.GetPropertyText(text, 905, 0), 0);
    EXPECT_EQ(Str(text), "@@v");
    EXPECT_EQ(call.GetPropertyText(text, 904, 1), 0);
    EXPECT_EQ(Str(text), "Local");
    EXPECT_EQ(call.GetPropertyText(text, 905, 1), 0);
    EXPECT_EQ(Str(text), "x");
    text = "keep";
    EXPECT_EQ(call.GetPropertyText(text, 905, 2), 0);
    EXPECT_EQ(Str(text), "keep");

    // The edit takes effect although the result is -2. Each call rewrites one half of the
    // reference and keeps the other: first the scope changes while "x" stays, then "x" becomes "y"
    // while "Session" stays.
    EXPECT_EQ(call.SetPropertyText(T("Session"), 904, 1), -2);
    EXPECT_EQ(call.SetPropertyText(T("y"), 905, 1), -2);
    EXPECT_EQ(Narrow(call.GetParameter(1)->GetValueExpression()),
              "<@VARPARAM NAME=\"y\" SCOPE=\"Session\">");
    // For a parameter passed by value the text becomes the whole expression, with no VARPARAM
    // around it.
    EXPECT_EQ(call.SetPropertyText(T("@@w"), 905, 0), -2);
    call.SetPropertyText(T("Session"), 904, 0);  // a value parameter has no scope
    EXPECT_EQ(Narrow(call.GetParameter(0)->GetValueExpression()), "@@w");
    call.SetPropertyText(T("s"), 900, 0);
    EXPECT_EQ(Str(call.instanceScope), "s");

    TCreateObjectSpecification create;
    const auto createWalk = Walk(create);
    EXPECT_EQ(std::vector<std::string>(createWalk.begin() + 5, createWalk.end()),
              (std::vector<std::string>{"700,0", "701,0", "702,0", "703,0", "704,0", "705,0"}));
    EXPECT_FALSE(create.IsValidPropertyId(706, 0));
    create.SetPropertyText(T("pw"), 704, 0);
    EXPECT_EQ(Str(create.password), "pw");
    EXPECT_TRUE(create.IsSecretProperty(704, 0));

    // The find walk never hands the password to the engine.
    create.userName = "pwuser";
    // At this point both the user name "pwuser" and the password "pw" contain the search text. A
    // single match at 703, the user name, followed by -1 shows that the secret 704 is passed over.
    modeltest::SubstringSearchEngine engine("pw", "xx");
    create.SetSearchEngine(&engine);
    CActionMatch match;
    EXPECT_EQ(create.FindInProperties(match, 0, 0, 0), 0);
    EXPECT_EQ(match.GetPropertyId(), 703);
    EXPECT_EQ(create.FindNextInProperties(match, 0), -1);
    // Checks the texts the engine was given, not just its matches: a password that is searched but
    // not reported would still be a leak.
    for (const std::string& subject : engine.subjects)
        EXPECT_NE(subject, "pw");
    // The engine is declared after the action and so is destroyed first; the action must let go of
    // the pointer before that.
    create.ClearSearchEngine();
}

TEST(ObjectActions, DependenciesNeedIdentityAndName) {
    TCallMethodSpecification call;
    call.SetIdentityText("ZCF://Accounts/Conn");
    TCreateObjectSpecification create;
    create.SetIdentityText("zcf://accounts/conn");
    create.SetObjectName(T("Conn"));
    TDependencyList list;
    // An identity without an object name is no dependency yet, so nothing is added.
    EXPECT_EQ(call.AddDependencies(list), 0);
    call.SetObjectName(T("Conn"));
    EXPECT_EQ(call.AddDependencies(list), 1);
    EXPECT_EQ(create.AddDependencies(list), 0);  // the same identity ignoring case: counted
    ASSERT_EQ(list.Count(), 1u);
    // The second action raised the count of the existing entry, which is why its call returned 0
    // for new entries while the count is now 2.
    EXPECT_EQ((*list.begin())->GetReferenceCount(), 2u);
    EXPECT_TRUE((*list.begin())->IsObject());

    TDependencySet set;
    // Unlike AddDependencies, this returns 1 even when the set already holds the object, as the
    // second call shows: the result is 1 again and the size stays 1.
    EXPECT_EQ(call.CollectDependencies(set), 1);
    EXPECT_EQ(create.CollectDependencies(set), 1);
    EXPECT_EQ(set.size(), 1u);
    TCreateObjectSpecification nameless;
    nameless.SetIdentityText("COM://X");
    EXPECT_EQ(nameless.CollectDependencies(set), 0);
}

// The chunk format keeps only what every action has: the class, name and common texts.
TEST(ObjectActions, ChunkRecordsKeepTheCommonMembers) {
    TCallMethodSpecification call;
    // Fills parameters and other members that the record does not keep, to show that they do no
    // harm to the common ones.
    FillCallMethod(call);
    call.SetComments(T("calls Open"));
    TCreateObjectSpecification create;
    create.SetName(T("Make"));
    create.SetPushResults(true);
    for (TQuerySpecification* action : std::vector<TQuerySpecification*>{&call, &create}) {
        uint16_t status = 1;
        auto back = modeltest::RoundTripRecord(*action, &status);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(back->GetKind(), action->GetKind());
        EXPECT_EQ(Str(back->GetName()), Str(action->GetName()));
        // The qualified name bypasses the override and compares the common members only. The
        // virtual call would also compare the members that the record dropped.
        EXPECT_TRUE(back->TQuerySpecification::IsEqual(action));
    }
    auto back = modeltest::RoundTripRecord(call);
    // The class survives even though its own members do not, so the reader still creates the right
    // type.
    EXPECT_NE(dynamic_cast<TCallMethodSpecification*>(back.get()), nullptr);
}

TEST(ObjectActions, EngineSideNeedsNoDataSource) {
    TCallMethodSpecification call;
    TCreateObjectSpecification create;
    modeltest::TestDataSource source;
    EXPECT_TRUE(call.MatchesDataSource(nullptr, nullptr));
    EXPECT_FALSE(call.MatchesDataSource(&source, nullptr));
    EXPECT_TRUE(create.MatchesDataSource(nullptr, nullptr));
    EXPECT_FALSE(create.MatchesDataSource(&source, nullptr));
    EXPECT_EQ(call.CreateDataSource(nullptr), nullptr);

    // Stands in for the data access and notes which generator kind it is asked for. It is not
    // passed to the actions; the calls below are expected to reach it simply because it exists.
    // Returning null is enough, since the results are not used.
    struct GeneratorAccess : modeltest::TestDataAccess {
        std::vector<TGeneratorKind> asked;
        TQueryGenerator* CreateQueryGenerator(TGeneratorKind kind, IActionRequest*,
                                              TQuerySpecification*, IDataSource*) override {
            asked.push_back(kind);
            return nullptr;
        }
    } access;
    call.CreateQueryGenerator(nullptr, nullptr);
    create.CreateQueryGenerator(nullptr, nullptr);
    EXPECT_EQ(access.asked, (std::vector<TGeneratorKind>{TGeneratorKind::CallMethod,
                                                         TGeneratorKind::CreateObject}));
}

// --- Create Object Instance ---

TEST(CreateObjectAction, RoundTripsItsElementWithEncipheredSecrets) {
    TCreateObjectSpecification create;
    create.SetName(T("Make"));
    create.SetIdentityText("COM://Lib.Obj");
    create.SetObjectName(T("Obj"));
    create.instanceName = "o";
    create.instanceScope = "Session";
    create.userName = "administrator";
    // Contains characters that have a meaning in XML, so the checks below also cover that the
    // stored form stays well-formed and reads back unchanged.
    create.password = "S3cret<&>";
    create.expiry = "20";
    create.initString = "mode=fast";
    create.connectToExisting = 1;
    // Characters outside ASCII show that the licence keeps its full 16-bit characters and is not
    // narrowed on the way.
    create.licence = CWideString(u"LIC-\u00e9\u20ac");
    uint16_t status = 1;
    std::string text;
    auto back = modeltest::RoundTripXml(create, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(modeltest::RunXmllint(text), 0);
    EXPECT_TRUE(back->IsEqual(&create)) << text;
    // The whole text is searched, so a secret written in the clear in some other element or
    // attribute is caught too.
    for (const char* secret : {"administrator", "S3cret", "LIC-"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_NE(text.find("<UserInfo Encrypted=\"True\">"), std::string::npos);
    EXPECT_NE(text.find("ConnectToExisting=\"True\""), std::string::npos);
    // The order of the elements is part of the format. A tag that is not found gives npos, the
    // largest size_t, so if one of the first three is missing the comparison fails as well;
    // UserInfo has its own check above.
    const size_t identity = text.find("<ObjectIdentity>");
    const size_t licence = text.find("<License>");
    const size_t instance = text.find("<ObjectInstance");
    const size_t user = text.find("<UserInfo");
    EXPECT_TRUE(identity < licence && licence < instance && instance < user) << text;

    CText summary;
    create.GetSummary(summary);
    // The object name is followed directly by the colon, as there is no method to name. Without an
    // object name, as below, that whole part is left out.
    EXPECT_EQ(Str(summary), "Obj: Session$o");
    TCreateObjectSpecification plain;
    plain.instanceScope = "Session";
    plain.instanceName = "c";
    plain.GetSummary(summary);
    EXPECT_EQ(Str(summary), "Session$c");
}

TEST(CreateObjectAction, LicenceAndLoginLengths) {
    const TCredentialKey key = ObjectCredentialKey();
    EXPECT_EQ(key.phrase.size(), 44u);
    struct {
        const char16_t* licence;
        // Two bytes for each character, filled with line feeds to a multiple of 8, two digits for
        // each byte. So "abcde" is 10 bytes, grows to 16 and gives 32 digits. Since line feeds are
        // the filler, deciphering stops at the first one, and a licence with its own line feed is
        // cut there.
        size_t digits;
        const char16_t* back;
    } licences[] = {
        {u"", 0, u""},
        {u"abc", 16, u"abc"},    // one line feed makes 8 bytes
        {u"abcd", 16, u"abcd"},  // 8 bytes already
        {u"abcde", 32, u"abcde"},
        {u"ab\ncd", 32, u"ab"},  // ends at its line feed
    };
    for (const auto& c : licences) {
        CText stored;
        ASSERT_TRUE(EncipherLicence(CWideString(c.licence), key, stored));
        EXPECT_EQ(stored.GetCharCount(), c.digits);
        for (char ch : Str(stored))
            EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'));
        CWideString back;
        DecipherLicence(stored, key, back);
        EXPECT_TRUE(back == CWideString(c.back));
    }
    // Damaged texts decipher to nothing readable but never read past what is there.
    for (const char* damaged : {"A", "0123456789ABCDE", "zz"}) {
        // The old text must be cleared even when deciphering fails. The three inputs are a single
        // digit, an odd count of 15 digits, and characters that are not hexadecimal.
        CWideString back(u"old");
        DecipherLicence(T(damaged), key, back);
        EXPECT_TRUE(back.IsEmpty()) << damaged;
    }

    struct {
        const char* user;
        // Logins take one byte for each character, also filled to a multiple of 8: 8 characters
        // fit exactly, 9 need 16 bytes, and an empty name stays empty instead of becoming a block
        // of filler.
        size_t bytes;
    } users[] = {{"", 0}, {"12345678", 8}, {"123456789", 16}};
    for (const auto& c : users) {
        TCreateObjectSpecification create;
        create.userName = c.user;
        create.password = c.user;
        std::string text;
        uint16_t status = 1;
        auto back = modeltest::RoundTripXml(create, &status, &text);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(status, 0);
        auto& read = static_cast<TCreateObjectSpecification&>(*back);
        EXPECT_EQ(Str(read.userName), c.user);
        EXPECT_EQ(Str(read.password), c.user);
        // The opening tag is 10 characters long, hence the offsets. An empty name is written as a
        // self-closing element, so the tag is not found and the stored text counts as empty, which
        // gives the 0 bytes of the first row.
        const size_t open = text.find("<UserName>");
        const std::string stored =
            open == std::string::npos
                ? std::string()
                : text.substr(open + 10, text.find("</UserName>") - open - 10);
        // The enciphered bytes are stored as URL text, whose length varies with the bytes, so the
        // size is taken after decoding.
        EXPECT_EQ(DecodeUrlText(stored).size(), c.bytes) << text;
        if (c.bytes == 0) {
            EXPECT_NE(text.find("<UserName />"), std::string::npos) << text;
        }
    }
}

// The counterpart of ReadCall for the create action. It too returns the action when the read
// fails, which the test of the corrupt element relies on.
std::unique_ptr<TCreateObjectSpecification> ReadCreate(const std::string& inner, uint16_t* status) {
    const std::string text =
        "<ZAF Version=\"0x02000002\"><Actions><CreateObjectAction ID=\"C\" "
        "Sig=\"cobj\">" +
        inner + "</CreateObjectAction></Actions><Outputs/></ZAF>";
    modeltest::XmlFileReader reader;
    EXPECT_TRUE(reader.Parse(text)) << text;
    auto create = std::make_unique<TCreateObjectSpecification>();
    *status = reader.ReadInto(*create, 0);
    return create;
}

TEST(CreateObjectAction, ReadsPlainLoginsAndExactFlags) {
    uint16_t status = 1;
    // The login has no Encrypted attribute, so it is taken literally: "u%41" is neither deciphered
    // nor decoded to "uA". The connect flag needs the exact spelling "True", and "true" reads as
    // 0.
    auto create = ReadCreate(
        "<ObjectIdentity>COM://X</ObjectIdentity><ObjectInstance ConnectToExisting=\"true\">"
        "<Name>o</Name><Scope>Local</Scope></ObjectInstance><UserInfo><UserName>u%41</UserName>"
        "<Password>p</Password></UserInfo>",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Str(create->userName), "u%41");
    EXPECT_EQ(Str(create->password), "p");
    EXPECT_EQ(create->connectToExisting, 0);
    EXPECT_EQ(Str(create->instanceScope), "Local");  // kept as it stands
    EXPECT_TRUE(create->expiry.IsEmpty());

    // This element has no ObjectInstance. The status reports the corrupt structure, yet the
    // identity read before that point stays in the action.
    create = ReadCreate("<ObjectIdentity>COM://X</ObjectIdentity><License>00</License>", &status);
    EXPECT_EQ(status, kActionStructureCorrupt);
    EXPECT_EQ(create->GetIdentity().GetFullText(), "COM://X");
}

// Debian's python3 with the cryptography package; false when they are missing.
bool PythonBlowfishAvailable() {
    // The import is tried in a real run, so the exit code covers both a missing interpreter and a
    // missing package. The output is discarded to keep the test log readable.
    const std::string probe = std::string(corvane::test::kPython) +
                              " -c 'import cryptography' >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// Turns pairs of digits into bytes, so "4C69" gives the two bytes 4C and 69. A single digit left
// at the end is ignored.
std::string HexBytes(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Returns the text of the first element with this name, or an empty string if there is none. The 2
// accounts for the brackets of the tag, so an opening tag with attributes is not found.
std::string ElementText(const std::string& text, const std::string& name) {
    const size_t open = text.find("<" + name + ">");
    if (open == std::string::npos)
        return std::string();
    const size_t start = open + name.size() + 2;
    return text.substr(start, text.find("</" + name + ">") - start);
}

// The licence and login texts are Blowfish-CBC under the MD5 digest of the key phrase, checked
// against an independent implementation in both directions, with a key pair of the site's own
// taken from the settings.
TEST(CreateObjectAction, StoredSecretsAreBlowfishCbcOfTheSettingsKeyPair) {
    // Skips instead of failing, because the check needs an outside tool that a build machine may
    // not have.
    if (!PythonBlowfishAvailable())
        GTEST_SKIP() << "/usr/bin/python3 with the cryptography package is not installed";
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
    HKEY settings = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kSecretSettingsKey, &settings), ERROR_SUCCESS);
    const std::string phrase = "A site's own phrase, with forty-four letters";
    // Eight bytes, the block size of Blowfish, which is what CBC needs for its initial vector.
    const std::string vector = "v3ct0r!!";
    ASSERT_EQ(phrase.size(), 44u);
    // The size of a REG_SZ value includes the terminating zero, hence the 1 added here and below.
    RegSetValueExA(settings, kObjectKeyPhraseSetting, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(phrase.c_str()), DWORD(phrase.size() + 1));
    RegSetValueExA(settings, kObjectKeyVectorSetting, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(vector.c_str()), DWORD(vector.size() + 1));
    // The pair is read from the settings when it is asked for, so the values just written apply
    // without a restart.
    EXPECT_EQ(ObjectCredentialKey().phrase, phrase);

    TCreateObjectSpecification create;
    // Four characters make exactly 8 bytes, so no filler is expected in the licence. The name
    // "user" needs 4 line feeds and the 10-digit password needs 6 to reach 16 bytes.
    create.licence = CWideString(u"Lic\u20ac");
    create.userName = "user";
    create.password = "0123456789";
    modeltest::XmlFileWriter writer;
    ASSERT_NE(writer.Write(create), nullptr);
    const std::string text = writer.Text();

    // The phrase, vector and enciphered bytes go to the script in files, since raw bytes can
    // include zeros and quotes that a command line would not carry.
    const std::string dir = corvane::test::MakeTempDir("objbf");
    ASSERT_TRUE(corvane::test::WriteFile(dir + "/phrase", phrase));
    ASSERT_TRUE(corvane::test::WriteFile(dir + "/vector", vector));
    // The licence is stored as hexadecimal digits while the login texts are URL text, so each
    // needs its own decoding before the script can decipher it.
    ASSERT_TRUE(corvane::test::WriteFile(dir + "/licence", HexBytes(ElementText(text, "License"))));
    ASSERT_TRUE(
        corvane::test::WriteFile(dir + "/user", DecodeUrlText(ElementText(text, "UserName"))));
    ASSERT_TRUE(
        corvane::test::WriteFile(dir + "/password", DecodeUrlText(ElementText(text, "Password"))));
    // The other direction: a licence enciphered by python3, for the reader.
    ASSERT_TRUE(corvane::test::WriteFile(dir + "/plain", std::string("\0K\0E\0Y\0\n", 8)));
    // The script builds a new cipher for each text, because CBC chains blocks and each stored text
    // starts again from the vector. The plain file written just before holds "KEY" with the high
    // byte first plus one line feed, 8 bytes; its length is given explicitly because the literal
    // begins with a zero byte.
    ASSERT_TRUE(corvane::test::WriteFile(
        dir + "/check.py",
        std::string("import hashlib, sys\n") + corvane::test::kPythonImportBlowfish +
        "from cryptography.hazmat.primitives.ciphers import Cipher, modes\n"
        "d = sys.argv[1]\n"
        "read = lambda n: open(d + '/' + n, 'rb').read()\n"
        "cipher = lambda: Cipher(Blowfish(hashlib.md5(read('phrase')).digest()),\n"
        "                        modes.CBC(read('vector')))\n"
        "for name in ('licence', 'user', 'password'):\n"
        "    c = cipher().decryptor()\n"
        "    open(d + '/' + name + '.out', 'wb').write(c.update(read(name)) + c.finalize())\n"
        "e = cipher().encryptor()\n"
        "open(d + '/plain.out', 'w').write((e.update(read('plain')) + e.finalize()).hex())\n"));
    const std::string command =
        std::string(corvane::test::kPython) + " '" + dir + "/check.py' '" + dir + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // The licence characters are stored high byte first, so the euro sign appears as 20 AC. The
    // explicit length keeps the zero bytes in the comparison.
    EXPECT_EQ(corvane::test::ReadFile(dir + "/licence.out"), std::string("\0L\0i\0c\x20\xAC", 8));
    EXPECT_EQ(corvane::test::ReadFile(dir + "/user.out"), "user\n\n\n\n");
    EXPECT_EQ(corvane::test::ReadFile(dir + "/password.out"), "0123456789\n\n\n\n\n\n");

    // Python writes hexadecimal in lower case, while the stored form uses capitals, so the digits
    // are converted before they go into the element.
    std::string hex = corvane::test::ReadFile(dir + "/plain.out");
    for (char& c : hex)
        c = AsciiToUpper(c);
    uint16_t status = 1;
    auto read = ReadCreate(
        "<License>" + hex + "</License><ObjectInstance><Name>o</Name></ObjectInstance>", &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(read->licence == CWideString("KEY"));

    // Without the settings the built-in pair applies again: the site's texts no longer read.
    RegDeleteValueA(settings, kObjectKeyPhraseSetting);
    // Both values have to go, or the site's vector would be mixed with the built-in phrase. This
    // also leaves the built-in pair in force for whatever runs afterwards.
    RegDeleteValueA(settings, kObjectKeyVectorSetting);
    RegCloseKey(settings);
    EXPECT_NE(ObjectCredentialKey().phrase, phrase);
    read = ReadCreate(
        "<License>" + hex + "</License><ObjectInstance><Name>o</Name></ObjectInstance>", &status);
    // Deciphering with the wrong pair is not detected as such; it simply gives another text, so
    // the check compares the licence and does not look at the status.
    EXPECT_FALSE(read->licence == CWideString("KEY"));
}

}  // namespace
}  // namespace object_actions_test
