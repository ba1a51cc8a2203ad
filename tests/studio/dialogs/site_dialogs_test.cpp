// Define Sites over the machine's site definitions in the registry (the site properties dialog
// answered through its seam), a delete the registry refuses, and the unresolved-dependencies
// dialog as a save shows it.

#include "studio/dialogs/site_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "platform/registry/locations.h"
#include "platform/win32/list_box_control.h"
#include "studio/assembled_studio.h"
#include "studio/defined_site.h"
#include "studio/dialogs/data_source_fixture.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/registry_values.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/dependency_view.h"
#include "studio/workspace/project_dialogs.h"
#include "support/unwritable_folder.h"

namespace {

using corvane::test::Click;
using corvane::test::DefineSite;
using corvane::test::Enabled;
using Define = CDefineSitesDialog;
namespace sh = corvane::shell;

std::vector<std::string> SiteEntries(CWnd& dialog) {
    return corvane::test::ListEntries(dialog, Define::IDC_LIST);
}
std::string SelectedSite(CWnd& dialog) {
    return corvane::test::SelectedEntry(dialog, Define::IDC_LIST);
}

// Searches the whole list for the full name and selects it. A failed ASSERT leaves only this
// helper, so the test goes on with the selection it had.
void Choose(CWnd& dialog, const char* name) {
    CWnd* list = dialog.GetDlgItem(Define::IDC_LIST);
    const LRESULT at = list->SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(name));
    ASSERT_NE(at, LB_ERR) << name;
    list->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(at), 0);
}
// Reads the definitions themselves rather than the dialog's list, so a test can compare the two.
// Sorting keeps the expected values independent of the order in which the names are listed.
std::vector<std::string> DefinedSites() {
    CStringList names;
    ListDefinedSites(names);
    std::vector<std::string> out;
    for (POSITION at = names.GetHeadPosition(); at != nullptr;)
        out.emplace_back(names.GetNext(at));
    std::sort(out.begin(), out.end());
    return out;
}

// Deletes the machine's site definitions before and after each test, so that Define Sites lists
// only what the test itself defined.
class SiteDialogs : public AssembledStudioTest {
protected:
    SiteDialogs() : AssembledStudioTest("sitedialogs") {}
    void BeforeStart() override {
        // The result is not checked, so a key that does not exist yet is no failure.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, corvane::test::kSitesKey);
        corvane::dialogs::RegisterDialogs();
    }
    void TearDown() override {
        // A test may have put a lambda here that refers to its own local variables, which are gone
        // by now, so it must not stay callable.
        sh::Dialogs().runSiteProperties = nullptr;
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, corvane::test::kSitesKey);
        AssembledStudioTest::TearDown();
    }
    // Runs Define Sites as Edit > Define Sites does, the callback acting on the live dialog.
    static void Run(std::function<void(CDialog&)> act) {
        // The expectation has to be in place before runDefineSites, which returns only after the
        // callback has ended the dialog with IDOK. A test therefore does all its work on the
        // dialog inside act.
        corvane::afx::ExpectDialog(IDD_DEFINE_SITES, [act](CDialog& d) {
            // Lets pending Qt events finish first, so act finds the dialog settled.
            QApplication::processEvents();
            act(d);
            return IDOK;
        });
        ASSERT_TRUE(sh::Dialogs().runDefineSites);
        sh::Dialogs().runDefineSites(nullptr);
    }
};

