/*
 * Pins the memory layout and edge cases of BSTRs: a four-byte length just before the characters, a
 * NUL just after them, and null treated as an empty string. Prefix reads the stored length
 * straight from memory, so the layout is checked apart from what SysStringLen and SysStringByteLen
 * report. Tests free what they allocate, and a reallocated string is freed through its updated
 * pointer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/com/com.h"
#include "com_test_support.h"

namespace {

using corvane::test::Text;

uint32_t Prefix(BSTR string) {
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(string) - sizeof(bytes), sizeof(bytes));
    return bytes;
}

TEST(Bstr, KeepsByteLengthBeforeTheTextAndANulAfterIt) {
    BSTR string = SysAllocString(u"h\u00e9llo");
    ASSERT_NE(string, nullptr);
    // The prefix counts bytes, not characters: five UTF-16 units of two bytes give 10, with the
    // terminator left out.
    EXPECT_EQ(Prefix(string), 10u);
    EXPECT_EQ(SysStringByteLen(string), 10u);
    EXPECT_EQ(SysStringLen(string), 5u);
    EXPECT_EQ(string[5], u'\0');
    EXPECT_EQ(Text(string), u"h\u00e9llo");
    SysFreeString(string);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Prefix(empty), 0u);
    EXPECT_EQ(empty[0], u'\0');
    SysFreeString(empty);
}

TEST(Bstr, LengthCountsEmbeddedNulsAndUninitialisedBuffers) {
    BSTR withNul = SysAllocStringLen(u"a\0b", 3);
    ASSERT_NE(withNul, nullptr);
    EXPECT_EQ(SysStringLen(withNul), 3u);
    EXPECT_EQ(Text(withNul), std::u16string(u"a\0b", 3));
    SysFreeString(withNul);

    BSTR buffer = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(SysStringLen(buffer), 4u);
    EXPECT_EQ(buffer[4], u'\0');
    std::memcpy(buffer, u"wxyz", 4 * sizeof(OLECHAR));
    EXPECT_EQ(Text(buffer), u"wxyz");
    SysFreeString(buffer);
}

TEST(Bstr, NullIsTheEmptyString) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    SysFreeString(nullptr);
}

TEST(Bstr, ReallocationMayReadFromTheStringItReplaces) {
    BSTR string = SysAllocString(u"hello world");
    // The source points into the string being replaced, so its text has to be copied before the
    // old buffer goes; offset 6 skips "hello ".
    ASSERT_EQ(SysReAllocString(&string, string + 6), TRUE);
    EXPECT_EQ(Text(string), u"world");
    ASSERT_EQ(SysReAllocStringLen(&string, string + 1, 3), TRUE);
    EXPECT_EQ(Text(string), u"orl");
    ASSERT_EQ(SysReAllocStringLen(&string, u"a\0b", 3), TRUE);
    EXPECT_EQ(Text(string), std::u16string(u"a\0b", 3));
    SysFreeString(string);

    BSTR fromNull = nullptr;
    ASSERT_EQ(SysReAllocString(&fromNull, u"new"), TRUE);
    EXPECT_EQ(Text(fromNull), u"new");
    SysFreeString(fromNull);
    EXPECT_EQ(SysReAllocString(nullptr, u"x"), FALSE);
}

}  // namespace
