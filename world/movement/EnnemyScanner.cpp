#include "world/movement/EnnemyScanner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/tasks/TaskControler.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "foundation/object/XalCast.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/XalArraySingle.h"
#include "world/mobiles/MobilePosition.h"
#include "world/movement/GameWorldIterators.h"
#include "world/movement/ScannerTree.h"
#include "world/movement/WayPathUnit.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/path/PathControlerCase.h"
#include "world/quadtree/QuadTree.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TFormationListForScanner)
XAL_IMPLEMENT_CLASS(TFacadeEnnemyScanner)
XAL_IMPLEMENT_CLASS(TEnnemyScanner)
XAL_IMPLEMENT_CLASS(TEnnemyScannerReliefEtoile)
XAL_MARK_INTERNAL(TFormationListForScanner)
XAL_MARK_INTERNAL(TFacadeEnnemyScanner)
XAL_MARK_INTERNAL(TEnnemyScanner)
XAL_MARK_INTERNAL(TEnnemyScannerReliefEtoile)

namespace {
float ScannerSizeCase() { return CurrentGameWorld() ? CurrentGameWorld()->GetSizeCase() : TGameWorld::kSizeCase; }
IIScannerUnit* ScannerUnitOf(TunitBalise* u) { return XalCast<IIScannerUnit>(u); }
IIWarriorUnit* ScannerWarriorOf(TunitBalise* u) { return XalCast<IIWarriorUnit>(u); }
bool IsNeutralCamp(TCamp* c) { return XalCast<TCampNeutre>(c) != nullptr; }
int32_t ScannerCaseOf(float v) { return CurrentGameWorld() ? CurrentGameWorld()->CaseIndexOf(v) : 0; }
TD3DVector ScannerPositionOf(TunitBalise* u) {
    TD3DVector p;
    u->GetPosition(p);
    return p;
}
bool ScannerMarkedAround(TQuadTreeHead* q, int32_t row, int32_t column, double since) {
    // The 3 × 3 cells of the tree around the case.
    return q && q->IsMarkedAround(row, column, since);
}
bool ScannerDetectable(TunitBalise* u) {
    IIWarriorUnit* w = ScannerWarriorOf(u);
    return w && w->IsDetectable();
}
bool ScannerBlessable(TunitBalise* u) {
    IIScannerUnit* s = ScannerUnitOf(u);
    return !s || s->IsBlessable();
}
TFacadeEnnemyScanner* ScannerFacadeOf(TunitBalise* u) {
    IIScannerUnit* s = ScannerUnitOf(u);
    return s ? s->GetFacadeEnnemyScanner() : nullptr;
}
}  // namespace

bool TScannerCategories::Contains(const void* category) const {
    // Categories are compared by identity, as pointers.
    return List && static_cast<const TSuperNewList*>(List)->IndexOf(category) >= 0;
}

bool ScannerParamsOf(TunitBalise* unit, TScannerParams& out) {
    out = TScannerParams{};
    IIScannerUnit* s = ScannerUnitOf(unit);
    return s && s->GetScannerParams(out);
}

// ---- the facade's lists ----

void TFormationListForScanner::AddMember(TKillableXalObject* member, bool atTail) {
    const int before = Count();
    inherited::AddMember(member, atTail);
    if (Count() != before) FCounts.Set(member, FCounts.Replace(member, 0) + 1);
}

void TFormationListForScanner::OnRemove(TKillableXalObject* member) {
    inherited::OnRemove(member);
    int32_t n = 0;
    if (FCounts.Take(member, n) && n > 1) FCounts.Set(member, n - 1);
}

void TFormationListForScanner::OnCleared() {
    if (FCounts.Size() > 0) FCounts.Clear();
}

