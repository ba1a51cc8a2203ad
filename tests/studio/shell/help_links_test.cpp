// The Help menu's commands with a stand-in for the desktop's opener: a script first on PATH
// that records the arguments it was started with, so each test sees exactly what would reach
// the browser.

#include "studio/shell/help_links.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "platform/core/afx_collections.h"
#include "platform/core/process.h"
#include "platform/core/shell_execute.h"
#include "platform/core/version_info.h"
#include "platform/gui_test_env.h"
#include "platform/registry/registry.h"
#include "platform/win32/message_box.h"
#include "platform/win32/resources.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/shell/program_files.h"
#include "studio/shell/program_version.h"
#include "studio/shell/shell_resources.h"
#include "support/corvane_home.h"
#include "support/shell_seams.h"
#include "support/source_folder.h"

namespace {

namespace fs = std::filesystem;

// A topic id of the tests' own: its text names a page below this process's own folder of the
// help folder, so parallel runs never meet.
constexpr UINT kTestTopic = 4256;

// An unset variable comes back as an empty string, so callers cannot tell unset from empty.
// TearDown relies on this when it decides whether CORVANE_SHELL_OPEN has to be put back.
std::string EnvOr(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Stands for "no such value" in both directions: StoredShowHelpDlg returns it and StoreShowHelpDlg
// deletes on it. A real stored value of 0xFFFFFFFF could not be told apart from a missing one.
constexpr DWORD kAbsent = 0xFFFFFFFF;

// A missing key and a missing value both give kAbsent, so a caller need not create the key first.
DWORD StoredShowHelpDlg() {
    CString key;
    key.LoadString(IDS_REG_CONFIGURATION_KEY);
    HKEY handle = nullptr;
    DWORD value = kAbsent;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, key + "\\GeneralOptions", 0, KEY_READ, &handle) !=
        ERROR_SUCCESS)
        return value;
    // On entry the size tells the registry how many bytes fit into value. Data larger than a DWORD
    // makes the query fail and so counts as absent.
    DWORD size = sizeof value;
    if (RegQueryValueExA(handle, "ShowHelpDlg", nullptr, nullptr, reinterpret_cast<BYTE*>(&value),
                         &size) != ERROR_SUCCESS)
        value = kAbsent;
    RegCloseKey(handle);
    return value;
}

