/*
 * Drives a real Search Builder editor inside a running studio, so tests can drop columns, switch
 * tabs, send commands and read back lists and the action tree. SearchBuilder starts the studio,
 * opens a copied application file and keeps pointers to the builder's item and action.
 * SearchBuilderCatalogue holds one of these as a member, creates three small tables through the
 * ODBC driver under test and simulates drops from them. A test calls OpenFile before OpenBuilder,
 * because the editor is opened on the item that OpenFile finds.
 */
#pragma once
// The Search Builder editor opened in the studio on a copy of an example file, and the same on
// a SQLite or PostgreSQL catalogue read through unixODBC: the fixtures of the builder's tests.

#include "studio/builders/search_builder_view.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <regex>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "model/action_harness.h"
#include "model/property_search.h"
#include "model/search_action.h"
#include "model/search_builder_action.h"
#include "data/dbms_select_generators.h"
#include "support/array_rows.h"
#include "support/test_server_context.h"
#include "support/window_checks.h"
#include "platform/afx/dialog.h"
#include "platform/win32/modal_service.h"
#include "studio/builders/builder_dialogs.h"
#include "studio/builders/builders_registration.h"
#include "studio/builders/core/builder_test_support.h"
#include "studio/builders/search_builder_document.h"
#include "studio/controls/grid_test_support.h"
#include "studio/editors/editor_frames.h"
#include "studio/editors/frame_page_view.h"
#include "studio/shell/child_frames.h"
#include "studio/shell/html_frame.h"
#include "studio/workspace/core/ds_clipboard.h"
#include "platform/win32/keyboard.h"
#include "studio/controls/control_messages.h"
#include "studio/workspace/core/query_records.h"
#include "support/text_string.h"

// After the window layer's headers.
#include "data/odbc_test_support_with_windows.h"
#include "builder_odbc_catalogue.h"
#include "posted_form.h"

namespace search_builder_test {

using View = CSearchBuilderView;
constexpr UINT kBuildActions = 64060;

using corvane::test::Str;
inline std::string WindowText(const CWnd& wnd) {
    return corvane::test::TextOf(wnd);
}
// An empty text returns early, so GetString's result is not used to build a string in that case.
inline std::string Text(const CText& text) {
    return text.IsEmpty() ? std::string() : std::string(text.GetString());
}

class SearchBuilder : public EditorFramesStudio {
public:
    void Start() { SetUp(); }
    // GoogleTest runs TearDown even after a failed or skipped SetUp, so this can be reached with
    // no application to take down.
    void Stop() {
        if (app != nullptr)
            TearDown();
    }
    // GoogleTest declares TestBody pure virtual. Without this empty body the class could not be a
    // plain member of SearchBuilderCatalogue; TEST_F classes override it.
    void TestBody() override {}

    void BeforeStart() override { corvane::builders::RegisterBuilders(); }
    void SetUp() override {
        EditorFramesStudio::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failed base SetUp still
        // returns here and has to be checked for.
        if (HasFatalFailure())
            return;
        // Tests save back to this path, so they work on a copy and leave the example as it is.
        path = CopyExample("every_action.zaf", "search_builder.zaf");
    }
    void TearDown() override {
        GetDSInfoClipboard().Clear();
        EditorFramesStudio::TearDown();
    }
    // The assertions end only this function. A caller that must stop on failure wraps the call in
    // ASSERT_NO_FATAL_FAILURE. After closing the document, call it again to refresh item and
    // action before using them.
    void OpenFile(const char* name = "BrowseProducts") {
        Open(path);
        ASSERT_NE(window, nullptr);
        item = Item(name);
        ASSERT_NE(item, nullptr);
        action = dynamic_cast<TSearchGroupSpecification*>(item->GetSpecification());
        ASSERT_NE(action, nullptr);
    }
    std::string FolderPath(const char* name) const { return folder + "/" + name; }
    // Returns null when the item's editor is not a Search Builder view, so callers assert on the
    // result.
    View* OpenBuilder() {
        window->OpenItemEditor(item);
        corvane::win::PumpMessages();
        return dynamic_cast<View*>(item->GetFrameEditor());
    }
    static void Command(View& view, UINT id) {
        view.GetParentFrame()->SendMessage(WM_COMMAND, id, 0);
        corvane::win::PumpMessages();
    }
    static std::vector<std::string> Rows(CListBox& list) {
        std::vector<std::string> rows;
        for (int i = 0; i < list.GetCount(); ++i) {
            CString text;
            list.GetText(i, text);
            rows.push_back(Str(text));
        }
        return rows;
    }
    // Tabs count from 0: Search, Record List, Record Detail. The result is dereferenced unchecked,
    // so the tab must exist.
    static TSizablePropPage& Page(View& view, int tab) { return *view.GetTab(tab)->GetOwnPage(); }
    static void ShowTab(View& view, int tab) {
        view.GetTabs().ActivateTab(tab);
        corvane::win::PumpMessages();
    }
    // The names of the builder's children in the tree, in order.
    std::vector<std::string> Children() {
        std::vector<std::string> names;
        // Walks one level only. After Build Actions it gives IfForm, ElseIfList and so on to
        // Return, while RecordList, nested deeper, is reached through Item.
        HTREEITEM group = item->GetTreeEntry(1);
        for (HTREEITEM child = Tree().GetChildItem(group); child != nullptr;
             child = Tree().GetNextSiblingItem(child))
            names.push_back(Str(Tree().GetItemText(child)));
        return names;
    }

