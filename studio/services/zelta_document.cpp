/*
 * Saves documents through a temporary file and keeps a stamp of the file's time, size and write
 * permission, from which it decides whether the file changed outside the studio or may be edited.
 * CZeltaDocument::DoSave writes the file, sets the path and then takes a new stamp;
 * IsModifiedOnDisk, CheckOutForEdit and GetFileTimeText read that stamp, so it has to be current
 * before they run. CZeltaActionDocument adds the file's model, which it owns, and the selected
 * action, whose changes go to the model before the actions window hears of them.
 * PromptForDocumentFile stands apart and asks the user for a file name.
 */
#include "studio/services/zelta_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/paths.h"
#include "model/query_specification.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/afx/wnd.h"
#include "platform/core/afx_res.h"
#include "platform/win32/message_box.h"
#include "storage/zelta_file.h"
#include "studio/editors/core/action_kind_registry.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/editor_services.h"
#include "studio/services/html_pages.h"
#include "studio/services/main_frame_services.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/file_operations.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/core/source_control_client.h"
#include "studio/shell/core/window_messages.h"

// Exactly two characters: AskToSaveModified and CZeltaActionDocument::SetTitle compare Right(2)
// with it and cut two characters off, so a marker of another length needs changes there too.
const char kModifiedTitleMarker[] = " *";

namespace {

// Set in FileStamp::attributes when the file has no write permission for owner, group or others.
constexpr uint32_t kReadOnlyAttribute = 0x01;
constexpr char kAccessMessage[] =
    "Could not save \"%s\" because you do not have the necessary access privledges.";

// Stored names are turned into native ones first. False both for a name with no native form and
// for a file that cannot be examined, so callers cannot tell the two apart.
bool StatPath(const CString& path, struct stat* st) {
    const std::string native = ToNativePath(std::string_view(path.GetString(), path.GetLength()));
    return !native.empty() && ::stat(native.c_str(), st) == 0;
}

// The nanoseconds let IsModifiedOnDisk notice a second write within the same second that leaves
// the size unchanged. One write bit is enough to count as writable: mode 0444 is read-only, 0464
// is not.
FileStamp StampOf(const struct stat& st) {
    FileStamp stamp;
    stamp.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.attributes = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ? kReadOnlyAttribute : 0;
    return stamp;
}

// The permissions a file written over path gets: the old file's, or what a new file would get.
mode_t TargetMode(const std::string& native) {
    struct stat existing {};
    if (::stat(native.c_str(), &existing) == 0)
        return existing.st_mode & 07777;
    // The mask can be read only by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 a new file gets 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void ShowAccessMessage(const CString& name) {
    CString text;
    text.Format(kAccessMessage, name.GetString());
    AfxMessageBox(text, MB_ICONERROR);
}

}  // namespace

// --- CZeltaDocument ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZeltaDocument, CRichEditDoc)

CZeltaDocument::CZeltaDocument() : CZeltaDocument(FALSE) {}

// The Windows version gave back the OLE lock of a plain document here; the platform's rich-edit
// document takes none, so there is nothing to give back or take again.
CZeltaDocument::CZeltaDocument(BOOL bRichEdit) : m_bRichEdit(bRichEdit) {
    // Until UpdateFileStamp runs, GetFileTimeText shows the time the document was created.
    m_stamp.modifiedSeconds = static_cast<int64_t>(std::time(nullptr));
}

CZeltaDocument::~CZeltaDocument() = default;

// A bare file title becomes the document's whole path, shortened for display; a title that
// already is a path ('/' here, '\\' in stored paths) stays. Either is shown with '/', as the
// system writes paths.
void CZeltaDocument::SetTitle(LPCSTR lpszTitle) {
    CString title(lpszTitle != nullptr ? lpszTitle : "");
    // A document without a path keeps the title it was given, even an empty one.
    if ((title.IsEmpty() || title.FindOneOf("\\/") < 0) && !GetPathName().IsEmpty()) {
        CString shortened;
        AbbreviatePath(GetPathName(), shortened);
        title = shortened;
    }
    title.Replace('\\', '/');
    CDocument::SetTitle(title);
}

