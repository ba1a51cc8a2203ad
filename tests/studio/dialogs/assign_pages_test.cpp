// The assignment pages on the rows of a real Assign editor (examples/properties.zaf): the tabs of a
// plain and of a cookie row, the row's cells and cookie fields written on each change, a row
// shown without any change written back, and writes that keep following the selection after an
// empty path or domain was written.

#include <gtest/gtest.h>

#include <functional>

#include "platform/win32/edit_control.h"
#include "studio/controls/grids/assign_grid.h"
#include "studio/dialogs/properties_fixture.h"
#include "studio/editors/assign_editor.h"

namespace {

using AssignGeneral = CAssignGeneralPropertyPage;
using Cookie = CAssignCookiePropertyPage;

// Runs the pages against a real editor. The editor has to be open before it is broadcast as
// active, because the sheet takes its rows from the editor in front. If it cannot be opened, the
// fatal assertion in SetUp keeps the test body from running.
class AssignPages : public PropertiesStudio {
protected:
    void SetUp() override {
        PropertiesStudio::SetUp();
        OpenExample("properties.zaf");
        editor = OpenAs<CAssignActionWindow>(Item("Remember"));
        ASSERT_NE(editor, nullptr);
        // The editor in front is the selection source.
        app->GetBroadcast().Broadcast(kBroadcastActionEditorActive,
                                      reinterpret_cast<LPARAM>(static_cast<CWnd*>(editor)), FALSE);
    }
    CAssignGridListCtrl& Grid() { return editor->GetGrid(); }
    // Index -1 addresses all rows, so the old selection is cleared first and exactly one row ends
    // up selected. Events are then processed to let the change reach the sheet before a test reads
    // it.
    void SelectRow(int row) {
        Grid().SetItemState(-1, 0, LVIS_SELECTED);
        Grid().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        QApplication::processEvents();
    }
    // Gives the row's own record, not the text in its cells, so tests compare what was really
    // stored. The row must exist.
    CAssignGridListCtrl::CAssignItem& Row(int row) { return *Grid().RecordAt(row); }
    AssignGeneral& GeneralPage() {
        return *PageOf<AssignGeneral>(corvane::dialogs::kPageAssignGeneral);
    }
    Cookie& CookiePage() { return *PageOf<Cookie>(corvane::dialogs::kPageAssignCookie); }

    CAssignActionWindow* editor = nullptr;
};

TEST_F(AssignPages, APlainRowAndACookieRowShowTheirTabs) {
    SelectRow(0);
    // The whole list is compared, so a Cookie tab left over on a plain row would fail here.
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"General"}));
    EXPECT_EQ(std::string(properties->GetCaption()), "Assign Properties");
    EXPECT_EQ(Text(GeneralPage(), AssignGeneral::IDC_NAME), "pageSize");
    EXPECT_EQ(Text(GeneralPage(), AssignGeneral::IDC_SCOPE), "User");

    SelectRow(1);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"General", "Cookie"}));
    Show(&CookiePage());
    Cookie& cookie = CookiePage();
    EXPECT_EQ(cookie.IsDlgButtonChecked(Cookie::IDC_AFTER), UINT(BST_CHECKED));
    // The row holds the expiry in minutes. 1440 is 24 times 60, which the page shows as number 1
    // with the unit days.
    EXPECT_EQ(Text(cookie, Cookie::IDC_NUMBER), "1");
    EXPECT_EQ(Text(cookie, Cookie::IDC_UNIT), "days");
    EXPECT_EQ(Text(cookie, Cookie::IDC_PATH), "/shop");
    EXPECT_EQ(Text(cookie, Cookie::IDC_DOMAIN), "example.org");
    EXPECT_EQ(cookie.IsDlgButtonChecked(Cookie::IDC_SECURE), UINT(BST_CHECKED));

    // Showing the rows changed none of them.
    EXPECT_EQ(std::string(Row(1).m_strCookieExpiry), "1440");
    EXPECT_EQ(std::string(Row(1).m_strCookiePath), "/shop");
    EXPECT_FALSE(document->IsModified());
}

TEST_F(AssignPages, EachChangeGoesIntoTheRow) {
    SelectRow(1);
    Show(&CookiePage());
    Cookie& cookie = CookiePage();
    // The stored value is a function because it must be read after the action has run, not when
    // the table is built.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<std::string()> stored;
        const char* expected;
    };
    // The cases run in order on one row and one page, each starting from what the last one left.
    // 7000 days would be 10080000 minutes, but 9986400 is stored, which is 6935 days or 19 times
    // 365, so the count is capped. Expiring now is written as -525600, 365 days back, and the end
    // of the browser session as an empty text.
    const std::vector<Case> cases = {
        {"more days",
         [&] {
             // Selects the old number so that 7000 replaces the 1 instead of being added to it.
             Control(cookie, Cookie::IDC_NUMBER).SendMessage(EM_SETSEL, 0, -1);
             Type(cookie, Cookie::IDC_NUMBER, "7000");
         },
         [&] { return std::string(Row(1).m_strCookieExpiry); }, "9986400"},
        {"now", [&] { Click(cookie, Cookie::IDC_NOW); },
         [&] { return std::string(Row(1).m_strCookieExpiry); }, "-525600"},
        {"when the browser ends", [&] { Click(cookie, Cookie::IDC_AT_BROWSER_END); },
         [&] { return std::string(Row(1).m_strCookieExpiry); }, ""},
        {"server root", [&] { Click(cookie, Cookie::IDC_SERVER_ROOT); },
         [&] { return std::string(Row(1).m_strCookiePath); }, "/"},
        {"current server", [&] { Click(cookie, Cookie::IDC_CURRENT_SERVER); },
         [&] { return std::string(Row(1).m_strCookieDomain); }, ""},
        {"not secure", [&] { Click(cookie, Cookie::IDC_SECURE); },
         [&] { return std::to_string(Row(1).m_bCookieSecure); }, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(c.stored(), c.expected);
    }
    Show(&GeneralPage());
    // The name goes through the other page yet must land in the same row: "visitor" becomes
    // "visitorX".
    Append(GeneralPage(), AssignGeneral::IDC_NAME, "X");
    EXPECT_EQ(std::string(Row(1).m_strName), "visitorX");
    EXPECT_TRUE(document->IsModified());
}

TEST_F(AssignPages, AnEmptyPathOrDomainWriteLeavesThePagesFollowingTheSelection) {
    SelectRow(1);
    Show(&CookiePage());
    Cookie& cookie = CookiePage();
    // Empty old and new domain: nothing to announce, and the page must not stay deaf.
    Click(cookie, Cookie::IDC_CURRENT_SERVER);
    // The first click empties the stored domain; this second one writes empty over empty. The
    // writing mark must be taken back even then, because a page that still believes it is writing
    // would ignore the next selection.
    Click(cookie, Cookie::IDC_CURRENT_SERVER);
    EXPECT_FALSE(cookie.IsWriting());
    SelectRow(0);
    EXPECT_EQ(GeneralPage().assignmentRow, 0);
    Show(&GeneralPage());
    // Row 0 holds "20", so the added digit makes "200". Row 1 is checked as well, since a page
    // stuck on the old row would have written there.
    Append(GeneralPage(), AssignGeneral::IDC_VALUE, "0");
    EXPECT_EQ(std::string(Row(0).m_strValue), "200");
    EXPECT_EQ(std::string(Row(1).m_strValue), "@@request$name");
}

}  // namespace
