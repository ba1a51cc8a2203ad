/*
 * Carries the Search, Record List and Record Detail page models to and from a stored
 * TSearchGroupSpecification, and answers the pages' questions about operators, displays, formats
 * and what their controls allow. Loading turns stored records into columns under new keys, then
 * attaches the stored choices by column name, so the columns must be there first. Saving walks the
 * page's columns in order, fills one record per column and hands whole arrays to the action.
 * Button titles have a place in the model only if the page's buttons were made before loading.
 * Column and sort keys come from one shared counter.
 */
#include "studio/builders/core/search_pages.h"

#include <limits>
#include <memory>

#include "model/search_builder_action.h"
#include "studio/builders/core/builder_strings.h"
#include "studio/builders/core/new_record_editing.h"
#include "studio/builders/core/search_build.h"
#include "studio/shell/core/sql_names.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/query_records.h"

namespace corvane::builders {

namespace {

// Stands for a column whose operator was not chosen yet. It has no row in kOperators, so
// OperatorIndex gives 0 for it; ShownOperator turns it into a real operator.
constexpr DWORD kNoOperator = MakeCode("noop");

// The code is what the column and the stored record hold; the label is a string resource number.
struct OperatorEntry {
    DWORD code;
    UINT label;
};
// A row's position is the index that OperatorAt, OperatorIndex and OperatorLabelId share.
// kOperatorUserEnters is compared with such an index, so moving rows must keep it in step. The
// labels do not rise with the rows (63524 stands before 63523), so they cannot be computed from
// the index.
const OperatorEntry kOperators[kOperatorCount] = {
    {MakeCode("iseq"), 63521}, {MakeCode("isnt"), 63522}, {MakeCode("gthn"), 63524},
    {MakeCode("lthn"), 63523}, {MakeCode("gteq"), 63526}, {MakeCode("lteq"), 63525},
    {MakeCode("cont"), 63527}, {MakeCode("swth"), 63528}, {MakeCode("ewth"), 63529},
    {MakeCode("inul"), 63531}, {MakeCode("nnul"), 63532}, {MakeCode("usop"), 63530},
};

// The position is the input kind itself, a number that is also stored in files, so a new kind
// belongs at the end.
const UINT kInputKindLabels[kInputKindCount] = {IDS_INPUT_TEXT, IDS_INPUT_DROP_DOWN,
                                                IDS_INPUT_LIST_BOX, IDS_INPUT_CHECK_BOX,
                                                IDS_INPUT_RADIO_BUTTONS};

// Like OperatorEntry, but the label is the text itself and not a resource number.
struct CodeEntry {
    DWORD code;
    const char* label;
};
// DetailToListPlace counts on "ldtl" standing in row 1. Moving it would give the detail page the
// link to itself and take another kind away.
const CodeEntry kListDisplays[kListDisplayCount] = {
    {MakeCode("ntxt"), "Normal Text"},
    {MakeCode("ldtl"), "Link to Detail"},
    {MakeCode("lurl"), "Link to URL Stored in Column"},
    {MakeCode("leml"), "Link to E-mail Address Stored in Column"},
    {MakeCode("imgf"), "Image: File Name Stored in Column"},
    {MakeCode("imgu"), "Image: URL Stored in Column"},
    {MakeCode("html"), "HTML"},
};
// Code 0 in row 0 means no format; RulesFor tests for that same 0 before it offers line breaks.
const CodeEntry kFormats[kFormatCount] = {
    {0, "No Formatting"},
    {MakeCode("date"), "Date"},
    {MakeCode("time"), "Time"},
    {MakeCode("stmp"), "Timestamp"},
    {MakeCode("ncom"), "Number with Commas"},
    {MakeCode("nnco"), "Number with No Commas"},
    {MakeCode("ccom"), "Currency with Commas"},
    {MakeCode("cnco"), "Currency with No Commas"},
};

// The Record Detail page lists the Record List's kinds without the link to itself.
int DetailToListPlace(int index) {
    // Skips row 1 of kListDisplays: 0 stays 0, 1 becomes 2 and 5 becomes 6.
    return index >= 1 ? index + 1 : index;
}

// These match a part of the text. ApplySearchValueState turns the include-if-empty flag off for
// them.
BOOL IsPatternOperator(DWORD op) {
    return op == MakeCode("cont") || op == MakeCode("swth") || op == MakeCode("ewth");
}

// These test the column alone, so a search column using one has no value to enter or store.
BOOL IsNullOperator(DWORD op) {
    return op == MakeCode("inul") || op == MakeCode("nnul");
}

// The formats that have decimal places; the date, time and timestamp formats have none.
BOOL IsNumericFormat(DWORD code) {
    return code == MakeCode("ncom") || code == MakeCode("nnco") || IsCurrencyFormat(code);
}

// The size must be that of the field passed in. The decimals field has its own size, so its
// callers give kDecimalsFieldSize.
CString Plain(const char* field, uint32_t size = kRecordFieldSize) {
    return CString(static_cast<LPCSTR>(FieldText(field, size).GetString()));
}

// The number is read as signed, so 1 or 2 is TRUE while 0 and 0xFFFFFFFF, which is -1, are FALSE.
BOOL Flag(uint32_t stored) {
    return static_cast<int32_t>(stored) > 0 ? TRUE : FALSE;
}

// Cut to the field: the pages' edits take no more, so only a text from elsewhere is cut.
void Store(char* field, const CString& text, uint32_t size = kRecordFieldSize) {
    CString cut = text;
    // One place of the field is kept back for the end of the text: with a size of 10, a text of 12
    // characters is cut to 9.
    if (cut.GetLength() > static_cast<int>(size) - 1)
        cut = cut.Left(static_cast<int>(size) - 1);
    StoreFieldText(field, static_cast<LPCSTR>(cut), size);
}

// Replaces all five settings, the blank ones too. Callers ask HasFormat first, as a record never
// written would otherwise wipe the model's own values.
void ReadFormat(CPageFormat& format, const TPageFormatRec& record) {
    format.m_strBorderWidth = Plain(record.border);
    format.m_strCellSpacing = Plain(record.cellSpacing);
    format.m_strCellPadding = Plain(record.cellPadding);
    format.m_strBackgroundColor = Plain(record.backgroundColor);
    format.m_strBorderColor = Plain(record.borderColor);
}

// When all five settings are blank the result looks like a record never written, so the next load
// keeps the model's own format instead of these blanks.
TPageFormatRec WriteFormat(const CPageFormat& format) {
    TPageFormatRec record = EmptyRecord<TPageFormatRec>();
    Store(record.border, format.m_strBorderWidth);
    Store(record.cellSpacing, format.m_strCellSpacing);
    Store(record.cellPadding, format.m_strCellPadding);
    Store(record.backgroundColor, format.m_strBackgroundColor);
    Store(record.borderColor, format.m_strBorderColor);
    return record;
}

// A record never written holds no format: the model keeps its own.
BOOL HasFormat(const TPageFormatRec& record) {
    return !FieldIsEmpty(record.border) || !FieldIsEmpty(record.cellSpacing) ||
           !FieldIsEmpty(record.cellPadding) || !FieldIsEmpty(record.backgroundColor) ||
           !FieldIsEmpty(record.borderColor);
}

// Makes a new column that LoadColumns hands to the page. The table name goes in without its owner,
// which is kept in a member of its own.
TColumnInfo* ColumnFrom(const TColumnIdentityRec& identity) {
    auto* column = new TColumnInfo(static_cast<LPCSTR>(Plain(identity.tableName)),
                                   static_cast<LPCSTR>(Plain(identity.columnName)),
                                   static_cast<LONG>(identity.length), identity.dataType,
                                   Flag(identity.primaryKey));
    column->m_strTableOwner = Plain(identity.tableOwner);
    column->m_strLabel = Plain(identity.fieldTitle);
    return column;
}

// The reverse of ColumnFrom: both must cover the same fields, or a column changes when it is
// loaded and saved again.
void WriteIdentity(TColumnIdentityRec& identity, const TColumnInfo& column) {
    Store(identity.columnName, column.m_strColumnName);
    identity.dataType = column.m_dwDataType;
    Store(identity.tableName, column.m_strTableName);
    Store(identity.tableOwner, column.m_strTableOwner);
    Store(identity.fieldTitle, column.m_strLabel);
    identity.length = static_cast<uint32_t>(column.m_nColumnSize);
    identity.primaryKey = column.m_bKey ? 1 : 0;
}

// A template because the search and the detail records are different types with the same input
// fields. The choices of a list are not part of the record; LoadFieldValues brings them.
template <class Record>
void ReadInput(TColumnInfo& column, const Record& record) {
    column.m_nInputKind = static_cast<LONG>(record.inputType);
    CTextOptions& text = column.m_textOptions;
    text.m_bMultiLine = Flag(record.scrolling);
    // The record has 32 bits for the width and the height and the model has a short, so only
    // values from -32768 to 32767 come through unchanged.
    text.m_nWidth = static_cast<short>(record.width);
    text.m_nMaxLength = static_cast<LONG>(record.maxLength);
    text.m_nRows = static_cast<short>(record.height);
    text.m_strDefault = Plain(record.defaultValue);
    text.m_bPassword = Flag(record.password);
    column.m_checkboxValues.m_strCheckedValue = Plain(record.checkBoxValue);
    column.m_checkboxValues.m_bChecked = Flag(record.checked);
    // The model's spare member carries the allow-multiple value as the raw number, not through
    // Flag, so that WriteInput gives back exactly what was read.
    column.m_dwSpare2 = record.allowMultiple;
}

template <class Record>
void WriteInput(Record& record, const TColumnInfo& column) {
    record.inputType = static_cast<uint32_t>(column.m_nInputKind);
    const CTextOptions& text = column.m_textOptions;
    record.scrolling = text.m_bMultiLine ? 1 : 0;
    // A negative width keeps its sign when widened: -1 is stored as 0xFFFFFFFF, and the cast to
    // short in ReadInput makes it -1 again.
    record.width = static_cast<uint32_t>(text.m_nWidth);
    record.maxLength = static_cast<uint32_t>(text.m_nMaxLength);
    record.height = static_cast<uint32_t>(text.m_nRows);
    Store(record.defaultValue, text.m_strDefault);
    record.password = text.m_bPassword ? 1 : 0;
    Store(record.checkBoxValue, column.m_checkboxValues.m_strCheckedValue);
    record.checked = column.m_checkboxValues.m_bChecked ? 1 : 0;
    record.allowMultiple = column.m_dwSpare2;
}

// Shared by the list and the detail records. LoadDetailPage sets the display kind again afterwards
// for editable columns, so the order of its calls matters.
template <class Record>
void ReadDisplay(TColumnInfo& column, const Record& record) {
    column.m_dwDisplayKind = record.displayKind;
    column.m_strImagePath = Plain(record.imagePath);
    column.m_dwFormat = record.format;
    column.m_strDecimalPlaces = Plain(record.decimals, kDecimalsFieldSize);
    column.m_bMultiLine = Flag(record.lineBreaks);
}

template <class Record>
void WriteDisplay(Record& record, const TColumnInfo& column) {
    record.displayKind = column.m_dwDisplayKind;
    Store(record.imagePath, column.m_strImagePath);
    record.format = column.m_dwFormat;
    Store(record.decimals, column.m_strDecimalPlaces, kDecimalsFieldSize);
    record.lineBreaks = column.m_bMultiLine ? 1 : 0;
}

// The page's columns in order under new keys, as the loop gives them.
template <class Make>
void LoadColumns(TInfoBase& page, uint32_t count, Make make) {
    // What the page held before is dropped, so loading replaces the columns and does not add to
    // them.
    page.m_columns.DeleteAll();
    page.m_order.SetSize(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The same key goes into the order and into the column map. It is what ties a place on the
        // page to its column, so neither may be changed alone.
        const LONG key = NextColumnKey();
        page.m_order.SetAt(i, key);
        page.AddColumn(make(i), key);
    }
}

// Attaches each choice to the column of its name, table and owner; the others are dropped.
void LoadFieldValues(TInfoBase& page, const CFieldValueInfoArray& values) {
    for (uint32_t i = 0; i < values.GetCount(); ++i) {
        const TFieldValueInfoRec& record = values.At(i);
        const CString owner = Plain(record.tableOwner);
        // FindColumn is given the table with its owner in front when there is one: owner "sales"
        // and table "Orders" are looked up as "sales.Orders", and without an owner just as
        // "Orders".
        const CString table =
            owner.IsEmpty() ? Plain(record.tableName) : owner + "." + Plain(record.tableName);
        if (TColumnInfo* column = page.FindColumn(table, Plain(record.columnName)))
            column->m_lstFieldValues.AddTail(
                new CFieldValue(Plain(record.name), Plain(record.value), Flag(record.selected)));
    }
}

// The choices of every column go into one flat array, each with its column's name, table and owner
// so that LoadFieldValues can find the way back. Two columns with 3 and 2 choices give 5 records.
// It appends without clearing, so the caller passes the same array for all columns of a page.
void SaveFieldValues(const TColumnInfo& column, CFieldValueInfoArray& values) {
    for (POSITION pos = column.m_lstFieldValues.GetHeadPosition(); pos != nullptr;) {
        const auto* value = static_cast<const CFieldValue*>(column.m_lstFieldValues.GetNext(pos));
        TFieldValueInfoRec record = EmptyRecord<TFieldValueInfoRec>();
        Store(record.columnName, column.m_strColumnName);
        Store(record.tableName, column.m_strTableName);
        Store(record.tableOwner, column.m_strTableOwner);
        Store(record.name, value->m_strLabel);
        Store(record.value, value->m_strValue);
        record.selected = value->m_bSelected ? 1 : 0;
        values.Append(record);
    }
}

CString TextOf(const CText& text) {
    return CString(static_cast<LPCSTR>(text.GetString()));
}

CText Text(const CString& text) {
    return CText(static_cast<LPCSTR>(text));
}

// An empty title leaves the button's own label in place, and an index past the last button changes
// nothing. The index is the button's place in the list, so the order in which a page makes its
// buttons is fixed by the callers' numbers.
void SetButtonLabel(TInfoBase& page, int index, const CText& title) {
    if (title.GetCharCount() == 0)
        return;
    int at = 0;
    for (POSITION pos = page.m_buttons.GetHeadPosition(); pos != nullptr; ++at) {
        THtmlButton* button = page.m_buttons.GetNext(pos);
        if (at == index) {
            button->m_strLabel = TextOf(title);
            return;
        }
    }
}

// The title of the page's button at the index goes to the action. A page without that button
// (the builder never made its buttons) leaves the action's title as it was, so a page loaded and
// saved again keeps the titles it could not hold.
void SaveButtonTitle(const TInfoBase& page, int index, TSearchGroupSpecification& action,
                     void (TSearchGroupSpecification::*setTitle)(const CText&)) {
    // The setter comes as a member pointer so that one walk serves the buttons of both pages. An
    // empty label is written too; on loading, SetButtonLabel passes over it.
    int at = 0;
    for (POSITION pos = page.m_buttons.GetHeadPosition(); pos != nullptr; ++at) {
        const THtmlButton* button = page.m_buttons.GetNext(pos);
        if (at == index) {
            (action.*setTitle)(Text(button->m_strLabel));
            return;
        }
    }
}

}  // namespace

// The first key is 1, so 0 is free to mean no key. The count runs on across pages and loads and
// has no lock, so calls must come from one thread.
LONG NextColumnKey() {
    static LONG s_nLastKey = 0;
    return ++s_nLastKey;
}

// ---- The Search page ----------------------------------------------------------------------

DWORD OperatorAt(int index) {
    // An index outside the table, such as -1 for no selection, gives the first operator, equals.
    return index >= 0 && index < kOperatorCount ? kOperators[index].code : kOperators[0].code;
}

// An unknown code gives 0, the same answer as for equals, so the result cannot tell whether the
// code was found.
int OperatorIndex(DWORD code) {
    for (int i = 0; i < kOperatorCount; ++i) {
        if (kOperators[i].code == code)
            return i;
    }
    return 0;
}

UINT OperatorLabelId(int index) {
    return kOperators[index >= 0 && index < kOperatorCount ? index : 0].label;
}

// IsOperatorSelectable offers the pattern and the null tests for these six types alone.
BOOL IsCharacterType(DWORD type) {
    return type == MakeCode("text") || type == MakeCode("vcha") || type == MakeCode("lcha") ||
           type == MakeCode("uchr") || type == MakeCode("uvch") || type == MakeCode("ulch");
}

// The row for a user-chosen operator depends on who enters the value and not on the column's type,
// so it is decided first.
BOOL IsOperatorSelectable(int index, DWORD type, BOOL userEntersValue) {
    const DWORD op = OperatorAt(index);
    if (index == kOperatorUserEnters)
        return userEntersValue;
    if (IsPatternOperator(op) || IsNullOperator(op))
        return IsCharacterType(type);
    // OperatorAt turns a bad index into the code of row 0, so an index of -1 gets as far as this
    // line and is refused here.
    return index >= 0 && index < kOperatorCount;
}

// A chosen operator comes back unchanged. Without one, a text column is shown as "swth" and
// another as "iseq"; the column itself is not touched, so the default is not stored by asking for
// it.
DWORD ShownOperator(DWORD code, DWORD type) {
    if (code != kNoOperator)
        return code;
    return IsTextType(type) ? MakeCode("swth") : MakeCode("iseq");
}

UINT InputKindLabelId(int kind) {
    return kInputKindLabels[kind >= 0 && kind < kInputKindCount ? kind : 0];
}

// The numbers skip 63628, so they are listed and not computed: kind 6 has 63627 and kind 7 has
// 63629. A kind out of range gets the label of kind 0.
UINT FixedValueKindLabelId(int kind) {
    static const UINT labels[kFixedValueKindCount] = {63621, 63622, 63623, 63624, 63625,
                                                      63626, 63627, 63629, 63630, 63631,
                                                      63632, 63633, 63634, 63635};
    return labels[kind >= 0 && kind < kFixedValueKindCount ? kind : 0];
}

// Works out how the value controls look for the operator and also changes the column to match. The
// cases are tried in order: a null test, a value the user enters, a fixed value. The operator
// comes as an argument and is not written to the column. As a null test clears m_bUserEntersValue,
// going back to another operator afterwards lands in the fixed value case.
SearchValueState ApplySearchValueState(TColumnInfo& column, DWORD op, BOOL editable) {
    SearchValueState state;
    const BOOL pattern = IsPatternOperator(op);
    if (IsNullOperator(op)) {
        // Nothing to compare with: no value, and the test always takes part.
        column.m_bUserEntersValue = FALSE;
        state.includeChecked = TRUE;
    } else if (column.m_bUserEntersValue) {
        state.radiosEnabled = editable;
        state.checkedRadio = 1;
        // A kind below 0 selects the first entry in the list; the column keeps its negative number
        // until a kind is set.
        state.kindSelection = column.m_nInputKind < 0 ? 0 : column.m_nInputKind;
        state.includeEnabled = editable && !pattern;
        // A pattern test forces the flag off, another operator shows what the column holds.
        state.includeChecked = pattern ? FALSE : column.m_bIncludeIfEmpty;
    } else {
        state.radiosEnabled = editable;
        state.checkedRadio = 2;
        state.kindsAreInputKinds = FALSE;
        state.kindSelection = column.m_nValueSource;
        // Value sources up to 2 take a typed value. From 3 on the value box is hidden, and the
        // next line disables it as well.
        state.valueShown = column.m_nValueSource <= 2;
        state.valueEnabled = editable && state.valueShown;
        // With a fixed value the flag follows the operator alone: on for equals, off for contains.
        state.includeChecked = !pattern;
    }
    // The column takes what the box shows, so SaveSearchPage stores the same. The earlier choice
    // is not remembered: a user-entered value with the flag on loses it under contains, and it
    // stays off after a return to equals.
    column.m_bIncludeIfEmpty = state.includeChecked;
    return state;
}

// ---- The Record List and Record Detail pages -----------------------------------------------

DWORD ListDisplayAt(int index) {
    return index >= 0 && index < kListDisplayCount ? kListDisplays[index].code
                                                   : kListDisplays[0].code;
}

// A code that is not in the table is shown as Normal Text.
int ListDisplayIndex(DWORD code) {
    for (int i = 0; i < kListDisplayCount; ++i) {
        if (kListDisplays[i].code == code)
            return i;
    }
    return 0;
}

// The range is tested on the detail page's own index, before the shift. Index 1 gives "lurl" here,
// where ListDisplayAt(1) gives "ldtl".
DWORD DetailDisplayAt(int index) {
    return index >= 0 && index < kDetailDisplayCount ? ListDisplayAt(DetailToListPlace(index))
                                                     : ListDisplayAt(0);
}

// Searches in the detail page's numbering: "lurl" is 1 here and 2 in ListDisplayIndex. The link to
// detail is not among the kinds, so its code gives 0, Normal Text.
int DetailDisplayIndex(DWORD code) {
    for (int i = 0; i < kDetailDisplayCount; ++i) {
        if (DetailDisplayAt(i) == code)
            return i;
    }
    return 0;
}

CString ListDisplayLabel(int index) {
    return kListDisplays[index >= 0 && index < kListDisplayCount ? index : 0].label;
}

CString DetailDisplayLabel(int index) {
    return ListDisplayLabel(index >= 0 && index < kDetailDisplayCount ? DetailToListPlace(index)
                                                                      : 0);
}

// An index out of range means no formatting.
DWORD FormatAt(int index) {
    return index >= 0 && index < kFormatCount ? kFormats[index].code : 0;
}

int FormatIndex(DWORD code) {
    for (int i = 0; i < kFormatCount; ++i) {
        if (kFormats[i].code == code)
            return i;
    }
    return 0;
}

CString FormatLabel(int index) {
    return kFormats[index >= 0 && index < kFormatCount ? index : 0].label;
}

BOOL IsCurrencyFormat(DWORD code) {
    return code == MakeCode("ccom") || code == MakeCode("cnco");
}

// Two decimals are set only on the step from another format into currency. From "ccom" to "cnco" a
// user's "3" stays, and it also stays when currency is left.
CString DecimalsAfterFormatChange(DWORD before, DWORD after, const CString& decimals) {
    return !IsCurrencyFormat(before) && IsCurrencyFormat(after) ? CString("2") : decimals;
}

namespace {

// Formatting applies to plain text, and on the list to the detail link's text too.
DisplayRules RulesFor(const TColumnInfo& column, BOOL linkFormats) {
    DisplayRules rules;
    const DWORD display = column.m_dwDisplayKind;
    rules.imagePath = display == MakeCode("imgf");
    rules.formatting = display == MakeCode("ntxt") || (linkFormats && display == MakeCode("ldtl"));
    // Needs formatting to be allowed too: an image column that still holds "ncom" from earlier
    // gets no decimals.
    rules.decimals = rules.formatting && IsNumericFormat(column.m_dwFormat);
    rules.lineBreaks =
        (display == MakeCode("ntxt") || display == MakeCode("html")) && column.m_dwFormat == 0;
    return rules;
}

}  // namespace

DisplayRules ListDisplayRules(const TColumnInfo& column) {
    return RulesFor(column, TRUE);
}

// An editable column is shown as an input field, so its display kind and format have no say and
// the default rules come back.
DisplayRules DetailDisplayRules(const TColumnInfo& column) {
    return column.m_bEditable ? DisplayRules() : RulesFor(column, FALSE);
}

// Reads the leading digits and stops at the first other character: "25 rows" gives 25, while an
// empty text, "abc" and "-5" give 0.
LONG ParseMaxRows(const CString& text) {
    long long value = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Tested after every digit, so the wider sum cannot overflow however long the text is:
        // "99999999999" gives the largest LONG, 2147483647.
        if (value > std::numeric_limits<LONG>::max())
            return std::numeric_limits<LONG>::max();
    }
    return static_cast<LONG>(value);
}

