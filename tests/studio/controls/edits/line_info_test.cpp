// Line, tab-expanded column, line start and line text of positions in a real rich edit control;
// the columns are checked against coreutils' expand on the same lines.

#include "studio/controls/edits/line_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/afx/rich_edit_ctrl.h"
#include "platform/gui_test_env.h"
#include "support/cstring_text.h"

namespace {

using corvane::test::GuiTest;
using corvane::test::Str;

class LineInfoTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Parent", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                    nullptr, nullptr));
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 380, 280),
                                &parent, 100));
    }
    void TearDown() override {
        if (::IsWindow(parent.GetSafeHwnd()))
            parent.DestroyWindow();
        GuiTest::TearDown();
    }
    CWnd parent;
    CRichEditCtrl edit;
};

TEST_F(LineInfoTest, DescribesPositionsOfTheText) {
    edit.SetWindowText("first\r\tab\rthird line");
    ASSERT_EQ(edit.GetTextLength(), 20);
    struct Case {
        int pos, tabWidth, line, column, lineStart;
        const char* text;
    } cases[] = {
        {0, 4, 0, 0, 0, ""},  // position 0 computes nothing, even on a line with text
        {-3, 4, 0, 0, 0, ""},
        {3, 4, 0, 3, 0, "first"},
        {5, 4, 0, 5, 0, "first"},          // on the line end
        {6, 4, 1, 0, 6, "\tab"},           // just after a line end: next line's start
        {7, 4, 1, 4, 6, "\tab"},           // after the tab
        {8, 4, 1, 5, 6, "\tab"},           // the b: raw column 2
        {8, 8, 1, 9, 6, "\tab"},
        {13, 4, 2, 3, 10, "third line"},  // last line, no line end after it
        {20, 4, 2, 10, 10, "third line"},  // the end of the text
        {99, 4, 2, 10, 10, "third line"},  // past the end: the end
        {8, 0, 1, 2, 6, "\tab"},           // tab width below 1 counts as 1
        {8, -5, 1, 2, 6, "\tab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pos " + std::to_string(c.pos) + " tab " + std::to_string(c.tabWidth));
        CLineInfo info(&edit, c.pos, c.tabWidth);
        EXPECT_EQ(info.m_pEdit, &edit);
        EXPECT_EQ(info.m_nPos, c.pos);
        EXPECT_GE(info.m_nTabWidth, 1);
        EXPECT_EQ(info.m_nLine, c.line);
        EXPECT_EQ(info.m_nColumn, c.column);
        EXPECT_EQ(info.m_nLineStart, c.lineStart);
        EXPECT_EQ(Str(info.m_strLine), c.text);
    }
}

TEST_F(LineInfoTest, LastCharacterLineEndIsNotPartOfTheLine) {
    edit.SetWindowText("ab\r");
    CLineInfo info(&edit, 1, 4);
    EXPECT_EQ(info.m_nLine, 0);
    EXPECT_EQ(Str(info.m_strLine), "ab");
    CLineInfo after(&edit, 3, 4);
    EXPECT_EQ(after.m_nLine, 1);
    EXPECT_EQ(after.m_nLineStart, 3);
    EXPECT_EQ(Str(after.m_strLine), "");
}

TEST(LineInfoWindowless, MissingControlGivesZeros) {
    CLineInfo info(nullptr, 5, 4);
    EXPECT_EQ(info.m_nLine, 0);
    EXPECT_EQ(info.m_nColumn, 0);
    EXPECT_TRUE(info.m_strLine.IsEmpty());
}

// The display width expand gives the first `raw` characters of the line.
std::string ExpandedPrefix(const std::string& prefix, int tabWidth) {
    char name[] = "/tmp/line_info_expand_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return "<no file>";
    const std::string withEnd = prefix + "\n";
    const bool written = write(fd, withEnd.data(), withEnd.size()) ==
                         static_cast<ssize_t>(withEnd.size());
    close(fd);
    std::string out;
    if (written) {
        const std::string command = "expand -t " + std::to_string(tabWidth) + " " + name;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                out.append(buffer, n);
            if (pclose(pipe) != 0)
                out = "<expand failed>";
        }
    }
    unlink(name);
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST_F(LineInfoTest, ColumnsMatchExpand) {
    if (access("/usr/bin/expand", X_OK) != 0)
        GTEST_SKIP() << "coreutils expand is not installed";
    const char* lines[] = {"\tab", "abc\td", "abcd\te", "\t\tx\ty", "a\t\t\tbcdefg\th", "x  \t  \ty"};
    for (int tabWidth : {1, 2, 3, 4, 8}) {
        for (const char* line : lines) {
            edit.SetWindowText(line);
            const std::string text = line;
            for (int raw = 1; raw <= static_cast<int>(text.size()); ++raw) {
                SCOPED_TRACE(std::string("line '") + line + "' raw " + std::to_string(raw) +
                             " tab " + std::to_string(tabWidth));
                CLineInfo info(&edit, raw, tabWidth);
                const std::string expanded = ExpandedPrefix(text.substr(0, raw), tabWidth);
                EXPECT_EQ(info.m_nColumn, static_cast<int>(expanded.size()));
            }
        }
    }
}

}  // namespace
