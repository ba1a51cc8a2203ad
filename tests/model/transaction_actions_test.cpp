#include "model/transaction_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/action_status.h"
#include "tests/model/database_action_support.h"

namespace transaction_actions_test {
namespace {

using namespace dbtest;
using modeltest::MemoryChunkFile;
using modeltest::Str;
using modeltest::T;

// Wraps one action element in the smallest document used here and returns the action at index 0.
// If the text does not parse, the test is marked as failed, the result is null and status keeps
// the caller's value, so callers must check the pointer before using it.
std::unique_ptr<TQuerySpecification> ReadElement(const std::string& element, uint16_t* status) {
    modeltest::XmlFileReader reader;
    if (!reader.Parse(modeltest::kDeclaration + "<ZAF><Actions>" + element +
                      "</Actions><DataSources/><Outputs/></ZAF>")) {
        ADD_FAILURE() << element;
        return nullptr;
    }
    return reader.Read(0, status);
}

TEST(TransactionActions, NewBeginTransaction) {
    TTransOpenSpecification begin;
    begin.SetName(T("Begin"));
    UseOdbc(begin);
    EXPECT_EQ(begin.GetKind(), kKindBeginTransaction);
    EXPECT_EQ(begin.GetIsolationLevel(), 2);
    EXPECT_EQ(begin.GetRollbackOnError(), 1);
    CText prefix;
    // Starts non-empty so that the check below proves GetTraceLabel clears the suffix; an
    // untouched "x" would fail.
    CText suffix("x");
    begin.GetTraceLabel(prefix, suffix);
    EXPECT_TRUE(suffix.IsEmpty());

    begin.SetComments(T("note"));
    WrittenElement written;
    WriteAlone(begin, written);
    ASSERT_NE(written.element, nullptr);
    EXPECT_EQ(written.element->getTagName(), "BeginTransactionAction");
    // The data-source and common parts come first, then Isolation.
    EXPECT_EQ(ChildNames(written.element), (std::vector<std::string>{"Comments", "Isolation"}));
    EXPECT_EQ(written.element->getAttribute("DSID"), "sales");
    EXPECT_NE(written.text.find("<Isolation>Exclusive</Isolation>"), std::string::npos);
    EXPECT_EQ(modeltest::RunXmllint(written.text), 0);

    uint16_t status = 0xFFFF;
    auto back = modeltest::RoundTripXml(begin, &status);
    EXPECT_EQ(status, kActionOk);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsEqual(&begin));
}

// Levels 1 and 2 have names and survive XML. Others, here 3 and 0, are summarised as "Error" and
// written without an Isolation element, so the reader falls back to the starting level: 3 goes out
// and 2 comes back, still with kActionOk.
TEST(TransactionActions, IsolationLevels) {
    struct Case {
        int32_t isolation;
        const char* summary;
        const char* written;  // null: no Isolation element
        int32_t readBack;
    };
    const Case cases[] = {
        {1, "Uncommitted", "Uncommitted", 1},
        {2, "Exclusive", "Exclusive", 2},
        {3, "Error", nullptr, 2},
        {0, "Error", nullptr, 2},
    };
    for (const Case& c : cases) {
        TTransOpenSpecification begin;
        begin.SetIsolationLevel(c.isolation);
        CText summary;
        begin.GetSummary(summary);
        EXPECT_EQ(Str(summary), c.summary);
        WrittenElement written;
        WriteAlone(begin, written);
        const dom::Element* isolation = FindChildElement(written.element, "Isolation");
        if (c.written == nullptr) {
            EXPECT_EQ(isolation, nullptr) << c.isolation;
        } else {
            CText text;
            ReadElementText(isolation, text);
            EXPECT_EQ(Str(text), c.written);
        }
        uint16_t status = 0xFFFF;
        auto back = modeltest::RoundTripXml(begin, &status);
        EXPECT_EQ(status, kActionOk);
        EXPECT_EQ(static_cast<TTransOpenSpecification*>(back.get())->GetIsolationLevel(),
                  c.readBack);
    }
}

// Names are matched without regard to case, and a missing element leaves the starting value with
// kActionOk. An unknown name reports kActionStructureCorrupt but still yields an object holding
// its starting value: "Serializable" gives level 2 and "Abort" gives end type 1.
TEST(TransactionActions, ReadingNamesOfIsolationAndEndType) {
    struct Case {
        std::string element;
        uint16_t status;
        int32_t value;
    };
    const Case cases[] = {
        {"<BeginTransactionAction ID=\"b\"/>", kActionOk, 2},
        {"<BeginTransactionAction ID=\"b\"><Isolation>uncommitted</Isolation>"
         "</BeginTransactionAction>",
         kActionOk, 1},
        {"<BeginTransactionAction ID=\"b\"><Isolation>EXCLUSIVE</Isolation>"
         "</BeginTransactionAction>",
         kActionOk, 2},
        {"<BeginTransactionAction ID=\"b\"><Isolation>Serializable</Isolation>"
         "</BeginTransactionAction>",
         kActionStructureCorrupt, 2},
        {"<EndTransactionAction ID=\"e\"/>", kActionOk, 1},
        {"<EndTransactionAction ID=\"e\"><EndType>rollback</EndType></EndTransactionAction>",
         kActionOk, 2},
        {"<EndTransactionAction ID=\"e\"><EndType>COMMIT</EndType></EndTransactionAction>",
         kActionOk, 1},
        {"<EndTransactionAction ID=\"e\"><EndType>Abort</EndType><Comments>c</Comments>"
         "</EndTransactionAction>",
         kActionStructureCorrupt, 1},
    };
    for (const Case& c : cases) {
        uint16_t status = 0xAAAA;
        auto back = ReadElement(c.element, &status);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(status, c.status) << c.element;
        // The element name decides the type created, so the value column means an isolation level
        // for a begin action and an end type for an end action.
        if (auto* begin = dynamic_cast<TTransOpenSpecification*>(back.get())) {
            EXPECT_EQ(begin->GetIsolationLevel(), c.value) << c.element;
            EXPECT_EQ(begin->GetRollbackOnError(), 1);
        } else {
            auto* end = dynamic_cast<TTransCloseSpecification*>(back.get());
            ASSERT_NE(end, nullptr);
            EXPECT_EQ(end->GetEndType(), c.value) << c.element;
            CText comments;
            end->GetComments(comments);
            // The "Abort" case carries a comment "c" after its bad EndType, yet none is expected
            // here: the common part is not taken over once the end type is rejected.
            EXPECT_TRUE(comments.IsEmpty());
        }
    }
}

// The roll-back switch lives in the chunk form only.
TEST(TransactionActions, RollbackOnErrorSurvivesOnlyInChunks) {
    modeltest::TestDataAccess access;
    TTransOpenSpecification begin;
    UseOdbc(begin);
    // Both settings differ from those of a new object, 2 and 1, so a value lost on the way cannot
    // pass for one that was kept.
    begin.SetIsolationLevel(1);
    begin.SetRollbackOnError(0);

    uint16_t status = 0xFFFF;
    auto fromChunks = modeltest::RoundTripRecord(begin, &status);
    ASSERT_NE(fromChunks, nullptr);
    EXPECT_EQ(status, kActionOk);
    EXPECT_TRUE(fromChunks->IsEqual(&begin));
    auto* open = static_cast<TTransOpenSpecification*>(fromChunks.get());
    EXPECT_EQ(open->GetRollbackOnError(), 0);
    EXPECT_EQ(open->GetIsolationLevel(), 1);

    MemoryChunkFile file;
    ASSERT_EQ(modeltest::WriteRecordFile(begin, file), kActionOk);
    const std::vector<std::string> tags = SectionTags(file);
    // Stops the test before the indexing below if fewer than two sections were written. The
    // action's own chunks must lead the record, level first and switch second.
    ASSERT_GE(tags.size(), 2u);
    EXPECT_EQ(tags[0], "ilvl");
    EXPECT_EQ(tags[1], "rber");
    EXPECT_EQ(ChunkBytes(file, "rber"), BigEndian(0));

    // XML has no place for the switch, so the 0 comes back as 1. That one difference is enough for
    // IsEqual to report false.
    auto fromXml = modeltest::RoundTripXml(begin, &status);
    ASSERT_NE(fromXml, nullptr);
    EXPECT_EQ(status, kActionOk);
    EXPECT_EQ(static_cast<TTransOpenSpecification*>(fromXml.get())->GetRollbackOnError(), 1);
    EXPECT_FALSE(fromXml->IsEqual(&begin));
}

TEST(TransactionActions, EndTransaction) {
    modeltest::TestDataAccess access;
    TTransCloseSpecification end;
    UseOdbc(end);
    EXPECT_EQ(end.GetKind(), kKindEndTransaction);
    EXPECT_TRUE(end.IsCommit());
    CText prefix;
    CText suffix;
    end.GetTraceLabel(prefix, suffix);
    EXPECT_EQ(Str(suffix), " with commit ");
    end.SetEndType(2);
    // The same suffix object is passed again, so the exact match also shows that the label
    // replaces earlier text instead of being appended to it.
    end.GetTraceLabel(prefix, suffix);
    EXPECT_EQ(Str(suffix), " with rollback ");

    struct Summary {
        int32_t endType;
        const char* summary;
        const char* written;
    };
    // An unknown end type is handled differently from an unknown isolation level: 7 is summarised
    // as "Error" but still written, as "Commit".
    const Summary summaries[] = {
        {1, "Commit", "Commit"}, {2, "Rollback", "Rollback"}, {7, "Error", "Commit"}};
    for (const Summary& s : summaries) {
        end.SetEndType(s.endType);
        CText summary;
        end.GetSummary(summary);
        EXPECT_EQ(Str(summary), s.summary);
        WrittenElement written;
        WriteAlone(end, written);
        // EndType and the common part only: no data-source attributes or elements.
        EXPECT_EQ(written.element->getAttributeNode("DSID"), nullptr);
        EXPECT_FALSE(written.writer.dataSources()->hasChildNodes());
        CText text;
        ReadElementText(FindChildElement(written.element, "EndType"), text);
        EXPECT_EQ(Str(text), s.written);
    }

    // The loop left 7 in the object. Rollback is chosen because it differs from the starting value
    // 1, so reading it back proves that EndType was used.
    end.SetEndType(2);
    uint16_t status = 0xFFFF;
    auto fromXml = modeltest::RoundTripXml(end, &status);
    EXPECT_EQ(status, kActionOk);
    auto* close = static_cast<TTransCloseSpecification*>(fromXml.get());
    EXPECT_EQ(close->GetEndType(), 2);
    // The data source survives in the chunk form only.
    CText name;
    close->GetDataSourceName(name);
    EXPECT_TRUE(name.IsEmpty());
    auto fromChunks = modeltest::RoundTripRecord(end, &status);
    EXPECT_EQ(status, kActionOk);
    EXPECT_TRUE(fromChunks->IsEqual(&end));
}

// A record that has a "plat" chunk and no end type gets its end type from the platform code: "mac
// " gives commit (1) and "win " gives rollback (2). The comparison is case-sensitive, so "MAC "
// gives 2. The trailing space fills the code to four characters.
TEST(TransactionActions, OlderPlatformChunk) {
    struct Case {
        const char* platform;
        int32_t endType;
    };
    const Case cases[] = {{"mac ", 1}, {"win ", 2}, {"MAC ", 2}};
    for (const Case& c : cases) {
        MemoryChunkFile file;
        BuildRecord(file, kKindEndTransaction, "old",
                    {{MakeKind("plat"), BigEndian(KindFromString(c.platform))}});
        uint16_t status = 0xFFFF;
        auto back = modeltest::ReadRecordFile(file, &status);
        EXPECT_EQ(status, kActionOk);
        EXPECT_EQ(static_cast<TTransCloseSpecification*>(back.get())->GetEndType(), c.endType)
            << c.platform;
    }
    TTransCloseSpecification end;
    EXPECT_EQ(end.ReadChunk(nullptr, MakeKind("eact"), 0, 4), kActionNoFile);
    MemoryChunkFile empty;
    // The chunk claims 4 bytes but the file holds none, so the read must fail and leave the end
    // type at 1.
    EXPECT_NE(end.ReadChunk(&empty, MakeKind("eact"), 0, 4), kActionOk);
    EXPECT_EQ(end.GetEndType(), 1);
}

TEST(TransactionActions, BeginStartsTheTransactionOnItsDataSource) {
    RecordingDataAccess access;
    modeltest::TestRequest request;
    TTransOpenSpecification begin;
    UseOdbc(begin);
    begin.SetIsolationLevel(1);
    begin.SetRollbackOnError(0);

    std::unique_ptr<IDataSource> created(begin.CreateDataSource(&request));
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(access.sources.size(), 1u);
    // The recorded arguments are the roll-back switch, 0, then the isolation level, 1. Using
    // different values makes a swap of the two visible.
    EXPECT_EQ(access.sources[0]->calls, std::vector<std::string>{"begin 0 1"});

    // A reused connection begins the transaction as it is matched, unless it is busy.
    RecordingDataSource open;
    open.kind = kSourceODBC;
    open.name = "dbhost";
    open.userName = "dev";
    open.password = "pw";
    EXPECT_TRUE(begin.MatchesDataSource(&open, &request));
    // Matching is more than a query: on success it starts the transaction and then makes the
    // "mode" call, so calling it just to look would change the connection.
    EXPECT_EQ(open.calls, (std::vector<std::string>{"begin 0 1", "mode"}));
    RecordingDataSource busy;
    busy.kind = kSourceODBC;
    busy.name = "dbhost";
    busy.userName = "dev";
    busy.password = "pw";
    // Everything but this flag equals the source above, so the refusal can only come from it. The
    // empty call list shows that no transaction was started before refusing.
    busy.idle = false;
    EXPECT_FALSE(begin.MatchesDataSource(&busy, &request));
    EXPECT_TRUE(busy.calls.empty());
    EXPECT_FALSE(begin.MatchesDataSource(nullptr, &request));

    // Begin hands its data source to the generator; End the request's transaction.
    begin.CreateQueryGenerator(&request, &open);
    EXPECT_EQ(access.generators.back().kind, TGeneratorKind::Transaction);
    EXPECT_EQ(access.generators.back().dataSource, &open);
    TTransCloseSpecification end;
    // Must be set before the generator is created. End is passed one source while the request
    // holds another, and the recorded generator shows that the request's source wins.
    request.transactionDataSource = &busy;
    EXPECT_NE(end.CreateQueryGenerator(&request, &open), nullptr);
    EXPECT_EQ(access.generators.back().kind, TGeneratorKind::Transaction);
    EXPECT_EQ(access.generators.back().dataSource, &busy);
    EXPECT_EQ(access.generators.back().specification, &end);
}

}  // namespace
}  // namespace transaction_actions_test
