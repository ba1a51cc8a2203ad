/*
 * Checks the behaviour of the base action, the line end conversions and the factory that creates
 * actions. The action tests go from a new object through equality, cloning and ownership to the
 * property walk, which search and replace also follow. In that walk a result of 0 means another
 * property was found, -1 that the walk has ended and -2 that the id does not belong to the class.
 * The factory tests share one registry of creators, so an entry added by a test is taken out again
 * before it ends.
 */
#include "model/query_specification.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/action_factory.h"
#include "tests/model/action_harness.h"

namespace query_specification_test {
namespace {

using modeltest::Str;
using modeltest::T;

TEST(QuerySpecification, NewActionIsAnEmptyResultsAction) {
    TQuerySpecification a;
    TQuerySpecification b;
    EXPECT_EQ(a.GetKind(), kKindResults);
    EXPECT_EQ(a.GetRecordVersion(), 0u);
    EXPECT_TRUE(a.GetName().IsEmpty());
    // The text is filled beforehand so that an empty result proves the getter overwrites its
    // argument instead of leaving it alone.
    CText out("x");
    a.GetResultsOutput(out);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(a.GetPushResults());
    EXPECT_EQ(a.GetTreeNode(), nullptr);
    EXPECT_EQ(a.GetOwnerFile(), nullptr);
    EXPECT_EQ(a.GetSourceDescriptor(), nullptr);
    EXPECT_FALSE(HasGlobalAssignments(a));
    EXPECT_TRUE(a.IsEqual(&b));
    CText prefix, suffix("x");
    a.GetTraceLabel(prefix, suffix);
    EXPECT_TRUE(suffix.IsEmpty());
    EXPECT_TRUE(a.MatchesServer(nullptr, nullptr));
    EXPECT_EQ(a.CreateDataSource(nullptr), nullptr);
}

TEST(QuerySpecification, OutputSettersIgnoreNull) {
    TQuerySpecification a;
    const CText html("<b>x</b>");
    a.SetResultsOutput(&html);
    // Null means "leave as it is", not "clear": the text set one line earlier must survive. To
    // empty an output, a caller has to pass an empty text.
    a.SetResultsOutput(nullptr);
    a.SetErrorOutput(nullptr);
    CText out;
    a.GetResultsOutput(out);
    EXPECT_EQ(Str(out), "<b>x</b>");
    a.GetErrorOutput(out);
    EXPECT_TRUE(out.IsEmpty());
}

// Starts two actions from the same results text, changes one of them and compares. Name, parent
// name and assignments may differ between equal actions, so code that needs those to match has to
// compare them itself.
TEST(QuerySpecification, IsEqualComparesOutputsCommentsAndFlagsOnly) {
    struct Case {
        const char* what;
        void (*change)(TQuerySpecification&);
        bool equal;
    } cases[] = {
        {"name", [](TQuerySpecification& s) { s.SetName(T("Other")); }, true},
        {"parent", [](TQuerySpecification& s) { s.SetParentName(T("P")); }, true},
        {"assignments", [](TQuerySpecification& s) { s.Assignments().Append(T("v"), T("1")); },
         true},
        {"results case",
         [](TQuerySpecification& s) {
             // Differs from the shared "html" in case alone, so the comparison of outputs must be
             // case-sensitive.
             const CText t("HTML");
             s.SetResultsOutput(&t);
         },
         false},
        {"no results",
         [](TQuerySpecification& s) {
             const CText t("x");
             s.SetNoResultsOutput(&t);
         },
         false},
        {"error",
         [](TQuerySpecification& s) {
             const CText t("x");
             s.SetErrorOutput(&t);
         },
         false},
        {"comments", [](TQuerySpecification& s) { s.SetComments(T("Note")); }, false},
        {"push", [](TQuerySpecification& s) { s.SetPushResults(true); }, false},
        {"expanded", [](TQuerySpecification& s) { s.SetExpanded(true); }, false},
    };
    for (const Case& c : cases) {
        // A fresh pair for each row keeps one row's change from deciding the next.
        TQuerySpecification a;
        TQuerySpecification b;
        const CText html("html");
        a.SetResultsOutput(&html);
        b.SetResultsOutput(&html);
        c.change(b);
        EXPECT_EQ(a.IsEqual(&b), c.equal) << c.what;
    }
    TQuerySpecification plain;
    EXPECT_FALSE(plain.IsEqual(nullptr));
}

// Fills every part of an action, then clones it once into an existing target and once into a new
// object. The target form returns the target itself, and it merges assignments instead of
// replacing them.
TEST(QuerySpecification, CloneCopiesEverythingButOwnState) {
    TQuerySpecification source;
    TActionNode node(&source);
    modeltest::TestActionFile file;
    source.SetName(T("Act"));
    source.SetComments(T("c\r\nd"));
    const CText results("r"), none("n"), error("e");
    source.SetResultsOutput(&results);
    source.SetNoResultsOutput(&none);
    source.SetErrorOutput(&error);
    source.SetParentName(T("Parent"));
    source.SetPushResults(true);
    source.SetExpanded(true);
    source.SetTreeNode(&node);
    source.SetOwnerFile(&file);
    source.Assignments().Append(T("a"), T("1"));
    source.Assignments().Append(T("b"), T("2"));

    TQuerySpecification target;
    target.Assignments().Append(T("x"), T("8"));
    target.Assignments().Append(T("y"), T("9"));
    ASSERT_EQ(source.Clone(&target), &target);
    EXPECT_TRUE(target.IsEqual(&source));
    // IsEqual ignores the name, parent name and assignments, so the equality check above proves
    // nothing about them and they are checked one by one.
    EXPECT_EQ(Str(target.GetName()), "Act");
    CText parent;
    target.GetParentName(parent);
    EXPECT_EQ(Str(parent), "Parent");
    // The tree node pointer is copied as it stands, but the node still refers to the source. After
    // cloning, two actions name the same node while the node knows just one of them.
    EXPECT_EQ(target.GetTreeNode(), &node);
    EXPECT_EQ(node.specification, &source);
    EXPECT_EQ(target.GetOwnerFile(), &file);
    // Records already in the target stay in front of the copies.
    const char* names[] = {"x", "y", "a", "b"};
    ASSERT_EQ(target.Assignments().GetCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Str(target.Assignments().GetRecord(i).name), names[i]);
    }

