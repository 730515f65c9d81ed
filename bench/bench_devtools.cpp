// The developer tools' costs. A 1024 × 768 frame through the video recorder's RecordFrame (the
// frame read back into a copy, flipped, coded as JPEG and written) against TurboJPEG's
// tjCompress2 on the same pixels (when libturbojpeg is there) and against writing the raw frame,
// in frames per second against the 32 the file plays at; one sampling step of the property
// benchmark over 100 published properties against reading the members directly.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchPairedRounds.h"
#include "editor/benchmark/XalBenchmark.h"
#include "editor/video/AviRecorder.h"
#include "foundation/text/NewStringList.h"
#include "platform/device/Device.h"
#include "qdl/db/QDLDatabase.h"

#ifdef XAL_BENCH_TURBOJPEG
#include <turbojpeg.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
// 4096 bytes a row, which makes a frame 3,145,728 bytes.
constexpr int kPitch = kWidth * 4;
// Given to the recorder when the file is opened, and the divisor for the "play rate" figures in
// Summary.
constexpr int kPlayRate = 32;
constexpr int kQuality = 85;  // the recorder's default

// A drawn-looking frame: smooth gradients with texture noise, B, G, R, X, top row first.
const std::vector<uint8_t>& Frame() {
    // Built on the first call and then shared by reference, so the recorder and TurboJPEG code
    // identical pixels.
    static const std::vector<uint8_t> pixels = [] {
        std::vector<uint8_t> p(size_t(kPitch) * kHeight);
        uint32_t seed = 12345;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // The top four bits give 0 to 15, shifted to -8 to 7. The same value goes to all
                // three colours, so the noise changes brightness rather than hue.
                const int noise = int(seed >> 28) - 8;
                uint8_t* px = &p[size_t(y) * kPitch + size_t(x) * 4];
                // At the right edge blue is 60 + 1023 / 8 = 187 before noise, at most 194 after
                // it; the clamp guards the cast to a byte if the slopes are changed.
                px[0] = uint8_t(std::clamp(60 + x / 8 + noise, 0, 255));
                px[1] = uint8_t(std::clamp(90 + y / 6 + noise, 0, 255));
                px[2] = uint8_t(std::clamp(40 + (x + y) / 12 + noise, 0, 255));
                px[3] = 255;
            }
        return p;
    }();
    return pixels;
}

// The process id keeps two runs at the same time apart. The path is the same for each call with
// the same name, which TTurbo relies on to remove the file it opened.
std::string TempFile(const std::string& name) {
    return (fs::temp_directory_path() / ("bench-devtools-" + std::to_string(::getpid()) + "-" + name)).string();
}

// The recorder fed from memory: its read back copies the frame as the device's back-buffer copy
// does, then RecordFrame flips, codes and writes it.
class TBenchRecorder : public TAviRecorder {
protected:
    // Hands out a pointer into FCopy, which stays valid until the next grab or the recorder's end.
    // The resize allocates on the first frame only, so later frames pay for the copy alone.
    bool GrabFrame(TRecorderFrame& out) override {
        const std::vector<uint8_t>& src = Frame();
        FCopy.resize(src.size());
        std::memcpy(FCopy.data(), src.data(), src.size());
        out = {platform::kFmtX8R8G8B8, kWidth, kHeight, kPitch, FCopy.data()};
        return true;
    }
    // Nothing to give back: FCopy is kept for the next frame.
    void ReleaseFrame() override {}

private:
    std::vector<uint8_t> FCopy;
};

// An open recording to a temporary file, for the length of one measurement. Both the benchmarks
// and the paired rounds build one, so opening and closing stay outside their timed loops.
struct TRecording {
    TBenchRecorder* Rec = XalNew<TBenchRecorder>();
    std::string File = TempFile("capture.avi");
    explicit TRecording(platform::TAviCompression compression) {
        // The callback is set before Open and answers with fixed options, so the compression is
        // the one thing that differs between the two recorder cases.
        Rec->SetChooseOptions([compression](platform::TAviOptions& o) {
            o.Compression = compression;
            o.Quality = kQuality;
            return true;
        });
        Rec->Open(kPlayRate, File);
    }
    // The recorder is freed before its file is removed. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    ~TRecording() {
        XalFree(Rec);
        std::error_code ec;
        fs::remove(File, ec);
    }
};

