#pragma once
// A short-lived mark on the minimap (an attack warning, a ping): a 2D son of the minimap mobile
// whose brain kills it once the last effect launched on it has ended, so a mark lives exactly as
// long as its effects.

#include "world/mobiles/MobileSonLocal.h"
#include "world/orders/ContainerOrder.h"

class TMobile;

class TOrderCerveau_AutoKillMobile : public TOrderCerveauSimultane {
    XAL_CLASS(TOrderCerveau_AutoKillMobile, TOrderCerveauSimultane)
public:
    // A finished effect goes; the last one takes the mark with it.
    void OnFilsFinished(TContainerOrder* fils) override;
    // Without an effect the mark goes at once; otherwise its effects run together.
    void DoLaunch() override;
    void SetMobile(TMobile* mobile) { FMobile = mobile; }
    TMobile* GetMobile() const { return FMobile; }

private:
    void KillMobile();
    TMobile* FMobile = nullptr;
};

class TMobileSon_WithOrderCerveauAutoKillMobile : public TMobileSonGeometric2D {
    XAL_CLASS(TMobileSon_WithOrderCerveauAutoKillMobile, TMobileSonGeometric2D)
public:
    TOrderCerveauSimultane* CreateOrderCerveau() override;
};
