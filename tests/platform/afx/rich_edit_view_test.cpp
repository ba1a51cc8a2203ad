// CRichEditView with CRichEditDoc: a view that is its own rich edit control, made by a document
// template's frame; plain text files with any line end open and are written back with CR LF;
// word wrap switched by m_nWordWrap and WrapChanged; find and replace with whole words over
// the control's one-CR breaks; the Edit commands through the frame's routing.

#include "platform/afx/rich_edit_view.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <string>
#include <vector>

#include "platform/afx/doc_template.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/win_app.h"
#include "platform/gui_test_env.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/internal/window_record.h"
#include "platform/win32/resources.h"
#include "support/corvane_home.h"
#include "support/window_checks.h"

namespace rich_edit_view_test {
namespace {

using corvane::test::GuiTest;

// Runs a rich edit view, its document and its frame through the work of a small text editor. The
// fixture registers a string resource, builds a document template on it and opens documents
// through that template, so the tests get view and frame by the same path as a program. Text goes
// in by file, window text, key click or clipboard, and is read back from the control or from a
// saved file. Positions count each break as one character, because the control holds a single CR
// where files hold CR LF. Commands enter at the frame and have to reach the active view.
constexpr UINT IDR_RICHTYPE = 7302;

// The newline-separated fields are read by position: the fourth is the file filter, the fifth the
// extension, the last two the registered type's ID and name. Dropping a newline would shift the
// fields after it.
const corvane::res::StringEntry kStrings[] = {
    {IDR_RICHTYPE, "\nRich\nRich Text\nText Files (*.txt)\n.txt\nRich.Document\nRich"},
};

// Adds nothing to the base class but the runtime class data, which the template needs to create a
// document from RUNTIME_CLASS.
class CPlainDoc : public CRichEditDoc {
    DECLARE_DYNCREATE(CPlainDoc)
};
IMPLEMENT_DYNCREATE(CPlainDoc, CRichEditDoc)

class CSpyRichView : public CRichEditView {
    DECLARE_DYNCREATE(CSpyRichView)
public:
    // Texts reported as not found, in the order of the reports; a search that succeeds must leave
    // this list alone.
    std::vector<std::string> notFound;
    // Replaces the base class's answer to a failed search, so that a test can check when the
    // report comes and for which text.
    void OnTextNotFound(LPCSTR lpszFind) override { notFound.emplace_back(lpszFind); }
};
IMPLEMENT_DYNCREATE(CSpyRichView, CRichEditView)

using corvane::test::ReadFile;
using corvane::test::RecordingCmdUI;
using corvane::test::TextOf;
using corvane::test::WriteFile;

class RichEditViewTest : public GuiTest {
protected:
    // The strings are registered before the template that names their ID is built and loaded. The
    // template is not added to an application object, so the fixture keeps ownership of it.
    void SetUp() override {
        GuiTest::SetUp();
        corvane::res::RegisterStrings(kStrings);
        docTemplate = new CMultiDocTemplate(IDR_RICHTYPE, RUNTIME_CLASS(CPlainDoc),
                                            RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CSpyRichView));
        docTemplate->LoadTemplate();
        dir = corvane::test::MakeTempDir("richview");
    }
    // Documents are closed while their template still exists, since closing a document works
    // through it. Pumping messages then lets pending window work finish before the base fixture
    // shuts down.
    void TearDown() override {
        docTemplate->CloseAllDocuments(FALSE);
        delete docTemplate;
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }

    // A null path makes a new untitled document, any other path loads that file. The result is
    // null when opening fails or the document is of another class.
    CPlainDoc* Open(const char* path = nullptr) {
        return dynamic_cast<CPlainDoc*>(docTemplate->OpenDocumentFile(path));
    }
    // Passes a null document on as a null view, so one ASSERT_NE on the result covers both a
    // failed open and a wrong view class.
    static CSpyRichView* ViewOf(CRichEditDoc* doc) {
        return doc ? dynamic_cast<CSpyRichView*>(doc->GetView()) : nullptr;
    }
    // Starts at the frame and not at the view, so the test also covers the routing to the active
    // view. The result tells whether some handler took the command.
    static BOOL Command(CView* view, UINT id) {
        return view->GetParentFrame()->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
    }
    // Sends the update request along the same route as a command and returns the enabled state
    // that the handler left in the recording object.
    static int Update(CView* view, UINT id) {
        RecordingCmdUI ui;
        ui.m_nID = id;
        view->GetParentFrame()->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.enabled;
    }

