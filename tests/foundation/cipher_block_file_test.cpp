/*
 * Exercises a buffered record stream over a FILE that can encipher its records. Written fields
 * collect in a 2,000-byte block; a full block goes out as one record, and FlushBlock sends a
 * partial one padded with blanks. An enciphered record is 24 bytes longer, with an 8-byte vector
 * and a 16-byte MD5 digest before the cipher text, and a reader refuses a record that no longer
 * agrees with them. Fields carry no type, so they must be read in the order and form in which they
 * were written. The FILE is opened and closed outside the block file.
 */
#include "foundation/cipher_block_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "foundation/encipher.h"
#include "foundation/md5.h"
#include "foundation/settings.h"
#include "platform/registry/registry.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

constexpr int32_t kBlock = CipherBlockFile::kBlockSize;
// Must equal the phrase CipherBlockFile falls back on when no setting exists: the layout test
// deciphers a record with it directly, and the passphrase test stores it as an explicit setting.
const char kDefaultPhrase[] = "MY ScrambledDOCKS go U wiser but MERRIly store";

// Fixed times make the vector predictable. ClockA and ClockB differ by just 1, and even that has
// to change the cipher text.
uint32_t ClockA() {
    return 0x11223344;
}
uint32_t ClockB() {
    return 0x11223345;
}

// Closes the stream when the test leaves.
struct Stream {
    FILE* file;
    Stream(const std::string& path, const char* mode) : file(std::fopen(path.c_str(), mode)) {}
    // fopen may have failed and left file null, which fclose must not be given.
    ~Stream() {
        if (file != nullptr)
            std::fclose(file);
    }
};

// Byte i is i * 131 + 7 cut to 8 bits, so the run starts 7, 138, 13. It repeats after 256 bytes
// and holds every byte value, line feeds and blanks included. As 2,000 is not a multiple of 256,
// neighbouring blocks differ, and a swapped or repeated block would show.
std::string BlockFilePattern(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = char(i * 131 + 7);
    return bytes;
}

class CipherBlockFileTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Writes through a block file and flushes the last block, as the dump's owner does.
    std::string Write(const std::string& name, bool enciphered,
                      const std::function<void(CipherBlockFile&)>& body,
                      CipherBlockFile::Clock clock = &ClockA) const {
        // Declared before the block file and so destroyed after it, which keeps the FILE open for
        // as long as the block file exists. It is closed on return, so stdio's buffer has been
        // written out before the caller opens the path.
        Stream out(Path(name), "wb");
        EXPECT_NE(out.file, nullptr);
        CipherBlockFile file(out.file, enciphered);
        // Set before any data, because a block that fills up during body is written at once and
        // its vector takes the time then.
        file.SetClock(clock);
        body(file);
        EXPECT_TRUE(file.FlushBlock());
        return Path(name);
    }

    std::string dir_ = MakeTempDir("blocks");
};

TEST_F(CipherBlockFileTest, WholeRecordsAreWrittenAndTheTailWaitsForFlushBlock) {
    struct Case {
        bool enciphered;
        size_t record;
    };
    // 4,500 bytes fill two blocks and leave 500 waiting, so there are two records before
    // FlushBlock and three after it: 4,048 and then 6,072 bytes when enciphered.
    for (const Case c : {Case{false, 2000}, Case{true, 2024}}) {
        const std::string path = Path(c.enciphered ? "e.dump" : "p.dump");
        Stream out(path, "wb");
        CipherBlockFile file(out.file, c.enciphered);
        ASSERT_TRUE(file.WriteBytes(BlockFilePattern(4500).data(), 4500));
        // Empties stdio's own buffer, so that the size read next shows what the block file has
        // written so far.
        std::fflush(out.file);
        EXPECT_EQ(ReadFile(path).size(), 2 * c.record);
        ASSERT_TRUE(file.FlushBlock());
        std::fflush(out.file);
        const std::string bytes = ReadFile(path);
        ASSERT_EQ(bytes.size(), 3 * c.record);
        if (!c.enciphered) {
            EXPECT_EQ(bytes.substr(0, 4500), BlockFilePattern(4500));
            // Three records of 2,000 less 4,500 bytes of data leave 1,500 blanks of padding.
            EXPECT_EQ(bytes.substr(4500), std::string(1500, ' '));
        }
    }
}

