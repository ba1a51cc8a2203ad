/*
 * Runs a folder choice on the GUI thread, answered either by the modal service or by a Qt dialog,
 * and stores the folder for GetPath. Both sources fill the same result and path, which are checked
 * together after the GUI-thread call.
 */
#include "platform/sec/sec_dir_select_dlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/afx/win_app.h"
#include "platform/core/codepage.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"

IMPLEMENT_DYNAMIC(SECDirSelectDlg, CCommonDialog)

namespace {

// A folder as the studio keeps it: no separator at the end, unless it is the root.
CString WithoutTrailingSeparator(std::string path) {
    // "/home/a//" becomes "/home/a", while "/" stays because the last character is never removed.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return CString(path.c_str());
}

// The top-level window that owns the Qt dialog: the parent's, else the main window's, else null
// for a dialog without an owner.
QWidget* OwnerWidget(CWnd* parent) {
    QWidget* widget = parent != nullptr ? corvane::win::WidgetOf(parent->m_hWnd) : nullptr;
    if (widget == nullptr) {
        if (CWnd* main = AfxGetMainWnd())
            widget = main->GetWidget();
    }
    return widget != nullptr ? widget->window() : nullptr;
}

}  // namespace

SECDirSelectDlg::SECDirSelectDlg(LPCSTR lpszInitialDir, LPCSTR lpszTitle, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_strInitialDir(lpszInitialDir), m_strTitle(lpszTitle) {}

SECDirSelectDlg::~SECDirSelectDlg() = default;

INT_PTR SECDirSelectDlg::DoModal() {
    corvane::modal::Request request;
    request.kind = corvane::modal::Kind::kFolderDialog;
    request.caption = m_strTitle.GetString();
    request.text = m_strInitialDir.GetString();
    request.cancelResult = IDCANCEL;
    request.object = this;
    int result = IDCANCEL;
    std::string chosen;
    // The lambda writes result and chosen by reference, and they are read right after this call,
    // so it has to finish first.
    corvane::modal::RunOnGuiThread([&] {
        if (auto answer = corvane::modal::Consult(request)) {
            // A callback decides the result when the answer has one and is matched; otherwise the
            // answer's fixed result counts. Its first path is taken on IDOK alone.
            result =
                answer->callback && answer->matched ? answer->callback(request) : answer->result;
            if (result == IDOK && !answer->paths.empty())
                chosen = answer->paths.front();
        } else {
            // The title is a text of the studio's; the folders are native paths.
            const QString start = QString::fromUtf8(m_strInitialDir.GetString());
            // An initial folder that is empty, missing or a plain file fails isDir, and the dialog
            // opens at the current directory.
            const QString folder = QFileDialog::getExistingDirectory(
                OwnerWidget(m_pParentWnd), QStringFromCp1252(m_strTitle.GetString()),
                QFileInfo(start).isDir() ? start : QDir::currentPath(),
                QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
            result = folder.isEmpty() ? IDCANCEL : IDOK;
            chosen = folder.toUtf8().toStdString();
        }
        corvane::modal::SetLastResult(result);
    });
    if (result == IDOK && chosen.empty())
        result = IDCANCEL;  // OK without a folder chooses nothing
    // A cancelled run leaves m_strPath as it was, so GetPath still gives the folder of an earlier
    // IDOK.
    if (result == IDOK)
        m_strPath = WithoutTrailingSeparator(chosen);
    return result;
}
