// Packs a data tree into a data pack:  xal_packdata [--no-dates] [--texts-only] <data root> <pack file>
// The build runs it to make Data01.dat beside the game from data/Kardun. Unless told
// --texts-only, the pack also carries the cached binary of each data-language file that parses
// with the data language's own classes, so that a start from the pack reads binaries.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "qdl/packs/DataTreePacker.h"

int main(int argc, char** argv) {
    TDataTreePackOptions options;
    options.Binaries = true;
    int first = 1;
    for (; first < argc && argv[first][0] == '-' && argv[first][1] == '-'; ++first) {
        if (std::strcmp(argv[first], "--no-dates") == 0) options.KeepDates = false;
        else if (std::strcmp(argv[first], "--texts-only") == 0) options.Binaries = false;
        else break;
    }
    if (argc - first != 2) {
        std::fprintf(stderr, "usage: xal_packdata [--no-dates] [--texts-only] <data root> <pack file>\n");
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
