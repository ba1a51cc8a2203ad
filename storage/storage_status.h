#pragma once
// The 16-bit statuses of the storage operations (file layer, file object, readers and writers).

#include <cstdint>

constexpr uint16_t kStorageOk = 0;
// A failure of the file layer; also what a failed transfer of a stream reports.
constexpr uint16_t kStorageFileFailed = 0xFFFF;
// No file given, or nothing to write (-6).
constexpr uint16_t kStorageNoFile = 0xFFFA;
// "Bad application file format version" (-5).
constexpr uint16_t kStorageBadVersion = 0xFFFB;
// A run-only or protected file that the caller may not open (-50).
constexpr uint16_t kStorageRunOnlyRefused = 0xFFCE;
// "The structure of the application file is corrupt." (-510).
constexpr uint16_t kStorageCorrupt = 0xFE02;
