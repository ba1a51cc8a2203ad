// The project file read and written over real files in temporary folders.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "studio/shell/core/password_scrambler.h"
#include "studio/workspace/project_dialogs.h"
#include "studio/workspace/project_document.h"
#include "studio/workspace/project_writer.h"
#include "support/corvane_home.h"
#include "support/outside_tools.h"
#include "support/source_folder.h"

namespace {

using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

// Turns a native path into the form the project items hold, for comparing with m_strPath:
// "/home/ann/a.zaf" gives "\home\ann\a.zaf". A backslash already in a name would pass through
// unnoticed, so callers pass names without one.
CString Stored(const std::string& native) {
    CString path(native.c_str());
    path.Replace('/', '\\');
    return path;
}

// Ends each line with CR LF, the last one too, and turns an empty string into a blank line. The
// writer's output is compared with this byte for byte.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The names of a folder's children in order, folders as "name/".
std::vector<std::string> Children(const CProjectItemFolder* folder) {
    std::vector<std::string> names;
    // GetNext hands back the item at pos and moves pos on, so pos turns null after the last child
    // and an empty folder gives an empty list.
    for (POSITION pos = folder->m_children.GetHeadPosition(); pos != nullptr;) {
        const CProjectItem* item = folder->m_children.GetNext(pos);
        // The slash keeps a folder from comparing equal to a file of the same name.
        names.emplace_back(std::string(item->m_strName.GetString()) +
                           (item->IsFolder() ? "/" : ""));
    }
    return names;
}

// Gives null both for an index past the end and for a child that is not a file. Most callers use
// the result unchecked, so check Children first when the list could be shorter than expected: a
// null here would crash the run instead of failing one test.
CProjectItemFile* FileAt(const CProjectItemFolder* folder, int index) {
    POSITION pos = folder->m_children.FindIndex(index);
    return pos != nullptr ? dynamic_cast<CProjectItemFile*>(folder->m_children.GetAt(pos))
                          : nullptr;
}

// Gives a test its own temporary folder with "proj", "proj/Web" and "other" in it. `project` is
// only a path at first: p.zep does not exist until a test writes it.
class ProjectFileTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        // The dialog handlers live outside the fixture and outlast a test, so they are cleared
        // here to start without a handler some other test had set.
        ProjectDialogServices() = {};
        dir = MakeTempDir("zep");
        project = dir + "/proj/p.zep";
        // mkdir makes one level at a time, so "proj" has to come before "proj/Web". A fatal
        // failure here also keeps the test body from running.
        ASSERT_EQ(::mkdir((dir + "/proj").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((dir + "/proj/Web").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((dir + "/other").c_str(), 0755), 0);
    }
    void TearDown() override {
        // Handlers set by tests hold references to the fixture or to a test's local variables.
        // They must go before those references can be used again.
        ProjectDialogServices() = {};
        GuiTest::TearDown();
    }

    // Makes a small file below the test's folder and returns its full native path. The parent
    // folder must exist already. The check is EXPECT because ASSERT cannot be used in a function
    // that returns a value.
    std::string Make(const std::string& relative) {
        const std::string path = dir + "/" + relative;
        EXPECT_TRUE(WriteFile(path, "x\n"));
        return path;
    }

    // Takes a native path and uses a new reader for each call, so what one read leaves behind for
    // a later write has to be in the document, not in a reader object.
    int Read(CProjectDocument& document, const std::string& path) {
        CProjectWriterClassic reader;
        return reader.Read(&document, path.c_str());
    }

    // Uses a new writer for each call, for the same reason as Read: a later save depends on the
    // document handed in and not on members of an earlier writer.
    int Write(CProjectDocument& document, const std::string& path) {
        CProjectWriterClassic writer;
        return writer.Write(&document, path.c_str());
    }

    std::string dir;
    std::string project;
};

// ---- Paths --------------------------------------------------------------------------------

struct PathCase {
    // The path of the project file itself, not of its folder. Relative forms count from the folder
    // that holds it.
    const char* project;
    const char* file;
    // One leading colon stands for the project's folder and each further one for a level up. From
    // \home\ann\proj it takes three levels to reach the top, so \srv\e.zaf is written with four
    // colons. A path on another drive keeps its drive letter, with colons in place of its
    // backslashes.
    const char* written;
    const char* readBack;  // the path read from the written form
};

TEST(ProjectFilePaths, ColonFormBothWays) {
    const PathCase cases[] = {
        {"C:\\Proj\\p.zep", "C:\\Proj\\Web\\a.zaf", ":Web\\a.zaf", "C:\\Proj\\Web\\a.zaf"},
        {"C:\\Proj\\p.zep", "c:\\proj\\b.zaf", ":b.zaf", "C:\\Proj\\b.zaf"},
        {"C:\\Proj\\p.zep", "C:\\Other\\b.zaf", "::Other\\b.zaf", "C:\\Other\\b.zaf"},
        {"C:\\Proj\\p.zep", "D:\\Lib\\c.zaf", "D:Lib:c.zaf", "D:\\Lib\\c.zaf"},
        // Linux paths in their stored form: case counts as it does on the disk.
        {"\\home\\ann\\proj\\p.zep", "\\home\\ann\\proj\\Web\\a.zaf", ":Web\\a.zaf",
         "\\home\\ann\\proj\\Web\\a.zaf"},
        {"\\home\\ann\\proj\\p.zep", "\\home\\ann\\lib\\c.zaf", "::lib\\c.zaf",
         "\\home\\ann\\lib\\c.zaf"},
        {"\\home\\ann\\proj\\p.zep", "\\home\\ann\\Proj\\d.zaf", "::Proj\\d.zaf",
         "\\home\\ann\\Proj\\d.zaf"},
        {"\\home\\ann\\proj\\p.zep", "\\srv\\e.zaf", "::::srv\\e.zaf", "\\srv\\e.zaf"},
        // A drive path in a project on Linux keeps its drive.
        {"\\home\\ann\\proj\\p.zep", "C:\\Work\\x.zaf", "C:Work:x.zaf", "C:\\Work\\x.zaf"},
    };
    // Both functions change the string in place, so the written form made by the first is the
    // input of the second. The second case shows what is lost on the way: "c:\proj\b.zaf" matches
    // the project's folder without regard to case, and comes back with the spelling of the
    // project's path, "C:\Proj\b.zaf".
    for (const PathCase& c : cases) {
        CString path(c.file);
        MakeProjectRelativePath(c.project, path);
        EXPECT_STREQ(path.GetString(), c.written) << c.file;
        ConvertColonPath(c.project, path);
        EXPECT_STREQ(path.GetString(), c.readBack) << c.file;
    }
}

TEST(ProjectFilePaths, ReadFormsOfOlderFiles) {
    const struct {
        const char* value;
        const char* read;
    } cases[] = {
        {"C:\\Work\\x.zaf", "C:\\\\Work\\x.zaf"},  // a plain drive path, as older files have it
        {"\\home\\x.zaf", "\\home\\x.zaf"},
        {":::::::::x.zaf", "\\x.zaf"},  // more levels up than there are: the top
    };
    // The project lies two levels deep here. In the last case the first colon means \home\ann and
    // two more reach the top. The other six have nowhere to go, and the result stays at "\x.zaf".
    for (const auto& c : cases) {
        CString path(c.value);
        ConvertColonPath("\\home\\ann\\p.zep", path);
        EXPECT_STREQ(path.GetString(), c.read) << c.value;
    }
    // A letter and a colon are not enough: "C:x:y" starts that way too, but it is the colon form
    // and has to be told apart from a path with a backslash after the drive.
    EXPECT_TRUE(IsWindowsDrivePath("C:\\x"));
    EXPECT_FALSE(IsWindowsDrivePath(":C:x"));
    EXPECT_FALSE(IsWindowsDrivePath("C:x:y"));
    EXPECT_FALSE(IsWindowsDrivePath(""));
}

TEST(ProjectFilePaths, NamesTheColonFormCannotHoldAreRefused) {
    EXPECT_TRUE(CanStorePathInProject("\\home\\ann\\a.zaf"));
    EXPECT_TRUE(CanStorePathInProject("C:\\Work\\a.zaf"));
    // The colon separates levels in the written form, so a name or folder holding one could not be
    // told from two levels when read back. The colon after a drive letter is the exception, as the
    // case above shows.
    EXPECT_FALSE(CanStorePathInProject("\\home\\ann\\a:b.zaf"));
    EXPECT_FALSE(CanStorePathInProject("\\home\\x:y\\a.zaf"));
    EXPECT_FALSE(CanStorePathInProject("C:\\Work\\a:b.zaf"));
    EXPECT_FALSE(CanStorePathInProject(""));
    // A native name holding a backslash has no stored form at all.
    EXPECT_TRUE(StoredProjectPath("/home/ann/a\\b.zaf").IsEmpty());
    EXPECT_STREQ(StoredProjectPath("/home/ann/a.zaf").GetString(), "\\home\\ann\\a.zaf");
}

// ---- Writing ------------------------------------------------------------------------------

TEST_F(ProjectFileTest, WritesEveryBlockLineForLine) {
    // The three files lie below the project's folder, directly in it and outside it, which gives
    // the three written forms ":Web\a.zaf", ":index.html" and "::other\c.zaf".
    const std::string web = Make("proj/Web/a.zaf");
    const std::string page = Make("proj/index.html");
    const std::string lib = Make("other/c.zaf");
    CProjectDocument document;
    document.SetSignature("AB1");
    document.SetProperty("Scc_ProjName", "site");
    document.SetProperty("Custom", "two words");
    CProjectItemFolder* files = document.GetFilesFolder();
    files->SetFolderFlags(kFolderExpanded, TRUE);
    CProjectItemFolder* sub = files->AddFolder("Web", 0, 0);
    sub->SetFolderFlags(kFolderExpanded, TRUE);
    ASSERT_NE(document.AddFileToProject(sub, web.c_str()), nullptr);
    ASSERT_NE(document.AddFileToProject(files, lib.c_str()), nullptr);
    // Added last but expected first in the file: folders come before files and are sorted by name.
    // The inner quotes are written as they are, without an escape, so the reader has to take the
    // outermost pair as the limits of the name.
    files->AddFolder("Empty \"quoted\"", 0, 0);
    auto* pageItem = static_cast<CProjectItemFile*>(
        document.AddFileToProject(document.GetPagesFolder(), page.c_str()));
    ASSERT_NE(pageItem, nullptr);
    // A page number of 1 is written as a bare PRESENTATIONPAGE line with no value, and the reader
    // turns that line back into 1.
    pageItem->m_dwPresentationPage = 1;
    CProjectItemSite site(nullptr, 0);
    site.m_strSiteName = "Live";
    site.m_strAddress = "ftp.example.com";
    site.m_strUserName = "ann";
    site.m_strPassword = "s3cret pass";
    site.m_bSavePassword = TRUE;
    site.m_strRemoteDirectory = "/www";
    site.m_bPassive = TRUE;
    // Nothing here marks a default site. Live is the first one added, and the expected text gives
    // it SITEDEFAULT=TRUE although Bare is written before it.
    document.GetSitesFolder()->AddSite(site, 0, 0);
    CProjectItemSite bare(nullptr, 0);
    bare.m_strSiteName = "Bare";
    // This site has a password but is not set to save it, so its block must have no SITEPASSWORD
    // line and the text must not turn up anywhere in the file.
    bare.m_strPassword = "not kept";
    document.GetSitesFolder()->AddSite(bare, 0, 0);

    ASSERT_EQ(Write(document, project), kProjectOk);
    std::string text = ReadFile(project);
    // The enciphered password is salted: it is checked apart.
    const size_t at = text.find("SITEPASSWORD=");
    ASSERT_NE(at, std::string::npos);
    const size_t end = text.find("\r\n", at);
    // 13 is the length of "SITEPASSWORD=", so this takes the value from behind the equals sign up
    // to the line end.
    const std::string stored = text.substr(at + 13, end - at - 13);
    // The value differs from run to run, so a star takes its place and the rest of the file can
    // still be compared exactly.
    text.replace(at + 13, end - at - 13, "*");
    // Fields without a value leave no line behind: Bare has just its name. The passive flag is
    // written as the single word SITEPASSIVETRUE without an equals sign, and the read at the end
    // of this test expects the flag to come back set from it.
    EXPECT_EQ(text, Lines({"#Corvane Studio Project File",
                           "#Corvane Studio Generated File - Do Not Modify!",
                           "#Format Version 55.0",
                           "",
                           "#AST Signature=AB1",
                           "#Prop Scc_ProjName site",
                           "#Prop Custom two words",
                           "",
                           "#Begin Folder \"Files\"",
                           "EXPANDED=TRUE",
                           "#Begin Folder \"Empty \"quoted\"\"",
                           "EXPANDED=FALSE",
                           "#End Folder",
                           "#Begin Folder \"Web\"",
                           "EXPANDED=TRUE",
                           "#Begin Source File",
                           "SOURCE=:Web\\a.zaf",
                           "#End Source File",
                           "#End Folder",
                           "#Begin Source File",
                           "SOURCE=::other\\c.zaf",
                           "#End Source File",
                           "#End Folder",
                           "#Begin Folder \"Presentation Pages\"",
                           "EXPANDED=FALSE",
                           "#Begin Source File",
                           "SOURCE=:index.html",
                           "PRESENTATIONPAGE",
                           "#End Source File",
                           "#End Folder",
                           "#Begin Folder \"Sites\"",
                           "EXPANDED=FALSE",
                           "#Begin Site Definition",
                           "SITENAME=Bare",
                           "#End Site Definition",
                           "#Begin Site Definition",
                           "SITEDEFAULT=TRUE",
                           "SITENAME=Live",
                           "SITEADDRESS=ftp.example.com",
                           "SITEUSERNAME=ann",
                           "SITEPASSWORD=*",
                           "SITEDIRECTORY=/www",
                           "SITEPASSIVETRUE",
                           "#End Site Definition",
                           "#End Folder"}));
    // Only letters, digits and percent escapes; the password never in clear.
    EXPECT_FALSE(stored.empty());
    EXPECT_TRUE(std::all_of(stored.begin(), stored.end(), [](char c) {
        // isalnum is undefined for negative values, and char may be signed, hence the cast.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '%';
    }));
    // The file is read again because `text` has had the password's value replaced by the star, so
    // a search there could miss a password in clear.
    EXPECT_EQ(ReadFile(project).find("s3cret"), std::string::npos);
    EXPECT_EQ(ReadFile(project).find("not kept"), std::string::npos);

    // An independent reader: percent-decoded, then deciphered under the project-file key.
    const std::string dir = MakeTempDir("sitepassword");
    // The key goes through a file that the script opens as bytes, so neither the shell nor a text
    // encoding can alter it. This local `dir` hides the fixture's, while `project` still names the
    // file in the fixture's folder.
    ASSERT_TRUE(WriteFile(dir + "/key", GetProjectPasswordKey()));
    // The script undoes the stored form step by step: percent escapes become bytes, the first 8
    // bytes are the starting vector, and the rest is Blowfish in CBC mode under the MD5 digest of
    // the key text. The password is what stands before the first newline of the plain text, so
    // what follows that newline is dropped.
    ASSERT_TRUE(WriteFile(
        dir + "/check.py",
        std::string("import hashlib, sys, urllib.parse\n") + corvane::test::kPythonImportBlowfish +
            "from cryptography.hazmat.primitives.ciphers import Cipher, modes\n"
            "key = hashlib.md5(open(sys.argv[2], 'rb').read()).digest()\n"
            "for line in open(sys.argv[1], 'rb').read().split(b'\\r\\n'):\n"
            "    if line.startswith(b'SITEPASSWORD='):\n"
            "        form = urllib.parse.unquote_to_bytes(line[13:])\n"
            "        c = Cipher(Blowfish(key), modes.CBC(form[:8])).decryptor()\n"
            "        plain = c.update(form[8:]) + c.finalize()\n"
            "        sys.stdout.write(plain.split(b'\\n')[0].decode('latin-1'))\n"));
    std::string output;
    // Error output is joined to the normal output, so a script that fails shows its message in the
    // comparison below. Warnings are turned off because they would land in the same text and spoil
    // a good result.
    const std::string command = std::string(corvane::test::kPython) + " -W ignore '" + dir +
                                "/check.py' '" + project + "' '" + dir + "/key' 2>&1";
    // If the command cannot be started, output stays empty and the comparison after this block
    // fails.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
    }
    EXPECT_EQ(output, "s3cret pass");

