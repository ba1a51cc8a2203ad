// The path-ellipsis static: the shortening rule against the platform's own (on a fixed-width
// measure and on paths of any length), and the field on a real static item: what SetText draws
// at once, what a repaint draws, its one font, and a path of 100,000 characters.

#include "studio/controls/painted/path_ellipsis_static.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/afx/dc.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/text_layout.h"

namespace {

using corvane::test::GuiTest;
namespace cc = corvane::controls;

// Every character 7 pixels wide; counts its calls.
struct FixedMeasure {
    int* calls;
    int operator()(std::string_view text) const {
        ++*calls;
        return static_cast<int>(text.size()) * 7;
    }
};

TEST(PathElision, KeepsTheStartAndTheLastComponent) {
    struct Case {
        const char* text;
        int chars;  // width in characters
        const char* shown;
    };
    const Case cases[] = {
        {"c:\\work\\file.txt", 16, "c:\\work\\file.txt"},
        {"c:\\work\\file.txt", 30, "c:\\work\\file.txt"},
        {"c:\\projects\\corvane\\deploy\\file.txt", 20, "c:\\proje...\\file.txt"},
        {"/home/user/projects/app/index.html", 22, "/home/us.../index.html"},
        {"/home/user/projects/app/index.html", 14, ".../index.html"},
        // Not even "..." and the last component fit: that is cut at its end.
        {"c:\\dir\\averyveryverylongname.txt", 12, "...\\avery..."},
        {"c:\\dir\\name.txt", 3, "..."},
        {"c:\\dir\\name.txt", 2, ".."},
        {"c:\\dir\\name.txt", 0, ""},
        // No separator: cut at the end.
        {"plain words that run on", 10, "plain w..."},
        {"", 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int calls = 0;
        EXPECT_EQ(cc::ElidePathLine(c.text, c.chars * 7, FixedMeasure{&calls}), c.shown);
    }
}

TEST(PathElision, AgreesWithTheDrawingRuleOnOrdinaryPaths) {
    const std::vector<std::string> paths = {
        "c:\\Program Files\\Corvane Studio\\projects\\shop\\orders\\list.hts",
        "/srv/www/htdocs/app/templates/partials/header.inc",
        "\\\\server\\share\\folder\\sub\\file",
        "no-separators-at-all-in-this-one",
        "/",
        "trailing/",
    };
    int calls = 0;
    const FixedMeasure measure{&calls};
    for (const std::string& path : paths) {
        for (int chars = 0; chars <= static_cast<int>(path.size()) + 1; ++chars) {
            SCOPED_TRACE(path + " @" + std::to_string(chars));
            EXPECT_EQ(cc::ElidePathLine(path, chars * 7, measure),
                      corvane::gdi::PathEllipsis(path, chars * 7, measure));
        }
    }
}

TEST(PathElision, HundredThousandCharacterPathTakesFewMeasures) {
    std::string path = "/data";
    while (path.size() < 100000 - 12)
        path += "/segment";
    path.resize(100000 - 12, 'x');
    path += "/archive.zip";
    ASSERT_EQ(path.size(), 100000u);
    int calls = 0;
    const std::string shown = cc::ElidePathLine(path, 40 * 7, FixedMeasure{&calls});
    EXPECT_EQ(shown, "/data/segment/segment/seg.../archive.zip");
    EXPECT_LT(calls, 64);

    // A last component of that length alone is cut at its end as cheaply.
    calls = 0;
    const std::string name = "/" + std::string(99999, 'n');
    EXPECT_EQ(cc::ElidePathLine(name, 10 * 7, FixedMeasure{&calls}), ".../nnn...");
    EXPECT_LT(calls, 64);
}

TEST(PathElision, EachLineIsShortenedOnItsOwn) {
    int calls = 0;
    EXPECT_EQ(cc::ElidePathText("c:\\a\\b\\c\\d.txt\r\nshort\nx/yyyyyyyyyyy/z", 10 * 7,
                                FixedMeasure{&calls}),
              "c...\\d.txt\nshort\nx/yyy.../z");
}

// The field measures what DrawText shows, without mnemonic marks: a cut that kept a '&'
// would underline the first dot instead of showing it.
TEST(PathElision, CutNeverEndsOnAMnemonicMark) {
    const cc::TextMeasure visible = [](std::string_view text) {
        return static_cast<int>(corvane::gdi::StripPrefixes(text).size()) * 7;
    };
    EXPECT_EQ(cc::ElidePathLine("c:\\a&b\\deep\\x.txt", 13 * 7, visible), "c:\\a...\\x.txt");
    EXPECT_EQ(cc::ElidePathLine("c:\\a&&b\\deep\\x.txt", 13 * 7, visible), "c:\\a...\\x.txt");
}

constexpr UINT kStaticId = 1410;

class EllipsesStaticTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "File Transfer Status",
                                    WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 120, nullptr,
                                    nullptr));
        HWND item = ::CreateWindowEx(
            0, "Static", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 200, 20, parent.m_hWnd,
            reinterpret_cast<HMENU>(static_cast<uintptr_t>(kStaticId)), nullptr, nullptr);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(field.SubclassDlgItem(kStaticId, &parent));
        QApplication::processEvents();
    }
    void TearDown() override {
        if (::IsWindow(parent.m_hWnd))
            parent.DestroyWindow();
        GuiTest::TearDown();
    }
    QWidget* Widget() { return corvane::gdi::ClientWidgetOf(field.m_hWnd); }
    // Texts drawn outside a paint (a fill is an opaque text without characters).
    std::vector<corvane::gdi::OverlayShape> DrawnTexts() {
        std::vector<corvane::gdi::OverlayShape> shapes;
        for (const auto& s : corvane::gdi::OverlayShapes(field.m_hWnd))
            if (s.kind == corvane::gdi::OverlayKind::kText && !s.text.empty())
                shapes.push_back(s);
        return shapes;
    }
    static QColor Colour(int index) {
        const COLORREF c = ::GetSysColor(index);
        return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    }
    CString WindowText() {
        CString text;
        field.GetWindowText(text);
        return text;
    }

    CWnd parent;
    CEllipsesStatic field;
};

