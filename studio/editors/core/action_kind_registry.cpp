/*
 * Holds the single table of action kinds and the look-ups on it. The rows are fixed at compile
 * time except for the editor class, which RegisterActionEditorClass writes into the row of its
 * type. The other functions only read: they find a row by type or by palette command and hand out
 * the row or one of its fields, with a harmless default for a type that has none. Registration
 * takes no lock, so it has to be finished before other threads read the editor field.
 */
#include "studio/editors/core/action_kind_registry.h"

#include <iterator>

namespace corvane::editors {

namespace {

using enum EditorFrameKind;
using enum PaletteFamily;
using enum ActionPageSet;
// These two are named one by one because DataSourceUse also has a kNone: a using enum for it would
// clash with the kNone of EditorFrameKind, which the rows use unqualified.
constexpr DataSourceUse kConnection = DataSourceUse::kConnection;
constexpr DataSourceUse kStatement = DataSourceUse::kStatement;

// The letters of the rows' capabilities: Results HTML, No Results HTML, Error HTML, Push results,
// and the fifth and sixth capability.
constexpr unsigned R = kCanEditResultsHtml;
// The letters add up as bits: Search has all six, 1 + 2 + 4 + 8 + 16 + 32 = 63, while Mail's R | E
// | P is 1 + 4 + 8 = 13 and so offers no No Results HTML.
constexpr unsigned N = kCanEditNoResultsHtml;
constexpr unsigned E = kCanEditErrorHtml;
constexpr unsigned P = kCanPushResults;
// ActionKindRow::Commands reads only the four flags above, so the two builders, whose rows hold
// just F5 | F6 = 48, offer no action command.
constexpr unsigned F5 = kFifthCapability;
constexpr unsigned F6 = kSixthCapability;

// In the order the editors' templates were first made: the shell's list of templates keeps it
// (the builders' two stand at 8 and 9). The kinds without an editor frame follow.
ActionKindRow g_rows[] = {
    {kActionBranch, kKindBranch, IDR_BRANCH_ACTION, kActionWindow, "Branch Action\nBranch", kFlow,
     "BR", 24, 52, kGeneral, false, E},
    {kActionSearch, kKindSearch, IDR_SEARCH_ACTION, kActionWindow, "Search Action\nSearch",
     kDataAccess, "S", 0, 2, kDatabase, false, R | N | E | P | F5 | F6, kStatement},
    {kActionDelete, kKindDelete, IDR_DELETE_ACTION, kActionWindow, "Delete Action\nDelete",
     kDataAccess, "D", 3, 8, kDatabase, false, R | E | P | F6, kStatement},
    {kActionInsert, kKindInsert, IDR_INSERT_ACTION, kActionWindow, "Insert Action\nInsert",
     kDataAccess, "I", 1, 4, kDatabase, false, R | E | P | F6, kStatement},
    {kActionUpdate, kKindUpdate, IDR_UPDATE_ACTION, kActionWindow, "Update Action\nUpdate",
     kDataAccess, "U", 2, 6, kDatabase, false, R | E | P | F6, kStatement},
    {kActionDirectDBMS, kKindDirectDBMS, IDR_DIRECT_DBMS_ACTION, kActionWindow,
     "Direct DBMS Action\nDirect DBMS", kDataAccess, "DB", 4, 10, kDatabase, false,
     R | N | E | P | F6, kStatement},
    {kActionExternal, kKindExternal, IDR_EXTERNAL_ACTION, kActionWindow,
     "External Action\nExternal", kCode, "EX", 12, 34, kGeneral, false, R | N | E | P},
    {kActionMail, kKindMail, IDR_MAIL_ACTION, kActionWindow, "Mail Action\nMail", kOutput, "", 9,
     22, kGeneral, false, R | E | P, DataSourceUse::kNone, PaletteMark::kEnvelope},
    {kActionSearchBuilder, kKindSearchBuilder, IDR_SEARCH_BUILDER, kSearchBuilder,
     "Search Builder\nSearch Builder", kBuilder, "SB", 26, 56, kDatabase, true, F5 | F6},
    {kActionNewRecordBuilder, kKindNewRecordBuilder, IDR_RECORD_BUILDER, kRecordBuilder,
     "New Record Builder\nNew Record Builder ", kBuilder, "RB", 27, 58, kDatabase, true, F5 | F6},
    {kActionScript, kKindScript, IDR_SCRIPT_ACTION, kActionWindow, "Script Action\nScript", kCode,
     "JS", 11, 32, kGeneral, false, R | N | E | P},
    // The main toolbar's strip has End Transaction's picture before Begin Transaction's.
    {kActionBeginTransaction, kKindBeginTransaction, IDR_BEGIN_TRANSACTION_ACTION, kActionWindow,
     "Begin Transaction Action\nBegin Transaction ", kDataAccess, "BT", 6, 12, kDatabase, false, E,
     kConnection},
    {kActionEndTransaction, kKindEndTransaction, IDR_END_TRANSACTION_ACTION, kActionWindow,
     "End Transaction Action\nEnd Transaction", kDataAccess, "ET", 5, 14, kGeneral, false, E},
    {kActionFile, kKindFile, IDR_FILE_ACTION, kActionWindow, "File Action\nFile", kOutput, "F", 10,
     24, kGeneral, false, E},
    {kActionWhile, kKindWhile, IDR_WHILE_ACTION, kActionWindow, "While Loop Action\nWhile Loop",
     kFlow, "WH", 20, 46, kGeneral, true, E},
    {kActionFor, kKindFor, IDR_FOR_ACTION, kActionWindow, "For Loop Action\nFor Loop", kFlow, "FR",
     21, 48, kGeneral, true, E},
    // If, Else If and Else share one editor and its frame.
    {kActionIf, kKindIf, IDR_CONDITION_ACTION, kActionWindow, "If Action\nIf", kFlow, "IF", 17, 40,
     kGeneral, true, E},
    {kActionElseIf, kKindElseIf, IDR_CONDITION_ACTION, kActionWindow, "Else If Action\nElse If",
     kFlow, "EI", 18, 42, kGeneral, true, E},
    {kActionElse, kKindElse, IDR_CONDITION_ACTION, kActionWindow, "Else Action\nElse", kFlow, "EL",
     19, 44, kGeneral, true, 0},
    {kActionAssign, kKindAssign, IDR_ASSIGN_ACTION, kActionWindow, "Assign Action\nAssign", kCode,
     "=", 15, 36, kGeneral, false, E},
    {kActionCallMethod, kKindCallMethod, IDR_CALL_METHOD_ACTION, kActionWindow,
     "Call Method Action\nCall Method", kCode, "()", 14, 62, kGeneral, false, R | E | P},
    {kActionCreateObject, kKindCreateObject, IDR_CREATE_OBJECT_ACTION, kActionWindow,
     "Create Object Instance Action\nCreate Object Instance", kCode, "O+", 13, 60, kGeneral, false,
     R | E | P},
    {kActionPresentation, kKindPresentation, IDR_PRESENTATION_ACTION, kActionWindow,
     "Presentation Action\nPresentation", kOutput, "P", 8, 0, kGeneral, false, E | P},
    {kActionObjectsLoop, kKindObjectsLoop, IDR_OBJECTS_LOOP_ACTION, kActionWindow,
     "Objects Loop Action\nObjects Loop", kFlow, "OL", 22, 0, kGeneral, true, E},
    // Results opens its Results HTML in the HTML window, not an editor.
    {kActionResults, kKindResults, IDR_HTML_WINDOW, kNone, "Results Action\nResults", kOutput, "R",
     7, 20, kGeneral, false, R | E | P},
    {kActionGroup, kKindGroup, 0, kNone, "Group Action\nGroup", kFlow, "{}", 16, 38, kGeneral, true,
     0},
    {kActionBreak, kKindBreak, 0, kNone, "Break Action\nBreak", kFlow, "BK", 23, 50, kGeneral,
     false, 0},
    {kActionReturn, kKindReturn, 0, kNone, "Return Action\nReturn", kFlow, "RT", 25, 54, kGeneral,
     false, 0},
};
// This checks the count alone; a type entered twice in place of another would still compile, and
// the look-ups would then find the first of the two. A new kind needs kActionKindCount raised
// together with its row.
static_assert(std::size(g_rows) == static_cast<size_t>(kActionKindCount), "one row per kind");

// Searches by type because a row's position says nothing about its type: Branch, type 25, stands
// first. Types such as -1 and 0 match no row and give null. The table is static, so a row's
// address stays valid for the whole run.
ActionKindRow* MutableRow(int actionType) {
    for (ActionKindRow& row : g_rows) {
        if (row.type == actionType)
            return &row;
    }
    return nullptr;
}

}  // namespace

// The span looks at the live table, not at a copy, so an editor class registered later shows
// through a span taken earlier.
std::span<const ActionKindRow> ActionKindRows() {
    return g_rows;
}

// Same search as MutableRow, but the row comes back const, which leaves RegisterActionEditorClass
// as the one function here that changes a row.
const ActionKindRow* FindActionKindRow(int actionType) {
    return MutableRow(actionType);
}

// No command is stored in the rows: each one is computed as the pointer tool's id plus the type,
// so If answers to ID_PALETTE_SELECT + 18. The pointer tool's own id would need type 0, which no
// row has, and gives null.
const ActionKindRow* FindActionKindRowByCommand(UINT command) {
    for (const ActionKindRow& row : g_rows) {
        if (row.PaletteCommand() == command)
            return &row;
    }
    return nullptr;
}

// The pages are a choice of the row and do not follow from the palette family: Begin Transaction
// has the database pages, End Transaction only the general one.
ActionPageSet ActionPageSetOf(int actionType) {
    const ActionKindRow* row = FindActionKindRow(actionType);
    return row != nullptr ? row->pages : ActionPageSet::kGeneral;
}

// Not derivable from the pages either: both builders have the database pages but leave this field
// at its default, kNone.
DataSourceUse DataSourceUseOf(int actionType) {
    const ActionKindRow* row = FindActionKindRow(actionType);
    return row != nullptr ? row->dataSource : DataSourceUse::kNone;
}

// A type without a row is ignored silently. The class is kept per row, so an editor shared by
// several kinds, as with If, Else If and Else, has to be registered once for each of their types.
void RegisterActionEditorClass(int actionType, CRuntimeClass* editor) {
    if (ActionKindRow* row = MutableRow(actionType))
        row->editor = editor;
}

}  // namespace corvane::editors
