// The "Edit" control class: a QLineEdit, or a QPlainTextEdit with ES_MULTILINE, answering the
// EM_* messages with Windows edit semantics (edit_control.h). The index arithmetic lives in
// EditText; this file keeps the widget in step with it.
//
// The control owns its text changes: everything it does for the user (typing, paste, cut,
// undo) and for the program runs here, so the notifications, the modify flag, the limit and
// the single undo buffer stay Windows' own. Qt's editing is kept for what needs no rule of
// ours (caret moves, selection with the mouse, Backspace and Delete); its text changes are
// noticed through the widget's signal, which is blocked while the control changes the text.
//
// GUI thread only.

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/core/codepage.h"
#include "platform/core/global_memory.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/edit_text.h"
#include "platform/win32/gdi.h"
#include "platform/win32/internal/control_input.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"

namespace corvane::win {
namespace {

// A dialog parent answers these with its default button.
constexpr UINT kGetDefId = WM_USER + 0;
// Marks a real answer to kGetDefId: it fills the high word of the result, while the low word holds
// the button's id. A parent that ignores the message returns 0 and so never passes for a dialog.
constexpr WORD kHasDefId = 0x534B;
// Counted in Windows characters, where a line break takes two. Only typing and pasting are held to
// the limit; WM_SETTEXT and EM_REPLACESEL do not consult it.
constexpr int kDefaultLimit = 30000;
// EM_LIMITTEXT stores this for zero, negative or larger requests, so the limit always fits an int
// and can go into plain int subtraction.
constexpr int kNoLimit = 0x7FFFFFFE;

// The state of one edit window, owned by its window record. AttachEdit sets either line or multi,
// according to the widget it finds, and both turn null by themselves when Qt deletes the widget;
// EditProcedure then stops answering.
class EditState : public ControlState {
public:
    QPointer<QLineEdit> line;
    QPointer<QPlainTextEdit> multi;
    // The style ApplyStyle last worked from. EditProcedure compares it with the record's style to
    // catch changes nobody announced.
    DWORD appliedStyle = 0;
    int limit = kDefaultLimit;
    bool modified = false;
    EditUndo undo;
    QString shown;        // the text as last reported: changes are measured against it
    bool typing = false;  // a typed character is going in
    // Kept only to be reported by EM_GETPASSWORDCHAR. The widget masks with Qt's own character,
    // and whether it masks at all hangs on ES_PASSWORD.
    UINT passwordChar = 0;
    std::vector<int> tabStops;  // dialog units
    // Set while the program's own rectangle is in force; EM_GETRECT then returns formatRect as
    // stored instead of measuring the widget.
    bool hasFormatRect = false;
    RECT formatRect{};
};

// The cast gives null when the record's state belongs to another control class or is not there
// yet, so callers need one test for all of these cases.
EditState* StateOfRec(WindowRecord* rec) {
    return rec == nullptr ? nullptr : dynamic_cast<EditState*>(rec->controlState.get());
}

// The text in Qt's form, with a single '\n' for a line break. Undo, shown and CutToRoom all work
// on this form; only EditText converts to Windows' CR LF.
QString QtText(const EditState* s) {
    if (s->line)
        return s->line->text();
    return s->multi ? s->multi->toPlainText() : QString();
}

// The model of the text as shown, with the wrapped lines of a wrapping control.
EditText Model(const EditState* s) {
    if (!s->multi)
        return EditText(QtText(s));
    QPlainTextEdit* edit = s->multi;
    // Qt positions at which a wrapped line begins. The first line of a block is left out because
    // the block itself starts it: a block at position 10 whose layout lines start at 0, 8 and 15
    // adds 18 and 25.
    std::vector<int> wraps;
    if (edit->lineWrapMode() != QPlainTextEdit::NoWrap) {
        QTextDocument* doc = edit->document();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            doc->documentLayout()->blockBoundingRect(b);  // lays the block out
            const QTextLayout* layout = b.layout();
            for (int i = 1; layout != nullptr && i < layout->lineCount(); ++i)
                wraps.push_back(b.position() + layout->lineAt(i).textStart());
        }
    }
    return EditText(edit->toPlainText(), wraps);
}

// Anchor and caret in Qt positions. The two are kept apart rather than sorted, so that restoring a
// selection also restores the end at which the caret stood.
EditSelection QtSelection(const EditState* s) {
    if (s->line) {
        QLineEdit* e = s->line;
        const int caret = e->cursorPosition();
        if (!e->hasSelectedText())
            return EditSelection{caret, caret};
        // QLineEdit tells the start and the text of the selection but not its anchor, which must
        // be the end away from the caret. With "ell" selected in "hello" and the caret at 1, start
        // is 1 and end is 4, so the anchor is 4.
        const int start = e->selectionStart();
        const int end = start + static_cast<int>(e->selectedText().size());
        return EditSelection{caret == start ? end : start, caret};
    }
    if (s->multi) {
        const QTextCursor c = s->multi->textCursor();
        return EditSelection{c.anchor(), c.position()};
    }
    return EditSelection{};
}

// The selection in Windows indices. The model must come from the text the widget holds now, since
// the breaks before a position decide its index: in "a\nb" Qt position 2 is index 3.
EditSelection Selection(const EditState* s, const EditText& model) {
    const EditSelection q = QtSelection(s);
    return EditSelection{model.FromQt(q.anchor), model.FromQt(q.caret)};
}

// Takes Qt positions, unlike Select, which takes Windows indices and converts them through the
// model. The widget's signals stay blocked meanwhile.
void SelectQt(EditState* s, EditSelection q) {
    const ProgrammaticChange quiet(s->line ? static_cast<QObject*>(s->line.data())
                                           : static_cast<QObject*>(s->multi.data()));
    if (s->line) {
        // The length is negative when the caret lies before the anchor, which makes Qt leave the
        // caret at the left end: anchor 4 and caret 1 give a length of -3.
        s->line->setSelection(q.anchor, q.caret - q.anchor);
        if (q.anchor == q.caret)
            s->line->setCursorPosition(q.caret);
    } else if (s->multi) {
        QTextCursor c = s->multi->textCursor();
        // The first call moves anchor and caret together, the second only the caret. In the other
        // order the anchor would end up at the wrong place.
        c.setPosition(q.anchor);
        c.setPosition(q.caret, QTextCursor::KeepAnchor);
        s->multi->setTextCursor(c);
    }
}

void Select(EditState* s, const EditText& model, EditSelection sel) {
    SelectQt(s, EditSelection{model.ToQt(sel.anchor), model.ToQt(sel.caret)});
}

// Runs with the signal blocked, so OnWidgetChanged does not hear of it. The caller must bring
// shown, the undo buffer and the modify flag up to date itself, and set the selection again,
// because replacing the whole text moves the caret.
void SetQtText(EditState* s, const QString& text) {
    if (s->line) {
        const ProgrammaticChange quiet(s->line);
        s->line->setText(text);
    } else if (s->multi) {
        const ProgrammaticChange quiet(s->multi);
        s->multi->setPlainText(text);
    }
}

// The edit whose change is being made or reported for an EM_UNDO, WM_UNDO or EM_REPLACESEL, or
// null. Code that runs inside the notifications reads it through EditChangingOnRequest.
HWND g_changingOnRequest = nullptr;

// Marks the control's changes while it handles a request message.
class RequestChange {
public:
    // The former value is kept because requests nest: a parent handling EN_CHANGE of one edit may
    // send EM_REPLACESEL to another, and when that returns the first edit must be the marked one
    // again.
    explicit RequestChange(HWND hwnd) : m_previous(g_changingOnRequest) {
        g_changingOnRequest = hwnd;
    }
    ~RequestChange() { g_changingOnRequest = m_previous; }
    RequestChange(const RequestChange&) = delete;
    RequestChange& operator=(const RequestChange&) = delete;

private:
    HWND m_previous;
};

// EN_UPDATE then EN_CHANGE, as the control does after each change.
void NotifyChange(HWND hwnd) {
    NotifyParentCommand(hwnd, EN_UPDATE);
    // The parent's EN_UPDATE handler may destroy the window, so the record is looked up again
    // before the second notification.
    if (FindRecord(hwnd) != nullptr)
        NotifyParentCommand(hwnd, EN_CHANGE);
}

// A change the widget made itself (Backspace, Delete, a drop) or one the control made for the
// user with signals on.
void OnWidgetChanged(HWND hwnd) {
    // Looked up from the handle on each signal instead of being captured, so a signal that arrives
    // once the record is gone finds null and does nothing.
    EditState* s = StateOf<EditState>(hwnd);
    if (s == nullptr)
        return;
    const QString now = QtText(s);
    // Qt also emits textChanged when only the formatting of a document changes. Without this test
    // such a signal would set the modify flag and replace what the user can undo.
    if (now == s->shown)
        return;
    // Record needs the text before and after, so it must run before shown is overwritten. All
    // state is settled before NotifyChange, because the parent may send messages back to this
    // edit, or destroy it, from inside its handler.
    s->undo.Record(s->shown, now, s->typing);
    s->shown = now;
    s->modified = true;
    NotifyChange(hwnd);
}

// Replaces the selection for the user: undoable, modifies, notifies (through the signal).
void UserReplace(EditState* s, const QString& qtText, bool typing) {
    // The signal fires inside the insert below, and OnWidgetChanged reads this flag there to tell
    // the undo buffer whether a typed character or a whole edit such as a paste came in.
    // EM_REPLACESEL calls this with the signal blocked and does the recording itself.
    s->typing = typing;
    if (s->line) {
        s->line->insert(qtText);
    } else if (s->multi) {
        QTextCursor c = s->multi->textCursor();
        c.insertText(qtText);
        // textCursor() returns a copy, so the widget's own caret follows the inserted text only
        // once the copy is set back.
        s->multi->setTextCursor(c);
        s->multi->ensureCursorVisible();
    }
    s->typing = false;
}

bool IsReadOnly(const WindowRecord* rec) {
    return (rec->style & ES_READONLY) != 0;
}

bool IsMultiLine(const EditState* s) {
    return !s->multi.isNull();
}

QString ApplyCase(DWORD style, const QString& text) {
    // Text without a case style skips the trip through code page 1252. With both styles set,
    // ES_UPPERCASE wins in the loop below.
    if (!(style & (ES_UPPERCASE | ES_LOWERCASE)))
        return text;
    std::string bytes = Cp1252FromQString(text);
    for (char& c : bytes)
        c = (style & ES_UPPERCASE) ? Cp1252ToUpper(c) : Cp1252ToLower(c);
    return QStringFromCp1252(bytes);
}

// Windows characters of a Qt text (a line break counts two).
int WindowsLength(const QString& qt) {
    // "ab\ncd" has five Qt characters and one break, so it counts seven, the same as "ab\r\ncd".
    return static_cast<int>(qt.size() + qt.count(QLatin1Char('\n')));
}

// The start of qt that holds at most room Windows characters.
QString CutToRoom(const QString& qt, int room) {
    int used = 0;
    int i = 0;
    for (; i < qt.size(); ++i) {
        // A break is taken whole or not at all, so the cut never leaves half of a CR LF. With room
        // for 3, "ab\ncd" gives "ab": the two letters use 2, and the break would bring it to 4.
        const int w = qt[i] == QLatin1Char('\n') ? 2 : 1;
        if (used + w > room)
            break;
        used += w;
    }
    return qt.left(i);
}

void ApplyTabStops(EditState* s) {
    if (!s->multi)
        return;
    QPlainTextEdit* edit = s->multi;
    const QFontMetrics fm(edit->font());
    // Tab stops come in dialog units, which scale with the font. The width of these 52 letters
    // yields the horizontal base unit that turns them into pixels.
    const int base = EditText::BaseUnitX(fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")));
    const std::vector<int> px = EditText::TabStopPixels(s->tabStops, base);
    QTextOption option = edit->document()->defaultTextOption();
    QList<QTextOption::Tab> tabs;
    // A single value is a repeating distance and needs no list. Several become explicit stops, and
    // the last one also serves as the distance: 20 and 50 give stops at 20 and 50 and a distance
    // of 50. The list must hold at least one value, as back() is taken below.
    if (px.size() > 1) {
        for (int p : px)
            tabs.append(QTextOption::Tab(p, QTextOption::LeftTab));
    }
    option.setTabs(tabs);
    option.setTabStopDistance(std::max(1, px.back()));
    edit->document()->setDefaultTextOption(option);
}

// Brings the widget in line with the window's style (made, ModifyStyle, EM_SETREADONLY, ...).
void ApplyStyle(WindowRecord* rec, EditState* s) {
    const DWORD style = rec->style;
    // Noted before the widget is touched, so a message that reaches EditProcedure during the
    // changes below does not start the same work again.
    s->appliedStyle = style;
    if (QLineEdit* e = s->line) {
        e->setReadOnly(style & ES_READONLY);
        e->setEchoMode((style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
        // ES_RIGHT is tested before ES_CENTER here and for the multi-line edit, so it wins if a
        // window has both.
        if (style & ES_RIGHT)
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        else if (style & ES_CENTER)
            e->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        else
            e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (QPlainTextEdit* e = s->multi) {
        e->setReadOnly(style & ES_READONLY);
        // A multi-line edit that cannot scroll sideways wraps its lines.
        const bool wrap = !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
        const auto mode = wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap;
        // The wrap mode also decides what counts as a line: Model adds wrapped lines only while
        // wrapping is on, so the line messages answer differently after a change here.
        if (e->lineWrapMode() != mode)
            e->setLineWrapMode(mode);
        e->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                           : Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                             : Qt::ScrollBarAlwaysOff);
        // Starts from the document's present option so that the tab stops put there by
        // ApplyTabStops survive a change of alignment.
        QTextOption option = e->document()->defaultTextOption();
        option.setAlignment((style & ES_RIGHT)    ? Qt::AlignRight
                            : (style & ES_CENTER) ? Qt::AlignHCenter
                                                  : Qt::AlignLeft);
        e->document()->setDefaultTextOption(option);
    }
    if (QWidget* w = rec->widget) {
        // Without ES_NOHIDESEL the selection fades with the focus (Qt's inactive colours).
        QPalette palette = w->palette();
        const QPalette standard = w->style()->standardPalette();
        // The else branch matters as much as the first: it fetches the inactive colours afresh
        // from the standard palette, so taking ES_NOHIDESEL away again undoes its effect.
        for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
            palette.setBrush(QPalette::Inactive, role,
                             (style & ES_NOHIDESEL) ? palette.brush(QPalette::Active, role)
                                                    : standard.brush(QPalette::Inactive, role));
        }
        w->setPalette(palette);
    }
}

// The parent chooses the colours before each paint, as on Windows: WM_CTLCOLOREDIT for an edit
// the user may type in, WM_CTLCOLORSTATIC for a disabled or read-only one. The brush it returns
// fills the background and the DC's text colour writes the text; without a brush the style's
// own colours stay.
void ApplyParentColors(HWND hwnd, WindowRecord* rec) {
    QWidget* w = rec->widget;
    const HWND parent = ::GetParent(hwnd);
    if (w == nullptr || parent == nullptr)
        return;
    const bool typing = ::IsWindowEnabled(hwnd) && !IsReadOnly(rec);
    // This DC is never drawn on. It only carries the colours to the parent, whose handler may call
    // SetTextColor on it, and the text colour is read back before the DC is deleted.
    const HDC dc = CreateCompatibleDC(nullptr);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(typing ? COLOR_WINDOW : COLOR_BTNFACE));
    const auto brush = reinterpret_cast<HBRUSH>(
        ::SendMessage(parent, typing ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                      reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    // Only the brush's colour is copied out, and the brush itself is neither kept nor deleted
    // here. A null brush, or a handle GetObject cannot describe as a brush, counts as no answer.
    LOGBRUSH chosen{};
    const bool answered =
        brush != nullptr && GetObject(brush, sizeof chosen, &chosen) == sizeof chosen;
    const COLORREF text = GetTextColor(dc);
    DeleteDC(dc);
    // The parent's handler may have destroyed the window. IsWindow has to be asked first, since
    // rec itself may be gone by then and must not be read.
    if (!::IsWindow(hwnd) || rec->widget == nullptr)
        return;
    QPalette palette = w->palette();
    const QPalette standard = w->style()->standardPalette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, QPalette::Base,
                         answered ? QBrush(gdi::ColorOf(chosen.lbColor))
                                  : standard.brush(group, QPalette::Base));
        // Disabled text keeps the style's grey.
        if (group != QPalette::Disabled)
            palette.setBrush(
                group, QPalette::Text,
                answered ? QBrush(gdi::ColorOf(text)) : standard.brush(group, QPalette::Text));
    }
    // This runs inside paint handling, and setting a palette asks for a repaint. Setting it each
    // time would make every paint cause the next one.
    if (!(palette == w->palette()))
        w->setPalette(palette);
}

// Asks for the colours just before the watched widget paints and then lets the event through. It
// keeps the handle and looks the record up on each paint, and as a child of the watched object it
// is deleted with it.
class ParentColorFilter : public QObject {
public:
    ParentColorFilter(HWND hwnd, QObject* parent) : QObject(parent), m_hwnd(hwnd) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (WindowRecord* rec = FindRecord(m_hwnd))
                ApplyParentColors(m_hwnd, rec);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    HWND m_hwnd;
};

void CopySelection(HWND hwnd, EditState* s) {
    const EditText model = Model(s);
    const EditSelection sel = Selection(s, model);
    // An empty selection leaves the clipboard as it was instead of emptying it.
    if (sel.Start() == sel.End())
        return;
    // The slice is cut from the Qt text at Qt positions and only then turned into Windows form, so
    // each break in it reaches the clipboard as CR LF.
    const QString text =
        EditText(model.QtText().mid(model.ToQt(sel.Start()),
                                    model.ToQt(sel.End()) - model.ToQt(sel.Start())))
            .ToWindows();
    PutOnClipboard(hwnd, Cp1252FromQString(text));
}

void Paste(HWND hwnd, WindowRecord* rec, EditState* s) {
    const std::optional<std::string> bytes = ClipboardText(hwnd);
    if (!bytes || bytes->empty())
        return;
    QString text = QStringFromCp1252(*bytes);
    if (IsMultiLine(s)) {
        text = EditText::FromWindows(text);
    } else {
        // A single line takes the clipboard's first line.
        const auto end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
        if (end >= 0)
            text.truncate(end);
    }
    // Done before the text is measured, so that the limit applies to what will really go in.
    text = ApplyCase(rec->style, text);
    const EditText model = Model(s);
    const EditSelection sel = Selection(s, model);
    // The selected characters will be replaced, so they count as free. With a limit of 10, a
    // length of 8 and 3 selected, room is 10 - (8 - 3) = 5. It is negative when the program has
    // set a text beyond the limit.
    const int room = s->limit - (model.Length() - (sel.End() - sel.Start()));
    bool full = false;
    // What fits still goes in. With no room left the text becomes empty, nothing changes, and the
    // parent hears only EN_MAXTEXT; otherwise EN_MAXTEXT follows the EN_UPDATE and EN_CHANGE of
    // the shortened paste.
    if (WindowsLength(text) > room) {
        text = CutToRoom(text, std::max(0, room));
        full = true;
    }
    if (!text.isEmpty())
        UserReplace(s, text, false);
    if (full)
        NotifyParentCommand(hwnd, EN_MAXTEXT);
}

void ClearSelection(EditState* s) {
    // Without a selection nothing is replaced, so WM_CLEAR and WM_CUT then leave the undo buffer
    // and the modify flag alone.
    const EditSelection q = QtSelection(s);
    if (q.anchor != q.caret)
        UserReplace(s, QString(), false);
}

bool Undo(HWND hwnd, EditState* s) {
    const auto result = s->undo.Undo(s->shown);
    if (!result)
        return false;
    // The text goes in before the selection, whose positions belong to the restored text. Both
    // calls keep the signal blocked, since OnWidgetChanged would otherwise record the undo as a
    // new edit; that is why shown, the flag and the notification are handled here.
    SetQtText(s, result->text);
    SelectQt(s, result->selection);
    s->shown = result->text;
    s->modified = true;
    NotifyChange(hwnd);
    return true;
}

// Types one character for the user, within the limit (EN_MAXTEXT when it does not fit).
void TypeCharacter(HWND hwnd, WindowRecord* rec, EditState* s, const QString& qt) {
    const EditText model = Model(s);
    const EditSelection sel = Selection(s, model);
    const int before = model.Length();
    // At a limit of 10 and a length of 9, Return is refused since its break makes 11. In a text of
    // 50 set by the program, typing over 5 selected characters gives 46, which is over the limit
    // but shorter than before, and so goes through.
    const int after = before - (sel.End() - sel.Start()) + WindowsLength(qt);
    // The limit holds typing back; a longer text the program set may still be shortened.
    if (after > s->limit && after >= before) {
        NotifyParentCommand(hwnd, EN_MAXTEXT);
        return;
    }
    UserReplace(s, ApplyCase(rec->style, qt), true);
}

void SendDefaultButton(HWND hwnd) {
    const HWND parent = ::GetParent(hwnd);
    const LRESULT def = parent != nullptr ? ::SendMessage(parent, kGetDefId, 0, 0) : 0;
    // Covers a missing parent as well, since def is then 0. Below this point parent is known to be
    // a window that answered as a dialog.
    if (HIWORD(def) != kHasDefId)
        return;
    const int id = LOWORD(def);
    ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                  reinterpret_cast<LPARAM>(::GetDlgItem(parent, id)));
}

bool InDialog(HWND hwnd) {
    const HWND parent = ::GetParent(hwnd);
    return parent != nullptr && HIWORD(::SendMessage(parent, kGetDefId, 0, 0)) == kHasDefId;
}

// Returns true when the key is dealt with, which also keeps its WM_CHAR from typing, and false to
// leave it to the default handling.
bool OnKeyDown(HWND hwnd, WindowRecord* rec, EditState* s, UINT vk) {
    const QKeyEvent* key = KeyEventOf(hwnd, WM_KEYDOWN);
    if (key != nullptr && !key->text().isEmpty()) {
        // A character the code page does not have is refused, never cut.
        const char32_t cp = key->text().toUcs4().value(0);
        uint8_t byte = 0;
        // U+0416 has no place in code page 1252, so the key beeps and ends here. U+20AC has one
        // and goes on to OnChar. Control characters below 0x20 are let by, because Return, Tab and
        // the like are judged further down.
        if (cp >= 0x20 && !UnicodeToCp1252(cp, &byte)) {
            MessageBeep(MB_OK);
            return true;
        }
    }
    const bool ctrl = KeyDown(VK_CONTROL);
    const bool shift = KeyDown(VK_SHIFT);
    const bool alt = KeyDown(VK_MENU);
    // The edit has no redo.
    const EditKeyCommand command = EditCommandOfKey(vk, ctrl, shift, alt, false);
    // InDialog stands last because it sends the parent a message; the parent is asked only about a
    // Return that could be meant for it. Ctrl+Return is not taken here.
    if (vk == VK_RETURN && IsMultiLine(s) && !(rec->style & ES_WANTRETURN) && !ctrl &&
        InDialog(hwnd)) {
        // Return belongs to the dialog's default button unless the edit wants it.
        SendDefaultButton(hwnd);
        return true;
    }
    // A swallowed key gets past this test without a message to send, so the function reports it as
    // handled and nothing happens.
    if (command.message == 0 && !command.selectAll && !command.swallow)
        return false;
    // Commands go out as messages rather than direct calls, so a window procedure placed in front
    // of the control sees them, and the read-only and password rules in EditProcedure apply to
    // keys as well.
    if (command.selectAll)
        ::SendMessage(hwnd, EM_SETSEL, 0, -1);
    else if (command.message != 0)
        ::SendMessage(hwnd, command.message, 0, 0);
    return true;
}

bool OnChar(HWND hwnd, WindowRecord* rec, EditState* s, WPARAM wParam) {
    const QKeyEvent* key = KeyEventOf(hwnd, WM_CHAR);
    // A key press whose WM_KEYDOWN was answered (by the control or by a handler that withheld
    // it) types nothing: the layer keeps such keys whole from the control.
    if (key != nullptr && CurrentEventFrame()->deferDefault)
        return true;
    const auto byte = static_cast<uint8_t>(wParam & 0xFF);
    // Tried before the read-only test below, since a command need not change the text. The
    // handlers of the changing commands check ES_READONLY themselves.
    if (SendEditCommandOfChar(hwnd, byte))
        return true;
    const bool readOnly = IsReadOnly(rec);
    switch (byte) {
        case '\b':
            if (readOnly) {
                MessageBeep(MB_OK);
                return true;
            }
            if (s->line) {
                // Qt does the deletion with its signal on, so OnWidgetChanged records it for undo,
                // sets the modify flag and notifies the parent, as it does for the cursor branch
                // below.
                s->line->backspace();
            } else if (s->multi) {
                QTextCursor c = s->multi->textCursor();
                c.deletePreviousChar();
                s->multi->setTextCursor(c);
            }
            return true;
        case '\r':
        case '\n':
            if (!IsMultiLine(s))
                return false;  // Qt's: the line edit reports Return to whoever listens
            if (readOnly) {
                MessageBeep(MB_OK);
                return true;
            }
            TypeCharacter(hwnd, rec, s, QStringLiteral("\n"));
            return true;
        default:
            break;
    }
    if (byte < 0x20 || byte == 0x7F)
        return false;  // Tab and Escape: Qt's own (focus moves, the dialog)
    // Applies only to a real key press: a WM_CHAR the program sends types its character whatever
    // keys are held. Ctrl together with Alt passes, because AltGr arrives as that pair.
    if (key != nullptr && KeyDown(VK_CONTROL) && !KeyDown(VK_MENU))
        return true;  // Ctrl with a letter types nothing
    if (readOnly) {
        MessageBeep(MB_OK);
        return true;
    }
    // Holds back typed characters only; Paste does not look at ES_NUMBER.
    if ((rec->style & ES_NUMBER) && (byte < '0' || byte > '9')) {
        MessageBeep(MB_OK);
        return true;
    }
    TypeCharacter(hwnd, rec, s, QString(QChar(Cp1252ToUnicode(byte))));
    return true;
}

void ShowContextMenu(HWND hwnd, WindowRecord* rec, EditState* s, LPARAM lParam) {
    const EditText model = Model(s);
    const EditSelection sel = Selection(s, model);
    const bool selected = sel.Start() != sel.End();
    const bool readOnly = IsReadOnly(rec);
    const bool password = s->line && s->line->echoMode() != QLineEdit::Normal;
    struct Entry {
        const char* text;
        UINT command;
        bool enabled;
    };
    // The order is the order in the menu, and a null text stands for a separator. Each command is
    // a message number that serves as the menu's result and is then sent to the control.
    const Entry entries[] = {
        {"&Undo", WM_UNDO, s->undo.CanUndo() && !readOnly},
        {nullptr, 0, false},
        {"Cu&t", WM_CUT, selected && !readOnly && !password},
        {"&Copy", WM_COPY, selected && !password},
        {"&Paste", WM_PASTE, !readOnly && IsClipboardFormatAvailable(CF_TEXT)},
        {"&Delete", WM_CLEAR, selected && !readOnly},
        {nullptr, 0, false},
        {"Select &All", EM_SETSEL, model.Length() > 0},
    };
    QMenu menu(rec->widget);
    modal::Request request;
    request.kind = modal::Kind::kPopupMenu;
    for (const Entry& e : entries) {
        if (e.text == nullptr) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QStringFromCp1252(e.text));
        action->setEnabled(e.enabled);
        action->setData(e.command);
        // The request lists all entries, enabled or not, one per line and without the separators.
        request.text += e.text;
        request.text += '\n';
    }
    int command = 0;
    // An answer from the modal service takes the place of the menu, which is then not shown.
    // Either way the outcome is one of the message numbers above, or 0 for no choice.
    if (auto answer = modal::Consult(request)) {
        command = answer->callback ? answer->callback(request) : answer->result;
    } else {
        // The words are read as signed, because screen coordinates left of or above the primary
        // monitor are negative: 0xFFF6 means -10, not 65526.
        QPoint at(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        // An lParam of -1 means the menu was asked for from the keyboard, with no mouse position,
        // so it opens over the middle of the control.
        if (lParam == -1 || rec->widget.isNull() || (LOWORD(lParam) == 0xFFFF))
            at = rec->widget ? rec->widget->mapToGlobal(rec->widget->rect().center()) : QPoint();
        const QAction* chosen = menu.exec(at);
        command = chosen != nullptr ? chosen->data().toInt() : 0;
        modal::SetLastResult(command);
    }
    // Only what the menu offered.
    for (const Entry& e : entries) {
        // Only the separators carry command 0, and their null text skips them, so a dismissed menu
        // does nothing. The enabled test also stops an answer that names a greyed entry.
        if (e.text == nullptr || e.command != static_cast<UINT>(command) || !e.enabled)
            continue;
        if (command == static_cast<int>(EM_SETSEL))
            ::SendMessage(hwnd, EM_SETSEL, 0, -1);
        else
            ::SendMessage(hwnd, static_cast<UINT>(command), 0, 0);
    }
}

QWidget* CreateEdit(const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = static_cast<DWORD>(cs.style);
    QWidget* widget = nullptr;
    if (style & ES_MULTILINE) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setUndoRedoEnabled(false);  // the control keeps Windows' one undo buffer
        widget = edit;
    } else {
        widget = new QLineEdit(parent);
    }
    // Qt would insert dropped text by itself, without the character limit and the case styles that
    // Paste applies.
    widget->setAcceptDrops(false);
    return widget;
}

