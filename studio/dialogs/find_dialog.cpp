/*
 * Runs the modeless Find dialog: it works out from the active view and the focus what to search,
 * offers the scopes that fit and starts each search. RefreshTarget records the target and ends in
 * UpdateScopeControls, which picks the scope, resets the position and fills the controls.
 * OnFindNext gives the pattern to m_engine and lets SearchInScope run the search for the scope;
 * m_bRestart tells afterwards whether the end was reached. The search text is shared with the
 * program through the main frame services. Targets can vanish between two searches, so they are
 * kept with their window handles or dropped through ForgetTarget and ForgetActionItem.
 */
#include "studio/dialogs/find_dialog.h"

#include <vector>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/combo_box.h"
#include "platform/afx/ddx.h"
#include "platform/afx/edit_view.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/rich_edit_view.h"
#include "platform/core/resources.h"
#include "platform/win32/message_box.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/dialogs/core/find_rules.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_window.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/result_html_views.h"
#include "studio/services/application_services.h"
#include "studio/services/dialog_layout.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/text_conversion.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;
namespace shell = corvane::shell;

namespace {

constexpr char kPositionValue[] = "FindDlgPos";
constexpr char kFindHistory[] = "FindStrings";
constexpr UINT kStatic = static_cast<UINT>(IDC_STATIC);

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kCheck = kTab | BS_AUTOCHECKBOX;
// No WS_TABSTOP here: only the first button of the radio group adds it, and the arrow keys move
// within the group.
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;

using D = CFindDialog;

// The order matters. The "Find:" label has to stand directly before the combo box, because the
// mnemonic of a static control moves the focus to the next control. WS_GROUP on "Current window"
// opens the radio group and WS_GROUP on "Start at top" ends it; without the second one the group
// would run on into the controls that follow.
const res::DialogItemTemplate kFindItems[] = {
    {"STATIC", kStatic, "Fi&nd:", 7, 9, 24, 8, kChild, 0},
    {"COMBOBOX", D::IDC_FIND_TEXT, "", 32, 7, 134, 80,
     kTab | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 0},
    {"BUTTON", D::IDC_MATCH_CASE, "Match &case", 7, 28, 90, 10, kCheck, 0},
    {"BUTTON", D::IDC_REGULAR_EXPRESSION, "&Regular expression", 7, 42, 90, 10, kCheck, 0},
    {"BUTTON", kStatic, "Fin&d in", 100, 26, 125, 70, kChild | BS_GROUPBOX, 0},
    {"BUTTON", D::IDC_CURRENT_WINDOW, "Current &window", 106, 38, 110, 10,
     kRadio | WS_GROUP | WS_TABSTOP, 0},
    {"BUTTON", D::IDC_CURRENT_FILE, "Current Fil&e", 106, 52, 110, 10, kRadio, 0},
    {"BUTTON", D::IDC_CURRENT_METHOD, "Current &Method", 106, 66, 110, 10, kRadio, 0},
    {"BUTTON", D::IDC_ALL_FILES, "All files in &project", 106, 80, 110, 10, kRadio, 0},
    {"BUTTON", D::IDC_START_AT_TOP, "&Start at top", 7, 104, 90, 10, kCheck | WS_GROUP, 0},
    {"BUTTON", D::IDC_FIND_NEXT, "&Find Next", 175, 7, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "&Cancel", 175, 25, 50, 14, kTab, 0},
};
const res::DialogTemplate kFindTemplate = {
    0, 0, 232, 126, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, "Find",
    "MS Sans Serif", 8, kFindItems};

// Null while there is no main window or when it is not a frame window, so callers have to test the
// result.
CFrameWnd* MainFrame() {
    CWnd* pMain = AfxGetMainWnd();
    return pMain != nullptr ? dynamic_cast<CFrameWnd*>(pMain) : nullptr;
}

// Null when the window that encloses pWnd is not a CActionWindow; the result of the lookup is
// narrowed by the cast.
CActionWindow* EnclosingEditor(CWnd* pWnd) {
    return dynamic_cast<CActionWindow*>(FindParentActionWindow(pWnd));
}

}  // namespace

