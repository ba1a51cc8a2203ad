#pragma once
// "Select Tables" (template 253): the tables of one data source's catalogue, filtered by owner
// and type, moved between the available list and the use list by double click, drag and drop,
// the lists' Delete and Ctrl+A. The choice is remembered per data source and user in the
// preferences file and restored on opening; a catalogue of 25 tables or fewer opens chosen
// whole. On OK the chosen records leave the caller's catalogue for the result list, which the
// caller then owns; after Cancel the catalogue is as it was. The rules live in
// studio/dialogs/core/table_selection_rules.h. GUI thread only.

#include <vector>

#include "platform/afx/combo_box.h"
#include "platform/afx/dialog.h"
#include "platform/core/afx_collections.h"
#include "platform/core/afx_string.h"
#include "studio/controls/lists/drag_list_box.h"

// A list of Select Tables: a drag carries the drop point (screen coordinates) to the dialog.
class CSetTableListBox : public CDragandDropListBox {
    DECLARE_DYNCREATE(CSetTableListBox)
public:
    // A pointer to one process-wide point, which outlives the posted drop message.
    DWORD_PTR PrepareDragData(CPoint screenPoint, BOOL copy) override;
};

class CSelectTablesDlg : public CDialog {
    DECLARE_MESSAGE_MAP()
public:
    enum : UINT {
        IDD = 253,
        IDC_AVAILABLE = 1361,
        IDC_USE = 1362,
        IDC_OWNER = 1363,
        IDC_TYPE = 1116,
    };

    // The key of the remembered choice is TableChoiceKey(dataSourceName, user).
    CSelectTablesDlg(const CString& dataSourceName, const CString& user, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    CString m_strKey;
    CObList* m_pCatalogue = nullptr;  // the caller's, set before DoModal
    CObList* m_pResult = nullptr;     // made on OK; the caller's then

private:
    void FillFilterLists();
    void FillAvailableTables();
    void RestoreTableChoice();
    void AddSelectedTables();
    void RemoveSelectedTables();
    void EnableOK();
    // Moves the selected entries of one list to the other.
    void MoveSelected(CSetTableListBox& from, CSetTableListBox& to);
    static std::vector<CString> Entries(CListBox& list);
    static void Fill(CListBox& list, const std::vector<CString>& entries);
    CString SelectedFilter(CComboBox& combo) const;

    void OnAvailableDoubleClick();
    void OnUseDoubleClick();
    void OnFilterChanged();
    LRESULT OnListDrop(WPARAM wParam, LPARAM lParam);
    LRESULT OnListDelete(WPARAM wParam, LPARAM lParam);
    LRESULT OnEditQuery(WPARAM wParam, LPARAM lParam);

    CSetTableListBox m_available;
    CSetTableListBox m_use;
    CComboBox m_owner;
    CComboBox m_type;
    CString m_strAll;
    BOOL m_bAKey = FALSE;
    BOOL m_bCtrlKey = FALSE;
};

namespace corvane::dialogs {
// Fills DataSourceDialogServices().runSelectTables with this dialog.
void RegisterTableSelectionDialog();
}  // namespace corvane::dialogs
