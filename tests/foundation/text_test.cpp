/*
 * Checks the byte buffer CData, the texts CText, CTextLocal and CTextFixed, cookie parsing, and
 * the loading of server strings with its log output. Many tests run a table of cases through one
 * call and then compare text, length and capacity, so a new rule is often just one more row. Two
 * conventions run through the numbers: the length of a CText counts its NUL while that of a CData
 * is a plain byte count, and a first reservation is exact while later growth is rounded up. The
 * server string tests replace the installed source, log descriptor and log switch, which outlive a
 * test, and put them back before they end.
 */
#include "foundation/text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "foundation/log.h"
#include "foundation/server_strings.h"
#include "support/corvane_home.h"
#include "support/text_string.h"

namespace {

using corvane::test::Str;

// ---------------------------------------------------------------------------------------------
// CData

TEST(DataReserve, GrowsInStepsAndShrinksOnlyForThirtyTwoBytes) {
    struct Case {
        uint32_t first;    // first reservation, taken exactly
        uint32_t request;  // second reservation
        // Capacity after the second reservation, which may be more than was asked for.
        uint32_t expected;
    };
    // Growth goes to the next multiple of the step strictly above the request: 17 gives 16 + 16 =
    // 32, and 32 gives 48. The step follows the current capacity, not the request, so from 4096 a
    // request for 4097 gives 4096 + 16 = 4112, while from 5000 a request for 5001 gives 4096 +
    // 4096 = 8192.
    const Case cases[] = {
        {64, 40, 64},        // 24 spare: kept
        {64, 33, 64},        // 31 spare: kept
        {64, 32, 32},        // 32 spare: shrinks to the request
        {64, 20, 20},        // 44 spare: shrinks
        {16, 17, 32},        // rounded down to 16, plus 16
        {16, 32, 48},        // a multiple still gets a further step
        {4096, 4097, 4112},  // capacity not above 4096: 16-byte steps
        {5000, 5001, 8192},  // above 4096: 4 KB steps
        {5000, 8192, 12288}, {10, 10, 10},
    };
    for (const Case& c : cases) {
        // Each row needs a new object, since only the first reservation is taken without rounding.
        CData d;
        ASSERT_TRUE(d.Reserve(c.first));
        EXPECT_EQ(d.GetCapacity(), c.first);
        EXPECT_TRUE(d.Reserve(c.request));
        EXPECT_EQ(d.GetCapacity(), c.expected) << c.first << " -> " << c.request;
    }
}

TEST(DataReserve, FirstReservationZeroesFirstByteAndShrinkCutsLength) {
    CData d;
    EXPECT_EQ(d.GetBuffer(), nullptr);
    ASSERT_TRUE(d.Reserve(100));
    ASSERT_NE(d.GetBuffer(), nullptr);
    // The zero makes a reserved but unused buffer read as an empty C string.
    EXPECT_EQ(d.GetBuffer()[0], 0);
    EXPECT_EQ(d.GetLength(), 0u);

    // Without the hint the request would be 10 of 100 bytes, leaving 90 spare, and the buffer
    // would shrink.
    ASSERT_TRUE(d.AssignBytes("0123456789", 10, 100));  // the hint keeps the room
    EXPECT_EQ(d.GetCapacity(), 100u);
    ASSERT_TRUE(d.Reserve(60));  // 40 spare: shrinks
    EXPECT_EQ(d.GetCapacity(), 60u);
    EXPECT_EQ(d.GetLength(), 10u);
    // 56 bytes would be spare, so the buffer shrinks, and the length must follow from 10 to 4 to
    // stay within the capacity.
    ASSERT_TRUE(d.Reserve(4));
    EXPECT_EQ(d.GetCapacity(), 4u);
    EXPECT_EQ(d.GetLength(), 4u);
    EXPECT_TRUE(d.EqualsBytes("0123", 4));

    // Shrinking to nothing leaves no buffer.
    CData big(64);
    // 64 spare bytes are above the threshold of 32, so the buffer goes away altogether.
    ASSERT_TRUE(big.Reserve(0));
    EXPECT_EQ(big.GetBuffer(), nullptr);
    EXPECT_EQ(big.GetCapacity(), 0u);
}

TEST(DataReserve, RequestThatCannotBeRoundedFailsAndKeepsTheBuffer) {
    CData d(16);
    ASSERT_TRUE(d.AssignBytes("abc", 3, 0));
    // 4294967292 rounds down to 4294967280, and adding the 16-byte step gives 2^32, which wraps to
    // 0 in 32 bits. The call has to notice this before it touches the buffer.
    EXPECT_FALSE(d.Reserve(UINT32_MAX - 3));
    EXPECT_EQ(d.GetCapacity(), 16u);
    EXPECT_TRUE(d.EqualsBytes("abc", 3));
}

TEST(DataAssign, CopiesBytesReservesHintAndHandlesOwnBuffer) {
    CData d;
    ASSERT_TRUE(d.AssignBytes("hello world", 11, 0));
    EXPECT_EQ(d.GetCapacity(), 11u);
    EXPECT_TRUE(d.EqualsBytes("hello world", 11));
    EXPECT_FALSE(d.EqualsBytes("hello worlD", 11));
    // A matching prefix is not enough; the lengths must agree too.
    EXPECT_FALSE(d.EqualsBytes("hello", 5));

    // A source inside the own buffer is moved to the start without a reservation.
    ASSERT_TRUE(d.AssignBytes(d.GetBuffer() + 6, 5, 0));
    EXPECT_TRUE(d.EqualsBytes("world", 5));
    EXPECT_EQ(d.GetCapacity(), 11u);

    // A null source reserves and sets the length without copying.
    CData room;
    // The content is left for the caller to fill in, so only length and capacity can be checked.
    ASSERT_TRUE(room.AssignBytes(nullptr, 8, 20));
    EXPECT_EQ(room.GetLength(), 8u);
    EXPECT_EQ(room.GetCapacity(), 20u);

    CData copy(d);
    EXPECT_TRUE(copy.Equals(d));
    CData other;
    other = d;
    EXPECT_TRUE(other.Equals(d));
    // Equal bytes at different addresses: assignment copies the data rather than sharing the
    // buffer.
    EXPECT_NE(other.GetBuffer(), d.GetBuffer());
}

TEST(DataAssign, OwnBufferSourceNeverReadsPastTheCapacity) {
    CData d;
    // With no hint the capacity is exactly 6, so a source at offset 4 has two bytes behind it.
    ASSERT_TRUE(d.AssignBytes("abcdef", 6, 0));
    // Asks for more bytes than exist after the offset: only those up to the capacity move.
    ASSERT_TRUE(d.AssignBytes(d.GetBuffer() + 4, 100, 0));
    EXPECT_TRUE(d.EqualsBytes("ef", 2));
}

TEST(DataReplace, SplicesBytes) {
    struct Case {
        const char* start;
        uint32_t pos;
        uint32_t count;
        const char* with;
        const char* expected;
    };
    // The new length is the old one minus the clipped count plus the inserted bytes. Replacing 1
    // byte of 6 with 10 gives 15; a count of 100 at position 4 is clipped to 2, giving 6 - 2 + 1 =
    // 5.
    const Case cases[] = {
        {"abcdef", 0, 0, "XY", "XYabcdef"},
        {"abcdef", 6, 0, "XY", "abcdefXY"},
        {"abcdef", 2, 2, "XY", "abXYef"},
        {"abcdef", 2, 3, "", "abf"},
        {"abcdef", 1, 1, "1234567890", "a1234567890cdef"},
        {"abcdef", 4, 100, "Z", "abcdZ"},  // count clipped to the data
        {"", 0, 0, "new", "new"},
    };
    for (const Case& c : cases) {
        CData d;
        d.AssignBytes(c.start, static_cast<uint32_t>(strlen(c.start)), 0);
        // The return value is the resulting length, not the number of bytes inserted.
        const uint32_t result =
            d.ReplaceBytes(c.pos, c.count, c.with, static_cast<uint32_t>(strlen(c.with)));
        EXPECT_EQ(result, strlen(c.expected)) << c.start << " " << c.with;
        EXPECT_TRUE(d.EqualsBytes(c.expected, static_cast<uint32_t>(strlen(c.expected))))
            << c.expected;
    }

    CData n;
    n.AssignBytes("x=;", 3, 0);
    // A count of 0 inserts before the ';'. The number takes 14 characters with its sign, so 3
    // bytes become 17; its value does not fit in 32 bits.
    n.ReplaceNumber(2, 0, -1234567890123L);
    EXPECT_TRUE(n.EqualsBytes("x=-1234567890123;", 17));
    n.ReplaceChar(0, 1, 'y');
    EXPECT_EQ(n.GetBuffer()[0], 'y');
}

TEST(DataReplace, SourceFromOwnBufferSurvivesReallocation) {
    CData d;
    ASSERT_TRUE(d.AssignBytes("abcdefgh", 8, 0));
    // Inserting the whole buffer into itself forces a reallocation and moves the tail.
    EXPECT_EQ(d.Replace(4, 0, d), 16u);
    // The first four bytes, then all eight original ones, then the old tail. The inserted part
    // must be the data as it was before the tail moved.
    EXPECT_TRUE(d.EqualsBytes("abcdabcdefghefgh", 16));
}

TEST(DataAccess, PointerAtAndByteAtStayInsideTheBuffer) {
    CData d;
    // Without a buffer the pointer still leads to a readable zero, so callers need no null check.
    EXPECT_EQ(*d.PointerAt(0), 0);
    d.AssignBytes("abc", 3, 0);
    EXPECT_EQ(*d.PointerAt(1), 'b');
    EXPECT_EQ(*d.PointerAt(99), 0);

    // ByteAt returns a reference, so inside the data the write changes the buffer itself.
    d.ByteAt(0) = 'X';
    EXPECT_TRUE(d.EqualsBytes("Xbc", 3));
    // Outside the data the caller writes a scratch byte; the next caller sees a zero again.
    d.ByteAt(50) = 'Q';
    EXPECT_EQ(d.ByteAt(50), 0);
    EXPECT_EQ(*d.PointerAt(50), 0);
    EXPECT_TRUE(d.EqualsBytes("Xbc", 3));
}

TEST(DataCopyOut, CopiesRangesIntoCallerMemory) {
    CData d;
    d.AssignBytes("0123456789", 10, 0);
    char out[8] = {};
    // CData copies raw bytes and adds no NUL, so the results below are read with an explicit
    // count.
    EXPECT_EQ(d.CopyOut(out, 4), 4u);
    EXPECT_EQ(std::string(out, 4), "0123");
    // The arguments are destination, size, start and count. From 7 only three of the ten bytes
    // remain, so the count is clipped to 3; a start beyond the length copies nothing.
    EXPECT_EQ(d.CopyOutRange(out, 8, 7, 10), 3u);
    EXPECT_EQ(std::string(out, 3), "789");
    EXPECT_EQ(d.CopyOutRange(out, 8, 11, 1), 0u);
    EXPECT_EQ(d.CopyOutRange(nullptr, 8, 0, 1), 0u);

    CText t;
    EXPECT_TRUE(d.CopyRangeTo(t, 2, 3));
    EXPECT_EQ(Str(t), "234");
    // Copying into a CText adds the NUL to the three characters, even though the source is plain
    // bytes.
    EXPECT_EQ(t.GetLength(), 4u);
    CData copy;
    EXPECT_TRUE(d.CopyTo(copy));
    EXPECT_TRUE(copy.Equals(d));
}

// ---------------------------------------------------------------------------------------------
// CText basics

TEST(Text, NewTextHasNoBufferAndLengthCountsTheNul) {
    CText t;
    EXPECT_EQ(t.GetString(), nullptr);
    EXPECT_EQ(t.GetLength(), 0u);
    EXPECT_TRUE(t.IsEmpty());
    // Assigning an empty string to a text without a buffer must not create one.
    t.AssignString("");
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.GetString(), nullptr);
    t.AssignString(nullptr);
    EXPECT_TRUE(t.IsEmpty());

