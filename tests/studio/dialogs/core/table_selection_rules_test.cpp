// Select Tables' window-free rules: filters, the available list, restoring and saving the
// remembered choice under the key the catalogue reads, the small-catalogue preselection and the
// records moved out of the caller's catalogue.

#include "studio/dialogs/core/table_selection_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/global_memory.h"
#include "support/cstring_text.h"
#include "studio/workspace/core/catalog_test_lists.h"
#include "studio/workspace/core/data_source_catalog.h"

namespace dlg = corvane::dialogs;
namespace t = corvane::test;

namespace {

const CString kAll = "All";

struct Row {
    const char* owner;
    const char* name;
    const char* type;
};

// A catalogue list the test owns, as the data source hands it to the dialog.
struct Catalogue : t::TableList {
    explicit Catalogue(std::initializer_list<Row> rows) {
        list = new CObList(10);
        for (const Row& row : rows) {
            auto* table = new CTableInfo;
            table->m_strOwner = row.owner;
            table->m_strName = row.name;
            table->m_strType = row.type;
            list->AddTail(table);
        }
    }
};

std::vector<std::string> Strs(const std::vector<CString>& texts) {
    std::vector<std::string> out;
    for (const CString& text : texts)
        out.emplace_back(text.GetString());
    return out;
}

std::vector<std::string> Strs(const CStringList& texts) {
    std::vector<std::string> out;
    POSITION pos = texts.GetHeadPosition();
    while (pos != nullptr)
        out.emplace_back(texts.GetNext(pos).GetString());
    return out;
}

std::vector<std::string> Names(const CObList* list) {
    std::vector<std::string> out;
    for (CTableInfo* table : t::Tables(list))
        out.emplace_back(table->GetQualifiedName().GetString());
    return out;
}

using corvane::test::CStrings;

}  // namespace

TEST(TableSelectionRules, FilterListsTakeEachTextOnceIgnoringCase) {
    Catalogue catalogue{{"sales", "orders", "TABLE"},
                        {"Sales", "items", "table"},
                        {"", "loose", ""},
                        {"hr", "staff", "VIEW"}};
    std::vector<CString> owners;
    std::vector<CString> types;
    dlg::CollectTableFilters(catalogue.list, owners, types);
    EXPECT_EQ(Strs(owners), (std::vector<std::string>{"sales", "hr"}));
    EXPECT_EQ(Strs(types), (std::vector<std::string>{"TABLE", "VIEW"}));

    owners.clear();
    types.clear();
    dlg::CollectTableFilters(nullptr, owners, types);
    EXPECT_TRUE(owners.empty() && types.empty());
}

