/*
 * Builds units of a given type by running a fixed series of virtual steps, which the derived
 * factories replace one at a time. Build puts its state on its own stack and points FBuild at it;
 * RunSteps and the steps then read the unit, type, camp, place and mirror flag through the
 * getters, which answer null or zero outside a build. Step order matters, because later steps read
 * what earlier ones stored on the unit: characteristics, then position, then decider.
 * CreateAllKreators makes the shared instances, and each files itself in the creator dictionary
 * and is named in the database.
 */
#include "units/factories/WarriorKreator.h"

#include "effects/EffectsImports.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/selectors/CibleSelectionneurs.h"
#include "effects/targets/CibleInfo.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "effects/types/UnitTypeHelpers.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/QDLDatabaseHook.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "render/world/graphics/GraphicCarac.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/world/minimap/MinimapManager.h"
#include "units/ai/Decideur.h"
#include "units/anim/lift/AnimStateMachineAscenseur.h"
#include "units/anim/machines/WarriorAnimatedModel.h"
#include "units/anim/roller/AnimStateMachineRouleur.h"
#include "units/UnitsContext.h"
#include "units/camps/Camp2.h"
#include "units/combat/CombatServices.h"
#include "units/combat/SoldatCarac.h"
#include "units/decors/UnitBaliseDecorsASE.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/types/InterfaceDescriptor.h"
#include "world/WorldContext.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePositionGW.h"
#include "world/mobiles/MobilePositionMinimal.h"
#include "world/mobiles/VisibleSons.h"
#include "world/movement/WayPathHandler.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TWarriorKreator)
XAL_IMPLEMENT_CLASS(TWarriorKreatorGeneric)
XAL_IMPLEMENT_CLASS(TWarriorKreatorWarrior)
XAL_IMPLEMENT_CLASS(TWarriorKreator_Warrior)
XAL_IMPLEMENT_CLASS(TWarriorKreatorMarine)
XAL_IMPLEMENT_CLASS(TWarriorKreatorNewBatiment)
XAL_IMPLEMENT_CLASS(TWarriorKreatorAscenseur)
XAL_IMPLEMENT_CLASS(TWarriorKreatorUnitBaliseCamp)
XAL_IMPLEMENT_CLASS(TWarriorKreatorUnitBaliseWayPoint)
XAL_IMPLEMENT_CLASS(TWarriorKreatorVignette)
XAL_IMPLEMENT_CLASS(TWarriorKreatorVignetteCreationUnit)
XAL_IMPLEMENT_CLASS(TWarriorKreatorVignetteWayPoint)
XAL_IMPLEMENT_CLASS(TWarriorKreatorVignetteCameraWayPoint)
XAL_IMPLEMENT_CLASS(TWarriorKreatorVignetteGroup)
XAL_IMPLEMENT_CLASS(TWarriorKreatorVignetteEffet)
XAL_IMPLEMENT_CLASS(TWarriorKreatorVignetteRepere)
XAL_IMPLEMENT_CLASS(TWarriorKreatorVignetteIncludeQDL)

