/*
 * Replaces what the find dialog's search matched, either the current match or all matches in the
 * chosen scope, and writes the result back into text views, action texts, file properties and
 * method names. A single Replace uses the match that the base class left in m_match and then
 * searches on. Replace All walks its scope itself: a project run goes through files, a class file
 * through methods, and a method through its name, properties and actions. Both share one search
 * engine, which must hold the replacement text before a replacement is built. The edit paths ask
 * the document for permission once a match is known and before they write.
 */
#include "studio/dialogs/replace_dialog.h"

#include <vector>

#include "model/query_specification.h"
#include "platform/afx/combo_box.h"
#include "platform/afx/ddx.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/frame_wnd.h"
#include "platform/core/resources.h"
#include "platform/win32/message_box.h"
#include "storage/zelta_file.h"
#include "studio/dialogs/core/find_rules.h"
#include "studio/dialogs/core/replace_rules.h"
#include "studio/dialogs/find_targets.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/action_window.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/core/zcf_rules.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_frames.h"
#include "studio/services/action_windows.h"
#include "studio/services/application_services.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/file_kinds.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/project_view.h"

namespace dlg = corvane::dialogs;
namespace res = corvane::res;
namespace shell = corvane::shell;

namespace {

// The constructor loads the history under this name and OnDestroy saves it under the same one, so
// both must keep using it.
constexpr char kReplaceHistory[] = "ReplaceStrings";
constexpr char kCaption[] = "Corvane Studio";
// The labels and the group box share this id, so none of them can be looked up by it.
constexpr UINT kStatic = static_cast<UINT>(IDC_STATIC);
// Success is zero here, so results of the engine and of the specification searches are compared
// with this constant; a plain truth test would read them the wrong way round.
constexpr int32_t kFound = 0;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kCheck = kTab | BS_AUTOCHECKBOX;
// No WS_TABSTOP here: the first button of the group adds it, and the arrow keys move between the
// others.
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
constexpr DWORD kCombo = kTab | CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL;

using D = CReplaceDialog;

// The order of the items is the tab order. The radio group runs from the first button with
// WS_GROUP to the next item with WS_GROUP, which is the "Start at top" box; a radio button added
// after that box would fall out of the group.
const res::DialogItemTemplate kReplaceItems[] = {
    {"STATIC", kStatic, "Fi&nd:", 7, 9, 50, 8, kChild, 0},
    {"COMBOBOX", D::IDC_FIND_TEXT, "", 60, 7, 150, 80, kCombo, 0},
    {"STATIC", kStatic, "Rep&lace with:", 7, 27, 50, 8, kChild, 0},
    {"COMBOBOX", D::IDC_REPLACE_TEXT, "", 60, 25, 150, 80, kCombo, 0},
    {"BUTTON", D::IDC_MATCH_CASE, "&Match case", 7, 46, 90, 10, kCheck, 0},
    {"BUTTON", D::IDC_REGULAR_EXPRESSION, "Regular e&xpression", 7, 60, 90, 10, kCheck, 0},
    {"BUTTON", D::IDC_FIND_NEXT, "&Find Next", 218, 7, 60, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", D::IDC_REPLACE, "&Replace", 218, 25, 60, 14, kTab, 0},
    {"BUTTON", D::IDC_REPLACE_ALL, "Replace &All", 218, 43, 60, 14, kTab, 0},
    {"BUTTON", IDCANCEL, "&Close", 218, 61, 60, 14, kTab, 0},
    {"BUTTON", kStatic, "Fin&d in", 100, 44, 110, 70, kChild | BS_GROUPBOX, 0},
    {"BUTTON", D::IDC_CURRENT_WINDOW, "Current &window", 106, 56, 100, 10,
     kRadio | WS_GROUP | WS_TABSTOP, 0},
    {"BUTTON", D::IDC_CURRENT_FILE, "Current Fil&e", 106, 70, 100, 10, kRadio, 0},
    {"BUTTON", D::IDC_CURRENT_METHOD, "Current &Method", 106, 84, 100, 10, kRadio, 0},
    {"BUTTON", D::IDC_ALL_FILES, "All files in &project", 106, 98, 100, 10, kRadio, 0},
    {"BUTTON", D::IDC_START_AT_TOP, "&Start at top", 7, 104, 90, 10, kCheck | WS_GROUP, 0},
};
const res::DialogTemplate kReplaceTemplate = {0,
                                              0,
                                              285,
                                              122,
                                              WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                              0,
                                              "Replace",
                                              "MS Sans Serif",
                                              8,
                                              kReplaceItems};

// The template is there before the base creates the window from it.
UINT RegisteredTemplate() {
    res::RegisterDialogOnce(CReplaceDialog::IDD, &kReplaceTemplate);
    return CReplaceDialog::IDD;
}

// Without a broadcast object the message is dropped, and callers are not told.
void Announce(UINT code, LPARAM data) {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(code, data, FALSE);
}

// Gives the zero-based place of the item, or -1 for a null list, a null item or an item not in the
// list. GetNext has moved pos on by the time of the comparison, but index still counts the item
// compared: looking for B in A, B, C returns 1.
int IndexOf(CPtrList* pList, const void* pItem) {
    if (pList == nullptr || pItem == nullptr)
        return -1;
    int index = 0;
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr; ++index)
        if (pList->GetNext(pos) == pItem)
            return index;
    return -1;
}

// Holds the main frame's check of documents against their files off while the dialog's own
// edits change them, and puts back whatever it was on every way out.
class DiskCheckPause {
public:
    // The services pointer is fetched once, so the destructor restores the setting on the object
    // it was read from. With no main frame the whole pause does nothing.
    DiskCheckPause() : m_pMain(shell::MainFrameServices()) {
        if (m_pMain == nullptr)
            return;
        // Read before it is switched off. A pause inside another one thus reads FALSE and puts
        // FALSE back, and the outer one restores the first state.
        m_bWasOn = m_pMain->IsDiskCheckOn();
        m_pMain->SetDiskCheck(FALSE);
    }
    ~DiskCheckPause() {
        if (m_pMain != nullptr)
            m_pMain->SetDiskCheck(m_bWasOn);
    }
    DiskCheckPause(const DiskCheckPause&) = delete;
    DiskCheckPause& operator=(const DiskCheckPause&) = delete;

private:
    shell::CMainFrameServices* m_pMain;
    BOOL m_bWasOn = TRUE;
};

// The changes made to a tree's actions while it lives are one step of the tree's undo.
class TreeUndoStep {
public:
    // Begins the step now and ends it at the end of the scope, so a local object covers early
    // returns too. It keeps a pointer to the window's own tree, so the window must outlive it; a
    // null window gives a step that does nothing.
    explicit TreeUndoStep(CActionsWindow* pWindow)
        : m_pTree(pWindow != nullptr ? &pWindow->GetTreeCtrl() : nullptr) {
        if (m_pTree != nullptr)
            m_pTree->BeginTextStep();
    }
    ~TreeUndoStep() {
        if (m_pTree != nullptr)
            m_pTree->EndTextStep();
    }
    TreeUndoStep(const TreeUndoStep&) = delete;
    TreeUndoStep& operator=(const TreeUndoStep&) = delete;

private:
    CActionTreeCtrl* m_pTree;
};

// The method's open windows show its texts anew: they would otherwise write their old texts
// back over the replacement when the file is saved.
void ShowMethodAnew(CZCFDocument* pDocument, const CString& methodName) {
    // The method is looked up by name, so after a rename the new name must be passed. Nothing
    // happens when the document has no such definition or the definition has no method.
    if (CMethodDefinitionDoc* pDefinition = pDocument->FindMethodDefinition(methodName)) {
        if (TMethodDef* pMethod = pDefinition->GetMethod())
            pDocument->RefreshMethodWindows(pMethod, TRUE);
    }
}

}  // namespace

