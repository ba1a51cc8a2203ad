// The site log-in dialog as the site connection runs it: its caption, where the typing starts,
// and what OK hands back.

#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "platform/afx/dialog.h"
#include "platform/gui_test_env.h"
#include "studio/workspace/site_command_dialogs.h"
#include "studio/workspace/site_dialogs.h"

namespace {

namespace modal = corvane::modal;

// The service table is reached through a function and outlives a single test, so it is emptied
// both before and after each one.
class SiteLoginDialog : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        SiteDialogServices() = {};
        RegisterSiteDialogs();
    }
    void TearDown() override {
        SiteDialogServices() = {};
        GuiTest::TearDown();
    }
};

TEST_F(SiteLoginDialog, StartsInThePasswordWhenTheUserIsKnown) {
    const struct {
        const char* user;
        const char* caption;
        const char* shownCaption;
        int focus;
    } cases[] = {
        {"ann", "", "Login", 1462},
        {"", "Login to live", "Login to live", 1461},
    };
    // With "ann" and no caption, the dialog falls back to "Login" and typing starts in 1462, the
    // password; with no user, the given caption is shown and typing starts in 1461, the user name.
    for (const auto& c : cases) {
        SiteLoginFields fields;
        fields.userName = c.user;
        fields.caption = c.caption;
        // Set up before runLogin, because this handler runs while that call is still waiting on
        // the dialog.
        modal::ExpectDialog(IDD_SITE_LOGIN, [&c](const modal::Request& request) {
            auto& d = *static_cast<CDialog*>(request.object);
            QApplication::processEvents();
            CString caption;
            d.GetWindowText(caption);
            EXPECT_EQ(std::string(caption), c.shownCaption);
            CWnd* focus = CWnd::GetFocus();
            // The null test comes first, so a missing focus fails the check instead of crashing.
            EXPECT_TRUE(focus != nullptr && focus->GetDlgCtrlID() == c.focus) << c.user;
            d.SetDlgItemText(1461, "bob");
            d.SetDlgItemText(1462, "pw");
            d.CheckDlgButton(1463, BST_CHECKED);
            d.SendMessage(WM_COMMAND, IDOK, 0);
            return IDOK;
        });
        ASSERT_EQ(SiteDialogServices().runLogin(fields), IDOK);
        // In the first case this also shows that the typed name replaces the "ann" passed in.
        EXPECT_EQ(std::string(fields.userName), "bob");
        EXPECT_EQ(std::string(fields.password), "pw");
        EXPECT_TRUE(fields.remember);
    }
}

}  // namespace
