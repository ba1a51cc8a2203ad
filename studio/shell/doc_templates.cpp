// The document templates of the application and the lookups that open windows from them.

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/view.h"
#include "platform/win32/window_api.h"
#include "studio/editors/core/editor_table.h"
#include "studio/services/action_windows.h"
#include "studio/services/class_lookup.h"
#include "studio/services/editor_services.h"
#include "studio/services/html_pages.h"
#include "studio/shell/action_doc_template.h"
#include "studio/shell/action_window_documents.h"
#include "studio/shell/admin_app.h"
#include "studio/shell/child_frames.h"
#include "studio/shell/compile_view.h"
#include "studio/shell/shell_resources.h"
#include "studio/shell/text_document.h"
#include "studio/shell/zaf_document.h"

using corvane::shell::CActionEditorDocument;
using corvane::shell::CActionEditorView;
using corvane::shell::CHtmlPageFrame;
using corvane::shell::CQueryToolWindow;

namespace {

namespace ed = corvane::editors;

// The kinds' registry's rows that open an editor frame, once per frame (the kinds that share a
// frame share its template), in the registry's order; with registeredOnly, only those whose
// editor a library registered.
std::vector<const ed::ActionKindRow*> EditorFrameRows(bool registeredOnly) {
    // With registeredOnly, rows without an editor are dropped before the sharing test, so a later
    // row with the same frame can still stand for it. The positions in the two kinds of result can
    // therefore differ, and an index into one must not be used in the other.
    std::vector<const ed::ActionKindRow*> rows;
    for (const ed::ActionKindRow& row : ed::ActionKindRows()) {
        if (row.frame == ed::EditorFrameKind::kNone || (registeredOnly && row.editor == nullptr))
            continue;
        // Rows count as sharing a frame when their resource ids are equal, and the first one met
        // is kept: rows with the resources A, B, A give two entries, and the second A's editor
        // class is not used for a template.
        const bool shared = std::any_of(rows.begin(), rows.end(), [&row](const auto* made) {
            return made->frameResource == row.frameResource;
        });
        if (!shared)
            rows.push_back(&row);
    }
    return rows;
}

// The shell's own documents are found by name like every other class; naming them here links
// them into every program that makes the templates.
void LinkShellDocumentClasses() {
    // Naming the classes is what matters, since it makes the linker keep their object files; the
    // array itself is not read.
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CZeltaDocument),       RUNTIME_CLASS(CZeltaActionDocument),
        RUNTIME_CLASS(CZAFDocument),         RUNTIME_CLASS(CTextEditDocument),
        RUNTIME_CLASS(CBuildOutputDocument), RUNTIME_CLASS(CCompileView)};
    (void)classes;
}

CRuntimeClass* ClassNamed(LPCSTR name) {
    return CRuntimeClass::FromName(name);
}

// The view comes as a class rather than a name because the registry's rows carry their editor
// class directly. A document, frame or view class that cannot be found gives null instead of a
// half-made template, so callers must expect null. The template is allocated here and passes to
// the caller.
CActionDocTemplate* ActionTemplateOf(UINT nIDResource, UINT nIDMenu, LPCSTR doc, LPCSTR frame,
                                     CRuntimeClass* pView) {
    CRuntimeClass* pDoc = ClassNamed(doc);
    CRuntimeClass* pFrame = ClassNamed(frame);
    if (pDoc == nullptr || pFrame == nullptr || pView == nullptr)
        return nullptr;
    return new CActionDocTemplate(nIDResource, nIDMenu, pDoc, pFrame, pView);
}

CMultiDocTemplate* PlainTemplateOf(UINT nIDResource, LPCSTR doc, LPCSTR frame,
                                   CRuntimeClass* pView) {
    CRuntimeClass* pDoc = ClassNamed(doc);
    CRuntimeClass* pFrame = ClassNamed(frame);
    if (pDoc == nullptr || pFrame == nullptr || pView == nullptr)
        return nullptr;
    return new CMultiDocTemplate(nIDResource, pDoc, pFrame, pView);
}

