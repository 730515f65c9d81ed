#pragma once
// The terrain whose tiles take their level of detail from measured error: how far each
// triangulation of a tile departs from the height field, at every level. Measuring is slow, so
// the measures and the tiles' boxes are kept in a generated cache file (".SIN", from the height
// field's source) and read back while the source, the version and the grid are unchanged.

#include <cstdint>
#include <string>
#include <vector>

#include "qdl/loading/XalFileLoaderQDL.h"
#include "render/world/terrain/SuperGameWorld_NewDalle3D.h"

class TBoxTreePickable_NewDalle3D;
class TNewDalle3DAffichor_Concrete;
class TNewDalle3DAffichorContainer_Set;
class TXalMemoryStream;

// Where the error data of the last build came from (for tools and tests).
enum class TErrorDataOrigin : int { None, Computed, Read };

class TSuperGameWorld_NewDalle3D_WithErrorAndAffichor : public TSuperGameWorld_NewDalle3D {
    XAL_CLASS(TSuperGameWorld_NewDalle3D_WithErrorAndAffichor, TSuperGameWorld_NewDalle3D)
public:
    static constexpr int32_t kErrorHeaderSize = 56;
    static constexpr int32_t kErrorGridCells = 20;

    // The pickables, then the inherited release.
    void ReleaseResources() override;

    // ---- overridable, in this order ----
    virtual std::string GetDataVersion() const { return "11 Peklo"; }
    // The displayer set that measures errors (released after the measure).
    virtual TNewDalle3DAffichorContainer_Set* CreateAffichorContainerSet();
    virtual void BeforeComputeErrorData() { ErrorStepMarker = true; }
    // The tile's box (three vectors); subclasses add their own after it.
    virtual void WriteDalleAdditionalData(TSuperNewDalle3D* tile, std::vector<uint8_t>& out);
    // False when the data runs short (the file is then rebuilt).
    virtual bool ReadDalleAdditionalData(TSuperNewDalle3D* tile, const uint8_t*& cursor, const uint8_t* end);
    virtual void AfterComputeErrorData() { ErrorStepMarker = true; }
    virtual void LoadDisplayData() { ErrorStepMarker = true; }
    virtual void AfterLoadDisplayData() {}
    // Sets the names and the measure's factors, then builds the terrain.
    virtual void CreateWithError(TXalArraySingle* heights, float origineX, float origineY, float worldSize,
                                 int32_t n, TXalGraphicScene_3D* scene, const std::string& heightFieldFileName,
                                 const std::string& errorFileName, int32_t nbMipMap, int32_t puissanceMax);

    void BeforeCreateDalles() override;
    void AfterCreateDalles() override;
    TSuperNewZoneVisible_Calculator* CreateZoneVisibleCalculator() override;
    void AfterCalculatorCreated() override;
    void SetUseDebugBox(bool value) override;

    // ---- the measure ----
    // (RMS, max) of a displayer against the field over (n + 1)² points of the tile.
    TDalleErrorPair TileError(TNewDalle3DAffichor_Concrete* affichor, TSuperNewDalle3D* tile,
                              TNewDalle3DAffichorContainer_Set* set, int32_t n = kErrorGridCells);
    float FieldHeight(const TSuperNewDalle3D* tile, float u, float v) const;
    // The tile's lowest and highest samples give its box.
    void ComputeDalleBox(TSuperNewDalle3D* tile) const;
    // Applies a generated error file (header first) to the tiles; false, with the reason in
    // GetCacheRejection and no tile changed, when it is not one for this grid or is damaged.
    bool ReadErrorImage(const uint8_t* image, size_t size);
    // Copies the table into the tile and chooses its level.
    void ApplyErrorTable(TSuperNewDalle3D* tile, const TDalleErrorRecord* table);

    const std::string& GetErrorFileName() const { return FErrorFileName; }
    const std::string& GetHighFieldFileName() const { return FHighFieldFileName; }
    TErrorDataOrigin GetErrorDataOrigin() const { return FOrigin; }
    // Why the cache file was not read (empty when it was, or when there was none).
    const std::string& GetCacheRejection() const { return FCacheRejection; }
    const std::vector<TBoxTreePickable_NewDalle3D*>& Pickables() const { return FPickables; }
    int32_t GetNbMipMap() const { return NbMipMap; }

    bool ErrorStepMarker = false;
    float FactorErrorET = 600.0f, FactorErrorMax = 300.0f, FactorMipMap = 12000.0f, SeuilErrorInacceptable = 1200.0f;
    bool UseDalle3DAffichorCalculRecorder = true;
    bool UseDebugDalle3DAffichorCalculRecorder = false;
    int32_t NbMipMap = 0;

protected:
    void LoadOrComputeErrorData();
    void ComputeErrorData(std::vector<uint8_t>* out);
    void ComputeDalleError(TSuperNewDalle3D* tile, TNewDalle3DAffichorContainer_Set* set, std::vector<uint8_t>* out);
    // False, with the reason, when the data does not hold a record for every tile.
    bool ReadErrorData(const uint8_t* data, size_t size);

    std::string FErrorFileName;
    std::string FHighFieldFileName;
    std::vector<TBoxTreePickable_NewDalle3D*> FPickables;  // owned
    TErrorDataOrigin FOrigin = TErrorDataOrigin::None;
    std::string FCacheRejection;
};

// The terrain the maps build: it measures with positions on the height samples.
class TGameWorld_NewDalle3D_Concrete : public TSuperGameWorld_NewDalle3D_WithErrorAndAffichor {
    XAL_CLASS(TGameWorld_NewDalle3D_Concrete, TSuperGameWorld_NewDalle3D_WithErrorAndAffichor)
public:
    TNewDalle3DAffichorContainer_Set* CreateAffichorContainerSet() override;
};

// The generated-file kind of one terrain's error data: named after the terrain's error file,
// stamped with the height field's source and the terrain's data version.
class TErrorAndAdditionalDataNewDalle3DLoader : public TXalFileLoader {
    XAL_CLASS(TErrorAndAdditionalDataNewDalle3DLoader, TXalFileLoader)
public:
    TErrorAndAdditionalDataNewDalle3DLoader() = default;
    explicit TErrorAndAdditionalDataNewDalle3DLoader(TSuperGameWorld_NewDalle3D_WithErrorAndAffichor* world)
        : World(world) {}
    // Made per terrain: no global slot.
    void RegisterVarGlobal() override {}
    std::string GetGeneratedFileName(const std::string& name) const override;
    std::string GetVersionTag() const override;
    std::string GetSourceExtension() const override { return "IFF"; }
    std::string GetGeneratedExtension() const override { return "SIN"; }
    // A terrain over a generated or constant field has no source file: it measures again.
    bool AsksForMissingSource() const override { return false; }
    TNewXalFileLoader* CreateLoaderJob() override;

    TSuperGameWorld_NewDalle3D_WithErrorAndAffichor* World = nullptr;
};

// The job of one load.
class TNewErrorAndAdditionalDataNewDalle3DLoader : public TNewXalFileLoader {
    XAL_CLASS(TNewErrorAndAdditionalDataNewDalle3DLoader, TNewXalFileLoader)
};
