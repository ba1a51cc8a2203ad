// The smart combo box: its text field is a smart edit (meta tags, placeholder paste) once the
// combo is created or a subclassed item is set up; a drop-down list stays a plain combo; the
// edit part is attached again after the window is re-created, whichever way it was destroyed.

#include "studio/controls/edits/smart_combo.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <utility>

#include "platform/gui_test_env.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_service.h"
#include "studio/controls/controls_test_support.h"
#include "studio/controls/edits/smart_edit.h"
#include "studio/controls/window_text.h"
#include "support/clipboard_text.h"

namespace {

using corvane::test::GuiTest;
using corvane::test::kCmdPaste;
using corvane::test::PutClipboard;
using corvane::test::TextOf;

using corvane::test::kMetaTagDialogId;
constexpr UINT kSmartComboId = 3001;
constexpr int kEditChildId = 1001;

// Allows edits and counts the changes, as an action window does.
class SmartComboOwner : public CWnd {
public:
    int modified = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ACTIONEDIT_QUERY)
            return 1;
        if (message == WM_ACTIONMODIFIED) {
            ++modified;
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class SmartComboTest : public GuiTest {
public:
    void SetUp() override {
        GuiTest::SetUp();
        corvane::controls::SetSmartEditHost(&host);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                   300, nullptr, nullptr));
    }
    void TearDown() override {
        if (::IsWindow(owner.GetSafeHwnd()))
            owner.DestroyWindow();
        corvane::controls::SetSmartEditHost(nullptr);
        GuiTest::TearDown();
    }
    BOOL CreateCombo(CSmartComboBox& combo, DWORD type) {
        return combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_AUTOHSCROLL | type,
                            CRect(10, 10, 210, 150), &owner, kSmartComboId);
    }
    // The edit part is the smart edit object itself, not a plain wrapper of the child.
    static void ExpectAttached(CSmartComboBox& combo) {
        ASSERT_TRUE(combo.m_bInitialized);
        ASSERT_NE(combo.m_pEdit, nullptr);
        CWnd* child = combo.GetDlgItem(kEditChildId);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(combo.m_pEdit->GetSafeHwnd(), child->GetSafeHwnd());
        EXPECT_EQ(CWnd::FromHandle(child->GetSafeHwnd()), combo.m_pEdit);
        EXPECT_TRUE(combo.m_pEdit->IsInitialized());
    }

    corvane::test::QuietSmartEditHost host;
    SmartComboOwner owner;
};

TEST_F(SmartComboTest, EditableComboAttachesItsSmartEditAtCreation) {
    for (DWORD type : {CBS_DROPDOWN, CBS_SIMPLE}) {
        CSmartComboBox combo;
        EXPECT_FALSE(combo.m_bInitialized);
        EXPECT_EQ(combo.m_pEdit, nullptr);
        ASSERT_TRUE(CreateCombo(combo, type));
        ExpectAttached(combo);
        EXPECT_TRUE(combo.m_bOwnsEdit);
        // Already attached: the one-time set-up does nothing more.
        CSmartEdit* edit = combo.m_pEdit;
        EXPECT_FALSE(combo.Initialize());
        EXPECT_EQ(combo.m_pEdit, edit);
        EXPECT_TRUE(combo.DestroyWindow());
    }
}

TEST_F(SmartComboTest, CtrlMInTheTextFieldInsertsAMetaTag) {
    CSmartComboBox combo;
    ASSERT_TRUE(CreateCombo(combo, CBS_DROPDOWN));
    ASSERT_TRUE(combo.m_bInitialized);
    combo.AddString("first");
    combo.SetWindowText("ab");
    combo.SetEditSel(1, 1);
    corvane::modal::ExpectDialog(kMetaTagDialogId, IDOK);
    // Ctrl+M of an action window reaches the focused edit as the command.
    combo.m_pEdit->SendMessage(WM_COMMAND, ID_INSERT_META_TAG, 0);
    EXPECT_EQ(TextOf(combo), "a<@VAR x>b");
    EXPECT_EQ(owner.modified, 1);
    combo.DestroyWindow();
}

