/*
 * Carries an order block from a caller to each unit of a group. The three GiveOrder entry points
 * end in GiveOrder, which owns the block, filters the units and then takes one of two roads: a
 * relative order keeps each unit's offset from the group, a grouped one computes destinations and
 * formation slots. Both roads work on clones and meet in AssignParams, where each slot block is
 * fitted to its unit and then either freed or handed over for the unit to own. The formation
 * controller and the helper live in the world context, so a formation changed during one order
 * must be restored before the next.
 */
#include "world/cohort/Cohort.h"

#include <algorithm>
#include <cmath>

#include "world/WorldContext.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/movement/WayPathHandler.h"
#include "world/movement/WayPathUnit.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/MacroBlock.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerCase.h"
#include "world/trajectory/RasterSegment.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TFormation)
XAL_IMPLEMENT_CLASS(TFormationLigne)
XAL_IMPLEMENT_CLASS(TFormationCarre)
XAL_IMPLEMENT_CLASS(TFormationControler)
XAL_IMPLEMENT_CLASS(THelperCohorte)

namespace {
// Nil both for a nil unit and for one that does not implement IICohortUnit, so callers need a
// single test.
IICohortUnit* CohortUnitOf(TunitBalise* unit) { return unit ? dynamic_cast<IICohortUnit*>(unit) : nullptr; }

// Falls back to 680 units when no game world exists, so offsets can still be computed without a
// map.
float CohortSizeCase() {
    TGameWorld* w = CurrentGameWorld();
    return w ? w->GetSizeCase() : 680.0f;
}

// A formation offset in fifths of a case (five times larger for big units) as a world offset.
TD3DVector CohortWorldOffset(int32_t x, int32_t y, int32_t footprint) {
    // With a case of 680 units, one step is 136 units for a footprint of 1 and 680 for a larger
    // one. A spacing of 2 therefore puts small units 272 units apart and big ones 1360.
    const float c = footprint > 1 ? 5.0f : 1.0f;
    const float k = c * CohortSizeCase() / 5.0f;
    return {float(x) * k, float(y) * k, 0};
}

// The caller owns the clone and must free it or hand it on.
TOrderInterfaceParam* CohortClone(const TOrderInterfaceParam* block) {
    return static_cast<TOrderInterfaceParam*>(block->Clone());
}

void CohortReleaseAll(TCohortBlocks& blocks) {
    for (TOrderInterfaceParam*& b : blocks) XalFreeAndNil(b);
    blocks.clear();
}

// Orders points mainly by X, with a hundredth of Y to separate those at nearly the same X: (1000,
// 500) gives 1005 and comes after (1003, 0), which gives 1003. Units and slots must be sorted with
// this same key for their pairing to make sense.
float CohortSortKey(const TD3DVector& p) { return p.x + 0.01f * p.y; }

// Nil when there is no floor, no case under the point, or no macro block for that case; the
// reachability test reads nil as "unknown" and keeps the unit.
TPathControlerCaseMacro* CohortMacroUnder(const TD3DVector& point, TPlancher* floor) {
    TPathControlerCase* c = floor ? floor->GetCaseAt(point) : nullptr;
    return c ? c->GetMacro() : nullptr;
}
}  // namespace

// ---- formations ----

void TFormation::QuantizeDirection(TD3DVector& direction) {
    direction.z = 0;
    const float len = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // A group already standing on the order point has no direction; +X is taken, which also avoids
    // the division by zero below.
    if (len <= 0) {
        direction = {1, 0, 0};
        return;
    }
    direction.x /= len;
    direction.y /= len;
    // 0.38 is close to the sine of 22.5 degrees, so each result covers about 45 degrees. (3, 1)
    // normalises to (0.95, 0.32) and gives (1, 0), while (2, 1) normalises to (0.89, 0.45) and
    // gives (1, 1). Diagonals are not unit length, so their rows and files lie wider apart by the
    // square root of two.
    auto q = [](float v) { return v > 0.38f ? 1.0f : (v < -0.38f ? -1.0f : 0.0f); };
    direction.x = q(direction.x);
    direction.y = q(direction.y);
}

