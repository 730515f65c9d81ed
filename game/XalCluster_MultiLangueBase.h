#pragma once
// The languages-and-version module: the edition's version information, then the dictionary
// that translates its mother language into the chosen local one.

#include <cstdint>
#include <string>

#include "app/XalCluster.h"

// The edition's version and languages ("VersionInfo" in the global parameters). The session
// layer will own it; until then the language module keeps it.
class TVersionInfo : public TSuperXalObject {
    XAL_CLASS(TVersionInfo, TSuperXalObject)
public:
    std::string LangueMere;
    std::string LangueLocale;
    std::string VersionString;
    int32_t VersionNumeroMajeur = 0;
    int32_t VersionNumeroMineur = 0;
    int32_t PatchNumero = 0;
    bool UTF7Encoding = false;
};

// The global version information; nil before the language module ran.
TVersionInfo* VersionInfo();

class TXalCluster_MultiLangueBase : public TXalCluster {
    XAL_CLASS(TXalCluster_MultiLangueBase, TXalCluster)
public:
    static constexpr const char* kVersionFile = "DataLight\\GlobalParam\\VersionInfo.qdl";
    static constexpr const char* kDicoIndexFile = "DataLight\\DicoEtranger\\DicoEtrangerIndex.qdl";
    TXalCluster_MultiLangueBase() = default;
    TXalCluster_MultiLangueBase(std::string versionFile, std::string dicoIndexFile)
        : FVersionFile(std::move(versionFile)), FDicoIndexFile(std::move(dicoIndexFile)) {}
    void Initialise() override;
    void AfterShutdown() override;

private:
    std::string FVersionFile = kVersionFile;
    std::string FDicoIndexFile = kDicoIndexFile;
};
