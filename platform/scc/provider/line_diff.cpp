/*
 * Compares two texts line by line and returns the differences as unified-style hunks without
 * context lines. Equal lines at both ends are matched first, so the quadratic table is needed only
 * for the middle. Both steps record their matches in two keep flags per line pair, and the final
 * walk turns each run of unflagged lines into one hunk. Equal texts give an empty result.
 */
#include "platform/scc/provider/line_diff.h"

#include <cstdio>

#include <algorithm>
#include <cstdint>

namespace corvane::scc {

namespace {

// Above this many table cells the changed middle is shown as replaced as a whole, rather than
// spend memory on the longest common subsequence.
constexpr size_t kMaxTableCells = 4'000'000;

// A final newline ends the last line and adds no empty one: "a\n\nb\n" gives "a", "", "b", and
// empty text gives no lines. A '\r' stays in the line and takes part in comparisons.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Marks the lines of a[from..toA) and b[from..toB) that belong to a longest common subsequence.
void MarkCommon(const std::vector<std::string>& a, const std::vector<std::string>& b, size_t from,
                size_t toA, size_t toB, std::vector<bool>* keepA, std::vector<bool>* keepB) {
    size_t n = toA - from;
    size_t m = toB - from;
    if (n == 0 || m == 0 || n * m > kMaxTableCells) {
        return;
    }
    // common[i][j]: length of the longest common subsequence of a[from+i..] and b[from+j..].
    std::vector<uint32_t> common((n + 1) * (m + 1), 0);
    auto at = [m](size_t i, size_t j) { return i * (m + 1) + j; };
    // Filled from the end because each cell reads its neighbours at i + 1 and j + 1; the extra row
    // and column stay zero as the base case.
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            common[at(i, j)] = a[from + i] == b[from + j]
                                   ? common[at(i + 1, j + 1)] + 1
                                   : std::max(common[at(i + 1, j)], common[at(i, j + 1)]);
        }
    }
    size_t i = 0;
    size_t j = 0;
    while (i < n && j < m) {
        if (a[from + i] == b[from + j]) {
            (*keepA)[from + i++] = true;
            (*keepB)[from + j++] = true;
        } else if (common[at(i + 1, j)] >= common[at(i, j + 1)]) {
            // On a tie the line of a is skipped first.
            ++i;
        } else {
            ++j;
        }
    }
}

std::string Decimal(size_t number) {
    char text[24];
    snprintf(text, sizeof(text), "%zu", number);
    return text;
}

// Drops the '\r' for output only, so lines differing just in that ending appear as a removal and
// an addition with the same text.
std::string Shown(const std::string& line) {
    return (!line.empty() && line.back() == '\r') ? line.substr(0, line.size() - 1) : line;
}

// "start,count" of a hunk side; an empty side names the line before it.
std::string Range(size_t first, size_t count) {
    // With first = 4, a count of 2 gives "5,2" and a count of 0 gives "4,0".
    return Decimal(count == 0 ? first : first + 1) + "," + Decimal(count);
}

}  // namespace

std::vector<std::string> DiffLines(const std::string& before, const std::string& after) {
    std::vector<std::string> a = SplitLines(before);
    std::vector<std::string> b = SplitLines(after);
    std::vector<bool> keepA(a.size(), false);
    std::vector<bool> keepB(b.size(), false);
    size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) {
        keepA[prefix] = keepB[prefix] = true;
        ++prefix;
    }
    size_t endA = a.size();
    size_t endB = b.size();
    // Stopping at prefix keeps a line from being matched twice: for "x\nx" against "x", the second
    // x of a stays unflagged.
    while (endA > prefix && endB > prefix && a[endA - 1] == b[endB - 1]) {
        keepA[--endA] = keepB[--endB] = true;
    }
    MarkCommon(a, b, prefix, endA, endB, &keepA, &keepB);

    std::vector<std::string> out;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() || j < b.size()) {
        // Flags are set in pairs and in order, so the k-th kept line of a matches the k-th of b,
        // and advancing both together keeps them aligned.
        if (i < a.size() && j < b.size() && keepA[i] && keepB[j]) {
            ++i;
            ++j;
            continue;
        }
        size_t startA = i;
        size_t startB = j;
        while (i < a.size() && !keepA[i]) {
            ++i;
        }
        while (j < b.size() && !keepB[j]) {
            ++j;
        }
        // "a\nb\nc" against "a\nx\nc" yields "@@ -2,1 +2,1 @@", "-b", "+x".
        out.push_back("@@ -" + Range(startA, i - startA) + " +" + Range(startB, j - startB) +
                      " @@");
        for (size_t k = startA; k < i; ++k) {
            out.push_back("-" + Shown(a[k]));
        }
        for (size_t k = startB; k < j; ++k) {
            out.push_back("+" + Shown(b[k]));
        }
    }
    return out;
}

}  // namespace corvane::scc
