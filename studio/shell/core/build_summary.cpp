/*
 * Builds the closing text of a compile or a syntax check from the numbers of warnings and errors.
 * Each Format raises negative counts to 0, lets errors outrank warnings and warnings outrank plain
 * success, and picks a banner and a sentence id to match. LoadSummarySentence turns the id into
 * text, FillIn puts the counted words into its markers, and Summary joins the result to the
 * banner. Nothing is kept between calls.
 */
#include "studio/shell/core/build_summary.h"

#include <initializer_list>
#include <string>

namespace {

constexpr const char* kBannerDone =
    "\n ----------------------------------------------------- Done "
    "------------------------------------------------------------------\n ";
constexpr const char* kBannerDoneWithWarnings =
    "\n --------------------------------------------- Done with Warnings "
    "---------------------------------------------\n ";
constexpr const char* kBannerCompileUnsuccessful =
    "\n ------------------------------------------------- Compile Unsuccessful "
    "--------------------------------------------------------------\n ";
constexpr const char* kBannerSyntaxCheckUnsuccessful =
    "\n ----------------------------------- Syntax Check Unsuccessful "
    "------------------------------------------------\n ";

// The number and order of the markers in a text must match the pieces its Format passes, since
// FillIn pairs them by position alone.
struct SentenceEntry {
    UINT id;
    const char* text;
};

// Kept word for word, the singular "error" of 32904 included.
constexpr SentenceEntry kSentences[] = {
    {IDS_COMPILE_DONE,
     "Your source files have been successfully compiled into the destination path."},
    {IDS_COMPILE_DONE_WITH_WARNINGS,
     "Your source files have been successfully compiled into the destination path.\n However, "
     "%s have been encountered and should be reviewed prior to deployment."},
    {IDS_COMPILE_UNSUCCESSFUL,
     "Your source files were not compiled because %s%s %s encountered.\n Please correct the "
     "%s%s and press the \"Start\" button below."},
    {IDS_SYNTAX_CHECK_DONE, "A Syntax Check has been successfully completed on your source files."},
    {IDS_SYNTAX_CHECK_DONE_WITH_WARNINGS,
     "A Syntax Check has resulted in %s being generated.\n These issues may produce error when "
     "compiled. Please review the %s."},
    {IDS_SYNTAX_CHECK_UNSUCCESSFUL,
     "A Syntax Check has resulted in %s%s.\n These will need to be corrected prior to this "
     "source being compiled."},
};

// Puts the pieces in place of the "%s" markers, in order; the pieces are never read as
// formats themselves, and a marker without a piece stays empty.
CString FillIn(const CString& format, std::initializer_list<std::string> pieces) {
    std::string out;
    auto piece = pieces.begin();
    const std::string& text = format.Str();
    for (size_t i = 0; i < text.size(); ++i) {
        // The length test comes before the look at the next character, so a '%' at the very end is
        // copied as it stands, as is one before any character but 's'.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
            if (piece != pieces.end())
                out += *piece++;
            // Steps over the 's' even when no piece was left, so the marker itself does not show
            // in the output.
            ++i;
        } else {
            out += text[i];
        }
    }
    return CString(std::string_view(out));
}

// Callers pass 1 or more: 3 gives "3 errors", while anything below 2 takes the singular with a
// fixed 1.
std::string Count(int n, const char* singular, const char* plural) {
    return n >= 2 ? std::to_string(n) + " " + plural : std::string("1 ") + singular;
}

std::string ErrorCount(int errors) {
    return Count(errors, "error", "errors");
}

std::string WarningCount(int warnings) {
    return Count(warnings, "warning", "warnings");
}

// Empty for 0, so the sentence runs on straight after the errors. For 2 it gives " and 2
// warnings", whose leading blank is needed because the formats set this marker directly against
// the one before.
std::string WarningAddition(int warnings) {
    if (warnings == 0)
        return {};
    return " and " + WarningCount(warnings);
}

// The banners begin with a line feed, which makes the leading blank a line of its own, and end
// with a line feed and a blank, which puts the sentence on a fresh line.
CString Summary(const char* banner, const CString& sentence) {
    return CString(" ") + banner + sentence + "\n";
}

}  // namespace

CString LoadSummarySentence(UINT id) {
    CString text;
    // An empty string table entry counts as missing, so the built-in text steps in for it.
    if (text.LoadString(id) && !text.IsEmpty())
        return text;
    for (const SentenceEntry& entry : kSentences) {
        if (entry.id == id)
            return entry.text;
    }
    return {};
}

CString CCompileSummaryInfo::Format(int warnings, int errors) const {
    warnings = warnings < 0 ? 0 : warnings;
    errors = errors < 0 ? 0 : errors;
    if (errors >= 1) {
        // The verb goes by errors and warnings together and is singular only for one error alone.
        // With 1 error and 2 warnings the text reads "because 1 error and 2 warnings were
        // encountered" and then "correct the error/warnings".
        const char* verb = errors == 1 && warnings == 0 ? "was" : "were";
        const char* errorWord = errors >= 2 ? "errors" : "error";
        const char* tail = warnings >= 2 ? "/warnings" : warnings == 1 ? "/warning" : "";
        return Summary(kBannerCompileUnsuccessful,
                       FillIn(LoadSummarySentence(IDS_COMPILE_UNSUCCESSFUL),
                              {ErrorCount(errors), WarningAddition(warnings), verb, errorWord,
                               tail}));
    }
    if (warnings >= 1) {
        return Summary(kBannerDoneWithWarnings,
                       FillIn(LoadSummarySentence(IDS_COMPILE_DONE_WITH_WARNINGS),
                              {WarningCount(warnings)}));
    }
    return Summary(kBannerDone, LoadSummarySentence(IDS_COMPILE_DONE));
}

CString CSynTaxCheckSummaryInfo::Format(int warnings, int errors) const {
    warnings = warnings < 0 ? 0 : warnings;
    errors = errors < 0 ? 0 : errors;
    if (errors >= 1) {
        return Summary(kBannerSyntaxCheckUnsuccessful,
                       FillIn(LoadSummarySentence(IDS_SYNTAX_CHECK_UNSUCCESSFUL),
                              {ErrorCount(errors), WarningAddition(warnings)}));
    }
    if (warnings >= 1) {
        // The banner is shared with the compile; the second piece fits the closing "Please review
        // the" to the count.
        return Summary(kBannerDoneWithWarnings,
                       FillIn(LoadSummarySentence(IDS_SYNTAX_CHECK_DONE_WITH_WARNINGS),
                              {WarningCount(warnings), warnings >= 2 ? "warnings" : "warning"}));
    }
    return Summary(kBannerDone, LoadSummarySentence(IDS_SYNTAX_CHECK_DONE));
}
