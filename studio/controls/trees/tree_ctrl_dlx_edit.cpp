// Editing the cells of CTreeCtrlDlx: the part editors, opening and closing them, writing the
// parts back and walking the cells with Tab.

#include <algorithm>

#include "platform/afx/gdi_objects.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/messages.h"
#include "platform/win32/system_metrics.h"
#include "platform/win32/tree_view_control.h"
#include "platform/win32/window_api.h"
#include "studio/controls/trees/tree_ctrl_dlx.h"

namespace cc = corvane::controls;

namespace {

// Registered once and kept. Windows hands out the same number for the same string, so a custom
// editor that registers this string itself recognises the message that CommitPart sends.
UINT GetTextMessage() {
    static const UINT message = ::RegisterWindowMessage(kTreeDlxGetTextMessage);
    return message;
}

CFont* GuiFont() {
    return CFont::FromHandle(reinterpret_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
}

// Reads the key as it is at this moment; the high bit means held down. Editors therefore ask while
// handling Tab and put the answer into the post, since Shift may be up again when the tree gets
// it.
bool ShiftHeld() {
    return (::GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}

// The handle travels, not the CWnd pointer, because the editor object may have been deleted by the
// time the post is handled. A null window gives 0, which IsInEditor answers with false.
LPARAM AsParam(const CWnd* window) {
    return reinterpret_cast<LPARAM>(window != nullptr ? window->GetSafeHwnd() : nullptr);
}

// Escape, Enter and Tab of an editor become posts to the tree; true when the key was one.
bool PostEditorKey(const MSG* msg, CWnd* tree, const CWnd* editor) {
    // Without a tree the key is not taken and goes on to the normal handling.
    if (tree == nullptr)
        return false;
    switch (msg->wParam) {
        case VK_ESCAPE:
            // 0 makes EndEditing close the editors without a last write. It does not restore the
            // earlier text: whatever was typed has been written to the cell change by change.
            tree->PostMessage(WM_TREEDLX_ENDEDIT, 0, 0);
            return true;
        case VK_RETURN:
            tree->PostMessage(WM_TREEDLX_ENDEDIT, 1, 0);
            return true;
        case VK_TAB:
            tree->PostMessage(WM_TREEDLX_TAB, ShiftHeld() ? 1 : 0, AsParam(editor));
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---- CEditInplace ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CEditInplace, CSmartEdit)

BEGIN_MESSAGE_MAP(CEditInplace, CSmartEdit)
ON_CONTROL_REFLECT(EN_KILLFOCUS, &CEditInplace::OnKillFocusInPlace)
ON_CONTROL_REFLECT(EN_CHANGE, &CEditInplace::OnChangeInPlace)
ON_COMMAND(ID_INSERT_META_TAG, &CEditInplace::OnInsertMetaTagInPlace)
END_MESSAGE_MAP()

CEditInplace::CEditInplace() = default;

// A combo's edit part has the combo as its parent, so the tree is one level further up; a plain
// text editor is a direct child of the tree.
CWnd* CEditInplace::TreeWindow() const {
    CWnd* parent = GetParent();
    if (parent != nullptr && parent->IsKindOf(RUNTIME_CLASS(CComboInplace)))
        return parent->GetParent();
    return parent;
}

void CEditInplace::OnKillFocusInPlace() {
    CSmartEdit::OnKillFocusReflect();
    // A modal dialog that this editor opened takes the focus for a while only.
    if (m_bSkipNextFocusLoss || IsModalDialogOpen()) {
        // The flag covers one focus loss. Cleared here, it lets the next loss end the edit as
        // usual.
        m_bSkipNextFocusLoss = FALSE;
        return;
    }
    // The post goes to the direct parent: the tree for a text editor, the combo for an edit part.
    // The combo reports its own loss to the tree from CBN_KILLFOCUS. The window gaining the focus
    // is noted now, because it may have changed when the post is read.
    if (CWnd* parent = GetParent(); parent != nullptr)
        parent->PostMessage(WM_TREEDLX_KILLFOCUS, 0, AsParam(CWnd::GetFocus()));
}

// Posted, so the tree reads the text after the edit has finished with the keystroke. If the edit
// has ended by then, CommitEdit finds no current cell and does nothing.
void CEditInplace::OnChangeInPlace() {
    if (CWnd* parent = GetParent(); parent != nullptr)
        parent->PostMessage(WM_TREEDLX_TEXTCHANGED, 0, 0);
}

void CEditInplace::OnInsertMetaTagInPlace() {
    // When the dialog opens, the edit and the combo around it each handle a focus loss of their
    // own, so both need the flag; with one left unset, that loss could end the edit under the
    // dialog.
    m_bSkipNextFocusLoss = TRUE;
    auto* combo = dynamic_cast<CComboInplace*>(GetParent());
    if (combo != nullptr)
        combo->m_bSkipNextFocusLoss = TRUE;
    // Handles are copied to locals before the dialog runs its own message loop, since this object
    // may be gone when it returns. The test after the call uses the local copy and touches no
    // member until the window is known to exist.
    const HWND self = GetSafeHwnd();
    const HWND comboWindow = combo != nullptr ? combo->GetSafeHwnd() : nullptr;
    InsertMetaTag();
    if (!::IsWindow(self))
        return;
    // The dialog's focus loss has been seen by now (or never came: no dialog was shown).
    m_bSkipNextFocusLoss = FALSE;
    if (combo != nullptr)
        combo->m_bSkipNextFocusLoss = FALSE;
    // The edit may have ended while the dialog was open; a retired editor stays unfocused.
    auto* tree = dynamic_cast<CTreeCtrlDlx*>(TreeWindow());
    // The tree keeps the combo as the part's editor, not the edit inside it, so the comparison
    // must use the outer window.
    CWnd* editor = combo != nullptr ? static_cast<CWnd*>(combo) : this;
    if (tree == nullptr || (tree->GetFirstEditor() != editor && tree->GetSecondEditor() != editor))
        return;
    if (combo != nullptr && ::IsWindow(comboWindow)) {
        combo->SetFocus();
    } else {
        SetFocus();
    }
}

// The keys are caught before they are dispatched, so neither the edit nor a surrounding dialog
// acts on Enter, Escape or Tab. For a combo with an edit part, the keys arrive here, and the
// handle posted with Tab is that of the inner edit.
BOOL CEditInplace::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == GetSafeHwnd()) {
        if (PostEditorKey(pMsg, TreeWindow(), this))
            return TRUE;
        if (pMsg->wParam == VK_DELETE) {
            // Straight to the edit, before any menu accelerator can take it.
            SendMessage(WM_KEYDOWN, VK_DELETE, pMsg->lParam);
            return TRUE;
        }
    }
    return CSmartEdit::PreTranslateMessage(pMsg);
}

// ---- CComboInplace --------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CComboInplace, CSmartComboBox)

BEGIN_MESSAGE_MAP(CComboInplace, CSmartComboBox)
ON_CONTROL_REFLECT(CBN_KILLFOCUS, &CComboInplace::OnKillFocusInPlace)
END_MESSAGE_MAP()

CComboInplace::CComboInplace() {
    // The edit part exists as an object from here on, before any window does, so CreateCellEditor
    // can set its smartness ahead of Create. This class deletes it in its own destructor, hence
    // the cleared ownership flag.
    m_pEdit = new CEditInplace;
    m_bOwnsEdit = FALSE;
}

// Usually the edit window has gone with the combo's window; if it still stands, it is destroyed
// before its object. The pointer is cleared because the base destructor runs after this one.
CComboInplace::~CComboInplace() {
    if (m_pEdit != nullptr && ::IsWindow(m_pEdit->GetSafeHwnd()))
        m_pEdit->DestroyWindow();
    delete m_pEdit;
    m_pEdit = nullptr;
}

// The same rule as for the edit: a loss to the editor's own dialog is ignored once, any other is
// posted to the tree with the window that gains the focus.
void CComboInplace::OnKillFocusInPlace() {
    if (m_bSkipNextFocusLoss || (m_pEdit != nullptr && m_pEdit->IsModalDialogOpen())) {
        m_bSkipNextFocusLoss = FALSE;
        return;
    }
    if (CWnd* parent = GetParent(); parent != nullptr)
        parent->PostMessage(WM_TREEDLX_KILLFOCUS, 0, AsParam(CWnd::GetFocus()));
}

// The combo itself holds the keyboard focus when it is a choose-only list. With an edit part, the
// keys go to CEditInplace, which posts them to the tree in the same way.
BOOL CComboInplace::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == GetSafeHwnd() &&
        PostEditorKey(pMsg, GetParent(), this))
        return TRUE;
    return CComboBox::PreTranslateMessage(pMsg);
}

