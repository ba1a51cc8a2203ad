// Every kind of this family through the factory: class, trace label suffix, predicates, element,
// and the copies that Clone, the XML form and the chunk form make. Record sizes and trace prefixes
// are the kind table's (action_kind_test.cpp).

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "tests/model/control_flow_support.h"

namespace control_flow_kinds_test {
namespace {

using namespace controlflowtest;

// Expected answers for one kind. The element is the tag name the XML writer must use, and the
// three flags are what IsContainer, IsGroup and IsLoop must return. The container flag also
// decides whether the XML round trip is run.
struct KindCase {
    ActionKind kind;
    const char* element;
    bool container, group, loop;
};

// A kind that owns blocks, such as If or Group, still answers false to IsContainer; only
// kKindContainer answers true. Goto, BranchTrue and BranchFalse share the element ResultAction, so
// the tag name alone does not identify a kind.
const KindCase kKinds[] = {
    {kKindContainer, "ContainerAction", true, false, false},
    {kKindIf, "IfAction", false, false, false},
    {kKindElseIf, "ElseIfAction", false, false, false},
    {kKindElse, "ElseAction", false, false, false},
    {kKindWhile, "WhileAction", false, false, true},
    {kKindFor, "ForAction", false, false, true},
    {kKindObjectsLoop, "ObjectsLoopAction", false, false, true},
    {kKindBreak, "BreakAction", false, false, false},
    {kKindGroup, "GroupAction", false, true, false},
    {kKindBranch, "BranchAction", false, false, false},
    {kKindReturn, "ReturnAction", false, false, false},
    {kKindGoto, "ResultAction", false, false, false},
    {kKindBranchTrue, "ResultAction", false, false, false},
    {kKindBranchFalse, "ResultAction", false, false, false},
    {kKindAssign, "AssignAction", false, false, false},
    {kKindMail, "MailAction", false, false, false},
    {kKindFile, "FileAction", false, false, false},
    {kKindPresentation, "PresentationAction", false, false, false},
};

TEST(ControlFlowKinds, FactoryMakesEachKindOfTheFamily) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(KindToString(c.kind));
        // The ASSERT lines end the whole test, so the kinds after a failing one are not checked.
        // They guard pointers used further down; the EXPECT lines let the loop go on.
        ASSERT_NE(FindActionCreator(c.kind), nullptr);
        std::unique_ptr<TQuerySpecification> spec(CreateSpecificationFromKind(c.kind));
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->GetKind(), c.kind);
        // The suffix starts with text in it, so the empty check below passes only if GetTraceLabel
        // clears it. Branch and Presentation are left out of that check.
        CText prefix, suffix("stale");
        spec->GetTraceLabel(prefix, suffix);
        if (c.kind != kKindBranch && c.kind != kKindPresentation) {
            EXPECT_TRUE(suffix.IsEmpty());
        }
        EXPECT_EQ(spec->IsContainer(), c.container);
        EXPECT_EQ(spec->IsGroup(), c.group);
        EXPECT_EQ(spec->IsLoop(), c.loop);

        modeltest::XmlFileWriter writer;
        dom::Element* element = writer.Write(*spec);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->getTagName(), c.element);
        // Sig carries the four-letter kind, which tells apart the kinds that share an element
        // name.
        EXPECT_EQ(element->getAttribute("Sig"), KindToString(c.kind));

        // Copies made by Clone, by the XML form and by the chunk form are equal and of the class.
        spec->SetComments(T("comment"));
        // A read of the whole file reads back with the range that stands for it.
        if (auto* file = dynamic_cast<TFileQuerySpecification*>(spec.get()))
            file->SetData(T(TFileQuerySpecification::kWholeRange));
        std::unique_ptr<TQuerySpecification> copy(spec->Clone(nullptr));
        // The dynamic types are compared as well as the contents, so a copy made as a base or
        // sibling class fails here.
        EXPECT_EQ(typeid(*copy), typeid(*spec));
        EXPECT_TRUE(copy->IsEqual(spec.get()));
        // Starts at 1 so that a round trip that never sets the status fails the check for 0.
        uint16_t status = 1;
        auto fromRecord = modeltest::RoundTripRecord(*spec, &status);
        ASSERT_NE(fromRecord, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(typeid(*fromRecord), typeid(*spec));
        EXPECT_TRUE(fromRecord->IsEqual(spec.get()));
        if (c.container)
            continue;  // files never hold one
        auto fromXml = modeltest::RoundTripXml(*spec, &status);
        ASSERT_NE(fromXml, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(typeid(*fromXml), typeid(*spec));
        EXPECT_TRUE(fromXml->IsEqual(spec.get()));
    }
}

TEST(ControlFlowKinds, SummariesOfNewActions) {
    struct Case {
        ActionKind kind;
        const char* summary;
    };
    // "untouched" means GetSummary must leave the caller's text alone, while "" means it must
    // clear it. The other rows show the fixed text around fields that are still empty, as in "for(
    // =; <=; += )". ElseIf, BranchTrue and BranchFalse have no row.
    const Case kCases[] = {
        {kKindContainer, "untouched"},
        {kKindElse, "untouched"},
        {kKindGroup, "untouched"},
        {kKindReturn, "untouched"},
        {kKindBreak, "untouched"},
        {kKindGoto, "untouched"},
        {kKindIf, ""},
        {kKindWhile, ""},
        {kKindFor, "for( =; <=; += )"},
        {kKindObjectsLoop, "$; $; Limits:( , )"},
        {kKindBranch, ": "},
        {kKindAssign, ""},
        {kKindMail, "To: ; Subject: ; Content Type: text/plain; Character Set: iso-8859-1"},
        {kKindFile, "Read: "},
        {kKindPresentation, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(KindToString(c.kind));
        std::unique_ptr<TQuerySpecification> spec(CreateSpecificationFromKind(c.kind));
        // The same word as in the table, so a summary that is not written can be told from one
        // that is set to empty.
        CText summary("untouched");
        spec->GetSummary(summary);
        EXPECT_EQ(Str(summary), c.summary);
    }
}

}  // namespace
}  // namespace control_flow_kinds_test
