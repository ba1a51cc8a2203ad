#include "studio/editors/zcf_document.h"

#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "storage/atomic_save.h"
#include "storage/class_definitions.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "studio/editors/method_editor.h"
#include "studio/editors/zcf_action_view.h"
#include "studio/editors/zcf_frames.h"
#include "studio/editors/zcf_instance_variables_view.h"
#include "studio/shell/core/text_conversion.h"

const char kConstructorName[] = "On_Create";

IMPLEMENT_DYNCREATE(CZCFDocument, CZeltaActionDocument)

BEGIN_MESSAGE_MAP(CZCFDocument, CZeltaActionDocument)
ON_COMMAND(57603, &CZCFDocument::OnFileSave)
END_MESSAGE_MAP()

namespace {

constexpr char kDefaultClassName[] = "DefaultClass";

CDocTemplate* g_pMethodDefinitionTemplate = nullptr;

std::string Native(const CString& path) {
    return ToNativePath(std::string_view(path.GetString(), size_t(path.GetLength())));
}

// Every method-definition document of the template.
std::vector<CMethodDefinitionDoc*> MethodDefinitions() {
    std::vector<CMethodDefinitionDoc*> documents;
    CDocTemplate* pTemplate = CZCFDocument::FindMethodDefinitionTemplate();
    if (pTemplate == nullptr)
        return documents;
    for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr;) {
        if (auto* pDoc = dynamic_cast<CMethodDefinitionDoc*>(pTemplate->GetNextDoc(pos)))
            documents.push_back(pDoc);
    }
    return documents;
}

CView* FirstView(CDocument* pDocument) {
    if (pDocument == nullptr)
        return nullptr;
    POSITION pos = pDocument->GetFirstViewPosition();
    return pos != nullptr ? pDocument->GetNextView(pos) : nullptr;
}

CFrameWnd* FrameOf(CDocument* pDocument) {
    CView* pView = FirstView(pDocument);
    return pView != nullptr ? pView->GetParentFrame() : nullptr;
}

}  // namespace

CZCFDocument::CZCFDocument() : m_strClassName(kDefaultClassName) {}

CZCFDocument::~CZCFDocument() = default;

// --- Files ---------------------------------------------------------------------------------------

BOOL CZCFDocument::OnNewDocument() {
    if (!CDocument::OnNewDocument())
        return FALSE;
    auto* pFile = new TZeltaFile(TZeltaFile::kKindClass);
    pFile->AddClass(CText(kDefaultClassName));
    SetZeltaFile(pFile);
    m_strClassName = kDefaultClassName;
    return TRUE;
}

BOOL CZCFDocument::LoadFile(LPCSTR lpszPath) {
    TDataFile file;
    const CText nativePath(Native(CString(lpszPath != nullptr ? lpszPath : "")).c_str());
    if (nativePath.IsEmpty() || file.Open(&nativePath, TDiskFile::kModeReadAll) != kStorageOk)
        return FALSE;
    file.SetName(nativePath);
    auto factory = std::make_unique<TQuerySpecificationServer>(nullptr);
    auto model = std::make_unique<TZeltaFile>(TZeltaFile::kKindUnknown);
    uint16_t status = kStorageOk;
    try {
        status = model->Load(&file, factory.get(), nullptr, false, true);
    } catch (...) {
        status = kStorageBadVersion;
    }
    file.Close();
    if (status != kStorageOk || model->GetKind() != TZeltaFile::kKindClass)
        return FALSE;
    CText className;
    model->GetDefaultClass(className);
    m_strClassName = className.IsEmpty() ? CString(kDefaultClassName) : ToCString(className);
    SetZeltaFile(model.release());
    m_bDebug = m_pZeltaFile->IsDebugEnabled() ? TRUE : FALSE;
    UpdateFileStamp(lpszPath);
    return TRUE;
}

BOOL CZCFDocument::OnOpenDocument(LPCSTR lpszPathName) {
    return LoadFile(lpszPathName);
}

BOOL CZCFDocument::OnSaveDocument(LPCSTR lpszPathName) {
    if (m_pZeltaFile == nullptr)
        return FALSE;
    if (CZCFActionView* pView = GetActionView())
        pView->CommitActions();
    CommitMethodDefinitions();
    const CString path(lpszPathName != nullptr ? lpszPathName : "");
    if (SaveZeltaFileAtomically(*m_pZeltaFile, Native(path), false, true) != kStorageOk)
        return FALSE;
    SetModifiedAndRefresh(FALSE);
    UpdateFileStamp(path);
    if (CZCFActionView* pView = GetActionView())
        pView->UpdateRootEditorTitles();
    return TRUE;
}

