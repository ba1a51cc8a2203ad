#pragma once
// The query lists of the Search editor's selection page: the selected columns
// (CSelColumnsListBox), the GROUP BY columns (CSelGroupbyListBox) on their common base
// CSearchActionListBox, and the ORDER BY columns (CSelOrderbyListBox), a bitmap list that shows
// and toggles each column's sort direction. Each entry stands for one query-builder record of
// the page's record list. The lists take columns dragged from the data-source view or from each
// other, custom columns and meta tags typed in dialogs, edit those by double click and rename
// them when the page asks; GROUP BY and ORDER BY keep each column once.
//
// The selection page, the Search editor's property sheet and the edited action item live in
// libraries above the controls; the lists reach them through small interfaces which those
// windows implement: the page (the lists' parent window) ISelectionPage below, which adds the
// lists' needs to what the page's grids ask of it; the sheet (a window whose pointer the page
// hands over) the same ISearchSheetGrids as for the grids. The custom-column dialog and the
// page-wide rename go through GridListHost, the Insert Meta Tag dialog through SmartEditHost.
//
// GUI thread only.

#include "studio/controls/grids/search_pages.h"
#include "studio/controls/lists/bitmap_list_box.h"
#include "studio/controls/lists/drag_list_box.h"

class CColumnBaseInfo;
class CColumnInfo;
class CDSPref;
class COrderInfo;
class TDSInfoClipboard;

namespace corvane::controls {

constexpr UINT IDS_GROUP_BY_UNIQUE = 61346;
constexpr UINT IDS_ORDER_BY_UNIQUE = 61306;
constexpr UINT IDS_DELETE_COLUMNS_QUESTION = 63610;
constexpr UINT IDS_AGGREGATE_COUNT = 63449;
constexpr UINT IDS_AGGREGATE_COUNT_DISTINCT = 63451;

// The Search editor's selection page as its lists use it.
class ISelectionPage : public ISelectionPageGrids {
public:
    // The page's data-source definition (null when it has none); the lists copy it.
    virtual const CDSPref* GetDataSource() = 0;
    // Whether the column is among the selected columns.
    virtual BOOL IsSelectedColumn(const CColumnBaseInfo& column) = 0;
    // Adds a GROUP BY column to the selected columns; TRUE when it was added.
    virtual BOOL AddGroupByToSelected(const CColumnBaseInfo& column) = 0;
    // Adds every clipboard column that the selected columns lack.
    virtual void AddMissingSelectedColumns(TDSInfoClipboard* clipboard) = 0;
    // A GROUP BY record is about to be deleted.
    virtual void GroupByRemoved(CColumnBaseInfo* record) = 0;
    // A column dropped on the ORDER BY list that is not selected: with the aggregate option
    // checked the page hands the drop to its summary-column grid (which may set the record's
    // aggregate), tests again and refreshes.
    virtual void OfferOrderByDrop(WPARAM wParam, LPARAM lParam, COrderInfo* record) = 0;
    // The same for a column inserted by a command at a position.
    virtual void AddOrderByColumnAt(COrderInfo* record, int position) = 0;
    // Undoes the page's last addition (the ORDER BY list refused the column after all).
    virtual void CancelOrderByInsertion() = 0;
    virtual void Refresh() = 0;
    // Renames a custom column or meta tag in all the page's lists and grids.
    virtual void RenameColumn(const CString& oldText, const CString& newText) {
        (void)oldText;
        (void)newText;
    }
};

// The edited Search action's item in the action tree.
class ISearchActionItem {
public:
    virtual ~ISearchActionItem() = default;
    // TRUE unless the action's data-source part names a data source.
    virtual BOOL IsDataSourceUnset() = 0;
    // Gives the action the definition's data source, after asking the tree's owners.
    virtual void ApplyDataSource(const CDSPref& definition) = 0;
    // Assigns the definition; FALSE when it is undefined or the owners refuse.
    virtual BOOL SetDataSource(const CDSPref& definition) = 0;
};

// What a record stands for: its stored kind, unless that is -1 and it has no table; then
// '!SEP' for an empty text, '!VAR' for "<@...>", else '!CST'.
DWORD SearchColumnKind(const CColumnBaseInfo& record);
// "table.text", or the text alone without a table.
CString SearchEntryText(const CColumnBaseInfo& record);
// The ORDER BY entry: the name wrapped in its aggregate, "COUNT DISTINCT" as
// "COUNT(DISTINCT name)".
CString OrderByEntryText(const CColumnBaseInfo& record);
// The GROUP BY rule: the same qualified table (exact) and column text (ignoring case).
bool SameGroupByColumn(const CColumnBaseInfo& record, const CString& qualifiedTable,
                       const CString& text);
// The ORDER BY rule: the same, and the same aggregate (exact).
bool SameOrderByColumn(const CColumnBaseInfo& record, const CString& qualifiedTable,
                       const CString& text, const CString& aggregate);

}  // namespace corvane::controls

