// The Assign action: the assignment tags composed when its element is read, its element, its
// 'agit' chunk, property walk, summary and comparison.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/model/control_flow_support.h"

namespace assign_action_test {
namespace {

using namespace controlflowtest;

// Adds one item and returns it. Text fields other than the value go through StoreFixedField, which
// cuts them to the size of their array, while the value is a CText of free length. The defaults
// describe a plain assignment; the last four arguments count in comparisons only for cookies.
TAssignItem* AddItem(TAssignSpecification& spec, const char* name, const char* value,
                     const char* scope, const char* expiry = "", const char* path = "",
                     const char* domain = "", int32_t secure = 0) {
    auto* item = new TAssignItem;
    StoreFixedField(item->name, TAssignItem::kNameSize, T(name));
    item->value.AssignString(value);
    StoreFixedField(item->scope, TAssignItem::kScopeSize, T(scope));
    StoreFixedField(item->expiry, TAssignItem::kExpirySize, T(expiry));
    StoreFixedField(item->path, TAssignItem::kPathSize, T(path));
    StoreFixedField(item->domain, TAssignItem::kDomainSize, T(domain));
    item->secure = secure;
    spec.AssignItems()->AppendItem(item);
    return item;
}

struct Child {
    const char* name;
    std::string text;
};

// Describes one child of the action element for ReadAssign. A false secure leaves the attribute
// out instead of writing a false value.
struct Element {
    const char* name;  // "AssignItem" or "Cookie"
    std::vector<Child> children;
    bool secure = false;
};

// Reads an AssignAction element made of the given children.
std::unique_ptr<TAssignSpecification> ReadAssign(const std::vector<Element>& elements,
                                                 uint16_t* status = nullptr) {
    // Takes the whole way through a file: builds the elements, serializes them, parses the text
    // and reads the first action into a new object. The assignment tags are composed during that
    // read, so items added directly with AddItem do not get them here.
    modeltest::XmlFileWriter writer;
    dom::Document* document = writer.document();
    dom::Element* action = document->createElement("AssignAction");
    writer.actions()->appendChild(action);
    action->setAttribute("ID", "set");
    for (const Element& e : elements) {
        dom::Element* child = document->createElement(e.name);
        action->appendChild(child);
        if (e.secure)
            child->setAttribute("Secure", "True");
        // WriteTextElement takes care of quotes, tags and line ends, so cases can give their
        // values unescaped.
        for (const Child& c : e.children)
            WriteTextElement(document, child, c.name, MakeText(c.text));
    }
    modeltest::XmlFileReader reader;
    EXPECT_TRUE(reader.Parse(writer.Text()));
    auto spec = std::make_unique<TAssignSpecification>();
    const uint16_t result = reader.ReadInto(*spec, 0);
    // Handed out only on request, so callers that leave the argument out are not told about a
    // failed read.
    if (status != nullptr)
        *status = result;
    return spec;
}

// For this action the results output is the list of tags composed from its items.
std::string Results(TQuerySpecification& spec) {
    CText out;
    spec.GetResultsOutput(out);
    return Str(out);
}

// The scope "Default" gives the short form with name and value only. Any other scope, also an
// empty one, gives the form with SCOPE, NAME and VALUE. "Local" in any case turns into "Request",
// and a single quote in a value becomes <@SQ> so that it cannot end the quoted string.
TEST(AssignAction, ReadingComposesTheAssignmentTags) {
    // The expiry is given in minutes and the tag counts in seconds, so the "30" of the cookie case
    // becomes 30 * 60 = 1800.
    const std::string expires =
        " EXPIRES=\"<@TOGMT <@SECSTOTS <@CALC EXPR=\"<@TSTOSECS "
        "<@CURRENTTIMESTAMP>>+1800\" >> FORMAT=datetime:http>\"";
    // Domain and path are 256-byte fields, so 255 characters are the longest that fit beside the
    // NUL. The path reaches that length with its slash and 254 letters.
    const std::string longDomain(255, 'd');
    const std::string longPath = "/" + std::string(254, 'p');
    // Without an expiry or a domain a cookie's tag leaves that part out, but PATH and SECURE are
    // written even when the path is empty and the cookie is not secure.
    struct Case {
        const char* name;
        Element element;
        std::string tags;
    };
    const Case kCases[] = {
        {"default scope",
         {"AssignItem", {{"Name", "x"}, {"Value", "1"}, {"Scope", "Default"}}},
         "<@ASSIGN 'x' '1'>"},
        {"empty scope",
         {"AssignItem", {{"Name", "x"}, {"Value", "1"}}},
         "<@ASSIGN SCOPE= NAME='x' VALUE='1'>"},
        {"other scope",
         {"AssignItem", {{"Name", "x"}, {"Value", "1"}, {"Scope", "user"}}},
         "<@ASSIGN SCOPE=user NAME='x' VALUE='1'>"},
        {"local becomes request",
         {"AssignItem", {{"Name", "x"}, {"Value", "1"}, {"Scope", "lOcAl"}}},
         "<@ASSIGN SCOPE=Request NAME='x' VALUE='1'>"},
        {"quotes in a value",
         {"AssignItem", {{"Name", "x"}, {"Value", "it's"}, {"Scope", "Default"}}},
         "<@ASSIGN 'x' 'it<@SQ>s'>"},
        {"tags in a value",
         {"AssignItem", {{"Name", "x"}, {"Value", "<@VAR y>"}, {"Scope", "Default"}}},
         "<@ASSIGN 'x' '<@VAR y>'>"},
        {"empty name composes nothing", {"AssignItem", {{"Value", "1"}, {"Scope", "user"}}}, ""},
        {"cookie with everything",
         {"Cookie",
          {{"Name", "c"}, {"Value", "v"}, {"Expiry", "30"}, {"Path", "/"}, {"Domain", "a.org"}},
          true},
         "<@ASSIGN SCOPE=Cookie NAME='c' VALUE='v' " + expires +
             " DOMAIN=\"a.org\"  PATH=\"/\"  SECURE=\"yes\" >"},
        {"cookie without domain or path",
         {"Cookie", {{"Name", "c"}, {"Value", "v"}}},
         "<@ASSIGN SCOPE=Cookie NAME='c' VALUE='v'  PATH=\"\"  SECURE=\"no\" >"},
        {"cookie with the longest domain and path",
         {"Cookie", {{"Name", "c"}, {"Value", "v"}, {"Path", longPath}, {"Domain", longDomain}}},
         "<@ASSIGN SCOPE=Cookie NAME='c' VALUE='v'  DOMAIN=\"" + longDomain + "\"  PATH=\"" +
             longPath + "\"  SECURE=\"no\" >"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint16_t status = 1;
        auto spec = ReadAssign({c.element}, &status);
        EXPECT_EQ(status, 0);
        // The item is kept even when its name is empty and it composes no tag.
        EXPECT_EQ(spec->AssignItems()->GetCount(), 1u);
        EXPECT_EQ(Results(*spec), c.tags);
    }
}

// An element that is neither AssignItem nor Cookie is skipped and leaves no gap, so the cookie is
// item 1. Fixed fields lose what does not fit beside their NUL: 300 characters of a name become
// 255, and 200 of a scope or an expiry become 127.
TEST(AssignAction, ReadsItemsInOrderAndKeepsFieldsInTheirSize) {
    const std::string longName(300, 'n');
    auto spec = ReadAssign({
        {"AssignItem", {{"Name", longName}, {"Value", "a\r\nb"}, {"Scope", std::string(200, 's')}}},
        {"Other", {{"Name", "skipped"}}},
        {"Cookie", {{"Name", "c"}, {"Expiry", std::string(200, '9')}}, false},
    });
    TAssignItemArray& items = *spec->AssignItems();
    ASSERT_EQ(items.GetCount(), 2u);
    EXPECT_EQ(std::string(items.GetItem(0)->name), longName.substr(0, 255));
    EXPECT_EQ(std::string(items.GetItem(0)->scope), std::string(127, 's'));
    EXPECT_EQ(Str(items.GetItem(0)->value), "a\r\nb");
    // The cookie was given no Scope child. Its scope comes from the name of its element.
    EXPECT_STREQ(items.GetItem(1)->scope, "Cookie");
    EXPECT_EQ(std::string(items.GetItem(1)->expiry), std::string(127, '9'));
    EXPECT_EQ(items.GetItem(1)->secure, 0);
}

// The composed tags can be made again from the items, so they are left out of the file even though
// they sit in the results output in memory.
TEST(AssignAction, WritesOnlyTheItems) {
    auto spec = ReadAssign({
        {"AssignItem", {{"Name", "x"}, {"Value", "1"}, {"Scope", "user"}}},
        {"AssignItem", {{"Name", "y"}, {"Value", "a\r\nb"}, {"Scope", ""}}},
        {"Cookie", {{"Name", "c"}, {"Value", "v"}, {"Expiry", "5"}}, true},
    });
    // Makes sure there are tags to leave out, since the searches below would otherwise succeed for
    // an action that never had any.
    ASSERT_FALSE(Results(*spec).empty());
    uint16_t status = 1;
    std::string text;
    auto back = modeltest::RoundTripXml(*spec, &status, &text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(status, 0);
    // The composed tags never reach the file, and the action keeps them.
    EXPECT_EQ(text.find("ResultsOutput"), std::string::npos) << text;
    EXPECT_EQ(text.find("<Output "), std::string::npos) << text;
    EXPECT_FALSE(Results(*spec).empty());
    EXPECT_TRUE(back->IsEqual(spec.get()));
    EXPECT_EQ(modeltest::RunXmllint(text), 0);
    EXPECT_NE(text.find("<Cookie Secure=\"True\">"), std::string::npos) << text;
    // An empty field of a cookie is still written, as an empty element.
    EXPECT_NE(text.find("<Domain />"), std::string::npos) << text;

    // "Default" in any case is written as an empty scope, which reads back as empty and then
    // composes the tag of a named scope.
    TAssignSpecification chosen;
    // Scopes are compared without regard to case, so this spelling counts as "Default" as well.
    AddItem(chosen, "x", "1", "dEfAuLt");
    auto reread = modeltest::RoundTripXml(chosen, &status, &text);
    EXPECT_NE(text.find("<Scope />"), std::string::npos) << text;
    // The reader returns the base type. The cast holds because an AssignAction element creates
    // this class.
    auto* read = static_cast<TAssignSpecification*>(reread.get());
    EXPECT_STREQ(read->AssignItems()->GetItem(0)->scope, "");
    EXPECT_EQ(Results(*reread), "<@ASSIGN SCOPE= NAME='x' VALUE='1'>");
}

// An item is a 4-byte value length, the value, the fixed fields and a 4-byte secure word, behind a
// count for the whole chunk. Only the value varies in size, so the place of everything after it
// depends on the stored length.
TEST(AssignAction, ItemChunk) {
    TAssignSpecification spec;
    AddItem(spec, "x", "line1\r\nline2", "user");
    AddItem(spec, "c", "", "Cookie", "10", "/", "a.org", 1);
    modeltest::MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(spec, file), 0);
    EXPECT_EQ(RecordTags(file), "agit push expd");
    const std::vector<uint8_t> chunk = RecordChunk(file, "agit");
    // Adds up to 1032 bytes for an item with an empty value.
    const uint32_t itemBytes = 4 + 256 + 128 + 128 + 256 + 256 + 4;
    // The value is stored with bare CR line ends.
    ASSERT_EQ(chunk.size(), 4 + (itemBytes + 11) + itemBytes);
    EXPECT_EQ(GetBigEndian32(chunk.data()), 2u);
    EXPECT_EQ(GetBigEndian32(chunk.data() + 4), 11u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data()) + 8, 11), "line1\rline2");
    // The second item starts after the count and the first item, at 4 + 1032 + 11 = 1047. Its
    // value is empty, so its name follows the length word directly.
    const uint8_t* second = chunk.data() + 4 + itemBytes + 11;
    EXPECT_EQ(GetBigEndian32(second), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(second + 4), "c");
    EXPECT_STREQ(reinterpret_cast<const char*>(second + 4 + 256 + 128 + 128 + 256), "a.org");
    // The secure word is the last one of the item.
    EXPECT_EQ(GetBigEndian32(second + itemBytes - 4), 1u);