void TFormationListForScanner::Refill(const std::vector<TunitBalise*>& units, TPointerMap& items) {
    // A crowd's scans find mostly the units of the scan before, in another order: their items are
    // moved into place rather than made again, and only those of the units gone are let go.
    TXalListWithAdd_FormationList* nodes = Nodes();
    if (!nodes) return;
    items.Clear();
    for (TXalListNode* n = nodes->Head(); n; n = n->GetNext()) items.Set(n->GetData(), n);
    // Wanted from the head: the units last to first, as adding each at the head leaves them.
    // Every item placed goes to the tail, so what stays before the first placed is let go.
    TXalListNode* firstPlaced = nullptr;
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        TunitBalise* u = *it;
        // A unit on its way out takes no membership, as Add refuses it.
        if (!u || u->IsDying() || u->IsXalDead()) continue;
        void* kept = nullptr;
        if (items.Take(u, kept)) {
            auto* item = static_cast<TXalListNode*>(kept);
            item->Unlink();
            item->AppendTo(nodes);
            if (!firstPlaced) firstPlaced = item;
        } else {
            AddLast(u);
            if (!firstPlaced) firstPlaced = nodes->Tail();
        }
    }
    while (TXalListNode* n = nodes->Head()) {
        if (n == firstPlaced) break;
        XalFree(n);  // out of the list and of its member's holder, with OnRemove
        if (nodes->Head() == n) nodes->Remove(n);
    }
}

bool TFormationListForScanner::Holds(TKillableXalObject* member) const {
    // A member being killed has already left every list (its hooks run after), as Contains says.
    return member && FCounts.Contains(member) && !member->IsBeingKilled();
}

// ---- facade ----

void TFacadeEnnemyScanner::ReleaseResources() {
    for (TFormationListForScanner*& l : FLists) {
        if (l) l->Kill();
        l = nullptr;
    }
    XalFreeAndNil(FDecisionScanner);
    inherited::ReleaseResources();
}

TFormationList* TFacadeEnnemyScanner::GetList(TListe which) {
    if (!FLists[which]) FLists[which] = XalNew<TFormationListForScanner>();
    return FLists[which];
}

TEnnemyScanner* TFacadeEnnemyScanner::GetDecisionScanner() {
    if (!FDecisionScanner)
        FDecisionScanner = XalNew<TEnnemyScannerReliefEtoile>(nullptr, this, TScannerParams{}, false, 0.0f, kVecZero);
    return FDecisionScanner;
}

bool TFacadeEnnemyScanner::Holds(TListe which, TunitBalise* unit) const {
    return FLists[which] && FLists[which]->Holds(unit);
}

bool TFacadeEnnemyScanner::HoldsInReach(TunitBalise* unit) const {
    return Holds(PreferentielleAPortee, unit) || Holds(MoyenneAPortee, unit) || Holds(AEviterAPortee, unit);
}

void TFacadeEnnemyScanner::ForceRescan() { FLastScan = WayPathUnit::Now() - 100; }

float TFacadeEnnemyScanner::TurnFactor() const {
    TTaskControler* t = TTaskControler::Global();
    const float turn = t ? t->GetDureeTourPrecedentEnSec() : 0;
    return turn < 0.05f ? 1.0f : turn * 20 * 1.2f;
}

bool TFacadeEnnemyScanner::EnemyZoneMarkedNearby() const {
    TCamp* camp = FOwner ? FOwner->GetCamp() : nullptr;
    if (!camp) return false;
    const TD3DVector p = ScannerPositionOf(FOwner);
    return ScannerMarkedAround(camp->GetEnnemyZoneQuadTree(), ScannerCaseOf(p.x), ScannerCaseOf(p.y),
                               WayPathUnit::Now() - 10);
}

bool TFacadeEnnemyScanner::IsTimeToScan() {
    if (!FOwner) return false;
    const double now = WayPathUnit::Now();
    const float a = TurnFactor();
    const double since = now - FLastScan;
    if (EnemyZoneMarkedNearby()) {
        const bool someoneInReach = (FLists[PreferentielleAPortee] && FLists[PreferentielleAPortee]->Count()) ||
                                    (FLists[MoyenneAPortee] && FLists[MoyenneAPortee]->Count()) ||
                                    (FLists[AEviterAPortee] && FLists[AEviterAPortee]->Count());
        const float k = someoneInReach ? 2 * a : a;
        const bool moved = VecDistanceXYFast(ScannerPositionOf(FOwner), FScanPosition) > ScannerSizeCase() / 5;
        return since > k || (since > 0.5 * k && moved);
    }
    return (FOwner->IsVisible() && since > a) || since >= 5 * a;
}

