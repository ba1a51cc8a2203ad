// The string function tags through the real expansion.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/page_harness.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::PageCase;
using corvane::test::PageHarness;

// In the trim rows a "|" stands right behind the tag, so the expected text shows which trailing
// blanks were kept.
TEST(StringTags, TransformTheirText) {
    // Positions count from 1: SUBSTRING of abcdef from 2 for 3 gives bcd, and LOCATE gives 3 for
    // the first c, with 0 for no match. Values out of range do not behave alike: a start of 0
    // gives nothing, while a start of 9 gives the whole text; a LEFT count of -3 gives the whole
    // text, while one that is no number gives nothing.
    const PageCase cases[] = {
        {.page = "<@LENGTH STR=abcdef>", .text = "6"},
        {.page = "<@LENGTH>", .text = "0"},
        {.page = "<@UPPER STR='aBc-1'>", .text = "ABC-1"},
        {.page = "<@LOWER 'ABc'>", .text = "abc"},
        {.page = "<@LEFT abcdef 2>", .text = "ab"},
        {.page = "<@LEFT abcdef 10>", .text = "abcdef"},
        {.page = "<@LEFT abcdef 0>", .text = ""},
        {.page = "<@LEFT abcdef -3>", .text = "abcdef"},
        {.page = "<@LEFT abcdef x>", .text = ""},
        {.page = "<@RIGHT abcdef 2>", .text = "ef"},
        {.page = "<@RIGHT abcdef 10>", .text = "abcdef"},
        {.page = "<@SUBSTRING abcdef 2 3>", .text = "bcd"},
        {.page = "<@SUBSTRING abcdef 5 10>", .text = "ef"},
        {.page = "<@SUBSTRING abcdef 0 3>", .text = ""},
        {.page = "<@SUBSTRING abcdef 9 2>", .text = "abcdef"},
        // Counts far past 32 bits are read whole, never wrapped into a small number.
        {.page = "<@LEFT abcdef 4294967298>", .text = "abcdef"},
        {.page = "<@SUBSTRING abcdef 4294967298 2>", .text = "abcdef"},
        {.page = "<@SUBSTRING abcdef 2 99999999999999999999999>", .text = "bcdef"},
        {.page = "<@REPLACE aXbxc x ->", .text = "a-b-c"},
        {.page = "<@REPLACE aXbxc x - 2>", .text = "aXb-c"},
        {.page = "<@REPLACE aXbxc x - -1>", .text = "aXbxc"},
        {.page = "<@REPLACE STR=abc FINDSTR='' REPLACESTR=z>", .text = "abc"},
        {.page = "<@LOCATE abcabc c>", .text = "3"},
        {.page = "<@LOCATE abcabc C>", .text = "0"},
        {.page = "<@LOCATE abcabc ''>", .text = "0"},
        {.page = "<@TRIM STR='  a b  '>|", .text = "a b|"},
        {.page = "<@TRIM STR='\ta '>|", .text = "\ta|"},
        {.page = "<@LTRIM STR='  a '>|", .text = "a |"},
        {.page = "<@RTRIM STR='  a '>|", .text = "  a|"},
        {.page = "<@URLENCODE STR='a b/c'>", .text = "a%20b%2Fc"},
        {.page = "<@OMIT STR=a-b-c CHARS=->", .text = "abc"},
        {.page = "<@KEEP STR=a1b2c3 CHARS=123>", .text = "123"},
        {.page = "<@CHAR 65>", .text = "A"},
        {.page = "<@CHAR 300>", .text = ""},
        {.page = "<@CHAR 0>", .text = ""},
        {.page = "<@ASCII A>", .text = "65"},
        {.page = "<@ASCII ''>", .text = "0"},
        {.page = "<@ISNUM -12.5>", .text = "1"},
        {.page = "<@ISNUM 12a>", .text = "0"},
        {.page = "<@ISNUM ''>", .text = "0"},
        {.page = "<@SQ><@DQ><@BS>", .text = "'\"\\"},
        {.page = "a<@CRLF>b", .text = "a\nb"},
        {.page = "<@HTML>", .text = "@HTML: status unknown."},
        {.page = "<@UPPER STR=<@LOWER XY>>", .text = "XY"},
    };
    for (const PageCase& pageCase : cases) {
        CheckPage(pageCase);
    }
}

