// The builders' Field Properties dialogs run as the builders run them
// (Dialogs().runFieldProperties): the text box's enable rules and refused numbers, the check
// box's OK rule, and the value list edited as a working copy, with New, typing, Selected, Delete
// (its own and the list box's), Copy and Paste between dialogs, OK and Cancel.

#include "studio/dialogs/field_properties_dialogs.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/afx/menu.h"
#include "platform/gui_test_env.h"
#include "platform/win32/gdi.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/modal_service.h"
#include "studio/controls/control_messages.h"
#include "studio/controls/lists/drag_list_box.h"
#include "studio/dialogs/core/field_value_rules.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/services/shell_dialogs.h"
#include "studio/services/shell_menus.h"
#include "support/cstring_text.h"

namespace dlg = corvane::dialogs;
namespace modal = corvane::modal;
using E = CEditWizardDlg;
using C = CCheckboxWizardDlg;
using L = CListWizardDlg;

namespace {

using corvane::test::Str;

// "label=value*" per value, the star for a selected one.
std::string Describe(const CObList& list) {
    // Writes a space after each value, the last one included, so the expected texts in the tests
    // end with a space. An empty list gives an empty string.
    std::string out;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const auto* value = static_cast<const CFieldValue*>(list.GetNext(pos));
        out += Str(value->m_strLabel) + "=" + Str(value->m_strValue) +
               (value->m_bSelected ? "*" : "") + " ";
    }
    return out;
}

// The builder page the dialogs ask before the list box changes anything.
class BuilderPage : public CWnd {
public:
    // 1 lets the change go ahead and 0 refuses it. A test sets it before it opens the dialog.
    LRESULT answer = 1;

protected:
    // Answers the query before a change and the notice after it with the same value; all other
    // messages take the normal way through CWnd.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ACTIONEDIT_QUERY || message == WM_ACTIONMODIFIED)
            return answer;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Runs each dialog modally over a real parent window. The test's steps are given as a function
// that is called while the dialog is open, and the changes to the caller's object are checked
// after it has closed.
class FieldProperties : public corvane::test::GuiTest {
protected:
    // The dialogs are registered first, because Run() reaches them through the shell's table of
    // dialogs and not by their classes.
    void SetUp() override {
        GuiTest::SetUp();
        dlg::RegisterDialogs();
        ASSERT_TRUE(page.CreateEx(0, nullptr, "Builder", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                                  300, 200, nullptr, nullptr));
    }
    // The lists hold plain pointers, so their values have to be deleted explicitly. The value
    // clipboard outlives a single dialog, and emptying it keeps copied values from enabling Paste
    // in the next test.
    void TearDown() override {
        page.DestroyWindow();
        dlg::DeleteValues(dlg::ValueClipboard());
        dlg::DeleteValues(values);
        GuiTest::TearDown();
    }
    // The expectation is set before the dialog opens, since the call below returns only after it
    // has closed. The tests pass kind 0 for the text box, 1 for the value list and 2 for the check
    // box. The result is TRUE after Cancel as well, so it does not tell whether anything was
    // written.
    template <class Dialog>
    BOOL Run(UINT id, int kind, CObject* object, std::function<int(Dialog&)> act) {
        modal::ExpectDialog(id, [act](const modal::Request& request) {
            return act(*static_cast<Dialog*>(static_cast<CDialog*>(request.object)));
        });
        return corvane::shell::Dialogs().runFieldProperties(kind, "price", object, &page);
    }
    // Sends the dialog the command that a button click causes, without touching the button itself.
    // A check box therefore does not change by this, and tests set its state with CheckDlgButton()
    // first.
    static void Click(CDialog& dialog, UINT id) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                           reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
    }
    static bool Enabled(CDialog& dialog, UINT id) {
        return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE;
    }
    static std::string Text(CWnd& wnd) {
        CString text;
        wnd.GetWindowText(text);
        return Str(text);
    }
    // Selecting entries from code does not make a list box notify its parent, so the change notice
    // is sent by hand; without it the dialog would not update its edits and buttons. An empty list
    // of entries clears the selection and still notifies.
    static void Select(L& dialog, std::initializer_list<int> entries) {
        dialog.m_list.SetSel(-1, FALSE);
        for (int entry : entries)
            dialog.m_list.SetSel(entry, TRUE);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(L::IDC_VALUES, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(dialog.m_list.m_hWnd));
    }
    // Gives the tests three values of which only Green is marked, "Red=r Green=g* Blue=b " in the
    // form of Describe(). The list owns them until TearDown().
    void Fill() {
        values.AddTail(new CFieldValue("Red", "r"));
        values.AddTail(new CFieldValue("Green", "g", TRUE));
        values.AddTail(new CFieldValue("Blue", "b"));
    }

