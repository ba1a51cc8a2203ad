/*
 * Prepares text for drawing in separate passes that share no state: dropping mnemonic marks,
 * expanding tabs, splitting into lines and shortening with dots. The shortening functions build
 * the whole candidate string, dots included, and let LongestFitting search for the longest one
 * that the caller's measure accepts. PathEllipsis hands over to EndEllipsis when there is no
 * separator or when even the last component is too wide. Columns, indexes and cuts count bytes.
 */
#include "platform/win32/text_layout.h"

#include <algorithm>

namespace corvane::gdi {

namespace {

constexpr std::string_view kEllipsis = "...";

}  // namespace

std::string StripPrefixes(std::string_view text, int* mnemonic) {
    std::string out;
    int mark = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // The pair is tested first and its second '&' skipped, or that one would be taken for
            // a prefix of its own: "A&&B" gives "A&B" and no mnemonic.
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
                continue;
            }
            // The mark is the length of the output so far, which is where the next character
            // lands: "Save &As" gives "Save As" and 5. A '&' at the very end is dropped and marks
            // nothing.
            if (i + 1 < text.size()) {
                mark = static_cast<int>(out.size());
            }
            continue;
        }
        out += text[i];
    }
    if (mnemonic) {
        *mnemonic = mark;
    }
    return out;
}

std::string ExpandTabs(std::string_view text, int tabChars) {
    if (tabChars <= 0) {
        tabChars = 8;
    }
    std::string out;
    int column = 0;
    for (char c : text) {
        if (c == '\t') {
            // With 8 columns, a tab at column 3 gives 5 blanks and one at column 8 gives 8, so a
            // tab is at least one blank wide.
            const int spaces = tabChars - column % tabChars;
            out.append(static_cast<size_t>(spaces), ' ');
            column += spaces;
            continue;
        }
        out += c;
        column = (c == '\r' || c == '\n') ? 0 : column + 1;
    }
    return out;
}

std::vector<std::string> BreakLines(std::string_view text, int width, bool wordBreak,
                                    bool breakWords, const MeasureFn& measure) {
    std::vector<std::string> hard;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            hard.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            continue;
        }
        current += c;
    }
    // What follows the last break is a line too, even when empty: "a\n" gives "a" and "", and
    // empty text gives one empty line.
    hard.push_back(current);
    if (!wordBreak) {
        return hard;
    }

    std::vector<std::string> lines;
    for (const std::string& line : hard) {
        std::string_view rest(line);
        const size_t before = lines.size();
        while (!rest.empty() && measure(rest) > width) {
            // The longest start that fits, then the last blank within it (or just after it).
            size_t fit = 0;
            while (fit < rest.size() && measure(rest.substr(0, fit + 1)) <= width) {
                ++fit;
            }
            size_t cut = std::string_view::npos;
            // Starting at fit, one past the fitting part, lets "ab cd" in a two-character width
            // break at the blank after "ab".
            for (size_t i = std::min(fit, rest.size() - 1); i > 0; --i) {
                if (rest[i] == ' ') {
                    cut = i;
                    break;
                }
            }
            if (cut == std::string_view::npos) {
                if (breakWords) {
                    // At least one byte is taken even when none fits; otherwise the loop would
                    // never end.
                    cut = fit > 0 ? fit : 1;
                    lines.emplace_back(rest.substr(0, cut));
                    rest.remove_prefix(cut);
                    continue;
                }
                // A word longer than the line stays whole.
                cut = rest.find(' ');
                if (cut == std::string_view::npos) {
                    break;
                }
            }
            std::string_view head = rest.substr(0, cut);
            while (!head.empty() && head.back() == ' ') {
                head.remove_suffix(1);
            }
            lines.emplace_back(head);
            rest.remove_prefix(cut);
            while (!rest.empty() && rest.front() == ' ') {
                rest.remove_prefix(1);
            }
        }
        // An empty source line still yields one empty line, but a line whose remainder was only
        // blanks dropped at a break adds nothing more.
        if (!rest.empty() || lines.size() == before) {
            lines.emplace_back(rest);
        }
    }
    return lines;
}

std::string EndEllipsis(std::string_view text, int width, const MeasureFn& measure) {
    if (measure(text) <= width) {
        return std::string(text);
    }
    auto candidate = [&](size_t n) {
        std::string shown(text.substr(0, n));
        shown += kEllipsis;
        return shown;
    };
    // The full text is known to be too wide, so at least one character goes. At 10 pixels a
    // character, "abcdefgh" in 60 pixels gives n = 3, "abc...".
    const size_t n = LongestFitting(text.empty() ? 0 : text.size() - 1,
                                    [&](size_t count) { return measure(candidate(count)) <= width; });
    if (n != std::string_view::npos) {
        return candidate(n);
    }
    // Not even "..." fits: as many dots as do.
    std::string dots(kEllipsis);
    while (!dots.empty() && measure(dots) > width) {
        dots.pop_back();
    }
    return dots;
}

std::string PathEllipsis(std::string_view text, int width, const MeasureFn& measure) {
    if (measure(text) <= width) {
        return std::string(text);
    }
    const size_t sep = text.find_last_of("\\/");
    if (sep == std::string_view::npos) {
        return EndEllipsis(text, width, measure);
    }
    const std::string_view tail = text.substr(sep);
    auto candidate = [&](size_t n) {
        std::string shown(text.substr(0, n));
        shown += kEllipsis;
        shown += tail;
        return shown;
    };
    // The tail keeps its separator, and at least the character before it is left out. At 10 pixels
    // a character, "C:\dir\file.txt" in 140 pixels becomes "C:...\file.txt".
    const size_t n = LongestFitting(sep == 0 ? 0 : sep - 1,
                                    [&](size_t count) { return measure(candidate(count)) <= width; });
    if (n != std::string_view::npos) {
        return candidate(n);
    }
    std::string shortest(kEllipsis);
    shortest += tail;
    return EndEllipsis(shortest, width, measure);
}

}  // namespace corvane::gdi
