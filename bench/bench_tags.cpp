// A row loop over a large array: "<@ROWS ARRAY=t>" with five "<@COL n>" per row, expanded with
// HTML encoding on, set against a plain loop that writes the same bytes (separators, entities)
// from the same cells into one string. The two outputs are compared before anything is timed.
//
// Sorting: "<@SORT>" of 200,000 rows x 5 columns by numbers and texts, and by texts alone, each
// set against std::stable_sort of the rows' indices by the same keys (numbers parsed once) with
// the rows then copied into a new table. Both orders are compared before anything is timed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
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

// Builds two tables in memory, lets the engine's tags work on them and measures that against
// hand-written loops that must give the same result. TheServer and TheSortData fill their tables
// on first use, which falls in main's checks, so the timed loops don't pay for it. Both tables go
// through one context and request under the scope key LOC@1: "t" is stored once, while "s" is put
// back before each sort, because the sorted rows take its place. main checks the outputs,
// registers each pair, runs them and looks up the figures for the ratios by the registered names.
constexpr uint32_t kRows = 100000;
// Both tables have this width, and the five COL tags in kPage, the key lists and the cases of
// SortCell are written out for it, so a change here means changing those too.
constexpr uint32_t kColumns = 5;
constexpr int kRepetitions = 7;
// The commas and the line break inside the loop are copied to the output for each row; PlainLoop
// has to write the same ones or main stops at the comparison.
constexpr const char* kPage =
    "<@ROWS ARRAY=t><@COL 1>,<@COL 2>,<@COL 3>,<@COL 4>,<@COL 5>\n</@ROWS>";

// Short texts, one in seven with a character that HTML encoding turns into an entity.
std::string CellText(uint32_t row, uint32_t column) {
    std::string text = "r" + std::to_string(row) + "c" + std::to_string(column);
    // Five columns against a step of seven moves the marked cells from column to column. Row 2,
    // column 5 gives 2 + 5 = 7, so its text is "r2c5 <&>" and comes out as "r2c5 &lt;&amp;&gt;".
    if ((row + column) % 7 == 0) {
        text += " <&>";
    }
    return text;
}

// Keeps each cell twice: in the array that the tag reads and in a flat vector for PlainLoop, so
// both sides start from the same texts.
struct Server {
    Server() : request(&context) {
        ServerVocabulary();
        request.SetScopeKey(kScopeLocal, CText("LOC@1"));
        Array array("t", "LOC@1", nullptr, kRows, kColumns);
        // Array rows and columns count from 1 here; index 0 is left for row labels and column
        // names, which this table does without.
        for (uint32_t r = 1; r <= kRows; ++r) {
            for (uint32_t c = 1; c <= kColumns; ++c) {
                const std::string text = CellText(r, c);
                array.SetElement(r, c, text.data(), static_cast<uint32_t>(text.size()));
                cells.push_back(text);
            }
        }
        context.StoreVariable(&request, CText("t"), CText("LOC@1"), &array, nullptr);
    }
    // Declared before the request, which takes its address when constructed and is destroyed
    // before it.
    BenchContext context;
    TQueryThread request;
    std::vector<std::string> cells;  // row by row
};

Server& TheServer() {
    static Server server;
    return server;
}

// The expansion replaces the page's text in place, so each call starts from a fresh copy of kPage.
// The copy into a std::string is part of the timed work too.
std::string ExpandPage(Server& server) {
    CText page(kPage);
    server.request.ExpandMetaTags(&page, TExpandOptions{.encodeHtml = true});
    return std::string(page.GetString(), page.GetCharCount());
}

// Has to give the same entities as the engine's HTML encoding for the characters in the cells,
// since the outputs are compared byte for byte.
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
            // The cells lie row by row and both counters start at 0 here: the array's row 2,
            // column 5 is r = 1, c = 4, at index 1 * 5 + 4 = 9.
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

// --- Sorting ---

