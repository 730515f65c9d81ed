/*
 * Writes 16-bit stereo frames to a WAVE file, reads such bytes back into a format and a peak per
 * second, and compares that with a parsed text of expected values. The writer puts down a 44-byte
 * header with provisional sizes first, so Open must come before Write, and Flush or Close patches
 * the sizes in later. Analysis and parsing each fill their own structure, and CompareCapture needs
 * both to have succeeded. Problems come back as text, not as exceptions of its own.
 */
#include "platform/audio/SoundCapture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

namespace platform {

namespace {
// Lowest byte first, as RIFF wants on any machine: 44100 (0xAC44) in 4 bytes goes out as 44 AC 00
// 00.
void Put(FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(int((v >> (8 * i)) & 0xFF), f);
}
// The inverse of Put. It checks no bounds, so the caller must know that at + bytes lies inside the
// string. The uint8_t cast keeps bytes above 0x7F from sign-extending into the higher ones.
uint32_t Get(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(uint8_t(s[at + size_t(i)])) << (8 * i);
    return v;
}
// std::to_string would give six decimals; here -6.0206 with 1 decimal reads "-6.0".
std::string Fixed(double v, int decimals) {
    std::ostringstream o;
    o.setf(std::ios::fixed);
    o.precision(decimals);
    o << v;
    return o.str();
}
}  // namespace

TWaveCaptureWriter::~TWaveCaptureWriter() { Close(); }

// A file still open is completed first. The byte limit outlives Open, while the frame count and
// both flags start afresh for the new file.
bool TWaveCaptureWriter::Open(const std::string& path, uint32_t rate, std::string& error) {
    Close();
    FFile = std::fopen(path.c_str(), "wb");
    if (!FFile) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    FFrames = 0;
    FFailed = false;
    FLimitReached = false;
    std::fwrite("RIFF", 1, 4, FFile);
    // The RIFF size counts what follows its own field: 36 bytes of header remain while there is no
    // data.
    Put(FFile, 36, 4);
    std::fwrite("WAVEfmt ", 1, 8, FFile);
    Put(FFile, 16, 4);
    Put(FFile, 1, 2);
    Put(FFile, 2, 2);
    Put(FFile, rate, 4);
    // Bytes per second, at 4 bytes a stereo frame: 176400 for a rate of 44100.
    Put(FFile, rate * 4, 4);
    Put(FFile, 4, 2);
    Put(FFile, 16, 2);
    std::fwrite("data", 1, 4, FFile);
    Put(FFile, 0, 4);
    return true;
}

void TWaveCaptureWriter::Write(const int16_t* frames, size_t count) {
    if (!FFile || count == 0) return;
    if (FLimitBytes > 0) {
        // 44 bytes of header, then 4 a frame.
        const uint64_t most = FLimitBytes > 44 ? (FLimitBytes - 44) / 4 : 0;
        const uint64_t room = most > FFrames ? most - FFrames : 0;
        // With a limit of 1044 bytes, 250 frames fit; after 200 of them a block of 80 is cut to
        // 50. A block that fills the file exactly sets the flag too.
        if (count >= room) {
            FLimitReached = true;
            count = size_t(room);
            if (count == 0) return;
        }
    }
    // Little-endian on disk, whatever the machine.
    std::vector<uint8_t> bytes(count * 4);
    for (size_t i = 0; i < count * 2; ++i) {
        const uint16_t s = uint16_t(frames[i]);
        bytes[2 * i] = uint8_t(s & 0xFF);
        bytes[2 * i + 1] = uint8_t(s >> 8);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), FFile) != bytes.size()) FFailed = true;
    FFrames += count;
}

// Patches the two size fields at offsets 4 and 40: 1000 frames give 4036 and 4000. The file
// position is left inside the header, so a caller that goes on writing must seek to the end again.
void TWaveCaptureWriter::WriteSizes() {
    // A RIFF size field holds 32 bits: a capture that long keeps the largest it can say.
    const uint64_t data = std::min<uint64_t>(FFrames * 4, 0xFFFFFFFFull - 36);
    std::fseek(FFile, 4, SEEK_SET);
    Put(FFile, uint32_t(36 + data), 4);
    std::fseek(FFile, 40, SEEK_SET);
    Put(FFile, uint32_t(data), 4);
}

void TWaveCaptureWriter::Flush() {
    if (!FFile) return;
    WriteSizes();
    // Without this the next Write would overwrite the samples right after the header.
    std::fseek(FFile, 0, SEEK_END);
    if (std::fflush(FFile) != 0) FFailed = true;
}

bool TWaveCaptureWriter::Close() {
    if (!FFile) return !FFailed;
    WriteSizes();
    // Buffered bytes may reach the disk only now, so a full disk can first show here. Later calls
    // repeat the same answer until another Open.
    if (std::fclose(FFile) != 0) FFailed = true;
    FFile = nullptr;
    return !FFailed;
}

