/*
 * Turns error numbers into records with readable text and keeps a request's records in order. A
 * handler's invocation status is first mapped to an engine number; that number is looked up in a
 * constant table, and the entry's class, second number and messages are copied into a record,
 * which a caller can then add to an array. Message texts pass through one cutting step, so an
 * overlong text is shortened to fit its field. Arrays hold records by value and hand them to each
 * other by copying and then clearing the source.
 */
#include "engine/server_errors.h"

#include <cstring>
#include <iterator>

#include "engine/server_string_table.h"
#include "foundation/log.h"
#include "metaobj/handler.h"

TErrorRecord::TErrorRecord() = default;

TErrorRecord::~TErrorRecord() = default;

// The length is found by scanning for the NUL, so the text must be terminated even when only its
// first 254 bytes will be kept. Null is checked first because strlen may not be given a null
// pointer.
void SetErrorText(CText& field, const char* text) {
    if (text == nullptr) {
        field.Clear();
        return;
    }
    const size_t length = std::strlen(text);
    // One byte of the 255 stays back for the terminator, which leaves 254. A 300-byte text is
    // stored as its first 254 bytes, a 254-byte one whole.
    const size_t room = kErrorTextCapacity - 1;
    // The comparison is made in size_t and only its result is narrowed. Narrowing first would turn
    // a length of 0x100000005 into 5 and cut a huge text to five bytes.
    field.AssignBytes(text, static_cast<uint32_t>(length < room ? length : room));
}

// Takes the length from the text's own count instead of scanning for a terminator, and applies the
// same limit of 254 as the overload for plain strings.
void SetErrorText(CText& field, const CText& text) {
    if (text.IsEmpty()) {
        field.Clear();
        return;
    }
    const uint32_t room = kErrorTextCapacity - 1;
    const uint32_t length = text.GetCharCount();
    field.AssignBytes(text.GetString(), length < room ? length : room);
}

CErrorArray::~CErrorArray() = default;

// Gives the caller its own copy, which stays good after the array changes. With a null out it
// serves as a plain test of whether the index exists: with 3 records, 2 gives true and 3 gives
// false.
bool CErrorArray::GetAt(uint32_t index, TErrorRecord* out) const {
    if (index >= records_.size()) {
        return false;
    }
    if (out != nullptr) {
        *out = records_[index];
    }
    return true;
}

// The pointer leads straight into the vector's storage. Adding, removing or merging records can
// move or destroy what it points at, so use it before the next change and call GetAt for a record
// that must outlive one.
const TErrorRecord* CErrorArray::ElementAt(uint32_t index) const {
    return index < records_.size() ? &records_[index] : nullptr;
}

bool CErrorArray::RemoveAt(uint32_t index) {
    if (index >= records_.size()) {
        return false;
    }
    // Later records move down one place to keep the order: removing 1 from [a, b, c] leaves c at
    // 1. A loop that removes while it walks upwards must look at the same index again, or it skips
    // a record.
    records_.erase(records_.begin() + index);
    return true;
}

void CErrorArray::PrependAll(CErrorArray& other) {
    // A vector may not insert a range of its own elements into itself, and the clear at the end
    // would empty the only copy.
    if (&other == this) {
        return;
    }
    // The records are copied before the source is cleared. If memory runs out during the
    // insertion, the other array still has all its records.
    records_.insert(records_.begin(), other.records_.begin(), other.records_.end());
    other.records_.clear();
}

// The mirror of PrependAll, with this array as the source: [a, b] moved into [x] gives [x, a, b].
void CErrorArray::MoveAllTo(CErrorArray& other) {
    if (&other == this) {
        return;
    }
    other.records_.insert(other.records_.end(), records_.begin(), records_.end());
    records_.clear();
}

uint32_t CErrorArray::RemoveAll() {
    // Read the count before clearing, as it is 0 afterwards. The clear destroys the records but
    // keeps the vector's capacity, so refilling the array up to its former size need not allocate
    // again.
    const uint32_t count = GetCount();
    records_.clear();
    return count;
}

