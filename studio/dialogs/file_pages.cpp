/*
 * Shows and edits the properties of one selected file on property pages that share a base class. A
 * selection arrives by broadcast or from RefreshItems, goes through SetItems and TakeFileItem into
 * member fields, and MoveToControls copies those fields to the controls. Edits travel the other
 * way at once: a change handler stores the control's text, writes it to the model that GetFile
 * returns and calls NotifyFileChanged. The Loading guard separates the two directions, so filling
 * a control is not taken for an edit. The dependencies page edits nothing and shows a tree over a
 * list it owns.
 */
#include "studio/dialogs/file_pages.h"

#include <algorithm>
#include <string>

#include "base/paths.h"
#include "model/property_search.h"
#include "platform/core/resources.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "storage/zelta_file.h"
#include "studio/dialogs/core/project_page_rules.h"
#include "studio/dialogs/core/property_rules.h"
#include "studio/dialogs/page_templates.h"
#include "studio/dialogs/property_sheet.h"
#include "studio/dialogs/selection_items.h"
#include "studio/editors/action_window.h"
#include "studio/editors/actions_window.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/file_operations.h"
#include "studio/workspace/dependency_view.h"
#include "studio/workspace/project_document.h"
#include "studio/workspace/workspace_view.h"

namespace res = corvane::res;
namespace dlg = corvane::dialogs;

