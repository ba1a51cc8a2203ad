// What the properties window changes in an application file reaches the file, and nothing else
// does: the open file's document is marked modified by every edit of its pages and Ctrl+S
// writes exactly that change, with the sample project open or without one; picked in the
// Project tab, a file an editor shows is edited through that editor's document, and a file no
// editor shows is written when it is changed (never later by a save of the project, unasked).

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "studio/dialogs/properties_fixture.h"
#include "studio/services/workspace_window.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/workspace/project_view.h"
#include "studio/workspace/workspace_view.h"

namespace {

using FileGeneral = CPropertyFileGeneralPage;
using CommentsPage = CPropertyFileCommentsPage;
using Advanced = CPropertyFileAdvancedPage;
using ActionGeneral = CPropertyActionGeneralPage;
namespace dlg = corvane::dialogs;

// The text with its first `from` replaced by `to`; the test fails when there is none.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Whether the file holds exactly the expected text; else the lines that differ.
::testing::AssertionResult HoldsExactly(const std::string& file, const std::string& expected) {
    const std::string saved = corvane::test::ReadFile(file);
    if (saved == expected)
        return ::testing::AssertionSuccess();
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (size_t at = 0; at <= text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            out.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return out;
    };
    const std::vector<std::string> a = lines(expected);
    const std::vector<std::string> b = lines(saved);
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::string x = i < a.size() ? a[i] : "(none)";
        const std::string y = i < b.size() ? b[i] : "(none)";
        if (x != y)
            failure << "\nexpected: " << x << "\n   saved: " << y;
    }
    return failure;
}

class PropertySaves : public PropertiesStudio {
protected:
    // The examples and the sample project in the test's folder, the project opened.
    void OpenSampleProject() {
        // The sample's files name data sources this machine does not define.
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
            .SetDword("GeneralOptions", "UnresolvedWarn", 0);
        for (const char* name : {"catalogue.zaf", "class_editor.zcf", "database_actions.zaf",
                                 "every_action.zaf", "new_record.zaf", "properties.zaf",
                                 "search_builder.zaf", "two_classes.zcf", "sample.zep"})
            CopyExample(name, name);
        ASSERT_TRUE(frame->OpenProject((folder + "/sample.zep").c_str()));
        corvane::shell::CWorkspaceWindowBase* workspace = frame->GetWorkspaceWindow();
        workspace->ShowProjectTab(TRUE);
        workspace->ActivateViewTab(corvane::shell::kWorkspaceProjectView);
        view =
            dynamic_cast<CProjectView*>(workspace->GetView(corvane::shell::kWorkspaceProjectView));
        ASSERT_NE(view, nullptr);
        QApplication::processEvents();
    }
    // Opens the project's file in its editor with the properties window shown, and picks the
    // file's entry in its actions tree.
    void OpenProjectFile(const char* name) {
        path = folder + "/" + name;
        Open(path);
        ASSERT_NE(window, nullptr);
        frame->ShowPropertyWindow(TRUE);
        QApplication::processEvents();
        SelectFile();
    }
    // The user clicks the entry in the Project tab.
    void PickInProjectTab(const std::string& label) {
        auto& tree = view->GetTree();
        const HTREEITEM item = Find(tree.GetRootItem(), label);
        ASSERT_NE(item, nullptr) << label;
        tree.SetFocus();
        tree.SelectItem(
            item, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR | TVXSEL_NOTIFY);
        QApplication::processEvents();
    }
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
    // Ctrl+S in the active document's window.
    void SaveActive() {
        frame->MDIGetActive()->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
        QApplication::processEvents();
    }
    void CloseActive() {
        frame->MDIGetActive()->SendMessage(WM_CLOSE);
        QApplication::processEvents();
        document = nullptr;
        window = nullptr;
    }
    FileGeneral& GeneralPage() { return *PageOf<FileGeneral>(dlg::kPageFileGeneral); }
    static std::string OnDisk(const std::string& file) { return corvane::test::ReadFile(file); }

    CProjectView* view = nullptr;
};

TEST_F(PropertySaves, ATitleTypedForTheOpenFileIsSavedByCtrlS) {
    // With the project open, its view was the properties window's last source: the page loaded
    // nothing and the typed title went nowhere.
    for (bool withProject : {false, true}) {
        SCOPED_TRACE(withProject ? "with the sample project" : "without a project");
        if (withProject) {
            OpenSampleProject();
            OpenProjectFile("properties.zaf");
        } else {
            OpenExample("properties.zaf");
            SelectFile();
        }
        const std::string original = OnDisk(path);
        FileGeneral& page = GeneralPage();
        EXPECT_EQ(Text(page, FileGeneral::IDC_TITLE), "Properties");
        EXPECT_EQ(Text(page, CPropertyFilePageBase::IDC_FILE_NAME), "properties.zaf");
        Append(page, FileGeneral::IDC_TITLE, " Two");
        // File > Close would ask.
        EXPECT_TRUE(document->IsModified());
        EXPECT_TRUE(HoldsExactly(path, original));
        SaveActive();
        EXPECT_FALSE(document->IsModified());
        EXPECT_TRUE(HoldsExactly(
            path, Replaced(original, "Title=\"Properties\"", "Title=\"Properties Two\"")));
        CloseActive();
    }
}