    // Read back, CR LF line ends come back as they were: they do not grow with each save.
    uint16_t status = 1;
    auto back = modeltest::ReadRecordFile(file, &status);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(back->IsEqual(&spec));
    // A second save and load would reveal a conversion that adds a line end character on each
    // pass.
    modeltest::MemoryChunkFile again;
    ASSERT_EQ(modeltest::WriteRecordFile(*back, again), 0);
    auto twice = modeltest::ReadRecordFile(again, &status);
    EXPECT_TRUE(twice->IsEqual(&spec));

    // A value with bare CR line ends from an older file comes back with CR LF.
    std::vector<uint8_t> item = CountedBytes(3, Bytes("a\rb"));
    item.resize(item.size() + 1024 + 4, 0);
    item[7] = 'n';
    modeltest::MemoryChunkFile old;
    MakeRecordFile(old, kKindAssign, "old", {{KindFromString("agit"), CountedBytes(1, item)}});
    auto oldBack = modeltest::ReadRecordFile(old, &status);
    ASSERT_EQ(status, 0);
    auto* read = static_cast<TAssignSpecification*>(oldBack.get());
    ASSERT_EQ(read->AssignItems()->GetCount(), 1u);
    EXPECT_EQ(Str(read->AssignItems()->GetItem(0)->value), "a\r\nb");
    EXPECT_STREQ(read->AssignItems()->GetItem(0)->name, "n");
}

// Items read completely before the data runs out are kept, although the read as a whole fails.
// This differs from the assignment list of the base record, which is left empty in that case.
TEST(AssignAction, DamagedItemChunksAreReadWithinTheirSize) {
    std::vector<uint8_t> whole = CountedBytes(1, Bytes("v"));
    whole.resize(whole.size() + 1024, 'f');  // fixed fields without NUL
    whole.resize(whole.size() + 4, 0);
    // Cutting 10 bytes removes the secure word and the end of the last field, so that item is not
    // kept. A count of 0x80000000 is negative as a signed number and reads as no items with status
    // 0. Three bytes are too few even for the count.
    struct Case {
        const char* name;
        std::vector<uint8_t> chunk;
        uint16_t status;
        uint32_t items;
    };
    const Case kCases[] = {
        {"one whole item", CountedBytes(1, whole), 0, 1},
        {"more items counted than stored", CountedBytes(3, whole), kActionFileFailed, 1},
        {"a value longer than the chunk", CountedBytes(1, CountedBytes(0x7FFFFFF0, {})),
         kActionFileFailed, 0},
        {"fixed fields cut short",
         CountedBytes(1, std::vector<uint8_t>(whole.begin(), whole.end() - 10)), kActionFileFailed,
         0},
        {"a negative count", CountedBytes(0x80000000, whole), 0, 0},
        {"too short for the count", {0, 0, 1}, kActionFileFailed, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        modeltest::MemoryChunkFile file;
        MakeRecordFile(file, kKindAssign, "old", {{KindFromString("agit"), c.chunk}});
        uint16_t status = 0xABCD;
        auto back = modeltest::ReadRecordFile(file, &status);
        EXPECT_EQ(status, c.status);
        auto* read = static_cast<TAssignSpecification*>(back.get());
        ASSERT_EQ(read->AssignItems()->GetCount(), c.items);
        if (c.items > 0) {
            const TAssignItem* item = read->AssignItems()->GetItem(0);
            // The stored fields are full to the last byte with no NUL. Reading gives up the last
            // character for the terminator, so 255 of the 256 remain and no field runs on into the
            // next.
            EXPECT_EQ(std::string(item->name), std::string(255, 'f'));
            EXPECT_EQ(std::string(item->domain), std::string(255, 'f'));
            EXPECT_EQ(Str(item->value), "v");
        }
    }
}

// The walk lists pairs of property id and index. The base properties come first with index 0, then
// scope (200), name (201) and value (202) for each item in turn, with items counted from 1. Id 3
// is not part of the walk.
TEST(AssignAction, PropertyWalkSkipsTheComposedTags) {
    TAssignSpecification spec;
    int32_t ending = 0;
    EXPECT_EQ(OwnProperties(spec, &ending, true), "1:0 2:0 4:0 5:0");
    EXPECT_EQ(ending, TQuerySpecification::kPropertyEnd);
    AddItem(spec, "x", "1", "user");
    AddItem(spec, "y", "2", "");
    EXPECT_EQ(OwnProperties(spec, &ending, true),
              "1:0 2:0 4:0 5:0 200:1 201:1 202:1 200:2 201:2 202:2");
    EXPECT_EQ(ending, TQuerySpecification::kPropertyEnd);
    // There are two items, so index 3 is past the last one and the walk ends there instead of
    // going on to the value.
    int32_t id = 201, index = 3;
    EXPECT_EQ(spec.NextPropertyId(id, index), TQuerySpecification::kPropertyEnd);

    CText text;
    spec.GetPropertyText(text, 200, 1);
    EXPECT_EQ(Str(text), "user");
    spec.GetPropertyText(text, 202, 2);
    EXPECT_EQ(Str(text), "2");
    // An index without an item must clear the text, or the caller would show what the last
    // property left in it.
    text.AssignString("stale");
    EXPECT_EQ(spec.GetPropertyText(text, 201, 3), 0);
    EXPECT_EQ(Str(text), "");
    // A name keeps the whole of its field; a scope keeps 127 characters.
    const std::string longName(200, 'n');
    // Longer than a scope could hold, which shows that the name is limited by its own field and
    // not by the smaller one.
    spec.SetPropertyText(MakeText(longName), 201, 1);
    spec.GetPropertyText(text, 201, 1);
    EXPECT_EQ(Str(text), longName);
    spec.SetPropertyText(MakeText(std::string(300, 'n')), 201, 1);
    spec.GetPropertyText(text, 201, 1);
    EXPECT_EQ(Str(text), std::string(255, 'n'));
    spec.SetPropertyText(MakeText(std::string(200, 's')), 200, 2);
    spec.GetPropertyText(text, 200, 2);
    EXPECT_EQ(Str(text), std::string(127, 's'));
    spec.SetPropertyText(T("new"), 202, 9);  // no such item: nothing happens
    EXPECT_EQ(spec.AssignItems()->GetCount(), 2u);

    // Find and replace reaches a name longer than a scope field.
    modeltest::SubstringSearchEngine engine("nnn", "m");
    spec.SetSearchEngine(&engine);
    CActionMatch match;
    // A result of 0 means that a match was found. The scope "user" comes before this name in the
    // walk but does not contain the text.
    ASSERT_EQ(spec.FindInProperties(match, 0, 0, 0), 0);
    EXPECT_EQ(match.GetPropertyId(), 201);
    spec.ReplaceInProperties(match);
    spec.GetPropertyText(text, 201, 1);
    EXPECT_EQ(Str(text), std::string(85, 'm'));
}

// The summary shows an empty scope as "Default", keeps the spelling of any other scope, and leaves
// tags in a value as they are.
TEST(AssignAction, SummaryCloneAndCompare) {
    TAssignSpecification spec;
    AddItem(spec, "x", "1", "user");
    AddItem(spec, "y", "<@VAR z>", "");
    AddItem(spec, "c", "v", "COOKIE", "5", "/", "a.org", 1);
    CText summary;
    spec.GetSummary(summary);
    EXPECT_EQ(Str(summary), "user$x=1; Default$y=<@VAR z>; COOKIE$c=v");
    CText prefix, suffix;
    spec.GetTraceLabel(prefix, suffix);
    EXPECT_EQ(Str(prefix), "[Assign Action] ");

    // Clone makes a new object when given null, which the caller then owns. Further down it copies
    // into an existing object instead.
    std::unique_ptr<TQuerySpecification> copy(spec.Clone(nullptr));
    EXPECT_TRUE(copy->IsEqual(&spec));
    // Each change is made to a fresh copy, so the cases do not affect one another. Names and
    // values must match exactly, including case and trailing blanks. Expiry, domain and secure
    // count only for a cookie, and the scope "COOKIE" of item 2 shows that cookies are recognised
    // in any case.
    struct Change {
        const char* name;
        uint32_t item;
        void (*apply)(TAssignItem&);
        bool equal;
    };
    const Change kChanges[] = {
        {"value case", 0, [](TAssignItem& i) { i.value.AssignString("1 "); }, false},
        {"name", 0, [](TAssignItem& i) { std::strcpy(i.name, "X"); }, false},
        {"expiry of an assignment", 0, [](TAssignItem& i) { std::strcpy(i.expiry, "9"); }, true},
        {"expiry of a cookie", 2, [](TAssignItem& i) { std::strcpy(i.expiry, "9"); }, false},
        {"domain of a cookie", 2, [](TAssignItem& i) { std::strcpy(i.domain, "b.org"); }, false},
        {"secure of a cookie", 2, [](TAssignItem& i) { i.secure = 0; }, false},
        {"secure of an assignment", 1, [](TAssignItem& i) { i.secure = 1; }, true},
    };
    for (const Change& c : kChanges) {
        SCOPED_TRACE(c.name);
        TAssignSpecification changed;
        spec.Clone(&changed);
        c.apply(*changed.AssignItems()->GetItem(c.item));
        EXPECT_EQ(changed.IsEqual(&spec), c.equal);
    }
    // Its only item equals the first item of the other action, so a comparison that walked just
    // its own items would call the two equal.
    TAssignSpecification shorter;
    AddItem(shorter, "x", "1", "user");
    EXPECT_FALSE(shorter.IsEqual(&spec));
}

}  // namespace
}  // namespace assign_action_test
