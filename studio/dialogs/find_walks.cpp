// The Find dialog's scope searches: the current window, the current file, the current method of
// a class file and every file of the project, and how each match is shown.
#include "studio/dialogs/find_dialog.h"

#include <utility>

#include "model/query_specification.h"
#include "platform/afx/edit_view.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/rich_edit_view.h"
#include "storage/zelta_file.h"
#include "studio/dialogs/core/find_rules.h"
#include "studio/dialogs/find_targets.h"
#include "studio/editors/action_item.h"
#include "studio/editors/action_tree_ctrl.h"
#include "studio/editors/action_window.h"
#include "studio/editors/actions_window.h"
#include "studio/editors/core/editor_places.h"
#include "studio/editors/core/zcf_rules.h"
#include "studio/editors/zcf_document.h"
#include "studio/editors/zcf_frames.h"
#include "studio/editors/zcf_method_params_view.h"
#include "studio/services/application_services.h"
#include "studio/services/html_pages.h"
#include "studio/services/main_frame_services.h"
#include "studio/services/workspace_window.h"
#include "studio/services/zelta_document.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/file_kinds.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/project_view.h"

namespace dlg = corvane::dialogs;
namespace ed = corvane::editors;
namespace shell = corvane::shell;

namespace {

// The engine's and the specifications' result for a match.
constexpr int32_t kFound = 0;

// One step through an action's properties: from its first property after a restart, else on
// from the last match.
int32_t SearchSpecification(TQuerySpecification& spec, CSearchEngine& engine, CActionMatch& match,
                            BOOL& restart) {
    // The engine is lent to the specification for this one step and taken back on either path
    // below. The step itself is chosen by the restart flag, which is the caller's own variable: a
    // caller that moves to another action must set it again, or the search would go on from the
    // old action's match.
    spec.SetSearchEngine(&engine);
    int32_t result = 1;
    if (restart) {
        engine.SetRichEditMode(1);
        result = spec.FindInProperties(match, 0, 0, 0);
        // Cleared whatever the result, so the next call for the same action goes on from the match
        // instead of finding the first one again.
        restart = FALSE;
    } else {
        result = spec.FindNextInProperties(match, 0);
    }
    spec.ClearSearchEngine();
    return result;
}

// Does nothing when there is no broadcaster. Some callers pass the address of a local list as the
// data, which is valid only until that caller returns.
void Announce(UINT code, LPARAM data) {
    if (CBroadcastNotify* pBroadcast = AfxGetBroadcast())
        pBroadcast->Broadcast(code, data, FALSE);
}

// The position counts from 0 and compares addresses, not contents: the third entry gives 2. A null
// list, a null item and an item that is not in the list all give -1, which callers read as no
// selection.
int IndexInList(CPtrList* pList, const void* pItem) {
    if (pList == nullptr || pItem == nullptr)
        return -1;
    int index = 0;
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr; ++index)
        if (pList->GetNext(pos) == pItem)
            return index;
    return -1;
}

// Moves the tree's selection from an action to the file or method as a whole. A tree without a
// window or without entries is left as it is.
void SelectRoot(CActionsWindow* pWindow) {
    CActionTreeCtrl& tree = pWindow->GetTreeCtrl();
    if (tree.GetSafeHwnd() == nullptr)
        return;
    if (HTREEITEM hRoot = tree.GetRootItem())
        tree.SelectItem(hRoot, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
}

}  // namespace

namespace corvane::dialogs {

// The window's selection as start and end; {0, 0} for a window of another kind.
static std::pair<long, long> SelectionOf(CWnd* pView) {
    if (auto* pRich = dynamic_cast<CRichEditView*>(pView)) {
        long start = 0;
        long end = 0;
        pRich->GetRichEditCtrl().GetSel(start, end);
        return {start, end};
    }
    // The target may be a view that wraps an edit control or a bare edit control, so both are
    // reduced to the control before its selection is read.
    CEdit* pEdit = nullptr;
    if (auto* pEditView = dynamic_cast<CEditView*>(pView))
        pEdit = &pEditView->GetEditCtrl();
    else
        pEdit = dynamic_cast<CEdit*>(pView);
    if (pEdit == nullptr)
        return {0, 0};
    int start = 0;
    int end = 0;
    pEdit->GetSel(start, end);
    return {start, end};
}

long SelectionStart(CWnd* pView) { return SelectionOf(pView).first; }

long SelectionEnd(CWnd* pView) { return SelectionOf(pView).second; }

// Positions are those of ViewText, with the end exclusive. A window of another kind is left alone.
void SelectInView(CWnd* pView, long start, long end) {
    if (auto* pRich = dynamic_cast<CRichEditView*>(pView)) {
        pRich->GetRichEditCtrl().SetSel(start, end);
        return;
    }
    CEdit* pEdit = nullptr;
    if (auto* pEditView = dynamic_cast<CEditView*>(pView))
        pEdit = &pEditView->GetEditCtrl();
    else
        pEdit = dynamic_cast<CEdit*>(pView);
    if (pEdit != nullptr) {
        pEdit->SetSel(static_cast<int>(start), static_cast<int>(end));
        // Setting the selection does not by itself promise that an edit control scrolls to it;
        // this brings the match into sight.
        pEdit->SendMessage(EM_SCROLLCARET);
    }
}

// The text whose positions the view's selection uses: a rich edit counts a line break as one.
CText ViewText(CWnd* pView) {
    // The window text comes with two characters for a line break, which suits edit controls as it
    // is. For a rich edit it is converted: in "ab", a break, "cd", the c is at 4 in the window
    // text but at 3 in the control. Without the conversion each match would be selected one
    // character too far for every line above it.
    CString window;
    pView->GetWindowText(window);
    CText text = ToCText(window);
    if (dynamic_cast<CRichEditView*>(pView) != nullptr)
        ConvertCrLfToCr(text);
    return text;
}

// Works on its own copy, so the caller's path keeps its slashes. Only the slashes are evened out:
// "forms\a.txt" equals "forms/a.txt", while a difference in letter case still makes two paths.
static CString NormalPath(CString path) {
    path.Replace('\\', '/');
    return path;
}

CDocument* OpenDocumentOf(const CString& path) {
    shell::CApplicationServices* pApp = shell::ApplicationServices();
    // An empty path is refused here because it would otherwise equal the path of an open document
    // that has not been saved under a name yet.
    if (pApp == nullptr || path.IsEmpty())
        return nullptr;
    CPtrList documents;
    pApp->GetOpenDocuments(&documents, FALSE, FALSE);
    const CString wanted = NormalPath(path);
    // The list holds plain pointers to the application's documents; nothing in it is owned or
    // deleted here.
    for (POSITION pos = documents.GetHeadPosition(); pos != nullptr;) {
        auto* pDocument = static_cast<CDocument*>(documents.GetNext(pos));
        if (pDocument != nullptr && NormalPath(pDocument->GetPathName()) == wanted)
            return pDocument;
    }
    return nullptr;
}

// Accepts null so that the result of OpenDocumentOf can be passed straight in. A document without
// views gives null as well.
CView* FirstView(CDocument* pDocument) {
    if (pDocument == nullptr)
        return nullptr;
    POSITION pos = pDocument->GetFirstViewPosition();
    return pos != nullptr ? pDocument->GetNextView(pos) : nullptr;
}


void ReplaceViewSelection(CWnd* pView, const CString& text) {
    // Each replacement is one step the user can undo.
    if (auto* pPage = dynamic_cast<shell::CHtmlPageView*>(pView))
        pPage->ReplaceSelection(text);
    else if (auto* pRich = dynamic_cast<CRichEditView*>(pView))
        pRich->GetRichEditCtrl().ReplaceSel(text, TRUE);
    else if (auto* pEditView = dynamic_cast<CEditView*>(pView))
        pEditView->GetEditCtrl().ReplaceSel(text, TRUE);
    else if (auto* pEdit = dynamic_cast<CEdit*>(pView))
        pEdit->ReplaceSel(text, TRUE);
}

}  // namespace corvane::dialogs

