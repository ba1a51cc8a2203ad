/*
 * Checks the runtime's conversions between text and currency, dates, integers, booleans and reals,
 * against fixed tables and against Python. For the Python checks, inputs go one per line through
 * RunPython and its output lines are matched back by index, so both directions of a conversion
 * share one list in a fixed order. The writing helpers free the BSTR they receive through Take;
 * the parsing helpers zero their output and hand back the HRESULT, so failures can be tested too.
 * The last test repeats round trips under a changed process locale.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "com_test_support.h"

namespace conversions_test {
namespace {

using corvane::test::Wide;

// The text of a result, freed; "" when there is none.
std::string Take(BSTR string) {
    // SysStringLen gives 0 for null, so the loop is then skipped. Each unit is cut to one char,
    // which is enough for the ASCII numbers, dates and words written here.
    std::string text;
    for (UINT i = 0; i < SysStringLen(string); ++i) {
        text.push_back(static_cast<char>(string[i]));
    }
    SysFreeString(string);
    return text;
}

// Units are ten-thousandths, so 12345678 is written as 1234.5678. The check is an EXPECT because a
// fatal gtest assertion cannot be used in a function that returns a value.
std::string CurrencyText(int64_t units) {
    CY value;
    value.int64 = units;
    BSTR text = nullptr;
    EXPECT_EQ(VarBstrFromCy(value, LOCALE_USER_DEFAULT, 0, &text), S_OK);
    return Take(text);
}

std::string DateText(DATE value, ULONG flags = 0) {
    BSTR text = nullptr;
    EXPECT_EQ(VarBstrFromDate(value, LOCALE_USER_DEFAULT, flags, &text), S_OK) << value;
    return Take(text);
}

HRESULT ParseCurrency(const std::string& text, int64_t* units) {
    CY value;
    value.int64 = 0;
    const HRESULT result = VarCyFromStr(Wide(text).c_str(), LOCALE_USER_DEFAULT, 0, &value);
    *units = value.int64;
    return result;
}

HRESULT ParseDate(const std::string& text, DATE* value, ULONG flags = 0) {
    *value = 0;
    return VarDateFromStr(Wide(text).c_str(), LOCALE_USER_DEFAULT, flags, value);
}

// The output lines of a python script fed the input lines.
std::vector<std::string> RunPython(const std::string& script, const std::vector<std::string>& in) {
    const std::string folder = corvane::test::MakeTempDir("conversions");
    std::string input;
    for (const std::string& line : in) {
        input += line + "\n";
    }
    EXPECT_TRUE(corvane::test::WriteFile(folder + "/check.py", script));
    EXPECT_TRUE(corvane::test::WriteFile(folder + "/input.txt", input));
    const std::string command =
        std::string(corvane::test::kPython) + " " + folder + "/check.py < " + folder + "/input.txt";
    // The pipe carries standard output alone; a Python traceback goes to the test's own error
    // stream.
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    char chunk[256];
    // A line longer than the chunk arrives in pieces that simply join up, since the split into
    // lines comes later.
    while (pipe != nullptr && std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        output += chunk;
    }
    // pclose returns the script's exit status, so a Python error fails the test here; -1 stands
    // for a pipe that did not open.
    EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0) << output;
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines.size(), in.size()) << output;
    // Callers index the result by input position. If the script stops early, the missing lines
    // become empty texts that fail their comparisons instead of being read out of bounds.
    lines.resize(in.size());
    return lines;
}

// from_chars ignores the locale and recovers the exact double that Python's repr wrote. Text that
// does not parse leaves NaN, which equals nothing, so the caller's comparison fails.
double Number(const std::string& text) {
    double value = std::nan("");
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

TEST(Currency, TextsAgreeWithPythonDecimal) {
    ASSERT_TRUE(corvane::test::HavePython());
    // "text ..." reads a number as 1/10000 units, halves to even; "units ..." writes units.
    const char* script =
        "import sys\n"
        "from decimal import Decimal, ROUND_HALF_EVEN, getcontext\n"
        "getcontext().prec = 100\n"
        "for line in sys.stdin:\n"
        "    kind, value = line.split()\n"
        "    if kind == 'text':\n"
        "        units = (Decimal(value) * 10000).quantize(Decimal(1), ROUND_HALF_EVEN)\n"
        "        print(int(units) if -2**63 <= units < 2**63 else 'overflow')\n"
        "    else:\n"
        "        text = format(Decimal(int(value)).scaleb(-4), 'f')\n"
        "        print(text.rstrip('0').rstrip('.') if '.' in text else text)\n";
    // Ties go to the even unit: 0.00015 is 1.5 units and gives 2, 0.00025 is 2.5 and also gives 2,
    // but 0.000250001 is past the tie and gives 3. The range is tested after rounding:
    // -922337203685477.58085 lies half a unit below the minimum and ties back onto it, while
    // -922337203685477.58095 ties away to a unit out of range and overflows.
    const std::vector<std::string> texts = {"1234.5678",
                                            "-0.00005",
                                            "0.00015",
                                            "0.00025",
                                            "0.000250001",
                                            "-0.00035",
                                            "12.34565",
                                            "+7",
                                            "1e3",
                                            "-2.5E-3",
                                            "0.1e-2",
                                            "00012.3400",
                                            "1e-100",
                                            ".5",
                                            "5.",
                                            "922337203685477.5807",
                                            "922337203685477.5808",
                                            "-922337203685477.5808",
                                            "-922337203685477.58085",
                                            "-922337203685477.58095",
                                            "922337203685477.58074999",
                                            "1e15",
                                            "-1e15"};
    // Trailing zeros and a bare point are dropped, so 10000 reads 1 and -5000 reads -0.5. The
    // int64 minimum has no positive counterpart, so code that negates before writing digits would
    // break on it.
    const std::vector<int64_t> units = {0,
                                        1,
                                        -1,
                                        10000,
                                        -5000,
                                        12345678,
                                        123450000,
                                        -100,
                                        std::numeric_limits<int64_t>::max(),
                                        std::numeric_limits<int64_t>::min()};
    std::vector<std::string> input;
    // The first word picks the script's branch. The script unpacks exactly two fields per line, so
    // these texts must hold no blanks.
    for (const std::string& text : texts) {
        input.push_back("text " + text);
    }
    for (const int64_t value : units) {
        input.push_back("units " + std::to_string(value));
    }
    const std::vector<std::string> expected = RunPython(script, input);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        int64_t parsed = 0;
        const HRESULT result = ParseCurrency(texts[i], &parsed);
        if (expected[i] == "overflow") {
            EXPECT_EQ(result, DISP_E_OVERFLOW);
        } else {
            ASSERT_EQ(result, S_OK);
            EXPECT_EQ(std::to_string(parsed), expected[i]);
        }
    }
    for (size_t i = 0; i < units.size(); ++i) {
        // The answers for units follow those for texts in the output, hence the offset.
        const std::string& text = expected[texts.size() + i];
        EXPECT_EQ(CurrencyText(units[i]), text);
        // Four decimals hold any currency value exactly, so parsing the text again must restore
        // the same units.
        int64_t back = 0;
        ASSERT_EQ(ParseCurrency(text, &back), S_OK) << text;
        EXPECT_EQ(back, units[i]);
    }
}

TEST(Currency, TextsThatAreNotNumbersAndDoubles) {
    // Blank input, grouping commas, currency signs, hex and the names of special values are all
    // refused, as is an exponent without digits. The last literal is split in two because a hex
    // escape would otherwise take the 5 as one more digit.
    for (const char* text : {"", "  ", "abc", "1.2.3", "1,5", "1e", "1e+", "$5", "--1", "1 2",
                             "0x10", "inf", "nan", ".", "+",
                             "\xa3"
                             "5"}) {
        int64_t units = 0;
        EXPECT_EQ(ParseCurrency(text, &units), DISP_E_TYPEMISMATCH) << text;
    }
    // U+0663 is a decimal digit in Unicode but not in ASCII, so it does not count as part of a
    // number. Wide builds from single bytes and could not produce it, hence the array with its own
    // terminator.
    const char16_t nonAscii[] = {u'1', u'\u0663', 0};
    CY value;
    EXPECT_EQ(VarCyFromStr(nonAscii, LOCALE_USER_DEFAULT, 0, &value), DISP_E_TYPEMISMATCH);

    struct Case {
        double value;
        HRESULT result;
        int64_t units;
    };
    // The largest currency value is 922337203685477.5807, so 922337203685477.6 is just too big,
    // while -1e14 becomes -1e18 units and fits. NaN and infinity report overflow, not a type
    // mismatch.
    const Case cases[] = {
        {1234.5678, S_OK, 12345678},         {-0.25, S_OK, -2500},
        {-1e14, S_OK, -1000000000000000000}, {922337203685477.6, DISP_E_OVERFLOW, 0},
        {std::nan(""), DISP_E_OVERFLOW, 0},  {HUGE_VAL, DISP_E_OVERFLOW, 0},
    };
    for (const Case& c : cases) {
        value.int64 = 0;
        EXPECT_EQ(VarCyFromR8(c.value, &value), c.result) << c.value;
        if (c.result == S_OK) {
            EXPECT_EQ(value.int64, c.units) << c.value;
        }
    }
    value.int64 = 12345678;
    double real = 0;
    ASSERT_EQ(VarR8FromCy(value, &real), S_OK);
    // Exact equality holds because 12345678 / 10000 rounds to the same double as the literal.
    EXPECT_EQ(real, 1234.5678);
}

// Dates as python's datetime counts them from 1899-12-30, with the fraction of a negative
// date counting forward from the start of its day.
constexpr const char* kDateScript =
    "import sys\n"
    "from datetime import datetime, timedelta\n"
    "base = datetime(1899, 12, 30)\n"
    "for line in sys.stdin:\n"
    "    fields = line.split()\n"
    "    if fields[0] == 'value':\n"
    "        y, mo, d, h, mi, s = map(int, fields[1:])\n"
    "        days = (datetime(y, mo, d) - base).days\n"
    "        time = (h * 3600 + mi * 60 + s) / 86400\n"
    "        print(repr(days + time if days >= 0 else days - time))\n"
    "    else:\n"
    "        v = float(fields[1])\n"
    "        whole = int(v)\n"
    "        moment = base + timedelta(days=whole, seconds=round(abs(v - whole) * 86400))\n"
    "        text = moment.isoformat(sep=' ')\n"
    "        print(text[:10] if text.endswith(' 00:00:00') else text)\n";

// The sign belongs to the day, not to the time: 1899-12-29 06:00 is day -1 and a quarter, stored
// as -1.25, where plain arithmetic would give -0.75. Going back, the script's int() cuts toward
// zero, so -1.25 splits into day -1 and 0.25 of a day forward.
TEST(Date, AgreesWithPythonDatetimeBothWays) {
    ASSERT_TRUE(corvane::test::HavePython());
    struct Moment {
        int year, month, day, hour, minute, second;
    };
    const Moment moments[] = {
        {1899, 12, 30, 0, 0, 0},    {1899, 12, 29, 6, 0, 0},   {1899, 12, 30, 18, 0, 0},
        {1900, 1, 1, 12, 0, 0},     {100, 1, 1, 0, 0, 0},      {100, 1, 1, 23, 59, 59},
        {9999, 12, 31, 23, 59, 59}, {2024, 2, 29, 13, 45, 30}, {1800, 6, 15, 18, 30, 0},
        {1600, 2, 29, 0, 0, 1},     {2000, 1, 2, 3, 4, 0},
    };
    // Time is rounded to whole seconds and may carry into the next day: -1.9999999 is 86399.99
    // seconds into day -1 and becomes midnight of 1899-12-30, while 36526.99999 is 86399.14
    // seconds in and stays at 23:59:59. Day 0 has no sign, so -0.5 is its noon, just like 0.5.
    const double values[] = {
        0,         1.5,         -1.25,      -0.5,           2.75,   -657434, -657434.75,
        2958465.5, 36526.99999, -1.9999999, 45351.57326389, -700.1, 1e-7};
    std::vector<std::string> input;
    for (const Moment& m : moments) {
        char line[64];
        std::snprintf(line, sizeof line, "value %d %d %d %d %d %d", m.year, m.month, m.day, m.hour,
                      m.minute, m.second);
        input.push_back(line);
    }
    for (const double value : values) {
        char line[64];
        // Seventeen significant digits identify a double exactly, so Python works on the same
        // value as the runtime.
        std::snprintf(line, sizeof line, "text %.17g", value);
        input.push_back(line);
    }
    const std::vector<std::string> expected = RunPython(kDateScript, input);

    for (size_t i = 0; i < std::size(moments); ++i) {
        const Moment& m = moments[i];
        const double value = Number(expected[i]);
        char iso[32];
        std::snprintf(iso, sizeof iso, "%04d-%02d-%02d %02d:%02d:%02d", m.year, m.month, m.day,
                      m.hour, m.minute, m.second);
        char american[32];
        // Month, day and hour go without leading zeros here, so the parser must take one digit as
        // well as two; the year keeps four.
        std::snprintf(american, sizeof american, "%d/%d/%04d %d:%02d:%02d", m.month, m.day, m.year,
                      m.hour, m.minute, m.second);
        for (const char* text : {iso, american}) {
            DATE parsed = 0;
            ASSERT_EQ(ParseDate(text, &parsed), S_OK) << text;
            EXPECT_DOUBLE_EQ(parsed, value) << text;
        }
        // Parsing accepts an explicit 00:00:00, but writing drops it, so a midnight value is
        // expected as the first ten characters of the ISO text.
        const bool midnight = m.hour == 0 && m.minute == 0 && m.second == 0;
        EXPECT_EQ(DateText(value), midnight ? std::string(iso, 10) : std::string(iso));
    }
    for (size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(DateText(values[i]), expected[std::size(moments) + i]) << values[i];
    }
}

TEST(Date, FormsFlagsAndLimits) {
    struct Parse {
        const char* text;
        ULONG flags;
        HRESULT result;
        double value;
    };
    // A well-formed date before year 100 overflows, while an impossible one, such as 29 February
    // in 1900, which was no leap year, is a type mismatch. A time alone falls on day 0: 12:30 is
    // 750 of 1440 minutes, and 3:04 adds 184 minutes to day 36527. The flags keep one part: the
    // date of 1899-12-29 06:00:00 is -1, and the time of 2024-02-29 12:00 is 0.5. Two-digit years
    // and bare day numbers are refused.
    const Parse parses[] = {
        {"2024-02-29", 0, S_OK, 45351},
        {"  2/29/2024  ", 0, S_OK, 45351},
        {"2024-02-29 13:45:30", VAR_DATEVALUEONLY, S_OK, 45351},
        {"2024-02-29 12:00", VAR_TIMEVALUEONLY, S_OK, 0.5},
        {"1899-12-29 06:00:00", VAR_DATEVALUEONLY, S_OK, -1},
        {"12:30", 0, S_OK, 750.0 / 1440},
        {"1/2/2000 3:04", 0, S_OK, 36527 + 184.0 / 1440},
        {"0099-12-31", 0, DISP_E_OVERFLOW, 0},
        {"2023-02-29", 0, DISP_E_TYPEMISMATCH, 0},
        {"1900-02-29", 0, DISP_E_TYPEMISMATCH, 0},
        {"2024-13-01", 0, DISP_E_TYPEMISMATCH, 0},
        {"2024-00-10", 0, DISP_E_TYPEMISMATCH, 0},
        {"2024-04-31", 0, DISP_E_TYPEMISMATCH, 0},
        {"24:00", 0, DISP_E_TYPEMISMATCH, 0},
        {"12:60", 0, DISP_E_TYPEMISMATCH, 0},
        {"2024-01-01 12:00:60", 0, DISP_E_TYPEMISMATCH, 0},
        {"2024-01-01x", 0, DISP_E_TYPEMISMATCH, 0},
        {"2024-01-0112:00", 0, DISP_E_TYPEMISMATCH, 0},
        {"1/2/24", 0, DISP_E_TYPEMISMATCH, 0},
        {"45351", 0, DISP_E_TYPEMISMATCH, 0},
        {"", 0, DISP_E_TYPEMISMATCH, 0},
        {"tomorrow", 0, DISP_E_TYPEMISMATCH, 0},
    };
    for (const Parse& p : parses) {
        DATE value = 0;
        EXPECT_EQ(ParseDate(p.text, &value, p.flags), p.result) << p.text;
        if (p.result == S_OK) {
            EXPECT_DOUBLE_EQ(value, p.value) << p.text;
        }
    }

    EXPECT_EQ(DateText(45351.5, VAR_DATEVALUEONLY), "2024-02-29");
    EXPECT_EQ(DateText(45351.5, VAR_TIMEVALUEONLY), "12:00:00");
    // The size of the fraction gives the time whatever the sign, so -1.25 is 06:00:00.
    EXPECT_EQ(DateText(-1.25, VAR_TIMEVALUEONLY), "06:00:00");
    // With the time alone asked for, midnight is written out, since dropping it would leave
    // nothing.
    EXPECT_EQ(DateText(45351, VAR_TIMEVALUEONLY), "00:00:00");
    // Days run from -657434 to 2958465. The value 2958465.9999999 is still below the next day, but
    // rounding to seconds carries it into year 10000, so it is refused too. A refusal must leave
    // the output null.
    for (const double outside : {-657435.0, 2958466.0, 2958465.9999999, std::nan("")}) {
        BSTR text = nullptr;
        EXPECT_EQ(VarBstrFromDate(outside, LOCALE_USER_DEFAULT, 0, &text), E_INVALIDARG) << outside;
        EXPECT_EQ(text, nullptr);
    }
}

TEST(NumberText, IntegersBooleansAndShortestReals) {
    const LCID lcid = LOCALE_USER_DEFAULT;
    BSTR text = nullptr;
    // Integer types are tried at their limits, where a detour through a narrower or wrongly signed
    // type shows: 255 would turn into -1. Take frees each text before the variable is used again.
    ASSERT_EQ(VarBstrFromI1(static_cast<CHAR>(-128), lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "-128");
    ASSERT_EQ(VarBstrFromUI1(255, lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "255");
    ASSERT_EQ(VarBstrFromI2(-32768, lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "-32768");
    ASSERT_EQ(VarBstrFromUI2(65535, lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "65535");
    ASSERT_EQ(VarBstrFromI4(std::numeric_limits<LONG>::min(), lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "-2147483648");
    ASSERT_EQ(VarBstrFromUI4(4294967295u, lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "4294967295");
    ASSERT_EQ(VarBstrFromI8(std::numeric_limits<LONGLONG>::min(), lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "-9223372036854775808");
    ASSERT_EQ(VarBstrFromUI8(std::numeric_limits<ULONGLONG>::max(), lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "18446744073709551615");
    ASSERT_EQ(VarBstrFromInt(-7, lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "-7");
    ASSERT_EQ(VarBstrFromUInt(7, lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "7");
    ASSERT_EQ(VarBstrFromBool(VARIANT_TRUE, lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "True");
    ASSERT_EQ(VarBstrFromBool(VARIANT_FALSE, lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "False");

    struct Real {
        double value;
        const char* text;
    };
    // The digits are the fewest that read back as the same double, so 1/3 takes sixteen threes.
    // Very large and very small values switch to an exponent with a sign and at least two digits,
    // as in 1E-07; 5e-324, the smallest positive double, needs three.
    const Real reals[] = {{0.1, "0.1"},
                          {-1234.5678, "-1234.5678"},
                          {1.0 / 3, "0.3333333333333333"},
                          {1e20, "1E+20"},
                          {1e-7, "1E-07"},
                          {123456789, "123456789"},
                          {0, "0"},
                          {5e-324, "5E-324"}};
    for (const Real& r : reals) {
        ASSERT_EQ(VarBstrFromR8(r.value, lcid, 0, &text), S_OK);
        EXPECT_EQ(Take(text), r.text);
    }
    // The digits must be chosen at float precision: 0.1f widened to double first would be written
    // 0.10000000149011612.
    ASSERT_EQ(VarBstrFromR4(0.1f, lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "0.1");
    ASSERT_EQ(VarBstrFromR4(16777216.0f, lcid, 0, &text), S_OK);
    EXPECT_EQ(Take(text), "16777216");
}

// Puts the process locale back when a test ends.
class LocaleScope {
public:
    // A null name only queries the locale. The returned text may be overwritten by later setlocale
    // calls, so it is copied at once.
    LocaleScope() : saved_(std::setlocale(LC_ALL, nullptr)) {}
    // Running in the destructor restores the locale even when an ASSERT leaves the test early.
    ~LocaleScope() { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

// Whatever the process locale, texts read and write one form.
TEST(NumberText, RoundTripsIgnoreTheProcessLocale) {
    const LocaleScope scope;
    const char* chosen = nullptr;
    // The German, French and Russian locales write a decimal comma, which would show up in any
    // conversion that follows the process locale. The first one installed is used; the standard
    // guarantees "C", so the list cannot run out.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8", "C"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    ASSERT_NE(chosen, nullptr);
    SCOPED_TRACE(chosen);

    // These texts are already in the form the runtime writes, without trailing zeros or a midnight
    // time, so the round trip must return them unchanged.
    for (const char* text : {"-1234.5678", "0.0001", "922337203685477.5807", "7"}) {
        int64_t units = 0;
        ASSERT_EQ(ParseCurrency(text, &units), S_OK) << text;
        EXPECT_EQ(CurrencyText(units), text);
    }
    for (const char* text : {"2024-02-29 13:45:30", "0100-01-01", "1899-12-29 06:00:00"}) {
        DATE value = 0;
        ASSERT_EQ(ParseDate(text, &value), S_OK) << text;
        EXPECT_EQ(DateText(value), text);
    }
    for (const double value : {0.1, -1234.5678, 1e-300, 6.02214076e23, 2.5}) {
        VARIANT source;
        source.vt = VT_BSTR;
        // The new string is stored straight in the variant, which owns it from here on;
        // VariantClear below frees it.
        ASSERT_EQ(VarBstrFromR8(value, LOCALE_USER_DEFAULT, 0, &source.bstrVal), S_OK);
        VARIANT back;
        // VariantChangeType clears its destination before storing the result, so back has to be a
        // valid empty variant first.
        VariantInit(&back);
        EXPECT_EQ(VariantChangeType(&back, &source, 0, VT_R8), S_OK) << value;
        // The shortest text still identifies one double, so the comparison is exact, with no
        // tolerance.
        EXPECT_EQ(back.dblVal, value);
        VariantClear(&source);
    }
}

}  // namespace
}  // namespace conversions_test