    using EditorFramesStudio::Close;
    using EditorFramesStudio::document;
    using EditorFramesStudio::Item;
    using EditorFramesStudio::Save;
    using EditorFramesStudio::Tree;
    using EditorFramesStudio::window;
    std::string path;
    CActionItem* item = nullptr;
    TSearchGroupSpecification* action = nullptr;
};

class SearchBuilderCatalogue : public corvane::test::ODBCDriverTest {
protected:
    void SetUp() override {
        studio.Start();
        if (HasFatalFailure())
            return;
        PrepareDriver();
        // A skip inside PrepareDriver returns only from that call, so it is tested again before
        // any table is made.
        if (IsSkipped())
            return;
        // The shapes matter to the tests: notes has no primary key, which makes Build Actions
        // refuse it, and "display name" contains a space.
        const std::string tables =
            "CREATE TABLE products (id INTEGER PRIMARY KEY, name VARCHAR(60) NOT NULL, "
            "category INTEGER, price DECIMAL(10,2));\n"
            "CREATE TABLE categories (id INTEGER PRIMARY KEY, \"display name\" VARCHAR(30));\n"
            "CREATE TABLE notes (body VARCHAR(30));\n"
            "INSERT INTO categories VALUES (1, 'Tea');\n"
            "INSERT INTO products VALUES (1, 'Green', 1, 3.5);\n"
            "INSERT INTO products VALUES (2, 'Black', 1, 4);\n";
        if (GetParam().postgres) {
            // Dropping the schema first lets the run repeat on a server that kept the last one;
            // search_path puts the unqualified tables into shop.
            Outside("DROP SCHEMA IF EXISTS shop CASCADE; CREATE SCHEMA shop; SET search_path TO "
                    "shop;\n" +
                    tables);
        } else {
            // The result is ignored because on a first run there may be no file to remove.
            std::remove(corvane::test::ODBCTestConfig::SqliteDatabase().c_str());
            Outside(tables);
        }
        catalogue.Read(login_, {"products", "categories", "notes"},
                       GetParam().postgres ? "shop" : "");
        source.m_dwKind = MakeTypeCode("odbc");
        source.m_strName = source.m_strHost = GetParam().postgres ? "postgres" : "sqlite";
        // Differs from source in name and host only, for the test that a second data source is
        // refused.
        other.m_dwKind = MakeTypeCode("odbc");
        other.m_strName = other.m_strHost = "elsewhere";
    }
    void TearDown() override {
        GetDSInfoClipboard().Clear();
        catalogue.Uninstall();
        studio.Stop();
    }
    // Drops below the rows of the target list, from source unless another data source is given.
    void Drop(const std::vector<std::string>& tables, CWnd& under,
              const std::vector<std::string>& columns = {}, CDSPref* from = nullptr) {
        catalogue.Drop(tables, under, corvane::test::BelowRowsPoint(under),
                       from != nullptr ? *from : source, columns);
    }

    SearchBuilder studio;
    corvane::test::OdbcBuilderCatalogue catalogue;
    CDSPref source;
    CDSPref other;
};

}  // namespace search_builder_test
