/*
 * Carries out the two developer kill commands through the key command hooks. Both gather their
 * victims with WoundableWarriors, which filters the world's unit list, and pass the finished list
 * to KillEach, which kills and logs the count. The command around the mouse first needs a picked
 * ground point and does nothing without one.
 */
#include "ui/keys/KeyCommandKills.h"

#include <string>

#include "effects/EffectsImports.h"
#include "effects/conditions/ConditionServices.h"
#include "foundation/services/XalLogger.h"
#include "units/combat/SoldatCarac.h"
#include "ui/keys/KeyCommandHooks.h"
#include "world/WorldContext.h"
#include "world/path/PathCaseTypes.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {
bool IsWoundableWarrior(TunitBalise* u) {
    // The null test also covers list entries that are not units, since the caller passes the
    // result of a dynamic_cast.
    if (!u || u->IsXalDead() || u->IsDying() || !u->IsAlive()) return false;
    auto* g = dynamic_cast<TUnitBaliseGeneric*>(u);
    auto* carac = g ? dynamic_cast<TSoldatCarac*>(g->GetSoldatCaracObject()) : nullptr;
    return carac && carac->Blessable;
}

void KillEach(const std::vector<TunitBalise*>& units, const char* key) {
    // Gathered first: a death may take other units off the list (passengers, children).
    int killed = 0;
    // The dead and dying tests are repeated because an earlier Kill in this same loop may already
    // have brought down a later unit of the list.
    for (TunitBalise* u : units)
        if (!u->IsXalDead() && !u->IsDying()) {
            u->Kill();
            ++killed;
        }
    SendDebugMessage(std::string(key) + " : " + std::to_string(killed) + " warrior(s) killed");
}

void KillAllWarriors() { KillEach(WoundableWarriors(nullptr, -1), "Bombe atomique"); }

void KillAroundPickedPoint() {
    IIConditionServices* services = EffectsImports().ConditionServices;
    TD3DVector point;
    if (!services || !services->PickedPoint(point)) return;
    // The radius is two path cells, so it follows the cell size.
    KillEach(WoundableWarriors(&point, 2 * GetPathCaseSize()), "Tue tout (around pick)");
}
}  // namespace

std::vector<TunitBalise*> WoundableWarriors(const TD3DVector* centre, float radius) {
    std::vector<TunitBalise*> found;
    const TUnitXalList* list = WorldContext().UnitList;
    if (!list) return found;
    for (const TXalListNode* n = list->Head(); n; n = n->GetNext()) {
        auto* u = dynamic_cast<TunitBalise*>(n->GetData());
        if (!IsWoundableWarrior(u)) continue;
        // Without a centre, or with a negative radius, the distance test is skipped and the whole
        // map qualifies.
        if (centre && radius >= 0) {
            TD3DVector at;
            u->GetPosition(at);
            const float dx = at.x - centre->x, dy = at.y - centre->y;
            // Squared distances avoid a square root: with radius 4, a unit offset by 3 and 3 gives
            // 18 > 16 and is left out. A unit exactly on the circle is kept, and height does not
            // count.
            if (dx * dx + dy * dy > radius * radius) continue;
        }
        found.push_back(u);
    }
    return found;
}

void FillKeyCommandKillHooks() {
    TKeyCommandHooks& h = KeyCommandHooks();
    if (!h.KillAll) h.KillAll = &KillAllWarriors;
    if (!h.KillAroundPick) h.KillAroundPick = &KillAroundPickedPoint;
}
