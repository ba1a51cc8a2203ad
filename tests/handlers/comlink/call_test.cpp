// Method calls through the handler contract on the test server's calls object: how each kind of
// argument reaches IDispatch, what comes back into out-arguments and results, and what a failed
// call reports.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "built_paths.h"
#include "comlink_test_support.h"
#include "handlers/comlink/com_handler.h"
#include "handlers/comlink/com_unknown_item.h"
#include "metaobj/array_item.h"
#include "metaobj/meta_object.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"

namespace comlink_test {
namespace {

using MetaObj::CMetaObjectItem;
using ItemPtr = std::unique_ptr<CMetaObjectItem>;

// The references of the server's last counting object; -1 once it is gone.
long CounterReferences() {
    // RTLD_NOLOAD yields a handle only if the server is already in the process, so asking for the
    // count never loads it. The -2 answers keep "not loaded" or "no such export" apart from -1,
    // the answer for an object that is gone.
    void* server = dlopen(COMLINK_TEST_SERVER, RTLD_NOW | RTLD_NOLOAD);
    if (server == nullptr) {
        return -2;
    }
    auto count = reinterpret_cast<CounterReferencesExport>(dlsym(server, "CounterReferences"));
    const long references = count != nullptr ? count() : -2;
    // A successful dlopen takes a reference even with RTLD_NOLOAD, so it has to be given back
    // here.
    dlclose(server);
    return references;
}

// The one line python3 prints for the expression.
std::string Python(const std::string& expression) {
    // The expression goes into a script file rather than onto the command line, so its quotes and
    // parentheses need no shell escaping.
    const std::string folder = corvane::test::MakeTempDir("comlink");
    EXPECT_TRUE(corvane::test::WriteFile(folder + "/value.py",
                                         "import datetime, decimal\nprint(" + expression + ")\n"));
    FILE* pipe =
        popen((std::string(corvane::test::kPython) + " " + folder + "/value.py").c_str(), "r");
    std::string output;
    char chunk[256];
    while (pipe != nullptr && std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        output += chunk;
    }
    // A failed popen skips the reading loop and counts as -1 here; a script that ends with an
    // error gives a nonzero status. Both fail the test, with whatever was printed as the message.
    EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0) << output;
    // print ends its line with a newline, which would spoil comparisons with item text.
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

// An argument item of a VARIANT type.
template <typename Item>
ItemPtr Arg(Item* item, const char16_t* typeName, bool byReference = false,
            int32_t direction = MetaObj::kInBound) {
    // The type name and the by-reference flag are set separately, and neither is derived from the
    // other: a by-reference argument needs both "|VT_PTR" in its name and byReference set. The
    // returned pointer takes ownership of the item, so callers pass a fresh one from new.
    item->GetMutableTypeDesc().SetSecondName(CWideString(typeName));
    item->GetMutableTypeDesc().SetByReference(byReference ? 1 : 0);
    item->SetDirection(direction);
    return ItemPtr(item);
}

ItemPtr Text(const char* text, const char16_t* typeName, bool byReference = false,
             int32_t direction = MetaObj::kInBound) {
    auto* item = new MetaObj::CMetaObjectString;
    item->SetValue(CWideString(text));
    return Arg(item, typeName, byReference, direction);
}

// For item classes whose value is given as text, such as dates and currency; the item parses the
// text itself through SetValueText.
template <typename Item>
ItemPtr Texted(const char* text, const char16_t* typeName, bool byReference = false,
               int32_t direction = MetaObj::kInBound) {
    auto* item = new Item;
    item->SetValueText(CWideString(text));
    return Arg(item, typeName, byReference, direction);
}

// A handler of some other plug-in: its native object is no COM interface.
class ForeignHandler : public MetaObj::CMetaObjectHandler {
public:
    uint32_t CreateObject(const char*, void*) override { return 0; }
    uint32_t AddRef() override { return 0; }
    uint32_t Release() override { return 0; }
    // Hands out the address of a plain integer. Used as a COM interface, the 12345 stored there
    // would be taken for a vtable pointer, so a caller has to recognise the foreign handler before
    // touching this object.
    void* GetNativeObject() override { return &m_javaReference; }
    void FreeObjectInfo(MetaObj::CObjectInfo*) override {}
    void FreeObjectInfoList(MetaObj::CObjectInfoList*) override {}
    void FreeMethodInfo(MetaObj::CMethodInfo*) override {}
    void FreeMethodInfoList(MetaObj::CMethodInfoList*) override {}
    void FreeParamInfo(MetaObj::CParamInfo*) override {}
    void FreeParamInfoList(MetaObj::CParamInfoList*) override {}
    void FreeItem(CMetaObjectItem*) override {}
    void FreeTextList(MetaObj::CWideStringList*) override {}
    uint32_t ReleaseObject() override {
        // The handler destroys itself, so an instance must come from new and must not be used
        // after this call.
        delete this;
        return MetaObj::kMetaObjLastReleased;
    }
    bool IsTypeAvailable(const char*) override { return false; }
    uint32_t LoadTypeFrom(const char*, uint32_t) override { return 0; }
    uint32_t LoadType(const char*) override { return 0; }
    uint32_t UnloadType() override { return 0; }
    uint32_t GetMethodList(MetaObj::CWideStringList**) override { return 0; }
    uint32_t GetMethodCount() override { return 0; }
    uint32_t GetMethodInfo(const CWideString&, uint32_t, MetaObj::CMethodInfo**,
                           uint32_t) override {
        return 0;
    }
    uint32_t GetParamInfo(const CWideString&, uint32_t, uint32_t, MetaObj::CParamInfo**,
                          uint32_t) override {
        return 0;
    }
    uint32_t GetObjectInfo(MetaObj::CObjectInfo**, const char*, bool) override { return 0; }
    uint32_t ParseMethodId(const CWideString&, CWideString&, uint32_t*, uint32_t) override {
        return 0;
    }
    uint32_t MakeMethodId(CWideString&, const CWideString&, uint32_t, const MetaObj::CTypeDescList*,
                          uint32_t) override {
        return 0;
    }
    uint32_t MapNativeType(const CWideString&, CWideString&, uint32_t) override { return 0; }
    uint32_t BeginInvoke(const CWideString&) override { return 0; }
    uint32_t SetArguments(MetaObj::CItemList*) override { return 0; }
    uint32_t SetReturnType(const MetaObj::CTypeDesc&) override { return 0; }
    uint32_t Invoke(MetaObj::CMethodInvokeStatus*, CMetaObjectItem**) override { return 0; }
    uint32_t GetOutArgument(uint32_t, CMetaObjectItem**) override { return 0; }
    uint32_t GetOutArguments(MetaObj::CItemList**) override { return 0; }
    uint32_t EndInvoke() override { return 0; }
    bool IsCollection() override { return false; }
    uint32_t BeginEnumeration() override { return 0; }
    uint32_t ResetEnumeration() override { return 0; }
    uint32_t NextElement(MetaObj::CItemList*, uint32_t, uint32_t*) override { return 0; }
    uint32_t SkipElements(uint32_t) override { return 0; }
    uint32_t GetElementCount(uint32_t*) override { return 0; }
    uint32_t EndEnumeration() override { return 0; }
    const CWideString* GetLastErrorText() override { return &m_text; }
    MetaObj::CMetaObjectHandlerInfo* GetHandlerInfo() override { return nullptr; }

private:
    int64_t m_javaReference = 12345;
    CWideString m_text;
};

// Gives each test its own handler with a fresh Comlink.Calls object, so property values set in one
// test are not seen by another. Call leaves the invocation open on return, which lets a test ask
// for out-arguments afterwards.
class CallTest : public ComlinkTest {
protected:
    void SetUp() override {
        ComlinkTest::SetUp();
        ASSERT_EQ(m_handler.CreateObject("COM://Comlink.Calls", nullptr), MetaObj::kMetaObjOk);
    }
    void TearDown() override {
        // Closes the invocation that the last Call left open before the object is released. It
        // also runs when a test has already ended the call itself.
        m_handler.EndInvoke();
        m_handler.Release();
        // The locals of the test are destroyed by now, but m_result is not: it lives as long as
        // the fixture. A test that leaves a server object in m_result would therefore still hold
        // it during this check.
        EXPECT_EQ(ServerObjects(), 0);
    }

