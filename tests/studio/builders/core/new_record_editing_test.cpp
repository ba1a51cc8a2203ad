/*
 * The tests run the New Record Builder's editing rules without opening a window. Columns are made
 * by hand, passed to the functions of corvane::builders, and the returned values or the changed
 * objects are compared with what the dialogs and the column list should hold. Most tests loop over
 * a table of cases and name the current one with SCOPED_TRACE, so a failure tells which row broke.
 * The fixture loads the current user's registry hive and registers the strings before each test,
 * then empties the form after it. Columns given to the form are released through it; those that
 * never enter it are deleted by the test.
 */
#include "studio/builders/core/new_record_editing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "builder_profile.h"
#include "platform/registry/registry.h"
#include "studio/builders/core/page_models.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace {

using corvane::test::kGeneralOptions;
namespace nb = corvane::builders;
using nb::CheckState;
using nb::DropRefusal;

// Packs four characters into one number, first character highest: "vcha" gives 0x76636861. The
// parameter type accepts only an array of five, that is four characters and the terminator, so a
// literal of another length does not compile. The casts through unsigned char stop a character
// above 127 from spreading its sign over the higher bytes.
DWORD FormCode(const char (&text)[5]) {
    return (static_cast<DWORD>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<DWORD>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<DWORD>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<DWORD>(static_cast<unsigned char>(text[3]));
}

// A catalogue column "name", "name!" (NOT NULL), or a special one by its kind.
struct ColumnSpec {
    const char* name;
    // Holds either a four-character type code from FormCode or one of the kColumnKind constants
    // that mark a special column.
    DWORD type;
    bool notNull = false;
    // Null and an empty text differ: null takes the entry's table name, while an empty text makes
    // a column without a table, as the "loose" one below.
    const char* table = nullptr;  // the entry's table when null
};

// Adds one table entry with its columns to the clipboard. Each call appends, so calling it twice
// on one clipboard makes a drag of two tables.
void Fill(TDSInfoClipboard& clipboard, const char* owner, const char* table,
          const std::vector<ColumnSpec>& columns) {
    CTableInfo info;
    info.SetName(table);
    info.SetOwner(owner);
    clipboard.AddTableEntry(&info);
    // The columns go onto the entry fetched back from the clipboard and not onto info, which is a
    // local that ends with this call. The new entry is the last one.
    CTableInfo* entry = clipboard.GetAt(clipboard.GetCount() - 1);
    for (const ColumnSpec& spec : columns) {
        auto* column = new CColumnInfo;
        column->SetColumnName(spec.name);
        column->SetTableName(spec.table != nullptr ? spec.table : table);
        column->SetOwner(owner);
        column->SetType(spec.type);
        column->m_nLength = 20;
        // The catalogue flag has the opposite sense of the spec's notNull.
        column->m_bNullable = spec.notNull ? FALSE : TRUE;
        entry->AddColumn(column);
    }
}

// Returns a new column that the caller must either add to a form or delete. The defaults describe
// a user-entered column that is neither required nor NOT NULL.
CNRFormColumnInfo* FormColumn(const char* owner, const char* table, const char* name,
                              bool user = true, bool required = false, bool notNull = false) {
    auto* column = new CNRFormColumnInfo;
    column->SetOwner(owner);
    column->SetTableName(table);
    column->SetColumnName(name);
    column->SetUserEntersValue(user ? TRUE : FALSE);
    column->SetRequired(required ? TRUE : FALSE);
    column->SetNotNull(notNull ? TRUE : FALSE);
    return column;
}

// Turns the list into comparable texts: the row text the builder produces, with a star added for a
// required column, as in "products.id*". The star is only this helper's mark.
std::vector<std::string> ColumnRows(const CObList& columns) {
    std::vector<std::string> rows;
    // GetNext returns the current column and moves pos forward, so the loop has no step of its
    // own.
    for (POSITION pos = columns.GetHeadPosition(); pos != nullptr;) {
        const auto* column = static_cast<const CNRFormColumnInfo*>(columns.GetNext(pos));
        std::string row = nb::FormColumnRowText(*column).GetString();
        if (column->GetRequired())
            row += "*";
        rows.push_back(row);
    }
    return rows;
}

// The form is shared by the tests' helpers only within one test, since gtest builds a new fixture
// object for each.
class NewRecordEditing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        RegisterRegistryStrings();
    }
    // Frees the columns still held by the form, including those the drop functions added.
    void TearDown() override { form.DeleteColumns(); }
    CFormInfo form;
};

