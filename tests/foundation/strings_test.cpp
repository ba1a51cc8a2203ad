/*
 * Checks Strings, CIStrings and TIString through their public calls, then the byte form that
 * TIString and integers take in a TStream. The main concern is where a text lives (inline, on the
 * heap or in a buffer lent by the caller) and who may free it. Null and empty are kept apart
 * throughout, because TIString can hold either. The stream tests use an in-memory TStream whose
 * writes append to one byte string and whose reads move a position through it, so one object can
 * be written and then read back.
 */
#include "foundation/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/stream.h"

namespace {

// A real stream over bytes in memory; reads stop at the end of the data.
class MemoryStream : public TStream {
public:
    explicit MemoryStream(std::string bytes = {}) : data(std::move(bytes)) {}
    int32_t IsReady() override { return ready ? 1 : 0; }
    uint32_t WriteBytes(const void* source, uint32_t count) override {
        // Writes go to the end whatever the read position is, so a later read still starts with
        // the oldest unread byte.
        data.append(static_cast<const char*>(source), count);
        return count;
    }
    uint32_t ReadBytes(void* destination, uint32_t count) override {
        // Clipped to what is left: with 9 bytes and position 4, a request for 100 returns 5. The
        // subtraction cannot wrap while position is advanced only here.
        const size_t n = std::min<size_t>(count, data.size() - position);
        std::memcpy(destination, data.data() + position, n);
        position += n;
        return static_cast<uint32_t>(n);
    }
    std::string data;
    size_t position = 0;
    // Only reported through IsReady; the read and write methods do not look at it, so the code
    // under test has to ask first.
    bool ready = true;
};

// ---- Strings ----

TEST(StringsTest, FortyCharactersStayInlineFortyOneGoToTheHeap) {
    // 40 characters and the NUL fill the 41 inline bytes exactly; one more character needs 42 and
    // moves the text to the heap.
    const std::string forty(40, 'a');
    Strings inlined(forty.c_str());
    EXPECT_FALSE(inlined.OwnsBuffer());
    EXPECT_EQ(inlined.GetCapacity(), 41u);
    EXPECT_EQ(inlined.GetLength(), 40u);
    EXPECT_EQ(inlined.GetString(), forty);

    const std::string fortyOne(41, 'b');
    Strings heap(fortyOne.c_str());
    EXPECT_TRUE(heap.OwnsBuffer());
    EXPECT_EQ(heap.GetCapacity(), 42u);
    EXPECT_EQ(heap.GetString(), fortyOne);

    // Giving up the heap buffer returns the object to its inline storage, hence an empty string
    // and capacity 41 rather than null and 0.
    heap.Free();
    EXPECT_FALSE(heap.OwnsBuffer());
    EXPECT_STREQ(heap.GetString(), "");
    EXPECT_EQ(heap.GetCapacity(), 41u);
}

TEST(StringsTest, CompareFollowsTheCaseRuleOfTheClass) {
    // Bytes compare as unsigned: 0xE9 is 233 and sorts after 'a' (97), though a signed char would
    // make it negative. Ignoring case folds ASCII letters only, so 0xE9 and 0xC9 stay different. A
    // null argument sorts before a non-empty text.
    const struct {
        bool ignoreCase;
        const char* own;
        const char* other;
        int sign;
    } cases[] = {
        {false, "abc", "ABC", 1},  {false, "ABC", "abc", -1}, {false, "abc", "abc", 0},
        {false, "abc", "abd", -1}, {false, "\xE9", "a", 1},   {false, "abc", nullptr, 1},
        {true, "abc", "ABC", 0},   {true, "abc", "ABD", -1},  {true, "Zeta", "alpha", 1},
        {true, "\xE9", "\xC9", 1}, {true, "abc", nullptr, 1}, {true, "", "", 0},
    };
    for (const auto& c : cases) {
        // A std::string cannot be built from a null pointer, so the trace substitutes a word.
        SCOPED_TRACE(std::string(c.own) + " vs " + (c.other ? c.other : "null"));
        int32_t result = 0;
        if (c.ignoreCase) {
            result = CIStrings(c.own).Compare(c.other);
        } else {
            result = Strings(c.own).Compare(c.other);
        }
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before comparing.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
    const Strings same("x");
    EXPECT_EQ(same.Compare(same.GetString()), 0);
    EXPECT_TRUE(CIStrings("abc") == "ABC");
    EXPECT_FALSE(Strings("abc") == "ABC");
    EXPECT_TRUE(Strings("abc") >= "ABC");
    EXPECT_FALSE(Strings("ABC") >= "abc");
}

TEST(StringsTest, CIStringsStayCaseInsensitiveThroughCopiesAndAssignments) {
    const Strings exact("Hello");
    CIStrings fromStrings(exact);
    EXPECT_FALSE(fromStrings.IsCaseSensitive());
    EXPECT_TRUE(fromStrings == "HELLO");

    CIStrings copy(fromStrings);
    EXPECT_FALSE(copy.IsCaseSensitive());
    // The assignment takes the text of a case-sensitive object but not its rule.
    copy = exact;
    EXPECT_FALSE(copy.IsCaseSensitive());
    copy.AssignString("World");
    EXPECT_FALSE(copy.IsCaseSensitive());
    EXPECT_TRUE(copy == "world");

    EXPECT_TRUE(exact.IsCaseSensitive());
    // Going the other way, a plain Strings built from a CIStrings compares with case again.
    const Strings sliced(copy);
    EXPECT_TRUE(sliced.IsCaseSensitive());
}

TEST(StringsTest, AssignmentRules) {
    Strings s("start");
    // The source is the object's own buffer, so clearing or freeing it before the copy would lose
    // the text.
    s.AssignString(s.GetString());
    EXPECT_STREQ(s.GetString(), "start");

    s.AssignString(s.GetString() + 2);  // a tail of its own text
    EXPECT_STREQ(s.GetString(), "art");

    s.AssignString(nullptr);
    EXPECT_STREQ(s.GetString(), "");
    EXPECT_EQ(s.GetLength(), 0u);
    s = "x";
    s.AssignString("");
    EXPECT_EQ(s.GetLength(), 0u);

    const std::string longText(100, 'q');
    Strings source(longText.c_str());
    Strings target;
    // 100 characters are beyond the inline room, so this has to create a second heap buffer.
    target.AssignStrings(source);
    EXPECT_EQ(target.GetCapacity(), source.GetCapacity());
    EXPECT_EQ(target.GetString(), longText);
    // Compares two addresses, unlike the line above, where the std::string operand makes it a
    // comparison of text.
    EXPECT_NE(target.GetString(), source.GetString());

    Strings copy(source);
    source = "short";
    EXPECT_EQ(copy.GetString(), longText);
    copy = copy;
    EXPECT_EQ(copy.GetString(), longText);

    Strings allocated("abc");
    // Reserving room this way discards the old text.
    allocated.Allocate(200);
    EXPECT_TRUE(allocated.OwnsBuffer());
    EXPECT_EQ(allocated.GetLength(), 0u);
    EXPECT_STREQ(allocated.GetString(), "");
}

// ---- TIString ----

TEST(TIStringTest, ConstructionAndAssignCopy) {
    // A new TIString counts as owning although it has no buffer yet.
    TIString empty;
    EXPECT_EQ(empty.GetString(), nullptr);
    EXPECT_TRUE(empty.OwnsBuffer());

    // A last argument of 1 copies the text into an owned buffer of the given capacity; 0 adopts
    // the pointer itself.
    TIString copied("hello", 20, 1);
    EXPECT_STREQ(copied.GetString(), "hello");
    EXPECT_EQ(copied.GetCapacity(), 20u);
    EXPECT_EQ(copied.GetLength(), 5u);
    EXPECT_TRUE(copied.OwnsBuffer());

    // Copying "" still creates a buffer, whereas copying null leaves none.
    copied.AssignCopy("", 8, 1);
    ASSERT_NE(copied.GetString(), nullptr);
    EXPECT_STREQ(copied.GetString(), "");
    EXPECT_EQ(copied.GetCapacity(), 8u);

    copied.AssignCopy(nullptr, 0, 1);
    EXPECT_EQ(copied.GetString(), nullptr);
    EXPECT_EQ(copied.GetCapacity(), 0u);

    char caller[16] = "mine";
    TIString adopted(caller, 16, 0);
    EXPECT_EQ(adopted.GetString(), caller);
    EXPECT_FALSE(adopted.OwnsBuffer());
    EXPECT_EQ(adopted.GetCapacity(), 16u);
    adopted.Release();
    EXPECT_EQ(adopted.GetString(), nullptr);
    EXPECT_FALSE(adopted.OwnsBuffer());
    EXPECT_STREQ(caller, "mine");

    TIString copy(copied);
    // The temporary is destroyed at the end of this statement, so the text must have been copied.
    copy = TIString("other");
    EXPECT_STREQ(copy.GetString(), "other");
}

TEST(TIStringTest, AdoptingIntoAnOwningStringNeverFreesTheCallersBuffer) {
    // Declared outside the inner block so that it can be read after the destructor of s has run.
    char caller[8] = "stack";
    {
        TIString s;  // owns flag set
        s.AssignCopy(caller, 0, 0);
        EXPECT_FALSE(s.OwnsBuffer());
        EXPECT_EQ(s.GetString(), caller);
    }  // freeing `caller` here would abort the process
    EXPECT_STREQ(caller, "stack");
}

TEST(TIStringTest, AppendGrowsOwnedBuffersAndMarksOverflowOfAdoptedOnes) {
    TIString owned;
    owned.Append("abc");
    owned.Append("defgh", 2);
    owned.Append("");
    owned.Append(nullptr);
    EXPECT_STREQ(owned.GetString(), "abcde");
    EXPECT_EQ(owned.GetLength(), 5u);

    TIString prefix;
    prefix.Append("abcdef", 3);
    EXPECT_STREQ(prefix.GetString(), "abc");

    char fits[10] = "hello";
    TIString roomy(fits, 10, 0);
    roomy.Append("abc");  // 5 + 3 + 1 is below 10
    EXPECT_STREQ(fits, "helloabc");
    EXPECT_EQ(roomy.GetLength(), 8u);

    // An adopted buffer cannot grow. The refused append overwrites the five existing characters
    // with '#' and keeps the length, so the overflow shows in the text.
    char tight[10] = "hello";
    TIString full(tight, 10, 0);
    full.Append("abcd");  // 5 + 4 + 1 is not below 10
    EXPECT_STREQ(tight, "#####");
    EXPECT_EQ(full.GetLength(), 5u);

    TIString assigned("old text");
    assigned.Assign("new");
    EXPECT_STREQ(assigned.GetString(), "new");
    assigned.Clear();
    EXPECT_STREQ(assigned.GetString(), "");
    EXPECT_EQ(assigned.GetLength(), 0u);
}

TEST(TIStringTest, EqualsIsByteEquality) {
    const struct {
        const char* own;
        const char* other;
        bool equal;
    } cases[] = {
        {nullptr, nullptr, true}, {nullptr, "", false},  {"", nullptr, false},
        {"abc", "abc", true},     {"abc", "ABC", false}, {"abc", "abcd", false},
    };
    for (const auto& c : cases) {
        TIString s;
        if (c.own != nullptr) {
            // Capacity 1 is less than "abc" needs; the equal row passes only if the whole text is
            // stored anyway.
            s.AssignCopy(c.own, 1, 1);
        }
        EXPECT_EQ(s.Equals(c.other), c.equal)
            << (c.own ? c.own : "null") << " vs " << (c.other ? c.other : "null");
    }
}

TEST(TIStringTest, FormatTriesDoublingBuffersUpTo16384) {
    // 16384 passes and 16385 fails, so the limit counts characters without the NUL.
    const struct {
        size_t length;
        bool fits;
    } cases[] = {{0, true},     {64, true},     {65, true},    {100, true},
                 {16384, true}, {16385, false}, {20000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        TIString s("previous");
        EXPECT_EQ(s.Format("%s", text.c_str()), c.fits);
        if (c.fits) {
            // An empty result copies nothing, so the string may have no buffer at all.
            EXPECT_EQ(std::string(s.GetString() != nullptr ? s.GetString() : ""), text);
            EXPECT_EQ(s.GetLength(), c.length);
        } else {
            // After a failure neither the previous text nor a cut result may remain.
            EXPECT_EQ(s.GetLength(), 0u);
            EXPECT_STREQ(s.GetString(), "");
        }
    }
    TIString mixed;
    EXPECT_TRUE(mixed.Format("%d-%s-%c", 12, "ab", 'z'));
    EXPECT_STREQ(mixed.GetString(), "12-ab-z");
}

// ---- Streams ----

TEST(TStreamTest, UInt32IsLittleEndianByteByByte) {
    MemoryStream stream;
    EXPECT_TRUE(stream.WriteUInt32(0x04030201u));
    // The explicit count matters in these literals: without it the std::string would end at the
    // first zero byte.
    EXPECT_EQ(stream.data, std::string("\x01\x02\x03\x04", 4));
    uint32_t value = 0;
    EXPECT_TRUE(stream.ReadUInt32(value));
    EXPECT_EQ(value, 0x04030201u);
    // The four bytes are used up, so this read fails and must leave the argument as it was.
    value = 7;
    EXPECT_FALSE(stream.ReadUInt32(value));
    EXPECT_EQ(value, 7u);
}

TEST(TIStringStreamTest, WritesLengthThenCharactersAndReadsThemBack) {
    MemoryStream stream;
    TIString five("hello");
    ASSERT_TRUE(five.Write(&stream));
    EXPECT_EQ(stream.data, std::string("\x05\x00\x00\x00hello", 9));

    TIString back("to be replaced");
    ASSERT_TRUE(back.Read(&stream));
    EXPECT_STREQ(back.GetString(), "hello");
    EXPECT_EQ(back.GetLength(), 5u);
    EXPECT_STREQ(back.GetClassName(), "TIString");

    MemoryStream emptyStream;
    ASSERT_TRUE(TIString().Write(&emptyStream));
    EXPECT_EQ(emptyStream.data, std::string(4, '\0'));
    // A string without a buffer is written as length 0 and read back as "", so null does not
    // survive a round trip.
    ASSERT_TRUE(back.Read(&emptyStream));
    EXPECT_STREQ(back.GetString(), "");
}

TEST(TIStringStreamTest, NotReadyStreamIsLeftAlone) {
    // A complete one-character record, so only the ready flag can make the read fail.
    MemoryStream stream(std::string("\x01\x00\x00\x00x", 5));
    stream.ready = false;
    TIString s("keep");
    EXPECT_FALSE(s.Write(&stream));
    EXPECT_EQ(stream.data.size(), 5u);
    // The old text is dropped even though no byte is taken from the stream.
    EXPECT_FALSE(s.Read(&stream));
    EXPECT_EQ(s.GetString(), nullptr);
    EXPECT_EQ(stream.position, 0u);
    EXPECT_FALSE(s.Read(nullptr));
}

TEST(TIStringStreamTest, ShortOrCorruptDataLeavesTheStringEmpty) {
    const std::string valid("\x05\x00\x00\x00hello", 9);
    // Cuts 0 to 3 break off inside the length, 4 to 8 inside the characters. With cut 8 "hell" is
    // available, yet no partial text may be kept.
    for (size_t cut = 0; cut < valid.size(); ++cut) {
        SCOPED_TRACE(cut);
        MemoryStream stream(valid.substr(0, cut));
        TIString s("previous");
        EXPECT_FALSE(s.Read(&stream));
        EXPECT_EQ(s.GetString(), nullptr);
        EXPECT_EQ(s.GetLength(), 0u);
    }
    // A length far beyond the data (or any sane text) must not be trusted.
    const std::string corrupt[] = {std::string("\xFF\xFF\xFF\xFFhello", 9),
                                   std::string("\x00\x00\x00\x10hello", 9)};
    for (const auto& bytes : corrupt) {
        MemoryStream stream(bytes);
        TIString s;
        EXPECT_FALSE(s.Read(&stream));
        EXPECT_EQ(s.GetString(), nullptr);
    }
}

}  // namespace