// ---- CTreeCtrlDlx: messages -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CTreeCtrlDlx, CCheckTreeCtrl)

BEGIN_MESSAGE_MAP(CTreeCtrlDlx, CCheckTreeCtrl)
ON_WM_DESTROY()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_TREEDLX_ENDEDIT, &CTreeCtrlDlx::OnEndEditMessage)
ON_MESSAGE(WM_TREEDLX_KILLFOCUS, &CTreeCtrlDlx::OnKillFocusMessage)
ON_MESSAGE(WM_TREEDLX_TAB, &CTreeCtrlDlx::OnTabMessage)
ON_MESSAGE(WM_TREEDLX_EDITREADY, &CTreeCtrlDlx::OnEditReadyMessage)
ON_MESSAGE(WM_TREEDLX_TEXTCHANGED, &CTreeCtrlDlx::OnTextChangedMessage)
ON_CONTROL(CBN_SELCHANGE, cc::kCellComboId, &CTreeCtrlDlx::OnComboChange)
ON_CONTROL(CBN_EDITCHANGE, cc::kCellComboId, &CTreeCtrlDlx::OnComboChange)
END_MESSAGE_MAP()

void CTreeCtrlDlx::OnDestroy() {
    // Done before the base handler, while the child windows still exist: a parent gets WM_DESTROY
    // ahead of its children.
    DestroyEditors();
    CCheckTreeCtrl::OnDestroy();
}