// A null view class matches nothing, so the result of a failed class lookup can be passed in
// unchecked. The entries are dereferenced without a test, which relies on the Add... methods
// keeping null out of the lists.
CMultiDocTemplate* TemplateOfViewClass(const CArray<CMultiDocTemplate*, CMultiDocTemplate*>& list,
                                       CRuntimeClass* pView) {
    for (INT_PTR i = 0; pView != nullptr && i < list.GetSize(); ++i) {
        if (list[i]->m_pViewClass == pView)
            return list[i];
    }
    return nullptr;
}

CFrameWnd* ActiveChildFrame() {
    CWnd* pMain = AfxGetMainWnd();
    auto* pFrame = dynamic_cast<CFrameWnd*>(pMain);
    if (pFrame == nullptr)
        return nullptr;
    CFrameWnd* pActive = pFrame->GetActiveFrame();
    // GetActiveFrame gives the main frame itself when no child window is active; that case is
    // turned into null, so callers never take the main frame for a child.
    return pActive != pFrame ? pActive : nullptr;
}

// Accepts null, as FirstView does, so that the two can be chained:
// FirstView(FirstDocument(pTemplate)) is null when the template, the document or the view is
// missing.
CDocument* FirstDocument(CDocTemplate* pTemplate) {
    if (pTemplate == nullptr)
        return nullptr;
    POSITION pos = pTemplate->GetFirstDocPosition();
    return pos != nullptr ? pTemplate->GetNextDoc(pos) : nullptr;
}

CView* FirstView(CDocument* pDoc) {
    if (pDoc == nullptr)
        return nullptr;
    POSITION pos = pDoc->GetFirstViewPosition();
    return pos != nullptr ? pDoc->GetNextView(pos) : nullptr;
}

}  // namespace

CActionDocTemplate* CAdminApplication::MakeActionTemplate(UINT nIDResource, UINT nIDMenu,
                                                          LPCSTR doc, LPCSTR frame, LPCSTR view) {
    return ActionTemplateOf(nIDResource, nIDMenu, doc, frame, ClassNamed(view));
}

CMultiDocTemplate* CAdminApplication::MakePlainTemplate(UINT nIDResource, LPCSTR doc, LPCSTR frame,
                                                        LPCSTR view) {
    return PlainTemplateOf(nIDResource, doc, frame, ClassNamed(view));
}

