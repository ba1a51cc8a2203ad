#pragma once
// The data source's pages of the properties window, shown for a data source, table or column
// selected in the Data Sources tab: General (what it is), Development (the login used while
// developing) and Deployment (the data source the application uses once deployed). The editing
// pages change the tab's entry in memory and store the data source's definition through the type
// manager of its kind on every change; a definition the store refuses is reported and tried again
// at the next change.
//
// The password edits are masked: they give nothing to Copy, Cut or a drag.
//
// GUI thread only.

#include "studio/controls/edits/smart_combo.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/dialogs/property_page.h"

class CDSInfo;
class CDSPref;

class CPropertyDataSourcePageBase : public CPropertyDlgPage {
    DECLARE_DYNAMIC(CPropertyDataSourcePageBase)
public:
    CPropertyDataSourcePageBase(UINT nIDTemplate, UINT nIDCaption);

    BOOL OnInitDialog() override;
    // Loads the selection of the sheet's selection source.
    void RefreshItems(CProjectItemList& scratch) override;

protected:
    LRESULT OnBroadcast(UINT code, LPARAM data) override;
    // Whether the list's first item is a data-source item, and its entry (may be null).
    static BOOL FirstDataSource(CProjectItemList* pItems, CDSInfo** ppEntry);
};

// The editing pages: the entry they show and the write-back of their fields.
class CPropertyDataSourceEditPage : public CPropertyDataSourcePageBase {
    DECLARE_DYNAMIC(CPropertyDataSourceEditPage)
public:
    using CPropertyDataSourcePageBase::CPropertyDataSourcePageBase;

    CDSInfo* GetEntry() const { return m_pEntry; }

protected:
    // Copies the page's fields into a stored definition.
    virtual void CopyFields(CDSPref* pStored) = 0;
    // After a handled change: stores the definition through the kind's type manager unless the
    // page is loading.
    void WriteBack();
    LRESULT OnEditQuery(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    int m_bModified = 0;
    CDSInfo* m_pEntry = nullptr;

private:
    // Set once a refused write was reported, so that the next refusals say nothing more.
    BOOL m_bRefusalReported = FALSE;
};

class CPropertyDataSourceGeneralPage : public CPropertyDataSourcePageBase {
    DECLARE_DYNCREATE(CPropertyDataSourceGeneralPage)
public:
    static constexpr UINT kTemplate = 10010;
    static constexpr UINT IDC_NAME = 1476;
    static constexpr UINT IDC_TYPE = 1760;
    static constexpr UINT IDC_VALUE_LABEL = 1802;
    static constexpr UINT IDC_VALUE = 1480;
    static constexpr UINT IDC_MODIFY = 1230;

    CPropertyDataSourceGeneralPage();

    BOOL SetItems(CProjectItemList* pItems) override;
    void UpdateControlStates() override;

protected:
    void OnModify();
    DECLARE_MESSAGE_MAP()
};

class CPropertyDataSourceDevelopmentPage : public CPropertyDataSourceEditPage {
    DECLARE_DYNCREATE(CPropertyDataSourceDevelopmentPage)
public:
    static constexpr UINT kTemplate = 10011;
    static constexpr UINT IDC_ASK = 1463;
    static constexpr UINT IDC_USER = 1482;
    static constexpr UINT IDC_PASSWORD = 1485;

    CPropertyDataSourceDevelopmentPage();

    BOOL OnInitDialog() override;
    BOOL SetItems(CProjectItemList* pItems) override;
    void UpdateControlStates() override;

protected:
    void CopyFields(CDSPref* pStored) override;
    void OnAskClicked();
    void OnUserChanged();
    void OnPasswordChanged();
    DECLARE_MESSAGE_MAP()

private:
    CSmartEdit m_user;
    CSmartEdit m_password;
};

class CPropertyDataSourceDeploymentPage : public CPropertyDataSourceEditPage {
    DECLARE_DYNCREATE(CPropertyDataSourceDeploymentPage)
public:
    static constexpr UINT kTemplate = 10012;
    static constexpr UINT IDC_SAME = 1484;
    static constexpr UINT IDC_TYPE = 1738;
    static constexpr UINT IDC_NAME = 1739;
    static constexpr UINT IDC_DATABASE = 1734;
    static constexpr UINT IDC_USER = 1482;
    static constexpr UINT IDC_PASSWORD = 1485;
    static constexpr int kFieldLimit = 255;

    CPropertyDataSourceDeploymentPage();

    BOOL OnInitDialog() override;
    BOOL SetItems(CProjectItemList* pItems) override;
    void UpdateControlStates() override;

protected:
    void CopyFields(CDSPref* pStored) override;
    void OnSameClicked();
    void OnTypeEdited();
    void OnTypeSelected();
    void OnFieldChanged(UINT nID);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void FillTypeList(const CString& type);

    CSmartEdit m_name;
    CSmartEdit m_database;
    CSmartComboBox m_type;
    CSmartEdit m_user;
    CSmartEdit m_password;
    // The type as last loaded, typed or chosen: the edit part may still show the text before a
    // choice when the choice is announced.
    CString m_strType;
};
