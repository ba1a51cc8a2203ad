// The run-only form: enciphered XML behind "<?zelta run-only ?>", checked by its digest, and the
// read-only protected variant. An independent Blowfish and MD5 (python3-cryptography) checks the
// bytes this build writes and makes a protected file for it to read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "storage/run_only_form.h"
#include "storage_test_support.h"
#include "support/outside_tools.h"
#include "support/run_only_reader.h"

namespace {

using storagetest::DumpTree;
using storagetest::LoadFromMemory;
using storagetest::SaveToBytes;
using storagetest::TreeBuilder;

using corvane::test::kRunOnlyPassphrase;
// The protected variant is keyed by the same passphrase as the run-only form; it goes to
// kProtectProgram as its second argument.
constexpr const char* kPassphrase = kRunOnlyPassphrase;

// An application file with a little of everything.
void Fill(TZeltaFile& file) {
    TreeBuilder tree;
    TActionNode* group = tree.Add(kKindGroup, "Group");
    // The action goes into the Group's container, not under the Group node itself, which is where
    // an editor would put it.
    tree.Add(kKindResults, "Inside", TreeBuilder::Branch(group));
    tree.Add(kKindResults, "After");
    file.SetActionTree(tree.Release());
    // LayoutAndLoading looks for this title in the enciphered bytes, so the two texts must stay
    // the same.
    file.SetTitle(CText("Secret shop"));
    // Set so that a run-only file can show the difference between the stored flag and debugging in
    // effect.
    file.SetDebug(true);
    file.SetComments(CText("not for the eyes of users"));
}

// Runs a python3 program, with Blowfish imported, on the arguments; its standard output, or
// "#failed: ..." on failure.
std::string RunPython(const std::string& program, const std::string& arguments) {
    return corvane::test::RunPythonWithBlowfish(storagetest::TempPath("check.py"), program,
                                                arguments);
}

TEST(RunOnlyForm, PaddingToWholeBlocks) {
    // Lengths on an eight-byte boundary gain nothing, and empty text stays empty. 801 is 100
    // blocks and one byte, so seven line feeds bring it to 808; 7 needs one.
    const struct {
        size_t length;
        size_t padded;
    } cases[] = {{800, 800}, {801, 808}, {0, 0}, {7, 8}};
    for (const auto& c : cases) {
        std::string text(c.length, 'x');
        PadRunOnlyText(text);
        ASSERT_EQ(text.size(), c.padded) << c.length;
        // The first character that is not 'x' must stand at the old length, which shows that
        // padding is appended and the text before it is left alone.
        EXPECT_EQ(text.find_first_not_of('x'), c.padded == c.length ? std::string::npos : c.length);
        if (c.padded != c.length) {
            EXPECT_EQ(text.substr(c.length), std::string(c.padded - c.length, '\n'));
        }
    }
    uint8_t digest[16];
    for (int i = 0; i < 16; ++i)
        digest[i] = uint8_t(i);
    uint8_t vector[8];
    MakeRunOnlyVector(digest, 0x11223344, vector);
    // The number is mixed in from its lowest byte up, by XOR with the first four digest bytes:
    // 0x44^0, 0x33^1, 0x22^2 and 0x11^3 give 44 32 20 12. Digest bytes 4 to 7 pass unchanged.
    const uint8_t expected[8] = {0x44, 0x32, 0x20, 0x12, 4, 5, 6, 7};
    EXPECT_EQ(std::memcmp(vector, expected, 8), 0);
}

TEST(RunOnlyForm, LayoutAndLoading) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    Fill(file);
    const std::string plain = SaveToBytes(file);
    uint16_t status = 1;
    const std::string sealed = SaveToBytes(file, true, &status);
    ASSERT_EQ(status, kStorageOk);
    // Nineteen characters of instruction and a CR LF make the 21 bytes that the offsets in these
    // tests count from.
    ASSERT_EQ(sealed.substr(0, 21), "<?zelta run-only ?>\r\n");
    // Rounds up to a multiple of eight, as the padding does: 801 becomes 808 / 8 * 8 = 808. The
    // file then holds the instruction, the 8-byte vector, the 16-byte digest and this much cipher
    // text.
    const size_t padded = (plain.size() + 7) / 8 * 8;
    EXPECT_EQ(sealed.size(), 21 + 8 + 16 + padded);
    EXPECT_EQ(sealed.find("Secret shop"), std::string::npos);

