#pragma once
// Particles: list nodes of a particle son, each a small sprite with a position (the fourth row
// of its matrix), a size, a colour and an animation position. The classic kinds change size,
// colour and key linearly over a life and may move with a velocity, an acceleration and friction.

#include <cstddef>
#include <cstdint>

#include "foundation/containers/XalList.h"
#include "foundation/math/D3DVector.h"
#include "render/world/particles/ParticulePool.h"

class TMobileSonParticule;

class TParticule : public TXalListNode_AllocNormal {
    XAL_CLASS(TParticule, TXalListNode_AllocNormal)
public:
    TParticule() = default;
    // The identity matrix with that position.
    explicit TParticule(const TD3DVector& position);

    // Alive after this update; the base particle lives for ever and never changes.
    virtual bool Step(TMobileSonParticule* son) {
        (void)son;
        return true;
    }

    TD3DVector GetPosition() const { return {Matrix.m[3][0], Matrix.m[3][1], Matrix.m[3][2]}; }
    void SetPosition(const TD3DVector& p) { Matrix.m[3][0] = p.x, Matrix.m[3][1] = p.y, Matrix.m[3][2] = p.z; }
    // The orientation of `m` with this particle's own position.
    void SetOrientation(const TD3DMatrix& m);
    // The fractional part of the animation position goes to the phase.
    void SetAnimationPosition(float p);

    float Phase = 0;
    int32_t AnimationIndex = 0;
    float Age = 0;
    bool Started = false;
    float StepTime = 0;
    float AnimationPosition = 0;
    TD3DVector Velocity{};
    TD3DMatrix Matrix = kIdentityMatrix;
    float Size = 1;
    uint32_t Colour = 0;
};

// Driven from outside (by whoever owns it): it changes only when told.
class TParticule_Commandable : public TParticule {
    XAL_CLASS(TParticule_Commandable, TParticule)
public:
    using TParticule::TParticule;
};

class TParticule_Classique : public TParticule {
    XAL_CLASS(TParticule_Classique, TParticule)
public:
    using TParticule::TParticule;

    // Every classic particle has a pool header in front of it (TParticulePool), naming the pool
    // its block came from, or none for one from the object arena: a release from anywhere (a son
    // dying, a collector later) gives the block back where it came from. A class larger than the
    // pool's blocks comes from the arena.
    static void* operator new(size_t size);
    static void* operator new(size_t size, TParticulePool& pool);
    static void operator delete(void* p, size_t size);
    static void operator delete(void* p, TParticulePool& pool);  // a constructor that threw
    static void* operator new(size_t, void* where) { return where; }
    static void operator delete(void*, void*) {}
    // Made in `pool` with its set-up step, as XalNew makes one in the arena (where a class too
    // large for the pool's blocks goes).
    template <class T, class... A> static T* NewInPool(TParticulePool& pool, A&&... args) {
        if (sizeof(T) > pool.ObjectSize()) return XalNew<T>(static_cast<A&&>(args)...);
        T* o = new (pool) T(static_cast<A&&>(args)...);
        try {
            o->AfterConstruction();
        } catch (...) {
            static_cast<IIXalUnknown*>(o)->Free();
            throw;
        }
        return o;
    }

    // Dead once the age passes the life; otherwise size, key and colour at age / life.
    bool Step(TMobileSonParticule* son) override;
    // Initial and final colours (ARGB words) give the components and their deltas.
    void SetColours(uint32_t initial, uint32_t final);

    float Life = 0;
    float SizeInitial = 1, SizeDelta = 0;
    int32_t R = 0, G = 0, B = 0, A = 0;
    float DeltaR = 0, DeltaG = 0, DeltaB = 0, DeltaA = 0;
    float ClefStart = 0, ClefDelta = 0;
};

class TParticule_ClassiqueAvecVitesse : public TParticule_Classique {
    XAL_CLASS(TParticule_ClassiqueAvecVitesse, TParticule_Classique)
public:
    using TParticule_Classique::TParticule_Classique;
    // The classic step, then the move by velocity × step time while alive.
    bool Step(TMobileSonParticule* son) override;
};

class TParticule_ClassiqueAvecVitesseEtPhysique : public TParticule_ClassiqueAvecVitesse {
    XAL_CLASS(TParticule_ClassiqueAvecVitesseEtPhysique, TParticule_ClassiqueAvecVitesse)
public:
    using TParticule_ClassiqueAvecVitesse::TParticule_ClassiqueAvecVitesse;
    // The velocity first meets the acceleration and the friction over the step time.
    bool Step(TMobileSonParticule* son) override;
    void IntegrateVelocity(float h);

    float Masse = 1;
    TD3DVector Acceleration{};
    bool HasAcceleration = false;
    float FrottementFluide = 0, FrottementSolide = 0;
    bool HasFrottement = false;
};
