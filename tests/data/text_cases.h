#pragma once
// The table of texts that the ODBC and JDBC data sources are checked with: what the databases'
// own programs (sqlite3, psql) write as UTF-8, and the Windows-1252 bytes the studio must read,
// with the number of characters that have no byte there. Also the small helpers that run those
// programs.
//
// Header-only; used from the test's own thread.

#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace corvane::test {

inline std::string Repeat(const std::string& piece, size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// One text of the table: what the database's own program writes (UTF-8), what the studio must
// read (Windows-1252 bytes), and how many characters had no byte.
struct TextCase {
    int id;
    const char* label;
    std::string utf8;  // unused for the NULL row
    bool null;
    std::string windows1252;
    size_t standIns;
};

inline constexpr size_t kEuroCount = 102400;  // a 100 KiB text in the studio's code page

inline const std::vector<TextCase>& TextCases() {
    static const std::vector<TextCase> cases = {
        {1, "ascii", "Plain ASCII, 42!", false, "Plain ASCII, 42!", 0},
        {2, "accents",
         "caf\xC3\xA9 \xE2\x82\xAC Stra\xC3\x9F"
         "e \xC5\x92uvre\xE2\x84\xA2",
         false,
         "caf\xE9 \x80 Stra\xDF"
         "e \x8Cuvre\x99",
         0},
        {3, "outside the code page",
         "\xD0\x96"
         "ar \xC4\x80",
         false, "?ar ?", 2},
        {4, "emoji", "ok \xF0\x9F\x98\x80!", false, "ok ?!", 1},
        {5, "empty", "", false, "", 0},
        {6, "NULL", "", true, "", 0},
        {7, "100 KiB of euro signs", Repeat("\xE2\x82\xAC", kEuroCount), false,
         std::string(kEuroCount, '\x80'), 0},
        // Longer than the first piece the driver is asked for, which ends inside a character.
        {8, "2 KiB of accents", Repeat("\xC3\xA9\xC3\xBC\xE2\x82\xAC\xC3\x9F", 512), false,
         Repeat("\xE9\xFC\x80\xDF", 512), 0},
        // Longer than the fetch buffer in UTF-8, not in the studio's code page.
        {9, "12,000 euro signs", Repeat("\xE2\x82\xAC", 12000), false, std::string(12000, '\x80'),
         0},
        // Longer than the fetch buffer, with characters outside the code page in the part a
        // cut keeps and in the part it leaves out.
        {10, "a stand-in past the fetch buffer", std::string(40000, 'a') + "\xD0\x96", false,
         std::string(40000, 'a') + "?", 1},
        {11, "stand-ins on both sides of the cut",
         "\xD0\x96" + std::string(40000, 'a') + "\xC4\x80", false,
         "?" + std::string(40000, 'a') + "?", 2},
    };
    return cases;
}

// The characters without a byte among the first `kept` of the text, which is what a fetch
// that cuts the value stores (no text of the table holds a '?' of its own).
inline size_t StandInsWithin(const TextCase& c, size_t kept) {
    size_t count = 0;
    for (size_t i = 0; i < c.windows1252.size() && i < kept; ++i) {
        count += c.windows1252[i] == '?' ? 1 : 0;
    }
    return count;
}

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

}  // namespace corvane::test
