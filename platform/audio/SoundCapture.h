#pragma once
// A mix captured to a RIFF WAVE (16-bit stereo), and the check of a capture against what is
// expected of it: channels, rate, length within a tolerance, and the peak of each second within
// a range of levels. A run without a sound card is heard this way.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Writes frames as they come; the header's sizes are set when the file is closed.
class TWaveCaptureWriter {
public:
    TWaveCaptureWriter() = default;
    ~TWaveCaptureWriter();
    TWaveCaptureWriter(const TWaveCaptureWriter&) = delete;
    TWaveCaptureWriter& operator=(const TWaveCaptureWriter&) = delete;
    // False, with the reason in `error`, when the file cannot be made.
    bool Open(const std::string& path, uint32_t rate, std::string& error);
    // The file's size never goes past `bytes` (0: no limit): frames beyond it are dropped and
    // LimitReached tells.
    void SetLimitBytes(uint64_t bytes) { FLimitBytes = bytes; }
    bool LimitReached() const { return FLimitReached; }
    // Interleaved stereo frames.
    void Write(const int16_t* frames, size_t count);
    // Sets the header's sizes to what is written so far: a program that ends without closing
    // still leaves a whole WAVE.
    void Flush();
    // Completes the header; false when the disk refused some bytes.
    bool Close();
    uint64_t FramesWritten() const { return FFrames; }
    bool IsOpen() const { return FFile != nullptr; }

private:
    void WriteSizes();
    FILE* FFile = nullptr;
    uint64_t FFrames = 0;
    uint64_t FLimitBytes = 0;
    bool FLimitReached = false;
    bool FFailed = false;
};

// What a capture holds: its format, its length and the peak of each whole or last part second,
// in decibels below full scale (-120 for silence).
struct TCaptureAnalysis {
    uint16_t Channels = 0;
    uint32_t Rate = 0;
    uint16_t Bits = 0;
    uint64_t Frames = 0;
    std::vector<double> PeakDbPerSecond;
    double Seconds() const { return Rate ? double(Frames) / Rate : 0; }
};
// False, with the reason, for bytes that are no 16-bit PCM WAVE.
bool AnalyseCapture(const std::string& bytes, TCaptureAnalysis& out, std::string& error);

// The expectation file, a line a statement ('#' starts a comment):
//   channels N | rate N | seconds S TOLERANCE | peak FROM TO MIN_DB MAX_DB
// where a peak line holds for every second FROM <= s < TO.
struct TCapturePeakRange {
    int32_t From = 0, To = 0;
    double MinDb = -120, MaxDb = 0;
};
struct TCaptureExpectation {
    int32_t Channels = -1;
    int32_t Rate = -1;
    double Seconds = -1, SecondsTolerance = 0;
    std::vector<TCapturePeakRange> Peaks;
};
// False, with the line named in `error`, for a statement it cannot read.
bool ParseCaptureExpectation(const std::string& text, TCaptureExpectation& out, std::string& error);
// One line per difference; empty when the capture is as expected.
std::vector<std::string> CompareCapture(const TCaptureAnalysis& capture, const TCaptureExpectation& expected);

}  // namespace platform
