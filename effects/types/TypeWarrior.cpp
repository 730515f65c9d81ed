/*
 * Publishes the data keys of a unit type and of the descriptors it refers to, checks what was
 * loaded, and builds units from the finished type. Fields are bound to key names in
 * BindProperties; once an object is loaded, XalLoaded reports bad values in a box and in a few
 * cases replaces them. TTypeWarrior ties the descriptors together: it fills in its defaults, joins
 * the type list shared through EffectsContext, and leaves that list again in ReleaseResources.
 * Units come from the factory held in WarriorKreator, which CreateUnit and CreateReseauUnit both
 * reach through Build.
 */
#include "effects/types/TypeWarrior.h"

#include <cmath>

#include "app/tasks/TaskControler.h"
#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/types/UnitTypeHelpers.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalTypeInfo.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLDatabase.h"
#include "world/path/PathControlerCase.h"
#include "world/units/Camp.h"

namespace {
// The load checks: an error box, and loading goes on.
void ShowTypeCheck(const std::string& text, bool yesButton = false) {
    platform::ShowDialog(platform::TDialogIcon::Error,
                         yesButton ? platform::TDialogButtons::YesNo : platform::TDialogButtons::Ok, "", text);
}
// A missing list holds nothing and a null object is in no list, so a type without an AI category
// gets false from every scanner test.
bool ListHolds(const TNewList* list, const TSuperXalObject* o) { return list && o && list->IndexOf(o) >= 0; }
}  // namespace

// ---- AI category ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TUnitIACategory)
void TUnitIACategory::BindProperties(TPropertyBinder<TUnitIACategory>& b) {
    b.prop("StringName", &TUnitIACategory::StringName);
}

// ---- movement ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMouvementDescriptor)
void TMouvementDescriptor::BindProperties(TPropertyBinder<TMouvementDescriptor>& b) {
    // The key is a speed per second but the field behind it is per turn, so reading and writing go
    // through the accessors. At 20 turns per second, a key of 40 is stored as Mouvement = 2. The
    // conversion uses the turn rate of the moment, so a rate changed later changes the speed per
    // second that is read back.
    b.prop("MouvementParSeconde", &TMouvementDescriptor::GetMouvementParSeconde,
           &TMouvementDescriptor::SetMouvementParSeconde);
    b.prop("TempsEnSecondePourDemiTour", &TMouvementDescriptor::TempsEnSecondePourDemiTour);
    b.prop("RotationEnMouvement", &TMouvementDescriptor::RotationEnMouvement);
    b.prop("FinDeRotationEnMouvement", &TMouvementDescriptor::FinDeRotationEnMouvement);
    b.prop("InclinaisonAvecLeSol", &TMouvementDescriptor::InclinaisonAvecLeSol);
    b.prop("InclinaisonAvecLaVitesse", &TMouvementDescriptor::InclinaisonAvecLaVitesse);
    b.prop("ToujoursVolant", &TMouvementDescriptor::ToujoursVolant);
    b.prop("AltitudeSurPlancherEnVol", &TMouvementDescriptor::AltitudeSurPlancherEnVol);
    b.prop("DistanceAnticipationPlancherEnCase", &TMouvementDescriptor::DistanceAnticipationPlancherEnCase);
    b.prop("VitesseVerticale", &TMouvementDescriptor::VitesseVerticale);
}

TMouvementDescriptor* TMouvementDescriptor::Create() {
    auto* d = XalNew<TMouvementDescriptor>();
    // Set directly rather than through SetMouvementParSeconde, so the speed is one per turn
    // whatever the turn rate is.
    d->Mouvement = 1.0f;
    return d;
}

int32_t TMouvementDescriptor::TurnsPerSecond() {
    const TTaskControler* controller = TTaskControler::Global();
    const int32_t turns = controller ? controller->GetTurnsPerSecond() : 20;
    // Never below 1, because SetMouvementParSeconde divides by this value.
    return turns > 0 ? turns : 1;
}

