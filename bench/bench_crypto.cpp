// The pack cipher and the hashes in MB/s. When the build found OpenSSL, its Blowfish (CBC,
// the chaining closest to ours) and MD4 run on the same data as a reference and the ratio
// ours / reference is printed at the end; RIPEMD-256 has no reference there.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "qdl/packs/Cipher_Blowfish.h"
#include "qdl/packs/Hash_MD4.h"
#include "qdl/packs/Hash_RipeMD256.h"
#include "bench/BenchMain.h"

#ifdef XAL_BENCH_OPENSSL
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/md4.h>
#endif

namespace {

// A whole number of Blowfish's 8-byte blocks (65536 / 8 = 8192), so the CBC reference has no tail
// to pad.
constexpr size_t kSize = 64 * 1024;

// Fills the buffer from a linear congruential generator that wraps modulo 2^32 and gives its top 8
// bits as each byte. The fixed seed hands every benchmark the same bytes; the first one is 111.
std::vector<uint8_t> Data() {
    std::vector<uint8_t> v(kSize);
    uint32_t s = 99;
    for (auto& b : v) b = uint8_t((s = s * 1103515245u + 12345u) >> 24);
    return v;
}

void BM_Blowfish_Ours(benchmark::State& state) {
    std::vector<uint8_t> d = Data();
    TCipher_Blowfish* c = NewCipher<TCipher_Blowfish>("#09Z2JPX&pAjSR");
    for (auto _ : state) {
        // Encodes in place, so each iteration takes the previous one's output as its input; the
        // reference loop does the same.
        c->EncodeBuffer(d.data(), d.data(), int64_t(d.size()));
        benchmark::DoNotOptimize(d.data());
    }
    c->Release();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_Blowfish_Ours)->Unit(benchmark::kMicrosecond);

void BM_BlowfishKey_Ours(benchmark::State& state) {
    TCipher_Blowfish* c = NewCipher<TCipher_Blowfish>("");
    // The cipher object is made once before the loop, so the loop times the key set-up alone.
    for (auto _ : state) c->InitKey("#09Z2JPX&pAjSR");
    c->Release();
}
BENCHMARK(BM_BlowfishKey_Ours)->Unit(benchmark::kMicrosecond);

// One body for both hashes: H only picks the class that NewHash creates. Reset starts a new digest
// in each iteration, so one iteration is one complete hash of the 64 KiB.
template <class H> void BM_Hash_Ours(benchmark::State& state) {
    const std::vector<uint8_t> d = Data();
    THash* h = NewHash(H::StaticClass());
    for (auto _ : state) {
        h->Reset();
        h->Update(d.data(), int64_t(d.size()));
        h->Finish();
        benchmark::DoNotOptimize(h->GetDigest());
    }
    h->Release();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
// The explicit name replaces the templated default, because main looks the result up as
// BM_MD4_Ours.
BENCHMARK_TEMPLATE(BM_Hash_Ours, THash_MD4)->Name("BM_MD4_Ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Hash_Ours, THash_RipeMD256)->Name("BM_RipeMD256_Ours")->Unit(benchmark::kMicrosecond);

#ifdef XAL_BENCH_OPENSSL
void BM_Blowfish_Reference(benchmark::State& state) {
    std::vector<uint8_t> d = Data();
    BF_KEY key;
    const unsigned char raw[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    BF_set_key(&key, 32, raw);
    for (auto _ : state) {
        // BF_cbc_encrypt writes the chaining value back into iv, so a new zero vector starts each
        // iteration from the same state.
        unsigned char iv[8] = {};
        BF_cbc_encrypt(d.data(), d.data(), long(d.size()), &key, iv, BF_ENCRYPT);
        benchmark::DoNotOptimize(d.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_Blowfish_Reference)->Unit(benchmark::kMicrosecond);

void BM_BlowfishKey_Reference(benchmark::State& state) {
    BF_KEY key;
    const unsigned char raw[32] = {};
    for (auto _ : state) {
        BF_set_key(&key, 32, raw);
        benchmark::DoNotOptimize(&key);
    }
}
BENCHMARK(BM_BlowfishKey_Reference)->Unit(benchmark::kMicrosecond);

void BM_MD4_Reference(benchmark::State& state) {
    const std::vector<uint8_t> d = Data();
    unsigned char out[16];
    for (auto _ : state) {
        // The one-shot call initialises, updates and finishes, which matches the Reset, Update and
        // Finish of our loop.
        MD4(d.data(), d.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_MD4_Reference)->Unit(benchmark::kMicrosecond);
#endif

// Prints like the console reporter and also keeps each benchmark's time, so that main can divide
// them after the run.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregates such as means are left out, and with repetitions the last run of a name wins.
        // The time is per iteration in the benchmark's own unit, so a pair must share its unit for
        // the ratio to hold.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0) Times[r.benchmark_name()] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Times;
};

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A pair with one side absent, filtered out or not built, prints nothing. With 300 us for ours
    // and 200 us for the reference the line says 1.50.
    for (const char* op : {"Blowfish", "BlowfishKey", "MD4"}) {
        auto o = reporter.Times.find(std::string("BM_") + op + "_Ours");
        auto r = reporter.Times.find(std::string("BM_") + op + "_Reference");
        if (o != reporter.Times.end() && r != reporter.Times.end() && r->second > 0)
            std::printf("%s: ours takes %.2f times the reference's time\n", op, o->second / r->second);
    }
    benchmark::Shutdown();
    return 0;
}
