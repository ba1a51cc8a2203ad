// The colouring editor view in the assembled studio, offscreen: each colour class on screen (a
// grab), typing in insert and overwrite mode with its undo steps, characters without a
// Windows-1252 byte and the bytes above 0xFC undone and redone exactly, Enter's indent, block
// indent and outdent, Ctrl+Delete and Ctrl+Backspace, Paste from Qt's clipboard, the menu's
// Undo and Redo, Goto, the position pane, word double click, word wrap and Find.

#include "studio/texteditor/syntax_color_edit_view.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPixmap>
#include <QTest>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/afx/cmd_target.h"
#include "platform/afx/mdi_wnd.h"
#include "platform/afx/menu.h"
#include "platform/afx/ole_data.h"
#include "platform/core/global_memory.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"
#include "studio/assembled_studio.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/dialogs/options_text_page.h"
#include "studio/services/broadcast.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "tests/studio/editors/updated_state.h"

namespace {

// The view in an MDI child of the studio's main frame, as a text window holds it.
class SyntaxColorEditView : public AssembledStudioTest {
protected:
    SyntaxColorEditView() : AssembledStudioTest("texteditor") {}

    void SetUp() override {
        AssembledStudioTest::SetUp();
        corvane::controls::GetSmartEditHost().SetInsertMode(TRUE);
        CCreateContext context;
        context.m_pNewViewClass = RUNTIME_CLASS(CSyntaxColorEditView);
        child = new CMDIChildWnd;
        ASSERT_TRUE(child->Create(nullptr, "editor", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                  CRect(0, 0, 600, 400), frame, &context));
        child->InitialUpdateFrame(nullptr, TRUE);
        view = dynamic_cast<CSyntaxColorEditView*>(child->GetActiveView());
        if (view == nullptr)
            view =
                dynamic_cast<CSyntaxColorEditView*>(child->GetDescendantWindow(AFX_IDW_PANE_FIRST));
        ASSERT_NE(view, nullptr);
        view->m_bSuppressChange = FALSE;
        view->SetFocus();
        QApplication::processEvents();
    }
    void TearDown() override {
        corvane::controls::GetSmartEditHost().SetInsertMode(TRUE);
        AssembledStudioTest::TearDown();
    }

    QWidget* Widget() { return corvane::win::WidgetOf(view->GetSafeHwnd()); }
    void Load(const char* text) { view->SetViewText(CString(text)); }
    std::string Text() { return std::string(view->GetViewText().GetString()); }
    void Caret(long at) { view->SetSel(at, at); }
    void Select(long from, long to) { view->SetSel(from, to); }
    void Type(const QString& keys) {
        view->SetFocus();
        QApplication::processEvents();
        QTest::keyClicks(QApplication::focusWidget(), keys);
        QApplication::processEvents();
    }
    // Characters as a keyboard layout sends them, whatever their code page.
    void TypeText(const QString& text) {
        view->SetFocus();
        QApplication::processEvents();
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(QApplication::focusWidget(), &release);
        }
        QApplication::processEvents();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        view->SetFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        QApplication::processEvents();
    }
    // The texts after each Undo until nothing is left to undo.
    std::vector<std::string> UndoSteps() {
        std::vector<std::string> steps;
        while (view->CanUndo()) {
            EXPECT_TRUE(view->Undo());
            steps.push_back(Text());
        }
        return steps;
    }
    std::pair<long, long> Sel() {
        long s = 0;
        long e = 0;
        view->GetSel(s, e);
        return {s, e};
    }

    CMDIChildWnd* child = nullptr;
    CSyntaxColorEditView* view = nullptr;
};