// Negative values and contradictory flags are only reported: they stay as loaded after the box is
// closed. The one value changed here is a vertical speed of zero.
void TMouvementDescriptor::XalLoaded() {
    TSuperXalObject::XalLoaded();
    const std::string cls = ClassName();
    if (Mouvement < 0) ShowTypeCheck("Il faut MouvementDescriptor.Mouvement >= 0 !");
    if (TempsEnSecondePourDemiTour < 0) ShowTypeCheck("Il faut MouvementDescriptor.TempsEnSecondePourDemiTour >= 0 !");
    // The unit can lean with the ground or with its speed, but the two are not meant to be
    // combined.
    if (InclinaisonAvecLeSol && InclinaisonAvecLaVitesse)
        ShowTypeCheck("Il faut (InclinaisonAvecLeSol = false) ou (InclinaisonAvecLaVitesse = false) dans " + cls);
    if (FinDeRotationEnMouvement && RotationEnMouvement)
        ShowTypeCheck("Il est inutile d'avoir FinDeRotationEnMouvement = true et RotationEnMouvement = true dans " + cls);
    if (AltitudeSurPlancherEnVol < 0) ShowTypeCheck("Il fait AltitudeSurPlancherEnVol >= 0 dans " + cls);
    if (DistanceAnticipationPlancherEnCase < 0) ShowTypeCheck("Il fait DistanceAnticipationPlancherEnCase >= 0 dans " + cls);
    if (VitesseVerticale < 0) ShowTypeCheck("Il fait VitesseVerticale > 0 dans " + cls);
    // Zero, which is also the value when the key is absent, asks for a default: three tenths of
    // the horizontal speed per second. With Mouvement = 2 at 20 turns per second that is 0.3 * 40
    // = 12. A descriptor at rest gets 1, so the vertical speed does not stay at zero. Mouvement
    // must already be loaded at this point.
    if (VitesseVerticale == 0) {
        const float perSecond = GetMouvementParSeconde();
        VitesseVerticale = perSecond != 0 ? 0.3f * perSecond : 1.0f;
    }
}

// ---- death ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMortDescriptorComponent)
void TMortDescriptorComponent::BindProperties(TPropertyBinder<TMortDescriptorComponent>& b) {
    b.prop("EffetMort", &TMortDescriptorComponent::EffetMort);
    b.prop("EffetAvantMort", &TMortDescriptorComponent::EffetAvantMort);
    b.prop("EffetOnKiller", &TMortDescriptorComponent::EffetOnKiller);
    b.prop("EffetPetitImpact", &TMortDescriptorComponent::EffetPetitImpact);
    b.prop("EffetMoyenImpact", &TMortDescriptorComponent::EffetMoyenImpact);
    b.prop("EffetGrandImpact", &TMortDescriptorComponent::EffetGrandImpact);
    b.prop("EffetOnOrder", &TMortDescriptorComponent::EffetOnOrder);
    b.prop("EffetOnSelect", &TMortDescriptorComponent::EffetOnSelect);
    b.prop("EffetEnchantement", &TMortDescriptorComponent::EffetEnchantement);
    b.prop("SeuilDegatMoyenImpact", &TMortDescriptorComponent::SeuilDegatMoyenImpact);
    b.prop("SeuilDegatGrandImpact", &TMortDescriptorComponent::SeuilDegatGrandImpact);
    b.prop("PrioriteEffetOnOrder", &TMortDescriptorComponent::PrioriteEffetOnOrder);
}
void TMortDescriptorComponent::ReleaseResources() {
    // The properties of this class are released before the base class does its own part; the other
    // ReleaseResources methods here keep the same order.
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}
// The thresholds are inclusive lower bounds, tested from the smallest up. With 10 for medium and
// 50 for large, damage 9 gives the small effect, 10 the medium one and 50 the large one. With both
// thresholds left at 0, any damage of 0 or more gives the large effect. The medium effect can only
// be chosen when its threshold is below the large one. The effect returned may be null.
TEffetDescriptor* TMortDescriptorComponent::GetImpactEffet(float damage) const {
    if (damage < SeuilDegatMoyenImpact) return EffetPetitImpact;
    if (damage < SeuilDegatGrandImpact) return EffetMoyenImpact;
    return EffetGrandImpact;
}
void TMortDescriptorComponent::EnumerateRessources(TNewList* list) {
    // A new effect field must be added to this list as well as to BindProperties, or its resources
    // are not enumerated. An effect used under two keys is passed on twice.
    for (TEffetDescriptor* e : {EffetMort, EffetAvantMort, EffetOnKiller, EffetPetitImpact, EffetMoyenImpact,
                                EffetGrandImpact, EffetOnOrder, EffetOnSelect, EffetEnchantement})
        if (e) EnumRessources(e, list);
}

