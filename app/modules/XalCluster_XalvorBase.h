#pragma once
// The engine base: the first top-level module. Its run creates the engine's singletons in
// order, resolves every option (command line, configuration file, built-in default), copies
// the options into the flags, sets the data root and the collectors' switches, and installs
// the assertion chain. Everything else reads the options after it.

#include <cstdint>
#include <string>
#include <vector>

#include "app/modules/XalCluster.h"

class TXalCluster_XalvorBase : public TXalCluster {
    XAL_CLASS(TXalCluster_XalvorBase, TXalCluster)
public:
    TXalCluster_XalvorBase();
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_XalvorBase* Global();

    void Initialise() override;

    // ---- virtual operations ----
    virtual void BeforeSingletons() {}
    virtual void AfterSingletons() {}
    // The memory-check manager has nothing to set up on this platform: leak checks come from
    // the sanitizers.
    virtual void CreateMemCheckManager() {}
    virtual void CreateOperationCounterManager();
};

// The game's engine base: the base work, then the splash is brought up to date while the
// rest of the tree builds, and the steps of later subsystems (the terrain characteristics'
// global list, the mobiles kept out of the object-dependency analysis) run by name.
class TXalCluster_XalvorBase_SkullRing : public TXalCluster_XalvorBase {
    XAL_CLASS(TXalCluster_XalvorBase_SkullRing, TXalCluster_XalvorBase)
public:
    void Initialise() override;
};

// The registry-like store of the engine: kept in its global, nothing more yet.
class TXalRegedit : public TSuperXalObject {
    XAL_CLASS(TXalRegedit, TSuperXalObject)
public:
    TXalRegedit();
    void ReleaseResources() override;
};
TXalRegedit* XalRegedit();

// A singleton holding an empty list of executors.
class TMultiSingletonCreator : public TSuperXalObject {
    XAL_CLASS(TMultiSingletonCreator, TSuperXalObject)
public:
    TMultiSingletonCreator();
    void ReleaseResources() override;
    std::vector<TSuperXalObject*> FExecutors;
};
TMultiSingletonCreator* MultiSingletonCreator();

// Creates the engine's singletons with the data-language ones at their places.
void CreateAllEngineSingletons();

// Resolves every option into the global command-line object (made when missing) from `args`
// (the program's file first): a configuration file named by "-initfile" or by the user
// store's "InitFile" under "Software\Xalvor Systems\<title>" (variant 0 only), else the
// arguments themselves, which variant 0 keeps only with "-directx=1"; then the table's
// defaults, then the copy into the flags and the globals.
void SetCommandLineDefaults(int variant, const std::vector<std::string>& args, const std::string& title);
// Gives each option named in the configuration file its value where it has none. A file not
// found, or not a regular file of at most kConfigIniMaxBytes: a message box, and the defaults
// stand. A relative name is taken in the program's folder.
void LoadConfigIni(const std::string& fileName);
constexpr size_t kConfigIniMaxBytes = 1024 * 1024;
// The options copied into the flags, the assertion level, the memory counter and the breakpoint.
void CopyOptionsToGlobals();
// The functional-module loader starts dirty when "-moduleFonctionnelQDLDirty" is on; the
// recording of opened files follows "-enregistrePreCharger".
void ApplyFunctionalModuleDirtyOption();
// The processor counter when the engine base made its incremental profile group.
int64_t IncrementalProfileStart();

// Developer commands ("-devmode" or "-debug") are allowed only outside network sessions.
bool DeveloperCommandsAllowed();
void SetNetworkSessionOpen(bool open);
