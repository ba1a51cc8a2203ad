// The frame-set and heading dialogs run as the HTML tools run them: the units that follow each
// other, the percentages that make 100, values data exchange refuses, and the mark-up OK leaves.

#include "studio/dialogs/frame_set_dialogs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/resources.h"
#include "platform/gui_test_env.h"
#include "studio/dialogs/core/font_color_html.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/shell_dialogs.h"

namespace dlg = corvane::dialogs;
namespace modal = corvane::modal;
using Kind = corvane::shell::HtmlToolDialog;
using FrameSetDlg = CFrameSetDialog;
using M = CMixFrameSetDialog;

namespace {

// Drives the frame-set and heading dialogs through the studio's HTML tool entry and checks both
// their controls and the mark-up they leave. Run queues a callback for one template id, starts the
// tool, and afterwards verifies that nothing expected is still outstanding. The other helpers act
// on the dialog handed to that callback, so they are used only inside it. A message box must be
// expected before the step that raises it, and the callback's return value closes a dialog that is
// still open.
class FrameSetDialogs : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        dlg::RegisterDialogs();
    }
    // Runs the tool's dialog as the main frame does, acting in it while it is open.
    static BOOL Run(Kind kind, int layout, UINT templateId, CString* html,
                    std::function<int(CDialog&)> act) {
        modal::ExpectDialog(templateId, [act](const modal::Request& request) {
            return act(*static_cast<CDialog*>(request.object));
        });
        const BOOL result = corvane::shell::Dialogs().runHtmlToolDialog(kind, layout, html);
        // Checked after each run, so an expectation that was never met fails the run that queued
        // it and does not leak into the next one.
        EXPECT_TRUE(modal::VerifyAndClear());
        return result;
    }
    static void Click(CDialog& dialog, UINT id) {
        // The notification alone does not change the button, so it is checked first; the dialog's
        // handler then sees the new choice.
        dialog.CheckDlgButton(id, BST_CHECKED);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    }
    // Types into an edit as the user does: the text, then its change notification.
    static void Type(CDialog& dialog, UINT id, const char* text) {
        CWnd* edit = dialog.GetDlgItem(id);
        edit->SetWindowText(text);
        // The notification makes the dialog react at once, for example by filling in the partner
        // percentage, before the caller reads the boxes.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_CHANGE),
                           reinterpret_cast<LPARAM>(edit->m_hWnd));
    }
    static std::string Text(CDialog& dialog, UINT id) {
        CString text;
        dialog.GetDlgItem(id)->GetWindowText(text);
        return text.GetString();
    }
    static bool Enabled(CDialog& dialog, UINT id) {
        return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE;
    }
    // Presses OK; true when the dialog stayed open.
    static bool OkStaysOpen(CDialog& dialog) {
        // SendMessage returns after the dialog has handled OK, so IsEnded already tells the
        // outcome. When the dialog stays open, the callback still has to return a result to close
        // it.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return !dialog.IsEnded();
    }
};

TEST_F(FrameSetDialogs, TwoFramesInRowsOrColumns) {
    struct Case {
        int layout;
        const char* caption;
        const char* orientation;
    };
    // Layout 1 stacks the frames as rows and layout 0 sets them side by side as cols; the rest of
    // the mark-up is the same.
    for (const Case& c :
         {Case{1, "Horizontal Frame Set", "rows"}, Case{0, "Vertical Frame Set", "cols"}}) {
        SCOPED_TRACE(c.caption);
        CString html;
        ASSERT_TRUE(Run(Kind::kFrameSet, c.layout, FrameSetDlg::IDD, &html, [&](CDialog& dialog) {
            CString caption;
            dialog.GetWindowText(caption);
            EXPECT_EQ(std::string(caption.GetString()), c.caption);
            // Percentages at the start; the pixel edits wait for their unit.
            EXPECT_EQ(dialog.IsDlgButtonChecked(FrameSetDlg::IDC_UNIT_PERCENT_A), BST_CHECKED);
            EXPECT_EQ(dialog.IsDlgButtonChecked(FrameSetDlg::IDC_UNIT_PERCENT_B), BST_CHECKED);
            EXPECT_EQ(Text(dialog, FrameSetDlg::IDC_PERCENT_A), "25");
            EXPECT_EQ(Text(dialog, FrameSetDlg::IDC_PERCENT_B), "75");
            EXPECT_FALSE(Enabled(dialog, FrameSetDlg::IDC_PIXELS_A));
            EXPECT_TRUE(Enabled(dialog, FrameSetDlg::IDC_PERCENT_A));
            Type(dialog, FrameSetDlg::IDC_FILE_A, "a.html");
            Type(dialog, FrameSetDlg::IDC_FILE_B, "b.html");
            return IDOK;
        }));
        // Only the file names were typed, so the sizes in the mark-up are the starting 25 and 75.
        EXPECT_EQ(std::string(html.GetString()),
                  std::string("<frameset ") + c.orientation +
                      "=\"25%,75%\">\r\r  <frame src=\"a.html\">\r  <frame "
                      "src=\"b.html\">\r\r</frameset>\r");
    }
}