using dlg::FirstView;
using dlg::OpenDocumentOf;
using dlg::SelectInView;
using dlg::SelectionEnd;
using dlg::ViewText;

// Tries three sources in turn: the method tree of a class file, the window the document names
// itself, then the first of its views that is an actions window. A null document passes through
// the first cast as null and is turned away by the check after it.
CActionsWindow* CFindDialog::ActionsWindowOf(CZeltaActionDocument* pDocument) {
    // A class file is searched in the actions tree of its method.
    if (auto* pClass = dynamic_cast<CZCFDocument*>(pDocument))
        return dynamic_cast<CActionsWindow*>(pClass->GetMethodTree());
    if (pDocument == nullptr)
        return nullptr;
    if (auto* pWindow = dynamic_cast<CActionsWindow*>(pDocument->GetActionsWindow()))
        return pWindow;
    for (POSITION pos = pDocument->GetFirstViewPosition(); pos != nullptr;)
        if (auto* pWindow = dynamic_cast<CActionsWindow*>(pDocument->GetNextView(pos)))
            return pWindow;
    return nullptr;
}

// --- Current window -----------------------------------------------------------------------------

BOOL CFindDialog::SearchCurrentWindow() {
    // The target's kind decides the walk: an action's editor comes before a text view, and the
    // actions window is used only when neither is set. The result is also kept in m_bFound, which
    // outlives the call.
    BOOL found = FALSE;
    if (m_pTargetEditor != nullptr)
        found = SearchEditor();
    else if (m_pTargetTextView != nullptr)
        found = SearchTextView();
    else
        found = SearchActionsWindow();
    m_bFound = found;
    return found;
}

BOOL CFindDialog::SearchEditor() {
    // The window handle is kept beside the pointer because the user can close the editor between
    // two presses. The pointer alone could not tell, so it is checked before anything is called
    // through it.
    if (!IsLive(m_pTargetEditor, m_hTargetEditor)) {
        m_pTargetEditor = nullptr;
        m_bRestart = TRUE;
        return FALSE;
    }
    CActionWindow* pEditor = m_pTargetEditor;
    // What the user typed in the editor is stored in the action first, since the search reads the
    // specification and not the editor's controls.
    pEditor->SaveAction();
    m_pCurrentItem = pEditor->GetActionItem();
    TQuerySpecification* pSpec =
        m_pCurrentItem != nullptr ? m_pCurrentItem->GetSpecification() : nullptr;
    if (pSpec == nullptr) {
        m_bRestart = TRUE;
        return FALSE;
    }
    pSpec->SetSearchEngine(&m_engine);
    int32_t result = 1;
    if (m_bRestart) {
        m_bRestart = FALSE;
        // The controls are read before the flag is changed: UpdateData(FALSE) below writes every
        // exchanged member back, and would otherwise overwrite what the user has just set with
        // older values.
        UpdateData(TRUE);
        pEditor->GetFindStart(m_match, m_nStartAtTop);
        // Starting at the top serves one search only. Clearing it and writing it back to the
        // dialog lets the following search begin at the place the editor reports.
        m_nStartAtTop = 0;
        UpdateData(FALSE);
        // The editor counts rows from 0, the action counts items from 1.
        result = pSpec->FindInProperties(m_match, m_match.GetPropertyId(), m_match.GetItem() + 1,
                                         m_match.GetStart() < 0 ? 0 : m_match.GetStart());
    } else {
        result = pSpec->FindNextInProperties(m_match, 0);
    }
    pSpec->ClearSearchEngine();
    if (result != kFound) {
        // Covers both a finished search and a failed one: the next press asks the editor for its
        // starting place again.
        m_bRestart = TRUE;
        return FALSE;
    }
    const int32_t id = m_match.GetPropertyId();
    const int32_t item = m_match.GetItem();
    // The reverse of the step above: item 3 of the action is row 2 of the editor. The match is
    // lent to ShowMatch with the row and then gets its item back, because FindNextInProperties
    // resumes from it and would otherwise step back one item.
    m_match.SetLocation(id, item - 1);
    pEditor->ShowMatch(m_match);
    // Showing the match may activate the editor; the dialog takes activation back so that the user
    // can press Find Next again.
    SetActiveWindow();
    m_match.SetLocation(id, item);
    m_pLastMatchedItem = m_pCurrentItem;
    return TRUE;
}

