// The colour pickers: the sixteen named colours against the SVG colour keywords, the combo's
// filling and selection rules with and without the Default item, and both controls' painting
// read back from grabbed images.

#include "studio/controls/painted/colour_list_box.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"

namespace {

using corvane::test::GuiTest;
using corvane::test::WaitFor;

// A COLORREF keeps red in its lowest byte, so the hex literals in these tests read as blue, green,
// red: 0x008080 is (128, 128, 0) and 0x800000 is (0, 0, 128). Bits above the low 24 are dropped
// here, so the marker 0x1FFFFFF would come out as plain white.
QColor FromColorRef(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST(ColourNames, StandardColoursMatchTheSvgKeywordsOfTheirNames) {
    const char* const kNames[] = {"Black", "Maroon", "Green",  "Olive", "Navy",    "Purple",
                                  "Teal",  "Gray",   "Silver", "Red",   "Lime",    "Yellow",
                                  "Blue",  "Fuchsia", "Aqua",  "White"};
    const auto colours = corvane::studio::StandardColors();
    // Fatal on purpose: the loop indexes kNames by the size of colours, so a longer colour table
    // would read past the array.
    ASSERT_EQ(colours.size(), std::size(kNames));
    for (size_t i = 0; i < colours.size(); ++i) {
        SCOPED_TRACE(kNames[i]);
        CString name;
        EXPECT_TRUE(CColorSelCombo::GetColorName(colours[i], name));
        EXPECT_STREQ(name, kNames[i]);
        // The expected value comes from Qt's own keyword table, independent of the control's. It
        // pins the easily confused pairs: green is (0, 128, 0), while lime is (0, 255, 0).
        EXPECT_EQ(FromColorRef(colours[i]), QColor(QString(kNames[i]).toLower()));
    }
}

TEST(ColourNames, MarkersAndUnknownValuesAreNamedByExactValue) {
    struct Case {
        COLORREF colour;
        const char* name;
    };
    // All 32 bits take part in the lookup. 0x1FFFFFF and 0xFFFFFF share their low 24 bits yet get
    // different names, and masking the top byte of 0x80000080 would wrongly give Maroon. An
    // unknown value still returns TRUE, with the name "Custom".
    const Case kCases[] = {
        {0x1FFFFFF, "Default"},
        {0xFFFFFF, "White"},
        {0x123456, "Custom"},
        {0x80000080, "Custom"},  // the no-highlight bit is not part of a colour
        {0xFFFFFFFF, "Custom"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CString name;
        EXPECT_TRUE(CColorSelCombo::GetColorName(c.colour, name));
        EXPECT_STREQ(name, c.name);
    }
}

TEST(ColourNames, FieldsBeyondTheNamesStringAreEmpty) {
    struct Case {
        const char* names;
        int index;
        const char* field;
    };
    // Indexes start at zero. Two commas in a row enclose an empty field that keeps its place, so
    // "c" in "a,,c" is field 2, not 1. An index past the last field yields an empty string, not a
    // null pointer.
    const Case kCases[] = {
        {"a,b,c", 0, "a"}, {"a,b,c", 2, "c"}, {"a,b,c", 3, ""}, {"a,,c", 1, ""}, {"", 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.names) + " #" + std::to_string(c.index));
        EXPECT_STREQ(corvane::studio::ColorNameField(c.names, c.index), c.field);
    }
}

class ColourControlsTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        // A fatal failure here skips the test body but still runs TearDown, which is why TearDown
        // checks that the window exists before destroying it.
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Colours", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    400, 400, nullptr, nullptr));
    }
    void TearDown() override {
        if (::IsWindow(parent.m_hWnd))
            parent.DestroyWindow();
        GuiTest::TearDown();
    }
    void MakeCombo(CColorSelCombo& combo, UINT id = 500) {
        // CBS_HASSTRINGS makes the owner-drawn combo keep its item text, which Names reads back
        // through GetLBText. Combos sharing the parent within one test are given different ids.
        ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED |
                                     CBS_HASSTRINGS,
                                 CRect(10, 10, 210, 200), &parent, id));
    }
    std::vector<std::string> Names(CColorSelCombo& combo) {
        std::vector<std::string> names;
        for (int i = 0; i < combo.GetCount(); ++i) {
            CString text;
            combo.GetLBText(i, text);
            names.emplace_back(text.GetString());
        }
        return names;
    }
    CWnd parent;
};

