/*
 * Checks how SnippetLibraryFiles finds, loads, prepares, imports and saves snippet libraries,
 * mostly against real files in a temporary folder tree. DataFolder builds that tree, and its
 * Locations() passes the profile, program and installation folders to SnippetLibraryFiles.
 * LibraryText makes small valid libraries, and Outline turns a loaded SnippetCache into plain
 * text, so nesting, kinds and texts are compared as one string. Where a test uses both calls,
 * PrepareUserLibraries comes before LoadSnippetLibraries, because it puts the user files in place
 * that the list refers to. One test changes the process environment and restores it before
 * asserting.
 */
#include "studio/texteditor/core/snippet_libraries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

namespace {

using corvane::test::ListFolder;
using corvane::test::MakeTempDir;
using corvane::test::Quoted;
using corvane::test::ReadFile;
using corvane::test::RunCommand;
using corvane::test::WriteFile;

// The marker %N takes the label and %K the kind. The kind goes into both the folder and its
// snippet, so a loaded library shows the same number on both lines of its outline.
constexpr char kLibrary[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Cache Version=\"0x00000001\">\n"
    "<SnippetFolder><SnippetFolderName>%N</SnippetFolderName>"
    "<SnippetFolderType>%K</SnippetFolderType>"
    "<Snippet><SnippetName>one</SnippetName><SnippetType>%K</SnippetType>"
    "<SnippetText>text of %N</SnippetText></Snippet></SnippetFolder></Cache>\n";

// Searches from the start again after each replacement, so a label must not contain %N itself or
// the loop would never end. Labels go in before kinds, so a %K inside a label would be replaced
// too. LibraryText("HTML", 7) gives a folder HTML of kind 7 with one snippet whose text is "text
// of HTML".
std::string LibraryText(const std::string& label, int kind) {
    std::string text = kLibrary;
    for (size_t at; (at = text.find("%N")) != std::string::npos;)
        text.replace(at, 2, label);
    for (size_t at; (at = text.find("%K")) != std::string::npos;)
        text.replace(at, 2, std::to_string(kind));
    return text;
}

// A failed ASSERT_EQ returns from this helper alone: the test is marked as failed, but its caller
// runs on. One level is made per call, so the parent must exist, and a folder that is already
// there counts as a failure.
void MakeFolder(const std::string& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
}

// The target is stored as written and need not exist, which makes a link to itself possible. A
// relative target is resolved from the folder holding the link, not from the working directory.
void MakeLink(const std::string& target, const std::string& link) {
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

// The records of a cache as "name<kind>" lines, indented by depth, snippets with their text.
std::string Outline(const SnippetCache& cache) {
    // The depth of a record is its parent's depth plus one, so GetObjects() has to give parents
    // before their children. If it did not, depth.at would throw and the test would fail.
    std::map<const SnippetObject*, int> depth;
    std::string out;
    for (const SnippetObject* object : cache.GetObjects()) {
        const int level = object->parent == nullptr ? 0 : depth.at(object->parent) + 1;
        depth[object] = level;
        out += std::string(size_t(level) * 2, ' ') + object->GetName() + "<" +
               std::to_string(object->type) + ">";
        // A folder fails this cast and its line ends after the kind. A snippet gets the equals
        // sign even with no text, as in "Loose<3>=".
        if (const auto* snippet = dynamic_cast<const SnippetRecord*>(object))
            out += "=" + std::string(TextOrEmpty(snippet->text));
        out += "\n";
    }
    return out;
}

// A data folder of its own: profile, program and installation folders under one root.
struct DataFolder {
    // This has to stay the first member, since members are initialised in order of declaration and
    // the paths below are built from it.
    std::string root = MakeTempDir("data");
    std::string profile = root + "/profile";
    std::string program = root + "/program";
    std::string install = root + "/install";

    // The Corvane folder in the profile is not made here. Tests that place user files beforehand
    // make it themselves, while the prepare and import tests rely on PrepareUserLibraries for it.
    DataFolder() {
        MakeFolder(profile);
        MakeFolder(program);
        MakeFolder(program + "/Snippets");
        MakeFolder(install);
    }
    SnippetLocations Locations() const {
        return {CText((profile + "/").c_str()), CText((program + "/").c_str()),
                CText((install + "/").c_str())};
    }
    std::string UserFile(const char* name) const { return profile + "/Corvane/" + name; }
};

TEST(SnippetLibraryPathTest, DataPathsResolveAgainstTheProfileOrTheProgramFolder) {
    // 160 characters long: nine for C:\Users\, 150 for the name and one for the last backslash.
    const std::string longFolder = "C:\\Users\\" + std::string(150, 'n') + "\\";
    struct Case {
        std::string value;
        std::string profile;
        std::string expected;
    };
    const Case cases[] = {
        {".\\%userdir%\\Corvane\\MySnippets.xml", "C:\\Users\\ann\\",
         "C:\\Users\\ann\\Corvane\\MySnippets.xml"},
        // Any other spelling of the marker stays as written, under the profile rule.
        {"%userdir%\\Corvane\\a.xml", "C:\\Users\\ann\\", "%userdir%\\Corvane\\a.xml"},
        {".\\%userdir%/b.xml", "C:\\Users\\ann\\", ".\\%userdir%/b.xml"},
        {".\\%userdir%\\x\\.\\%userdir%\\y.xml", "P\\", "P\\x\\P\\y.xml"},
        {"Snippets\\html.xml", "C:\\Users\\ann\\", "Prog\\Snippets\\html.xml"},
        // Neither the profile folder nor the value is cut at a fixed length.
        {".\\%userdir%\\Corvane\\MySnippets.xml", longFolder,
         longFolder + "Corvane\\MySnippets.xml"},
        {std::string(140, 'd') + "\\lib.xml", "P\\",
         "Prog\\" + std::string(140, 'd') + "\\lib.xml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The installation folder stays empty, as no expected path draws on it.
        const SnippetLibraryFiles files({CText(c.profile.c_str()), CText("Prog\\"), CText()});
        EXPECT_EQ(std::string(files.ResolveDataPath(CText(c.value.c_str())).GetString()),
                  c.expected);
    }
}

TEST(SnippetLibraryPathTest, TheProfileFolderIsTheDataFolderKeptWhole) {
    const char* saved = std::getenv("CORVANE_HOME");
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned.
    const std::string home = saved;
    // The test does not create the long last folder; its 120 characters have to come back uncut.
    const std::string deep = MakeTempDir("p") + "/" + std::string(120, 'q');
    setenv("CORVANE_HOME", deep.c_str(), 1);
    CText folder;
    const bool found = GetUserProfileFolder(folder);
    // Restored ahead of the first assertion: a failing ASSERT_TRUE leaves the test at once, and
    // later tests in the process would then run with the changed folder.
    setenv("CORVANE_HOME", home.c_str(), 1);
    ASSERT_TRUE(found);
    std::string expected = deep;
    // The environment value uses slashes, but the result is expected with backslashes and one more
    // at the end.
    for (char& c : expected)
        c = c == '/' ? '\\' : c;
    EXPECT_EQ(std::string(folder.GetString()), expected + "\\");
    EXPECT_EQ(std::string(UserSnippetFolderOf(folder).GetString()), expected + "\\Corvane\\");
}

// A kind without a library file gives an empty path instead of an error, and that includes the
// negative kind.
TEST(SnippetLibraryPathTest, OnlyTheUserAndBuilderKindsHaveALibraryFile) {
    const std::pair<int32_t, const char*> cases[] = {
        {kSnippetKindUser, "P\\Corvane\\MySnippets.xml"},
        {kSnippetKindBuilders, "P\\Corvane\\builders.xml"},
        {5, ""},
        {1, ""},
        {-1, ""},
    };
    for (const auto& [kind, expected] : cases)
        EXPECT_EQ(std::string(TextOrEmpty(LibraryFileOfKind(CText("P\\"), kind))), expected)
            << kind;
    const SnippetLibraryFiles files({CText("P\\"), CText("Prog\\"), CText()});
    // Labels are matched without regard to case, so the lower-case spelling still finds
    // builders.xml.
    EXPECT_EQ(std::string(files.LibraryFileForLabel("builder snippets").GetString()),
              "P\\Corvane\\builders.xml");
    EXPECT_TRUE(files.LibraryFileForLabel("HTML").IsEmpty());
}

// The list has nine entries: two load, five are reported, and NoPath and Missing are passed over
// without a report. Results and problems both come in list order, and a bad entry does not stop
// those after it.
TEST(SnippetLibraryLoadTest, ListedLibrariesLoadAndBadOnesAreSkippedAndReported) {
    DataFolder data;
    MakeFolder(data.profile + "/Corvane");
    ASSERT_TRUE(WriteFile(data.UserFile("MySnippets.xml"), LibraryText("My Snippets", 0)));
    ASSERT_TRUE(WriteFile(data.program + "/Snippets/html.xml", LibraryText("HTML", 7)));
    // The element is never closed, which is reported with a different code from old.xml below,
    // whose XML is well formed but whose version is 2.
    ASSERT_TRUE(WriteFile(data.program + "/Snippets/broken.xml", "<Cache Version=\"1\">"));
    ASSERT_TRUE(WriteFile(data.program + "/Snippets/old.xml", "<Cache Version=\"2\"/>"));
    ASSERT_TRUE(WriteFile(data.program + "/Snippets/empty.xml", ""));
    // Again reaches html.xml through a section of its own, while the second html repeats an
    // earlier entry in another case. Both lead to a path already loaded, so html.xml is reported
    // twice and loaded once.
    ASSERT_TRUE(WriteFile(data.install + "/snippets.ini",
                          "[SNIPPETS]\r\n"
                          "mysnippets=1\r\n"
                          "Broken=1\r\n"
                          "Html=1\r\n"
                          "Old=1\r\n"
                          "Empty=1\r\n"
                          "Again=1\r\n"
                          "html=1\r\n"
                          "NoPath=1\r\n"
                          "Missing=1\r\n"
                          "\r\n"
                          "[MYSNIPPETS]\r\n"
                          "SnippetDataPath=.\\%userdir%\\Corvane\\MySnippets.xml\r\n"
                          "[BROKEN]\r\nSnippetDataPath=Snippets\\broken.xml\r\n"
                          "[HTML]\r\nSnippetDataPath=Snippets\\html.xml\r\nIMAGE=7\r\n"
                          "[OLD]\r\nSnippetDataPath=Snippets\\old.xml\r\n"
                          "[EMPTY]\r\nSnippetDataPath=Snippets\\empty.xml\r\n"
                          "[AGAIN]\r\nSnippetDataPath=Snippets\\html.xml\r\n"
                          "[NOPATH]\r\nIMAGE=2\r\n"
                          "[MISSING]\r\nSnippetDataPath=Snippets\\none.xml\r\n"));
    SnippetLibraryFiles files(data.Locations());
    const std::vector<SnippetLibrary> libraries = files.LoadSnippetLibraries();
    // Fatal, because the lines below index both elements.
    ASSERT_EQ(libraries.size(), 2u);
    // The list says mysnippets, but the section name comes back in capitals.
    EXPECT_EQ(libraries[0].section, "MYSNIPPETS");
    // This section has no IMAGE line, so the default applies; HTML below sets 7.
    EXPECT_EQ(libraries[0].image, kDefaultLibraryImage);
    EXPECT_EQ(Outline(*libraries[0].cache), "My Snippets<0>\n  one<0>=text of My Snippets\n");
    EXPECT_EQ(libraries[1].section, "HTML");
    EXPECT_EQ(libraries[1].image, 7);
    EXPECT_EQ(Outline(*libraries[1].cache), "HTML<7>\n  one<7>=text of HTML\n");

    std::vector<std::string> reported;
    for (const SnippetLibraryProblem& problem : files.Problems()) {
        // Keeps the part after the last backslash, since the temporary root differs between runs.
        // Without a backslash, rfind gives npos, adding one wraps to 0, and the whole path is
        // kept.
        const std::string path = problem.path.GetString();
        reported.push_back(path.substr(path.rfind('\\') + 1) + ": " + problem.reason);
    }
    EXPECT_EQ(reported, (std::vector<std::string>{
                            "broken.xml: is no snippet library (code -510)",
                            "old.xml: is no snippet library (code -5)",
                            "empty.xml: cannot be read (status 65535)",
                            "html.xml: is listed more than once",
                            "html.xml: is listed more than once",
                        }));
}

TEST(SnippetLibraryLoadTest, NoIniOrAnEmptyListGivesNoLibraries) {
    DataFolder data;
    SnippetLibraryFiles files(data.Locations());
    EXPECT_TRUE(files.LoadSnippetLibraries().empty());
    // The section MY has a path but is not named under SNIPPETS, so it must not be loaded.
    ASSERT_TRUE(WriteFile(data.install + "/snippets.ini", "[SNIPPETS]\n[MY]\nSnippetDataPath=x\n"));
    EXPECT_TRUE(files.LoadSnippetLibraries().empty());
}

// The defaults here are plain words and no valid XML, so the first call shows a copy of the bytes
// without any parsing. The Corvane folder does not exist beforehand either.
TEST(SnippetLibraryPrepareTest, DefaultsAreCopiedOnceAndNeverOverAUsersFile) {
    DataFolder data;
    ASSERT_TRUE(WriteFile(data.program + "/Snippets/MySnippets.xml", "default mine"));
    ASSERT_TRUE(WriteFile(data.program + "/Snippets/builders.xml", "default builders"));
    SnippetLibraryFiles files(data.Locations());
    files.PrepareUserLibraries();
    EXPECT_EQ(ReadFile(data.UserFile("MySnippets.xml")), "default mine");
    EXPECT_EQ(ReadFile(data.UserFile("builders.xml")), "default builders");

    // Sets up the second call: one user file now differs from its default, and the other is gone
    // together with its default. The first must survive, and the second must not come back as an
    // empty file.
    ASSERT_TRUE(WriteFile(data.UserFile("MySnippets.xml"), "the user's own"));
    ASSERT_EQ(::unlink(data.UserFile("builders.xml").c_str()), 0);
    ASSERT_EQ(::unlink((data.program + "/Snippets/builders.xml").c_str()), 0);
    files.PrepareUserLibraries();
    EXPECT_EQ(ReadFile(data.UserFile("MySnippets.xml")), "the user's own");
    EXPECT_EQ(ListFolder(data.profile + "/Corvane"), std::vector<std::string>{"MySnippets.xml"});
}

// A folder My Snippets in the profile is turned into MySnippets.xml, with subfolders and links
// followed. Files ending in .txt, .htm and .html become snippets named without the extension;
// d.doc, e.TXT and the hidden file are left out, so the ending is matched by case.
TEST(SnippetLibraryImportTest, OldFoldersBecomeLibrariesThroughShortcutsWithoutLooping) {
    DataFolder data;
    const std::string old = data.profile + "/My Snippets";
    MakeFolder(old);
    // The length 11 is given because the text holds a zero byte, at which a plain C string would
    // end. The import stops there, dropping "tail", and turns the control character 7 into the
    // byte B4.
    ASSERT_TRUE(WriteFile(old + "/a.txt", std::string("A\x07 end\0tail", 11)));
    ASSERT_TRUE(WriteFile(old + "/b.htm", "<b>B</b>"));
    ASSERT_TRUE(WriteFile(old + "/c.html", "C"));
    ASSERT_TRUE(WriteFile(old + "/d.doc", "D"));
    ASSERT_TRUE(WriteFile(old + "/e.TXT", "E"));
    ASSERT_TRUE(WriteFile(old + "/.hidden.txt", "H"));
    MakeFolder(old + "/Sub");
    ASSERT_TRUE(WriteFile(old + "/Sub/inner.txt", "I"));
    // Shortcuts: to a folder elsewhere, to a file elsewhere, back up the walk, and in a loop.
    const std::string elsewhere = data.root + "/elsewhere";
    MakeFolder(elsewhere);
    ASSERT_TRUE(WriteFile(elsewhere + "/far.htm", "F"));
    ASSERT_TRUE(WriteFile(elsewhere + "/notes.txt", "N"));
    // A link to a folder keeps its full name as the label, Far.lnk, while the link to a file below
    // loses its ending and becomes Notes.
    MakeLink(elsewhere, old + "/Far.lnk");
    MakeLink(elsewhere + "/notes.txt", old + "/Notes.lnk");
    // Seen from Sub, this leads back to the old folder, so a walk that followed it would go round
    // for ever.
    MakeLink("..", old + "/Sub/Up");
    // Points at itself, so it can never be resolved; it has to be reported and leave no record.
    MakeLink("Loop.lnk", old + "/Loop.lnk");
    // Old snippets take precedence over the default: if this text were copied, xmllint and Load
    // below would fail on it.
    ASSERT_TRUE(WriteFile(data.program + "/Snippets/MySnippets.xml", "never copied"));

    SnippetLibraryFiles files(data.Locations());
    files.PrepareUserLibraries();
    const std::string path = data.UserFile("MySnippets.xml");
    std::string output;
    // An independent parser confirms that the file is well formed, so a writer and reader sharing
    // the same mistake cannot hide it.
    EXPECT_EQ(RunCommand("xmllint --noout " + Quoted(path) + " 2>&1", &output), 0) << output;
    SnippetCache cache;
    cache.SetPath(path.c_str());
    ASSERT_TRUE(cache.Load());
    // Names in capitals come before those in small letters, so Far.lnk, Notes and Sub precede a, b
    // and c.
    EXPECT_EQ(Outline(cache),
              "My Snippets<0>\n"
              "  Far.lnk<0>\n"
              "    far<0>=F\n"
              "    notes<0>=N\n"
              "  Notes<0>=N\n"
              "  Sub<0>\n"
              "    inner<0>=I\n"
              "  a<0>=A\xB4 end\n"
              "  b<0>=<b>B</b>\n"
              "  c<0>=C\n");
    bool loopReported = false;
    bool upReported = false;
    for (const SnippetLibraryProblem& problem : files.Problems()) {
        const std::string reported = problem.path.GetString();
        loopReported |= reported.find("Loop.lnk") != std::string::npos;
        upReported |= reported.find("Sub\\..") != std::string::npos;
    }
    EXPECT_TRUE(loopReported);
    EXPECT_TRUE(upReported);
    // The old folder is left as it was; the builders had none and got no file.
    EXPECT_EQ(ReadFile(old + "/b.htm"), "<b>B</b>");
    EXPECT_EQ(ListFolder(data.profile + "/Corvane"), std::vector<std::string>{"MySnippets.xml"});
}

// Saves a branch given as a flat list and reads it back with a separate SnippetCache, so the
// checks see what reached the disk. The file is chosen by the label of the first item, ignoring
// case, yet the label is written as spelled.
TEST(SnippetLibrarySaveTest, AUserBranchIsWrittenToTheFileItsLabelNamesWithItsTags) {
    DataFolder data;
    MakeFolder(data.profile + "/Corvane");
    SnippetLibraryFiles files(data.Locations());
    CSnippetNew top;
    top.SetName("builder SNIPPETS");
    top.isFolder = true;
    top.type = 3;
    CSnippetNew search;
    search.SetName("Search");
    search.isFolder = true;
    search.type = 3;
    CSnippetNew header;
    header.SetName("Form Header");
    header.type = 3;
    header.id = 12;
    header.text = "<form>\xB4";
    header.tag.name = "FORM";
    auto* attribute = new SnippetAttr();
    attribute->name = "METHOD";
    // The leading space and the closing bar have to survive the round trip unchanged.
    attribute->values = " get|post|";
    attribute->defaultValue = "post";
    header.tag.AddAttribute(attribute);
    CSnippetNew loose;
    loose.SetName("Loose");
    loose.type = 3;
    // The number is the index of the parent within this list, with -1 for the top. So header lies
    // in search (1), while search and loose lie directly in top (0). The items point to the local
    // records, which must outlive the call.
    const std::vector<SnippetBranchItem> branch = {
        {&top, -1}, {&search, 0}, {&header, 1}, {&loose, 0}};
    ASSERT_TRUE(files.SaveLibrary(branch));

    const std::string path = data.UserFile("builders.xml");
    SnippetCache cache;
    cache.SetPath(path.c_str());
    ASSERT_TRUE(cache.Load());
    EXPECT_EQ(Outline(cache),
              "builder SNIPPETS<3>\n"
              "  Search<3>\n"
              "    Form Header<3>=<form>\xB4\n"
              "  Loose<3>=\n");
    // Records load in the order of the branch, so index 2 is Form Header.
    const auto* saved = dynamic_cast<const SnippetRecord*>(cache.GetObjects()[2]);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->id, 12);
    EXPECT_EQ(saved->tag.name, "FORM");
    ASSERT_EQ(saved->tag.attributes.size(), 1u);
    EXPECT_EQ(saved->tag.attributes[0]->values, " get|post|");
    EXPECT_EQ(saved->tag.attributes[0]->defaultValue, "post");

    // Nothing is written for another library or a branch out of order.
    const std::string before = ReadFile(path);
    CSnippetNew other;
    other.SetName("HTML");
    other.isFolder = true;
    EXPECT_FALSE(files.SaveLibrary({{&other, -1}}));
    // Here header, at index 1, names index 2 as its parent, which comes after it.
    EXPECT_FALSE(files.SaveLibrary({{&top, -1}, {&header, 2}, {&search, 0}}));
    // Here loose names index 1 as its parent, but header is a snippet and not a folder.
    EXPECT_FALSE(files.SaveLibrary({{&top, -1}, {&header, 0}, {&loose, 1}}));
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(ListFolder(data.profile + "/Corvane"), std::vector<std::string>{"builders.xml"});
}

// Runs against the real data in the repository, so a renamed or emptied builder snippet there
// fails this test.
TEST(SnippetLibraryShippedTest, TheShippedListAndLibrariesHoldTheBuilderPaths) {
    const std::string shared =
        corvane::test::RepositoryFolder() + "/studio/shell/share/corvane-studio";
    DataFolder data;
    SnippetLibraryFiles files({CText((data.profile + "/").c_str()), CText((shared + "/").c_str()),
                               CText((shared + "/").c_str())});
    // Has to precede the load: the profile is empty, and a listed file that is missing is skipped
    // without a report, which would show up only in the count of labels.
    files.PrepareUserLibraries();
    const std::vector<SnippetLibrary> libraries = files.LoadSnippetLibraries();
    EXPECT_TRUE(files.Problems().empty());
    std::map<std::string, const SnippetCache*> byLabel;
    for (const SnippetLibrary& library : libraries) {
        ASSERT_FALSE(library.cache->GetObjects().empty());
        // The map holds plain pointers into caches owned by the libraries vector, which therefore
        // has to stay alive. Two libraries with the same label would share one entry, and the
        // count below would fall short.
        byLabel[library.cache->GetObjects()[0]->GetName()] = library.cache.get();
    }
    ASSERT_EQ(byLabel.size(), 3u);
    EXPECT_EQ(byLabel.at("My Snippets")->GetObjects()[0]->type, kSnippetKindUser);
    // One object means the top folder alone, with no snippets in it.
    EXPECT_EQ(byLabel.at("Column Snippets")->GetObjects().size(), 1u);

    // Every record of the builders' library by its path of labels.
    std::map<const SnippetObject*, std::string> paths;
    std::map<std::string, const SnippetRecord*> snippets;
    for (const SnippetObject* object : byLabel.at("Builder Snippets")->GetObjects()) {
        EXPECT_EQ(object->type, kSnippetKindBuilders);
        // Builds on the parent's stored path, so parents must come first here too: "Builder
        // Snippets", then "Builder Snippets\Search", then "Builder Snippets\Search\No Matches".
        const std::string path =
            (object->parent != nullptr ? paths.at(object->parent) + "\\" : "") + object->GetName();
        paths[object] = path;
        if (const auto* snippet = dynamic_cast<const SnippetRecord*>(object))
            snippets[path] = snippet;
    }
    const char* const kBuilderPaths[] = {
        "Builder Snippets\\New Record\\Form Footer",
        "Builder Snippets\\New Record\\Form Header",
        "Builder Snippets\\New Record\\New Record Response",
        "Builder Snippets\\Search\\Delete Response",
        "Builder Snippets\\Search\\Form Footer",
        "Builder Snippets\\Search\\Form Header",
        "Builder Snippets\\Search\\No Matches",
        "Builder Snippets\\Search\\Next_Previous Buttons",
        "Builder Snippets\\Search\\Record Detail Header",
        "Builder Snippets\\Search\\Record Detail Footer",
        "Builder Snippets\\Search\\Record List Footer",
        "Builder Snippets\\Search\\Record List Header",
        "Builder Snippets\\Search\\Update Response",
    };
    for (const char* path : kBuilderPaths) {
        SCOPED_TRACE(path);
        // Fatal, because snippets.at on the next line would throw for a path that is absent.
        ASSERT_EQ(snippets.count(path), 1u);
        EXPECT_FALSE(snippets.at(path)->text.IsEmpty());
    }
}

}  // namespace
