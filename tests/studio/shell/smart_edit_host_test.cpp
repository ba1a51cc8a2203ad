// The smart edits reach the main frame through the host the application installs.

#include <gtest/gtest.h>

#include "studio/controls/edits/smart_edit.h"
#include "studio/shell/shell_fixture.h"

namespace {

using corvane::controls::GetSmartEditHost;

TEST_F(ShellStartup, SmartEditsShareTheMainFramesModesAndBroadcasts) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    corvane::controls::SmartEditHost& host = GetSmartEditHost();

    // The insert mode is the frame's, both ways.
    host.SetInsertMode(FALSE);
    EXPECT_FALSE(frame->IsInsertMode());
    frame->SetInsertMode(TRUE);
    EXPECT_TRUE(host.GetInsertMode());

    frame->SetWordWrap(TRUE);
    EXPECT_TRUE(host.GetWordWrap());
    frame->SetWordWrap(FALSE);
    EXPECT_FALSE(host.GetWordWrap());

    EXPECT_EQ(host.GetBroadcastNotify(), &app->GetBroadcast());
    // Without the dialogs' library there is no Insert Meta Tag dialog to show.
    EXPECT_EQ(host.CreateMetaTagDialog(), nullptr);
}

}  // namespace