TEST_F(CipherBlockFileTest, EncipheredRecordLayoutIsByteExact) {
    const std::string path =
        Write("layout.dump", true, [](CipherBlockFile& f) { f.WriteBytes("hello", 5); });
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), size_t(CipherBlockFile::kEncipheredRecordSize));

    // The digest covers the whole padded block, not just the five bytes written, so the blanks
    // must be added before hashing.
    std::string plain = "hello" + std::string(kBlock - 5, ' ');
    MD5Context md5;
    MD5Init(&md5);
    MD5Update(&md5, plain.data(), plain.size());
    MD5Final(&md5);

    BYTE vector[8];
    std::memcpy(vector, bytes.data(), 8);
    // The time 0x11223344 goes into bytes 0 to 3, least significant byte first.
    const BYTE time[4] = {0x44, 0x33, 0x22, 0x11};
    // The vector is the first half of the digest with the time XORed into its first four bytes;
    // bytes 4 to 7 are digest bytes unchanged.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(vector[i], BYTE(md5.digest[i] ^ (i < 4 ? time[i] : 0))) << "vector byte " << i;
    }
    EXPECT_EQ(0, std::memcmp(bytes.data() + 8, md5.digest, 16));

    // A copy, since DecipherBuffer replaces the cipher text with plain text in the buffer it is
    // given.
    std::string body = bytes.substr(24);
    ASSERT_TRUE(DecipherBuffer(reinterpret_cast<BYTE*>(body.data()), body.size(), vector,
                               kDefaultPhrase, TRUE));
    EXPECT_EQ(body, plain);
}

TEST_F(CipherBlockFileTest, WritingTimeChangesTheCipherTextButNotWhatIsRead) {
    const auto body = [](CipherBlockFile& f) { f.WriteBytes("same content\n", 13); };
    const std::string a = Write("a.dump", true, body, &ClockA);
    const std::string b = Write("b.dump", true, body, &ClockB);
    const std::string bytesA = ReadFile(a), bytesB = ReadFile(b);
    ASSERT_EQ(bytesA.size(), bytesB.size());
    EXPECT_NE(bytesA.substr(0, 8), bytesB.substr(0, 8));
    EXPECT_EQ(bytesA.substr(8, 16), bytesB.substr(8, 16));  // same plain block, same digest
    // Plain text and passphrase are the same in both files, so only the vector can account for
    // this difference.
    EXPECT_NE(bytesA.substr(24), bytesB.substr(24));

    for (const std::string& path : {a, b}) {
        Stream in(path, "rb");
        CipherBlockFile file(in.file, true);
        // One byte more than the maximum of 39 passed below, for the terminating NUL.
        char token[40];
        ASSERT_TRUE(file.ReadToken(token, '\n', 39));
        EXPECT_STREQ(token, "same content");
    }
}

