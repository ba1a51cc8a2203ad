// How the application opens and creates files: routing a path by its kind, the batch opening
// with one conversion notice per older format and one failure report, the File > Open dialog,
// the File > New commands and the quiet conversion of an older project's application files.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/rich_edit_view.h"
#include "platform/afx/view.h"
#include "platform/core/afx_res.h"
#include "platform/win32/resources.h"
#include "storage/disk_file.h"
#include "storage/zelta_file.h"
#include "studio/services/class_lookup.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/core/file_kinds.h"
#include "studio/shell/core/file_operations.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/main_frame.h"
#include "studio/shell/text_document.h"
#include "studio/shell/zaf_document.h"
#include "studio/texteditor/syntax_color_edit_view.h"

namespace {

// Format codes of the two earlier application-file formats.
constexpr DWORD kFormatVersion2Query = 0x01000001;
// ShowConversionNoticeOnce tells the formats apart by these two codes; any other code gets no
// notice.
constexpr DWORD kFormatVersion3 = 0x01000002;

// The File > Open name buffer: 2047 characters of names and the terminator.
constexpr DWORD kNameBufferSize = 2048;

CString LoadText(UINT nID) {
    CString text;
    text.LoadString(nID);
    return text;
}

CView* FirstViewOf(CDocument* pDoc) {
    if (pDoc == nullptr)
        return nullptr;
    POSITION pos = pDoc->GetFirstViewPosition();
    return pos != nullptr ? pDoc->GetNextView(pos) : nullptr;
}

// The open document of the path in the template, its window brought forward; else a new one.
CDocument* OpenWithTemplate(CDocTemplate* pTemplate, LPCSTR lpszPath) {
    // A null template is accepted, so callers can pass the result of a template lookup straight in
    // and get null back when the kind has no window.
    if (pTemplate == nullptr || lpszPath == nullptr || *lpszPath == '\0')
        return nullptr;
    CDocument* pOpen = nullptr;
    // MatchDocType fills pOpen only when the template already has the path open; any other answer
    // leads to a new document.
    if (pTemplate->MatchDocType(lpszPath, pOpen) == CDocTemplate::yesAlreadyOpen &&
        pOpen != nullptr) {
        if (CView* pView = FirstViewOf(pOpen)) {
            if (CFrameWnd* pFrame = pView->GetParentFrame()) {
                pFrame->ActivateFrame();
                // The child frame is activated first, then the window that holds it, so the
                // document is also seen when the studio lies behind other programs. The comparison
                // avoids activating the same frame twice.
                if (CFrameWnd* pTop = pFrame->GetTopLevelFrame(); pTop != nullptr && pTop != pFrame)
                    pTop->ActivateFrame();
            }
        }
        return pOpen;
    }
    return pTemplate->OpenDocumentFile(lpszPath, TRUE);
}

// The bytes of a class file without classes, as the storage writes one; empty when it cannot.
std::string EmptyClassFile() {
    // The storage writes to a file, so the bytes go through a temporary one that the system
    // deletes when it is closed.
    FILE* stream = std::tmpfile();
    if (stream == nullptr)
        return {};
    TDataFile file(stream);
    TZeltaFile model(TZeltaFile::kKindClass);
    std::string bytes;
    // Save returns 0 on success. The flush comes before reading back, because buffered bytes may
    // not have been written yet and a failure would show only here. Either failure leaves bytes
    // empty.
    if (model.Save(&file, false, true) == 0 && std::fflush(stream) == 0) {
        std::rewind(stream);
        char buffer[4096];
        // Reads until a call returns nothing: 5000 bytes would come as 4096, then 904, then 0,
        // which ends the loop.
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
            bytes.append(buffer, got);
    }
    file.Close();
    return bytes;
}

// Adds one pair in the form the file dialog expects, a description and a pattern that each end in
// a NUL. The explicit push_back is needed because appending a C string leaves its terminator out.
// The caller adds one more NUL after the last pair.
void AppendFilter(std::string& filter, const CString& text, const CString& pattern) {
    filter.append(text.Str());
    filter.push_back('\0');
    filter.append(pattern.Str());
    filter.push_back('\0');
}

}  // namespace

