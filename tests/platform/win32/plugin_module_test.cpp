// One GUI layer per process: a dlopen'ed module's modal windows are answered from the host's
// script, and the module sees the host's windows.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "built_paths.h"
#include "platform/afx/dialog.h"
#include "platform/afx/wnd.h"
#include "platform/gui_test_env.h"
#include "platform/plugin/dialog_plugin.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/window_api.h"

namespace {

// Loads the module and creates the owner window anew for each test. RTLD_LOCAL keeps the module's
// symbols out of the global scope, so tests reach its functions through Entry.
class PluginModuleTest : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        module_ = dlopen(PLATFORM_TEST_DIALOG_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module_, nullptr) << dlerror();
        ASSERT_TRUE(owner_.CreateEx(0, nullptr, "Orders", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                                    nullptr, nullptr));
    }
    void TearDown() override {
        // TearDown runs even when an ASSERT in SetUp failed, so window and module may both be
        // missing. The window goes before the module is unloaded.
        if (owner_.m_hWnd != nullptr)
            owner_.DestroyWindow();
        if (module_ != nullptr)
            dlclose(module_);
        GuiTest::TearDown();
    }

    // dlsym gives null for an unknown name, so callers check the result before calling. Nothing
    // checks that Fn matches the function's real signature.
    template <typename Fn>
    Fn Entry(const char* name) {
        return reinterpret_cast<Fn>(dlsym(module_, name));
    }

    void* module_ = nullptr;
    CWnd owner_;
};

TEST_F(PluginModuleTest, TheModuleSeesTheHostsWindows) {
    const auto windowOf = Entry<PluginWindowOfFn>("PluginWindowOf");
    ASSERT_NE(windowOf, nullptr);
    // Compares addresses: the module must find the host's own CWnd object for the handle, not
    // another wrapper.
    EXPECT_EQ(windowOf(owner_.m_hWnd), &owner_);
}

TEST_F(PluginModuleTest, TheModulesMessageBoxIsAnsweredByTheHostsScript) {
    const auto ask = Entry<PluginAskToSaveFn>("PluginAskToSave");
    ASSERT_NE(ask, nullptr);
    // The answer has to be scripted before the call, because the box is answered while ask is
    // still running.
    corvane::modal::ExpectMessageBox("Save changes to Orders?", IDNO);
    EXPECT_EQ(ask(owner_.m_hWnd), IDNO);
    const auto records = corvane::modal::Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].caption, "Object Handler");
    EXPECT_EQ(records[0].flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
}

TEST_F(PluginModuleTest, TheModulesDialogIsFilledByTheHostsScript) {
    const auto askName = Entry<PluginAskForNameFn>("PluginAskForName");
    ASSERT_NE(askName, nullptr);
    // Runs during askName, while the dialog exists; the text set here is what comes back in name.
    corvane::afx::ExpectDialog(kPluginDialogId, [this](CDialog& dialog) {
        CString shown;
        dialog.GetDlgItemText(kPluginNameEdit, shown);
        EXPECT_EQ(shown, "Object1");
        EXPECT_EQ(dialog.GetParent(), &owner_);
        dialog.SetDlgItemText(kPluginNameEdit, "Invoice");
        return IDOK;
    });
    char name[32] = {};
    EXPECT_EQ(askName(owner_.m_hWnd, name, sizeof name), IDOK);
    EXPECT_STREQ(name, "Invoice");
}

}  // namespace
