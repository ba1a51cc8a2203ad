/*
 * Shows the properties of what the project view has selected: a file, a folder, the project itself
 * or its signature. A page loads at start-up through LoadProjectSelection, which passes the
 * selection to its SetItems. SetItems copies texts into members, and MoveToControls writes them to
 * the window, again on each activation. The two project-wide pages use the selection only as a
 * gate: they read the project document and reload when their own broadcast code arrives. Changes
 * are not made here but requested, by a broadcast or by a command sent to the project view.
 */
#include "studio/dialogs/project_pages.h"

#include <cstring>
#include <string>

#include "platform/core/resources.h"
#include "platform/win32/tool_tips_control.h"
#include "studio/controls/painted/data_tip.h"
#include "studio/dialogs/core/project_page_rules.h"
#include "studio/dialogs/page_templates.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/file_kinds.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/project_view.h"
#include "studio/workspace/resource_text.h"

namespace res = corvane::res;
namespace dlg = corvane::dialogs;

namespace {

using FilePage = CPropertyNonZafFilePage;
using FolderPage = CPropertyFolderItemPage;
using RootPage = CPropertyRootItemPage;
using AdvancedPage = CPropertyProjectAdvPage;

constexpr UINT kStatic = static_cast<UINT>(IDC_STATIC);
// SS_NOPREFIX shows an ampersand in a file or project name as it is, instead of underlining the
// next letter.
constexpr DWORD kValueStyle = dlg::kLabelStyle | SS_NOPREFIX;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// The two path fields use SS_PATHELLIPSIS, which shortens a long path in the middle and keeps the
// file name readable. The location's tip exists for the part that is cut.
const res::DialogItemTemplate kFileItems[] = {
    {"STATIC", kStatic, "File Name:", 7, 9, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", FilePage::IDC_NAME, "", 65, 9, 155, 8, kValueStyle, 0},
    {"STATIC", kStatic, "File Size:", 7, 23, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", FilePage::IDC_SIZE, "", 65, 23, 155, 8, kValueStyle, 0},
    {"STATIC", kStatic, "Last Modified:", 7, 37, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", FilePage::IDC_MODIFIED, "", 65, 37, 155, 8, kValueStyle, 0},
    {"STATIC", kStatic, "File Location:", 7, 51, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", FilePage::IDC_LOCATION, "", 65, 51, 155, 8, kValueStyle | SS_PATHELLIPSIS, 0},
    {"STATIC", kStatic, "Open With:", 7, 65, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", FilePage::IDC_OPEN_WITH, "", 65, 65, 155, 8, kValueStyle | SS_PATHELLIPSIS, 0},
    {"BUTTON", FilePage::IDC_PRESENTATION, "&Presentation Page", 7, 83, 120, 10,
     dlg::kCheckBoxStyle, 0},
};
const res::DialogTemplate kFile = {0, 0,         227,     106, dlg::kPageStyle,
                                   0, "General", nullptr, 0,   kFileItems};

// The count's label is long and ends at 7 + 150 = 157, so its value starts at 160 and not in the
// usual column at 65.
const res::DialogItemTemplate kFolderItems[] = {
    {"STATIC", kStatic, "Folder Name:", 7, 9, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", FolderPage::IDC_FOLDER_NAME, "", 65, 9, 155, 8, kValueStyle, 0},
    {"STATIC", kStatic, "Number of items contained in the folder:", 7, 25, 150, 8, dlg::kLabelStyle,
     0},
    {"STATIC", FolderPage::IDC_COUNT, "", 160, 25, 60, 8, kValueStyle, 0},
};
const res::DialogTemplate kFolder = {0, 0,         227,     106, dlg::kPageStyle,
                                     0, "General", nullptr, 0,   kFolderItems};

const res::DialogItemTemplate kRootItems[] = {
    {"STATIC", kStatic, "Project Name:", 7, 9, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", RootPage::IDC_PROJECT_NAME, "", 65, 9, 155, 8, kValueStyle, 0},
    {"STATIC", kStatic, "Number of items contained in the project:", 7, 25, 150, 8,
     dlg::kLabelStyle, 0},
    {"STATIC", RootPage::IDC_COUNT, "", 160, 25, 60, 8, kValueStyle, 0},
    {"STATIC", kStatic, "Last Modified:", 7, 41, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", RootPage::IDC_MODIFIED, "", 65, 41, 155, 8, kValueStyle, 0},
};
const res::DialogTemplate kRoot = {0, 0,         227,     106, dlg::kPageStyle,
                                   0, "General", nullptr, 0,   kRootItems};

// "<None>" is what the signature field reads until MoveToControls writes to it.
const res::DialogItemTemplate kAdvancedItems[] = {
    {"STATIC", 1259, "Project Name:", 7, 9, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", AdvancedPage::IDC_PROJECT_NAME, "", 65, 9, 155, 8, kValueStyle, 0},
    {"STATIC", kStatic, "AST Signature:", 7, 25, 55, 8, dlg::kLabelStyle, 0},
    {"STATIC", AdvancedPage::IDC_SIGNATURE, "<None>", 65, 25, 60, 8, kValueStyle, 0},
    {"BUTTON", AdvancedPage::IDC_MODIFY, "&Modify...", 7, 41, 55, 14, kButtonStyle, 0},
};
const res::DialogTemplate kAdvanced = {0, 0,          227,     106, dlg::kPageStyle,
                                       0, "Advanced", nullptr, 0,   kAdvancedItems};

// The codes each page registers for, in order.
constexpr auto kFileCodes =
    dlg::ZeroEndedCodes(dlg::kProjectItemCodes, dlg::kSourceControlFileCodes);
// The zero marks the end of the list, since the constructors pass on a bare pointer without a
// length. The arrays have static storage, so that pointer stays valid for the life of a page.
constexpr auto kFolderCodes = dlg::ZeroEndedCodes(dlg::kProjectItemCodes);
// kBroadcastProjectSaved is added because the root page reloads on it in
// CProjectWidePage::OnBroadcast. A page's reload code and its list have to be changed together.
constexpr auto kRootCodes =
    dlg::ZeroEndedCodes(dlg::kProjectItemCodes, std::array<UINT, 1>{kBroadcastProjectSaved});
// Pairs with the reload code that the Advanced page's constructor passes, in the same way.
constexpr auto kAdvancedCodes = dlg::ZeroEndedCodes(
    dlg::kProjectItemCodes, std::array<UINT, 1>{kBroadcastProjectSignatureModified});

// Null if there is no project view or the view is of another class, so callers test the result
// before using it.
CProjectView* WorkspaceProjectView() {
    return dynamic_cast<CProjectView*>(
        corvane::shell::GetWorkspaceView(corvane::shell::kWorkspaceProjectView));
}

// The start-up load of every page here: what the project view has selected, of every kind.
void LoadProjectSelection(CPropertyDlgPage& page) {
    CProjectView* pView = WorkspaceProjectView();
    if (pView == nullptr)
        return;
    // The list lives only for this call, so a page's SetItems must copy what it needs and keep no
    // pointer to the list. With nothing selected SetItems is not called, and the page keeps what
    // it had.
    CProjectItemList selected;
    if (pView->CollectItems(kProjectKindAll, selected, 1, FALSE, FALSE) > 0)
        page.SetItems(&selected);
}

// The pages describe exactly one item: a null list, an empty one or a selection of two gives null,
// and their SetItems then returns FALSE.
CProjectItem* SingleItem(CProjectItemList* pItems) {
    return pItems != nullptr && pItems->GetCount() == 1 ? pItems->GetHead() : nullptr;
}

CString Decimal(int value) {
    return CString(std::to_string(value).c_str());
}

}  // namespace

// --- What the pages share ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CProjectSelectionPage, CSelectionFollowingPage)

CProjectSelectionPage::CProjectSelectionPage(UINT nIDTemplate, const UINT* codes)
    : CSelectionFollowingPage(nIDTemplate, 0, codes) {}

// The load comes after the base call because SetItems goes on to write to the controls.
BOOL CProjectSelectionPage::OnInitDialog() {
    CSelectionFollowingPage::OnInitDialog();
    LoadProjectSelection(*this);
    return TRUE;
}

// Writes the members to the controls again without asking the project view for them. Before the
// window exists there is nothing to write to.
BOOL CProjectSelectionPage::OnSetActive() {
    if (GetSafeHwnd() != nullptr)
        MoveToControls();
    return CSelectionFollowingPage::OnSetActive();
}

// --- Other file --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyNonZafFilePage, CProjectSelectionPage)

BEGIN_MESSAGE_MAP(CPropertyNonZafFilePage, CProjectSelectionPage)
ON_BN_CLICKED(CPropertyNonZafFilePage::IDC_PRESENTATION,
              &CPropertyNonZafFilePage::OnPresentationClicked)
ON_WM_MOUSEMOVE()
ON_NOTIFY_RANGE(TTN_NEEDTEXTA, 0, 0xFFFFFFFF, &CPropertyNonZafFilePage::OnNeedTipText)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPropertyNonZafFilePage::CPropertyNonZafFilePage()
    : CProjectSelectionPage(kTemplate, kFileCodes.data()) {
    // The base constructor has taken just the id; the template must be registered under it before
    // the page's window is created.
    res::RegisterDialogOnce(kTemplate, &kFile);
}

// Defined here, where TFXDataTip is a complete type, as the deletion by unique_ptr requires.
CPropertyNonZafFilePage::~CPropertyNonZafFilePage() = default;

BOOL CPropertyNonZafFilePage::OnInitDialog() {
    // The load gives the tip its line; its window comes afterwards.
    m_pTip = std::make_unique<TFXDataTip>();
    CProjectSelectionPage::OnInitDialog();
    // If the window cannot be created the tip object stays, without a window; OnDestroy allows for
    // that.
    if (m_pTip->Create(this))
        m_pTip->On(TRUE);
    return TRUE;
}

// Takes one file that is not a ZAF. Anything else returns FALSE before a member is touched, so the
// page goes on showing the previous file.
BOOL CPropertyNonZafFilePage::SetItems(CProjectItemList* pItems) {
    CProjectItem* pItem = SingleItem(pItems);
    if (pItem == nullptr || !pItem->IsFile() || pItem->IsZAF())
        return FALSE;
    // The IsFile test above is what makes this cast valid.
    auto* pFile = static_cast<CProjectItemFile*>(pItem);
    const dlg::FileStatusTexts status = dlg::ReadFileStatusTexts(
        pFile->m_strPath, ResourceText(dlg::IDS_FILE_SIZE, dlg::kFileSizeText));
    m_strName = pFile->m_strName;
    m_strSize = status.size;
    m_strLocation = pFile->m_strPath;
    m_strModified = status.modified;
    // Emptied first because the result of the lookup is not checked; the editor of the file shown
    // before must not remain.
    m_strOpenWith.Empty();
    FindEditorForFile(pFile->m_strPath, m_strOpenWith);
    m_bClassFile = pFile->IsZCF();
    // The presentation mark is not read for class files, whose check box MoveToControls hides. For
    // others a nonzero mark becomes 1.
    if (!m_bClassFile)
        m_nPresentationPage = pFile->m_dwPresentationPage != 0 ? 1 : 0;
    // Must come before the tip is filled, because the tip takes its line from the location control
    // and not from the member.
    MoveToControls();
    // The tip is null before OnInitDialog and after OnDestroy.
    if (m_pTip != nullptr) {
        m_pTip->Clear();
        m_pTip->AddLine(ControlText(IDC_LOCATION));
    }
    return TRUE;
}

void CPropertyNonZafFilePage::MoveToControls() {
    if (GetSafeHwnd() == nullptr)
        return;
    // Lasts until the function returns. OnPresentationClicked checks IsLoading, so a change to the
    // box made from here is not taken for a user's click.
    const Loading loading(this);
    ShowText(IDC_NAME, m_strName, 0);
    ShowText(IDC_SIZE, m_strSize, 0);
    ShowText(IDC_LOCATION, m_strLocation, 0);
    ShowText(IDC_MODIFIED, m_strModified, 0);
    ShowText(IDC_OPEN_WITH, m_strOpenWith, 0);
    if (CWnd* pCheck = GetDlgItem(IDC_PRESENTATION)) {
        pCheck->ShowWindow(m_bClassFile ? SW_HIDE : SW_SHOW);
        CheckDlgButton(IDC_PRESENTATION, m_nPresentationPage != 0 ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CPropertyNonZafFilePage::OnPresentationClicked() {
    if (IsLoading())
        return;
    // The box is an automatic one and has already flipped when the notice arrives, so this reads
    // the state the user asked for.
    m_nPresentationPage = IsDlgButtonChecked(IDC_PRESENTATION) == BST_CHECKED ? 1 : 0;
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(kBroadcastPropertiesCommand, m_nPresentationPage, FALSE);
    // The project view toggles the mark, or keeps it when the project may not change: the box
    // shows what the file now holds, so the next click asks for what it shows.
    LoadProjectSelection(*this);
}

// Receives moves over the page's bare surface; those over its texts come through
// PreTranslateMessage.
void CPropertyNonZafFilePage::OnMouseMove(UINT nFlags, CPoint point) {
    CProjectSelectionPage::OnMouseMove(nFlags, point);
    TrackPointer(point);
}

BOOL CPropertyNonZafFilePage::PreTranslateMessage(MSG* pMsg) {
    // Texts let the pointer through to the page, as Windows' plain statics do: a move over one
    // is the page's move.
    if (pMsg->message == WM_MOUSEMOVE && pMsg->hwnd != m_hWnd && ::IsChild(m_hWnd, pMsg->hwnd)) {
        // Sixteen characters are enough: "Static" needs seven with its terminator, and a longer
        // name that gets cut still does not match.
        char className[16] = {};
        ::GetClassName(pMsg->hwnd, className, sizeof className);
        if (CString(className).CompareNoCase("Static") == 0) {
            // The position is relative to the text's own window and has to be mapped to the page's
            // coordinates. In a text whose corner is at (100, 80), the point (5, 3) becomes (105,
            // 83).
            POINT point{GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)};
            ::MapWindowPoints(pMsg->hwnd, m_hWnd, &point, 1);
            TrackPointer(CPoint(point));
        }
    }
    // The move is only observed; the message still takes its normal course.
    return CProjectSelectionPage::PreTranslateMessage(pMsg);
}

// Notes when the pointer enters the location field and keeps the tip's anchor on the pointer.
// m_bEntered stays set after an entry, so further moves do not count as new ones until it is
// cleared.
void CPropertyNonZafFilePage::TrackPointer(CPoint point) {
    if (m_pTip == nullptr)
        return;
    m_pTip->SetAnchor(point);
    // Both coordinates must differ from the entry point. After an entry at (70, 52), a move to
    // (75, 52) keeps the flag and one to (75, 53) clears it. The same call then tests the field
    // again, so a pointer still inside is recorded as a new entry.
    if (m_bEntered && point.x != m_ptEntered.x && point.y != m_ptEntered.y)
        m_bEntered = FALSE;
    CWnd* pLocation = GetDlgItem(IDC_LOCATION);
    if (m_bEntered || pLocation == nullptr)
        return;
    CRect area;
    pLocation->GetWindowRect(&area);
    // GetWindowRect gives screen coordinates, while the point is in the page's.
    ScreenToClient(&area);
    if (!area.PtInRect(point))
        return;
    m_ptEntered = point;
    m_bEntered = TRUE;
    m_pTip->SetAnchor(m_ptEntered);
}

void CPropertyNonZafFilePage::OnNeedTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    auto* pRequest = reinterpret_cast<TOOLTIPTEXTA*>(pNMHDR);
    // The text is cut before it is copied into the request's fixed buffer. kTipTextLength has to
    // leave room there for the terminator added below.
    const CString text = m_strLocation.Left(kTipTextLength);
    std::memcpy(pRequest->szText, LPCSTR(text), static_cast<size_t>(text.GetLength()));
    pRequest->szText[text.GetLength()] = '\0';
    // Points at the request's own buffer, so the text does not depend on the local string, which
    // is gone on return.
    pRequest->lpszText = pRequest->szText;
    if (pResult != nullptr)
        *pResult = 0;
}

// The tip's window is destroyed while its object still exists, and the object is released after
// that. IsWindow covers a tip whose window was not created. Clearing m_bEntered lets a page that
// is created again start without an old entry.
void CPropertyNonZafFilePage::OnDestroy() {
    if (m_pTip != nullptr && ::IsWindow(m_pTip->GetSafeHwnd()))
        m_pTip->DestroyWindow();
    m_pTip.reset();
    m_bEntered = FALSE;
    CProjectSelectionPage::OnDestroy();
}

// --- Folder ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyFolderItemPage, CProjectSelectionPage)

CPropertyFolderItemPage::CPropertyFolderItemPage()
    : CProjectSelectionPage(kTemplate, kFolderCodes.data()) {
    res::RegisterDialogOnce(kTemplate, &kFolder);
}

// Refuses anything but a single folder and leaves the members unchanged then. The IsFolder test
// also justifies the cast made for the count.
BOOL CPropertyFolderItemPage::SetItems(CProjectItemList* pItems) {
    CProjectItem* pItem = SingleItem(pItems);
    if (pItem == nullptr || !pItem->IsFolder())
        return FALSE;
    editable = FALSE;
    m_strFolderName = pItem->m_strName;
    m_strCount = Decimal(dlg::CountFolderItems(*static_cast<CProjectItemFolder*>(pItem)));
    MoveToControls();
    return TRUE;
}

void CPropertyFolderItemPage::MoveToControls() {
    ShowText(IDC_FOLDER_NAME, m_strFolderName, 0);
    ShowText(IDC_COUNT, m_strCount, 0);
}

// --- Project-wide pages -------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CProjectWidePage, CProjectSelectionPage)

CProjectWidePage::CProjectWidePage(UINT nTemplate, const UINT* codes, UINT reloadCode)
    : CProjectSelectionPage(nTemplate, codes), m_reloadCode(reloadCode) {}

// Which item is selected does not matter, only that there is exactly one; the contents come from
// the project through the derived page's LoadFromProject.
BOOL CProjectWidePage::SetItems(CProjectItemList* pItems) {
    if (SingleItem(pItems) == nullptr)
        return FALSE;
    LoadFromProject();
    return TRUE;
}

// The reload does not use up the code: the base still receives it, after the members have been
// refreshed.
LRESULT CProjectWidePage::OnBroadcast(UINT code, LPARAM data) {
    if (code == m_reloadCode)
        LoadFromProject();
    return CProjectSelectionPage::OnBroadcast(code, data);
}

// --- Project root ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyRootItemPage, CProjectWidePage)

CPropertyRootItemPage::CPropertyRootItemPage()
    : CProjectWidePage(kTemplate, kRootCodes.data(), kBroadcastProjectSaved) {
    res::RegisterDialogOnce(kTemplate, &kRoot);
}

void CPropertyRootItemPage::LoadFromProject() {
    CProjectView* pView = WorkspaceProjectView();
    if (pView == nullptr)
        return;
    CProjectDocument& project = pView->GetDocument();
    // The size text is not used on this page, so an empty format is passed.
    const dlg::FileStatusTexts status = dlg::ReadFileStatusTexts(project.GetPathName(), "");
    // If the project's file cannot be read, the last known time stays, while the count and the
    // title are still updated.
    if (status.readable)
        m_strModified = status.modified;
    m_strCount = Decimal(dlg::CountProjectItems(*project.GetRootFolder()));
    m_strProjectName = project.GetTitle();
    MoveToControls();
}

void CPropertyRootItemPage::MoveToControls() {
    ShowText(IDC_PROJECT_NAME, m_strProjectName, 0);
    ShowText(IDC_COUNT, m_strCount, 0);
    ShowText(IDC_MODIFIED, m_strModified, 0);
}

// --- Project Advanced --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CPropertyProjectAdvPage, CProjectWidePage)

BEGIN_MESSAGE_MAP(CPropertyProjectAdvPage, CProjectWidePage)
ON_BN_CLICKED(CPropertyProjectAdvPage::IDC_MODIFY, &CPropertyProjectAdvPage::OnModify)
END_MESSAGE_MAP()

CPropertyProjectAdvPage::CPropertyProjectAdvPage()
    : CProjectWidePage(kTemplate, kAdvancedCodes.data(), kBroadcastProjectSignatureModified) {
    res::RegisterDialogOnce(kTemplate, &kAdvanced);
}

// Also runs when the signature broadcast arrives. Without a project view the page keeps its
// present texts.
void CPropertyProjectAdvPage::LoadFromProject() {
    CProjectView* pView = WorkspaceProjectView();
    if (pView == nullptr)
        return;
    m_strSignature = pView->GetDocument().GetSignature();
    m_strProjectName = pView->GetDocument().GetTitle();
    MoveToControls();
}

void CPropertyProjectAdvPage::MoveToControls() {
    ShowText(IDC_PROJECT_NAME, m_strProjectName, 0);
    ShowText(IDC_SIGNATURE, m_strSignature, 0);
}

// The button needs an editable page, a project view and that view's consent. The null test has to
// stand before the call through the pointer.
void CPropertyProjectAdvPage::UpdateControlStates() {
    CProjectView* pView = WorkspaceProjectView();
    EnableControl(IDC_MODIFY, editable && pView != nullptr && pView->CanModifySignature());
}

// The project view carries out the command, and SendMessage returns when it has finished. Nothing
// is read back here: the page takes a new signature when kBroadcastProjectSignatureModified
// reaches OnBroadcast.
void CPropertyProjectAdvPage::OnModify() {
    if (CProjectView* pView = WorkspaceProjectView())
        pView->SendMessage(WM_COMMAND, ID_PROJECT_AST_SIGNATURE, 0);
}