CDocument* CAdminApplication::OpenDocumentFile(LPCSTR lpszFileName) {
    if (lpszFileName == nullptr || *lpszFileName == '\0')
        return nullptr;
    // The kind alone decides the route. Application files go through the framework's search over
    // all templates, class files and other files straight to one template, and a project to the
    // workspace without any template.
    switch (GetFileKind(lpszFileName)) {
        case kFileKindApplication: {
            // Windows that keep the file open elsewhere hear of it first.
            m_broadcast.Broadcast(kBroadcastApplicationFileOpening,
                                  reinterpret_cast<LPARAM>(lpszFileName), FALSE);
            // The class name in front is needed: an unqualified call would enter this override
            // again.
            return CWinApp::OpenDocumentFile(lpszFileName);
        }
        case kFileKindProject: {
            auto* pFrame = dynamic_cast<CMainFrame*>(m_pMainWnd);
            if (pFrame == nullptr || !pFrame->OpenProject(lpszFileName))
                return nullptr;
            // The recent-file list keeps an entry only when a document comes back.
            corvane::shell::CWorkspaceWindowBase* pWorkspace = pFrame->GetWorkspaceWindow();
            return pWorkspace != nullptr ? pWorkspace->GetProjectDocument() : nullptr;
        }
        case kFileKindClass:
            return OpenClassFile(lpszFileName);
        default:
            return OpenOtherFile(lpszFileName);
    }
}

CDocument* CAdminApplication::OpenClassFile(LPCSTR lpszPath) {
    return OpenWithTemplate(GetClassFileTemplate(), lpszPath);
}

CDocument* CAdminApplication::OpenOtherFile(LPCSTR lpszPath) {
    return OpenWithTemplate(GetRegisteredTemplate(2), lpszPath);
}

// Asks the templates themselves instead of using GetFileKind. A template that already has the file
// open ends the search at once, even if an earlier one claimed the type; otherwise the first
// native match is used.
CDocument* CAdminApplication::OpenWithFirstTemplate(LPCSTR lpszPath) {
    if (lpszPath == nullptr || *lpszPath == '\0')
        return nullptr;
    CDocTemplate* pNative = nullptr;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos != nullptr;) {
        CDocTemplate* pTemplate = GetNextDocTemplate(pos);
        CDocument* pOpen = nullptr;
        const CDocTemplate::Confidence match = pTemplate->MatchDocType(lpszPath, pOpen);
        if (match == CDocTemplate::yesAlreadyOpen)
            return OpenWithTemplate(pTemplate, lpszPath);
        if (match == CDocTemplate::yesAttemptNative && pNative == nullptr)
            pNative = pTemplate;
    }
    // Templates take any file as a foreign one; a file of no known type is text to the user.
    return OpenWithTemplate(pNative != nullptr ? pNative : GetRegisteredTemplate(2), lpszPath);
}

void CAdminApplication::ResetOpenState() {
    ResetConversionNotices();
    m_pendingOpenFiles.RemoveAll();
}

// Copies the paths, so the caller's list may go away, and clears the seen flag that belonged to
// the previous set.
void CAdminApplication::SetFilesBeingAdded(const CStringList& paths) {
    m_filesBeingAdded.RemoveAll();
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;)
        m_filesBeingAdded.AddTail(paths.GetNext(pos));
    m_bFilesBeingAddedSeen = FALSE;
}

// Opens the given list, or the pending one when pList is null, and leaves that list empty. The
// notice flags are reset before and after, so each older format is announced at most once per
// batch, and failures are collected while the files open and reported together at the end.
void CAdminApplication::OpenFileList(CStringList* pList) {
    m_conversionFailures.RemoveAll();
    CStringList* pSource = pList != nullptr ? pList : &m_pendingOpenFiles;
    if (pSource->IsEmpty())
        return;
    ResetConversionNotices();
    m_bOpeningSeveral = FALSE;
    // For a caller's list, m_pendingOpenFiles is rebuilt with its application files alone, since
    // the count below decides whether this is a batch. Two application files and a text file give
    // 2, so several are being opened; one application file and five text files give 1, so not.
    if (pSource != &m_pendingOpenFiles) {
        m_pendingOpenFiles.RemoveAll();
        for (POSITION pos = pSource->GetHeadPosition(); pos != nullptr;) {
            const CString path = pSource->GetNext(pos);
            if (GetFileKind(path) == kFileKindApplication)
                m_pendingOpenFiles.AddTail(path);
        }
    }
    if (m_pendingOpenFiles.GetCount() > 1)
        m_bOpeningSeveral = TRUE;
    // Taken out first: opening a file may queue more (a DDE command arriving meanwhile), and
    // those belong to the next batch.
    std::vector<CString> batch;
    // The paths are copied as strings, so they outlive the clearing of the source list.
    for (POSITION pos = pSource->GetHeadPosition(); pos != nullptr;)
        batch.push_back(pSource->GetNext(pos));
    pSource->RemoveAll();
    for (const CString& path : batch)
        OpenDocumentFile(path);
    // The joint report is for batches only; when a single application file is opened, the
    // collected failure is not shown here.
    if (!m_conversionFailures.IsEmpty() && m_bOpeningSeveral) {
        if (corvane::shell::Dialogs().showConversionFailed)
            corvane::shell::Dialogs().showConversionFailed(m_conversionFailures, m_pMainWnd);
    }
    ResetConversionNotices();
    m_bOpeningSeveral = FALSE;
    if (pSource != &m_pendingOpenFiles)
        m_pendingOpenFiles.RemoveAll();
    m_conversionFailures.RemoveAll();
}

