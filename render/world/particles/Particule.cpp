/*
 * Computes how a particle looks and moves at its current age, and gives the classic kinds their
 * memory. Step reads Age and StepTime but never writes them, so its caller sets both first. The
 * Steps are chained: the physical kind updates the velocity, then the classic part decides on life
 * and look, and a particle still alive is moved.
 */
#include "render/world/particles/Particule.h"

#include <cmath>
#include <new>

#include "foundation/memory/ObjectMemory.h"
#include "render/core/images/Colours.h"

XAL_IMPLEMENT_CLASS(TParticule)
XAL_IMPLEMENT_CLASS(TParticule_Commandable)
XAL_IMPLEMENT_CLASS(TParticule_Classique)
XAL_IMPLEMENT_CLASS(TParticule_ClassiqueAvecVitesse)
XAL_IMPLEMENT_CLASS(TParticule_ClassiqueAvecVitesseEtPhysique)
XAL_MARK_INTERNAL(TParticule)
XAL_MARK_INTERNAL(TParticule_Commandable)
XAL_MARK_INTERNAL(TParticule_Classique)
XAL_MARK_INTERNAL(TParticule_ClassiqueAvecVitesse)
XAL_MARK_INTERNAL(TParticule_ClassiqueAvecVitesseEtPhysique)

TParticule::TParticule(const TD3DVector& position) { SetPosition(position); }

void TParticule::SetOrientation(const TD3DMatrix& m) {
    // Assigning the matrix overwrites its fourth row, which is the position, so that is saved and
    // put back.
    const TD3DVector p = GetPosition();
    Matrix = m;
    SetPosition(p);
}

void TParticule::SetAnimationPosition(float p) {
    AnimationPosition = p;
    // The floor keeps the phase in 0 to 1 for negative positions too: 2.75 and -0.25 both give
    // 0.75.
    Phase = p - std::floor(p);
}

void* TParticule_Classique::operator new(size_t size) {
    // The caller gets the address just past the header; the null header marks an arena block for
    // operator delete.
    void* object = static_cast<char*>(XalRootAlloc(size + TParticulePool::kHeader)) + TParticulePool::kHeader;
    *TParticulePool::HeaderOf(object) = nullptr;
    return object;
}

void* TParticule_Classique::operator new(size_t size, TParticulePool& pool) {
    if (size > pool.ObjectSize()) throw std::bad_alloc();  // NewInPool sends such a class to the arena
    return pool.Take();
}

void TParticule_Classique::operator delete(void* p, size_t size) {
    if (!p) return;
    // The header decides the way back; an arena block needs the same total size as at its
    // allocation.
    if (TParticulePool* pool = TParticulePool::OwnerOf(p)) pool->Give(p);
    else XalRootFree(TParticulePool::HeaderOf(p), size + TParticulePool::kHeader);
}

void TParticule_Classique::operator delete(void* p, TParticulePool& pool) { pool.Give(p); }

void TParticule_Classique::SetColours(uint32_t initial, uint32_t final) {
    R = ArgbR(initial), G = ArgbG(initial), B = ArgbB(initial), A = ArgbA(initial);
    DeltaR = float(ArgbR(final) - R), DeltaG = float(ArgbG(final) - G);
    DeltaB = float(ArgbB(final) - B), DeltaA = float(ArgbA(final) - A);
}

bool TParticule_Classique::Step(TMobileSonParticule* son) {
    (void)son;
    // An age equal to the life is still alive, so the final state can be shown.
    if (Age > Life) return false;
    // A life of 0 shows the birth state for its one update.
    const float f = Life > 0 ? Age / Life : 0;
    Size = SizeInitial + SizeDelta * f;
    SetAnimationPosition(ClefStart + ClefDelta * f);
    // Each product to the nearest integer, halves to even (the default rounding mode).
    auto c = [f](int32_t base, float delta) { return base + int32_t(std::lrint(double(f * delta))); };
    // Alpha from 255 to 0 at half life: -127.5 rounds to -128, giving 127.
    Colour = ArgbPackClamped(c(R, DeltaR), c(G, DeltaG), c(B, DeltaB), c(A, DeltaA));
    return true;
}

bool TParticule_ClassiqueAvecVitesse::Step(TMobileSonParticule* son) {
    if (!TParticule_Classique::Step(son)) return false;
    Matrix.m[3][0] += Velocity.x * StepTime;
    Matrix.m[3][1] += Velocity.y * StepTime;
    Matrix.m[3][2] += Velocity.z * StepTime;
    return true;
}

void TParticule_ClassiqueAvecVitesseEtPhysique::IntegrateVelocity(float h) {
    TD3DVector d{Acceleration.x * h, Acceleration.y * h, Acceleration.z * h};
    const float speed = std::sqrt(Velocity.x * Velocity.x + Velocity.y * Velocity.y + Velocity.z * Velocity.z);
    if ((FrottementFluide != 0 || FrottementSolide != 0) && speed > 0) {
        // Speed 10, fluid 0.5, solid 1, mass 2 and h 0.1 lose (5 + 1) * 0.1 / 2 = 0.3, taken along
        // the motion. A mass of 0 counts as 1.
        const float loss = (speed * FrottementFluide + FrottementSolide) * h / (Masse != 0 ? Masse : 1.0f);
        if (loss < speed) {
            d.x -= loss * Velocity.x / speed, d.y -= loss * Velocity.y / speed, d.z -= loss * Velocity.z / speed;
        } else {
            // Friction stops the particle before the acceleration acts.
            d.x -= Velocity.x, d.y -= Velocity.y, d.z -= Velocity.z;
        }
    }
    Velocity.x += d.x, Velocity.y += d.y, Velocity.z += d.z;
}

bool TParticule_ClassiqueAvecVitesseEtPhysique::Step(TMobileSonParticule* son) {
    // Done before the move, so the position already advances with this step's new velocity.
    if (HasAcceleration || HasFrottement) IntegrateVelocity(StepTime);
    return TParticule_ClassiqueAvecVitesse::Step(son);
}
