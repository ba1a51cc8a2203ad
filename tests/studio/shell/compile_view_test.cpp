// The build output pane without a compiler: step outputs are handed to it as the dispatcher
// would give them, and its rows, messages, filters, selection and report are read back.

#include "studio/shell/compile_view.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/afx/frame_wnd.h"
#include "platform/win32/messages.h"
#include "studio/services/dialog_layout.h"
#include "studio/shell/build_output_rows.h"
#include "studio/shell/child_frames.h"
#include "studio/shell/core/build_summary.h"
#include "studio/shell/core/compile_info.h"
#include "studio/shell/shell_fixture.h"

namespace {

// Opens the build output pane through the application before each test and keeps a plain pointer
// to it. The helpers feed it text through Step, drive its filters and clicks, and turn its rows,
// messages and selection into standard containers that compare in one assertion.
class CompileViewTest : public ShellStartup {
protected:
    void SetUp() override {
        ShellStartup::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the view
        // without checking it again.
        ASSERT_NE(Start(), nullptr);
        // The cast gives null both for a missing view and for one of another class, so the single
        // assertion below covers both.
        view = dynamic_cast<CCompileView*>(app->OpenBuildOutputView());
        ASSERT_NE(view, nullptr);
    }

    // One step's output, split and attached as after a step.
    void Step(const std::string& output) {
        // The text is queued first and then processed. The list is not emptied here, so rows from
        // several calls in one test add up.
        view->GetStepOutputs().Add(CString(output.c_str()));
        view->ProcessNewOutput();
    }
    std::vector<std::string> Rows() { return BuildOutputRows(view); }
    const CCompileInfo* RowInfo(int row) { return view->GetList().RecordOf(row); }
    // Each message as "kind image text", in the message list's order.
    std::vector<std::string> Messages() {
        std::vector<std::string> messages;
        // GetNext returns the entry at pos and moves pos on, to null after the last one; an empty
        // list gives an empty result.
        for (POSITION pos = view->GetMessages().GetHeadPosition(); pos != nullptr;) {
            auto* info = static_cast<CCompileInfo*>(view->GetMessages().GetNext(pos));
            messages.push_back(std::to_string(info->m_nKind) + " " +
                               std::to_string(info->m_nImage) + " " +
                               static_cast<LPCSTR>(info->m_strText));
        }
        return messages;
    }
    // Only the check states change here. CheckButton sends no command, so the rows stay as they
    // are until the test calls RefillList.
    void SetFilters(bool information, bool warnings, bool errors) {
        view->GetFilterBar().CheckButton(ID_BUILD_SHOW_INFORMATION, information);
        view->GetFilterBar().CheckButton(ID_BUILD_SHOW_WARNINGS, warnings);
        view->GetFilterBar().CheckButton(ID_BUILD_SHOW_ERRORS, errors);
    }
    std::vector<int> Selected() {
        std::vector<int> rows;
        for (int i = 0; i < view->GetList().GetCount(); ++i) {
            // GetSel is positive for a selected row, 0 for an unselected one and negative on
            // error, so the comparison leaves errors out.
            if (view->GetList().GetSel(i) > 0)
                rows.push_back(i);
        }
        return rows;
    }
    // A click on a row as the list reports it: the caret and its selection, then the notice.
    void Click(int row, bool select = true) {
        view->GetList().SetSel(row, select);
        view->GetList().SetCaretIndex(row);
        // A list box sends no selection notice for changes made by code, so the handler is called
        // directly, after both the selection and the caret are in place.
        view->OnSelChangeList();
    }