    // One whole call; the result item (if any) is kept in m_result.
    uint32_t Call(const char16_t* methodId, const std::vector<CMetaObjectItem*>& arguments = {}) {
        // Status and result are cleared first, so a test cannot mistake what an earlier call left
        // behind for the outcome of this one.
        m_status = MetaObj::CMethodInvokeStatus();
        m_result.reset();
        EXPECT_EQ(m_handler.BeginInvoke(CWideString(methodId)), MetaObj::kMetaObjOk);
        // The list holds plain pointers and ends with this function, while the items stay with the
        // caller. They must outlive any later request for out-arguments.
        MetaObj::CItemList list(arguments.begin(), arguments.end());
        EXPECT_EQ(m_handler.SetArguments(&list), MetaObj::kMetaObjOk);
        CMetaObjectItem* result = nullptr;
        const uint32_t code = m_handler.Invoke(&m_status, &result);
        // Ownership of the result passes to m_result whatever the code says, and the next Call
        // destroys it. Plain pointers taken from m_result end there too.
        m_result.reset(result);
        return code;
    }

    // The server's description of the arguments it received, first element first.
    std::string Received(const std::vector<CMetaObjectItem*>& arguments) {
        // A failed call is reported here with the handler's own message, since the text returned
        // afterwards would not explain it.
        EXPECT_EQ(Call(u"Types", arguments), MetaObj::kMetaObjOk) << Narrow(m_status.m_message);
        return ValueText(m_result.get());
    }