TCohortBlocks TFormation::ComputeSlots(int32_t, int32_t, bool& failed, const TD3DVector&, TOrderInterfaceParam*,
                                       TPathControlerCaseEvaluator*) {
    failed = false;
    return {};
}

// Leaves the source block untouched, so one block can serve as the model for a whole formation.
// The caller owns the result.
TOrderInterfaceParam* TFormation::MakeSlotParam(TOrderInterfaceParam* block, int32_t x, int32_t y, int32_t footprint) {
    TOrderInterfaceParam* slot = CohortClone(block);
    slot->SetPointPicked(VecAdd(block->GetPointPicked(), CohortWorldOffset(x, y, footprint)));
    return slot;
}

// Tests the same point that MakeSlotParam would give the slot, so both must be called with the
// same offset and footprint. Without an evaluator, any existing case of the floor is accepted.
bool TFormation::IsSlotFree(TOrderInterfaceParam* block, int32_t x, int32_t y, int32_t footprint,
                            TPathControlerCaseEvaluator* evaluator) {
    TPlancher* floor = block->GetPlancherPicked();
    if (!floor) return false;
    const TD3DVector probe = VecAdd(block->GetPointPicked(), CohortWorldOffset(x, y, footprint));
    if (!floor->IsPointInside(probe)) return false;
    TPathControlerCase* c = floor->GetCaseAt(probe);
    return c && (!evaluator || evaluator->IsCasePassable(c, nullptr));
}

TCohortBlocks TFormationLigne::ComputeSlots(int32_t count, int32_t footprint, bool& failed, const TD3DVector& direction,
                                            TOrderInterfaceParam* block, TPathControlerCaseEvaluator* evaluator) {
    TCohortBlocks slots;
    failed = false;
    // Quantised components are -1, 0 or 1, so the rounding changes nothing; a raw direction such
    // as (0.3, 0.3) would be turned into a diagonal.
    const int32_t m = int32_t(std::ceil(direction.x)), h = int32_t(std::ceil(direction.y));
    int32_t placed = 0;
    // Rows are added behind the order point until every unit has a slot. A blocked place is
    // skipped without being counted, so a later row makes up for it. The loop ends because each
    // row either places at least one unit or triggers the fill below.
    for (int32_t n = 0; placed < count; ++n) {
        int32_t w = std::min(count - placed, RowWidth);
        if (Staggered && placed + w < count) w = std::max(0, w - (n % 2));
        int32_t rowPlaced = 0;
        for (int32_t j = 0; j < w; ++j) {
            // Centres the row on the point. With 10 units, spacing 2, direction (1, 0) and all
            // places free, row 0 has 8 slots at x = 0 and y from -7 to 7; row 1 has the last 2 at
            // x = -2 and y = -1 and 1.
            const int32_t lateral = (Spacing * (w - 1)) / 2 - Spacing * j;
            const int32_t x = -Spacing * n * m + h * lateral;
            const int32_t y = -m * lateral - Spacing * n * h;
            if (!IsSlotFree(block, x, y, footprint, evaluator)) continue;
            slots.push_back(MakeSlotParam(block, x, y, footprint));
            ++placed;
            ++rowPlaced;
        }
        if (rowPlaced == 0) {
            // The remaining units all get the order point itself, so the count of slots still
            // matches the count of units; `failed` lets ComputeParams try again with a smaller
            // spacing.
            for (; placed < count; ++placed) slots.push_back(MakeSlotParam(block, 0, 0, footprint));
            failed = true;
        }
    }
    return slots;
}

// ComputeSlots then works with m = 1 and h = 0, so rows run along Y and follow one another along
// X.
void TFormationCarre::QuantizeDirection(TD3DVector& direction) { direction = {1, 0, 0}; }