    // A new document makes sure that what is checked below came from the file and not from the
    // items built above.
    CProjectDocument back;
    ASSERT_EQ(Read(back, project), kProjectOk);
    EXPECT_EQ(Children(back.GetFilesFolder()),
              (std::vector<std::string>{"Empty \"quoted\"/", "Web/", "c.zaf"}));
    EXPECT_STREQ(FileAt(back.GetFilesFolder(), 2)->m_strPath.GetString(), Stored(lib).GetString());
    EXPECT_EQ(FileAt(back.GetPagesFolder(), 0)->m_dwPresentationPage, 1u);
    EXPECT_STREQ(back.GetSignature().GetString(), "AB1");
    // The property was set as "Custom" and is looked up as "custom": names are found without
    // regard to case. The value is everything after the name, blanks included.
    ASSERT_NE(back.GetProperty("custom"), nullptr);
    EXPECT_STREQ(back.GetProperty("custom")->GetString(), "two words");
    auto* live = static_cast<CProjectItemSite*>(back.GetSitesFolder()->FindByName("Live", FALSE));
    ASSERT_NE(live, nullptr);
    EXPECT_STREQ(live->m_strPassword.GetString(), "s3cret pass");
    EXPECT_TRUE(live->m_bSavePassword);
    EXPECT_TRUE(live->m_bPassive);
    EXPECT_TRUE(live->m_bDefaultSite);
    auto* other = static_cast<CProjectItemSite*>(back.GetSitesFolder()->FindByName("Bare", FALSE));
    ASSERT_NE(other, nullptr);
    // The password the first document held for this site is gone after a save and a read, as it
    // was not marked for saving.
    EXPECT_TRUE(other->m_strPassword.IsEmpty());
    EXPECT_FALSE(other->m_bSavePassword);
}