    CText abc("abc");
    EXPECT_EQ(abc.GetLength(), 4u);
    EXPECT_EQ(abc.GetCharCount(), 3u);
    abc.AppendChar('d');
    EXPECT_EQ(abc.GetLength(), 5u);
    EXPECT_EQ(Str(abc), "abcd");
    // Ignored, because a stored NUL would be counted in the length and hide whatever is appended
    // after it.
    abc.AppendChar('\0');
    EXPECT_EQ(abc.GetLength(), 5u);

    // An unsigned argument is a number of characters, with one byte more for the NUL; a char
    // argument, as below, becomes the text itself.
    CText reserved(10u);
    EXPECT_EQ(reserved.GetCapacity(), 11u);
    EXPECT_TRUE(reserved.IsEmpty());
    EXPECT_EQ(Str(CText('x')), "x");
    EXPECT_TRUE(CText('\0').IsEmpty());
}

TEST(Text, ReserveBelowTheLengthCutsOnlyWhenTheBufferShrinks) {
    // The first reservation is exactly 51 bytes, so the two requests fall on either side of the
    // 32-byte shrink threshold.
    const std::string fifty(50, 'x');
    CText kept(fifty.c_str());
    ASSERT_EQ(kept.GetCapacity(), 51u);
    EXPECT_TRUE(kept.Reserve(40));  // 11 bytes would be freed: nothing changes
    EXPECT_EQ(Str(kept), fifty);
    // So after a successful Reserve the length can still be larger than the size requested.
    EXPECT_EQ(kept.GetLength(), 51u);

    CText cut(fifty.c_str());
    EXPECT_TRUE(cut.Reserve(10));  // 41 bytes freed: nine characters and the NUL remain
    EXPECT_EQ(cut.GetCapacity(), 10u);
    EXPECT_EQ(cut.GetLength(), 10u);
    EXPECT_EQ(Str(cut), std::string(9, 'x'));
}