TCohortBlocks TFormationCarre::ComputeSlots(int32_t count, int32_t footprint, bool& failed, const TD3DVector& direction,
                                            TOrderInterfaceParam* block, TPathControlerCaseEvaluator* evaluator) {
    TCohortBlocks slots;
    failed = false;
    const int32_t m = int32_t(std::ceil(direction.x)), h = int32_t(std::ceil(direction.y));
    // The block is about as deep as it is wide, and R is the row that passes through the order
    // point. For 9 units side is 3 and R is 1: with spacing 2, rows 0, 1 and 2 lie at x = 2, 0 and
    // -2, each with y = -2, 0 and 2.
    const int32_t side = int32_t(std::ceil(std::sqrt(double(count))));
    const int32_t R = int32_t(std::floor(std::sqrt(double(count)) / 2));
    int32_t placed = 0, r = 0, step = 1;
    while (placed < count) {
        int32_t w = std::min(count - placed, side);
        // The row number can be negative once the search has turned round, and -1 % 2 is -1 in
        // C++; adding 2 first makes odd rows count as 1 on both sides.
        if (Staggered && placed + w < count) w = std::max(0, w - (((r % 2) + 2) % 2));
        const int32_t half = (Spacing * (w - 1)) / 2;
        int32_t rowPlaced = 0;
        for (int32_t j = 0; j < w; ++j) {
            const int32_t x = -(r - R) * Spacing * m - h * (Spacing * j - half);
            const int32_t y = m * (Spacing * j - half) - (r - R) * Spacing * h;
            if (!IsSlotFree(block, x, y, footprint, evaluator)) continue;
            slots.push_back(MakeSlotParam(block, x, y, footprint));
            ++placed;
            ++rowPlaced;
        }
        // An empty row after the turn means both sides have been tried, so the remaining units
        // fall back to the order point.
        if (rowPlaced == 0 && step < 0) {
            for (; placed < count; ++placed) slots.push_back(MakeSlotParam(block, 0, 0, footprint));
            failed = true;
        } else if (rowPlaced == 0 && r >= R && step > 0) {
            // The rows behind the point are used up: go on beyond the first row, on +X.
            step = -1;
            // Row -1 is the first one not yet tried in front of row 0: with R = 1 and spacing 2 it
            // lies at x = 4.
            r = -1;
        } else {
            // An empty row before row R is merely stepped over, because rows nearer the order
            // point may still have room.
            r += step;
        }
    }
    return slots;
}

void TFormationControler::AfterConstruction() {
    inherited::AfterConstruction();
    struct TRow {
        bool Carre;
        const char* Name;
        int32_t Spacing;
    };
    // The position in this table is the formation index that order blocks carry, so reordering the
    // rows changes what existing indices select.
    static constexpr TRow kRows[kCount] = {{true, "Square", 2}, {false, "Long line", 2}, {true, "Loose square", 4}};
    for (int i = 0; i < kCount; ++i) {
        if (kRows[i].Carre) {
            auto* f = XalNew<TFormationCarre>();
            f->Name = kRows[i].Name;
            FFormations[i] = f;
        } else {
            auto* f = XalNew<TFormationLigne>();
            f->Name = kRows[i].Name;
            f->RowWidth = 8;
            FFormations[i] = f;
        }
        FFormations[i]->Spacing = kRows[i].Spacing;
    }
}

void TFormationControler::RegisterVarGlobal() {
    TFormationControler*& slot = WorldContext().Cohort.Formations;
    // The newest controller takes the slot, and an earlier one is freed first.
    if (slot && slot != this) XalFree(slot);
    slot = this;
}

void TFormationControler::ReleaseResources() {
    for (TFormation*& f : FFormations) XalFreeAndNil(f);
    // Clears the slot only if it still names this controller, so releasing a replaced one cannot
    // wipe its successor.
    if (WorldContext().Cohort.Formations == this) WorldContext().Cohort.Formations = nullptr;
    inherited::ReleaseResources();
}

TFormationControler* TFormationControler::Global() { return WorldContext().Cohort.Formations; }

// Nil for an index out of range; since SetCurrentFormation does not check its argument, this is
// where a wrong index is caught.
TFormation* TFormationControler::GetFormation(int32_t index) const {
    return index >= 0 && index < kCount ? FFormations[index] : nullptr;
}

