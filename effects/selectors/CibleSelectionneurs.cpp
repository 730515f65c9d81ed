/*
 * Finds the targets of an effect. Simple selectors append mobiles to one list and their order
 * brains to a second, and either list may be null; the sources are the player's selection, the
 * supporting mobile, a circle, the list of units, the database or a named context. Wrapping
 * selectors run a sub-selector first, then filter its answer, cut it to the nearest, or use each
 * target as the support of another selector. Camp selectors return a camp instead, which a circle
 * can use as its reference. Checks at load only report missing settings, so the selection code
 * copes with them again.
 */
#include "effects/selectors/CibleSelectionneurs.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

#include "effects/conditions/Condition.h"
#include "effects/conditions/ConditionChecks.h"
#include "effects/conditions/ConditionServices.h"
#include "effects/lists/EffetAvecListEtSupportClasses.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/selectors/ContextAvecCible.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/model/XALBObjects.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/Mobile.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/MobileSonLocal.h"
#include "world/movement/GameWorldIterators.h"
#include "world/units/Camp.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS(TUnitSelectedByUser_CibleSelectionneur)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSameUnit_CibleSelectionneur)
void TSameUnit_CibleSelectionneur::BindProperties(TPropertyBinder<TSameUnit_CibleSelectionneur>& b) {
    b.prop("MobileName", &TSameUnit_CibleSelectionneur::MobileName);
    b.prop("UseMobilePosition", &TSameUnit_CibleSelectionneur::UseMobilePosition);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNewUnitBaliseAtSamePosition_CibleSelectionneur)
void TNewUnitBaliseAtSamePosition_CibleSelectionneur::BindProperties(
    TPropertyBinder<TNewUnitBaliseAtSamePosition_CibleSelectionneur>& b) {
    b.prop("MobileName", &TNewUnitBaliseAtSamePosition_CibleSelectionneur::MobileName);
    b.prop("UseFlatOnLand", &TNewUnitBaliseAtSamePosition_CibleSelectionneur::UseFlatOnLand);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TFromContext_CibleSelectionneur)
void TFromContext_CibleSelectionneur::BindProperties(TPropertyBinder<TFromContext_CibleSelectionneur>& b) {
    b.prop("ContextName", &TFromContext_CibleSelectionneur::ContextName);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TInCircle_CibleSelectionneur)
void TInCircle_CibleSelectionneur::BindProperties(TPropertyBinder<TInCircle_CibleSelectionneur>& b) {
    b.prop("RayonEnCases", &TInCircle_CibleSelectionneur::RayonEnCases);
}
XAL_MARK_INTERNAL(TInCircle_CibleSelectionneur)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCampInCircle_CibleSelectionneur)
void TCampInCircle_CibleSelectionneur::BindProperties(TPropertyBinder<TCampInCircle_CibleSelectionneur>& b) {
    b.prop("Camp", &TCampInCircle_CibleSelectionneur::Camp);
    b.prop("CampSelectionneur", &TCampInCircle_CibleSelectionneur::CampSelectionneur);
    b.prop("InclureLesAmis", &TCampInCircle_CibleSelectionneur::InclureLesAmis);
}
XAL_IMPLEMENT_CLASS(TFriendInCircle_CibleSelectionneur)
XAL_IMPLEMENT_CLASS(TEnnemyInCircle_CibleSelectionneur)
XAL_IMPLEMENT_CLASS(TSameCampInCircle_CibleSelectionneur)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TAllWarrior_CibleSelectionneur)
void TAllWarrior_CibleSelectionneur::BindProperties(TPropertyBinder<TAllWarrior_CibleSelectionneur>& b) {
    b.prop("Camp", &TAllWarrior_CibleSelectionneur::Camp);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TLastCreatedUnitOfTypeWarrior_CibleSelectionneur)
void TLastCreatedUnitOfTypeWarrior_CibleSelectionneur::BindProperties(
    TPropertyBinder<TLastCreatedUnitOfTypeWarrior_CibleSelectionneur>& b) {
    b.prop("Camp", &TLastCreatedUnitOfTypeWarrior_CibleSelectionneur::Camp);
    // Marked as owned, so the release of owned properties in ReleaseResources covers this list;
    // DecorsList below is treated alike.
    b.prop("TypeWarriorToFindList", &TLastCreatedUnitOfTypeWarrior_CibleSelectionneur::TypeWarriorToFindList).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TFromDecors_CibleSelectionneur)