    CCompileView* view = nullptr;
};

TEST_F(CompileViewTest, SplitsClassifiesAndLocatesLines) {
    // Ten lines give seven rows. LINE2 makes no row, the blank line is skipped, and the last line
    // has no line feed to end it. INFO, WARNING and TEXT lose their prefixes, FILE, ACTION and
    // OUTPUT keep theirs, and LINE1 is shown as LINE.
    Step(
        "INFO: Searching\n"
        "WARNING: Data source missing\n"
        "FILE: C:\\apps\\shop.zaf\n"
        "ACTION: Search: FindItems\n"
        "OUTPUT: no results html\n"
        "LINE2: 40\n"
        "LINE1: 12 column 3\n"
        "TEXT: see the manual\n"
        "\n"
        "a line the compiler never ended");
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "Searching", "Data source missing", "FILE: C:\\apps\\shop.zaf",
                          "ACTION: Search: FindItems", "OUTPUT: no results html",
                          "LINE: 12 column 3", "see the manual"}));
    // The five continuation rows carry the warning kind as well, but only the message that began
    // the group is counted.
    EXPECT_EQ(view->GetWarningCount(), 1);
    EXPECT_EQ(view->GetErrorCount(), 0);

    auto* warning = dynamic_cast<const CWarningInfo*>(RowInfo(1));
    ASSERT_NE(warning, nullptr);
    EXPECT_STREQ(warning->m_strPrefix, "WARNING: ");
    EXPECT_STREQ(warning->m_strFilePath, "C:\\apps\\shop.zaf");
    // The location is what follows the first name after ACTION, so "Search: FindItems" gives
    // "FindItems".
    EXPECT_STREQ(warning->m_strLocation, "FindItems");
    EXPECT_EQ(warning->m_nOutputKind, kCompileOutputNoResults);
    EXPECT_EQ(warning->m_nLine, 12);
    // The rows after the warning became its continuations, with its place.
    for (int row = 2; row < 7; ++row) {
        auto* continuation = dynamic_cast<const CWarningInfo*>(RowInfo(row));
        ASSERT_NE(continuation, nullptr) << row;
        EXPECT_EQ(continuation->m_nImage, kCompileImageContinuation);
        EXPECT_EQ(continuation->m_nKind, kCompileInfoWarning);
        EXPECT_STREQ(continuation->m_strFilePath, "C:\\apps\\shop.zaf");
    }
    EXPECT_STREQ(RowInfo(0)->m_strPrefix, "INFO: ");
    EXPECT_EQ(RowInfo(0)->m_nImage, kCompileImageInformation);

    // An output of only a line feed adds nothing; a prefix anywhere in a line counts, and its
    // length comes off the line's start wherever it stood.
    Step("\n");
    EXPECT_EQ(view->GetList().GetCount(), 7);
    Step("WARNING: x INFO: y\nFILE ERROR: z\n");
    // INFO is the prefix that counts here, although WARNING starts the line. "INFO: " has six
    // characters, so "WARNIN" is cut and "G: x INFO: y" stays.
    EXPECT_EQ(Rows()[7], "G: x INFO: y");
    EXPECT_EQ(RowInfo(7)->m_nKind, kCompileInfoInformation);
    // "ERROR: " has seven characters, so "FILE ER" is cut from the start and "ROR: z" is left.
    EXPECT_EQ(Rows()[8], "ROR: z");
    EXPECT_EQ(RowInfo(8)->m_nKind, kCompileInfoError);
    EXPECT_EQ(view->GetErrorCount(), 1);
}