// Match case and Regular expression have no handler: their ticks reach the members with the next
// UpdateData(TRUE), at the latest when Find Next is pressed.
BEGIN_MESSAGE_MAP(CFindDialog, CDialog)
ON_BN_CLICKED(CFindDialog::IDC_FIND_NEXT, &CFindDialog::OnFindNext)
ON_BN_CLICKED(CFindDialog::IDC_CURRENT_WINDOW, &CFindDialog::OnCurrentWindow)
ON_BN_CLICKED(CFindDialog::IDC_CURRENT_FILE, &CFindDialog::OnCurrentFile)
ON_BN_CLICKED(CFindDialog::IDC_CURRENT_METHOD, &CFindDialog::OnCurrentMethod)
ON_BN_CLICKED(CFindDialog::IDC_ALL_FILES, &CFindDialog::OnAllFilesInProject)
ON_BN_CLICKED(CFindDialog::IDC_START_AT_TOP, &CFindDialog::OnStartAtTop)
ON_CBN_EDITCHANGE(CFindDialog::IDC_FIND_TEXT, &CFindDialog::OnFindTextChange)
ON_CBN_SELCHANGE(CFindDialog::IDC_FIND_TEXT, &CFindDialog::OnFindTextSelect)
ON_WM_DESTROY()
ON_WM_ACTIVATE()
END_MESSAGE_MAP()

// --- Lifetime ------------------------------------------------------------------------------------

CFindDialog::CFindDialog(CWnd* parent) : CDialog(IDD, parent) {
    // The template is built in code, so it has to be registered under IDD before Open creates the
    // window from it.
    res::RegisterDialogOnce(IDD, &kFindTemplate);
    Open(IDD, parent);
}

// For a dialog with another template, which must be registered before this runs. The window is
// created inside this constructor, so overrides of a derived class are not reached by the messages
// of the creation, OnInitDialog included.
CFindDialog::CFindDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {
    Open(templateId, parent);
}

CFindDialog::~CFindDialog() = default;

void CFindDialog::Open(UINT templateId, CWnd* parent) {
    // Has to come before Create, which runs OnInitDialog and with it RefreshTarget; both already
    // read the scope and the window pointers.
    ResetState();
    if (Create(templateId, parent))
        ShowWindow(SW_SHOW);
}

// Puts the search at its beginning: no scope, no target, no match, and both indexes at -1, which
// stands for "before the first". kScopeNone is also what ChooseScope receives as the previous
// scope at the first refresh.
void CFindDialog::ResetState() {
    m_nMatchCase = 0;
    m_nStartAtTop = 1;
    m_nRegularExpression = 0;
    m_strFindText.Empty();
    m_nScope = dlg::kScopeNone;
    m_pTargetEditor = nullptr;
    m_pTargetTextView = nullptr;
    m_pTargetDocument = nullptr;
    SetShownWindow(nullptr, kShownNone);
    m_bFound = FALSE;
    m_bReplaceAll = FALSE;
    m_nActionIndex = -1;
    m_nFileIndex = -1;
    m_bRestart = TRUE;
    m_pCurrentItem = nullptr;
    m_pLastMatchedItem = nullptr;
    m_pSecondShownWindow = nullptr;
    m_bOpenedByWalk = FALSE;
    m_bReplacePending = FALSE;
}

// The dialog is modeless, so it is destroyed rather than ended; the base class would call
// EndDialog, which only hides a modeless window and would leave the object alive.
void CFindDialog::OnCancel() { DestroyWindow(); }

// Last call for the window. The object deletes itself here, so it must be created with new and
// nobody else may delete it.
void CFindDialog::PostNcDestroy() {
    if (CFrameWnd* pMain = MainFrame()) {
        CFrameWnd* pFrame = pMain->GetActiveFrame();
        if (CView* pView = pFrame != nullptr ? pFrame->GetActiveView() : nullptr)
            pView->SetFocus();
    }
    // Told before the delete, while the pointer is still valid, so that the services can let go of
    // the dialog.
    if (shell::CMainFrameServices* pMain = shell::MainFrameServices())
        pMain->OnSearchDialogClosed(this);
    delete this;
}

