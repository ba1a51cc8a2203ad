/*
 * Builds the inputs for tests of the database actions and reads back what those actions write.
 * Small functions fill one fixed-layout record each, and FillSearch combines them into a search
 * that has every list set. A second group assembles chunk records byte by byte and takes them
 * apart again through the header and the section map, so a test can feed a reader or inspect a
 * writer. The recording doubles at the end stand in for the data source and the data access and
 * log the calls made to them. The database classes are registered with the factory before the
 * first test runs.
 */
#pragma once
// Record builders for the database-action tests, and the registration of the database classes
// with the specification factory (the readers of the harness make actions through it).

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_order.h"
#include "model/action_record.h"
#include "model/database_actions.h"
#include "model/modify_actions.h"
#include "model/search_action.h"
#include "tests/model/action_harness.h"

namespace dbtest {

// Registers the database classes once per test program.
class Registration : public ::testing::Environment {
public:
    void SetUp() override { RegisterDatabaseActionClasses(); }
};
// An inline variable is one object for the whole program, however many test files include this
// header, so the environment is added once. GoogleTest takes ownership of it and runs SetUp before
// the first test.
inline ::testing::Environment* const kRegistration =
    ::testing::AddGlobalTestEnvironment(new Registration);

// Returns void because ASSERT_TRUE needs that. A refused text fails the test but returns only from
// here, so the calling builder still finishes its record.
inline void Store(char* field, const char* text) {
    ASSERT_TRUE(StoreFieldText(field, text)) << text;
}

inline TColumnInfoRec Column(const char* table, const char* column, const char* type = "TEXT",
                             int32_t columnType = 12) {
    TColumnInfoRec r = EmptyRecord<TColumnInfoRec>();
    Store(r.tableName, table);
    Store(r.columnName, column);
    // The four NULs give a type name shorter than four letters enough characters for a tag: "INT"
    // becomes seven characters long.
    r.dataType = KindFromString(std::string(type) + std::string(4, '\0'));
    r.columnType = columnType;
    return r;
}

inline TSearchColumnRec Selected(const char* table, const char* column, const char* alias = "") {
    TSearchColumnRec r = EmptyRecord<TSearchColumnRec>();
    Store(r.tableName, table);
    Store(r.columnName, column);
    Store(r.columnAlias, alias);
    return r;
}

// An empty conjunction suits the first criterion of a list; later ones pass a word padded with
// blanks to four characters, such as "or  ". The two switches are the texts "true" and "false",
// not bools.
inline TCriteriaRec Criterion(const char* conjunction, const char* table, const char* column,
                              const char* op, const char* value, const char* nullValue = "",
                              const char* includeIfEmpty = "false",
                              const char* quoteValue = "true") {
    TCriteriaRec r = EmptyRecord<TCriteriaRec>();
    Store(r.conjunction, conjunction);
    Store(r.tableName, table);
    Store(r.columnName, column);
    Store(r.operatorCode, op);
    Store(r.value, value);
    Store(r.nullValue, nullValue);
    Store(r.includeIfEmpty, includeIfEmpty);
    Store(r.quoteValue, quoteValue);
    return r;
}

// The join type is stored as a number, unlike the switches of the other records, which are texts.
inline TJoinCriteriaRec Join(const char* firstTable, const char* firstColumn,
                             const char* secondTable, const char* secondColumn,
                             uint32_t type = kJoinEqual) {
    TJoinCriteriaRec r = EmptyRecord<TJoinCriteriaRec>();
    Store(r.firstTable, firstTable);
    Store(r.firstColumn, firstColumn);
    Store(r.secondTable, secondTable);
    Store(r.secondColumn, secondColumn);
    r.joinType = type;
    return r;
}

inline TOrderInfoRec Order(const char* table, const char* column, const char* ascending) {
    TOrderInfoRec r = EmptyRecord<TOrderInfoRec>();
    Store(r.tableName, table);
    Store(r.columnName, column);
    Store(r.ascending, ascending);
    return r;
}

inline TColumnRefRec Group(const char* table, const char* column) {
    TColumnRefRec r = EmptyRecord<TColumnRefRec>();
    Store(r.tableName, table);
    Store(r.columnName, column);
    return r;
}

// The optional arguments come in another order than in Criterion: here quote is first and
// nullValue last. All are plain strings, so a mix-up compiles without complaint.
inline TValueRec Value(const char* name, const char* value, const char* quote = "true",
                       const char* includeIfEmpty = "false", const char* nullValue = "") {
    TValueRec r = EmptyRecord<TValueRec>();
    Store(r.name, name);
    Store(r.value, value);
    Store(r.quoteValue, quote);
    Store(r.includeIfEmpty, includeIfEmpty);
    Store(r.nullValue, nullValue);
    return r;
}

inline void SetTableNames(TSearchSpecification& search, const std::vector<const char*>& names) {
    CTextArray tables;
    for (const char* name : names)
        tables.AddObject(new CText(name));
    // The array is a local that is gone after this call, so the search cannot go on using its
    // address.
    search.SetTables(&tables);
}

// An ODBC data source named "sales" with a development login.
inline void UseOdbc(TSourceSpecification& action) {
    action.SetDataSourceKind(kSourceODBC);
    action.SetDataSourceName(modeltest::T("sales"));
    action.SetHost(modeltest::T("dbhost"));
    action.SetDatabase(modeltest::T("shop"));
    action.SetDevelopmentUserName(modeltest::T("dev"));
    action.SetDevelopmentPassword(modeltest::T("pw"));
    // The same login for the server, so that the chunk form (which recomputes the switch from
    // the two logins) keeps the development connection in use.
    action.SetUserName(modeltest::T("dev"));
    action.SetPassword(modeltest::T("pw"));
}

// A Search (or a Delete, Insert, Update) with every list filled.
inline void FillSearch(TSearchSpecification& search) {
    search.SetName(modeltest::T("FindOrders"));
    UseOdbc(search);
    // The second name carries its own quotes, while the columns and criteria below name the table
    // without them, so both spellings occur in one search.
    SetTableNames(search, {"orders", "\"customers\""});
    // The dictionary is filled in place through the pointer the search returns. The other lists
    // are built as locals and handed to a setter.
    CColumnInfoArray& dictionary = *search.DataDictionaryArray();
    dictionary.Append(Column("orders", "id", "LONG", 4));
    dictionary.Append(Column("orders", "total", "DECI", -3));
    dictionary.Append(Column("customers", "name"));
    dictionary.Append(Column("customers", "city", "!VAR", 0));

    CSearchColumnArray selected;
    selected.Append(Selected("orders", "id"));
    // An expression in place of a column name, with an alias to go with it.
    selected.Append(Selected("orders", "SUM(total)", "sum_total"));
    search.SetSearchColumns(&selected);

    CCriteriaArray criteria;
    criteria.Append(Criterion("", "orders", "total", "gteq", "100", "NULL"));
    // A criterion with a conjunction but no table, column, operator or value, so the list also
    // covers a nearly blank entry.
    criteria.Append(Criterion("and ", "", "", "", ""));
    criteria.Append(Criterion("or  ", "customers", "name", "cont", "<@ARG NAME=q>"));
    search.SetCriteria(&criteria);

    CCriteriaArray having;
    // The conjunction is set even though this is the only criterion, and both switches are the
    // reverse of Criterion's defaults.
    having.Append(Criterion("and ", "orders", "SUM(total)", "gthn", "1000", "", "true", "false"));
    search.SetHavingCriteria(&having);

    CJoinCriteriaArray joins;
    // One join of each of three types. The tables regions, a and b are not in the table list
    // above.
    joins.Append(Join("orders", "customer_id", "customers", "id", kJoinLeftOuter));
    joins.Append(Join("orders", "region", "regions", "code", kJoinRightOuter));
    joins.Append(Join("a", "x", "b", "y", kJoinEqual));
    search.SetJoinCriteria(&joins);

    COrderInfoArray order;
    order.Append(Order("orders", "1", "true"));
    // A table name with an owner prefix, sorted the other way from the first entry.
    order.Append(Order("dbo.orders", "2", "false"));
    search.SetOrderColumns(&order);

    CColumnReferenceArray groups;
    groups.Append(Group("orders", "id"));
    search.SetGroupColumns(&groups);

    CText maxRows("50");
    search.SetMaxRows(&maxRows);
    search.SetStartRow(modeltest::T("11"));
    search.SetTotalRows(1);
    search.SetDistinctRows(1);
    // The line break puts a carriage return and a line feed into the text that the written forms
    // must carry.
    search.SetComments(modeltest::T("Orders of a customer\r\nby total"));
}

// The element of an action written alone into an application file, and the file's text.
struct WrittenElement {
    // Kept beside the element, since that pointer comes from this writer.
    modeltest::XmlFileWriter writer;
    dom::Element* element = nullptr;
    std::string text;
};

inline void WriteAlone(TQuerySpecification& action, WrittenElement& out) {
    out.element = out.writer.Write(action);
    out.text = out.writer.Text();
}

// The names of an element's child elements, in order.
inline std::vector<std::string> ChildNames(const dom::Node* node) {
    std::vector<std::string> names;
    TChildElementIterator children(node, "*");
    for (dom::Element* e = children.First(); e != nullptr; e = children.Next())
        names.push_back(e->getTagName());
    return names;
}

// --- Chunk records ---

using Bytes = std::vector<uint8_t>;

// The bytes are the bare payload. Tag and length are not part of them; they go into the section
// map.
struct Chunk {
    uint32_t tag;
    Bytes bytes;
};

// The most significant byte comes first: 258 gives 0, 0, 1, 2.
inline Bytes BigEndian(uint32_t value) {
    Bytes bytes(4);
    PutBigEndian32(bytes.data(), value);
    return bytes;
}

// The closing NUL counts as part of the chunk, so "id" takes three bytes.
inline Bytes TextBytes(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// An array chunk: the count, then the items.
inline Bytes Items(const std::vector<Bytes>& items) {
    // The count is the number of items, not of bytes, and no item length is written. Two items of
    // 10 bytes give a chunk of 24 bytes.
    Bytes bytes = BigEndian(uint32_t(items.size()));
    for (const Bytes& item : items)
        bytes.insert(bytes.end(), item.begin(), item.end());
    return bytes;
}

// An item of the given size with texts and raw bytes placed at offsets.
struct ItemBuilder {
    Bytes bytes;
    // The zero fill sets every byte that no later call writes, including the end of a text.
    explicit ItemBuilder(size_t size) : bytes(size, 0) {}
    // Copies no NUL of its own, and the offset plus the text's length must stay within the item's
    // size. Returning the builder lets calls be chained.
    ItemBuilder& Text(size_t at, const std::string& text) {
        std::memcpy(bytes.data() + at, text.data(), text.size());
        return *this;
    }
    ItemBuilder& Raw(size_t at, const Bytes& raw) {
        std::memcpy(bytes.data() + at, raw.data(), raw.size());
        return *this;
    }
    ItemBuilder& Byte(size_t at, uint8_t value) {
        bytes[at] = value;
        return *this;
    }
};

// A record file as an older program wrote it: header at 0, the chunks, the section map.
inline void BuildRecord(modeltest::MemoryChunkFile& file, uint32_t kind, const char* name,
                        const std::vector<Chunk>& chunks) {
    // Room for the header, which is encoded last because the map's offset and section count are
    // known only after the chunks. With chunks of 4 and 10 bytes, they start at kSize and kSize +
    // 4, and the map at kSize + 14.
    file.bytes.assign(TActionRecordHeader::kSize, 0);
    uint32_t offset = TActionRecordHeader::kSize;
    TSectionMap map;
    for (const Chunk& chunk : chunks) {
        file.WriteAt(chunk.tag, offset, uint32_t(chunk.bytes.size()), chunk.bytes.data());
        map.AddSection(chunk.tag, offset, uint32_t(chunk.bytes.size()));
        offset += uint32_t(chunk.bytes.size());
    }
    TActionRecordHeader header;
    header.version = kRecordVersion;
    header.kind = kind;
    header.mapOffset = offset;
    header.sectionCount = map.GetCount();
    header.SetName(modeltest::T(name));
    WriteSectionMap(&file, map, offset);
    // The data pointer is taken only now, since the writes before it can grow the vector and move
    // its bytes.
    header.Encode(file.bytes.data());
}

// The sections of the record at offset 0, in map order.
inline std::vector<TSectionEntry> Sections(modeltest::MemoryChunkFile& file) {
    TActionRecordHeader header;
    header.Decode(file.bytes.data());
    CQuerySectionIterator iterator(&file, header.mapOffset, header.sectionCount);
    std::vector<TSectionEntry> entries;
    // Entries are copied out because the iterator lives only as long as this call.
    for (const TSectionEntry* e = iterator.Next(); e != nullptr; e = iterator.Next())
        entries.push_back(*e);
    return entries;
}

inline std::vector<std::string> SectionTags(modeltest::MemoryChunkFile& file) {
    std::vector<std::string> tags;
    for (const TSectionEntry& e : Sections(file))
        tags.push_back(KindToString(e.tag));
    return tags;
}

// The bytes of the first chunk with the tag; empty when there is none.
inline Bytes ChunkBytes(modeltest::MemoryChunkFile& file, const std::string& tag) {
    // A chunk of length zero and a missing one both come back empty; SectionTags tells them apart.
    for (const TSectionEntry& e : Sections(file)) {
        if (e.tag == KindFromString(tag))
            return Bytes(file.bytes.begin() + e.offset, file.bytes.begin() + e.offset + e.length);
    }
    return Bytes();
}

// --- Engine doubles that record what the actions ask of them ---

class RecordingDataSource : public modeltest::TestDataSource {
public:
    // Set by the test to choose what IsConnectionIdle answers.
    bool idle = true;
    std::vector<std::string> calls;

    bool IsConnectionIdle() override { return idle; }
    void BeginTransaction(uint8_t rollbackOnError, uint32_t isolation) override {
        // to_string turns the byte into a number, so the log reads "begin 1 2" and holds no raw
        // character.
        calls.push_back("begin " + std::to_string(rollbackOnError) + " " +
                        std::to_string(isolation));
    }
    void BeginTransactionMode() override { calls.push_back("mode"); }
    void EndTransaction(uint8_t commit) override {
        calls.push_back("end " + std::to_string(commit));
    }
};

// Logs each generator request and hands out recording data sources. The sources list holds plain
// pointers and deletes none of them, so an entry is usable only while its source is alive.
class RecordingDataAccess : public modeltest::TestDataAccess {
public:
    struct GeneratorCall {
        TGeneratorKind kind;
        TQuerySpecification* specification;
        IDataSource* dataSource;
    };
    std::vector<GeneratorCall> generators;
    std::vector<RecordingDataSource*> sources;

    IDataSource* CreateDataSource(uint32_t kind, IActionRequest*, const CText& first,
                                  const CText& second) override {
        auto* source = new RecordingDataSource;
        source->kind = kind;
        // The first text is stored as both host and name, so a test can check either field.
        source->host.AssignText(first);
        source->name.AssignText(first);
        source->database.AssignText(second);
        sources.push_back(source);
        return source;
    }
    TQueryGenerator* CreateQueryGenerator(TGeneratorKind kind, IActionRequest*,
                                          TQuerySpecification* specification,
                                          IDataSource* dataSource) override {
        generators.push_back({kind, specification, dataSource});
        // A token the caller only hands on; nothing dereferences it.
        return reinterpret_cast<TQueryGenerator*>(&generators);
    }
};

}  // namespace dbtest
