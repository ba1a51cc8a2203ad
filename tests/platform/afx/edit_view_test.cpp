// CEditView: a view that is its own "Edit" control, made by a document template's frame. The
// view's map sees the control's messages first and the control does the rest (it paints,
// OnDraw is never called); typed text reaches the document and its file as CR LF bytes and
// comes back; find and replace on the selection; the Edit commands and their command UI
// through the frame's routing.

#include "platform/afx/edit_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <cstring>
#include <string>
#include <vector>

#include "platform/afx/doc_template.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/core/afx_archive.h"
#include "platform/core/afx_file.h"
#include "platform/core/global_memory.h"
#include "platform/gui_test_env.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/resources.h"
#include "support/corvane_home.h"
#include "support/window_checks.h"

namespace edit_view_test {
namespace {

using corvane::afx::FindTextFrom;
using corvane::afx::SameText;
using corvane::test::GuiTest;

// Checks an edit view at three levels: tables for the plain search functions, keys and clicks sent
// to the Qt widget behind the view, and command messages sent through the parent frame. The
// fixture's template builds a document, a frame and a spying view for a call of Open, and the
// tests walk from the document to its view and on to the editor widget. Saving and loading take
// the way back: the document finds its first view and hands it the archive. Positions and lengths
// count bytes, so a line break takes two. Documents must be closed before their template is
// deleted.
constexpr UINT IDR_TEXTTYPE = 7301;

// The fields of a template string are told apart by their place between newlines. The leading
// newline therefore has to stay: it marks an empty window title, and without it the later fields
// would shift by one.
const corvane::res::StringEntry kStrings[] = {
    {IDR_TEXTTYPE, "\nText\nText Document\nText Files (*.txt)\n.txt\nText.Document\nText"},
};

// The plain-class rule of find: where a search from a selection lands.
struct FindCase {
    const char* name;
    const char* text;
    const char* find;
    // Byte offsets into text; equal values mean a caret without a selection.
    int selStart;
    int selEnd;
    bool next;
    bool matchCase;
    // Offset of the first byte of the match, or -1 when there is none.
    int expected;
    bool wholeWord = false;
};

TEST(EditViewFindRule, LandsOnTheExpectedMatch) {
    // Some rows need a closer look. Backward from 9 in "abc abc abc" gives 8, since a match counts
    // by where it starts, even if it ends past the caret. The pair D7/F7 lies 0x20 apart just as
    // C9/E9 does, so folding by that distance alone would wrongly match the multiplication and
    // division signs. In "(cat)\r\ncat_" the search from 2 meets the match at 7, rejects it
    // because the underscore belongs to the word, and goes round to 1.
    const FindCase cases[] = {
        {"forward from the caret", "abc abc abc", "abc", 1, 1, true, true, 4},
        {"forward at a match under the caret", "abc abc", "abc", 0, 0, true, true, 0},
        {"forward steps over a selected match", "abc abc", "abc", 0, 3, true, true, 4},
        {"forward goes round the end", "abc xyz", "abc", 5, 5, true, true, 0},
        {"a single selected match is found again", "xx abc xx", "abc", 3, 6, true, true, 3},
        {"backward from the caret", "abc abc abc", "abc", 9, 9, false, true, 8},
        {"backward skips the selected match", "abc abc abc", "abc", 8, 11, false, true, 4},
        {"backward goes round the start", "xyz abc", "abc", 1, 1, false, true, 4},
        {"case matters when asked", "ABC abc", "abc", 0, 0, true, true, 4},
        {"case ignored", "ABC abc", "abc", 0, 0, true, false, 0},
        {"1252 letters fold", "x \xC9t\xC9", "\xE9T\xE9", 0, 0, true, false, 2},
        {"the division sign is no letter", "\xD7", "\xF7", 0, 0, true, false, -1},
        {"breaks match as bytes", "one\r\ntwo", "e\r\nt", 0, 0, true, true, 2},
        {"nowhere", "abc", "xyz", 0, 0, true, false, -1},
        {"empty find", "abc", "", 0, 0, true, true, -1},
        {"longer than the text", "ab", "abc", 0, 0, true, true, -1},
        {"selection past the end is clipped", "abc abc", "abc", 99, 120, false, true, 4},
        {"whole word skips parts of words", "cats cat", "cat", 0, 0, true, true, 5, true},
        {"whole word at the text's edges", "cat", "cat", 0, 0, true, true, 0, true},
        {"1252 letters join words",
         "\xE9"
         "cat cat",
         "cat", 0, 0, true, true, 5, true},
        {"punctuation and breaks part words", "(cat)\r\ncat_", "cat", 2, 2, true, true, 1, true},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(
            FindTextFrom(c.text, c.find, c.selStart, c.selEnd, c.next, c.matchCase, c.wholeWord),
            c.expected)
            << c.name;
    }
}

TEST(EditViewFindRule, SameTextFoldsOnlyWithoutMatchCase) {
    EXPECT_TRUE(SameText("Hello", "hELLO", false));
    EXPECT_FALSE(SameText("Hello", "hELLO", true));
    // These pairs do not lie 0x20 apart as ASCII letters do: 8A and 9A differ by 0x10, 9F and FF
    // by 0x60.
    EXPECT_TRUE(SameText("\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF", false));  // S/OE/Z/Y carons
    // DF and FF are 0x20 apart, so a fold that used the distance alone would call them equal.
    EXPECT_FALSE(SameText("\xDF", "\xFF", false));  // sharp s has no capital here
    // A common beginning is not enough; the lengths must agree too.
    EXPECT_FALSE(SameText("abc", "ab", false));
}

// A document of plain text files: the view reads and writes the bytes.
class CTextDoc : public CDocument {
    // The template makes the document from its runtime class, which needs this macro pair and a
    // constructor without arguments.
    DECLARE_DYNCREATE(CTextDoc)
public:
    // Gives the first view in the document's list, or null when the list is empty or that view is
    // no edit view. GetNextView also moves pos on, which does not matter here because one view is
    // enough.
    CEditView* View() const {
        POSITION pos = GetFirstViewPosition();
        return pos ? dynamic_cast<CEditView*>(GetNextView(pos)) : nullptr;
    }
    // One call serves both directions, as the archive knows whether it loads or stores. The raw
    // form puts no length before the text, so the file holds the text's bytes alone. Without a
    // view nothing is read or written.
    void Serialize(CArchive& ar) override {
        if (CEditView* view = View())
            view->SerializeRaw(ar);
    }
};
IMPLEMENT_DYNCREATE(CTextDoc, CDocument)

// An application's edit view: swallows 'x' typed, counts OnDraw and the not-found answers.
class CSpyEditView : public CEditView {
    DECLARE_DYNCREATE(CSpyEditView)
public:
    int draws = 0;
    // Kept as strings of their own, so the entries stay good after the caller's pointer is gone.
    std::vector<std::string> notFound;
    void OnDraw(CDC*) override { ++draws; }
    void OnTextNotFound(LPCSTR lpszFind) override { notFound.emplace_back(lpszFind); }

protected:
    // Reached through the message map entry for WM_CHAR below. Passing the character on to the
    // base class is what lets the control insert it; returning without that call drops the key.
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
        if (nChar != 'x')
            CEditView::OnChar(nChar, nRepCnt, nFlags);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CSpyEditView, CEditView)
BEGIN_MESSAGE_MAP(CSpyEditView, CEditView)
ON_WM_CHAR()
END_MESSAGE_MAP()

using corvane::test::ReadFile;
using corvane::test::RecordingCmdUI;
using corvane::test::TextOf;
using corvane::test::WriteFile;

class EditViewTest : public GuiTest {
protected:
    // The strings go in before the template is made, because the template knows them by their id.
    // The spy view stands in the view's place, so the documents opened here get one.
    void SetUp() override {
        GuiTest::SetUp();
        corvane::res::RegisterStrings(kStrings);
        docTemplate = new CMultiDocTemplate(IDR_TEXTTYPE, RUNTIME_CLASS(CTextDoc),
                                            RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CSpyEditView));
        docTemplate->LoadTemplate();
        dir = corvane::test::MakeTempDir("editview");
    }
    // Closing the documents needs the template's list of them, so it comes before the delete.
    // Messages still waiting after that are handled before the base class takes down its part.
    void TearDown() override {
        docTemplate->CloseAllDocuments(FALSE);
        delete docTemplate;
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }

