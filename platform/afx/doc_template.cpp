/*
 * Ties documents to the frames and views that show them, and picks which template handles a file.
 * The manager asks each template in turn how well a path suits it, then either activates the
 * document that already has the path or has the best template build a new one. A template builds
 * in a fixed order: document, then frame with its views, then contents, then the first view
 * update. Template and document point at each other, so AddDocument and RemoveDocument must keep
 * both sides in step. Positions handed to callers are list indexes in disguise, so they shift when
 * a list shrinks.
 */
#include "platform/afx/doc_template.h"

#include <QFileDialog>
#include <algorithm>
#include <cstdio>

#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/menu.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/core/afx_res.h"
#include "platform/core/codepage.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"

namespace {

// A position is the index plus one, because null has to mean the end of the list: index 0 becomes
// 1 and index 4 becomes 5.
POSITION ToPosition(size_t index) {
    return reinterpret_cast<POSITION>(static_cast<uintptr_t>(index + 1));
}

// A null position wraps round to the largest size_t, which the range checks in GetNextDoc and
// GetNextDocTemplate then turn away.
size_t FromPosition(POSITION pos) {
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(pos)) - 1;
}

// The box has no owner window when the application has no main window yet, and an absent string
// resource gives an empty text rather than a null pointer.
void ReportFailure(UINT id) {
    const char* text = corvane::res::FindString(id);
    CWnd* main = AfxGetMainWnd();
    ::MessageBox(main ? main->m_hWnd : nullptr, text ? text : "", AfxGetAppName(),
                 MB_ICONEXCLAMATION);
}

// An empty tail matches nothing here, so a blank entry in a filter list cannot claim every file.
bool EndsWithNoCase(const CString& text, const CString& tail) {
    if (tail.IsEmpty() || text.GetLength() < tail.GetLength())
        return false;
    return text.Right(tail.GetLength()).CompareNoCase(tail) == 0;
}

}  // namespace

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource),
      m_pDocClass(pDocClass),
      m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate() = default;

// Fills the strings only while they are empty, so a second call costs little and strings set
// beforehand survive.
void CDocTemplate::LoadTemplate() {
    if (m_strDocStrings.IsEmpty()) {
        const char* text = corvane::res::FindString(m_nIDResource);
        if (text != nullptr)
            m_strDocStrings = text;
    }
}

void CDocTemplate::AddDocument(CDocument* pDoc) {
    pDoc->m_pDocTemplate = this;
}

// The check leaves the link alone when the document has meanwhile been given to another template.
void CDocTemplate::RemoveDocument(CDocument* pDoc) {
    if (pDoc->m_pDocTemplate == this)
        pDoc->m_pDocTemplate = nullptr;
}

// Skips index newlines and returns the text up to the next one. With "\nUntitled\nName", docName
// (1) starts at offset 1 and yields "Untitled", while windowTitle (0) yields an empty string and
// still TRUE. FALSE means there are too few fields; callers therefore test both the result and
// IsEmpty.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
    rString.Empty();
    const std::string& all = m_strDocStrings.Str();
    size_t start = 0;
    for (int i = 0; i < static_cast<int>(index); ++i) {
        const size_t nl = all.find('\n', start);
        if (nl == std::string::npos)
            return FALSE;
        start = nl + 1;
    }
    // The last field has no closing newline and runs to the end of the string.
    const size_t end = all.find('\n', start);
    rString = CString(std::string_view(all).substr(
        start, end == std::string::npos ? std::string::npos : end - start));
    return TRUE;
}

