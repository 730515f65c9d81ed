// Decoding the Ogg copies: the sound cursor (straight from the decoder, a first play through the
// block cache, a replay from the cache) against vorbisfile's ov_read alone on the same file.
// The file is 10 s of stereo 44.1 kHz tone encoded by oggenc at quality 3 (as the game makes
// its copies); without oggenc nothing is timed. Mixing: 8, 32 and 128 voices through our mixer,
// and through the engine's streamed buffers, against SDL_MixAudioFormat on the same voices, and
// against real time. A channel's spatial filter on 1,000 requests against sorting them by
// priority. Ratios are printed after the
// paired rounds.
#include <benchmark/benchmark.h>
#include <SDL.h>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchPairedRounds.h"
#include "platform/Random.h"
#include "platform/audio/AudioMixer.h"
#include "sound/requests/SoundRequest.h"
#include "world/mobiles/Mobile.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/FileSystem.h"
#include "platform/process/Process.h"
#include "sound/SoundContext.h"
#include "sound/stream/SoundStream.h"
#include "sound/stream/SoundStreamManagor.h"
#include "foundation/services/CFFlags.h"
#include "sound/device/DirectSound.h"
#include "sound/engine/XalDirectSound.h"

namespace {

// DecodeReference and ReadThrough both use this as the size of their output buffer, so the two
// decoders are asked for pieces of the same size. ov_read may return less than it is offered.
constexpr uint32_t kChunk = 16384;  // a streamed buffer's segment

// Appends the low bytes of v, lowest first, which is the byte order a WAV file needs on any host.
// Put(s, 44100, 2) adds 44 AC, since 44100 is 0xAC44. A negative sample arrives sign-extended to
// 32 bits, and its two low bytes are its 16-bit two's complement form.
void Put(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
}

// Returns a complete WAV file: a 44-byte header, then interleaved samples with 330 Hz on the left
// and 440 Hz on the right. Ten seconds make 441,000 frames, or 1,764,000 bytes of data. The peak
// of 12000 stays well within 16 bits.
std::string ToneWave(double seconds) {
    const uint32_t rate = 44100, frames = uint32_t(rate * seconds);
    std::string data;
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            Put(data, uint32_t(int16_t(12000 * std::sin(2 * M_PI * (330.0 + 110 * c) * i / rate))), 2);
    std::string w = "RIFF";
    // The RIFF length counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8
    // of the data chunk's header, then the samples. That is where 36 comes from.
    Put(w, uint32_t(36 + data.size()), 4);
    w += "WAVEfmt ";
    // The format chunk, in the order the standard fixes: its length, tag 1 for PCM, 2 channels,
    // the rate, bytes per second, 4 bytes per frame, 16 bits per sample.
    Put(w, 16, 4);
    Put(w, 1, 2);
    Put(w, 2, 2);
    Put(w, rate, 4);
    Put(w, rate * 4, 4);
    Put(w, 4, 2);
    Put(w, 16, 2);
    w += "data";
    Put(w, uint32_t(data.size()), 4);
    return w + data;
}

// The encoded file, made once; empty without oggenc.
const std::string& OggBytes() {
    // The lambda runs on the first call and its result is kept for the whole process. A failure is
    // kept too, as an empty string, so callers test empty() and the encoder is not tried again.
    static const std::string bytes = [] {
        char folder[] = "/tmp/xalbench-sound-XXXXXX";
        // mkdtemp writes the real name over the X's, so folder has to be a writable array and the
        // paths can only be built after this call.
        if (!mkdtemp(folder)) return std::string();
        const std::string wav = std::string(folder) + "/tone.wav", ogg = std::string(folder) + "/tone.ogg";
        std::string out;
        if (platform::WriteWholeFile(wav, ToneWave(10)) &&
            platform::RunProcess({"oggenc", "-Q", "-q", "3", "-o", ogg, wav}).Succeeded())
            platform::ReadWholeFile(ogg, out);
        // Reached whether or not encoding worked. The two files go first so that the folder is
        // empty when its turn comes.
        platform::DeleteFileAt(wav);
        platform::DeleteFileAt(ogg);
        platform::DeleteFolderAt(folder);
        return out;
    }();
    return bytes;
}

// ---- the reference: ov_read over the bytes in memory ----
struct TMemoryFile {
    // Borrowed from the caller. At stays between 0 and the size, because MemRead clamps and
    // MemSeek refuses anything else; the unsigned subtraction in MemRead depends on that.
    const std::string* Bytes;
    size_t At = 0;
};
// Keeps to fread's contract: the result counts items, not bytes, and is 0 at the end of the data,
// which vorbisfile takes as end of file.
size_t MemRead(void* p, size_t size, size_t n, void* src) {
    auto* f = static_cast<TMemoryFile*>(src);
    const size_t want = std::min(size * n, f->Bytes->size() - f->At);
    std::memcpy(p, f->Bytes->data() + f->At, want);
    f->At += want;
    return size ? want / size : 0;
}
// A target outside the data returns -1 and leaves the position alone. The exact end is allowed, as
// vorbisfile seeks there to learn the length of the file.
int MemSeek(void* src, ogg_int64_t off, int whence) {
    auto* f = static_cast<TMemoryFile*>(src);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(f->At) : int64_t(f->Bytes->size());
    if (base + off < 0 || base + off > int64_t(f->Bytes->size())) return -1;
    f->At = size_t(base + off);
    return 0;
}
long MemTell(void* src) { return long(static_cast<TMemoryFile*>(src)->At); }

// Decodes the whole file and returns the number of PCM bytes, or 0 if it cannot be opened. The
// close callback is null because the bytes belong to OggBytes, so ov_clear releases only the
// decoder's own state. The arguments 0, 2, 1 ask ov_read for little-endian, 16-bit, signed
// samples.
uint64_t DecodeReference() {
    TMemoryFile f{&OggBytes()};
    OggVorbis_File vf;
    if (ov_open_callbacks(&f, &vf, nullptr, 0, ov_callbacks{MemRead, MemSeek, nullptr, MemTell}) < 0) return 0;
    std::vector<char> out(kChunk);
    uint64_t total = 0;
    int section = 0;
    for (long got; (got = ov_read(&vf, out.data(), int(out.size()), 0, 2, 1, &section)) > 0;) total += uint64_t(got);
    ov_clear(&vf);
    return total;
}

// ---- ours ----
TXalOggSoundStream* OpenOurs() {
    // The stream gets its own copy of the encoded bytes. Callers open it before their timing
    // starts, so the copy and the opening stay out of the cursor figures.
    auto* file = new TXalMemoryStream(int64_t(OggBytes().size()));
    std::memcpy(file->Memory(), OggBytes().data(), OggBytes().size());
    auto* s = XalNew<TXalOggSoundStream>();
    s->OpenDirect(file, "tone.ogg");
    return s;
}
// Plays the stream once through a cursor of its own, so no read position carries over between
// passes. The total advances by whole chunks: a DataLength of 1,764,000 takes 108 reads and
// returns 1,769,472, so the result is no exact byte count. The last read may ask for more than is
// left.
uint64_t ReadThrough(TXalOggSoundStream* s) {
    TXalSoundStreamCursor* c = s->CreateCursor();
    std::vector<uint8_t> out(kChunk);
    uint64_t total = 0;
    for (; total < s->DataLength; total += kChunk) c->Read(out.data(), kChunk);
    XalFree(c);
    return total;
}

void BM_Decode_OvRead(benchmark::State& state) {
    if (OggBytes().empty()) return state.SkipWithError("oggenc missing");
    for (auto _ : state) benchmark::DoNotOptimize(DecodeReference());
}
BENCHMARK(BM_Decode_OvRead)->Unit(benchmark::kMillisecond);

void BM_Decode_CursorDirect(benchmark::State& state) {
    if (OggBytes().empty()) return state.SkipWithError("oggenc missing");
    TXalOggSoundStream* s = OpenOurs();
    // Has to be set before ReadThrough makes its cursor, so that each pass decodes afresh.
    s->DoNotCache = true;
    for (auto _ : state) benchmark::DoNotOptimize(ReadThrough(s));
    XalFree(s);
}
BENCHMARK(BM_Decode_CursorDirect)->Unit(benchmark::kMillisecond);

void BM_Decode_CursorReplayFromCache(benchmark::State& state) {
    if (OggBytes().empty()) return state.SkipWithError("oggenc missing");
    TSoundStreamManagor* cache = TSoundStreamManagor::Create(4096);
    TXalOggSoundStream* s = OpenOurs();
    // This untimed pass fills the cache; without it the first iteration would include decoding.
    ReadThrough(s);
    for (auto _ : state) benchmark::DoNotOptimize(ReadThrough(s));
    // The stream goes before the cache it has been reading through.
    XalFree(s);
    XalFree(cache);
}
BENCHMARK(BM_Decode_CursorReplayFromCache)->Unit(benchmark::kMillisecond);

// Runs the work once and returns the difference of two CpuSeconds readings. Whatever a caller does
// outside the lambda is not counted, which is how the sides below keep their setup out of the
// figures.
double Timed(const std::function<void()>& work) {
    const double t0 = CpuSeconds();
    work();
    return CpuSeconds() - t0;
}

// The check at the top also forces the encoding to happen before any side is timed. Each cursor
// side builds its stream, and its cache if it uses one, anew in every round, so no round profits
// from blocks an earlier one left behind.
void PairedDecode() {
    if (OggBytes().empty()) {
        std::printf("\n(oggenc not found: no decoding figures)\n");
        return;
    }
    const std::vector<TPairedSide> sides{
        {"ov_read", [] { return Timed([] { DecodeReference(); }); }},
        {"direct", [] {
             TXalOggSoundStream* s = OpenOurs();
             s->DoNotCache = true;
             const double t = Timed([&] { ReadThrough(s); });
             XalFree(s);
             return t;
         }},
        {"first", [] {
             // A new cache each time is what makes this a first play: the timed pass has to decode
             // and store.
             TSoundStreamManagor* cache = TSoundStreamManagor::Create(4096);
             TXalOggSoundStream* s = OpenOurs();
             const double t = Timed([&] { ReadThrough(s); });
             XalFree(s);
             XalFree(cache);
             return t;
         }},
        {"replay", [] {
             TSoundStreamManagor* cache = TSoundStreamManagor::Create(4096);
             TXalOggSoundStream* s = OpenOurs();
             // Same setup as the first play, but the pass that fills the cache is left untimed.
             ReadThrough(s);
             const double t = Timed([&] { ReadThrough(s); });
             XalFree(s);
             XalFree(cache);
             return t;
         }},
    };
    const TPairedTimes t = RunPairedRounds(sides, 9);
    std::printf("\nDecoding 10 s of stereo 44.1 kHz Ogg (quality 3), median of 9 paired rounds:\n");
    for (const std::string& n : t.Names)
        if (t.Median(n) > 0) std::printf("  %-8s %8.2f ms\n", n.c_str(), t.Median(n) * 1e3);
    std::printf("  cursor direct / ov_read      %s\n", RatioText(t, "direct", "ov_read").c_str());
    std::printf("  cursor first play / ov_read  %s (decode, then the copy into the cache)\n",
                RatioText(t, "first", "ov_read").c_str());
    std::printf("  cursor replay / ov_read      %s (from the cache)\n", RatioText(t, "replay", "ov_read").c_str());
}

// ---- mixing ----
constexpr size_t kMixFrames = 44100;  // one second of output
// Counted in frames: a stereo 16-bit chunk is 2048 samples, or 4096 bytes.
constexpr size_t kMixChunk = 1024;

// One second of noise per voice, 16-bit stereo at 44.1 kHz, at -20 dB so that sums stay sane.
std::vector<std::vector<int16_t>> VoiceSamples(size_t voices) {
    std::vector<std::vector<int16_t>> v(voices, std::vector<int16_t>(kMixFrames * 2));
    uint32_t x = 12345;
    for (auto& s : v)
        for (int16_t& a : s) {
            x = x * 1664525u + 1013904223u;
            a = int16_t(int32_t(x >> 16) % 3000);
        }
    return v;
}

// Creating and filling the voices is left outside the timing, so only Mix is measured. Sizes are
// in bytes: 88,200 samples give 176,400.
double MixOurs(const std::vector<std::vector<int16_t>>& samples) {
    platform::TAudioMixer mixer;
    for (const auto& s : samples) {
        platform::TAudioVoice* v =
            mixer.CreateVoice(platform::TPcmFormat{2, 44100, 16}, uint32_t(s.size() * 2), false);
        v->Write(0, s.data(), uint32_t(s.size() * 2));
        // Read as hundredths of a decibel, DirectSound's unit, this is a gain of about 0.501,
        // which matches the half volume in MixSdl.
        v->SetVolume(-600);
        v->Play(false);
    }
    std::vector<int16_t> out(kMixChunk * 2);
    return Timed([&] {
        for (size_t done = 0; done < kMixFrames; done += kMixChunk) mixer.Mix(out.data(), kMixChunk);
    });
}

double MixSdl(const std::vector<std::vector<int16_t>>& samples) {
    std::vector<int16_t> out(kMixChunk * 2);
    // Half of SDL's full volume of 128, so 64.
    const int volume = int(SDL_MIX_MAXVOLUME * 0.5);
    return Timed([&] {
        for (size_t done = 0; done < kMixFrames; done += kMixChunk) {
            // SDL adds into the destination, so each chunk has to start from silence or the
            // previous one would be heard again.
            std::memset(out.data(), 0, out.size() * 2);
            for (const auto& s : samples)
                SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                                   reinterpret_cast<const Uint8*>(s.data() + done * 2), AUDIO_S16LSB,
                                   Uint32(kMixChunk * 4), volume);
        }
    });
}

