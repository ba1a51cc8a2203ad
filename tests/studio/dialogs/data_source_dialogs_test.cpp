// The data-source selection, login and custom column dialogs in the assembled studio: the
// selection list filled from the Data Sources tab over SQLite ODBC data sources, the control
// states and what OK keeps, the cut-down mode, and the login tried for real on PostgreSQL through
// psqlODBC with its password kept out of sight.

#include "studio/dialogs/data_source_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/afx/dialog.h"
#include "platform/win32/gdi_overlay.h"
#include "platform/win32/list_box_control.h"
#include "studio/controls/grids/grid_list_host.h"
#include "studio/dialogs/data_source_fixture.h"
#include "studio/dialogs/password_edit_check.h"
#include "studio/services/data_source_dialogs.h"
#include "studio/services/shell_dialogs.h"
#include "studio/workspace/core/data_source_catalog.h"
#include "studio/workspace/core/data_source_services.h"

namespace {

using corvane::test::Checked;
using corvane::test::Click;
using corvane::test::Enabled;
using corvane::test::ODBCTestConfig;
using corvane::test::Text;
using corvane::test::TypeInto;
using Dlg = CDataSourceDlg;

std::string SelectedDataSource(CWnd& dialog) {
    return corvane::test::SelectedEntry(dialog, Dlg::IDC_LIST);
}
std::vector<std::string> DataSourceEntries(CWnd& dialog) {
    return corvane::test::ListEntries(dialog, Dlg::IDC_LIST);
}

// Chooses an entry of the list as a click does.
void Pick(CWnd& dialog, const char* name) {
    CWnd* list = dialog.GetDlgItem(Dlg::IDC_LIST);
    // A start of -1 searches the whole list from the top. The match covers the full entry, not
    // just its beginning, but ignores case.
    const LRESULT at = list->SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(name));
    ASSERT_NE(at, LB_ERR) << name;
    list->SendMessage(LB_SETCURSEL, static_cast<WPARAM>(at), 0);
    // LB_SETCURSEL does not notify the parent. Without this message the entry would be selected
    // while the dialog's buttons and fields kept their earlier state.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(Dlg::IDC_LIST, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list->m_hWnd));
    QApplication::processEvents();
}
bool StillOpen(CDialog& dialog) {
    // An ended modal dialog can still have its window for a while, so the window test alone would
    // not be enough.
    return ::IsWindow(dialog.m_hWnd) && !dialog.IsEnded();
}
// A picture with more than a handful of colours has something drawn on it.
bool Drawn(QWidget* widget) {
    // Every third pixel in each direction is sampled, and the search stops at the fourth distinct
    // colour. A window filled with one colour yields 1 and counts as not drawn.
    const QImage shot = widget->grab().toImage();
    std::vector<QRgb> seen;
    for (int y = 0; y < shot.height() && seen.size() < 4; y += 3)
        for (int x = 0; x < shot.width() && seen.size() < 4; x += 3)
            if (std::find(seen.begin(), seen.end(), shot.pixel(x, y)) == seen.end())
                seen.push_back(shot.pixel(x, y));
    return seen.size() >= 4;
}

class DataSourceChoice : public DataSourceStudio {
protected:
    // Runs the chooser as the editors do, the callback acting on the live dialog.
    static BOOL Choose(const CDSPref* fallback, CDSPref* current, int mode,
                       std::function<int(Dlg&)> act) {
        // The expectation has to be in place before the chooser is called, because that call
        // blocks until the dialog ends. The callback's return value then answers a dialog that is
        // still open. A dialog of another class makes the reference cast throw.
        corvane::afx::ExpectDialog(IDD_DATA_SOURCE_SELECTION, [act](CDialog& d) {
            QApplication::processEvents();
            return act(dynamic_cast<Dlg&>(d));
        });
        return corvane::shell::Dialogs().chooseDataSource(fallback, current, mode);
    }

    static CDSPref Named(const char* name, const char* host) {
        CDSPref definition;
        // The definition asks for no login, so choosing it can be tested without a second dialog.
        // Tests that need the typed deployment fields also clear m_bSameAsDevelopment themselves.
        definition.m_dwKind = kSourceODBC;
        definition.m_strName = name;
        definition.m_strHost = host;
        definition.m_bAskEachTime = FALSE;
        return definition;
    }
};

