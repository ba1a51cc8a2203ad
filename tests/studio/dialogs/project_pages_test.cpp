// The pages of the project view's other files, folders and root over a copy of the sample project
// in the assembled studio: what each page shows, the Presentation Page mark handed to the real
// project view, a file whose status cannot be read, the counts, the reload after a save, the
// signature changed through the project view's command, and the location's data tip.

#include "studio/dialogs/project_pages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QApplication>
#include <QMouseEvent>
#include <cstdio>
#include <string>
#include <vector>

#include "base/paths.h"
#include "platform/afx/dc.h"
#include "platform/afx/gdi_objects.h"
#include "platform/manual_timer_clock.h"
#include "platform/win32/tool_tips_control.h"
#include "platform/win32/window_api.h"
#include "studio/assembled_studio.h"
#include "studio/controls/painted/data_tip.h"
#include "studio/dialogs/core/project_page_rules.h"
#include "studio/dialogs/core/property_rules.h"
#include "studio/dialogs/data_source_fixture.h"
#include "studio/dialogs/property_dlg.h"
#include "studio/dialogs/property_sheet.h"
#include "studio/dialogs/signature_dialog.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/file_kinds.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/core/project_item.h"
#include "studio/workspace/project_document.h"
#include "studio/workspace/project_view.h"
#include "support/corvane_home.h"
#include "support/source_folder.h"

namespace {

using corvane::test::Click;
using corvane::test::Enabled;
using corvane::test::Text;
using FilePage = CPropertyNonZafFilePage;
using FolderPage = CPropertyFolderItemPage;
using RootPage = CPropertyRootItemPage;
using AdvancedPage = CPropertyProjectAdvPage;
namespace dlg = corvane::dialogs;

// A folder name long enough that the location passes what a tool tip holds.
constexpr char kLongFolder[] =
    "notes-kept-in-a-folder-whose-name-is-longer-than-any-tool-tip-holds";
// The fixture builds a project on disk from copies of the examples, opens it in the studio and
// keeps hold of the project view and the property window. Tests then select entries in the project
// tree as a click would; the property window follows the selection and shows the matching pages,
// which PageOf finds by type. Changes made on a page travel back through the project view into the
// document and its file, so the tests check the control, the document and the text on disk. The
// dialog hooks of the project view are shared beyond one test and are reset in TearDown.
constexpr time_t kReadmeTime = 1709211909;

// Formats the time with Python, so that the expected text does not come from the studio's own
// formatting. %x and %X are the locale's date and time, taken in local time. If the command cannot
// be started the result is empty.
std::string PythonDateText(time_t when) {
    const std::string command =
        "python3 -c 'import sys, time; "
        "print(time.strftime(\"%x %X\", time.localtime(int(sys.argv[1]))))' " +
        std::to_string(static_cast<long long>(when));
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr)
            out += buffer;
        pclose(pipe);
    }
    // print ends its output with a line break, which the page's text does not have.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// Gives 0 when the file's status cannot be read.
time_t ModifiedTime(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mtime : 0;
}