void CZeltaDocument::DeleteContents() {
    if (m_bRichEdit)
        CRichEditDoc::DeleteContents();
    else
        CDocument::DeleteContents();
}

// A plain document holds no embedded objects, so callers must be ready for null.
CRichEditCntrItem* CZeltaDocument::CreateClientItem(REOBJECT* preo) const {
    return m_bRichEdit ? CRichEditDoc::CreateClientItem(preo) : nullptr;
}

// Shows no dialog and leaves the name alone, so DoSave goes on with the document's own path or the
// name it made from the title.
BOOL CZeltaDocument::BrowseSaveAs(CString& rName, UINT nIDSTitle, DWORD lFlags,
                                  BOOL bOpenFileDialog, CDocTemplate* pTemplate) {
    (void)rName;
    (void)nIDSTitle;
    (void)lFlags;
    (void)bOpenFileDialog;
    (void)pTemplate;
    return TRUE;
}

// An empty path name means the document's own path, or for a document without one a name made from
// its title. bReplace tells whether the document moves to the new path or only writes a copy
// there. FALSE means nothing was written and the document keeps its path and modified state.
BOOL CZeltaDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace) {
    CString newName(lpszPathName != nullptr ? lpszPathName : "");
    // Noted before the save, because SetPathName below gives the document a path and the question
    // whether it is new could no longer be answered.
    const BOOL hadPath = !GetPathName().IsEmpty();
    if (newName.IsEmpty()) {
        newName = GetPathName();
        if (bReplace && newName.IsEmpty()) {
            newName = GetTitle();
            // Cuts the title at the first character that does not suit a file name: "Draft 2"
            // becomes "Draft", and with a template extension of ".htm" the proposal is
            // "Draft.htm".
            const int cut = newName.FindOneOf(" #%;/\\");
            if (cut >= 0)
                newName = newName.Left(cut);
            CString ext;
            if (CDocTemplate* pTemplate = GetDocTemplate();
                pTemplate != nullptr && pTemplate->GetDocString(ext, CDocTemplate::filterExt) &&
                !ext.IsEmpty())
                newName += ext;
        }
        if (!BrowseSaveAs(newName, bReplace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY,
                          OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, FALSE, GetDocTemplate()))
            return FALSE;
    }
    if (newName.IsEmpty())
        return FALSE;

    // The rename in SaveThroughTemporaryFile needs write access to the folder only and would
    // replace a read-only file without complaint, so the file's own permission is tested here.
    struct stat st {};
    if (StatPath(newName, &st) && (StampOf(st).attributes & kReadOnlyAttribute) != 0) {
        ShowAccessMessage(newName);
        return FALSE;
    }
    {
        CWaitCursor wait;
        if (!SaveThroughTemporaryFile(newName))
            return FALSE;
    }
    // Only a document that had no path before is offered to the project, and only once its file
    // exists.
    if (!hadPath) {
        if (corvane::shell::CMainFrameServices* pFrame = corvane::shell::MainFrameServices())
            pFrame->OfferToAddFileToProject(newName);
    }
    SetModifiedFlag(FALSE);
    if (bReplace)
        SetPathName(newName);
    // Comes after the rename and after SetPathName: the stamp must describe the file now at the
    // document's path, or IsModifiedOnDisk would report the studio's own save as a change from
    // outside.
    UpdateFileStamp(nullptr);
    return TRUE;
}

