// The bean choosers offscreen: the archive file dialog and the bean list (dialog 103), answered
// by the modal script, on a running machine. Each case runs in a process of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "beanlink_test_support.h"
#include "handlers/beanlink/bean_choosers.h"
#include "handlers/beanlink/bean_handler_info.h"
#include "handlers/beanlink/bean_registry.h"
#include "handlers/beanlink/beanlink_module.h"
#include "handlers/beanlink/beanlink_resources.h"
#include "platform/afx/dialog.h"
#include "platform/gui_test_env.h"
#include "platform/registry/registry.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/message_box.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"
#include "support/corvane_home.h"

namespace beanlink {
namespace {

// SetUp gives this path to the environment, while the helpers read and delete the subkey below it.
// The second literal repeats the first, so a change to one must be made in the other.
constexpr char kSettingsPath[] = "Software\\Corvane\\BeanChooserTest";
constexpr char kBeanSettings[] = "Software\\Corvane\\BeanChooserTest\\Bean Handler";

// The cast is unchecked, so this fits just those requests whose object is a CDialog, as in the
// ExpectDialog callbacks.
HWND DialogOf(const corvane::modal::Request& request) {
    return static_cast<CDialog*>(request.object)->m_hWnd;
}

// Reads the rows through list box messages and sorts them, so a comparison does not depend on the
// order the dialog shows. Equal rows are kept, which lets a test see one name twice.
std::vector<std::string> Rows(HWND dialog) {
    std::vector<std::string> rows;
    const LRESULT count = SendDlgItemMessage(dialog, kIdcBeanList, LB_GETCOUNT, 0, 0);
    for (LRESULT n = 0; n < count; ++n) {
        char text[512] = {};
        SendDlgItemMessage(dialog, kIdcBeanList, LB_GETTEXT, static_cast<WPARAM>(n),
                           reinterpret_cast<LPARAM>(text));
        rows.push_back(text);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string ItemText(HWND dialog, int id) {
    char text[512] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

std::string LastDir() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kBeanSettings, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return "<none>";
    }
    char value[1024] = {};
    // One byte is held back so that the zero fill still ends the text if the stored data fills the
    // buffer or has no terminator.
    DWORD size = sizeof value - 1;
    RegQueryValueExA(key, "LastDir", nullptr, nullptr, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    return value;
}

class BeanChooserJvmTest : public ::testing::Test {
protected:
    // The order matters: the class path is set before the machine starts, and the machine runs
    // before InitHandler. The bean path file and the settings key are removed first, because
    // content left by an earlier run would change the file and folder checks.
    void SetUp() override {
        corvane::test::GuiApp();
        corvane::modal::EnableScripting(
            [](const std::string& failure) { ADD_FAILURE() << failure; });
        std::remove(BeanPathFilePath().c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, kBeanSettings);
        environment_.m_settingsKey = CWideString(kSettingsPath);
        SetEnvironment(&environment_);
        // The archive list holds beans.jar; calls.jar is what the user adds.
        test::SetClassPath(test::TestJar("beans.jar"));
        ASSERT_NE(test::StartHostMachine(), nullptr);
        ASSERT_EQ(InitHandler(0), 1);
        list_ = new MetaObj::CAddObjectInfoList;
    }
    // The list goes back to the handler information, which frees it; the fixture deletes neither
    // the list nor its entries.
    void TearDown() override {
        corvane::modal::VerifyAndClear();
        HandlerInfo().FreeAddObjectList(list_);
        std::remove(BeanPathFilePath().c_str());
    }

    // SetEnvironment receives the address of this member, so it has to live as long as the test
    // body, not just as long as SetUp.
    MetaObj::CMetaObjectEnvironment environment_;
    MetaObj::CAddObjectInfoList* list_ = nullptr;
};

TEST_F(BeanChooserJvmTest, AddObjectsTakesEveryChosenBeanAndOffersTheBeanPathFile) {
    const std::string jars = BEANLINK_TEST_JARS;
    // The answers are queued before AddObjects, which runs its dialogs modally and returns after
    // the last one. They follow the order of appearance: archives, bean list, question about the
    // bean path file.
    corvane::modal::ExpectFileDialog({test::TestJar("calls.jar"), test::TestJar("twin_a.jar")});
    corvane::modal::ExpectDialog(kIddSelectBeans, [&](const corvane::modal::Request& request) {
        const HWND dialog = DialogOf(request);
        // Four rows come from calls.jar and one from twin_a.jar, 4 + 1 = 5. A name that occurs
        // once is shown without its package.
        EXPECT_EQ(Rows(dialog),
                  (std::vector<std::string>{"Bag", "Broken", "Calculator", "Timer", "Twin"}));
        EXPECT_EQ(ItemText(dialog, kIdcBeanCount), "Beans Found: 5");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK))) << "every row starts selected";
        // OK follows the selection: it is disabled with no row selected and enabled again
        // afterwards. Everything must be selected again before IDOK, since five entries are
        // expected in the list.
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kIdcDeselectAll, BN_CLICKED), 0);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kIdcSelectAll, BN_CLICKED), 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
        return IDOK;
    });
    corvane::modal::ExpectMessageBox("beanpaths.ini", IDYES);
    EXPECT_EQ(HandlerInfo().AddObjects(nullptr, list_), 1);
    ASSERT_EQ(list_->size(), 5u);
    std::vector<std::string> identities;
    for (const MetaObj::CAddObjectInfo* info : *list_) {
        identities.push_back(info->m_identity.GetFullText());
        EXPECT_EQ(info->m_largeIcon, HandlerInfo().GetLargeIcon());
        EXPECT_NE(info->m_largeIcon, nullptr);
    }
    EXPECT_NE(std::find(identities.begin(), identities.end(), "JAVABEAN://com.acme.Twin"),
              identities.end());
    EXPECT_EQ(BeanRegistry().FindArchive("com.acme.calls.Timer"), test::TestJar("calls.jar"));
    // Both archives were missing from the list and are appended; the folder is remembered.
    const std::string file = corvane::test::ReadFile(BeanPathFilePath());
    EXPECT_NE(file.find(test::TestJar("calls.jar")), std::string::npos) << file;
    EXPECT_NE(file.find(test::TestJar("twin_a.jar")), std::string::npos) << file;
    // SetUp deleted the key, so this value was written by AddObjects. InitialArchiveFolder then
    // returns the remembered folder.
    EXPECT_EQ(LastDir(), jars);
    EXPECT_EQ(InitialArchiveFolder(), jars);
    const auto records = corvane::modal::Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().caption, "Select Java Bean(s)");
    EXPECT_EQ(records.back().caption, "CLASSPATH Settings");
}

