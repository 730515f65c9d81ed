#pragma once
// Packs a data tree into a data pack: every file below the root, under its name relative to
// the root ("\" between folders, case as on disk), stored byte-substituted and uncompressed,
// as the file sources read it, or only the files a list names (the tracked files of a
// checkout). Generated folders (any name beginning with "zzGen"), "CVS" and "BAK".."BAK5"
// folders are left out either way. Entries and the table go in the order of the upper-cased names, so two packs
// of the same files compare equal byte for byte.

#include <string>
#include <vector>

struct TDataTreePackOptions {
    // Record each file's date (packed DOS date-time); 0 for every entry otherwise, which
    // makes the pack independent of when the files were written.
    bool KeepDates = true;
    // Also store the cached binary of every data-language file that parses on its own (with
    // the classes of the data language and what earlier files of the tree define), under its
    // "zzGen" name, stamped with the packed date of its text so that the loader takes it while
    // the pack's text is the one it was made from. Files that do not parse stay text only.
    bool Binaries = false;
    // When set, the files to pack: names relative to the root ("/" or "\\" between folders).
    // A listed file that is missing is left out with a message; nothing else below the root is
    // read.
    const std::vector<std::string>* Files = nullptr;
    // When set, a folder of files generated from the tree (a mesh converter's output): every
    // file below it is packed under its name relative to it, generated folders included, so a
    // start from the pack finds the generated forms its sources are not shipped to make.
    std::string GeneratedRoot{};
    // When set, receives the disk path of every file the pack was made from (a build's
    // dependency list).
    std::vector<std::string>* Inputs = nullptr;
};

// Writes `packFile` anew (a pack already there is replaced once the new one is complete)
// and returns the number of entries (binaries not counted). EStreamError or EDataPackError when it cannot.
int PackDataTree(const std::string& root, const std::string& packFile, const TDataTreePackOptions& options = {});
