// The application the Search Builder built, run on SQLite and PostgreSQL as the server runs it:
// each search fetches into the request's result set and its page is expanded by the engine; the
// search form, the list's link and the detail page's forms, read and posted as a browser does,
// lead to the built Update and Delete, run through the data library, which change only the row
// the page showed. An outer join made in the builder lists what the
// database lists for the same join written by hand, and survives the builder unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "data/dml_generators.h"
#include "engine/file_stack.h"
#include "model/action_kind.h"
#include "model/modify_actions.h"
#include "search_builder_studio.h"

namespace {

using namespace search_builder_test;
using Args = std::vector<std::pair<std::string, std::string>>;

class SearchBuilderRun : public SearchBuilderCatalogue {
protected:
    // The three pages filled as a user fills them: the Search page asks for the name, the list
    // shows name and price (with a page size: that many rows a page, over several pages), the
    // detail shows all three with name and price updatable and deletion allowed. Then Build
    // Actions.
    View* BuildProductPages(const char* pageSize = nullptr) {
        EXPECT_NO_FATAL_FAILURE(studio.OpenFile());
        View* view = studio.OpenBuilder();
        if (view == nullptr)
            return nullptr;
        Drop({"products"}, SearchBuilder::Page(*view, 0).GetColumnList(), {"name"});
        SearchBuilder::ShowTab(*view, 1);
        Drop({"products"}, SearchBuilder::Page(*view, 1).GetColumnList(), {"name", "price"});
        if (pageSize != nullptr) {
            CWnd& list = SearchBuilder::Page(*view, 1);
            list.GetDlgItem(TRecordsPropPage::IDC_LIMIT_TO)->SendMessage(BM_CLICK);
            corvane::win::PumpMessages();
            CWnd* limit = list.GetDlgItem(TRecordsPropPage::IDC_LIMIT);
            limit->SetFocus();
            limit->SetWindowText(pageSize);
            if (list.IsDlgButtonChecked(TRecordsPropPage::IDC_PAGES) != BST_CHECKED)
                list.GetDlgItem(TRecordsPropPage::IDC_PAGES)->SendMessage(BM_CLICK);
            corvane::win::PumpMessages();
        }
        SearchBuilder::ShowTab(*view, 2);
        auto& detail = static_cast<TDetailsPropPage&>(SearchBuilder::Page(*view, 2));
        Drop({"products"}, detail.GetColumnList(), {"id", "name", "price"});
        for (int row : {1, 2}) {
            detail.GetColumnList().SelectOnly(row);
            detail.SendMessage(WM_COMMAND, MAKEWPARAM(TDetailsPropPage::IDC_LIST, LBN_SELCHANGE),
                               reinterpret_cast<LPARAM>(detail.GetColumnList().m_hWnd));
            detail.GetDlgItem(TDetailsPropPage::IDC_UPDATE)->SendMessage(BM_CLICK);
            corvane::win::PumpMessages();
        }
        detail.GetDlgItem(TDetailsPropPage::IDC_DELETE)->SendMessage(BM_CLICK);
        corvane::win::PumpMessages();
        SearchBuilder::Command(*view, kBuildActions);
        return view;
    }

