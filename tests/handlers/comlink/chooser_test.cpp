// The object chooser as a user meets it (offscreen, scripted): the rows it lists, the filter, the
// details of a selection, what OK hands back, and the registration of a server file.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "built_paths.h"
#include "comlink_test_support.h"
#include "handlers/comlink/com_handler_info.h"
#include "handlers/comlink/com_object_chooser.h"
#include "metaobj/handler_loader.h"
#include "platform/afx/animate_ctrl.h"
#include "platform/afx/dialog.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/list_box_control.h"
#include "platform/win32/messages.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_api.h"
#include "support/corvane_home.h"

namespace comlink_test {
namespace {

using comlink::kIdcObjectList;

// The environment is given this parent path, while the tests read and write the "COM Handler" key
// below it. Both constants must keep the same prefix, or a value seeded by a test would land where
// the chooser does not look.
const char kSettingsPath[] = "Software\\Corvane\\ObjectHandlers";
const char kSettingsKey[] = "Software\\Corvane\\ObjectHandlers\\COM Handler";
// Used as a subkey name below a class's "Implemented Categories" key, so the braces belong to the
// text.
const std::string kProgrammable = "{40FC6ED5-2438-11CF-A3DB-080036F12502}";

// The cast is unchecked, so the request must be one whose object is a CDialog.
HWND DialogOf(const corvane::modal::Request& request) {
    return static_cast<CDialog*>(request.object)->m_hWnd;
}

// Text beyond 511 characters is cut, since the last byte is kept for the terminator. The buffer
// starts zeroed, so an item that yields nothing gives an empty string.
std::string ItemText(HWND dialog, int id) {
    char text[512] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// Returns the rows in the order the list box shows them. An error count of -1 gives no rows,
// because the loop never starts.
std::vector<std::string> Rows(HWND dialog) {
    std::vector<std::string> rows;
    const LRESULT count = SendDlgItemMessage(dialog, kIdcObjectList, LB_GETCOUNT, 0, 0);
    for (LRESULT n = 0; n < count; ++n) {
        char text[512] = {};
        // LB_GETTEXT takes no buffer size, so each row has to fit the 512 bytes together with its
        // terminator.
        SendDlgItemMessage(dialog, kIdcObjectList, LB_GETTEXT, static_cast<WPARAM>(n),
                           reinterpret_cast<LPARAM>(text));
        rows.push_back(text);
    }
    return rows;
}

// Takes a copy, so the caller's rows keep their order. Sorting both sides of a comparison makes it
// independent of the list's order, yet repeated rows still have to occur equally often.
std::vector<std::string> Sorted(std::vector<std::string> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Selects the rows as a user's clicks would, one selection change after another.
void Select(HWND dialog, const std::vector<std::string>& rows) {
    // Index -1 with FALSE clears the whole multiple selection, so each call replaces the previous
    // selection instead of adding to it.
    SendDlgItemMessage(dialog, kIdcObjectList, LB_SETSEL, FALSE, static_cast<LPARAM>(-1));
    const std::vector<std::string> shown = Rows(dialog);
    for (const std::string& row : rows) {
        // Finds the first row with that text. "Comlink Test Widget" occurs twice in the list, so
        // tests that need one particular row name the one with the version.
        const auto at = std::find(shown.begin(), shown.end(), row);
        // A missing row ends only this helper, before the notification below is sent. The calling
        // test continues with its own checks.
        ASSERT_NE(at, shown.end()) << row;
        SendDlgItemMessage(dialog, kIdcObjectList, LB_SETSEL, TRUE, at - shown.begin());
    }
    // LB_SETSEL does not notify the parent, so the change is announced by hand. It goes out once,
    // after the last row is selected, and the dialog then sees the complete selection.
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(kIdcObjectList, LBN_SELCHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, kIdcObjectList)));
}

// Runs the real chooser against scripted answers. A test seeds the registry, then calls Choose,
// which queues the expected dialogs and enters HandlerInfo().AddObjects; the test's callback
// inspects the open dialog and returns the button that closes it. Chosen objects arrive in m_list,
// which the fixture frees unless the test has already done so and set it to null.
class ChooserTest : public ComlinkTest {
protected:
    void SetUp() override {
        ComlinkTest::SetUp();
        // Failures in the dialog script are reported as ordinary test failures; they do not stop
        // the running test.
        corvane::modal::EnableScripting(
            [](const std::string& failure) { ADD_FAILURE() << failure; });
        m_environment.m_settingsKey = CWideString(kSettingsPath);
        // Only the address is handed over, so the settings path is filled in first and
        // m_environment has to stay alive until TearDown takes the address back.
        comlink::SetEnvironment(&m_environment);
    }
    void TearDown() override {
        corvane::modal::VerifyAndClear();
        // Withdraws the pointer before the fixture, and m_environment with it, is destroyed.
        comlink::SetEnvironment(nullptr);
        // Runs for every test, including those that never opened the chooser and those that freed
        // the list themselves; m_list is null in both cases.
        comlink::HandlerInfo().FreeAddObjectList(m_list);
    }

