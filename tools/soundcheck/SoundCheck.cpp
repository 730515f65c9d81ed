// Compares a captured mix with what is expected of it and prints each difference: status 0 when
// the capture is as expected, 1 when it differs, 2 for an unreadable capture or expectation.
#include <cstdio>
#include <string>

#include "platform/FileSystem.h"
#include "platform/audio/SoundCapture.h"
#include "tools/common/ToolOptions.h"

// Works as a chain of gates, each returning before a later step could use a missing result:
// options, both files read whole, capture analysed, expectation parsed; only then does the
// comparison's list of differences choose between 0 and 1.
int main(int argc, char** argv) {
    std::string capture, expect;
    bool quiet = false;
    TToolOptions args("soundcheck", "CAPTURE.wav --expect=FILE [options]",
                      "Checks a captured mix (a 16-bit RIFF WAVE): channels, rate, length and the peak of each "
                      "second against an expectation file.");
    args.Text("--expect", expect, "FILE", "the expectation: channels, rate, seconds, peak lines");
    args.Flag("--quiet", quiet, "print the differences only, not the capture's figures");
    args.Positional("CAPTURE.wav", capture, true);
    // A negative status means the run goes on; 0 or more is the exit status itself.
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    // The expectation is given as an option, so its absence is caught here, before either file is
    // read.
    if (expect.empty()) {
        std::fprintf(stderr, "soundcheck: --expect is needed\n");
        return 2;
    }
    // One error text serves both parsing steps below: each failure prints it and returns, so it
    // can't carry over into the other's message.
    std::string bytes, text, error;
    if (!platform::ReadWholeFile(capture, bytes)) {
        std::fprintf(stderr, "soundcheck: cannot read %s\n", capture.c_str());
        return 2;
    }
    if (!platform::ReadWholeFile(expect, text)) {
        std::fprintf(stderr, "soundcheck: cannot read %s\n", expect.c_str());
        return 2;
    }
    platform::TCaptureAnalysis analysis;
    if (!platform::AnalyseCapture(bytes, analysis, error)) {
        std::fprintf(stderr, "soundcheck: %s: %s\n", capture.c_str(), error.c_str());
        return 2;
    }
    platform::TCaptureExpectation expected;
    if (!platform::ParseCaptureExpectation(text, expected, error)) {
        std::fprintf(stderr, "soundcheck: %s: %s\n", expect.c_str(), error.c_str());
        return 2;
    }
    // Quiet skips only these figures; the DIFFERS lines and the closing "as expected" are printed
    // either way.
    if (!quiet) {
        std::printf("%s: %u channels, %u Hz, %.3f s\n", capture.c_str(), unsigned(analysis.Channels),
                    unsigned(analysis.Rate), analysis.Seconds());
        // Seconds count from 0, so three peaks print as seconds 0, 1 and 2.
        for (size_t s = 0; s < analysis.PeakDbPerSecond.size(); ++s)
            std::printf("  second %2zu: peak %6.1f dB\n", s, analysis.PeakDbPerSecond[s]);
    }
    const auto differences = platform::CompareCapture(analysis, expected);
    for (const std::string& d : differences) std::printf("DIFFERS %s\n", d.c_str());
    if (differences.empty()) std::printf("as expected\n");
    // One difference or ten give the same status 1.
    return differences.empty() ? 0 : 1;
}