class ProjectPages : public AssembledStudioTest {
protected:
    ProjectPages() : AssembledStudioTest("projectpages") {}
    void BeforeStart() override { corvane::dialogs::RegisterDialogs(); }
    // The files and folders are written before the project that names them is opened, and the
    // window pointers are fetched after that, once the windows have been shown.
    void SetUp() override {
        AssembledStudioTest::SetUp();
        // The sample's files name data sources and objects this machine does not define.
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
            .SetDword("GeneralOptions", "UnresolvedWarn", 0);
        const std::string examples = corvane::test::RepositoryFolder() + "/examples/";
        // The tests work on copies because some of them write to these files, as the signature
        // command does.
        for (const char* name :
             {"catalogue.zaf", "class_editor.zcf", "database_actions.zaf", "every_action.zaf",
              "new_record.zaf", "properties.zaf", "search_builder.zaf", "two_classes.zcf"})
            ASSERT_TRUE(corvane::test::WriteFile(folder + "/" + name,
                                                 corvane::test::ReadFile(examples + name)));
        // mkdir makes one level at a time, so "/web" has to come before "/web/parts".
        for (const std::string& directory :
             {std::string("/web"), std::string("/web/parts"), "/" + std::string(kLongFolder)})
            ::mkdir((folder + directory).c_str(), 0755);
        for (const char* page : {"web/index.html", "web/about.html", "web/parts/header.inc",
                                 "web/parts/footer.inc", "web/parts/menu.inc"})
            ASSERT_TRUE(corvane::test::WriteFile(folder + "/" + page, "<p>page</p>"));
        readme = folder + "/" + kLongFolder + "/readme.txt";
        ASSERT_TRUE(corvane::test::WriteFile(readme, "Read me first.\n"));
        // The time is set after the file is written, since writing would replace it. A fixed time
        // gives the date test a known value.
        const utimbuf times{kReadmeTime, kReadmeTime};
        ASSERT_EQ(::utime(readme.c_str(), &times), 0);

        // The sample project with a note, and a folder of pages holding a folder of parts.
        std::string text = corvane::test::ReadFile(examples + "sample.zep");
        const std::string files = "#Begin Folder \"Files\"\r\nEXPANDED=FALSE\r\n";
        // The new entries go directly behind the header of the "Files" folder and so become its
        // first children. If the sample no longer holds this exact text, set-up stops here and no
        // project is opened.
        const size_t at = text.find(files);
        ASSERT_NE(at, std::string::npos);
        text.insert(at + files.size(),
                    "#Begin Folder \"Web\"\r\nEXPANDED=FALSE\r\n"
                    "#Begin Source File\r\nSOURCE=:web\\index.html\r\n#End Source File\r\n"
                    "#Begin Source File\r\nSOURCE=:web\\about.html\r\n#End Source File\r\n"
                    "#Begin Folder \"Parts\"\r\nEXPANDED=FALSE\r\n"
                    "#Begin Source File\r\nSOURCE=:web\\parts\\header.inc\r\n#End Source File\r\n"
                    "#Begin Source File\r\nSOURCE=:web\\parts\\footer.inc\r\n#End Source File\r\n"
                    "#Begin Source File\r\nSOURCE=:web\\parts\\menu.inc\r\n#End Source File\r\n"
                    "#End Folder\r\n#End Folder\r\n"
                    "#Begin Source File\r\nSOURCE=:" +
                        std::string(kLongFolder) + "\\readme.txt\r\n#End Source File\r\n");
        project = folder + "/sample.zep";
        ASSERT_TRUE(corvane::test::WriteFile(project, text));
        ASSERT_TRUE(frame->OpenProject(project.c_str()));
        corvane::shell::CWorkspaceWindowBase* workspace = frame->GetWorkspaceWindow();
        workspace->ShowProjectTab(TRUE);
        workspace->ActivateViewTab(corvane::shell::kWorkspaceProjectView);
        view =
            dynamic_cast<CProjectView*>(workspace->GetView(corvane::shell::kWorkspaceProjectView));
        ASSERT_NE(view, nullptr);
        frame->ShowPropertyWindow(TRUE);
        properties = dynamic_cast<CPropertyDlg*>(frame->GetPropertyWindow());
        ASSERT_NE(properties, nullptr);
        QApplication::processEvents();
    }
    void TearDown() override {
        // The hooks may hold lambdas that refer to a finished test's local variables, so they are
        // cleared before anything else goes down.
        ProjectViewDialogServices() = {};
        AssembledStudioTest::TearDown();
    }

