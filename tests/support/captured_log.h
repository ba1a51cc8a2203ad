#pragma once
// The foundation's log switched on for one test, its lines kept as "CATEGORY: message" and its
// file output sent to /dev/null; everything is put back when the object goes.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/log.h"

namespace corvane::test {

class CapturedLog {
public:
    CapturedLog() {
        Lines().clear();
        null_ = open("/dev/null", O_WRONLY);
        SetLogDescriptor(null_);
        SetLogHook(&Capture, 0);
        SetLogEnabled(1);
    }
    ~CapturedLog() {
        SetLogEnabled(0);
        SetLogHook(nullptr, 0);
        SetLogDescriptor(2);
        close(null_);
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    static std::vector<std::string>& Lines() {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool Has(const std::string& line) {
        return std::find(Lines().begin(), Lines().end(), line) != Lines().end();
    }

private:
    static void Capture(const char* category, const char* message, uint32_t) {
        Lines().push_back(std::string(category) + ": " + message);
    }

    int null_ = -1;
};

}  // namespace corvane::test
