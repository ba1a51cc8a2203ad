// The Preferences sheet's Text page over the real fontconfig and the test's own registry: the
// faces it lists, the entries it chooses for stored values, the preview drawn in each class's
// colour and font on the background, and what OK stores.

#include "studio/dialogs/options_text_page.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/registry/registry.h"
#include "platform/win32/gdi.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "support/child_process.h"
#include "support/corvane_home.h"

namespace dlg = corvane::dialogs;
namespace modal = corvane::modal;
using T = COptionsTextPage;

namespace {

// These tests seed the TextOptions values, open the real sheet through RunText, work the Text page
// inside its callback and, after OK, read the values back. Controls changed from code send no
// notifications, so Command and ChooseCategory pass on the messages a user's action would cause.
// Colours are judged by counting pixels in a grabbed image of the category list. The last test
// runs its own executable again as a child, because the faces are fixed for the life of a process.
class OptionsTextPage : public corvane::test::GuiTest {
protected:
    // Registration and the hive have to be in place before a test stores its first value or opens
    // the sheet.
    void SetUp() override {
        GuiTest::SetUp();
        RegisterRegistryStrings();
        dlg::RegisterDialogs();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
    }
    // Runs the sheet with the Text page shown; the callback works on the page.
    static BOOL RunText(std::function<int(T&)> act, std::function<void()> expectAfter = {}) {
        modal::Expectation expectation;
        expectation.kind = modal::Kind::kDialog;
        expectation.pattern = "Preferences";
        expectation.answer.callback = [act](const modal::Request& request) {
            auto& sheet = *static_cast<CPropertySheet*>(request.object);
            // Index 1 is the Text page. It is activated and the events are processed before the
            // callback runs, so that its controls exist by then.
            EXPECT_TRUE(sheet.SetActivePage(1));
            QApplication::processEvents();
            return act(*static_cast<T*>(sheet.GetPage(1)));
        };
        modal::Expect(expectation);
        // Expectations for boxes that come up while the sheet closes are queued here, behind the
        // sheet's own and before runOptions blocks.
        if (expectAfter)
            expectAfter();
        return corvane::shell::Dialogs().runOptions(nullptr);
    }
    static void Store(const char* name, DWORD value) {
        ASSERT_TRUE(
            CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).SetDword("TextOptions", name, value));
    }
    static void StoreText(const char* name, const char* text) {
        ASSERT_TRUE(
            CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).SetString("TextOptions", name, text));
    }
    // A missing value gives nullopt and so never passes for a stored zero.
    static std::optional<DWORD> Stored(const char* name) {
        DWORD value = 0;
        if (!CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
                 .GetDword("TextOptions", name, 0, &value))
            return std::nullopt;
        return value;
    }
    static std::string StoredText(const char* name) {
        CString text;
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).GetString("TextOptions", name, "", text);
        return text.GetString();
    }
    // Sends the page the WM_COMMAND that the control itself would send, with the notification code
    // in the high word and the control's window as the sender.
    static void Command(CWnd& page, UINT id, UINT code) {
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                         reinterpret_cast<LPARAM>(page.GetDlgItem(id)->m_hWnd));
    }
    static std::string Selected(CWnd& page, UINT id) {
        auto* combo = static_cast<CComboBox*>(page.GetDlgItem(id));
        const int index = combo->GetCurSel();
        if (index < 0)
            return "<none>";
        CString text;
        combo->GetLBText(index, text);
        return text.GetString();
    }
    static CListBox& Categories(CWnd& page) {
        return *static_cast<CListBox*>(page.GetDlgItem(T::IDC_CATEGORY));
    }
    // The notification makes the page show the chosen class's colour and bold state; SetCurSel
    // alone would leave those of the class before.
    static void ChooseCategory(CWnd& page, int index) {
        Categories(page).SetCurSel(index);
        Command(page, T::IDC_CATEGORY, LBN_SELCHANGE);
    }
    // The pixels of a colour in one item's row of the category list.
    static int CountInRow(CWnd& page, int item, COLORREF color) {
        CListBox& list = Categories(page);
        // The list is repainted before the grab, so a colour changed a moment ago is in the image.
        list.Invalidate();
        QApplication::processEvents();
        const QImage image = list.GetClientWidget()->grab().toImage();
        CRect row;
        list.GetItemRect(item, &row);
        const QColor wanted(GetRValue(color), GetGValue(color), GetBValue(color));
        int count = 0;
        // The row is cut to the image, so a row scrolled partly or wholly out of view gives a
        // smaller count or 0 and no pixel outside is read. Only exact matches count; blended
        // pixels at the edges of letters do not.
        for (int y = std::max(0, int(row.top)); y < std::min(image.height(), int(row.bottom)); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == wanted)
                    ++count;
        return count;
    }
};