    // Runs the built action with the request's arguments as the server does: Search actions
    // fetch into the request's result set and their page is expanded over it (returned);
    // Update and Delete run their statement.
    std::string Serve(const char* name, const Args& args, const Args& posted = {}) {
        CActionItem* item = studio.Item(name);
        EXPECT_NE(item, nullptr) << name;
        if (item == nullptr)
            return std::string();
        TQuerySpecification* action = item->GetSpecification();
        corvane::test::TestServerContext server;
        corvane::test::TestRequest request(&server);
        for (const auto& [argument, value] : args)
            request.AddArg(CText(argument.c_str()), CText(value.c_str()));
        // A posted field is an argument of the request as well.
        for (const auto& [argument, value] : posted) {
            request.AddPostArg(CText(argument.c_str()), CText(value.c_str()));
            request.AddArg(CText(argument.c_str()), CText(value.c_str()));
        }
        auto data = corvane::test::MakeSource(login_, &request);
        EXPECT_EQ(data->OpenConnection(0, 0), 0);
        TFileStack stack;
        TFileStackRecord record;
        record.path.AssignString("/srv/apps/search_builder.zaf");
        record.folder.AssignString("/srv/apps/");
        record.action = action;
        stack.Push(record);
        request.SetFileStack(&stack);
        std::string page;
        if (action->GetKind() == kKindSearch) {
            auto* search = static_cast<TSearchSpecification*>(action);
            TODBCSelectGenerator generator(&request, search, data.get());
            request.SetCurrentGenerator(&generator);
            generator.Generate();
            EXPECT_EQ(generator.Execute(), 0) << corvane::test::Str(generator.GetStatement());
            Array rows("resultSet", "", &corvane::test::ResultStore(), 0, 0);
            generator.FetchInto(&rows);
            server.StoreVariable(&request, CText("resultSet"), CText("local"), &rows, nullptr);
            request.SetResultSource(data.get());
            CText text;
            action->GetResultsOutput(text);
            request.ExpandMetaTags(&text, {.displayText = 1});
            page = Text(text);
            request.SetResultSource(nullptr);
            request.SetCurrentGenerator(nullptr);
        } else if (action->GetKind() == kKindUpdate) {
            auto* update = static_cast<TUpdateSpecification*>(action);
            TSQLUpdateGenerator generator(&request, update, data.get());
            generator.Generate();
            EXPECT_EQ(generator.Execute(), 0) << corvane::test::Str(generator.GetStatement());
        } else if (action->GetKind() == kKindDelete) {
            auto* remove = static_cast<TDeleteSpecification*>(action);
            TSQLDeleteGenerator generator(&request, remove, data.get());
            generator.Generate();
            EXPECT_EQ(generator.Execute(), 0) << corvane::test::Str(generator.GetStatement());
        } else {
            ADD_FAILURE() << name << " is not a Search, Update or Delete action";
        }
        if (const TErrorRecord* error = request.GetErrors().ElementAt(0))
            ADD_FAILURE() << name << ": " << Text(error->message1) << " " << Text(error->message2)
                          << " (" << error->number1 << ")";
        request.SetFileStack(nullptr);
        return page;
    }

