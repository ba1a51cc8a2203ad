#pragma once
// The variable dump: a store's users, with their time-outs and last accesses, and their variables,
// written to a block file and read back so that variables survive a restart of the server.
//
// The stream is a header line, the number of users, then per user its key, time-out, last access
// (wall-clock seconds), variable count and variable records. Every number and text is followed
// by a line feed; value bytes are counted by the length field before them. A record of kind 3
// stands for a variable that could not be written.
//
// Reading trusts nothing in the file: every length, count and dimension is checked against the
// bytes the stream really holds before anything is allocated, so a damaged or cut dump fails
// cleanly. Not thread-safe: the store's owner holds its lock around Dump and Load.

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/text.h"

class CipherBlockFile;
class Variable;
class VariableStore;

inline constexpr const char kVariableDumpHeader[] = "Zelta2000 Variable Dump 1.0";

// Longest texts a reader takes, terminator not counted.
inline constexpr uint32_t kDumpHeaderMax = 60;
inline constexpr uint32_t kDumpUserKeyMax = 128;
inline constexpr uint32_t kDumpNameMax = 40;

// Record kinds besides Variable::kKindScalar and Variable::kKindArray.
inline constexpr int32_t kDumpKindSkipped = 3;

// Reads the fields of a dump from a block file, never past the bytes the stream holds.
class VariableDumpReader {
public:
    // `available`: how many bytes the stream holds from the file's current position on.
    VariableDumpReader(CipherBlockFile& file, uint64_t available)
        : file_(file), available_(available) {}

    // A text field of at most maxLength bytes.
    bool ReadText(CText& out, uint32_t maxLength);
    // Decimal fields: an optional minus sign and digits only, within 32 bits.
    bool ReadInt(int32_t& value);
    bool ReadUnsigned(uint32_t& value);
    // A length field: negative lengths and lengths beyond the rest of the stream fail.
    bool ReadLength(uint32_t& length);
    // Exactly `length` bytes.
    bool ReadBytes(std::string& out, uint32_t length);
    uint64_t Available() const { return available_; }

private:
    // The next field up to its line feed, consumed; false when it is longer than maxLength.
    bool ReadField(char* destination, uint32_t maxLength);

    CipherBlockFile& file_;
    uint64_t available_;
};

// Users whose key starts with "__" or "ZZZ@" (ignoring case) are private to the server and not
// dumped; neither is a key the reader could not take back (too long, or holding a line feed).
bool IsDumpedUserKey(const char* key);

// Writes the store's dump, users and variables in the store's table order, and flushes the last
// block. A variable with a release callback, or whose name the reader could not take back, is
// written as a kind-3 record. False when the file refuses a write.
bool DumpVariables(VariableStore& store, CipherBlockFile& file);

// Reads a dump from `file`, opened for reading at the dump's start, through a block file of that
// mode. False for a damaged or cut dump; what was read before the failing field stays in the store.
// A user missing from the store is created with the saved time-out; an existing one keeps its
// own. Users keep the idle time they had when the dump was written.
bool LoadVariables(VariableStore& store, FILE* file, bool enciphered);
