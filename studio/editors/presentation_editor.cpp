/*
 * Edits which page a presentation action shows and whether that page lies beside the file or under
 * another server path. SetAction loads the controls from the TPresentationSpecification with
 * m_bLoading raised, typing and picking write back through the notice handlers, and SaveAction
 * writes page, path and choice from the controls. The page list is a separate concern: it is
 * merged from the open project's files at the start and again on project broadcasts, for which the
 * view registers in OnInitialUpdate and unregisters in OnDestroy. m_pSearchStart remembers which
 * of the two text fields had the focus last, for the search.
 */
#include "studio/editors/presentation_editor.h"

#include "model/presentation_action.h"
#include "model/property_search.h"
#include "platform/afx/afx_message_box.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/ddx.h"
#include "platform/core/resources.h"
#include "platform/win32/messages.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/editors/action_item.h"
#include "studio/editors/property_match.h"
#include "studio/services/application_services.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/registry_values.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/project_item.h"

namespace sh = corvane::shell;

namespace {

using Editor = CPresentationActionWindow;

// WS_GROUP on the first radio button opens the group that the second one belongs to, so the two
// switch each other off; they have to stay adjacent in this order. The path edit has ES_NOHIDESEL
// so that a found text stays visibly selected while another window has the focus. The combo box
// has no CBS_SORT, which OnPageSelected relies on.
const corvane::res::DialogItemTemplate kItems[] = {
    {"STATIC", Editor::IDC_PAGE_LABEL, "&Presentation Page:", 7, 7, 80, 8,
     WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
    {"COMBOBOX", Editor::IDC_PAGES, "", 7, 17, 80, 80,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0},
    {"BUTTON", Editor::IDC_BROWSE, "&Browse...", 90, 16, 40, 14,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0},
    {"BUTTON", Editor::IDC_SERVER_GROUP, "Path to page on server", 7, 34, 123, 38,
     WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0},
    {"BUTTON", Editor::IDC_SAME_PLACE, "&Same as this file", 13, 45, 80, 10,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0},
    {"BUTTON", Editor::IDC_OTHER_PLACE, "&Other:", 13, 57, 35, 10,
     WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0},
    {"EDIT", Editor::IDC_SERVER_PATH, "", 50, 56, 75, 12,
     WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL, 0},
};
// The size leaves 4 units beyond the server group: 7 + 123 + 4 gives 134, and 34 + 38 + 4 gives
// 76.
const corvane::res::DialogTemplate kForm = {0, 0, 134, 76, WS_CHILD, 0, "", nullptr, 0, kItems};

// Each description is followed by its patterns, separated by bars, and a double bar ends the list.
// The first pair is the one the dialog opens with.
constexpr char kPageFilter[] =
    "HTML Files (*.html;*.htm;*.zml;*.wml;*.xml;*.inc;*.txt)|*.html;*.htm;*.zml;*.wml;*.xml;"
    "*.inc;*.txt|All Files (*.*)|*.*||";
constexpr char kUnstorableName[] =
    "The name of the chosen file has characters that an application file cannot hold. Rename "
    "the file or choose another one.";

// RegisterCodes gets no count, so the closing 0 has to stay last. A code added here also needs its
// case in OnBroadcast, which ignores the ones it does not know.
const UINT kProjectCodes[] = {kBroadcastProjectOpened, kBroadcastProjectItemsAdded,
                              kBroadcastProjectItemsDeleted, kBroadcastProjectItemChanged, 0};

// The file name of a project path, whichever separator it uses.
CString NameOfPath(const CString& path) {
    // ReverseFind gives -1 for a separator that does not occur, so the larger value is the last
    // separator of either kind. For pages/a\b.htm the positions are 5 and 7, and Mid(8) gives
    // b.htm. Without a separator Mid(0) returns the whole path; a path ending in one gives an
    // empty name.
    const int cut = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    return path.Mid(cut + 1);
}

TPresentationSpecification* PresentationOf(CActionItem* pItem) {
    // Gives null for no item and for an item of another kind alike, so callers need a single test.
    return pItem != nullptr ? dynamic_cast<TPresentationSpecification*>(pItem->GetSpecification())
                            : nullptr;
}

sh::CWorkspaceWindowBase* Workspace() {
    // Null when there are no main frame services or no workspace window; the page list then simply
    // gets nothing from a project.
    sh::CMainFrameServices* pMain = sh::MainFrameServices();
    return pMain != nullptr ? pMain->GetWorkspaceWindow() : nullptr;
}

}  // namespace

IMPLEMENT_DYNCREATE(CPresentationActionWindow, CActionWindow)

BEGIN_MESSAGE_MAP(CPresentationActionWindow, CActionWindow)
ON_WM_SIZE()
ON_WM_DESTROY()
ON_MESSAGE(BroadcastMessage, &CPresentationActionWindow::OnBroadcast)
ON_BN_CLICKED(CPresentationActionWindow::IDC_SAME_PLACE,
              &CPresentationActionWindow::OnSamePlaceClicked)
ON_BN_CLICKED(CPresentationActionWindow::IDC_OTHER_PLACE,
              &CPresentationActionWindow::OnOtherPlaceClicked)
ON_EN_CHANGE(CPresentationActionWindow::IDC_SERVER_PATH,
             &CPresentationActionWindow::OnServerPathChanged)
ON_CBN_SELCHANGE(CPresentationActionWindow::IDC_PAGES, &CPresentationActionWindow::OnPageSelected)
ON_CBN_EDITCHANGE(CPresentationActionWindow::IDC_PAGES, &CPresentationActionWindow::OnPageEdited)
ON_EN_SETFOCUS(CPresentationActionWindow::IDC_SERVER_PATH,
               &CPresentationActionWindow::OnServerPathFocus)
ON_CBN_SETFOCUS(CPresentationActionWindow::IDC_PAGES, &CPresentationActionWindow::OnPagesFocus)
ON_BN_CLICKED(CPresentationActionWindow::IDC_BROWSE, &CPresentationActionWindow::OnBrowse)
END_MESSAGE_MAP()

CPresentationActionWindow::CPresentationActionWindow()
    : CActionWindow(corvane::res::RegisterDialogOnce(Editor::kFormTemplate, &kForm)) {}

void CPresentationActionWindow::DoDataExchange(CDataExchange* pDX) {
    CActionWindow::DoDataExchange(pDX);
    // Only attaches the controls. Their values are read and set directly by the methods below, so
    // no length check takes place here.
    DDX_Control(pDX, IDC_SERVER_PATH, m_serverPath);
    DDX_Control(pDX, IDC_PAGES, m_pages);
    DDX_Control(pDX, IDC_OTHER_PLACE, m_otherPlace);
    DDX_Control(pDX, IDC_SAME_PLACE, m_samePlace);
}

// --- Loading and writing back ------------------------------------------------------------------

void CPresentationActionWindow::OnInitialUpdate() {
    CActionWindow::OnInitialUpdate();
    // The form has nothing to give more height to: the frame keeps the height it opens with.
    SizeParentFrame(CPoint(360, 165), CPoint(-1, 165), CPoint(360, 165));
    // The view hands out its own pointer here, which OnDestroy has to take back.
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->RegisterCodes(this, kProjectCodes);
    // A neutral state until SetAction shows the action's own choice.
    m_otherPlace.SetCheck(BST_UNCHECKED);
    m_samePlace.SetCheck(BST_CHECKED);
    FillPagesFromProject();
    m_pages.SetCurSel(0);
    m_serverPath.Initialize();
    m_pages.Initialize();
}

void CPresentationActionWindow::SetAction(CActionItem* pItem, void* pItemList) {
    CActionWindow::SetAction(pItem, pItemList);
    TPresentationSpecification* pSpecification = PresentationOf(pItem);
    if (pSpecification == nullptr || GetSafeHwnd() == nullptr)
        return;
    // Setting the path's text raises EN_CHANGE, and without the flag OnServerPathChanged would
    // write it back and mark the action modified on mere opening.
    m_bLoading = TRUE;
    m_serverPath.SetWindowText(ToCString(pSpecification->GetServerPath()));
    const CString page = ToCString(pSpecification->GetPagePath());
    // A page unknown to the project is added to the list so that it can be selected like the
    // others. An empty page is not added: the index stays CB_ERR, SetCurSel then removes the
    // selection, and the box's text is set by hand.
    int index = FindPage(page);
    if (index == CB_ERR && !page.IsEmpty())
        index = AddPage(page);
    m_pages.SetCurSel(index);
    if (index == CB_ERR)
        m_pages.SetWindowText(page);
    const BOOL other = pSpecification->GetUseOther() ? TRUE : FALSE;
    m_otherPlace.SetCheck(other ? BST_CHECKED : BST_UNCHECKED);
    m_samePlace.SetCheck(other ? BST_UNCHECKED : BST_CHECKED);
    // The path can be typed only while the other place is chosen; the two click handlers keep the
    // same rule.
    m_serverPath.EnableWindow(other);
    m_pages.SetFocus();
    UpdateData(FALSE);
    m_bLoading = FALSE;
}

void CPresentationActionWindow::SaveAction() {
    TPresentationSpecification* pSpecification = PresentationOf(m_pActionItem);
    if (pSpecification == nullptr || GetSafeHwnd() == nullptr)
        return;
    UpdateData(TRUE);
    CString text;
    m_serverPath.GetWindowText(text);
    pSpecification->SetServerPath(ToCText(text));
    // A selected entry goes before the box's text; with none selected, the typed text is the page.
    const int selected = m_pages.GetCurSel();
    if (selected != CB_ERR)
        m_pages.GetLBText(selected, text);
    else
        m_pages.GetWindowText(text);
    pSpecification->SetPagePath(ToCText(text));
    pSpecification->SetUseOther(m_otherPlace.GetCheck() == BST_CHECKED);
    CActionWindow::SaveAction();
}

void CPresentationActionWindow::GetPageEntries(CStringArray& entries) const {
    // The caller's array is replaced, and the entries come in the order of the list.
    entries.RemoveAll();
    for (int i = 0; i < m_pages.GetCount(); ++i) {
        CString entry;
        m_pages.GetLBText(i, entry);
        entries.Add(entry);
    }
}

// --- The page list -----------------------------------------------------------------------------

int CPresentationActionWindow::FindPage(const CString& name) const {
    // An empty name counts as not found, which is why callers about to add a missing name test for
    // emptiness themselves. FindStringExact compares whole entries without regard to letter case,
    // so Index.htm finds index.htm, and a start of -1 searches the whole list.
    if (name.IsEmpty())
        return CB_ERR;
    return m_pages.FindStringExact(-1, name);
}

int CPresentationActionWindow::AddPage(const CString& name) {
    return m_pages.AddString(name);
}

void CPresentationActionWindow::FillPagesFromProject() {
    sh::CWorkspaceWindowBase* pWorkspace = Workspace();
    // The combo box has to exist as a window before it can be searched or filled.
    if (pWorkspace == nullptr || m_pages.GetSafeHwnd() == nullptr)
        return;
    CStringList paths;
    pWorkspace->CollectItemPaths(kProjectKindAnyFile, -1, FALSE, TRUE, paths);
    // Merges and never clears, so names that came from an action or from typing survive a project
    // broadcast. The list holds bare names: a/index.htm and b/index.htm share the one entry
    // index.htm.
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
        const CString name = NameOfPath(paths.GetNext(pos));
        if (!name.IsEmpty() && FindPage(name) == CB_ERR)
            AddPage(name);
    }
}