    // Without a path the template makes a new, untitled document; with one it loads the file. A
    // failed open gives null, which the cast passes through. Documents opened earlier stay open
    // beside the new one.
    CTextDoc* Open(const char* path = nullptr) {
        return dynamic_cast<CTextDoc*>(docTemplate->OpenDocumentFile(path));
    }
    // Takes a null document as well, so a test can write ViewOf(Open()) and check the result once.
    static CSpyEditView* ViewOf(CTextDoc* doc) {
        return doc ? dynamic_cast<CSpyEditView*>(doc->View()) : nullptr;
    }
    static QPlainTextEdit* EditorOf(CView* view) {
        return qobject_cast<QPlainTextEdit*>(view->GetWidget());
    }
    // The frame's routing, as a menu item or accelerator runs it.
    static BOOL Command(CView* view, UINT id) {
        return view->GetParentFrame()->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    }
    // Asks for the command's state as a menu would before showing it: the handler found by the
    // routing enables or disables the recording object. The tests compare the result with 0 for
    // disabled and 1 for enabled.
    static int Update(CView* view, UINT id) {
        RecordingCmdUI ui;
        ui.m_nID = id;
        view->GetParentFrame()->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.enabled;
    }

    CMultiDocTemplate* docTemplate = nullptr;
    std::string dir;
};

TEST_F(EditViewTest, TheViewIsItsOwnEditControlInTheFrame) {
    CTextDoc* doc = Open();
    CSpyEditView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    CFrameWnd* frame = view->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(view->GetDocument(), doc);
    // The handle must lead back to this very object and not to a temporary wrapper.
    EXPECT_EQ(CWnd::FromHandle(view->m_hWnd), view);
    ASSERT_NE(view->Record(), nullptr);
    EXPECT_EQ(view->Record()->className, "EDIT");
    const DWORD style = view->GetStyle();
    // Tested bit by bit so that a failure prints the style that is lacking.
    for (DWORD bit : {ES_MULTILINE, ES_AUTOVSCROLL, ES_AUTOHSCROLL, WS_VSCROLL, WS_HSCROLL})
        EXPECT_NE(style & bit, 0u) << std::hex << bit;
    ASSERT_NE(EditorOf(view), nullptr);
    // The edit control is no child window: both share one handle.
    EXPECT_EQ(view->GetEditCtrl().m_hWnd, view->m_hWnd);

    // The control paints; the view's OnDraw stays out of it.
    frame->ShowWindow(SW_SHOW);
    view->SetWindowText("painted text");
    view->GetWidget()->repaint();
    corvane::win::PumpMessages();
    EXPECT_EQ(view->draws, 0);
    // Counting dark pixels shows that text was drawn without tying the test to a font or to exact
    // glyph shapes.
    const QImage shot = view->GetClientWidget()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            dark += qGray(shot.pixel(x, y)) < 100 ? 1 : 0;
    EXPECT_GT(dark, 20);  // the text's glyphs

    // A click makes it the frame's active view again, as any view.
    frame->SetActiveView(nullptr, FALSE);
    corvane::test::ClickAt(view->GetClientWidget(), QPoint(5, 5));
    EXPECT_EQ(frame->GetActiveView(), view);
}

TEST_F(EditViewTest, TypedTextIsSavedAsCrLfBytesAndReadBack) {
    CTextDoc* doc = Open();
    CSpyEditView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    // The starting point for the later check: making a new document must not mark it as changed.
    EXPECT_FALSE(doc->IsModified());
    QPlainTextEdit* editor = EditorOf(view);
    ASSERT_NE(editor, nullptr);
    view->GetParentFrame()->ShowWindow(SW_SHOW);
    view->SetFocus();
    // The view's own map swallows the x before the control sees it.
    QTest::keyClicks(editor, "onxe");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "tw");
    // o-umlaut: one 1252 byte on disk.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Odiaeresis, Qt::NoModifier, QString(QChar(0xF6)));
    QCoreApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Odiaeresis, Qt::NoModifier, QString(QChar(0xF6)));
    QCoreApplication::sendEvent(editor, &release);
    EXPECT_EQ(TextOf(*view), "one\r\ntw\xF6");
    EXPECT_TRUE(doc->IsModified());  // EN_CHANGE reached the view
    // 3 for "one", 2 for the break, 2 for "tw" and 1 for the o-umlaut.
    EXPECT_EQ(view->GetBufferLength(), 8u);

    const std::string path = dir + "/typed.txt";
    ASSERT_TRUE(doc->OnSaveDocument(path.c_str()));
    EXPECT_EQ(ReadFile(path), "one\r\ntw\xF6");
    EXPECT_FALSE(doc->IsModified());

    // The first document is still open, so this load fills a second document and view from the
    // file and not from text already in memory.
    CTextDoc* again = Open(path.c_str());
    CSpyEditView* second = ViewOf(again);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TextOf(*second), "one\r\ntw\xF6");
    // Loading puts text into the control too, but that must not count as an edit.
    EXPECT_FALSE(again->IsModified());
    EXPECT_FALSE(second->GetEditCtrl().CanUndo());  // a loaded file is nothing to undo
}

