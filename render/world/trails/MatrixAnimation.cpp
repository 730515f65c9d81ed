/*
 * Places a son at the node matrix of one frame of an animated model, the frame being chosen by a
 * cursor phase. Setting the cursor or a model recomputes the frame and the local matrix, and the
 * world matrix is then built from the father's and that one. The phase before the last cursor
 * change is kept, so that GetCount and GetMatrix can give the frames jumped over between the two.
 */
#include "render/world/trails/MatrixAnimation.h"

#include <algorithm>

#include <cmath>
#include <cstdlib>

#include "foundation/services/CFFlags.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/world/trails/MatrixAnimationClass.h"

XAL_IMPLEMENT_CLASS(TMobileSonGeometric_MatrixAnimation)
TXalClassRef MobileSonGeometricMatrixAnimationClass() { return TMobileSonGeometric_MatrixAnimation::StaticClass(); }

namespace {
int32_t ContainerFrames(TNewXalXFile_LodContainer* c) { return c ? std::max(1, c->GetFrameCount()) : 0; }

TXalXFile* FrameOf(TNewXalXFile_LodContainer* c, int32_t frame) {
    TNewXalXFile* mesh = c ? c->GetXFile() : nullptr;
    if (!mesh || mesh->GetFrameCount() <= 0) return nullptr;
    return mesh->GetFrameXFile(std::clamp(frame, 0, mesh->GetFrameCount() - 1));
}
}  // namespace

void TMobileSonGeometric_MatrixAnimation::ReplaceContainer(TNewXalXFile_LodContainer*& slot,
                                                            TNewXalXFile_LodContainer* container) {
    if (slot == container) return;
    // The new container's references are taken before the old one's are dropped, and the slot
    // already holds the new one by the time the releases run.
    if (container) {
        container->AddRef();
        container->AddDisplayRef();
    }
    TNewXalXFile_LodContainer* old = slot;
    slot = container;
    if (old) {
        old->ReleaseDisplayRef();
        old->ReleaseRef();
    }
}

void TMobileSonGeometric_MatrixAnimation::SetModel(TNewXalXFile_LodContainer* container) {
    ReplaceContainer(FModel, container);
    RecomputeFrame();
}

void TMobileSonGeometric_MatrixAnimation::SetOrigineModel(TNewXalXFile_LodContainer* container) {
    ReplaceContainer(FOrigineModel, container);
    RecomputeFrame();
}

void TMobileSonGeometric_MatrixAnimation::SetCursor(float value) {
    const TCFFlags* flags = CFFlags();
    FTimeOfLastChange = flags ? flags->FGameTime : 0;
    FPreviousPhase = FPhase;
    // A non-finite cursor would give no frame at all: it counts as the start.
    if (!std::isfinite(value)) value = 0;
    // Keeps only the fractional part: 1.25 becomes 0.25, −0.25 becomes 0.75 and 1 becomes 0.
    FPhase = (value < 0 || value >= 1) ? value - std::floor(value) : value;
    if (FPhase >= 1) FPhase = 0;  // a tiny negative value rounds up to 1
    RecomputeFrame();
}

float TMobileSonGeometric_MatrixAnimation::GetCursorLength() {
    const int32_t model = FModel ? ContainerFrames(FModel) : 1;
    return float(std::max(model, ContainerFrames(FOrigineModel)));
}

int32_t TMobileSonGeometric_MatrixAnimation::FrameAt(float phase) const {
    return int32_t(std::trunc(float(ContainerFrames(FModel)) * phase));
}

int32_t TMobileSonGeometric_MatrixAnimation::GetCount() {
    if (!FModel) return 0;
    // With 8 frames, a phase going from 0.25 to 0.75 moves from frame 2 to 6 and leaves 3 frames
    // between; a move to the same or the next frame gives 0.
    return std::max(std::abs(FrameAt(FPhase) - FrameAt(FPreviousPhase)) - 1, 0);
}

TD3DMatrix TMobileSonGeometric_MatrixAnimation::NodeMatrix(int32_t frame) const {
    TXalXFile* f = FrameOf(FModel, frame);
    return f ? f->Published_RepereLocal : kIdentityMatrix;
}

void TMobileSonGeometric_MatrixAnimation::GetMatrix(int32_t i, TD3DMatrix& out) {
    const int32_t current = FrameAt(FPhase);
    // Steps from the current frame back toward the previous one, against the direction of the last
    // change: after a move from 2 to 6, i = 1 is frame 5; after 6 to 2, it is frame 3. The
    // father's present matrix is used whatever i is, so only the node's own motion is replayed.
    const int32_t frame = FPhase >= FPreviousPhase ? current - i : current + i;
    TMobile* father = GetFather();
    const TD3DMatrix node = NodeMatrix(frame);
    if (father) father->MultiplyMatrix(out, node);
    else out = node;
}

void TMobileSonGeometric_MatrixAnimation::RecomputeFrame() {
    const int32_t frame = FrameAt(FPhase);
    FFrame = FrameOf(FModel, frame);
    FOrigineFrame = FrameOf(FOrigineModel, frame);
    FLocal = FFrame ? FFrame->Published_RepereLocal : kIdentityMatrix;
    Invalidate();
}

void TMobileSonGeometric_MatrixAnimation::ComputeMatrix(TD3DMatrix& out) {
    if (TMobile* father = GetFather()) father->MultiplyMatrix(out, FLocal);
    else out = FLocal;
    SetMatrixUpToDate(true);
}

void TMobileSonGeometric_MatrixAnimation::InitSon() {
    TMobileSon::InitSon();
    FLocal = kIdentityMatrix;
}

void TMobileSonGeometric_MatrixAnimation::ReleaseModels() {
    // These point at frames reached through the containers, so they are cleared before the
    // references go. A second run finds nil slots and releases nothing more.
    FFrame = FOrigineFrame = nullptr;
    ReplaceContainer(FModel, nullptr);
    ReplaceContainer(FOrigineModel, nullptr);
}

void TMobileSonGeometric_MatrixAnimation::OnKill() {
    TMobileSon::OnKill();
    ReleaseModels();
}

void TMobileSonGeometric_MatrixAnimation::ReleaseResources() {
    ReleaseModels();
    TMobileSon::ReleaseResources();
}
