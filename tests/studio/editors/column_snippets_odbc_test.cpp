// The column snippets a New Record Builder action offers in the Browser tab come from the
// catalogue of a real SQLite data source made current in the studio's data-source view: one per
// column of the table its first insert column names, in catalogue order, a meta-tag column by its
// inner name; a table the catalogue lacks, or no insert column, offers none.

#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "model/builder_pages.h"
#include "model/new_record_builder_action.h"
#include "model/query_specification.h"
#include "model/search_records.h"
#include "studio/editors/data_source_chooser.h"
#include "studio/editors/editors_fixture.h"
#include "studio/editors/markup_pane.h"
#include "studio/editors/result_html_views.h"
#include "studio/services/workspace_accessors.h"
#include "studio/workspace/core/ds_pref.h"
#include "studio/workspace/data_source_view.h"

namespace {

class ColumnSnippets : public EditorsStudio {
protected:
    void SetUp() override {
        corvane::test::ODBCTestConfig::EnsureSqlite();
        corvane::test::RunSqlOutside(nullptr,
                                     "DROP TABLE IF EXISTS nrb_products;\n"
                                     "CREATE TABLE nrb_products (id INTEGER, name TEXT, "
                                     "\"<@price>\" REAL);\n",
                                     false);
        EditorsStudio::SetUp();
        Open(CopyExample("every_action.zaf", "snippets.zaf"));
        ASSERT_NE(window, nullptr);
        builder = Item("NewProduct");
        ASSERT_NE(builder, nullptr);
        spec = dynamic_cast<TInsertGroupSpecification*>(builder->GetSpecification());
        ASSERT_NE(spec, nullptr);

        // The SQLite data source is the current one, its tables loaded.
        auto* view = dynamic_cast<CDataSourceView*>(corvane::shell::GetDataSourceView());
        ASSERT_NE(view, nullptr);
        CDSPref definition;
        definition.m_dwKind = MakeTypeCode("odbc");
        definition.m_strHost = corvane::test::kSqliteDsn;
        ASSERT_TRUE(view->SelectDataSource(&definition));
        ASSERT_NE(view->FindCurrentTable("nrb_products"), nullptr);

        auto* child = dynamic_cast<CMDIChildQueryDocWnd*>(frame->MDIGetActive());
        ASSERT_NE(child, nullptr);
        child->GetTabWindow().ActivateTab(CMDIChildQueryDocWnd::kBrowserTab);
        QApplication::processEvents();
        pane = dynamic_cast<CMetatagView*>(
            child->GetTabWindow().GetTabWnd(CMDIChildQueryDocWnd::kBrowserTab));
        ASSERT_NE(pane, nullptr);
    }

    // The builder's first insert column names the table (nothing: no insert column).
    void NameTable(const char* table) {
        TInsertColumnInfoArray columns;
        if (table != nullptr) {
            TInsertColumnRec first = EmptyRecord<TInsertColumnRec>();
            StoreFieldText(first.tableName, table);
            StoreFieldText(first.columnName, "name");
            columns.Append(first);
        }
        spec->SetInsertColumns(&columns);
    }
    // The snippets the Browser tab offers once the builder is selected in its tree.
    std::vector<std::string> OfferedSnippets() {
        auto* tree = dynamic_cast<CActionsTree*>(pane->GetActionsTree());
        tree->GetTreeCtrl().SetFocus();
        tree->GetTreeCtrl().SelectItem(Item("Welcome")->GetTreeEntry(2));
        tree->GetTreeCtrl().SelectItem(builder->GetTreeEntry(2));
        QApplication::processEvents();
        auto* texts = dynamic_cast<CMetaHTMLView*>(pane->GetHtmlPane());
        std::vector<std::string> names;
        if (texts == nullptr || texts->GetActionItem() != builder)
            return {"<not shown>"};
        for (POSITION pos = texts->GetColumnNames().GetHeadPosition(); pos != nullptr;)
            names.emplace_back(texts->GetColumnNames().GetNext(pos).GetString());
        return names;
    }

    CActionItem* builder = nullptr;
    TInsertGroupSpecification* spec = nullptr;
    CMetatagView* pane = nullptr;
};

TEST_F(ColumnSnippets, ANewRecordBuilderOffersTheColumnsOfItsCatalogueTable) {
    struct Case {
        const char* table;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {"nrb_products", {"nrb_products.id", "nrb_products.name", "price"}},
        {"NRB_PRODUCTS", {"nrb_products.id", "nrb_products.name", "price"}},
        {"no_such_table", {}},
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table != nullptr ? c.table : "no insert column");
        NameTable(c.table);
        EXPECT_EQ(OfferedSnippets(), c.offered);
    }
}

}  // namespace
