// Date and time pictures over the C library's locale.

#include "platform/core/date_format.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/core/codepage.h"

namespace {

// One piece of a picture: a field (a letter repeated count times) or literal text.
struct Token {
    // With letter 0, text holds the literal and count is unused; otherwise letter and count
    // describe the field and text is empty.
    char letter = 0;  // 0: literal
    int count = 0;
    std::string text;
};

// Splits a picture into fields of the given letters and literal text. With "dMyg", the picture
// dd'th' MMM gives d twice, the literal "th " and M three times. A letter outside the set is
// literal, so the same parser serves dates and times.
std::vector<Token> Tokenize(const char* picture, const char* letters) {
    std::vector<Token> tokens;
    // Joins neighbouring literals into one token, because DropFields treats the single token
    // beside a field as its whole separator.
    auto literal = [&tokens](const std::string& text) {
        if (!tokens.empty() && tokens.back().letter == 0) {
            tokens.back().text += text;
        } else {
            tokens.push_back(Token{0, 0, text});
        }
    };
    for (const char* p = picture; *p;) {
        if (*p == '\'') {
            // Outside a quoted run, two quotes stand for one quote character.
            if (p[1] == '\'') {
                literal("'");
                p += 2;
                continue;
            }
            std::string quoted;
            // Inside a quoted run a doubled quote gives one quote and a single one ends the run.
            // Without a closing quote the run extends to the end of the picture.
            for (++p; *p; ++p) {
                if (*p == '\'') {
                    if (p[1] != '\'') {
                        ++p;
                        break;
                    }
                    ++p;
                }
                quoted += *p;
            }
            literal(quoted);
        } else if (std::strchr(letters, *p)) {
            Token field{*p, 0, {}};
            // The field letter is never NUL, so this loop also stops at the end of the picture.
            while (*p == field.letter) {
                ++field.count;
                ++p;
            }
            tokens.push_back(field);
        } else {
            literal(std::string(1, *p));
            ++p;
        }
    }
    return tokens;
}

// The locale the calls read: the invariant one is "C", any other the current locale.
locale_t LocaleOf(LCID lcid) {
    // The low 16 bits are the language identifier; the bits above, such as the sort order, are
    // ignored. A zero locale_t stands for the current locale throughout this code, and a non-zero
    // one means invariant.
    if ((lcid & 0xFFFF) != LOCALE_INVARIANT) {
        return locale_t(0);
    }
    // Created on the first invariant call and kept for the life of the process, so callers must
    // not free it.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

std::string RawLangInfo(nl_item item, locale_t locale) {
    // nl_langinfo_l needs a real locale object, so zero has to take the other call. The returned
    // storage may be overwritten by a later call; returning a std::string copies it at once.
    const char* text = locale == locale_t(0) ? nl_langinfo(item) : nl_langinfo_l(item, locale);
    return text ? text : "";
}

// Names in Windows-1252, whatever the locale's character set.
std::string LangInfo(nl_item item, locale_t locale) {
    const std::string text = RawLangInfo(item, locale);
    const std::string codeset = RawLangInfo(CODESET, locale);
    // A UTF-8 name is converted, so the é in a month name shrinks from two bytes to one; a
    // character without a byte becomes '?'. In other character sets the bytes pass through
    // unchanged.
    if (codeset == "UTF-8" || codeset == "utf8") {
        return Cp1252FromQString(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    return text;
}

// Appends a literal to a picture, quoted when it holds letters that would read as fields.
void AppendLiteral(std::string& picture, const std::string& text) {
    bool plain = true;
    for (char c : text) {
        // All ASCII letters count, not just field letters, since the date and time pictures use
        // different sets. Text such as ". " or "/" stays unquoted, and an empty text adds nothing.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'') {
            plain = false;
        }
    }
    if (plain) {
        picture += text;
        return;
    }
    picture += '\'';
    for (char c : text) {
        picture += c;
        // Doubled because a single quote would end the run: o'clock becomes 'o''clock'.
        if (c == '\'') {
            picture += '\'';
        }
    }
    picture += '\'';
}

// A strftime format as a picture (the locale's default formats are strftime formats).
std::string PictureOfStrftime(const std::string& format, locale_t locale, int depth = 0) {
    std::string picture;
    std::string literal;
    // Writes the pending literal before the field, which keeps the order and lets a run of literal
    // characters share one pair of quotes. The format "%d de %B" becomes dd' de 'MMMM.
    auto field = [&](const std::string& text) {
        AppendLiteral(picture, literal);
        literal.clear();
        picture += text;
    };
    for (size_t i = 0; i < format.size(); ++i) {
        // A lone % at the end has no conversion letter and is kept as text.
        if (format[i] != '%' || i + 1 == format.size()) {
            literal += format[i];
            continue;
        }
        char c = format[++i];
        // E and O ask for alternative eras or digits, which pictures cannot express, so %Ey is
        // treated as %y.
        if ((c == 'E' || c == 'O') && i + 1 < format.size()) {
            c = format[++i];
        }
        switch (c) {
            case 'd':
                field("dd");
                break;
            case 'e':
                // %e pads with a space; the nearest picture field is the unpadded day.
                field("d");
                break;
            case 'm':
                field("MM");
                break;
            case 'y':
                field("yy");
                break;
            case 'Y':
                field("yyyy");
                break;
            case 'b':
            case 'h':
                field("MMM");
                break;
            case 'B':
                field("MMMM");
                break;
            case 'a':
                field("ddd");
                break;
            case 'A':
                field("dddd");
                break;
            case 'D':
                field("MM/dd/yy");
                break;
            case 'F':
                field("yyyy-MM-dd");
                break;
            case 'H':
                field("HH");
                break;
            case 'k':
                field("H");
                break;
            case 'I':
                field("hh");
                break;
            case 'l':
                field("h");
                break;
            case 'M':
                field("mm");
                break;
            case 'S':
                field("ss");
                break;
            case 'p':
            case 'P':
                field("tt");
                break;
            case 'T':
                field("HH:mm:ss");
                break;
            case 'R':
                field("HH:mm");
                break;
            case 'r':
                // %r stands for the locale's own 12-hour format, which is translated by a nested
                // call. That format could itself contain %r, so at depth 1 a fixed picture ends
                // the recursion.
                field(depth == 0 ? PictureOfStrftime(RawLangInfo(T_FMT_AMPM, locale), locale, 1)
                                 : "hh:mm:ss tt");
                break;
            case 'n':
            case 't':
                // Newline and tab both become a space, so the result stays on one line.
                literal += ' ';
                break;
            case '%':
                literal += '%';
                break;
            default:
                break;  // time zones, week numbers: no picture letter
        }
    }
    // Text after the last field is still pending here.
    AppendLiteral(picture, literal);
    return picture;
}

bool IsLeap(int year) {
    // Century years are leap years just when divisible by 400: 2000 is one, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool ValidDate(const SYSTEMTIME& t) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked here before it indexes kDays below. The year limits are those of the
    // Windows system time, and wDayOfWeek is not examined.
    if (t.wYear < 1601 || t.wYear > 30827 || t.wMonth < 1 || t.wMonth > 12 || t.wDay < 1) {
        return false;
    }
    const int days = kDays[t.wMonth - 1] + (t.wMonth == 2 && IsLeap(t.wYear) ? 1 : 0);
    return t.wDay <= days;
}

bool ValidTime(const SYSTEMTIME& t) {
    return t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59 && t.wMilliseconds <= 999;
}

// 0 Sunday (Sakamoto's rule over the Gregorian calendar).
int WeekdayOf(int year, int month, int day) {
    static const int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the previous year, so the leap day affects the dates after
    // it. For 2024-02-29 the sum is 2023 + 505 - 20 + 5 + 3 + 29 = 2545, and 2545 % 7 = 4, a
    // Thursday.
    if (month < 3) {
        --year;
    }
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

std::string Number(int value, bool twoDigits) {
    char digits[16];
    std::snprintf(digits, sizeof digits, twoDigits ? "%02d" : "%d", value);
    return digits;
}

int Fail(LONG error) {
    // Returns 0 so that callers can record the error and leave in one statement; 0 is the failure
    // result of both format functions.
    SetLastError(static_cast<DWORD>(error));
    return 0;
}

// Copies a result out as Windows does: the length with the NUL; size 0 asks for it.
int CopyOut(const std::string& text, LPSTR buffer, int size) {
    // The NUL makes this at least 1, so an empty text is still distinct from the failure result 0.
    // A five-character text needs 6.
    const int needed = static_cast<int>(text.size()) + 1;
    if (size == 0) {
        return needed;
    }
    // A short buffer is left untouched rather than filled with part of the text.
    if (size < needed) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
    return needed;
}

SYSTEMTIME FromTm(const struct tm& tm, int milliseconds) {
    // A tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and
    // months from 1. Both number Sunday as 0.
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(tm.tm_year + 1900);
    t.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    t.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    t.wDay = static_cast<WORD>(tm.tm_mday);
    t.wHour = static_cast<WORD>(tm.tm_hour);
    t.wMinute = static_cast<WORD>(tm.tm_min);
    t.wSecond = static_cast<WORD>(tm.tm_sec);
    t.wMilliseconds = static_cast<WORD>(milliseconds);
    return t;
}

SYSTEMTIME Now(bool local) {
    timeval now{};
    // Seconds and milliseconds come from one clock reading; two readings could straddle a second
    // and disagree.
    gettimeofday(&now, nullptr);
    const time_t seconds = now.tv_sec;
    struct tm tm {};
    if (local) {
        localtime_r(&seconds, &tm);
    } else {
        gmtime_r(&seconds, &tm);
    }
    return FromTm(tm, static_cast<int>(now.tv_usec / 1000));
}

std::string FormatDate(const SYSTEMTIME& t, const char* picture, locale_t locale) {
    // Worked out from the date, so a wrong or unset wDayOfWeek in the caller's structure has no
    // effect. The date must already have passed ValidDate, because the month serves as an index.
    const int weekday = WeekdayOf(t.wYear, t.wMonth, t.wDay);
    std::string out;
    for (const Token& token : Tokenize(picture, "dMyg")) {
        switch (token.letter) {
            case 0:
                out += token.text;
                break;
            case 'd':
                if (token.count <= 2) {
                    out += Number(t.wDay, token.count == 2);
                } else {
                    // The day name constants are consecutive and start with Sunday, matching the
                    // weekday numbers. Three letters give the short name, four or more the full
                    // one.
                    out += LangInfo((token.count == 3 ? ABDAY_1 : DAY_1) + weekday, locale);
                }
                break;
            case 'M':
                if (token.count <= 2) {
                    out += Number(t.wMonth, token.count == 2);
                } else {
                    // The month constants are consecutive too, with January first, hence the - 1.
                    out += LangInfo((token.count == 3 ? ABMON_1 : MON_1) + t.wMonth - 1, locale);
                }
                break;
            case 'y':
                if (token.count <= 2) {
                    // 2005 gives "05" for yy and "5" for y; three or more letters give the whole
                    // year.
                    out += Number(t.wYear % 100, token.count == 2);
                } else {
                    out += Number(t.wYear, false);
                }
                break;
            default:
                // The one letter left in the set is g, the era, which has the same text in each
                // locale.
                out += "A.D.";
                break;
        }
    }
    return out;
}

// Leaves out the fields of `letters`, each with the separator before it (after it, for a
// field that comes first).
void DropFields(std::vector<Token>& tokens, const char* letters) {
    for (size_t i = 0; i < tokens.size();) {
        if (tokens[i].letter == 0 || !std::strchr(letters, tokens[i].letter)) {
            ++i;
            continue;
        }
        size_t from = i;
        size_t to = i + 1;
        // The separator before goes with the field when it follows something: dropping m and s
        // from HH:mm:ss removes ":mm", then ":ss", and leaves HH. A literal at index 0 opens the
        // picture and stays.
        if (from > 0 && tokens[from - 1].letter == 0) {
            const bool fieldBefore = from >= 2;
            if (fieldBefore) {
                --from;
            }
        }
        // A field at the very start takes the separator behind it instead, so dropping t from "tt
        // h:mm" leaves "h:mm" without a leading space.
        if (from == i && from == 0 && to < tokens.size() && tokens[to].letter == 0) {
            ++to;
        }
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                     tokens.begin() + static_cast<std::ptrdiff_t>(to));
        // The erase moved the next unexamined token to this index, so the scan resumes here
        // without skipping one.
        i = from;
    }
}

std::string FormatTime(const SYSTEMTIME& t, DWORD flags, const char* picture, locale_t locale) {
    std::vector<Token> tokens = Tokenize(picture, "hHmst");
    // Dropping minutes implies dropping seconds, so the seconds flag matters just when this one is
    // absent.
    if (flags & TIME_NOMINUTESORSECONDS) {
        DropFields(tokens, "ms");
    } else if (flags & TIME_NOSECONDS) {
        DropFields(tokens, "s");
    }
    if (flags & TIME_NOTIMEMARKER) {
        DropFields(tokens, "t");
    }
    std::string out;
    for (const Token& token : tokens) {
        const bool twoDigits = token.count >= 2;
        switch (token.letter) {
            case 0:
                out += token.text;
                break;
            case 'h':
                // Changes the h fields to 24-hour numbers; the marker is governed by its own flag
                // above.
                if (flags & TIME_FORCE24HOURFORMAT) {
                    out += Number(t.wHour, twoDigits);
                } else {
                    // The 12-hour clock has no 0: hours 0 and 12 show as 12, and 13 shows as 1.
                    out += Number(t.wHour % 12 == 0 ? 12 : t.wHour % 12, twoDigits);
                }
                break;
            case 'H':
                out += Number(t.wHour, twoDigits);
                break;
            case 'm':
                out += Number(t.wMinute, twoDigits);
                break;
            case 's':
                out += Number(t.wSecond, twoDigits);
                break;
            default: {
                const std::string marker = LangInfo(t.wHour < 12 ? AM_STR : PM_STR, locale);
                // A single t gives the first byte of the marker. Some locales have an empty
                // marker, for which substr(0, 1) is still valid and adds nothing.
                out += twoDigits ? marker : marker.substr(0, 1);
                break;
            }
        }
    }
    return out;
}

bool BadBuffer(LPSTR buffer, int size) {
    // A null buffer is accepted with size 0, the call that asks for the needed length.
    return size < 0 || (size > 0 && !buffer);
}

}  // namespace

void GetLocalTime(LPSYSTEMTIME time) {
    // A null pointer is ignored, and no error is set.
    if (time) {
        *time = Now(true);
    }
}

void GetSystemTime(LPSYSTEMTIME time) {
    if (time) {
        *time = Now(false);
    }
}

int GetDateFormat(LCID lcid, DWORD flags, const SYSTEMTIME* time, LPCSTR picture, LPSTR buffer,
                  int size) {
    if (BadBuffer(buffer, size)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const DWORD kinds = flags & (DATE_SHORTDATE | DATE_LONGDATE | DATE_YEARMONTH);
    // Clearing the lowest set bit leaves something when more than one kind is given: 3 & 2 is 2,
    // but 2 & 1 is 0. A caller's own picture excludes the kind flags altogether.
    if ((picture && kinds != 0) || (kinds & (kinds - 1)) != 0) {
        return Fail(ERROR_INVALID_FLAGS);
    }
    // A null time means the current local time, copied so that one reading serves the whole call.
    const SYSTEMTIME t = time ? *time : Now(true);
    if (!ValidDate(t)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const locale_t locale = LocaleOf(lcid);
    const bool invariant = locale != locale_t(0);
    std::string defaultPicture;
    if (!picture) {
        if (kinds == DATE_LONGDATE) {
            defaultPicture = invariant ? "dddd, dd MMMM yyyy" : "dddd, MMMM d, yyyy";
        } else if (kinds == DATE_YEARMONTH) {
            defaultPicture = "MMMM yyyy";
        } else {
            // With no kind flag this short form is the default. The current locale's format is in
            // strftime notation and has to be translated first.
            defaultPicture =
                invariant ? "MM/dd/yyyy" : PictureOfStrftime(RawLangInfo(D_FMT, locale), locale);
        }
        // Points into defaultPicture, which must therefore stay declared outside this block to
        // live until the formatting below.
        picture = defaultPicture.c_str();
    }
    return CopyOut(FormatDate(t, picture, locale), buffer, size);
}

int GetTimeFormat(LCID lcid, DWORD flags, const SYSTEMTIME* time, LPCSTR picture, LPSTR buffer,
                  int size) {
    if (BadBuffer(buffer, size)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const SYSTEMTIME t = time ? *time : Now(true);
    // Just the clock fields are checked, so the date part of the structure may be left unset.
    if (!ValidTime(t)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const locale_t locale = LocaleOf(lcid);
    std::string defaultPicture;
    if (!picture) {
        // A non-zero locale is the invariant one, with a fixed 24-hour picture; otherwise the
        // current locale's time format is translated.
        defaultPicture = locale != locale_t(0)
                             ? "HH:mm:ss"
                             : PictureOfStrftime(RawLangInfo(T_FMT, locale), locale);
        picture = defaultPicture.c_str();
    }
    return CopyOut(FormatTime(t, flags, picture, locale), buffer, size);
}
