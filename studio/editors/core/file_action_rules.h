#pragma once
// What the File action editor shows of an action and writes back: the operation box's entry and
// the if-file-exists rule for a stored mode, the read range's radio button and edits for a stored
// range text and the other way round, and the name that stands for a temporary file.
//
// Thread-safe (no state).

#include <string>

namespace corvane::editors {

// The entries of the operation box.
constexpr int kFileRead = 0;
constexpr int kFileWrite = 1;
constexpr int kFileDelete = 2;

// The if-file-exists radio buttons.
constexpr int kFileAppend = 0;
constexpr int kFileOverwrite = 1;
constexpr int kFileError = 2;

// The read-range radio buttons.
constexpr int kReadEntireFile = 0;
constexpr int kReadFirstBytes = 1;
constexpr int kReadLastBytes = 2;
constexpr int kReadByteRange = 3;

// The stored name of a temporary file, shown as the file box's first entry.
constexpr const char* kTemporaryFileName = "<@TMPFILENAME>";
// The through box's entry for the end of the file.
constexpr const char* kEndOfFile = "EOF";
// What an empty Mac OS type and creator show as.
constexpr const char* kDefaultMacFileType = "TEXT";
constexpr const char* kDefaultMacFileCreator = "R*ch";

// Whether a stored name shows as the file box's "Temporary File" entry (exactly the tag).
bool IsTemporaryFileName(const std::string& stored);
// The name a Write stores: the tag while the box's entry is selected and shown, else the text.
std::string FileNameToStore(bool temporaryEntryShown, const std::string& shown);

struct FileOperation {
    int operation = kFileRead;
    // -1: the mode says nothing of the rule, which stays as it was.
    int rule = -1;
};

// 'r' Read; 'a', 'w', 'e' Write with their rule; 'd' Delete; any other mode Read.
FileOperation FileOperationOf(char mode);

// The mode to store for the operation and rule; 0 when nothing is to be written (no operation,
// or a Write whose rule is none of the three).
char FileModeOf(int operation, int rule);

// The read range as the radio buttons and their edits show it.
struct ReadRangeFields {
    int range = kReadEntireFile;
    std::string first;    // the count of "First"
    std::string last;     // the count of "Last"
    std::string from;     // the first byte of "Bytes"
    std::string through;  // the last byte of "Bytes", kEndOfFile for the end

    bool operator==(const ReadRangeFields&) const = default;
};

// Fills the fields from a stored range text ("%first.last"); an empty text changes nothing and
// answers false. A text of none of the known forms shows as a byte range.
bool ParseReadRange(const std::string& text, ReadRangeFields& fields);

// The range text of the fields: "%0.$", "%0.n", "%$.-n" or "%a.b" with b written "$" when it
// reads "EOF" in any case; empty for an unknown range.
std::string ComposeReadRange(const ReadRangeFields& fields);

}  // namespace corvane::editors