void TFromDecors_CibleSelectionneur::BindProperties(TPropertyBinder<TFromDecors_CibleSelectionneur>& b) {
    b.prop("DecorsList", &TFromDecors_CibleSelectionneur::DecorsList).owned();
}
XAL_IMPLEMENT_CLASS(TFormationListForTFromDecors_CibleSelectionneur)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TUnitBaliseCamp_CibleSelectionneur)
void TUnitBaliseCamp_CibleSelectionneur::BindProperties(TPropertyBinder<TUnitBaliseCamp_CibleSelectionneur>& b) {
    b.prop("Camp", &TUnitBaliseCamp_CibleSelectionneur::Camp);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIFControl_CibleSelectionneur)
void TIFControl_CibleSelectionneur::BindProperties(TPropertyBinder<TIFControl_CibleSelectionneur>& b) {
    b.prop("IFControl", &TIFControl_CibleSelectionneur::IFControl);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalWinControl_CibleSelectionneur)
void TXalWinControl_CibleSelectionneur::BindProperties(TPropertyBinder<TXalWinControl_CibleSelectionneur>& b) {
    b.prop("XalWinControlName", &TXalWinControl_CibleSelectionneur::XalWinControlName);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TFromCibleSelectionneur_CibleSelectionneur)
void TFromCibleSelectionneur_CibleSelectionneur::BindProperties(
    TPropertyBinder<TFromCibleSelectionneur_CibleSelectionneur>& b) {
    b.prop("SubCibleSelectionneur", &TFromCibleSelectionneur_CibleSelectionneur::SubCibleSelectionneur);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSelectSelonCondition_CibleSelectionneur)
void TSelectSelonCondition_CibleSelectionneur::BindProperties(
    TPropertyBinder<TSelectSelonCondition_CibleSelectionneur>& b) {
    b.prop("Condition", &TSelectSelonCondition_CibleSelectionneur::Condition);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSelectNearestUnitsFromSubSelection_CibleSelectionneur)
void TSelectNearestUnitsFromSubSelection_CibleSelectionneur::BindProperties(
    TPropertyBinder<TSelectNearestUnitsFromSubSelection_CibleSelectionneur>& b) {
    b.prop("NbMaxResult", &TSelectNearestUnitsFromSubSelection_CibleSelectionneur::NbMaxResult);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCombineCibleSelectionneur_CibleSelectionneur)
void TCombineCibleSelectionneur_CibleSelectionneur::BindProperties(
    TPropertyBinder<TCombineCibleSelectionneur_CibleSelectionneur>& b) {
    b.prop("CibleSelectionneurToApplyOnResult",
           &TCombineCibleSelectionneur_CibleSelectionneur::CibleSelectionneurToApplyOnResult);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCampSelectionneur_Constant)
void TCampSelectionneur_Constant::BindProperties(TPropertyBinder<TCampSelectionneur_Constant>& b) {
    b.prop("Camp", &TCampSelectionneur_Constant::Camp);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCampSelectionneur_FromCibleSelectionneur)
void TCampSelectionneur_FromCibleSelectionneur::BindProperties(
    TPropertyBinder<TCampSelectionneur_FromCibleSelectionneur>& b) {
    b.prop("Cible", &TCampSelectionneur_FromCibleSelectionneur::Cible);
}

namespace {
// Both lists grow by one entry for each mobile, so a mobile and its brain sit at the same distance
// from where the selection began. The condition filter counts on this when it deletes from both. A
// null mobile adds nothing to either.
void SelAddMobile(TMobile* m, TNewList* mobiles, TNewList* brains) {
    if (!m) return;
    if (mobiles) mobiles->Add(m);
    if (brains) brains->Add(m->GetOrderCerveau());
}

TunitBalise* SelSupportUnit(TMobile* support) { return support ? support->GetUnitBalise() : nullptr; }

// Without a current world the default cell size is used, so a radius can still be worked out.
float SelCaseSize() {
    TGameWorld* world = CurrentGameWorld();
    return world ? world->GetSizeCase() : TGameWorld::kSizeCase;
}

// A target that is not a mobile, or a null one, gives null.
TunitBalise* SelUnitOfTarget(TSuperXalObject* target) {
    auto* m = dynamic_cast<TMobile*>(target);
    return m ? m->GetUnitBalise() : nullptr;
}
}  // namespace