// Position and history are saved here because the dialog and its child controls still exist during
// WM_DESTROY; in PostNcDestroy the combo box could no longer be read.
void CFindDialog::OnDestroy() {
    CRect rect;
    GetWindowRect(&rect);
    CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
        .SetDword("", kPositionValue, dlg::PackPosition(rect.left, rect.top));
    SaveHistory(kFindHistory, IDC_FIND_TEXT);
    CDialog::OnDestroy();
}

// To be called when a window goes away. One window can fill several roles at once, for example
// text target and shown window, so every member is compared instead of stopping at the first hit.
void CFindDialog::ForgetTarget(CWnd* pWnd) {
    if (pWnd == nullptr)
        return;
    if (pWnd == m_pTargetEditor)
        m_pTargetEditor = nullptr;
    if (pWnd == m_pTargetTextView)
        m_pTargetTextView = nullptr;
    if (pWnd == m_pTextWindow)
        m_pTextWindow = nullptr;
    // The current item belongs to the walk through this window, so it goes with it.
    if (pWnd == m_pActionsWindow) {
        m_pActionsWindow = nullptr;
        m_pCurrentItem = nullptr;
    }
    if (pWnd == m_pShownWindow)
        SetShownWindow(nullptr, kShownNone);
    if (pWnd == m_pSecondShownWindow)
        m_pSecondShownWindow = nullptr;
}

void CFindDialog::ForgetActionItem(CActionItem* pItem) {
    if (pItem == nullptr)
        return;
    if (m_pLastMatchedItem == pItem)
        m_pLastMatchedItem = nullptr;
    if (m_pPassedItem == pItem)
        m_pPassedItem = nullptr;
    // The walk would go on inside an item that no longer exists: it starts at its action again.
    if (m_pCurrentItem == pItem) {
        m_pCurrentItem = nullptr;
        m_bRestart = TRUE;
    }
}

// Tells whether a remembered window still exists without dereferencing pWnd, which may be stale.
// The handle alone is not enough, since Windows can reuse its value: if the handle now belongs to
// another object, the permanent map returns a different pointer and the answer is FALSE.
BOOL CFindDialog::IsLive(CWnd* pWnd, HWND hWnd) {
    return pWnd != nullptr && hWnd != nullptr && ::IsWindow(hWnd) &&
           CWnd::FromHandlePermanent(hWnd) == pWnd;
}

// Keeps pointer, handle and kind in step. Without a window the kind falls back to kShownNone,
// except for kShownProperties, which is valid without one: (nullptr, kShownProperties) keeps its
// kind although ShownWindow() then returns null.
void CFindDialog::SetShownWindow(CWnd* pWnd, ShownKind kind) {
    m_pShownWindow = pWnd;
    m_hShownWindow = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
    m_shownKind = pWnd != nullptr || kind == kShownProperties ? kind : kShownNone;
}

CWnd* CFindDialog::ShownWindow() const {
    return IsLive(m_pShownWindow, m_hShownWindow) ? m_pShownWindow : nullptr;
}

CActionsWindow* CFindDialog::ActionsWindow() const {
    return IsLive(m_pActionsWindow, m_hActionsWindow) ? m_pActionsWindow : nullptr;
}

// Says only that a target was recorded, not that its window still exists; that question is for
// IsLive.
BOOL CFindDialog::HasTarget() const {
    return m_pTargetEditor != nullptr || m_pTargetTextView != nullptr ||
           m_pTargetDocument != nullptr;
}

// --- Opening, activation, data ------------------------------------------------------------------

