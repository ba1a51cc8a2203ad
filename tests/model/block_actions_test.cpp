// Containers, If, ElseIf and Else: the walk through them, their shapes, the expression rows,
// their XML element, chunks and property walk.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/model/control_flow_support.h"

namespace block_actions_test {
namespace {

using namespace controlflowtest;

// Clears the whole record first, so strncpy with one byte less than the field size leaves a
// closing NUL in every field. Text longer than its field is cut without notice; expLeft, for one,
// holds 127 characters at most.
TExpressionRec Row(const char* conjunction, const char* left, const char* op, const char* right) {
    TExpressionRec row;
    std::memset(&row, 0, sizeof row);
    std::strncpy(row.conjunction, conjunction, sizeof row.conjunction - 1);
    std::strncpy(row.expLeft, left, sizeof row.expLeft - 1);
    std::strncpy(row.operatorCode, op, sizeof row.operatorCode - 1);
    std::strncpy(row.expRight, right, sizeof row.expRight - 1);
    return row;
}

// Rows keep the order of the list, and Rows({}) gives an array without rows. GetRow counts them
// from 0, while the property walk tested further down numbers them from 1.
TExpressionInfoArray Rows(std::initializer_list<TExpressionRec> rows) {
    TExpressionInfoArray array;
    for (const TExpressionRec& row : rows)
        array.AppendRow(row);
    return array;
}

// Spec must offer SetExpression, so it serves both TIfSpecification and TElseifSpecification. It
// goes through Add, not AddBare, so the containers that Body and Else return are in place when the
// helper is done.
template <class Spec>
Spec* If(ProgramBuilder& program, TActionNode* parent, const char* name, const char* expression) {
    Spec* spec = program.Add<Spec>(parent, name);
    spec->SetExpression(T(expression));
    return spec;
}

// The build function fills a fresh program. The trace lists the names of the executed actions,
// separated by blanks; a block is named again when its body hands control back, so an If that
// holds around "a" gives "if a if".
struct WalkCase {
    const char* name;
    std::function<void(ProgramBuilder&)> build;
    const char* trace;
};

// Conditions: "yes" evaluates to 1, "no" to 0.
TEST(BlockWalk, FollowsTheShapeOfTheTree) {
    const WalkCase kCases[] = {
        {"empty program", [](ProgramBuilder&) {}, ""},
        {"plain sequence",
         [](ProgramBuilder& p) {
             p.Add<TNullSpecification>(p.Top(), "a");
             p.Add<TNullSpecification>(p.Top(), "b");
             p.Add<TNullSpecification>(p.Top(), "c");
         },
         "a b c"},
        {"if holds",
         [](ProgramBuilder& p) {
             auto* i = If<TIfSpecification>(p, p.Top(), "if", "yes");
             p.Add<TNullSpecification>(ProgramBuilder::Body(i), "a");
             p.Add<TNullSpecification>(p.Top(), "z");
         },
         "if a if z"},
        {"if fails with an empty else container",
         [](ProgramBuilder& p) {
             // The else container exists but has no children. The failed If goes straight on to
             // its next sibling, so "if" is traced once and not twice.
             auto* i = If<TIfSpecification>(p, p.Top(), "if", "no");
             p.Add<TNullSpecification>(ProgramBuilder::Body(i), "a");
             p.Add<TNullSpecification>(p.Top(), "z");
         },
         "if z"},
        {"if fails into its else",
         [](ProgramBuilder& p) {
             auto* i = If<TIfSpecification>(p, p.Top(), "if", "no");
             p.Add<TNullSpecification>(ProgramBuilder::Body(i), "a");
             // The Else is a child of the If's else container and has a body container of its own.
             // On the way out control climbs through both blocks, which gives "b else if z".
             auto* e = p.Add<TElseSpecification>(ProgramBuilder::Else(i), "else");
             p.Add<TNullSpecification>(ProgramBuilder::Body(e), "b");
             p.Add<TNullSpecification>(p.Top(), "z");
         },
         "if else b else if z"},
        {"elseif holds",
         [](ProgramBuilder& p) {
             auto* i = If<TIfSpecification>(p, p.Top(), "if", "no");
             p.Add<TNullSpecification>(ProgramBuilder::Body(i), "a");
             // An ElseIf sits in the else container of the If before it, and the final Else in the
             // else container of the ElseIf. A chain is therefore nested, not a row of siblings.
             // Here "elif" holds, so the Else and its "d" stay out of the trace.
             auto* ei = If<TElseifSpecification>(p, ProgramBuilder::Else(i), "elif", "yes");
             p.Add<TNullSpecification>(ProgramBuilder::Body(ei), "c");
             auto* e = p.Add<TElseSpecification>(ProgramBuilder::Else(ei), "else");
             p.Add<TNullSpecification>(ProgramBuilder::Body(e), "d");
             p.Add<TNullSpecification>(p.Top(), "z");
         },
         "if elif c elif if z"},
        {"every condition fails",
         [](ProgramBuilder& p) {
             // Each failed condition goes one level deeper, and after "d" the levels are left in
             // reverse order: else, elif, if. Only then does "z" follow.
             auto* i = If<TIfSpecification>(p, p.Top(), "if", "no");
             auto* ei = If<TElseifSpecification>(p, ProgramBuilder::Else(i), "elif", "no");
             auto* e = p.Add<TElseSpecification>(ProgramBuilder::Else(ei), "else");
             p.Add<TNullSpecification>(ProgramBuilder::Body(e), "d");
             p.Add<TNullSpecification>(p.Top(), "z");
         },
         "if elif else d else elif if z"},
        {"nested if",
         [](ProgramBuilder& p) {
             auto* i = If<TIfSpecification>(p, p.Top(), "if", "yes");
             // The inner If fails with nothing in its else container, so it is traced once and
             // control moves on to its sibling "y" in the body of the outer If.
             auto* inner = If<TIfSpecification>(p, ProgramBuilder::Body(i), "inner", "no");
             p.Add<TNullSpecification>(ProgramBuilder::Body(inner), "x");
             p.Add<TNullSpecification>(ProgramBuilder::Body(i), "y");
             p.Add<TNullSpecification>(p.Top(), "z");
         },
         "if inner y if z"},
        {"empty body of a holding if",
         [](ProgramBuilder& p) {
             // The body is entered although it is empty, and it returns control at once. That
             // explains the second "if", in contrast to the failed If with an empty else
             // container.
             If<TIfSpecification>(p, p.Top(), "if", "yes");
             p.Add<TNullSpecification>(p.Top(), "z");
         },
         "if if z"},
        {"return inside an if ends the walk",
         [](ProgramBuilder& p) {
             auto* i = If<TIfSpecification>(p, p.Top(), "if", "yes");
             p.Add<TNullSpecification>(ProgramBuilder::Body(i), "a");
             // The stop action does not unwind: neither "b", nor the second visit to "if", nor "z"
             // may appear after "ret".
             p.Add<TStopSpecification>(ProgramBuilder::Body(i), "ret");
             p.Add<TNullSpecification>(ProgramBuilder::Body(i), "b");
             p.Add<TNullSpecification>(p.Top(), "z");
         },
         "if a ret"},
        {"group runs once",
         [](ProgramBuilder& p) {
             auto* g = p.Add<TGroupSpecification>(p.Top(), "grp");
             p.Add<TNullSpecification>(ProgramBuilder::Body(g), "a");
             p.Add<TNullSpecification>(p.Top(), "z");
         },
         "grp a grp z"},
        {"break leaves the group and goes on after it",
         [](ProgramBuilder& p) {
             auto* g = p.Add<TGroupSpecification>(p.Top(), "grp");
             p.Add<TNullSpecification>(ProgramBuilder::Body(g), "a");
             // The break skips the rest of the body, here "b", but control still passes through
             // the group once more before "z". The trace therefore shows "grp" twice, as for a
             // group that runs to its end.
             p.Add<TBreakSpecification>(ProgramBuilder::Body(g), "brk");
             p.Add<TNullSpecification>(ProgramBuilder::Body(g), "b");
             p.Add<TNullSpecification>(p.Top(), "z");
         },
         "grp a brk grp z"},
    };
    for (const WalkCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ProgramBuilder program;
        c.build(program);
        // Validation comes before the walk because it also sets whether an If has an empty else
        // container. An assertion is used since a walk through a malformed tree would say nothing
        // about the case.
        ASSERT_EQ(program.Validate(), 0);
        WalkRequest request;
        // The keys are expression texts and the values the results of evaluating them. The cases
        // use these two texts as their conditions.
        request.calcResults = {{"yes", "1"}, {"no", "0"}};
        const WalkResult result = Walk(program, &request);
        EXPECT_EQ(result.Trace(), c.trace);
        // The walk reports the same ending whether it ran past the last action or was ended by the
        // stop action.
        EXPECT_EQ(result.ending, "end");
        EXPECT_TRUE(request.errors.empty());
    }
}

// The result is judged as text and not as a number or a truth value: only exactly "0" fails the
// condition. "00", "false" and an empty result all hold.
TEST(BlockWalk, ConditionTakesTheElsePathOnlyForZeroOrAFailure) {
    struct Case {
        const char* result;
        bool holds;
    };
    // "#error" makes the evaluation itself fail. The If then behaves as if the condition were
    // false, and an error is reported as well.
    const Case kCases[] = {
        {"0", false}, {"false", true}, {"1", true}, {"", true}, {"00", true}, {"#error", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.result);
        ProgramBuilder program;
        auto* i = If<TIfSpecification>(program, program.Top(), "if", "<@COND>");
        program.Add<TNullSpecification>(ProgramBuilder::Body(i), "then");
        auto* e = program.Add<TElseSpecification>(ProgramBuilder::Else(i), "else");
        program.Add<TNullSpecification>(ProgramBuilder::Body(e), "otherwise");
        ASSERT_EQ(program.Validate(), 0);
        WalkRequest request;
        // The tag expands to a text that differs from it, and only the expanded text has a result
        // below. The outcome thus depends on the expansion happening before the evaluation.
        request.tags["<@COND>"] = "expanded";
        request.calcResults["expanded"] = c.result;
        const WalkResult result = Walk(program, &request);
        // A failed evaluation does not stop the walk; it takes the same path as "0" and comes back
        // through both blocks.
        EXPECT_EQ(result.Trace(), c.holds ? "if then if" : "if else otherwise else if");
        // The expression is prepared before its tags are expanded, then evaluated.
        EXPECT_EQ(request.prepared, std::vector<std::string>{"<@COND>"});
        // The list holds one entry although the If is visited twice in each trace. The second
        // visit, on return from a container, must not evaluate the condition again.
        EXPECT_EQ(request.evaluated, std::vector<std::string>{"expanded"});
        // A condition is not a text shown: its tags expand with the default options.
        ASSERT_FALSE(request.expansions.empty());
        // The assertion before this loop ensures that there is something to check; with no
        // expansions the loop would pass without testing anything.
        for (const auto& [text, options] : request.expansions)
            EXPECT_EQ(options.displayText, 0) << text;
        const bool failed = std::string(c.result) == "#error";
        // Taking the else path because of "0" is a normal outcome and leaves the error list empty;
        // only the failed evaluation adds an entry.
        EXPECT_EQ(request.errors.size(), failed ? 1u : 0u);
    }
}

TEST(BlockWalk, ContainersOnTheirOwn) {
    // A container without children hands control back at once; the top one ends the walk.
    TContainerSpecification inner, top;
    // Node and action are linked in both directions: the node gets its action here, and
    // SetTreeNode gives the action its node. The actions find their place in the tree through the
    // second link.
    TActionNode topNode(&top), innerNode(&inner);
    top.SetTreeNode(&topNode);
    inner.SetTreeNode(&innerNode);
    EXPECT_EQ(top.Execute(&topNode, nullptr, nullptr, nullptr, nullptr), TActionNode::EndNode());
    // From here on the inner container has a parent to return to and the top one has a child. The
    // check before this line needs the top container still without children.
    TActionNode::InsertChildAt(&innerNode, &topNode, 0);
    EXPECT_EQ(inner.Execute(&topNode, nullptr, nullptr, nullptr, nullptr), &topNode);
    // The first argument is the node control comes from, and it decides the direction. Coming back
    // from its last child, the top container is finished and yields the end node; coming from
    // elsewhere, as in the next check, it yields its first child.
    EXPECT_EQ(top.Execute(&innerNode, nullptr, nullptr, nullptr, nullptr), TActionNode::EndNode());
    EXPECT_EQ(top.Execute(&topNode, nullptr, nullptr, nullptr, nullptr), &innerNode);
    // Without a node an action has nowhere to go.
    TIfSpecification loose;
    // No tree node was set on this action, so the result is a null pointer, where a finished top
    // container gives the end node.
    EXPECT_EQ(loose.Execute(&topNode, nullptr, nullptr, nullptr, nullptr), nullptr);
}

// The error is the code reported through the request. The return value of Validate does not tell
// the kinds apart, as it is kActionStructureCorrupt for each of these cases.
struct ShapeCase {
    const char* name;
    std::function<void(ProgramBuilder&)> build;
    int32_t error;
};

TEST(BlockValidation, ReportsMalformedShapesByKind) {
    // Add supplies the containers a block needs, whereas AddBare adds the node alone. The
    // malformed shapes come from leaving containers out with AddBare or from adding one too many
    // after Add.
    const ShapeCase kCases[] = {
        {"if with one child",
         [](ProgramBuilder& p) {
             auto* i = p.AddBare<TIfSpecification>(p.Top(), "if");
             p.AddBare<TContainerSpecification>(i->GetTreeNode(), "c");
         },
         kErrorMalformedStructure},
        {"if with three children",
         [](ProgramBuilder& p) {
             // Add has already given the If its body and else containers, so this one is the third
             // child. An If must have exactly two.
             auto* i = p.Add<TIfSpecification>(p.Top(), "if");
             p.AddBare<TContainerSpecification>(i->GetTreeNode(), "c");
         },
         kErrorMalformedStructure},
        {"if whose first child is no container",
         [](ProgramBuilder& p) {
             // The number of children is right here, two, so this case shows that their type is
             // checked as well as their count.
             auto* i = p.AddBare<TIfSpecification>(p.Top(), "if");
             p.AddBare<TNullSpecification>(i->GetTreeNode(), "a");
             p.AddBare<TContainerSpecification>(i->GetTreeNode(), "c");
         },
         kErrorMalformedStructure},
        {"elseif whose grandparent is a while",
         [](ProgramBuilder& p) {
             // The parent of the ElseIf is a container, as it should be, but that container
             // belongs to a While. The check has to look two levels up to find out.
             auto* w = p.Add<TWhileSpecification>(p.Top(), "while");
             p.Add<TElseifSpecification>(ProgramBuilder::Body(w), "elif");
         },
         kErrorElseWithoutIf},
        {"elseif at the top",
         [](ProgramBuilder& p) { p.Add<TElseifSpecification>(p.Top(), "elif"); },
         kErrorElseWithoutIf},
        {"else without its container",
         [](ProgramBuilder& p) { p.AddBare<TElseSpecification>(p.Top(), "else"); },
         kErrorElseWithoutIf},
        {"action with a child",
         [](ProgramBuilder& p) {
             // An action that is not a block may not have children, whatever their type.
             auto* a = p.AddBare<TNullSpecification>(p.Top(), "a");
             p.AddBare<TNullSpecification>(a->GetTreeNode(), "b");
         },
         kErrorNoChildAllowed},
        {"node without an action",
         [](ProgramBuilder& p) {
             // The faulty node lies inside the body of a well-formed group, so the check has to
             // descend into containers to reach it.
             auto* a = p.Add<TGroupSpecification>(p.Top(), "grp");
             p.AddEmptyNode(ProgramBuilder::Body(a));
         },
         kErrorEmptyNode},
    };
    for (const ShapeCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ProgramBuilder program;
        c.build(program);
        modeltest::TestRequest request;
        EXPECT_EQ(program.Validate(&request), kActionStructureCorrupt);
        // Exactly one error is expected for each broken tree, without follow-up messages. The
        // assertion also protects the access to the first entry.
        ASSERT_EQ(request.errors.size(), 1u);
        EXPECT_EQ(request.errors[0].first, c.error);
        // The studio passes no request: the pass fails and nothing is reported.
        EXPECT_EQ(program.Validate(nullptr), kActionStructureCorrupt);
    }
}

TEST(BlockValidation, TheTopMustBeAContainer) {
    modeltest::TestRequest request;
    // Three unusable tops follow: no node, a node without an action, and a node whose action is no
    // container. Each has its own error code, although the return value is the same.
    EXPECT_EQ(FixUpActionTree(nullptr, nullptr, &request), kActionStructureCorrupt);
    TActionNode empty;
    EXPECT_EQ(FixUpActionTree(&empty, nullptr, &request), kActionStructureCorrupt);
    TNullSpecification action;
    TActionNode node(&action);
    action.SetTreeNode(&node);
    EXPECT_EQ(FixUpActionTree(&node, nullptr, &request), kActionStructureCorrupt);
    // The same request served all three calls, so this comparison checks the order of the reports
    // and that each call added just one. The text that goes with each code is empty.
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {kErrorNullNode, ""}, {kErrorEmptyNode, ""}, {kErrorContainerExpected, ""}};
    EXPECT_EQ(request.errors, expected);
}

TEST(BlockValidation, SetsWhetherTheElseContainerIsEmpty) {
    ProgramBuilder program;
    // This If has an else container with nothing in it. "Empty" refers to the children of that
    // container, not to the container being absent.
    auto* bare = program.Add<TIfSpecification>(program.Top(), "bare");
    auto* withElse = program.Add<TIfSpecification>(program.Top(), "withElse");
    program.Add<TElseSpecification>(ProgramBuilder::Else(withElse), "else");
    ASSERT_EQ(program.Validate(), 0);
    EXPECT_TRUE(bare->IsElseEmpty());
    EXPECT_FALSE(withElse->IsElseEmpty());
    // A failed check leaves the flag as it was.
    program.AddBare<TContainerSpecification>(bare->GetTreeNode(), "third");
    // With a third child the shape check fails, as in the cases for malformed shapes. The flag
    // keeps the value set by the last check that succeeded.
    EXPECT_FALSE(bare->ValidateStructure(&program.file));
    EXPECT_TRUE(bare->IsElseEmpty());
}

// Each row becomes a pair of parentheses with its operands in single quotes, and a conjunction is
// set between rows with one blank on either side.
TEST(ExpressionRows, ComposeTheExpressionTheBasicViewShows) {
    struct Case {
        const char* name;
        TExpressionInfoArray rows;
        const char* composed;
    };
    // The two emptiness tests use the left operand only, so "ignored" does not show up. A single
    // quote in an operand becomes <@SQ>, because it would end the quoted text, and double quotes
    // are dropped: "it's" gives it<@SQ>s.
    const Case kCases[] = {
        {"no rows", Rows({}), ""},
        {"empty test", Rows({Row("", "x", "iemp", "")}), "(!LEN('x'))"},
        {"not empty test", Rows({Row("", "x", "nemp", "ignored")}), "(LEN('x'))"},
        {"comparison", Rows({Row("", "a", "iseq", "b")}), "('a'='b')"},
        {"conjunction's trailing blanks go",
         Rows({Row("", "a", "iseq", "b"), Row("and ", "c", "iseq", "d")}),
         "('a'='b') and ('c'='d')"},
        {"every operator",
         Rows({Row("", "a", "isnt", "b"), Row("or", "c", "gthn", "d"), Row("or", "e", "gteq", "f"),
               Row("or", "g", "lthn", "h"), Row("or", "i", "lteq", "j")}),
         "('a'!='b') or ('c'>'d') or ('e'>='f') or ('g'<'h') or ('i'<='j')"},
        {"unknown operator has no symbol", Rows({Row("", "a", "cont", "b")}), "('a''b')"},
        {"quotes in operands", Rows({Row("", "it's", "iseq", "\"x\"")}), "('it<@SQ>s'='x')"},
        {"empty operands", Rows({Row("", "", "iseq", "")}), "(''='')"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Str(ComposeExpressionFromRows(c.rows)), c.composed);
        EXPECT_FALSE(ExpressionDiffersFromRows(c.rows, T(c.composed)));
        // Equality of the texts ignores the case of letters.
        CText upper(c.composed);
        // The whole text is raised to upper case, operands and LEN included, and still counts as
        // the same expression.
        upper.MakeUpper();
        EXPECT_FALSE(ExpressionDiffersFromRows(c.rows, upper));
        // This must also hold for the case without rows, where the composed text is empty and any
        // other text differs from it.
        EXPECT_TRUE(ExpressionDiffersFromRows(c.rows, T("(something else)")));
    }
}

// The expression is deliberately not what the rows compose: the second row would give ('x'>'1'),
// not (x > 1). Tests that use this helper can therefore tell the stored expression from the rows.
void FillIf(TIfSpecification& spec) {
    spec.SetName(T("check"));
    spec.SetExpression(T("('a'='b') and (x > 1)"));
    TExpressionInfoArray rows = Rows({Row("", "a", "iseq", "b"), Row("and ", "x", "gthn", "1")});
    spec.SetExpressionInfo(&rows);
    spec.SetComments(T("note"));
}

// "Name=text" of every child element, blank-separated.
std::string ChildTexts(const dom::Element* element) {
    std::string out;
    TChildElementIterator children(element, "*");
    for (dom::Element* child = children.First(); child != nullptr; child = children.Next()) {
        CText text;
        ReadElementText(child, text);
        // The values are taken over unchanged. A conjunction stored as "and " keeps its blank,
        // which together with the separator gives the two blanks in the expected text
        // "Conjunction=and  Operator=gthn".
        out += (out.empty() ? "" : " ") + child->getTagName() + "=" + Str(text);
    }
    return out;
}

TEST(IfAction, XmlElementHoldsExpressionAndRows) {
    // Both kinds run through the same checks, since an ElseIf is a TIfSpecification with another
    // kind and another element name.
    for (ActionKind kind : {kKindIf, kKindElseIf}) {
        SCOPED_TRACE(KindToString(kind));
        std::unique_ptr<TIfSpecification> spec(kind == kKindIf ? new TIfSpecification
                                                               : new TElseifSpecification);
        // The characters < and & have to be escaped in XML; the read-back comparison and xmllint
        // both depend on it.
        spec->SetExpression(T("x < 3 & y"));
        TExpressionInfoArray rows =
            Rows({Row("", "a<b", "iseq", "b"), Row("and ", "x", "gthnXYZ", "1")});
        spec->SetExpressionInfo(&rows);
        uint16_t status = 0;
        std::string text;
        auto back = modeltest::RoundTripXml(*spec, &status, &text);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(back->GetKind(), kind);
        EXPECT_TRUE(back->IsEqual(spec.get()));
        EXPECT_EQ(modeltest::RunXmllint(text), 0);
        // The blank at the end makes sure that the element name stops there and that attributes
        // follow.
        const char* element = kind == kKindIf ? "<IfAction " : "<ElseIfAction ";
        EXPECT_NE(text.find(element), std::string::npos);
        // Conjunction and operator are children of the row; the first row has no conjunction;
        // an operator is written with four characters, and the stored row keeps no more.
        modeltest::XmlFileReader reader;
        ASSERT_TRUE(reader.Parse(text));
        TChildElementIterator infos(reader.ActionElements()[0], "ExpressionInfo");
        dom::Element* first = infos.First();
        dom::Element* second = infos.Next();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(ChildTexts(first), "ExpLeft=a<b ExpRight=b Operator=iseq");
        EXPECT_EQ(ChildTexts(second), "ExpLeft=x ExpRight=1 Conjunction=and  Operator=gthn");
        EXPECT_TRUE(first->getAttribute("Operator").empty());
        TExpressionInfoArray stored;
        spec->GetExpressionInfo(stored);
        TExpressionRec row;
        ASSERT_TRUE(stored.GetRow(1, row));
        EXPECT_STREQ(row.operatorCode, "gthn");
    }
}

TEST(IfAction, RowFieldsAreCutToTheirSizeWhenRead) {
    const std::string longText(300, 'q');
    modeltest::XmlFileWriter writer;
    TIfSpecification spec;
    // The action has no rows, so the ExpressionInfo element appended below by hand is the only
    // one. It must be in the document before the text is taken from the writer.
    dom::Element* element = writer.Write(spec);
    dom::Element* info = writer.document()->createElement("ExpressionInfo");
    element->appendChild(info);
    WriteTextElement(writer.document(), info, "ExpLeft", MakeText(longText));
    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(writer.Text()));
    // The status starts at a value other than 0, so the check for success cannot pass unless the
    // read sets it.
    uint16_t status = 1;
    auto back = reader.Read(0, &status);
    ASSERT_EQ(status, 0);
    TExpressionInfoArray rows;
    static_cast<TIfSpecification*>(back.get())->GetExpressionInfo(rows);
    TExpressionRec row;
    ASSERT_TRUE(rows.GetRow(0, row));
    // Of the 300 characters 127 remain: the field has 128 bytes and the last one holds the closing
    // NUL. The cut is no error, and neither are the fields missing from this row.
    EXPECT_EQ(std::string(row.expLeft), longText.substr(0, 127));
}

