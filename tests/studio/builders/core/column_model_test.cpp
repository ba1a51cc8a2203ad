/*
 * Pins the field settings, HTML and tag texts that a builder column produces. Each test constructs
 * columns from table, name, size and type code, adjusts their public members and compares the
 * results. Case tables hold type, operator and format codes as text, which ColumnCode packs into
 * numbers. Some writers append to the string they are given and others replace it; strings filled
 * beforehand, such as "before|" or "old", tell the two apart. The preferences file is deleted
 * around each test because a label stored there overrides the others.
 */
#include "studio/builders/core/column_model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/paths.h"
#include "studio/shell/core/builder_field_settings.h"
#include "studio/shell/core/preferences_file.h"
#include "studio/workspace/core/table_column_info.h"

namespace {

using corvane::builders::MakeCode;

// The four-character code of a text of four characters.
DWORD ColumnCode(const char* text) {
    // The first character ends up in the highest byte: "long" gives 0x6C6F6E67. This has to agree
    // with MakeCode, as both feed the same constructor argument. The text needs at least four
    // characters, and the BYTE cast keeps a character above 0x7F from spreading its sign over the
    // bytes already packed.
    DWORD code = 0;
    for (int i = 0; i < 4; ++i)
        code = (code << 8) | static_cast<BYTE>(text[i]);
    return code;
}

void RemovePreferences() {
    CPreferencesFile file;
    // A missing file is fine here, so the result isn't looked at.
    std::remove(ToNativePath(file.GetPath().Str()).c_str());
}

class BuilderColumnTest : public ::testing::Test {
protected:
    void SetUp() override { RemovePreferences(); }
    void TearDown() override { RemovePreferences(); }
};

// Covers the order in which label sources win: a stored preference, then the record's note, then
// the column name. A name from a CColumnInfo is turned into words, "order_date" to "Order date",
// while a name passed as an argument stays as it is.
TEST_F(BuilderColumnTest, LabelsComeFromTheStoredRecordOrTheName) {
    CColumnInfo record;
    record.m_strColumnName = "order_date";
    record.m_strTableName = "orders";
    record.m_dwType = MakeCode("date");
    EXPECT_EQ(TColumnInfo(record).m_strLabel, "Order date");
    record.m_strNote = "Ordered on";
    EXPECT_EQ(TColumnInfo(record).m_strLabel, "Ordered on");

    EXPECT_EQ(TColumnInfo("orders", "order_date", 0, MakeCode("date"), FALSE).m_strLabel,
              "order_date");
    EXPECT_EQ(TColumnInfo("orders", "", 0, MakeCode("date"), FALSE).m_strLabel, "");

    // The label is settled during construction, so the preference has to be written before the
    // next columns are made.
    ASSERT_TRUE(WritePreferenceFieldRecord("orders", "order_date", "Date of order"));
    EXPECT_EQ(TColumnInfo("orders", "order_date", 0, MakeCode("date"), FALSE).m_strLabel,
              "Date of order");
    // The record still carries the note "Ordered on", which shows that the stored label beats it.
    EXPECT_EQ(TColumnInfo(record).m_strLabel, "Date of order");
}

// For the sized text types the width follows the size up to 40, while the maximum length takes the
// full size: 12 gives 12 and 12, 255 gives 40 and 255. Size 0 gives width 40 and the largest LONG
// as maximum length. The numeric, date and time types have fixed widths and start with "iseq", the
// text types with "swth". Input kind 4, given to "bool" only, is the radio button kind.
TEST_F(BuilderColumnTest, TypesSetTheirFieldDefaults) {
    const struct {
        const char* type;
        LONG size;
        LONG input;
        short width;
        LONG maxLength;
        short rows;
        BOOL multiLine;
        const char* op;
    } cases[] = {
        {"long", 0, 0, 10, 30, 1, FALSE, "iseq"},
        {"mone", 8, 0, 10, 30, 1, FALSE, "iseq"},
        {"date", 0, 0, 10, 20, 1, FALSE, "iseq"},
        {"time", 0, 0, 12, 15, 1, FALSE, "iseq"},
        {"tims", 0, 0, 23, 36, 1, FALSE, "iseq"},
        {"vcha", 255, 0, 40, 255, 1, FALSE, "swth"},
        {"vcha", 0, 0, 40, 2147483647, 1, FALSE, "swth"},
        {"text", 12, 0, 12, 12, 1, FALSE, "swth"},
        {"lcha", 0, 0, 40, 2147483647, 3, TRUE, "swth"},
        {"bool", 1, 4, 1, 1, 1, FALSE, "iseq"},
        {"biny", 16, 0, 1, 1, 1, FALSE, "iseq"},
    };
    for (const auto& c : cases) {
        TColumnInfo column("t", "c", c.size, ColumnCode(c.type), 0);
        EXPECT_EQ(column.m_nInputKind, c.input) << c.type;
        EXPECT_EQ(column.m_textOptions.GetWidth(), c.width) << c.type << c.size;
        EXPECT_EQ(column.m_textOptions.m_nMaxLength, c.maxLength) << c.type << c.size;
        EXPECT_EQ(column.m_textOptions.GetRows(), c.rows) << c.type;
        EXPECT_EQ(column.m_textOptions.m_bMultiLine, c.multiLine) << c.type;
        CString op;
        CString name = "c";
        column.GetOperatorText(op, name);
        EXPECT_EQ(op, c.op) << c.type;
    }
}

// The three buttons come from the type, as the test adds no choices. With no current value none is
// checked, and the empty value of the third stands for neither true nor false. The text already in
// the output is replaced.
TEST_F(BuilderColumnTest, BooleanColumnsOfferThreeUnselectedRadioButtons) {
    TColumnInfo column("t", "active flag", 1, MakeCode("bool"), FALSE);
    CString name = "active flag";
    CString out = "gone";
    column.WriteRadioButtons(out, name, nullptr);
    EXPECT_EQ(out,
              "\r\n<input name=\"activeflag\" type=radio value=\"1\" >True"
              "\r\n<input name=\"activeflag\" type=radio value=\"0\" >False"
              "\r\n<input name=\"activeflag\" type=radio value=\"\" >Ignore");
    // The space is removed in the caller's own string, not just in the output.
    EXPECT_EQ(name, "activeflag");
}

// An empty owner adds no dot to the qualified table. The field name joins table and column and
// leaves the owner out even when one is set. A null label becomes an empty text.
TEST_F(BuilderColumnTest, NamesAndQuoting) {
    TColumnInfo column("EMP", "EMPNO", 0, MakeCode("long"), TRUE);
    EXPECT_EQ(column.GetQualifiedTable(), "EMP");
    column.m_strTableOwner = "SCOTT";
    EXPECT_EQ(column.GetQualifiedTable(), "SCOTT.EMP");
    EXPECT_EQ(column.GetFieldName(), "EMP_EMPNO");
    column.SetLabel(nullptr);
    EXPECT_EQ(column.m_strLabel, "");

    const struct {
        const char* type;
        int quotes;
    } cases[] = {{"long", 0}, {"dobl", 0}, {"bool", 0}, {"deci", 0}, {"floa", 0}, {"mone", 0},
                 {"rowi", 0}, {"shor", 0}, {"vcha", 1}, {"date", 1}, {"tims", 1}, {"biny", 1}};
    for (const auto& c : cases) {
        // The type is changed on a finished column, so NeedsQuotes must look at the current type
        // on each call rather than at one remembered from construction.
        column.m_dwDataType = ColumnCode(c.type);
        EXPECT_EQ(column.NeedsQuotes(), c.quotes) << c.type;
    }
}

// Makes a column with choices L1, L2 and so on, whose values are 1, 2 and so on. Only the second
// is preselected, so a count of 0 or 1 gives a column without a preselected choice. The caller
// owns the column.
TColumnInfo* Choices(int count, LONG input) {
    auto* column = new TColumnInfo("t", "c", 10, MakeCode("vcha"), FALSE);
    column->m_nInputKind = input;
    for (int i = 1; i <= count; ++i) {
        CString value;
        value.Format("%d", i);
        column->m_lstFieldValues.AddTail(new CFieldValue("L" + value, value, i == 2));
    }
    return column;
}

// Input kind 1 is a drop-down, 2 a list box, 3 a checkbox and 4 radio buttons. Without a current
// value the preselected choice is marked directly. With one, each choice gets an IFEQUAL test
// against it instead, and the preselection no longer counts: L2 in the two-choice list box carries
// just the test. Radio buttons lose the space in their name; the other kinds here keep it.
TEST_F(BuilderColumnTest, ListFieldsMarkTheirChoices) {
    const struct {
        int count;
        LONG input;
        const char* current;
        const char* out;
    } cases[] = {
        {0, 1, nullptr, "<select name=\"my f\" SIZE=1></select>"},
        {2, 1, nullptr,
         "<select name=\"my f\" SIZE=1>\r\n<option value=\"1\" >L1\r\n<option value=\"2\" "
         "SELECTED>L2</select>"},
        {0, 2, nullptr, "<select name=\"my f\" size=0></select>"},
        {9, 2, nullptr, nullptr},
        {2, 2, "V",
         "<select name=\"my f\" size=2>\r\n<option value=\"1\" <@IFEQUAL V \"1\">SELECTED</@IF>>L1"
         "\r\n<option value=\"2\" <@IFEQUAL V \"2\">SELECTED</@IF>>L2</select>"},
        {1, 4, "V",
         "\r\n<input name=\"myf\" type=radio value=\"1\" "
         "<@IFEQUAL V \"1\">CHECKED</@IF>>L1"},
        {0, 3, nullptr, "<input name=\"my f\" type=checkbox value=\"1\" >"},
        {0, 3, "V",
         "<input name=\"my f\" type=checkbox value=\"1\" "
         "<@IFEQUAL V \"1\">CHECKED</@IF>>"},
        // A '%' that came with the current value is text, never a format directive.
        {1, 1, "%s%n%d",
         "<select name=\"my f\" SIZE=1>\r\n<option value=\"1\" <@IFEQUAL %s%n%d \"1\">"
         "SELECTED</@IF>>L1</select>"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TColumnInfo> column(Choices(c.count, c.input));
        // A new name for each case, because the radio button writer strips the string it is given.
        CString name = "my f";
        CString out = "before|";
        column->WriteValueField(out, name, c.current);
        // The nine-choice case compares only the opening tag: the box is sized by its number of
        // choices, 0 or 2 in the other cases, but nine choices give 6.
        if (c.out == nullptr)
            EXPECT_EQ(out.Find("before|<select name=\"my f\" size=6>\r\n"), 0);
        else
            EXPECT_EQ(out, CString("before|") + c.out) << c.count << " " << c.input;
    }
    std::unique_ptr<TColumnInfo> checked(Choices(0, 3));
    // The flag matters when no current value is passed; it adds a plain "checked" instead of a
    // test.
    checked->m_checkboxValues.m_bChecked = TRUE;
    CString out;
    checked->WriteCheckbox(out, "f", nullptr);
    EXPECT_EQ(out, "<input name=\"f\" type=checkbox value=\"1\" checked>");
}

// A null current value shows the default text, and a given value takes its place. Each call
// replaces the output, so the string isn't emptied in between.
TEST_F(BuilderColumnTest, TextFieldsShowTheValueOrTheDefaultText) {
    TColumnInfo column("t", "c", 20, MakeCode("vcha"), FALSE);
    column.m_textOptions.m_strDefault = "dflt";
    CString name = "a-b";
    CString out;
    column.WriteTextField(out, name, nullptr);
    EXPECT_EQ(out, "<input name=\"ab\" type=\"text\" size=\"20\" maxlength=\"20\" value=\"dflt\">");
    column.m_textOptions.m_bPassword = TRUE;
    column.WriteTextField(out, name, "v");
    EXPECT_EQ(out,
              "<input name=\"ab\" type=\"password\" size=\"20\" maxlength=\"20\" value=\"v\">");
    // The password flag is still set here, so this also shows that multi-line wins over it. The
    // width becomes the column count and the maximum length is dropped.
    column.m_textOptions.m_bMultiLine = TRUE;
    column.m_textOptions.SetRows(4);
    column.WriteTextField(out, name, nullptr);
    EXPECT_EQ(out, "<textarea name=\"ab\" rows=\"4\" cols=\"20\" wrap=\"soft\">dflt</textarea>");
    // The tag goes into the textarea with its quotes unchanged; encoding them would alter the tag.
    column.WriteTextField(out, name, "<@COLUMN \"t.c\">");
    EXPECT_EQ(out,
              "<textarea name=\"ab\" rows=\"4\" cols=\"20\" wrap=\"soft\"><@COLUMN "
              "\"t.c\"></textarea>");
}

// The number column offers six comparisons with "iseq" selected; the text column adds three text
// matches and selects "swth". The menu's name comes from the argument plus "_op", not from the
// column, which is why column "n" also writes "qty_op".
TEST_F(BuilderColumnTest, OperatorMenusDependOnTheType) {
    TColumnInfo number("t", "qty", 0, MakeCode("long"), FALSE);
    CString name = "q ty";
    CString out = ">";
    number.WriteOperatorMenu(out, name);
    EXPECT_EQ(name, "qty");
    EXPECT_EQ(out,
              ">"
              "<select name=\"qty_op\" size=1><option value = \"iseq\" selected>="
              "\r\n<option value = \"isnt\">!=\r\n<option value = \"gthn\">&gt;"
              "\r\n<option value = \"lthn\">&lt;\r\n<option value = \"gteq\">&gt;="
              "\r\n<option value = \"lteq\">&lt;=</select>");
    TColumnInfo text("t", "n", 10, MakeCode("vcha"), FALSE);
    // The menu writer appends, so the first menu has to be cleared away.
    out.Empty();
    text.WriteOperatorMenu(out, name);
    EXPECT_EQ(out,
              "<select name=\"qty_op\" size=1><option value = \"iseq\">="
              "\r\n<option value = \"isnt\">!=\r\n<option value = \"gthn\">&gt;"
              "\r\n<option value = \"lthn\">&lt;\r\n<option value = \"gteq\">&gt;="
              "\r\n<option value = \"lteq\">&lt;="
              "\r\n<option value = \"swth\" selected>Begins With"
              "\r\n<option value = \"ewth\">Ends With"
              "\r\n<option value = \"cont\">Contains</select>");
}

// Operator codes pass through as text, except that "usop" reads the argument "qty_op", the name an
// operator menu gives its field, and "isin", "iemp" and "nemp" give an empty text. The old output
// is replaced in each case.
TEST_F(BuilderColumnTest, CriterionTexts) {
    TColumnInfo column("t", "qty", 0, MakeCode("long"), FALSE);
    const struct {
        const char* op;
        const char* text;
    } operators[] = {
        {"iseq", "iseq"}, {"cont", "cont"}, {"nnul", "nnul"}, {"usop", "<@ARG qty_op>"},
        {"isin", ""},     {"iemp", ""},     {"nemp", ""}};
    for (const auto& c : operators) {
        column.m_dwOperator = ColumnCode(c.op);
        CString name = "q-ty";
        CString out = "old";
        column.GetOperatorText(out, name);
        EXPECT_EQ(out, c.text) << c.op;
    }
    CString name = "q ty";
    CString out = "old";
    column.GetValueText(out, name);
    EXPECT_EQ(out, "<@ARG qty>");
    // With user entry off, the value source decides: 2 refers to the result of an action named
    // after the field, "qty_SQL", and 0 uses the text in m_strValue.
    column.m_bUserEntersValue = FALSE;
    column.m_nValueSource = 2;
    column.GetValueText(out, name);
    EXPECT_EQ(out, "<@ACTIONRESULT qty_SQL 1>");
    column.m_nValueSource = 0;
    column.m_strValue = "42";
    out.Empty();
    column.GetValueText(out, name);
    EXPECT_EQ(out, "42");
}

// The apostrophe in the table name must come out as a tag wherever the column is named. An image
// path is joined with a single slash, so "img" and "img/" give the same address, and an empty path
// adds none. Kind "ldtl" ignores the multi-line flag and writes the closing link tag but no
// opening one. An unknown kind adds nothing, even with a format set.
TEST_F(BuilderColumnTest, DisplayValues) {
    const struct {
        const char* kind;
        const char* format;
        BOOL multiLine;
        const char* prefix;
        const char* out;
    } cases[] = {
        {"ntxt", "", FALSE, "", "<@COLUMN \"O<@SQ>Brien.c\">"},
        {"ntxt", "date", TRUE, "",
         "<@COLUMN \"O<@SQ>Brien.c\" ENCODING=MULTILINE FORMAT=\"datetime:@@dateFormat\">"},
        {"html", "", FALSE, "", "<@COLUMN \"O<@SQ>Brien.c\" ENCODING=NONE>"},
        {"html", "", TRUE, "", "<@COLUMN \"O<@SQ>Brien.c\" ENCODING=MULTILINEHTML>"},
        {"imgu", "time", FALSE, "",
         "<img src=\"<@COLUMN \"O<@SQ>Brien.c\" FORMAT=\"datetime:@@timeFormat\">\">"},
        {"imgf", "", FALSE, "img", "<img src=\"img/<@COLUMN \"O<@SQ>Brien.c\" encoding=url>\">"},
        {"imgf", "stmp", FALSE, "img/",
         "<img src=\"img/<@COLUMN \"O<@SQ>Brien.c\" FORMAT=\"datetime:@@timeStampFormat\" "
         "encoding=url>\">"},
        {"imgf", "", FALSE, "", "<img src=\"<@COLUMN \"O<@SQ>Brien.c\" encoding=url>\">"},
        {"ldtl", "", TRUE, "", "<@COLUMN \"O<@SQ>Brien.c\"></a>"},
        {"lurl", "", FALSE, "",
         "<a href=\"<@COLUMN \"O<@SQ>Brien.c\">\"><@COLUMN \"O<@SQ>Brien.c\"></a>"},
        {"lurl", "nnco", FALSE, "",
         "<a href=\"<@COLUMN \"O<@SQ>Brien.c\" FORMAT=\"num:,,2,'@@decimalChar',,,'-',\">\">"
         "<@COLUMN \"O<@SQ>Brien.c\" FORMAT=\"num:,,2,'@@decimalChar',,,'-',\"></a>"},
        {"leml", "", FALSE, "",
         "<a href=\"mailto:<@COLUMN \"O<@SQ>Brien.c\">\"><@COLUMN \"O<@SQ>Brien.c\"></A>"},
        {"xxxx", "date", FALSE, "", ""},
    };
    for (const auto& c : cases) {
        TColumnInfo column("O'Brien", "c", 10, MakeCode("vcha"), FALSE);
        column.m_dwDisplayKind = ColumnCode(c.kind);
        // An empty format must become 0 here, because ColumnCode reads four characters and would
        // run past the end of an empty text.
        column.m_dwFormat = *c.format ? ColumnCode(c.format) : 0;
        column.m_bMultiLine = c.multiLine;
        column.m_strImagePath = c.prefix;
        column.m_strDecimalPlaces = "2";
        CString out = "|";
        column.WriteDisplayValue(out);
        EXPECT_EQ(out, CString("|") + c.out) << c.kind << " " << c.format;
    }
}

// The decimal places are copied into the third field of the number formats. "ncom" and "ccom" also
// fill the first two fields for thousands, while "ccom" and "cnco" add the currency character and
// replace the '-' with a currency and bracket text. An unknown code gives no attribute at all.
TEST_F(BuilderColumnTest, FormatAttributes) {
    const struct {
        const char* format;
        const char* out;
    } cases[] = {
        {"nnco", "FORMAT=\"num:,,3,'@@decimalChar',,,'-',\""},
        {"ncom", "FORMAT=\"num:3-*,'@@thousandsChar',3,'@@decimalChar',,,'-',\""},
        {"ccom",
         "FORMAT=\"num:3-*,'@@thousandsChar',3,'@@decimalChar','@@currencyChar',,"
         "'@@currencyChar(',)\""},
        {"cnco", "FORMAT=\"num:,,3,'@@decimalChar','@@currencyChar',,'@@currencyChar(',)\""},
        {"date", "FORMAT=\"datetime:@@dateFormat\""},
        {"time", "FORMAT=\"datetime:@@timeFormat\""},
        {"stmp", "FORMAT=\"datetime:@@timeStampFormat\""},
        {"none", ""},
    };
    for (const auto& c : cases) {
        TColumnInfo column("t", "c", 0, MakeCode("deci"), FALSE);
        column.m_dwFormat = ColumnCode(c.format);
        column.m_strDecimalPlaces = "3";
        CString out;
        column.GetFormatAttribute(out);
        EXPECT_EQ(out, c.out) << c.format;
    }
    // With an empty table name the tag holds the column alone, without a leading dot.
    TColumnInfo table("", "c", 0, MakeCode("deci"), FALSE);
    CString tag;
    table.GetUrlColumnTag(tag);
    EXPECT_EQ(tag, "<@COLUMN \"c\" ENCODING=URL>");
}

}  // namespace
