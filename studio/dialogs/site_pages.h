#pragma once
// The General page of a deployment site of the project: it edits the site in place (name,
// address, user name, password, directory, passive mode) and announces each change, so that the
// project view renames the site's entry or saves the project. Loading a site writes nothing.
//
// The password edit is masked: it gives nothing to Copy, Cut or a drag.
//
// GUI thread only.

#include "studio/dialogs/property_page.h"

class CProjectItemSite;

class CPropertySitePageBase : public CPropertyDlgPage {
    DECLARE_DYNAMIC(CPropertySitePageBase)
public:
    CPropertySitePageBase(UINT nIDTemplate, UINT nIDCaption);

    BOOL OnInitDialog() override;
    // Loads the selection of the workspace's current view.
    void RefreshItems(CProjectItemList& scratch) override;
    // Announces that the site changed (0x1018): the project view saves the project.
    virtual void NotifySiteChanged();

    CProjectItemSite* GetSite() const { return m_pSite; }

protected:
    LRESULT OnBroadcast(UINT code, LPARAM data) override;

    CProjectItemSite* m_pSite = nullptr;
    // Set while the page announces a new name of its site.
    BOOL m_bRenaming = FALSE;
};

class CPropertySiteGeneralPage : public CPropertySitePageBase {
    DECLARE_DYNCREATE(CPropertySiteGeneralPage)
public:
    static constexpr UINT kTemplate = 765;
    static constexpr UINT IDC_NAME = 1647;
    static constexpr UINT IDC_ADDRESS = 1792;
    static constexpr UINT IDC_USER = 1798;
    static constexpr UINT IDC_PASSWORD = 1805;
    static constexpr UINT IDC_SAVE_PASSWORD = 1775;
    static constexpr UINT IDC_DIRECTORY = 1801;
    static constexpr UINT IDC_PASSIVE = 1823;

    CPropertySiteGeneralPage();

    BOOL SetItems(CProjectItemList* pItems) override;
    void UpdateControlStates() override;

protected:
    void OnNameChanged();
    void OnFieldChanged(UINT nID);
    void OnSavePasswordClicked();
    void OnPassiveClicked();
    DECLARE_MESSAGE_MAP()
};