// Counts the uses of each table. Names that differ only in case share one entry, which keeps the
// spelling added first.
void CDeleteTables::Add(const CString& table) {
    const int at = Find(table);
    if (at >= 0)
        ++m_entries[static_cast<size_t>(at)].second;
    else
        m_entries.emplace_back(table, 1);
}

// TRUE only when the last use goes and the entry with it. After two calls of Add for "Orders" the
// first Release gives FALSE and the second TRUE; a table that is not held gives FALSE and changes
// nothing.
BOOL CDeleteTables::Release(const CString& table) {
    const int at = Find(table);
    if (at < 0)
        return FALSE;
    if (--m_entries[static_cast<size_t>(at)].second > 0)
        return FALSE;
    m_entries.erase(m_entries.begin() + at);
    return TRUE;
}

int CDeleteTables::Find(const CString& table) const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first.CompareNoCase(table) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- The action ----------------------------------------------------------------------------

void LoadSearchPage(TSearchInfo& page, const TSearchGroupSpecification& action) {
    // The cast is there to reach the format accessor; nothing is written through it.
    auto& spec = const_cast<TSearchGroupSpecification&>(action);
    if (HasFormat(*spec.SearchPageFormat()))
        ReadFormat(page.m_format, *spec.SearchPageFormat());
    CText title;
    action.GetFindButtonTitle(title);
    SetButtonLabel(page, 0, title);
    action.GetSearchResetButtonTitle(title);
    SetButtonLabel(page, 1, title);

    CSearchColumnInfoArray columns;
    action.GetSearchColumns(columns);
    LoadColumns(page, columns.GetCount(), [&](uint32_t i) {
        const TSearchColumnInfoRec& record = columns.At(i);
        TColumnInfo* column = ColumnFrom(record.identity);
        column->m_bUserEntersValue = Flag(record.userInput);
        column->m_nValueSource = static_cast<LONG>(record.fixedKind);
        column->m_strValue = Plain(record.fixedValue);
        ReadInput(*column, record);
        // Files of older writers hold the number 1 for '='.
        column->m_dwOperator = record.operatorCode == 1 ? MakeCode("iseq") : record.operatorCode;
        // In a search record the required field holds the include-if-empty flag, not m_bRequired;
        // SaveSearchPage writes it the same way.
        column->m_bIncludeIfEmpty = Flag(record.required);
        return column;
    });
    // Must follow LoadColumns: the choices are added to the columns just made, and those that find
    // no column are dropped.
    CFieldValueInfoArray values;
    action.GetSearchFieldValues(values);
    LoadFieldValues(page, values);
}