// The Windows version wrote a guessable name in the shared temporary folder and copied it over
// the target, so a failed copy left the target cut short. A file made beside the target under a
// unique name and renamed over it replaces the old file in one step or not at all.
BOOL CZeltaDocument::SaveThroughTemporaryFile(const CString& strTarget) {
    const std::string target =
        ToNativePath(std::string_view(strTarget.GetString(), strTarget.GetLength()));
    if (target.empty())
        return FALSE;
    // For "/w/page.htm" the folder is "/w", the base "page.htm" and the pattern
    // "/w/.page.htm.XXXXXX". A file directly under the root keeps "/" as its folder, and a bare
    // name uses the current one. Staying in the target's folder keeps both names on one file
    // system, which rename requires.
    const size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : target.substr(0, slash == 0 ? 1 : slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string pattern = folder + "/." + base + ".XXXXXX";
    // mkstemp writes the unique name over the X's, so it needs a writable buffer with a closing
    // zero.
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    // The file is created readable and writable by the owner alone; without the fchmod that
    // follows, each save would take away the permissions others had on the target.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        ShowAccessMessage(strTarget);
        return FALSE;
    }
    ::fchmod(fd, TargetMode(target));
    ::close(fd);
    const std::string temporaryPath(temporary.data());
    // The name is made of the target's, so it has a stored form; '/' stays as the paths have it.
    const BOOL saved =
        OnSaveDocument(CString(StoredNameOf(temporaryPath).value_or(temporaryPath).c_str()));
    // After a failed write or rename only the temporary file is removed; the old target is still
    // whole.
    if (!saved || std::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        ::unlink(temporaryPath.c_str());
        return FALSE;
    }
    return TRUE;
}

// FALSE only when there is no path at all; a file that cannot be examined still gives TRUE. A path
// passed in replaces the document's own stamp, even when it names another file.
BOOL CZeltaDocument::UpdateFileStamp(LPCSTR lpszPath) {
    const CString path(lpszPath != nullptr ? CString(lpszPath) : GetPathName());
    if (path.IsEmpty())
        return FALSE;
    struct stat st {};
    if (StatPath(path, &st)) {
        m_stamp = StampOf(st);
    } else {
        // A file that cannot be examined: nothing to compare with later.
        m_stamp = FileStamp();
    }
    // Each new stamp of a read-only file makes CheckOutForEdit show its full message once more
    // before it falls back to a beep.
    m_bReadOnlyNoticePending = (m_stamp.attributes & kReadOnlyAttribute) != 0;
    return TRUE;
}

// A missing file counts as unchanged. Times are compared for inequality, so an older copy put back
// is noticed too, while a change of permissions alone is not.
BOOL CZeltaDocument::IsModifiedOnDisk() {
    struct stat st {};
    if (GetPathName().IsEmpty() || !StatPath(GetPathName(), &st))
        return FALSE;
    const FileStamp now = StampOf(st);
    return now.modifiedSeconds != m_stamp.modifiedSeconds ||
           now.modifiedNanoseconds != m_stamp.modifiedNanoseconds || now.size != m_stamp.size;
}

// FALSE also when a question is already open, since the message loop of the first one may lead
// back here.
BOOL CZeltaDocument::AskReloadOnce(const std::function<BOOL()>& ask) {
    if (m_bReloadQuestionOpen || !ask)
        return FALSE;
    // The stamp is renewed before the question, so a user who answers no is not asked again about
    // the same change.
    UpdateFileStamp();
    m_bReloadQuestionOpen = TRUE;
    const BOOL answer = ask();
    m_bReloadQuestionOpen = FALSE;
    return answer;
}

void CZeltaDocument::GetFileTimeText(CString& rText) const {
    rText.Empty();
    const time_t when = static_cast<time_t>(m_stamp.modifiedSeconds);
    struct tm local {};
    if (localtime_r(&when, &local) == nullptr)
        return;
    char buffer[128];
    // A result of 0 means the text did not fit and the buffer's contents are undefined, so the
    // answer stays empty.
    if (std::strftime(buffer, sizeof buffer, "%x %X", &local) == 0)
        return;
    rText = buffer;
}

