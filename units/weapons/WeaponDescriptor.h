#pragma once
// Weapons as data describe them: the characteristics of their hit, how a shot travels
// (at once, in a straight line, along an arc) and the effects that show it. A descriptor makes
// one strategy per shot; the strategy sends the shot off with a target information, whose
// impact hands the hit to the descriptor's damage applicator.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TEffetDescriptor;
class TEffetImpact;
class TMobile;
class TNewList;
class TNewXalXFile_LodContainer;
class TWeaponCarac;
class TWeaponDamageApplicator;
class TWeaponDescriptor;
class TWeaponStrategie;

class TWeaponDescriptor : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TWeaponDescriptor, TSuperXalObject)
public:
    // Joins the list of weapon descriptors and marks itself.
    void AfterConstruction() override;
    // Makes the damage applicator every shot shares.
    void XalLoaded() override;
    void ReleaseResources() override;

    // ---- virtual operations ----
    virtual void MarkWeapon() { FMarked = 1; }
    // Nil here.
    virtual TWeaponDamageApplicator* CreateDamageApplicator() { return nullptr; }
    virtual void Remark() { MarkWeapon(); }
    // A strategy bound to the shooter's mobile, owned by the caller; nil here.
    virtual TWeaponStrategie* CreateStrategie(TMobile* shooter) {
        (void)shooter;
        return nullptr;
    }
    void EnumerateRessources(TNewList* list) override { (void)list; }

    // Made on first need when the descriptor was never loaded.
    TWeaponDamageApplicator* GetDamageApplicator();
    bool IsMarked() const { return FMarked != 0; }

    TWeaponCarac* WeaponCarac = nullptr;

protected:
    uint8_t FMarked = 0;
    TWeaponDamageApplicator* FApplicator = nullptr;
};

class TWeaponDescriptor_Tournament : public TWeaponDescriptor {
    XAL_CLASS(TWeaponDescriptor_Tournament, TWeaponDescriptor)
public:
    // The splash applicator for a splash radius above 0, else the one-target one.
    TWeaponDamageApplicator* CreateDamageApplicator() override;
};

// The shot lands at once where it aims.
class TWeaponDescriptor_Instantane : public TWeaponDescriptor_Tournament {
    XAL_CLASS(TWeaponDescriptor_Instantane, TWeaponDescriptor_Tournament)
public:
    TWeaponStrategie* CreateStrategie(TMobile* shooter) override;
    // Reports a missing impact effect.
    void EnumerateRessources(TNewList* list) override;
    TEffetImpact* EffetImpact = nullptr;
};

// The shot flies from the muzzle: the frames of the muzzle mesh give its start.
class TWeaponDescriptor_Projectile : public TWeaponDescriptor_Tournament {
    XAL_CLASS(TWeaponDescriptor_Projectile, TWeaponDescriptor_Tournament)
public:
    // Reports a missing projectile effect.
    void XalLoaded() override;
    void ReleaseResources() override;
    void EnumerateRessources(TNewList* list) override;
    // The muzzle mesh at level 0, fetched on first need and held; nil without a name.
    TNewXalXFile_LodContainer* GetMuzzleMesh();

    TEffetDescriptor* EffetProjectile = nullptr;
    std::string StartProjectileASE;

private:
    TNewXalXFile_LodContainer* FMuzzle = nullptr;  // one counted reference
};

class TWeaponDescriptor_ProjectileLineaire : public TWeaponDescriptor_Projectile {
    XAL_CLASS(TWeaponDescriptor_ProjectileLineaire, TWeaponDescriptor_Projectile)
public:
    TWeaponStrategie* CreateStrategie(TMobile* shooter) override;
};

class TWeaponDescriptor_ProjectileMissile : public TWeaponDescriptor_Projectile {
    XAL_CLASS(TWeaponDescriptor_ProjectileMissile, TWeaponDescriptor_Projectile)
public:
    TWeaponStrategie* CreateStrategie(TMobile* shooter) override;
    // The extra height of the arc.
    float Hauteur = 0;
};

// What the weapons keep for the program's run: every weapon descriptor made.
struct TWeaponsContext {
    std::vector<TWeaponDescriptor*> Descriptors;
};
TWeaponsContext& WeaponsContext();
