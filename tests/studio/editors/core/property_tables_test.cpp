// The property table of each action kind against the model's property walk: every property the
// walk of an action offers to a find has a row in its kind's table, and every row names a control
// and how it holds the text, or says why it has none. The actions are those of the example files
// (every kind, filled as a user leaves them) and a new action of every kind.

#include "studio/editors/core/property_tables.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/action_factory.h"
#include "model/action_kind.h"
#include "model/query_specification.h"
#include "model/source_specification.h"
#include "storage/storage_test_support.h"
#include "studio/editors/core/editor_places.h"

namespace property_tables_test {

using namespace corvane::editors;

// The ids (with their index) an action's walk offers, in order; at most a thousand.
std::vector<std::pair<int32_t, int32_t>> WalkOf(TQuerySpecification& action) {
    std::vector<std::pair<int32_t, int32_t>> ids;
    int32_t id = 0;
    int32_t index = 0;
    if (action.FirstPropertyId(id, index) != TQuerySpecification::kPropertyFound)
        return ids;
    do {
        ids.emplace_back(id, index);
    } while (ids.size() < 1000 &&
             action.NextPropertyId(id, index) == TQuerySpecification::kPropertyFound);
    return ids;
}

// The walk of the action has a row for each id it offers.
void ExpectRowsForWalk(TQuerySpecification& action, const std::string& where) {
    const ActionKind kind = action.GetKind();
    for (const auto& [id, index] : WalkOf(action)) {
        const PropertyRow* row = FindPropertyRow(kind, id);
        EXPECT_NE(row, nullptr) << where << ": kind '" << KindToString(kind) << "' offers property "
                                << id << " (item " << index << ") that its table lacks";
    }
}

void WalkTree(TActionNode* node, const std::string& file, std::set<ActionKind>& kinds) {
    for (; node != nullptr; node = node->nextSibling) {
        if (node->specification != nullptr) {
            CText name;
            node->specification->GetName(name);
            ExpectRowsForWalk(*node->specification, file + " " + TextOrEmpty(name));
            kinds.insert(node->specification->GetKind());
        }
        WalkTree(node->firstChild, file, kinds);
    }
}

TEST(PropertyTables, EveryPropertyTheWalkOffersHasItsRow) {
    storagetest::EnsureKinds();
    std::set<ActionKind> walked;
    for (const char* name : {"every_action.zaf", "database_actions.zaf", "properties.zaf",
                             "catalogue.zaf", "search_builder.zaf", "new_record.zaf"}) {
        SCOPED_TRACE(name);
        const std::string bytes =
            corvane::test::ReadFile(storagetest::ExamplesFolder() + "/" + name);
        ASSERT_FALSE(bytes.empty());
        TZeltaFile file(0);
        ASSERT_EQ(storagetest::LoadFromMemory(file, bytes, name), kStorageOk);
        WalkTree(file.GetActionTree(), name, walked);
    }
    // The files hold an action of every kind, filled; a new action of every kind walks what it
    // has from the start.
    for (ActionKind kind : storagetest::FileActionKinds()) {
        EXPECT_EQ(walked.count(kind), 1u) << "no example action of kind " << KindToString(kind);
        std::unique_ptr<TQuerySpecification> action(CreateSpecificationFromKind(kind));
        ASSERT_NE(action, nullptr) << KindToString(kind);
        ExpectRowsForWalk(*action, "new " + KindToString(kind));
    }
}

TEST(PropertyTables, EachRowNamesItsControlOrWhyItHasNone) {
    std::vector<ActionKind> kinds(KindsWithPropertyTables().begin(),
                                  KindsWithPropertyTables().end());
    kinds.push_back(kKindGroup);  // a kind with the common rows alone
    for (ActionKind kind : kinds) {
        const auto rows = PropertyTableOf(kind);
        for (size_t i = 0; i < rows.size(); ++i) {
            const PropertyRow& row = rows[i];
            SCOPED_TRACE(KindToString(kind) + " " + std::to_string(row.property));
            const bool shown = row.control != 0 && row.access != TextAccess::kNone;
            EXPECT_TRUE(shown || (row.control == 0 && row.reason != nullptr));
            // One row a property: a second would never be read.
            for (size_t j = i + 1; j < rows.size(); ++j)
                EXPECT_NE(rows[j].property, row.property);
            // A text opens where the table says, whichever kind offers it.
            EXPECT_EQ(PlaceOfProperty(row.property), row.place);
        }
    }
}

TEST(PropertyTables, KindsShareTheRowsOfEveryActionAndOfTheirDataSource) {
    for (ActionKind kind : {kKindGroup, kKindFor, kKindSearch}) {
        const PropertyRow* comments = FindPropertyRow(kind, TQuerySpecification::kPropertyComments);
        ASSERT_NE(comments, nullptr);
        EXPECT_EQ(comments->place, PropertyPlace::kPropertiesWindow);
        EXPECT_EQ(comments->control, controls::ActionGeneralPage::kComments);
    }
    EXPECT_EQ(FindPropertyRow(kKindFor, TSourceSpecification::kPropertyUserName), nullptr);
    const PropertyRow* user = FindPropertyRow(kKindSearch, TSourceSpecification::kPropertyUserName);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->control, controls::DeploymentPage::kUser);
    const PropertyRow* password =
        FindPropertyRow(kKindDirectDBMS, TSourceSpecification::kPropertyPassword);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->control, 0u);
    // A kind the studio does not know has the rows of every action alone.
    EXPECT_EQ(PropertyTableOf(MakeKind("zzzz")).size(), PropertyTableOf(kKindGroup).size());
}

}  // namespace property_tables_test