// Asks fontconfig's own command-line tool, so the expected list does not come from the code under
// test. If the command cannot be started the list is empty, and the caller's size check fails.
std::vector<std::string> FcListMonoFamilies() {
    std::vector<std::string> families;
    FILE* pipe = popen("fc-list :spacing=mono family", "r");
    if (pipe == nullptr)
        return families;
    char line[512];
    while (fgets(line, sizeof(line), pipe) != nullptr) {
        std::string family(line);
        // A line can hold several names of one family, parted by commas. "Mono A,Mono B\n" is cut
        // to "Mono A", which also drops the line end.
        family = family.substr(0, family.find_first_of(",\n"));
        // Several lines can come down to the same name once they are cut, and the page lists a
        // family once.
        if (!family.empty() &&
            std::find(families.begin(), families.end(), family) == families.end())
            families.push_back(family);
    }
    pclose(pipe);
    std::sort(families.begin(), families.end());
    return families;
}

TEST_F(OptionsTextPage, FacesAreTheMonospacedFamiliesOfFontconfig) {
    const std::vector<std::string> expected = FcListMonoFamilies();
    ASSERT_GE(expected.size(), 3u) << "fonts-freefont-ttf gives the third monospaced face";
    EXPECT_FALSE(RunText([&](T& page) {
        auto* fonts = static_cast<CComboBox*>(page.GetDlgItem(T::IDC_FONT));
        std::vector<std::string> listed;
        for (int i = 0; i < fonts->GetCount(); ++i) {
            CString text;
            fonts->GetLBText(i, text);
            listed.emplace_back(text.GetString());
        }
        // The third face is taken before sorting, because the page selects by its own order. The
        // size check keeps a short list from being read past its end.
        std::vector<std::string> third = {listed.size() > 2 ? listed[2] : ""};
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, expected);
        // "Courier New" is not installed: the third face is selected, the name kept.
        EXPECT_EQ(Selected(page, T::IDC_FONT), third[0]);
        EXPECT_EQ(page.FontName(), "Courier New");
        return IDCANCEL;
    }));
}

TEST_F(OptionsTextPage, StoredValuesChooseTheirEntries) {
    const std::string face = COptionsTextPage::FixedPitchFaces().at(0);
    struct Case {
        const char* what;
        DWORD size;
        DWORD background;
        const char* fontName;
        const char* sizeShown;
        const char* backgroundShown;
        std::string faceShown;
    };
    // A stored size selects an entry whose text begins with it: 1 finds "10", 12 finds "12", and
    // 13 finds nothing and falls back to "9". Colours are COLORREF values with red in the lowest
    // byte, so 0x00FFFF is red plus green, yellow. 0x01FFFFFF stands for "Default", and 0x123456
    // matches no entry and leaves the list unselected.
    const Case cases[] = {
        {"13 begins no entry", 13, 0x00FFFF, "", "9", "Yellow",
         COptionsTextPage::FixedPitchFaces()[2]},
        {"1 begins \"10\"", 1, 0x01FFFFFF, face.c_str(), "10", "Default", face},
        {"12, face in other case", 12, 0x123456, "<lower>", "12", "<none>", face},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        Store("FontSize", c.size);
        Store("BackgroundCRF", c.background);
        std::string name = c.fontName;
        // The face is known only at run time, so the table holds a marker. The lower-case name
        // must still select the entry in its proper spelling.
        if (name == "<lower>") {
            name = face;
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        }
        StoreText("FontName", name.c_str());
        EXPECT_FALSE(RunText([&](T& page) {
            EXPECT_EQ(Selected(page, T::IDC_SIZE), c.sizeShown) << c.what;
            EXPECT_EQ(Selected(page, T::IDC_BACKGROUND), c.backgroundShown) << c.what;
            if (!name.empty()) {
                EXPECT_EQ(Selected(page, T::IDC_FONT), c.faceShown) << c.what;
            }
            return IDCANCEL;
        }));
    }
}

