/*
 * Adds placeholder expansion, auto-indent, an overwrite mode, a context menu and text drops to an
 * edit control. Decisions that need no window, such as DecideEnter and WordRangeAt, are free
 * functions; the CSmartEdit handlers gather text and positions, call them and apply the answer.
 * Text from the clipboard or a drop ends in ReplaceSelection, which expands placeholders before it
 * inserts. Modes shared by all edits and the application's services come from GetSmartEditHost.
 * The drop target is attached by OnCreate or Initialize and withdrawn when the window goes.
 */
#include "studio/controls/edits/smart_edit.h"

#include <string>

#include "platform/afx/gdi_objects.h"
#include "platform/afx/menu.h"
#include "platform/core/global_memory.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "studio/services/broadcast.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/resource_ids.h"

namespace corvane::controls {
namespace {

void RegisterSmartEditResources() {
    // Items that depend on the state of the edit start grayed; OnContextMenu enables those that
    // apply when the menu opens.
    static const res::MenuItemTemplate menu[] = {
        {0, MF_POPUP, 0, "Edit"},
        {1, MF_GRAYED, ID_EDIT_UNDO, "&Undo"},
        {1, MF_SEPARATOR, 0, nullptr},
        {1, MF_GRAYED, ID_EDIT_CUT, "Cu&t"},
        {1, MF_GRAYED, ID_EDIT_COPY, "&Copy"},
        {1, MF_GRAYED, ID_EDIT_PASTE, "&Paste"},
        {1, MF_GRAYED, ID_EDIT_CLEAR, "&Delete"},
        {1, MF_SEPARATOR, 0, nullptr},
        {1, MF_GRAYED, ID_EDIT_SELECT_ALL_ITEMS, "Select &All"},
        {1, MF_SEPARATOR, 0, nullptr},
        {1, MF_ENABLED, ID_INSERT_META_TAG, "Insert &Meta Tag..."},
    };
    static const res::StringEntry strings[] = {
        {IDS_INSERT_EXPRESSION_AS_ABOVE, "Insert Expression As Above"},
    };
    res::RegisterMenu(IDR_SMART_EDIT_MENU, menu);
    res::RegisterStrings(strings);
}
const res::Registrar registrar(&RegisterSmartEditResources);

// Stands in for the main frame until the shell installs its host: the modes are still shared
// by every edit of the process.
class BuiltInHost : public SmartEditHost {
public:
    BOOL GetInsertMode() override { return m_insert; }
    void SetInsertMode(BOOL insert) override { m_insert = insert; }
    BOOL GetWordWrap() override { return FALSE; }
    void SetFindString(const CString&) override {}
    void ShowFindDialog(CWnd*, CSmartEdit*, void*) override {}
    // The callers test for these null answers: InsertMetaTag stops when there is no dialog, and
    // Initialize and OnDestroy skip the broadcast registration.
    CPtrList* GetActionItemList(CWnd*) override { return nullptr; }
    CBroadcastNotify* GetBroadcastNotify() override { return nullptr; }
    std::unique_ptr<IMetaTagDialog> CreateMetaTagDialog() override { return nullptr; }

private:
    BOOL m_insert = TRUE;
};

// Built on first use, so it is ready whenever an edit first asks for a host.
BuiltInHost& BuiltIn() {
    static BuiltInHost host;
    return host;
}
SmartEditHost* g_host = nullptr;

}  // namespace

// The host is not owned: it must stay alive until another is set. Null goes back to the built-in
// one.
void SetSmartEditHost(SmartEditHost* host) {
    g_host = host;
}

SmartEditHost& GetSmartEditHost() {
    return g_host != nullptr ? *g_host : BuiltIn();
}

// The result is built in a second string, so a placeholder inside the selected text is inserted as
// it is and not expanded again. With nothing selected the placeholders simply disappear. False
// means the text was left untouched.
bool ExpandPlaceholders(CString& text, const CString& selected) {
    if (text.Find(kSelectionPlaceholder) < 0)
        return false;
    CString result;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == kSelectionPlaceholder)
            result += selected;
        else
            result += text[i];
    }
    text = result;
    return true;
}

