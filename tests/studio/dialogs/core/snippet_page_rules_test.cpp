// The snippet pages' texts: a snippet's size and a library's location.

#include "studio/dialogs/core/snippet_page_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/resources.h"

namespace dlg = corvane::dialogs;

TEST(SnippetPageRules, TheSizeSaysByteOnlyForOne) {
    const std::pair<size_t, const char*> cases[] = {
        {0, "0 bytes"}, {1, "1 byte"}, {2, "2 bytes"}, {11, "11 bytes"}, {70000, "70000 bytes"}};
    for (const auto& [length, text] : cases)
        EXPECT_EQ(std::string(dlg::SnippetSizeText(length)), text) << length;
}

TEST(SnippetPageRules, ALibraryWithoutAFileIsBuiltInAndAFileShowsItsFolders) {
    struct Case {
        const char* file;
        const char* shown;
    };
    const Case cases[] = {
        {"", "Built In"},
        {"\\home\\ann\\Corvane\\MySnippets.xml", "/home/ann/Corvane/MySnippets.xml"},
        // Bytes past ASCII stay as they are (the program's code page).
        {"\\home\\j\xF6rg\\Corvane\\builders.xml", "/home/j\xF6rg/Corvane/builders.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(dlg::SnippetLocationText(c.file)), c.shown) << c.file;

    // The string table's text wins over the built-in one.
    static const corvane::res::StringEntry strings[] = {{dlg::kBuiltInTextId, "Shipped"}};
    corvane::res::RegisterStrings(strings);
    EXPECT_EQ(std::string(dlg::SnippetLocationText("")), "Shipped");
    static const corvane::res::StringEntry restored[] = {{dlg::kBuiltInTextId, "Built In"}};
    corvane::res::RegisterStrings(restored);
}