void CTreeCtrlDlx::OnLButtonDown(UINT nFlags, CPoint point) {
    CCheckTreeCtrl::OnLButtonDown(nFlags, point);
    m_cellPressPoint = point;
}

void CTreeCtrlDlx::OnLButtonUp(UINT nFlags, CPoint point) {
    CCheckTreeCtrl::OnLButtonUp(nFlags, point);
    // The base handler can run the owner's code, and that may have destroyed the tree.
    if (!::IsWindow(GetSafeHwnd()))
        return;
    // A release as far from the press as the system's drag distance, in either direction, counts
    // as a drag and opens nothing. With a distance of 4, a press at x 100 and a release at 103 is
    // a click, a release at 104 is not.
    if (std::abs(point.x - m_cellPressPoint.x) >= ::GetSystemMetrics(SM_CXDRAG) ||
        std::abs(point.y - m_cellPressPoint.y) >= ::GetSystemMetrics(SM_CYDRAG))
        return;
    const int column = HitTestColumn(point.x, point.y);
    // The row counts wherever on it the click was.
    const HTREEITEM item = HitTest(CPoint(1, point.y), nullptr, nullptr);
    if (item == nullptr || column < 0)
        return;
    // The part under the click gets the focus. In a cell from 100 to 300 with a first width of 40
    // percent, the split is 100 + 200 x 40 / 100 = 180: a click at 150 goes to the first part, one
    // at 200 to the second.
    BOOL second = FALSE;
    CRect rect;
    if (const CCellInfo* cell = GetCell(item, column);
        cell != nullptr && cell->HasSecondPart() && GetCellRect(item, column, rect))
        second = point.x > cc::CellPartSplitX(rect.left, rect.right, cell->m_nFirstWidth);
    BeginEdit(item, column, second);
}

// Editors are windows at fixed client positions and would stay behind when the cells move. They
// are closed without a write, as each change has been written when it happened. Default then
// passes on the original message with its own parameters.
void CTreeCtrlDlx::OnHScroll(UINT, UINT, CScrollBar*) {
    DestroyEditors();
    Default();
}

void CTreeCtrlDlx::OnVScroll(UINT, UINT, CScrollBar*) {
    DestroyEditors();
    Default();
}

BOOL CTreeCtrlDlx::OnMouseWheel(UINT, short, CPoint) {
    // The wheel scrolls the rows away from under the editors, as the scroll bars do.
    DestroyEditors();
    return static_cast<BOOL>(Default());
}

LRESULT CTreeCtrlDlx::OnEndEditMessage(WPARAM wParam, LPARAM) {
    EndEditing(wParam != 0 ? TRUE : FALSE);
    return 0;
}

bool CTreeCtrlDlx::IsInEditor(const CWnd* pEditor, HWND hWnd) {
    // The pointer can outlast its window, so the handle is tested before it is compared. Windows
    // inside the editor count too, because in a combo with an edit part the focus sits on that
    // inner edit.
    if (pEditor == nullptr || hWnd == nullptr || !::IsWindow(pEditor->GetSafeHwnd()))
        return false;
    return hWnd == pEditor->GetSafeHwnd() || ::IsChild(pEditor->GetSafeHwnd(), hWnd);
}