TEST_F(FrameSetDialogs, PercentagesMakeAHundredAndRefusedOnesGoBack) {
    CString html;
    ASSERT_TRUE(Run(Kind::kFrameSet, 0, FrameSetDlg::IDD, &html, [&](CDialog& dialog) {
        // The partner gets the rest of 100, in both directions: 40 in A gives 60 in B, then 90 in
        // B gives 10 in A.
        Type(dialog, FrameSetDlg::IDC_PERCENT_A, "40");
        EXPECT_EQ(Text(dialog, FrameSetDlg::IDC_PERCENT_B), "60");
        Type(dialog, FrameSetDlg::IDC_PERCENT_B, "90");
        EXPECT_EQ(Text(dialog, FrameSetDlg::IDC_PERCENT_A), "10");
        // One value above the range, one below it and one that is no number. Each time A returns
        // to its last accepted 10, and B must not follow the refused text.
        for (const char* refused : {"101", "-1", "abc"}) {
            SCOPED_TRACE(refused);
            modal::ExpectMessageBox("Please enter an integer", IDOK);
            Type(dialog, FrameSetDlg::IDC_PERCENT_A, refused);
            // Nothing pending means the message came during the typing itself, not later at OK.
            EXPECT_EQ(modal::PendingExpectations(), 0u);
            EXPECT_EQ(Text(dialog, FrameSetDlg::IDC_PERCENT_A), "10");
            EXPECT_EQ(Text(dialog, FrameSetDlg::IDC_PERCENT_B), "90");
        }
        return IDOK;
    }));
    // With start position 0, rfind can match only at the beginning, so this is a test for the
    // prefix.
    EXPECT_EQ(std::string(html.GetString()).rfind("<frameset cols=\"10%,90%\">", 0), 0u);
}

TEST_F(FrameSetDialogs, UnitsFollowEachOtherUnlessOneIsStar) {
    CString html;
    ASSERT_TRUE(Run(Kind::kFrameSet, 0, FrameSetDlg::IDD, &html, [&](CDialog& dialog) {
        Click(dialog, FrameSetDlg::IDC_UNIT_PIXELS_A);
        EXPECT_EQ(dialog.IsDlgButtonChecked(FrameSetDlg::IDC_UNIT_PIXELS_B), BST_CHECKED);
        EXPECT_EQ(dialog.IsDlgButtonChecked(FrameSetDlg::IDC_UNIT_PERCENT_B), BST_UNCHECKED);
        EXPECT_TRUE(Enabled(dialog, FrameSetDlg::IDC_PIXELS_B));
        EXPECT_FALSE(Enabled(dialog, FrameSetDlg::IDC_PERCENT_B));
        // A star takes whatever space is left and needs no number, so both of A's number boxes go
        // grey.
        Click(dialog, FrameSetDlg::IDC_UNIT_STAR_A);
        EXPECT_FALSE(Enabled(dialog, FrameSetDlg::IDC_PIXELS_A));
        EXPECT_FALSE(Enabled(dialog, FrameSetDlg::IDC_PERCENT_A));
        // A's "*" keeps its unit when B's changes.
        Click(dialog, FrameSetDlg::IDC_UNIT_PERCENT_B);
        // B changes unit twice, to percent and back to pixels, which gives A two chances to follow
        // wrongly.
        Click(dialog, FrameSetDlg::IDC_UNIT_PIXELS_B);
        EXPECT_EQ(dialog.IsDlgButtonChecked(FrameSetDlg::IDC_UNIT_STAR_A), BST_CHECKED);
        Type(dialog, FrameSetDlg::IDC_PIXELS_B, "120");
        return IDOK;
    }));
    // A star is written alone and a pixel size without a unit, unlike the percent sign in the
    // other tests.
    EXPECT_EQ(std::string(html.GetString()).rfind("<frameset cols=\"*,120\">", 0), 0u);
}