// The engine's way: each voice a streamed buffer of the engine's device, fed from a sound held
// in memory through its cursor, the segments refilled on the notifications as the mix moves on.
class TBenchStream : public TXalSoundStream {
public:
    TXalSoundStreamCursor* CreateCursor() override;
    // Borrowed: the vector has to outlive the stream and its cursors.
    const std::vector<int16_t>* Samples = nullptr;
};
class TBenchCursor : public TXalSoundStreamCursor {
public:
    // Fills all count bytes, with zeros once the sound has run out. For 176,400 bytes at Position
    // 163,840, a read of 16,384 copies 12,560 and clears 3,824. Position moves by count even past
    // the end, so later reads give pure silence.
    void Read(void* destination, uint32_t count) override {
        // The cast holds because TBenchStream::CreateCursor is what makes these cursors.
        const auto* s = static_cast<TBenchStream*>(Stream)->Samples;
        const uint64_t bytes = s->size() * 2;
        const uint32_t n = uint32_t(Position < bytes ? std::min<uint64_t>(count, bytes - Position) : 0);
        auto* out = static_cast<uint8_t*>(destination);
        std::memcpy(out, reinterpret_cast<const uint8_t*>(s->data()) + Position, n);
        std::memset(out + n, 0, count - n);
        Position += count;
    }
};
// Defined down here because XalNew needs the complete cursor type.
TXalSoundStreamCursor* TBenchStream::CreateCursor() {
    auto* c = XalNew<TBenchCursor>();
    c->Create(this);
    return c;
}