namespace {

// Bit of CProjectItem::m_dwFlags that marks an item made for one load only. TakeFileItem keeps no
// pointer to such an item, because RefreshItems deletes the ones it collects as soon as SetItems
// returns.
constexpr UINT kTemporaryItem = 0x8;

// Order matters here: a label with a mnemonic must stand directly before its edit, because the
// dialog manager moves the focus from a static control to the next one that can take it. Alt+T
// thus lands in IDC_TITLE. IDC_FILE_NAME has to be present in each page's template, since the base
// class fills it.
const res::DialogItemTemplate kGeneralItems[] = {
    {"STATIC", 1700, "File Name:", 7, 9, 50, 8, dlg::kLabelStyle, 0},
    {"STATIC", CPropertyFilePageBase::IDC_FILE_NAME, "", 60, 9, 160, 8, dlg::kLabelStyle, 0},
    {"STATIC", 1701, "Last Modified:", 7, 21, 50, 8, dlg::kLabelStyle, 0},
    {"STATIC", CPropertyFileGeneralPage::IDC_LAST_MODIFIED, "", 60, 21, 160, 8, dlg::kLabelStyle,
     0},
    {"BUTTON", CPropertyFileGeneralPage::IDC_DEBUG, "&Debug Mode", 7, 35, 100, 10,
     dlg::kCheckBoxStyle, 0},
    {"STATIC", 1702, "&Title:", 7, 53, 50, 8, dlg::kLabelStyle, 0},
    {"EDIT", CPropertyFileGeneralPage::IDC_TITLE, "", 60, 51, 160, 12, dlg::kLineStyle, 0},
    {"STATIC", 1703, "&Author:", 7, 71, 50, 8, dlg::kLabelStyle, 0},
    {"EDIT", CPropertyFileGeneralPage::IDC_AUTHOR, "", 60, 69, 160, 12, dlg::kLineStyle, 0},
    {"STATIC", 1704, "&Version:", 7, 89, 50, 8, dlg::kLabelStyle, 0},
    {"EDIT", CPropertyFileGeneralPage::IDC_VERSION, "", 60, 87, 160, 12, dlg::kLineStyle, 0},
};
const res::DialogTemplate kGeneral = {0, 0,         227,     106, dlg::kPageStyle,
                                      0, "General", nullptr, 0,   kGeneralItems};

// The edit starts at 7 and is 213 wide, so it ends at 220 and leaves the same margin of 7 in the
// page width of 227. Vertically 34 + 65 = 99, which again leaves 7 of 106.
const res::DialogItemTemplate kCommentsItems[] = {
    {"STATIC", 1700, "File Name:", 7, 9, 50, 8, dlg::kLabelStyle, 0},
    {"STATIC", CPropertyFilePageBase::IDC_FILE_NAME, "", 60, 9, 160, 8, dlg::kLabelStyle, 0},
    {"STATIC", 1705, "&Comments:", 7, 23, 60, 8, dlg::kLabelStyle, 0},
    {"EDIT", CPropertyFileCommentsPage::IDC_COMMENTS, "", 7, 34, 213, 65, dlg::kMultiLineStyle, 0},
};
const res::DialogTemplate kComments = {0, 0,          227,     106, dlg::kPageStyle,
                                       0, "Comments", nullptr, 0,   kCommentsItems};

// The tree entry is only a placeholder. OnInitDialog reads its rectangle, destroys it and creates
// the CDependencyView under the same id, so the size given here lasts only until PlaceTree runs.
const res::DialogItemTemplate kDependenciesItems[] = {
    {"STATIC", CPropertyFilePageBase::IDC_FILE_NAME, "", 7, 9, 160, 8, dlg::kLabelStyle, 0},
    {"SysTreeView32", CPropertyFileDependenciesPage::IDC_TREE, "", 7, 20, 213, 79,
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0},
};
const res::DialogTemplate kDependencies = {
    0, 0, 227, 106, dlg::kPageStyle, 0, "Dependencies", nullptr, 0, kDependenciesItems};

// The signature edit is short on purpose of its content: OnInitDialog limits it to
// dlg::kSignatureLength characters.
const res::DialogItemTemplate kAdvancedItems[] = {
    {"STATIC", 1700, "File Name:", 7, 9, 50, 8, dlg::kLabelStyle, 0},
    {"STATIC", CPropertyFilePageBase::IDC_FILE_NAME, "", 60, 9, 160, 8, dlg::kLabelStyle, 0},
    {"STATIC", 1706, "&AST Signature:", 7, 25, 60, 8, dlg::kLabelStyle, 0},
    {"EDIT", CPropertyFileAdvancedPage::IDC_SIGNATURE, "", 70, 23, 30, 12, dlg::kLineStyle, 0},
};
const res::DialogTemplate kAdvanced = {0, 0,          227,     106, dlg::kPageStyle,
                                       0, "Advanced", nullptr, 0,   kAdvancedItems};

// The zero at the end closes the list, so new codes go before it. The base class registers this
// one list for all the pages, so it must also name codes that only a derived page handles, such as
// kBroadcastDebugFlagToggled and kBroadcastDependencyResolved. A code without a case in
// OnBroadcast is simply ignored.
const UINT kFileBroadcasts[] = {kBroadcastProjectItemOpened,
                                kBroadcastProjectItemsAdded,
                                kBroadcastProjectItemLabelEdited,
                                kBroadcastProjectItemChanged,
                                kBroadcastProjectItemsDeleted,
                                kBroadcastProjectSelectionChanged,
                                kBroadcastDataSourceSelectionChanged,
                                kBroadcastProjectItemRenamed,
                                kBroadcastProjectCreated,
                                kBroadcastProjectOpened,
                                kBroadcastProjectClosing,
                                kBroadcastMethodSelectionChanged,
                                kBroadcastSourceControlOpened,
                                kBroadcastSourceControlClosed,
                                kBroadcastSourceControlGotLatest,
                                kBroadcastSourceControlCheckedIn,
                                kBroadcastSourceControlCheckedOut,
                                kBroadcastSourceControlUndoneCheckOut,
                                kBroadcastDocumentClosed,
                                kBroadcastDebugFlagToggled,
                                kBroadcastDependencyResolved,
                                kBroadcastDataSourceUndefined,
                                kBroadcastDataSourceDefined,
                                kBroadcastActionPropertiesChanged,
                                kBroadcastDataSourceSet,
                                kBroadcastDocumentSaved,
                                0};

// Strips one trailing " *", so "main.zaf *" becomes "main.zaf", while "main.zaf*" without the
// space stays as it is. The length test keeps Right and Left away from texts shorter than the
// mark.
CString WithoutModifiedMark(const CString& text) {
    if (text.GetLength() >= 2 && text.Right(2) == " *")
        return text.Left(text.GetLength() - 2);
    return text;
}

// Paths compare as the file system compares them.
bool SamePath(const CString& a, const CString& b) {
    return ToNativePath(std::string(a)) == ToNativePath(std::string(b));
}

// The open action document whose model is the file; null when none.
CZeltaActionDocument* DocumentOf(TZeltaFile* pFile) {
    // The match is by identity of the model object, not by path: a second model read from the same
    // file on disk does not count as open. A matching document of another class also gives null
    // through the dynamic_cast.
    CProjectDocumentAccess* pAccess = GetProjectDocumentAccess();
    if (pFile == nullptr || pAccess == nullptr)
        return nullptr;
    CList<CDocument*, CDocument*> documents;
    pAccess->GetOpenActionDocuments(documents);
    for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
        CDocument* pDocument = documents.GetNext(pos);
        if (pAccess->GetModel(pDocument) == pFile)
            return dynamic_cast<CZeltaActionDocument*>(pDocument);
    }
    return nullptr;
}

}  // namespace

// --- CPropertyFilePageBase ---------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPropertyFilePageBase, CPropertyDlgPage)

BEGIN_MESSAGE_MAP(CPropertyFilePageBase, CPropertyDlgPage)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPropertyFilePageBase::CPropertyFilePageBase(UINT nIDTemplate, UINT nIDCaption)
    : CPropertyDlgPage(nIDTemplate, nIDCaption) {}

CPropertyFilePageBase::~CPropertyFilePageBase() = default;

// Derived pages call this first and then fill their own controls. Registration happens here
// because broadcasts are of use only once the page has a window to show them in.
BOOL CPropertyFilePageBase::OnInitDialog() {
    CPropertyDlgPage::OnInitDialog();
    // What the start-up's refresh loaded stays; the item, file and view are taken anew on the
    // next load.
    m_pItem = nullptr;
    m_pView = nullptr;
    m_hView = nullptr;
    RegisterBroadcasts(kFileBroadcasts);
    return TRUE;
}

// Takes the current selection anew each time the page comes to the front. The second read is
// needed because RefreshItems can leave the page's file unchanged, for example when the selection
// is not a single file, and the model may have been edited on another page in the meantime.
BOOL CPropertyFilePageBase::OnSetActive() {
    CProjectItemList scratch;
    RefreshItems(scratch);
    if (GetSafeHwnd() != nullptr) {
        ReadFromFile();
        MoveToControls();
    }
    return CPropertyDlgPage::OnSetActive();
}