TEST(Text, AssignAndAppendForms) {
    CText t;
    EXPECT_EQ(Str(t.AssignNumber(-42)), "-42");
    // The largest 32-bit unsigned value, which would print as -1 if it passed through a signed
    // int.
    EXPECT_EQ(Str(t.AssignUnsigned(4294967295UL)), "4294967295");
    EXPECT_EQ(Str(t.AssignChar('q')), "q");
    t.AssignChar('\0');
    EXPECT_TRUE(t.IsEmpty());

    t.AssignString("n=");
    // The append calls return the text itself and can be chained; a null pointer adds nothing.
    t.AppendNumber(-7).AppendString(", u=").AppendUnsigned(9).AppendString(nullptr);
    EXPECT_EQ(Str(t), "n=-7, u=9");
    EXPECT_EQ(t.GetLength(), 10u);

    CText empty;
    empty.AppendText(CText("copy"));
    EXPECT_EQ(Str(empty), "copy");
    empty.AppendText(CText());
    EXPECT_EQ(Str(empty), "copy");
    // The source grows and may move while it is being read, so its length has to be fixed
    // beforehand: 4 + 4 characters and one NUL give 9.
    empty.AppendText(empty);  // appending itself
    EXPECT_EQ(Str(empty), "copycopy");
    EXPECT_EQ(empty.GetLength(), 9u);

    CText other("x");
    other = empty;
    EXPECT_EQ(Str(other), "copycopy");
    other = "plain";
    EXPECT_EQ(Str(other), "plain");
    CText copied(other);
    EXPECT_EQ(Str(copied), "plain");
    EXPECT_NE(copied.GetString(), other.GetString());
}

TEST(Text, ShortAndLongTextsKeepTheirBytesThroughEveryChange) {
    // Every length from one character to well past what a text holds without the heap, reached
    // by appends, copies, assignments and appends of the text to itself.
    CText grown;
    std::string expected;
    // Appending one character at a time crosses each growth step, with the copies below taken at
    // every length on the way.
    for (int i = 0; i < 70; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        grown.AppendChar(c);
        expected.push_back(c);
        const CText copy(grown);
        // Starts with some text so that the assignment meets an existing buffer, unlike the copy
        // constructor above.
        CText assigned("x");
        assigned = grown;
        CText doubled(grown);
        // Reaches up to 140 characters, with source and destination in the same object.
        doubled.AppendText(doubled);
        ASSERT_EQ(Str(grown), expected);
        ASSERT_EQ(Str(copy), expected);
        ASSERT_EQ(copy.GetCapacity(), expected.size() + 1);  // a first reservation is exact
        ASSERT_EQ(Str(assigned), expected);
        ASSERT_EQ(Str(doubled), expected + expected);
        // Looks at the terminator directly, because a missing NUL could go unnoticed in the
        // comparisons above.
        ASSERT_EQ(grown.GetString()[grown.GetCharCount()], 0);
    }

    // Long to short gives the room back as before; freed texts start over.
    CText t(std::string(40, 'y').c_str());
    // "short" needs 6 of the 41 bytes. 35 would be spare, so the buffer shrinks to exactly 6.
    t.AssignString("short");
    EXPECT_EQ(t.GetCapacity(), 6u);
    EXPECT_EQ(Str(t), "short");
    t.Free();
    EXPECT_EQ(t.GetString(), nullptr);
    EXPECT_EQ(t.GetCapacity(), 0u);
    t.AssignString("again");
    t.AppendString(std::string(30, 'z').c_str());
    EXPECT_EQ(Str(t), "again" + std::string(30, 'z'));
    // The text now takes 36 bytes with its NUL, so dropping to 0 frees more than the 32-byte
    // threshold.
    ASSERT_TRUE(t.Reserve(0));
    EXPECT_EQ(t.GetString(), nullptr);
    // Repeats the release with a short text, after which the object must be usable again.
    t.AssignString("tiny");
    t.Free();
    EXPECT_EQ(t.GetString(), nullptr);
    t.AssignString("fresh");
    EXPECT_EQ(Str(t), "fresh");
}

// A copy into a text with no buffer yet (the fields of a new object) takes the source's bytes
// with an exact first reservation, whatever the source's kind; a fixed text made without room
// stays empty, as every assignment leaves it.
TEST(Text, CopyIntoATextWithoutBufferIsExactForEveryKindOfSource) {
    const std::string sources[] = {"", "a", std::string(19, 's'), std::string(20, 't'),
                                   std::string(100, 'l')};
    for (const std::string& bytes : sources) {
        const CText plain(bytes.c_str());
        CTextLocal<255> local(bytes.c_str());
        // Has room for 200 characters, more than any source uses, so a copy that took over the
        // capacity instead of the length would show.
        CTextFixed fixed(200);
        fixed.AssignString(bytes.c_str());
        // The casts give the list elements one type, which the loop needs to deduce its list.
        for (const CText* source : {static_cast<const CText*>(&plain),
                                    static_cast<const CText*>(&local),
                                    static_cast<const CText*>(&fixed)}) {
            CText copy;
            copy.AssignText(*source);
            EXPECT_EQ(Str(copy), bytes);
            // An empty source leaves the length at 0, not at 1 for a lone NUL.
            EXPECT_EQ(copy.GetLength(), bytes.empty() ? 0u : bytes.size() + 1);
            EXPECT_EQ(copy.GetCapacity(), bytes.empty() ? 0u : bytes.size() + 1);
            EXPECT_TRUE(copy.Equals(plain)) << bytes;
            // The exact buffer has no spare byte, so this append has to grow it.
            copy.AppendChar('!');
            EXPECT_EQ(Str(copy), bytes + "!");

            // One more byte for the NUL cannot be expressed in 32 bits, so this fixed text ends up
            // without a buffer, and assigning to it stores nothing.
            CTextFixed none(UINT32_MAX);
            none.AssignText(*source);
            EXPECT_TRUE(none.IsEmpty());
            EXPECT_EQ(none.GetBuffer(), nullptr);
        }
    }
}

TEST(Text, AssignBytesAddsTheNulAndAcceptsItsOwnBuffer) {
    CText t;
    // The fourth source byte is 'd', not 0, so the terminator has to be written by the call.
    ASSERT_TRUE(t.AssignBytes("abcdef", 3, 0));
    EXPECT_EQ(Str(t), "abc");
    EXPECT_EQ(t.GetLength(), 4u);
    ASSERT_TRUE(t.AssignBytes("hello world", 11, 0));
    // Source and destination overlap, and the NUL may only be written once the five bytes have
    // moved.
    ASSERT_TRUE(t.AssignBytes(t.GetString() + 6, 5, 0));
    EXPECT_EQ(Str(t), "world");
    EXPECT_EQ(t.GetLength(), 6u);
    // A count of 0 empties the text even when the source is not null.
    ASSERT_TRUE(t.AssignBytes("x", 0, 0));
    EXPECT_TRUE(t.IsEmpty());
}