    static void SetSetting(const char* name, DWORD value) {
        HKEY key = nullptr;
        // Opens the key when it already exists, so a test can call this repeatedly to overwrite a
        // value.
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key), ERROR_SUCCESS);
        RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        RegCloseKey(key);
    }
    // Returns 0xDEAD both when the key is absent and when only the value is, since a failed query
    // leaves the initial value in place. Tests use that number as "nothing was written".
    static DWORD Setting(const char* name) {
        HKEY key = nullptr;
        if (RegOpenKeyA(HKEY_CURRENT_USER, kSettingsKey, &key) != ERROR_SUCCESS) {
            return 0xDEAD;
        }
        DWORD value = 0xDEAD;
        DWORD size = sizeof value;
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<LPBYTE>(&value), &size);
        RegCloseKey(key);
        return value;
    }

    // Runs the chooser; `look` sees the dialog once its list is filled and answers it. A message
    // box pattern, when given, is expected after the dialog with its answer.
    int32_t Choose(std::function<int(HWND)> look, const char* question = nullptr, int answer = 0) {
        // The expectations are queued before AddObjects starts, because that call returns only
        // once the dialog has been answered. For the same reason the callback may capture look by
        // reference.
        corvane::modal::ExpectDialog(
            comlink::kIddSelectObject, [&](const corvane::modal::Request& request) {
                const HWND dialog = DialogOf(request);
                // The dialog opens with its list disabled while the search is pending. Reading the
                // rows at this point could see an unfilled list, so the callback waits until the
                // list is enabled.
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kIdcObjectList)))
                    << "busy until the search ran";
                EXPECT_TRUE(corvane::test::WaitFor(
                    [&] { return IsWindowEnabled(GetDlgItem(dialog, kIdcObjectList)) != FALSE; }));
                // The value returned by look becomes the dialog's result, so a test ends its
                // callback with IDOK or IDCANCEL.
                return look(dialog);
            });
        if (question != nullptr) {
            corvane::modal::ExpectMessageBox(question, answer);
        }
        // Created on first use and passed in again by later calls. A test that wants a fresh list
        // frees the old one and sets m_list to null.
        if (m_list == nullptr) {
            m_list = new MetaObj::CAddObjectInfoList;
        }
        return comlink::HandlerInfo().AddObjects(nullptr, m_list);
    }

    MetaObj::CMetaObjectEnvironment m_environment;
    // Owned by the fixture and released through FreeAddObjectList, not by a plain delete, because
    // its entries have to go as well.
    MetaObj::CAddObjectInfoList* m_list = nullptr;
};

