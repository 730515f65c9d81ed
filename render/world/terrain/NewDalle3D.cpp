/*
 * Keeps the state of one terrain tile: its place in the grid, its level of detail, its membership
 * of the visible list and its cached vertices. The visibility pass calls SetVisibilityState, and a
 * change there links or unlinks the tile's own list node. ChooseLevel reads the error table to set
 * the level and kind. The pool keeps or replaces the tile's recorder, which the tile frees on
 * release.
 */
#include "render/world/terrain/NewDalle3D.h"

#include <algorithm>

#include "render/world/terrain/SuperGameWorld_NewDalle3D.h"

XAL_IMPLEMENT_CLASS(TDalle3DAffichorCalculRecorder)
XAL_MARK_INTERNAL(TDalle3DAffichorCalculRecorder)
XAL_IMPLEMENT_CLASS(TSuperNewDalle3D)
XAL_MARK_INTERNAL(TSuperNewDalle3D)
XAL_IMPLEMENT_CLASS(TAffichorCalculRecorderPool)
XAL_MARK_INTERNAL(TAffichorCalculRecorderPool)

TSuperNewDalle3D::TSuperNewDalle3D(TSuperGameWorld_NewDalle3D* world, int32_t column, int32_t row, uint32_t colour)
    : World(world), Column(column), Row(row), Colour(colour) {
    const float s = world->SizeNewDalle3D;
    X0 = float(column) * s + world->OrigineX;
    Y0 = float(row) * s + world->OrigineY;
    // Sample offsets are whole tiles too: with 16 samples per tile, column 3 starts at sample 48.
    XSampleOffset = column * world->SamplesPerDalle;
    YSampleOffset = row * world->SamplesPerDalle;
    NoBox = true;
}

void TSuperNewDalle3D::AfterConstruction() {
    TVirtualVisible::AfterConstruction();
    // The list node does not exist yet, so a visibility change during InitDalle returns early.
    InitDalle();
    FListNode = TXalListNode::CreateFor(this);
}

void TSuperNewDalle3D::ReleaseResources() {
    XalFreeAndNil(FListNode);
    ResetRecorder();
    TVirtualVisible::ReleaseResources();
}

void TSuperNewDalle3D::ReleaseRecorder() {
    StepMarker = true;
    XalFreeAndNil(Recorder);
}

void TSuperNewDalle3D::ResetRecorder() {
    StepMarker = false;
    ReleaseRecorder();
}

void TSuperNewDalle3D::VisibilityChanged() {
    if (!FListNode) return;
    if (IsVisible()) {
        if (FVisibleList && FListNode->GetOwner() != FVisibleList) {
            FListNode->Unlink();
            FListNode->AppendTo(FVisibleList);
        }
    } else {
        FListNode->Unlink();
    }
}

void TSuperNewDalle3D::SetVisibilityState(TSuperCameraNavigator* camera, bool visible, float margin, bool partial,
                                          bool precise) {
    if (NoBox) return;
    TVirtualVisible::SetVisibilityState(camera, visible, margin, partial, precise);
    if (VisibleChanged()) VisibilityChanged();
}

void TSuperNewDalle3D::SetBox(const TD3DVector& minimum, const TD3DVector& maximum, const TD3DVector& raisedMaximum) {
    BoxMin = minimum;
    BoxMax = maximum;
    RaisedBoxMax = raisedMaximum;
    NoBox = false;
}

void TSuperNewDalle3D::ChooseLevel(int32_t maximumLevel, float rmsLimit, float maxLimit) {
    maximumLevel = std::clamp(maximumLevel, 0, kMaxPuissance);
    // Two triangles per quad are cheaper than four: the diagonals are tried first.
    static constexpr int kOrder[3] = {1, 2, 0};
    for (int32_t l = 0; l <= maximumLevel; ++l) {
        for (int k : kOrder) {
            const TDalleErrorPair& e = ErrorTable[size_t(l)].Kind[k];
            if (e.Rms < rmsLimit && e.Max < maxLimit) {
                // Both comparisons are strict, so an error equal to its limit fails. If level 0
                // passes with kind 2, the tile gets level 1 with kind 2.
                Level = std::max(l, 1);
                Kind = k;
                return;
            }
        }
    }
    Level = maximumLevel;
}

// ---- recorder pool ----

TDalle3DAffichorCalculRecorder* TAffichorCalculRecorderPool::FitRecorder(TDalle3DAffichorCalculRecorder* recorder,
                                                                         int32_t n, int32_t m) {
    // A recorder larger than needed is kept. A replacement starts empty, with a null Affichor, so
    // MadeFor fails until the caller fills it.
    if (recorder && recorder->GetVertexCapacity() >= n && recorder->GetIndexCapacity() >= m) return recorder;
    XalFree(recorder);
    return XalNew<TDalle3DAffichorCalculRecorder>(VertexType, std::max(m, 0), std::max(n, 0));
}

TDalle3DAffichorCalculRecorder* TAffichorCalculRecorderPool::EnsureRecorder(TSuperNewDalle3D* tile, int32_t n,
                                                                            int32_t m) {
    TDalle3DAffichorCalculRecorder* r = FitRecorder(GetRecorder(tile), n, m);
    // FitRecorder may have freed the old recorder, so the tile's pointer has to be replaced at
    // once.
    SetRecorder(tile, r);
    return r;
}
