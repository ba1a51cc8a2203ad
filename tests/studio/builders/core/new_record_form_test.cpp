/*
 * Checks the form model behind the new-record builder, from the defaults of a form and its columns
 * to storing both in an action and reading them back. Columns are added to a CFormInfo,
 * WriteToAction puts them into a TInsertGroupSpecification, and ReadFromAction with
 * ReadPagesFromAction fills another form from it. The preferences file, the registry and the
 * snippets are state outside the form, so a test sets them up before the form or the InitDefaults
 * call that depends on them.
 */
#include "studio/builders/core/new_record_form.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/paths.h"
#include "builder_profile.h"
#include "builder_test_support.h"
#include "model/new_record_builder_action.h"
#include "platform/registry/registry.h"
#include "studio/builders/core/column_model.h"
#include "studio/shell/core/builder_field_settings.h"
#include "studio/shell/core/preferences_file.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/core/table_column_info.h"

namespace {

using corvane::test::ApplicationProfileStore;
using corvane::test::kGeneralOptions;
using namespace corvane::builders;
namespace cb = corvane::builders;
using corvane::test::ShippedBuilderSnippets;
using corvane::test::Str;

// Stored field titles change what InitDefaults gives, and they outlive a test. The preferences
// file is therefore removed before each test, against leftovers from an aborted run, and again
// afterwards.
class NewRecordFormTest : public ::testing::Test {
protected:
    void SetUp() override { RemovePreferences(); }
    void TearDown() override { RemovePreferences(); }
    // The result of std::remove is ignored, because a file that does not exist yet is a normal
    // case here.
    static void RemovePreferences() {
        CPreferencesFile file;
        std::remove(ToNativePath(file.GetPath().Str()).c_str());
    }

    // The column is on the heap: tests either pass it to AddColumn and never delete it, or hold it
    // in a unique_ptr. The reference to an array of five takes only four characters plus the
    // terminator, so a shorter literal such as "int" does not compile.
    static CNRFormColumnInfo* Column(const char* name, const char (&type)[5], LONG length) {
        auto* column = new CNRFormColumnInfo;
        column->SetColumnName(name);
        column->SetTableName("orders");
        column->SetDataType(MakeCode(type));
        column->SetLength(length);
        return column;
    }
};

TEST_F(NewRecordFormTest, DefaultsComeFromTheSnippetsAndStrings) {
    {
        CFormInfo bare;
        EXPECT_TRUE(bare.GetColumns().IsEmpty());
        EXPECT_EQ(Str(bare.GetHeaderHtml()), "");
        EXPECT_EQ(Str(bare.GetButtonTitles().GetSaveTitle()), "Save");
        EXPECT_EQ(Str(bare.GetButtonTitles().GetResetTitle()), "Reset Values");
        const CPageFormat& format = bare.GetPageFormat();
        EXPECT_EQ(Str(format.m_strBorderWidth), "0");
        EXPECT_EQ(Str(format.m_strCellSpacing), "default");
        EXPECT_EQ(Str(format.m_strBorderColor), "default");
    }
    // Has to exist before the form is built, since nothing is set on the form afterwards and its
    // texts must come from the snippets.
    ShippedBuilderSnippets snippets;
    CFormInfo form;
    EXPECT_EQ(Str(form.GetHeaderHtml()), Str(GetSnippetText(9001)));
    EXPECT_EQ(Str(form.GetFooterHtml()), Str(GetSnippetText(9000)));
    EXPECT_EQ(Str(form.GetResponseHtml()), Str(GetSnippetText(9002)));
    EXPECT_NE(Str(form.GetHeaderHtml()).find("New Record"), std::string::npos);
    EXPECT_FALSE(form.GetResponseHtml().IsEmpty());
    EXPECT_FALSE(form.GetFooterHtml().IsEmpty());
}

TEST_F(NewRecordFormTest, StoredPageFormatIsReadWhileTheOptionIsOn) {
    ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
    RegisterRegistryStrings();
    ApplicationProfileStore app;
    const char* section = "Record Builder Page Format";
    ASSERT_TRUE(app.WriteProfileString(section, "Border Width", "3"));
    ASSERT_TRUE(app.WriteProfileString(section, "Cell Spacing", "2"));
    ASSERT_TRUE(app.WriteProfileString(section, "Border Color", "red"));
    // The option counts as on when the value is missing or is 1. A stored 0 or 2 turns it off, and
    // the form then shows border "0" although "3" is still in the profile.
    const struct {
        bool present;
        DWORD value;
        const char* border;
    } gates[] = {{false, 0, "3"}, {true, 1, "3"}, {true, 0, "0"}, {true, 2, "0"}};
    for (const auto& gate : gates) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kGeneralOptions, &key), ERROR_SUCCESS);
        if (gate.present)
            RegSetValueExA(key, "SaveTableSettings", 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&gate.value), sizeof gate.value);
        else
            RegDeleteValueA(key, "SaveTableSettings");
        RegCloseKey(key);
        CFormInfo form;
        const CPageFormat& format = form.GetPageFormat();
        EXPECT_EQ(Str(format.m_strBorderWidth), gate.border) << gate.present << gate.value;
        const bool on = std::string(gate.border) == "3";
        EXPECT_EQ(Str(format.m_strCellSpacing), on ? "2" : "default");
        EXPECT_EQ(Str(format.m_strBorderColor), on ? "red" : "default");
        // Not written to the profile above, so it stays at "default" even while the option is on.
        EXPECT_EQ(Str(format.m_strCellPadding), "default");
    }
}