TEST_F(SiteDialogs, DeleteRemovesTheDefinitionAndSelectsTheNeighbour) {
    for (const char* name : {"alpha", "beta", "gamma"})
        DefineSite(name, "ftp.example.com", "ann", "", "/www");
    Run([](CDialog& d) {
        EXPECT_EQ(SiteEntries(d), (std::vector<std::string>{"alpha", "beta", "gamma"}));
        EXPECT_EQ(SelectedSite(d), "alpha");
        Choose(d, "beta");
        Click(d, Define::IDC_DELETE);
        // The selection keeps its position: with beta gone from position 1, gamma moves up into
        // it. Deleting gamma, then the last entry, falls back to the one before it, alpha.
        EXPECT_EQ(SelectedSite(d), "gamma");
        // Checked while the dialog is still open: a delete takes effect at once and does not wait
        // for OK.
        EXPECT_EQ(DefinedSites(), (std::vector<std::string>{"alpha", "gamma"}));
        Click(d, Define::IDC_DELETE);
        EXPECT_EQ(SelectedSite(d), "alpha");
        // The Delete key does the same.
        d.GetDlgItem(Define::IDC_LIST)->SetFocus();
        // The key goes to whichever widget has the focus, so the list must have taken it first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QApplication::processEvents();
        EXPECT_TRUE(SiteEntries(d).empty());
        EXPECT_FALSE(Enabled(d, Define::IDC_UPDATE));
        EXPECT_FALSE(Enabled(d, Define::IDC_DELETE));
        // DM_GETDEFID puts the button's id in the low word and a flag in the high one. With Update
        // and Delete disabled, Enter has to fall to OK.
        EXPECT_EQ(LOWORD(d.GetDefID()), IDOK);
    });
    EXPECT_TRUE(DefinedSites().empty());
}

TEST_F(SiteDialogs, ASiteTheRegistryKeepsKeepsItsEntry) {
    DefineSite("stays", "ftp.example.com", "ann", "", "/www");
    Run([](CDialog& d) {
        // Lives until the callback returns, so the delete below meets a registry folder that
        // cannot be written.
        corvane::test::UnwritableFolder folder(corvane::ConfigDir() + "/registry");
        corvane::modal::ExpectMessageBox("could not be deleted", IDOK);
        Click(d, Define::IDC_DELETE);
        // The entry may leave the list only when its definition is really gone, so after the
        // refusal the site is still listed and can be deleted again.
        EXPECT_EQ(SiteEntries(d), std::vector<std::string>{"stays"});
        EXPECT_TRUE(Enabled(d, Define::IDC_DELETE));
    });
    EXPECT_EQ(DefinedSites(), std::vector<std::string>{"stays"});
}

TEST_F(SiteDialogs, NewAndUpdateGoThroughTheSiteProperties) {
    DefineSite("live", "ftp.example.com", "ann", "s3cret", "/www");
    std::vector<sh::SitePropertiesFields> shown;
    std::vector<BOOL> updates;
    const char* answer = "";
    // Stands in for the site properties dialog: it notes what it was given, answers with the name
    // in `answer` and defines that site, as confirming the real dialog would leave it.
    sh::Dialogs().runSiteProperties = [&](CWnd*, BOOL update, sh::SitePropertiesFields& fields) {
        // Copied before the name is overwritten below, so `shown` keeps what Define Sites passed
        // in.
        shown.push_back(fields);
        updates.push_back(update);
        fields.name = answer;
        // "LIVE" stands for the existing "live". Defining it here could replace the details of
        // ann's site, which the third call is checked against.
        if (std::string(answer) != "LIVE")
            DefineSite(answer, "ftp.example.net", "bob", "", "/");
        return IDOK;
    };
    // The seam reads `answer` when it is called, so setting it before a click decides the name
    // that click brings back.
    Run([&](CDialog& d) {
        answer = "staging";
        Click(d, Define::IDC_NEW);
        EXPECT_EQ(SiteEntries(d), (std::vector<std::string>{"live", "staging"}));
        EXPECT_EQ(SelectedSite(d), "staging");
        // A name already listed, in other letters, is not listed twice.
        answer = "LIVE";
        Click(d, Define::IDC_NEW);
        EXPECT_EQ(SiteEntries(d).size(), 2u);
        // Update works on the selected entry, so "live" is selected to have its stored definition
        // passed to the third call.
        Choose(d, "live");
        answer = "production";
        Click(d, Define::IDC_UPDATE);
        // The new name takes the place of the old one, so the list still has two entries, in
        // sorted order.
        EXPECT_EQ(SiteEntries(d), (std::vector<std::string>{"production", "staging"}));
        EXPECT_EQ(SelectedSite(d), "production");
    });
    ASSERT_EQ(shown.size(), 3u);
    // One flag for each click, in order: New, New, Update.
    EXPECT_EQ(updates, (std::vector<BOOL>{FALSE, FALSE, TRUE}));
    EXPECT_TRUE(shown[0].name.IsEmpty());
    // Update passes on the whole stored definition, the password included. The savePassword and
    // passive settings are expected on although the DefineSite call above names neither.
    const sh::SitePropertiesFields& live = shown[2];
    EXPECT_EQ(live.name, "live");
    EXPECT_EQ(live.address, "ftp.example.com");
    EXPECT_EQ(live.userName, "ann");
    EXPECT_EQ(live.password, "s3cret");
    EXPECT_TRUE(live.savePassword);
    EXPECT_EQ(live.directory, "/www");
    EXPECT_TRUE(live.passive);
}

