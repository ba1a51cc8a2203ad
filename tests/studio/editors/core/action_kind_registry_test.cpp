// The studio's registry of action kinds against the model's kind table, and the rows' own
// consistency: what the palette, the toolbar strip, the templates and the trees are built from.

#include "studio/editors/core/action_kind_registry.h"

#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "model/action_kind.h"
#include "studio/editors/core/action_factory.h"
#include "studio/editors/core/action_tree_model.h"

namespace action_kind_registry_test {

namespace ed = corvane::editors;

// A kind an action of a file can be, as against the containers, the legacy nodes of the older
// files and 'glob', which never show as actions of their own.
bool IsVisibleKind(const TActionKindInfo& info) {
    if (info.elementName == nullptr || std::strcmp(info.elementName, "ContainerAction") == 0)
        return false;
    return std::strcmp(info.elementName, "ResultAction") != 0 || info.kind == kKindResults;
}

TEST(ActionKindRegistry, EveryVisibleModelKindHasARowOfItsType) {
    uint32_t count = 0;
    const TActionKindInfo* table = GetActionKindTable(&count);
    int visible = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const TActionKindInfo& info = table[i];
        if (!IsVisibleKind(info))
            continue;
        ++visible;
        SCOPED_TRACE(KindToString(info.kind));
        const ed::ActionKindRow* row = ed::FindActionKindRow(info.actionType);
        ASSERT_NE(row, nullptr) << "the model kind has no row in the studio's registry";
        EXPECT_EQ(GetActionTypeOfKind(row->kind), info.actionType);
    }
    // The three External kinds share one row.
    EXPECT_EQ(visible, ed::kActionKindCount + 2);
}

TEST(ActionKindRegistry, RowsNameEachTypeCommandAndPictureOnce) {
    std::set<int> types;
    std::set<UINT> commands;
    std::set<int> icons;
    std::set<int> treeImages;
    for (const ed::ActionKindRow& row : ed::ActionKindRows()) {
        SCOPED_TRACE(row.type);
        EXPECT_TRUE(types.insert(row.type).second);
        EXPECT_GE(row.type, 1);
        EXPECT_LE(row.type, ed::kActionKindCount);
        // The model's kind of the type, and its name.
        EXPECT_EQ(GetActionTypeOfKind(row.kind), row.type);
        EXPECT_EQ(ed::ActionTypeName(row.type), CString(GetActionTypeDisplayName(row.type)));

        // The palette's commands follow its pointer tool, inside the range the frame answers
        // and the ids kept for the kinds.
        EXPECT_TRUE(commands.insert(row.PaletteCommand()).second);
        EXPECT_GT(row.PaletteCommand(), ID_PALETTE_SELECT);
        EXPECT_LE(row.PaletteCommand(), ID_PALETTE_SELECT + ed::kActionKindCount);
        EXPECT_LE(row.PaletteCommand(), ID_PALETTE_LAST_KIND);
        EXPECT_EQ(ed::FindActionKindRowByCommand(row.PaletteCommand()), &row);
        const std::string prompt = row.prompt;
        const size_t newline = prompt.find('\n');
        ASSERT_NE(newline, std::string::npos);
        EXPECT_GT(newline, 0u);
        EXPECT_LT(newline + 1, prompt.size());
        EXPECT_LE(std::strlen(row.badge), 2u);

        // Each kind's picture in its own slot of the toolbar's strip; the trees' pictures apart.
        EXPECT_TRUE(icons.insert(row.paletteIcon).second);
        EXPECT_GE(row.paletteIcon, 0);
        EXPECT_LT(row.paletteIcon, ed::kActionKindCount);
        if (row.treeImage != 0) {
            EXPECT_TRUE(treeImages.insert(row.treeImage).second);
        }

        // A kind that opens an editor frame has its template id; kinds sharing one share its
        // frame.
        EXPECT_EQ(ed::EditorFrameResource(row.type), row.frameResource);
        if (row.frame != ed::EditorFrameKind::kNone) {
            EXPECT_NE(row.frameResource, 0u);
        }
        for (const ed::ActionKindRow& other : ed::ActionKindRows()) {
            if (&other != &row && other.frameResource != 0 &&
                other.frameResource == row.frameResource) {
                EXPECT_EQ(other.frame, row.frame) << other.type;
            }
        }
        EXPECT_EQ(ed::IsDatabaseActionType(row.type), row.pages == ed::ActionPageSet::kDatabase);
        EXPECT_EQ(ed::ActionPageSetOf(row.type), row.pages);
    }
    EXPECT_EQ(types.size(), static_cast<size_t>(ed::kActionKindCount));
    EXPECT_EQ(ed::FindActionKindRow(0), nullptr);
    EXPECT_EQ(ed::FindActionKindRow(ed::kActionKindCount + 1), nullptr);
    EXPECT_EQ(ed::FindActionKindRowByCommand(ID_PALETTE_SELECT), nullptr);
    EXPECT_EQ(ed::FindActionKindRowByCommand(ID_PALETTE_LAST_KIND), nullptr);
    EXPECT_EQ(ed::ActionPageSetOf(ed::kActionRoot), ed::ActionPageSet::kGeneral);
}

// The palette commands keep the numbers they always had: the pointer's plus the type.
TEST(ActionKindRegistry, PaletteCommandsKeepTheirNumbers) {
    const struct {
        int type;
        UINT command;
    } cases[] = {
        {ed::kActionSearch, 32821},
        {ed::kActionMail, 32830},
        {ed::kActionBranch, 32845},
        {ed::kActionNewRecordBuilder, 32848},
    };
    for (const auto& c : cases) {
        const ed::ActionKindRow* row = ed::FindActionKindRow(c.type);
        ASSERT_NE(row, nullptr) << c.type;
        EXPECT_EQ(row->PaletteCommand(), c.command) << c.type;
        EXPECT_EQ(ed::FindActionKindRowByCommand(c.command), row) << c.type;
    }
}

// The editors refresh the data source of Search to Begin Transaction, and the SQL query window
// takes the statement of Search to Direct DBMS; the builders keep their own frames' data sources.
TEST(ActionKindRegistry, DataSourceUseKeepsTheKindsThatShowOrRunOne) {
    for (int type = ed::kActionRoot; type <= ed::kActionKindCount + 1; ++type) {
        const ed::DataSourceUse use = ed::DataSourceUseOf(type);
        EXPECT_EQ(use != ed::DataSourceUse::kNone,
                  type >= ed::kActionSearch && type <= ed::kActionBeginTransaction)
            << type;
        EXPECT_EQ(use == ed::DataSourceUse::kStatement,
                  type >= ed::kActionSearch && type <= ed::kActionDirectDBMS)
            << type;
    }
}

}  // namespace action_kind_registry_test