    // The products as the database's own program prints them, by id.
    std::string Products() {
        return Outside(std::string("select id, name, price from ") +
                       (GetParam().postgres ? "shop." : "") + "products order by id;\n");
    }
    // The page a visitor reaches from the search form: the form posted with the name asked
    // for, the list served, and its first link to a detail followed.
    std::string FollowToDetail(const std::string& name) {
        CText form;
        studio.Item("Form")->GetSpecification()->GetResultsOutput(form);
        Args listArgs = corvane::test::PostForm(Text(form), {{"name", name}});
        listArgs.emplace_back("_start", "1");
        const std::string list = Serve("RecordList", listArgs);
        std::smatch link;
        const std::regex detailLink("href=\"[^\"?]*\\?([^\"]*_function=detail[^\"]*)\"",
                                    std::regex::icase);
        if (!std::regex_search(list, link, detailLink)) {
            ADD_FAILURE() << "no detail link in " << list;
            return std::string();
        }
        Args detailArgs;
        std::string query = std::regex_replace(link[1].str(), std::regex("&amp;"), "&");
        for (size_t start = 0; start <= query.size();) {
            size_t end = query.find('&', start);
            if (end == std::string::npos)
                end = query.size();
            const std::string pair = query.substr(start, end - start);
            const size_t equals = pair.find('=');
            if (equals != std::string::npos)
                detailArgs.emplace_back(Decoded(pair.substr(0, equals)),
                                        Decoded(pair.substr(equals + 1)));
            start = end + 1;
        }
        return Serve("RecordDetail", detailArgs);
    }
    static std::string Decoded(const std::string& text) {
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
};

// The visitor finds a product with the search form and follows the list's link to its detail
// page. That page holds two forms: the update form with the row's values, and the
// delete form with its key. Each, posted, reaches only the row it was shown for.
TEST_P(SearchBuilderRun, TheDetailPagesFormsUpdateAndDeleteOnlyTheShownRow) {
    if (IsSkipped())
        return;
    View* view = BuildProductPages();
    ASSERT_NE(view, nullptr);
    for (const char* name : {"Form", "RecordList", "RecordDetail", "Update1", "Delete"})
        ASSERT_NE(studio.Item(name), nullptr) << name;
    const std::string before = Products();
    ASSERT_EQ(before, GetParam().postgres ? "1|Green|3.50\n2|Black|4.00\n"
                                          : "1|Green|3.5\n2|Black|4\n");

    // The update form of row 1, its name and price changed by the visitor.
    const std::string green = FollowToDetail("Gre");
    ASSERT_NE(green.find("Green"), std::string::npos) << green;
    const Args update = corvane::test::PostForm(green, {{"name", "Jade 'tea' & co"},
                                                        {"price", "9.25"}});
    const auto function = std::find(update.begin(), update.end(),
                                    std::pair<std::string, std::string>("_function", "update"));
    EXPECT_NE(function, update.end()) << ::testing::PrintToString(update);
    Serve("Update1", update);
    EXPECT_EQ(Products(), GetParam().postgres ? "1|Jade 'tea' & co|9.25\n2|Black|4.00\n"
                                              : "1|Jade 'tea' & co|9.25\n2|Black|4\n");

    // The delete form of row 2 (the page's second form) posted as it stands.
    const std::string black = FollowToDetail("Bla");
    ASSERT_NE(black.find("Black"), std::string::npos) << black;
    const Args remove = corvane::test::PostForm(black, {}, 1);
    EXPECT_NE(std::find(remove.begin(), remove.end(),
                        std::pair<std::string, std::string>("_function", "delete")),
              remove.end())
        << ::testing::PrintToString(remove);
    Serve("Delete", remove);
    EXPECT_EQ(Products(), "1|Jade 'tea' & co|9.25\n");
    SearchBuilder::Close(view);
}

// A list of two rows a page, paged as a browser pages it: the Next button's form posts the
// search again from the third row found; there the Previous button's form goes back to the
// first.
TEST_P(SearchBuilderRun, TheListPagesWithItsNextAndPreviousButtons) {
    if (IsSkipped())
        return;
    corvane::test::ShippedBuilderSnippets snippets;
    Outside("INSERT INTO " + std::string(GetParam().postgres ? "shop." : "") +
            "products VALUES (3, 'White', 2, 5), (4, 'Grape', 2, 6), (5, 'Grey', 2, 7);\n");
    View* view = BuildProductPages("2");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->GetBuilderDocument()->GetRecordsInfo().m_bPaging);
    CText form;
    studio.Item("Form")->GetSpecification()->GetResultsOutput(form);
    auto names = [](const std::string& page) {
        std::string shown;
        for (const char* name : {"Green", "Black", "White", "Grape", "Grey"})
            if (page.find(name) != std::string::npos)
                shown += std::string(shown.empty() ? "" : " ") + name;
        return shown;
    };
    // Each page's one form posted as a browser posts it: the query string and the fields.
    auto follow = [&](const std::string& page, const Args& typed) {
        const corvane::test::PostedForm posted = corvane::test::PostFormParts(page, typed);
        return Serve("RecordList", posted.query, posted.body);
    };
    // The search form's action starts the list at the first row; the name asked for goes on
    // with every page.
    const std::string first = follow(Text(form), {{"name", "Gr"}});
    EXPECT_EQ(names(first), "Green Grape") << first;
    ASSERT_EQ(corvane::test::ShapeOf(first).forms.size(), 1u) << first;
    const std::string second = follow(first, {});
    EXPECT_EQ(names(second), "Grey") << second;
    ASSERT_EQ(corvane::test::ShapeOf(second).forms.size(), 1u) << second;
    const std::string again = follow(second, {});
    EXPECT_EQ(names(again), "Green Grape") << again;
    SearchBuilder::Close(view);
}

// A left outer join made in the builder lists every product, the one without a category too,
// as the database lists it for the join written by hand. Saved, reopened and saved again by
// the builder without a change, the file keeps its bytes.
TEST_P(SearchBuilderRun, ABuiltLeftOuterJoinListsWhatTheDatabaseJoins) {
    if (IsSkipped())
        return;
    const std::string schema = GetParam().postgres ? "shop." : "";
    Outside("INSERT INTO " + schema + "products VALUES (3, 'White', 2, 5);\n");
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    View* view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    SearchBuilder::ShowTab(*view, 1);
    CColsListBox& list = SearchBuilder::Page(*view, 1).GetColumnList();
    Drop({"products"}, list, {"name"});
    corvane::modal::ExpectDialog(CPromptJoinDlg::IDD, IDOK);
    Drop({"categories"}, list, {"display name"});
    ASSERT_TRUE(corvane::modal::VerifyAndClear());
    ASSERT_EQ(view->GetListJoins().GetCount(), 1);
    // The user turns the proposed join round: every product, with its category if it has one.
    auto* join = static_cast<CJoinInfo*>(static_cast<CObject*>(view->GetListJoins().GetHead()));
    const CString products = join->GetSecondTable();
    join->SetSecondTable(join->GetFirstTable());
    join->SetSecondColumn("id");
    join->SetFirstTable(products);
    join->SetFirstColumn("category");
    join->SetOperator(kJoinLeftOuter);
    SearchBuilder::Command(*view, kBuildActions);
    ASSERT_NE(studio.Item("RecordList"), nullptr);

    // The list as the server fetches it, against the rows of the hand-written join.
    corvane::test::TestServerContext server;
    corvane::test::TestRequest request(&server);
    request.AddArg(CText("_function"), CText("list"));
    request.AddArg(CText("_start"), CText("1"));
    auto data = corvane::test::MakeSource(login_, &request);
    ASSERT_EQ(data->OpenConnection(0, 0), 0);
    auto* search = dynamic_cast<TSearchSpecification*>(studio.Item("RecordList")->GetSpecification());
    ASSERT_NE(search, nullptr);
    TODBCSelectGenerator generator(&request, search, data.get());
    generator.Generate();
    const std::string statement = corvane::test::Str(generator.GetStatement());
    ASSERT_EQ(generator.Execute(), 0) << statement;
    Array fetched("resultSet", "LOC@1", &server.local, 0, 0);
    generator.FetchInto(&fetched);
    std::vector<std::string> listed;
    for (const auto& row : corvane::test::ArrayRows(fetched, 1)) {
        ASSERT_GE(row.size(), 2u);
        listed.push_back(row[row.size() - 2] + "|" + row.back());
    }
    std::sort(listed.begin(), listed.end());
    std::string joined;
    for (const std::string& row : listed)
        joined += row + "\n";
    EXPECT_EQ(joined, Outside("SELECT p.name, c.\"display name\" FROM " + schema +
                              "products p LEFT OUTER JOIN " + schema +
                              "categories c ON p.category = c.id ORDER BY p.name;\n"))
        << statement;
    EXPECT_EQ(listed.size(), 3u) << statement;
    SearchBuilder::Close(view);

    // The builder reads the joins back and writes them unchanged.
    const std::string saved = studio.Save(studio.path);
    studio.document->OnCloseDocument();
    ASSERT_NO_FATAL_FAILURE(studio.OpenFile());
    view = studio.OpenBuilder();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetListJoins().GetCount(), 1);
    EXPECT_EQ(static_cast<CJoinInfo*>(static_cast<CObject*>(view->GetListJoins().GetHead()))
                  ->GetOperator(),
              kJoinLeftOuter);
    view->SaveAction();
    SearchBuilder::Close(view);
    EXPECT_EQ(studio.Save(studio.path), saved);
}

INSTANTIATE_TEST_SUITE_P(Drivers, SearchBuilderRun,
                         ::testing::Values(corvane::test::kSqliteDriver,
                                           corvane::test::kPostgresDriver),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
