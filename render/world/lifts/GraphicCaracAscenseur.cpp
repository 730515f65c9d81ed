/*
 * Builds a platform floor on a building and the lifts that lead up to it, from properties loaded
 * with the look. BuildOnMobile drives the work: it finds or makes the son, creates the platform,
 * builds the first lift, registers and names the platform, then lets BuildMoreAscenseurs add
 * others. Both looks hand their properties to the shared BuildAscenseur as a TAscenseurSettings,
 * so the double look only supplies a second set. The second lift finds the platform again by name,
 * which ties it to the order of steps in BuildOnMobile. A lift that cannot be made is skipped and
 * the platform remains.
 */
#include "render/world/lifts/GraphicCaracAscenseur.h"

#include <cstdio>

#include "effects/lifts/PassageForAscenseur.h"
#include "effects/types/UnitTypeHelpers.h"
#include "foundation/math/NewD3DVectorList.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "world/entries/EntreeDescriptor.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherDescriptor.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracAscenseurAndPlancher)
void TGraphicCaracAscenseurAndPlancher::BindProperties(TPropertyBinder<TGraphicCaracAscenseurAndPlancher>& b) {
    using C = TGraphicCaracAscenseurAndPlancher;
    // The properties marked owned are the ones ReleaseResources frees through
    // XalReleaseOwnedProperties; a new owned pointer needs the mark here as well as its line in
    // EnumerateRessources.
    b.prop("PlancherDescriptor", &C::PlancherDescriptor).owned();
    b.prop("Entree", &C::Entree).owned();
    b.prop("Sortie", &C::Sortie).owned();
    b.prop("IntervalleEnSecondes", &C::IntervalleEnSecondes);
    b.prop("TraverseeAutomatique", &C::TraverseeAutomatique);
    b.prop("PassageDescriptor", &C::PassageDescriptor).owned();
    b.prop("IsEchelleForPathControler", &C::IsEchelleForPathControler);
    b.prop("NomPlancherSupport", &C::NomPlancherSupport);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracDoubleAscenseurAndPlancher)
void TGraphicCaracDoubleAscenseurAndPlancher::BindProperties(
    TPropertyBinder<TGraphicCaracDoubleAscenseurAndPlancher>& b) {
    using C = TGraphicCaracDoubleAscenseurAndPlancher;
    b.prop("Entree2", &C::Entree2).owned();
    b.prop("Sortie2", &C::Sortie2).owned();
    b.prop("IntervalleEnSecondes2", &C::IntervalleEnSecondes2);
    b.prop("TraverseeAutomatique2", &C::TraverseeAutomatique2);
    b.prop("PassageDescriptor2", &C::PassageDescriptor2).owned();
    b.prop("IsEchelleForPathControler2", &C::IsEchelleForPathControler2);
    b.prop("NomPlancherSupport2", &C::NomPlancherSupport2);
}

void AppendAscenseurCaracClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TGraphicCaracAscenseurAndPlancher::StaticClass());
    list.push_back(TGraphicCaracDoubleAscenseurAndPlancher::StaticClass());
}

// ---- TGraphicCaracAscenseurAndPlancher ----
void TGraphicCaracAscenseurAndPlancher::ReportMissing(const std::string& what) {
    // The box has only an Ok button and nothing is thrown, so the code that builds lifts has to
    // cope with the pointer still being null. ClassName makes the text name the derived look when
    // the second lift is the incomplete one.
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                         "Il faut definir " + what + " dans " + ClassName());
}

void TGraphicCaracAscenseurAndPlancher::XalLoaded() {
    inherited::XalLoaded();
    // A missing PlancherDescriptor gets no message here: BuildOnMobile then returns the son
    // without a platform or lift.
    if (!PassageDescriptor) ReportMissing("PassageDescriptor");
    if (!Entree) ReportMissing("Entree");
    if (!Sortie) ReportMissing("Sortie");
}