// ---- the cohort helper ----

void THelperCohorte::AfterConstruction() {
    inherited::AfterConstruction();
    THelperCohorte*& slot = WorldContext().Cohort.Helper;
    // A second helper replaces the first, as with the formation controller.
    if (slot && slot != this) XalFree(slot);
    slot = this;
}

void THelperCohorte::ReleaseResources() {
    if (WorldContext().Cohort.Helper == this) WorldContext().Cohort.Helper = nullptr;
    inherited::ReleaseResources();
}

THelperCohorte* THelperCohorte::Global() { return WorldContext().Cohort.Helper; }

// The position of each name is the group index used throughout GiveGroupedOrder, where
// neighbouring groups can merge; changing the order changes which groups are compared.
void THelperCohorte::GetGroupEvaluators(TPathControlerCaseEvaluator* out[4]) {
    static constexpr const char* kNames[4] = {"Vehicule", "Soldat", "SoldatEchelle", "Aerien"};
    for (int k = 0; k < 4; ++k) out[k] = FindPathCaseEvaluator(kNames[k]);
}

void THelperCohorte::Centroid(const TCohortUnits& units, TD3DVector& out) {
    out = kVecZero;
    // An empty group yields the origin instead of dividing by zero.
    if (units.empty()) return;
    for (TunitBalise* u : units) {
        TD3DVector p;
        u->GetPosition(p);
        VecIncrement(out, p);
    }
    VecScale(out, 1.0f / float(units.size()));
}

// Nil entries are left out. A nil formation becomes an empty list, for which GiveOrder still frees
// the block.
void THelperCohorte::GiveOrderToFormation(TFormationList* units, TOrderInterfaceParam* block, bool marks) {
    TCohortUnits list;
    if (units)
        for (int i = 0; i < units->Count(); ++i)
            if (TunitBalise* u = units->GetUnitAt(i)) list.push_back(u);
    GiveOrder(std::move(list), block, marks);
}

void THelperCohorte::GiveOrderToUnit(TunitBalise* unit, TOrderInterfaceParam* block, bool marks) {
    TCohortUnits list;
    if (unit) list.push_back(unit);
    GiveOrder(std::move(list), block, marks);
}

void THelperCohorte::FilterUnits(TCohortUnits& units) {
    // Walks from the end, so erasing a unit does not shift those still to be checked.
    for (size_t i = units.size(); i-- > 0;) {
        TunitBalise* u = units[i];
        IICohortUnit* c = CohortUnitOf(u);
        const bool keep = u && !u->IsDying() && WayPathUnit::FloorOf(u) && !u->GetIsReseau() && c &&
                          c->HasHierarchyDescriptor() && c->HasDecider();
        if (!keep) units.erase(units.begin() + std::ptrdiff_t(i));
    }
}

// Every road below works on clones, so the block is freed here exactly once, whether or not a unit
// took the order.
void THelperCohorte::GiveOrder(TCohortUnits units, TOrderInterfaceParam* block, bool marks) {
    if (!block) return;
    FilterUnits(units);
    if (units.empty()) {
        XalFree(block);
        return;
    }
    if (block->_Published_MouvementRelatif) {
        GiveRelativeOrder(units, block, marks);
    } else {
        TCohortUnits large, small;
        // Big and small units are laid out apart because ComputeParams takes the footprint, and
        // with it the slot distance, from the first unit of its list.
        for (TunitBalise* u : units) (WayPathUnit::Encombrement(u) > 1 ? large : small).push_back(u);
        if (large.empty() || small.empty()) {
            GiveGroupedOrder(units, block, marks);
        } else {
            // Each part goes to the order point moved by its centroid's offset from the group's.
            TOrderInterfaceParam* big = MakeRelativeParamForGroup(block, units, large);
            GiveGroupedOrder(large, big, marks);
            XalFree(big);
            TOrderInterfaceParam* little = MakeRelativeParamForGroup(block, units, small);
            GiveGroupedOrder(small, little, marks);
            XalFree(little);
        }
    }
    XalFree(block);
}