// Fills the application's template list and the two private lists, m_actionWindowTemplates and
// m_textFrameTemplates. The other methods here only search what this one made, so it must run
// before them.
void CAdminApplication::CreateDocumentTemplates() {
    LinkShellFrameClasses();
    LinkShellDocumentClasses();
    // The four file kinds, registered so that File > New and File > Open offer them. A kind
    // whose classes are missing is left out; the others keep their positions.
    struct FileKind {
        UINT resource;
        const char* doc;
        const char* frame;
        const char* view;
    };
    // The order is a contract: row i becomes position i + 1 of GetRegisteredTemplate, so the
    // application file is 1, the text file 2, the class file 3 and the method definition 4.
    // Callers ask for these numbers directly, so a new kind must not be put in between.
    constexpr FileKind kFileKinds[] = {
        {IDR_APPLICATION_FILE, "CZAFDocument", "CMDIChildQueryDocWnd", "CZAFActionsWindow"},
        {IDR_TEXT_FILE, "CTextEditDocument", "CMDIChildTextEditWnd", "CTextEditView"},
        {IDR_CLASS_FILE, "CZCFDocument", "CMDIChildZCFDocWnd", "CZCFView"},
        {IDR_METHOD_DEFINITION, "CMethodDefinitionDoc", "CMethodDefMDIChild",
         "CZCFMethodParamsView"},
    };
    // Until the class-file window is in the program, class files open in the text editor's
    // window; the template keeps the class file's name, filter and extension.
    constexpr FileKind kClassFileAsText = {IDR_CLASS_FILE, "CTextEditDocument",
                                           "CMDIChildTextEditWnd", "CTextEditView"};
    for (int i = 0; i < 4; ++i) {
        const FileKind& kind = kFileKinds[i];
        CActionDocTemplate* pTemplate =
            MakeActionTemplate(kind.resource, IDR_MAINFRAME, kind.doc, kind.frame, kind.view);
        // Only the class-file kind gets a second try; the other three stay null when one of their
        // classes is missing.
        if (pTemplate == nullptr && kind.resource == kClassFileAsText.resource)
            pTemplate =
                MakeActionTemplate(kClassFileAsText.resource, IDR_MAINFRAME, kClassFileAsText.doc,
                                   kClassFileAsText.frame, kClassFileAsText.view);
        // Null is stored as well, which keeps the later kinds at their positions: without the
        // class-file template, the method definition is still number 4.
        m_registeredTemplates[i] = pTemplate;
        if (pTemplate != nullptr)
            AddDocTemplate(pTemplate);
    }

    // The editors of the action kinds, as their libraries registered them.
    const std::vector<const ed::ActionKindRow*> editors = EditorFrameRows(true);
    // Each registered editor gets two templates: one here, in the frame made for its kind, and one
    // in the second loop below for the text-frame list. Both carry the row's frame resource, so a
    // search by resource id has to be made in the right list.
    for (const ed::ActionKindRow* row : editors) {
        switch (row->frame) {
            case ed::EditorFrameKind::kSearchBuilder:
                AddActionWindowTemplate(ActionTemplateOf(row->frameResource, IDR_MAINFRAME,
                                                         "TSearchBuilder",
                                                         "CMDIChildSearchBuilderWnd", row->editor));
                break;
            case ed::EditorFrameKind::kRecordBuilder:
                AddActionWindowTemplate(PlainTemplateOf(
                    row->frameResource, "CRecordBuilderDocument", "CRecordChildWnd", row->editor));
                break;
            // Rows of kind kNone were already filtered out by EditorFrameRows, so this case takes
            // the remaining kinds that open in the general action window.
            default:
                AddActionWindowTemplate(ActionTemplateOf(row->frameResource, IDR_MAINFRAME,
                                                         "CActionWindowDoc", "CMDIChildActionWnd",
                                                         row->editor));
                break;
        }
    }

    m_pHtmlPageTemplate = MakeActionTemplate(IDR_HTML_WINDOW, IDR_MAINFRAME, "CActionWindowDoc",
                                             "CMDIChildHTMLWnd", "CHTMLView");
    // This template and the query tool's are not passed to AddDocTemplate, which would load the
    // resources itself, so LoadTemplate is called here. They are reached through their own
    // members, not through a list.
    if (m_pHtmlPageTemplate != nullptr)
        m_pHtmlPageTemplate->LoadTemplate();
    m_pQueryToolTemplate = MakePlainTemplate(IDR_SQL_QUERY, "CSQLQueryDocument", "CSQLQueryWindow",
                                             "CSQLQueryResultsView");
    if (m_pQueryToolTemplate != nullptr)
        m_pQueryToolTemplate->LoadTemplate();

    for (const ed::ActionKindRow* row : editors) {
        switch (row->frame) {
            case ed::EditorFrameKind::kSearchBuilder:
                AddTextFrameTemplate(PlainTemplateOf(row->frameResource, "TSearchBuilder",
                                                     "CMDIChildSearchBuilderWnd", row->editor));
                break;
            case ed::EditorFrameKind::kRecordBuilder:
                AddTextFrameTemplate(PlainTemplateOf(row->frameResource, "CRecordBuilderDocument",
                                                     "CRecordChildWnd", row->editor));
                break;
            default:
                // The same editor as in the first loop, but inside the text editor's child frame
                // instead of the action window's.
                AddTextFrameTemplate(ActionTemplateOf(row->frameResource, IDR_MAINFRAME,
                                                      "CActionWindowDoc", "CMDIChildTextEditWnd",
                                                      row->editor));
                break;
        }
    }
    AddTextFrameTemplate(
        MakePlainTemplate(IDR_MAINFRAME, "CActionWindowDoc", "CMDIChildHTMLWnd", "CMetaHTMLView"));
    // The braces around the first constant turn it into an int: the loop's list must have elements
    // of one type. A pane whose editor class is null makes no template and is skipped.
    for (int pane : {int{ed::kActionRoot}, ed::kActionClassMethod, ed::kActionNone}) {
        AddTextFrameTemplate(PlainTemplateOf(IDR_MAINFRAME, "CActionWindowDoc",
                                             "CMDIChildTextEditWnd", ed::PaneEditorClass(pane)));
    }

    // The pane only sets and reads its document's title: without the editors' window document
    // a plain one serves.
    m_pBuildOutputTemplate = MakeActionTemplate(
        IDR_BUILD_OUTPUT, IDR_MAINFRAME,
        ClassNamed("CActionWindowDoc") ? "CActionWindowDoc" : "CBuildOutputDocument",
        "CMDIChildTextEditWnd", "CCompileView");
    // Listed with the action windows although it is not an action's editor, which is why
    // OpenActionEditor has to pass over it by comparing pointers.
    AddActionWindowTemplate(m_pBuildOutputTemplate);
}