// This map is searched before the one of CFindDialog, so the Find Next button reaches the override
// here, which calls the base handler itself.
BEGIN_MESSAGE_MAP(CReplaceDialog, CFindDialog)
ON_BN_CLICKED(CReplaceDialog::IDC_FIND_NEXT, &CReplaceDialog::OnFindNext)
ON_BN_CLICKED(CReplaceDialog::IDC_REPLACE, &CReplaceDialog::OnReplace)
ON_BN_CLICKED(CReplaceDialog::IDC_REPLACE_ALL, &CReplaceDialog::OnReplaceAll)
ON_CBN_EDITCHANGE(CReplaceDialog::IDC_REPLACE_TEXT, &CReplaceDialog::OnReplaceTextChange)
ON_CBN_SELCHANGE(CReplaceDialog::IDC_REPLACE_TEXT, &CReplaceDialog::OnReplaceTextSelect)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CReplaceDialog::CReplaceDialog(CWnd* parent) : CFindDialog(RegisteredTemplate(), parent) {
    m_strReplaceText.Empty();
    LoadHistory(kReplaceHistory, IDC_REPLACE_TEXT);
}

void CReplaceDialog::DoDataExchange(CDataExchange* pDX) {
    CFindDialog::DoDataExchange(pDX);
    // The box shows the stored text as it is: a search of the history for it could show a
    // longer entry, and an empty one would show the first entry.
    DDX_Text(pDX, IDC_REPLACE_TEXT, m_strReplaceText);
}

// The target is taken anew (and the stored text written back) at times the user does not choose:
// the stored text follows every edit and pick.
void CReplaceDialog::OnReplaceTextChange() {
    GetDlgItemText(IDC_REPLACE_TEXT, m_strReplaceText);
}

// While CBN_SELCHANGE is handled the edit part of the box still shows the previous text, so the
// new text is read from the picked list entry. An index below zero means that nothing is picked,
// and the stored text stays.
void CReplaceDialog::OnReplaceTextSelect() {
    auto* pCombo = static_cast<CComboBox*>(GetDlgItem(IDC_REPLACE_TEXT));
    if (pCombo != nullptr && pCombo->GetCurSel() >= 0)
        pCombo->GetLBText(pCombo->GetCurSel(), m_strReplaceText);
}

void CReplaceDialog::OnDestroy() {
    // WM_DESTROY reaches the dialog before its child windows are destroyed, so the combo box can
    // still be read here.
    SaveHistory(kReplaceHistory, IDC_REPLACE_TEXT);
    CFindDialog::OnDestroy();
}

// After a hit the focus goes to the Replace button, so that the next key press can replace the
// match just shown. Without a hit the focus stays where it is.
void CReplaceDialog::OnFindNext() {
    CFindDialog::OnFindNext();
    if (m_bFound && GetSafeHwnd() != nullptr) {
        if (CWnd* pReplace = GetDlgItem(IDC_REPLACE))
            GotoDlgCtrl(pReplace);
    }
}

// --- Permission ---------------------------------------------------------------------------------

