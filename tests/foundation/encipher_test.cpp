/*
 * Tests in-place enciphering and deciphering of whole 8-byte blocks under a key derived from a
 * phrase. Results are checked three ways: against fixed cipher texts, by round trip, and against
 * the same steps done directly with MD5 and Blowfish. The last test pins which inputs are refused
 * and that a refusal leaves the buffer as it was.
 */
#include "foundation/encipher.h"

#include <gtest/gtest.h>

#include "support/corvane_home.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/blowfish.h"
#include "foundation/md5.h"

namespace {

using corvane::test::FromHex;

const char kPhrase[] = "MY ScrambledDOCKS go U wiser but MERRIly store";
const BYTE kVector[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};

// Gives 7, 138, 13 and so on, modulo 256. As 131 is odd, the values repeat only after 256 bytes,
// so neighbouring blocks differ.
std::vector<BYTE> PlainPattern(size_t length) {
    std::vector<BYTE> bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = BYTE(i * 131 + 7);
    return bytes;
}

// Cipher texts made independently of this code (MD5 of the phrase, Blowfish CBC).
TEST(EncipherTest, MatchesKnownCipherTextsForBothKeyLengths) {
    struct Case {
        BOOL shortKey;
        const char* cipher;
    };
    const Case cases[] = {
        {FALSE, "50739A32AA70CE7DA1872EF097FDAD599A6A8B35150139E3"},
        {TRUE, "1D60374E46BD356B65B25F00B83D7BDCD1633BB8DEA71D3A"},
    };
    for (const auto& c : cases) {
        // Exactly three blocks, and the cipher texts are 24 bytes too: nothing is padded. Fixed
        // values catch a mistake that enciphering and deciphering share, which a round trip would
        // hide.
        const std::string plain = "Variable dump, 24 bytes.";
        std::vector<BYTE> buffer(plain.begin(), plain.end());
        ASSERT_TRUE(EncipherBuffer(buffer.data(), buffer.size(), kVector, kPhrase, c.shortKey));
        EXPECT_EQ(buffer, FromHex(c.cipher)) << "short key " << c.shortKey;
        ASSERT_TRUE(DecipherBuffer(buffer.data(), buffer.size(), kVector, kPhrase, c.shortKey));
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), plain);
    }
}

TEST(EncipherTest, RoundTripKeepsTheCallersVectorAndDependsOnTheKeyFlag) {
    const auto plain = PlainPattern(2000);
    for (BOOL shortKey : {FALSE, TRUE}) {
        BYTE vector[8];
        std::memcpy(vector, kVector, 8);
        auto buffer = plain;
        ASSERT_TRUE(EncipherBuffer(buffer.data(), buffer.size(), vector, kPhrase, shortKey));
        // The chaining must work on a copy of the vector. If the caller's bytes changed, the
        // deciphering below would start from the wrong block.
        EXPECT_EQ(0, std::memcmp(vector, kVector, 8));
        EXPECT_NE(buffer, plain);

        auto wrongFlag = buffer;
        // Succeeds despite the wrong key length: the result reports accepted arguments, not a
        // matching key.
        ASSERT_TRUE(DecipherBuffer(wrongFlag.data(), wrongFlag.size(), vector, kPhrase, !shortKey));
        EXPECT_NE(wrongFlag, plain);

        ASSERT_TRUE(DecipherBuffer(buffer.data(), buffer.size(), vector, kPhrase, shortKey));
        EXPECT_EQ(0, std::memcmp(vector, kVector, 8));
        EXPECT_EQ(buffer, plain);
    }
}

// The key is the phrase's digest, cut to 5 bytes for the short form.
TEST(EncipherTest, KeyIsTheDigestOfThePhrase) {
    MD5Context digest;
    MD5Init(&digest);
    MD5Update(&digest, kPhrase, std::strlen(kPhrase));
    MD5Final(&digest);
    for (BOOL shortKey : {FALSE, TRUE}) {
        BlowfishSchedule schedule;
        ASSERT_TRUE(Blowfish::SetKey(schedule, shortKey ? 5 : 16, digest.digest));
        const auto plain = PlainPattern(64);
        auto expected = plain;
        BYTE chain[8];
        std::memcpy(chain, kVector, 8);
        ASSERT_TRUE(Blowfish::CipherBuffer(expected.data(), expected.data(), expected.size(),
                                           schedule, chain, true));
        auto buffer = plain;
        ASSERT_TRUE(EncipherBuffer(buffer.data(), buffer.size(), kVector, kPhrase, shortKey));
        EXPECT_EQ(buffer, expected) << "short key " << shortKey;
    }
}

TEST(EncipherTest, RefusesPartialBlocksAndMissingPhrase) {
    const auto plain = PlainPattern(24);
    // None is a multiple of 8. With 23, two whole blocks could be processed before the odd tail is
    // met, so the unchanged buffer shows the length is checked first.
    for (size_t length : {1u, 7u, 15u, 23u}) {
        auto buffer = plain;
        EXPECT_FALSE(EncipherBuffer(buffer.data(), length, kVector, kPhrase, FALSE)) << length;
        EXPECT_FALSE(DecipherBuffer(buffer.data(), length, kVector, kPhrase, FALSE)) << length;
        EXPECT_EQ(buffer, plain) << length;
    }
    auto buffer = plain;
    EXPECT_FALSE(EncipherBuffer(buffer.data(), buffer.size(), kVector, nullptr, FALSE));
    EXPECT_FALSE(DecipherBuffer(buffer.data(), buffer.size(), kVector, nullptr, TRUE));
    EXPECT_EQ(buffer, plain);
    EXPECT_TRUE(EncipherBuffer(buffer.data(), 0, kVector, kPhrase, FALSE));
    EXPECT_EQ(buffer, plain);
}

}  // namespace