    // A new counting object of the server, as an Object item.
    ItemPtr NewCounter() {
        EXPECT_EQ(Call(u"Get:NewCounter"), MetaObj::kMetaObjOk);
        // Moving the item out leaves m_result empty, so the caller's pointer alone decides how
        // long the counting object is held.
        return std::move(m_result);
    }

    CMetaObjectCOMHandler m_handler;
    MetaObj::CMethodInvokeStatus m_status;
    ItemPtr m_result;
};

TEST_F(CallTest, EachArgumentKindReachesTheObjectAsItsVariant) {
    auto omitted = Text("", u"VT_VARIANT");
    // An omitted argument carries both marks. It then arrives as an error variant, the COM way of
    // saying that an optional parameter was not given, and not as empty text.
    omitted->SetOmitted(1);
    omitted->SetNoValue(1);
    auto nullObject = Arg(new MetaObj::CMetaObjectObject, u"VT_DISPATCH");
    nullObject->SetValueExpression(CWideString(u"<@nullobject>"));
    auto enumeration = Arg(new MetaObj::CMetaObjectEnum(2), u"VT_USERDEFINED");
    // Replaces the whole description, including the type name that Arg has just set. The value 2
    // must be among the members added next, because values outside them are refused before the
    // call.
    enumeration->GetMutableTypeDesc() = MetaObj::CTypeDesc(MetaObj::kTypeEnum, 0, false);
    enumeration->GetMutableTypeDesc().GetEnumMembers()->Add(CWideString(u"Two"), 2);

    struct Case {
        const char* what;
        ItemPtr item;
        const char* received;
    };
    // The expected text is the variant type in four hex digits, then the value. The 4000 bit marks
    // a reference, so text is 0008 by value and 4008 by reference. A short of 70000 keeps 70000 -
    // 65536 = 4464, currency is a whole number of ten-thousandths, so -1234.5678 becomes
    // -12345678, and true is -1 as COM defines it.
    Case cases[] = {
        {"short", Arg(new MetaObj::CMetaObjectInt(300), u"VT_I2"), "0002:300"},
        {"short keeps the low 16 bits", Arg(new MetaObj::CMetaObjectInt(70000), u"VT_I2"),
         "0002:4464"},
        {"unsigned byte", Arg(new MetaObj::CMetaObjectChar(u'A'), u"VT_UI1"), "0011:65"},
        {"long", Arg(new MetaObj::CMetaObjectInt(-5), u"VT_I4"), "0003:-5"},
        {"unsigned int", Arg(new MetaObj::CMetaObjectInt(7), u"VT_UINT"), "0017:7"},
        {"64-bit", Arg(new MetaObj::CMetaObjectInt(-9), u"VT_I8"), "0014:-9"},
        {"single", Arg(new MetaObj::CMetaObjectReal(1.5), u"VT_R4"), "0004:1.5"},
        {"double", Arg(new MetaObj::CMetaObjectReal(0.1), u"VT_R8"), "0005:0.10000000000000001"},
        {"true", Arg(new MetaObj::CMetaObjectBool(1), u"VT_BOOL"), "000B:-1"},
        {"false", Arg(new MetaObj::CMetaObjectBool(0), u"VT_BOOL"), "000B:0"},
        {"text", Text("hi there", u"VT_BSTR"), "0008:hi there"},
        {"empty text", Text("", u"VT_BSTR"), "0008:"},
        {"currency", Texted<MetaObj::CMetaObjectCurrency>("-1234.5678", u"VT_CY"),
         "0006:-12345678"},
        {"enumeration", std::move(enumeration), "0003:2"},
        {"unknown", Arg(new MetaObj::CMetaObjectUnknown(0xFF), u""), "0013:255"},
        {"any value as text", Arg(new MetaObj::CMetaObjectInt(5), u"VT_VARIANT"), "0008:5"},
        {"omitted", std::move(omitted), "000A:80020004"},
        {"null object", std::move(nullObject), "0001:"},
        {"text by reference", Text("abc", u"VT_BSTR|VT_PTR", true), "4008:abc"},
        {"long by reference", Arg(new MetaObj::CMetaObjectInt(9), u"VT_I4|VT_PTR", true), "4003:9"},
        {"variant by reference", Text("x", u"VT_VARIANT|VT_PTR", true), "400C:(0008:x)"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(Received({c.item.get()}), c.received) << c.what;
    }
}

// IDispatch takes its arguments in reverse order. The handler has to turn the list round, so the
// boolean given third is the first one the server sees.
TEST_F(CallTest, ArgumentsArriveLastFirst) {
    auto first = Arg(new MetaObj::CMetaObjectInt(1), u"VT_I4");
    auto second = Text("two", u"VT_BSTR");
    auto third = Arg(new MetaObj::CMetaObjectBool(1), u"VT_BOOL");
    EXPECT_EQ(Received({first.get(), second.get(), third.get()}), "000B:-1;0008:two;0003:1");
}

TEST_F(CallTest, DatesAndCurrencyKeepOneFormAgreeingWithPython) {
    // A date argument keeps only its day; the server sees days since 1899-12-30.
    const std::string days =
        Python("(datetime.date(2024, 2, 29) - datetime.date(1899, 12, 30)).days");
    // The time of day is there to be dropped: had 13:45 survived, the number of days would carry a
    // fraction and differ from Python's whole number.
    auto date = Texted<MetaObj::CMetaObjectDate>("2024-02-29 13:45:00", u"VT_DATE");
    EXPECT_EQ(Received({date.get()}), "0007:" + days);

    // A DATE result with a time of day shows its day alone.
    ASSERT_EQ(Call(u"Get:Moment"), MetaObj::kMetaObjOk);
    // The .75 in the expected value is 18:00 on 2024-02-29. Taking .date() in Python removes it,
    // just as the item must.
    EXPECT_EQ(ValueText(m_result.get()),
              Python("(datetime.datetime(1899, 12, 30) + datetime.timedelta(days=45351.75))"
                     ".date().isoformat()"));

    // Currency crosses unchanged both ways, in the one '.' form.
    auto amount = Texted<MetaObj::CMetaObjectCurrency>("922337203685477.5807", u"VT_CY");
    ASSERT_EQ(Call(u"Echo", {amount.get()}), MetaObj::kMetaObjOk);
    // Checks the kind of item as well, since text with the same digits would pass the comparison
    // below.
    ASSERT_NE(dynamic_cast<MetaObj::CMetaObjectCurrency*>(m_result.get()), nullptr);
    // The amount is the largest a currency can hold, 2^63 - 1 ten-thousandths. A double has 53
    // bits of precision and could not carry all its digits, so a detour through floating point
    // would show here.
    EXPECT_EQ(ValueText(m_result.get()),
              Python("decimal.Decimal(2**63 - 1).scaleb(-4).normalize()"));
}

TEST_F(CallTest, OutArgumentsReceiveWhatTheObjectWrote) {
    struct Case {
        const char* what;
        ItemPtr item;
        const char* after;
    };
    // The direction, not the reference flag, decides whether the written value comes back: the
    // last case is by reference but inbound, and keeps "abc". The starting value matters even for
    // kOutBound, as 9 comes back as 10 and -1 as 0. The date steps from the leap day into March.
    Case cases[] = {
        {"text", Text("abc", u"VT_BSTR|VT_PTR", true, MetaObj::kInOutBound), "changed abc"},
        {"long", Arg(new MetaObj::CMetaObjectInt(9), u"VT_I4|VT_PTR", true, MetaObj::kOutBound),
         "10"},
        {"short", Arg(new MetaObj::CMetaObjectInt(-1), u"VT_I2|VT_PTR", true, MetaObj::kOutBound),
         "0"},
        {"byte",
         Arg(new MetaObj::CMetaObjectChar(u'A'), u"VT_UI1|VT_PTR", true, MetaObj::kInOutBound),
         "B"},
        {"double",
         Arg(new MetaObj::CMetaObjectReal(1.5), u"VT_R8|VT_PTR", true, MetaObj::kInOutBound),
         "3.000000"},
        {"boolean",
         Arg(new MetaObj::CMetaObjectBool(1), u"VT_BOOL|VT_PTR", true, MetaObj::kInOutBound),
         "false"},
        {"currency",
         Texted<MetaObj::CMetaObjectCurrency>("1.5", u"VT_CY|VT_PTR", true, MetaObj::kInOutBound),
         "2.5"},
        {"date",
         Texted<MetaObj::CMetaObjectDate>("2024-02-29", u"VT_DATE|VT_PTR", true,
                                          MetaObj::kInOutBound),
         "2024-03-01"},
        {"variant", Text("x", u"VT_VARIANT|VT_PTR", true, MetaObj::kInOutBound), "42"},
        {"in only", Text("abc", u"VT_BSTR|VT_PTR", true, MetaObj::kInBound), "abc"},
    };
    for (Case& c : cases) {
        ASSERT_EQ(Call(u"Modify", {c.item.get()}), MetaObj::kMetaObjOk) << c.what;
        EXPECT_EQ(ValueText(c.item.get()), c.after) << c.what;
    }
}

TEST_F(CallTest, OutArgumentsAreHandedBackByPosition) {
    auto in = Arg(new MetaObj::CMetaObjectInt(1), u"VT_I4");
    auto out = Text("abc", u"VT_BSTR|VT_PTR", true, MetaObj::kOutBound);
    ASSERT_EQ(Call(u"Modify", {in.get(), out.get()}), MetaObj::kMetaObjOk);

    // Starts as a valid pointer, so the null expected below proves that the call cleared it and
    // did not merely leave it alone.
    CMetaObjectItem* item = in.get();
    // Two refusals are kept apart: position 0 exists but is inbound only, while position 2 lies
    // past the two arguments and gives a count mismatch.
    EXPECT_EQ(m_handler.GetOutArgument(0, &item), MetaObj::kMetaObjNotApplicable);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(m_handler.GetOutArgument(1, &item), MetaObj::kMetaObjOk);
    EXPECT_EQ(item, out.get());
    EXPECT_EQ(m_handler.GetOutArgument(2, &item), MetaObj::kMetaObjCountMismatch);
    EXPECT_EQ(item, nullptr);
    MetaObj::CItemList* list = nullptr;
    ASSERT_EQ(m_handler.GetOutArguments(&list), MetaObj::kMetaObjOk);
    ASSERT_NE(list, nullptr);
    // An inbound argument keeps its place as a null entry, so an index into this list matches the
    // index in the argument list.
    EXPECT_EQ(*list, (MetaObj::CItemList{nullptr, out.get()}));
    // The caller owns the list but not the items in it; those still belong to the pointers
    // declared above.
    delete list;

    // Without an open call there is nothing to hand back.
    m_handler.EndInvoke();
    EXPECT_EQ(m_handler.GetOutArgument(1, &item), MetaObj::kMetaObjNotFound);
    EXPECT_EQ(m_handler.Invoke(&m_status, nullptr), MetaObj::kMetaObjNotFound);
}

TEST_F(CallTest, PropertyPutPassesItsValueAsTheNamedArgument) {
    auto value = Arg(new MetaObj::CMetaObjectInt(5), u"VT_I4");
    // The prefix in the method id selects the kind of access: "Set:" writes the property, "Get:"
    // reads it, and a bare name is a plain method call.
    ASSERT_EQ(Call(u"Set:Value", {value.get()}), MetaObj::kMetaObjOk);
    ASSERT_EQ(Call(u"Get:Value"), MetaObj::kMetaObjOk);
    EXPECT_EQ(ValueText(m_result.get()), "5");
    // A plain method call names no argument, which the property refuses.
    EXPECT_EQ(Call(u"Value", {value.get()}), MetaObj::kMetaObjNotFound);
}

TEST_F(CallTest, AnEnumerationValueOutsideItsMembersIsRefusedBeforeTheCall) {
    ItemPtr enumeration(new MetaObj::CMetaObjectEnum(3));
    enumeration->GetMutableTypeDesc() = MetaObj::CTypeDesc(MetaObj::kTypeEnum, 0, false);
    // The members leave a gap at 3, so a check against only the smallest and largest value, 1 to
    // 4, would wrongly accept it.
    for (int32_t value : {1, 2, 4}) {
        enumeration->GetMutableTypeDesc().GetEnumMembers()->Add(CWideString(u"m"), value);
    }
    EXPECT_EQ(Call(u"Set:Value", {enumeration.get()}), MetaObj::kMetaObjNotFound);
    EXPECT_EQ(m_status.m_status, 0xFFFFu);
    EXPECT_EQ(Narrow(m_status.m_source), "Parameter Validation Error");
    EXPECT_EQ(Narrow(m_status.m_message), "Illegal enum value");
    // Reading the property shows whether the refused value got through. This relies on the fresh
    // object from SetUp, whose Value yields no item until something is set.
    ASSERT_EQ(Call(u"Get:Value"), MetaObj::kMetaObjOk);
    EXPECT_EQ(m_result, nullptr) << "the object was called";

    // Only the value changes, to a listed member, and the same item now passes. The refusal above
    // was therefore about the value and not about enumerations as such.
    static_cast<MetaObj::CMetaObjectEnum*>(enumeration.get())->SetValue(4);
    ASSERT_EQ(Call(u"Set:Value", {enumeration.get()}), MetaObj::kMetaObjOk);
    ASSERT_EQ(Call(u"Get:Value"), MetaObj::kMetaObjOk);
    EXPECT_EQ(ValueText(m_result.get()), "4");
}

TEST_F(CallTest, AFailedCallReportsTheObjectsExceptionAsAFailure) {
    // The return code and the status number are the same for each mode, so only source and message
    // tell the failures apart. Either may be empty: mode 2 has a message without a source, and
    // mode 3 has neither.
    const struct {
        int32_t mode;
        const char* source;
        const char* message;
    } cases[] = {
        {0, "Calls", "It broke"},
        {1, "Deferred source", "Filled in later"},
        {2, "", "Not there"},  // E_NOTIMPL is a failure like any other
        {3, "", ""},
    };
    for (const auto& c : cases) {
        auto mode = Arg(new MetaObj::CMetaObjectInt(c.mode), u"VT_I4");
        EXPECT_EQ(Call(u"Fail", {mode.get()}), MetaObj::kMetaObjNotFound) << c.mode;
        EXPECT_EQ(m_status.m_status, 0xFFFFu) << c.mode;
        EXPECT_EQ(Narrow(m_status.m_source), c.source) << c.mode;
        EXPECT_EQ(Narrow(m_status.m_message), c.message) << c.mode;
        EXPECT_EQ(m_result, nullptr);
    }
    // An unknown member fails before any call and leaves the status alone.
    m_status.m_status = 77;
    // Goes round Call, which would reset the status and hide whether the handler touched the 77.
    // BeginInvoke accepts the unknown name; the error appears only in Invoke.
    ASSERT_EQ(m_handler.BeginInvoke(CWideString(u"NoSuchMember")), MetaObj::kMetaObjOk);
    EXPECT_EQ(m_handler.Invoke(&m_status, nullptr), MetaObj::kMetaObjNotFound);
    EXPECT_EQ(m_status.m_status, 77u);
}

TEST_F(CallTest, NothingReturnedGivesNoItemAndSuccess) {
    EXPECT_EQ(Call(u"Nothing"), MetaObj::kMetaObjOk);
    // A null result does not mean failure, so code that calls Invoke has to look at the return
    // code or the status, which is 1 here and 0xFFFF after a failure.
    EXPECT_EQ(m_result, nullptr);
    EXPECT_EQ(m_status.m_status, 1u);
    EXPECT_EQ(Narrow(m_status.m_message), "COM Method call succeeded");
}

TEST_F(CallTest, SixtyFourBitResultsOutsideTheIntRangeFailInsteadOfWrapping) {
    // Modes 1 and 2 return values whose low 32 bits look harmless: cut to an int, 2^32 + 5 would
    // read as 5 and 2^64 - 1 as -1. Mode 3 shows that a real negative number still passes.
    const struct {
        int32_t mode;
        uint32_t code;
        const char* value;
    } cases[] = {
        {0, MetaObj::kMetaObjOk, "5"},
        {3, MetaObj::kMetaObjOk, "-7"},
        {1, MetaObj::kMetaObjNotFound, "<none>"},  // 2^32 + 5 is not 5
        {2, MetaObj::kMetaObjNotFound, "<none>"},  // 2^64 - 1 is not -1
    };
    for (const auto& c : cases) {
        auto mode = Arg(new MetaObj::CMetaObjectInt(c.mode), u"VT_I4");
        EXPECT_EQ(Call(u"Big", {mode.get()}), c.code) << c.mode;
        EXPECT_EQ(ValueText(m_result.get()), c.value) << c.mode;
        EXPECT_EQ(m_status.m_status, c.code == MetaObj::kMetaObjOk ? 1u : 0xFFFFu) << c.mode;
    }
    // An out-argument follows the same rule.
    auto big =
        Arg(new MetaObj::CMetaObjectInt(0x7FFFFFFF), u"VT_I8|VT_PTR", true, MetaObj::kInOutBound);
    EXPECT_EQ(Call(u"Modify", {big.get()}), MetaObj::kMetaObjNotFound);
    // The item starts at the largest 32-bit int, so what Modify writes back no longer fits. The
    // failed copy must leave the old value in place, neither wrapped nor cleared.
    EXPECT_EQ(ValueText(big.get()), "2147483647");
}

TEST_F(CallTest, TwoDimensionalArraysCrossInRowOrder) {
    ASSERT_EQ(Call(u"Grid"), MetaObj::kMetaObjOk);
    // The cast only borrows the array. m_result owns it, so grid must not be used after the next
    // Call, which happens further down.
    auto* grid = dynamic_cast<MetaObj::CMetaObjectArray*>(m_result.get());
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetDimensionCount(), 2);
    int32_t lower = 0;
    int32_t count = 0;
    // GetBound reports a lower bound and a count, not an upper bound: 1 and 2 mean indices 1 to 2,
    // and 0 and 3 mean indices 0 to 2.
    ASSERT_TRUE(grid->GetBound(0, &lower, &count));
    EXPECT_EQ(std::make_pair(lower, count), std::make_pair(1, 2));
    ASSERT_TRUE(grid->GetBound(1, &lower, &count));
    EXPECT_EQ(std::make_pair(lower, count), std::make_pair(0, 3));
    std::vector<std::string> elements;
    for (int32_t n = 0; n < grid->GetElementCount(); ++n) {
        elements.push_back(ValueText(grid->GetElementAtPosition(n)));
    }
    // The last index runs fastest. A SAFEARRAY is laid out the other way, with its first index
    // fastest, so copying its memory straight through would give "1,0", "2,0" and so on.
    EXPECT_EQ(elements, (std::vector<std::string>{"1,0", "1,1", "1,2", "2,0", "2,1", "2,2"}));

    // And an array argument goes out the same way.
    MetaObj::CTypeDesc type(MetaObj::kTypeInt, 0, true);
    // Each bound is a lower index and a count, so these describe indices 1 to 2 and 0 to 1.
    type.GetArrayBounds()->AddBound(1, 2);
    type.GetArrayBounds()->AddBound(0, 2);
    type.SetSecondName(CWideString(u"VT_I4|VT_ARRAY"));
    auto array = std::make_unique<MetaObj::CMetaObjectArray>();
    ASSERT_TRUE(array->SetArrayType(type));
    int32_t lowers[] = {1, 0};
    // The iterator wants inclusive upper bounds where the type has counts: 1 + 2 - 1 = 2 and 0 + 2
    // - 1 = 1. The two must agree, or the loop would miss elements or step outside the array.
    int32_t uppers[] = {2, 1};
    int32_t current[2] = {1, 0};
    MetaObj::CArrayIndexIterator iterator;
    iterator.Init(2, lowers, uppers, current);
    // Numbers the elements in the iterator's own order, so an array that crossed with its
    // dimensions swapped would not describe itself as 1 2 3 4.
    for (int32_t value = 1; !iterator.IsDone(); iterator.Next(), ++value) {
        ASSERT_TRUE(array->SetElement(new MetaObj::CMetaObjectInt(value), &iterator));
    }
    ASSERT_EQ(Call(u"Describe", {array.get()}), MetaObj::kMetaObjOk);
    // Bounds are shown as lower:count. The second one tells the two readings apart, as an upper
    // bound there would be 1 and not 2.
    EXPECT_EQ(ValueText(m_result.get()), "1:2,0:2|0003:1 0003:2 0003:3 0003:4");
}

TEST_F(CallTest, ObjectArgumentsKeepTheirReferencesBalanced) {
    ItemPtr counter = NewCounter();
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetAuxFlag(), 1);
    // The single reference is the one held by the item, and it is the baseline for the counts
    // after each call below.
    EXPECT_EQ(CounterReferences(), 1);
    counter->GetMutableTypeDesc().SetSecondName(CWideString(u"VT_DISPATCH"));
    EXPECT_EQ(Received({counter.get()}), "0009:object");
    // Whatever references the call took for the argument must be given back by the time it
    // returns; a count of 2 would mean a leak.
    EXPECT_EQ(CounterReferences(), 1);