// Puts the setting into a known state before a call. The ASSERT_EQ leaves just this helper when
// the key cannot be created; the calling test is marked failed but runs on.
void StoreShowHelpDlg(DWORD value) {
    CString key;
    key.LoadString(IDS_REG_CONFIGURATION_KEY);
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key + "\\GeneralOptions", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    // Deleting a value that is not there returns an error, which is ignored because the wanted
    // state is already reached.
    if (value == kAbsent)
        RegDeleteValueA(handle, "ShowHelpDlg");
    else
        RegSetValueExA(handle, "ShowHelpDlg", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
    RegCloseKey(handle);
}

class HelpLinks : public corvane::test::GuiTest {
protected:
    // The strings are registered before StoreShowHelpDlg runs, since it loads the name of its key
    // from them. The old environment is saved before the first change to it.
    void SetUp() override {
        GuiTest::SetUp();
        RegisterRegistryStrings();
        RegisterShellResources();
        savedPath_ = EnvOr("PATH");
        savedOpener_ = EnvOr("CORVANE_SHELL_OPEN");
        // Both ways of naming another opener are cleared, so that the tests start from the plain
        // xdg-open looked up on PATH.
        unsetenv("CORVANE_SHELL_OPEN");
        corvane::win::SetShellOpenCommand("");

        const std::string bin = corvane::test::MakeTempDir("opener");
        record_ = bin + "/calls";
        // One line per start: the arguments, each between < and >.
        const std::string script =
            "#!/bin/sh\n"
            "{ for a in \"$@\"; do printf '<%s>' \"$a\"; done; echo; } >> '" +
            record_ + "'\n";
        ASSERT_TRUE(corvane::test::WriteFile(bin + "/xdg-open", script));
        ::chmod((bin + "/xdg-open").c_str(), 0755);
        // The folder goes in front of the old PATH, so this script is found before an installed
        // xdg-open, while other programs can still be found.
        setenv("PATH", (bin + ":" + savedPath_).c_str(), 1);

        pages_ = fs::path(ToNativePath(static_cast<LPCSTR>(ProgramFolder()))) / "help" /
                 ("test-" + std::to_string(getpid()));
        // With zero stored a page opens without the information dialog. Tests that want the dialog
        // store another value themselves.
        StoreShowHelpDlg(0);
    }

    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        // SetUp has already unset the variable, so when nothing was saved it simply stays unset.
        if (!savedOpener_.empty())
            setenv("CORVANE_SHELL_OPEN", savedOpener_.c_str(), 1);
        corvane::win::SetShellOpenCommand("");
        ClearShellSeams();
        std::error_code ec;
        // The error code overloads do not throw for a folder that a test never made. Removing the
        // parent fails harmlessly while it still holds something.
        fs::remove_all(pages_, ec);
        fs::remove(pages_.parent_path(), ec);  // only when no other run left pages there
        RegisterShellResources();
        GuiTest::TearDown();
    }

    // Makes the page of the test topic and points the topic at it; the page's native path.
    std::string MakePage(const std::string& name) {
        fs::create_directories(pages_);
        const fs::path page = pages_ / (name + ".htm");
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(corvane::test::WriteFile(page.string(), "<html></html>\n"));
        SetTopic(name);
        return page.string();
    }
    // Names a page without making it, which is how a test gets a missing one. The text has no
    // extension: in process 123 the name "index" gives the topic "test-123/index", whose page is
    // index.htm in that folder.
    void SetTopic(const std::string& name) {
        topic_ = pages_.filename().string() + "/" + name;
        // The entry lasts for this call only, but the text it points at is held in topic_ and
        // lives as long as the fixture, or until the next SetTopic.
        const corvane::res::StringEntry entry = {kTestTopic, topic_.c_str()};
        corvane::res::RegisterStrings({&entry, 1});
    }

    // The opener's starts so far, once `count` have come (it runs detached).
    std::vector<std::string> Calls(size_t count) {
        std::vector<std::string> calls;
        // The result of the wait is ignored: after a timeout the caller gets the calls seen so far
        // and has to check their number. A count of zero is met by the first look and waits for
        // nothing.
        corvane::test::WaitFor([&] {
            // Each look reads the whole record again, so what the previous look found must go
            // first.
            calls.clear();
            std::string text = corvane::test::ReadFile(record_);
            // A line counts only once its newline is written. A record holding "<a>" and a
            // newline, then "<b" without one, gives one call, so a start caught halfway through
            // writing is left for the next look.
            for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
                 start = end + 1)
                calls.push_back(text.substr(start, end - start));
            return calls.size() >= count;
        });
        return calls;
    }

    std::string savedPath_;
    std::string savedOpener_;
    // The file the recording script appends to; it comes into being with the first start.
    std::string record_;
    fs::path pages_;
    std::string topic_;
};

TEST_F(HelpLinks, APageReachesTheOpenerAsOneArgument) {
    // Blanks, double quotes, a single quote and characters special to a shell: the page must
    // arrive unsplit, unexpanded and with its two blanks in a row intact.
    const std::vector<std::string> names = {"index", "A page with \"quotes\" and  blanks",
                                            "it's $HOME; `x` & 100%"};
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string page = MakePage(names[i]);
        ShowLocalHelpPage(kTestTopic);
        const std::vector<std::string> calls = Calls(i + 1);
        // Fatal, because the next line indexes calls[i] and would read past the end if the start
        // never came.
        ASSERT_EQ(calls.size(), i + 1) << names[i];
        EXPECT_EQ(calls[i], "<" + page + ">") << names[i];
    }
}

