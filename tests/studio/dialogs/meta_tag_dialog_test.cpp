// Insert Meta Tag as the edits run it (Dialogs().createMetaTagDialog): the five categories and
// their controls, the request parameters in alphabetical order with double click inserting, the
// Insert rules, a grab of each category; then over the action list of examples/every_action.zaf
// in the assembled studio: the names SetDefaults assigns and the actions with results.

#include "studio/dialogs/meta_tag_dialog.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/gui_test_env.h"
#include "platform/win32/modal_service.h"
#include "studio/dialogs/dialogs_registration.h"
#include "studio/dialogs/properties_fixture.h"
#include "studio/services/shell_dialogs.h"
#include "support/cstring_text.h"

namespace dlg = corvane::dialogs;
namespace modal = corvane::modal;
using V = CVariablesWindow;

namespace {

using corvane::test::Str;

// Reads the entries of a list box or a combo box in display order. The two classes name the call
// differently, GetText and GetLBText; if constexpr drops the branch that does not apply, so the
// template compiles for either type.
template <class List>
std::vector<std::string> BoxEntries(const List& list) {
    std::vector<std::string> entries;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        if constexpr (std::is_same_v<List, CListBox>)
            list.GetText(i, text);
        else
            list.GetLBText(i, text);
        entries.push_back(Str(text));
    }
    return entries;
}

// Sends a control's notification by hand. Setting a selection or a radio button from code does not
// notify the parent as a user's action does, so without this the dialog would not react to what a
// test has set.
void Notify(CDialog& dialog, UINT id, UINT code) {
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, code),
                       reinterpret_cast<LPARAM>(dialog.GetDlgItem(id)->m_hWnd));
}

// Selects by index, 0 to 4 in the order of the category box, and then notifies the dialog, which
// switches the visible controls in response.
void ChooseCategory(V& dialog, int category) {
    dialog.m_category.SetCurSel(category);
    Notify(dialog, V::IDC_CATEGORY, CBN_SELCHANGE);
}

// BOOL is an integer in which any nonzero value means true, hence the comparison with FALSE.
bool Shown(V& dialog, UINT id) {
    return dialog.GetDlgItem(id)->IsWindowVisible() != FALSE;
}
bool Enabled(V& dialog, UINT id) {
    return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

// Runs the dialog the edits get; its result and tag.
std::pair<INT_PTR, std::string> RunDialog(CPtrList* items, std::function<int(V&)> act) {
    // Queued before DoModal, which would otherwise have no answer waiting for it. The cast goes
    // through CDialog first and then down to the window class.
    modal::ExpectDialog(V::IDD, [act](const modal::Request& request) {
        return act(*static_cast<V*>(static_cast<CDialog*>(request.object)));
    });
    std::unique_ptr<corvane::controls::IMetaTagDialog> dialog =
        corvane::shell::Dialogs().createMetaTagDialog();
    EXPECT_NE(dialog, nullptr);
    // Null stands for an edit without an action list: the setter is not called, and the dialog
    // offers its reduced scopes, names and actions.
    if (items != nullptr)
        dialog->SetActionItemList(items);
    const INT_PTR result = dialog->DoModal();
    // The tag is read after DoModal has returned but while the dialog object still exists; Str
    // makes a copy that outlives it.
    return {result, Str(dialog->GetMetaTag())};
}

// Needs only the registered dialogs. Tests that depend on a real action list use MetaTagOverFile,
// which brings up the whole studio.
class MetaTagDialog : public corvane::test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        dlg::RegisterDialogs();
    }
};

