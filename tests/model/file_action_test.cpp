// The File action: its element in each mode, chunks, comparison, property walk and summary.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/model/control_flow_support.h"

namespace file_action_test {
namespace {

using namespace controlflowtest;

// Fills each text that a mode may write with its own non-empty value, so that one lost or swapped
// on the way through XML or Clone shows in a comparison. The path holds angle brackets and the
// data an ampersand, which XML must escape. One argument is enough here, because the element form
// carries only the first.
void FillFile(TFileQuerySpecification& file, char mode) {
    file.SetName(T("io"));
    file.SetMode(mode);
    file.SetPath(T("<@APPFILEPATH>data.txt"));
    file.SetData(T("text & more"));
    file.SetMacFileType(T("TEXT"));
    file.SetMacFileCreator(T("ttxt"));
    file.SetFilenameVariable(T("written"));
    file.AddArgument(T("contents"));
}

// Joins the tag names of the direct children in document order with single spaces, so one string
// comparison checks the names, their order and that no other element was written. An element
// without children gives an empty string.
std::string ChildNames(const dom::Element* element) {
    std::string out;
    TChildElementIterator children(element, "*");
    for (dom::Element* child = children.First(); child != nullptr; child = children.Next())
        out += (out.empty() ? "" : " ") + child->getTagName();
    return out;
}

TEST(FileAction, ANewActionIsAReadOfNothing) {
    TFileQuerySpecification file;
    EXPECT_EQ(file.GetMode(), 'r');
    EXPECT_EQ(file.GetArgumentCount(), 0u);
    EXPECT_EQ(file.GetArgument(0), nullptr);
    EXPECT_TRUE(file.GetPath().IsEmpty() && file.GetData().IsEmpty() &&
                file.GetFilenameVariable().IsEmpty() && file.GetMacFileType().IsEmpty() &&
                file.GetMacFileCreator().IsEmpty());
    CText summary;
    file.GetSummary(summary);
    EXPECT_EQ(Str(summary), "Read: ");
    modeltest::XmlFileWriter writer;
    dom::Element* element = writer.Write(file);
    EXPECT_EQ(ChildNames(element), "ReadFile");
    EXPECT_EQ(ChildNames(FindChildElement(element, "ReadFile")), "Name");
    // Read back, the empty range is the whole file.
    uint16_t status = 1;
    // The status starts at 1, so the 0 checked below must have been stored by the read.
    auto back = modeltest::RoundTripXml(file, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Str(static_cast<TFileQuerySpecification*>(back.get())->GetData()), "%0.$");
}

TEST(FileAction, ElementOfEachMode) {
    struct Case {
        char mode;
        const char* operation;
        const char* rule;
        const char* children;
    };
    // The three write modes share one element and differ only in FileExistsRule, so that attribute
    // is what gives 'w', 'a' or 'e' back on reading. The data becomes Range for a read and Data
    // for a write, and a delete writes its path alone.
    const Case kCases[] = {
        {'r', "ReadFile", "", "Name Range Variable"},
        {'w', "WriteFile", "Overwrite", "Name Data MacFileType MacFileCreator FilenameVariable"},
        {'a', "WriteFile", "Append", "Name Data MacFileType MacFileCreator FilenameVariable"},
        {'e', "WriteFile", "Error", "Name Data MacFileType MacFileCreator FilenameVariable"},
        {'d', "DeleteFile", "", "Name"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        TFileQuerySpecification file;
        FillFile(file, c.mode);
        uint16_t status = 1;
        std::string text;
        auto back = modeltest::RoundTripXml(file, &status, &text);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(status, 0);
        // This holds in each row because IsEqual looks at the members the mode uses. A delete, for
        // example, writes only Name, so its copy has lost the data and the argument and must still
        // be equal.
        EXPECT_TRUE(back->IsEqual(&file)) << text;
        EXPECT_EQ(static_cast<TFileQuerySpecification*>(back.get())->GetMode(), c.mode);
        EXPECT_EQ(modeltest::RunXmllint(text), 0);
        modeltest::XmlFileReader reader;
        ASSERT_TRUE(reader.Parse(text));
        dom::Element* element = reader.ActionElements()[0];
        EXPECT_EQ(ChildNames(element), c.operation);
        dom::Element* operation = FindChildElement(element, c.operation);
        EXPECT_EQ(operation->getAttribute("FileExistsRule"), c.rule);
        EXPECT_EQ(ChildNames(operation), c.children);
    }
    // Optional texts of a write are left out when empty; a range "%0.$" is never written.
    TFileQuerySpecification write;
    write.SetMode('w');
    modeltest::XmlFileWriter writer;
    // Data is not one of the optional texts: it is written even when empty, unlike the Mac type,
    // the creator and the filename variable.
    EXPECT_EQ(ChildNames(FindChildElement(writer.Write(write), "WriteFile")), "Name Data");
    TFileQuerySpecification read;
    read.SetData(T("%0.$"));
    // The list now holds one argument, but its text is empty, so no Variable element is expected.
    read.AddArgument(T(""));
    EXPECT_EQ(ChildNames(FindChildElement(writer.Write(read), "ReadFile")), "Name");
}

// A FileAction element holding the given operation element.
std::unique_ptr<TQuerySpecification> ReadFileElement(
    const std::vector<const char*>& operations, const char* rule,
    const std::vector<std::pair<const char*, const char*>>& children, uint16_t* status) {
    modeltest::XmlFileWriter writer;
    dom::Element* element = writer.document()->createElement("FileAction");
    writer.actions()->appendChild(element);
    element->setAttribute("ID", "f");
    for (const char* name : operations) {
        dom::Element* operation = writer.document()->createElement(name);
        element->appendChild(operation);
        // Null means no attribute at all. A given rule goes on every operation, so in the row with
        // two operations ReadFile carries it as well.
        if (rule != nullptr)
            operation->setAttribute("FileExistsRule", rule);
        for (const auto& [child, text] : children)
            WriteTextElement(writer.document(), operation, child, T(text));
    }
    modeltest::XmlFileReader reader;
    if (!reader.Parse(writer.Text()))
        return nullptr;
    return reader.Read(0, status);
}

TEST(FileAction, ReadingRules) {
    struct Case {
        const char* name;
        std::vector<const char*> operations;
        const char* rule;
        std::vector<std::pair<const char*, const char*>> children;
        uint16_t status;
        char mode;
        const char* data;
        uint32_t arguments;
    };
    // Faulty structure is reported in the status, but the action still comes back. A missing or
    // unknown rule leaves a write at 'w', and letter case counts, so "overwrite" is refused.
    // ReadFile wins over WriteFile even when it stands second. A ReadFile without Range sets the
    // data to "%0.$", whereas with no known operation the mode stays 'r' and the data empty.
    const Case kCases[] = {
        {"read with range",
         {"ReadFile"},
         nullptr,
         {{"Name", "a"}, {"Range", "%1.5"}, {"Variable", "v"}},
         0,
         'r',
         "%1.5",
         1},
        {"read with an empty variable",
         {"ReadFile"},
         nullptr,
         {{"Name", "a"}, {"Variable", ""}},
         0,
         'r',
         "%0.$",
         0},
        {"read comes before write",
         {"WriteFile", "ReadFile"},
         "Append",
         {{"Name", "a"}, {"Data", "d"}},
         0,
         'r',
         "%0.$",
         0},
        {"append", {"WriteFile"}, "Append", {{"Name", "a"}, {"Data", "d"}}, 0, 'a', "d", 0},
        {"rule in another case",
         {"WriteFile"},
         "overwrite",
         {{"Name", "a"}},
         kActionStructureCorrupt,
         'w',
         "",
         0},
        {"rule missing",
         {"WriteFile"},
         nullptr,
         {{"Name", "a"}},
         kActionStructureCorrupt,
         'w',
         "",
         0},
        {"delete", {"DeleteFile"}, nullptr, {{"Name", "a"}, {"Data", "kept out"}}, 0, 'd', "", 0},
        {"no operation",
         {"CopyFile"},
         nullptr,
         {{"Name", "a"}},
         kActionStructureCorrupt,
         'r',
         "",
         0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint16_t status = 0xABCD;
        auto back = ReadFileElement(c.operations, c.rule, c.children, &status);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(status, c.status);
        auto* file = static_cast<TFileQuerySpecification*>(back.get());
        EXPECT_EQ(file->GetMode(), c.mode);
        EXPECT_EQ(Str(file->GetData()), c.data);
        EXPECT_EQ(file->GetArgumentCount(), c.arguments);
    }
}

TEST(FileAction, ChunksKeepEveryArgument) {
    TFileQuerySpecification file;
    FillFile(file, 'r');
    file.AddArgument(T("second"));
    file.AddArgument(T(""));
    modeltest::MemoryChunkFile records;
    ASSERT_EQ(modeltest::WriteRecordFile(file, records), 0);
    // Each non-empty argument has its own vbls chunk, here "contents" and "second". The empty
    // third one leaves no chunk, which is why two arguments come back. The Mac type is stored
    // although the mode is a read, while the element of a read leaves it out.
    EXPECT_EQ(RecordTags(records), "flnm flmd vbls vbls acsg fnvr mctp mccr push expd");
    // The mode is kept as a 32-bit big-endian number with the character in the low byte, so 'r' is
    // stored as 00 00 00 72.
    EXPECT_EQ(GetBigEndian32(RecordChunk(records, "flmd").data()), uint32_t('r'));
    uint16_t status = 1;
    auto back = modeltest::ReadRecordFile(records, &status);
    ASSERT_EQ(status, 0);
    auto* read = static_cast<TFileQuerySpecification*>(back.get());
    ASSERT_EQ(read->GetArgumentCount(), 2u);
    EXPECT_EQ(Str(*read->GetArgument(1)), "second");
    EXPECT_EQ(Str(read->GetMacFileType()), "TEXT");
    // The element writes only the first argument.
    std::string text;
    auto fromXml = modeltest::RoundTripXml(*read, &status, &text);
    EXPECT_EQ(static_cast<TFileQuerySpecification*>(fromXml.get())->GetArgumentCount(), 1u);

    // The mode comes from the low byte of the stored number.
    modeltest::MemoryChunkFile old;
    // The number is 0x12345664, whose low byte 0x64 is 'd'; the higher bytes must be ignored. The
    // chunks stand in the opposite order to the one the writer uses, and the path bytes include
    // the closing NUL, which must not become part of the text.
    MakeRecordFile(old, kKindFile, "old",
                   {{KindFromString("flmd"), CountedBytes(0x1234'5600 | 'd', {})},
                    {KindFromString("flnm"), Bytes(std::string("x.txt", 6))}});
    auto oldBack = modeltest::ReadRecordFile(old, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(static_cast<TFileQuerySpecification*>(oldBack.get())->GetMode(), 'd');
    EXPECT_EQ(Str(static_cast<TFileQuerySpecification*>(oldBack.get())->GetPath()), "x.txt");
    EXPECT_EQ(file.ReadChunk(nullptr, 0, 0, 0), kActionNoFile);
}

TEST(FileAction, ComparisonDependsOnTheMode) {
    struct Case {
        char mode;
        void (*change)(TFileQuerySpecification&);
        bool equal;
    };
    // A read compares the data and the arguments but not the Mac type. The write modes compare the
    // Mac type and the filename variable but not the arguments, and a delete compares the path but
    // not the data. The mode itself counts too, so an overwrite differs from an append with the
    // same texts.
    const Case kCases[] = {
        {'d', [](TFileQuerySpecification& f) { f.SetData(T("other")); }, true},
        {'d', [](TFileQuerySpecification& f) { f.SetPath(T("OTHER")); }, false},
        {'r', [](TFileQuerySpecification& f) { f.SetData(T("%2.3")); }, false},
        {'r', [](TFileQuerySpecification& f) { f.AddArgument(T("more")); }, false},
        {'r', [](TFileQuerySpecification& f) { f.SetMacFileType(T("BINA")); }, true},
        {'w', [](TFileQuerySpecification& f) { f.SetMacFileType(T("BINA")); }, false},
        {'a', [](TFileQuerySpecification& f) { f.SetFilenameVariable(T("x")); }, false},
        {'e', [](TFileQuerySpecification& f) { f.AddArgument(T("more")); }, true},
        {'w', [](TFileQuerySpecification& f) { f.SetMode('a'); }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        TFileQuerySpecification file;
        FillFile(file, c.mode);
        TFileQuerySpecification changed;
        file.Clone(&changed);
        // Equality before the change shows that a later difference comes from the change alone.
        // The target has to start without arguments, because Clone adds to those it finds.
        EXPECT_TRUE(changed.IsEqual(&file));
        c.change(changed);
        EXPECT_EQ(changed.IsEqual(&file), c.equal);
    }
}

TEST(FileAction, PropertyWalkFollowsTheMode) {
    struct Case {
        char mode;
        const char* walk;
        const char* summary;
    };
    // Each entry of a walk is a property id and an index. 214 is offered to reads, while 212, 213
    // and 215 belong to the write modes. A mode that is not known, such as 'x', walks like a read
    // and has no word in its summary.
    const Case kCases[] = {
        {'r', "210:0 211:0 214:0", "Read: p"},
        {'w', "210:0 211:0 212:0 213:0 215:0", "Overwrite: p"},
        {'a', "210:0 211:0 212:0 213:0 215:0", "Append: p"},
        {'e', "210:0 211:0 212:0 213:0 215:0", "Edit: p"},
        {'d', "210:0", "Delete: p"},
        {'x', "210:0 211:0 214:0", ": p"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        TFileQuerySpecification file;
        file.SetMode(c.mode);
        file.SetPath(T("p"));
        int32_t ending = 0;
        EXPECT_EQ(OwnProperties(file, &ending), c.walk);
        EXPECT_EQ(ending, TQuerySpecification::kPropertyEnd);
        CText summary;
        file.GetSummary(summary);
        EXPECT_EQ(Str(summary), c.summary);
    }
    // 216 lies just past 215, the highest id these walks offer, so it is answered as not belonging
    // to this action.
    int32_t id = 216, index = 0;
    TFileQuerySpecification file;
    EXPECT_EQ(file.NextPropertyId(id, index), TQuerySpecification::kPropertyNotMine);
}

// Property 214 at index 0 stands for the first argument. Getting it while there is no argument
// leaves the caller's text as it was. The first set appends an argument and the next one replaces
// it, so the count stays at 1. In write mode neither call has an effect.
TEST(FileAction, VariablePropertyBelongsToReads) {
    TFileQuerySpecification file;
    CText text("unchanged");
    file.GetPropertyText(text, 214, 0);
    EXPECT_EQ(Str(text), "unchanged");
    file.SetPropertyText(T("first"), 214, 0);
    ASSERT_EQ(file.GetArgumentCount(), 1u);
    file.SetPropertyText(T("renamed"), 214, 0);
    ASSERT_EQ(file.GetArgumentCount(), 1u);
    file.GetPropertyText(text, 214, 0);
    EXPECT_EQ(Str(text), "renamed");

    file.SetMode('w');
    text.AssignString("unchanged");
    file.GetPropertyText(text, 214, 0);
    EXPECT_EQ(Str(text), "unchanged");
    file.SetPropertyText(T("ignored"), 214, 0);
    EXPECT_EQ(Str(*file.GetArgument(0)), "renamed");
    // Every member keeps its value whatever the mode.
    file.SetPropertyText(T("BINA"), 212, 0);
    file.SetMode('r');
    EXPECT_EQ(Str(file.GetMacFileType()), "BINA");
    // Validity does not depend on the mode: 215 is accepted here although the walk of a read
    // leaves it out.
    EXPECT_TRUE(file.IsValidPropertyId(215, 0));
    EXPECT_FALSE(file.IsValidPropertyId(216, 0));
}

TEST(FileAction, RunsWithoutADataSource) {
    TFileQuerySpecification file;
    modeltest::TestRequest request;
    EXPECT_TRUE(file.MatchesDataSource(nullptr, &request));
    modeltest::TestDataSource source;
    EXPECT_FALSE(file.MatchesDataSource(&source, &request));
    EXPECT_EQ(file.CreateDataSource(&request), nullptr);
    // A Clone appends the arguments after the target's own.
    TFileQuerySpecification target;
    target.AddArgument(T("own"));
    file.AddArgument(T("copied"));
    file.Clone(&target);
    ASSERT_EQ(target.GetArgumentCount(), 2u);
    EXPECT_EQ(Str(*target.GetArgument(1)), "copied");
}

}  // namespace
}  // namespace file_action_test
