/*
 * Checks that formatting a date through pictures prints what strftime prints for the same format
 * and locale. The work goes in two passes: ConvertToLocalePicture turns the strftime format into a
 * date picture and quotes the rest, then the printed text is converted again into a time picture
 * that fills in the clock values. The early tests pin the conversions and the picture formatters
 * one by one, and the later ones run the whole path through FormatWithLocale. That call overwrites
 * the picture it is given, so each call needs a freshly converted one.
 */
#include "engine/locale_picture.h"

#include <gtest/gtest.h>

#include <locale.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/date_time.h"
#include "foundation/md5.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;

TEST(LocalePictureTest, TranslatesStrftimeFormatsIntoPictures) {
    struct Case {
        const char* format;
        const char* datePicture;
    };
    // Conversions that the date pass has no letter for stay as quoted text for the time pass, and
    // %x and %X turn into %v and %V on the way. Each kept conversion gets its own quotes, so %H:%M
    // gives '%H'':''%M'. A literal run at the end of the format is left without its closing quote.
    const Case cases[] = {
        {"%d %B %Y", "dd MMMM yyyy"},
        {"%d/%m/%Y", "dd'/'MM'/'yyyy"},
        {"%Y-%m-%d %H:%M:%S", "yyyy'-'MM'-'dd '%H'':''%M'':''%S'"},
        {"%a %A %b %B %y %U %w %x %X %% %I %p",
         "ddd dddd MMM MMMM yy '%U' '%w' '%v' '%V' '%%' '%I' '%p'"},
        {"%c", "'%v %V'"},
        {"%j", "'%j'"},
        {"day %d.", "'day' dd'."},
        {"", ""},
    };
    for (const auto& c : cases) {
        CText picture;
        ConvertToLocalePicture(c.format, picture);
        EXPECT_EQ(Str(picture), c.datePicture) << c.format;
    }

    // The first format looks like the output of a date pass: what is already printed gets quoted
    // so that the time pass copies it. The datePicture field holds the expected time picture here.
    const Case timeCases[] = {
        {"05 January 2004 %H:%M", "'05' 'January' '2004' HH':'mm"},
        {"%I:%M %p", "hh':'mm tt"},
        {"%d %j %v", "'%d' '%j' '%v'"},
        {"%S%%", "ss'%%'"},
    };
    for (const auto& c : timeCases) {
        CText picture;
        ConvertToTimePicture(c.format, picture);
        EXPECT_EQ(Str(picture), c.datePicture) << c.format;
    }
}

TEST(LocalePictureTest, FormatsPictureLetters) {
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    ASSERT_NE(c, locale_t(0));
    char out[128];
    // No weekday is passed in, so Mon and Monday have to come from the date itself.
    const PictureTime monday = {2004, 1, 5, 13, 5, 9};
    EXPECT_EQ(
        FormatDatePicture(monday, "d dd ddd dddd M MM MMM MMMM y yy yyyy", out, sizeof out, c),
        int32_t(std::strlen("5 05 Mon Monday 1 01 Jan January 4 04 2004") + 1));
    EXPECT_STREQ(out, "5 05 Mon Monday 1 01 Jan January 4 04 2004");
    // Two quotes in a row close one run and open the next, so no quote is printed between dd and
    // MM. A run still open at the end is accepted.
    EXPECT_GT(FormatDatePicture(monday, "'dd''MM' d 'open", out, sizeof out, c), 0);
    EXPECT_STREQ(out, "ddMM 5 open");
    // Time letters mean nothing to a date picture and are copied, just as the time picture below
    // copies dd.
    EXPECT_GT(FormatDatePicture(monday, "h:m 'x'", out, sizeof out, c), 0);
    EXPECT_STREQ(out, "h:m x");

    EXPECT_GT(FormatTimePicture(monday, "h hh H HH m mm s ss t tt dd", out, sizeof out, c), 0);
    EXPECT_STREQ(out, "1 01 13 13 5 05 9 09 P PM dd");
    // On the 12-hour clock hour 0 is 12 AM, where a plain remainder by 12 would print 0.
    const PictureTime midnight = {2004, 1, 5, 0, 0, 0};
    EXPECT_GT(FormatTimePicture(midnight, "h hh tt", out, sizeof out, c), 0);
    EXPECT_STREQ(out, "12 12 AM");

    const PictureTime leapless = {2003, 2, 29, 0, 0, 0};
    EXPECT_EQ(FormatDatePicture(leapless, "dd", out, sizeof out, c), 0);
    const PictureTime badTime = {2004, 1, 5, 24, 0, 0};
    EXPECT_EQ(FormatTimePicture(badTime, "HH", out, sizeof out, c), 0);
    // Exactly fitting works, one byte less fails and leaves an empty text.
    EXPECT_EQ(FormatDatePicture(monday, "yyyy", out, 5, c), 5);
    EXPECT_EQ(FormatDatePicture(monday, "yyyy", out, 4, c), 0);
    EXPECT_STREQ(out, "");
    freelocale(c);
}

