// The Preferences sheet's Objects page on real folders and the test's own registry: the
// toolbar's state, the folder chooser, duplicates as the file system compares names, and the
// object path written in list order.

#include "studio/dialogs/options_object_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/registry/registry.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "support/corvane_home.h"

namespace dlg = corvane::dialogs;
namespace modal = corvane::modal;
using O = COptionsObjectPage;

namespace {

class OptionsObjectPage : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        RegisterRegistryStrings();
        dlg::RegisterDialogs();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        root = corvane::test::MakeTempDir("objects");
        // "Lib" and "lib" are two folders only where names are case-sensitive. create_directory
        // does not throw for a folder that exists, so elsewhere the second call would quietly do
        // nothing.
        for (const char* name : {"a", "b", "c", "Lib", "lib"})
            std::filesystem::create_directory(root + "/" + name);
    }
    std::string Folder(const char* name) const { return root + "/" + name; }
    void StorePaths(const std::vector<std::string>& paths) {
        // Values are numbered from 1 in list order: {a, b, c} becomes Path1, Path2 and Path3.
        CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
        for (size_t i = 0; i < paths.size(); ++i)
            ASSERT_TRUE(profile.SetString("ObjectPath", ("Path" + std::to_string(i + 1)).c_str(),
                                          paths[i].c_str()));
    }
    static std::vector<std::string> StoredPaths() {
        std::vector<std::string> paths;
        CUserRegistryProfile profile(IDS_REG_CONFIGURATION_KEY);
        // Counts up until a number is missing, so entries behind a gap would not be seen. A
        // leftover behind a shortened list would be: after {a, b, c} is cut to {a, c}, a remaining
        // Path3 would come back as a third entry.
        for (int i = 1;; ++i) {
            CString path;
            if (!profile.GetString("ObjectPath", ("Path" + std::to_string(i)).c_str(), "", path))
                return paths;
            paths.emplace_back(path.GetString());
        }
    }
    // Runs the sheet with the Objects page shown.
    static BOOL RunObjects(std::function<int(O&)> act) {
        modal::Expectation expectation;
        expectation.kind = modal::Kind::kDialog;
        expectation.pattern = "Preferences";
        expectation.answer.callback = [act](const modal::Request& request) {
            auto& sheet = *static_cast<CPropertySheet*>(request.object);
            // Objects is taken to be the last tab. The cast below is unchecked, so a page added
            // behind it would be treated as the wrong type.
            const int last = sheet.GetPageCount() - 1;
            EXPECT_TRUE(sheet.SetActivePage(last));
            // Lets the page finish its layout before Click asks for button rectangles.
            QApplication::processEvents();
            return act(*static_cast<O*>(sheet.GetPage(last)));
        };
        modal::Expect(expectation);
        return corvane::shell::Dialogs().runOptions(nullptr);
    }
    // Announces the next folder chooser and its answer, so it must come before the click that
    // opens it. The folder is handed over even with IDCANCEL, which lets a test see that a
    // cancelled choice is ignored.
    static void ExpectFolder(const std::string& folder, int result = IDOK) {
        modal::Expectation expectation;
        expectation.kind = modal::Kind::kFolderDialog;
        expectation.pattern = "Select Object Path Directory";
        expectation.answer.result = result;
        expectation.answer.paths = {folder};
        modal::Expect(expectation);
    }
    // A click on a toolbar button, as the user makes it.
    static void Click(O& page, UINT command) {
        // Goes from command to index to rectangle, then to the Qt widget at the centre of that
        // rectangle. The real mouse event takes the button's own path, so a disabled button does
        // not act on it.
        CToolBarCtrl& bar = page.ToolBar();
        CRect rect;
        ASSERT_TRUE(bar.GetItemRect(bar.CommandToIndex(command), &rect));
        QWidget* button = bar.GetWidget()->childAt(rect.CenterPoint().x, rect.CenterPoint().y);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        QApplication::processEvents();
    }
    static std::vector<std::string> Listed(O& page) {
        std::vector<std::string> texts;
        for (int i = 0; i < page.PathList().GetItemCount(); ++i)
            texts.emplace_back(page.PathList().GetItemText(i, 0).GetString());
        return texts;
    }
    // Selects the item and then sends the page the NM_CLICK that a user's click would bring, since
    // changing the state alone is not a click.
    static void Select(O& page, int item) {
        page.PathList().SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED,
                                     LVIS_SELECTED | LVIS_FOCUSED);
        // The notification codes are negative numbers, hence the cast to the unsigned field.
        NMHDR click{page.PathList().m_hWnd, O::IDC_PATHS, static_cast<UINT>(NM_CLICK)};
        page.SendMessage(WM_NOTIFY, O::IDC_PATHS, reinterpret_cast<LPARAM>(&click));
    }
    // Remove, up, down: enabled or not.
    static std::vector<bool> Buttons(O& page) {
        CToolBarCtrl& bar = page.ToolBar();
        // Insert must be enabled in every state, so it is checked on each call and left out of the
        // result.
        EXPECT_TRUE(bar.IsButtonEnabled(ID_INSERT_PATH));
        return {bar.IsButtonEnabled(ID_REMOVE_PATH) != FALSE,
                bar.IsButtonEnabled(ID_PATH_UP) != FALSE,
                bar.IsButtonEnabled(ID_PATH_DOWN) != FALSE};
    }

    std::string root;
};