bool TFacadeEnnemyScanner::IsTimeForVision() {
    if (!FOwner) return false;
    const bool marked = EnemyZoneMarkedNearby();
    float period = marked ? (FOwner->IsVisible() ? 1.0f : 3.0f) : 5.0f;
    TTaskControler* t = TTaskControler::Global();
    if (t && t->GetDureeTourPrecedentEnSec() >= 0.05f) period *= TurnFactor();
    return WayPathUnit::Now() - period >= FLastVision;
}

void TFacadeEnnemyScanner::SetVisionTime() { FLastVision = WayPathUnit::Now(); }

void TFacadeEnnemyScanner::ClearLists() {
    for (TFormationListForScanner* l : FLists)
        if (l) l->Clear();
}

void TFacadeEnnemyScanner::ClearTargetLists() {
    for (TListe which : {CiblesAPortee, CiblesHorsPortee})
        if (FLists[which]) FLists[which]->Clear();
}

void TFacadeEnnemyScanner::FileScanLists(const std::vector<TunitBalise*> (&filed)[kListCount]) {
    for (int i = PreferentielleAPortee; i < kListCount; ++i) {
        const std::vector<TunitBalise*>& units = filed[i];
        TFormationListForScanner* l = FLists[i];
        if (!l && units.empty()) continue;
        // Added one by one at the head, the units would stand last first: a list that already
        // holds them so (the scan before found the same) stays as it is.
        bool same = l && size_t(l->Count()) == units.size();
        size_t k = units.size();
        for (TXalListNode* n = same ? l->Nodes()->Head() : nullptr; n && same; n = n->GetNext())
            same = n->GetData() == units[--k];
        if (same) continue;
        l = static_cast<TFormationListForScanner*>(GetList(TListe(i)));
        l->Refill(units, WorldContext().Movement.ScanListItems);
    }
}

void TFacadeEnnemyScanner::RestoreScanLists(const std::vector<TunitBalise*> (&lists)[kListCount], bool hasEnnemies,
                                            int32_t nearest) {
    for (int i = 0; i < kListCount; ++i) {
        if (!FLists[i] && lists[i].empty()) continue;
        // Refill takes the units as a scan files them, last first from the head.
        const std::vector<TunitBalise*> filed(lists[i].rbegin(), lists[i].rend());
        auto* list = static_cast<TFormationListForScanner*>(GetList(TListe(i)));
        list->Refill(filed, WorldContext().Movement.ScanListItems);
    }
    FHasEnnemies = hasEnnemies;
    FNearest = nearest;
}

void TFacadeEnnemyScanner::AfterScan() {
    FScanPosition = FOwner ? ScannerPositionOf(FOwner) : kVecZero;
    FLastScan = WayPathUnit::Now();
    FHasEnnemies = false;
    for (int i = PreferentielleAPortee; i < kListCount; ++i) FHasEnnemies |= FLists[i] && FLists[i]->Count() > 0;
    FNearest = 10000;
    TFormationList* l = FLists[PreferentielleAPortee];
    if (l && l->Count() > 0 && FOwner) {
        float best = -1;
        for (l->First(); !l->IsDone(); l->Next()) {
            const float d = VecDistanceXY(ScannerPositionOf(static_cast<TunitBalise*>(l->GetCurrent())), FScanPosition);
            if (best < 0 || d < best) best = d;
        }
        FNearest = int32_t(std::nearbyint(best / 680.0f + 1));
    }
}

// ---- scanner ----

TEnnemyScanner::TEnnemyScanner(TCamp* camp, TFacadeEnnemyScanner* facade, const TScannerParams& params, bool debug,
                               float groundAltitude, const TD3DVector& position)
    : FFacade(facade), FCamp(camp), FDebug(debug), FPosition(position), FGroundAltitude(groundAltitude),
      FParams(params) {
    FSizeCase = ScannerSizeCase();
    FCandidates = XalNew<TUnitList>();
}

void TEnnemyScanner::Reset(TCamp* camp, float groundAltitude, const TD3DVector& position) {
    FCamp = camp;
    FGroundAltitude = groundAltitude;
    FPosition = position;
    FSizeCase = ScannerSizeCase();
    FEnnemyFound = false;
    FCandidates->ResetCount();
}

void TEnnemyScanner::ReleaseResources() {
    XalFreeAndNil(FCandidates);
    inherited::ReleaseResources();
}

TunitBalise* TEnnemyScanner::Owner() const { return FFacade ? FFacade->GetOwner() : nullptr; }

