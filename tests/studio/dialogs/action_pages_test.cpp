// The action's pages on the actions of examples/properties.zaf: comments and Push written on every
// keystroke and click and announced, the comment limit, a list without an action that leaves the
// last action alone, the data sources of a Search action, the masked deployment password, and
// find matches shown in the page of their property.

#include <gtest/gtest.h>

#include "model/property_search.h"
#include "model/source_specification.h"
#include "platform/win32/edit_control.h"
#include "studio/controls/control_messages.h"
#include "studio/dialogs/properties_fixture.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/dialogs/password_edit_check.h"

namespace {

using corvane::win::MessageSpy;
using ActionGeneral = CPropertyActionGeneralPage;
using ActionDeployment = CPropertyActionDeploymentPage;
using ActionDevelopment = CPropertyActionDevelopmentPage;

// Only messages that are both BroadcastMessage and carry the code in wParam count; whatever else
// the listener window received is passed over. That lets a test demand an exact number of
// announcements.
int Heard(const MessageSpy& spy, UINT code) {
    int count = 0;
    for (const MSG& msg : spy.Messages())
        count += msg.message == BroadcastMessage && msg.wParam == code ? 1 : 0;
    return count;
}

// Each test starts with properties.zaf open. The page accessors look their page up on every call
// instead of keeping a pointer, because a change of selection can take a page and its window away.
class ActionPages : public PropertiesStudio {
protected:
    void SetUp() override {
        PropertiesStudio::SetUp();
        OpenExample("properties.zaf");
    }
    ActionGeneral& GeneralPage() {
        return *PageOf<ActionGeneral>(corvane::dialogs::kPageActionGeneral);
    }
    ActionDeployment& DeploymentPage() {
        return *PageOf<ActionDeployment>(corvane::dialogs::kPageActionDeployment);
    }
    // Builds a new CDSPref from the action's specification on every call, so a test reads what was
    // stored and not what the page's controls show. The caller owns the result. Name only actions
    // with a source specification: for others the cast yields null.
    std::unique_ptr<CDSPref> Definition(const char* action) {
        return std::unique_ptr<CDSPref>(CDSPref::FromSourceSpecification(
            dynamic_cast<TSourceSpecification*>(Item(action)->GetSpecification())));
    }
};

TEST_F(ActionPages, EveryKeystrokeOfTheCommentsIsWrittenAndAnnounced) {
    Select("AnyOrders");
    EXPECT_EQ(Text(GeneralPage(), ActionGeneral::IDC_NAME), "AnyOrders");
    EXPECT_EQ(Text(GeneralPage(), ActionGeneral::IDC_TYPE), "If");
    EXPECT_EQ(Text(GeneralPage(), ActionGeneral::IDC_COMMENTS), "Chooses what to show");
    // The spy starts after the selection, so that broadcasts caused by selecting the action stay
    // out of the count.
    MessageSpy spy(listener.m_hWnd);
    CWnd& comments = Control(GeneralPage(), ActionGeneral::IDC_COMMENTS);
    // Selecting the whole text makes the first typed character replace the stored comment. Without
    // it the letters would be added to "Chooses what to show".
    comments.SendMessage(EM_SETSEL, 0, -1);
    Type(GeneralPage(), ActionGeneral::IDC_COMMENTS, "Ask");
    EXPECT_EQ(Comments("AnyOrders"), "Ask");
    // One announcement for each character: "A", "s" and "k" make 3.
    EXPECT_EQ(Heard(spy, kBroadcastActionPropertiesChanged), 3);
    EXPECT_TRUE(document->IsModified());

    // The limit holds back the 1025th character.
    comments.SetWindowText(CString(std::string(1024, 'c').c_str()));
    Type(GeneralPage(), ActionGeneral::IDC_COMMENTS, "d");
    // The stored comment was "Ask" before, so this also needs the text set in one piece to have
    // reached the specification, not just the "d" to have been refused.
    EXPECT_EQ(Comments("AnyOrders"), std::string(1024, 'c'));
}

TEST_F(ActionPages, ALongerStoredCommentShowsAndStaysWhole) {
    // 1500 characters lie above the 1024 that can be typed. The limit is for typing only: loading
    // a longer comment must neither cut it nor write a shortened one back.
    const std::string stored(1500, 'x');
    // Set on the specification directly and before the selection, so the page meets the long
    // comment while loading and no edit is involved.
    Item("AnyOrders")->GetSpecification()->SetComments(CText(stored.c_str()));
    Select("AnyOrders");
    EXPECT_EQ(Text(GeneralPage(), ActionGeneral::IDC_COMMENTS), stored);
    EXPECT_EQ(Comments("AnyOrders"), stored);
    // Filling the edit control must not be taken for a change by the user, or merely looking at an
    // action would mark the document as modified.
    EXPECT_FALSE(document->IsModified());
}

TEST_F(ActionPages, AListWithoutAnActionForgetsTheLastOne) {
    Select("AnyOrders");
    CProjectItemZAF file(nullptr, 0x8);
    CProjectItemList items;
    items.AddTail(&file);
    // The page's own handling of such a list, before the sheet takes the page away.
    EXPECT_TRUE(GeneralPage().SetItems(&items));
    EXPECT_EQ(Text(GeneralPage(), ActionGeneral::IDC_COMMENTS), "");
    // The page has just emptied its comment field. The action keeps its text only if that clearing
    // is not written back like a keystroke.
    EXPECT_EQ(Comments("AnyOrders"), "Chooses what to show");
    // With no action item held, the keystrokes that follow have nowhere to go, so "lost" must not
    // turn up in AnyOrders.
    EXPECT_EQ(GeneralPage().actionItem, nullptr);
    Type(GeneralPage(), ActionGeneral::IDC_COMMENTS, "lost");
    EXPECT_EQ(Comments("AnyOrders"), "Chooses what to show");
}

// Two clicks cover both directions: the first turns Push on, which also shows that FindOrders
// starts with it off, and the second turns it off again.
TEST_F(ActionPages, PushIsWrittenOnEachClickAndOffInAClassFile) {
    Select("FindOrders");
    ActionGeneral& page = GeneralPage();
    ASSERT_TRUE(Control(page, ActionGeneral::IDC_PUSH).IsWindowEnabled());
    Click(page, ActionGeneral::IDC_PUSH);
    EXPECT_TRUE(Item("FindOrders")->GetSpecification()->GetPushResults());
    Click(page, ActionGeneral::IDC_PUSH);
    EXPECT_FALSE(Item("FindOrders")->GetSpecification()->GetPushResults());

    // The flag is set by hand and UpdateControlStates then applies it to the controls, so the test
    // needs no class file of its own.
    page.inClassFile = TRUE;
    page.UpdateControlStates();
    EXPECT_FALSE(Control(page, ActionGeneral::IDC_PUSH).IsWindowEnabled());
}

TEST_F(ActionPages, TheDataSourcesOfASearchAction) {
    Select("FindOrders");
    Show(Sheet().GetPage(1));
    auto& development = *PageOf<ActionDevelopment>(corvane::dialogs::kPageActionDevelopment);
    EXPECT_EQ(Text(development, ActionDevelopment::IDC_NAME), "Corvane Samples");
    EXPECT_EQ(Text(development, ActionDevelopment::IDC_TYPE), "ODBC");

    Show(Sheet().GetPage(2));
    ActionDeployment& page = DeploymentPage();
    EXPECT_EQ(Text(page, ActionDeployment::IDC_TYPE), "FileMaker");
    EXPECT_EQ(Text(page, ActionDeployment::IDC_NAME), "ordersdb");
    EXPECT_EQ(Text(page, ActionDeployment::IDC_DATABASE), "orders");
    EXPECT_EQ(Text(page, ActionDeployment::IDC_USER), "web");
    // Checked after both data source pages were shown and before the first edit, so it proves that
    // visiting the pages writes nothing.
    EXPECT_FALSE(document->IsModified());

    // FileMaker names its database; ODBC does not.
    EXPECT_TRUE(Control(page, ActionDeployment::IDC_DATABASE).IsWindowEnabled());
    // The type is typed as a user would do it. The focus is set first because the keys go to
    // whichever widget holds it, and the old text is cleared so that "ODBC" does not join
    // "FileMaker". Pending events are handled before the states are read.
    CWnd& type = Control(page, ActionDeployment::IDC_TYPE);
    type.SetFocus();
    type.SetWindowText("");
    QTest::keyClicks(QApplication::focusWidget(), "ODBC");
    QApplication::processEvents();
    EXPECT_FALSE(Control(page, ActionDeployment::IDC_DATABASE).IsWindowEnabled());
    EXPECT_EQ(std::string(Definition("FindOrders")->m_strDeployType), "ODBC");

    // Appending to the loaded "web" gives "web2", so the user name is still written after the type
    // was changed.
    Append(page, ActionDeployment::IDC_USER, "2");
    EXPECT_EQ(std::string(Definition("FindOrders")->m_strSrvUID), "web2");

    // Same as development: the fields are off and only the flag is written.
    Click(page, ActionDeployment::IDC_SAME);
    EXPECT_TRUE(Definition("FindOrders")->m_bSameAsDevelopment);
    EXPECT_FALSE(Control(page, ActionDeployment::IDC_USER).IsWindowEnabled());
    EXPECT_TRUE(document->IsModified());
}

TEST_F(ActionPages, AnActionWithoutDataSourceDisablesTheDeploymentPage) {
    Item("RemoveOld");
    auto* source = dynamic_cast<TSourceSpecification*>(Item("RemoveOld")->GetSpecification());
    ASSERT_NE(source, nullptr);
    // Name and host are both emptied before the action is selected, so the page meets an action
    // that already has no data source.
    source->SetDataSourceName(CText(""));
    source->SetHost(CText(""));
    Select("RemoveOld");
    Show(Sheet().GetPage(2));
    for (UINT id :
         {ActionDeployment::IDC_SAME, ActionDeployment::IDC_TYPE, ActionDeployment::IDC_NAME,
          ActionDeployment::IDC_USER, ActionDeployment::IDC_PASSWORD})
        EXPECT_FALSE(Control(DeploymentPage(), id).IsWindowEnabled()) << id;
}

TEST_F(ActionPages, TheDeploymentFieldsAreSmartControlsEachTimeThePageIsMade) {
    // The order matters. The action in the middle drops the deployment tab, so the second
    // FindOrders gets a newly made page, and its controls have to be set up as smart controls once
    // more.
    for (const char* action : {"FindOrders", "AnyOrders", "FindOrders"}) {
        SCOPED_TRACE(action);
        Select(action);
        if (Sheet().GetPageCount() < 3)
            continue;  // the tab and its window went; the next database action makes them anew
        Show(Sheet().GetPage(2));
        ActionDeployment& page = DeploymentPage();
        for (UINT id : {ActionDeployment::IDC_NAME, ActionDeployment::IDC_DATABASE,
                        ActionDeployment::IDC_USER, ActionDeployment::IDC_PASSWORD}) {
            // The cast succeeds only if a CSmartEdit object is attached to the control's window. A
            // plain edit control would come back as an ordinary CWnd and give null.
            auto* edit = dynamic_cast<CSmartEdit*>(page.GetDlgItem(id));
            ASSERT_NE(edit, nullptr) << id;
            EXPECT_TRUE(edit->IsInitialized()) << id;
        }
        auto* type = dynamic_cast<CSmartComboBox*>(page.GetDlgItem(ActionDeployment::IDC_TYPE));
        ASSERT_NE(type, nullptr);
        EXPECT_TRUE(type->m_bInitialized);
        // A smart control asking leave to change is granted by the page itself.
        EXPECT_EQ(page.SendMessage(WM_ACTIONEDIT_QUERY, 1, 0), TRUE);
    }
}

TEST_F(ActionPages, TheDeploymentPasswordIsMaskedAndGivesNothingAway) {
    Select("FindOrders");
    Show(Sheet().GetPage(2));
    // The helper receives the control and the clear text that must not be obtainable from it;
    // "secret" is the password stored in the example.
    corvane::test::ExpectPasswordGivesNothingAway(
        Control(DeploymentPage(), ActionDeployment::IDC_PASSWORD), "secret");
}

TEST_F(ActionPages, MatchesAreShownInThePageOfTheirProperty) {
    Select("FindOrders");
    // A match names its property by location and its text by start and length. Start 10 and length
    // 4 must therefore select from 10 up to 14, which the two checks below read back from the edit
    // control.
    CActionMatch comments;
    comments.SetLocation(2, -1);
    comments.SetRange(10, 4);
    // Another tab is put in front first, so ShowMatch has to switch back to General by itself.
    Show(Sheet().GetPage(2));
    properties->ShowMatch(comments);
    EXPECT_EQ(ActiveTab(), "General");
    DWORD start = 0;
    DWORD end = 0;
    Control(GeneralPage(), ActionGeneral::IDC_COMMENTS)
        .SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 10u);
    EXPECT_EQ(end, 14u);

    CActionMatch name;
    name.SetLocation(21, -1);
    // The range covers all 8 characters of "ordersdb", so the replacement leaves exactly "shopdb"
    // and no remainder of the old name.
    name.SetRange(0, 8);
    properties->ShowMatch(name);
    EXPECT_EQ(ActiveTab(), "Deployment DS");
    EXPECT_TRUE(properties->ReplaceMatch(name, "", "shopdb"));
    EXPECT_EQ(Text(DeploymentPage(), ActionDeployment::IDC_NAME), "shopdb");

    // A match never lands in the password.
    CActionMatch secret;
    secret.SetLocation(24, -1);
    // The range spans all six characters of the password, so a replacement that was let through
    // would show in the text compared below.
    secret.SetRange(0, 6);
    EXPECT_FALSE(properties->ReplaceMatch(secret, "", "x"));
    EXPECT_EQ(Text(DeploymentPage(), ActionDeployment::IDC_PASSWORD), "secret");
}

}  // namespace
