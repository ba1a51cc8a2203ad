// The Mail action's attachment grid: Insert opening an empty name at once, names edited into
// their records, the 1,024-character limit of typing (a longer stored name kept whole unless
// edited), deletion, and drops of other data refused.

#include "studio/controls/grids/filename_grid.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "platform/win32/window_api.h"
#include "studio/editors/core/editor_records.h"
#include "studio/services/dialog_layout.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/table_column_info.h"

#include "studio/controls/controls_test_support.h"
#include "studio/controls/grid_test_support.h"

namespace {

namespace cc = corvane::controls;
namespace modal = corvane::modal;

// Drives the one-column file name grid through commands, typing, deletion and drops, and checks
// the outcome mainly in the records. Load appends one heap-allocated CFilenameItem per name to the
// shared list and fills the rows from it; Names reads the same list back in order. An edit reaches
// the record only when EndEdit(TRUE) commits it, so the tests end the edit before they compare
// names.
class FilenameGridTest : public corvane::test::SingleGridTest<CFilenameGridListCtrl> {
public:
    void SetUp() override {
        GuiTest::SetUp();
        OpenOwnedGrid(1831, {"File"}, 500);
    }
    void Load(std::vector<std::string> names) {
        for (const std::string& n : names)
            records.AddTail(static_cast<CObject*>(new CFilenameItem(n.c_str())));
        grid.FillRows();
    }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (POSITION pos = records.GetHeadPosition(); pos != nullptr;)
            names.emplace_back(static_cast<LPCSTR>(
                static_cast<CFilenameItem*>(static_cast<CObject*>(records.GetNext(pos)))
                    ->m_strName));
        return names;
    }
};

TEST_F(FilenameGridTest, InsertOpensAnEmptyNameAndTypingStopsAtTheLimit) {
    Load({"/home/me/a.txt"});
    grid.SetFocus();
    grid.SendMessage(WM_COMMAND, ID_EDIT_INSERT, 0);
    ASSERT_EQ(grid.GetItemCount(), 2);
    // The record exists as soon as the row does, with an empty name, before anything is typed.
    EXPECT_EQ(Names(), (std::vector<std::string>{"/home/me/a.txt", ""}));
    ASSERT_TRUE(grid.IsEditing());
    EXPECT_EQ(grid.m_nCurrentRow, 1);
    EXPECT_EQ(grid.m_nCurrentColumn, 0);
    EXPECT_EQ(grid.m_editor.m_nTextLimit, cc::kFilenameTextLimit);

    // Typed up to 1,024 characters and no further.
    const std::string nearly(cc::kFilenameTextLimit - 3, 'f');
    grid.m_editor.SetWindowText(nearly.c_str());
    const int end = static_cast<int>(nearly.size());
    // The caret goes to the end with nothing selected, so the keys append instead of replacing the
    // long text.
    grid.m_editor.SetSel(end, end);
    QTest::keyClicks(grid.m_editor.GetWidget(), "abcdef");
    const std::string typed = nearly + "abc";
    // Compared inside EXPECT_TRUE so that a failure prints the length rather than two texts of
    // about a thousand characters.
    EXPECT_TRUE(EditorText() == typed) << EditorText().size() << " characters";
    grid.EndEdit(TRUE);
    EXPECT_TRUE(Names().back() == typed);
    EXPECT_TRUE(std::string(grid.GetItemText(1, 0)) == typed);
    EXPECT_GE(owner.modified, 1);
}

TEST_F(FilenameGridTest, NamesAreEditedAndDeletedWithTheirRecords) {
    // At 1,500 characters this is well over the typing limit, so a commit that cut the text would
    // show.
    const std::string stored(1500, 'L');
    Load({"one.txt", stored, "three.txt"});
    // Every cell that exists opens an editor.
    grid.SetRowSelected(0, TRUE);
    EXPECT_TRUE(grid.IsCellEditable(0, -1));
    EXPECT_FALSE(grid.IsCellEditable(1, -1));

    // A stored name longer than the limit comes back whole when its edit is committed unchanged.
    ASSERT_TRUE(grid.BeginEdit(1, 0));
    grid.EndEdit(TRUE);
    EXPECT_EQ(Names()[1], stored);
    ASSERT_TRUE(grid.BeginEdit(0, 0));
    // No SetSel is needed: the edit opens with its text selected, and the first key replaces
    // "one.txt".
    QTest::keyClicks(grid.m_editor.GetWidget(), "uno.txt");
    grid.EndEdit(TRUE);
    EXPECT_EQ(Names(), (std::vector<std::string>{"uno.txt", stored, "three.txt"}));

    grid.SetFocus();
    // Row -1 stands for all rows. Row 0 is still selected from the start of the test and would be
    // deleted along with row 1.
    grid.SetRowSelected(-1, FALSE);
    grid.SetRowSelected(1, TRUE);
    modal::ExpectMessageBox("Do you want to delete all of the selected rows?", IDYES);
    QTest::keyClick(grid.GetWidget(), Qt::Key_Delete);
    EXPECT_EQ(Names(), (std::vector<std::string>{"uno.txt", "three.txt"}));
    // The cells must close up like the list: the third name now stands in row 1.
    EXPECT_EQ(std::string(grid.GetItemText(1, 0)), "three.txt");
}

TEST_F(FilenameGridTest, DropsOfOtherDataMakeNoRows) {
    Load({"a.txt"});
    // A row is selected first, so the null result below cannot be put down to an empty selection.
    grid.SetRowSelected(0, TRUE);
    EXPECT_EQ(grid.PrepareDragData(CPoint(1, 1), 0), nullptr);
    TDSInfoClipboard& board = GetDSInfoClipboard();
    for (auto content :
         {TDSInfoClipboard::Content::kCatalogColumns, TDSInfoClipboard::Content::kExpressionRows}) {
        corvane::test::PutOneColumn(board, content);
        // Cleared on each pass, so a change reported for one kind of content is not charged to the
        // next.
        owner.modified = 0;
        corvane::test::PostDrop(grid, board, corvane::test::ScreenPointOf(grid, CPoint(20, 20)));
        EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt"}));
        EXPECT_EQ(owner.modified, 0);
        EXPECT_TRUE(gridHost.current.empty());
    }
}

}  // namespace