// ---- the player's selection and the support ----
void TUnitSelectedByUser_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere,
                                                          TEffetContextParam* context, TNewList* mobiles,
                                                          TNewList* brains) {
    (void)mobile, (void)pere, (void)context;
    // The services fill a private list first, so what is already in the caller's lists is not
    // mixed up with the player's selection. The support, the parent order and the context play no
    // part.
    TNewList* selected = XalNew<TNewList>();
    ConditionServices().GetSelectedUnits(selected);
    for (int i = 0; i < selected->GetCount(); ++i)
        TPorteurGeneral_CibleSelectionneur::AddUnitTarget(dynamic_cast<TunitBalise*>(selected->GetItem(i)), mobiles,
                                                          brains);
    XalFree(selected);
}

void TSameUnit_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context,
                                                TNewList* mobiles, TNewList* brains) {
    (void)pere, (void)context;
    if (!mobile) return;
    TunitBalise* unit = mobile->GetUnitBalise();
    // A given name decides alone: if the unit has no mobile under it, nothing is selected and the
    // position is not tried instead.
    if (MobileName) {
        SelAddMobile(unit ? FindAdditionalPropertyMobile(unit, MobileName) : nullptr, mobiles, brains);
        return;
    }
    TMobilePosition* position = unit ? unit->GetMobilePosition() : nullptr;
    if (!position) return;
    // By default the target is the model mobile that hangs on the position, and the position
    // itself only stands in when there is no model. UseMobilePosition asks for the position
    // directly.
    if (UseMobilePosition) SelAddMobile(position, mobiles, brains);
    else SelAddMobile(position->GetModelMobile() ? position->GetModelMobile() : position, mobiles, brains);
}

// This selection has a side effect: each successful call creates a new marker unit at the place of
// the support, or of its named mobile, and returns a mobile attached to it. Selecting twice
// therefore makes two markers, so it should not be called merely to see whether a target exists.
void TNewUnitBaliseAtSamePosition_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere,
                                                                   TEffetContextParam* context, TNewList* mobiles,
                                                                   TNewList* brains) {
    (void)pere, (void)context;
    if (!mobile) return;
    TunitBalise* supportUnit = mobile->GetUnitBalise();
    TCamp* camp = supportUnit ? supportUnit->GetCamp() : nullptr;
    TMobile* reference = mobile;
    // The name changes only where the marker stands and how it is turned; its camp still comes
    // from the support's unit. A name that finds no mobile ends the selection.
    if (MobileName) reference = supportUnit ? FindAdditionalPropertyMobile(supportUnit, MobileName) : nullptr;
    if (!reference) return;
    TD3DVector point;
    reference->GetPosition(point);
    const TD3DMatrix& matrix = reference->GetMatrixRef();
    TMobilePosition* referencePosition = reference->GetMobilePosition();
    TPlancher* floor = referencePosition ? referencePosition->GetPlancher() : nullptr;
    TunitBalise* marker = nullptr;
    if (UseFlatOnLand) {
        // The height is brought down or up to the floor under the point. Without a floor the
        // reference's own height stays.
        if (floor) point.z = floor->GetAltitudeOnFloor(point.x, point.y);
        // The first matrix row serves as the facing direction. Its vertical part is dropped and
        // the rest brought back to length 1: (0.3, 0.4, 0.87) has a flat length of 0.5 and becomes
        // (0.6, 0.8, 0). A row that points straight up has flat length 0, and the fixed direction
        // (1, 0, 0) avoids a division by zero.
        TD3DVector direction{matrix.m[0][0], matrix.m[0][1], 0};
        const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
        direction = length > 0 ? TD3DVector{direction.x / length, direction.y / length, 0} : TD3DVector{1, 0, 0};
        marker = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D>(point, camp, direction);
    } else {
        // Here the vertical part of the direction is kept, and the marker is of a class made for a
        // three-dimensional orientation.
        marker = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D>(
            point, camp, {matrix.m[0][0], matrix.m[0][1], matrix.m[0][2]});
    }
    TMobilePosition* position = marker ? marker->GetMobilePosition() : nullptr;
    if (!position) return;
    // The marker is put on the reference's floor before its son is created, and the son, not the
    // position, becomes the target.
    if (floor) position->SetPlancher(floor);
    SelAddMobile(position->CreateSon<TMobileSonGeometric2D_WithOrderCerveauAutoKillUnitBalise>(), mobiles, brains);
}