TEST_F(OptionsTextPage, PreviewDrawsEachClassInItsColourAndFontOnTheBackground) {
    Store("CommentBold", 1);
    Store("BackgroundCRF", 0x00FFFF);  // yellow
    EXPECT_FALSE(RunText([](T& page) {
        // Every class in its own colour; the selected first row shows the highlight instead.
        for (int item = 1; item < 7; ++item) {
            // The expected colour is taken from the list's own item, so the row is held against
            // the data it is drawn from.
            auto* info = static_cast<IColorListItem*>(Categories(page).GetItemDataPtr(item));
            EXPECT_GT(CountInRow(page, item, info->GetItemColor()), 0) << item;
        }
        EXPECT_GT(CountInRow(page, 2, 0x00FFFF), 0) << "the background behind an item";
        LOGFONT font{};
        const_cast<CSyntaxColorInfo&>(page.ClassInfo(dlg::kClassComment))
            .GetItemFont()
            ->GetLogFont(&font);
        // 700 is the weight of bold. A negative height gives the character height in pixels, and
        // 12 pixels are 9 points at 96 dots per inch: 9 * 96 / 72.
        EXPECT_EQ(font.lfWeight, 700);
        EXPECT_EQ(font.lfHeight, -12);

        // A new colour for HTML Tag (row 1) shows at once.
        ChooseCategory(page, 1);
        auto* colors = static_cast<CColorSelCombo*>(page.GetDlgItem(T::IDC_CLASS_COLOR));
        // As a COLORREF, 0xFF0000 is blue, not red.
        EXPECT_EQ(colors->GetSelectedColor(), 0xFF0000u) << "the class's colour is shown";
        colors->SelectColor(0x008080);
        Command(page, T::IDC_CLASS_COLOR, CBN_SELCHANGE);
        // The selected row is painted in the highlight, so the selection moves to row 0 before row
        // 1 is examined.
        ChooseCategory(page, 0);
        EXPECT_GT(CountInRow(page, 1, 0x008080), 0);
        EXPECT_EQ(CountInRow(page, 1, 0xFF0000), 0);
        return IDCANCEL;
    }));
}

TEST_F(OptionsTextPage, DefaultsKeepBoldAndOkStoresTheClasses) {
    Store("CommentBold", 1);
    // A colour that differs from the default, so that Defaults has something to replace.
    Store("CommentCRF", 0x123456);
    Store("EnableColor", 0);
    EXPECT_TRUE(RunText([](T& page) {
        ChooseCategory(page, 6);  // Comment
        EXPECT_EQ(page.IsDlgButtonChecked(T::IDC_BOLD), BST_CHECKED);
        // Defaults resets the colours and the colouring switch but leaves bold alone: Comment
        // stays bold although its colour goes back to 0x808080.
        Command(page, T::IDC_DEFAULTS, BN_CLICKED);
        EXPECT_EQ(page.IsDlgButtonChecked(T::IDC_BOLD), BST_CHECKED);
        EXPECT_EQ(page.IsDlgButtonChecked(T::IDC_SHOW_COLORING), BST_CHECKED);
        // Bold for Attribute Name.
        ChooseCategory(page, 4);
        page.CheckDlgButton(T::IDC_BOLD, BST_CHECKED);
        // Checking the box from code does not tell the page, which takes over the class's bold
        // state on this click message.
        Command(page, T::IDC_BOLD, BN_CLICKED);
        return IDOK;
    }));
    EXPECT_EQ(Stored("CommentCRF"), 0x808080u);
    EXPECT_EQ(Stored("CommentBold"), 1u);
    EXPECT_EQ(Stored("AttributeNameBold"), 1u);
    EXPECT_EQ(Stored("EnableColor"), 1u);
    EXPECT_EQ(Stored("TabSize"), 3u) << "the construction value, not the editor's 4";
}

