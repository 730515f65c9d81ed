/*
 * Builds the cells a path search walks, prices them for a unit and keeps the marks that occupy
 * them. An evaluator looks up a cell's topology through a bit mask and a cost list kept in step
 * with it, then weighs the marks held by the cell's occupation. AddModificator creates that
 * occupation with the first mark and RemoveModificator frees it with the last. Topologies, dense
 * cell numbers and the generation counter are shared through the world context. Topology, marks
 * and links should change through the functions here, because these also make the searches drop
 * what they stored about a cell.
 */
#include "world/path/PathControlerCase.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "foundation/containers/NewList.h"
#include "world/WorldContext.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/AStar.h"
#include "world/path/PathCaseOccupant.h"

// The form with properties goes to the two classes that define BindProperties below, this one and
// TNewList_LowMemory.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPathControlerCaseTopology)
XAL_IMPLEMENT_CLASS(TPathControlerCaseTopologyAndCout)
XAL_IMPLEMENT_CLASS(TPathControlerCaseEvaluator)
XAL_IMPLEMENT_CLASS(TPathControlerCaseEvaluatorKardun)
XAL_IMPLEMENT_CLASS(TPathControlerCaseEvaluatorAvecOccupationForte)
XAL_IMPLEMENT_CLASS(TPathControlerCaseEvaluatorSansOccupation)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNewList_LowMemory)
XAL_IMPLEMENT_CLASS(TNewListModificatorList)
XAL_IMPLEMENT_CLASS(TPathControlerCaseModificator)
XAL_IMPLEMENT_CLASS(TPathControlerCaseOccupation)
XAL_IMPLEMENT_CLASS(TPathControlerCaseOccupationKardun)
XAL_IMPLEMENT_CLASS(TPathControlerCase)
XAL_IMPLEMENT_CLASS(TPathControlerCaseGeneral)
XAL_IMPLEMENT_CLASS(TPathControlerCasePlancher)
XAL_IMPLEMENT_CLASS(TPathControlerCaseSimulee)
XAL_IMPLEMENT_CLASS(TPathControlerCaseAscenseur)
XAL_MARK_INTERNAL(TPathControlerCaseSimulee)
XAL_MARK_INTERNAL(TPathControlerCaseAscenseur)
XAL_MARK_INTERNAL(TPathControlerCaseTopology)
XAL_MARK_INTERNAL(TPathControlerCaseTopologyAndCout)
XAL_MARK_INTERNAL(TPathControlerCaseEvaluator)
XAL_MARK_INTERNAL(TPathControlerCaseEvaluatorKardun)
XAL_MARK_INTERNAL(TPathControlerCaseEvaluatorAvecOccupationForte)
XAL_MARK_INTERNAL(TPathControlerCaseEvaluatorSansOccupation)
XAL_MARK_INTERNAL(TNewList_LowMemory)
XAL_MARK_INTERNAL(TNewListModificatorList)
XAL_MARK_INTERNAL(TPathControlerCaseModificator)
XAL_MARK_INTERNAL(TPathControlerCaseOccupation)
XAL_MARK_INTERNAL(TPathControlerCaseOccupationKardun)
XAL_MARK_INTERNAL(TPathControlerCase)
XAL_MARK_INTERNAL(TPathControlerCaseGeneral)
XAL_MARK_INTERNAL(TPathControlerCasePlancher)

void TPathControlerCaseTopology::BindProperties(TPropertyBinder<TPathControlerCaseTopology>& b) {
    b.prop("Nom", &TPathControlerCaseTopology::Nom);
    // Read-only because evaluators build their masks from this bit; changing it later would make
    // FindCost look for the wrong cost.
    b.readonly("BitMask", &TPathControlerCaseTopology::GetBitMask);
    b.readonly("BitNumber", &TPathControlerCaseTopology::GetBitNumber);
    b.prop("PathControlerCaseTopologyPetiteCase", &TPathControlerCaseTopology::PathControlerCaseTopologyPetiteCase);
}

void TNewList_LowMemory::BindProperties(TPropertyBinder<TNewList_LowMemory>& b) {
    // Count follows from the stored items and is changed by the list's own methods, so it can be
    // read here but not set.
    b.readonly("Count", &TNewList_LowMemory::GetCountProp);
}

// ---- topologies ----
TPathControlerCaseTopology* TPathControlerCaseTopology::CreateNamed(const std::string& name) {
    // A topology's bit is its place in this shared list: the third one made gets bit 2 and mask 4.
    // Taking an entry out would let the next creation hand out a bit already in use. Names are not
    // checked for duplicates.
    std::vector<TPathControlerCaseTopology*>& all = WorldContext().Path.Topologies;
    // The mask has 32 bits, so a 33rd topology is refused before anything is created or listed.
    if (all.size() >= 32) throw EXalClassError("TPathControlerCaseTopology: no bit left for " + name);
    TPathControlerCaseTopology* t = XalNew<TPathControlerCaseTopology>();
    t->Nom = name;
    t->FBitNumber = uint8_t(all.size());
    t->FBitMask = 1u << t->FBitNumber;
    all.push_back(t);
    return t;
}

