#include "studio/editors/core/action_kind_registry.h"

#include <iterator>

namespace corvane::editors {

namespace {

using enum EditorFrameKind;
using enum PaletteFamily;
using enum ActionPageSet;

// In the order the editors' templates were first made: the shell's list of templates keeps it
// (the builders' two stand at 8 and 9). The kinds without an editor frame follow.
ActionKindRow g_rows[] = {
    {kActionBranch, kKindBranch, 107, kActionWindow, ID_PALETTE_BRANCH, "Branch Action\nBranch", kFlow, "BR",
     24, 52, kGeneral, false, nullptr},
    {kActionSearch, kKindSearch, 108, kActionWindow, ID_PALETTE_SEARCH, "Search Action\nSearch", kDataAccess,
     "S", 0, 2, kDatabase, false, nullptr},
    {kActionDelete, kKindDelete, 109, kActionWindow, ID_PALETTE_DELETE, "Delete Action\nDelete", kDataAccess,
     "D", 3, 8, kDatabase, false, nullptr},
    {kActionInsert, kKindInsert, 110, kActionWindow, ID_PALETTE_INSERT, "Insert Action\nInsert", kDataAccess,
     "I", 1, 4, kDatabase, false, nullptr},
    {kActionUpdate, kKindUpdate, 111, kActionWindow, ID_PALETTE_UPDATE, "Update Action\nUpdate", kDataAccess,
     "U", 2, 6, kDatabase, false, nullptr},
    {kActionDirectDBMS, kKindDirectDBMS, 113, kActionWindow, ID_PALETTE_DIRECT_DBMS,
     "Direct DBMS Action\nDirect DBMS", kDataAccess, "DB", 4, 10, kDatabase, false, nullptr},
    {kActionExternal, kKindExternal, 115, kActionWindow, ID_PALETTE_EXTERNAL, "External Action\nExternal", kCode,
     "EX", 12, 34, kGeneral, false, nullptr},
    // Its picture is an envelope on the family's badge.
    {kActionMail, kKindMail, 400, kActionWindow, ID_PALETTE_MAIL, "Mail Action\nMail", kOutput, "", 9, 22,
     kGeneral, false, nullptr},
    {kActionSearchBuilder, kKindSearchBuilder, 105, kSearchBuilder, ID_PALETTE_SEARCH_BUILDER,
     "Search Builder\nSearch Builder", kBuilder, "SB", 26, 56, kDatabase, true, nullptr},
    {kActionNewRecordBuilder, kKindNewRecordBuilder, 112, kRecordBuilder, ID_PALETTE_RECORD_BUILDER,
     "New Record Builder\nNew Record Builder ", kBuilder, "RB", 27, 58, kDatabase, true, nullptr},
    {kActionScript, kKindScript, 401, kActionWindow, ID_PALETTE_SCRIPT, "Script Action\nScript", kCode, "JS",
     11, 32, kGeneral, false, nullptr},
    // The main toolbar's strip has End Transaction's picture before Begin Transaction's.
    {kActionBeginTransaction, kKindBeginTransaction, 141, kActionWindow, ID_PALETTE_BEGIN_TRANSACTION,
     "Begin Transaction Action\nBegin Transaction ", kDataAccess, "BT", 6, 12, kDatabase, false,
     nullptr},
    {kActionEndTransaction, kKindEndTransaction, 142, kActionWindow, ID_PALETTE_END_TRANSACTION,
     "End Transaction Action\nEnd Transaction", kDataAccess, "ET", 5, 14, kGeneral, false, nullptr},
    {kActionFile, kKindFile, 143, kActionWindow, ID_PALETTE_FILE, "File Action\nFile", kOutput, "F", 10, 24,
     kGeneral, false, nullptr},
    {kActionWhile, kKindWhile, 402, kActionWindow, ID_PALETTE_WHILE_LOOP, "While Loop Action\nWhile Loop", kFlow,
     "WH", 20, 46, kGeneral, true, nullptr},
    {kActionFor, kKindFor, 403, kActionWindow, ID_PALETTE_FOR_LOOP, "For Loop Action\nFor Loop", kFlow, "FR", 21,
     48, kGeneral, true, nullptr},
    // If, Else If and Else share one editor and its frame.
    {kActionIf, kKindIf, 144, kActionWindow, ID_PALETTE_IF, "If Action\nIf", kFlow, "IF", 17, 40, kGeneral,
     true, nullptr},
    {kActionElseIf, kKindElseIf, 144, kActionWindow, ID_PALETTE_ELSE_IF, "Else If Action\nElse If", kFlow, "EI",
     18, 42, kGeneral, true, nullptr},
    {kActionElse, kKindElse, 144, kActionWindow, ID_PALETTE_ELSE, "Else Action\nElse", kFlow, "EL", 19, 44,
     kGeneral, true, nullptr},
    {kActionAssign, kKindAssign, 146, kActionWindow, ID_PALETTE_ASSIGN, "Assign Action\nAssign", kCode, "=", 15,
     36, kGeneral, false, nullptr},
    {kActionCallMethod, kKindCallMethod, 724, kActionWindow, ID_PALETTE_CALL_METHOD,
     "Call Method Action\nCall Method", kCode, "()", 14, 62, kGeneral, false, nullptr},
    {kActionCreateObject, kKindCreateObject, 730, kActionWindow, ID_PALETTE_CREATE_OBJECT,
     "Create Object Instance Action\nCreate Object Instance", kCode, "O+", 13, 60, kGeneral, false,
     nullptr},
    {kActionPresentation, kKindPresentation, 123, kActionWindow, ID_PALETTE_PRESENTATION,
     "Presentation Action\nPresentation", kOutput, "P", 8, 0, kGeneral, false, nullptr},
    {kActionObjectsLoop, kKindObjectsLoop, 769, kActionWindow, ID_PALETTE_OBJECTS_LOOP,
     "Objects Loop Action\nObjects Loop", kFlow, "OL", 22, 0, kGeneral, true, nullptr},
    // Results opens its Results HTML in the frame of that id, not an editor.
    {kActionResults, kKindResults, 106, kNone, ID_PALETTE_RESULTS, "Results Action\nResults", kOutput, "R", 7,
     20, kGeneral, false, nullptr},
    {kActionGroup, kKindGroup, 0, kNone, ID_PALETTE_GROUP, "Group Action\nGroup", kFlow, "{}", 16, 38,
     kGeneral, true, nullptr},
    {kActionBreak, kKindBreak, 0, kNone, ID_PALETTE_BREAK, "Break Action\nBreak", kFlow, "BK", 23, 50,
     kGeneral, false, nullptr},
    {kActionReturn, kKindReturn, 0, kNone, ID_PALETTE_RETURN, "Return Action\nReturn", kFlow, "RT", 25, 54,
     kGeneral, false, nullptr},
};
static_assert(std::size(g_rows) == static_cast<size_t>(kActionKindCount), "one row per kind");

ActionKindRow* MutableRow(int actionType) {
    for (ActionKindRow& row : g_rows) {
        if (row.type == actionType)
            return &row;
    }
    return nullptr;
}

}  // namespace

std::span<const ActionKindRow> ActionKindRows() {
    return g_rows;
}

const ActionKindRow* FindActionKindRow(int actionType) {
    return MutableRow(actionType);
}

const ActionKindRow* FindActionKindRowByCommand(UINT command) {
    for (const ActionKindRow& row : g_rows) {
        if (row.paletteCommand == command)
            return &row;
    }
    return nullptr;
}

ActionPageSet ActionPageSetOf(int actionType) {
    const ActionKindRow* row = FindActionKindRow(actionType);
    return row != nullptr ? row->pages : ActionPageSet::kGeneral;
}

void RegisterActionEditorClass(int actionType, CRuntimeClass* editor) {
    if (ActionKindRow* row = MutableRow(actionType))
        row->editor = editor;
}

}  // namespace corvane::editors
