/*
 * Shows the modal dialogs around converting older files and hands the answers back through hooks.
 * RegisterConversionDialogs installs the hooks in the shell and project services; each one builds
 * a dialog on the stack, sets its texts and runs it. The setters mostly just store values, which
 * OnInitDialog moves into the controls, so they have to be called before DoModal. Answers are kept
 * in members and can be read once the window is gone. Texts come from the templates, the string
 * resources or the caller, depending on the dialog.
 */
#include "studio/dialogs/conversion_dialogs.h"

#include "platform/afx/button_ctrl.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "studio/dialogs/core/conversion_rules.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/shell_dialogs.h"
#include "studio/workspace/project_dialogs.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
constexpr UINT kStatic = static_cast<UINT>(IDC_STATIC);

// The message is a fallback that stays when the caller supplies no text of its own. The positions
// hold only until OnInitDialog runs the layout.
const res::DialogItemTemplate kFailedItems[] = {
    {"BUTTON", IDOK, "OK", 131, 92, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"STATIC", CConversionFailedDlg::IDC_MESSAGE,
     "One or more files could not be opened.  The file(s) may be run-only, locked or may have "
     "been deleted or moved.",
     7, 7, 298, 16, kChild, 0},
    {"SECTreeCtrl", CConversionFailedDlg::IDC_TREE, "", 7, 25, 298, 62,
     kTab | WS_BORDER | TVS_SHOWSELALWAYS, 0},
};
// Swaps the fixed modal frame for a sizing border, so the user can widen the list for long paths;
// OnSize and OnGetMinMaxInfo depend on this.
const res::DialogTemplate kFailedTemplate = {
    0, 0, 312, 113, (kDialogStyle & ~DS_MODALFRAME) | WS_THICKFRAME, 0, "File Open Failed",
    nullptr, 0, kFailedItems};

// Both texts here are replaced when the dialog opens by those chosen for the document's version.
const res::DialogItemTemplate kNoticeItems[] = {
    {"BUTTON", IDOK, "&OK", 94, 56, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"STATIC", CConvertAppFilesDlg::IDC_FIRST,
     "You have selected previous Zelta application file(s) that will be converted to Corvane "
     "Studio 5.5 format when saved.",
     7, 7, 225, 18, kChild, 0},
    {"STATIC", CConvertAppFilesDlg::IDC_SECOND,
     "Once saved, the conversion to Corvane Studio 5.5 format cannot be undone.  The previous "
     "Zelta Editor cannot read the new format.",
     7, 29, 225, 24, kChild, 0},
};
const res::DialogTemplate kNoticeTemplate = {0, 0, 239, 77, kDialogStyle, 0, "Convert ZAF: ",
                                             nullptr, 0, kNoticeItems};

// The %s in the question is filled in OnInitDialog. The two answers have ids of their own instead
// of IDOK and IDCANCEL, so their clicks arrive in OnCommand.
const res::DialogItemTemplate kForProjectItems[] = {
    {"STATIC", CConvertForProjectDlg::IDC_QUESTION,
     "You have selected to add to the project \"%s\" that require conversion. This action will "
     "also update the AST signature to match the project file's. Convert this file to Corvane "
     "Studio 5.5 format?",
     7, 7, 225, 40, kChild, 0},
    {"STATIC", kStatic,
     "This action cannot be undone. Make sure you have a backup of the file", 7, 52, 225, 18,
     kChild, 0},
    {"BUTTON", CConvertForProjectDlg::IDC_APPLY_TO_ALL, "&Apply to all", 7, 92, 80, 10,
     kTab | BS_AUTOCHECKBOX, 0},
    {"BUTTON", CConvertForProjectDlg::IDC_CONVERT, "Con&vert", 126, 90, 50, 14,
     kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", CConvertForProjectDlg::IDC_DONT_CONVERT, "&Don't Convert", 182, 90, 50, 14, kTab,
     0},
};
const res::DialogTemplate kForProjectTemplate = {0, 0, 239, 113, kDialogStyle, 0,
                                                 "Warning!  Convert Application File?", nullptr,
                                                 0, kForProjectItems};