// Takes the result of the template makers as it comes: null is ignored, so the list holds only
// usable templates and the searches need no test for it. The position in the list says nothing
// about the kind, because skipped editors leave no gap.
void CAdminApplication::AddActionWindowTemplate(CMultiDocTemplate* pTemplate) {
    if (pTemplate == nullptr)
        return;
    pTemplate->LoadTemplate();
    m_actionWindowTemplates.Add(pTemplate);
}

void CAdminApplication::AddTextFrameTemplate(CMultiDocTemplate* pTemplate) {
    if (pTemplate == nullptr)
        return;
    pTemplate->LoadTemplate();
    m_textFrameTemplates.Add(pTemplate);
}

CDocTemplate* CAdminApplication::GetRegisteredTemplate(int position) const {
    // Positions count from 1: GetRegisteredTemplate(2) reads m_registeredTemplates[1], the text
    // file's. 0, 5 or a negative number gives null, as does a kind whose template could not be
    // made.
    return position >= 1 && position <= 4 ? m_registeredTemplates[position - 1] : nullptr;
}

// Compares class names rather than class pointers, so the caller need not have the view's class
// linked in or declared. The first match in the order of adding wins.
CMultiDocTemplate* CAdminApplication::TextFrameTemplateOfView(LPCSTR lpszViewClass) const {
    for (INT_PTR i = 0; i < m_textFrameTemplates.GetSize(); ++i) {
        CMultiDocTemplate* pTemplate = m_textFrameTemplates[i];
        if (pTemplate->m_pViewClass != nullptr &&
            std::strcmp(pTemplate->m_pViewClass->m_lpszClassName, lpszViewClass) == 0)
            return pTemplate;
    }
    return nullptr;
}

CMultiDocTemplate* CAdminApplication::GetTextFrameTemplateForActionType(int actionType) const {
    // Found by the editor's view class, never by position: an editor that is not registered
    // leaves no template, and the ones after it would move up.
    if (actionType == ed::kActionResultHtml) {
        // When there is no such template the code goes on to the last line, so this type too ends
        // with the editor for kActionNone.
        if (CMultiDocTemplate* pTemplate = TextFrameTemplateOfView("CMetaHTMLView"))
            return pTemplate;
    } else if (CMultiDocTemplate* pTemplate =
                   TemplateOfViewClass(m_textFrameTemplates, ed::EditorViewClass(actionType))) {
        return pTemplate;
    }
    // The fallback for types without a template of their own. It can still be null, when no
    // template has that view class either.
    return TemplateOfViewClass(m_textFrameTemplates, ed::EditorViewClass(ed::kActionNone));
}