namespace {
const TD3DVector kNoBuildPosition{};

// Null when the unit is null, is not a TUnitBaliseGeneric, or holds characteristics of another
// class, so callers need a single test.
TSoldatCarac* KreatorSoldatCarac(TunitBalise* unit) {
    auto* g = dynamic_cast<TUnitBaliseGeneric*>(unit);
    return g ? dynamic_cast<TSoldatCarac*>(g->GetSoldatCaracObject()) : nullptr;
}

// The marker class of that name, when registered and a marker class.
TXalClassRef KreatorUnitClass(const char* name) {
    TXalClassRef cls = FindRegisteredClass(name);
    // A registered class that is not a unit class counts as missing, so callers take their generic
    // fallback instead of constructing a foreign object.
    return cls && cls->InheritsFrom(TunitBalise::StaticClass()) ? cls : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TWarriorKreator

std::string TWarriorKreator::DicoNameOf(const std::string& className) {
    // "TWarriorKreator" is 15 characters: the suffix starts at the 16th. The base itself gets a
    // key no suffix can make.
    return className.size() > 15 ? "WK" + className.substr(15) : "WK#" + className;
}

void TWarriorKreator::AfterConstruction() {
    // ClassName gives the class of the instance, so one inherited method files every factory under
    // its own key: "TWarriorKreatorMarine" becomes "WKMarine", while "TWarriorKreator_Warrior" and
    // "TWarriorKreatorWarrior" stay apart as "WK_Warrior" and "WKWarrior".
    TSuperXalObject::AfterConstruction();
    // Filed in the class registry's creator dictionary, where the factories file looks names up.
    RegisterWarriorKreator(DicoNameOf(ClassName()), this);
}

// The entry is cleared only while it still designates this object. If a second instance of the
// same class was filed later, releasing the first leaves the newer entry in place.
void TWarriorKreator::ReleaseResources() {
    // The newest filing wins: a nil one hides this factory once it is gone.
    if (FindWarriorKreator(DicoNameOf(ClassName())) == this) RegisterWarriorKreator(DicoNameOf(ClassName()), nullptr);
    TSuperXalObject::ReleaseResources();
}

// A key that was never filed and one cleared by ReleaseResources both come out as null.
TWarriorKreator* TWarriorKreator::FindKreatorByName(const std::string& name) {
    return dynamic_cast<TWarriorKreator*>(FindWarriorKreator(name));
}

// During a build the reference points into the state on Build's stack, so a step must copy the
// value to keep it longer. Its z changes once PlaceOnFloor has run.
const TD3DVector& TWarriorKreator::GetPosition() const { return FBuild ? FBuild->Position : kNoBuildPosition; }

TunitBalise* TWarriorKreator::Build(const TD3DVector& point, TPlancher* floor, TUnitID* id, bool mirror, TCamp* camp,
                                    TTypeWarrior* type) {
    TBuildState state;
    state.Position = point;
    state.Mirror = mirror;
    state.Type = type;
    state.Camp = camp;
    state.Floor = floor;
    // A step may start another build on this same factory. The enclosing state is saved here and
    // put back on both exits, otherwise FBuild would point at a stack frame that has ended.
    TBuildState* outer = FBuild;
    FBuild = &state;
    try {
        RunSteps(floor, id);
    } catch (...) {
        // What the failed attempt made goes, so that a retry files its identifier once and the
        // map shows one unit.
        if (TunitBalise* unit = state.Unit) {
            if (TUnitID* own = unit->GetUnitID()) {
                if (TUnitIdDatabase* db = GetUnitIdDatabase()) db->UnregisterAndFreeID(own);
                // The unit still holding this pointer means that the identifier was not detached
                // above, as happens when there is no database. It is then detached and freed here;
                // the test keeps one already taken care of from being freed twice.
                if (unit->GetUnitID() == own) {
                    unit->SetUnitID(nullptr);
                    XalFree(own);
                }
            }
            // A step may have killed the unit before the exception arrived, so it is killed only
            // if it is neither dying nor dead.
            if (!unit->IsDying() && !unit->IsXalDead()) unit->Kill();
        }
        // Restored after the clean-up, so whatever runs inside Kill still sees the failed build
        // through the getters.
        FBuild = outer;
        throw;
    }
    FBuild = outer;
    return state.Unit;
}

// Runs the steps on the state that Build has opened; FBuild must be set. An exception may leave
// from any step, and Build then undoes the unit.
void TWarriorKreator::RunSteps(TPlancher* floor, TUnitID* id) {
    TBuildState& b = *FBuild;
    b.Unit = CreateUnitObject(b.Type);
    // The base CreateUnitObject returns null, so a factory that does not override it stops here,
    // before there is a unit to undo.
    if (!b.Unit) throw EXalError("the factory " + ClassName() + " made no unit");
    // Mirror flag, factory and camp go in before the other steps because those may ask the unit
    // for them: CreateGridServices, for one, makes nothing for a unit without a camp.
    b.Unit->SetIsReseau(b.Mirror);
    b.Unit->SetKreator(this);
    b.Unit->SetCampField(b.Camp);
    // The caller's identifier is cloned and stays the caller's; the unit and the database work
    // with the copy. Without one, AssignUnitID decides whether the unit gets a new identifier.
    if (id) {
        auto* copy = static_cast<TUnitID*>(id->Clone());
        b.Unit->SetUnitID(copy);
        if (TUnitIdDatabase* db = GetUnitIdDatabase()) db->Register(copy, b.Unit);
    } else {
        AssignUnitID();
    }
    AssignCaseEvaluator();
    // Data comes before position, grids and visibility: the grid and visibility steps choose by
    // the characteristics set here, and both need the position object that CreatePosition makes.
    InitUnitData();
    CreatePosition();
    CreateGridServices();
    RegisterVisibility();
    CreateModel();
    // A mirror gets no path handler, is not announced and is not started. Announcing it would send
    // out one more creation for a unit that is already the copy of another.
    if (!b.Mirror) CreateWayPathHandler();
    CreateBrain();
    BuildGraphics();
    b.Unit->Reserved35();
    PlaceOnFloor();
    b.Unit->Reserved36();
    OnPlaced();
    // Sent after placement because the message reads position and heading back from the unit, with
    // the floor's altitude already applied.
    if (!b.Mirror) BroadcastCreation();
    ApplyHack();
    // A position that settled on another floor is brought back to the requested one.
    TMobilePosition* p = b.Unit->GetMobilePosition();
    // Setting the floor alone would leave the altitude of the other one. PlaceOnFloor reads the
    // floor from the position object, so it runs again and recomputes z; x and y of the build
    // position are still the requested ones.
    if (p && floor && p->GetPlancher() != floor) {
        p->SetPlancher(floor);
        PlaceOnFloor();
    }
    // Starting comes last, since it may wake the decider, which should find the unit complete and
    // in its final place.
    if (!b.Mirror) StartUnit();
}

// Does nothing outside a build or before CreatePosition has run. Visibility is updated after the
// move so that it works from the new point.
void TWarriorKreator::PlaceAt(const TD3DVector& point) {
    TMobilePosition* p = GetUnit() ? GetUnit()->GetMobilePosition() : nullptr;
    if (!p) return;
    p->SetPosition(point);
    p->UpdateVisibility();
}

void TWarriorKreator::PlaceOnFloor() {
    if (!FBuild || !FBuild->Unit) return;
    TMobilePosition* p = FBuild->Unit->GetMobilePosition();
    if (!p) return;
    // Only z is replaced. A request at (10, 20, 0) on a floor whose altitude there is 35 places
    // the unit at (10, 20, 35), and GetPosition gives that value from then on. With no floor the
    // requested z stands.
    if (TPlancher* f = p->GetPlancher()) FBuild->Position.z = f->GetAltitude(FBuild->Position);
    PlaceAt(FBuild->Position);
}

// Units that are not warriors get no decider. A mirror may receive one, but its behaviour is not
// switched on here; StartUnit tests that switch before waking a decider.
void TWarriorKreator::CreateBrain() {
    auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(GetUnit());
    TUnitBaliseIntelligenceDecideur* decider = warrior ? CreateDeciderForUnit(warrior, IsMirror()) : nullptr;
    if (decider && !IsMirror()) decider->SetBehaviourActive(true);
}

// Without a global hack object the step does nothing; CreateAllKreators makes one when none
// exists.
void TWarriorKreator::ApplyHack() {
    if (THackOnUB* hack = THackOnUB::Global()) hack->ApplyHack(GetUnit());
}

// ---------------------------------------------------------------------------------------------
// Generic

TunitBalise* TWarriorKreatorGeneric::CreateUnitObject(TTypeWarrior* type) {
    return TunitBalise::CreateFromType<TUnitBaliseGeneric>(type);
}

void TWarriorKreatorGeneric::CreatePosition() {
    TunitBalise* unit = GetUnit();
    TXalClassRef cls = FindRegisteredClass(PositionClassName());
    // A name registered for a class that is not a position falls back to the minimal one as well,
    // so CreateAt receives only position classes.
    if (!cls || !cls->InheritsFrom(TMobilePosition::StaticClass())) cls = TMobilePositionMinimal::StaticClass();
    unit->SetMobilePosition(TMobilePosition::CreateAt(cls, unit, GetPosition()));
}

// The flags decide the grids. A Detectable unit that is not Visualisable gets both the GW and the
// scanner grid; one that is Visualisable gets the scanner grid alone; one neither Detectable nor
// Blessable gets none.
void TWarriorKreatorGeneric::CreateGridServices() {
    TunitBalise* unit = GetUnit();
    TSoldatCarac* carac = KreatorSoldatCarac(unit);
    TMobilePosition* p = unit->GetMobilePosition();
    if (!p || !unit->GetCamp() || !carac || !(carac->Detectable || carac->Blessable)) return;
    if (!carac->Visualisable) TServiceGrid::CreateFor<TServiceGridGW>(p);
    TServiceGrid::CreateFor<TServiceGridScanner>(p);
}

// Only Visualisable units enter the scene's visibility. When no factory function is installed in
// the world context, the manager gets a box running from -500 to 500 on each axis, 1000 a side.
void TWarriorKreatorGeneric::RegisterVisibility() {
    TunitBalise* unit = GetUnit();
    TSoldatCarac* carac = KreatorSoldatCarac(unit);
    TMobilePosition* p = unit->GetMobilePosition();
    if (!p || !carac || !carac->Visualisable) return;
    // The main arena scene's manager for a position, as every minimal marker gets it.
    if (auto factory = WorldContext().SceneVisibilityManagerFactory) factory(p);
    else CreateSceneVisibilityManager(p, TOrientedBoundingBox::Create({-500, -500, -500}, {500, 500, 500}));
}

void TWarriorKreatorGeneric::InitUnitData() {
    TunitBalise* unit = GetUnit();
    // The default characteristics go in first, so a unit has some even without a type;
    // TWarriorKreator_Warrior replaces them afterwards with the type's own.
    if (auto* g = dynamic_cast<TUnitBaliseGeneric*>(unit)) g->SetSoldatCaracObject(DefaultSoldatCarac());
    auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(unit);
    TTypeWarrior* type = GetType();
    if (!warrior || !type || !type->AdditionalPropertyList) return;
    TNewList* own = warrior->EnsureAdditionalPropertyList();
    // The type's properties serve as prototypes. Each unit gets clones with itself as owner, so a
    // change on one unit reaches neither the type nor its other units. Entries of another class
    // are skipped.
    for (int i = 0; i < type->AdditionalPropertyList->GetCount(); ++i) {
        auto* proto = dynamic_cast<TAdditionalProperty*>(
            static_cast<TSuperXalObject*>(type->AdditionalPropertyList->GetItem(i)));
        if (!proto) continue;
        auto* copy = static_cast<TAdditionalProperty*>(proto->Clone());
        own->Add(copy);
        copy->SetOwner(unit);
    }
}

// Runs only when Build was given no identifier. Outside a network game, or without an identifier
// database, the unit simply stays without one.
void TWarriorKreatorGeneric::AssignUnitID() {
    const TEffectsImports& imports = EffectsImports();
    TUnitIdDatabase* db = GetUnitIdDatabase();
    if (!db || !imports.IsNetworkGame || !imports.IsNetworkGame()) return;
    if (TUnitID* id = db->NewUnitID()) {
        GetUnit()->SetUnitID(id);
        db->Register(id, GetUnit());
    }
}

// Announces the new unit to the peers in a network game; otherwise nothing is allocated. The hooks
// may be unset, so they are tested before the message is made.
void TWarriorKreatorGeneric::BroadcastCreation() {
    const TEffectsImports& imports = EffectsImports();
    if (!imports.IsNetworkGame || !imports.IsNetworkGame() || !imports.SendEffet) return;
    TunitBalise* unit = GetUnit();
    TD3DVector here, heading;
    unit->GetPosition(here);
    unit->GetOrientation(heading);
    TMobilePosition* p = unit->GetMobilePosition();
    auto* where = XalNew<TPositionFixe_CibleSelectionneur>();
    // The list owns the place it is given, so the message's release frees it.
    TConcreteXalPosition* place = TConcreteXalPosition::Create(here, p ? p->GetPlancher() : nullptr, heading);
    where->PositionList->Add(place);
    where->PositionList->AdoptItem(place);
    auto* create = XalNew<TEffetCreateUnit>();
    create->CibleParam = where;
    create->TypeWarriorToCreate = GetType();
    create->Camp = GetCamp();
    // The unit built from this message is a copy of the one here, so it must be built as a mirror,
    // which skips its own announcement.
    create->IsMirror = true;
    // The message takes a clone, so its identifier and the unit's can be released independently. A
    // unit without an identifier is announced without one.
    if (TUnitID* id = unit->GetUnitID()) create->UnitID = static_cast<TUnitID*>(id->Clone());
    imports.SendEffet(create, unit->GetUnitID(), true);
}

void TWarriorKreatorGeneric::BuildGraphics() {
    TunitBalise* unit = GetUnit();
    TTypeWarrior* type = GetType();
    auto* generic = dynamic_cast<TUnitBaliseGeneric*>(unit);
    // Fight rules do not depend on the type, so they are made before the test that ends this step
    // for a unit without one.
    if (generic) CreateFightRules();
    if (!type) return;
    if (auto* graphics = dynamic_cast<TGraphicDescriptor*>(type->GraphicDescriptor)) {
        // Graphics attach to the mobile that a generic unit shows, which need not be its position;
        // other units use the position itself. With neither, no graphics are built.
        TMobile* on = generic ? generic->GetShownMobile() : unit->GetMobilePosition();
        if (on) graphics->BuildOnUnitMobile(on);
    }
    auto* look = dynamic_cast<TInterfaceDescriptor*>(type->InterfaceDescriptor);
    if (look && look->MinimapDescriptor)
        if (TMinimapManager* minimap = TMinimapManager::GetGlobal())
            minimap->AddUnit(unit, look->MinimapDescriptor->MinimapCalqueLevel);
}

void TWarriorKreatorGeneric::CreateFightRules() {
    // The leading :: selects the free function. Without it the name would find this method, which
    // takes no argument, and the call would not compile.
    if (auto* unit = dynamic_cast<TUnitBaliseGeneric*>(GetUnit())) unit->SetFightRules(::CreateFightRules(unit));
}

TSuperXalObject* TWarriorKreatorGeneric::GraphicCaracForModel() const {
    TTypeWarrior* type = GetType();
    auto* graphics = type ? dynamic_cast<TGraphicDescriptor*>(type->GraphicDescriptor) : nullptr;
    if (graphics && graphics->GraphicCarac) return graphics->GraphicCarac;
    SendDebugMessage("Unit factory : the type [" + (type ? GetQDLName(type) : std::string()) +
                     "] has no GraphicDescriptor with a GraphicCarac, its unit gets no model");
    return nullptr;
}

// Wakes a warrior only if its type has a HierarchyDescriptor and CreateBrain left it a decider
// with active behaviour. Orders and scanner lists gathered during the build are dropped before
// WakeUp, so the first decision does not start from leftovers.
void TWarriorKreatorGeneric::StartUnit() {
    auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(GetUnit());
    TTypeWarrior* type = GetType();
    if (!warrior || !type || !type->HierarchyDescriptor) return;
    auto* decider = dynamic_cast<IIUnitDecider*>(warrior->GetDecider());
    if (!decider || !decider->IsBehaviourActive()) return;
    warrior->ResetOrderInterfaceParam();
    if (TFacadeEnnemyScanner* scanner = warrior->GetFacadeEnnemyScanner()) scanner->ClearLists();
    decider->WakeUp();
}

// ---------------------------------------------------------------------------------------------
// Warriors

TunitBalise* TWarriorKreatorWarrior::CreateUnitObject(TTypeWarrior* type) {
    return TUnitBaliseWarrior::CreateFromType<TUnitBaliseWarrior>(type);
}

void TWarriorKreatorWarrior::CreateWayPathHandler() {
    auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(GetUnit());
    // The movement descriptor is set by TWarriorKreator_Warrior::InitUnitData, so that step has to
    // come first. A warrior without one gets no path handler.
    if (warrior && warrior->GetMouvementDescriptor()) warrior->SetWayPathHandler(XalNew<TWayPathHandler>(warrior));
}

void TWarriorKreator_Warrior::AssignCaseEvaluator() {
    auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(GetUnit());
    TTypeWarrior* type = GetType();
    if (warrior && type && type->PathControlerCaseEvaluator) warrior->SetCaseEvaluator(type->PathControlerCaseEvaluator);
}

void TWarriorKreator_Warrior::InitUnitData() {
    // The inherited step must run first: it sets the default characteristics, which would
    // otherwise overwrite the type's.
    TWarriorKreatorWarrior::InitUnitData();
    auto* warrior = dynamic_cast<TUnitBaliseWarrior*>(GetUnit());
    TTypeWarrior* type = GetType();
    if (!warrior || !type) return;
    warrior->SetUnitIACategory(type->UnitIACategory);
    // A type without characteristics keeps the default ones.
    if (type->SoldatCarac) warrior->SetSoldatCaracObject(type->SoldatCarac);
    // Unlike the characteristics, the movement descriptor is passed on even when null, and
    // CreateWayPathHandler then makes no handler.
    warrior->SetMouvementDescriptorObject(type->MouvementDescriptor);
}

TunitBalise* TWarriorKreatorMarine::CreateUnitObject(TTypeWarrior* type) {
    return TUnitBaliseWarrior::CreateFromType<TMarine>(type);
}

void TWarriorKreatorMarine::InitUnitData() {
    TWarriorKreator_Warrior::InitUnitData();
    TTypeWarrior* type = GetType();
    TQDLDatabase* db = TQDLDatabase::Global();
    // Mirrors are never named, so the name keeps designating a unit built here.
    if (IsMirror() || !type || !type->AddInDatabase || !db) return;
    if (GetQDLName(type).empty()) return;
    // The name designates the last unit built of the type; the selectors find it by the same one.
    const std::string name = TLastCreatedUnitOfTypeWarrior_CibleSelectionneur::DatabaseName(type);
    // A name designates one object, so the earlier unit's entry goes first: after two units of a
    // type, the name leads to the second. The unit can be found from here on, although its
    // position is created by a later step.
    if (db->FindObject(name)) db->RemoveName(name);
    db->AddObject(name, GetUnit());
}

void TWarriorKreatorMarine::CreateModel() { CreateWarriorAnimatedModel(GetUnit(), GraphicCaracForModel()); }

// The movement descriptor decides: when it calls for an inclined position that class is used, and
// an empty answer, also possible for a null type, gives the ordinary one.
std::string TWarriorKreatorMarine::PositionClassName() const {
    TTypeWarrior* type = GetType();
    const std::string inclined = InclinedPositionClassName(type ? type->MouvementDescriptor : nullptr);
    return inclined.empty() ? "TMobilePositionGenericFOW" : inclined;
}

TunitBalise* TWarriorKreatorNewBatiment::CreateUnitObject(TTypeWarrior* type) {
    return TUnitBaliseWarrior::CreateFromType<TNewBatiment>(type);
}

void TWarriorKreatorNewBatiment::CreateModel() { CreateBuildingAnimatedModel(GetUnit(), GraphicCaracForModel()); }

TunitBalise* TWarriorKreatorAscenseur::CreateUnitObject(TTypeWarrior* type) {
    return TunitBalise::CreateFromType<TAscenseur>(type);
}

void TWarriorKreatorAscenseur::CreateModel() {
    if (auto* lift = dynamic_cast<TAscenseur*>(GetUnit())) lift->SetAnimStateMachine(CreateAscenseurAnimStateMachine(lift));
}

void TWarriorKreatorUnitBaliseCamp::InitUnitData() {
    TWarriorKreatorWarrior::InitUnitData();
    TunitBalise* unit = GetUnit();
    // The camp may be null or lack a TCamp2, in which case only the link is skipped; the keep flag
    // is set regardless.
    if (TCamp2* link = Camp2Of(GetCamp())) link->SetUnitBaliseCamp(unit);
    unit->SetKeep(true);
}

// The waypoint class is looked up by name when the unit is built, so it need not be known here. If
// it is not registered, a plain generic unit is made without a message.
TunitBalise* TWarriorKreatorUnitBaliseWayPoint::CreateUnitObject(TTypeWarrior* type) {
    if (TXalClassRef cls = KreatorUnitClass("TUnitBaliseWayPoint")) return TunitBalise::CreateFromTypeClass(cls, type);
    return TunitBalise::CreateFromType<TUnitBaliseGeneric>(type);
}

// ---------------------------------------------------------------------------------------------
// Markers

TunitBalise* TWarriorKreatorVignette::CreateUnitObject(TTypeWarrior* type) {
    if (TXalClassRef cls = KreatorUnitClass(UnitClassName())) return TunitBalise::CreateFromTypeClass(cls, type);
    SendDebugMessage(std::string("Unit factory : no marker class ") + UnitClassName() + ", a generic marker stands in");
    return TunitBalise::CreateFromType<TUnitBaliseGeneric>(type);
}

void TWarriorKreatorVignette::InitUnitData() {
    TWarriorKreatorGeneric::InitUnitData();
    // The marker's type to create is the marker class's own field (set there once it exists).
}

// Makes no model. It only hides the mobile of a mirror marker, and relies on CreatePosition having
// run before.
void TWarriorKreatorVignette::CreateModel() {
    if (!IsMirror()) return;
    auto* generic = dynamic_cast<TUnitBaliseGeneric*>(GetUnit());
    if (TMobile* shown = generic ? generic->GetShownMobile() : nullptr) shown->SetHidden(true);
}

// ---------------------------------------------------------------------------------------------

void CreateAllKreators() {
    TUnitsContext& c = UnitsContext();
    if (!THackOnUB::Global()) XalNew<TCommonHackOnUB>();
    // The first slot tells whether the whole set exists, so a second call makes no duplicates that
    // would take over the dictionary keys. TWarriorKreator and TWarriorKreator_Warrior serve only
    // as bases and have no instance in the list.
    if (!c.Kreators[0]) {
        TWarriorKreator* made[] = {
            XalNew<TWarriorKreatorMarine>(),
            XalNew<TWarriorKreator_UnitBaliseDecorsASE>(),
            XalNew<TWarriorKreatorVignette>(),
            XalNew<TWarriorKreatorVignetteCreationUnit>(),
            XalNew<TWarriorKreatorVignetteWayPoint>(),
            XalNew<TWarriorKreatorVignetteCameraWayPoint>(),
            XalNew<TWarriorKreatorVignetteGroup>(),
            XalNew<TWarriorKreatorVignetteEffet>(),
            XalNew<TWarriorKreatorVignetteRepere>(),
            XalNew<TWarriorKreatorVignetteIncludeQDL>(),
            XalNew<TWarriorKreatorGeneric>(),
            XalNew<TWarriorKreatorWarrior>(),
            XalNew<TWarriorKreatorNewBatiment>(),
            XalNew<TWarriorKreatorAscenseur>(),
            XalNew<TWarriorKreatorUnitBaliseWayPoint>(),
            XalNew<TWarriorKreatorUnitBaliseCamp>(),
        };
        int i = 0;
        // The slots are filled in list order with no bound check, so Kreators needs at least as
        // many slots as the list has entries, now 16.
        for (TWarriorKreator* k : made) c.Kreators[i++] = k;
    }
    TQDLDatabase* db = TQDLDatabase::Global();
    for (TWarriorKreator* k : c.Kreators) {
        if (!k) continue;
        // "TWarriorKreatorMarine" is named "WarriorKreator/WarriorKreatorMarine".
        const std::string name = "WarriorKreator/" + k->ClassName().substr(1);
        // Skipped only when the current database already gives this very factory for the name.
        // After a change of database the names are therefore filed again, for the same instances.
        if (!db || db->FindObject(name) != k) XalRegisterInQDLDatabase(k, name);
    }
}
