#pragma once
// Pieces the benchmark programs share: a console reporter that keeps each run's time so that a
// pair can be set against each other after the report, and the bare expat pass that parsers built
// on expat are measured against. Each program is one source file, so everything here is inline.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Keeps the time per iteration of each run, under both its full name (with suffixes such as
// "/real_time") and its plain registered name, so that pairs can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The two times; false when either run is missing or the reference took no time.
    bool FindPair(const std::string& ours, const std::string& reference, double* oursTime,
                  double* referenceTime) const {
        const auto a = times_.find(ours);
        const auto b = times_.find(reference);
        if (a == times_.end() || b == times_.end() || b->second <= 0) {
            return false;
        }
        *oursTime = a->second;
        *referenceTime = b->second;
        return true;
    }

    // "<label> ratio: X", our time over the reference time; nothing when a time is missing.
    void PrintRatio(const char* label, const std::string& ours,
                    const std::string& reference) const {
        double a = 0;
        double b = 0;
        if (FindPair(ours, reference, &a, &b)) {
            std::printf("%s ratio: %.2f\n", label, a / b);
        }
    }

    // The same with the goal the ratio should stay under.
    void PrintRatio(const char* label, const std::string& ours, const std::string& reference,
                    double goal) const {
        double a = 0;
        double b = 0;
        if (FindPair(ours, reference, &a, &b)) {
            std::printf("%s ratio: %.2f (goal: at most %.1f)\n", label, a / b, goal);
        }
    }

private:
    std::map<std::string, double> times_;
};

inline void XMLCALL EmptyStart(void*, const XML_Char*, const XML_Char**) {}
inline void XMLCALL EmptyEnd(void*, const XML_Char*) {}
inline void XMLCALL EmptyText(void*, const XML_Char*, int) {}
inline void XMLCALL EmptyInstruction(void*, const XML_Char*, const XML_Char*) {}
inline void XMLCALL EmptyComment(void*, const XML_Char*) {}
inline void XMLCALL EmptyCdata(void*) {}

// One expat pass over the text with callbacks that do nothing. With `everyEvent` the
// processing-instruction and default handlers are set too, so that no event is skipped unseen.
// True when expat accepted the whole text.
inline bool ParseWithBareExpat(const std::string& text, bool everyEvent) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetElementHandler(parser, EmptyStart, EmptyEnd);
    XML_SetCharacterDataHandler(parser, EmptyText);
    if (everyEvent) {
        XML_SetProcessingInstructionHandler(parser, EmptyInstruction);
    }
    XML_SetCommentHandler(parser, EmptyComment);
    if (everyEvent) {
        XML_SetDefaultHandler(parser, EmptyText);
    }
    XML_SetCdataSectionHandler(parser, EmptyCdata, EmptyCdata);
    const bool ok =
        XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

}  // namespace bench
