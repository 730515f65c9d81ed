#pragma once
// The case aspect of a rectangle floor (a building's platform): one case, the floor's quad, on
// which decals are recorded by copying the quad through the decal's vertex maker.

#include <cstdint>
#include <vector>

#include "render/world/plates/PlancherGraphicCaseAspect.h"
#include "world/floors/PlancherRectangle.h"

class TVertexAndIndexBuffer;

class TPlancher_GraphicCaseAspect_Rectangle : public TPlancher_GraphicCaseAspect, public IIPlancherRectangleAspect {
    XAL_CLASS(TPlancher_GraphicCaseAspect_Rectangle, TPlancher_GraphicCaseAspect)
public:
    // The kind of case this aspect offers.
    static constexpr int32_t kCaseKind = 5;
    void ReleaseResources() override;

    // The four world corners (corner 1, (corner 2 x, corner 1 y), corner 2, (corner 1 x,
    // corner 2 y), all at corner 1's height, through the matrix), their quad and their box.
    void SetRectangle(const TD3DMatrix& matrix, const TD3DVector& corner1, const TD3DVector& corner2) override;
    void RebuildAspect() override;
    int32_t GetStamp() override { return FStamp; }
    // The one case (0, 0) when the world rectangle meets the floor's box; else the caller's
    // range is left as it was.
    void GetCaseRange(int32_t& firstI, int32_t& firstJ, float minX, float minY, float maxY, float maxX, int32_t& lastI,
                      int32_t& lastJ) override;
    TGraphicCaseRecorderForSticker* CreateCaseRecorder() override;

    const TD3DVector& GetWorldCorner(int i) const { return FWorld[i]; }
    const TD3DVector& GetBoxMin() const { return FBoxMin; }
    const TD3DVector& GetBoxMax() const { return FBoxMax; }
    // 4 vertices, indices 0, 1, 3, 0, 3, 2; nil before the rectangle is set.
    const TVertexAndIndexBuffer* GetQuad() const { return FQuad; }
    const TD3DMatrix& GetMatrix() const { return FMatrix; }

private:
    TD3DMatrix FMatrix{};
    TD3DVector FCorner1{}, FCorner2{};
    TD3DVector FWorld[4]{};
    TD3DVector FBoxMin{}, FBoxMax{};
    TVertexAndIndexBuffer* FQuad = nullptr;
    int32_t FStamp = 0;
};

class TGraphicCaseRecorderForSticker_Rectangle : public TGraphicCaseRecorderForSticker {
    XAL_CLASS(TGraphicCaseRecorderForSticker_Rectangle, TGraphicCaseRecorderForSticker)
public:
    TGraphicCaseRecorderForSticker_Rectangle() = default;
    explicit TGraphicCaseRecorderForSticker_Rectangle(TPlancher_GraphicCaseAspect_Rectangle* aspect);
    void ReleaseResources() override;

    void OnCaseChanged() override { FMustRecord = true; }
    // The quad through the maker (the shader, when given, over the copy); a rectangle lies
    // whole on its floor, so nothing is clipped.
    void RecordCase(IIStickerVertexMaker* maker, TSuperTriangleClipper* clipper, IIXalVertexModifior* shader) override;
    void RecordCaseUnclipped(IIStickerVertexMaker* maker) override { Record(maker, nullptr); }
    void RecolourCase(IIXalVertexColorModifior* setter, uint32_t colour, IIXalVertexModifior* shader) override;
    // Asked to record again, or the aspect's quad changed since.
    bool IsOutdated() override;
    void DrawCase(IIXalTriangleExportFilter* target) override;
    // The aspect's box.
    void GetBoundingBox(TD3DVector& minimum, TD3DVector& maximum) override;

    // The quad's corners moved by `transform` when one is given; the copy grows when too small.
    void Record(IIStickerVertexMaker* maker, const TD3DMatrix* transform);
    void MarkMustRecord() { FMustRecord = true; }
    const TVertexAndIndexBuffer* GetCopy() const { return FCopy; }

private:
    TPlancher_GraphicCaseAspect_Rectangle* FAspect = nullptr;  // not owned
    TVertexAndIndexBuffer* FCopy = nullptr;
    bool FMustRecord = true;
    int32_t FRecordedStamp = -1;
};

void AppendPlancherRectangleAspectClasses(std::vector<TXalClassRef>& list);
