// The two builders fed as a user feeds them: from the workspace's Data Sources tab, the data
// source expanded there by key and a table dragged with the mouse onto a builder's column list,
// then Build Actions and Save. The key columns come from that tab's catalogue. The saved
// application is then served request by request over real SQLite and PostgreSQL tables whose
// key is the first column, one in the middle, the last, or two columns, and the rows it changed
// are read back with sqlite3 and psql.

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/block_actions.h"
#include "model/modify_actions.h"
#include "model/new_record_builder_action.h"
#include "search_builder_studio.h"
#include "served_application.h"
#include "studio/builders/core/new_record_editing.h"
#include "studio/builders/record_builder_window.h"
#include "studio/services/workspace_accessors.h"
#include "studio/services/workspace_window.h"
#include "studio/workspace/core/odbc_ds_manager.h"
#include "studio/workspace/data_source_view.h"

namespace {

using namespace search_builder_test;
using corvane::test::RequestArgs;
using corvane::test::ServeApplication;
using corvane::test::ServedRequest;

// A table of the sample's shape with its key somewhere else, and two rows the New Record
// Builder's form adds to it (their key values; the names and prices are the test's).
struct KeyCase {
    const char* table;
    const char* columns;
    std::vector<std::string> keys;  // in column order
    std::vector<std::string> rows;  // Green 3, Black 4, White 5
    RequestArgs firstInsert;
    RequestArgs secondInsert;
    // The rows after both inserts: the key columns, name and price, by name.
    const char* inserted;
};

const KeyCase kKeyCases[] = {
    {"bk_first",
     "id INTEGER PRIMARY KEY, name VARCHAR(30), price INTEGER",
     {"id"},
     {"1, 'Green', 3", "2, 'Black', 4", "3, 'White', 5"},
     {{"id", "41"}},
     {{"id", "42"}},
     "2|Black|4\n1|Green|3\n42|Mate|42\n41|Tea|9\n3|White|5\n"},
    {"bk_middle",
     "name VARCHAR(30), id INTEGER PRIMARY KEY, price INTEGER",
     {"id"},
     {"'Green', 1, 3", "'Black', 2, 4", "'White', 3, 5"},
     {{"id", "41"}},
     {{"id", "42"}},
     "2|Black|4\n1|Green|3\n42|Mate|42\n41|Tea|9\n3|White|5\n"},
    {"bk_last",
     "name VARCHAR(30), price INTEGER, id INTEGER PRIMARY KEY",
     {"id"},
     {"'Green', 3, 1", "'Black', 4, 2", "'White', 5, 3"},
     {{"id", "41"}},
     {{"id", "42"}},
     "2|Black|4\n1|Green|3\n42|Mate|42\n41|Tea|9\n3|White|5\n"},
    // Rows share each part of the key: only both parts find one of them.
    {"bk_two",
     "region VARCHAR(8), name VARCHAR(30), price INTEGER, code INTEGER, "
     "PRIMARY KEY (region, code)",
     {"region", "code"},
     {"'north', 'Green', 3, 1", "'south', 'Black', 4, 1", "'north', 'White', 5, 2"},
     {{"region", "west"}, {"code", "1"}},
     {{"region", "west"}, {"code", "2"}},
     "south|1|Black|4\nnorth|1|Green|3\nwest|2|Mate|42\nwest|1|Tea|9\nnorth|2|White|5\n"},
};

const char* const kNames[] = {"Green", "Black", "White"};

std::string Joined(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    for (const std::string& part : parts)
        out += (out.empty() ? "" : between) + part;
    return out;
}

std::string Decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The arguments of every link to a detail page, as the browser sends them.
std::vector<RequestArgs> DetailLinks(const std::string& page) {
    std::vector<RequestArgs> links;
    const std::regex link("href=\"[^\"?]*\\?([^\"]*_function=detail[^\"]*)\"", std::regex::icase);
    for (auto at = std::sregex_iterator(page.begin(), page.end(), link);
         at != std::sregex_iterator(); ++at) {
        RequestArgs args;
        const std::string query = std::regex_replace((*at)[1].str(), std::regex("&amp;"), "&");
        for (size_t start = 0; start <= query.size();) {
            size_t end = query.find('&', start);
            if (end == std::string::npos)
                end = query.size();
            const std::string pair = query.substr(start, end - start);
            const size_t equals = pair.find('=');
            if (equals != std::string::npos)
                args.emplace_back(Decoded(pair.substr(0, equals)),
                                  Decoded(pair.substr(equals + 1)));
            start = end + 1;
        }
        links.push_back(args);
    }
    return links;
}

// A page as a browser builds it: one document, titled, whose forms each post to the
// application file with the function (none: the form's fields name it), none inside another.
void ExpectPage(const std::string& page, const char* title,
                const std::vector<std::string>& functions) {
    const corvane::test::PageShape shape = corvane::test::ShapeOf(page);
    EXPECT_EQ(shape.faults, std::vector<std::string>()) << page;
    EXPECT_EQ(shape.title, title) << page;
    ASSERT_EQ(shape.forms.size(), functions.size()) << page;
    for (size_t i = 0; i < functions.size(); ++i) {
        const std::string query =
            functions[i].empty() ? "$" : "\\?_function=" + functions[i] + "(&|$)";
        EXPECT_TRUE(std::regex_search(shape.forms[i], std::regex("^[^?]*\\.zaf" + query)))
            << shape.forms[i] << " for " << functions[i];
    }
}

// The names of the columns of a generated action's criteria, in order.
std::vector<std::string> CriteriaColumns(TQuerySpecification* action) {
    std::vector<std::string> columns;
    CCriteriaArray criteria;
    if (auto* search = dynamic_cast<TSearchSpecification*>(action))
        search->GetCriteria(criteria);
    else if (auto* update = dynamic_cast<TUpdateSpecification*>(action))
        update->GetCriteria(criteria);
    else if (auto* remove = dynamic_cast<TDeleteSpecification*>(action))
        remove->GetCriteria(criteria);
    else
        ADD_FAILURE() << "no criteria in " << Text(action->GetName());
    for (uint32_t i = 0; i < criteria.GetCount(); ++i)
        columns.emplace_back(criteria.At(i).columnName);
    return columns;
}

// An application file of one builder action, nothing built yet, as the studio makes it new.
std::string OneBuilderFile(bool search) {
    const std::string format =
        "<PageFormat Border=\"\" BorderColor=\"\" BackgroundColor=\"\" CellPadding=\"\" "
        "CellSpacing=\"\" />\n";
    const std::string pages =
        search ? "\t\t\t<SearchPageInfo>\n\t\t\t\t<SearchPageColumns />\n\t\t\t\t" + format +
                     "\t\t\t\t<FindButtonTitle />\n\t\t\t\t<ResetButtonTitle />\n"
                     "\t\t\t</SearchPageInfo>\n"
                     "\t\t\t<ListPageInfo MaxRows=\"20\" MultiPage=\"True\">\n"
                     "\t\t\t\t<ListPageColumns />\n\t\t\t\t" +
                     format +
                     "\t\t\t</ListPageInfo>\n"
                     "\t\t\t<DetailsPageInfo>\n\t\t\t\t<DetailsPageColumns />\n\t\t\t\t" +
                     format +
                     "\t\t\t\t<SaveButtonTitle />\n\t\t\t\t<ResetButtonTitle />\n"
                     "\t\t\t\t<DeleteButtonTitle />\n\t\t\t</DetailsPageInfo>\n"
               : "\t\t\t<InsertColumns />\n\t\t\t<SaveButtonTitle />\n"
                 "\t\t\t<ResetButtonTitle />\n\t\t\t" +
                     format;
    const std::string element = search ? "SearchBuilderAction" : "NewRecordBuilderAction";
    return std::string(
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n"
               "<!DOCTYPE ZAF SYSTEM \"zelta.dtd\" >\n"
               "<ZAF Version=\"0x02000002\" Title=\"Builder\" Author=\"Corvane Studio\" "
               "Revision=\"1\">\n"
               "\t<Program>\n"
               "\t\t<ActionRef Ref=\"Products\" />\n"
               "\t</Program>\n"
               "\t<Actions>\n"
               "\t\t<") +
           element +
           " UseDevelopmentDataSource=\"TRUE\" DSID=\"\" DeploymentDSID=\"\" ID=\"Products\" "
           "Sig=\"" +
           (search ? "sgrp" : "igrp") + "\">\n" + pages + "\t\t</" + element +
           ">\n"
           "\t</Actions>\n"
           "\t<DataSources />\n"
           "\t<Outputs />\n"
           "</ZAF>\n";
}

// The studio with its workspace.
class Studio : public SearchBuilder {
public:
    CDataSourceView& Sources() {
        auto* view = dynamic_cast<CDataSourceView*>(corvane::shell::GetDataSourceView());
        EXPECT_NE(view, nullptr);
        return *view;
    }
    CDataSourceTreeCtrl& SourceTree() { return Sources().GetTree(); }
    HTREEITEM Child(HTREEITEM parent, const std::string& text, bool prefix = false) {
        for (HTREEITEM h = SourceTree().GetChildItem(parent); h != nullptr;
             h = SourceTree().GetNextSiblingItem(h)) {
            const std::string shown = Str(SourceTree().GetItemText(h));
            if (shown == text || (prefix && shown.rfind(text + " (", 0) == 0))
                return h;
        }
        return nullptr;
    }
    void Focus(HTREEITEM item) {
        SourceTree().SetFocus();
        SourceTree().SelectItem(item,
                                TVXSEL_SELECT | TVXSEL_EXCLUSIVE | TVXSEL_CARET | TVXSEL_ANCHOR);
    }
    // The Data Sources tab in front, the data source's node selected and opened with the right
    // arrow key, as the user opens it: its tables load.
    HTREEITEM OpenDataSource(const std::string& dsn) {
        EXPECT_TRUE(
            frame->GetWorkspaceWindow()->ActivateViewTab(corvane::shell::kWorkspaceDataSourceView));
        corvane::win::PumpMessages();
        HTREEITEM node = Child(Sources().GetODBCRoot(), dsn, true);
        EXPECT_NE(node, nullptr) << dsn;
        if (node == nullptr)
            return nullptr;
        Focus(node);
        QTest::keyClick(SourceTree().GetClientWidget(), Qt::Key_Right);
        corvane::win::PumpMessages();
        return Child(Sources().GetODBCRoot(), dsn, true);
    }
    void Mouse(QEvent::Type type, CPoint at, Qt::MouseButtons buttons) {
        QWidget* client = SourceTree().GetClientWidget();
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at.x, at.y), client->mapToGlobal(QPointF(at.x, at.y)),
                          button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(client, &event);
    }
    // The user presses on the table's label in the tree, drags past the threshold and lets go
    // over the empty list, near its top (its frame may reach below the main window).
    void DragTable(HTREEITEM source, const std::string& table, CWnd& list) {
        HTREEITEM item = Child(source, table);
        ASSERT_NE(item, nullptr) << table;
        SourceTree().EnsureVisible(item);
        Focus(item);
        CRect label;
        ASSERT_TRUE(SourceTree().GetItemRect(item, TVXIR_LABEL, &label));
        const CPoint start(label.left + 4, label.CenterPoint().y);
        CPoint point = corvane::test::ScreenPointOf(list, CPoint(20, 10));
        SourceTree().ScreenToClient(&point);
        Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
        Mouse(QEvent::MouseMove, CPoint(start.x + 8, start.y), Qt::LeftButton);
        Mouse(QEvent::MouseMove, point, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, point, Qt::NoButton);
        QTest::qWait(5);
        corvane::win::PumpMessages();
    }
    // The editor of a new builder action as the actions window opens it, in a file of its own.
    CActionWindow* OpenBuilder(const std::string& file, bool search) {
        path = folder + "/" + file;
        EXPECT_TRUE(corvane::test::WriteFile(path, OneBuilderFile(search)));
        Open(path);
        item = Item("Products");
        EXPECT_NE(item, nullptr);
        if (item == nullptr)
            return nullptr;
        item->SetNewItem(TRUE);
        window->OpenItemEditor(item);
        corvane::win::PumpMessages();
        // Each new frame cascades lower; the user moves it up to see the list.
        CActionWindow* editor = item->GetFrameEditor();
        if (editor != nullptr)
            editor->GetParentFrame()->SetWindowPos(nullptr, 0, 0, 0, 0,
                                                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        corvane::win::PumpMessages();
        return editor;
    }
    // The names of the builder's group, nested ones too, in tree order.
    std::vector<std::string> GroupNames(HTREEITEM entry) {
        std::vector<std::string> names;
        for (HTREEITEM child = Tree().GetChildItem(entry); child != nullptr;
             child = Tree().GetNextSiblingItem(child)) {
            names.push_back(Str(Tree().GetItemText(child)));
            for (const std::string& name : GroupNames(child))
                names.push_back(name);
        }
        return names;
    }
    using AssembledStudioTest::frame;
    using EditorFramesStudio::Close;
    using EditorsStudio::CopyExample;
    using EditorsStudio::Open;
};

class BuildersOnDataSources : public corvane::test::ODBCDriverTest {
protected:
    void SetUp() override {
        PrepareDriver();
        if (IsSkipped())
            return;
        std::string tables;
        for (const KeyCase& c : kKeyCases) {
            tables += std::string("CREATE TABLE ") + c.table + " (" + c.columns + ");\n";
            for (const std::string& row : c.rows)
                tables += std::string("INSERT INTO ") + c.table + " VALUES (" + row + ");\n";
        }
        if (GetParam().postgres) {
            Outside("DROP SCHEMA IF EXISTS bk CASCADE; CREATE SCHEMA bk; SET search_path TO bk;\n" +
                    tables);
            schema = "bk.";
        } else {
            std::remove(corvane::test::ODBCTestConfig::SqliteDatabase().c_str());
            Outside(tables);
        }
        // The studio's own definition of the data source, with the login it connects with.
        TODBCDSrcManager manager;
        CDSPref definition;
        definition.m_dwKind = kSourceODBC;
        definition.m_strName = definition.m_strHost = login_.dsn.c_str();
        definition.m_strUID = login_.user.c_str();
        definition.m_strPWD = login_.password.c_str();
        definition.m_bAskEachTime = FALSE;
        CString name = login_.dsn.c_str();
        ASSERT_EQ(manager.SaveDataSource(name, &definition), 0);
        studio.Start();
        if (HasFatalFailure())
            return;
        // The program's Snippets tab reads the library installed beside it; here the shipped
        // one gives the pages' texts.
        snippets = std::make_unique<corvane::test::ShippedBuilderSnippets>();
        source = studio.OpenDataSource(login_.dsn);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(studio.Child(source, kKeyCases[0].table), nullptr);
    }
    void TearDown() override {
        GetDSInfoClipboard().Clear();
        snippets.reset();
        studio.Stop();
    }