TEST_F(EditViewTest, SerializeKeepsALengthAndSerializeRawTheBytesAlone) {
    CSpyEditView* view = ViewOf(Open());
    ASSERT_NE(view, nullptr);
    view->SetWindowText("ab\r\ncd");
    CMemFile withLength;
    {
        // The inner block ends the archive's life before the bytes are compared; until it is
        // closed, data may still sit in its buffer and not in the file.
        CArchive ar(&withLength, CArchive::store);
        view->Serialize(ar);
    }
    // The length comes first as four bytes, lowest first. It is 6 because the break counts as two.
    const std::vector<BYTE> expected = {6, 0, 0, 0, 'a', 'b', '\r', '\n', 'c', 'd'};
    EXPECT_EQ(withLength.Data(), expected);

    // Reading the length form takes its bytes only: what follows stays in the archive.
    std::vector<BYTE> stored = {3, 0, 0, 0, 'x', 'y', 'z', 'T', 'A', 'I', 'L'};
    // The file works on the vector's memory without owning it, so the vector must outlive both
    // file and archive.
    CMemFile source(stored.data(), static_cast<UINT>(stored.size()));
    CArchive in(&source, CArchive::load);
    view->Serialize(in);
    EXPECT_EQ(TextOf(*view), "xyz");
    char rest[4] = {};
    // Read through the same archive, since its buffer may already have taken these bytes from the
    // file.
    EXPECT_EQ(in.Read(rest, 4), 4u);
    EXPECT_EQ(std::string(rest, 4), "TAIL");

    // A length beyond the data is an end of file.
    std::vector<BYTE> shortData = {9, 0, 0, 0, 'a'};
    CMemFile truncated(shortData.data(), static_cast<UINT>(shortData.size()));
    CArchive bad(&truncated, CArchive::load);
    try {
        view->Serialize(bad);
        ADD_FAILURE() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        // The exception is thrown as a pointer, and the catcher has to release it with Delete.
        e->Delete();
    }
}

