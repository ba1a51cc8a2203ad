// Speed of variable lookups in the in-memory store beside a plain std::unordered_map. One million
// variables are assigned, then all of them are looked up in a shuffled order, each lookup handing
// out its own copy, as the engine does for every variable reference. Two shapes: 10,000 user
// keys of 100 names each (many sessions) and one key holding all (one application's variables).
// The reference keys an unordered_map by the lower-cased key and name (names ignore case in the
// store too) and copies the value it finds. The run ends in one "<shape> ratio: X (spread ...)"
// line per shape: the median over the repetitions of the store's time over the map's, against
// its goal.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_util.h"
#include "engine/variable_store.h"

namespace {

constexpr uint32_t kVariables = 1000000;
constexpr int kRepetitions = 7;

struct Reference {
    std::string key;
    std::string name;
};

// Both sides of one shape: the store, the map and the lookups in the order they are made.
struct Workload {
    VariableHeapStore store;
    std::unordered_map<std::string, std::string> map;
    std::vector<Reference> lookups;
};

std::string Lower(const std::string& text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The map's key: lower-cased key and name with a separator no key holds.
std::string MapKey(const std::string& key, const std::string& name) {
    std::string combined = Lower(key);
    combined.push_back('\x01');
    combined += Lower(name);
    return combined;
}

std::unique_ptr<Workload> MakeWorkload(uint32_t keys) {
    auto work = std::make_unique<Workload>();
    const uint32_t perKey = kVariables / keys;
    work->map.reserve(kVariables);
    work->lookups.reserve(kVariables);
    for (uint32_t k = 0; k < keys; ++k) {
        const std::string key = "USR@Session" + std::to_string(100000 + k);
        for (uint32_t n = 0; n < perKey; ++n) {
            const std::string name = "Field_" + std::to_string(n);
            const std::string value = "value " + std::to_string(k) + "/" + std::to_string(n);
            work->store.SetScalar(nullptr, name.c_str(), key.c_str(), value.data(),
                                  static_cast<uint32_t>(value.size()), 0, nullptr);
            work->map.insert_or_assign(MapKey(key, name), value);
            work->lookups.push_back({key, name});
        }
    }
    std::mt19937 random(1106);
    std::shuffle(work->lookups.begin(), work->lookups.end(), random);
    return work;
}

Workload& ManyKeys() {
    static const std::unique_ptr<Workload> work = MakeWorkload(10000);
    return *work;
}

Workload& OneKey() {
    static const std::unique_ptr<Workload> work = MakeWorkload(1);
    return *work;
}

void LookUpInStore(benchmark::State& state, Workload& work) {
    for (auto _ : state) {
        uint64_t bytes = 0;
        for (const Reference& ref : work.lookups) {
            Variable* copy = nullptr;
            if (work.store.GetVariable(ref.name.c_str(), ref.key.c_str(), &copy)) {
                bytes += copy->GetLength();
                delete copy;
            }
        }
        if (bytes == 0) {
            state.SkipWithError("nothing found");
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(work.lookups.size()));
}

void LookUpInMap(benchmark::State& state, Workload& work) {
    for (auto _ : state) {
        uint64_t bytes = 0;
        for (const Reference& ref : work.lookups) {
            const auto found = work.map.find(MapKey(ref.key, ref.name));
            if (found != work.map.end()) {
                const std::string copy = found->second;
                bytes += copy.size();
            }
        }
        if (bytes == 0) {
            state.SkipWithError("nothing found");
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(work.lookups.size()));
}

void BM_ManyKeysStore(benchmark::State& state) {
    LookUpInStore(state, ManyKeys());
}
void BM_ManyKeysMap(benchmark::State& state) {
    LookUpInMap(state, ManyKeys());
}
void BM_OneKeyStore(benchmark::State& state) {
    LookUpInStore(state, OneKey());
}
void BM_OneKeyMap(benchmark::State& state) {
    LookUpInMap(state, OneKey());
}

}  // namespace

int main(int argc, char** argv) {
    // Both workloads are built before any timing, so that no run pays for them.
    ManyKeys();
    OneKey();
    bench::RegisterRounds({{"many_keys/unordered_map", BM_ManyKeysMap},
                           {"many_keys/store", BM_ManyKeysStore},
                           {"one_key/unordered_map", BM_OneKeyMap},
                           {"one_key/store", BM_OneKeyStore}},
                          kRepetitions, 0.5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("many_keys", "many_keys/store", "many_keys/unordered_map", 2.0);
    reporter.PrintRatio("one_key", "one_key/store", "one_key/unordered_map", 2.0);
    benchmark::Shutdown();
    return 0;
}
