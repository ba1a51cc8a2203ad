// The bold-item list box: the column texts and rectangles of an entry, bold entries by their
// item data, and the entry height that every list shares.

#include "studio/controls/lists/bold_item_list_box.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/list_box_control.h"

namespace {

namespace cc = corvane::controls;
using corvane::test::GuiTest;

// Checks the column rules as plain functions, then the drawn list through its pixels. The first
// test needs no window: it compares the texts and rectangles computed from given strings and
// offsets. The other tests place lists on the fixture's visible owner window, add entries, let
// pending events run, and read back entry rectangles or a grabbed image. The helper here turns the
// CString results into std::string, so they compare with plain literals.
std::vector<std::string> ColumnTexts(const char* text, int columns) {
    std::vector<std::string> out;
    for (const CString& t : cc::BoldListColumnTexts(text, columns))
        out.emplace_back(static_cast<LPCSTR>(t));
    return out;
}

TEST(BoldListColumnsTest, TabsSplitTheColumnsAndATextWithoutTabFillsEach) {
    struct Case {
        const char* text;
        int columns;
        std::vector<std::string> expected;
    };
    // Only a text with no tab at all is repeated: "name\t" has one, so its second column is empty.
    // Surplus pieces are dropped, as c is when three pieces meet two columns.
    const Case cases[] = {
        {"name\tvalue", 2, {"name", "value"}},
        {"alone", 2, {"alone", "alone"}},
        {"a\tb\tc", 2, {"a", "b"}},
        {"\tonly value", 2, {"", "only value"}},
        {"name\t", 2, {"name", ""}},
        {"name\tvalue", 1, {"name"}},
        {"", 2, {"", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnTexts(c.text, c.columns), c.expected) << c.text;

    const int offsets[] = {0, 183};
    const CRect entry(4, 20, 400, 36);
    // A column starts at the entry's left edge plus its offset and ends 8 pixels before the next
    // one starts: 4 + 183 = 187 for the second, so the first ends at 179. The last column runs to
    // the entry's right edge.
    EXPECT_EQ(cc::BoldListColumnRects(entry, offsets, 2),
              (std::vector<CRect>{CRect(4, 20, 179, 36), CRect(187, 20, 400, 36)}));
    const int moved[] = {10, 100};
    EXPECT_EQ(cc::BoldListColumnRects(entry, moved, 2),
              (std::vector<CRect>{CRect(14, 20, 96, 36), CRect(104, 20, 400, 36)}));
    EXPECT_EQ(cc::BoldListColumnRects(entry, offsets, 1), (std::vector<CRect>{entry}));
}

class BoldListTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500,
                                   300, nullptr, nullptr));
    }
    void TearDown() override {
        owner.DestroyWindow();
        GuiTest::TearDown();
    }
    void Make(CBoldItemListBox& list, UINT id, int y) {
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                                CRect(10, y, 450, y + 100), &owner, id));
    }
    // Dark pixels of an entry between two x positions.
    static int Ink(const QImage& image, const CRect& entry, int from, int to) {
        // Both x positions count from the entry's left edge. A grey value of 128 or more is not
        // ink, so faint pixels at the edges of letters do not count.
        int ink = 0;
        for (int y = entry.top; y < entry.bottom; ++y)
            for (int x = entry.left + from; x < entry.left + to && x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ++ink;
        return ink;
    }
    CWnd owner;
};

TEST_F(BoldListTest, ColumnsAt183PixelsAndBoldByItemData) {
    CBoldItemListBox list;
    Make(list, 1901, 10);
    list.AddItem("Width\tWWWWWW", 0);
    list.AddItem("Width\tWWWWWW", 1);
    list.AddItem("NoTab", 0);
    list.AddItem("Width\tWWWWWW", 7);
    list.AddItem("Width\tWWWWWW", 0);
    QTest::qWait(1);
    const QImage image = corvane::gdi::ClientWidgetOf(list.GetSafeHwnd())->grab().toImage();
    CRect plain, bold, noTab;
    list.GetItemRect(0, &plain);
    list.GetItemRect(1, &bold);
    list.GetItemRect(2, &noTab);
    // The value starts at 183; the gap before it stays blank.
    EXPECT_GT(Ink(image, plain, 0, 175), 0);
    EXPECT_EQ(Ink(image, plain, 175, 183), 0);
    EXPECT_GT(Ink(image, plain, 183, 440), 0);
    // Every non-zero item data draws the same bold text, zero the list's own font.
    CRect otherBold, otherPlain;
    list.GetItemRect(3, &otherBold);
    list.GetItemRect(4, &otherPlain);
    // Crops to the entry's own rectangle, so entries with the same text in different rows compare
    // as whole images.
    auto pixels = [&](const CRect& r) { return image.copy(r.left, r.top, r.Width(), r.Height()); };
    EXPECT_EQ(pixels(bold), pixels(otherBold));
    EXPECT_EQ(pixels(plain), pixels(otherPlain));
    EXPECT_NE(pixels(bold), pixels(plain));
    // A text without a tab shows in both columns.
    EXPECT_GT(Ink(image, noTab, 0, 175), 0);
    EXPECT_GT(Ink(image, noTab, 183, 440), 0);
}

TEST_F(BoldListTest, EveryListSharesTheFirstEntryHeight) {
    CBoldItemListBox first;
    Make(first, 1902, 10);
    first.AddItem("a", 0);
    CBoldItemListBox second;
    // The minimum is set before the window exists. If it applied to this list alone, b would be at
    // least 40 high; the test expects the first list's height instead.
    second.m_nMinItemHeight = 40;
    Make(second, 1903, 150);
    second.AddItem("b", 0);
    QTest::qWait(1);
    CRect a, b;
    first.GetItemRect(0, &a);
    second.GetItemRect(0, &b);
    EXPECT_GE(a.Height(), 10);
    EXPECT_EQ(a.Height(), b.Height());
}

}  // namespace