    // Parent of the dialogs and the window that decides whether the list box may change.
    BuilderPage page;
    // Stands for the column's stored list. A dialog edits a copy of it, so it may differ from its
    // first state only after OK.
    CObList values;
};

TEST_F(FieldProperties, TextBoxOpensScrollingAndWritesOnlyOnValidOk) {
    CTextOptions options;
    // A multi-line field opens with Scrolling checked, which enables the height and disables the
    // maximum length.
    options.m_bMultiLine = TRUE;
    options.m_nWidth = 40;
    options.m_nRows = 5;
    options.m_nMaxLength = 80;
    options.m_strDefault = "none";
    ASSERT_TRUE(Run<E>(E::IDD, 0, &options, [](E& dialog) {
        EXPECT_FALSE(Enabled(dialog, E::IDC_MAX_LENGTH));
        EXPECT_TRUE(Enabled(dialog, E::IDC_HEIGHT));
        // Password unchecks Scrolling and swaps the enabled fields.
        dialog.CheckDlgButton(E::IDC_PASSWORD, BST_CHECKED);
        // The state was set on the line before; this only tells the dialog about it, so that it
        // applies its rule for Password and Scrolling.
        Click(dialog, E::IDC_PASSWORD);
        EXPECT_EQ(dialog.IsDlgButtonChecked(E::IDC_SCROLLING), BST_UNCHECKED);
        EXPECT_TRUE(Enabled(dialog, E::IDC_MAX_LENGTH));
        EXPECT_FALSE(Enabled(dialog, E::IDC_HEIGHT));
        // Scrolling again unchecks Password.
        dialog.CheckDlgButton(E::IDC_SCROLLING, BST_CHECKED);
        Click(dialog, E::IDC_SCROLLING);
        EXPECT_EQ(dialog.IsDlgButtonChecked(E::IDC_PASSWORD), BST_UNCHECKED);
        // Refused numbers keep the dialog open and write nothing.
        for (auto [id, text, message] :
             {std::tuple{E::IDC_HEIGHT, "200", "between 1 and 100"},
              std::tuple{E::IDC_WIDTH, "0", "between 1 and 500"},
              std::tuple{E::IDC_MAX_LENGTH, "12x", "Please enter an integer."}}) {
            // The old text is put back at the end of each round, so that the next OK is refused
            // for its own field alone. 200 exceeds the limit of 100 rows, 0 lies below the
            // smallest width of 1, and "12x" is no number.
            CString before;
            dialog.GetDlgItemText(id, before);
            dialog.SetDlgItemText(id, text);
            // Must be set before the click, because the message box opens and is answered while OK
            // is being handled.
            modal::ExpectMessageBox(message, IDOK);
            Click(dialog, IDOK);
            EXPECT_FALSE(dialog.IsEnded()) << text;
            dialog.SetDlgItemText(id, before);
        }
        return IDCANCEL;
    }));
    // The refused attempts and the final Cancel must have left the caller's options untouched.
    EXPECT_EQ(options.m_nRows, 5);
    EXPECT_EQ(options.m_nWidth, 40);
    EXPECT_TRUE(options.m_bMultiLine);

    ASSERT_TRUE(Run<E>(E::IDD, 0, &options, [](E& dialog) {
        dialog.SetDlgItemText(E::IDC_HEIGHT, "7");
        // 500 is the upper limit of the width and must still be accepted.
        dialog.SetDlgItemText(E::IDC_WIDTH, "500");
        dialog.SetDlgItemText(E::IDC_DEFAULT_VALUE, "typed");
        return IDOK;
    }));
    EXPECT_EQ(options.m_nRows, 7);
    EXPECT_EQ(options.m_nWidth, 500);
    EXPECT_EQ(Str(options.m_strDefault), "typed");
    // The maximum length was not edited in this run, so OK has to write back the value it was
    // loaded with.
    EXPECT_EQ(options.m_nMaxLength, 80);
}

