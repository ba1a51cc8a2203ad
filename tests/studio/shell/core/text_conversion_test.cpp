/*
 * Runs the studio's text helpers against small tables of input and expected output: line ends, tag
 * brackets, XML entities, copies between string types, memory blocks, wide strings, numbers, lists
 * and MD5. Many helpers rewrite their argument in place, so the loops build a new string for a
 * row, call the helper and compare the bytes left in it. The tests depend on nothing from one
 * another and may run in any order.
 */
#include "studio/shell/core/text_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/core/global_memory.h"

namespace {

struct ConversionCase {
    std::string in;
    std::string out;
};

// The string_view carries the length with the bytes, so the conversion starts from a counted range
// instead of a search for a terminator.
CString S(const std::string& bytes) {
    return CString(std::string_view(bytes));
}

}  // namespace

TEST(TextConversionTest, LineEndsAreCompletedWithoutDoubling) {
    // An LF gains a CR only when none stands directly before it. "a\nb\r\nc" grows by one byte,
    // while "\r\r\n" stays as it is: its LF already has a CR, and the CR in front of that is not
    // this helper's business.
    const ConversionCase lfToCrLf[] = {
        {"a\nb\r\nc", "a\r\nb\r\nc"},
        {"\nstart", "\r\nstart"},
        {"end\n", "end\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"\r\r\n", "\r\r\n"},
        {"no breaks", "no breaks"},
        {"", ""},
    };
    for (const ConversionCase& c : lfToCrLf) {
        CString text = S(c.in);
        ConvertLfToCrLf(text);
        EXPECT_EQ(text.Str(), c.out);
    }
    // The mirror case looks ahead instead of back: a CR gains an LF unless one follows. "\r\r"
    // becomes two full pairs, and the bare LF that opens "\n\r\n" is left alone.
    const ConversionCase crToCrLf[] = {
        {"a\rb\r\nc", "a\r\nb\r\nc"},
        {"end\r", "end\r\n"},
        {"\r\r", "\r\n\r\n"},
        {"\n\r\n", "\n\r\n"},
        {"", ""},
    };
    for (const ConversionCase& c : crToCrLf) {
        CString text = S(c.in);
        ConvertCrToCrLf(text);
        EXPECT_EQ(text.Str(), c.out);
    }
    // Only the LF of a pair goes. "\r\r\n\n" must give "\r\r\n": the CR that remains from the pair
    // now stands before the last LF, but the two must not be taken for a new pair and reduced
    // again.
    const ConversionCase crLfToCr[] = {
        {"a\r\nb\r\n", "a\rb\r"},
        {"\r\r\n\n", "\r\r\n"},
        {"x", "x"},
        {"", ""},
    };
    for (const ConversionCase& c : crLfToCr) {
        CText text(c.in.c_str());
        ConvertCrLfToCr(text);
        EXPECT_STREQ(text.IsEmpty() ? "" : text.GetString(), c.out.c_str());
    }
}

TEST(TextConversionTest, MetaTagBracketsAndOtherRewrites) {
    // Stripping needs '<' first, '>' last and at least one character between them. That character
    // is dropped whatever it is, so "<xNAME>" also gives "NAME", and "<>" is refused. A refusal
    // returns FALSE and leaves the text unchanged.
    const struct {
        std::string in;
        BOOL stripped;
        std::string out;
    } strips[] = {
        {"<@NAME>", TRUE, "NAME"},
        {"<@>", TRUE, ""},
        {"<xNAME>", TRUE, "NAME"},
        {"@NAME>", FALSE, "@NAME>"},
        {"<@NAME", FALSE, "<@NAME"},
        {"<>", FALSE, "<>"},
        {"", FALSE, ""},
    };
    for (const auto& c : strips) {
        CString text = S(c.in);
        EXPECT_EQ(StripMetaTagBrackets(text), c.stripped) << c.in;
        EXPECT_EQ(text.Str(), c.out);
    }
    CString tag("NAME");
    WrapInMetaTagBrackets(tag);
    EXPECT_STREQ(tag, "<@NAME>");
    EXPECT_TRUE(StripMetaTagBrackets(tag));
    EXPECT_STREQ(tag, "NAME");

    CString spaced(" a b  c ");
    ReplaceSpacesWithUnderscores(spaced);
    EXPECT_STREQ(spaced, "_a_b__c_");

    // The ampersands that the encoding itself adds must not be encoded again, or '<' would end as
    // "&amp;lt;". Ampersands in the input are plain characters, so "&amp;" becomes "&amp;amp;".
    // Apostrophes and bytes above 127 pass through.
    const ConversionCase entities[] = {
        {"a < b && c > \"d\"", "a &lt; b &amp;&amp; c &gt; &quot;d&quot;"},
        {"it's \xE9t\xE9", "it's \xE9t\xE9"},
        {"&amp;", "&amp;amp;"},
        {"", ""},
    };
    for (const ConversionCase& c : entities) {
        CString text = S(c.in);
        EncodeXmlEntities(text);
        EXPECT_EQ(text.Str(), c.out);
    }
}

TEST(TextConversionTest, StringTextAndBufferCopies) {
    CText text;
    CopyStringToText(CString("caf\xE9"), text);
    EXPECT_STREQ(text.GetString(), "caf\xE9");
    // Starting from old content shows that the copy replaces and does not append; the empty text
    // further down must clear the string too.
    CString string("stale");
    CopyTextToString(text, string);
    EXPECT_STREQ(string, "caf\xE9");
    CopyTextToString(CText(), string);
    EXPECT_TRUE(string.IsEmpty());
    // A text whose length counts a terminator of its own (as one read from a file may) gives
    // the characters before it only.
    CText counted("ab");
    counted.ReplaceChar(counted.GetLength(), 0, '\0');
    // The text now counts more than three characters, so the length of 2 below can only come from
    // stopping at the first NUL.
    ASSERT_GT(counted.GetLength(), 3u);
    EXPECT_EQ(ToCString(counted).GetLength(), 2);
    EXPECT_STREQ(ToCString(counted), "ab");
    EXPECT_TRUE(ToCString(CText()).IsEmpty());

    // The size includes the terminator: 4 leaves room for "abc", 11 holds the ten letters exactly,
    // and 1 holds only the NUL.
    const struct {
        short size;
        std::string out;
    } buffers[] = {{4, "abc"}, {11, "abcdefghij"}, {40, "abcdefghij"}, {2, "a"}, {1, ""}};
    for (const auto& c : buffers) {
        // 48 bytes exceed the largest size, 40, so the byte just past the size can be read in
        // every row.
        char buffer[48];
        std::memset(buffer, '#', sizeof buffer);
        CopyStringToCharBuffer(CString("abcdefghij"), buffer, c.size);
        EXPECT_EQ(std::string(buffer), c.out) << c.size;
        EXPECT_EQ(buffer[c.size], '#');  // nothing beyond the size
    }
    // With size 0 not even a terminator may be written. The null buffer after it has no
    // expectation: returning without a crash is the whole check.
    char untouched = '#';
    CopyStringToCharBuffer(CString("abc"), &untouched, 0);
    EXPECT_EQ(untouched, '#');
    CopyStringToCharBuffer(CString("abc"), nullptr, 4);
}

TEST(TextConversionTest, LocalBlocksAndWideStrings) {
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE, 6);
    char* bytes = static_cast<char*>(LocalLock(block));
    // The literal has five characters and its terminator, which fill the six bytes; the string
    // must end at the inner NUL.
    std::memcpy(bytes, "ab\0cd", 6);
    LocalUnlock(block);
    CString out;
    LocalHandleToString(block, out);
    EXPECT_STREQ(out, "ab");
    // The block is moveable, so its address holds only while it is locked and has to be asked for
    // again.
    bytes = static_cast<char*>(LocalLock(block));
    std::memcpy(bytes, "abcdef", 6);  // no NUL: the whole block
    LocalUnlock(block);
    LocalHandleToString(block, out);
    EXPECT_EQ(out.Str(), "abcdef");
    LocalFree(block);
    LocalHandleToString(nullptr, out);
    EXPECT_TRUE(out.IsEmpty());

    WCHAR* wide = nullptr;
    // The bytes are read as Windows-1252, where 0x80 is the euro sign U+20AC; Latin-1 would give a
    // control character. The caller owns the array and frees it with delete[].
    ASSERT_TRUE(ToWideString("A\xE9\x80", &wide));
    EXPECT_EQ(std::u16string(wide), u"A\u00E9\u20AC");
    EXPECT_FALSE(IsEmptyWideString(&wide));
    delete[] wide;
    ASSERT_TRUE(ToWideString("", &wide));
    EXPECT_TRUE(IsEmptyWideString(&wide));
    delete[] wide;
    wide = nullptr;
    EXPECT_TRUE(IsEmptyWideString(&wide));
    EXPECT_TRUE(IsEmptyWideString(nullptr));
}

