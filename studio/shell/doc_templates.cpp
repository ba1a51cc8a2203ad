// The document templates of the application and the lookups that open windows from them.

#include <cstring>
#include <iterator>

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

constexpr UINT kMainMenu = 100;

// One editor of the action-window templates; the text-frame templates repeat most of them.
struct EditorRow {
    UINT resource;
    const char* view;
};

// Rows 0-21 of the action-window templates (row 8 and 9 are the two builders, made apart).
constexpr EditorRow kEditors[] = {
    {107, "CBranchActionWindow"},       {108, "CSearchActionWindow"},
    {109, "CDeleteActionWindow"},       {110, "CInsertActionWindow"},
    {111, "CUpdateActionWindow"},       {113, "CCustomSQLActionWindow"},
    {115, "CExternalActionWindow"},     {400, "CEmailSplitter"},
    {105, "CSearchBuilderView"},        {112, "CRecordBuilderWindow"},
    {401, "CScriptActionWindow"},       {141, "CBeginTransActionWindow"},
    {142, "CEndTransActionWindow"},     {143, "CFileActionWindow"},
    {402, "CWhileLoopActionWindow"},    {403, "CForLoopActionWindow"},
    {144, "CIfElseActionWindow"},       {146, "CAssignActionWindow"},
    {724, "CCallMethodView"},           {730, "CCreateObjectView"},
    {123, "CPresentationActionWindow"}, {769, "CObjectsLoopAction"},
};
constexpr int kSearchBuilderRow = 8;
constexpr int kRecordBuilderRow = 9;

// The shell's own documents are found by name like every other class; naming them here links
// them into every program that makes the templates.
void LinkShellDocumentClasses() {
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CZeltaDocument),       RUNTIME_CLASS(CZeltaActionDocument),
        RUNTIME_CLASS(CZAFDocument),         RUNTIME_CLASS(CTextEditDocument),
        RUNTIME_CLASS(CBuildOutputDocument), RUNTIME_CLASS(CCompileView)};
    (void)classes;
}

CRuntimeClass* ClassNamed(LPCSTR name) {
    return CRuntimeClass::FromName(name);
}

CFrameWnd* ActiveChildFrame() {
    CWnd* pMain = AfxGetMainWnd();
    auto* pFrame = dynamic_cast<CFrameWnd*>(pMain);
    if (pFrame == nullptr)
        return nullptr;
    CFrameWnd* pActive = pFrame->GetActiveFrame();
    return pActive != pFrame ? pActive : nullptr;
}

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
    CRuntimeClass* pDoc = ClassNamed(doc);
    CRuntimeClass* pFrame = ClassNamed(frame);
    CRuntimeClass* pView = ClassNamed(view);
    if (pDoc == nullptr || pFrame == nullptr || pView == nullptr)
        return nullptr;
    return new CActionDocTemplate(nIDResource, nIDMenu, pDoc, pFrame, pView);
}

