/*
 * Decides for a single unit whether it belongs to a given selection level, from its type's
 * characteristics, its formation footprint and its camp. The levels hold no state, and their tests
 * exclude each other, so a unit passes one of them at most. The order of preference is left to the
 * caller.
 */
#include "ui/selection/GroupeNiveauDeSelection.h"

#include "effects/types/TypeWarrior.h"
#include "foundation/services/CFFlags.h"
#include "units/combat/SoldatCarac.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS(TGroupeNiveauDeSelection)
XAL_IMPLEMENT_CLASS(TGroupeNiveauDeSelection_SoldatAmisPetit)
XAL_IMPLEMENT_CLASS(TGroupeNiveauDeSelection_SoldatAmisGros)
XAL_IMPLEMENT_CLASS(TGroupeNiveauDeSelection_BatimentAmis)
XAL_IMPLEMENT_CLASS(TGroupeNiveauDeSelection_Decors)
XAL_IMPLEMENT_CLASS(TGroupeNiveauDeSelection_Ennemis)

TSoldatCarac* TGroupeNiveauDeSelection::CaracOf(TunitBalise* unit) {
    // A warrior is asked directly; other units go through their type.
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit)) return w->GetSoldatCarac();
    auto* type = unit ? dynamic_cast<TTypeWarrior*>(unit->GetUnitType()) : nullptr;
    return type ? dynamic_cast<TSoldatCarac*>(type->SoldatCarac) : nullptr;
}

int32_t TGroupeNiveauDeSelection::FootprintOf(TunitBalise* unit) {
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(unit);
    return w ? w->GetEncombrementEnFormation() : 1;
}

// The flags object may be absent, which counts as the option being off.
bool TGroupeNiveauDeSelection::UltraControl() { return CFFlags() && CFFlags()->FUltraControl; }

// Until a session gives the player a camp, every camp would be his enemy: a rectangle over his
// soldiers would keep one of them, as enemies are kept one at a time.
bool TGroupeNiveauDeSelection::EveryCampFriendly() { return UltraControl() || !WorldContext().LocalCamp; }

bool TGroupeNiveauDeSelection::IsFriendly(TunitBalise* unit) {
    if (EveryCampFriendly()) return true;
    TCamp* local = WorldContext().LocalCamp;
    TCamp* camp = unit ? unit->GetCamp() : nullptr;
    // A unit without a camp is not friendly, unless every camp is.
    return camp && (camp == local || TCamp::AreAllied(local, camp));
}

bool TGroupeNiveauDeSelection_SoldatAmisPetit::Accepts(TunitBalise* unit) {
    TSoldatCarac* c = CaracOf(unit);
    // Differs from the next level by footprint alone: 1 is small, 2 or more is big.
    return c && c->Selectionnable && !c->NonSelectionnableEnGroupe && FootprintOf(unit) == 1 && IsFriendly(unit);
}

bool TGroupeNiveauDeSelection_SoldatAmisGros::Accepts(TunitBalise* unit) {
    TSoldatCarac* c = CaracOf(unit);
    return c && c->Selectionnable && !c->NonSelectionnableEnGroupe && FootprintOf(unit) > 1 && IsFriendly(unit);
}

bool TGroupeNiveauDeSelection_BatimentAmis::Accepts(TunitBalise* unit) {
    TSoldatCarac* c = CaracOf(unit);
    // The flag against group selection is what sets this level apart from the soldiers.
    return c && c->Selectionnable && c->NonSelectionnableEnGroupe && IsFriendly(unit);
}

bool TGroupeNiveauDeSelection_Decors::Accepts(TunitBalise* unit) {
    TSoldatCarac* c = CaracOf(unit);
    // The camp plays no part here.
    return c && !c->Selectionnable && c->Detectable && c->Visualisable;
}

bool TGroupeNiveauDeSelection_Ennemis::Accepts(TunitBalise* unit) {
    TSoldatCarac* c = CaracOf(unit);
    // The test on every camp repeats what IsFriendly implies, and spares the camp lookup.
    return c && c->Selectionnable && !EveryCampFriendly() && !IsFriendly(unit);
}
