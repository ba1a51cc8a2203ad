/*
 * Checks that data source actions set up for a database's own driver become ODBC actions when the
 * driver registered for their data source calls for it. The fixup walks the action tree of a file,
 * asks a lookup function for the driver behind each data source name and returns how many actions
 * it changed. The tests build the tree by hand and pass a lambda as the lookup, so no driver has
 * to be installed.
 */
#include "studio/shell/core/data_source_fixup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/text.h"
#include "model/action_node.h"
#include "model/jump_actions.h"
#include "model/source_specification.h"
#include "storage/zelta_file.h"

namespace {

using corvane::shell::FixUpBrantwoodDataSources;

// A kind is four characters packed into one number, the first in the highest byte, so a failure
// prints "odbc" or "bsql" instead of a number.
std::string KindName(uint32_t kind) {
    return {static_cast<char>(kind >> 24), static_cast<char>(kind >> 16),
            static_cast<char>(kind >> 8), static_cast<char>(kind)};
}

std::string DeploymentKindOf(const TSourceSpecification* spec) {
    CText text;
    spec->GetDeploymentKindName(text);
    // GetString may return null, and a std::string must not be built from a null pointer.
    return text.GetString() != nullptr ? text.GetString() : "";
}

TEST(FixUpBrantwoodDataSources, OnlyBrantwoodOdbcDriversTurnActionsIntoOdbc) {
    // Only the first driver matches. "lower" shows that case counts, and "native" that the
    // beginning of the name is not enough.
    const std::map<std::string, std::string> drivers = {
        {"orders", "Brantwood SQL ODBC Driver"},
        {"lower", "brantwood sql odbc driver"},
        {"native", "Brantwood SQL Native"},
        {"other", "PostgreSQL ODBC Driver"},
    };
    const struct {
        const char* dataSource;
        bool changed;
    } cases[] = {
        {"orders", true}, {"lower", false},    {"native", false},
        {"other", false}, {"unlisted", false},
    };
    // Nested under a group and behind one another, so the walk must reach every level.
    TZeltaFile file(TZeltaFile::kKindApplication);
    auto* root = new TActionNode(new TGroupSpecification);
    auto* group = new TActionNode(new TGroupSpecification);
    TActionNode::InsertChildAt(group, root, 0);
    std::vector<TSourceSpecification*> specs;
    for (const auto& c : cases) {
        auto* spec = new TSourceSpecification;
        spec->SetDataSourceKind(kSourceBrantwoodSQL);
        spec->SetDataSourceName(CText(c.dataSource));
        spec->SetDeploymentKindName(CText("Brantwood.SQL"));
        // Even positions go under the root and odd ones under the group; 99 lies past the last
        // child of either.
        TActionNode::InsertChildAt(new TActionNode(spec), specs.size() % 2 ? group : root, 99);
        specs.push_back(spec);
    }
    file.SetActionTree(root);

    std::vector<std::string> asked;
    const int changed = FixUpBrantwoodDataSources(&file, [&](const std::string& name) {
        asked.push_back(name);
        const auto found = drivers.find(name);
        return found == drivers.end() ? std::string() : found->second;
    });
    EXPECT_EQ(changed, 1);
    // Five questions for five actions show that the walk entered the group too, although the one
    // action that changes lies directly under the root.
    EXPECT_EQ(asked.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].dataSource);
        const TSourceSpecification* spec = specs[i];
        EXPECT_EQ(KindName(spec->GetDataSourceKind(false)), cases[i].changed ? "odbc" : "bsql");
        EXPECT_EQ(DeploymentKindOf(spec), cases[i].changed ? "ODBC" : "Brantwood.SQL");
    }
}

TEST(FixUpBrantwoodDataSources, NothingToDoWithoutAFileATreeOrALookup) {
    EXPECT_EQ(FixUpBrantwoodDataSources(nullptr, [](const std::string&) { return "ODBC"; }), 0);
    TZeltaFile empty(TZeltaFile::kKindApplication);
    EXPECT_EQ(FixUpBrantwoodDataSources(&empty, [](const std::string&) { return "ODBC"; }), 0);
    // An empty std::function is accepted as well; calling one would throw.
    EXPECT_EQ(FixUpBrantwoodDataSources(&empty, {}), 0);
}

}  // namespace