TEST_F(ProjectFileTest, FileItMadeSavesBackByteForByte) {
    // Two files whose names differ only in case. Both must survive the round trip, in the same
    // order, or the copy would differ from the first file.
    Make("proj/Web/a.zaf");
    Make("proj/Web/A.zaf");
    CProjectDocument document;
    document.AddFileToProject(document.GetFilesFolder(), (dir + "/proj/Web/a.zaf").c_str());
    document.AddFileToProject(document.GetFilesFolder(), (dir + "/proj/Web/A.zaf").c_str());
    document.AddFileToProject(document.GetFilesFolder(), "/nowhere/gone.zaf");
    CProjectItemSite site(nullptr, 0);
    site.m_strSiteName = "Live";
    site.m_strPassword = "pw";
    site.m_bSavePassword = TRUE;
    document.GetSitesFolder()->AddSite(site, 0, 0);
    ASSERT_EQ(Write(document, project), kProjectOk);
    const std::string first = ReadFile(project);

    CProjectDocument again;
    ASSERT_EQ(Read(again, project), kProjectOk);
    // The copy lies beside the original because SOURCE lines are relative to the project file. In
    // another folder the same files would be written with other paths.
    const std::string copy = dir + "/proj/copy.zep";
    ASSERT_EQ(Write(again, copy), kProjectOk);
    // Enciphering the password again would give another salt and so another text. Equality
    // therefore depends on the stored form that was read being written out again while the
    // password is unchanged.
    EXPECT_EQ(ReadFile(copy), first);

    // A changed password is enciphered anew and reads back as the new one.
    auto* live = static_cast<CProjectItemSite*>(again.GetSitesFolder()->FindByName("Live", FALSE));
    // Only the plain password is changed, through the member itself. The next write has to notice
    // that the stored form it was read with no longer fits.
    live->m_strPassword = "new";
    ASSERT_EQ(Write(again, copy), kProjectOk);
    EXPECT_NE(ReadFile(copy), first);
    CProjectDocument third;
    ASSERT_EQ(Read(third, copy), kProjectOk);
    // The pointer now refers to a site of `third`. The one used above belongs to `again`.
    live = static_cast<CProjectItemSite*>(third.GetSitesFolder()->FindByName("Live", FALSE));
    EXPECT_STREQ(live->m_strPassword.GetString(), "new");
}