TEST_F(SmartComboTest, PasteIntoTheTextFieldExpandsAndSurvivesOddBytes) {
    CSmartComboBox combo;
    ASSERT_TRUE(CreateCombo(combo, CBS_DROPDOWN));
    ASSERT_TRUE(combo.m_bInitialized);
    struct Case {
        std::string clipboard;
        std::string expected;
    };
    const Case cases[] = {
        {"<b>\xB4</b>", "1<b>abc</b>2"},
        {"x\x01y\tz\x7F",
         "1x\x01y\tz\x7F"
         "2"},
        {std::string("ab\0cd", 5), "1ab2"},  // the clipboard's text ends at the NUL
    };
    for (const Case& c : cases) {
        PutClipboard(c.clipboard);
        combo.SetWindowText("1abc2");
        combo.SetEditSel(1, 4);
        combo.m_pEdit->SendMessage(WM_COMMAND, kCmdPaste, 0);
        EXPECT_EQ(TextOf(combo), c.expected);
        EXPECT_TRUE(::IsWindow(combo.GetSafeHwnd()));
    }
    combo.DestroyWindow();
}

TEST_F(SmartComboTest, DropDownListStaysAPlainCombo) {
    CSmartComboBox combo;
    ASSERT_TRUE(CreateCombo(combo, CBS_DROPDOWNLIST));
    EXPECT_FALSE(combo.m_bInitialized);
    EXPECT_EQ(combo.GetDlgItem(kEditChildId), nullptr);
    // Asking again still finds nothing to attach, and says it tried.
    EXPECT_TRUE(combo.Initialize());
    EXPECT_FALSE(combo.m_bInitialized);
    EXPECT_EQ(combo.AddString("one"), 0);
    EXPECT_EQ(combo.AddString("two"), 1);
    EXPECT_EQ(combo.SetCurSel(1), 1);
    EXPECT_EQ(TextOf(combo), "two");
    EXPECT_TRUE(combo.DestroyWindow());
}

TEST_F(SmartComboTest, SubclassedDialogItemIsSetUpOnce) {
    const HWND item = ::CreateWindowEx(
        0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 10, 10, 200, 120,
        owner.GetSafeHwnd(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kSmartComboId)), nullptr,
        nullptr);
    ASSERT_NE(item, nullptr);
    CSmartComboBox combo;
    ASSERT_TRUE(combo.SubclassWindow(item));
    EXPECT_FALSE(combo.m_bInitialized);  // no WM_CREATE for an existing window
    EXPECT_TRUE(combo.Initialize());
    ExpectAttached(combo);
    EXPECT_FALSE(combo.Initialize());
    EXPECT_TRUE(combo.DestroyWindow());
}

TEST_F(SmartComboTest, RecreatedWindowAttachesTheSameEditObjectAgain) {
    CSmartComboBox combo;
    ASSERT_TRUE(CreateCombo(combo, CBS_DROPDOWN));
    CSmartEdit* edit = combo.m_pEdit;
    const HWND first = edit->GetSafeHwnd();
    ASSERT_TRUE(combo.DestroyWindow());
    EXPECT_FALSE(combo.m_bInitialized);
    EXPECT_EQ(combo.m_pEdit, edit);
    EXPECT_EQ(edit->GetSafeHwnd(), nullptr);
    ASSERT_TRUE(CreateCombo(combo, CBS_DROPDOWN));
    ExpectAttached(combo);
    EXPECT_EQ(combo.m_pEdit, edit);
    EXPECT_NE(edit->GetSafeHwnd(), first);

    // Destroyed with its parent rather than by itself: still detached, so it attaches again.
    owner.DestroyWindow();
    EXPECT_FALSE(combo.m_bInitialized);
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                               300, nullptr, nullptr));
    ASSERT_TRUE(CreateCombo(combo, CBS_DROPDOWN));
    ExpectAttached(combo);
    EXPECT_EQ(combo.m_pEdit, edit);
}

// An editor the owner supplies is used for the text field and stays the owner's.
class CountingEdit : public CSmartEdit {
public:
    explicit CountingEdit(int* alive) : m_alive(alive) { ++*m_alive; }
    ~CountingEdit() override { --*m_alive; }

private:
    int* m_alive;
};

TEST_F(SmartComboTest, OwnersEditIsUsedAndNeverDeleted) {
    int alive = 0;
    auto edit = std::make_unique<CountingEdit>(&alive);
    {
        CSmartComboBox combo;
        combo.m_pEdit = edit.get();
        ASSERT_TRUE(CreateCombo(combo, CBS_DROPDOWN));
        ExpectAttached(combo);
        EXPECT_FALSE(combo.m_bOwnsEdit);
        QTest::keyClicks(edit->GetWidget(), "typed");
        EXPECT_EQ(TextOf(combo), "typed");
    }
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(edit->GetSafeHwnd(), nullptr);
    edit.reset();
    EXPECT_EQ(alive, 0);
}

}  // namespace