// ---- evaluators ----
TPathControlerCaseEvaluator* TPathControlerCaseEvaluator::CreateNamed(TXalClassRef cls, const std::string& name) {
    auto* e = dynamic_cast<TPathControlerCaseEvaluator*>(cls->Create());
    if (!e) throw EXalClassError(cls->ClassName() + " is no path evaluator");
    e->Nom = name;
    return e;
}

void TPathControlerCaseEvaluator::ReleaseResources() {
    for (TPathControlerCaseTopologyAndCout* c : FCosts) XalFree(c);
    FCosts.clear();
    // The mask must be emptied together with the list; a bit left set would send FindCost into a
    // vector that no longer holds its item.
    FMask = 0;
    inherited::ReleaseResources();
}

// Sets the cost of a topology and thereby accepts it. A topology already known only gets its new
// cost, so there is one item per bit, which FindCost relies on. A null topology is ignored.
void TPathControlerCaseEvaluator::AddTopologyCost(TPathControlerCaseTopology* topology, float cost) {
    if (!topology) return;
    if (TPathControlerCaseTopologyAndCout* old = FindCost(topology)) {
        old->Cout = cost;
        return;
    }
    auto* item = XalNew<TPathControlerCaseTopologyAndCout>(topology, cost);
    // Keeps the items in ascending bit order. With bits 1 and 4 present, bit 2 goes before the
    // item of bit 4, at position 1.
    auto at = std::find_if(FCosts.begin(), FCosts.end(), [&](TPathControlerCaseTopologyAndCout* c) {
        return c->Topology->GetBitNumber() > topology->GetBitNumber();
    });
    FCosts.insert(at, item);
    // Set only once the item is in the list, so a bit in the mask stands for an item that exists.
    FMask |= topology->GetBitMask();
}

