#pragma once
// The New Record Builder editor's decisions, kept apart from its window: which dropped catalogue
// columns enter the form and where, what the Required box shows for a selection, how the option
// controls look for a column, how the controls' values go back into the column, which commands
// are enabled, and what the Page Format and Button Titles dialogs show and store.
//
// Texts are 8-bit. GUI thread only.

#include <functional>
#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "platform/win32/win_types.h"
#include "studio/builders/core/new_record_form.h"
#include "studio/shell/core/command_ids.h"

class CColumnInfo;
class CPageFormat;
class TDSInfoClipboard;
class THtmlButton;

namespace corvane::builders {

// Texts of the editor, its list and its dialogs.
constexpr UINT IDS_ONE_TABLE_ONLY = 61304;
constexpr UINT IDS_OTHER_DATA_SOURCE = 61336;
constexpr UINT IDS_COLUMNS_UNIQUE = 61347;
constexpr UINT IDS_NAME_TOO_LONG = 61390;
constexpr UINT IDS_TEXT_TOO_LONG = 61391;
constexpr UINT IDS_FORMAT_NOT_SAVED = 61392;
constexpr UINT IDS_READ_ONLY_BUILD = 61393;
constexpr UINT IDS_LABEL_FIELD_TYPE = 63611;
constexpr UINT IDS_LABEL_VALUE = 63620;
constexpr UINT IDS_INPUT_TEXT = 63612;
constexpr UINT IDS_INPUT_LIST_BOX = 63613;
constexpr UINT IDS_INPUT_DROP_DOWN = 63614;
constexpr UINT IDS_INPUT_RADIO_BUTTONS = 63615;
constexpr UINT IDS_INPUT_CHECK_BOX = 63616;
constexpr UINT IDS_RECORD_BUILDER_TITLE = 63655;
constexpr UINT IDS_SAVE_PROMPT = 63734;
constexpr UINT IDS_RESET_VALUES_PROMPT = 63732;
constexpr UINT IDS_BUILD_ACTIONS = 64061;

// The text of one of the ids above or of builder_strings.h (registered on first use).
CString LoadEditingString(UINT id);

// What the stored fields of a form column hold at most.
constexpr int kFormTextLimit = 127;

// The row text of a form column: "table.column", or the column alone without a table.
CString FormColumnRowText(const CNRFormColumnInfo& column);

// A form column of the same table, owner (unless either is empty) and column name, letter case
// ignored.
BOOL IsColumnInForm(const CObList& columns, const CColumnInfo& column);

// "owner.table" (or the table) of the first column with a table; empty when there is none.
CString FormListTable(const CObList& columns);

// A new form column for a catalogue column with its defaults and, for NOT NULL, required;
// null for a separator, custom column or variable.
CNRFormColumnInfo* CreateFormColumn(const CColumnInfo* column);

// Why a drop adds nothing.
enum class DropRefusal {
    kNone,
    kNotOneTable,  // no table or several: refused without a word
    kOtherTable,   // a table other than the form's (IDS_ONE_TABLE_ONLY)
    kNameTooLong,  // a table, owner or column name does not fit its field (IDS_NAME_TOO_LONG)
};

struct ColumnDropResult {
    DropRefusal refusal = DropRefusal::kNone;
    CString tooLongName;  // with kNameTooLong
    int firstRow = 0;     // where the added columns start
    int added = 0;
    BOOL duplicateMet = FALSE;
};

// Checks a drop without changing the form: one table, the form's own (or any for an empty
// form), every name of its columns fitting the action's fields.
ColumnDropResult CheckColumnDrop(const CObList& columns, const TDSInfoClipboard& clipboard);

// Adds the first table's columns before the column at dropRow (appended at or past the end), in
// catalogue order: those already in the form, those without a table and the special ones are
// skipped. Requires: CheckColumnDrop accepted the drop.
ColumnDropResult AddDroppedColumns(CObList& columns, const TDSInfoClipboard& clipboard,
                                   int dropRow);

// The Required box.
enum class CheckState { kUnchecked = 0, kChecked = 1, kGrey = 2 };

struct RequiredBox {
    CheckState state = CheckState::kUnchecked;
    BOOL enabled = FALSE;
};

// The box for a selection of several columns (or none): their common required state.
RequiredBox RequiredBoxForSelection(const std::vector<const CNRFormColumnInfo*>& selected);

// The option controls for the one current column.
struct ColumnOptionControls {
    UINT labelId = IDS_LABEL_FIELD_TYPE;
    // The entries of the field type list (string ids) and the one selected.
    std::vector<UINT> entries;
    int selected = 0;
    BOOL fixedValueEnabled = FALSE;
    CString fixedValueText;
    RequiredBox required;
    BOOL fieldPropertiesEnabled = FALSE;
};

ColumnOptionControls OptionControlsFor(const CNRFormColumnInfo& column, BOOL editable);

// The entries of the field type list: the five input types or the fourteen fixed value kinds.
const std::vector<UINT>& FieldTypeEntries(BOOL fixedValue);

// What the controls hold when the options are stored.
struct ColumnOptionValues {
    CString fieldTitle;
    BOOL required = FALSE;
    BOOL userEntersValue = TRUE;
    int selected = 0;  // -1: none
    CString fixedValueText;
};

void StoreColumnOptions(CNRFormColumnInfo& column, const ColumnOptionValues& values);

struct RecordBuilderCommandState {
    BOOL hasEditor = FALSE;
    BOOL editable = FALSE;
    BOOL fieldPropertiesFlag = TRUE;
    BOOL listHasFocus = FALSE;
    int selectedRows = 0;
};

BOOL IsRecordBuilderCommandEnabled(UINT command, const RecordBuilderCommandState& state);

// The Page Format dialog's five texts in the order border width, border color, background
// color, cell spacing, cell padding.
struct PageFormatTexts {
    CString values[5];
};

// As the dialog shows them: a border width of "0" as "none", any other empty text (but the
// border width) as "default".
PageFormatTexts PageFormatForDialog(const CPageFormat& format);

using ProfileWriter = std::function<BOOL(const char* section, const char* entry, const char* value)>;

// Takes the texts as typed into the format and, while the user keeps table settings, writes
// them under the section. FALSE when a write failed; the format holds the texts regardless.
BOOL StorePageFormat(CPageFormat& format, const PageFormatTexts& texts, const CString& section,
                     const ProfileWriter& write);

// A typed caption replaces the button's; an emptied one keeps it.
void StoreButtonCaption(THtmlButton& button, const CString& typed);

}  // namespace corvane::builders