// Finds the window the selection comes from, then loads from it. A plain dialog sheet names its
// source itself, a property window inside an editor pane uses the active view of the pane's frame,
// and otherwise the project view of the workspace supplies the items. The caller provides the
// scratch list, which is emptied first.
void CPropertyFilePageBase::RefreshItems(CProjectItemList& scratch) {
    scratch.RemoveAll();
    CWnd* pSource = nullptr;
    CPropertyDlgSheet* pSheet = GetDlgSheet();
    // CPropertyWindowSheet has to be ruled out here, because it is also a CPropertyDlgSheet and
    // would otherwise take this branch and never reach the editor-pane one.
    if (pSheet != nullptr && dynamic_cast<CPropertyWindowSheet*>(pSheet) == nullptr) {
        pSource = pSheet->GetSelectionSource();
    } else if (pSheet != nullptr && pSheet->IsInEditorPane()) {
        CWnd* pPane = pSheet->GetSafeHwnd() != nullptr ? pSheet->GetParent() : nullptr;
        CFrameWnd* pFrame = pPane != nullptr ? pPane->GetParentFrame() : nullptr;
        pSource = pFrame != nullptr ? pFrame->GetActiveView() : nullptr;
        // The pane's own frame holds the editor beside the tree: the tree's window is the source.
        if (auto* pEditor = dynamic_cast<CActionWindow*>(pSource)) {
            CActionTreeCtrl* pTree = pEditor->GetTreeCtrl();
            pSource =
                pTree != nullptr && pTree->GetSafeHwnd() != nullptr ? pTree->GetParent() : nullptr;
        }
    }
    // Items collected from an actions window live only for this call. They are deleted right after
    // SetItems, so whatever a page wants to keep must be copied out of them before it returns.
    if (CActionsWindow* pWindow = dlg::ActionsWindowOfSource(pSource);
        pWindow != nullptr && ::IsWindow(pWindow->GetSafeHwnd())) {
        dlg::CollectActionsWindowItems(*pWindow, scratch);
        SetItems(&scratch);
        dlg::DeleteItems(scratch);
        return;
    }
    dlg::LoadWorkspaceSelection(
        *this, corvane::shell::GetWorkspaceView(corvane::shell::kWorkspaceProjectView), scratch);
}

// Accepts a list holding exactly one ZAF item and copies what the page needs from it. On FALSE no
// field has been touched, so the page goes on showing its previous file. It does not update the
// controls; the caller follows it with MoveToControls.
BOOL CPropertyFilePageBase::TakeFileItem(CProjectItemList* pItems, BOOL bNeedVisible) {
    if (pItems == nullptr || pItems->GetCount() != 1 || !pItems->GetHead()->IsZAF())
        return FALSE;
    if (bNeedVisible && !IsHostVisible())
        return FALSE;
    auto* pItem = static_cast<CProjectItemZAF*>(pItems->GetHead());
    // Both texts can carry the mark of a modified document. It must come off the path in
    // particular, since the path is used below for the read-only test and later for comparing with
    // source control paths.
    const CString name = WithoutModifiedMark(pItem->m_strName);
    const CString path = WithoutModifiedMark(pItem->m_strPath);
    editable = IsFileReadOnly(path) ? FALSE : TRUE;
    // A temporary item of the actions tree carries only the path.
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    m_strFileName = !name.IsEmpty() ? name : path.Mid(slash + 1);
    m_strFilePath = path;
    m_pFile = pItem->GetDocument(TRUE);
    // The read must come before m_pFile is cleared below. For a temporary item that owns its
    // document this is the one moment when the model can be reached, and the texts copied now are
    // what the page shows afterwards.
    ReadFromFile();
    const bool temporary = (pItem->m_dwFlags & kTemporaryItem) != 0;
    m_pItem = temporary ? nullptr : pItem;
    // A document the temporary item opened for itself goes with the item. A project item's
    // document changes under the page (the file opened in an editor lets go of the one the
    // item read for itself): the page asks the item for it each time.
    if ((temporary && pItem->OwnsDocument()) || m_pItem != nullptr)
        m_pFile = nullptr;
    m_pView = nullptr;
    m_hView = nullptr;
    // The view exists only while the file is open in an editor. Its window handle is stored beside
    // the pointer so that the change handlers can ask IsWindow about the handle before they call
    // through m_pView.
    if (auto* pDocument = dynamic_cast<CZeltaActionDocument*>(pItem->GetCurrentDocument())) {
        m_pView = dynamic_cast<CActionsWindow*>(pDocument->GetActionsWindow());
        m_hView = m_pView != nullptr ? m_pView->GetSafeHwnd() : nullptr;
    }
    return TRUE;
}

// Requires a visible host, so a hidden page does not follow the selection; OnSetActive catches up
// when the page is activated.
BOOL CPropertyFilePageBase::SetItems(CProjectItemList* pItems) {
    if (!TakeFileItem(pItems, TRUE))
        return FALSE;
    MoveToControls();
    return TRUE;
}

