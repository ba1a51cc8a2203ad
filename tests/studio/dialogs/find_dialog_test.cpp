// The Find dialog in the assembled studio: the scope it takes from the active window, its place
// and history kept in the registry, and Find Next through a file's own texts, its actions and an
// action editor, shown where each match is edited, the Properties window showing the action
// a walk stops at.

#include "studio/dialogs/find_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>
#include <vector>

#include "model/source_specification.h"
#include "platform/afx/combo_box.h"
#include "platform/win32/modal_service.h"
#include "studio/dialogs/core/find_rules.h"
#include "studio/shell/core/registry_profile.h"
#include "studio/shell/core/registry_strings.h"
#include "studio/dialogs/find_fixture.h"

namespace modal = corvane::modal;
using F = CFindDialog;

namespace {

class FindDialogStudio : public FindStudio {
protected:
    std::vector<std::string> History() {
        auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(F::IDC_FIND_TEXT));
        std::vector<std::string> entries;
        for (int i = 0; i < combo->GetCount(); ++i) {
            CString text;
            combo->GetLBText(i, text);
            entries.emplace_back(text.GetString());
        }
        return entries;
    }
};

TEST_F(FindDialogStudio, TakesItsScopeFromTheActiveWindow) {
    OpenExample("properties.zaf");
    OpenDialog();
    // The actions tree of an application file: the whole file; no method to search in it.
    EXPECT_EQ(dialog->GetScope(), corvane::dialogs::kScopeFile);
    EXPECT_EQ(dialog->IsDlgButtonChecked(F::IDC_CURRENT_FILE), BST_CHECKED);
    EXPECT_FALSE(dialog->GetDlgItem(F::IDC_CURRENT_METHOD)->IsWindowEnabled());
    // Nothing to find yet.
    EXPECT_FALSE(dialog->GetDlgItem(F::IDC_FIND_NEXT)->IsWindowEnabled());
    Type("Orders");
    EXPECT_TRUE(dialog->GetDlgItem(F::IDC_FIND_NEXT)->IsWindowEnabled());
    EXPECT_EQ(std::string(frame->m_strLastFind.GetString()), "Orders");

    // An action editor in front: the editor alone.
    CActionWindow* editor = OpenEditor(Item("AnyOrders"));
    ASSERT_NE(editor, nullptr);
    frame->MDIActivate(editor->GetParentFrame());
    QApplication::processEvents();
    frame->ShowFindDialog(1, nullptr, 0);
    QApplication::processEvents();
    EXPECT_EQ(dialog->GetScope(), corvane::dialogs::kScopeWindow);
    EXPECT_EQ(dialog->IsDlgButtonChecked(F::IDC_CURRENT_WINDOW), BST_CHECKED);
}

TEST_F(FindDialogStudio, ComesBackWhereItWasLeft) {
    struct Case {
        int left;
        int top;
    };
    // A second monitor left of or above the first gives negative edges.
    for (const Case& c : {Case{120, 80}, Case{-300, -40}}) {
        SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top));
        OpenDialog();
        CRect rect;
        dialog->GetWindowRect(&rect);
        dialog->MoveWindow(c.left, c.top, rect.Width(), rect.Height(), TRUE);
        CloseDialog();
        DWORD stored = 0;
        CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).GetDword("", "FindDlgPos", 0, &stored);
        EXPECT_EQ(stored, corvane::dialogs::PackPosition(c.left, c.top));
        OpenDialog();
        dialog->GetWindowRect(&rect);
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
        CloseDialog();
    }
}

TEST_F(FindDialogStudio, HistoryKeepsWholeTextsAcrossOpenings) {
    OpenExample("properties.zaf");
    OpenDialog();
    // A text another one begins with is an entry of its own; only the same text moves up, and a
    // case variant is a second entry.
    for (const char* text : {"nowhere-abcd", "nowhere-abc", "nowhere-ABC", "nowhere-abc"}) {
        Type(text);
        EXPECT_NE(FindNextToEnd().find("Finished searching for"), std::string::npos);
    }
    const std::vector<std::string> expected = {"nowhere-abc", "nowhere-ABC", "nowhere-abcd"};
    EXPECT_EQ(History(), expected);
    CloseDialog();
    CString first;
    CUserRegistryProfile(IDS_REG_CONFIGURATION_KEY).GetString("FindStrings", "String1", "", first);
    EXPECT_EQ(std::string(first.GetString()), "nowhere-abc");
    OpenDialog();
    EXPECT_EQ(History(), expected);
}

TEST_F(FindDialogStudio, ATypedTextStaysWhenTheDialogTakesItsTargetAnew) {
    // The dialog takes its target anew when it is clicked: the Find box keeps what was typed,
    // also a text a longer history entry begins with, and an empty one.
    OpenExample("properties.zaf");
    OpenDialog();
    Type("nowhere-abcd");
    EXPECT_NE(FindNextToEnd().find("Finished searching for"), std::string::npos);
    for (const char* typed : {"nowhere-ab", ""}) {
        SCOPED_TRACE(std::string("typed '") + typed + "'");
        Type(typed);
        dialog->SendMessage(WM_ACTIVATE, WA_CLICKACTIVE, 0);
        QApplication::processEvents();
        CString shown;
        dialog->GetDlgItemText(F::IDC_FIND_TEXT, shown);
        EXPECT_EQ(std::string(shown.GetString()), typed);
        EXPECT_EQ(std::string(frame->m_strLastFind.GetString()), typed);
    }
}

