#pragma once
// Mask loads of the start-up modules, and the module that is nothing but one. A mask load
// reads every data file a mask finds (in the folder, and its sub-folders when asked) into one
// namespace, or outside any, inside a loading phase; a folder that nothing fills yet loads
// nothing. A module that undoes its load at shutdown keeps the list of what it loaded.

#include <string>
#include <vector>

#include "app/modules/XalCluster.h"
#include "qdl/db/QDLDatabase_Load.h"

// The text and no-cache data extensions, as masks write them after "*".
inline constexpr const char* kQDLMaskExt = ".qdl";
inline constexpr const char* kQDLNoCacheMaskExt = ".qdlZoDIGen";

struct TQDLMaskLoad {
    std::string Namespace;           // empty: outside any namespace
    std::vector<std::string> Masks;  // read together; a file two masks find is read once
    bool SubFolders = true;
};

// Opens a loading phase of the data loader for its lifetime.
class TQDLLoadingPhase {
public:
    TQDLLoadingPhase();
    ~TQDLLoadingPhase();
    TQDLLoadingPhase(const TQDLLoadingPhase&) = delete;
    TQDLLoadingPhase& operator=(const TQDLLoadingPhase&) = delete;
};

// Loads each group in order inside one loading phase; what they loaded is appended to
// `collected` when given. The namespace context is empty afterwards, also after a failure.
void LoadQDLMasks(const std::vector<TQDLMaskLoad>& loads, TObjectVector* collected = nullptr);
// Removes every name in `ns` from the database, the template table and the semantic-group
// table; an empty namespace removes nothing.
void ForgetQDLNamespace(const std::string& ns);

// One mask load as a module. A permanent one loads on its first run only and keeps nothing;
// any other collects what it loaded and, at shutdown, releases it and forgets its namespace.
class TXalCluster_LoadQDL : public TXalCluster {
    XAL_CLASS(TXalCluster_LoadQDL, TXalCluster)
public:
    TXalCluster_LoadQDL() = default;
    TXalCluster_LoadQDL(std::string ns, bool permanent, std::string mask);
    TXalCluster_LoadQDL(std::string ns, bool permanent, std::vector<std::string> masks, bool subFolders = true);
    void ReleaseResources() override;

    bool InitialiseOnce() const override { return FPermanent; }
    void Initialise() override;
    void AfterShutdown() override;

    const std::string& GetNamespace() const { return FLoad.Namespace; }
    const std::vector<std::string>& GetMasks() const { return FLoad.Masks; }
    bool IsPermanent() const { return FPermanent; }
    // What the last run loaded; empty for a permanent module.
    const TObjectVector& GetLoaded() const { return FLoaded; }

private:
    TQDLMaskLoad FLoad;
    bool FPermanent = false;
    TObjectVector FLoaded;
};