    // Searches depth first: each entry, then its children, then its next sibling. Where a label
    // occurs twice, the first in tree order wins. A null start, such as the child of an entry
    // without children, ends the recursion with null.
    HTREEITEM Find(HTREEITEM from, const std::string& label) {
        auto& tree = view->GetTree();
        for (HTREEITEM h = from; h != nullptr; h = tree.GetNextSiblingItem(h)) {
            if (std::string(tree.GetItemText(h)) == label)
                return h;
            if (HTREEITEM inner = Find(tree.GetChildItem(h), label))
                return inner;
        }
        return nullptr;
    }
    // The user clicks the entry in the Project tab.
    void Select(const std::string& label) {
        auto& tree = view->GetTree();
        const HTREEITEM item = Find(tree.GetRootItem(), label);
        ASSERT_NE(item, nullptr) << label;
        tree.SetFocus();
        // The flags make this a full single selection: the entry becomes the only one selected,
        // carries caret and anchor, and the tree sends its notification, which the property window
        // depends on. Processing the events lets the pages fill before the test reads them.
        tree.SelectItem(
            item, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR | TVXSEL_NOTIFY);
        QApplication::processEvents();
    }
    CPropertyDlgSheet& Sheet() { return properties->GetSheet(); }
    std::vector<std::string> Tabs() {
        std::vector<std::string> tabs;
        for (int i = 0; i < Sheet().GetPageCount(); ++i)
            tabs.emplace_back(Sheet().GetPage(i)->GetCaption());
        return tabs;
    }
    // Pages are looked up by type because the tabs change with the selection: one for a file,
    // three for the root.
    template <class Page>
    Page& PageOf(dlg::PageType type) {
        auto* page = dynamic_cast<Page*>(Sheet().PageOfType(type));
        EXPECT_NE(page, nullptr);
        return *page;
    }
    void Show(CPropertyPage& page) {
        ASSERT_TRUE(Sheet().SetActivePage(&page));
        QApplication::processEvents();
    }
    // The document looks files up by paths with backslashes, so the native path is converted
    // first.
    CProjectItemFile* FileItem(const std::string& path) {
        return static_cast<CProjectItemFile*>(
            view->GetDocument().GetRootFolder()->FindFileByPath(BackslashForm(path.c_str()), TRUE));
    }
    // A list of the two entries' items, as a selection of both would give.
    static void TwoItems(CProjectItemList& list, CProjectItem* a, CProjectItem* b) {
        list.AddTail(a);
        list.AddTail(b);
    }

    std::string project;
    std::string readme;
    // Both windows are obtained from the frame in SetUp, and the fixture does not delete them.
    CProjectView* view = nullptr;
    CPropertyDlg* properties = nullptr;
};

