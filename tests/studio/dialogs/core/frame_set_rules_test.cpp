// The frame-set and heading tools' window-free mark-up: every unit of every frame, the partner
// rules, and what python's own HTML parser makes of the results.

#include "studio/dialogs/core/frame_set_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "support/cstring_text.h"
#include "studio/dialogs/core/font_color_html.h"
#include "support/child_process.h"

namespace dlg = corvane::dialogs;
using U = dlg::FrameUnit;

namespace {

using corvane::test::Str;

dlg::FrameSize Size(U unit, int percentage = 0, int pixels = 0) {
    dlg::FrameSize size;
    size.unit = unit;
    size.percentage = percentage;
    size.pixels = pixels;
    return size;
}

// python's html.parser on the mark-up: "+tag attr=value" per start tag, "-tag" per end tag, and
// "unbalanced" when an end tag does not close the last open frameset or one stays open.
std::string FrameSetsByPython(const std::string& html) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("frame_set_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "in.html", std::ios::binary) << html;
    std::ofstream(dir / "parse.py") << R"(import sys
from html.parser import HTMLParser
open_sets = []
out = []
class P(HTMLParser):
    def handle_starttag(self, tag, attrs):
        out.append("+" + tag + "".join(" %s=%s" % a for a in attrs))
        if tag == "frameset":
            open_sets.append(tag)
    def handle_endtag(self, tag):
        out.append("-" + tag)
        if not open_sets or open_sets.pop() != tag:
            out.append("unbalanced")
P().feed(open(sys.argv[1], encoding="latin-1", newline="").read())
if open_sets:
    out.append("unbalanced")
print("|".join(out))
)";
    std::string out;
    corvane::test::RunCommand("python3 " + corvane::test::Quoted((dir / "parse.py").string()) +
                                  " " + corvane::test::Quoted((dir / "in.html").string()),
                              &out);
    std::filesystem::remove_all(dir);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

}  // namespace

TEST(FrameSetRules, EachUnitWritesItsSize) {
    EXPECT_EQ(Str(dlg::FrameSizeText(Size(U::kPercentage, 25, 300))), "25%");
    EXPECT_EQ(Str(dlg::FrameSizeText(Size(U::kPixels, 25, 120))), "120");
    EXPECT_EQ(Str(dlg::FrameSizeText(Size(U::kStar, 25, 120))), "*");
    EXPECT_EQ(Str(dlg::FrameSizeText(Size(U::kPercentage, 0, 0))), "0%");
}

TEST(FrameSetRules, TwoFramesInRowsOrColumns) {
    EXPECT_EQ(Str(dlg::TwoFrameSet(false, Size(U::kPercentage, 25), Size(U::kPercentage, 75),
                                   "a.html", "b.html")),
              "<frameset cols=\"25%,75%\">\r\r  <frame src=\"a.html\">\r  <frame "
              "src=\"b.html\">\r\r</frameset>\r");
    struct Case {
        bool rows;
        dlg::FrameSize a;
        dlg::FrameSize b;
        const char* start;
    };
    const Case cases[] = {
        {false, Size(U::kStar), Size(U::kPixels, 0, 120), "<frameset cols=\"*,120\">"},
        {true, Size(U::kPixels, 0, 80), Size(U::kStar), "<frameset rows=\"80,*\">"},
        {true, Size(U::kPercentage, 40), Size(U::kPercentage, 60), "<frameset rows=\"40%,60%\">"},
        {false, Size(U::kStar), Size(U::kStar), "<frameset cols=\"*,*\">"},
    };
    for (const Case& c : cases) {
        const std::string html = Str(dlg::TwoFrameSet(c.rows, c.a, c.b, "", ""));
        EXPECT_EQ(html.rfind(c.start, 0), 0u) << html;
        // Empty file names stay empty sources.
        EXPECT_NE(html.find("<frame src=\"\">\r  <frame src=\"\">"), std::string::npos) << html;
    }
}

TEST(FrameSetRules, MixedSetPutsTwoColumnsBelowOneFrame) {
    EXPECT_EQ(Str(dlg::MixFrameSet(Size(U::kPercentage, 25), Size(U::kPercentage, 75),
                                   Size(U::kPercentage, 25), Size(U::kPercentage, 75), "a.html",
                                   "b.html", "c.html")),
              "<frameset rows=\"25%,75%\">\r\r <frame src=\"a.html\">\r\r <frameset "
              "cols=\"25%,75%\">\r   <frame src=\"b.html\">\r   <frame src=\"c.html\">\r "
              "</frameset>\r\r</frameset>\r");
    const std::string stars = Str(dlg::MixFrameSet(Size(U::kStar), Size(U::kStar), Size(U::kStar),
                                                   Size(U::kStar), "", "", ""));
    EXPECT_EQ(stars.rfind("<frameset rows=\"*,*\">", 0), 0u);
    EXPECT_NE(stars.find("<frameset cols=\"*,*\">"), std::string::npos);
    const std::string mixed = Str(dlg::MixFrameSet(Size(U::kPixels, 0, 90), Size(U::kStar),
                                                   Size(U::kStar), Size(U::kPixels, 0, 200), "", "",
                                                   ""));
    EXPECT_EQ(mixed.rfind("<frameset rows=\"90,*\">", 0), 0u);
    EXPECT_NE(mixed.find("<frameset cols=\"*,200\">"), std::string::npos);
}

TEST(FrameSetRules, PythonReadsBalancedSetsWithTheTypedSources) {
    EXPECT_EQ(FrameSetsByPython(
                  Str(dlg::TwoFrameSet(true, Size(U::kPercentage, 30), Size(U::kPixels, 0, 70),
                                       "top.html", "pages/main page.html"))),
              "+frameset rows=30%,70|+frame src=top.html|+frame src=pages/main "
              "page.html|-frameset");
    EXPECT_EQ(FrameSetsByPython(Str(dlg::MixFrameSet(Size(U::kStar), Size(U::kPercentage, 75),
                                                     Size(U::kPercentage, 25), Size(U::kStar),
                                                     "a.html", "b.html", "c.html"))),
              "+frameset rows=*,75%|+frame src=a.html|+frameset cols=25%,*|+frame "
              "src=b.html|+frame src=c.html|-frameset|-frameset");
}

TEST(FrameSetRules, APartnerFollowsTheUnitUnlessItIsStar) {
    struct Case {
        U clicked;
        U partner;
        U result;
    };
    const Case cases[] = {
        {U::kPercentage, U::kPixels, U::kPercentage}, {U::kPixels, U::kPercentage, U::kPixels},
        {U::kPixels, U::kStar, U::kStar},             {U::kPercentage, U::kStar, U::kStar},
        {U::kStar, U::kPixels, U::kPixels},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dlg::PartnerUnit(c.clicked, c.partner), c.result);
    EXPECT_EQ(dlg::PartnerPercentage(40), 60);
    EXPECT_EQ(dlg::PartnerPercentage(0), 100);
    EXPECT_EQ(dlg::PartnerPercentage(100), 0);
}

TEST(FrameSetRules, HeadingsWrapThePlaceholder) {
    const std::string b(1, dlg::kSelectionPlaceholder);
    for (int level = 1; level <= dlg::kHeadingLevels; ++level) {
        const std::string n = std::to_string(level);
        EXPECT_EQ(Str(dlg::HeadingElement(level)), "<h" + n + ">" + b + "</h" + n + ">");
    }
}
