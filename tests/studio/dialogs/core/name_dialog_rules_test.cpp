// The AST signature's characters and lengths, and the new-snippet name edit's filter.

#include "studio/dialogs/core/name_dialog_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace dlg = corvane::dialogs;

namespace {

TEST(NameDialogRules, ASignatureIsEmptyOrThreeLettersOtherThanIAndOOrDigits) {
    struct Case {
        const char* text;
        bool confirmable;
        int invalidAt;
    };
    const Case cases[] = {
        {"AB7", true, -1},   {"ab7", true, -1}, {"", true, -1},   {"AB", false, -1},
        {"ABI", true, 2},    {"A-B", true, 1},  {"o12", true, 0}, {"XYZ", true, -1},
        {"zz\xE9", true, 2}, {"a b", true, 1},
    };
    for (const Case& c : cases) {
        const CString text(c.text);
        EXPECT_EQ(dlg::SignatureLengthConfirmable(text.GetLength()) != FALSE, c.confirmable)
            << c.text;
        EXPECT_EQ(dlg::FirstInvalidSignatureChar(text, text.GetLength()), c.invalidAt) << c.text;
    }
    // Only the length the edit reports is checked.
    EXPECT_EQ(dlg::FirstInvalidSignatureChar("AB-", 2), -1);
    EXPECT_EQ(dlg::FirstInvalidSignatureChar("AB", 5), -1);
    for (char c : std::string("IiOo!_."))
        EXPECT_EQ(dlg::FirstInvalidSignatureChar(CString(c), 1), 0) << c;
}

TEST(NameDialogRules, ARefusedCharacterPutsTheNameAndCaretBackAsBeforeTheChange) {
    struct Case {
        const char* typed;
        const char* lastAccepted;
        int selectionStart;
        const char* text;
        int caret;
        bool refused;
    };
    const Case cases[] = {
        {"Login", "Logi", 5, "Login", -1, false},
        {"Lo<gin", "Login", 3, "Login", 2, true},  // typed in the middle
        {"x:y", "", 3, "", 0, true},               // pasted into an empty name
        {"ab*", "ab", 3, "ab", 2, true},           // at the end
        {"a~", "abcd", 2, "abcd", 0, true},        // a selection replaced: the name shrank
        {"<<<<<<", "abcd", 6, "abcd", 4, true},    // never beyond the restored name
        {"a\\b/c", "", 5, "", 0, true},
        {"with space", "with spac", 10, "with space", -1, false},
    };
    for (const Case& c : cases) {
        const dlg::SnippetNameEdit edit =
            dlg::FilterSnippetName(c.typed, c.lastAccepted, c.selectionStart);
        EXPECT_EQ(std::string(edit.text.GetString()), c.text) << c.typed;
        EXPECT_EQ(edit.caret, c.caret) << c.typed;
        EXPECT_EQ(edit.refused != FALSE, c.refused) << c.typed;
    }
    for (char c : std::string(":/\\~*<>"))
        EXPECT_TRUE(dlg::IsRefusedSnippetNameChar(c)) << c;
    for (char c : std::string("aZ9 _-.|\"'\xB4"))
        EXPECT_FALSE(dlg::IsRefusedSnippetNameChar(c)) << c;
}

}  // namespace