// Replaces whatever was pending with this one path, for a later OpenFileList(nullptr).
void CAdminApplication::SetPendingOpenFile(LPCSTR lpszPath) {
    m_bOpeningSeveral = FALSE;
    m_pendingOpenFiles.RemoveAll();
    m_pendingOpenFiles.AddTail(CString(lpszPath));
}

void CAdminApplication::ResetConversionNotices() {
    m_bConvertNoticeShown1 = FALSE;
    m_bConvertNoticeShown2 = FALSE;
}

// The result says whether the code is one of the two older formats, not whether a dialog appeared:
// the second file of a format returns TRUE without a notice. The flag is set even when no notice
// dialog is installed.
BOOL CAdminApplication::ShowConversionNoticeOnce(DWORD formatCode) {
    BOOL* pShown = nullptr;
    if (formatCode == kFormatVersion2Query)
        pShown = &m_bConvertNoticeShown1;
    else if (formatCode == kFormatVersion3)
        pShown = &m_bConvertNoticeShown2;
    else
        return FALSE;
    if (!*pShown && corvane::shell::Dialogs().showConversionNotice)
        corvane::shell::Dialogs().showConversionNotice(formatCode, m_pMainWnd);
    *pShown = TRUE;
    return TRUE;
}

void CAdminApplication::AddConversionFailure(LPCSTR lpszPath) {
    m_conversionFailures.AddTail(CString(lpszPath));
}

// Answers TRUE in doubt: an empty path, one that cannot be turned into a native path and a file
// that does not exist all count as not writable.
BOOL CAdminApplication::IsFileNotWritable(LPCSTR lpszPath) {
    if (lpszPath == nullptr || *lpszPath == '\0')
        return TRUE;
    const std::string native = ToNativePath(lpszPath);
    // The permission bits count too: the super-user passes the access check on any file.
    return native.empty() || ::access(native.c_str(), W_OK) != 0 || IsFileReadOnly(lpszPath);
}

// TRUE means the file could not be converted. FALSE covers both success and a path that is no
// application file, for which there is nothing to do. The document is created without a template
// or window and is freed on return.
BOOL CAdminApplication::ConvertProjectApplicationFile(LPCSTR lpszPath) {
    if (lpszPath == nullptr || GetFileKind(lpszPath) != kFileKindApplication)
        return FALSE;
    if (IsFileNotWritable(lpszPath))
        return TRUE;
    auto pDocument = std::make_unique<CZAFDocument>();
    if (!pDocument->LoadFile(lpszPath, TRUE) || pDocument->WasRefusedAsRunOnly())
        return TRUE;
    // SaveFile reports success as TRUE, the opposite of this method, hence the swap.
    return pDocument->SaveFile(lpszPath, TRUE) ? FALSE : TRUE;
}