void CZCFDocument::OnFileSave() {
    if (!GetPathName().IsEmpty())
        OnSaveDocument(GetPathName());
}

void CZCFDocument::OnCloseDocument() {
    if (CZCFActionView* pView = GetActionView())
        pView->DeleteAllMethodItems();
    CloseMethodDefinitions(FALSE);
    CZeltaActionDocument::OnCloseDocument();
}

BOOL CZCFDocument::ReloadFromDisk() {
    if (GetPathName().IsEmpty())
        return FALSE;
    CloseMethodDefinitions(TRUE);
    CZCFActionView* pView = GetActionView();
    // The items hold copies, never the model's actions: they go before the model does.
    if (pView != nullptr)
        pView->ResetMethods();
    if (!LoadFile(GetPathName()))
        return FALSE;
    if (pView != nullptr)
        pView->ShowMethod(kConstructorName);
    SetSelectedAction(nullptr);
    SetActionCapabilities(0);
    SetModifiedAndRefresh(FALSE);
    return TRUE;
}

void CZCFDocument::SetModifiedAndRefresh(BOOL bModified) {
    const BOOL wasModified = IsModified();
    SetModifiedFlag(bModified);
    if (wasModified != IsModified())
        SetTitle(GetTitle());
}

// --- The class -----------------------------------------------------------------------------------

TClassDef* CZCFDocument::GetClassDef() {
    return m_pZeltaFile != nullptr ? m_pZeltaFile->FindClass(CText(m_strClassName)) : nullptr;
}

void CZCFDocument::MethodChanged(TMethodDef* pMethod, BOOL bParameters) {
    (void)pMethod;
    SetModifiedAndRefresh(TRUE);
    // The signature editor tells of its own changes with bParameters: it shows them already.
    if (!bParameters)
        if (auto* pView = dynamic_cast<CZCFMethodBrowseView*>(m_pMethodBrowseView))
            pView->ReloadMethod();
}

std::deque<TMethodDef>* CZCFDocument::GetMethodList() {
    TClassDef* pClass = GetClassDef();
    return pClass != nullptr ? &pClass->methods : nullptr;
}

BOOL CZCFDocument::OwnsMethod(const TMethodDef* pMethod) {
    TClassDef* pClass = GetClassDef();
    if (pClass == nullptr || pMethod == nullptr)
        return FALSE;
    if (pMethod == &pClass->constructor || pMethod == &pClass->destructor)
        return TRUE;
    for (const TMethodDef& method : pClass->methods) {
        if (&method == pMethod)
            return TRUE;
    }
    return FALSE;
}

TActionNode* CZCFDocument::GetMethodActions(LPCSTR lpszMethod) {
    if (m_pZeltaFile == nullptr || lpszMethod == nullptr)
        return nullptr;
    return m_pZeltaFile->GetMethodBody(CText(m_strClassName), CText(lpszMethod));
}

void CZCFDocument::SetMethodActions(LPCSTR lpszMethod, TActionNode* root) {
    if (m_pZeltaFile == nullptr || lpszMethod == nullptr ||
        !m_pZeltaFile->SetMethodBody(root, CText(m_strClassName), CText(lpszMethod)))
        DeleteActionTree(root);
}

void CZCFDocument::GetMethodComments(LPCSTR lpszMethod, CString& rText) {
    rText.Empty();
    TClassDef* pClass = GetClassDef();
    TMethodDef* pMethod = pClass != nullptr && lpszMethod != nullptr
                              ? pClass->FindMethod(CText(lpszMethod))
                              : nullptr;
    if (pMethod != nullptr)
        rText = ToCString(pMethod->comments);
}

// --- Views ---------------------------------------------------------------------------------------

CZCFActionView* CZCFDocument::GetActionView() const {
    for (POSITION pos = GetFirstViewPosition(); pos != nullptr;) {
        if (auto* pView = dynamic_cast<CZCFActionView*>(GetNextView(pos)))
            return pView;
    }
    return nullptr;
}

void CZCFDocument::RefreshInstanceVariables(CActionItem* pItem) {
    for (POSITION pos = GetFirstViewPosition(); pos != nullptr;) {
        if (auto* pView = dynamic_cast<CZCFInstanceVariablesView*>(GetNextView(pos)))
            pView->RefreshItem(pItem);
    }
}