CZeltaDocument* CReplaceDialog::MatchDocument() const {
    // The document to ask depends on where the match lies. A text view in window scope comes
    // first, but only if its document is a CZeltaDocument; otherwise the later cases decide. In
    // project scope a live text window settles it, even with a null result, which MayEdit takes as
    // permission. After that come the actions window's document and last the target document.
    if (m_nScope == dlg::kScopeWindow && IsLive(m_pTargetTextView, m_hTargetTextView)) {
        auto* pView = dynamic_cast<CView*>(m_pTargetTextView);
        if (auto* pDocument =
                dynamic_cast<CZeltaDocument*>(pView != nullptr ? pView->GetDocument() : nullptr))
            return pDocument;
    }
    if (m_nScope == dlg::kScopeProject && IsLive(m_pTextWindow, m_hTextWindow))
        return dynamic_cast<CZeltaDocument*>(m_pTextWindow->GetDocument());
    if (CActionsWindow* pWindow = ActionsWindow())
        return pWindow->GetActionDocument();
    return m_pTargetDocument;
}

// Null counts as permission: a view whose document is no CZeltaDocument has nothing to check out.
BOOL CReplaceDialog::MayEdit(CZeltaDocument* pDocument) {
    return pDocument == nullptr || pDocument->CheckOutForEdit(FALSE, TRUE, TRUE);
}

// --- Replace ------------------------------------------------------------------------------------

void CReplaceDialog::OnReplace() {
    UpdateData(TRUE);
    AddToHistory(IDC_FIND_TEXT, m_strFindText);
    AddToHistory(IDC_REPLACE_TEXT, m_strReplaceText);
    // Without a current match the press only finds one; the next press replaces it. This also
    // holds after SearchOn has run out of matches, as it clears m_bFound.
    if (!m_bFound) {
        OnFindNext();
        return;
    }
    // Made before the permission is asked, so it spans the check-out, the replacement and the
    // search that follows.
    DiskCheckPause pause;
    if (!MayEdit(MatchDocument())) {
        // Refused: on to the next match, this one stays.
        OnFindNext();
        return;
    }
    // Must come before ReplaceCurrentMatch, because BuildReplacement in there works from this
    // text.
    m_engine.SetReplaceText(ToCText(m_strReplaceText));
    ReplaceCurrentMatch();
    if (CActionsWindow* pWindow = ActionsWindow())
        pWindow->NotifyActionsChanged(TRUE);
    // The search goes on whether or not the match could be replaced, so one that cannot be changed
    // does not hold the user up.
    SearchOn();
    if (shell::CClassFileMethods* pMethods = ClassFileMethods())
        pMethods->RefreshMethods();
}

// Null for any target that does not offer the methods of a class file, including no target at all,
// so callers use it as the test for a class file as well.
shell::CClassFileMethods* CReplaceDialog::ClassFileMethods() const {
    return dynamic_cast<shell::CClassFileMethods*>(m_pTargetDocument);
}

// A match carries no mark that says "method name", so it is told by ruling out the rest: no action
// item matched, neither the properties phase nor the actions phase of the method is running, and
// the id is not that of a method property.
BOOL CReplaceDialog::IsMethodNameMatch() const {
    return m_pLastMatchedItem == nullptr && !m_strMethodName.IsEmpty() &&
           !m_bMethodPropertiesPhase && !m_bMethodActionsPhase &&
           !TZeltaFile::IsMethodPropertyId(m_match.GetPropertyId()) &&
           ClassFileMethods() != nullptr;
}

// FALSE means the method keeps its name, either because the target is no class file or because the
// document turned the new name down. Callers must then go on using the old name.
BOOL CReplaceDialog::RenameMethod(const CString& name, const CText& newName) {
    shell::CClassFileMethods* pMethods = ClassFileMethods();
    if (pMethods == nullptr)
        return FALSE;
    return pMethods->RenameMethodForReplace(name, m_match, ToCString(newName), m_strReplaceText);
}

void CReplaceDialog::SearchOn() {
    if (!SearchInScope())
        m_bFound = FALSE;
    // When the scope has run out, "Start at top" is switched on so that the next search begins
    // anew. UpdateData(FALSE) writes all exchanged members back to the controls, not just this
    // one, so they must be current by then.
    if (!m_bFound && GetSafeHwnd() != nullptr) {
        ReportFinished();
        m_nStartAtTop = 1;
        UpdateData(FALSE);
    }
}

// Tries the places a match can lie in, in a fixed order: a text view, an action, a method name,
// and last the properties of a method or file. The order matters, because the last case takes
// whatever the others did not claim.
BOOL CReplaceDialog::ReplaceCurrentMatch() {
    CWnd* pView = nullptr;
    // With an action editor as target the match belongs to the action's texts, so the view is used
    // only when there is no such editor.
    if (m_nScope == dlg::kScopeWindow && m_pTargetEditor == nullptr &&
        IsLive(m_pTargetTextView, m_hTargetTextView))
        pView = m_pTargetTextView;
    else if (m_nScope == dlg::kScopeProject && m_shownKind == kShownTextView &&
             IsLive(m_pTextWindow, m_hTextWindow))
        pView = m_pTextWindow;
    if (pView != nullptr) {
        if (m_engine.BuildReplacement(m_match) != kFound)
            return FALSE;
        CText replacement;
        // A view needs only the piece that goes in place of the selected match. The other branches
        // store whole texts and so take GetSubjectText instead.
        m_engine.GetReplacementText(replacement);
        if (auto* pView2 = dynamic_cast<CView*>(pView)) {
            if (CDocument* pDocument = pView2->GetDocument())
                pDocument->SetModifiedFlag(TRUE);
        }
        // Works on the view's current selection, which must still be the match that the search
        // selected.
        dlg::ReplaceViewSelection(pView, ToCString(replacement));
        return TRUE;
    }
    if (m_pLastMatchedItem != nullptr)
        return ReplaceInActionText(m_pLastMatchedItem);
    if (IsMethodNameMatch()) {
        if (m_engine.BuildReplacement(m_match) != kFound)
            return FALSE;
        CText name;
        m_engine.GetSubjectText(name, 0);
        if (!RenameMethod(m_strMethodName, name))
            return FALSE;
        // The walk goes on in the method under its new name.
        m_strMethodName = ToCString(name);
        return TRUE;
    }
    return ReplaceInFileText();
}

