#pragma once
// Pieces the benchmark programs share: registering a subject and its reference in interleaved
// repetitions, a console reporter that sets each repetition's pair against each other after the
// report and adds it to the benchmark table, and the bare expat pass that parsers built on expat
// are measured against. Each program is one source file, so everything here is inline.

#include <benchmark/benchmark.h>
#include <expat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_table.h"

namespace bench {

// One benchmark of an interleaved group.
struct Entry {
    const char* name;
    void (*body)(benchmark::State&);
};

constexpr const char* kRepetitionMark = "/rep:";

// What a case's time is. Real time, unless the processor time (user and system) of the thread
// that runs the case tells its work better: a case whose real time mostly waits on the host (the
// write-back of a file held up by other programs' writes, the processor shared) reads differently
// from run to run on the same code, while the thread's processor time counts what it did itself.
enum class Clock { kReal, kThreadCpu };

// Registers `repetitions` rounds of the entries, one registration per entry and round, named
// "<name>/rep:<round>". Running a subject and its reference round by round, rather than all of
// one and then all of the other, lets the drift of a busy machine fall on both alike, and pairs
// the two runs of each round. Odd rounds run the entries in reverse so that none always goes
// first. Each run lasts at least `minSeconds` of real time, so that a short pass is repeated; the
// first round warms up as long before it measures, so that its pair does not also time cold
// caches, heap and driver state. With Clock::kThreadCpu the runs are timed, and last, in the
// processor time of the thread that runs them instead.
inline void RegisterRounds(std::initializer_list<Entry> entries, int repetitions,
                           double minSeconds, Clock clock = Clock::kReal) {
    const std::vector<Entry> order(entries);
    for (int round = 0; round < repetitions; ++round) {
        for (size_t i = 0; i < order.size(); ++i) {
            const Entry& entry = round % 2 == 0 ? order[i] : order[order.size() - 1 - i];
            const std::string name = entry.name + (kRepetitionMark + std::to_string(round));
            benchmark::internal::Benchmark* run =
                benchmark::RegisterBenchmark(name.c_str(), entry.body)
                    ->Unit(benchmark::kMillisecond)
                    ->MinTime(minSeconds);
            if (clock == Clock::kReal) {
                run->UseRealTime();
            }
            if (round == 0) {
                run->MinWarmUpTime(minSeconds);
            }
        }
    }
}

// Keeps the real and thread processor times per iteration of every run by its registered name and
// round (round 0 for a name registered once), and prints the ratio of a subject to its reference as the median of
// the rounds' ratios with their spread. Counters are shown beside each run rather than as
// columns, so that a group whose members differ in counters does not repeat the table header on
// every line. Colours only on a terminal: the library's colour flag reaches only the reporters
// it makes itself.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const std::string& name = run.run_name.function_name;
                const size_t mark = name.rfind(kRepetitionMark);
                const Times both{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
                if (mark == std::string::npos) {
                    times_[name][0] = both;
                } else {
                    const int round = std::atoi(name.c_str() + mark + std::strlen(kRepetitionMark));
                    times_[name.substr(0, mark)][round] = both;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median time of the named benchmark's rounds; false when it did not run.
    bool MedianTime(const std::string& name, double* time) const {
        const auto found = times_.find(name);
        if (found == times_.end() || found->second.empty()) {
            return false;
        }
        std::vector<double> times;
        for (const auto& [round, t] : found->second) {
            times.push_back(t.real);
        }
        *time = Median(times);
        return true;
    }

    // "<label> ratio: M (spread A-B, middle half C-D, over N repetitions; goal ...)": the median,
    // extremes and quartiles of the subject's time over the reference's time in each round both
    // ran, set against the goal; the same as a row of the benchmark table. Nothing printed when
    // no round has both.
    // With Clock::kThreadCpu the ratios are of the runs' thread processor times.
    void PrintRatio(const char* label, const std::string& subject, const std::string& reference,
                    const Goal& goal = {}, Clock clock = Clock::kReal) const {
        const std::vector<double> ratios = Ratios(subject, reference, clock);
        if (ratios.empty()) {
            WriteTableRow(label, std::nullopt, goal);
            return;
        }
        const Quartiles figures = QuartilesOf(ratios);
        WriteTableRow(label, figures, goal);
        std::string judged;
        if (goal.atMost > 0) {
            judged =
                "; goal: " + GoalText(goal, "") + (GoalMet(figures, goal) ? ", met" : ", missed");
        }
        std::printf(
            "%s ratio: %.2f (spread %.2f-%.2f, middle half %.2f-%.2f, over %zu repetitions%s)\n",
            label, figures.median, ratios.front(), ratios.back(), figures.lower, figures.upper,
            ratios.size(), judged.c_str());
    }

    // The same with a goal on the median alone.
    void PrintRatio(const char* label, const std::string& subject, const std::string& reference,
                    double goal) const {
        PrintRatio(label, subject, reference, Goal{goal});
    }

private:
    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return Quantile(values, 0.5);
    }

    // The subject's time over the reference's in each round both ran, in ascending order.
    std::vector<double> Ratios(const std::string& subject, const std::string& reference,
                               Clock clock) const {
        std::vector<double> ratios;
        const auto a = times_.find(subject);
        const auto b = times_.find(reference);
        if (a == times_.end() || b == times_.end()) {
            return ratios;
        }
        const auto pick = [clock](const Times& t) { return clock == Clock::kReal ? t.real : t.cpu; };
        for (const auto& [round, times] : a->second) {
            const auto other = b->second.find(round);
            if (other != b->second.end() && pick(other->second) > 0) {
                ratios.push_back(pick(times) / pick(other->second));
            }
        }
        std::sort(ratios.begin(), ratios.end());
        return ratios;
    }

    struct Times {
        double real;
        double cpu;
    };
    // Name, then round, then times per iteration.
    std::map<std::string, std::map<int, Times>> times_;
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

// The cells "r<row>c<column>" of a table, row by row: the texts the list and grid benchmarks show.
inline std::vector<std::string> CellTexts(int rows, int columns) {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            texts.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
    return texts;
}

inline bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Points the driver manager at ini files of the benchmark's own in `folder`: the SQLite ODBC
// driver and one data source of that name on the database file. False when a file cannot be
// written.
inline bool UseSqliteDataSource(const std::string& folder, const char* dsn,
                                const std::string& database) {
    if (!WriteText(folder + "/odbcinst.ini",
                   "[CorvaneSQLite]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n") ||
        !WriteText(
            folder + "/odbc.ini",
            std::string("[") + dsn + "]\nDriver=CorvaneSQLite\nDatabase=" + database + "\n") ||
        !WriteText(folder + "/user-odbc.ini", ""))
        return false;
    setenv("ODBCSYSINI", folder.c_str(), 1);
    setenv("ODBCINI", (folder + "/user-odbc.ini").c_str(), 1);
    return true;
}

}  // namespace bench
