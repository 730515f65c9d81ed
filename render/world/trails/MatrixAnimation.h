#pragma once
// The node frame of an animated model: a son whose local matrix is the model's node matrix at
// the frame the animation cursor (set by effects) points to. It remembers the frames it jumped
// over since the cursor last moved, so a trail under it can fill the gap.

#include <cstdint>

#include "effects/transform/EffetModificatorClasses.h"
#include "render/world/trails/GraphicCaracTraine.h"

class TNewXalXFile_LodContainer;
class TXalXFile;

class TMobileSonGeometric_MatrixAnimation : public TMobileSon,
                                            public IIXalMatrixTimeRecorder,
                                            public IIXalCursorableValue {
    XAL_CLASS(TMobileSonGeometric_MatrixAnimation, TMobileSon)
public:
    // Each takes a counted and a display reference on the container, dropping the old one's.
    void SetModel(TNewXalXFile_LodContainer* container);
    void SetOrigineModel(TNewXalXFile_LodContainer* container);

    // The cursor: a phase wrapped into [0, 1).
    float GetCursor() override { return FPhase; }
    void SetCursor(float value) override;
    float GetCursorLength() override;

    int32_t GetCount() override;
    void GetMatrix(int32_t i, TD3DMatrix& out) override;

    void ComputeMatrix(TD3DMatrix& out) override;
    void InitSon() override;
    void OnKill() override;
    void ReleaseResources() override;

    // The frame index of a phase: Trunc(frame count × phase).
    int32_t FrameAt(float phase) const;
    float GetPreviousPhase() const { return FPreviousPhase; }
    double GetTimeOfLastChange() const { return FTimeOfLastChange; }
    const TD3DMatrix& GetLocalMatrix() const { return FLocal; }

protected:
    void ReplaceContainer(TNewXalXFile_LodContainer*& slot, TNewXalXFile_LodContainer* container);
    void RecomputeFrame();
    void ReleaseModels();
    // The node matrix of a frame of the model (identity without one).
    TD3DMatrix NodeMatrix(int32_t frame) const;

    TNewXalXFile_LodContainer* FModel = nullptr;          // counted, displayed
    TNewXalXFile_LodContainer* FOrigineModel = nullptr;   // counted, displayed
    TXalXFile* FFrame = nullptr;
    TXalXFile* FOrigineFrame = nullptr;
    float FPhase = 0;
    TD3DMatrix FLocal = kIdentityMatrix;
    double FTimeOfLastChange = 0;
    float FPreviousPhase = 0;
};
