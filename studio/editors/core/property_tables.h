#pragma once
// One table per action kind of the texts the model's property walk (NextPropertyId) offers to a
// find: for each property id, where a match in it is shown, the control that holds it (in the
// kind's editor, or on a page of the properties window) and how that control holds the text. A
// property without a control says why. The find dialog, the editors and the properties window
// read it; the editors' headers take the ids of those controls from `controls` below.
//
// Thread-safe (constant data).

#include <cstdint>
#include <span>

#include "model/action_kind.h"
#include "platform/win32/win_types.h"
#include "studio/editors/core/editor_places.h"

namespace corvane::editors {

// How a control holds a property's text.
enum class TextAccess {
    kNone,       // no control: the row's reason says why
    kEdit,       // an edit control; the match's range is its selection
    kComboEdit,  // the edit of a combo box (its child 1001)
    kGridCell,   // a cell of a grid: the match's item is the row, the row's column the column
    kListRow,    // a row of a list or tree: the match's item is the row
};

struct PropertyRow {
    int32_t property;
    PropertyPlace place;
    UINT control;  // 0 when none
    TextAccess access;
    int column;          // kGridCell: the grid's column
    const char* reason;  // why a row has no control
};

// The rows of an action kind, those every action has first; a kind the studio does not know has
// those alone.
std::span<const PropertyRow> PropertyTableOf(ActionKind kind);
// The kind's row of the property; null when the kind's walk never offers it.
const PropertyRow* FindPropertyRow(ActionKind kind, int32_t property);
// That row when the kind's editor shows the property; null otherwise.
const PropertyRow* FindEditorRow(ActionKind kind, int32_t property);
// The rows every action has (its name, comments and HTML).
std::span<const PropertyRow> CommonPropertyRows();
// The rows of the data-source texts every database action has (the Deployment DS page's).
std::span<const PropertyRow> DataSourcePropertyRows();
// The rows of an application file's own texts (its General and Comments pages).
std::span<const PropertyRow> FilePropertyRows();
// The rows of a class-file method's texts: its comments on the Method page, its signature in
// the method editor and the method-definition window.
std::span<const PropertyRow> MethodPropertyRows();
// The row of the property among the rows; null for none.
const PropertyRow* FindRow(std::span<const PropertyRow> rows, int32_t property);
// Every action kind that has rows of its own.
std::span<const ActionKind> KindsWithPropertyTables();

// The controls that show a property: their ids in the editors and pages that hold them.
namespace controls {

// The properties window's pages.
struct ActionGeneralPage {
    static constexpr UINT kComments = 1410;
};
struct DeploymentPage {
    static constexpr UINT kType = 1738;
    static constexpr UINT kName = 1739;
    static constexpr UINT kDatabase = 1734;
    static constexpr UINT kUser = 1743;
};
struct FileGeneralPage {
    static constexpr UINT kTitle = 1423;
    static constexpr UINT kAuthor = 1424;
    static constexpr UINT kVersion = 1425;
};
struct FileCommentsPage {
    static constexpr UINT kComments = 1410;
};
struct MethodPage {
    static constexpr UINT kComments = 1410;
};

// The editors.
struct ForLoop {
    static constexpr UINT kVariable = 1119;
    static constexpr UINT kStart = 1547;
    static constexpr UINT kStop = 1549;
    static constexpr UINT kIncrement = 1551;
};
struct ObjectsLoop {
    static constexpr UINT kObjectScope = 1815;
    static constexpr UINT kObjectName = 1819;
    static constexpr UINT kItemScope = 1816;
    static constexpr UINT kItemName = 1817;
    static constexpr UINT kStart = 1786;
    static constexpr UINT kStop = 1826;
};
struct Script {
    static constexpr UINT kScript = 1467;
};
struct Branch {
    static constexpr UINT kServerPath = 1488;
};
struct Presentation {
    static constexpr UINT kPages = 1468;
    static constexpr UINT kServerPath = 1488;
};
struct IfElse {
    static constexpr UINT kGrid = 1272;
    static constexpr UINT kExpression = 1566;
};
struct WhileLoop {
    static constexpr UINT kGrid = 1429;
    static constexpr UINT kExpression = 1545;
};
struct Assign {
    static constexpr UINT kGrid = 1429;
};
struct FileAction {
    static constexpr UINT kFileName = 1506;
    static constexpr UINT kData = 1521;
    static constexpr UINT kMacType = 1529;
    static constexpr UINT kMacCreator = 1530;
    static constexpr UINT kVariable = 1519;
    static constexpr UINT kNameVariable = 1531;
};
struct External {
    static constexpr UINT kGrid = 1310;
    static constexpr UINT kDll = 1366;
    static constexpr UINT kCommand = 1367;
    static constexpr UINT kServer = 1408;
    static constexpr UINT kPort = 1409;
    static constexpr UINT kPath = 1405;
};
struct CreateObject {
    static constexpr UINT kScope = 1708;
    static constexpr UINT kName = 1643;
    static constexpr UINT kInitString = 1818;
    static constexpr UINT kExpiry = 1644;
};
struct CallMethod {
    static constexpr UINT kObjectScope = 1708;
    static constexpr UINT kObjectName = 1643;
    static constexpr UINT kResultScope = 1710;
    static constexpr UINT kResultName = 1795;
    static constexpr UINT kParameters = 1712;
};
struct Mail {
    static constexpr UINT kFrom = 1434;
    static constexpr UINT kTo = 1435;
    static constexpr UINT kCc = 1436;
    static constexpr UINT kBcc = 1437;
    static constexpr UINT kSubject = 1438;
    static constexpr UINT kContentType = 1746;
    static constexpr UINT kCharacterSet = 1747;
    static constexpr UINT kWrap = 1748;
    static constexpr UINT kHeaderLines = 1790;
    static constexpr UINT kAttachments = 1755;
    static constexpr UINT kBody = 1756;
};
// The signature of a class-file method, in the method editor and the method-definition window.
struct MethodSignature {
    static constexpr UINT kVariable = 1793;
    static constexpr UINT kParameters = 1768;
};
// The pages of the Search and Direct DBMS editors and the table editors of Insert, Update and
// Delete.
struct Selection {
    static constexpr UINT kColumns = 1138;
    static constexpr UINT kOrderBy = 1139;
    static constexpr UINT kGroupBy = 1146;
    static constexpr UINT kCriteriaGrid = 1149;
};
struct Criteria {
    static constexpr UINT kGrid = 1132;
};
struct RowLimits {
    static constexpr UINT kLimit = 393;
    static constexpr UINT kStartRow = 394;
};
struct Output {
    static constexpr UINT kName = 1274;
};
struct SqlText {
    static constexpr UINT kSql = 1167;
};
struct DeleteAction {
    static constexpr UINT kGrid = 1160;
};
struct InsertAction {
    static constexpr UINT kGrid = 1287;
};
struct UpdateAction {
    static constexpr UINT kCriteriaGrid = 1162;
    static constexpr UINT kValueGrid = 1163;
};
// The builders.
struct BuilderPage {
    static constexpr UINT kTitle = 1015;
    static constexpr UINT kImage = 1631;
    static constexpr UINT kDecimals = 1635;
    static constexpr UINT kLimit = 1033;
};
struct RecordBuilder {
    static constexpr UINT kTitle = 1016;
};

}  // namespace controls

}  // namespace corvane::editors