    CMultiDocTemplate* docTemplate = nullptr;
    std::string dir;
};

TEST_F(RichEditViewTest, DocumentAndViewKnowEachOther) {
    CPlainDoc* doc = Open();
    CSpyRichView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), doc);
    EXPECT_EQ(view->GetParentFrame()->GetActiveView(), view);
    // The handle must map back to the very same C++ object, not to a second wrapper for the
    // window.
    EXPECT_EQ(CWnd::FromHandle(view->m_hWnd), view);
    ASSERT_NE(view->Record(), nullptr);
    EXPECT_EQ(view->Record()->className, "RichEdit20A");
    // The view is itself the control, so both share one window handle and no child window lies
    // between them.
    EXPECT_EQ(view->GetRichEditCtrl().m_hWnd, view->m_hWnd);
    EXPECT_FALSE(doc->m_bRTF);
    EXPECT_EQ(doc->CreateClientItem(), nullptr);
    // A rich edit control sends EN_CHANGE only while this bit is in its event mask, so without it
    // edits would go unreported.
    EXPECT_NE(view->GetRichEditCtrl().GetEventMask() & ENM_CHANGE, 0u);

    // A new document empties its view.
    view->SetWindowText("left over");
    // Called directly on the open document, so the same view is reused and the text set just
    // before has to go.
    ASSERT_TRUE(doc->OnNewDocument());
    EXPECT_EQ(TextOf(*view), "");
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(RichEditViewTest, PlainTextFilesRoundTripWithCrLf) {
    const std::string path = dir + "/mixed.txt";
    // Holds all three kinds of break, CR LF, LF and CR, and one byte above 0x7F that must pass
    // through unchanged.
    WriteFile(path, "one\r\ntwo\nthree\rf\xF6ur");
    CPlainDoc* doc = Open(path.c_str());
    CSpyRichView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    // One CR per break inside, whatever the file had.
    EXPECT_EQ(TextOf(*view), "one\rtwo\rthree\rf\xF6ur");
    // Letters 3 + 3 + 5 + 4 make 15, and three breaks of one character each bring it to 18.
    EXPECT_EQ(view->GetTextLength(), 18);
    EXPECT_FALSE(doc->IsModified());
    // Loading must leave nothing to undo, or the first undo would take away the file's own text.
    EXPECT_FALSE(view->GetRichEditCtrl().CanUndo());

    auto* editor = qobject_cast<QPlainTextEdit*>(view->GetWidget());
    ASSERT_NE(editor, nullptr);
    view->GetParentFrame()->ShowWindow(SW_SHOW);
    view->SetFocus();
    // Position 3 is the caret place after "one" and before the first break, so the typed character
    // ends up on the first line.
    view->GetRichEditCtrl().SetSel(3, 3);
    QTest::keyClicks(editor, "!");
    EXPECT_TRUE(doc->IsModified());

    const std::string saved = dir + "/saved.txt";
    ASSERT_TRUE(doc->OnSaveDocument(saved.c_str()));
    // Every break comes out as CR LF, including the two that were a lone LF and a lone CR in the
    // source file.
    EXPECT_EQ(ReadFile(saved), "one!\r\ntwo\r\nthree\r\nf\xF6ur");
    EXPECT_FALSE(doc->IsModified());

    // Reads the saved file into a second document, which shows that the written form loads back to
    // the same inner text.
    CPlainDoc* again = Open(saved.c_str());
    ASSERT_NE(ViewOf(again), nullptr);
    EXPECT_EQ(TextOf(*ViewOf(again)), "one!\rtwo\rthree\rf\xF6ur");

    // An empty file, and a file ending in a break.
    const std::string empty = dir + "/empty.txt";
    WriteFile(empty, "");
    ASSERT_NE(ViewOf(Open(empty.c_str())), nullptr);
    const std::string trailing = dir + "/trailing.txt";
    WriteFile(trailing, "last\r\n");
    CPlainDoc* ends = Open(trailing.c_str());
    ASSERT_NE(ViewOf(ends), nullptr);
    // The closing break stays as one CR at the end, and saving over the same file must neither
    // drop it nor add another.
    EXPECT_EQ(TextOf(*ViewOf(ends)), "last\r");
    ASSERT_TRUE(ends->OnSaveDocument(trailing.c_str()));
    EXPECT_EQ(ReadFile(trailing), "last\r\n");
}