TEST_F(EllipsesStaticTest, SetTextDrawsAtOnceOnLightThenRepaintsOnFace) {
    field.SetText("c:\\work\\a.txt");
    EXPECT_STREQ(WindowText(), "c:\\work\\a.txt");
    // Drawn at once: the whole field in the light colour, the short path whole at the top-left.
    const auto texts = DrawnTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts.back().text, "c:\\work\\a.txt");
    EXPECT_LE(texts.back().rect.left, 1);
    EXPECT_LE(texts.back().rect.top, 1);
    QWidget* layer = corvane::gdi::OverlayWidget(field.m_hWnd);
    ASSERT_NE(layer, nullptr);
    const QImage drawn = layer->grab().toImage();
    EXPECT_EQ(drawn.pixelColor(199, 19), Colour(COLOR_3DLIGHT));
    EXPECT_EQ(drawn.pixelColor(150, 2), Colour(COLOR_3DLIGHT));

    // A repaint covers it: outside the text the field is the button face.
    const QImage image = Widget()->grab().toImage();
    EXPECT_EQ(image.pixelColor(199, 19), Colour(COLOR_BTNFACE));
    EXPECT_EQ(image.pixelColor(150, 2), Colour(COLOR_BTNFACE));
    EXPECT_TRUE(DrawnTexts().empty());
}

TEST_F(EllipsesStaticTest, LongPathLosesItsMiddleOnlyOnScreen) {
    const CString path = "c:\\Program Files\\Corvane Studio\\projects\\shop\\orders\\list.hts";
    field.SetText(path);
    EXPECT_STREQ(WindowText(), path);
    const auto texts = DrawnTexts();
    ASSERT_FALSE(texts.empty());
    const std::string shown = texts.back().text;
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    EXPECT_EQ(shown.rfind("c:\\Pro", 0), 0u) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 9), "\\list.hts") << shown;
}

TEST_F(EllipsesStaticTest, OneFontForTheLifeOfTheField) {
    field.SetText("first");
    CFont* font = field.GetFieldFont();
    ASSERT_NE(font, nullptr);
    LOGFONT logFont{};
    ASSERT_NE(font->GetLogFont(&logFont), 0);
    EXPECT_EQ(logFont.lfHeight, -11);
    EXPECT_EQ(logFont.lfWeight, FW_NORMAL);
    EXPECT_STREQ(logFont.lfFaceName, "MS Sans Serif");
    EXPECT_EQ(field.GetFont(), font);
    for (int i = 0; i < 50; ++i)
        field.SetText("c:\\again\\and\\again.txt");
    EXPECT_EQ(field.GetFieldFont(), font);
    EXPECT_EQ(field.GetFont(), font);
}

TEST_F(EllipsesStaticTest, HundredThousandCharacterPathStaysWholeAsWindowText) {
    std::string path = "c:\\root";
    while (path.size() < 100000 - 9)
        path += "\\folder";
    path.resize(100000 - 9, 'f');
    path += "\\end.dat";
    ASSERT_EQ(path.size(), 99999u);
    path += "x";  // 100,000 characters, the last component "\end.datx"
    const CString text(path.c_str());

    field.SetText(text);
    EXPECT_EQ(field.GetWindowTextLength(), 100000);
    EXPECT_EQ(WindowText().Str(), path);
    const auto texts = DrawnTexts();
    ASSERT_FALSE(texts.empty());
    const std::string shown = texts.back().text;
    EXPECT_LT(shown.size(), 100u);
    EXPECT_EQ(shown.rfind("c:\\root", 0), 0u) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 12), "...\\end.datx") << shown;

    // A repaint draws it shortened again, and the text is still whole afterwards.
    const QImage image = Widget()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(WindowText().Str(), path);
}

}  // namespace