TEST_F(ChooserTest, ListsTheProgrammableCategoryOrEveryClass) {
    // The old widget is treated as the widget and is programmable by category.
    ASSERT_TRUE(SetDefault(
        "CLSID\\" + GuidString(kOldWidgetClass) + "\\Implemented Categories\\" + kProgrammable,
        ""));
    // One class gives three rows, two of them with the same text. Both are listed here so that
    // losing one of them fails the comparison.
    const std::vector<std::string> widgetRows = {"Comlink Test Widget", "Comlink Test Widget",
                                                 "Comlink Test Widget  (Version 2.0)"};
    std::vector<std::string> categoryRows = widgetRows;
    categoryRows.push_back("Comlink Calls");
    // Four more rows join the four of the category, which makes the eight that the filter test
    // also counts.
    std::vector<std::string> allRows = categoryRows;
    allRows.insert(allRows.end(), {"Comlink Bare Object", "Comlink Test Gadget",
                                   "Comlink Test Gadget", "Comlink Test Gadget  (Version 2.0)"});

    EXPECT_EQ(Choose([&](HWND dialog) {
                  EXPECT_EQ(IsDlgButtonChecked(dialog, comlink::kIdcShowAll), BST_UNCHECKED);
                  EXPECT_EQ(Sorted(Rows(dialog)), Sorted(categoryRows));
                  EXPECT_EQ(ItemText(dialog, comlink::kIdcCount), "Objects Found: 4");
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK))) << "nothing selected";
                  // The check box switches to every registered class and back.
                  CheckDlgButton(dialog, comlink::kIdcShowAll, BST_CHECKED);
                  // CheckDlgButton changes only the box's state. The click has to be sent
                  // separately to make the dialog fill its list again.
                  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(comlink::kIdcShowAll, BN_CLICKED), 0);
                  EXPECT_EQ(Sorted(Rows(dialog)), Sorted(allRows));
                  return IDCANCEL;
              }),
              0);
    EXPECT_EQ(Setting("ShowAllObjects"), 0xDEADu) << "Cancel writes nothing";

    // Without any class of the category the programmable classes of the registry are listed.
    ASSERT_EQ(RegDeleteKeyA(
                  HKEY_CLASSES_ROOT,
                  ("CLSID\\" + GuidString(kOldWidgetClass) + "\\Implemented Categories").c_str()),
              ERROR_SUCCESS);
    // Both classes must lose their category. If one stayed in it, the category list would not be
    // empty and the fallback to programmable classes would not be reached.
    ASSERT_EQ(
        RegDeleteKeyA(HKEY_CLASSES_ROOT,
                      "CLSID\\{6A1D0006-51C3-4E0B-9A11-206170000006}\\Implemented Categories"),
        ERROR_SUCCESS);
    // The second dialog must open with the box checked, which shows that the stored switch is
    // read. Unchecking it then leads to the fallback list.
    SetSetting("ShowAllObjects", 1);
    EXPECT_EQ(Choose([&](HWND dialog) {
                  EXPECT_EQ(IsDlgButtonChecked(dialog, comlink::kIdcShowAll), BST_CHECKED);
                  EXPECT_EQ(Sorted(Rows(dialog)), Sorted(allRows));
                  CheckDlgButton(dialog, comlink::kIdcShowAll, BST_UNCHECKED);
                  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(comlink::kIdcShowAll, BN_CLICKED), 0);
                  // Six rows remain: three of the widget and three of the gadget. "Comlink Calls"
                  // was listed through its category alone and drops out, as does the bare object.
                  std::vector<std::string> programmable = widgetRows;
                  programmable.insert(programmable.end(),
                                      {"Comlink Test Gadget", "Comlink Test Gadget",
                                       "Comlink Test Gadget  (Version 2.0)"});
                  EXPECT_EQ(Sorted(Rows(dialog)), Sorted(programmable));
                  return IDCANCEL;
              }),
              0);
}

