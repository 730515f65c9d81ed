#pragma once
// Packs a data tree into a data pack: every file below the root, under its name relative to
// the root ("\" between folders, case as on disk), stored byte-substituted and uncompressed,
// as the file sources read it. Generated folders ("zzGen"), "CVS" and "BAK".."BAK5" folders
// are left out. Entries and the table go in the order of the upper-cased names, so two packs
// of the same files compare equal byte for byte.

#include <string>

struct TDataTreePackOptions {
    // Record each file's date (packed DOS date-time); 0 for every entry otherwise, which
    // makes the pack independent of when the files were written.
    bool KeepDates = true;
};

// Writes `packFile` anew (a pack already there is replaced once the new one is complete)
// and returns the number of entries. EStreamError or EDataPackError when it cannot.
int PackDataTree(const std::string& root, const std::string& packFile, const TDataTreePackOptions& options = {});
