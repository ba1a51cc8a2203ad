#pragma once
// The text rules of DrawText as pure functions over a width measure, so they are tested
// without a window: mnemonic prefixes, tab expansion, line breaking and the two ellipsis
// styles. Texts are Windows-1252 bytes; widths are in pixels of the measuring font.
//
// Thread-safe (pure functions).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::gdi {

using MeasureFn = std::function<int(std::string_view)>;

// The text without its '&' prefixes ("&&" stays one '&'); *mnemonic (when given) is the index
// in the result of the character after the last single '&', or -1.
std::string StripPrefixes(std::string_view text, int* mnemonic = nullptr);

// Tabs replaced by blanks up to the next multiple of tabChars columns (columns restart after
// each line break).
std::string ExpandTabs(std::string_view text, int tabChars = 8);

// The text's lines: CR LF, CR and LF each end a line. With wordBreak, a line wider than width
// is broken after its last blank that fits (the blanks at the break are dropped); a word wider
// than the line is broken between characters only when breakWords is set (DT_EDITCONTROL),
// otherwise it stays whole.
std::vector<std::string> BreakLines(std::string_view text, int width, bool wordBreak,
                                    bool breakWords, const MeasureFn& measure);

// The largest n in [0, limit] for which fits(n) holds, fits being true up to some n and false
// beyond (text widths grow with the text); npos when not even 0 fits. Halving keeps the
// measures few for texts of any length.
template <typename Fits>
size_t LongestFitting(size_t limit, Fits fits) {
    if (!fits(0))
        return std::string_view::npos;
    size_t low = 0;
    size_t high = limit;
    while (low < high) {
        const size_t mid = low + (high - low + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

// The longest start of the text that fits width with "..." after it (the text itself when it
// fits; "..." alone or less when nothing else fits).
std::string EndEllipsis(std::string_view text, int width, const MeasureFn& measure);

// For paths: keeps the last component (after the last '\' or '/') and as much of the start
// as fits, with "..." between them ("c:\a\...\file.txt"); when even "...\file" does not fit,
// that is shortened at its end.
std::string PathEllipsis(std::string_view text, int width, const MeasureFn& measure);

}  // namespace corvane::gdi