// The exemption belongs to the tag that writes the output, not to the character. SQ on its own
// stays one quote under SQL encoding, but the same quote handed through LOWER is doubled, because
// LOWER's output is encoded as usual.
TEST(StringTags, SingleQuoteIsNotSqlEncodedAndCharIsNotHtmlEncoded) {
    PageHarness page;
    CText html("<@UPPER STR=<@DQ>>|<@CHAR 60>");
    page.Request().ExpandMetaTags(&html, {.encodeHtml = true});
    EXPECT_EQ(corvane::test::Str(html), "&quot;|<");
    CText sql("<@SQ>|<@LOWER STR=<@SQ>>");
    page.Request().ExpandMetaTags(&sql, {.encodeSql = true});
    EXPECT_EQ(corvane::test::Str(sql), "'|''");
}

// A tag that does not act in the early pass must come out exactly as written, attributes included,
// or a later expansion would have nothing left to work on.
TEST(StringTags, OnlyCrlfAndHtmlActInTheEarlyPass) {
    PageHarness page;
    CText text("<@CRLF><@HTML><@SQ><@UPPER a>");
    page.Request().ExpandMetaTags(&text, {.early = true});
    EXPECT_EQ(corvane::test::Str(text), "\n@HTML: status unknown.<@SQ><@UPPER a>");
}

TEST(StringTags, RandomStaysWithinItsOrderedBounds) {
    PageHarness page;
    for (int i = 0; i < 200; ++i) {
        // The bare number is the upper bound, so these bounds arrive in the wrong order; the draw
        // must still fall within 1 to 10.
        const int low = std::stoi(page.Expand("<@RANDOM 1 LOW=10>"));
        EXPECT_GE(low, 1);
        EXPECT_LE(low, 10);
        const int any = std::stoi(page.Expand("<@RANDOM>"));
        EXPECT_GE(any, 0);
        EXPECT_LE(any, 32767);
    }
    EXPECT_EQ(page.Expand("<@RANDOM 5 LOW=5>"), "5");
    EXPECT_EQ(page.Expand("<@RANDOM LOW=-7 HIGH=0>"), page.Expand("<@RANDOM LOW=-7 HIGH=0>"));
}

// The test runs the generator itself beside the server. From seed 1 the first step gives 2745024,
// whose bits 16 to 30 are 41; scaled to 0 to 100 that is 0.125, which rounds to 0. The second draw
// is 18467, giving 56.
TEST(StringTags, RandomFollowsTheServersSequence) {
    PageHarness page;
    page.server.randomSeed = 1;
    uint32_t seed = 1;
    for (int i = 0; i < 5; ++i) {
        seed = seed * 214013u + 2531011u;
        const uint32_t r = (seed >> 16) & 32767u;
        const auto expected = static_cast<unsigned long>(100.0 * r / 32767.0 + 0.5);
        EXPECT_EQ(page.Expand("<@RANDOM 100>"), std::to_string(expected));
    }
}

TEST(StringTags, RandomSeedAdvancesOncePerDrawAcrossThreads) {
    // Every draw moves the shared seed one step: after n draws on any threads it is the n-th
    // value of the sequence, as if they had run on one thread.
    PageHarness page;
    page.server.randomSeed = 7;
    constexpr int kThreads = 4;
    constexpr int kDraws = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&page] {
            // The request belongs to this thread alone; the page's server, and with it the seed,
            // is what the threads share.
            corvane::test::PageRequest request(&page.server);
            for (int i = 0; i < kDraws; ++i) {
                CText text("<@RANDOM>");
                request.ExpandMetaTags(&text, {});
            }
        });
    }
    for (std::thread& thread : threads) {
        // Joining first makes the draws complete and visible before the seed is read below, and
        // keeps the captured page alive while the threads run.
        thread.join();
    }
    uint32_t expected = 7;
    // 4 threads of 500 draws make 2000 steps. One lost update would leave the seed a step short,
    // whatever the order of the threads.
    for (int i = 0; i < kThreads * kDraws; ++i) {
        expected = expected * 214013u + 2531011u;
    }
    EXPECT_EQ(page.server.randomSeed, expected);
}

}  // namespace
