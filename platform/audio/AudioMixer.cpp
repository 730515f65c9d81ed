/*
 * Mixes PCM voices into 16-bit stereo. Each voice holds its samples in a byte buffer with a
 * fractional frame cursor; Mix adds the playing voices into a float scratch buffer, applies the
 * master volume and converts. MixVoice does the work for one voice: gain, pan, resampling, cursor
 * movement and notifications. The voices share their mixer's FLock, so their controls and Mix
 * exclude one another; MixVoice, KernelFor and SampleAt run with it already held and must not take
 * it again. The mixer owns the voices, and a voice pointer is good until DestroyVoice or the
 * mixer's end.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

// An empty text means the format is accepted. CreateVoice relies on this to keep out formats that
// SampleAt and MixVoice cannot read.
std::string TPcmFormat::Check() const {
    if (Channels < 1 || Channels > 2) return "unsupported channel count " + std::to_string(Channels);
    if (BitsPerSample != 8 && BitsPerSample != 16) return "unsupported sample size " + std::to_string(BitsPerSample);
    if (SamplesPerSec < 1000 || SamplesPerSec > 192000) return "unsupported sample rate " + std::to_string(SamplesPerSec);
    return {};
}

// Dividing by 2000 turns hundredths of a decibel into a power of ten for amplitude: -2000 gives
// 0.1 and -600 about 0.5. The lowest setting is full silence rather than a tiny gain.
float AttenuationToGain(int32_t hundredthsOfDb) {
    if (hundredthsOfDb <= -10000) return 0;
    if (hundredthsOfDb >= 0) return 1;
    return float(std::pow(10.0, double(hundredthsOfDb) / 2000.0));
}

namespace {
float Dot(const TAudioVector& a, const TAudioVector& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
TAudioVector Cross(const TAudioVector& a, const TAudioVector& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
}  // namespace

// ---- voices ----
TAudioVoice::TAudioVoice(TAudioMixer* mixer, const TPcmFormat& format, uint32_t bytes, bool is3D)
    : FMixer(mixer), FFormat(format), FData(bytes, format.BitsPerSample == 8 ? 0x80 : 0), F3D(is3D) {}

// Treats the buffer as a ring: with a size of 1000, an offset of 900 and 300 bytes, 100 go to the
// end and 200 to the start. A refused write leaves the samples as they were.
bool TAudioVoice::Write(uint32_t offset, const void* data, uint32_t bytes) {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    const uint32_t size = Size();
    if (offset >= size || bytes > size) return false;
    const uint32_t first = std::min(bytes, size - offset);
    std::memcpy(FData.data() + offset, data, first);
    std::memcpy(FData.data(), static_cast<const uint8_t*>(data) + first, bytes - first);
    return true;
}

void TAudioVoice::Play(bool looping) {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    // The cursor stays where it is, so a stopped voice resumes from there.
    FPlaying = true;
    FLooping = looping;
}
void TAudioVoice::Stop() {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    FPlaying = false;
}
bool TAudioVoice::IsPlaying() const {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    return FPlaying;
}
bool TAudioVoice::IsLooping() const {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    return FLooping;
}
void TAudioVoice::SetVolume(int32_t v) {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    FVolume = std::clamp(v, -10000, 0);
}
int32_t TAudioVoice::GetVolume() const {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    return FVolume;
}
uint32_t TAudioVoice::GetPlayCursor() const {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    // The fraction is dropped: at frame 100.7 with 4-byte frames the result is 400.
    return uint32_t(FCursor) * FFormat.BlockAlign();
}
void TAudioVoice::SetPlayCursor(uint32_t offset) {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    const uint32_t frames = Size() / FFormat.BlockAlign();
    // Rounds down to a whole frame and wraps past the end: in 250 frames of 4 bytes, offset 1006
    // becomes frame 1.
    FCursor = frames ? double((offset / FFormat.BlockAlign()) % frames) : 0;
}
void TAudioVoice::Set3DEnabled(bool enabled) {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    F3DEnabled = enabled;
}
void TAudioVoice::SetPosition(const TAudioVector& p) {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    FPosition = p;
}
void TAudioVoice::SetMinDistance(float d) {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    // Zero selects the second rolloff formula in MixVoice, which has no full-volume zone.
    FMinDistance = d > 0 ? d : 0;
}
void TAudioVoice::SetNotificationPositions(const std::vector<uint32_t>& offsets) {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    FNotify = offsets;
    // Runs parallel to FNotify, and MixVoice uses one index for both, so they must change
    // together. Signals not yet taken are dropped.
    FSignalled.assign(offsets.size(), false);
}
// Taking a signal clears it, and several passes over the same offset before that count as one.
bool TAudioVoice::TakeNotification(size_t index) {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    if (index >= FSignalled.size() || !FSignalled[index]) return false;
    FSignalled[index] = false;
    return true;
}

void TAudioVoice::CopyFrom(const TAudioVoice& other) {
    std::lock_guard<std::mutex> g(FMixer->FLock);
    // Only the samples are copied, and only between buffers of equal size; cursor, volume and play
    // state stay.
    if (&other != this && other.FData.size() == FData.size()) FData = other.FData;
}

// Scales to the range from -1 up to just below 1: an 8-bit 192 gives 0.5, as those samples are
// centred on 128. The caller keeps the frame and channel within the buffer.
float TAudioVoice::SampleAt(uint32_t frame, uint16_t channel) const {
    const size_t at = size_t(frame) * FFormat.BlockAlign() + size_t(channel) * (FFormat.BitsPerSample / 8u);
    if (FFormat.BitsPerSample == 8) return (float(FData[at]) - 128.0f) / 128.0f;
    int16_t s;
    // Copied out because the byte buffer promises no alignment for a 16-bit read.
    std::memcpy(&s, FData.data() + at, 2);
    return float(s) / 32768.0f;
}

// ---- mixer ----
namespace {
// Sums the power series of the modified Bessel function, making each term from the one before,
// until a term no longer matters to the total. BesselI0(0) is 1.
double BesselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-12) break;
    }
    return sum;
}
}  // namespace

const std::vector<float>& TAudioMixer::KernelFor(uint32_t voiceRate) {
    // The lookup adds an empty table for a new rate, so empty means not yet computed; later calls
    // reuse the result.
    std::vector<float>& kernel = FKernels[voiceRate];
    if (!kernel.empty()) return kernel;
    // Cut-off at 45 % of the lower of the two rates (in cycles per voice sample): the band the
    // output can hold passes, the images of the voice's band above it are stopped.
    const double scale = std::min(1.0, double(FRate) / double(voiceRate));
    // A 22050 voice into a 44100 output gives 0.45; an 88200 voice gives 0.225, as the output
    // holds only half of its band.
    const double cutoff = 0.45 * scale;
    constexpr double kBeta = 8.0;  // Kaiser: about 80 dB in the stop band
    const double i0Beta = BesselI0(kBeta);
    // One entry closes the span from -kKernelHalf to +kKernelHalf, and one more lets MixVoice read
    // entry n + 1 at the very end.
    const size_t count = size_t(2 * kKernelHalf * kKernelSteps) + 2;
    kernel.resize(count);
    for (size_t n = 0; n < count; ++n) {
        const double t = double(n) / kKernelSteps - kKernelHalf;  // in voice samples
        const double x = 2 * cutoff * t;
        // The limit at zero is 1; the formula itself would divide zero by zero.
        const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
        const double w = t / kKernelHalf;
        // The test also covers the extra last entry, where the square root would get a negative
        // number.
        const double window = std::abs(w) >= 1 ? 0.0 : BesselI0(kBeta * std::sqrt(1 - w * w)) / i0Beta;
        kernel[n] = float(2 * cutoff * sinc * window);
    }
    return kernel;
}

// A zero rate is replaced because FRate is a divisor in MixVoice.
TAudioMixer::TAudioMixer(uint32_t outputRate) : FRate(outputRate ? outputRate : 44100) {}
TAudioMixer::~TAudioMixer() = default;

// On failure returns null and, if asked, puts the reason in error. The size test before rounding
// ensures that at least one whole frame remains.
TAudioVoice* TAudioMixer::CreateVoice(const TPcmFormat& format, uint32_t bytes, bool is3D, std::string* error) {
    std::string why = format.Check();
    if (why.empty() && bytes < format.BlockAlign()) why = "buffer smaller than one frame";
    if (!why.empty()) {
        if (error) *error = why;
        return nullptr;
    }
    // Whole frames only: a partial one would be read past its end.
    bytes -= bytes % format.BlockAlign();
    std::lock_guard<std::mutex> g(FLock);
    FVoices.emplace_back(new TAudioVoice(this, format, bytes, is3D));
    return FVoices.back().get();
}

void TAudioMixer::DestroyVoice(TAudioVoice* voice) {
    std::lock_guard<std::mutex> g(FLock);
    // Compares addresses only, so null or a pointer that is not in the list removes nothing.
    std::erase_if(FVoices, [voice](const std::unique_ptr<TAudioVoice>& v) { return v.get() == voice; });
}

size_t TAudioMixer::VoiceCount() const {
    std::lock_guard<std::mutex> g(FLock);
    return FVoices.size();
}

void TAudioMixer::SetListenerPosition(const TAudioVector& p) {
    std::lock_guard<std::mutex> g(FLock);
    FListener = p;
}
void TAudioMixer::SetListenerOrientation(const TAudioVector& front, const TAudioVector& top) {
    std::lock_guard<std::mutex> g(FLock);
    FFront = front;
    FTop = top;
}
void TAudioMixer::SetRolloffFactor(float f) {
    std::lock_guard<std::mutex> g(FLock);
    // Zero switches distance attenuation off; a negative factor could make a voice louder with
    // distance.
    FRolloff = std::max(f, 0.0f);
}
void TAudioMixer::SetDistanceFactor(float f) {
    std::lock_guard<std::mutex> g(FLock);
    FDistanceFactor = f > 0 ? f : 1;
}
void TAudioMixer::SetMasterVolume(int32_t v) {
    std::lock_guard<std::mutex> g(FLock);
    FMaster = std::clamp(v, -10000, 0);
}
void TAudioMixer::SetDrivenByOutput(bool driven) {
    std::lock_guard<std::mutex> g(FLock);
    FDriven = driven;
}
bool TAudioMixer::IsDrivenByOutput() const {
    std::lock_guard<std::mutex> g(FLock);
    return FDriven;
}

// The output must have room for frames * 2 samples, left and right alternating. Voices that are
// not playing add nothing and their cursors stand still.
void TAudioMixer::Mix(int16_t* out, size_t frames) {
    std::lock_guard<std::mutex> g(FLock);
    FScratch.assign(frames * 2, 0.0f);
    for (auto& v : FVoices)
        if (v->FPlaying) MixVoice(*v, FScratch.data(), frames);
    const float master = AttenuationToGain(FMaster);
    for (size_t i = 0; i < frames * 2; ++i) {
        // Several voices together can exceed full scale, so the sum is limited here, after the
        // master volume, before it would overflow 16 bits.
        const float s = std::clamp(FScratch[i] * master, -1.0f, 1.0f);
        out[i] = int16_t(std::lround(s * 32767.0f));
    }
}

void TAudioMixer::MixVoice(TAudioVoice& v, float* acc, size_t frames) {
    const uint32_t total = v.Size() / v.FFormat.BlockAlign();
    // Without frames, the last-frame index would wrap and the loop arithmetic would divide by
    // zero.
    if (!total) {
        v.FPlaying = false;
        return;
    }
    float gain = AttenuationToGain(v.FVolume);
    float left = 1, right = 1;
    if (v.F3D && v.F3DEnabled) {
        // Inverse-distance rolloff beyond the minimum distance, and a constant-power pan on the
        // listener's right axis.
        const TAudioVector d{v.FPosition.X - FListener.X, v.FPosition.Y - FListener.Y, v.FPosition.Z - FListener.Z};
        // With a minimum distance of 10 and a rolloff of 1, a voice at 30 gets 10 / (10 + 20), a
        // third. With no minimum distance, a voice at 3 gets 1 / (1 + 3), a quarter.
        const float dist = std::sqrt(Dot(d, d));
        if (dist > v.FMinDistance && v.FMinDistance > 0)
            gain *= v.FMinDistance / (v.FMinDistance + FRolloff * (dist - v.FMinDistance));
        else if (v.FMinDistance <= 0 && dist > 0)
            gain *= 1.0f / (1.0f + FRolloff * dist);
        // Top (0, 1, 0) and front (0, 0, 1) give right (1, 0, 0). The order of the operands
        // matters: swapping them would swap left and right.
        TAudioVector r = Cross(FTop, FFront);
        const float rl = std::sqrt(Dot(r, r));
        float pan = 0;
        // A voice at the listener's own place, or parallel front and top vectors, has no usable
        // direction and stays centred. Dividing by both lengths means that the orientation vectors
        // need not be unit length.
        if (dist > 1e-6f && rl > 1e-6f) pan = std::clamp(Dot(d, r) / (dist * rl), -1.0f, 1.0f);
        // At pan 0 both sides come to 1. At pan 1 the left is 0 and the right would be 1.41, which
        // the cap below brings to 1, so the near side stays full while the far side fades.
        left = std::sqrt((1 - pan) / 2) * float(M_SQRT2);
        right = std::sqrt((1 + pan) / 2) * float(M_SQRT2);
        left = std::min(left, 1.0f);
        right = std::min(right, 1.0f);
    }
    // Voice frames per output frame: 0.5 for a 22050 voice at 44100.
    const double step = double(v.FFormat.SamplesPerSec) / double(FRate);
    const bool stereo = v.FFormat.Channels == 2;
    // At the output's rate the samples are taken as they are; at another one, a windowed sinc
    // centred on the cursor (a looping voice wraps, a one-shot is silent beyond its ends).
    const bool resampled = v.FFormat.SamplesPerSec != FRate;
    const std::vector<float>* kernel = resampled ? &KernelFor(v.FFormat.SamplesPerSec) : nullptr;
    for (size_t i = 0; i < frames; ++i) {
        float l, r;
        if (!resampled) {
            const uint32_t frame = std::min(uint32_t(v.FCursor), total - 1);
            l = v.SampleAt(frame, 0);
            r = stereo ? v.SampleAt(frame, 1) : l;
        } else {
            const double whole = std::floor(v.FCursor);
            const int64_t base = int64_t(whole);
            // Kernel position of tap k: (k - frac + half) in kernel steps.
            const double at0 = (double(1 - kKernelHalf) - (v.FCursor - whole) + kKernelHalf) * kKernelSteps;
            // When every tap lies within the buffer, the wrap and end tests can be skipped for
            // each of them.
            const bool inside = base - kKernelHalf + 1 >= 0 && base + kKernelHalf < int64_t(total);
            l = r = 0;
            for (int k = 1 - kKernelHalf; k <= kKernelHalf; ++k) {
                int64_t j = base + k;
                if (!inside) {
                    // The remainder of a negative number is negative in C++, hence the second
                    // step: -3 in 100 frames becomes 97.
                    if (v.FLooping) j = ((j % int64_t(total)) + int64_t(total)) % int64_t(total);
                    else if (j < 0 || j >= int64_t(total)) continue;
                }
                const double at = at0 + double(k - 1 + kKernelHalf) * kKernelSteps;
                const size_t n = size_t(at);
                const float t = float(at - double(n));
                // Interpolates between table entries. With the cursor on a whole frame, the last
                // tap falls on entry 2 * kKernelHalf * kKernelSteps, so n + 1 is the final entry
                // of the table.
                const float h = (*kernel)[n] + ((*kernel)[n + 1] - (*kernel)[n]) * t;
                const float sl = v.SampleAt(uint32_t(j), 0);
                l += sl * h;
                r += (stereo ? v.SampleAt(uint32_t(j), 1) : sl) * h;
            }
        }
        acc[2 * i] += l * gain * left;
        acc[2 * i + 1] += r * gain * right;
        const double before = v.FCursor;
        double after = before + step;
        const uint32_t ba = v.FFormat.BlockAlign();
        // Notifications passed on this step, also across the wrap.
        for (size_t n = 0; n < v.FNotify.size(); ++n) {
            const double at = double(v.FNotify[n] / ba);
            // The range includes its start but not its end, so adjoining steps do not both signal
            // the same offset. In 100 looping frames, a step from 99.5 to 100.5 also covers 0 up
            // to 0.5 and so signals offset 0.
            if ((at >= before && at < after) || (after >= total && at < after - total)) v.FSignalled[n] = true;
        }
        if (after >= total) {
            if (!v.FLooping) {
                v.FPlaying = false;
                // A finished one-shot is rewound, so the next Play starts at the beginning. The
                // remaining output frames get nothing from it.
                v.FCursor = 0;
                return;
            }
            // A remainder rather than one subtraction, since a step can be longer than a very
            // short loop. The fraction is kept, so the pitch holds across the wrap.
            after = std::fmod(after, double(total));
        }
        v.FCursor = after;
    }
}

}  // namespace platform