void SaveSearchPage(const TSearchInfo& page, TSearchGroupSpecification& action) {
    action.SetSearchPageFormat(WriteFormat(page.m_format));
    SaveButtonTitle(page, 0, action, &TSearchGroupSpecification::SetFindButtonTitle);
    SaveButtonTitle(page, 1, action, &TSearchGroupSpecification::SetSearchResetButtonTitle);
    CSearchColumnInfoArray columns;
    CFieldValueInfoArray values;
    // The order of the records is the order of the columns on the page, which LoadColumns
    // restores.
    for (const TColumnInfo* column : page.OrderedColumns()) {
        TSearchColumnInfoRec record = EmptyRecord<TSearchColumnInfoRec>();
        WriteIdentity(record.identity, *column);
        record.userInput = column->m_bUserEntersValue ? 1 : 0;
        record.fixedKind = static_cast<uint32_t>(column->m_nValueSource);
        Store(record.fixedValue, column->m_strValue);
        WriteInput(record, *column);
        // Stored as the column has it. The old number 1 was turned into "iseq" on loading, so a
        // file loaded and saved again holds the code.
        record.operatorCode = column->m_dwOperator;
        record.required = column->m_bIncludeIfEmpty ? 1 : 0;
        columns.Append(record);
        SaveFieldValues(*column, values);
    }
    action.SetSearchColumns(&columns);
    action.SetSearchFieldValues(&values);
}

