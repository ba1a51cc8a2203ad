// Modal dialogs as the owner sees them: the owner chain is disabled while a dialog runs (so the
// frame's accelerators and menus stay quiet), a modal property sheet's keys are its own, the loop
// gives the dialog its idle turns, dialog procedures run DialogBoxParam, and template or
// data-exchange mistakes fail loudly.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/afx/ddx.h"
#include "platform/afx/dialog.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/property_sheet.h"
#include "platform/afx/win_app.h"
#include "platform/gui_test_env.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"

namespace modal_loop_test {
namespace {

using corvane::res::DialogItemTemplate;
using corvane::res::DialogTemplate;
using corvane::test::CollectModalFailures;

constexpr UINT IDR_MODALFRAME = 31701;
constexpr UINT IDD_OUTER = 31702;
constexpr UINT IDD_INNER = 31703;
constexpr UINT IDD_ODD_CONTROL = 31704;
constexpr UINT IDD_PROC = 31705;
constexpr UINT IDD_SHEET_PAGE = 31706;
constexpr int IDC_TEXT = 1101;
// No template here has this id. Its number also appears in the failure text expected by the last
// test, so the two must change together.
constexpr int IDC_MISSING = 1199;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kPopup = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

const corvane::res::MenuItemTemplate kFrameMenu[] = {
    {0, MF_POPUP, 0, "&File"},
    {1, MF_STRING, ID_FILE_SAVE, "&Save\tCtrl+S"},
};
// Ctrl+A and Delete also mean something to an edit control, which lets a test tell whether the
// frame or the focused edit got the key.
const ACCEL kFrameAccelerators[] = {{FVIRTKEY | FCONTROL, 'S', ID_FILE_SAVE},
                                    {FVIRTKEY | FCONTROL, 'A', ID_EDIT_SELECT_ALL},
                                    {FVIRTKEY, VK_DELETE, ID_EDIT_CLEAR}};

// Three dialogs share these items, so IDC_TEXT exists in the outer and the inner dialog alike and
// must be looked up through the dialog that is meant.
const DialogItemTemplate kTextItems[] = {
    {"EDIT", IDC_TEXT, "", 7, 7, 100, 12, kTab, 0},
    {"BUTTON", IDOK, "OK", 7, 25, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 60, 25, 50, 14, kTab, 0},
};
const DialogTemplate kOuter = {0, 0, 120, 45, kPopup, 0, "Outer", nullptr, 0, kTextItems};
const DialogTemplate kInner = {0, 0, 120, 45, kPopup, 0, "Inner", nullptr, 0, kTextItems};
const DialogTemplate kProc = {0, 0, 120, 45, kPopup, 0, "Procedure", nullptr, 0, kTextItems};
// The first control is of a known class and the second is not, so a test can check that one bad
// entry leaves its neighbour in place.
const DialogItemTemplate kOddItems[] = {
    {"EDIT", IDC_TEXT, "", 7, 7, 100, 12, kTab, 0},
    {"NoSuchControl32", 1102, "", 7, 25, 50, 14, kTab, 0},
};
const DialogTemplate kOdd = {0, 0, 120, 45, kPopup, 0, "Odd", nullptr, 0, kOddItems};
const DialogItemTemplate kPageItems[] = {{"EDIT", IDC_TEXT, "", 7, 7, 100, 12, kTab, 0}};
// A page sits inside its sheet, hence WS_CHILD where the other templates use WS_POPUP.
const DialogTemplate kSheetPage = {0, 0,        150,     60, WS_CHILD | WS_CAPTION,
                                   0, "Limits", nullptr, 0,  kPageItems};

// Dialog templates are registered by address, so they must be objects that outlive the tests, as
// these namespace-scope constants do.
const corvane::res::Registrar kRegister([] {
    corvane::res::RegisterMenu(IDR_MODALFRAME, kFrameMenu);
    corvane::res::RegisterAccelerators(IDR_MODALFRAME, kFrameAccelerators);
    corvane::res::RegisterDialog(IDD_OUTER, &kOuter);
    corvane::res::RegisterDialog(IDD_INNER, &kInner);
    corvane::res::RegisterDialog(IDD_ODD_CONTROL, &kOdd);
    corvane::res::RegisterDialog(IDD_PROC, &kProc);
    corvane::res::RegisterDialog(IDD_SHEET_PAGE, &kSheetPage);
});

// Real Qt input events delivered to a widget, as the window system would hand them over.
void KeyClick(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    // sendEvent runs the handlers before it returns and doesn't take ownership, so the events can
    // live on the stack. Commands that a handler posts still need a message pump afterwards.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

void MouseClick(QWidget* target) {
    const QPoint at = target->rect().center();
    const QPoint global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    // The button that changed is the left one, while the set of buttons still held is already
    // empty on release.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Counts the commands that reach the frame. A key press that leaves the counters alone didn't get
// through as one of its accelerators.
class CSavingFrame : public CFrameWnd {
public:
    int saves = 0;
    int selectAlls = 0;
    int clears = 0;
    void OnFileSave() { ++saves; }
    void OnEditSelectAll() { ++selectAlls; }
    void OnEditClear() { ++clears; }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSavingFrame, CFrameWnd)
ON_COMMAND(ID_FILE_SAVE, &CSavingFrame::OnFileSave)
ON_COMMAND(ID_EDIT_SELECT_ALL, &CSavingFrame::OnEditSelectAll)
ON_COMMAND(ID_EDIT_CLEAR, &CSavingFrame::OnEditClear)
END_MESSAGE_MAP()

// Counts its idle turns; ends itself after a number of them when asked to.
class CIdleDialog : public CDialog {
public:
    CIdleDialog(UINT id, CWnd* parent) : CDialog(id, parent) {}
    // The lParam of each idle turn in order; the tests read from it where a run of idle turns
    // started over at 0.
    std::vector<LPARAM> kicks;
    // Zero means that the dialog doesn't end itself and leaves that to the test's answer.
    size_t endAfter = 0;
    // TRUE asks for another idle turn and FALSE ends the run, so turns 1 and 2 continue and turn 3
    // stops. The total isn't reset, so every later turn returns FALSE as well.
    LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam) {
        EXPECT_EQ(wParam, MSGF_DIALOGBOX);
        kicks.push_back(lParam);
        // With endAfter at 4, turn 3 posts a message and returns FALSE. That message wakes the
        // loop, idle starts again, and turn 4 ends the dialog. Without the post, the loop would
        // have no input from here to start a fourth turn.
        if (endAfter != 0 && kicks.size() >= endAfter)
            EndDialog(IDOK);
        else if (endAfter != 0 && kicks.size() == 3)
            PostMessage(WM_USER + 1);  // input after the idle turns ran out
        // More idle turns while fewer than three were given.
        return kicks.size() < 3 ? TRUE : FALSE;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CIdleDialog, CDialog)
ON_MESSAGE(WM_KICKIDLE, &CIdleDialog::OnKickIdle)
END_MESSAGE_MAP()

class ModalLoopTest : public corvane::test::GuiTest {
protected:
    // Key state is reset so that a modifier left over from an earlier test can't alter the
    // accelerators. The frame is then shown, activated and pumped, so each test starts with its
    // start-up messages handled.
    void SetUp() override {
        GuiTest::SetUp();
        corvane::win::ResetKeyState();
        // The frame must come from new, because it deletes itself when its window is destroyed.
        frame = new CSavingFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MODALFRAME));
        frame->ShowWindow(SW_SHOW);
        frame->GetWidget()->activateWindow();
        corvane::win::PumpMessages();
    }
    // The frame goes first and the pump then handles what its destruction posted, all before the
    // base class tears down the environment.
    void TearDown() override {
        if (::IsWindow(frameHwnd()))
            frame->DestroyWindow();
        corvane::win::PumpMessages();
        GuiTest::TearDown();
    }
    // Null covers a set-up that stopped before the frame was made, since TearDown still asks for
    // the handle.
    HWND frameHwnd() const { return frame ? frame->m_hWnd : nullptr; }

    // Pumps after the key, so a command that the accelerator posted has been counted by the time
    // this returns.
    void PressCtrlS(QWidget* target) {
        // Ctrl+S types the control character 0x13.
        KeyClick(target, Qt::Key_S, Qt::ControlModifier, QString(QChar(0x13)));
        corvane::win::PumpMessages();
    }

    CSavingFrame* frame = nullptr;  // deletes itself (PostNcDestroy)
};

TEST_F(ModalLoopTest, ModalDialogsDisableTheirOwnerChainAndItsAccelerators) {
    // Proves that the key works at all; otherwise an unchanged count inside the dialogs would show
    // nothing.
    PressCtrlS(frame->GetWidget());
    ASSERT_EQ(frame->saves, 1) << "the frame's accelerator works while no dialog runs";

    // One snapshot of the chain. Three are taken: in the outer dialog, in the inner one, and in
    // the outer one again after the inner has closed. Where no inner dialog is running,
    // innerEnabled is just filled with FALSE.
    struct Seen {
        BOOL frameEnabled;
        BOOL outerEnabled;
        BOOL innerEnabled;
        bool menuBarEnabled;
        int saves;
    };
    std::vector<Seen> seen;
    CDialog outer(IDD_OUTER, frame);
    // The outer dialog is the inner one's parent, which makes the chain inner, outer, frame.
    CDialog inner(IDD_INNER, &outer);
    // The callback runs inside outer.DoModal() in the user's place, and the value it returns
    // becomes DoModal's result.
    corvane::afx::ExpectDialog(IDD_OUTER, [&](CDialog& dialog) {
        PressCtrlS(dialog.GetDlgItem(IDC_TEXT)->GetWidget());
        seen.push_back({frame->IsWindowEnabled(), dialog.IsWindowEnabled(), FALSE,
                        frame->GetMainWindow()->menuBar()->isEnabled(), frame->saves});
        // Queued from within the outer callback, ahead of inner.DoModal(), so that the nested
        // dialog finds its answer waiting.
        corvane::afx::ExpectDialog(IDD_INNER, [&](CDialog& innerDialog) {
            PressCtrlS(innerDialog.GetDlgItem(IDC_TEXT)->GetWidget());
            seen.push_back({frame->IsWindowEnabled(), dialog.IsWindowEnabled(),
                            innerDialog.IsWindowEnabled(),
                            frame->GetMainWindow()->menuBar()->isEnabled(), frame->saves});
            return IDCANCEL;
        });
        EXPECT_EQ(inner.DoModal(), IDCANCEL);
        // The inner dialog gave back only what it took: the frame stays disabled.
        seen.push_back({frame->IsWindowEnabled(), dialog.IsWindowEnabled(), FALSE,
                        frame->GetMainWindow()->menuBar()->isEnabled(), frame->saves});
        return IDCANCEL;
    });
    EXPECT_EQ(outer.DoModal(), IDCANCEL);

    // The size is asserted before indexing, and it also shows that both callbacks ran.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].frameEnabled);
    EXPECT_TRUE(seen[0].outerEnabled);
    EXPECT_FALSE(seen[0].menuBarEnabled);
    EXPECT_FALSE(seen[1].frameEnabled);
    EXPECT_FALSE(seen[1].outerEnabled);
    EXPECT_TRUE(seen[1].innerEnabled);
    EXPECT_FALSE(seen[2].frameEnabled);
    EXPECT_TRUE(seen[2].outerEnabled);
    for (const Seen& s : seen)
        EXPECT_EQ(s.saves, 1) << "Ctrl+S inside a modal dialog ran the frame's Save";

    // With both dialogs closed the frame is enabled again, and one more Ctrl+S takes the count
    // from 1 to 2.
    EXPECT_TRUE(frame->IsWindowEnabled());
    EXPECT_TRUE(frame->GetMainWindow()->menuBar()->isEnabled());
    PressCtrlS(frame->GetWidget());
    EXPECT_EQ(frame->saves, 2);
}

// A modal property sheet leaves its owner enabled, as Qt runs it; the frame's accelerators for the
// same keys must not take them from the page's edit (Ctrl+A and Delete emptied the document
// behind the sheet), whether the sheet is answered by the test or runs its own loop.
TEST_F(ModalLoopTest, ModalPropertySheetKeepsItsKeysFromTheFrame) {
    PressCtrlS(frame->GetWidget());
    KeyClick(frame->GetWidget(), Qt::Key_A, Qt::ControlModifier, QString(QChar(0x01)));
    KeyClick(frame->GetWidget(), Qt::Key_Delete, Qt::NoModifier, QString());
    corvane::win::PumpMessages();
    // One press of each key gives 1 + 1 + 1. The loop below then expects each counter to stay at 1
    // through both passes.
    ASSERT_EQ(frame->saves + frame->selectAlls + frame->clears, 3)
        << "the frame's accelerators work while no sheet runs";

    for (const bool scripted : {true, false}) {
        SCOPED_TRACE(scripted ? "answered by the test" : "in its own loop");
        CPropertyPage page(IDD_SHEET_PAGE);
        CPropertySheet sheet("Preferences", frame);
        sheet.AddPage(&page);
        // Starts as a text that can't pass the check below, so a callback that didn't run, or that
        // gave up early, fails the test instead of looking like an emptied edit.
        std::string left = "(the keys were never pressed)";
        // Puts "25" in the edit, selects it with Ctrl+A and removes it with Delete, which leaves
        // "". If the frame took either key, some text would remain. A failed ASSERT leaves only
        // this lambda, not the test.
        const auto typeIntoPage = [&] {
            CWnd* edit = page.GetDlgItem(IDC_TEXT);
            ASSERT_NE(edit, nullptr);
            edit->SetWindowText("25");
            edit->SetFocus();
            QWidget* target = edit->GetWidget();
            KeyClick(target, Qt::Key_A, Qt::ControlModifier, QString(QChar(0x01)));
            KeyClick(target, Qt::Key_Delete, Qt::NoModifier, QString());
            PressCtrlS(target);
            CString text;
            // Read while the sheet is still open, because the edit's window goes away with it.
            edit->GetWindowText(text);
            left = text.GetString();
        };
        if (scripted) {
            corvane::modal::ExpectDialog(0, [&](const corvane::modal::Request&) {
                typeIntoPage();
                return IDCANCEL;
            });
            EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        } else {
            // With scripting off, DoModal runs its own loop and no callback answers it.
            corvane::modal::DisableScripting();
            // DoModal doesn't return until the sheet closes, so the input is queued beforehand and
            // fires from inside the loop. The click on Cancel is what ends that loop; without it
            // the test would hang.
            QTimer::singleShot(0, [&] {
                typeIntoPage();
                MouseClick(sheet.GetDlgItem(IDCANCEL)->GetWidget());
            });
            const INT_PTR result = sheet.DoModal();
            // Scripting comes back before the result is checked, so the tests that follow are
            // scripted again. The handler turns an unexpected dialog or similar failure into a
            // test failure.
            corvane::modal::EnableScripting(
                [](const std::string& failure) { ADD_FAILURE() << failure; });
            EXPECT_EQ(result, IDCANCEL);
        }
        EXPECT_EQ(left, "") << "Ctrl+A and Delete did not empty the page's edit";
        EXPECT_EQ(frame->selectAlls, 1) << "Ctrl+A in the sheet selected in the frame";
        EXPECT_EQ(frame->clears, 1) << "Delete in the sheet cleared in the frame";
        EXPECT_EQ(frame->saves, 1) << "Ctrl+S in the sheet saved in the frame";
    }

    // The sheet gone, the frame has its keys back.
    KeyClick(frame->GetWidget(), Qt::Key_Delete, Qt::NoModifier, QString());
    corvane::win::PumpMessages();
    // One press in the baseline and one now; the two passes in between added none.
    EXPECT_EQ(frame->clears, 2);
}

TEST_F(ModalLoopTest, ScriptedDialogGetsItsIdleTurnsBeforeTheAnswer) {
    CIdleDialog dialog(IDD_OUTER, frame);
    // Taken inside the callback, as a count read after DoModal couldn't tell idle turns before the
    // answer from later ones.
    size_t kicksAtAnswer = 0;
    corvane::afx::ExpectDialog(IDD_OUTER, [&](CDialog&) {
        kicksAtAnswer = dialog.kicks.size();
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(kicksAtAnswer, 3u);
    // endAfter is 0 here, so nothing is posted and the run stops at its third turn, with lParam
    // counting up from 0.
    EXPECT_EQ(dialog.kicks, (std::vector<LPARAM>{0, 1, 2}));
}

TEST_F(ModalLoopTest, RealModalLoopKicksIdleUntilTheDialogEnds) {
    corvane::modal::DisableScripting();
    CIdleDialog dialog(IDD_OUTER, frame);
    // One more than the three turns the handler accepts in a row, so the dialog can end only if
    // new input starts the idle turns again.
    dialog.endAfter = 4;
    const INT_PTR result = dialog.DoModal();
    corvane::modal::EnableScripting([](const std::string& failure) { ADD_FAILURE() << failure; });
    EXPECT_EQ(result, IDOK);
    // Three turns until the handler had enough, then the posted message starts them again.
    EXPECT_EQ(dialog.kicks, (std::vector<LPARAM>{0, 1, 2, 0}));
    EXPECT_TRUE(frame->IsWindowEnabled());
}

// A dialog procedure is a plain function and can't capture locals, so it reports through these
// globals. The test resets both before use.
INT_PTR g_initParam = 0;
std::vector<UINT> g_procCommands;

// Returns TRUE for what it handled and FALSE to leave a message to the default handling.
INT_PTR NameProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            g_initParam = lParam;
            ::SetDlgItemText(hDlg, IDC_TEXT, "from the procedure");
            return TRUE;
        case WM_COMMAND:
            // The high word of wParam is the notification code and the low word the control id.
            // Without this filter, setting the text would add IDC_TEXT to the recorded commands.
            if (HIWORD(wParam) != BN_CLICKED)
                return FALSE;  // the EN_CHANGE of the text set above
            // Clicks are recorded before IDOK is singled out, so Cancel shows up in the list
            // though it ends nothing. The 42 given to EndDialog becomes DialogBoxParam's result.
            g_procCommands.push_back(LOWORD(wParam));
            if (LOWORD(wParam) == IDOK)
                ::EndDialog(hDlg, 42);
            return TRUE;
        default:
            return FALSE;
    }
}

TEST_F(ModalLoopTest, DialogBoxParamRunsTheDialogProcedure) {
    g_initParam = 0;
    g_procCommands.clear();
    std::string shownText;
    bool frameDisabled = false;
    corvane::modal::ExpectDialog(IDD_PROC, [&](const corvane::modal::Request& request) {
        // The request carries the dialog as an untyped object, and the cast relies on
        // DialogBoxParam running its template through a CDialog.
        auto* dialog = static_cast<CDialog*>(request.object);
        CString text;
        dialog->GetDlgItemText(IDC_TEXT, text);
        shownText = text.GetString();
        frameDisabled = !frame->IsWindowEnabled();
        // Cancel is the procedure's to handle: it does not end this dialog.
        MouseClick(dialog->GetDlgItem(IDCANCEL)->GetWidget());
        EXPECT_TRUE(::IsWindow(dialog->m_hWnd));
        // OK has to come after Cancel, since it ends the dialog. The recorded order is therefore
        // IDCANCEL, IDOK.
        MouseClick(dialog->GetDlgItem(IDOK)->GetWidget());
        // The procedure has already ended the dialog with 42, and that value wins over this 0.
        return 0;
    });
    EXPECT_EQ(::DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PROC), frameHwnd(), NameProc, 0x5EED),
              42);
    EXPECT_EQ(g_initParam, 0x5EED);
    EXPECT_EQ(shownText, "from the procedure");
    EXPECT_TRUE(frameDisabled);
    EXPECT_EQ(g_procCommands, (std::vector<UINT>{IDCANCEL, IDOK}));
    // Without a procedure the call fails with -1 and shows no dialog, so no answer is queued for
    // it.
    EXPECT_EQ(::DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_PROC), frameHwnd(), nullptr, 0), -1);
}