BOOL CFindDialog::SearchTextView() {
    if (!IsLive(m_pTargetTextView, m_hTargetTextView)) {
        m_pTargetTextView = nullptr;
        m_bRestart = TRUE;
        return FALSE;
    }
    m_engine.SetRichEditMode(0);
    // The text is read afresh on each press and searched with FindFirst from an offset, never with
    // FindNext. The place is therefore the window's own selection, and both edits and a moved
    // caret between two presses are respected.
    const CText text = ViewText(m_pTargetTextView);
    long start = 0;
    if (m_nStartAtTop != 0) {
        m_nStartAtTop = 0;
        UpdateData(FALSE);
    } else {
        // From the end of the selection: a match selected by the last press is passed over.
        start = SelectionEnd(m_pTargetTextView);
    }
    m_engine.SetRichEditMode(1);
    const int32_t result = m_engine.FindFirst(m_match, text, static_cast<int32_t>(start));
    // This walk does not read the flag, since its place is the selection; it is kept in step for
    // the other walks that share it.
    m_bRestart = FALSE;
    if (result != kFound) {
        m_bRestart = TRUE;
        return FALSE;
    }
    // The end is the start plus the length, so a match of 3 characters at 4 selects 4 to 7 and the
    // next press searches from 7.
    SelectInView(m_pTargetTextView, m_match.GetStart(), m_match.GetStart() + m_match.GetLength());
    m_pLastMatchedItem = nullptr;
    return TRUE;
}

BOOL CFindDialog::SearchActionsWindow() {
    // Reached when the target is neither an editor nor a text view. The document's kind picks the
    // walk, and in both kinds only what the tree itself shows is searched; a document of neither
    // kind finds nothing.
    CActionsWindow* pWindow = ActionsWindow();
    if (pWindow == nullptr) {
        m_bRestart = TRUE;
        return FALSE;
    }
    if (m_pTargetDocument == nullptr)
        m_pTargetDocument = pWindow->GetActionDocument();
    BOOL found = FALSE;
    if (m_pTargetDocument != nullptr && m_pTargetDocument->IsZafDocument())
        found = SearchTreeActions();
    else if (m_pTargetDocument != nullptr && m_pTargetDocument->IsZcfDocument())
        found = SearchClassFile(TRUE);
    if (!found)
        m_bRestart = TRUE;
    return found;
}

BOOL CFindDialog::SearchTreeActions() {
    // Goes on inside the current action if there is one, as it may hold a further match. Otherwise
    // it takes the first action when the index is still -1, or the one after the index. Every
    // action found empty is left through SelectActionAt, which also sets the restart flag for the
    // next one.
    ForgetListPlace();
    if (m_pCurrentItem == nullptr) {
        if (m_nActionIndex < 0) {
            m_engine.SetSubjectText(CText());
            m_engine.SetRichEditMode(1);
            m_nActionIndex = 0;
        } else {
            ++m_nActionIndex;
        }
        m_pCurrentItem = SelectActionAt(m_nActionIndex);
    }
    while (m_pCurrentItem != nullptr) {
        if (SearchTreeItem())
            return TRUE;
        ++m_nActionIndex;
        m_pCurrentItem = SelectActionAt(m_nActionIndex);
    }
    // The list is exhausted, so the last action passed is announced once, in place of an
    // announcement for every action on the way.
    AnnouncePassedAction();
    return FALSE;
}

BOOL CFindDialog::SearchTreeItem() {
    CActionItem* pItem = m_pCurrentItem;
    TQuerySpecification* pSpec = pItem != nullptr ? pItem->GetSpecification() : nullptr;
    if (pSpec == nullptr)
        return FALSE;
    const int32_t result = SearchSpecification(*pSpec, m_engine, m_match, m_bRestart);
    BOOL found = FALSE;
    CActionsWindow* pWindow = ActionsWindow();
    // Property 1 is the only one accepted here. A match in any other property makes the method
    // return FALSE, and the caller's loop moves to the next action.
    if (result == kFound && m_match.GetPropertyId() == 1 && pWindow != nullptr) {
        pWindow->ShowItemEntry(pItem);
        AnnouncePassedAction();
        m_pLastMatchedItem = pItem;
        found = TRUE;
    } else if (result == kFound) {
        // Only names are searched in a tree: the rest of the action is passed over.
        m_bRestart = TRUE;
    }
    return found;
}

// --- Current file and method --------------------------------------------------------------------

BOOL CFindDialog::SearchCurrentFile() {
    // Also serves the project walk, which sets the document and the actions window for each file
    // before calling. An action file is searched with its own texts first, a class file through
    // all the phases of SearchClassFile.
    CActionsWindow* pWindow = ActionsWindow();
    if (pWindow == nullptr) {
        m_bFound = FALSE;
        return FALSE;
    }
    if (m_pTargetDocument == nullptr)
        m_pTargetDocument = pWindow->GetActionDocument();
    BOOL found = FALSE;
    if (m_pTargetDocument != nullptr && m_pTargetDocument->IsZafDocument())
        found = SearchActionList(TRUE);
    else if (m_pTargetDocument != nullptr && m_pTargetDocument->IsZcfDocument())
        found = SearchClassFile(FALSE);
    m_bFound = found;
    if (!found) {
        m_bRestart = TRUE;
        // The next search starts at the first action.
        CPtrList* pList = pWindow->GetActionItemList();
        if (pList != nullptr && !pList->IsEmpty())
            pWindow->ShowItemEntry(static_cast<CActionItem*>(pList->GetHead()));
    }
    return found;
}

BOOL CFindDialog::SearchCurrentMethod() {
    BOOL found = FALSE;
    CActionsWindow* pWindow = ActionsWindow();
    // Uses the same class file walk as the file search; the scope held in m_nScope is what limits
    // that walk to the actions of the selected method. A document that is not a class file finds
    // nothing.
    if (pWindow != nullptr && m_pTargetDocument == nullptr)
        m_pTargetDocument = pWindow->GetActionDocument();
    if (pWindow != nullptr && m_pTargetDocument != nullptr && m_pTargetDocument->IsZcfDocument())
        found = SearchClassFile(FALSE);
    m_bFound = found;
    if (!found)
        m_bRestart = TRUE;
    return found;
}