void TEnnemyScanner::LoadRadii() {
    FSizeCase = ScannerSizeCase();
    FEyeAltitude = FParams.AltitudeDeVision;
    FVision = FParams.DistanceDeVisionFOW;
    FReaction = FParams.DistanceDeVisionReaction;
    FTirDirect = FParams.TirDirect;
    if (!FFacade) return;
    // An alarm raised nearby within 10 s widens both radii by 4 cases.
    if (FCamp && ScannerMarkedAround(FCamp->GetAlarmQuadTree(), ScannerCaseOf(FPosition.x), ScannerCaseOf(FPosition.y),
                                     WayPathUnit::Now() - 10)) {
        FVision += 4;
        FReaction += 4;
    }
    if (IIScannerUnit* s = ScannerUnitOf(Owner())) {
        FVision = int32_t(s->ApplyLimiteDistanceDeVisionFOW(float(FVision)));
        FReaction = int32_t(s->ApplyLimiteDistanceDeVisionReaction(float(FReaction)));
    }
}

void TEnnemyScanner::ScanEnnemies() {
    if (FFacade && !FFacade->IsTimeToScan()) return;
    FEnnemyFound = false;
    LoadRadii();
    if (FFacade) {
        FFacade->ClearTargetLists();
        for (std::vector<TunitBalise*>& f : FFiled) f.clear();
    }
    FCandidates->ResetCount();
    Scan();
    if (FCandidates->GetCount() > 0) {
        // The category lists are filled as a whole at the end; nothing reads them meanwhile.
        struct TFiling {
            bool& On;
            explicit TFiling(bool& on) : On(on) { On = true; }
            ~TFiling() { On = false; }
        } filing(FFilingAtEnd);
        AnalyseCandidates();
    }
    if (FFacade) {
        FFacade->FileScanLists(FFiled);
        FFacade->AfterScan();
        ClassifyAttackTargets();
    }
}

void TEnnemyScanner::UpdateVision() {
    if (FFacade && !FFacade->IsTimeForVision()) return;
    if (FCamp != WorldContext().LocalCamp && !FDebug) return;
    LoadRadii();
    UpdateVisionCases();
    if (FFacade) FFacade->SetVisionTime();
}

void TEnnemyScanner::SignalVision(int32_t row, int32_t column) {
    if (FCamp && FCamp->GetVisionQuadTree()) FCamp->GetVisionQuadTree()->Mark(row, column);
}

bool TEnnemyScanner::IsHostile(TunitBalise* unit) const {
    IIScannerUnit* self = ScannerUnitOf(Owner());
    return IsHostileFor(unit, IsNeutralCamp(FCamp), FFacade && self && self->IsConfused());
}

bool TEnnemyScanner::IsHostileFor(TunitBalise* unit, bool scannerNeutral, bool ownerConfused) const {
    if (ownerConfused) return true;
    TCamp* other = unit->GetCamp();
    if (scannerNeutral) return FParams.Paranoiaque && other != FCamp;
    bool hostile;
    if (FParams.Paranoiaque)
        hostile = !(TCamp::AreFriends(FCamp, other) && !IsNeutralCamp(other));
    else
        hostile = !TCamp::AreFriends(FCamp, other);
    if (hostile && FCamp && FCamp == WorldContext().LocalCamp) {
        TFacadeEnnemyScanner* f = ScannerFacadeOf(unit);
        hostile = f && f->HasEnnemies();
    }
    return hostile;
}

bool TEnnemyScanner::IsWithinRadius(TunitBalise* unit, int32_t radius) const {
    const TD3DVector eye{FPosition.x, FPosition.y, GetEyeZ()};
    return THelperPorteeDeTir::InRange(ScannerPositionOf(unit), eye, float(radius) * ScannerSizeCase(), ScannerSizeCase());
}

void TEnnemyScanner::Classify(TunitBalise* unit, bool inReach) {
    BeforeClassify();
    if (!FFacade || !ScannerDetectable(unit) || !ScannerBlessable(unit)) return;
    ClassifyCandidate(unit, ScannerUnitOf(unit), inReach);
}

