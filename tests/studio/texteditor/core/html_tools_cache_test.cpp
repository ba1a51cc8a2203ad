/*
 * Loads tool definitions from XML files and reads them back by index. The tests write a small file
 * or name the shipped one, then call SetPath and Load in that order before asking for tools. Tools
 * are numbered by their place under the root element, and a failed load throws and leaves the
 * count at zero.
 */
#include "studio/texteditor/core/html_tools_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "studio/texteditor/core/snippet_cache.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::WriteFile;

// The thrown value of a failing load: the ErrorCode, or 1000 + a 16-bit status, or 0.
int LoadFailure(HTMLToolsCache& cache) {
    // Folds two unrelated thrown types into one number, so a table can hold either. Status 0xFFFF
    // comes out as 66535. The result of Load is not looked at, so 0 means just that nothing was
    // thrown.
    try {
        cache.Load();
    } catch (ErrorCode code) {
        return code;
    } catch (uint16_t status) {
        return 1000 + status;
    }
    return 0;
}

TEST(HTMLToolsCacheTest, ToolsBelongToButtonsByPositionWhateverTheirIds) {
    const std::string path = MakeTempDir() + "/HTMLTools.xml";
    ASSERT_TRUE(
        WriteFile(path,
                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                  "<Anything Version=\"0x00000001\">\n"
                  "  <Tool PopupWindow=\"TRUE\"><ToolID>12</ToolID><ToolName>Bold</ToolName>"
                  "<ToolText>&lt;b&gt;\xB4&lt;/b&gt;\n</ToolText></Tool>\n"
                  "  <!-- a note is no tool -->\n"
                  "  <Other PopupWindow=\"true\"><ToolID>x</ToolID><ToolText/></Other>\n"
                  "  <Tool><ToolName>Empty</ToolName></Tool>\n"
                  "</Anything>\n"));
    HTMLToolsCache cache;
    cache.SetPath(path.c_str());
    ASSERT_TRUE(cache.Load());
    // Three elements count whatever their names are, while the XML comment between them takes no
    // index.
    ASSERT_EQ(cache.GetToolCount(), 3);
    const HTMLTool* first = cache.GetTool(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->popup);
    EXPECT_EQ(first->id, 12u);
    EXPECT_EQ(first->name, "Bold");
    // Entities are decoded, and the single line feed in the file comes back as a return and a line
    // feed.
    EXPECT_EQ(first->text, "<b>\xB4</b>\r\n");
    ASSERT_NE(cache.GetTool(1), nullptr);
    EXPECT_FALSE(cache.GetTool(1)->popup) << "only TRUE in capitals sets it";
    // The ToolID "x" is not a number and reads as 0 without failing the load.
    EXPECT_EQ(cache.GetTool(1)->id, 0u);
    EXPECT_EQ(cache.GetTool(1)->text, "");
    EXPECT_EQ(cache.GetTool(2)->name, "Empty");
    EXPECT_EQ(cache.GetTool(3), nullptr);
    EXPECT_EQ(cache.GetTool(6), nullptr);
    EXPECT_EQ(cache.GetTool(-1), nullptr);
    cache.DeleteTools();
    EXPECT_EQ(cache.GetToolCount(), 0);
}

TEST(HTMLToolsCacheTest, BadFilesThrowTheirCodeWithNoTools) {
    const std::string folder = MakeTempDir();
    struct Case {
        const char* name;
        const char* bytes;
        int failure;
    };
    // A wrong version and a missing one share a code, while an unclosed root is reported as not
    // XML. The empty file throws a 16-bit status instead of an ErrorCode.
    const Case cases[] = {
        {"version 2", "<T Version=\"2\"><Tool/></T>", kSnippetBadFile},
        {"no version", "<T><Tool/></T>", kSnippetBadFile},
        {"not XML", "<T Version=\"1\"><Tool>", kSnippetNotXml},
        {"empty", "", 1000 + 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/tools.xml";
        ASSERT_TRUE(WriteFile(path, c.bytes));
        // A new cache for each case, so the zero count below is the work of this load alone.
        HTMLToolsCache cache;
        cache.SetPath(path.c_str());
        EXPECT_EQ(LoadFailure(cache), c.failure);
        EXPECT_EQ(cache.GetToolCount(), 0);
    }
}

TEST(HTMLToolsCacheTest, TheShippedFileFillsTheTwentyFourButtonsAroundTheDialogOnes) {
    HTMLToolsCache cache;
    cache.SetPath((corvane::test::RepositoryFolder() +
                   "/studio/shell/share/corvane-studio/Snippets/HTMLTools.xml")
                      .c_str());
    ASSERT_TRUE(cache.Load());
    ASSERT_EQ(cache.GetToolCount(), 24);
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        // Buttons 1 to 5 carry no text; the other nineteen must have the \xB4 byte somewhere in
        // theirs.
        const bool opensDialog = i >= 1 && i <= 5;
        EXPECT_EQ(cache.GetTool(i)->text.empty(), opensDialog);
        if (!opensDialog) {
            EXPECT_NE(cache.GetTool(i)->text.find('\xB4'), std::string::npos);
        }
    }
}

}  // namespace