void CPresentationActionWindow::RemoveProjectPages(const CProjectItem* pItem) {
    if (pItem == nullptr)
        return;
    // A folder is deleted as one item, so its files are found by descending through its children;
    // nested folders are handled by the same call. Items that are neither folder nor file have no
    // entry to remove.
    if (pItem->IsFolder()) {
        const auto* pFolder = static_cast<const CProjectItemFolder*>(pItem);
        for (POSITION pos = pFolder->m_children.GetHeadPosition(); pos != nullptr;)
            RemoveProjectPages(pFolder->m_children.GetNext(pos));
        return;
    }
    if (!pItem->IsFile())
        return;
    const int index = FindPage(pItem->m_strName);
    if (index != CB_ERR)
        m_pages.DeleteString(static_cast<UINT>(index));
}

LRESULT CPresentationActionWindow::OnBroadcast(WPARAM code, LPARAM data) {
    switch (code) {
        case kBroadcastProjectOpened:
        case kBroadcastProjectItemsAdded:
        case kBroadcastProjectItemChanged:
            FillPagesFromProject();
            break;
        case kBroadcastProjectItemsDeleted:
            // Only for this code is data read as a project item, and it is used during the call
            // alone, so the sender must keep the item and its children alive until the broadcast
            // returns.
            RemoveProjectPages(reinterpret_cast<const CProjectItem*>(data));
            break;
        default:
            break;
    }
    return 0;
}