TEST_F(DataSourceChoice, WithoutADefinitionNothingIsShown) {
    // The service is a callable that registration fills in, so it is checked before it is called.
    ASSERT_TRUE(corvane::shell::Dialogs().chooseDataSource);
    // Earlier records are dropped, so an empty list afterwards speaks for this call alone.
    corvane::modal::ClearRecords();
    EXPECT_FALSE(corvane::shell::Dialogs().chooseDataSource(nullptr, nullptr, 1));
    EXPECT_TRUE(corvane::modal::Records().empty());
}

TEST_F(DataSourceChoice, AnUndefinedStartSelectsNothingUntilTheUserChooses) {
    // The chooser takes its entries from the Data Sources tab, so the tab has to exist first.
    ASSERT_NE(View(), nullptr);
    CDSPref current;
    const BOOL chosen = Choose(nullptr, &current, 1, [](Dlg& d) {
        // The list holds the tab's data sources, sorted without regard to case.
        const std::vector<std::string> entries = DataSourceEntries(d);
        // The comparison must be the one the list is sorted by. A plain byte order would put
        // "Dsd_Gamma" before "dsd_alpha" and fail.
        EXPECT_TRUE(
            std::is_sorted(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                return CString(a.c_str()).CompareNoCase(b.c_str()) < 0;
            }));
        for (const char* name : {"dsd_alpha", "dsd_beta", "Dsd_Gamma", corvane::test::kSqliteDsn})
            EXPECT_NE(std::find(entries.begin(), entries.end(), name), entries.end()) << name;
        EXPECT_EQ(SelectedDataSource(d), "<none>");
        EXPECT_FALSE(Enabled(d, IDOK));
        // While OK is disabled, Enter belongs to Cancel. LOWORD is needed because the default
        // button's ID shares its value with a flag in the high word.
        EXPECT_EQ(LOWORD(d.GetDefID()), IDCANCEL);
        EXPECT_TRUE(Checked(d, Dlg::IDC_USE_DEFAULT));
        // The development box is checked but locked: an undefined start has no earlier data source
        // that unchecking could keep.
        EXPECT_FALSE(Enabled(d, Dlg::IDC_SET_DEVELOPMENT));
        EXPECT_TRUE(Checked(d, Dlg::IDC_SET_DEVELOPMENT));
        Pick(d, "dsd_alpha");
        EXPECT_TRUE(Enabled(d, IDOK));
        // Choosing an entry both enables OK and makes it the default button again.
        EXPECT_EQ(LOWORD(d.GetDefID()), IDOK);
        return IDOK;
    });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(current.m_strName, "dsd_alpha");
    EXPECT_EQ(current.m_dwKind, kSourceODBC);
}

// A double-click on an entry chooses it at once, as OK would with it selected.
TEST_F(DataSourceChoice, ADoubleClickedEntryIsChosen) {
    CDSPref current = Named("dsd_alpha", "dsd_alpha");
    bool ended = false;
    // The callback answers IDCANCEL, so a TRUE result can come only from the double-click having
    // ended the dialog with OK.
    EXPECT_TRUE(Choose(nullptr, &current, 1, [&](Dlg& d) {
        auto* list = static_cast<CListBox*>(d.GetDlgItem(Dlg::IDC_LIST));
        const int index = list->FindStringExact(-1, "dsd_beta");
        EXPECT_GE(index, 0);
        // The item rectangle is in client coordinates, so the clicks must go to the widget that
        // stands for the list's client area.
        CRect entry;
        list->GetItemRect(index, &entry);
        QWidget* surface = corvane::gdi::ClientWidgetOf(list->GetSafeHwnd());
        const QPoint at(entry.left + 10, entry.CenterPoint().y);
        QTest::mouseClick(surface, Qt::LeftButton, {}, at);
        QTest::mouseDClick(surface, Qt::LeftButton, {}, at);
        QApplication::processEvents();
        // This is read inside the callback, before its own answer can end the dialog.
        ended = !StillOpen(d);
        return IDCANCEL;
    }));
    EXPECT_TRUE(ended);
    EXPECT_EQ(current.m_strName, "dsd_beta");
}