// Uses a valid template but binds a member to an id the template lacks, so that the data exchange
// is the one thing that goes wrong.
class CMissingControlDialog : public CDialog {
public:
    CMissingControlDialog() : CDialog(IDD_OUTER) {}
    CWnd missing;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_MISSING, missing); }
};

TEST_F(ModalLoopTest, TemplateAndExchangeMistakesFailLoudly) {
    // The text in expected is only searched for within the failure message, so the rest of the
    // wording may change.
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* expected;
    };
    const Case cases[] = {
        {"a control of a class nobody knows",
         [&] {
             CDialog dialog(IDD_ODD_CONTROL, frame);
             // Creation succeeds in spite of the unknown class; the mistake is reported as a
             // failure, not through the return value. Create is modeless, so the window has to be
             // destroyed by hand.
             ASSERT_TRUE(dialog.Create(IDD_ODD_CONTROL, frame));
             EXPECT_NE(dialog.GetDlgItem(IDC_TEXT), nullptr) << "the known controls stay";
             dialog.DestroyWindow();
         },
         "class \"NoSuchControl32\""},
        {"DDX_Control over an id the dialog lacks",
         [&] {
             CMissingControlDialog dialog;
             ASSERT_TRUE(dialog.Create(IDD_OUTER, frame));
             // The member stays unattached when its control isn't found.
             EXPECT_EQ(dialog.missing.m_hWnd, nullptr);
             dialog.DestroyWindow();
         },
         "control 1199"},
    };
    for (const Case& c : cases) {
        // A new collector for each case keeps the counts apart, so exactly one failure must come
        // from the case just run. It has to exist before the case starts.
        CollectModalFailures collect;
        c.run();
        ASSERT_EQ(collect.failures.size(), 1u) << c.what;
        EXPECT_NE(collect.failures[0].find(c.expected), std::string::npos)
            << c.what << ": " << collect.failures[0];
    }
}

}  // namespace
}  // namespace modal_loop_test