// Every read and write of the model should go through here rather than through m_pFile. A directly
// held file comes first; for a project item the document is asked for on each call, because the
// item may have replaced it. Null means there is nothing to write to, and callers have to test for
// it.
TZeltaFile* CPropertyFilePageBase::GetFile() {
    if (m_pFile != nullptr)
        return m_pFile;
    if (m_pItem != nullptr && m_pItem->IsZAF())
        return static_cast<CProjectItemZAF*>(m_pItem)->GetDocument(TRUE);
    return nullptr;
}

// UpdateControlStates is virtual, so a derived page that calls this version also gets its own
// controls enabled or disabled according to editable.
void CPropertyFilePageBase::MoveToControls() {
    ShowText(IDC_FILE_NAME, m_strFileName, 0);
    UpdateControlStates();
}

// Drops the pointers but leaves the copied texts, so the page still shows the last file. From then
// on GetFile returns null until another item is taken.
void CPropertyFilePageBase::Forget() {
    m_pItem = nullptr;
    m_pFile = nullptr;
    m_pView = nullptr;
    m_hView = nullptr;
}

void CPropertyFilePageBase::OnDestroy() {
    Forget();
    CPropertyDlgPage::OnDestroy();
}

// Returns TRUE if the page's file is among the paths, and stops at the first hit, since one fresh
// look at the file's read-only state is enough. Only the enabled state changes; the texts are not
// reloaded.
BOOL CPropertyFilePageBase::RefreshReadOnlyState(const CStringList& paths) {
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
        if (SamePath(paths.GetNext(pos), m_strFilePath)) {
            editable = IsFileReadOnly(m_strFilePath) ? FALSE : TRUE;
            UpdateControlStates();
            return TRUE;
        }
    }
    return FALSE;
}

// Called after the model has been written, so that listeners who look at the file see the new
// value. The broadcast carries the model pointer, which is null when the page has no file.
void CPropertyFilePageBase::NotifyFileChanged() {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(kBroadcastFilePropertiesApplied, reinterpret_cast<LPARAM>(GetFile()),
                              FALSE);
    // A page's parent is the sheet, and the sheet's parent is a CActionWindow only when the sheet
    // sits inside an editor. Elsewhere the cast gives null and no title is touched.
    CWnd* pSheet = GetParent();
    if (auto* pEditor =
            dynamic_cast<CActionWindow*>(pSheet != nullptr ? pSheet->GetParent() : nullptr))
        pEditor->UpdateFrameTitle();
}

// The type behind data depends on the code: an item list for a selection change, a list of paths
// for the source control codes. A page hosted in an editor belongs to that editor's file and
// therefore ignores what is selected or closed in the project.
LRESULT CPropertyFilePageBase::OnBroadcast(UINT code, LPARAM data) {
    if (hostedInEditor)
        return 0;
    switch (code) {
        // These codes mean that items or documents may be going away, so the pointers are dropped
        // without checking whether this page's file is the one concerned.
        case kBroadcastProjectItemsDeleted:
        case kBroadcastProjectClosing:
        case kBroadcastDocumentClosed:
            Forget();
            break;
        case kBroadcastProjectSelectionChanged:
            SetItems(reinterpret_cast<CProjectItemList*>(data));
            break;
        case kBroadcastSourceControlOpened:
        case kBroadcastSourceControlClosed:
        case kBroadcastSourceControlGotLatest:
        case kBroadcastSourceControlCheckedIn:
        case kBroadcastSourceControlCheckedOut:
        case kBroadcastSourceControlUndoneCheckOut:
            if (data != 0)
                RefreshReadOnlyState(*reinterpret_cast<const CStringList*>(data));
            break;
        default:
            break;
    }
    return 0;
}

// --- General -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyFileGeneralPage, CPropertyFilePageBase)

BEGIN_MESSAGE_MAP(CPropertyFileGeneralPage, CPropertyFilePageBase)
ON_BN_CLICKED(CPropertyFileGeneralPage::IDC_DEBUG, &CPropertyFileGeneralPage::OnDebugClicked)
ON_CONTROL_RANGE(EN_CHANGE, CPropertyFileGeneralPage::IDC_TITLE,
                 CPropertyFileGeneralPage::IDC_VERSION, &CPropertyFileGeneralPage::OnTextChanged)
END_MESSAGE_MAP()

CPropertyFileGeneralPage::CPropertyFileGeneralPage() : CPropertyFilePageBase(kTemplate, 0) {
    // The template has to be registered before the dialog window is created from its id, and the
    // constructor runs ahead of that for each instance.
    res::RegisterDialogOnce(kTemplate, &kGeneral);
}

BOOL CPropertyFileGeneralPage::OnInitDialog() {
    CPropertyFilePageBase::OnInitDialog();
    // EM_LIMITTEXT restricts only what the user enters, not text set by the program. That is why
    // MoveToControls hands the same limit to ShowText.
    for (UINT id : {IDC_TITLE, IDC_AUTHOR, IDC_VERSION})
        if (CWnd* pEdit = GetDlgItem(id))
            pEdit->SendMessage(EM_LIMITTEXT, kFieldLimit, 0);
    MoveToControls();
    return TRUE;
}

