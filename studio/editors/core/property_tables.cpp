/*
 * Tells, for each kind of action, where each of its text properties is displayed: which window,
 * which control and which grid column, or the reason there is no control. Constant row arrays are
 * assigned to kinds in kKindTables, and on first use JoinRows merges them with the common and
 * data-source rows into one table per kind. PropertyTableOf picks a kind's table, and the Find
 * functions search it by property id. File and method rows belong to no kind and are reached
 * through their own functions. All returned spans and pointers refer to static storage that is not
 * changed once built.
 */
#include "studio/editors/core/property_tables.h"

#include <algorithm>
#include <array>
#include <vector>

#include "model/assign_action.h"
#include "model/block_actions.h"
#include "model/direct_dbms_action.h"
#include "model/external_actions.h"
#include "model/file_action.h"
#include "model/java_action.h"
#include "model/jump_actions.h"
#include "model/loop_actions.h"
#include "model/mail_action.h"
#include "model/modify_actions.h"
#include "model/new_record_builder_action.h"
#include "model/object_actions.h"
#include "model/presentation_action.h"
#include "model/query_specification.h"
#include "model/script_action.h"
#include "model/search_action.h"
#include "model/search_builder_action.h"
#include "model/source_specification.h"
#include "storage/zelta_file.h"