TEST_F(DataSourceChoice, TheStartingDefinitionIsPreselectedByNameOrHost) {
    const struct {
        const char* name;
        const char* host;
        const char* selected;
    } cases[] = {{"dsd_beta", "dsd_beta", "dsd_beta"},
                 {"", "Dsd_Gamma", "Dsd_Gamma"},
                 {"", "dsd_gamma", "Dsd_Gamma"},
                 {"nowhere", "nowhere", "<none>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        CDSPref current = Named(c.name, c.host);
        std::string selected;
        bool okEnabled = false;
        EXPECT_FALSE(Choose(nullptr, &current, 1, [&](Dlg& d) {
            selected = SelectedDataSource(d);
            okEnabled = Enabled(d, IDOK);
            return IDCANCEL;
        }));
        EXPECT_EQ(selected, c.selected);
        // OK is enabled exactly in the cases where an entry was preselected.
        EXPECT_EQ(okEnabled, std::string(c.selected) != "<none>");
        // Cancel must leave the caller's definition as it was, even where the dialog had matched
        // it to an entry spelled differently.
        EXPECT_EQ(current.m_strHost, c.host);
    }
    // An undefined current definition starts from the fallback.
    const CDSPref fallback = Named("dsd_alpha", "dsd_alpha");
    CDSPref fresh;
    std::string selected;
    // Nothing is picked here, so OK has to write the preselected fallback into the definition that
    // was still undefined.
    EXPECT_TRUE(Choose(&fallback, &fresh, 0, [&](Dlg& d) {
        selected = SelectedDataSource(d);
        return IDOK;
    }));
    EXPECT_EQ(selected, "dsd_alpha");
    EXPECT_EQ(fresh.m_strName, "dsd_alpha");
}

TEST_F(DataSourceChoice, ATypedTypeOutsideTheListNamesADatabase) {
    CDSPref current = Named("dsd_alpha", "dsd_alpha");
    // This opens the dialog with the deployment settings to be specified; otherwise its fields
    // would start disabled.
    current.m_bSameAsDevelopment = FALSE;
    Choose(nullptr, &current, 1, [](Dlg& d) {
        EXPECT_TRUE(Checked(d, Dlg::IDC_SPECIFY));
        EXPECT_FALSE(Checked(d, Dlg::IDC_SAME));
        // The database field is for a type that is neither blank nor an entry of the list.
        // "FileMaker" and "Sybase" enable it, while "oracle" does not, since it matches its entry
        // whatever the case. The name field stays enabled throughout.
        const struct {
            const char* type;
            bool database;
        } cases[] = {{"FileMaker", true}, {"Sybase", true}, {"ODBC", false},
                     {"oracle", false},   {"JDBC", false},  {"", false}};
        for (const auto& c : cases) {
            TypeInto(d, Dlg::IDC_TYPE, c.type);
            EXPECT_EQ(Enabled(d, Dlg::IDC_DATABASE), c.database) << c.type;
            EXPECT_TRUE(Enabled(d, Dlg::IDC_NAME)) << c.type;
        }
        // The same as development leaves nothing to type.
        Click(d, Dlg::IDC_SAME);
        for (UINT id :
             {Dlg::IDC_TYPE, Dlg::IDC_NAME, Dlg::IDC_DATABASE, Dlg::IDC_USER, Dlg::IDC_PASSWORD})
            EXPECT_FALSE(Enabled(d, id)) << id;
        return IDCANCEL;
    });
}

TEST_F(DataSourceChoice, OkStoresTheTypedDeploymentAndUncheckingKeepsTheOldOne) {
    // Each of the three runs below works on its own copy of this definition, so what one OK stores
    // cannot reach the next.
    CDSPref start = Named("dsd_alpha", "dsd_alpha");
    start.m_bSameAsDevelopment = FALSE;
    start.m_strDeployType = "JDBC";
    start.m_strDeployName = "live";
    start.m_strSrvUID = "deployer";
    start.m_strSrvPWD = "s3cret";

    // Typed settings replace the deployment part.
    CDSPref typed = start;
    EXPECT_TRUE(Choose(nullptr, &typed, 1, [](Dlg& d) {
        EXPECT_EQ(Text(d, Dlg::IDC_TYPE), "JDBC");
        EXPECT_EQ(Text(d, Dlg::IDC_NAME), "live");
        EXPECT_EQ(Text(d, Dlg::IDC_PASSWORD), "s3cret");
        // The new entry is picked before the typing, because picking can fill the deployment
        // fields from the stored definition.
        Pick(d, "Dsd_Gamma");
        TypeInto(d, Dlg::IDC_TYPE, "FileMaker");
        TypeInto(d, Dlg::IDC_DATABASE, "orders");
        TypeInto(d, Dlg::IDC_PASSWORD, "n3w");
        return IDOK;
    }));
    EXPECT_EQ(typed.m_strName, "Dsd_Gamma");
    EXPECT_EQ(typed.m_strDeployType, "FileMaker");
    EXPECT_EQ(typed.m_strDeployDatabase, "orders");
    // The name was not retyped, so it is stored as the dialog showed it: "live" survives beside
    // the new type and database.
    EXPECT_EQ(typed.m_strDeployName, "live");
    EXPECT_EQ(typed.m_strSrvPWD, "n3w");

    // Unchecking the deployment box empties its fields on screen and keeps the stored ones.
    CDSPref kept = start;
    EXPECT_TRUE(Choose(nullptr, &kept, 1, [](Dlg& d) {
        Pick(d, "dsd_beta");
        // The emptied fields must not be taken for typed ones. OK stores the picked data source
        // but has to skip the whole deployment part.
        Click(d, Dlg::IDC_SET_DEPLOYMENT);
        for (UINT id : {Dlg::IDC_TYPE, Dlg::IDC_NAME, Dlg::IDC_USER, Dlg::IDC_PASSWORD})
            EXPECT_EQ(Text(d, id), "") << id;
        // The choices between default, same and specified settings belong to the deployment part,
        // so they are disabled with it.
        EXPECT_FALSE(Enabled(d, Dlg::IDC_USE_DEFAULT));
        return IDOK;
    }));
    EXPECT_EQ(kept.m_strName, "dsd_beta");
    EXPECT_EQ(kept.m_strDeployType, "JDBC");
    EXPECT_EQ(kept.m_strSrvUID, "deployer");
    EXPECT_EQ(kept.m_strSrvPWD, "s3cret");

    // Unchecking the development box keeps the starting data source.
    CDSPref deploymentOnly = start;
    EXPECT_TRUE(Choose(nullptr, &deploymentOnly, 1, [](Dlg& d) {
        // With the development part off, the list is locked and OK stores only the deployment
        // part. The new user below is kept while the data source stays "dsd_alpha".
        Click(d, Dlg::IDC_SET_DEVELOPMENT);
        EXPECT_FALSE(Enabled(d, Dlg::IDC_LIST));
        EXPECT_TRUE(Checked(d, Dlg::IDC_SPECIFY));
        TypeInto(d, Dlg::IDC_USER, "other");
        return IDOK;
    }));
    EXPECT_EQ(deploymentOnly.m_strName, "dsd_alpha");
    EXPECT_EQ(deploymentOnly.m_strSrvUID, "other");
}

TEST_F(DataSourceChoice, AStoredTypeThatOnlyBeginsAnEntryStaysAsItIs) {
    // dsd_beta's stored definition carries the deployment type "Ora".
    CDSPref current;
    // The definition starts undefined, so the type can come only from the one stored for the
    // picked entry.
    EXPECT_TRUE(Choose(nullptr, &current, 1, [](Dlg& d) {
        Pick(d, "dsd_beta");
        // The text is checked on screen and again after OK, since completing it to the longer list
        // entry at either point would change the stored type.
        EXPECT_EQ(Text(d, Dlg::IDC_TYPE), "Ora");
        return IDOK;
    }));
    EXPECT_EQ(current.m_strDeployType, "Ora");
}

TEST_F(DataSourceChoice, ModeZeroShowsTheDevelopmentColumnOnly) {
    CRect fullRect;
    CDSPref full = Named("dsd_alpha", "dsd_alpha");
    // The full dialog is measured first, as the size of the cut-down one is judged against it.
    Choose(nullptr, &full, 1, [&](Dlg& d) {
        d.GetWindowRect(&fullRect);
        EXPECT_TRUE(Drawn(d.GetWidget()));
        return IDCANCEL;
    });
    CDSPref current = Named("dsd_alpha", "dsd_alpha");
    // These two values belong to the part that mode 0 hides. They are set so the end of the test
    // can tell whether OK overwrote them with empty fields.
    current.m_strSrvPWD = "kept";
    current.m_strDeployName = "kept_name";
    EXPECT_TRUE(Choose(nullptr, &current, 0, [&](Dlg& d) {
        // The control still exists in this mode and is only hidden, so code that reaches it by ID
        // keeps working.
        EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_SET_DEVELOPMENT)->IsWindowVisible());
        EXPECT_EQ(Text(d, Dlg::IDC_LIST_LABEL), "&Select a data source:");
        EXPECT_FALSE(Checked(d, Dlg::IDC_SET_DEPLOYMENT));
        CString caption;
        d.GetWindowText(caption);
        EXPECT_EQ(caption, "Data Source Selection");
        CRect cut;
        d.GetWindowRect(&cut);
        // The limit is half the full width plus 40 pixels for margins: a full width of 600 would
        // allow anything below 340.
        EXPECT_LT(cut.Width(), fullRect.Width() / 2 + 40);
        EXPECT_LT(cut.Height(), fullRect.Height());
        // OK and Cancel sit side by side below the list, inside the dialog.
        CRect list, ok, cancel;
        d.GetDlgItem(Dlg::IDC_LIST)->GetWindowRect(&list);
        d.GetDlgItem(IDOK)->GetWindowRect(&ok);
        d.GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
        EXPECT_EQ(ok.top, cancel.top);
        // OK must end before Cancel begins; an equal top edge alone would also hold for two
        // buttons lying on each other.
        EXPECT_LT(ok.right, cancel.left);
        EXPECT_GT(ok.top, list.bottom);
        EXPECT_LE(cancel.right, cut.right);
        EXPECT_LE(ok.bottom, cut.bottom);
        EXPECT_TRUE(Drawn(d.GetWidget()));
        Pick(d, "dsd_beta");
        return IDOK;
    }));
    EXPECT_EQ(current.m_strName, "dsd_beta");
    // Nothing from the hidden deployment part was written back.
    EXPECT_EQ(current.m_strSrvPWD, "kept");
    EXPECT_EQ(current.m_strDeployName, "kept_name");
}

