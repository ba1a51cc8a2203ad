// One studio per user: the running studio is made in this process, the real program is started
// as the second and hands its files over; they arrive queued and open in one batch.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/paths.h"
#include "built_paths.h"
#include "platform/dde/instance_channel.h"
#include "platform/registry/locations.h"
#include "studio/shell/shell_fixture.h"
#include "support/child_process.h"

namespace {

using corvane::test::Environment;
using corvane::test::Outcome;
using corvane::test::RunChild;
using shell_doubles::Logged;

class SingleInstance : public ShellStartup {
protected:
    void TearDown() override {
        corvane::dde::InstanceChannel::Stop();
        ShellStartup::TearDown();
    }
};

TEST_F(SingleInstance, ASecondStartHandsItsFilesToTheRunningStudio) {
    // This process becomes the running studio before its start-up, as the program does.
    ASSERT_EQ(corvane::dde::InstanceChannel::Start({}).kind, corvane::dde::StartResult::kFirst);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_MINIMIZE);

    const std::string first = corvane::DataDir() + "/first file.zcf";
    const std::string second = corvane::DataDir() + "/second.zcf";
    for (const std::string& path : {first, second})
        std::fclose(std::fopen(path.c_str(), "w"));

    const Outcome handOver = RunChild({CORVANE_PROGRAM, first, second},
                                      Environment::Inherited().Set("QT_QPA_PLATFORM", "offscreen"));
    ASSERT_TRUE(handOver.ExitedWith(0)) << handOver;

    // Both commands are queued before the timer fires once and opens them as one batch; the
    // studio keeps the names in its stored form.
    const std::string firstOpened = "open " + ToStoredPath(first);
    const std::string secondOpened = "open " + ToStoredPath(second);
    ASSERT_TRUE(
        corvane::test::WaitFor([&] { return Logged(firstOpened) && Logged(secondOpened); }, 5000))
        << ::testing::PrintToString(shell_doubles::Events());
    EXPECT_LT(shell_doubles::IndexOf(firstOpened), shell_doubles::IndexOf(secondOpened));
    EXPECT_EQ(frame->GetDdeTimer(), 0u);
    EXPECT_FALSE(frame->IsIconic());
}

TEST_F(SingleInstance, ASecondStartWithoutFilesBringsTheRunningStudioForwardAndEnds) {
    ASSERT_EQ(corvane::dde::InstanceChannel::Start({}).kind, corvane::dde::StartResult::kFirst);
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_MINIMIZE);
    ASSERT_TRUE(frame->IsIconic());

    // A second studio would not end by itself: it would be killed at the limit.
    const Outcome again = RunChild({CORVANE_PROGRAM},
                                   Environment::Inherited().Set("QT_QPA_PLATFORM", "offscreen"));
    ASSERT_TRUE(again.ExitedWith(0)) << again;
    ASSERT_TRUE(corvane::test::WaitFor([&] { return !frame->IsIconic(); }, 5000));
    EXPECT_EQ(frame->GetDdeTimer(), 0u);
    EXPECT_TRUE(app->m_pendingOpenFiles.IsEmpty());
}

TEST_F(SingleInstance, OpenCommandsQueueAndOtherCommandsAreRefused) {
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const struct {
        const char* command;
        BOOL taken;
        const char* queued;
    } cases[] = {
        {"[open(\"/tmp/a.zaf\")]", TRUE, "/tmp/a.zaf"},
        {"[open(\"/tmp/b.zaf\")", TRUE, "/tmp/b.zaf"},
        {"[print(\"/tmp/a.zaf\")]", FALSE, nullptr},
        {"[Open(\"/tmp/a.zaf\")]", FALSE, nullptr},
        {"[open(\"/tmp/no-quote.zaf)]", FALSE, nullptr},
        {"[show()]", TRUE, nullptr},
        {"[show()] ", FALSE, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        app->m_pendingOpenFiles.RemoveAll();
        std::string command = c.command;
        EXPECT_EQ(app->OnDDECommand(command.data()), c.taken);
        if (c.queued != nullptr) {
            ASSERT_EQ(app->m_pendingOpenFiles.GetCount(), 1);
            EXPECT_STREQ(app->m_pendingOpenFiles.GetHead(), c.queued);
            EXPECT_NE(frame->GetDdeTimer(), 0u);
        } else {
            EXPECT_TRUE(app->m_pendingOpenFiles.IsEmpty());
        }
    }
    app->m_pendingOpenFiles.RemoveAll();
}

TEST_F(SingleInstance, ANameTheCommandCannotCarryIsRefusedBeforeAnythingIsSent) {
    ASSERT_EQ(corvane::dde::InstanceChannel::Start({}).kind, corvane::dde::StartResult::kFirst);
    const Outcome refused =
        RunChild({CORVANE_PROGRAM, corvane::DataDir() + "/fine.zaf", "/tmp/say \"hi\".zaf"},
                 Environment::Inherited().Set("QT_QPA_PLATFORM", "offscreen"));
    EXPECT_TRUE(refused.ExitedWith(1)) << refused;
    EXPECT_NE(refused.err.find("cannot be passed"), std::string::npos) << refused;
}

}  // namespace