// The new point is the order point plus the part's centroid minus the group's. If the group is
// centred at x = 100 and the part at x = 300, the part is sent 200 units further along X. The
// caller owns the clone.
TOrderInterfaceParam* THelperCohorte::MakeRelativeParamForGroup(TOrderInterfaceParam* block, const TCohortUnits& all,
                                                                const TCohortUnits& part) {
    TD3DVector a, p, offset;
    Centroid(all, a);
    Centroid(part, p);
    VecSub(p, a, offset);
    // The height of the picked point is kept, whatever the heights of the units.
    offset.z = 0;
    TOrderInterfaceParam* clone = CohortClone(block);
    clone->SetPointPicked(VecAdd(block->GetPointPicked(), offset));
    return clone;
}

TOrderInterfaceParam* THelperCohorte::MakeRelativeParamForUnit(TOrderInterfaceParam* block, const TCohortUnits& all,
                                                               TunitBalise* unit) {
    return MakeRelativeParamForGroup(block, all, TCohortUnits{unit});
}

// blocks[i] is made for units[i], so the pairing is already settled and sorting by position is
// skipped. Units at x = 0, 100 and 200 ordered to x = 1000 go to 900, 1000 and 1100.
void THelperCohorte::GiveRelativeOrder(const TCohortUnits& units, TOrderInterfaceParam* block, bool marks) {
    TCohortBlocks blocks;
    for (TunitBalise* u : units) blocks.push_back(MakeRelativeParamForUnit(block, units, u));
    AssignParams(units, blocks, marks);
}

// Reads the block without consuming it. Occupation is switched off at the start and on again at
// the end, so an early return added between the two would leave the units switched off.
void THelperCohorte::GiveGroupedOrder(const TCohortUnits& units, TOrderInterfaceParam* block, bool marks) {
    auto handlerOf = [](TunitBalise* u) {
        IICohortUnit* c = CohortUnitOf(u);
        return c ? c->GetWayPathHandler() : nullptr;
    };
    // The units stop weighing on the cases' occupation while the destinations are worked out.
    for (TunitBalise* u : units)
        if (TWayPathHandler* h = handlerOf(u)) h->ClearOccupationActive();

    TPathControlerCaseEvaluator* evaluators[4];
    GetGroupEvaluators(evaluators);
    TCohortUnits lists[4];
    for (TunitBalise* u : units) {
        TPathControlerCaseEvaluator* ev = WayPathUnit::Evaluator(u);
        for (int k = 0; k < 4; ++k)
            if (ev && ev == evaluators[k]) {
                lists[k].push_back(u);
                break;
            }
    }

    TD3DVector dest[4];
    TPlancher* destFloor[4];
    THelperSpiraleGameWorld* spirale = WorldContext().Movement.Spirale;
    for (int k = 0; k < 4; ++k) {
        // Each kind starts from the picked place and keeps it when there is no spiral helper or no
        // floor. The search passes no unit, as it serves the whole kind; FitParamToUnit repeats it
        // later for each single unit.
        dest[k] = block->GetPointPicked();
        destFloor[k] = block->GetPlancherPicked();
        if (spirale && destFloor[k]) {
            TPlancher* f = destFloor[k];
            TD3DVector p = dest[k];
            spirale->FindFreePosition(block->GetPointPicked(), block->GetPlancherPicked(), true, nullptr, f, p,
                                      evaluators[k]);
            dest[k] = p;
            destFloor[k] = f;
        }
    }
    // Kinds whose free destinations coincide make one formation.
    for (int k = 3; k >= 1; --k)
        if (VecEquals(dest[k], dest[k - 1]) && destFloor[k] == destFloor[k - 1]) {
            lists[k - 1].insert(lists[k - 1].end(), lists[k].begin(), lists[k].end());
            lists[k].clear();
        }

    TPathControler* controler = TPathControler::Global();
    TCacheMacroBlockPath* cache = TCacheMacroBlockPath::Global();
    // Drops the units that the macro graph says cannot reach the destination. Where the graph, the
    // cache or a macro block at either end is missing, nothing can be concluded and the unit
    // stays.
    if (controler && controler->HasMacroGraph() && cache) {
        for (int k = 0; k < 4; ++k) {
            TPathControlerCaseMacro* goal = CohortMacroUnder(dest[k], destFloor[k]);
            if (!goal) continue;
            std::erase_if(lists[k], [&](TunitBalise* u) {
                TPathControlerCaseEvaluator* ev = WayPathUnit::Evaluator(u);
                // Flyers (a switched-off evaluator) go anywhere.
                if (!ev || !ev->IsActive()) return false;
                TD3DVector p;
                u->GetPosition(p);
                TPathControlerCaseMacro* from = CohortMacroUnder(p, WayPathUnit::FloorOf(u));
                return from && !cache->IsReachable(from, goal, ev);
            });
        }
    }

    TFormationControler* controller = TFormationControler::Global();
    if (!controller) controller = XalNew<TFormationControler>();
    TFormation* formation = controller->GetFormation(block->_Published_Formation);
    if (!formation) formation = controller->GetFormation(0);
    // One working clone is moved from kind to kind; this is possible because each slot is itself a
    // clone of it.
    TOrderInterfaceParam* clone = CohortClone(block);
    for (int k = 0; k < 4; ++k) {
        if (lists[k].empty()) continue;
        clone->SetPointPicked(dest[k]);
        clone->SetPlancherPicked(destFloor[k]);
        AssignByPosition(lists[k], ComputeParams(formation, lists[k], clone), marks);
    }
    XalFree(clone);

    // Must come after the last assignment. A unit that is dying by now is left switched off.
    for (TunitBalise* u : units)
        if (!u->IsDying())
            if (TWayPathHandler* h = handlerOf(u)) h->SetOccupationActive();
}