void BM_RecordFrameMjpeg(benchmark::State& state) {
    TRecording r(platform::TAviCompression::Mjpeg);
    for (auto _ : state) r.Rec->RecordFrame();
    // Checked once after the loop, so the check costs no measured time; a recorder that has
    // stopped turns the result into an error carrying its last report.
    if (!r.Rec->IsRecording()) state.SkipWithError(r.Rec->GetLastReport().c_str());
    // A rate counter is divided by the measured time, which makes the iteration count frames per
    // second.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordFrameMjpeg)->Unit(benchmark::kMillisecond);

// The same path with compression off, so the gap to the MJPEG case is the price of coding less
// what the smaller file saves in writing.
void BM_RecordFrameRaw(benchmark::State& state) {
    TRecording r(platform::TAviCompression::None);
    for (auto _ : state) r.Rec->RecordFrame();
    if (!r.Rec->IsRecording()) state.SkipWithError(r.Rec->GetLastReport().c_str());
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordFrameRaw)->Unit(benchmark::kMillisecond);

#ifdef XAL_BENCH_TURBOJPEG
// tjCompress2 of the same copy, bottom-up as the file keeps it, then written.
struct TTurbo {
    // One compressor handle serves all frames, so its creation is not part of a frame's time.
    tjhandle Handle = tjInitCompress();
    std::FILE* Out = std::fopen(TempFile("turbo.jpg").c_str(), "wb");
    std::vector<uint8_t> Copy;
    ~TTurbo() {
        tjDestroy(Handle);
        if (Out) std::fclose(Out);
        std::remove(TempFile("turbo.jpg").c_str());
    }
    bool Frame() {
        // The qualified name is needed: inside this struct, Frame alone would mean the member
        // function.
        const std::vector<uint8_t>& src = ::Frame();
        Copy.resize(src.size());
        std::memcpy(Copy.data(), src.data(), src.size());
        // A null pointer makes tjCompress2 allocate the output buffer itself; tjFree below returns
        // it.
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        if (tjCompress2(Handle, Copy.data(), kWidth, kPitch, kHeight, TJPF_BGRX, &jpeg, &size, TJSAMP_420, kQuality,
                        TJFLAG_BOTTOMUP) != 0)
            return false;
        // Each frame overwrites the one before, so the file stays one picture long however many
        // iterations run.
        std::fseek(Out, 0, SEEK_SET);
        // A short write, on a full disk for example, counts as a failed frame.
        const bool ok = std::fwrite(jpeg, 1, size, Out) == size;
        tjFree(jpeg);
        return ok;
    }
};

void BM_TurboJpegFrame(benchmark::State& state) {
    TTurbo t;
    for (auto _ : state)
        if (!t.Frame()) state.SkipWithError("tjCompress2 failed");
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TurboJpegFrame)->Unit(benchmark::kMillisecond);
#endif

// ---- the property benchmark's step ----

class TSampled : public TSuperXalObject {
    XAL_CLASS(TSampled, TSuperXalObject)
public:
    // Four members of four numeric types, so that a sampling step reads each type equally often.
    int32_t Count = 0;
    float Speed = 0;
    int64_t Total = 0;
    double Length = 0;
};

}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSampled)
void TSampled::BindProperties(TPropertyBinder<TSampled>& b) {
    // These names must match kNames, from which TSampling builds the paths it asks the benchmark
    // to sample.
    b.prop("Count", &TSampled::Count);
    b.prop("Speed", &TSampled::Speed);
    b.prop("Total", &TSampled::Total);
    b.prop("Length", &TSampled::Length);
}

namespace {

constexpr int kProperties = 100;
// 100 / 4 = 25 objects; the 4 is the number of entries in kNames and has to change with it.
constexpr int kObjects = kProperties / 4;
const char* const kNames[] = {"Count", "Speed", "Total", "Length"};

// 25 named objects of four numeric properties each, sampled by a started benchmark.
struct TSampling {
    TQDLDatabase* Db = XalNew<TQDLDatabase>();
    std::vector<TSampled*> Objects;
    TXalBenchmarkPropertyManagor* Bench = XalNew<TXalBenchmarkPropertyManagor>();
    // Each object is registered under a name such as BENCH/Object3, and its four properties are
    // listed as BENCH/Object3.Count and so on. The list is complete before Start is called.
    TSampling() {
        Bench->PropertyNameList = XalNew<TNewStringList>();
        for (int i = 0; i < kObjects; ++i) {
            auto* o = XalNew<TSampled>();
            o->Count = i;
            o->Speed = float(i) * 0.5f;
            const std::string name = "BENCH/Object" + std::to_string(i);
            Db->AddObject(name, o);
            Objects.push_back(o);
            for (const char* p : kNames) Bench->PropertyNameList->Add(name + "." + p);
        }
        Bench->Start();
    }
    // The benchmark is stopped and freed while the database and the objects it samples still
    // exist. The objects are freed last, through this struct's own list.
    ~TSampling() {
        Bench->Stop();
        XalFree(Bench);
        XalFree(Db);
        for (TSampled* o : Objects) XalFree(o);
    }
    // What a step reads, straight from the members.
    double Direct() const {
        // The sum depends on all 100 members, so once the caller uses it none of the reads can be
        // optimised away.
        double sum = 0;
        for (const TSampled* o : Objects) sum += double(o->Count) + double(o->Speed) + double(o->Total) + o->Length;
        return sum;
    }
};

// Steps sampled per run: the result's frames are kept, so a run stays within a match's length.
constexpr int kSteps = 2000;

void BM_BenchmarkStep100Properties(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh result each run: the frames a run keeps are not timed being freed.
        state.PauseTiming();
        // Building the 25 objects and starting the benchmark happens with the timer paused, as
        // does the teardown; only the 2000 OnTimer calls are measured.
        auto s = std::make_unique<TSampling>();
        state.ResumeTiming();
        for (int k = 0; k < kSteps; ++k) s->Bench->OnTimer();
        state.PauseTiming();
        s.reset();
        state.ResumeTiming();
    }
    // Counts steps, not iterations, so the items per second compare directly with the direct
    // reads.
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}
BENCHMARK(BM_BenchmarkStep100Properties)->Unit(benchmark::kMillisecond);