TEST_F(SyntaxColorEditView, GrabShowsEachColourClass) {
    Load("<!-- note -->\r<b class=\"big\">plain <@VAR x> <@NOSUCHTAG> @@name</b>");
    view->SetSel(0L, 0L);
    QApplication::processEvents();
    const QString path = QString::fromStdString(folder + "/colours.png");
    ASSERT_TRUE(Widget()->grab().save(path));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    // Antialiasing blends the glyphs with the white background: a class shows when some pixel
    // is its colour blended with white by at least 70 %.
    const auto shows = [&image](QRgb colour) {
        const int c[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int v[3] = {qRed(p), qGreen(p), qBlue(p)};
                double num = 0;
                double den = 0;
                for (int k = 0; k < 3; ++k) {
                    num += double(255 - v[k]) * double(255 - c[k]);
                    den += double(255 - c[k]) * double(255 - c[k]);
                }
                const double a = num / den;
                if (a < 0.7 || a > 1.1)
                    continue;
                bool near = true;
                for (int k = 0; k < 3; ++k)
                    near = near && std::abs((255 - v[k]) - a * (255 - c[k])) <= 16;
                if (near)
                    return true;
            }
        }
        return false;
    };
    struct Case {
        const char* name;
        QRgb rgb;
    } cases[] = {
        {"comment", 0x808080},        {"HTML tag", 0x0000FF},
        {"meta tag", 0x008000},       {"unknown meta tag", 0xFF00FF},
        {"attribute name", 0x800080}, {"attribute value", 0xFF0000},
        {"text", 0x000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(shows(c.rgb));
    }
    // A colour no class has is not found.
    EXPECT_FALSE(shows(0x00C0C0));
    // The classes the colourer gave: the variable's "@@" as a variable, text as text.
    const std::string text = Text();
    EXPECT_EQ(ColorClassOf(view->GetCharClass(static_cast<int>(text.find("@@name")))),
              kColorVariable);
    EXPECT_EQ(ColorClassOf(view->GetCharClass(static_cast<int>(text.find("plain")))), kColorText);
    EXPECT_EQ(ColorClassOf(view->GetCharClass(static_cast<int>(text.find("<b ")))), kColorHtmlTag);
    EXPECT_EQ(ColorClassOf(view->GetCharClass(static_cast<int>(text.find("NOSUCHTAG")))),
              kColorUnknownMetaTag);
}