TEST_F(OptionsObjectPage, ToolbarFollowsTheSelection) {
    EXPECT_FALSE(RunObjects([](O& page) {
        EXPECT_TRUE(Listed(page).empty());
        EXPECT_EQ(Buttons(page), (std::vector<bool>{false, false, false}));
        const std::pair<UINT, const char*> tips[] = {
            {ID_INSERT_PATH, "Insert a path"},
            {ID_REMOVE_PATH, "Remove selected path"},
            {ID_PATH_UP, "Move selected path up in priority"},
            {ID_PATH_DOWN, "Move selected path down in priority"}};
        for (const auto& [command, text] : tips) {
            CRect rect;
            page.ToolBar().GetItemRect(page.ToolBar().CommandToIndex(command), &rect);
            QWidget* button =
                page.ToolBar().GetWidget()->childAt(rect.CenterPoint().x, rect.CenterPoint().y);
            if (button == nullptr) {
                ADD_FAILURE() << "no button " << command;
                continue;
            }
            // The help event is sent straight to the button, so no hovering time has to pass.
            QHelpEvent help(QEvent::ToolTip, button->rect().center(),
                            button->mapToGlobal(button->rect().center()));
            QApplication::sendEvent(button, &help);
            EXPECT_EQ(QToolTip::text().toStdString(), text);
            // Hidden so that the next round cannot read this button's text as its own.
            QToolTip::hideText();
        }
        return IDCANCEL;
    }));
    // Stored before the sheet opens, because the page takes its list from the registry.
    StorePaths({Folder("a"), Folder("b"), Folder("c")});
    EXPECT_TRUE(RunObjects([&](O& page) {
        EXPECT_EQ(Listed(page), (std::vector<std::string>{Folder("a"), Folder("b"), Folder("c")}));
        // Having entries is not enough: with none selected, all three buttons stay disabled.
        EXPECT_EQ(Buttons(page), (std::vector<bool>{false, false, false}));
        Select(page, 2);
        // Item 2 is the last of three, so it can move up but not down.
        EXPECT_EQ(Buttons(page), (std::vector<bool>{true, true, false}));
        Click(page, ID_PATH_UP);
        EXPECT_EQ(Listed(page), (std::vector<std::string>{Folder("a"), Folder("c"), Folder("b")}));
        // The selection went along with the moved folder, now at index 1 with a neighbour on
        // either side, so both directions are open.
        EXPECT_EQ(Buttons(page), (std::vector<bool>{true, true, true}));
        // Index 2 now holds "b". Removing it leaves no item selected, which disables the three
        // buttons again.
        Select(page, 2);
        Click(page, ID_REMOVE_PATH);
        EXPECT_EQ(page.PathList().GetNextItem(-1, LVNI_SELECTED), -1);
        EXPECT_EQ(Buttons(page), (std::vector<bool>{false, false, false}));
        return IDOK;
    }));
    EXPECT_EQ(StoredPaths(), (std::vector<std::string>{Folder("a"), Folder("c")}));
}