TEST_F(ProjectPages, AnOtherFileShowsItsFactsAndMarksItselfAPresentationPage) {
    Select("readme.txt");
    EXPECT_EQ(Tabs(), std::vector<std::string>{"General"});
    FilePage& page = PageOf<FilePage>(dlg::kPageOtherFile);
    CProjectItemFile* item = FileItem(readme);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(Text(page, FilePage::IDC_NAME), "readme.txt");
    // "Read me first." has 14 characters, and the line break makes 15.
    EXPECT_EQ(Text(page, FilePage::IDC_SIZE), "15 bytes");
    EXPECT_EQ(Text(page, FilePage::IDC_MODIFIED), PythonDateText(kReadmeTime));
    EXPECT_EQ(Text(page, FilePage::IDC_LOCATION), std::string(item->m_strPath));
    // The page shows the path with backslashes, so it is converted back before it is compared with
    // the file's own path.
    EXPECT_EQ(ToNativePath(Text(page, FilePage::IDC_LOCATION)), readme);
    CString program;
    ASSERT_TRUE(FindEditorForFile(item->m_strPath, program));
    EXPECT_EQ(Text(page, FilePage::IDC_OPEN_WITH), std::string(program));
    CWnd& mark = *page.GetDlgItem(FilePage::IDC_PRESENTATION);
    EXPECT_TRUE(mark.IsWindowVisible());
    EXPECT_FALSE(corvane::test::Checked(page, FilePage::IDC_PRESENTATION));

    // The check box goes to the project view, which marks its selected file and keeps it among
    // the presentation pages of the project file.
    Click(page, FilePage::IDC_PRESENTATION);
    // One click reaches everything: the item's flag, the document's folder of presentation pages
    // and, without a separate save, the project file.
    EXPECT_EQ(item->m_dwPresentationPage, 1u);
    EXPECT_NE(view->GetDocument().GetPagesFolder()->FindFileByPath(item->m_strPath, TRUE), nullptr);
    const std::string saved = corvane::test::ReadFile(project);
    // The name also stands under "Files", so the search for it starts at the Presentation Pages
    // folder; a search from the top could find the wrong entry.
    const size_t pages = saved.find("#Begin Folder \"Presentation Pages\"");
    ASSERT_NE(pages, std::string::npos);
    EXPECT_NE(saved.find("readme.txt", pages), std::string::npos);

    // A class file has no mark to set; the note shows its own again afterwards.
    Select("two_classes.zcf");
    // The same page object serves both files, which is why the reference to the check box stays
    // usable across selections.
    EXPECT_EQ(&PageOf<FilePage>(dlg::kPageOtherFile), &page);
    EXPECT_EQ(Text(page, FilePage::IDC_NAME), "two_classes.zcf");
    EXPECT_FALSE(mark.IsWindowVisible());
    Select("readme.txt");
    EXPECT_TRUE(mark.IsWindowVisible());
    EXPECT_TRUE(corvane::test::Checked(page, FilePage::IDC_PRESENTATION));

    Click(page, FilePage::IDC_PRESENTATION);
    EXPECT_EQ(item->m_dwPresentationPage, 0u);
    EXPECT_EQ(view->GetDocument().GetPagesFolder()->FindFileByPath(item->m_strPath, TRUE), nullptr);

    // A project that may not change keeps the mark, and the box shows it kept.
    ASSERT_EQ(chmod(project.c_str(), 0444), 0);
    // The file's mode was changed behind the document's back, so its record of the file is
    // refreshed, here and again after the mode is restored.
    view->GetDocument().UpdateFileStamp();
    // Queued before the click, because the click brings up the box and does not return until it is
    // answered.
    corvane::modal::ExpectMessageBox("cannot be modified", IDOK);
    Click(page, FilePage::IDC_PRESENTATION);
    EXPECT_EQ(item->m_dwPresentationPage, 0u);
    EXPECT_FALSE(corvane::test::Checked(page, FilePage::IDC_PRESENTATION));
    ASSERT_EQ(chmod(project.c_str(), 0644), 0);
    view->GetDocument().UpdateFileStamp();

    // Several items at once leave the page as it was.
    CProjectItemList two;
    TwoItems(two, item, FileItem(folder + "/web/index.html"));
    // A refused selection returns false and must not clear the page, so the note's name is still
    // there.
    EXPECT_FALSE(page.SetItems(&two));
    EXPECT_EQ(Text(page, FilePage::IDC_NAME), "readme.txt");
}

TEST_F(ProjectPages, AFileWhoseStatusCannotBeReadShowsNeitherSizeNorDate) {
    Select("readme.txt");
    FilePage& page = PageOf<FilePage>(dlg::kPageOtherFile);
    // The page first shows a real size, so the empty texts below prove that old values are cleared
    // and not merely that nothing was filled in.
    ASSERT_EQ(Text(page, FilePage::IDC_SIZE), "15 bytes");
    // The file is removed before it is selected, because selecting it makes the page read its
    // status.
    ASSERT_EQ(::unlink((folder + "/web/about.html").c_str()), 0);
    Select("about.html");
    EXPECT_EQ(Text(page, FilePage::IDC_NAME), "about.html");
    EXPECT_EQ(Text(page, FilePage::IDC_SIZE), "");
    EXPECT_EQ(Text(page, FilePage::IDC_MODIFIED), "");
    // The location comes from the project's item and not from the file, so it is shown although
    // the file is gone.
    EXPECT_EQ(ToNativePath(Text(page, FilePage::IDC_LOCATION)), folder + "/web/about.html");
}

