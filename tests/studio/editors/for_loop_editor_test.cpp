// The For Loop editor on the loop of a real application file: what it shows, each change in
// the action and the tree's Details column at once, the increment's label following the
// direction, two editors of one loop that stay equal, a released pane editor bound to another
// loop, find and replace, and the saved file: well-formed, read back equal, byte for byte when
// the editors close unchanged.

#include "studio/editors/for_loop_editor.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>

#include "model/action_harness.h"
#include "model/loop_actions.h"
#include "model/property_search.h"
#include "platform/win32/messages.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/window_probes.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;
using ForLoopWindow = CForLoopActionWindow;

// Each test starts with the studio open on its own copy of the example file and with item pointing
// at the action EachPage. The tests compare three views of one loop: the editor's controls through
// Shown and Direction, the stored specification through Loop, and the tree's text through Details.
class ForLoopEditor : public EditorFramesStudio {
protected:
    void SetUp() override {
        EditorFramesStudio::SetUp();
        path = CopyExample("every_action.zaf", "loops.zaf");
        // Read before the studio opens the file, so that the last test compares its save with the
        // bytes as they were on disk.
        original = corvane::test::ReadFile(path);
        Open(path);
        // A failed ASSERT here ends SetUp and the test body is not run, so the tests can use
        // window and item without checking them again.
        ASSERT_NE(window, nullptr);
        item = Item("EachPage");
        ASSERT_NE(item, nullptr);
    }

    // The specification is fetched from the action on each call, so a check sees what is stored at
    // that moment. The action passed must be a For Loop.
    TForSpecification& Loop(CActionItem* of = nullptr) {
        return *dynamic_cast<TForSpecification*>((of != nullptr ? of : item)->GetSpecification());
    }
    static std::string Shown(ForLoopWindow& editor, UINT id) {
        CString text;
        editor.GetDlgItem(static_cast<int>(id))->GetWindowText(text);
        return std::string(text);
    }
    // The chosen entry counts from 0: entry 0 counts up and is stored as 1, entry 1 counts down
    // and is stored as -1.
    static int Direction(ForLoopWindow& editor) {
        return static_cast<CComboBox*>(editor.GetDlgItem(ForLoopWindow::IDC_DIRECTION))
            ->GetCurSel();
    }
    // Types into the edit as the user does: its text selected, then the keys.
    static void Type(ForLoopWindow& editor, UINT id, const char* text) {
        auto* edit = static_cast<CEdit*>(editor.GetDlgItem(static_cast<int>(id)));
        edit->SetFocus();
        edit->SetSel(0, -1);
        // Backspace deletes the selected text by itself. With an empty text keyClicks sends no
        // key, so this is the step that empties the field.
        QTest::keyClick(edit->GetWidget(), Qt::Key_Backspace);
        QTest::keyClicks(edit->GetWidget(), text);
        // Messages still waiting are handled here, before the caller looks at the action, the tree
        // or a second editor.
        corvane::win::PumpMessages();
    }
    static void ChooseDirection(ForLoopWindow& editor, int entry) {
        CWnd* combo = editor.GetDlgItem(ForLoopWindow::IDC_DIRECTION);
        static_cast<CComboBox*>(combo)->SetCurSel(entry);
        // SetCurSel changes the entry without notifying the parent window, so the notification a
        // user's choice would cause is sent by hand. SendMessage returns after the editor has
        // handled it, so the caller can check the result at once.
        editor.SendMessage(WM_COMMAND, MAKEWPARAM(ForLoopWindow::IDC_DIRECTION, CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(combo->GetSafeHwnd()));
    }
    std::string Details(CActionItem* of = nullptr) {
        return std::string(Tree().GetItemText((of != nullptr ? of : item)->GetTreeEntry(1), 2));
    }
    // Writes straight into the specification, past any editor. That allows states the editor's
    // controls do not offer, such as a direction of 0 or 2.
    void SetTexts(TForSpecification& loop, const char* variable, const char* start,
                  int32_t direction, const char* stop, const char* increment) {
        loop.SetLoopVariable(CText(variable));
        loop.SetStart(CText(start));
        loop.SetDirection(direction);
        loop.SetStop(CText(stop));
        loop.SetIncrement(CText(increment));
    }

    std::string path;
    std::string original;
    // The action EachPage, which Loop and Details take when they are given no other.
    CActionItem* item = nullptr;
};

TEST_F(ForLoopEditor, EachChangeReachesTheActionAndItsDetailsAtOnce) {
    ForLoopWindow* editor = OpenAs<ForLoopWindow>(item);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_VARIABLE), "page");
    EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_START), "1");
    EXPECT_EQ(Direction(*editor), 0);
    EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_STOP), "5");
    EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_INCREMENT), "1");
    EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_INCREMENT_LABEL), "Incre&ment By:");
    EXPECT_EQ(Details(), "for( page=1; page<=5; page++ )");
    // Opening the editor and filling its fields must not count as a change to the document.
    EXPECT_FALSE(document->IsModified());

    // The rows build on one another, as the loop is not reset between them: the n of the first row
    // is still there in the last. An increment of 1 is shown as n++, one of 2 as n+=2, and a tag
    // such as <@VAR max> appears as typed, not evaluated.
    const struct {
        UINT id;
        const char* typed;
        std::string (*stored)(TForSpecification&);
        const char* details;
    } cases[] = {
        {ForLoopWindow::IDC_VARIABLE, "n",
         [](TForSpecification& l) { return Str(l.GetLoopVariable()); }, "for( n=1; n<=5; n++ )"},
        {ForLoopWindow::IDC_START, "0", [](TForSpecification& l) { return Str(l.GetStart()); },
         "for( n=0; n<=5; n++ )"},
        {ForLoopWindow::IDC_STOP, "<@VAR max>",
         [](TForSpecification& l) { return Str(l.GetStop()); }, "for( n=0; n<=<@VAR max>; n++ )"},
        {ForLoopWindow::IDC_INCREMENT, "2",
         [](TForSpecification& l) { return Str(l.GetIncrement()); },
         "for( n=0; n<=<@VAR max>; n+=2 )"},
        {ForLoopWindow::IDC_START, "", [](TForSpecification& l) { return Str(l.GetStart()); },
         "for( n=; n<=<@VAR max>; n+=2 )"},  // stored as typed, empty too
    };
    for (const auto& c : cases) {
        Type(*editor, c.id, c.typed);
        // Compared while the editor is still open, so the text has to be stored as it is typed and
        // not at closing.
        EXPECT_EQ(c.stored(Loop()), c.typed) << c.id;
        EXPECT_EQ(Details(), c.details) << c.id;
    }
    EXPECT_TRUE(document->IsModified());
    Close(editor);
}