TEST(Text, ConversionsAndFourCC) {
    // The first character lands in the highest byte. Missing characters count as zero bytes at the
    // low end, and those after the fourth are ignored.
    EXPECT_EQ(CText("srch").AsFourCC(), 0x73726368u);
    EXPECT_EQ(CText("ab").AsFourCC(), 0x61620000u);
    EXPECT_EQ(CText().AsFourCC(), 0u);
    EXPECT_EQ(CText("html-page").AsFourCC(), 0x68746D6Cu);

    // Conversion stops at the first character that is not a digit and gives 0 if there was none.
    EXPECT_EQ(CText("123abc").ToUInt(), 123u);
    EXPECT_EQ(CText("abc").ToUInt(), 0u);
    EXPECT_EQ(CText().ToUInt(), 0u);
    // The leading blank is skipped, and the value is above 2147483647, the largest signed 32-bit
    // number.
    EXPECT_EQ(CText(" 4000000000").ToULong(), 4000000000UL);
}

// ---------------------------------------------------------------------------------------------
// Equality and comparison

TEST(TextEquality, IgnoresCaseOfAsciiLettersOnly) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
        bool exact;
    };
    // '[' and '{' differ by 0x20, just as 'A' and 'a' or 0xC9 and 0xE9 do, so folding case by
    // flipping that bit without checking for a letter would make these rows equal.
    const Case cases[] = {
        {"ABC", "abc", true, false},    {"abc", "abc", true, true},
        {"\xE9", "\xC9", false, false},  // no case folding above 0x7F
        {"\xE9", "e", false, false},    {"\xC9", "e", false, false},
        {"[", "{", false, false},       {"abc", "abcd", false, false},
        {"", "", true, true},
    };
    for (const Case& c : cases) {
        const CText a(c.a.c_str());
        const CText b(c.b.c_str());
        EXPECT_EQ(a == b, c.equal) << c.a << " vs " << c.b;
        // Checked in both directions, since the result must not depend on which text is on the
        // left.
        EXPECT_EQ(b == a, c.equal) << c.b << " vs " << c.a;
        EXPECT_EQ(a != b, !c.equal);
        EXPECT_EQ(a == c.b.c_str(), c.equal);
        EXPECT_EQ(a.EqualsCase(b, true), c.exact) << c.a << " vs " << c.b;
        // The last argument asks for an exact comparison when true and ignores ASCII case when
        // false.
        EXPECT_EQ(a.EqualsBytesCase(c.b.data(), static_cast<uint32_t>(c.b.size()), true), c.exact);
        EXPECT_EQ(a.EqualsBytesCase(c.b.data(), static_cast<uint32_t>(c.b.size()), false), c.equal);
    }
}

TEST(TextEquality, EmptiedTextEqualsNewTextInEveryForm) {
    CText emptied("abc");
    emptied.KeepMid(3, 3);  // leaves the NUL alone: length 1
    CText replaced("xyz");
    // Replacing all three characters with nothing also leaves just the NUL.
    replaced.ReplaceText(0, 3, CText());
    ASSERT_EQ(replaced.GetLength(), 1u);
    const CText fresh;
    ASSERT_EQ(fresh.GetLength(), 0u);
    // These texts have length 1 and a new one has length 0. Comparing the lengths as they stand
    // would call two empty texts different.
    for (const CText* e : {&emptied, &replaced}) {
        EXPECT_TRUE(*e == fresh);
        EXPECT_TRUE(fresh == *e);
        EXPECT_TRUE(e->EqualsCase(fresh, true));
        EXPECT_TRUE(fresh.EqualsCase(*e, true));
        EXPECT_TRUE(e->EqualsBytesCase("", 0, true));
        EXPECT_TRUE(*e == "");
        EXPECT_EQ(e->CompareNoCase(fresh), 0);
    }
    EXPECT_FALSE(CText("a") == "");
    // A null pointer counts as an empty text here.
    EXPECT_TRUE(fresh == nullptr);
}

TEST(TextEquality, ExactBytesCompareNeverReadsPastTheGivenBytes) {
    const CText t("abc");
    const char given[3] = {'a', 'b', 'c'};  // no NUL after the bytes
    // The text's own length is 4 with the NUL; comparing that many bytes would read past the end
    // of given.
    EXPECT_TRUE(t.EqualsBytesCase(given, 3, true));
    EXPECT_FALSE(t.EqualsBytesCase("abd", 3, true));
}

TEST(TextEquality, StartsWithComparesTheShorterPrefix) {
    struct Case {
        const char* text;
        const char* given;
        uint32_t n;
        bool exact;
        bool expected;
    };
    // Only the shorter length is compared, so "ABC" starts with "abcdef": min(3, 6) = 3 characters
    // agree. If either side is empty the answer is true only when both are, otherwise a
    // zero-length comparison would always match.
    const Case cases[] = {
        {"ABC", "abcdef", 6, false, true},  {"", "abcdef", 6, false, false},
        {"", "abcdef", 0, false, true},     {"ABC", "abcdef", 0, false, false},
        {"ABC", "abcdef", 6, true, false},  {"abcdef", "ab", 2, true, true},
        {"abcdef", "abX", 3, false, false}, {"abc", "ABCdef", 6, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CText(c.text).StartsWith(c.given, c.n, c.exact), c.expected)
            << c.text << " / " << c.given << " / " << c.n;
    }
}