TEST_F(ChooserTest, TreatAsChainsEndAtTheirClassAndNeverLoop) {
    const CLSID first = {0x6A1D0051, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0, 0, 0x51}};
    const CLSID second = {0x6A1D0052, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0, 0, 0x52}};
    const CLSID self = {0x6A1D0053, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0, 0, 0x53}};
    const CLSID bad = {0x6A1D0054, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0, 0, 0x54}};
    // Sets up a loop of two classes, first to second through TreatAs and back through AutoTreatAs,
    // then a class that points at itself and one whose target is no identifier. Following any of
    // these must end without a row.
    ASSERT_TRUE(SetDefault("CLSID\\" + GuidString(first) + "\\TreatAs", GuidString(second)));
    ASSERT_TRUE(SetDefault("CLSID\\" + GuidString(second) + "\\AutoTreatAs", GuidString(first)));
    ASSERT_TRUE(SetDefault("CLSID\\" + GuidString(self) + "\\TreatAs", GuidString(self)));
    ASSERT_TRUE(SetDefault("CLSID\\" + GuidString(bad) + "\\TreatAs", "not a class"));
    // Shared by all the calls, since AppendClassEntries adds to what is there. One stray row from
    // any of the four classes would make the check below fail.
    std::vector<comlink::ChooserEntry> entries;
    for (const CLSID& clsid : {first, second, self, bad}) {
        comlink::AppendClassEntries(clsid, false, entries);
    }
    EXPECT_TRUE(entries.empty());
    // The old widget stands for the widget: its rows are the widget's.
    comlink::AppendClassEntries(kOldWidgetClass, true, entries);
    ASSERT_EQ(entries.size(), 3u);
    // The identity names the widget's class although the old widget was asked for, so the chain is
    // followed before the rows are built.
    EXPECT_EQ(entries[0].identity, std::string("COM://") + kWidgetClassText);
    EXPECT_EQ(Narrow(entries[0].displayName), "Comlink Test Widget");
    EXPECT_EQ(entries[0].programmable, 1);
    // A class whose name has "&" shows "_" in its place; without any name its identifier.
    const CLSID named = {0x6A1D0055, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0, 0, 0x55}};
    const CLSID nameless = {0x6A1D0056, 0x51C3, 0x4E0B, {0x9A, 0x11, 0x20, 0x61, 0x70, 0, 0, 0x56}};
    ASSERT_TRUE(SetDefault("CLSID\\" + GuidString(named), "Salt & Pepper"));
    ASSERT_TRUE(SetDefault("CLSID\\" + GuidString(nameless) + "\\Programmable", ""));
    // Drops the widget's three rows so that the indexes below start at the newly added classes.
    entries.clear();
    comlink::AppendClassEntries(named, false, entries);
    comlink::AppendClassEntries(nameless, false, entries);
    comlink::AppendClassEntries(named, false, entries);  // listed already
    // Three calls leave two entries, because the repeated class is recognised and skipped.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(Narrow(entries[0].displayName), "Salt _ Pepper");
    EXPECT_EQ(entries[0].programmable, 0);
    EXPECT_EQ(Narrow(entries[1].displayName), GuidString(nameless));
    // The "Programmable" subkey alone is enough: it was written with an empty value, and the class
    // named "Salt & Pepper", which lacks the key, gets 0 above.
    EXPECT_EQ(entries[1].programmable, 1);
}

TEST_F(ChooserTest, TheFilterNarrowsTheRowsIgnoringCase) {
    // Starts from all eight rows; the expected numbers below depend on that.
    SetSetting("ShowAllObjects", 1);
    Choose([&](HWND dialog) {
        const struct {
            const char* filter;
            // "GADG" finds the three gadget rows despite its capitals, and "comlink" occurs in all
            // eight. The empty filter comes last to show that the rows return after a filter that
            // matched nothing.
            size_t rows;
        } cases[] = {{"GADG", 3}, {"widget", 3}, {"comlink", 8}, {"no such thing", 0}, {"", 8}};
        for (const auto& c : cases) {
            SetDlgItemText(dialog, comlink::kIdcFilter, c.filter);
            // SendMessage returns after the dialog has handled the change, so the rows can be read
            // straight away.
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(comlink::kIdcFilter, EN_CHANGE), 0);
            EXPECT_EQ(Rows(dialog).size(), c.rows) << c.filter;
            EXPECT_EQ(ItemText(dialog, comlink::kIdcCount),
                      "Objects Found: " + std::to_string(c.rows))
                << c.filter;
            // Filtering leaves nothing selected, so OK is disabled even when rows remain.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK))) << c.filter;
        }
        return IDCANCEL;
    });
}