// ---- Reading ------------------------------------------------------------------------------

TEST_F(ProjectFileTest, ReadsLeniently) {
    Make("proj/one.zaf");
    Make("proj/two.txt");
    // The text departs from what the writer makes in many ways at once: bare LF line ends, mixed
    // case, indents, text after the header, blanks around or in place of the equals sign,
    // comments, an unknown key, a folder end with nothing open and a site outside its folder. The
    // read must still succeed.
    ASSERT_TRUE(WriteFile(project,
                          "#corvane studio project file - Name of mine  \n"
                          "anything\n"
                          "  #FORMAT   Version 55.0\n"
                          "\n"
                          "; a comment\n"
                          "#AST Signature=   =  XY9  \n"
                          "#Prop Lonely\n"
                          "#prop  Key a value\n"
                          "#Millbrook Zelta Editor Generated File\n"
                          "#Format Version 40.2\n"
                          "#End Folder\n"
                          "#Begin Folder \"Files\"\n"
                          "expanded = 1\n"
                          "   #Begin Folder \"Sub\"\n"
                          "EXPANDED=t\n"
                          "#Begin Source File\n"
                          "source=   :one.zaf\n"
                          "presentationpage\n"
                          "#End Source File\n"
                          "#End Folder\n"
                          "#Begin Folder \"sub\"\n"
                          "#Begin Source File\n"
                          "SOURCE=:two.txt\n"
                          "#End Source File\n"
                          "#End Folder\n"
                          "#End Folder\n"
                          "#Begin Site Definition\n"
                          "; inside a site\n"
                          "SITENAME Home\n"
                          "SITEPASSIVE=T\n"
                          "sitedefault = true\n"
                          "UNKNOWN=1\n"
                          "#End Site Definition\n"
                          "#Begin Folder \"sites\"\n"
                          "#Begin Site Definition\n"
                          "SITENAME=Away\n"
                          "SITEPASSIVE=FALSE\n"
                          "#End Site Definition\n"
                          "#End Folder\n"));
    CProjectDocument document;
    ASSERT_EQ(Read(document, project), kProjectOk);
    // The line is "#AST Signature=   =  XY9  ": the second equals sign and the blanks on both
    // sides are not part of the value.
    EXPECT_STREQ(document.GetSignature().GetString(), "XY9");
    ASSERT_NE(document.GetProperty("LONELY"), nullptr);
    // A property without a value exists and is empty, which is different from the null that
    // GetProperty gives for one that is absent.
    EXPECT_TRUE(document.GetProperty("LONELY")->IsEmpty());
    EXPECT_STREQ(document.GetProperty("key")->GetString(), "a value");
    EXPECT_EQ(document.GetFormatVersion(), kProjectFormatVersion);  // 40.2 counts as 55.0
    CProjectItemFolder* files = document.GetFilesFolder();
    EXPECT_NE(files->m_dwFolderFlags & kFolderExpanded, 0u);
    // The second block of "Sub" continues the first folder.
    ASSERT_EQ(Children(files), std::vector<std::string>{"Sub/"});
    // The cast relies on the check above, which has shown that the one child is a folder.
    auto* sub = static_cast<CProjectItemFolder*>(files->m_children.GetHead());
    // The flag comes from "EXPANDED=t" in the first block. The second block has no such line, and
    // must not reset it.
    EXPECT_NE(sub->m_dwFolderFlags & kFolderExpanded, 0u);
    EXPECT_EQ(Children(sub), (std::vector<std::string>{"one.zaf", "two.txt"}));
    EXPECT_EQ(FileAt(sub, 0)->m_dwPresentationPage, 1u);
    // Both files hold the same text, so the kind cannot come from their contents: .zaf and .txt
    // are told apart by name.
    EXPECT_TRUE(FileAt(sub, 0)->IsZAF());
    EXPECT_TRUE(FileAt(sub, 1)->IsText());
    // Home stands outside any folder in the file and still lands among the sites. It is read
    // before Away and sorted after it.
    EXPECT_EQ(Children(document.GetSitesFolder()), (std::vector<std::string>{"Away", "Home"}));
    auto* home =
        static_cast<CProjectItemSite*>(document.GetSitesFolder()->FindByName("Home", FALSE));
    // Home's name line has a blank instead of an equals sign, and its flag is written as "T".
    EXPECT_TRUE(home->m_bPassive);
    EXPECT_TRUE(home->m_bDefaultSite);
    auto* away =
        static_cast<CProjectItemSite*>(document.GetSitesFolder()->FindByName("Away", FALSE));
    // The key alone does not set the flag: "SITEPASSIVE=FALSE" has to leave it off.
    EXPECT_FALSE(away->m_bPassive);
    EXPECT_FALSE(away->m_bDefaultSite);
}