    // With a null target Clone allocates the object and the caller must delete it, hence the
    // unique_ptr. With no earlier records in the way, the count is the source's own 2.
    std::unique_ptr<TQuerySpecification> fresh(source.Clone(nullptr));
    EXPECT_TRUE(fresh->IsEqual(&source));
    EXPECT_EQ(fresh->Assignments().GetCount(), 2u);

    CGlobalAssignmentArray copy;
    source.GetAssignments(copy);
    EXPECT_EQ(copy.GetCount(), 2u);
    EXPECT_EQ(Str(copy.GetRecord(1).value), "2");
    // Null leaves the list untouched, as with the output setters. A real array replaces the whole
    // list, so two records become one, whereas Clone appends.
    source.SetAssignments(nullptr);
    EXPECT_EQ(source.Assignments().GetCount(), 2u);
    CGlobalAssignmentArray one;
    one.Append(T("z"), T("3"));
    source.SetAssignments(&one);
    ASSERT_EQ(source.Assignments().GetCount(), 1u);
    EXPECT_EQ(Str(source.Assignments().GetRecord(0).name), "z");
}

TEST(QuerySpecification, OwnedObjectIsDeletedWithTheAction) {
    // The probe reports its destruction through a flag that outlives it. The flag is declared
    // outside the inner block so it can still be read once the action is gone.
    struct Probe : TOwnedObject {
        explicit Probe(bool* flag) : deleted(flag) {}
        ~Probe() override { *deleted = true; }
        bool* deleted;
    };
    bool deleted = false;
    {
        TQuerySpecification action;
        // The action takes ownership here, so the caller must not delete the object as well.
        action.SetOwnedObject(new Probe(&deleted));
    }
    EXPECT_TRUE(deleted);
}

TEST(QuerySpecification, ExecuteAndValidateFollowTheTreeNode) {
    TQuerySpecification parentAction, child, grandChild;
    TActionNode parent(&parentAction), node(&child), below(&grandChild);
    TActionNode::InsertChildAt(&node, &parent, 0);
    child.SetTreeNode(&node);
    int32_t flag = 7;
    CText document("d"), action("a");
    // The base action does no work of its own: it hands back the parent node and leaves the flag
    // and the document text as they were.
    EXPECT_EQ(child.Execute(&parent, nullptr, &flag, &document, &action), &parent);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(Str(document), "d");
    EXPECT_TRUE(child.ValidateStructure(nullptr));
    // A child below the action's node turns the structure invalid, so the base action accepts no
    // nested actions.
    TActionNode::InsertChildAt(&below, &node, 0);
    EXPECT_FALSE(child.ValidateStructure(nullptr));
    TActionNode::Unlink(&below);
}

TEST(QuerySpecification, PropertyWalkOfTheBase) {
    TQuerySpecification a;
    struct {
        int32_t id;
        int32_t result;
        int32_t idAfter;
    } steps[] = {
        {0, 0, 2},  {1, 0, 2},  {2, 0, 3},    {3, 0, 4},    {4, 0, 5},
        {5, -1, 5}, {7, -2, 7}, {20, -2, 20}, {-1, -2, -1},
    };
    for (const auto& s : steps) {
        int32_t id = s.id;
        // The 9 makes a reset visible. The index goes to 0 on a step and at the end of the walk,
        // but a foreign id leaves both id and index alone, so a derived class can go on from them.
        int32_t index = 9;
        EXPECT_EQ(a.NextPropertyId(id, index), s.result) << s.id;
        EXPECT_EQ(id, s.idAfter) << s.id;
        EXPECT_EQ(index, s.result == -2 ? 9 : 0) << s.id;
    }
    // The incoming 0 and 5 are ignored; FirstPropertyId overwrites both values.
    int32_t id = 0, index = 5;
    EXPECT_EQ(a.FirstPropertyId(id, index), 0);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(index, 0);
    for (int32_t valid = 1; valid <= 5; ++valid)
        EXPECT_TRUE(a.IsValidPropertyId(valid, 0));
    // Zero is accepted as a starting point for the walk but is not itself a property.
    EXPECT_FALSE(a.IsValidPropertyId(0, 0));
    EXPECT_FALSE(a.IsValidPropertyId(6, 0));

    // Every base text is reached by the walk and round-trips through Set/GetPropertyText.
    std::vector<int32_t> visited;
    for (int32_t r = a.FirstPropertyId(id, index); r == 0; r = a.NextPropertyId(id, index)) {
        visited.push_back(id);
        // Putting the id into the text makes a value stored under the wrong property show up. The
        // setter answers -2 even though it stores the text, so its result says nothing about
        // success and the value is read back instead.
        const CText text(("text " + std::to_string(id)).c_str());
        EXPECT_EQ(a.SetPropertyText(text, id, index), -2);
        CText back;
        EXPECT_EQ(a.GetPropertyText(back, id, index), 0);
        EXPECT_EQ(Str(back), Str(text));
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    // SetPropertyText with id 1 renames although it answers -2.
    EXPECT_EQ(Str(a.GetName()), "text 1");
    CText unused;
    EXPECT_EQ(a.GetPropertyText(unused, 6, 0), -2);
}

TEST(QuerySpecification, FindWalksEveryPropertyInOrder) {
    TQuerySpecification a;
    a.SetName(T("findme"));
    a.SetComments(T("no"));
    const CText results("a findme b findme"), error("findme");
    a.SetResultsOutput(&results);
    a.SetErrorOutput(&error);
    modeltest::SubstringSearchEngine engine("findme", "X");
    a.SetSearchEngine(&engine);

    CActionMatch match;
    std::vector<std::pair<int32_t, int32_t>> found;
    for (int32_t r = a.FindInProperties(match, 0, 0, 0); r == 0;
         r = a.FindNextInProperties(match, 0)) {
        found.emplace_back(match.GetPropertyId(), match.GetStart());
    }
    // Pairs of property id and start offset. In "a findme b findme" the matches begin at 2 and 11.
    // Ids 2 and 4 are missing because the comment does not contain the pattern and the no-results
    // text is empty.
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 0}, {3, 2}, {3, 11}, {5, 0}};
    EXPECT_EQ(found, expected);