// Without a file the fields keep their values. This matters after a temporary item is gone:
// OnSetActive calls this again with no model, and the texts read earlier must survive.
void CPropertyFileGeneralPage::ReadFromFile() {
    TZeltaFile* pFile = GetFile();
    if (pFile == nullptr)
        return;
    m_bDebug = pFile->IsDebugEnabled() ? TRUE : FALSE;
    CText text;
    pFile->GetAuthor(text);
    m_strAuthor = dlg::TextOf(text);
    pFile->GetTitle(text);
    m_strTitle = dlg::TextOf(text);
    pFile->GetRevision(text);
    m_strVersion = dlg::TextOf(text);
}

// Unlike the base version this one does not ask for a visible host, so the General page follows
// the selection even while hidden.
BOOL CPropertyFileGeneralPage::SetItems(CProjectItemList* pItems) {
    if (!TakeFileItem(pItems, FALSE))
        return FALSE;
    const dlg::FileStatusTexts status = dlg::ReadFileStatusTexts(m_strFilePath, CString());
    // The time on disk is preferred. If the file's status cannot be read, the text the project
    // item already carries is shown instead.
    if (status.readable) {
        m_strLastModified = status.modified;
    } else if (pItems->GetHead()->IsZAF()) {
        m_strLastModified = static_cast<CProjectItemZAF*>(pItems->GetHead())->m_strText3;
    }
    MoveToControls();
    return TRUE;
}

void CPropertyFileGeneralPage::MoveToControls() {
    if (GetSafeHwnd() == nullptr)
        return;
    // Setting an edit's text sends EN_CHANGE at once, inside the call. Without the guard
    // OnTextChanged would write the half-loaded texts back to the file and announce a change the
    // user never made. The guard must therefore live until the last ShowText.
    const Loading loading(this);
    CPropertyFilePageBase::MoveToControls();
    ShowText(IDC_LAST_MODIFIED, m_strLastModified, 0);
    CheckDlgButton(IDC_DEBUG, m_bDebug ? BST_CHECKED : BST_UNCHECKED);
    ShowText(IDC_TITLE, m_strTitle, kFieldLimit);
    ShowText(IDC_AUTHOR, m_strAuthor, kFieldLimit);
    ShowText(IDC_VERSION, m_strVersion, kFieldLimit);
}

void CPropertyFileGeneralPage::UpdateControlStates() {
    for (UINT id : {IDC_DEBUG, IDC_TITLE, IDC_AUTHOR, IDC_VERSION})
        EnableControl(id, editable);
}

// Three places hold the flag and are updated in turn: the page, the model and, if the file is
// open, its editor window. The notification comes last, when they agree.
void CPropertyFileGeneralPage::OnDebugClicked() {
    if (IsLoading())
        return;
    m_bDebug = IsDlgButtonChecked(IDC_DEBUG) == BST_CHECKED ? TRUE : FALSE;
    if (TZeltaFile* pFile = GetFile())
        pFile->SetDebug(m_bDebug != FALSE);
    if (m_pView != nullptr && ::IsWindow(m_hView))
        m_pView->SetDebugFlag(m_bDebug);
    NotifyFileChanged();
}

// Runs on each change of the text, so the model follows every keystroke and there is nothing left
// to apply when the page closes.
void CPropertyFileGeneralPage::OnTextChanged(UINT nID) {
    if (IsLoading())
        return;
    const CString text = ControlText(nID);
    TZeltaFile* pFile = GetFile();
    switch (nID) {
        case IDC_TITLE:
            m_strTitle = text;
            if (pFile != nullptr)
                pFile->SetTitle(CText(text));
            break;
        case IDC_AUTHOR:
            m_strAuthor = text;
            if (pFile != nullptr)
                pFile->SetAuthor(CText(text));
            break;
        case IDC_VERSION:
            m_strVersion = text;
            if (pFile != nullptr)
                pFile->SetRevision(CText(text));
            break;
        // The message map routes a whole range of ids here. An id inside it that is none of the
        // three edits ends without a notification, as nothing was changed.
        default:
            return;
    }
    NotifyFileChanged();
}

LRESULT CPropertyFileGeneralPage::OnBroadcast(UINT code, LPARAM data) {
    if (hostedInEditor)
        return 0;
    if (code == kBroadcastDebugFlagToggled) {
        // The broadcast names no document: the page takes its own document's flag, so another
        // file's toggle leaves it as it is.
        TZeltaFile* pFile = GetFile();
        // A found document also proves that pFile is not null, since DocumentOf returns null for a
        // null file; the calls below rely on that. If the file is not open in an editor, the check
        // box stays as it is.
        if (CZeltaActionDocument* pDocument = DocumentOf(pFile)) {
            m_bDebug = pDocument->IsDebugFile();
            pFile->SetDebug(m_bDebug != FALSE);
            if (GetSafeHwnd() != nullptr) {
                const Loading loading(this);
                CheckDlgButton(IDC_DEBUG, m_bDebug ? BST_CHECKED : BST_UNCHECKED);
            }
        }
        return 0;
    }
    return CPropertyFilePageBase::OnBroadcast(code, data);
}

