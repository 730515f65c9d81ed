/*
 * Flies a projectile along its own trajectory and hands it to an impact effect at the end.
 * CreateOrders turns the effect's parameter object into a timed order, which inherits its movement
 * from the trajectory order and carries the optional child effect. The order holds the projectile
 * in FTrajectoire until TakeProjectile takes it out: OnFinish does so to pass it to the launched
 * impact, while OnKill kills whatever is still held.
 */
#include "effects/movement/EffetProjectile.h"

#include <string>

#include "effects/targets/CibleInfo.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/KillableXalObject.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "world/mobiles/MobilePosition.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetProjectileDefaut)
void TEffetProjectileDefaut::BindProperties(TPropertyBinder<TEffetProjectileDefaut>& b) {
    b.prop("EffetImpact", &TEffetProjectileDefaut::EffetImpact);
    b.prop("EffetFils", &TEffetProjectileDefaut::EffetFils);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_EffetProjectileDefaut)
void TOrder_NewEffet_EffetProjectileDefaut::BindProperties(TPropertyBinder<TOrder_NewEffet_EffetProjectileDefaut>& b) {
    b.prop("_Published_EffetImpact", &TOrder_NewEffet_EffetProjectileDefaut::FImpact);
}

void AppendProjectileEffectClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TEffetProjectileDefaut::StaticClass());
    list.push_back(TOrder_NewEffet_EffetProjectileDefaut::StaticClass());
}

void TEffetProjectileDefaut::XalLoaded() {
    TDeplaceMobilePosition_Trajectoire::XalLoaded();
    // Said, and the program goes on: the projectile flies without impact.
    if (!EffetImpact)
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                             GetQDLName(this) + " EffetImpact n'est pas initialisé");
}

void TEffetProjectileDefaut::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                          TSuperXalObject* param) {
    (void)owner;
    // A parameter without a trajectory creates no order, so the child effect does not start
    // either.
    if (!param || !dynamic_cast<IITrajectoire*>(param)) return;
    auto* o = TOrder_NewEffet_EffetProjectileDefaut::Create(order, param, Vitesse, Priorite, EffetImpact);
    o->SetNonPausable(NonPausable);
    // The child is created under the new order, not beside it, with this effect as its owner.
    if (EffetFils) EffetFils->CreateOrders(this, o, context, param);
}

void TEffetProjectileDefaut::EnumerateRessources(TNewList* list) {
    TDeplaceMobilePosition_Trajectoire::EnumerateRessources(list);
    if (EffetImpact) EffetImpact->EnumerateRessources(list);
    if (EffetFils) EffetFils->EnumerateRessources(list);
}

TOrder_NewEffet_EffetProjectileDefaut* TOrder_NewEffet_EffetProjectileDefaut::Create(TContainerOrder* pere,
                                                                                    TSuperXalObject* projectile,
                                                                                    float vitesse, int32_t numero,
                                                                                    TEffetImpact* impact) {
    auto* t = dynamic_cast<IITrajectoire*>(projectile);
    // Duration is length over speed: a length of 120 at speed 40 gives 3. A null trajectory or a
    // speed of zero or less gives 0, which also avoids dividing by zero.
    const float duree = t && vitesse > 0 ? t->GetLength() / vitesse : 0;
    auto* o = CreateTimed<TOrder_NewEffet_EffetProjectileDefaut>(pere, duree, numero);
    o->FTrajectoire = projectile;
    o->FVitesse = vitesse;
    o->FImpact = impact;
    return o;
}

// Empties FTrajectoire before answering, so the projectile can be taken only once; one already
// dead comes back as null.
TSuperXalObject* TOrder_NewEffet_EffetProjectileDefaut::TakeProjectile() {
    TSuperXalObject* p = FTrajectoire;
    FTrajectoire = nullptr;
    return p && !p->IsXalDead() ? p : nullptr;
}

void TOrder_NewEffet_EffetProjectileDefaut::OnFilsFinished(TContainerOrder* fils) { fils->Kill(); }

void TOrder_NewEffet_EffetProjectileDefaut::OnFinish() {
    TOrder_NewEffet_DeplaceMobilePosition_Trajectoire::OnFinish();
    // Returning early here or at the check below leaves FTrajectoire filled, so OnKill still finds
    // the projectile and kills it if it is alive.
    if (!FImpact) return;
    auto* cible = dynamic_cast<TCibleInfo*>(FTrajectoire);
    TLauncher_EffetWithCibleInfo* launcher = GetCibleInfoLauncher();
    TMobile* support = TSuperOrder_NewEffet::FindEffetSupport(this);
    TMobilePosition* moved = support ? support->GetMobilePosition() : nullptr;
    if (!cible || cible->IsXalDead() || !launcher || !moved) return;
    TD3DVector point, orientation;
    moved->GetPosition(point);
    moved->GetOrientation(orientation);
    // Let go before the launch: cible keeps the pointer for the impact, and if FTrajectoire still
    // held it, OnKill would kill the object the impact has just received.
    TakeProjectile();
    SendDebugMessage("Projectile : " + GetQDLName(FImpact) + " at " + std::to_string(int(point.x)) + " " +
                     std::to_string(int(point.y)) + " " + std::to_string(int(point.z)));
    launcher->LaunchImpact(FImpact, point, orientation, cible);
}

void TOrder_NewEffet_EffetProjectileDefaut::OnKill() {
    // Taken before the inherited OnKill and killed after it. It is null when the impact took the
    // projectile over or it had already died, and the cast below then gives null too.
    TSuperXalObject* p = TakeProjectile();
    TOrder_NewEffet_DeplaceMobilePosition_Trajectoire::OnKill();
    if (auto* k = dynamic_cast<IIXalKillable*>(p)) k->Kill();
}