void TEnnemyScanner::ClassifyCandidate(TunitBalise* unit, IIScannerUnit* s, bool inReach) {
    if (!FFacade) return;
    const void* category = s ? s->GetUnitIACategory() : nullptr;
    auto in = [&](const TScannerCategories& l) { return l.Contains(category); };
    TFacadeEnnemyScanner::TListe reach, seen;
    if (category && in(FParams.Preferentielle)) {
        reach = TFacadeEnnemyScanner::PreferentielleAPortee;
        seen = TFacadeEnnemyScanner::PreferentielleVue;
    } else if (category && in(FParams.Moyenne)) {
        reach = TFacadeEnnemyScanner::MoyenneAPortee;
        seen = TFacadeEnnemyScanner::MoyenneVue;
    } else if (category && in(FParams.AEviter)) {
        reach = TFacadeEnnemyScanner::AEviterAPortee;
        seen = TFacadeEnnemyScanner::AEviterVue;
    } else {
        return;
    }
    if (!inReach) {
        TFacadeEnnemyScanner* theirs = ScannerFacadeOf(unit);
        inReach = theirs && Owner() && theirs->HoldsInReach(Owner());
    }
    if (FFilingAtEnd) FFiled[inReach ? reach : seen].push_back(unit);
    else FFacade->GetList(inReach ? reach : seen)->Add(unit);
}

void TEnnemyScanner::ClassifyAttackTargets() {
    TunitBalise* owner = Owner();
    TOrderInterfaceParam* block = owner ? OrderInterfaceParamServices().GetCurrentOrderParam(owner) : nullptr;
    if (!block || !block->IsAttackUnit() || !block->GetTargets()) return;
    TFormationList* targets = block->GetTargets();
    TFormationList* inReach = FFacade->GetList(TFacadeEnnemyScanner::CiblesAPortee);
    TFormationList* outOfReach = FFacade->GetList(TFacadeEnnemyScanner::CiblesHorsPortee);
    TNewList* list = targets->ToNewList();
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* t = XalCast<TunitBalise>(static_cast<TSuperXalObject*>(list->GetItem(i)));
        if (!t || inReach->Contains(t) || outOfReach->Contains(t)) continue;
        if (FFacade->HoldsInReach(t)) {
            inReach->Add(t);
        } else if (FFacade->Holds(TFacadeEnnemyScanner::PreferentielleVue, t) ||
                   FFacade->Holds(TFacadeEnnemyScanner::MoyenneVue, t) || FFacade->Holds(TFacadeEnnemyScanner::AEviterVue, t)) {
            outOfReach->Add(t);
        } else {
            TFacadeEnnemyScanner* theirs = ScannerFacadeOf(t);
            const bool near = VecDistanceXYFast(ScannerPositionOf(t), FPosition) < 20 * ScannerSizeCase() &&
                              IsWithinRadius(t, FReaction) &&
                              (IsInLineOfSight(t, GetEyeZ()) || (theirs && theirs->HoldsInReach(owner)));
            (near ? inReach : outOfReach)->Add(t);
        }
    }
    XalFree(list);
}

// ---- relief star ----

void TEnnemyScannerReliefEtoile::Scan() {
    TGameWorld* w = CurrentGameWorld();
    if (!w) return;
    const int32_t r0 = w->CaseIndexOf(FPosition.x), c0 = w->CaseIndexOf(FPosition.y);
    const int32_t firstRow = std::max(0, r0 - FVision) / 4, lastRow = std::min(w->GetSizeInCaseX() - 1, r0 + FVision) / 4;
    const int32_t firstCol = std::max(0, c0 - FVision) / 4, lastCol = std::min(w->GetSizeInCaseY() - 1, c0 + FVision) / 4;
    TunitBalise* owner = Owner();
    // The blocks hold a few classes of services and units, in runs.
    TXalCastMemo<TServiceGrid> asService;
    TXalCastMemo<IIWarriorUnit> asWarrior;
    TXalCastMemo<TCampNeutre> asNeutral;
    for (int32_t br = firstRow; br <= lastRow; ++br)
        for (int32_t bc = firstCol; bc <= lastCol; ++bc) {
            TGameWorldCaseBalise* block = w->GetBlock(br, bc);
            TXalList* l = block ? block->GetServices() : nullptr;
            if (!l) continue;
            for (TXalListNode* n = l->Head(); n; n = n->GetNext()) {
                TunitBalise* u = TIterator_SelectWithServices::UnitOfNode(n, asService);
                if (!u || u == owner || u->IsDying() || u->IsXalDead() || !asWarrior(u) ||
                    // The unit's own hidden mark (inside a warp or a container), not what the local
                    // player's fog of war shows: a unit fights what it sees, whoever watches.
                    !u->TunitBalise::IsShown() || asNeutral(u->GetCamp()))
                    continue;
                FCandidates->Add(u);
            }
        }
}