TEST_F(ProjectPages, AFolderCountsItsItemsAndTheRootTheProjectsAndRereadsAfterASave) {
    Select("Web");
    EXPECT_EQ(Tabs(), std::vector<std::string>{"General"});
    FolderPage& folderPage = PageOf<FolderPage>(dlg::kPageFolderGeneral);
    EXPECT_EQ(Text(folderPage, FolderPage::IDC_FOLDER_NAME), "Web");
    // Folders inside the folder count as well: two pages, the Parts folder and its three files
    // make 6.
    EXPECT_EQ(Text(folderPage, FolderPage::IDC_COUNT), "6");
    EXPECT_FALSE(folderPage.editable);
    Select("Parts");
    EXPECT_EQ(Text(folderPage, FolderPage::IDC_FOLDER_NAME), "Parts");
    EXPECT_EQ(Text(folderPage, FolderPage::IDC_COUNT), "3");

    Select("sample Project");
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"General", "Dependencies", "Advanced"}));
    RootPage& root = PageOf<RootPage>(dlg::kPageRootGeneral);
    // The tree's label carries the word "Project" after the name; the page shows the name alone.
    EXPECT_EQ(Text(root, RootPage::IDC_PROJECT_NAME), "sample");
    EXPECT_EQ(Text(root, RootPage::IDC_MODIFIED), PythonDateText(ModifiedTime(project)));
    // Every item of the tree but its folders: the files, the pages and the dependencies. The
    // tree's walk takes the root as well, by the mask's root bit.
    CProjectItemList items;
    const int count = view->CollectItems(dlg::kProjectCountMask, items, -1, FALSE, TRUE) - 1;
    // Six of these entries were put in by SetUp. The lower bound keeps a walk that finds next to
    // nothing from agreeing with an equally empty page.
    EXPECT_GE(count, 14);
    EXPECT_EQ(Text(root, RootPage::IDC_COUNT), std::to_string(count));

    // A file added behind the page's back shows once the project is saved.
    const std::string added = folder + "/web/contact.html";
    ASSERT_TRUE(corvane::test::WriteFile(added, "<p>contact</p>"));
    // The file is added through the document directly, and the page is expected to pick it up from
    // the save that follows.
    ASSERT_NE(view->GetDocument().AddFileToProject(view->GetDocument().GetFilesFolder(),
                                                   BackslashForm(added.c_str())),
              nullptr);
    const utimbuf old{kReadmeTime, kReadmeTime};
    // The project's time is set back first. File times are compared in whole seconds, so a save
    // within the same second as the last write could otherwise look like no change.
    ASSERT_EQ(::utime(project.c_str(), &old), 0);
    ASSERT_EQ(view->SaveProjectDocument(), 0);
    EXPECT_EQ(Text(root, RootPage::IDC_COUNT), std::to_string(count + 1));
    EXPECT_NE(ModifiedTime(project), kReadmeTime);
    EXPECT_EQ(Text(root, RootPage::IDC_MODIFIED), PythonDateText(ModifiedTime(project)));

    CProjectItemList two;
    TwoItems(two, view->GetDocument().GetFilesFolder(), view->GetDocument().GetSitesFolder());
    EXPECT_FALSE(root.SetItems(&two));
    EXPECT_FALSE(folderPage.SetItems(&two));
    // Both pages refused the two folders, and the root page still shows the count from before.
    EXPECT_EQ(Text(root, RootPage::IDC_COUNT), std::to_string(count + 1));
}

