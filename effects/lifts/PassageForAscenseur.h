#pragma once
// A lift's passage: the building's climb and descent effects, played on each unit that goes up
// or down, with the building as the launch's source and the lift in its context, so that the
// effects' actions move the unit between the lift's floors.

#include "effects/types/UnitTypeHelpers.h"
#include "world/floors/Ascenseur.h"

class TKillableList_OneKillableXalObject;

class TPassageForAscenseur : public TPassage, public IIAscenseurPassage {
    XAL_CLASS(TPassageForAscenseur, TPassage)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;

    // The lift may die first: held weakly.
    void SetAscenseur(TAscenseur* lift);
    TAscenseur* GetAscenseur() const;

    void LaunchMontee(TAscenseur* lift, TunitBalise* unit) override;
    void LaunchDescente(TAscenseur* lift, TunitBalise* unit) override;
    TunitBalise* GetPassageBuilding() override { return Unit; }

    // Counted for tests and tools: effects launched through this passage.
    int32_t GetLaunchCount() const { return FLaunches; }

private:
    void Launch(TEffetDescriptor* effect, TAscenseur* lift, TunitBalise* unit);

    TKillableList_OneKillableXalObject* FAscenseur = nullptr;
    int32_t FLaunches = 0;
};

class TPassageDescriptorForAscenseur : public TPassageDescriptor {
    XAL_CLASS(TPassageDescriptorForAscenseur, TPassageDescriptor)
public:
    // A TPassageForAscenseur without its lift yet.
    TPassage* CreatePassage(TunitBalise* unit) override;
    // The passage of `lift`, built for the building `unit`; the caller owns it.
    TPassageForAscenseur* CreatePassageForAscenseur(TunitBalise* unit, TAscenseur* lift);
};

void AppendPassageForAscenseurClasses(std::vector<TXalClassRef>& list);