namespace {

// {number, class, script class, number2, message1, message2}; message2 is a single blank where
// the error has no detail.
const ServerErrorEntry kServerErrorTable[] = {
    {-1, 0, 0, 0, "There was not enough memory to complete the requested operation.", " "},
    {-2, 0, 0, 0, "The specified object was not found.", " "},
    {-3, 0, 0, 0, "The application file was either missing or invalid.", " "},
    {-4, 0, 0, 0, "Unable to connect to the specified data source.",
     "Verify that data source is properly configured and that database server is online."},
    {-5, 0, 0, 0, "Bad application file format version", " "},
    {-8, 0, 0, 0, "Invalid value specified. Previous value has been used.", " "},
    {-9, 0, 0, 0, "Invalid or empty variable key.", " "},
    {-10, 0, 0, 0, "Invalid or empty variable name.", " "},
    {-11, 0, 0, 0, "Invalid or empty array name.", " "},
    {-12, 0, 0, 0, "Missing or invalid rows loop.", " "},
    {-13, 0, 4, 0, "Cannot initialize the JavaScript runtime.", " "},
    {-14, 0, 4, 0, "Invalid scope for this script.", " "},
    {-15, 0, 4, 0, "Script execution timeout.", " "},
    {-16, 0, 0, 0, "Begin Transaction encountered while existing transaction still open.", " "},
    {-17, 0, 0, 0, "End Transaction encountered with no open transaction.", " "},
    {-18, 0, 0, 0, "Error during expression evaluation.", " "},
    {-19, 0, 0, 0, "The maximum number of concurrent requests has been exceeded.", " "},
    {-20, 0, 0, 0, "The application file tag nesting exceeded limit.", " "},
    {-21, 0, 0, 0, "Loop execution timeout.", " "},
    {-22, 0, 0, 0, "The specified script language is not supported.", " "},
    {-23, 0, 0, 0, "Perl interpreter detected a syntax or run-time error.", " "},
    {-24, 0, 0, 0, "Expression Format detected a syntax or run-time error.", " "},
    {-25, 0, 0, 0, "Administrator has disabled custom scopes.", " "},
    {-26, 0, 0, 0, "Zaf file not part of specified application scope.", " "},
    {-27, 0, 0, 0, "Invalid Password detected.", " "},
    {-100, 0, 0, 0, "Data source client library not found.", " "},
    {-101, 0, 0, 0, "General error during data source operation.", " "},
    {-102, 0, 0, 0, "No data source connection exists.", " "},
    {-103, 0, 0, 0, "Connection to data source already exists.", " "},
    {-104, 0, 0, 0, "No data found.", " "},
    {-105, 0, 0, 0, "Invalid column number specified.",
     "Column number not in range of selected columns."},
    {-106, 0, 0, 0,
     "The maximum number of concurrent connections for this data source has been exceeded.",
     "Please try again later."},
    {-107, 0, 0, 0, "Could not open specified database.",
     "Verify database name and ensure proper access privileges."},
    {-110, 0, 0, 0, "The specified data source cannot be found.", " "},
    {-111, 0, 0, 0, "Invalid meta tag for this action.", "A data source is needed here."},
    {-112, 0, 0, 0, "Data source timed out.",
     "The data source operation took too long to execute. Try adjusting the server timeout "
     "parameter."},
    {-113, 0, 0, 0, "Unable to communicate with the specified data source.",
     "The existing connection was lost.  Please try again."},
    {-116, 0, 0, 0, "Could not write to configuration file.", "Check the file permissions."},
    {-117, 0, 0, 0, "This action requires a data source.", " "},
    {-118, 0, 0, 0, "This action could not be completed because the SQL statement is too long.",
     " "},
    {-119, 0, 0, 0, "Invalid user name or password.", " "},
    {-201, 0, 0, 0, "Failed to connect to gateway.", " "},
    {-202, 0, 0, 0, "There are no gateways currently defined.", " "},
    {-203, 0, 0, 0, "A gateway with that name already exists.", " "},
    {-204, 0, 0, 0, "Failed to remove gateway.", " "},
    {-205, 0, 0, 0, "A data source with that name already exists.", " "},
    {-206, 0, 0, 0, "There are no data sources currently defined.", " "},
    {-301, 0, 0, 0, "The specified file or directory does not exist.", " "},
    {-302, 0, 0, 0, "A permissions error occurred while trying to access the specified file.", " "},
    {-303, 0, 0, 0, "Can not open the specified file.", " "},
    {-304, 0, 0, 0, "Unable to obtain a write lock on the file", " "},
    {-305, 0, 0, 0, "The specified file already exists.", " "},
    {-306, 0, 0, 0, "No file name is specified.", " "},
    {-307, 0, 0, 0, "File Actions require a full file path.", " "},
    {-321, 0, 0, 0, "Unable to connect to the specified SMTP sever.", " "},
    {-322, 0, 0, 0, "Mail messages must have a From address.", " "},
    {-323, 0, 0, 0, "Zelta supports only US-ASCII (7-bit) characters in message content.", " "},
    {-324, 0, 0, 0, "Connected to SMTP server, but a communication error occurred.", " "},
    {-325, 0, 0, 0, "Mail messages must have a destination address.", " "},
    {-326, 0, 0, 0, "An invalid From address was specifed.", " "},
    {-327, 0, 0, 0, "An unexpected error occurred while sending the mail message.", " "},
    {-328, 0, 0, 0,
     "An invalid attachment path was "
     "specified.",
     " "},
    {-329, 0, 0, 0, "The custom header for E-Mail was greater than 32K.", " "},
    {-401, 0, 0, 0, "This feature has been disabled by the administrator.", " "},
    {-501, 0, 0, 0,
     "Only a branch to a top-level action is allowed when branching to different file.", " "},
    {-502, 0, 0, 0,
     "The number of nested returning Branch actions or class file method calls exceeds the limit.",
     "Check for an endless loop, or increase the returnDepth configuration variable value."},
    {-503, 0, 0, 0, "The file was not loaded because it has a corrupt structure.", " "},
    {-504, 0, 0, 0, "The application file specified in this Branch action cannot be found.", " "},
    {-505, 0, 0, 0,
     "The Branch destination action cannot be found in the specified application file.", " "},
    {-506, 0, 0, 0, "The number of actions executed so far exceeds the limit.",
     "Check for an endless loop, or increase the maxActions configuration variable value."},
    {-507, 0, 0, 0, "Corvane Class Files may not be called directly.",
     "To call a method in a Corvane Class File, use the Call Method Action instead."},
    {-510, 0, 0, 0, "The structure of the application file is corrupt.", " "},
    {-511, 0, 0, 0, "This action may not have a child.", " "},
    {-512, 0, 0, 0, "This action has a malformed structure.", " "},
    {-513, 0, 0, 0, "The branch destination cannot be found or is at an invalid level.", " "},
    {-514, 0, 0, 0,
     "The Break action is valid only within For and While Loop actions and in groups.", " "},
    {-515, 0, 0, 0, "The Elseif/Else action is valid only when preceeded by If action.", " "},
    {-520, 0, 0, 0, "A NULL node was encountered", " "},
    {-521, 0, 0, 0, "An empty node was encountered.", " "},
    {-522, 0, 0, 0, "A container-type node expected, but not found.", " "},
    {-601, 0, 0, 0, "System scope is for configuration variables only.",
     "Try using Domain scope instead."},
    {-602, 0, 0, 0, "The Domain scope is not defined.", "Set the value of domainScopeKey."},
    {-603, 0, 0, 0, "The array subscript is not within the range for the defined array.", " "},
    {-604, 0, 0, 0, "The string used to construct the array is invalid.",
     "Check the delimiters, and make sure the dimensions match."},
    {-605, 0, 0, 0, "You cannot apply array subscript operations on scalar variables.", " "},
    {-606, 0, 0, 0, "You do not have the correct password to set system variables.", " "},
    {-607, 0, 0, 0, "You cannot get the value of the configuration password.", " "},
    {-608, 0, 0, 0, "You cannot purge the contents of the system scope.", " "},
    {-609, 0, 0, 0, "You may not set configuration variables in the cookie scope.",
     "Try using the user or local scope instead."},
    {-610, 0, 0, 0, "Destination's dimensions do not match source's for array section assignment.",
     " "},
    {-611, 0, 0, 0,
     "Row and column dimensions within the @ARRAY tag must be greater than 0 if there is no "
     "initialization string.",
     " "},
    {-612, 0, 0, 0,
     "The initialization string does not match the specified row and column dimensions, or the row "
     "and column dimensions are inconsistent within the initialization string.",
     " "},
    {-613, 0, 0, 0,
     "The row and column delimiters must be fully unique if the array dimensions are not "
     "specified.",
     " "},
    {-614, 0, 0, 0, "An array was expected as a parameter.", " "},
    {-615, 0, 0, 0, "Parameter arrays must have the same number of columns.", " "},
    {-616, 0, 0, 0, "A scalar cannot be pushed into an array with multiple columns", " "},
    {-617, 0, 0, 0, "A value to add must be specified.", " "},
    {-618, 0, 0, 0, "The COLS argument cannot be parsed.", " "},
    {-619, 0, 0, 0, "The EXPR argument of a FILTER tag cannot be parsed.", " "},
    {-620, 0, 0, 0, "Invalid scope specified. This scope is valid only in methods.", " "},
    {-621, 0, 0, 0, "The specified variable is read-only.", " "},
    {-622, 0, 0, 0, "The specified object instance could not be created.", " "},
    {-623, 0, 0, 0, "You do not have the correct password to purge cache.", " "},
    {-624, 0, 0, 0, "The application scope is not defined.", " "},
    {-625, 0, 0, 0,
     "The POSTARGARRAY argument of a URL tag requires an array with exactly two columns.", " "},
    {-626, 0, 0, 0, "Invalid Object type, must be one of: COM, JAVABEAN, or ZCF.", " "},
    {-700, 0, 0, 0, "Invalid outer join.", " "},
    {-701, 0, 0, 0, "A table specified is an inner table to more than one outer table.", " "},
    {-702, 0, 0, 0, "Outer join specified creates cyclic join relationships.", " "},
    {-800, 0, 0, 0, "An error occurred while preparing the parameters for this method invocation.",
     " "},
    {-801, 0, 0, 0, "An error occurred while invoking this method.", " "},
    {-802, 0, 0, 0, "An error occurred while processing the results of this method invocation.",
     " "},
    {-803, 0, 0, 0, "The specified object's handler doesn't support method invocation.", " "},
    {-804, 0, 0, 0, "The specified method is not implemented.", " "},
    {-805, 0, 0, 0, "Insufficient security for the requested operation.", " "},
    {-806, 0, 0, 0, "An unspecified method call error occurred.", " "},
    {-807, 0, 0, 0, "Cannot access handler.", " "},
    {-808, 0, 0, 0, "Cannot create native object.", " "},
    {-809, 0, 0, 0, "Cannot bind to native object.", " "},
    {-810, 0, 0, 0, "Error getting object's introspection info.", " "},
    {-811, 0, 0, 0, "Given buffer is too small.", " "},
    {-812, 0, 0, 0, "A memory error occurred.", " "},
    {-813, 0, 0, 0, "A bad state transition was attempted.", " "},
    {-814, 0, 0, 0, "Bad or missing object identity.", " "},
    {-815, 0, 0, 0, "Cannot locate object.", " "},
    {-816, 0, 0, 0, "The requested data is not available.", " "},
    {-817, 0, 0, 0, "The object does not hold an open collection.", " "},
    {-819, 0, 0, 0, "The native object was released.", " "},
    {-820, 0, 0, 0, "Requested feature not implemented by handler.", " "},
    {-821, 0, 0, 0, "Unspecified error.", " "},
    {-822, 0, 0, 0, "The specified collection index is not valid for this object.", " "},
    {-901, 0, 0, 0, "The specified object is not a document.", " "},
    {-902, 0, 0, 0, "An error occurred while parsing the XML.", " "},
    {-903, 0, 0, 0, "The specified element cannot be found, or element specifier is empty.", " "},
    {-904, 0, 0, 0, "An error occurred while updating the document object or element.", " "},
    {-905, 0, 0, 0, "An error occurred while deleting the document object or element.", " "},
    {-906, 0, 0, 0, "An error occurred while creating the document object.", " "},
    {-1000, 0, 0, 0,
     "The maximum number of concurrent URL requests has been exceeded.  Please try again later.",
     " "},
    {-1020, 0, 0, 0, " The Arguments associated with tags are not defined", " "},
    {-1030, 0, 0, 0, " External action environment variable has value but no name", " "},
    {-1031, 0, 0, 0, " External action environment variable has name but no value", " "},
    {-1033, 0, 0, 0, "Unable to execute command line external action", " "},
    {-1050, 0, 0, 0, "The specified Purge call could not be executed.", " "},
};

}  // namespace

