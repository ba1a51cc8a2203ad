// The Preferences sheet's Source Control page in the assembled studio, over the real client,
// srcctl server and folder provider registered none, once and twice: whether the page is
// there, its provider entries and choice, the provider's advanced options, and what OK stores.

#include "studio/dialogs/options_source_control_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "built_paths.h"
#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "platform/scc/provider_registration.h"
#include "studio/assembled_studio.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_parts.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/workspace/source_control.h"
#include "support/scc_scripting.h"

namespace modal = corvane::modal;
using S = COptionsSrcCtrlPage;

namespace {

// Every test goes the same way: a fixture sets the number of installed providers, BeforeStart
// writes them into the registry before the studio is assembled, and Run opens the modal sheet with
// a callback that works the page's controls and returns the button that ends it. What the callback
// sees is checked inside it; what OK wrote is read back from the configuration key after Run has
// returned. Values a test stores itself must be in place before Run, because the sheet reads them
// while it opens.
constexpr const char* kSecondProviderKey = "SOFTWARE\\Ostrander\\SecondFolderProvider";
constexpr const char* kSecondProviderName = "Another Folder Provider";

class OptionsSourceControlPage : public AssembledStudioTest {
protected:
    OptionsSourceControlPage() : AssembledStudioTest("scc_options") {}
    // The hives come first because InstallProviders writes into them, and the factory for the
    // source control client is set last, over the freshly built server module. All of it has to be
    // done before the studio starts and asks for its client.
    void BeforeStart() override {
        corvane::dialogs::RegisterDialogs();
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_LOCAL_MACHINE, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CLASSES_ROOT, ""));
        ASSERT_TRUE(corvane::registry::LoadHive(HKEY_CURRENT_USER, ""));
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        InstallProviders(Providers());
        corvane::shell::Parts().createSourceControl = [] {
            return std::make_unique<CSourceControl>(SRCCTL_MODULE);
        };
    }
    // How many times the folder provider is installed before the studio starts.
    virtual int Providers() const = 0;
    // The studio goes down while COM is still initialised, so that what it holds can be released
    // properly. CoUninitialize comes last and balances the CoInitializeEx in BeforeStart.
    void TearDown() override {
        AssembledStudioTest::TearDown();
        CoFreeUnusedLibraries();
        CoUninitialize();
    }
    // Installs the folder provider under one or two names.
    static void InstallProviders(int count) {
        if (count >= 1) {
            ASSERT_TRUE(corvane::scc::RegisterFolderProvider(SCC_FOLDER_PROVIDER));
        }
        if (count < 2)
            return;
        // The second provider is the same library under another name. It takes two entries: a key
        // of its own with the server's path, and a value in the installed list that maps the
        // display name to that key.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kSecondProviderKey, &key), ERROR_SUCCESS);
        RegSetValueExA(key, "SCCServerPath", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(SCC_FOLDER_PROVIDER),
                       sizeof(SCC_FOLDER_PROVIDER));
        RegCloseKey(key);
        ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE,
                                "SOFTWARE\\SourceCodeControlProvider\\InstalledSCCProviders", &key),
                  ERROR_SUCCESS);
        // REG_SZ data includes its terminator. The key name is a pointer, so its size is strlen
        // plus one; sizeof would give the size of the pointer.
        RegSetValueExA(key, kSecondProviderName, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(kSecondProviderKey),
                       static_cast<DWORD>(strlen(kSecondProviderKey) + 1));
        RegCloseKey(key);
    }
    // The expectation is queued before runOptions, which does not return until the sheet is
    // closed. The result is true when the callback answers IDOK and false for IDCANCEL.
    BOOL Run(std::function<int(CPropertySheet&)> act) {
        modal::Expectation expectation;
        expectation.kind = modal::Kind::kDialog;
        expectation.pattern = "Preferences";
        expectation.answer.callback = [act](const modal::Request& request) {
            return act(*static_cast<CPropertySheet*>(request.object));
        };
        modal::Expect(expectation);
        return corvane::shell::Dialogs().runOptions(frame);
    }
    // The page sits at index 3 when a provider is installed. Null means another page is there, and
    // the callers then cancel the sheet instead of touching controls that do not exist.
    static S* ShowPage(CPropertySheet& sheet) {
        EXPECT_TRUE(sheet.SetActivePage(3));
        QApplication::processEvents();
        auto* page = dynamic_cast<S*>(sheet.GetPage(3));
        EXPECT_NE(page, nullptr) << "no Source Control page";
        return page;
    }
    // Texts come in list order, so a position in the result is the same index that Selected
    // returns.
    static std::vector<std::string> Entries(CWnd& page) {
        auto* list = static_cast<CComboBox*>(page.GetDlgItem(S::IDC_PROVIDERS));
        std::vector<std::string> texts;
        for (int i = 0; i < list->GetCount(); ++i) {
            CString text;
            list->GetLBText(i, text);
            texts.emplace_back(text.GetString());
        }
        return texts;
    }
    static int Selected(CWnd& page) {
        return static_cast<CComboBox*>(page.GetDlgItem(S::IDC_PROVIDERS))->GetCurSel();
    }
    static std::string StoredText(const char* name) {
        CString text;
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
            .GetString("Source Control", name, "<none>", text);
        return text.GetString();
    }
    // A value that cannot be read gives nullopt, so comparing with 0u fails unless a zero was
    // really written.
    static std::optional<DWORD> Stored(const char* name) {
        DWORD value = 0;
        if (!CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
                 .GetDword("Source Control", name, 0, &value))
            return std::nullopt;
        return value;
    }
    static void Store(const char* name, DWORD value) {
        ASSERT_TRUE(CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
                        .SetDword("Source Control", name, value));
    }
};