TEST_F(ForLoopEditor, TheIncrementLabelFollowsTheDirection) {
    ForLoopWindow* editor = OpenAs<ForLoopWindow>(item);
    ASSERT_NE(editor, nullptr);
    // The last row repeats the first, so the label is checked going down, up and down again. The
    // increment stays 1 throughout, which the details show as page-- or page++.
    const struct {
        int entry;
        const char* label;
        int32_t stored;
        const char* details;
    } cases[] = {
        {1, "Decre&ment By:", -1, "for( page=1; page>=5; page-- )"},
        {0, "Incre&ment By:", 1, "for( page=1; page<=5; page++ )"},
        {1, "Decre&ment By:", -1, "for( page=1; page>=5; page-- )"},
    };
    for (const auto& c : cases) {
        ChooseDirection(*editor, c.entry);
        EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_INCREMENT_LABEL), c.label) << c.entry;
        EXPECT_EQ(Loop().GetDirection(), c.stored) << c.entry;
        EXPECT_EQ(Details(), c.details) << c.entry;
    }
    Close(editor);
}

TEST_F(ForLoopEditor, ALoopIsShownWithItsDefaultsWhichItTakesAtTheNextWriteBack) {
    // An empty start or increment is shown as 1, while an empty variable or stop stays empty.
    // Directions 0 and 2 are both shown as entry 0 and end up stored as 1; of the values tried, -1
    // alone selects the decrement entry.
    const struct {
        const char *variable, *start;
        int32_t direction;
        const char *stop, *increment;
        const char *label, *shownStart, *shownIncrement;
        int entry;
        int32_t written;
    } cases[] = {
        {"", "", 1, "", "", "Incre&ment By:", "1", "1", 0, 1},  // a new loop
        {"i", "", 0, "9", "", "Incre&ment By:", "1", "1", 0, 1},
        {"i", "7", 2, "", "3", "Incre&ment By:", "7", "3", 0, 1},
        {"i", "9", -1, "0", "", "Decre&ment By:", "9", "1", 1, -1},
    };
    for (const auto& c : cases) {
        // The texts must be in place before the editor opens, since nothing here tells an open
        // editor that the loop was changed behind it.
        SetTexts(Loop(), c.variable, c.start, c.direction, c.stop, c.increment);
        ForLoopWindow* editor = OpenAs<ForLoopWindow>(item);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_VARIABLE), c.variable);
        EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_START), c.shownStart);
        EXPECT_EQ(Direction(*editor), c.entry);
        EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_STOP), c.stop);
        EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_INCREMENT), c.shownIncrement);
        EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_INCREMENT_LABEL), c.label);
        EXPECT_EQ(::GetFocus(), editor->GetDlgItem(ForLoopWindow::IDC_VARIABLE)->GetSafeHwnd());
        Close(editor);
        // Nothing was typed, yet after closing the loop holds the defaults that were shown: the
        // second row goes in with an empty start and direction 0 and comes out with start 1 and
        // direction 1.
        EXPECT_EQ(Str(Loop().GetStart()), c.shownStart);
        EXPECT_EQ(Str(Loop().GetIncrement()), c.shownIncrement);
        EXPECT_EQ(Loop().GetDirection(), c.written);
        EXPECT_EQ(Str(Loop().GetLoopVariable()), c.variable);
    }
}