// The information dialog comes first, as for a page that exists; only then is the page missed.
TEST_F(HelpLinks, AMissingPageIsReportedAfterTheDialogAndNothingStarts) {
    bool asked = false;
    corvane::shell::Dialogs().runHelpInfo = [&](LPCSTR, CWnd*, BOOL*) {
        asked = true;
        return IDOK;
    };
    // With 1 stored the dialog is asked for, so the order of dialog and message can be seen.
    StoreShowHelpDlg(1);
    SetTopic("no such page");
    corvane::modal::ExpectMessageBox("Unable to display help. The specified file was not found.",
                                     IDOK);
    ShowLocalHelpPage(kTestTopic);
    const std::vector<corvane::modal::Record> records = corvane::modal::Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].flags & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_TRUE(asked);
    // A page that exists afterwards is the opener's first start.
    const std::string page = MakePage("index");
    ShowLocalHelpPage(kTestTopic);
    // A detached start cannot be proved absent just by looking at once. Comparing the whole record
    // after a good page shows a stray start for the missing page as an extra line.
    EXPECT_EQ(Calls(1), std::vector<std::string>{"<" + page + ">"});
}

TEST_F(HelpLinks, AnOpenerThatCannotStartIsReported) {
    MakePage("index");
    // A command set here takes the place of the xdg-open that SetUp put on PATH, and the message
    // names it.
    corvane::win::SetShellOpenCommand("corvane-no-such-opener");
    corvane::modal::ExpectMessageBox(
        "Unable to display help. No web browser can be started: \"corvane-no-such-opener\", "
        "which opens pages in the desktop's browser, is not installed.",
        IDOK);
    ShowLocalHelpPage(kTestTopic);
}

// What xdg-open does on a desktop without a browser: it starts, finds none and ends with 3.
TEST_F(HelpLinks, AnOpenerThatFindsNoBrowserIsReported) {
    const std::string bin = corvane::test::MakeTempDir("nobrowser");
    ASSERT_TRUE(corvane::test::WriteFile(
        bin + "/xdg-open",
        "#!/bin/sh\n"
        "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
        "exit 3\n"));
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    // Built from the saved PATH rather than the current one, so the folder with the recording
    // script drops out and this failing script is found instead.
    setenv("PATH", (bin + ":" + savedPath_).c_str(), 1);
    const std::string page = MakePage("index");
    CMapStringToPtr links;
    // The map goes from address to command id, with the id carried in the pointer value itself;
    // the pointer is never followed.
    links.SetAt("http://one.example/", reinterpret_cast<void*>(uintptr_t{5001}));
    const std::string noBrowser =
        "No web browser could be started: \"xdg-open\" found none to show the page (it ended "
        "with code 3).";
    // The reason is the same in all three cases; just the lead-in differs, and the extra links
    // have their own.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { ShowLocalHelpPage(kTestTopic); }, "Unable to display help. " + noBrowser},
        {[] { OpenWebLink(IDS_PRODUCT_WEB_SITE); }, "Unable to display help. " + noBrowser},
        {[&] { OpenExtraWebLink(links, 5001); }, "Unable to display web link. " + noBrowser},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].second);
        corvane::modal::ExpectMessageBox(cases[i].second, IDOK);
        cases[i].first();
        // The opener does start, so the failure is known only when it ends, and the message can
        // come after the call has returned. Waiting here also keeps one round's message from
        // meeting the next round's expectation. Records pile up over the rounds, hence the
        // comparison with i.
        ASSERT_TRUE(
            corvane::test::WaitFor([&] { return corvane::modal::Records().size() > i; }, 10000));
        EXPECT_EQ(corvane::modal::Records()[i].flags & MB_ICONMASK, MB_ICONINFORMATION);
    }
}