    // In/out by reference: the callee leaves the object where it is.
    counter->GetMutableTypeDesc().SetSecondName(CWideString(u"VT_DISPATCH|VT_PTR"));
    counter->GetMutableTypeDesc().SetByReference(1);
    counter->SetDirection(MetaObj::kInOutBound);
    ASSERT_EQ(Call(u"Modify", {counter.get()}), MetaObj::kMetaObjOk);
    EXPECT_EQ(CounterReferences(), 1);
    EXPECT_EQ(ValueText(counter.get()).empty(), false);

    // ... or replaces it: the first object goes, the new one is held by the item alone.
    const long before = ServerObjects();
    ASSERT_EQ(Call(u"Replace", {counter.get()}), MetaObj::kMetaObjOk);
    // One object was created and one released, so the total stays the same; if the old object
    // leaked, it would be one higher.
    EXPECT_EQ(ServerObjects(), before);
    // CounterReferences follows the last counting object, so this now speaks of the replacement
    // and no longer of the first counter.
    EXPECT_EQ(CounterReferences(), 1);
    counter.reset();
    // With the item gone nothing else may keep the replacement alive, which -1 confirms.
    EXPECT_EQ(CounterReferences(), -1);
}

TEST_F(CallTest, AnObjectOfAnotherHandlerIsNoArgument) {
    auto foreign = Arg(new MetaObj::CMetaObjectObject, u"VT_DISPATCH");
    static_cast<MetaObj::CMetaObjectObject*>(foreign.get())
        ->GetProxy()
        .SetHandler(new ForeignHandler);
    EXPECT_EQ(Call(u"Types", {foreign.get()}), MetaObj::kMetaObjNotFound);
    // The same object is tried again by reference and under another interface type, since the
    // refusal must not depend on how the argument is passed.
    foreign->GetMutableTypeDesc().SetSecondName(CWideString(u"VT_UNKNOWN|VT_PTR"));
    foreign->GetMutableTypeDesc().SetByReference(1);
    EXPECT_EQ(Call(u"Types", {foreign.get()}), MetaObj::kMetaObjNotFound);
    // An Object item without any handler is no object either.
    auto empty = Arg(new MetaObj::CMetaObjectObject, u"VT_DISPATCH");
    EXPECT_EQ(Call(u"Types", {empty.get()}), MetaObj::kMetaObjNotFound);
}

TEST_F(CallTest, RecordsCrossAsStructs) {
    // Builds a record item with the three fields x, y and label; only the GUID varies between
    // calls. It returns ownership of the struct, and the struct is handed its members through
    // AddMember.
    const auto point = [](const char* guid) {
        auto item = std::make_unique<MetaObj::CMetaObjectStruct>();
        item->GetMutableTypeDesc() = MetaObj::CTypeDesc(MetaObj::kTypeStruct, 0, false);
        item->GetMutableTypeDesc().SetSecondName(CWideString(u"VT_RECORD"));
        // The name of the member list carries the record's GUID, which is what identifies the
        // record type to the handler.
        item->GetMutableTypeDesc().GetStructMembers()->SetName(CWideString(guid));
        const struct {
            CMetaObjectItem* member;
            const char16_t* type;
            const char16_t* field;
        } members[] = {{new MetaObj::CMetaObjectInt(7), u"VT_I4", u"x"},
                       {new MetaObj::CMetaObjectInt(8), u"VT_I4", u"y"},
                       {new MetaObj::CMetaObjectString, u"VT_BSTR", u"label"}};
        for (const auto& m : members) {
            // In a member's description the second name is its VARIANT type and the third is the
            // field it fills.
            m.member->GetMutableTypeDesc().SetSecondName(CWideString(m.type));
            m.member->GetMutableTypeDesc().SetThirdName(CWideString(m.field));
            item->AddMember(m.member);
        }
        // The table still points at the members after they were added to the struct, so the text
        // set here reaches the item inside it.
        members[2].member->SetValueText(CWideString(u"seven"));
        return item;
    };
    auto known = point("{6A1D0301-51C3-4E0B-9A11-206170000301}");
    ASSERT_EQ(Call(u"Record", {known.get()}), MetaObj::kMetaObjOk);
    EXPECT_EQ(ValueText(m_result.get()), "0003:7,0003:8,0008:seven");
    // A record type the object's library does not have is no argument.
    auto unknown = point("{6A1D0399-51C3-4E0B-9A11-206170000399}");
    // The fields are identical to those of the accepted record, so the unknown GUID is the only
    // possible reason for the refusal.
    EXPECT_EQ(Call(u"Record", {unknown.get()}), MetaObj::kMetaObjNotFound);

    ASSERT_EQ(Call(u"Get:MakePoint"), MetaObj::kMetaObjOk);
    auto* made = dynamic_cast<MetaObj::CMetaObjectStruct*>(m_result.get());
    ASSERT_NE(made, nullptr);
    std::vector<std::string> fields;
    // Names are collected along with values, and in order, so swapped fields would fail even if
    // each value were present.
    for (CMetaObjectItem* member : made->GetMembers()) {
        fields.push_back(Narrow(member->GetName()) + "=" + ValueText(member));
    }
    EXPECT_EQ(fields, (std::vector<std::string>{"x=3", "y=4", "label=p"}));
}

TEST(ComlinkUnknownItem, ShowsAndReadsHexadecimal) {
    MetaObj::CMetaObjectUnknown item(255);
    EXPECT_EQ(item.GetTypeDesc().GetKind(), MetaObj::kTypeUnknown);
    EXPECT_EQ(ValueText(&item), "FF");
    // Reading stops at the first character that is no hex digit, so "7g" gives 7, and takes at
    // most eight digits, so "123456789" gives 0x12345678 and does not overflow. Null and empty
    // text both give 0. Letters count in either case: "1a" is 1 * 16 + 10 = 26.
    const struct {
        const char16_t* text;
        uint32_t value;
    } cases[] = {
        {u"1a", 26}, {u"", 0}, {nullptr, 0}, {u"DEADBEEF", 0xDEADBEEF}, {u"123456789", 0x12345678},
        {u"7g", 7}};
    for (const auto& c : cases) {
        item.SetValueText(CWideString(c.text));
        EXPECT_EQ(item.GetValue(), c.value);
    }
    // The item still holds 7 from the last case, so the clone has to carry the current value and
    // not the 255 it was built with.
    std::unique_ptr<CMetaObjectItem> copy(item.Clone());
    EXPECT_EQ(ValueText(copy.get()), "7");
}

}  // namespace
}  // namespace comlink_test
