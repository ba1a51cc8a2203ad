// The Replace dialog's window-free rules: where a Replace All starts, where the next search goes
// after a replacement, and the texts it asks and reports with.

#include "studio/dialogs/core/replace_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace dlg = corvane::dialogs;

TEST(ReplaceRules, AnActionListWalkStartsBeforeTheSelectedAction) {
    struct Case {
        bool startAtTop;
        int selected;
        int start;
        bool fromTop;
    };
    const Case cases[] = {
        {true, 5, 0, true},     // Start at top wins over the selection
        {false, 2, 1, false},   // the third action selected: the walk takes the second
        {false, 1, 0, false},   // the second selected: the first, the file's texts left out
        {false, 0, 0, true},    // the first selected counts as Start at top
        {false, -1, 0, true},   // nothing selected as well
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + (c.startAtTop ? " top" : ""));
        bool fromTop = !c.fromTop;
        EXPECT_EQ(dlg::ActionListStartIndex(c.startAtTop, c.selected, &fromTop), c.start);
        EXPECT_EQ(fromTop, c.fromTop);
    }
}

TEST(ReplaceRules, AProjectWalkGoesOnFromTheFileAFindReached) {
    EXPECT_EQ(dlg::ProjectStartIndex(-1), 0);
    EXPECT_EQ(dlg::ProjectStartIndex(0), 0);
    EXPECT_EQ(dlg::ProjectStartIndex(3), 3);
}

TEST(ReplaceRules, TheNextSearchStepsPastAnEmptyMatch) {
    struct Case {
        long start;
        long length;
        long inserted;
        long next;
    };
    const Case cases[] = {
        {4, 3, 5, 9},  // behind the inserted text
        {4, 3, 0, 4},  // a match taken out: where it was
        {4, 0, 0, 5},  // an empty match replaced by nothing: one on, never the same place again
        {4, 0, 2, 7},  // an empty match before "x*" would match again behind the insertion
        {0, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dlg::NextSearchStart(c.start, c.length, c.inserted), c.next)
            << c.start << "+" << c.length << " by " << c.inserted;
}

TEST(ReplaceRules, QuotesBothTextsAndTheCount) {
    EXPECT_EQ(std::string(dlg::ReplaceAllQuestion("a'b", "").GetString()),
              "Are you sure you want to replace all occurrences of 'a'b' with ''?");
    EXPECT_EQ(std::string(dlg::ReplacedCountText(12).GetString()),
              "12 occurrences have been replaced.");
}
