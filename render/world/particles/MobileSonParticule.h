#pragma once
// The particle son: a mobile under the one that carries the effect, owning its live particles.
// A timer ages and moves them every turn while there are some; the drawing subclasses write
// them every frame, while the son is visible, through one decal support into the objects to
// render of their characteristic's animations.

#include <cstdint>

#include "foundation/services/MicroTimer.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "world/mobiles/MobileSonLocal.h"

class TParticule;
class TSuperSupportForDecal;
class TTextureAnimationContainer;
class TVirtualDrawer_IIXalDrawable;
class TXalGraphicScene_3D;
class TXalListWithAdd;
class TMicroTimer_IIOnTimer_IIGetTimerWait;

class TMobileSonParticule : public TMobileSonWithVisibilityManager, public IIOnTimer, public IIGetTimerWait {
    XAL_CLASS(TMobileSonParticule, TMobileSonWithVisibilityManager)
public:
    // The number of animations a particle picks from.
    virtual int32_t GetAnimationCount() { return 1; }

    // The son owns the particle from now on.
    void AddParticle(TParticule* particle);
    void SetSuspended(bool flag);
    bool IsSuspended() const { return FSuspended; }
    void SetLocalFrame(bool v) { FLocalFrame = v; }
    bool IsLocalFrame() const { return FLocalFrame; }
    int32_t GetParticleCount() const;
    TXalListWithAdd* GetParticles() const { return FParticles; }
    bool HasTimer() const { return FTimer != nullptr; }

    // One turn while there are particles; otherwise a few turns, until the timer stops.
    int32_t GetTimerWait() override;
    // Ages and moves every particle by the previous turn's duration, releases the dead ones.
    void OnTimer() override;

    void InitSon() override;
    void OnKill() override;
    void ReleaseResources() override;

protected:
    void UpdateTimer();
    void StartTimer();
    void StopTimer();

    TXalListWithAdd* FParticles = nullptr;  // owned, with the particles
    TMicroTimer_IIOnTimer_IIGetTimerWait* FTimer = nullptr;
    bool FTimerStopped = false;
    bool FSuspended = false;
    bool FLocalFrame = false;
};

class TSuperMobileSonParticule_NewDecal : public TMobileSonParticule, public IIXalDrawable {
    XAL_CLASS(TSuperMobileSonParticule_NewDecal, TMobileSonParticule)
public:
    int32_t GetAnimationCount() override;
    // Drawing itself belongs to the subclasses.
    void Draw(IIGeometryCache* cache) override { (void)cache; }

    void InitSupport(TXalGraphicScene_3D* scene, bool localFrame, float sizeX, float sizeY, float propCentreX,
                     float propCentreY);
    void SetTranslation(const TD3DVector& t);
    // The characteristic's container (not owned): the drawer joins its layer's drawers.
    void SetContainer(TTextureAnimationContainer* container);
    // The nearest ancestor that filters the triangles it is given, for the support.
    void FindTriangleExportFilter();

    TSuperSupportForDecal* GetSupport() const { return FSupport; }
    TTextureAnimationContainer* GetContainer() const { return FContainer; }
    TVirtualDrawer_IIXalDrawable* GetDrawer() const { return FDrawer; }

    void InitSon() override;
    void OnVisibilityChanged() override;
    void OnKill() override;
    void ReleaseResources() override;

protected:
    // The frame a particle shows now; nil when its animation has none.
    const class TCoupleObjetARendreTextureSmall* FrameOf(const TParticule& p) const;
    // The particle's position in the world.
    TD3DVector WorldPosition(const TParticule& p);
    void ReleaseDrawing();

    TSuperSupportForDecal* FSupport = nullptr;  // owned
    TTextureAnimationContainer* FContainer = nullptr;
    TVirtualDrawer_IIXalDrawable* FDrawer = nullptr;  // owned
    IIXalTriangleExportFilterWithOutput* FFilter = nullptr;
};

// Screen sprites at the particles' projected positions.
class TMobileSonParticule_NewDecal2D : public TSuperMobileSonParticule_NewDecal {
    XAL_CLASS(TMobileSonParticule_NewDecal2D, TSuperMobileSonParticule_NewDecal)
public:
    void Draw(IIGeometryCache* cache) override;
    float ZBias = 0;
    bool Pure2D = false;
    bool NoZClipping = false;
};

// Screen quads stretched along each particle's motion over a span of seconds.
class TMobileSonParticule_LigneEpaisse2D : public TSuperMobileSonParticule_NewDecal {
    XAL_CLASS(TMobileSonParticule_LigneEpaisse2D, TSuperMobileSonParticule_NewDecal)
public:
    void Draw(IIGeometryCache* cache) override;
    float DureePourLigneEpaisse = 1;
    bool LongueurConstante = false;
};

// World quads lying on each particle's matrix.
class TMobileSonParticule_NewDecal3D : public TSuperMobileSonParticule_NewDecal {
    XAL_CLASS(TMobileSonParticule_NewDecal3D, TSuperMobileSonParticule_NewDecal)
public:
    void Draw(IIGeometryCache* cache) override;
};

// The layer of the particle timers: the eleventh pausable effect-timer layer.
constexpr int kParticuleTimerLayer = 10;