// --- Control notifications ---------------------------------------------------------------------

void CPresentationActionWindow::OnSamePlaceClicked() {
    UpdateData(FALSE);
    TPresentationSpecification* pSpecification = PresentationOf(m_pActionItem);
    // While SetAction loads, or without a presentation bound, the click changes neither the action
    // nor the path box.
    if (m_bLoading || pSpecification == nullptr)
        return;
    pSpecification->SetServerPath(CText(""));
    pSpecification->SetUseOther(m_otherPlace.GetCheck() == BST_CHECKED);
    SetModified();
    m_serverPath.EnableWindow(FALSE);
}

void CPresentationActionWindow::OnOtherPlaceClicked() {
    UpdateData(FALSE);
    TPresentationSpecification* pSpecification = PresentationOf(m_pActionItem);
    if (m_bLoading || pSpecification == nullptr)
        return;
    // An automatic radio button has switched already when BN_CLICKED arrives, so the check state
    // read here is the new one.
    pSpecification->SetUseOther(m_otherPlace.GetCheck() == BST_CHECKED);
    SetModified();
    m_serverPath.EnableWindow(TRUE);
}

void CPresentationActionWindow::OnServerPathChanged() {
    UpdateData(FALSE);
    TPresentationSpecification* pSpecification = PresentationOf(m_pActionItem);
    if (m_bLoading || pSpecification == nullptr)
        return;
    CString text;
    m_serverPath.GetWindowText(text);
    // Stored at every change of the text, so the action follows the typing character by character.
    pSpecification->SetServerPath(ToCText(text));
    SetModified();
}