TEST_F(CompileViewTest, LocationRowsEndTheParseWhereTheyAreMissingOrOtherwise) {
    struct Case {
        std::string output;
        std::string file;
        std::string location;
        int outputKind;
        int line;
    };
    const Case cases[] = {
        {"ERROR: e\n", "", "", kCompileOutputAction, 0},
        {"ERROR: e\nFILE: a.zaf\nACTION: x\n", "a.zaf", "x", kCompileOutputAction, 0},
        {"ERROR: e\nFILE: a.zaf\nACTION: If: Else: deep\nplain\n", "a.zaf", "Else: deep",
         kCompileOutputAction, 0},
        {"ERROR: e\nFILE: a.zaf\nACTION: x\nOUTPUT: Results HTML\nLINE: 7\n", "a.zaf", "x",
         kCompileOutputResults, 7},
        {"ERROR: e\nFILE: a.zaf\nACTION: x\nOUTPUT: ERROR HTML\nLINE: none\n", "a.zaf", "x",
         kCompileOutputError, 0},
        {"ERROR: e\nFILE: a.zaf\nACTION: x\nOUTPUT: Error HTML\nno line\n", "a.zaf", "x",
         kCompileOutputError, 0},
        {"ERROR: e\nFILE: a.zaf\nACTION: x\nOUTPUT: Footer\nLINE: 99999999999\n", "a.zaf", "x",
         kCompileOutputAction, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        // Emptying the list makes each case's error row 0, where the checks below look for it.
        view->GetList().ResetContent();
        Step(c.output);
        auto* error = dynamic_cast<const CErrorInfo*>(RowInfo(0));
        ASSERT_NE(error, nullptr) << c.output;
        EXPECT_STREQ(error->m_strFilePath, c.file.c_str()) << c.output;
        EXPECT_STREQ(error->m_strLocation, c.location.c_str()) << c.output;
        EXPECT_EQ(error->m_nOutputKind, c.outputKind) << c.output;
        EXPECT_EQ(error->m_nLine, c.line) << c.output;
    }
}

TEST_F(CompileViewTest, FiltersRefillFromTheMessagesInReportOrder) {
    // The first plain row has no message before it to belong to, so it is a row without an entry
    // in the message list. That is why it is gone after the first refill.
    Step(
        "early plain row\n"
        "ERROR: broken\nFILE: a.zaf\n"
        "INFO: between\n"
        "late plain row\n"
        "WARNING: odd\n");
    // Plain rows show while the run goes; the late one belongs to the error.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"early plain row", "broken", "FILE: a.zaf",
                                                "between", "late plain row", "odd"}));
    // It sits after the error's continuations in the messages, so before the information.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"4 903 broken", "4 1 FILE: a.zaf", "4 1 late plain row",
                                        "1 904 between", "2 900 odd"}));
    view->SetSummaryInfo(new CSynTaxCheckSummaryInfo);
    view->AddSummary();
    std::vector<std::string> summary;
    // The counts are one warning, "odd", and one error, "broken"; continuations add nothing.
    const CString formatted = CSynTaxCheckSummaryInfo().Format(1, 1);
    int start = 0;
    // Splits the text as the pane does: empty lines are skipped and anything after the last line
    // feed is dropped.
    for (int end = formatted.Find('\n'); end >= 0; end = formatted.Find('\n', start)) {
        if (end > start)
            summary.emplace_back(static_cast<LPCSTR>(formatted.Mid(start, end - start)));
        start = end + 1;
    }
    // With an empty summary, the check with every filter off would pass on an empty list and prove
    // nothing.
    ASSERT_FALSE(summary.empty());

    SetFilters(true, true, true);
    // The refill rebuilds the rows from the message list, so "late plain row" moves up to its
    // error, ahead of "between". The summary rows stay at the end.
    view->RefillList();
    std::vector<std::string> expected = {"broken", "FILE: a.zaf", "late plain row", "between",
                                         "odd"};
    expected.insert(expected.end(), summary.begin(), summary.end());
    EXPECT_EQ(Rows(), expected);

    // With every filter off only the summary is left.
    SetFilters(false, false, false);
    view->RefillList();
    EXPECT_EQ(Rows(), summary);

    // Errors only, through the button's command.
    view->GetFilterBar().CheckButton(ID_BUILD_SHOW_ERRORS, TRUE);
    // A real click toggles the button and then sends its command. The message alone toggles
    // nothing, so the check state is set first; the command handler then does the refill, with no
    // RefillList call here.
    view->SendMessage(WM_COMMAND, ID_BUILD_SHOW_ERRORS);
    expected = {"broken", "FILE: a.zaf", "late plain row"};
    expected.insert(expected.end(), summary.begin(), summary.end());
    EXPECT_EQ(Rows(), expected);
}

