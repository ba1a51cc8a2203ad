/*
 * Runs dialogs, property sheets, message boxes and the common dialogs without a user. A test first
 * registers what it expects and how to answer; the modal call then finds that expectation, runs
 * its script against the live window and closes with the result the script returned. Scripts work
 * on real controls, so data exchange, validation and focus are exercised on the way. What was
 * shown is kept as records, and a modal window nobody expected becomes a failure. Child sheets are
 * not modal and are driven directly through their methods and key events.
 */
#include "platform/afx/dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/afx/afx_message_box.h"
#include "platform/afx/common_dialogs.h"
#include "platform/afx/ddx.h"
#include "platform/afx/edit_ctrl.h"
#include "platform/afx/property_sheet.h"
#include "platform/gui_test_env.h"
#include "platform/win32/edit_control.h"
#include "platform/win32/modal_service.h"

namespace dialog_test {
namespace {

using corvane::res::DialogItemTemplate;
using corvane::res::DialogTemplate;

// The unexpected-dialog test looks for this number, 30001, in the text of a failure, so the two
// must change together.
constexpr UINT kNameDialog = 30001;
constexpr UINT kPageOne = 30002;
constexpr UINT kPageTwo = 30003;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kTab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// The order of the items matters: the label's mnemonic goes to the control that follows it, so the
// edit 1001 must stay right after "&Name:".
const DialogItemTemplate kNameItems[] = {
    {"STATIC", static_cast<UINT>(IDC_STATIC), "&Name:", 7, 9, 30, 8, kChild, 0},
    {"EDIT", 1001, "", 40, 7, 100, 12, kTab | ES_AUTOHSCROLL, 0},
    {"EDIT", 1002, "", 40, 25, 40, 12, kTab, 0},
    {"BUTTON", 1003, "&Shared", 7, 45, 60, 10, kTab | BS_AUTOCHECKBOX, 0},
    {"BUTTON", IDOK, "OK", 90, 60, 50, 14, kTab | BS_DEFPUSHBUTTON, 0},
    {"BUTTON", IDCANCEL, "Cancel", 145, 60, 50, 14, kTab, 0},
};
const DialogTemplate kNameTemplate = {0,
                                      0,
                                      200,
                                      80,
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                                      0,
                                      "Name",
                                      "MS Sans Serif",
                                      8,
                                      kNameItems};

// Each page has one edit, and its id has to match the one given to the CountingPage that uses the
// template.
const DialogItemTemplate kPageOneItems[] = {{"EDIT", 2001, "", 7, 7, 100, 12, kTab, 0}};
const DialogItemTemplate kPageTwoItems[] = {{"EDIT", 2002, "", 7, 7, 100, 12, kTab, 0}};
const DialogTemplate kPageOneTemplate = {0, 0,       150,     60, WS_CHILD | WS_CAPTION,
                                         0, "First", nullptr, 0,  kPageOneItems};
const DialogTemplate kPageTwoTemplate = {0, 0,        180,     90, WS_CHILD | WS_CAPTION,
                                         0, "Second", nullptr, 0,  kPageTwoItems};

// Registration hangs on this namespace-scope object, not on a fixture. It is defined below the
// templates because objects in one source file are initialised from top to bottom.
const corvane::res::Registrar kRegister([] {
    corvane::res::RegisterDialog(kNameDialog, &kNameTemplate);
    corvane::res::RegisterDialog(kPageOne, &kPageOneTemplate);
    corvane::res::RegisterDialog(kPageTwo, &kPageTwoTemplate);
});

// Its starting values are valid, so a test that only opens the dialog and accepts it raises no
// prompt.
class CNameDialog : public CDialog {
public:
    CNameDialog() : CDialog(kNameDialog) {}
    CString m_name = "initial";
    int m_count = 3;
    int m_shared = 0;

protected:
    // One routine serves both directions: members to controls when the dialog opens, controls to
    // members on OK. Each range or length check follows the transfer of its own value, so it tests
    // what was just read and can point at the right control.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 1001, m_name);
        DDV_MaxChars(pDX, m_name, 10);
        DDX_Text(pDX, 1002, m_count);
        // The bounds are inclusive limits that other tests rely on: 500 and 0 are refused, 42 and
        // 7 pass.
        DDV_MinMaxInt(pDX, m_count, 1, 99);
        DDX_Check(pDX, 1003, m_shared);
    }
};

class DialogTest : public corvane::test::GuiTest {};

CString ItemText(CWnd& dialog, int id) {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
}

TEST_F(DialogTest, ModalDialogIsAnsweredByTheScriptThroughDataExchange) {
    CNameDialog dialog;
    // The script is only stored here. It runs inside DoModal below, once the dialog and its
    // controls exist, and its return value acts as the button pressed.
    corvane::afx::ExpectDialog(kNameDialog, [](CDialog& d) {
        // OnInitDialog has moved the members into the controls.
        EXPECT_EQ(ItemText(d, 1001), "initial");
        EXPECT_EQ(ItemText(d, 1002), "3");
        EXPECT_NE(d.GetDlgItem(IDOK), nullptr);
        // Controls sit where their dialog units say.
        CRect expected(40, 7, 140, 19);
        // The rectangle holds the edit's template box as edges, 40 + 100 = 140 and 7 + 12 = 19,
        // and is turned from dialog units into pixels in place.
        d.MapDialogRect(&expected);
        const QRect actual = d.GetDlgItem(1001)->GetWidget()->geometry();
        EXPECT_EQ(actual.left(), expected.left);
        EXPECT_EQ(actual.width(), expected.Width());
        // The window is the template's size in its font.
        CDialogTemplate t;
        EXPECT_TRUE(t.Load(kNameDialog));
        SIZE size{};
        t.GetSizeInPixels(&size);
        EXPECT_EQ(d.GetClientWidget()->width(), size.cx);
        EXPECT_EQ(d.GetClientWidget()->height(), size.cy);
        d.SetDlgItemText(1001, "typed");
        // The blanks around the number are deliberate: the exchange must still read it as 42.
        d.SetDlgItemText(1002, " 42 ");
        d.CheckDlgButton(1003, BST_CHECKED);
        // The members still hold their old values here; the exchange into them happens after the
        // script returns IDOK.
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_name, "typed");
    EXPECT_EQ(dialog.m_count, 42);
    EXPECT_EQ(dialog.m_shared, BST_CHECKED);
    EXPECT_EQ(dialog.m_hWnd, nullptr);  // destroyed after DoModal

    const auto records = corvane::modal::Records();
    // Exactly one record also shows that the valid input brought up no prompt.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, corvane::modal::Kind::kDialog);
    EXPECT_EQ(records[0].id, kNameDialog);
    EXPECT_EQ(records[0].caption, "Name");
    EXPECT_EQ(records[0].result, IDOK);
    EXPECT_TRUE(records[0].scripted);
}

TEST_F(DialogTest, ALabelsMnemonicFocusesTheEditAfterItAndAltTypesNothing) {
    CNameDialog dialog;
    corvane::afx::ExpectDialog(kNameDialog, [](CDialog& d) {
        QWidget* window = d.GetDlgItem(1001)->GetWidget()->window();
        // Key events and focus depend on an active window, so the script waits for activation
        // before it types.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        // Focus starts on the other edit, so that finding it on 1001 afterwards can only be the
        // mnemonic's doing.
        d.GetDlgItem(1002)->SetFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        EXPECT_EQ(::GetFocus(), d.GetDlgItem(1001)->m_hWnd);
        DWORD start = 0;
        DWORD end = 0;
        d.SendDlgItemMessage(1001, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                             reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        // Arriving by mnemonic selects the whole text, and "initial" has 7 characters. This also
        // sharpens the next check, as any typed letter would replace the selection.
        EXPECT_EQ(end, 7u);
        // A letter no label or button carries is no character to type.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::AltModifier);
        EXPECT_EQ(ItemText(d, 1001), "initial");
        return IDCANCEL;
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, InvalidDataKeepsTheDialogOpen) {
    CNameDialog dialog;
    corvane::afx::ExpectDialog(kNameDialog, [](CDialog& d) {
        struct Case {
            const char* name;
            const char* count;
        };
        // Each bad value shows the framework's prompt and keeps the dialog open.
        for (const Case c : {Case{"ok", "500"}, Case{"ok", "4x"}}) {
            d.SetDlgItemText(1001, c.name);
            d.SetDlgItemText(1002, c.count);
            // Sends OK as a button click from within the script, so the refusal can be seen while
            // the script still has control; returning IDOK would end the script.
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            EXPECT_FALSE(d.IsEnded()) << c.name << " " << c.count;
        }
        d.SetDlgItemText(1001, "fine");
        d.SetDlgItemText(1002, "7");
        return IDOK;
    });
    // The prompts are expected in the order of the bad values: 500 is a number outside the range,
    // and "4x" is no integer at all. Both must be registered before DoModal, and a fragment of the
    // message is enough to match.
    corvane::modal::ExpectMessageBox("between 1 and 99", IDOK);
    corvane::modal::ExpectMessageBox("integer", IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_name, "fine");
    EXPECT_EQ(dialog.m_count, 7);
}

TEST_F(DialogTest, UnexpectedModalWindowsFailTheTest) {
    // While this object lives, failures are gathered in its list instead of failing the test, so
    // their number and wording can be checked.
    corvane::test::CollectModalFailures collect;
    CNameDialog dialog;
    // With no expectation registered, the dialog is cancelled, and so its members stay as they
    // were.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_name, "initial");
    // A Yes/No box has no Cancel button, so the answer to an unexpected one is No.
    EXPECT_EQ(AfxMessageBox("Delete everything?", MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(collect.failures.size(), 2u);
    EXPECT_NE(collect.failures[0].find("unexpected dialog 30001 \"Name\""), std::string::npos);
    EXPECT_NE(collect.failures[1].find("Delete everything?"), std::string::npos);

    // An expected window that never came is reported when the test verifies.
    corvane::modal::ExpectMessageBox("Never shown", IDOK);
    // Verification also clears the pending list, so the expectation that was never met cannot
    // answer a later window.
    EXPECT_FALSE(corvane::modal::VerifyAndClear());
    ASSERT_EQ(collect.failures.size(), 3u);
    EXPECT_NE(collect.failures[2].find("Never shown"), std::string::npos);

    // A dialog whose answer does not close it is reported too.
    corvane::afx::ExpectDialog(kNameDialog, [](CDialog& d) {
        // Zero is below the minimum of 1, so OK brings up the range prompt and the dialog does not
        // close. With its script used up it is cancelled and the failure says so.
        d.SetDlgItemText(1002, "0");
        return IDOK;
    });
    corvane::modal::ExpectMessageBox("between", IDOK);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(collect.failures.size(), 4u);
    EXPECT_NE(collect.failures[3].find("stayed open"), std::string::npos);
}

TEST_F(DialogTest, MessageBoxesAreAnsweredAndRecordedFromAnyThread) {
    corvane::modal::ExpectMessageBox("Save changes", IDNO);
    EXPECT_EQ(
        ::MessageBox(nullptr, "Save changes to a.txt?", "Studio", MB_YESNOCANCEL | MB_ICONQUESTION),
        IDNO);

    // A worker thread's box runs on the GUI thread, which keeps pumping meanwhile.
    corvane::modal::ExpectMessageBox("Transfer failed", IDRETRY);
    // Zero is no button's id, so it can mean "not answered yet". It is atomic because the worker
    // writes it while this thread polls.
    std::atomic<int> answer{0};
    std::thread worker(
        [&answer] { answer = ::MessageBox(nullptr, "Transfer failed.", "FTP", MB_RETRYCANCEL); });
    // The worker's call returns only after this thread has run the box, so the events must be
    // processed before the join; joining first would leave both threads waiting for each other.
    while (answer == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    worker.join();
    EXPECT_EQ(answer, IDRETRY);

    const auto records = corvane::modal::Records();
    // Boxes from both threads end up in one list, in the order they were shown.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].caption, "Studio");
    EXPECT_EQ(records[0].flags, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(records[1].text, "Transfer failed.");
    EXPECT_EQ(records[1].result, IDRETRY);

    // The value a box gives when it is dismissed depends on its buttons: Cancel if there is one,
    // otherwise No or OK.
    EXPECT_EQ(MessageBoxCancelResult(MB_OK), IDOK);
    EXPECT_EQ(MessageBoxCancelResult(MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxCancelResult(MB_YESNOCANCEL), IDCANCEL);
}

// A page that keeps its edit's text and counts its calls.
class CountingPage : public CPropertyPage {
public:
    // The edit's id is passed in, so one class can serve both page templates; it must name a
    // control that the chosen template has.
    CountingPage(UINT id, int edit) : CPropertyPage(id), edit_(edit) {}
    CString m_text;
    int setActive = 0;
    int oks = 0;
    BOOL OnSetActive() override {
        ++setActive;
        return CPropertyPage::OnSetActive();
    }
    // Counts the call and then hands on to the base class, so the page still does its normal OK
    // work.
    void OnOK() override {
        ++oks;
        CPropertyPage::OnOK();
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, edit_, m_text); }

private:
    int edit_;
};

TEST_F(DialogTest, PropertySheetCreatesPagesWhenShownAndRunsOkOnEach) {
    CountingPage one(kPageOne, 2001);
    CountingPage two(kPageTwo, 2002);
    CPropertySheet sheet("Options");
    // The flag has to be set before the sheet is created; the script then checks that no Apply
    // button was made.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    // The sheet is expected under id 0, not under a page's template id. This form of expectation
    // hands over the raw request, whose object the script must cast to the sheet itself.
    corvane::modal::ExpectDialog(0, [&](const corvane::modal::Request& r) {
        auto* s = static_cast<CPropertySheet*>(r.object);
        EXPECT_EQ(s, &sheet);
        EXPECT_EQ(s->GetActivePage(), &one);
        EXPECT_NE(one.m_hWnd, nullptr);
        EXPECT_EQ(two.m_hWnd, nullptr);  // not shown yet
        EXPECT_EQ(::GetDlgItem(s->m_hWnd, ID_APPLY_NOW), nullptr);
        one.SetDlgItemText(2001, "from page one");
        // Switching pages does two things at once: it creates the second page's window on first
        // use and saves the data of the page being left.
        EXPECT_TRUE(s->SetActivePage(1));
        EXPECT_NE(two.m_hWnd, nullptr);
        // Leaving the first page saved its data.
        EXPECT_EQ(one.m_text, "from page one");
        two.SetDlgItemText(2002, "from page two");
        return IDOK;
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // Each page gets OK once, including the first, which was no longer the active one when the
    // sheet closed.
    EXPECT_EQ(one.oks, 1);
    EXPECT_EQ(two.oks, 1);
    // The second page was never left by a switch, so its text can only have been saved by OK.
    EXPECT_EQ(two.m_text, "from page two");
    EXPECT_EQ(one.m_hWnd, nullptr);
}

TEST_F(DialogTest, ChildSheetKeepsItsActivePageWhilePagesComeAndGo) {
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                               300, nullptr, nullptr));
    CountingPage a(kPageOne, 2001);
    CountingPage b(kPageTwo, 2002);
    // Uses the same template as the first page, so two pages with equal control ids can belong to
    // one sheet.
    CountingPage c(kPageOne, 2001);
    CPropertySheet sheet;
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    // Create makes the sheet a child window of the frame and returns at once, so no expectation is
    // needed.
    ASSERT_TRUE(sheet.Create(&frame));
    EXPECT_EQ(sheet.GetParent(), &frame);
    EXPECT_EQ(sheet.GetActivePage(), &a);
    EXPECT_TRUE(sheet.SetActivePage(&b));
    // With the first page gone, b moves from index 1 to 0. The active page therefore has to be
    // followed as a page, not as a number.
    sheet.RemovePage(&a);  // an earlier page goes: b stays active
    EXPECT_EQ(sheet.GetActivePage(), &b);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // Adding a page at the end must not activate it.
    sheet.AddPage(&c);
    EXPECT_EQ(sheet.GetActivePage(), &b);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(sheet.GetPageIndex(&c), 1);
    sheet.RemovePage(&b);  // the active page goes: its neighbour takes over
    EXPECT_EQ(sheet.GetActivePage(), &c);
    EXPECT_TRUE(::IsWindowVisible(c.m_hWnd));
    // The sheet and its pages are children of the frame, so their windows go with it.
    frame.DestroyWindow();
}

TEST_F(DialogTest, CtrlKeysInsideAChildSheetStepThroughItsPages) {
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                               300, nullptr, nullptr));
    CountingPage a(kPageOne, 2001);
    CountingPage b(kPageTwo, 2002);
    CountingPage c(kPageOne, 2001);
    CPropertySheet sheet;
    for (CPropertyPage* page : {&a, &b, &c})
        sheet.AddPage(page);
    ASSERT_TRUE(sheet.Create(&frame));
    // Each row starts from the page the row before it ended on, so the order is part of the test.
    // With three pages, Page Down from 2 wraps to 0 and Page Up from 0 wraps to 2. The last two
    // rows lack Ctrl and must leave page 1 active.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int page;
    } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_PageDown, Qt::ControlModifier, 2},
        {Qt::Key_PageDown, Qt::ControlModifier, 0},
        {Qt::Key_PageUp, Qt::ControlModifier, 2},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {Qt::Key_PageDown, Qt::NoModifier, 1},
        {Qt::Key_Tab, Qt::ShiftModifier, 1},
    };
    // From the first page's edit, then from the tab row, which has the focus after a step.
    QWidget* target = a.GetDlgItem(2001)->GetWidget();
    for (const auto& step : steps) {
        QTest::keyClick(target, step.key, step.modifiers);
        EXPECT_EQ(sheet.GetActiveIndex(), step.page) << step.key;
        // After the first step the page that held the edit is hidden, so later keys go to the tab
        // control.
        target = sheet.GetTabControl()->GetWidget();
    }
    EXPECT_TRUE(::IsWindowVisible(b.m_hWnd));
    EXPECT_FALSE(::IsWindowVisible(a.m_hWnd));
    frame.DestroyWindow();
}

TEST_F(DialogTest, FileDialogReturnsScriptedChoices) {
    char names[512] = {};
    CFileDialog open(TRUE, "txt", nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                     "Text files (*.txt)|*.txt|All files (*.*)|*.*||");
    // A multiple choice is written to the caller's buffer, so it has to be attached, with its
    // size, before DoModal.
    open.m_ofn.lpstrFile = names;
    open.m_ofn.nMaxFile = sizeof names;
    corvane::modal::ExpectFileDialog({"/data/one.txt", "/data/two"});
    ASSERT_EQ(open.DoModal(), IDOK);
    std::vector<std::string> chosen;
    // The position is advanced by each call and becomes null after the last path, which ends the
    // loop.
    for (POSITION pos = open.GetStartPosition(); pos;) {
        chosen.emplace_back(open.GetNextPathName(pos).GetString());
    }
    // The default extension goes to a name without one.
    EXPECT_EQ(chosen, (std::vector<std::string>{"/data/one.txt", "/data/two.txt"}));

    CFileDialog save(FALSE, nullptr, "draft.zaf");
    // The scripted path replaces the suggested "draft.zaf", and the getters below must all split
    // this one path.
    corvane::modal::ExpectFileDialog({"/work/final.zaf"});
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), "/work/final.zaf");
    EXPECT_EQ(save.GetFileName(), "final.zaf");
    EXPECT_EQ(save.GetFileTitle(), "final");
    EXPECT_EQ(save.GetFileExt(), "zaf");
    EXPECT_EQ(save.GetFolderPath(), "/work");

    // A buffer too small for the choice fails and tells the size it needs.
    char tiny[6] = {};
    OPENFILENAME ofn;
    ofn.lpstrFile = tiny;
    ofn.nMaxFile = sizeof tiny;
    corvane::modal::ExpectFileDialog({"/a/long-name.txt"});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    // The path has 16 characters and the size reported is two more than that, 18. It is written
    // into the buffer itself; the cast keeps the comparison free of char's sign.
    EXPECT_EQ(static_cast<unsigned char>(tiny[0]), 18u);

    // A cancelled dialog needs no paths, and the same object can be shown a second time.
    corvane::modal::ExpectFileDialog({}, IDCANCEL);
    EXPECT_EQ(save.DoModal(), IDCANCEL);

    CColorDialog colour(RGB(1, 2, 3));
    // The expectation is filled in by hand here: the kind selects the window it answers, and the
    // answer carries a colour beside the result.
    corvane::modal::Expectation e;
    e.kind = corvane::modal::Kind::kColorDialog;
    e.answer.result = IDOK;
    e.answer.color = RGB(200, 100, 50);
    corvane::modal::Expect(e);
    ASSERT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(200, 100, 50));
}

// A page made inside a window no one sees (a hidden floating sheet following a selection) must
// not take the keyboard from the control being typed in.
TEST_F(DialogTest, APageMadeOutOfSightLeavesTheFocusWhereItWas) {
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                               300, nullptr, nullptr));
    CEdit typing;
    ASSERT_TRUE(typing.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 100, 20), &frame,
                              3001));
    CWnd hidden;
    // Created without WS_VISIBLE, so everything inside it stays out of sight, even the sheet,
    // which does ask to be visible.
    ASSERT_TRUE(hidden.CreateEx(0, nullptr, "Hidden", WS_CHILD, 0, 30, 300, 200, frame.m_hWnd,
                                nullptr));
    typing.SetFocus();
    ASSERT_EQ(::GetFocus(), typing.m_hWnd);
    CountingPage one(kPageOne, 2001);
    CountingPage two(kPageTwo, 2002);
    CPropertySheet sheet;
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    ASSERT_TRUE(sheet.Create(&hidden, WS_CHILD | WS_VISIBLE));
    // Creates the second page's window on the spot, one more moment at which a new page could take
    // the focus.
    EXPECT_TRUE(sheet.SetActivePage(&two));
    ASSERT_NE(two.m_hWnd, nullptr);
    // Checked after both pages were made, so it covers creating the sheet as well as switching its
    // page.
    EXPECT_EQ(::GetFocus(), typing.m_hWnd);
    frame.DestroyWindow();
}
// A dialog opens over its owner's window, centred on it, whatever part of that window owns it
// (a pane at its edge too), and inside the screen's work area.
TEST_F(DialogTest, ADialogOpensCentredOnItsOwnersWindowInsideTheScreen) {
    // All positions below are derived from the work area, so the cases do not depend on the size
    // of the screen.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    class COwnedDialog : public CDialog {
    public:
        explicit COwnedDialog(CWnd* owner) : CDialog(kNameDialog, owner) {}
    };
    const struct {
        const char* what;
        QRect window;  // the owner's window, in screen coordinates
        bool byPane;   // owned by a pane at the window's right edge, not by the window
        bool inside;   // the window's centre leaves the dialog inside the work area
    } cases[] = {
        {"owned by the window", QRect(work.left() + 40, work.top() + 30, 600, 400), false, true},
        {"owned by a pane at its right edge", QRect(work.left() + 40, work.top() + 30, 600, 400),
         true, true},
        {"window mostly past the screen's right edge",
         QRect(work.right() - 150, work.top() + 30, 600, 400), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CWnd window;
        ASSERT_TRUE(window.CreateEx(0, nullptr, "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                    c.window.left(), c.window.top(), c.window.width(),
                                    c.window.height(), nullptr, nullptr));
        window.GetWidget()->setGeometry(c.window);
        CWnd pane;
        // The pane is the rightmost 80 pixels of the window. In a window 600 wide its centre is at
        // 560 and the window's at 300, so a dialog centred on the pane would be 260 pixels off and
        // fail.
        ASSERT_TRUE(pane.CreateEx(0, nullptr, "Pane", WS_CHILD | WS_VISIBLE, c.window.width() - 80,
                                  0, 80, c.window.height(), window.m_hWnd, nullptr));
        // Lets the new geometry take effect before the dialog reads it.
        QApplication::processEvents();
        COwnedDialog dialog(c.byPane ? &pane : &window);
        QRect placed;
        QRect owner;
        int frame = 0;  // how much wider the dialog's frame is than the dialog
        // The dialog's window exists only while the script runs, so the positions are copied out
        // here and checked after DoModal.
        corvane::afx::ExpectDialog(kNameDialog, [&](CDialog& d) {
            placed = d.GetWidget()->frameGeometry();
            frame = placed.width() - d.GetWidget()->width();
            owner = window.GetWidget()->frameGeometry();
            return IDCANCEL;
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        ASSERT_FALSE(placed.isEmpty());
        // Placed before its frame is known, it may pass the work area by that much.
        EXPECT_TRUE(work.adjusted(0, 0, frame, frame).contains(placed))
            << placed.x() << "," << placed.y();
        if (c.inside) {
            // The centres may differ by the frame's extra width, plus one pixel for the rounding
            // of the integer centre.
            EXPECT_LE(std::abs(placed.center().x() - owner.center().x()), frame + 1) << placed.x();
            EXPECT_LE(std::abs(placed.center().y() - owner.center().y()), frame + 1) << placed.y();
        } else {
            // The window starts 150 pixels before the right edge and is 600 wide, so its centre
            // lies about 150 pixels past the edge. The dialog has to be pulled back, and should
            // then rest against that edge instead of landing somewhere further left.
            EXPECT_GE(placed.right(), work.right());
        }
        window.DestroyWindow();
    }
}

}  // namespace
}  // namespace dialog_test