BOOL CFindDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    DWORD stored = 0;
    CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).GetDword("", kPositionValue, 0, &stored);
    CPoint topLeft;
    // Without a usable stored position the dialog stays where Create put it. Only the corner is
    // restored: width and height come from the current rectangle, so a changed template or font
    // keeps its own size.
    if (dlg::UnpackPosition(stored, &topLeft)) {
        CRect rect;
        GetWindowRect(&rect);
        MoveWindow(topLeft.x, topLeft.y, rect.Width(), rect.Height(), TRUE);
    }
    SetShownWindow(nullptr, kShownNone);
    m_bRestart = TRUE;
    m_nStartAtTop = 1;
    m_nActionIndex = -1;
    m_nFileIndex = -1;
    // Comes before LoadHistory: the refresh writes the shared find text into the box, and adding
    // the history entries afterwards selects none of them, so that text stays.
    RefreshTarget();
    LoadHistory(kFindHistory, IDC_FIND_TEXT);
    return TRUE;
}

void CFindDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_MATCH_CASE, m_nMatchCase);
    DDX_Check(pDX, IDC_START_AT_TOP, m_nStartAtTop);
    DDX_Check(pDX, IDC_REGULAR_EXPRESSION, m_nRegularExpression);
    // The box shows the stored text as it is: a search of the history for it could show a
    // longer entry, and an empty one would show the first entry.
    DDX_Text(pDX, IDC_FIND_TEXT, m_strFindText);
}

void CFindDialog::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    // Only a mouse click picks a new target. Activation by other means, such as the return from a
    // message box, leaves the target as it is.
    if (nState == WA_CLICKACTIVE)
        RefreshTarget();
}

// --- Target and scope ---------------------------------------------------------------------------

void CFindDialog::RefreshTarget() {
    // The new target is gathered in locals and stored in one go further down, because the old
    // m_pTargetTextView is still needed to decide whether it stays.
    CActionWindow* pEditor = nullptr;
    CWnd* pTextView = nullptr;
    CZeltaActionDocument* pDocument = nullptr;
    CFrameWnd* pMain = MainFrame();
    CFrameWnd* pFrame = pMain != nullptr ? pMain->GetActiveFrame() : nullptr;
    CView* pView = pFrame != nullptr ? pFrame->GetActiveView() : nullptr;
    shell::CMainFrameServices* pServices = shell::MainFrameServices();
    // Text selected in a text view becomes the shared find string, which UpdateScopeControls then
    // reads into the box. Selecting "foo" in a rich edit view and clicking the dialog thus shows
    // "foo"; with nothing selected the earlier search text remains.
    const auto takeSelection = [&](const CString& selected) {
        if (!selected.IsEmpty() && pServices != nullptr)
            pServices->SetFindString(selected);
    };
    CWnd* pFocus = CWnd::GetFocus();
    auto* pSmart = dynamic_cast<CSmartEdit*>(pFocus);
    if (pView != nullptr) {
        // The cases go from the specific to the general: the last one accepts any view that merely
        // has an action document and would otherwise take views that need their own treatment.
        if (auto* pActionEditor = EnclosingEditor(pView)) {
            // A smart edit with the focus inside the editor answers for it.
            if (pSmart != nullptr && EnclosingEditor(pSmart) == pActionEditor) {
                CWnd* pFound = nullptr;
                CSmartEdit* pAlone = nullptr;
                void* context = nullptr;
                pSmart->GetFindTarget(pFound, pAlone, context);
            }
            pEditor = pActionEditor;
            pDocument = pActionEditor->GetOwnerActionDocument();
        } else if (auto* pActions = dynamic_cast<CActionsWindow*>(pView)) {
            pDocument = pActions->GetActionDocument();
        } else if (auto* pRich = dynamic_cast<CRichEditView*>(pView)) {
            takeSelection(pRich->GetRichEditCtrl().GetSelText());
            pTextView = pRich;
            pDocument = dynamic_cast<CZeltaActionDocument*>(pRich->GetDocument());
            // An HTML edit view may have a document of another type; its owner document then
            // stands in, so that the file and method scopes still have something to work on.
            if (pDocument == nullptr) {
                if (auto* pPage = dynamic_cast<CActionHtmlEditView*>(pRich))
                    pDocument = pPage->GetOwnerDocument();
            }
        } else if (auto* pEdit = dynamic_cast<CEditView*>(pView)) {
            CString selected;
            pEdit->GetSelectedText(selected);
            takeSelection(selected);
            pTextView = pEdit;
        } else if (auto* pClassView = dynamic_cast<CZeltaActionDocument*>(pView->GetDocument())) {
            pDocument = pClassView;
        }
    }
    if (pEditor == nullptr && pTextView == nullptr) {
        // No view has a text: a smart edit outside any action editor is searched itself.
        CWnd* pFound = nullptr;
        CSmartEdit* pAlone = nullptr;
        void* context = nullptr;
        if (pSmart != nullptr)
            pSmart->GetFindTarget(pFound, pAlone, context);
        if (pAlone != nullptr) {
            pTextView = pAlone;
        } else if ((pFocus == nullptr || pFocus == this || IsChild(pFocus)) &&
                   dynamic_cast<CEdit*>(m_pTargetTextView) != nullptr &&
                   IsLive(m_pTargetTextView, m_hTargetTextView)) {
            // The focus came here (a click on the dialog, the end of a search): the edit the
            // user came from stays the target.
            pTextView = m_pTargetTextView;
        }
    }
    // Each window pointer is stored together with its handle, since IsLive needs both to recognise
    // a window that has gone.
    m_pTargetEditor = pEditor;
    m_hTargetEditor = pEditor != nullptr ? pEditor->GetSafeHwnd() : nullptr;
    m_pTargetTextView = pTextView;
    m_hTargetTextView = pTextView != nullptr ? pTextView->GetSafeHwnd() : nullptr;
    m_pTargetDocument = pDocument;

    if (m_shownKind == kShownProperties) {
        // Kept while the Properties window shows the match; nothing to close once it is hidden.
    } else if (HasTarget()) {
        // The shown window is kept only while the item of the last match still has an editor or an
        // HTML frame open; otherwise it is forgotten, and ResetPosition can no longer take it for
        // the place to go on from.
        const BOOL itemOpen = m_pLastMatchedItem != nullptr &&
                              (m_pLastMatchedItem->GetFrameEditor() != nullptr ||
                               m_pLastMatchedItem->GetHtmlFrame() != nullptr);
        if (!itemOpen)
            SetShownWindow(nullptr, kShownNone);
    }
    UpdateScopeControls();
}

