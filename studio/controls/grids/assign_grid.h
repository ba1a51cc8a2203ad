#pragma once
// CAssignGridListCtrl: the grid of the Assign editor, one row per assignment (scope, name,
// value). Names and values are typed in editors of their own (assign_editors.h): the value
// editor is five rows tall and takes Shift+Return as a line break (Return ends the edit, as in
// every cell of the grid), and a value's line breaks show as blanks in the list. A character typed
// on a selected row starts the edit of its cell (the current cell, else the one last clicked on
// the row, else the name) with that character in place of the text. Rows come from the
// owner, from text dropped on the grid (an assignment meta tag), from variables dragged out of a
// class-file tree and from rows dragged out of another assignment grid. The selected assignment is
// announced to the properties window (broadcast kBroadcastActionCurrent with a CProjectItemAction),
// which edits its cookie attributes.
//
// The scope table offered in the scope column is one setting for every assignment grid of the
// program: the class-method table while a class-file method is edited, else the ordinary one.
//
// GUI thread only.

#include "platform/afx/ole_data.h"
#include "platform/core/afx_string.h"
#include "studio/controls/grids/assign_editors.h"
#include "studio/controls/grids/grid_list_ctrl.h"

class CActionItem;
class CAssignGridListCtrl;
class CProjectItemAction;
class CProjectItemList;

namespace corvane::controls {

// The scope texts (string table).
constexpr UINT IDS_SCOPE_DEFAULT = 4144;
constexpr UINT IDS_SCOPE_REQUEST = 4145;
constexpr UINT IDS_SCOPE_USER = 4146;
constexpr UINT IDS_SCOPE_COOKIE = 4147;
constexpr UINT IDS_SCOPE_DOMAIN = 4148;
constexpr UINT IDS_SCOPE_SYSTEM = 4149;
constexpr UINT IDS_SCOPE_APPLICATION = 4150;
constexpr UINT IDS_SCOPE_INSTANCE = 4151;
constexpr UINT IDS_SCOPE_METHOD = 4152;

// The drag-data word of dragged variables, the only drag the grid takes.
constexpr WPARAM kDragDataVariables = 8;
// The most text a drop reads.
constexpr int kAssignDropTextLimit = 16384;

// The current scope table (string ids in offered order).
struct ScopeTable {
    const UINT* ids;
    int count;
};
ScopeTable CurrentScopeTable();
// TRUE: the class-method table (with Method and Instance) becomes current for every grid.
void UseClassMethodScopeTable(BOOL classMethod);

// The cell text of a value: every white-space character a blank.
CString ValueCellText(const CString& value);
// The scope of a new row with no scope of its own.
CString DefaultScope(BOOL classMethod);
// The scope a dragged variable or row keeps: its table name when it is exactly one of
// "Default", "Local", "User", "Cookie", "Domain", "System"; else the default scope.
CString DroppedScope(const CString& tableName, BOOL classMethod);
// Whether a dropped text's scope is acceptable: empty, or one of the current table's texts
// (letter case ignored).
bool IsOfferedScope(const CString& scope);

// What the grid needs of the main frame's property window. The shell installs its own at
// start-up; the built-in one has no property window.
class AssignGridHost {
public:
    virtual ~AssignGridHost() = default;
    virtual BOOL IsPropertyWindowVisible() = 0;
    virtual void ShowPropertyWindow(BOOL show) = 0;
};
// Installs the host (null: the built-in one). The caller keeps it alive while installed.
void SetAssignGridHost(AssignGridHost* host);
AssignGridHost& GetAssignGridHost();

}  // namespace corvane::controls

// Takes text dropped on the grid: an assignment whose NAME is given and whose scope, when
// given, is offered by the current scope table.
class CAssignDropTarget : public COleDropTarget {
public:
    explicit CAssignDropTarget(CAssignGridListCtrl* grid) : m_pGrid(grid) {}
    DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* dataObject, DWORD keyState,
                          CPoint point) override;
    BOOL OnDrop(CWnd* wnd, COleDataObject* dataObject, DROPEFFECT dropEffect,
                CPoint point) override;

private:
    CAssignGridListCtrl* m_pGrid;
};

class CAssignGridListCtrl : public CGridListCtrl {
    DECLARE_DYNAMIC(CAssignGridListCtrl)
public:
    // One assignment row.
    class CAssignItem : public CObject {
    public:
        CAssignItem() = default;
        ~CAssignItem() override = default;

        CString m_strName;
        CString m_strValue;  // may hold line breaks
        CString m_strScope = "default";
        CString m_strCookieExpiry;
        CString m_strCookiePath = "/";
        CString m_strCookieDomain;
        BYTE m_bCookieSecure = 0;  // the owner sets it when it loads a row
    };

    CAssignGridListCtrl();
    ~CAssignGridListCtrl() override;

    BOOL GetRowCells(void* record, CStringArray& cells) override;
    void* PrepareDragData(CPoint dropScreenPoint, UINT controlFlag) override;
    void PostDropData(CWnd* target, void* data) override;
    CObject* CreateRowRecord(CColumnInfo* column) override;
    BOOL CanAcceptDSClipboard(TDSInfoClipboard* clipboard) override;
    BOOL IsCellEditable(int column, int row) override;
    BOOL IsEditing() override;
    BOOL BeginEdit(int row, int column) override;
    void EndEdit(BOOL commit) override;
    void FillComboItems(int column) override;
    BOOL SetCellText(int row, int column, const CString& text) override;
    void PlaceEditor() override;
    // Only rows of assignment grids and dragged variables become rows here.
    LRESULT InsertFromDSClipboard(WPARAM wParam, TDSInfoClipboard* clipboard) override;

    void RegisterDropTarget();
    void SetClassMethodScopes(BOOL classMethod);
    void AddNewAssignment(const CString& name);
    void AddAssignment(const CString& name, const CString& value, const CString& scope);
    void ShowItemProperties(CAssignItem* record, int row);
    void AppendSelectedItem(CProjectItemList& list);
    void PlaceValueEditor();
    void SetEditedRowCell(int column, const CString& text);
    // Ends the edit of the name or value cell; the editor whose window the caller destroys.
    CWnd* FinishEdit(BOOL commit);

    CAssignItem* RecordAt(int row) const;

    BOOL m_bClassMethod = TRUE;
    // The Assign action whose rows the grid shows (not owned); the rows it announces carry it.
    CActionItem* m_pActionItem = nullptr;
    CAssignNameEdit m_nameEdit;
    CAssignValueEdit m_valueEdit;
    CAssignDropTarget* m_pDropTarget = nullptr;

protected:
    // A project item describing the record at row.
    CProjectItemAction* MakeProjectItem(const CAssignItem& record, int row) const;
    // Appends the record with its row, selects it alone and announces it.
    int AppendRecord(CAssignItem* record);

    LRESULT OnDragEnterMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnAssignDropData(WPARAM wParam, LPARAM lParam);
    LRESULT OnAssignEditDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnComboPick(WPARAM wParam, LPARAM lParam);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    BOOL OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnDeleteCommand();
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