TEST_F(FrameSetDialogs, OkWithARefusedValueKeepsTheDialogOpen) {
    // Starts with text so that a string left alone can be told from one that was emptied.
    CString html = "untouched";
    EXPECT_FALSE(Run(Kind::kFrameSet, 1, FrameSetDlg::IDD, &html, [&](CDialog& dialog) {
        Click(dialog, FrameSetDlg::IDC_UNIT_PIXELS_A);
        // Sets the text without the change notification that Type sends, so the bad value is first
        // met when OK is pressed.
        dialog.GetDlgItem(FrameSetDlg::IDC_PIXELS_A)->SetWindowText("12px");
        modal::ExpectMessageBox("Please enter an integer.", IDOK);
        EXPECT_TRUE(OkStaysOpen(dialog));
        EXPECT_EQ(modal::PendingExpectations(), 0u);
        // OK was refused, so the dialog is cancelled here; that is why Run gives false.
        return IDCANCEL;
    }));
    EXPECT_EQ(std::string(html.GetString()), "untouched");
}

TEST_F(FrameSetDialogs, MixedSetCouplesTheRowsAndTheColumns) {
    CString html;
    ASSERT_TRUE(Run(Kind::kMixFrameSet, 0, M::IDD, &html, [&](CDialog& dialog) {
        CString caption;
        dialog.GetWindowText(caption);
        EXPECT_EQ(std::string(caption.GetString()), "Mix Frame Set");
        // Boxes 1786 and 1896 hold the two row heights, 1788 and 1792 the two column widths; each
        // pair starts at 25 and 75.
        EXPECT_EQ(Text(dialog, 1786), "25");
        EXPECT_EQ(Text(dialog, 1896), "75");
        EXPECT_EQ(Text(dialog, 1788), "25");
        EXPECT_EQ(Text(dialog, 1792), "75");
        // Percentages: A with the lower row, B with C.
        Type(dialog, 1896, "60");
        EXPECT_EQ(Text(dialog, 1786), "40");
        // The columns move to 70 and 30 while the row stays at 40: the two pairs do not affect
        // each other.
        Type(dialog, 1792, "30");
        EXPECT_EQ(Text(dialog, 1788), "70");
        EXPECT_EQ(Text(dialog, 1786), "40");
        // Units: the same pairs; C takes B's pixels, A stays.
        Click(dialog, 1884);
        EXPECT_EQ(dialog.IsDlgButtonChecked(1889), BST_CHECKED);
        EXPECT_EQ(dialog.IsDlgButtonChecked(1843), BST_CHECKED);
        Type(dialog, 1886, "200");
        Type(dialog, 1793, "300");
        // Gives the upper row a star. The lower row keeps its percent unit and the 60 typed
        // earlier, which makes rows="*,60%".
        Click(dialog, 1899);
        EXPECT_EQ(dialog.IsDlgButtonChecked(1895), BST_CHECKED);
        for (const std::pair<UINT, const char*> file :
             {std::pair<UINT, const char*>{1879, "top.html"},
              {1881, "left.html"},
              {1893, "right.html"}})
            Type(dialog, file.first, file.second);
        return IDOK;
    }));
    // The second row holds a nested frame set with the left and right files, sized by the 200 and
    // 300 typed above.
    EXPECT_EQ(std::string(html.GetString()),
              "<frameset rows=\"*,60%\">\r\r <frame src=\"top.html\">\r\r <frameset "
              "cols=\"200,300\">\r   <frame src=\"left.html\">\r   <frame src=\"right.html\">\r "
              "</frameset>\r\r</frameset>\r");

    ASSERT_TRUE(Run(Kind::kMixFrameSet, 0, M::IDD, &html, [&](CDialog& dialog) {
        // Stars all four sizes, which also shows that a star on one side does not stop its partner
        // from taking one.
        for (UINT star : {1899u, 1901u, 1900u, 1902u})
            Click(dialog, star);
        return IDOK;
    }));
    EXPECT_EQ(std::string(html.GetString()).rfind("<frameset rows=\"*,*\">", 0), 0u);
    // The inner frame set comes after the first frame, so it is searched for anywhere in the text,
    // not only at the start.
    EXPECT_NE(std::string(html.GetString()).find("<frameset cols=\"*,*\">"), std::string::npos);
}

