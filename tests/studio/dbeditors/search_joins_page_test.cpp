// The Search editor's Joins page in a property sheet under the assembled studio, on a real
// catalogue read through unixODBC from SQLite and PostgreSQL: the join prompt asked once per
// drop and answered through the modal script, an unknown table refused, proposed rows, the close
// warning, and joins loaded and saved again unchanged.

#include "studio/dbeditors/search_joins_page.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <memory>
#include <string>
#include <vector>

#include "model/property_search.h"
#include "model/search_action.h"
#include "platform/afx/dialog.h"
#include "platform/win32/modal_service.h"
#include "platform/win32/resources.h"
#include "studio/assembled_studio.h"
#include "studio/dbeditors/database_editors.h"
#include "studio/services/shell_dialogs.h"
#include "studio/shell/core/text_conversion.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "studio/workspace/core/table_column_info.h"

#include "studio/dbeditors/core/rules_catalogue.h"
#include "support/string_list_texts.h"

namespace {

using corvane::test::Fill;
using corvane::test::Strings;
using corvane::test::Texts;

// The join prompt as small as it can be: the table's question and the three answers.
constexpr UINT kJoinPromptDialog = 30833;
constexpr UINT kPromptText = 1369;
constexpr UINT kLater = 1107;

class JoinPromptDialog : public CDialog {
public:
    JoinPromptDialog(const CString& table, CWnd* parent)
        : CDialog(kJoinPromptDialog, parent), m_strTable(table) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetDlgItemText(kPromptText,
                       "There is no join defined for the table \"" + m_strTable + "\".");
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        if (LOWORD(wParam) != kLater)
            return CDialog::OnCommand(wParam, lParam);
        m_bLater = TRUE;
        OnOK();
        return TRUE;
    }
    CString m_strTable;
    BOOL m_bLater = FALSE;
};

void InstallJoinPrompt() {
    constexpr DWORD kButton = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    static const corvane::res::DialogItemTemplate items[] = {
        {"STATIC", kPromptText, "", 7, 7, 200, 20, WS_CHILD | WS_VISIBLE | SS_LEFT, 0},
        {"BUTTON", IDOK, "&Define", 7, 32, 50, 14, kButton | BS_DEFPUSHBUTTON, 0},
        {"BUTTON", kLater, "&Later", 62, 32, 50, 14, kButton, 0},
        {"BUTTON", IDCANCEL, "&Cancel", 117, 32, 50, 14, kButton, 0},
    };
    static const corvane::res::DialogTemplate form = {
        0, 0, 214, 52, WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, "Join", nullptr, 0, items};
    corvane::res::RegisterDialogOnce(kJoinPromptDialog, &form);
    corvane::shell::Dialogs().runJoinPrompt = [](LPCSTR table, CWnd* parent, BOOL* later) {
        JoinPromptDialog dialog(table, parent);
        const int result = static_cast<int>(dialog.DoModal());
        *later = dialog.m_bLater;
        return result;
    };
}

// The next prompt is answered with the button; its question is kept.
void AnswerPrompt(UINT button, Texts& questions) {
    corvane::modal::ExpectDialog(
        kJoinPromptDialog, [button, &questions](const corvane::modal::Request& request) {
            auto* dialog = static_cast<CDialog*>(request.object);
            CString text;
            dialog->GetDlgItemText(kPromptText, text);
            questions.push_back(text.Str());
            dialog->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
            return button == IDCANCEL ? IDCANCEL : IDOK;
        });
}

// The studio as the program assembles it, started inside a test of the catalogue's drivers.
class Studio : public AssembledStudioTest {
public:
    Studio() : AssembledStudioTest("search_joins") {}
    void Start() { SetUp(); }
    void Stop() {
        if (app != nullptr)
            TearDown();
    }
    void BeforeStart() override {
        corvane::dbeditors::RegisterDatabaseEditors();
        InstallJoinPrompt();
    }
    void TestBody() override {}
    using AssembledStudioTest::folder;
    using AssembledStudioTest::frame;
};

const corvane::res::DialogTemplate kFirstPage = {0, 0,        100,     60, WS_CHILD,
                                                 0, "Select", nullptr, 0,  {}};

TJoinCriteriaRec StoredJoin(const char* firstTable, const char* firstColumn,
                            const char* secondTable, const char* secondColumn, DWORD code) {
    TJoinCriteriaRec record = EmptyRecord<TJoinCriteriaRec>();
    StoreFieldText(record.firstTable, firstTable);
    StoreFieldText(record.firstColumn, firstColumn);
    StoreFieldText(record.secondTable, secondTable);
    StoreFieldText(record.secondColumn, secondColumn);
    record.joinType = code;
    return record;
}