TEST_F(DataSourceChoice, ThePasswordsAreMaskedAndGiveNothingAway) {
    CDSPref current = Named("dsd_alpha", "dsd_alpha");
    current.m_bSameAsDevelopment = FALSE;
    current.m_strSrvPWD = "s3cret";
    Choose(nullptr, &current, 1, [](Dlg& d) {
        // The stored password reaches this field when the dialog opens, so it is checked without
        // any typing. The login field further down starts from a text set by the test.
        corvane::test::ExpectPasswordGivesNothingAway(*d.GetDlgItem(Dlg::IDC_PASSWORD), "s3cret");
        return IDCANCEL;
    });
    CDataSourceInfo info(current);
    corvane::afx::ExpectDialog(IDD_DATA_SOURCE_LOGIN, [](CDialog& d) {
        d.SetDlgItemText(CDataSourceLoginDlg::IDC_PASSWORD, "typed");
        corvane::test::ExpectPasswordGivesNothingAway(
            *d.GetDlgItem(CDataSourceLoginDlg::IDC_PASSWORD), "typed");
        return IDCANCEL;
    });
    CString user, password;
    BOOL remember = FALSE;
    // The service hands back the dialog's own result, so a cancelled login is seen as IDCANCEL and
    // not as a failed connection.
    EXPECT_EQ(DataSourceDialogServices().runDataSourceLogin("dsd_alpha", &info, &user, &password,
                                                            &remember),
              IDCANCEL);
}

