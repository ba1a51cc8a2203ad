// Builds run end to end through the build output pane: the main frame's commands with the
// stand-in compiler on real application files, and the pane's own rules with a compiler that
// fails on request. The report is printed to a PDF file and read back with poppler's tools.

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "studio/services/shell_dialogs.h"
#include "studio/shell/build_output_rows.h"
#include "studio/shell/compile_view.h"
#include "studio/shell/core/build_config.h"
#include "studio/shell/core/build_dispatcher.h"
#include "studio/shell/core/build_summary.h"
#include "studio/shell/core/compile_info.h"
#include "studio/shell/jvm/compiler_choice.h"
#include "studio/shell/shell_fixture.h"
#include "support/corvane_home.h"
#include "support/pdf_pages.h"

namespace {

using corvane::test::Compiler;
using corvane::test::MakeTempDir;
using corvane::test::ReadFile;
using corvane::test::WriteFile;

namespace fs = std::filesystem;

// A run's steps: the machine runs without its compiler, so allow it time.
constexpr int kRunMilliseconds = 60000;

// Fixture for builds through the pane, reached in two ways. A test either answers the options
// dialog with AnswerOptions and sends a build command to the main frame, or hands the pane a
// dispatcher of its own through PaneFor and calls StartBuild. Each test names its compiler archive
// with REQUIRE_COMPILER before StartStudio, because the class path cannot change once the Java
// machine runs.
class BuildRun : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        source = MakeTempDir("source");
        // SetUp only names the "out" directory and does not create it, so whether it exists after
        // a run tells whether the build wrote anything.
        destination = MakeTempDir("destination") + "/out";
    }

    CMainFrame* StartStudio() {
        CMainFrame* main = Start();
        corvane::modal::ClearRecords();
        return main;
    }
    // The options the dialog would give, for every build command from now on.
    void AnswerOptions(bool showInformation = true, bool showWarnings = true,
                       bool showErrors = true) {
        // The lambda outlives this call, so the three flags are captured by copy. The two
        // directories are read through this when the command runs, which ties the lambda to the
        // fixture's lifetime. Returning TRUE answers as a user who accepts the dialog.
        corvane::shell::Dialogs().runBuildOptions = [=, this](BOOL, TBuildConfig* config, CWnd*) {
            config->m_sourceDirectory = source.c_str();
            config->m_destinationDirectory = destination.c_str();
            config->m_customTagsDirectory = "/tags";
            config->m_bShowInformation = showInformation;
            config->m_bShowWarnings = showWarnings;
            config->m_bShowErrors = showErrors;
            return TRUE;
        };
    }
    void AddSource(const std::string& name, const std::string& text) {
        // The name may hold subdirectories, as in "classes/two_classes.zcf", and they have to
        // exist before the file can be written.
        fs::create_directories(fs::path(source + "/" + name).parent_path());
        // A failed ASSERT leaves only this helper; the calling test goes on with the failure
        // already recorded.
        ASSERT_TRUE(WriteFile(source + "/" + name, text));
    }
    static std::string Example(const char* name) {
        return ReadFile(std::string(CORVANE_EXAMPLES_DIR) + "/" + name);
    }
    static bool RunToEnd(CCompileView* view) {
        // False means the run was still going when the time was up, so callers assert on the
        // result before they read rows or counters.
        return corvane::test::WaitFor([view] { return !view->IsRunning(); }, kRunMilliseconds);
    }
    static std::vector<std::string> Rows(CCompileView* view) { return BuildOutputRows(view); }
    // Counts messages, not rows: a message shown over several rows is counted at its first row,
    // and the rows with the continuation image are passed over. An error with two continuation
    // rows thus adds 1. Rows without a record are skipped.
    static int CountRows(CCompileView* view, int kind) {
        int count = 0;
        for (int i = 0; i < view->GetList().GetCount(); ++i) {
            const CCompileInfo* info = view->GetList().RecordOf(i);
            if (info != nullptr && info->m_nKind == kind &&
                info->m_nImage != kCompileImageContinuation)
                ++count;
        }
        return count;
    }
    // A run without a summary gives an empty string, which is how the Stop test sees that none was
    // added.
    static std::string SummaryOf(CCompileView* view) {
        std::string summary;
        for (int i = 0; i < view->GetList().GetCount(); ++i) {
            const CCompileInfo* info = view->GetList().RecordOf(i);
            if (info != nullptr && info->m_nKind == kCompileInfoSummary)
                summary += std::string(static_cast<LPCSTR>(info->m_strText)) + "\n";
        }
        return summary;
    }
    // The summary rows a formatted summary gives: each non-empty line.
    static std::string NonEmptyLines(const CString& text) {
        // Each kept line ends in a newline, the form SummaryOf builds, and text behind the last
        // newline is dropped. For "A\n\nB\n" the newline at 1 yields "A\n", the one at 2 equals
        // start and yields nothing, and the one at 4 yields "B\n".
        std::string lines;
        int start = 0;
        for (int end = text.Find('\n'); end >= 0; end = text.Find('\n', start)) {
            if (end > start)
                lines += std::string(static_cast<LPCSTR>(text.Mid(start, end - start))) + "\n";
            start = end + 1;
        }
        return lines;
    }
    static bool Has(const std::vector<std::string>& rows, const std::string& text) {
        for (const std::string& row : rows) {
            if (row.find(text) != std::string::npos)
                return true;
        }
        return false;
    }
    // A pane given a dispatcher the way the build commands give it.
    CCompileView* PaneFor(CMainFrame* main, TBuildDispatcher* dispatcher, const char* title) {
        // ShowBuildOutput refuses when the compiler cannot be bound, and then there is no pane to
        // return; callers assert on the pointer.
        if (!main->ShowBuildOutput(dispatcher, title))
            return nullptr;
        CCompileView* view = main->GetBuildOutputView();
        // Set before the run starts, so that it is there when the run ends and the summary rows
        // are made.
        view->SetSummaryInfo(new CCompileSummaryInfo);
        return view;
    }
    // The source text need not be a real path: with the scripted compiler the word after "/src"
    // picks a behaviour, such as "throw:Parse" or "noname". All three kinds of message are shown
    // unless the test clears a flag afterwards.
    TBuildConfig Config(const std::string& sourceText) const {
        TBuildConfig config;
        config.m_sourceDirectory = sourceText.c_str();
        config.m_destinationDirectory = destination.c_str();
        config.m_bShowInformation = true;
        config.m_bShowWarnings = true;
        config.m_bShowErrors = true;
        return config;
    }

    std::string source;
    std::string destination;
};

