// The Font tool's window-free mark-up: colours, the nested styles around the placeholder and the
// bevel's ring colours.

#include "studio/dialogs/core/font_color_html.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/cstring_text.h"
#include "support/child_process.h"

namespace dlg = corvane::dialogs;

namespace {

using corvane::test::Str;

// What python's own HTML parser makes of the mark-up with the placeholder replaced: one line per
// start tag ("+tag attr=value ...") and end tag ("-tag"), and the text "SELECTION" where it lies.
std::string HtmlElementsByPython(std::string html) {
    const size_t at = html.find(dlg::kSelectionPlaceholder);
    if (at != std::string::npos)
        html.replace(at, 1, "SELECTION");
    const auto dir = std::filesystem::temp_directory_path() / ("font_html_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "in.html", std::ios::binary) << html;
    std::ofstream(dir / "parse.py") << R"(import sys
from html.parser import HTMLParser
class P(HTMLParser):
    def handle_starttag(self, tag, attrs):
        print("+" + tag + "".join(" %s=%s" % a for a in attrs))
    def handle_endtag(self, tag):
        print("-" + tag)
    def handle_data(self, data):
        if data.strip():
            print("text " + data.strip())
P().feed(open(sys.argv[1], encoding="latin-1", newline="").read())
)";
    std::string out;
    corvane::test::RunCommand("python3 " + corvane::test::Quoted((dir / "parse.py").string()) +
                                  " " + corvane::test::Quoted((dir / "in.html").string()),
                              &out);
    std::filesystem::remove_all(dir);
    return out;
}

}  // namespace

TEST(FontColorHtml, ColoursAreRedGreenBlueInUpperCase) {
    struct Case {
        COLORREF color;
        const char* hex;
    };
    const Case cases[] = {{RGB(0x12, 0x34, 0x56), "123456"}, {RGB(0, 0, 255), "0000FF"},
                          {RGB(1, 1, 1), "010101"},          {RGB(0xAB, 0xCD, 0xEF), "ABCDEF"}};
    for (const Case& c : cases)
        EXPECT_EQ(Str(dlg::FormatColor(c.color)), c.hex);
}

TEST(FontColorHtml, OffersTheFacesSizesAndStyles) {
    EXPECT_EQ(dlg::FontFaces().size(), 24u);
    std::vector<std::string> sizes;
    for (const CString& size : dlg::FontSizes())
        sizes.push_back(Str(size));
    ASSERT_EQ(sizes.size(), 21u);
    EXPECT_EQ(sizes[0], "1");
    EXPECT_EQ(sizes[7], "+1");
    EXPECT_EQ(sizes[20], "-7");
}

TEST(FontColorHtml, BuildsTheElementsAroundThePlaceholder) {
    const std::string b(1, dlg::kSelectionPlaceholder);
    dlg::FontChoice untouched;
    untouched.size = "1";
    dlg::FontChoice example;
    example.faces = {"Arial", "Verdana"};
    example.size = "+2";
    example.text = RGB(0, 0, 255);
    example.styles[0] = true;
    example.styles[5] = true;
    struct Case {
        const char* what;
        dlg::FontChoice choice;
        std::string html;
    };
    const Case cases[] = {
        {"nothing touched", untouched,
         "<font face=\"\" size=\"1\" color=\"#010101\"><span style=\"background-color: #FFFFFF\">" +
             b + "</span></font>\r"},
        {"two faces and two styles", example,
         "<font face=\"Arial,Verdana\" size=\"+2\" color=\"#0000FF\"><span "
         "style=\"background-color: #FFFFFF\">\r<strike>\r <em>" +
             b + "\r </em>\r</strike></span></font>\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(dlg::BuildFontHtml(c.choice)), c.html) << c.what;
}

TEST(FontColorHtml, AllFourteenStylesNestInTableOrder) {
    dlg::FontChoice all;
    all.size = "-3";
    all.background = RGB(0x12, 0x34, 0x56);
    for (bool& style : all.styles)
        style = true;
    const std::string html = Str(dlg::BuildFontHtml(all));
    std::string expected = "+font face= size=-3 color=#010101\n"
                           "+span style=background-color: #123456\n";
    const auto elements = dlg::StyleElements();
    for (const char* element : elements)
        expected += std::string("+") + element + "\n";
    expected += "text SELECTION\n";
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        expected += std::string("-") + *it + "\n";
    expected += "-span\n-font\n";
    EXPECT_EQ(HtmlElementsByPython(html), expected);
    // The n-th element is indented by n - 1 spaces, each tag on a line of its own ended by CR.
    for (size_t n = 0; n < elements.size(); ++n) {
        const std::string indent(n, ' ');
        EXPECT_NE(html.find("\r" + indent + "<" + elements[n] + ">"), std::string::npos) << n;
        EXPECT_NE(html.find("\r" + indent + "</" + elements[n] + ">"), std::string::npos) << n;
    }
    EXPECT_EQ(html.find('\n'), std::string::npos);
}

TEST(FontColorHtml, BevelRingsByDepth) {
    const COLORREF white = RGB(255, 255, 255), grey = RGB(128, 128, 128);
    struct Case {
        int depth;
        std::vector<std::pair<COLORREF, COLORREF>> rings;  // top-left, bottom-right
    };
    const Case cases[] = {
        {0, {}},
        {1, {{white, grey}}},
        {-1, {{grey, white}}},
        {2, {{RGB(255, 255, 255), RGB(127, 127, 127)}, {RGB(223, 223, 223), RGB(85, 85, 85)}}},
        {-2, {{RGB(127, 127, 127), RGB(255, 255, 255)}, {RGB(85, 85, 85), RGB(1, 1, 1)}}},
        {3,
         {{RGB(255, 255, 255), RGB(127, 127, 127)},
          {RGB(223, 223, 223), RGB(85, 85, 85)},
          {RGB(213, 213, 213), RGB(63, 63, 63)}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<COLORREF, COLORREF>> rings;
        for (const dlg::BevelRing& ring : dlg::BevelRings(c.depth))
            rings.emplace_back(ring.topLeft, ring.bottomRight);
        EXPECT_EQ(rings, c.rings) << "depth " << c.depth;
    }
}
