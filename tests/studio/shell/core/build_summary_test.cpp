/*
 * Checks the closing text of a build or syntax check, character for character, for different
 * counts of warnings and errors. One formatter serves compiles and a derived one serves syntax
 * checks; both take the two counts and return a single string whose lines end in line feeds. The
 * table test compares whole strings, and the second test splits them into rows as the pane does
 * and counts them. The banner constants are shared by both tests, so a change to a banner is made
 * in one place.
 */
#include "studio/shell/core/build_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each banner starts with the line feed that ends the line before it and finishes with a line feed
// and a space, so the sentence after it begins with that space.
const std::string kDone =
    "\n ----------------------------------------------------- Done "
    "------------------------------------------------------------------\n ";
const std::string kDoneWithWarnings =
    "\n --------------------------------------------- Done with Warnings "
    "---------------------------------------------\n ";
const std::string kCompileUnsuccessful =
    "\n ------------------------------------------------- Compile Unsuccessful "
    "--------------------------------------------------------------\n ";
const std::string kSyntaxUnsuccessful =
    "\n ----------------------------------- Syntax Check Unsuccessful "
    "------------------------------------------------\n ";

struct SummaryCase {
    bool syntaxCheck;
    int warnings;
    int errors;
    std::string expected;
};

TEST(BuildSummaryTest, TextsByKindAndCount) {
    // Errors decide the banner first, and warnings matter to it only when there are no errors. A
    // count of zero is left out of the sentence, and each word takes its plural from its own
    // count: 3 errors with 1 warning gives "errors/warning", and 1 error with 2 warnings gives
    // "error/warnings".
    const SummaryCase cases[] = {
        {false, 0, 0,
         " " + kDone +
             "Your source files have been successfully compiled into the destination "
             "path.\n"},
        {false, 1, 0,
         " " + kDoneWithWarnings +
             "Your source files have been successfully compiled into the destination path.\n "
             "However, 1 warning have been encountered and should be reviewed prior to "
             "deployment.\n"},
        {false, 5, 0,
         " " + kDoneWithWarnings +
             "Your source files have been successfully compiled into the destination path.\n "
             "However, 5 warnings have been encountered and should be reviewed prior to "
             "deployment.\n"},
        {false, 0, 1,
         " " + kCompileUnsuccessful +
             "Your source files were not compiled because 1 error was encountered.\n Please "
             "correct the error and press the \"Start\" button below.\n"},
        {false, 1, 3,
         " " + kCompileUnsuccessful +
             "Your source files were not compiled because 3 errors and 1 warning were "
             "encountered.\n Please correct the errors/warning and press the \"Start\" button "
             "below.\n"},
        {false, 2, 1,
         " " + kCompileUnsuccessful +
             "Your source files were not compiled because 1 error and 2 warnings were "
             "encountered.\n Please correct the error/warnings and press the \"Start\" button "
             "below.\n"},
        {false, 0, 12,
         " " + kCompileUnsuccessful +
             "Your source files were not compiled because 12 errors were encountered.\n Please "
             "correct the errors and press the \"Start\" button below.\n"},
        {true, 0, 0,
         " " + kDone + "A Syntax Check has been successfully completed on your source files.\n"},
        {true, 1, 0,
         " " + kDoneWithWarnings +
             "A Syntax Check has resulted in 1 warning being generated.\n These issues may "
             "produce error when compiled. Please review the warning.\n"},
        {true, 2, 0,
         " " + kDoneWithWarnings +
             "A Syntax Check has resulted in 2 warnings being generated.\n These issues may "
             "produce error when compiled. Please review the warnings.\n"},
        {true, 0, 1,
         " " + kSyntaxUnsuccessful +
             "A Syntax Check has resulted in 1 error.\n These will need to be corrected prior "
             "to this source being compiled.\n"},
        {true, 1, 4,
         " " + kSyntaxUnsuccessful +
             "A Syntax Check has resulted in 4 errors and 1 warning.\n These will need to be "
             "corrected prior to this source being compiled.\n"},
        {true, 3, 2,
         " " + kSyntaxUnsuccessful +
             "A Syntax Check has resulted in 2 errors and 3 warnings.\n These will need to be "
             "corrected prior to this source being compiled.\n"},
    };
    // One formatter of each kind serves all cases, so a result must depend only on the two counts
    // passed in.
    const CCompileSummaryInfo compile;
    const CSynTaxCheckSummaryInfo syntaxCheck;
    for (const SummaryCase& c : cases) {
        // Names the kind and counts in a failure message, as the long texts alone make the case
        // hard to find.
        SCOPED_TRACE(std::string(c.syntaxCheck ? "syntax check" : "compile") + " w=" +
                     std::to_string(c.warnings) + " e=" + std::to_string(c.errors));
        // Through the base, as the pane holds either formatter.
        const CCompileSummaryInfo& formatter =
            c.syntaxCheck ? static_cast<const CCompileSummaryInfo&>(syntaxCheck) : compile;
        // The syntax check texts come out through a base reference only if Format is virtual.
        EXPECT_EQ(std::string(formatter.Format(c.warnings, c.errors)), c.expected);
    }
}

// The rows the pane makes: every line-feed-terminated, non-empty line.
std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    size_t start = 0;
    // Text after the last line feed makes no row, and two line feeds in a row make none between
    // them. A line holding just a space is not empty and does count.
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        if (end > start)
            rows.push_back(text.substr(start, end - start));
    return rows;
}

TEST(BuildSummaryTest, OneErrorMakesFourRowsAndSuccessThree) {
    // The four rows are the single space, the banner, the sentence with the count and the request
    // to correct the error.
    const std::vector<std::string> failed = Rows(CCompileSummaryInfo().Format(0, 1).Str());
    ASSERT_EQ(failed.size(), 4u);
    EXPECT_EQ(failed[0], " ");
    // Taking off the leading line feed and the final line feed and space removes three characters,
    // which leaves the banner as its row shows it.
    EXPECT_EQ(failed[1], kCompileUnsuccessful.substr(1, kCompileUnsuccessful.size() - 3));
    EXPECT_EQ(failed[3], " Please correct the error and press the \"Start\" button below.");
    // Success has one sentence after the space and the banner, so it is a row shorter.
    EXPECT_EQ(Rows(CCompileSummaryInfo().Format(0, 0).Str()).size(), 3u);
    EXPECT_EQ(Rows(CSynTaxCheckSummaryInfo().Format(0, 0).Str()).size(), 3u);
}

}  // namespace