TEST_F(BeanChooserJvmTest, CancelledDialogsAddNothing) {
    // With the first dialog cancelled no bean list is scripted. The second round gets as far as
    // the bean list and cancels there, so no question about the bean path file is scripted either.
    corvane::modal::ExpectFileDialog({}, IDCANCEL);
    EXPECT_EQ(HandlerInfo().AddObjects(nullptr, list_), 0);
    corvane::modal::ExpectFileDialog({test::TestJar("calls.jar")});
    corvane::modal::ExpectDialog(kIddSelectBeans, IDCANCEL);
    EXPECT_EQ(HandlerInfo().AddObjects(nullptr, list_), 0);
    EXPECT_TRUE(list_->empty());
    EXPECT_EQ(corvane::test::ReadFile(BeanPathFilePath()), "");
}

// More rows than any fixed buffer of selected rows: every one is taken.
TEST_F(BeanChooserJvmTest, EverySelectedRowIsTakenHoweverMany) {
    // The 70 copies of calls.jar hold four beans each, 70 * 4 = 280 rows. The same four classes
    // repeat in every copy, so the count also shows that rows are not merged by class name.
    const std::string folder = corvane::test::MakeTempDir("manybeans");
    std::vector<std::string> archives;
    for (int n = 0; n < 70; ++n) {
        const std::string path = folder + "/calls" + std::to_string(n) + ".jar";
        ASSERT_TRUE(
            corvane::test::WriteFile(path, corvane::test::ReadFile(test::TestJar("calls.jar"))));
        archives.push_back(path);
    }
    // The dialog is built directly from the archive paths, so no file dialog has to be scripted.
    CSelectBeansDlg dialog(&archives, list_, false, nullptr, nullptr);
    corvane::modal::ExpectDialog(kIddSelectBeans, [&](const corvane::modal::Request& request) {
        EXPECT_EQ(ItemText(DialogOf(request), kIdcBeanCount), "Beans Found: 280");
        return IDOK;
    });
    corvane::modal::ExpectMessageBox("beanpaths.ini", IDNO);
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_EQ(list_->size(), 280u);
    EXPECT_EQ(corvane::test::ReadFile(BeanPathFilePath()), "") << "the question was answered No";
}

