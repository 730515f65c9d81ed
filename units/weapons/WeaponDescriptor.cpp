/*
 * Binds the settings of each weapon kind and creates the objects that use them. A descriptor joins
 * the WeaponsContext list when constructed and leaves it in ReleaseResources. XalLoaded builds its
 * damage applicator, splash or one-target according to the characteristics, and
 * GetDamageApplicator hands out that same object. CreateStrategie gives a shooter the strategy
 * that fits the weapon kind, and EnumerateRessources lists what its effect and mesh need.
 */
#include "units/weapons/WeaponDescriptor.h"

#include <algorithm>

#include "effects/targets/CibleInfo.h"
#include "foundation/containers/NewList.h"
#include "platform/Dialog.h"
#include "qdl/loading/XalRessource.h"
#include "render/world/models/XalRessourceXFile.h"
#include "render/scene/meshcache/LodContainer.h"
#include "units/combat/WeaponCarac.h"
#include "units/weapons/WeaponDamageApplicator.h"
#include "units/weapons/WeaponStrategie.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TWeaponDescriptor)
void TWeaponDescriptor::BindProperties(TPropertyBinder<TWeaponDescriptor>& b) {
    // Marked as owned, unlike the effects bound below, so XalReleaseOwnedProperties releases it
    // with the descriptor.
    b.prop("WeaponCarac", &TWeaponDescriptor::WeaponCarac).owned();
}
XAL_IMPLEMENT_CLASS(TWeaponDescriptor_Tournament)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TWeaponDescriptor_Instantane)
void TWeaponDescriptor_Instantane::BindProperties(TPropertyBinder<TWeaponDescriptor_Instantane>& b) {
    b.prop("EffetImpact", &TWeaponDescriptor_Instantane::EffetImpact);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TWeaponDescriptor_Projectile)
void TWeaponDescriptor_Projectile::BindProperties(TPropertyBinder<TWeaponDescriptor_Projectile>& b) {
    b.prop("EffetProjectile", &TWeaponDescriptor_Projectile::EffetProjectile);
    b.prop("StartProjectileASE", &TWeaponDescriptor_Projectile::StartProjectileASE);
}
XAL_IMPLEMENT_CLASS(TWeaponDescriptor_ProjectileLineaire)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TWeaponDescriptor_ProjectileMissile)
void TWeaponDescriptor_ProjectileMissile::BindProperties(TPropertyBinder<TWeaponDescriptor_ProjectileMissile>& b) {
    b.prop("Hauteur", &TWeaponDescriptor_ProjectileMissile::Hauteur);
}

namespace {
void WeaponLoadError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::YesNo, "", text);
}
}  // namespace

TWeaponsContext& WeaponsContext() {
    // Built on the first call, so it exists even for a descriptor constructed during static
    // initialisation.
    static TWeaponsContext context;
    return context;
}

// ---------------------------------------------------------------------------------------------
// Descriptors

void TWeaponDescriptor::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    MarkWeapon();
    // The list holds plain pointers, which is why ReleaseResources has to take the descriptor out
    // again.
    WeaponsContext().Descriptors.push_back(this);
}

void TWeaponDescriptor::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // Loaded again: the new characteristics get a new applicator.
    XalFreeAndNil(FApplicator);
    // The kind of applicator is decided now; a splash radius changed later has no say in it until
    // the next load.
    FApplicator = CreateDamageApplicator();
}

void TWeaponDescriptor::ReleaseResources() {
    std::vector<TWeaponDescriptor*>& all = WeaponsContext().Descriptors;
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // Freed before the owned properties, because the applicator reaches WeaponCarac through this
    // descriptor.
    XalFreeAndNil(FApplicator);
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

TWeaponDamageApplicator* TWeaponDescriptor::GetDamageApplicator() {
    // Covers a descriptor asked before XalLoaded has run.
    if (!FApplicator) FApplicator = CreateDamageApplicator();
    return FApplicator;
}

TWeaponDamageApplicator* TWeaponDescriptor_Tournament::CreateDamageApplicator() {
    TWeaponDamageApplicator* a = nullptr;
    // Any radius above 0 gives the splash; a radius of 0 or missing characteristics give the
    // one-target applicator.
    if (WeaponCarac && WeaponCarac->GetSplashRadius() > 0)
        a = XalNew<TWeaponDamageApplicator_Splash>();
    else
        a = XalNew<TWeaponDamageApplicator_UneCibleToucheToujours>();
    // GetWeaponCarac reads through this link; without it the splash would find no characteristics
    // and wound nobody.
    a->Descriptor = this;
    return a;
}

TWeaponStrategie* TWeaponDescriptor_Instantane::CreateStrategie(TMobile* shooter) {
    return TWeaponStrategie_ImpactInstantane::Create(this, shooter);
}

void TWeaponDescriptor_Instantane::EnumerateRessources(TNewList* list) {
    if (!EffetImpact) {
        WeaponLoadError(std::string("Il faut definir FEffetImpact dans ") + ClassName());
        return;
    }
    EffetImpact->EnumerateRessources(list);
}

void TWeaponDescriptor_Projectile::XalLoaded() {
    TWeaponDescriptor_Tournament::XalLoaded();
    // Reported but not fatal: the load completes, and EnumerateRessources tests the effect before
    // using it.
    if (!EffetProjectile) WeaponLoadError(std::string("Il faut definir EffetProjectile dans ") + ClassName());
}

void TWeaponDescriptor_Projectile::ReleaseResources() {
    // Gives back the reference taken in GetMuzzleMesh.
    if (FMuzzle) FMuzzle->ReleaseRef();
    FMuzzle = nullptr;
    TWeaponDescriptor_Tournament::ReleaseResources();
}

TNewXalXFile_LodContainer* TWeaponDescriptor_Projectile::GetMuzzleMesh() {
    // Looked up on first use and then cached. An empty path gives null without a lookup, and a
    // failed lookup is tried again on the next call.
    if (!FMuzzle && !StartProjectileASE.empty()) {
        FMuzzle = TNewXalXFile_LodContainer_Dico::Global()->GetContainerForLod(StartProjectileASE, 0, nullptr);
        // The descriptor's own reference, held for as long as the mesh is cached.
        if (FMuzzle) FMuzzle->AddRef();
    }
    return FMuzzle;
}

void TWeaponDescriptor_Projectile::EnumerateRessources(TNewList* list) {
    // The mesh alone: its frames give the muzzle points, nothing of it is drawn.
    if (auto* resources = dynamic_cast<TRessourceList*>(list); resources && !StartProjectileASE.empty())
        TXalRessource::AddToList(TXalRessourceXFileAlone::StaticClass(), resources, StartProjectileASE);
    // The effect is passed whatever list came in, while the mesh above needs a TRessourceList.
    if (EffetProjectile) EffetProjectile->EnumerateRessources(list);
}

TWeaponStrategie* TWeaponDescriptor_ProjectileLineaire::CreateStrategie(TMobile* shooter) {
    auto* s = XalNew<TWeaponStrategie_ProjectileLineaire>();
    s->Init(this, shooter);
    return s;
}

TWeaponStrategie* TWeaponDescriptor_ProjectileMissile::CreateStrategie(TMobile* shooter) {
    auto* s = XalNew<TWeaponStrategie_Missile>();
    s->Init(this, shooter);
    // The strategy receives its own value, so a later change in the descriptor does not reach
    // strategies already made.
    s->Hauteur = Hauteur;
    return s;
}
