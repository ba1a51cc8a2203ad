// Speed of meta-tag expansion on an 8 MiB page holding 200,000 variable tags, each expanded by a
// handler that reads its variable through the server context's scope search, beside a pass that
// copies the page and looks each name up in a std::unordered_map, the two run in alternating
// repetitions. The run ends in an "expand ratio: X (spread ...)" line: the median over the
// repetitions of the expansion's time over the map pass's time, against its goal.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "bench/bench_server_context.h"
#include "bench/bench_util.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/tag_iterator.h"
#include "engine/variable_store.h"
#include "foundation/text.h"

namespace {

constexpr size_t kPageBytes = size_t(8) << 20;
constexpr int kTagCount = 200000;
constexpr int kNameCount = 10000;
constexpr int kRepetitions = 9;
constexpr const char* kTagOpen = "<@BENCHVAR NAME=";

std::string NameOf(int index) {
    return "v" + std::to_string(index % kNameCount);
}

std::string ValueOf(int index) {
    return "value of " + std::to_string(index);
}

// Plain markup with one variable tag every ~42 bytes, padded to the page size.
const std::string& PageText() {
    static const std::string page = [] {
        std::string out;
        out.reserve(kPageBytes + 64);
        const size_t filler = kPageBytes / kTagCount;
        for (int i = 0; i < kTagCount; ++i) {
            const size_t before = out.size();
            out += "<td>";
            out += kTagOpen;
            out += NameOf(i * 7);
            out += "></td>";
            while (out.size() - before < filler - 1) {
                out += 'x';
            }
            out += '\n';
        }
        return out;
    }();
    return page;
}

// The variables live in the user scope, so each lookup first misses the local scope.
struct Server {
    Server() : request(&context) {
        request.SetScopeKey(kScopeLocal, CText("LOC@1"));
        request.SetUserKeyExpressions(CText("bench"), CText(""));
        for (int i = 0; i < kNameCount; ++i) {
            const std::string value = ValueOf(i);
            context.shared.SetScalar(nullptr, NameOf(i).c_str(), "USR@bench", value.data(),
                                     static_cast<uint32_t>(value.size()), 0, nullptr);
        }
    }
    BenchContext context;
    TQueryThread request;
};

Server& TheServer() {
    static Server server;
    return server;
}

bool ReadVariableTag(bool, CText* output, CTagIterator* tags, bool*, int32_t*, bool*,
                     TQueryThread* request, CText*) {
    CText name;
    if (!tags->GetAttribute("NAME", 0, &name, true)) {
        return false;
    }
    output->Clear();
    request->GetServerContext()->LookupVariableText(request, name.GetString(), "", output, 0);
    return true;
}

void BM_ExpandPage(benchmark::State& state) {
    Server& server = TheServer();
    const std::string& source = PageText();
    const CustomTagHandler before = SetUnmappedTagHandler(ReadVariableTag);
    size_t size = 0;
    for (auto _ : state) {
        CText page;
        page.AssignBytes(source.data(), static_cast<uint32_t>(source.size()));
        server.request.ExpandMetaTags(&page, TExpandOptions{});
        size = page.GetCharCount();
        benchmark::DoNotOptimize(page.GetString());
    }
    SetUnmappedTagHandler(before);
    state.counters["output"] = static_cast<double>(size);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

void BM_MapPass(benchmark::State& state) {
    const std::string& source = PageText();
    std::unordered_map<std::string, std::string> values;
    for (int i = 0; i < kNameCount; ++i) {
        values.insert_or_assign(NameOf(i), ValueOf(i));
    }
    const size_t openLength = std::strlen(kTagOpen);
    size_t size = 0;
    for (auto _ : state) {
        const std::string page = source;
        std::string out;
        size_t copied = 0;
        for (size_t at = page.find(kTagOpen); at != std::string::npos;
             at = page.find(kTagOpen, copied)) {
            const size_t nameStart = at + openLength;
            const size_t close = page.find('>', nameStart);
            out.append(page, copied, at - copied);
            const auto found = values.find(page.substr(nameStart, close - nameStart));
            if (found != values.end()) {
                out += found->second;
            }
            copied = close + 1;
        }
        out.append(page, copied, std::string::npos);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["output"] = static_cast<double>(size);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}

}  // namespace

int main(int argc, char** argv) {
    bench::RegisterRounds({{"expand/map_pass", BM_MapPass}, {"expand/meta_tags", BM_ExpandPage}},
                          kRepetitions, 0.5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio(
        "expand", "expand/meta_tags", "expand/map_pass",
        {.atMost = 3.0,
         .note = "the map pass is mostly fresh pages for its copies, which a loaded machine slows "
                 "several times more than the expansion: compare on a quiet machine"});
    benchmark::Shutdown();
    return 0;
}
