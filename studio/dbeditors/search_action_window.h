#pragma once
// CSearchActionWindow: the editor of a Search action, its pages in one property sheet
// (search_action_sheet.h). Each save writes the pages into the action's specification, then
// keeps the table list and the data dictionary in step with the columns used; when the editor
// closes it also names, in one message, the Results HTML's @COLUMN references that no selected
// column supplies. A text too long for its stored field keeps its list as stored, and the editor
// may not be left until the column the message names is shortened.
//
// RegisterDatabaseEditors makes it the Search kind's editor in the kinds' registry.
//
// GUI thread only.

#include "studio/dbeditors/search_action_sheet.h"
#include "studio/editors/action_window.h"
#include "studio/shell/core/window_messages.h"

class CActionMatch;
class CText;
class TSearchSpecification;

class CSearchActionWindow : public CActionWindow {
    DECLARE_DYNCREATE(CSearchActionWindow)
public:
    static constexpr UINT kFormTemplate = 164;

    CSearchActionWindow();
    ~CSearchActionWindow() override;

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    // The pages written into the specification, for those who read it while the editor is open.
    void SavePages() override;
    BOOL ValidateInput() override;
    void EnableControls() override;
    void SetDataSource(LPCSTR lpszName) override;
    BOOL CanRebind() const override { return TRUE; }

    BOOL GetFindStart(CActionMatch& match, BOOL bFromStart);
    void ShowMatch(const CActionMatch& match);
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText, LPCSTR lpszReplacement);

    // A page's list changed: once nothing is left to join, the action's own data source is
    // applied again.
    void OnListContentChanged();
    BOOL IsJoinsPageActive() const;
    BOOL IsClosing() const { return m_bClosing; }
    // Names the Results HTML's @COLUMN references that no selected column supplies.
    void CheckResultsColumnReferences(const CText& resultsHtml);

    CSearchActionSheet& GetSheet() { return m_sheet; }
    TSearchSpecification* GetSpecification() const { return m_pSpecification; }

protected:
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnShowGroupCriteria(WPARAM wParam, LPARAM lParam);
    // Catalogue objects dropped from the data-source view: the active page's, else a data source
    // without tables becomes the action's.
    LRESULT OnDSInfoDrop(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // Writes the pages and the derived parts, and on closing checks the joins and the Results
    // HTML; FALSE when a page refused a text.
    BOOL WriteBack();

    TSearchSpecification* m_pSpecification = nullptr;
    CSearchActionSheet m_sheet;
};