// Fields of every kind, with texts and raw bytes lying across block edges, read back whole.
TEST_F(CipherBlockFileTest, FieldsRoundTripAcrossBlockEdges) {
    const std::string longText(1990, 'x');
    const std::string raw = BlockFilePattern(5000);  // holds line feeds, so only ReadBytes may take it
    for (bool enciphered : {false, true}) {
        const std::string path = Write("fields.dump", enciphered, [&](CipherBlockFile& f) {
            f.WriteBytes("Zelta2000 Variable Dump 1.0\n", 28);
            f.WriteInt(INT32_MIN);
            f.WriteBytes("\n", 1);
            // The heading alone takes 28 bytes, so 1,990 more cannot fit in the first block of
            // 2,000 and this text lies across its edge.
            f.WriteBytes(longText.data(), longText.size());
            f.WriteBytes("\n", 1);
            f.WriteBytes("straddling field\n", 17);  // crosses the first block edge
            f.WriteUnsigned(UINT32_MAX);
            f.WriteBytes("\n", 1);
            f.WriteInt(5000);
            f.WriteBytes("\n", 1);
            // Raw bytes get no terminator, since any byte value may occur in them; the count
            // written before them tells the reader how many to take.
            f.WriteBytes(raw.data(), raw.size());
            f.WriteInt(INT32_MAX);
            f.WriteBytes("\n", 1);
        });

        Stream in(path, "rb");
        CipherBlockFile file(in.file, enciphered);
        char token[2001];
        int32_t number = 0;
        uint32_t unsignedNumber = 0;
        ASSERT_TRUE(file.ReadToken(token, '\n', 60));
        EXPECT_STREQ(token, "Zelta2000 Variable Dump 1.0");
        ASSERT_TRUE(file.ReadInt(number, '\n'));
        EXPECT_EQ(number, INT32_MIN);
        ASSERT_TRUE(file.ReadToken(token, '\n', 2000));
        EXPECT_EQ(std::string(token), longText);
        ASSERT_TRUE(file.ReadToken(token, '\n', 40));
        EXPECT_STREQ(token, "straddling field");
        ASSERT_TRUE(file.ReadUnsigned(unsignedNumber, '\n'));
        EXPECT_EQ(unsignedNumber, UINT32_MAX);
        ASSERT_TRUE(file.ReadInt(number, '\n'));
        // An ASSERT, because this number sizes the buffer and the read that follow, and a wrong
        // one would misplace the fields after it.
        ASSERT_EQ(number, 5000);
        std::string back(size_t(number), '\0');
        ASSERT_TRUE(file.ReadBytes(back.data(), back.size()));
        EXPECT_EQ(back, raw) << "enciphered " << enciphered;
        ASSERT_TRUE(file.ReadInt(number, '\n'));
        EXPECT_EQ(number, INT32_MAX);

        // Past the last record the stream is blanks: no more fields, but bytes still come.
        EXPECT_FALSE(file.ReadToken(token, '\n', 2000));
        // At most 2,000 of these 3,000 bytes can come from the last record. The rest lie past the
        // end of the file, which must not count as a failure.
        char tail[3000];
        ASSERT_TRUE(file.ReadBytes(tail, sizeof tail));
        EXPECT_EQ(std::string(tail, sizeof tail), std::string(sizeof tail, ' '));
        EXPECT_FALSE(file.Failed());
    }
}

TEST_F(CipherBlockFileTest, ReadTokenKeepsWithinItsMaximumAndItsDestination) {
    const std::string path = Write("tokens.dump", false, [](CipherBlockFile& f) {
        f.WriteBytes("1234567890123\n", 14);  // 13 characters
        f.WriteBytes("123456789012\n", 13);   // 12 characters
        f.WriteBytes(std::string(2500, 'z').data(), 2500);
    });
    Stream in(path, "rb");
    CipherBlockFile file(in.file, false);

    char token[32];
    // The '#' fill makes visible any write made by a refused read or beyond a token's NUL.
    std::memset(token, '#', sizeof token);
    int32_t number = 0;
    // The line has 13 characters before its line feed, one over the limit. Such a token is refused
    // whole, not cut short, and stays in the stream for a call with a larger limit.
    EXPECT_FALSE(file.ReadToken(token, '\n', 12));
    EXPECT_FALSE(file.ReadInt(number, '\n'));  // the same limit of 12
    EXPECT_EQ(token[0], '#');
    ASSERT_TRUE(file.ReadToken(token, '\n', 13));  // nothing was consumed by the refusals
    EXPECT_STREQ(token, "1234567890123");

    std::memset(token, '#', sizeof token);
    ASSERT_TRUE(file.ReadToken(token, '\n', 12));
    EXPECT_STREQ(token, "123456789012");
    // Twelve characters and the NUL take indexes 0 to 12, so 13 is the first that must be
    // untouched.
    for (size_t i = 13; i < sizeof token; ++i)
        ASSERT_EQ(token[i], '#') << i;

    // The result is a distance from the current position, so 0 means that the very next byte
    // matches.
    EXPECT_EQ(file.FindByte('z'), 0);
    EXPECT_EQ(file.FindByte('\n'), -1);  // none within the next 2,000 bytes
}