CDocument* CDocTemplate::CreateNewDocument() {
    if (m_pDocClass == nullptr)
        return nullptr;
    // The object is made from run-time class data, so its type has to be checked. If it is not a
    // CDocument it is deleted here, as nobody else knows of it; deleting null does nothing.
    CObject* object = m_pDocClass->CreateObject();
    auto* doc = dynamic_cast<CDocument*>(object);
    if (doc == nullptr) {
        delete object;
        return nullptr;
    }
    // This call is virtual: in a multi-document template it also enters the document in the list
    // that MatchDocType and the manager walk.
    AddDocument(doc);
    return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    if (m_pFrameClass == nullptr)
        return nullptr;
    // The context tells the frame which view class to create and which document to attach it to.
    // It lives on the stack, so it may be used only during LoadFrame.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* object = m_pFrameClass->CreateObject();
    auto* frame = dynamic_cast<CFrameWnd*>(object);
    if (frame == nullptr) {
        delete object;
        return nullptr;
    }
    if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        // A frame that never got a window cannot delete itself.
        if (frame->m_hWnd == nullptr)
            delete frame;
        return nullptr;
    }
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// Stops at the first document whose SaveModified returns FALSE, for instance because the user
// cancelled. Documents saved before that stay saved.
BOOL CDocTemplate::SaveAllModified() {
    for (POSITION pos = GetFirstDocPosition(); pos != nullptr;) {
        CDocument* doc = GetNextDoc(pos);
        if (!doc->SaveModified())
            return FALSE;
    }
    return TRUE;
}

void CDocTemplate::CloseAllDocuments(BOOL) {
    // Closing can delete a document, and its destructor takes it out of the template's list. The
    // pointers are therefore collected first; walking by position would skip the document that
    // slides into the freed slot.
    std::vector<CDocument*> docs;
    for (POSITION pos = GetFirstDocPosition(); pos != nullptr;)
        docs.push_back(GetNextDoc(pos));
    for (CDocument* doc : docs)
        doc->OnCloseDocument();
}

// An open document with the same path wins over any extension match, so the open check runs over
// the whole list first. A path that matches nothing is still rated yesAttemptForeign, never
// noAttempt, which lets the manager open files with unknown extensions.
CDocTemplate::Confidence CDocTemplate::MatchDocType(LPCSTR lpszPathName, CDocument*& rpDocMatch) {
    rpDocMatch = nullptr;
    const CString path(lpszPathName);
    for (POSITION pos = GetFirstDocPosition(); pos != nullptr;) {
        CDocument* doc = GetNextDoc(pos);
        // Paths compare as the file system does (case-sensitive).
        if (!doc->GetPathName().IsEmpty() && doc->GetPathName() == path) {
            rpDocMatch = doc;
            return yesAlreadyOpen;
        }
    }
    CString ext;
    if (GetDocString(ext, filterExt) && !ext.IsEmpty()) {
        // Several extensions may be listed, separated by ';'.
        int start = 0;
        for (;;) {
            // Tokenize moves start forward and makes it negative once no entry is left, which ends
            // the loop.
            const CString one = ext.Tokenize(";", start);
            if (start < 0)
                break;
            CString dotted = one;
            dotted.Trim();
            // Entries may be written with or without the wildcard: "*.x" is cut to ".x", which
            // then matches "notes.X" too.
            if (dotted.Left(1) == "*")
                dotted = dotted.Mid(1);
            if (EndsWithNoCase(path, dotted))
                return yesAttemptNative;
        }
    }
    return yesAttemptForeign;
}

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass,
                                     CRuntimeClass* pFrameClass, CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CMultiDocTemplate::~CMultiDocTemplate() {
    // Documents may outlive the template. Clearing their link keeps their destructors from calling
    // RemoveDocument on a template that is gone.
    for (CDocument* doc : std::vector<CDocument*>(m_docs))
        doc->m_pDocTemplate = nullptr;
    if (m_hMenuShared != nullptr)
        ::DestroyMenu(m_hMenuShared);
}

// Each resource is loaded only if its handle is still null, so handles set in advance are kept.
// The destructor destroys the menu whichever way it came, so a menu assigned from outside belongs
// to the template from then on.
void CMultiDocTemplate::LoadTemplate() {
    CDocTemplate::LoadTemplate();
    if (m_hMenuShared == nullptr)
        m_hMenuShared = corvane::afx::MenuFromResource(m_nIDResource);
    if (m_hAccelTable == nullptr)
        m_hAccelTable = ::LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(m_nIDResource));
}

POSITION CMultiDocTemplate::GetFirstDocPosition() const {
    return m_docs.empty() ? nullptr : ToPosition(0);
}