TEST_F(BuildRun, SyntaxCheckOfTheExamplesReportsTheirWarningsAndTheUnresolvedBranch) {
    REQUIRE_COMPILER(Compiler::kShipped);
    AddSource("every_action.zaf", Example("every_action.zaf"));
    AddSource("classes/two_classes.zcf", Example("two_classes.zcf"));
    CMainFrame* main = StartStudio();
    ASSERT_NE(main, nullptr);
    AnswerOptions();
    // SendMessage returns once the handler has run, so the pane exists at once while the build's
    // steps are still to come.
    main->SendMessage(WM_COMMAND, ID_BUILD_SYNTAX_CHECK);
    CCompileView* view = main->GetBuildOutputView();
    ASSERT_NE(view, nullptr) << "the options and both archives were there";
    EXPECT_TRUE(view->IsRunning());
    EXPECT_STREQ(view->GetDocument()->GetTitle(), "Syntax check");
    EXPECT_FALSE(view->GetDlgItem(IDC_BUILD_DESTINATION)->IsWindowEnabled());
    CString text;
    view->GetDlgItemText(IDC_BUILD_SOURCE, text);
    EXPECT_STREQ(text, source.c_str());
    view->GetDlgItemText(IDC_BUILD_PRODUCT, text);
    EXPECT_STREQ(text, "Corvane Compiler for Java 1.0");

    ASSERT_TRUE(RunToEnd(view));
    EXPECT_EQ(view->GetWarningCount(), 8);
    EXPECT_EQ(view->GetErrorCount(), 1);
    const std::vector<std::string> rows = Rows(view);
    EXPECT_TRUE(Has(rows, "2 application file(s) found"));
    EXPECT_TRUE(Has(rows, "Branch target \"catalogue.zaf\" does not resolve"));
    EXPECT_FALSE(Has(rows, "LINE1:")) << "shown as LINE:";
    EXPECT_TRUE(Has(rows, "LINE: 330"));
    // With all three kinds shown, no warning or error is filtered away and the rows agree with the
    // view's counters.
    EXPECT_EQ(CountRows(view, kCompileInfoWarning), 8);
    EXPECT_EQ(CountRows(view, kCompileInfoError), 1);
    EXPECT_EQ(SummaryOf(view), NonEmptyLines(CSynTaxCheckSummaryInfo().Format(8, 1)));
    EXPECT_NE(SummaryOf(view).find("Unsuccessful"), std::string::npos) << SummaryOf(view);
    EXPECT_TRUE(view->GetPrintButton().IsWindowEnabled());

    // The error locates its action: file, action and line.
    const CErrorInfo* error = nullptr;
    // Stops at the first row with the error image. A record of another type makes the cast null,
    // and the search goes on.
    for (int i = 0; i < view->GetList().GetCount() && error == nullptr; ++i) {
        const CCompileInfo* info = view->GetList().RecordOf(i);
        if (info != nullptr && info->m_nImage == kCompileImageError)
            error = dynamic_cast<const CErrorInfo*>(info);
    }
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(error->m_strFilePath, (source + "/every_action.zaf").c_str());
    EXPECT_STREQ(error->m_strLocation, "GoBack");
    EXPECT_EQ(error->m_nLine, 330);
    EXPECT_FALSE(fs::exists(destination)) << "a syntax check writes nothing";

    // The report goes to the printer the dialog chose: a PDF here.
    const std::string pdf = MakeTempDir("report") + "/report.pdf";
    corvane::modal::Answer answer;
    answer.result = IDOK;
    answer.paths = {pdf};
    // The answer has to be queued before the click, because SendMessage returns only after the
    // print handler has asked for the printer.
    corvane::modal::Expect({corvane::modal::Kind::kPrintDialog, 0, "", answer});
    // This is what a real button sends its parent: the control id and BN_CLICKED in wParam, the
    // button's handle in lParam.
    view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUILD_PRINT, BN_CLICKED),
                      reinterpret_cast<LPARAM>(view->GetPrintButton().m_hWnd));
    ASSERT_TRUE(fs::exists(pdf));
    QProcess pdftotext;
    // The -layout option keeps the text placed as on the page, and the last "-" sends it to
    // standard output, where the test reads it.
    pdftotext.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(20000));
    const std::string printed = pdftotext.readAllStandardOutput().toStdString();
    EXPECT_NE(printed.find("Corvane Compile Infomation(Syntax check)"), std::string::npos);
    EXPECT_NE(printed.find("Source Directory: " + source), std::string::npos);
    EXPECT_NE(printed.find("ERROR: Branch target"), std::string::npos);
    EXPECT_NE(printed.find("Page: 1"), std::string::npos);
    EXPECT_GE(corvane::test::PdfPageCount(pdf), 1);
}

