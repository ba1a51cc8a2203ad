// Group, Branch, Return and the legacy goto nodes: where they send the walk, how they resolve
// their targets, their elements, chunks and property walks.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/model/control_flow_support.h"

namespace jump_actions_test {
namespace {

using namespace controlflowtest;

// Adds a branch whose document name stays empty, which makes the target an action of the same
// file. Only the name is stored here; validation finds the node later, so a target may be added
// after the branch.
TBranchSpecification* Branch(ProgramBuilder& program, TActionNode* parent, const char* name,
                             const char* target, bool isReturn = false) {
    auto* branch = program.Add<TBranchSpecification>(parent, name);
    branch->SetActionName(T(target));
    branch->SetIsReturn(isReturn);
    return branch;
}

// One program shape: build adds its actions to an empty program and returns the branch under test,
// and valid tells whether validation must accept the target.
struct BranchShape {
    const char* name;
    std::function<TBranchSpecification*(ProgramBuilder&)> build;
    bool valid;
};

// A target is accepted when it stands beside the branch or beside one of the containers around it;
// actions inside a neighbouring container are out of reach. With a document name the target lies
// in another file, so the action name is not checked and no node is resolved.
TEST(BranchAction, TargetsStayAtTheBranchLevelOrAboveIt) {
    const BranchShape kCases[] = {
        {"to an action of the same loop body",
         [](ProgramBuilder& p) {
             auto* loop = p.Add<TWhileSpecification>(p.Top(), "loop");
             auto* b = Branch(p, ProgramBuilder::Body(loop), "b", "next");
             p.Add<TNullSpecification>(ProgramBuilder::Body(loop), "next");
             return b;
         },
         true},
        {"to an action beside the loop",
         [](ProgramBuilder& p) {
             auto* loop = p.Add<TWhileSpecification>(p.Top(), "loop");
             p.Add<TNullSpecification>(p.Top(), "beside");
             return Branch(p, ProgramBuilder::Body(loop), "b", "beside");
         },
         true},
        {"to the top level from deep inside",
         [](ProgramBuilder& p) {
             p.Add<TNullSpecification>(p.Top(), "start");
             auto* loop = p.Add<TForSpecification>(p.Top(), "loop");
             auto* check = p.Add<TIfSpecification>(ProgramBuilder::Body(loop), "if");
             // The branch sits two levels below the target, and "START" must find the action named
             // "start", so letter case does not matter.
             return Branch(p, ProgramBuilder::Body(check), "b", "START");
         },
         true},
        {"into a container of a neighbouring if",
         [](ProgramBuilder& p) {
             auto* check = p.Add<TIfSpecification>(p.Top(), "if");
             p.Add<TNullSpecification>(ProgramBuilder::Body(check), "inside");
             // The target is one level below the branch, inside the if beside it, and the search
             // does not go down.
             return Branch(p, p.Top(), "b", "inside");
         },
         false},
        {"to no action", [](ProgramBuilder& p) { return Branch(p, p.Top(), "b", "nowhere"); },
         false},
        {"to another file, whatever the action name",
         [](ProgramBuilder& p) {
             auto* b = Branch(p, p.Top(), "b", "nowhere");
             b->SetDocumentName(T("other.zaf"));
             return b;
         },
         true},
    };
    for (const BranchShape& c : kCases) {
        SCOPED_TRACE(c.name);
        ProgramBuilder program;
        TBranchSpecification* branch = c.build(program);
        EXPECT_EQ(branch->GetTargetNode(), nullptr);
        modeltest::TestRequest request;
        if (!c.valid) {
            EXPECT_EQ(program.Validate(&request), kActionStructureCorrupt);
            ASSERT_EQ(request.errors.size(), 1u);
            EXPECT_EQ(request.errors[0].first, kErrorBranchDestination);
            continue;
        }
        ASSERT_EQ(program.Validate(&request), 0);
        if (branch->GetDocumentName().IsEmpty()) {
            ASSERT_NE(branch->GetTargetNode(), nullptr);
            // The equality used here has to ignore letter case as well, since one row compares
            // "start" with "START".
            EXPECT_TRUE(branch->GetTargetNode()->specification->GetName() ==
                        branch->GetActionName());
        } else {
            EXPECT_EQ(branch->GetTargetNode(), nullptr);
        }
    }
    // A Branch that is itself a root has no level to jump from.
    TBranchSpecification loose;
    TActionNode node(&loose);
    loose.SetTreeNode(&node);
    modeltest::TestActionFile file;
    file.root = &node;
    loose.SetActionName(T("x"));
    // The node carries the very name it looks for, so the failure comes from the lack of a parent
    // level and not from an unknown name.
    loose.SetName(T("x"));
    EXPECT_FALSE(loose.ValidateStructure(&file));
}

TEST(BranchAction, WalksOnAtItsTarget) {
    ProgramBuilder program;
    program.Add<TNullSpecification>(program.Top(), "a");
    Branch(program, program.Top(), "jump", "c");
    program.Add<TNullSpecification>(program.Top(), "b");
    program.Add<TNullSpecification>(program.Top(), "c");
    // The return flag on a jump to another file is only passed on: the walk helper notes the
    // request and goes on with the next action, as ret in the trace shows.
    auto* away = Branch(program, program.Top(), "away", "start", true);
    away->SetDocumentName(T("other.zaf"));
    program.Add<TStopSpecification>(program.Top(), "ret");
    program.Add<TNullSpecification>(program.Top(), "d");
    ASSERT_EQ(program.Validate(), 0);
    WalkRequest request;
    const WalkResult result = Walk(program, &request);
    // The jump skips b; the other file is the loop's to run; Return ends the walk before d.
    EXPECT_EQ(result.Trace(), "a jump c away ret");
    EXPECT_EQ(result.otherFiles, std::vector<std::string>{"other.zaf:start with return"});

    // A returning call runs its target to the end of the walk, then goes on behind the call.
    ProgramBuilder calls;
    // sub stands last, so the called walk ends right behind it and control comes back to the
    // action after the call. ret then stops the outer walk, which would otherwise run into sub a
    // second time.
    Branch(calls, calls.Top(), "call", "sub", true);
    calls.Add<TNullSpecification>(calls.Top(), "after");
    calls.Add<TStopSpecification>(calls.Top(), "ret");
    calls.Add<TNullSpecification>(calls.Top(), "sub");
    ASSERT_EQ(calls.Validate(), 0);
    EXPECT_EQ(Walk(calls, &request).Trace(), "call sub after ret");
}

TEST(BranchAction, ExecuteHandsItsTargetToTheLoop) {
    TBranchSpecification branch;
    branch.SetDocumentName(T("other.zaf"));
    branch.SetActionName(T("start"));
    branch.SetIsReturn(true);
    // Neither 0 nor 1, so each flag value checked below must have been written by Execute.
    int32_t flag = 7;
    CText document, action;
    // Not validated, so no node of this file.
    EXPECT_EQ(branch.Execute(nullptr, nullptr, &flag, &document, &action), nullptr);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Str(document), "other.zaf");
    EXPECT_EQ(Str(action), "start");
    branch.SetIsReturn(false);
    // Null is accepted for both texts, and the return flag is still written.
    branch.Execute(nullptr, nullptr, &flag, nullptr, nullptr);
    EXPECT_EQ(flag, 0);
}

TEST(BranchAction, TraceLabelAndSummary) {
    struct Case {
        const char* document;
        const char* action;
        bool isReturn;
        const char* suffix;
    };
    // The text depends on which names are set: the action alone, the document alone, or both.
    // Without an action name the label speaks of the beginning of the document. The double space
    // in the second row and the space that ends each suffix are part of the exact match.
    const Case kCases[] = {
        {"", "next", false, "to next without return "},
        {"other.zaf", "", true, "to  the beginning of other.zaf with return "},
        {"other.zaf", "start", false, "to start at other.zaf without return "},
    };
    for (const Case& c : kCases) {
        TBranchSpecification branch;
        branch.SetDocumentName(T(c.document));
        branch.SetActionName(T(c.action));
        branch.SetIsReturn(c.isReturn);
        CText prefix, suffix;
        branch.GetTraceLabel(prefix, suffix);
        EXPECT_EQ(Str(prefix), "[Branch Action] ");
        EXPECT_EQ(Str(suffix), c.suffix);
    }
    TBranchSpecification branch;
    branch.SetFullName(T("Orders"));
    branch.SetActionName(T("list"));
    CText summary;
    branch.GetSummary(summary);
    EXPECT_EQ(Str(summary), "Orders: list");
}

TEST(BranchAction, XmlChunksAndProperties) {
    TBranchSpecification branch;
    branch.SetName(T("b"));
    branch.SetActionName(T("target"));
    branch.SetDocumentName(T("<@APPFILEPATH>/other.zaf"));
    branch.SetFullName(T("Other"));
    branch.SetIsReturn(true);
    branch.SetComments(T("why"));
    uint16_t status = 1;
    std::string text;
    auto back = modeltest::RoundTripXml(branch, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(back->IsEqual(&branch));
    EXPECT_NE(text.find("<BranchAction IsReturn=\"True\" ID=\"b\" Sig=\"bran\""), std::string::npos)
        << text;
    EXPECT_EQ(modeltest::RunXmllint(text), 0);
    // The XML form keeps the document name as it is.
    EXPECT_EQ(Str(static_cast<TBranchSpecification*>(back.get())->GetDocumentName()),
              "<@APPFILEPATH>/other.zaf");

    // A branch with default values shows what is optional: ActionName is written even when empty,
    // while a false IsReturn and an empty DocumentName are left out. Reading takes the absent ones
    // as their defaults, so the copy is still equal.
    TBranchSpecification bare;
    std::string bareText;
    auto bareBack = modeltest::RoundTripXml(bare, &status, &bareText);
    EXPECT_TRUE(bareBack->IsEqual(&bare));
    EXPECT_NE(bareText.find("<ActionName />"), std::string::npos) << bareText;
    EXPECT_EQ(bareText.find("IsReturn"), std::string::npos);
    EXPECT_EQ(bareText.find("DocumentName"), std::string::npos);

    modeltest::MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(branch, file), 0);
    EXPECT_EQ(RecordTags(file), "iret snam dnam fnam cmnt push expd");
    auto fromChunks = modeltest::ReadRecordFile(file, &status);
    EXPECT_EQ(status, 0);
    // The chunk form drops the slash after the application path tag.
    auto* read = static_cast<TBranchSpecification*>(fromChunks.get());
    EXPECT_EQ(Str(read->GetDocumentName()), "<@APPFILEPATH>other.zaf");
    EXPECT_TRUE(read->GetIsReturn());
    EXPECT_EQ(Str(read->GetActionName()), "target");
    EXPECT_EQ(read->ReadChunk(nullptr, 0, 0, 0), kActionNoFile);

    // The output blocks are never offered: the comments lead to the document name.
    int32_t ending = 0;
    EXPECT_EQ(OwnProperties(branch, &ending, true), "1:0 2:0 100:0");
    EXPECT_EQ(ending, TQuerySpecification::kPropertyEnd);
    CText value;
    EXPECT_EQ(branch.GetPropertyText(value, 100, 0), 0);
    EXPECT_EQ(Str(value), "<@APPFILEPATH>/other.zaf");
    // The text is stored although the answer is kPropertyNotMine, as the next check shows, so a
    // caller must not take that answer to mean that nothing changed.
    EXPECT_EQ(branch.SetPropertyText(T("x.zaf"), 100, 0), TQuerySpecification::kPropertyNotMine);
    EXPECT_EQ(Str(branch.GetDocumentName()), "x.zaf");
    EXPECT_TRUE(branch.IsValidPropertyId(100, 0));
}

TEST(BranchAction, IsReturnIsReadOnlyFromTheExactWord) {
    modeltest::XmlFileWriter writer;
    TBranchSpecification branch;
    branch.SetIsReturn(true);
    dom::Element* element = writer.Write(branch);
    // The element still belongs to the writer's document, so this change is part of what Text()
    // gives afterwards. The reader takes "true" in lower case as false, while the writer's own
    // "True" sets the flag.
    element->setAttribute("IsReturn", "true");
    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(writer.Text()));
    auto back = reader.Read(0);
    EXPECT_FALSE(static_cast<TBranchSpecification*>(back.get())->GetIsReturn());
}

