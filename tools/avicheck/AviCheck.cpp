// Prints what a recorded video holds (frames, size, rate, compression) and writes its first and
// last frames as Targa pictures where asked: a recording checked without a player. Status 0 for
// a readable file, 2 for one that is not.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/video/AviWriter.h"
#include "tools/common/ToolOptions.h"
#include "tools/common/ToolOutput.h"

namespace {

// Converts one frame to a Targa picture and writes it to path. On failure it prints the reason
// itself and answers false, so the caller only has to choose the exit status.
bool WriteFrame(const platform::TAviFileInfo& info, const std::vector<uint8_t>& frame, const std::string& path) {
    std::vector<uint8_t> targa;
    std::string error;
    if (!platform::AviFrameToTarga(info, frame, targa, error)) {
        std::fprintf(stderr, "avicheck: %s\n", error.c_str());
        return false;
    }
    // The view carries its length, so zero bytes in the picture do not cut it short.
    if (!platform::WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(targa.data()), targa.size()))) {
        std::fprintf(stderr, "avicheck: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("wrote %s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file, first, last;
    TToolOptions args("avicheck", "FILE.avi [options]",
                      "Prints a recorded video's frames, size, rate and compression, and writes its first and last "
                      "frames as Targa pictures.");
    args.Text("--first", first, "OUT.tga", "write the first frame there (a relative name below the per-user data folder)");
    args.Text("--last", last, "OUT.tga", "write the last frame there (a relative name below the per-user data folder)");
    args.Positional("FILE.avi", file, true);
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    // Has to follow Parse, which fills both strings.
    first = ToolOutputPath(first);
    last = ToolOutputPath(last);

    platform::TAviFileInfo info;
    std::vector<std::vector<uint8_t>> frames;
    std::string error;
    if (!platform::ReadAviFile(file, info, frames, error)) {
        std::fprintf(stderr, "avicheck: %s: %s\n", file.c_str(), error.c_str());
        return 2;
    }
    size_t keys = 0;
    // The comparison yields 0 or 1, so this counts the entries with that bit set instead of adding
    // up the bit's value.
    for (const platform::TAviFrameEntry& e : info.Index) keys += (e.Flags & 0x10) != 0;
    // The rate is the fraction Rate / Scale: 50 frames at 30000/1001 last 50 * 1001 / 30000, about
    // 1.67 s. A zero Rate gives 0 instead of a division by zero.
    const double seconds = info.Rate ? double(frames.size()) * info.Scale / info.Rate : 0;
    // Any handler other than MJPG is reported as uncompressed.
    std::printf("%s: %zu frames (%zu key frames), %d x %d, %u/%u frames per second, %.2f s, %s, %lld bytes\n",
                file.c_str(), frames.size(), keys, info.Width, info.Height, unsigned(info.Rate), unsigned(info.Scale),
                seconds, info.Handler == "MJPG" ? "MJPEG" : "uncompressed", (long long)platform::FileSize(file));
    // front() and back() are undefined on an empty vector, so this check must come before them.
    // Without --first or --last, a file with no frames still ends with status 0.
    if ((!first.empty() || !last.empty()) && frames.empty()) {
        std::fprintf(stderr, "avicheck: %s holds no frame to write\n", file.c_str());
        return 2;
    }
    // A failure here ends the run before the last frame is tried. In a file of one frame both
    // options write the same picture.
    if (!first.empty() && !WriteFrame(info, frames.front(), first)) return 2;
    if (!last.empty() && !WriteFrame(info, frames.back(), last)) return 2;
    return 0;
}
