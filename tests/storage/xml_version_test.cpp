/*
 * Checks the text form of a 32-bit version, written as ten characters and read back as hexadecimal
 * with or without a 0x prefix.
 */
#include "storage/xml_version.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlVersion, WrittenText) {
    EXPECT_EQ(XmlVersionText(0x02000002), "0x02000002");
    EXPECT_EQ(XmlVersionText(1), "0x00000001");
    EXPECT_EQ(XmlVersionText(0xFFFFFFFF), "0xffffffff");
    // "%#x" prefixes no zero: the width is made up with zeros alone.
    EXPECT_EQ(XmlVersionText(0), "0000000000");
}

// Reading stops at the first character that is not a hex digit, so "1a junk" gives 0x1A, while
// 100000000 needs 33 bits and is refused.
TEST(XmlVersion, ReadText) {
    struct {
        const char* text;
        bool read;
        uint32_t version;
    } cases[] = {
        {"0x02000002", true, 0x02000002},
        {"0X2000002", true, 0x02000002},
        {"  2000002", true, 0x02000002},
        {"0000000000", true, 0},
        {"1a junk", true, 0x1A},
        {"+1", true, 1},
        {"ffffffff", true, 0xFFFFFFFF},
        {"100000000", false, 0},
        {"-1", false, 0},
        {"0x", true, 0},
        {"", false, 0},
        {"x1", false, 0},
    };
    for (const auto& c : cases) {
        // No case expects 7, so a refused text that still wrote its output would show.
        uint32_t version = 7;
        EXPECT_EQ(ParseXmlVersion(c.text, version), c.read) << c.text;
        EXPECT_EQ(version, c.read ? c.version : 7u) << c.text;
    }
}

}  // namespace
