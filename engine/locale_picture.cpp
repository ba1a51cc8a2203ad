/*
 * Writes a broken-down time as text from a strftime-style format, in two passes. The format is
 * first translated to a date picture in which the time conversions stand as quoted text, so
 * FormatDatePicture fills in the date and lets them through. Its output is translated again, to a
 * time picture, and FormatTimePicture fills in the rest. FormatWithLocale starts from a date
 * picture such as ConvertToLocalePicture makes, and puts the locale's default date and time in
 * place of %v and %V.
 */
#include "engine/locale_picture.h"

#include <langinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/date_time.h"

namespace {

// Encloses each run of literal characters in single quotes: a run is made of characters that
// are neither '%' nor ' ' and do not follow a '%'. A run that reaches the end stays open.
std::string QuoteLiteralRuns(const char* text) {
    // "%H:%M h" becomes "%H':'%M 'h". Without the quotes the last h would be read as an hour
    // letter by the time pass. The open quote at the end is allowed because WalkPicture copies to
    // the end of the picture when no closing quote follows.
    std::string out;
    bool inRun = false;
    for (size_t i = 0; text[i] != '\0'; ++i) {
        const char c = text[i];
        const bool literal = c != '%' && c != ' ' && !(i > 0 && text[i - 1] == '%');
        if (literal && !inRun) {
            out += '\'';
            inRun = true;
        } else if (inRun && (c == '%' || c == ' ')) {
            out += '\'';
            inRun = false;
        }
        out += c;
    }
    return out;
}

// Replaces every occurrence, searching on after each inserted text.
void ReplaceEvery(std::string& text, const char* find, const char* replacement) {
    const size_t findLength = std::strlen(find);
    const size_t replacementLength = std::strlen(replacement);
    // Going on behind the inserted text is what ends the loop for entries such as "%H" to "'%H'",
    // whose replacement contains the text searched for.
    for (size_t at = text.find(find); at != std::string::npos;
         at = text.find(find, at + replacementLength)) {
        text.replace(at, findLength, replacement);
    }
}

}  // namespace

// Used for the first pass. Date conversions become picture letters, while time conversions are
// only quoted: "%d %H" gives "dd '%H'", which the date pass writes as "05 %H" for the 5th. %x, %X
// and %c leave the marks %v and %V for FormatWithLocale to fill in.
const LocalePictureReplacement LocaleDateReplacements[kLocalePictureReplacementCount] = {
    {"%a", "ddd"},  {"%A", "dddd"}, {"%b", "MMM"},  {"%B", "MMMM"},    {"%d", "dd"},
    {"%m", "MM"},   {"%y", "yy"},   {"%Y", "yyyy"}, {"%c", "'%v %V'"}, {"%j", "'%j'"},
    {"%U", "'%U'"}, {"%w", "'%w'"}, {"%x", "'%v'"}, {"%X", "'%V'"},    {"%%", "'%%'"},
    {"%H", "'%H'"}, {"%I", "'%I'"}, {"%M", "'%M'"}, {"%p", "'%p'"},    {"%S", "'%S'"},
};

// Used for the second pass, on the text that the date pass wrote. Here the time conversions become
// picture letters and the date conversions are quoted, so they come through unchanged.
const LocalePictureReplacement LocaleTimeReplacements[kLocalePictureReplacementCount] = {
    {"%H", "HH"},      {"%I", "hh"},   {"%M", "mm"},   {"%p", "tt"},   {"%S", "ss"},
    {"%c", "'%v %V'"}, {"%j", "'%j'"}, {"%U", "'%U'"}, {"%w", "'%w'"}, {"%v", "'%v'"},
    {"%V", "'%V'"},    {"%%", "'%%'"}, {"%a", "'%a'"}, {"%A", "'%A'"}, {"%b", "'%b'"},
    {"%B", "'%B'"},    {"%d", "'%d'"}, {"%m", "'%m'"}, {"%y", "'%y'"}, {"%Y", "'%Y'"},
};

namespace {

std::string LangInfo(nl_item item, locale_t locale) {
    // A zero locale means the current one; nl_langinfo_l must not be given a null handle.
    const char* text = locale == locale_t(0) ? nl_langinfo(item) : nl_langinfo_l(item, locale);
    return text != nullptr ? text : "";
}

// The locale's default date or time format with its composite conversions spelt out, so the
// picture translation knows every part.
std::string DefaultFormat(nl_item item, locale_t locale) {
    std::string format = LangInfo(item, locale);
    ReplaceEvery(format, "%D", "%m/%d/%y");
    ReplaceEvery(format, "%F", "%Y-%m-%d");
    ReplaceEvery(format, "%T", "%H:%M:%S");
    ReplaceEvery(format, "%R", "%H:%M");
    // An empty T_FMT_AMPM simply removes the %r.
    ReplaceEvery(format, "%r", LangInfo(T_FMT_AMPM, locale).c_str());
    return format;
}

// Appends to `out` and keeps room for the NUL; false once the buffer is full.
class PictureWriter {
public:
    PictureWriter(char* out, int32_t size) : out_(out), size_(size) {}

