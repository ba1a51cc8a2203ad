// How Java types, method identifiers and bean labels are named to the studio; no machine needed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handlers/beanlink/bean_handler_info.h"
#include "handlers/beanlink/bean_types.h"
#include "platform/gui_test_env.h"

namespace beanlink {
namespace {

// GetNarrow may give null, from which a std::string must not be built, so null reads as empty.
std::string N(const CWideString& text) {
    return text.GetNarrow() != nullptr ? text.GetNarrow() : "";
}

TEST(BeanTypesTest, JavaTypeTextsGiveKindNamesAndBounds) {
    struct Case {
        const char16_t* java;
        uint32_t kind;
        const char* typeName;
        // The element type without the "array of" words; for a type that is no array it equals
        // typeName.
        const char* secondName;
        int32_t dimensions;
    };
    // One-letter codes are spelled out ("Z" becomes boolean), and wrapper classes get the kind of
    // their primitive but keep their own name. Each leading '[' adds a dimension and "array of ",
    // and the kind is that of the element: "[[Ljava.lang.String;" loses the 'L' and ';' and gives
    // a String kind with 2 dimensions.
    const Case cases[] = {
        {u"void", MetaObj::kTypeVoid, "void", "void", 0},
        {u"Z", MetaObj::kTypeBool, "boolean", "boolean", 0},
        {u"java.lang.Boolean", MetaObj::kTypeBool, "java.lang.Boolean", "java.lang.Boolean", 0},
        {u"J", MetaObj::kTypeInt, "long", "long", 0},
        {u"java.lang.Short", MetaObj::kTypeInt, "java.lang.Short", "java.lang.Short", 0},
        {u"F", MetaObj::kTypeReal, "float", "float", 0},
        {u"char", MetaObj::kTypeChar, "char", "char", 0},
        {u"java.lang.String", MetaObj::kTypeString, "java.lang.String", "java.lang.String", 0},
        {u"java.util.Date", MetaObj::kTypeObject, "java.util.Date", "java.util.Date", 0},
        {u"Integer", MetaObj::kTypeObject, "Integer", "Integer", 0},  // case and package count
        {u"[I", MetaObj::kTypeInt, "array of int", "int", 1},
        {u"[[I", MetaObj::kTypeInt, "array of array of int", "int", 2},
        {u"[[Ljava.lang.String;", MetaObj::kTypeString, "array of array of java.lang.String",
         "java.lang.String", 2},
        {u"[Lcom.acme.Clock;", MetaObj::kTypeObject, "array of com.acme.Clock", "com.acme.Clock",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName);
        const MetaObj::CTypeDesc type = TypeFromJava(c.java);
        EXPECT_EQ(type.GetKind(), c.kind);
        EXPECT_EQ(N(type.GetTypeName()), c.typeName);
        EXPECT_EQ(N(type.GetSecondName()), c.secondName);
        EXPECT_EQ(type.IsArray(), c.dimensions > 0);
        // Runs zero times for a type that is no array, so GetArrayBounds is not used there.
        for (int32_t n = 0; n < c.dimensions; ++n) {
            // Both start at values other than the expected ones, so GetBound has to write them.
            // Java arrays begin at 0, and their type tells no length, hence the -1.
            int32_t lower = 1;
            int32_t count = 0;
            ASSERT_TRUE(type.GetArrayBounds()->GetBound(n, &lower, &count));
            EXPECT_EQ(lower, 0);
            EXPECT_EQ(count, -1);
        }
        if (c.dimensions > 0) {
            EXPECT_EQ(type.GetArrayBounds()->GetCount(), c.dimensions);
        }
    }
}

TEST(BeanTypesTest, MethodIdentifiersRoundTrip) {
    // Kind 1 is written as Get, 2 as Set and 0 as Invoke.
    EXPECT_EQ(N(MethodIdentifier(1, u"getTime", 0)), "Get:getTime:0");
    EXPECT_EQ(N(MethodIdentifier(2, u"setTime", 1)), "Set:setTime:1");
    EXPECT_EQ(N(MethodIdentifier(0, u"reset", 12)), "Invoke:reset:12");
    // Any other kind falls back to Invoke too, so this identifier would be split into kind 0, not
    // 3.
    EXPECT_EQ(N(MethodIdentifier(3, u"x", 4)), "Invoke:x:4");

    struct Case {
        const char16_t* identifier;
        const char* name;
        uint32_t kind;
        bool hasPosition;
        uint32_t position;
    };
    // The prefix is matched without regard to case. A text without colons is taken as the name,
    // with kind 0. The position is optional: "x" is no number and 99999999999 does not fit into 32
    // bits, yet name and kind are still split off in both cases.
    const Case cases[] = {
        {u"Get:getTime:0", "getTime", 1, true, 0},
        {u"set:setTime:7", "setTime", 2, true, 7},
        {u"invoke:reset:2", "reset", 0, true, 2},
        {u"reset", "reset", 0, false, 0},
        {u"Get:getTime", "getTime", 1, false, 0},
        {u"Invoke:reset:x", "reset", 0, false, 0},
        {u"Invoke:reset:99999999999", "reset", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(N(CWideString(c.identifier)));
        CWideString name;
        // 9 is none of the kinds, so a kind left unwritten cannot pass for the 0 of Invoke.
        uint32_t kind = 9;
        SplitMethodIdentifier(c.identifier, name, kind);
        EXPECT_EQ(N(name), c.name);
        EXPECT_EQ(kind, c.kind);
        uint32_t position = 0;
        EXPECT_EQ(MethodIdentifierPosition(c.identifier, position), c.hasPosition);
        // What a failed call leaves in position is not part of the contract.
        if (c.hasPosition) {
            EXPECT_EQ(position, c.position);
        }
    }
}

TEST(BeanTypesTest, TypeKeywordsMapToJavaNames) {
    struct Case {
        const char16_t* keyword;
        bool known;
        const char* native;
    };
    // Only text is translated here. INT, Date and OBJECT are known but come back as they were
    // written, case included, and an unknown keyword leaves the result empty.
    const Case cases[] = {
        {u"text", true, "java.lang.String"}, {u"INT", true, "INT"},   {u"Date", true, "Date"},
        {u"OBJECT", true, "OBJECT"},         {u"VARIANT", false, ""}, {u"", false, ""}};
    for (const Case& c : cases) {
        CWideString native;
        EXPECT_EQ(NativeTypeOfKeyword(c.keyword, native), c.known);
        EXPECT_EQ(N(native), c.native);
    }
}

// A decimal text is a reference only while a handler holds it: anything else would be handed to
// the machine as a pointer.
TEST(BeanTypesTest, OnlyHeldReferencesAreTakenBackFromText) {
    // The address of a local stands in for a reference. That works because the issued references
    // are handled as plain pointer values here and none reaches a machine.
    int cell = 0;
    auto reference = reinterpret_cast<jobject>(&cell);
    const std::string text = std::to_string(reinterpret_cast<uintptr_t>(&cell));
    EXPECT_EQ(IssuedReferenceOfText(text), nullptr);
    // Entering is counted: two entries need two removals before the text stops being accepted.
    EnterIssuedReference(reference);
    EnterIssuedReference(reference);
    EXPECT_EQ(IssuedReferenceOfText(text), reference);
    // The whole text must be the number: a space before or a letter after it is refused, as is a
    // number too large for a pointer. "12345" is well formed but not held, so it is refused as
    // well.
    for (const std::string& other :
         {std::string("0"), std::string(""), std::string("12345"), " " + text, text + "x",
          std::string("-1"), std::string("99999999999999999999999")}) {
        EXPECT_EQ(IssuedReferenceOfText(other), nullptr) << other;
    }
    RemoveIssuedReference(reference);
    EXPECT_EQ(IssuedReferenceOfText(text), reference);  // still held once
    RemoveIssuedReference(reference);
    EXPECT_EQ(IssuedReferenceOfText(text), nullptr);
}

TEST(BeanLabelTest, DisplayNamesByMode) {
    struct Case {
        const char* className;
        const char* identity;
        int32_t mode;
        int32_t answer;
        const char* label;
    };
    // Mode 0 gives the name after the last dot, 1 the full name, 2 both, and 3 is refused. In mode
    // 2 the folder part of an identity, with either kind of slash, does not get into the label.
    const Case cases[] = {
        {"com.acme.Clock", "JAVABEAN://com.acme.Clock", 0, 1, "Clock"},
        {"Clock", "JAVABEAN://Clock", 0, 1, "Clock"},
        {"com.acme.Clock", "JAVABEAN://com.acme.Clock", 1, 1, "com.acme.Clock"},
        {"com.acme.Clock", "JAVABEAN://com.acme.Clock", 2, 1, "Clock (com.acme.Clock)"},
        {"a.W", "JAVABEAN://lib/beans/a.W", 2, 1, "W (a.W)"},
        {"a.W", "JAVABEAN://c:\\beans\\a.W", 2, 1, "W (a.W)"},
        {"a.W", "JAVABEAN://a.W", 3, 0, ""},
    };
    for (const Case& c : cases) {
        // A new string for each case, so the refused mode must leave it empty.
        std::string label;
        EXPECT_EQ(DisplayName(c.className, c.identity, &label, c.mode), c.answer);
        EXPECT_EQ(label, c.label);
    }
    std::string label;
    // A null in any of the three pointers is answered with 0 before it is used.
    EXPECT_EQ(DisplayName(nullptr, "JAVABEAN://a", &label, 0), 0);
    EXPECT_EQ(DisplayName("a", nullptr, &label, 0), 0);
    EXPECT_EQ(DisplayName("a", "JAVABEAN://a", nullptr, 0), 0);
}

TEST(BeanLabelTest, EqualLabelsAreTold) {
    // Two packages: the full names differ. One class in two archives: the full names are still
    // equal, so the source tells them.
    std::vector<BeanRowLabel> rows = {
        {"JAVABEAN://a.Widget", "a.Widget", "Widget"},
        {"JAVABEAN://b.Widget", "b.Widget", "widget"},
        {"JAVABEAN://c.Gear", "c.Gear", "Gear"},
    };
    // "Widget" and "widget" count as equal because case is ignored, so both rows move to their
    // full names. Gear has no rival and keeps its short label.
    RelabelEqualNames(rows);
    EXPECT_EQ(rows[0].label, "a.Widget");
    EXPECT_EQ(rows[1].label, "b.Widget");
    EXPECT_EQ(rows[2].label, "Gear");

    // Here the full names would be equal again, so the labels take the form that DisplayName gives
    // in mode 2.
    rows = {{"JAVABEAN://a.Widget", "a.Widget", "Widget"},
            {"JAVABEAN://a.Widget", "a.Widget", "Widget"}};
    RelabelEqualNames(rows);
    EXPECT_EQ(rows[0].label, "Widget (a.Widget)");
    EXPECT_EQ(rows[1].label, "Widget (a.Widget)");
}

TEST(BeanLabelTest, GroupsAndCapabilities) {
    EXPECT_EQ(BeanGroupName("com.acme.Clock"), "com.acme");
    // A class without a package is its own group.
    EXPECT_EQ(BeanGroupName("Clock"), "Clock");
    // Brings up the GUI application before the handler is asked for its icons.
    corvane::test::GuiApp();
    CBeanHandlerInfo& info = HandlerInfo();
    EXPECT_NE(info.GetLargeIcon(), nullptr);
    EXPECT_NE(info.GetSmallIcon(), nullptr);
    // The answer is the requested bits that the handler also has: 0x0000FFFF keeps 0x7005 of
    // 0xF0007005 and loses the upper half.
    EXPECT_EQ(info.FilterCapabilities(0xFFFFFFFF), 0xF0007005u);
    EXPECT_EQ(info.FilterCapabilities(0x0000FFFF), 0x7005u);
    EXPECT_STREQ(info.GetShortName(), "JAVABEAN");
    EXPECT_STREQ(info.GetName(), "Java Bean Object Handler");
    EXPECT_EQ(info.GetAvailability(), -1);  // no machine in this process
    EXPECT_EQ(info.AddObjects(nullptr, nullptr), 0);
    EXPECT_EQ(info.BrowseForObject(nullptr, nullptr), 0);
}

}  // namespace
}  // namespace beanlink