TEST(GroupAndReturn, ElementsChunksAndShape) {
    TGroupSpecification group;
    TStopSpecification stop;
    stop.SetComments(T("done"));
    // The casts give both entries one pointer type, without which the type of the list could not
    // be deduced. Both kinds must return an equal copy from the XML form and from the chunk form.
    for (TQuerySpecification* spec :
         {static_cast<TQuerySpecification*>(&group), static_cast<TQuerySpecification*>(&stop)}) {
        uint16_t status = 1;
        std::string text;
        auto back = modeltest::RoundTripXml(*spec, &status, &text);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(back->IsEqual(spec));
        EXPECT_NE(text.find(spec == &group ? "<GroupAction " : "<ReturnAction "),
                  std::string::npos);
        auto again = modeltest::RoundTripRecord(*spec, &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(again->IsEqual(spec));
    }
    EXPECT_EQ(stop.ReadChunk(nullptr, 0, 0, 0), kActionNoFile);
    // Return answers with the shared end marker, which stops the walk. That is not the null a
    // Branch gives when it has no node in this file.
    EXPECT_EQ(stop.Execute(nullptr, nullptr, nullptr, nullptr, nullptr), TActionNode::EndNode());
    EXPECT_TRUE(group.IsGroup());

    ProgramBuilder program;
    program.AddBare<TGroupSpecification>(program.Top(), "grp");
    modeltest::TestRequest request;
    EXPECT_EQ(program.Validate(&request), kActionStructureCorrupt);
    ASSERT_EQ(request.errors.size(), 1u);
    EXPECT_EQ(request.errors[0].first, kErrorMalformedStructure);
}

// --- Legacy goto nodes ---

TConditionRec Condition(const char* op, const char* left, const char* right) {
    // Zeroing the record first and copying at most one character less than each field holds keeps
    // the last byte at NUL, so each text is terminated even when a longer one is cut.
    TConditionRec condition{};
    std::strncpy(condition.operatorText, op, sizeof condition.operatorText - 1);
    std::strncpy(condition.left, left, sizeof condition.left - 1);
    std::strncpy(condition.right, right, sizeof condition.right - 1);
    return condition;
}

// Creates the node by kind and gives its ownership to the caller. The cast is not checked at run
// time, so kind must be one whose class derives from TControlFlowSpecification, as the true
// branch, false branch and goto do.
std::unique_ptr<TControlFlowSpecification> MakeNode(ActionKind kind) {
    return std::unique_ptr<TControlFlowSpecification>(
        static_cast<TControlFlowSpecification*>(CreateSpecificationFromKind(kind)));
}

// Notes every comparison asked of the calculator.
struct CountingRequest : WalkRequest {
    std::vector<std::string> compared;
    int32_t CompareCalc(const CText& decimal, const CText& currency, const CText& thousands,
                        const CText& left, const CText& right) override {
        // The operands are noted as they arrive here, after tags are expanded and outer quotes
        // removed, so the list shows what is really compared.
        compared.push_back(Str(left) + "|" + Str(right));
        return WalkRequest::CompareCalc(decimal, currency, thousands, left, right);
    }
};

TEST(LegacyBranch, ConditionsDecideTheJump) {
    struct Case {
        const char* name;
        ActionKind kind;
        // Operands that are both numbers compare by value, so 10 is greater than 9 although the
        // text "10" sorts before "9". Texts compare without regard to letter case, so x equals X.
        TConditionRec condition;
        bool jumps;
        bool compared;
    };
    // Without an operator nothing is compared: a true branch and a goto jump, a false branch does
    // not. A goto also jumps without comparing for iseq and isnt, whatever the operands, but it
    // does compare for gthn. A false branch turns the result round: gteq with 1 and 2 fails, so it
    // jumps. An unknown operator counts as not holding, so the true branch stays and the false
    // branch jumps.
    const Case kCases[] = {
        {"true without operator", kKindBranchTrue, Condition("", "a", "b"), true, false},
        {"false without operator", kKindBranchFalse, Condition("", "a", "b"), false, false},
        {"goto without operator", kKindGoto, Condition("", "", ""), true, false},
        {"goto equal in any case", kKindGoto, Condition("ISEQ", "1", "2"), true, false},
        {"goto not equal from a tag", kKindGoto, Condition("<@OP>", "1", "1"), true, false},
        {"goto greater compares", kKindGoto, Condition("gthn", "10", "9"), true, true},
        {"goto greater fails", kKindGoto, Condition("gthn", "9", "10"), false, true},
        {"numbers compare as numbers", kKindBranchTrue, Condition("gthn", "10", "9"), true, true},
        {"texts compare as texts", kKindBranchTrue, Condition("gthn", "abc", "abd"), false, true},
        {"equal", kKindBranchTrue, Condition("iseq", "x", "X"), true, true},
        {"less or equal", kKindBranchTrue, Condition("lteq", "2", "2"), true, true},
        {"greater or equal", kKindBranchFalse, Condition("gteq", "1", "2"), true, true},
        {"less", kKindBranchTrue, Condition("lthn", "1", "2"), true, true},
        {"not equal", kKindBranchTrue, Condition("isnt", "1", "2"), true, true},
        {"unknown operator never holds", kKindBranchTrue, Condition("cont", "a", "a"), false, true},
        {"unknown operator on a false branch", kKindBranchFalse, Condition("cont", "a", "a"), true,
         true},
        {"operands from tags", kKindBranchTrue, Condition("iseq", "<@ONE>", "1"), true, true},
        {"quoted operands are not expanded", kKindBranchTrue,
         Condition("iseq", "'<@ONE>'", "\"<@ONE>\""), true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TControlFlowSpecification> node = MakeNode(c.kind);
        ASSERT_EQ(node->GetKind(), c.kind);
        node->SetCondition(c.condition);
        CountingRequest request;
        // The operator is matched after its tags are expanded and in any letter case, so <@OP>
        // acts as isnt.
        request.tags = {{"<@OP>", "IsNt"}, {"<@ONE>", "1"}};
        request.loggingLevel = 3;
        EXPECT_EQ(node->TestCondition(&request), c.jumps);
        EXPECT_EQ(request.compared.size(), c.compared ? 1u : 0u);
        ASSERT_FALSE(request.debugLines.empty());
        if (!c.compared) {
            // This line means that nothing was compared, not that the jump is taken: the false
            // branch without operator logs it too and stays.
            EXPECT_EQ(request.debugLines.back(), "[Branch] Branch always");
        }
        if (std::string(c.name) == "quoted operands are not expanded") {
            // Quotes of both kinds are stripped and the tag inside is left as text. Expanded
            // operands would show here as 1|1.
            EXPECT_EQ(request.compared[0], "<@ONE>|<@ONE>");
        }
    }
}

TEST(LegacyBranch, DebugLinesOnlyFromLevelThree) {
    TBranchTrueSpecification node;
    node.SetCondition(Condition("gthn", "10", "9"));
    WalkRequest quiet;
    quiet.loggingLevel = 2;
    EXPECT_TRUE(node.TestCondition(&quiet));
    EXPECT_TRUE(quiet.debugLines.empty());
    WalkRequest loud;
    loud.loggingLevel = 3;
    EXPECT_TRUE(node.TestCondition(&loud));
    EXPECT_EQ(loud.debugLines, std::vector<std::string>{"[Branch] Testing \"10\">\"9\""});
    // Every text is expanded whole, as a text shown, without encoding.
    ASSERT_FALSE(loud.expansions.empty());
    // The check covers each expansion of the run, since a limit or an encoding could alter a text
    // before it is compared.
    for (const auto& [text, options] : loud.expansions) {
        EXPECT_EQ(options.limit, kNoExpandLimit) << text;
        EXPECT_FALSE(options.early || options.encodeHtml || options.encodeSql) << text;
        EXPECT_EQ(options.displayText, 1) << text;
    }
}

TEST(LegacyBranch, WalkJumpsToTheResolvedTarget) {
    struct Case {
        const char* name;
        const char* target;
        const char* op;
        const char* trace;
    };
    // The condition is 1 against 2 in each row. An empty operator jumps, so b is skipped; gthn
    // fails, so the walk goes on to b. With an empty target the structure is still valid, and
    // taking the jump ends the walk after a and jump.
    const Case kCases[] = {
        {"jump", "c", "", "a jump c"},
        {"no jump", "c", "gthn", "a jump b c"},
        {"jump without target ends the walk", "", "", "a jump"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ProgramBuilder program;
        program.Add<TNullSpecification>(program.Top(), "a");
        auto* jump = program.Add<TBranchTrueSpecification>(program.Top(), "jump");
        const CText target(c.target);
        jump->SetTargetName(&target);
        jump->SetCondition(Condition(c.op, "1", "2"));
        program.Add<TNullSpecification>(program.Top(), "b");
        program.Add<TNullSpecification>(program.Top(), "c");
        // The walk depends on this call, because validation turns the target name into a node.
        ASSERT_EQ(program.Validate(), 0);
        WalkRequest request;
        EXPECT_EQ(Walk(program, &request).Trace(), c.trace);
    }
    // A target that does not exist fails validation as a malformed structure.
    ProgramBuilder program;
    auto* jump = program.Add<TControlFlowSpecification>(program.Top(), "jump");
    const CText missing("missing");
    jump->SetTargetName(&missing);
    // A null name is ignored and the earlier one stays, so null cannot be used to clear the
    // target.
    jump->SetTargetName(nullptr);
    EXPECT_EQ(Str(jump->GetTargetName()), "missing");
    modeltest::TestRequest request;
    EXPECT_EQ(program.Validate(&request), kActionStructureCorrupt);
    ASSERT_EQ(request.errors.size(), 1u);
    EXPECT_EQ(request.errors[0].first, kErrorMalformedStructure);
}

TEST(LegacyBranch, ConditionChunks) {
    TBranchFalseSpecification node;
    const CText target("there");
    node.SetTargetName(&target);
    node.SetCondition(Condition("gthn", "3", "2"));
    modeltest::MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(node, file), 0);
    EXPECT_EQ(RecordTags(file), "goto comp push expd");
    // Three fields of 128 bytes each, for the operator, the left operand and the right operand,
    // with room for 127 characters and a NUL.
    EXPECT_EQ(RecordChunk(file, "comp").size(), 384u);
    uint16_t status = 1;
    auto back = modeltest::ReadRecordFile(file, &status);
    ASSERT_EQ(status, 0);
    auto* read = dynamic_cast<TBranchFalseSpecification*>(back.get());
    ASSERT_NE(read, nullptr);
    TConditionRec condition;
    read->GetCondition(condition);
    EXPECT_STREQ(condition.operatorText, "gthn");
    EXPECT_STREQ(condition.right, "2");
    EXPECT_EQ(Str(read->GetTargetName()), "there");

    // The older form has three fields of 32 bytes: the operator at 0, the left operand at 32 and
    // the right one at 64. The zero fill ends the first two texts.
    std::vector<uint8_t> old(96, 0);
    std::memcpy(old.data(), "gthn", 4);
    std::memcpy(old.data() + 32, "3", 1);
    std::memset(old.data() + 64, 'r', 32);  // no NUL: at most 31 characters count
    std::vector<uint8_t> full(384, 'f');
    struct Case {
        const char* name;
        std::vector<uint8_t> chunk;
        uint16_t status;
        std::string op;
        std::string right;
    };
    // The size picks the layout. 384 bytes hold 128-byte fields. 96 bytes hold 32-byte fields, and
    // 200 bytes are read the same way with the rest ignored. 40 bytes fit neither form, so the
    // read fails and the condition set beforehand stays. A field without NUL is cut one short of
    // its size, to 31 or 127 characters.
    const Case kCases[] = {
        {"older 96-byte form", old, 0, "gthn", std::string(31, 'r')},
        {"longer than the older form",
         [&] {
             auto longer = old;
             longer.resize(200, 'x');
             return longer;
         }(),
         0, "gthn", std::string(31, 'r')},
        {"fields without NUL", full, 0, std::string(127, 'f'), std::string(127, 'f')},
        {"too short for any form", std::vector<uint8_t>(40, 'z'), kActionFileFailed, "keep",
         "keep"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        modeltest::MemoryChunkFile oldFile;
        MakeRecordFile(oldFile, kKindBranchTrue, "old", {{KindFromString("comp"), c.chunk}});
        TBranchTrueSpecification target;
        target.SetCondition(Condition("keep", "", "keep"));
        EXPECT_EQ(modeltest::ReadRecordInto(target, oldFile), c.status);
        TConditionRec read;
        target.GetCondition(read);
        EXPECT_EQ(std::string(read.operatorText), c.op);
        EXPECT_EQ(std::string(read.right), c.right);
    }
    EXPECT_EQ(node.ReadChunk(nullptr, 0, 0, 0), kActionNoFile);
}

TEST(LegacyBranch, CloneKeepsClassConditionAndTarget) {
    ProgramBuilder program;
    auto* node = program.Add<TBranchFalseSpecification>(program.Top(), "jump");
    // The jump names itself as its target, which validation accepts and resolves to its own node.
    const CText target("jump");
    node->SetTargetName(&target);
    node->SetCondition(Condition("iseq", "a", "b"));
    ASSERT_EQ(program.Validate(), 0);
    // Without an object to fill, Clone creates one of the same class, and the caller owns it.
    std::unique_ptr<TQuerySpecification> copy(node->Clone(nullptr));
    auto* typed = dynamic_cast<TBranchFalseSpecification*>(copy.get());
    ASSERT_NE(typed, nullptr);
    // The copy takes over the resolved pointer into the original's tree without a validation of
    // its own, so the pointer is usable only while that tree exists.
    EXPECT_EQ(typed->GetTargetNode(), node->GetTreeNode());
    TConditionRec condition;
    typed->GetCondition(condition);
    EXPECT_STREQ(condition.left, "a");
    // The XML form is the plain element of the base, with the kind in Sig.
    uint16_t status = 1;
    std::string text;
    auto back = modeltest::RoundTripXml(*node, &status, &text);
    EXPECT_NE(text.find("<ResultAction ID=\"jump\" Sig=\"brfa\""), std::string::npos) << text;
    // The element name does not tell the class, so the reader has to get it from Sig.
    EXPECT_NE(dynamic_cast<TBranchFalseSpecification*>(back.get()), nullptr);
}

}  // namespace
}  // namespace jump_actions_test