TEST_F(FieldProperties, HiddenDefaultValueStillRoundTrips) {
    CTextOptions options;
    options.m_strDefault = "kept";
    // The dialog is built here and not through Run(), because the flag that hides the default
    // value has to be set before it opens.
    E dialog(&page);
    dialog.m_pOptions = &options;
    dialog.m_bHideDefaultValue = TRUE;
    modal::ExpectDialog(E::IDD, [](const modal::Request& request) {
        auto& shown = *static_cast<E*>(static_cast<CDialog*>(request.object));
        CString label;
        shown.GetDlgItemText(E::IDC_DEFAULT_LABEL, label);
        EXPECT_TRUE(label.IsEmpty());
        EXPECT_FALSE(shown.GetDlgItem(E::IDC_DEFAULT_VALUE)->IsWindowVisible());
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // OK writes the default value even though its edit is hidden, so the text must have been
    // loaded into it all the same. Otherwise the stored default would be lost.
    EXPECT_EQ(Str(options.m_strDefault), "kept");
}

TEST_F(FieldProperties, CheckBoxNeedsACheckedValue) {
    CCheckboxValues box;
    box.m_strCheckedValue = "";
    ASSERT_TRUE(Run<C>(C::IDD, 2, &box, [](C& dialog) {
        // The rule is applied when the text changes and not on opening, so an empty checked value
        // does not disable OK at first.
        EXPECT_TRUE(Enabled(dialog, IDOK)) << "enabled until the text first changes";
        dialog.SetDlgItemText(C::IDC_CHECKED_VALUE, "yes");
        EXPECT_TRUE(Enabled(dialog, IDOK));
        dialog.SetDlgItemText(C::IDC_CHECKED_VALUE, "");
        EXPECT_FALSE(Enabled(dialog, IDOK));
        dialog.SetDlgItemText(C::IDC_CHECKED_VALUE, "on");
        // No click is sent for this box, because its state is simply read when OK is handled.
        dialog.CheckDlgButton(C::IDC_INITIALLY_CHECKED, BST_CHECKED);
        return IDOK;
    }));
    EXPECT_EQ(Str(box.m_strCheckedValue), "on");
    EXPECT_TRUE(box.m_bChecked);
}

TEST_F(FieldProperties, EmptyValueListNewTypingAndOk) {
    ASSERT_TRUE(Run<L>(L::IDD, 1, &values, [](L& dialog) {
        EXPECT_FALSE(Enabled(dialog, IDOK)) << "an empty list has nothing to confirm";
        Click(dialog, L::IDC_NEW);
        EXPECT_TRUE(Enabled(dialog, IDOK));
        EXPECT_EQ(Text(dialog.m_name), "Untitled");
        dialog.m_name.SetWindowText("Red");
        // The focus moves into Value: an untouched value takes the name.
        dialog.m_value.SetFocus();
        // Sent by hand as the notice that an edit has got the focus. On it the dialog fills Value
        // from the name, provided that Value has not been edited.
        dialog.SendMessage(WM_EDIT_FOCUSED);
        EXPECT_EQ(Text(dialog.m_value), "Red");
        Click(dialog, L::IDC_NEW);
        // Here Value is edited before the focus notice arrives, so the value keeps "v2" and the
        // name stays "Untitled".
        dialog.m_value.SetWindowText("v2");
        dialog.m_value.SetFocus();
        dialog.SendMessage(WM_EDIT_FOCUSED);
        EXPECT_EQ(Text(dialog.m_name), "Untitled") << "typing in Value first keeps the name";
        dialog.m_name.SetWindowText("A name longer than twenty-five bytes");
        CString line;
        dialog.m_list.GetText(1, line);
        // The list line cuts the label after 25 characters, "A name longer than twenty", and adds
        // three dots; the value follows after a tab. The stored label stays whole, as the check
        // after OK shows.
        EXPECT_EQ(Str(line), "A name longer than twenty...\tv2");
        return IDOK;
    }));
    EXPECT_EQ(Describe(values), "Red=Red A name longer than twenty-five bytes=v2 ");
}

TEST_F(FieldProperties, SelectedMovesTheMarkAndCancelKeepsTheList) {
    Fill();
    ASSERT_TRUE(Run<L>(L::IDD, 1, &values, [](L& dialog) {
        // The item data of each line repeats the mark of its value, 1 for marked and 0 for not.
        EXPECT_EQ(dialog.m_list.GetItemData(1), 1u) << "the marked value is drawn bold";
        Select(dialog, {2});
        EXPECT_TRUE(Enabled(dialog, L::IDC_DELETE));
        dialog.CheckDlgButton(L::IDC_SELECTED, BST_CHECKED);
        Click(dialog, L::IDC_SELECTED);
        // At most one value stays marked through this box: marking Blue takes the mark from Green,
        // in the list as well as in the working copy.
        EXPECT_EQ(dialog.m_list.GetItemData(1), 0u);
        EXPECT_EQ(dialog.m_list.GetItemData(2), 1u);
        // Typing acts on the current value, index 2, and changes the working copy at once. The
        // caller's list keeps its old state until OK.
        dialog.m_name.SetWindowText("Navy");
        EXPECT_EQ(Describe(dialog.m_working), "Red=r Green=g Navy=b* ");
        return IDCANCEL;
    }));
    EXPECT_EQ(Describe(values), "Red=r Green=g* Blue=b ");
}

TEST_F(FieldProperties, DeleteAsksThenTypingChangesNoOtherValue) {
    Fill();
    ASSERT_TRUE(Run<L>(L::IDD, 1, &values, [](L& dialog) {
        Select(dialog, {0});
        // Answering No has to leave all three values in place; the same click is then repeated
        // with Yes.
        modal::ExpectMessageBox("Delete the selected values?", IDNO);
        Click(dialog, L::IDC_DELETE);
        EXPECT_EQ(dialog.m_working.GetCount(), 3);
        modal::ExpectMessageBox("Delete the selected values?", IDYES);
        Click(dialog, L::IDC_DELETE);
        // -1 means that no value is current. The name edit is disabled along with it, so there is
        // nothing that typing could change.
        EXPECT_EQ(dialog.m_nCurrent, -1);
        EXPECT_FALSE(Enabled(dialog, L::IDC_NAME));
        EXPECT_EQ(Describe(dialog.m_working), "Green=g* Blue=b ");
        return IDOK;
    }));
    EXPECT_EQ(Describe(values), "Green=g* Blue=b ");
}

// The list box's own Delete (the Delete key) used to leave the edits naming the deleted value,
// so typing renamed the value that moved into its place.
TEST_F(FieldProperties, TheListBoxOwnDeleteClearsTheEdits) {
    Fill();
    ASSERT_TRUE(Run<L>(L::IDD, 1, &values, [](L& dialog) {
        Select(dialog, {0});
        EXPECT_EQ(Text(dialog.m_name), "Red");
        dialog.m_list.SetFocus();
        modal::ExpectMessageBox("", IDYES);
        // Calls the list box's own deletion and bypasses the dialog's button. It returns 0 when
        // the values are gone and -1 when the page refuses.
        EXPECT_EQ(dialog.m_list.DeleteSelection(0, 0), 0);
        EXPECT_EQ(Describe(dialog.m_working), "Green=g* Blue=b ");
        EXPECT_EQ(dialog.m_nCurrent, -1);
        EXPECT_EQ(Text(dialog.m_name), "");
        EXPECT_FALSE(Enabled(dialog, L::IDC_NAME));
        // After the deletion Green has moved to index 0, where Red was. If 0 were still current,
        // this text would rename Green.
        dialog.m_name.SetWindowText("typed");
        EXPECT_EQ(Describe(dialog.m_working), "Green=g* Blue=b ");
        return IDOK;
    }));
    EXPECT_EQ(Describe(values), "Green=g* Blue=b ");
}

TEST_F(FieldProperties, CopyInOneDialogPasteInAnother) {
    Fill();
    ASSERT_TRUE(Run<L>(L::IDD, 1, &values, [](L& dialog) {
        // Blue is selected before Red, but copying follows the order of the list, so pasting later
        // adds Red first and then Blue.
        Select(dialog, {2, 0});
        dialog.Copy();
        return IDCANCEL;
    }));
    CObList other;
    other.AddTail(new CFieldValue("Small", "s"));
    ASSERT_TRUE(Run<L>(L::IDD, 1, &other, [](L& dialog) {
        dialog.Paste();
        // One value of its own and two pasted ones. The clipboard was filled in a dialog that was
        // cancelled, which does not empty it.
        EXPECT_EQ(dialog.m_list.GetCount(), 3);
        return IDCANCEL;
    }));
    EXPECT_EQ(Describe(other), "Small=s ") << "cancel keeps the column's list";
    ASSERT_TRUE(Run<L>(L::IDD, 1, &other, [](L& dialog) {
        // The second paste gets the same two values again, because pasting leaves the clipboard
        // filled and adds copies to the working list.
        dialog.Paste();
        return IDOK;
    }));
    EXPECT_EQ(Describe(other), "Small=s Red=r Blue=b ");
    // TearDown() frees only the member list, so the values of this local one are deleted here.
    dlg::DeleteValues(other);
}

// The list box's context menu: Copy and Delete need a selection, Paste a filled value
// clipboard; each command reaches the dialog's working list.
TEST_F(FieldProperties, TheValueListsContextMenu) {
    // The list box's menu has to be registered before it can be opened.
    RegisterContextMenus();
    Fill();
    ASSERT_TRUE(Run<L>(L::IDD, 1, &values, [](L& dialog) {
        struct Step {
            std::initializer_list<int> selected;
            bool copy, paste, remove;  // enabled
            UINT chosen;
            const char* working;
        };
        // The steps build on each other: the first finds an empty clipboard and chooses nothing,
        // the second copies Blue, the third pastes it as a fourth value, and the fourth deletes
        // Red, which leaves three. Changing their order would change the expected lists.
        const Step steps[] = {
            {{}, false, false, false, 0, "Red=r Green=g* Blue=b "},
            {{2}, true, false, true, ID_EDIT_COPY, "Red=r Green=g* Blue=b "},
            {{}, false, true, false, ID_EDIT_PASTE, "Red=r Green=g* Blue=b Blue=b "},
            {{0}, true, true, true, ID_EDIT_CLEAR, "Green=g* Blue=b Blue=b "},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.chosen);
            Select(dialog, step.selected);
            modal::Expectation menu;
            menu.kind = modal::Kind::kPopupMenu;
            // Runs while the menu is open: it checks which commands can be chosen and returns the
            // one to carry out, with 0 for none.
            menu.answer.callback = [&step](const modal::Request& request) {
                auto* popup = static_cast<CMenu*>(request.object);
                const auto enabled = [popup](UINT id) {
                    return (popup->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) == 0;
                };
                EXPECT_EQ(enabled(ID_EDIT_COPY), step.copy);
                EXPECT_EQ(enabled(ID_EDIT_PASTE), step.paste);
                EXPECT_EQ(enabled(ID_EDIT_CLEAR), step.remove);
                return static_cast<int>(step.chosen);
            };
            modal::Expect(std::move(menu));
            if (step.chosen == ID_EDIT_CLEAR)
                modal::ExpectMessageBox("", IDYES);
            // From the keyboard.
            dialog.m_list.SendMessage(WM_CONTEXTMENU,
                                      reinterpret_cast<WPARAM>(dialog.m_list.m_hWnd), -1);
            // Lets the event loop run, so that whatever the choice left in the queue is handled
            // before the checks.
            QTest::qWait(5);
            // Checked in every step, so an expectation that was not met is reported for the step
            // it belongs to and does not carry over into the next.
            EXPECT_TRUE(modal::VerifyAndClear());
            EXPECT_EQ(Describe(dialog.m_working), step.working);
        }
        return IDCANCEL;
    }));
}

// Ctrl+A selects every value, Ctrl+C copies the selection to the value clipboard, Ctrl+V pastes
// it at the end, while the list box has the focus.
TEST_F(FieldProperties, TheValueListsControlKeys) {
    Fill();
    ASSERT_TRUE(Run<L>(L::IDD, 1, &values, [](L& dialog) {
        // The keys go to the widget that draws the list's client area, since that is where the
        // user's keystrokes arrive.
        QWidget* list = corvane::gdi::ClientWidgetOf(dialog.m_list.GetSafeHwnd());
        dialog.m_list.SetFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(dialog.m_list.GetSelCount(), 3);
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Describe(dlg::ValueClipboard()), "Red=r Green=g* Blue=b ");
        QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
        // The copies keep their marks, so Green appears marked twice, and the three pasted values
        // follow the three old ones.
        EXPECT_EQ(Describe(dialog.m_working), "Red=r Green=g* Blue=b Red=r Green=g* Blue=b ");
        EXPECT_EQ(dialog.m_list.GetCount(), 6);
        return IDCANCEL;
    }));
}