void AttachEdit(WindowRecord* rec, const CREATESTRUCT&) {
    const HWND hwnd = rec->hwnd;
    auto state = std::make_unique<EditState>();
    // Taken before the state is moved into the record, which owns it from then on.
    EditState* s = state.get();
    s->line = qobject_cast<QLineEdit*>(rec->widget.data());
    s->multi = qobject_cast<QPlainTextEdit*>(rec->widget.data());
    SetControlState(rec, std::move(state));
    if (s->line) {
        // The widget is both sender and context, so the connection ends with it. The lambda holds
        // the handle alone and no pointer into the state.
        QObject::connect(s->line, &QLineEdit::textChanged, s->line,
                         [hwnd]() { OnWidgetChanged(hwnd); });
    } else if (s->multi) {
        QObject::connect(s->multi, &QPlainTextEdit::textChanged, s->multi,
                         [hwnd]() { OnWidgetChanged(hwnd); });
    }
    ApplyStyle(rec, s);
    ApplyTabStops(s);
    // A scroll area paints its content on the viewport, so the paint events of a multi-line edit
    // arrive there and not at the edit itself.
    QWidget* painted = s->multi ? s->multi->viewport() : rec->widget.data();
    painted->installEventFilter(new ParentColorFilter(hwnd, painted));
}