TEST(TableSelectionRules, AvailableListFollowsFiltersAndLeavesOutTheUseList) {
    Catalogue catalogue{
        {"sales", "orders", "TABLE"}, {"sales", "totals", "VIEW"}, {"Sales", "archive", "TABLE"},
        {"hr", "staff", "TABLE"},     {"", "loose", ""},           {"", "", "TABLE"}};
    struct Case {
        const char* owner;
        const char* type;
        std::vector<CString> use;
        std::vector<std::string> available;
    } cases[] = {
        {"All", "All", {}, {"sales.orders", "sales.totals", "Sales.archive", "hr.staff", "loose"}},
        // Filters compare exactly: "Sales" is another owner than "sales".
        {"sales", "All", {}, {"sales.orders", "sales.totals"}},
        {"All", "VIEW", {}, {"sales.totals"}},
        {"sales", "TABLE", {}, {"sales.orders"}},
        {"All", "view", {}, {}},
        // Nothing selected in a list: only records with an empty field pass.
        {"", "", {}, {"loose"}},
        // A table in the use list, whatever its letter case there, is not offered again.
        {"All",
         "All",
         CStrings({"SALES.ORDERS", "loose"}),
         {"sales.totals", "Sales.archive", "hr.staff"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Strs(dlg::AvailableTableNames(catalogue.list, c.owner, c.type, kAll, c.use)),
                  c.available)
            << c.owner << "/" << c.type;
    EXPECT_TRUE(dlg::AvailableTableNames(nullptr, kAll, kAll, kAll, {}).empty());
}

TEST(TableSelectionRules, RestoreMovesRememberedNamesThatAreAvailable) {
    struct Case {
        std::vector<const char*> remembered;
        std::vector<std::string> use;
        std::vector<std::string> available;
    } cases[] = {
        // Nothing remembered: both lists stay.
        {{}, {"kept"}, {"a.orders", "a.order", "b.items"}},
        // Stored spelling kept; matched ignoring case; order of the record.
        {{"B.ITEMS", "a.orders"}, {"B.ITEMS", "a.orders"}, {"a.order"}},
        // A vanished table is dropped, also when another name begins with it.
        {{"a.ord", "a.order"}, {"a.order"}, {"a.orders", "b.items"}},
        // Only vanished names: the use list is emptied all the same.
        {{"gone"}, {}, {"a.orders", "a.order", "b.items"}},
    };
    for (const Case& c : cases) {
        CStringList remembered;
        for (const char* name : c.remembered)
            remembered.AddTail(CString(name));
        std::vector<CString> available = CStrings({"a.orders", "a.order", "b.items"});
        std::vector<CString> use = CStrings({"kept"});
        dlg::RestoreTableChoice(remembered, available, use);
        EXPECT_EQ(Strs(use), c.use);
        EXPECT_EQ(Strs(available), c.available);
    }
}

TEST(TableSelectionRules, SmallCatalogueIsChosenWhole) {
    auto names = [](int count) {
        std::vector<CString> out;
        for (int i = 0; i < count; ++i)
            out.push_back(CString(("t" + std::to_string(i)).c_str()));
        return out;
    };
    struct Case {
        int available;
        int use;
        size_t useAfter;
    } cases[] = {{25, 0, 25}, {26, 0, 0}, {1, 0, 1}, {0, 0, 0}, {3, 1, 1}};
    for (const Case& c : cases) {
        std::vector<CString> available = names(c.available);
        std::vector<CString> use = names(c.use);
        dlg::PreselectSmallCatalogue(available, use);
        EXPECT_EQ(use.size(), c.useAfter) << c.available << " " << c.use;
        EXPECT_EQ(available.size() + use.size(), size_t(c.available + c.use));
    }
}

TEST(TableSelectionRules, SavedChoiceIsTheRecordTheCatalogueReads) {
    const CString key = TableChoiceKey("Orders DB", "scott");
    EXPECT_EQ(std::string(key.GetString()), "Orders DB(scott)");
    ASSERT_TRUE(dlg::SaveTableChoice(key, CStrings({"sales.orders", "", "items"})));

    // The bytes on disk: the key in a 129-byte area, each name and a TAB, then NUL.
    CPreferencesFile file;
    HGLOBAL data = nullptr;
    uint16_t kind = 0;
    ASSERT_TRUE(file.FindKeyedRecord(kPreferenceTagTableList, key.GetString(), data, kind));
    EXPECT_EQ(kind, kPreferenceKindText);
    const auto* bytes = static_cast<const char*>(GlobalLock(data));
    EXPECT_EQ(std::string(bytes), "Orders DB(scott)");
    EXPECT_EQ(std::string(bytes + kPreferenceKeyAreaSize), "sales.orders\titems\t");
    GlobalUnlock(data);
    GlobalFree(data);
    file.Close();

    // Saving again replaces the record; another user's key is another record.
    ASSERT_TRUE(dlg::SaveTableChoice(key, CStrings({"items"})));
    ASSERT_TRUE(dlg::SaveTableChoice(TableChoiceKey("Orders DB", "other"), CStrings({"x"})));
    CStringList names;
    EXPECT_TRUE(dlg::LoadTableChoice(key, names));
    EXPECT_EQ(Strs(names), (std::vector<std::string>{"items"}));
    t::Forget(key.GetString());
    t::Forget("Orders DB(other)");
}

TEST(TableSelectionRules, KeyBeyondTheKeyAreaIsNotRemembered) {
    // 128 characters fit; 129 would be cut to the 128 of another data source.
    const CString fits = TableChoiceKey(CString('d', 122), "user");
    const CString tooLong = TableChoiceKey(CString('d', 123), "user");
    ASSERT_EQ(fits.GetLength(), 128);
    ASSERT_EQ(tooLong.GetLength(), 129);
    ASSERT_TRUE(dlg::SaveTableChoice(fits, CStrings({"kept"})));

    EXPECT_FALSE(dlg::SaveTableChoice(tooLong, CStrings({"other"})));
    CStringList names;
    EXPECT_FALSE(dlg::LoadTableChoice(tooLong, names));
    EXPECT_TRUE(dlg::LoadTableChoice(fits, names));
    EXPECT_EQ(Strs(names), (std::vector<std::string>{"kept"}));
    t::Forget(fits.GetString());
}

TEST(TableSelectionRules, ChosenRecordsLeaveTheCatalogueInUseOrder) {
    Catalogue catalogue{
        {"a", "one", "TABLE"}, {"b", "two", "TABLE"}, {"", "three", "VIEW"}, {"A", "ONE", "TABLE"}};
    CTableInfo* firstOne = t::Tables(catalogue.list)[0];
    t::TableList chosen;
    chosen.list = dlg::CollectChosenTables(catalogue.list, CStrings({"three", "A.one", "gone"}));
    EXPECT_EQ(Names(chosen.list), (std::vector<std::string>{"three", "a.one"}));
    // The first record equal ignoring case is taken; each record is in exactly one list.
    EXPECT_EQ(t::Tables(chosen.list)[1], firstOne);
    EXPECT_EQ(Names(catalogue.list), (std::vector<std::string>{"b.two", "A.ONE"}));

    t::TableList empty;
    empty.list = dlg::CollectChosenTables(nullptr, CStrings({"x"}));
    ASSERT_NE(empty.list, nullptr);
    EXPECT_TRUE(empty.list->IsEmpty());
}
