// Every kind of this family through the factory: class, record size, trace label, predicates,
// element, and the copies that Clone, the XML form and the chunk form make.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "tests/model/control_flow_support.h"

namespace {

using namespace controlflowtest;

struct KindCase {
    ActionKind kind;
    const char* element;
    uint32_t recordSize;
    const char* tracePrefix;
    bool container, group, loop;
};

const KindCase kKinds[] = {
    {kKindContainer, "ContainerAction", 168, "[Results Action] ", true, false, false},
    {kKindIf, "IfAction", 216, "[If Action] ", false, false, false},
    {kKindElseIf, "ElseIfAction", 216, "[ElseIf Action] ", false, false, false},
    {kKindElse, "ElseAction", 168, "[Else Action] ", false, false, false},
    {kKindWhile, "WhileAction", 212, "[While Loop Action] ", false, false, true},
    {kKindFor, "ForAction", 236, "[For Loop Action] ", false, false, true},
    {kKindObjectsLoop, "ObjectsLoopAction", 264, "[Objects Loop Action] ", false, false, true},
    {kKindBreak, "BreakAction", 188, "[Break Action] ", false, false, false},
    {kKindGroup, "GroupAction", 168, "[Results Action] ", false, true, false},
    {kKindBranch, "BranchAction", 224, "[Branch Action] ", false, false, false},
    {kKindReturn, "ReturnAction", 204, "[Return Action] ", false, false, false},
    {kKindGoto, "ResultAction", 572, "[Results Action] ", false, false, false},
    {kKindBranchTrue, "ResultAction", 572, "[Results Action] ", false, false, false},
    {kKindBranchFalse, "ResultAction", 572, "[Results Action] ", false, false, false},
    {kKindAssign, "AssignAction", 196, "[Assign Action] ", false, false, false},
    {kKindMail, "MailAction", 404, "[Mail Action] ", false, false, false},
    {kKindFile, "FileAction", 168, "[File Action] ", false, false, false},
    {kKindPresentation, "PresentationAction", 204, "[Presentation Action] ", false, false, false},
};

TEST(ControlFlowKinds, FactoryMakesEachKindWithItsTableValues) {
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(KindToString(c.kind));
        ASSERT_NE(FindActionCreator(c.kind), nullptr);
        std::unique_ptr<TQuerySpecification> spec(CreateSpecificationFromKind(c.kind));
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->GetKind(), c.kind);
        EXPECT_EQ(spec->GetRecordSize(), c.recordSize);
        EXPECT_EQ(spec->GetRecordSize(), FindActionKind(c.kind)->recordSize);
        CText prefix, suffix("stale");
        spec->GetTraceLabel(prefix, suffix);
        EXPECT_EQ(S(prefix), c.tracePrefix);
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
        EXPECT_EQ(element->getAttribute("Sig"), KindToString(c.kind));

        // Copies made by Clone, by the XML form and by the chunk form are equal and of the class.
        spec->SetComments(T("comment"));
        // A read of the whole file reads back with the range that stands for it.
        if (auto* file = dynamic_cast<TFileQuerySpecification*>(spec.get()))
            file->SetData(T(TFileQuerySpecification::kWholeRange));
        std::unique_ptr<TQuerySpecification> copy(spec->Clone(nullptr));
        EXPECT_EQ(typeid(*copy), typeid(*spec));
        EXPECT_TRUE(copy->IsEqual(spec.get()));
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
        CText summary("untouched");
        spec->GetSummary(summary);
        EXPECT_EQ(S(summary), c.summary);
    }
}

}  // namespace