TEST_F(NewRecordFormTest, InitDefaultsByDataType) {
    // Number, date and time types have sizes of their own. For "vcha" and "text" the length
    // decides: the width is the length up to 40 and the maximum is the full length, so 255 gives
    // 40 and 255. Length 0 is treated as no limit and gives 40 with the largest LONG. "blob" gets
    // 1 and 1 in spite of its length 10.
    const struct {
        const char type[5];
        LONG length;
        short input;
        short width;
        LONG maxLength;
        BOOL multiLine;
    } cases[] = {
        {"long", 0, cb::kInputText, 10, 30, FALSE},
        {"mone", 0, cb::kInputText, 10, 30, FALSE},
        {"date", 0, cb::kInputText, 10, 20, FALSE},
        {"time", 0, cb::kInputText, 12, 15, FALSE},
        {"tims", 0, cb::kInputText, 23, 36, FALSE},
        {"vcha", 255, cb::kInputText, 40, 255, FALSE},
        {"vcha", 0, cb::kInputText, 40, 2147483647, FALSE},
        {"text", 25, cb::kInputText, 25, 25, FALSE},
        {"vcha", 40, cb::kInputText, 40, 40, FALSE},
        {"lcha", 10, cb::kInputText, 10, 10, TRUE},
        {"blob", 10, cb::kInputText, 1, 1, FALSE},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CNRFormColumnInfo> column(Column("order_line_no", c.type, c.length));
        column->InitDefaults();
        const CTextOptions& options = column->GetTextOptions();
        EXPECT_EQ(column->GetInputType(), c.input) << c.type << c.length;
        EXPECT_EQ(options.m_nWidth, c.width) << c.type << c.length;
        EXPECT_EQ(options.m_nMaxLength, c.maxLength) << c.type << c.length;
        EXPECT_EQ(options.m_bMultiLine, c.multiLine) << c.type;
        EXPECT_EQ(options.m_nRows, c.multiLine ? 3 : 1) << c.type;
        // Made from the name "order_line_no": underscores turn into spaces and the first letter
        // becomes a capital, whatever the type.
        EXPECT_EQ(Str(column->GetFieldTitle()), "Order line no");
    }

    std::unique_ptr<CNRFormColumnInfo> flag(Column("paid", "bool", 1));
    // A selected entry is put in first to show that InitDefaults replaces the list: appending
    // would give three entries, not two.
    flag->GetValueList().AddTail(new CFieldValue("old", "x", TRUE));
    flag->InitDefaults();
    EXPECT_EQ(flag->GetInputType(), cb::kInputRadioButtons);
    ASSERT_EQ(flag->GetValueList().GetCount(), 2);
    const auto* yes = static_cast<CFieldValue*>(flag->GetValueList().GetHead());
    const auto* no = static_cast<CFieldValue*>(flag->GetValueList().GetTail());
    EXPECT_EQ(Str(yes->m_strLabel), "true");
    EXPECT_EQ(Str(yes->m_strValue), "1");
    EXPECT_EQ(Str(no->m_strLabel), "false");
    EXPECT_EQ(Str(no->m_strValue), "0");
    EXPECT_FALSE(yes->m_bSelected || no->m_bSelected);

    // A stored title wins over the catalogue's; the catalogue's over the made one.
    std::unique_ptr<CNRFormColumnInfo> titled(Column("cust_no", "long", 0));
    titled->SetFieldTitle("Customer");
    titled->InitDefaults();
    EXPECT_EQ(Str(titled->GetFieldTitle()), "Customer");
    // Stored only now, so the second InitDefaults on the same column shows the record replacing a
    // title that is already set.
    ASSERT_TRUE(WritePreferenceFieldRecord("orders", "cust_no", "Client number"));
    titled->InitDefaults();
    EXPECT_EQ(Str(titled->GetFieldTitle()), "Client number");
}

