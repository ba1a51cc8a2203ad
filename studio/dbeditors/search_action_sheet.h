#pragma once
// CSearchActionSheet: the property sheet inside the Search action editor, its five tabs in order
// Select, Criteria, Results, Joins and Output. The Select and Joins pages are made by their
// run-time class names, so the sheet works (without those tabs) in a program that lacks them.
// The sheet loads the pages from the action's specification and writes them back in tab order,
// gives every page the editor's editable flag, lays the active page out below the tab row once
// the editor is ready, and hands find and replace to the page that owns the property. It also
// carries what one page needs of another: the tables the Select and Criteria pages use reach the
// Joins page after every change and drop, and the Select page's type reaches the Results page.
//
// GUI thread only.

#include <memory>

#include "platform/afx/property_sheet.h"
#include "studio/controls/grids/search_pages.h"
#include "studio/dbeditors/criteria_page.h"
#include "studio/dbeditors/results_pages.h"
#include "studio/dbeditors/search_joins_page.h"
#include "studio/dbeditors/selection_page.h"
#include "studio/shell/core/window_messages.h"

class CActionItem;
class CActionMatch;

// Places the sheet's tab row and its active page beneath it, filling the rest of the sheet; the
// database editors' sheets lay out alike.
void PlaceSheetActivePage(CPropertySheet* sheet);

class CSearchActionSheet : public CPropertySheet, public corvane::controls::ISearchSheetGrids {
    DECLARE_DYNAMIC(CSearchActionSheet)
public:
    enum Tab { kSelectTab, kCriteriaTab, kResultsTab, kJoinsTab, kOutputTab, kTabCount };

    CSearchActionSheet(LPCSTR lpszCaption, CWnd* pParentWnd, UINT iSelectPage);
    ~CSearchActionSheet() override;

    // The page of a tab; null for a page the program lacks.
    CSearchActionPage* GetTabPage(int tab) const;
    CSelectionPage* GetSelectionPage() const { return m_pSelection.get(); }
    CCriteriaPage* GetCriteriaPage() { return &m_criteria; }
    CResultsPage* GetResultsPage() { return &m_results; }
    CSearchJoinsPage* GetJoinsPage() const { return m_pJoins.get(); }
    COutputPage* GetOutputPage() { return &m_output; }

    void SetActionItem(CActionItem* pItem);
    // Every page fills itself from the specification, in tab order.
    void LoadPages(TSearchSpecification* pSpecification);
    // Every page writes itself into the specification, in tab order. FALSE when a page refused a
    // text that does not fit; GetRefusedColumn then names its column and the page stays as typed.
    BOOL SavePages();
    const CString& GetRefusedColumn() const { return m_strRefusedColumn; }
    // The tab of the page that refused the last save; -1 when none did.
    int GetRefusingTab() const { return m_nRefusingTab; }

    // Every page takes the flag; a page with a window applies it at once, one made later when it
    // is first shown.
    void UpdateEditable(BOOL bEditable);
    // The tab row over the sheet's client area and the active page below it; nothing until the
    // editor is ready.
    void LayoutActivePage();
    void SetDataSourceName(const CString& name);
    // Commits the half-typed cell of the grids.
    void EndCellEditing();
    // The table names the pages use, each once: the Select page's, the Criteria page's, then
    // those of the joins.
    void CollectTableNames(CStringList& names);
    // The tables the Select and then the Criteria page use, each once.
    void CollectUsedTables(CStringList& names);
    // The Results page learns the Select page's type and number of selected columns.
    void UpdateResultsSelectState();
    // With tables waiting for a join, the Joins tab comes forward and offers a row for each.
    void ShowPendingJoins();
    // The editor's check on closing: TRUE when every table used takes part in a join (the user
    // was shown those that do not).
    BOOL VerifyJoinsOnClose();

    BOOL GetFindStart(CActionMatch& match, BOOL bFromStart);
    // Brings the page that owns the property to the front and shows the match there.
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText, LPCSTR lpszReplacement);
    // The tab that owns a find property id.
    static int TabOfProperty(int propertyId);

    // F1 asks the main window for help. Other keys go first to the frames around the editor
    // (their accelerators and menu keys), then to the sheet's own page switching; nothing is
    // translated while the frame waits for a help click.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL AcceptDroppedData(TDSInfoClipboard* clipboard) override;
    void RefreshJoinsPage() override;

    // Set by the editor when its initial update begins.
    BOOL m_bLayout = FALSE;

protected:
    void OnSize(UINT nType, int cx, int cy);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    LRESULT OnLayoutMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnInitMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnPendingJoinsMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnListContentChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    std::unique_ptr<CSelectionPage> m_pSelection;
    CCriteriaPage m_criteria;
    CResultsPage m_results;
    std::unique_ptr<CSearchJoinsPage> m_pJoins;
    COutputPage m_output;
    CString m_strRefusedColumn;
    int m_nRefusingTab = -1;
};
