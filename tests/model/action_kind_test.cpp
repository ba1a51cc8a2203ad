/*
 * Checks the lookups that tie a four-character action kind to its table row, class, XML element
 * name, numeric type and display name. Kinds are written as four-letter strings and turned into
 * integers by KindFromString, so each expectation reads as text while the code under test works on
 * numbers. The largest test follows a kind from its table row through the factory to a live action
 * and compares the two ends. The others cover element names, the predicates that group kinds, and
 * the operator codes with their symbols.
 */
#include "model/action_kind.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "model/action_factory.h"
#include "model/action_xml.h"
#include "model/query_specification.h"

namespace action_kind_test {
namespace {

// The first character lands in the highest byte: 's' 0x73, 'r' 0x72, 'c' 0x63 and 'h' 0x68 give
// 0x73726368. Shorter codes carry their padding spaces, so 'if' is stored and printed with two of
// them, and a three-character string is not padded for the caller but gives 0.
TEST(ActionKind, CodesAreBigEndianCharacters) {
    EXPECT_EQ(kKindSearch, 0x73726368u);
    EXPECT_EQ(KindToString(kKindIf), "if  ");
    EXPECT_EQ(KindFromString("srch"), kKindSearch);
    EXPECT_EQ(KindFromString("abc"), 0u);
    // The comma expression calls GetActionKindTable first, so count is filled in before i is
    // compared with it, even on the first pass where it starts at 0.
    for (uint32_t count = 0, i = 0; i < (GetActionKindTable(&count), count); ++i) {
        // The count pointer is optional: null asks for the table alone.
        const TActionKindInfo& info = GetActionKindTable(nullptr)[i];
        EXPECT_EQ(KindFromString(KindToString(info.kind)), info.kind);
    }
}

// The table's rows, and a new action of each kind as the factory makes it: the class's
// constructor takes its record size from the row, and its trace label gives the row's prefix.
TEST(ActionKind, TableGivesEveryKindItsRow) {
    // Expected values, looked up by code, so their order need not match the table's. A null
    // element marks a kind that has no XML element name. The type is not unique: 'aevt', 'adll'
    // and 'jvvt' share 13, and 'null', 'cntr', 'goto', 'brtr', 'brfa' and 'glob' share 8.
    struct {
        const char* code;
        const char* element;
        const char* className;
        uint32_t recordSize;
        int32_t type;
        const char* display;
        const char* trace;
    } rows[] = {
        {"srch", "SearchAction", "TSearchSpecification", 672, 1, "Search", "[Search Action] "},
        {"insr", "InsertAction", "TInsertSpecification", 704, 2, "Insert", "[Insert Action] "},
        {"updt", "UpdateAction", "TUpdateSpecification", 704, 3, "Update", "[Update Action] "},
        {"dele", "DeleteAction", "TDeleteSpecification", 676, 4, "Delete", "[Delete Action] "},
        {"cust", "DirectDBMSAction", "TCustomSpecification", 452, 5, "Direct DBMS",
         "[Direct DBMS Action] "},
        {"bgnt", "BeginTransactionAction", "TTransOpenSpecification", 380, 6, "Begin_Transaction",
         "[Open Transaction] "},
        {"endt", "EndTransactionAction", "TTransCloseSpecification", 376, 7, "End_Transaction",
         "[Close Transaction] "},
        {"null", "ResultAction", "TNullSpecification", 168, 8, "Results", "[Results Action] "},
        {"pres", "PresentationAction", "TPresentationSpecification", 204, 9, "Presentation",
         "[Presentation Action] "},
        {"mail", "MailAction", "TEmailSpecification", 404, 10, "Mail", "[Mail Action] "},
        {"flvt", "FileAction", "TFileQuerySpecification", 168, 11, "File", "[File Action] "},
        {"scrp", "ScriptAction", "TScriptSpecification", 208, 12, "Script", "[Script Action] "},
        {"aevt", "CommandLineAction", "TUnixQuerySpecification", 224, 13, "External",
         "[External Action] "},
        {"adll", "ExternalDLLAction", "TNTQuerySpecification", 224, 13, "External",
         "[DLL External Action] "},
        {"jvvt", "JavaAction", "TJavaQuerySpecification", 168, 13, "External",
         "[Java External Action] "},
        {"cobj", "CreateObjectAction", "TCreateObjectSpecification", 420, 14,
         "Create Object Instance", "[Create Object Action] "},
        {"calm", "CallMethodAction", "TCallMethodSpecification", 436, 15, "Call Method",
         "[Call Method Action] "},
        {"asgn", "AssignAction", "TAssignSpecification", 196, 16, "Assign", "[Assign Action] "},
        {"grop", "GroupAction", "TGroupSpecification", 168, 17, "Group", "[Results Action] "},
        {"if  ", "IfAction", "TIfSpecification", 216, 18, "If", "[If Action] "},
        {"elif", "ElseIfAction", "TElseifSpecification", 216, 19, "Elseif", "[ElseIf Action] "},
        {"else", "ElseAction", "TElseSpecification", 168, 20, "Else", "[Else Action] "},
        {"whil", "WhileAction", "TWhileSpecification", 212, 21, "While Loop",
         "[While Loop Action] "},
        {"forl", "ForAction", "TForSpecification", 236, 22, "For Loop", "[For Loop Action] "},
        {"oblp", "ObjectsLoopAction", "TObjectsLoopSpecification", 264, 23, "Objects Loop",
         "[Objects Loop Action] "},
        {"brek", "BreakAction", "TBreakSpecification", 188, 24, "Break", "[Break Action] "},
        {"bran", "BranchAction", "TBranchSpecification", 224, 25, "Branch", "[Branch Action] "},
        {"stop", "ReturnAction", "TStopSpecification", 204, 26, "Return", "[Return Action] "},
        {"sgrp", "SearchBuilderAction", "TSearchGroupSpecification", 372, 27, "Search_Builder",
         "[Data Source] "},
        {"igrp", "NewRecordBuilderAction", "TInsertGroupSpecification", 372, 28,
         "New_Record_Builder", "[Data Source] "},
        {"cntr", "ContainerAction", "TContainerSpecification", 168, 8, "Results",
         "[Results Action] "},
        {"goto", "ResultAction", "TControlFlowSpecification", 572, 8, "Results",
         "[Results Action] "},
        {"brtr", "ResultAction", "TBranchTrueSpecification", 572, 8, "Results",
         "[Results Action] "},
        {"brfa", "ResultAction", "TBranchFalseSpecification", 572, 8, "Results",
         "[Results Action] "},
        {"glob", nullptr, "TQuerySpecification", 168, 8, "Results", "[Results Action] "},
    };
    uint32_t count = 0;
    GetActionKindTable(&count);
    // Lookups alone would not notice an extra table row, so the totals are compared too. A kind
    // added to the table needs a row here as well.
    EXPECT_EQ(count, sizeof rows / sizeof rows[0]);
    for (const auto& row : rows) {
        // Adds the row's code to failure messages, since the checks below are the same source
        // lines for each row.
        SCOPED_TRACE(row.code);
        const ActionKind kind = KindFromString(row.code);
        const TActionKindInfo* info = FindActionKind(kind);
        // An assertion that ends the test, because the lines below dereference info.
        ASSERT_NE(info, nullptr);
        if (row.element == nullptr) {
            EXPECT_EQ(info->elementName, nullptr);
        } else {
            EXPECT_STREQ(info->elementName, row.element);
        }
        EXPECT_STREQ(info->className, row.className);
        EXPECT_EQ(info->recordSize, row.recordSize);
        EXPECT_EQ(info->actionType, row.type);
        EXPECT_EQ(GetActionTypeOfKind(kind), row.type);
        // The display name is found from the type, not the kind, so kinds that share a type must
        // share a name: type 13 gives "External" for three different classes.
        EXPECT_STREQ(GetActionTypeDisplayName(row.type), row.display);
        EXPECT_STREQ(info->tracePrefix, row.trace);

        // The factory returns a raw pointer that the caller owns; holding it in a unique_ptr frees
        // the action at the end of each pass, or when an assertion leaves early.
        std::unique_ptr<TQuerySpecification> action(CreateSpecificationFromKind(kind));
        ASSERT_NE(action, nullptr);
        // 'glob' has no class: it is made as a plain action of kind 'null'.
        EXPECT_EQ(action->GetKind(), kind == kKindGlobals ? kKindResults : kind);
        // This also holds for 'glob', although its action reports kind 'null', because both rows
        // have record size 168. The trace prefix agrees for the same reason.
        EXPECT_EQ(action->GetRecordSize(), row.recordSize);
        CText prefix, suffix;
        action->GetTraceLabel(prefix, suffix);
        EXPECT_EQ(MakeStdString(prefix), row.trace);
    }
    EXPECT_EQ(FindActionKind(MakeKind("zzzz")), nullptr);
    // A kind with no row falls back to type 8, the type of 'null', whereas FindActionKind reports
    // the miss with a null pointer.
    EXPECT_EQ(GetActionTypeOfKind(MakeKind("zzzz")), 8);
    // Valid types run from 1 to 28, so 0 and 29 are the nearest values outside at either end.
    EXPECT_EQ(GetActionTypeDisplayName(0), nullptr);
    EXPECT_EQ(GetActionTypeDisplayName(29), nullptr);
}

// Matching is case-sensitive, and an unmatched or empty name falls back to 'null'. This is not a
// plain reverse of the table: "AppleEventAction" is accepted as a second name for 'aevt',
// "ContainerAction" gives 'null' although the 'cntr' row carries that name, and "ResultAction",
// shared by four rows, also gives 'null'.
TEST(ActionKind, ElementNamesChooseKinds) {
    struct {
        const char* element;
        const char* code;
    } cases[] = {
        {"SearchAction", "srch"},      {"AppleEventAction", "aevt"},
        {"CommandLineAction", "aevt"}, {"ExternalDLLAction", "adll"},
        {"ResultAction", "null"},      {"IfAction", "if  "},
        {"ContainerAction", "null"},   {"searchaction", "null"},
        {"Unknown", "null"},           {"", "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KindToString(KindFromElementName(c.element)), c.code) << c.element;
    }
}

TEST(ActionKind, ConverterPredicates) {
    const std::set<std::string> dataSource = {"insr", "dele", "bgnt", "cust",
                                              "igrp", "sgrp", "srch", "updt"};
    const std::set<std::string> column = {"insr", "srch", "updt"};
    const std::set<std::string> external = {"adll", "aevt", "jvvt"};
    uint32_t count = 0;
    const TActionKindInfo* table = GetActionKindTable(&count);
    // Walking the whole table checks the refusals as well as the matches. For example, 'dele' must
    // be a data source kind but not a column kind, and 'if  ' must be none of the three.
    for (uint32_t i = 0; i < count; ++i) {
        const std::string code = KindToString(table[i].kind);
        EXPECT_EQ(IsDataSourceActionKind(table[i].kind), dataSource.count(code) == 1) << code;
        EXPECT_EQ(IsColumnActionKind(table[i].kind), column.count(code) == 1) << code;
        EXPECT_EQ(IsExternalActionKind(table[i].kind), external.count(code) == 1) << code;
    }
}

TEST(ActionKind, OperatorCodesAndSymbols) {
    const char* upgraded[] = {"iseq", "isnt", "gthn", "lthn", "gteq", "lteq",
                              "cont", "swth", "ewth", "inul", "nnul"};
    // Old operator numbers start at 1 while the array starts at 0, so 1 maps to "iseq" and 11 to
    // "nnul".
    for (uint32_t number = 1; number <= 11; ++number) {
        EXPECT_EQ(KindToString(UpgradeOperatorCode(number)), upgraded[number - 1]);
    }
    // Values outside 1 to 11 come back unchanged, so a code that is already in the four-character
    // form can be passed through again.
    EXPECT_EQ(UpgradeOperatorCode(0), 0u);
    EXPECT_EQ(UpgradeOperatorCode(12), 12u);
    EXPECT_EQ(UpgradeOperatorCode(kOperatorEqual), kOperatorEqual);

    struct {
        const char* code;
        const char* symbol;
    } symbols[] = {{"iseq", "="}, {"isnt", "!="}, {"lthn", "<"}, {"lteq", "<="},
                   {"gthn", ">"}, {"gteq", ">="}, {"cont", ""},  {"nnul", ""}};
    for (const auto& c : symbols) {
        // Starting with text shows that operators without a symbol, such as 'cont', clear the
        // output instead of leaving it alone. The returned reference is the same object, which
        // lets calls be chained.
        CText out("old");
        EXPECT_EQ(&OperatorSymbol(out, KindFromString(c.code)), &out);
        EXPECT_TRUE(out == c.symbol) << c.code;
    }
}

}  // namespace
}  // namespace action_kind_test