bool IsWordChar(char c) {
    // Unsigned, because a plain char may be negative and would then fail the 0x80 test. Bytes from
    // 0x80 up count as word characters, so accented letters do not split a word.
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 || b == '_' || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') ||
           (b >= 'A' && b <= 'Z');
}

// The range is half open. In "ab, cd" index 1 gives {0, 2}, while the comma at index 2 gives just
// itself, {2, 3}. A line end, or an index at or past the end of the text, gives {-1, -1}.
std::pair<int, int> WordRangeAt(const CString& text, int index) {
    const int length = text.GetLength();
    if (length == 0 || index < 0 || index >= length)
        return {-1, -1};
    int first = index;
    int last = index + 1;
    if (IsWordChar(text[index])) {
        while (first > 0 && IsWordChar(text[first - 1]))
            --first;
        while (last < length && IsWordChar(text[last]))
            ++last;
    }
    if (text[first] == '\n' || text[first] == '\r')
        return {-1, -1};
    return {first, last};
}

// Only tabs count: a space ends the run, so a line indented with spaces gives 0.
int LeadingTabs(const CString& line) {
    int n = 0;
    while (n < line.GetLength() && line[n] == '\t')
        ++n;
    return n;
}

// A line that starts with two tabs gives a line break followed by two tabs, wherever in the line
// the caret stands.
CString AutoIndentBreak(const CString& line) {
    CString text("\r\n");
    for (int i = LeadingTabs(line); i > 0; --i)
        text += '\t';
    return text;
}

// In insert mode Enter breaks the line, with the indent added when auto-indent is on. In overwrite
// mode it moves to the next line instead and changes no text: with auto-indent and a next line
// that starts at 20 with one tab, the caret goes to 21.
EnterDecision DecideEnter(bool insertMode, bool autoIndent, int line, int lineCount, int lineStart,
                          int lineLength, int selStart, int selEnd, const CString& caretLine,
                          const CString& nextLine, int nextLineStart) {
    EnterDecision d;
    if (!insertMode) {
        if (line < lineCount - 1) {
            d.kind = EnterDecision::kMoveCaret;
            d.caret = nextLineStart + (autoIndent ? LeadingTabs(nextLine) : 0);
            return d;
        }
        // On the last line there is nowhere to move to, so Enter does nothing in mid-line. At the
        // end of the line, or with a selection, it goes on as in insert mode.
        if (selStart == selEnd && selStart != lineStart + lineLength) {
            d.kind = EnterDecision::kSwallow;
            return d;
        }
    }
    if (autoIndent && line >= 0) {
        d.kind = EnterDecision::kInsertText;
        d.text = AutoIndentBreak(caretLine);
    }
    return d;
}

// Keeps overwriting within the line. For a line at 10 with 5 characters, a caret at 14 selects the
// last one, but a caret at 15 selects nothing, so typing there extends the line and spares its
// line break.
bool OverwriteSelectsNext(int caret, int lineStart, int lineLength) {
    return caret + 1 <= lineStart + lineLength;
}

}  // namespace corvane::controls

using corvane::controls::GetSmartEditHost;
namespace cc = corvane::controls;

IMPLEMENT_DYNAMIC(CSmartEdit, CEdit)

