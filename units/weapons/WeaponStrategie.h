#pragma once
// One shot of a weapon: bound to the shooter's mobile, it builds the shot's target information
// and launches the impact or projectile effect with it. The shoot effect frees it right after.

#include <cstdint>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class IIXalCursorableValue;
class TCibleInfo;
class TEffetDescriptor;
class TEffetImpact;
class TMobile;
class TNewXalXFile_LodContainer;
class TPlancher;
class TWeaponDescriptor;
class TWeaponDescriptor_Instantane;
class TWeaponDescriptor_Projectile;
class TWeaponDescriptor_ProjectileMissile;
class TunitBalise;

class TWeaponStrategie : public TSuperXalObject {
    XAL_CLASS(TWeaponStrategie, TSuperXalObject)
public:
    virtual void ShootAtPosition(const TD3DVector& position, TPlancher* floor) { (void)position, (void)floor; }
    virtual void ShootAtUnit(TunitBalise* target) { (void)target; }
    TMobile* GetShooterMobile() const { return FShooterMobile; }
    // The unit of the shooter's mobile.
    TunitBalise* GetShooterUnit() const;

    // The last target information launched (for the callers that follow the shot); its effect
    // owns it.
    TCibleInfo* GetLastCibleInfo() const { return FLast; }

protected:
    TMobile* FShooterMobile = nullptr;
    TCibleInfo* FLast = nullptr;
};

class TWeaponStrategie_ImpactInstantane : public TWeaponStrategie {
    XAL_CLASS(TWeaponStrategie_ImpactInstantane, TWeaponStrategie)
public:
    static TWeaponStrategie_ImpactInstantane* Create(TWeaponDescriptor_Instantane* descriptor, TMobile* shooter);
    void ShootAtPosition(const TD3DVector& position, TPlancher* floor) override;
    void ShootAtUnit(TunitBalise* target) override;
    // The shooter's x axis, normalised; (1, 0, 0) when it is zero.
    TD3DVector ShotDirection() const;

private:
    TWeaponDescriptor_Instantane* FDescriptor = nullptr;
    TEffetImpact* FEffet = nullptr;
};

class TWeaponStrategie_Projectile : public TWeaponStrategie {
    XAL_CLASS(TWeaponStrategie_Projectile, TWeaponStrategie)
public:
    void Init(TWeaponDescriptor_Projectile* descriptor, TMobile* shooter);
    void ReleaseResources() override;
    void ShootAtPosition(const TD3DVector& position, TPlancher* floor) override;
    void ShootAtUnit(TunitBalise* target) override;

    virtual TCibleInfo* CreateCibleForUnit(const TD3DVector& start, TunitBalise* target) {
        (void)start, (void)target;
        return nullptr;
    }
    virtual TCibleInfo* CreateCibleForPosition(const TD3DVector& start, const TD3DVector& position,
                                               TPlancher* floor) {
        (void)start, (void)position, (void)floor;
        return nullptr;
    }

    // The frame of the muzzle mesh at the cursor (0 to 1): the count times the cursor, kept
    // inside the frames; -1 without a frame.
    static int32_t MuzzleFrame(int32_t frameCount, float cursor);
    // The muzzle frame's reference point in the world; the shooter's aim point without a mesh.
    TD3DVector MuzzlePoint() const;

protected:
    void Launch(TCibleInfo* cible, const TD3DVector& start);

    TWeaponDescriptor_Projectile* FDescriptor = nullptr;
    TEffetDescriptor* FEffet = nullptr;
    IIXalCursorableValue* FCursor = nullptr;
    TNewXalXFile_LodContainer* FMuzzle = nullptr;  // one counted reference
};

class TWeaponStrategie_ProjectileLineaire : public TWeaponStrategie_Projectile {
    XAL_CLASS(TWeaponStrategie_ProjectileLineaire, TWeaponStrategie_Projectile)
public:
    TCibleInfo* CreateCibleForUnit(const TD3DVector& start, TunitBalise* target) override;
    TCibleInfo* CreateCibleForPosition(const TD3DVector& start, const TD3DVector& position, TPlancher* floor) override;
};

class TWeaponStrategie_Missile : public TWeaponStrategie_Projectile {
    XAL_CLASS(TWeaponStrategie_Missile, TWeaponStrategie_Projectile)
public:
    TCibleInfo* CreateCibleForUnit(const TD3DVector& start, TunitBalise* target) override;
    TCibleInfo* CreateCibleForPosition(const TD3DVector& start, const TD3DVector& position, TPlancher* floor) override;

    // The highest ground (at least 0) at n + 1 points from a to b, n the horizontal length in
    // fifths of a case rounded, plus 1.
    static float GroundHeight(const TD3DVector& a, const TD3DVector& b);
    // The two control points of the arc from s to t over the ground, `hauteur` above it.
    static void ControlPoints(const TD3DVector& s, const TD3DVector& t, float hauteur, TD3DVector& c1,
                              TD3DVector& c2);

    float Hauteur = 0;
};