// The common base of the selected-column and GROUP BY lists.
class CSearchActionListBox : public CDragandDropListBox {
    DECLARE_DYNCREATE(CSearchActionListBox)
public:
    CSearchActionListBox();
    ~CSearchActionListBox() override;

    // TRUE when the owning sheet is a Search editor's sheet and takes the clipboard.
    virtual BOOL AcceptDropInSheet(TDSInfoClipboard* clipboard);
    virtual DWORD GetColumnKind(CColumnBaseInfo* record);

    CString GetItemText(CObject* record) override;
    // Renames the custom columns and meta tags of that text (ignoring case).
    void RenameCustomColumn(const CString& oldText, const CString& newText);

    // The Search editor's sheet (a window implementing ISearchSheetGrids) and the edited
    // action's item; set by the page.
    CWnd* m_pSheet = nullptr;
    corvane::controls::ISearchActionItem* m_pActionItem = nullptr;

protected:
    LRESULT OnSearchDragEnter(WPARAM wParam, LPARAM lParam);
    BOOL OnDoubleClick();
    DECLARE_MESSAGE_MAP()
};

class CSelColumnsListBox : public CSearchActionListBox {
    DECLARE_DYNCREATE(CSelColumnsListBox)
public:
    void OnListCommand(UINT id) override;
    DWORD_PTR PrepareDragData(CPoint screenPoint, BOOL copy) override;

protected:
    LRESULT OnDropData(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CSelGroupbyListBox : public CSearchActionListBox {
    DECLARE_DYNCREATE(CSelGroupbyListBox)
public:
    void OnListCommand(UINT id) override;
    int DeleteSelection(UINT promptId, LPARAM ignored) override;

protected:
    LRESULT OnDropData(WPARAM wParam, LPARAM lParam);
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CSelOrderbyListBox : public CBitmapListBox {
    DECLARE_DYNCREATE(CSelOrderbyListBox)
public:
    CSelOrderbyListBox();
    ~CSelOrderbyListBox() override;

    virtual DWORD GetColumnKind(CColumnBaseInfo* record);
    CString GetItemText(CObject* record) override;
    DWORD_PTR GetRecordItemData(CObject* record) override;
    void OnListCommand(UINT id) override;
    void RenameCustomColumn(const CString& oldText, const CString& newText);
    BOOL AcceptDropInSheet(TDSInfoClipboard* clipboard);

    corvane::controls::ISearchActionItem* m_pActionItem = nullptr;
    CWnd* m_pSheet = nullptr;

protected:
    // Whether a column of that table, text and aggregate is in the list already.
    bool Contains(const CString& qualifiedTable, const CString& text, const CString& aggregate);
    // After the page was offered the record: it may have wrapped the column in an aggregate, so
    // the rule is applied again. False when the column is listed now (the page's insertion
    // cancelled and the record deleted).
    bool StillUniqueAfterPage(COrderInfo* record, CColumnInfo& column,
                              corvane::controls::ISelectionPage* page);
    LRESULT OnSearchDragEnter(WPARAM wParam, LPARAM lParam);
    LRESULT OnDropData(WPARAM wParam, LPARAM lParam);
    BOOL OnDoubleClick();
    void OnLButtonDown(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