// Collects the facts about target, workspace and focus, lets ChooseScope decide and carries the
// decision into the controls. The decision itself is made there, from the facts alone.
void CFindDialog::UpdateScopeControls() {
    shell::CMainFrameServices* pMain = shell::MainFrameServices();
    // The shared find string replaces the member, so a text that was not passed to SetFindString
    // before is lost here; OnFindTextChange passes on each edit for that reason.
    if (pMain != nullptr)
        m_strFindText = pMain->GetFindString();
    dlg::ScopeFacts facts;
    facts.projectAvailable = pMain != nullptr && !pMain->IsProjectEmpty();
    if (shell::CWorkspaceWindowBase* pWorkspace = pMain != nullptr ? pMain->GetWorkspaceWindow() : nullptr) {
        CWnd* pFocus = CWnd::GetFocus();
        facts.inWorkspace = pFocus != nullptr && pWorkspace->GetSafeHwnd() != nullptr &&
                            (pFocus == pWorkspace || pWorkspace->IsChild(pFocus));
    }
    if (shell::CApplicationServices* pApp = shell::ApplicationServices()) {
        CPtrList documents;
        facts.openDocuments = pApp->GetOpenDocuments(&documents, FALSE, TRUE);
    }
    CString title;
    if (m_pTargetDocument != nullptr) {
        title = m_pTargetDocument->GetTitle();
        // A document without a title borrows the caption of its actions window, so it still counts
        // as having a title for the choice of scope.
        if (title.IsEmpty()) {
            if (CActionsWindow* pWindow = ActionsWindowOf(m_pTargetDocument))
                pWindow->GetWindowText(title);
        }
        facts.documentTarget = true;
        facts.classFile = m_pTargetDocument->IsZcfDocument() != FALSE;
    }
    facts.hasTitle = !title.IsEmpty();
    facts.editorTarget = m_pTargetEditor != nullptr;
    facts.textViewTarget = m_pTargetTextView != nullptr;
    if (CFrameWnd* pMainFrame = MainFrame()) {
        CFrameWnd* pFrame = pMainFrame->GetActiveFrame();
        CView* pView = pFrame != nullptr ? pFrame->GetActiveView() : nullptr;
        facts.actionsTreeActive = dynamic_cast<CActionsWindow*>(pView) != nullptr;
    }
    facts.previousScope = m_nScope;
    const dlg::ScopeChoice choice = dlg::ChooseScope(facts);
    // A button's place in this table is its scope number, so the order has to follow the scope
    // constants.
    static constexpr UINT kButtons[] = {0, IDC_CURRENT_WINDOW, IDC_CURRENT_FILE,
                                        IDC_CURRENT_METHOD, IDC_ALL_FILES};
    for (int scope = dlg::kScopeWindow; scope <= dlg::kScopeProject; ++scope) {
        if (CWnd* pButton = GetDlgItem(kButtons[scope])) {
            CheckDlgButton(kButtons[scope], scope == choice.checked ? BST_CHECKED : BST_UNCHECKED);
            pButton->EnableWindow(choice.enabled[scope] ? TRUE : FALSE);
        }
    }
    if (choice.focusWorkspace && pMain != nullptr && pMain->GetWorkspaceWindow() != nullptr &&
        pMain->GetWorkspaceWindow()->GetSafeHwnd() != nullptr)
        pMain->GetWorkspaceWindow()->SetFocus();
    m_nScope = choice.scope;
    // Must follow the loop above: CanFindNext reads the check mark and the enabled state of the
    // "All files" button from the controls, not from m_nScope.
    if (CWnd* pNext = GetDlgItem(IDC_FIND_NEXT))
        pNext->EnableWindow(CanFindNext());
    ResetPosition();
    UpdateData(FALSE);
    ShowWindow(SW_SHOW);
}