struct tm MakeTm(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                 int32_t second) {
    DateTimeRec rec{};
    rec.year = year, rec.month = month, rec.day = day, rec.dateValid = 1;
    rec.hour = hour, rec.minute = minute, rec.second = second, rec.timeValid = 1;
    struct tm tm {};
    DateRecToTm(tm, rec, true);
    return tm;
}

// The picture road must print what strftime prints, in the same locale, for every year both
// can write (the data sources use it for 1901-1969 and from 2036 on).
void ExpectSameAsStrftime(locale_t locale) {
    const char* formats[] = {"%d %B %Y",
                             "%a %b %d %y",
                             "%A, %d-%m-%Y",
                             "%H:%M:%S",
                             "%I:%M %p",
                             "%d/%m/%Y %H.%M",
                             "%x",
                             "%X",
                             "%x %X",
                             "%b.%d.%Y",
                             "%Y-%m-%d %H:%M:%S",
                             "day %d of %B, %Y",
                             "%A %I %p"};
    std::vector<int32_t> years = {1000, 1601, 1900, 1901, 1965, 1969, 1970,
                                  1975, 2035, 2036, 2037, 2038, 2100, 9999};
    for (int32_t year = 1003; year < 9999; year += 97) {
        years.push_back(year);
    }
    int32_t checked = 0;
    for (size_t i = 0; i < years.size(); ++i) {
        // Days come out as 1, 8, 15 or 22, so the date exists in every month. For i = 3 the values
        // are 22 April 1901, 15:33:39.
        const int32_t month = int32_t(i % 12) + 1;
        const int32_t day = int32_t(i * 7 % 28) + 1;
        const int32_t hour = int32_t(i * 5 % 24);
        struct tm tm =
            MakeTm(years[i], month, day, hour, int32_t(i * 11 % 60), int32_t(i * 13 % 60));
        for (const char* format : formats) {
            char expected[256];
            // A failed ASSERT returns from this helper only, so the callers still reach their
            // freelocale.
            ASSERT_GT(strftime_l(expected, sizeof expected, format, &tm, locale), 0u);
            CText picture;
            ConvertToLocalePicture(format, picture);
            struct tm full = tm;
            full.tm_year += 1900;  // the locale road takes the full year
            char out[256];
            ASSERT_TRUE(FormatWithLocale(full, picture, out, sizeof out, locale))
                << format << " " << years[i];
            EXPECT_STREQ(out, expected) << format << " " << years[i];
            ++checked;
        }
    }
    // 14 listed and 93 generated years by 13 formats make 1391 comparisons.
    EXPECT_GT(checked, 1000);
}

TEST(LocalePictureTest, MatchesGlibcStrftimeInTheCLocales) {
    for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
        const locale_t locale = newlocale(LC_ALL_MASK, name, locale_t(0));
        // These locales are required, so a missing one is a failure, whereas the en_US test below
        // skips itself.
        if (locale == locale_t(0)) {
            ADD_FAILURE() << "locale " << name << " is missing";
            continue;
        }
        SCOPED_TRACE(name);
        ExpectSameAsStrftime(locale);
        freelocale(locale);
    }
}

TEST(LocalePictureTest, MatchesGlibcStrftimeInUsEnglish) {
    const locale_t locale = newlocale(LC_ALL_MASK, "en_US.UTF-8", locale_t(0));
    if (locale == locale_t(0)) {
        GTEST_SKIP() << "locale en_US.UTF-8 is not installed (see `locale -a`); the C locales "
                        "are checked instead";
    }
    ExpectSameAsStrftime(locale);
    freelocale(locale);
}

TEST(LocalePictureTest, KeepsConversionsWithoutAPictureLetterLiterally) {
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const struct tm tm = MakeTm(1965, 3, 7, 9, 30, 0);
    struct tm full = tm;
    full.tm_year += 1900;
    char out[128];
    CText picture;
    ConvertToLocalePicture("%j %d %B", picture);
    ASSERT_TRUE(FormatWithLocale(full, picture, out, sizeof out, c));
    EXPECT_STREQ(out, "%j 07 March");
    // The picture is left holding the time pass's picture.
    EXPECT_EQ(Str(picture), "'%j' '07' 'March");  // a run at the end stays open

    // Failures: an impossible date, and an output that does not fit.
    full.tm_mday = 31, full.tm_mon = 1;
    // tm_mon counts from 0, so the date set above is 31 February.
    ConvertToLocalePicture("%d %B %Y", picture);
    EXPECT_FALSE(FormatWithLocale(full, picture, out, sizeof out, c));
    full = tm;
    full.tm_year += 1900;
    ConvertToLocalePicture("%d %B %Y", picture);
    // The text "07 March 1965" needs 14 bytes with its NUL, so 8 are too few.
    EXPECT_FALSE(FormatWithLocale(full, picture, out, 8, c));
    // The current locale of this test process is the C locale.
    ConvertToLocalePicture("%d %B %Y", picture);
    ASSERT_TRUE(FormatWithLocale(full, picture, out, sizeof out));
    EXPECT_STREQ(out, "07 March 1965");
    freelocale(c);
}

}  // namespace
