// The site page of the properties window over a project of the assembled studio: selecting a site
// writes nothing, an edited address changes that line of the project file only, a new name
// renames the site's entry, and the password edit is masked.

#include "studio/dialogs/site_pages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <sstream>
#include <string>
#include <vector>

#include "studio/assembled_studio.h"
#include "studio/dialogs/core/property_rules.h"
#include "studio/dialogs/data_source_fixture.h"
#include "studio/dialogs/password_edit_check.h"
#include "studio/dialogs/property_dlg.h"
#include "studio/dialogs/property_sheet.h"
#include "studio/services/workspace_window.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/project_document.h"
#include "studio/workspace/project_view.h"
#include "support/corvane_home.h"

namespace {

using corvane::test::Checked;
using corvane::test::Click;
using corvane::test::Enabled;
using corvane::test::Text;
using corvane::test::TypeInto;
using SiteGeneral = CPropertySiteGeneralPage;

// Splits the project file into lines so that two states of it can be compared by index. The
// carriage return at the end of a line is dropped, so "a\r\nb" and "a\nb" both give {"a", "b"},
// and a difference in line ends alone does not count as a change.
std::vector<std::string> Lines(const std::string& path) {
    std::istringstream in(corvane::test::ReadFile(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // The empty test must come first, because back() on an empty string is undefined.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Each test starts from a project saved to disk with two sites, opened in the studio with the
// Project tab active and the properties window shown. Tests then work through the tree and the
// page and read the file back to see what was written.
class SitePages : public AssembledStudioTest {
protected:
    SitePages() : AssembledStudioTest("sitepages") {}
    void BeforeStart() override { corvane::dialogs::RegisterDialogs(); }
    void SetUp() override {
        AssembledStudioTest::SetUp();
        project = folder + "/sites.zep";
        {
            // The inner block saves, closes and destroys this document before the workspace opens
            // the same path, so the studio starts from what is on disk and not from an object the
            // test still holds.
            CProjectDocument document;
            ASSERT_EQ(document.NewProject(project.c_str()), 1);
            CProjectItemSite live(nullptr, 0);
            live.m_strSiteName = "Live";
            live.m_strAddress = "ftp.example.com";
            live.m_strUserName = "ann";
            live.m_strRemoteDirectory = "/www";
            document.GetSitesFolder()->AddSite(live, 0, 0);
            // The two sites differ in their password: Live is given none and its save flag is left
            // alone, while Kept has both. The tests lean on this for the disabled and the enabled
            // password edit.
            CProjectItemSite kept(nullptr, 0);
            kept.m_strSiteName = "Kept";
            kept.m_strPassword = "s3cret";
            kept.m_bSavePassword = TRUE;
            document.GetSitesFolder()->AddSite(kept, 0, 0);
            ASSERT_EQ(document.Save(), 0);
            ASSERT_EQ(document.Close(), 0);
        }
        corvane::shell::CWorkspaceWindowBase* workspace = frame->GetWorkspaceWindow();
        // The project is opened and its view activated before the view is fetched, and the
        // properties window is shown before its pointer is taken. The assertions stop the test
        // here rather than at a null pointer later.
        ASSERT_TRUE(workspace->OpenProjectFile(project.c_str()));
        workspace->ShowProjectTab(TRUE);
        workspace->ActivateViewTab(corvane::shell::kWorkspaceProjectView);
        view = dynamic_cast<CProjectView*>(workspace->GetView(corvane::shell::kWorkspaceProjectView));
        ASSERT_NE(view, nullptr);
        frame->ShowPropertyWindow(TRUE);
        properties = dynamic_cast<CPropertyDlg*>(frame->GetPropertyWindow());
        ASSERT_NE(properties, nullptr);
        QApplication::processEvents();
    }

    // Searches depth first: an item is compared before its children, and its children before its
    // next sibling. The first match in that order wins, so two items with one label give the upper
    // one. A null start gives null, which also ends the recursion at a leaf.
    HTREEITEM Find(HTREEITEM from, const char* label) {
        auto& tree = view->GetTree();
        for (HTREEITEM h = from; h != nullptr; h = tree.GetNextSiblingItem(h)) {
            if (tree.GetItemText(h) == label)
                return h;
            if (HTREEITEM inner = Find(tree.GetChildItem(h), label))
                return inner;
        }
        return nullptr;
    }
    // The user clicks the site in the Project tab.
    SiteGeneral& SelectSite(const char* name) {
        auto& tree = view->GetTree();
        const HTREEITEM item = Find(tree.GetRootItem(), name);
        // A fatal ASSERT returns without a value and so cannot be used in a function that returns
        // a reference; a missing site is recorded with EXPECT and its name.
        EXPECT_NE(item, nullptr) << name;
        tree.SetFocus();
        tree.SelectItem(item, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR |
                                  TVXSEL_NOTIFY);
        // Pending events are run before the page is looked up, so work that the selection has
        // posted is done by then.
        QApplication::processEvents();
        auto* page = dynamic_cast<SiteGeneral*>(
            properties->GetSheet().PageOfType(corvane::dialogs::kPageSite));
        EXPECT_NE(page, nullptr);
        return *page;
    }

    std::string project;
    // Both pointers are borrowed from the studio's windows and are not deleted here.
    CProjectView* view = nullptr;
    CPropertyDlg* properties = nullptr;
};

TEST_F(SitePages, SelectingASiteWritesNothingAndAnAddressChangesOneLine) {
    // Taken before the first selection, so that a write caused by merely showing a site would be
    // seen.
    const std::vector<std::string> before = Lines(project);
    SiteGeneral& page = SelectSite("Live");
    EXPECT_EQ(Text(page, SiteGeneral::IDC_NAME), "Live");
    EXPECT_EQ(Text(page, SiteGeneral::IDC_ADDRESS), "ftp.example.com");
    EXPECT_EQ(Text(page, SiteGeneral::IDC_USER), "ann");
    EXPECT_EQ(Text(page, SiteGeneral::IDC_DIRECTORY), "/www");
    EXPECT_FALSE(Checked(page, SiteGeneral::IDC_SAVE_PASSWORD));
    EXPECT_FALSE(Enabled(page, SiteGeneral::IDC_PASSWORD));
    // Going to the other site and back makes the page take new values twice. Were filling the
    // edits mistaken for typing, one of these steps would write to the project and the comparison
    // below would fail. The page reference from the first selection stays in use afterwards.
    SelectSite("Kept");
    SelectSite("Live");
    EXPECT_EQ(Lines(project), before);
    EXPECT_NE(Find(view->GetTree().GetRootItem(), "Live"), nullptr);

    // The test makes no call to save, so the file read below shows whether the edit itself reached
    // the disk.
    TypeInto(page, SiteGeneral::IDC_ADDRESS, "ftp.example.org");
    EXPECT_EQ(Text(page, SiteGeneral::IDC_ADDRESS), "ftp.example.org");
    ASSERT_NE(page.GetSite(), nullptr);
    EXPECT_EQ(page.GetSite()->m_strAddress, "ftp.example.org");
    EXPECT_TRUE(page.IsWindowEnabled());
    EXPECT_TRUE(Enabled(page, SiteGeneral::IDC_ADDRESS));
    const std::vector<std::string> after = Lines(project);
    // Must be fatal: the loop below indexes both lists with one counter, and a shorter "before"
    // would be read past its end.
    ASSERT_EQ(after.size(), before.size());
    std::vector<std::string> changed;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i])
            changed.push_back(before[i] + " -> " + after[i]);
    // Comparing the whole list proves both halves at once: the address line changed as expected,
    // and no second line changed with it.
    EXPECT_EQ(changed, std::vector<std::string>{
                           "SITEADDRESS=ftp.example.com -> SITEADDRESS=ftp.example.org"});
}

TEST_F(SitePages, ANewNameRenamesTheSiteInTheProject) {
    SiteGeneral& page = SelectSite("Live");
    TypeInto(page, SiteGeneral::IDC_NAME, "Staging");
    // The new name is followed through three places: the tree's label, the item behind the page
    // and the file on disk.
    EXPECT_NE(Find(view->GetTree().GetRootItem(), "Staging"), nullptr);
    ASSERT_NE(page.GetSite(), nullptr);
    EXPECT_EQ(page.GetSite()->m_strName, "Staging");
    const std::string text = corvane::test::ReadFile(project);
    EXPECT_NE(text.find("SITENAME=Staging"), std::string::npos);
    // Without this check, an entry added beside the old one would pass as a rename.
    EXPECT_EQ(text.find("SITENAME=Live"), std::string::npos);
}

TEST_F(SitePages, ThePasswordIsMaskedAndFollowsSavePassword) {
    SiteGeneral& page = SelectSite("Kept");
    EXPECT_TRUE(Checked(page, SiteGeneral::IDC_SAVE_PASSWORD));
    EXPECT_TRUE(Enabled(page, SiteGeneral::IDC_PASSWORD));
    corvane::test::ExpectPasswordGivesNothingAway(*page.GetDlgItem(SiteGeneral::IDC_PASSWORD),
                                                  "s3cret");
    // SetUp saved this site with a password, so the search covers a file written while there was
    // something to hide.
    EXPECT_EQ(corvane::test::ReadFile(project).find("s3cret"), std::string::npos);
    // Turning Save Password off takes the password out of the project file at once.
    Click(page, SiteGeneral::IDC_SAVE_PASSWORD);
    EXPECT_FALSE(Enabled(page, SiteGeneral::IDC_PASSWORD));
    const std::string text = corvane::test::ReadFile(project);
    // The search for the password line starts at this site's own entry. The position is asserted
    // first, because a search starting at npos finds nothing and the last check would then pass
    // without testing anything.
    const size_t kept = text.find("SITENAME=Kept");
    ASSERT_NE(kept, std::string::npos);
    EXPECT_EQ(text.find("SITEPASSWORD=", kept), std::string::npos);
}

}  // namespace