TCohortBlocks THelperCohorte::ComputeParams(TFormation* formation, const TCohortUnits& units,
                                            TOrderInterfaceParam* block) {
    if (!formation || units.empty()) return {};
    TD3DVector centre, direction;
    Centroid(units, centre);
    VecSub(block->GetPointPicked(), centre, direction);
    formation->QuantizeDirection(direction);
    // The first unit stands for the whole list, both for passability and for footprint; in a
    // merged list it comes from the lowest kind that had units.
    TPathControlerCaseEvaluator* ev = WayPathUnit::Evaluator(units.front());
    const int32_t footprint = std::max<int32_t>(1, WayPathUnit::Encombrement(units.front()));
    bool failed = false;
    TCohortBlocks slots = formation->ComputeSlots(int32_t(units.size()), footprint, failed, direction, block, ev);
    if (failed) {
        // Tighter rows may fit where the usual ones do not.
        const int32_t spacing = formation->Spacing;
        // The formation object is shared by all orders, so its spacing is put back after the
        // second attempt. Spacing 2 becomes 1 and 4 becomes 2. If the second layout fails too, its
        // slots are used as they are, the surplus units sharing the order point.
        formation->Spacing = spacing / 2;
        CohortReleaseAll(slots);
        slots = formation->ComputeSlots(int32_t(units.size()), footprint, failed, direction, block, ev);
        formation->Spacing = spacing;
    }
    return slots;
}

// Sorting both lists with one key gives the unit with the lowest key the slot with the lowest key,
// so the group roughly keeps its arrangement along X. The sorts are stable, so equal keys keep
// their earlier order.
void THelperCohorte::AssignByPosition(TCohortUnits units, TCohortBlocks slots, bool marks) {
    std::stable_sort(units.begin(), units.end(), [](TunitBalise* a, TunitBalise* b) {
        TD3DVector pa, pb;
        a->GetPosition(pa);
        b->GetPosition(pb);
        return CohortSortKey(pa) < CohortSortKey(pb);
    });
    std::stable_sort(slots.begin(), slots.end(), [](TOrderInterfaceParam* a, TOrderInterfaceParam* b) {
        return CohortSortKey(a->GetPointPicked()) < CohortSortKey(b->GetPointPicked());
    });
    // A formation gives one slot per unit; anything over is dropped.
    while (slots.size() > units.size()) {
        XalFree(slots.back());
        slots.pop_back();
    }
    // With fewer slots than units, the units last in the sorted order get none; with no slots at
    // all, nobody is ordered.
    units.resize(slots.size());
    AssignParams(units, slots, marks);
}

