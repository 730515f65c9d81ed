// Writes a large mesh source for benchmarks and stress runs (AseGenText.h says what it holds):
//     asegen OUT.ASE [--grid=N] [--frames=F]
#include <cstdio>
#include <string>

#include "asegen/AseGenText.h"
#include "tools/common/ToolOptions.h"

int main(int argc, char** argv) {
    int n = 100, frames = 1;
    std::string out;
    TToolOptions args("asegen", "OUT.ASE [--grid=N] [--frames=F]",
                      "Writes a mesh source of a grid of N x N cells with F animation frames.");
    args.Int("--grid", n, 1, 2000, "N", "cells a side, 1 to 2000 (default 100)");
    args.Int("--frames", frames, 1, 1000, "F", "animation frames, 1 to 1000 (default 1)");
    args.Positional("OUT.ASE", out, true);
    // Parse answers -1 when the tool should go on, so 0 after the usage text also ends here.
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    // Binary mode keeps the line ends as plain "\n" on every platform.
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) {
        std::perror(out.c_str());
        return 1;
    }
    const std::string text = AseGridText(n, frames);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing flushes buffered data, so a full disk may show only here. fclose stands first in the
    // test so that the file is closed even after a short write.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : 1;
}