TEST_F(EditViewTest, OpensAFileOfAnySizeAndLineEnd) {
    // Larger than the control's default typing limit and the archive's buffer.
    std::string big;
    // The numbers make the lines differ, so a lost or repeated block would show in the comparison.
    for (int i = 0; big.size() < 70000; ++i)
        big += "line " + std::to_string(i) + "\r\n";
    const std::string path = dir + "/big.txt";
    WriteFile(path, big);
    CTextDoc* doc = Open(path.c_str());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(TextOf(*ViewOf(doc)), big);
    EXPECT_EQ(ViewOf(doc)->GetBufferLength(), big.size());

    const std::string empty = dir + "/empty.txt";
    // A file of no bytes must open as a document with empty text, not fail.
    WriteFile(empty, "");
    CTextDoc* none = Open(empty.c_str());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(TextOf(*ViewOf(none)), "");
}

TEST_F(EditViewTest, FindSelectsMatchesAndReplaceWorksOnTheSelection) {
    CSpyEditView* view = ViewOf(Open());
    ASSERT_NE(view, nullptr);
    CEdit& edit = view->GetEditCtrl();
    // The three words lie at 0..3, 4..7 and 9..12; the break takes 7 and 8.
    view->SetWindowText("Cat cat\r\ncAt");
    edit.SetSel(0, 0);
    int start = 0;
    int end = 0;

    // The flags are direction, then match case. With case on, "Cat" at 0 is passed over.
    EXPECT_TRUE(view->FindText("cat", TRUE, TRUE));
    edit.GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 7));
    EXPECT_TRUE(view->FindText("cat", TRUE, FALSE));  // steps over the selected match
    edit.GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(9, 12));
    EXPECT_TRUE(view->FindText("cat", FALSE, FALSE));
    edit.GetSel(start, end);
    EXPECT_EQ(start, 4);
    EXPECT_FALSE(view->FindText("dog", TRUE, FALSE));
    edit.GetSel(start, end);
    EXPECT_EQ(start, 4);  // a failed search keeps the selection

    view->OnFindNext("dog", TRUE, TRUE);
    // One entry, although FindText failed for "dog" just before: FindText reports by its return
    // value, while OnFindNext also calls OnTextNotFound.
    EXPECT_EQ(view->notFound, std::vector<std::string>{"dog"});

    // The selection "cat" (4..7) is replaced, then the next match is selected.
    view->OnReplaceSel("cat", TRUE, FALSE, "dog");
    EXPECT_EQ(TextOf(*view), "Cat dog\r\ncAt");
    edit.GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(9, 12));
    // A selection that is not a match is only moved on.
    edit.SetSel(0, 2);
    view->OnReplaceSel("dog", TRUE, TRUE, "cow");
    EXPECT_EQ(TextOf(*view), "Cat dog\r\ncAt");
    edit.GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 7));

    // Replace all: text put in is not searched again.
    view->OnReplaceAll("a", "aa", FALSE);
    // Case is ignored, so the capital A in "cAt" is replaced too, by the small letters as given.
    EXPECT_EQ(TextOf(*view), "Caat dog\r\ncaat");
    // Still the one entry from before: a replace-all that found something does not report.
    EXPECT_EQ(view->notFound.size(), 1u);
    view->OnReplaceAll("zebra", "x", TRUE);
    EXPECT_EQ(view->notFound.size(), 2u);
}

