/*
 * Turns map markers into real objects and lets effects target either the markers or what was made
 * from them. A marker kind does its work in CreateRealObject, usually by letting TVignette build
 * the object and then adjusting it. The selectors walk VignetteList, while a second list,
 * FWatched, follows the same markers so that a removed one is also struck from VignetteList.
 * FWatched must exist before loading fills it, and its link back to the selector is cut before
 * either list is torn down.
 */
#include "units/vignettes/VignetteKinds.h"

#include <vector>

#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/containers/NewList.h"
#include "world/mobiles/MobilePosition.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TObjetParametreForVignetteWayPoint)
void TObjetParametreForVignetteWayPoint::BindProperties(TPropertyBinder<TObjetParametreForVignetteWayPoint>& b) {
    b.prop("TrueAltitude", &TObjetParametreForVignetteWayPoint::TrueAltitude);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TObjetParametreForVignetteCameraWayPoint)
void TObjetParametreForVignetteCameraWayPoint::BindProperties(
    TPropertyBinder<TObjetParametreForVignetteCameraWayPoint>& b) {
    // These defaults repeat the field initialisers in the header (0 and -45), so change both
    // together.
    b.prop("CameraAltitude", &TObjetParametreForVignetteCameraWayPoint::CameraAltitude).def(0.0);
    b.prop("CameraPitch", &TObjetParametreForVignetteCameraWayPoint::CameraPitch).def(-45.0);
}
XAL_IMPLEMENT_CLASS(TVignetteWaypoint)
XAL_IMPLEMENT_CLASS(TVignetteCameraWayPoint)
XAL_IMPLEMENT_CLASS(TVignetteGroup)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TVignetteEffet)
void TVignetteEffet::BindProperties(TPropertyBinder<TVignetteEffet>& b) { b.prop("Effet", &TVignetteEffet::Effet); }
XAL_IMPLEMENT_CLASS(TVignetteRepere)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TVignetteCreationUnit)
void TVignetteCreationUnit::BindProperties(TPropertyBinder<TVignetteCreationUnit>& b) {
    b.prop("WarriorMode", &TVignetteCreationUnit::WarriorMode).enums(XalEnumInfo<TModeReactivite>());
    b.prop("AutoStart", &TVignetteCreationUnit::AutoStart).def(true);
}
XAL_IMPLEMENT_CLASS(TUnitBalise_patched)
XAL_IMPLEMENT_CLASS(TUnitBaliseWayPoint)
XAL_IMPLEMENT_CLASS(TFormationListForTFromVignette_CibleSelectionneur)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TFromVignette_CibleSelectionneur)
void TFromVignette_CibleSelectionneur::BindProperties(TPropertyBinder<TFromVignette_CibleSelectionneur>& b) {
    // Releasing the selector frees the list itself but not the markers in it.
    b.prop("VignetteList", &TFromVignette_CibleSelectionneur::VignetteList)
        .owned()
        .items(TXalItemOwnership::Refers);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TFromVignetteRealObject_CibleSelectionneur)
void TFromVignetteRealObject_CibleSelectionneur::BindProperties(
    TPropertyBinder<TFromVignetteRealObject_CibleSelectionneur>& b) {
    b.prop("ExcludeUnitInWarp", &TFromVignetteRealObject_CibleSelectionneur::ExcludeUnitInWarp);
    b.prop("OnlyUnitInWarp", &TFromVignetteRealObject_CibleSelectionneur::OnlyUnitInWarp);
}

// ---------------------------------------------------------------------------------------------
// Marker kinds

TunitBalise* TVignetteWaypoint::CreateRealObject() {
    TunitBalise* made = TVignette::CreateRealObject();
    auto* param = dynamic_cast<TObjetParametreForVignetteWayPoint*>(Parametre);
    if (!made || !param) return made;
    // The waypoint keeps its own copy because SetEditPosition passes that copy on when the point
    // is moved; with SetAltitude alone it would stay 0.
    if (auto* wp = dynamic_cast<TUnitBaliseWayPoint*>(made)) wp->SetWayPointAltitude(param->TrueAltitude);
    made->SetAltitude(param->TrueAltitude);
    return made;
}

TunitBalise* TVignetteEffet::CreateRealObject() {
    TunitBalise* made = TVignette::CreateRealObject();
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = EffectsContext().LauncherToutEnUn;
    // The effect does not depend on the object: it is launched even when the base made nothing.
    if (!Effet || !launcher) return made;
    TD3DVector here{}, heading{};
    GetPosition(here);
    GetOrientation(heading);
    TMobilePosition* p = GetMobilePosition();
    // Place, heading, camp and floor are the marker's own, not those of the object made. A marker
    // without a mobile position launches with no floor.
    launcher->LaunchAtPosition(Effet, here, heading, GetCamp(), p ? p->GetPlancher() : nullptr, nullptr,
                               GetIsReseau());
    return made;
}

TunitBalise* TVignetteCreationUnit::CreateRealObject() {
    // The base is not called on this path, so no object exists until RealiseForced raises FForced.
    if (!AutoStart && !FForced) {
        SetHidden(true);
        return nullptr;
    }
    TunitBalise* made = TVignette::CreateRealObject();
    // Only the sentinel mode is passed on. With any other WarriorMode the warrior keeps the mode
    // it was made with, and a unit that is no warrior is left as it is.
    if (auto* w = dynamic_cast<TUnitBaliseWarrior*>(made); w && WarriorMode == TModeReactivite::mrSentinelle)
        w->SetModeReactivite(TWarriorReaction::mrSentinelle);
    return made;
}

