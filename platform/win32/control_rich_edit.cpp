// The rich edit control classes ("RichEdit20A", "RichEdit20W", "RICHEDIT"): a QPlainTextEdit
// whose document positions are the control's positions (rich_edit_control.h); texts and
// formats convert through RichEditText.
//
// The control owns its text changes: typing (WM_CHAR, IME commits), cut, paste, undo and every
// program request run here with the widget's signals blocked, and the notifications go out
// once, from here. Qt's editing is kept for what needs no rule of ours (caret moves, mouse
// selection, Delete, characters without a Windows-1252 byte); its text changes are noticed
// through the widget's signal. Character formats are applied with the signals blocked, so a
// format change never looks like a text change.
//
// Nothing here walks the whole document per call: positions are Qt's, ranges are reached
// through QTextDocument::findBlock. Visual lines of a wrapping control need the blocks before
// them laid out, which Qt keeps once done.
//
// GUI thread only.

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/global_memory.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/gdi.h"
#include "platform/win32/internal/control_input.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/rich_edit_control.h"
#include "platform/win32/rich_edit_text.h"

namespace corvane::win {
namespace {

// Answers the rich edit messages by translating them into operations on a QPlainTextEdit and its
// document. The procedure first applies a changed window style, then shows a waiting selection
// unless the message can do without it, and then dispatches. Changes by the program run with the
// widget's signals blocked and call the notifying functions themselves; typed text is inserted
// with the signals on, so that textChanged leads to the same notifications. The free functions at
// the end offer UTF-8 text and paragraph access to the same state, without passing through the
// procedure.
constexpr LONG kDefaultLimit = 32767;
constexpr LONG kZeroLimit = 65536;  // what a limit of 0 means
// A twip is a twentieth of a point, 1440 to the inch, so this is half an inch: 48 pixels at 96
// dpi.
constexpr LONG kDefaultTabTwips = 720;

// The widget turns input that has no plain key message into messages for its window: composed text
// and characters outside Windows-1252. Its handlers send messages that may destroy the window, so
// they check IsWindow before they touch a member again.
class RichEditWidget : public QPlainTextEdit {
public:
    explicit RichEditWidget(QWidget* parent) : QPlainTextEdit(parent) {}
    // Null until AttachRichEdit sets it; until then the input handlers fall back to Qt's own
    // behaviour.
    HWND hwnd = nullptr;
    // True between WM_IME_STARTCOMPOSITION and WM_IME_ENDCOMPOSITION, so that each is sent once
    // per composition and not for each preedit update.
    bool composing = false;

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;
    // A typed character without a Windows-1252 byte goes to the window as WM_UNICHAR.
    void keyPressEvent(QKeyEvent* event) override;
    // The system control has no menu of its own; WM_CONTEXTMENU reaches the parent.
    void contextMenuEvent(QContextMenuEvent*) override {}
};

// What the control must remember beyond the document itself. Text and undo history live in the
// QTextDocument; the selection lives in the widget's cursor, except while pending holds a newer
// one.
class RichEditState : public ControlState {
public:
    QPointer<RichEditWidget> edit;
    // The style last carried over to the widget. The procedure compares it with the record's style
    // at each message, which is how a style changed elsewhere gets noticed.
    DWORD appliedStyle = 0;
    DWORD eventMask = ENM_NONE;
    DWORD options = 0;
    LONG limit = kDefaultLimit;
    bool modified = false;
    bool selectionHidden = false;
    // The selection the parent was last told of, or would have been if its event mask allowed it.
    // CheckSelection compares against it, so several signals for one move give one notification.
    RichSelection reported;
    // Fills in what a run of text does not set itself: RichEditText::FromQt takes it along with a
    // Qt format.
    RichCharFormat defaults;
    // Empty means that the window style decides about wrapping; a value given by the program wins
    // over the style until it is replaced.
    std::optional<bool> wrapOverride;  // EM_SETTARGETDEVICE
    std::vector<LONG> tabs;            // twips
    WORD alignment = PFA_LEFT;
    bool hasFormatRect = false;
    RECT formatRect{};
    bool systemBackground = true;
    COLORREF background = 0xFFFFFF;
    // A selection the program set and the widget does not show yet (see Select).
    std::optional<RichSelection> pending;
    // True while a zero timer is waiting to flush, so a burst of selections queues one timer.
    bool flushQueued = false;
    // Open while the program keeps the control from drawing (WM_SETREDRAW).
    std::optional<QTextCursor> batch;
};

RichEditState* StateOfRec(WindowRecord* rec) {
    return rec == nullptr ? nullptr : dynamic_cast<RichEditState*>(rec->controlState.get());
}

QTextDocument* Doc(const RichEditState* s) {
    return s->edit->document();
}

// characterCount includes the separator that ends the last paragraph, which is no position of the
// control: an empty document counts 1 and has length 0.
LONG Length(const RichEditState* s) {
    return std::max(0, Doc(s)->characterCount() - 1);
}

// The selection as the program must see it. Reading the widget's cursor directly is right only
// after FlushSelection, since a pending selection has not reached it.
RichSelection Selection(const RichEditState* s) {
    if (s->pending)
        return *s->pending;
    const QTextCursor c = s->edit->textCursor();
    return RichSelection{c.anchor(), c.position()};
}

// The text of [from, to) with U+2029 for each paragraph break, one unit per position. For "ab", a
// break and "cd", the range 1 to 4 takes "b" from the first block, adds the break because the
// block's text ends at 2, before 4, and takes "c" from the second, which starts at 3. Limits
// outside the document are clamped, and a reversed range gives nothing.
QString QtRange(const RichEditState* s, LONG from, LONG to) {
    const LONG length = Length(s);
    from = std::clamp<LONG>(from, 0, length);
    to = std::clamp<LONG>(to, from, length);
    QString out;
    if (from == to)
        return out;
    // From the blocks' texts: a cursor would lay its blocks out.
    out.reserve(to - from);
    for (QTextBlock b = Doc(s)->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        const LONG start = b.position();
        const QString text = b.text();
        const LONG first = std::max<LONG>(from - start, 0);
        const LONG last = std::min<LONG>(to - start, static_cast<LONG>(text.size()));
        if (last > first)
            out.append(QStringView(text).mid(first, last - first));
        if (start + text.size() < to)
            out.append(QChar(0x2029));
    }
    return out;
}

// Shows the program's selection in the widget.
void FlushSelection(RichEditState* s) {
    if (!s->pending)
        return;
    const RichSelection sel = *s->pending;
    // Cleared before the cursor moves, so that Selection reads the widget from here on.
    s->pending.reset();
    const ProgrammaticChange quiet(s->edit);
    QTextCursor c = s->edit->textCursor();
    // The anchor is placed first and the caret is then moved with KeepAnchor, which preserves the
    // direction of a selection made backwards.
    c.setPosition(sel.anchor);
    c.setPosition(sel.caret, QTextCursor::KeepAnchor);
    s->edit->setTextCursor(c);
}

// The program's selection reaches the widget when anything else happens to the control, or
// when the event loop runs: moving Qt's cursor lays its block out and scrolls to it, which a
// colouriser selecting thousands of ranges in turn must not pay for each.
void Select(HWND hwnd, RichEditState* s, RichSelection sel) {
    s->pending = sel;
    if (s->flushQueued)
        return;
    s->flushQueued = true;
    // The lambda holds the window handle and looks the state up again, because the control may be
    // gone when the timer fires. The widget as context object drops the timer when the widget is
    // destroyed.
    QTimer::singleShot(0, s->edit, [hwnd]() {
        if (RichEditState* st = StateOf<RichEditState>(hwnd)) {
            st->flushQueued = false;
            FlushSelection(st);
        }
    });
}

// EN_SELCHANGE when the selection is not the one last reported.
void CheckSelection(HWND hwnd, RichEditState* s) {
    const RichSelection now = Selection(s);
    // The ends are compared in order, so swapping anchor and caret over the same text reports
    // nothing.
    if (now.Min() == s->reported.Min() && now.Max() == s->reported.Max())
        return;
    // Stored before the parent is told, so that a handler which sends further messages to the
    // control does not get the same change again. It is stored even when the mask holds the
    // notification back.
    s->reported = now;
    if (!(s->eventMask & ENM_SELCHANGE))
        return;
    SELCHANGE change{};
    change.chrg = CHARRANGE{now.Min(), now.Max()};
    // An insertion point is SEL_EMPTY, one position is SEL_TEXT, and two or more add
    // SEL_MULTICHAR.
    change.seltyp = now.Min() == now.Max()      ? SEL_EMPTY
                    : now.Max() - now.Min() > 1 ? static_cast<WORD>(SEL_TEXT | SEL_MULTICHAR)
                                                : SEL_TEXT;
    NotifyParent(hwnd, EN_SELCHANGE, &change.nmhdr);
}

// EN_UPDATE then EN_CHANGE, as the event mask lets them through.
void NotifyChange(HWND hwnd) {
    RichEditState* s = StateOf<RichEditState>(hwnd);
    if (s == nullptr)
        return;
    const DWORD mask = s->eventMask;
    if (mask & ENM_UPDATE)
        NotifyParentCommand(hwnd, EN_UPDATE);
    // The parent may destroy the control while it handles EN_UPDATE, hence the second lookup. The
    // mask was copied beforehand for the same reason: the state must not be read after the first
    // notification.
    if ((mask & ENM_CHANGE) && FindRecord(hwnd) != nullptr)
        NotifyParentCommand(hwnd, EN_CHANGE);
}

// A change Qt made for the user (Delete, a character without a 1252 byte) or one the control
// made for the user with the signals on.
void OnWidgetChanged(HWND hwnd) {
    // Connected to textChanged, so it runs for changes made with the signals on, among them those
    // of UserReplace and the backspace in OnChar. Code that changes text under ProgrammaticChange
    // has to set modified and notify by itself.
    RichEditState* s = StateOf<RichEditState>(hwnd);
    if (s == nullptr || !s->edit)
        return;
    s->modified = true;
    CheckSelection(hwnd, s);
    NotifyChange(hwnd);
}

// Replaces the selection for the program, signals quiet. Without undo the change stays out of
// the undo stack, which then cannot undo past it and is emptied.
void ProgramReplace(RichEditState* s, const QString& qt, bool undoable) {
    // Works on the widget's cursor, so a pending selection must have been flushed before. It sends
    // no notification and leaves modified alone; both are up to the caller, which knows whether
    // anything changed.
    const ProgrammaticChange quiet(s->edit);
    QTextDocument* doc = Doc(s);
    if (!undoable)
        doc->setUndoRedoEnabled(false);
    QTextCursor c = s->edit->textCursor();
    c.insertText(qt);
    s->edit->setTextCursor(c);
    if (!undoable)
        doc->setUndoRedoEnabled(true);
}

// Replaces the whole text and starts afresh: no undo history, not modified, and an insertion point
// instead of the old selection. The inner scope ends the signal blocking before the parent is
// notified, so edits that the parent makes from its handler behave as usual.
void SetText(HWND hwnd, RichEditState* s, const QString& qt) {
    {
        // A waiting selection refers to positions in the old text and may lie beyond the end of
        // the new one, so it is dropped and not flushed.
        s->pending.reset();
        const ProgrammaticChange quiet(s->edit);
        // Qt gives a new text the caret's format; the control gives it the default one.
        s->edit->setTextCursor(QTextCursor(Doc(s)));
        s->edit->setCurrentCharFormat(QTextCharFormat());
        s->edit->setPlainText(qt);
        Doc(s)->clearUndoRedoStacks();
    }
    s->modified = false;
    CheckSelection(hwnd, s);
    NotifyChange(hwnd);
}

CHARFORMAT2A FormatOver(const RichEditState* s, LONG from, LONG to);

// Whether the parent refuses a change of [from, to) by the user because text there is
// protected (EN_PROTECTED, asked only under ENM_PROTECTED).
bool ProtectionRefuses(HWND hwnd, RichEditState* s, LONG from, LONG to) {
    if (!(s->eventMask & ENM_PROTECTED))
        return false;
    // An insertion point is protected inside a protected run, not at its edges.
    const bool point = from >= to;
    if (point && (from <= 0 || from >= Length(s)))
        return false;
    // A point is judged by its two neighbours: at position 5 the range 4 to 6 is examined. Asking
    // FormatOver for the empty range itself would give the typing format instead.
    const CHARFORMAT2A over = point ? FormatOver(s, from - 1, from + 1) : FormatOver(s, from, to);
    const bool uniform = (over.dwMask & CFM_PROTECTED) != 0;
    const bool on = (over.dwEffects & CFE_PROTECTED) != 0;
    // A range holding any protected character is protected; a point needs both sides.
    if (point ? !(uniform && on) : (uniform && !on))
        return false;
    const EventFrame* frame = CurrentEventFrame();
    ENPROTECTED request{};
    // The request carries the message behind the current event if that was meant for this control.
    // Otherwise its message fields stay zero.
    if (frame != nullptr && frame->msg.hwnd == hwnd) {
        request.msg = frame->msg.message;
        request.wParam = frame->msg.wParam;
        request.lParam = frame->msg.lParam;
    }
    request.chrg = CHARRANGE{from, to};
    // A nonzero answer from the parent refuses the change; zero lets it through.
    return NotifyParent(hwnd, EN_PROTECTED, &request.nmhdr) != 0;
}

// Replaces the selection for the user: undoable, within the limit, notifies (signal).
void UserReplace(HWND hwnd, RichEditState* s, const QString& qt) {
    const RichSelection sel = Selection(s);
    if (ProtectionRefuses(hwnd, s, sel.Min(), sel.Max()))
        return;
    const LONG after = Length(s) - (sel.Max() - sel.Min()) + static_cast<LONG>(qt.size());
    // The limit holds growth back; a longer text the program set may still be shortened.
    if (after > s->limit && after >= Length(s) && !qt.isEmpty()) {
        NotifyParentCommand(hwnd, EN_MAXTEXT);
        return;
    }
    QTextCursor c = s->edit->textCursor();
    c.insertText(qt);
    s->edit->setTextCursor(c);
    s->edit->ensureCursorVisible();
}

bool IsReadOnly(const WindowRecord* rec) {
    return (rec->style & ES_READONLY) != 0;
}

bool Wraps(const RichEditState* s) {
    return s->edit->lineWrapMode() != QPlainTextEdit::NoWrap;
}

// Lays out the blocks up to and including last (all when invalid) that are not yet, so the
// visual line numbers of a wrapping control are known. Past kExactWrapLimit characters only
// last is laid out: a block Qt has not laid out yet counts one line, which keeps a large
// wrapped document from being laid out whole on the first question.
constexpr int kExactWrapLimit = 1 << 20;
void LayOutUpTo(const RichEditState* s, const QTextBlock& last) {
    QTextDocument* doc = Doc(s);
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    if (doc->characterCount() > kExactWrapLimit) {
        if (last.isValid() && last.layout() != nullptr && last.layout()->lineCount() == 0)
            layout->blockBoundingRect(last);
        return;
    }
    // The walk starts at the first block because a block's first line number is the sum of the
    // lines before it. Blocks that already have lines are skipped, so repeated questions cost no
    // new layout. Asking for the bounding rectangle is what makes Qt lay a block out.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.layout() != nullptr && b.layout()->lineCount() == 0)
            layout->blockBoundingRect(b);
        if (last.isValid() && b == last)
            break;
    }
}

// One line of the control in document positions: a whole paragraph without wrapping, a visual line
// with it. The length leaves out the paragraph break, which paragraphEnd reports separately.
struct LineSpan {
    LONG start = 0;
    LONG length = 0;
    bool paragraphEnd = false;  // a break follows (not the document's end)
};

LONG LineFromPos(const RichEditState* s, LONG pos) {
    pos = std::clamp<LONG>(pos, 0, Length(s));
    const QTextBlock b = Doc(s)->findBlock(pos);
    if (!b.isValid())
        return 0;
    if (!Wraps(s))
        return b.blockNumber();
    LayOutUpTo(s, b);
    const QTextLine line = b.layout()->lineForTextPosition(pos - b.position());
    return b.firstLineNumber() + (line.isValid() ? line.lineNumber() : 0);
}

LONG LineCount(const RichEditState* s) {
    if (!Wraps(s))
        return Doc(s)->blockCount();
    LayOutUpTo(s, QTextBlock());
    // A document has at least one line, even when it is empty.
    return std::max(1, Doc(s)->lineCount());
}

// The reverse of LineFromPos; no value means that there is no such line. For a wrapping control
// the layout step gets an invalid block, meaning all blocks, because the block that holds the line
// is not known yet.
std::optional<LineSpan> LineAt(const RichEditState* s, LONG line) {
    if (line < 0)
        return std::nullopt;
    QTextDocument* doc = Doc(s);
    if (!Wraps(s)) {
        const QTextBlock b = doc->findBlockByNumber(line);
        if (!b.isValid())
            return std::nullopt;
        // A block's length includes its closing separator, hence the minus one. Having a next
        // block tells a real paragraph break from the end of the document.
        return LineSpan{b.position(), b.length() - 1, b.next().isValid()};
    }
    LayOutUpTo(s, QTextBlock());
    const QTextBlock b = doc->findBlockByLineNumber(line);
    if (!b.isValid())
        return std::nullopt;
    const QTextLayout* layout = b.layout();
    const int index = line - b.firstLineNumber();
    // A block without layout counts as one line, in step with what LayOutUpTo leaves behind in a
    // large document.
    if (layout == nullptr || layout->lineCount() == 0)
        return LineSpan{b.position(), b.length() - 1, b.next().isValid()};
    if (index < 0 || index >= layout->lineCount())
        return std::nullopt;
    const QTextLine l = layout->lineAt(index);
    const bool last = index == layout->lineCount() - 1;
    // The last visual line is measured against the block. In a paragraph of 25 characters whose
    // last line starts at 20, the block length is 26, so 26 - 1 - 20 gives 5. The other lines take
    // the length from Qt.
    const int length = last ? (b.length() - 1 - l.textStart()) : l.textLength();
    return LineSpan{b.position() + l.textStart(), length, last && b.next().isValid()};
}

// The selection colours: hidden, always shown (no-hide-selection), or faded without focus.
void ApplyPalette(WindowRecord* rec, RichEditState* s) {
    QWidget* w = rec->widget;
    if (w == nullptr)
        return;
    QPalette palette = w->palette();
    const QPalette standard = w->style()->standardPalette();
    // The window style or the option is enough by itself to keep the selection visible without
    // focus; the inactive group then gets the active brushes.
    const bool keep = (rec->style & ES_NOHIDESEL) || (s->options & ECO_NOHIDESEL);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        for (auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
            QBrush brush = standard.brush(group, role);
            if (group == QPalette::Inactive && keep)
                brush = standard.brush(QPalette::Active, role);
            if (s->selectionHidden)
                brush = palette.brush(
                    group, role == QPalette::Highlight ? QPalette::Base : QPalette::Text);
            palette.setBrush(group, role, brush);
        }
    }
    if (!s->systemBackground) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Base, gdi::ColorOf(s->background));
    } else {
        // Going back to the system background restores the standard brush for the three groups,
        // since the widget's palette still holds the colour set earlier.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setBrush(group, QPalette::Base, standard.brush(group, QPalette::Base));
    }
    w->setPalette(palette);
}

