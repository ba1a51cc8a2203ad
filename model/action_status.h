#pragma once
// The 16-bit statuses that action readers and writers answer.

#include <cstdint>

// Success.
constexpr uint16_t kActionOk = 0;
// An action element lacks a required child or carries a value the reader does not know (-510,
// "The structure of the application file is corrupt."); what was read so far stays read.
constexpr uint16_t kActionStructureCorrupt = 0xFE02;
// A parameter item could not be made.
constexpr uint16_t kActionItemNotMade = 0xFFF9;
// A chunk reader was given no file.
constexpr uint16_t kActionNoFile = 0xFFFA;
// A read or write of the file failed, or a chunk does not hold what its header promises.
constexpr uint16_t kActionFileFailed = 0xFFFF;