TEST_F(EditViewTest, EditCommandsRunThroughTheFrameWithTheirUpdates) {
    CTextDoc* doc = Open();
    CSpyEditView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();

    // Empty view: nothing to select, cut, copy, clear or undo, nothing to paste.
    for (UINT id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_CLEAR, ID_EDIT_UNDO, ID_EDIT_SELECT_ALL,
                    ID_EDIT_PASTE})
        EXPECT_EQ(Update(view, id), 0) << id;

    view->SetWindowText("hello world");
    // Starts with no undo step, so the undo tested further down can only take back the cut.
    view->GetEditCtrl().EmptyUndoBuffer();
    EXPECT_EQ(Update(view, ID_EDIT_SELECT_ALL), 1);
    EXPECT_EQ(Update(view, ID_EDIT_CUT), 0);  // no selection yet
    ASSERT_TRUE(Command(view, ID_EDIT_SELECT_ALL));
    int start = 0;
    int end = 0;
    view->GetEditCtrl().GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 11));
    for (UINT id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_CLEAR})
        EXPECT_EQ(Update(view, id), 1) << id;

    view->GetEditCtrl().SetSel(6, 11);
    // Reset so that the flag checked after the cut comes from the cut and not from setting the
    // text.
    doc->SetModifiedFlag(FALSE);
    ASSERT_TRUE(Command(view, ID_EDIT_CUT));
    EXPECT_EQ(TextOf(*view), "hello ");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Update(view, ID_EDIT_PASTE), 1);
    EXPECT_EQ(Update(view, ID_EDIT_UNDO), 1);
    ASSERT_TRUE(Command(view, ID_EDIT_UNDO));
    EXPECT_EQ(TextOf(*view), "hello world");

    view->GetEditCtrl().SetSel(0, 0);
    // The clipboard still holds "world" from the cut; undo gave the text back but left the
    // clipboard alone.
    ASSERT_TRUE(Command(view, ID_EDIT_PASTE));
    EXPECT_EQ(TextOf(*view), "worldhello world");
    view->GetEditCtrl().SetSel(0, 5);
    ASSERT_TRUE(Command(view, ID_EDIT_CLEAR));
    EXPECT_EQ(TextOf(*view), "hello world");
    view->GetEditCtrl().SetSel(0, 5);
    ASSERT_TRUE(Command(view, ID_EDIT_COPY));
    view->GetEditCtrl().SetSel(11, 11);
    ASSERT_TRUE(Command(view, ID_EDIT_PASTE));
    EXPECT_EQ(TextOf(*view), "hello worldhello");
}