    // The rows as the database's own program prints them.
    std::string Rows(const KeyCase& c, const std::string& columns) {
        return Outside("SELECT " + columns + " FROM " + schema + c.table + " ORDER BY name;\n");
    }

    Studio studio;
    std::unique_ptr<corvane::test::ShippedBuilderSnippets> snippets;
    HTREEITEM source = nullptr;
    std::string schema;
};

// The Search Builder's three pages each get the whole table dragged from the Data Sources tab;
// the detail page's price is updatable and the page deletes. Built, the detail, update and
// delete find a row by each key column once, the list's links pass each once, and served, the
// list links every row to its own detail page, whose forms change or delete that row only.
TEST_P(BuildersOnDataSources, TheSearchBuilderFindsEachRowByItsWholeKey) {
    if (IsSkipped())
        return;
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.table);
        auto* view =
            dynamic_cast<View*>(studio.OpenBuilder(std::string(c.table) + "_search.zaf", true));
        ASSERT_NE(view, nullptr);
        for (int tab = 0; tab < 3; ++tab) {
            SearchBuilder::ShowTab(*view, tab);
            ASSERT_NO_FATAL_FAILURE(
                studio.DragTable(source, c.table, SearchBuilder::Page(*view, tab).GetColumnList()));
        }
        auto& detail = static_cast<TDetailsPropPage&>(SearchBuilder::Page(*view, 2));
        const std::vector<std::string> shown = SearchBuilder::Rows(detail.GetColumnList());
        ASSERT_EQ(shown.size(), 3u + c.keys.size() - 1) << Joined(shown, " ");
        const auto price = std::find(shown.begin(), shown.end(), std::string(c.table) + ".price");
        ASSERT_NE(price, shown.end()) << Joined(shown, " ");
        detail.GetColumnList().SelectOnly(static_cast<int>(price - shown.begin()));
        detail.SendMessage(WM_COMMAND, MAKEWPARAM(TDetailsPropPage::IDC_LIST, LBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(detail.GetColumnList().m_hWnd));
        detail.GetDlgItem(TDetailsPropPage::IDC_UPDATE)->SendMessage(BM_CLICK);
        detail.GetDlgItem(TDetailsPropPage::IDC_DELETE)->SendMessage(BM_CLICK);
        corvane::win::PumpMessages();
        SearchBuilder::Command(*view, kBuildActions);
        ASSERT_TRUE(corvane::modal::VerifyAndClear());
        for (const char* name : {"RecordDetail", "Update1", "Delete"}) {
            ASSERT_NE(studio.Item(name), nullptr) << name;
            EXPECT_EQ(CriteriaColumns(studio.Item(name)->GetSpecification()), c.keys) << name;
        }
        SearchBuilder::Close(view);
        studio.Save(studio.path);
        const auto serve = [&](const RequestArgs& args) {
            return ServeApplication(studio.path, args);
        };

        // The search form posted empty lists every row, each with one link to its detail page.
        const ServedRequest form = serve({});
        EXPECT_EQ(form.actions, (std::vector<std::string>{"Form"}));
        ExpectPage(form.page, "Search", {"list"});
        const ServedRequest list = serve(corvane::test::PostForm(form.page, {}));
        ExpectPage(list.page, "Search Results", {});
        EXPECT_NE(std::find(list.actions.begin(), list.actions.end(), "RecordList"),
                  list.actions.end());
        const std::vector<RequestArgs> links = DetailLinks(list.page);
        ASSERT_EQ(links.size(), 3u) << list.page;
        std::map<std::string, RequestArgs> detailOf;
        for (const RequestArgs& link : links) {
            std::set<std::string> passed;
            for (const auto& [argument, value] : link) {
                if (argument != "_function" && argument != "_UserReference")
                    passed.insert(argument);
            }
            EXPECT_EQ(passed.size(), c.keys.size()) << ::testing::PrintToString(link);
            EXPECT_EQ(link.size(), c.keys.size() + 2) << ::testing::PrintToString(link);
            const ServedRequest shownRow = serve(link);
            std::vector<std::string> names;
            for (const char* name : kNames) {
                if (shownRow.page.find(name) != std::string::npos)
                    names.emplace_back(name);
            }
            ASSERT_EQ(names.size(), 1u) << ::testing::PrintToString(link) << shownRow.page;
            detailOf[names[0]] = link;
        }
        ASSERT_EQ(detailOf.size(), 3u);

        // Black's update form with a new price, White's delete form as it stands.
        const std::string black = serve(detailOf["Black"]).page;
        ExpectPage(black, "Record Detail", {"update", ""});
        serve(corvane::test::PostForm(black, {{"price", "8"}}));
        EXPECT_EQ(Rows(c, "name, price"), "Black|8\nGreen|3\nWhite|5\n");
        const std::string white = serve(detailOf["White"]).page;
        const RequestArgs remove = corvane::test::PostForm(white, {}, 1);
        EXPECT_NE(std::find(remove.begin(), remove.end(),
                            std::pair<std::string, std::string>("_function", "delete")),
                  remove.end())
            << ::testing::PrintToString(remove);
        serve(remove);
        EXPECT_EQ(Rows(c, "name, price"), "Black|8\nGreen|3\n");
        studio.document->OnCloseDocument();
    }
}