    void Append(const char* text, size_t length) {
        // The extra 1 is the room for the NUL, so a size of 10 takes nine characters. A failure is
        // lasting: a later, shorter piece that would fit is dropped too, and no text with a gap
        // can result.
        if (!ok_ || int64_t(used_) + int64_t(length) + 1 > int64_t(size_)) {
            ok_ = false;
            return;
        }
        std::memcpy(out_ + used_, text, length);
        used_ += length;
    }
    void Append(const std::string& text) { Append(text.data(), text.size()); }
    void AppendNumber(int32_t value, bool twoDigits) {
        char digits[16];
        const int n = std::snprintf(digits, sizeof digits, twoDigits ? "%02d" : "%d", value);
        Append(digits, size_t(n));
    }
    // The result counts the NUL, so an empty text gives 1 and 0 always means failure, in which
    // case a usable buffer is left as an empty string.
    int32_t Finish() {
        if (!ok_ || out_ == nullptr || size_ < 1) {
            if (out_ != nullptr && size_ > 0) {
                out_[0] = '\0';
            }
            return 0;
        }
        out_[used_] = '\0';
        return int32_t(used_ + 1);
    }

private:
    char* out_;
    int32_t size_;
    size_t used_ = 0;
    bool ok_ = true;
};

// Walks a picture: quoted text is copied without its quotes, a run of one of `letters` is
// handed to `field` with its length, anything else is copied.
template <typename Field>
int32_t WalkPicture(const char* picture, const char* letters, char* out, int32_t size,
                    Field field) {
    PictureWriter writer(out, size);
    for (const char* p = picture; *p != '\0';) {
        if (*p == '\'') {
            const char* close = std::strchr(p + 1, '\'');
            // Two quotes in a row enclose nothing and write nothing, so a picture cannot express a
            // quote character.
            const char* end = close != nullptr ? close : p + std::strlen(p);
            writer.Append(p + 1, size_t(end - p - 1));
            p = close != nullptr ? close + 1 : end;
        } else if (std::strchr(letters, *p) != nullptr) {
            const char letter = *p;
            int32_t count = 0;
            while (*p == letter) {
                ++p;
                ++count;
            }
            field(writer, letter, count);
        } else {
            writer.Append(p, 1);
            ++p;
        }
    }
    return writer.Finish();
}

// Sets weekday only on success, counted from 0 so that it can be added to DAY_1, the locale item
// for Sunday.
bool ValidPictureDate(const PictureTime& time, int32_t& weekday) {
    DateTimeRec rec{};
    rec.year = time.year;
    rec.month = time.month;
    rec.day = time.day;
    if (time.year > 9999 || !ValidateDate(rec)) {
        return false;
    }
    weekday = rec.weekday % 7;  // 0 Sunday
    return true;
}

// A leap second, which struct tm can hold as 60, is refused.
bool ValidPictureTime(const PictureTime& time) {
    return time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 &&
           time.second >= 0 && time.second <= 59;
}

// Both passes over a strftime-style format, without the default date and time.
std::string FormatPlain(const PictureTime& time, const char* format, locale_t locale) {
    CText picture;
    ConvertToLocalePicture(format, picture);
    // Each pass must fit in 255 characters; a longer text or an invalid date or time gives "". The
    // marks %v and %V are not filled in here, since FormatWithLocale calls this to make their
    // text.
    char date[256];
    if (FormatDatePicture(time, picture.IsEmpty() ? "" : picture.GetString(), date, sizeof date,
                          locale) == 0) {
        return "";
    }
    ConvertToTimePicture(date, picture);
    char text[256];
    if (FormatTimePicture(time, picture.IsEmpty() ? "" : picture.GetString(), text, sizeof text,
                          locale) == 0) {
        return "";
    }
    return text;
}

void Translate(const char* text, const LocalePictureReplacement* table, size_t count,
               CText& picture) {
    std::string result = QuoteLiteralRuns(text != nullptr ? text : "");
    for (size_t i = 0; i < count; ++i) {
        ReplaceEvery(result, table[i].find, table[i].replacement);
    }
    picture.AssignString(result.c_str());
}

}  // namespace

void ConvertToLocalePicture(const char* format, CText& picture) {
    Translate(format, LocaleDateReplacements, kLocalePictureReplacementCount, picture);
}