// ---- hierarchy ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(THierarchyDescriptor)
void THierarchyDescriptor::BindProperties(TPropertyBinder<THierarchyDescriptor>& b) {
    b.prop("NbUnitEnFormation", &THierarchyDescriptor::NbUnitEnFormation);
    b.prop("EncombrementEnFormation", &THierarchyDescriptor::EncombrementEnFormation);
}
void THierarchyDescriptor::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // Only 1 to 23 are kept. Anything else, including the 0 of an absent key, becomes 24 without a
    // message: 12 stays 12, while 0, -3 and 30 all become 24.
    if (NbUnitEnFormation < 1 || NbUnitEnFormation > 23) NbUnitEnFormation = 24;
    // The field starts at 0, so a descriptor that leaves this key out is reported too. The
    // replacement, 1, is the value GetEncombrementEnFormation gives for a type with no hierarchy
    // descriptor.
    if (EncombrementEnFormation != 1 && EncombrementEnFormation != 24) {
        ShowTypeCheck("Il faut EncombrementEnFormation = 1 ou 24 dans " + ClassName());
        EncombrementEnFormation = 1;
    }
}

// ---- scanner ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TScannerAnalysor)
void TScannerAnalysor::BindProperties(TPropertyBinder<TScannerAnalysor>& b) {
    // The analysor owns the list but only refers to the categories in it. They are shared with the
    // unit types, which point to the same objects, so they must outlive this list.
    b.prop("UnitIACategoryPreferentielleList", &TScannerAnalysor::UnitIACategoryPreferentielleList)
        .owned()
        .items(TXalItemOwnership::Refers);
    b.prop("UnitIACategoryMoyenneList", &TScannerAnalysor::UnitIACategoryMoyenneList)
        .owned()
        .items(TXalItemOwnership::Refers);
    b.prop("UnitIACategoryAEviterList", &TScannerAnalysor::UnitIACategoryAEviterList)
        .owned()
        .items(TXalItemOwnership::Refers);
}
void TScannerAnalysor::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}
// The three tests are independent and nothing keeps a category out of two lists at once. A caller
// that needs one answer has to choose the order in which it asks.
bool TScannerAnalysor::IsPreferentielle(const TUnitIACategory* c) const {
    return ListHolds(UnitIACategoryPreferentielleList, c);
}
bool TScannerAnalysor::IsMoyenne(const TUnitIACategory* c) const { return ListHolds(UnitIACategoryMoyenneList, c); }
bool TScannerAnalysor::IsAEviter(const TUnitIACategory* c) const { return ListHolds(UnitIACategoryAEviterList, c); }

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TScannerDescriptor)
void TScannerDescriptor::BindProperties(TPropertyBinder<TScannerDescriptor>& b) {
    b.prop("AltitudeDeVision", &TScannerDescriptor::AltitudeDeVision);
    b.prop("DistanceDeVisionFOW", &TScannerDescriptor::DistanceDeVisionFOW);
    b.prop("DistanceDeVisionReaction", &TScannerDescriptor::DistanceDeVisionReaction);
    b.prop("TirDirect", &TScannerDescriptor::TirDirect);
    // Bound without owned(): the analysor is referred to, so several scanners can name the same
    // one.
    b.prop("ScannerAnalysor", &TScannerDescriptor::ScannerAnalysor);
    b.prop("Paranoiaque", &TScannerDescriptor::Paranoiaque);
}
void TScannerDescriptor::XalLoaded() {
    TSuperXalObject::XalLoaded();
    const std::string cls = ClassName();
    // These checks report and change nothing, so code that reads the distances can still meet a
    // negative or inconsistent value.
    if (AltitudeDeVision < 0) ShowTypeCheck("Il faut AltitudeDeVision >= 0 dans " + cls, true);
    if (DistanceDeVisionReaction < 0) ShowTypeCheck("Il faut DistanceDeVisionReaction >= 0 dans " + cls, true);
    // The unit must see at least as far as it reacts. Equal distances pass: 400 and 400 are
    // accepted, while a sight of 300 with a reaction of 400 is reported.
    if (DistanceDeVisionFOW < DistanceDeVisionReaction)
        ShowTypeCheck("Il faut DistanceDeVisionFOW >= DistanceDeVisionReaction dans " + cls, true);
}
void TScannerDescriptor::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

