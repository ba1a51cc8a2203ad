/*
 * Checks an in-memory string stream whose buffer grows in equal steps of 32768 bytes: its capacity
 * as text is added, its end after a seek back, and reading and writing through one shared buffer.
 */
#include "storage/big_stringbuf.h"

#include <gtest/gtest.h>

#include <istream>
#include <string>

namespace {

TEST(GrowingStream, GrowsByFixedStepsAndKeepsTheText) {
    big_ostringstream out;
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(out.rdbuf()->capacity(), 0u);
    const std::string first(32768, 'a');
    out << first;
    EXPECT_EQ(out.rdbuf()->capacity(), 32768u);
    out << 'b';
    EXPECT_EQ(out.rdbuf()->capacity(), 65536u);
    // The text is now 32768 + 1 + 40000 = 72769 characters, which needs three steps of 32768.
    out << std::string(40000, 'c');
    // Linear growth, never doubling.
    EXPECT_EQ(out.rdbuf()->capacity(), 98304u);
    const std::string text = out.str();
    ASSERT_EQ(text.size(), 72769u);
    EXPECT_EQ(text.substr(0, 32768), first);
    EXPECT_EQ(text[32768], 'b');
    EXPECT_EQ(text.back(), 'c');
}

TEST(GrowingStream, SeekingBackKeepsTheEnd) {
    big_ostringstream out;
    out << "abc";
    out.seekp(1);
    out << 'X';
    // Overwriting at position 1 must not cut the text off after the new character.
    EXPECT_EQ(out.str(), "aXc");
    EXPECT_EQ(out.tellp(), std::streampos(2));
    out.seekp(0, std::ios_base::end);
    out << "de";
    EXPECT_EQ(out.str(), "aXcde");
    // Past the end is refused.
    out.seekp(10);
    EXPECT_TRUE(out.fail());
}

TEST(GrowingStream, ReadsBackWhatWasWritten) {
    big_stringbuf buffer;
    std::ostream out(&buffer);
    std::istream in(&buffer);
    out << "one two";
    std::string word;
    in >> word;
    EXPECT_EQ(word, "one");
    // The first read stopped at the space, so one step back gives the last letter of "one" again.
    in.unget();
    EXPECT_EQ(char(in.get()), 'e');
    in >> word;
    EXPECT_EQ(word, "two");
    EXPECT_EQ(buffer.str(), "one two");
}

}  // namespace
