#pragma once
// The version-7 call set of the Oracle client library, as this program calls it: the data areas,
// the eighteen entry points with their argument lists, and the codes the program interprets. The
// library is never linked; data/oracle_client.h loads it by name and resolves these entry points.
//
// The three cursor fields the data source reads (return code, rows processed, statement type)
// sit at the offsets of OracleCursorArea below; a client library used with this program must
// keep them there. The rest of each area belongs to the client.

#include <cstddef>
#include <cstdint>

// The logon data area: one per connection, the client's own.
struct alignas(8) OracleLogonArea {
    unsigned char clientArea[64];
};

// The host data area: zeroed before the logon, then the client's own.
struct alignas(8) OracleHostArea {
    unsigned char clientArea[256];
};

// The cursor data area: one per open cursor.
struct alignas(8) OracleCursorArea {
    int32_t returnCode;      // the answer of the last call on the cursor
    uint32_t rowsProcessed;  // rows fetched so far by a query; rows changed by another statement
    uint16_t statementType;  // after a parse: kOracleStatementQuery for a query
    uint16_t reserved1;
    uint32_t reserved2;
    unsigned char clientArea[48];
};

static_assert(sizeof(OracleLogonArea) == 64);
static_assert(sizeof(OracleHostArea) == 256);
static_assert(sizeof(OracleCursorArea) == 64);
static_assert(offsetof(OracleCursorArea, returnCode) == 0);
static_assert(offsetof(OracleCursorArea, rowsProcessed) == 4);
static_assert(offsetof(OracleCursorArea, statementType) == 8);

// Answers and return codes.
constexpr int kOracleOk = 0;
constexpr int kOracleNoData = 1403;
constexpr int kOracleStillExecuting = -3123;   // a non-blocking call is still running
constexpr int kOracleDescribePastEnd = 1007;   // odescr of a position past the last column
constexpr int kOracleUnknownService = -12154;  // olog: the data-source name is not known
constexpr int kOracleBadLogin = -1017;         // olog: wrong user name or password
constexpr int kOracleNotLoggedOn = 1012;

// The statement type of a parsed query.
constexpr uint16_t kOracleStatementQuery = 4;

// Internal data types (odescr) and external types (odefin, obndrv).
constexpr int16_t kOracleTypeVarchar2 = 1;
constexpr int16_t kOracleTypeNumber = 2;
constexpr int16_t kOracleTypeFloat = 4;
constexpr int16_t kOracleTypeString = 5;  // NUL-terminated string
constexpr int16_t kOracleTypeLong = 8;
constexpr int16_t kOracleTypeRowId = 11;
constexpr int16_t kOracleTypeDate = 12;
constexpr int16_t kOracleTypeVarRaw = 15;
constexpr int16_t kOracleTypeRaw = 23;
constexpr int16_t kOracleTypeLongRaw = 24;
constexpr int16_t kOracleTypeChar = 96;
// The long types carry a 32-bit length in front of their bytes.
constexpr int16_t kOracleTypeLongVarchar = 94;
constexpr int16_t kOracleTypeLongVarRaw = 95;

extern "C" {

// 1 "olog": logs on with the connect text "user/password@name" as the user argument.
using OracleLogOnCall = int (*)(OracleLogonArea* logon, unsigned char* host, const char* user,
                                int userLength, const char* password, int passwordLength,
                                const char* connect, int connectLength, uint32_t mode);
// 2 "ologof", 3 "obreak", 10 "ocom", 11 "orol", 16 "onbset", 17 "onbclr".
using OracleLogonCall = int (*)(OracleLogonArea* logon);
// 4 "oopen": opens a cursor on the logon.
using OracleOpenCall = int (*)(OracleCursorArea* cursor, OracleLogonArea* logon,
                               const char* database, int databaseLength, int areaSize,
                               const char* user, int userLength);
// 5 "oclose", 7 "oexec", 13 "ofetch".
using OracleCursorCall = int (*)(OracleCursorArea* cursor);
// 6 "oparse": a length of -1 takes the text to its NUL.
using OracleParseCall = int (*)(OracleCursorArea* cursor, const char* statement, int32_t length,
                                int deferred, uint32_t language);
// 8 "odescr": position from 1; nameLength holds the name buffer's size on the way in.
using OracleDescribeCall = int (*)(OracleCursorArea* cursor, int position, int32_t* dataSize,
                                   int16_t* dataType, char* name, int32_t* nameLength,
                                   int32_t* displaySize, int16_t* precision, int16_t* scale,
                                   int16_t* nullable);
// 9 "odefin": the output buffer of a select-list position.
using OracleDefineCall = int (*)(OracleCursorArea* cursor, int position, unsigned char* buffer,
                                 int bufferLength, int externalType, int scale, int16_t* indicator,
                                 const char* format, int formatLength, int formatType,
                                 uint16_t* returnLength, uint16_t* returnCode);
// 12 "oerhms": the message of a return code; answers its length.
using OracleMessageCall = int (*)(OracleLogonArea* logon, int code, char* buffer, int size);
// 14 "obndrv": binds a placeholder (":name") to a buffer.
using OracleBindCall = int (*)(OracleCursorArea* cursor, const char* name, int nameLength,
                               unsigned char* buffer, int bufferLength, int externalType, int scale,
                               int16_t* indicator, const char* format, int formatLength,
                               int formatType);
// 15 "oexfet": executes and fetches up to `rows` rows.
using OracleExecuteFetchCall = int (*)(OracleCursorArea* cursor, uint32_t rows, int cancel,
                                       int exact);
// 18 "opinit": initialises the process.
using OracleInitCall = int (*)(uint32_t mode);

}  // extern "C"

// The resolved entry points, in the order they are resolved.
struct OracleEntryPoints {
    OracleLogOnCall olog = nullptr;
    OracleLogonCall ologof = nullptr;
    OracleLogonCall obreak = nullptr;
    OracleOpenCall oopen = nullptr;
    OracleCursorCall oclose = nullptr;
    OracleParseCall oparse = nullptr;
    OracleCursorCall oexec = nullptr;
    OracleDescribeCall odescr = nullptr;
    OracleDefineCall odefin = nullptr;
    OracleLogonCall ocom = nullptr;
    OracleLogonCall orol = nullptr;
    OracleMessageCall oerhms = nullptr;
    OracleCursorCall ofetch = nullptr;
    OracleBindCall obndrv = nullptr;
    OracleExecuteFetchCall oexfet = nullptr;
    OracleLogonCall onbset = nullptr;
    OracleLogonCall onbclr = nullptr;
    OracleInitCall opinit = nullptr;
};

// The exported names, in the same order.
inline constexpr const char* kOracleEntryPointNames[18] = {
    "olog", "ologof", "obreak", "oopen",  "oclose", "oparse", "oexec",  "odescr", "odefin",
    "ocom", "orol",   "oerhms", "ofetch", "obndrv", "oexfet", "onbset", "onbclr", "opinit",
};