namespace {
// How far along a segment from the eye (length d, this axis's run `delta`) the steps surely stay
// in the case `index` that the step at `s` (coordinate `at`) fell in: a case's steps give the same
// answer and are skipped. The bound keeps a margin far above the rounding of a step's coordinate
// (a few units in the last place) from either side of the case; a step that close to a side gets
// no bound (s itself) and the next step is computed.
double SameCaseUntil(float s, float d, float at, float delta, int32_t index, float size) {
    const double margin = std::max(1.0, std::fabs(double(at)) * 1e-5);
    const double low = double(index) * size + margin, high = double(index + 1) * size - margin;
    if (!(at >= low && at <= high)) return s;
    if (delta == 0) return HUGE_VAL;
    const double rate = double(delta) / double(d);  // coordinate per unit of s
    return double(s) + (delta > 0 ? (high - at) / rate : (low - at) / rate);
}
}  // namespace

bool TEnnemyScannerReliefEtoile::IsInLineOfSight(TunitBalise* unit, float eyeZ) {
    TGameWorld* w = CurrentGameWorld();
    TPlancherGameWorld* ground = w ? w->GetPlancher() : nullptr;
    if (!ground) return true;
    const float size = w->GetSizeCase();
    const TD3DVector target = ScannerPositionOf(unit);
    const float d = VecDistanceXY(FPosition, target);
    if (d <= 0) return true;
    float height = 0.2f * size;
    if (IIScannerUnit* s = ScannerUnitOf(unit)) s->GetAltitudeDeVision(height);
    const float rise = target.z + height - eyeZ;
    // Whether some case passes the target's elevation is all that counts. A case no higher than
    // the eye has an elevation of at most 0, which cannot pass a target at or above the eye's
    // height; and where the whole height field lies below the eye (bilinear readings stay within
    // its samples, an ulp aside), only what stands on a case can raise it that high.
    bool fieldBelowEye = false;
    if (rise >= 0)
        if (TXalArraySingle* field = ground->GetHighField()) {
            const float top = field->GetMaxValue();
            fieldBelowEye = top + std::max(std::fabs(top), 1.0f) * 1e-5f <= eyeZ;
        }
    // Over ground below the eye, only a mark that blocks vision can hide the target: where none
    // stands around the segment (a case of margin for the steps' rounding), nothing to walk.
    if (fieldBelowEye) {
        const int32_t r1 = w->CaseIndexOf(std::min(FPosition.x, target.x)) - 1;
        const int32_t r2 = w->CaseIndexOf(std::max(FPosition.x, target.x)) + 1;
        const int32_t c1 = w->CaseIndexOf(std::min(FPosition.y, target.y)) - 1;
        const int32_t c2 = w->CaseIndexOf(std::max(FPosition.y, target.y)) + 1;
        if (!ground->HasVisionBlockerIn(r1, c1, r2, c2)) return true;
    }
    float targetElevation = 0;
    bool elevationKnown = false;
    float highest = -10;
    // The cases along the segment, each once, in order from the eye.
    const float step = size / 4;
    const float dx = target.x - FPosition.x, dy = target.y - FPosition.y;
    TPathControlerCase* last = nullptr;
    int32_t lastRow = INT32_MIN, lastColumn = INT32_MIN;
    // Below this distance along the segment the steps surely stay in the last step's case.
    double sameCaseUntil = -1;
    for (float s = 0; s <= d; s += step) {
        if (s < sameCaseUntil) continue;
        const float t = s / d;
        const float px = FPosition.x + dx * t, py = FPosition.y + dy * t;
        const int32_t row = w->CaseIndexOf(px), column = w->CaseIndexOf(py);
        sameCaseUntil = SameCaseUntil(s, d, px, dx, row, size);
        sameCaseUntil = std::min(sameCaseUntil, SameCaseUntil(s, d, py, dy, column, size));
        if (row == lastRow && column == lastColumn) continue;
        lastRow = row;
        lastColumn = column;
        TPathControlerCase* c = ground->GetCaseChecked(row, column);
        if (!c || c == last) continue;
        last = c;
        TPathControlerCaseOccupation* o = c->GetOccupation();
        if (fieldBelowEye && !o) continue;
        TD3DVector centre{c->GetCentreX(), c->GetCentreY(), 0};
        const float dist = VecDistanceXY(FPosition, centre);
        float block = 0;
        if (o) block = dist <= size ? o->GetVisionBlockHeightNear(unit) : o->GetVisionBlockHeight(unit);
        if (fieldBelowEye && block <= 0) continue;
        const float h = ground->GetAltitudeOnFloor(centre.x, centre.y) + block;
        if (h - eyeZ <= 0 && rise >= 0) continue;
        if (!elevationKnown) {
            targetElevation = std::atan2(rise, d);
            elevationKnown = true;
        }
        highest = std::max(highest, std::atan2(h - eyeZ, std::max(dist, 1.0f)));
        if (highest > targetElevation) return false;
    }
    return true;
}