// Builds a device, streams and buffers, times the mix alone, then takes everything down. It runs
// once per round in the same process, so the shared state it touches, such as the output hook and
// the notify handler, has to be cleared before it returns.
double MixEngine(const std::vector<std::vector<int16_t>>& samples) {
    // Null when flags already exist, so the end of the function releases only an object made here.
    // The new object is not stored anywhere by this code, yet CFFlags() is used on the next line:
    // constructing it is what registers it.
    TCFFlags* flags = CFFlags() ? nullptr : XalNew<TCFFlags>();
    CFFlags()->FSoundOn = true;
    CFFlags()->FSoundOffOption = false;
    CreateDirectSoundLists();
    // Installed ahead of Open, it reports success without starting any output, so the mix advances
    // by the calls in the loop below.
    SoundImports().OpenOutput = [](TDirectSound&, std::string&) { return true; };  // pulled here
    auto* device = XalNew<TDirectSound>();
    device->Open(nullptr, nullptr, 0);
    device->SetPrimaryFormat(platform::TPcmFormat{2, 44100, 16});
    std::vector<TBenchStream*> streams;
    std::vector<TXalDirectSoundBuffer*> buffers;
    for (const auto& s : samples) {
        auto* stream = XalNew<TBenchStream>();
        stream->Samples = &s;
        // Tag 1 is PCM. BlockAlign is 2 channels times 2 bytes, and the bytes per second are that
        // times the rate, 176,400; the fields have to agree with the samples.
        stream->Format.FormatTag = 1;
        stream->Format.Channels = 2;
        stream->Format.SamplesPerSec = 44100;
        stream->Format.BlockAlign = 4;
        stream->Format.BitsPerSample = 16;
        stream->Format.AvgBytesPerSec = 44100 * 4;
        stream->DataLength = uint32_t(s.size() * 2);
        streams.push_back(stream);
        // The same -600 as in MixOurs, to keep the gain comparable.
        TXalDirectSoundBuffer* b = TXalDirectSoundBuffer::Make(device, nullptr, -600, false, stream);
        b->Play(0, -1);
        buffers.push_back(b);
    }
    platform::TAudioMixer* mixer = device->Mixer();
    std::vector<int16_t> out(kMixChunk * 2);
    const double t = Timed([&] {
        for (size_t done = 0; done < kMixFrames; done += kMixChunk) {
            mixer->Mix(out.data(), kMixChunk);
            // Polled after every chunk with the mix's own time, not the wall clock: 0 for the
            // first, 1024 / 44100 or about 0.023 s for the second. This drives the refilling of
            // the segments, so that work is part of the timing.
            if (TDSNotifyEventHandler* h = SoundContext().NotifyHandler)
                h->GetTimer()->Poll(double(done) / 44100);
        }
    });
    // Buffers go before the streams they read from, and both before the device.
    for (TXalDirectSoundBuffer* b : buffers) XalFree(b);
    for (TBenchStream* s : streams) XalFree(s);
    XalFree(device);
    // Clearing the pointer matters as well as freeing: the loop above tests it, and the next round
    // would otherwise poll a dead handler.
    XalFreeAndNil(SoundContext().NotifyHandler);
    SoundImports().OpenOutput = nullptr;
    XalFree(flags);
    return t;
}

