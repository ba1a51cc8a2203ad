/*
 * Formats log lines and hands them to a descriptor with plain write calls, without stdio
 * buffering. The switch, descriptor and handle are atomics, while the hook and its context share a
 * mutex because they must change as a pair. LogLine tests the switch itself and joins prefix and
 * message; LogTimestamp and LogMessage write whatever the switch says.
 */
#include "foundation/log.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t kMaxMessage = 511;

std::atomic<int32_t> g_logEnabled{0};
std::atomic<int> g_logDescriptor{2};
std::atomic<intptr_t> g_logHandle{0};
// Printed in every prefix; nothing in the program advances it.
constexpr uint32_t kLineNumber = 0;

std::mutex g_hookMutex;
LogHook g_hook = nullptr;
uint32_t g_hookContext = 0;

// Writes all bytes unless the descriptor fails; returns the bytes written.
int32_t WriteAll(const char* data, size_t size) {
    // Read once, so a descriptor changed meanwhile does not split this piece of output.
    const int fd = g_logDescriptor.load();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        // write may take fewer bytes than asked, so the loop goes on from the first unwritten one.
        done += static_cast<size_t>(n);
    }
    return static_cast<int32_t>(done);
}

}  // namespace

int32_t IsLogEnabled() {
    return g_logEnabled.load();
}
void SetLogEnabled(int32_t enabled) {
    g_logEnabled.store(enabled);
}

int GetLogDescriptor() {
    return g_logDescriptor.load();
}
void SetLogDescriptor(int descriptor) {
    g_logDescriptor.store(descriptor);
}

void SetLogHook(LogHook hook, uint32_t context) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = hook;
    g_hookContext = context;
}

int32_t LogTimestamp(const std::tm& when) {
    char prefix[80];
    const int n = std::snprintf(prefix, sizeof prefix, "[%5u] %04d-%02d-%02d %02d:%02d:%02d ",
                                kLineNumber, when.tm_year + 1900, when.tm_mon + 1, when.tm_mday,
                                when.tm_hour, when.tm_min, when.tm_sec);
    if (n <= 0) {
        return 0;
    }
    // snprintf returns the length it wanted, which can exceed the buffer; the limit also leaves
    // out the NUL.
    return WriteAll(prefix, std::min(static_cast<size_t>(n), sizeof prefix - 1));
}

int32_t LogTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return LogTimestamp(local);
}

namespace {

void WriteMessage(const char* category, const char* format, va_list args) {
    char message[kMaxMessage + 1];
    message[0] = '\0';
    if (format != nullptr) {
        std::vsnprintf(message, sizeof message, format, args);
    }
    // One write per line keeps the category, message and ending together.
    char line[16 + sizeof message];
    // The longest line takes 10 + 1 + 511 + 2 characters and a NUL, 525 bytes, which fits the
    // buffer's 528.
    const int n = std::snprintf(line, sizeof line, "%-10.10s %s.\n",
                                category != nullptr ? category : "", message);
    if (n > 0) {
        WriteAll(line, std::min(static_cast<size_t>(n), sizeof line - 1));
    }

    LogHook hook;
    uint32_t context;
    {
        // Hook and context are copied under the lock and used after its release, so a hook may
        // itself call SetLogHook. A replaced hook can still be called by a thread that copied it
        // earlier.
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
        context = g_hookContext;
    }
    if (hook != nullptr) {
        hook(category, message, context);
    }
}

}  // namespace

void LogMessage(const char* category, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteMessage(category, format, args);
    va_end(args);
}

void SetLogHandle(intptr_t handle) {
    g_logHandle.store(handle);
}
intptr_t GetLogHandle() {
    return g_logHandle.load();
}

void ExitProgram() {
    std::exit(1);
}

void LogLine(const char* category, const char* format, ...) {
    if (!IsLogEnabled()) {
        return;
    }
    LogTimestamp();
    va_list args;
    va_start(args, format);
    WriteMessage(category, format, args);
    va_end(args);
}