TEST_F(BuildRun, CompileWritesListingsAndSaysSoInTheSummary) {
    REQUIRE_COMPILER(Compiler::kShipped);
    AddSource("classes/two_classes.zcf", Example("two_classes.zcf"));
    // Both elements are left open, so this file gives the run's one error while the class file
    // beside it still gets its listing.
    AddSource("broken.zaf", "<ZAF><Actions>");
    CMainFrame* main = StartStudio();
    ASSERT_NE(main, nullptr);
    AnswerOptions(false, false, true);
    main->SendMessage(WM_COMMAND, ID_BUILD_COMPILE);
    CCompileView* view = main->GetBuildOutputView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetDlgItem(IDC_BUILD_DESTINATION)->IsWindowEnabled());
    ASSERT_TRUE(RunToEnd(view));
    // The listing may lie under the source's subdirectory or at the top of the destination; either
    // place passes.
    EXPECT_TRUE(fs::exists(destination + "/classes/two_classes.zcf.lst") ||
                fs::exists(destination + "/two_classes.zcf.lst"));
    EXPECT_TRUE(fs::exists(destination + "/cvcompiler.log"));
    EXPECT_EQ(view->GetErrorCount(), 1);
    // Only errors are shown after the run: the malformed file's error, its rows, the summary.
    const std::vector<std::string> rows = Rows(view);
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.front().find("Malformed XML"), std::string::npos) << rows.front();
    EXPECT_EQ(CountRows(view, kCompileInfoInformation), 0);
    EXPECT_NE(SummaryOf(view).find("Unsuccessful"), std::string::npos) << SummaryOf(view);

    // The same pane runs the next build; the pane is forgotten when its frame closes.
    view->GetParentFrame()->SendMessage(WM_CLOSE);
    // Lets whatever closing left in the queue finish before the main frame is asked. The view
    // pointer is not used from here on.
    corvane::win::PumpMessages();
    EXPECT_EQ(main->GetBuildOutputView(), nullptr);
}

