#pragma once
// Plugs the data pack into the file sources: the directory manager's pack reader (a pack's
// table becomes the only source, and takes its pack with it when the list releases it) and
// the data-language listing of a pack.

#include <string>

class TSuperDataFatComponent;

// Opens the pack at `packPath` as a file source: EDataFileNotFound when it is missing,
// EStreamError when it cannot be opened,
// EDataPackError when it is no sound pack.
TSuperDataFatComponent* OpenDataPackSource(const std::string& packPath);

// The byte-substitution code and the string unscrambler, then the pack reader and the pack
// listing installed in the file sources. Run at start-up before the options are applied.
void CreateDataPackSingletons();