    TZeltaFile back(0);
    ASSERT_EQ(LoadFromMemory(back, sealed, "shop.zaf", true), kStorageOk);
    EXPECT_TRUE(back.IsEqual(file));
    EXPECT_TRUE(back.IsRunOnly());
    EXPECT_TRUE(back.GetDebugFlag());
    // The stored flag survives loading, but a run-only file is not debugged; a plain file with the
    // same flag is.
    EXPECT_FALSE(back.IsDebugEnabled());
    EXPECT_EQ(DumpTree(back.GetActionTree()), DumpTree(file.GetActionTree()));

    TZeltaFile refused(0);
    EXPECT_EQ(LoadFromMemory(refused, sealed, "shop.zaf", false), kStorageRunOnlyRefused);
    // The object knows it is run-only even after the refusal, so a caller can tell why nothing was
    // loaded.
    EXPECT_TRUE(refused.IsRunOnly());

    // The plain file is not run-only.
    TZeltaFile open(0);
    ASSERT_EQ(LoadFromMemory(open, plain, "shop.zaf", true), kStorageOk);
    EXPECT_FALSE(open.IsRunOnly());
}

TEST(RunOnlyForm, EveryChangedCipherByteIsCaught) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    Fill(file);
    const std::string sealed = SaveToBytes(file, true);
    const size_t cipherStart = 21 + 24;
    // Starts behind the instruction, whose spelling AnyLineEndAfterTheInstruction covers. One bit
    // is flipped in each copy, and a new object loads it, so no state carries over from the copy
    // before.
    for (size_t at = 21; at < sealed.size(); ++at) {
        std::string changed = sealed;
        changed[at] = char(changed[at] ^ 0x20);
        TZeltaFile damaged(0);
        const uint16_t status = LoadFromMemory(damaged, changed, "shop.zaf", true);
        if (at >= 21 + 8 && at < cipherStart) {
            // The digest itself.
            EXPECT_EQ(status, kStorageCorrupt) << at;
        } else if (at >= cipherStart + 48) {
            // The declaration line is 46 bytes and so lies within the first six cipher blocks.
            // From byte 48 on it deciphers intact, the text still counts as XML, and the digest is
            // what catches the change.
            EXPECT_EQ(status, kStorageCorrupt) << at;
        } else {
            // The vector or the blocks of the declaration: the text is no XML file any more,
            // and the chunk reader finds no version it knows in it.
            EXPECT_NE(status, kStorageOk) << at;
        }
    }
    // A cut cipher text.
    TZeltaFile cut(0);
    // Eight bytes less leaves whole blocks that can be deciphered but no longer match the digest;
    // three bytes less leaves a broken last block.
    EXPECT_EQ(LoadFromMemory(cut, sealed.substr(0, sealed.size() - 8), "shop.zaf", true),
              kStorageCorrupt);
    EXPECT_EQ(LoadFromMemory(cut, sealed.substr(0, sealed.size() - 3), "shop.zaf", true),
              kStorageCorrupt);
}

TEST(RunOnlyForm, AnyLineEndAfterTheInstruction) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    Fill(file);
    const std::string sealed = SaveToBytes(file, true);
    const std::string rest = sealed.substr(21);
    for (const char* lineEnd : {"\r\n", "\n", "\r"}) {
        TZeltaFile back(0);
        EXPECT_EQ(LoadFromMemory(back, "<?zelta run-only ?>" + std::string(lineEnd) + rest,
                                 "shop.zaf", true),
                  kStorageOk)
            << int(lineEnd[0]);
    }
    // The target must be spelled exactly: otherwise the file is taken as plain and, failing the
    // declaration, is no form this build reads.
    TZeltaFile upper(0);
    // Run-only files are not allowed in this call, so a recognised instruction would give
    // kStorageRunOnlyRefused. The other status shows that it was not recognised.
    EXPECT_EQ(LoadFromMemory(upper, "<?ZELTA run-only ?>\r\n" + rest, "shop.zaf", false),
              kStorageBadVersion);
    EXPECT_FALSE(upper.IsRunOnly());
}