BEGIN_MESSAGE_MAP(CSmartEdit, CEdit)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_LBUTTONDBLCLK()
ON_WM_CONTEXTMENU()
ON_WM_SETFOCUS()
ON_CONTROL_REFLECT(EN_KILLFOCUS, &CSmartEdit::OnKillFocusReflect)
ON_COMMAND(ID_EDIT_UNDO, &CSmartEdit::OnEditUndo)
ON_COMMAND(ID_EDIT_CUT, &CSmartEdit::OnEditCut)
ON_COMMAND(ID_EDIT_COPY, &CSmartEdit::OnEditCopy)
ON_COMMAND(ID_EDIT_CLEAR, &CSmartEdit::OnEditClear)
ON_COMMAND(ID_EDIT_PASTE, &CSmartEdit::OnEditPaste)
ON_COMMAND(ID_EDIT_SELECT_ALL_ITEMS, &CSmartEdit::OnEditSelectAll)
ON_COMMAND(ID_INSERT_META_TAG, &CSmartEdit::OnInsertMetaTag)
ON_COMMAND(ID_INSERT_EXPRESSION_AS_ABOVE, &CSmartEdit::OnInsertExpression)
ON_COMMAND(ID_EDIT_FIND, &CSmartEdit::OnEditFind)
ON_COMMAND(ID_PRINT_SQL_TEXT, &CSmartEdit::OnPrintText)
ON_MESSAGE(BroadcastMessage, &CSmartEdit::OnBroadcast)
END_MESSAGE_MAP()

CSmartEdit::CSmartEdit() = default;

// Does nothing for the drop target when OnDestroy has already withdrawn it. The font is owned by
// the edit.
CSmartEdit::~CSmartEdit() {
    DropDropTarget();
    delete m_pFont;
}

// OnCreate and Initialize may both call this for one window; the second call finds the target in
// place and returns.
void CSmartEdit::AttachDropTarget() {
    if (m_pTextDropTarget != nullptr || !::IsWindow(GetSafeHwnd()))
        return;
    m_pTextDropTarget = new CSmartEditDropTarget(this);
    m_pTextDropTarget->Register(this);
}

void CSmartEdit::DropDropTarget() {
    if (m_pTextDropTarget == nullptr)
        return;
    // Revoked before it is deleted, so that OLE never holds a target that is gone. The null
    // afterwards lets a new window attach again.
    m_pTextDropTarget->Revoke();
    delete m_pTextDropTarget;
    m_pTextDropTarget = nullptr;
}

DROPEFFECT CSmartEditDropTarget::OnDragOver(CWnd*, COleDataObject* dataObject, DWORD,
                                            CPoint point) {
    if (dataObject == nullptr || !dataObject->IsDataAvailable(CF_TEXT))
        return DROPEFFECT_NONE;
    // Taking the focus also runs OnSetFocus, which restores the selection that was collapsed when
    // the edit lost it, so OnDrop can replace it.
    m_pEdit->SetFocus();
    // CharFromPos packs two values: the character index in the low word and the line in the high
    // word.
    const int index = LOWORD(m_pEdit->CharFromPos(point));
    // Moves only the visible caret to show the drop point; the selection stays for OnDrop to
    // examine.
    m_pEdit->SetCaretPos(m_pEdit->PosFromChar(static_cast<UINT>(index)));
    return DROPEFFECT_COPY;
}

BOOL CSmartEditDropTarget::OnDrop(CWnd*, COleDataObject* dataObject, DROPEFFECT, CPoint point) {
    if (dataObject == nullptr || !dataObject->IsDataAvailable(CF_TEXT))
        return FALSE;
    const int index = LOWORD(m_pEdit->CharFromPos(point));
    int start = 0;
    int end = 0;
    m_pEdit->GetSel(start, end);
    // A drop on the selection, its ends included, replaces it; any other drop inserts at the drop
    // point. With 5 to 9 selected, index 9 replaces and index 10 inserts.
    if (start == end || index < start || index > end)
        m_pEdit->SetSel(index, index);
    std::unique_ptr<CFile> file(dataObject->GetFileData(CF_TEXT));
    if (!file)
        return FALSE;
    const auto length = static_cast<UINT>(file->GetLength());
    if (length == 0)
        return FALSE;
    std::string bytes(length, '\0');
    // Read may deliver fewer bytes than the length announced, so the string is cut to what
    // arrived.
    bytes.resize(file->Read(bytes.data(), length));
    // The text ends at its first NUL, as the clipboard's does.
    CString text(bytes.c_str());
    m_pEdit->ReplaceSelection(text);
    return TRUE;
}