TEST_F(OptionsObjectPage, InsertedFoldersAndDuplicatesAsTheFileSystemNamesThem) {
    StorePaths({Folder("Lib")});
    EXPECT_TRUE(RunObjects([&](O& page) {
        // "lib" is another folder than "Lib" on Linux: added without a word.
        ExpectFolder(Folder("lib"));
        Click(page, ID_INSERT_PATH);
        // The same folder again is refused.
        ExpectFolder(Folder("Lib"));
        // The chooser comes first and the message after it, and both are announced before the
        // click that sets them off.
        modal::ExpectMessageBox("This folder is already in your object path", IDOK);
        Click(page, ID_INSERT_PATH);
        // Cancel in the chooser changes nothing.
        ExpectFolder(Folder("a"), IDCANCEL);
        Click(page, ID_INSERT_PATH);
        // A folder that does not exist is added only when the user says so.
        ExpectFolder(Folder("gone"));
        modal::ExpectMessageBox("The specified path does not exist.", IDNO);
        // Answering no must leave the list alone. Had "gone" been added here, the next attempt
        // would meet the duplicate message instead of this question.
        Click(page, ID_INSERT_PATH);
        ExpectFolder(Folder("gone"));
        modal::ExpectMessageBox("The specified path does not exist.", IDYES);
        Click(page, ID_INSERT_PATH);
        EXPECT_EQ(Listed(page),
                  (std::vector<std::string>{Folder("Lib"), Folder("lib"), Folder("gone")}));
        // New folders go to the end and become the selection: "gone" is at index 2, the last
        // place, so Down is disabled.
        EXPECT_EQ(page.PathList().GetNextItem(-1, LVNI_SELECTED), 2) << "the added item";
        EXPECT_EQ(Buttons(page), (std::vector<bool>{true, true, false}));
        return IDOK;
    }));
    // Fails if a chooser or message announced above did not appear.
    EXPECT_TRUE(modal::VerifyAndClear());
    // The folder accepted with yes is stored like the others although it does not exist.
    EXPECT_EQ(StoredPaths(),
              (std::vector<std::string>{Folder("Lib"), Folder("lib"), Folder("gone")}));
}

TEST_F(OptionsObjectPage, DoubleClickReplacesTheFolder) {
    StorePaths({Folder("a"), Folder("b")});
    EXPECT_TRUE(RunObjects([&](O& page) {
        // The double-click below acts on this item, at index 1.
        Select(page, 1);
        NMHDR twice{page.PathList().m_hWnd, O::IDC_PATHS, static_cast<UINT>(NM_DBLCLK)};
        // The item's own folder counts as a duplicate.
        ExpectFolder(Folder("b"));
        modal::ExpectMessageBox("This folder is already in your object path", IDOK);
        // The refusal leaves "b" in place and still selected, so the same notification can be sent
        // again.
        page.SendMessage(WM_NOTIFY, O::IDC_PATHS, reinterpret_cast<LPARAM>(&twice));
        ExpectFolder(Folder("c"));
        page.SendMessage(WM_NOTIFY, O::IDC_PATHS, reinterpret_cast<LPARAM>(&twice));
        // "c" takes the place of "b" at index 1 and is not appended, so the order of the object
        // path is kept.
        EXPECT_EQ(Listed(page), (std::vector<std::string>{Folder("a"), Folder("c")}));
        return IDOK;
    }));
    EXPECT_EQ(StoredPaths(), (std::vector<std::string>{Folder("a"), Folder("c")}));
}

}  // namespace