// ---- use of other types ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TUtilisationDescriptor)
void TUtilisationDescriptor::BindProperties(TPropertyBinder<TUtilisationDescriptor>& b) {
    // The list belongs to the descriptor, but the types in it are only referred to; releasing the
    // descriptor must leave them alive.
    b.prop("TypeWarriorUtiliseList", &TUtilisationDescriptor::TypeWarriorUtiliseList)
        .owned()
        .items(TXalItemOwnership::Refers);
}
void TUtilisationDescriptor::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}
bool TUtilisationDescriptor::IsUtilisable(const TTypeWarrior* type) const {
    // False when no list was loaded: a descriptor without the key allows no type at all.
    return ListHolds(TypeWarriorUtiliseList, type);
}

// ---- AI ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TIAMicroDescriptor)
void TIAMicroDescriptor::BindProperties(TPropertyBinder<TIAMicroDescriptor>& b) {
    b.prop("DecisionDescriptor", &TIAMicroDescriptor::DecisionDescriptor);
}
void TIAMicroDescriptor::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

// ---- boxes ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBasicBoundingBoxDescriptor)
void TBasicBoundingBoxDescriptor::BindProperties(TPropertyBinder<TBasicBoundingBoxDescriptor>& b) {
    // Keys left out stay at 0, so a box with none of them is a single point at the origin.
    b.prop("BoundingBoxMinX", &TBasicBoundingBoxDescriptor::BoundingBoxMinX);
    b.prop("BoundingBoxMinY", &TBasicBoundingBoxDescriptor::BoundingBoxMinY);
    b.prop("BoundingBoxMinZ", &TBasicBoundingBoxDescriptor::BoundingBoxMinZ);
    b.prop("BoundingBoxMaxX", &TBasicBoundingBoxDescriptor::BoundingBoxMaxX);
    b.prop("BoundingBoxMaxY", &TBasicBoundingBoxDescriptor::BoundingBoxMaxY);
    b.prop("BoundingBoxMaxZ", &TBasicBoundingBoxDescriptor::BoundingBoxMaxZ);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBasicBoundingBoxDescriptorForVisibility)
void TBasicBoundingBoxDescriptorForVisibility::BindProperties(
    TPropertyBinder<TBasicBoundingBoxDescriptorForVisibility>& b) {
    // Only the added key is bound here; the six bounds are bound by the base class.
    b.prop("DoNotUsePreciseFrustumTests", &TBasicBoundingBoxDescriptorForVisibility::DoNotUsePreciseFrustumTests);
}

// ---- minimap ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMinimapDescriptor)
void TMinimapDescriptor::BindProperties(TPropertyBinder<TMinimapDescriptor>& b) {
    b.prop("UseSpecifiedMinimapColor", &TMinimapDescriptor::UseSpecifiedMinimapColor);
    b.prop("MinimapSize", &TMinimapDescriptor::MinimapSize);
    b.prop("MinimapTextureCursor", &TMinimapDescriptor::MinimapTextureCursor);
    b.prop("ToujoursVisibleSurMinimap", &TMinimapDescriptor::ToujoursVisibleSurMinimap);
    b.prop("MinimapCalqueLevel", &TMinimapDescriptor::MinimapCalqueLevel);
}
void TMinimapDescriptor::RegisterQDLTypeInfo(TXalClassRef) {
    // The colour is declared as type information with its own kind, D3DColor, apart from the keys
    // in BindProperties. Renaming or moving the field means changing this entry.
    TXalTypeInfoBuilder<TMinimapDescriptor>().field("MinimapColor", TXalExtraKind::D3DColor,
                                                    &TMinimapDescriptor::MinimapColor);
}
void TMinimapDescriptor::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // Only an exact zero is reported: a negative size passes.
    if (MinimapSize == 0) ShowTypeCheck(GetQDLName(this) + " de type [" + ClassName() + "]. MinimapSize <= 0");
}

