#pragma once
// The bounding-box side file of a mesh: its box, first local matrix and emptiness, kept beside
// the KVO2 so that placing and culling a mesh never loads it. A marker file carries the stamp
// of the mesh's source; the side file is rebuilt when the marker is stale or the file missing.

#include <functional>
#include <string>

#include "foundation/math/D3DVector.h"
#include "qdl/loading/XalFileLoaderSentinelle.h"

class TNamerXalXFile;

class TXalXFile_BoundingBox : public TSuperXalObject {
    XAL_CLASS(TXalXFile_BoundingBox, TSuperXalObject)
public:
    TXalXFile_BoundingBox();
    static void RegisterQDLTypeInfo(TXalClassRef);

    bool EstVide = false;
    TD3DMatrix Matrix;
    TD3DVector BoundingBoxMinPoint, BoundingBoxMaxPoint;
};

class TXalFileLoaderXFile_BoundingBox : public TXalFileLoaderSentinelle {
    XAL_CLASS(TXalFileLoaderXFile_BoundingBox, TXalFileLoaderSentinelle)
public:
    static TXalFileLoaderXFile_BoundingBox* Global();  // made on first use
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    std::string GetVersionTag() const override { return "7 QMR"; }
    std::string GetSourceExtension() const override { return "Kvo2"; }
    std::string GetSentinelName(const std::string& name) const override;
    std::string GetGeneratedFileName(const std::string& name) const override { return GetSentinelName(name); }
    // The source only dates the box: where it is missing (a pack ships no pre-parsed model),
    // the box is built from the mesh, never asked for.
    bool AsksForMissingSource() const override { return false; }

    // "<kvo2 folder>\ZZGEN\<kvo2 name>.Kvo2.BB.info.qdl" and its marker ".Sentinelle".
    static std::string SideFileName(const TNamerXalXFile& namer);
    static std::string SentinelFileName(const TNamerXalXFile& namer);
    // The source whose date stamps the box: the pre-parsed model in data-pack mode or when it
    // exists, else the ASE.
    static std::string BoxSourceName(const TNamerXalXFile& namer);

    // The box info of a parsed namer (the caller's), built by `build` and saved when the marker
    // is stale or the side file missing or unreadable. `build` answers a new object.
    using TBoxBuilder = std::function<TXalXFile_BoundingBox*()>;
    TXalXFile_BoundingBox* GetBoxInfo(const TNamerXalXFile& namer, const TBoxBuilder& build);

private:
    TXalXFile_BoundingBox* ReadSideFile(const std::string& name);
    const TNamerXalXFile* FPreparing = nullptr;
};
