/*
 * Two constant tables answer the questions about action kinds: one has a row for each kind, the
 * other lists the element names that stand for a kind. The lookups scan from the top and return
 * the first match, so the order of rows decides the answer wherever several rows share a value.
 * The remaining functions test a code against fixed sets, turn codes into text and back, and
 * handle criteria operators. Nothing here changes after start, so calls may come in any order.
 */
#include "model/action_kind.h"

#include <cstring>

#include "foundation/byte_order.h"

namespace {

// Each kind code appears in one row only, but action types repeat: 13 stands in the three external
// rows and 8 in 'null', 'cntr', the legacy nodes and 'glob'. Rows that share a type must also
// share the display name, because GetActionTypeDisplayName stops at the first of them. The
// initialisers follow the field order of TActionKindInfo.
constexpr TActionKindInfo kKinds[] = {
    {kKindSearch, "SearchAction", "TSearchSpecification", "TSourceSpecification", 672, 1, "Search",
     "[Search Action] "},
    {kKindInsert, "InsertAction", "TInsertSpecification", "TDeleteSpecification", 704, 2, "Insert",
     "[Insert Action] "},
    {kKindUpdate, "UpdateAction", "TUpdateSpecification", "TInsertSpecification", 704, 3, "Update",
     "[Update Action] "},
    {kKindDelete, "DeleteAction", "TDeleteSpecification", "TSearchSpecification", 676, 4, "Delete",
     "[Delete Action] "},
    {kKindDirectDBMS, "DirectDBMSAction", "TCustomSpecification", "TSourceSpecification", 452, 5,
     "Direct DBMS", "[Direct DBMS Action] "},
    {kKindBeginTransaction, "BeginTransactionAction", "TTransOpenSpecification",
     "TSourceSpecification", 380, 6, "Begin_Transaction", "[Open Transaction] "},
    {kKindEndTransaction, "EndTransactionAction", "TTransCloseSpecification",
     "TSourceSpecification", 376, 7, "End_Transaction", "[Close Transaction] "},
    {kKindResults, "ResultAction", "TNullSpecification", "TQuerySpecification", 168, 8, "Results",
     "[Results Action] "},
    {kKindPresentation, "PresentationAction", "TPresentationSpecification", "TQuerySpecification",
     204, 9, "Presentation", "[Presentation Action] "},
    {kKindMail, "MailAction", "TEmailSpecification", "TQuerySpecification", 404, 10, "Mail",
     "[Mail Action] "},
    {kKindFile, "FileAction", "TFileQuerySpecification", "TQuerySpecification", 168, 11, "File",
     "[File Action] "},
    {kKindScript, "ScriptAction", "TScriptSpecification", "TQuerySpecification", 208, 12, "Script",
     "[Script Action] "},
    // Written as AppleEventAction, CommandLineAction or ExternalDLLAction by its sub-kind.
    {kKindExternal, "CommandLineAction", "TUnixQuerySpecification", "TExternalQuerySpecification",
     224, 13, "External", "[External Action] "},
    {kKindExternalDLL, "ExternalDLLAction", "TNTQuerySpecification", "TExternalQuerySpecification",
     224, 13, "External", "[DLL External Action] "},
    {kKindJava, "JavaAction", "TJavaQuerySpecification", "TQuerySpecification", 168, 13, "External",
     "[Java External Action] "},
    {kKindCreateObject, "CreateObjectAction", "TCreateObjectSpecification", "TObjectSpecification",
     420, 14, "Create Object Instance", "[Create Object Action] "},
    {kKindCallMethod, "CallMethodAction", "TCallMethodSpecification", "TObjectSpecification", 436,
     15, "Call Method", "[Call Method Action] "},
    {kKindAssign, "AssignAction", "TAssignSpecification", "TQuerySpecification", 196, 16, "Assign",
     "[Assign Action] "},
    {kKindGroup, "GroupAction", "TGroupSpecification", "TQuerySpecification", 168, 17, "Group",
     "[Results Action] "},
    {kKindIf, "IfAction", "TIfSpecification", "TQuerySpecification", 216, 18, "If", "[If Action] "},
    {kKindElseIf, "ElseIfAction", "TElseifSpecification", "TIfSpecification", 216, 19, "Elseif",
     "[ElseIf Action] "},
    {kKindElse, "ElseAction", "TElseSpecification", "TQuerySpecification", 168, 20, "Else",
     "[Else Action] "},
    {kKindWhile, "WhileAction", "TWhileSpecification", "TQuerySpecification", 212, 21, "While Loop",
     "[While Loop Action] "},
    {kKindFor, "ForAction", "TForSpecification", "TQuerySpecification", 236, 22, "For Loop",
     "[For Loop Action] "},
    {kKindObjectsLoop, "ObjectsLoopAction", "TObjectsLoopSpecification", "TQuerySpecification", 264,
     23, "Objects Loop", "[Objects Loop Action] "},
    {kKindBreak, "BreakAction", "TBreakSpecification", "TQuerySpecification", 188, 24, "Break",
     "[Break Action] "},
    {kKindBranch, "BranchAction", "TBranchSpecification", "TQuerySpecification", 224, 25, "Branch",
     "[Branch Action] "},
    {kKindReturn, "ReturnAction", "TStopSpecification", "TQuerySpecification", 204, 26, "Return",
     "[Return Action] "},
    {kKindSearchBuilder, "SearchBuilderAction", "TSearchGroupSpecification", "TSourceSpecification",
     372, 27, "Search_Builder", "[Data Source] "},
    {kKindNewRecordBuilder, "NewRecordBuilderAction", "TInsertGroupSpecification",
     "TSourceSpecification", 372, 28, "New_Record_Builder", "[Data Source] "},
    {kKindContainer, "ContainerAction", "TContainerSpecification", "TQuerySpecification", 168, 8,
     "Results", "[Results Action] "},
    {kKindGoto, "ResultAction", "TControlFlowSpecification", "TQuerySpecification", 572, 8,
     "Results", "[Results Action] "},
    {kKindBranchTrue, "ResultAction", "TBranchTrueSpecification", "TControlFlowSpecification", 572,
     8, "Results", "[Results Action] "},
    {kKindBranchFalse, "ResultAction", "TBranchFalseSpecification", "TControlFlowSpecification",
     572, 8, "Results", "[Results Action] "},
    {kKindGlobals, nullptr, "TQuerySpecification", nullptr, 168, 8, "Results", "[Results Action] "},
};

// Computed from the array, so a new row is counted without a second edit.
constexpr uint32_t kKindCount = sizeof kKinds / sizeof kKinds[0];

// Element names that choose a kind when an element carries no usable Sig.
struct ElementKind {
    // Compared whole and with case, so "searchaction" does not match "SearchAction".
    const char* name;
    ActionKind kind;
};

// Kept apart from kKinds because a row there has one element name, while 'aevt' answers to both
// AppleEventAction and CommandLineAction. ResultAction stands here once, for 'null', although the
// legacy rows of kKinds carry it too: a legacy node written under that name comes back as 'null'
// when only the name is known. ContainerAction has no entry and ends at the fallback.
constexpr ElementKind kElementKinds[] = {
    {"SearchAction", kKindSearch},
    {"InsertAction", kKindInsert},
    {"UpdateAction", kKindUpdate},
    {"DeleteAction", kKindDelete},
    {"DirectDBMSAction", kKindDirectDBMS},
    {"BeginTransactionAction", kKindBeginTransaction},
    {"EndTransactionAction", kKindEndTransaction},
    {"ResultAction", kKindResults},
    {"PresentationAction", kKindPresentation},
    {"MailAction", kKindMail},
    {"FileAction", kKindFile},
    {"ScriptAction", kKindScript},
    {"AppleEventAction", kKindExternal},
    {"CommandLineAction", kKindExternal},
    {"ExternalDLLAction", kKindExternalDLL},
    {"JavaAction", kKindJava},
    {"CreateObjectAction", kKindCreateObject},
    {"CallMethodAction", kKindCallMethod},
    {"AssignAction", kKindAssign},
    {"GroupAction", kKindGroup},
    {"IfAction", kKindIf},
    {"ElseIfAction", kKindElseIf},
    {"ElseAction", kKindElse},
    {"WhileAction", kKindWhile},
    {"ForAction", kKindFor},
    {"ObjectsLoopAction", kKindObjectsLoop},
    {"BreakAction", kKindBreak},
    {"BranchAction", kKindBranch},
    {"ReturnAction", kKindReturn},
    {"SearchBuilderAction", kKindSearchBuilder},
    {"NewRecordBuilderAction", kKindNewRecordBuilder},
};

}  // namespace