// The returned array has static storage, so the caller may keep the pointer and must not free it.
// It has no end marker; walking it needs the count, which is taken from the array itself and
// follows when entries are added.
const ServerErrorEntry* GetServerErrorTable(uint32_t* count) {
    if (count != nullptr) {
        *count = static_cast<uint32_t>(std::size(kServerErrorTable));
    }
    return kServerErrorTable;
}

// Callers ask only for the fields they need by passing null for the rest. The messages come back
// as pointers to string literals, valid for the whole run, not as copies. For -14 the outputs are
// class 0, script class 4, number2 0, "Invalid scope for this script." and a single blank.
bool FindServerErrorEntry(int32_t number, int32_t* errorClass, int32_t* scriptClass,
                          int32_t* number2, const char** message1, const char** message2) {
    // The numbers have gaps, so a position cannot be computed from a number: -5 sits at index 4,
    // but -8 follows at index 5. Hence the scan from the front, which finds a number wherever its
    // entry stands.
    for (const ServerErrorEntry& entry : kServerErrorTable) {
        if (entry.number != number) {
            continue;
        }
        if (errorClass != nullptr) {
            *errorClass = entry.errorClass;
        }
        if (scriptClass != nullptr) {
            *scriptClass = entry.scriptClass;
        }
        if (number2 != nullptr) {
            *number2 = entry.number2;
        }
        if (message1 != nullptr) {
            *message1 = entry.message1;
        }
        if (message2 != nullptr) {
            *message2 = entry.message2;
        }
        return true;
    }
    // Reached only after the whole table has been searched. 0 and positive numbers, such as a
    // driver's own codes, end up here as well, since every entry's number is negative.
    if (IsLogEnabled()) {
        LogTimestamp();
        LogMessage("RESOURCE", "Failed to get string resource errNum = %d", number);
    }
    return false;
}

