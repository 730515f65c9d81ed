#pragma once
// Builds RIFF WAVE bytes for the sound tests, damaged on demand.

#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

inline void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
inline void Put16(std::string& s, uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}

struct TWaveSpec {
    uint16_t Tag = 1;
    uint16_t Channels = 1;
    uint32_t Rate = 8000;
    uint16_t Bits = 16;
    uint32_t FmtSize = 16;          // as written in the chunk header
    std::string FmtExtra;           // bytes after the 16 of the record
    std::vector<int16_t> Samples = std::vector<int16_t>(80, 1000);
    bool WithData = true;
    int64_t DataSizeOverride = -1;  // the data chunk's written size, when not the real one
    std::string Before;             // chunks between "fmt " and "data"
    int64_t ByteRateOverride = -1;  // the byte rate written, when not rate × block size
};

inline std::string MakeWave(const TWaveSpec& w) {
    std::string fmt;
    Put16(fmt, w.Tag);
    Put16(fmt, w.Channels);
    Put32(fmt, w.Rate);
    const uint16_t align = uint16_t(w.Channels * (w.Bits / 8));
    Put32(fmt, w.ByteRateOverride >= 0 ? uint32_t(w.ByteRateOverride) : w.Rate * align);
    Put16(fmt, align);
    Put16(fmt, w.Bits);
    fmt += w.FmtExtra;
    std::string body = "WAVE";
    body += "fmt ";
    Put32(body, w.FmtSize);
    body += fmt;
    if (fmt.size() & 1) body += '\0';
    body += w.Before;
    if (w.WithData) {
        body += "data";
        const uint32_t size = uint32_t(w.Samples.size() * 2);
        Put32(body, w.DataSizeOverride >= 0 ? uint32_t(w.DataSizeOverride) : size);
        for (int16_t s : w.Samples) Put16(body, uint16_t(s));
    }
    std::string riff = "RIFF";
    Put32(riff, uint32_t(body.size()));
    return riff + body;
}

}  // namespace soundtest