void BM_DirectReads100Properties(benchmark::State& state) {
    // One instance serves the whole run, because Direct stores nothing that could pile up.
    TSampling s;
    for (auto _ : state)
        for (int k = 0; k < kSteps; ++k) benchmark::DoNotOptimize(s.Direct());
    state.SetItemsProcessed(int64_t(state.iterations()) * kSteps);
}
BENCHMARK(BM_DirectReads100Properties)->Unit(benchmark::kMillisecond);

// ---- paired rounds ----

constexpr int kFrames = 60;

// CPU seconds for 60 frames, without opening or closing the file. Returns -1 unless all 60 were
// written, so a recorder that gave up early cannot pass for a fast one.
double TimeRecorder(platform::TAviCompression compression) {
    TRecording r(compression);
    const double t0 = CpuSeconds();
    for (int i = 0; i < kFrames; ++i) r.Rec->RecordFrame();
    const double t = CpuSeconds() - t0;
    return r.Rec->GetFramesWritten() == kFrames ? t : -1;
}

#ifdef XAL_BENCH_TURBOJPEG
double TimeTurbo() {
    TTurbo turbo;
    const double t0 = CpuSeconds();
    for (int i = 0; i < kFrames; ++i)
        if (!turbo.Frame()) return -1;
    return CpuSeconds() - t0;
}
#endif

// Both sides run the same 2000 steps on the same kind of set-up; direct chooses between plain
// member reads and OnTimer.
double TimeSteps(bool direct) {
    TSampling s;
    const double t0 = CpuSeconds();
    double sink = 0;
    for (int k = 0; k < kSteps; ++k) {
        if (direct) sink += s.Direct();
        else s.Bench->OnTimer();
    }
    benchmark::DoNotOptimize(sink);
    return CpuSeconds() - t0;
}

void Summary() {
    // The names are also the keys for Median and RatioText below, so they must be spelled the same
    // in all places.
    std::vector<TPairedSide> sides = {
        {"recorder MJPEG", [] { return TimeRecorder(platform::TAviCompression::Mjpeg); }},
        {"recorder raw", [] { return TimeRecorder(platform::TAviCompression::None); }},
    };
#ifdef XAL_BENCH_TURBOJPEG
    sides.push_back({"tjCompress2", [] { return TimeTurbo(); }});
#endif
    const TPairedTimes t = RunPairedRounds(sides, 7);
    std::printf("\n%d frames of %dx%d (median of 7 paired rounds), frames per second against the %d the file plays at:\n",
                kFrames, kWidth, kHeight, kPlayRate);
    for (const TPairedSide& s : sides) {
        const double m = t.Median(s.Name);
        // Keeps failed sides and a zero divisor out of the figures. A median of 0.6 s for 60
        // frames prints 10.00 ms a frame, 100.0 fps and 3.1x the play rate.
        if (m > 0)
            std::printf("  %-15s %7.2f ms a frame, %7.1f fps (%.1fx the play rate)\n", s.Name.c_str(), m * 1e3 / kFrames,
                        kFrames / m, kFrames / m / kPlayRate);
        else
            std::printf("  %-15s failed\n", s.Name.c_str());
    }
#ifdef XAL_BENCH_TURBOJPEG
    std::printf("  ratio recorder MJPEG/tjCompress2 %s\n", RatioText(t, "recorder MJPEG", "tjCompress2").c_str());
#else
    std::printf("  tjCompress2: skipped, libturbojpeg was not found at configure time (libturbojpeg0-dev)\n");
#endif
    std::printf("  ratio recorder MJPEG/recorder raw %s\n", RatioText(t, "recorder MJPEG", "recorder raw").c_str());

    const TPairedTimes p = RunPairedRounds(
        {{"benchmark step", [] { return TimeSteps(false); }}, {"direct reads", [] { return TimeSteps(true); }}}, 7);
    // The medians cover 2000 steps, so 0.1 s comes out as 50 us a step.
    std::printf("\n%d steps sampling %d properties (median of 7 paired rounds): benchmark %.2f us a step, direct reads "
                "%.3f us a step, ratio benchmark/direct %s\n",
                kSteps, kProperties, p.Median("benchmark step") * 1e6 / kSteps, p.Median("direct reads") * 1e6 / kSteps,
                RatioText(p, "benchmark step", "direct reads").c_str());
}

}  // namespace

int main(int argc, char** argv) { return RunBenchmarksThenSummary(argc, argv, &Summary); }