TEST(IfAction, ChunksHoldExpressionAndRows) {
    TIfSpecification spec;
    FillIf(spec);
    modeltest::MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(spec, file), 0);
    EXPECT_EQ(RecordTags(file), "ifex ieei cmnt push expd");
    const std::vector<uint8_t> rows = RecordChunk(file, "ieei");
    // The chunk is a four-byte count followed by the rows, each 512 bytes long: four fields of 128
    // bytes. Two rows make 4 + 1024 = 1028 bytes.
    ASSERT_EQ(rows.size(), 4u + 2 * 512);
    EXPECT_EQ(GetBigEndian32(rows.data()), 2u);
    // The offset skips the count, the first row and the 128-byte conjunction of the second row,
    // which leads to that row's left operand. A change in field order or size would break files
    // already written.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rows.data()) + 4 + 512 + 128), "x");
    uint16_t status = 1;
    auto back = modeltest::ReadRecordFile(file, &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(back->IsEqual(&spec));

    // Without an expression no 'ifex' chunk; the rows are written, also when there are none.
    TIfSpecification empty;
    modeltest::MemoryChunkFile emptyFile;
    ASSERT_EQ(modeltest::WriteRecordFile(empty, emptyFile), 0);
    EXPECT_EQ(RecordTags(emptyFile), "ieei push expd");
    // Four bytes are the count alone, which is zero.
    EXPECT_EQ(RecordChunk(emptyFile, "ieei").size(), 4u);

    // A write that fails is reported.
    modeltest::MemoryChunkFile failing;
    failing.failAfterWrites = 1;
    EXPECT_NE(modeltest::WriteRecordFile(spec, failing), 0);
}