TEST_F(NewRecordFormTest, CatalogueColumnsDeclaredNotNullStartRequired) {
    CColumnInfo record;
    record.m_strColumnName = "qty";
    record.m_strTableName = "orders";
    record.m_strOwner = "shop";
    record.m_dwType = MakeCode("long");
    record.m_nLength = 4;
    record.m_strNote = "Quantity";
    // The catalogue says whether a column may be null, the form whether it must be filled, so the
    // flag is turned round: FALSE gives both NotNull and Required.
    record.m_bNullable = FALSE;
    CNRFormColumnInfo column;
    column.CopyFromCatalogue(record);
    EXPECT_EQ(Str(column.GetQualifiedTable()), "shop.orders");
    EXPECT_EQ(column.GetDataType(), MakeCode("long"));
    EXPECT_EQ(column.GetLength(), 4);
    EXPECT_TRUE(column.GetNotNull());
    EXPECT_TRUE(column.GetRequired());
    EXPECT_EQ(Str(column.GetFieldTitle()), "Quantity");
}

TEST_F(NewRecordFormTest, FormRoundTripsThroughTheAction) {
    CFormInfo form;
    CNRFormColumnInfo* name = Column("name", "vcha", 30);
    name->SetOwner("shop");
    // Has to come before the settings below. For length 30 it sets both width and maximum to 30,
    // so a later call would overwrite the larger maximum given here.
    name->InitDefaults();
    name->SetRequired(TRUE);
    name->SetNotNull(TRUE);
    name->GetTextOptions().m_strDefault = "anon";
    name->GetTextOptions().m_bPassword = TRUE;
    name->GetTextOptions().m_nMaxLength = 2147483647;
    form.AddColumn(name);
    CNRFormColumnInfo* kind = Column("kind", "vcha", 5);
    kind->SetInputType(cb::kInputPopupMenu);
    kind->GetValueList().AddTail(new CFieldValue("Big", "B", TRUE));
    kind->GetValueList().AddTail(new CFieldValue("Small", "S"));
    // Filled although the column is a popup menu, to show that checkbox values are stored for
    // other input types too.
    kind->GetCheckboxValues().m_strCheckedValue = "Y";
    kind->GetCheckboxValues().m_bChecked = TRUE;
    form.AddColumn(kind);
    CNRFormColumnInfo* stamp = Column("stamp", "tims", 0);
    stamp->SetUserEntersValue(FALSE);
    stamp->SetFixedValueKind(kFixedSqlStatement);
    stamp->SetFixedValue("select now()");
    form.AddColumn(stamp);
    // Well over the 127 characters allowed for the column texts tested below; a button title is
    // stored at full length.
    form.GetButtonTitles().SetSaveTitle(CString('s', 300));
    form.GetPageFormat().m_strBackgroundColor = "#eee";
    form.SetResponseHtml("Thanks");

    TInsertGroupSpecification action;
    CString tooLong;
    ASSERT_TRUE(form.WriteToAction(action, TRUE, &tooLong));
    CText text;
    action.GetInsertResponse(text);
    EXPECT_STREQ(text.GetString(), "Thanks");

    CFormInfo back;
    // Emptied so that the two reads can be told apart: ReadFromAction leaves the response alone,
    // and ReadPagesFromAction brings it in.
    back.SetResponseHtml("");
    back.ReadFromAction(action);
    EXPECT_EQ(Str(back.GetResponseHtml()), "");
    back.ReadPagesFromAction(action);
    EXPECT_EQ(Str(back.GetResponseHtml()), "Thanks");
    ASSERT_EQ(back.GetColumns().GetCount(), 3);
    const CNRFormColumnInfo* n = back.FindColumn("name");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(back.FindColumn("NAME"), nullptr);
    EXPECT_EQ(Str(n->GetQualifiedTable()), "shop.orders");
    EXPECT_TRUE(n->GetRequired());
    EXPECT_FALSE(n->GetNotNull());  // not kept in the action
    EXPECT_EQ(Str(n->GetFieldTitle()), "Name");
    EXPECT_EQ(n->GetTextOptions().m_nWidth, 30);
    EXPECT_EQ(n->GetTextOptions().m_nMaxLength, 2147483647);
    EXPECT_TRUE(n->GetTextOptions().m_bPassword);
    EXPECT_EQ(Str(n->GetTextOptions().m_strDefault), "anon");
    const CNRFormColumnInfo* k = back.FindColumn("kind");
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->GetInputType(), cb::kInputPopupMenu);
    ASSERT_EQ(k->GetValueList().GetCount(), 2);
    const auto* big = static_cast<const CFieldValue*>(k->GetValueList().GetHead());
    EXPECT_EQ(Str(big->m_strLabel), "Big");
    EXPECT_EQ(Str(big->m_strValue), "B");
    EXPECT_TRUE(big->m_bSelected);
    EXPECT_EQ(Str(k->GetCheckboxValues().m_strCheckedValue), "Y");
    EXPECT_TRUE(k->GetCheckboxValues().m_bChecked);
    const CNRFormColumnInfo* s = back.FindColumn("stamp");
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->GetUserEntersValue());
    EXPECT_EQ(s->GetFixedValueKind(), kFixedSqlStatement);
    EXPECT_EQ(Str(s->GetFixedValue()), "select now()");
    EXPECT_EQ(Str(back.GetButtonTitles().GetSaveTitle()), Str(CString('s', 300)));
    EXPECT_EQ(Str(back.GetPageFormat().m_strBackgroundColor), "#eee");
    EXPECT_EQ(Str(back.GetPageFormat().m_strBorderWidth), "0");
}

