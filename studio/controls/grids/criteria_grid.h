#pragma once
// CCriteriaGridListCtrl: the grid of a database action's criteria (Delete and Update editors,
// and through its subclasses the Search editor's WHERE and HAVING criteria). One row per
// criterion: conjunction, column, operator, value, include-if-empty and quote value; criteria
// separators group the rows that follow them. Rows are CCriteriaInfo records of the owner's
// row-record list, kept in the order of the rows.
//
// The conjunction rule holds after every load, drop, insertion, deletion and reorder: the first
// row, and a criterion right below a separator, have no conjunction ("none", an empty cell);
// every other row has one ("and " unless set to "or  ").
//
// Rows dragged out carry their criterion attributes (value, operator, include and quote texts)
// on the data-source clipboard, so another criteria grid takes them over.
//
// GUI thread only.

#include "platform/core/afx_string.h"
#include "studio/controls/grids/grid_list_ctrl.h"

class CCriteriaInfo;

namespace corvane::controls {

// The criteria grid's texts (string resources).
constexpr UINT IDS_CONJUNCTION_AND = 63452;
constexpr UINT IDS_CONJUNCTION_OR = 63453;
constexpr UINT IDS_TRUTH_FALSE = 63454;
constexpr UINT IDS_TRUTH_TRUE = 63455;
constexpr UINT IDS_FUNCTION_MAX = 63445;
constexpr UINT IDS_FUNCTION_NONE = 63450;

// The conjunction of a row that has none.
constexpr const char* kNoConjunction = "none";
// The longest text the cell editors let the user type.
constexpr int kCriteriaTextLimit = 128;

// `text`, `vcha`, `lcha` and the custom and meta-tag rows compare as text.
bool IsTextLikeKind(DWORD kind);
// `long`, `shor`, `dobl`, `floa`, `deci`, `mone`, `rowi` and `bool`.
bool IsNumericKind(DWORD kind);
// Whether the operator combo greys "Contains", "Begins with" and "Ends with" for the kind: for
// every known kind that is not text-like. A column whose kind is unknown (-1, as criteria
// loaded from an action are) keeps every operator.
bool GreysTextOperators(DWORD kind);

// The conjunction a row keeps under the conjunction rule: "none" for the first row and for a
// row below a separator that is no separator itself; otherwise its stored conjunction, "and "
// when that is "none" or empty.
CString RuleConjunction(bool firstRow, bool belowSeparator, bool separator, const CString& stored);
// The conjunction cell: empty for "none".
CString ConjunctionCellText(const CString& conjunction);

// A criteria cell, for the editable-cell rule. Columns are numbered as in the grid; textColumn
// is the column that is never edited in place (1, or 2 in the group criteria grid).
struct CriteriaCell {
    int column = 0;
    int row = 0;  // -1 already resolved to the first selected row
    int columnCount = 0;
    int selectedCount = 0;
    int textColumn = 1;
    bool readOnly = false;  // IsCellReadOnly's answer
    bool hasRecord = false;
    bool separator = false;       // the row is a criteria separator
    bool belowSeparator = false;  // the row above is one
};
bool IsCriteriaCellEditable(const CriteriaCell& cell);

// Read-only criteria fields, numbered as in the criteria grid: 3 value, 4 include-if-empty,
// 5 quote value; every other field is never read-only.
bool IsCriteriaFieldReadOnly(int field, const CString& operatorCode, DWORD kind);

// The include-if-empty and quote texts of a criterion made from a dropped column: the column's
// own texts, an empty include text becoming includeDefault and an empty quote text "false"
// for a numeric kind, "true" for any other.
CString DefaultIncludeIfEmpty(const CString& columnText, const CString& includeDefault);
CString DefaultQuoteValue(const CString& columnText, DWORD kind);

// Renames the custom-text and meta-tag rows whose text equals oldText without regard to case
// (the new text stored without one pair of enclosing quotes) and rewrites their cell in column.
void RenameCustomRows(CGridListCtrl& grid, int column, const CString& oldText,
                      const CString& newText);

}  // namespace corvane::controls

class CCriteriaGridListCtrl : public CGridListCtrl {
    DECLARE_DYNAMIC(CCriteriaGridListCtrl)
public:
    CCriteriaGridListCtrl();
    ~CCriteriaGridListCtrl() override;

    BOOL GetRowCells(void* record, CStringArray& cells) override;
    void* PrepareDragData(CPoint dropScreenPoint, UINT controlFlag) override;
    CObject* CreateRowRecord(CColumnInfo* column) override;
    BOOL IsCellEditable(int column, int row) override;
    BOOL UsesComboForColumn(int column) override;
    int GetCustomTextColumn() override;
    void PrepareCellEditor(int row, int column) override;
    BOOL IsCellReadOnly(int row, int column) override;
    void PrepareEditorStyle(int column) override;
    void FillComboItems(int column) override;
    BOOL SetCellText(int row, int column, const CString& text) override;
    LRESULT InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) override;

    // Deletes the selected rows as the base grid does, then restores the conjunction rule.
    virtual LRESULT DeleteSelectedRows(WPARAM wParam, LPARAM lParam);

    // Re-establishes the conjunction rule over all rows and their records.
    void NormalizeConjunctions();

protected:
    // Columns in front of the column text that the base layout lacks (the group function).
    explicit CCriteriaGridListCtrl(int extraColumns);

    CCriteriaInfo* CriterionAt(int row) const;
    BOOL IsSeparatorRecord(void* record);
    // A criterion from a dropped column, its include text defaulting to includeDefault.
    CCriteriaInfo* MakeCriterion(CColumnInfo* column, CCriteriaInfo* record,
                                 const CString& includeDefault);
    // The cells from the column text on (conjunction and function are the caller's).
    void AppendCriterionCells(CCriteriaInfo* record, const CString& columnText,
                              CStringArray& cells) const;

    int ConjunctionColumn() const { return 0; }
    int TextColumn() const { return 1 + m_nExtraColumns; }
    int OperatorColumn() const { return 2 + m_nExtraColumns; }
    int ValueColumn() const { return 3 + m_nExtraColumns; }
    int IncludeColumn() const { return 4 + m_nExtraColumns; }
    int QuoteColumn() const { return 5 + m_nExtraColumns; }

    LRESULT OnDeleteRowsMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnRowsReordered(WPARAM wParam, LPARAM lParam);
    LRESULT OnCriteriaDragEnter(WPARAM wParam, LPARAM lParam);
    void OnDeleteCommand();
    void OnInsertMetaTagRow();
    void OnInsertCustomColumnRow();
    void OnInsertSeparatorRow();
    DECLARE_MESSAGE_MAP()

    const int m_nExtraColumns;
};
