/*
 * Checks a Blowfish implementation against known answers at two levels: single 64-bit blocks
 * passed as two 32-bit halves, and whole buffers in cipher block chaining. Key bytes must first be
 * expanded by SetKey into a BlowfishSchedule, which Block and CipherBuffer then take as input.
 * Block changes its two halves in place, so a decrypting call right after an encrypting one has to
 * restore the plaintext. CipherBuffer also updates an 8-byte chain, which must be loaded with the
 * IV again before a new message. The refusal tests check that a false result leaves schedule,
 * destination and chain as they were.
 */
#include "foundation/blowfish.h"

#include <gtest/gtest.h>

#include "support/corvane_home.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using corvane::test::FromHex;

// Joins four bytes with the first as the most significant, so 01 23 45 67 gives 0x01234567. The
// top three bytes are widened to uint32_t before the shift, because a BYTE promotes to int and
// 0x80 shifted left by 24 does not fit a signed 32-bit int. p must have four readable bytes.
uint32_t Big32(const BYTE* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// One known answer as hex text; each field has 16 digits, which is 8 bytes.
struct EcbCase {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Eric Young's published ECB set: 8-byte keys.
const EcbCase kEcbCases[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(BlowfishTest, EcbVectorsEncryptAndDecrypt) {
    for (const auto& c : kEcbCases) {
        const auto key = FromHex(c.key);
        const auto plain = FromHex(c.plain);
        const auto cipher = FromHex(c.cipher);
        BlowfishSchedule schedule;
        ASSERT_TRUE(Blowfish::SetKey(schedule, key.size(), key.data()));

        // A block is passed as big-endian halves, bytes 0 to 3 on the left and 4 to 7 on the
        // right. The plaintext 0123456789ABCDEF becomes left 0x01234567 and right 0x89ABCDEF.
        uint32_t left = Big32(plain.data()), right = Big32(plain.data() + 4);
        Blowfish::Block(left, right, schedule, true);
        EXPECT_EQ(left, Big32(cipher.data())) << c.key << ' ' << c.plain;
        EXPECT_EQ(right, Big32(cipher.data() + 4)) << c.key << ' ' << c.plain;

        // Both halves still hold the ciphertext from the call above, so the same schedule with the
        // flag turned to false must undo it.
        Blowfish::Block(left, right, schedule, false);
        EXPECT_EQ(left, Big32(plain.data())) << c.key;
        EXPECT_EQ(right, Big32(plain.data() + 4)) << c.key;
    }
}

// Eric Young's key-length set: the first n bytes of one key, plaintext FEDCBA9876543210.
TEST(BlowfishTest, KeysOfEveryLengthFollowTheStandardSchedule) {
    const auto fullKey = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const char* ciphers[] = {
        "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
        "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
        "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
        "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
        "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
        "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
    };
    // The answer for length n sits at index n - 1, so the 1-byte key F0 must give
    // F9AD597C49DB005E. The table needs one entry for each of the 24 key bytes. A new schedule for
    // each length keeps a pass from leaning on the one before.
    for (size_t length = 1; length <= fullKey.size(); ++length) {
        BlowfishSchedule schedule;
        ASSERT_TRUE(Blowfish::SetKey(schedule, length, fullKey.data()));
        uint32_t left = 0xFEDCBA98, right = 0x76543210;
        Blowfish::Block(left, right, schedule, true);
        const auto cipher = FromHex(ciphers[length - 1]);
        EXPECT_EQ(left, Big32(cipher.data())) << "key length " << length;
        EXPECT_EQ(right, Big32(cipher.data() + 4)) << "key length " << length;
    }
}

TEST(BlowfishTest, RefusesKeysOutsideOneTo72Bytes) {
    // The array is longer than 73 bytes, so the refused length below still lies inside it. The
    // fill runs 1, 8, 15 and on, wrapping at 256, and repeats no value within the 80 bytes.
    BYTE key[80];
    for (size_t i = 0; i < sizeof key; ++i)
        key[i] = BYTE(i * 7 + 1);

    BlowfishSchedule schedule;
    EXPECT_TRUE(Blowfish::SetKey(schedule, 72, key));
    uint32_t left = 0xFEDCBA98, right = 0x76543210;
    Blowfish::Block(left, right, schedule, true);
    // The fixed answer shows that the longest key really went into the schedule and was not merely
    // accepted.
    EXPECT_EQ(left, 0xC5F81F18u);
    EXPECT_EQ(right, 0x3174F52Du);

    // Copied after the successful SetKey, so the comparison at the end shows that refused calls
    // leave the earlier key in force.
    const BlowfishSchedule before = schedule;
    EXPECT_FALSE(Blowfish::SetKey(schedule, 0, key));
    EXPECT_FALSE(Blowfish::SetKey(schedule, 73, key));
    EXPECT_FALSE(Blowfish::SetKey(schedule, 8, nullptr));
    EXPECT_EQ(std::memcmp(&before, &schedule, sizeof schedule), 0);
}

struct CbcCase {
    const char* key;
    const char* iv;
    // A std::string because the padding consists of NUL bytes, and a C string would end at the
    // first of them.
    std::string plain;  // zero-padded to whole blocks
    const char* cipher;
};

// The explicit length keeps the NUL bytes: 28 characters of text and 4 of padding make 32 bytes,
// or four blocks.
const CbcCase kCbcCases[] = {
    {"0123456789ABCDEFF0E1D2C3B4A59687", "FEDCBA9876543210",
     std::string("7654321 Now is the time for \0\0\0\0", 32),
     "6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"},
};

TEST(BlowfishTest, CbcVectorEnciphersAndDeciphersInPlaceAndApart) {
    for (const auto& c : kCbcCases) {
        const auto key = FromHex(c.key);
        const auto iv = FromHex(c.iv);
        const auto cipher = FromHex(c.cipher);
        const std::vector<BYTE> plain(c.plain.begin(), c.plain.end());
        BlowfishSchedule schedule;
        ASSERT_TRUE(Blowfish::SetKey(schedule, key.size(), key.data()));

        // Apart: the vector ends as the last cipher block.
        std::vector<BYTE> out(plain.size());
        // CipherBuffer writes the next chain value here, so it gets a copy and iv stays intact for
        // the later runs.
        BYTE chain[8];
        std::memcpy(chain, iv.data(), 8);
        ASSERT_TRUE(
            Blowfish::CipherBuffer(plain.data(), out.data(), plain.size(), schedule, chain, true));
        EXPECT_EQ(out, cipher);
        EXPECT_EQ(0, std::memcmp(chain, cipher.data() + cipher.size() - 8, 8));

        // In place, deciphering.
        std::memcpy(chain, iv.data(), 8);
        ASSERT_TRUE(
            Blowfish::CipherBuffer(out.data(), out.data(), out.size(), schedule, chain, false));
        EXPECT_EQ(out, plain);
        // After deciphering, the chain must be the last cipher block read, not the last plain
        // block written. In place, that block has been overwritten by its plaintext, so it has to
        // be saved before the write.
        EXPECT_EQ(0, std::memcmp(chain, cipher.data() + cipher.size() - 8, 8));

        // A chain continued across two calls equals one call over the whole buffer.
        std::memcpy(chain, iv.data(), 8);
        std::vector<BYTE> split = plain;
        ASSERT_TRUE(Blowfish::CipherBuffer(split.data(), split.data(), 16, schedule, chain, true));
        // The chain is deliberately not reloaded: it now holds cipher bytes 8 to 15, which the
        // third block needs.
        ASSERT_TRUE(Blowfish::CipherBuffer(split.data() + 16, split.data() + 16, 16, schedule,
                                           chain, true));
        EXPECT_EQ(split, cipher);
    }
}

TEST(BlowfishTest, CipherBufferRefusesPartialBlocksWithoutTouchingAnything) {
    const auto key = FromHex("0123456789ABCDEFF0E1D2C3B4A59687");
    BlowfishSchedule schedule;
    ASSERT_TRUE(Blowfish::SetKey(schedule, key.size(), key.data()));
    // Some lengths hold whole blocks before the partial one: 29 is three blocks and 5 bytes. Not
    // even those whole blocks may be processed before the refusal.
    for (size_t length : {1u, 7u, 9u, 29u, 31u}) {
        for (bool encrypt : {true, false}) {
            std::vector<BYTE> source(40, 0x5A), destination(40, 0xC3);
            BYTE chain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            EXPECT_FALSE(Blowfish::CipherBuffer(source.data(), destination.data(), length, schedule,
                                                chain, encrypt))
                << length;
            EXPECT_EQ(destination, std::vector<BYTE>(40, 0xC3)) << length;
            const BYTE unchanged[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            EXPECT_EQ(0, std::memcmp(chain, unchanged, 8)) << length;
        }
    }
    // Zero is a whole number of blocks, so an empty buffer succeeds, even with null source and
    // destination.
    BYTE chain[8] = {};
    EXPECT_TRUE(Blowfish::CipherBuffer(nullptr, nullptr, 0, schedule, chain, true));
}

}  // namespace
