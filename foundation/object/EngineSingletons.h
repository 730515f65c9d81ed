#pragma once
// The engine's singleton set-up, run once by the engine-base start-up before any data is
// loaded. The order is fixed: later services rely on the earlier ones existing (the collectors
// before the first release, the global flags before the options are copied, the compressor
// before the first packed file). Each singleton is created only when it does not exist yet.
//
// The singletons of the layers above the foundation come through `upper`, each group called at
// its place in the order; a nil entry is skipped.

struct TEngineSingletonCreators {
    // File-source list, data-pack switch, directory manager, current-folder pile, the QDL
    // module, the Caesar code and the object database.
    void (*DataSources)() = nullptr;
    // The QDL parser and the parser state.
    void (*Parser)() = nullptr;
    // The loaded-list check and the loading driver.
    void (*Loading)() = nullptr;
    // Required-file list, binary-text dump switch, binary reader and writer, universal save
    // walker, network writer, data-language codecs and the QDL file loader.
    void (*Saving)() = nullptr;
    // The first class registrations.
    void (*ClassRegistration)() = nullptr;
};

void CreateEngineSingletons(const TEngineSingletonCreators& upper = {});
