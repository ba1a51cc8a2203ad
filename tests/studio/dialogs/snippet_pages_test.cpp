// The General pages of a snippet folder and of a snippet in the properties window of the
// assembled studio, over records read from real library files: names, sizes and where each
// library lies; any other selection empties them.

#include "studio/dialogs/snippet_pages.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "base/paths.h"
#include "platform/afx/property_sheet.h"
#include "studio/assembled_studio.h"
#include "studio/dialogs/core/property_rules.h"
#include "studio/dialogs/data_source_fixture.h"
#include "studio/dialogs/property_dlg.h"
#include "studio/dialogs/property_sheet.h"
#include "studio/services/broadcast.h"
#include "studio/shell/core/broadcast_codes.h"
#include "studio/texteditor/core/snippet_cache.h"
#include "studio/workspace/core/project_item.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::Text;
using Folder = CPropertySnippetFolderPage;
using Snippet = CPropertySnippetPage;

// A library file: one folder of the kind holding the snippets (name, text).
std::string Library(const std::string& folder, int kind,
                    const std::vector<std::pair<std::string, std::string>>& snippets) {
    // The kind is written on the folder and repeated on each snippet. Names and texts go in
    // without escaping, so the caller passes markup already escaped, as in "&lt;tr&gt;".
    const std::string type = std::to_string(kind);
    std::string text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Cache Version=\"0x00000001\">\n";
    text += "<SnippetFolder><SnippetFolderName>" + folder + "</SnippetFolderName>";
    text += "<SnippetFolderType>" + type + "</SnippetFolderType>";
    for (const auto& [name, body] : snippets)
        text += "<Snippet><SnippetName>" + name + "</SnippetName><SnippetType>" + type +
                "</SnippetType><SnippetText>" + body + "</SnippetText></Snippet>";
    return text + "</SnippetFolder></Cache>\n";
}

// Puts both pages in a sheet of its own under the studio's frame and drives them by the same
// broadcast a selection sends. The last test uses the studio's own properties window instead.
class SnippetPages : public AssembledStudioTest {
protected:
    SnippetPages() : AssembledStudioTest("snippetpages") {}
    void BeforeStart() override { corvane::dialogs::RegisterDialogs(); }
    void SetUp() override {
        AssembledStudioTest::SetUp();
        sheet.AddPage(&folderPage);
        sheet.AddPage(&snippetPage);
        ASSERT_TRUE(sheet.Create(frame, WS_CHILD | WS_VISIBLE));
        // A property page gets its window and controls when it is first activated. Each page is
        // therefore activated once, or the later reads of its edits would find no controls.
        sheet.SetActivePage(&folderPage);
        sheet.SetActivePage(&snippetPage);
        QApplication::processEvents();
    }
    void TearDown() override {
        // The sheet is a child of the frame, so it is destroyed before the base class takes the
        // studio down.
        sheet.DestroyWindow();
        AssembledStudioTest::TearDown();
    }

    // Reads the library file at the native path, as the snippet tab does.
    SnippetCache& Load(const std::string& path) {
        // Each cache is allocated separately, so its address stays the same when the vector grows.
        // Tests hold references to several caches and pointers to their records at once, and a
        // vector of plain objects could move them.
        caches.push_back(std::make_unique<SnippetCache>());
        SnippetCache& cache = *caches.back();
        // The cache is given the path in its stored form, while the page is expected to show the
        // native one again.
        cache.SetPath(CText(ToStoredPath(path).c_str()));
        EXPECT_TRUE(cache.Load()) << path;
        return cache;
    }
    // Finds a record by its exact name. Folders and snippets lie in the same list, so this also
    // returns the folder record "My Snippets". A name that is not found fails the test and gives
    // null.
    SnippetObject* Record(SnippetCache& cache, const char* name) {
        for (SnippetObject* object : cache.GetObjects())
            if (std::string(object->GetName()) == name)
                return object;
        ADD_FAILURE() << name;
        return nullptr;
    }
    // The selection broadcast as both pages receive it.
    void Select(CProjectItem* item) {
        // The list lives only for this call and its address is what is broadcast, so a receiver
        // has to read it before Broadcast returns. A null item sends an empty list, which stands
        // for no selection.
        CProjectItemList list;
        if (item != nullptr)
            list.AddTail(item);
        if (CBroadcastNotify* broadcast = AfxGetBroadcast())
            broadcast->Broadcast(kBroadcastProjectSelectionChanged, reinterpret_cast<LPARAM>(&list),
                                 FALSE);
    }
    std::vector<std::string> Shown() {
        return {Text(snippetPage, Snippet::IDC_NAME), Text(snippetPage, Snippet::IDC_SIZE),
                Text(snippetPage, Snippet::IDC_LOCATION)};
    }

    // Owns the records that the items point to. Members are destroyed in reverse order, so the
    // caches go after the sheet and the pages.
    std::vector<std::unique_ptr<SnippetCache>> caches;
    // The pages outlive the sheet, which lets its pages go when it is destroyed.
    Folder folderPage;
    Snippet snippetPage;
    CPropertySheet sheet;
};