TEST_F(CompileViewTest, SelectingARowSelectsItsMessageGroup) {
    Step(
        "INFO: start\n"
        "WARNING: first\nFILE: a.zaf\nACTION: x\n"
        "ERROR: second\nFILE: b.zaf\n"
        "INFO: end\n");
    // Rows: 0 start, 1 first, 2-3 its continuations, 4 second, 5 its continuation, 6 end.
    Click(2);
    // Clicking a continuation selects the whole group, including the warning above it, while the
    // caret stays on the clicked row.
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(view->GetList().GetCaretIndex(), 2);
    // SetSel leaves the other rows selected, so the handler sees rows 1 to 4, four against three
    // before. The growth marks a new pick, and the old group is dropped for the new one.
    Click(4);
    EXPECT_EQ(Selected(), (std::vector<int>{4, 5}));
    Click(0);
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
    // Fewer rows selected than before: everything is cleared.
    Click(1);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
    // Unselecting row 3 leaves two of three rows selected, which is the shrinking case.
    Click(3, false);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(CompileViewTest, DoubleClickTakesAWarningOrItsContinuationToTheSource) {
    std::vector<std::string> visited;
    // The callback writes to a local vector by reference, so it must be removed before the test
    // ends; the empty callback set below does that.
    SetWarningNavigation([&](CWarningInfo& info) {
        visited.push_back(std::string(static_cast<LPCSTR>(info.m_strFilePath)) + " " +
                          static_cast<LPCSTR>(info.m_strLocation));
    });
    Step("INFO: i\nWARNING: w\nFILE: a.zaf\nACTION: Search: Find\nplain\n");
    // Row 0 is information and goes nowhere. Rows 2 and 4 are continuations of the warning in row
    // 1 and carry its place, so three double clicks give two equal visits.
    for (int row : {0, 2, 4}) {
        view->GetList().SetCaretIndex(row);
        // Packed as a list box notifies its parent: control id in the low word, notice code in the
        // high word, list handle in the second parameter. The caret set above tells the handler
        // which row is meant.
        view->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BUILD_OUTPUT_LIST, LBN_DBLCLK),
                          reinterpret_cast<LPARAM>(view->GetList().m_hWnd));
    }
    SetWarningNavigation({});
    EXPECT_EQ(visited, (std::vector<std::string>{"a.zaf Find", "a.zaf Find"}));
}

TEST_F(CompileViewTest, ReportHoldsTheRowsWithMessagesInListOrder) {
    Step("plain before\nINFO: i\nWARNING: w\nFILE: a.zaf\nERROR: e\n");
    // The report puts back the prefixes that the rows lack, so row "i" prints as "INFO: i". "plain
    // before" has no message and is left out.
    EXPECT_EQ(std::string(view->BuildPrintText()), "INFO: i\nWARNING: w\nFILE: a.zaf\nERROR: e\n");
    // After a refill the report follows the filters in force.
    SetFilters(false, false, true);
    view->RefillList();
    EXPECT_EQ(std::string(view->BuildPrintText()), "ERROR: e\n");
}

TEST_F(CompileViewTest, TitleGreysTheDestinationOfASyntaxCheckOnly) {
    CWnd* label = view->GetDlgItem(IDC_BUILD_DESTINATION_LABEL);
    CWnd* field = view->GetDlgItem(IDC_BUILD_DESTINATION);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(field, nullptr);
    view->SetBuildTitle("SYNTAX CHECK");
    EXPECT_STREQ(view->GetDocument()->GetTitle(), "SYNTAX CHECK");
    EXPECT_FALSE(label->IsWindowEnabled());
    EXPECT_FALSE(field->IsWindowEnabled());
    // A later title enables both controls again, so their state follows the current title and is
    // not fixed by the first one.
    view->SetBuildTitle(kCompileTitle);
    EXPECT_TRUE(label->IsWindowEnabled());
    EXPECT_TRUE(field->IsWindowEnabled());
}