CString CSmartEdit::SelectedText() const {
    int start = 0;
    int end = 0;
    GetSel(start, end);
    CString text;
    GetWindowText(text);
    if (start < 0 || end <= start || start >= text.GetLength())
        return CString();
    return text.Mid(start, end - start);
}

CString CSmartEdit::LineText(int line) const {
    const int start = LineIndex(line);
    if (start < 0)
        return CString();
    CString text;
    GetWindowText(text);
    // LineLength takes a character index, not a line number, hence `start`.
    return text.Mid(start, LineLength(start));
}

BOOL CSmartEdit::Initialize() {
    if (!m_bSmartEnabled || m_bInitialized)
        return FALSE;
    m_bInitialized = TRUE;
    // Only a multiline edit wraps and listens for the word-wrap broadcast. OnDestroy unregisters
    // under the same style test, so the two must stay alike.
    if (::IsWindow(GetSafeHwnd()) && (GetStyle() & ES_MULTILINE)) {
        SetWordWrap(GetSmartEditHost().GetWordWrap() == 1 ? TRUE : FALSE);
        if (CBroadcastNotify* broadcasts = GetSmartEditHost().GetBroadcastNotify()) {
            static const UINT codes[] = {kBroadcastWordWrap, 0};
            broadcasts->RegisterCodes(this, codes);
        }
    }
    AttachDropTarget();
    return TRUE;
}

BOOL CSmartEdit::ExpandSelectionPlaceholders(CString& text) {
    if (!m_bSmartEnabled)
        return FALSE;
    return cc::ExpandPlaceholders(text, SelectedText()) ? TRUE : FALSE;
}

void CSmartEdit::ReplaceSelection(CString& text) {
    if (!m_bSmartEnabled)
        return;
    // Must come before ReplaceSel, while the selected text that the placeholders stand for is
    // still there. The caller's string is changed as well.
    ExpandSelectionPlaceholders(text);
    ReplaceSel(text, TRUE);
}

void CSmartEdit::PasteText() {
    if (!m_bSmartEnabled)
        return;
    // The user's clipboard is theirs: the expansion goes into the edit only.
    bool haveText = false;
    CString text;
    if (::OpenClipboard(GetSafeHwnd())) {
        if (HANDLE block = ::GetClipboardData(CF_TEXT)) {
            if (const char* data = static_cast<const char*>(::GlobalLock(block))) {
                text = data;
                // Kept apart from the text itself because an empty text is still a paste: it
                // replaces the selection with nothing.
                haveText = true;
                ::GlobalUnlock(block);
            }
        }
        ::CloseClipboard();
    }
    // The clipboard is closed again by now. When it could not be opened or held no text, the
    // control's own paste takes over.
    if (haveText)
        ReplaceSelection(text);
    else
        SendMessage(WM_PASTE, 0, 0);
}

void CSmartEdit::InsertMetaTag() {
    if (!m_bSmartEnabled)
        return;
    // An answer of 0 from the ancestors means that no tag may be inserted here, so no dialog
    // appears.
    if (::SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONEDIT_QUERY, 0, 0) == 0)
        return;
    cc::SmartEditHost& host = GetSmartEditHost();
    std::unique_ptr<cc::IMetaTagDialog> dialog = host.CreateMetaTagDialog();
    if (!dialog)
        return;
    if (CWnd* actionWindow = ::FindParentActionWindow(this)) {
        if (CPtrList* items = host.GetActionItemList(actionWindow))
            dialog->SetActionItemList(items);
    }
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // While this is set, DestroyWindow refuses, since the dialog's message loop runs inside this
    // method.
    m_bModalDialogOpen = TRUE;
    const INT_PTR result = dialog->DoModal();
    m_bModalDialogOpen = FALSE;
    // The window is tested again because a parent's destruction takes its children along without
    // calling their DestroyWindow.
    if (result != IDOK || !::IsWindow(GetSafeHwnd()))
        return;
    const CString tag = dialog->GetMetaTag();
    ::SendMessageToAncestors(GetSafeHwnd(), WM_ACTIONMODIFIED, 0, 0);
    // The dialog took the focus, and OnKillFocusReflect collapses the selection then; the range
    // read beforehand is put back so that the tag replaces it.
    SetSel(start, end);
    ReplaceSel(tag, TRUE);
}