BOOL CFindDialog::SearchActionList(BOOL withFileTexts) {
    ForgetListPlace();
    CActionsWindow* pWindow = ActionsWindow();
    if (pWindow == nullptr)
        return FALSE;
    // The project walk takes every file whole; otherwise each search goes on from the action
    // selected now, which the user may have changed.
    const bool wholeFile = m_nScope == dlg::kScopeProject;
    if (!wholeFile) {
        // Example: the last match was in action 4 and the user has since clicked action 9. The
        // index becomes 9 and the current item is dropped, so the walk takes up 9 from its first
        // property. If the selection is still on 4, the item is kept and the search goes on after
        // the last match. With no action selected the result is -1 and the walk's own place
        // stands.
        const int selected = IndexInList(pWindow->GetActionItemList(),
                                         pWindow->GetTreeCtrl().GetSelectedActionItem());
        if (selected >= 0 && selected != m_nActionIndex) {
            m_nActionIndex = selected;
            m_pCurrentItem = nullptr;
        }
    }
    // Comes after the selection check because starting at the top overrides whatever is selected.
    if (m_nStartAtTop != 0)
        m_nActionIndex = -1;
    if (m_nActionIndex == -1) {
        // Editors' pending changes are stored once, at the start of a walk, before any text is
        // read.
        pWindow->CommitActions();
        m_engine.SetSubjectText(CText());
        m_pCurrentItem = nullptr;
        m_nActionIndex = 0;
        // The file's own texts come first, and go on holding matches until they hold no more.
        m_bFileTextsPending = m_nStartAtTop != 0 || wholeFile;
    }
    BOOL found = FALSE;
    // A null current item marks that the walk has not reached the actions yet. When the file's
    // texts hold no further match, the pending flag drops and the same press goes straight on to
    // the first action.
    if (withFileTexts && m_bFileTextsPending && m_pCurrentItem == nullptr) {
        m_nActionIndex = 0;
        found = SearchFileProperties();
        m_bFileTextsPending = found;
    }
    if (!found) {
        if (m_pCurrentItem == nullptr) {
            m_pCurrentItem = SelectActionAt(m_nActionIndex);
            // Starting at the top is used up only when the walk takes an action. A match in the
            // file's own texts returns before this with the flag still set.
            if (m_nStartAtTop != 0) {
                m_nStartAtTop = 0;
                UpdateData(FALSE);
            }
        }
        while (m_pCurrentItem != nullptr) {
            // After a match the current item stays set and the index stays on it, so the next
            // press looks for another match in the same action before moving on.
            if (SearchActionItem()) {
                m_pLastMatchedItem = m_pCurrentItem;
                found = TRUE;
                break;
            }
            ++m_nActionIndex;
            m_pCurrentItem = SelectActionAt(m_nActionIndex);
        }
        if (!found)
            AnnouncePassedAction();
    }
    return found;
}

// The list may have changed, or gone and another taken its place, since the last press: its
// remembered place serves only the steps of one walk.
void CFindDialog::ForgetListPlace() {
    m_pCachedList = nullptr;
    m_nCachedIndex = -1;
    m_cachedPosition = nullptr;
}

CActionItem* CFindDialog::SelectActionAt(int index) {
    // Set before any check, so the flag is TRUE even when the index lies beyond the list and null
    // is returned. A new action must be searched from its first property, and the match still
    // describes the old one.
    m_bRestart = TRUE;
    CActionsWindow* pWindow = ActionsWindow();
    CPtrList* pList = pWindow != nullptr ? pWindow->GetActionItemList() : nullptr;
    if (pList == nullptr || index < 0 || index >= static_cast<int>(pList->GetCount()))
        return nullptr;
    // A walk goes through the list in order: the next entry is one step on, not a count.
    POSITION pos = nullptr;
    // With entry 7 remembered, asking for 8 takes one step; any other index is counted from the
    // head. Over a list of 1000 actions that is about 1000 steps instead of some 500,000. The
    // place is trusted only for the same list, which is why each walk forgets it at its start.
    if (m_pCachedList == pList && m_nCachedIndex + 1 == index && m_cachedPosition != nullptr) {
        pos = m_cachedPosition;
        pList->GetNext(pos);
    } else {
        pos = pList->FindIndex(index);
    }
    if (pos == nullptr)
        return nullptr;
    m_pCachedList = pList;
    m_nCachedIndex = index;
    m_cachedPosition = pos;
    auto* pItem = static_cast<CActionItem*>(pList->GetAt(pos));
    // Announced when the walk stops: the Properties window loading every action passed over
    // would cost a walk through a large file many times the search itself, and nothing shows
    // between two actions of one Find Next.
    m_pPassedItem = pItem;
    return pItem;
}

void CFindDialog::AnnouncePassedAction() {
    CActionItem* pItem = m_pPassedItem;
    CActionsWindow* pWindow = ActionsWindow();
    // Cleared before the checks, so an action is announced at most once and its pointer does not
    // linger when the actions window has gone.
    m_pPassedItem = nullptr;
    if (pItem == nullptr || pWindow == nullptr)
        return;
    CProjectItemAction action(nullptr, 0);
    action.m_bClassMethod = pWindow->IsClassFileView();
    action.m_pActionItem = pItem;
    CProjectItemList items;
    items.AddTail(&action);
    Announce(kBroadcastActionCurrent, reinterpret_cast<LPARAM>(&items));
    // The entry is a local object, so the list is only emptied. Deleting its entries, as the
    // project walk does with its file items, would be wrong here.
    items.RemoveAll();
}