void TGraphicCaracAscenseurAndPlancher::ReleaseResources() {
    // Passes this class's own StaticClass, and the derived look does the same with its own before
    // coming here through inherited, so each level handles the properties it binds.
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

void TGraphicCaracAscenseurAndPlancher::EnumerateRessources(TNewList* list) {
    inherited::EnumerateRessources(list);
    if (PassageDescriptor) PassageDescriptor->EnumerateRessources(list);
    if (Entree) Entree->EnumerateRessources(list);
    if (Sortie) Sortie->EnumerateRessources(list);
    if (PlancherDescriptor) PlancherDescriptor->EnumerateRessources(list);
}

TAscenseurSettings TGraphicCaracAscenseurAndPlancher::FirstSettings() const {
    // Copies the pointers, not the objects: the settings are a short-lived view of this look,
    // which must outlive them.
    TAscenseurSettings s;
    s.Entree = Entree;
    s.Sortie = Sortie;
    s.IntervalleEnSecondes = IntervalleEnSecondes;
    s.TraverseeAutomatique = TraverseeAutomatique;
    s.PassageDescriptor = PassageDescriptor;
    s.IsEchelleForPathControler = IsEchelleForPathControler;
    s.NomPlancherSupport = NomPlancherSupport;
    return s;
}

TMobile* TGraphicCaracAscenseurAndPlancher::CreateMobile(TMobile* parent) { return BuildOnMobile(parent); }

TPlancher* TGraphicCaracAscenseurAndPlancher::SupportFloor(TMobileSonAscenseurAndPlancher* son, TunitBalise* unit,
                                                           const std::string& name) {
    // An empty name, a missing son and a name the son does not know all end in the same fallback,
    // the floor under the unit. That can be null too, and BuildAscenseur then makes no lift.
    TPlancher* floor = !name.empty() && son ? son->FindPlancher(name) : nullptr;
    if (!floor && unit && unit->GetMobilePosition()) floor = unit->GetMobilePosition()->GetPlancher();
    return floor;
}

TMobileSonForGraphicCarac* TGraphicCaracAscenseurAndPlancher::BuildOnMobile(TMobile* mobile) {
    TunitBalise* unit = mobile ? mobile->GetUnitBalise() : nullptr;
    // Nothing is created without a unit, since the floor below, the position and the carrier are
    // all taken from it.
    if (!unit) return nullptr;
    // A mobile that already is such a son is reused, so no second son is stacked on it.
    auto* son = dynamic_cast<TMobileSonAscenseurAndPlancher*>(mobile);
    if (!son) son = mobile->CreateSonQuiet<TMobileSonAscenseurAndPlancher>();
    son->Carac = this;
    TD3DMatrix matrix;
    mobile->GetMatrix(matrix);
    TPlancher* platform = PlancherDescriptor ? PlancherDescriptor->CreatePlancher(matrix) : nullptr;
    if (!platform) return son;
    TMobile* model = unit->GetMobilePosition() ? unit->GetMobilePosition()->GetModelMobile() : nullptr;
    // The platform was created with the mobile's matrix; when the unit's position has a model
    // mobile, that one's matrix replaces it.
    if (model) {
        model->GetMatrix(matrix);
        platform->SetMatrix(matrix);
    }
    // Looked up before the new platform joins the son, so the first lift cannot find the platform
    // it leads to as its own support.
    TPlancher* bottom = SupportFloor(son, unit, NomPlancherSupport);
    TD3DVector centre{};
    unit->GetPosition(centre);
    // Only for the log line: the altitude is sampled above the unit's position, and snprintf cuts
    // the text at the buffer's size.
    char at[96];
    std::snprintf(at, sizeof at, "%d x %d cases at altitude %.0f", int(platform->GetNbCaseX()),
                  int(platform->GetNbCaseY()), double(platform->GetAltitudeXY(centre.x, centre.y)));
    SendDebugMessage("Floor : " + UnitLogName(unit) + " carries " + PlancherDescriptor->NomPlancher + ", " + at);
    // The result is not needed here: a null lift does not stop the steps below. The platform's Nom
    // is set only afterwards, which is why the lift's own log line has a fallback text for an
    // empty name.
    CreateAscenseur(unit, bottom, platform);
    // The platform is the building's whether or not a lift could reach it.
    son->AddPlancher(platform);
    platform->Nom = PlancherDescriptor->NomPlancher;
    // The building carries it: orders name the platform by its carrier and its name.
    platform->Porteur = unit;
    if (auto* generic = dynamic_cast<TUnitBaliseGeneric*>(unit)) generic->AddPlancher(platform);
    // Has to come after AddPlancher and after Nom is set, because the override searches the son
    // for the platform by that name.
    BuildMoreAscenseurs(son, unit);
    return son;
}

TAscenseur* TGraphicCaracAscenseurAndPlancher::CreateAscenseur(TunitBalise* unit, TPlancher* bottom, TPlancher* top) {
    return BuildAscenseur(unit, bottom, top, FirstSettings(), 1);
}

namespace {
std::vector<TD3DVector> AscenseurPoints(TEntreeDescriptor* entry, TunitBalise* building) {
    std::vector<TD3DVector> out;
    // The list belongs to this function once returned, so it is freed after its points are copied.
    // A null entry or a null list gives an empty vector, which lets the caller pass a missing
    // Sortie.
    TNewD3DVectorList* list = entry ? entry->GetPoints(building) : nullptr;
    if (!list) return out;
    for (int i = 0; i < list->GetCount(); ++i) {
        TD3DVector p;
        list->GetItem(i, p);
        out.push_back(p);
    }
    XalFree(list);
    return out;
}
}  // namespace

TAscenseur* TGraphicCaracAscenseurAndPlancher::BuildAscenseur(TunitBalise* unit, TPlancher* bottom, TPlancher* top,
                                                              const TAscenseurSettings& settings,
                                                              int32_t subUnitIndex) {
    // Collects the failures of the earlier steps in one place: no support floor, no platform found
    // by name, or no entry in the data all mean no lift. Sortie and the passage are not required.
    if (!unit || !bottom || !top || !settings.Entree) return nullptr;
    TD3DVector place;
    settings.Entree->GetPosition(unit, place);
    // The entry's position on this unit decides where the lift stands. The index tells the lifts
    // of one unit apart: CreateAscenseur passes 1 and the double look passes 2.
    TAscenseur* lift = TAscenseur::CreateForBuilder(unit, place, bottom, top, subUnitIndex);
    if (!lift) return nullptr;
    lift->IntervalleEnSecondes = settings.IntervalleEnSecondes;
    lift->TraverseeAutomatique = settings.TraverseeAutomatique;
    lift->IsEchelleForPathControler = settings.IsEchelleForPathControler;
    lift->Entree = settings.Entree;
    lift->Sortie = settings.Sortie;
    // The more specific descriptor is tried first because its passage is made with the lift as
    // well as the unit. Other descriptors know only the unit, and with none at all SetPassage is
    // not called.
    if (auto* d = dynamic_cast<TPassageDescriptorForAscenseur*>(settings.PassageDescriptor))
        lift->SetPassage(d->CreatePassageForAscenseur(unit, lift));
    else if (settings.PassageDescriptor)
        lift->SetPassage(settings.PassageDescriptor->CreatePassage(unit));
    // The connectors come from the entry's and exit's points and are built before the lift is
    // attached to its two floors.
    lift->BuildConnecteurs(AscenseurPoints(settings.Entree, unit), AscenseurPoints(settings.Sortie, unit));
    lift->AttachToPlanchers();
    char from[64];
    std::snprintf(from, sizeof from, " from (%.0f, %.0f)", double(place.x), double(place.y));
    SendDebugMessage("Lift : " + UnitLogName(unit) + " " + std::to_string(subUnitIndex) + from + ", " +
                     std::to_string(lift->GetNbConnecteurs()) + " connector(s) to " +
                     (top->Nom.empty() ? std::string("its platform") : top->Nom));
    return lift;
}

// ---- TGraphicCaracDoubleAscenseurAndPlancher ----
void TGraphicCaracDoubleAscenseurAndPlancher::XalLoaded() {
    // The first lift's gaps are reported before the second's, so an empty double look shows up to
    // six boxes.
    inherited::XalLoaded();
    if (!PassageDescriptor2) ReportMissing("PassageDescriptor2");
    if (!Entree2) ReportMissing("Entree2");
    if (!Sortie2) ReportMissing("Sortie2");
}

void TGraphicCaracDoubleAscenseurAndPlancher::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

void TGraphicCaracDoubleAscenseurAndPlancher::EnumerateRessources(TNewList* list) {
    inherited::EnumerateRessources(list);
    if (PassageDescriptor2) PassageDescriptor2->EnumerateRessources(list);
    if (Entree2) Entree2->EnumerateRessources(list);
    if (Sortie2) Sortie2->EnumerateRessources(list);
}

void TGraphicCaracDoubleAscenseurAndPlancher::BuildMoreAscenseurs(TMobileSonAscenseurAndPlancher* son,
                                                                  TunitBalise* unit) {
    // The same fields as FirstSettings, filled from the properties ending in 2; a field added to
    // TAscenseurSettings has to be set in both places.
    TAscenseurSettings s;
    s.Entree = Entree2;
    s.Sortie = Sortie2;
    s.IntervalleEnSecondes = IntervalleEnSecondes2;
    s.TraverseeAutomatique = TraverseeAutomatique2;
    s.PassageDescriptor = PassageDescriptor2;
    s.IsEchelleForPathControler = IsEchelleForPathControler2;
    s.NomPlancherSupport = NomPlancherSupport2;
    // The platform is not passed in, so it is found by the name BuildOnMobile has just given it.
    // If the search fails, top is null and BuildAscenseur returns without making the second lift.
    TPlancher* top = son && PlancherDescriptor ? son->FindPlancher(PlancherDescriptor->NomPlancher) : nullptr;
    BuildAscenseur(unit, SupportFloor(son, unit, NomPlancherSupport2), top, s, 2);
}