CMultiDocTemplate* CAdminApplication::MakePlainTemplate(UINT nIDResource, LPCSTR doc, LPCSTR frame,
                                                        LPCSTR view) {
    CRuntimeClass* pDoc = ClassNamed(doc);
    CRuntimeClass* pFrame = ClassNamed(frame);
    CRuntimeClass* pView = ClassNamed(view);
    if (pDoc == nullptr || pFrame == nullptr || pView == nullptr)
        return nullptr;
    return new CMultiDocTemplate(nIDResource, pDoc, pFrame, pView);
}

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
    constexpr FileKind kFileKinds[] = {
        {102, "CZAFDocument", "CMDIChildQueryDocWnd", "CZAFActionsWindow"},
        {404, "CTextEditDocument", "CMDIChildTextEditWnd", "CTextEditView"},
        {104, "CZCFDocument", "CMDIChildZCFDocWnd", "CZCFView"},
        {774, "CMethodDefinitionDoc", "CMethodDefMDIChild", "CZCFMethodParamsView"},
    };
    // Until the class-file window is in the program, class files open in the text editor's
    // window; the template keeps the class file's name, filter and extension.
    constexpr FileKind kClassFileAsText = {104, "CTextEditDocument", "CMDIChildTextEditWnd",
                                           "CTextEditView"};
    for (int i = 0; i < 4; ++i) {
        const FileKind& kind = kFileKinds[i];
        CActionDocTemplate* pTemplate =
            MakeActionTemplate(kind.resource, kMainMenu, kind.doc, kind.frame, kind.view);
        if (pTemplate == nullptr && kind.resource == kClassFileAsText.resource)
            pTemplate =
                MakeActionTemplate(kClassFileAsText.resource, kMainMenu, kClassFileAsText.doc,
                                   kClassFileAsText.frame, kClassFileAsText.view);
        m_registeredTemplates[i] = pTemplate;
        if (pTemplate != nullptr)
            AddDocTemplate(pTemplate);
    }

    for (int row = 0; row < static_cast<int>(std::size(kEditors)); ++row) {
        const EditorRow& editor = kEditors[row];
        if (row == kSearchBuilderRow) {
            AddActionWindowTemplate(MakeActionTemplate(editor.resource, kMainMenu, "TSearchBuilder",
                                                       "CMDIChildSearchBuilderWnd", editor.view));
        } else if (row == kRecordBuilderRow) {
            AddActionWindowTemplate(MakePlainTemplate(editor.resource, "CRecordBuilderDocument",
                                                      "CRecordChildWnd", editor.view));
        } else {
            AddActionWindowTemplate(MakeActionTemplate(
                editor.resource, kMainMenu, "CActionWindowDoc", "CMDIChildActionWnd", editor.view));
        }
    }

    m_pHtmlPageTemplate =
        MakeActionTemplate(106, kMainMenu, "CActionWindowDoc", "CMDIChildHTMLWnd", "CHTMLView");
    if (m_pHtmlPageTemplate != nullptr)
        m_pHtmlPageTemplate->LoadTemplate();
    m_pQueryToolTemplate =
        MakePlainTemplate(116, "CSQLQueryDocument", "CSQLQueryWindow", "CSQLQueryResultsView");
    if (m_pQueryToolTemplate != nullptr)
        m_pQueryToolTemplate->LoadTemplate();

    for (int row = 0; row < static_cast<int>(std::size(kEditors)); ++row) {
        const EditorRow& editor = kEditors[row];
        if (row == kSearchBuilderRow) {
            AddTextFrameTemplate(MakePlainTemplate(editor.resource, "TSearchBuilder",
                                                   "CMDIChildSearchBuilderWnd", editor.view));
        } else if (row == kRecordBuilderRow) {
            AddTextFrameTemplate(MakePlainTemplate(editor.resource, "CRecordBuilderDocument",
                                                   "CRecordChildWnd", editor.view));
        } else {
            AddTextFrameTemplate(MakeActionTemplate(editor.resource, kMainMenu, "CActionWindowDoc",
                                                    "CMDIChildTextEditWnd", editor.view));
        }
    }
    AddTextFrameTemplate(
        MakePlainTemplate(100, "CActionWindowDoc", "CMDIChildHTMLWnd", "CMetaHTMLView"));
    AddTextFrameTemplate(
        MakePlainTemplate(100, "CActionWindowDoc", "CMDIChildTextEditWnd", "CPropertyWindow"));
    AddTextFrameTemplate(
        MakePlainTemplate(100, "CActionWindowDoc", "CMDIChildTextEditWnd", "CZCFMethodBrowseView"));
    AddTextFrameTemplate(
        MakePlainTemplate(100, "CActionWindowDoc", "CMDIChildTextEditWnd", "CNULLActionWindow"));

    // The pane only sets and reads its document's title: without the editors' window document
    // a plain one serves.
    m_pBuildOutputTemplate = MakeActionTemplate(
        911, kMainMenu,
        ClassNamed("CActionWindowDoc") ? "CActionWindowDoc" : "CBuildOutputDocument",
        "CMDIChildTextEditWnd", "CCompileView");
    AddActionWindowTemplate(m_pBuildOutputTemplate);
}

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
    return position >= 1 && position <= 4 ? m_registeredTemplates[position - 1] : nullptr;
}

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
    // Found by the view class the editor table names, never by position: a view class that is
    // not in the program leaves no template, and the ones after it would move up.
    namespace ed = corvane::editors;
    const char* view =
        actionType == ed::kActionResultHtml ? "CMetaHTMLView" : ed::EditorViewClassName(actionType);
    if (CMultiDocTemplate* pTemplate = TextFrameTemplateOfView(view))
        return pTemplate;
    return TextFrameTemplateOfView(ed::kEmptyEditorClass);
}

int CAdminApplication::ActionWindowIndexOfResource(UINT nIDResource) {
    for (int row = 0; row < static_cast<int>(std::size(kEditors)); ++row) {
        if (kEditors[row].resource == nIDResource)
            return row;
    }
    return -1;
}

CView* CAdminApplication::OpenActionEditor(UINT nIDResource, CActionItem* pItem, void* pItemList) {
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
    CDocument* pDoc = pTemplate->OpenDocumentFile(nullptr, TRUE);
    if (pDoc == nullptr)
        return nullptr;
    CFrameWnd* pChild = ActiveChildFrame();
    CView* pView = pChild != nullptr ? pChild->GetActiveView() : nullptr;
    if (auto* pEditorDoc = dynamic_cast<CActionEditorDocument*>(pDoc))
        pEditorDoc->SetItem(pItem, pItemList);
    if (auto* pEditor = dynamic_cast<CActionEditorView*>(pView)) {
        pEditor->SetAction(pItem, pItemList);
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
    if (auto* pFrame = dynamic_cast<CHtmlPageFrame*>(pChild))
        pFrame->AttachPage(pageKind, pDocument, pItem, extra);
    const auto& items = corvane::shell::Editors().actionItems;
    if (pItem != nullptr && pChild != nullptr && items)
        items->SetHtmlFrame(pItem, pChild);
}

CView* CAdminApplication::OpenBuildOutputView() {
    if (m_pBuildOutputTemplate == nullptr)
        return nullptr;
    return FirstView(m_pBuildOutputTemplate->OpenDocumentFile(nullptr, TRUE));
}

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
    return pView != nullptr && pActive != nullptr && pView->GetParentFrame() == pActive;
}

void CAdminApplication::ActivateQueryTool() {
    CView* pView = FirstView(FirstDocument(m_pQueryToolTemplate));
    if (pView == nullptr)
        return;
    CFrameWnd* pFrame = pView->GetParentFrame();
    if (pFrame == nullptr)
        return;
    if (!pFrame->IsWindowVisible())
        pFrame->ShowWindow(SW_SHOWNORMAL);
    else if (pFrame->IsIconic())
        pFrame->ShowWindow(SW_RESTORE);
    auto* pMain = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (pMain != nullptr && pMain->m_hWndMDIClient != nullptr)
        ::SendMessage(pMain->m_hWndMDIClient, WM_MDIACTIVATE,
                      reinterpret_cast<WPARAM>(pFrame->GetSafeHwnd()), 0);
}

void CAdminApplication::PassToQueryTool(CActionItem* pItem) {
    CView* pView = FirstView(FirstDocument(m_pQueryToolTemplate));
    if (pView == nullptr)
        return;
    if (auto* pWindow = dynamic_cast<CQueryToolWindow*>(pView->GetParentFrame()))
        pWindow->TakeAction(pItem);
}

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