TEST(TextEquality, CompareNoCaseOrdersLikeLowerCase) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // '_' (0x5F) lies between the upper-case letters and the lower-case ones. It sorts before 'a'
    // (0x61) but would sort after 'A' (0x41), so this row fixes which way letters are folded.
    const Case cases[] = {
        {"", "", 0},       {"", "a", -1},      {"a", "", 1},
        {"ABC", "abc", 0}, {"abc", "ABD", -1}, {"_x", "ax", -1},  // '_' sorts before the letters
        {"b", "A", 1},     {"ab", "abc", -1},
    };
    for (const Case& c : cases) {
        // Only the sign is compared, and the operators below must agree with it.
        const int r = CText(c.a).CompareNoCase(CText(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(CText(c.a) < CText(c.b), c.sign < 0);
        EXPECT_EQ(CText(c.a) >= CText(c.b), c.sign >= 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Searching

TEST(TextFind, ForwardsAndBackwards) {
    const CText t("abcabcab");
    struct Case {
        const char* needle;
        int32_t start;
        bool forward;
        int32_t expected;
    };
    // Searching backwards, start is the last index the match may cover. "abc" at 3 occupies 3 to
    // 5, so start 5 finds it while start 4 falls back to the match at 0. A start past the end is
    // clipped, a negative one finds nothing, and case counts in both directions.
    const Case cases[] = {
        {"abc", 0, true, 0},   {"abc", 1, true, 3},         {"abc", 4, true, -1},
        {"b", 7, true, 7},     {"b", 8, true, -1},          {"ABC", 0, true, -1},
        {"abc", 7, false, 3},  {"abc", 5, false, 3},        {"abc", 4, false, 0},
        {"abc", 1, false, -1}, {"ab", 100, false, 6},       {"abc", -1, false, -1},
        {"cab", 7, false, 5},  {"abcabcabc", 8, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.Find(c.needle, c.start, c.forward), c.expected)
            << c.needle << " " << c.start << " " << c.forward;
    }
    EXPECT_EQ(t.Find(nullptr, 0, true), -1);
    EXPECT_EQ(CText().Find("a", 0, true), -1);
}

TEST(TextFind, FindNoCaseReturnsPointerIntoHaystack) {
    const char* hay = "Hello World";
    // The expected values are addresses inside the searched string, not just equal text.
    EXPECT_EQ(CText::FindNoCase(hay, "WORLD"), hay + 6);
    EXPECT_EQ(CText::FindNoCase(hay, "xyz"), nullptr);
    EXPECT_EQ(CText::FindNoCase("ab", "abc"), nullptr);
    EXPECT_EQ(CText::FindNoCase(nullptr, "a"), nullptr);
    EXPECT_EQ(CText::FindNoCase(hay, nullptr), nullptr);
    EXPECT_EQ(CText::FindNoCase("x\xE9T", "\xC9t"), nullptr);  // no folding above 0x7F
    // Held in a variable because two identical literals need not share an address.
    const char* accented = "x\xE9T";
    EXPECT_EQ(CText::FindNoCase(accented, "\xE9t"), accented + 1);
}

// ---------------------------------------------------------------------------------------------
// Editing

TEST(TextEdit, KeepMidLeftRight) {
    struct Case {
        const char* text;
        uint32_t start;
        uint32_t count;
        const char* expected;
    };
    // A count beyond the end is clipped: 4,5 keeps "ef". Start 6 is the NUL's position and empties
    // the text, whereas start 7 lies past it and changes nothing.
    const Case cases[] = {
        {"abcdef", 1, 3, "bcd"},    {"abcdef", 4, 5, "ef"}, {"abcdef", 7, 1, "abcdef"},
        {"abcdef", 0, 7, "abcdef"}, {"abcdef", 2, 0, ""},   {"abcdef", 6, 1, ""},
    };
    for (const Case& c : cases) {
        CText t(c.text);
        t.KeepMid(c.start, c.count);
        EXPECT_EQ(Str(t), c.expected) << c.start << "," << c.count;
    }
    const CText t("abcdef");
    // Left and Right return new texts and clip their count; t is const and keeps its content.
    EXPECT_EQ(Str(t.Left(2)), "ab");
    EXPECT_EQ(Str(t.Left(10)), "abcdef");
    EXPECT_EQ(Str(t.Right(2)), "ef");
    EXPECT_EQ(Str(t.Right(10)), "abcdef");
    EXPECT_TRUE(t.Left(0).IsEmpty());
}

TEST(TextEdit, FilterAndTrim) {
    CText t("a1b2c3");
    // With false the listed characters are kept, with true they are removed. A null list changes
    // nothing.
    t.FilterChars("0123456789", false);
    EXPECT_EQ(Str(t), "123");
    t.AssignString("a1b2c3");
    t.FilterChars("0123456789", true);
    EXPECT_EQ(Str(t), "abc");
    t.FilterChars(nullptr, true);
    EXPECT_EQ(Str(t), "abc");

    struct Case {
        const char* text;
        int op;  // 0 TrimRight, 1 TrimSpaces end, 2 start, 3 TrimWhitespace end, 4 start
        const char* expected;
    };
    // The three calls differ in their character sets. TrimRight takes blanks, tabs and LF but
    // stops at a CR; TrimSpaces takes blanks only, so a tab stops it; TrimWhitespace takes the CR
    // as well.
    const Case cases[] = {
        {"ab \t\n", 0, "ab"},
        {"ab \r\n", 0, "ab \r"},
        {" \t\n", 0, ""},
        {"  ab \t ", 1, "  ab \t"},
        {"  \tab  ", 2, "\tab  "},
        {"   ", 2, ""},
        {"\r\n ab \t\r\n", 3, "\r\n ab"},
        {" \t\r\nab ", 4, "ab "},
    };
    for (const Case& c : cases) {
        CText x(c.text);
        switch (c.op) {
            case 0:
                x.TrimRight();
                break;
            case 1:
                x.TrimSpaces(true);
                break;
            case 2:
                x.TrimSpaces(false);
                break;
            case 3:
                x.TrimWhitespace(true);
                break;
            default:
                x.TrimWhitespace(false);
                break;
        }
        EXPECT_EQ(Str(x), c.expected) << c.op << " [" << c.text << "]";
        // Checks the stored length separately, so a cut that wrote a NUL but kept the old length
        // is caught.
        EXPECT_EQ(x.GetCharCount(), strlen(c.expected));
    }

    CText comma(",a,b,,");
    comma.TrimTrailing(',', false);
    EXPECT_EQ(Str(comma), ",a,b");
    // The trailing commas are already gone, so only the effect of the flag remains: a leading
    // separator becomes a blank rather than being removed.
    comma.TrimTrailing(',', true);
    EXPECT_EQ(Str(comma), " a,b");
    CText noLead("a,,");
    noLead.TrimTrailing(',', true);
    EXPECT_EQ(Str(noLead), "a");
}

TEST(TextEdit, PadWidensBeforeOrAfter) {
    struct Case {
        const char* text;
        char fill;
        uint32_t width;
        bool atEnd;
        const char* expected;
    };
    // The width counts characters without the NUL and is a minimum. "42" to width 5 gets three
    // fill characters, while a text already that wide stays as it is.
    const Case cases[] = {
        {"42", '0', 5, false, "00042"},      {"42", '.', 5, true, "42..."},
        {"abcdef", '0', 5, false, "abcdef"}, {"abcde", '0', 5, false, "abcde"},
        {"", '-', 3, true, "---"},
    };
    for (const Case& c : cases) {
        CText t(c.text);
        t.Pad(c.fill, c.width, c.atEnd);
        EXPECT_EQ(Str(t), c.expected);
        EXPECT_EQ(t.GetLength(), strlen(c.expected) + 1);
    }
}

TEST(TextEdit, CaseMappingTouchesAsciiLettersOnly) {
    // '[' follows 'Z' and '{' follows 'z' in ASCII, so a range check that is off by one would
    // alter them.
    CText t("aZ\xE9\xC9_1[{");
    t.MakeUpper();
    EXPECT_EQ(Str(t), "AZ\xE9\xC9_1[{");
    t.MakeLower();
    EXPECT_EQ(Str(t), "az\xE9\xC9_1[{");
    // Covers every byte value; 32 is the distance between the two cases, and entries above 0x7F
    // map to themselves.
    for (int c = 0; c < 256; ++c) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        EXPECT_EQ(kUpperCaseTable[c], static_cast<uint32_t>(lower ? c - 32 : c));
        EXPECT_EQ(kLowerCaseTable[c], static_cast<uint32_t>(upper ? c + 32 : c));
    }
}

TEST(TextEdit, QuotesAndUnquote) {
    struct Case {
        const char* text;
        bool quoted;
        const char* unquoted;
    };
    // Both ends must carry the same quote character, and a single quote alone is too short to be a
    // pair.
    const Case cases[] = {
        {"'abc'", true, "abc"},      {"\"abc\"", true, "abc"}, {"\"\"", true, ""},
        {"'abc\"", false, "'abc\""}, {"'", false, "'"},        {"abc", false, "abc"},
    };
    for (const Case& c : cases) {
        CText t(c.text);
        EXPECT_EQ(t.IsQuoted(), c.quoted) << c.text;
        // Removes one matching pair; a text that is not quoted stays unchanged.
        t.Unquote();
        EXPECT_EQ(Str(t), c.unquoted);
    }
}

TEST(TextEdit, WrapLinesTurnsBlanksIntoCarriageReturns) {
    struct Case {
        const char* text;
        uint32_t column;
        const char* expected;
    };
    // One blank or tab is exchanged for one CR, so the length stays the same. With column 8,
    // "hello world" is too wide and breaks at the blank after "hello"; "world foo" is again too
    // wide and breaks after "world".
    const Case cases[] = {
        {"hello world foo", 8, "hello\rworld\rfoo"},
        {"short", 10, "short"},
        {"abcdefghij klm", 5, "abcdefghij\rklm"},  // no blank before: wraps at the next one
        {"ab cd\r\nef g", 5, "ab\rcd\r\nef g"},    // CR and LF restart the column
        {"a\tbc defghij", 10, "a\rbc\rdefghij"},   // a tab counts 8
        {" abcdefgh", 4, " abcdefgh"},             // a blank at the start stays
    };
    for (const Case& c : cases) {
        CText t(c.text);
        t.WrapLines(c.column);
        EXPECT_EQ(Str(t), c.expected) << c.text;
        // Wrapping writes CR only, so an LF is found afterwards exactly when the original text had
        // one.
        EXPECT_EQ(t.Find("\n", 0, true) >= 0, strchr(c.text, '\n') != nullptr);
    }
}

TEST(TextEdit, ReplaceAllExactAllAndNth) {
    struct Case {
        const char* text;
        const char* find;
        const char* with;
        int mode;  // 0 ReplaceAllExact, 1 ReplaceAll not exact, 2 ReplaceAll exact, 3+ Nth
        // Which match to replace, counted from 1; used by the Nth modes only.
        uint32_t n;
        const char* expected;
    };
    // Inserted text is not searched again, or replacing "a" with "aa" would never end. An empty
    // search text matches nothing. For ReplaceNth, n = 0 or an n above the number of matches
    // changes nothing, and matches follow each other without overlap: in "aaaa" the second "aa"
    // starts at 2, which gives "aab".
    const Case cases[] = {
        {"aaa", "a", "aa", 0, 0, "aaaaaa"},
        {"\"ab\"c", "\"", "", 0, 0, "abc"},
        {"abcabc", "", "x", 0, 0, "abcabc"},
        {"aXa", "x", "y", 0, 0, "aXa"},
        {"aXaxa", "x", "yy", 1, 0, "ayyayya"},
        {"aaaa", "aa", "b", 1, 0, "bb"},
        {"Hello HELLO", "hello", "bye", 1, 0, "bye bye"},
        {"Hello HELLO", "hello", "bye", 2, 0, "Hello HELLO"},
        {"a-b-c-d", "-", "+", 3, 2, "a-b+c-d"},
        {"a-b-c-d", "-", "+", 3, 4, "a-b-c-d"},
        {"a-b-c-d", "-", "+", 3, 0, "a-b-c-d"},
        {"aXbxc", "x", "", 4, 2, "aXbc"},  // not exact: counts X as the first
        {"aXbxc", "x", "", 3, 1, "aXbc"},  // exact: only the lower-case x
        {"aaaa", "aa", "b", 3, 2, "aab"},  // matches do not overlap
    };
    for (const Case& c : cases) {
        CText t(c.text);
        switch (c.mode) {
            case 0:
                t.ReplaceAllExact(c.find, c.with);
                break;
            case 1:
                t.ReplaceAll(c.find, c.with, false);
                break;
            case 2:
                t.ReplaceAll(c.find, c.with, true);
                break;
            case 3:
                t.ReplaceNth(c.find, c.with, c.n, true);
                break;
            default:
                t.ReplaceNth(c.find, c.with, c.n, false);
                break;
        }
        EXPECT_EQ(Str(t), c.expected) << c.text << " mode " << c.mode;
        EXPECT_EQ(t.GetLength(), strlen(c.expected) + 1);
    }

    CText none;
    none.ReplaceAllExact("a", "b");
    EXPECT_TRUE(none.IsEmpty());
    CText t("abc");
    t.ReplaceAllExact(nullptr, "x");
    // A null replacement cancels the call, unlike "", which deletes the matches.
    t.ReplaceAllExact("a", nullptr);
    EXPECT_EQ(Str(t), "abc");

    // Texts given from the own buffer are read before anything changes.
    CText self("abab");
    self.ReplaceAllExact(self.GetString() + 2, "X");  // finds "ab"
    EXPECT_EQ(Str(self), "XX");
    CText self2("ab-ab");
    // The replacement is the text being edited. It must go in as "ab-ab", giving "ab" + "ab-ab" +
    // "ab".
    self2.ReplaceAllExact("-", self2.GetString());
    EXPECT_EQ(Str(self2), "abab-abab");

    CText viaTexts("one two");
    viaTexts.ReplaceAllExact(CText("two"), CText("three"));
    EXPECT_EQ(Str(viaTexts), "one three");
}

TEST(TextEdit, ReplaceTextAndRangeCopies) {
    CText t("hello world");
    t.ReplaceText(6, 5, CText("there"));
    EXPECT_EQ(Str(t), "hello there");
    // A count of 0 inserts without removing anything.
    t.ReplaceText(0, 0, CText(">"));
    EXPECT_EQ(Str(t), ">hello there");
    t.ReplaceText(100, 100, CText("!"));  // clipped: appended before the NUL
    EXPECT_EQ(Str(t), ">hello there!");
    EXPECT_EQ(t.GetLength(), 14u);
    CText empty;
    // There is no buffer or character yet, so both position and count are clipped to 0.
    empty.ReplaceText(3, 3, CText("new"));
    EXPECT_EQ(Str(empty), "new");

    // A range reaching the end never drags the NUL along into the destination.
    CText part;
    EXPECT_TRUE(CText("abc").CopyRangeTo(part, 1, 100));
    EXPECT_EQ(Str(part), "bc");
    // Two characters and one NUL. Counting the source's NUL as a character would give 4.
    EXPECT_EQ(part.GetLength(), 3u);
    EXPECT_TRUE(part == CText("BC"));
    CText whole;
    EXPECT_TRUE(CText("xyz").CopyTo(whole));
    EXPECT_EQ(Str(whole), "xyz");
}

// ---------------------------------------------------------------------------------------------
// Copying out

TEST(TextCopyOut, AlwaysTerminatesTheDestination) {
    struct Case {
        const char* text;
        // Size of the whole destination including the NUL, while the expected count leaves the NUL
        // out.
        uint32_t size;
        uint32_t expectedCount;
        const char* expected;
    };
    // Six characters need 7 bytes, so size 7 just fits and size 6 cuts the last character to make
    // room for the NUL.
    const Case cases[] = {
        {"abcdef", 16, 6, "abcdef"},
        {"abcdef", 7, 6, "abcdef"},
        {"abcdef", 6, 5, "abcde"},
        {"abcdef", 1, 0, ""},
        {"", 4, 0, ""},
    };
    for (const Case& c : cases) {
        // One byte more than the largest size in the table, so out[c.size] is a valid position in
        // every case.
        char out[17];
        memset(out, 'Z', sizeof out);
        EXPECT_EQ(CText(c.text).CopyOut(out, c.size), c.expectedCount) << c.size;
        EXPECT_STREQ(out, c.expected);
        EXPECT_EQ(out[c.size], 'Z');  // nothing written past the size
    }
    char out[8];
    EXPECT_EQ(CText("x").CopyOut(nullptr, 8), 0u);
    EXPECT_EQ(CText("abcdef").CopyOutRange(out, 8, 2, 3), 3u);
    EXPECT_STREQ(out, "cde");
    EXPECT_EQ(CText("abcdef").CopyOutRange(out, 3, 2, 10), 2u);
    EXPECT_STREQ(out, "cd");
    // A start beyond the text copies nothing but still terminates the destination, so the text of
    // the previous call is gone.
    EXPECT_EQ(CText("abcdef").CopyOutRange(out, 8, 9, 1), 0u);
    EXPECT_STREQ(out, "");
}

TEST(TextCopyOut, PascalFormStaysInsideTheDestination) {
    unsigned char out[8];
    memset(out, 0xAA, sizeof out);
    EXPECT_EQ(CText("abc").CopyOutPascal(out, 8), 4u);  // characters and the NUL
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1)), "abc");

    memset(out, 0xAA, sizeof out);
    // Four bytes hold the count byte, two characters and the NUL. The return value covers the
    // characters and the NUL but not the count byte, hence 3.
    EXPECT_EQ(CText("abcdefghij").CopyOutPascal(out, 4), 3u);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[4], 0xAA);  // the size is the whole destination, count byte included

    memset(out, 0xAA, sizeof out);
    // A range from the middle brings no NUL with it, so the return value equals the count byte and
    // the result is read by length.
    EXPECT_EQ(CText("abcdef").CopyOutPascalRange(out, 8, 1, 3), 3u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 1), 3), "bcd");

    // The count byte never wraps for a long text.
    CText longText;
    // Padding an empty text is a short way to build 400 characters.
    longText.Pad('x', 400, true);
    unsigned char big[600];
    // A count byte can express at most 255, so the text is cut there: 255 characters and the NUL
    // make 256. Storing 400 unchecked would leave 400 - 256 = 144.
    EXPECT_EQ(longText.CopyOutPascal(big, sizeof big), 256u);
    EXPECT_EQ(big[0], 255);
}