// The rows are static, so the pointer stays valid for the whole run and must not be freed. A
// caller that does not need the number of rows may pass null for count.
const TActionKindInfo* GetActionKindTable(uint32_t* count) {
    if (count != nullptr)
        *count = kKindCount;
    return kKinds;
}

const TActionKindInfo* FindActionKind(ActionKind kind) {
    // The loop variable must stay a reference: the address returned is that of the table row, and
    // the address of a copy would dangle.
    for (const TActionKindInfo& info : kKinds) {
        if (info.kind == kind)
            return &info;
    }
    return nullptr;
}

ActionKind KindFromElementName(const std::string& name) {
    for (const ElementKind& entry : kElementKinds) {
        if (name == entry.name)
            return entry.kind;
    }
    // An empty name ends here as well, so the caller gets a usable kind in every case.
    return kKindResults;
}

// The result lies between 1 and 28 for any input, so it can go straight to
// GetActionTypeDisplayName. For example 'jvvt' gives 13 from its row, and a code of 0 matches no
// row and gives 8.
int32_t GetActionTypeOfKind(ActionKind kind) {
    // Only the visible kinds have a type of their own; containers and legacy nodes show as
    // Results.
    for (const TActionKindInfo& info : kKinds) {
        if (info.kind == kind)
            return info.actionType;
    }
    return 8;
}

