// A class-file method's signature rules: the texts of the codes, the return type's drop-down
// order against the code order, duplicate names, and the write-through into the method read
// from and saved back to a class file.

#include "studio/editors/core/method_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/class_definitions.h"

namespace {

namespace ed = corvane::editors;

TEST(MethodRules, CodesAsCellTexts) {
    struct Case {
        int code;
        const char* direction;
        const char* type;
    };
    const Case cases[] = {
        {0, "In", "Any"},  {1, "Out", "Text"}, {2, "In/Out", "Array"},
        {3, "", "Object"}, {4, "", "DOM"},     {-1, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(ed::DirectionCellText(c.code)), c.direction) << c.code;
        EXPECT_EQ(std::string(ed::TypeCellText(c.code)), c.type) << c.code;
    }
    EXPECT_EQ(std::string(ed::OneLineComments("a\tb\nc\r\nd\fe\vf g")), "a b c  d e f g");
}

TEST(MethodRules, ReturnTypeEntryFollowsTheTextNotTheCode) {
    const std::vector<std::string>& entries = ed::ReturnTypeEntries();
    ASSERT_EQ(entries, (std::vector<std::string>{"Any", "Array", "Text", "Object", "DOM"}));
    struct Case {
        int32_t code;
        int entry;
    };
    // Array (2) and Text (1) swap places; Document (4) is shown as DOM; unknown codes show Any.
    const Case cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 4}, {9, 0}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ed::ReturnTypeEntryOf(c.code, entries), c.entry) << c.code;
    // Any entry beginning with the text, letter case ignored.
    EXPECT_EQ(ed::ReturnTypeEntryOf(1, {"any", "TEXT VALUE"}), 1);
}

