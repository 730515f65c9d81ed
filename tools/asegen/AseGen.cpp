// Writes a large mesh source for benchmarks and stress runs (AseGenText.h says what it holds):
//     asegen OUT.ASE [--grid N] [--frames F]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "asegen/AseGenText.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: asegen OUT.ASE [--grid N] [--frames F]\n");
        return 2;
    }
    int n = 100, frames = 1;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--grid")) n = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(argv[i + 1]);
    }
    if (n < 1 || n > 2000 || frames < 1 || frames > 1000) {
        std::fprintf(stderr, "asegen: grid 1..2000, frames 1..1000\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const std::string text = AseGridText(n, frames);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : 1;
}