// The index counts the distinct editor frames of the whole registry, registered or not, so it
// stays the same whichever editor libraries are linked. It is not an index into
// m_actionWindowTemplates, where missing editors leave no gap.
int CAdminApplication::ActionWindowIndexOfResource(UINT nIDResource) {
    const std::vector<const ed::ActionKindRow*> rows = EditorFrameRows(false);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->frameResource == nIDResource)
            return static_cast<int>(i);
    }
    return -1;
}

CView* CAdminApplication::OpenActionEditor(UINT nIDResource, CActionItem* pItem, void* pItemList) {
    // Only membership counts here: a resource id that belongs to no editor frame of the registry
    // is refused before any window is made.
    if (ActionWindowIndexOfResource(nIDResource) < 0)
        return nullptr;
    // Searched by id rather than taken by row: an editor whose classes are not in the program
    // has no template, and the rows after it move up.
    CMultiDocTemplate* pTemplate = nullptr;
    for (INT_PTR i = 0; i < m_actionWindowTemplates.GetSize() && pTemplate == nullptr; ++i) {
        if (m_actionWindowTemplates[i]->m_nIDResource == nIDResource &&
            m_actionWindowTemplates[i] != m_pBuildOutputTemplate)
            pTemplate = m_actionWindowTemplates[i];
    }
    if (pTemplate == nullptr)
        return nullptr;
    // A null path asks for a new, empty document; the item is handed over afterwards.
    CDocument* pDoc = pTemplate->OpenDocumentFile(nullptr, TRUE);
    if (pDoc == nullptr)
        return nullptr;
    // The new window is found as the active child frame, so nothing that could activate another
    // window may come between opening the document and this line.
    CFrameWnd* pChild = ActiveChildFrame();
    CView* pView = pChild != nullptr ? pChild->GetActiveView() : nullptr;
    // The document gets the item before the view does. Both casts may fail, as for an editor that
    // takes no action through these interfaces; the window then stays open and its view is still
    // returned.
    if (auto* pEditorDoc = dynamic_cast<CActionEditorDocument*>(pDoc))
        pEditorDoc->SetItem(pItem, pItemList);
    if (auto* pEditor = dynamic_cast<CActionEditorView*>(pView)) {
        pEditor->SetAction(pItem, pItemList);
        // The type lookup is a service that may not be installed, so it is tested before the call.
        // Without it, or without an item, the flags are updated with 8 instead of a type.
        const auto& typeOf = corvane::shell::Editors().actionTypeOf;
        pEditor->UpdateCommandFlags(pItem != nullptr && typeOf ? typeOf(pItem) : 8);
    }
    return pView;
}

void CAdminApplication::OpenActionHtmlWindow(int pageKind, CZeltaActionDocument* pDocument,
                                             CActionItem* pItem, LPARAM extra) {
    if (m_pHtmlPageTemplate == nullptr)
        return;
    if (m_pHtmlPageTemplate->OpenDocumentFile(nullptr, TRUE) == nullptr)
        return;
    CFrameWnd* pChild = ActiveChildFrame();
    // If the active child is not an HTML page frame the page is not attached, yet the item below
    // is still told of the frame.
    if (auto* pFrame = dynamic_cast<CHtmlPageFrame*>(pChild))
        pFrame->AttachPage(pageKind, pDocument, pItem, extra);
    const auto& items = corvane::shell::Editors().actionItems;
    if (pItem != nullptr && pChild != nullptr && items)
        items->SetHtmlFrame(pItem, pChild);
}

CView* CAdminApplication::OpenBuildOutputView() {
    if (m_pBuildOutputTemplate == nullptr)
        return nullptr;
    // OpenDocumentFile may give null, which FirstView passes on as null.
    return FirstView(m_pBuildOutputTemplate->OpenDocumentFile(nullptr, TRUE));
}

