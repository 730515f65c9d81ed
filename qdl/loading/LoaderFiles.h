#pragma once
// What the data-language loaders need of the file sources: the text of a data file with the
// folder it was found in, the files a mask names, and the data root. One seam over the
// directory manager, so the loaders do not depend on how the sources are kept.

#include <string>
#include <vector>

class TSuperDataFatComponent;

struct TLoaderTextFile {
    std::string Text;
    std::string Folder;    // where the file was found, ending with a separator
    std::string FullPath;  // folder + name
};

// Raises EDataFileNotFound (a recoverable error) when no file source has the name.
void LoaderReadText(const std::string& name, TLoaderTextFile& file);
// Appends the data names that the mask ("*" and "?") matches, in every file source.
void LoaderFindFiles(const std::string& mask, bool recursive, std::vector<std::string>& names);
// The data root, ending with a separator.
std::string LoaderDataRoot();
// Makes the directory manager when none exists yet: a job takes its source from the manager's
// list, and a manager made later in the job would build that list again under it.
void LoaderEnsureSources();
// Where files generated from data of `source` are written and found (nil: data of no known
// source), ending with a separator: never a data pack's folder nor, in data-pack mode, the
// data tree.
std::string LoaderGeneratedRoot(TSuperDataFatComponent* source);
// The data root followed by the name, with "/" separators.
std::string LoaderFullPath(const std::string& name);
// The disk path of a generated data name (a "zzGen" step in it): below the data root while the
// tree can be written, else in the user's cache folder where the sources find it again.
std::string LoaderGeneratedFullPath(const std::string& name);
// The folder below which the files made beside the data (intermediate and generated files
// named by their data name) are written and looked for: the data root, or for a tree that
// cannot be written and in data-pack mode, their folder in the user's cache.
std::string LoaderTreeWriteRoot();