// Carries tabs and alignment into the document's default text option, which holds for the whole
// document. It depends on the widget's dpi and on the stored values, so it runs after either is
// set.
void ApplyTabs(RichEditState* s) {
    RichEditWidget* edit = s->edit;
    const int dpi = edit->logicalDpiX();
    QTextOption option = Doc(s)->defaultTextOption();
    QList<QTextOption::Tab> tabs;
    int first = 0;
    for (LONG twips : s->tabs) {
        const int px = RichEditText::TwipsToPixels(twips, dpi);
        if (px <= 0)
            continue;  // a stop at the margin moves nothing
        // The first usable stop also becomes the distance of the stops after the listed ones.
        // Without a usable stop the default of 720 twips is taken, and at least one pixel.
        if (first == 0)
            first = px;
        tabs.append(QTextOption::Tab(px, QTextOption::LeftTab));
    }
    option.setTabs(tabs);
    option.setTabStopDistance(
        first > 0 ? first : std::max(1, RichEditText::TwipsToPixels(kDefaultTabTwips, dpi)));
    option.setAlignment(s->alignment == PFA_RIGHT    ? Qt::AlignRight
                        : s->alignment == PFA_CENTER ? Qt::AlignHCenter
                                                     : Qt::AlignLeft);
    Doc(s)->setDefaultTextOption(option);
}