BOOL CFindDialog::SearchFileProperties() {
    CActionsWindow* pWindow = ActionsWindow();
    TZeltaFile* pFile = pWindow != nullptr ? pWindow->GetActionFile() : nullptr;
    // The file's own texts belong before the first action; once an action is current there is
    // nothing to search here.
    if (pFile == nullptr || m_pCurrentItem != nullptr)
        return FALSE;
    int32_t id = m_match.GetPropertyId();
    int32_t index = m_match.GetItem();
    // The match doubles as the bookmark between presses: its property id and item say which text
    // was reached. An id the file does not accept means no file text has been reached yet, so the
    // walk begins at the first one.
    if (!pFile->IsValidPropertyId(id)) {
        pFile->FirstPropertyId(id, index);
        m_match.SetRange(0, 0);
        m_bRestart = TRUE;
    }
    SelectRoot(pWindow);
    // The Properties window shows the file's own pages for the actions window's root.
    Announce(kBroadcastEditorFocused, reinterpret_cast<LPARAM>(static_cast<CWnd*>(pWindow)));
    for (;;) {
        CText text;
        // A property without a text is skipped and the walk moves to the next one.
        if (pFile->GetPropertyText(text, id) == TZeltaFile::kPropertyFound) {
            m_engine.SetRichEditMode(0);
            int32_t result = 1;
            if (m_bRestart) {
                result = m_engine.FindFirst(m_match, text, 0);
                m_bRestart = FALSE;
            } else {
                // FindNext takes no text: it goes on in the one last given to FindFirst. That is
                // why the restart flag must be set whenever the property changes.
                result = m_engine.FindNext(m_match, 0);
            }
            // The location is written whether or not there was a match, so that on success the
            // match names the property it was found in and the next press resumes there.
            m_match.SetLocation(id, index);
            if (result == kFound)
                break;
        }
        if (pFile->NextPropertyId(id, index) != TZeltaFile::kPropertyFound) {
            // The bookmark is wiped when the last text is done; otherwise the following walk would
            // take up the last property instead of the first.
            m_match.SetLocation(0, 0);
            m_bRestart = TRUE;
            return FALSE;
        }
        // The old range belongs to the property just left and must not carry over to the next
        // text.
        m_match.SetRange(0, 0);
        m_bRestart = TRUE;
        m_match.SetLocation(id, index);
    }
    m_pLastMatchedItem = nullptr;
    ShowInPropertyWindow();
    return TRUE;
}

BOOL CFindDialog::SearchActionItem() {
    CActionItem* pItem = m_pCurrentItem;
    if (pItem == nullptr)
        return FALSE;
    // Text in the action's open editors is stored first; without this the search would run over
    // the last saved text and its positions could differ from what the editor shows.
    pItem->SaveEditors();
    TQuerySpecification* pSpec = pItem->GetSpecification();
    if (pSpec == nullptr)
        return FALSE;
    const int32_t result = SearchSpecification(*pSpec, m_engine, m_match, m_bRestart);
    const BOOL found = result == kFound;
    CActionsWindow* pWindow = ActionsWindow();
    if (found && pWindow != nullptr) {
        // The entry first: a page the announcement adds to the Properties window loads the
        // tree's current entry when it is made.
        pWindow->ShowItemEntry(pItem);
        AnnouncePassedAction();
        const int32_t id = m_match.GetPropertyId();
        // The property alone decides the place: some are edited in the Properties window, the
        // others in an editor, an HTML window or the tree, which ShowInItemWindow sorts out.
        if (ed::PlaceOfProperty(id) == ed::PropertyPlace::kPropertiesWindow) {
            ShowInPropertyWindow();
            pWindow->ShowItemEntry(pItem);
        } else {
            ShowInItemWindow(pWindow, pItem, id);
        }
    }
    if (!found)
        m_bRestart = TRUE;
    return found;
}

void CFindDialog::ShowInItemWindow(CActionsWindow* pWindow, CActionItem* pItem, int32_t id) {
    // The window is opened before the previous one is closed, because only then is it known
    // whether the two are the same. Two matches in a row in one editor can so keep it open.
    CWnd* pShowing = pWindow->OpenActionEditor(pItem, id);
    if (pShowing == nullptr) {
        // Found, but nowhere to show it: this search ends and the next starts over.
        m_bRestart = TRUE;
        return;
    }
    // The Properties window is recorded by its kind alone, with a null pointer, so it needs its
    // own test; comparing pointers would miss it.
    CWnd* pShown = ShownWindow();
    if ((pShown != nullptr && pShown != pShowing) || (pShown == pShowing && id == 1) ||
        (pShown == nullptr && m_shownKind == kShownProperties))
        CloseShownWindow();
    ShownKind kind = kShownActionsWindow;
    if (auto* pEditor = dynamic_cast<CActionWindow*>(pShowing)) {
        const int32_t item = m_match.GetItem();
        // The same shift from items to rows as in SearchEditor. The item is put back since the
        // next press resumes from this match.
        m_match.SetLocation(id, item - 1);
        pEditor->ShowMatch(m_match);
        m_match.SetLocation(id, item);
        kind = kShownEditor;
    } else if (auto* pFrame = dynamic_cast<CFrameWnd*>(pShowing)) {
        if (auto* pPage = dynamic_cast<shell::CHtmlPageView*>(pFrame->GetActiveView()))
            pPage->SelectMatch(m_match.GetStart(), m_match.GetLength());
        // A page in a frame of its own gets this kind so that CloseShownWindow closes the frame
        // with WM_CLOSE.
        kind = kShownHtmlFrame;
    } else if (auto* pPage = dynamic_cast<shell::CHtmlPageView*>(pShowing)) {
        pPage->SelectMatch(m_match.GetStart(), m_match.GetLength());
        // A page returned without a frame is recorded as an editor. CloseShownWindow closes only
        // action editors under that kind, so the page stays open when the next match is shown.
        kind = kShownEditor;
    }
    if (pWindow->IsPaneWindow()) {
        // The markup pane's editors stay where they are.
        m_pSecondShownWindow = pShowing;
    } else {
        SetShownWindow(pShowing, kind);
    }
    if (kind != kShownEditor)
        SetFocus();
}

// --- Class files --------------------------------------------------------------------------------

BOOL CFindDialog::IsSpecialMethod(const CString& name) {
    return ed::IsSpecialMethodName(name) ? TRUE : FALSE;
}

int CFindDialog::GetMethodName(int index, CString& name) {
    // The value returned is where the next request starts, one past the method whose name was
    // given; -1 means there are no more methods or the target is no class file.
    auto* pDocument = dynamic_cast<CZCFDocument*>(m_pTargetDocument);
    if (pDocument == nullptr) {
        name.Empty();
        return -1;
    }
    return pDocument->GetMethodName(index, name);
}