// The stored joins as texts: the four names, the flag text, the self-join flag and the operator.
std::vector<Texts> Stored(const TSearchSpecification& specification) {
    CJoinCriteriaArray stored;
    specification.GetJoinCriteria(stored);
    std::vector<Texts> records;
    for (uint32_t i = 0; i < stored.GetCount(); ++i) {
        const TJoinCriteriaRec& r = stored.At(i);
        records.push_back({r.firstColumn, r.firstTable, r.secondColumn, r.secondTable, r.extraText,
                           std::to_string(r.selfJoin), std::to_string(r.joinType)});
    }
    return records;
}

class SearchJoinsPageTest : public corvane::test::RulesCatalogue {
protected:
    void SetUp() override {
        // The studio installs the workspace's catalogue; the drivers' one goes over it.
        studio.Start();
        if (HasFatalFailure())
            return;
        RulesCatalogue::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        corvane::shell::Dialogs().showNotJoinedTables = [this](const CStringArray& tables) {
            Texts names;
            for (int i = 0; i < tables.GetSize(); ++i)
                names.push_back(tables[i].Str());
            warnings.push_back(names);
        };
        Host();
    }
    void TearDown() override {
        CloseSheet();
        GetDSInfoClipboard().Clear();
        RulesCatalogue::TearDown();
        studio.Stop();
    }

    // A new page in a sheet of its own, as each opened editor makes it.
    void Host() {
        CloseSheet();
        first =
            std::make_unique<CPropertyPage>(corvane::res::RegisterDialogOnce(64902, &kFirstPage));
        // Made by its class name, as the editor's sheet makes it.
        CRuntimeClass* joins = CRuntimeClass::FromName("CSearchJoinsPage");
        ASSERT_NE(joins, nullptr);
        page.reset(dynamic_cast<CSearchJoinsPage*>(joins->CreateObject()));
        ASSERT_NE(page, nullptr);
        sheet = std::make_unique<CPropertySheet>();
        // Joins is a later tab: it is made when first brought forward, in a sheet sized by then.
        sheet->AddPage(first.get());
        sheet->AddPage(page.get());
        ASSERT_TRUE(sheet->Create(studio.frame, WS_CHILD | WS_VISIBLE));
        sheet->MoveWindow(0, 0, 467, 230);
        ASSERT_TRUE(sheet->SetActivePage(1));
    }
    void CloseSheet() {
        if (sheet != nullptr && ::IsWindow(sheet->m_hWnd))
            sheet->DestroyWindow();
        sheet.reset();
        page.reset();
        first.reset();
    }

    // The page loaded with an action whose only table is people and that has no join yet.
    void LoadPeopleOnly() {
        CTextArray tables;
        tables.AddObject(new CText("people"));
        specification.SetTables(&tables);
        page->LoadFromSpecification(&specification);
    }

    Texts Row(int row) {
        Texts cells;
        for (int c = 0; c < 5; ++c)
            cells.push_back(page->GetGrid().GetItemText(row, c).Str());
        return cells;
    }

    Studio studio;
    std::unique_ptr<CPropertyPage> first;
    std::unique_ptr<CSearchJoinsPage> page;
    std::unique_ptr<CPropertySheet> sheet;
    TSearchSpecification specification;
    std::vector<Texts> warnings;
};