TEST_F(OptionsTextPage, TabSizeIsBroughtIntoRangeWithAMessage) {
    struct Case {
        const char* typed;
        DWORD stored;
        bool message;
    };
    // The limits themselves are allowed: 0 is raised to 1 and 40 lowered to 16, both with a
    // message, while 16 is stored as typed without one.
    const Case cases[] = {{"0", 1, true}, {"40", 16, true}, {"16", 16, false}};
    for (const Case& c : cases) {
        EXPECT_TRUE(RunText(
            [&](T& page) {
                page.SetDlgItemText(T::IDC_TAB_SIZE, c.typed);
                return IDOK;
            },
            [&] {
                // The box appears while the sheet handles OK, after the callback has returned, so
                // it cannot be expected from inside the callback.
                if (c.message)
                    modal::ExpectMessageBox(
                        "The tab size must be between 1 and 16.  The tab size has been changed "
                        "to " +
                            std::to_string(c.stored) + ".",
                        IDOK);
            }));
        EXPECT_EQ(Stored("TabSize"), c.stored) << c.typed;
        // Fails if an expected box never came up.
        EXPECT_TRUE(modal::VerifyAndClear()) << c.typed;
    }
}

// With fewer than three faces nothing is selected. The faces are enumerated once per process, so
// each count runs in a child process whose fontconfig sees only the fonts of its own folder.
TEST_F(OptionsTextPage, FewerThanThreeFacesLeaveTheFontListUnselected) {
    // The variable is set only for the child processes started below. A child checks the list and
    // returns here; without this return it would start children of its own.
    if (const char* expected = std::getenv("CORVANE_TEST_FACES")) {
        EXPECT_FALSE(RunText([&](T& page) {
            auto* fonts = static_cast<CComboBox*>(page.GetDlgItem(T::IDC_FONT));
            EXPECT_EQ(fonts->GetCount(), std::atoi(expected));
            EXPECT_EQ(fonts->GetCurSel(), -1);
            return IDCANCEL;
        }));
        return;
    }
    // One file of each of two monospaced families.
    std::vector<std::string> files;
    std::vector<std::string> families;
    if (FILE* pipe = popen("fc-list :spacing=mono family file", "r")) {
        char line[1024];
        while (fgets(line, sizeof(line), pipe) != nullptr && files.size() < 2) {
            const std::string text(line);
            // A line reads "file: family,other". In "/f/a.ttf: Mono A,Mono B" the colon is at 8,
            // the family starts at 10 and the comma is at 16, so 16 - 8 - 2 = 6 characters give
            // "Mono A".
            const size_t colon = text.find(": ");
            if (colon == std::string::npos)
                continue;
            const std::string family =
                text.substr(colon + 2, text.find_first_of(",\n", colon + 2) - colon - 2);
            // A second file of the same family would not add a face, and the child would then list
            // one face where two are expected.
            if (std::find(families.begin(), families.end(), family) != families.end())
                continue;
            families.push_back(family);
            files.push_back(text.substr(0, colon));
        }
        pclose(pipe);
    }
    ASSERT_EQ(files.size(), 2u);
    // readlink writes no terminator, so the buffer starts zeroed and its last byte is kept out of
    // reach.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // No face at all, and the largest number that is still below three.
    for (size_t count : {size_t{0}, size_t{2}}) {
        const std::string folder = corvane::test::MakeTempDir("fonts");
        // The index in front keeps the links apart when both files have the same name.
        for (size_t i = 0; i < count; ++i)
            std::filesystem::create_symlink(
                files[i], folder + "/" + std::to_string(i) + "_" +
                              std::filesystem::path(files[i]).filename().string());
        // The configuration names this folder alone, and its cache lies in the folder too, so
        // neither the system's fonts nor an existing cache reach the child.
        const std::string config = folder + "/fonts.conf";
        ASSERT_TRUE(corvane::test::WriteFile(config, "<?xml version=\"1.0\"?>\n<fontconfig><dir>" +
                                                         folder + "</dir><cachedir>" + folder +
                                                         "/cache</cachedir></fontconfig>\n"));
        const corvane::test::Outcome outcome = corvane::test::RunChild(
            {self, "--gtest_filter=OptionsTextPage.FewerThanThreeFacesLeaveTheFontListUnselected"},
            corvane::test::Environment::Inherited()
                .Set("FONTCONFIG_FILE", config)
                .Set("CORVANE_TEST_FACES", std::to_string(count)));
        EXPECT_TRUE(outcome.ExitedWith(0)) << count << " faces: " << outcome;
        // The exit code is also 0 when the filter matches no test, so the output must show that
        // one test ran and passed.
        EXPECT_NE(outcome.out.find("[  PASSED  ] 1 test"), std::string::npos) << outcome;
    }
}

}  // namespace