TEST_F(DataSourceChoice, TheLoginIsCaptionedWithTheDataSource) {
    const CDSPref definition = Named(corvane::test::kSqliteDsn, corvane::test::kSqliteDsn);
    const struct {
        // An empty name leaves the caption at "Dialog"; any other name replaces it.
        const char* name;
        const char* caption;
    } cases[] = {{corvane::test::kSqliteDsn, corvane::test::kSqliteDsn}, {"", "Dialog"}};
    for (const auto& c : cases) {
        CDataSourceInfo info(definition);
        std::string caption;
        // The caption has to be copied out while the dialog lives, as its window is gone once the
        // service returns.
        corvane::afx::ExpectDialog(IDD_DATA_SOURCE_LOGIN, [&caption](CDialog& d) {
            CString text;
            d.GetWindowText(text);
            caption = text;
            d.SetDlgItemText(CDataSourceLoginDlg::IDC_USER, "anyone");
            d.CheckDlgButton(CDataSourceLoginDlg::IDC_REMEMBER, BST_CHECKED);
            return IDOK;
        });
        CString user, password;
        BOOL remember = FALSE;
        // A SQLite file takes any login.
        EXPECT_EQ(DataSourceDialogServices().runDataSourceLogin(c.name, &info, &user, &password,
                                                                &remember),
                  IDOK);
        EXPECT_EQ(caption, c.caption);
        // User name and check box come back through the pointers given to the service, so both are
        // read after the call.
        EXPECT_EQ(user, "anyone");
        EXPECT_TRUE(remember);
    }
}

