#pragma once
// The Preferences sheet's Objects page: the ordered folders in which class files are searched,
// with a small toolbar to insert, remove and reorder them. The list is read and written by the
// object container's ObjectPath store.
//
// GUI thread only.

#include "platform/afx/image_list.h"
#include "platform/afx/tool_bar.h"
#include "platform/sec/sec_list_ctrl.h"
#include "studio/dialogs/options_dialog.h"
#include "studio/shell/core/command_ids.h"

class COptionsObjectPage : public COptionsPage {
public:
    static constexpr UINT IDD = 10035;
    static constexpr UINT IDC_PATHS = 1736;
    static constexpr UINT IDC_TOOLBAR_PLACE = 1737;
    static constexpr UINT IDB_PATH_BUTTONS = 727;

    COptionsObjectPage();

    BOOL OnInitDialog() override;
    void LoadOptions() override;
    BOOL SaveOptions() override;

    CToolBarCtrl& ToolBar() { return m_toolBar; }
    SECListCtrl& PathList() { return m_pathList; }
    const corvane::dialogs::ObjectPathList& Paths() const { return m_paths; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // The chosen folder, unless the chooser was cancelled or the folder is listed already.
    BOOL BrowseForPath(CString& result, LPCSTR initial);
    BOOL AddPath(const CString& path, int index);
    void UpdateToolbarButtons();
    // The list control follows the page's list and its selection.
    void ShowPaths();
    void TakeSelection();

    CToolBarCtrl m_toolBar;
    CImageList m_images;
    SECListCtrl m_pathList;
    corvane::dialogs::ObjectPathList m_paths;
    CString m_strLastBrowsed;
};