LRESULT CTreeCtrlDlx::OnKillFocusMessage(WPARAM, LPARAM lParam) {
    // Opening a cell moves the focus about, and the losses posted meanwhile must not close what
    // was just opened.
    if (m_bMakingEditors)
        return 1;
    const auto gaining = reinterpret_cast<HWND>(lParam);
    if (IsInEditor(m_pFirstEditor, gaining) || IsInEditor(m_pSecondEditor, gaining))
        return 1;
    // The post is late: the focus may have come back into the cell since.
    CWnd* focus = CWnd::GetFocus();
    const HWND now = focus != nullptr ? focus->GetSafeHwnd() : nullptr;
    if (IsInEditor(m_pFirstEditor, now) || IsInEditor(m_pSecondEditor, now))
        return 1;
    // The write must come first: DestroyEditors clears the current cell, and CommitEdit without
    // one does nothing.
    CommitEdit();
    DestroyEditors();
    return 1;
}

LRESULT CTreeCtrlDlx::OnTabMessage(WPARAM wParam, LPARAM lParam) {
    return MoveByTab(wParam != 0 ? TRUE : FALSE, reinterpret_cast<HWND>(lParam));
}

LRESULT CTreeCtrlDlx::OnEditReadyMessage(WPARAM, LPARAM) {
    // BeginEdit posts this message after the last focus move. Posts are handled in order, so the
    // focus losses caused by the opening have been dropped before the flag falls.
    m_bMakingEditors = FALSE;
    return 0;
}

LRESULT CTreeCtrlDlx::OnTextChangedMessage(WPARAM, LPARAM) {
    CommitEdit();
    return 0;
}

void CTreeCtrlDlx::OnComboChange() {
    CommitEdit();
}

BOOL CTreeCtrlDlx::PreTranslateMessage(MSG* pMsg) {
    // This is Tab on the tree itself. Tab in an editor carries the editor's handle and reaches
    // MoveByTab through a post instead.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && pMsg->hwnd == GetSafeHwnd()) {
        const bool backwards = ShiftHeld();
        HTREEITEM item = nullptr;
        int column = -1;
        const BOOL found = backwards ? FindLastCell(item, column) : FindFirstCell(item, column);
        if (found)
            BeginEdit(item, column, FALSE);
        // A tree without an editable cell there must not trap the focus.
        if (m_pFirstEditor == nullptr && m_pSecondEditor == nullptr)
            FocusNextTabStop(backwards);
        // The key counts as handled even when nothing took the focus; otherwise a dialog's own Tab
        // handling would act on it as well.
        return TRUE;
    }
    return CCheckTreeCtrl::PreTranslateMessage(pMsg);
}

// ---- CTreeCtrlDlx: editing ------------------------------------------------------------------