// The drop rules: one table (with or without owner), each column once, special and table-less
// columns skipped, rows at the drop row and after, NOT NULL making a column required.
TEST_F(NewRecordEditing, DroppedColumnsEnterTheFormByTheListRules) {
    const DWORD vcha = FormCode("vcha");
    // The held columns are in the form before the drop, and rows is the full list expected after
    // it. For a refusal, firstRow and added stay 0 and rows repeats the held columns, which proves
    // that the list was left alone.
    struct Case {
        const char* name;
        std::vector<CNRFormColumnInfo*> held;
        const char* owner;
        const char* table;
        std::vector<ColumnSpec> dropped;
        int dropRow;
        DropRefusal refusal;
        int firstRow;
        int added;
        bool duplicate;
        std::vector<std::string> rows;
    };
    // Dropping b and c at row 1 of a, d gives a, b, c, d with firstRow 1. Row 7 of a one-row list
    // is past the end, so the column lands at row 1. With Name held, dropping id, name and price
    // adds two and reports the duplicate. Table and owner names also match without regard to case,
    // yet a new row keeps the spelling it was dropped with. The held pointers are created once
    // with the table, so each case can run only once.
    const std::vector<Case> cases = {
        {"whole table into an empty form",
         {},
         "",
         "products",
         {{"id", FormCode("long"), true}, {"name", vcha}, {"price", FormCode("deci")}},
         0,
         DropRefusal::kNone,
         0,
         3,
         false,
         {"products.id*", "products.name", "products.price"}},
        {"special and table-less columns skipped",
         {},
         "",
         "products",
         {{"sep", kColumnKindSeparator},
          {"id", FormCode("long")},
          {"expr", kColumnKindCustom},
          {"v", kColumnKindVariable},
          {"loose", vcha, false, ""}},
         0,
         DropRefusal::kNone,
         0,
         1,
         false,
         {"products.id"}},
        {"inserted before the drop row in drag order",
         {FormColumn("", "products", "a"), FormColumn("", "products", "d")},
         "",
         "PRODUCTS",
         {{"b", vcha}, {"c", vcha}},
         1,
         DropRefusal::kNone,
         1,
         2,
         false,
         {"products.a", "PRODUCTS.b", "PRODUCTS.c", "products.d"}},
        {"below the last row appends",
         {FormColumn("", "products", "a")},
         "",
         "products",
         {{"b", vcha}},
         7,
         DropRefusal::kNone,
         1,
         1,
         false,
         {"products.a", "products.b"}},
        {"one duplicate of three, case ignored",
         {FormColumn("", "products", "Name")},
         "",
         "products",
         {{"id", vcha}, {"name", vcha}, {"price", vcha}},
         1,
         DropRefusal::kNone,
         1,
         2,
         true,
         {"products.Name", "products.id", "products.price"}},
        {"the same owner's table is the list's table",
         {FormColumn("sales", "orders", "id")},
         "SALES",
         "orders",
         {{"total", vcha}},
         1,
         DropRefusal::kNone,
         1,
         1,
         false,
         {"orders.id", "orders.total"}},
        {"another owner's table is refused",
         {FormColumn("sales", "orders", "id")},
         "archive",
         "orders",
         {{"total", vcha}},
         1,
         DropRefusal::kOtherTable,
         0,
         0,
         false,
         {"orders.id"}},
        {"a second table is refused",
         {FormColumn("", "products", "id")},
         "",
         "customers",
         {{"name", vcha}},
         0,
         DropRefusal::kOtherTable,
         0,
         0,
         false,
         {"products.id"}},
        {"a name longer than its field is refused",
         {},
         "",
         "products",
         {{"id", vcha}, {"x", vcha}},
         0,
         DropRefusal::kNameTooLong,
         0,
         0,
         false,
         {}},
    };
    // Lives outside the loop because ColumnSpec stores only a pointer to the text, which must stay
    // valid until Fill has used it.
    const std::string longName(128, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Releases the previous case's columns before this case's held ones go in; from then on
        // the form is responsible for them.
        form.DeleteColumns();
        for (CNRFormColumnInfo* column : c.held)
            form.AddColumn(column);
        TDSInfoClipboard clipboard;
        // The cases are const, so a copy is needed to put the long name in place of "x". It is the
        // second column, so the check must look beyond the first.
        std::vector<ColumnSpec> dropped = c.dropped;
        if (c.refusal == DropRefusal::kNameTooLong)
            dropped[1].name = longName.c_str();
        Fill(clipboard, c.owner, c.table, dropped);
        // The check comes first and decides about the whole drag; one bad column refuses all of
        // it.
        nb::ColumnDropResult result = nb::CheckColumnDrop(form.GetColumns(), clipboard);
        EXPECT_EQ(result.refusal, c.refusal);
        if (c.refusal == DropRefusal::kNameTooLong) {
            EXPECT_EQ(std::string(result.tooLongName), longName);
        }
        // Only an accepted drop is carried out, and its result replaces the one from the check.
        // For a refused drop the comparisons below use the check's own result.
        if (result.refusal == DropRefusal::kNone)
            result = nb::AddDroppedColumns(form.GetColumns(), clipboard, c.dropRow);
        EXPECT_EQ(result.firstRow, c.firstRow);
        EXPECT_EQ(result.added, c.added);
        EXPECT_EQ(result.duplicateMet != FALSE, c.duplicate);
        EXPECT_EQ(ColumnRows(form.GetColumns()), c.rows);
    }
    // A drag of two tables, or of none, is no drop for the form.
    TDSInfoClipboard two;
    Fill(two, "", "products", {{"id", vcha}});
    Fill(two, "", "customers", {{"id", vcha}});
    EXPECT_EQ(nb::CheckColumnDrop(form.GetColumns(), two).refusal, DropRefusal::kNotOneTable);
    TDSInfoClipboard none;
    EXPECT_EQ(nb::CheckColumnDrop(form.GetColumns(), none).refusal, DropRefusal::kNotOneTable);
}