void CFindDialog::SelectMethod(int index) {
    auto* pDocument = dynamic_cast<CZCFDocument*>(m_pTargetDocument);
    // The document selects methods by name, so the index is first turned into one. An index
    // without a method changes nothing.
    CString name;
    if (pDocument != nullptr && pDocument->GetMethodName(index, name) != -1)
        pDocument->SelectMethodByName(name);
}

BOOL CFindDialog::SearchClassFile(BOOL currentWindowOnly) {
    // Each press resumes this walk from its saved phase. A method passes through its name, then
    // its properties, then its actions; the window search leaves out the properties. In the method
    // scope only the actions are searched, and the local flag makes the first pass jump straight
    // to them.
    BOOL first = m_nScope == dlg::kScopeMethod && !m_bMethodActionsPhase;
    if (m_nMethodIndex == -1 && m_nStartAtTop != 0)
        m_nMethodIndex = 0;
    for (;;) {
        if (m_bMethodActionsPhase) {
            // A match leaves the actions phase set, so the next press comes back here and goes on
            // in the same method.
            const BOOL found = currentWindowOnly ? SearchTreeActions() : SearchActionList(FALSE);
            if (found)
                return TRUE;
            // The next pass fetches the next method.
            m_bMethodActionsPhase = FALSE;
            if (m_nScope == dlg::kScopeMethod)
                return FALSE;
            continue;
        }
        if (first) {
            first = FALSE;
            m_bMethodActionsPhase = TRUE;
            // Index -1 with no current item is what both action walks take as the start of a list.
            m_nActionIndex = -1;
            m_pCurrentItem = nullptr;
            continue;
        }
        if (m_nScope == dlg::kScopeMethod)
            return FALSE;
        // An empty name means the next method is due; a name still held means its name or
        // properties are in progress from an earlier press.
        if (m_strMethodName.IsEmpty()) {
            const int position = GetMethodName(m_nMethodIndex, m_strMethodName);
            if (position == -1) {
                m_bMethodActionsPhase = FALSE;
                m_pCurrentItem = nullptr;
                m_strMethodName.Empty();
                m_bMethodPropertiesPhase = FALSE;
                return FALSE;
            }
            m_nMethodIndex = position;
            // If asking from 0 returns 1, the method just named is at 0 and the next request
            // starts at 1. The method is selected before it is searched, so a match in its name is
            // already in view.
            SelectMethod(m_nMethodIndex - 1);
            // Selecting another method can change which actions window belongs to the document, so
            // the pointer and its handle are taken again together.
            m_pActionsWindow = ActionsWindowOf(m_pTargetDocument);
            m_hActionsWindow = m_pActionsWindow != nullptr ? m_pActionsWindow->GetSafeHwnd() : nullptr;
            m_bRestart = TRUE;
        }
        BOOL found = FALSE;
        if (currentWindowOnly) {
            if (!IsSpecialMethod(m_strMethodName))
                found = SearchMethodName(m_strMethodName);
        } else if (m_bMethodPropertiesPhase) {
            found = SearchMethodProperties();
        } else {
            // The properties phase is not set yet on this return, so the next press looks for a
            // further match in the same name before it goes on to the properties. Special methods'
            // names are not searched.
            if (!IsSpecialMethod(m_strMethodName) && SearchMethodName(m_strMethodName))
                return TRUE;
            m_bMethodPropertiesPhase = TRUE;
            // Location 0, 0 is no method property, which makes SearchMethodProperties begin with
            // the first one instead of reading the name's match as its place.
            m_match.SetLocation(0, 0);
            found = SearchMethodProperties();
        }
        if (found)
            return TRUE;
        // Name and properties are done. Clearing the name here is what makes the pass after the
        // actions fetch the next method.
        m_bMethodActionsPhase = TRUE;
        m_pCurrentItem = nullptr;
        m_nActionIndex = -1;
        m_strMethodName.Empty();
        m_bMethodPropertiesPhase = FALSE;
    }
}

BOOL CFindDialog::SearchMethodName(const CString& name) {
    // Only the match is recorded; no window is opened, as SearchClassFile has already selected the
    // method. The first call searches the name from its start, later ones go on after the last
    // match.
    m_engine.SetRichEditMode(0);
    int32_t result = 1;
    if (m_bRestart) {
        result = m_engine.FindFirst(m_match, ToCText(name), 0);
        m_bRestart = FALSE;
    } else {
        result = m_engine.FindNext(m_match, 0);
    }
    if (result == kFound) {
        m_pLastMatchedItem = nullptr;
        return TRUE;
    }
    m_bRestart = TRUE;
    return FALSE;
}