void CTreeCtrlDlx::BeginEdit(HTREEITEM hItem, int nColumn, BOOL bFocusSecond) {
    // An open edit is closed even when the new request is refused below. Nothing is written here,
    // so a caller that needs a last write calls CommitEdit first, as MoveByTab does.
    DestroyEditors();
    if (hItem == nullptr || nColumn < 0 || GetCell(hItem, nColumn) == nullptr)
        return;
    // Tab may reach a row scrolled out of sight; the editors must open where they are seen.
    EnsureVisible(hItem);
    // Measured after EnsureVisible, which may scroll; a rectangle taken earlier would put the
    // editors over the wrong row.
    CRect rect;
    if (!GetCellRect(hItem, nColumn, rect))
        return;
    CCellInfo* cell = GetCell(hItem, nColumn);
    const DWORD firstKind = cell->m_dwFirstKind;
    const DWORD secondKind = cell->m_dwSecondKind;
    if (!cell->HasSecondPart() && cc::IsChoiceKind(firstKind) && cell->m_pFirstChoices != nullptr &&
        cell->m_pFirstChoices->GetCount() == 1)
        return;  // a single choice leaves nothing to choose

    // Stays set until the EDITREADY post arrives; nothing between here and that post may return
    // early, or focus losses would be ignored from then on.
    m_bMakingEditors = TRUE;
    m_nTypedChoice[0] = m_nTypedChoice[1] = -1;
    if (!cell->HasSecondPart()) {
        if (cc::IsChoiceKind(firstKind)) {
            rect.OffsetRect(0, -2);
        } else if (cc::IsTextKind(firstKind)) {
            // Together the two steps raise the top by one pixel and keep the bottom: a row from 20
            // to 36 gives an editor from 19 to 36.
            rect.OffsetRect(0, -1);
            rect.bottom += 1;
        }
        m_pFirstEditor = CreateCellEditor(hItem, nColumn, FALSE, cell, rect);
    } else {
        // Both parts share the split as an edge, so no gap opens between them. A cell from 100 to
        // 300 at 40 percent gives 100 to 180 and 180 to 300.
        const int split = cc::CellPartSplitX(rect.left, rect.right, cell->m_nFirstWidth);
        CRect first(rect.left, rect.top, split, rect.bottom);
        CRect second(split, rect.top, rect.right, rect.bottom);
        const bool firstChoice = cc::IsChoiceKind(firstKind);
        const bool secondChoice = cc::IsChoiceKind(secondKind);
        // A combo takes its closed height from its font rather than from the rectangle it was
        // created with, so the height is known once the window exists and has to be measured.
        auto comboHeight = [](const CWnd* combo) {
            CRect window;
            if (combo != nullptr)
                combo->GetWindowRect(&window);
            return window.Height();
        };
        // Two choice boxes, or two parts that are both something else, need no matching of
        // heights, so the order of making them does not matter.
        if (firstChoice == secondChoice) {
            first.OffsetRect(0, -1);
            second.OffsetRect(0, -1);
            m_pFirstEditor = CreateCellEditor(hItem, nColumn, FALSE, cell, first);
            m_pSecondEditor = CreateCellEditor(hItem, nColumn, TRUE, cell, second);
        } else if (firstChoice) {
            first.OffsetRect(0, -2);
            second.OffsetRect(0, -2);
            m_pFirstEditor = CreateCellEditor(hItem, nColumn, FALSE, cell, first);
            // The other editor is fitted to the combo's height: with a top of 18 and a combo 22
            // high, the bottom is 18 + 22 - 1 = 39. If the combo could not be made, the row's
            // height stays.
            if (m_pFirstEditor != nullptr)
                second.bottom = second.top + comboHeight(m_pFirstEditor) - 1;
            m_pSecondEditor = CreateCellEditor(hItem, nColumn, TRUE, cell, second);
        } else {
            first.OffsetRect(0, -2);
            second.OffsetRect(0, -2);
            // The second part is made first here, because the first one needs the height of its
            // combo.
            m_pSecondEditor = CreateCellEditor(hItem, nColumn, TRUE, cell, second);
            if (m_pSecondEditor != nullptr)
                first.bottom = first.top + comboHeight(m_pSecondEditor) - 1;
            m_pFirstEditor = CreateCellEditor(hItem, nColumn, FALSE, cell, first);
        }
    }
    CWnd* focus = bFocusSecond && m_pSecondEditor != nullptr ? m_pSecondEditor : m_pFirstEditor;
    if (focus != nullptr)
        focus->SetFocus();
    // Set after the editors are made, so a change notification sent during their creation finds no
    // current cell and writes nothing back.
    m_pCurrentCell = cell;
    PostMessage(WM_TREEDLX_EDITREADY, 0, 0);
    // Sent last, so a handler that ends the edit or deletes the cell leaves no stale pointer in
    // use below. Being sent, not posted, it reaches the parent while GetFirstEditor and
    // GetSecondEditor still give the new editors.
    if (CWnd* parent = GetParent(); parent != nullptr)
        parent->SendMessage(WM_TREEDLX_BEGINEDIT, static_cast<WPARAM>(nColumn),
                            reinterpret_cast<LPARAM>(hItem));
}

