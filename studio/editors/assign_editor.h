#pragma once
// CAssignActionWindow: the editor of an Assign action, a grid of its assignments (scope, name,
// value) that fills the form. The cookie settings of the selected row are edited in the
// properties window, which the grid tells of the row. A right click offers the names the file's
// Assign actions already set (document variables) for a new row.
//
// The model keeps names, scopes and the cookie settings in fixed fields. The cell editors stop
// typing at those widths; a longer text that came otherwise (pasted, dropped, dragged in) is
// never cut: the action keeps what it had, and the editor names the row and stays open until
// the text is shortened.
//
// RegisterActionEditors makes it the Assign kind's editor in the kinds' registry.
//
// GUI thread only.

#include <map>

#include "platform/core/afx_collections.h"
#include "studio/controls/grids/assign_grid.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/assign_rules.h"
#include "studio/editors/core/property_tables.h"
#include "studio/shell/core/command_ids.h"

class CActionMatch;
class TAssignSpecification;

class CAssignActionWindow : public CActionWindow {
    DECLARE_DYNCREATE(CAssignActionWindow)
public:
    static constexpr UINT kFormTemplate = 433;
    static constexpr UINT IDC_GRID = corvane::editors::controls::Assign::kGrid;

    CAssignActionWindow();
    ~CAssignActionWindow() override;

    void OnInitialUpdate() override;
    // Loads the rows anew. An action without assignments gets two empty rows when the editor
    // takes it, the second one in its name edit.
    void SetAction(CActionItem* pItem, void* pItemList) override;
    // Rebuilds the assignments from the rows (a name being typed counts); rows without a name
    // are left out. Nothing is written while a row holds a text too long for the action.
    void SaveAction() override;
    void EnableControls() override;
    // FALSE, naming the row, while a row holds a text too long for the action.
    BOOL ValidateInput() override;
    BOOL CanRebind() const override { return TRUE; }

    // Find and replace on the cells (properties 200 to 202: column = property - 200, the
    // match's item the row).
    BOOL GetFindStart(CActionMatch& match, BOOL bFromTop);
    void ShowMatch(const CActionMatch& match);
    BOOL ReplaceMatch(const CActionMatch& match, int nUnused, LPCSTR lpszText);

    CAssignGridListCtrl& GetGrid() { return m_grid; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void AnnounceEditorSelection() override { ReannounceSelectedRow(); }
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnEditDelete();
    void OnSize(UINT nType, int cx, int cy);
    void OnEditInsert();
    void OnPaint();
    void OnDestroy();
    void OnDocumentVariable(UINT nID);
    LRESULT OnBroadcast(WPARAM code, LPARAM data);
    DECLARE_MESSAGE_MAP()

    void SetupColumns();
    void ClearRows();
    void ReannounceSelectedRow();
    // The rows as they would be written, a running cell edit included.
    std::vector<corvane::editors::AssignRowTexts> CurrentRows();
    int Margin() const;

    CAssignGridListCtrl m_grid;
    TAssignSpecification* m_pSpecification = nullptr;
    // The grid's records (CAssignGridListCtrl::CAssignItem), owned here.
    CPtrList m_rows;
    // The names of the document-variable menu last shown, by command id.
    std::map<UINT, CString> m_documentVariables;
};