// TRUE when the file may be edited now. Write permission is read from the stamp and not from the
// disk, so the answer is as fresh as the last UpdateFileStamp. bNoPrompt keeps the user from being
// asked, and bReport only adds a notice to a refusal.
BOOL CZeltaDocument::CheckOutForEdit(BOOL bNoPrompt, BOOL bOption, BOOL bReport, LPCSTR lpszPath) {
    corvane::shell::CMainFrameServices* pFrame = corvane::shell::MainFrameServices();
    corvane::shell::CSourceControlClient* scc =
        pFrame != nullptr ? pFrame->GetSourceControl() : nullptr;
    const BOOL writable = (m_stamp.attributes & kReadOnlyAttribute) == 0;
    const CString name(lpszPath != nullptr ? CString(lpszPath) : GetPathName());
    CStringList names;
    names.AddTail(name);

    // Being writable is enough unless the file is under source control, its project is open and
    // the user has not checked it out; only then does a writable file go on to the steps below.
    if (writable) {
        if (scc == nullptr || !scc->IsControlled(name))
            return TRUE;
        if (!scc->IsProjectOpen() || scc->AnyCheckedOutByUser(names) || name.IsEmpty())
            return TRUE;
    }
    if (bNoPrompt)
        return writable;
    if (scc != nullptr && scc->IsProjectOpen() && scc->CanCheckOut(name)) {
        CString question;
        question.Format(
            "%s\r\nis under source code control and currently has read-only attributes.\r\n\r\n"
            "Do you want to check it out?",
            name.GetString());
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
        // Stays 0 when the user's settings hold no value.
        DWORD prompt = 0;
        CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
        profile.GetDword("Source Control", "Checkout Prompt", 0, &prompt);
        scc->CheckOutFiles(names, prompt, bOption);
        // The checkout may have changed the file's permissions, and the return below reads them
        // from the stamp. Success needs both a writable file and a checkout by this user, so a
        // cancelled checkout gives FALSE.
        UpdateFileStamp(name);
        return (m_stamp.attributes & kReadOnlyAttribute) == 0 && scc->AnyCheckedOutByUser(names);
    }
    if (bReport) {
        // The first refusal after a stamp explains itself in a message box; later ones, perhaps
        // one for each key pressed, only beep.
        if (m_bReadOnlyNoticePending) {
            m_bReadOnlyNoticePending = FALSE;
            CString text;
            text.Format("%s\r\nhas read-only attributes and cannot be modified.", name.GetString());
            AfxMessageBox(text, MB_ICONERROR);
        } else {
            MessageBeep(0xFFFFFFFF);
        }
    }
    return FALSE;
}

// --- CZeltaActionDocument ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZeltaActionDocument, CZeltaDocument)

BEGIN_MESSAGE_MAP(CZeltaActionDocument, CZeltaDocument)
ON_COMMAND(ID_ACTION_DEBUG_FILE, &CZeltaActionDocument::OnDebugFile)
END_MESSAGE_MAP()

CZeltaActionDocument::CZeltaActionDocument() : CZeltaDocument(FALSE) {}

// Clearing the application's pointer must come before the delete, or it would go on naming a
// document whose model is gone.
CZeltaActionDocument::~CZeltaActionDocument() {
    // The application keeps the file of the active actions window; the windows of a closed file
    // go later than the file itself, and their items ask the application for it as they go.
    if (corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices();
        pApp != nullptr && pApp->GetActiveActionDocument() == this)
        pApp->SetActiveActionDocument(nullptr);
    delete m_pZeltaFile;
}

// Takes ownership and deletes the model held before. Passing the same pointer again must change
// nothing, as the delete would otherwise destroy the model about to be kept.
void CZeltaActionDocument::SetZeltaFile(TZeltaFile* pFile) {
    if (pFile == m_pZeltaFile)
        return;
    delete m_pZeltaFile;
    m_pZeltaFile = pFile;
}

// An empty form text in the model leaves the document's text as it was; PutFormTextIntoModel, the
// way back, writes an empty text too.
void CZeltaActionDocument::TakeFormTextFromModel() {
    if (m_pZeltaFile == nullptr)
        return;
    CText form;
    m_pZeltaFile->GetFormText(form);
    if (form.GetString() != nullptr && form.GetString()[0] != '\0')
        m_strFormText = form.GetString();
}

