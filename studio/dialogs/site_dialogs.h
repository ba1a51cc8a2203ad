#pragma once
// "Define Sites", the machine's list of deployment sites (added and updated through the site
// properties dialog, deleted from the registry at once), and "Unresolved Dependencies", shown
// after a save left dependencies of the file unresolved.
//
// GUI thread only.

#include "platform/afx/dialog.h"
#include "platform/afx/list_box.h"

class CDependencyView;
class CProjectItemList;

constexpr UINT IDD_DEFINE_SITES = 753;
constexpr UINT IDD_UNRESOLVED_DEPENDENCIES = 747;

class CDefineSitesDialog : public CDialog {
public:
    enum : UINT { IDC_LIST = 1761, IDC_NEW = 1764, IDC_DELETE = 1765, IDC_UPDATE = 1766 };

    explicit CDefineSitesDialog(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Whether the list holds the name, ignoring case.
    BOOL IsSiteListed(const CString& name) const;

protected:
    void OnNew();
    void OnUpdate();
    void OnDelete();
    DECLARE_MESSAGE_MAP()

private:
    void EnableSiteButtons(BOOL enable);
    // The list's scroll range is the pixel width of its longest entry.
    void SetHorizontalExtent();

    CListBox m_list;
};

class CUnresolvedDependenciesDlg : public CDialog {
public:
    static constexpr UINT IDC_TREE = 1745;

    CUnresolvedDependenciesDlg(const CProjectItemList& items, CWnd* parent = nullptr);
    ~CUnresolvedDependenciesDlg() override;

    BOOL OnInitDialog() override;
    CDependencyView* GetView() const { return m_pView; }

private:
    const CProjectItemList& m_items;
    CDependencyView* m_pView = nullptr;
};

namespace corvane::dialogs {
// Fills the services' entries for these dialogs.
void RegisterSiteListDialogs();
}  // namespace corvane::dialogs
