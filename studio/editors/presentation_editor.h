#pragma once
// The editor of a Presentation action: the page the action presents, picked from the files of
// the open project or browsed for, and where the page lies on the server (beside the application
// file, or under a server path of its own). Each change goes into the action from the control's
// own notification; the page list follows the project's broadcasts while the editor is open.
//
// Page names are whole file names, compared without regard to letter case: "index.htm" and
// "index.html" are two pages.
//
// RegisterActionEditors makes it the Presentation kind's editor in the kinds' registry.
//
// GUI thread only.

#include "platform/afx/button_ctrl.h"
#include "studio/controls/edits/smart_combo.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/editors/action_window.h"
#include "studio/editors/core/property_tables.h"

class CActionMatch;
class CProjectItem;

class CPresentationActionWindow : public CActionWindow {
    DECLARE_DYNCREATE(CPresentationActionWindow)
public:
    static constexpr UINT kFormTemplate = 10032;
    static constexpr UINT IDC_PAGE_LABEL = 1730;
    static constexpr UINT IDC_PAGES = corvane::editors::controls::Presentation::kPages;
    static constexpr UINT IDC_BROWSE = 1702;
    static constexpr UINT IDC_SERVER_GROUP = 1494;
    static constexpr UINT IDC_SAME_PLACE = 1486;
    static constexpr UINT IDC_OTHER_PLACE = 1487;
    static constexpr UINT IDC_SERVER_PATH = corvane::editors::controls::Presentation::kServerPath;

    CPresentationActionWindow();

    void OnInitialUpdate() override;
    void SetAction(CActionItem* pItem, void* pItemList) override;
    void SaveAction() override;

    // Find and replace: the start of a search in the editor (the page box unless the server
    // path had the focus last) and the showing of a match, which leaves the other box without a
    // selection. Property ids 600 (page path) and 601 (server path).
    BOOL GetFindStart(CActionMatch& match, BOOL bFlag);
    void ShowMatch(const CActionMatch& match) override;

    // The entries of the page list, in order.
    void GetPageEntries(CStringArray& entries) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    LRESULT OnBroadcast(WPARAM code, LPARAM data);
    void OnSamePlaceClicked();
    void OnOtherPlaceClicked();
    void OnServerPathChanged();
    void OnPageSelected();
    void OnPageEdited();
    void OnServerPathFocus();
    void OnPagesFocus();
    void OnBrowse();
    DECLARE_MESSAGE_MAP()

    // Lists every file of the open project that is not listed yet.
    void FillPagesFromProject();
    // Takes the names of the file, or of every file below the folder, off the list.
    void RemoveProjectPages(const CProjectItem* pItem);
    // The index of the entry of that name; CB_ERR when none.
    int FindPage(const CString& name) const;
    int AddPage(const CString& name);

    CWnd* m_pSearchStart = nullptr;
    CSmartEdit m_serverPath;
    CSmartComboBox m_pages;
    CButton m_otherPlace;
    CButton m_samePlace;
    // Set while the action is loaded into the controls: their change notices are not edits.
    BOOL m_bLoading = FALSE;
};