// Takes over the blocks: each is freed or handed to its unit in GiveParamToUnit, which is why the
// list is then cleared without freeing. Both lists must run in parallel.
void THelperCohorte::AssignParams(const TCohortUnits& units, TCohortBlocks& blocks, bool marks) {
    for (size_t i = 0; i < units.size() && i < blocks.size(); ++i) blocks[i] = FitParamToUnit(blocks[i], units[i]);
    bool isNew = false;
    for (TunitBalise* u : units) {
        TOrderInterfaceParam* current = WayPathUnit::OrderParam(u);
        bool same = false;
        // A unit's current order is compared with every block of the group, not only its own, so a
        // repeated order is recognised even if the units are now paired differently. One unit
        // without a match makes the order new for the group.
        if (current)
            for (TOrderInterfaceParam* b : blocks) same = same || current->IsSameOrder(b);
        if (!same) {
            isNew = true;
            break;
        }
    }
    // A repeated order still goes through here, so its markers are shown before the blocks are
    // released.
    for (size_t i = 0; i < units.size() && i < blocks.size(); ++i) GiveParamToUnit(units[i], blocks[i], !isNew, marks);
    blocks.clear();
    if (marks) PlayOrderEffect(units);
}

// May free the block passed in and return another, so callers must go on with the result.
TOrderInterfaceParam* THelperCohorte::FitParamToUnit(TOrderInterfaceParam* block, TunitBalise* unit) {
    // Only moves are shifted to a free place; other orders keep the point they were given.
    if (block->IsMoveAndAttack() || block->IsMove()) {
        THelperSpiraleGameWorld* spirale = WorldContext().Movement.Spirale;
        TPlancher* floor = block->GetPlancherPicked();
        TPlancher* f = floor;
        TD3DVector p = block->GetPointPicked();
        if (spirale && floor &&
            spirale->FindFreePosition(block->GetPointPicked(), floor, true, unit, f, p, WayPathUnit::Evaluator(unit)) &&
            (!VecEquals(p, block->GetPointPicked()) || f != floor)) {
            TOrderInterfaceParam* moved = CohortClone(block);
            moved->SetPlancherPicked(f);
            moved->SetPointPicked(p);
            XalFree(block);
            block = moved;
        }
    }
    // The clone still carries the carriers of the group's block; from here on it names just the
    // unit that will receive it.
    TFormationList* only = XalNew<TFormationList>();
    only->Add(unit);
    block->ReplaceCarriers(only);
    XalFree(only);
    return block;
}