// The frame editor empties the variable: the pane editor shows it empty, and its own next change
// does not write the old name back.
TEST_F(ForLoopEditor, AnEmptiedVariableReachesTheOtherEditorAndStaysEmpty) {
    ForLoopWindow* frameEditor = OpenAs<ForLoopWindow>(item);
    ForLoopWindow* paneEditor = OpenAs<ForLoopWindow>(item, true);
    ASSERT_NE(frameEditor, nullptr);
    ASSERT_NE(paneEditor, nullptr);
    Type(*frameEditor, ForLoopWindow::IDC_VARIABLE, "");
    EXPECT_EQ(Shown(*frameEditor, ForLoopWindow::IDC_VARIABLE), "");
    EXPECT_EQ(Str(Loop().GetLoopVariable()), "");
    EXPECT_EQ(Shown(*paneEditor, ForLoopWindow::IDC_VARIABLE), "");
    // A change to another field is what could bring the old name back, if the pane editor still
    // held page and stored it along with the new stop.
    Type(*paneEditor, ForLoopWindow::IDC_STOP, "8");
    EXPECT_EQ(Str(Loop().GetLoopVariable()), "");
    EXPECT_EQ(Shown(*frameEditor, ForLoopWindow::IDC_STOP), "8");
    Type(*paneEditor, ForLoopWindow::IDC_VARIABLE, "k");
    EXPECT_EQ(Shown(*frameEditor, ForLoopWindow::IDC_VARIABLE), "k");
    Close(paneEditor);
    Close(frameEditor);
    // The frame editor closes last, so the k typed in the pane editor has to survive that closing
    // too.
    EXPECT_EQ(Str(Loop().GetLoopVariable()), "k");
}

TEST_F(ForLoopEditor, AReleasedPaneEditorShowsTheNextLoop) {
    Tree().SetFocus();
    // Copy and paste work on the tree's selection, so the entry is selected first. The pasted loop
    // gets the name EachPage1.
    Tree().SelectItem(Tree().FindEntryByName("EachPage"), TVXSEL_SELECT | TVXSEL_CARET);
    window->SendMessage(WM_COMMAND, kCopy, 0);
    window->SendMessage(WM_COMMAND, kPaste, 0);
    CActionItem* second = Item("EachPage1");
    ASSERT_NE(second, nullptr);
    // Variable, start, direction and stop all differ from those of EachPage, so a value left over
    // from the first loop would show.
    SetTexts(Loop(second), "row", "10", -1, "2", "");

    ForLoopWindow* editor = OpenAs<ForLoopWindow>(item, true);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->CanRebind());
    // The editor lets go of the first loop before the second takes it as its pane editor, and
    // SetAction then fills the fields from the second.
    editor->ReleaseAction();
    second->SetPaneEditor(editor);
    editor->SetAction(second, window->GetActionItemList());
    EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_VARIABLE), "row");
    EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_START), "10");
    EXPECT_EQ(Direction(*editor), 1);
    EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_STOP), "2");
    EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_INCREMENT), "1");
    EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_INCREMENT_LABEL), "Decre&ment By:");
    Type(*editor, ForLoopWindow::IDC_STOP, "3");
    EXPECT_EQ(Str(Loop(second).GetStop()), "3");
    // The first loop keeps its stop of 5, so the rebound editor no longer writes to it.
    EXPECT_EQ(Str(Loop().GetStop()), "5");
    Close(editor);
}

