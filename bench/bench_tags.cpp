// A row loop over a large array: "<@ROWS ARRAY=t>" with five "<@COL n>" per row, expanded with
// HTML encoding on, set against a plain loop that writes the same bytes (separators, entities)
// from the same cells into one string. The two outputs are compared before anything is timed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_server_context.h"
#include "bench/bench_util.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/variable.h"
#include "engine/variable_store.h"
#include "engine/vocabulary.h"
#include "foundation/text.h"

namespace {

constexpr uint32_t kRows = 100000;
constexpr uint32_t kColumns = 5;
constexpr int kRepetitions = 7;
constexpr const char* kPage =
    "<@ROWS ARRAY=t><@COL 1>,<@COL 2>,<@COL 3>,<@COL 4>,<@COL 5>\n</@ROWS>";

// Short texts, one in seven with a character that HTML encoding turns into an entity.
std::string CellText(uint32_t row, uint32_t column) {
    std::string text = "r" + std::to_string(row) + "c" + std::to_string(column);
    if ((row + column) % 7 == 0) {
        text += " <&>";
    }
    return text;
}

struct Server {
    Server() : request(&context) {
        ServerVocabulary();
        request.SetScopeKey(kScopeLocal, CText("LOC@1"));
        Array array("t", "LOC@1", nullptr, kRows, kColumns);
        for (uint32_t r = 1; r <= kRows; ++r) {
            for (uint32_t c = 1; c <= kColumns; ++c) {
                const std::string text = CellText(r, c);
                array.SetElement(r, c, text.data(), static_cast<uint32_t>(text.size()));
                cells.push_back(text);
            }
        }
        context.StoreVariable(&request, CText("t"), CText("LOC@1"), &array, nullptr);
    }
    BenchContext context;
    TQueryThread request;
    std::vector<std::string> cells;  // row by row
};

Server& TheServer() {
    static Server server;
    return server;
}

std::string ExpandPage(Server& server) {
    CText page(kPage);
    server.request.ExpandMetaTags(&page, TExpandOptions{.encodeHtml = true});
    return std::string(page.GetString(), page.GetCharCount());
}

void AppendEncoded(std::string* out, const std::string& text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out->append("&amp;");
                break;
            case '<':
                out->append("&lt;");
                break;
            case '>':
                out->append("&gt;");
                break;
            case '"':
                out->append("&quot;");
                break;
            default:
                out->push_back(c);
        }
    }
}

std::string PlainLoop(const Server& server) {
    std::string out;
    for (uint32_t r = 0; r < kRows; ++r) {
        for (uint32_t c = 0; c < kColumns; ++c) {
            if (c > 0) {
                out.push_back(',');
            }
            AppendEncoded(&out, server.cells[size_t(r) * kColumns + c]);
        }
        out.push_back('\n');
    }
    return out;
}

void BM_RowsLoop(benchmark::State& state) {
    Server& server = TheServer();
    size_t size = 0;
    for (auto _ : state) {
        const std::string out = ExpandPage(server);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["output"] = static_cast<double>(size);
}

void BM_PlainLoop(benchmark::State& state) {
    const Server& server = TheServer();
    size_t size = 0;
    for (auto _ : state) {
        const std::string out = PlainLoop(server);
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["output"] = static_cast<double>(size);
}

}  // namespace

int main(int argc, char** argv) {
    Server& server = TheServer();
    const std::string expanded = ExpandPage(server);
    const std::string plain = PlainLoop(server);
    if (expanded != plain) {
        std::fprintf(stderr, "bench_tags: outputs differ (%zu and %zu bytes)\n", expanded.size(),
                     plain.size());
        return 1;
    }
    bench::RegisterRounds({{"rows/plain_loop", BM_PlainLoop}, {"rows/expand", BM_RowsLoop}},
                          kRepetitions, 0.5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("rows", "rows/expand", "rows/plain_loop", 4.0);
    benchmark::Shutdown();
    return 0;
}
