#pragma once
// The tiled terrain as a floor's case aspect: a case is a tile (column i, row j), and a tile's
// recorder copies the vertices that the terrain's drawing last computed for that tile (its
// main recorder), so a plate lies exactly on the triangles drawn at the tile's current level
// of detail. A tile the terrain has not drawn yet has no geometry to offer. The stamp is the
// terrain's render counter: each drawing may have changed a tile's level, and a recorder then
// says whether its copy still matches.

#include "render/world/plates/PlancherGraphicCaseAspect.h"

class TDalle3DAffichorCalculRecorder;
class TSuperGameWorld_NewDalle3D;
class TSuperNewDalle3D;

class TPlancher_GraphicCaseAspect_NewDalle3D : public TPlancher_GraphicCaseAspect {
    XAL_CLASS(TPlancher_GraphicCaseAspect_NewDalle3D, TPlancher_GraphicCaseAspect)
public:
    TPlancher_GraphicCaseAspect_NewDalle3D() = default;
    explicit TPlancher_GraphicCaseAspect_NewDalle3D(TSuperGameWorld_NewDalle3D* world);
    int32_t GetStamp() override;
    void GetCaseRange(int32_t& firstI, int32_t& firstJ, float minX, float minY, float maxY, float maxX, int32_t& lastI,
                      int32_t& lastJ) override;
    TGraphicCaseRecorderForSticker* CreateCaseRecorder() override;

    TSuperGameWorld_NewDalle3D* World = nullptr;  // not owned
};

class TGraphicCaseRecorderForSticker_NewDalle3D : public TGraphicCaseRecorderForSticker {
    XAL_CLASS(TGraphicCaseRecorderForSticker_NewDalle3D, TGraphicCaseRecorderForSticker)
public:
    TGraphicCaseRecorderForSticker_NewDalle3D() = default;
    explicit TGraphicCaseRecorderForSticker_NewDalle3D(TSuperGameWorld_NewDalle3D* world);
    void ReleaseResources() override;

    void OnCaseChanged() override;
    void RecordCase(IIStickerVertexMaker* maker, TSuperTriangleClipper* clipper, IIXalVertexModifior* shader) override;
    void RecordCaseUnclipped(IIStickerVertexMaker* maker) override;
    void RecolourCase(IIXalVertexColorModifior* setter, uint32_t colour, IIXalVertexModifior* shader) override;
    bool IsOutdated() override;
    void DrawCase(IIXalTriangleExportFilter* target) override;
    void GetBoundingBox(TD3DVector& minimum, TD3DVector& maximum) override;

    TSuperNewDalle3D* GetDalle() const { return FTile; }
    const TDalle3DAffichorCalculRecorder* GetCopy() const { return FCopy; }

private:
    // The terrain's recorder of the tile, nil when it holds nothing.
    TDalle3DAffichorCalculRecorder* Source() const;
    // The copy, fitted to hold that many vertices and indices.
    TDalle3DAffichorCalculRecorder* FitCopy(int32_t vertices, int32_t indices);

    TSuperGameWorld_NewDalle3D* FWorld = nullptr;
    TSuperNewDalle3D* FTile = nullptr;
    TDalle3DAffichorCalculRecorder* FCopy = nullptr;  // owned
    bool FDirty = true;
};