TEST_F(FindDialogStudio, FindNextWalksTheFileTextsThenEveryAction) {
    OpenExample("properties.zaf");
    OpenDialog();
    Type("remember");
    // The file's own texts first, then each action's name and texts; a name shows in the tree,
    // the comments in the Properties window.
    EXPECT_TRUE(FindNext().empty());
    EXPECT_EQ(Match(), "Remember:1:0+8");
    EXPECT_EQ(Tree().GetSelectedActionItem(), Item("Remember"));
    EXPECT_TRUE(FindNext().empty());
    EXPECT_EQ(Match(), "Remember:2:0+8");
    EXPECT_TRUE(frame->IsPropertyWindowVisible());
    EXPECT_NE(FindNextToEnd().find("Finished searching for \"remember\"."), std::string::npos);
    // The next search starts over at the top.
    EXPECT_TRUE(FindNext().empty());
    EXPECT_EQ(Match(), "Remember:1:0+8");

    // Start at top: the file's texts are searched first (Comments, property 14).
    Type("Orders of");
    Check(F::IDC_START_AT_TOP, true);
    Click(F::IDC_START_AT_TOP);
    EXPECT_TRUE(FindNext().empty());
    EXPECT_EQ(Match(), ":14:0+9");
    EXPECT_EQ(dialog->IsDlgButtonChecked(F::IDC_START_AT_TOP), BST_UNCHECKED);
}

TEST_F(FindDialogStudio, ThePropertiesWindowShowsTheActionTheWalkStopsAt) {
    using General = CPropertyActionGeneralPage;
    OpenExample("properties.zaf");
    OpenDialog();
    struct Case {
        const char* pattern;
        const char* action;
        int propertyId;
        std::vector<std::string> tabs;
    };
    // From the top each walk passes over the file's own texts (whose pages the Properties window
    // shows while they are searched) and the actions before the one it stops at, which may want
    // other pages than those: plain actions and database actions.
    const Case cases[] = {
        {"the visitor", "Remember", 2, {"General"}},
        {"open orders", "FindOrders", 2, {"General", "Development DS", "Deployment DS"}},
        {"what to", "AnyOrders", 2, {"General"}},
        {"RemoveOld", "RemoveOld", 1, {"General", "Development DS", "Deployment DS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Type(c.pattern);
        Check(F::IDC_START_AT_TOP, true);
        Click(F::IDC_START_AT_TOP);
        EXPECT_TRUE(FindNext().empty());
        ASSERT_EQ(dialog->GetLastMatchedItem(), Item(c.action));
        EXPECT_EQ(dialog->GetMatch().GetPropertyId(), c.propertyId);
        EXPECT_EQ(Tabs(), c.tabs);
        General* page = PageOf<General>(corvane::dialogs::kPageActionGeneral);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(Text(*page, General::IDC_NAME), c.action);
        EXPECT_EQ(Text(*page, General::IDC_COMMENTS), Comments(c.action));
        if (c.propertyId == 2) {
            EXPECT_TRUE(frame->IsPropertyWindowVisible());
            EXPECT_EQ(ActiveTab(), "General");
            DWORD start = 0;
            DWORD end = 0;
            Control(*page, General::IDC_COMMENTS)
                .SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                             reinterpret_cast<LPARAM>(&end));
            EXPECT_EQ(start, static_cast<DWORD>(dialog->GetMatch().GetStart()));
            EXPECT_EQ(end, static_cast<DWORD>(dialog->GetMatch().GetStart() +
                                              dialog->GetMatch().GetLength()));
        }
    }
}

TEST_F(FindDialogStudio, InvalidPatternSaysWhyInsteadOfFinishing) {
    OpenExample("properties.zaf");
    OpenDialog();
    Type("Orders(");
    Check(F::IDC_REGULAR_EXPRESSION, true);
    const std::string text = FindNextToEnd();
    EXPECT_NE(text.find("is not a valid regular expression"), std::string::npos) << text;
    EXPECT_EQ(text.find("Finished searching"), std::string::npos) << text;
    // A pattern that compiles finds again.
    Type("Orders?");
    EXPECT_TRUE(FindNext().empty());
    EXPECT_TRUE(dialog->WasFound());
}

TEST_F(FindDialogStudio, DeploymentPasswordIsNeverSearched) {
    OpenExample("every_action.zaf");
    CActionItem* item = Item("OpenTransaction");
    ASSERT_NE(item, nullptr);
    auto* spec = dynamic_cast<TSourceSpecification*>(item->GetSpecification());
    ASSERT_NE(spec, nullptr);
    struct Case {
        const char* where;
        bool found;
    };
    for (const Case& c : {Case{"comments", true}, Case{"password", false}}) {
        SCOPED_TRACE(c.where);
        spec->SetComments(CText(c.found ? "Kx9Secret" : ""));
        spec->SetPassword(CText(c.found ? "" : "Kx9Secret"));
        OpenDialog();
        Type("Kx9Secret");
        // The whole file, and then the action's editor alone.
        for (int scope : {corvane::dialogs::kScopeFile, corvane::dialogs::kScopeWindow}) {
            CActionWindow* editor = nullptr;
            if (scope == corvane::dialogs::kScopeWindow) {
                editor = OpenEditor(item);
                ASSERT_NE(editor, nullptr);
                frame->MDIActivate(editor->GetParentFrame());
                QApplication::processEvents();
                frame->ShowFindDialog(1, nullptr, 0);
                QApplication::processEvents();
                ASSERT_EQ(dialog->GetScope(), scope);
                Type("Kx9Secret");
            }
            Check(F::IDC_START_AT_TOP, true);
            Click(F::IDC_START_AT_TOP);
            if (c.found) {
                EXPECT_TRUE(FindNext().empty());
                EXPECT_EQ(dialog->GetMatch().GetPropertyId(), 2);
            } else {
                EXPECT_NE(FindNextToEnd().find("Finished searching"), std::string::npos);
            }
            if (editor != nullptr)
                Close(editor);
        }
        CloseDialog();
    }
}

}  // namespace