TEST_F(MetaTagDialog, CategoriesShowTheirOwnControls) {
    const auto folder = std::filesystem::temp_directory_path() / "meta_tag_grabs";
    std::filesystem::create_directories(folder);
    const auto [result, tag] = RunDialog(nullptr, [&folder](V& dialog) {
        EXPECT_EQ(BoxEntries(dialog.m_category),
                  (std::vector<std::string>{"Form Field or URL Argument", "Variable",
                                            "Current Date or Time", "Request Parameter",
                                            "Action Result Item"}));
        // For each category, one control it must show and one belonging to another category that
        // it must hide. Category 2, for example, shows the format list and hides the parameter
        // list. The order must match the category box, since the loop uses the same index for
        // both.
        const struct {
            UINT shown;
            UINT hidden;
        } groups[] = {{V::IDC_ARG_NAME, V::IDC_VARIABLE},
                      {V::IDC_VARIABLE, V::IDC_ARG_NAME},
                      {V::IDC_FORMAT, V::IDC_PARAMETERS},
                      {V::IDC_PARAMETERS, V::IDC_ACTION},
                      {V::IDC_ACTION, V::IDC_FORMAT}};
        QSet<qint64> sizes;
        for (int category = 0; category < 5; ++category) {
            ChooseCategory(dialog, category);
            EXPECT_TRUE(Shown(dialog, groups[category].shown)) << category;
            EXPECT_FALSE(Shown(dialog, groups[category].hidden)) << category;
            // The name label is shared by the first two categories, so it is visible for 0 and 1
            // and hidden for 2 to 4.
            EXPECT_EQ(Shown(dialog, V::IDC_NAME_LABEL), category <= 1) << category;
            const QImage shot = dialog.GetWidget()->grab().toImage();
            EXPECT_FALSE(shot.isNull());
            // The pictures, category_0.png to category_4.png, are there to be looked at; the test
            // compares none of them with a stored image.
            shot.save(QString::fromStdString(
                (folder / ("category_" + std::to_string(category) + ".png")).string()));
            sizes.insert(shot.sizeInBytes());
        }
        // Without an action list: no Method or Instance scope, only resultSet, no actions.
        EXPECT_EQ(BoxEntries(dialog.m_scope),
                  (std::vector<std::string>{"Default", "Request", "User", "Cookie", "Application",
                                            "Domain", "System"}));
        EXPECT_EQ(BoxEntries(dialog.m_variable), (std::vector<std::string>{"resultSet"}));
        EXPECT_FALSE(Enabled(dialog, V::IDC_ACTION));
        EXPECT_FALSE(Enabled(dialog, V::IDC_ITEM));
        // The loop has left the dialog in category 4, where Insert stays disabled because there is
        // no action to choose.
        EXPECT_FALSE(Enabled(dialog, IDOK));
        return IDCANCEL;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(tag, "") << "cancel leaves no tag";
}

TEST_F(MetaTagDialog, InsertRulesAndTags) {
    // Category 0: Insert waits for a name.
    auto [result, tag] = RunDialog(nullptr, [](V& dialog) {
        // A new dialog opens in category 0, so no category is chosen here.
        EXPECT_FALSE(Enabled(dialog, IDOK));
        dialog.m_argumentName.SetWindowText("city");
        Notify(dialog, V::IDC_ARG_NAME, EN_CHANGE);
        EXPECT_TRUE(Enabled(dialog, IDOK));
        // CheckRadioButton takes the first and last id of a group and then the button to check,
        // clearing the others. The form field choice yields POSTARG in the tag, and the array
        // choice in the second group yields TYPE=ARRAY.
        dialog.CheckRadioButton(V::IDC_EITHER, V::IDC_URL_ARG, V::IDC_FORM_FIELD);
        dialog.CheckRadioButton(V::IDC_SINGLE, V::IDC_ARRAY, V::IDC_ARRAY);
        return IDOK;
    });
    EXPECT_EQ(tag, "<@POSTARG city TYPE=ARRAY>");

    // Category 1: a typed name is replaced by resultSet when the category is chosen again.
    std::tie(result, tag) = RunDialog(nullptr, [](V& dialog) {
        ChooseCategory(dialog, 1);
        dialog.m_variable.SetWindowText("mine");
        // Leaving the category and coming back is what triggers the reset: entry 0, resultSet, is
        // selected again and "mine" is gone, as the tag below confirms.
        ChooseCategory(dialog, 2);
        ChooseCategory(dialog, 1);
        EXPECT_EQ(dialog.m_variable.GetCurSel(), 0);
        dialog.CheckDlgButton(V::IDC_ARRAY_ELEMENT, BST_CHECKED);
        Notify(dialog, V::IDC_ARRAY_ELEMENT, BN_CLICKED);
        EXPECT_TRUE(Enabled(dialog, V::IDC_ROW));
        // Only the column is filled in. The row is left as the dialog set it and comes out as an
        // asterisk, which gives resultSet[*,2].
        dialog.SetDlgItemText(V::IDC_COLUMN, "2");
        // The scope is typed and not picked, and reaches the tag in the case typed: "cookie",
        // although the list offers "Cookie".
        dialog.m_scope.SetWindowText("cookie");
        return IDOK;
    });
    EXPECT_EQ(tag, "<@VAR resultSet[*,2] SCOPE=cookie>");

    // Category 2: the third time pattern, its sample shown beside it.
    std::tie(result, tag) = RunDialog(nullptr, [](V& dialog) {
        ChooseCategory(dialog, 2);
        dialog.CheckRadioButton(V::IDC_DATE, V::IDC_TIMESTAMP, V::IDC_TIME);
        // Checking the radio button does not announce itself; this click makes the dialog fill the
        // format list with time patterns before it is read.
        Notify(dialog, V::IDC_TIME, BN_CLICKED);
        const std::vector<std::string> formats = BoxEntries(dialog.m_format);
        EXPECT_EQ(formats.size(), 5u);
        // Each entry read here is a pattern followed by a sample in parentheses. The sample
        // depends on the clock, so only the start is compared: rfind with position 0 matches
        // nowhere else. The tag carries the pattern without the sample.
        EXPECT_EQ(formats[3].rfind("%H:%M:%S (", 0), 0u) << formats[3];
        dialog.m_format.SetCurSel(3);
        return IDOK;
    });
    EXPECT_EQ(tag, "<@CURRENTTIME FORMAT=\"%H:%M:%S\">");
}

TEST_F(MetaTagDialog, ParametersSortedAndDoubleClickInserts) {
    const auto [result, tag] = RunDialog(nullptr, [](V& dialog) {
        ChooseCategory(dialog, 3);
        const std::vector<std::string> shown = BoxEntries(dialog.m_parameters);
        EXPECT_EQ(shown.size(), 13u);
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << shown.front();
        EXPECT_EQ(dialog.m_parameters.GetCurSel(), 0);
        EXPECT_EQ(shown.front(), "Client Browser");
        // Starting from -1 searches the whole list, and the match must be exact, so a longer entry
        // with the same beginning is not taken. The tag uses a different name from the one
        // displayed: "Client IP Address" becomes CLIENT_IP.
        dialog.m_parameters.SetCurSel(dialog.m_parameters.FindStringExact(-1, "Client IP Address"));
        // The double click must do the work of Insert alone: it ends the dialog before the handler
        // returns, as the next check requires.
        Notify(dialog, V::IDC_PARAMETERS, LBN_DBLCLK);
        EXPECT_TRUE(dialog.IsEnded());
        return IDOK;
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(tag, "<@CGIPARAM CLIENT_IP>");
}

// The assembled studio with the example file whose actions the list holds.
class MetaTagOverFile : public PropertiesStudio {};

TEST_F(MetaTagOverFile, OffersTheAssignedNamesAndTheResultActions) {
    ASSERT_NO_FATAL_FAILURE(OpenExample("every_action.zaf"));
    // Asked for only after the example is open, because the list comes from its window.
    CPtrList* items = window->GetActionItemList();
    ASSERT_NE(items, nullptr);
    const auto [result, tag] = RunDialog(items, [](V& dialog) {
        // Compared with the run without a list, pageSize has joined resultSet; it comes from the
        // file's actions.
        EXPECT_EQ(BoxEntries(dialog.m_variable),
                  (std::vector<std::string>{"pageSize", "resultSet"}));
        // These names are not in alphabetical order, unlike the request parameters, so the
        // comparison also fixes their order.
        EXPECT_EQ(BoxEntries(dialog.m_action),
                  (std::vector<std::string>{"FindProducts", "CountRows", "SendReport", "PageScript",
                                            "RunCommand", "CallLibrary", "RunJava"}))
            << "search, direct DBMS, mail, script and external (Java among them) actions";
        EXPECT_EQ(BoxEntries(dialog.m_scope).size(), 7u) << "an application file has no methods";
        ChooseCategory(dialog, 4);
        EXPECT_TRUE(Enabled(dialog, V::IDC_ACTION));
        // Having actions to choose from is not enough for Insert; it is enabled further down, once
        // an action is selected and an item entered.
        EXPECT_FALSE(Enabled(dialog, IDOK));
        dialog.m_action.SetCurSel(1);
        // Text that is not a whole number still enables Insert, but its leading digit is not used:
        // "3b" gives NUM=1, not NUM=3. Index 1 of the action list is CountRows.
        dialog.m_item.SetWindowText("3b");
        Notify(dialog, V::IDC_ITEM, EN_CHANGE);
        EXPECT_TRUE(Enabled(dialog, IDOK));
        return IDOK;
    });
    EXPECT_EQ(tag, "<@ACTIONRESULT NAME=CountRows NUM=1>");
}

}  // namespace