TEST_F(ChooserTest, TheDetailsDescribeTheSelection) {
    // A class without server or type library of its own.
    ASSERT_TRUE(SetDefault("CLSID\\{6A1D0099-51C3-4E0B-9A11-206170000099}", "Lonely Class"));
    SetSetting("ShowAllObjects", 1);
    Choose([&](HWND dialog) {
        Select(dialog, {"Comlink Test Widget  (Version 2.0)"});
        EXPECT_EQ(ItemText(dialog, comlink::kIdcStatus), "This object is programmable.");
        EXPECT_EQ(ItemText(dialog, comlink::kIdcTypeLibrary), "ComlinkTestLibrary 2.0");
        EXPECT_EQ(ItemText(dialog, comlink::kIdcProgIdLabel), "Program Identifier:");
        EXPECT_EQ(ItemText(dialog, comlink::kIdcProgId), "Comlink.Widget.1");
        EXPECT_NE(SendDlgItemMessage(dialog, comlink::kIdcIcon, STM_GETICON, 0, 0), 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));

        // Replaces the widget, so the type library shown for it must give way to the text for a
        // class without one.
        Select(dialog, {"Lonely Class"});
        EXPECT_EQ(ItemText(dialog, comlink::kIdcStatus),
                  "This object is not registered as programmable and may not respond correctly, "
                  "or at all.");
        EXPECT_EQ(ItemText(dialog, comlink::kIdcTypeLibrary), "No Type Library");

        // Covers the three outcomes for several rows: all programmable, mixed, and none. "Comlink
        // Calls" counts as not programmable here although the first test finds it through its
        // category, so being in the category does not decide this text.
        const struct {
            std::vector<std::string> rows;
            const char* status;
        } cases[] = {
            {{"Comlink Test Widget  (Version 2.0)", "Comlink Test Gadget  (Version 2.0)"},
             "All selected objects are programmable."},
            {{"Comlink Test Widget  (Version 2.0)", "Comlink Bare Object"},
             "The selection contains some objects that are programmable and some that are not."},
            {{"Comlink Calls", "Lonely Class"},
             "The selection contains objects that are not registered as programmable.  These "
             "objects may not respond correctly."},
        };
        for (const auto& c : cases) {
            Select(dialog, c.rows);
            EXPECT_EQ(ItemText(dialog, comlink::kIdcStatus), c.status);
        }
        return IDCANCEL;
    });
}

TEST_F(ChooserTest, OkHandsBackTheChosenObjectsAndRemembersTheSwitch) {
    // Puts the widget into the category, so its rows are still there to select after the callback
    // switches to the shorter list.
    ASSERT_TRUE(SetDefault(m_widgetKey + "\\Implemented Categories\\" + kProgrammable, ""));
    // With GenerateCLSID 0 the identity carries the program identifier, with 1 the class
    // identifier without braces. Answering No keeps just the chosen object; Yes adds two
    // referenced ones, which makes three.
    const struct {
        DWORD generateClsid;
        int answer;  // to the question about referenced objects
        const char* identity;
        size_t objects;
    } cases[] = {
        {0, IDNO, "COM://Comlink.Widget.1", 1},
        {1, IDYES, "COM://6A1D0001-51C3-4E0B-9A11-206170000001", 3},
    };
    for (const auto& c : cases) {
        SetSetting("GenerateCLSID", c.generateClsid);
        // Set again in each round because OK stores 0. Without it the second round would start
        // with the value it is meant to prove was written.
        SetSetting("ShowAllObjects", 1);
        // The expected result is 1 in both rounds, although the list holds one object in the first
        // and three in the second, so it is not the number of objects.
        ASSERT_EQ(Choose(
                      [&](HWND dialog) {
                          CheckDlgButton(dialog, comlink::kIdcShowAll, BST_UNCHECKED);
                          SendMessage(dialog, WM_COMMAND,
                                      MAKEWPARAM(comlink::kIdcShowAll, BN_CLICKED), 0);
                          Select(dialog, {"Comlink Test Widget  (Version 2.0)"});
                          return IDOK;
                      },
                      "references to other objects", c.answer),
                  1);
        ASSERT_EQ(m_list->size(), c.objects) << c.generateClsid;
        // The chosen object comes first; the referenced ones follow from index 1.
        const MetaObj::CAddObjectInfo& chosen = *m_list->front();
        EXPECT_EQ(chosen.m_handlerName, "COM");
        EXPECT_EQ(chosen.m_identity.GetFullText(), c.identity);
        EXPECT_EQ(chosen.m_objectName, "Comlink Test Widget");
        EXPECT_EQ(chosen.m_groupName, "ComlinkTestLibrary 2.0");
        EXPECT_EQ(chosen.m_groupIdentity, "COM://6A1D0100-51C3-4E0B-9A11-206170000100?Group=True");
        EXPECT_NE(chosen.m_smallIcon, nullptr);
        EXPECT_NE(chosen.m_largeIcon, nullptr);
        EXPECT_EQ(Setting("ShowAllObjects"), 0u);
        if (c.objects > 1) {
            // The library's other co-class and its other dispatch interface.
            std::vector<std::string> names;
            for (size_t n = 1; n < m_list->size(); ++n) {
                names.push_back((*m_list)[n]->m_objectName);
                EXPECT_NE((*m_list)[n]->m_identity.GetFullText().find("?TypeLib="),
                          std::string::npos);
            }
            EXPECT_EQ(Sorted(names), (std::vector<std::string>{"Comlink Test Gadget", "IOther"}));
        }
        comlink::HandlerInfo().FreeAddObjectList(m_list);
        // Makes the next round's Choose create a new list and keeps TearDown from freeing this one
        // a second time.
        m_list = nullptr;
    }
}