BOOL CAdminApplication::PromptForFileNames(CStringList& names, UINT nIDSTitle, DWORD lFlags,
                                           BOOL bOpenFileDialog, CDocTemplate*) {
    CFileDialog dialog(bOpenFileDialog, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       nullptr, nullptr);
    dialog.m_ofn.Flags |= lFlags;
    const CString title = LoadText(nIDSTitle);
    // The dialog structure keeps bare pointers, so title, and likewise filter, buffer and folder
    // below, must live and stay unchanged until DoModal has returned.
    dialog.m_ofn.lpstrTitle = title;

    std::string filter;
    AppendFilter(filter, LoadText(IDS_FILTER_CORVANE_FILES), LoadText(IDS_PATTERN_CORVANE_FILES));
    // This entry is left out unless the template exists and has both a filter name and an
    // extension. The template's extension brings its own dot, so only "*" goes in front, whereas
    // the project extension further down needs "*.".
    if (CDocTemplate* pApplication = GetRegisteredTemplate(1)) {
        CString name;
        CString extension;
        if (pApplication->GetDocString(name, CDocTemplate::filterName) && !name.IsEmpty() &&
            pApplication->GetDocString(extension, CDocTemplate::filterExt) && !extension.IsEmpty())
            AppendFilter(filter, name, "*" + extension);
    }
    AppendFilter(filter, LoadText(IDS_FILTER_CLASS_FILES), LoadText(IDS_PATTERN_CLASS_FILES));
    AppendFilter(filter, LoadText(IDS_FILTER_CORVANE_TEXT_FILES),
                 LoadText(IDS_PATTERN_CORVANE_TEXT_FILES));
    AppendFilter(filter, LoadText(IDS_FILTER_TEXT_FILES), LoadText(IDS_PATTERN_TEXT_FILES));
    AppendFilter(filter, LoadText(IDS_FILTER_PROJECTS), "*." + LoadText(IDS_PROJECT_EXTENSION));
    AppendFilter(filter, LoadText(AFX_IDS_ALLFILTER), "*.*");
    // The extra NUL closes the list. It has to be added before c_str is taken, because appending
    // may move the string's memory.
    filter.push_back('\0');
    dialog.m_ofn.lpstrFilter = filter.c_str();
    // Filters are counted from 1, so the studio's own files are preselected.
    dialog.m_ofn.nFilterIndex = 1;

    std::vector<char> buffer(kNameBufferSize, '\0');
    dialog.m_ofn.lpstrFile = buffer.data();
    dialog.m_ofn.nMaxFile = kNameBufferSize - 1;

    CString folder;
    LoadLastDirectory(folder);
    if (!folder.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = folder;

    if (dialog.DoModal() != IDOK) {
        // Cancelling also ends here, but with no extended error; only a selection too long for the
        // buffer brings up the message. In both cases names is left as it was.
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
            AfxMessageBox(IDS_OPEN_TOO_MANY_FILES, MB_ICONEXCLAMATION);
        return FALSE;
    }
    SaveLastDirectory(dialog.GetPathName());
    // With multiple selection this yields one full path per file. They are appended, so names
    // already in the list remain.
    for (POSITION pos = dialog.GetStartPosition(); pos != nullptr;)
        names.AddTail(dialog.GetNextPathName(pos));
    return TRUE;
}

void CAdminApplication::NewTextFileFromSnippet(CSnippetSource* pSnippet) {
    CDocTemplate* pTemplate = GetRegisteredTemplate(2);
    // The tests run in this order, so a null snippet still leaves a new, empty text window open.
    if (pTemplate == nullptr || pTemplate->OpenDocumentFile(nullptr, TRUE) == nullptr ||
        pSnippet == nullptr)
        return;
    auto* pFrame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    CFrameWnd* pChild = pFrame != nullptr ? pFrame->GetActiveFrame() : nullptr;
    CView* pView = pChild != nullptr ? pChild->GetActiveView() : nullptr;
    // The view is taken from the active child frame, so its class is checked before the snippet is
    // put in, in case another kind of window is active.
    if (!corvane::shell::IsKindOfClass(pView, "CTextEditView"))
        return;
    CDocument* pDoc = pView->GetDocument();
    if (auto* pText = dynamic_cast<CTextEditDocument*>(pDoc))
        pText->SetSnippet(pSnippet->GetSnippet());
    pSnippet->SetView(pView);
    // The snippet's text is a load: coloured whole, no undo history, the document unchanged.
    if (auto* pColorView = dynamic_cast<CSyntaxColorEditView*>(pView)) {
        pColorView->SetViewText(pSnippet->GetText());
        pColorView->GetRichEditCtrl().SetModify(FALSE);
    } else if (auto* pRichView = dynamic_cast<CRichEditView*>(pView)) {
        pRichView->GetRichEditCtrl().SetWindowText(pSnippet->GetText());
    }
    const CString name = pSnippet->GetName();
    if (pDoc != nullptr && !name.IsEmpty())
        pDoc->SetTitle(name);
}

void CAdminApplication::OnFileNewApplication() {
    if (CDocTemplate* pTemplate = GetRegisteredTemplate(1))
        pTemplate->OpenDocumentFile(nullptr, TRUE);
}

void CAdminApplication::OnFileNewTextFile() {
    if (CDocTemplate* pTemplate = GetRegisteredTemplate(2))
        pTemplate->OpenDocumentFile(nullptr, TRUE);
}

void CAdminApplication::OnFileNewClassFile() {
    CDocTemplate* pTemplate = GetClassFileTemplate();
    CDocument* pDoc = pTemplate != nullptr ? pTemplate->OpenDocumentFile(nullptr, TRUE) : nullptr;
    // The text editor standing in for the class-file window starts from what the storage writes
    // for a class file without classes, so that the file saved is one the studio can read.
    if (auto* pText = dynamic_cast<CTextEditDocument*>(pDoc)) {
        const corvane::shell::DecodedText empty = corvane::shell::DecodeTextFile(EmptyClassFile());
        // The format found in the storage's bytes is set along with the text, so that saving
        // writes the file in that same format.
        pText->SetFileFormat(empty.format);
        pText->SetText(empty.utf8);
        // Cleared last, after the text is set, so that closing the untouched new file does not ask
        // to save it.
        pText->SetModifiedFlag(FALSE);
    }
}

void CAdminApplication::OnFileOpenFiles() {
    CStringList names;
    // The dialog must allow several files and accept only existing ones. Nothing is opened when it
    // is cancelled.
    if (PromptForFileNames(names, AFX_IDS_OPENFILE,
                           OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, TRUE,
                           nullptr))
        OpenFileList(&names);
}