TEST_F(FrameSetDialogs, HeadingWrapsTheSelectionInTheChosenLevel) {
    const std::string b(1, dlg::kSelectionPlaceholder);
    CString html;
    ASSERT_TRUE(Run(Kind::kHeading, 0, CHeadingSelection::IDD, &html, [&](CDialog& dialog) {
        // The cast gives access to the list box member; it holds because Run was asked for this
        // dialog's own template id.
        auto& heading = static_cast<CHeadingSelection&>(dialog);
        EXPECT_EQ(heading.m_headings.GetCount(), 6);
        EXPECT_EQ(heading.m_headings.GetCurSel(), 0);
        CString last;
        heading.m_headings.GetText(5, last);
        EXPECT_EQ(std::string(last.GetString()), "Heading 6");
        // List positions count from 0 and heading levels from 1, so position 1 gives h2 and
        // position 5 is "Heading 6".
        heading.m_headings.SetCurSel(1);
        return IDOK;
    }));
    EXPECT_EQ(std::string(html.GetString()), "<h2>" + b + "</h2>");
    // Accepts without choosing: a new dialog starts at the first level again and does not remember
    // the h2 of the last run.
    ASSERT_TRUE(
        Run(Kind::kHeading, 0, CHeadingSelection::IDD, &html, [](CDialog&) { return IDOK; }));
    EXPECT_EQ(std::string(html.GetString()), "<h1>" + b + "</h1>");
    // The string still holds the h1 mark-up, so it is emptied first; otherwise the check after the
    // cancel could not pass.
    html.Empty();
    EXPECT_FALSE(
        Run(Kind::kHeading, 0, CHeadingSelection::IDD, &html, [](CDialog&) { return IDCANCEL; }));
    EXPECT_TRUE(html.IsEmpty());
}

// Each frame-set dialog shows the picture of its layout centred 10 pixels below the top of its
// client area, and its size boxes are the studio's smart edits.
TEST_F(FrameSetDialogs, ThePictureOfTheLayoutAndTheSmartNumberBoxes) {
    struct Case {
        Kind kind;
        int layout;
        UINT templateId;
        UINT picture;
        std::vector<UINT> numberBoxes;
    };
    // Both two-frame layouts share one template and the same four boxes; the mixed dialog has
    // those four and four more.
    const Case cases[] = {
        {Kind::kFrameSet,
         0,
         FrameSetDlg::IDD,
         CFrameSetDialogBase::IDB_COLUMNS,
         {1786, 1885, 1788, 1886}},
        {Kind::kFrameSet,
         1,
         FrameSetDlg::IDD,
         CFrameSetDialogBase::IDB_ROWS,
         {1786, 1885, 1788, 1886}},
        {Kind::kMixFrameSet,
         0,
         M::IDD,
         CFrameSetDialogBase::IDB_MIXED,
         {1786, 1885, 1896, 1789, 1788, 1886, 1792, 1793}},
    };
    // Lives outside the loop so that each picture can be compared with the one before it. It
    // starts as a null image, which differs from the first picture loaded.
    QImage previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        CString html;
        Run(c.kind, c.layout, c.templateId, &html, [&](CDialog& dialog) {
            // The dialogs register their pictures when the first of them is made.
            corvane::res::ImageData data;
            EXPECT_TRUE(
                corvane::res::FindImage(corvane::res::ImageKind::kBitmap, c.picture, &data));
            // Picture and screenshot are both brought to RGB32, because QImage treats images of
            // different formats as unequal even when they look alike.
            const QImage picture =
                QImage::fromData(data.encoded.data(), static_cast<int>(data.encoded.size()))
                    .convertToFormat(QImage::Format_RGB32);
            EXPECT_FALSE(picture.isNull());
            EXPECT_NE(picture, previous) << "each layout has its own picture";
            previous = picture;
            for (UINT id : c.numberBoxes) {
                // The cast gives null for a missing control as well as for one of another class,
                // so this one check covers both.
                auto* box = dynamic_cast<CSmartEdit*>(dialog.GetDlgItem(id));
                EXPECT_NE(box, nullptr) << id;
            }
            CRect client;
            dialog.GetClientRect(client);
            const QImage shown =
                dialog.GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // Cuts out the area where the picture should be: with a client 300 wide and a picture
            // 100 wide it starts at x = 100, y = 10. A picture drawn even one pixel off makes the
            // comparison fail.
            const QImage placed = shown.copy((client.Width() - picture.width()) / 2, 10,
                                             picture.width(), picture.height());
            EXPECT_EQ(placed, picture);
            return IDCANCEL;
        });
    }
}

}  // namespace