// Gives the caller a new window that DestroyEditors later destroys and deletes, or null for a part
// that cannot be edited or a window that could not be made. The rectangle is a copy and may be
// changed here.
CWnd* CTreeCtrlDlx::CreateCellEditor(HTREEITEM hItem, int nColumn, BOOL bSecond, CCellInfo* pCell,
                                     CRect rect) {
    if (pCell == nullptr)
        return nullptr;
    const DWORD kind = pCell->Kind(bSecond);
    CString texts[2];
    GetCellTexts(hItem, nColumn, texts[0], texts[1]);
    const CString& text = texts[bSecond ? 1 : 0];

    if (cc::IsTextKind(kind)) {
        auto* edit = new CEditInplace;
        // Smartness is decided before the window exists: it registers what it needs then.
        edit->m_bSmartEnabled = kind == cc::kCellSmartText;
        if (!edit->CWnd::Create("EDIT", text, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                rect, this, cc::kCellEditId)) {
            delete edit;
            return nullptr;
        }
        edit->SetFont(GuiFont());
        // 0 stands for the control's own largest limit. A negative limit is raised to 0, since as
        // an unsigned value it would turn into a huge number. The limit holds for typing and does
        // not shorten a longer text already shown.
        edit->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(std::max(0, pCell->m_nTextLimit)), 0);
        return edit;
    }

    if (cc::IsChoiceKind(kind)) {
        // The height given to a combo includes its dropped list; without the extra 150 pixels
        // there would be hardly any room for the choices.
        rect.bottom += 150;
        // Kind 18 gets an edit part as well, because the smart features live there. Unlike kinds 3
        // and 17, a text typed into it does not become a choice; WriteChoicePart leaves kind 18
        // out of its own test.
        const bool typed = kind == cc::kCellCombo || kind == cc::kCellSmartCombo ||
                           kind == cc::kCellSmartTrueFalse;
        auto* combo = new CComboInplace;
        combo->m_pEdit->m_bSmartEnabled =
            kind == cc::kCellSmartCombo || kind == cc::kCellSmartTrueFalse;
        // No sorting style is set: the list must keep the order of the choices, because the
        // current choice is selected by its index. Sorted, index 1 could be another text than the
        // choice 1 of the cell.
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER |
                            (typed ? CBS_DROPDOWN | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST);
        if (!combo->Create(style, rect, this, cc::kCellComboId)) {
            delete combo;
            return nullptr;
        }
        combo->SetFont(GuiFont());
        combo->LimitText(std::max(0, pCell->m_nTextLimit));
        CComboData* choices = pCell->Choices(bSecond);
        if (choices != nullptr) {
            for (int i = 0; i < choices->GetCount(); ++i) {
                const int index = combo->AddString(choices->m_texts[i]);
                if (index >= 0)
                    combo->SetItemData(index, choices->m_values[i]);
            }
            // -1 clears the selection, which fits a cell whose text matches no choice.
            combo->SetCurSel(choices->m_nCurrent);
        }
        // A typed text that is no choice shows as it is.
        if (typed && (choices == nullptr || choices->m_nCurrent < 0 ||
                      choices->m_nCurrent >= choices->GetCount() ||
                      choices->m_texts[choices->m_nCurrent] != text))
            combo->SetWindowText(text);
        return combo;
    }

    if (kind == cc::kCellCustom) {
        // For a custom part the extra value is the factory's function pointer. The cell's maker
        // must store exactly that type, as the cast cannot check it.
        const auto factory = reinterpret_cast<CellEditorFactory>(pCell->Extra(bSecond));
        if (factory == nullptr)
            return nullptr;
        return factory(this, rect, hItem, nColumn, bSecond, pCell->m_nTextLimit,
                       pCell->Choices(bSecond));
    }
    return nullptr;
}

BOOL CTreeCtrlDlx::EndEditing(BOOL bKeep) {
    // Asked to keep an edit when no cell is current, it still closes the editors and reports
    // FALSE. With bKeep unset the result is TRUE, whether or not anything was open.
    if (bKeep && m_pCurrentCell == nullptr) {
        DestroyEditors();
        return FALSE;
    }
    if (bKeep)
        CommitEdit();
    DestroyEditors();
    return TRUE;
}

BOOL CTreeCtrlDlx::CommitEdit() {
    CCellInfo* cell = m_pCurrentCell;
    if (cell == nullptr)
        return FALSE;
    // Copied before the parts are written, so the message below does not depend on the cell still
    // being there.
    const HTREEITEM item = cell->m_hItem;
    const int column = cell->m_nColumn;
    CommitPart(m_pFirstEditor, cell, FALSE);
    if (cell->HasSecondPart())
        CommitPart(m_pSecondEditor, cell, TRUE);
    // Sent on each commit with a current cell, even if the texts are as before. Typing three
    // letters and pressing Enter can thus report the same cell four times; the parent must cope
    // with repeats.
    if (CWnd* parent = GetParent(); parent != nullptr)
        parent->SendMessage(WM_TREEDLX_CELLCHANGED, static_cast<WPARAM>(column),
                            reinterpret_cast<LPARAM>(item));
    return TRUE;
}