// The New Record Builder gets the whole table dragged from the Data Sources tab. Built with its
// first response, the form posted inserts the row and answers that page; with a price the
// database computes and a response that shows it, built again (the group keeping its names),
// the response finds the inserted row by its whole key.
TEST_P(BuildersOnDataSources, TheNewRecordBuilderAnswersWithTheRowItInserted) {
    if (IsSkipped())
        return;
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.table);
        auto* editor = dynamic_cast<CRecordBuilderWindow*>(
            studio.OpenBuilder(std::string(c.table) + "_new.zaf", false));
        ASSERT_NE(editor, nullptr);
        ASSERT_NO_FATAL_FAILURE(studio.DragTable(source, c.table, editor->GetColumnList()));
        ASSERT_EQ(editor->GetColumnList().GetCount(), 3 + static_cast<int>(c.keys.size()) - 1);
        const auto build = [&] {
            editor->GetParentFrame()->SendMessage(WM_COMMAND, ID_BUILD_ACTIONS, 0);
            corvane::win::PumpMessages();
            ASSERT_TRUE(corvane::modal::VerifyAndClear());
            ASSERT_NE(studio.Item("Insert"), nullptr);
        };
        ASSERT_NO_FATAL_FAILURE(build());
        const std::vector<std::string> built = studio.GroupNames(studio.item->GetTreeEntry(1));
        studio.Save(studio.path);
        const auto insert = [&](const RequestArgs& keys, const char* name, const char* price) {
            const ServedRequest form = ServeApplication(studio.path, {});
            EXPECT_EQ(form.actions, (std::vector<std::string>{"Form"}));
            ExpectPage(form.page, "New Record", {"insert"});
            RequestArgs values = keys;
            values.emplace_back("name", name);
            values.emplace_back("price", price);
            const RequestArgs posted = corvane::test::PostForm(form.page, values);
            EXPECT_EQ((posted.empty() ? std::pair<std::string, std::string>() : posted.front()),
                      (std::pair<std::string, std::string>("_function", "insert")));
            return ServeApplication(studio.path, posted);
        };
        const ServedRequest first = insert(c.firstInsert, "Tea", "9");
        EXPECT_NE(std::find(first.actions.begin(), first.actions.end(), "Insert"),
                  first.actions.end())
            << Joined(first.actions, " ");
        EXPECT_NE(first.page.find("The record was added."), std::string::npos) << first.page;
        ExpectPage(first.page, "Record Added", {});

        // The price computed by the database: only a search by the key can show it.
        auto* action = dynamic_cast<TInsertGroupSpecification*>(studio.item->GetSpecification());
        ASSERT_NE(action, nullptr);
        action->SetInsertResponse(CText("<p><@COLUMN name> costs <@COLUMN price></p>"));
        for (int row = 0; row < editor->GetColumnList().GetCount(); ++row) {
            auto* column =
                dynamic_cast<CNRFormColumnInfo*>(editor->GetColumnList().GetItemRecord(row));
            ASSERT_NE(column, nullptr);
            if (column->GetColumnName() == "price") {
                column->SetUserEntersValue(FALSE);
                column->SetRequired(FALSE);
                column->SetFixedValueKind(kFixedSqlExpression);
                column->SetFixedValue("6*7");
            }
        }
        ASSERT_NO_FATAL_FAILURE(build());
        EXPECT_EQ(studio.GroupNames(studio.item->GetTreeEntry(1)), built);
        studio.Save(studio.path);
        const ServedRequest second = insert(c.secondInsert, "Mate", "");
        EXPECT_NE(second.page.find("<p>Mate costs 42</p>"), std::string::npos) << second.page;

        std::vector<std::string> keys = c.keys;
        keys.push_back("name");
        keys.push_back("price");
        EXPECT_EQ(Rows(c, Joined(keys, ", ")), c.inserted);
        studio.Close(editor);
        studio.document->OnCloseDocument();
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, BuildersOnDataSources,
                         ::testing::Values(corvane::test::kSqliteDriver,
                                           corvane::test::kPostgresDriver),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
