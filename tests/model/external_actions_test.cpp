/*
 * Tests the actions that describe an Apple event, a command line, a library call or a Java call,
 * together with the list that holds library parameters. The external kind set on an action selects
 * its XML element, the properties it walks and the way it compares, so several tests step through
 * a table of kinds. Stored forms are checked by writing an action to memory, reading it back and
 * comparing. The chunk tests also look into the raw bytes, where Sections and SectionOffset decode
 * the section map at the place the record header gives.
 */
#include "model/external_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_order.h"
#include "model/action_status.h"
#include "model/java_action.h"
#include "tests/model/action_harness.h"

namespace external_actions_test {
namespace {

using modeltest::Str;
using modeltest::T;

// GoogleTest calls SetUp before the first test runs, so the external action classes are registered
// by the time a test reads an action back.
class Registration : public ::testing::Environment {
public:
    void SetUp() override { RegisterExternalActionClasses(); }
};
// Initialising this global adds the environment before the tests are run. GoogleTest takes
// ownership of the object and deletes it, so the pointer must not be deleted here.
const auto* const kRegistration = ::testing::AddGlobalTestEnvironment(new Registration);

// Lists the properties of an action as "id,index" in walk order. The first pair is stored before
// NextPropertyId is asked for another, and the limit of 100 ends a walk that would not stop by
// itself. Dropping the first five entries relies on the walk having at least that many.
std::vector<std::string> Walk(TQuerySpecification& spec) {
    std::vector<std::string> seen;
    int32_t id = 0, index = 0;
    spec.FirstPropertyId(id, index);
    do {
        seen.push_back(std::to_string(id) + "," + std::to_string(index));
    } while (spec.NextPropertyId(id, index) == 0 && seen.size() < 100);
    return std::vector<std::string>(seen.begin() + 5, seen.end());  // after the base ids
}

// The pairs hold bare pointers, so the text behind them must last until the call returns. A
// temporary string made in the same expression does, because it lives to the end of that
// expression.
CExternalParameterArray Parameters(std::vector<std::pair<const char*, const char*>> pairs) {
    CExternalParameterArray array;
    for (const auto& [first, second] : pairs)
        array.Append(T(first), T(second));
    return array;
}

// The section map entries of a written record: tag and length.
std::vector<std::pair<std::string, uint32_t>> Sections(const modeltest::MemoryChunkFile& file,
                                                       const TActionRecordHeader& header) {
    std::vector<std::pair<std::string, uint32_t>> sections;
    for (uint32_t i = 0; i < header.sectionCount; ++i) {
        // Entries begin 4 bytes into the map and take 12 bytes each: tag at 0, offset at 4, length
        // at 8. Entry 1 therefore starts at mapOffset + 16 and has its length at mapOffset + 24.
        const uint32_t at = header.mapOffset + 4 + 12 * i;
        sections.emplace_back(KindToString(file.WordAt(at)), file.WordAt(at + 8));
    }
    return sections;
}

// Returns the offset from the first map entry with this tag, or 0 when no entry has it, so a
// caller should ask for a tag it knows was written.
uint32_t SectionOffset(const modeltest::MemoryChunkFile& file, const TActionRecordHeader& header,
                       const char* tag) {
    for (uint32_t i = 0; i < header.sectionCount; ++i) {
        const uint32_t at = header.mapOffset + 4 + 12 * i;
        if (KindToString(file.WordAt(at)) == tag)
            return file.WordAt(at + 4);
    }
    return 0;
}

TEST(ExternalActions, ElementByExternalKind) {
    // A row gives the kind to set, the class to build, the names expected in the XML and the kind
    // expected after reading. The default Apple event kind does not survive: it is written as
    // AppleEventAction and comes back as kExternalAppleEvent.
    struct {
        uint32_t externalKind;
        bool library;
        const char* element;
        const char* target;
        bool events;
        const char* list;
        uint32_t readKind;
    } cases[] = {
        {kExternalAppleEventDefault, false, "AppleEventAction", "Target", true, "VariableList",
         kExternalAppleEvent},
        {kExternalAppleEvent, false, "AppleEventAction", "Target", true, "VariableList",
         kExternalAppleEvent},
        {kExternalCommandLine, false, "CommandLineAction", "Command", false, "VariableList",
         kExternalCommandLine},
        {kExternalLibraryCall, true, "ExternalDLLAction", "Target", false, "ParameterList",
         kExternalLibraryCall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        std::unique_ptr<TExternalQuerySpecification> action;
        if (c.library) {
            action = std::make_unique<TNTQuerySpecification>();
        } else {
            action = std::make_unique<TUnixQuerySpecification>();
        }
        action->SetName(T("Ext"));
        action->SetExternalKind(c.externalKind);
        action->SetTarget(T("/usr/bin/tool <@VAR x>"));
        action->SetParameters(Parameters({{"n1", "v1"}, {"n2", "a < b"}}));
        uint16_t status = 1;
        std::string text;
        auto back = modeltest::RoundTripXml(*action, &status, &text);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(modeltest::RunXmllint(text), 0);
        EXPECT_NE(text.find(std::string("<") + c.element), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("<") + c.target + "><![CDATA[/usr/bin/tool"),
                  std::string::npos);
        // No event class was set, so the number is what a fresh action carries. The check works
        // both ways: the command line and library elements must not contain it.
        EXPECT_EQ(text.find("<EventClass>1061109567</EventClass>") != std::string::npos, c.events);
        EXPECT_NE(text.find(std::string("<") + c.list + ">"), std::string::npos);
        auto* read = dynamic_cast<TExternalQuerySpecification*>(back.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetKind(), c.library ? kKindExternalDLL : kKindExternal);
        EXPECT_EQ(read->GetExternalKind(), c.readKind);
        // Equality holds in the first row although the kind changed on the way, and in the library
        // row although the parameter names were dropped.
        EXPECT_TRUE(read->IsEqual(action.get()));
        ASSERT_EQ(read->Parameters().GetCount(), 2u);
        // The value contains a less-than sign, so it comes back intact only if the writer and the
        // reader agree on escaping.
        EXPECT_EQ(Str(read->Parameters().GetRecord(1).second), "a < b");
        // A library call passes its parameters by position: their names are not stored.
        EXPECT_EQ(Str(read->Parameters().GetRecord(0).first), c.library ? "" : "n1");
        CText summary;
        read->GetSummary(summary);
        EXPECT_EQ(Str(summary), "/usr/bin/tool <@VAR x>");
    }
    // A kind outside the table has no element to be written as, and the writer answers with null.
    TUnixQuerySpecification unknown;
    unknown.SetExternalKind(MakeKind("what"));
    modeltest::XmlFileWriter writer;
    EXPECT_EQ(writer.Write(unknown), nullptr);
}

TEST(ExternalActions, EventWordsAreFourCharactersLowestByteFirst) {
    TUnixQuerySpecification action;
    EXPECT_EQ(action.GetExternalKind(), kExternalAppleEventDefault);
    EXPECT_EQ(action.SetPropertyText(T("misc"), 115, 0), 0);
    // The first character lands in the lowest byte: m, i, s, c are 0x6D, 0x69, 0x73, 0x63, which
    // gives 0x6373696D.
    EXPECT_EQ(action.GetEventClass(),
              uint32_t('m') | uint32_t('i') << 8 | uint32_t('s') << 16 | uint32_t('c') << 24);
    // Text shorter than four characters is padded with spaces, so the property reads back longer
    // than it was set.
    action.SetPropertyText(T("ab"), 116, 0);
    CText text;
    action.GetPropertyText(text, 116, 0);
    EXPECT_EQ(Str(text), "ab  ");
    std::string xml;
    auto back = modeltest::RoundTripXml(action, nullptr, &xml);
    // XML holds the event class as a decimal number, not as its four characters.
    EXPECT_NE(xml.find("<EventClass>" + std::to_string(action.GetEventClass())), std::string::npos);
    EXPECT_EQ(static_cast<TExternalQuerySpecification&>(*back).GetEventCode(),
              action.GetEventCode());

    // Text that is not a number and a missing EventClass both read as 0, while a command line
    // element leaves the field alone.
    struct {
        const char* element;
        const char* inner;
        uint32_t eventClass;
    } reads[] = {
        {"AppleEventAction", "<EventClass>abc</EventClass>", 0},
        {"AppleEventAction", "", 0},
        {"AppleEventAction", "<EventClass>42</EventClass>", 42},
        {"CommandLineAction", "<EventClass>42</EventClass>", 7},  // not read: stays
    };
    for (const auto& c : reads) {
        const std::string file = std::string("<ZAF><Actions><") + c.element +
                                 " ID=\"E\" Sig=\"aevt\">" + c.inner + "</" + c.element +
                                 "></Actions><Outputs/></ZAF>";
        modeltest::XmlFileReader reader;
        ASSERT_TRUE(reader.Parse(file));
        TUnixQuerySpecification read;
        // Starting from 7 separates a field that was reset to 0 from one that was not touched.
        read.SetEventClass(7);
        EXPECT_EQ(reader.ReadInto(read, 0), 0);
        EXPECT_EQ(read.GetEventClass(), c.eventClass) << c.element << c.inner;
    }
    modeltest::XmlFileReader reader;
    // An element name the class does not know is refused as a corrupt structure.
    ASSERT_TRUE(reader.Parse("<ZAF><Actions><OtherAction ID=\"E\"/></Actions></ZAF>"));
    TUnixQuerySpecification read;
    EXPECT_EQ(reader.ReadInto(read, 0), kActionStructureCorrupt);
}

TEST(ExternalActions, ParameterChunksInThreeLayouts) {
    TUnixQuerySpecification action;
    action.SetName(T("Cmd"));
    action.SetExternalKind(kExternalCommandLine);
    // The target is 70 characters long on purpose: the chunk form keeps 63 of them, as the check
    // after reading shows.
    action.SetTarget(T(std::string(70, 't').c_str()));
    const std::string longValue(300, 'v');
    action.SetParameters(Parameters({{"keyword", longValue.c_str()}}));
    modeltest::MemoryChunkFile file;
    TActionRecordHeader header;
    ASSERT_EQ(modeltest::WriteRecordFile(action, file, &header), 0);
    const auto sections = Sections(file, header);
    ASSERT_GE(sections.size(), 4u);
    // The same parameter is written three times in three record sizes. A parameter chunk is 76
    // bytes of head plus one fixed-size record per parameter, so this one is 76 + 1056 = 1132
    // bytes, and with two parameters it would be 2188.
    EXPECT_EQ(sections[0], std::make_pair(std::string("exev"), 76u + 1056u));
    EXPECT_EQ(sections[1], std::make_pair(std::string("aevx"), 76u + 1028u));
    EXPECT_EQ(sections[2], std::make_pair(std::string("aevt"), 76u + 260u));
    EXPECT_EQ(sections[3], std::make_pair(std::string("plat"), 4u));

    uint16_t status = 1;
    auto back = modeltest::ReadRecordFile(file, &status);
    EXPECT_EQ(status, 0);
    auto& read = static_cast<TExternalQuerySpecification&>(*back);
    EXPECT_EQ(read.GetExternalKind(), kExternalCommandLine);
    EXPECT_EQ(Str(read.GetTarget()), std::string(63, 't'));
    ASSERT_EQ(read.Parameters().GetCount(), 1u);  // the first parameter chunk wins
    // The full name shows that exev was used, since the other two layouts keep four characters of
    // it.
    EXPECT_EQ(Str(read.Parameters().GetRecord(0).first), "keyword");
    EXPECT_EQ(Str(read.Parameters().GetRecord(0).second), longValue);

    // What the two other layouts lose: both cut the name keyword to keyw, and aevt also cuts the
    // 300-character value to 255.
    struct {
        const char* tag;
        uint32_t version;
        const char* first;
        size_t valueLength;
    } layouts[] = {
        {"aevx", kRecordVersion, "keyw", 300},
        {"aevt", kRecordVersion, "keyw", 255},
    };
    for (const auto& c : layouts) {
        TUnixQuerySpecification one;
        // Reading a single chunk by its tag and offset sidesteps the rule that the first one wins.
        // The last argument is the chunk length, picked by the tag's fourth letter: 1104 bytes for
        // aevx and 336 for aevt.
        EXPECT_EQ(
            one.ReadParameterChunk(&file, KindFromString(c.tag), SectionOffset(file, header, c.tag),
                                   c.tag[3] == 'x' ? 76 + 1028 : 76 + 260),
            0);
        ASSERT_EQ(one.Parameters().GetCount(), 1u) << c.tag;
        EXPECT_EQ(Str(one.Parameters().GetRecord(0).first), c.first);
        EXPECT_EQ(one.Parameters().GetRecord(0).second.GetCharCount(), c.valueLength);
    }

    // An 'aevt' chunk of a record of version 0x01000003 holds the long records.
    modeltest::MemoryChunkFile old;
    // The aevx bytes are copied to the start of a new file, so the chunk sits at offset 0 and can
    // be listed under the other tag.
    old.bytes.assign(file.bytes.begin() + SectionOffset(file, header, "aevx"),
                     file.bytes.begin() + SectionOffset(file, header, "aevx") + 76 + 1028);
    TSectionMap map;
    map.AddSection(MakeKind("aevt"), 0, 76 + 1028);
    TActionRecordHeader oldHeader;
    // The version in the header selects the record size for aevt. Under kRecordVersion the same
    // tag means the 260-byte records read above.
    oldHeader.version = kRecordVersionLongAssignments;
    oldHeader.kind = kKindExternal;
    oldHeader.sectionCount = 1;
    // The map goes right behind the chunk, at offset 1104, and the header has to carry that offset
    // because ReadSections gets no other pointer to the map.
    oldHeader.mapOffset = uint32_t(old.bytes.size());
    uint32_t mapEnd = oldHeader.mapOffset;
    ASSERT_EQ(WriteSectionMap(&old, map, mapEnd), 0);
    TUnixQuerySpecification versioned;
    EXPECT_EQ(versioned.ReadSections(&old, oldHeader), 0);
    ASSERT_EQ(versioned.Parameters().GetCount(), 1u);
    // All 300 characters prove that the long layout was chosen, as the short one stops at 255.
    EXPECT_EQ(versioned.Parameters().GetRecord(0).second.GetCharCount(), 300u);

    // A value longer than the long layouts hold is cut to 1023 characters.
    action.SetParameters(Parameters({{"k", std::string(1500, 'w').c_str()}}));
    auto cut = modeltest::RoundTripRecord(action);
    EXPECT_EQ(static_cast<TExternalQuerySpecification&>(*cut)
                  .Parameters()
                  .GetRecord(0)
                  .second.GetCharCount(),
              1023u);
}

TEST(ExternalActions, DamagedParameterChunkIsRefusedAndChangesNothing) {
    TUnixQuerySpecification action;
    action.SetTarget(T("target"));
    action.SetParameters(Parameters({{"a", "1"}, {"b", "2"}}));
    modeltest::MemoryChunkFile file;
    TActionRecordHeader header;
    ASSERT_EQ(modeltest::WriteRecordFile(action, file, &header), 0);
    const uint32_t at = SectionOffset(file, header, "exev");
    PutBigEndian32(file.bytes.data() + at + 72, 3);  // one more record than the chunk holds
    TUnixQuerySpecification read;
    read.SetTarget(T("before"));
    // The count word sits at offset 72 of the head. Three records would need 76 + 3 * 1056 = 3244
    // bytes, but the length passed is 2188, so the chunk is refused.
    EXPECT_EQ(read.ReadParameterChunk(&file, MakeKind("exev"), at, 76 + 2 * 1056),
              kActionFileFailed);
    // The old target and the empty parameter list show that a refused chunk is not applied in
    // part.
    EXPECT_EQ(Str(read.GetTarget()), "before");
    EXPECT_EQ(read.Parameters().GetCount(), 0u);
    // A length of 20 does not even cover the 76-byte head.
    EXPECT_EQ(read.ReadParameterChunk(&file, MakeKind("exev"), at, 20), kActionFileFailed);
    // Without a file the answer is kActionNoFile, which a caller can tell from the
    // kActionFileFailed of a damaged chunk.
    EXPECT_EQ(read.ReadChunk(nullptr, MakeKind("exev"), 0, 0), kActionNoFile);
    // A write that fails is reported.
    modeltest::MemoryChunkFile failing;
    failing.failAfterWrites = 1;
    EXPECT_NE(modeltest::WriteRecordFile(action, failing), 0);
}

TEST(ExternalActions, PropertyWalksByExternalKind) {
    // Ids 115 and 116 are the event words and appear for kExternalAppleEvent alone. Ids 117 and
    // 118 are a parameter's name and value, with the index counting from 1. A library call leaves
    // the names out. In the last row the walk still ends on 117,1 without parameters, so an id
    // from the walk does not prove that a parameter exists.
    struct {
        uint32_t kind;
        int parameters;
        std::vector<std::string> walk;
    } cases[] = {
        {kExternalAppleEvent, 2, {"114,0", "115,0", "116,0", "117,1", "118,1", "117,2", "118,2"}},
        {kExternalCommandLine, 2, {"114,0", "117,1", "118,1", "117,2", "118,2"}},
        {kExternalLibraryCall, 2, {"114,0", "118,1", "118,2"}},
        {kExternalAppleEventDefault, 2, {"114,0", "118,1", "117,2", "118,2"}},
        {kExternalAppleEvent, 0, {"114,0", "115,0", "116,0", "117,1"}},
    };
    for (const auto& c : cases) {
        TUnixQuerySpecification action;
        action.SetExternalKind(c.kind);
        if (c.parameters > 0)
            action.SetParameters(Parameters({{"a", "1"}, {"b", "2"}}));
        EXPECT_EQ(Walk(action), c.walk) << KindToString(c.kind);
    }
    TUnixQuerySpecification empty;
    CText text;
    // A parameter index outside the list gives -2, for reading and for writing alike.
    EXPECT_EQ(empty.GetPropertyText(text, 117, 1), -2);
    EXPECT_FALSE(empty.IsValidPropertyId(117, 1));
    empty.SetParameters(Parameters({{"a", "1"}}));
    EXPECT_TRUE(empty.IsValidPropertyId(118, 1));
    // Index 0 is not a parameter, because these indexes start at 1.
    EXPECT_FALSE(empty.IsValidPropertyId(118, 0));
    EXPECT_EQ(empty.SetPropertyText(T("x"), 117, 1), 0);
    // Writing past the end does not append: with one parameter stored, index 2 is refused.
    EXPECT_EQ(empty.SetPropertyText(T("x"), 117, 2), -2);
    EXPECT_EQ(Str(empty.Parameters().GetRecord(0).first), "x");

    TNTQuerySpecification library;
    library.SetParameters(Parameters({{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(Walk(library), (std::vector<std::string>{"114,0", "118,1", "118,2"}));
    // Id 119 is accepted although the walk does not list it, and it reads the same value that 118
    // names: index 2 gives the second parameter's value.
    EXPECT_TRUE(library.IsValidPropertyId(119, 2));
    EXPECT_FALSE(library.IsValidPropertyId(119, 3));
    EXPECT_EQ(library.GetPropertyText(text, 119, 2), 0);
    EXPECT_EQ(Str(text), "2");
    EXPECT_EQ(library.GetPropertyText(text, 119, 3), -2);
}

TEST(ExternalActions, ComparisonDependsOnThisActionsKind) {
    TUnixQuerySpecification appleEvent;
    appleEvent.SetExternalKind(kExternalAppleEvent);
    appleEvent.SetParameters(Parameters({{"keyw", "v"}}));
    // The caller owns what Clone returns, so it goes straight into a smart pointer.
    std::unique_ptr<TQuerySpecification> copy(appleEvent.Clone(nullptr));
    auto& other = static_cast<TUnixQuerySpecification&>(*copy);
    EXPECT_TRUE(other.IsEqual(&appleEvent));
    other.SetExternalKind(kExternalAppleEventDefault);
    // The default kind and the explicit Apple event kind count as equal.
    EXPECT_TRUE(appleEvent.IsEqual(&other));
    other.SetExternalKind(kExternalCommandLine);
    // IsEqual is not symmetric: the object it is called on chooses the rule. An Apple event
    // rejects a command line here, while the reverse call on the next line accepts, so swapping
    // the operands can change the answer.
    EXPECT_FALSE(appleEvent.IsEqual(&other));
    EXPECT_TRUE(other.IsEqual(&appleEvent));  // a command line does not look at the kinds
    other.SetExternalKind(kExternalAppleEvent);
    // With the kinds equal again, a different event code is enough to make two Apple events
    // differ.
    other.SetEventCode(1);
    EXPECT_FALSE(appleEvent.IsEqual(&other));

    TNTQuerySpecification a, b;
    a.SetExternalKind(kExternalLibraryCall);
    b.SetExternalKind(kExternalLibraryCall);
    a.SetParameters(Parameters({{"n1", "v"}}));
    b.SetParameters(Parameters({{"n2", "v"}}));
    EXPECT_TRUE(a.IsEqual(&b));  // names are not compared for library calls
    // Names now agree and the values differ in case, so the result shows that values compare
    // case-sensitively.
    b.SetParameters(Parameters({{"n1", "V"}}));
    EXPECT_FALSE(a.IsEqual(&b));
}

TEST(LibraryCallAction, ListFollowsTheParameters) {
    const std::string file =
        "<ZAF><Actions><ExternalDLLAction ID=\"L\" Sig=\"adll\"><Target>lib.so</Target>"
        "<ParameterList><ParameterItem>one</ParameterItem><ParameterItem>two</ParameterItem>"
        "</ParameterList></ExternalDLLAction></Actions><Outputs/></ZAF>";
    modeltest::XmlFileReader reader;
    ASSERT_TRUE(reader.Parse(file));
    uint16_t status = 1;
    auto read = reader.Read(0, &status);
    EXPECT_EQ(status, 0);
    auto& library = static_cast<TNTQuerySpecification&>(*read);
    ASSERT_EQ(library.ParameterList().GetCount(), 2u);
    // The ParameterItem elements carry no names, so the list entries have a value and an empty
    // name.
    EXPECT_TRUE(library.ParameterList().At(0)->name.IsEmpty());
    EXPECT_EQ(Str(library.ParameterList().At(0)->value), "one");
    EXPECT_EQ(Str(library.ParameterList().At(1)->value), "two");

    std::unique_ptr<TQuerySpecification> clone(library.Clone(nullptr));
    auto& copy = static_cast<TNTQuerySpecification&>(*clone);
    // Destroying the original before looking at the copy shows that the clone has list entries of
    // its own and does not share them.
    read.reset();
    ASSERT_EQ(copy.ParameterList().GetCount(), 2u);
    EXPECT_EQ(Str(copy.ParameterList().At(1)->value), "two");
    EXPECT_EQ(copy.GetExternalKind(), kExternalLibraryCall);
}

// Edits of the parameters, through the editor's setter or the properties, survive a save in
// the chunk format and reach the list the engine reads.
TEST(LibraryCallAction, EditedParametersSurviveAChunkSave) {
    TNTQuerySpecification library;
    library.SetExternalKind(kExternalLibraryCall);
    library.SetTarget(T("calc.so"));
    library.SetParameters(Parameters({{"a", "1"}}));
    modeltest::MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(library, file), 0);
    auto back = modeltest::ReadRecordFile(file);
    auto& read = static_cast<TNTQuerySpecification&>(*back);

    // The action already holds one parameter from the file. SetParameters must replace the list
    // entries as well, or the count of 2 below would not hold.
    read.SetParameters(Parameters({{"a", "1"}, {"b", "2"}}));
    // Either id sets a value: 119 changes the first parameter and 118 the second, and both changes
    // must reach the saved record.
    read.SetPropertyText(T("one"), 119, 1);
    read.SetPropertyText(T("two"), 118, 2);
    ASSERT_EQ(read.ParameterList().GetCount(), 2u);
    EXPECT_EQ(Str(read.ParameterList().At(0)->value), "one");
    modeltest::MemoryChunkFile again;
    ASSERT_EQ(modeltest::WriteRecordFile(read, again), 0);
    auto saved = modeltest::ReadRecordFile(again);
    auto& result = static_cast<TNTQuerySpecification&>(*saved);
    ASSERT_EQ(result.Parameters().GetCount(), 2u);
    EXPECT_EQ(Str(result.Parameters().GetRecord(0).second), "one");
    // The chunk form keeps the name b, whereas the XML form of a library call drops names.
    EXPECT_EQ(Str(result.Parameters().GetRecord(1).first), "b");
    EXPECT_EQ(Str(result.Parameters().GetRecord(1).second), "two");
    EXPECT_EQ(result.ParameterList().GetCount(), 2u);
    EXPECT_EQ(result.GetExternalKind(), kExternalLibraryCall);

    // The list the engine may change is what a chunk save writes.
    result.ParameterList().Remove(0);
    modeltest::MemoryChunkFile third;
    ASSERT_EQ(modeltest::WriteRecordFile(result, third), 0);
    auto last = modeltest::ReadRecordFile(third);
    ASSERT_EQ(static_cast<TNTQuerySpecification&>(*last).Parameters().GetCount(), 1u);
}

TEST(LibraryCallAction, DataSourceIsTheLibraryAtItsPath) {
    modeltest::TestDataAccess access;
    modeltest::TestRequest request;
    // The request supplies the text for the tag in the target: it becomes tools/calc.so, which is
    // then placed below /srv/app.
    request.tags["<@VAR lib>"] = "tools";
    request.hasServerService = true;
    request.serviceValue = 77;
    TNTQuerySpecification library;
    library.SetTarget(T("<@VAR lib>/calc.so"));
    std::unique_ptr<IDataSource> source(library.CreateDataSource(&request));
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(access.created.size(), 1u);
    // The recorded text starts with the kind and the full path, the same two values the hand-made
    // source below needs in order to match.
    EXPECT_EQ(access.created[0], "devt:/srv/app/tools/calc.so:");
    // The service value travels from the request to the new data source; without a server service
    // it stays 0, as checked further down.
    EXPECT_EQ(static_cast<modeltest::TestDataSource&>(*source).serviceValue, 77u);
    // Matching needs the request too, because the target still contains the tag and must be
    // resolved before paths can be compared.
    EXPECT_TRUE(library.MatchesDataSource(source.get(), &request));

    modeltest::TestDataSource other;
    other.kind = MakeKind("devt");
    other.name = "/srv/app/tools/Calc.so";
    EXPECT_FALSE(library.MatchesDataSource(&other, &request));  // byte for byte
    other.name = "/srv/app/tools/calc.so";
    EXPECT_TRUE(library.MatchesDataSource(&other, &request));
    other.kind = MakeKind("odbc");
    EXPECT_FALSE(library.MatchesDataSource(&other, &request));
    EXPECT_FALSE(library.MatchesDataSource(nullptr, &request));

    request.hasServerService = false;
    std::unique_ptr<IDataSource> plain(library.CreateDataSource(&request));
    EXPECT_EQ(static_cast<modeltest::TestDataSource&>(*plain).serviceValue, 0u);

    TUnixQuerySpecification command;
    // TUnixQuerySpecification has no data source: creating one yields null, and even a null source
    // does not match.
    EXPECT_FALSE(command.MatchesDataSource(nullptr, nullptr));
    EXPECT_EQ(command.CreateDataSource(&request), nullptr);
}

TEST(ParameterList, InsertsAtIndexTruncatesAndDetaches) {
    int deleted = 0;
    // The destructor raises a shared counter, so the test can tell at which step the list deletes
    // an entry and at which it does not.
    struct Counted : TNTExternalParameter {
        int* deletions;
        // The argument hides the inherited field of the same name, which is why the field is
        // reached through this.
        explicit Counted(int* count, const char* value) : deletions(count) { this->value = value; }
        ~Counted() { ++*deletions; }
    };
    {
        TIListImp<Counted> list;
        EXPECT_EQ(list.Append(new Counted(&deleted, "b")), 0);
        // The list grows from b to ab, then abd, because index 5 lies past the end and so appends,
        // and then abcd, because index 2 inserts before d.
        EXPECT_EQ(list.Add(new Counted(&deleted, "a"), 0, nullptr), 0);
        EXPECT_EQ(list.Add(new Counted(&deleted, "d"), 5, nullptr), 0);
        EXPECT_EQ(list.Add(new Counted(&deleted, "c"), 2, nullptr), 0);
        ASSERT_EQ(list.GetCount(), 4u);
        std::string order;
        // Following the links by hand checks the chain itself; the tail pointer is stored
        // separately and gets its own check.
        for (auto* node = list.Head(); node != nullptr; node = node->next)
            order += Str(node->data->value);
        EXPECT_EQ(order, "abcd");
        EXPECT_EQ(Str(list.Tail()->data->value), "d");
        EXPECT_EQ(list.At(4), nullptr);

        // Detach passes ownership to the caller: the entry leaves the list undeleted, and the
        // counter moves only at the explicit delete.
        Counted* detached = list.Detach(1);
        ASSERT_NE(detached, nullptr);
        EXPECT_EQ(Str(detached->value), "b");
        EXPECT_EQ(deleted, 0);
        delete detached;
        EXPECT_EQ(deleted, 1);
        // Three entries are left, a, c and d, so index 3 is out of range and gives null.
        EXPECT_EQ(list.Detach(3), nullptr);

        // Remove deletes the entry it takes out, here a. Truncate(1) then keeps c and deletes d.
        list.Remove(0);
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(list.Truncate(1), 1u);
        EXPECT_EQ(deleted, 3);
        EXPECT_EQ(Str(list.At(0)->value), "c");
    }
    // The fourth deletion is c, destroyed together with the list at the end of the block.
    EXPECT_EQ(deleted, 4);

    // This object lives on the stack, so a list that deleted it would corrupt memory. It is
    // declared outside the block so that the counter can be checked before its own destructor
    // runs.
    Counted kept(&deleted, "x");
    {
        // The argument 0 makes the list borrow its entries and not own them.
        TIListImp<Counted> borrowing(0);
        borrowing.Append(&kept);
    }
    EXPECT_EQ(deleted, 4);  // a list that does not own its data leaves it alone
}

// --- Java ---

TEST(JavaAction, RoundTripsItsElementAndChunks) {
    TJavaQuerySpecification java;
    java.SetName(T("Run"));
    java.type = kJavaTypeBean;
    java.className = "com.example.Bean";
    java.host = "localhost";
    java.port = "4321";
    java.AppendArgument(T("first"));
    // The tag is saved as plain text and not resolved, so it must come back character for
    // character from both forms.
    java.AppendArgument(T("<@VAR x>"));
    uint16_t status = 1;
    std::string text;
    auto back = modeltest::RoundTripXml(java, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(modeltest::RunXmllint(text), 0);
    EXPECT_NE(text.find("Type=\"Bean\""), std::string::npos);
    EXPECT_TRUE(back->IsEqual(&java));
    auto again = modeltest::RoundTripRecord(java, &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(again->IsEqual(&java));
    auto& read = static_cast<TJavaQuerySpecification&>(*again);
    ASSERT_EQ(read.GetArgumentCount(), 2u);
    EXPECT_EQ(Str(read.GetArgument(1)), "<@VAR x>");
    // A change of the port alone is enough to make two Java actions differ.
    read.port = "1";
    EXPECT_FALSE(read.IsEqual(&java));

    TJavaQuerySpecification empty;
    EXPECT_EQ(empty.type, kJavaTypeClass);
    auto written = modeltest::RoundTripXml(empty, &status, &text);
    EXPECT_NE(text.find("Type=\"Class\""), std::string::npos);
    // Class and ParameterList are written even when they have no content.
    EXPECT_NE(text.find("<Class />"), std::string::npos) << text;
    EXPECT_NE(text.find("<ParameterList />"), std::string::npos);
    modeltest::MemoryChunkFile file;
    TActionRecordHeader header;
    ASSERT_EQ(modeltest::WriteRecordFile(empty, file, &header), 0);
    const auto sections = Sections(file, header);
    ASSERT_GE(sections.size(), 2u);
    EXPECT_EQ(sections[0].first, "type");
    EXPECT_EQ(sections[1].first, "argu");
    EXPECT_EQ(sections[2].first, "push");
    CText summary;
    java.GetSummary(summary);
    // The summary is a fixed word and does not mention the class name that was set.
    EXPECT_EQ(Str(summary), "Java");
}

TEST(JavaAction, TypeMustBeExact) {
    for (const char* type : {"bean", "", "Beans"}) {
        // The three cases are a wrong case, a missing attribute and a name with an extra letter.
        // The empty string stands for leaving Type out altogether.
        const std::string file = std::string("<ZAF><Actions><JavaAction ID=\"J\" Sig=\"jvvt\"") +
                                 (*type != 0 ? std::string(" Type=\"") + type + "\"" : "") +
                                 "><Class>c</Class></JavaAction></Actions></ZAF>";
        modeltest::XmlFileReader reader;
        ASSERT_TRUE(reader.Parse(file));
        TJavaQuerySpecification java;
        EXPECT_EQ(reader.ReadInto(java, 0), kActionStructureCorrupt) << type;
        // The element does contain a class, so an empty className shows that nothing was taken
        // over from the refused element.
        EXPECT_TRUE(java.className.IsEmpty());
    }
}

TEST(JavaAction, PropertyWalkAndDataSource) {
    TJavaQuerySpecification java;
    EXPECT_EQ(Walk(java), (std::vector<std::string>{"120,0", "121,0", "122,0"}));
    java.AppendArgument(T("a"));
    java.AppendArgument(T("b"));
    // Id 123 appears once per argument, with the index counting from 1, so the walk grows with the
    // arguments.
    EXPECT_EQ(Walk(java), (std::vector<std::string>{"120,0", "121,0", "122,0", "123,1", "123,2"}));
    EXPECT_TRUE(java.IsValidPropertyId(123, 2));
    EXPECT_FALSE(java.IsValidPropertyId(123, 3));
    EXPECT_EQ(java.SetPropertyText(T("B"), 123, 2), 0);
    // With two arguments, index 3 is refused with -2 and no argument is added.
    EXPECT_EQ(java.SetPropertyText(T("C"), 123, 3), -2);
    CText text;
    EXPECT_EQ(java.GetPropertyText(text, 123, 2), 0);
    EXPECT_EQ(Str(text), "B");

    modeltest::TestDataAccess access;
    modeltest::TestRequest request;
    std::unique_ptr<IDataSource> source(java.CreateDataSource(&request));
    ASSERT_NE(source, nullptr);
    // With no class, host or port set, just the java kind is filled in and the other parts of the
    // recorded text are empty.
    EXPECT_EQ(access.created, (std::vector<std::string>{"java::"}));
    EXPECT_TRUE(java.MatchesDataSource(source.get(), &request));
    EXPECT_FALSE(java.MatchesDataSource(nullptr, &request));
}

}  // namespace
}  // namespace external_actions_test
