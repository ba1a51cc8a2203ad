// The value rules of the file, folder and project pages: the item counts over real item trees,
// the size text, and the date texts read from real files against python3's time.strftime.

#include "studio/dialogs/core/project_page_rules.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <cstdio>
#include <string>
#include <vector>

#include "studio/workspace/core/project_item.h"
#include "support/corvane_home.h"

namespace dlg = corvane::dialogs;

namespace {

// What python3 prints for time.strftime("%x %X") of each time in local time, one python run for
// all of them.
std::vector<std::string> PythonDateTexts(const std::vector<time_t>& times) {
    // The shell sees the program inside single quotes, so its double quotes and percent signs
    // reach python untouched. Each argument after the program gives one line of output, in the
    // order of the times.
    std::string command =
        "python3 -c 'import sys, time; [print(time.strftime(\"%x %X\", "
        "time.localtime(int(t)))) for t in sys.argv[1:]]'";
    for (time_t when : times)
        command += " " + std::to_string(static_cast<long long>(when));
    std::vector<std::string> lines;
    // When the pipe can't be opened or python prints nothing, the result is an empty list rather
    // than an error, so a caller has to check the size before it indexes.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        // A read ends at a newline or after 255 characters, so one read is one date text as long
        // as the text stays shorter than that.
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            std::string line = buffer;
            while (!line.empty() && line.back() == '\n')
                line.pop_back();
            lines.push_back(line);
        }
        pclose(pipe);
    }
    return lines;
}

CProjectItem* AddText(CProjectItemFolder& folder, const char* name) {
    return folder.AddNewChild(new CProjectItemText(nullptr, 0), name, 0, 0, TRUE);
}

// Returns the new folder, so calls can be nested to build a deeper tree.
CProjectItemFolder* AddFolder(CProjectItemFolder& folder, const char* name) {
    return folder.AddFolder(name, 0, 0, TRUE);
}

// A project's root with its standard folders, as the project document makes them.
struct Project {
    // The five folders hang directly below the root, so even an untouched project counts 5 for the
    // root as a folder.
    Project() {
        files = AddFolder(root, "Files");
        dataSources = AddFolder(root, "Data Sources");
        objects = AddFolder(root, "Objects");
        pages = AddFolder(root, "Presentation Pages");
        sites = AddFolder(root, "Sites");
    }
    // The tree starts here; the pointers below refer to folders inside it and are only good while
    // this root lives.
    CProjectItemFolder root{nullptr, 0};
    CProjectItemFolder* files;
    CProjectItemFolder* dataSources;
    CProjectItemFolder* objects;
    CProjectItemFolder* pages;
    CProjectItemFolder* sites;
};

}  // namespace