// Brings the widget in line with the window's style (made, SetWindowLong, EM_SETREADONLY, ...).
void ApplyStyle(WindowRecord* rec, RichEditState* s) {
    const DWORD style = rec->style;
    // Recorded before the work, so that the procedure sees the style as applied. The function sets
    // the widget's properties from the style each time, so calling it again with the same style
    // does no harm.
    s->appliedStyle = style;
    RichEditWidget* e = s->edit;
    e->setReadOnly(style & ES_READONLY);
    // A multi-line control that cannot scroll sideways wraps, unless the program said.
    const bool wrap = s->wrapOverride.value_or((style & ES_MULTILINE) &&
                                               !(style & (ES_AUTOHSCROLL | WS_HSCROLL)));
    const auto mode = wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap;
    // A change of wrap mode throws the layout away, so it is set only when it differs.
    if (e->lineWrapMode() != mode)
        e->setLineWrapMode(mode);
    // A bar whose style bit is missing stays hidden. With the bit it appears when needed, or
    // stands permanently under ES_DISABLENOSCROLL.
    const auto policy = [style](DWORD bit) {
        if (!(style & bit))
            return Qt::ScrollBarAlwaysOff;
        return (style & ES_DISABLENOSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    };
    e->setVerticalScrollBarPolicy(policy(WS_VSCROLL));
    e->setHorizontalScrollBarPolicy(policy(WS_HSCROLL));
    ApplyPalette(rec, s);
}

// Pushes the stored defaults into the widget's font and text colour. Runs that carry their own
// format keep it, since Qt resolves them over the widget's font.
void ApplyDefaultFormat(RichEditState* s) {
    const RichCharFormat& d = s->defaults;
    QFont font = s->edit->font();
    if (!d.face.empty())
        font.setFamilies(
            QStringList{QString::fromStdString(gdi::MapFontFamily(d.face, d.pitchAndFamily))});
    // Twips are twentieths of a point, so 200 gives 10 points. The minimum of 1 keeps the size
    // above zero, which Qt requires.
    font.setPointSizeF(std::max<LONG>(1, d.heightTwips) / 20.0);
    font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(d.weight, 1, 1000)));
    font.setItalic(d.effects & CFE_ITALIC);
    font.setUnderline(d.effects & CFE_UNDERLINE);
    font.setStrikeOut(d.effects & CFE_STRIKEOUT);
    s->edit->setFont(font);
    QPalette palette = s->edit->palette();
    const QColor text = (d.effects & CFE_AUTOCOLOR)
                            ? s->edit->style()->standardPalette().color(QPalette::Text)
                            : gdi::ColorOf(d.color);
    for (auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Text, text);
    s->edit->setPalette(palette);
}

// The opposite direction of ApplyDefaultFormat: takes face, height, weight and effects from a font
// and leaves the colour as it was.
void DefaultsFromFont(RichEditState* s, const QFont& font) {
    s->defaults.face = Cp1252FromQString(font.family());
    // A font given in pixels has no point size, so it is converted at 96 dpi: 16 pixels are 12
    // points, stored as 240 twips. The added 0.5 rounds to the nearest twip.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    s->defaults.heightTwips = static_cast<LONG>(points * 20.0 + 0.5);
    s->defaults.weight = static_cast<WORD>(font.weight());
    const auto flag = [s](DWORD bit, bool on) {
        s->defaults.effects = on ? (s->defaults.effects | bit) : (s->defaults.effects & ~bit);
    };
    flag(CFE_BOLD, font.weight() >= QFont::Bold);
    flag(CFE_ITALIC, font.italic());
    flag(CFE_UNDERLINE, font.underline());
    flag(CFE_STRIKEOUT, font.strikeOut());
}

// The format over [from, to): what every run there shares; at an empty range, the format
// typing would get.
CHARFORMAT2A FormatOver(const RichEditState* s, LONG from, LONG to) {
    if (from >= to)
        return RichEditText::ToCharFormat(
            RichEditText::FromQt(s->edit->currentCharFormat(), s->defaults), kRichKeptMask);
    CharFormatUnion formats;
    QTextDocument* doc = Doc(s);
    for (QTextBlock b = doc->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.isValid())
                continue;
            const int start = f.position();
            // The first block may begin before the range, so fragments that end at or before from
            // are passed over. A fragment that starts at or after to ends this block, and the
            // outer condition then ends the walk.
            if (start + f.length() <= from)
                continue;
            if (start >= to)
                break;
            formats.Add(RichEditText::FromQt(f.charFormat(), s->defaults));
            // Once further runs cannot change the result, the rest of a long range need not be
            // read.
            if (formats.Settled())
                return formats.Result();
        }
    }
    if (formats.Empty())  // only breaks: the format of the block's text
        formats.Add(RichEditText::FromQt(doc->findBlock(from).charFormat(), s->defaults));
    return formats.Result();
}

// Merges the format into [from, to). The cursor is placed inside an edit block, where Qt
// does not lay the block out for it: the colouriser's many small ranges pay for one layout
// each, after the change.
void MergeFormat(RichEditState* s, LONG from, LONG to, const QTextCharFormat& format) {
    if (from >= to)
        return;
    QTextDocument* doc = Doc(s);
    // With nothing to undo, leaving the format out of the undo stack loses nothing.
    const bool record = doc->isUndoAvailable() || doc->isRedoAvailable();
    const ProgrammaticChange quiet(s->edit);
    if (!record)
        doc->setUndoRedoEnabled(false);
    {
        QTextCursor c(doc);
        c.beginEditBlock();
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.mergeCharFormat(format);
        c.endEditBlock();
    }
    if (!record)
        doc->setUndoRedoEnabled(true);
}