TEST_F(ColourControlsTest, FillColorsListsTheStandardColoursAfterAnOptionalDefault) {
    CColorSelCombo combo;
    MakeCombo(combo);
    const std::vector<std::string> standard = {"Black", "Maroon", "Green",   "Olive",
                                               "Navy",  "Purple", "Teal",    "Gray",
                                               "Silver", "Red",   "Lime",    "Yellow",
                                               "Blue",  "Fuchsia", "Aqua",   "White"};
    // The return value is the number of items: the Default item plus sixteen colours.
    EXPECT_EQ(combo.FillColors(TRUE), 17);
    std::vector<std::string> withDefault = {"Default"};
    withDefault.insert(withDefault.end(), standard.begin(), standard.end());
    EXPECT_EQ(Names(combo), withDefault);
    // Item data carries the colour itself, with the marker 0x1FFFFFF standing for Default. That
    // leading item shifts each colour by one, so White sits at 16 here and at 15 without it.
    EXPECT_EQ(combo.GetItemData(0), 0x1FFFFFFu);
    EXPECT_EQ(combo.GetItemData(16), 0xFFFFFFu);

    // Filling again starts afresh; a count without a table is ignored.
    EXPECT_EQ(combo.FillColors(FALSE, nullptr, 3), 16);
    EXPECT_EQ(Names(combo), standard);
    EXPECT_EQ(combo.GetItemData(1), 0x000080u);

    // An owner's table: unknown colours are still added, as "Custom".
    const COLORREF table[] = {0x0000FF, 0x123456};
    EXPECT_EQ(combo.FillColors(FALSE, table, 2), 2);
    EXPECT_EQ(Names(combo), (std::vector<std::string>{"Red", "Custom"}));
    // The text falls back to "Custom", but the item data keeps the exact colour the owner passed.
    EXPECT_EQ(combo.GetItemData(1), 0x123456u);
}