CView* CZCFDocument::GetMethodParamsView(CDocument* pDocument) {
    CView* pView = FirstView(pDocument);
    return pView != nullptr && pView->IsKindOf(CRuntimeClass::FromName("CZCFMethodParamsView"))
               ? pView
               : nullptr;
}

CPtrList* CZCFDocument::GetMethodItemList(LPCSTR lpszMethod) {
    CZCFActionView* pView = GetActionView();
    return pView != nullptr ? pView->GetMethodContainer(lpszMethod) : nullptr;
}

int CZCFDocument::GetMethodName(int index, CString& name) {
    CZCFActionView* pView = index < 0 ? GetActionView() : nullptr;
    if (pView == nullptr || pView->GetShownMethod().IsEmpty())
        return -1;
    name = pView->GetShownMethod();
    return 0;
}

corvane::shell::CActionTreeWindow* CZCFDocument::GetMethodTree() {
    return GetActionView();
}

void CZCFDocument::SelectMethodByName(LPCSTR lpszName) {
    if (lpszName == nullptr || *lpszName == '\0')
        return;
    TClassDef* pClass = GetClassDef();
    TMethodDef* pMethod = pClass != nullptr ? pClass->FindMethod(CText(lpszName)) : nullptr;
    CZCFActionView* pView = GetActionView();
    if (pMethod == nullptr || pView == nullptr)
        return;
    // The name as the class spells it: the view keeps its lists by the exact name.
    const CString method = pMethod == &pClass->constructor  ? CString(kConstructorName)
                           : pMethod == &pClass->destructor ? CString("On_Destroy")
                                                            : ToCString(pMethod->name);
    pView->ShowMethod(method);
}

// --- Method-definition windows -------------------------------------------------------------------

CDocTemplate* CZCFDocument::FindMethodDefinitionTemplate() {
    if (g_pMethodDefinitionTemplate != nullptr)
        return g_pMethodDefinitionTemplate;
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr)
        return nullptr;
    for (POSITION pos = pApp->GetFirstDocTemplatePosition(); pos != nullptr;) {
        CDocTemplate* pTemplate = pApp->GetNextDocTemplate(pos);
        if (pTemplate != nullptr && pTemplate->m_pDocClass == RUNTIME_CLASS(CMethodDefinitionDoc))
            return pTemplate;
    }
    return nullptr;
}

void CZCFDocument::SetMethodDefinitionTemplate(CDocTemplate* pTemplate) {
    g_pMethodDefinitionTemplate = pTemplate;
}

CMethodDefinitionDoc* CZCFDocument::FindMethodDefinition(LPCSTR lpszMethod) {
    const CString method(lpszMethod != nullptr ? lpszMethod : "");
    for (CMethodDefinitionDoc* pDoc : MethodDefinitions()) {
        CString name;
        pDoc->GetMethodName(name);
        if (pDoc->GetOwner() == this && name == method)
            return pDoc;
    }
    return nullptr;
}

CMethodDefinitionDoc* CZCFDocument::OpenMethodDefinition(LPCSTR lpszMethod) {
    if (CMethodDefinitionDoc* pExisting = FindMethodDefinition(lpszMethod)) {
        if (CFrameWnd* pFrame = FrameOf(pExisting))
            pFrame->ActivateFrame();
        return pExisting;
    }
    TClassDef* pClass = GetClassDef();
    TMethodDef* pMethod = pClass != nullptr && lpszMethod != nullptr
                              ? pClass->FindMethod(CText(lpszMethod))
                              : nullptr;
    CDocTemplate* pTemplate = FindMethodDefinitionTemplate();
    if (pMethod == nullptr || pTemplate == nullptr)
        return nullptr;
    auto* pDoc = dynamic_cast<CMethodDefinitionDoc*>(pTemplate->OpenDocumentFile(nullptr, TRUE));
    if (pDoc == nullptr)
        return nullptr;
    pDoc->SetMethod(pMethod);
    pDoc->SetOwner(this);
    pDoc->SetTitle(ToCString(pMethod->name));
    return pDoc;
}

void CZCFDocument::CloseMethodDefinitions(BOOL bUnbind) {
    for (CMethodDefinitionDoc* pDoc : MethodDefinitions()) {
        if (pDoc->GetOwner() != this)
            continue;
        if (bUnbind)
            pDoc->SetMethod(nullptr);
        if (CFrameWnd* pFrame = FrameOf(pDoc))
            pFrame->DestroyWindow();
    }
}

void CZCFDocument::CommitMethodDefinitions() {
    // The parameter views write their edits into their methods as they go: while the studio has
    // no parameter view there is nothing pending.
}