// Three targets: the whole text with SCF_ALL, the selection or word with SCF_SELECTION or
// SCF_WORD, and the default format with none of these. SCF_ALL is tested first and so wins over
// the others. A structure that cannot be read changes nothing and answers FALSE.
LRESULT SetCharFormat(RichEditState* s, WPARAM flags, LPARAM lParam) {
    CHARFORMAT2A cf{};
    if (!RichEditText::ReadCharFormat(reinterpret_cast<const void*>(lParam), &cf))
        return FALSE;
    // Attributes the control does not keep are dropped from the mask, so they are ignored and do
    // not make the call fail.
    cf.dwMask &= kRichKeptMask;
    const QTextCharFormat q = RichEditText::ToQt(cf);
    if (flags & SCF_ALL) {
        FlushSelection(s);
        MergeFormat(s, 0, Length(s), q);
        const ProgrammaticChange quiet(s->edit);
        // The typing format is changed as well, so that the next typed character matches the text
        // around it.
        s->edit->mergeCurrentCharFormat(q);
        return TRUE;
    }
    if (flags & (SCF_SELECTION | SCF_WORD)) {
        const RichSelection sel = Selection(s);
        // A real selection is formatted by its positions alone, so it stays pending. This is the
        // path a program takes when it colours many ranges in turn.
        if (sel.Min() < sel.Max()) {
            MergeFormat(s, sel.Min(), sel.Max(), q);
            return TRUE;
        }
        // From here on the widget's cursor is used, for the word under it or for the typing
        // format, so it has to stand at the program's position first.
        FlushSelection(s);
        QTextCursor c = s->edit->textCursor();
        if (flags & SCF_WORD)
            c.select(QTextCursor::WordUnderCursor);
        if (c.hasSelection()) {
            MergeFormat(s, c.selectionStart(), c.selectionEnd(), q);
        } else {
            const ProgrammaticChange quiet(s->edit);
            s->edit->mergeCurrentCharFormat(q);
        }
        return TRUE;
    }
    s->defaults = RichEditText::Apply(s->defaults, cf);
    ApplyDefaultFormat(s);
    return TRUE;
}

LRESULT GetCharFormat(RichEditState* s, WPARAM flags, LPARAM lParam) {
    CHARFORMAT2A probe{};
    // Checks that the caller's structure can be read before anything is written to it. The values
    // found there are not used.
    if (!RichEditText::ReadCharFormat(reinterpret_cast<const void*>(lParam), &probe))
        return 0;
    CHARFORMAT2A out{};
    if (flags & SCF_SELECTION) {
        const RichSelection sel = Selection(s);
        if (sel.Min() == sel.Max())
            FlushSelection(s);  // the format typing would get is the widget's
        out = FormatOver(s, sel.Min(), sel.Max());
    } else {
        out = RichEditText::ToCharFormat(s->defaults, kRichKeptMask);
    }
    RichEditText::WriteCharFormat(out, reinterpret_cast<void*>(lParam));
    CHARFORMAT2A written{};
    // The structure is read back after writing, so the answer is the mask as it stands in the
    // caller's structure, whichever form that structure has.
    RichEditText::ReadCharFormat(reinterpret_cast<const void*>(lParam), &written);
    return written.dwMask;
}

void CopySelection(HWND hwnd, RichEditState* s) {
    const RichSelection sel = Selection(s);
    // An empty selection leaves the clipboard as it is instead of putting an empty text there.
    if (sel.Min() == sel.Max())
        return;
    PutOnClipboard(hwnd, RichEditText::ToWindowsCrLf(QtRange(s, sel.Min(), sel.Max())));
}

void Paste(HWND hwnd, RichEditState* s) {
    const std::optional<std::string> bytes = ClipboardText(hwnd);
    if (!bytes || bytes->empty())
        return;
    QString text = RichEditText::FromWindows(*bytes);
    const RichSelection sel = Selection(s);
    // Room is the limit less what stays after the selection is replaced. With a limit of 10, a
    // text of 8 and 1 selected, 3 characters fit; a paste of 5 is cut to 3 and EN_MAXTEXT follows.
    // When the text is already over the limit, room can be negative and nothing is pasted.
    const LONG room = s->limit - (Length(s) - (sel.Max() - sel.Min()));
    bool full = false;
    if (static_cast<LONG>(text.size()) > room) {
        text.truncate(std::max<LONG>(0, room));
        full = true;
    }
    // Skipped when nothing is left, because an empty text would delete the selection.
    if (!text.isEmpty())
        UserReplace(hwnd, s, text);
    if (full)
        NotifyParentCommand(hwnd, EN_MAXTEXT);
}

// Runs with the signals blocked and notifies once afterwards, however many document changes one
// undo step makes. Without a step to take it returns false and notifies nobody.
bool UndoRedo(HWND hwnd, RichEditState* s, bool redo) {
    QTextDocument* doc = Doc(s);
    if (redo ? !doc->isRedoAvailable() : !doc->isUndoAvailable())
        return false;
    {
        const ProgrammaticChange quiet(s->edit);
        redo ? s->edit->redo() : s->edit->undo();
    }
    s->modified = true;
    CheckSelection(hwnd, s);
    NotifyChange(hwnd);
    return true;
}

// True means that the key is dealt with and Qt must not see it; false leaves it to the default
// handling. Editing shortcuts are sent as messages to the window, so they take the same path as
// requests by the program.
bool OnKeyDown(HWND hwnd, RichEditState* s, UINT vk) {
    const bool ctrl = KeyDown(VK_CONTROL);
    const bool shift = KeyDown(VK_SHIFT);
    const bool alt = KeyDown(VK_MENU);
    if (vk == VK_DELETE && !shift) {
        // Qt deletes; protected text may be refused first.
        const QTextCursor c = s->edit->textCursor();
        const LONG from = c.hasSelection() ? c.selectionStart() : c.position();
        const LONG to = c.hasSelection() ? c.selectionEnd() : std::min(c.position() + 1, Length(s));
        // A refused deletion counts as handled, which keeps Qt from deleting. Otherwise the key
        // goes on to Qt. At the end of the text the range is empty and cannot be refused.
        return ProtectionRefuses(hwnd, s, from, to);
    }
    const EditKeyCommand command = EditCommandOfKey(vk, ctrl, shift, alt, true);
    if (command.selectAll) {
        ::SendMessage(hwnd, EM_SETSEL, 0, -1);
        return true;
    }
    if (command.message == 0)
        return false;
    ::SendMessage(hwnd, command.message, 0, 0);
    return true;
}

// Inserts a typed byte, after the cases that type nothing have been sorted out. False hands the
// character back, as for Enter or Tab in a single-line control; true means it has been used up,
// even if only by a beep.
bool OnChar(HWND hwnd, WindowRecord* rec, RichEditState* s, WPARAM wParam) {
    const QKeyEvent* key = KeyEventOf(hwnd, WM_CHAR);
    // A key whose WM_KEYDOWN was answered types nothing.
    if (key != nullptr && CurrentEventFrame()->deferDefault)
        return true;
    const auto byte = static_cast<uint8_t>(wParam & 0xFF);
    if (SendEditCommandOfChar(hwnd, byte))
        return true;
    const bool readOnly = IsReadOnly(rec);
    switch (byte) {
        case 0x19:
            ::SendMessage(hwnd, EM_REDO, 0, 0);
            return true;
        case '\b': {
            if (readOnly) {
                MessageBeep(MB_OK);
                return true;
            }
            QTextCursor c = s->edit->textCursor();
            // With no selection, backspace removes the character before the caret. At position 0
            // the maximum keeps the range at 0 to 0, and the deletion then does nothing.
            const LONG from = c.hasSelection() ? c.selectionStart() : std::max(0, c.position() - 1);
            if (ProtectionRefuses(hwnd, s, from,
                                  c.hasSelection() ? c.selectionEnd() : c.position()))
                return true;
            c.deletePreviousChar();
            // The cursor from textCursor is a copy, so the widget's own one is set from it after
            // the change.
            s->edit->setTextCursor(c);
            return true;
        }
        case '\r':
        case '\n':
            if (!(rec->style & ES_MULTILINE))
                return false;
            if (readOnly) {
                MessageBeep(MB_OK);
                return true;
            }
            UserReplace(hwnd, s, QStringLiteral("\n"));
            return true;
        case '\t':
            if (readOnly || !(rec->style & ES_MULTILINE))
                return false;
            UserReplace(hwnd, s, QStringLiteral("\t"));
            return true;
        default:
            break;
    }
    if (byte < 0x20 || byte == 0x7F)
        return false;
    // Ctrl with a key is a shortcut and types nothing, but Ctrl together with Alt is how AltGr
    // appears, and that does type characters. The test applies only when a key event lies behind
    // the message; a WM_CHAR sent by a program is inserted.
    if (key != nullptr && KeyDown(VK_CONTROL) && !KeyDown(VK_MENU))
        return true;
    if (readOnly) {
        MessageBeep(MB_OK);
        return true;
    }
    UserReplace(hwnd, s, QString(QChar(Cp1252ToUnicode(byte))));
    return true;
}