TEST_F(ProjectFileTest, SourceLineTakesTheNextLineWithIt) {
    Make("proj/a.zaf");
    // Folder F holds a SOURCE line with no begin line before it. The second SOURCE has
    // PRESENTATIONPAGE as its next line, which shows that the line taken along is still acted on
    // and not just skipped.
    ASSERT_TRUE(WriteFile(
        project, Lines({"#Corvane Studio Project File", "x", "#Format Version 55.0",
                        "#Begin Folder \"Files\"", "#Begin Folder \"F\"", "SOURCE=:a.zaf",
                        "#End Source File", "#End Folder", "#Begin Source File", "SOURCE=:a.zaf",
                        "PRESENTATIONPAGE", "#End Source File", "#End Folder"})));
    CProjectDocument document;
    ASSERT_EQ(Read(document, project), kProjectOk);
    // The "#End Source File" after the first SOURCE went with it, so "#End Folder" closed F.
    EXPECT_EQ(Children(document.GetFilesFolder()), (std::vector<std::string>{"F/", "a.zaf"}));
    // Index 1, because the folder F sorts before the file.
    EXPECT_EQ(FileAt(document.GetFilesFolder(), 1)->m_dwPresentationPage, 1u);
}

TEST_F(ProjectFileTest, FilesThatCannotBeOpenedStayFlaggedAndAreWrittenBack) {
    Make("proj/here.zaf");
    // The text is just what the writer would make, with the files already in sorted order, so that
    // reading and saving can be checked by comparing whole files.
    const std::string text = Lines({"#Corvane Studio Project File",
                                    "#Corvane Studio Generated File - Do Not Modify!",
                                    "#Format Version 55.0",
                                    "",
                                    "#AST Signature=",
                                    "",
                                    "#Begin Folder \"Files\"",
                                    "EXPANDED=FALSE",
                                    "#Begin Source File",
                                    "SOURCE=C:Work:gone.zaf",
                                    "#End Source File",
                                    "#Begin Source File",
                                    "SOURCE=:here.zaf",
                                    "#End Source File",
                                    "#Begin Source File",
                                    "SOURCE=:missing.zaf",
                                    "#End Source File",
                                    "#End Folder",
                                    "#Begin Folder \"Presentation Pages\"",
                                    "EXPANDED=FALSE",
                                    "#End Folder",
                                    "#Begin Folder \"Sites\"",
                                    "EXPANDED=FALSE",
                                    "#End Folder"});
    ASSERT_TRUE(WriteFile(project, text));
    CProjectDocument document;
    ASSERT_EQ(Read(document, project), kProjectOk);
    CProjectItemFolder* files = document.GetFilesFolder();
    ASSERT_EQ(Children(files), (std::vector<std::string>{"gone.zaf", "here.zaf", "missing.zaf"}));
    EXPECT_NE(FileAt(files, 0)->m_dwFlags & kProjectItemMissing, 0u);
    // The drive path is kept as it was written instead of being placed below the project's folder,
    // although no such file can be opened here.
    EXPECT_STREQ(FileAt(files, 0)->m_strPath.GetString(), "C:\\Work\\gone.zaf");
    EXPECT_EQ(FileAt(files, 1)->m_dwFlags & kProjectItemMissing, 0u);
    EXPECT_NE(FileAt(files, 2)->m_dwFlags & kProjectItemMissing, 0u);
    ASSERT_EQ(Write(document, project), kProjectOk);
    // The missing flag belongs to the items in memory and leaves no trace in the file, so a
    // project can be saved without losing entries whose files are away for a while.
    EXPECT_EQ(ReadFile(project), text);
}