// The name and value edits are white while a value is current and grey while none is.
TEST_F(FieldProperties, TheValueEditsAreGreyWhileDisabled) {
    Fill();
    ASSERT_TRUE(Run<L>(L::IDD, 1, &values, [](L& dialog) {
        const auto background = [](CEdit& edit) {
            QWidget* widget = edit.GetWidget();
            widget->grab();
            const QImage image = widget->grab().toImage();
            // Takes a single pixel near the right edge at half height, for example (94, 10) in a
            // picture of 100 by 20, so that the border and a short text do not affect the colour.
            return image.pixelColor(image.width() - 6, image.height() / 2);
        };
        Select(dialog, {});
        // Leaves no current value, whatever the empty selection before it has done, so the edits
        // are certain to be in their disabled state.
        dialog.ClearCurrent();
        EXPECT_FALSE(Enabled(dialog, L::IDC_NAME));
        EXPECT_EQ(background(dialog.m_name), QColor(192, 192, 192));
        EXPECT_EQ(background(dialog.m_value), QColor(192, 192, 192));
        Select(dialog, {1});
        EXPECT_TRUE(Enabled(dialog, L::IDC_NAME));
        EXPECT_EQ(background(dialog.m_name), QColor(255, 255, 255));
        EXPECT_EQ(background(dialog.m_value), QColor(255, 255, 255));
        return IDCANCEL;
    }));
}

TEST_F(FieldProperties, EditQueryGoesToTheBuilderPage) {
    Fill();
    // Set before the dialog opens, so that the first query from the list box is already refused.
    page.answer = 0;
    ASSERT_TRUE(Run<L>(L::IDD, 1, &values, [](L& dialog) {
        Select(dialog, {0});
        dialog.m_list.SetFocus();
        // The dialog passes the list box's query on to its parent page. No confirmation is
        // expected here, because the refusal comes before the user would be asked.
        EXPECT_EQ(dialog.m_list.DeleteSelection(0, 0), -1) << "the page refused the change";
        EXPECT_EQ(dialog.m_working.GetCount(), 3);
        return IDOK;
    }));
    // The dialog was closed with OK, so the unchanged list shows that the working copy was left
    // alone and not merely thrown away.
    EXPECT_EQ(Describe(values), "Red=r Green=g* Blue=b ");
}

}  // namespace