// Converts the text up front and hands it to the callback in pieces of up to 4096 bytes: 10000
// bytes go as 4096, 4096 and 1808 if each piece is taken whole. The answer is the number of bytes
// taken. RTF is not written and answers 0.
LRESULT StreamOut(RichEditState* s, WPARAM format, EDITSTREAM* es) {
    if (es == nullptr || es->pfnCallback == nullptr || (format & SF_RTF))
        return 0;
    const RichSelection sel = Selection(s);
    const bool selection = (format & SFF_SELECTION) != 0;
    const std::string bytes = RichEditText::ToWindows(
        QtRange(s, selection ? sel.Min() : 0, selection ? sel.Max() : Length(s)));
    es->dwError = 0;
    size_t done = 0;
    while (done < bytes.size()) {
        const LONG chunk = static_cast<LONG>(std::min<size_t>(bytes.size() - done, 4096));
        // The callback takes a pointer it may write through, so each piece is copied and the
        // source stays intact.
        std::vector<BYTE> buffer(bytes.begin() + static_cast<ptrdiff_t>(done),
                                 bytes.begin() + static_cast<ptrdiff_t>(done) + chunk);
        LONG written = 0;
        es->dwError = es->pfnCallback(es->dwCookie, buffer.data(), chunk, &written);
        if (es->dwError != 0 || written <= 0)
            break;
        // A callback may take less than it was offered, and the next piece then starts where it
        // stopped. A count above the piece is cut down, so done cannot run past the end.
        done += static_cast<size_t>(std::min(written, chunk));
    }
    return static_cast<LRESULT>(done);
}

// Collects everything the callback delivers before the document is touched, so characters and line
// breaks split between two pieces are converted whole. A zero count ends the input. An error ends
// it too, and what arrived before it is still inserted.
LRESULT StreamIn(HWND hwnd, RichEditState* s, WPARAM format, EDITSTREAM* es) {
    if (es == nullptr || es->pfnCallback == nullptr || (format & SF_RTF))
        return 0;
    std::string bytes;
    std::vector<BYTE> buffer(4096);
    es->dwError = 0;
    for (;;) {
        LONG read = 0;
        es->dwError =
            es->pfnCallback(es->dwCookie, buffer.data(), static_cast<LONG>(buffer.size()), &read);
        if (es->dwError != 0 || read <= 0)
            break;
        // The reported count is limited to the buffer's size, since no more than that can be read
        // from it.
        bytes.append(reinterpret_cast<const char*>(buffer.data()),
                     static_cast<size_t>(std::min<LONG>(read, static_cast<LONG>(buffer.size()))));
    }
    const QString text = RichEditText::FromWindows(bytes);
    if (format & SFF_SELECTION) {
        // Streaming into the selection is not undoable and empties the undo history. It marks the
        // text modified, unlike the replacement of the whole text below.
        ProgramReplace(s, text, false);
        s->modified = true;
        CheckSelection(hwnd, s);
        NotifyChange(hwnd);
    } else {
        SetText(hwnd, s, text);
    }
    return static_cast<LRESULT>(text.size());
}

// An event brings preedit text, which is shown but does not belong to the document, or committed
// text, or both. Committed text goes through the window as character messages, so protection,
// limit and read-only apply to it as to typing.
void RichEditWidget::inputMethodEvent(QInputMethodEvent* event) {
    if (RichEditState* s = hwnd != nullptr ? StateOf<RichEditState>(hwnd) : nullptr)
        FlushSelection(s);
    const QString commit = event->commitString();
    // The start is announced with the first nonempty preedit. A commit that arrives without any
    // composition sends neither start nor end.
    if (!composing && hwnd != nullptr && IsWindow(hwnd) && !event->preeditString().isEmpty()) {
        composing = true;
        ::SendMessage(hwnd, WM_IME_STARTCOMPOSITION, 0, 0);
        if (!IsWindow(hwnd))
            return;
    }
    if (commit.isEmpty() || hwnd == nullptr || !IsWindow(hwnd)) {
        // An empty preedit without a commit means that the composition was cancelled. Qt removes
        // what it showed before the window hears of the end.
        if (composing && event->preeditString().isEmpty() && hwnd != nullptr && IsWindow(hwnd)) {
            composing = false;
            const ProgrammaticChange quiet(this);
            QPlainTextEdit::inputMethodEvent(event);
            ::SendMessage(hwnd, WM_IME_ENDCOMPOSITION, 0, 0);
            return;
        }
        // The composition shown is no text of the document: nobody hears of it.
        const ProgrammaticChange quiet(this);
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // Composed characters arrive as typed ones; a character without a byte as WM_UNICHAR.
    const HWND self = hwnd;
    for (const char32_t cp : commit.toUcs4()) {
        uint8_t byte = 0;
        if (UnicodeToCp1252(cp, &byte))
            ::SendMessage(self, WM_CHAR, byte, 1);
        else
            ::SendMessage(self, WM_UNICHAR, cp, 1);
        if (!IsWindow(self))
            return;
    }
    // Qt gets the event without its commit string, which would otherwise be inserted a second
    // time.
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    {
        const ProgrammaticChange quiet(this);
        QPlainTextEdit::inputMethodEvent(&rest);
    }
    if (composing && event->preeditString().isEmpty()) {
        composing = false;
        ::SendMessage(self, WM_IME_ENDCOMPOSITION, 0, 0);
    }
}

// Keys with text go to Qt as soon as one of their characters is a control character or has a
// Windows-1252 byte. WM_UNICHAR is sent only when none has, one message per code point. Shortcuts
// and keys without text go to Qt as well.
void RichEditWidget::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
    if (hwnd == nullptr || text.isEmpty() || command) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QList<uint> points = text.toUcs4();
    uint8_t byte = 0;
    for (const uint cp : points) {
        if (cp < 0x20 || UnicodeToCp1252(cp, &byte)) {
            QPlainTextEdit::keyPressEvent(event);
            return;
        }
    }
    const HWND self = hwnd;
    for (const uint cp : points) {
        ::SendMessage(self, WM_UNICHAR, cp, 1);
        if (!IsWindow(self))
            break;
    }
    // The event belongs to the caller, so this line is valid even after the widget is gone.
    event->accept();
}

QWidget* CreateRichEdit(const CREATESTRUCT&, QWidget* parent) {
    auto* edit = new RichEditWidget(parent);
    edit->setAcceptDrops(false);
    return edit;
}

// Makes the state, hands it to the window record and connects the widget. The order matters: the
// handlers look the state up by window handle, so it must be stored before a signal can arrive,
// and the initial text goes in before the connections so that creating the control reports no
// change.
void AttachRichEdit(WindowRecord* rec, const CREATESTRUCT& cs) {
    const HWND hwnd = rec->hwnd;
    auto state = std::make_unique<RichEditState>();
    // The record takes over ownership below, and this pointer serves for the rest of the function.
    RichEditState* s = state.get();
    s->edit = dynamic_cast<RichEditWidget*>(rec->widget.data());
    SetControlState(rec, std::move(state));
    if (!s->edit)
        return;
    s->edit->hwnd = hwnd;
    DefaultsFromFont(s, s->edit->font());
    if (rec->style & ES_NOHIDESEL)
        s->options |= ECO_NOHIDESEL;
    if (cs.lpszName != nullptr && *cs.lpszName != '\0') {
        const ProgrammaticChange quiet(s->edit);
        s->edit->setPlainText(RichEditText::FromWindows(cs.lpszName));
        Doc(s)->clearUndoRedoStacks();
    }
    QObject::connect(s->edit, &QPlainTextEdit::textChanged, s->edit,
                     [hwnd]() { OnWidgetChanged(hwnd); });
    // Both this signal and cursorPositionChanged can fire for one move. CheckSelection compares
    // with what was last reported, so the parent is told once.
    QObject::connect(s->edit, &QPlainTextEdit::selectionChanged, s->edit, [hwnd]() {
        if (RichEditState* st = StateOf<RichEditState>(hwnd))
            CheckSelection(hwnd, st);
    });
    QObject::connect(s->edit, &QPlainTextEdit::cursorPositionChanged, s->edit, [hwnd]() {
        if (RichEditState* st = StateOf<RichEditState>(hwnd))
            CheckSelection(hwnd, st);
    });
    const auto scrolled = [hwnd](UINT code) {
        return [hwnd, code](int) {
            RichEditState* st = StateOf<RichEditState>(hwnd);
            if (st != nullptr && (st->eventMask & ENM_SCROLL))
                NotifyParentCommand(hwnd, code);
        };
    };
    // actionTriggered comes from the user working the bar and not from setValue, so scrolling by
    // the program sends no EN_VSCROLL or EN_HSCROLL.
    QObject::connect(s->edit->verticalScrollBar(), &QScrollBar::actionTriggered, s->edit,
                     scrolled(EN_VSCROLL));
    QObject::connect(s->edit->horizontalScrollBar(), &QScrollBar::actionTriggered, s->edit,
                     scrolled(EN_HSCROLL));
    ApplyStyle(rec, s);
    ApplyTabs(s);
}

