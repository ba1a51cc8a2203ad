#pragma once
// Errors as the engine reports them: the error record, a request's list of records, the table
// that gives each engine error number its texts, and the mapping of object-handler invocation
// statuses to error numbers.
//
// The table is constant data, safe for concurrent reads. Records and arrays are used by one
// thread at a time.

#include <cstdint>
#include <vector>

#include "foundation/text.h"

namespace MetaObj {
class CMethodInvokeStatus;
}  // namespace MetaObj

// Error classes (the index into the class-name list 13000).
constexpr int32_t kErrorClassInternal = 0;
constexpr int32_t kErrorClassExternal = 1;
constexpr int32_t kErrorClassSQL = 2;
constexpr int32_t kErrorClassDBMS = 3;
constexpr int32_t kErrorClassJavaScript = 4;
constexpr int32_t kErrorClassPerl = 5;
constexpr int32_t kErrorClassApplication = 6;
constexpr int32_t kErrorClassOS = 7;
constexpr int32_t kErrorClassCount = 8;

// Room of each text of a record: 255 bytes, that is 254 characters and the NUL.
constexpr uint32_t kErrorTextCapacity = 255;

// One error: its class, numbers, two messages and where it happened.
struct TErrorRecord {
    TErrorRecord();
    ~TErrorRecord();
    TErrorRecord(const TErrorRecord&) = default;
    TErrorRecord& operator=(const TErrorRecord&) = default;

    int32_t errorClass = 0;
    int32_t number1 = 0;  // the engine's numbers are negative; drivers put their own codes here
    int32_t number2 = 0;
    CTextLocal<kErrorTextCapacity> message1;
    CTextLocal<kErrorTextCapacity> message2;     // a single blank when there is no detail
    CTextLocal<kErrorTextCapacity> appFileName;  // the file's path less its folder
    CTextLocal<kErrorTextCapacity> appFilePath;  // the folder part of that path
    CTextLocal<kErrorTextCapacity> position;     // the executing action's name, or empty
};

// Stores the text into a record field, cut to the field's room; a null text empties the field.
// Texts from drivers and scripts are often longer than the field, and a cut message is better
// than none.
void SetErrorText(CText& field, const char* text);
void SetErrorText(CText& field, const CText& text);

// A request's error records, oldest first. Records are whole values copied in and out.
class CErrorArray {
public:
    CErrorArray() = default;
    virtual ~CErrorArray();

    uint32_t GetCount() const { return static_cast<uint32_t>(records_.size()); }
    void Add(const TErrorRecord& record) { records_.push_back(record); }
    // False when index is not below the count; out is left alone then.
    bool GetAt(uint32_t index, TErrorRecord* out) const;
    // Null when index is not below the count.
    const TErrorRecord* ElementAt(uint32_t index) const;
    bool RemoveAt(uint32_t index);
    // Puts the other array's records in front of these, keeping the order of both; empties the
    // other array.
    void PrependAll(CErrorArray& other);
    // Moves every record into the other array (after its own); this array ends empty.
    void MoveAllTo(CErrorArray& other);
    // Returns the former count.
    uint32_t RemoveAll();

private:
    std::vector<TErrorRecord> records_;
};

// One entry of the server error table.
struct ServerErrorEntry {
    int32_t number;
    int32_t errorClass;
    int32_t scriptClass;  // 4 for the three script errors; no lookup reads it
    int32_t number2;
    const char* message1;
    const char* message2;
};

// The table in order; *count receives the number of entries.
const ServerErrorEntry* GetServerErrorTable(uint32_t* count);

// Finds the entry of the number (first match) and copies its fields into the outputs that are
// given. False when the table lacks the number: then a "RESOURCE" line is logged when the log is
// open and the outputs are untouched.
bool FindServerErrorEntry(int32_t number, int32_t* errorClass, int32_t* scriptClass,
                          int32_t* number2, const char** message1, const char** message2);

// Fills the record's class, numbers and messages for an engine error number; an unknown number
// gives class 0, number2 0, "Unknown error" and "Error text missing".
void GetServerErrorInfo(int32_t number, TErrorRecord* record);

// The class name of the class index ("Internal" ... "OS"), or null for an index out of range.
const char* GetErrorClassName(int32_t errorClass);

// The error number for an object handler's invocation status (its first 32-bit word); handler
// codes arrive as 16-bit values in that word.
int16_t MapObjectStatusToError(uint32_t status);
void MapObjectStatusToError(const MetaObj::CMethodInvokeStatus& status, int16_t* error);
