#pragma once
// The process-wide diagnostic log of the foundation and the engine.
//
// Callers test the switch first, then write the prefix and the line:
//     if (IsLogEnabled()) { LogTimestamp(); LogMessage("CONFIG", "Expected a key(%d)", line); }
// Each line reads "[%5u] YYYY-MM-DD hh:mm:ss CATEGORY   message." and a line feed.
//
// Thread-safe: the switch, descriptor and hook may be changed while other threads log; lines
// written by two threads at once may interleave between the prefix and the message.

#include <cstdint>
#include <ctime>

// The log switch: 0 when the process starts; callers log only while it is non-zero.
int32_t IsLogEnabled();
void SetLogEnabled(int32_t enabled);

// The descriptor the log is written to: 2 (the standard error stream) at start.
int GetLogDescriptor();
void SetLogDescriptor(int descriptor);

// Optional hook that also receives every message (category, formatted message, context).
using LogHook = void (*)(const char* category, const char* message, uint32_t context);
void SetLogHook(LogHook hook, uint32_t context);

// Writes "[    0] YYYY-MM-DD hh:mm:ss " with the current local time; returns the bytes written.
int32_t LogTimestamp();
// The same prefix for a given broken-down time.
int32_t LogTimestamp(const std::tm& when);

// Writes the category cut or padded to ten characters and a blank, the message (at most 511
// characters; longer ones are cut) and ".\n", then passes the message to the hook when one is set.
void LogMessage(const char* category, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// While the log is open: the timestamp, then the message as LogMessage writes it. Nothing while
// it is closed.
void LogLine(const char* category, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A descriptor word kept for callers; it does not redirect the log.
void SetLogHandle(intptr_t handle);
intptr_t GetLogHandle();

// Ends the process with exit code 1.
[[noreturn]] void ExitProgram();