TEST(IfAction, RowChunksOfOtherLayoutsStayInsideTheChunk) {
    // Four 32-byte fields: an older, shorter row.
    std::vector<uint8_t> shortRow(128, 0);
    // The fields follow each other as conjunction, left operand, operator and right operand, at
    // offsets 0, 32, 64 and 96. The right operand fills its field to the last byte.
    std::memcpy(shortRow.data(), "and", 3);
    std::memcpy(shortRow.data() + 32, "x", 1);
    std::memcpy(shortRow.data() + 64, "iseq", 4);
    std::memcpy(shortRow.data() + 96, std::string(32, 'y').data(), 32);  // no NUL
    // A full row whose fields carry no NUL at all.
    std::vector<uint8_t> fullRow(512, 'k');
    struct Case {
        const char* name;
        std::vector<uint8_t> chunk;
        uint16_t status;
        std::vector<std::string> lefts;
    };
    // With a count of 1 in both, only the bytes that follow it, 128 or 512, tell a short row from
    // a full one. A count of 1000 with 10 bytes leaves less than a byte per row and fails.
    // 0xFFFFFFFF is -1 as a signed number and means no rows, not a failure.
    const Case kCases[] = {
        {"short rows are widened", CountedBytes(1, shortRow), 0, {"x"}},
        {"unterminated fields end in the field",
         CountedBytes(1, fullRow),
         0,
         {std::string(127, 'k')}},
        {"a count the chunk cannot hold",
         CountedBytes(1000, std::vector<uint8_t>(10)),
         kActionFileFailed,
         {}},
        {"a count of zero", CountedBytes(0, fullRow), 0, {}},
        {"a negative count", CountedBytes(0xFFFFFFFF, fullRow), 0, {}},
        {"too short for a count", {0, 0}, kActionFileFailed, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        modeltest::MemoryChunkFile file;
        MakeRecordFile(file, kKindIf, "old", {{KindFromString("ieei"), c.chunk}});
        // An arbitrary start value shows that the read sets the status, both on success and on
        // failure.
        uint16_t status = 0xABCD;
        auto back = modeltest::ReadRecordFile(file, &status);
        EXPECT_EQ(status, c.status);
        TExpressionInfoArray rows;
        // An action comes back even when the chunk is rejected; it then has no rows. The cast
        // relies on the record having been made with kKindIf.
        static_cast<TIfSpecification*>(back.get())->GetExpressionInfo(rows);
        ASSERT_EQ(rows.GetCount(), c.lefts.size());
        for (uint32_t i = 0; i < rows.GetCount(); ++i) {
            TExpressionRec row;
            rows.GetRow(i, row);
            EXPECT_EQ(std::string(row.expLeft), c.lefts[i]);
        }
    }
    modeltest::MemoryChunkFile file;
    MakeRecordFile(file, kKindIf, "old", {{KindFromString("ieei"), CountedBytes(1, shortRow)}});
    auto back = modeltest::ReadRecordFile(file);
    TExpressionInfoArray rows;
    static_cast<TIfSpecification*>(back.get())->GetExpressionInfo(rows);
    TExpressionRec row;
    ASSERT_TRUE(rows.GetRow(0, row));
    EXPECT_STREQ(row.conjunction, "and");
    EXPECT_STREQ(row.operatorCode, "iseq");
    // The 32 bytes held no NUL, so the last one gives way to the terminator and 31 characters
    // remain. Reading must not run on into whatever follows the field.
    EXPECT_EQ(std::string(row.expRight), std::string(31, 'y'));
}

TEST(IfAction, PropertyWalkOffersTheRowsAndTheExpression) {
    struct Case {
        const char* name;
        TExpressionInfoArray rows;
        const char* expression;
        const char* walk;
    };
    // A walk entry is the property id and the row number, counted from 1. Ids 40 to 43 are
    // conjunction, left operand, operator and right operand; 44 is the expression, numbered as the
    // last row, or 1 without rows. The first row has no 40. Rows that no longer compose the
    // expression are left out, so an edited expression offers "44:1" alone.
    const Case kCases[] = {
        {"nothing", Rows({}), "", ""},
        // Find and replace must reach an expression typed without the basic view.
        {"expression without rows", Rows({}), "x > 1", "44:1"},
        {"rows that compose the expression", Rows({Row("", "a", "iseq", "b")}), "('a'='b')",
         "41:1 42:1 43:1 44:1"},
        {"two rows", Rows({Row("", "a", "iseq", "b"), Row("or", "c", "iemp", "")}),
         "('a'='b') or (!LEN('c'))", "41:1 42:1 43:1 40:2 41:2 42:2 43:2 44:2"},
        {"expression edited by hand", Rows({Row("", "a", "iseq", "b")}), "a == b", "44:1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TIfSpecification spec;
        spec.SetExpression(T(c.expression));
        spec.SetExpressionInfo(&c.rows);
        int32_t ending = 0;
        EXPECT_EQ(OwnProperties(spec, &ending), c.walk);
        EXPECT_EQ(ending, TQuerySpecification::kPropertyEnd);
    }
}

TEST(IfAction, PropertyTextsAndFindAndReplace) {
    TIfSpecification spec;
    FillIf(spec);
    CText text;
    const struct {
        // The operator is given as its symbol, "=", and not as the stored code "iseq". Row numbers
        // 0 and 3 lie outside the two rows and give an empty text without an error, while the
        // expression can be read with index 0.
        int32_t id, index;
        const char* text;
    } kTexts[] = {{40, 2, "and "}, {41, 1, "a"}, {42, 1, "="},
                  {42, 2, ">"},    {43, 2, "1"}, {44, 0, "('a'='b') and (x > 1)"},
                  {41, 3, ""},     {41, 0, ""}};
    for (const auto& t : kTexts) {
        SCOPED_TRACE(std::to_string(t.id) + ":" + std::to_string(t.index));
        // A known text is put in first, so an empty result proves that the call cleared it.
        text.AssignString("unchanged");
        EXPECT_EQ(spec.GetPropertyText(text, t.id, t.index), 0);
        EXPECT_EQ(Str(text), t.text);
    }
    EXPECT_TRUE(spec.IsValidPropertyId(43, 2));
    EXPECT_FALSE(spec.IsValidPropertyId(43, 3));
    // For the expression the index does not matter, whereas for a row field it must name an
    // existing row.
    EXPECT_TRUE(spec.IsValidPropertyId(44, 9));
    EXPECT_FALSE(spec.IsValidPropertyId(45, 0));
    // A text that is too long is accepted and cut to the field, 200 characters to 127, and the
    // call still reports success.
    EXPECT_EQ(spec.SetPropertyText(T(std::string(200, 'r').c_str()), 43, 1), 0);
    spec.GetPropertyText(text, 43, 1);
    EXPECT_EQ(Str(text), std::string(127, 'r'));

    // The expression of an If without rows is found and replaced.
    TIfSpecification bare;
    bare.SetExpression(T("<@VAR old> > 1"));
    modeltest::SubstringSearchEngine engine("old", "new");
    bare.SetSearchEngine(&engine);
    CActionMatch match;
    // The replacement needs the match that this search fills in, so the search must succeed before
    // ReplaceInProperties is called.
    ASSERT_EQ(bare.FindInProperties(match, 0, 0, 0), 0);
    EXPECT_EQ(match.GetPropertyId(), 44);
    bare.ReplaceInProperties(match);
    EXPECT_EQ(Str(bare.GetExpression()), "<@VAR new> > 1");
}

TEST(IfAction, CloneAndCompare) {
    TIfSpecification spec;
    FillIf(spec);
    // With a null argument Clone creates a new object, which the caller has to delete. Further
    // down it is given an existing action and copies into that one instead.
    std::unique_ptr<TQuerySpecification> copy(spec.Clone(nullptr));
    ASSERT_NE(dynamic_cast<TIfSpecification*>(copy.get()), nullptr);
    EXPECT_TRUE(copy->IsEqual(&spec));
    std::unique_ptr<TQuerySpecification> elseIf(TElseifSpecification().Clone(nullptr));
    EXPECT_EQ(elseIf->GetKind(), kKindElseIf);
    EXPECT_FALSE(elseIf->IsEqual(&spec));

    struct Change {
        const char* name;
        std::function<void(TIfSpecification&)> apply;
        bool equal;
    };
    // The expression is compared with regard to case, unlike in ExpressionDiffersFromRows. "gthnZ"
    // is cut to "gthn", which the second row already has, so nothing changes. A row of empty
    // fields still counts as a row, and the name takes no part in the comparison.
    const Change kChanges[] = {
        {"expression case",
         [](TIfSpecification& s) { s.SetExpression(T("('A'='b') and (x > 1)")); }, false},
        {"operator beyond four characters",
         [](TIfSpecification& s) { s.SetPropertyText(T("gthnZ"), 42, 2); }, true},
        {"operator", [](TIfSpecification& s) { s.SetPropertyText(T("lthn"), 42, 2); }, false},
        {"left operand", [](TIfSpecification& s) { s.SetPropertyText(T("y"), 41, 2); }, false},
        {"conjunction", [](TIfSpecification& s) { s.SetPropertyText(T("or"), 40, 2); }, false},
        {"row count",
         [](TIfSpecification& s) {
             TExpressionInfoArray rows;
             s.GetExpressionInfo(rows);
             rows.AppendRow(Row("", "", "", ""));
             s.SetExpressionInfo(&rows);
         },
         false},
        {"name only", [](TIfSpecification& s) { s.SetName(T("other")); }, true},
    };
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.name);
        TIfSpecification changed;
        // Every case starts from a new copy of the filled action, so one change cannot affect the
        // next comparison.
        spec.Clone(&changed);
        c.apply(changed);
        EXPECT_EQ(changed.IsEqual(&spec), c.equal);
    }
}

}  // namespace
}  // namespace block_actions_test