TEST_F(CipherBlockFileTest, NumbersThatDoNotParseOrFitFail) {
    struct Case {
        const char* token;
        bool signedOk;
        int32_t signedValue;
        bool unsignedOk;
        uint32_t unsignedValue;
    };
    // Leading blanks are accepted and text after the digits is ignored. An unsigned read also
    // takes a minus sign and wraps at 2^32: -17 gives 4294967296 - 17 = 4294967279, and
    // -2147483649 gives 2147483647.
    const Case cases[] = {
        {"42", true, 42, true, 42},
        {" -17", true, -17, true, 4294967279u},
        {"-1", true, -1, true, UINT32_MAX},
        {"12abc", true, 12, true, 12},
        {"2147483648", false, 0, true, 2147483648u},
        {"4294967296", false, 0, false, 0},
        {"-2147483649", false, 0, true, 2147483647u},
        {"abc", false, 0, false, 0},
        {"", false, 0, false, 0},
    };
    const std::string path = Write("numbers.dump", false, [&](CipherBlockFile& f) {
        for (const auto& c : cases) {
            // Written twice because ReadInt and ReadUnsigned each consume a line. A number that
            // fails to parse is consumed too, unlike a token over the length limit; otherwise
            // later cases would read the wrong lines.
            for (int twice = 0; twice < 2; ++twice) {
                f.WriteBytes(c.token, std::strlen(c.token));
                f.WriteBytes("\n", 1);
            }
        }
    });
    Stream in(path, "rb");
    CipherBlockFile file(in.file, false);
    for (const auto& c : cases) {
        int32_t s = 0;
        uint32_t u = 0;
        EXPECT_EQ(file.ReadInt(s, '\n'), c.signedOk) << '"' << c.token << '"';
        if (c.signedOk) {
            EXPECT_EQ(s, c.signedValue) << c.token;
        }
        EXPECT_EQ(file.ReadUnsigned(u, '\n'), c.unsignedOk) << '"' << c.token << '"';
        if (c.unsignedOk) {
            EXPECT_EQ(u, c.unsignedValue) << c.token;
        }
    }
}

TEST_F(CipherBlockFileTest, ChangedByteMakesTheRecordFailAndTheReaderStop) {
    const std::string content = BlockFilePattern(5000);
    const std::string path = Write("sound.dump", true, [&](CipherBlockFile& f) {
        f.WriteBytes(content.data(), content.size());
    });
    const std::string good = ReadFile(path);
    ASSERT_EQ(good.size(), 3u * 2024);
    {
        Stream in(path, "rb");
        CipherBlockFile file(in.file, true);
        EXPECT_TRUE(file.ReadBlock());
    }
    // A byte of the vector, of the digest and of the cipher text, in the first and second record.
    for (size_t at : {3u, 10u, 24u + 100u, 2024u + 7u, 2024u + 30u, 2024u + 2023u}) {
        // Offsets 3, 10 and 124 lie in the vector, digest and cipher text of the first record.
        // Offsets 2031, 2054 and 4047 are byte 7, byte 30 and the last byte of the second.
        std::string bad = good;
        bad[at] = char(bad[at] ^ 0x01);
        const std::string badPath = Path("bad.dump");
        ASSERT_TRUE(WriteFile(badPath, bad));

        // ReadBlock takes a single record, so on a new reader it can show only damage to the
        // first.
        if (at < 2024) {
            Stream in(badPath, "rb");
            CipherBlockFile file(in.file, true);
            EXPECT_FALSE(file.ReadBlock()) << at;
        }
        Stream in(badPath, "rb");
        CipherBlockFile file(in.file, true);
        // 5,000 bytes need all three records, so this read has to reach the damaged one wherever
        // it lies.
        std::string back(content.size(), '\0');
        EXPECT_FALSE(file.ReadBytes(back.data(), back.size())) << at;
        EXPECT_TRUE(file.Failed());
        // The failure lasts: once a record has been refused, later calls give nothing, not even a
        // single byte.
        char token[16];
        EXPECT_FALSE(file.ReadBytes(token, 1)) << at;
        EXPECT_EQ(file.FindByte(' '), -1) << at;
        EXPECT_FALSE(file.ReadToken(token, ' ', 15)) << at;
    }
}

