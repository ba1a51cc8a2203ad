/*
 * Exercises the string class: extraction, search, editing, comparison, formatting and loading from
 * the string table, mostly where a position or count falls outside the text. Text is a run of code
 * page 1252 bytes with a stored length, which decides how accented letters change case and what
 * survives the way to QString and back. The last test relies on the entries handed over by the
 * namespace-level registrar.
 */
#include "platform/core/afx_string.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstring>

#include "platform/core/resources.h"

namespace {

TEST(CString, ExtractsWithClippedPositions) {
    const CString s("abcdef");
    struct Case {
        CString got;
        const char* want;
    };
    // A negative start moves to 0 without shortening the count, so Mid(-3, 2) is "ab". The span
    // calls treat their argument as a set: "cba" accepts the leading "abc" in any order, and "dx"
    // stops at the "d".
    const Case cases[] = {
        {s.Mid(2), "cdef"},
        {s.Mid(2, 2), "cd"},
        {s.Mid(-3, 2), "ab"},
        {s.Mid(10), ""},
        {s.Mid(4, 100), "ef"},
        {s.Mid(1, -1), ""},
        {s.Left(3), "abc"},
        {s.Left(-1), ""},
        {s.Left(99), "abcdef"},
        {s.Right(2), "ef"},
        {s.Right(0), ""},
        {s.Right(99), "abcdef"},
        {s.SpanIncluding("cba"), "abc"},
        {s.SpanExcluding("dx"), "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.got, c.want);
    }
}

TEST(CString, FindsForwardAndBackward) {
    const CString s("a.b.c");
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    EXPECT_EQ(s.Find('.', 4), -1);
    EXPECT_EQ(s.Find('.', 99), -1);
    EXPECT_EQ(s.Find("b.c"), 2);
    EXPECT_EQ(s.Find("x"), -1);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    EXPECT_EQ(s.ReverseFind('x'), -1);
    // The earliest match in the text wins, not the first character of the set: "b" at 2 comes
    // before "c" at 4.
    EXPECT_EQ(s.FindOneOf("cb"), 2);

    int pos = 0;
    const CString list("one, two,,three");
    std::vector<std::string> tokens;
    // Tokenize moves pos past each token and sets it to -1 when none is left, so the loop tests
    // pos and not the token. Runs of separators are skipped, so ",," yields no empty token.
    for (CString t = list.Tokenize(", ", pos); pos != -1; t = list.Tokenize(", ", pos)) {
        tokens.emplace_back(t.GetString());
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"one", "two", "three"}));
}

TEST(CString, EditsInPlace) {
    CString s("a-b-c");
    // Inserted text is not searched again, otherwise each new "-" would match without end.
    EXPECT_EQ(s.Replace("-", "--"), 2);
    EXPECT_STREQ(s, "a--b--c");
    EXPECT_EQ(s.Replace("", "x"), 0);
    EXPECT_EQ(s.Replace('-', '+'), 4);
    EXPECT_EQ(s.Remove('+'), 4);
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(s.Insert(1, "XY"), 5);
    EXPECT_EQ(s.Insert(99, '!'), 6);
    EXPECT_STREQ(s, "aXYbc!");
    EXPECT_EQ(s.Delete(1, 2), 4);
    // The text is "abc!" here, so only one character follows index 3 and the count of 10 is cut to
    // 1.
    EXPECT_EQ(s.Delete(3, 10), 3);
    EXPECT_STREQ(s, "abc");

    CString t(" \t x y \r\n");
    EXPECT_STREQ(CString(t).TrimLeft(), "x y \r\n");
    EXPECT_STREQ(CString(t).TrimRight(), " \t x y");
    EXPECT_STREQ(t.Trim(), "x y");
    EXPECT_STREQ(CString("xxaxx").Trim('x'), "a");
    // The argument is a set of characters, not a suffix: "]" is removed and "a" ends the trimming.
    EXPECT_STREQ(CString("[a]").TrimRight("]["), "[a");

    // Case changes know the code page's accented letters.
    CString accent("caf\xE9 \x9A\xFF \xDF");
    // 0xDF stays because the code page has no capital for it, while 0xFF becomes 0x9F, far from
    // its lowercase byte.
    EXPECT_STREQ(accent.MakeUpper(), "CAF\xC9 \x8A\x9F \xDF");
    EXPECT_STREQ(accent.MakeLower(), "caf\xE9 \x9A\xFF \xDF");
    EXPECT_STREQ(CString("abc").MakeReverse(), "cba");
}