// Property id 1 is the action's name, which is set through the item itself; other ids go into the
// specification, addressed by id and item number. The name branch leaves the editors alone, while
// the other one reloads them so that they show the changed specification.
BOOL CReplaceDialog::ReplaceInActionText(CActionItem* pItem) {
    TQuerySpecification* pSpec = pItem->GetSpecification();
    if (pSpec == nullptr || m_engine.BuildReplacement(m_match) != kFound)
        return FALSE;
    CText text;
    m_engine.GetSubjectText(text, 0);
    const int32_t id = m_match.GetPropertyId();
    if (id == 1) {
        pItem->SetName(ToCString(text));
    } else {
        pSpec->SetPropertyText(text, id, m_match.GetItem());
        pItem->ReloadEditors();
    }
    if (CActionsWindow* pWindow = ActionsWindow())
        pWindow->GetTreeCtrl().UpdateItem(pItem);
    Announce(kBroadcastActionWrittenBack, reinterpret_cast<LPARAM>(pItem));
    return TRUE;
}

// The property id decides the owner. A method property is written to the class file under its
// class and method name; any other id is written to the file behind the actions window. FALSE
// means that nothing was written.
BOOL CReplaceDialog::ReplaceInFileText() {
    const int32_t id = m_match.GetPropertyId();
    if (m_engine.BuildReplacement(m_match) != kFound)
        return FALSE;
    CText text;
    m_engine.GetSubjectText(text, 0);
    if (TZeltaFile::IsMethodPropertyId(id)) {
        auto* pDocument = dynamic_cast<CZCFDocument*>(m_pTargetDocument);
        TZeltaFile* pFile = pDocument != nullptr ? pDocument->GetZeltaFile() : nullptr;
        if (pFile == nullptr)
            return FALSE;
        // The method is addressed by name, so m_strMethodName must be the present one. That is why
        // ReplaceCurrentMatch stores the new name right after a rename.
        pFile->SetMethodPropertyText(text, id, m_match.GetItem(),
                                     ToCText(pDocument->GetClassName()), ToCText(m_strMethodName));
        pDocument->SetModifiedFlag(TRUE);
        ShowMethodAnew(pDocument, m_strMethodName);
    } else {
        CActionsWindow* pWindow = ActionsWindow();
        TZeltaFile* pFile = pWindow != nullptr ? pWindow->GetActionFile() : nullptr;
        if (pFile == nullptr)
            return FALSE;
        pFile->SetPropertyText(text, id);
        // The tree's root shows the text of property 14, so it has to follow the change.
        if (id == 14)
            pWindow->SetRootName(ToCString(text));
    }
    if (shell::CMainFrameServices* pMain = shell::MainFrameServices())
        pMain->ShowPropertyMatch(m_match);
    return TRUE;
}

// --- Replace All --------------------------------------------------------------------------------