TEST_F(BuildRun, AFailedStepIsAnErrorOfTheRun) {
    REQUIRE_COMPILER(Compiler::kScripted);
    CMainFrame* main = StartStudio();
    ASSERT_NE(main, nullptr);
    // The scripted compiler throws from its Parse step. The Search row added before it stays, and
    // the exception becomes the run's one error, followed by a summary like that of other failed
    // builds.
    CCompileView* view =
        PaneFor(main, new TBuildDispatcherSyntax(Config("/src throw:Parse")), kSyntaxCheckTitle);
    ASSERT_NE(view, nullptr);
    view->StartBuild();
    ASSERT_TRUE(RunToEnd(view));
    EXPECT_EQ(view->GetErrorCount(), 1);
    const std::vector<std::string> rows = Rows(view);
    EXPECT_TRUE(Has(rows, "Search /src throw:Parse|"));
    EXPECT_TRUE(Has(rows, "Parse failed: "));
    EXPECT_TRUE(Has(rows, "Parse broke"));
    EXPECT_NE(SummaryOf(view).find("Unsuccessful"), std::string::npos) << SummaryOf(view);
}

TEST_F(BuildRun, ACompilerOfAnotherNameRunsNothingAndSaysWhy) {
    REQUIRE_COMPILER(Compiler::kScripted);
    CMainFrame* main = StartStudio();
    ASSERT_NE(main, nullptr);
    CCompileView* view =
        PaneFor(main, new TBuildDispatcherSyntax(Config("/src noname")), kSyntaxCheckTitle);
    ASSERT_NE(view, nullptr);
    // The compiler's name is checked inside StartBuild, so the pane is idle again when the call
    // returns and no waiting is needed. The single row left is an error naming both products.
    view->StartBuild();
    EXPECT_FALSE(view->IsRunning());
    const std::vector<std::string> rows = Rows(view);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("\"<unknown product>\" instead of \"Corvane Compiler for Java\""),
              std::string::npos)
        << rows[0];
    EXPECT_EQ(view->GetList().RecordOf(0)->m_nKind, kCompileInfoError);
}

TEST_F(BuildRun, StopKeepsTheRowsAndStartBeginsAgain) {
    REQUIRE_COMPILER(Compiler::kScripted);
    CMainFrame* main = StartStudio();
    ASSERT_NE(main, nullptr);
    TBuildConfig config = Config("/src");
    // With information hidden, the rows still seen after Stop show that the filters are applied
    // only when a run reaches its end.
    config.m_bShowInformation = false;
    CCompileView* view = PaneFor(main, new TBuildDispatcherCompile(config), kCompileTitle);
    ASSERT_NE(view, nullptr);
    view->StartBuild();
    ASSERT_TRUE(view->IsRunning());
    CString caption;
    view->GetStartStopButton().GetWindowText(caption);
    EXPECT_STREQ(caption, "Stop");
    // Two steps by hand, then Stop: the rows stay unfiltered and no summary comes.
    view->SendMessage(WM_BUILD_STEP);
    // A step message sent by hand runs one step before SendMessage returns: the first gave the
    // Search row, this one gives the Parse row.
    view->SendMessage(WM_BUILD_STEP);
    view->OnStartStop();
    EXPECT_FALSE(view->IsRunning());
    view->GetStartStopButton().GetWindowText(caption);
    EXPECT_STREQ(caption, "Start");
    // Delivers any step message still queued. A stopped pane has to ignore it, or there would be
    // more than two rows below.
    corvane::win::PumpMessages();
    std::vector<std::string> rows = Rows(view);
    ASSERT_EQ(rows.size(), 2u);
    // rfind with position 0 can match only at the start of the row, so 0 means that the row begins
    // with the word.
    EXPECT_EQ(rows[0].rfind("Search ", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("Parse ", 0), 0u) << rows[1];
    EXPECT_EQ(SummaryOf(view), "");

    // Start runs from the first step with a fresh compiler, to the end; the filters hide the
    // information rows then.
    view->OnStartStop();
    ASSERT_TRUE(RunToEnd(view));
    rows = Rows(view);
    EXPECT_FALSE(Has(rows, "Search ")) << "information is filtered out after the run";
    EXPECT_FALSE(SummaryOf(view).empty());
    // The view's messages outnumber the list's rows by the five that the filter hides.
    EXPECT_EQ(view->GetMessages().GetCount(), 5 + view->GetList().GetCount());
}

TEST_F(BuildRun, ACompilerThatCannotBeBoundIsRefusedWithTheMachineMessage) {
    REQUIRE_COMPILER(Compiler::kIncomplete);
    CMainFrame* main = StartStudio();
    ASSERT_NE(main, nullptr);
    corvane::modal::ExpectMessageBox("An error occurred while loading Java Virtual Machine", IDOK);
    EXPECT_FALSE(
        main->ShowBuildOutput(new TBuildDispatcherSyntax(Config("/src")), kSyntaxCheckTitle));
    // Nothing pending means that the message box really came up and took its answer.
    EXPECT_EQ(corvane::modal::PendingExpectations(), 0u);
    EXPECT_EQ(main->GetBuildOutputView(), nullptr);
}

}  // namespace