// The box sums up the user-entered columns of the selection. In "none required" the second column
// has its required flag set but is not user-entered, so it does not count and the box is
// unchecked. One NOT NULL column makes the box checked and disabled even though the other is not
// required, where the same mix without it is grey and enabled. A selection without user-entered
// columns gives a checked, enabled box, and an empty selection a disabled one.
TEST_F(NewRecordEditing, TheRequiredBoxShowsTheSelectionsCommonState) {
    struct Case {
        const char* name;
        std::vector<CNRFormColumnInfo*> selected;
        CheckState state;
        BOOL enabled;
    };
    const std::vector<Case> cases = {
        {"nothing selected", {}, CheckState::kUnchecked, FALSE},
        {"all required", {FormColumn("", "t", "a", true, true), FormColumn("", "t", "b", true, true)},
         CheckState::kChecked, TRUE},
        {"some required",
         {FormColumn("", "t", "a", true, true), FormColumn("", "t", "b", true, false)},
         CheckState::kGrey, TRUE},
        {"some required, one not null",
         {FormColumn("", "t", "a", true, true, true), FormColumn("", "t", "b", true, false)},
         CheckState::kChecked, FALSE},
        {"none required",
         {FormColumn("", "t", "a", true, false), FormColumn("", "t", "b", false, true)},
         CheckState::kUnchecked, TRUE},
        {"no user-entered column",
         {FormColumn("", "t", "a", false), FormColumn("", "t", "b", false)},
         CheckState::kChecked, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A vector of pointers does not convert to a vector of pointers to const, so the elements
        // are copied into one.
        const std::vector<const CNRFormColumnInfo*> selected(c.selected.begin(), c.selected.end());
        const nb::RequiredBox box = nb::RequiredBoxForSelection(selected);
        EXPECT_EQ(box.state, c.state);
        EXPECT_EQ(box.enabled, c.enabled);
        // These columns never enter the form, so the fixture's TearDown would not free them.
        for (CNRFormColumnInfo* column : c.selected)
            delete column;
    }
}

// One number serves two lists: the input type when the user enters the value, otherwise the fixed
// value kind. The first list has 5 entries, the second 14. Kinds 0 and 2 take a typed text and
// show "42"; kind 4 needs none, so its box is disabled and empty though the column still holds
// "42". A check box keeps its required mark but the mark cannot be changed, and a read-only form
// still opens the field properties.
TEST_F(NewRecordEditing, TheOptionControlsFollowModeKindAndNotNull) {
    struct Case {
        const char* name;
        bool user;
        short typeOrKind;
        bool notNull;
        BOOL editable;
        UINT label;
        size_t entries;
        BOOL fixedEnabled;
        const char* fixedText;
        CheckState required;
        BOOL requiredEnabled;
        BOOL fieldProperties;
    };
    const Case cases[] = {
        {"text field", true, 0, false, TRUE, nb::IDS_LABEL_FIELD_TYPE, 5, FALSE, "", CheckState::kChecked,
         TRUE, TRUE},
        {"not null", true, 0, true, TRUE, nb::IDS_LABEL_FIELD_TYPE, 5, FALSE, "", CheckState::kChecked,
         FALSE, TRUE},
        {"check box", true, 3, false, TRUE, nb::IDS_LABEL_FIELD_TYPE, 5, FALSE, "",
         CheckState::kChecked, FALSE, TRUE},
        {"read-only", true, 1, false, FALSE, nb::IDS_LABEL_FIELD_TYPE, 5, FALSE, "",
         CheckState::kChecked, FALSE, TRUE},
        {"value entered", false, 0, false, TRUE, nb::IDS_LABEL_VALUE, 14, TRUE, "42",
         CheckState::kUnchecked, FALSE, FALSE},
        {"sql statement", false, 2, false, TRUE, nb::IDS_LABEL_VALUE, 14, TRUE, "42",
         CheckState::kUnchecked, FALSE, FALSE},
        {"current date", false, 4, false, TRUE, nb::IDS_LABEL_VALUE, 14, FALSE, "",
         CheckState::kUnchecked, FALSE, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNRFormColumnInfo column;
        column.SetUserEntersValue(c.user);
        // Each case starts with a required column holding "42", so an unchecked box or an empty
        // text in the result comes from the mode or the kind and not from missing data.
        column.SetRequired(TRUE);
        column.SetNotNull(c.notNull);
        column.SetFixedValue("42");
        if (c.user)
            column.SetInputType(c.typeOrKind);
        else
            column.SetFixedValueKind(c.typeOrKind);
        const nb::ColumnOptionControls controls = nb::OptionControlsFor(column, c.editable);
        EXPECT_EQ(controls.labelId, c.label);
        EXPECT_EQ(controls.entries.size(), c.entries);
        // The stored number is itself the position in the list, so reordering the entries would
        // change the meaning of saved columns.
        EXPECT_EQ(controls.selected, c.typeOrKind);
        EXPECT_EQ(controls.fixedValueEnabled, c.fixedEnabled);
        EXPECT_EQ(std::string(controls.fixedValueText), c.fixedText);
        EXPECT_EQ(controls.required.state, c.required);
        EXPECT_EQ(controls.required.enabled, c.requiredEnabled);
        EXPECT_EQ(controls.fieldPropertiesEnabled, c.fieldProperties);
    }
    // The order matters as much as the names, because the position is the stored input type: Check
    // Box stands at 3, the number the check box case above uses.
    std::vector<std::string> names;
    for (UINT id : nb::FieldTypeEntries(FALSE))
        names.emplace_back(nb::LoadEditingString(id).GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"Text", "Drop-down List", "List Box", "Check Box",
                                               "Radio Buttons"}));
    // Two positions are sampled from the fixed value list, one in the middle and the last of its
    // 14 entries, so an entry added or lost before them shows up.
    EXPECT_EQ(std::string(nb::LoadEditingString(nb::FieldTypeEntries(TRUE)[7])), "Client Domain");
    EXPECT_EQ(std::string(nb::LoadEditingString(nb::FieldTypeEntries(TRUE)[13])), "Method");
}