// A cut inside a record fails; a cut on a record edge reads as a shorter stream (blanks after
// it), which is all a file without a length can say. Every byte near the record edges (inside
// the vector and digest too) is a cut point, and a spread of points in between.
TEST_F(CipherBlockFileTest, FileCutAtAnyByteFailsCleanlyOrReadsAsShorter) {
    const std::string content = BlockFilePattern(3000);
    for (bool enciphered : {false, true}) {
        const size_t record = enciphered ? 2024 : 2000;
        const std::string path = Write("whole.dump", enciphered, [&](CipherBlockFile& f) {
            f.WriteBytes(content.data(), content.size());
        });
        const std::string whole = ReadFile(path);
        ASSERT_EQ(whole.size(), 2 * record);
        for (size_t cut = 0; cut <= whole.size(); ++cut) {
            // Distance to the nearer record edge. In the plain form a cut at 1,990 is 10 bytes
            // from an edge and is tried, while 1,000 is far from both and, not being a multiple of
            // 61, is skipped.
            const size_t fromEdge = std::min(cut % record, record - cut % record);
            if (fromEdge > 40 && cut % 61 != 0)
                continue;
            const std::string cutPath = Path("cut.dump");
            ASSERT_TRUE(WriteFile(cutPath, whole.substr(0, cut)));
            Stream in(cutPath, "rb");
            CipherBlockFile file(in.file, enciphered);
            std::string back(content.size(), '\0');
            const bool read = file.ReadBytes(back.data(), back.size());
            if (cut % record != 0) {
                ASSERT_FALSE(read) << "cut " << cut << " enciphered " << enciphered;
                continue;
            }
            ASSERT_TRUE(read) << "cut " << cut;
            // Each whole record left holds 2,000 bytes of data, without the 24 extra ones. One
            // record keeps 2,000 bytes; both could hold 4,000, so the minimum limits that to the
            // 3,000 written.
            const size_t kept = std::min(content.size(), cut / record * kBlock);
            EXPECT_EQ(back.substr(0, kept), content.substr(0, kept)) << "cut " << cut;
            EXPECT_EQ(back.substr(kept), std::string(content.size() - kept, ' ')) << cut;
        }
    }
}

TEST_F(CipherBlockFileTest, FlushingMidStreamKeepsTheBlockToWriteOn) {
    const std::string path = Write("mid.dump", true, [](CipherBlockFile& f) {
        f.WriteBytes("abc", 3);
        EXPECT_TRUE(f.FlushBlock());
        // FlushBlock wrote "abc" padded to a full record but did not empty the block, so these
        // bytes join "abc" and the closing flush writes "abcdef" as the second record.
        f.WriteBytes("def", 3);
    });
    ASSERT_EQ(ReadFile(path).size(), 2u * 2024);
    Stream in(path, "rb");
    CipherBlockFile file(in.file, true);
    // The first read takes exactly one block, padding included, so that the second starts at the
    // next record.
    std::string first(kBlock, '\0'), second(6, '\0');
    ASSERT_TRUE(file.ReadBytes(first.data(), first.size()));
    ASSERT_TRUE(file.ReadBytes(second.data(), second.size()));
    EXPECT_EQ(first, "abc" + std::string(kBlock - 3, ' '));
    EXPECT_EQ(second, "abcdef");
}