BOOL CTreeCtrlDlx::WriteChoicePart(CComboBox* pCombo, CCellInfo* pCell, BOOL bSecond,
                                   CString& text) {
    CComboData* choices = pCell->Choices(bSecond);
    const DWORD kind = pCell->Kind(bSecond);
    const bool typed = kind == cc::kCellCombo || kind == cc::kCellSmartCombo;
    if (choices == nullptr && typed && pCombo != nullptr) {
        // A typed combo may start without choices; what is typed must not be lost.
        CComboData*& slot = bSecond ? pCell->m_pSecondChoices : pCell->m_pFirstChoices;
        // The slot refers to the cell's own field, so the new list belongs to the cell and
        // outlives this edit.
        slot = new CComboData;
        // A new list starts with 0 as its current index, which would point at a choice that does
        // not exist yet.
        slot->m_nCurrent = -1;
        choices = slot;
    }
    if (choices == nullptr || pCombo == nullptr)
        return FALSE;
    pCombo->GetWindowText(text);
    int& typedChoice = m_nTypedChoice[bSecond ? 1 : 0];
    // The text typed so far replaces what this edit typed before it.
    if (typedChoice >= 0) {
        // Typing "abc" commits "a", "ab" and "abc"; each step removes the one before, so the list
        // grows by one choice, not three. The index is valid as long as nobody else removes
        // choices during the edit.
        choices->RemoveChoice(typedChoice);
        typedChoice = -1;
    }
    // Searched after the removal, so the text cannot match this edit's own leftover. On a match
    // the typed index stays -1, and a choice that was there before is not removed by the next
    // keystroke.
    const int match = choices->FindText(text);
    if (match >= 0) {
        choices->m_nCurrent = match;
    } else if (typed && !text.IsEmpty()) {
        typedChoice = choices->AddChoice(text, 0);
        choices->m_nCurrent = typedChoice;
    } else {
        // Reached with an empty text, or with one that matches nothing in a list that takes no
        // typed choices. The text itself is still returned, and CommitPart writes it to the cell.
        choices->m_nCurrent = -1;
    }
    return TRUE;
}

BOOL CTreeCtrlDlx::CommitPart(CWnd* pEditor, CCellInfo* pCell, BOOL bSecond) {
    if (pCell == nullptr)
        return FALSE;
    const DWORD kind = pCell->Kind(bSecond);
    if (pEditor == nullptr || !::IsWindow(pEditor->GetSafeHwnd()))
        return FALSE;
    CString text;
    if (cc::IsTextKind(kind)) {
        pEditor->GetWindowText(text);
    } else if (cc::IsChoiceKind(kind)) {
        if (!WriteChoicePart(dynamic_cast<CComboBox*>(pEditor), pCell, bSecond, text))
            return FALSE;
    } else if (kind == cc::kCellCustom) {
        // The text starts empty, so a custom editor that does not answer the message leaves its
        // part empty.
        pEditor->SendMessage(GetTextMessage(), 0, reinterpret_cast<LPARAM>(&text));
    } else {
        return FALSE;
    }
    // Both texts are read and written back with one replaced, which keeps the other part. When
    // CommitEdit writes the second part, it reads back the first as just stored.
    CString texts[2];
    GetCellTexts(pCell->m_hItem, pCell->m_nColumn, texts[0], texts[1]);
    texts[bSecond ? 1 : 0] = text;
    SetCellTexts(pCell->m_hItem, pCell->m_nColumn, texts[0], texts[1]);
    return TRUE;
}

namespace {

// An editor that runs a modal dialog (Insert Meta Tag) is still on the call stack: it must
// neither lose its window nor be deleted before the dialog returns.
bool IsEditorBusy(CWnd* editor) {
    // Just the two built-in editors can be busy; a window made by a factory is destroyed at once.
    if (auto* edit = dynamic_cast<CEditInplace*>(editor); edit != nullptr)
        return edit->IsModalDialogOpen() != FALSE;
    if (auto* combo = dynamic_cast<CComboInplace*>(editor); combo != nullptr)
        return combo->m_pEdit != nullptr && combo->m_pEdit->IsModalDialogOpen();
    return false;
}

}  // namespace

void CTreeCtrlDlx::SweepRetiredEditors(bool all) {
    std::vector<CWnd*> busy;
    for (CWnd* editor : m_retiredEditors) {
        if (!all && IsEditorBusy(editor)) {
            busy.push_back(editor);
            continue;
        }
        // The window may have gone along with the tree's; the object still has to be deleted.
        if (::IsWindow(editor->GetSafeHwnd()))
            editor->DestroyWindow();
        delete editor;
    }
    m_retiredEditors = std::move(busy);
}