TEST_F(HelpLinks, ShowHelpDlgDecidesOnTheDialogAndRemembersTheBox) {
    struct Case {
        const char* name;
        DWORD stored;  // kAbsent: no value
        bool service;  // a dialog is registered
        int answer;    // its result
        BOOL tick;     // "Don't show me this dialog again."
        bool asked;    // expected
        bool opened;
        DWORD storedAfter;  // expected
    };
    // The dialog is asked for when the value is absent or 1 and a dialog is registered. OK then
    // stores 0 for a ticked box and 1 for a clear one, while cancel opens nothing and forgets the
    // tick. A stored 0 or 2 opens at once and stays as it is. With no dialog registered the page
    // opens and an absent value becomes 1.
    const Case cases[] = {
        {"absent, ticked OK", kAbsent, true, IDOK, TRUE, true, true, 0},
        {"absent, clear OK", kAbsent, true, IDOK, FALSE, true, true, 1},
        {"absent, cancel", kAbsent, true, IDCANCEL, TRUE, true, false, kAbsent},
        {"one, ticked OK", 1, true, IDOK, TRUE, true, true, 0},
        {"zero", 0, true, IDOK, FALSE, false, true, 0},
        {"two", 2, true, IDOK, FALSE, false, true, 2},
        {"absent, no dialog", kAbsent, false, IDOK, TRUE, false, true, 1},
    };
    const std::string page = MakePage("index");
    size_t starts = 0;
    for (const Case& c : cases) {
        StoreShowHelpDlg(c.stored);
        std::string asked;
        // The previous round's lambda refers to that round's own asked string, which is gone by
        // now, so it must not stay registered.
        corvane::shell::Dialogs().runHelpInfo = nullptr;
        if (c.service)
            corvane::shell::Dialogs().runHelpInfo = [&](LPCSTR path, CWnd*, BOOL* dontShow) {
                // The path doubles as the sign that the dialog ran: it stays empty when nobody
                // asked.
                asked = path;
                *dontShow = c.tick;
                return c.answer;
            };
        ShowLocalHelpPage(kTestTopic);
        EXPECT_EQ(!asked.empty(), c.asked) << c.name;
        if (c.asked) {
            EXPECT_EQ(asked, page) << c.name;
        }
        EXPECT_EQ(StoredShowHelpDlg(), c.storedAfter) << c.name;
        if (c.opened)
            ++starts;
        // The record runs on over all the rows, so starts is a running total: 1 and 2 after the
        // first two rows, still 2 after the cancel, and 6 at the end. A late start from the
        // cancelled row would upset the count of a later one.
        EXPECT_EQ(Calls(starts).size(), starts) << c.name;
    }
    // After a ticked box the next page opens at once.
    StoreShowHelpDlg(kAbsent);
    corvane::shell::Dialogs().runHelpInfo = [](LPCSTR, CWnd*, BOOL* dontShow) {
        *dontShow = TRUE;
        return IDOK;
    };
    ShowLocalHelpPage(kTestTopic);
    // Fails the test if it is called at all, since the tick just before has stored 0. The two
    // pages opened here bring the total to starts + 2, which is 8.
    corvane::shell::Dialogs().runHelpInfo = [](LPCSTR, CWnd*, BOOL*) {
        ADD_FAILURE() << "asked again";
        return IDCANCEL;
    };
    ShowLocalHelpPage(kTestTopic);
    EXPECT_EQ(Calls(starts + 2).size(), starts + 2);
}

TEST_F(HelpLinks, WebLinksGoToTheOpener) {
    CMapStringToPtr links;
    // The blank in the address must not split it into two arguments. The second entry makes sure
    // that the link is picked by its id and not just by being in the map.
    links.SetAt("http://one.example/a b", reinterpret_cast<void*>(uintptr_t{5001}));
    links.SetAt("http://two.example/", reinterpret_cast<void*>(uintptr_t{5002}));
    // Each opener runs detached: one at a time, so the record keeps their order.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { OpenWebLink(IDS_PRODUCT_WEB_SITE); }, "<http://www.corvane.com/>"},
        {[] { OpenWebLink(IDS_HELP_CSS_REFERENCE); }, "<http://www.w3.org/Style/CSS/>"},
        {[&] { OpenExtraWebLink(links, 5001); }, "<http://one.example/a b>"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].first();
        const std::vector<std::string> calls = Calls(i + 1);
        ASSERT_EQ(calls.size(), i + 1) << cases[i].second;
        EXPECT_EQ(calls[i], cases[i].second);
    }
}