TEST_F(SiteDialogs, ALongNameWidensTheScrollRange) {
    // At 120 of the widest letter, the name cannot fit in the list, so the horizontal extent has
    // to exceed the client width for its end to be scrolled into view.
    const std::string longName(120, 'w');
    DefineSite("short", "a", "", "", "");
    DefineSite(longName, "a", "", "", "");
    Run([](CDialog& d) {
        CWnd* list = d.GetDlgItem(Define::IDC_LIST);
        CRect client;
        list->GetClientRect(&client);
        EXPECT_GT(list->SendMessage(LB_GETHORIZONTALEXTENT, 0, 0), client.Width());
    });
}

TEST_F(SiteDialogs, UnresolvedDependenciesAreListedByGroup) {
    CProjectItemObject object(nullptr, 0);
    object.m_strName = "Missing.Thing";
    object.m_strIdentity = "Missing.Thing";
    CProjectItemDataSource source(nullptr, 0);
    source.m_strName = "gone_dsn";
    source.SetKindAndName(kSourceODBC, "gone_dsn");
    CProjectItemList items;
    // The list is given the addresses of local objects, so both must outlive the call that shows
    // them.
    items.AddTail(&object);
    items.AddTail(&source);
    std::vector<std::string> labels;
    corvane::afx::ExpectDialog(IDD_UNRESOLVED_DEPENDENCIES, [&labels](CDialog& d) {
        auto& dialog = dynamic_cast<CUnresolvedDependenciesDlg&>(d);
        EXPECT_NE(dialog.GetView(), nullptr);
        // EXPECT_NE does not stop the callback, and ASSERT_NE cannot be used in a lambda that
        // returns a value, so a null view is passed over here.
        if (dialog.GetView() != nullptr) {
            auto& tree = dialog.GetView()->GetTree();
            // Flattens the two levels into one list, groups as they are and their items indented
            // by two spaces, so a single comparison covers the grouping and the order: "Objects"
            // is followed by "  Missing.Thing".
            for (HTREEITEM h = tree.GetRootItem(); h != nullptr; h = tree.GetNextSiblingItem(h)) {
                labels.emplace_back(tree.GetItemText(h));
                for (HTREEITEM c = tree.GetChildItem(h); c != nullptr;
                     c = tree.GetNextSiblingItem(c))
                    labels.push_back("  " + std::string(tree.GetItemText(c)));
            }
        }
        return IDOK;
    });
    ASSERT_TRUE(ProjectDialogServices().showUnresolvedDependencies);
    ProjectDialogServices().showUnresolvedDependencies(items);
    items.RemoveAll();
    EXPECT_EQ(labels, (std::vector<std::string>{"Objects", "  Missing.Thing", "Data Sources",
                                                "  gone_dsn"}));
}

}  // namespace
