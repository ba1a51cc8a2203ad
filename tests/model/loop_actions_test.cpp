// While, For, Objects Loop and Break: the walks they drive, their variables, their shapes, XML
// elements, chunks and property walks.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/model/control_flow_support.h"

namespace loop_actions_test {
namespace {

using namespace controlflowtest;

// An action that notes the values of some local variables each time it runs.
class Probe : public TNullSpecification {
public:
    // Variable names to look up in the local scope. A test sets this before the walk.
    std::vector<std::string> watched;
    // One entry per run of this action, in walk order: the values of the watched variables joined
    // by commas. With item and counter watched, a pass might leave "10,0".
    std::vector<std::string> seen;

    // Reads the variables before handing over to the base class, so the entry shows the state in
    // which the loop entered this pass. The base result is returned unchanged, which lets the walk
    // go on as it would through a plain null action.
    TActionNode* Execute(TActionNode* previous, IActionRequest* request, int32_t* flag,
                         CText* document, CText* action) override {
        std::string line;
        // The order of the names fixes the order of the values in the entry, and the expected
        // strings of the tests depend on it.
        for (const std::string& name : watched) {
            CText value;
            request->GetVariableText(T(name.c_str()), T("local"), value);
            line += (line.empty() ? "" : ",") + Str(value);
        }
        seen.push_back(line);
        return TNullSpecification::Execute(previous, request, flag, document, action);
    }
};

// Puts one space between entries and none at the ends, so {"1", "2", "3"} becomes "1 2 3" and an
// empty list becomes "". An entry that itself starts with a space keeps it.
std::string Joined(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& value : values)
        out += (out.empty() ? "" : " ") + value;
    return out;
}

// Drives the loop with a scripted condition. The loop node shows up in the trace once per
// evaluation, so two passes give three visits to w before the walk moves on to z.
TEST(WhileLoop, RunsTheBodyWhileTheConditionHolds) {
    ProgramBuilder program;
    auto* loop = program.Add<TWhileSpecification>(program.Top(), "w");
    loop->SetExpression(T("<@MORE>"));
    program.Add<TNullSpecification>(ProgramBuilder::Body(loop), "a");
    program.Add<TNullSpecification>(program.Top(), "z");
    ASSERT_EQ(program.Validate(), 0);
    WalkRequest request;
    request.tags["<@MORE>"] = "more";
    // Successive results of the same expression: "1" and "yes" both let the body run, and "0" ends
    // the loop. The last result is needed to get out of the loop.
    request.sequences["more"] = {"1", "yes", "0"};
    EXPECT_EQ(Walk(program, &request).Trace(), "w a w a w z");
    // The condition is prepared afresh on every visit to the loop: two visits that enter the body
    // and one that leaves.
    EXPECT_EQ(request.prepared.size(), 3u);

    // A condition that cannot be evaluated ends the loop; the calculator reported it.
    WalkRequest failing;
    // A separate request keeps the error count and the scripted results of the first walk out of
    // this one. The walk still reaches z, so a failed condition ends the loop and not the program.
    failing.tags["<@MORE>"] = "more";
    failing.calcResults["more"] = "#error";
    EXPECT_EQ(Walk(program, &failing).Trace(), "w z");
    EXPECT_EQ(failing.errors.size(), 1u);
}

// One counting run. Start, stop and increment are texts, as the loop holds them, and may contain
// tags that are expanded during the walk.
struct ForCase {
    const char* name;
    const char* start;
    const char* stop;
    const char* increment;
    // 1 counts up, -1 counts down, and 0 is the case in which the body is not entered at all.
    int32_t direction;
    const char* values;  // of the variable, each time the body runs
    const char* last;    // the variable after the walk
};

// The stop value is inclusive, and the variable ends one step past it. Counting from 1 to 6 by 2
// runs the body at 1, 3 and 5, then stores 7, which exceeds 6 and ends the loop.
TEST(ForLoop, CountsTheVariableFromStartToStop) {
    // The start text is stored as it stands and turned into a number only for comparing and
    // stepping. So " 5" keeps its space on the first pass and is followed by a plain 6, and "abc"
    // is seen by the body as "abc", counts as 0 against the stop 0, and steps to 1. Start is
    // stored even when the body does not run, which is why those cases still expect a last value.
    const ForCase kCases[] = {
        {"up", "1", "3", "1", 1, "1 2 3", "4"},
        {"down", "3", "1", "1", -1, "3 2 1", "0"},
        {"up from above the stop never runs", "3", "1", "1", 1, "", "3"},
        {"step of two", "1", "6", "2", 1, "1 3 5", "7"},
        {"start text is stored as expanded", "<@FIVE>", "6", "1", 1, " 5 6", "7"},
        {"texts that are no numbers count as 0", "abc", "0", "1", 1, "abc", "1"},
        {"direction 0 never runs", "1", "3", "1", 0, "", "1"},
        {"negative numbers", "-2", "-1", "1", 1, "-2 -1", "0"},
        {"tags in stop and increment", "1", "<@STOP>", "<@STEP>", 1, "1 3", "5"},
    };
    for (const ForCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ProgramBuilder program;
        auto* loop = program.Add<TForSpecification>(program.Top(), "for");
        // The variable name goes through tag expansion too. The tag yields "i", which is the name
        // the probe watches and the one looked up after the walk.
        loop->SetLoopVariable(T("<@VARNAME>"));
        loop->SetStart(T(c.start));
        loop->SetStop(T(c.stop));
        loop->SetIncrement(T(c.increment));
        loop->SetDirection(c.direction);
        auto* probe = program.Add<Probe>(ProgramBuilder::Body(loop), "probe");
        probe->watched = {"i"};
        ASSERT_EQ(program.Validate(), 0);
        WalkRequest request;
        // With these values the tag case counts from 1 to 4 by 2: the body sees 1 and 3, and the
        // variable is left at 5.
        request.tags = {{"<@VARNAME>", "i"}, {"<@FIVE>", " 5"}, {"<@STOP>", "4"}, {"<@STEP>", "2"}};
        const WalkResult result = Walk(program, &request);
        EXPECT_EQ(result.ending, "end");
        EXPECT_EQ(Joined(probe->seen), c.values);
        // Variables are keyed as scope, dollar sign, name. The loop writes its variable to the
        // local scope.
        EXPECT_EQ(request.variables["local$i"], c.last);
    }
}

// Runs the same program twice with a different leaving action, so that the difference in the
// traces comes from that action alone.
TEST(ForLoop, BreakAndReturnLeaveTheLoop) {
    // A Break after the first pass leaves the loop; a Return ends the walk and the variable keeps
    // its value.
    for (bool useReturn : {false, true}) {
        SCOPED_TRACE(useReturn ? "return" : "break");
        ProgramBuilder program;
        auto* loop = program.Add<TForSpecification>(program.Top(), "for");
        loop->SetLoopVariable(T("i"));
        loop->SetStart(T("1"));
        loop->SetStop(T("5"));
        loop->SetIncrement(T("1"));
        auto* check = program.Add<TIfSpecification>(ProgramBuilder::Body(loop), "if");
        // The expression expands to the current value of i, and the calculator results below are
        // keyed by that value. Pass 1 looks up "1" and gets "0", so the If is not taken; pass 2
        // looks up "2" and gets "1", so the leaving action runs.
        check->SetExpression(T("<@VAR i>"));
        if (useReturn)
            program.Add<TStopSpecification>(ProgramBuilder::Body(check), "leave");
        else
            program.Add<TBreakSpecification>(ProgramBuilder::Body(check), "leave");
        program.Add<TNullSpecification>(program.Top(), "z");
        ASSERT_EQ(program.Validate(), 0);
        WalkRequest request;
        request.calcResults = {{"1", "0"}, {"2", "1"}};
        const WalkResult result = Walk(program, &request);
        // After a Break the walk passes through the loop node once more, and that visit leads on
        // to z instead of into another pass. After a Return nothing follows the leaving node.
        EXPECT_EQ(result.Trace(), useReturn ? "for if for if leave" : "for if for if leave for z");
        // Neither way of leaving steps the variable: the loop visit that follows the Break does
        // not raise i to 3.
        EXPECT_EQ(request.variables["local$i"], "2");
    }
}

// Validation gives a loop without a variable a generated name made of a fixed prefix and a number.
// The numbers differ between loops, so that two unnamed loops in one program do not count in the
// same variable.
TEST(ForLoop, ValidationNamesALoopWithoutVariable) {
    ProgramBuilder program;
    auto* first = program.Add<TForSpecification>(program.Top(), "first");
    auto* second = program.Add<TForSpecification>(program.Top(), "second");
    auto* named = program.Add<TForSpecification>(program.Top(), "named");
    named->SetLoopVariable(T("n"));
    ASSERT_EQ(program.Validate(), 0);
    const std::string a = Str(first->GetLoopVariable());
    const std::string b = Str(second->GetLoopVariable());
    // Finding the prefix at position 0 means the name starts with it. These must be ASSERTs,
    // because the number is cut off behind the ten characters of the prefix below and std::stoul
    // throws when it finds no digits.
    ASSERT_EQ(a.rfind("__loop_var", 0), 0u);
    ASSERT_EQ(b.rfind("__loop_var", 0), 0u);
    // Compares the two numbers with each other and not with fixed values, so the test does not
    // depend on where the numbering starts.
    EXPECT_EQ(std::stoul(b.substr(10)), std::stoul(a.substr(10)) + 1);
    EXPECT_GE(std::stoul(a.substr(10)), 1u);
    // A name that was set by hand survives validation.
    EXPECT_EQ(Str(named->GetLoopVariable()), "n");
}

// One walk over a collection holding 10, 20 and 30, with the handler calls it should cause and the
// errors it should report.
struct ObjectsCase {
    const char* name;
    // First and last position, counted from 1. An empty text sets no limit on that side.
    const char* start;
    const char* stop;
    // Handler call that is to fail, with the code it fails with.
    std::map<std::string, uint32_t> failures;
    const char* seen;  // item and counter, each time the body runs
    // Names of the handler calls in order, joined by spaces. They show which calls are repeated on
    // each visit to the loop.
    const char* calls;
    // A failure code n is reported as -(700 + n): Begin failing with 7 gives -707, and Next
    // failing with 12 gives -712.
    std::vector<int32_t> errors;
};

// Checks the call protocol along with the values. Each visit to the loop calls Begin, Count and
// Next; Skip comes in only on the first visit and only when the start lies past the first element;
// End is called once, when the loop finishes.
TEST(ObjectsLoop, WalksTheElementsOfTheCollection) {
    // The loop learns that it is done by fetching one more element, so three passes take four
    // rounds of Begin, Count and Next. The counter is the position in the collection from 0 and
    // does not restart at the start limit: beginning at the second element gives "20,1". When
    // Begin itself fails, End is not called; when Count, Skip or Next fails, it is.
    const ObjectsCase kCases[] = {
        {"every element",
         "",
         "",
         {},
         "10,0 20,1 30,2",
         "Begin Count Next Begin Count Next Begin Count Next Begin Count Next End",
         {}},
        {"from the second",
         "2",
         "",
         {},
         "20,1 30,2",
         "Begin Count Skip Next Begin Count Next Begin Count Next End",
         {}},
        {"to the second",
         "",
         "2",
         {},
         "10,0 20,1",
         "Begin Count Next Begin Count Next Begin Count Next End",
         {}},
        {"only the second",
         "<@TWO>",
         "<@TWO>",
         {},
         "20,1",
         "Begin Count Skip Next Begin Count Next End",
         {}},
        {"a stop beyond the count",
         "",
         "9",
         {},
         "10,0 20,1 30,2",
         "Begin Count Next Begin Count Next Begin Count Next Begin Count Next End",
         {}},
        {"begin fails", "", "", {{"Begin", 7}}, "", "Begin", {-707}},
        {"count fails", "", "", {{"Count", 8}}, "", "Begin Count End", {-708}},
        {"skip fails", "2", "", {{"Skip", 9}}, "", "Begin Count Skip End", {-709}},
        {"next fails", "", "", {{"Next", 12}}, "", "Begin Count Next End", {-712}},
        {"end fails",
         "",
         "1",
         {{"End", 5}},
         "10,0",
         "Begin Count Next Begin Count Next End",
         {-705}},
    };
    for (const ObjectsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh handler for each case, since it records the calls and carries the failures. It
        // is declared before the object that points to it and so outlives it.
        ListHandler handler;
        handler.values = {10, 20, 30};
        handler.failures = c.failures;
        MetaObj::CMetaObject collection;
        collection.SetHandler(&handler);

        ProgramBuilder program;
        auto* loop = program.Add<TObjectsLoopSpecification>(program.Top(), "each");
        *loop->Member(TObjectsLoopSpecification::kPropertyObjectName) = T("list");
        *loop->Member(TObjectsLoopSpecification::kPropertyObjectScope) = T("app");
        *loop->Member(TObjectsLoopSpecification::kPropertyItemName) = T("item");
        *loop->Member(TObjectsLoopSpecification::kPropertyItemScope) = T("local");
        *loop->Member(TObjectsLoopSpecification::kPropertyStart) = T(c.start);
        *loop->Member(TObjectsLoopSpecification::kPropertyStop) = T(c.stop);
        auto* probe = program.Add<Probe>(ProgramBuilder::Body(loop), "probe");
        // The loop keeps its counter in a variable named after the item with "__cnt" added.
        probe->watched = {"item", "item__cnt"};
        program.Add<TNullSpecification>(program.Top(), "z");
        ASSERT_EQ(program.Validate(), 0);

        WalkRequest request;
        // Expands to the limit of the "only the second" case, which shows that start and stop may
        // both hold tags.
        request.tags["<@TWO>"] = "2";
        request.objects["app$list"] = &collection;
        const WalkResult result = Walk(program, &request);
        EXPECT_EQ(result.ending, "end");
        // A failing collection ends the loop but not the walk: the action after the loop is
        // reached in the error cases as well.
        EXPECT_EQ(result.visited.back(), "z");
        EXPECT_EQ(Joined(probe->seen), c.seen);
        std::string calls = Joined(handler.calls);
        EXPECT_EQ(calls, c.calls);
        std::vector<int32_t> errors;
        for (const auto& [number, extra] : request.errors) {
            errors.push_back(number);
            // The error carries the name of the collection object, so a maintainer of a program
            // can tell which loop failed.
            EXPECT_EQ(extra, "list");
        }
        EXPECT_EQ(errors, c.errors);
        // Reset while the handler still exists, before both go out of scope at the end of the
        // pass.
        collection.Reset();
    }
}

// Covers two ways of having nothing to walk: no object under that name, and an object whose
// handler says it is not a collection. Both skip the body without reporting an error.
TEST(ObjectsLoop, EndsSilentlyWithoutACollection) {
    ListHandler handler;
    // Makes the handler deny that its object is a collection.
    handler.collection = false;
    MetaObj::CMetaObject notCollection;
    notCollection.SetHandler(&handler);
    for (bool present : {false, true}) {
        ProgramBuilder program;
        auto* loop = program.Add<TObjectsLoopSpecification>(program.Top(), "each");
        *loop->Member(TObjectsLoopSpecification::kPropertyObjectName) = T("thing");
        program.Add<TNullSpecification>(ProgramBuilder::Body(loop), "a");
        ASSERT_EQ(program.Validate(), 0);
        WalkRequest request;
        if (present)
            request.objects["$thing"] = &notCollection;
        EXPECT_EQ(Walk(program, &request).Trace(), "each");
        EXPECT_TRUE(request.errors.empty());
        // The in-loop flag is not touched at all, neither set nor cleared, because the loop gives
        // up before it starts.
        EXPECT_TRUE(request.inLoop.empty());
    }
    // Checked after both passes: not even Begin was called on the object that is no collection.
    EXPECT_TRUE(handler.calls.empty());
    notCollection.Reset();
}

// The request is told about the loop on each visit and once more when the loop ends. The loop has
// no body here, so the visits follow each other directly.
TEST(ObjectsLoop, KeepsTheInLoopFlagWhileItRuns) {
    ListHandler handler;
    handler.values = {1, 2};
    MetaObj::CMetaObject collection;
    collection.SetHandler(&handler);
    ProgramBuilder program;
    auto* loop = program.Add<TObjectsLoopSpecification>(program.Top(), "each");
    *loop->Member(TObjectsLoopSpecification::kPropertyObjectName) = T("c");
    *loop->Member(TObjectsLoopSpecification::kPropertyItemName) = T("x");
    ASSERT_EQ(program.Validate(), 0);
    WalkRequest request;
    request.objects["$c"] = &collection;
    Walk(program, &request);
    // Two elements take three visits, the third finding no element. Each visit sets the flag, and
    // the end of the loop clears it, which gives three times true and then false.
    EXPECT_EQ(request.inLoop, (std::vector<bool>{true, true, true, false}));
    // Every element fetched, the one after the last included, went back to the handler.
    EXPECT_EQ(handler.freedItems, 2);
    collection.Reset();
}

// A program shape with one Break in it, and the node that validation should pick as its target.
struct BreakCase {
    const char* name;
    // Adds its nodes to the given builder and returns the Break. The builder must outlive the use
    // of that pointer.
    std::function<TBreakSpecification*(ProgramBuilder&)> build;
    const char* target;  // name of the node left, or null when validation fails
};

// Validation searches outward from the Break. While, For and Group nodes are accepted as targets;
// If and Objects Loop nodes are passed over. With a label, the search goes on until an enclosing
// node of that name is found.
TEST(BreakAction, FindsTheLoopItLeaves) {
    const BreakCase kCases[] = {
        {"nearest loop",
         [](ProgramBuilder& p) {
             auto* outer = p.Add<TForSpecification>(p.Top(), "outer");
             auto* inner = p.Add<TWhileSpecification>(ProgramBuilder::Body(outer), "inner");
             return p.Add<TBreakSpecification>(ProgramBuilder::Body(inner), "brk");
         },
         "inner"},
        {"named loop, letter case ignored",
         [](ProgramBuilder& p) {
             auto* outer = p.Add<TForSpecification>(p.Top(), "outer");
             auto* inner = p.Add<TWhileSpecification>(ProgramBuilder::Body(outer), "inner");
             auto* brk = p.Add<TBreakSpecification>(ProgramBuilder::Body(inner), "brk");
             // Skips the nearer While and selects the For named "outer", although the letter case
             // differs.
             brk->SetLoopLabel(T("OUTER"));
             return brk;
         },
         "outer"},
        {"through an if",
         [](ProgramBuilder& p) {
             // The If is the nearest enclosing node, but the group around it is what the Break
             // leaves.
             auto* group = p.Add<TGroupSpecification>(p.Top(), "grp");
             auto* check = p.Add<TIfSpecification>(ProgramBuilder::Body(group), "if");
             return p.Add<TBreakSpecification>(ProgramBuilder::Body(check), "brk");
         },
         "grp"},
        {"an objects loop does not count",
         [](ProgramBuilder& p) {
             auto* outer = p.Add<TForSpecification>(p.Top(), "outer");
             auto* each = p.Add<TObjectsLoopSpecification>(ProgramBuilder::Body(outer), "each");
             return p.Add<TBreakSpecification>(ProgramBuilder::Body(each), "brk");
         },
         "outer"},
        {"label names no enclosing loop",
         [](ProgramBuilder& p) {
             // This loop has the right name but stands next to the loop that holds the Break. Only
             // enclosing nodes are searched, so validation fails.
             p.Add<TForSpecification>(p.Top(), "beside");
             auto* loop = p.Add<TForSpecification>(p.Top(), "loop");
             auto* brk = p.Add<TBreakSpecification>(ProgramBuilder::Body(loop), "brk");
             brk->SetLoopLabel(T("beside"));
             return brk;
         },
         nullptr},
        {"outside every loop",
         [](ProgramBuilder& p) { return p.Add<TBreakSpecification>(p.Top(), "brk"); }, nullptr},
        {"inside an objects loop only",
         [](ProgramBuilder& p) {
             auto* each = p.Add<TObjectsLoopSpecification>(p.Top(), "each");
             return p.Add<TBreakSpecification>(ProgramBuilder::Body(each), "brk");
         },
         nullptr},
    };
    for (const BreakCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ProgramBuilder program;
        TBreakSpecification* brk = c.build(program);
        // Until validation has run, the target is the end node. The failing cases below rely on
        // this, as they leave the Break in that state.
        EXPECT_EQ(brk->GetTargetLoop(), TActionNode::EndNode());
        modeltest::TestRequest request;
        if (c.target == nullptr) {
            EXPECT_EQ(program.Validate(&request), kActionStructureCorrupt);
            ASSERT_EQ(request.errors.size(), 1u);
            EXPECT_EQ(request.errors[0].first, kErrorBreakOutsideLoop);
            // An unresolved Break ends the walk.
            EXPECT_EQ(brk->Execute(nullptr, &request, nullptr, nullptr, nullptr),
                      TActionNode::EndNode());
            continue;
        }
        ASSERT_EQ(program.Validate(&request), 0);
        // Guards the name lookup on the next line, which goes through this pointer.
        ASSERT_NE(brk->GetTargetLoop()->specification, nullptr);
        EXPECT_EQ(Str(brk->GetTargetLoop()->specification->GetName()), c.target);
    }
}

// Runs the rule that an Objects Loop is no target: the Break sits in the inner loop but leaves the
// For around it, so the elements 2 and 3 are not visited.
TEST(BreakAction, InsideAnObjectsLoopLeavesTheFor) {
    ListHandler handler;
    handler.values = {1, 2, 3};
    MetaObj::CMetaObject collection;
    collection.SetHandler(&handler);
    ProgramBuilder program;
    auto* loop = program.Add<TForSpecification>(program.Top(), "for");
    loop->SetLoopVariable(T("i"));
    loop->SetStart(T("1"));
    loop->SetStop(T("3"));
    loop->SetIncrement(T("1"));
    auto* each = program.Add<TObjectsLoopSpecification>(ProgramBuilder::Body(loop), "each");
    *each->Member(TObjectsLoopSpecification::kPropertyObjectName) = T("c");
    program.Add<TNullSpecification>(ProgramBuilder::Body(each), "a");
    program.Add<TBreakSpecification>(ProgramBuilder::Body(each), "brk");
    program.Add<TNullSpecification>(program.Top(), "z");
    ASSERT_EQ(program.Validate(), 0);
    WalkRequest request;
    request.objects["$c"] = &collection;
    // The Break leads straight back to the For, without another visit to "each", and the For then
    // moves on to z. The variable stays at 1, as no step is made on the way out.
    EXPECT_EQ(Walk(program, &request).Trace(), "for each a brk for z");
    EXPECT_EQ(request.variables["local$i"], "1");
    collection.Reset();
}

// Writes each kind of action to XML, reads it back and compares. The lists of pieces pin down the
// spelling of the elements, since a round trip alone would not notice a change made to both writer
// and reader.
TEST(LoopXml, ElementsRoundTrip) {
    TWhileSpecification loop;
    loop.SetName(T("w"));
    loop.SetExpression(T("('a'<'b')"));
    TExpressionRec row;
    // Zeroes the whole record first, so the fields that are not filled in below are empty strings.
    std::memset(&row, 0, sizeof row);
    std::strcpy(row.conjunction, "or");
    std::strcpy(row.expLeft, "a");
    std::strcpy(row.operatorCode, "lthn");
    std::strcpy(row.expRight, "b");
    TExpressionInfoArray rows;
    rows.AppendRow(row);
    // Reuses the record without its conjunction as the new first row. The rows end up as: first
    // without conjunction, second joined by "or".
    std::memset(row.conjunction, 0, sizeof row.conjunction);
    rows.InsertFirst(&row);
    loop.SetExpressionInfo(&rows);

    TForSpecification down;
    down.SetStart(T("9"));
    down.SetStop(T("1"));
    down.SetIncrement(T("2"));
    // The direction is written as a word: -1 becomes "Down" and 1 becomes "Up".
    down.SetDirection(-1);

    TForSpecification plain;  // no loop variable, direction up

    TObjectsLoopSpecification each;
    *each.Member(TObjectsLoopSpecification::kPropertyObjectName) = T("list");
    *each.Member(TObjectsLoopSpecification::kPropertyItemScope) = T("Request");
    *each.Member(TObjectsLoopSpecification::kPropertyStop) = T("4");

    TBreakSpecification brk;
    TBreakSpecification labelled;
    labelled.SetLoopLabel(T("outer loop"));

    // Present pieces must occur in the written text and absent ones must not. The absent lists
    // cover what is left out when empty, such as the conjunction of the first row or the loop
    // variable of a For.
    struct Case {
        TQuerySpecification* spec;
        const char* element;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // Empty fields are not treated alike. An empty Start is written as an empty element by the For
    // but left out by the Objects Loop, whose empty ObjectScope is written nonetheless; a Break
    // writes its LoopLabel even when it is empty.
    const Case kCases[] = {
        {&loop,
         "<WhileAction ",
         {"<Expression>", "Operator=\"lthn\"", "Conjunction=\"or\"", "<ExpLeft>a</ExpLeft>"},
         {"<Operator>", "<Conjunction>", "Conjunction=\"\""}},
        {&down,
         "<ForAction ",
         {"Direction=\"Down\"", "<Increment>2</Increment>"},
         {"<LoopVariable"}},
        {&plain, "<ForAction ", {"Direction=\"Up\"", "<Start />", "<Increment />"}, {}},
        {&each,
         "<ObjectsLoopAction ",
         {"<ObjectScope />", "<ObjectName>list</ObjectName>", "<ItemScope>Request</ItemScope>",
          "<Stop>4</Stop>"},
         {"<ItemName", "<Start"}},
        {&brk, "<BreakAction ", {"LoopLabel=\"\""}, {}},
        {&labelled, "<BreakAction ", {"LoopLabel=\"outer loop\""}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.element);
        // Starts at a value other than 0, so the check below fails if reading does not set the
        // status.
        uint16_t status = 1;
        std::string text;
        auto back = modeltest::RoundTripXml(*c.spec, &status, &text);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(back->IsEqual(c.spec)) << text;
        EXPECT_NE(text.find(c.element), std::string::npos) << text;
        for (const char* piece : c.present)
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
        for (const char* piece : c.absent)
            EXPECT_EQ(text.find(piece), std::string::npos) << piece << "\n" << text;
        EXPECT_EQ(modeltest::RunXmllint(text), 0);
    }
}

// An element of the kind with the attribute and text children given.
std::unique_ptr<TQuerySpecification> ReadElement(
    const char* name, const std::vector<std::pair<const char*, const char*>>& attributes,
    const std::vector<std::pair<const char*, const char*>>& children, uint16_t* status) {
    // Builds the document, turns it into text and parses that text again, so the element goes
    // through the same steps as one read from a file. A text that does not parse gives a null
    // result and leaves the status as the caller set it.
    modeltest::XmlFileWriter writer;
    dom::Element* element = writer.document()->createElement(name);
    writer.actions()->appendChild(element);
    element->setAttribute("ID", "x");
    for (const auto& [attribute, value] : attributes)
        element->setAttribute(attribute, value);
    for (const auto& [child, text] : children)
        WriteTextElement(writer.document(), element, child, T(text));
    modeltest::XmlFileReader reader;
    if (!reader.Parse(writer.Text()))
        return nullptr;
    // Index 0 is the element added above, the only one this function puts among the actions.
    return reader.Read(0, status);
}

// Covers values that writing does not produce by itself: an empty, missing, misspelled or wrongly
// cased direction, and scopes named Local.
TEST(LoopXml, ReadingRules) {
    struct Case {
        const char* direction;
        uint16_t status;
        int32_t value;
    };
    // The words are matched with their letter case: "Down" gives -1, while "down" is refused. An
    // empty direction counts as up without an error, and a refused one leaves the value at 1.
    const Case kCases[] = {{"Up", 0, 1},
                           {"Down", 0, -1},
                           {"", 0, 1},
                           {"down", kActionStructureCorrupt, 1},
                           {"Sideways", kActionStructureCorrupt, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.direction);
        uint16_t status = 0xABCD;
        auto spec = ReadElement("ForAction", {{"Direction", c.direction}},
                                {{"Start", "1"}, {"Comments", "kept?"}}, &status);
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(status, c.status);
        auto* loop = static_cast<TForSpecification*>(spec.get());
        EXPECT_EQ(loop->GetDirection(), c.value);
        // Start is read even when the direction is refused, unlike the comments checked below.
        EXPECT_EQ(Str(loop->GetStart()), "1");
        // A refused element leaves the common content unread.
        CText comments;
        loop->GetComments(comments);
        EXPECT_EQ(Str(comments), c.status == 0 ? "kept?" : "");
    }
    uint16_t status = 1;
    // Without the attribute the loop counts up, just as with an empty one.
    auto missing = ReadElement("ForAction", {}, {}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(static_cast<TForSpecification*>(missing.get())->GetDirection(), 1);

    // Scopes named Local become Request.
    auto each =
        ReadElement("ObjectsLoopAction", {},
                    {{"ObjectScope", "LOCAL"}, {"ItemScope", "local"}, {"ItemName", "x"}}, &status);
    auto* loop = static_cast<TObjectsLoopSpecification*>(each.get());
    // The scope name is matched without regard to letter case, as "LOCAL" and "local" both change.
    // The item name beside them is kept as it was.
    EXPECT_EQ(Str(*loop->Member(TObjectsLoopSpecification::kPropertyObjectScope)), "Request");
    EXPECT_EQ(Str(*loop->Member(TObjectsLoopSpecification::kPropertyItemScope)), "Request");
    EXPECT_EQ(Str(*loop->Member(TObjectsLoopSpecification::kPropertyItemName)), "x");
}

// Does for the chunk format what the XML round trip does for elements. The tag list fixes which
// chunks a record holds and in which order.
TEST(LoopChunks, RecordsRoundTrip) {
    TWhileSpecification loop;
    loop.SetExpression(T("x"));
    TForSpecification count;
    count.SetStart(T("1"));
    count.SetDirection(-1);
    count.SetLoopVariable(T("i"));
    TObjectsLoopSpecification each;
    *each.Member(TObjectsLoopSpecification::kPropertyObjectName) = T("kept only in XML");
    TBreakSpecification brk;
    brk.SetLoopLabel(T("outer"));
    struct Case {
        TQuerySpecification* spec;
        const char* tags;
        // False for the Objects Loop: its record has no chunks of its own, only the "push expd"
        // that the other kinds end with too, so the object name is lost and the copy differs.
        bool equal;
    };
    const Case kCases[] = {
        {&loop, "lexp weit push expd", true},
        {&count, "lsta lsgn lvar push expd", true},
        {&each, "push expd", false},
        {&brk, "llbl push expd", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.tags);
        modeltest::MemoryChunkFile file;
        ASSERT_EQ(modeltest::WriteRecordFile(*c.spec, file), 0);
        EXPECT_EQ(RecordTags(file), c.tags);
        uint16_t status = 1;
        auto back = modeltest::ReadRecordFile(file, &status);
        EXPECT_EQ(status, 0);
        // Holds for the Objects Loop as well: the kind survives even though the properties do not.
        EXPECT_EQ(back->GetKind(), c.spec->GetKind());
        EXPECT_EQ(back->IsEqual(c.spec), c.equal);
        // Reading a chunk without a file reports an error code.
        EXPECT_EQ(c.spec->ReadChunk(nullptr, 0, 0, 0), kActionNoFile);
    }
    modeltest::MemoryChunkFile file;
    modeltest::WriteRecordFile(count, file);
    // The direction is stored as a 32-bit big-endian number in two's complement, so -1 comes out
    // as four bytes of 0xFF.
    EXPECT_EQ(GetBigEndian32(RecordChunk(file, "lsgn").data()), 0xFFFFFFFFu);
}

// Walks list the properties as id:row. Properties that belong to no row have row 0, and expression
// rows are counted from 1.
TEST(LoopProperties, WalksAndTexts) {
    TWhileSpecification loop;
    TExpressionRec row;
    std::memset(&row, 0, sizeof row);
    std::strcpy(row.expLeft, "a");
    std::strcpy(row.operatorCode, "iseq");
    std::strcpy(row.expRight, "b");
    TExpressionInfoArray rows;
    rows.AppendRow(row);
    rows.AppendRow(row);
    loop.SetExpressionInfo(&rows);
    loop.SetExpression(T("('a'='b')('a'='b')"));
    // The expression matches the text that the two rows produce, so the rows are offered one field
    // at a time. The first row has no 40, the conjunction, as nothing comes before it to be joined
    // to.
    EXPECT_EQ(OwnProperties(loop), "41:1 42:1 43:1 40:2 41:2 42:2 43:2");
    // Once the expression no longer matches the rows, the walk offers the expression itself as 44
    // and leaves the rows out.
    loop.SetExpression(T("typed"));
    EXPECT_EQ(OwnProperties(loop), "44:0");
    CText text;
    // The rows are still there and can be addressed directly, even though the walk no longer lists
    // them. Id 42 is the operator.
    loop.GetPropertyText(text, 42, 2);
    EXPECT_EQ(Str(text), "iseq");
    // The returned value is no sign that the text was turned down: the next read gives the new
    // operator.
    EXPECT_EQ(loop.SetPropertyText(T("gthn"), 42, 2), TQuerySpecification::kPropertyNotMine);
    loop.GetPropertyText(text, 42, 2);
    EXPECT_EQ(Str(text), "gthn");
    // An expression without rows is offered too.
    TWhileSpecification bare;
    bare.SetExpression(T("x < 3"));
    EXPECT_EQ(OwnProperties(bare), "44:0");
    // With neither rows nor expression there is nothing to offer.
    EXPECT_EQ(OwnProperties(*std::make_unique<TWhileSpecification>()), "");

    TForSpecification count;
    count.SetLoopVariable(T("i"));
    count.SetIncrement(T("2"));
    int32_t ending = 0;
    EXPECT_EQ(OwnProperties(count, &ending), "170:0 171:0 172:0 173:0");
    // The walk of a For finishes with the end marker, while that of an Objects Loop below finishes
    // with the value for a property that is not its own. The caller sees the difference in this
    // value and not in the list.
    EXPECT_EQ(ending, TQuerySpecification::kPropertyEnd);
    count.GetPropertyText(text, 173, 0);
    EXPECT_EQ(Str(text), "2");
    count.SetPropertyText(T("j"), 170, 0);
    EXPECT_EQ(Str(count.GetLoopVariable()), "j");

    TObjectsLoopSpecification each;
    EXPECT_EQ(OwnProperties(each, &ending), "800:0 801:0 802:0 803:0 804:0 805:0");
    EXPECT_EQ(ending, TQuerySpecification::kPropertyNotMine);
    each.SetPropertyText(T("items"), 803, 0);
    each.GetPropertyText(text, 803, 0);
    EXPECT_EQ(Str(text), "items");
    EXPECT_TRUE(each.IsValidPropertyId(805, 0));
    // 805 is the last property of this kind, so the id right after it must be refused.
    EXPECT_FALSE(each.IsValidPropertyId(806, 0));

    TBreakSpecification brk;
    EXPECT_EQ(OwnProperties(brk), "");
}

// The For summary is written like a C loop. Direction picks the comparison and the sign, and an
// increment of "1" is shortened: 1 with -1 gives "i>=9; i--", and 3 with -1 gives "i>=9; i-=3".
TEST(LoopSummaries, DescribeTheLoop) {
    struct Case {
        const char* increment;
        int32_t direction;
        const char* summary;
    };
    const Case kCases[] = {
        {"1", 1, "for( i=1; i<=9; i++ )"},
        {"1", -1, "for( i=1; i>=9; i-- )"},
        {"3", 1, "for( i=1; i<=9; i+=3 )"},
        {"3", -1, "for( i=1; i>=9; i-=3 )"},
    };
    for (const Case& c : kCases) {
        TForSpecification loop;
        loop.SetLoopVariable(T("i"));
        loop.SetStart(T("1"));
        loop.SetStop(T("9"));
        loop.SetIncrement(T(c.increment));
        loop.SetDirection(c.direction);
        CText summary;
        loop.GetSummary(summary);
        EXPECT_EQ(Str(summary), c.summary);
    }
    TObjectsLoopSpecification each;
    *each.Member(TObjectsLoopSpecification::kPropertyObjectScope) = T("app");
    *each.Member(TObjectsLoopSpecification::kPropertyObjectName) = T("list");
    *each.Member(TObjectsLoopSpecification::kPropertyItemScope) = T("local");
    *each.Member(TObjectsLoopSpecification::kPropertyItemName) = T("x");
    *each.Member(TObjectsLoopSpecification::kPropertyStart) = T("1");
    CText summary;
    each.GetSummary(summary);
    // The stop was not set, so its place after the comma stays empty. Scope and name are joined by
    // a dollar sign, as in the variable keys.
    EXPECT_EQ(Str(summary), "app$list; local$x; Limits:( 1, )");
    TWhileSpecification loop;
    loop.SetExpression(T("x<3"));
    // The same text object is used again, so this also shows that GetSummary replaces earlier
    // content instead of adding to it.
    loop.GetSummary(summary);
    EXPECT_EQ(Str(summary), "x<3");
}

}  // namespace
}  // namespace loop_actions_test
