/*
 * Checks the MD5 functions against known digests and against each other. A digest takes one Init,
 * then the Updates, then one Final on the same context, after which the result is read from its
 * digest field and compared as lower-case hex. The later tests vary the message length, the way
 * the input is split, and the running bit count.
 */
#include "foundation/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Hex(const uint8_t* bytes, size_t length) {
    std::string out;
    char pair[3];
    for (size_t i = 0; i < length; ++i) {
        // Two digits and a NUL fill pair exactly; the zero padding keeps byte 0x0c as 0c instead
        // of c.
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        out += pair;
    }
    return out;
}

std::string DigestOf(const std::string& message) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, message.data(), message.size());
    MD5Final(&context);
    return Hex(context.digest, sizeof context.digest);
}

struct DigestCase {
    std::string message;
    const char* digest;
};

TEST(MD5Test, MeetsTheRfc1321TestSuite) {
    const DigestCase cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigestOf(c.message), c.digest) << '"' << c.message << '"';
}

// Lengths around the padding boundaries: 55 still fits the length in the last block, 56 needs
// one more block, 64 and 120 end exactly on or next to a block edge.
TEST(MD5Test, PadsEveryLengthAroundTheBlockEdges) {
    // Padding adds at least 9 bytes, a marker and an 8-byte length: 55 + 9 = 64 fills one block,
    // 56 + 9 = 65 spills into a second, and 119 and 120 repeat this one block later. A million
    // bytes are 15,625 whole blocks.
    const DigestCase cases[] = {
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DigestOf(c.message), c.digest) << c.message.size();
}

TEST(MD5Test, PiecewiseUpdatesGiveTheSameDigestAsOne) {
    std::string message;
    // The step 37 is odd, so the low byte runs through all 256 values before it repeats.
    for (int i = 0; i < 300; ++i)
        message += char(i * 37 + 11);
    const std::string whole = DigestOf(message);

    // With 300 bytes the split passes four block edges, and at 0 and 300 one of the two updates is
    // empty.
    for (size_t split = 0; split <= message.size(); ++split) {
        MD5Context context;
        MD5Init(&context);
        MD5Update(&context, message.data(), split);
        MD5Update(&context, message.data() + split, message.size() - split);
        MD5Final(&context);
        ASSERT_EQ(Hex(context.digest, 16), whole) << "split at " << split;
    }

    MD5Context context;
    MD5Init(&context);
    for (char c : message)
        MD5Update(&context, &c, 1);
    MD5Final(&context);
    EXPECT_EQ(Hex(context.digest, 16), whole);
}

TEST(MD5Test, BitCountCarriesIntoTheHighWord) {
    MD5Context context;
    MD5Init(&context);
    context.bitCount[0] = 0xFFFFFE00;  // a whole number of blocks, 512 bits short of 2^32
    const std::string bytes(128, 'x');
    // 128 bytes add 1,024 bits: 2^32 - 512 + 1,024 = 2^32 + 512, which leaves 0x200 in the low
    // word and carries 1. Presetting the count avoids hashing half a gigabyte to get here.
    MD5Update(&context, bytes.data(), bytes.size());
    EXPECT_EQ(context.bitCount[0], 0x200u);
    EXPECT_EQ(context.bitCount[1], 1u);
}

}  // namespace