// Returns the document at rPos and moves rPos to the next, or to null after the last. A position
// beyond the end gives null for both, so a loop on rPos still ends.
CDocument* CMultiDocTemplate::GetNextDoc(POSITION& rPos) const {
    const size_t index = FromPosition(rPos);
    if (index >= m_docs.size()) {
        rPos = nullptr;
        return nullptr;
    }
    rPos = index + 1 < m_docs.size() ? ToPosition(index + 1) : nullptr;
    return m_docs[index];
}

// Adding the same document twice leaves one entry, so it is not counted or closed twice.
void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    if (std::find(m_docs.begin(), m_docs.end(), pDoc) == m_docs.end())
        m_docs.push_back(pDoc);
}

void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
    CDocTemplate::RemoveDocument(pDoc);
    m_docs.erase(std::remove(m_docs.begin(), m_docs.end(), pDoc), m_docs.end());
}

// Returns the new document, or null after everything built so far has been taken down. How it is
// taken down depends on the stage: until a frame exists the document is deleted directly,
// afterwards destroying the frame does it through the views.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* doc = CreateNewDocument();
    if (doc == nullptr) {
        ReportFailure(AFX_IDP_FAILED_TO_CREATE_DOC);
        return nullptr;
    }
    // The frame's failure must not take the document with it.
    const BOOL autoDelete = doc->m_bAutoDelete;
    // While the flag is off, a view that is attached and then removed during a failed frame
    // creation does not make the document delete itself. That leaves exactly one delete, the one
    // below.
    doc->m_bAutoDelete = FALSE;
    CFrameWnd* frame = CreateNewFrame(doc, nullptr);
    doc->m_bAutoDelete = autoDelete;
    if (frame == nullptr) {
        ReportFailure(AFX_IDP_FAILED_TO_CREATE_DOC);
        delete doc;
        return nullptr;
    }
    if (lpszPathName == nullptr) {
        // The title is set before OnNewDocument, so an override can replace it.
        SetDefaultTitle(doc);
        if (!doc->OnNewDocument()) {
            // The document is not deleted here: auto-delete is on again, and it goes when the
            // frame's last view leaves it. A delete at this point would free it twice.
            frame->DestroyWindow();
            return nullptr;
        }
        // Counted only after success, so a failed attempt does not use up a number.
        ++m_nUntitledCount;
    } else {
        doc->BeginWaitCursor();
        const BOOL opened = doc->OnOpenDocument(lpszPathName);
        doc->EndWaitCursor();
        if (!opened) {
            frame->DestroyWindow();
            return nullptr;
        }
        // The path is recorded only once loading has succeeded; it also replaces the title with
        // the file's name.
        doc->SetPathName(lpszPathName);
    }
    // Comes last so that the views' first update finds the contents already loaded.
    InitialUpdateFrame(frame, doc, bMakeVisible);
    return doc;
}

// With a document name of "Sheet" and two untitled documents made so far, the title becomes
// "Sheet3". Without a name in the strings, the general untitled text is used and carries no
// number.
void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString name;
    if (GetDocString(name, docName) && !name.IsEmpty()) {
        char number[16];
        std::snprintf(number, sizeof number, "%u", m_nUntitledCount + 1);
        name += number;
    } else {
        const char* untitled = corvane::res::FindString(AFX_IDS_UNTITLED);
        name = untitled ? untitled : "Untitled";
    }
    pDocument->SetTitle(name);
}

CDocManager::~CDocManager() {
    for (CDocTemplate* t : m_templates)
        delete t;
}

// The manager owns its templates from here on and deletes them in its destructor, so they must
// come from new. A repeated pointer is ignored, since it would be deleted twice. Loading the
// strings now makes the extension ready for MatchDocType.
void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
    if (pTemplate == nullptr ||
        std::find(m_templates.begin(), m_templates.end(), pTemplate) != m_templates.end())
        return;
    pTemplate->LoadTemplate();
    m_templates.push_back(pTemplate);
}

POSITION CDocManager::GetFirstDocTemplatePosition() const {
    return m_templates.empty() ? nullptr : ToPosition(0);
}

CDocTemplate* CDocManager::GetNextDocTemplate(POSITION& pos) const {
    const size_t index = FromPosition(pos);
    if (index >= m_templates.size()) {
        pos = nullptr;
        return nullptr;
    }
    pos = index + 1 < m_templates.size() ? ToPosition(index + 1) : nullptr;
    return m_templates[index];
}

