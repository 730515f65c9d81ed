#pragma once
// The son a building's mobile carries for the floors and lifts its look builds. When the building
// moves, its look builds everything again on a new son and the old son hands its units over.

#include <string>

#include "foundation/math/D3DVector.h"
#include "world/mobiles/Mobile.h"

class TKillableList;
class TPlancher;
class TMobileSonForGraphicCarac;

// A building's look that builds on its mobile (the graphic side's caracs answer it).
class IIBuildOnMobile : public virtual IIXalUnknown {
public:
    // The son that now holds what was built; nil when nothing was.
    virtual TMobileSonForGraphicCarac* BuildOnMobile(TMobile* mobile) = 0;
};

class TMobileSonForGraphicCarac : public TMobileSon {
    XAL_CLASS(TMobileSonForGraphicCarac, TMobileSon)
public:
    // The father moved since the son was built: the look builds again, the old son hands over to
    // the new one, then dies.
    void OnMoved() override;
    virtual void TakeOver(TMobileSonForGraphicCarac* newer) { (void)newer; }
    // What was built stands for the father's place now.
    void MarkBuilt();

    // Not owned.
    IIBuildOnMobile* Carac = nullptr;

protected:
    bool FBusy = false;
    bool FBuilt = false;
    TD3DMatrix FBuiltMatrix{};
};

class TMobileSonAscenseurAndPlancher : public TMobileSonForGraphicCarac {
    XAL_CLASS(TMobileSonAscenseurAndPlancher, TMobileSonForGraphicCarac)
public:
    void AfterConstruction() override;
    void AddPlancher(TPlancher* floor);
    // Compared without regard to case; nil when none.
    TPlancher* FindPlancher(const std::string& name) const;
    TKillableList* GetPlanchers() const { return FPlanchers; }
    // Each floor's units move to the newer son's floor of the same name, keeping their place and
    // heading relative to it.
    void TakeOver(TMobileSonForGraphicCarac* newer) override;
    // Its floors die with it.
    void OnKill() override;
    void ReleaseResources() override;

private:
    TKillableList* FPlanchers = nullptr;
};