// Passes a search hit along the sheet: this page selects it if the property is its own, otherwise
// it activates the following page and calls ShowMatch there.
void CPropertyFileGeneralPage::ShowMatch(const CActionMatch* pMatch) {
    if (pMatch == nullptr)
        return;
    const dlg::MatchTarget target = dlg::RouteMatch(dlg::kPageFileGeneral, pMatch->GetPropertyId());
    if (target.route == dlg::MatchRoute::kHere) {
        ActivateSelf();
        SelectRange(target.control, pMatch->GetStart(), pMatch->GetLength());
        return;
    }
    CPropertySheet* pSheet = GetSheet();
    // GetPageIndex gives -1 for a page that is not in the sheet, which makes next 0 and stops the
    // search. For the first of four pages next is 1; for the last it is 4, which equals the page
    // count and also stops.
    const int next = pSheet != nullptr ? pSheet->GetPageIndex(this) + 1 : 0;
    if (pSheet != nullptr && next > 0 && next < pSheet->GetPageCount()) {
        pSheet->SetActivePage(next);
        if (auto* pPage = dynamic_cast<CPropertyFilePageBase*>(pSheet->GetPage(next)))
            pPage->ShowMatch(pMatch);
    }
}

// Follows the same route as ShowMatch, but reports whether the text was handed to a control. FALSE
// comes back for missing arguments, when no page follows, or when the next page is of another
// kind. pWhole is not used here, only passed on.
BOOL CPropertyFileGeneralPage::ReplaceMatch(const CActionMatch* pMatch, const CString* pWhole,
                                            const CString* pReplacement) {
    if (pMatch == nullptr || pReplacement == nullptr)
        return FALSE;
    const dlg::MatchTarget target = dlg::RouteMatch(dlg::kPageFileGeneral, pMatch->GetPropertyId());
    if (target.route == dlg::MatchRoute::kHere) {
        ActivateSelf();
        ReplaceSelection(target.control, *pReplacement);
        return TRUE;
    }
    CPropertySheet* pSheet = GetSheet();
    const int next = pSheet != nullptr ? pSheet->GetPageIndex(this) + 1 : 0;
    if (pSheet == nullptr || next <= 0 || next >= pSheet->GetPageCount())
        return FALSE;
    pSheet->SetActivePage(next);
    auto* pPage = dynamic_cast<CPropertyFilePageBase*>(pSheet->GetPage(next));
    return pPage != nullptr ? pPage->ReplaceMatch(pMatch, pWhole, pReplacement) : FALSE;
}

BOOL CPropertyFileGeneralPage::PreTranslateMessage(MSG* pMsg) {
    // At this point the focus is still in the edit being left, so that edit has its whole text
    // selected (0 to -1 means everything). The key is not consumed: the base class still gets it
    // and moves the focus.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB) {
        CWnd* pFocus = CWnd::GetFocus();
        for (UINT id : {IDC_TITLE, IDC_AUTHOR, IDC_VERSION}) {
            CWnd* pEdit = GetDlgItem(id);
            if (pEdit != nullptr && pFocus != nullptr && pFocus->m_hWnd == pEdit->m_hWnd) {
                pEdit->SendMessage(EM_SETSEL, 0, -1);
                pEdit->SendMessage(EM_SCROLLCARET, 0, 0);
            }
        }
    }
    return CPropertyFilePageBase::PreTranslateMessage(pMsg);
}

// --- Comments ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyFileCommentsPage, CPropertyFilePageBase)

BEGIN_MESSAGE_MAP(CPropertyFileCommentsPage, CPropertyFilePageBase)
ON_EN_CHANGE(CPropertyFileCommentsPage::IDC_COMMENTS, &CPropertyFileCommentsPage::OnCommentsChanged)
END_MESSAGE_MAP()

CPropertyFileCommentsPage::CPropertyFileCommentsPage() : CPropertyFilePageBase(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kComments);
}

BOOL CPropertyFileCommentsPage::OnInitDialog() {
    CPropertyFilePageBase::OnInitDialog();
    ReadFromFile();
    if (CWnd* pEdit = GetDlgItem(IDC_COMMENTS))
        pEdit->SendMessage(EM_LIMITTEXT, kCommentLimit, 0);
    MoveToControls();
    return TRUE;
}

// Keeps the previous comment when there is no file, so a reload without a model does not blank the
// edit.
void CPropertyFileCommentsPage::ReadFromFile() {
    if (TZeltaFile* pFile = GetFile()) {
        CText text;
        pFile->GetComments(text);
        m_strComments = dlg::TextOf(text);
    }
}

BOOL CPropertyFileCommentsPage::SetItems(CProjectItemList* pItems) {
    return CPropertyFilePageBase::SetItems(pItems);
}

void CPropertyFileCommentsPage::MoveToControls() {
    if (GetSafeHwnd() == nullptr)
        return;
    const Loading loading(this);
    CPropertyFilePageBase::MoveToControls();
    ShowText(IDC_COMMENTS, m_strComments, kCommentLimit);
}

void CPropertyFileCommentsPage::UpdateControlStates() {
    EnableControl(IDC_COMMENTS, editable);
}