// CountFolderItems counts the whole subtree, subfolders included but not the folder it is given.
// CountProjectItems walks the same tree and leaves the folders out.
TEST(ProjectPageRules, AFolderCountsEveryItemBelowItAndTheProjectEveryItemButFolders) {
    struct Case {
        const char* what;
        void (*fill)(Project&);
        int filesFolder;  // the count the Files folder shows
        int rootFolder;   // the count of the root as a folder
        int project;      // the count the root page shows
    };
    const Case cases[] = {
        {"empty project", [](Project&) {}, 0, 5, 0},
        {"a folder of two files",
         [](Project& p) {
             // Web and its two files make 3 below Files; with the five standard folders the root
             // has 8, of which only the 2 files are not folders.
             CProjectItemFolder* web = AddFolder(*p.files, "Web");
             AddText(*web, "a.html");
             AddText(*web, "b.html");
         },
         3, 8, 2},
        {"two files and a folder of three",
         [](Project& p) {
             // Two files, Parts and its three files make 6 below Files and 5 + 6 = 11 below the
             // root; without the six folders 5 remain.
             AddText(*p.files, "a.html");
             AddText(*p.files, "b.html");
             CProjectItemFolder* parts = AddFolder(*p.files, "Parts");
             for (const char* name : {"c.inc", "d.inc", "e.inc"})
                 AddText(*parts, name);
         },
         6, 11, 5},
        {"empty folders only",
         [](Project& p) { AddFolder(*AddFolder(*p.files, "Outer"), "Inner"); }, 2, 7, 0},
        {"files, a twin page, sites, objects and data sources",
         [](Project& p) {
             // Both pages count although they share a name. Five items in four folders give 5 + 5
             // = 10 for the root, while Files sees only its own one.
             AddText(*p.files, "index.html");
             AddText(*p.pages, "index.html");
             p.sites->AddNewChild(new CProjectItemSite(nullptr, 0), "Live", 0, 0, TRUE);
             p.objects->AddNewChild(new CProjectItemObject(nullptr, 0), "Cart", 0, 0, TRUE);
             p.dataSources->AddNewChild(new CProjectItemDataSource(nullptr, 0), "Orders", 0, 0,
                                        TRUE);
         },
         1, 10, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case fills a fresh tree, so no items carry over into the next counts.
        Project project;
        c.fill(project);
        EXPECT_EQ(dlg::CountFolderItems(*project.files), c.filesFolder);
        EXPECT_EQ(dlg::CountFolderItems(project.root), c.rootFolder);
        EXPECT_EQ(dlg::CountProjectItems(project.root), c.project);
    }
}

TEST(ProjectPageRules, TheSizeTakesTheLow32BitsAsASignedDecimalIntoTheFormatText) {
    struct Case {
        int64_t size;
        const char* format;
        const char* shown;
    };
    // The values sit around the 32-bit edge: 0x7FFFFFFF is the largest that stays positive,
    // 0x80000000 turns negative, and 0x100000005 loses its upper half and leaves 5.
    const Case cases[] = {
        {0, "%d bytes", "0 bytes"},
        {1234, "%d bytes", "1234 bytes"},
        {0x7FFFFFFF, "%d bytes", "2147483647 bytes"},
        {0x80000000LL, "%d bytes", "-2147483648 bytes"},
        {0x100000005LL, "%d bytes", "5 bytes"},
        // Only the first "%d" is the number; nothing else of the format is read as a format.
        {7, "%s: %d of %d", "%s: 7 of %d"},
        {7, "bytes", "bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(std::string(dlg::FileSizeText(c.size, c.format)), c.shown);
    }
}

TEST(ProjectPageRules, DatesAreWhatStrftimeGivesForPercentXPercentCapitalX) {
    // The epoch, a leap day, a summer day and the last second before 2100.
    const std::vector<time_t> times = {0, 951782400, 1709211909, 1721908800, 4102444799};
    // The python run inherits this process's environment, so both sides work in the same time zone
    // and the test isn't tied to one.
    const std::vector<std::string> expected = PythonDateTexts(times);
    // This has to stop the test, since the loop below indexes the expected texts by the position
    // of the time.
    ASSERT_EQ(expected.size(), times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        SCOPED_TRACE(times[i]);
        EXPECT_EQ(std::string(dlg::FileTimeText(times[i])), expected[i]);
    }
}

TEST(ProjectPageRules, AFileStatusGivesSizeAndDateOrNothingWhenItCannotBeRead) {
    const std::string folder = corvane::test::MakeTempDir("pagerules");
    const std::string path = folder + "/page.html";
    // The content is exactly 10 bytes long, which the size text below relies on.
    ASSERT_TRUE(corvane::test::WriteFile(path, "<p>ten</p>"));
    const time_t when = 1709211909;
    const utimbuf times{when, when};
    // Sets the modification time to a known value, so the expected date doesn't depend on when the
    // test runs.
    ASSERT_EQ(::utime(path.c_str(), &times), 0);

    const std::string shown = PythonDateTexts({when}).at(0);
    // The same path with backslashes must lead to the same file.
    std::string stored = path;
    for (char& c : stored)
        c = c == '/' ? '\\' : c;
    for (const std::string& form : {path, stored}) {
        SCOPED_TRACE(form);
        const dlg::FileStatusTexts status = dlg::ReadFileStatusTexts(form.c_str(), "%d bytes");
        EXPECT_TRUE(status.readable);
        EXPECT_EQ(std::string(status.size), "10 bytes");
        EXPECT_EQ(std::string(status.modified), shown);
    }

    // A missing file, an empty path and a drive-letter path all give empty texts, so an unreadable
    // file can be told from one of 0 bytes.
    for (const std::string& unreadable :
         {folder + "/gone.html", std::string(), std::string("C:\\pages\\page.html")}) {
        SCOPED_TRACE(unreadable);
        const dlg::FileStatusTexts status =
            dlg::ReadFileStatusTexts(unreadable.c_str(), "%d bytes");
        EXPECT_FALSE(status.readable);
        EXPECT_TRUE(status.size.IsEmpty());
        EXPECT_TRUE(status.modified.IsEmpty());
    }
}