// ---------------------------------------------------------------------------------------------
// Fixed and inline texts

template <typename T>
constexpr bool kCanBeNewed = requires {
    new T();
};

TEST(TextLocal, HoldsOneCharacterLessThanItsSizeAndNeverTouchesTheHeap) {
    // Creating a local text with new must not compile. The check sits in a template, where an
    // expression that is not allowed yields false instead of stopping the build.
    static_assert(!kCanBeNewed<CTextLocal<31>>);
    static_assert(kCanBeNewed<CText>);

    CTextLocal<31> t;
    ASSERT_NE(t.GetBuffer(), nullptr);
    EXPECT_EQ(t.GetCapacity(), 31u);
    const char* inside = reinterpret_cast<const char*>(&t);
    // The characters lie within the object itself, so its address range tells inline storage from
    // the heap.
    EXPECT_TRUE(t.GetString() >= inside && t.GetString() < inside + sizeof t);

    // 30 characters and the NUL fill the 31 bytes; 31 characters are one too many.
    const std::string thirty(30, 'a');
    const std::string thirtyOne(31, 'b');
    t.AssignString(thirty.c_str());
    EXPECT_EQ(Str(t), thirty);
    t.AssignString(thirtyOne.c_str());
    EXPECT_EQ(Str(t), thirty);  // refused, previous text kept
    t.AssignText(CText(thirtyOne.c_str()));
    EXPECT_EQ(Str(t), thirty);
    // The text is already full, so the append is refused instead of replacing or cutting anything.
    t.AppendChar('c');
    EXPECT_EQ(Str(t), thirty);
    t.Pad('x', 40, true);  // beyond what it holds: unchanged
    EXPECT_EQ(Str(t), thirty);
    // Free only empties a local text, whose storage is part of the object and stays available.
    t.Free();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.GetBuffer(), t.GetString());

    CTextLocal<31> copy("short");
    CTextLocal<31> other(copy);
    EXPECT_EQ(Str(other), "short");
    // Each object must point to its own bytes; a copied pointer would lead into the other object.
    EXPECT_NE(other.GetString(), copy.GetString());
    other.Pad('0', 8, false);
    EXPECT_EQ(Str(other), "000short");
    // Three matches grow by one character each, from 8 to 11, still within the 31 bytes.
    other.ReplaceAllExact("0", "12");
    EXPECT_EQ(Str(other), "121212short");
    other.KeepMid(6, 5);
    EXPECT_EQ(Str(other), "short");
    // Only 28 of the 31 bytes are given up, fewer than the 32 a CText needs before it cuts, yet a
    // local text is cut at once.
    other.Reserve(3);  // cuts to two characters and the NUL
    EXPECT_EQ(Str(other), "sh");

    CTextLocal<255> big(CText("from text"));
    EXPECT_EQ(Str(big), "from text");
    CTextLocal<255> ch('z');
    EXPECT_EQ(Str(ch), "z");
    const std::string max(254, 'm');
    CTextLocal<255> full(max.c_str());
    EXPECT_EQ(full.GetCharCount(), 254u);
    // 63 characters need 64 bytes. With no previous text to keep, a refused constructor argument
    // leaves the text empty.
    CTextLocal<63> mid(std::string(63, 'q').c_str());
    EXPECT_TRUE(mid.IsEmpty());
    CTextLocal<63> fits(std::string(62, 'q').c_str());
    EXPECT_EQ(fits.GetCharCount(), 62u);
}