void LoadRecordListPage(TRecordsInfo& page, const TSearchGroupSpecification& action) {
    auto& spec = const_cast<TSearchGroupSpecification&>(action);
    if (HasFormat(*spec.ListPageFormat()))
        ReadFormat(page.m_format, *spec.ListPageFormat());
    CText maxRows;
    action.GetMaxRows(maxRows);
    // The action keeps the row limit as text; a text without leading digits becomes 0.
    page.m_nMaxRows = ParseMaxRows(TextOf(maxRows));
    page.m_bPaging = action.GetMultiPage() != 0;

    CListColumnInfoArray columns;
    action.GetListColumns(columns);
    LoadColumns(page, columns.GetCount(), [&](uint32_t i) {
        const TListColumnInfoRec& record = columns.At(i);
        TColumnInfo* column = ColumnFrom(record.identity);
        ReadDisplay(*column, record);
        return column;
    });

    // An entry orders by its own copy of the column: it stays when the column leaves the list.
    CSortColumnInfoArray sorts;
    action.GetSortColumns(sorts);
    page.m_sortColumns.DeleteAll();
    page.m_sortOrder.SetSize(sorts.GetCount());
    for (uint32_t i = 0; i < sorts.GetCount(); ++i) {
        const TSortColumnInfoRec& record = sorts.At(i);
        auto* column = new TColumnInfo(static_cast<LPCSTR>(Plain(record.tableName)),
                                       static_cast<LPCSTR>(Plain(record.columnName)), 0, 0, FALSE);
        column->m_strTableOwner = Plain(record.tableOwner);
        // The stored sort entry has no type or size, so they are taken from the listed column of
        // the same name. This is why the columns load first; a sort column that is not on the list
        // keeps 0 for both.
        if (const TColumnInfo* shown = page.FindColumn(column->GetQualifiedTable(),
                                                       column->m_strColumnName)) {
            column->m_dwDataType = shown->m_dwDataType;
            column->m_nColumnSize = shown->m_nColumnSize;
        }
        const LONG key = NextColumnKey();
        page.m_sortOrder.SetAt(i, key);
        page.m_sortColumns.SetAt(key, new TSortColumn(column, IsAscendingSort(record.ascending)));
    }
}