// The messages that answer from the control's selection without the widget showing it.
bool KeepsPendingSelection(UINT message) {
    switch (message) {
        case EM_SETSEL:
        case EM_EXSETSEL:
        case EM_GETSEL:
        case EM_EXGETSEL:
        case EM_SETCHARFORMAT:
        case EM_GETCHARFORMAT:
        case WM_SETREDRAW:
        case EM_GETTEXTRANGE:
        case EM_GETSELTEXT:
        case EM_SELECTIONTYPE:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
        case EM_LINEFROMCHAR:
        case EM_EXLINEFROMCHAR:
        case EM_LINEINDEX:
        case EM_LINELENGTH:
        case EM_GETLINE:
        case EM_GETLINECOUNT:
        case EM_POSFROMCHAR:
        case EM_HIDESELECTION:
        case EM_SETEVENTMASK:
        case EM_GETEVENTMASK:
        case EM_GETMODIFY:
        case EM_SETMODIFY:
        case EM_CANUNDO:
        case EM_CANREDO:
            return true;
        default:
            return false;
    }
}

int Clamp16(LONG v) {
    return std::clamp<LONG>(v, 0, 0xFFFF);
}

// Returning false passes the message on to the default handling, and result is then of no account.
// The two steps before the switch bring the widget up to date, so the handlers can rely on the
// current style and, for unlisted messages, on the widget's cursor.
bool RichEditProcedure(WindowRecord* rec, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result) {
    RichEditState* s = StateOfRec(rec);
    if (s == nullptr || !s->edit)
        return false;
    const HWND hwnd = rec->hwnd;
    // Catches a style that was changed in the record without a message to the control.
    if (s->appliedStyle != rec->style)
        ApplyStyle(rec, s);
    if (s->pending && !KeepsPendingSelection(message))
        FlushSelection(s);
    LRESULT& r = *result;
    switch (message) {
        case WM_SETREDRAW:
            // While the control does not draw, the program's changes are one edit for Qt: a
            // colouriser's thousands of format ranges then lay out once, after, instead of
            // once each.
            if (wParam == 0 && !s->batch) {
                s->batch.emplace(Doc(s));
                s->batch->beginEditBlock();
            } else if (wParam != 0 && s->batch) {
                // Closing the block releases the collected changes at once, and Qt would report
                // them as a text change, so the signals are blocked.
                const ProgrammaticChange quiet(s->edit);
                s->batch->endEditBlock();
                s->batch.reset();
            }
            return false;  // drawing itself is the window's
        case WM_SETTEXT:
            SetText(hwnd, s,
                    RichEditText::FromWindows(lParam != 0 ? reinterpret_cast<const char*>(lParam)
                                                          : ""));
            r = TRUE;
            return true;
        case WM_GETTEXT:
            r = CopyTextOut(RichEditText::ToWindows(QtRange(s, 0, Length(s))), wParam, lParam);
            return true;
        case WM_GETTEXTLENGTH:
            r = Length(s);
            return true;
        case WM_SETFONT: {
            const QFont font = gdi::FontOf(reinterpret_cast<HFONT>(wParam));
            s->edit->setFont(font);
            DefaultsFromFont(s, font);
            ApplyTabs(s);
            r = 0;
            return true;
        }
        case WM_STYLECHANGED:
            ApplyStyle(rec, s);
            return true;
        case WM_GETDLGCODE:
            // A multi-line control asks for all keys, so that Enter and Tab reach it in a dialog
            // instead of the default button and the tab order.
            r = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
                ((rec->style & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
            return true;
        case WM_KEYDOWN:
            return OnKeyDown(hwnd, s, static_cast<UINT>(wParam));
        case WM_CHAR:
            return OnChar(hwnd, rec, s, wParam);
        case WM_UNICHAR: {
            const auto cp = static_cast<char32_t>(wParam);
            // Control characters are ignored here. A code point above 0xFFFF becomes two QChars
            // and so takes two positions.
            if (!IsReadOnly(rec) && cp >= 0x20)
                UserReplace(hwnd, s, QString::fromUcs4(&cp, 1));
            r = TRUE;
            return true;
        }
        case WM_IME_STARTCOMPOSITION:
        case WM_IME_ENDCOMPOSITION:
            r = 0;
            return true;
        case WM_SETFOCUS:
            PassFocusEvent(hwnd, message);
            NotifyParentCommand(hwnd, EN_SETFOCUS);
            return true;
        case WM_KILLFOCUS:
            PassFocusEvent(hwnd, message);
            NotifyParentCommand(hwnd, EN_KILLFOCUS);
            return true;
        case WM_COPY:
            CopySelection(hwnd, s);
            return true;
        case WM_CUT:
            if (!IsReadOnly(rec)) {
                CopySelection(hwnd, s);
                // The copy comes first, while the selection still exists. Without a selection
                // neither step changes anything.
                if (s->edit->textCursor().hasSelection())
                    UserReplace(hwnd, s, QString());
            }
            return true;
        case WM_CLEAR:
            if (!IsReadOnly(rec) && s->edit->textCursor().hasSelection())
                UserReplace(hwnd, s, QString());
            return true;
        case WM_PASTE:
            if (!IsReadOnly(rec))
                Paste(hwnd, s);
            return true;
        case EM_CANPASTE:
            r = IsClipboardFormatAvailable(CF_TEXT) ? TRUE : FALSE;
            return true;
        case WM_UNDO:
        case EM_UNDO:
            r = !IsReadOnly(rec) && UndoRedo(hwnd, s, false) ? TRUE : FALSE;
            return true;
        case EM_REDO:
            r = !IsReadOnly(rec) && UndoRedo(hwnd, s, true) ? TRUE : FALSE;
            return true;
        case EM_CANUNDO:
            r = Doc(s)->isUndoAvailable() ? TRUE : FALSE;
            return true;
        case EM_CANREDO:
            r = Doc(s)->isRedoAvailable() ? TRUE : FALSE;
            return true;
        case EM_EMPTYUNDOBUFFER:
            Doc(s)->clearUndoRedoStacks();
            return true;
        case EM_GETMODIFY:
            r = s->modified ? TRUE : FALSE;
            return true;
        case EM_SETMODIFY:
            s->modified = wParam != 0;
            return true;
        case EM_LIMITTEXT:
        case EM_EXLIMITTEXT: {
            const auto limit = static_cast<intptr_t>(message == EM_LIMITTEXT ? wParam : lParam);
            // Zero or less gives 65536. Larger values stop at 0x7FFFFFFE, which keeps the limit
            // within a LONG.
            s->limit =
                limit <= 0 ? kZeroLimit : static_cast<LONG>(std::min<intptr_t>(limit, 0x7FFFFFFE));
            return true;
        }
        case EM_GETLIMITTEXT:
            r = s->limit;
            return true;
        case EM_SETREADONLY:
            // The read-only flag lives in the window style alone. ApplyStyle records the new style
            // at once, so the next message does not apply it again.
            rec->style = wParam ? (rec->style | ES_READONLY) : (rec->style & ~ES_READONLY);
            ApplyStyle(rec, s);
            r = TRUE;
            return true;
        case EM_SETEVENTMASK:
            r = s->eventMask;
            s->eventMask = static_cast<DWORD>(lParam);
            // Under the new mask the present selection counts as known, so a move made earlier is
            // not reported late.
            s->reported = Selection(s);
            return true;
        case EM_GETEVENTMASK:
            r = s->eventMask;
            return true;
        case EM_SETOPTIONS: {
            const auto flags = static_cast<DWORD>(lParam);
            // The read-only option is not stored in options but taken from the style. It is added
            // before the operation and split off afterwards, so that ECOOP_OR with ECO_READONLY
            // sets the style bit and ECOOP_AND without it clears the bit.
            DWORD options = s->options | ((rec->style & ES_READONLY) ? ECO_READONLY : 0);
            switch (wParam) {
                case ECOOP_SET:
                    options = flags;
                    break;
                case ECOOP_OR:
                    options |= flags;
                    break;
                case ECOOP_AND:
                    options &= flags;
                    break;
                case ECOOP_XOR:
                    options ^= flags;
                    break;
                default:
                    break;
            }
            s->options = options & ~ECO_READONLY;
            rec->style =
                (options & ECO_READONLY) ? (rec->style | ES_READONLY) : (rec->style & ~ES_READONLY);
            ApplyStyle(rec, s);
            r = options;
            return true;
        }
        case EM_GETOPTIONS:
            r = s->options | ((rec->style & ES_READONLY) ? ECO_READONLY : 0);
            return true;
        case EM_HIDESELECTION:
            s->selectionHidden = wParam != 0;
            // A nonzero lParam makes the choice lasting by changing the option too; otherwise only
            // the current display changes.
            if (lParam != 0)
                s->options = wParam ? (s->options & ~ECO_NOHIDESEL) : (s->options | ECO_NOHIDESEL);
            ApplyPalette(rec, s);
            return true;
        case EM_SETBKGNDCOLOR: {
            // The answer is the former colour, so it is taken before the fields change.
            r = s->systemBackground ? ::GetSysColor(COLOR_WINDOW) : s->background;
            s->systemBackground = wParam != 0;
            s->background = static_cast<COLORREF>(lParam);
            ApplyPalette(rec, s);
            return true;
        }
        case EM_SETTARGETDEVICE:
            // An lParam of 1 turns wrapping off and other values turn it on. From then on the
            // style no longer decides.
            s->wrapOverride = lParam != 1;
            ApplyStyle(rec, s);
            r = TRUE;
            return true;
        case EM_GETSEL: {
            const RichSelection sel = Selection(s);
            if (auto* start = reinterpret_cast<DWORD*>(wParam))
                *start = static_cast<DWORD>(sel.Min());
            if (auto* end = reinterpret_cast<DWORD*>(lParam))
                *end = static_cast<DWORD>(sel.Max());
            // Two 16-bit halves hold the ends: 5 to 9 gives 0x00090005. An end above 65535 does
            // not fit and answers -1, while the pointers still receive the full values.
            r = sel.Max() > 0xFFFF ? -1 : MAKELONG(Clamp16(sel.Min()), Clamp16(sel.Max()));
            return true;
        }
        case EM_EXGETSEL: {
            const RichSelection sel = Selection(s);
            if (auto* range = reinterpret_cast<CHARRANGE*>(lParam))
                *range = CHARRANGE{sel.Min(), sel.Max()};
            return true;
        }
        case EM_SETSEL:
        case EM_EXSETSEL: {
            LONG cpMin = 0;
            LONG cpMax = 0;
            if (message == EM_SETSEL) {
                cpMin = static_cast<LONG>(static_cast<intptr_t>(wParam));
                cpMax = static_cast<LONG>(lParam);
            } else {
                const auto* range = reinterpret_cast<const CHARRANGE*>(lParam);
                if (range == nullptr) {
                    r = Selection(s).Max();
                    return true;
                }
                cpMin = range->cpMin;
                cpMax = range->cpMax;
            }
            const RichSelection sel =
                RichEditText::ResolveSel(cpMin, cpMax, Length(s), Selection(s));
            Select(hwnd, s, sel);
            // Works at once although the widget has not moved yet, because Selection prefers the
            // pending one. The parent hears of the selection in step with the call.
            CheckSelection(hwnd, s);
            r = sel.Max();
            return true;
        }
        case EM_SELECTIONTYPE: {
            const RichSelection sel = Selection(s);
            const LONG n = sel.Max() - sel.Min();
            r = n == 0 ? SEL_EMPTY : n > 1 ? (SEL_TEXT | SEL_MULTICHAR) : SEL_TEXT;
            return true;
        }
        case EM_GETTEXTRANGE: {
            auto* range = reinterpret_cast<TEXTRANGEA*>(lParam);
            if (range == nullptr || range->lpstrText == nullptr) {
                r = 0;
                return true;
            }
            const LONG length = Length(s);
            const LONG from = std::clamp<LONG>(range->chrg.cpMin, 0, length);
            // A negative end means the end of the text. A start beyond the text is clamped to its
            // end and gives an empty string.
            const LONG to =
                range->chrg.cpMax < 0 ? length : std::clamp<LONG>(range->chrg.cpMax, from, length);
            const std::string bytes = RichEditText::ToWindows(QtRange(s, from, to));
            // The message carries no buffer size: the caller's buffer has to hold the converted
            // bytes and the closing zero.
            std::memcpy(range->lpstrText, bytes.data(), bytes.size());
            range->lpstrText[bytes.size()] = '\0';
            r = static_cast<LRESULT>(bytes.size());
            return true;
        }
        case EM_GETSELTEXT: {
            auto* buffer = reinterpret_cast<char*>(lParam);
            if (buffer == nullptr) {
                r = 0;
                return true;
            }
            const RichSelection sel = Selection(s);
            const std::string bytes = RichEditText::ToWindows(QtRange(s, sel.Min(), sel.Max()));
            std::memcpy(buffer, bytes.data(), bytes.size());
            buffer[bytes.size()] = '\0';
            r = static_cast<LRESULT>(bytes.size());
            return true;
        }
        case EM_REPLACESEL: {
            const QString text =
                RichEditText::FromWindows(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
            // Replacing nothing with nothing is no change: it neither sets modified nor notifies.
            // This must be asked before the replacement, which removes the selection.
            const bool changes = !text.isEmpty() || s->edit->textCursor().hasSelection();
            ProgramReplace(s, text, wParam != 0);
            if (changes)
                s->modified = true;
            CheckSelection(hwnd, s);
            if (changes)
                NotifyChange(hwnd);
            return true;
        }
        case EM_STREAMOUT:
            r = StreamOut(s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
            return true;
        case EM_STREAMIN:
            r = StreamIn(hwnd, s, wParam, reinterpret_cast<EDITSTREAM*>(lParam));
            return true;
        case EM_SCROLLCARET:
            s->edit->ensureCursorVisible();
            r = TRUE;
            return true;
        case EM_GETLINECOUNT:
            r = LineCount(s);
            return true;
        case EM_LINEFROMCHAR:
        case EM_EXLINEFROMCHAR: {
            const auto index = static_cast<LONG>(
                static_cast<intptr_t>(message == EM_LINEFROMCHAR ? wParam : lParam));
            // A negative index asks for the line in which the selection starts.
            r = LineFromPos(s, index < 0 ? Selection(s).Min() : index);
            return true;
        }
        case EM_LINEINDEX: {
            auto line = static_cast<LONG>(static_cast<intptr_t>(wParam));
            // Minus one asks for the line of the caret, which may be either end of the selection.
            if (line == -1)
                line = LineFromPos(s, Selection(s).caret);
            const std::optional<LineSpan> span = LineAt(s, line);
            r = span ? span->start : -1;
            return true;
        }
        case EM_LINELENGTH: {
            const auto index = static_cast<LONG>(static_cast<intptr_t>(wParam));
            if (index < 0) {
                const RichSelection sel = Selection(s);
                const auto first = LineAt(s, LineFromPos(s, sel.Min()));
                const auto last = LineAt(s, LineFromPos(s, sel.Max()));
                // Counts the unselected characters on the lines the selection touches: those
                // before it on its first line and those after it on its last. For 3 to 7 on a line
                // from 0 to 10 that is 3 + 3 = 6.
                r = (first ? sel.Min() - first->start : 0) +
                    (last ? last->start + last->length - sel.Max() : 0);
                r = std::max<LRESULT>(0, r);
                return true;
            }
            if (index > Length(s)) {
                r = 0;
                return true;
            }
            const auto span = LineAt(s, LineFromPos(s, index));
            r = span ? span->length : 0;
            return true;
        }
        case EM_GETLINE: {
            auto* buffer = reinterpret_cast<char*>(lParam);
            r = 0;
            if (buffer == nullptr)
                return true;
            WORD size = 0;
            // The caller puts the buffer's size into its first two bytes, so it must be read
            // before the text overwrites it. memcpy is used because a char buffer need not be
            // aligned for a WORD.
            std::memcpy(&size, buffer, sizeof size);
            const auto span = LineAt(s, static_cast<LONG>(static_cast<intptr_t>(wParam)));
            if (!span)
                return true;
            const std::string bytes = RichEditText::ToWindows(
                QtRange(s, span->start, span->start + span->length + (span->paragraphEnd ? 1 : 0)));
            // The text is cut at the given size and gets no closing zero; the caller goes by the
            // returned count.
            const size_t n = std::min<size_t>(size, bytes.size());
            std::memcpy(buffer, bytes.data(), n);
            r = static_cast<LRESULT>(n);
            return true;
        }
        case EM_LINESCROLL: {
            QScrollBar* v = s->edit->verticalScrollBar();
            // Qt counts the vertical bar of a plain text edit in lines and the horizontal one in
            // pixels, so only the character count needs the average width as a factor.
            v->setValue(v->value() + static_cast<int>(lParam));
            QScrollBar* h = s->edit->horizontalScrollBar();
            h->setValue(h->value() + static_cast<int>(static_cast<intptr_t>(wParam)) *
                                         QFontMetrics(s->edit->font()).averageCharWidth());
            r = TRUE;
            return true;
        }
        case EM_GETFIRSTVISIBLELINE:
            r = LineFromPos(s, s->edit->cursorForPosition(QPoint(0, 0)).position());
            return true;
        case EM_CHARFROMPOS: {
            const auto* at = reinterpret_cast<const POINTL*>(lParam);
            r = at == nullptr ? -1 : s->edit->cursorForPosition(QPoint(at->x, at->y)).position();
            return true;
        }
        case EM_POSFROMCHAR: {
            // The current form: wParam a POINTL to fill, lParam the position. A small wParam is
            // the older form (wParam the position, the point packed in the answer).
            const bool pointForm = wParam >= 0x10000;
            const auto index =
                static_cast<LONG>(pointForm ? lParam : static_cast<intptr_t>(wParam));
            if (index < 0 || index > Length(s)) {
                r = pointForm ? 0 : -1;
                return true;
            }
            QTextCursor c(Doc(s));
            c.setPosition(index);
            const QPoint at = s->edit->cursorRect(c).topLeft();
            if (pointForm) {
                *reinterpret_cast<POINTL*>(wParam) = POINTL{at.x(), at.y()};
                r = 0;
            } else {
                r = MAKELONG(static_cast<WORD>(at.x()), static_cast<WORD>(at.y()));
            }
            return true;
        }
        case EM_GETRECT: {
            auto* out = reinterpret_cast<RECT*>(lParam);
            if (out == nullptr)
                return true;
            if (s->hasFormatRect) {
                *out = s->formatRect;
            } else {
                const QWidget* vp = s->edit->viewport();
                const int m = static_cast<int>(Doc(s)->documentMargin());
                *out = RECT{m, m, std::max(m, vp->width() - m), std::max(m, vp->height() - m)};
            }
            return true;
        }
        case EM_SETRECT:
        case EM_SETRECTNP: {
            const auto* in = reinterpret_cast<const RECT*>(lParam);
            s->hasFormatRect = in != nullptr;
            if (in != nullptr)
                s->formatRect = *in;
            // Qt's plain text layout has one margin for all sides: the left inset.
            const ProgrammaticChange quiet(s->edit);
            // A null rectangle goes back to 4, the default margin of a QTextDocument.
            Doc(s)->setDocumentMargin(in != nullptr ? std::max(0, static_cast<int>(in->left)) : 4);
            return true;
        }
        case EM_SETCHARFORMAT:
            r = SetCharFormat(s, wParam, lParam);
            return true;
        case EM_GETCHARFORMAT:
            r = GetCharFormat(s, wParam, lParam);
            return true;
        case EM_SETPARAFORMAT: {
            const auto* pf = reinterpret_cast<const PARAFORMAT*>(lParam);
            if (pf == nullptr || pf->cbSize < sizeof(PARAFORMAT)) {
                r = FALSE;
                return true;
            }
            if (pf->dwMask & PFM_TABSTOPS) {
                // The count comes from the caller and is limited to the size of the array it
                // describes. A count of zero clears the stops.
                const int n = std::clamp<int>(pf->cTabCount, 0, MAX_TAB_STOPS);
                s->tabs.assign(pf->rgxTabs, pf->rgxTabs + n);
            }
            // An alignment outside left, right and centre leaves the old one in place, and the
            // call still succeeds.
            if ((pf->dwMask & PFM_ALIGNMENT) && pf->wAlignment >= PFA_LEFT &&
                pf->wAlignment <= PFA_CENTER)
                s->alignment = pf->wAlignment;
            {
                const ProgrammaticChange quiet(s->edit);
                ApplyTabs(s);
            }
            r = TRUE;
            return true;
        }
        case EM_GETPARAFORMAT: {
            auto* pf = reinterpret_cast<PARAFORMAT*>(lParam);
            if (pf == nullptr || pf->cbSize < sizeof(PARAFORMAT)) {
                r = 0;
                return true;
            }
            pf->dwMask = PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_ALIGNMENT |
                         PFM_TABSTOPS | PFM_NUMBERING;
            pf->wNumbering = 0;
            pf->dxStartIndent = pf->dxRightIndent = pf->dxOffset = 0;
            pf->wAlignment = s->alignment;
            pf->cTabCount = static_cast<SHORT>(s->tabs.size());
            std::fill(std::begin(pf->rgxTabs), std::end(pf->rgxTabs), 0);
            // The copy fits because EM_SETPARAFORMAT never stores more than MAX_TAB_STOPS. The
            // array is zeroed first, so unused entries hold no leftovers of the caller.
            std::copy(s->tabs.begin(), s->tabs.end(), pf->rgxTabs);
            r = pf->dwMask;
            return true;
        }
        case EM_REQUESTRESIZE:
            return true;
        default:
            return false;
    }
}

// The three names share the same functions, so a change to one of these changes all three classes.
const ControlClass kRichEdit20A{"RichEdit20A", CreateRichEdit, AttachRichEdit, RichEditProcedure};
const ControlClass kRichEdit20W{"RichEdit20W", CreateRichEdit, AttachRichEdit, RichEditProcedure};
const ControlClass kRichEdit{"RICHEDIT", CreateRichEdit, AttachRichEdit, RichEditProcedure};
const ControlClassRegistrar kRegisterRichEdit20A(&kRichEdit20A);
const ControlClassRegistrar kRegisterRichEdit20W(&kRichEdit20W);
const ControlClassRegistrar kRegisterRichEdit(&kRichEdit);

}  // namespace

// Goes through SetText, so it notifies and resets undo and modified just like WM_SETTEXT. False
// means that the window is not a live rich edit control.
bool SetRichEditUtf8Text(HWND hwnd, std::string_view utf8) {
    RichEditState* s = StateOf<RichEditState>(hwnd);
    if (s == nullptr || !s->edit)
        return false;
    SetText(hwnd, s, RichEditText::FromUtf8(utf8));
    return true;
}

// An empty string can also mean that the window is no rich edit control.
std::string RichEditUtf8Text(HWND hwnd) {
    RichEditState* s = StateOf<RichEditState>(hwnd);
    if (s == nullptr || !s->edit)
        return std::string();
    return RichEditText::ToUtf8(QtRange(s, 0, Length(s)));
}

// Positions are those of the control, not UTF-8 bytes. Unlike with EM_GETTEXTRANGE, a negative end
// does not mean the end of the text: it is raised to the start and gives an empty string.
std::string RichEditUtf8Range(HWND hwnd, long from, long to) {
    RichEditState* s = StateOf<RichEditState>(hwnd);
    if (s == nullptr || !s->edit)
        return std::string();
    const LONG length = Length(s);
    const LONG first = std::clamp<LONG>(static_cast<LONG>(from), 0, length);
    const LONG last = std::clamp<LONG>(static_cast<LONG>(to), first, length);
    return RichEditText::ToUtf8(QtRange(s, first, last));
}

// Counts paragraphs even when the control wraps, and so needs no layout, unlike EM_LINEFROMCHAR.
// Positions outside the text are clamped to it.
long RichEditParagraphFromChar(HWND hwnd, long position) {
    RichEditState* s = StateOf<RichEditState>(hwnd);
    if (s == nullptr || !s->edit)
        return 0;
    const LONG at = std::clamp<LONG>(static_cast<LONG>(position), 0, Length(s));
    return Doc(s)->findBlock(at).blockNumber();
}

long RichEditParagraphIndex(HWND hwnd, long paragraph) {
    RichEditState* s = StateOf<RichEditState>(hwnd);
    if (s == nullptr || !s->edit)
        return -1;
    const QTextBlock block = Doc(s)->findBlockByNumber(static_cast<int>(paragraph));
    // An unknown paragraph answers -1, because 0 is the valid start of the first one.
    return block.isValid() ? block.position() : -1;
}

long RichEditParagraphCount(HWND hwnd) {
    RichEditState* s = StateOf<RichEditState>(hwnd);
    return s == nullptr || !s->edit ? 0 : Doc(s)->blockCount();
}

std::string RichEditBytesOfUtf8(std::string_view utf8) {
    return RichEditText::ToWindows(RichEditText::FromUtf8(utf8));
}

// The UTF-8 counterpart of EM_REPLACESEL without undo: the undo history is emptied.
bool ReplaceRichEditSelUtf8(HWND hwnd, std::string_view utf8) {
    RichEditState* s = StateOf<RichEditState>(hwnd);
    if (s == nullptr || !s->edit)
        return false;
    // This call does not pass through the procedure, which would have flushed the selection;
    // without this the old selection in the widget would be replaced.
    FlushSelection(s);
    const QString text = RichEditText::FromUtf8(utf8);
    const bool changes = !text.isEmpty() || s->edit->textCursor().hasSelection();
    ProgramReplace(s, text, false);
    if (changes)
        s->modified = true;
    CheckSelection(hwnd, s);
    if (changes)
        NotifyChange(hwnd);
    return true;
}

}  // namespace corvane::win