int CDocManager::GetOpenDocumentCount() {
    int count = 0;
    for (CDocTemplate* t : m_templates) {
        // GetNextDoc is called only to advance the position; its result is not needed.
        for (POSITION pos = t->GetFirstDocPosition(); pos != nullptr; t->GetNextDoc(pos))
            ++count;
    }
    return count;
}

// An empty or null name is refused here because a template would take null as a request for a new
// document.
CDocument* CDocManager::OpenDocumentFile(LPCSTR lpszFileName) {
    if (lpszFileName == nullptr || *lpszFileName == '\0')
        return nullptr;
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocument* open = nullptr;
    for (CDocTemplate* t : m_templates) {
        CDocument* match = nullptr;
        const CDocTemplate::Confidence c = t->MatchDocType(lpszFileName, match);
        // The strict comparison keeps the earlier template on a tie. If no extension matches,
        // every template answers yesAttemptForeign and the one registered first gets the file.
        if (c > bestMatch) {
            bestMatch = c;
            best = t;
        }
        if (c == CDocTemplate::yesAlreadyOpen) {
            open = match;
            break;
        }
    }
    if (open != nullptr) {
        // An open document may have no view; it is then returned without activating anything.
        POSITION pos = open->GetFirstViewPosition();
        if (pos != nullptr) {
            CView* view = open->GetNextView(pos);
            CFrameWnd* frame = view->GetParentFrame();
            if (frame != nullptr) {
                frame->ActivateFrame();
                // A child frame sits inside another window, so the top-level frame has to be
                // brought forward as well.
                CFrameWnd* top = frame->GetTopLevelFrame();
                if (top != nullptr && top != frame)
                    top->ActivateFrame();
            }
        }
        return open;
    }
    if (best == nullptr)
        return nullptr;
    return best->OpenDocumentFile(lpszFileName);
}

BOOL CDocManager::SaveAllModified() {
    for (CDocTemplate* t : m_templates) {
        if (!t->SaveAllModified())
            return FALSE;
    }
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
    for (CDocTemplate* t : m_templates)
        t->CloseAllDocuments(bEndSession);
}

void CDocManager::OnFileNew() {
    if (m_templates.empty())
        return;
    m_templates.front()->OpenDocumentFile(nullptr);
}

// fileName is both the suggestion and the result, and it stays unchanged when FALSE is returned.
BOOL CDocManager::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags,
                                   BOOL bOpenFileDialog, CDocTemplate* pTemplate) {
    const char* title = corvane::res::FindString(nIDSTitle);
    corvane::modal::Request request;
    request.kind = corvane::modal::Kind::kFileDialog;
    request.id = nIDSTitle;
    request.caption = title ? title : "";
    request.text = fileName.Str();
    request.flags = lFlags;
    request.cancelResult = IDCANCEL;
    CString filter;
    if (pTemplate != nullptr)
        pTemplate->GetDocString(filter, CDocTemplate::filterName);
    // The modal service is asked first and may answer in place of the user, either with a callback
    // or a fixed result. IDOK without a path counts as cancelled. Only when it gives no answer
    // does the Qt dialog appear.
    if (auto answer = corvane::modal::Consult(request)) {
        const int result = answer->callback ? answer->callback(request) : answer->result;
        if (result != IDOK || answer->paths.empty())
            return FALSE;
        fileName = answer->paths.front().c_str();
        return TRUE;
    }
    const QString caption = QStringFromCp1252(request.caption.c_str());
    const QString chosen =
        bOpenFileDialog
            ? QFileDialog::getOpenFileName(nullptr, caption, QString(), filter.ToQString())
            : QFileDialog::getSaveFileName(nullptr, caption, fileName.ToQString(),
                                           filter.ToQString());
    // Qt reports cancelling as an empty string, which is translated to the matching dialog result
    // for the service.
    corvane::modal::SetLastResult(chosen.isEmpty() ? IDCANCEL : IDOK);
    if (chosen.isEmpty())
        return FALSE;
    fileName = CString::FromQString(chosen);
    return TRUE;
}
