#pragma once
// The data layer's steps of the engine's singleton set-up, in the order the start-up needs.

// The file-source list, the data-pack switch, the directory manager, the current-folder pile,
// the loading phases and the object database.
void CreateDataSourceAndDatabaseSingletons();
// The loaded-list check, the loading driver (with its transaction manager), the loader kinds
// and the generated-file cache, and the text writer.
void CreateLoadingSingletons();
// What the data layer takes from the options once the command line and its defaults are read
// (the singletons above are made before): the loading phases' dirty mark and the recording of
// opened files.
void ApplyLoadingOptions();