void SaveRecordListPage(const TRecordsInfo& page, TSearchGroupSpecification& action) {
    action.SetListPageFormat(WriteFormat(page.m_format));
    CString maxRows;
    // A negative limit is written as "0", which ParseMaxRows reads back as 0.
    maxRows.Format("%ld", static_cast<long>(page.m_nMaxRows < 0 ? 0 : page.m_nMaxRows));
    action.SetMaxRows(Text(maxRows));
    action.SetMultiPage(page.m_bPaging ? 1 : 0);
    CListColumnInfoArray columns;
    for (const TColumnInfo* column : page.OrderedColumns()) {
        TListColumnInfoRec record = EmptyRecord<TListColumnInfoRec>();
        WriteIdentity(record.identity, *column);
        WriteDisplay(record, *column);
        columns.Append(record);
    }
    action.SetListColumns(&columns);
    CSortColumnInfoArray sorts;
    for (DWORD i = 0; i < page.m_sortOrder.GetCount(); ++i) {
        const TSortColumn* entry = page.GetSortColumn(page.m_sortOrder.GetAt(i));
        // A key in the sort order without an entry or a column is passed over, so fewer records
        // than keys may be stored.
        if (entry == nullptr || entry->m_pColumn == nullptr)
            continue;
        TSortColumnInfoRec record = EmptyRecord<TSortColumnInfoRec>();
        Store(record.columnName, entry->m_pColumn->m_strColumnName);
        Store(record.tableName, entry->m_pColumn->m_strTableName);
        Store(record.tableOwner, entry->m_pColumn->m_strTableOwner);
        record.ascending = entry->m_bAscending ? kSortAscending : kSortDescending;
        sorts.Append(record);
    }
    action.SetSortColumns(&sorts);
}

