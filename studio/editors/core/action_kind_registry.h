#pragma once
// The studio's registry of action kinds: one row per kind of the Actions palette, holding all
// that the studio's windows know of the kind (the model kind a new action starts as, its editor
// frame, pictures, prompt and properties pages, the action commands it offers, and the editor's
// run-time class; its palette command follows from its type). The document templates, the
// palette, the toolbar, the tree images, the properties window and the action commands are made
// from these rows; a new action kind is one row here plus its editor's files.
//
// The rows are constant but for the editor class, which the widget library that owns the editor
// registers at start-up (before the application object starts; GUI thread only). Everything
// else is thread-safe.

#include <span>

#include "model/action_kind.h"
#include "platform/core/afx_object.h"
#include "platform/win32/win_defs.h"
#include "studio/editors/core/command_flags.h"
#include "studio/shell/core/command_ids.h"
#include "studio/shell/core/resource_ids.h"

namespace corvane::editors {

// Action types of the trees (the model's GetActionTypeOfKind numbers; -1 the file itself).
enum ActionType : int {
    kActionRoot = -1,
    kActionSearch = 1,
    kActionInsert = 2,
    kActionUpdate = 3,
    kActionDelete = 4,
    kActionDirectDBMS = 5,
    kActionBeginTransaction = 6,
    kActionEndTransaction = 7,
    kActionResults = 8,
    kActionPresentation = 9,
    kActionMail = 10,
    kActionFile = 11,
    kActionScript = 12,
    kActionExternal = 13,
    kActionCreateObject = 14,
    kActionCallMethod = 15,
    kActionAssign = 16,
    kActionGroup = 17,
    kActionIf = 18,
    kActionElseIf = 19,
    kActionElse = 20,
    kActionWhile = 21,
    kActionFor = 22,
    kActionObjectsLoop = 23,
    kActionBreak = 24,
    kActionBranch = 25,
    kActionReturn = 26,
    kActionSearchBuilder = 27,
    kActionNewRecordBuilder = 28,
};

// How many kinds the palette offers: types 1 to this.
constexpr int kActionKindCount = 28;

// The palette command of an action type: the pointer tool's plus the type.
constexpr UINT PaletteCommandOf(int actionType) {
    return ID_PALETTE_SELECT + static_cast<UINT>(actionType);
}
static_assert(PaletteCommandOf(kActionKindCount) <= ID_PALETTE_LAST_KIND,
              "every kind's palette command lies in the ids kept for them");

// What an editor of the kind opens in: nothing (the kind has nothing to edit, or Results, whose
// Results HTML is its editor), the actions' editor frame, or a builder's own frame.
enum class EditorFrameKind { kNone, kActionWindow, kSearchBuilder, kRecordBuilder };

// The colour family of a kind's palette picture.
enum class PaletteFamily { kDataAccess, kOutput, kCode, kFlow, kBuilder };

// What the family's badge of a palette picture shows: the kind's letters, or an envelope.
enum class PaletteMark { kLetters, kEnvelope };

// What the actions document lets one do with a selected action of the kind, as its six
// capability flags: edit its Results, No Results and Error HTML, push its results, and the fifth
// and sixth flags, which the document keeps for its callers.
enum ActionCapability : unsigned {
    kCanEditResultsHtml = 1,
    kCanEditNoResultsHtml = 2,
    kCanEditErrorHtml = 4,
    kCanPushResults = 8,
    kFifthCapability = 16,
    kSixthCapability = 32,
};

// What an action of the kind does with its data source: nothing; opens a connection to it (whose
// editor shows the data source); or runs a statement on it, which its editor shows too and the
// SQL query window can take.
enum class DataSourceUse { kNone, kConnection, kStatement };

// The properties window's pages of an action of the kind: the general page, or the general,
// development and deployment pages of an action that reaches a data source.
enum class ActionPageSet { kGeneral, kDatabase };

struct ActionKindRow {
    ActionType type;
    // The kind a new action of the type starts as (its name is the model's display name of the
    // type).
    ActionKind kind;
    // The editor frame's template (resource_ids.h); 0 for a kind without one.
    unsigned frameResource;
    EditorFrameKind frame;
    // The palette command's prompt ("status text\ntip") and picture: the family's badge with its
    // mark (the letters, unless the row says otherwise at its end), drawn in slot paletteIcon of
    // the kinds' pictures on the main toolbar's strip.
    const char* prompt;
    PaletteFamily family;
    const char* badge;
    int paletteIcon;
    // The picture of the kind's entries in the action trees' image strip; 0 for none.
    int treeImage;
    ActionPageSet pages;
    // Whether its entries take children.
    bool container;
    // The actions document's capability flags for a selected action of the kind (ActionCapability
    // bits); the first four are also the action commands an editor frame offers for it.
    unsigned capabilities;
    DataSourceUse dataSource = DataSourceUse::kNone;
    PaletteMark mark = PaletteMark::kLetters;
    // The view class that edits the kind, registered by the library that owns it; null while
    // none is (and always for a kind whose frame is kNone).
    CRuntimeClass* editor = nullptr;

    UINT PaletteCommand() const { return PaletteCommandOf(type); }
    ActionCommandFlags Commands() const {
        ActionCommandFlags flags;
        flags.resultsHtml = (capabilities & kCanEditResultsHtml) != 0;
        flags.noResultsHtml = (capabilities & kCanEditNoResultsHtml) != 0;
        flags.errorHtml = (capabilities & kCanEditErrorHtml) != 0;
        flags.push = (capabilities & kCanPushResults) != 0;
        return flags;
    }
};

// The rows, in the order the editors' templates are made (the shell's template list keeps it).
std::span<const ActionKindRow> ActionKindRows();
// The row of an action type; null for a type without one.
const ActionKindRow* FindActionKindRow(int actionType);
// The row of a palette command; null for any other id.
const ActionKindRow* FindActionKindRowByCommand(UINT command);

// The pages of an action type; the general page for a type without a row.
ActionPageSet ActionPageSetOf(int actionType);
// What an action of the type does with its data source; nothing for a type without a row.
DataSourceUse DataSourceUseOf(int actionType);

// Makes the class the editor of an action type; the library that owns the editor calls it from
// its registration. Safe to call again (the last class wins).
void RegisterActionEditorClass(int actionType, CRuntimeClass* editor);

}  // namespace corvane::editors