bool AnalyseCapture(const std::string& bytes, TCaptureAnalysis& out, std::string& error) {
    out = {};
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    size_t at = 12, dataAt = 0, dataSize = 0;
    bool haveFormat = false;
    // Walks the chunks, each an id and a 32-bit size in 8 bytes, skipping unknown ones. The walk
    // ends at the data chunk, so the format chunk has to come before it.
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = Get(bytes, at + 4, 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > bytes.size()) {
                error = "format chunk cut short";
                return false;
            }
            if (Get(bytes, body, 2) != 1) {
                error = "not PCM (format " + std::to_string(Get(bytes, body, 2)) + ")";
                return false;
            }
            out.Channels = uint16_t(Get(bytes, body + 2, 2));
            out.Rate = Get(bytes, body + 4, 4);
            out.Bits = uint16_t(Get(bytes, body + 14, 2));
            haveFormat = true;
        } else if (id == "data") {
            dataAt = body;
            // A capture cut off before its header was completed still shows what it holds.
            dataSize = std::min(size, bytes.size() - body);
            break;
        }
        // Chunks start on even offsets: a body of 5 bytes is followed by one of padding.
        at = body + size + (size & 1);
    }
    // A data body starts at 20 or later, so 0 can stand for none found.
    if (!haveFormat || dataAt == 0) {
        error = haveFormat ? "no data chunk" : "no format chunk";
        return false;
    }
    if (out.Bits != 16 || out.Channels == 0 || out.Rate == 0) {
        error = "only 16-bit PCM with channels and a rate is read (" + std::to_string(out.Channels) + " channels, " +
                std::to_string(out.Rate) + " Hz, " + std::to_string(out.Bits) + " bits)";
        return false;
    }
    const size_t frameBytes = size_t(out.Channels) * 2;
    out.Frames = dataSize / frameBytes;
    // At 44100 Hz, 100000 frames give three entries, the last from the remaining 11800 frames.
    for (uint64_t start = 0; start < out.Frames; start += out.Rate) {
        const uint64_t end = std::min<uint64_t>(out.Frames, start + out.Rate);
        int peak = 0;
        for (uint64_t f = start; f < end; ++f)
            for (uint16_t c = 0; c < out.Channels; ++c) {
                const int s = int16_t(uint16_t(Get(bytes, dataAt + size_t(f) * frameBytes + size_t(c) * 2, 2)));
                peak = std::max(peak, std::abs(s));
            }
        // A peak of 16384 gives about -6.02 dB and 32768 gives 0. Silence gets a fixed floor, as
        // the logarithm of 0 is minus infinity.
        out.PeakDbPerSecond.push_back(peak == 0 ? -120.0 : 20.0 * std::log10(double(peak) / 32768.0));
    }
    return true;
}

// Peak statements add up, while a repeated channels, rate or seconds replaces the earlier one. On
// failure `out` keeps what was read before the bad line.
bool ParseCaptureExpectation(const std::string& text, TCaptureExpectation& out, std::string& error) {
    out = {};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        // Stays false for an unknown key, which is thus reported like a malformed value.
        bool ok = false;
        if (key == "channels") ok = bool(words >> out.Channels) && out.Channels > 0;
        else if (key == "rate") ok = bool(words >> out.Rate) && out.Rate > 0;
        else if (key == "seconds") ok = bool(words >> out.Seconds >> out.SecondsTolerance) && out.Seconds >= 0;
        else if (key == "peak") {
            TCapturePeakRange p;
            ok = bool(words >> p.From >> p.To >> p.MinDb >> p.MaxDb) && p.From >= 0 && p.To > p.From &&
                 p.MinDb <= p.MaxDb;
            if (ok) out.Peaks.push_back(p);
        }
        std::string extra;
        if (ok && (words >> extra)) ok = false;
        if (!ok) {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return false;
        }
    }
    return true;
}

// Negative channels, rate or seconds mean the expectation didn't state them, so they aren't
// compared. Range ends and the tolerance itself still pass.
std::vector<std::string> CompareCapture(const TCaptureAnalysis& c, const TCaptureExpectation& e) {
    std::vector<std::string> d;
    if (e.Channels >= 0 && c.Channels != e.Channels)
        d.push_back("channels: " + std::to_string(c.Channels) + ", expected " + std::to_string(e.Channels));
    if (e.Rate >= 0 && int64_t(c.Rate) != e.Rate)
        d.push_back("rate: " + std::to_string(c.Rate) + " Hz, expected " + std::to_string(e.Rate));
    if (e.Seconds >= 0 && std::fabs(c.Seconds() - e.Seconds) > e.SecondsTolerance)
        d.push_back("length: " + Fixed(c.Seconds(), 3) + " s, expected " + Fixed(e.Seconds, 3) + " s +/- " +
                    Fixed(e.SecondsTolerance, 3));
    for (const TCapturePeakRange& p : e.Peaks)
        for (int32_t s = p.From; s < p.To; ++s) {
            // A capture that is too short gets a line for each expected second it lacks.
            if (size_t(s) >= c.PeakDbPerSecond.size()) {
                d.push_back("second " + std::to_string(s) + ": missing, expected a peak in " + Fixed(p.MinDb, 1) +
                            " .. " + Fixed(p.MaxDb, 1) + " dB");
                continue;
            }
            const double v = c.PeakDbPerSecond[size_t(s)];
            if (v < p.MinDb || v > p.MaxDb)
                d.push_back("second " + std::to_string(s) + ": peak " + Fixed(v, 1) + " dB, expected " +
                            Fixed(p.MinDb, 1) + " .. " + Fixed(p.MaxDb, 1) + " dB");
        }
    return d;
}

}  // namespace platform