TEST(TextFixed, AllocatesOnceAndNeverGrows) {
    CTextFixed t(10);
    EXPECT_EQ(t.GetCapacity(), 11u);
    // Kept to show later that neither refused changes nor Free have moved the buffer.
    char* const buffer = t.GetBuffer();
    ASSERT_NE(buffer, nullptr);
    t.AssignString("123456789");
    EXPECT_EQ(Str(t), "123456789");
    // Eleven characters need 12 bytes, one more than the capacity, so the whole assignment is
    // refused.
    t.AssignString("0123456789A");
    EXPECT_EQ(Str(t), "123456789");
    t.AppendChar('x');  // fills the last byte in place
    EXPECT_EQ(Str(t), "123456789x");
    t.AppendChar('y');
    EXPECT_EQ(Str(t), "123456789x");
    t.Pad('-', 20, true);
    EXPECT_EQ(Str(t), "123456789x");
    EXPECT_EQ(t.GetBuffer(), buffer);
    t.Free();
    EXPECT_TRUE(t.IsEmpty());
    // Free empties the text but holds on to its single allocation, since a fixed text does not get
    // another one.
    EXPECT_EQ(t.GetBuffer(), buffer);
    t.AssignString("ab");
    t.Pad(' ', 5, true);
    EXPECT_EQ(Str(t), "ab   ");

    CTextFixed copy(t);
    EXPECT_EQ(Str(copy), "ab   ");
    EXPECT_EQ(copy.GetCapacity(), 11u);
    // A fixed text refuses Reserve even for the capacity it already has.
    EXPECT_FALSE(t.Reserve(11));
}