// ---- editor markers and placement ----
XAL_IMPLEMENT_CLASS(TScriptDefinition)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TVignetteDescriptor)
void TVignetteDescriptor::BindProperties(TPropertyBinder<TVignetteDescriptor>& b) {
    b.prop("Description", &TVignetteDescriptor::Description);
    b.prop("Icone", &TVignetteDescriptor::Icone);
    b.prop("TypeWarriorToCreate", &TVignetteDescriptor::TypeWarriorToCreate);
    b.prop("FlatOnLand", &TVignetteDescriptor::FlatOnLand);
    // A marker created in the editor joins this camp; when it is null,
    // TTypeWarriorVignette::CreateEditable takes the local player's.
    b.prop("Camp", &TVignetteDescriptor::Camp);
}
void TVignetteDescriptor::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TVignetteDescriptorAction)
void TVignetteDescriptorAction::BindProperties(TPropertyBinder<TVignetteDescriptorAction>& b) {
    b.prop("Action", &TVignetteDescriptorAction::Action);
}
void TVignetteDescriptorAction::ReleaseResources() {
    // Handles the properties of this class first; the parent's ReleaseResources then does the same
    // with its own StaticClass, so both levels are covered.
    XalReleaseOwnedProperties(this, StaticClass());
    TVignetteDescriptor::ReleaseResources();
}

XAL_IMPLEMENT_CLASS(TPlacementCarac)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPlacementDescriptor)
void TPlacementDescriptor::BindProperties(TPropertyBinder<TPlacementDescriptor>& b) {
    b.prop("PlacementCarac", &TPlacementDescriptor::PlacementCarac);
}
void TPlacementDescriptor::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

// ---- the type ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTypeWarrior)
void TTypeWarrior::BindProperties(TPropertyBinder<TTypeWarrior>& b) {
    b.prop("NomEnFrancais", &TTypeWarrior::NomEnFrancais);
    // The shown name; when it is empty, XalLoaded copies NomEnFrancais into it.
    b.prop("LangueNom", &TTypeWarrior::LangueNom);
    b.prop("UnitIACategory", &TTypeWarrior::UnitIACategory);
    // The one single object here that is marked owned; the descriptors around it are plain
    // references.
    b.prop("SoldatCarac", &TTypeWarrior::SoldatCarac).owned();
    b.prop("MouvementDescriptor", &TTypeWarrior::MouvementDescriptor);
    b.prop("MortDescriptorComponent", &TTypeWarrior::MortDescriptorComponent);
    b.prop("GraphicDescriptor", &TTypeWarrior::GraphicDescriptor);
    b.prop("InterfaceDescriptor", &TTypeWarrior::InterfaceDescriptor);
    // Any object can be stored under this key. Whether it can build units is found out by the cast
    // in Build.
    b.prop("WarriorKreator", &TTypeWarrior::WarriorKreator);
    b.prop("UBSauvegardor", &TTypeWarrior::UBSauvegardor);
    b.prop("HierarchyDescriptor", &TTypeWarrior::HierarchyDescriptor);
    b.prop("VignetteDescriptor", &TTypeWarrior::VignetteDescriptor);
    b.prop("PlacementDescriptor", &TTypeWarrior::PlacementDescriptor);
    b.prop("ScannerDescriptor", &TTypeWarrior::ScannerDescriptor);
    b.prop("UtilisationDescriptor", &TTypeWarrior::UtilisationDescriptor);
    b.prop("IAMicroDescriptor", &TTypeWarrior::IAMicroDescriptor);
    b.prop("PathControlerCaseEvaluator", &TTypeWarrior::PathControlerCaseEvaluator);
    b.prop("Categorie", &TTypeWarrior::Categorie);
    b.prop("Classement", &TTypeWarrior::Classement);
    // Unlike the lists of categories and types above, this one owns its items as well as itself,
    // because the prototypes belong to this type alone.
    b.prop("AdditionalPropertyList", &TTypeWarrior::AdditionalPropertyList).owned().items(TXalItemOwnership::Owns);
    b.prop("AddInDatabase", &TTypeWarrior::AddInDatabase);
}

