#pragma once
// The data-source chooser as small as it can be, for the editors' tests: a real dialog holding
// the name of an ODBC data source, which a test answers through the modal script. Installed as
// the shell's chooser by the tests that need one.

#include "platform/afx/ddx.h"
#include "platform/afx/dialog.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"
#include "studio/services/shell_dialogs.h"
#include "studio/workspace/core/ds_pref.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"

namespace corvane::test {

constexpr UINT kChooserDialog = 30801;
constexpr UINT kChooserName = 1001;

class ChooserDialog : public CDialog {
public:
    explicit ChooserDialog(const CString& name) : CDialog(kChooserDialog), m_strName(name) {}
    void DoDataExchange(CDataExchange* pDX) override {
        CDialog::DoDataExchange(pDX);
        DDX_Text(pDX, kChooserName, m_strName);
    }
    CString m_strName;
};

inline BOOL ChooseDataSource(const CDSPref* fallback, CDSPref* definition, int) {
    const CDSPref* shown = definition->IsUndefined() && fallback != nullptr ? fallback : definition;
    ChooserDialog dialog(shown->GetName());
    if (dialog.DoModal() != IDOK || dialog.m_strName.IsEmpty())
        return FALSE;
    definition->m_dwKind = MakeTypeCode("odbc");
    definition->m_strName = dialog.m_strName;
    definition->m_strHost = dialog.m_strName;
    return TRUE;
}

// Registers the dialog and makes it the shell's chooser. The SQLite data source the answers name
// must be set up (ODBCTestConfig::EnsureSqlite) before the studio starts, so that its workspace
// lists it.
inline void InstallChooser() {
    static const corvane::res::DialogItemTemplate items[] = {
        {"EDIT", kChooserName, "", 7, 7, 150, 14, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP,
         0},
        {"BUTTON", IDOK, "OK", 7, 28, 50, 14, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 0},
        {"BUTTON", IDCANCEL, "Cancel", 62, 28, 50, 14, WS_CHILD | WS_VISIBLE, 0},
    };
    static const corvane::res::DialogTemplate form = {
        0,       0, 170,  50, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, "Choose a Data Source",
        nullptr, 0, items};
    if (corvane::res::FindDialog(kChooserDialog) == nullptr)
        corvane::res::RegisterDialog(kChooserDialog, &form);
    corvane::shell::Dialogs().chooseDataSource = ChooseDataSource;
}

// The next chooser shown gets the name typed and is answered with the result.
inline void AnswerChooser(const std::string& name, int result) {
    corvane::modal::ExpectDialog(kChooserDialog, [name, result](const corvane::modal::Request& r) {
        auto* dialog = static_cast<CDialog*>(r.object);
        dialog->SetDlgItemText(kChooserName, name.c_str());
        return result;
    });
}

}  // namespace corvane::test
