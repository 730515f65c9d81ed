// Writes the demo music as a WAVE file (PCM 16-bit mono 22050 Hz), the way the game keeps its
// sounds: the build makes it in the data tree (Data/Sons/Musique.wav) and packs it, and the game
// plays the Ogg copies it generates from it, streamed. Sixteen bars of eight notes, arpeggios over C,
// A minor, F and G played four ways; each note rises and falls back to nothing within its own
// length, so the end meets the start and the music loops without a seam.
//     musicgen OUT.wav [--bars=N]
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/common/ToolOptions.h"

namespace {

constexpr int kRate = 22050;
constexpr double kNoteSeconds = 0.5;

// Equal temperament from MIDI note numbers (69 is the A at 440 Hz).
double Frequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// One bar: eight notes of the chord whose root is `root`, in one of four figures.
std::vector<int> Bar(int root, bool minor, int figure) {
    const int third = root + (minor ? 3 : 4), fifth = root + 7, octave = root + 12;
    switch (figure % 4) {
        case 0: return {root, third, fifth, octave, fifth, third, root + 2, root - 1};
        case 1: return {octave, fifth, third, root, third, fifth, octave, fifth};
        case 2: return {root, fifth, third, octave, third, fifth, root, third};
        default: return {third, fifth, octave, third + 12, octave, fifth, third, root + 2};
    }
}

std::vector<int16_t> Tune(int bars) {
    struct TChord {
        int Root;
        bool Minor;
    };
    const TChord chords[] = {{60, false}, {57, true}, {53, false}, {55, false}};  // C, Am, F, G
    const int perNote = int(kRate * kNoteSeconds);
    std::vector<int16_t> samples;
    samples.reserve(size_t(bars) * 8 * size_t(perNote));
    for (int b = 0; b < bars; ++b) {
        const TChord& c = chords[b % 4];
        for (int note : Bar(c.Root, c.Minor, b / 4)) {
            const double hz = Frequency(note);
            for (int i = 0; i < perNote; ++i) {
                const double t = double(i) / kRate;
                const double envelope = std::pow(std::sin(M_PI * i / perNote), 2);
                const double s = 0.35 * envelope * (std::sin(2 * M_PI * hz * t) + 0.3 * std::sin(4 * M_PI * hz * t));
                samples.push_back(int16_t(std::lround(s * 32767)));
            }
        }
    }
    return samples;
}

void Put16(std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, uint16_t(v & 0xFFFF));
    Put16(out, uint16_t(v >> 16));
}

bool WriteWave(const std::string& path, const std::vector<int16_t>& samples) {
    const uint32_t data = uint32_t(samples.size() * 2);
    std::string out = "RIFF";
    Put32(out, 36 + data);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, kRate);
    Put32(out, kRate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, data);
    for (int16_t s : samples) Put16(out, uint16_t(s));
    // Written beside and renamed over: a build stopped halfway leaves no half file.
    const std::string partial = path + ".part";
    std::FILE* f = std::fopen(partial.c_str(), "wb");
    if (!f) {
        std::perror(partial.c_str());
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) std::filesystem::rename(partial, path, ec);
    if (!ok || ec) {
        std::fprintf(stderr, "musicgen: cannot write %s%s%s\n", path.c_str(), ec ? ": " : "", ec ? ec.message().c_str() : "");
        std::filesystem::remove(partial, ec);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int bars = 16;
    std::string out;
    TToolOptions args("musicgen", "OUT.wav [--bars=N]",
                      "Writes the demo music, a tune of bars of eight notes that loops without a seam, as a WAVE file.");
    args.Int("--bars", bars, 1, 1024, "N", "bars of four seconds (default 16)");
    args.Positional("OUT.wav", out, true);
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    std::error_code made;
    if (const std::filesystem::path folder = std::filesystem::path(out).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, made);
    if (made) {
        std::fprintf(stderr, "musicgen: cannot make the folder of %s: %s\n", out.c_str(), made.message().c_str());
        return 1;
    }
    const std::vector<int16_t> samples = Tune(bars);
    if (!WriteWave(out, samples)) return 1;
    std::printf("musicgen: %s, %.0f s\n", out.c_str(), double(samples.size()) / kRate);
    return 0;
}