void THelperCohorte::GiveParamToUnit(TunitBalise* unit, TOrderInterfaceParam* block, bool release, bool marks) {
    TPlancher* floor = block->GetPlancherPicked();
    const TD3DVector& point = block->GetPointPicked();
    TCamp* camp = unit->GetCamp();
    if (marks) {
        // The argument serves only to pass a marker type into the lambda: its value is never read,
        // and decltype recovers the type for the template call.
        auto onTargets = [&](auto tag) {
            using T = decltype(tag);
            TFormationList* targets = block->GetTargets();
            for (int i = 0; targets && i < targets->Count(); ++i)
                if (TunitBalise* t = targets->GetUnitAt(i)) TUnitBaliseClick::CreateOnUnit<T>(t);
        };
        switch (block->GetTypeOrdre()) {
        case TOrderInterfaceParam::Move: TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvtForce>(point, camp, floor); break;
        case TOrderInterfaceParam::MoveAndAttack: TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvt>(point, camp, floor); break;
        case TOrderInterfaceParam::AttackUnit: onTargets(TUnitOKOrderAttaqueForcee_OnCible{}); break;
        case TOrderInterfaceParam::AttackPosition:
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderAttaqueForcee>(point, camp, floor);
            break;
        case TOrderInterfaceParam::Utilise: onTargets(TUnitOKOrderUtilise_OnCible{}); break;
        default: break;
        }
    } else if (WorldContext().Cohort.ModeDebugForIA) {
        // Reached only for orders given without acknowledgement markers; the debug marker's type
        // tells the local player's camp from the others.
        if (camp && camp == WorldContext().LocalCamp)
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderDebug2>(point, camp, floor);
        else
            TUnitBaliseClick::CreateAtClick<TUnitOKOrderDebug>(point, camp, floor);
    }
    if (release) {
        XalFree(block);
        return;
    }
    // Done before the unit receives the block, so the small cases already exist when it sets out.
    ExpandCasesTowards(unit, block);
    TOrderInterfaceParam* current = WayPathUnit::OrderParam(unit);
    IICohortUnit* c = CohortUnitOf(unit);
    // Even in a new group order, a unit whose current order matches its own block keeps that order
    // undisturbed.
    if (!c || (current && current->IsSameOrder(block))) {
        XalFree(block);
        return;
    }
    c->ReceiveOrder(block);
}

void THelperCohorte::ExpandCasesTowards(TunitBalise* unit, TOrderInterfaceParam* block) {
    TGameWorld* world = CurrentGameWorld();
    TPlancherGameWorld* ground = world ? world->GetPlancher() : nullptr;
    // Expansion is limited to visible units of footprint 1, moving from and to the world's own
    // floor.
    if (!ground || !unit->IsVisible() || WayPathUnit::Encombrement(unit) != 1) return;
    if (WayPathUnit::FloorOf(unit) != ground || block->GetPlancherPicked() != ground) return;
    const float size = world->GetSizeCase();
    TD3DVector u;
    unit->GetPosition(u);
    const TD3DVector& p = block->GetPointPicked();
    // With cases of 680 units, the limit is 3400 units, measured flat.
    if (VecDistanceXY(u, p) >= 5 * size) return;
    // Short moves get a path over small cases.
    TMappingQuadrilatere* mapping = XalNew<TMappingQuadrilatere>();
    // The rectangle has the unit and the order point at opposite corners and its sides along the
    // axes, so the cells cover the ground between them and not just the straight line.
    mapping->Map({u.x, u.y, 0}, {p.x, u.y, 0}, {p.x, p.y, 0}, {u.x, p.y, 0}, size);
    for (int i = 0; i < mapping->Count(); ++i) {
        TRasterCell cell;
        mapping->GetCell(i, cell);
        TPathControlerCase* c = ground->GetCaseChecked(cell.X, cell.Y);
        if (!c || !c->CanBeExpanded(unit)) continue;
        c->Expand();
        // The case is looked up again rather than reused, so the mark goes to whichever case
        // answers for the cell after the expansion.
        if (TPathControlerCase* now = ground->GetCaseChecked(cell.X, cell.Y)) now->MarkUsed();
    }
    XalFree(mapping);
}

// One effect is launched for the whole group, that of the unit with the highest priority. On a tie
// the earlier unit wins, and the first effect found is taken whatever its priority, even a
// negative one.
void THelperCohorte::PlayOrderEffect(const TCohortUnits& units) {
    TunitBalise* best = nullptr;
    TSuperXalObject* effect = nullptr;
    int32_t bestPriority = 0;
    for (TunitBalise* u : units) {
        IICohortUnit* c = CohortUnitOf(u);
        int32_t priority = 0;
        TSuperXalObject* e = c ? c->GetEffetOnOrder(priority) : nullptr;
        if (e && (!best || priority > bestPriority)) {
            best = u;
            effect = e;
            bestPriority = priority;
        }
    }
    if (best)
        if (auto fn = WorldImports().LaunchOrderEffect) fn(best, effect);
}