// Collects the caret's line and the one after it, lets DecideEnter choose and carries out the
// choice. TRUE means the key is used up; FALSE leaves it to the control.
BOOL CSmartEdit::HandleEnterKey(BOOL autoIndent) {
    if (!m_bSmartEnabled)
        return FALSE;
    const int line = LineFromChar(-1);
    const int lineCount = GetLineCount();
    const int lineStart = LineIndex(line);
    const int lineLength = LineLength(lineStart);
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // On the last line there is no next line to ask for, so an empty text and 0 are passed;
    // DecideEnter does not use them in that case.
    const bool hasNext = line >= 0 && line < lineCount - 1;
    const int nextStart = hasNext ? LineIndex(line + 1) : 0;
    const cc::EnterDecision d =
        cc::DecideEnter(GetSmartEditHost().GetInsertMode() != 0, autoIndent != 0, line, lineCount,
                        lineStart, lineLength, start, end, LineText(line),
                        hasNext ? LineText(line + 1) : CString(), nextStart);
    switch (d.kind) {
        case cc::EnterDecision::kMoveCaret:
            SetSel(d.caret, d.caret);
            return TRUE;
        case cc::EnterDecision::kSwallow:
            return TRUE;
        case cc::EnterDecision::kInsertText:
            ReplaceSel(d.text, FALSE);
            return TRUE;
        case cc::EnterDecision::kDefault:
            break;
    }
    return FALSE;
}

// Names either the action window or this edit as the target, never both. When the smart features
// are off, the arguments are left unchanged, so the caller must set them first.
void CSmartEdit::GetFindTarget(CWnd*& actionWindow, CSmartEdit*& edit, void*& context) {
    if (!m_bSmartEnabled)
        return;
    const CString selected = SelectedText();
    if (!selected.IsEmpty())
        GetSmartEditHost().SetFindString(selected);
    CWnd* parent = GetParent();
    CWnd* found = parent != nullptr ? ::FindParentActionWindow(parent) : nullptr;
    actionWindow = found;
    edit = found != nullptr ? nullptr : this;
    context = m_pFindContext;
}

// Returns FALSE and keeps the window while InsertMetaTag is waiting for its dialog, which would
// otherwise return to a destroyed edit.
BOOL CSmartEdit::DestroyWindow() {
    if (m_bSmartEnabled && m_bModalDialogOpen)
        return FALSE;
    return CEdit::DestroyWindow();
}

BOOL CSmartEdit::PreCreateWindow(CREATESTRUCT& cs) {
    // The control reads ES_AUTOHSCROLL when it is created and ignores later changes, so wrapping
    // is settled here. A multiline edit without that style wraps its lines.
    if (m_bSmartEnabled && (cs.style & ES_MULTILINE)) {
        if (GetSmartEditHost().GetWordWrap() == 1)
            cs.style &= ~(WS_HSCROLL | ES_AUTOHSCROLL);
        else
            cs.style |= WS_HSCROLL | ES_AUTOHSCROLL;
    }
    return CEdit::PreCreateWindow(cs);
}

BOOL CSmartEdit::PreTranslateMessage(MSG* pMsg) {
    if (m_bSmartEnabled && pMsg->message == WM_KEYDOWN && pMsg->hwnd == GetSafeHwnd()) {
        // Caught before the message is translated: a handled Enter produces no WM_CHAR, so the
        // control adds no line break of its own.
        if (pMsg->wParam == VK_RETURN) {
            // GetKeyState is negative while a key is down. Only a bare Insert toggles the mode,
            // since Shift+Insert and Ctrl+Insert are paste and copy.
            if (const BOOL handled = HandleEnterKey(m_bAutoIndent))
                return handled;
        } else if (pMsg->wParam == VK_INSERT && ::GetKeyState(VK_SHIFT) >= 0 &&
                   ::GetKeyState(VK_CONTROL) >= 0 && ::GetKeyState(VK_MENU) >= 0) {
            cc::SmartEditHost& host = GetSmartEditHost();
            // The mode belongs to the host, so this switches every edit that uses it. The key
            // still goes on to the base class.
            host.SetInsertMode(host.GetInsertMode() == 0 ? TRUE : FALSE);
        }
    }
    return CEdit::PreTranslateMessage(pMsg);
}