// Returns true when the message is answered, with the answer in *result, and false to leave it to
// the default handling.
bool EditProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    EditState* s = StateOfRec(rec);
    if (s == nullptr || (!s->line && !s->multi))
        return false;
    const HWND hwnd = rec->hwnd;
    // SetWindowLong changes the style without telling the control; it looks on every message.
    if (s->appliedStyle != rec->style)
        ApplyStyle(rec, s);
    LRESULT& r = *result;
    const bool multi = IsMultiLine(s);
    switch (message) {
        case WM_SETTEXT: {
            const QString text = TextOfParam(lParam);
            SetQtText(s, multi ? EditText::FromWindows(text) : text);
            SelectQt(s, EditSelection{0, 0});
            // Read back from the widget, because this is what OnWidgetChanged will compare with at
            // the next signal. A text set by the program cannot be undone and counts as
            // unmodified.
            s->shown = QtText(s);
            s->undo.Clear();
            s->modified = false;
            NotifyChange(hwnd);
            r = TRUE;
            return true;
        }
        case WM_GETTEXT:
            r = CopyTextOut(Cp1252FromQString(Model(s).ToWindows()), wParam, lParam);
            return true;
        case WM_GETTEXTLENGTH:
            r = Model(s).Length();
            return true;
        case WM_STYLECHANGED:
            ApplyStyle(rec, s);
            return true;
        case WM_GETDLGCODE:
            // DLGC_WANTALLKEYS brings Return to a multi-line edit even in a dialog. OnKeyDown then
            // passes it on to the default button unless ES_WANTRETURN is set.
            r = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (multi ? DLGC_WANTALLKEYS : 0);
            return true;
        case WM_KEYDOWN:
            return OnKeyDown(hwnd, rec, s, static_cast<UINT>(wParam));
        case WM_CHAR:
            return OnChar(hwnd, rec, s, wParam);
        case WM_SETFOCUS:
            // The widget handles the focus change before the parent hears of it, so a handler that
            // sends messages back meets an edit already in its new state.
            PassFocusEvent(hwnd, message);
            NotifyParentCommand(hwnd, EN_SETFOCUS);
            return true;
        case WM_KILLFOCUS:
            PassFocusEvent(hwnd, message);
            NotifyParentCommand(hwnd, EN_KILLFOCUS);
            return true;
        case WM_CONTEXTMENU:
            ShowContextMenu(hwnd, rec, s, lParam);
            return true;
        case WM_COPY:
            // A masked text never reaches the clipboard, but the message still counts as answered,
            // so no default handling tries it again.
            if (!(s->line && s->line->echoMode() != QLineEdit::Normal))
                CopySelection(hwnd, s);
            return true;
        case WM_CUT:
            if (!IsReadOnly(rec) && !(s->line && s->line->echoMode() != QLineEdit::Normal)) {
                CopySelection(hwnd, s);
                ClearSelection(s);
            }
            return true;
        case WM_CLEAR:
            if (!IsReadOnly(rec))
                ClearSelection(s);
            return true;
        case WM_PASTE:
            if (!IsReadOnly(rec))
                Paste(hwnd, rec, s);
            return true;
        case WM_UNDO:
        case EM_UNDO: {
            // Stays in force through the notifications that Undo sends, so the parent's handler
            // can tell a requested change from one made by typing.
            const RequestChange request(hwnd);
            r = !IsReadOnly(rec) && Undo(hwnd, s) ? TRUE : FALSE;
            return true;
        }
        case EM_CANUNDO:
            r = s->undo.CanUndo() ? TRUE : FALSE;
            return true;
        case EM_EMPTYUNDOBUFFER:
            s->undo.Clear();
            return true;
        case EM_GETMODIFY:
            r = s->modified ? TRUE : FALSE;
            return true;
        case EM_SETMODIFY:
            s->modified = wParam != 0;
            return true;
        case EM_LIMITTEXT: {
            const auto limit = static_cast<intptr_t>(wParam);
            // A wParam of 100 sets 100, and 0 sets kNoLimit. Text already longer is not shortened.
            s->limit = limit <= 0 || limit > kNoLimit ? kNoLimit : static_cast<int>(limit);
            return true;
        }
        case EM_GETLIMITTEXT:
            r = s->limit;
            return true;
        case EM_SETREADONLY:
            rec->style = wParam ? (rec->style | ES_READONLY) : (rec->style & ~ES_READONLY);
            ApplyStyle(rec, s);
            r = TRUE;
            return true;
        case EM_SETPASSWORDCHAR:
            if (!multi) {
                s->passwordChar = static_cast<UINT>(wParam & 0xFF);
                // ES_PASSWORD is what masks the text, so a zero character clears the style and the
                // text becomes readable.
                rec->style =
                    s->passwordChar ? (rec->style | ES_PASSWORD) : (rec->style & ~ES_PASSWORD);
                ApplyStyle(rec, s);
            }
            return true;
        case EM_GETPASSWORDCHAR:
            // The '*' answers for an edit created with ES_PASSWORD that was never given a
            // character of its own.
            r = (rec->style & ES_PASSWORD) ? (s->passwordChar ? s->passwordChar : '*') : 0;
            return true;
        case EM_GETSEL: {
            const EditText model = Model(s);
            const EditSelection sel = Selection(s, model);
            if (auto* start = reinterpret_cast<DWORD*>(wParam))
                *start = static_cast<DWORD>(sel.Start());
            if (auto* end = reinterpret_cast<DWORD*>(lParam))
                *end = static_cast<DWORD>(sel.End());
            // Each half has 16 bits, so a position of 70000 shows as 65535 here, while the DWORDs
            // above receive it in full. Either pointer may be null.
            r = MAKELONG(static_cast<WORD>(std::min(sel.Start(), 0xFFFF)),
                         static_cast<WORD>(std::min(sel.End(), 0xFFFF)));
            return true;
        }
        case EM_SETSEL: {
            const EditText model = Model(s);
            const EditSelection sel = EditText::ResolveSetSel(
                static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam),
                model.Length(), Selection(s, model));
            Select(s, model, sel);
            return true;
        }
        case EM_REPLACESEL: {
            QString text = TextOfParam(lParam);
            if (multi)
                text = EditText::FromWindows(text);
            const QString before = s->shown;
            {
                // The signal is blocked because OnWidgetChanged would always record the change for
                // undo, whereas here wParam decides between recording it and emptying the buffer.
                const ProgrammaticChange quiet(rec->widget);
                UserReplace(s, text, false);
            }
            const QString now = QtText(s);
            if (wParam)
                s->undo.Record(before, now, false);
            else
                s->undo.Clear();
            s->shown = now;
            // Replacing a selection with the same text sends no notifications. They come last,
            // after shown is current, because the parent may act on the edit from its handler.
            if (now != before) {
                const RequestChange request(hwnd);
                NotifyChange(hwnd);
            }
            return true;
        }
        case EM_SCROLLCARET:
            if (s->multi)
                s->multi->ensureCursorVisible();
            r = TRUE;
            return true;
        case EM_GETLINECOUNT:
            r = multi ? Model(s).LineCount() : 1;
            return true;
        case EM_LINEFROMCHAR: {
            if (!multi) {
                r = 0;
                return true;
            }
            const EditText model = Model(s);
            const auto index = static_cast<int>(static_cast<intptr_t>(wParam));
            // A negative index asks for the line on which the selection starts.
            r = model.LineFromChar(index < 0 ? Selection(s, model).Start() : index);
            return true;
        }
        case EM_LINEINDEX: {
            const EditText model = Model(s);
            int line = static_cast<int>(static_cast<intptr_t>(wParam));
            // Here -1 means the line of the caret, which in a selection over several lines need
            // not be the one where the selection starts.
            if (line == -1)
                line = model.LineFromChar(Selection(s, model).caret);
            r = model.LineIndex(line);
            return true;
        }
        case EM_LINELENGTH: {
            const EditText model = Model(s);
            const auto index = static_cast<int>(static_cast<intptr_t>(wParam));
            // A negative index does not ask for a line's length but for the number of unselected
            // characters on the lines the selection touches.
            if (index < 0) {
                const EditSelection sel = Selection(s, model);
                r = model.UnselectedOnLines(sel.Start(), sel.End());
            } else {
                r = model.LineLength(model.LineFromChar(index));
            }
            return true;
        }
        case EM_GETLINE: {
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (buffer == nullptr) {
                r = 0;
                return true;
            }
            WORD size = 0;
            // On entry the first WORD of the buffer holds its size, which must be read before the
            // text overwrites it. It is copied out because a char buffer need not be aligned for a
            // WORD.
            std::memcpy(&size, buffer, sizeof size);
            const EditText model = Model(s);
            const int line = multi ? static_cast<int>(static_cast<intptr_t>(wParam)) : 0;
            const std::string bytes = Cp1252FromQString(model.Line(line));
            // No terminating null is written, so the caller has to go by the returned count: a
            // size of 80 and a line of 5 bytes copy 5 and return 5.
            const size_t n = std::min<size_t>(size, bytes.size());
            std::memcpy(buffer, bytes.data(), n);
            r = static_cast<LRESULT>(n);
            return true;
        }
        case EM_LINESCROLL:
            if (QPlainTextEdit* e = s->multi) {
                QScrollBar* v = e->verticalScrollBar();
                // The vertical bar of a QPlainTextEdit counts lines, but the horizontal one counts
                // pixels, so the columns below are multiplied by the average character width.
                // setValue keeps both within their ranges.
                v->setValue(v->value() + static_cast<int>(lParam));
                QScrollBar* h = e->horizontalScrollBar();
                h->setValue(h->value() + static_cast<int>(static_cast<intptr_t>(wParam)) *
                                             QFontMetrics(e->font()).averageCharWidth());
                r = TRUE;
            } else {
                r = FALSE;
            }
            return true;
        case EM_GETFIRSTVISIBLELINE: {
            const EditText model = Model(s);
            // A multi-line edit answers with a line number, a single-line one with the index of
            // its first visible character, taken at a point just inside the contents.
            if (QPlainTextEdit* e = s->multi) {
                r = model.LineFromChar(model.FromQt(e->cursorForPosition(QPoint(0, 0)).position()));
            } else {
                r = s->line->cursorPositionAt(s->line->contentsRect().topLeft() + QPoint(2, 2));
            }
            return true;
        }
        case EM_CHARFROMPOS: {
            const QPoint at(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
            const EditText model = Model(s);
            const int position = s->multi ? s->multi->cursorForPosition(at).position()
                                          : s->line->cursorPositionAt(at);
            const int index = model.FromQt(position);
            // The character index goes in the low word and its line in the high word, each capped
            // at 65535 instead of wrapping round.
            r = MAKELONG(static_cast<WORD>(std::min(index, 0xFFFF)),
                         static_cast<WORD>(std::min(model.LineFromChar(index), 0xFFFF)));
            return true;
        }
        case EM_POSFROMCHAR: {
            const EditText model = Model(s);
            const auto index = static_cast<int>(static_cast<intptr_t>(wParam));
            // Only an existing character has a position: in a text of length 5, index 4 is
            // answered and index 5, the place after the end, gives -1.
            if (index < 0 || index >= model.Length()) {
                r = -1;
                return true;
            }
            QPoint at;
            if (QPlainTextEdit* e = s->multi) {
                // A separate cursor on the same document, so the user's caret and selection stay
                // where they are.
                QTextCursor c(e->document());
                c.setPosition(model.ToQt(index));
                at = e->cursorRect(c).topLeft();
            } else {
                // QLineEdit tells only where its own caret is. So the caret is moved to the
                // character with signals blocked, measured there, and the selection is put back
                // afterwards.
                const EditSelection keep = QtSelection(s);
                {
                    const ProgrammaticChange quiet(s->line);
                    s->line->setCursorPosition(index);
                    // The cursor rectangle is wider than the caret, centred on it.
                    const QRect caret = s->line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
                    at = QPoint(caret.center().x(), caret.top());
                }
                SelectQt(s, keep);
            }
            r = MAKELONG(static_cast<WORD>(at.x()), static_cast<WORD>(at.y()));
            return true;
        }
        case EM_SETTABSTOPS: {
            if (!multi) {
                r = FALSE;
                return true;
            }
            const auto* stops = reinterpret_cast<const int*>(lParam);
            // The numbers are copied, so the caller's array is not needed after the message. A
            // null pointer empties the list.
            s->tabStops.assign(stops != nullptr ? stops : nullptr,
                               stops != nullptr ? stops + static_cast<int>(wParam) : nullptr);
            ApplyTabStops(s);
            r = TRUE;
            return true;
        }
        case EM_GETRECT: {
            auto* out = reinterpret_cast<RECT*>(lParam);
            if (out == nullptr)
                return true;
            if (s->hasFormatRect) {
                *out = s->formatRect;
            } else {
                // QRect's right and bottom name the last pixel inside, while RECT's lie one past
                // it, hence the added 1: an area of width 100 from 0 has right() 99 and is
                // returned as 100.
                QRect area = rec->client ? rec->client->rect() : QRect();
                if (s->line) {
                    const QMargins m = s->line->textMargins();
                    area = s->line->contentsRect().marginsRemoved(m);
                }
                *out = RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
            }
            return true;
        }
        case EM_SETRECT:
        case EM_SETRECTNP: {
            const auto* in = reinterpret_cast<const RECT*>(lParam);
            s->hasFormatRect = in != nullptr;
            if (in != nullptr)
                s->formatRect = *in;
            if (QLineEdit* e = s->line) {
                const QRect area = e->contentsRect();
                // The rectangle becomes the distance from each edge, never below zero. With the
                // contents ending at pixel 99 and a right edge of 90, the right margin is 99 + 1 -
                // 90 = 10. A null rectangle sets all margins back to 0.
                e->setTextMargins(in ? std::max(0, in->left - area.left()) : 0,
                                  in ? std::max(0, in->top - area.top()) : 0,
                                  in ? std::max(0, area.right() + 1 - in->right) : 0,
                                  in ? std::max(0, area.bottom() + 1 - in->bottom) : 0);
            }
            return true;
        }
        default:
            return false;
    }
}

const ControlClass kEditClass{"Edit", CreateEdit, AttachEdit, EditProcedure};
// Its constructor registers the class during static initialisation, before main runs. It takes the
// address of kEditClass, which must stay alive as long as edits are made.
const ControlClassRegistrar kRegisterEdit(&kEditClass);

}  // namespace

// Null unless an edit is handling one of the requests that RequestChange marks; useful only while
// a notification is being handled, since the mark is taken back when the request ends.
HWND EditChangingOnRequest() {
    return g_changingOnRequest;
}

}  // namespace corvane::win