void CPresentationActionWindow::OnPageSelected() {
    UpdateData(FALSE);
    TPresentationSpecification* pSpecification = PresentationOf(m_pActionItem);
    if (m_bLoading || pSpecification == nullptr)
        return;
    CString text;
    const int selected = m_pages.GetCurSel();
    if (selected != CB_ERR) {
        // A name typed before the choice stays on the list.
        CString typed;
        // At CBN_SELCHANGE the edit part still shows the text from before the pick; this is the
        // last moment to get hold of a typed name, which the pick is about to replace.
        m_pages.GetWindowText(typed);
        if (!typed.IsEmpty() && FindPage(typed) == CB_ERR)
            AddPage(typed);
        // The index taken before AddPage is still right because the unsorted list grows at its
        // end. With 3 entries and entry 1 picked, the typed name goes to index 3 and entry 1 is
        // still the pick; in a sorted list it could have moved.
        m_pages.GetLBText(selected, text);
    } else {
        m_pages.GetWindowText(text);
    }
    pSpecification->SetPagePath(ToCText(text));
    SetModified();
}

void CPresentationActionWindow::OnPageEdited() {
    UpdateData(FALSE);
    TPresentationSpecification* pSpecification = PresentationOf(m_pActionItem);
    if (m_bLoading || pSpecification == nullptr)
        return;
    CString text;
    m_pages.GetWindowText(text);
    // The typed text goes into the action but not into the list, which would otherwise collect an
    // entry for every keystroke.
    pSpecification->SetPagePath(ToCText(text));
    SetModified();
}

void CPresentationActionWindow::OnServerPathFocus() {
    m_pSearchStart = &m_serverPath;
    // A start of -1 removes the selection, so the field left behind does not keep a highlight next
    // to the one now in use. OnPagesFocus does the same the other way round.
    m_pages.SetEditSel(-1, 0);
}

void CPresentationActionWindow::OnPagesFocus() {
    m_pSearchStart = &m_pages;
    m_serverPath.SetSel(-1, 0);
    m_serverPath.SendMessage(EM_SCROLLCARET);
}