TEST_F(DataSourceChoice, ACustomColumnTextNeedsTextAndStopsAt128Characters) {
    CCustomColumnTextDlg dialog;
    dialog.SetText("");
    corvane::afx::ExpectDialog(IDD_CUSTOM_COLUMN_TEXT, [](CDialog& d) {
        CString caption;
        d.GetWindowText(caption);
        EXPECT_EQ(caption, "Custom Column Entry");
        EXPECT_FALSE(Enabled(d, IDOK));
        // 127 characters leave room for just one more, which brings the next two keys to either
        // side of the limit.
        TypeInto(d, CCustomColumnTextDlg::IDC_TEXT, QString(127, 'a'));
        EXPECT_TRUE(Enabled(d, IDOK));
        // The keys go to the field that TypeInto left focused. "b" becomes character 128 and is
        // kept, while "c" would be character 129 and is dropped.
        QTest::keyClicks(QApplication::focusWidget(), "bc");
        EXPECT_EQ(Text(d, CCustomColumnTextDlg::IDC_TEXT), std::string(127, 'a') + "b");
        TypeInto(d, CCustomColumnTextDlg::IDC_TEXT, "");
        // Emptying the field disables OK again, so the rule follows each change and not only the
        // opening text.
        EXPECT_FALSE(Enabled(d, IDOK));
        TypeInto(d, CCustomColumnTextDlg::IDC_TEXT, "price * qty");
        return IDOK;
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_strText, "price * qty");

    CCustomColumnTextDlg given;
    given.SetText("upper(name)");
    corvane::afx::ExpectDialog(IDD_CUSTOM_COLUMN_TEXT, [](CDialog& d) {
        // A text given beforehand enables OK at once, without an edit.
        EXPECT_TRUE(Enabled(d, IDOK));
        EXPECT_EQ(Text(d, CCustomColumnTextDlg::IDC_TEXT), "upper(name)");
        return IDCANCEL;
    });
    EXPECT_EQ(given.DoModal(), IDCANCEL);

    // The grids and lists get the dialog through their host.
    auto fromGrid = corvane::controls::GetGridListHost().CreateCustomColumnDialog();
    // The pointer is used right below, so a host that creates no dialog must end the test here.
    ASSERT_NE(fromGrid, nullptr);
    fromGrid->SetText("a");
    corvane::afx::ExpectDialog(IDD_CUSTOM_COLUMN_TEXT, [](CDialog& d) {
        EXPECT_EQ(Text(d, CCustomColumnTextDlg::IDC_TEXT), "a");
        TypeInto(d, CCustomColumnTextDlg::IDC_TEXT, "count(*)");
        return IDOK;
    });
    EXPECT_EQ(fromGrid->DoModal(), IDOK);
    // The result is read through the interface the host returns, which is all that the grids and
    // lists have.
    EXPECT_EQ(fromGrid->GetText(), "count(*)");
}

// PostgreSQL through psqlODBC, its data source asking for the login each time.
class DataSourceLogin : public DataSourceChoice {
protected:
    void BeforeStart() override {
        // The definition must be stored before the studio starts, so that the tab finds the data
        // source already asking for its login.
        DataSourceChoice::BeforeStart();
        // Without a server the pointer stays null and the reason goes to "why". SetUp turns that
        // into a skip.
        server = ODBCTestConfig::EnsurePostgres(&why);
        if (server != nullptr)
            corvane::test::StoreDefinition(corvane::test::kPostgresDsn, "", "", TRUE);
    }
    void SetUp() override {
        DataSourceChoice::SetUp();
        // Skipping in SetUp keeps the test body from running, so the tests can use the server
        // pointer without checking it.
        if (server == nullptr)
            GTEST_SKIP() << why;
    }

    // Answers the login: the wrong password first, which must leave the dialog open with what
    // was typed, then the right one.
    void AnswerLoginWrongThenRight(BOOL remember) {
        // These are copied because the callback below runs later, after this function has
        // returned. It captures its values by copy for the same reason.
        const std::string user = server->user;
        const std::string right = server->password;
        corvane::afx::ExpectDialog(IDD_DATA_SOURCE_LOGIN, [=](CDialog& d) {
            CString caption;
            d.GetWindowText(caption);
            EXPECT_EQ(caption, corvane::test::kPostgresDsn);
            d.SetDlgItemText(CDataSourceLoginDlg::IDC_USER, user.c_str());
            d.SetDlgItemText(CDataSourceLoginDlg::IDC_PASSWORD, "wrong-password");
            // The failed attempt reports through a message box, which must be expected before OK
            // is pressed.
            corvane::modal::ExpectMessageBox("Couldn't connect to the data source \"corvane_pg\"",
                                             IDOK);
            // OK is sent as a message and not returned, because the callback has to look at the
            // dialog after the refused attempt.
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            EXPECT_TRUE(StillOpen(d));
            EXPECT_EQ(Text(d, CDataSourceLoginDlg::IDC_USER), user);
            EXPECT_EQ(Text(d, CDataSourceLoginDlg::IDC_PASSWORD), "wrong-password");
            d.SetDlgItemText(CDataSourceLoginDlg::IDC_PASSWORD, right.c_str());
            d.CheckDlgButton(CDataSourceLoginDlg::IDC_REMEMBER,
                             remember ? BST_CHECKED : BST_UNCHECKED);
            // The dialog is still open here, so this answer makes the second attempt, now with the
            // right password.
            return IDOK;
        });
    }

    const corvane::test::PostgresServer* server = nullptr;
    std::string why;
};

TEST_F(DataSourceLogin, AWrongPasswordKeepsTheLoginOpenAndTheRightOneIsRemembered) {
    const std::string password = server->password;
    corvane::modal::ClearRecords();
    // What is written to the error stream is collected from here to the end of the choice and
    // searched for the password later.
    testing::internal::CaptureStderr();
    CDSPref current;
    const BOOL chosen = Choose(nullptr, &current, 1, [this](Dlg& d) {
        Pick(d, corvane::test::kPostgresDsn);
        // This only arranges the answer. The login itself appears once IDOK is returned and the
        // chooser tries the picked data source.
        AnswerLoginWrongThenRight(TRUE);
        return IDOK;
    });
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(current.m_strName, corvane::test::kPostgresDsn);
    EXPECT_EQ(current.m_strUID, server->user.c_str());
    // Remembering the login also stops the chosen definition from asking again.
    EXPECT_FALSE(current.m_bAskEachTime);

    // "Remember" went to the stored definition through the ODBC manager.
    TODBCDSrcManager manager;
    CDSPref stored;
    CString name = corvane::test::kPostgresDsn;
    ASSERT_EQ(manager.LoadDataSource(name, &stored), 0);
    EXPECT_FALSE(stored.m_bAskEachTime);
    EXPECT_EQ(stored.m_strUID, server->user.c_str());
    EXPECT_EQ(stored.m_strPWD, password.c_str());

    // The password made for this run shows nowhere.
    for (const corvane::modal::Record& record : corvane::modal::Records()) {
        EXPECT_EQ(record.caption.find(password), std::string::npos) << record.caption;
        EXPECT_EQ(record.text.find(password), std::string::npos) << record.text;
    }
    EXPECT_EQ(errors.find(password), std::string::npos);
    CString title;
    frame->GetWindowText(title);
    EXPECT_EQ(std::string(title).find(password), std::string::npos);
    // The status bar is compared with its idle text, which also rules out the password there.
    EXPECT_EQ(frame->GetStatusBar().GetPaneText(0), "Ready");
    // Each hive is searched in memory and in its file. The definition loaded above does give the
    // password back, so this shows that it is not stored as plain text.
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        EXPECT_EQ(corvane::registry::DumpHive(root).find(password), std::string::npos);
        std::ifstream file(corvane::registry::HiveFilePath(root));
        std::stringstream bytes;
        bytes << file.rdbuf();
        EXPECT_EQ(bytes.str().find(password), std::string::npos);
    }
}