void PairedMix() {
    std::printf("\nMixing 1 s of 16-bit stereo 44.1 kHz, median of 9 paired rounds:\n");
    for (size_t voices : {8u, 32u, 128u}) {
        // Made once per voice count and shared by the three sides, which only read it.
        const auto samples = VoiceSamples(voices);
        const std::vector<TPairedSide> sides{
            {"sdl", [&] { return MixSdl(samples); }},
            {"ours", [&] { return MixOurs(samples); }},
            {"engine", [&] { return MixEngine(samples); }},
        };
        const TPairedTimes t = RunPairedRounds(sides, 9);
        // The medians are seconds of work for one second of sound, so dividing by 1.0 gives the
        // share of real time: 5 ms prints as 0.0050.
        std::printf("  %3zu voices: ours %7.2f ms, SDL_MixAudioFormat %7.2f ms, ours / SDL %s, "
                    "ours / real time %.4f\n",
                    voices, t.Median("ours") * 1e3, t.Median("sdl") * 1e3, RatioText(t, "ours", "sdl").c_str(),
                    t.Median("ours") / 1.0);
        std::printf("             through the engine's streamed buffers %7.2f ms, engine / SDL %s, "
                    "engine / real time %.4f\n",
                    t.Median("engine") * 1e3, RatioText(t, "engine", "sdl").c_str(), t.Median("engine") / 1.0);
    }
}