TEST_F(SyntaxColorEditView, TypingAndItsUndoSteps) {
    struct Case {
        const char* start;
        long caret;
        bool overwrite;
        QString keys;
        const char* typed;
        std::vector<std::string> steps;
    } cases[] = {
        {"", 0, false, "abc", "abc", {""}},
        {"", 0, false, "ab\rcd", "ab\rcd", {"ab\r", "ab", ""}},
        // The overwritten character comes back with the same Undo.
        {"abcd", 1, true, "xy", "axyd", {"axcd", "abcd"}},
        {"ab\rcd", 2, true, "x", "abx\rcd", {"ab\rcd"}},  // the line's end: inserted
        // Bytes above 0xFC are recorded too.
        {"", 0, false, QString::fromUtf8("\xC3\xBD\xC3\xBE\xC3\xBF"), "\xFD\xFE\xFF", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Load(c.start);
        corvane::controls::GetSmartEditHost().SetInsertMode(c.overwrite ? FALSE : TRUE);
        Caret(c.caret);
        for (const QChar ch : c.keys) {
            if (ch == '\r')
                Key(Qt::Key_Return);
            else
                TypeText(QString(ch));
        }
        EXPECT_EQ(Text(), c.typed);
        EXPECT_EQ(UndoSteps(), c.steps);
        while (view->CanRedo())
            view->Redo();
        EXPECT_EQ(Text(), c.typed);
    }
}

TEST_F(SyntaxColorEditView, CharactersWithoutAByteComeBackExactly) {
    // "a", l with stroke, "b", the euro sign (a 1252 byte), Greek omega.
    const std::string utf8 =
        "a\xC5\x82"
        "b\xE2\x82\xAC\xCF\x89";
    view->SetViewTextUtf8(utf8);
    EXPECT_EQ(Text(),
              "a\x1A"
              "b\x80\x1A");
    struct Case {
        long from, to;
        Qt::Key key;
        const char* after;
    } cases[] = {
        {1, 1, Qt::Key_Delete, "ab\xE2\x82\xAC\xCF\x89"},
        {2, 2, Qt::Key_Backspace, "ab\xE2\x82\xAC\xCF\x89"},
        {1, 5, Qt::Key_Delete, "a"},
        {0, 5, Qt::Key_Backspace, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        view->SetViewTextUtf8(utf8);
        Select(c.from, c.to);
        Key(c.key);
        EXPECT_EQ(view->GetViewTextUtf8(), c.after);
        ASSERT_TRUE(view->Undo());
        EXPECT_EQ(view->GetViewTextUtf8(), utf8);
        ASSERT_TRUE(view->Redo());
        EXPECT_EQ(view->GetViewTextUtf8(), c.after);
    }
    // Typed, and typed over a selection: recorded, undone and redone as the character.
    view->SetViewTextUtf8("ab");
    Select(1, 1);
    TypeText(QString::fromUtf8("\xC5\x82"));
    EXPECT_EQ(view->GetViewTextUtf8(),
              "a\xC5\x82"
              "b");
    Select(0, 1);
    TypeText(QString::fromUtf8("\xCF\x89"));
    EXPECT_EQ(view->GetViewTextUtf8(),
              "\xCF\x89\xC5\x82"
              "b");
    EXPECT_TRUE(view->Undo());
    EXPECT_EQ(view->GetViewTextUtf8(),
              "a\xC5\x82"
              "b");
    EXPECT_TRUE(view->Undo());
    EXPECT_EQ(view->GetViewTextUtf8(), "ab");
    EXPECT_FALSE(view->CanUndo());
    EXPECT_TRUE(view->Redo());
    EXPECT_TRUE(view->Redo());
    EXPECT_EQ(view->GetViewTextUtf8(),
              "\xCF\x89\xC5\x82"
              "b");
}

TEST_F(SyntaxColorEditView, InputMethodCommitsAreOneStepAndUndoWaitsForThem) {
    Load("ab");
    Caret(2);
    Type("c");
    ASSERT_TRUE(view->CanUndo());
    view->SetFocus();
    QApplication::processEvents();
    QWidget* input = QApplication::focusWidget();
    QInputMethodEvent composing(QString::fromUtf8("\xE3\x81\x8B"), {});
    QApplication::sendEvent(input, &composing);
    // While the composition is open, neither Undo nor Redo runs.
    EXPECT_FALSE(view->CanUndo());
    EXPECT_EQ(UpdatedState(view, 57643), 0);
    QInputMethodEvent committed;
    committed.setCommitString(QString::fromUtf8("\xE3\x81\x8B\xC3\xA9"));
    QApplication::sendEvent(input, &committed);
    QApplication::processEvents();
    EXPECT_EQ(view->GetViewTextUtf8(), "abc\xE3\x81\x8B\xC3\xA9");
    ASSERT_TRUE(view->CanUndo());
    EXPECT_TRUE(view->Undo());
    EXPECT_EQ(view->GetViewTextUtf8(), "abc");
    EXPECT_TRUE(view->Redo());
    EXPECT_EQ(view->GetViewTextUtf8(), "abc\xE3\x81\x8B\xC3\xA9");
}

TEST_F(SyntaxColorEditView, KeysEditLinesAndWords) {
    struct Case {
        const char* start;
        long from, to;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* after;
        std::pair<long, long> sel;
    } cases[] = {
        {"\t\tabc", 5, 5, Qt::Key_Return, Qt::NoModifier, "\t\tabc\r\t\t", {8, 8}},
        {"\t\tabc", 1, 1, Qt::Key_Return, Qt::NoModifier, "\t\r\t\tabc", {3, 3}},
        {"    abc", 7, 7, Qt::Key_Return, Qt::NoModifier, "    abc\r", {8, 8}},
        // Whole lines: indented and outdented as a block that stays selected.
        {"a\rb\rc", 0, 4, Qt::Key_Tab, Qt::NoModifier, "\ta\r\tb\rc", {0, 6}},
        {"\ta\r\tb\rc", 0, 6, Qt::Key_Backtab, Qt::ShiftModifier, "a\rb\rc", {0, 4}},
        {"a\rb\rc", 0, 5, Qt::Key_Tab, Qt::NoModifier, "\ta\r\tb\r\tc", {0, 8}},
        // A selection inside a line: the Tab replaces it.
        {"abc\rd", 1, 5, Qt::Key_Tab, Qt::NoModifier, "a\t", {2, 2}},
        {"abc", 2, 2, Qt::Key_Backtab, Qt::ShiftModifier, "abc", {1, 1}},
        {"abc", 0, 0, Qt::Key_Backtab, Qt::ShiftModifier, "abc", {0, 0}},
        {"one two three", 4, 4, Qt::Key_Delete, Qt::ControlModifier, "one three", {4, 4}},
        {"one two three", 8, 8, Qt::Key_Backspace, Qt::ControlModifier, "one three", {4, 4}},
        {"ab\rcd", 3, 3, Qt::Key_Backspace, Qt::NoModifier, "abcd", {2, 2}},
        {"abc", 1, 1, Qt::Key_Delete, Qt::NoModifier, "ac", {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        Load(c.start);
        Select(c.from, c.to);
        Key(c.key, c.modifiers);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(Sel(), c.sel);
        // Each is one step of the history.
        if (Text() != c.start) {
            EXPECT_TRUE(view->Undo());
            EXPECT_EQ(Text(), c.start);
        }
    }
    // Overwrite mode: Enter moves to the next line past its tabs; on the last line it does
    // nothing but at the text's end.
    corvane::controls::GetSmartEditHost().SetInsertMode(FALSE);
    Load("ab\r\t\tcd");
    Caret(1);
    Key(Qt::Key_Return);
    EXPECT_EQ(Sel(), std::make_pair(5L, 5L));
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(), "ab\r\t\tcd");
    Caret(7);
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(), "ab\r\t\tcd\r\t\t");
}

// The client point of a character's left edge, a little into its line.
CPoint PointOf(CSyntaxColorEditView* view, long position) {
    const CPoint at = view->GetRichEditCtrl().PosFromChar(static_cast<UINT>(position));
    return CPoint(at.x + 1, at.y + 3);
}

TEST_F(SyntaxColorEditView, DroppedTextAndDraggedSelections) {
    // Text from elsewhere dropped at a point; a placeholder takes the selection it lands in.
    struct Drop {
        const char* start;
        long from, to;
        const char* dropped;
        long at;
        const char* after;
    } drops[] = {
        {"one two", 0, 0, "new ", 4, "one new two"},
        {"say word now", 4, 8, "<b>\xB4</b>", 6, "say <b>word</b> now"},
        {"say word now", 4, 8, "<b>\xB4</b>", 10, "say word n<b></b>ow"},
    };
    for (const Drop& d : drops) {
        SCOPED_TRACE(d.after);
        Load(d.start);
        Select(d.from, d.to);
        COleDataSource source;
        const size_t n = std::strlen(d.dropped) + 1;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
        std::memcpy(GlobalLock(block), d.dropped, n);
        GlobalUnlock(block);
        source.CacheGlobalData(CF_TEXT, block);
        const CPoint point = PointOf(view, d.at);
        EXPECT_NE(corvane::ole::DropOnto(view->GetSafeHwnd(), &source, POINT{point.x, point.y}, 0,
                                         DROPEFFECT_COPY | DROPEFFECT_MOVE),
                  DROPEFFECT_NONE);
        EXPECT_EQ(Text(), d.after);
        EXPECT_TRUE(view->Undo());
        EXPECT_EQ(Text(), d.start);
    }

    // A selection dragged within the view: moved, or copied with Ctrl; dropped on itself,
    // nothing moves. One Undo puts a move back.
    struct Drag {
        long from, to;
        long at;
        DWORD keys;
        const char* after;
        int undos;
    } drags[] = {
        {0, 4, 8, 0, "two one three", 1},
        {0, 4, 8, MK_CONTROL, "one two one three", 1},
        {0, 4, 2, 0, "one two three", 0},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.after);
        Load("one two three");
        Select(d.from, d.to);
        corvane::modal::Expectation drag;
        drag.kind = corvane::modal::Kind::kDragDrop;
        drag.answer.callback = [&](const corvane::modal::Request& request) {
            const CPoint point = PointOf(view, d.at);
            return static_cast<int>(corvane::ole::DropOnto(
                view->GetSafeHwnd(), static_cast<COleDataSource*>(request.object),
                POINT{point.x, point.y}, MK_LBUTTON | d.keys, request.flags));
        };
        corvane::modal::Expect(drag);
        const CPoint inside = PointOf(view, 1);
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        EXPECT_EQ(Text(), d.after);
        for (int k = 0; k < d.undos; ++k)
            EXPECT_TRUE(view->Undo());
        EXPECT_EQ(Text(), "one two three");
    }
}

TEST_F(SyntaxColorEditView, PasteReadsTheClipboardAndLeavesIt) {
    auto* data = new QMimeData;
    data->setText("pasted\r\nline");
    data->setHtml("<b>pasted</b>");
    QApplication::clipboard()->setMimeData(data);
    QApplication::processEvents();
    Load("[]");
    Caret(1);
    view->SendMessage(WM_COMMAND, 57637, 0);
    EXPECT_EQ(Text(), "[pasted\rline]");
    const QMimeData* after = QApplication::clipboard()->mimeData();
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->hasText());
    EXPECT_TRUE(after->hasHtml());
    EXPECT_EQ(after->html().toStdString(), "<b>pasted</b>");
    // One Undo takes the paste back.
    EXPECT_TRUE(view->Undo());
    EXPECT_EQ(Text(), "[]");
}