TEST_F(RichEditViewTest, WordWrapFollowsTheSetting) {
    CSpyRichView* view = ViewOf(Open());
    ASSERT_NE(view, nullptr);
    CFrameWnd* frame = view->GetParentFrame();
    frame->MoveWindow(0, 0, 300, 200);
    frame->ShowWindow(SW_SHOW);
    corvane::win::PumpMessages();
    std::string longLine;
    // Forty times five characters give a line of 200, too long for a frame 300 wide, so the line
    // count shows whether wrapping is on.
    for (int i = 0; i < 40; ++i)
        longLine += "word ";
    view->SetWindowText(longLine.c_str());
    auto* editor = qobject_cast<QPlainTextEdit*>(view->GetWidget());
    ASSERT_NE(editor, nullptr);

    EXPECT_EQ(view->m_nWordWrap, CRichEditView::WrapToWindow);
    EXPECT_NE(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_GT(view->GetRichEditCtrl().GetLineCount(), 1);

    view->m_nWordWrap = CRichEditView::WrapNone;
    // Assigning the member does not touch the control; WrapChanged carries the new mode over to
    // it.
    view->WrapChanged();
    EXPECT_EQ(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(view->GetRichEditCtrl().GetLineCount(), 1);

    view->m_nWordWrap = CRichEditView::WrapToTargetDevice;
    view->WrapChanged();
    EXPECT_NE(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    // The expected width is 8640, which comes from the page and its margins and not from the
    // frame's width of 300.
    EXPECT_EQ(view->GetPrintWidth(), 12240 - 1800 - 1800);

    view->m_nWordWrap = CRichEditView::WrapToWindow;
    view->WrapChanged();
    EXPECT_GT(view->GetRichEditCtrl().GetLineCount(), 1);
}

TEST_F(RichEditViewTest, FindAndReplaceCountOnePositionPerBreak) {
    CSpyRichView* view = ViewOf(Open());
    ASSERT_NE(view, nullptr);
    CRichEditCtrl& edit = view->GetRichEditCtrl();
    // Stored as "cat", CR, "cats cat": the words start at 0, 4 and 9, and the text ends at 12.
    view->SetWindowText("cat\r\ncats cat");
    edit.SetSel(0, 0);
    long start = 0;
    long end = 0;

    ASSERT_TRUE(view->FindText("cat", FALSE, TRUE, TRUE));
    edit.GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0L, 3L));
    // The three flags are match case, whole word and forward. With case ignored the search leaves
    // the selection at 0 to 3, passes "cats" at 4 and stops at 9.
    ASSERT_TRUE(view->FindText("CAT", FALSE, TRUE, TRUE));  // "cats" is no whole word
    edit.GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(9L, 12L));
    ASSERT_TRUE(view->FindText("cat", TRUE, FALSE, FALSE));  // backward, parts of words too
    edit.GetSel(start, end);
    EXPECT_EQ(start, 4L);
    // A find text with CR LF matches the control's single CR.
    ASSERT_TRUE(view->FindText("t\r\nc", TRUE, FALSE, TRUE));
    edit.GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(2L, 5L));

    // Replacing the selected match, then moving on to the next.
    edit.SetSel(0, 3);
    // The selection has to match the find text for the replacement to happen. The new word has the
    // same length, so the next whole "cat" is still at 9.
    view->OnReplaceSel("cat", TRUE, TRUE, TRUE, "dog");
    EXPECT_EQ(TextOf(*view), "dog\rcats cat");
    edit.GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(9L, 12L));

    // Replacements holding a break and the find text are neither miscounted nor searched.
    view->OnReplaceAll("cat", "cow\r\ncat", TRUE, TRUE);
    EXPECT_EQ(TextOf(*view), "dog\rcats cow\rcat");
    EXPECT_TRUE(view->notFound.empty());
    view->OnReplaceAll("horse", "x", TRUE, TRUE);
    view->OnFindNext("cats", TRUE, TRUE, TRUE);  // found: no answer
    view->OnFindNext("at", TRUE, TRUE, TRUE);    // only inside words
    // Neither the successful replacement nor the search for "cats" adds an entry, and the two
    // failures appear in call order.
    EXPECT_EQ(view->notFound, (std::vector<std::string>{"horse", "at"}));
}

TEST_F(RichEditViewTest, EditCommandsRunThroughTheFrame) {
    CPlainDoc* doc = Open();
    CSpyRichView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    // With no text, no selection, no undo step and an empty clipboard, none of these commands has
    // anything to work on.
    for (UINT id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_CLEAR, ID_EDIT_UNDO, ID_EDIT_SELECT_ALL,
                    ID_EDIT_PASTE})
        EXPECT_EQ(Update(view, id), 0) << id;

    view->SetWindowText("alpha\r\nbeta");
    // Setting the text may leave an undo step and the modified flag behind. Both are cleared so
    // that the checks below see the effect of the cut alone.
    view->GetRichEditCtrl().EmptyUndoBuffer();
    doc->SetModifiedFlag(FALSE);
    ASSERT_TRUE(Command(view, ID_EDIT_SELECT_ALL));
    long start = 0;
    long end = 0;
    view->GetRichEditCtrl().GetSel(start, end);
    // Five letters, one break and four letters make 10 positions.
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0L, 10L));
    EXPECT_EQ(Update(view, ID_EDIT_CUT), 1);

    ASSERT_TRUE(Command(view, ID_EDIT_CUT));
    EXPECT_EQ(TextOf(*view), "");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Update(view, ID_EDIT_PASTE), 1);
    EXPECT_EQ(Update(view, ID_EDIT_UNDO), 1);
    ASSERT_TRUE(Command(view, ID_EDIT_UNDO));
    EXPECT_EQ(TextOf(*view), "alpha\rbeta");
    // Positions 0 to 6 take in "alpha" and its break, so clearing them joins nothing and leaves
    // "beta" alone.
    view->GetRichEditCtrl().SetSel(0, 6);
    ASSERT_TRUE(Command(view, ID_EDIT_CLEAR));
    EXPECT_EQ(TextOf(*view), "beta");
    view->GetRichEditCtrl().SetSel(4, 4);
    ASSERT_TRUE(Command(view, ID_EDIT_PASTE));
    // The pasted text is still what the cut stored, which shows that neither undo nor clear
    // changed the clipboard.
    EXPECT_EQ(TextOf(*view), "betaalpha\rbeta");
}

}  // namespace
}  // namespace rich_edit_view_test