void CReplaceDialog::OnReplaceAll() {
    UpdateData(TRUE);
    AddToHistory(IDC_FIND_TEXT, m_strFindText);
    AddToHistory(IDC_REPLACE_TEXT, m_strReplaceText);
    if (MessageBox(dlg::ReplaceAllQuestion(m_strFindText, m_strReplaceText), kCaption,
                   MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    // The second argument is the opposite of the box: a ticked "Match case" is 1, so FALSE is
    // passed.
    m_engine.SetPattern(ToCText(m_strFindText), m_nMatchCase == 0, m_nRegularExpression != 0);
    if (m_nRegularExpression != 0 && !m_engine.HasCompiledExpression()) {
        // The pattern's own error, not a search that found nothing.
        ReportFinished();
        return;
    }
    CWaitCursor wait;
    DiskCheckPause pause;
    // Set only after the early returns above and cleared at the end, so a cancelled question or a
    // bad pattern never leaves it on.
    m_bReplaceAll = TRUE;
    m_engine.SetReplaceText(ToCText(m_strReplaceText));
    m_engine.ResetMatchCount();
    m_nReplacedCount = 0;
    // The actions window is looked up anew from the target document. With no target document, the
    // window known so far stays in use.
    if (m_pTargetDocument != nullptr) {
        m_pActionsWindow = ActionsWindowOf(m_pTargetDocument);
        m_hActionsWindow = m_pActionsWindow != nullptr ? m_pActionsWindow->GetSafeHwnd() : nullptr;
    }
    BOOL replaced = FALSE;
    switch (m_nScope) {
        // The window scope works on what the user has open, so unlike the other three it does not
        // close the shown window first.
        case dlg::kScopeWindow:
            replaced = ReplaceAllInCurrentWindow();
            break;
        case dlg::kScopeFile:
            CloseShownWindow();
            replaced = ReplaceAllInCurrentFile(FALSE);
            break;
        case dlg::kScopeMethod:
            CloseShownWindow();
            replaced = ReplaceAllInCurrentMethod();
            break;
        case dlg::kScopeProject:
            CloseShownWindow();
            replaced = ReplaceAllInProject();
            break;
        default:
            break;
    }
    ::MessageBeep(0);
    if (replaced) {
        // In window scope nothing further down has reported the change. The method and project
        // scopes are left out here because ReplaceAllInActionList notifies for each list it
        // changed.
        if (CActionsWindow* pWindow = ActionsWindow();
            pWindow != nullptr && (m_nScope == dlg::kScopeWindow || m_nScope == dlg::kScopeFile))
            pWindow->NotifyActionsChanged(TRUE);
        MessageBox(dlg::ReplacedCountText(m_nReplacedCount), kCaption, MB_ICONINFORMATION | MB_OK);
    } else {
        MessageBox("The text was not found.", kCaption, MB_ICONINFORMATION | MB_OK);
    }
    m_bReplaceAll = FALSE;
    // The texts have changed under the old match, so its position no longer holds and the next
    // Replace must search first.
    m_bFound = FALSE;
    m_bRestart = TRUE;
    // A project run leaves the target document null, so the target has to be taken anew before the
    // dialog is used again.
    if (GetSafeHwnd() != nullptr)
        RefreshTarget();
}

BOOL CReplaceDialog::ReplaceAllInView(CWnd* pView, long start, CZeltaDocument* pDocument) {
    // Every match is replaced in a copy of the text, each search going on from the last
    // replacement as in the view itself; then the view takes the stretch that changed in one
    // replacement, which one Undo takes back.
    m_engine.SetRichEditMode(0);
    const CText original = dlg::ViewText(pView);
    // Example: in "a cat, cat!" with "cat" replaced by "ox", the matches are at 2 and then at 6,
    // and the copy ends as "a ox, ox!" with first = 2 and end = 8. The text grew by 9 - 11 = -2,
    // so the view selects 2 to 10, which is "cat, cat", and receives "ox, ox".
    CString text = ToCString(original);
    long first = -1;
    long end = 0;  // where the last replacement ends in the changed text
    int count = 0;
    for (;;) {
        const CText subject = ToCText(text);
        // A start equal to the length is still searched, since an expression may match the empty
        // end of the text; only a start beyond it ends the loop.
        if (start > static_cast<long>(subject.GetCharCount()) ||
            m_engine.FindFirst(m_match, subject, static_cast<int32_t>(start)) != kFound)
            break;
        // Asked once, at the first match, so a text without a match is not checked out. On refusal
        // the view is untouched, as only the copy has been worked on.
        if (first < 0 && !MayEdit(pDocument))
            return FALSE;
        const long at = m_match.GetStart();
        const long length = m_match.GetLength();
        m_engine.BuildReplacement(m_match);
        CText replacement;
        const long inserted = m_engine.GetReplacementText(replacement);
        text = text.Left(static_cast<int>(at)) + ToCString(replacement) +
               text.Mid(static_cast<int>(at + length));
        if (first < 0)
            first = at;
        end = at + inserted;
        ++count;
        // Goes on behind the inserted text, so a replacement that contains the search text is not
        // matched again.
        start = dlg::NextSearchStart(at, length, inserted);
    }
    if (first < 0)
        return FALSE;
    // What follows the last replacement is unchanged, so the total growth turns an end in the new
    // text into the end in the view's old text.
    const long grown =
        static_cast<long>(text.GetLength()) - static_cast<long>(ToCString(original).GetLength());
    dlg::SelectInView(pView, first, end - grown);
    dlg::ReplaceViewSelection(pView,
                              text.Mid(static_cast<int>(first), static_cast<int>(end - first)));
    if (pDocument != nullptr)
        pDocument->SetModifiedFlag(TRUE);
    m_nReplacedCount += count;
    return TRUE;
}

// Handles three kinds of window, the first that fits: a text view or edit control, an action
// editor, or the tree of actions. In the tree only names are replaced, from the selected action
// on.
BOOL CReplaceDialog::ReplaceAllInCurrentWindow() {
    UpdateData(TRUE);
    // Kept aside and put back at the end, so the work in between cannot change the user's choice
    // of "Start at top".
    const int startAtTop = m_nStartAtTop;
    BOOL replaced = FALSE;
    if (m_pTargetEditor == nullptr && IsLive(m_pTargetTextView, m_hTargetTextView)) {
        CWnd* pView = m_pTargetTextView;
        // A match selected in a view was found by the last press and is passed over; an edit
        // control's own selection is searched as well.
        const bool edit = dynamic_cast<CEdit*>(pView) != nullptr;
        // For a selection from 10 to 13 without "Start at top", an edit control is searched from
        // 10 and a view from 13.
        const long start = startAtTop != 0 ? 0
                           : edit          ? dlg::SelectionStart(pView)
                                           : dlg::SelectionEnd(pView);
        // An action's HTML page asks the file the action belongs to; an edit control has none.
        auto* pTextView = dynamic_cast<CView*>(pView);
        CZeltaDocument* pDocument = pTextView != nullptr
                                        ? dynamic_cast<CZeltaDocument*>(pTextView->GetDocument())
                                        : nullptr;
        if (pDocument == nullptr)
            pDocument = m_pTargetDocument;
        replaced = ReplaceAllInView(pView, start, pDocument);
    } else if (IsLive(m_pTargetEditor, m_hTargetEditor)) {
        // The editor saves before the item is searched, so that the search covers what has just
        // been typed.
        m_pTargetEditor->SaveAction();
        if (CActionItem* pItem = m_pTargetEditor->GetActionItem()) {
            const TreeUndoStep step(ActionsWindow());
            BOOL refused = FALSE;
            replaced = ReplaceInItemTexts(pItem, &refused);
        }
    } else if (CActionsWindow* pWindow = ActionsWindow()) {
        const TreeUndoStep step(pWindow);
        // The tree shows the actions' names only.
        CPtrList* pList = pWindow->GetActionItemList();
        const int selected = IndexOf(pList, pWindow->GetTreeCtrl().GetSelectedActionItem());
        // The selected action is included: with the fourth one selected the walk starts at index
        // 3. With no selection, IndexOf gives -1 and the walk starts at 0.
        const int first = startAtTop != 0 || selected < 0 ? 0 : selected;
        int index = 0;
        for (POSITION pos = pList != nullptr ? pList->GetHeadPosition() : nullptr; pos != nullptr;
             ++index) {
            auto* pItem = static_cast<CActionItem*>(pList->GetNext(pos));
            if (index >= first && ReplaceInItemName(pItem))
                replaced = TRUE;
        }
    }
    m_nStartAtTop = startAtTop;
    UpdateData(FALSE);
    return replaced;
}

// Only computes: the new text and the count go to the caller, who asks for permission and stores
// the text. On FALSE neither output is written. The engine's counter runs on through the whole
// job, so the count is a difference: 7 before and 10 after gives 3.
BOOL CReplaceDialog::ReplaceAllInText(const CText& text, CText* replaced, int* count) {
    m_engine.SetRichEditMode(0);
    const int before = m_engine.GetMatchCount();
    if (m_engine.FindFirst(m_match, text, 0) != kFound)
        return FALSE;
    m_engine.ReplaceAll(m_match);
    m_engine.GetSubjectText(*replaced, 0);
    *count = m_engine.GetMatchCount() - before;
    return TRUE;
}

// The order is match, permission, keep, write. An action without a match thus asks for nothing,
// and a refusal leaves name, tree and count as they were.
BOOL CReplaceDialog::ReplaceInItemName(CActionItem* pItem) {
    CText name;
    int count = 0;
    if (!ReplaceAllInText(ToCText(pItem->GetName()), &name, &count))
        return FALSE;
    CActionsWindow* pWindow = ActionsWindow();
    if (!MayEdit(pWindow != nullptr ? pWindow->GetActionDocument() : m_pTargetDocument))
        return FALSE;
    if (pWindow != nullptr) {
        pWindow->ShowItemEntry(pItem);
        // The tree keeps the old texts before the write; kept afterwards, the undo step would hold
        // the new name.
        pWindow->GetTreeCtrl().KeepTexts(pItem);
    }
    pItem->SetName(ToCString(name));
    if (pWindow != nullptr)
        pWindow->GetTreeCtrl().UpdateItem(pItem);
    m_nReplacedCount += count;
    return TRUE;
}

// Replaces in an action's texts other than its name. FALSE alone may mean no match or no
// permission; refused tells the two apart, so that a walk over many actions can stop instead of
// asking again for each one.
BOOL CReplaceDialog::ReplaceInItemTexts(CActionItem* pItem, BOOL* refused) {
    *refused = FALSE;
    pItem->SaveEditors();
    TQuerySpecification* pSpec = pItem->GetSpecification();
    if (pSpec == nullptr)
        return FALSE;
    // The specification only borrows the dialog's engine. Each way out from here on must clear it
    // again.
    pSpec->SetSearchEngine(&m_engine);
    // Not switched back here: the plain text searches set mode 0 themselves before they start.
    m_engine.SetRichEditMode(1);
    // Taken before the first search, so matches in the name are counted by the engine too and must
    // come off at the end. With 5 before, one name match skipped and two replaced, the counter is
    // 8 and 8 - 5 - 1 adds 2.
    const int before = m_engine.GetMatchCount();
    int32_t result = pSpec->FindInProperties(m_match, 0, 0, 0);
    // The name was the first step's.
    int skipped = 0;
    for (; result == kFound && m_match.GetPropertyId() == 1; ++skipped)
        result = pSpec->FindNextInProperties(m_match, 0);
    if (result != kFound) {
        pSpec->ClearSearchEngine();
        return FALSE;
    }
    CActionsWindow* pWindow = ActionsWindow();
    if (!MayEdit(pWindow != nullptr ? pWindow->GetActionDocument() : m_pTargetDocument)) {
        pSpec->ClearSearchEngine();
        *refused = TRUE;
        return FALSE;
    }
    if (pWindow != nullptr)
        pWindow->GetTreeCtrl().KeepTexts(pItem);
    // Goes on from m_match, which the loop above has left at the first match outside the name.
    pSpec->ReplaceInProperties(m_match);
    pSpec->ClearSearchEngine();
    m_nReplacedCount += m_engine.GetMatchCount() - before - skipped;
    pItem->UpdateOutputFlags();
    if (pWindow != nullptr)
        pWindow->GetTreeCtrl().UpdateItem(pItem);
    pItem->ReloadEditors();
    Announce(kBroadcastActionWrittenBack, reinterpret_cast<LPARAM>(pItem));
    return TRUE;
}

BOOL CReplaceDialog::ReplaceAllInFileProperties() {
    CActionsWindow* pWindow = ActionsWindow();
    TZeltaFile* pFile = pWindow != nullptr ? pWindow->GetActionFile() : nullptr;
    if (pFile == nullptr)
        return FALSE;
    BOOL replaced = FALSE;
    // A property the file does not have, or one without a match, is passed over. A refusal ends
    // the loop, since the remaining ids belong to the same document.
    for (int32_t id = 11; id <= 14; ++id) {
        CText text;
        CText changed;
        int count = 0;
        if (pFile->GetPropertyText(text, id) != TZeltaFile::kPropertyFound ||
            !ReplaceAllInText(text, &changed, &count))
            continue;
        if (!MayEdit(pWindow->GetActionDocument()))
            break;
        // These texts belong to the file and not to an action, hence no item.
        pWindow->GetTreeCtrl().KeepTexts(nullptr);
        pFile->SetPropertyText(changed, id);
        m_nReplacedCount += count;
        if (id == 14)
            pWindow->SetRootName(ToCString(changed));
        replaced = TRUE;
    }
    return replaced;
}

// Works through the actions from startIndex on, and before them through the file's own texts if
// asked. Each action has its name done first and its other texts second.
BOOL CReplaceDialog::ReplaceAllInActionList(int startIndex, BOOL withFileTexts) {
    CActionsWindow* pWindow = ActionsWindow();
    CPtrList* pList = pWindow != nullptr ? pWindow->GetActionItemList() : nullptr;
    if (pList == nullptr)
        return FALSE;
    // Pending edits are committed before the search, and before the undo step begins, so they are
    // not part of it.
    pWindow->CommitActions();
    const TreeUndoStep step(pWindow);
    BOOL replaced = FALSE;
    if (withFileTexts && ReplaceAllInFileProperties())
        replaced = TRUE;
    int index = 0;
    // Copied first: renaming and announcing may change the list under the walk.
    std::vector<CActionItem*> items;
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr; ++index) {
        auto* pItem = static_cast<CActionItem*>(pList->GetNext(pos));
        if (index >= startIndex)
            items.push_back(pItem);
    }
    for (CActionItem* pItem : items) {
        if (ReplaceInItemName(pItem))
            replaced = TRUE;
        BOOL refused = FALSE;
        if (ReplaceInItemTexts(pItem, &refused))
            replaced = TRUE;
        if (refused)
            return TRUE;
    }
    if (replaced)
        pWindow->NotifyActionsChanged(TRUE);
    return replaced;
}

// Sends a class file to the walk over its methods and an application file to its action list;
// other documents give FALSE. With wholeFile set, as in a project run, the selected action and the
// "Start at top" box have no say in where it begins.
BOOL CReplaceDialog::ReplaceAllInCurrentFile(BOOL wholeFile) {
    if (m_pTargetDocument == nullptr)
        return FALSE;
    if (m_pTargetDocument->IsZcfDocument())
        return ReplaceAllInClassFile();
    if (!m_pTargetDocument->IsZafDocument())
        return FALSE;
    UpdateData(TRUE);
    CActionsWindow* pWindow = ActionsWindow();
    if (pWindow == nullptr)
        return FALSE;
    bool fromTop = true;
    const int selected =
        IndexOf(pWindow->GetActionItemList(), pWindow->GetTreeCtrl().GetSelectedActionItem());
    // The file's own texts come before the first action, so they are included only when fromTop
    // comes back true.
    const int start =
        dlg::ActionListStartIndex(wholeFile || m_nStartAtTop != 0, selected, &fromTop);
    return ReplaceAllInActionList(start, fromTop ? TRUE : FALSE);
}

BOOL CReplaceDialog::ReplaceAllInMethodProperties(const CString& methodName) {
    auto* pDocument = dynamic_cast<CZCFDocument*>(m_pTargetDocument);
    TZeltaFile* pFile = pDocument != nullptr ? pDocument->GetZeltaFile() : nullptr;
    if (pFile == nullptr)
        return FALSE;
    const CText className = ToCText(pDocument->GetClassName());
    const CText method = ToCText(methodName);
    int32_t id = 0;
    int32_t index = 0;
    BOOL replaced = FALSE;
    // The id and index together name one property. Both calls advance them in place, so the body
    // must not change them.
    for (int16_t found = pFile->FirstMethodPropertyId(id, index, className, method);
         found == TZeltaFile::kPropertyFound;
         found = pFile->NextMethodPropertyId(id, index, className, method)) {
        CText text;
        CText changed;
        int count = 0;
        if (pFile->GetMethodPropertyText(text, id, index, className, method) !=
                TZeltaFile::kPropertyFound ||
            !ReplaceAllInText(text, &changed, &count))
            continue;
        if (!MayEdit(pDocument))
            break;
        pFile->SetMethodPropertyText(changed, id, index, className, method);
        pDocument->SetModifiedFlag(TRUE);
        m_nReplacedCount += count;
        replaced = TRUE;
    }
    // Once for the whole method, after the last property is written, and not for each property.
    if (replaced)
        ShowMethodAnew(pDocument, methodName);
    return replaced;
}

// On success the caller's name becomes the new one; on FALSE it is unchanged and still valid for
// the method. Special methods are never renamed.
BOOL CReplaceDialog::ReplaceInMethodName(CString* name) {
    if (IsSpecialMethod(*name))
        return FALSE;
    CText changed;
    int count = 0;
    if (!ReplaceAllInText(ToCText(*name), &changed, &count))
        return FALSE;
    // A refusal, or a name another method has, leaves the method as it was.
    if (!MayEdit(m_pTargetDocument) || !RenameMethod(*name, changed))
        return FALSE;
    m_nReplacedCount += count;
    *name = ToCString(changed);
    return TRUE;
}

// The name goes first, because the properties are then looked up under it. If the rename fails,
// name still holds the old one and the rest of the method is processed all the same.
BOOL CReplaceDialog::ReplaceAllInMethod(const CString& oldName) {
    CString name = oldName;
    BOOL replaced = ReplaceInMethodName(&name);
    m_strMethodName = name;
    if (ReplaceAllInMethodProperties(name))
        replaced = TRUE;
    // The method tree shows the method's actions once it is selected.
    m_pActionsWindow = ActionsWindowOf(m_pTargetDocument);
    m_hActionsWindow = m_pActionsWindow != nullptr ? m_pActionsWindow->GetSafeHwnd() : nullptr;
    // Starts at the first action and leaves the file texts out: the method's own properties were
    // done just above.
    if (m_pActionsWindow != nullptr && ReplaceAllInActionList(0, FALSE))
        replaced = TRUE;
    return replaced;
}

BOOL CReplaceDialog::ReplaceAllInClassFile() {
    auto* pDocument = dynamic_cast<CZCFDocument*>(m_pTargetDocument);
    if (pDocument == nullptr)
        return FALSE;
    BOOL replaced = FALSE;
    int position = 0;
    CString name;
    // GetMethodName takes the last position and returns the next one, with -1 as the end.
    while ((position = pDocument->GetMethodName(position, name)) != -1) {
        // Must come before ReplaceAllInMethod, which looks up the actions window and would
        // otherwise not find this method's actions in it.
        pDocument->SelectMethodByName(name);
        if (ReplaceAllInMethod(name))
            replaced = TRUE;
    }
    // A name left here would let IsMethodNameMatch take a later match for one in a method name.
    m_strMethodName.Empty();
    if (replaced)
        pDocument->RefreshMethods();
    return replaced;
}

BOOL CReplaceDialog::ReplaceAllInCurrentMethod() {
    auto* pDocument = dynamic_cast<CZCFDocument*>(m_pTargetDocument);
    CString name;
    // Position -1 asks for the current method; a result of -1 means there is none.
    if (pDocument == nullptr || pDocument->GetMethodName(-1, name) == -1 || name.IsEmpty())
        return FALSE;
    const BOOL replaced = ReplaceAllInMethod(name);
    m_strMethodName.Empty();
    if (replaced)
        pDocument->RefreshMethods();
    return replaced;
}

BOOL CReplaceDialog::ReplaceAllInProject() {
    shell::CMainFrameServices* pMain = shell::MainFrameServices();
    shell::CWorkspaceWindowBase* pWorkspace =
        pMain != nullptr ? pMain->GetWorkspaceWindow() : nullptr;
    auto* pProject =
        pWorkspace != nullptr
            ? dynamic_cast<CProjectView*>(pWorkspace->GetView(shell::kWorkspaceProjectView))
            : nullptr;
    if (pProject == nullptr)
        return FALSE;
    // The list does not free its entries: the items collected into it are deleted at the end of
    // this method, so a return added in between would have to delete them too.
    CProjectItemList files;
    int ignored = 0;
    pProject->CollectFileItems(files, ignored, FALSE, TRUE);
    const int count = static_cast<int>(files.GetCount());
    shell::CApplicationServices* pApp = shell::ApplicationServices();
    BOOL replaced = FALSE;
    for (int index = dlg::ProjectStartIndex(m_nFileIndex); index < count; ++index) {
        auto* pFileItem = static_cast<CProjectItemFile*>(files.GetAt(files.FindIndex(index)));
        const CString path = pFileItem->m_strPath;
        // Files of other kinds are passed over before anything is opened.
        const int kind = GetFileKind(path);
        if (kind != kFileKindText && kind != kFileKindProject && kind != kFileKindApplication &&
            kind != kFileKindClass)
            continue;
        // A document that is already open is used as it is. Only one opened here sets the flag
        // that allows closing it again.
        CDocument* pDocument = dlg::OpenDocumentOf(path);
        BOOL opened = FALSE;
        if (pDocument == nullptr && pApp != nullptr) {
            pDocument = pApp->OpenDocumentFile(path);
            opened = pDocument != nullptr;
        }
        CView* pView = dlg::FirstView(pDocument);
        BOOL fileReplaced = FALSE;
        if (kind == kFileKindText || kind == kFileKindProject) {
            if (pView != nullptr)
                fileReplaced = ReplaceAllInView(pView, 0, dynamic_cast<CZeltaDocument*>(pDocument));
        } else {
            // ReplaceAllInCurrentFile and the methods below it take their document and window from
            // these members, so both are pointed at this file first.
            m_pTargetDocument = dynamic_cast<CZeltaActionDocument*>(pDocument);
            m_pActionsWindow = ActionsWindowOf(m_pTargetDocument);
            m_hActionsWindow =
                m_pActionsWindow != nullptr ? m_pActionsWindow->GetSafeHwnd() : nullptr;
            if (m_pTargetDocument != nullptr)
                fileReplaced = ReplaceAllInCurrentFile(TRUE);
            if (m_pActionsWindow != nullptr)
                pView = m_pActionsWindow;
        }
        // A changed file stays open with its changes. An unchanged one is closed, but only if it
        // was opened here, so the user's own windows stay.
        if (fileReplaced)
            replaced = TRUE;
        else if (opened)
            CloseOpenedView(pView);
        // Cleared after each file, so the next round and the dialog afterwards do not hold
        // pointers to a document or window that may have just been closed.
        m_pTargetDocument = nullptr;
        m_pActionsWindow = nullptr;
        m_hActionsWindow = nullptr;
        m_pCurrentItem = nullptr;
        m_nActionIndex = -1;
    }
    while (!files.IsEmpty())
        delete files.RemoveHead();
    m_nFileIndex = -1;
    return replaced;
}
