#pragma once
// What the Search Builder's pages decide without a window: the column keys, the choices of the
// Search page's operator and value controls, the display and format rules of the Record List
// and Record Detail columns, the Record Detail page's list of tables a record may be deleted
// from, and the copying of the three page models and the two join lists to and from the
// builder's action.
//
// Texts that do not fit a record field are cut to it when saved (127 characters, decimals 31);
// the pages' edits take no more than that, so a cut only meets a text that came from elsewhere.
//
// GUI thread only.

#include <utility>
#include <vector>

#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/builders/core/page_models.h"

class CJoinInfoArray;
class TSearchGroupSpecification;

namespace corvane::builders {

// One counter for the whole run: the first key is 1 and no key comes twice.
LONG NextColumnKey();

// The longest text a page's edit takes: what a record field holds.
constexpr int kPageTextLimit = 127;
constexpr int kDecimalsTextLimit = 31;

// ---- The Search page ------------------------------------------------------------------------

constexpr int kOperatorCount = 12;
constexpr int kOperatorUserEnters = 11;
// The operator at a place of the combo ('iseq' ... 'usop'); 'iseq' out of range.
DWORD OperatorAt(int index);
// The combo place of the code; 0 when it is none of the twelve.
int OperatorIndex(DWORD code);
// The string id of the operator's label.
UINT OperatorLabelId(int index);
// text, vcha, lcha, uchr, uvch and ulch.
BOOL IsCharacterType(DWORD type);
// Pattern and null tests only for character columns; User Enters only while the visitor enters
// the value.
BOOL IsOperatorSelectable(int index, DWORD type, BOOL userEntersValue);
// What the combo shows for a stored code: 'noop' (none chosen yet) as '=', or as Begins with
// for text, vcha and lcha.
DWORD ShownOperator(DWORD code, DWORD type);
// (The meta tag of a fixed value kind is CRecordBuilder::GetFixedValueTag.)
UINT InputKindLabelId(int kind);        // 0 to 4
UINT FixedValueKindLabelId(int kind);   // 0 to 13
constexpr int kFixedValueKindCount = 14;
constexpr int kInputKindCount = 5;

// The value controls of the selected Search column under an operator.
struct SearchValueState {
    BOOL radiosEnabled = FALSE;
    int checkedRadio = 0;          // 0 none, 1 User enters value, 2 Fixed value
    BOOL kindsAreInputKinds = TRUE;  // the Field Type combo lists input kinds, else fixed kinds
    int kindSelection = -1;
    BOOL valueEnabled = FALSE;
    BOOL valueShown = FALSE;       // the fixed value text goes into the value box
    BOOL includeEnabled = FALSE;
    BOOL includeChecked = FALSE;
};
// Applies the operator's consequences to the column (no value needed: the visitor enters none;
// the include-if-empty flag as the state shows it) and says how the controls show it.
SearchValueState ApplySearchValueState(TColumnInfo& column, DWORD op, BOOL editable);

// ---- The Record List and Record Detail pages ---------------------------------------------

// Display kinds by combo place; the Record Detail page has no link to itself.
DWORD ListDisplayAt(int index);
int ListDisplayIndex(DWORD code);
DWORD DetailDisplayAt(int index);
int DetailDisplayIndex(DWORD code);
constexpr int kListDisplayCount = 7;
constexpr int kDetailDisplayCount = 6;
CString ListDisplayLabel(int index);
CString DetailDisplayLabel(int index);
// Formats by combo place (0 none); 0 out of range.
DWORD FormatAt(int index);
int FormatIndex(DWORD code);
constexpr int kFormatCount = 8;
CString FormatLabel(int index);
BOOL IsCurrencyFormat(DWORD code);
// A first currency format proposes two decimals; otherwise the decimals stay.
CString DecimalsAfterFormatChange(DWORD before, DWORD after, const CString& decimals);

// What a shown column's display kind and format allow.
struct DisplayRules {
    BOOL formatting = FALSE;
    BOOL imagePath = FALSE;
    BOOL decimals = FALSE;
    BOOL lineBreaks = FALSE;
};
DisplayRules ListDisplayRules(const TColumnInfo& column);
// An updatable column is entered, not shown: nothing of its display applies.
DisplayRules DetailDisplayRules(const TColumnInfo& column);

// The Record List's maximum as typed: its leading digits (0 without any); too large a number
// gives the largest.
LONG ParseMaxRows(const CString& text);

// The tables a detail record may be deleted from, each with the number of the page's columns
// that come from it. Names are compared whole, ignoring case.
class CDeleteTables {
public:
    void Add(const CString& table);
    // TRUE when the last column of the table went and its entry with it.
    BOOL Release(const CString& table);
    int Find(const CString& table) const;
    void Clear() { m_entries.clear(); }
    const std::vector<std::pair<CString, int>>& Entries() const { return m_entries; }

private:
    std::vector<std::pair<CString, int>> m_entries;
};

// ---- The action --------------------------------------------------------------------------

// Each page's columns, buttons, format and settings from the action; the columns get new keys.
void LoadSearchPage(TSearchInfo& page, const TSearchGroupSpecification& action);
void LoadRecordListPage(TRecordsInfo& page, const TSearchGroupSpecification& action);
void LoadDetailPage(TDetailsInfo& page, const TSearchGroupSpecification& action);
void SaveSearchPage(const TSearchInfo& page, TSearchGroupSpecification& action);
void SaveRecordListPage(const TRecordsInfo& page, TSearchGroupSpecification& action);
void SaveDetailPage(const TDetailsInfo& page, TSearchGroupSpecification& action);
// A new action takes the pages' texts; a built one gives them back after its HTML editors saved.
void InitPageTexts(const TSearchInfo& search, const TRecordsInfo& records,
                   const TDetailsInfo& details, TSearchGroupSpecification& action);
void LoadPageTexts(TSearchInfo& search, TRecordsInfo& records, TDetailsInfo& details,
                   const TSearchGroupSpecification& action);

// The joins of one side (new CJoinInfo the list owns) and the tables they name, from the
// action's records; the list and the tables are emptied first.
void LoadJoins(const CJoinInfoArray& stored, CObList& joins, CStringList& tables);
// FALSE, the action unchanged and the name that does not fit in refused, when a quoted name
// passes its field.
BOOL SaveJoins(const CObList& joins, CJoinInfoArray& stored, CString* refused);
// Frees the joins of the list.
void DeleteJoins(CObList& joins);

}  // namespace corvane::builders
