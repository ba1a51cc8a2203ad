#pragma once
// The two dialogs through which the user picks beans: the file dialog for Java archives and the
// list of the beans those archives hold (dialog 103). Both run modally on the GUI thread.

#include <string>
#include <vector>

#include "metaobj/handler.h"
#include "platform/win32/win_defs.h"

namespace beanlink {

// The folder the archive dialog opens in: "LastDir" of the handler's settings key, else the
// first folder of CLASSPATH that exists, else ".".
std::string InitialArchiveFolder();

class CSelectBeanArchiveDlg {
public:
    CSelectBeanArchiveDlg(std::vector<std::string>* archives, bool singleSelection);
    // IDOK with the chosen archives in the list and their folder kept as "LastDir"; IDCANCEL
    // without a list or when the user cancels.
    int DoModal(HWND parent);

private:
    std::vector<std::string>* m_archives;
    bool m_single;
};

class CSelectBeansDlg {
public:
    CSelectBeansDlg(const std::vector<std::string>* archives, MetaObj::CAddObjectInfoList* chosen,
                    bool singleSelection, HICON largeIcon, HICON smallIcon);
    // IDOK once every selected bean is in the output list.
    int DoModal(HWND parent);

    struct BeanRow {
        std::string identity;
        std::string className;
        std::string groupName;
    };

private:
    static INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog();
    BOOL OnCommand(WPARAM wParam);
    void OnOK();
    void SelectAll(bool select);
    void UpdateAddButton();
    std::vector<int> SelectedRows();

    HWND m_hwnd = nullptr;
    const std::vector<std::string>* m_archives;
    MetaObj::CAddObjectInfoList* m_chosen;
    bool m_single;
    HICON m_largeIcon;
    HICON m_smallIcon;
    std::vector<BeanRow> m_rows;
};

// A new add-object record of a bean, in the handler's short name and with the given icons.
MetaObj::CAddObjectInfo* NewBeanObjectInfo(const std::string& className,
                                           const std::string& identity, HICON largeIcon,
                                           HICON smallIcon);

}  // namespace beanlink