int CSmartEdit::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CEdit::OnCreate(lpCreateStruct) == -1)
        return -1;
    AttachDropTarget();
    m_bInitialized = TRUE;
    m_nFontSize = 0;
    return 0;
}

void CSmartEdit::OnDestroy() {
    CEdit::OnDestroy();
    // The window handle is still valid during WM_DESTROY, so the target can be revoked and the
    // style read.
    if (m_bSmartEnabled)
        DropDropTarget();
    if (m_bSmartEnabled && (GetStyle() & ES_MULTILINE)) {
        if (CBroadcastNotify* broadcasts = GetSmartEditHost().GetBroadcastNotify())
            broadcasts->Unregister(this);
    }
    // Lets Initialize run again when the object is attached to a new window, as CSmartComboBox
    // does with its edit.
    m_bInitialized = FALSE;
}

void CSmartEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (m_bSmartEnabled && nChar == VK_TAB && m_bTabKeyInserts && ::GetKeyState(VK_SHIFT) >= 0) {
        ReplaceSel("\t", TRUE);
        return;
    }
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CSmartEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // Backspace still removes the character before the caret.
    if (m_bSmartEnabled && nChar != '\r' && nChar != '\b' &&
        GetSmartEditHost().GetInsertMode() == 0) {
        int start = 0;
        int end = 0;
        GetSel(start, end);
        // Overwriting works by selecting the next character, so that the base class replaces it
        // with the typed one. An existing selection is left alone and is replaced as usual.
        if (start == end &&
            cc::OverwriteSelectsNext(start, LineIndex(-1), LineLength(LineIndex(-1))))
            SetSel(start, start + 1);
    }
    CEdit::OnChar(nChar, nRepCnt, nFlags);
}

void CSmartEdit::OnLButtonDblClk(UINT nFlags, CPoint point) {
    if (!m_bSmartEnabled) {
        CEdit::OnLButtonDblClk(nFlags, point);
        return;
    }
    int start = 0;
    int end = 0;
    GetSel(start, end);
    CString text;
    GetWindowText(text);
    // The first press of the double click has already put the caret at the mouse, so the start of
    // the selection is the place to look. The base class is not called, as it would make its own
    // word selection.
    const auto [first, last] = cc::WordRangeAt(text, start);
    if (first >= 0)
        SetSel(first, last);
}

