/*
 * Checks how a file name is sorted into a kind and which program opens the file. The extension
 * decides the kind by way of FileKindTable, and the predicates are questions about that kind.
 * FindEditorForFile adds the user's choice from the registry: with the built-in editor on, a text
 * file goes to the running program itself, and otherwise the shell's open command is the answer.
 * The registry section and that command outlast a call, so the last test sets both before relying
 * on them.
 */
#include "studio/shell/core/file_kinds.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/core/shell_execute.h"
#include "platform/registry/registry.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/core/studio_registry_keys.h"

namespace {

using corvane::test::kStudioGeneralOptionsKey;

// Sets the built-in editor choice: -1 removes the whole section, -2 leaves the value missing.
void SetBuiltInEditor(int value) {
    RegDeleteKeyA(HKEY_CURRENT_USER, kStudioGeneralOptionsKey);
    if (value == -1) {
        return;
    }
    // With -2 the section is created but stays without the value. That differs from having no
    // section at all, since the two states have opposite defaults.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kStudioGeneralOptionsKey, &key), ERROR_SUCCESS);
    if (value >= 0) {
        const DWORD data = static_cast<DWORD>(value);
        ASSERT_EQ(RegSetValueExA(key, "REG_useBuiltInEditor", 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&data), sizeof(data)),
                  ERROR_SUCCESS);
    }
    RegCloseKey(key);
}

// The running program, as the kernel names it.
std::string OwnProgram() {
    char buffer[4096] = {};
    // readlink writes no closing zero, so the string is built from the returned length. A failure
    // gives an empty string, which the test asserts against.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

}  // namespace

TEST(FileKindsTest, ExtensionIsTakenFromTheLastComponentOnly) {
    // Both kinds of slash end a folder name, and only the text after the last full stop counts.
    // The case is kept here and ignored later, when the kind is looked up. A full stop at the
    // start counts like one elsewhere, so ".profile" has the extension "profile".
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"Main.ZAF", "ZAF"},
        {"/home/ann/site.v2/page.Html", "Html"},
        {"C:\\work\\app.old\\notes", ""},  // a dotted folder is not an extension
        {"/srv/app.d/README", ""},
        {"archive.tar.gz", "gz"},
        {"trailing.", ""},
        {".profile", "profile"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(GetFileExtension(c.path), c.extension) << c.path;
    }
    EXPECT_TRUE(GetFileExtension(nullptr).IsEmpty());
}

TEST(FileKindsTest, KindsFollowTheTableIgnoringCase) {
    // The last row would come out as a text file if the full stop in its folder name were taken
    // for that of an extension.
    const struct {
        const char* path;
        int kind;
    } cases[] = {
        {"Main.ZAF", kFileKindApplication},
        {"old.qry", kFileKindApplication},
        {"page.Html", kFileKindText},
        {"style.xsl", kFileKindText},
        {"a\\b\\Query.SQL", kFileKindText},
        {"src/Main.java", kFileKindText},
        {"site.zep", kFileKindProject},
        {"tool.EXE", kFileKindProgram},
        {"lib.dll", kFileKindProgram},
        {"Bean.zcf", kFileKindClass},
        {"photo.png", kFileKindOther},
        {"Makefile", kFileKindOther},
        {"/srv/web.html/README", kFileKindOther},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileKind(c.path), c.kind) << c.path;
    }
    EXPECT_EQ(GetFileKind(nullptr), kFileKindOther);
    // The table is run against the lookup: an extension listed twice with different kinds would
    // fail here for one of its entries.
    for (const FileKindEntry& entry : FileKindTable) {
        EXPECT_EQ(GetFileKind((std::string("x.") + entry.extension).c_str()), entry.kind);
    }

    EXPECT_TRUE(IsApplicationFile("a.zaf"));
    EXPECT_FALSE(IsApplicationFile("a.zcf"));
    EXPECT_TRUE(IsTextOrProjectFile("a.txt"));
    EXPECT_TRUE(IsTextOrProjectFile("a.zep"));
    EXPECT_FALSE(IsTextOrProjectFile("a.exe"));
    EXPECT_TRUE(IsClassFile("a.ZCF"));
    EXPECT_FALSE(IsClassFile(nullptr));
}

TEST(FileKindsTest, TextFilesGoToTheStudioOnlyWithTheBuiltInEditor) {
    RegisterRegistryStrings();
    // A made-up command makes the shell's answer recognisable whatever is installed on the
    // machine.
    corvane::win::SetShellOpenCommand("test-opener");
    const std::string self = OwnProgram();
    ASSERT_FALSE(self.empty());

    CString program;
    EXPECT_FALSE(FindEditorForFile(nullptr, program));

    SetBuiltInEditor(1);
    // Project files share a predicate with text files but not the editor: "/tmp/site.zep" goes to
    // the shell command even with the built-in editor on.
    const struct {
        const char* path;
        std::string program;
    } withBuiltIn[] = {
        {"/tmp/notes.txt", self},
        {"C:\\site\\page.htm", self},
        {"/tmp/app.zaf", "test-opener"},
        {"/tmp/site.zep", "test-opener"},
        {"/tmp/picture.png", "test-opener"},
    };
    for (const auto& c : withBuiltIn) {
        // What the variable held before must be replaced.
        program = "stale";
        EXPECT_TRUE(FindEditorForFile(c.path, program));
        EXPECT_EQ(program.Str(), c.program) << c.path;
    }

    // Off, and off by default when the options section is missing.
    for (const int setting : {0, -1}) {
        SetBuiltInEditor(setting);
        EXPECT_TRUE(FindEditorForFile("/tmp/notes.txt", program));
        EXPECT_STREQ(program, "test-opener") << setting;
    }
    // On by default once the section exists.
    SetBuiltInEditor(-2);
    EXPECT_TRUE(FindEditorForFile("/tmp/notes.txt", program));
    EXPECT_EQ(program.Str(), self);

    // With the made-up command withdrawn, the expected value is read from ShellOpenCommand, as it
    // may differ between systems.
    corvane::win::SetShellOpenCommand("");
    SetBuiltInEditor(-1);
    EXPECT_TRUE(FindEditorForFile("/tmp/notes.txt", program));
    EXPECT_EQ(program.Str(), corvane::win::ShellOpenCommand());
}
