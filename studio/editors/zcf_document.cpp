/*
 * Loads, saves, reloads and closes a class file and connects its one model to the views that edit
 * it. Edits stay in the views until a save, when OnSaveDocument has them committed to the model
 * and then writes the file. Loading goes the other way: ReadModel fills a separate model, and
 * TakeModel installs it only when the read succeeded. Methods are reached through m_strClassName
 * and a method name, or through pointers into the model, so windows and items tied to the old
 * class must go before a reload replaces it.
 */
#include "studio/editors/zcf_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "metaobj/identity.h"
#include "model/property_search.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/doc_template.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/view.h"
#include "platform/afx/win_app.h"
#include "platform/core/afx_res.h"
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
#include "studio/editors/zcf_method_params_view.h"
#include "studio/editors/zcf_methods_view.h"
#include "studio/editors/zcf_view.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/object_container.h"

// The method shown first, both when the view opens and after a reload. SelectMethodByName also
// uses this spelling for the class's constructor.
const char kConstructorName[] = "On_Create";

IMPLEMENT_DYNCREATE(CZCFDocument, CZeltaActionDocument)

BEGIN_MESSAGE_MAP(CZCFDocument, CZeltaActionDocument)
ON_COMMAND(ID_FILE_SAVE, &CZCFDocument::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, &CZCFDocument::OnFileSaveAs)
ON_COMMAND(ID_FILE_SAVE_AS_RUN_ONLY, &CZCFDocument::OnSaveAsRunOnlyCommand)
END_MESSAGE_MAP()

namespace {

// Names the class of a new document and stands in when a loaded file's default class has no name.
constexpr char kDefaultClassName[] = "DefaultClass";
constexpr char kRunOnlyMessage[] =
    "This file is a \"Run-Only\" application file\nand can not be edited using Corvane Studio.";
constexpr char kParseErrorMessage[] =
    "Corvane Studio has encountered an error parsing your Corvane file.  It may be corrupt or may "
    "not be a valid Corvane file.  The file cannot be opened in Corvane Studio.";
constexpr char kAccessMessage[] =
    "Could not save \"%s\" because you do not have the necessary access privledges.";
constexpr char kWriteErrorMessage[] = "Error writing to file.  Error #%d";
constexpr char kRunOnlyFilter[] =
    "Run-Only Corvane Class Files (*.zcf)|*.zcf|All Files (*.*)|*.*||";

// Set by SetMethodDefinitionTemplate. While it is null, FindMethodDefinitionTemplate searches the
// application's templates instead.
CDocTemplate* g_pMethodDefinitionTemplate = nullptr;

std::string Native(const CString& path) {
    return ToNativePath(std::string_view(path.GetString(), size_t(path.GetLength())));
}

// Every method-definition document of the template.
std::vector<CMethodDefinitionDoc*> MethodDefinitions() {
    // The documents are gathered before any is used, because CloseMethodDefinitions destroys them
    // as it goes and would otherwise pull the template's list from under the walk.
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

void Broadcast(UINT code, LPARAM data) {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(code, data, FALSE);
}

void ShowWriteError(uint16_t status) {
    CString text;
    // The 16-bit status is read as signed before it is widened, so 65535 is shown as error -1.
    text.Format(kWriteErrorMessage, static_cast<int>(static_cast<int16_t>(status)));
    AfxMessageBox(text, MB_ICONERROR);
}

// A file can be made or replaced there.
bool CanCreateFileAt(const std::string& native) {
    // A file that exists must be writable itself. One that does not exist yet passes this test and
    // depends on its folder alone.
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0 && ::access(native.c_str(), W_OK) != 0)
        return false;
    const size_t slash = native.rfind('/');
    // "a.zcf" gives ".", "/a.zcf" gives "/" and "/x/a.zcf" gives "/x". Without the case for a
    // slash at 0, the root folder would become an empty path.
    const std::string folder =
        slash == std::string::npos ? std::string(".") : native.substr(0, slash == 0 ? 1 : slash);
    return ::access(folder.c_str(), W_OK) == 0;
}

// The file name without folder and extension.
CString FileTitleOf(const CString& path) {
    CString name = path;
    // Both separators count, and the later one wins, so native and Windows-style paths work alike.
    const int slash = std::max(name.ReverseFind('/'), name.ReverseFind('\\'));
    if (slash >= 0)
        name = name.Mid(slash + 1);
    const int dot = name.ReverseFind('.');
    // Only the last extension goes: "Order.v2.zcf" gives "Order.v2". A dot at position 0 is no
    // extension, so ".zcf" stays whole instead of becoming empty.
    return dot > 0 ? name.Left(dot) : name;
}

}  // namespace

