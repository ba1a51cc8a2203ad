// @BIND outside a Direct DBMS action, @EMAIL, the SQL type names and the protected configuration
// names. @BIND inside a running Direct DBMS action is tested with the data sources
// (tests/data/bind_tag_odbc_test.cpp).

#include <gtest/gtest.h>

#include "engine/builtin_tags.h"
#include "support/page_harness.h"

namespace {

using corvane::test::CheckPage;
using corvane::test::PageHarness;

// Packs four characters into one number, the first one highest: "long" gives 0x6C6F6E67. The array
// size of 5 accepts only four characters and their terminator, and uint8_t keeps a negative char
// from spreading into the upper bytes.
constexpr uint32_t Code(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// Case does not matter, but the whole name must match: INT is not INTEGER. Unknown, empty and null
// names become vcha.
TEST(BindTag, SqlTypeNames) {
    const struct {
        const char* name;
        uint32_t code;
    } cases[] = {
        {"INTEGER", Code("long")}, {"integer", Code("long")},   {"CHAR", Code("text")},
        {"float", Code("dobl")},   {"Real", Code("dobl")},      {"NUMERIC", Code("deci")},
        {"decimal", Code("deci")}, {"TIMESTAMP", Code("tims")}, {"time", Code("time")},
        {"DATE", Code("date")},    {"VARCHAR", Code("vcha")},   {"money", Code("vcha")},
        {"", Code("vcha")},        {nullptr, Code("vcha")},     {"INT", Code("vcha")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SqlTypeCode(c.name), c.code) << (c.name != nullptr ? c.name : "null");
    }
}

// The result is a position in the list, or -1 for no match. Since 0 is a valid position, a caller
// must not treat it as a failure.
TEST(BindTag, ProtectedConfigurationNames) {
    EXPECT_EQ(FindProtectedConfigName(CText("JAVASWITCH")), 0);
    EXPECT_EQ(FindProtectedConfigName(CText("docsswitch")), 7);
    EXPECT_EQ(FindProtectedConfigName(CText("customTagsPath")), 13);
    EXPECT_EQ(FindProtectedConfigName(CText("loggingLevel")), -1);
    EXPECT_EQ(FindProtectedConfigName(CText("")), -1);
    EXPECT_EQ(FindProtectedConfigName(CText("javaSwitchX")), -1);
}

TEST(BindTag, OutsideADirectDbmsActionTheTagStays) {
    CheckPage({.page = "<@BIND NAME=x>", .text = "<@BIND NAME=x>"});
}

// Only the first value counts, with its inner tags expanded; the second is dropped.
TEST(BindTag, EmailEchoesItsFirstValue) {
    CheckPage({.page = "<@EMAIL 'a <@UPPER b>' <@UPPER c>>", .text = "a B"});
    CheckPage({.page = "<@EMAIL>", .text = ""});
    PageHarness page;
    CText text("<@EMAIL x>");
    // The early pass replaces the tag as well.
    page.Request().ExpandMetaTags(&text, {.early = true});
    EXPECT_EQ(corvane::test::Str(text), "x");
}

}  // namespace