// Writes only the class, the two numbers and the two messages. The file name, path and position
// keep what they held, so whoever reuses a record must set or clear those separately.
void GetServerErrorInfo(int32_t number, TErrorRecord* record) {
    if (record == nullptr) {
        return;
    }
    // Stored before the lookup so that an unknown number still shows in the record. -6, for
    // example, is not in the table and yields number1 -6 with "Unknown error".
    record->number1 = number;
    int32_t errorClass = 0;
    int32_t number2 = 0;
    const char* message1 = nullptr;
    const char* message2 = nullptr;
    // The script class is passed as null because a record has no field for it. The message
    // pointers are used only on success, as they stay null otherwise.
    if (FindServerErrorEntry(number, &errorClass, nullptr, &number2, &message1, &message2)) {
        record->errorClass = errorClass;
        record->number2 = number2;
        SetErrorText(record->message1, message1);
        SetErrorText(record->message2, message2);
        return;
    }
    // Class and number2 are written on this path too, since a reused record may still carry values
    // from an earlier error.
    record->errorClass = 0;
    record->number2 = 0;
    SetErrorText(record->message1, "Unknown error");
    SetErrorText(record->message2, "Error text missing");
}

const char* GetErrorClassName(int32_t errorClass) {
    if (errorClass < 0 || errorClass >= kErrorClassCount) {
        return nullptr;
    }
    // List entries count from 1 while classes count from 0, so class 0 asks for entry 1 and class
    // 7 for entry 8. The range check above keeps the narrowing to int16_t lossless.
    return FindServerStringEntry(kErrorClassListId, static_cast<int16_t>(errorClass + 1));
}

