// Command routing through a class's chain of message maps: a command or notification one
// class has no entry for must not hide the entry of another class, of the same command as an
// update, or of another notification code, however often each is asked.

#include <gtest/gtest.h>

#include "platform/afx/cmd_target.h"
#include "platform/win32/messages.h"

namespace {

constexpr UINT kBaseCommand = 7401;
constexpr UINT kUpdatedOnly = 7402;
constexpr UINT kDerivedCommand = 7403;
constexpr UINT kNobodys = 7404;
constexpr UINT kControl = 7405;

class CBaseTarget : public CCmdTarget {
protected:
    void OnBase() {}
    void OnUpdateOnly(CCmdUI*) {}
    void OnClick(NMHDR*, LRESULT*) {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseTarget, CCmdTarget)
ON_COMMAND(kBaseCommand, &CBaseTarget::OnBase)
ON_UPDATE_COMMAND_UI(kUpdatedOnly, &CBaseTarget::OnUpdateOnly)
ON_NOTIFY(NM_CLICK, kControl, &CBaseTarget::OnClick)
END_MESSAGE_MAP()

class CDerivedTarget : public CBaseTarget {
protected:
    void OnDerived() {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedTarget, CBaseTarget)
ON_COMMAND(kDerivedCommand, &CDerivedTarget::OnDerived)
END_MESSAGE_MAP()

int Notification(UINT code) {
    return static_cast<int>(MAKELONG(static_cast<WORD>(code), WM_NOTIFY));
}

TEST(CmdTargetTest, EachClassFindsItsOwnHandlersWhateverWasAskedBefore) {
    CBaseTarget base;
    CDerivedTarget derived;
    struct Case {
        const char* what;
        CCmdTarget* target;
        UINT id;
        int code;
        bool handled;
    };
    // In this order a miss of one class comes before a hit of another on the same command.
    const Case cases[] = {
        {"derived command on the base", &base, kDerivedCommand, CN_COMMAND, false},
        {"derived command", &derived, kDerivedCommand, CN_COMMAND, true},
        {"base command on the derived", &derived, kBaseCommand, CN_COMMAND, true},
        {"update-only id as a command", &base, kUpdatedOnly, CN_COMMAND, false},
        {"update-only id as an update", &base, kUpdatedOnly, CN_UPDATE_COMMAND_UI, true},
        {"update-only id on the derived", &derived, kUpdatedOnly, CN_UPDATE_COMMAND_UI, true},
        {"nobody's command", &derived, kNobodys, CN_COMMAND, false},
        {"another notification", &derived, kControl, Notification(NM_DBLCLK), false},
        {"the handled notification", &derived, kControl, Notification(NM_CLICK), true},
        {"the notification from another id", &base, kNobodys, Notification(NM_CLICK), false},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            AFX_CMDHANDLERINFO info{nullptr, nullptr};
            EXPECT_EQ(c.target->OnCmdMsg(c.id, c.code, nullptr, &info) != FALSE, c.handled)
                << c.what << ", round " << round;
            EXPECT_EQ(info.pTarget, c.handled ? c.target : nullptr) << c.what;
        }
    }
}

}  // namespace
