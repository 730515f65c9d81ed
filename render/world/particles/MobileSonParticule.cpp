/*
 * Ages, steps and draws the particles that a son keeps in its list. A timer exists only while
 * there are particles and the son is neither suspended nor killed; each tick steps every particle
 * and frees those that have ended. The decal classes add a support that emits the quads and a
 * drawer that is active while the son is visible, and each Draw walks the same list in its own
 * way. InitSon has to come first, since it makes the list and the support, and the 2D versions
 * also need InitSupport for their scene.
 */
#include "render/world/particles/MobileSonParticule.h"

#include <cmath>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControler.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "platform/Random.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "render/world/decals/SuperSupportForDecal.h"
#include "render/world/decals/TextureAnimation.h"
#include "render/world/particles/Particule.h"

XAL_IMPLEMENT_CLASS(TMobileSonParticule)
XAL_IMPLEMENT_CLASS(TSuperMobileSonParticule_NewDecal)
XAL_IMPLEMENT_CLASS(TMobileSonParticule_NewDecal2D)
XAL_IMPLEMENT_CLASS(TMobileSonParticule_LigneEpaisse2D)
XAL_IMPLEMENT_CLASS(TMobileSonParticule_NewDecal3D)
XAL_MARK_INTERNAL(TMobileSonParticule)
XAL_MARK_INTERNAL(TSuperMobileSonParticule_NewDecal)
XAL_MARK_INTERNAL(TMobileSonParticule_NewDecal2D)
XAL_MARK_INTERNAL(TMobileSonParticule_LigneEpaisse2D)
XAL_MARK_INTERNAL(TMobileSonParticule_NewDecal3D)

namespace {
// Without a task controller the duration is 0, so particles already started are stepped but do not
// age.
float ParticuleTurnDuration() {
    const TTaskControler* t = TaskControler();
    return t ? t->GetDureeTourPrecedentEnSec() : 0.0f;
}
}  // namespace

// ---- the son and its timer ----
void TMobileSonParticule::InitSon() {
    TMobileSonWithVisibilityManager::InitSon();
    // Made only when missing, so a repeated InitSon keeps the particles already there.
    if (!FParticles) FParticles = XalNew<TXalListWithAdd>();
}

int32_t TMobileSonParticule::GetParticleCount() const { return FParticles ? FParticles->GetCount() : 0; }

// Takes ownership whatever the outcome: the particle enters the list or is freed at once, so the
// caller must not count on it afterwards.
void TMobileSonParticule::AddParticle(TParticule* particle) {
    if (!particle) return;
    // A son already gone takes nothing: the particle would outlive its list.
    if (!FParticles || FTimerStopped) {
        XalFree(particle);
        return;
    }
    FParticles->AddLast(particle);
    UpdateTimer();
}

void TMobileSonParticule::SetSuspended(bool flag) {
    if (flag == FSuspended) return;
    FSuspended = flag;
    UpdateTimer();
}

// Starting and stopping are both harmless when repeated, so this can be called after any change.
// Suspended particles stay in the list, and the time spent suspended is not made up, because a
// tick counts only the previous turn.
void TMobileSonParticule::UpdateTimer() {
    if (!FSuspended && !FTimerStopped && GetParticleCount() > 0) StartTimer();
    else StopTimer();
}

void TMobileSonParticule::StartTimer() {
    if (FTimer) return;
    TCalqueTask* layer = EffetTimerLayer(kParticuleTimerLayer, false);
    // If there is no layer FTimer stays null, and the next UpdateTimer that finds particles to run
    // tries again.
    if (layer) FTimer = TMicroTimer_IIOnTimer_IIGetTimerWait::Create(this, this, layer);
}

void TMobileSonParticule::StopTimer() {
    if (FTimer) FTimer->Kill();
    FTimer = nullptr;
}

int32_t TMobileSonParticule::GetTimerWait() { return GetParticleCount() > 0 ? 1 : XalVisualRandom(5) + 5; }

void TMobileSonParticule::OnTimer() {
    if (!FParticles) return;
    const float dt = ParticuleTurnDuration();
    TXalListNode* node = FParticles->Head();
    while (node) {
        // The particle is its own list node and may be freed below, so the next node is read
        // first.
        TXalListNode* next = node->GetNext();
        auto* p = static_cast<TParticule*>(node);
        // For a particle launched with Age 0.2 and turns of 0.04 s, the first tick steps it by 0.2
        // and leaves Age at 0.2; the second steps it by 0.04 and brings Age to 0.24.
        if (p->Started) {
            p->StepTime = dt;
            p->Age += dt;
        } else {
            // Its first update shows it where it was born, aged as the launch said.
            p->StepTime = p->Age;
            p->Started = true;
        }
        if (!p->Step(this)) XalFree(p);
        node = next;
    }
    // The timer goes with the last particle; AddParticle brings it back through UpdateTimer.
    if (FParticles->IsEmpty()) StopTimer();
}