void CZeltaActionDocument::PutFormTextIntoModel() {
    if (m_pZeltaFile != nullptr)
        m_pZeltaFile->SetFormText(CText(m_strFormText.GetString()));
}

// The hint is ignored: whatever it says, the text options are applied again to each listed item.
void CZeltaActionDocument::NotifyViews(LPARAM lHint) {
    (void)lHint;
    const auto& items = corvane::shell::Editors().actionItems;
    CPtrList* pList = GetActionItemList();
    if (!items || pList == nullptr)
        return;
    // An item's window may change the list while it re-applies the options.
    std::vector<CActionItem*> copy;
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
        copy.push_back(static_cast<CActionItem*>(pList->GetNext(pos)));
    for (CActionItem* pItem : copy)
        items->ApplyTextOptions(pItem);
}

TActionNode* CZeltaActionDocument::GetActionTree() const {
    return m_pZeltaFile != nullptr ? m_pZeltaFile->GetActionTree() : nullptr;
}

void CZeltaActionDocument::SetActionTree(TActionNode* pRoot) {
    if (m_pZeltaFile != nullptr)
        m_pZeltaFile->SetActionTree(pRoot);
}

// A list set on the document itself goes before the one of its actions window; null when there is
// neither.
CPtrList* CZeltaActionDocument::GetActionItemList() const {
    if (m_pActionItemList != nullptr)
        return m_pActionItemList;
    return m_pActionsWindow != nullptr ? m_pActionsWindow->GetActionItemList() : nullptr;
}

namespace {

// Device and inode tell whether two names lead to one file, so links and different spellings
// match. When either file cannot be examined, the native names are compared instead, and two empty
// names never match.
bool SameFile(const CString& a, const CString& b) {
    struct stat first {};
    struct stat second {};
    if (StatPath(a, &first) && StatPath(b, &second))
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    return !a.IsEmpty() && ToNativePath(std::string_view(a.GetString(), a.GetLength())) ==
                               ToNativePath(std::string_view(b.GetString(), b.GetLength()));
}

// Goes through the documents of all templates, since the file may be open as another kind of
// document; those without a path are passed over.
bool IsOpenDocumentFile(const CString& path) {
    CWinApp* pApp = AfxGetApp();
    for (POSITION pos = pApp != nullptr ? pApp->GetFirstDocTemplatePosition() : nullptr;
         pos != nullptr;) {
        CDocTemplate* pTemplate = pApp->GetNextDocTemplate(pos);
        for (POSITION doc = pTemplate->GetFirstDocPosition(); doc != nullptr;) {
            CDocument* pDoc = pTemplate->GetNextDoc(doc);
            if (pDoc != nullptr && !pDoc->GetPathName().IsEmpty() &&
                SameFile(pDoc->GetPathName(), path))
                return true;
        }
    }
    return false;
}

}  // namespace

// An existing file without write bits is refused. Otherwise the folder's permission decides,
// because creating a file or renaming one into place needs write access there.
bool CanWriteNewFileAt(const CString& path) {
    const std::string native = ToNativePath(std::string_view(path.GetString(), path.GetLength()));
    if (native.empty())
        return false;
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    const size_t slash = native.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : native.substr(0, slash == 0 ? 1 : slash);
    return ::access(folder.c_str(), W_OK) == 0;
}

// Refuses a target that is open in the studio, so that no document's file is overwritten behind
// its back. The document's own path is tested separately and so is refused even when no template
// lists the document. Both refusals show the same message.
BOOL CZeltaActionDocument::CheckRunOnlyTarget(const CString& strTarget) {
    const bool open = (!GetPathName().IsEmpty() && SameFile(GetPathName(), strTarget)) ||
                      IsOpenDocumentFile(strTarget);
    if (open || !CanWriteNewFileAt(strTarget)) {
        ShowAccessMessage(strTarget);
        return FALSE;
    }
    return TRUE;
}