// The order matters: the category and the shown name get their defaults before the type joins the
// shared list and goes to the after-load helper, so both receive a completed type.
void TTypeWarrior::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // The cast gives null when there is no graphic descriptor or when it lacks this interface; the
    // binding is then skipped.
    if (auto* graphics = dynamic_cast<IITypeWarriorGraphics*>(GraphicDescriptor)) graphics->SetTypeWarrior(this);
    // A type that names no category gets the neutral one from the database. The field stays null
    // when there is no database, when the object is not found or when it is of another class, so
    // readers must still expect null.
    if (!UnitIACategory)
        if (TQDLDatabase* db = TQDLDatabase::Global())
            UnitIACategory = dynamic_cast<TUnitIACategory*>(db->FindObject("TypeWarrior/UnitIACategoryNeutre"));
    if (LangueNom.empty()) LangueNom = NomEnFrancais;
    // One entry is added per call and ReleaseResources takes out one, so this method must run once
    // for each type.
    if (TNewList* types = EffectsContext().UnitTypes.TypeWarriorList) types->Add(this);
    // The loader has no per-object hook: the type hands itself to the after-load helper.
    if (THelperTypeWarriorAfterXalLoad* helper = THelperTypeWarriorAfterXalLoad::Global()) helper->AfterXalLoad(this);
}

void TTypeWarrior::ReleaseResources() {
    // The type leaves the shared list before anything of it is released, so that the list does not
    // keep a pointer to a dead type. The index is tested because a type that never finished
    // loading is not in the list.
    if (TNewList* types = EffectsContext().UnitTypes.TypeWarriorList) {
        const int i = types->IndexOf(this);
        if (i >= 0) types->Delete(i);
    }
    // Descriptors named in the database stay the database's.
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

// The common path of both creation methods. The factory receives the type itself as its last
// argument, so one factory can serve several types. The result is null when WarriorKreator is
// unset or does not implement IIWarriorKreator.
TunitBalise* TTypeWarrior::Build(const TD3DVector& point, TPlancher* floor, TUnitID* id, bool mirror, TCamp* camp) {
    auto* kreator = dynamic_cast<IIWarriorKreator*>(WarriorKreator);
    return kreator ? kreator->Build(point, floor, id, mirror, camp, this) : nullptr;
}

TunitBalise* TTypeWarrior::CreateUnit(const TD3DVector& point, TPlancher* floor, TUnitID* id, TCamp* camp) {
    // Only an exception leads to the second attempt. A null result is returned at once, so a type
    // without a factory is not tried twice. The second call runs inside the handler, where nothing
    // catches what it throws.
    try {
        return Build(point, floor, id, false, camp);
    } catch (...) {
        // One more attempt with the same arguments; its failure is the caller's.
        return Build(point, floor, id, false, camp);
    }
}

TunitBalise* TTypeWarrior::CreateReseauUnit(const TD3DVector& point, TPlancher* floor, TUnitID* id, TCamp* camp) {
    // The true is the mirror flag, the one argument that differs from CreateUnit. An exception
    // goes straight to the caller.
    return Build(point, floor, id, true, camp);
}

int32_t TTypeWarrior::GetEncombrementEnFormation() const {
    return HierarchyDescriptor ? HierarchyDescriptor->EncombrementEnFormation : 1;
}

void TTypeWarrior::EnumerateRessources(TNewList* list) {
    EnumRessourcesIfAny(GraphicDescriptor, list);
    // The death component is called directly because its class is known here; the graphic and
    // interface descriptors are held as plain objects and go through the helper, which is also
    // given null ones.
    if (MortDescriptorComponent) MortDescriptorComponent->EnumerateRessources(list);
    EnumRessourcesIfAny(InterfaceDescriptor, list);
}

XAL_IMPLEMENT_CLASS(TTypeWarriorVignette)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTypeWarriorDecors)
void TTypeWarriorDecors::BindProperties(TPropertyBinder<TTypeWarriorDecors>& b) {
    // For decors the flag sits on the type itself; for markers it is a key of TVignetteDescriptor.
    b.prop("FlatOnLand", &TTypeWarriorDecors::FlatOnLand);
}