TEST_F(ColourControlsTest, SelectionTellsWhiteFromTheDefaultItem) {
    CColorSelCombo withDefault;
    MakeCombo(withDefault, 500);
    withDefault.FillColors(TRUE);
    CColorSelCombo plain;
    MakeCombo(plain, 501);
    plain.FillColors(FALSE);

    struct Case {
        const char* what;
        CColorSelCombo* combo;
        COLORREF select;
        int selected;
        COLORREF colour;
        BOOL isDefault;
    };
    // 0xFFFFFFFF has two roles: passed to SelectColor it asks for the Default item, and returned
    // by GetSelectedColor it means nothing is selected. A selected Default reports white, so
    // IsDefaultSelected is what separates it from the White item. Olive is 3 in the standard
    // order, hence 4 after Default.
    const Case kCases[] = {
        {"white, not the default", &withDefault, 0xFFFFFF, 16, 0xFFFFFF, FALSE},
        {"the default item", &withDefault, 0xFFFFFFFF, 0, 0xFFFFFF, TRUE},
        {"olive", &withDefault, 0x008080, 4, 0x008080, FALSE},
        {"a colour not listed", &withDefault, 0x123456, CB_ERR, 0xFFFFFFFF, FALSE},
        {"the default marker is no colour", &withDefault, 0x1FFFFFF, CB_ERR, 0xFFFFFFFF, FALSE},
        {"no default to select", &plain, 0xFFFFFFFF, CB_ERR, 0xFFFFFFFF, FALSE},
        {"black", &plain, 0x000000, 0, 0x000000, FALSE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // None of the cases expects index 3, so a selection left over from this call cannot pass
        // for a correct result.
        c.combo->SetCurSel(3);  // a failed selection must clear an earlier one
        EXPECT_EQ(c.combo->SelectColor(c.select), c.selected);
        EXPECT_EQ(c.combo->GetCurSel(), c.selected);
        EXPECT_EQ(c.combo->GetSelectedColor(), c.colour);
        EXPECT_EQ(c.combo->IsDefaultSelected(), c.isDefault);
    }

    CColorSelCombo empty;
    MakeCombo(empty, 502);
    EXPECT_EQ(empty.SelectColor(0x000000), CB_ERR);
    EXPECT_EQ(empty.GetSelectedColor(), 0xFFFFFFFFu);
}

// The swatch of the closed combo's field: 8 pixels in from the left, 20 wide, a black frame.
QColor SwatchColour(CColorSelCombo& combo) {
    const QImage image = combo.GetWidget()->grab().toImage();
    // The swatch spans x from 8 to 28, so 18 is its middle, and half the height keeps the sample
    // clear of the frame.
    return image.pixelColor(18, image.height() / 2);
}

TEST_F(ColourControlsTest, SwatchesShowTheItemColourAndTheDefaultShowsItsOwnColour) {
    CColorSelCombo combo;
    MakeCombo(combo);
    combo.FillColors(TRUE);
    // Set after filling: the Default item's data remains the marker, and its swatch takes the
    // colour from this member when painted.
    combo.m_crDefault = RGB(10, 200, 30);

    combo.SelectColor(0x008080);
    EXPECT_EQ(SwatchColour(combo), QColor(128, 128, 0));
    combo.SelectColor(0xFFFFFFFF);
    EXPECT_EQ(SwatchColour(combo), QColor(10, 200, 30));

    // The default colour is the owner's to change; the colour items keep theirs.
    combo.m_crDefault = RGB(200, 0, 200);
    combo.Invalidate();
    EXPECT_EQ(SwatchColour(combo), QColor(200, 0, 200));
    combo.SelectColor(0x800000);
    EXPECT_EQ(SwatchColour(combo), QColor(0, 0, 128));
}

// A syntax-colouring category as the options page keeps it.
class Category : public IColorListItem {
public:
    Category(COLORREF colour, int height) : colour(colour) {
        LOGFONT lf{};
        // A negative lfHeight asks for a character height in pixels, where a positive one would
        // mean the full cell height.
        lf.lfHeight = -height;
        lf.lfWeight = FW_BOLD;
        std::strcpy(lf.lfFaceName, "Sans Serif");
        font.CreateFontIndirect(&lf);
    }
    CFont* GetItemFont() override { return &font; }
    // Reads the public field at each call, so a test can recolour a record by assigning to it.
    COLORREF GetItemColor() const override { return colour; }
    COLORREF colour;
    CFont font;
};

// How many pixels of the row have the colour.
int CountInRow(const QImage& image, const CRect& row, const QColor& colour) {
    int count = 0;
    for (int y = row.top; y < row.bottom && y < image.height(); ++y) {
        for (int x = row.left; x < row.right && x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                ++count;
        }
    }
    return count;
}

TEST_F(ColourControlsTest, ListItemsShowTheirRecordsColourUntilSelected) {
    // The list holds plain pointers to these records. Declaring them before it means they are
    // destroyed after it.
    Category keyword(RGB(200, 0, 0), 14);
    Category comment(RGB(0, 150, 0), 20);
    CColorListBox list;
    ASSERT_TRUE(list.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY |
                                LBS_NOINTEGRALHEIGHT,
                            CRect(10, 10, 210, 150), &parent, 600));
    // AddString returns the new item's index, which ties the record to its row. Without LBS_SORT
    // the items stay in the order added, so Keywords is row 0 and Comments row 1.
    list.SetItemDataPtr(list.AddString("Keywords"), &keyword);
    list.SetItemDataPtr(list.AddString("Comments"), &comment);
    EXPECT_GE(list.GetItemHeight(0), 17);

    CRect row0;
    CRect row1;
    // Item rectangles are in client coordinates, so the images are grabbed from the client widget
    // to make the pixels line up.
    list.GetItemRect(0, &row0);
    list.GetItemRect(1, &row1);
    QImage image = list.GetClientWidget()->grab().toImage();
    EXPECT_GT(CountInRow(image, row0, QColor(200, 0, 0)), 0);
    EXPECT_GT(CountInRow(image, row1, QColor(0, 150, 0)), 0);
    // Guards against one record's colour being used for both rows.
    EXPECT_EQ(CountInRow(image, row0, QColor(0, 150, 0)), 0);

    // A changed record is drawn in its new colour at the next paint.
    comment.colour = RGB(0, 0, 220);
    list.Invalidate();
    image = list.GetClientWidget()->grab().toImage();
    EXPECT_GT(CountInRow(image, row1, QColor(0, 0, 220)), 0);

    // A selected item shows the system's highlight colours, not its own.
    list.SetCurSel(0);
    image = list.GetClientWidget()->grab().toImage();
    EXPECT_EQ(CountInRow(image, row0, QColor(200, 0, 0)), 0);
    EXPECT_GT(CountInRow(image, row0, FromColorRef(GetSysColor(COLOR_HIGHLIGHT))), 0);
    // Highlighting one row must leave the other in its record's colour.
    EXPECT_GT(CountInRow(image, row1, QColor(0, 0, 220)), 0);

    // The first measurement holds for every later list, whatever its font.
    CColorListBox later;
    ASSERT_TRUE(later.Create(WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                             CRect(220, 10, 380, 150), &parent, 601));
    CFont big;
    // The size is in tenths of a point, so this is a 30-point font, far larger than the records'
    // fonts. Row height must nevertheless equal the first list's, so the measurement outlives a
    // single control, and the order in which lists are created matters.
    big.CreatePointFont(300, "Sans Serif");
    later.SetFont(&big);
    later.AddString("Strings");
    EXPECT_EQ(later.GetItemHeight(0), list.GetItemHeight(0));
}

}  // namespace