// Cancel is the default button, so pressing Enter at once declines a conversion that cannot be
// undone. The %s is filled only when the caller gives no question of its own.
const res::DialogItemTemplate kProjectItems[] = {
    {"BUTTON", IDCANCEL, "&Cancel", 182, 74, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDOK, "Con&vert", 126, 74, 50, 14, kTab, 0},
    {"STATIC", CConvertProjectDlg::IDC_QUESTION,
     "\"%s\" is  a previous Zelta project and requires conversion before it can be opened.  "
     "Convert this project and all its application files to Corvane Studio 5.5 format?",
     7, 7, 225, 32, kChild, 0},
    {"STATIC", CConvertProjectDlg::IDC_WARNING,
     "This action cannot be undone.  Make sure you have a backup of the project file and all the "
     "application files before continuing.  The previous Zelta Editor cannot read the new "
     "format.",
     7, 42, 225, 28, kChild, 0},
};
const res::DialogTemplate kProjectTemplate = {0, 0, 239, 95, kDialogStyle, 0,
                                              "Convert Project...", nullptr, 0, kProjectItems};

// Id 0 and an unknown id both give an empty string, so callers can test IsEmpty or show the result
// without a null check.
CString StringText(UINT id) {
    const char* text = id != 0 ? res::FindString(id) : nullptr;
    return text != nullptr ? CString(text) : CString();
}

}  // namespace

// --- Files that could not be opened ---

BEGIN_MESSAGE_MAP(CConversionFailedDlg, CDialog)
ON_WM_SIZE()
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

CConversionFailedDlg::CConversionFailedDlg(const CStringList* files, CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kFailedTemplate), parent), m_pFiles(files) {}

// Leaves the list of paths alone; the dialog only borrows the pointer.
CConversionFailedDlg::~CConversionFailedDlg() = default;

// An id without a text leaves the message empty, and the template's own wording is then kept.
void CConversionFailedDlg::SetMessage(UINT stringId) {
    m_strMessage = StringText(stringId);
}

// Attaches m_tree to the control. This happens during the base OnInitDialog, so the tree must not
// be used before that call has returned.
void CConversionFailedDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TREE, m_tree);
}

// The base call comes first because it attaches the tree; filling, texts and layout all rely on
// it.
BOOL CConversionFailedDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Several paths may be selected (and copied); the column needs no heading.
    m_tree.ModifyTreeCtrlStyle(TVXS_COLUMNHEADER, TVXS_MULTISEL, FALSE);
    CRect client;
    GetClientRect(&client);
    // Adds the single column only if the control has none yet; its width is then set to the client
    // width and corrected again by the layout.
    if (m_tree.GetColumnCount() == 0)
        m_tree.InsertColumn(0, "", LVCFMT_LEFT, client.Width());
    m_tree.SetColumnWidth(0, client.Width());
    // GetNext returns the current path and advances pos, and TVI_LAST appends, so the tree keeps
    // the list's order and shows a repeated path twice. A null list gives an empty tree.
    if (m_pFiles != nullptr) {
        for (POSITION pos = m_pFiles->GetHeadPosition(); pos != nullptr;)
            m_tree.InsertItem(m_pFiles->GetNext(pos), TVI_ROOT, TVI_LAST);
    }
    if (HTREEITEM first = m_tree.GetRootItem())
        m_tree.SelectItem(first);
    // An empty message or caption means the caller did not set one, and the template's text stays.
    if (!m_strMessage.IsEmpty())
        SetDlgItemText(IDC_MESSAGE, m_strMessage);
    if (!m_strCaption.IsEmpty())
        SetWindowText(m_strCaption);
    // Lays the controls out by hand: a WM_SIZE that came before the tree was attached returned
    // early from OnSize and moved nothing.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    m_tree.Invalidate();
    return TRUE;
}