CZCFDocument::CZCFDocument() : m_strClassName(kDefaultClassName) {}

CZCFDocument::~CZCFDocument() = default;

// --- Files ---------------------------------------------------------------------------------------

BOOL CZCFDocument::OnNewDocument() {
    // Calls CDocument directly and not the nearer base, since the model is made here as a class
    // file.
    if (!CDocument::OnNewDocument())
        return FALSE;
    auto* pFile = new TZeltaFile(TZeltaFile::kKindClass);
    // The class is added under the same name that m_strClassName gets, because GetClassDef finds
    // the class by that name.
    pFile->AddClass(CText(kDefaultClassName));
    SetZeltaFile(pFile);
    m_strClassName = kDefaultClassName;
    return TRUE;
}

// Leaves the document's model alone, so the caller can still refuse or keep what is open. Null
// means failure, with the message already shown unless bQuiet is set. The only change to the
// document is m_strLastPath, which is set even when the read fails.
std::unique_ptr<TZeltaFile> CZCFDocument::ReadModel(LPCSTR lpszPath, BOOL bQuiet) {
    TDataFile file;
    const CString path(lpszPath != nullptr ? lpszPath : "");
    m_strLastPath = path;
    const CText nativePath(Native(path).c_str());
    if (nativePath.IsEmpty() || file.Open(&nativePath, TDiskFile::kModeReadAll) != kStorageOk) {
        // The class library's own open says why, when it fails as well.
        CFileException error;
        if (CFile* pFile = GetFile(path, CFile::modeRead | CFile::shareDenyWrite, &error))
            ReleaseFile(pFile, FALSE);
        else if (!bQuiet)
            ReportSaveLoadException(path, &error, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return nullptr;
    }
    file.SetName(nativePath);
    auto factory = std::make_unique<TQuerySpecificationServer>(nullptr);
    // The kind starts as unknown and comes from the file. It is checked below, before the model is
    // handed out.
    auto model = std::make_unique<TZeltaFile>(TZeltaFile::kKindUnknown);
    uint16_t status = kStorageOk;
    try {
        status = model->Load(&file, factory.get(), nullptr, false, true);
    } catch (...) {
        // An exception during the load becomes an ordinary failure status, so the file is still
        // closed and the parse message below covers it.
        status = kStorageBadVersion;
    }
    file.Close();
    // Our loader reports nothing itself: every refusal is told here.
    if (status == kStorageRunOnlyRefused) {
        // Has its own message and comes before the general test, since such a file is not damaged,
        // merely closed to editing.
        if (!bQuiet)
            AfxMessageBox(kRunOnlyMessage, MB_ICONSTOP);
        return nullptr;
    }
    // A file that loads well but holds another kind of application file is refused in the same way
    // as a broken one.
    if (status != kStorageOk || model->GetKind() != TZeltaFile::kKindClass) {
        if (!bQuiet)
            AfxMessageBox(kParseErrorMessage, MB_ICONSTOP);
        return nullptr;
    }
    return model;
}

// Takes the name of the default class first, as later lookups of the class and its methods go by
// m_strClassName.
void CZCFDocument::TakeModel(std::unique_ptr<TZeltaFile> model, LPCSTR lpszPath) {
    CText className;
    model->GetDefaultClass(className);
    m_strClassName = className.IsEmpty() ? CString(kDefaultClassName) : ToCString(className);
    // Ownership passes to the document here and the local pointer is null afterwards, so the lines
    // below go through m_pZeltaFile.
    SetZeltaFile(model.release());
    TakeFormTextFromModel();
    m_bDebug = m_pZeltaFile->IsDebugEnabled() ? TRUE : FALSE;
    UpdateFileStamp(lpszPath);
}

BOOL CZCFDocument::LoadFile(LPCSTR lpszPath, BOOL bQuiet) {
    std::unique_ptr<TZeltaFile> model = ReadModel(lpszPath, bQuiet);
    if (model == nullptr)
        return FALSE;
    TakeModel(std::move(model), lpszPath);
    return TRUE;
}

BOOL CZCFDocument::OnOpenDocument(LPCSTR lpszPathName) {
    return LoadFile(lpszPathName, FALSE);
}

// Collects what the views still hold before anything is written: the active tab, the shown
// method's actions, the instance variables, the open method windows and the form text. A step
// moved below the write would leave its edits out of the file.
BOOL CZCFDocument::OnSaveDocument(LPCSTR lpszPathName) {
    if (m_pZeltaFile == nullptr)
        return FALSE;
    // An editor on the window's tabs may hold text it stores only when it loses the focus.
    if (CZCFView* pClassView = dynamic_cast<CZCFView*>(FirstView(this));
        pClassView != nullptr && pClassView->GetActionView() != nullptr &&
        pClassView->GetPage() != nullptr)
        pClassView->GetPage()->ReactivateActiveTab();
    // Committing the shown method is enough, because ShowMethod committed each other method when
    // the user left it.
    if (CZCFActionView* pView = GetActionView())
        pView->CommitActions();
    if (auto* pVariables = dynamic_cast<CZCFInstanceVariablesView*>(GetInstanceVariablesView()))
        pVariables->CommitToClass();
    CommitMethodDefinitions();
    const CString path(lpszPathName != nullptr ? lpszPathName : "");
    PutFormTextIntoModel();
    m_bWritingRunOnly = FALSE;
    m_strLastPath = path;
    // The first flag asks for the run-only form, which OnSaveAsRunOnly sets to true. This is the
    // ordinary, editable file.
    const uint16_t status = SaveZeltaFileAtomically(*m_pZeltaFile, Native(path), false, true);
    if (status != kStorageOk) {
        // The permissions are looked at only after the failure, to choose between the access
        // message and the plain error number.
        if (!CanCreateFileAt(Native(path))) {
            CString text;
            text.Format(kAccessMessage, path.GetString());
            AfxMessageBox(text, MB_ICONSTOP);
        } else {
            ShowWriteError(status);
        }
        return FALSE;
    }
    // Reached only after a successful write, so a failed save leaves the document marked as
    // modified.
    SetModifiedAndRefresh(FALSE);
    UpdateFileStamp(path);
    if (CZCFActionView* pView = GetActionView())
        pView->UpdateRootEditorTitles();
    return TRUE;
}

BOOL CZCFDocument::DoSave(LPCSTR lpszPathName, BOOL bReplace) {
    m_bWritingRunOnly = FALSE;
    if (!CZeltaActionDocument::DoSave(lpszPathName, bReplace))
        return FALSE;
    // The class's entry in the object cache describes the file as it was: it is built anew.
    CObjectIdentity identity("ZCF", m_strBareTitle.GetString());
    // Built after the base's DoSave, because a save under a new name changes the title and,
    // through BrowseSaveAs, the class name. The bare title is used, as the modified marker would
    // spoil the match.
    identity.SetAttribute("Class", m_strClassName.GetString());
    CObjectContainer* pContainer = GetApplicationObjectContainer();
    CProjectItemObject* pObject =
        pContainer != nullptr ? pContainer->FindObject(identity.GetFullText().c_str()) : nullptr;
    // An object that is not in the cache needs no refresh, and a failed refresh does not undo the
    // save: the result stays TRUE.
    if (pObject != nullptr && pContainer->RefreshItem(pObject)) {
        if (CObjectCacheEntry* pEntry = pContainer->GetCacheEntry(pObject, nullptr, 0))
            Broadcast(kBroadcastObjectView1055, reinterpret_cast<LPARAM>(pEntry));
    }
    return TRUE;
}

BOOL CZCFDocument::DoFileSave() {
    const std::string native = Native(GetPathName());
    struct stat st {};
    // Saving in place needs an existing file with at least one write bit. Mode 0644 has one (0200)
    // and is saved directly, while mode 0444 has none, so DoSave gets a null path and asks for a
    // name.
    const bool usable = !native.empty() && ::stat(native.c_str(), &st) == 0 &&
                        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (!(usable ? DoSave(GetPathName(), TRUE) : DoSave(nullptr, TRUE)))
        return FALSE;
    // Read again after the save, since DoSave may have given the document a new path.
    const CString path = GetPathName();
    Broadcast(kBroadcastDocumentSaved, reinterpret_cast<LPARAM>(path.GetString()));
    return TRUE;
}

void CZCFDocument::OnFileSaveAs() {
    if (!DoSave(nullptr, TRUE))
        return;
    const CString path = GetPathName();
    Broadcast(kBroadcastDocumentSaved, reinterpret_cast<LPARAM>(path.GetString()));
}

BOOL CZCFDocument::SaveModified() {
    if (!IsModified())
        return TRUE;
    return AskToSaveModified();
}

void CZCFDocument::SetTitle(LPCSTR lpszTitle) {
    // A copy first: the text may be the title's own, which the base replaces.
    CString bare(lpszTitle != nullptr ? lpszTitle : "");
    CZeltaActionDocument::SetTitle(bare);
    // The marker is two characters long, so two are cut. A title without it is kept whole.
    if (bare.Right(2) == kModifiedTitleMarker)
        bare = bare.Left(bare.GetLength() - 2);
    // Kept apart from the visible title for the cache lookup in DoSave.
    m_strBareTitle = bare;
}

BOOL CZCFDocument::BrowseSaveAs(CString& rName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                CDocTemplate* pTemplate) {
    if (!corvane::shell::PromptForDocumentFile(rName, nIDSTitle, lFlags, bOpenFileDialog, pTemplate,
                                               nullptr))
        return FALSE;
    // A class file is named after its class: saved under a new name, the class takes it.
    const CString className = FileTitleOf(rName);
    if (!className.IsEmpty()) {
        // The class is looked up while m_strClassName still holds the old name, then both are
        // changed together. In the reverse order GetClassDef would search for a name the model
        // does not have yet. Saving Order as "Invoice.zcf" renames the class to Invoice.
        if (TClassDef* pClass = GetClassDef())
            pClass->name = CText(className.GetString());
        m_strClassName = className;
    }
    return TRUE;
}

// Writes a copy beside the document: neither the document's own path nor its modified mark
// changes, even on success.
BOOL CZCFDocument::OnSaveAsRunOnly() {
    if (m_pZeltaFile == nullptr)
        return FALSE;
    CString target;
    if (!PromptRunOnlyTarget("zcf", kRunOnlyFilter, m_strRunOnlyPath, 0, target))
        return FALSE;
    // Remembered before the target is checked, so the next prompt starts from this choice even if
    // the check turns it down.
    m_strRunOnlyPath = target;
    if (CZCFActionView* pView = GetActionView())
        pView->CommitActions();
    if (!CheckRunOnlyTarget(target))
        return FALSE;
    // Set before the form text goes into the model and cleared after the write, so it is on for
    // exactly the steps that make the copy.
    m_bWritingRunOnly = TRUE;
    PutFormTextIntoModel();
    // A run-only copy is never written in debug mode; the document keeps its own setting.
    const bool debug = m_pZeltaFile->GetDebugFlag();
    m_pZeltaFile->SetDebug(false);
    m_strLastPath = target;
    const uint16_t status = SaveZeltaFileAtomically(*m_pZeltaFile, Native(target), true, true);
    // Restored before the status is looked at, so a failed write also leaves the document with its
    // own debug setting.
    m_pZeltaFile->SetDebug(debug);
    m_bWritingRunOnly = FALSE;
    if (status != kStorageOk) {
        ShowWriteError(status);
        return FALSE;
    }
    return TRUE;
}

void CZCFDocument::OnCloseDocument() {
    // Copied up front, because the base call below destroys the document. A document that never
    // got a path falls back on the last one read or written.
    const CString path = !GetPathName().IsEmpty() ? GetPathName() : m_strLastPath;
    // FALSE, as the windows close while the model is still there and their method pointers remain
    // good.
    CloseMethodDefinitions(FALSE);
    if (auto* pVariables = dynamic_cast<CZCFInstanceVariablesView*>(GetInstanceVariablesView()))
        pVariables->Clear();
    ReleaseBrowserItems();
    // Has to happen before the base closes the views, since afterwards the document no longer
    // reaches this one.
    if (CZCFActionView* pView = GetActionView())
        pView->DeleteAllMethodItems();
    CZeltaActionDocument::OnCloseDocument();
    // The document is gone: only locals from here on.
    Broadcast(kBroadcastDocumentClosed, reinterpret_cast<LPARAM>(path.GetString()));
}

BOOL CZCFDocument::ReloadFromDisk() {
    if (GetPathName().IsEmpty())
        return FALSE;
    // A file that does not read leaves everything open as it was.
    std::unique_ptr<TZeltaFile> model = ReadModel(GetPathName(), FALSE);
    if (model == nullptr)
        return FALSE;
    // TRUE clears each window's method pointer first, as the methods they point at go away with
    // the old model.
    CloseMethodDefinitions(TRUE);
    CZCFActionView* pView = GetActionView();
    // The items hold copies, never the model's actions: they go before the model does.
    ReleaseBrowserItems();
    // Besides deleting the old items this clears the shown method. Otherwise ShowMethod below
    // would return at once whenever the constructor was already shown, leaving the old actions on
    // screen.
    if (pView != nullptr)
        pView->ResetMethods();
    // From here on pointers to methods of the old class are invalid, so the views below are told
    // to read the new one.
    TakeModel(std::move(model), GetPathName());
    if (pView != nullptr)
        pView->ShowMethod(kConstructorName);
    // The methods view's rows and the listed variables come from the new class.
    if (auto* pMethods = dynamic_cast<CZCFMethodsView*>(GetMethodsView()))
        pMethods->ReloadMethods();
    if (auto* pVariables = dynamic_cast<CZCFInstanceVariablesView*>(GetInstanceVariablesView()))
        pVariables->Reload();
    // The item last selected was deleted with the others, and the capabilities belonged to it.
    SetSelectedAction(nullptr);
    SetActionCapabilities(0);
    // Comes last, so a step above that marks the document does not leave it modified right after
    // it was read.
    SetModifiedAndRefresh(FALSE);
    return TRUE;
}

void CZCFDocument::SetModifiedAndRefresh(BOOL bModified) {
    const BOOL wasModified = IsModified();
    SetModifiedFlag(bModified);
    // The title is set again only when the mark really changes, so a run of edits updates it once.
    // SetTitle copes with a title that already carries the marker.
    if (wasModified != IsModified())
        SetTitle(GetTitle());
}

// --- The class -----------------------------------------------------------------------------------

TClassDef* CZCFDocument::GetClassDef() {
    // Looked up anew on each call. The pointer leads into the model, so it must not be kept across
    // a reload.
    return m_pZeltaFile != nullptr ? m_pZeltaFile->FindClass(CText(m_strClassName)) : nullptr;
}

void CZCFDocument::MethodChanged(TMethodDef* pMethod, BOOL bParameters) {
    SetModifiedAndRefresh(TRUE);
    // The signature editor tells of its own changes with bParameters: it shows them already, the
    // method's windows do not.
    RefreshMethodWindows(pMethod, bParameters);
}

// Refreshes one side per call: without bParameters the browse view, with it the parameter windows
// open on this method.
void CZCFDocument::RefreshMethodWindows(TMethodDef* pMethod, BOOL bParameters) {
    if (!bParameters) {
        if (auto* pView = dynamic_cast<CZCFMethodBrowseView*>(m_pMethodBrowseView))
            pView->ReloadMethod();
        return;
    }
    for (CMethodDefinitionDoc* pDoc : MethodDefinitions()) {
        // Compares the method by address and the owner as well, since the template's documents
        // include the method windows of other class files.
        if (pDoc->GetOwner() != this || pDoc->GetMethod() != pMethod)
            continue;
        if (auto* pView = dynamic_cast<CZCFMethodParamsView*>(GetMethodParamsView(pDoc)))
            pView->Refresh();
    }
}

TMethodList* CZCFDocument::GetMethodList() {
    TClassDef* pClass = GetClassDef();
    return pClass != nullptr ? &pClass->methods : nullptr;
}

// Compares addresses and never looks inside pMethod, so a pointer that belongs to another file can
// be asked about. The constructor and destructor are tested separately because they are kept
// outside the methods list.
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

// Takes over root in each case: the model keeps it on success, and otherwise it is deleted here.
// The caller must not use or delete it afterwards.
void CZCFDocument::SetMethodActions(LPCSTR lpszMethod, TActionNode* root) {
    if (m_pZeltaFile == nullptr || lpszMethod == nullptr ||
        !m_pZeltaFile->SetMethodBody(root, CText(m_strClassName), CText(lpszMethod)))
        DeleteActionTree(root);
}

void CZCFDocument::GetMethodComments(LPCSTR lpszMethod, CString& rText) {
    // Emptied first, so an unknown method gives an empty text and not the caller's old one.
    rText.Empty();
    TClassDef* pClass = GetClassDef();
    TMethodDef* pMethod = pClass != nullptr && lpszMethod != nullptr
                              ? pClass->FindMethod(CText(lpszMethod))
                              : nullptr;
    if (pMethod != nullptr)
        rText = ToCString(pMethod->comments);
}

// --- Views ---------------------------------------------------------------------------------------

namespace {

CZCFView* ClassFileView(const CDocument* pDocument) {
    for (POSITION pos = pDocument->GetFirstViewPosition(); pos != nullptr;) {
        if (auto* pView = dynamic_cast<CZCFView*>(pDocument->GetNextView(pos)))
            return pView;
    }
    return nullptr;
}

}  // namespace

void CZCFDocument::ReleaseBrowserItems() {
    CZCFView* pView = ClassFileView(this);
    if (CZCFPage* pPage = pView != nullptr ? pView->GetPage() : nullptr)
        pPage->ReleaseActionItems();
}

// Null while the class view or its left pane does not exist, and callers rely on being able to
// test for that.
CView* CZCFDocument::GetMethodsView() const {
    CZCFView* pView = ClassFileView(this);
    return pView != nullptr && pView->GetLeftPane() != nullptr
               ? pView->GetLeftPane()->GetMethodsView()
               : nullptr;
}

CView* CZCFDocument::GetInstanceVariablesView() const {
    CZCFView* pView = ClassFileView(this);
    return pView != nullptr && pView->GetLeftPane() != nullptr
               ? pView->GetLeftPane()->GetInstanceVariablesView()
               : nullptr;
}

CZCFActionView* CZCFDocument::GetActionView() const {
    // The class view's own actions view comes first. The walk below serves a document whose
    // actions view is attached directly, without a class view around it.
    if (CZCFView* pView = ClassFileView(this);
        pView != nullptr && pView->GetActionView() != nullptr)
        return pView->GetActionView();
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
    // Looks at the document's first view only and gives null when that is of another class, so
    // callers can cast the result without a check of their own.
    return pView != nullptr && pView->IsKindOf(CRuntimeClass::FromName("CZCFMethodParamsView"))
               ? pView
               : nullptr;
}

CPtrList* CZCFDocument::GetMethodItemList(LPCSTR lpszMethod) {
    CZCFActionView* pView = GetActionView();
    return pView != nullptr ? pView->GetMethodContainer(lpszMethod) : nullptr;
}

int CZCFDocument::GetMethodName(int index, CString& name) {
    // The methods view answers for whichever index it is given. Without it, only a negative index
    // has an answer, the shown method, with 0 for success and -1 when there is no name.
    if (auto* pMethods = dynamic_cast<CZCFMethodsView*>(GetMethodsView()))
        return pMethods->GetMethodName(index, name);
    CZCFActionView* pView = index < 0 ? GetActionView() : nullptr;
    if (pView == nullptr || pView->GetShownMethod().IsEmpty())
        return -1;
    name = pView->GetShownMethod();
    return 0;
}

corvane::shell::CActionTreeWindow* CZCFDocument::GetMethodTree() {
    return GetActionView();
}

BOOL CZCFDocument::RenameMethodForReplace(LPCSTR lpszMethod, const CActionMatch& match,
                                          LPCSTR lpszNewName, LPCSTR lpszReplacement) {
    (void)lpszReplacement;
    auto* pMethods = dynamic_cast<CZCFMethodsView*>(GetMethodsView());
    if (pMethods == nullptr || lpszMethod == nullptr || lpszNewName == nullptr)
        return FALSE;
    const HTREEITEM hRow = pMethods->FindItemByName(lpszMethod);
    TMethodDef* pMethod = pMethods->FindMethodDef(lpszMethod);
    // Both the row and the method definition are needed: the row to select, the definition to read
    // the outcome from.
    if (hRow == nullptr || pMethod == nullptr)
        return FALSE;
    // The view renames the method of its current row.
    if (pMethods->GetTreeCtrl().GetCurrentItem() != hRow)
        pMethods->SelectMethodByName(lpszMethod);
    // The match lay in the name, not in one of the method's own texts.
    CActionMatch inName(match);
    inName.SetLocation(0, 0);
    pMethods->ReplaceMatch(inName, lpszNewName, 0);
    // The view reports no result, so the name is read back from the model. An exact,
    // case-sensitive match means that the rename went through.
    return std::strcmp(pMethod->name.GetString(), lpszNewName) == 0 ? TRUE : FALSE;
}

void CZCFDocument::RefreshMethods() {
    if (auto* pMethods = dynamic_cast<CZCFMethodsView*>(GetMethodsView()))
        pMethods->RefreshMethodNames();
}

void CZCFDocument::SelectMethodByName(LPCSTR lpszName) {
    if (lpszName == nullptr || *lpszName == '\0')
        return;
    // The methods view, when there is one, selects its row itself. The rest serves a window
    // without it and goes straight to the actions view.
    if (auto* pMethods = dynamic_cast<CZCFMethodsView*>(GetMethodsView())) {
        pMethods->SelectMethodByName(lpszName);
        return;
    }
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
    // The template that was set wins. One found by the search is not remembered, so the search
    // runs again on each call.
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
        // Two class files can have methods of the same name, so the owner must match as well.
        if (pDoc->GetOwner() == this && name == method)
            return pDoc;
    }
    return nullptr;
}