void TFromContext_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context,
                                                   TNewList* mobiles, TNewList* brains) {
    // The context is looked up by name from the parent order. If none is found, or the one found
    // does not carry targets, the cast gives null and nothing is selected.
    auto* withTargets = dynamic_cast<TContextRunTimeForEffetAvecCible*>(
        TOrder_NewEffetForEffetAvecList::FindRunTimeContext(pere, ContextName));
    if (withTargets) withTargets->GiveTargets(mobile, pere, context, mobiles, brains);
}

// ---- circles ----
TCamp* TInCircle_CibleSelectionneur::GetCampFor(TunitBalise* supportUnit) const {
    return supportUnit ? supportUnit->GetCamp() : nullptr;
}

// The shared circle search. Subclasses change only two things: GetIterator picks which relation to
// the camp counts, and GetCampFor picks the camp. The centre is always the support's position, so
// nothing is selected without a support, and a missing camp or iterator ends the search as well.
void TInCircle_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context,
                                                TNewList* mobiles, TNewList* brains) {
    (void)pere, (void)context;
    TIterator_SelectWithServices* iterator = GetIterator();
    if (!mobile || !iterator) return;
    TCamp* camp = GetCampFor(SelSupportUnit(mobile));
    if (!camp) return;
    TD3DVector centre;
    mobile->GetPosition(centre);
    // The radius is given in cells and turned into world units here: with cells 100 units wide, a
    // radius of 3 searches within 300.
    iterator->SelectInCircleForCamp(centre, camp, RayonEnCases * SelCaseSize());
    // The iterator's list is shared: it is read out before anything else can query.
    for (int i = 0; i < iterator->Count(); ++i) {
        TunitBalise* u = iterator->Get(i);
        // Units that are not warriors fail the cast and are skipped, as are warriors that cannot
        // be detected at this moment.
        auto* warrior = dynamic_cast<IIWarriorUnit*>(u);
        if (warrior && warrior->IsDetectable()) TPorteurGeneral_CibleSelectionneur::AddUnitTarget(u, mobiles, brains);
    }
}

void TCampInCircle_CibleSelectionneur::XalLoaded() {
    TInCircle_CibleSelectionneur::XalLoaded();
    // Setting both is reported because only one can be used; GetCampFor then takes
    // CampSelectionneur.
    if (Camp && CampSelectionneur)
        ShowConditionLoadError("Il ne faut pas definir Camp et CampSelectionneur dans " + ClassName());
}

// Asked at each selection, never kept: the data outlives any one set of iterators (a tool's or a
// test's), and a kept one would be read after its release.
TIterator_SelectWithServices* TCampInCircle_CibleSelectionneur::GetIterator() const {
    // Both roles start from the same camp; the flag decides whether its friends count too or only
    // its own warriors.
    return GameWorldIteratorAs<TIterator_SelectWithServices>(InclureLesAmis
                                                                 ? TGameWorldIteratorRole::WarriorFriendInCircle
                                                                 : TGameWorldIteratorRole::WarriorSameCampInCircle);
}

TCamp* TCampInCircle_CibleSelectionneur::GetCampFor(TunitBalise* supportUnit) const {
    // The selector's answer is final even when it is null: there is no fall back to Camp or to the
    // support's camp, and the circle then selects nothing.
    if (CampSelectionneur) return CampSelectionneur->SelectCamp();
    if (Camp) return Camp;
    return TInCircle_CibleSelectionneur::GetCampFor(supportUnit);
}

void TFriendInCircle_CibleSelectionneur::XalLoaded() {
    TInCircle_CibleSelectionneur::XalLoaded();
    // Only a report at load; the selection itself does not test the radius again.
    if (!(RayonEnCases > 0)) ShowConditionLoadError("Il faut FRayonEnCases > 0");
}

