#pragma once
// The default projectile: the effect's parameter is the projectile (a target information with a
// trajectory); the support moves along it at the effect's speed, then the impact effect is
// launched where it ends, taking the projectile over. An optional child effect (the projectile's
// look) runs under the order meanwhile; its end does not end the flight.

#include <vector>

#include "effects/movement/EffetMouvement.h"

class TEffetImpact;

class TEffetProjectileDefaut : public TDeplaceMobilePosition_Trajectoire {
    XAL_CLASS(TEffetProjectileDefaut, TDeplaceMobilePosition_Trajectoire)
public:
    // A projectile without impact is reported; it still flies, and its end kills it.
    void XalLoaded() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void EnumerateRessources(TNewList* list) override;
    // Its order kills the target information, or hands it to its impact.
    bool OwnsItsCibleInfo() const override { return true; }

    TEffetImpact* EffetImpact = nullptr;
    TEffetDescriptor* EffetFils = nullptr;
};

class TOrder_NewEffet_EffetProjectileDefaut : public TOrder_NewEffet_DeplaceMobilePosition_Trajectoire {
    XAL_CLASS(TOrder_NewEffet_EffetProjectileDefaut, TOrder_NewEffet_DeplaceMobilePosition_Trajectoire)
public:
    static TOrder_NewEffet_EffetProjectileDefaut* Create(TContainerOrder* pere, TSuperXalObject* projectile,
                                                          float vitesse, int32_t numero, TEffetImpact* impact);
    // A child's end is its own: the flight goes on.
    void OnFilsFinished(TContainerOrder* fils) override;
    // Hands the projectile over to the impact, launched where the support stands.
    void OnFinish() override;
    // A projectile still held dies with the order.
    void OnKill() override;

    TEffetImpact* FImpact = nullptr;  // referred to

private:
    TSuperXalObject* TakeProjectile();
};

void AppendProjectileEffectClasses(std::vector<TXalClassRef>& list);
