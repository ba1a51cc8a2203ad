#pragma once
// Action kinds: the four-character codes that choose an action's class, and the table that maps
// each code to its XML element, class, record size, action-type number and trace label.
//
// A kind is held as a 32-bit integer whose bytes, most significant first, spell the code
// ('srch' is 0x73726368); a code held in a text is simply its four characters.
//
// Everything here is constant data and pure functions: thread-safe.

#include <cstdint>
#include <string>

#include "foundation/text.h"

using ActionKind = uint32_t;

// The code of a four-character literal: MakeKind("srch") == 0x73726368.
constexpr ActionKind MakeKind(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Action kinds.
constexpr ActionKind kKindSearch = MakeKind("srch");
constexpr ActionKind kKindInsert = MakeKind("insr");
constexpr ActionKind kKindUpdate = MakeKind("updt");
constexpr ActionKind kKindDelete = MakeKind("dele");
constexpr ActionKind kKindDirectDBMS = MakeKind("cust");
constexpr ActionKind kKindBeginTransaction = MakeKind("bgnt");
constexpr ActionKind kKindEndTransaction = MakeKind("endt");
constexpr ActionKind kKindResults = MakeKind("null");
constexpr ActionKind kKindPresentation = MakeKind("pres");
constexpr ActionKind kKindMail = MakeKind("mail");
constexpr ActionKind kKindFile = MakeKind("flvt");
constexpr ActionKind kKindScript = MakeKind("scrp");
constexpr ActionKind kKindExternal = MakeKind("aevt");
constexpr ActionKind kKindExternalDLL = MakeKind("adll");
constexpr ActionKind kKindJava = MakeKind("jvvt");
constexpr ActionKind kKindCreateObject = MakeKind("cobj");
constexpr ActionKind kKindCallMethod = MakeKind("calm");
constexpr ActionKind kKindAssign = MakeKind("asgn");
constexpr ActionKind kKindGroup = MakeKind("grop");
constexpr ActionKind kKindIf = MakeKind("if  ");
constexpr ActionKind kKindElseIf = MakeKind("elif");
constexpr ActionKind kKindElse = MakeKind("else");
constexpr ActionKind kKindWhile = MakeKind("whil");
constexpr ActionKind kKindFor = MakeKind("forl");
constexpr ActionKind kKindObjectsLoop = MakeKind("oblp");
constexpr ActionKind kKindBreak = MakeKind("brek");
constexpr ActionKind kKindBranch = MakeKind("bran");
constexpr ActionKind kKindReturn = MakeKind("stop");
constexpr ActionKind kKindSearchBuilder = MakeKind("sgrp");
constexpr ActionKind kKindNewRecordBuilder = MakeKind("igrp");
constexpr ActionKind kKindContainer = MakeKind("cntr");
constexpr ActionKind kKindGoto = MakeKind("goto");
constexpr ActionKind kKindBranchTrue = MakeKind("brtr");
constexpr ActionKind kKindBranchFalse = MakeKind("brfa");
constexpr ActionKind kKindGlobals = MakeKind("glob");

// One row of the kind table.
struct TActionKindInfo {
    ActionKind kind;
    // Element of the XML form; "ResultAction" for the legacy nodes, "ContainerAction" for
    // containers (which files never hold), null for 'glob' (older chunk files only).
    const char* elementName;
    const char* className;
    const char* baseClassName;
    // The record size word a new action of the kind starts with (TQuerySpecification::SetKind).
    uint32_t recordSize;
    // Action-type number 1 to 28.
    int32_t actionType;
    // Display name of the action type.
    const char* displayName;
    // Prefix that GetTraceLabel gives.
    const char* tracePrefix;
};

// The rows of every kind, in the order of the action-type numbers, then containers, the legacy
// nodes and 'glob'.
const TActionKindInfo* GetActionKindTable(uint32_t* count);
// The row of a kind; null for a code the table does not know.
const TActionKindInfo* FindActionKind(ActionKind kind);

// The kind an element name stands for (the External action's three names and every name of the
// table; "ExternalDLLAction" gives 'adll'); 'null' for an unknown name and for containers.
ActionKind KindFromElementName(const std::string& name);

// The action-type number of a kind: 'srch' 1 ... 'igrp' 28; the external kinds share 13; any
// other code 8.
int32_t GetActionTypeOfKind(ActionKind kind);
// The display name of an action-type number ("Search" ... "New_Record_Builder"); null outside
// 1 to 28.
const char* GetActionTypeDisplayName(int32_t actionType);

// Predicates of the version-3 document converter.
bool IsDataSourceActionKind(
    ActionKind kind);  // 'insr' 'dele' 'bgnt' 'cust' 'igrp' 'sgrp' 'srch' 'updt'
bool IsColumnActionKind(ActionKind kind);    // 'insr' 'srch' 'updt'
bool IsExternalActionKind(ActionKind kind);  // 'adll' 'aevt' 'jvvt'

// The four characters of a code, first character first ('if  ' gives "if" and two blanks).
std::string KindToString(ActionKind kind);
// The code spelled by the first four characters of a text (0 for a shorter text).
ActionKind KindFromString(const std::string& text);

// Criteria operators, held as four-character codes.
constexpr uint32_t kOperatorEqual = MakeKind("iseq");
constexpr uint32_t kOperatorNotEqual = MakeKind("isnt");
constexpr uint32_t kOperatorGreater = MakeKind("gthn");
constexpr uint32_t kOperatorLess = MakeKind("lthn");
constexpr uint32_t kOperatorGreaterOrEqual = MakeKind("gteq");
constexpr uint32_t kOperatorLessOrEqual = MakeKind("lteq");
constexpr uint32_t kOperatorContains = MakeKind("cont");
constexpr uint32_t kOperatorStartsWith = MakeKind("swth");
constexpr uint32_t kOperatorEndsWith = MakeKind("ewth");
constexpr uint32_t kOperatorIsNull = MakeKind("inul");
constexpr uint32_t kOperatorIsNotNull = MakeKind("nnul");

// The code of an older operator number (1 'iseq' ... 11 'nnul'); any other number unchanged.
uint32_t UpgradeOperatorCode(uint32_t number);
// The display symbol of a comparison operator: "=", "!=", "<", "<=", ">", ">="; every other code
// gives an empty text. Returns out.
CText& OperatorSymbol(CText& out, uint32_t code);
