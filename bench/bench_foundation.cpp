// Speed of the foundation's digest, cipher and text appends beside the standard tools doing the
// same work on the same data, each pair run in alternating repetitions. Each pair ends in a
// "<name> ratio: X (spread ...)" line, the median over the repetitions of our time over theirs.

#include <benchmark/benchmark.h>

// The low-level Blowfish calls are deprecated in OpenSSL 3 but are the reference to beat.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "foundation/blowfish.h"
#include "foundation/md5.h"
#include "foundation/text.h"

namespace {

// The cipher pair copies its buffers from the front of the digest data, so kCipherBytes must not
// exceed kDigestBytes. As they stand, 8 MiB are taken out of 64 MiB.
constexpr size_t kDigestBytes = size_t(64) << 20;
constexpr size_t kCipherBytes = size_t(8) << 20;
constexpr int kPieces = 1000000;
constexpr int kRepetitions = 11;

// The bytes are made once, on the first call, and shared from then on. Each benchmark calls this
// ahead of its timed loop, so the filling is not measured. The fixed seed gives the same data in
// every run.
const std::vector<BYTE>& TestData() {
    static const std::vector<BYTE> data = [] {
        std::vector<BYTE> bytes(kDigestBytes);
        uint32_t x = 0x12345678;
        for (auto& b : bytes) {
            // The 32-bit product wraps by design. The top byte is taken because the low bits of
            // such a generator repeat after short periods.
            x = x * 1664525 + 1013904223;
            b = BYTE(x >> 24);
        }
        return bytes;
    }();
    return data;
}

const BYTE kKey[16] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                       0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87};
const BYTE kVector[8] = {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10};

// The context is set up anew in each iteration because MD5Final ends a digest, so setup and finish
// are timed along with the data, as they are inside EVP_Digest.
void BM_Md5_Ours(benchmark::State& state) {
    const auto& data = TestData();
    for (auto _ : state) {
        MD5Context context;
        MD5Init(&context);
        MD5Update(&context, data.data(), data.size());
        MD5Final(&context);
        benchmark::DoNotOptimize(context.digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void BM_Md5_OpenSSL(benchmark::State& state) {
    const auto& data = TestData();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

// The key schedule is made once outside the loop, so only the bulk encryption is timed. The buffer
// is encrypted in place, so each iteration works on the output of the one before.
void BM_BlowfishCbc_Ours(benchmark::State& state) {
    std::vector<BYTE> buffer(TestData().begin(), TestData().begin() + kCipherBytes);
    BlowfishSchedule schedule;
    Blowfish::SetKey(schedule, sizeof kKey, kKey);
    for (auto _ : state) {
        BYTE chain[8];
        std::memcpy(chain, kVector, 8);
        Blowfish::CipherBuffer(buffer.data(), buffer.data(), buffer.size(), schedule, chain, true);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

void BM_BlowfishCbc_OpenSSL(benchmark::State& state) {
    std::vector<BYTE> buffer(TestData().begin(), TestData().begin() + kCipherBytes);
    BF_KEY key;
    BF_set_key(&key, sizeof kKey, kKey);
    for (auto _ : state) {
        // BF_cbc_encrypt leaves the last cipher block in the vector it is given, so a fresh copy
        // of kVector starts each iteration. The buffer is 1,048,576 whole blocks of 8 bytes, so no
        // partial block arises.
        unsigned char chain[8];
        std::memcpy(chain, kVector, 8);
        BF_cbc_encrypt(buffer.data(), buffer.data(), long(buffer.size()), &key, chain, BF_ENCRYPT);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

// The table must keep eight entries, since i & 7 picks from it. One cycle adds 26 characters, so
// 1,000,000 pieces make 125,000 cycles and a text of 3,250,000 characters.
const char* const kPieceTexts[] = {"ab", "cde", "f", "ghij", "klmnop", "q", "rstu", "vwxyz"};

// The text starts empty in each iteration and is destroyed at its end, so growing and freeing the
// storage are both part of the time.
void BM_TextAppend_Ours(benchmark::State& state) {
    for (auto _ : state) {
        CText text;
        for (int i = 0; i < kPieces; ++i)
            text.AppendString(kPieceTexts[i & 7]);
        benchmark::DoNotOptimize(text.GetString());
    }
}

void BM_TextAppend_StdString(benchmark::State& state) {
    for (auto _ : state) {
        std::string text;
        for (int i = 0; i < kPieces; ++i)
            text += kPieceTexts[i & 7];
        benchmark::DoNotOptimize(text.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // PrintRatio looks for results by these names, so a name changed here must change there too.
    bench::RegisterRounds({{"BM_Md5_Ours", BM_Md5_Ours}, {"BM_Md5_OpenSSL", BM_Md5_OpenSSL}},
                          kRepetitions, 0.3);
    bench::RegisterRounds({{"BM_BlowfishCbc_Ours", BM_BlowfishCbc_Ours},
                           {"BM_BlowfishCbc_OpenSSL", BM_BlowfishCbc_OpenSSL}},
                          kRepetitions, 0.3);
    bench::RegisterRounds({{"BM_TextAppend_Ours", BM_TextAppend_Ours},
                           {"BM_TextAppend_StdString", BM_TextAppend_StdString}},
                          kRepetitions, 0.3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("md5", "BM_Md5_Ours", "BM_Md5_OpenSSL");
    reporter.PrintRatio("blowfish cbc", "BM_BlowfishCbc_Ours", "BM_BlowfishCbc_OpenSSL");
    // The last argument is this pair's goal: our appends may take up to twice the time of
    // std::string.
    reporter.PrintRatio("text append", "BM_TextAppend_Ours", "BM_TextAppend_StdString", 2.0);
    benchmark::Shutdown();
    return 0;
}