TEST_F(DataSourceLogin, ACancelledLoginKeepsTheChoiceOpen) {
    CDSPref current = Named("dsd_alpha", "dsd_alpha");
    const BOOL chosen = Choose(nullptr, &current, 1, [](Dlg& d) {
        Pick(d, corvane::test::kPostgresDsn);
        // The login is answered with Cancel straight away, so no callback is needed.
        corvane::modal::ExpectDialog(IDD_DATA_SOURCE_LOGIN, IDCANCEL);
        // Sending OK lets the callback see what follows: the cancelled login must return the user
        // to the chooser and not end it.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(StillOpen(d));
        return IDCANCEL;
    });
    EXPECT_FALSE(chosen);
    // The picked entry was never confirmed, so the caller keeps its starting data source.
    EXPECT_EQ(current.m_strName, "dsd_alpha");
}

TEST_F(DataSourceLogin, WithoutRememberTheStoredDefinitionStillAsks) {
    CDSPref current;
    // Mode 0 is used here, so the login is also tried from the cut-down chooser.
    ASSERT_TRUE(Choose(nullptr, &current, 0, [this](Dlg& d) {
        Pick(d, corvane::test::kPostgresDsn);
        AnswerLoginWrongThenRight(FALSE);
        return IDOK;
    }));
    // The user name that worked is handed back for this use, but the definition goes on asking.
    EXPECT_TRUE(current.m_bAskEachTime);
    EXPECT_EQ(current.m_strUID, server->user.c_str());
    TODBCDSrcManager manager;
    CDSPref stored;
    CString name = corvane::test::kPostgresDsn;
    ASSERT_EQ(manager.LoadDataSource(name, &stored), 0);
    EXPECT_TRUE(stored.m_bAskEachTime);
    // Without "Remember" the password must not reach the stored definition, although the
    // connection was made with it.
    EXPECT_TRUE(stored.m_strPWD.IsEmpty());
}