TEST_F(NewRecordFormTest, TextsLongerThanAFieldAreRefusedNotCut) {
    // The two sides of the limit: 127 characters are stored, 128 are refused.
    const CString longText(static_cast<char>('x'), 128);
    const CString fits(static_cast<char>('x'), 127);
    // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
    // a type of its own and the list has no common element type to deduce.
    auto setters = {
        +[](CFormInfo& form, const CString& text) { form.FindColumn("a")->SetFieldTitle(text); },
        +[](CFormInfo& form, const CString& text) { form.FindColumn("a")->SetFixedValue(text); },
        +[](CFormInfo& form, const CString& text) {
            form.FindColumn("a")->GetTextOptions().m_strDefault = text;
        },
        +[](CFormInfo& form, const CString& text) {
            static_cast<CFieldValue*>(form.FindColumn("a")->GetValueList().GetHead())->m_strValue =
                text;
        },
        +[](CFormInfo& form, const CString& text) {
            form.GetPageFormat().m_strBackgroundColor = text;
        },
    };
    for (auto set : setters) {
        CFormInfo form;
        CNRFormColumnInfo* column = Column("a", "vcha", 5);
        column->GetValueList().AddTail(new CFieldValue("l", "v"));
        form.AddColumn(column);
        TInsertGroupSpecification action;
        set(form, fits);
        CString tooLong;
        ASSERT_TRUE(form.WriteToAction(action, FALSE, &tooLong));
        TInsertColumnInfoArray before;
        action.GetInsertColumns(before);
        set(form, longText);
        // Makes a partial write visible: the form now has two columns, so if the refused write had
        // stored them, the action would hold two instead of one.
        form.AddColumn(Column("b", "long", 0));
        EXPECT_FALSE(form.WriteToAction(action, FALSE, &tooLong));
        EXPECT_EQ(Str(tooLong), Str(longText));
        TInsertColumnInfoArray after;
        action.GetInsertColumns(after);
        EXPECT_EQ(after.GetCount(), before.GetCount());
    }
}