// Quoting the literal runs again protects the finished date: the "h" of "March" must not be taken
// for an hour.
void ConvertToTimePicture(const char* text, CText& picture) {
    Translate(text, LocaleTimeReplacements, kLocalePictureReplacementCount, picture);
}

// One or two letters give a number, the second adding a leading zero; three give the short name
// and four or more the full one. For 5 March 2005, "d" gives 5, "dd" 05 and "MMM" the item ABMON_1
// + 2. "yy" gives 05, and from three letters on the whole year is written.
int32_t FormatDatePicture(const PictureTime& time, const char* picture, char* out, int32_t size,
                          locale_t locale) {
    int32_t weekday = 0;
    if (out == nullptr || picture == nullptr || !ValidPictureDate(time, weekday)) {
        return 0;
    }
    return WalkPicture(
        picture, "dMy", out, size, [&](PictureWriter& writer, char letter, int32_t count) {
            if (letter == 'd') {
                if (count <= 2) {
                    writer.AppendNumber(time.day, count == 2);
                } else {
                    writer.Append(LangInfo((count == 3 ? ABDAY_1 : DAY_1) + weekday, locale));
                }
            } else if (letter == 'M') {
                if (count <= 2) {
                    writer.AppendNumber(time.month, count == 2);
                } else {
                    writer.Append(
                        LangInfo((count == 3 ? ABMON_1 : MON_1) + time.month - 1, locale));
                }
            } else if (count <= 2) {
                writer.AppendNumber(time.year % 100, count == 2);
            } else {
                writer.AppendNumber(time.year, false);
            }
        });
}

int32_t FormatTimePicture(const PictureTime& time, const char* picture, char* out, int32_t size,
                          locale_t locale) {
    if (out == nullptr || picture == nullptr || !ValidPictureTime(time)) {
        return 0;
    }
    return WalkPicture(
        picture, "hHmst", out, size, [&](PictureWriter& writer, char letter, int32_t count) {
            const bool twoDigits = count >= 2;
            switch (letter) {
                case 'h':
                    // Hours 0 and 12 both show as 12, and 13 as 1.
                    writer.AppendNumber(time.hour % 12 == 0 ? 12 : time.hour % 12, twoDigits);
                    break;
                case 'H':
                    writer.AppendNumber(time.hour, twoDigits);
                    break;
                case 'm':
                    writer.AppendNumber(time.minute, twoDigits);
                    break;
                case 's':
                    writer.AppendNumber(time.second, twoDigits);
                    break;
                default: {
                    const std::string noon = LangInfo(time.hour < 12 ? AM_STR : PM_STR, locale);
                    // A single t takes the first byte only; the minimum covers locales whose AM
                    // and PM texts are empty.
                    writer.Append(noon.data(),
                                  twoDigits ? noon.size() : std::min<size_t>(noon.size(), 1));
                    break;
                }
            }
        });
}

bool FormatWithLocale(const struct tm& tm, CText& picture, char* out, int32_t outSize) {
    return FormatWithLocale(tm, picture, out, outSize, locale_t(0));
}

// The picture is used up: it comes in as a date picture and is overwritten with the time picture,
// so it must be made anew for each call. The buffer also holds the text between the passes, with
// its time conversions still unfilled, and must be large enough for that. Only a true result makes
// its content meaningful; after an invalid time it still holds the first pass's text.
bool FormatWithLocale(const struct tm& tm, CText& picture, char* out, int32_t outSize,
                      locale_t locale) {
    const PictureTime time = {tm.tm_year, tm.tm_mon + 1, tm.tm_mday,
                              tm.tm_hour, tm.tm_min,     tm.tm_sec};
    std::string datePicture = picture.IsEmpty() ? "" : picture.GetString();
    if (datePicture.find("%v") != std::string::npos) {
        // ConvertToLocalePicture put %v inside quotes, so the finished date is copied as it
        // stands.
        ReplaceEvery(datePicture, "%v",
                     FormatPlain(time, DefaultFormat(D_FMT, locale).c_str(), locale).c_str());
    }
    if (FormatDatePicture(time, datePicture.c_str(), out, outSize, locale) == 0) {
        return false;
    }
    ConvertToTimePicture(out, picture);
    std::string timePicture = picture.IsEmpty() ? "" : picture.GetString();
    // This waits until the second translation is done, which has put %V inside quotes, so that the
    // time text goes in as literal text.
    if (timePicture.find("%V") != std::string::npos) {
        ReplaceEvery(timePicture, "%V",
                     FormatPlain(time, DefaultFormat(T_FMT, locale).c_str(), locale).c_str());
    }
    return FormatTimePicture(time, timePicture.c_str(), out, outSize, locale) != 0;
}