TEST(CString, ComparesBytesOrIgnoringCase) {
    EXPECT_EQ(CString("abc").Compare("abc"), 0);
    EXPECT_LT(CString("ABC").Compare("abc"), 0);
    // Bytes compare unsigned: 0x80 sorts after ASCII.
    EXPECT_GT(CString("\x80").Compare("z"), 0);
    EXPECT_TRUE(CString("a") < CString("\xE9"));
    EXPECT_EQ(CString("CAF\xC9").CompareNoCase("caf\xE9"), 0);
    EXPECT_LT(CString("a").CompareNoCase("B"), 0);
    EXPECT_EQ(CString().CompareNoCase(nullptr), 0);

    EXPECT_TRUE(CString("x") == "x");
    EXPECT_TRUE("x" == CString("x"));
    EXPECT_TRUE(CString("x") != CString("X"));
    EXPECT_TRUE(CString("a") < "b");
    EXPECT_EQ(CString("a") + "b" + 'c' + CString("d"), CString("abcd"));
    EXPECT_EQ('a' + CString("b"), "ab");
    CString s("x");
    // Both appends read from the string's own buffer, which may move as it grows: "x" becomes
    // "xx", then "xxxx".
    s += s;
    s += s.GetString();
    EXPECT_EQ(s, "xxxx");
}

TEST(CString, FormatsAndLendsItsBuffer) {
    CString s;
    // The width 5 counts the decimal point, so 3.1 is padded to "003.1".
    s.Format("%s=%d (%05.1f)", "n", -42, 3.14159);
    EXPECT_STREQ(s, "n=-42 (003.1)");
    const std::string big(5000, 'z');
    s.Format("<%s>", big.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    s.AppendFormat("%c", '!');
    EXPECT_EQ(s.Right(2), ">!");

    CString b("ab");
    // The buffer has room for ten characters, but the length is unknown until ReleaseBuffer
    // measures up to the NUL: 2 kept and 6 written make 8.
    char* p = b.GetBuffer(10);
    std::strcpy(p + 2, "cdefgh");
    b.ReleaseBuffer();
    EXPECT_STREQ(b, "abcdefgh");
    EXPECT_EQ(b.GetLength(), 8);
    p = b.GetBuffer(0);
    p[1] = 'B';
    // An explicit length replaces the measuring and cuts the text after three characters.
    b.ReleaseBuffer(3);
    EXPECT_STREQ(b, "aBc");
    // Sets the length at once, so no ReleaseBuffer follows.
    std::strcpy(b.GetBufferSetLength(4), "wxyz");
    EXPECT_EQ(b.GetLength(), 4);
}

TEST(CString, KeepsEveryByteAcrossTheQtBoundary) {
    // The length is given because the literal has a NUL at index 1.
    const CString s(std::string_view("a\0\x80\x81\xFF", 5));
    EXPECT_EQ(s.GetLength(), 5);
    const QString q = s.ToQString();
    EXPECT_EQ(q.size(), 5);
    EXPECT_EQ(q.at(2).unicode(), 0x20AC);
    EXPECT_EQ(CString::FromQString(q), s);

    bool lossless = true;
    // The two UTF-8 bytes are U+0141, which code page 1252 lacks; it becomes "?" and clears the
    // flag.
    EXPECT_EQ(CString::FromQString(QString::fromUtf8("\xC5\x81x"), &lossless), "?x");
    EXPECT_FALSE(lossless);
}

TEST(CString, SubstitutesNumberedArguments) {
    const char* args[] = {"file.txt", "disk"};
    CString out;
    // A marker may be used more than once, and a "%" without a digit after it stays as it is.
    AfxFormatStrings(out, "Cannot save %1 on %2 (%1). 100%", args, 2);
    EXPECT_STREQ(out, "Cannot save file.txt on disk (file.txt). 100%");
}

}  // namespace

namespace {

constexpr UINT kGreeting = 40001;
constexpr UINT kSaveAsk = 40002;
const corvane::res::StringEntry kStrings[] = {
    {kGreeting, "Hello %s, %d times"},
    {kSaveAsk, "Save changes to %1 on %2?"},
};
const corvane::res::Registrar kRegisterStrings([] { corvane::res::RegisterStrings(kStrings); });

TEST(CString, LoadsAndFormatsStringTableEntries) {
    CString s("unchanged");
    // An unknown id returns false and must not touch the text already there.
    EXPECT_FALSE(s.LoadString(49999));
    EXPECT_EQ(s, "unchanged");
    EXPECT_TRUE(s.LoadString(kGreeting));
    EXPECT_EQ(s, "Hello %s, %d times");
    // A resource id passed as a name loads the entry.
    EXPECT_EQ(CString(MAKEINTRESOURCE(kGreeting)), "Hello %s, %d times");
    s.Format(kGreeting, "you", 3);
    EXPECT_EQ(s, "Hello you, 3 times");
    AfxFormatString2(s, kSaveAsk, "a.zaf", "disk");
    EXPECT_EQ(s, "Save changes to a.zaf on disk?");
}

}  // namespace