TunitBalise* TVignetteCreationUnit::RealiseForced() {
    if (GetIsReseau()) return nullptr;
    // FForced opens the AutoStart test in CreateRealObject for this one call. It is lowered on a
    // throw as well, or a later plain realisation would make the unit despite AutoStart being off.
    FForced = true;
    TunitBalise* made = nullptr;
    try {
        made = CreateRealObject();
    } catch (...) {
        FForced = false;
        throw;
    }
    FForced = false;
    return made;
}

TSaveKardunObject* TUnitBalise_patched::GetSaveRecord() { return MapObjectSaveRecord(this); }

// ---------------------------------------------------------------------------------------------
// Target selectors

void TFormationListForTFromVignette_CibleSelectionneur::OnRemove(TKillableXalObject* member) {
    // Selector is null once the selector has begun its release, and removals then leave
    // VignetteList alone.
    if (Selector) Selector->ForgetVignette(member);
}

void TFromVignette_CibleSelectionneur::AfterConstruction() {
    TCibleSelectionneur::AfterConstruction();
    FWatched = XalNew<TFormationListForTFromVignette_CibleSelectionneur>();
    FWatched->Selector = this;
}

void TFromVignette_CibleSelectionneur::XalLoaded() {
    TCibleSelectionneur::XalLoaded();
    // Only TVignette items are watched, each once even if listed twice. For a list A, B, A the
    // watched list holds A and B, and the removal of A reaches ForgetVignette once, which drops
    // both entries.
    for (int i = 0; VignetteList && i < VignetteList->GetCount(); ++i)
        if (auto* v = dynamic_cast<TVignette*>(static_cast<TSuperXalObject*>(VignetteList->GetItem(i))))
            if (!FWatched->Contains(v)) FWatched->Add(v);
}

void TFromVignette_CibleSelectionneur::ForgetVignette(TKillableXalObject* marker) {
    // Walking from the end keeps the indexes still to be visited valid after a Delete. For A, B, A
    // and marker A, items 2 and 0 go and B remains.
    for (int i = VignetteList ? VignetteList->GetCount() - 1 : -1; i >= 0; --i)
        if (static_cast<TSuperXalObject*>(VignetteList->GetItem(i)) == marker) VignetteList->Delete(i);
}

void TFromVignette_CibleSelectionneur::ReleaseResources() {
    if (FWatched) {
        // Cut first, so that a removal raised by Clear or Kill cannot call back and edit
        // VignetteList during the teardown.
        FWatched->Selector = nullptr;
        FWatched->Clear();
        FWatched->Kill();
        FWatched = nullptr;
    }
    // This releases VignetteList, which is bound as owned. It comes after FWatched is gone, so
    // nothing can still reach the list through it.
    XalReleaseOwnedProperties(this, StaticClass());
    TCibleSelectionneur::ReleaseResources();
}

void TFromVignette_CibleSelectionneur::AddTarget(TunitBalise* unit, TNewList* mobiles, TNewList* brains) {
    TMobilePosition* p = unit ? unit->GetMobilePosition() : nullptr;
    // A unit without a mobile position adds to neither list, so when both are given their entries
    // stay paired by index. Either list may be null.
    if (!p) return;
    if (mobiles) mobiles->Add(p);
    if (brains) brains->Add(p->GetOrderCerveau());
}

void TFromVignette_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere,
                                                    TEffetContextParam* context, TNewList* mobiles,
                                                    TNewList* brains) {
    (void)mobile, (void)pere, (void)context;
    // Unlike the watching in XalLoaded, the cast here accepts any TunitBalise; other items become
    // null and AddTarget drops them.
    for (int i = 0; VignetteList && i < VignetteList->GetCount(); ++i)
        AddTarget(dynamic_cast<TunitBalise*>(static_cast<TSuperXalObject*>(VignetteList->GetItem(i))), mobiles,
                  brains);
}

void TFromVignetteRealObject_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere,
                                                              TEffetContextParam* context, TNewList* mobiles,
                                                              TNewList* brains) {
    (void)mobile, (void)pere, (void)context;
    for (int i = 0; VignetteList && i < VignetteList->GetCount(); ++i) {
        auto* v = dynamic_cast<TVignette*>(static_cast<TSuperXalObject*>(VignetteList->GetItem(i)));
        TFormationList* made = v ? v->GetRealObjects() : nullptr;
        // A marker that has no list of real objects contributes no target.
        if (!made) continue;
        // The real objects in the order they were made (the list keeps the newest first).
        std::vector<TunitBalise*> units;
        // Inserting at the front turns the order round: objects made as 1, 2, 3 are listed 3, 2, 1
        // and end up here as 1, 2, 3.
        for (made->First(); !made->IsDone(); made->Next()) units.insert(units.begin(), made->GetCurrentUnit());
        for (TunitBalise* u : units) {
            auto* w = dynamic_cast<TUnitBaliseWarrior*>(u);
            // A unit that is no warrior counts as outside.
            const bool contained = w && w->IsInWarp();
            // Each flag drops one side: ExcludeUnitInWarp the contained units, OnlyUnitInWarp the
            // others. With neither set all pass; with both set none does.
            if (contained ? ExcludeUnitInWarp : OnlyUnitInWarp) continue;
            AddTarget(u, mobiles, brains);
        }
    }
}