// The entry carries the handler's own icons instead of icons extracted for a class. Freeing the
// list must leave these two intact, because the handler goes on handing them out.
TEST_F(ChooserTest, FreeingTheChoiceKeepsTheHandlersIcons) {
    const HANDLE small = comlink::HandlerInfo().GetSmallIcon();
    const HANDLE large = comlink::HandlerInfo().GetLargeIcon();
    ASSERT_NE(large, nullptr);
    m_list = new MetaObj::CAddObjectInfoList;
    auto* entry = new MetaObj::CAddObjectInfo;
    entry->m_smallIcon = small;
    entry->m_largeIcon = large;
    m_list->push_back(entry);
    comlink::HandlerInfo().FreeAddObjectList(m_list);
    m_list = nullptr;
    // Both handles must still lead to a picture after the entry that carried them is gone.
    EXPECT_FALSE(corvane::win::IconOf(static_cast<HICON>(large)).isNull());
    EXPECT_FALSE(corvane::win::IconOf(static_cast<HICON>(small)).isNull());
}

TEST_F(ChooserTest, ClassIconsComeFromTheRegistryOrTheServer) {
    const std::string folder = corvane::test::MakeTempDir("comlink_icons");
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(folder + "/blue.png")));
    // The number after the comma is the icon's index in the file. The gadget's toolbox entry below
    // is written without one, so both spellings are covered.
    ASSERT_TRUE(SetDefault(m_widgetKey + "\\DefaultIcon", folder + "/blue.png,0"));
    ASSERT_TRUE(SetDefault("CLSID\\" + GuidString(kGadgetClass) + "\\ToolboxBitmap32",
                           folder + "/blue.png"));
    ASSERT_TRUE(SetDefault("CLSID\\" + GuidString(kBareClass) + "\\DefaultIcon",
                           folder + "/missing.png,0"));
    // The widget and gadget take the blue file from the registry, while the bare class names a
    // missing file and falls back to its server's red icon. The old widget gets no icon even
    // though the chooser treats it as the widget, so this lookup does not follow that link.
    const struct {
        const char* what;
        CLSID clsid;
        bool found;
        QRgb colour;
    } cases[] = {
        {"default icon", kWidgetClass, true, qRgb(0, 0, 255)},
        {"toolbox picture", kGadgetClass, true, qRgb(0, 0, 255)},
        {"missing file: the server's icon", kBareClass, true, qRgb(255, 0, 0)},
        {"no server of its own", kOldWidgetClass, false, 0},
    };
    for (const auto& c : cases) {
        HICON large = nullptr;
        HICON small = nullptr;
        EXPECT_EQ(comlink::ExtractClassIcons(c.clsid, &large, &small), c.found) << c.what;
        if (c.found) {
            const QImage picture = corvane::win::IconOf(small).pixmap(16, 16).toImage();
            // Samples the middle of the 16 by 16 picture and masks off alpha: qRgb(0, 0, 255) is
            // 0xFF0000FF and is compared as 0x0000FF.
            EXPECT_EQ(picture.pixel(8, 8) & 0xFFFFFF, c.colour & 0xFFFFFF) << c.what;
            EXPECT_FALSE(corvane::win::IconOf(large).isNull()) << c.what;
        }
        // The icons belong to the caller, so each round destroys its pair.
        DestroyIcon(large);
        DestroyIcon(small);
    }
}