// Keeps the query tool to one document: while one is open the call does nothing, and does not
// bring it forward either. ActivateQueryTool does that.
void CAdminApplication::OpenQueryTool() {
    if (m_pQueryToolTemplate == nullptr || FirstDocument(m_pQueryToolTemplate) != nullptr)
        return;
    m_pQueryToolTemplate->OpenDocumentFile(nullptr, TRUE);
    if (CDocument* pDoc = FirstDocument(m_pQueryToolTemplate)) {
        CString title;
        title.LoadString(IDS_SQL_QUERY_TITLE);
        pDoc->SetTitle(title);
    }
}

BOOL CAdminApplication::HasQueryToolDocument() const {
    return m_pQueryToolTemplate != nullptr && FirstDocument(m_pQueryToolTemplate) != nullptr;
}

// Returns TRUE when no query document is left, which includes the case that none was open.
// SendMessage returns only after the frame has handled WM_CLOSE, so the check that follows sees
// the outcome; if the close is refused, the document is still there and the result is FALSE.
BOOL CAdminApplication::CloseQueryTool() {
    if (CView* pView = FirstView(FirstDocument(m_pQueryToolTemplate))) {
        if (CFrameWnd* pFrame = pView->GetParentFrame())
            pFrame->SendMessage(WM_CLOSE);
    }
    return !HasQueryToolDocument();
}

BOOL CAdminApplication::IsQueryToolActive() const {
    CView* pView = FirstView(FirstDocument(m_pQueryToolTemplate));
    CFrameWnd* pActive = ActiveChildFrame();
    // Without the null tests, a missing active child and a view without a parent frame would
    // compare equal.
    return pView != nullptr && pActive != nullptr && pView->GetParentFrame() == pActive;
}

void CAdminApplication::ActivateQueryTool() {
    CView* pView = FirstView(FirstDocument(m_pQueryToolTemplate));
    if (pView == nullptr)
        return;
    CFrameWnd* pFrame = pView->GetParentFrame();
    if (pFrame == nullptr)
        return;
    // A hidden window is shown in its normal size, which also undoes a minimised state, so the
    // restore is needed only for one that is visible as an icon. A maximised window is left as it
    // is.
    if (!pFrame->IsWindowVisible())
        pFrame->ShowWindow(SW_SHOWNORMAL);
    else if (pFrame->IsIconic())
        pFrame->ShowWindow(SW_RESTORE);
    auto* pMain = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    // Activation goes through the MDI client window, which takes the child's handle in wParam and
    // deactivates the previous child itself.
    if (pMain != nullptr && pMain->m_hWndMDIClient != nullptr)
        ::SendMessage(pMain->m_hWndMDIClient, WM_MDIACTIVATE,
                      reinterpret_cast<WPARAM>(pFrame->GetSafeHwnd()), 0);
}

// The item is dropped silently when no query tool is open, so a caller that wants it shown opens
// the tool first.
void CAdminApplication::PassToQueryTool(CActionItem* pItem) {
    CView* pView = FirstView(FirstDocument(m_pQueryToolTemplate));
    if (pView == nullptr)
        return;
    if (auto* pWindow = dynamic_cast<CQueryToolWindow*>(pView->GetParentFrame()))
        pWindow->TakeAction(pItem);
}

// Refills the caller's list and returns its count. The entries are plain pointers to documents
// that the list does not own, so they are valid only while those documents stay open. Only
// templates in the application's list are walked, and the two tests go by class, not by template.
int CAdminApplication::GetOpenDocuments(CPtrList* pList, BOOL, BOOL bIncludeActionWindows) {
    pList->RemoveAll();
    for (POSITION pos = GetFirstDocTemplatePosition(); pos != nullptr;) {
        CDocTemplate* pTemplate = GetNextDocTemplate(pos);
        for (POSITION docPos = pTemplate->GetFirstDocPosition(); docPos != nullptr;) {
            CDocument* pDoc = pTemplate->GetNextDoc(docPos);
            if (!corvane::shell::IsKindOfClass(pDoc, "CZeltaDocument"))
                continue;
            if (!bIncludeActionWindows && corvane::shell::IsActionWindowDocument(pDoc))
                continue;
            pList->AddTail(pDoc);
        }
    }
    return static_cast<int>(pList->GetCount());
}