// The comment doubles as the name of the root in the open editor's tree, so the view is updated
// together with the model. The handle is tested first because the editor may have been closed
// since the item was taken.
void CPropertyFileCommentsPage::OnCommentsChanged() {
    if (IsLoading())
        return;
    m_strComments = ControlText(IDC_COMMENTS);
    if (TZeltaFile* pFile = GetFile())
        pFile->SetComments(CText(m_strComments));
    if (m_pView != nullptr && ::IsWindow(m_hView))
        m_pView->SetRootName(m_strComments);
    NotifyFileChanged();
}

void CPropertyFileCommentsPage::ShowMatch(const CActionMatch* pMatch) {
    if (pMatch == nullptr)
        return;
    // The page comes to the front before the route is known. A match meant for the first page is
    // then sent back there; with any other route this page simply stays active.
    ActivateSelf();
    const dlg::MatchTarget target =
        dlg::RouteMatch(dlg::kPageFileComments, pMatch->GetPropertyId());
    if (target.route == dlg::MatchRoute::kHere) {
        SelectRange(target.control, pMatch->GetStart(), pMatch->GetLength());
    } else if (target.route == dlg::MatchRoute::kFirstPage) {
        if (CPropertySheet* pSheet = GetSheet(); pSheet != nullptr && pSheet->GetPageCount() > 0) {
            pSheet->SetActivePage(0);
            if (auto* pPage = dynamic_cast<CPropertyFilePageBase*>(pSheet->GetPage(0)))
                pPage->ShowMatch(pMatch);
        }
    }
}

BOOL CPropertyFileCommentsPage::ReplaceMatch(const CActionMatch* pMatch, const CString*,
                                             const CString* pReplacement) {
    if (pMatch == nullptr || pReplacement == nullptr)
        return FALSE;
    ActivateSelf();
    ReplaceSelection(IDC_COMMENTS, *pReplacement);
    return TRUE;
}

// --- Dependencies ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyFileDependenciesPage, CPropertyFilePageBase)

BEGIN_MESSAGE_MAP(CPropertyFileDependenciesPage, CPropertyFilePageBase)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPropertyFileDependenciesPage::CPropertyFileDependenciesPage()
    : CPropertyFilePageBase(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kDependencies);
}

// The page owns the items in m_dependencies and the list does not free them by itself, so they are
// deleted here.
CPropertyFileDependenciesPage::~CPropertyFileDependenciesPage() {
    ClearDependencies();
}

// The tree works on this same list through its dependencies pointer. After clearing or refilling,
// call Refresh on the tree, or it goes on showing entries for deleted items.
void CPropertyFileDependenciesPage::ClearDependencies() {
    dlg::DeleteItems(m_dependencies);
}

BOOL CPropertyFileDependenciesPage::OnInitDialog() {
    // The tree is there before the start-up's refresh fills it.
    CRect rect;
    if (CWnd* pPlaceholder = GetDlgItem(IDC_TREE)) {
        // GetWindowRect answers in screen coordinates, while a child is created in those of its
        // parent, hence the conversion. The placeholder is destroyed before the new tree takes
        // over its id.
        pPlaceholder->GetWindowRect(&rect);
        ScreenToClient(&rect);
        pPlaceholder->DestroyWindow();
    }
    m_pTree = std::make_unique<CDependencyView>();
    m_pTree->dependencies = &m_dependencies;
    // When creation fails the pointer is emptied, and the other methods, which test m_pTree before
    // using it, then work without a tree.
    if (!m_pTree->Create(this, rect, IDC_TREE))
        m_pTree.reset();
    CPropertyFilePageBase::OnInitDialog();
    PlaceTree();
    return TRUE;
}

// Goes straight to CPropertyDlgPage, past the file page's version, so activating this page redraws
// the dependencies already collected instead of loading the selection again.
BOOL CPropertyFileDependenciesPage::OnSetActive() {
    MoveToControls();
    if (m_pTree != nullptr && m_pTree->GetSafeHwnd() != nullptr)
        m_pTree->Refresh();
    return CPropertyDlgPage::OnSetActive();
}

// Nothing on this page can be edited, so there is no control whose state would depend on the
// paths.
BOOL CPropertyFileDependenciesPage::RefreshReadOnlyState(const CStringList&) {
    return TRUE;
}

// Replaces the list rather than adding to it: the old items are deleted first, and without an open
// project the list stays empty.
void CPropertyFileDependenciesPage::Collect(CProjectItem* pItem) {
    ClearDependencies();
    if (auto* pProject = dynamic_cast<CProjectDocument*>(corvane::shell::GetProjectDocument()))
        pProject->CollectFileDependencies(pItem, m_dependencies, TRUE, FALSE, FALSE);
}

BOOL CPropertyFileDependenciesPage::SetItems(CProjectItemList* pItems) {
    if (pItems == nullptr || !IsHostVisible())
        return FALSE;
    for (POSITION pos = pItems->GetHeadPosition(); pos != nullptr;)
        Collect(pItems->GetNext(pos));
    // The file name at the top is taken only from a single ZAF item, while dependencies are
    // collected for other kinds of item as well. FALSE is enough because the host's visibility was
    // already tested above.
    if (pItems->GetCount() == 1 && pItems->GetHead()->IsZAF())
        TakeFileItem(pItems, FALSE);
    MoveToControls();
    if (m_pTree != nullptr && m_pTree->GetSafeHwnd() != nullptr)
        m_pTree->Refresh();
    return TRUE;
}