TEST(TextConversionTest, NumbersListsAndDigests) {
    // The result is the number of fields read, as with sscanf. Parsing skips leading blanks and
    // stops after the digits, so "  -17 apples" gives -17. The value starts at 99 to show that a
    // failed parse leaves it untouched.
    const struct {
        const char* text;
        int fields;
        int value;
    } numbers[] = {
        {"42", 1, 42}, {"  -17 apples", 1, -17}, {"+8", 1, 8}, {"apples", 0, 99}, {"", 0, 99}};
    for (const auto& c : numbers) {
        int value = 99;
        EXPECT_EQ(ParseInt(CString(c.text), &value), c.fields) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    CString formatted;
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit a
    // 32-bit long before the minus applies.
    FormatLong(-2147483647L - 1, formatted);
    EXPECT_STREQ(formatted, "-2147483648");
    FormatLong(0, formatted);
    EXPECT_STREQ(formatted, "0");

    CStringList list;
    list.AddTail(CString("ORDERS"));
    list.AddTail(CString("Customers"));
    EXPECT_TRUE(StringListContainsNoCase(list, "orders"));
    EXPECT_TRUE(StringListContainsNoCase(list, "Customers"));
    EXPECT_TRUE(StringListContainsNoCase(list, "CUSTOMERS"));
    EXPECT_FALSE(StringListContainsNoCase(list, "order"));
    EXPECT_FALSE(StringListContainsNoCase(CStringList(), "x"));

    // A local class cannot use its function's automatic variables, so the counter is static; it is
    // set to zero below because it outlives one run of the test.
    static int destroyed = 0;
    struct Counted : CObject {
        ~Counted() override { ++destroyed; }
    };
    destroyed = 0;
    CObList objects;
    objects.AddTail(new Counted);
    objects.AddTail(new Counted);
    objects.AddTail(new Counted);
    DeleteObListContents(objects);
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(objects.IsEmpty());

    // The third row gives its length explicitly, so the NUL in the middle is hashed along with the
    // letters.
    const struct {
        std::string bytes;
        const char* digest;
    } digests[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const auto& c : digests) {
        const MD5Context context = ComputeMd5(c.bytes.data(), c.bytes.size());
        std::string hex;
        for (const uint8_t b : context.digest) {
            static const char* const kDigits = "0123456789abcdef";
            // The high half of the byte comes first, so 0xd4 prints as "d4".
            hex += kDigits[b >> 4];
            hex += kDigits[b & 15];
        }
        EXPECT_EQ(hex, c.digest);
    }
}