// Only asks for the name; whether the target may be written is for CheckRunOnlyTarget to say. On
// cancel strTarget and pFileName stay untouched.
BOOL CZeltaActionDocument::PromptRunOnlyTarget(LPCSTR lpszExtension, LPCSTR lpszFilter,
                                               const CString& strInitialName, DWORD dwExtraFlags,
                                               CString& strTarget, CString* pFileName) {
    CFileDialog dialog(FALSE, lpszExtension, strInitialName,
                       OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | dwExtraFlags, lpszFilter, nullptr);
    // Must live until DoModal returns, because the dialog is given only a pointer to its text.
    CString lastDirectory;
    LoadLastDirectory(lastDirectory);
    if (!lastDirectory.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = lastDirectory.GetString();
    if (dialog.DoModal() != IDOK)
        return FALSE;
    strTarget = dialog.GetPathName();
    SaveLastDirectory(strTarget);
    if (pFileName != nullptr)
        *pFileName = dialog.GetFileName();
    return TRUE;
}

// TRUE means the caller may go on and close. The question is asked whatever the modified state, so
// the caller has to test that first.
BOOL CZeltaActionDocument::AskToSaveModified() {
    CString name = GetPathName();
    // Shown with '/', as the system writes paths.
    name.Replace('\\', '/');
    if (name.IsEmpty())
        name = GetTitle();
    if (name.IsEmpty())
        name.LoadString(AFX_IDS_UNTITLED);
    if (name.Right(2) == kModifiedTitleMarker)
        name = name.Left(name.GetLength() - 2);
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
        case IDCANCEL:
            return FALSE;
        case IDYES:
            // A failed or cancelled save counts as a refusal, which keeps the unsaved text open.
            return DoFileSave();
        default:
            return TRUE;
    }
}

// The first view that is also an actions window. The cast goes across to another base of the
// view's class, so it must be dynamic.
corvane::shell::CActionTreeWindow* CZeltaActionDocument::FindActionsWindow() const {
    for (POSITION pos = GetFirstViewPosition(); pos != nullptr;) {
        if (auto* pWindow = dynamic_cast<corvane::shell::CActionTreeWindow*>(GetNextView(pos)))
            return pWindow;
    }
    return nullptr;
}

// Answers -1 when the document has no actions window.
LRESULT CZeltaActionDocument::SendToActionsWindow(UINT message, WPARAM wParam, LPARAM lParam) {
    auto* pWnd = dynamic_cast<CWnd*>(FindActionsWindow());
    if (pWnd == nullptr)
        return -1;
    return pWnd->SendMessage(message, wParam, lParam);
}

// Takes a title with or without the marker and sets the marker anew from the modified state: "page
// *" becomes "page" once the document is saved, and "page" becomes "page *" after a change.
void CZeltaActionDocument::SetTitle(LPCSTR lpszTitle) {
    CString title(lpszTitle != nullptr ? lpszTitle : "");
    if (!title.IsEmpty()) {
        CString base = title;
        if (base.Right(2) == kModifiedTitleMarker)
            base = base.Left(base.GetLength() - 2);
        title = IsModified() ? base + kModifiedTitleMarker : base;
        CZeltaDocument::SetTitle(title);
        // The very first title is only recorded; the windows are told from the second one on.
        if (m_bHasPreviousTitle) {
            const auto retitle = [&title](corvane::shell::CActionTreeWindow* pWindow) {
                pWindow->RetitleItems();
                pWindow->SetRootTitle(title);
            };
            if (m_pActionsWindow != nullptr)
                retitle(m_pActionsWindow);
            // The window found among the views may be the very one in m_pActionsWindow; the
            // comparison keeps it from being retitled twice.
            corvane::shell::CActionTreeWindow* pFound = FindActionsWindow();
            if (pFound != nullptr && pFound != m_pActionsWindow)
                retitle(pFound);
        }
        // Kept without the marker.
        m_strPreviousTitle = base;
        m_bHasPreviousTitle = TRUE;
        return;
    }
    CZeltaDocument::SetTitle(title);
}

