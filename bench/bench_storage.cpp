// Speed of loading and saving an application file, on one generated file of 20,000 actions
// (plain Results actions with outputs, and Groups and If/Else blocks that nest them), beside a
// bare expat pass over the same bytes, run in alternating repetitions. The document parse alone
// (the DOM's share of the load) is measured in the same rounds, so that the ratio can be told
// apart into the DOM's part and the file object's. The same actions saved in the older chunk
// form are loaded in the same rounds, to be no slower than the XML load.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/action_file_generator.h"
#include "bench/bench_util.h"
#include "model/action_factory.h"
#include "model/action_kind.h"
#include "model/action_node.h"
#include "model/query_specification.h"
#include "storage/disk_file.h"
#include "storage/specification_server.h"
#include "storage/storage_status.h"
#include "storage/zelta_file.h"
#include "xmltree/dom.h"

namespace {

constexpr int kActions = bench::kGeneratedActions;
constexpr int kRepetitions = 11;

// The file as Save writes it (as XML or in the chunk form), through a file on disk.
std::string SavedBytes(TZeltaFile& file, bool asXml, const char* label) {
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("bench_storage-" + std::string(label) + "-" + std::to_string(::getpid()) + ".zaf"))
            .string();
    TDataFile out;
    CText name(path.c_str());
    std::string bytes;
    if (out.Open(&name, TDiskFile::kModeWrite) == kStorageOk &&
        file.Save(&out, false, asXml) == kStorageOk) {
        out.Close();
        FILE* in = std::fopen(path.c_str(), "rb");
        char buffer[65536];
        size_t n;
        while (in != nullptr && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            bytes.append(buffer, n);
        if (in != nullptr)
            std::fclose(in);
    }
    out.Close();
    std::remove(path.c_str());
    return bytes;
}

// The saved bytes of the generated file.
const std::string& FileBytes() {
    static const std::string bytes = [] {
        std::unique_ptr<TZeltaFile> file(bench::NewGeneratedApplicationFile(kActions));
        return SavedBytes(*file, true, "gen");
    }();
    return bytes;
}

// The generated file saved in the chunk form.
const std::string& ChunkBytes() {
    static const std::string bytes = [] {
        const std::string& text = FileBytes();
        auto* copy = static_cast<uint8_t*>(std::malloc(text.size() + 1));
        std::memcpy(copy, text.data(), text.size());
        TDataFile in(copy, int32_t(text.size()));
        in.SetName(CText("bench.zaf"));
        TZeltaFile file(TZeltaFile::kKindUnknown);
        TQuerySpecificationServer factory;
        const uint16_t loaded = file.Load(&in, &factory, nullptr, false, true);
        in.Close();
        return loaded == kStorageOk ? SavedBytes(file, false, "chunk") : std::string();
    }();
    return bytes;
}

void BM_BareExpat(benchmark::State& state) {
    const std::string& text = FileBytes();
    for (auto _ : state) {
        if (!bench::ParseWithBareExpat(text, false))
            state.SkipWithError("expat refused the file");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_DocumentParse(benchmark::State& state) {
    const std::string& text = FileBytes();
    for (auto _ : state) {
        dom::Document* document =
            dom::DOMImplementation::createDocument(text.data(), text.size(), true);
        if (document == nullptr)
            state.SkipWithError("the file did not parse");
        delete document;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Loads the bytes as the engine and the documents do: from memory, validated.
void LoadBytes(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        auto* copy = static_cast<uint8_t*>(std::malloc(text.size() + 1));
        std::memcpy(copy, text.data(), text.size());
        TDataFile in(copy, int32_t(text.size()));
        in.SetName(CText("bench.zaf"));
        auto* file = new TZeltaFile(TZeltaFile::kKindUnknown);
        TQuerySpecificationServer factory;
        const uint16_t status = file->Load(&in, &factory, nullptr, false, true);
        in.Close();
        state.PauseTiming();
        if (status != kStorageOk)
            state.SkipWithError("the file did not load");
        delete file;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_Load(benchmark::State& state) {
    LoadBytes(state, FileBytes());
}

void BM_ChunkLoad(benchmark::State& state) {
    if (ChunkBytes().empty()) {
        state.SkipWithError("the chunk file could not be written");
        return;
    }
    LoadBytes(state, ChunkBytes());
}

void BM_Save(benchmark::State& state) {
    const std::string& text = FileBytes();
    auto* copy = static_cast<uint8_t*>(std::malloc(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    TDataFile in(copy, int32_t(text.size()));
    in.SetName(CText("bench.zaf"));
    TZeltaFile file(TZeltaFile::kKindUnknown);
    TQuerySpecificationServer factory;
    const uint16_t loaded = file.Load(&in, &factory, nullptr, false, true);
    in.Close();
    if (loaded != kStorageOk) {
        state.SkipWithError("the file did not load");
        return;
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("bench_storage-" + std::to_string(::getpid()) + ".zaf"))
                                 .string();
    CText name(path.c_str());
    for (auto _ : state) {
        TDataFile out;
        if (out.Open(&name, TDiskFile::kModeWrite) != kStorageOk ||
            file.Save(&out, false, true) != kStorageOk) {
            state.SkipWithError("the file could not be saved");
        }
        out.Close();
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("application file: %d actions, %zu bytes (chunk form %zu bytes)\n", kActions,
                FileBytes().size(), ChunkBytes().size());
    bench::RegisterRounds({{"storage/bare_expat", BM_BareExpat},
                           {"storage/document_parse", BM_DocumentParse},
                           {"storage/load", BM_Load},
                           {"storage/chunk_load", BM_ChunkLoad}},
                          kRepetitions, 0.5);
    benchmark::RegisterBenchmark("storage/save", BM_Save)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("load / bare expat", "storage/load", "storage/bare_expat", 4.0);
    reporter.PrintRatio("of it the document parse / bare expat", "storage/document_parse",
                        "storage/bare_expat", 4.0);
    reporter.PrintRatio("chunk load / XML load", "storage/chunk_load", "storage/load", 1.0);
    benchmark::Shutdown();
    return 0;
}