// ---- the channel filter ----
// A mobile that stands where it is put.
class TBenchMobile : public TMobile {
public:
    void GetPosition(TD3DVector& out) override { out = At; }
    // Leaves out as the caller had it, so this mobile suits only code that asks for the position.
    void ComputeMatrix(TD3DMatrix& out) override { (void)out; }
    TD3DVector At;
};

// Owns a thousand requests, each tied to its own mobile and all sharing one sound. The fixed seed
// keeps positions and priorities the same from run to run.
struct TFilterSet {
    TVirtualSound_MetaData* Sound = XalNew<TVirtualSound_MetaData>();
    std::vector<TBenchMobile*> Mobiles;
    std::vector<TSoundRequest*> Requests;
    TFilterSet() {
        XalRandomize(7);
        for (int i = 0; i < 1000; ++i) {
            auto* m = XalNew<TBenchMobile>();
            m->At = {float(XalRandom(20000)), float(XalRandom(20000)), 0};
            auto* r = XalNew<TSoundRequest>();
            r->Sound = Sound;
            r->Position = m;
            r->Priority = XalRandom(100);
            Mobiles.push_back(m);
            Requests.push_back(r);
        }
    }
    ~TFilterSet() {
        // Requests point at the mobiles and the sound, so they are released first.
        for (TSoundRequest* r : Requests) XalFree(r);
        for (TBenchMobile* m : Mobiles) XalFree(m);
        XalFree(Sound);
    }
};