void TMobileSonParticule::OnKill() {
    TMobileSonWithVisibilityManager::OnKill();
    // Set before the timer is stopped and the list freed: from here UpdateTimer cannot start a
    // timer again, and AddParticle frees whatever it is given.
    FTimerStopped = true;
    StopTimer();
    if (FParticles) XalFreeAndNil(FParticles);
}

void TMobileSonParticule::ReleaseResources() {
    StopTimer();
    if (FParticles) XalFreeAndNil(FParticles);
    TMobileSonWithVisibilityManager::ReleaseResources();
}

// ---- drawing through the decal support ----
void TSuperMobileSonParticule_NewDecal::InitSon() {
    TMobileSonParticule::InitSon();
    if (!FSupport) FSupport = XalNew<TSuperSupportForDecal>();
    // FindTriangleExportFilter may have run before the support existed; its result was kept in
    // FFilter and is passed on here.
    FSupport->SetTriangleExportFilter(FFilter);
}

int32_t TSuperMobileSonParticule_NewDecal::GetAnimationCount() { return FContainer ? FContainer->GetCount() : 0; }

void TSuperMobileSonParticule_NewDecal::InitSupport(TXalGraphicScene_3D* scene, bool localFrame, float sizeX,
                                                    float sizeY, float propCentreX, float propCentreY) {
    FLocalFrame = localFrame;
    if (FSupport) FSupport->Init(scene, sizeX, sizeY, propCentreX, propCentreY);
}

void TSuperMobileSonParticule_NewDecal::SetTranslation(const TD3DVector& t) {
    if (!FSupport) return;
    FSupport->TranslateX = t.x, FSupport->TranslateY = t.y, FSupport->TranslateZ = t.z;
}

// The drawer is made once and only its handler changes afterwards. Its state is set from IsVisible
// here because OnVisibilityChanged could not reach a drawer that did not exist yet.
void TSuperMobileSonParticule_NewDecal::SetContainer(TTextureAnimationContainer* container) {
    FContainer = container;
    if (!FDrawer) FDrawer = XalNew<TVirtualDrawer_IIXalDrawable>(this);
    FDrawer->SetHandler(container ? container->GetDrawerHandler() : nullptr);
    FDrawer->SetActive(IsVisible());
}

// Takes the nearest ancestor that is a filter, starting at the father and not at the son itself.
// The result is stored, so a change of father needs a new call.
void TSuperMobileSonParticule_NewDecal::FindTriangleExportFilter() {
    FFilter = nullptr;
    for (TMobile* m = GetFather(); m && !FFilter; m = m->GetFather())
        FFilter = dynamic_cast<IIXalTriangleExportFilterWithOutput*>(m);
    if (FSupport) FSupport->SetTriangleExportFilter(FFilter);
}

void TSuperMobileSonParticule_NewDecal::OnVisibilityChanged() {
    TMobileSonParticule::OnVisibilityChanged();
    if (FDrawer) FDrawer->SetActive(IsVisible());
}

// The filter belongs to an ancestor and is only forgotten. The drawer is switched off and freed
// before the support, because Draw emits through the support.
void TSuperMobileSonParticule_NewDecal::ReleaseDrawing() {
    FFilter = nullptr;
    if (FDrawer) FDrawer->SetActive(false);
    XalFreeAndNil(FDrawer);
    if (FSupport) XalFreeAndNil(FSupport);
}

void TSuperMobileSonParticule_NewDecal::OnKill() {
    // Frees the particle list while the drawer still exists, which is why the Draw methods test
    // FParticles.
    TMobileSonParticule::OnKill();
    ReleaseDrawing();
}

void TSuperMobileSonParticule_NewDecal::ReleaseResources() {
    ReleaseDrawing();
    TMobileSonParticule::ReleaseResources();
}

const TCoupleObjetARendreTextureSmall* TSuperMobileSonParticule_NewDecal::FrameOf(const TParticule& p) const {
    TTextureAnimation* a = FContainer ? FContainer->GetAnimation(p.AnimationIndex) : nullptr;
    return a ? a->GetFrameAt(p.Phase) : nullptr;
}