TEST_F(HelpLinks, LinksThatCannotOpenAreReported) {
    CMapStringToPtr links;
    links.SetAt("http://one.example/", reinterpret_cast<void*>(uintptr_t{5001}));
    // No entry: an empty address, which the shell cannot find.
    corvane::modal::ExpectMessageBox("Unable to display web link.The specified file was not found.",
                                     IDOK);
    OpenExtraWebLink(links, 5025);
    // No opener at all.
    corvane::win::SetShellOpenCommand("/nonexistent/xdg-open");
    corvane::modal::ExpectMessageBox(
        "Unable to display help. No web browser can be started: \"/nonexistent/xdg-open\", "
        "which opens pages in the desktop's browser, is not installed.",
        IDOK);
    OpenWebLink(IDS_PRODUCT_WEB_SITE);
    for (const corvane::modal::Record& r : corvane::modal::Records())
        EXPECT_EQ(r.flags & MB_ICONMASK, MB_ICONINFORMATION) << r.text;
    // Neither call may have reached the recording script.
    EXPECT_TRUE(corvane::test::ReadFile(record_).empty());
}

TEST(ProductVersion, IsTheBuildsVersionReadOnce) {
    RegisterStudioVersion();
    EXPECT_EQ(GetProductVersion(), CORVANE_STUDIO_VERSION);
    // Static, because the registration is handed a pointer to other, which in turn refers to
    // strings; both must outlive this test.
    static const corvane::win::VersionString strings[] = {{"ProductVersion", "9.9"}};
    static corvane::win::VersionResource other;
    other.strings = strings;
    corvane::win::RegisterProgramVersion(&other);
    // The first read has fixed the answer, so registering "9.9" afterwards changes nothing.
    EXPECT_EQ(GetProductVersion(), CORVANE_STUDIO_VERSION);
    // Puts the studio's own version back for tests that run later in the same process.
    RegisterStudioVersion();
}

// The pages the Help menu and the tip of the day open ship with the studio, and every page they
// link to ships beside them.
TEST(ShippedHelpPages, EveryTopicHasItsPageAndNoLinkIsBroken) {
    // This test does not use the fixture, so it registers the strings that hold the page names
    // itself.
    RegisterShellResources();
    const fs::path help = fs::path(corvane::test::RepositoryFolder()) /
                          "studio/shell/share/corvane-studio/help";
    std::vector<fs::path> pages;
    for (UINT topic : {IDS_HELP_TOPIC_INDEX, IDS_HELP_TOPIC_PROGRAMMER, IDS_HELP_TOPIC_STUDIO,
                       IDS_HELP_TOPIC_JAVASCRIPT}) {
        CString name;
        name.LoadString(topic);
        const fs::path page = help / (std::string(static_cast<LPCSTR>(name)) + ".htm");
        EXPECT_TRUE(fs::is_regular_file(page)) << page;
        pages.push_back(page);
    }
    const std::regex link(R"re((?:href|src)="([^"#:]+)(?:#[^"]*)?")re");
    for (const fs::path& page : pages) {
        // Kept in a named variable because the iterators and their matches point into this text.
        const std::string text = corvane::test::ReadFile(page.string());
        for (std::sregex_iterator at(text.begin(), text.end(), link), end; at != end; ++at) {
            // Links are taken relative to the page's own folder. One beginning with a slash would
            // replace that folder, as joining paths does with an absolute one.
            const fs::path target = page.parent_path() / (*at)[1].str();
            EXPECT_TRUE(fs::is_regular_file(target)) << page << " links to " << (*at)[1];
        }
    }
}

// What the opener is started with must come back whole from the runtime's splitting.
TEST(HelpCommandLine, ArgumentsSurviveTheSplitting) {
    // The hard spots of quoting: blanks and tabs that would split an argument, quotes inside one,
    // backslashes before a quote or at the end, and an empty argument that would vanish without
    // quotes. In the Windows convention a backslash right before a closing quote has to be
    // doubled, or it would escape that quote.
    const std::vector<std::vector<std::string>> cases = {
        {"xdg-open", "/usr/share/help/index.htm"},
        {"/opt/my tools/open", "/a b/c d.htm"},
        {"open", "say \"hi\".htm"},
        {"open", "ends in a backslash\\"},
        {"open", "back\\\\\"slash and quote"},
        {"open", ""},
        {"open", "tab\there", "two"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const std::string line = corvane::shell::JoinCommandLine(arguments);
        // Whole lists are compared, so the number of arguments counts too: "open" with an empty
        // argument must come back as two.
        EXPECT_EQ(corvane::win::SplitCommandLine(line), arguments) << line;
    }
}

}  // namespace