TIterator_SelectWithServices* TFriendInCircle_CibleSelectionneur::GetIterator() const {
    return GameWorldIteratorAs<TIterator_SelectWithServices>(TGameWorldIteratorRole::WarriorFriendAndNotNeutreInCircle);
}
// The camp handed to the iterator is still the support's own. The role alone turns the search
// towards its enemies.
TIterator_SelectWithServices* TEnnemyInCircle_CibleSelectionneur::GetIterator() const {
    return GameWorldIteratorAs<TIterator_SelectWithServices>(TGameWorldIteratorRole::WarriorEnnemyInCircle);
}
TIterator_SelectWithServices* TSameCampInCircle_CibleSelectionneur::GetIterator() const {
    return GameWorldIteratorAs<TIterator_SelectWithServices>(TGameWorldIteratorRole::WarriorSameCampInCircle);
}

// ---- every warrior, the last made of a type, decors ----
void TAllWarrior_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context,
                                                  TNewList* mobiles, TNewList* brains) {
    (void)mobile, (void)pere, (void)context;
    IIConditionServices& services = ConditionServices();
    // Walks the shared list of units, not an area, so the support's position has no influence.
    for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext()) {
        auto* u = dynamic_cast<TunitBalise*>(n->GetData());
        // Camp is compared as it stands: when it is null, only units without a camp match. The
        // last-created selector below differs, as a null Camp there accepts units of any camp.
        // Structural units are left out even if they are warriors of the right camp.
        if (!u || !dynamic_cast<IIWarriorUnit*>(u) || u->GetCamp() != Camp || services.IsStructuralUnit(u)) continue;
        TPorteurGeneral_CibleSelectionneur::AddUnitTarget(u, mobiles, brains);
    }
}

void TLastCreatedUnitOfTypeWarrior_CibleSelectionneur::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TCibleSelectionneur::ReleaseResources();
}

std::string TLastCreatedUnitOfTypeWarrior_CibleSelectionneur::DatabaseName(const TSuperXalObject* type) {
    // The type's name after its namespace: "TypeWarrior/Chariot" files its last unit as
    // "TypeWarrior/UnitBalise/Chariot", as the unit factory registers it.
    const std::string name = GetQDLName(type);
    // Only the part up to the first slash is cut off: "A/B/C" gives "B/C", and a name without a
    // slash is used whole.
    const size_t slash = name.find('/');
    return "TypeWarrior/UnitBalise/" + (slash == std::string::npos ? name : name.substr(slash + 1));
}

void TLastCreatedUnitOfTypeWarrior_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere,
                                                                    TEffetContextParam* context, TNewList* mobiles,
                                                                    TNewList* brains) {
    (void)mobile, (void)pere, (void)context;
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db || !TypeWarriorToFindList) return;
    for (int i = 0; i < TypeWarriorToFindList->GetCount(); ++i) {
        TSuperXalObject* type = TypeWarriorToFindList->GetItem(i);
        if (!type) continue;
        // A type with no unit filed under its name gives null and is passed over, so the result
        // can be shorter than the list of types. Found units follow the order of that list.
        auto* u = dynamic_cast<TunitBalise*>(db->FindObject(DatabaseName(type)));
        // Only the last one made counts: one of another camp is skipped, not replaced by an older.
        if (u && (!Camp || u->GetCamp() == Camp)) TPorteurGeneral_CibleSelectionneur::AddUnitTarget(u, mobiles, brains);
    }
}

// Builds a second list beside the loaded one whose only task is to report departures: when a decor
// is removed from it, OnRemove takes the decor out of DecorsList as well. It is filled after
// loading because DecorsList comes from the data. Entries that are not units are not followed, and
// a decor listed twice is followed once.
void TFromDecors_CibleSelectionneur::XalLoaded() {
    TCibleSelectionneur::XalLoaded();
    if (!DecorsList) return;
    FDecors = XalNew<TFormationListForTFromDecors_CibleSelectionneur>();
    FDecors->Owner = this;
    for (int i = 0; i < DecorsList->GetCount(); ++i)
        if (auto* decor = dynamic_cast<TunitBalise*>(DecorsList->GetItem(i))) FDecors->AddUnique(decor);
}

void TFromDecors_CibleSelectionneur::ReleaseResources() {
    if (FDecors) {
        // The link back is cut before the kill, so removals during the teardown no longer reach
        // RemoveDecor. All this comes before the owned properties are released, since DecorsList
        // is one of them.
        FDecors->Owner = nullptr;
        FDecors->Kill();
        FDecors = nullptr;
    }
    XalReleaseOwnedProperties(this, StaticClass());
    TCibleSelectionneur::ReleaseResources();
}