// Can be called while the dialog is still being created and when it is minimised, so it does
// nothing until the message, button and tree exist and the client area has a size.
void CConversionFailedDlg::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    CWnd* message = GetDlgItem(IDC_MESSAGE);
    CWnd* ok = GetDlgItem(IDOK);
    if (m_hWnd == nullptr || cx == 0 || cy == 0 || message == nullptr || ok == nullptr ||
        m_tree.m_hWnd == nullptr)
        return;
    // These are screen coordinates, but only the height and size are used, so no conversion to
    // client coordinates is needed.
    CRect messageRect, okRect;
    message->GetWindowRect(&messageRect);
    ok->GetWindowRect(&okRect);
    const dlg::FailedFilesLayout layout =
        dlg::LayoutFailedFiles(CSize(cx, cy), messageRect.Height(), okRect.Size(),
                               IsLargeDialogFont() != FALSE);
    // Keeps the stacking order, and so the tab order, and does not activate the controls while
    // they are moved.
    constexpr UINT kFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW;
    message->SetWindowPos(nullptr, layout.message.left, layout.message.top,
                          layout.message.Width(), layout.message.Height(), kFlags);
    m_tree.SetWindowPos(nullptr, layout.tree.left, layout.tree.top, layout.tree.Width(),
                        layout.tree.Height(), kFlags);
    // The column follows the tree's width, so paths get all the room that resizing gives.
    if (m_tree.GetColumnCount() > 0)
        m_tree.SetColumnWidth(0, layout.tree.Width());
    // The button only moves: SWP_NOSIZE makes the two zero sizes ignored.
    ok->SetWindowPos(nullptr, layout.button.x, layout.button.y, 0, 0, kFlags | SWP_NOSIZE);
}

// Stops the user from dragging the frame below the minimum that the layout rules define.
void CConversionFailedDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    lpMMI->ptMinTrackSize.x = dlg::kFailedFilesMinWidth;
    lpMMI->ptMinTrackSize.y = dlg::kFailedFilesMinHeight;
    CDialog::OnGetMinMaxInfo(lpMMI);
}

// --- The conversion notice ---

CConvertAppFilesDlg::CConvertAppFilesDlg(DWORD version, CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kNoticeTemplate), parent), m_nVersion(version) {}

void CConvertAppFilesDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_FIRST, m_strFirst);
    DDX_Text(pDX, IDC_SECOND, m_strSecond);
}

// The base call already exchanges the still empty members, which blanks the template's texts; the
// UpdateData at the end puts the version's texts in place. A caption id of 0 keeps the template's
// caption.
BOOL CConvertAppFilesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const dlg::ConversionNoticeTexts texts = dlg::ConversionNoticeTextsFor(m_nVersion);
    m_strFirst = StringText(texts.first);
    m_strSecond = StringText(texts.second);
    if (texts.caption != 0)
        SetWindowText(StringText(texts.caption));
    UpdateData(FALSE);
    return TRUE;
}

void CConvertAppFilesDlg::OnOK() {
    UpdateData(TRUE);
    CDialog::OnOK();
}

// --- Converting a file added to the project ---

CConvertForProjectDlg::CConvertForProjectDlg(CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kForProjectTemplate), parent) {}

// Works before and after the window exists: the count is always stored, and with a window the box
// is hidden at once. It is never shown again, so going from 1 to 3 files on an open dialog leaves
// it hidden.
void CConvertForProjectDlg::SetFileCount(int count) {
    m_nFileCount = count;
    if (count == 1 && m_hWnd != nullptr) {
        if (CWnd* box = GetDlgItem(IDC_APPLY_TO_ALL))
            box->ShowWindow(SW_HIDE);
    }
}

BOOL CConvertForProjectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Repeats the hiding for a count set before the window existed, as the registered hook does.
    // With one file, applying the answer to all has no meaning.
    if (m_nFileCount == 1) {
        if (CWnd* box = GetDlgItem(IDC_APPLY_TO_ALL))
            box->ShowWindow(SW_HIDE);
    }
    SetWindowText(m_strFileName);
    CString format;
    // The question's wording lives in the template, so it is read back from the control as the
    // format. The text for the file's version goes into it, while the file name is shown as the
    // caption.
    GetDlgItemText(IDC_QUESTION, format);
    SetDlgItemText(IDC_QUESTION,
                   dlg::FillTemplateText(format, StringText(dlg::ConvertKindIdFor(m_nVersion))));
    return TRUE;
}