TEST_F(SyntaxColorEditView, ReplacementsFromOutsideAreRecordedAndColoured) {
    // As the Replace dialog replaces a match: an undoable EM_REPLACESEL on the selection.
    Load("say word now");
    Select(4, 8);
    view->GetRichEditCtrl().ReplaceSel("<b>", TRUE);
    EXPECT_EQ(Text(), "say <b> now");
    EXPECT_EQ(ColorClassOf(view->GetCharClass(5)), kColorHtmlTag);
    EXPECT_TRUE(view->Undo());
    EXPECT_EQ(Text(), "say word now");
    EXPECT_EQ(ColorClassOf(view->GetCharClass(5)), kColorText);
    EXPECT_FALSE(view->CanUndo());
}

TEST_F(SyntaxColorEditView, MenusFollowTheViewsHistory) {
    Load("text");
    Caret(4);
    const auto states = [this]() {
        CMenu menu;
        CMenu* popup = view->PrepareContextMenu(menu);
        EXPECT_NE(popup, nullptr);
        const auto grey = [popup](UINT id) {
            return (popup->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0 ? 0 : 1;
        };
        std::vector<int> s = {UpdatedState(view, 57643), UpdatedState(view, 57644), grey(57643),
                              grey(57644)};
        menu.DestroyMenu();
        return s;
    };
    EXPECT_EQ(states(), std::vector<int>({0, 0, 0, 0}));
    Type("s");
    EXPECT_EQ(states(), std::vector<int>({1, 0, 1, 0}));
    view->SendMessage(WM_COMMAND, 57643, 0);
    EXPECT_EQ(Text(), "text");
    EXPECT_EQ(states(), std::vector<int>({0, 1, 0, 1}));
    view->SendMessage(WM_COMMAND, 57644, 0);
    EXPECT_EQ(Text(), "texts");
    // The placeholder item only for a snippet; Format Selection only with a selection.
    CMenu menu;
    CMenu* popup = view->PrepareContextMenu(menu);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetMenuState(33092, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_NE(popup->GetMenuState(10, MF_BYPOSITION) & MF_GRAYED, 0u);
    menu.DestroyMenu();
}

TEST_F(SyntaxColorEditView, GotoPutsTheCaretAtALineStart) {
    struct Case {
        BOOL ok;
        int line;
        long caret;
    } cases[] = {
        {TRUE, 1, 0},  {TRUE, 2, 4},
        {TRUE, 3, 8},  {TRUE, 99, 8},  // past the last line: the last line's start
        {TRUE, 0, 2},                  // line 0 leaves the caret
        {FALSE, 2, 2},                 // cancelled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Load("one\rtwo\rthree");
        Caret(2);
        corvane::shell::Dialogs().runGotoLine = [&c](CWnd*, int* line) {
            *line = c.line;
            return c.ok;
        };
        view->SendMessage(kGotoLineMessage, 0, 0);
        EXPECT_EQ(Sel(), std::make_pair(c.caret, c.caret));
    }
}

TEST_F(SyntaxColorEditView, PositionWordsWrapAndFind) {
    Load("ab\r\tx user_name2 y");
    struct Case {
        long caret;
        const char* pane;
    } cases[] = {{0, "Ln 1, Col 1"}, {2, "Ln 1, Col 3"}, {4, "Ln 2, Col 5"}, {5, "Ln 2, Col 6"}};
    for (const Case& c : cases) {
        Caret(c.caret);
        EXPECT_EQ(std::string(view->GetPositionText().GetString()), c.pane);
    }
    // A double click in an identifier selects all of it.
    const CPoint inside = view->GetRichEditCtrl().PosFromChar(9);
    QTest::mouseDClick(static_cast<QAbstractScrollArea*>(Widget())->viewport(), Qt::LeftButton,
                       Qt::NoModifier, QPoint(inside.x + 2, inside.y + 4));
    QApplication::processEvents();
    EXPECT_EQ(Sel(), std::make_pair(6L, 16L));

    // The studio's word wrap reaches the view.
    AfxGetBroadcast()->Broadcast(kBroadcastWordWrap, 1, FALSE);
    EXPECT_EQ(view->m_nWordWrap, CRichEditView::WrapToWindow);
    AfxGetBroadcast()->Broadcast(kBroadcastWordWrap, 0, FALSE);
    EXPECT_EQ(view->m_nWordWrap, CRichEditView::WrapNone);

    // Find starts from the selection.
    Select(6, 16);
    int mode = -1;
    CView* target = nullptr;
    CDocument* document = reinterpret_cast<CDocument*>(1);
    view->PrepareFind(&mode, &target, &document);
    EXPECT_EQ(std::string(frame->GetFindString().GetString()), "user_name2");
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(target, view);
    EXPECT_EQ(document, nullptr);
}

// The editor writes in the face the Text options show: the face stored, or, for a name the
// desktop lacks (the default "Courier New" among them) and when none is stored, the face the
// page selects in its stead; monospaced in every case, never the desktop's proportional face.
class EditorFace : public SyntaxColorEditView {
protected:
    void BeforeStart() override { corvane::dialogs::RegisterDialogs(); }

    // The face the Text page of the Preferences shows selected.
    static std::string ShownInTheOptions() {
        std::string shown = "-";
        corvane::modal::Expectation expectation;
        expectation.kind = corvane::modal::Kind::kDialog;
        expectation.pattern = "Preferences";
        expectation.answer.callback = [&shown](const corvane::modal::Request& request) {
            auto& sheet = *static_cast<CPropertySheet*>(request.object);
            EXPECT_TRUE(sheet.SetActivePage(1));
            QApplication::processEvents();
            CWnd* fonts = sheet.GetPage(1)->GetDlgItem(COptionsTextPage::IDC_FONT);
            CString text;
            fonts->GetWindowText(text);
            shown = text.GetString();
            return IDCANCEL;
        };
        corvane::modal::Expect(expectation);
        corvane::shell::Dialogs().runOptions(nullptr);
        return shown;
    }
};

TEST_F(EditorFace, TheEditorWritesInTheFaceTheTextOptionsShow) {
    const std::vector<std::string>& faces = COptionsTextPage::FixedPitchFaces();
    ASSERT_GE(faces.size(), 3u) << "fonts-freefont-ttf gives the third monospaced face";
    std::string lower = faces[0];
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const char* names[] = {nullptr, "Courier New", faces[0].c_str(), lower.c_str()};
    CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
    for (const char* name : names) {
        SCOPED_TRACE(name != nullptr ? name : "(none stored)");
        if (name != nullptr)
            ASSERT_TRUE(profile.SetString("TextOptions", "FontName", name));
        else
            profile.DeleteValue("TextOptions", "FontName");
        const std::string shown = ShownInTheOptions();
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        view->LoadTextOptions(TRUE);
        Load("<p class=\"a\">text</p>");
        QApplication::processEvents();
        const QFontInfo face(Widget()->font());
        EXPECT_EQ(face.family().toStdString(), shown);
        EXPECT_TRUE(face.fixedPitch());
        // The text written, too.
        auto* edit = qobject_cast<QPlainTextEdit*>(Widget());
        if (edit == nullptr)
            edit = Widget()->findChild<QPlainTextEdit*>();
        ASSERT_NE(edit, nullptr);
        QTextCursor at(edit->document());
        at.setPosition(4);
        EXPECT_EQ(QFontInfo(at.charFormat().font()).family().toStdString(), shown);
    }
}

TEST_F(SyntaxColorEditView, TheLeftStripIsACheckerboardAndTheTextStartsRightOfIt) {
    Load("Hello\rworld");
    view->SetSel(0L, 0L);
    // The view's own strip, then a wider one after a resize.
    for (const int width : {6, 14}) {
        SCOPED_TRACE(width);
        if (width != view->m_nLeftMargin) {
            view->SetLeftMargin(width);
            // The view itself: its frame fills the tab and keeps its size.
            CRect viewRect;
            view->GetWindowRect(&viewRect);
            view->SetWindowPos(nullptr, 0, 0, viewRect.Width() - 10, viewRect.Height(),
                               SWP_NOMOVE | SWP_NOZORDER);
        }
        QApplication::processEvents();
        ASSERT_EQ(view->m_nLeftMargin, width);
        auto* area = static_cast<QAbstractScrollArea*>(Widget());
        const QImage image = area->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_GT(image.height(), 20);
        // Set bits of the pattern (x + y even) in the background colour, clear ones in the
        // scroll-bar colour; right of the strip the editor's white.
        const QRgb grey = qRgb(192, 192, 192);
        const QRgb white = qRgb(255, 255, 255);
        int wrong = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < width; ++x)
                wrong += image.pixel(x, y) != ((x + y) % 2 == 0 ? white : grey);
        EXPECT_EQ(wrong, 0);
        for (int y = 0; y < image.height(); ++y)
            EXPECT_NE(image.pixel(width, y), grey) << y;
        // The first character is right of the strip, and nothing of the text is under it.
        const CPoint first = view->GetRichEditCtrl().PosFromChar(0);
        EXPECT_GE(first.x, width);
    }
    // Nothing of the strip is left in the overlay: it is painted with the control.
    EXPECT_TRUE(corvane::gdi::OverlayShapes(view->GetSafeHwnd()).empty());
}

}  // namespace
