/*
 * Keeps a document's path, title, modified flag and list of views, and carries out loading, saving
 * and closing. Commands arrive through the message map and end in DoSave or OnCloseDocument, which
 * call the overridable steps. The view list drives lifetime: when the last view leaves and
 * m_bAutoDelete is set, the document closes and deletes itself. Callers of RemoveView or
 * OnCloseDocument must therefore not touch the document afterwards unless they know that flag is
 * off.
 */
#include "platform/afx/document.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/afx/doc_template.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/core/afx_archive.h"
#include "platform/core/afx_exception.h"
#include "platform/core/afx_file.h"
#include "platform/core/afx_res.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"

namespace {

CString LoadText(UINT id) {
    const char* text = corvane::res::FindString(id);
    return CString(text ? text : "");
}

int Prompt(const CString& text, UINT type) {
    CWnd* main = AfxGetMainWnd();
    return ::MessageBox(main ? main->m_hWnd : nullptr, text, AfxGetAppName(), type);
}

// One is added so that index 0 does not become null, which marks the end of the walk.
POSITION ToPosition(size_t index) {
    return reinterpret_cast<POSITION>(static_cast<uintptr_t>(index + 1));
}

size_t FromPosition(POSITION pos) {
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(pos)) - 1;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, &CDocument::OnFileClose)
ON_COMMAND(ID_FILE_SAVE, &CDocument::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

// Runs both for a document that deletes itself and for one deleted directly after a failed frame
// creation. Leaving the template last takes the document out of its list, so no later walk finds a
// dead pointer.
CDocument::~CDocument() {
    // Views still pointing here would reach a dead document.
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
    m_views.clear();
    if (m_pDocTemplate != nullptr)
        m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCSTR lpszTitle) {
    m_strTitle = lpszTitle;
    UpdateFrameCounts();
}

// The title becomes the part after the last slash of either kind: "C:\docs\a.txt" and
// "/docs/a.txt" both give "a.txt", and a bare name is used whole.
void CDocument::SetPathName(LPCSTR lpszPathName, BOOL bAddToMRU) {
    m_strPathName = lpszPathName;
    const std::string path(lpszPathName ? lpszPathName : "");
    const size_t cut = path.find_last_of("/\\");
    SetTitle(cut == std::string::npos ? path.c_str() : path.substr(cut + 1).c_str());
    if (bAddToMRU && AfxGetApp() != nullptr)
        AfxGetApp()->AddToRecentFileList(lpszPathName);
}

POSITION CDocument::GetFirstViewPosition() const {
    return m_views.empty() ? nullptr : ToPosition(0);
}

CView* CDocument::GetNextView(POSITION& rPosition) const {
    const size_t index = FromPosition(rPosition);
    if (index >= m_views.size()) {
        rPosition = nullptr;
        return nullptr;
    }
    rPosition = index + 1 < m_views.size() ? ToPosition(index + 1) : nullptr;
    return m_views[index];
}

// Null and repeated views are ignored. The back pointer is set before OnChangedViewList, so the
// view is fully attached when the frames are renumbered.
void CDocument::AddView(CView* pView) {
    if (pView == nullptr || std::find(m_views.begin(), m_views.end(), pView) != m_views.end())
        return;
    m_views.push_back(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
    auto it = std::find(m_views.begin(), m_views.end(), pView);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    // Must come before OnChangedViewList, which may delete the document; after that call no member
    // may be used here.
    pView->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::OnChangedViewList() {
    if (m_views.empty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

// A null sender notifies every view. The loop runs over a copy, so a view added during an OnUpdate
// gets no call in this round and cannot upset the iteration.
void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    const std::vector<CView*> views = m_views;
    for (CView* view : views) {
        if (view != pSender)
            view->OnUpdate(pSender, lHint, pHint);
    }
}

// Numbers the frames in the order their views were added, counting a frame once however many views
// it holds. Two frames get 1 and 2; a single frame gets 0. Titles are refreshed even when the
// numbers stay the same, which is how SetTitle reaches the screen.
void CDocument::UpdateFrameCounts() {
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_views) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame != nullptr && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    int number = 1;
    for (CFrameWnd* frame : frames) {
        frame->m_nWindow = frames.size() > 1 ? number++ : 0;
        frame->OnUpdateFrameTitle(TRUE);
    }
}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

// The caller owns the returned file and gives it back through ReleaseFile. On failure null is
// returned and the reason is in pError.
CFile* CDocument::GetFile(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    auto* file = new CFile;
    if (!file->Open(lpszFileName, nOpenFlags, pError)) {
        delete file;
        return nullptr;
    }
    return file;
}

// Close can throw, and then the delete is not reached; the catch blocks of the callers release the
// same file again with bAbort, which closes it without throwing.
void CDocument::ReleaseFile(CFile* pFile, BOOL bAbort) {
    if (pFile == nullptr)
        return;
    if (bAbort)
        pFile->Abort();
    else
        pFile->Close();
    delete pFile;
}

// The file is opened before the old contents are dropped, so a file that cannot be opened leaves
// the document as it was. A failure during Serialize, by contrast, leaves it empty.
BOOL CDocument::OnOpenDocument(LPCSTR lpszPathName) {
    CFileException fe;
    CFile* file = GetFile(lpszPathName, CFile::modeRead | CFile::shareDenyWrite, &fe);
    if (file == nullptr) {
        ReportSaveLoadException(lpszPathName, &fe, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    DeleteContents();
    // The flag stays set while loading and is cleared only after archive and file have closed
    // without an error.
    SetModifiedFlag(TRUE);
    try {
        // When Serialize throws, the archive is destroyed before the catch block runs;
        // bNoFlushOnDelete keeps its destructor from touching the file in the middle of the
        // failure.
        CArchive loadArchive(file, CArchive::load | CArchive::bNoFlushOnDelete);
        Serialize(loadArchive);
        // Closed by hand, because the next call deletes the file that the archive works on.
        loadArchive.Close();
        ReleaseFile(file, FALSE);
    } catch (CException* e) {
        ReleaseFile(file, TRUE);
        DeleteContents();
        ReportSaveLoadException(lpszPathName, e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        // These exceptions are caught by pointer and have to be freed by whoever handles them,
        // unlike fe, which lives on the stack.
        e->Delete();
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCSTR lpszPathName) {
    // Written beside the target and renamed over it, so a failed save keeps the old file.
    const std::string target(lpszPathName ? lpszPathName : "");
    // For "a.x" this is "a.x.corvane-save". Being in the same directory, it can be renamed without
    // copying across file systems.
    const std::string temp = target + ".corvane-save";
    CFileException fe;
    CFile* file = GetFile(temp.c_str(),
                          CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &fe);
    if (file == nullptr) {
        ReportSaveLoadException(lpszPathName, &fe, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    try {
        CArchive saveArchive(file, CArchive::store | CArchive::bNoFlushOnDelete);
        Serialize(saveArchive);
        saveArchive.Close();
        // Pushes the data out while a write error can still reach the catch block, before the old
        // file is replaced.
        file->Flush();
        ReleaseFile(file, FALSE);
    } catch (CException* e) {
        ReleaseFile(file, TRUE);
        std::remove(temp.c_str());
        ReportSaveLoadException(lpszPathName, e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        e->Delete();
        return FALSE;
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        std::remove(temp.c_str());
        CFileException failure(CFileException::accessDenied, -1, lpszPathName);
        ReportSaveLoadException(lpszPathName, &failure, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    // Reached only after the rename, so a save that fails at any step leaves the document marked
    // as modified.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    // Frames close their views, and the last view would delete this document: keep it alive
    // until the end.
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    // The frames are gathered first because destroying them removes views from m_views, which
    // would break a loop over that list.
    std::vector<CFrameWnd*> frames;
    for (CView* view : m_views) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame != nullptr && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    for (CFrameWnd* frame : frames) {
        if (::IsWindow(frame->m_hWnd)) {
            PreCloseFrame(frame);
            frame->DestroyWindow();
        }
    }
    m_bAutoDelete = autoDelete;
    DeleteContents();
    // Must be the last statement. With auto-delete off, the object stays alive, emptied and ready
    // for reuse.
    if (m_bAutoDelete)
        delete this;
}

void CDocument::ReportSaveLoadException(LPCSTR lpszPathName, CException* e, BOOL,
                                        UINT nIDPDefault) {
    // A CUserException means the user has been told already. For others the message names the file
    // but not the cause held in e; if formatting yields nothing, the plain resource text is shown.
    CString prompt;
    if (e != nullptr && e->IsKindOf(RUNTIME_CLASS(CUserException)))
        return;  // already reported
    // Shown with '/', as the system writes paths, whichever form the program keeps.
    CString shown(lpszPathName);
    shown.Replace('\\', '/');
    AfxFormatString1(prompt, nIDPDefault, shown);
    if (prompt.IsEmpty())
        prompt = LoadText(nIDPDefault);
    Prompt(prompt, MB_ICONEXCLAMATION);
}

// With the document shown in two frames, closing one returns TRUE without asking, and closing the
// other leads to SaveModified.
BOOL CDocument::CanCloseFrame(CFrameWnd* pFrame) {
    // Only the last frame of the document asks to save.
    for (CView* view : m_views) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame != nullptr && frame != pFrame)
            return TRUE;
    }
    return SaveModified();
}

// TRUE means the caller may go on. Answering no also returns TRUE, with the changes unsaved, while
// yes returns the outcome of the save, so a failed save or a cancelled file dialog stops the
// closing too.
BOOL CDocument::SaveModified() {
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName;
    name.Replace('\\', '/');
    if (name.IsEmpty())
        name = m_strTitle;
    if (name.IsEmpty())
        name = LoadText(AFX_IDS_UNTITLED);
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    switch (Prompt(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDCANCEL:
            return FALSE;
        case IDYES:
            return DoFileSave();
        default:
            return TRUE;
    }
}

// A hook for derived classes; OnCloseDocument calls it just before it destroys each frame.
void CDocument::PreCloseFrame(CFrameWnd*) {}

// An empty path asks the user for one. With bReplace the document takes over the new name; without
// it a copy is written and the document keeps its path and title.
BOOL CDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace) {
    CString newName = lpszPathName;
    if (newName.IsEmpty()) {
        newName = m_strPathName;
        // A document never saved gets its title as suggestion, plus the filter extension if the
        // title has no dot: "Report" with ".x" becomes "Report.x".
        if (bReplace && newName.IsEmpty()) {
            newName = m_strTitle;
            CString ext;
            if (m_pDocTemplate != nullptr &&
                m_pDocTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty() &&
                newName.Find('.') < 0)
                newName += ext;
        }
        CWinApp* app = AfxGetApp();
        if (app == nullptr || app->m_pDocManager == nullptr ||
            !app->m_pDocManager->DoPromptFileName(
                newName, bReplace ? AFX_IDS_SAVEFILE : AFX_IDS_SAVEFILECOPY, 0, FALSE,
                m_pDocTemplate))
            return FALSE;
    }
    if (!OnSaveDocument(newName))
        return FALSE;
    // Done only after the file is written, so a failed save does not rename the document.
    if (bReplace)
        SetPathName(newName);
    return TRUE;
}

// Passing null for an unsaved document makes DoSave ask for a name; otherwise it writes to the
// known path without asking.
BOOL CDocument::DoFileSave() {
    return DoSave(m_strPathName.IsEmpty() ? nullptr : m_strPathName.GetString());
}

// The document's own handlers come first; a command it does not handle goes on to its template.
BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Asks even when several frames show the document, since all of them are about to close. The
// document may be gone once OnCloseDocument returns.
void CDocument::OnFileClose() {
    if (!SaveModified())
        return;
    OnCloseDocument();
}

void CDocument::OnFileSave() {
    DoFileSave();
}

// Null forces the file dialog, which starts from the current path if there is one.
void CDocument::OnFileSaveAs() {
    DoSave(nullptr);
}
