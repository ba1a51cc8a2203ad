// The crash report's window-free parts: the six lines, and what it reads of the crash record.

#include "studio/dialogs/core/exception_report.h"

#include <gtest/gtest.h>

#include <string>

#include "support/child_process.h"

namespace dlg = corvane::dialogs;

// Checks both ends of crash reporting apart from each other: CrashFacts filled by hand are turned
// into report text, and record texts are parsed into CrashFacts. The system line is compared with
// what the machine's own uname command prints, so that test needs a working child process.
TEST(ExceptionReport, SixLinesEndedByCrLf) {
    const std::time_t when = 1700000000;
    char date[32] = {};
    // ctime_r formats in local time, so the expected date is built with the same call instead of a
    // fixed text. It also ends its text with a newline, which is why the date line holds a bare
    // line feed before its CR LF.
    ctime_r(&when, date);
    dlg::CrashFacts facts;
    facts.code = 0xC0000005;
    facts.address = 0x1F;
    const std::string report =
        dlg::ExceptionReportText(when, "5.5.0", "Linux 6.1 #1 SMP x86_64", facts).GetString();
    // Both numbers are printed as lowercase hex without padding, and "Address:" has no blank after
    // it.
    EXPECT_EQ(report, std::string("Date: ") + date +
                          "\r\nProduct: Corvane Studio\r\nVersion: 5.5.0\r\n"
                          "Operating System: Linux 6.1 #1 SMP x86_64\r\n"
                          "Unhandled exception: 0xc0000005\r\nAddress:0x1f\r\n");
}

TEST(ExceptionReport, SystemIsWhatUnameSays) {
    std::string uname;
    ASSERT_EQ(corvane::test::RunCommand("uname -srvm", &uname), 0);
    // The command's output ends with a newline that SystemText does not have.
    while (!uname.empty() && uname.back() == '\n')
        uname.pop_back();
    EXPECT_EQ(std::string(dlg::SystemText().GetString()), uname);
}

TEST(ExceptionReport, ReadsTheCodeAndAddressOfARecord) {
    struct Case {
        const char* what;
        const char* record;
        BOOL read;
        DWORD code;
        uintptr_t address;
    };
    // The result depends on the code alone: without one the call returns FALSE, yet an address it
    // found is still stored, as 0x10 is. "Fault address" is not taken for "Address", and the later
    // address under "Backtrace" does not replace 0x55d0c0de.
    const Case cases[] = {
        {"a full record",
         "Exception code: 0xC0000005\nSignal: 11 (SIGSEGV)\nAddress: 0x55d0c0de\n"
         "Fault address: 0x1f\nTime: 2026-01-31 12:00:00 UTC\nBacktrace:\nAddress: 0x99\n",
         TRUE, 0xC0000005, 0x55d0c0de},
        {"an abort without an address", "Exception code: 0x40000015\nSignal: 6 (SIGABRT)\n", TRUE,
         0x40000015, 0},
        {"no code", "Signal: 11 (SIGSEGV)\nAddress: 0x10\n", FALSE, 0, 0x10},
        {"empty", "", FALSE, 0, 0},
        {"damaged digits", "Exception code: 0xZZ\n", FALSE, 0, 0},
    };
    for (const Case& c : cases) {
        // Fresh facts per row keep one record's numbers from showing up in the next.
        dlg::CrashFacts facts;
        EXPECT_EQ(dlg::ReadCrashRecord(c.record, &facts), c.read) << c.what;
        EXPECT_EQ(facts.code, c.code) << c.what;
        EXPECT_EQ(facts.address, c.address) << c.what;
    }
}