TEST(MethodRules, FixedSignaturesAndDuplicateNames) {
    struct Case {
        const char* name;
        bool fixed, special;
    };
    const Case cases[] = {{"*****", true, false},     {"On_Create", true, true},
                          {"On_Destroy", true, true}, {"on_create", false, false},
                          {"Add", false, false},      {"", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(ed::IsFixedSignatureMethod(c.name), c.fixed) << c.name;
        EXPECT_EQ(ed::IsConstructorOrDestructor(c.name), c.special) << c.name;
    }
    CPtrList rows;
    rows.AddTail(static_cast<CObject*>(new CParameterItem("product", 0, 1, "")));
    rows.AddTail(static_cast<CObject*>(new CParameterItem("quantity", 0, 0, "")));
    // Parameters are found by name ignoring case: a name differing only in case is taken too.
    struct Taken {
        const char* name;
        int row;
        bool taken;
    };
    const Taken taken[] = {{"product", 1, true},  {"product", 0, false},  {"Product", 1, true},
                           {"QUANTITY", 0, true}, {"Quantity", 1, false}, {"products", 1, false}};
    for (const Taken& t : taken)
        EXPECT_EQ(ed::IsNameUsedByOtherRow(rows, t.name, t.row), t.taken) << t.name << t.row;
    ed::DeleteParameterItems(rows);
    EXPECT_TRUE(rows.IsEmpty());
}

TEST(MethodRules, SignatureWrittenThroughInRowOrder) {
    TMethodDef method(CText("Add"));
    method.AddParameter(CText("old"));
    method.returnValueType = kParamTypeText;
    CPtrList rows;
    rows.AddTail(static_cast<CObject*>(new CParameterItem("b", 2, 4, "second")));
    rows.AddTail(static_cast<CObject*>(new CParameterItem("", 1, 3, "unnamed")));
    rows.AddTail(static_cast<CObject*>(new CParameterItem("a", 1, 2, "")));

    struct Case {
        bool resultsHtml;
        const char* name;
        const char* typeText;
        int32_t type;
    };
    // A type text no code has leaves the stored type.
    const Case cases[] = {{false, "total", "DOM", kParamTypeDocument},
                          {true, "", "Array", kParamTypeArray},
                          {false, "x", "", kParamTypeArray},
                          {false, "x", "Text", kParamTypeText}};
    for (const Case& c : cases) {
        ed::ReturnValueChoice choice;
        choice.resultsHtml = c.resultsHtml;
        choice.variableName = c.name;
        choice.typeText = c.typeText;
        ed::WriteMethodSignature(method, choice, rows);
        EXPECT_EQ(method.useReturnValue, c.resultsHtml) << c.typeText;
        EXPECT_EQ(std::string(method.returnValueName.GetString()), c.name);
        EXPECT_EQ(method.returnValueType, c.type) << c.typeText;
        ASSERT_EQ(method.GetParameterCount(), 2u);
        EXPECT_EQ(std::string(method.parameters[0].name.GetString()), "b");
        EXPECT_EQ(method.parameters[0].direction, kParamDirectionInOut);
        EXPECT_EQ(method.parameters[0].type, kParamTypeDocument);
        EXPECT_EQ(std::string(method.parameters[0].comments.GetString()), "second");
        EXPECT_EQ(std::string(method.parameters[1].name.GetString()), "a");
        EXPECT_EQ(method.parameters[1].direction, kParamDirectionOut);
        EXPECT_EQ(method.parameters[1].type, kParamTypeArray);
    }

    // Read back, the records are the parameters.
    CPtrList back;
    ed::AppendParameterItems(method, back);
    ASSERT_EQ(back.GetCount(), 2);
    const auto* first = static_cast<CParameterItem*>(static_cast<CObject*>(back.GetHead()));
    EXPECT_EQ(first->m_strName, "b");
    EXPECT_EQ(first->m_nDirection, 2);
    EXPECT_EQ(first->m_nDataType, 4);
    EXPECT_EQ(first->m_strComments, "second");
    ed::DeleteParameterItems(back);
    ed::DeleteParameterItems(rows);

    // Rows whose names differ only in case (as an older file may hold them) each keep their own
    // fields: every row is written into the parameter it appended.
    rows.AddTail(static_cast<CObject*>(new CParameterItem("item", 1, 2, "first")));
    rows.AddTail(static_cast<CObject*>(new CParameterItem("Item", 2, 4, "second")));
    ed::WriteMethodSignature(method, ed::ReturnValueChoice{}, rows);
    ASSERT_EQ(method.GetParameterCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const TParamDef& p = method.parameters[i];
        EXPECT_EQ(std::string(p.name.GetString()), i == 0 ? "item" : "Item");
        EXPECT_EQ(p.direction, i == 0 ? kParamDirectionOut : kParamDirectionInOut) << i;
        EXPECT_EQ(p.type, i == 0 ? kParamTypeArray : kParamTypeDocument) << i;
        EXPECT_EQ(std::string(p.comments.GetString()), i == 0 ? "first" : "second");
    }
    ed::DeleteParameterItems(rows);
}

TEST(MethodRules, MethodWindowTitles) {
    struct Case {
        const char* classFile;
        bool hasClassFile;
        const char* method;
        const char* title;
    };
    // The class file's mark of a change and anything after it never reach the window.
    const Case cases[] = {
        {"cart.zcf", true, "Add", "cart.zcf : Add : Method Definition"},
        {"cart.zcf *", true, "Add", "cart.zcf : Add : Method Definition"},
        {"my cart.zcf * x *", true, "Total", "my cart.zcf : Total : Method Definition"},
        {"", false, "*****", "***** : Method Definition"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ed::MethodWindowTitle(c.classFile, c.hasClassFile, c.method)),
                  c.title);
}

TEST(MethodRules, ColumnWidthsKeepTheirLeast) {
    EXPECT_EQ(ed::ParamColumnWidths(400), (std::vector<int>{60, 140, 80, 120}));
    EXPECT_EQ(ed::ParamColumnWidths(40), (std::vector<int>{10, 30, 8, 12}));
    EXPECT_EQ(ed::ParamColumnWidths(0), (std::vector<int>{10, 30, 5, 5}));
}

}  // namespace