class NoProvider : public OptionsSourceControlPage {
    int Providers() const override { return 0; }
};
class OneProvider : public OptionsSourceControlPage {
    int Providers() const override { return 1; }
};
class TwoProviders : public OptionsSourceControlPage {
    int Providers() const override { return 2; }
};

TEST_F(NoProvider, LeavesThePageOut) {
    EXPECT_FALSE(Run([](CPropertySheet& sheet) {
        EXPECT_EQ(sheet.GetPageCount(), 4);
        // The count alone would not show which page is missing, so the captions are checked as
        // well.
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            EXPECT_NE(sheet.GetPage(i)->GetCaption(), "Source Control");
        return IDCANCEL;
    }));
}

TEST_F(OneProvider, ListedAfterTheNoneEntryAndChosenOnOk) {
    // With two providers this flag can select the "Ask" entry; here it must leave the first entry
    // selected.
    Store("Add New Projects", 1);
    EXPECT_TRUE(Run([](CPropertySheet& sheet) {
        EXPECT_EQ(sheet.GetPageCount(), 5);
        S* page = ShowPage(sheet);
        if (page == nullptr)
            return IDCANCEL;
        EXPECT_EQ(page->GetCaption(), "Source Control");
        EXPECT_EQ(Entries(*page),
                  (std::vector<std::string>{"[Don't Add New Projects To Source Control]",
                                            corvane::scc::kFolderProviderName}));
        // No "Ask" entry with one provider: the first entry stands.
        EXPECT_EQ(Selected(*page), 0);
        // This test never initialises the client, hence the text for no login and the disabled
        // Advanced button.
        CString current;
        page->GetDlgItemText(S::IDC_CURRENT_PROVIDER, current);
        EXPECT_EQ(current, "<Not Logged In>");
        EXPECT_FALSE(page->GetDlgItem(S::IDC_ADVANCED)->IsWindowEnabled());
        // The provider chosen, only selected files in dialogs, a login name.
        static_cast<CComboBox*>(page->GetDlgItem(S::IDC_PROVIDERS))->SetCurSel(1);
        // SetCurSel sends no notification, so the message that a user's choice would cause is sent
        // by hand.
        page->SendMessage(WM_COMMAND, MAKEWPARAM(S::IDC_PROVIDERS, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(page->GetDlgItem(S::IDC_PROVIDERS)->m_hWnd));
        page->CheckDlgButton(S::IDC_ONLY_SELECTED, BST_CHECKED);
        page->SetDlgItemText(S::IDC_LOGIN, "ann");
        return IDOK;
    }));
    EXPECT_EQ(StoredText("Default Provider"), corvane::scc::kFolderProviderName);
    EXPECT_EQ(Stored("Add New Projects"), 1u);
    // The box and the stored value are opposites: "only selected" checked is stored as Show All
    // Files 0.
    EXPECT_EQ(Stored("Show All Files"), 0u);
    EXPECT_EQ(StoredText("Default Username"), "ann");
    // The callback left these two settings alone, yet OK writes them too, with the values the page
    // held.
    EXPECT_EQ(Stored("Prompt On Insert"), 1u);
    EXPECT_EQ(Stored("Checkout Prompt"), 0u);
}

TEST_F(TwoProviders, OfferToAskAndAGoneOneFallsBackToNone) {
    struct Case {
        const char* stored;
        DWORD addNew;
        int selected;
    };
    // The first two cases differ in the flag alone: 1 selects "Ask" at index 1, 0 selects "Don't
    // Add" at index 0. An installed name selects its own entry, here index 2, and a name missing
    // from the list falls back to 0 although the flag is 1.
    const Case cases[] = {{"", 1, 1}, {"", 0, 0}, {kSecondProviderName, 1, 2}, {"Gone", 1, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY)
                        .SetString("Source Control", "Default Provider", c.stored));
        Store("Add New Projects", c.addNew);
        EXPECT_TRUE(Run([&](CPropertySheet& sheet) {
            S* page = ShowPage(sheet);
            if (page == nullptr)
                return IDCANCEL;
            // The second name is listed ahead of the folder provider although it was installed
            // after it.
            EXPECT_EQ(Entries(*page), (std::vector<std::string>{
                                          "[Don't Add New Projects To Source Control]",
                                          "[Ask Me To Select A Provider When Adding]",
                                          kSecondProviderName, corvane::scc::kFolderProviderName}));
            EXPECT_EQ(Selected(*page), c.selected) << c.stored;
            return IDOK;
        }));
        // OK makes the fallback permanent: the unknown name is emptied and the flag goes from 1 to
        // 0.
        if (std::string(c.stored) == "Gone") {
            EXPECT_EQ(StoredText("Default Provider"), "");
            EXPECT_EQ(Stored("Add New Projects"), 0u);
        }
    }
}