TEST_F(ChooserTest, AControlDoubleClickInTheAnimationPlaysItOnce) {
    Choose([&](HWND dialog) {
        const HWND animation = GetDlgItem(dialog, comlink::kIdcAnimation);
        RECT area{};
        GetWindowRect(animation, &area);
        // GetWindowRect answers in screen coordinates, but a mouse message carries client
        // coordinates of the window it is sent to. The centre is therefore converted for the
        // dialog.
        POINT inside{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
        ScreenToClient(dialog, &inside);
        // The two clicks that must do nothing come first; once the animation runs, they could no
        // longer be told apart from the one that started it.
        SendMessage(dialog, WM_LBUTTONDBLCLK, 0, MAKELPARAM(inside.x, inside.y));
        EXPECT_FALSE(SendMessage(animation, ACM_ISPLAYING, 0, 0)) << "without the control key";
        // 0x0008 is MK_CONTROL, the flag for a held control key. Moving 500 to the right leaves
        // the key correct and only the position wrong.
        SendMessage(dialog, WM_LBUTTONDBLCLK, 0x0008, MAKELPARAM(inside.x + 500, inside.y));
        EXPECT_FALSE(SendMessage(animation, ACM_ISPLAYING, 0, 0)) << "outside the animation";
        SendMessage(dialog, WM_LBUTTONDBLCLK, 0x0008, MAKELPARAM(inside.x, inside.y));
        EXPECT_TRUE(SendMessage(animation, ACM_ISPLAYING, 0, 0));
        return IDCANCEL;
    });
}

TEST_F(ChooserTest, BrowsingRegistersTheChosenServerModule) {
    // The test loads the server itself to call its unregister function directly, apart from
    // whatever the handler does with the module.
    void* server = dlopen(COMLINK_TEST_SERVER, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(server, nullptr);
    auto unregister =
        reinterpret_cast<DllUnregisterServerCall>(dlsym(server, "DllUnregisterServer"));
    ASSERT_NE(unregister, nullptr);
    const std::string folder = corvane::test::MakeTempDir("comlink_servers");
    ASSERT_TRUE(corvane::test::WriteFile(folder + "/server.exe", "MZ"));
    ASSERT_TRUE(corvane::test::WriteFile(folder + "/notes.dll", "no module"));
    const CWideString calls(u"COM://Comlink.Calls");
    const CWideString nothing(u"COM://Comlink.Nothing");
    // The results are -1 for a cancelled dialog, 1 when the wanted class is available after the
    // chosen file was registered, and 0 when a file was chosen but did not provide it.
    const struct {
        const char* what;
        std::vector<std::string> paths;
        int dialogResult;
        const CWideString* identity;
        int32_t result;
    } cases[] = {
        {"cancelled", {}, IDCANCEL, &calls, -1},
        {"an executable", {folder + "/server.exe"}, IDOK, &calls, 0},
        {"not a module", {folder + "/notes.dll"}, IDOK, &calls, 0},
        {"the server", {COMLINK_TEST_SERVER}, IDOK, &calls, 1},
        {"a class it does not serve", {COMLINK_TEST_SERVER}, IDOK, &nothing, 0},
    };
    for (const auto& c : cases) {
        // Each case starts unregistered. Otherwise a registration left by an earlier case could
        // make "an executable" or "not a module" appear to succeed.
        ASSERT_EQ(unregister(), S_OK);
        corvane::modal::ExpectFileDialog(c.paths, c.dialogResult);
        EXPECT_EQ(
            comlink::HandlerInfo().BrowseForObject(nullptr, const_cast<CWideString*>(c.identity)),
            c.result)
            << c.what;
    }
    const auto records = corvane::modal::Records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().caption, "Select COM Server");
    // Comes after the last call through unregister, which points into this module.
    dlclose(server);
}

}  // namespace
}  // namespace comlink_test