namespace corvane::editors {

namespace {

namespace ctl = controls;
using Place = PropertyPlace;

// The helpers below fix the fields that go together, so a table line states only what varies. A
// row that names a control carries no reason text.
constexpr PropertyRow Edit(int32_t property, UINT control) {
    return {property, Place::kEditor, control, TextAccess::kEdit, 0, nullptr};
}
constexpr PropertyRow Combo(int32_t property, UINT control) {
    return {property, Place::kEditor, control, TextAccess::kComboEdit, 0, nullptr};
}
// The column counts from 0, so a grid's second column is written as 1.
constexpr PropertyRow Cell(int32_t property, UINT control, int column) {
    return {property, Place::kEditor, control, TextAccess::kGridCell, column, nullptr};
}
// A list row records no column of its own; the 0 is only a filler, and two properties may name the
// same list.
constexpr PropertyRow ListRow(int32_t property, UINT control) {
    return {property, Place::kEditor, control, TextAccess::kListRow, 0, nullptr};
}
// Control 0 and TextAccess::kNone mark a row with no control to read, and the text says where the
// property is found instead.
constexpr PropertyRow Html(int32_t property) {
    return {property, Place::kHtmlText,
            0,        TextAccess::kNone,
            0,        "an HTML text: its tab in the action's HTML window"};
}
// Placed in the properties window, so FindEditorRow answers null for such a property although
// FindPropertyRow finds it.
constexpr PropertyRow Shown(int32_t property, UINT control) {
    return {property, Place::kPropertiesWindow, control, TextAccess::kEdit, 0, nullptr};
}
// Still placed in the editor, so FindEditorRow does return this row. Callers have to check for
// control 0 or TextAccess::kNone before using the control, and can take the reason from the row.
constexpr PropertyRow Without(int32_t property, const char* reason) {
    return {property, Place::kEditor, 0, TextAccess::kNone, 0, reason};
}

using Q = TQuerySpecification;

// What every action has.
constexpr PropertyRow kCommonRows[] = {
    {Q::kPropertyName, Place::kTreeEntry, 0, TextAccess::kNone, 0,
     "the action's entry in the tree"},
    Shown(Q::kPropertyComments, ctl::ActionGeneralPage::kComments),
    Html(Q::kPropertyResults),
    Html(Q::kPropertyNoResults),
    Html(Q::kPropertyError),
};

using S = TSourceSpecification;
// Joined only into kinds whose dataSource flag is set. The password keeps a row without a control,
// so that a lookup yields its reason rather than null.
constexpr PropertyRow kDataSourceRows[] = {
    Shown(S::kPropertyDeploymentKind, ctl::DeploymentPage::kType),
    Shown(S::kPropertyDeploymentHost, ctl::DeploymentPage::kName),
    Shown(S::kPropertyDeploymentDBMS, ctl::DeploymentPage::kDatabase),
    Shown(S::kPropertyUserName, ctl::DeploymentPage::kUser),
    {S::kPropertyPassword, Place::kPropertiesWindow, 0, TextAccess::kNone, 0,
     "a secret: a find never shows it"},
};

using Z = TZeltaFile;
// Not part of any kind's table; FilePropertyRows is the way to these rows.
constexpr PropertyRow kFileRows[] = {
    Shown(Z::kPropertyTitle, ctl::FileGeneralPage::kTitle),
    Shown(Z::kPropertyAuthor, ctl::FileGeneralPage::kAuthor),
    Shown(Z::kPropertyRevision, ctl::FileGeneralPage::kVersion),
    Shown(Z::kPropertyComments, ctl::FileCommentsPage::kComments),
};

// A parameter's name and comments are the grid's second and fourth columns.
constexpr PropertyRow kMethodRows[] = {
    Shown(Z::kPropertyMethodComments, ctl::MethodPage::kComments),
    Edit(Z::kPropertyReturnValueName, ctl::MethodSignature::kVariable),
    Cell(Z::kPropertyParameterName, ctl::MethodSignature::kParameters, 1),
    Cell(Z::kPropertyParameterComments, ctl::MethodSignature::kParameters, 3),
};

using Search = TSearchSpecification;
// The criteria and having rows: the column (offered only when it is no catalogue column), the
// custom column, the operator, the value and its quote, the conjunction.
constexpr int kCriteriaFields = 6;
// Maps a field's offset to its grid column. Column 1 is left out, so every field after the first
// sits one further right: field 1 is in column 2 and field 5 in column 6. The criteria grid has no
// such gap, and there field and column are equal.
constexpr int kHavingColumns[kCriteriaFields] = {0, 2, 3, 4, 5, 6};

// Criteria and having properties are addressed as a first id plus an offset from 0 to 5, so the
// six ids of each group have to stay consecutive and in the order of the grid fields.
constexpr PropertyRow kSearchRows[] = {
    ListRow(Search::kPropertySelectedColumn, ctl::Selection::kColumns),
    ListRow(Search::kPropertyOrderColumn, ctl::Selection::kOrderBy),
    ListRow(Search::kPropertyGroupColumn, ctl::Selection::kGroupBy),
    Cell(Search::kPropertyCriteriaFirst + 0, ctl::Criteria::kGrid, 0),
    Cell(Search::kPropertyCriteriaFirst + 1, ctl::Criteria::kGrid, 1),
    Cell(Search::kPropertyCriteriaFirst + 2, ctl::Criteria::kGrid, 2),
    Cell(Search::kPropertyCriteriaFirst + 3, ctl::Criteria::kGrid, 3),
    Cell(Search::kPropertyCriteriaFirst + 4, ctl::Criteria::kGrid, 4),
    Cell(Search::kPropertyCriteriaFirst + 5, ctl::Criteria::kGrid, 5),
    Cell(Search::kPropertyHavingFirst + 0, ctl::Selection::kCriteriaGrid, kHavingColumns[0]),
    Cell(Search::kPropertyHavingFirst + 1, ctl::Selection::kCriteriaGrid, kHavingColumns[1]),
    Cell(Search::kPropertyHavingFirst + 2, ctl::Selection::kCriteriaGrid, kHavingColumns[2]),
    Cell(Search::kPropertyHavingFirst + 3, ctl::Selection::kCriteriaGrid, kHavingColumns[3]),
    Cell(Search::kPropertyHavingFirst + 4, ctl::Selection::kCriteriaGrid, kHavingColumns[4]),
    Cell(Search::kPropertyHavingFirst + 5, ctl::Selection::kCriteriaGrid, kHavingColumns[5]),
    Edit(Search::kPropertyMaxRows, ctl::RowLimits::kLimit),
    Edit(Search::kPropertyStartRow, ctl::RowLimits::kStartRow),
    Edit(Search::kPropertyResultSetName, ctl::Output::kName),
};

// Delete, Insert and Update share the search's walk; their table editors show only the criteria
// (Delete and Update) and the values (Insert and Update).
constexpr const char* kNotInTableEditor = "the table editor does not show it";
// Covers the properties of kSearchRows except the six criteria fields, which differ by kind and
// are added as a separate part. These 12 rows and 6 criteria rows together answer for the same 18
// properties as the search table, so a property added there needs a row here too.
constexpr PropertyRow kSearchOnlyRows[] = {
    Without(Search::kPropertySelectedColumn, kNotInTableEditor),
    Without(Search::kPropertyOrderColumn, kNotInTableEditor),
    Without(Search::kPropertyGroupColumn, kNotInTableEditor),
    Without(Search::kPropertyHavingFirst + 0, kNotInTableEditor),
    Without(Search::kPropertyHavingFirst + 1, kNotInTableEditor),
    Without(Search::kPropertyHavingFirst + 2, kNotInTableEditor),
    Without(Search::kPropertyHavingFirst + 3, kNotInTableEditor),
    Without(Search::kPropertyHavingFirst + 4, kNotInTableEditor),
    Without(Search::kPropertyHavingFirst + 5, kNotInTableEditor),
    Without(Search::kPropertyMaxRows, kNotInTableEditor),
    Without(Search::kPropertyStartRow, kNotInTableEditor),
    Without(Search::kPropertyResultSetName, kNotInTableEditor),
};

// Builds the six criteria rows for whichever grid is passed, since Delete and Update use different
// controls with the same layout. Field 4, for example, becomes the property kPropertyCriteriaFirst
// + 4 in column 4.
constexpr std::array<PropertyRow, kCriteriaFields> CriteriaRows(UINT grid) {
    std::array<PropertyRow, kCriteriaFields> rows{};
    for (int field = 0; field < kCriteriaFields; ++field)
        rows[size_t(field)] = Cell(Search::kPropertyCriteriaFirst + field, grid, field);
    return rows;
}
// The lambda is called on the spot, which allows a loop to fill a constexpr array. Each criteria
// property gets a row holding the reason, so a lookup for an insert does not come back null.
constexpr std::array<PropertyRow, kCriteriaFields> kNoCriteriaRows = [] {
    std::array<PropertyRow, kCriteriaFields> rows{};
    for (int field = 0; field < kCriteriaFields; ++field)
        rows[size_t(field)] =
            Without(Search::kPropertyCriteriaFirst + field, "an insert has no criteria");
    return rows;
}();

using Insert = TInsertSpecification;
// Name, value and quote take columns 0, 1 and 2 in whichever grid is passed, which lets Insert and
// Update share the layout.
constexpr std::array<PropertyRow, 3> ValueRows(UINT grid) {
    return {Cell(Insert::kPropertyValueName, grid, 0), Cell(Insert::kPropertyValue, grid, 1),
            Cell(Insert::kPropertyValueQuote, grid, 2)};
}

// These arrays need to be named constants at namespace scope: kKindTables keeps only spans of
// them, and a span of a temporary array would dangle.
constexpr auto kDeleteCriteriaRows = CriteriaRows(ctl::DeleteAction::kGrid);
constexpr auto kUpdateCriteriaRows = CriteriaRows(ctl::UpdateAction::kCriteriaGrid);
constexpr auto kInsertValueRows = ValueRows(ctl::InsertAction::kGrid);
constexpr auto kUpdateValueRows = ValueRows(ctl::UpdateAction::kValueGrid);

using Custom = TCustomSpecification;
// The row-limit and output controls are the ones the search table names, but the property ids come
// from TCustomSpecification, so the rows cannot be shared with it.
constexpr PropertyRow kDirectDbmsRows[] = {
    Edit(Custom::kPropertyCustomSQL, ctl::SqlText::kSql),
    Edit(Custom::kPropertyMaxRows, ctl::RowLimits::kLimit),
    Edit(Custom::kPropertyStartRow, ctl::RowLimits::kStartRow),
    Edit(Custom::kPropertyResultSetName, ctl::Output::kName),
};

using Pres = TPresentationSpecification;
constexpr PropertyRow kPresentationRows[] = {
    Combo(Pres::kPropertyPagePath, ctl::Presentation::kPages),
    Edit(Pres::kPropertyServerPath, ctl::Presentation::kServerPath),
};

using Mail = TEmailSpecification;
// Attachments are the one mail property shown in a grid, and only its first column is mapped.
constexpr PropertyRow kMailRows[] = {
    Edit(Mail::kPropertyFrom, ctl::Mail::kFrom),
    Edit(Mail::kPropertyTo, ctl::Mail::kTo),
    Edit(Mail::kPropertyCC, ctl::Mail::kCc),
    Edit(Mail::kPropertyBCC, ctl::Mail::kBcc),
    Edit(Mail::kPropertySubject, ctl::Mail::kSubject),
    Combo(Mail::kPropertyContentType, ctl::Mail::kContentType),
    Combo(Mail::kPropertyCharacterSet, ctl::Mail::kCharacterSet),
    Edit(Mail::kPropertyWrap, ctl::Mail::kWrap),
    Edit(Mail::kPropertyCustomHeader, ctl::Mail::kHeaderLines),
    Cell(Mail::kPropertyAttachment, ctl::Mail::kAttachments, 0),
    Edit(Mail::kPropertyBody, ctl::Mail::kBody),
};

using File = TFileQuerySpecification;
constexpr PropertyRow kFileActionRows[] = {
    // Shown in the file-name edit, or split over the folder box's edit when that is visible.
    Edit(File::kPropertyPath, ctl::FileAction::kFileName),
    // Written data; read ranges are shown in the edit of the range kind.
    Edit(File::kPropertyData, ctl::FileAction::kData),
    Edit(File::kPropertyMacFileType, ctl::FileAction::kMacType),
    Edit(File::kPropertyMacFileCreator, ctl::FileAction::kMacCreator),
    Edit(File::kPropertyVariable, ctl::FileAction::kVariable),
    Edit(File::kPropertyFilenameVariable, ctl::FileAction::kNameVariable),
};

constexpr PropertyRow kScriptRows[] = {
    Edit(TScriptSpecification::kPropertyScript, ctl::Script::kScript),
};

using Ext = TExternalQuerySpecification;
constexpr const char* kAppleEvent = "an Apple event's texts have no editor here";
// Target and parameters share their property ids with kLibraryCallRows, but the target is shown in
// a different control. The two event properties have reason rows here only; for a library call a
// lookup of either finds nothing in that kind's own rows.
constexpr PropertyRow kCommandLineRows[] = {
    Edit(Ext::kPropertyTarget, ctl::External::kCommand),
    Without(Ext::kPropertyEventClass, kAppleEvent),
    Without(Ext::kPropertyEventCode, kAppleEvent),
    Cell(Ext::kPropertyParameterFirst, ctl::External::kGrid, 0),
    Cell(Ext::kPropertyParameterSecond, ctl::External::kGrid, 1),
};
constexpr PropertyRow kLibraryCallRows[] = {
    Edit(Ext::kPropertyTarget, ctl::External::kDll),
    Cell(Ext::kPropertyParameterFirst, ctl::External::kGrid, 0),
    Cell(Ext::kPropertyParameterSecond, ctl::External::kGrid, 1),
};

using Java = TJavaQuerySpecification;
// Java calls reuse the control ids of the external action's editor. The argument is in the grid's
// second column, whereas the first parameter property of an external call is in the first.
constexpr PropertyRow kJavaRows[] = {
    Edit(Java::kPropertyHost, ctl::External::kServer),
    Edit(Java::kPropertyPort, ctl::External::kPort),
    Edit(Java::kPropertyClassName, ctl::External::kPath),
    Cell(Java::kPropertyArgument, ctl::External::kGrid, 1),
};

using Create = TCreateObjectSpecification;
// User name and password get rows without a control, so a lookup can explain why there is nothing
// to point at.
constexpr PropertyRow kCreateObjectRows[] = {
    Combo(Create::kPropertyInstanceScope, ctl::CreateObject::kScope),
    Combo(Create::kPropertyInstanceName, ctl::CreateObject::kName),
    Edit(Create::kPropertyInitString, ctl::CreateObject::kInitString),
    Without(Create::kPropertyUserName, "the credentials are set in a dialog of their own"),
    Without(Create::kPropertyPassword, "a secret: a find never shows it"),
    Edit(Create::kPropertyExpiry, ctl::CreateObject::kExpiry),
};

using Call = TCallMethodSpecification;
// Parameter scope and value name the same list control, so the control id alone does not tell them
// apart; the property id has to be kept with it.
constexpr PropertyRow kCallMethodRows[] = {
    Combo(Call::kPropertyInstanceScope, ctl::CallMethod::kObjectScope),
    Combo(Call::kPropertyInstanceName, ctl::CallMethod::kObjectName),
    Combo(Call::kPropertyResultScope, ctl::CallMethod::kResultScope),
    Combo(Call::kPropertyResultName, ctl::CallMethod::kResultName),
    ListRow(Call::kPropertyParameterScope, ctl::CallMethod::kParameters),
    ListRow(Call::kPropertyParameterValue, ctl::CallMethod::kParameters),
};

using Assign = TAssignSpecification;
constexpr PropertyRow kAssignRows[] = {
    Cell(Assign::kPropertyScope, ctl::Assign::kGrid, 0),
    Cell(Assign::kPropertyItemName, ctl::Assign::kGrid, 1),
    Cell(Assign::kPropertyValue, ctl::Assign::kGrid, 2),
};

using Cond = TConditionAction;
// Serves both If and ElseIf. While has the same properties but its own control ids, hence the
// parallel table below; a property added to one needs adding to the other.
constexpr PropertyRow kIfRows[] = {
    Cell(Cond::kPropertyConjunction, ctl::IfElse::kGrid, 0),
    Cell(Cond::kPropertyExpLeft, ctl::IfElse::kGrid, 1),
    Cell(Cond::kPropertyOperator, ctl::IfElse::kGrid, 2),
    Cell(Cond::kPropertyExpRight, ctl::IfElse::kGrid, 3),
    Edit(Cond::kPropertyExpression, ctl::IfElse::kExpression),
};
constexpr PropertyRow kWhileRows[] = {
    Cell(Cond::kPropertyConjunction, ctl::WhileLoop::kGrid, 0),
    Cell(Cond::kPropertyExpLeft, ctl::WhileLoop::kGrid, 1),
    Cell(Cond::kPropertyOperator, ctl::WhileLoop::kGrid, 2),
    Cell(Cond::kPropertyExpRight, ctl::WhileLoop::kGrid, 3),
    Edit(Cond::kPropertyExpression, ctl::WhileLoop::kExpression),
};

using For = TForSpecification;
constexpr PropertyRow kForRows[] = {
    Edit(For::kPropertyLoopVariable, ctl::ForLoop::kVariable),
    Edit(For::kPropertyStart, ctl::ForLoop::kStart),
    Edit(For::kPropertyStop, ctl::ForLoop::kStop),
    Edit(For::kPropertyIncrement, ctl::ForLoop::kIncrement),
};

using Objects = TObjectsLoopSpecification;
// Scopes are read through combo boxes while names and bounds are plain edits, so the access kind
// differs within a single editor.
constexpr PropertyRow kObjectsLoopRows[] = {
    Combo(Objects::kPropertyObjectScope, ctl::ObjectsLoop::kObjectScope),
    Edit(Objects::kPropertyObjectName, ctl::ObjectsLoop::kObjectName),
    Combo(Objects::kPropertyItemScope, ctl::ObjectsLoop::kItemScope),
    Edit(Objects::kPropertyItemName, ctl::ObjectsLoop::kItemName),
    Edit(Objects::kPropertyStart, ctl::ObjectsLoop::kStart),
    Edit(Objects::kPropertyStop, ctl::ObjectsLoop::kStop),
};

constexpr PropertyRow kBranchRows[] = {
    Edit(TBranchSpecification::kPropertyDocumentName, ctl::Branch::kServerPath),
};

using Group = TSearchGroupSpecification;
// One control id can stand for several properties here: kTitle serves the search, list and detail
// titles, and kImage and kDecimals each serve both list and detail. Going from control back to
// property is therefore ambiguous.
constexpr PropertyRow kSearchBuilderRows[] = {
    Html(Group::kPropertySearchHeader),
    Html(Group::kPropertySearchFooter),
    Html(Group::kPropertyNoResults),
    Edit(Group::kPropertySearchTitle, ctl::BuilderPage::kTitle),
    Html(Group::kPropertyListHeader),
    Html(Group::kPropertyListFooter),
    Without(Group::kPropertyListSpare, "always empty"),
    Edit(Group::kPropertyListTitle, ctl::BuilderPage::kTitle),
    Edit(Group::kPropertyListImagePath, ctl::BuilderPage::kImage),
    Edit(Group::kPropertyListDecimals, ctl::BuilderPage::kDecimals),
    Edit(Group::kPropertyMaxRows, ctl::BuilderPage::kLimit),
    Html(Group::kPropertyDetailsHeader),
    Html(Group::kPropertyDetailsFooter),
    Html(Group::kPropertyDeleteResponse),
    Html(Group::kPropertyUpdateResponse),
    Edit(Group::kPropertyDetailTitle, ctl::BuilderPage::kTitle),
    Edit(Group::kPropertyDetailImagePath, ctl::BuilderPage::kImage),
    Edit(Group::kPropertyDetailDecimals, ctl::BuilderPage::kDecimals),
};

using Records = TInsertGroupSpecification;
constexpr PropertyRow kRecordBuilderRows[] = {
    Edit(Records::kPropertyColumnTitle, ctl::RecordBuilder::kTitle),
    Html(Records::kPropertyHeader),
    Html(Records::kPropertyFooter),
    Html(Records::kPropertyResponse),
};

// A kind's own rows in parts: its data-source rows when it is a database action, then the rest.
struct KindTable {
    // The key PropertyTableOf searches by; the first entry with a matching kind wins, so each kind
    // should be listed once.
    ActionKind kind;
    bool dataSource;
    // The parts are joined in the order first, second, third. They are views that own nothing, so
    // the arrays behind them must have static storage; parts not given stay empty and add no rows.
    std::span<const PropertyRow> first;
    std::span<const PropertyRow> second = {};
    std::span<const PropertyRow> third = {};
};

// The order here becomes the order of KindsWithPropertyTables and the index into the joined
// tables. The transaction kinds have an empty first part, so their tables hold just the 5 common
// and 5 data-source rows.
constexpr KindTable kKindTables[] = {
    {kKindSearch, true, kSearchRows},
    {kKindDelete, true, kSearchOnlyRows, kDeleteCriteriaRows},
    {kKindInsert, true, kSearchOnlyRows, kNoCriteriaRows, kInsertValueRows},
    {kKindUpdate, true, kSearchOnlyRows, kUpdateCriteriaRows, kUpdateValueRows},
    {kKindDirectDBMS, true, kDirectDbmsRows},
    {kKindBeginTransaction, true, {}},
    {kKindEndTransaction, true, {}},
    {kKindPresentation, false, kPresentationRows},
    {kKindMail, false, kMailRows},
    {kKindFile, false, kFileActionRows},
    {kKindScript, false, kScriptRows},
    {kKindExternal, false, kCommandLineRows},
    {kKindExternalDLL, false, kLibraryCallRows},
    {kKindJava, false, kJavaRows},
    {kKindCreateObject, false, kCreateObjectRows},
    {kKindCallMethod, false, kCallMethodRows},
    {kKindAssign, false, kAssignRows},
    {kKindIf, false, kIfRows},
    {kKindElseIf, false, kIfRows},
    {kKindWhile, false, kWhileRows},
    {kKindFor, false, kForRows},
    {kKindObjectsLoop, false, kObjectsLoopRows},
    {kKindBranch, false, kBranchRows},
    {kKindSearchBuilder, true, kSearchBuilderRows},
    {kKindNewRecordBuilder, true, kRecordBuilderRows},
};

// Copies the parts into one contiguous vector so that a kind can be handed out as a single span.
// For Insert that is 5 common, 5 data-source, 12 search-only, 6 criteria and 3 value rows, 31 in
// all. A null table yields the common rows alone.
std::vector<PropertyRow> JoinRows(const KindTable* table) {
    std::vector<PropertyRow> rows(std::begin(kCommonRows), std::end(kCommonRows));
    if (table == nullptr)
        return rows;
    if (table->dataSource)
        rows.insert(rows.end(), std::begin(kDataSourceRows), std::end(kDataSourceRows));
    rows.insert(rows.end(), table->first.begin(), table->first.end());
    rows.insert(rows.end(), table->second.begin(), table->second.end());
    rows.insert(rows.end(), table->third.begin(), table->third.end());
    return rows;
}

// The joined rows of every kind, made once; the last entry serves every other kind.
struct JoinedTables {
    // Runs parallel to kinds, with one extra entry at the end: rows[i] belongs to kinds[i], and
    // the extra one has no kind.
    std::vector<std::vector<PropertyRow>> rows;
    std::vector<ActionKind> kinds;
    JoinedTables() {
        for (const KindTable& table : kKindTables) {
            rows.push_back(JoinRows(&table));
            kinds.push_back(table.kind);
        }
        // Must be added after the loop and without a matching kind, because PropertyTableOf relies
        // on its index being equal to kinds.size().
        rows.push_back(JoinRows(nullptr));
    }
};

// The local static is built on the first call, and the language makes that initialization safe
// when several threads arrive at once. It is const and lives until the program ends, so spans into
// its vectors stay valid between calls.
const JoinedTables& Joined() {
    static const JoinedTables tables;
    return tables;
}

}  // namespace

std::span<const PropertyRow> PropertyTableOf(ActionKind kind) {
    const JoinedTables& tables = Joined();
    // An unlisted kind makes find return end, whose distance from begin is kinds.size(). With 25
    // listed kinds that is index 25, the fallback table of common rows, so no separate test is
    // needed.
    const auto at = std::find(tables.kinds.begin(), tables.kinds.end(), kind);
    return tables.rows[size_t(at - tables.kinds.begin())];
}

// Scans from the front and returns the first match, so common rows win over a kind's own rows if
// ids ever coincide. The pointer refers into the caller's span and is valid only as long as the
// storage behind it.
const PropertyRow* FindRow(std::span<const PropertyRow> rows, int32_t property) {
    const auto at = std::find_if(rows.begin(), rows.end(), [property](const PropertyRow& row) {
        return row.property == property;
    });
    return at == rows.end() ? nullptr : &*at;
}

// For a kind without a table of its own this still finds the common properties, such as the name
// and comments.
const PropertyRow* FindPropertyRow(ActionKind kind, int32_t property) {
    return FindRow(PropertyTableOf(kind), property);
}

const PropertyRow* FindEditorRow(ActionKind kind, int32_t property) {
    const PropertyRow* row = FindPropertyRow(kind, property);
    // Rows of the tree, the properties window and the HTML window are turned into null, the same
    // answer as for an unknown property. An action's comments therefore give null, while a Create
    // Object password gives its row without a control.
    return row != nullptr && row->place == PropertyPlace::kEditor ? row : nullptr;
}

// These rows already begin every table from PropertyTableOf, so a caller that walks both would
// meet them twice.
std::span<const PropertyRow> CommonPropertyRows() {
    return kCommonRows;
}

std::span<const PropertyRow> DataSourcePropertyRows() {
    return kDataSourceRows;
}

std::span<const PropertyRow> FilePropertyRows() {
    return kFileRows;
}

std::span<const PropertyRow> MethodPropertyRows() {
    return kMethodRows;
}

// Lists the kinds in kKindTables order and leaves out the fallback entry, which has no kind to
// report.
std::span<const ActionKind> KindsWithPropertyTables() {
    return Joined().kinds;
}

}  // namespace corvane::editors