TEST_P(SearchJoinsPageTest, ADropAsksOnceAndItsAnswerServesEveryNewTable) {
    constexpr UINT kNoPrompt = 0;
    const struct {
        const char* name;
        Texts dropped;  // clipboard entries in order; the last is visited first
        UINT button;
        Texts joined;    // after the drop
        Texts proposed;  // first tables of the rows offered, each joined to people
        Texts left;      // the clipboard's tables after the drop
        std::vector<Texts> warnings;
    } cases[] = {
        {"define makes both pending",
         {"notes", Q("orders", "north")},
         IDOK,
         {Q("people")},
         {Q("orders", "north"), Q("notes")},
         {"notes", "orders"},
         {}},
        {"later joins both without a row, and closing warns",
         {"notes", Q("orders", "north")},
         kLater,
         {Q("people"), Q("orders", "north"), Q("notes")},
         {},
         {"notes", "orders"},
         {{Q("people"), Q("orders", "north"), Q("notes")}}},
        {"cancel takes one table out and the next is pending unasked",
         {"notes", Q("orders", "north")},
         IDCANCEL,
         {Q("people")},
         {Q("notes")},
         {"notes"},
         {{Q("orders", "north")}}},
        {"an unknown table is refused", {"ghost"}, kNoPrompt, {Q("people")}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Host());
        LoadPeopleOnly();
        warnings.clear();
        TDSInfoClipboard& clipboard = GetDSInfoClipboard();
        clipboard.Clear();
        for (const std::string& table : c.dropped) {
            std::unique_ptr<CTableInfo> entry;
            if (table == "ghost") {
                entry = std::make_unique<CTableInfo>();
                entry->SetName("ghost");
            } else {
                entry = TableEntry(table);
            }
            clipboard.AddTable(entry.get());
        }
        Texts questions;
        if (c.button != kNoPrompt)
            AnswerPrompt(c.button, questions);
        else
            corvane::modal::ExpectMessageBox("\" ghost\"  is not found in the current database",
                                             IDOK);

        EXPECT_EQ(page->AddDroppedColumns(clipboard), !c.left.empty());
        EXPECT_TRUE(corvane::modal::VerifyAndClear());
        if (c.button == kNoPrompt) {
            const corvane::modal::Record refusal = corvane::modal::Records().back();
            EXPECT_EQ(refusal.caption, "Corvane Studio");
            EXPECT_EQ(refusal.flags, static_cast<UINT>(MB_OK | MB_ICONERROR));
        }
        EXPECT_EQ(questions.size(), c.button != kNoPrompt ? 1u : 0u);
        if (!questions.empty()) {
            EXPECT_NE(questions[0].find(Q("orders", "north")), std::string::npos);
        }
        EXPECT_EQ(Strings(page->GetJoinedTables()), c.joined);
        Texts left;
        for (int i = 0; i < clipboard.GetCount(); ++i)
            left.push_back(clipboard.GetAt(i)->GetName().Str());
        EXPECT_EQ(left, c.left);

        // The sheet brings the Joins tab forward only with pending tables, then rows are offered.
        EXPECT_EQ(page->HasPendingJoins(), !c.proposed.empty());
        page->ProposePendingJoins();
        ASSERT_EQ(page->GetGrid().GetItemCount(), static_cast<int>(c.proposed.size()));
        for (size_t i = 0; i < c.proposed.size(); ++i) {
            const Texts row = Row(static_cast<int>(i));
            EXPECT_EQ(row[0], c.proposed[i]);
            EXPECT_EQ(row[2], " =");
            EXPECT_EQ(row[3], Q("people"));
        }

        // Closing with the tables the other pages use names those no join has.
        CStringList used;
        Fill(used, {Q("people"), Q("orders", "north"), Q("notes")});
        if (c.button == IDCANCEL)
            Fill(used, {Q("people"), Q("orders", "north")});
        if (c.button == kNoPrompt)
            Fill(used, {Q("people")});
        EXPECT_EQ(page->VerifyJoinsOnClose(used), c.warnings.empty());
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST_P(SearchJoinsPageTest, JoinsLoadWithTheirOwnersAndSaveQuotedAgainUnchanged) {
    CJoinCriteriaArray joins;
    joins.Append(StoredJoin("\"orders\"", "region", "people", "\"first name\"", kJoinLeftOuter));
    joins.Append(StoredJoin("people", "id", "PEOPLE", "id", kJoinEqual));
    specification.SetJoinCriteria(&joins);
    page->LoadFromSpecification(&specification);
    ASSERT_EQ(page->GetGrid().GetItemCount(), 2);
    EXPECT_EQ(Row(0),
              (Texts{Q("orders", "north"), "region", "*=(Left Outer)", Q("people"), "first name"}));
    EXPECT_EQ(Strings(page->GetJoinedTables()), (Texts{Q("orders", "north"), Q("people")}));

    ASSERT_TRUE(page->SaveToSpecification());
    const std::vector<Texts> saved = Stored(specification);
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0], (Texts{"region", Q("orders", "north"), "\"first name\"", Q("people"),
                               "false", "0", std::to_string(kJoinLeftOuter)}));
    EXPECT_EQ(saved[1][5], "1");  // both sides name people: a self-join

    // What was saved loads and saves again to the same records.
    TSearchSpecification again;
    CJoinCriteriaArray written;
    specification.GetJoinCriteria(written);
    again.SetJoinCriteria(&written);
    page->LoadFromSpecification(&again);
    ASSERT_TRUE(page->SaveToSpecification());
    EXPECT_EQ(Stored(again), saved);

    const QImage shot = sheet->GetWidget()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString(studio.folder + "/joins_page.png")));
    QSet<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 2);

    // Joins have no property to find.
    CActionMatch match;
    EXPECT_FALSE(page->GetFindStart(match, TRUE));

    // A page of a file that may not be edited shows its grid disabled.
    page->SetEditable(FALSE);
    page->SetDataSourceName("Corvane Samples");
    EXPECT_FALSE(page->GetGrid().IsWindowEnabled());
}

INSTANTIATE_TEST_SUITE_P(Drivers, SearchJoinsPageTest,
                         ::testing::Values(corvane::test::kSqliteDriver,
                                           corvane::test::kPostgresDriver),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
