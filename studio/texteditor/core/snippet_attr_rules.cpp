/*
 * Turns the strings of a snippet tag into what an attribute list shows and does the integer
 * arithmetic of its layout. A values string is meant to pass through AttrRowKindOf first, because
 * that strips the marker bar in place; AttrRowChoices then cuts the stripped string, and
 * AttrChoiceToSelect takes the resulting choices together with the kind. No state is kept between
 * calls, and text widths come from the caller's measure function.
 */
#include "studio/texteditor/core/snippet_attr_rules.h"

#include <algorithm>
#include <cstdint>

namespace corvane::texteditor {

namespace {

// Folds A to Z only, so other bytes must match exactly and the locale has no say. The size test
// has to come first: std::equal reads as many characters of b as a has.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](unsigned char c) {
                   return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
               };
               return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
           });
}

// The denominator must be positive. 25 by 10 gives (25 + 9) / 10 = 3.
int DivideRoundingUp(int numerator, int denominator) {
    if (numerator <= 0)
        return 0;
    return (numerator + denominator - 1) / denominator;
}

}  // namespace

// Call it once per string: "a||" gives the editable list and becomes "a|", which a second call
// would take for a fixed list.
int AttrRowKindOf(std::string& values) {
    if (values.empty() || values.back() != '|')
        return kAttrRowText;
    // Dropping one bar of "a|b||" leaves "a|b|", so the last choice keeps the bar that
    // AttrRowChoices looks for. A lone "|" is too short for this test and ends up empty through
    // the next one.
    if (values.size() >= 2 && values[values.size() - 2] == '|') {
        values.pop_back();
        return kAttrRowListOrText;
    }
    if (values.front() == '|') {
        values.erase(0, 1);
        return kAttrRowListOrText;
    }
    return kAttrRowList;
}

std::vector<std::string> AttrRowChoices(std::string_view values) {
    std::vector<std::string> choices;
    size_t start = 0;
    for (size_t bar = values.find('|'); bar != std::string_view::npos;
         bar = values.find('|', start)) {
        choices.emplace_back(values.substr(start, bar - start));
        start = bar + 1;
    }
    return choices;
}

int AttrChoiceToSelect(const std::vector<std::string>& choices, std::string_view value, int kind) {
    if (kind != kAttrRowList)
        return -1;
    for (size_t i = 0; i < choices.size(); ++i) {
        if (SameIgnoringCase(choices[i], value))
            return static_cast<int>(i);
    }
    return -1;
}

std::string AttrTitleText(std::string_view name) {
    if (name.empty())
        return {};
    std::string title(name);
    if (const size_t mark = title.find(kPlaceholderChar); mark != std::string::npos)
        title.erase(mark, 1);
    title += ' ';
    return title;
}

int ScaleAttrDivider(int divider, int newWidth, int previousWidth) {
    if (previousWidth == 0)
        return divider;
    // The product is formed in 64 bits because two large int values could overflow before the
    // division.
    return static_cast<int>(static_cast<int64_t>(divider) * newWidth / previousWidth);
}

int DescriptionIndent(int titleWidth, int viewWidth, int blankWidth) {
    if (blankWidth <= 0)
        return 0;
    // A title of 130 in a view of 100 with blanks of 8 counts as 100 and gives 13.
    return DivideRoundingUp(titleWidth >= viewWidth ? viewWidth : titleWidth, blankWidth);
}

std::vector<std::pair<size_t, size_t>> BreakDescription(
    std::string_view text, int maxWidth, const std::function<int(std::string_view)>& measure) {
    std::vector<std::pair<size_t, size_t>> lines;
    if (text.empty())
        return lines;
    constexpr size_t kNone = std::string_view::npos;
    size_t begin = 0;
    // The first line's leading blanks stay with its first word.
    size_t searchFrom = std::min(text.find_first_not_of(' '), text.size());
    // With one unit per character and maxWidth 5, "aa bb cc" measures 2 at the first blank and
    // goes on, measures exactly 5 at the second and ends there: the lines are [0, 5) and [6, 8).
    for (;;) {
        size_t lastFit = kNone;
        size_t end = kNone;
        bool last = false;
        for (size_t from = searchFrom;;) {
            size_t candidate = text.find(' ', from);
            const bool atEnd = candidate == kNone;
            if (atEnd)
                candidate = text.size();
            const int width = measure(text.substr(begin, candidate - begin));
            if (width < maxWidth && !atEnd) {
                lastFit = candidate;
                from = candidate + 1;
                continue;
            }
            // Going back to the last blank that fitted leaves last false, even when the too wide
            // candidate was the end of the text, so the remaining word gets another pass.
            if (width > maxWidth && lastFit != kNone) {
                end = lastFit;
                break;
            }
            // It fits, fits exactly, or is a word too wide for any line: then it gets a line of
            // its own, where waiting for a candidate that fits would never end.
            end = candidate;
            last = atEnd;
            break;
        }
        lines.emplace_back(begin, end);
        if (last)
            return lines;
        // Skips the blank at end. If that blank closes the text, begin equals its size, which
        // substr still accepts, and the next pass adds an empty last line.
        begin = end + 1;
        searchFrom = begin;
    }
}

}  // namespace corvane::texteditor