TEST_F(ProjectPages, ModifyChangesTheSignatureThroughTheProjectViewsCommand) {
    Select("sample Project");
    AdvancedPage& page = PageOf<AdvancedPage>(dlg::kPageProjectAdvanced);
    Show(page);
    EXPECT_EQ(Text(page, AdvancedPage::IDC_PROJECT_NAME), "sample");
    EXPECT_EQ(Text(page, AdvancedPage::IDC_SIGNATURE), "");
    // Without a dialog to ask for the signature the command, and the button, do nothing.
    ProjectViewDialogServices().runModifySignature = nullptr;
    // Going to another page and back activates the Advanced page again, which is when it decides
    // whether the button can be used.
    Show(PageOf<RootPage>(dlg::kPageRootGeneral));
    Show(page);
    EXPECT_FALSE(Enabled(page, AdvancedPage::IDC_MODIFY));

    // Collects the signature the dialog was offered at each call, to show that the project's
    // present one is passed in.
    std::vector<std::string> offered;
    ProjectViewDialogServices().runModifySignature = [&](CString& signature) {
        offered.emplace_back(signature.GetString());
        signature = "qx7";
        return INT_PTR(IDOK);
    };
    Show(PageOf<RootPage>(dlg::kPageRootGeneral));
    Show(page);
    ASSERT_TRUE(Enabled(page, AdvancedPage::IDC_MODIFY));
    Click(page, AdvancedPage::IDC_MODIFY);
    EXPECT_EQ(offered, std::vector<std::string>{""});
    // The hook answered "qx7"; the view stores it in capitals.
    EXPECT_EQ(view->GetDocument().GetSignature(), CString("QX7"));
    EXPECT_EQ(Text(page, AdvancedPage::IDC_SIGNATURE), "QX7");
    // The signature is written to disk at once, into the project file and into the files that
    // belong to it.
    EXPECT_NE(corvane::test::ReadFile(project).find("#AST Signature=QX7"), std::string::npos);
    EXPECT_NE(corvane::test::ReadFile(folder + "/catalogue.zaf").find("QX7"), std::string::npos);

    // A cancelled dialog changes nothing.
    ProjectViewDialogServices().runModifySignature = [&](CString& signature) {
        offered.emplace_back(signature.GetString());
        signature = "AB1";
        return INT_PTR(IDCANCEL);
    };
    Click(page, AdvancedPage::IDC_MODIFY);
    // The second call was offered the "QX7" stored by the first. Its answer "AB1" is dropped
    // because the dialog returned IDCANCEL.
    EXPECT_EQ(offered, (std::vector<std::string>{"", "QX7"}));
    EXPECT_EQ(Text(page, AdvancedPage::IDC_SIGNATURE), "QX7");
}

TEST_F(ProjectPages, ModifyAsksTheSignatureDialogAndAnEmptySignatureClearsIt) {
    Select("sample Project");
    AdvancedPage& page = PageOf<AdvancedPage>(dlg::kPageProjectAdvanced);
    Show(page);
    // No hook is set in this test; the button works through the dialog that RegisterDialogs
    // supplied in BeforeStart.
    ASSERT_TRUE(Enabled(page, AdvancedPage::IDC_MODIFY));
    struct Step {
        const char* shown;
        const char* typed;
        const char* stored;
    };
    // The dialog offers the project's signature and gives back what was typed; the view keeps
    // it in capitals, and an empty one clears the project's and the files' signatures.
    for (const Step& step : {Step{"", "ab7", "AB7"}, Step{"AB7", "", ""}}) {
        // The text is copied out of the callback, because the dialog no longer exists when it is
        // compared below.
        std::string shown;
        corvane::modal::ExpectDialog(
            CModifyASTSignatureDlg::IDD, [&](const corvane::modal::Request& request) {
                // The object arrives as a void pointer, which can only be turned back into the
                // type it was made from, so the cast goes through CDialog before it reaches the
                // derived class.
                auto& dialog =
                    *static_cast<CModifyASTSignatureDlg*>(static_cast<CDialog*>(request.object));
                CString text;
                dialog.m_signature.GetWindowText(text);
                shown = text.GetString();
                dialog.m_signature.SetWindowText(step.typed);
                return IDOK;
            });
        Click(page, AdvancedPage::IDC_MODIFY);
        EXPECT_EQ(shown, step.shown);
        EXPECT_EQ(std::string(view->GetDocument().GetSignature().GetString()), step.stored);
        EXPECT_EQ(Text(page, AdvancedPage::IDC_SIGNATURE), step.stored);
        // The line end is part of the search. Without it, an empty signature would match any
        // signature line, since "#AST Signature=" begins them all.
        EXPECT_NE(corvane::test::ReadFile(project).find(
                      "#AST Signature=" + std::string(step.stored) + "\r\n"),
                  std::string::npos)
            << step.typed;
        const std::string catalogue = corvane::test::ReadFile(folder + "/catalogue.zaf");
        // After the first step "AB7" must be in the file and after the second it must be gone, so
        // both sides of the comparison change from true to false together.
        EXPECT_EQ(catalogue.find("AB7") != std::string::npos, *step.stored != '\0') << step.typed;
    }

    // A refused signature leaves everything as it was.
    corvane::modal::ExpectDialog(
        CModifyASTSignatureDlg::IDD, [&](const corvane::modal::Request& request) {
            auto& dialog =
                *static_cast<CModifyASTSignatureDlg*>(static_cast<CDialog*>(request.object));
            dialog.m_signature.SetWindowText("A-B");
            // Expected from inside the callback, because the box comes up while the dialog is
            // still open.
            corvane::modal::ExpectMessageBox(dlg::kInvalidSignatureText, IDOK);
            // OK is sent as a message and not returned, so the dialog's check runs while the
            // callback can still look at the dialog. It must stay open after the refusal, and
            // IDCANCEL then closes it.
            dialog.SendMessage(WM_COMMAND, IDOK, 0);
            EXPECT_FALSE(dialog.IsEnded());
            return IDCANCEL;
        });
    Click(page, AdvancedPage::IDC_MODIFY);
    // The second step above had cleared the signature, so unchanged means empty.
    EXPECT_TRUE(view->GetDocument().GetSignature().IsEmpty());
}