void LoadDetailPage(TDetailsInfo& page, const TSearchGroupSpecification& action) {
    auto& spec = const_cast<TSearchGroupSpecification&>(action);
    page.m_bDelete = Flag(action.GetAllowDelete());
    CText text;
    action.GetDeleteTable(text);
    // The stored table is taken only when deleting is allowed and a name is there; otherwise the
    // page keeps the table it had.
    if (page.m_bDelete && text.GetCharCount() > 0)
        page.m_strDeleteTable = TextOf(text);
    if (HasFormat(*spec.DetailsPageFormat()))
        ReadFormat(page.m_format, *spec.DetailsPageFormat());
    action.GetSaveButtonTitle(text);
    SetButtonLabel(page, 0, text);
    action.GetDetailsResetButtonTitle(text);
    SetButtonLabel(page, 1, text);
    action.GetDeleteButtonTitle(text);
    SetButtonLabel(page, 2, text);

    CDetailColumnInfoArray columns;
    action.GetDetailColumns(columns);
    LoadColumns(page, columns.GetCount(), [&](uint32_t i) {
        const TDetailColumnInfoRec& record = columns.At(i);
        TColumnInfo* column = ColumnFrom(record.identity);
        column->m_bEditable = Flag(record.editable);
        ReadInput(*column, record);
        ReadDisplay(*column, record);
        // Comes after ReadDisplay because it overrides it: an editable column is an input field,
        // so any stored display kind gives way to normal text. The required flag is read for
        // editable columns only.
        if (column->m_bEditable) {
            column->m_bRequired = Flag(record.required);
            column->m_dwDisplayKind = MakeCode("ntxt");
        }
        return column;
    });
    CFieldValueInfoArray values;
    action.GetDetailFieldValues(values);
    LoadFieldValues(page, values);
}