void CTreeCtrlDlx::DestroyEditors() {
    // The members are cleared before any window is destroyed, because destroying one moves the
    // focus and can call back into the tree. Such a call then finds no editor to delete twice and
    // no cell to write.
    CWnd* editors[] = {m_pFirstEditor, m_pSecondEditor};
    m_pFirstEditor = nullptr;
    m_pSecondEditor = nullptr;
    m_pCurrentCell = nullptr;
    // Forgets the index, not the choice: a text typed in this edit stays in the cell's list for
    // the next one.
    m_nTypedChoice[0] = m_nTypedChoice[1] = -1;
    for (CWnd* editor : editors) {
        if (editor == nullptr)
            continue;
        if (IsEditorBusy(editor)) {
            // Out of sight until its dialog has returned.
            editor->ShowWindow(SW_HIDE);
            m_retiredEditors.push_back(editor);
            continue;
        }
        if (::IsWindow(editor->GetSafeHwnd()))
            editor->DestroyWindow();
        delete editor;
    }
    // Editors retired by earlier calls are deleted here once their dialogs have returned; those
    // still busy wait for a later call.
    SweepRetiredEditors(false);
}

void CTreeCtrlDlx::FocusNextTabStop(bool backwards) {
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return;
    std::vector<CWnd*> siblings;
    std::vector<bool> eligible;
    int self = -1;
    // Walks the children in window order, which is also the order of Tab in a dialog. The tree is
    // entered as not eligible, so its index is known but it cannot be chosen. Among A, the tree, a
    // disabled B and C, forwards gives C and backwards A.
    for (CWnd* w = parent->GetTopWindow(); w != nullptr; w = w->GetNextWindow(GW_HWNDNEXT)) {
        if (w == this)
            self = static_cast<int>(siblings.size());
        siblings.push_back(w);
        eligible.push_back(w != this && (w->GetStyle() & WS_TABSTOP) != 0 && w->IsWindowVisible() &&
                           w->IsWindowEnabled());
    }
    if (self < 0)
        return;
    const int next = cc::NextTabStop(eligible, self, backwards);
    if (next >= 0)
        siblings[static_cast<size_t>(next)]->SetFocus();
}

BOOL CTreeCtrlDlx::MoveByTab(BOOL bBackwards, HWND hSender) {
    // The commit sends a message to the parent, which may end the edit, so the current cell is
    // read afterwards.
    CommitEdit();
    CCellInfo* current = m_pCurrentCell;
    if (current == nullptr || m_pFirstEditor == nullptr) {
        DestroyEditors();
        FocusNextTabStop(false);
        return FALSE;
    }
    // Within a two-part cell, Tab first moves from one editor to the other. The sender may be the
    // edit inside a combo, which is why the whole editor is tested rather than its handle.
    if (!bBackwards && m_pSecondEditor != nullptr && !IsInEditor(m_pSecondEditor, hSender)) {
        m_pSecondEditor->SetFocus();
        return TRUE;
    }
    if (bBackwards && !IsInEditor(m_pFirstEditor, hSender)) {
        m_pFirstEditor->SetFocus();
        return TRUE;
    }
    const auto order = TabOrder();
    std::vector<cc::CellPlace> places;
    std::vector<HTREEITEM> rows;
    // Cells of one item stand next to each other in the order and share a row index: (A,1), (A,2),
    // (B,1) become the places (0,1), (0,2), (1,1) with the rows A and B.
    for (const auto& [item, column] : order) {
        if (rows.empty() || rows.back() != item)
            rows.push_back(item);
        places.push_back({static_cast<int>(rows.size()) - 1, column});
    }
    const auto row = std::find(rows.begin(), rows.end(), current->m_hItem);
    bool found = false;
    if (row != rows.end()) {
        cc::CellPlace here{static_cast<int>(row - rows.begin()), current->m_nColumn};
        bool known = false;
        // A cell that opens no editor (a single choice) is passed over, not a dead end.
        while (auto next = cc::AdjacentCell(places, here, bBackwards != FALSE, &known)) {
            const HTREEITEM item = rows[static_cast<size_t>(next->row)];
            const CCellInfo* cell = GetCell(item, next->column);
            // Going backwards enters a two-part cell at its second part, so Shift+Tab visits the
            // parts in the exact reverse of Tab.
            BeginEdit(item, next->column, bBackwards && cell != nullptr && cell->HasSecondPart());
            if (m_pFirstEditor != nullptr || m_pSecondEditor != nullptr)
                return TRUE;
            // Each failed try moves the starting place one cell on, so the loop ends at the edge
            // of the order at the latest.
            here = *next;
        }
        found = known;
    }
    // A cell that opened no editor was still made the current one by BeginEdit; this clears it,
    // and closes any open editors before the focus leaves the tree.
    DestroyEditors();
    FocusNextTabStop(found && bBackwards);
    return FALSE;
}