void CPresentationActionWindow::OnBrowse() {
    CFileDialog dialog(TRUE, "htm", nullptr,
                       OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, kPageFilter, this);
    CString lastDirectory;
    LoadLastDirectory(lastDirectory);
    // The dialog structure only points at the string's buffer, so lastDirectory has to live until
    // DoModal has returned.
    if (!lastDirectory.IsEmpty())
        dialog.m_ofn.lpstrInitialDir = lastDirectory;
    // A cancelled dialog and a failed one both end here; CommDlgExtendedError tells them apart,
    // being 0 after a cancel, and has to be asked before another common dialog runs.
    if (dialog.DoModal() != IDOK) {
        // The action and the project keep names in the program's code page only.
        if (CommDlgExtendedError() == FNERR_INVALIDFILENAME)
            AfxMessageBox(kUnstorableName, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const CString path = dialog.GetPathName();
    SaveLastDirectory(path);
    // The list and the action work with the bare name, while the project below is given the full
    // path.
    const CString name = NameOfPath(path);
    int index = FindPage(name);
    if (index == CB_ERR)
        index = AddPage(name);
    m_pages.SetCurSel(index);

    sh::CWorkspaceWindowBase* pWorkspace = Workspace();
    // An empty project path means that no project is there to add to. A path already collected is
    // not added twice, and the project is saved only when the file was really added.
    if (pWorkspace != nullptr && !pWorkspace->GetProjectPath().IsEmpty()) {
        CStringList paths;
        pWorkspace->CollectItemPaths(kProjectKindAnyFile, -1, FALSE, TRUE, paths);
        if (paths.Find(path) == nullptr && pWorkspace->AddFileToProject(path))
            pWorkspace->SaveProject();
    }
    SetModified();
}

// --- Find and replace --------------------------------------------------------------------------

BOOL CPresentationActionWindow::GetFindStart(CActionMatch& match, BOOL bFlag) {
    // Until one of the fields has had the focus, the search begins in the page box.
    if (m_pSearchStart == nullptr)
        m_pSearchStart = &m_pages;
    // GetEditSel packs both ends of the selection into one value, the start in the low word: a
    // selection from 3 to 7 gives 3 here.
    int start = LOWORD(m_pages.GetEditSel());
    int property = TPresentationSpecification::kPropertyPagePath;
    // With bFlag set the search begins in the page even if the path had the focus last. Property
    // and start must change together, or the position would refer to the other field's text.
    if (!bFlag && m_pSearchStart == &m_serverPath) {
        int end = 0;
        m_serverPath.GetSel(start, end);
        property = TPresentationSpecification::kPropertyServerPath;
    }
    match.SetLocation(property, -1);
    match.SetRange(start, 0);
    return TRUE;
}

// A match without a text control in this form leaves both selections untouched.
void CPresentationActionWindow::ShowMatch(const CActionMatch& match) {
    // The page and the path are alternatives: only the one with the match keeps a selection.
    if (corvane::editors::MatchTextControl(*this, MatchRow(match)) != nullptr)
        corvane::editors::SelectMatchTextAlone(*this, kKindPresentation, match);
}

// --- Window ------------------------------------------------------------------------------------

void CPresentationActionWindow::OnSize(UINT nType, int cx, int cy) {
    CFormView::OnSize(nType, cx, cy);
    // WM_SIZE can come before the controls are attached, when there is nothing to place yet.
    if (m_pages.GetSafeHwnd() == nullptr)
        return;
    const BOOL large = IsLargeDialogFont();
    const int m = large ? 11 : 9;
    const int g = large ? 6 : 5;
    CRect client;
    GetClientRect(&client);
    // Each rectangle is filled as its control is placed, and the next position is reckoned from
    // it. The calls therefore have to keep this order, and the layout stops at the first control
    // that cannot be placed.
    CRect label, combo, browse, group, same, other, edit;
    CRect browseNow;
    // Measured before anything is placed, since the combo box gets the width the button leaves
    // over. Only the width is used, so screen coordinates do no harm.
    if (CWnd* pBrowse = GetDlgItem(IDC_BROWSE))
        pBrowse->GetWindowRect(&browseNow);
    if (!PlaceControl(IDC_PAGE_LABEL, label, CPoint(m, m), 0, 0))
        return;
    // In a client area 360 wide with the ordinary font and a button of 60, the box gets 360 - 18 -
    // 60 - 5 = 277 and ends at 286. The button then runs from 291 to 351, which leaves the margin
    // of 9.
    if (!PlaceControl(IDC_PAGES, combo, CPoint(m, label.bottom + g),
                      client.Width() - 2 * m - browseNow.Width() - g, 0))
        return;
    if (!PlaceControl(IDC_BROWSE, browse, CPoint(combo.right + g, combo.top), 0, 0))
        return;
    if (!PlaceControl(IDC_SERVER_GROUP, group, CPoint(m, browse.bottom + g), client.Width() - 2 * m,
                      large ? 88 : 70))
        return;
    if (!PlaceControl(IDC_SAME_PLACE, same, CPoint(group.left + m, group.top + (large ? 21 : 17)),
                      0, 0))
        return;
    if (!PlaceControl(IDC_OTHER_PLACE, other, CPoint(group.left + m, same.bottom + g), 0, 0))
        return;
    // The path ends one margin inside the group's right edge: at 342 in that same width of 360,
    // where the group ends at 351.
    PlaceControl(IDC_SERVER_PATH, edit, CPoint(other.right + g, other.top),
                 client.right - 2 * m - (other.right + g), 0);
}

void CPresentationActionWindow::OnDestroy() {
    CActionWindow::OnDestroy();
    // Without this the broadcaster would keep a pointer to a view that is about to go and send it
    // the next project change.
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Unregister(this);
}
