// The Field Properties rules without a window: the value list's lines, its working copy with
// marks, deletes, copy and paste through the shared value clipboard and the copy back on OK,
// and the text box's enable rules.

#include "studio/dialogs/core/field_value_rules.h"
#include "support/cstring_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dlg = corvane::dialogs;

namespace {

using corvane::test::Str;

// "label=value*" per value, the star for a selected one.
std::string Describe(const CObList& list) {
    std::string out;
    // GetNext returns the value at pos and then moves pos on, to null after the tail, so the loop
    // needs no step of its own. Each value ends with a blank, the last one too, and the expected
    // texts must include it.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const auto* value = static_cast<const CFieldValue*>(list.GetNext(pos));
        out += Str(value->m_strLabel) + "=" + Str(value->m_strValue) +
               (value->m_bSelected ? "*" : "") + " ";
    }
    return out;
}

// Gives each test three unmarked values, Red, Green and Blue, whose stored values are the
// lowercase labels. The list holds plain pointers and does not free them, so the values need an
// explicit delete.
class ValueList : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Red", "Green", "Blue"})
            list.AddTail(new CFieldValue(name, CString(name).MakeLower(), FALSE));
    }
    void TearDown() override {
        dlg::DeleteValues(list);
        // The clipboard is shared by the whole process and outlives the fixture. Emptying it here
        // lets the next test rely on a clipboard that starts empty.
        dlg::DeleteValues(dlg::ValueClipboard());
    }
    CObList list;
};

// Name and value are cut separately, and the dots come on top of the 25 bytes. A text of exactly
// 25 bytes stays whole, and the tab is there even when one side is empty.
TEST(ValueListLine, CutsNameAndValueAt25Bytes) {
    const struct {
        const char* name;
        const char* value;
        const char* line;
    } cases[] = {
        {"abcdefghijklmnopqrstuvwxyz1234", "0123456789",
         "abcdefghijklmnopqrstuvwxy...\t0123456789"},
        {"exactly25charactersxxxxxx", "", "exactly25charactersxxxxxx\t"},
        {"", "v23456789012345678901234567", "\tv234567890123456789012345..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Str(dlg::ValueListLine(CFieldValue(c.name, c.value))), c.line) << c.name;
}

TEST_F(ValueList, SelectedCheckMovesTheMark) {
    // The two positions are the value marked so far and the current one, with -1 for none. The
    // first loses its mark when the second gains it, so at most one value is marked.
    dlg::ApplySelectedCheck(list, -1, 0, TRUE);
    EXPECT_EQ(Describe(list), "Red=red* Green=green Blue=blue ");
    dlg::ApplySelectedCheck(list, 0, 2, TRUE);
    EXPECT_EQ(Describe(list), "Red=red Green=green Blue=blue* ");
    dlg::ApplySelectedCheck(list, 2, 2, FALSE);
    EXPECT_EQ(Describe(list), "Red=red Green=green Blue=blue ");
    dlg::ApplySelectedCheck(list, -1, -1, TRUE);  // nothing current: nothing changes
    EXPECT_EQ(Describe(list), "Red=red Green=green Blue=blue ");
}

TEST_F(ValueList, CopyPasteDeleteAndCopyBack) {
    CObList other;
    EXPECT_FALSE(dlg::PasteValueClipboard(other)) << "the clipboard starts empty";
    static_cast<CFieldValue*>(list.GetTail())->m_bSelected = TRUE;
    // The positions are given as 2, 0, yet the copies come out in list order, Red before Blue, and
    // the mark on Blue travels with its copy.
    dlg::CopyToValueClipboard(list, {2, 0});
    // Changing the source afterwards does not reach the clipboard's copies.
    static_cast<CFieldValue*>(list.GetHead())->m_strLabel = "Changed";
    other.AddTail(new CFieldValue("Keep", "k"));
    ASSERT_TRUE(dlg::PasteValueClipboard(other));
    // Pasting appends and leaves the clipboard filled, so the same values can be pasted again.
    ASSERT_TRUE(dlg::PasteValueClipboard(other)) << "paste checks no duplicates";
    EXPECT_EQ(Describe(other), "Keep=k Red=red Blue=blue* Red=red Blue=blue* ");

    // Positions 3 and 0 are the second Red and Keep. The repeated 3 and the 9 beyond the end
    // remove nothing more.
    dlg::RemoveValuesAt(other, {3, 0, 3, 9});
    EXPECT_EQ(Describe(other), "Red=red Blue=blue* Blue=blue* ");

    // The source comes first and the target second. The target's earlier values, the renamed
    // "Changed" among them, are replaced, not added to.
    dlg::CopyValuesBack(other, list);
    EXPECT_EQ(Describe(list), "Red=red Blue=blue* Blue=blue* ");
    // TearDown does not know this local list, so its values are freed here. That also shows that
    // the copied-back values live on their own.
    dlg::DeleteValues(other);
    EXPECT_EQ(Describe(list), "Red=red Blue=blue* Blue=blue* ") << "copies, not shared objects";
    EXPECT_EQ(dlg::ValueAt(list, 3), nullptr);
    EXPECT_EQ(dlg::ValueAt(list, -1), nullptr);
}

TEST(TextBoxRules, ScrollingAndPasswordExcludeEachOther) {
    // The scrolling and password inputs are the boxes as they stand after the click. If both are
    // on, the clicked one wins and the other is cleared. The maximum length is enabled only
    // without scrolling, the height only with it.
    const struct {
        const char* label;
        bool clickedScrolling;
        BOOL scrolling, password;
        BOOL wantScrolling, wantPassword, maxLength, height;
    } cases[] = {
        {"scrolling on clears password", true, TRUE, TRUE, TRUE, FALSE, FALSE, TRUE},
        {"scrolling off", true, FALSE, TRUE, FALSE, TRUE, TRUE, FALSE},
        {"password on clears scrolling", false, TRUE, TRUE, FALSE, TRUE, TRUE, FALSE},
        {"password off keeps scrolling", false, TRUE, FALSE, TRUE, FALSE, FALSE, TRUE},
        {"plain", false, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE},
    };
    for (const auto& c : cases) {
        const dlg::TextBoxState s = c.clickedScrolling
                                        ? dlg::AfterScrollingClicked(c.scrolling, c.password)
                                        : dlg::AfterPasswordClicked(c.scrolling, c.password);
        EXPECT_EQ(s.scrolling, c.wantScrolling) << c.label;
        EXPECT_EQ(s.password, c.wantPassword) << c.label;
        EXPECT_EQ(s.maxLengthEnabled, c.maxLength) << c.label;
        EXPECT_EQ(s.heightEnabled, c.height) << c.label;
    }
}

TEST(HelpInfoText, ShowsThePathAndBreaksLinesWithCrLf) {
    const std::string text = Str(dlg::HelpInfoText("C:/Corvane/help/index.htm"));
    EXPECT_NE(text.find("open the file:\r\n\"C:/Corvane/help/index.htm\"\r\n\r\nYou may"),
              std::string::npos)
        << text;
    // A search from the end limited to position 0 can match only at the start, so this is a
    // "begins with" check.
    EXPECT_EQ(text.rfind("If .htm and .html files are associated", 0), 0u);
    // Every line feed must follow a carriage return. Looking one character back stays in range
    // because the text begins with a letter, not a line feed.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        EXPECT_EQ(text[at - 1], '\r');
}

}  // namespace