// The item is only referred to, not owned. Without an item the type is 0.
void CZeltaActionDocument::SetSelectedAction(CActionItem* pItem) {
    m_pSelectedAction = pItem;
    const auto& typeOf = corvane::shell::Editors().actionTypeOf;
    SetActionCapabilities(pItem != nullptr && typeOf ? typeOf(pItem) : 0);
}

// A type without a row in the table clears all six flags, so nothing stays enabled from the action
// selected before.
void CZeltaActionDocument::SetActionCapabilities(int actionType) {
    namespace ed = corvane::editors;
    const ed::ActionKindRow* row = ed::FindActionKindRow(actionType);
    const unsigned flags = row != nullptr ? row->capabilities : 0;
    m_bResultsHtml = (flags & ed::kCanEditResultsHtml) != 0;
    m_bNoResultsHtml = (flags & ed::kCanEditNoResultsHtml) != 0;
    m_bErrorHtml = (flags & ed::kCanEditErrorHtml) != 0;
    m_bPushResults = (flags & ed::kCanPushResults) != 0;
    m_bFifthFlag = (flags & ed::kFifthCapability) != 0;
    m_bSixthFlag = (flags & ed::kSixthCapability) != 0;
}

// The item's own editor frame goes first; only when it does not take the page does the application
// open a window for it. Does nothing without a selected action.
void CZeltaActionDocument::EditHtmlPage(int pageKind) {
    if (m_pSelectedAction == nullptr)
        return;
    const auto& items = corvane::shell::Editors().actionItems;
    if (items && items->ShowEditorFrame(m_pSelectedAction, pageKind))
        return;
    if (corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices())
        pApp->OpenActionHtmlWindow(pageKind, this, m_pSelectedAction, 0);
}

void CZeltaActionDocument::EditResultsHtml() {
    EditHtmlPage(kHtmlPageResults);
}

void CZeltaActionDocument::EditNoResultsHtml() {
    EditHtmlPage(kHtmlPageNoResults);
}

void CZeltaActionDocument::EditErrorHtml() {
    EditHtmlPage(kHtmlPageError);
}

// The window is refreshed even when no flag could be set.
void CZeltaActionDocument::SetSelectedItemFlags(WORD mask) {
    const auto& items = corvane::shell::Editors().actionItems;
    if (m_pSelectedAction != nullptr && items)
        items->SetStateFlags(m_pSelectedAction, items->GetStateFlags(m_pSelectedAction) | mask);
    if (m_pActionsWindow != nullptr)
        m_pActionsWindow->UpdateSelectedItem();
}

// ~mask is worked out as an int, hence the cast back to WORD. Flags 0x000C with mask 0x0008 leave
// 0x0004.
void CZeltaActionDocument::ClearSelectedItemFlags(WORD mask) {
    const auto& items = corvane::shell::Editors().actionItems;
    if (m_pSelectedAction != nullptr && items)
        items->SetStateFlags(m_pSelectedAction,
                             static_cast<WORD>(items->GetStateFlags(m_pSelectedAction) & ~mask));
    if (m_pActionsWindow != nullptr)
        m_pActionsWindow->UpdateSelectedItem();
}

// The checkout comes first, so a refused file leaves the specification unchanged.
void CZeltaActionDocument::TogglePushResults() {
    if (!CheckOutForEdit(FALSE, TRUE, TRUE, nullptr) || m_pSelectedAction == nullptr)
        return;
    const auto& items = corvane::shell::Editors().actionItems;
    TQuerySpecification* spec = items ? items->GetSpecification(m_pSelectedAction) : nullptr;
    if (spec == nullptr)
        return;
    // The new value is read back from the specification below, so the item's flag follows what the
    // specification really holds.
    spec->SetPushResults(!spec->GetPushResults());
    SendToActionsWindow(WM_ACTIONSCHANGED, 1, 0);
    if (spec->GetPushResults())
        SetSelectedItemFlags(0x0008);
    else
        ClearSelectedItemFlags(0x0008);
}

