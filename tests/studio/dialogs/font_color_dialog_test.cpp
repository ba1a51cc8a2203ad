// The Font tool's dialog run as the HTML tools run it: the chosen faces, size, colours (through
// the scripted colour chooser) and styles come back as mark-up, and the colour swatches draw
// their colour inside a raised bevel.

#include "studio/dialogs/font_color_dialog.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <string>

#include "platform/afx/list_box.h"
#include "platform/gui_test_env.h"
#include "studio/dialogs/core/font_color_html.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/shell_dialogs.h"

namespace dlg = corvane::dialogs;
namespace modal = corvane::modal;
using FontColorDlg = CFontColorDialog;

namespace {

// Drives the font dialog through the same tool entry the studio uses and compares the mark-up it
// hands back. Run queues a callback for the dialog's template; the callback works on the live
// dialog's controls, and its return value ends the dialog. Colour choosers opened in the meantime
// are answered from expectations queued just before each click. SetUp registers the dialogs first,
// because Run reaches them through the table that Dialogs() returns.
class FontColorDialog : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        dlg::RegisterDialogs();
    }
    static BOOL Run(CString* html, std::function<int(CFontColorDialog&)> act) {
        // Must be queued before the tool call below, which returns only once the dialog is over.
        // The cast is unchecked, so the template id and CFontColorDialog have to stay paired.
        modal::ExpectDialog(FontColorDlg::IDD, [act](const modal::Request& request) {
            return act(*static_cast<CFontColorDialog*>(request.object));
        });
        return corvane::shell::Dialogs().runHtmlToolDialog(
            corvane::shell::HtmlToolDialog::kFontColor, 0, html);
    }
    // Queues the answer for one chooser, accepted with OK, so each click that opens a chooser
    // needs its own call beforehand.
    static void ExpectColour(COLORREF chosen) {
        modal::Expectation chooser;
        chooser.kind = modal::Kind::kColorDialog;
        chooser.answer.result = IDOK;
        chooser.answer.color = chosen;
        modal::Expect(chooser);
    }
    static void Click(CDialog& dialog, UINT id) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    }
};

TEST_F(FontColorDialog, TheChoicesComeBackAsMarkup) {
    // Red, green and blue differ within each colour, so swapped channels would show up in the
    // mark-up.
    const QColor text(0x12, 0x34, 0x56), back(0xA0, 0xB0, 0xC0);
    CString html;
    ASSERT_TRUE(Run(&html, [&](CFontColorDialog& dialog) {
        EXPECT_EQ(dialog.m_faces.GetSelCount(), 0) << "no face starts selected";
        EXPECT_EQ(dialog.m_sizes.GetCurSel(), 0);
        // Verdana is picked before Arial, yet the mark-up below expects "Arial,Verdana": the order
        // of picking must not matter.
        dialog.m_faces.SetSel(dialog.m_faces.FindStringExact(-1, "Verdana"));
        dialog.m_faces.SetSel(dialog.m_faces.FindStringExact(-1, "Arial"));
        dialog.m_sizes.SetCurSel(dialog.m_sizes.FindStringExact(-1, "+2"));
        ExpectColour(RGB(text.red(), text.green(), text.blue()));
        Click(dialog, FontColorDlg::IDC_TEXT_COLOR);
        ExpectColour(RGB(back.red(), back.green(), back.blue()));
        Click(dialog, FontColorDlg::IDC_BACKGROUND_COLOR);
        // A cancelled chooser keeps the colour chosen before.
        modal::Expectation cancelled;
        cancelled.kind = modal::Kind::kColorDialog;
        cancelled.answer.result = IDCANCEL;
        modal::Expect(cancelled);
        Click(dialog, FontColorDlg::IDC_TEXT_COLOR);
        // Offset 13 from the first style is the one expected to come back as the var element.
        dialog.CheckDlgButton(FontColorDlg::IDC_FIRST_STYLE + 13, BST_CHECKED);
        return IDOK;
    }));
    const std::string b(1, dlg::kSelectionPlaceholder);
    // QColor names a colour in lower case with a leading #, hence toUpper: the background becomes
    // #A0B0C0.
    const std::string textHex = text.name(QColor::HexRgb).toUpper().toStdString();
    const std::string backHex = back.name(QColor::HexRgb).toUpper().toStdString();
    EXPECT_EQ(std::string(html.GetString()),
              "<font face=\"Arial,Verdana\" size=\"+2\" color=\"" + textHex +
                  "\"><span style=\"background-color: " + backHex + "\">\r<var>" + b +
                  "\r</var></span></font>\r");
}

TEST_F(FontColorDialog, CancelGivesNoMarkup) {
    CString html;
    EXPECT_FALSE(Run(&html, [](CFontColorDialog&) { return IDCANCEL; }));
    EXPECT_TRUE(html.IsEmpty());
}

TEST_F(FontColorDialog, SwatchesShowTheirColourInsideARaisedBevel) {
    CString html;
    Run(&html, [](CFontColorDialog& dialog) {
        // Sets the colour directly, without a chooser, so that only the drawing is under test.
        dialog.m_backgroundColor.m_color = RGB(0x20, 0x80, 0x40);
        QWidget* widget = dialog.m_backgroundColor.GetWidget();
        const QImage shot = widget->grab().toImage();
        const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        EXPECT_EQ(centre, QColor(0x20, 0x80, 0x40));
        // Depth 2: the outer ring white then grey 223 at the top left, grey 127 then 85 at the
        // bottom right.
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, 0), QColor(255, 255, 255));
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, 1), QColor(223, 223, 223));
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 1), QColor(127, 127, 127));
        // The second column from the right belongs to the inner ring; half the height keeps the
        // sample clear of the corners.
        EXPECT_EQ(shot.pixelColor(shot.width() - 2, shot.height() / 2), QColor(85, 85, 85));
        return IDCANCEL;
    });
}

}  // namespace