// ---------------------------------------------------------------------------------------------
// Cookies

TEST(Cookie, ParseFindsTheNamedPair) {
    struct Case {
        const char* cookie;
        const char* name;
        char separator;
        const char* expected;
    };
    // A name must begin a pair and be followed directly by '='; one blank after the separator is
    // skipped, and case counts. Only the given separator ends a value, so with '&' the ';' in
    // "x;y" is ordinary text. A missing name and an empty value both give an empty text, so the
    // caller cannot tell them apart.
    const Case cases[] = {
        {"a=1; b=2", "b", ';', "2"},
        {"a=1;b=2", "a", ';', "1"},
        {"xab=1;ab=2", "ab", ';', "2"},    // the first occurrence is inside another name
        {"a=1;last=9", "last", ';', "9"},  // last pair without a separator
        {"a=1;b=", "b", ';', ""},          // name= at the very end
        {"a=;b=2", "a", ';', ""},          // empty value before a separator
        {"a=1", "c", ';', ""},
        {"", "a", ';', ""},
        {"A=1", "a", ';', ""},  // case counts
        {"a=1&b=2", "b", '&', "2"},
        {"a=x;y&b=2", "a", '&', "x;y"},
        {"ab=1", "a", ';', ""},  // a longer name that starts with the wanted one
    };
    for (const Case& c : cases) {
        const CCookie cookie{CText(c.cookie)};
        EXPECT_EQ(Str(cookie.Parse(CText(c.name), c.separator)), c.expected)
            << c.cookie << " / " << c.name;
    }
}

TEST(Cookie, OverlongFieldsAreCutWithoutOverflow) {
    std::string text = "n=" + std::string(5000, 'v') + ";m=1";
    const CCookie cookie{CText(text.c_str())};
    const CText value = cookie.Parse(CText("n"), ';');
    // The value is cut to 1999 characters, 2000 with a NUL.
    EXPECT_EQ(value.GetCharCount(), 1999u);
    // The parser must still go past all 5000 characters of the cut value to find the next pair.
    EXPECT_EQ(Str(cookie.Parse(CText("m"), ';')), "1");

    std::string longName(3000, 'k');
    std::string text2 = longName + "=1";
    // The 3000-character name is over the field limit, so it is not found although the cookie
    // contains exactly this pair.
    EXPECT_TRUE(CCookie(CText(text2.c_str())).Parse(CText(longName.c_str()), ';').IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Server strings

class TableSource : public IServerStringSource {
public:
    // Knows a single entry and reports anything else as a miss with nullptr. The returned literal
    // stays valid for the whole run.
    const char* FindServerString(int16_t resourceId, int16_t index) const override {
        return resourceId == 12907 && index == 1 ? "COLUMN_NAME" : nullptr;
    }
    const char* FindServerText(int32_t fourCC, int16_t id) const override {
        return fourCC == 0x68746D6C && id == 1 ? "<html></html>" : nullptr;
    }
};

TEST(ServerStrings, LoadsFromTheInstalledSourceAndEmptiesOnMiss) {
    // Starts with some text so that a miss that leaves the output untouched would be noticed.
    CText out("stale");
    // Installing a source returns the previous one, which is kept to be put back at the end.
    IServerStringSource* before = SetServerStringSource(nullptr);
    EXPECT_FALSE(LoadServerString(12907, 1, out));
    EXPECT_TRUE(out.IsEmpty());

    TableSource source;
    SetServerStringSource(&source);
    EXPECT_TRUE(LoadServerString(12907, 1, out));
    EXPECT_EQ(Str(out), "COLUMN_NAME");
    EXPECT_FALSE(LoadServerString(12907, 2, out));
    EXPECT_TRUE(out.IsEmpty());
    // AsFourCC returns an unsigned value while the lookup takes a signed one, hence the cast.
    // "html" is 0x68746D6C, the code the table answers to.
    EXPECT_TRUE(LoadServerText(static_cast<int32_t>(CText("html").AsFourCC()), 1, out));
    EXPECT_EQ(Str(out), "<html></html>");
    EXPECT_FALSE(LoadServerText(0x68746D6C, 2, out));
    EXPECT_TRUE(out.IsEmpty());

    const char* text = "untouched";
    // Unlike the two load calls, which empty their output on a miss, the lookup leaves the
    // caller's pointer as it was.
    EXPECT_FALSE(LookupServerString(1, 2, &text));
    EXPECT_STREQ(text, "untouched");
    // The installed source is a local object, so it has to be replaced before it goes out of
    // scope.
    SetServerStringSource(before);
}

TEST(ServerStrings, MissIsLoggedUnderResourceWhenTheSwitchIsOn) {
    const std::string path = corvane::test::MakeTempDir("log") + "/log.txt";
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    // Checked before any shared setting is changed, because a failed ASSERT returns from the test
    // at once.
    ASSERT_GE(fd, 0);
    const int oldDescriptor = GetLogDescriptor();
    // With no source installed each load below is a miss, which is what gets logged.
    IServerStringSource* before = SetServerStringSource(nullptr);
    SetLogDescriptor(fd);

    CText out;
    LoadServerString(5, 7, out);  // switch off: nothing written
    SetLogEnabled(1);
    LoadServerString(-3, 7, out);
    LoadServerText(0x68746D6C, 2, out);
    // The switch, descriptor and source go back before the first ASSERT on the log, so a failure
    // there cannot leave them changed for later tests.
    SetLogEnabled(0);
    SetLogDescriptor(oldDescriptor);
    SetServerStringSource(before);
    ::close(fd);

    const std::string log = corvane::test::ReadFile(path);
    // The id is printed as a signed number, so -3 must not appear as a large positive value.
    const std::string first = "RESOURCE   Failed to get string resource (resID = -3, index = 7).\n";
    // 1752460652 is 0x68746D6C in decimal; the type code is logged as a number, not as its four
    // letters.
    const std::string second =
        "RESOURCE   Failed to get string resource resType = 1752460652, resID = 2.\n";
    EXPECT_EQ(log.find("resID = 5"), std::string::npos);
    ASSERT_NE(log.find(first), std::string::npos) << log;
    ASSERT_NE(log.find(second), std::string::npos) << log;
    // The file begins with this prefix, so nothing was written ahead of the first logged miss.
    EXPECT_EQ(log.substr(0, 8), "[    0] ");
}

}  // namespace