CMethodDefinitionDoc* CZCFDocument::OpenMethodDefinition(LPCSTR lpszMethod) {
    // A method has one definition window: asking again brings the open one to the front, so two
    // windows never edit the same method of this document.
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
    // A null path makes the template create a new, empty document with its window. The method is
    // bound afterwards, so the window exists for a moment without one.
    auto* pDoc = dynamic_cast<CMethodDefinitionDoc*>(pTemplate->OpenDocumentFile(nullptr, TRUE));
    if (pDoc == nullptr)
        return nullptr;
    pDoc->SetMethod(pMethod);
    pDoc->SetOwner(this);
    pDoc->SetTitle(ToCString(pMethod->name));
    // The window tells the methods view of every change, which marks this document.
    if (auto* pView = dynamic_cast<CZCFMethodParamsView*>(GetMethodParamsView(pDoc)))
        pView->SetMethod(pMethod, GetMethodsView());
    return pDoc;
}

void CZCFDocument::CloseMethodDefinitions(BOOL bUnbind) {
    for (CMethodDefinitionDoc* pDoc : MethodDefinitions()) {
        if (pDoc->GetOwner() != this)
            continue;
        // Done before the frame is destroyed, because the document may be deleted along with its
        // last window and must not be touched after that.
        if (bUnbind)
            pDoc->SetMethod(nullptr);
        if (CFrameWnd* pFrame = FrameOf(pDoc))
            pFrame->DestroyWindow();
    }
}

void CZCFDocument::CommitMethodDefinitions() {
    // An edit still open in a cell (a type moved to but not closed, comments being typed) has
    // reached no method yet.
    for (CMethodDefinitionDoc* pDoc : MethodDefinitions()) {
        if (pDoc->GetOwner() != this)
            continue;
        if (auto* pView = dynamic_cast<CZCFMethodParamsView*>(GetMethodParamsView(pDoc)))
            pView->SaveParameters();
    }
    // The browse view is no document of the template, so the loop above does not reach it and it
    // is saved on its own.
    if (auto* pView = dynamic_cast<CZCFMethodBrowseView*>(m_pMethodBrowseView))
        pView->SaveMethod();
}
