/*
 * Keeps a building's floors in step with its moves by building them again rather than shifting
 * them. When the father's matrix differs from the recorded one, OnMoved asks Carac for a new son,
 * TakeOver carries the units to the new floors, and the old son dies with its own floors. The
 * units must change floor before that kill, which is why it comes last.
 */
#include "world/floors/MobileSonAscenseurAndPlancher.h"

#include <cstring>
#include <vector>

#include "foundation/containers/FormationListBase.h"
#include "foundation/text/TextCase.h"
#include "world/floors/PlancherRectangle.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TMobileSonForGraphicCarac)
XAL_IMPLEMENT_CLASS(TMobileSonAscenseurAndPlancher)

// ---- TMobileSonForGraphicCarac ----
void TMobileSonForGraphicCarac::MarkBuilt() {
    if (!FFather) return;
    FFather->GetMatrix(FBuiltMatrix);
    FBuilt = true;
}

void TMobileSonForGraphicCarac::OnMoved() {
    TMobileSon::OnMoved();
    // FBusy keeps a move notified during the rebuild from starting another rebuild inside it.
    if (!Carac || FBusy || !FFather || IsXalDead() || IsDying()) return;
    TD3DMatrix m;
    FFather->GetMatrix(m);
    // A son built for this very place (the one just built among them) has nothing to redo.
    if (FBuilt && std::memcmp(&m, &FBuiltMatrix, sizeof m) == 0) return;
    FBusy = true;
    TMobileSonForGraphicCarac* newer = Carac->BuildOnMobile(FFather);
    if (newer && newer != this) {
        // The new son records the place before anything else, so a further notice for the same
        // matrix finds nothing to do.
        newer->MarkBuilt();
        TakeOver(newer);
        FBusy = false;
        Kill();
        return;
    }
    // Reached when the look gave nil or this same son: nothing is handed over, and the place is
    // recorded so that the look is not asked again until the matrix changes.
    MarkBuilt();
    FBusy = false;
}

// ---- TMobileSonAscenseurAndPlancher ----
void TMobileSonAscenseurAndPlancher::AfterConstruction() {
    FPlanchers = XalNew<TKillableList>();
    inherited::AfterConstruction();
}

void TMobileSonAscenseurAndPlancher::AddPlancher(TPlancher* floor) {
    if (floor && FPlanchers) FPlanchers->AddUnique(floor);
}

TPlancher* TMobileSonAscenseurAndPlancher::FindPlancher(const std::string& name) const {
    if (!FPlanchers) return nullptr;
    for (FPlanchers->First(); !FPlanchers->IsDone(); FPlanchers->Next()) {
        auto* f = static_cast<TPlancher*>(FPlanchers->GetCurrent());
        if (XalSameTextAZ(f->Nom, name)) return f;
    }
    return nullptr;
}

void TMobileSonAscenseurAndPlancher::TakeOver(TMobileSonForGraphicCarac* newer) {
    auto* other = dynamic_cast<TMobileSonAscenseurAndPlancher*>(newer);
    if (!other || !FPlanchers) return;
    std::vector<TPlancherPlat*> floors;
    for (FPlanchers->First(); !FPlanchers->IsDone(); FPlanchers->Next())
        if (auto* f = dynamic_cast<TPlancherPlat*>(FPlanchers->GetCurrent())) floors.push_back(f);
    for (TPlancherPlat* from : floors) {
        TPlancher* to = other->FindPlancher(from->Nom);
        // A floor without a namesake on the newer son is skipped, and so is one that both sons
        // list.
        if (!to || to == from || !from->GetUnits()) continue;
        TD3DMatrix inverse;
        MatrixInverse(from->GetMatrix(), inverse);
        const TD3DMatrix& next = to->GetMatrix();
        std::vector<TunitBalise*> units;
        TFormationList* list = from->GetUnits();
        // The units are copied out first, because changing their floor can alter the list being
        // walked.
        for (list->First(); !list->IsDone(); list->Next()) units.push_back(static_cast<TunitBalise*>(list->GetCurrent()));
        for (TunitBalise* u : units) {
            TMobilePosition* pos = u->GetMobilePosition();
            if (!pos) continue;
            TD3DVector p, heading, local, moved, localHeading, turned;
            // Position and heading are read before the floor changes, so both are still relative
            // to the old floor's matrix.
            u->GetPosition(p);
            u->GetOrientation(heading);
            pos->SetPlancher(nullptr);
            pos->SetPlancher(to);
            // World to old floor, then new floor to world. With no rotation, a floor going from
            // (100, 0, 0) to (150, 20, 0) takes a unit at (110, 5, 0) through local (10, 5, 0) to
            // (160, 25, 0).
            VecTransformPoint(p, inverse, local);
            VecTransformPoint(local, next, moved);
            u->SetPosition(moved);
            // The heading is a direction, so it goes through the normal transform, which ignores
            // the matrices' translation.
            VecTransformNormal(heading, inverse, localHeading);
            VecTransformNormal(localHeading, next, turned);
            // After a pure translation the heading comes back the same but for rounding, and is
            // then not set again.
            if (VecDistanceFast(turned, heading) > 0.001f) u->SetOrientation(turned);
        }
    }
}

void TMobileSonAscenseurAndPlancher::OnKill() {
    std::vector<TKillableXalObject*> floors;
    for (FPlanchers->First(); !FPlanchers->IsDone(); FPlanchers->Next()) floors.push_back(FPlanchers->GetCurrent());
    // The list is emptied before the kills, so that no dying floor has to leave it while it is
    // being walked.
    FPlanchers->Clear();
    for (TKillableXalObject* f : floors)
        if (!f->IsXalDead() && !f->IsBeingKilled()) f->Kill();
    inherited::OnKill();
}

void TMobileSonAscenseurAndPlancher::ReleaseResources() {
    XalFreeAndNil(FPlanchers);
    inherited::ReleaseResources();
}