// Each call wraps the requests in new TPlayRequest objects, outside the timing, because the
// wrappers are used up while the requests serve the next round.
double FilterOurs(TFilterSet& set) {
    TPlayRequestList list;
    for (TSoundRequest* r : set.Requests) list.push_back(TPlayRequest::Make(r));
    auto* filter = XalNew<TPlayRequestFilterRepartitionSpatiale>();
    // A half-open square: 0 is inside, 20000 is not.
    filter->Inside = [](const TD3DVector& p) { return p.x >= 0 && p.x < 20000 && p.y >= 0 && p.y < 20000; };
    filter->MaxCount = 32;
    TPlayRequestList removed;
    const double t = Timed([&] { removed = filter->Filter(list); });
    // The two loops free each wrapper once, provided Filter moves what it rejects out of list and
    // into removed. If it left an entry in both, that entry would be freed twice.
    for (TPlayRequest* p : removed) XalFree(p);
    for (TPlayRequest* p : list) XalFree(p);
    XalFree(filter);
    return t;
}

// Sorts a copy of the pointers, made before the timing, so every round starts from the same order.
// The highest priorities come first and the cut to 32 equals MaxCount in FilterOurs. Equal
// priorities may fall in any order, as std::sort is not stable.
double FilterBySort(TFilterSet& set) {
    std::vector<TSoundRequest*> list = set.Requests;
    return Timed([&] {
        std::sort(list.begin(), list.end(), [](TSoundRequest* a, TSoundRequest* b) { return a->Priority > b->Priority; });
        list.resize(32);
    });
}

void PairedFilter() {
    // One set serves both sides and all nine rounds, since each side works on a list of its own.
    TFilterSet set;
    const std::vector<TPairedSide> sides{
        {"sort", [&] { return FilterBySort(set); }},
        {"spatial", [&] { return FilterOurs(set); }},
    };
    const TPairedTimes t = RunPairedRounds(sides, 9);
    std::printf("\nA channel of 32 slots filtering 1,000 requests over 30 x 30 cells, median of 9 paired rounds:\n");
    std::printf("  spatial filter %8.3f ms, sort by priority %8.3f ms, spatial / sort %s\n",
                t.Median("spatial") * 1e3, t.Median("sort") * 1e3, RatioText(t, "spatial", "sort").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    // Takes the library's own flags out of argv, so whatever remains is reported as unknown and
    // ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The paired rounds are not registered benchmarks, so a benchmark filter on the command line
    // does not skip them.
    PairedDecode();
    PairedMix();
    PairedFilter();
    benchmark::Shutdown();
    return 0;
}
