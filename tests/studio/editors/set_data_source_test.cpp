// Set Data Source on an action of a real application file: the chooser (a small real dialog the
// test answers) gives a data source the workspace lists, the action takes it, its tree entry shows
// it and the saved file keeps it; a rewritten column too long for its field is named to the user
// and left as it was; a cancelled chooser changes nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/action_harness.h"
#include "model/search_action.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/zelta_file.h"
#include "studio/editors/data_source_chooser.h"
#include "studio/editors/editors_fixture.h"
#include "studio/workspace/core/ds_pref.h"

namespace {

using corvane::test::AnswerChooser;

std::string Field(const char* field) {
    const CText text = FieldText(field);
    return std::string(text.GetString(), text.GetCharCount());
}

class SetDataSource : public EditorsStudio {
protected:
    void SetUp() override {
        corvane::test::ODBCTestConfig::EnsureSqlite();
        EditorsStudio::SetUp();
        corvane::test::InstallChooser();
        path = CopyExample("every_action.zaf", "data_source.zaf");
        Open(path);
        ASSERT_NE(window, nullptr);
        search = Item("FindProducts");
        ASSERT_NE(search, nullptr);
        spec = dynamic_cast<TSearchSpecification*>(search->GetSpecification());
        ASSERT_NE(spec, nullptr);
    }

    std::string path;
    CActionItem* search = nullptr;
    TSearchSpecification* spec = nullptr;
};

TEST_F(SetDataSource, TheChoiceReachesTheActionTheTreeAndTheFile) {
    ASSERT_TRUE(search->IsDataSourceUnset());
    // An aggregate whose rewritten form cannot fit its field, beside one that can.
    CSearchColumnArray columns;
    spec->GetSearchColumns(columns);
    const std::string longColumn(60, 'c');
    const std::string longTable(60, 't');
    TSearchColumnRec record = EmptyRecord<TSearchColumnRec>();
    StoreFieldText(record.columnName, ("COUNT(DISTINCT " + longColumn + ")").c_str());
    StoreFieldText(record.tableName, longTable.c_str());
    columns.Append(record);
    record = EmptyRecord<TSearchColumnRec>();
    StoreFieldText(record.columnName, "SUM(price)");
    StoreFieldText(record.tableName, "products");
    columns.Append(record);
    spec->SetSearchColumns(&columns);
    const uint32_t count = columns.GetCount();

    AnswerChooser(corvane::test::kSqliteDsn, IDOK);
    corvane::modal::ExpectMessageBox("COUNT(DISTINCT " + longTable + "." + longColumn + ")", IDOK);
    EXPECT_TRUE(search->PromptForDataSource(FALSE));

    EXPECT_FALSE(search->IsDataSourceUnset());
    CString name;
    search->GetDataSourceName(name);
    EXPECT_EQ(std::string(name), corvane::test::kSqliteDsn);
    EXPECT_EQ(std::string(Tree().GetItemText(search->GetTreeEntry(1), 3)),
              corvane::test::kSqliteDsn);
    EXPECT_TRUE(document->IsModified());
    spec->GetSearchColumns(columns);
    EXPECT_EQ(Field(columns.At(count - 2).columnName), "COUNT(DISTINCT " + longColumn + ")");
    EXPECT_EQ(Field(columns.At(count - 1).columnName), "SUM(products.price)");

    // Asked only when unset: no chooser now.
    EXPECT_TRUE(search->PromptForDataSource(TRUE));

    ASSERT_TRUE(document->OnSaveDocument(path.c_str()));
    EXPECT_EQ(modeltest::RunXmllint(corvane::test::ReadFile(path)), 0);
    std::unique_ptr<TZeltaFile> model = Read(path);
    std::string stored = "not found";
    if (auto* source = dynamic_cast<TSourceSpecification*>(FindAction(*model, "FindProducts"))) {
        CText text;
        source->GetDataSourceName(text);
        stored = std::string(text.GetString(), text.GetCharCount());
    }
    EXPECT_EQ(stored, corvane::test::kSqliteDsn);
}

TEST_F(SetDataSource, ACancelledOrUnknownChoiceChangesNothing) {
    AnswerChooser(corvane::test::kSqliteDsn, IDCANCEL);
    EXPECT_FALSE(search->PromptForDataSource(FALSE));
    EXPECT_TRUE(search->IsDataSourceUnset());

    // A data source the workspace does not list is refused.
    AnswerChooser("NoSuchDataSource", IDOK);
    EXPECT_FALSE(search->PromptForDataSource(FALSE));
    EXPECT_TRUE(search->IsDataSourceUnset());
    EXPECT_EQ(std::string(Tree().GetItemText(search->GetTreeEntry(1), 3)), "");

    // Other actions have no data source to set.
    CActionItem* other = Item("WriteLog");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->PromptForDataSource(FALSE));
}

}  // namespace
