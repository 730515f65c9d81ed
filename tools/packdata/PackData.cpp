// Packs a data tree into a data pack:  xal_packdata [--no-dates] <data root> <pack file>
// The build runs it to make Data01.dat beside the game from data/Kardun.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "qdl/packs/DataTreePacker.h"

int main(int argc, char** argv) {
    TDataTreePackOptions options;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--no-dates") == 0) {
        options.KeepDates = false;
        first = 2;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: xal_packdata [--no-dates] <data root> <pack file>\n");
        return 2;
    }
    try {
        const int n = PackDataTree(argv[first], argv[first + 1], options);
        std::printf("xal_packdata: %d files packed into %s\n", n, argv[first + 1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xal_packdata: %s\n", e.what());
        return 1;
    }
    return 0;
}
