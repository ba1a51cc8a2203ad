/*
 * Checks the mapping between code page 1252 bytes and Unicode in both directions, and case changes
 * within the code page. Each of the 256 bytes must have a character of its own, so that text can
 * pass through QString and come back unchanged. Characters without a byte must be reported and
 * replaced, never cut down to their low byte.
 */
#include "platform/core/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage, EveryByteRoundTripsThroughQString) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    // The string starts with a NUL, so a size of 256 also shows that the conversion goes by
    // length.
    const QString text = QStringFromCp1252(all);
    ASSERT_EQ(text.size(), 256);
    bool lossless = false;
    EXPECT_EQ(Cp1252FromQString(text, &lossless), all);
    EXPECT_TRUE(lossless);
    // Distinct bytes give distinct characters, so nothing is merged on the way.
    for (int a = 0; a < 256; ++a) {
        for (int b = a + 1; b < 256; ++b) {
            ASSERT_NE(text.at(a), text.at(b)) << a << " " << b;
        }
    }
}

TEST(CodePage, MapsTheCodePageCharacters) {
    struct Case {
        uint8_t byte;
        char16_t unicode;
    };
    // Code page 1252 assigns no character to 0x81, 0x8D, 0x8F, 0x90 and 0x9D. They map to the
    // control code of the same number, which keeps the round trip complete.
    const Case cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x93, 0x201C}, {0x9D, 0x009D}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x00, 0x0000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToUnicode(c.byte), c.unicode) << int(c.byte);
        uint8_t back = 0;
        EXPECT_TRUE(UnicodeToCp1252(c.unicode, &back));
        EXPECT_EQ(back, c.byte);
    }
}

TEST(CodePage, ReportsCharactersWithoutAByteInsteadOfCuttingThem) {
    // Preset to a value that neither call would produce, so the check below shows that a failure
    // leaves the output alone.
    uint8_t byte = 0x55;
    // U+0080 has no byte (0x80 is the euro sign); U+0141 must not become 0x41.
    EXPECT_FALSE(UnicodeToCp1252(0x0080, &byte));
    EXPECT_FALSE(UnicodeToCp1252(0x0141, &byte));
    EXPECT_EQ(byte, 0x55);

    bool lossless = true;
    // A character outside the BMP counts once, not once per surrogate.
    const QString text = QString::fromUtf8(
        "a\xC5\x81"
        "b\xF0\x9F\x98\x80"
        "c\xE2\x82\xAC");
    // U+0141 and the surrogate pair each become one "?", while the euro sign has the byte 0x80.
    EXPECT_EQ(Cp1252FromQString(text, &lossless), std::string("a?b?c\x80"));
    EXPECT_FALSE(lossless);
    // An unpaired surrogate is replaced too, here by the character passed in, and the flag pointer
    // may be null.
    EXPECT_EQ(Cp1252FromQString(QString(QChar(0xD800)), nullptr, '_'), "_");
}

TEST(CodePage, CaseMappingCoversTheCodePageLetters) {
    struct Case {
        uint8_t lower;
        uint8_t upper;
    };
    const Case pairs[] = {{'a', 'A'},   {'z', 'Z'},   {0xE9, 0xC9}, {0xFE, 0xDE},
                          {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F}};
    for (const Case& c : pairs) {
        EXPECT_EQ(Cp1252ToUpper(c.lower), c.upper) << int(c.lower);
        EXPECT_EQ(Cp1252ToLower(c.upper), c.lower) << int(c.upper);
    }
    // Bytes without a case partner stay: ß, µ, the division and multiplication signs, digits.
    for (uint8_t b : {uint8_t{0xDF}, uint8_t{0xB5}, uint8_t{0xF7}, uint8_t{0xD7}, uint8_t{'5'}}) {
        EXPECT_EQ(Cp1252ToUpper(b), b);
        EXPECT_EQ(Cp1252ToLower(b), b);
    }
    EXPECT_EQ(Cp1252CompareNoCase("Caf\xC9", "caf\xE9"), 0);
    EXPECT_LT(Cp1252CompareNoCase("abc", "ABD"), 0);
    // When one text is a prefix of the other, the shorter sorts first.
    EXPECT_LT(Cp1252CompareNoCase("ab", "abc"), 0);
    // Bytes compare as unsigned, so 0x80 sorts after "z"; as signed characters it would be
    // negative.
    EXPECT_GT(Cp1252CompareNoCase("\x80", "z"), 0);
}

}  // namespace