TEST_F(BeanChooserJvmTest, BrowseChoosesOneBean) {
    corvane::modal::ExpectFileDialog({test::TestJar("calls.jar")});
    corvane::modal::ExpectDialog(kIddSelectBeans, [&](const corvane::modal::Request& request) {
        const HWND dialog = DialogOf(request);
        const HWND list = GetDlgItem(dialog, kIdcBeanList);
        // Without the extended style the list holds a single selection, which is what LB_SETCURSEL
        // works on.
        EXPECT_EQ(GetWindowLong(list, GWL_STYLE) & LBS_EXTENDEDSEL, 0);
        // The row is looked up by its whole text, with -1 starting the search at the top, so the
        // test does not rely on Timer's position.
        const LRESULT timer = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>("Timer"));
        EXPECT_GE(timer, 0);
        SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(timer), 0);
        return IDOK;
    });
    corvane::modal::ExpectMessageBox("beanpaths.ini", IDNO);
    CWideString identity(u"JAVABEAN://anything");
    EXPECT_EQ(HandlerInfo().BrowseForObject(nullptr, &identity), 1);
    EXPECT_STREQ(identity.GetNarrow(), "JAVABEAN://com.acme.calls.Timer");

    corvane::modal::ExpectFileDialog({}, IDCANCEL);
    // A cancelled browse returns 0 and leaves the identity of the previous choice in place.
    EXPECT_EQ(HandlerInfo().BrowseForObject(nullptr, &identity), 0);
    EXPECT_STREQ(identity.GetNarrow(), "JAVABEAN://com.acme.calls.Timer");
}

TEST_F(BeanChooserJvmTest, OneClassInTwoArchivesIsToldBySource) {
    corvane::modal::ExpectFileDialog({test::TestJar("twin_a.jar"), test::TestJar("twin_b.jar")});
    corvane::modal::ExpectDialog(kIddSelectBeans, [&](const corvane::modal::Request& request) {
        // Both archives hold com.acme.Twin. With the short name occurring twice, the rows add the
        // full class name in parentheses, and both stay in the list.
        EXPECT_EQ(Rows(DialogOf(request)),
                  (std::vector<std::string>{"Twin (com.acme.Twin)", "Twin (com.acme.Twin)"}));
        return IDCANCEL;
    });
    EXPECT_EQ(HandlerInfo().AddObjects(nullptr, list_), 0);
}

TEST_F(BeanChooserJvmTest, ArchiveDialogStartsInTheFirstFolderOfTheClassPath) {
    const std::string folder = corvane::test::MakeTempDir("beanstart");
    // The first entry does not exist and the second is a file, so the third is the first real
    // folder. With an archive alone the answer is ".". No folder is remembered here, because SetUp
    // deleted the settings key.
    test::SetClassPath("/no/such/folder:" + test::TestJar("beans.jar") + ":" + folder);
    EXPECT_EQ(InitialArchiveFolder(), folder);
    test::SetClassPath(test::TestJar("beans.jar"));
    EXPECT_EQ(InitialArchiveFolder(), ".");
}

}  // namespace
}  // namespace beanlink