LRESULT CPropertyFileDependenciesPage::OnBroadcast(UINT code, LPARAM data) {
    if (hostedInEditor)
        return 0;
    switch (code) {
        case kBroadcastProjectSelectionChanged:
            SetItems(reinterpret_cast<CProjectItemList*>(data));
            break;
        // For these two codes data is not looked at; the selection is fetched again, because a
        // changed data source or a saved document can alter what the file depends on.
        case kBroadcastDataSourceSet:
        case kBroadcastDocumentSaved: {
            CProjectItemList scratch;
            RefreshItems(scratch);
            break;
        }
        // Here data is one project item, not a list, so it goes directly to Collect and the tree
        // is refreshed by hand.
        case kBroadcastDependencyResolved:
            if (data != 0 && IsHostVisible()) {
                Collect(reinterpret_cast<CProjectItem*>(data));
                if (m_pTree != nullptr && m_pTree->GetSafeHwnd() != nullptr)
                    m_pTree->Refresh();
            }
            break;
        default:
            break;
    }
    return 0;
}

void CPropertyFileDependenciesPage::PlaceTree() {
    if (m_pTree == nullptr || m_pTree->GetSafeHwnd() == nullptr)
        return;
    CRect client;
    GetClientRect(&client);
    // The tree starts at 2 and is 6 smaller than the client area, leaving 4 free at the right and
    // bottom. A client of 300 by 200 gives a tree of 294 by 194 that ends at 296 and 196.
    m_pTree->SetWindowPos(nullptr, 2, 2, client.Width() - 6, client.Height() - 6,
                          SWP_NOZORDER | SWP_NOACTIVATE);
}

// Sizing can arrive before OnInitDialog has made the tree; PlaceTree returns early in that case,
// and OnInitDialog calls it again once the tree exists.
void CPropertyFileDependenciesPage::OnSize(UINT nType, int cx, int cy) {
    CPropertyFilePageBase::OnSize(nType, cx, cy);
    PlaceTree();
}

// The tree's window goes first, while the page is still intact, and then the object. The emptied
// pointer keeps later calls from refreshing a tree that is gone.
void CPropertyFileDependenciesPage::OnDestroy() {
    if (m_pTree != nullptr && m_pTree->GetSafeHwnd() != nullptr)
        m_pTree->DestroyWindow();
    m_pTree.reset();
    CPropertyFilePageBase::OnDestroy();
}

// --- Advanced ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyFileAdvancedPage, CPropertyFilePageBase)

BEGIN_MESSAGE_MAP(CPropertyFileAdvancedPage, CPropertyFilePageBase)
ON_EN_CHANGE(CPropertyFileAdvancedPage::IDC_SIGNATURE,
             &CPropertyFileAdvancedPage::OnSignatureChanged)
END_MESSAGE_MAP()

CPropertyFileAdvancedPage::CPropertyFileAdvancedPage() : CPropertyFilePageBase(kTemplate, 0) {
    res::RegisterDialogOnce(kTemplate, &kAdvanced);
}

BOOL CPropertyFileAdvancedPage::OnInitDialog() {
    CPropertyFilePageBase::OnInitDialog();
    if (CWnd* pEdit = GetDlgItem(IDC_SIGNATURE))
        pEdit->SendMessage(EM_LIMITTEXT, dlg::kSignatureLength, 0);
    MoveToControls();
    return TRUE;
}

// TakeFileItem and OnSetActive reach this through the virtual call, so the field is filled before
// MoveToControls shows it.
void CPropertyFileAdvancedPage::ReadFromFile() {
    if (TZeltaFile* pFile = GetFile()) {
        CText text;
        pFile->GetASTSignature(text);
        m_strSignature = dlg::TextOf(text);
    }
}

BOOL CPropertyFileAdvancedPage::SetItems(CProjectItemList* pItems) {
    return CPropertyFilePageBase::SetItems(pItems);
}

void CPropertyFileAdvancedPage::MoveToControls() {
    if (GetSafeHwnd() == nullptr)
        return;
    const Loading loading(this);
    CPropertyFilePageBase::MoveToControls();
    ShowText(IDC_SIGNATURE, m_strSignature, dlg::kSignatureLength);
}

void CPropertyFileAdvancedPage::UpdateControlStates() {
    EnableControl(IDC_SIGNATURE, editable);
}

void CPropertyFileAdvancedPage::OnSignatureChanged() {
    if (IsLoading())
        return;
    const CString text = ControlText(IDC_SIGNATURE);
    // The whole resulting text is judged, not the single key, so pasted text is covered too.
    // m_strSignature is assigned only after this test and still holds the last text loaded or
    // accepted, which is put back on a refusal. The model and the listeners never see a refused
    // text.
    if (!dlg::IsSignatureAllowed(text)) {
        ShowText(IDC_SIGNATURE, m_strSignature, dlg::kSignatureLength);
        MessageBeep(MB_ICONHAND);
        return;
    }
    m_strSignature = text;
    if (TZeltaFile* pFile = GetFile())
        pFile->SetASTSignature(CText(text));
    NotifyFileChanged();
}