// The Data Sources tab with the real login dialog, dsd_catalogue (a SQLite file) asking for its
// login each time as well.
class DataSourcesTabLogin : public DataSourceLogin {
protected:
    void BeforeStart() override {
        // The base class stores its own definitions first; this one is then set to ask as well,
        // still before the studio starts.
        DataSourceLogin::BeforeStart();
        corvane::test::StoreDefinition("dsd_catalogue", "", "", TRUE);
    }

    // The user selects the data source alone and presses the right arrow key, which expands it.
    HTREEITEM Expand(const char* name) {
        CDataSourceTreeCtrl& tree = View()->GetTree();
        // Data sources are the direct children of the ODBC root. Their text must match in full, so
        // an entry that shows a user name after its own needs that longer text.
        HTREEITEM item = tree.GetChildItem(View()->GetODBCRoot());
        while (item != nullptr && tree.GetItemText(item) != name)
            item = tree.GetNextSiblingItem(item);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and null returned for the caller to check.
        EXPECT_NE(item, nullptr) << name;
        if (item == nullptr)
            return nullptr;
        tree.SetFocus();
        // The item is selected exclusively and made caret and anchor, because the arrow key acts
        // on the caret item.
        tree.SelectItem(item, TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
        QTest::keyClick(tree.GetClientWidget(), Qt::Key_Right);
        return item;
    }
};

TEST_F(DataSourcesTabLogin, TheLoginComesOnlyWhenTheStoredSettingsAreRefused) {
    // A SQLite file needs no user name or password: no dialog, its table at once.
    const HTREEITEM lite = Expand("dsd_catalogue");
    // No dialog was expected before this expansion, so a login that appeared anyway would show up
    // here.
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    ASSERT_NE(lite, nullptr);
    CDataSourceTreeCtrl& tree = View()->GetTree();
    EXPECT_TRUE(tree.IsExpanded(lite));
    // The table must be there directly after the key press, with no login in between, although the
    // definition says to ask each time.
    const HTREEITEM table = tree.GetChildItem(lite);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(tree.GetItemText(table), "orders");

    // PostgreSQL refuses the stored settings, which hold no password: the login comes, stays
    // open on a wrong password with the message, and the right one loads the tables.
    corvane::test::RunSqlOutside(server,
                                 "CREATE TABLE IF NOT EXISTS dsd_login_probe (id integer);\n");
    // The answers must be arranged before the expansion, which opens the login from within the key
    // press.
    AnswerLoginWrongThenRight(FALSE);
    Expand(corvane::test::kPostgresDsn);
    EXPECT_TRUE(corvane::modal::VerifyAndClear());
    // After the login the entry shows the user in brackets, as in "corvane_pg (name)". It is
    // therefore looked up again by the new label, since the plain name no longer matches.
    const std::string label = std::string(corvane::test::kPostgresDsn) + " (" + server->user + ")";
    HTREEITEM pg = tree.GetChildItem(View()->GetODBCRoot());
    while (pg != nullptr && tree.GetItemText(pg) != label.c_str())
        pg = tree.GetNextSiblingItem(pg);
    ASSERT_NE(pg, nullptr) << label;
    // The expansion that the login interrupted has to be completed, without a second key press.
    EXPECT_TRUE(tree.IsExpanded(pg));
}

}  // namespace