constexpr uint32_t kSortRows = 200000;
// Keys as the tag reads them: the listed ones, then the other columns as their cells sample
// (2 and 4 hold numbers, 1, 3 and 5 words, so those are compared with a-z read as A-Z).
constexpr const char* kMixedSort = "<@SORT ARRAY=s COLS=\"2 NUM, 1 ALPHA DESC\">";
// Lists all five columns, so no column is left for the tag to choose a comparison for; kAlphaKeys
// repeats this order.
constexpr const char* kAlphaSort =
    "<@SORT ARRAY=s COLS=\"1 ALPHA, 3 ALPHA, 5 ALPHA, 2 ALPHA, 4 ALPHA\">";

// kAlpha compares the bytes as they are, kDict reads a-z as A-Z first, and kNum compares the
// parsed numbers.
enum KeyKind { kAlpha, kDict, kNum };
struct FloorKey {
    uint32_t column;  // from 1
    KeyKind kind;
    bool descending;
};
// The first two are the keys the tag lists; the last three, ascending and in column order, decide
// between rows equal in both. The list must follow kMixedSort, or SortsAgree fails.
const std::vector<FloorKey> kMixedKeys = {
    {2, kNum, false}, {1, kAlpha, true}, {3, kDict, false}, {4, kNum, false}, {5, kDict, false}};
const std::vector<FloorKey> kAlphaKeys = {{1, kAlpha, false},
                                          {3, kAlpha, false},
                                          {5, kAlpha, false},
                                          {2, kAlpha, false},
                                          {4, kAlpha, false}};

// Texts with many repeats in every column, words in mixed case.
std::string SortCell(uint32_t row, uint32_t column) {
    switch (column) {
        case 1: {
            // Row 3 gives 23757 % 1000 = 757 and, being a multiple of 3, "W757"; row 1003 gives
            // "w757". The two differ under kAlpha, where 'W' comes before 'w', and are equal under
            // kDict.
            std::string word = "w" + std::to_string((row * 7919u) % 1000u);
            if (row % 3 == 0) {
                word[0] = 'W';
            }
            return word;
        }
        case 2:
            // Whole parts run from -2500 to 2502. Row 4 gives 418916 % 5003 = 3667, less 2500 is
            // 1167, and ".5" is added: "1167.5". From row 41011 on the product passes 32 bits and
            // wraps, which is defined for unsigned numbers, so each run still gets the same cells.
            // The remainder is made an int before the subtraction so that it can go below zero.
            return std::to_string(int((row * 104729u) % 5003u) - 2500) + (row % 4 == 0 ? ".5" : "");
        case 3:
            return "k" + std::to_string(row % 97u);
        case 4:
            return std::to_string((row * 31u) % 1000u);
        default:
            return "v" + std::to_string(row % 13u);
    }
}

// Row 0 holds the column names and column 0 a label with the row's original number. The labels
// differ from row to row, so after a sort they show where each row came from.
struct SortData {
    SortData() : source("s", "LOC@1", nullptr, kSortRows, kColumns) {
        for (uint32_t c = 1; c <= kColumns; ++c) {
            const std::string name = "c" + std::to_string(c);
            source.SetElement(0, c, name.data(), static_cast<uint32_t>(name.size()));
        }
        for (uint32_t r = 1; r <= kSortRows; ++r) {
            const std::string label = "r" + std::to_string(r);
            source.SetElement(r, 0, label.data(), static_cast<uint32_t>(label.size()));
            for (uint32_t c = 1; c <= kColumns; ++c) {
                const std::string text = SortCell(r, c);
                source.SetElement(r, c, text.data(), static_cast<uint32_t>(text.size()));
            }
        }
    }
    Array source;
};

SortData& TheSortData() {
    static SortData data;
    return data;
}

// Puts the unsorted rows back under "s" (the cells are shared, not copied).
void ResetSortArray(Server& server) {
    // Without this, the second and later sorts would start from rows already in order and measure
    // a different job.
    server.context.StoreVariable(&server.request, CText("s"), CText("LOC@1"), &TheSortData().source,
                                 nullptr);
}