namespace {
// The marks of one scan in one tree. Marking a cell again at the same game time changes nothing
// (a cell keeps the time of its last mark; its creation event ran at the first), and a scan marks
// the same cells over and over (its own case in the alarm tree for each enemy in reach, the
// eight-case cells of the enemy zones for their neighbours): a cell this scan marked already is
// skipped. The cells marked are kept in a small table on the stack; once it is full, the rest
// are marked as they come.
class TScanMarks {
public:
    explicit TScanMarks(TQuadTreeHead* tree) : FTree(tree), FScale(tree ? std::max(1, tree->GetScale()) : 1) {}
    void Mark(const TD3DVector& p) {
        if (!FTree) return;
        const int32_t x = ScannerCaseOf(p.x), y = ScannerCaseOf(p.y);
        // The key of a cell, never 0 (an empty slot).
        const uint64_t key = ((uint64_t(uint32_t(x / FScale)) << 32) | uint32_t(y / FScale)) + 1;
        if (key == FLast) return;
        FLast = key;
        if (FCount < kMaxKept) {
            uint32_t slot = uint32_t((key * 0x9E3779B97F4A7C15ull) >> 58);
            while (FKeys[slot] != 0) {
                if (FKeys[slot] == key) return;
                slot = (slot + 1) & (kSlots - 1);
            }
            FKeys[slot] = key;
            ++FCount;
        }
        FTree->Mark(x, y);
    }

private:
    static constexpr int kSlots = 64;  // the top 6 bits of the hash
    static constexpr int kMaxKept = 48;
    TQuadTreeHead* FTree;
    int32_t FScale;
    uint64_t FLast = 0;
    int FCount = 0;
    uint64_t FKeys[kSlots] = {};
};
}  // namespace

