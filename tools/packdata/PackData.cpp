// Packs a data tree into a data pack:
//     xal_packdata [--no-dates] [--texts-only] [--files=LIST] [--generated=DIR] [--depfile=FILE] <data root> <pack file>
// The build runs it to make Data01.dat beside the game from data/Kardun, from the tracked files
// its LIST names (ListTrackedData.cmake), and writes the files it read as the pack's depfile.
// Unless told --texts-only, the pack also carries the cached binary of each data-language file
// that parses with the data language's own classes, so that a start from the pack reads
// binaries; a data-language text with a syntax error stops the packing.
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "tools/common/ToolOptions.h"
#include "qdl/packs/DataTreePacker.h"
#include "game/startup/DataLanguageImports.h"

namespace {

// One name a line; "#" begins a comment line. A line git quoted ("...", C escapes: a name
// with a quote, a back-slash or a control character) is read back.
bool ReadList(const std::string& path, std::vector<std::string>& names) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"') {
            std::string name;
            for (size_t i = 1; i + 1 < line.size(); ++i) {
                if (line[i] != '\\' || i + 2 >= line.size()) {
                    name += line[i];
                    continue;
                }
                const char c = line[++i];
                if (c >= '0' && c <= '7' && i + 2 < line.size()) {
                    name += char((c - '0') * 64 + (line[i + 1] - '0') * 8 + (line[i + 2] - '0'));
                    i += 2;
                } else {
                    name += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
                }
            }
            line = name;
        }
        names.push_back(line);
    }
    return true;
}

// Make's rule syntax, as Ninja reads it: spaces, "#" and "$" escaped.
std::string DepfileName(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#') out += '\\';
        if (c == '$') out += '$';
        out += c;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    TDataTreePackOptions options;
    options.Binaries = true;
    bool noDates = false, textsOnly = false;
    std::string list, depfile, root, pack;
    TToolOptions args("xal_packdata", "[options] <data root> <pack file>",
                      "Packs a data tree into a data pack (generated folders, CVS and BAK folders left out).");
    args.Flag("--no-dates", noDates, "record no file dates (a pack independent of when files were written)");
    args.Flag("--texts-only", textsOnly, "pack no cached binaries of the data-language texts");
    args.Text("--files", list, "LIST", "pack only the files LIST names, one a line relative to the root");
    args.Text("--generated", options.GeneratedRoot, "DIR",
              "also pack every file below DIR, the forms generated from the tree (meshconv --pack --out=DIR)");
    args.Text("--depfile", depfile, "FILE", "write the files read as a make rule for the pack");
    args.Positional("<data root>", root, true);
    args.Positional("<pack file>", pack, true);
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    options.KeepDates = !noDates;
    options.Binaries = !textsOnly;

    std::vector<std::string> names, inputs;
    if (!list.empty()) {
        if (!ReadList(list, names)) {
            std::fprintf(stderr, "xal_packdata: cannot read the list %s\n", list.c_str());
            return 1;
        }
        // A list without names (a tree that is no checkout) packs the tree.
        if (!names.empty()) options.Files = &names;
    }
    options.Inputs = &inputs;
    try {
        const int n = PackDataTree(root, pack, options);
        std::printf("xal_packdata: %d files packed into %s\n", n, pack.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xal_packdata: %s\n", e.what());
        return 1;
    }
    if (!depfile.empty()) {
        std::ofstream out(depfile, std::ios::binary | std::ios::trunc);
        out << DepfileName(pack) << ":";
        for (const std::string& f : inputs) out << " \\\n  " << DepfileName(f);
        if (!list.empty()) out << " \\\n  " << DepfileName(list);
        out << "\n";
        if (!out) {
            std::fprintf(stderr, "xal_packdata: cannot write %s\n", depfile.c_str());
            return 1;
        }
    }
    return 0;
}