const char* GetActionTypeDisplayName(int32_t actionType) {
    for (const TActionKindInfo& info : kKinds) {
        if (info.actionType == actionType)
            return info.displayName;
    }
    // Reached for numbers such as 0 or 29; test for null before using the result as a string.
    return nullptr;
}

// The list cannot be replaced by a test on the table's base class: 'endt' has the base
// TSourceSpecification too but is not a member here.
bool IsDataSourceActionKind(ActionKind kind) {
    return kind == kKindInsert || kind == kKindDelete || kind == kKindBeginTransaction ||
           kind == kKindDirectDBMS || kind == kKindNewRecordBuilder || kind == kKindSearchBuilder ||
           kind == kKindSearch || kind == kKindUpdate;
}

// A subset of the data source kinds; 'dele' belongs to that set but not to this one.
bool IsColumnActionKind(ActionKind kind) {
    return kind == kKindInsert || kind == kKindSearch || kind == kKindUpdate;
}

// These are exactly the kinds whose rows carry action type 13.
bool IsExternalActionKind(ActionKind kind) {
    return kind == kKindExternalDLL || kind == kKindExternal || kind == kKindJava;
}

std::string KindToString(ActionKind kind) {
    char code[4];
    PutBigEndian32(code, kind);
    // The explicit length keeps blanks and zero bytes, so the result has four characters even for
    // code 0.
    return std::string(code, 4);
}

// Characters after the fourth are ignored, so "srchx" gives 'srch'. The code is not looked up in
// the table; use FindActionKind to learn whether it is known.
ActionKind KindFromString(const std::string& text) {
    if (text.size() < 4)
        return 0;
    return GetBigEndian32(text.data());
}

// The position in kCodes is the old number less one: 3 reads index 2 and gives 'gthn'. Since a
// four-character code is far above 11, a value already upgraded passes through unchanged and a
// second call does no harm.
uint32_t UpgradeOperatorCode(uint32_t number) {
    static constexpr uint32_t kCodes[] = {
        kOperatorEqual,          kOperatorNotEqual,    kOperatorGreater,   kOperatorLess,
        kOperatorGreaterOrEqual, kOperatorLessOrEqual, kOperatorContains,  kOperatorStartsWith,
        kOperatorEndsWith,       kOperatorIsNull,      kOperatorIsNotNull,
    };
    // The lower bound matters because number is unsigned: for 0, number - 1 would wrap to a huge
    // index.
    if (number >= 1 && number <= sizeof kCodes / sizeof kCodes[0])
        return kCodes[number - 1];
    return number;
}

// Expects a four-character code; an old number such as 1 matches no case and gives an empty text
// unless UpgradeOperatorCode has converted it first.
CText& OperatorSymbol(CText& out, uint32_t code) {
    const char* symbol = "";
    switch (code) {
        case kOperatorEqual:
            symbol = "=";
            break;
        case kOperatorNotEqual:
            symbol = "!=";
            break;
        case kOperatorLess:
            symbol = "<";
            break;
        case kOperatorLessOrEqual:
            symbol = "<=";
            break;
        case kOperatorGreater:
            symbol = ">";
            break;
        case kOperatorGreaterOrEqual:
            symbol = ">=";
            break;
        default:
            break;
    }
    // Runs for unmatched codes too, so out does not keep an earlier symbol.
    out.AssignString(symbol);
    return out;
}