// A real file whose n-th write is refused, as a full disk refuses it.
class RefusingFile : public TDataFile {
public:
    explicit RefusingFile(int refuse) : refuse_(refuse) {}
    uint16_t Write(uint32_t count, const void* buffer) override {
        // Writes are counted from one. Those after the refused one succeed again, so a save that
        // returned just its last write's status would be found out.
        if (++writes_ == refuse_)
            return kStorageFileFailed;
        return TDataFile::Write(count, buffer);
    }

private:
    int refuse_;
    int writes_ = 0;
};

TEST(RunOnlyForm, AnyFailedWriteFailsTheSave) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    Fill(file);
    // Depends on Save making at least four writes: with fewer, the last refusal would never happen
    // and the save would succeed.
    for (int refuse = 1; refuse <= 4; ++refuse) {
        RefusingFile out(refuse);
        const std::string path = storagetest::TempPath("refused.zaf");
        CText name(path.c_str());
        ASSERT_EQ(out.Open(&name, TDiskFile::kModeWrite), kStorageOk);
        // Instruction, vector, digest, text: each one's failure is the result.
        EXPECT_EQ(file.Save(&out, true, true), kStorageFileFailed) << refuse;
        out.Close();
    }
}

TEST(RunOnlyForm, IndependentBlowfishAndMd5DecipherTheFile) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    Fill(file);
    std::string plain = SaveToBytes(file);
    const std::string sealedPath = storagetest::TempPath("sealed.zaf");
    ASSERT_TRUE(corvane::test::WriteFile(sealedPath, SaveToBytes(file, true)));
    const std::string outPath = storagetest::TempPath("plain.xml");
    ASSERT_EQ(corvane::test::DecipherRunOnly(storagetest::TempPath(""), sealedPath, outPath),
              "ok\n");
    // The deciphering program leaves the padding in its output, so the expected text gets the same
    // padding first.
    PadRunOnlyText(plain);
    EXPECT_EQ(corvane::test::ReadFile(outPath), plain);
}

// Builds the file without any code of this build. -len(plain) % 8 is the number of line feeds
// missing, 7 for 801 bytes. The vector is the first eight digest bytes with two of them altered,
// and the key is the MD5 of the passphrase. The order written is instruction, vector, digest,
// cipher text, as in the run-only form. RunPython supplies the Blowfish import.
const char kProtectProgram[] = R"(
import hashlib, sys
from cryptography.hazmat.primitives.ciphers import Cipher, modes

plain = open(sys.argv[1], 'rb').read()
plain += b'\n' * (-len(plain) % 8)
digest = hashlib.md5(plain).digest()
iv = bytes([digest[0] ^ 0x78, digest[1] ^ 0x56]) + digest[2:8]
key = hashlib.md5(sys.argv[2].encode('latin-1')).digest()
cipher_text = Cipher(Blowfish(key), modes.CBC(iv)).encryptor().update(plain)
open(sys.argv[3], 'wb').write(b'<?zelta protected ?>\n' + iv + digest + cipher_text)
print('ok')
)";

TEST(RunOnlyForm, ReadsAProtectedFileMadeIndependently) {
    TZeltaFile file(TZeltaFile::kKindApplication);
    Fill(file);
    const std::string plainPath = storagetest::TempPath("plain.zaf");
    ASSERT_TRUE(corvane::test::WriteFile(plainPath, SaveToBytes(file)));
    const std::string protectedPath = storagetest::TempPath("protected.zaf");
    ASSERT_EQ(RunPython(kProtectProgram,
                        "'" + plainPath + "' '" + kPassphrase + "' '" + protectedPath + "'"),
              "ok\n");
    const std::string bytes = corvane::test::ReadFile(protectedPath);
    TZeltaFile back(0);
    ASSERT_EQ(LoadFromMemory(back, bytes, "protected.zaf", true), kStorageOk);
    EXPECT_TRUE(back.IsEqual(file));
    // A protected file counts as run-only once loaded, and the caller's permission is needed for
    // it in the same way.
    EXPECT_TRUE(back.IsRunOnly());
    TZeltaFile refused(0);
    EXPECT_EQ(LoadFromMemory(refused, bytes, "protected.zaf", false), kStorageRunOnlyRefused);
}

}  // namespace