TEST_F(SnippetPages, ASnippetShowsItsNameSizeAndTheFileOfItsLibrary) {
    const std::string home = corvane::test::Home();
    const std::string user = home + "/Corvane/MySnippets.xml";
    const std::string builders = home + "/Corvane/builders.xml";
    const std::string shipped = folder + "/html.xml";
    ::mkdir((home + "/Corvane").c_str(), 0700);
    ASSERT_TRUE(corvane::test::WriteFile(
        user, Library("My Snippets", 0, {{"Greeting", "Hello, world"}, {"Dot", "."}})));
    ASSERT_TRUE(corvane::test::WriteFile(builders,
                                         Library("Builder Snippets", 3, {{"Row", "&lt;tr&gt;"}})));
    // This library differs from the other two in both its folder and its kind, and its snippet is
    // expected to show "Built In" instead of a path.
    ASSERT_TRUE(corvane::test::WriteFile(shipped, Library("HTML", 7, {{"Empty", ""}})));
    SnippetCache& mine = Load(user);
    SnippetCache& theirs = Load(builders);
    SnippetCache& html = Load(shipped);

    struct Case {
        SnippetObject* record;
        std::vector<std::string> shown;
    };
    // Sizes count the text after the XML is read: "Hello, world" has 12 bytes, and "&lt;tr&gt;" is
    // 10 characters in the file but 4 bytes as a snippet. One byte takes the singular, and an
    // empty text still shows a size.
    const Case cases[] = {
        {Record(mine, "Greeting"), {"Greeting", "12 bytes", user}},
        {Record(mine, "Dot"), {"Dot", "1 byte", user}},
        {Record(theirs, "Row"), {"Row", "4 bytes", builders}},
        {Record(html, "Empty"), {"Empty", "0 bytes", "Built In"}},
        // An item whose record is a folder is no snippet to show.
        {Record(mine, "My Snippets"), {"", "", ""}},
    };
    for (const Case& c : cases) {
        CProjectItemSnippet item(nullptr, 0);
        item.m_pSnippet = c.record;
        Select(&item);
        EXPECT_EQ(Shown(), c.shown) << (c.record != nullptr ? c.record->GetName() : "-");
    }

    // Another kind of item, or none, empties the page.
    CProjectItemSnippet item(nullptr, 0);
    item.m_pSnippet = Record(mine, "Greeting");
    CProjectItemFolder other(nullptr, 0);
    // The snippet is selected again before each of the two, so the page is full each time.
    // Otherwise the second round would find the edits already empty and prove nothing.
    for (CProjectItem* next :
         {static_cast<CProjectItem*>(&other), static_cast<CProjectItem*>(nullptr)}) {
        Select(&item);
        Select(next);
        EXPECT_EQ(Shown(), (std::vector<std::string>{"", "", ""}));
    }
}

TEST_F(SnippetPages, AFolderShowsItsLibraryFileOrBuiltIn) {
    CProjectItemFolder mine(nullptr, 0);
    mine.m_strName = "My Snippets";
    mine.m_strKey = "snippet";
    // The path is in stored form with backslashes and must be shown with slashes. The test creates
    // no such file, so the page has to take the location from the item's text alone.
    mine.m_strText2 = "\\home\\ann\\Corvane\\MySnippets.xml";
    // This folder is given no path, and that is what must make the page show "Built In".
    CProjectItemFolder shipped(nullptr, 0);
    shipped.m_strName = "HTML";
    shipped.m_strKey = "snippet";
    CProjectItemSnippet snippet(nullptr, 0);
    struct Case {
        CProjectItem* item;
        const char* name;
        const char* location;
    };
    const Case cases[] = {
        {&mine, "My Snippets", "/home/ann/Corvane/MySnippets.xml"},
        {&shipped, "HTML", "Built In"},
        {&snippet, "", ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        // A folder with a path is selected before each case, so text left over from it would show
        // up where another name or an empty page is expected.
        Select(&mine);
        Select(c.item);
        EXPECT_EQ(Text(folderPage, Folder::IDC_NAME), c.name);
        EXPECT_EQ(Text(folderPage, Folder::IDC_LOCATION), c.location);
    }
}

TEST_F(SnippetPages, ThePropertiesWindowShowsTheSnippetPagesForTheirItems) {
    frame->ShowPropertyWindow(TRUE);
    auto* properties = dynamic_cast<CPropertyDlg*>(frame->GetPropertyWindow());
    ASSERT_NE(properties, nullptr);
    CPropertyDlgSheet& window = properties->GetSheet();
    CProjectItemFolder library(nullptr, 0);
    library.m_strName = "HTML";
    library.m_strKey = "snippet";
    // The first selection makes the page; the next one reaches it too.
    Select(&library);
    Select(&library);
    auto* page = dynamic_cast<Folder*>(window.GetActivePage());
    ASSERT_NE(page, nullptr);
    // The active page and the page registered for snippet folders must be the same object, not two
    // pages of one class.
    EXPECT_EQ(page, window.PageOfType(corvane::dialogs::kPageSnippetFolder));
    EXPECT_EQ(Text(*page, Folder::IDC_NAME), "HTML");
    EXPECT_EQ(Text(*page, Folder::IDC_LOCATION), "Built In");

    // The item is given no record, which shows that the kind of item alone decides which page
    // comes up.
    CProjectItemSnippet snippet(nullptr, 0);
    Select(&snippet);
    EXPECT_NE(dynamic_cast<Snippet*>(window.GetActivePage()), nullptr);
    // A count of one shows that the folder page was taken out when the snippet page came, not left
    // behind it as a second tab.
    EXPECT_EQ(window.GetPageCount(), 1);
}

}  // namespace