// Takes the text from m_strFindText but the project scope from the button itself, so callers that
// react to typing have to run UpdateData(TRUE) first.
BOOL CFindDialog::CanFindNext() {
    CWnd* pProject = GetDlgItem(IDC_ALL_FILES);
    const bool projectChecked = IsDlgButtonChecked(IDC_ALL_FILES) == BST_CHECKED;
    const bool projectEnabled = pProject != nullptr && pProject->IsWindowEnabled();
    return dlg::CanFindNext(m_strFindText, HasTarget(), projectChecked, projectEnabled) ? TRUE
                                                                                        : FALSE;
}

// Forgets where the walk stood inside the target. m_nActionIndex and m_nFileIndex are left alone;
// whoever wants to begin again from the first action or file sets them to -1 as well.
void CFindDialog::ResetPosition() {
    m_pCurrentItem = nullptr;
    m_strMethodName.Empty();
    m_bMethodPropertiesPhase = FALSE;
    m_pActionsWindow = nullptr;
    m_hActionsWindow = nullptr;
    m_pTextWindow = nullptr;
    m_nMethodIndex = -1;
    m_bMethodActionsPhase = FALSE;
    // When the target text view is the very window that shows the last match, the search goes on
    // from there instead of starting over.
    if (m_pTargetTextView != nullptr && m_pTargetTextView == ShownWindow())
        m_bRestart = FALSE;
}

// --- Controls -----------------------------------------------------------------------------------

void CFindDialog::OnFindTextChange() {
    UpdateData(TRUE);
    if (CWnd* pNext = GetDlgItem(IDC_FIND_NEXT))
        pNext->EnableWindow(CanFindNext());
    if (shell::CMainFrameServices* pMain = shell::MainFrameServices())
        pMain->SetFindString(m_strFindText);
}