BOOL CFindDialog::SearchMethodProperties() {
    auto* pDocument = dynamic_cast<CZCFDocument*>(m_pTargetDocument);
    if (pDocument == nullptr)
        return FALSE;
    CActionsWindow* pWindow = ActionsWindow();
    if (pWindow != nullptr)
        Announce(kBroadcastEditorFocused, reinterpret_cast<LPARAM>(static_cast<CWnd*>(pWindow)));
    TZeltaFile* pFile = pDocument->GetZeltaFile();
    if (pFile == nullptr)
        return FALSE;
    // Class and method name together pick the method's properties in the file, so every call below
    // needs both.
    const CText className = ToCText(pDocument->GetClassName());
    const CText methodName = ToCText(m_strMethodName);
    int32_t id = m_match.GetPropertyId();
    int32_t index = m_match.GetItem();
    // Works as in SearchFileProperties: the match's id and item are the bookmark, and an id that
    // is no method property starts the walk at the first one. A method without properties ends it
    // at once.
    if (!TZeltaFile::IsMethodPropertyId(id)) {
        if (pFile->FirstMethodPropertyId(id, index, className, methodName) !=
            TZeltaFile::kPropertyFound)
            return FALSE;
        if (pWindow != nullptr)
            SelectRoot(pWindow);
        m_match.SetRange(0, 0);
        m_bRestart = TRUE;
    }
    shell::CMainFrameServices* pMain = shell::MainFrameServices();
    for (;;) {
        CText text;
        if (pFile->GetMethodPropertyText(text, id, index, className, methodName) ==
            TZeltaFile::kPropertyFound) {
            m_engine.SetRichEditMode(0);
            int32_t result = 1;
            if (m_bRestart) {
                result = m_engine.FindFirst(m_match, text, 0);
                m_bRestart = FALSE;
            } else {
                result = m_engine.FindNext(m_match, 0);
            }
            m_match.SetLocation(id, index);
            if (result == kFound)
                break;
        }
        if (pFile->NextMethodPropertyId(id, index, className, methodName) !=
            TZeltaFile::kPropertyFound) {
            // The method's properties are exhausted, so a Properties window left open by an
            // earlier match is hidden before the walk turns to the method's actions.
            if (m_shownKind == kShownProperties && pMain != nullptr) {
                pMain->ShowPropertyWindow(FALSE);
                SetShownWindow(nullptr, kShownNone);
            }
            m_match.SetLocation(0, 0);
            m_bRestart = TRUE;
            return FALSE;
        }
        m_match.SetRange(0, 0);
        m_bRestart = TRUE;
        m_match.SetLocation(id, index);
    }
    m_pLastMatchedItem = nullptr;
    // This one property is shown in the Properties window; the others are shown in the method's
    // own window, opened below.
    if (id == 300) {
        ShowInPropertyWindow();
        return TRUE;
    }
    if (m_shownKind == kShownProperties && pMain != nullptr)
        pMain->ShowPropertyWindow(FALSE);
    // A special method gets no definition window: the match still counts as found, and only the
    // dialog is brought forward.
    if (!IsSpecialMethod(m_strMethodName)) {
        CMethodDefinitionDoc* pDefinition = pDocument->OpenMethodDefinition(m_strMethodName);
        auto* pParams =
            dynamic_cast<CZCFMethodParamsView*>(CZCFDocument::GetMethodParamsView(pDefinition));
        if (pParams != nullptr) {
            pParams->ShowMatch(m_match);
            // When the match is in the window already shown, it must stay open; otherwise the
            // previous window is closed first and the new one recorded after it, since
            // CloseShownWindow clears the record.
            if (ShownWindow() != pParams)
                CloseShownWindow();
            SetShownWindow(pParams, kShownMethodWindow);
        } else {
            m_bRestart = TRUE;
        }
    }
    BringWindowToTop();
    return TRUE;
}

// --- All files in the project -------------------------------------------------------------------

void CFindDialog::SearchProject() {
    shell::CMainFrameServices* pMain = shell::MainFrameServices();
    shell::CWorkspaceWindowBase* pWorkspace =
        pMain != nullptr ? pMain->GetWorkspaceWindow() : nullptr;
    auto* pProject = pWorkspace != nullptr
                         ? dynamic_cast<CProjectView*>(pWorkspace->GetView(shell::kWorkspaceProjectView))
                         : nullptr;
    if (pProject == nullptr)
        return;
    // The list is collected again on every press, and only m_nFileIndex is kept between them. The
    // items belong to this method, which deletes them at its end whether or not a match was found.
    CProjectItemList files;
    int ignored = 0;
    pProject->CollectFileItems(files, ignored, FALSE, TRUE);
    const int count = static_cast<int>(files.GetCount());
    if (count > 0 && m_nFileIndex < 0) {
        m_engine.SetSubjectText(CText());
        m_nFileIndex = 0;
        if (m_nStartAtTop == 0) {
            // From the file selected in the project view.
            CProjectItemList fromSelection;
            pProject->CollectFileItems(fromSelection, ignored, TRUE, FALSE);
            // The items from the selection on are taken as the tail of the full list: with 10
            // files and 4 from the selection on, the walk starts at index 6. An empty tail, or one
            // as long as the whole list, leaves it at 0.
            if (!fromSelection.IsEmpty() && fromSelection.GetCount() < files.GetCount())
                m_nFileIndex = count - static_cast<int>(fromSelection.GetCount());
            while (!fromSelection.IsEmpty())
                delete fromSelection.RemoveHead();
        }
    }
    shell::CApplicationServices* pApp = shell::ApplicationServices();
    BOOL found = FALSE;
    while (!found && m_nFileIndex >= 0 && m_nFileIndex < count) {
        auto* pFileItem = static_cast<CProjectItemFile*>(files.GetAt(files.FindIndex(m_nFileIndex)));
        const CString path = pFileItem->m_strPath;
        const int kind = GetFileKind(path);
        if (kind == kFileKindText) {
            // A file that is already open is searched in place. On a later press this also finds
            // the file the walk opened itself, and m_bOpenedByWalk still holds its earlier value,
            // so the file is closed once it has no more matches.
            CDocument* pDocument = OpenDocumentOf(path);
            CView* pView = FirstView(pDocument);
            if (pDocument == nullptr && pApp != nullptr) {
                pDocument = pApp->OpenDocumentFile(path);
                pView = FirstView(pDocument);
                m_bOpenedByWalk = pDocument != nullptr;
            }
            m_pTextWindow = pView;
            m_hTextWindow = pView != nullptr ? pView->GetSafeHwnd() : nullptr;
            if (pView != nullptr)
                found = SearchTextWindow();
            // Leaving before the index moves on keeps the file open and current, so the next press
            // continues in it.
            if (found)
                break;
            if (m_bOpenedByWalk) {
                CloseOpenedView(pView);
                m_bOpenedByWalk = FALSE;
            }
            // GetSearchedPath prefers the text window, so it must be let go before the walk
            // reaches an action file.
            m_pTextWindow = nullptr;
        } else if (kind == kFileKindApplication || kind == kFileKindClass) {
            CDocument* pDocument = OpenDocumentOf(path);
            if (pDocument == nullptr && pApp != nullptr) {
                pDocument = pApp->OpenDocumentFile(path);
                m_bOpenedByWalk = pDocument != nullptr;
            }
            m_pTargetDocument = dynamic_cast<CZeltaActionDocument*>(pDocument);
            // A class file is walked from its first method.
            if (m_nMethodIndex == -1 && m_strMethodName.IsEmpty() && !m_bMethodActionsPhase)
                m_nMethodIndex = 0;
            m_pActionsWindow = ActionsWindowOf(m_pTargetDocument);
            m_hActionsWindow = m_pActionsWindow != nullptr ? m_pActionsWindow->GetSafeHwnd() : nullptr;
            // Kept aside for closing the file later, because SearchClassFile may replace
            // m_pActionsWindow while it goes through the methods.
            CView* pTree = m_pActionsWindow;
            if (m_pActionsWindow != nullptr)
                found = SearchCurrentFile();
            if (found)
                break;
            if (m_bOpenedByWalk) {
                CloseOpenedView(pTree != nullptr ? pTree : FirstView(pDocument));
                m_bOpenedByWalk = FALSE;
            }
            // The whole place inside the file is dropped, so that the next file starts at its own
            // first method or action. Any pointer left over could refer to a window or action that
            // went with the closed file.
            m_pActionsWindow = nullptr;
            m_hActionsWindow = nullptr;
            m_pTargetDocument = nullptr;
            m_pCurrentItem = nullptr;
            m_nActionIndex = -1;
            m_nMethodIndex = -1;
            m_strMethodName.Empty();
            m_bMethodActionsPhase = FALSE;
            m_bMethodPropertiesPhase = FALSE;
        }
        ++m_nFileIndex;
    }
    m_bFound = found;
    while (!files.IsEmpty())
        delete files.RemoveHead();
}

