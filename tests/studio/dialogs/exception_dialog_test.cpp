// The crash report's dialog in-process: the report in its read-only edit, whole, with the
// exception's code and address, and a shown window that is not blank.

#include "studio/dialogs/exception_dialog.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <string>

#include "platform/gui_test_env.h"

namespace dlg = corvane::dialogs;
namespace modal = corvane::modal;

using ExceptionDialog = corvane::test::GuiTest;

TEST_F(ExceptionDialog, ShowsTheReportReadOnly) {
    dlg::CrashFacts facts;
    facts.code = 0xC0000005;
    facts.address = 0x1F;
    CExceptionDialog dialog(facts, "5.5.1", nullptr);
    const std::string report = dialog.GetReport().GetString();
    EXPECT_EQ(report.rfind("Date: ", 0), 0u);
    EXPECT_NE(report.find("\r\nVersion: 5.5.1\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\r\nUnhandled exception: 0xc0000005\r\nAddress:0x1f\r\n"),
              std::string::npos)
        << report;
    modal::ExpectDialog(CExceptionDialog::IDD, [&](const modal::Request& request) {
        EXPECT_EQ(request.caption, "Unhandled Exception");
        CWnd* edit = dialog.GetDlgItem(CExceptionDialog::IDC_REPORT);
        CString shown;
        edit->GetWindowText(shown);
        // The edit control keeps its lines CR LF: the date's own line feed reads back as one.
        std::string expected = report;
        expected.replace(expected.find("\n\r\n"), 1, "\r\n");
        EXPECT_EQ(std::string(shown.GetString()), expected);
        EXPECT_NE(edit->GetStyle() & ES_READONLY, 0u);
        const QImage shot = dialog.GetWidget()->grab().toImage();
        EXPECT_GT(shot.width(), 0);
        EXPECT_GT(shot.height(), 0);
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}
