/*
 * Decides what the form column editor shows and stores: which dropped columns a form takes, how
 * the option controls are set for the selected columns, and how the page format and button
 * captions are written back. A drop runs in two steps: CheckColumnDrop only inspects, then
 * AddDroppedColumns changes the list without repeating the table and length tests, so the check
 * has to come first. Options make a round trip through OptionControlsFor and StoreColumnOptions,
 * tied together by the positions in FieldTypeEntries. The functions work on the objects passed in;
 * the state kept here is the string registration and the two entry tables.
 */
#include "studio/builders/core/new_record_editing.h"

#include "platform/core/resources.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/builders/core/column_model.h"
#include "studio/builders/core/page_format.h"
#include "studio/builders/core/page_models.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/query_records.h"
#include "studio/workspace/core/table_column_info.h"

namespace corvane::builders {
namespace {

// Called through LoadEditingString on its first use. The %s places take their texts in the order
// written, and an ampersand marks the access key of a label.
void RegisterEditingStrings() {
    static const res::StringEntry strings[] = {
        {IDS_ONE_TABLE_ONLY, "This action may be performed on only one table at a time."},
        {IDS_OTHER_DATA_SOURCE,
         "Cannot make a join from the two different data sources \"%s\" and \"%s\"."},
        {IDS_COLUMNS_UNIQUE, "Columns dragged into the list must be unique in the list."},
        {IDS_NAME_TOO_LONG,
         "The name \"%s\" is longer than 127 characters, more than the action can hold. The "
         "columns were not added."},
        {IDS_TEXT_TOO_LONG,
         "The text \"%s\" is longer than 127 characters, more than the action can hold. Please "
         "shorten it."},
        {IDS_FORMAT_NOT_SAVED,
         "The page format could not be saved as the default for new forms. It is kept for this "
         "action only."},
        {IDS_READ_ONLY_BUILD,
         "The actions cannot be built because this action may not be changed."},
        {IDS_LABEL_FIELD_TYPE, "Field T&ype:"},
        {IDS_LABEL_VALUE, "Va&lue:"},
        {IDS_INPUT_TEXT, "Text"},
        {IDS_INPUT_LIST_BOX, "List Box"},
        {IDS_INPUT_DROP_DOWN, "Drop-down List"},
        {IDS_INPUT_RADIO_BUTTONS, "Radio Buttons"},
        {IDS_INPUT_CHECK_BOX, "Check Box"},
        {63621, "Value Entered"},
        {63622, "SQL Expression"},
        {63623, "SQL Statement"},
        {63624, "Current TimeStamp"},
        {63625, "Current Date"},
        {63626, "Current Time"},
        {63627, "Client Name"},
        {63629, "Client Domain"},
        {63630, "Client IP Address"},
        {63631, "Client Browser"},
        {63632, "Server Address"},
        {63633, "Server Port"},
        {63634, "Referer Page URL"},
        {63635, "Method"},
        {IDS_RECORD_BUILDER_TITLE, "Record Builder"},
        {IDS_SAVE_PROMPT, "&Save:"},
        {IDS_RESET_VALUES_PROMPT, "&Reset Values:"},
        {IDS_BUILD_ACTIONS, "Build Actions"},
    };
    res::RegisterStrings(strings);
}

// A text of exactly kFormTextLimit characters still passes; one more is too long.
bool TooLong(const CString& text) {
    return text.GetLength() > kFormTextLimit;
}

// CreateFormColumn makes no form column of these kinds and CheckColumnDrop skips their names, so
// both have to use the same test: a kind that only one of them knew would be refused for a name
// that is never stored, or stored unchecked.
bool IsSpecialKind(DWORD type) {
    return type == kColumnKindSeparator || type == kColumnKindCustom ||
           type == kColumnKindVariable;
}

// Null for an empty clipboard as well as for several tables, so the caller has one refusal for
// both.
const CTableInfo* OnlyTable(const TDSInfoClipboard& clipboard) {
    return clipboard.GetCount() == 1 ? clipboard.GetAt(0) : nullptr;
}

}  // namespace

// The static's initializer registers the strings once, before the first lookup. An id from the
// table above has to be loaded through here, since a direct LoadBuilderString call could come
// before the registration.
CString LoadEditingString(UINT id) {
    static const bool registered = (RegisterEditingStrings(), true);
    (void)registered;
    return LoadBuilderString(id);
}

CString FormColumnRowText(const CNRFormColumnInfo& column) {
    if (column.GetTableName().IsEmpty())
        return column.GetColumnName();
    return column.GetTableName() + "." + column.GetColumnName();
}

// Names compare without regard to case, and a missing owner on either side matches any owner. A
// held orders.id thus equals a dropped dbo.orders.id, while sales.orders.id and dbo.orders.id are
// two columns.
BOOL IsColumnInForm(const CObList& columns, const CColumnInfo& column) {
    for (POSITION pos = columns.GetHeadPosition(); pos != nullptr;) {
        const auto* held = static_cast<const CNRFormColumnInfo*>(columns.GetNext(pos));
        if (held->GetTableName().CompareNoCase(column.GetTableName()) != 0 ||
            held->GetColumnName().CompareNoCase(column.GetColumnName()) != 0)
            continue;
        if (held->GetOwner().IsEmpty() || column.GetOwner().IsEmpty() ||
            held->GetOwner().CompareNoCase(column.GetOwner()) == 0)
            return TRUE;
    }
    return FALSE;
}

// The first column with a table speaks for the whole list, which relies on CheckColumnDrop keeping
// other tables out. Columns without a table are passed over; empty means that a drop from any
// table is welcome.
CString FormListTable(const CObList& columns) {
    for (POSITION pos = columns.GetHeadPosition(); pos != nullptr;) {
        const auto* held = static_cast<const CNRFormColumnInfo*>(columns.GetNext(pos));
        const CString table = held->GetQualifiedTable();
        if (!table.IsEmpty())
            return table;
    }
    return CString();
}

// Null for a null column or a special kind. Otherwise the caller owns the new object until it puts
// it in a list.
CNRFormColumnInfo* CreateFormColumn(const CColumnInfo* column) {
    if (column == nullptr || IsSpecialKind(column->m_dwType))
        return nullptr;
    auto* created = new CNRFormColumnInfo;
    created->CopyFromCatalogue(*column);
    created->InitDefaults();
    return created;
}

ColumnDropResult CheckColumnDrop(const CObList& columns, const TDSInfoClipboard& clipboard) {
    ColumnDropResult result;
    const CTableInfo* table = OnlyTable(clipboard);
    if (table == nullptr) {
        result.refusal = DropRefusal::kNotOneTable;
        return result;
    }
    const CString listTable = FormListTable(columns);
    // The list's table may or may not carry an owner, so it is compared with both forms of the
    // dropped name: orders matches by the plain name, dbo.orders by the qualified one.
    if (!listTable.IsEmpty() && listTable.CompareNoCase(table->GetName()) != 0 &&
        listTable.CompareNoCase(table->GetQualifiedName()) != 0) {
        result.refusal = DropRefusal::kOtherTable;
        return result;
    }
    // A cut name would name another table or column in the stored action.
    for (POSITION pos = table->m_lstColumns.GetHeadPosition(); pos != nullptr;) {
        const auto* column = static_cast<const CColumnInfo*>(table->m_lstColumns.GetNext(pos));
        if (IsSpecialKind(column->m_dwType))
            continue;
        for (const CString& name :
             {column->GetTableName(), column->GetOwner(), column->GetColumnName()}) {
            if (TooLong(name)) {
                result.refusal = DropRefusal::kNameTooLong;
                result.tooLongName = name;
                return result;
            }
        }
    }
    return result;
}

// Expects a drop that CheckColumnDrop accepted, since it reads the first table only. Each created
// object passes to the list as a bare pointer; duplicates are reported in the result and do not
// stop the rest.
ColumnDropResult AddDroppedColumns(CObList& columns, const TDSInfoClipboard& clipboard,
                                   int dropRow) {
    ColumnDropResult result;
    const CTableInfo* table = clipboard.GetAt(0);
    const int count = static_cast<int>(columns.GetCount());
    // A drop outside the rows, negative or past the end, appends.
    result.firstRow = dropRow < 0 || dropRow > count ? count : dropRow;
    if (table == nullptr)
        return result;
    for (POSITION pos = table->m_lstColumns.GetHeadPosition(); pos != nullptr;) {
        const auto* column = static_cast<const CColumnInfo*>(table->m_lstColumns.GetNext(pos));
        // Tested against the growing list, so a column that occurs twice in one drop is also
        // caught the second time.
        if (IsColumnInForm(columns, *column)) {
            result.duplicateMet = TRUE;
            continue;
        }
        if (column->GetTableName().IsEmpty())
            continue;
        CNRFormColumnInfo* created = CreateFormColumn(column);
        if (created == nullptr)
            continue;
        // Counts only the columns really added, which keeps the drop order without gaps. With a
        // drop on row 1 of three columns whose second is a duplicate, the first goes to row 1 and
        // the third to row 2.
        const int at = result.firstRow + result.added;
        POSITION before = at < columns.GetCount() ? columns.FindIndex(at) : nullptr;
        if (before != nullptr)
            columns.InsertBefore(before, created);
        else
            columns.AddTail(created);
        ++result.added;
    }
    return result;
}

// Sums up a selection of several rows in one box. Columns with a fixed value are left out of the
// counts and of the NOT NULL test.
RequiredBox RequiredBoxForSelection(const std::vector<const CNRFormColumnInfo*>& selected) {
    RequiredBox box;
    if (selected.empty())
        return box;
    int userEntered = 0;
    int required = 0;
    BOOL notNull = FALSE;
    for (const CNRFormColumnInfo* column : selected) {
        if (!column->GetUserEntersValue())
            continue;
        ++userEntered;
        if (column->GetRequired())
            ++required;
        if (column->GetNotNull())
            notNull = TRUE;
    }
    // With three user-entered columns of which two are required, the box is grey, but checked as
    // soon as one of the three is NOT NULL.
    if (required == userEntered)
        box.state = CheckState::kChecked;
    else if (required > 0)
        box.state = notNull ? CheckState::kChecked : CheckState::kGrey;
    else
        box.state = CheckState::kUnchecked;
    // In a multiple selection one user-entered NOT NULL column locks the box, because a change
    // would apply to that column too.
    box.enabled = selected.size() == 1 || !notNull;
    return box;
}

// The position in the list is the value stored as input type or fixed kind, so reordering or
// inserting entries changes the meaning of saved columns. The string id cannot be computed from
// the kind: kind 6 is 63627, but kind 7 is 63629.
const std::vector<UINT>& FieldTypeEntries(BOOL fixedValue) {
    static const std::vector<UINT> inputTypes = {IDS_INPUT_TEXT, IDS_INPUT_DROP_DOWN,
                                                 IDS_INPUT_LIST_BOX, IDS_INPUT_CHECK_BOX,
                                                 IDS_INPUT_RADIO_BUTTONS};
    static const std::vector<UINT> fixedKinds = {63621, 63622, 63623, 63624, 63625,
                                                 63626, 63627, 63629, 63630, 63631,
                                                 63632, 63633, 63634, 63635};
    return fixedValue ? fixedKinds : inputTypes;
}

ColumnOptionControls OptionControlsFor(const CNRFormColumnInfo& column, BOOL editable) {
    ColumnOptionControls controls;
    const BOOL fixed = !column.GetUserEntersValue();
    controls.entries = FieldTypeEntries(fixed);
    if (fixed) {
        controls.labelId = IDS_LABEL_VALUE;
        const short kind = column.GetFixedValueKind();
        // A stored kind outside the list falls back to the first entry, so the selection is always
        // a valid index.
        controls.selected = kind >= 0 && kind < static_cast<short>(controls.entries.size()) ? kind
                                                                                            : 0;
        // Kinds up to kFixedSqlStatement use a text typed by the user; for the later ones the
        // field stays empty and disabled.
        const BOOL takesText = controls.selected <= kFixedSqlStatement;
        controls.fixedValueEnabled = editable && takesText;
        if (takesText)
            controls.fixedValueText = column.GetFixedValue();
        return controls;
    }
    const short type = column.GetInputType();
    controls.selected = type >= 0 && type < static_cast<short>(controls.entries.size()) ? type : 0;
    controls.required.state = column.GetRequired() ? CheckState::kChecked : CheckState::kUnchecked;
    // A NOT NULL column cannot be made optional here. An unticked HTML check box submits no value,
    // so the choice is closed for that input type as well.
    controls.required.enabled =
        editable && !column.GetNotNull() && controls.selected != kInputCheckbox;
    controls.fieldPropertiesEnabled = TRUE;
    return controls;
}

void StoreColumnOptions(CNRFormColumnInfo& column, const ColumnOptionValues& values) {
    column.SetFieldTitle(values.fieldTitle);
    column.SetUserEntersValue(values.userEntersValue ? TRUE : FALSE);
    // The box shows a fixed value's column unchecked: such a column is never required.
    column.SetRequired(values.userEntersValue && values.required ? TRUE : FALSE);
    // No selection, a negative index, is stored as the first entry.
    const short selected = static_cast<short>(values.selected < 0 ? 0 : values.selected);
    // Only the chosen side is written: the fixed kind and text survive a switch to user entry, and
    // the input type survives the way back.
    if (values.userEntersValue) {
        column.SetInputType(selected);
        return;
    }
    column.SetFixedValueKind(selected);
    // For the other kinds the column keeps its earlier text, which shows again when the user
    // returns to a kind that takes one.
    if (selected <= kFixedSqlStatement)
        column.SetFixedValue(values.fixedValueText);
}

// Commands not listed are disabled.
BOOL IsRecordBuilderCommandEnabled(UINT command, const RecordBuilderCommandState& state) {
    switch (command) {
        case ID_BUTTON_TITLES:
        case ID_FOOTER_HTML:
        case ID_PAGE_FORMAT:
        case ID_HEADER_HTML:
        case ID_NEW_RECORD_RESPONSE_HTML:
            return state.hasEditor && state.editable;
        case ID_FIELD_PROPERTIES:
            return state.fieldPropertiesFlag;
        case ID_EDIT_CLEAR:
            return state.listHasFocus && state.selectedRows > 0;
        case ID_BUILD_ACTIONS:
            // Refused with a message when read-only rather than greyed.
            return state.hasEditor;
        default:
            return FALSE;
    }
}

// Puts words in place of values that would look blank or odd: a border width of exactly 0 reads
// none, and the other four read default when empty. The index order is the one StorePageFormat
// reads back.
PageFormatTexts PageFormatForDialog(const CPageFormat& format) {
    PageFormatTexts texts;
    texts.values[0] = format.m_strBorderWidth == "0" ? CString("none") : format.m_strBorderWidth;
    const CString* others[] = {&format.m_strBorderColor, &format.m_strBackgroundColor,
                               &format.m_strCellSpacing, &format.m_strCellPadding};
    for (int i = 0; i < 4; ++i)
        texts.values[i + 1] = others[i]->IsEmpty() ? CString("default") : *others[i];
    return texts;
}

// The action's format is changed before anything is saved, so FALSE means only that the defaults
// for new forms were not fully written. With the save setting off, nothing is written and the
// result is TRUE.
BOOL StorePageFormat(CPageFormat& format, const PageFormatTexts& texts, const CString& section,
                     const ProfileWriter& write) {
    format.m_strBorderWidth = texts.values[0];
    format.m_strBorderColor = texts.values[1];
    format.m_strBackgroundColor = texts.values[2];
    format.m_strCellSpacing = texts.values[3];
    format.m_strCellPadding = texts.values[4];
    if (!IsSaveTableSettingsOn())
        return TRUE;
    if (!write)
        return FALSE;
    // Parallel to the values array: entry i names the profile key for texts.values[i].
    const UINT entries[] = {IDS_FORMAT_BORDER_WIDTH, IDS_FORMAT_BORDER_COLOR,
                            IDS_FORMAT_BACKGROUND_COLOR, IDS_FORMAT_CELL_SPACING,
                            IDS_FORMAT_CELL_PADDING};
    BOOL ok = TRUE;
    // Goes on after a failed write, so one bad entry does not keep the others from being saved.
    for (int i = 0; i < 5; ++i) {
        if (!write(section, LoadBuilderString(entries[i]), texts.values[i]))
            ok = FALSE;
    }
    return ok;
}

// An empty caption leaves the old label, so a button cannot lose its text this way.
void StoreButtonCaption(THtmlButton& button, const CString& typed) {
    if (!typed.IsEmpty())
        button.m_strLabel = typed;
}

}  // namespace corvane::builders
