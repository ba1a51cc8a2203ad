#pragma once
// The Preferences sheet and its General and Compile pages. Each page reads its settings from
// the per-user configuration key and writes them back when the sheet saves after OK; the
// sheet then tells the caller which pages could not be written.
//
// A page that loads when it is first shown writes nothing unless it was shown in this run.
// GUI thread only; the sheet lives on its caller's stack for one command.

#include <vector>

#include "platform/afx/property_sheet.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/dialogs/core/options_rules.h"

class COptionsPage : public CPropertyPage {
public:
    COptionsPage(UINT templateId, UINT captionId = 0) : CPropertyPage(templateId, captionId) {}

    virtual void LoadOptions() = 0;
    // FALSE when the settings could not be written.
    virtual BOOL SaveOptions() = 0;

protected:
    // Set once the page's window loaded the settings in this run of the sheet.
    BOOL m_bLoaded = FALSE;
};

class COptionsDlg : public CPropertySheet {
public:
    COptionsDlg(UINT captionId, CWnd* parent, UINT selectPage = 0);
    ~COptionsDlg() override;
    COptionsDlg(const COptionsDlg&) = delete;
    COptionsDlg& operator=(const COptionsDlg&) = delete;

    virtual void CreatePages();
    void AddOptionsPage(COptionsPage* page, DWORD pageFlags);
    // Saves every page, also after one failed; TRUE when all were written. The captions of the
    // pages that were not are kept for UnsavedPages.
    BOOL SaveAll();
    const std::vector<CString>& UnsavedPages() const { return m_unsaved; }

    POSITION GetPageListHead() const { return m_pages.GetHeadPosition(); }
    COptionsPage* GetNextOptionsPage(POSITION& pos) const {
        return static_cast<COptionsPage*>(m_pages.GetNext(pos));
    }

private:
    CPtrList m_pages;
    std::vector<CString> m_unsaved;
};

class COptionsGeneralPage : public COptionsPage {
public:
    static constexpr UINT IDD = 10023;
    static constexpr UINT IDC_BUILT_IN_EDITOR = 1669;
    static constexpr UINT IDC_SAVE_TABLE_SETTINGS = 1718;
    static constexpr UINT IDC_SHOW_HELP = 1639;
    static constexpr UINT IDC_SHOW_TIPS = 1828;
    static constexpr UINT IDC_CLOSE_PROGRESS = 1768;
    static constexpr UINT IDC_SYSTEM_TABLES = 1288;
    static constexpr UINT IDC_MAX_TABLES = 1641;
    static constexpr UINT IDC_UNRESOLVED_WARN = 1767;
    static constexpr UINT IDC_BROWSER_VIEW = 1769;

    COptionsGeneralPage();

    void LoadOptions() override;
    BOOL SaveOptions() override;

    DWORD Value(corvane::dialogs::GeneralOption which) const {
        return static_cast<DWORD>(m_values[which]);
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    int m_values[corvane::dialogs::kGeneralOptionCount] = {};
};

class COptionsBuildPage : public COptionsPage {
public:
    static constexpr UINT IDD = 893;

    COptionsBuildPage();

    BOOL OnInitDialog() override;
    void LoadOptions() override;
    BOOL SaveOptions() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    int m_switches[5] = {};  // by BuildSwitch
};

namespace corvane::dialogs {
// Runs the Preferences sheet; TRUE after OK, once the pages were saved (a message names the
// pages that could not be).
BOOL RunOptions(CWnd* parent);
// The per-user configuration key's path below HKEY_CURRENT_USER.
CString ConfigurationKeyPath();
}  // namespace corvane::dialogs