// Whether a listed file can be opened is asked without opening it: a FIFO in the project
// would otherwise wait for a writer, and the open would never end.
TEST_F(ProjectFileTest, AFifoOrAFolderListedAsAFileDoesNotStopTheOpen) {
    Make("proj/here.zaf");
    ASSERT_EQ(::mkfifo((dir + "/proj/pipe.zaf").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir((dir + "/proj/folder.zaf").c_str(), 0755), 0);
    const std::string text =
        Lines({"#Corvane Studio Project File", "#Corvane Studio Generated File - Do Not Modify!",
               "#Format Version 55.0", "", "#AST Signature=", "", "#Begin Folder \"Files\"",
               "EXPANDED=FALSE", "#Begin Source File", "SOURCE=:folder.zaf", "#End Source File",
               "#Begin Source File", "SOURCE=:here.zaf", "#End Source File", "#Begin Source File",
               "SOURCE=:pipe.zaf", "#End Source File", "#End Folder"});
    ASSERT_TRUE(WriteFile(project, text));
    CProjectDocument document;
    ASSERT_EQ(Read(document, project), kProjectOk);
    CProjectItemFolder* files = document.GetFilesFolder();
    ASSERT_EQ(Children(files), (std::vector<std::string>{"folder.zaf", "here.zaf", "pipe.zaf"}));
    // The folder exists but cannot serve as a file, so it counts as missing. The FIFO below is not
    // flagged.
    EXPECT_NE(FileAt(files, 0)->m_dwFlags & kProjectItemMissing, 0u);
    EXPECT_EQ(FileAt(files, 1)->m_dwFlags & kProjectItemMissing, 0u);
    EXPECT_EQ(FileAt(files, 2)->m_dwFlags & kProjectItemMissing, 0u);
}

TEST_F(ProjectFileTest, NamesDifferingInCaseBothStayInOneOrder) {
    for (const char* name : {"proj/b.zaf", "proj/B.zaf", "proj/a.zaf", "proj/Web/b.zaf"})
        Make(name);
    // Two of these are named b.zaf in different folders, and a third differs from them only in
    // case, so the name alone cannot settle their order.
    const std::vector<std::string> sources = {":b.zaf", ":B.zaf", ":Web\\b.zaf", ":a.zaf"};
    std::vector<std::string> orders[2];
    // The same four files are listed once in this order and once backwards. If the order in the
    // file broke ties, the two results would differ.
    for (int reversed = 0; reversed < 2; ++reversed) {
        std::vector<std::string> lines = {"#Corvane Studio Project File", "x",
                                          "#Format Version 55.0", "#Begin Folder \"Files\""};
        std::vector<std::string> order = sources;
        if (reversed != 0)
            std::reverse(order.begin(), order.end());
        for (const std::string& source : order) {
            lines.push_back("#Begin Source File");
            lines.push_back("SOURCE=" + source);
            lines.push_back("#End Source File");
        }
        lines.push_back("#End Folder");
        ASSERT_TRUE(WriteFile(project, Lines(lines)));
        CProjectDocument document;
        ASSERT_EQ(Read(document, project), kProjectOk);
        // The count is fixed at the four sources, so an entry dropped as a duplicate would leave
        // FileAt with nothing at index 3.
        for (int i = 0; i < 4; ++i)
            orders[reversed].emplace_back(
                FileAt(document.GetFilesFolder(), i)->m_strPath.GetString());
    }
    EXPECT_EQ(orders[0], orders[1]);
    // Names are compared without case first, which puts a.zaf in front. The other three tie, and
    // their order here is that of their paths by character code: after "proj\" come "B", "W" and
    // "b", with the codes 66, 87 and 98.
    EXPECT_EQ(orders[0], (std::vector<std::string>{Stored(dir + "/proj/a.zaf").GetString(),
                                                   Stored(dir + "/proj/B.zaf").GetString(),
                                                   Stored(dir + "/proj/Web/b.zaf").GetString(),
                                                   Stored(dir + "/proj/b.zaf").GetString()}));
}

TEST_F(ProjectFileTest, AddingRefusesPathsTheFileCannotHold) {
    CProjectDocument document;
    // The file is really there, so the refusal comes from the colon in its name and not from a
    // failed search on the disk.
    const std::string colon = Make("proj/a:b.zaf");
    EXPECT_EQ(document.AddFileToProject(document.GetFilesFolder(), colon.c_str()), nullptr);
    // In the stored form this name would read as a file y.zaf in a folder x, so it has to be
    // refused rather than converted.
    EXPECT_EQ(
        document.AddFileToProject(document.GetFilesFolder(), (dir + "/proj/x\\y.zaf").c_str()),
        nullptr);
    const std::string plain = Make("proj/plain.zaf");
    EXPECT_NE(document.AddFileToProject(document.GetFilesFolder(), plain.c_str()), nullptr);
    // The same file twice, and files in a folder that takes none, are refused.
    EXPECT_EQ(document.AddFileToProject(document.GetFilesFolder(), plain.c_str()), nullptr);
    EXPECT_EQ(document.AddFileToProject(document.GetSitesFolder(), plain.c_str()), nullptr);
    // The refused calls must leave nothing behind: the one accepted file is the whole list.
    EXPECT_EQ(Children(document.GetFilesFolder()), std::vector<std::string>{"plain.zaf"});
}

// The project's own path comes as the file dialog hands it, in the code page; its files are
// found beside it and written back relative to it.
TEST_F(ProjectFileTest, AProjectInAFolderWithAccentsFindsItsFiles) {
    // "\xC3\xA9" read as UTF-8 would be another folder's name.
    for (const std::string folder : {"Caf\u00e9", "\u00c3\u00a9"}) {
        // Names the folder in failure messages, since both rounds run the same checks.
        SCOPED_TRACE(folder);
        const std::string native = dir + "/" + folder;
        ASSERT_EQ(::mkdir(native.c_str(), 0755), 0);
        ASSERT_TRUE(WriteFile(native + "/a.zaf", "x\n"));
        const std::string text = Lines(
            {"#Corvane Studio Project File", "#Corvane Studio Generated File - Do Not Modify!",
             "#Format Version 55.0", "", "#AST Signature=", "", "#Begin Folder \"Files\"",
             "EXPANDED=FALSE", "#Begin Source File", "SOURCE=:a.zaf", "#End Source File",
             "#End Folder", "#Begin Folder \"Presentation Pages\"", "EXPANDED=FALSE", "#End Folder",
             "#Begin Folder \"Sites\"", "EXPANDED=FALSE", "#End Folder"});
        ASSERT_TRUE(WriteFile(native + "/p.zep", text));
        // The name comes back as an optional and is checked before use. From here on the project
        // is read and written under this converted name, while the test itself goes on using the
        // native one to look at the files.
        const std::optional<std::string> chosen = StoredNameOf(native + "/p.zep");
        ASSERT_TRUE(chosen.has_value());
        CProjectDocument document;
        CProjectWriterClassic reader;
        ASSERT_EQ(reader.Read(&document, chosen->c_str()), kProjectOk);
        CProjectItemFolder* files = document.GetFilesFolder();
        ASSERT_EQ(Children(files), std::vector<std::string>{"a.zaf"});
        EXPECT_EQ(std::string(FileAt(files, 0)->m_strPath.GetString()),
                  std::string(Stored(*StoredNameOf(native + "/a.zaf")).GetString()));
        // The stored path is in the code page, so finding the file means that it was turned back
        // into the native name before the disk was asked.
        EXPECT_EQ(FileAt(files, 0)->m_dwFlags & kProjectItemMissing, 0u);
        CProjectWriterClassic writer;
        ASSERT_EQ(writer.Write(&document, chosen->c_str()), kProjectOk);
        // The file must still say ":a.zaf": the accented folder is the project's own and does not
        // appear in the relative form.
        EXPECT_EQ(ReadFile(native + "/p.zep"), text);
    }
}

TEST_F(ProjectFileTest, ResultsOfFilesThatAreNoProjects) {
    CProjectDocument document;
    EXPECT_EQ(Read(document, dir + "/none.zep"), kProjectUnreadable);
    // Three lines, so the file is long enough to be judged by its header. An empty file is
    // reported as unreadable instead, as the next case shows.
    ASSERT_TRUE(WriteFile(project, "just text\nmore\nand more\n"));
    EXPECT_EQ(Read(document, project), kProjectNotProjectFile);
    ASSERT_TRUE(WriteFile(project, ""));
    EXPECT_EQ(Read(document, project), kProjectUnreadable);
    ASSERT_TRUE(WriteFile(project, "#Corvane Studio Project File\n\n\n"));
    EXPECT_EQ(Read(document, project), kProjectUnreadable);  // no third line
    CProjectWriterClassic reader;
    // A missing document or an empty path counts as nothing to do and not as a failure, so callers
    // cannot take kProjectOk as proof that something was read.
    EXPECT_EQ(reader.Read(nullptr, project.c_str()), kProjectOk);
    EXPECT_EQ(reader.Read(&document, ""), kProjectOk);
}

TEST_F(ProjectFileTest, ReadOnlyProjectIsReadWithSeven) {
    CProjectDocument document;
    document.AddFileToProject(document.GetFilesFolder(), Make("proj/a.zaf").c_str());
    ASSERT_EQ(Write(document, project), kProjectOk);
    // The rights are taken away after the save, which needs a file it can write.
    ASSERT_EQ(::chmod(project.c_str(), 0444), 0);
    CProjectDocument back;
    // This result is not a failure: the document is filled, as the next check shows. A caller that
    // treats everything but kProjectOk as an error would throw away a good project.
    EXPECT_EQ(Read(back, project), kProjectReadOnly);
    EXPECT_EQ(Children(back.GetFilesFolder()), std::vector<std::string>{"a.zaf"});
}

// Every cut of a sound file, and files with a NUL or an open block, are read or refused with 2,
// never converted and never written.
TEST_F(ProjectFileTest, DamagedFilesAreReadOrRefusedAndNeverWritten) {
    Make("proj/a.zaf");
    CProjectDocument document;
    // The project gets a nested folder, a property and a site with a password, so that the cuts
    // below fall inside many kinds of lines and blocks.
    CProjectItemFolder* sub = document.GetFilesFolder()->AddFolder("Sub", 0, 0);
    document.AddFileToProject(sub, (dir + "/proj/a.zaf").c_str());
    document.SetProperty("Scc_ProjName", "site");
    CProjectItemSite site(nullptr, 0);
    site.m_strSiteName = "Live";
    site.m_strPassword = "pw";
    site.m_bSavePassword = TRUE;
    document.GetSitesFolder()->AddSite(site, 0, 0);
    ASSERT_EQ(Write(document, project), kProjectOk);
    const std::string whole = ReadFile(project);
    int asked = 0;
    // Answers yes, so an offer made by mistake would go on to rewrite the file and show up in the
    // comparison as well as in the count.
    ProjectDialogServices().runConvertProject = [&](const CString&, const CString&) {
        ++asked;
        return INT_PTR(IDOK);
    };
    const std::string cut = dir + "/proj/cut.zep";
    // Runs from the empty file up to one byte short of the whole.
    for (size_t length = 0; length < whole.size(); ++length) {
        const std::string part = whole.substr(0, length);
        ASSERT_TRUE(WriteFile(cut, part));
        CProjectDocument read;
        const int result = Read(read, cut);
        // Both results are right, depending on the place: a cut between two blocks leaves a
        // shorter but sound project, while one inside a block leaves it open.
        EXPECT_TRUE(result == kProjectOk || result == kProjectUnreadable)
            << "cut at " << length << ": " << result;
        EXPECT_EQ(ReadFile(cut), part);
    }
    // Some cuts fall inside "55.0" and leave a smaller number such as 5. Even these must not be
    // taken for an older project that wants converting.
    EXPECT_EQ(asked, 0);

    std::string withNul = whole;
    // Puts the NUL in place of the first letter, so the length stays the same and the rest of the
    // file is sound. The string is written by its length, so the NUL does not end it.
    withNul[whole.find("EXPANDED")] = '\0';
    ASSERT_TRUE(WriteFile(cut, withNul));
    CProjectDocument read;
    EXPECT_EQ(Read(read, cut), kProjectUnreadable);
    // A refused read leaves the document empty instead of half filled.
    EXPECT_TRUE(read.IsEmpty());
    // An older file that ends inside a block is refused before the conversion is offered.
    std::string older = whole;
    older.replace(older.find("55.0"), 4, "3.0");
    // Cutting just before the end of the site leaves two blocks open, the site and the Sites
    // folder around it.
    older = older.substr(0, older.find("#End Site Definition"));
    ASSERT_TRUE(WriteFile(cut, older));
    EXPECT_EQ(Read(read, cut), kProjectUnreadable);
    // With version 3.0 a complete file would lead to the question, so a count of zero shows that
    // the blocks are checked first.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(ReadFile(cut), older);
}

// ---- Conversion ---------------------------------------------------------------------------

class ProjectFileConversion : public ProjectFileTest {
protected:
    void SetUp() override {
        // Has to come first: it makes the folders that Make writes into, and it clears the dialog
        // services, which would wipe out handlers set before it.
        ProjectFileTest::SetUp();
        Make("proj/page.html");
        // Besides the old header and version, this text has a SOURCE line with no begin line
        // before it and no EXPANDED line, so a rewrite in the current format is plain to see.
        older =
            Lines({"#Millbrook Zelta Editor Project File", "#Millbrook Zelta Editor Generated File",
                   "#Format Version 3.0", "#Begin Folder \"Files\"", "SOURCE=:page.html",
                   "#End Source File", "#End Folder"});
        ASSERT_TRUE(WriteFile(project, older));
        // The handler reads `answer` when it is called, not when it is set, so a test can change
        // the reply after SetUp has run.
        ProjectDialogServices().runConvertProject = [this](const CString& question,
                                                           const CString& warning) {
            questions.emplace_back(question.GetString());
            EXPECT_NE(std::string(warning.GetString()).find("cannot be undone"), std::string::npos);
            return answer;
        };
        // Opening and closing go into one list, so a test can check their order and number in a
        // single comparison.
        ProjectDialogServices().openProgress = [this](const CString& title) {
            progress.emplace_back(title.GetString());
        };
        ProjectDialogServices().closeProgress = [this] { progress.emplace_back("closed"); };
    }

    std::string older;
    INT_PTR answer = IDOK;
    std::vector<std::string> questions;
    std::vector<std::string> progress;
};

TEST_F(ProjectFileConversion, DeclinedLeavesTheFileAlone) {
    answer = IDCANCEL;
    CProjectDocument document;
    EXPECT_EQ(Read(document, project), kProjectConversionDeclined);
    ASSERT_EQ(questions.size(), 1u);
    // The question starts with the quoted path as it was handed to Read, with slashes, and not in
    // the stored form.
    EXPECT_EQ(questions[0], "\"" + project + "\" " + kConvertProjectQuestion);
    EXPECT_EQ(ReadFile(project), older);
    EXPECT_TRUE(document.IsEmpty());
}

TEST_F(ProjectFileConversion, AgreedRewritesInTheCurrentFormat) {
    CProjectDocument document;
    EXPECT_EQ(Read(document, project), kProjectOk);
    // The progress window is opened once and closed after it. A missing "closed" would mean a
    // window left standing after the conversion.
    EXPECT_EQ(progress, (std::vector<std::string>{"Converting Project...", "closed"}));
    // The single SOURCE line of the old text has become a full block, and the folders for pages
    // and sites, absent before, are written out empty.
    EXPECT_EQ(
        ReadFile(project),
        Lines({"#Corvane Studio Project File", "#Corvane Studio Generated File - Do Not Modify!",
               "#Format Version 55.0", "", "#AST Signature=", "", "#Begin Folder \"Files\"",
               "EXPANDED=FALSE", "#Begin Source File", "SOURCE=:page.html", "#End Source File",
               "#End Folder", "#Begin Folder \"Presentation Pages\"", "EXPANDED=FALSE",
               "#End Folder", "#Begin Folder \"Sites\"", "EXPANDED=FALSE", "#End Folder"}));
    // Written through a temporary file beside it: nothing else is left in the folder.
    EXPECT_EQ(corvane::test::ListFolder(dir + "/proj"),
              (std::vector<std::string>{"Web", "p.zep", "page.html"}));
    // The file was written from this document, so there is nothing left to save.
    EXPECT_FALSE(document.IsModified());
}

TEST_F(ProjectFileConversion, NewerVersionAndReadOnlyFiles) {
    ASSERT_EQ(::chmod(project.c_str(), 0444), 0);
    CProjectDocument document;
    // The answer is still IDOK here, so the conversion is agreed to and then cannot be done,
    // because the file may not be written. That is reported apart from a refusal by the user.
    EXPECT_EQ(Read(document, project), kProjectConversionImpossible);
    EXPECT_EQ(ReadFile(project), older);
    ASSERT_EQ(::chmod(project.c_str(), 0644), 0);
    // A version above the current 55.0 is not read as it is either: it leads to the same question
    // as an older one.
    const std::string newer = Lines({"#Corvane Studio Project File", "x", "#Format Version 56.0",
                                     "#Begin Folder \"Files\"", "#End Folder"});
    ASSERT_TRUE(WriteFile(project, newer));
    answer = IDCANCEL;
    EXPECT_EQ(Read(document, project), kProjectConversionDeclined);
    // One question for this read and one for the read-only file above, which shows that the user
    // is asked before the write-protected file stops the conversion.
    EXPECT_EQ(questions.size(), 2u);
    ProjectDialogServices().runConvertProject = nullptr;  // no dialog: as Cancel
    EXPECT_EQ(Read(document, project), kProjectConversionDeclined);
}

// ---- The example project ------------------------------------------------------------------

TEST(ProjectFileExample, SampleProjectListsTheExamples) {
    // Works on the example folder of the source tree itself and not on a copy, so this test must
    // not write there.
    const std::string folder = corvane::test::RepositoryFolder() + "/examples";
    CProjectDocument document;
    CProjectWriterClassic reader;
    ASSERT_EQ(reader.Read(&document, (folder + "/sample.zep").c_str()), kProjectOk);
    std::vector<std::string> listed;
    for (POSITION pos = document.GetFilesFolder()->m_children.GetHeadPosition(); pos != nullptr;) {
        auto* file =
            dynamic_cast<CProjectItemFile*>(document.GetFilesFolder()->m_children.GetNext(pos));
        // A folder in the list would give null here. The example project is expected to hold its
        // files directly under Files.
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->m_dwFlags & kProjectItemMissing, 0u) << file->m_strPath.GetString();
        listed.emplace_back(file->m_strPath.GetString());
    }
    std::vector<std::string> expected;
    // The comparison goes both ways: a file added to the folder has to be listed in sample.zep as
    // well, and an entry without a file fails too.
    for (const std::string& name : corvane::test::ListFolder(folder)) {
        if (name != "sample.zep")
            expected.emplace_back(Stored(folder + "/" + name).GetString());
    }
    // Only the expected list is sorted, and by character code, while `listed` keeps the project's
    // order, which looks at names without case first. The two agree as long as the example names
    // do not mix cases in a way that matters: "B.zaf" and "a.zaf" would come out in opposite
    // orders.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

}  // namespace