// With FLocalFrame the stored position stays relative to the son and is converted at each draw;
// otherwise it is already a world position.
TD3DVector TSuperMobileSonParticule_NewDecal::WorldPosition(const TParticule& p) {
    TD3DVector w = p.GetPosition();
    if (FLocalFrame) LocalToWorld(w, p.GetPosition());
    return w;
}

void TMobileSonParticule_NewDecal2D::Draw(IIGeometryCache* cache) {
    (void)cache;
    TXalGraphicScene_3D* scene = FSupport ? FSupport->GetScene() : nullptr;
    TSuperCameraNavigator* camera = scene ? scene->GetCamera() : nullptr;
    if (!camera || !FParticles) return;
    const float front = camera->GetFrontClipping();
    for (TXalListNode* n = FParticles->Head(); n; n = n->GetNext()) {
        const auto& p = *static_cast<const TParticule*>(n);
        TD3DVector screen;
        float w = 0;
        if (!scene->ProjectToScreen(WorldPosition(p), screen, w, ZBias)) continue;
        float scale;
        if (Pure2D) {
            // Size is used directly, whatever the depth, and the position is snapped to half a
            // pixel: x = 100.3 rounds to 100 and becomes 99.5.
            scale = p.Size;
            screen.x = std::nearbyint(screen.x) - 0.5f, screen.y = std::nearbyint(screen.y) - 0.5f;
            screen.z = 0, w = front;
        } else {
            // ZBias went into the projection and is taken off again, so that the size follows the
            // depth without the bias.
            scale = camera->GetScreenScaleAtDepth(w - ZBias) * p.Size;
            // Comes after the scale, which needs the projected w: the quad moves to the front
            // plane but keeps the size of its real distance.
            if (NoZClipping) screen.z = 0, w = front;
        }
        FSupport->EmitScreenQuad(FrameOf(p), screen, p.Colour, scale, w);
    }
}

void TMobileSonParticule_LigneEpaisse2D::Draw(IIGeometryCache* cache) {
    (void)cache;
    TXalGraphicScene_3D* scene = FSupport ? FSupport->GetScene() : nullptr;
    TSuperCameraNavigator* camera = scene ? scene->GetCamera() : nullptr;
    if (!camera || !FParticles) return;
    for (TXalListNode* n = FParticles->Head(); n; n = n->GetNext()) {
        const auto& p = *static_cast<const TParticule*>(n);
        const TD3DVector start = WorldPosition(p);
        TD3DVector v = p.Velocity;
        // A velocity is a direction, so it is only rotated into the world, without the son's
        // translation.
        if (FLocalFrame) RotateVector(v, p.Velocity);
        // Where the particle would be after DureePourLigneEpaisse at its present velocity: with v
        // = (2, 0, 0) and 0.5, the end lies 1 unit further along x.
        const TD3DVector end{start.x + v.x * DureePourLigneEpaisse, start.y + v.y * DureePourLigneEpaisse,
                             start.z + v.z * DureePourLigneEpaisse};
        TD3DVector s0, s1;
        float w0 = 0, w1 = 0;
        // Both ends must project; if either fails, the particle is not drawn this time.
        if (!scene->ProjectToScreen(start, s0, w0, 0) || !scene->ProjectToScreen(end, s1, w1, 0)) continue;
        // The screen direction from start to end orients the quad, while its scale and depth come
        // from the start point alone.
        const TD3DVector d{s1.x - s0.x, s1.y - s0.y, 0};
        const float scale = camera->GetScreenScaleAtDepth(w0) * p.Size;
        FSupport->EmitOrientedScreenQuad(FrameOf(p), s0, LongueurConstante, p.Colour, scale, w0, d);
    }
}

void TMobileSonParticule_NewDecal3D::Draw(IIGeometryCache* cache) {
    (void)cache;
    if (!FSupport || !FParticles) return;
    for (TXalListNode* n = FParticles->Head(); n; n = n->GetNext()) {
        const auto& p = *static_cast<const TParticule*>(n);
        TD3DMatrix m = p.Matrix;
        // Combines the particle's own matrix with the son's frame. The support receives the quad
        // as a matrix, so this Draw needs neither scene nor camera.
        if (FLocalFrame) MultiplyMatrix(m, p.Matrix);
        FSupport->EmitQuad3D(FrameOf(p), m, p.Colour, p.Size, {0, 0, 0});
    }
}
