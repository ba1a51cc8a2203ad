// The About box as the Help menu shows it: its template, the version and the painted picture.

#include "studio/shell/about_dialog.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "platform/afx/dialog.h"
#include "platform/gui_test_env.h"
#include "studio/shell/help_links.h"
#include "studio/shell/program_version.h"

namespace {

using AboutBox = corvane::test::GuiTest;

TEST_F(AboutBox, ShowsTheVersionBesideThePicture) {
    RegisterStudioVersion();
    bool shown = false;
    corvane::afx::ExpectDialog(IDD_ABOUTBOX, [&](CDialog& dialog) {
        shown = true;
        CString caption;
        dialog.GetWindowText(caption);
        EXPECT_EQ(caption, "About Corvane Studio");
        CString version;
        dialog.GetDlgItemText(IDC_ABOUT_VERSION, version);
        EXPECT_EQ(version, "5.5");
        EXPECT_EQ(version, CORVANE_STUDIO_VERSION);

        // The picture is painted at its own size in the top left corner of the client area;
        // the texts start to the right of it.
        const QImage picture = CAboutDlg::PaintPicture();
        const QImage shot = dialog.GetWidget()->grab().toImage();
        EXPECT_GE(shot.width(), picture.width());
        for (const QPoint at : {QPoint(1, 1), QPoint(48, 20), QPoint(30, 96),
                                QPoint(picture.width() - 1, picture.height() / 2)}) {
            if (at.y() < shot.height()) {
                EXPECT_EQ(shot.pixelColor(at).name().toStdString(),
                          picture.pixelColor(at).name().toStdString())
                    << at.x() << "," << at.y();
            }
        }
        CRect text;
        dialog.GetDlgItem(IDC_ABOUT_VERSION)->GetWindowRect(&text);
        dialog.ScreenToClient(&text);
        EXPECT_GE(text.left, picture.width());
        return IDOK;
    });
    ShowAboutBox();
    EXPECT_TRUE(shown);
}

}  // namespace