void SaveDetailPage(const TDetailsInfo& page, TSearchGroupSpecification& action) {
    // With deleting off an empty name is stored, so the chosen table does not come back from the
    // file when deleting is turned on again later.
    action.SetDeleteTable(Text(page.m_bDelete ? page.m_strDeleteTable : CString()));
    action.SetAllowDelete(page.m_bDelete ? 1 : 0);
    action.SetDetailsPageFormat(WriteFormat(page.m_format));
    SaveButtonTitle(page, 0, action, &TSearchGroupSpecification::SetSaveButtonTitle);
    SaveButtonTitle(page, 1, action, &TSearchGroupSpecification::SetDetailsResetButtonTitle);
    SaveButtonTitle(page, 2, action, &TSearchGroupSpecification::SetDeleteButtonTitle);
    CDetailColumnInfoArray columns;
    CFieldValueInfoArray values;
    for (const TColumnInfo* column : page.OrderedColumns()) {
        TDetailColumnInfoRec record = EmptyRecord<TDetailColumnInfoRec>();
        WriteIdentity(record.identity, *column);
        record.editable = column->m_bEditable ? 1 : 0;
        record.required = column->m_bRequired ? 1 : 0;
        WriteInput(record, *column);
        WriteDisplay(record, *column);
        columns.Append(record);
        SaveFieldValues(*column, values);
    }
    action.SetDetailColumns(&columns);
    action.SetDetailFieldValues(&values);
}