    // Replace all from the first match in the results block on.
    CActionMatch from;
    ASSERT_EQ(a.FindInProperties(from, 3, 0, 0), 0);
    // Replacing runs on through the following properties until none is left, which gives the -1.
    // It began at id 3, so the name under id 1 keeps its "findme" while the error text under id 5
    // changes.
    EXPECT_EQ(a.ReplaceInProperties(from), -1);
    CText out;
    a.GetResultsOutput(out);
    EXPECT_EQ(Str(out), "a X b X");
    a.GetErrorOutput(out);
    EXPECT_EQ(Str(out), "X");
    EXPECT_EQ(Str(a.GetName()), "findme");
    // Without an engine a search ends at once with -1, the same answer as for no match.
    a.ClearSearchEngine();
    CActionMatch none;
    EXPECT_EQ(a.FindInProperties(none, 0, 0, 0), -1);
}

TEST(QuerySpecification, ReplaceAfterAnEmptyMatchStepsPastTheInsertedText) {
    // An empty pattern matches before every character and at the end, once each.
    struct Case {
        const char* replacement;
        const char* results;
    };
    // With "-" the first match is at 0 and gives "-ab". The search then passes the inserted text
    // and one character, matches at 2 for "-a-b", and last at the end for "-a-b-". Without that
    // step the same spot would match forever. An empty replacement adds nothing, yet the search
    // must still advance.
    const Case cases[] = {{"-", "-a-b-"}, {"", "ab"}, {"<>", "<>a<>b<>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.replacement);
        TQuerySpecification a;
        const CText results("ab");
        a.SetResultsOutput(&results);
        modeltest::SubstringSearchEngine engine("", c.replacement);
        a.SetSearchEngine(&engine);
        CActionMatch from;
        ASSERT_EQ(a.FindInProperties(from, 3, 0, 0), 0);
        EXPECT_EQ(a.ReplaceInProperties(from), -1);
        CText out;
        a.GetResultsOutput(out);
        EXPECT_EQ(Str(out), c.results);
        // The engine is declared after the action and so is destroyed first; clearing it keeps the
        // action from holding a pointer to it.
        a.ClearSearchEngine();
    }
}

TEST(QuerySpecification, FindOverEmptyTextsEnds) {
    TQuerySpecification a;
    modeltest::SubstringSearchEngine engine("x", "y");
    a.SetSearchEngine(&engine);
    CActionMatch match;
    // All five properties are empty, so the search has to move on from each of them and stop after
    // the last.
    EXPECT_EQ(a.FindInProperties(match, 0, 0, 0), -1);
    // A start at an id of no class ends with -2.
    CActionMatch other;
    EXPECT_EQ(a.FindInProperties(other, 77, 0, 0), -2);
}

TEST(LineEnds, ConversionsStepOverWhatTheyInsert) {
    // The first conversion adds an LF after every CR, even one that already has an LF behind it.
    // The second removes one LF after each CR and does not look again at what it leaves: "\r\n\n"
    // becomes "\r\n", not "\r".
    struct {
        const char* in;
        const char* crlf;  // ConvertCRToCRLF
        const char* cr;    // ConvertCRLFToCR
    } cases[] = {
        {"", "", ""},
        {"a\r\nb\r\n", "a\r\n\nb\r\n\n", "a\rb\r"},
        {"a\rb", "a\r\nb", "a\rb"},
        {"\r\n\n", "\r\n\n\n", "\r\n"},
        {"\r\r\n", "\r\n\r\n\n", "\r\r"},
        {"plain", "plain", "plain"},
    };
    for (const auto& c : cases) {
        CText text(c.in);
        ConvertCRToCRLF(text);
        EXPECT_EQ(Str(text), c.crlf) << c.in;
        text = c.in;
        ConvertCRLFToCR(text);
        EXPECT_EQ(Str(text), c.cr) << c.in;
    }
    // CR LF pairs become CR LF LF triples and come back as pairs.
    CText text("x\r\ny\r\n");
    ConvertCRToCRLF(text);
    ConvertCRLFToCR(text);
    EXPECT_EQ(Str(text), "x\r\ny\r\n");
}

TEST(ActionFactory, MakesRegisteredClassesAndPlainActionsOtherwise) {
    std::unique_ptr<TQuerySpecification> results(CreateSpecificationFromKind(kKindResults));
    // Both the registered class and the plain fallback report the Results kind, so the dynamic
    // type is what tells them apart here and in the tests below.
    EXPECT_NE(dynamic_cast<TNullSpecification*>(results.get()), nullptr);
    for (const char* code : {"glob", "zzzz", "\0\0\0\0"}) {
        std::unique_ptr<TQuerySpecification> plain(
            CreateSpecificationFromKind(KindFromString(code)));
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->GetKind(), kKindResults);
        EXPECT_EQ(dynamic_cast<TNullSpecification*>(plain.get()), nullptr);
    }
    // Cloning keeps the dynamic type, so a copy made through the base pointer is not cut down to a
    // plain action.
    std::unique_ptr<TQuerySpecification> clone(results->Clone(nullptr));
    EXPECT_NE(dynamic_cast<TNullSpecification*>(clone.get()), nullptr);

    // A later registration takes over its kind.
    struct Marked : TQuerySpecification {
        Marked() { kind_ = MakeKind("tst1"); }
    };
    // The cast gives the lambda the base pointer as its return type; otherwise it would return a
    // pointer to Marked.
    RegisterActionClass(MakeKind("tst1"),
                        [] { return static_cast<TQuerySpecification*>(new Marked); });
    std::unique_ptr<TQuerySpecification> marked(CreateSpecificationFromKind(MakeKind("tst1")));
    EXPECT_EQ(marked->GetKind(), MakeKind("tst1"));
    EXPECT_NE(FindActionCreator(MakeKind("tst1")), nullptr);
    // Registering a null creator takes the kind out of use again, which also keeps the class local
    // to this test from being created later.
    RegisterActionClass(MakeKind("tst1"), nullptr);
    EXPECT_EQ(FindActionCreator(MakeKind("tst1")), nullptr);
}