TEST_F(CipherBlockFileTest, MissingFileAndRefusedWritesAreReported) {
    CipherBlockFile none;
    char buffer[8];
    EXPECT_FALSE(none.WriteBytes("x", 1));
    EXPECT_FALSE(none.WriteInt(1));
    EXPECT_FALSE(none.FlushBlock());
    EXPECT_FALSE(none.NextWriteBlock());
    EXPECT_FALSE(none.ReadBlock());
    EXPECT_FALSE(none.ReadBytes(buffer, 1));
    EXPECT_EQ(none.FindByte('\n'), -1);
    EXPECT_FALSE(none.ReadToken(buffer, '\n', 7));

    // A stream open for reading refuses every record written to it.
    const std::string path = Path("readonly.dump");
    ASSERT_TRUE(WriteFile(path, ""));
    for (bool enciphered : {false, true}) {
        Stream in(path, "rb");
        CipherBlockFile file(in.file, enciphered);
        // A single byte stays in memory, so the read-only stream goes unnoticed until a record has
        // to go out. Another 2,000 bytes fill the block and force that within WriteBytes itself.
        EXPECT_TRUE(file.WriteBytes("x", 1));  // still in the block
        EXPECT_FALSE(file.FlushBlock());
        EXPECT_FALSE(file.WriteBytes(std::string(kBlock, 'y').data(), kBlock));
    }
}

// Sets or (with null) removes the user's dump passphrase setting.
void SetDumpPassphrase(const char* phrase) {
    HKEY key = nullptr;
    // In a helper, ASSERT returns from the helper alone and needs its return type to be void; the
    // calling test carries on.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSecretSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (phrase != nullptr) {
        // The stored size counts the terminating NUL, as usual for REG_SZ data.
        EXPECT_EQ(
            RegSetValueExA(key, CipherBlockFile::kPassphraseSetting, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(phrase), DWORD(std::strlen(phrase) + 1)),
            ERROR_SUCCESS);
    } else {
        // The result is not checked, because the value may already be absent, which is the state
        // wanted here.
        RegDeleteValueA(key, CipherBlockFile::kPassphraseSetting);
    }
    RegCloseKey(key);
}

TEST_F(CipherBlockFileTest, PassphraseComesFromTheSettingWhenOneIsSet) {
    const auto body = [](CipherBlockFile& f) { f.WriteBytes("secret field\n", 13); };
    // Builds a new CipherBlockFile for each call, so no phrase held by an earlier object can
    // affect the answer.
    const auto readsBack = [](const std::string& path) {
        Stream in(path, "rb");
        CipherBlockFile file(in.file, true);
        char token[32];
        return file.ReadToken(token, '\n', 31) && std::string(token) == "secret field";
    };

    SetDumpPassphrase("another phrase of the site's own");
    const std::string own = Write("own.dump", true, body);
    EXPECT_TRUE(readsBack(own));
    SetDumpPassphrase(nullptr);
    // Without the setting the built-in phrase applies, and it must not open a record enciphered
    // under another one.
    EXPECT_FALSE(readsBack(own));

    const std::string builtIn = Write("builtin.dump", true, body);
    EXPECT_TRUE(readsBack(builtIn));
    SetDumpPassphrase(kDefaultPhrase);  // the built-in value set explicitly reads the same files
    EXPECT_TRUE(readsBack(builtIn));
    // Leaves no setting behind, since tests such as the layout test count on the built-in phrase.
    SetDumpPassphrase(nullptr);
}

}  // namespace