void CFindDialog::OnFindTextSelect() {
    auto* pCombo = static_cast<CComboBox*>(GetDlgItem(IDC_FIND_TEXT));
    if (pCombo != nullptr && pCombo->GetCurSel() >= 0) {
        // CBN_SELCHANGE arrives before the edit field takes over the selected entry. The text is
        // therefore read from the list and written to the field first; otherwise the
        // UpdateData(TRUE) in OnFindTextChange would fetch the old text.
        pCombo->GetLBText(pCombo->GetCurSel(), m_strFindText);
        UpdateData(FALSE);
    }
    OnFindTextChange();
}

void CFindDialog::OnCurrentWindow() {
    if (m_pTargetDocument != nullptr)
        m_pActionsWindow = ActionsWindowOf(m_pTargetDocument);
    // If an earlier match opened a window, "current window" means that one: the active view of an
    // HTML frame becomes the text target, an action editor becomes the editor target.
    if (CWnd* pShown = ShownWindow()) {
        if (m_shownKind == kShownHtmlFrame) {
            if (auto* pFrame = dynamic_cast<CFrameWnd*>(pShown)) {
                m_pTargetTextView = pFrame->GetActiveView();
                m_hTargetTextView =
                    m_pTargetTextView != nullptr ? m_pTargetTextView->GetSafeHwnd() : nullptr;
            }
        } else if (auto* pEditor = dynamic_cast<CActionWindow*>(pShown)) {
            m_pTargetEditor = pEditor;
            m_hTargetEditor = pEditor->GetSafeHwnd();
        }
    }
    m_nScope = dlg::kScopeWindow;
    ResetPosition();
}

void CFindDialog::OnCurrentFile() {
    m_nScope = dlg::kScopeFile;
    ResetPosition();
}

void CFindDialog::OnCurrentMethod() {
    m_nScope = dlg::kScopeMethod;
    ResetPosition();
}

void CFindDialog::OnAllFilesInProject() {
    m_nScope = dlg::kScopeProject;
    ResetPosition();
}

void CFindDialog::OnStartAtTop() {
    UpdateData(TRUE);
    // Changing the option drops the index and the last matched item, so the next search does not
    // continue from the previous match.
    m_nActionIndex = -1;
    m_bRestart = m_nStartAtTop != 0;
    m_pCurrentItem = nullptr;
    m_pLastMatchedItem = nullptr;
    ResetPosition();
}

// --- History ------------------------------------------------------------------------------------

void CFindDialog::AddToHistory(UINT comboId, const CString& text) {
    auto* pCombo = static_cast<CComboBox*>(GetDlgItem(comboId));
    if (pCombo == nullptr || text.IsEmpty())
        return;
    // The entries are copied out first because ResetContent empties both the list and the edit
    // field; SetCurSel(0) fills the field again from the first entry, so the order that
    // dlg::AddToHistory leaves decides what is shown.
    std::vector<CString> entries;
    for (int i = 0; i < pCombo->GetCount(); ++i) {
        CString entry;
        pCombo->GetLBText(i, entry);
        entries.push_back(entry);
    }
    dlg::AddToHistory(entries, text);
    pCombo->ResetContent();
    for (const CString& entry : entries)
        pCombo->AddString(entry);
    pCombo->SetCurSel(0);
}

void CFindDialog::LoadHistory(LPCSTR section, UINT comboId) {
    auto* pCombo = static_cast<CComboBox*>(GetDlgItem(comboId));
    if (pCombo == nullptr)
        return;
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    std::vector<CString> stored;
    // The values are numbered from 1: String1 becomes stored[0]. A missing value is read as an
    // empty string and still takes its place, so HistoryFromStored receives kHistorySize entries.
    for (int i = 1; i <= dlg::kHistorySize; ++i) {
        CString name;
        name.Format("String%d", i);
        CString text;
        profile.GetString(section, name, "", text);
        stored.push_back(text);
    }
    for (const CString& entry : dlg::HistoryFromStored(stored))
        pCombo->AddString(entry);
}