TEST_F(NewRecordFormTest, ReadingCleansNamesAndDropsForeignValues) {
    TInsertGroupSpecification action;
    TInsertColumnInfoArray columns;
    TInsertColumnRec record = EmptyRecord<TInsertColumnRec>();
    // Quotes around a name are dropped on reading, and so is an owner in front of the table name:
    // these become "order id", "orders" and "shop".
    StoreFieldText(record.columnName, "\"order id\"");
    StoreFieldText(record.tableName, "shop.'orders'");
    StoreFieldText(record.tableOwner, "'shop'");
    record.userInput = 0xFFFFFFFF;  // -1: not set
    record.required = 2;
    record.checked = 0;
    columns.Append(record);
    action.SetInsertColumns(&columns);
    TFieldValueInfoArray values;
    TInsertFieldValueRec value = EmptyRecord<TInsertFieldValueRec>();
    StoreFieldText(value.columnName, "order id");
    StoreFieldText(value.name, "One");
    values.Append(value);
    StoreFieldText(value.columnName, "ORDER ID");
    values.Append(value);
    StoreFieldText(value.columnName, "gone");
    values.Append(value);
    action.SetFieldValues(&values);

    CFormInfo form;
    form.ReadFromAction(action);
    ASSERT_EQ(form.GetColumns().GetCount(), 1);
    const CNRFormColumnInfo* column = form.FindColumn("order id");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(Str(column->GetTableName()), "orders");
    EXPECT_EQ(Str(column->GetOwner()), "shop");
    EXPECT_FALSE(column->GetUserEntersValue());
    EXPECT_TRUE(column->GetRequired());
    // Only the first value is kept: it matches the name once the quotes are gone, while "ORDER ID"
    // differs in case and "gone" names no column.
    EXPECT_EQ(column->GetValueList().GetCount(), 1);
}

TEST_F(NewRecordFormTest, FieldNamesAreDerivedOncePerForm) {
    // Blanks, hyphens and percent signs are removed, underscores stay, and an empty result becomes
    // "field". Names that clash, without regard to case, get a number: "a b" gives "ab", "ab" then
    // gives "ab_1", "AB" finds "ab" and "ab_1" taken and becomes "AB_2", and "ab_1" becomes
    // "ab_1_1".
    const struct {
        std::vector<const char*> columns;
        std::vector<const char*> names;
    } cases[] = {
        {{"Order-ID", "OrderID"}, {"OrderID", "OrderID_1"}},
        {{"order id", "order_id"}, {"orderid", "order_id"}},
        {{"a b", "ab", "AB", "ab_1"}, {"ab", "ab_1", "AB_2", "ab_1_1"}},
        {{"-", "%"}, {"field", "field_1"}},
    };
    for (const auto& c : cases) {
        CFormInfo form;
        for (const char* name : c.columns)
            form.AddColumn(Column(name, "vcha", 5));
        CStringArray names;
        MakeFormFieldNames(form, names);
        ASSERT_EQ(names.GetSize(), static_cast<INT_PTR>(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(Str(names[static_cast<INT_PTR>(i)]), c.names[i]) << c.columns[i];
    }
}

}  // namespace
