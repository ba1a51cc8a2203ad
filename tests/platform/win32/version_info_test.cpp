// Version resources: the program's own, found from any path to its file, and the module
// versions the studio checks.

#include "platform/core/version_info.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"

namespace {

using corvane::win::VersionResource;
using corvane::win::VersionString;

// The space after \x96 ends the hex escape, so the byte stands alone in the text. It has to come
// back unchanged through the query below.
const VersionString kProgramStrings[] = {
    {"CompanyName", "Ostrander"},
    {"ProductVersion", "5.5.08"},
    {"FileDescription", "Corvane Studio \x96 editor"},
};
// Each version DWORD packs two words: 0x00050005 and 0x00080000 together read 5.5.8.0. Language
// 0x0409 and code page 0x04B0 joined in hex make the table key 040904b0 that the queries use.
const VersionResource kProgram = {0x00050005, 0x00080000, 0x00050005, 0x00080000,
                                  VFT_APP,    0x0409,     0x04B0,     kProgramStrings};
const VersionString kPluginStrings[] = {{"ProductVersion", "1.2"}};
// Language and code page differ from the program's, so its strings are found under 040704e4 and
// nowhere else.
const VersionResource kPlugin = {0x00010002, 0,      0x00010002, 0,
                                 VFT_DLL,    0x0407, 0x04E4,     kPluginStrings};

// The version block of a file as the studio reads it; empty when it has none.
std::vector<unsigned char> ReadBlock(const std::string& file) {
    // Starts nonzero so that the check below proves the size call wrote a zero there, even when it
    // finds no resource.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSize(file.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0)
        return {};
    std::vector<unsigned char> block(size);
    EXPECT_TRUE(GetFileVersionInfo(file.c_str(), handle, size, block.data()));
    return block;
}

std::string Text(const std::vector<unsigned char>& block, const char* path) {
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValue(block.data(), path, &value, &length))
        return "<none>";
    const std::string text(static_cast<const char*>(value));
    EXPECT_EQ(length, text.size() + 1) << path;
    return text;
}

class VersionInfoTest : public corvane::test::GuiTest {
protected:
    // Runs once, before the first test of the suite. The resource is passed by address and has
    // static storage, so it outlasts every test here.
    static void SetUpTestSuite() { corvane::win::RegisterProgramVersion(&kProgram); }
};

TEST_F(VersionInfoTest, TheProgramReadsItsOwnVersionFromAnyPathToItsFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString link = folder.filePath(QStringLiteral("studio-link"));
    // The link is a second name for the same executable, so a lookup that merely compared path
    // texts would miss it.
    ASSERT_TRUE(QFile::link(QCoreApplication::applicationFilePath(), link));
    for (const std::string& path :
         {QCoreApplication::applicationFilePath().toStdString(), link.toStdString()}) {
        const std::vector<unsigned char> block = ReadBlock(path);
        ASSERT_FALSE(block.empty()) << path;
        struct Case {
            const char* query;
            std::string text;
        };
        // Covers the lookup rules: keys ignore case and either slash separates them. An absent
        // string, another language's table and a path that skips the table all fail.
        const Case cases[] = {
            {"\\StringFileInfo\\040904b0\\ProductVersion", "5.5.08"},
            {"\\StringFileInfo\\040904B0\\productversion", "5.5.08"},
            {"/StringFileInfo/040904b0/FileDescription", "Corvane Studio \x96 editor"},
            {"\\StringFileInfo\\040904b0\\CompanyName", "Ostrander"},
            {"\\StringFileInfo\\040904b0\\LegalCopyright", "<none>"},
            {"\\StringFileInfo\\040704e4\\ProductVersion", "<none>"},
            {"\\StringFileInfo\\ProductVersion", "<none>"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Text(block, c.query), c.text) << path << " " << c.query;

        LPVOID value = nullptr;
        UINT length = 0;
        // The root path yields the fixed block. This must be asserted, since the pointer is read
        // next and would still be null after a failed query.
        ASSERT_TRUE(VerQueryValue(block.data(), "\\", &value, &length));
        ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
        EXPECT_EQ(fixed->dwProductVersionMS, 0x00050005u);
        EXPECT_EQ(fixed->dwFileVersionLS, 0x00080000u);
        EXPECT_EQ(fixed->dwFileType, VFT_APP);
        ASSERT_TRUE(VerQueryValue(block.data(), "\\VarFileInfo\\Translation", &value, &length));
        EXPECT_EQ(length, 4u);
        // The language is the low word and the code page the high word: 0x0409 and 0x04B0 read as
        // one DWORD give 0x04B00409.
        EXPECT_EQ(*static_cast<const DWORD*>(value), 0x04B00409u);
    }
}

TEST_F(VersionInfoTest, FilesWithoutAResourceAndShortBuffersFail) {
    QTemporaryDir folder;
    const std::string other = folder.filePath(QStringLiteral("other.so")).toStdString();
    QFile file(QString::fromStdString(other));
    // Opening for writing creates the file with no content, so the first name below exists but
    // carries no version.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    DWORD handle = 0;
    unsigned char buffer[1024] = {};
    for (const std::string& name :
         {other, std::string("/no/such/file"), std::string(""), std::string("msvcrt.dll")}) {
        EXPECT_EQ(GetFileVersionInfoSize(name.c_str(), &handle), 0u) << name;
        EXPECT_FALSE(GetFileVersionInfo(name.c_str(), 0, sizeof buffer, buffer)) << name;
    }
    // A module registers the version of its own file.
    corvane::win::RegisterModuleVersion(other, &kPlugin);
    // The same path failed in the loop above, so the registration alone makes it answer now.
    const std::vector<unsigned char> block = ReadBlock(other);
    EXPECT_EQ(Text(block, "\\StringFileInfo\\040704e4\\ProductVersion"), "1.2");

    const std::string program = QCoreApplication::applicationFilePath().toStdString();
    const DWORD size = GetFileVersionInfoSize(program.c_str(), &handle);
    // One byte less than required. The zero filling gives the query below defined bytes to reject
    // after the failed read.
    std::vector<unsigned char> small(size - 1, 0);
    EXPECT_FALSE(GetFileVersionInfo(program.c_str(), 0, size - 1, small.data()));
    LPVOID value = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValue(small.data(), "\\", &value, &length));
    EXPECT_FALSE(VerQueryValue(buffer, "\\", &value, &length));
}

TEST_F(VersionInfoTest, TheRichEditAnswersAsTheNewerKind) {
    // The text editor's check: build and revision word at least build 2008.
    const std::vector<unsigned char> block = ReadBlock("RichEd32.DLL");
    ASSERT_FALSE(block.empty());
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), "\\", &value, &length));
    // The build is the high word, and 0x07D8 is 2008. Comparing the whole DWORD therefore accepts
    // build 2008 with any revision and refuses 2007 with any.
    EXPECT_GE(static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionLS, 0x07D80000u);
}

}  // namespace