// The Save functions of the three pages leave these texts alone, so a header, footer or message
// changed in a model reaches the action through this call. Empty texts are copied too.
void InitPageTexts(const TSearchInfo& search, const TRecordsInfo& records,
                   const TDetailsInfo& details, TSearchGroupSpecification& action) {
    action.SetSearchHeader(Text(search.m_strHeader));
    action.SetSearchFooter(Text(search.m_strFooter));
    action.SetNoResults(Text(search.m_strNoMatches));
    action.SetListHeader(Text(records.m_strHeader));
    action.SetListFooter(Text(records.m_strFooter));
    action.SetDetailsHeader(Text(details.m_strHeader));
    action.SetDetailsFooter(Text(details.m_strFooter));
    action.SetDeleteResponse(Text(details.m_strDeleteResponse));
    action.SetUpdateResponse(Text(details.m_strUpdateResponse));
}

// The reverse of InitPageTexts. Unlike a button title, an empty text replaces what the model had.
void LoadPageTexts(TSearchInfo& search, TRecordsInfo& records, TDetailsInfo& details,
                   const TSearchGroupSpecification& action) {
    CText text;
    action.GetSearchHeader(text);
    search.m_strHeader = TextOf(text);
    action.GetSearchFooter(text);
    search.m_strFooter = TextOf(text);
    action.GetNoResults(text);
    search.m_strNoMatches = TextOf(text);
    action.GetListHeader(text);
    records.m_strHeader = TextOf(text);
    action.GetListFooter(text);
    records.m_strFooter = TextOf(text);
    action.GetDetailsHeader(text);
    details.m_strHeader = TextOf(text);
    action.GetDetailsFooter(text);
    details.m_strFooter = TextOf(text);
    action.GetDeleteResponse(text);
    details.m_strDeleteResponse = TextOf(text);
    action.GetUpdateResponse(text);
    details.m_strUpdateResponse = TextOf(text);
}

// Both lists are emptied and built anew. The old join objects are deleted, so no pointer to one
// may be kept across this call.
void LoadJoins(const CJoinInfoArray& stored, CObList& joins, CStringList& tables) {
    DeleteJoins(joins);
    tables.RemoveAll();
    for (uint32_t i = 0; i < stored.GetCount(); ++i) {
        std::unique_ptr<CJoinInfo> join(CJoinInfo::FromRecord(stored.At(i)));
        // Each table is listed once, at its first appearance and whatever its case: joins of A
        // with B and of b with C give A, B, C.
        for (const CString& table : {join->GetFirstTable(), join->GetSecondTable()}) {
            BOOL present = FALSE;
            for (POSITION pos = tables.GetHeadPosition(); pos != nullptr && !present;)
                present = tables.GetNext(pos).CompareNoCase(table) == 0;
            if (!present)
                tables.AddTail(table);
        }
        // From here the list owns the join, and DeleteJoins frees it.
        joins.AddTail(join.release());
    }
}

// The criteria are built in a local array first. When a join is refused the result is FALSE and
// the stored joins are still the old ones.
BOOL SaveJoins(const CObList& joins, CJoinInfoArray& stored, CString* refused) {
    CJoinCriteriaArray criteria;
    if (!CSearchQueryBuilder::BuildJoinCriteria(joins, criteria, refused))
        return FALSE;
    stored.RemoveAll();
    for (uint32_t i = 0; i < criteria.GetCount(); ++i)
        stored.Append(criteria.At(i));
    return TRUE;
}

// For lists that own their CJoinInfo objects. The list is left empty and can be filled again, as
// LoadJoins does.
void DeleteJoins(CObList& joins) {
    while (!joins.IsEmpty())
        delete static_cast<CJoinInfo*>(joins.RemoveHead());
}

}  // namespace corvane::builders