// The Sig attribute is tried first, then the element name, and an element that fits neither still
// gives a Results action. The caller never receives null for these inputs.
TEST(ActionFactory, ElementsChooseBySigThenName) {
    modeltest::DocumentPtr document(dom::DOMImplementation::createDocument(true));
    struct {
        const char* element;
        const char* sig;  // null: no attribute
        bool registered;  // a Results action comes back as TNullSpecification
    } cases[] = {
        {"ResultAction", "null", true},  {"SearchAction", "null", true},  // a known Sig wins
        {"ResultAction", nullptr, true},                                  // the name decides
        {"ResultAction", "nul", true},   // too short: the name decides
        {"ResultAction", "qqqq", true},  // unknown code: the name decides
        {"Mystery", nullptr, true},      // unknown name: 'null'
    };
    for (const auto& c : cases) {
        dom::Element* element = document->createElement(c.element);
        // The attribute is set just for rows that have one, because a missing Sig is a case of its
        // own.
        if (c.sig != nullptr)
            element->setAttribute("Sig", c.sig);
        std::unique_ptr<TQuerySpecification> spec(CreateSpecificationFromElement(element));
        // The element was never added to the document, so the test has to delete it. Doing so
        // before the checks also shows that the new action does not need its element any more.
        delete element;
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->GetKind(), kKindResults) << c.element;
        EXPECT_EQ(dynamic_cast<TNullSpecification*>(spec.get()) != nullptr, c.registered)
            << c.element;
    }
}

}  // namespace
}  // namespace query_specification_test