// Only clicks on the two answer buttons end here; other commands go to the base.
BOOL CConvertForProjectDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_CONVERT) {
        Answer(TRUE);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_DONT_CONVERT) {
        Answer(FALSE);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// Both answers end the dialog with IDOK, so the result of DoModal does not tell them apart and
// callers must ask ShouldConvert. The box is read before the dialog ends, while the control still
// exists; a hidden box that was never ticked reads as 0.
void CConvertForProjectDlg::Answer(BOOL convert) {
    m_nApplyToAll = IsDlgButtonChecked(IDC_APPLY_TO_ALL) == BST_CHECKED ? 1 : 0;
    m_bConvert = convert;
    EndDialog(IDOK);
}

// --- Converting a project ---

CConvertProjectDlg::CConvertProjectDlg(LPCSTR projectName, CWnd* parent)
    : CDialog(res::RegisterDialogOnce(IDD, &kProjectTemplate), parent),
      m_strProjectName(projectName != nullptr ? projectName : "") {}

// Only stores the texts, so it has no effect on a dialog that is already open. An empty text
// selects the template's wording.
void CConvertProjectDlg::SetTexts(const CString& question, const CString& warning) {
    m_strQuestion = question;
    m_strWarning = warning;
}

BOOL CConvertProjectDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // A question from the caller is shown as it is. Otherwise the project name is put into the
    // template's %s; with the name Shop, the question is about "Shop".
    if (!m_strQuestion.IsEmpty()) {
        SetDlgItemText(IDC_QUESTION, m_strQuestion);
    } else {
        CString format;
        GetDlgItemText(IDC_QUESTION, format);
        SetDlgItemText(IDC_QUESTION, dlg::FillTemplateText(format, m_strProjectName));
    }
    if (!m_strWarning.IsEmpty())
        SetDlgItemText(IDC_WARNING, m_strWarning);
    return TRUE;
}

namespace corvane::dialogs {

// Has to run before the shell or project calls any of these hooks. The lambdas capture nothing, so
// they can be stored for as long as the services live.
void RegisterConversionDialogs() {
    RegisterConversionStrings();
    auto& dialogs = corvane::shell::Dialogs();
    // The dialog keeps only a pointer to paths; that is enough because DoModal returns before the
    // caller's list can go away.
    dialogs.showConversionFailed = [](const CStringList& paths, CWnd* parent) {
        CConversionFailedDlg dialog(&paths, parent);
        dialog.DoModal();
    };
    dialogs.showConversionNotice = [](DWORD formatCode, CWnd* parent) {
        CConvertAppFilesDlg dialog(formatCode, parent);
        dialog.DoModal();
    };
    ProjectDialogs& project = ProjectDialogServices();
    // No project name is passed because the caller's question already contains it. The result of
    // DoModal is the answer: IDOK converts, IDCANCEL does not.
    project.runConvertProject = [](const CString& question, const CString& warning) {
        CConvertProjectDlg dialog(nullptr, nullptr);
        dialog.SetTexts(question, warning);
        return dialog.DoModal();
    };
    // Uses the same dialog as the shell's hook, but with the caller's message and caption; either
    // may be empty to keep the template's text.
    project.showConversionFailed = [](const CStringList& paths, const CString& message,
                                      const CString& caption) {
        CConversionFailedDlg dialog(&paths, nullptr);
        dialog.SetMessage(message);
        dialog.SetCaption(caption);
        dialog.DoModal();
    };
    // The fields carry values both ways: version, path and count go in before DoModal, the two
    // answers come out after it. If the dialog closes without either answer button, both come back
    // FALSE, their initial values.
    project.runConvertForProject = [](ConvertForProjectFields& fields) {
        CConvertForProjectDlg dialog(nullptr);
        dialog.SetVersion(fields.fileVersion);
        dialog.SetFileName(fields.path);
        dialog.SetFileCount(fields.fileCount);
        const INT_PTR result = dialog.DoModal();
        fields.applyToAll = dialog.IsApplyToAll();
        fields.convert = dialog.ShouldConvert();
        return result;
    };
}

}  // namespace corvane::dialogs
