#pragma once
// The languages-and-version module: the edition's version information, then the dictionary
// that translates its mother language into the chosen local one.

#include <string>
#include <vector>

#include "app/modules/XalCluster.h"
#include "session/saves/VersionInfo.h"

class TXalCluster_MultiLangueBase : public TXalCluster {
    XAL_CLASS(TXalCluster_MultiLangueBase, TXalCluster)
public:
    static constexpr const char* kVersionFile = "DataLight\\GlobalParam\\VersionInfo.qdl";
    static constexpr const char* kDicoIndexFile = "DataLight\\DicoEtranger\\DicoEtrangerIndex.qdl";
    TXalCluster_MultiLangueBase() = default;
    TXalCluster_MultiLangueBase(std::string versionFile, std::string dicoIndexFile)
        : FVersionFile(std::move(versionFile)), FDicoIndexFile(std::move(dicoIndexFile)) {}
    // The version, the language (the version's local one, or a non-empty "-langue"), then the
    // first dictionary of the index for the version's mother language and that language, both
    // compared without regard to case. Without one the game runs untranslated, and says so.
    void Initialise() override;
    void AfterShutdown() override;
    void ReleaseResources() override;

    // The language chosen by the last run.
    const std::string& GetLanguage() const { return FLanguage; }

private:
    std::string FVersionFile = kVersionFile;
    std::string FDicoIndexFile = kDicoIndexFile;
    std::string FLanguage;
    // What the preload of the resource list read (the lists and their entries), freed with
    // the module.
    std::vector<TSuperXalObject*> FPreloaded;
    void ReleasePreloaded();
    // The dictionaries and the preloaded resources.
    void ReleaseLoaded();
};
