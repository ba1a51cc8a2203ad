// Speed of the meta-tag scanner on one generated 64 MiB markup page with many tags, beside a
// plain memchr pass for '<' over the same bytes, the two run in alternating repetitions. The run
// ends in a "scan ratio: X (spread ...)" line: the median over the repetitions of the scanner's
// time over the memchr pass's time, against its goal.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "engine/tag_iterator.h"
#include "foundation/text.h"

namespace {

// Large enough that even the memchr pass takes tens of milliseconds: a pass of a few
// milliseconds is at the mercy of every other process on a busy machine.
constexpr size_t kPageBytes = size_t(64) << 20;
constexpr int kRepetitions = 15;

// A results page the way applications write them: table rows with column and variable tags,
// short-form references, conditional blocks, row loops and plain HTML between them.
void appendRow(std::string& out, int row) {
    const std::string n = std::to_string(row);
    out += "<tr class=\"row" + std::to_string(row % 2) + "\">\r\n";
    out += "  <td><@COL 1></td><td><@COL NUM=2 ENCODING=HTML></td>\r\n";
    out += "  <td><@VAR NAME='customer$name' SCOPE=local ENCODING=URL></td>\r\n";
    out += "  <td>@@total[" + n + ",3] of @@grand_total</td>\r\n";
    out += "  <td><@IF EXPR=\"@@amount > " + n + "\">over<@ELSE>under</@IF></td>\r\n";
    out += "  <td><a href=\"detail.zaf?id=<@URLENCODE STR='<@COL 1>'>\">Details for row " + n +
           "</a></td>\r\n";
    out += "</tr>\r\n";
    if (row % 25 == 0) {
        out +=
            "<p>Customers are listed by region and name. Prices include taxes where the "
            "region requires them; see the conditions page for details.</p>\r\n";
        out += "<@ROWS NAME=lines><li><@COLUMN 'item'> x <@CALC EXPR='@@qty*2'></li></@ROWS>\r\n";
    }
}

const CText& pageText() {
    static const CText text = [] {
        std::string out;
        out.reserve(kPageBytes + 4096);
        out += "<html><head><title>Customers</title></head><body><table>\r\n";
        int row = 0;
        while (out.size() < kPageBytes) {
            appendRow(out, ++row);
        }
        out += "</table></body></html>\r\n";
        CText page;
        page.AssignBytes(out.data(), static_cast<uint32_t>(out.size()));
        return page;
    }();
    return text;
}

void BM_MemchrLessThan(benchmark::State& state) {
    const CText& page = pageText();
    const char* begin = page.GetString();
    const char* end = begin + page.GetCharCount();
    for (auto _ : state) {
        size_t found = 0;
        for (const char* p = begin;
             (p = static_cast<const char*>(std::memchr(p, '<', end - p))) != nullptr; ++p) {
            ++found;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.GetCharCount()));
}

void BM_ScanTags(benchmark::State& state) {
    CText page = pageText();
    size_t tags = 0;
    for (auto _ : state) {
        CTagIterator scanner(&page);
        tags = 0;
        while (scanner.Next()) {
            ++tags;
        }
        benchmark::DoNotOptimize(tags);
    }
    state.counters["tags"] = static_cast<double>(tags);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.GetCharCount()));
}

}  // namespace

int main(int argc, char** argv) {
    bench::RegisterRounds(
        {{"scan/memchr_lt", BM_MemchrLessThan}, {"scan/tag_iterator", BM_ScanTags}}, kRepetitions,
        0.5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("scan", "scan/tag_iterator", "scan/memchr_lt",
                        {.atMost = 3,
                         .note = "the scan is branchy work and the memchr pass streams memory: "
                                 "held to each processor in turn at one moment, the scan takes "
                                 "50 ms on some and 85-95 on the others (the host shares them), "
                                 "the memchr pass 25 on all"});
    benchmark::Shutdown();
    return 0;
}