void TFromDecors_CibleSelectionneur::RemoveDecor(TSuperXalObject* decor) {
    if (!DecorsList) return;
    // Runs from the end because a deletion moves the later entries down, and goes on after a match
    // so that repeated entries go too: removing A from A, B, A deletes index 2, then index 0, and
    // leaves B.
    for (int i = DecorsList->GetCount() - 1; i >= 0; --i)
        if (DecorsList->GetItem(i) == decor) DecorsList->Delete(i);
}

void TFormationListForTFromDecors_CibleSelectionneur::OnRemove(TKillableXalObject* member) {
    // Owner is null once the selector has begun its release; the removal then needs no further
    // work.
    if (Owner) Owner->RemoveDecor(member);
}

void TFromDecors_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context,
                                                  TNewList* mobiles, TNewList* brains) {
    (void)mobile, (void)pere, (void)context;
    if (!DecorsList) return;
    for (int i = 0; i < DecorsList->GetCount(); ++i) {
        auto* decor = dynamic_cast<TunitBalise*>(DecorsList->GetItem(i));
        // A dying decor can still be in the list, so its state is tested at each selection. The
        // target is the decor's position mobile.
        if (decor && decor->IsAlive() && !decor->IsDying()) SelAddMobile(decor->GetMobilePosition(), mobiles, brains);
    }
}

// ---- a camp's marker, an interface control ----
void TUnitBaliseCamp_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere,
                                                      TEffetContextParam* context, TNewList* mobiles,
                                                      TNewList* brains) {
    (void)pere;
    // The camp set in the data comes first, then that of the support's unit, then that of the
    // context's source unit. The source is asked only when there is no support unit: a support
    // unit without a camp ends the search with no target.
    TCamp* camp = Camp;
    if (!camp) {
        TunitBalise* unit = SelSupportUnit(mobile);
        if (!unit && context) unit = context->GetSourceUnitBalise();
        camp = unit ? unit->GetCamp() : nullptr;
    }
    if (camp) TPorteurGeneral_CibleSelectionneur::AddUnitTarget(ConditionServices().CampMarkerUnit(camp), mobiles, brains);
}

void TXalWinControl_CibleSelectionneur::XalLoaded() {
    TCibleSelectionneur::XalLoaded();
    if (XalWinControlName.empty())
        ShowConditionLoadError("Erreur dans L'objet [" + GetQDLName(this) + "] de type [" + ClassName() +
                               " ] : Propriété XalWinControlName non définie.");
}

void TXalWinControl_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere,
                                                     TEffetContextParam* context, TNewList* mobiles, TNewList* brains) {
    (void)mobile, (void)pere, (void)context;
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db || XalWinControlName.empty()) return;
    // The control is looked up by name at each selection and not kept, so a control registered
    // again under the same name is found. The control's mobile comes from the services, and a null
    // one adds nothing.
    SelAddMobile(ConditionServices().ControlMobile(db->FindObject(XalWinControlName)), mobiles, brains);
}

void TIFControl_CibleSelectionneur::XalLoaded() {
    TCibleSelectionneur::XalLoaded();
    if (!IFControl)
        ShowConditionLoadError("Erreur dans L'objet [" + GetQDLName(this) + "] de type [" + ClassName() +
                               " ] : Propriété IFControl non définie.");
}

void TIFControl_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere, TEffetContextParam* context,
                                                 TNewList* mobiles, TNewList* brains) {
    (void)mobile, (void)pere, (void)context;
    if (!IFControl) return;
    // One control may have several mobiles, so the services fill a list, and each mobile becomes a
    // target in the order given.
    std::vector<TMobile*> found;
    ConditionServices().InstanceMobiles(IFControl, found);
    for (TMobile* m : found) SelAddMobile(m, mobiles, brains);
}

// ---- selections built on another selection ----
void TFromCibleSelectionneur_CibleSelectionneur::XalLoaded() {
    TCibleSelectionneur::XalLoaded();
    if (!SubCibleSelectionneur) ShowConditionLoadError("Il faut définir SubCibleSelectionneur dans " + ClassName());
}

void TFromCibleSelectionneur_CibleSelectionneur::SelectSub(TMobile* mobile, TContainerOrder* pere,
                                                           TEffetContextParam* context, TNewList* mobiles,
                                                           TNewList* brains) {
    // Stops a selector that names itself from calling itself without end. Only that direct case is
    // caught, so the data must not build a longer circle, such as two selectors that name each
    // other.
    if (SubCibleSelectionneur && SubCibleSelectionneur != this)
        SubCibleSelectionneur->SelectCibles(mobile, pere, context, mobiles, brains);
}

