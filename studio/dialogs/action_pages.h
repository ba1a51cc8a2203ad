#pragma once
// The action's pages of the properties window: General (name, type, comments and Push) and, for
// a database action, the development data source it uses and the data source it is to use once
// deployed. Each change is written into the action's specification at once and announced
// (0x6003), so the tree redraws the action and its document is marked modified.
//
// The deployment password edit is masked: it gives nothing to Copy, Cut or a drag, and no find
// match is ever shown in it.
//
// GUI thread only.

#include "platform/afx/combo_box.h"
#include "studio/controls/edits/smart_combo.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/dialogs/property_page.h"
#include "studio/editors/core/property_tables.h"

class CActionItem;
class TSourceSpecification;

class CPropertyActionPageBase : public CPropertyDlgPage {
    DECLARE_DYNAMIC(CPropertyActionPageBase)
public:
    CPropertyActionPageBase(UINT nIDTemplate, UINT nIDCaption);

    // Announces the action's change to every listener.
    virtual void NotifyActionChanged();
    // Loads the current action of the sheet's selection source.
    void RefreshItems(CProjectItemList& scratch) override;
    BOOL OnInitDialog() override;

    CActionItem* actionItem = nullptr;

protected:
    // The action item of the list's first item when that is an action item; null otherwise.
    static CActionItem* FirstAction(CProjectItemList* pItems, BOOL* pClassFile = nullptr,
                                    BOOL* pIsAction = nullptr);
    // The action's data-source specification; null when it has none.
    TSourceSpecification* SourceSpecification() const;
};

class CPropertyActionGeneralPage : public CPropertyActionPageBase {
    DECLARE_DYNCREATE(CPropertyActionGeneralPage)
public:
    static constexpr UINT kTemplate = 10004;
    static constexpr UINT IDC_NAME = 1259;
    static constexpr UINT IDC_TYPE = 1010;
    static constexpr UINT IDC_PUSH = 1426;
    static constexpr UINT IDC_COMMENTS = corvane::editors::controls::ActionGeneralPage::kComments;
    static constexpr int kCommentLimit = 1024;

    CPropertyActionGeneralPage();

    BOOL OnInitDialog() override;
    BOOL SetItems(CProjectItemList* pItems) override;
    void UpdateControlStates() override;
    void ShowMatch(const CActionMatch* pMatch) override;
    BOOL ReplaceMatch(const CActionMatch* pMatch, const CString* pWhole,
                      const CString* pReplacement) override;

    BOOL inClassFile = FALSE;

protected:
    LRESULT OnBroadcast(UINT code, LPARAM data) override;
    void OnPushClicked();
    void OnCommentsChanged();
    DECLARE_MESSAGE_MAP()
};

class CPropertyActionDevelopmentPage : public CPropertyActionPageBase {
    DECLARE_DYNCREATE(CPropertyActionDevelopmentPage)
public:
    static constexpr UINT kTemplate = 10013;
    static constexpr UINT IDC_NAME = 1476;
    static constexpr UINT IDC_TYPE = 1479;
    static constexpr UINT IDC_HOST = 1480;
    static constexpr UINT IDC_USER = 1489;

    CPropertyActionDevelopmentPage();

    BOOL OnInitDialog() override;
    BOOL SetItems(CProjectItemList* pItems) override;
    void LoadDevelopment();

protected:
    LRESULT OnBroadcast(UINT code, LPARAM data) override;
    void ShowTexts(const CString& name, const CString& type, const CString& host,
                   const CString& user);
};

class CPropertyActionDeploymentPage : public CPropertyActionPageBase {
    DECLARE_DYNCREATE(CPropertyActionDeploymentPage)
public:
    static constexpr UINT kTemplate = 10014;
    static constexpr UINT IDC_SAME = 1484;
    static constexpr UINT IDC_TYPE = corvane::editors::controls::DeploymentPage::kType;
    static constexpr UINT IDC_NAME = corvane::editors::controls::DeploymentPage::kName;
    static constexpr UINT IDC_DATABASE = corvane::editors::controls::DeploymentPage::kDatabase;
    static constexpr UINT IDC_USER = corvane::editors::controls::DeploymentPage::kUser;
    static constexpr UINT IDC_PASSWORD = 1744;
    static constexpr int kFieldLimit = 255;

    CPropertyActionDeploymentPage();

    BOOL OnInitDialog() override;
    BOOL SetItems(CProjectItemList* pItems) override;
    void UpdateControlStates() override;
    void ShowMatch(const CActionMatch* pMatch) override;
    BOOL ReplaceMatch(const CActionMatch* pMatch, const CString* pWhole,
                      const CString* pReplacement) override;
    void LoadDeployment();
    void SaveDeployment();
    void FillTypeList(const CString& current);

    BOOL notifyChanges = TRUE;
    BOOL dataSourceUndefined = FALSE;

protected:
    LRESULT OnBroadcast(UINT code, LPARAM data) override;
    // The selected entry of the type list, else the combo box's text.
    CString CurrentType() const;
    void OnSameClicked();
    void OnTypeEdited();
    void OnTypeSelected();
    void OnFieldChanged(UINT nID);
    // The page edits the action itself: its smart controls may always change.
    LRESULT OnEditQuery(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CSmartComboBox m_type;
    // The name, database, user name and password edits.
    CSmartEdit m_fields[4];
};