TEST_F(OneProvider, AdvancedOpensTheProviderOptionsAndReportsItsError) {
    auto* client = dynamic_cast<CSourceControl*>(frame->GetSourceControl());
    ASSERT_NE(client, nullptr);
    LONG projectOpen = 0;
    // The client is logged in before the sheet opens, which is what gives the page a current
    // provider to show.
    ASSERT_GE(client->Initialize(corvane::scc::kFolderProviderName, frame, "Corvane Studio",
                                 &projectOpen, 1),
              0);
    // The page's probe of the options command: the provider offers advanced options.
    corvane::test::ScriptProviderResult(1);
    EXPECT_FALSE(Run([](CPropertySheet& sheet) {
        S* page = ShowPage(sheet);
        if (page == nullptr)
            return IDCANCEL;
        CString current;
        page->GetDlgItemText(S::IDC_CURRENT_PROVIDER, current);
        EXPECT_NE(current, "<Not Logged In>");
        EXPECT_FALSE(current.IsEmpty());
        CWnd* advanced = page->GetDlgItem(S::IDC_ADVANCED);
        EXPECT_TRUE(advanced->IsWindowEnabled());
        // The provider's options fail: the user is told, with the stop icon.
        corvane::test::ScriptProviderResult(-11);
        // This is queued before the click because SendMessage returns only after the handler has
        // finished, message box included.
        modal::ExpectMessageBox("", IDOK);
        page->SendMessage(WM_COMMAND, MAKEWPARAM(S::IDC_ADVANCED, BN_CLICKED),
                          reinterpret_cast<LPARAM>(advanced->m_hWnd));
        EXPECT_TRUE(modal::VerifyAndClear());
        // The sheet is still open here, so the latest record is the message box, and its flags
        // carry the icon.
        const std::vector<modal::Record> records = modal::Records();
        EXPECT_TRUE(!records.empty() && (records.back().flags & MB_ICONSTOP) != 0);
        return IDCANCEL;
    }));
    // Ends the login made above, after the sheet that used it has closed.
    client->Uninitialize(1);
}

}  // namespace
