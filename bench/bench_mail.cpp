// Speed of building a Mail action's message with a 10 MB attachment (reading the file and
// encoding it in Base64 lines) beside a plain Base64 encode of the same bytes from memory with
// OpenSSL's EVP_EncodeBlock, the two run in alternating repetitions. The run ends in a
// "mail ratio: X (spread ...)" line: the median over the repetitions of the message build's time
// over the plain encode's, against its goal.
//
// The attachment lives in a temporary folder, removed at the end.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_server_context.h"
#include "bench/bench_util.h"
#include "data/mail_query_generator.h"
#include "engine/file_stack.h"
#include "engine/query_thread.h"
#include "engine/server_context.h"
#include "engine/variable_store.h"
#include "model/mail_action.h"

namespace {

constexpr size_t kAttachmentSize = 10u << 20;
constexpr int kRepetitions = 15;

struct Setup {
    Setup() : request(&context) {
        char pattern[] = "/tmp/corvane-bench-mail.XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            folder = pattern;
        }
        bytes.resize(kAttachmentSize);
        uint32_t state = 12345;
        for (char& c : bytes) {
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 24);
        }
        std::ofstream(folder + "/attachment.bin", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        request.SetScopeKey(kScopeLocal, CText("LOC@1"));
        TFileStackRecord record;
        record.folder.AssignString(folder.c_str());
        stack.Push(record);
        request.SetFileStack(&stack);
        action.from.AssignString("sender@example.test");
        action.to.AssignString("to@example.test");
        action.characterSet.AssignString("us-ascii");
        action.body.AssignString("See the attachment.");
        action.attachments.AddObject(new CText("attachment.bin"));
    }
    ~Setup() {
        request.SetFileStack(nullptr);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::string folder;
    std::string bytes;
    BenchContext context;
    TQueryThread request;
    TFileStack stack;
    TEmailSpecification action;
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void BM_BuildMessage(benchmark::State& state) {
    Setup& setup = TheSetup();
    size_t size = 0;
    for (auto _ : state) {
        TEmailQueryGenerator generator(&setup.request, &setup.action, nullptr);
        generator.Generate();
        size = generator.GetMessage().size();
        benchmark::DoNotOptimize(generator.GetMessage().data());
    }
    if (setup.request.GetErrorCount() > 0) {
        state.SkipWithError("the message was not built");
    }
    state.counters["output"] = static_cast<double>(size);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kAttachmentSize));
}

void BM_EncodeBlock(benchmark::State& state) {
    Setup& setup = TheSetup();
    std::vector<unsigned char> out((kAttachmentSize + 2) / 3 * 4 + 1);
    int written = 0;
    for (auto _ : state) {
        written =
            EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(setup.bytes.data()),
                            static_cast<int>(setup.bytes.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["output"] = static_cast<double>(written);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kAttachmentSize));
}

}  // namespace

int main(int argc, char** argv) {
    bench::RegisterRounds(
        {{"mail/encode_block", BM_EncodeBlock}, {"mail/message", BM_BuildMessage}}, kRepetitions,
        0.5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("mail", "mail/message", "mail/encode_block", 2.0);
    benchmark::Shutdown();
    return 0;
}
