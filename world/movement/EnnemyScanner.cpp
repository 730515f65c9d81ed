#include "world/movement/EnnemyScanner.h"

#include <algorithm>
#include <cmath>

#include "app/tasks/TaskControler.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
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
IIScannerUnit* ScannerUnitOf(TunitBalise* u) { return dynamic_cast<IIScannerUnit*>(u); }
IIWarriorUnit* ScannerWarriorOf(TunitBalise* u) { return dynamic_cast<IIWarriorUnit*>(u); }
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
void ScannerMark(TQuadTreeHead* q, const TD3DVector& p) {
    if (q) q->Mark(ScannerCaseOf(p.x), ScannerCaseOf(p.y));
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

// ---- facade ----

void TFacadeEnnemyScanner::ReleaseResources() {
    for (TFormationListForScanner*& l : FLists) {
        if (l) l->Kill();
        l = nullptr;
    }
    inherited::ReleaseResources();
}

TFormationList* TFacadeEnnemyScanner::GetList(TListe which) {
    if (!FLists[which]) FLists[which] = XalNew<TFormationListForScanner>();
    return FLists[which];
}

bool TFacadeEnnemyScanner::Holds(TListe which, TunitBalise* unit) const {
    return FLists[which] && FLists[which]->Contains(unit);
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
    FCandidates = XalNew<TUnitList>();
}

void TEnnemyScanner::ReleaseResources() {
    XalFreeAndNil(FCandidates);
    inherited::ReleaseResources();
}

TunitBalise* TEnnemyScanner::Owner() const { return FFacade ? FFacade->GetOwner() : nullptr; }

void TEnnemyScanner::LoadRadii() {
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
    if (FFacade) FFacade->ClearLists();
    FCandidates->ResetCount();
    Scan();
    if (FCandidates->GetCount() > 0) AnalyseCandidates();
    if (FFacade) {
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
    TCamp* other = unit->GetCamp();
    bool hostile;
    if (dynamic_cast<TCampNeutre*>(FCamp)) {
        hostile = FParams.Paranoiaque && other != FCamp;
    } else {
        if (FParams.Paranoiaque)
            hostile = !(TCamp::AreFriends(FCamp, other) && !dynamic_cast<TCampNeutre*>(other));
        else
            hostile = !TCamp::AreFriends(FCamp, other);
        if (hostile && FCamp && FCamp == WorldContext().LocalCamp) {
            TFacadeEnnemyScanner* f = ScannerFacadeOf(unit);
            hostile = f && f->HasEnnemies();
        }
    }
    IIScannerUnit* self = ScannerUnitOf(Owner());
    if (FFacade && self && self->IsConfused()) hostile = true;
    return hostile;
}

bool TEnnemyScanner::IsWithinRadius(TunitBalise* unit, int32_t radius) const {
    THelperPorteeDeTir* h = THelperPorteeDeTir::Global();
    THelperPorteeDeTir local;
    if (!h) h = &local;
    const TD3DVector eye{FPosition.x, FPosition.y, GetEyeZ()};
    return h->IsInRange(ScannerPositionOf(unit), eye, float(radius) * ScannerSizeCase());
}

void TEnnemyScanner::Classify(TunitBalise* unit, bool inReach) {
    BeforeClassify();
    if (!FFacade) return;
    IIScannerUnit* s = ScannerUnitOf(unit);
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
    if (!ScannerDetectable(unit) || !ScannerBlessable(unit)) return;
    if (!inReach) {
        TFacadeEnnemyScanner* theirs = ScannerFacadeOf(unit);
        inReach = theirs && Owner() && theirs->HoldsInReach(Owner());
    }
    FFacade->GetList(inReach ? reach : seen)->Add(unit);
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
        auto* t = dynamic_cast<TunitBalise*>(list->GetItem(i));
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
    for (int32_t br = firstRow; br <= lastRow; ++br)
        for (int32_t bc = firstCol; bc <= lastCol; ++bc) {
            TGameWorldCaseBalise* block = w->GetBlock(br, bc);
            TXalList* l = block ? block->GetServices() : nullptr;
            if (!l) continue;
            for (TXalListNode* n = l->Head(); n; n = n->GetNext()) {
                TunitBalise* u = TIterator_SelectWithServices::UnitOfNode(n);
                if (!u || u == owner || u->IsDying() || u->IsXalDead() || !ScannerWarriorOf(u) ||
                    // The unit's own hidden mark (inside a warp or a container), not what the local
                    // player's fog of war shows: a unit fights what it sees, whoever watches.
                    !u->TunitBalise::IsShown() ||
                    dynamic_cast<TCampNeutre*>(u->GetCamp()))
                    continue;
                FCandidates->Add(u);
            }
        }
}

bool TEnnemyScannerReliefEtoile::IsInLineOfSight(TunitBalise* unit, float eyeZ) {
    TGameWorld* w = CurrentGameWorld();
    TPlancherGameWorld* ground = w ? w->GetPlancher() : nullptr;
    if (!ground) return true;
    const TD3DVector target = ScannerPositionOf(unit);
    const float d = VecDistanceXY(FPosition, target);
    if (d <= 0) return true;
    TScannerParams theirs;
    const float height = ScannerParamsOf(unit, theirs) ? theirs.AltitudeDeVision : 0.2f * ScannerSizeCase();
    const float targetElevation = std::atan2(target.z + height - eyeZ, d);
    float highest = -10;
    // The cases along the segment, each once, in order from the eye.
    const float step = ScannerSizeCase() / 4;
    TPathControlerCase* last = nullptr;
    for (float s = 0; s <= d; s += step) {
        TD3DVector p;
        VecLerp(FPosition, target, p, s / d);
        TPathControlerCase* c = ground->GetCaseChecked(w->CaseIndexOf(p.x), w->CaseIndexOf(p.y));
        if (!c || c == last) continue;
        last = c;
        TD3DVector centre{c->GetCentreX(), c->GetCentreY(), 0};
        const float dist = VecDistanceXY(FPosition, centre);
        float h = ground->GetAltitudeOnFloor(centre.x, centre.y);
        if (TPathControlerCaseOccupation* o = c->GetOccupation())
            h += dist <= ScannerSizeCase() ? o->GetVisionBlockHeightNear(unit) : o->GetVisionBlockHeight(unit);
        highest = std::max(highest, std::atan2(h - eyeZ, std::max(dist, 1.0f)));
        if (highest > targetElevation) return false;
    }
    return true;
}

void TEnnemyScannerReliefEtoile::AnalyseCandidates() {
    const double now = WayPathUnit::Now();
    const bool local = FCamp && FCamp == WorldContext().LocalCamp;
    for (int i = 0; i < FCandidates->GetCount(); ++i) {
        auto* u = static_cast<TunitBalise*>(FCandidates->GetItem(i));
        if (!ScannerBlessable(u) || !ScannerDetectable(u)) continue;
        const TD3DVector p = ScannerPositionOf(u);
        // In line of sight and no invisibility spell hides it at this distance (in cases).
        auto seenNow = [&] {
            IIWarriorUnit* w = ScannerWarriorOf(u);
            const int32_t viewer = int32_t(std::nearbyint(VecDistanceXY(p, FPosition) / ScannerSizeCase()));
            return IsInLineOfSight(u, GetEyeZ()) && !(w && w->IsInvisibleFor(viewer));
        };
        if (IsHostile(u)) {
            if (FCamp) ScannerMark(FCamp->GetEnnemyZoneQuadTree(), p);
            const bool seen = seenNow();
            if (IsWithinRadius(u, FVision) && seen) {
                if (FCamp) ScannerMark(FCamp->GetEnnemyQuadTree(), p);
                FEnnemyFound = true;
                if (local) {
                    u->SetTimeDetected(now);
                    if (FFacade) FFacade->DetectedThisScan = true;
                    if (FCamp) ScannerMark(FCamp->GetVisionQuadTree(), p);
                }
            }
            if (IsWithinRadius(u, FReaction)) {
                if (seen) {
                    if (!local && FCamp) ScannerMark(FCamp->GetAlarmQuadTree(), FPosition);
                    Classify(u, true);
                } else if (FCamp && FCamp->GetEnnemyQuadTree() &&
                           FCamp->GetEnnemyQuadTree()->IsMarkedSince(ScannerCaseOf(p.x), ScannerCaseOf(p.y), now - 10)) {
                    // Hidden behind the relief but seen there lately: still a target for indirect fire.
                    Classify(u, !FTirDirect);
                }
            }
        } else if (u->GetCamp() != FCamp) {
            if (FCamp) ScannerMark(FCamp->GetEnnemyZoneQuadTree(), p);
            if (local && IsWithinRadius(u, FVision) && seenNow()) {
                u->SetTimeDetected(now);
                if (FCamp) ScannerMark(FCamp->GetVisionQuadTree(), p);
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
    THelperPorteeDeTir range;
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
        if (range.IsInRange(centre, eye, float(FVision) * size))
            it.Next();
        else
            it.SkipSons();
    }
}