void CSmartEdit::OnContextMenu(CWnd*, CPoint point) {
    if (!m_bSmartEnabled)
        return;
    // This position means the menu was opened from the keyboard. It then appears 5 pixels inside
    // the client area: a corner at (200, 300) gives (205, 305).
    if (point.x == -1 && point.y == -1) {
        CPoint corner(0, 0);
        ClientToScreen(&corner);
        point = CPoint(corner.x + 5, corner.y + 5);
    }
    CMenu menu;
    if (!menu.LoadMenu(IDR_SMART_EDIT_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr)
        return;
    int start = 0;
    int end = 0;
    GetSel(start, end);
    if (start < end) {
        popup->EnableMenuItem(ID_EDIT_CUT, MF_BYCOMMAND | MF_ENABLED);
        popup->EnableMenuItem(ID_EDIT_COPY, MF_BYCOMMAND | MF_ENABLED);
        popup->EnableMenuItem(ID_EDIT_CLEAR, MF_BYCOMMAND | MF_ENABLED);
    }
    if (GetWindowTextLength() > 0)
        popup->EnableMenuItem(ID_EDIT_SELECT_ALL_ITEMS, MF_BYCOMMAND | MF_ENABLED);
    if (CanUndo())
        popup->EnableMenuItem(ID_EDIT_UNDO, MF_BYCOMMAND | MF_ENABLED);
    if (::IsClipboardFormatAvailable(CF_TEXT))
        popup->EnableMenuItem(ID_EDIT_PASTE, MF_BYCOMMAND | MF_ENABLED);
    if (m_bHideMetaTagItem) {
        popup->DeleteMenu(ID_INSERT_META_TAG, MF_BYCOMMAND);
        const UINT count = popup->GetMenuItemCount();
        // Without the meta tag item the separator above it would end the menu, so the last entry
        // goes too. This must happen before the expression item is appended, or that one would be
        // removed instead.
        if (count > 0)
            popup->DeleteMenu(count - 1, MF_BYPOSITION);
    }
    if (m_bShowExpressionItem) {
        CString label;
        label.LoadString(cc::IDS_INSERT_EXPRESSION_AS_ABOVE);
        popup->AppendMenu(MF_STRING | (m_strExpression.IsEmpty() ? MF_GRAYED : MF_ENABLED),
                          ID_INSERT_EXPRESSION_AS_ABOVE, label);
    }
    // This edit is the menu's owner, so the chosen command arrives at the handlers in its own
    // message map.
    popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
}

// Counterpart of OnKillFocusReflect. The start is still where the collapsed caret stands, so the
// saved end is enough to restore the range.
void CSmartEdit::OnSetFocus(CWnd* pOldWnd) {
    CEdit::OnSetFocus(pOldWnd);
    if (m_nSavedSelEnd != 0) {
        int start = 0;
        int end = 0;
        GetSel(start, end);
        SetSel(start, m_nSavedSelEnd);
        m_nSavedSelEnd = 0;
    }
}

// With 3 to 8 selected it saves 8 and collapses to 3; on the next focus 3 to 8 is selected again.
// A saved 0 means none, which loses nothing, as a selection that ends at 0 is empty.
void CSmartEdit::OnKillFocusReflect() {
    int start = 0;
    int end = 0;
    GetSel(start, end);
    // An end not yet restored is kept, because the selection read now may already be the collapsed
    // one.
    if (m_nSavedSelEnd == 0)
        m_nSavedSelEnd = end;
    SetSel(start, start);
}

void CSmartEdit::OnEditUndo() {
    if (m_bSmartEnabled)
        SendMessage(EM_UNDO, 0, 0);
}

void CSmartEdit::OnEditCut() {
    if (m_bSmartEnabled)
        SendMessage(WM_CUT, 0, 0);
}

void CSmartEdit::OnEditCopy() {
    if (m_bSmartEnabled)
        SendMessage(WM_COPY, 0, 0);
}

void CSmartEdit::OnEditClear() {
    if (m_bSmartEnabled)
        SendMessage(WM_CLEAR, 0, 0);
}

void CSmartEdit::OnEditPaste() {
    // Goes through PasteText instead of sending WM_PASTE, so that placeholders in the clipboard
    // text are expanded.
    if (m_bSmartEnabled)
        PasteText();
}

void CSmartEdit::OnEditSelectAll() {
    if (m_bSmartEnabled)
        SetSel(0, -1);
}

void CSmartEdit::OnInsertMetaTag() {
    InsertMetaTag();
}

void CSmartEdit::OnInsertExpression() {
    // Inserting an empty expression would delete the selection, so it is refused here as well as
    // grayed in the menu.
    if (m_bSmartEnabled && !m_strExpression.IsEmpty())
        ReplaceSel(m_strExpression, FALSE);
}

void CSmartEdit::OnEditFind() {
    if (!m_bSmartEnabled)
        return;
    // Set to null because GetFindTarget may leave its arguments untouched.
    CWnd* actionWindow = nullptr;
    CSmartEdit* edit = nullptr;
    void* context = nullptr;
    GetFindTarget(actionWindow, edit, context);
    GetSmartEditHost().ShowFindDialog(actionWindow, edit, context);
}
