// The toolkit's folder chooser answered by the test.

#include "platform/sec/sec_dir_select_dlg.h"

#include <gtest/gtest.h>

#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"

namespace {

using corvane::modal::Kind;

class DirSelectDlgTest : public corvane::test::GuiTest {
protected:
    // Queues the answer for a chooser that is not open yet, so it has to be called before the
    // DoModal it is meant for, once for each call.
    static void ExpectFolder(std::vector<std::string> paths, int result) {
        corvane::modal::Expectation e;
        e.kind = Kind::kFolderDialog;
        e.answer.result = result;
        e.answer.paths = std::move(paths);
        corvane::modal::Expect(std::move(e));
    }
};

TEST_F(DirSelectDlgTest, OkGivesTheChosenFolderWithoutATrailingSeparator) {
    struct Case {
        std::string answered;
        const char* path;
    };
    // The root is the edge case: cutting its only character as a trailing separator would leave an
    // empty path.
    const Case cases[] = {
        {"/work/objects/", "/work/objects"},
        {"/work/r\xC3\xA9sum\xC3\xA9", "/work/r\xC3\xA9sum\xC3\xA9"},  // native UTF-8, as is
        {"/", "/"},
    };
    for (const Case& c : cases) {
        SECDirSelectDlg dlg("/tmp", "Select Object Path Directory");
        ExpectFolder({c.answered}, IDOK);
        EXPECT_EQ(dlg.DoModal(), IDOK);
        CString path;
        dlg.GetPath(path);
        EXPECT_STREQ(path.GetString(), c.path);
    }
    const auto records = corvane::modal::Records();
    // Stops here when nothing was recorded, since back() on an empty vector is undefined. The last
    // record belongs to the last case of the loop.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().kind, Kind::kFolderDialog);
    EXPECT_EQ(records.back().caption, "Select Object Path Directory");
    EXPECT_EQ(records.back().result, IDOK);
}

TEST_F(DirSelectDlgTest, CancelOrOkWithoutAFolderChoosesNothing) {
    SECDirSelectDlg dlg("/tmp", "Pick");
    // The answer carries a folder although the result is IDCANCEL, which shows that the result
    // decides and the path is dropped.
    ExpectFolder({"/ignored"}, IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.GetPath().IsEmpty());
    // OK with no path has nothing to return, so DoModal is expected to turn it into IDCANCEL;
    // callers need not check for an empty path after IDOK.
    ExpectFolder({}, IDOK);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(dlg.GetPath().IsEmpty());
}

TEST_F(DirSelectDlgTest, ACallbackSeesTheLiveChooserAndItsStartingFolder) {
    SECDirSelectDlg dlg;
    dlg.SetInitialDir("/var/lib");
    dlg.SetTitle("Choose");
    corvane::modal::Expectation e;
    e.kind = Kind::kFolderDialog;
    e.pattern = "Choose";
    e.answer.paths = {"/var/lib/studio"};
    // Runs while DoModal is active, so the captured dialog is still alive. EXPECT is used because
    // ASSERT returns without a value and would not compile in a lambda that returns one. The
    // chosen folder still comes from answer.paths.
    e.answer.callback = [&dlg](const corvane::modal::Request& request) {
        EXPECT_EQ(request.object, &dlg);
        EXPECT_EQ(request.text, "/var/lib");
        return IDOK;
    };
    corvane::modal::Expect(std::move(e));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(dlg.GetPath().GetString(), "/var/lib/studio");
}

}  // namespace