TEST_F(ForLoopEditor, FindStartsInTheLastFieldAndReplacesThere) {
    ForLoopWindow* editor = OpenAs<ForLoopWindow>(item);
    ASSERT_NE(editor, nullptr);
    CActionMatch match;
    // A text field gives its own property and caret position. The direction has no text to search,
    // so from there the search starts at position 0 of the stop. In the last row the caret still
    // stands at 2 in the variable, yet a search from the start gives 0.
    const struct {
        UINT focus;  // 0: a search from the start
        int caret;
        int property, position;
    } cases[] = {
        {ForLoopWindow::IDC_START, 1, TForSpecification::kPropertyStart, 1},
        {ForLoopWindow::IDC_DIRECTION, 0, TForSpecification::kPropertyStop, 0},
        {ForLoopWindow::IDC_INCREMENT, 0, TForSpecification::kPropertyIncrement, 0},
        {ForLoopWindow::IDC_VARIABLE, 2, TForSpecification::kPropertyLoopVariable, 2},
        {0, 0, TForSpecification::kPropertyLoopVariable, 0},
    };
    for (const auto& c : cases) {
        if (c.focus != 0) {
            CWnd* control = editor->GetDlgItem(static_cast<int>(c.focus));
            control->SetFocus();
            corvane::win::PumpMessages();
            if (c.focus != ForLoopWindow::IDC_DIRECTION)
                static_cast<CEdit*>(control)->SetSel(c.caret, c.caret);
        }
        EXPECT_TRUE(editor->GetFindStart(match, c.focus == 0));
        EXPECT_EQ(match.GetPropertyId(), c.property) << c.focus;
        EXPECT_EQ(match.GetStart(), c.position) << c.focus;
        EXPECT_EQ(match.GetItem(), -1);
    }
    match.SetLocation(TForSpecification::kPropertyLoopVariable, -1);
    // The range is a start and a length: 1 and 2 cover the "ag" of "page", which the edit reports
    // as a selection from 1 to 3.
    match.SetRange(1, 2);
    editor->ShowMatch(match);
    int start = 0;
    int end = 0;
    static_cast<CEdit*>(editor->GetDlgItem(ForLoopWindow::IDC_VARIABLE))->GetSel(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 3));
    // Putting "os" in place of "ag" turns "page" into "pose", in the field and in the action
    // alike.
    editor->ReplaceMatch(match, 0, "os");
    EXPECT_EQ(Shown(*editor, ForLoopWindow::IDC_VARIABLE), "pose");
    EXPECT_EQ(Str(Loop().GetLoopVariable()), "pose");
    Close(editor);
}

TEST_F(ForLoopEditor, EditedTextsSaveWellFormedAndReadBackEqual) {
    ForLoopWindow* editor = OpenAs<ForLoopWindow>(item);
    ASSERT_NE(editor, nullptr);
    // The two texts contain the characters that XML reserves: angle brackets, both kinds of quote
    // and the ampersand. Written out unescaped, they would break the file or come back changed.
    Type(*editor, ForLoopWindow::IDC_STOP, "<@VAR \"last\" & 'more'>");
    Type(*editor, ForLoopWindow::IDC_START, "a&b");
    ChooseDirection(*editor, 1);
    // Saved with the editor still open, so the file depends on the edits having already reached
    // the action.
    const std::string saved = Save(path);
    EXPECT_EQ(modeltest::RunXmllint(saved), 0);
    // The file is read into a separate model, so the checks below see what was saved and not the
    // studio's own objects.
    std::unique_ptr<TZeltaFile> model = Read(path);
    auto* read = dynamic_cast<TForSpecification*>(FindAction(*model, "EachPage"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Str(read->GetStop()), "<@VAR \"last\" & 'more'>");
    EXPECT_EQ(Str(read->GetStart()), "a&b");
    EXPECT_EQ(read->GetDirection(), -1);
    EXPECT_EQ(Str(read->GetLoopVariable()), "page");
    Close(editor);
}

TEST_F(ForLoopEditor, EditorsClosedUnchangedLeaveTheFileByteForByte) {
    // The frame editor and then the pane editor are opened and closed with no change between. A
    // default or rewritten text stored along the way would show in the modified flag or in the
    // saved bytes.
    Close(OpenAs<ForLoopWindow>(item));
    Close(OpenAs<ForLoopWindow>(item, true));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(Save(path), original);
}

}  // namespace