BOOL CFindDialog::SearchTextWindow() {
    // Unlike the current window's search, this one goes on from the last match and not from the
    // selection. The view's text is read only on a restart.
    CView* pView = IsLive(m_pTextWindow, m_hTextWindow) ? m_pTextWindow : nullptr;
    if (pView == nullptr)
        return FALSE;
    m_engine.SetRichEditMode(0);
    int32_t result = 1;
    if (m_bRestart) {
        result = m_engine.FindFirst(m_match, ViewText(pView), 0);
        m_bRestart = FALSE;
    } else {
        result = m_engine.FindNext(m_match, 0);
    }
    if (result != kFound) {
        // Makes the next text file start with its own text; FindNext would otherwise continue in
        // this one.
        m_bRestart = TRUE;
        return FALSE;
    }
    SelectInView(pView, m_match.GetStart(), m_match.GetStart() + m_match.GetLength());
    m_pLastMatchedItem = nullptr;
    // The previous match's window goes unless it is this same view, where the new match simply
    // replaces the selection.
    if (ShownWindow() != pView)
        CloseShownWindow();
    SetShownWindow(pView, kShownTextView);
    return TRUE;
}

CString CFindDialog::GetSearchedPath() const {
    // The text window is asked first because the walk over text files does not set the target
    // document.
    CDocument* pDocument =
        IsLive(m_pTextWindow, m_hTextWindow) ? m_pTextWindow->GetDocument() : nullptr;
    if (pDocument == nullptr)
        pDocument = m_pTargetDocument;
    return pDocument != nullptr ? pDocument->GetPathName() : CString();
}

// --- Windows of the matches ---------------------------------------------------------------------

void CFindDialog::ShowInPropertyWindow() {
    shell::CMainFrameServices* pMain = shell::MainFrameServices();
    if (pMain == nullptr)
        return;
    pMain->ShowPropertyWindow(TRUE);
    BringWindowToTop();
    pMain->ShowPropertyMatch(m_match);
    if (m_shownKind != kShownProperties) {
        CloseShownWindow();
        // Closing the window of a match shown in the actions tree hides the Properties window too,
        // so it is shown again. When the last match was already in the Properties window, none of
        // this is needed.
        pMain->ShowPropertyWindow(TRUE);
        SetShownWindow(nullptr, kShownProperties);
    }
    SetFocus();
}

void CFindDialog::CloseShownWindow() {
    // Null when the user has closed the window meanwhile, so each case below checks it before use.
    // The kind still decides what is done, as the Properties window has no pointer at all.
    CWnd* pShown = ShownWindow();
    shell::CMainFrameServices* pMain = shell::MainFrameServices();
    switch (m_shownKind) {
        case kShownEditor:
            if (auto* pEditor = dynamic_cast<CActionWindow*>(pShown))
                pEditor->CloseParentFrame();
            break;
        case kShownHtmlFrame:
            if (pShown != nullptr)
                pShown->SendMessage(WM_CLOSE);
            break;
        case kShownMethodWindow:
            if (CFrameWnd* pFrame = pShown != nullptr ? pShown->GetParentFrame() : nullptr)
                pFrame->DestroyWindow();
            break;
        // The actions window itself is not closed; both kinds only hide the Properties window.
        case kShownActionsWindow:
        case kShownProperties:
            if (pMain != nullptr)
                pMain->ShowPropertyWindow(FALSE);
            break;
        // Text views stay open here. The ones the project walk opened are closed by
        // CloseOpenedView, when the walk leaves the file.
        case kShownTextView:
        case kShownNone:
            break;
    }
    // When the text target and the shown window are one, the target is dropped as well, so no
    // later search goes to it.
    if (pShown != nullptr && pShown == m_pTargetTextView)
        m_pTargetTextView = nullptr;
    SetShownWindow(nullptr, kShownNone);
}

void CFindDialog::CloseOpenedView(CView* pView) {
    if (pView == nullptr || pView->GetSafeHwnd() == nullptr)
        return;
    CDocument* pDocument = pView->GetDocument();
    // A modified file stays open, and the record of the shown window stays with it, so the user's
    // changes are not put at risk by the walk moving on.
    if (pDocument != nullptr && pDocument->IsModified())
        return;
    if (m_shownKind == kShownActionsWindow) {
        if (shell::CMainFrameServices* pMain = shell::MainFrameServices())
            pMain->ShowPropertyWindow(FALSE);
    }
    // Forgotten before the frame closes, since the shown window may be part of it.
    SetShownWindow(nullptr, kShownNone);
    // The Properties window lets go of the file's pages before the file goes.
    CProjectItemList none;
    Announce(kBroadcastActionCurrent, reinterpret_cast<LPARAM>(&none));
    // The view, and with it the document, may be gone after this call, so neither is used again
    // here and callers drop their own pointers next.
    if (CFrameWnd* pFrame = pView->GetParentFrame())
        pFrame->SendMessage(WM_CLOSE);
}