void TSelectSelonCondition_CibleSelectionneur::XalLoaded() {
    // The parent's check runs first, so a missing sub-selector and a missing condition are both
    // reported.
    TFromCibleSelectionneur_CibleSelectionneur::XalLoaded();
    if (!Condition) ShowConditionLoadError("Il faut définir Condition dans " + ClassName());
}

void TSelectSelonCondition_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere,
                                                            TEffetContextParam* context, TNewList* mobiles,
                                                            TNewList* brains) {
    // The two starting counts are taken apart because the caller's lists may already differ in
    // length.
    const int first = mobiles ? mobiles->GetCount() : 0;
    const int firstBrain = brains ? brains->GetCount() : 0;
    SelectSub(mobile, pere, context, mobiles, brains);
    // The condition is asked about mobiles, so a caller who wants filtered brains has to pass a
    // list of mobiles as well.
    if (!mobiles) return;
    // Only what the sub-selector added is filtered: entries the caller had stay.
    for (int i = mobiles->GetCount() - 1; i >= first; --i) {
        // Without a condition no new target is kept. Going backwards leaves the indices still to
        // be visited unchanged after a deletion.
        if (Condition && Condition->Evaluate(mobiles->GetItem(i))) continue;
        mobiles->Delete(i);
        // Turns a mobile's index into that of its brain by its distance from the start. If the
        // caller had 2 mobiles and no brains and the sub-selector added 3 of each, mobile 3
        // belongs to brain 0 + (3 - 2) = 1.
        const int b = firstBrain + (i - first);
        if (brains && b < brains->GetCount()) brains->Delete(b);
    }
}

void TSelectNearestUnitsFromSubSelection_CibleSelectionneur::XalLoaded() {
    TFromCibleSelectionneur_CibleSelectionneur::XalLoaded();
    if (!(NbMaxResult > 0)) ShowConditionLoadError("Il faut définir NbMaxResult > 0 dans " + ClassName());
}

// Unlike the condition filter, this works on the whole list: entries the caller had before the
// call compete with the new ones and can be dropped.
void TSelectNearestUnitsFromSubSelection_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere,
                                                                          TEffetContextParam* context,
                                                                          TNewList* mobiles, TNewList* brains) {
    SelectSub(mobile, pere, context, mobiles, brains);
    // With no more targets than allowed, the list keeps its order; it is sorted only when
    // something has to be cut.
    if (!mobiles || mobiles->GetCount() <= NbMaxResult) return;
    // Brains can be reordered with their mobiles only when each has a partner. If the counts
    // differ, the list of brains is left untouched.
    const bool pairedBrains = brains && brains->GetCount() == mobiles->GetCount();
    TD3DVector centre{};
    // Without a support, distances are measured from the origin.
    if (mobile) mobile->GetPosition(centre);
    struct TKeyed {
        float Distance;
        TSuperXalObject* Target;
        TSuperXalObject* Brain;
    };
    std::vector<TKeyed> keyed;
    for (int i = 0; i < mobiles->GetCount(); ++i) {
        TD3DVector p{};
        // The unit's position is preferred to that of the mobile. A target with neither counts as
        // standing at the origin.
        if (TunitBalise* u = SelUnitOfTarget(mobiles->GetItem(i))) u->GetPosition(p);
        else if (auto* m = dynamic_cast<TMobile*>(mobiles->GetItem(i))) m->GetPosition(p);
        keyed.push_back({VecDistanceXY(centre, p), mobiles->GetItem(i), pairedBrains ? brains->GetItem(i) : nullptr});
    }
    // The sort does not keep the order of equal distances, so which of two equally near targets
    // survives a cut is not fixed.
    std::sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) { return a.Distance < b.Distance; });
    // With a limit of 2, distances 9, 4 and 7 leave 4 and 7. A negative limit is raised to 0, as
    // it would otherwise turn into a huge size.
    keyed.resize(size_t(std::max(NbMaxResult, 0)));
    // The pointers needed for the refill were copied into the keyed entries above, so the lists
    // can be emptied now.
    mobiles->Clear();
    if (pairedBrains) brains->Clear();
    for (const TKeyed& k : keyed) {
        mobiles->Add(k.Target);
        if (pairedBrains) brains->Add(k.Brain);
    }
}

