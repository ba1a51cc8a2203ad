#pragma once
// The engine's built-in resource tables: the server string table (the lists of the server
// language's words and a few fixed texts, addressed by list id and an index from 1) and the
// server text table (built-in documents, addressed by a four-character type and an id).
//
// The tables are constant data: safe for concurrent reads. The foundation reaches them through
// the string source that InstallServerStringTables puts in place.

#include <cstddef>
#include <cstdint>

#include "foundation/server_strings.h"

// One list of the server string table: entry k (from 0) is the text of index firstIndex + k.
struct ServerStringList {
    int16_t listId;
    int16_t firstIndex;
    int16_t count;
    const char* const* texts;
};

// One record of the server text table.
struct ServerTextRecord {
    int32_t type;  // four-character code, first character in the most significant byte
    int16_t id;
    const char* text;
};

constexpr int32_t kServerTextHtml = 0x68746D6C;  // 'html'
constexpr int32_t kServerTextHttp = 0x68747470;  // 'http'

// List ids of the server string table that the engine names in code.
constexpr int16_t kTagNameListId = 12900;
constexpr int16_t kRequestVariableListId = 12800;
constexpr int16_t kConfigKeyListId = 12901;
constexpr int16_t kAttributeNameListId = 12902;
constexpr int16_t kConfigVariableListId = 12903;
constexpr int16_t kReferenceTagListId = 12904;
constexpr int16_t kDataSourceOptionListId = 12905;
constexpr int16_t kClassFileHandlerListId = 12906;
constexpr int16_t kDataSourceStatisticsListId = 12907;
constexpr int16_t kGatewayStatisticsListId = 12908;
constexpr int16_t kCustomTagSearchKeyListId = 12909;
constexpr int16_t kObjectRuleKeyListId = 12910;
constexpr int16_t kObjectRuleValueListId = 12911;
constexpr int16_t kErrorClassListId = 13000;
constexpr int16_t kCalculatorMessageListId = 14000;

// The lists in table order; *count receives their number.
const ServerStringList* GetServerStringLists(size_t* count);
// The first list with the id, or null.
const ServerStringList* FindServerStringList(int16_t listId);
// The text of {listId, index}, or null when the table has no such record.
const char* FindServerStringEntry(int16_t listId, int16_t index);

// The records of the server text table; *count receives their number.
const ServerTextRecord* GetServerTextRecords(size_t* count);
// The text of {type, id}, or null.
const char* FindServerTextEntry(int32_t type, int16_t id);

// The string source over the two tables above.
class ServerStringTables : public IServerStringSource {
public:
    const char* FindServerString(int16_t resourceId, int16_t index) const override;
    const char* FindServerText(int32_t fourCC, int16_t id) const override;
};

// The program's one source over the built-in tables.
ServerStringTables& BuiltInServerStringTables();

// Installs the built-in tables as the foundation's string source unless a source is already
// installed. Returns the source in place afterwards.
IServerStringSource* InstallServerStringTables();