// The document's flag and the model's are changed together, then the document is marked modified,
// and the broadcast goes last so that its receivers find the new state.
void CZeltaActionDocument::ToggleDebugFile() {
    if (!CheckOutForEdit(FALSE, TRUE, TRUE, nullptr))
        return;
    m_bDebug = !m_bDebug;
    if (m_pZeltaFile != nullptr)
        m_pZeltaFile->SetDebug(m_bDebug != FALSE);
    SetModifiedAndRefresh(TRUE);
    if (corvane::shell::CApplicationServices* pApp = corvane::shell::ApplicationServices())
        pApp->GetBroadcast().Broadcast(kBroadcastDebugFlagToggled, 0, FALSE);
}

// --- The documents' file-name prompt ----------------------------------------------------------

namespace corvane::shell {

namespace {

// "Name (*.ext)|*.ext|" of a template; the extension in ext, empty when it has none.
void AppendTemplateFilter(CDocTemplate* pTemplate, CString& filter, CString* ext) {
    CString name;
    CString extension;
    if (!pTemplate->GetDocString(name, CDocTemplate::filterName) || name.IsEmpty() ||
        !pTemplate->GetDocString(extension, CDocTemplate::filterExt) || extension.IsEmpty())
        return;
    // A name "Pages" with the extension ".htm" adds "Pages|*.htm|". Only the first extension found
    // becomes the default one.
    filter += name + "|*" + extension + "|";
    if (ext != nullptr && ext->IsEmpty())
        *ext = extension;
}

}  // namespace

// With a template the list offers its file type alone, without one the types of all registered
// templates. extraFilter, when given, must hold two strings, the shown text and the pattern. On
// cancel rName is unchanged.
BOOL PromptForDocumentFile(CString& rName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                           CDocTemplate* pTemplate, const char* const* extraFilter) {
    CString filter;
    CString defaultExt;
    if (pTemplate != nullptr) {
        AppendTemplateFilter(pTemplate, filter, &defaultExt);
    } else if (CWinApp* pApp = AfxGetApp(); pApp != nullptr && pApp->m_pDocManager != nullptr) {
        for (POSITION pos = pApp->m_pDocManager->GetFirstDocTemplatePosition(); pos != nullptr;)
            AppendTemplateFilter(pApp->m_pDocManager->GetNextDocTemplate(pos), filter, &defaultExt);
    }
    if (extraFilter != nullptr)
        filter += CString(extraFilter[0]) + "|" + extraFilter[1] + "|";
    CString allFilter;
    allFilter.LoadString(AFX_IDS_ALLFILTER);
    // The doubled bar ends the filter list, so this entry has to be added last.
    filter += allFilter + "|*.*||";

    // Whichever separator comes later ends the folder part: in "docs\site/page.htm" they stand at
    // 4 and 9, so the proposal is "page.htm". A bare name gives -1 and is kept whole.
    const int cut = rName.ReverseFind('\\') > rName.ReverseFind('/') ? rName.ReverseFind('\\')
                                                                     : rName.ReverseFind('/');
    const CString proposed = rName.Mid(cut + 1);
    // The dialog wants the default extension without its full stop: ".htm" becomes "htm".
    if (!defaultExt.IsEmpty() && defaultExt[0] == '.')
        defaultExt = defaultExt.Mid(1);
    CFileDialog dialog(bOpenFileDialog, defaultExt.IsEmpty() ? nullptr : defaultExt.GetString(),
                       proposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | lFlags, filter, nullptr);
    // Like lastDirectory below, declared at this level so that its text outlives DoModal.
    CString title;
    title.LoadString(nIDSTitle);
    if (!title.IsEmpty())
        dialog.m_ofn.lpstrTitle = title.GetString();
    CString lastDirectory;
    LoadLastDirectory(lastDirectory);
    if (!lastDirectory.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = lastDirectory.GetString();
    if (dialog.DoModal() != IDOK)
        return FALSE;
    rName = dialog.GetPathName();
    SaveLastDirectory(rName);
    return TRUE;
}

}  // namespace corvane::shell
