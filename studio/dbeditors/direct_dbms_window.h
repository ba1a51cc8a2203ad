#pragma once
// CCustomSQLActionWindow: the editor of a Direct DBMS action, its SQL, Results and Output pages
// in one property sheet (custom_sql_sheet.h). It loads and saves the action through the pages,
// asks for a data source when the action has none, sends find and replace to the page of the
// property, and takes catalogue items dropped from the data-source view: their names go into the
// SQL text where they were dropped, a data source dropped alone becomes the action's.
//
// RegisterDatabaseEditors makes it the Direct DBMS kind's editor in the kinds' registry.
//
// GUI thread only.

#include "studio/editors/action_window.h"
#include "studio/editors/custom_sql_sheet.h"

class CSQLActionOutputPage;
class CSQLActionResultsPage;
class CSQLActionSQLTextPage;
class TCustomSpecification;

class CCustomSQLActionWindow : public CActionWindow {
    DECLARE_DYNCREATE(CCustomSQLActionWindow)
public:
    static constexpr UINT kFormTemplate = 175;

    CCustomSQLActionWindow();
    ~CCustomSQLActionWindow() override;

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;
    void EnableControls() override;
    BOOL CanRebind() const override { return TRUE; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL GetFindStart(CActionMatch& match, BOOL bFromStart) override;
    void ShowMatch(const CActionMatch& match) override;
    void ReplaceMatch(const CActionMatch& match, LPCSTR lpszNewText, LPCSTR lpszReplacement);

    CCustomSQLActionSheet& GetSheet() { return m_sheet; }
    CSQLActionSQLTextPage* GetSQLTextPage() const;
    CSQLActionResultsPage* GetResultsPage() const;
    CSQLActionOutputPage* GetOutputPage() const;
    TCustomSpecification* GetSpecification() const { return m_pSpecification; }

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnSize(UINT nType, int cx, int cy);
    LRESULT OnDSInfoDrop(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // Whether the page is the sheet's active one.
    BOOL IsActive(CPropertyPage* pPage);

    CCustomSQLActionSheet m_sheet;
    TCustomSpecification* m_pSpecification = nullptr;
};