void TCombineCibleSelectionneur_CibleSelectionneur::XalLoaded() {
    TFromCibleSelectionneur_CibleSelectionneur::XalLoaded();
    if (!CibleSelectionneurToApplyOnResult)
        ShowConditionLoadError("Il faut définir CibleSelectionneurToApplyOnResult dans " + ClassName());
}

void TCombineCibleSelectionneur_CibleSelectionneur::SelectCibles(TMobile* mobile, TContainerOrder* pere,
                                                                 TEffetContextParam* context, TNewList* mobiles,
                                                                 TNewList* brains) {
    // Without a second selector the first is not run either, and the caller's lists stay as they
    // were.
    if (!CibleSelectionneurToApplyOnResult || CibleSelectionneurToApplyOnResult == this) return;
    TNewList* first = XalNew<TNewList>();
    // The first step goes into a private list, without brains, because its targets are only
    // starting points. They reach the caller only if the second selector finds them again.
    SelectSub(mobile, pere, context, first, nullptr);
    TNewList* found = XalNew<TNewList>();
    TNewList* foundBrains = XalNew<TNewList>();
    // The sets start with what the caller already has, so a target present before the call is not
    // added a second time.
    std::unordered_set<TSuperXalObject*> seenTargets, seenBrains;
    if (mobiles)
        for (int i = 0; i < mobiles->GetCount(); ++i) seenTargets.insert(mobiles->GetItem(i));
    if (brains)
        for (int i = 0; i < brains->GetCount(); ++i) seenBrains.insert(brains->GetItem(i));
    for (int i = 0; i < first->GetCount(); ++i) {
        // Each target of the first step takes the place of the support in the second. Targets that
        // are not mobiles cannot do so and are skipped.
        auto* from = dynamic_cast<TMobile*>(first->GetItem(i));
        if (!from) continue;
        // The two working lists serve every round, so they are emptied first; otherwise the
        // results of earlier rounds would be gone through again.
        found->Clear();
        foundBrains->Clear();
        CibleSelectionneurToApplyOnResult->SelectCibles(from, pere, context, found, foundBrains);
        // The insertion succeeds only for a target not seen before: if one round finds A and B and
        // the next B and C, the caller receives A, B, C.
        for (int k = 0; k < found->GetCount(); ++k)
            if (mobiles && seenTargets.insert(found->GetItem(k)).second) mobiles->Add(found->GetItem(k));
        // Brains are checked apart from mobiles. Two mobiles that share a brain add two mobiles
        // but one brain, so the lists need not match by index afterwards; the nearest-targets
        // selector compares the counts for such cases.
        for (int k = 0; k < foundBrains->GetCount(); ++k)
            if (brains && seenBrains.insert(foundBrains->GetItem(k)).second) brains->Add(foundBrains->GetItem(k));
    }
    XalFree(foundBrains);
    XalFree(found);
    XalFree(first);
}

// ---- camp selectors ----
void TCampSelectionneur_Constant::XalLoaded() {
    TCampSelectionneur::XalLoaded();
    // Only reported; the missing camp stays null.
    if (!Camp) ShowConditionLoadError("Il faut definir Camp dans " + ClassName());
}

void TCampSelectionneur_FromCibleSelectionneur::XalLoaded() {
    TCampSelectionneur::XalLoaded();
    if (!Cible) ShowConditionLoadError("Il faut definir Cible dans " + ClassName());
}

TCamp* TCampSelectionneur_FromCibleSelectionneur::SelectCamp() {
    if (!Cible) return nullptr;
    TNewList* targets = XalNew<TNewList>();
    // No support, parent order or context is passed, so only a selector that can work without them
    // gives a camp. The player's selection does, for example, while the same-unit selector returns
    // at once without a support.
    Cible->SelectCibles(nullptr, nullptr, nullptr, targets, nullptr);
    TCamp* camp = nullptr;
    // The first target whose unit has a camp decides. Targets without a unit, or whose unit has no
    // camp, are passed over, and null is returned when none qualifies.
    for (int i = 0; i < targets->GetCount() && !camp; ++i)
        if (TunitBalise* u = SelUnitOfTarget(targets->GetItem(i))) camp = u->GetCamp();
    XalFree(targets);
    return camp;
}