// Returns the sorted table for the caller to own, or null when "s" is missing or no longer an
// array; SortsAgree counts null as a failure.
std::unique_ptr<Array> SortByTag(Server& server, const char* tag) {
    CText page(tag);
    server.request.ExpandMetaTags(&page, TExpandOptions{});
    std::unique_ptr<Variable> sorted(server.context.FindVariable(&server.request, "s", "LOC@1"));
    if (!sorted || sorted->GetKind() != Variable::kKindArray) {
        return nullptr;
    }
    // The cast is sound only after the kind check above. release hands over the pointer, so just
    // one owner deletes it.
    return std::unique_ptr<Array>(static_cast<Array*>(sorted.release()));
}

// Returns -1, 0 or 1. The bytes are compared as unsigned, so those from 0x80 up come after ASCII,
// and when one text begins the other the shorter comes first: "w75" before "w757". Digits are
// compared as characters, so "k10" comes before "k9".
int CompareFolded(const char* a, uint32_t an, const char* b, uint32_t bn, bool fold) {
    const uint32_t n = std::min(an, bn);
    for (uint32_t i = 0; i < n; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (fold) {
            x = (x >= 'a' && x <= 'z') ? static_cast<unsigned char>(x - 32) : x;
            y = (y >= 'a' && y <= 'z') ? static_cast<unsigned char>(y - 32) : y;
        }
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return an == bn ? 0 : an < bn ? -1 : 1;
}

// std::stable_sort of the row indices by the keys, numbers parsed once, then the rows copied
// into a new table.
std::unique_ptr<Array> FloorSort(const std::vector<FloorKey>& keys) {
    const Array& source = TheSortData().source;
    // One list for each key, left empty for text keys, so that k finds both a key and its numbers.
    std::vector<std::vector<double>> numbers(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].kind != kNum) {
            continue;
        }
        // One slot more than there are rows, so a row number from 1 is the index itself; slot 0
        // stays unused.
        numbers[k].resize(kSortRows + 1);
        for (uint32_t r = 1; r <= kSortRows; ++r) {
            // strtod is given no length, so the cell's bytes must be followed by something that
            // can't continue a number.
            numbers[k][r] = std::strtod(source.GetElementData(r, keys[k].column), nullptr);
        }
    }
    std::vector<uint32_t> order(kSortRows);
    for (uint32_t r = 0; r < kSortRows; ++r) {
        order[r] = r + 1;
    }
    // The first key that tells the rows apart decides. With a descending key the greater text goes
    // first: "w9" against "w10" gives 1, so "w9" leads.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        for (size_t k = 0; k < keys.size(); ++k) {
            const FloorKey& key = keys[k];
            int c = 0;
            if (key.kind == kNum) {
                c = numbers[k][a] < numbers[k][b] ? -1 : numbers[k][a] > numbers[k][b] ? 1 : 0;
            } else {
                c = CompareFolded(source.GetElementData(a, key.column),
                                  source.GetElementLength(a, key.column),
                                  source.GetElementData(b, key.column),
                                  source.GetElementLength(b, key.column), key.kind == kDict);
            }
            if (c != 0) {
                return key.descending ? c > 0 : c < 0;
            }
        }
        // Rows equal in every key must answer false both ways; stable_sort then leaves them in
        // their original order.
        return false;
    });
    auto result = std::make_unique<Array>("", "", nullptr, kSortRows, kColumns);
    // Column names stay in row 0, outside the sort; starting at column 0 takes the corner cell
    // along.
    for (uint32_t c = 0; c <= kColumns; ++c) {
        result->SetElement(0, c, source.GetElementData(0, c), source.GetElementLength(0, c));
    }
    for (uint32_t i = 0; i < kSortRows; ++i) {
        for (uint32_t c = 0; c <= kColumns; ++c) {
            // Column 0 travels with its row: if order[0] is 17, row 1 of the result is labelled
            // "r17".
            result->SetElement(i + 1, c, source.GetElementData(order[i], c),
                               source.GetElementLength(order[i], c));
        }
    }
    return result;
}

// Covers row 0 and column 0 as well. As the row labels are unique, two sorts that put rows with
// equal keys in a different order are told apart here, even where the other cells match.
bool SameCells(const Array& a, const Array& b) {
    if (a.GetRows() != b.GetRows() || a.GetColumns() != b.GetColumns()) {
        return false;
    }
    for (uint32_t r = 0; r <= a.GetRows(); ++r) {
        for (uint32_t c = 0; c <= a.GetColumns(); ++c) {
            if (CompareFolded(a.GetElementData(r, c), a.GetElementLength(r, c),
                              b.GetElementData(r, c), b.GetElementLength(r, c), false) != 0) {
                return false;
            }
        }
    }
    return true;
}