void TEnnemyScannerReliefEtoile::AnalyseCandidates() {
    const double now = WayPathUnit::Now();
    const bool local = FCamp && FCamp == WorldContext().LocalCamp;
    // What does not change during the scan, asked once.
    const bool scannerNeutral = IsNeutralCamp(FCamp);
    IIScannerUnit* self = ScannerUnitOf(Owner());
    const bool confused = FFacade && self && self->IsConfused();
    const float size = SizeCase();
    const float eyeZ = GetEyeZ();
    const TD3DVector eye{FPosition.x, FPosition.y, eyeZ};
    const float visionRange = float(FVision) * size, reactionRange = float(FReaction) * size;
    TScanMarks zones(FCamp ? FCamp->GetEnnemyZoneQuadTree() : nullptr);
    TScanMarks enemies(FCamp ? FCamp->GetEnnemyQuadTree() : nullptr);
    TScanMarks vision(FCamp ? FCamp->GetVisionQuadTree() : nullptr);
    TScanMarks alarm(FCamp ? FCamp->GetAlarmQuadTree() : nullptr);
    TXalCastMemo<IIScannerUnit> asScanner;
    TXalCastMemo<IIWarriorUnit> asWarrior;
    for (int i = 0; i < FCandidates->GetCount(); ++i) {
        auto* u = static_cast<TunitBalise*>(FCandidates->GetItem(i));
        // A friend of the scanner's own camp that is no enemy leaves nothing: half the crowd.
        const bool hostile = IsHostileFor(u, scannerNeutral, confused);
        if (!hostile && u->GetCamp() == FCamp) continue;
        IIScannerUnit* s = asScanner(u);
        IIWarriorUnit* w = asWarrior(u);
        if ((s && !s->IsBlessable()) || !w || !w->IsDetectable()) continue;
        const TD3DVector p = ScannerPositionOf(u);
        // In line of sight and no invisibility spell hides it at this distance (in cases).
        auto seenNow = [&] {
            const int32_t viewer = int32_t(std::nearbyint(VecDistanceXY(p, FPosition) / size));
            return IsInLineOfSight(u, eyeZ) && !w->IsInvisibleFor(viewer);
        };
        if (hostile) {
            zones.Mark(p);
            const bool inVision = THelperPorteeDeTir::InRange(p, eye, visionRange, size);
            const bool inReaction = THelperPorteeDeTir::InRange(p, eye, reactionRange, size);
            // The line of sight only where an answer needs it.
            const bool seen = (inVision || inReaction) && seenNow();
            if (inVision && seen) {
                enemies.Mark(p);
                FEnnemyFound = true;
                if (local) {
                    u->SetTimeDetected(now);
                    if (FFacade) FFacade->DetectedThisScan = true;
                    vision.Mark(p);
                }
            }
            if (inReaction) {
                if (seen) {
                    if (!local) alarm.Mark(FPosition);
                    BeforeClassify();
                    ClassifyCandidate(u, s, true);
                } else if (FCamp && FCamp->GetEnnemyQuadTree() &&
                           FCamp->GetEnnemyQuadTree()->IsMarkedSince(ScannerCaseOf(p.x), ScannerCaseOf(p.y), now - 10)) {
                    // Hidden behind the relief but seen there lately: still a target for indirect fire.
                    BeforeClassify();
                    ClassifyCandidate(u, s, !FTirDirect);
                }
            }
        } else if (u->GetCamp() != FCamp) {
            zones.Mark(p);
            if (local && THelperPorteeDeTir::InRange(p, eye, visionRange, size) && seenNow()) {
                u->SetTimeDetected(now);
                vision.Mark(p);
            }
        }
    }
}

void TEnnemyScannerReliefEtoile::UpdateVisionCases() {
    TScannerTreeRoot* root = TScannerTreeRoot::Global();
    TGameWorld* w = CurrentGameWorld();
    TPlancherGameWorld* ground = w ? w->GetPlancher() : nullptr;
    if (!root || !ground) return;
    const float size = w->GetSizeCase();
    const float eyeZ = GetEyeZ();
    const TD3DVector eye{FPosition.x, FPosition.y, eyeZ};
    const int32_t r0 = w->CaseIndexOf(FPosition.x), c0 = w->CaseIndexOf(FPosition.y);
    const bool local = FCamp && FCamp == WorldContext().LocalCamp;
    root->Horizon = -100;
    TScannerTreeIterator it(root);
    for (it.Start(); !it.IsDone();) {
        TScannerTree* n = it.GetCurrent();
        const int32_t r = r0 + n->GetCaseX(), c = c0 + n->GetCaseY();
        TGameWorldCase* cell = w->GetCaseChecked(r, c);
        if (!cell) {
            it.SkipSons();
            continue;
        }
        float o = -10, t = -10;
        TD3DVector centre;
        cell->GetCentre(centre);
        if (n != root) {
            const float g = ground->GetAltitudeOnFloor(centre.x, centre.y);
            const float run = n->GetLength() * size;
            o = std::atan2(g + 0.1f * size - eyeZ, run);
            float top = g;
            if (TPathControlerCase* pc = ground->GetCase(r, c))
                if (TPathControlerCaseOccupation* occ = pc->GetOccupation())
                    top += n->GetLength() <= 1.5f ? occ->GetVisionBlockHeightNear(nullptr) : occ->GetVisionBlockHeight(nullptr);
            t = std::atan2(top - eyeZ, run);
        }
        TScannerTree* f = n->GetFather();
        if ((!f || f->Horizon <= o) && local) SignalVision(r, c);
        if (f) n->Horizon = std::max(f->Horizon, t);
        if (THelperPorteeDeTir::InRange(centre, eye, float(FVision) * size, size))
            it.Next();
        else
            it.SkipSons();
    }
}
