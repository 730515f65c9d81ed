// mapobjgen: writes a map's "Objets3D" file of made-up decors (tools/mapobjgen/MapObjGen.h), for
// measuring how the game and the editor bear a crowded map.

#include <cstdio>
#include <string>

#include "common/ToolOptions.h"
#include "mapobjgen/MapObjGen.h"

int main(int argc, char** argv) {
    // Case size and height have no option, so they are the same in every run; the same count,
    // cases and seed give the same file.
    int count = 5000, cases = 16, seed = 1;
    double caseSize = 680, z = 800;
    std::string out;
    TToolOptions args("mapobjgen", "OUT.qdl [options]", "Writes the save records of made-up decors of the demo types.");
    args.Int("--count", count, 1, 1000000, "N", "decors (5000)");
    args.Int("--cases", cases, 1, 4096, "N", "the map's side in cases (16)");
    args.Int("--seed", seed, 0, 2147483647, "N", "the order's seed (1)");
    args.Positional("OUT.qdl", out, true);
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    // The map is square, so `cases` serves for both sides. With 16 cases of 680, positions lie
    // between 340 and 340 + 15 * 680 = 10540.
    const std::string text = MapDecorsAsRecords(GenerateMapDecors(count, cases, cases, float(caseSize), uint32_t(seed)),
                                                float(z));
    FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "mapobjgen: cannot write %s\n", out.c_str());
        return 1;
    }
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close comes first in the test so that it happens even after a short write.
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "mapobjgen: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%d decors written to %s\n", count, out.c_str());
    return 0;
}