void RunSortTag(benchmark::State& state, const char* tag) {
    Server& server = TheServer();
    for (auto _ : state) {
        // Putting the rows back is not part of the sort, so the clock stands still for it. Making
        // the page text from the tag is timed.
        state.PauseTiming();
        ResetSortArray(server);
        state.ResumeTiming();
        CText page(tag);
        server.request.ExpandMetaTags(&page, TExpandOptions{});
        benchmark::DoNotOptimize(page.GetString());
    }
}

void RunFloorSort(benchmark::State& state, const std::vector<FloorKey>& keys) {
    for (auto _ : state) {
        // Each pass times the whole job: parsing the numbers, sorting, filling the new table and,
        // at the end of the pass, freeing it.
        std::unique_ptr<Array> sorted = FloorSort(keys);
        benchmark::DoNotOptimize(sorted.get());
    }
}

void BM_SortMixed(benchmark::State& state) {
    RunSortTag(state, kMixedSort);
}
void BM_FloorMixed(benchmark::State& state) {
    RunFloorSort(state, kMixedKeys);
}
void BM_SortAlpha(benchmark::State& state) {
    RunSortTag(state, kAlphaSort);
}
void BM_FloorAlpha(benchmark::State& state) {
    RunFloorSort(state, kAlphaKeys);
}

// The tag's order against the floor's, before anything is timed.
bool SortsAgree(Server& server, const char* tag, const std::vector<FloorKey>& keys) {
    ResetSortArray(server);
    const std::unique_ptr<Array> sorted = SortByTag(server, tag);
    // Reads the array in TheSortData directly, not the "s" that the tag has just sorted.
    const std::unique_ptr<Array> floor = FloorSort(keys);
    // The null test must come first, as the comparison dereferences the pointer.
    if (!sorted || !SameCells(*sorted, *floor)) {
        std::fprintf(stderr, "bench_tags: %s and its floor order the rows differently\n", tag);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The first call, which builds the table and the request before anything is measured.
    Server& server = TheServer();
    const std::string expanded = ExpandPage(server);
    const std::string plain = PlainLoop(server);
    if (expanded != plain) {
        std::fprintf(stderr, "bench_tags: outputs differ (%zu and %zu bytes)\n", expanded.size(),
                     plain.size());
        return 1;
    }
    // A failed first check skips the second; SortsAgree has already printed which tag differs.
    if (!SortsAgree(server, kMixedSort, kMixedKeys) ||
        !SortsAgree(server, kAlphaSort, kAlphaKeys)) {
        return 1;
    }
    // Each pair is registered together, reference first. The names are the keys for PrintRatio
    // below and must be spelled the same there.
    bench::RegisterRounds({{"rows/plain_loop", BM_PlainLoop}, {"rows/expand", BM_RowsLoop}},
                          kRepetitions, 0.5);
    bench::RegisterRounds({{"sort/floor", BM_FloorMixed}, {"sort/tag", BM_SortMixed}}, kRepetitions,
                          0.5);
    bench::RegisterRounds({{"sort_alpha/floor", BM_FloorAlpha}, {"sort_alpha/tag", BM_SortAlpha}},
                          kRepetitions, 0.5);
    benchmark::Initialize(&argc, argv);
    // An unknown option ends the program before any benchmark runs, though after the checks above.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Ratios need the reporter's figures, so they come after the run. The last number is the goal:
    // with a plain loop of 10 ms, the expansion should take at most 40 ms.
    reporter.PrintRatio("rows", "rows/expand", "rows/plain_loop", 4.0);
    reporter.PrintRatio("sort", "sort/tag", "sort/floor", 2.0);
    reporter.PrintRatio("sort_alpha", "sort_alpha/tag", "sort_alpha/floor", 2.0);
    benchmark::Shutdown();
    return 0;
}