TEST_F(ProjectPages, TheLocationTipShowsTheWholePathWhereThePointerRests) {
    Select("readme.txt");
    FilePage& page = PageOf<FilePage>(dlg::kPageOtherFile);
    TFXDataTip* tip = page.GetDataTip();
    ASSERT_NE(tip, nullptr);
    const std::string location = Text(page, FilePage::IDC_LOCATION);
    // The location must be longer than the limit, or the cut at the end of this test would show
    // nothing.
    ASSERT_GT(location.size(), static_cast<size_t>(FilePage::kTipTextLength));

    // The manual clock must be there before the pointer moves, since that move starts the delay.
    // The test then advances the time itself and does not wait.
    corvane::test::ManualTimerClock clock;
    // The pointer comes to rest over the location text, as the user's mouse does.
    CWnd& locationText = *page.GetDlgItem(FilePage::IDC_LOCATION);
    CRect area;
    locationText.GetClientRect(&area);
    CPoint screen = area.CenterPoint();
    locationText.ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
    // The event goes to the text's own widget, at the same point the cursor was put on, so the
    // event and the cursor position agree.
    QWidget* widget = locationText.GetClientWidget();
    const QPointF at(area.CenterPoint().x, area.CenterPoint().y);
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    // Advancing by exactly the delay is enough for the tip to show.
    clock.Advance(TFXDataTip::kShowDelay);
    ASSERT_EQ(TFXDataTip::Current(), tip);
    // The tip's one line is the whole location.
    CClientDC dc(tip);
    CFont font;
    // The text is measured in the stock variable-width font, since the tip's size can only be
    // compared with text measured in the same font.
    LOGFONT lf{};
    ::GetObject(::GetStockObject(ANSI_VAR_FONT), sizeof(lf), &lf);
    font.CreateFontIndirect(&lf);
    CFont* old = dc.SelectObject(&font);
    const CSize text = dc.GetTextExtent(location.c_str());
    // The old font is selected back because the new one is destroyed before the device context,
    // and a font must not be deleted while it is selected.
    dc.SelectObject(old);
    CRect window;
    tip->GetWindowRect(&window);
    // The window is the text's extent plus 8 pixels across and 4 down. A shortened or wrapped text
    // would give another size.
    EXPECT_EQ(window.Size(), CSize(text.cx + 8, text.cy + 4));
    tip->Hide();

    // A tool tip asking the page gets the location cut to what it holds.
    TOOLTIPTEXTA request{};
    // The request is filled in by hand as a tool tip would send it, with the control's id both in
    // the header and as the message's first parameter.
    request.hdr.hwndFrom = page.m_hWnd;
    request.hdr.idFrom = FilePage::IDC_LOCATION;
    request.hdr.code = TTN_NEEDTEXTA;
    page.SendMessage(WM_NOTIFY, FilePage::IDC_LOCATION, reinterpret_cast<LPARAM>(&request));
    // The page fills the structure's fixed buffer, so the text is the first kTipTextLength
    // characters of the location, while the data tip above shows all of it.
    EXPECT_EQ(std::string(request.szText), location.substr(0, FilePage::kTipTextLength));
}

}  // namespace