TEST_F(CompileViewTest, BuildsItsControlsAndLaysThemOut) {
    // The filter bar took the placeholder's place and id, its tips follow the check state.
    EXPECT_EQ(view->GetDlgItem(IDC_BUILD_FILTER_BAR), &view->GetFilterBar());
    EXPECT_EQ(view->GetFilterBar().GetButtonCount(), 3);
    CString tip;
    view->GetFilterTips().GetText(tip, &view->GetFilterBar(), ID_BUILD_SHOW_INFORMATION);
    EXPECT_STREQ(tip, "Show Information");
    view->GetFilterBar().CheckButton(ID_BUILD_SHOW_INFORMATION, TRUE);
    // Nothing refreshes the tips in between, so the text must be worked out from the check state
    // when it is asked for.
    view->GetFilterTips().GetText(tip, &view->GetFilterBar(), ID_BUILD_SHOW_INFORMATION);
    EXPECT_STREQ(tip, "Hide Informatoin");
    view->GetFilterTips().GetText(tip, &view->GetFilterBar(), ID_BUILD_SHOW_ERRORS);
    EXPECT_STREQ(tip, "Show Errors");

    // Idle: Start, and Print waits for rows.
    CString text;
    view->GetStartStopButton().GetWindowText(text);
    EXPECT_STREQ(text, "Start");
    EXPECT_NE(view->GetStartStopButton().GetHeldIcon(), nullptr);
    EXPECT_FALSE(view->GetPrintButton().IsWindowEnabled());
    EXPECT_EQ(view->GetPrintButton().GetImageOffset(), 10);
    EXPECT_EQ(view->GetPrintButton().GetTextOffset(), -10);

    // The frame opens at 460 x 420 (or the large-font size) and cannot be made smaller.
    auto* frame = dynamic_cast<CMDIChildTextEditWnd*>(view->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_nMinTrackWidth, 460);

    // The message carries a client size of 600 by 500, which the layout takes as given, so the
    // expected places below follow from these two numbers.
    view->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(600, 500));
    const int margin = IsLargeDialogFont() ? 11 : 9;
    // Window rectangles come in screen coordinates; converting them to the view's makes them
    // comparable with the size sent above.
    auto placeOf = [this](CWnd* wnd) {
        CRect rect;
        wnd->GetWindowRect(&rect);
        view->ScreenToClient(&rect);
        return rect;
    };
    const CRect group = placeOf(view->GetDlgItem(IDC_BUILD_LOCATION_GROUP));
    EXPECT_EQ(group.left, margin);
    EXPECT_EQ(group.right, 600 - margin);
    EXPECT_EQ(placeOf(view->GetDlgItem(IDC_BUILD_SOURCE)).right, 600 - 2 * margin);
    EXPECT_EQ(placeOf(&view->GetFilterBar()).right, 600 - margin);
    const CRect list = placeOf(&view->GetList());
    // With a margin of 9 the group spans 9 to 591, the source field ends at 582 and the list is
    // 573 wide. With 11 these are 11 to 589, 578 and 567.
    EXPECT_EQ(list.Width(), 600 - 3 * margin);
    EXPECT_EQ(list.bottom, 500 - 60);
    const CRect start = placeOf(&view->GetStartStopButton());
    const CRect print = placeOf(&view->GetPrintButton());
    EXPECT_EQ(start.top, 460);
    EXPECT_EQ(print.top, 460);
    // The centres are expected at 170 and 430, equally far from the middle at 300. One pixel of
    // tolerance absorbs the integer halving when a button's width is odd.
    EXPECT_LE(std::abs((start.left + start.right) / 2 - (600 / 4 + 20)), 1);
    EXPECT_LE(std::abs((print.left + print.right) / 2 - (600 * 3 / 4 - 20)), 1);
}

TEST_F(CompileViewTest, WithoutADispatcherNothingRuns) {
    view->StartBuild();
    view->RunStep();
    // The same step is tried by direct call and by message, since a run can reach it either way;
    // neither may start a run, add rows or leave a message posted.
    view->SendMessage(WM_BUILD_STEP);
    EXPECT_FALSE(view->IsRunning());
    EXPECT_EQ(view->GetList().GetCount(), 0);
    EXPECT_EQ(corvane::win::PendingPostedMessages(), 0);
    auto* frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
    // The expectation has to be in place before the call, because the box opens inside
    // ShowBuildOutput and is answered there with OK.
    corvane::modal::ExpectMessageBox("An error occurred while loading Java Virtual Machine", IDOK);
    EXPECT_FALSE(frame->ShowBuildOutput(nullptr, kSyntaxCheckTitle));
    EXPECT_EQ(frame->GetBuildOutputView(), nullptr);
}

}  // namespace