void CFindDialog::SaveHistory(LPCSTR section, UINT comboId) {
    auto* pCombo = static_cast<CComboBox*>(GetDlgItem(comboId));
    if (pCombo == nullptr)
        return;
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    const int count = pCombo->GetCount();
    for (int i = 0; i < count; ++i) {
        CString text;
        pCombo->GetLBText(i, text);
        CString name;
        name.Format("String%d", i + 1);
        profile.SetString(section, name, text);
    }
    // Removes values left by a longer list. With three entries String1 to String3 are written
    // above and String4 up to kHistorySize are deleted here; otherwise old entries would come back
    // at the next start.
    for (int n = count + 1; n <= dlg::kHistorySize; ++n) {
        CString name;
        name.Format("String%d", n);
        profile.DeleteValue(section, name);
    }
}

// --- Find Next ----------------------------------------------------------------------------------

void CFindDialog::OnFindNext() {
    UpdateData(TRUE);
    AddToHistory(IDC_FIND_TEXT, m_strFindText);
    // The second argument asks to ignore case, hence the inverted check box.
    m_engine.SetPattern(ToCText(m_strFindText), m_nMatchCase == 0, m_nRegularExpression != 0);
    if (m_nRegularExpression != 0 && !m_engine.HasCompiledExpression()) {
        // Nothing could match: say why instead of walking every text for nothing.
        m_bFound = FALSE;
        m_bRestart = TRUE;
        ReportFinished();
        m_bReplacePending = FALSE;
        return;
    }
    // ResetPosition has cleared the actions window, so it is looked up again for the three scopes
    // inside one document. Pointer and handle are set together, as ActionsWindow() returns null
    // unless both match. The range test relies on the scope constants being consecutive.
    if (m_nScope >= dlg::kScopeWindow && m_nScope <= dlg::kScopeMethod &&
        m_pTargetDocument != nullptr) {
        m_pActionsWindow = ActionsWindowOf(m_pTargetDocument);
        m_hActionsWindow = m_pActionsWindow != nullptr ? m_pActionsWindow->GetSafeHwnd() : nullptr;
    }
    SearchInScope();
    // "Start at top" holds for one search. The tick is removed afterwards so that the next press
    // goes on from the match instead of finding it again.
    if (m_nStartAtTop != 0 && GetSafeHwnd() != nullptr) {
        m_nStartAtTop = 0;
        UpdateData(FALSE);
    }
    // m_bRestart still set after the search means there is nowhere to go on from, which is
    // reported as the end.
    if (m_bRestart)
        ReportFinished();
    m_bReplacePending = FALSE;
}

void CFindDialog::ReportFinished() {
    ::MessageBeep(MB_OK);
    // Serves both endings: an expression that did not compile is reported with the engine's error,
    // anything else as a finished search.
    const bool invalid = m_nRegularExpression != 0 && !m_engine.HasCompiledExpression();
    const CString text =
        invalid ? dlg::InvalidPatternText(m_strFindText, ToCString(m_engine.GetCompileError()))
                : dlg::FinishedSearchingText(m_strFindText);
    MessageBox(text, "Corvane Studio", invalid ? MB_ICONEXCLAMATION | MB_OK
                                               : MB_ICONINFORMATION | MB_OK);
    // The next search begins again from the first file and action. The target is refreshed after
    // that, because the message box may have changed the focus.
    m_bRestart = TRUE;
    m_nActionIndex = -1;
    m_nFileIndex = -1;
    if (GetSafeHwnd() != nullptr)
        RefreshTarget();
}

// The result tells only whether a scope was chosen, not whether something was found: it is TRUE
// for each of the four scopes even without a match, and FALSE for kScopeNone.
BOOL CFindDialog::SearchInScope() {
    switch (m_nScope) {
        case dlg::kScopeWindow:
            SearchCurrentWindow();
            return TRUE;
        case dlg::kScopeFile:
            SearchCurrentFile();
            return TRUE;
        case dlg::kScopeMethod:
            SearchCurrentMethod();
            return TRUE;
        case dlg::kScopeProject:
            SearchProject();
            return TRUE;
        default:
            return FALSE;
    }
}