// The values are title, required, user-entered, list position and fixed text, in that order.
// Required is kept only for a user-entered column: the SQL expression case asks for it and gets
// FALSE. The position goes to the input type or to the kind, and the other stays 0. A position of
// -1, meaning no selection, is stored as 0. The current time case, kind 5, takes no text, so
// "kept?" is dropped and the old value stays.
TEST_F(NewRecordEditing, StoredOptionsGoIntoTheColumn) {
    struct Case {
        const char* name;
        nb::ColumnOptionValues values;
        BOOL user;
        BOOL required;
        short inputType;
        short kind;
        const char* fixed;
    };
    const Case cases[] = {
        {"user-entered list", {"Title", TRUE, TRUE, 2, "ignored"}, TRUE, TRUE, 2, 0, "old"},
        {"no selection", {"Title", FALSE, TRUE, -1, ""}, TRUE, FALSE, 0, 0, "old"},
        {"fixed SQL expression", {"Title", TRUE, FALSE, 1, "now()"}, FALSE, FALSE, 0, 1, "now()"},
        {"fixed current time", {"Title", FALSE, FALSE, 5, "kept?"}, FALSE, FALSE, 0, 5, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CNRFormColumnInfo column;
        // A known earlier text tells an untouched fixed value from one that was overwritten.
        column.SetFixedValue("old");
        nb::StoreColumnOptions(column, c.values);
        EXPECT_EQ(std::string(column.GetFieldTitle()), "Title");
        EXPECT_EQ(column.GetUserEntersValue(), c.user);
        EXPECT_EQ(column.GetRequired(), c.required);
        EXPECT_EQ(column.GetInputType(), c.inputType);
        EXPECT_EQ(column.GetFixedValueKind(), c.kind);
        EXPECT_EQ(std::string(column.GetFixedValue()), c.fixed);
    }
}

// The first two state fields are the presence of an editor and the editable flag. The five dialog
// commands need both, so clearing either one disables them all.
TEST_F(NewRecordEditing, CommandsAreEnabledByEditorEditableFlagAndSelection) {
    using State = nb::RecordBuilderCommandState;
    struct Case {
        const char* name;
        State state;
        std::map<UINT, BOOL> enabled;
    };
    const std::map<UINT, BOOL> all = {{ID_BUTTON_TITLES, TRUE},
                                      {ID_FOOTER_HTML, TRUE},
                                      {ID_PAGE_FORMAT, TRUE},
                                      {ID_HEADER_HTML, TRUE},
                                      {ID_NEW_RECORD_RESPONSE_HTML, TRUE}};
    // Copied from all and then cleared, so both maps list the same commands and a new one has to
    // be added in one place only.
    std::map<UINT, BOOL> none = all;
    for (auto& entry : none)
        entry.second = FALSE;
    const Case cases[] = {
        {"editable", {TRUE, TRUE, TRUE, FALSE, 0}, all},
        {"read-only", {TRUE, FALSE, TRUE, FALSE, 0}, none},
        {"no editor", {FALSE, TRUE, TRUE, FALSE, 0}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [command, enabled] : c.enabled)
            EXPECT_EQ(nb::IsRecordBuilderCommandEnabled(command, c.state), enabled) << command;
    }
    // Field properties follow the third field of the state and stay available when the form is not
    // editable, as the first row shows. Deleting needs the fourth field set and a fifth above
    // zero: TRUE with 2 allows it, TRUE with 0 and FALSE with 3 do not.
    const struct {
        State state;
        BOOL fieldProperties;
        BOOL deleteRows;
    } flags[] = {
        {{TRUE, FALSE, TRUE, TRUE, 2}, TRUE, TRUE},
        {{TRUE, TRUE, FALSE, TRUE, 0}, FALSE, FALSE},
        {{TRUE, TRUE, TRUE, FALSE, 3}, TRUE, FALSE},
    };
    for (const auto& f : flags) {
        EXPECT_EQ(nb::IsRecordBuilderCommandEnabled(ID_FIELD_PROPERTIES, f.state),
                  f.fieldProperties);
        EXPECT_EQ(nb::IsRecordBuilderCommandEnabled(ID_EDIT_CLEAR, f.state), f.deleteRows);
    }
}

// The dialogs' rules: "0" shown as "none", empty texts as "default", typed texts kept as typed,
// the profile written only while the user keeps table settings, a failed write reported.
TEST_F(NewRecordEditing, ThePageFormatDialogShowsAndStoresFreeTexts) {
    CPageFormat fresh;
    // The five texts have fixed positions that the rest of the test relies on, with the border
    // width at 0 and the cell padding at 4.
    nb::PageFormatTexts shown = nb::PageFormatForDialog(fresh);
    const char* const freshShown[] = {"none", "default", "default", "default", "default"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(std::string(shown.values[i]), freshShown[i]) << i;
    // Only "0" becomes "none": an empty border width is shown empty, while an empty border colour
    // becomes "default". A set value such as "3" is shown unchanged.
    CPageFormat blank;
    blank.m_strBorderWidth = "";
    blank.m_strBorderColor = "";
    blank.m_strCellPadding = "3";
    shown = nb::PageFormatForDialog(blank);
    EXPECT_EQ(std::string(shown.values[0]), "");
    EXPECT_EQ(std::string(shown.values[1]), "default");
    EXPECT_EQ(std::string(shown.values[4]), "3");

    // Includes the words the dialog itself displays. They are stored literally, so "none" is not
    // turned back into "0", nor "default" into an empty text.
    nb::PageFormatTexts typed;
    const char* const texts[] = {"none", "#C0FFEE", "cornsilk", "2", "default"};
    for (int i = 0; i < 5; ++i)
        typed.values[i] = texts[i];
    struct Case {
        const char* name;
        bool keyPresent;
        bool valuePresent;
        DWORD value;
        bool writeFails;
        BOOL result;
        size_t writes;
    };
    // Without the options key nothing is written, but a key that lacks the value counts as a yes,
    // the same as 1. Skipping the write is still a success. In the failing case all five writes
    // are tried even though the first already fails, and the result is FALSE.
    const Case cases[] = {
        {"no options key", false, false, 0, false, TRUE, 0},
        {"value absent", true, false, 0, false, TRUE, 5},
        {"value 1", true, true, 1, false, TRUE, 5},
        {"value 0", true, true, 0, false, TRUE, 0},
        {"write fails", true, true, 1, true, FALSE, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case stored, so that its value cannot decide this one. The
        // result is not checked, since the key may not exist yet.
        RegDeleteKeyA(HKEY_CURRENT_USER, kGeneralOptions);
        if (c.keyPresent) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kGeneralOptions, &key), ERROR_SUCCESS);
            if (c.valuePresent)
                RegSetValueExA(key, "SaveTableSettings", 0, REG_DWORD,
                               reinterpret_cast<const BYTE*>(&c.value), sizeof c.value);
            RegCloseKey(key);
        }
        std::vector<std::pair<std::string, std::string>> written;
        CPageFormat format;
        const BOOL result = nb::StorePageFormat(
            format, typed, "Record Builder Page Format",
            [&](const char* section, const char* entry, const char* value) {
                EXPECT_STREQ(section, "Record Builder Page Format");
                written.emplace_back(entry, value);
                return c.writeFails ? FALSE : TRUE;
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(written.size(), c.writes);
        // The first and last entries are enough to fix the order and to show that the typed words
        // reach the profile unchanged.
        if (c.writes == 5) {
            EXPECT_EQ(written[0], std::make_pair(std::string("Border Width"), std::string("none")));
            EXPECT_EQ(written[4], std::make_pair(std::string("Cell Padding"), std::string("default")));
        }
        // The format holds the texts as typed whatever the profile did.
        EXPECT_EQ(std::string(format.m_strBorderWidth), "none");
        EXPECT_EQ(std::string(format.m_strBorderColor), "#C0FFEE");
        EXPECT_EQ(std::string(format.m_strBackgroundColor), "cornsilk");
        EXPECT_EQ(std::string(format.m_strCellSpacing), "2");
    }

    // An empty caption leaves the button's label as it was, so the button cannot lose its text
    // this way. A caption replaces the label only; the title "&Save:" stays the same.
    THtmlButton save("&Save:", "Save", THtmlButton::kFind);
    nb::StoreButtonCaption(save, "");
    EXPECT_EQ(std::string(save.m_strLabel), "Save");
    nb::StoreButtonCaption(save, "Store it");
    EXPECT_EQ(std::string(save.m_strLabel), "Store it");
    EXPECT_EQ(std::string(save.m_strTitle), "&Save:");
}

}  // namespace