TEST_F(PropertySaves, EveryEditOfTheOpenFilesPagesIsSavedByCtrlS) {
    OpenSampleProject();
    struct Case {
        const char* what;
        std::function<void()> edit;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"author", [this] { Append(GeneralPage(), FileGeneral::IDC_AUTHOR, "s"); },
         "Author=\"Corvane Studio\"", "Author=\"Corvane Studios\""},
        {"version", [this] { Append(GeneralPage(), FileGeneral::IDC_VERSION, ".1"); },
         "Revision=\"3\"", "Revision=\"3.1\""},
        {"debug mode", [this] { Click(GeneralPage(), FileGeneral::IDC_DEBUG); },
         "Version=\"0x02000002\"", "Version=\"0x02000002\" Debug=\"True\""},
        {"comments",
         [this] {
             Show(Sheet().GetPage(1));
             Append(*PageOf<CommentsPage>(dlg::kPageFileComments), CommentsPage::IDC_COMMENTS,
                    " Kept.");
         },
         "edits.</Comments>", "edits. Kept.</Comments>"},
        {"signature",
         [this] {
             Show(Sheet().GetPage(3));
             auto& page = *PageOf<Advanced>(dlg::kPageFileAdvanced);
             Control(page, Advanced::IDC_SIGNATURE).SendMessage(EM_SETSEL, 0, -1);
             Type(page, Advanced::IDC_SIGNATURE, "XY9");
         },
         "<ASTSignature>AB1<", "<ASTSignature>XY9<"},
        {"an action's comments",
         [this] {
             Select("AnyOrders");
             auto& page = *PageOf<ActionGeneral>(dlg::kPageActionGeneral);
             Append(page, ActionGeneral::IDC_COMMENTS, " first");
         },
         "<Comments>Chooses what to show</Comments>",
         "<Comments>Chooses what to show first</Comments>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CopyExample("properties.zaf", "properties.zaf");
        OpenProjectFile("properties.zaf");
        const std::string original = OnDisk(path);
        c.edit();
        EXPECT_TRUE(document->IsModified());
        SaveActive();
        EXPECT_FALSE(document->IsModified());
        EXPECT_TRUE(HoldsExactly(path, Replaced(original, c.before, c.after)));
        CloseActive();
    }
}

TEST_F(PropertySaves, AFileAnEditorShowsIsEditedThroughItsDocumentFromTheProjectTab) {
    OpenSampleProject();
    OpenProjectFile("properties.zaf");
    const std::string original = OnDisk(path);
    PickInProjectTab("properties.zaf");
    FileGeneral& page = GeneralPage();
    EXPECT_EQ(Text(page, FileGeneral::IDC_TITLE), "Properties");
    Append(page, FileGeneral::IDC_TITLE, " Two");
    EXPECT_TRUE(document->IsModified());
    // The project's next save leaves the file to its document.
    view->SaveProjectDocument();
    EXPECT_TRUE(HoldsExactly(path, original));
    SaveActive();
    EXPECT_TRUE(
        HoldsExactly(path, Replaced(original, "Title=\"Properties\"", "Title=\"Properties Two\"")));
    CloseActive();
}

TEST_F(PropertySaves, AFileNoEditorShowsIsWrittenWhenChangedFromTheProjectTab) {
    OpenSampleProject();
    frame->ShowPropertyWindow(TRUE);
    path = folder + "/catalogue.zaf";
    const std::string original = OnDisk(path);
    PickInProjectTab("catalogue.zaf");
    FileGeneral& page = GeneralPage();
    const std::string title = Text(page, FileGeneral::IDC_TITLE);
    Append(page, FileGeneral::IDC_TITLE, "X");
    const std::string once =
        Replaced(original, "Title=\"" + title + "\"", "Title=\"" + title + "X\"");
    EXPECT_TRUE(HoldsExactly(path, once));

    // Opened afterwards, the file shows the title; the page now edits the opened document.
    Open(path);
    ASSERT_NE(document, nullptr);
    QApplication::processEvents();
    Append(page, FileGeneral::IDC_TITLE, "Y");
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(HoldsExactly(path, once));
    SaveActive();
    EXPECT_TRUE(HoldsExactly(
        path, Replaced(original, "Title=\"" + title + "\"", "Title=\"" + title + "XY\"")));
    CloseActive();
}

}  // namespace