// An application switches word wrap by making a new edit window with other styles and tying
// it to the view in place of the old one.
TEST_F(EditViewTest, AViewCanTakeOverANewEditWindow) {
    CTextDoc* doc = Open();
    CSpyEditView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    CFrameWnd* frame = view->GetParentFrame();
    const HWND old = view->m_hWnd;
    // Without the horizontal scroll styles the control wraps its lines. The visible bit is dropped
    // so that the window stays hidden until the frame has laid it out.
    const DWORD style = (view->GetStyle() & ~(WS_HSCROLL | ES_AUTOHSCROLL | WS_VISIBLE));
    // The child id marks the window as the frame's main pane, which is how RecalcLayout finds it
    // and gives it its real size in place of 100 by 100.
    const HWND fresh = ::CreateWindowEx(
        0, "edit", "", style, 0, 0, 100, 100, frame->m_hWnd,
        reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_PANE_FIRST)), nullptr, nullptr);
    ASSERT_NE(fresh, nullptr);
    // The view must let go before the old window is destroyed. A view deletes itself when its
    // window goes, so destroying the window while attached would take the view along.
    EXPECT_EQ(view->Detach(), old);
    ::DestroyWindow(old);
    ASSERT_TRUE(view->Attach(fresh));
    frame->RecalcLayout();
    ::ShowWindow(fresh, SW_SHOW);

    EXPECT_EQ(CWnd::FromHandle(fresh), view);
    EXPECT_EQ(view->GetEditCtrl().m_hWnd, fresh);
    doc->SetModifiedFlag(FALSE);
    auto* editor = qobject_cast<QPlainTextEdit*>(view->GetWidget());
    ASSERT_NE(editor, nullptr);
    // Shows that the new window's styles took effect, not merely that the handle changed.
    EXPECT_NE(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    QTest::keyClicks(editor, "axb");  // the view still sees the keys first
    EXPECT_EQ(TextOf(*view), "ab");
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(Command(view, ID_EDIT_SELECT_ALL));
    int start = 0;
    int end = 0;
    view->GetEditCtrl().GetSel(start, end);
    EXPECT_EQ(end, 2);
}

TEST_F(EditViewTest, DeleteContentsEmptiesTextAndUndo) {
    CSpyEditView* view = ViewOf(Open());
    ASSERT_NE(view, nullptr);
    view->SetWindowText("some text");
    view->GetEditCtrl().SetSel(0, 4);
    // The TRUE makes the replacement undoable, so there is an undo step for DeleteContents to
    // drop.
    view->GetEditCtrl().ReplaceSel("any", TRUE);
    ASSERT_TRUE(view->GetEditCtrl().CanUndo());
    view->DeleteContents();
    EXPECT_EQ(TextOf(*view), "");
    EXPECT_FALSE(view->GetEditCtrl().CanUndo());
    // Empty text gives an empty string, not null. The lock is paired with UnlockBuffer below.
    EXPECT_STREQ(view->LockBuffer(), "");
    view->UnlockBuffer();
}

}  // namespace
}  // namespace edit_view_test
