// The version-3 document converter: the shape it gives an older tree, the texts it composes,
// the data sources it settles, the notes it leaves in the caller's queue, and that a converted
// jump sends the walk where the legacy node sent it.

#include "storage/converters/z3_document_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/assign_action.h"
#include "model/jump_actions.h"
#include "model/loop_actions.h"
#include "model/presentation_action.h"
#include "model/search_action.h"
#include "model/source_specification.h"
#include "storage/converters/conversion_services.h"
#include "studio/texteditor/core/message_queue.h"
#include "tests/model/control_flow_support.h"
#include "tests/storage/converters/converter_test_support.h"
#include "tests/storage/converters/document_converter_support.h"

namespace {

using namespace docconvtest;
using modeltest::Str;
using modeltest::T;

// The base fixture installs the conversion services, the tag finder and the value quoter before
// each test and puts the finder and quoter back afterwards. The static helpers here turn parts of
// the model into plain strings, so that a test can compare a whole list at once and a failure
// shows it in readable form.
class DocumentConverterTest : public converters_test::ConverterTest {
protected:
    static std::string Results(TQuerySpecification* spec) {
        CText out;
        spec->GetResultsOutput(out);
        return Str(out);
    }
    // Gives "name=value;" for each record in order, for instance "y=2;". An empty string means
    // that the action holds no assignments, which is what the tests expect after a conversion.
    static std::string Assigned(TQuerySpecification* spec) {
        std::string out;
        for (uint32_t i = 0; i < spec->Assignments().GetCount(); ++i) {
            const TGlobalAssignmentRec& record = spec->Assignments().GetRecord(i);
            out += Str(record.name) + "=" + Str(record.value) + ";";
        }
        return out;
    }
    // "name|scope|value" for every item.
    static std::vector<std::string> Items(TQuerySpecification* spec) {
        std::vector<std::string> out;
        // Only an Assign action has items. Any other action, or a null pointer, gives an empty
        // list, so a test expecting items fails on the comparison and not on a bad cast.
        auto* assign = dynamic_cast<TAssignSpecification*>(spec);
        if (assign == nullptr)
            return out;
        for (uint32_t i = 0; i < assign->AssignItems()->GetCount(); ++i) {
            TAssignItem* item = assign->AssignItems()->GetItem(i);
            out.push_back(std::string(item->name) + "|" + item->scope + "|" + Str(item->value));
        }
        return out;
    }
    // Removes the messages while reading them, so the queue is empty afterwards and a second call
    // would return nothing. The order of the pairs is the order in which the notes come out of the
    // queue.
    static std::vector<std::pair<int32_t, std::string>> Drain(MessageQueue& queue) {
        std::vector<std::pair<int32_t, std::string>> notes;
        MessageObject message;
        while (queue.TakeNext(message)) {
            EXPECT_EQ(message.GetKind(), kConversionNoteKind);
            notes.emplace_back(message.GetCode(), Str(message.GetText()));
        }
        return notes;
    }
};

// --- What is left alone ---

TEST_F(DocumentConverterTest, LeavesNewerFilesNullFilesAndMissingServicesAlone) {
    // A null file is not an error: the result is 0, the same as for a finished conversion.
    CZ3DocumentConverter converter(nullptr);
    EXPECT_EQ(converter.Convert(nullptr), 0);

    // Two reasons to refuse, each with its own status. The first file already has version
    // 0x1000002, one above the legacy format; the second has the old version, but the services the
    // converter needs are taken away.
    const struct {
        const char* name;
        uint32_t version;
        bool services;
        int32_t status;
    } kCases[] = {
        {"already version 3", 0x1000002, true, CZ3DocumentConverter::kAlreadyConverted},
        {"no conversion services", 0x1000001, false, CZ3DocumentConverter::kNoConversionServices},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // The document holds one sample of each thing a conversion would change: a tag in an
        // output, an assignment on a stop, a legacy jump and a default data source. An untouched
        // result is therefore meaningful for every one of them.
        LegacyDocument doc;
        doc.file.SetVersion(c.version);
        const CText host("db.example");
        doc.file.SetHost(&host);
        doc.file.SetDataSourceKind(kSourceODBC);
        auto* stop = doc.Add<TStopSpecification>("S");
        SetOutputs(stop, "<@GLOBAL x>");
        Assign(stop, "y", "2");
        doc.Jump(kKindBranchFalse, "J", "S", "iseq", "a", "b");
        const Lines before = Shape(doc.file);

        // The services are a global setting. They are removed for the one call of Convert only and
        // put back before the checks, so that no later row or test runs without them.
        IConversionServices* saved = nullptr;
        if (!c.services)
            saved = SetConversionServices(nullptr);
        MessageQueue queue;
        CZ3DocumentConverter withQueue(&queue);
        const int32_t status = withQueue.Convert(&doc.file);
        if (!c.services)
            SetConversionServices(saved);

        EXPECT_EQ(status, c.status);
        // Refusing must happen before any change: tree, output, assignments, host and data source
        // kind are all compared with what was set, and no note may have been queued.
        EXPECT_EQ(Shape(doc.file), before);
        EXPECT_EQ(Results(doc.Find("S")), "<@GLOBAL x>");
        EXPECT_EQ(Assigned(doc.Find("S")), "y=2;");
        CText kept;
        doc.file.GetHost(kept);
        EXPECT_EQ(Str(kept), "db.example");
        EXPECT_EQ(doc.file.GetDataSourceKind(), kSourceODBC);
        EXPECT_EQ(queue.Count(), 0u);
    }
}

// A walk that reports something other than its end.
class BrokenWalk : public TNullSpecification {
public:
    // Takes the normal step for other ids and reports -7 once the walk stands on the results
    // property. A walk that merely ends does not report this value, so the converter has to treat
    // it as a failure.
    int32_t NextPropertyId(int32_t& id, int32_t& index) override {
        if (id == kPropertyResults)
            return -7;
        return TNullSpecification::NextPropertyId(id, index);
    }
};

// Three actions in tree order, with the failing one in the middle, show how far a conversion gets
// before it stops.
TEST_F(DocumentConverterTest, FailedPropertyWalkEndsTheConversion) {
    LegacyDocument doc;
    doc.file.SetDataSourceKind(kSourceODBC);
    SetOutputs(doc.Add<TNullSpecification>("before"), "<@GLOBAL a>");
    doc.Add<BrokenWalk>("broken");
    SetOutputs(doc.Add<TNullSpecification>("after"), "<@GLOBAL b>");
    CZ3DocumentConverter converter(nullptr);
    // The walk's own code is passed through unchanged, so the caller can see what went wrong.
    EXPECT_EQ(converter.Convert(&doc.file), -7);
    // No undo: what was converted stays, the rest is left as it was.
    EXPECT_EQ(Results(doc.Find("before")), "<@VAR a>");
    EXPECT_EQ(Results(doc.Find("after")), "<@GLOBAL b>");
    // The file's default data source is still in place, since a conversion that fails in the tree
    // leaves it uncleared.
    EXPECT_EQ(doc.file.GetDataSourceKind(), kSourceODBC);
}

// Texts that only particular kinds of action have must be converted too, besides the outputs that
// all actions share. The conversion must also count the way these two walks end as a normal end
// and return 0.
TEST_F(DocumentConverterTest, WalksThatEndOnAForeignIdConvertTheirTexts) {
    LegacyDocument doc;
    auto* page = doc.Add<TPresentationSpecification>("page");
    auto* loop = doc.Add<TObjectsLoopSpecification>("each");
    page->SetPropertyText(CText("<@GLOBAL p>"), 601, 0);
    loop->SetPropertyText(CText("<@GLOBAL s>"), 805, 0);
    CZ3DocumentConverter converter(nullptr);
    ASSERT_EQ(converter.Convert(&doc.file), 0);
    CText text;
    page->GetPropertyText(text, 601, 0);
    EXPECT_EQ(Str(text), "<@VAR p>");
    loop->GetPropertyText(text, 805, 0);
    EXPECT_EQ(Str(text), "<@VAR s>");
}

// --- Jumps ---

TEST_F(DocumentConverterTest, ConditionalJumpBecomesIfAroundBranch) {
    // Each row gives a legacy condition and both forms it takes in the new If: the calculated
    // expression and the operator code of the condition row. A comparison with an empty right side
    // becomes a length test, so "iseq" turns into "iemp" and "isnt" into "nemp". Operator codes
    // are matched ignoring case and stored in small letters. In the last row the star stands
    // behind the closing quote and is moved inside, giving 'ab*'.
    const struct {
        const char* name;
        ActionKind kind;
        const char* op;
        const char* right;
        const char* expression;
        const char* rowOperator;
        bool inFalseContainer;
    } kCases[] = {
        {"goto equal", kKindGoto, "iseq", "a", "('<@VAR x>'='a')", "iseq", false},
        {"goto equal to nothing", kKindGoto, "iseq", "", "(!LEN('<@VAR x>'))", "iemp", false},
        {"goto unequal to nothing", kKindGoto, "isnt", "", "(LEN('<@VAR x>'))", "nemp", false},
        {"operator in capitals", kKindBranchTrue, "GTHN", "5", "('<@VAR x>'>'5')", "gthn", false},
        {"less or equal", kKindBranchTrue, "lteq", "5", "('<@VAR x>'<='5')", "lteq", false},
        {"branch if false", kKindBranchFalse, "gteq", "5", "('<@VAR x>'>='5')", "gteq", true},
        {"wildcard moves into the quotes", kKindBranchTrue, "isnt", "\"ab\"*",
         "('<@VAR x>'!='ab*')", "isnt", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LegacyDocument doc;
        // The left operand is the same in all rows. It is written with the old GLOBAL tag and must
        // show up as a VAR tag in both forms of the condition.
        auto* jump = doc.Jump(c.kind, "G", "T", c.op, "<@GLOBAL x>", c.right);
        jump->SetComments(T("why"));
        doc.Add<TNullSpecification>("T");
        CZ3DocumentConverter converter(nullptr);
        ASSERT_EQ(converter.Convert(&doc.file), 0);

        // The If gets a new name made from the jump's name, and the Branch inside keeps the old
        // one. Both containers are created in either case.
        const Lines branchInTrue = {"if If_G ^top", "  cntr If_G_true ^If_G",
                                    "    bran G ^If_G_true", "  cntr If_G_false ^If_G",
                                    "null T ^top"};
        // For a branch-if-false the condition is kept as it was and the Branch goes into the other
        // container. Negating the operator instead would change the expression checked below.
        const Lines branchInFalse = {"if If_G ^top", "  cntr If_G_true ^If_G",
                                     "  cntr If_G_false ^If_G", "    bran G ^If_G_false",
                                     "null T ^top"};
        EXPECT_EQ(Shape(doc.file), c.inFalseContainer ? branchInFalse : branchInTrue);

        // The cast gives null when the action is missing or of another kind, so the assertion
        // covers both before the pointer is used.
        auto* check = dynamic_cast<TIfSpecification*>(doc.Find("If_G"));
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(Str(check->GetExpression()), c.expression);
        // The If holds its condition twice, as expression text and as rows. Both must describe the
        // same comparison, though the row keeps the operand without the quotes that the expression
        // puts around it.
        TExpressionInfoArray rows;
        check->GetExpressionInfo(rows);
        ASSERT_EQ(rows.GetCount(), 1u);
        TExpressionRec row;
        ASSERT_TRUE(rows.GetRow(0, row));
        // A conjunction joins a row to the one before it, so the single row has none.
        EXPECT_STREQ(row.conjunction, "");
        EXPECT_STREQ(row.expLeft, "<@VAR x>");
        EXPECT_STREQ(row.operatorCode, c.rowOperator);

        auto* branch = dynamic_cast<TBranchSpecification*>(doc.Find("G"));
        ASSERT_NE(branch, nullptr);
        EXPECT_EQ(Str(branch->GetActionName()), "T");
        EXPECT_TRUE(branch->GetDocumentName().IsEmpty());
        EXPECT_FALSE(branch->GetIsReturn());
        CText comments;
        branch->GetComments(comments);
        // The remark of the legacy node travels with its name to the Branch.
        EXPECT_EQ(Str(comments), "why");
        // The file loads again: every Branch lands at its level or above it.
        EXPECT_EQ(controlflowtest::FixUpActionTree(doc.Top(), &doc.file, nullptr), 0);
    }
}

// Covers jumps that have no condition to test. No If is built for them: one action takes the place
// of the old node, under the old name and at the same position.
TEST_F(DocumentConverterTest, UnconditionalJumpsAndStops) {
    // An empty operator and "none", in either case, all mean that there is no condition, and the
    // operands 1 and 2 given to each row are then ignored. A goto without a target ended the
    // program, so it becomes a stop.
    const struct {
        const char* name;
        ActionKind kind;
        const char* target;
        const char* op;
        const char* line;
    } kCases[] = {
        {"goto without condition", kKindGoto, "T", "none", "bran G ^top"},
        {"goto with an empty operator", kKindGoto, "T", "", "bran G ^top"},
        {"branch if true without condition", kKindBranchTrue, "T", "", "bran G ^top"},
        {"goto without target", kKindGoto, "", "", "stop G ^top"},
        {"goto without target, operator none", kKindGoto, "", "NONE", "stop G ^top"},
        // It never jumps: only its name stays, for the jumps aimed at it.
        {"branch if false without condition", kKindBranchFalse, "T", "", "null G ^top"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LegacyDocument doc;
        doc.Jump(c.kind, "G", c.target, c.op, "1", "2");
        doc.Add<TNullSpecification>("T");
        CZ3DocumentConverter converter(nullptr);
        ASSERT_EQ(converter.Convert(&doc.file), 0);
        EXPECT_EQ(Shape(doc.file), (Lines{c.line, "null T ^top"}));
        // Only the rows that end in a Branch have a target to check; for a stop or a null action
        // the cast gives null and the check is skipped.
        if (auto* branch = dynamic_cast<TBranchSpecification*>(doc.Find("G"))) {
            EXPECT_EQ(Str(branch->GetActionName()), "T");
        }
        EXPECT_EQ(controlflowtest::FixUpActionTree(doc.Top(), &doc.file, nullptr), 0);
    }
    // A stop without outputs and assignments needs no extra actions. It comes through with its
    // name and comment, and nothing is placed before it.
    LegacyDocument doc;
    doc.Add<TStopSpecification>("S")->SetComments(T("end"));
    CZ3DocumentConverter converter(nullptr);
    ASSERT_EQ(converter.Convert(&doc.file), 0);
    EXPECT_EQ(Shape(doc.file), (Lines{"stop S ^top"}));
    CText comments;
    doc.Find("S")->GetComments(comments);
    EXPECT_EQ(Str(comments), "end");
}

// A calculator for the converted conditions: "(L op R)", "(!LEN(L))" and "(LEN(L))" with
// single-quoted operands, ordered by the same comparison the legacy nodes use.
class CalcRequest : public controlflowtest::WalkRequest {
public:
    // Replaces the expression with "1" or "0" and returns 0. After the outer parentheses are
    // dropped, three forms remain: a negated length test, a length test and a comparison of two
    // operands.
    int32_t EvaluateCalc(const CText& decimal, const CText& currency, const CText& thousands,
                         CText& expression) override {
        std::string e = Str(expression);
        EXPECT_TRUE(e.size() >= 2 && e.front() == '(' && e.back() == ')') << e;
        e = e.substr(1, e.size() - 2);
        bool holds = false;
        if (e.rfind("!LEN(", 0) == 0) {
            // Takes what stands between "!LEN(" and the closing parenthesis. For !LEN('v') that is
            // 9 characters, of which the 3 from position 5 are 'v' with its quotes; without them
            // the text is not empty, so the test does not hold.
            holds = Unquote(e.substr(5, e.size() - 6)).empty();
        } else if (e.rfind("LEN(", 0) == 0) {
            holds = !Unquote(e.substr(4, e.size() - 5)).empty();
        } else {
            size_t at = std::string::npos;
            std::string op;
            bool quoted = false;
            // Looks for the first operator outside quotes. Each quote switches the state, so a
            // value such as 'a<b' is skipped over and not split at its own sign.
            for (size_t i = 0; i < e.size() && at == std::string::npos; ++i) {
                if (e[i] == '\'') {
                    quoted = !quoted;
                    continue;
                }
                if (quoted)
                    continue;
                // The two-character operators come first. With ">" ahead of ">=", the text
                // '7'>='5' would be split after the first sign and the right operand would begin
                // with "=".
                for (const char* candidate : {">=", "<=", "!=", "=", ">", "<"}) {
                    if (e.compare(i, std::strlen(candidate), candidate) == 0) {
                        at = i;
                        op = candidate;
                        break;
                    }
                }
            }
            EXPECT_NE(at, std::string::npos) << e;
            const std::string left = Unquote(e.substr(0, at));
            const std::string right = Unquote(e.substr(at + op.size()));
            // The result is negative, zero or positive, like that of strcmp. For x = 7 and the
            // operand 5 it is positive, so ">" holds and "<=" does not.
            const int32_t order =
                CompareCalc(decimal, currency, thousands, T(left.c_str()), T(right.c_str()));
            // The last arm stands for "<=", the one candidate not named before it.
            holds = op == "="    ? order == 0
                    : op == "!=" ? order != 0
                    : op == ">"  ? order > 0
                    : op == ">=" ? order >= 0
                    : op == "<"  ? order < 0
                                 : order <= 0;
        }
        expression.AssignString(holds ? "1" : "0");
        return 0;
    }

private:
    static std::string Unquote(const std::string& text) {
        // The length is checked because a single quote character is both the first and the last of
        // its text and must not count as a pair. Text without quotes is returned as it is.
        if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
            return text.substr(1, text.size() - 2);
        return text;
    }
};

// The walk without the jump's own actions: what the rest of the program did.
std::string PathWithoutJump(const controlflowtest::WalkResult& result) {
    // The converted walk visits the If as well as the Branch, where the legacy walk visits one
    // node. Dropping both names makes the two comparable: a, If_jump, jump, c becomes "a c (end)".
    std::string out;
    for (const std::string& name : result.visited) {
        if (name != "jump" && name != "If_jump")
            out += (out.empty() ? "" : " ") + name;
    }
    return out + " (" + result.ending + ")";
}

// Runs the same program before and after its conversion and compares the paths. The tree is a,
// jump, b, c; a jump that is taken leaves out b, or ends the walk after a when it has no target.
TEST_F(DocumentConverterTest, ConvertedJumpsTakeTheLegacyPath) {
    // The column x is the value the condition reads. With "gthn" and 5, the value 7 takes the goto
    // and gives "a c", while 3 falls through and gives "a b c". For the branch-if-false rows the
    // outcome is turned round, and with no operator such a branch is never taken.
    const struct {
        const char* name;
        ActionKind kind;
        const char* target;
        const char* op;
        const char* right;
        const char* x;
        const char* path;
    } kCases[] = {
        {"goto, condition true", kKindGoto, "c", "gthn", "5", "7", "a c (end)"},
        {"goto, condition false", kKindGoto, "c", "gthn", "5", "3", "a b c (end)"},
        {"branch if true, true", kKindBranchTrue, "c", "iseq", "5", "5", "a c (end)"},
        {"branch if true, false", kKindBranchTrue, "c", "iseq", "5", "6", "a b c (end)"},
        {"branch if false, true", kKindBranchFalse, "c", "iseq", "5", "5", "a b c (end)"},
        {"branch if false, false", kKindBranchFalse, "c", "iseq", "5", "6", "a c (end)"},
        {"branch if false, greater holds", kKindBranchFalse, "c", "gthn", "5", "9", "a b c (end)"},
        {"branch if false, greater fails", kKindBranchFalse, "c", "gthn", "5", "1", "a c (end)"},
        {"branch if false on empty, empty", kKindBranchFalse, "c", "iseq", "", "", "a b c (end)"},
        {"branch if false on empty, filled", kKindBranchFalse, "c", "iseq", "", "v", "a c (end)"},
        {"branch if true on not empty", kKindBranchTrue, "c", "isnt", "", "v", "a c (end)"},
        {"branch if true, always", kKindBranchTrue, "c", "", "", "1", "a c (end)"},
        {"branch if false, never", kKindBranchFalse, "c", "", "", "1", "a b c (end)"},
        {"goto without target, true", kKindGoto, "", "lthn", "5", "1", "a (end)"},
        {"goto without target, false", kKindGoto, "", "lthn", "5", "9", "a b c (end)"},
        {"branch if true without target", kKindBranchTrue, "", "iseq", "5", "5", "a (end)"},
        {"branch if false without target, true", kKindBranchFalse, "", "iseq", "5", "5",
         "a b c (end)"},
        {"branch if false without target, false", kKindBranchFalse, "", "iseq", "5", "4",
         "a (end)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LegacyDocument doc;
        doc.Add<TNullSpecification>("a");
        doc.Jump(c.kind, "jump", c.target, c.op, "<@GLOBAL x>", c.right);
        doc.Add<TNullSpecification>("b");
        doc.Add<TNullSpecification>("c");

        CalcRequest request;
        // The value is supplied twice because the two forms read it differently: the legacy node
        // asks for the GLOBAL tag, the converted condition for the variable x. Both must have the
        // same value, or the paths could not be compared.
        request.tags = {{"<@GLOBAL x>", c.x}};
        request.variables["local$x"] = c.x;
        ASSERT_EQ(controlflowtest::FixUpActionTree(doc.Top(), &doc.file, nullptr), 0);
        const std::string legacy = PathWithoutJump(controlflowtest::Walk(doc.Top(), &request));
        // The legacy path is checked against the table first. A failure here concerns the legacy
        // nodes or the table, while one in the final comparison concerns the conversion.
        EXPECT_EQ(legacy, c.path);

        CZ3DocumentConverter converter(nullptr);
        ASSERT_EQ(converter.Convert(&doc.file), 0);
        // Needed a second time, since the conversion has put new Branch actions into the tree
        // whose targets have yet to be resolved.
        ASSERT_EQ(controlflowtest::FixUpActionTree(doc.Top(), &doc.file, nullptr), 0);
        EXPECT_EQ(PathWithoutJump(controlflowtest::Walk(doc.Top(), &request)), legacy);
    }
}

// --- Outputs and assignments ---

TEST_F(DocumentConverterTest, StopNodeSpreadsIntoResultsAssignPurgeAndReturn) {
    // The goto in front is aimed at the stop, to show what becomes of references to it.
    LegacyDocument doc;
    doc.Jump(kKindGoto, "J", "S", "", "", "");
    auto* stop = doc.Add<TStopSpecification>("S");
    SetOutputs(stop, "<p>done", "none", "<@GLOBAL err>");
    Assign(stop, "y", "2");
    // Other capitals and a blank and a tab at the end of the name: it must still be recognised as
    // doc$results, which asks for a purge and is not an ordinary assignment.
    Assign(stop, "DOC$Results \t", "1");
    CZ3DocumentConverter converter(nullptr);
    ASSERT_EQ(converter.Convert(&doc.file), 0);

    // The order matters. Outputs come first, then the assignments, then the purge, and the stop
    // stays last because nothing behind it would be reached.
    EXPECT_EQ(Shape(doc.file), (Lines{"bran J ^top", "null S_HTML ^top", "asgn S_Assigns ^top",
                                      "null S_Purge ^top", "stop S ^top"}));
    // A goto aimed at S now reaches the first of the actions placed before it.
    EXPECT_EQ(Str(dynamic_cast<TBranchSpecification*>(doc.Find("J"))->GetActionName()), "S_HTML");

    // All three outputs move together to the new action, and their tags are converted on the way,
    // as the error text shows.
    TQuerySpecification* html = doc.Find("S_HTML");
    EXPECT_EQ(Results(html), "<p>done");
    CText text;
    html->GetNoResultsOutput(text);
    EXPECT_EQ(Str(text), "none");
    html->GetErrorOutput(text);
    EXPECT_EQ(Str(text), "<@VAR err>");

    TQuerySpecification* assigns = doc.Find("S_Assigns");
    // Only y becomes an item; doc$results has gone into the purge. The Assign also carries the
    // same assignment as a tag in its results output.
    EXPECT_EQ(Items(assigns), std::vector<std::string>{"y|Default|2"});
    EXPECT_EQ(Results(assigns), "<@ASSIGN NAME=y VALUE='2'>");
    // The value that was assigned to doc$results, here 1, follows directly behind the purge tag.
    EXPECT_EQ(Results(doc.Find("S_Purge")), "<@PURGERESULTS>1");
    // The stop itself must be left without assignments and output, or both would take effect
    // twice.
    EXPECT_EQ(Assigned(doc.Find("S")), "");
    EXPECT_EQ(Results(doc.Find("S")), "");
    EXPECT_EQ(controlflowtest::FixUpActionTree(doc.Top(), &doc.file, nullptr), 0);
}

// The same splitting for a conditional jump. The new actions must stand in front of the If and not
// inside it, so that they run whether or not the condition holds.
TEST_F(DocumentConverterTest, BranchNodeOutputsMoveBeforeTheIf) {
    LegacyDocument doc;
    // A jump aimed at G from before it, to check that its target moves to the first of the
    // inserted actions.
    doc.Jump(kKindGoto, "back", "G", "", "", "");
    auto* jump = doc.Jump(kKindBranchTrue, "G", "T", "iseq", "<@GLOBAL x>", "1");
    SetOutputs(jump, "shown");
    Assign(jump, "x", "<@GLOBAL y>");
    // An empty value is still a purge; the tag then stands alone, with nothing behind it.
    Assign(jump, "doc$results", "");
    doc.Add<TNullSpecification>("T");
    CZ3DocumentConverter converter(nullptr);
    ASSERT_EQ(converter.Convert(&doc.file), 0);
    EXPECT_EQ(Shape(doc.file),
              (Lines{"bran back ^top", "null G_HTML ^top", "asgn G_Assigns ^top",
                     "null G_Purge ^top", "if If_G ^top", "  cntr If_G_true ^If_G",
                     "    bran G ^If_G_true", "  cntr If_G_false ^If_G", "null T ^top"}));
    // Had the target stayed G, the jump would skip the output, the assignments and the purge, as
    // well as the condition.
    EXPECT_EQ(Str(dynamic_cast<TBranchSpecification*>(doc.Find("back"))->GetActionName()),
              "G_HTML");
    // The tag in the value is converted in both places, in the item and in the text of the results
    // output.
    EXPECT_EQ(Items(doc.Find("G_Assigns")), std::vector<std::string>{"x|Default|<@VAR y>"});
    EXPECT_EQ(Results(doc.Find("G_Assigns")), "<@ASSIGN NAME=x VALUE='<@VAR y>'>");
    EXPECT_EQ(Results(doc.Find("G_Purge")), "<@PURGERESULTS>");
}

// Moves assignments of ordinary actions into an Assign action that directly follows as a sibling,
// unlike those of stops and jumps, which go in front.
TEST_F(DocumentConverterTest, AssignmentsMoveBesideTheirActions) {
    // The new form of column 3 of a search: the cell in column 3 of the last row of the result
    // set, with the row count serving as the row index.
    const std::string rewritten = "<@VAR resultSet[<@NUMROWS ARRAY=resultSet>, 3]>";
    const struct {
        // The builders are plain function pointers, so their lambdas cannot capture anything. A
        // null assignOutput or purgeOutput means that the row does not check that text.
        const char* name;
        // Builds the action named "A" with its assignments.
        void (*build)(LegacyDocument&);
        Lines shape;
        std::vector<std::string> items;
        const char* assignOutput;
        const char* purgeOutput;
    } kCases[] = {
        {"an empty Results action is replaced, taking its name",
         [](LegacyDocument& d) {
             auto* r = d.Add<TNullSpecification>("A");
             // Output made of blanks, a tab and a line feed counts as empty. Nothing would be lost
             // with the action, so the Assign takes its place and its name, and no suffix is
             // added.
             SetOutputs(r, " \t\n");
             Assign(r, "v", "1");
         },
         {"asgn A ^top"},
         {"v|Default|1"},
         "<@ASSIGN NAME=v VALUE='1'>",
         nullptr},
        {"a Results action with output keeps it",
         [](LegacyDocument& d) {
             auto* r = d.Add<TNullSpecification>("A");
             SetOutputs(r, "text");
             // A column tag outside a search has no result set to refer to and is carried over as
             // it is, in contrast to the next row.
             Assign(r, "v", "<@COL 3>");
         },
         {"null A ^top", "asgn A_Assigns ^top"},
         {"v|Default|<@COL 3>"},
         "<@ASSIGN NAME=v VALUE='<@COL 3>'>",
         nullptr},
        {"a search's column numbers become result-set cells",
         [](LegacyDocument& d) { Assign(d.Add<TSearchSpecification>("A"), "v", "<@COL   3 >"); },
         {"srch A ^top", "asgn A_Assigns ^top"},
         {"v|Default|" + rewritten},
         nullptr,
         nullptr},
        {"only doc$results: an empty Assign and a Purge",
         [](LegacyDocument& d) {
             auto* r = d.Add<TNullSpecification>("A");
             SetOutputs(r, "text");
             // With doc$results as the sole assignment the Assign is still created, with no items
             // and no output, and the purge follows it.
             Assign(r, "doc$results", "x");
         },
         {"null A ^top", "asgn A_Assigns ^top", "null A_Purge ^top"},
         {},
         "",
         "<@PURGERESULTS>x"},
        {"special variables take their new names",
         [](LegacyDocument& d) {
             auto* r = d.Add<TNullSpecification>("A");
             SetOutputs(r, "text");
             Assign(r, "doc$globalKey", "k");
             // The item keeps the apostrophe. In the tag the value stands in single quotes, so the
             // apostrophe is replaced by the SQ tag there; otherwise it would end the value after
             // "it".
             Assign(r, "w", "it's");
         },
         {"null A ^top", "asgn A_Assigns ^top"},
         {"local$userKey|Default|k", "w|Default|it's"},
         "<@ASSIGN NAME=local$userKey VALUE='k'><@ASSIGN NAME=w VALUE='it<@SQ>s'>",
         nullptr},
        {"an action inside a block gets its Assign beside it",
         [](LegacyDocument& d) {
             auto* group = d.Add<TGroupSpecification>("grp");
             // Gives the chain group, container, action. The Assign must become a child of the
             // container, next to A, and not a child of the top.
             auto* body = d.Add<TContainerSpecification>("body", group->GetTreeNode());
             auto* r = d.Add<TNullSpecification>("A", body->GetTreeNode());
             SetOutputs(r, "text");
             Assign(r, "v", "1");
         },
         {"grop grp ^top", "  cntr body ^grp", "    null A ^body", "    asgn A_Assigns ^body"},
         {"v|Default|1"},
         nullptr,
         nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LegacyDocument doc;
        c.build(doc);
        CZ3DocumentConverter converter(nullptr);
        ASSERT_EQ(converter.Convert(&doc.file), 0);
        EXPECT_EQ(Shape(doc.file), c.shape);
        TQuerySpecification* assign = nullptr;
        // The Assign has one of two names, depending on whether it follows the action or replaces
        // it. The kind is checked as well, since an action named A exists in the first case too
        // but is not an Assign.
        for (const char* name : {"A_Assigns", "A"}) {
            TQuerySpecification* spec = doc.Find(name);
            if (spec != nullptr && spec->GetKind() == kKindAssign)
                assign = spec;
        }
        ASSERT_NE(assign, nullptr);
        EXPECT_EQ(Items(assign), c.items);
        if (c.assignOutput != nullptr) {
            EXPECT_EQ(Results(assign), c.assignOutput);
        }
        if (c.purgeOutput != nullptr) {
            EXPECT_EQ(Results(doc.Find("A_Purge")), c.purgeOutput);
        }
        // Includes the top. No action may keep an assignment, because each of them now lives in an
        // Assign or a purge.
        for (TActionNode* node = doc.Top(); node != nullptr;
             node = TActionNode::NextPreOrder(node, doc.Top())) {
            EXPECT_EQ(Assigned(node->specification), "") << Str(node->specification->GetName());
        }
    }
}

// Names made by the conversion must not clash with any in the file, ignoring case, and must stay
// within the length limit.
TEST_F(DocumentConverterTest, NewNamesStayUniqueAndShort) {
    const std::string name30(30, 'n');
    const std::string name31(31, 'm');
    // The suffix _HTML has 5 characters, so 26 of the original name are kept, which makes 31. If
    // that name is taken, its last character gives way to the number, hence "_HTM1", still 31
    // long. The counter belongs to the whole conversion and does not restart for each name: the
    // second clash in the first row gets 2, not 1.
    const struct {
        const char* name;
        std::vector<std::string> existing;
        std::vector<std::string> stops;
        Lines made;
    } kCases[] = {
        {"the suffix is numbered, the counter runs on",
         {"A_HTML", "B_HTML"},
         {"A", "B"},
         {"A_HTML1", "B_HTML2"}},
        {"a long name is cut for the suffix", {}, {name30}, {name30.substr(0, 26) + "_HTML"}},
        {"a numbered name is cut for the number",
         {name31.substr(0, 26) + "_HTML"},
         {name31},
         {name31.substr(0, 26) + "_HTM1"}},
        {"names compare ignoring case", {"a_html"}, {"A"}, {"A_HTML1"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LegacyDocument doc;
        // These have output but no assignments, so the conversion adds nothing for them and their
        // names stay taken.
        for (const std::string& name : c.existing)
            SetOutputs(doc.Add<TNullSpecification>(name.c_str()), "kept");
        for (const std::string& name : c.stops)
            SetOutputs(doc.Add<TStopSpecification>(name.c_str()), "out");
        CZ3DocumentConverter converter(nullptr);
        ASSERT_EQ(converter.Convert(&doc.file), 0);
        Lines made;
        for (const std::string& line : Shape(doc.file)) {
            // A line reads "null A_HTML ^top". The kind fills the first 4 characters and a blank
            // follows, so the name starts at 5 and ends before " ^". This works because all
            // actions here are directly below the top and have no indent.
            const std::string name = line.substr(5, line.find(" ^") - 5);
            // Null actions that were not there before are the ones the conversion made.
            if (line.rfind("null ", 0) == 0 &&
                std::find(c.existing.begin(), c.existing.end(), name) == c.existing.end()) {
                made.push_back(name);
            }
        }
        EXPECT_EQ(made, c.made);
        for (const std::string& name : made)
            EXPECT_LE(name.size(), CZ3DocumentConverter::kMaxNameLength);
    }
    // The Assign action's own suffix is numbered the same way.
    LegacyDocument doc;
    SetOutputs(doc.Add<TNullSpecification>("A_Assigns"), "kept");
    auto* a = doc.Add<TNullSpecification>("A");
    SetOutputs(a, "text");
    Assign(a, "v", "1");
    CZ3DocumentConverter converter(nullptr);
    ASSERT_EQ(converter.Convert(&doc.file), 0);
    EXPECT_EQ(Shape(doc.file),
              (Lines{"null A_Assigns ^top", "null A ^top", "asgn A_Assigns1 ^top"}));
}

// --- Texts and data sources ---

TEST_F(DocumentConverterTest, EveryTextPassesThroughTheTagsConverter) {
    LegacyDocument doc;
    auto* search = doc.Add<TSearchSpecification>("Q");
    // A column tag in a search is resolved by its number, counted from 1, so number 2 must pick
    // the second record and give T.C.
    CSearchColumnArray columns;
    TSearchColumnRec first{}, second{};
    std::strcpy(first.columnName, "A");
    std::strcpy(first.tableName, "T1");
    std::strcpy(second.columnName, "C");
    std::strcpy(second.tableName, "T");
    columns.Append(first);
    columns.Append(second);
    search->SetSearchColumns(&columns);
    SetOutputs(search, "<@COL 2>", "<@ASCII 65 HTML>");
    // Comments are converted as well: the old file extension in the text is replaced by the new
    // one.
    search->SetComments(T("see x.qry now"));
    auto* after = doc.Add<TNullSpecification>("R");
    // The same tag as in the search before it. The column list must be dropped when the conversion
    // moves on, or this action would wrongly get T.C.
    SetOutputs(after, "<@COL 2>", "", "<@GLOBAL doc$globalKey>");
    CZ3DocumentConverter converter(nullptr);
    ASSERT_EQ(converter.Convert(&doc.file), 0);

    CText text;
    EXPECT_EQ(Results(search), "<@COLUMN \"T.C\">");
    search->GetNoResultsOutput(text);
    EXPECT_EQ(Str(text), "<@ASCII 65 ENCODING=NONE>");
    search->GetComments(text);
    EXPECT_EQ(Str(text), "see x.zaf now");
    // The next action has no columns of its own.
    EXPECT_EQ(Results(after), "<@COL 2>");
    after->GetErrorOutput(text);
    EXPECT_EQ(Str(text), "<@VAR local$userKey>");
}

// Older files have one default data source that actions without their own fall back to. The
// conversion writes it into those actions and then clears it in the file.
TEST_F(DocumentConverterTest, DefaultDataSourceIsCopiedAndCleared) {
    // An action needs a named source afterwards. If the default has no name, the host is used, and
    // for FileMaker the database.
    const struct {
        const char* name;
        uint32_t fileKind;
        const char* dataSourceName;
        const char* expectedName;
    } kCases[] = {
        {"named default", kSourceODBC, "Orders", "Orders"},
        {"unnamed default takes the host", kSourceODBC, "", "dbhost"},
        {"unnamed FileMaker default takes the database", kSourceFileMaker, "", "orders.fp5"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LegacyDocument doc;
        doc.file.SetDataSourceKind(c.fileKind);
        const CText name(c.dataSourceName), host("dbhost"), database("orders.fp5"), user("ann"),
            password("secret"), dbms("pg");
        doc.file.SetDataSourceName(&name);
        doc.file.SetHost(&host);
        doc.file.SetDatabase(&database);
        doc.file.SetUserName(&user);
        doc.file.SetPassword(&password);
        doc.file.SetDBMS(&dbms);

        // No descriptor is set here, so this action depends on the file's default altogether.
        auto* usesDefault = doc.Add<TSearchSpecification>("usesDefault");
        auto* same = doc.Add<TSearchSpecification>("same");
        // Describes the default in full, under the name it will receive, but with the host in
        // capitals and without a DBMS. Neither difference makes it another source, so it must end
        // up exactly like the action above, with the file's own spelling of the host.
        TSourceDescriptor sameDescriptor;
        sameDescriptor.kind = c.fileKind;
        sameDescriptor.host.AssignString("DBHOST");
        sameDescriptor.dataSourceName.AssignString(c.expectedName);
        sameDescriptor.database.AssignString("orders.fp5");
        sameDescriptor.userName.AssignString("ann");
        sameDescriptor.password.AssignString("secret");
        same->SetSourceDescriptor(sameDescriptor);
        auto* other = doc.Add<TSearchSpecification>("other");
        // A source of its own, which must not be overwritten by the default.
        TSourceDescriptor otherDescriptor;
        otherDescriptor.kind = kSourceOracle;
        otherDescriptor.host.AssignString("elsewhere");
        otherDescriptor.userName.AssignString("bob");
        other->SetSourceDescriptor(otherDescriptor);

        CZ3DocumentConverter converter(nullptr);
        ASSERT_EQ(converter.Convert(&doc.file), 0);

        for (TSearchSpecification* spec : {usesDefault, same}) {
            SCOPED_TRACE(Str(spec->GetName()));
            const TSourceDescriptor& d = spec->Descriptor();
            EXPECT_EQ(d.kind, c.fileKind);
            EXPECT_EQ(Str(d.dataSourceName), c.expectedName);
            EXPECT_EQ(Str(d.host), "dbhost");
            EXPECT_EQ(Str(d.database), "orders.fp5");
            EXPECT_EQ(Str(d.userName), "ann");
            EXPECT_EQ(Str(d.password), "secret");
            // The development login is new to the action and starts out equal to the ordinary one.
            EXPECT_EQ(Str(d.developmentUserName), "ann");
            EXPECT_EQ(Str(d.developmentPassword), "secret");
            EXPECT_EQ(Str(d.dbms), "pg");
        }
        const TSourceDescriptor& kept = other->Descriptor();
        EXPECT_EQ(kept.kind, kSourceOracle);
        EXPECT_EQ(Str(kept.host), "elsewhere");
        // The rule for names applies to an action's own source too: it had none and takes its
        // host. Its development user is filled in the same way.
        EXPECT_EQ(Str(kept.dataSourceName), "elsewhere");
        EXPECT_EQ(Str(kept.developmentUserName), "bob");

        // Cleared only after it was copied. Were it kept, the login would remain in the file
        // although no action refers to it any more.
        EXPECT_EQ(doc.file.GetDataSourceKind(), kSourceDefault);
        // Calls each getter in turn through a member function pointer. The value starts as "x", so
        // a getter that did not write to it would fail the check.
        for (void (TZeltaFile::*get)(CText&) :
             {&TZeltaFile::GetDataSourceName, &TZeltaFile::GetHost, &TZeltaFile::GetDatabase,
              &TZeltaFile::GetUserName, &TZeltaFile::GetPassword, &TZeltaFile::GetDBMS}) {
            CText value("x");
            (doc.file.*get)(value);
            EXPECT_TRUE(value.IsEmpty());
        }
    }
}

// --- Notes ---

TEST_F(DocumentConverterTest, NotesGoIntoTheCallersQueue) {
    // This text has 260 characters. A note holds at most 255, which is why the expectation below
    // cuts it off in the middle of the last word.
    const std::string systemNote =
        "Assignment to system variable SYS$globalLife encountered in action S. Such assignments "
        "now require that the user-scope configPasswd configuration variable be set properly in "
        "order to work upon execution. See Appendix C of the User's Guide for more information.";
    const std::string branchNote =
        "Branch conditions use variables altered in assignments now performed _before_ "
        "conditions";
    // S assigns to a system variable, which gives the first note in every row. The jump G assigns
    // x while its condition may read x, and the row decides whether that gives a second note. S
    // stands first in the tree, so its note comes first.
    const auto build = [](LegacyDocument& doc, const char* conditionLeft, const char* right) {
        auto* stop = doc.Add<TStopSpecification>("S");
        Assign(stop, "SYS$globalLife", "30");
        auto* jump = doc.Jump(kKindBranchTrue, "G", "T", "iseq", conditionLeft, right);
        Assign(jump, "x", "2");
        doc.Add<TNullSpecification>("T");
    };
    // The assignments of a jump now run before its condition, which matters only if the condition
    // reads one of them. Either operand can do so, and the name may be quoted. It must match as a
    // whole: xy is not x. The last row reads x on the left but gives no note, because its right
    // operand is empty.
    const struct {
        const char* name;
        const char* left;
        const char* right;
        bool branchNoted;
    } kCases[] = {
        {"condition reads the moved variable", "<@GLOBAL x>", "1", true},
        {"quoted name", "1", "<@GLOBAL 'x' >", true},
        {"another variable", "<@GLOBAL xy>", "1", false},
        {"empty right operand", "<@GLOBAL x>", "", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LegacyDocument doc;
        build(doc, c.left, c.right);
        MessageQueue queue;
        CZ3DocumentConverter converter(&queue);
        ASSERT_EQ(converter.Convert(&doc.file), 0);
        std::vector<std::pair<int32_t, std::string>> expected = {
            {CZ3DocumentConverter::kNoteSystemAssignment, systemNote.substr(0, 255)}};
        if (c.branchNoted)
            expected.emplace_back(CZ3DocumentConverter::kNoteBranchUsesAssignments, branchNote);
        EXPECT_EQ(Drain(queue), expected);

        // Without a queue the same conversion happens and no note goes anywhere.
        LegacyDocument quiet;
        build(quiet, c.left, c.right);
        CZ3DocumentConverter silent(nullptr);
        ASSERT_EQ(silent.Convert(&quiet.file), 0);
        EXPECT_EQ(Shape(quiet.file), Shape(doc.file));
        EXPECT_EQ(Items(quiet.Find("S_Assigns")), Items(doc.Find("S_Assigns")));
        // The system variable is also given its new name, in addition to the note about it.
        EXPECT_EQ(Items(doc.Find("S_Assigns")),
                  std::vector<std::string>{"system$variableTimeout|Default|30"});
    }

    // The tags converter's notes reach the same queue.
    LegacyDocument doc;
    // Here the assignment is a tag inside an output and not a record of the action, so the note
    // comes from the converter of tags. Only its code is compared.
    SetOutputs(doc.Add<TNullSpecification>("R"), "<@ASSIGN sys$globalLife 30>");
    MessageQueue queue;
    CZ3DocumentConverter converter(&queue);
    ASSERT_EQ(converter.Convert(&doc.file), 0);
    const auto notes = Drain(queue);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].first, -500);
}

}  // namespace
