/*
 * Builds an upright world matrix for a position and ties its visibility to the vision of its world
 * case. A position whose unit has a camp gets a visibility grid; when the fog handler is told of a
 * case, it goes from the services filed there to their positions and has them update.
 */
#include "world/mobiles/MobilePositionGeneric.h"

#include <cmath>
#include <vector>

#include "foundation/containers/XalList.h"
#include "world/WorldContext.h"
#include "world/grid/GameWorld.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TMobilePositionGeneric)
XAL_IMPLEMENT_CLASS(TMobilePositionGenericFOW)
XAL_IMPLEMENT_CLASS(TFogOfWarQuadTreeEventHandler)

void TMobilePositionGeneric::ComputeMatrix(TD3DMatrix& out) {
    TD3DVector o{};
    GetOrientation(o);
    // Only X and Y count: a heading of (3, 4, 9) has length 5 here and gives (0.6, 0.8, 0).
    const float len = std::sqrt(o.x * o.x + o.y * o.y);
    // A vertical or null heading keeps the world's X axis rather than a NaN frame.
    out = MatrixFromDirectionXY(len > 0 && std::isfinite(len) ? TD3DVector{o.x / len, o.y / len, 0} : kVecX);
    out.m[3][0] = FPos.x;
    out.m[3][1] = FPos.y;
    out.m[3][2] = FPos.z;
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0;
    out.m[3][3] = 1;
    FMatrixUpToDate = true;
}

void TMobilePositionGeneric::OnUnitBaliseKilled() {
    // The base class handles the death first, so that the visibility is judged on the state it
    // leaves.
    TMobilePositionGW::OnUnitBaliseKilled();
    UpdateVisibility();
}

void TMobilePositionGenericFOW::CreateServiceGrids() {
    TMobilePositionGeneric::CreateServiceGrids();
    CreateVisibilityGrid();
}

void TMobilePositionGenericFOW::CreateVisibilityGrid() {
    // The last test makes a repeated call harmless: a second visibility grid would file the same
    // position twice.
    if (!FUnit || !FUnit->GetCamp() || GetVisibilityGrid()) return;
    // The result needs no keeping, since the grid enters the position's service list, where
    // GetVisibilityGrid looks for it.
    TServiceGrid::CreateFor<TServiceGridGWforVisibility>(this);
}

TServiceGridGWforVisibility* TMobilePositionGenericFOW::GetVisibilityGrid() const {
    for (int i = 0, n = CountServiceGrids(); i < n; ++i)
        if (auto* g = dynamic_cast<TServiceGridGWforVisibility*>(GetServiceGrid(i))) return g;
    return nullptr;
}

void TFogOfWarQuadTreeEventHandler::UpdateCase(int32_t row, int32_t column) {
    TGameWorld* w = CurrentGameWorld();
    TGameWorldCase* c = w ? w->GetCase(row, column) : nullptr;
    TXalList* services = c ? c->GetServices() : nullptr;
    if (!services) return;
    // Every position of the case, shown or not (the shown-only iterators would never bring a
    // hidden unit back), collected first: an update may refile a position.
    std::vector<TMobilePosition*> positions;
    for (TXalListNode* n = services->Head(); n; n = n->GetNext()) {
        auto* g = dynamic_cast<TServiceGrid*>(n->GetData());
        TMobilePosition* p = g ? g->GetPosition() : nullptr;
        if (!p || p->IsXalDead()) continue;
        bool seen = false;
        // A position can have several grids filed in the same case; it is kept once, so it updates
        // once.
        for (TMobilePosition* q : positions) seen = seen || q == p;
        if (!seen) positions.push_back(p);
    }
    for (TMobilePosition* p : positions) p->UpdateVisibility();
}