// Each number returned other than 0 has an entry in the table, so the result can go to
// GetServerErrorInfo. 0 means no error and has none: looking it up would give "Unknown error". A
// new case needs a table entry as well.
int16_t MapObjectStatusToError(uint32_t status) {
    // The numbers do not run parallel to the statuses: 2 to 6 give -807 to -811, but 7 gives -806
    // and 14 gives -805. So the cases are spelled out instead of computed.
    switch (status) {
        case 0:
            return 0;
        case 1:
            return -800;
        case 2:
            return -807;
        case 3:
            return -808;
        case 4:
            return -809;
        case 5:
            return -810;
        case 6:
            return -811;
        case 7:
            return -806;
        case 8:
            return -812;
        case 9:
            return -813;
        case 10:
            return -814;
        case 11:
            return -815;
        case 12:
            return -816;
        case 13:
            return -817;
        case 14:
            return -805;
        // This case and the next two match the 16-bit form only. The status is compared as a full
        // 32-bit word, so a sign-extended 0xFFFFFFE0 would miss this case and come out as -801.
        case 0xFFE0:
            return -819;
        case 0xFFF0:
            return -820;
        case 0xFFFF:
            return -821;
        // A status without a case of its own still counts as a failed call and gets the general
        // invocation error.
        default:
            return -801;
    }
}

// Writes the result for success as well, so an earlier error number in the output is replaced by 0
// when the status is 0.
void MapObjectStatusToError(const MetaObj::CMethodInvokeStatus& status, int16_t* error) {
    if (error != nullptr) {
        *error = MapObjectStatusToError(status.m_status);
    }
}