// Finds an item without walking the list; null when the evaluator does not accept the topology.
// With accepted bits 1, 2 and 4 and a topology of bit 4, the mask below it is binary 110, which
// has two bits set, so the answer is FCosts[2].
TPathControlerCaseTopologyAndCout* TPathControlerCaseEvaluator::FindCost(
    const TPathControlerCaseTopology* topology) const {
    if (!topology || !(FMask & topology->GetBitMask())) return nullptr;
    // The item's position is the number of accepted bits below the topology's.
    uint32_t v = FMask & (topology->GetBitMask() - 1u);
    // Counted by hand: for the baseline x86-64 target std::popcount is a library call, and
    // a search asks this for every cell it meets.
    v = v - ((v >> 1) & 0x55555555u);
    // The sums grow from pairs to groups of four bits, then to bytes, and the multiplication
    // gathers the bytes in the top one. For binary 110 the line above gives 5, this one 2, and the
    // next leaves 2.
    v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
    const uint32_t below = (((v + (v >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
    return FCosts[size_t(below)];
}

// Prices a cell whose topology is accepted: the topology's cost plus that of the marks on it. A
// refused cell reports the topology's cost alone, so the cost does not tell whether it is
// passable; the return value does.
bool TPathControlerCaseEvaluator::EvaluateTopology(TPathControlerCaseTopologyAndCout* item, TPathControlerCase* cell,
                                                   TKillableXalObject* unit, bool& occupied, float& cost) {
    cost = item->Cout;
    TPathControlerCaseOccupation* occ = cell->GetOccupation();
    if (!occ) {
        occupied = false;
        return true;
    }
    const int32_t level = occ->GetOccupationLevel(unit);
    occupied = level > 0;
    // A small cell is full at level 10, another one at 100. Level 9 on a small cell still passes,
    // reported as occupied and with the marks' cost added; level 10 does not.
    if (level >= (cell->IsPetiteCase() ? 10 : 100)) return false;
    cost += occ->GetOccupationCost(unit);
    return true;
}

// The base evaluator refuses a cell at cost -1; derived classes supply the real answer.
bool TPathControlerCaseEvaluator::EvaluateCase(TPathControlerCase* cell, TKillableXalObject* unit, float& cost,
                                               bool& occupied) {
    (void)cell;
    (void)unit;
    cost = -1;
    occupied = false;
    return false;
}

// The three queries from here on share EvaluateCase and keep one of its results each. An inactive
// evaluator skips it and answers passable, cost 0 and not occupied.
bool TPathControlerCaseEvaluator::IsCasePassable(TPathControlerCase* cell, TKillableXalObject* unit) {
    if (!FActive) return true;
    float cost = 0;
    bool occupied = false;
    return EvaluateCase(cell, unit, cost, occupied);
}

float TPathControlerCaseEvaluator::GetCaseCost(TPathControlerCase* cell, TKillableXalObject* unit) {
    if (!FActive) return 0;
    float cost = 0;
    bool occupied = false;
    EvaluateCase(cell, unit, cost, occupied);
    return cost;
}

bool TPathControlerCaseEvaluator::IsCaseOccupied(TPathControlerCase* cell, TKillableXalObject* unit) {
    if (!FActive) return false;
    float cost = 0;
    bool occupied = false;
    EvaluateCase(cell, unit, cost, occupied);
    return occupied;
}

// Judges an ordinary cell by its topology and an expanded one by its 5 x 5 small cells. An
// expanded cell is passable only if all 25 are, costs as much as its dearest small cell and is
// occupied as soon as one of them is.
bool TPathControlerCaseEvaluatorKardun::EvaluateCase(TPathControlerCase* cell, TKillableXalObject* unit, float& cost,
                                                     bool& occupied) {
    if (!cell->IsExpanded()) {
        if (TPathControlerCaseTopologyAndCout* item = FindCost(cell->GetTopology()))
            return EvaluateTopology(item, cell, unit, occupied, cost);
        cost = -1;
        occupied = false;
        return false;
    }
    bool passable = true;
    cost = 0;
    occupied = false;
    // The loop goes on after a refusal, since cost and occupied must still take in the remaining
    // small cells. A missing small cell makes the whole impassable, but its -1 cannot lower a cost
    // that starts at 0.
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 5; ++y) {
            TPathControlerCase* small = cell->GetPetiteCase(x, y);
            float c = -1;
            bool o = false;
            const bool ok = small && EvaluateCase(small, unit, c, o);
            passable = passable && ok;
            cost = std::max(cost, c);
            occupied = occupied || o;
        }
    return passable;
}

// Fills two tables indexed by topology bit, so a caller can price cells without occupation and
// skip the virtual calls. Both arrays need room for 32 entries. When it returns false they are
// left untouched.
bool TPathControlerCaseEvaluatorKardun::PlainAnswers(float* cost, bool* passable) const {
    // Without an occupation both classes' EvaluateTopology answer the topology's cost.
    const std::type_info& type = typeid(*this);
    // Compares exact types, as a class derived from these two may override the evaluation and give
    // other answers than the tables.
    if (type != typeid(TPathControlerCaseEvaluatorKardun) && type != typeid(TPathControlerCaseEvaluatorAvecOccupationForte))
        return false;
    // k moves on only at accepted bits, which matches the bit order of FCosts. With bits 1 and 4
    // accepted, cost[1] comes from FCosts[0], cost[4] from FCosts[1], and the others become -1.
    for (uint32_t b = 0, k = 0; b < 32; ++b) {
        passable[b] = (FMask >> b) & 1u;
        cost[b] = passable[b] ? FCosts[k++]->Cout : -1;
    }
    return true;
}

// Stricter than the base class: a level other than 0 closes the cell, whatever its size. The
// marks' cost is not added, as a cell that passes has level 0 for this unit.
bool TPathControlerCaseEvaluatorAvecOccupationForte::EvaluateTopology(TPathControlerCaseTopologyAndCout* item,
                                                                      TPathControlerCase* cell,
                                                                      TKillableXalObject* unit, bool& occupied,
                                                                      float& cost) {
    cost = item->Cout;
    TPathControlerCaseOccupation* occ = cell->GetOccupation();
    occupied = occ && occ->GetOccupationLevel(unit) != 0;
    return !occupied;
}

bool TPathControlerCaseEvaluatorAvecOccupationForte::AcceptsPlancher(TPlancher* floor) {
    return dynamic_cast<TPlancherGameWorld*>(floor) != nullptr;
}

// Ignores marks and lets the cell pass. It does not write cost, which keeps the value the caller
// passed in.
bool TPathControlerCaseEvaluatorSansOccupation::EvaluateTopology(TPathControlerCaseTopologyAndCout* item,
                                                                 TPathControlerCase* cell, TKillableXalObject* unit,
                                                                 bool& occupied, float& cost) {
    (void)item;
    (void)cell;
    (void)unit;
    (void)cost;
    occupied = false;
    return true;
}

// ---- compact list ----
TNewList_LowMemory::~TNewList_LowMemory() { SetRaw(nullptr, 0); }

void TNewList_LowMemory::ReleaseResources() {
    Clear();
    inherited::ReleaseResources();
}

// Takes over an array made with new[] and frees the former one. FItems has two meanings: with one
// item it is that item itself, with more it is the array. FCount tells which, so the two must
// change together.
void TNewList_LowMemory::SetRaw(TSuperXalObject** items, int count) {
    // Must run before FCount is overwritten, because the old count tells whether FItems is an
    // array to delete. The items themselves are not freed.
    if (FCount > 1) delete[] static_cast<TSuperXalObject**>(FItems);
    FCount = uint16_t(count);
    if (count == 0)
        FItems = nullptr;
    else if (count == 1) {
        FItems = items[0];
        // A single item is stored directly, so the array that carried it here is no longer needed.
        delete[] items;
    } else
        FItems = items;
}

// Reads either form of storage; an index out of range gives null.
TSuperXalObject* TNewList_LowMemory::GetItem(int i) const {
    if (i < 0 || i >= FCount) return nullptr;
    if (FCount == 1) return static_cast<TSuperXalObject*>(FItems);
    return static_cast<TSuperXalObject**>(FItems)[i];
}

int TNewList_LowMemory::IndexOf(const TSuperXalObject* item) const {
    for (int i = 0; i < FCount; ++i)
        if (GetItem(i) == item) return i;
    return -1;
}

void TNewList_LowMemory::Add(TSuperXalObject* item) {
    // FCount has 16 bits; one more item would wrap it to 0 and the array would be forgotten.
    if (FCount == 0xFFFF) throw EXalClassError("TNewList_LowMemory: more than 65535 items");
    auto* items = new TSuperXalObject*[size_t(FCount) + 1];
    // The old items are read through GetItem, which copes with both storage forms, and SetRaw may
    // drop the old array only after this copy.
    for (int i = 0; i < FCount; ++i) items[i] = GetItem(i);
    items[FCount] = item;
    SetRaw(items, FCount + 1);
}

void TNewList_LowMemory::Delete(int i) {
    if (i < 0 || i >= FCount) return;
    const int n = FCount - 1;
    // Removing the last item needs no array, and SetRaw then resets the list to empty. Going from
    // two items to one returns to direct storage.
    auto* items = n > 0 ? new TSuperXalObject*[size_t(n)] : nullptr;
    for (int k = 0, j = 0; k < FCount; ++k)
        if (k != i) items[j++] = GetItem(k);
    SetRaw(items, n);
}

int TNewList_LowMemory::Remove(const TSuperXalObject* item) {
    const int i = IndexOf(item);
    if (i >= 0) Delete(i);
    return i;
}

// Copies the pointers, not the objects, so both lists then refer to the same items. Passing the
// list itself would empty it, as it is cleared before the copy.
void TNewList_LowMemory::Assign(const TNewList_LowMemory* other) {
    Clear();
    if (!other) return;
    for (int i = 0; i < other->Count(); ++i) Add(other->GetItem(i));
}

void TNewList_LowMemory::Clear() { SetRaw(nullptr, 0); }

void TNewList_LowMemory::ClearAndFree() {
    while (FCount > 0) {
        TSuperXalObject* o = GetItem(FCount - 1);
        // The item leaves the list before it is freed, so code run by its release does not find it
        // there. Clear, in contrast, leaves the items alive.
        Delete(FCount - 1);
        XalFree(o);
    }
}

TPathControlerCaseModificator* TNewListModificatorList::Get(int i) const {
    return static_cast<TPathControlerCaseModificator*>(GetItem(i));
}

// ---- occupation ----
TPathControlerCaseOccupation::TPathControlerCaseOccupation() { FModificators = XalNew<TNewListModificatorList>(); }

void TPathControlerCaseOccupation::ReleaseResources() {
    XalFreeAndNil(FModificators);
    inherited::ReleaseResources();
}

// Empties the occupation of a dying cell from the end and tells the listener of each mark. The
// marks are not freed here.
void TPathControlerCaseOccupation::NotifyCellDestroyed() {
    while (FModificators->Count() > 0) {
        TPathControlerCaseModificator* m = FModificators->Get(FModificators->Count() - 1);
        FModificators->Delete(FModificators->Count() - 1);
        // The floor's count must be taken back while m->Cell still names the cell.
        if (m->VisionCounted && m->Cell)
            if (TPlancher* floor = m->Cell->GetPlancher()) floor->CountVisionBlocker(m->Cell, m, false);
        m->Cell = nullptr;
        // Comes last, when the mark is already out of the list and has no cell; the loop does not
        // touch the mark after this call.
        if (m->Listener) m->Listener->OnPathControleurCaseDetruite(m);
    }
}

namespace {
// Whether the mark's owner moves on paths, and the weight of its marks.
bool PathMarkOwnerIsMover(TKillableXalObject* owner, float& factor) {
    // Set before the cast, so an owner that is null or no occupant leaves a weight of 1 and counts
    // as no mover.
    factor = 1;
    auto* o = dynamic_cast<IIPathCaseOccupant*>(owner);
    return o && o->IsPathMover(factor);
}

const void* PathCampOf(TKillableXalObject* unit) {
    auto* o = dynamic_cast<IIPathCaseOccupant*>(unit);
    return o ? o->GetPathCamp() : nullptr;
}
}  // namespace

// Adds up the marks as the asking unit sees them. Its own are skipped if it is a mover; other
// movers' marks below level 11 are scaled by their factor and halved when the camps differ. Marks
// of level 11 or more, and those of owners that do not move, count in full. Without a unit nothing
// is halved.
int32_t TPathControlerCaseOccupationKardun::GetOccupationLevel(TKillableXalObject* unit) {
    int32_t sum = 0;
    for (int i = 0; i < FModificators->Count(); ++i) {
        const TPathControlerCaseModificator* m = FModificators->Get(i);
        float factor = 1;
        const bool mover = PathMarkOwnerIsMover(m->Owner, factor);
        if (mover && m->Owner == unit) continue;
        if (mover && m->Level < 11) {
            // Ties go to even, as the original's rounding does: 2.5 counts 2.
            const bool enemy = unit && PathCampOf(m->Owner) != PathCampOf(unit);
            // Rounded per mark, not on the sum: two marks of level 5 from another camp with factor
            // 1 give 2 + 2 = 4, while from the unit's own camp they give 10 and fill a small cell.
            sum += int32_t(std::nearbyint(float(m->Level) * factor * (enemy ? 0.5f : 1.0f)));
        } else
            sum += m->Level;
    }
    return sum;
}

float TPathControlerCaseOccupationKardun::GetOccupationCost(TKillableXalObject* unit) {
    float sum = 0;
    for (int i = 0; i < FModificators->Count(); ++i) {
        const TPathControlerCaseModificator* m = FModificators->Get(i);
        float factor = 1;
        const bool mover = PathMarkOwnerIsMover(m->Owner, factor);
        if (mover && m->Owner == unit) continue;
        // Chooses by Level, as GetOccupationLevel does, even though Cout is what is added. There
        // is no rounding: a Cout of 3 from another camp with factor 1 adds 1.5.
        if (mover && m->Level < 11) {
            const bool enemy = unit && PathCampOf(m->Owner) != PathCampOf(unit);
            sum += m->Cout * factor * (enemy ? 0.5f : 1.0f);
        } else
            sum += m->Cout;
    }
    return sum;
}

// Sums the raw levels, with no factor and no halving for another camp. The unit's own marks are
// left out only if it is a mover.
int32_t TPathControlerCaseOccupationKardun::GetOccupationByOthers(TKillableXalObject* unit) {
    float factor = 1;
    const bool unitMoves = unit && PathMarkOwnerIsMover(unit, factor);
    int32_t sum = 0;
    for (int i = 0; i < FModificators->Count(); ++i) {
        const TPathControlerCaseModificator* m = FModificators->Get(i);
        if (unitMoves && m->Owner == unit) continue;
        sum += m->Level;
    }
    return sum;
}

// Marks without an owner do not count. Another mover blocks from level 11 on, while an owner that
// does not move blocks with a level above 0.
bool TPathControlerCaseOccupationKardun::IsFreeFor(TKillableXalObject* unit) {
    for (int i = 0; i < FModificators->Count(); ++i) {
        const TPathControlerCaseModificator* m = FModificators->Get(i);
        if (!m->Owner) continue;
        float factor = 1;
        if (PathMarkOwnerIsMover(m->Owner, factor)) {
            if (m->Owner != unit && m->Level >= 11) return false;
        } else if (m->Level > 0)
            return false;
    }
    return true;
}

bool TPathControlerCaseOccupationKardun::HoldsAtMostOneMover(TKillableXalObject* unit) {
    (void)unit;
    int owned = 0;
    for (int i = 0; i < FModificators->Count(); ++i) {
        const TPathControlerCaseModificator* m = FModificators->Get(i);
        if (!m->Owner) continue;
        float factor = 1;
        // Stricter than IsFreeFor: an owner that does not move fails the test even at level 0, and
        // a mover's mark fails above 10, the unit's own included.
        if (!PathMarkOwnerIsMover(m->Owner, factor) || m->Level > 10) return false;
        ++owned;
    }
    return owned <= 1;
}

// Gives the tallest blocking height among the owned marks, not their sum. One mark of the unit
// itself makes the answer 0, wherever it stands in the list, so a unit does not block its own
// view.
float TPathControlerCaseOccupationKardun::VisionBlock(TKillableXalObject* unit, bool skipTransparent) {
    float best = 0;
    for (int i = 0; i < FModificators->Count(); ++i) {
        const TPathControlerCaseModificator* m = FModificators->Get(i);
        if (!m->Owner) continue;
        if (m->Owner == unit) return 0;
        if (skipTransparent && m->TransparentWhenNear) continue;
        best = std::max(best, m->VisionBlockHeight);
    }
    return best;
}

float TPathControlerCaseOccupationKardun::GetVisionBlockHeight(TKillableXalObject* unit) {
    return VisionBlock(unit, false);
}

float TPathControlerCaseOccupationKardun::GetVisionBlockHeightNear(TKillableXalObject* unit) {
    return VisionBlock(unit, true);
}

// ---- cells ----
TPathControlerCase::TPathControlerCase() { FDense = WorldContext().Path.CellIndex.Acquire(this); }

TPathControlerCase::TPathControlerCase(TPathControlerCaseTopology* topology) : FTopology(topology) {
    FDense = WorldContext().Path.CellIndex.Acquire(this);
}

TPathControlerCase::~TPathControlerCase() {
    // DetachCase may have given the number back already; the test keeps it from being released
    // twice, when another cell might hold it.
    if (FDense != TPathCellIndex::kNone) WorldContext().Path.CellIndex.Release(FDense);
}

// Takes the cell out of what the searches know and drops its marks. Both OnKill and
// ReleaseResources call it, so it must bear a second run, which finds no number and no occupation
// and only raises the generation again.
void TPathControlerCase::DetachCase() {
    ++WorldContext().Path.CellGeneration;
    // The searches' records of this cell turn invalid with its number.
    if (FDense != TPathCellIndex::kNone) {
        WorldContext().Path.CellIndex.Release(FDense);
        FDense = TPathCellIndex::kNone;
    }
    if (FOccupation) {
        TPathControlerCaseOccupation* occ = FOccupation;
        // Cleared before the marks are told, so a listener that calls RemoveModificator on this
        // cell gets 0 instead of reaching an occupation that is being emptied.
        FOccupation = nullptr;
        occ->NotifyCellDestroyed();
        XalFree(occ);
    }
}

void TPathControlerCase::OnKill() {
    DetachCase();
    inherited::OnKill();
}

void TPathControlerCase::ReleaseResources() {
    DetachCase();
    inherited::ReleaseResources();
}

// Returns the full number of neighbours even when it exceeds capacity; only the first capacity
// entries are written. A caller must compare the two before reading out.
int TPathControlerCase::CollectVoisins(TPathControlerCaseEvaluator* evaluator, TPathControlerCase** out,
                                       int capacity) {
    const int count = std::max(0, GetNbVoisins(evaluator));
    for (int i = 0; i < count && i < capacity; ++i) out[i] = GetVoisin(i, evaluator);
    return count;
}

// Puts a mark on a cell and creates the occupation if there is none. A mark still on another cell
// is not taken off there, so remove it first.
void TPathControlerCase::AddModificator(TPathControlerCase* cell, TPathControlerCaseModificator* m) {
    if (!cell || !m) return;
    if (!cell->FOccupation) {
        TXalClassRef cls = WorldContext().Path.OccupationClass;
        TSuperXalObject* o = cls ? cls->Create() : nullptr;
        cell->FOccupation = dynamic_cast<TPathControlerCaseOccupation*>(o);
        // Without a configured class, or with one that is no occupation, the plain occupation
        // class is used.
        if (!cell->FOccupation) {
            XalFree(o);
            cell->FOccupation = XalNew<TPathControlerCaseOccupation>();
        }
    }
    cell->FOccupation->Modificators()->Add(m);
    m->Cell = cell;
    if (m->VisionBlockHeight > 0)
        if (TPlancher* floor = cell->GetPlancher()) floor->CountVisionBlocker(cell, m, true);
    // The searches read an occupied cell's answer from the cell.
    WorldContext().Path.CellIndex.Forget(cell->FDense);
}

// Takes a mark off and returns how many remain; the mark itself is not freed. A mark that is not
// in the list is left as it was.
int TPathControlerCase::RemoveModificator(TPathControlerCase* cell, TPathControlerCaseModificator* m) {
    if (!cell || !cell->FOccupation) return 0;
    TNewListModificatorList* list = cell->FOccupation->Modificators();
    const bool removed = list->Remove(m) >= 0;
    if (removed && m->Cell == cell) m->Cell = nullptr;
    // Asks the flag and not the height, so the count is taken back even if the height has changed
    // since the mark was added.
    if (removed && m->VisionCounted)
        if (TPlancher* floor = cell->GetPlancher()) floor->CountVisionBlocker(cell, m, false);
    const int left = list->Count();
    if (left == 0) {
        // An empty occupation is freed, so evaluators take the short way for a cell without one.
        // The stored answer is dropped only here, because the searches read a cell that is still
        // occupied directly.
        XalFreeAndNil(cell->FOccupation);
        WorldContext().Path.CellIndex.Forget(cell->FDense);
    }
    return left;
}

void TPathControlerCase::SetTopology(TPathControlerCase* cell, TPathControlerCaseTopology* topology) {
    if (!cell) return;
    // Null is accepted; FindCost then finds no item, and the Kardun evaluator refuses the cell
    // unless it is expanded.
    cell->FTopology = topology;
    WorldContext().Path.CellIndex.Forget(cell->FDense);
}

// Checks the cells of a rectangle, both corners included and given in either order: (3,1) and
// (1,2) cover six cells. A missing cell, floor or evaluator counts as not passable.
bool PlancherIsRectPassable(TPlancher* floor, int32_t i1, int32_t j1, int32_t i2, int32_t j2,
                            TPathControlerCaseEvaluator* evaluator, TKillableXalObject* unit) {
    if (!floor || !evaluator) return false;
    for (int32_t i = std::min(i1, i2); i <= std::max(i1, i2); ++i)
        for (int32_t j = std::min(j1, j2); j <= std::max(j1, j2); ++j) {
            TPathControlerCase* c = floor->GetCaseChecked(i, j);
            if (!c) return false;
            const bool ok = c->IsExpanded() ? c->IsPassableExpanded(evaluator, unit) : evaluator->IsCasePassable(c, unit);
            if (!ok) return false;
        }
    return true;
}

bool TPathControlerCase::IsBetween(TPathControlerCase* a, TPathControlerCase* b, TKillableXalObject* unit,
                                   TPathControlerCaseEvaluator* evaluator) {
    if (!a || !b) return false;
    TPlancher* floor = GetPlancher();
    if (!floor || a->GetPlancher() != floor || b->GetPlancher() != floor) return false;
    if (a->IsPetiteCase() || b->IsPetiteCase()) return false;
    const int32_t ax = a->GetCaseX(), ay = a->GetCaseY(), bx = b->GetCaseX(), by = b->GetCaseY();
    const int32_t x = GetCaseX(), y = GetCaseY();
    // Holds exactly when x lies in the closed range between the two ends. For ends 2 and 6, x = 4
    // gives 2 + 2 = 4 and passes; x = 7 gives 5 + 1 = 6 and fails.
    if (std::abs(ax - x) + std::abs(bx - x) != std::abs(ax - bx)) return false;
    if (std::abs(ay - y) + std::abs(by - y) != std::abs(ay - by)) return false;
    // Lying between the two is not enough: the whole rectangle they span must be passable, the
    // cells a and b included.
    return PlancherIsRectPassable(floor, ax, ay, bx, by, evaluator, unit);
}

// ---- cells with extra neighbours ----
int TPathControlerCaseGeneral::GetExtraVoisinCount() const { return Voisins ? Voisins->GetCount() : 0; }

// Does not check the list, so callers must first see that i is below GetExtraVoisinCount.
TPathControlerCase* TPathControlerCaseGeneral::GetExtraVoisin(int i) const {
    return static_cast<TPathControlerCase*>(Voisins->GetItem(i));
}

TPathControlerCase* TPathControlerCaseGeneral::GetVoisin(int index, TPathControlerCaseEvaluator* evaluator) {
    (void)evaluator;
    if (index < 0 || index >= GetExtraVoisinCount()) return nullptr;
    return GetExtraVoisin(index);
}

int TPathControlerCaseGeneral::GetNbVoisins(TPathControlerCaseEvaluator* evaluator) {
    (void)evaluator;
    return GetExtraVoisinCount();
}

// Reads the list directly instead of calling GetVoisin for each index. A derived class that
// changes GetVoisin or GetNbVoisins must therefore override this as well.
int TPathControlerCaseGeneral::CollectVoisins(TPathControlerCaseEvaluator* evaluator, TPathControlerCase** out,
                                              int capacity) {
    (void)evaluator;
    const int count = GetExtraVoisinCount();
    for (int i = 0; i < count && i < capacity; ++i) out[i] = GetExtraVoisin(i);
    return count;
}

// Links one way only; for a link usable in both directions the other cell needs its own AddVoisin.
void TPathControlerCaseGeneral::AddVoisin(TPathControlerCase* cell) {
    if (!Voisins) Voisins = XalNew<TNewList>();
    Voisins->Add(cell);
    // The searches keep the neighbours they read, per generation.
    ++WorldContext().Path.CellGeneration;
}

void TPathControlerCaseGeneral::RemoveVoisin(TPathControlerCase* cell) {
    ++WorldContext().Path.CellGeneration;
    if (!Voisins) return;
    Voisins->Remove(cell);
    // Frees the list with its last entry, so code that walks Voisins must not call this on the
    // same cell meanwhile.
    if (Voisins->GetCount() == 0) XalFreeAndNil(Voisins);
}

void TPathControlerCaseGeneral::UnlinkAllVoisins() {
    // A neighbour may have been listed twice, and RemoveVoisin may free the list: walk a copy.
    if (!Voisins) return;
    std::vector<TPathControlerCase*> others;
    for (int i = 0; i < Voisins->GetCount(); ++i) others.push_back(GetExtraVoisin(i));
    // Dropped before the others are told, so this cell no longer lists them while they remove it.
    XalFreeAndNil(Voisins);
    for (TPathControlerCase* o : others)
        if (o && o != this) o->RemoveVoisin(this);
}

void TPathControlerCaseGeneral::OnKill() {
    // Must come before the cell goes, or its neighbours would keep a pointer to it.
    UnlinkAllVoisins();
    inherited::OnKill();
}

void TPathControlerCaseGeneral::ReleaseResources() {
    UnlinkAllVoisins();
    inherited::ReleaseResources();
}

// ---- floor cells ----
TPathControlerCasePlancher* TPathControlerCasePlancher::CreateAt(TPathControlerCaseTopology* topology, float centreX,
                                                                 float centreY, int32_t column, int32_t row,
                                                                 TPlancher* floor) {
    auto* c = XalNew<TPathControlerCasePlancher>(topology);
    c->FCentreX = centreX;
    c->FCentreY = centreY;
    c->FColumn = column;
    c->FRow = row;
    c->FPlancher = floor;
    // Registered only after its position is filled in, so the floor receives a complete cell.
    if (floor) floor->AddKillableObject(c);
    return c;
}

float TPathControlerCasePlancher::GetTaille() const { return WorldContext().Path.PathCaseSize; }

void TPathControlerCasePlancher::GetPetiteCaseAt(const TD3DVector& point, int mode, TD3DVector& out) {
    (void)mode;
    out = point;
}

// ---- point cells ----
TPathControlerCaseSimulee* TPathControlerCaseSimulee::CreateAt(int32_t column, float centreX, float centreY,
                                                               int32_t row, TPlancher* floor) {
    EnsurePathCaseTypes();
    auto* c = XalNew<TPathControlerCaseSimulee>(FindPathCaseTopology("Plaine"));
    c->FCentreX = centreX;
    c->FCentreY = centreY;
    c->FColumn = column;
    c->FRow = row;
    c->FPlancher = floor;
    const float size = GetPathCaseSize();
    // Before the game world tells the size there is no small-cell split to index.
    if (size > 0) {
        // Takes the offset from the cell's edge in fifths of its size. With size 10, column 2 and
        // centreX 23, (23 - 20) * 5 / 10 = 1.5 gives small column 1; a point inside the cell gives
        // 0 to 4.
        c->FSmallColumn = FloorInt((centreX - float(column) * size) * 5 / size);
        c->FSmallRow = FloorInt((centreY - float(row) * size) * 5 / size);
    }
    if (floor) floor->AddKillableObject(c);
    return c;
}

TPathControlerCase* TPathControlerCaseSimulee::CloneCase() const {
    // Builds a new cell from the same position, which gets its own dense number and is registered
    // with the floor again; marks are not carried over.
    return CreateAt(FColumn, FCentreX, FCentreY, FRow, FPlancher);
}

// ---- lift cells ----
TPathControlerCaseAscenseur* TPathControlerCaseAscenseur::CreateForAscenseur(TPathControlerCaseTopology* topology,
                                                                             const TD3DVector& endA,
                                                                             const TD3DVector& endB, TAscenseur* lift) {
    auto* c = XalNew<TPathControlerCaseAscenseur>(topology);
    // The centre is the midpoint of the two ends: x of 10 and 30 gives 20. Unlike floor and point
    // cells, this one is given no floor here and is registered with none.
    c->FCentreX = (endA.x + endB.x) / 2;
    c->FCentreY = (endA.y + endB.y) / 2;
    c->FColumn = -100;
    c->FRow = -100;
    c->FEndA = endA;
    c->FEndB = endB;
    c->FAscenseur = lift;
    return c;
}

// A lift cell never counts as lying between two others, whatever the arguments.
bool TPathControlerCaseAscenseur::IsBetween(TPathControlerCase* a, TPathControlerCase* b, TKillableXalObject* unit,
                                            TPathControlerCaseEvaluator* evaluator) {
    (void)a;
    (void)b;
    (void)unit;
    (void)evaluator;
    return false;
}
