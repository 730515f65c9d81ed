/*
 * Describes the kinds of units and buildings to the data loader: which named properties fill which
 * fields, which of them must be present, and which resources they pull in. Each kind adds only its
 * own part to that of its parent, so a walking shooter is checked as a moving thing, then as a
 * mobile, then as a shooter. XalLoaded calls its parent first, then shows one dialog for each
 * missing or out-of-range field and carries on. EnumerateRessources lives in the scene base alone
 * and goes through EnumerateOwnRessources, which the kinds supply. A new field thus usually needs
 * a binding, a check if it is required, and an entry in the enumeration if it is an object.
 */
#include "render/world/graphics/UnitKindCaracs.h"

#include "effects/descriptors/EffetDescriptor.h"
#include "foundation/math/ModelForSupport3DForLien.h"
#include "platform/Dialog.h"
#include "qdl/loading/XalRessource.h"
#include "render/world/models/XalRessourceXFile.h"
#include "render/core/layers/CalqueIM.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/world/models/BoundingBoxDescriptor.h"

// Here and below, the macro goes with a BindProperties defined right after it. The quoted string
// is the name the property is known by and the member pointer is where its value lands, so
// renaming a member must leave the string alone.
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac2D)
void TGraphicCarac2D::BindProperties(TPropertyBinder<TGraphicCarac2D>& b) {
    b.prop("NomSprite", &TGraphicCarac2D::NomSprite);
    b.prop("Scale", &TGraphicCarac2D::Scale);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracWithScene)
void TGraphicCaracWithScene::BindProperties(TPropertyBinder<TGraphicCaracWithScene>& b) {
    // Both this and MultiCalqueIM may be left out of the data, since XalLoaded fills them in.
    // BoundingBoxToUse gets no default there and stays as it was loaded.
    b.prop("Scene3D", &TGraphicCaracWithScene::Scene3D);
    b.prop("MultiCalqueIM", &TGraphicCaracWithScene::MultiCalqueIM);
    b.prop("BoundingBoxToUse", &TGraphicCaracWithScene::BoundingBoxToUse);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3D)
void TGraphicCarac3D::BindProperties(TPropertyBinder<TGraphicCarac3D>& b) {
    b.prop("XFileName", &TGraphicCarac3D::XFileName);
    b.prop("Scale", &TGraphicCarac3D::Scale);
    b.prop("ScaleOmbre", &TGraphicCarac3D::ScaleOmbre);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3D_WithModelSupport)
void TGraphicCarac3D_WithModelSupport::BindProperties(TPropertyBinder<TGraphicCarac3D_WithModelSupport>& b) {
    b.prop("ModelForSupport", &TGraphicCarac3D_WithModelSupport::ModelForSupport);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DActionable)
void TGraphicCarac3DActionable::BindProperties(TPropertyBinder<TGraphicCarac3DActionable>& b) {
    b.prop("EffetRepos", &TGraphicCarac3DActionable::EffetRepos);
    b.prop("EffetAction", &TGraphicCarac3DActionable::EffetAction);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracWithMouvement)
void TGraphicCaracWithMouvement::BindProperties(TPropertyBinder<TGraphicCaracWithMouvement>& b) {
    b.prop("EffetMouvement", &TGraphicCaracWithMouvement::EffetMouvement);
}
// The plain macro is used because this class binds no property of its own.
XAL_IMPLEMENT_CLASS(TGraphicCarac3DVol)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DMobile)
void TGraphicCarac3DMobile::BindProperties(TPropertyBinder<TGraphicCarac3DMobile>& b) {
    // Of these three only EffetRepos is required by XalLoaded; EffetOnStop and EffetAction may
    // stay null without a dialog.
    b.prop("EffetRepos", &TGraphicCarac3DMobile::EffetRepos);
    b.prop("EffetOnStop", &TGraphicCarac3DMobile::EffetOnStop);
    b.prop("EffetAction", &TGraphicCarac3DMobile::EffetAction);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DWalkerTireur)
void TGraphicCarac3DWalkerTireur::BindProperties(TPropertyBinder<TGraphicCarac3DWalkerTireur>& b) {
    // Only the field this kind adds is bound; EffetRepos, EffetMouvement and the others come from
    // the parents' own bindings. The other derived kinds follow the same pattern.
    b.prop("EffetTir", &TGraphicCarac3DWalkerTireur::EffetTir);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DWalkerTireurRampeur)
void TGraphicCarac3DWalkerTireurRampeur::BindProperties(TPropertyBinder<TGraphicCarac3DWalkerTireurRampeur>& b) {
    using C = TGraphicCarac3DWalkerTireurRampeur;
    b.prop("EffetReposCouche", &C::EffetReposCouche);
    b.prop("EffetRamper", &C::EffetRamper);
    b.prop("EffetSeCoucher", &C::EffetSeCoucher);
    b.prop("EffetSeRelever", &C::EffetSeRelever);
    b.prop("ProportionVitesseCouche", &C::ProportionVitesseCouche);
    b.prop("DistanceDetectionEnCase", &C::DistanceDetectionEnCase);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DAltar)
void TGraphicCarac3DAltar::BindProperties(TPropertyBinder<TGraphicCarac3DAltar>& b) {
    b.prop("EffetApresChangementDeCamp", &TGraphicCarac3DAltar::EffetApresChangementDeCamp);
    b.prop("EffetRepos", &TGraphicCarac3DAltar::EffetRepos);
    b.prop("AttenteEnSecondeAvantReSpawn", &TGraphicCarac3DAltar::AttenteEnSecondeAvantReSpawn);
}

namespace {
// Goes through the objects in the order given. Nothing is filtered here: null pointers reach
// EnumRessourcesIfAny as well, which matters because a required field that is missing is only
// reported at load and can still be null now. Building the braced list converts each field to
// TSuperXalObject*, so the field types must be fully defined in this file and not just forward
// declared.
void EnumerateEach(TNewList* list, std::initializer_list<TSuperXalObject*> objects) {
    for (TSuperXalObject* o : objects) EnumRessourcesIfAny(o, list);
}
}  // namespace

// The messages end in "dans " so that the class name finishes the sentence. The dialog has just an
// Ok button and nothing is returned, so the caller goes on to its next check: three missing
// effects give three dialogs. The free function CheckTransport calls this too, so it has to stay
// public.
void TGraphicCaracWithScene::ReportMissing(const std::string& message) const {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", message + ClassName());
}

void TGraphicCaracWithScene::XalLoaded() {
    TGraphicCarac::XalLoaded();
    // The scene must be settled before the layers, which are taken from it. A scene given in the
    // data but without layers gets that scene's own default layers, not those of the main one.
    if (!Scene3D) Scene3D = TXalGraphicScene_3D_PrincipaleTournament::Global();
    // Global() may have given no scene; MultiCalqueIM then stays null, and no dialog is shown for
    // it.
    if (!MultiCalqueIM && Scene3D) MultiCalqueIM = Scene3D->GetDefaultMultiCalqueIMArray();
}

// The fixed entry point for the kinds below: the TGraphicCarac part is done once here, then the
// kind's own part. That is why an EnumerateOwnRessources calls its parent's EnumerateOwnRessources
// and not this method, which would lead back to itself.
void TGraphicCaracWithScene::EnumerateRessources(TNewList* list) {
    TGraphicCarac::EnumerateRessources(list);
    EnumerateOwnRessources(list);
}

void TGraphicCarac3D::EnumerateOwnRessources(TNewList* list) {
    // The mesh is recorded by file name and not as an object, which only a TRessourceList can
    // take. With another kind of list the cast gives null and nothing is added.
    if (auto* resources = dynamic_cast<TRessourceList*>(list))
        TXalRessource::AddToList(TXalRessourceXFile::StaticClass(), resources, XFileName);
}

void TGraphicCarac3DActionable::XalLoaded() {
    TGraphicCaracWithScene::XalLoaded();
    if (!EffetRepos) ReportMissing("Il faut definir EffetRepos dans ");
    if (!EffetAction) ReportMissing("Il faut definir EffetAction dans ");
}
// No parent call is needed, as the TGraphicCarac part has already run in
// TGraphicCaracWithScene::EnumerateRessources. The other kinds that sit directly on the scene base
// do the same.
void TGraphicCarac3DActionable::EnumerateOwnRessources(TNewList* list) { EnumerateEach(list, {EffetRepos, EffetAction}); }

void TGraphicCaracWithMouvement::XalLoaded() {
    TGraphicCaracWithScene::XalLoaded();
    if (!EffetMouvement) ReportMissing("Il faut definir EffetMouvement dans ");
}
void TGraphicCaracWithMouvement::EnumerateOwnRessources(TNewList* list) { EnumerateEach(list, {EffetMouvement}); }

void TGraphicCarac3DMobile::XalLoaded() {
    TGraphicCaracWithMouvement::XalLoaded();
    if (!EffetRepos) ReportMissing("Il faut definir EffetRepos dans ");
}
void TGraphicCarac3DMobile::EnumerateOwnRessources(TNewList* list) {
    // Without this call EffetMouvement would drop out of the enumeration for mobiles and for the
    // kinds built on them, since each level lists only its own fields.
    TGraphicCaracWithMouvement::EnumerateOwnRessources(list);
    EnumerateEach(list, {EffetRepos, EffetOnStop, EffetAction});
}

void TGraphicCarac3DWalkerTireur::XalLoaded() {
    TGraphicCarac3DMobile::XalLoaded();
    if (!EffetTir) ReportMissing("Il faut definir EffetTir dans ");
}
void TGraphicCarac3DWalkerTireur::EnumerateOwnRessources(TNewList* list) {
    TGraphicCarac3DMobile::EnumerateOwnRessources(list);
    EnumerateEach(list, {EffetTir});
}

void TGraphicCarac3DWalkerTireurRampeur::XalLoaded() {
    TGraphicCarac3DWalkerTireur::XalLoaded();
    if (!EffetReposCouche) ReportMissing("Il faut definir EffetReposCouche dans ");
    if (!EffetRamper) ReportMissing("Il faut definir EffetRamper dans ");
    if (!EffetSeCoucher) ReportMissing("Il faut definir EffetSeCoucher dans ");
    if (!EffetSeRelever) ReportMissing("Il faut definir EffetSeRelever dans ");
    // Zero is accepted; only a negative value is reported. The value itself is left as loaded, not
    // clamped, and the same goes for the distance below.
    if (ProportionVitesseCouche < 0) ReportMissing("Il faut definir ProportionVitesseCouche >= 0 dans ");
    if (DistanceDetectionEnCase < 0) ReportMissing("Il faut definir DistanceDetectionEnCase >= 0 dans ");
}
void TGraphicCarac3DWalkerTireurRampeur::EnumerateOwnRessources(TNewList* list) {
    TGraphicCarac3DWalkerTireur::EnumerateOwnRessources(list);
    EnumerateEach(list, {EffetReposCouche, EffetRamper, EffetSeCoucher, EffetSeRelever});
}

void TGraphicCarac3DAltar::XalLoaded() {
    TGraphicCaracWithScene::XalLoaded();
    if (!EffetApresChangementDeCamp) ReportMissing("Il faut definir EffetApresChangementDeCamp dans ");
    if (!EffetRepos) ReportMissing("Il faut definir EffetRepos dans ");
    if (AttenteEnSecondeAvantReSpawn < 0) ReportMissing("Il faut definir AttenteEnSecondeAvantReSpawn >= 0 dans ");
}
// The respawn delay is a number and has no resources, so only the two effects are listed.
void TGraphicCarac3DAltar::EnumerateOwnRessources(TNewList* list) {
    EnumerateEach(list, {EffetApresChangementDeCamp, EffetRepos});
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DWalkerTireurVolantTireur)
void TGraphicCarac3DWalkerTireurVolantTireur::BindProperties(
    TPropertyBinder<TGraphicCarac3DWalkerTireurVolantTireur>& b) {
    using C = TGraphicCarac3DWalkerTireurVolantTireur;
    b.prop("EffetReposVol", &C::EffetReposVol);
    b.prop("EffetVol", &C::EffetVol);
    b.prop("EffetEnvol", &C::EffetEnvol);
    b.prop("EffetAtterrissage", &C::EffetAtterrissage);
    b.prop("ProportionVitesseVol", &C::ProportionVitesseVol);
    b.prop("EffetTirVol", &C::EffetTirVol);
    b.prop("UnitIACategoryVol", &C::UnitIACategoryVol);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DTransportWalker)
void TGraphicCarac3DTransportWalker::BindProperties(TPropertyBinder<TGraphicCarac3DTransportWalker>& b) {
    using C = TGraphicCarac3DTransportWalker;
    b.prop("EffetReposPourEntree", &C::EffetReposPourEntree);
    b.prop("EntreeDescriptor", &C::EntreeDescriptor);
    b.prop("PassageDescriptor", &C::PassageDescriptor);
    b.prop("IntervalleEnSecondes", &C::IntervalleEnSecondes);
    b.prop("CapaciteMaximum", &C::CapaciteMaximum);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DVolant)
void TGraphicCarac3DVolant::BindProperties(TPropertyBinder<TGraphicCarac3DVolant>& b) {
    using C = TGraphicCarac3DVolant;
    // This kind binds its own EffetRepos because its parent is the scene base and not
    // TGraphicCarac3DMobile, whose binding of the same name it does not inherit.
    b.prop("EffetRepos", &C::EffetRepos);
    b.prop("EffetReposVol", &C::EffetReposVol);
    b.prop("EffetVol", &C::EffetVol);
    b.prop("EffetEnvol", &C::EffetEnvol);
    b.prop("EffetAtterrissage", &C::EffetAtterrissage);
    b.prop("UnitIACategoryVol", &C::UnitIACategoryVol);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DVolantTireur)
void TGraphicCarac3DVolantTireur::BindProperties(TPropertyBinder<TGraphicCarac3DVolantTireur>& b) {
    b.prop("EffetTir", &TGraphicCarac3DVolantTireur::EffetTir);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DTransportVolant)
void TGraphicCarac3DTransportVolant::BindProperties(TPropertyBinder<TGraphicCarac3DTransportVolant>& b) {
    using C = TGraphicCarac3DTransportVolant;
    b.prop("EffetReposPourEntree", &C::EffetReposPourEntree);
    b.prop("EntreeDescriptor", &C::EntreeDescriptor);
    b.prop("PassageDescriptor", &C::PassageDescriptor);
    b.prop("IntervalleEnSecondes", &C::IntervalleEnSecondes);
    b.prop("CapaciteMaximum", &C::CapaciteMaximum);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DTransportVolantTireur)
void TGraphicCarac3DTransportVolantTireur::BindProperties(TPropertyBinder<TGraphicCarac3DTransportVolantTireur>& b) {
    b.prop("EffetTirVol", &TGraphicCarac3DTransportVolantTireur::EffetTirVol);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DTransportVolantTireurWalkerTireur)
void TGraphicCarac3DTransportVolantTireurWalkerTireur::BindProperties(
    TPropertyBinder<TGraphicCarac3DTransportVolantTireurWalkerTireur>& b) {
    using C = TGraphicCarac3DTransportVolantTireurWalkerTireur;
    // The parents of this kind are all on the flying side, which has no ground movement or ground
    // shot. It therefore declares EffetMouvement and EffetTir itself, where walkers get them from
    // TGraphicCaracWithMouvement and TGraphicCarac3DWalkerTireur.
    b.prop("EffetMouvement", &C::EffetMouvement);
    b.prop("EffetTir", &C::EffetTir);
    b.prop("ProportionVitesseVol", &C::ProportionVitesseVol);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac3DDropZone)
void TGraphicCarac3DDropZone::BindProperties(TPropertyBinder<TGraphicCarac3DDropZone>& b) {
    using C = TGraphicCarac3DDropZone;
    b.prop("EffetDebutEtChangementDeCamp", &C::EffetDebutEtChangementDeCamp);
    b.prop("EffetRepos", &C::EffetRepos);
    b.prop("EffetConstruction", &C::EffetConstruction);
    b.prop("EffetRallyPointMove", &C::EffetRallyPointMove);
    b.prop("EffetRallyPointMoveAndAttack", &C::EffetRallyPointMoveAndAttack);
    b.prop("PassageDescriptor", &C::PassageDescriptor);
    b.prop("CapaciteMaximum", &C::CapaciteMaximum);
}

namespace {
// The checks transports share, walking or flying.
void CheckTransport(const TGraphicCaracWithScene* c, TEffetDescriptor* repos, TSuperXalObject* entree,
                    TSuperXalObject* passage, float intervalle, int32_t capacite) {
    // The values come in as arguments because the walking and flying transports each hold these
    // fields themselves; the only parent they share in this chain is TGraphicCaracWithScene, which
    // does not have them.
    if (!repos) c->ReportMissing("Il faut definir EffetReposPourEntree dans ");
    if (!entree) c->ReportMissing("Il faut definir EntreeDescriptor dans ");
    if (!passage) c->ReportMissing("Il faut definir PassageDescriptor dans ");
    if (intervalle < 0) c->ReportMissing("Il faut definir IntervalleEnSecondes >= 0 dans ");
    // Stricter than the interval above: an interval of 0 passes, while a capacity of 0 is reported
    // and 1 is the least that passes.
    if (capacite <= 0) c->ReportMissing("Il faut definir CapaciteMaximum > 0 dans ");
}
}  // namespace

void TGraphicCarac3DWalkerTireurVolantTireur::XalLoaded() {
    // The parent chain reports first. With no effect set at all, the dialogs name EffetMouvement,
    // EffetRepos and EffetTir, then EffetReposVol and the rest of the flight fields below.
    TGraphicCarac3DWalkerTireur::XalLoaded();
    if (!EffetReposVol) ReportMissing("Il faut definir EffetReposVol dans ");
    if (!EffetVol) ReportMissing("Il faut definir EffetVol dans ");
    if (!EffetEnvol) ReportMissing("Il faut definir EffetEnvol dans ");
    if (!EffetAtterrissage) ReportMissing("Il faut definir EffetAtterrissage dans ");
    if (ProportionVitesseVol < 0) ReportMissing("Il faut definir ProportionVitesseVol >= 0 dans ");
    if (!EffetTirVol) ReportMissing("Il faut definir EffetTirVol dans ");
    if (!UnitIACategoryVol) ReportMissing("Il faut definir UnitIACategoryVol dans ");
}
void TGraphicCarac3DWalkerTireurVolantTireur::EnumerateOwnRessources(TNewList* list) {
    TGraphicCarac3DWalkerTireur::EnumerateOwnRessources(list);
    EnumerateEach(list, {EffetReposVol, EffetVol, EffetEnvol, EffetAtterrissage, EffetTirVol, UnitIACategoryVol});
}

void TGraphicCarac3DTransportWalker::XalLoaded() {
    TGraphicCarac3DMobile::XalLoaded();
    // Runs after the mobile checks, so a transport with neither movement nor entrance set hears
    // about EffetMouvement first.
    CheckTransport(this, EffetReposPourEntree, EntreeDescriptor, PassageDescriptor, IntervalleEnSecondes,
                   CapaciteMaximum);
}
void TGraphicCarac3DTransportWalker::EnumerateOwnRessources(TNewList* list) {
    TGraphicCarac3DMobile::EnumerateOwnRessources(list);
    EnumerateEach(list, {EffetReposPourEntree, EntreeDescriptor, PassageDescriptor});
}

void TGraphicCarac3DVolant::XalLoaded() {
    // Goes straight to the scene base, so a flyer is never asked for EffetMouvement; EffetVol is
    // the travelling effect it must have.
    TGraphicCaracWithScene::XalLoaded();
    if (!EffetRepos) ReportMissing("Il faut definir EffetRepos dans ");
    if (!EffetReposVol) ReportMissing("Il faut definir EffetReposVol dans ");
    if (!EffetVol) ReportMissing("Il faut definir EffetVol dans ");
    if (!EffetEnvol) ReportMissing("Il faut definir EffetEnvol dans ");
    if (!EffetAtterrissage) ReportMissing("Il faut definir EffetAtterrissage dans ");
    if (!UnitIACategoryVol) ReportMissing("Il faut definir UnitIACategoryVol dans ");
}
void TGraphicCarac3DVolant::EnumerateOwnRessources(TNewList* list) {
    EnumerateEach(list, {EffetRepos, EffetReposVol, EffetVol, EffetEnvol, EffetAtterrissage});
}

void TGraphicCarac3DVolantTireur::XalLoaded() {
    TGraphicCarac3DVolant::XalLoaded();
    if (!EffetTir) ReportMissing("Il faut definir EffetTir dans ");
}
void TGraphicCarac3DVolantTireur::EnumerateOwnRessources(TNewList* list) {
    TGraphicCarac3DVolant::EnumerateOwnRessources(list);
    EnumerateEach(list, {EffetTir});
}

void TGraphicCarac3DTransportVolant::XalLoaded() {
    TGraphicCarac3DVolant::XalLoaded();
    CheckTransport(this, EffetReposPourEntree, EntreeDescriptor, PassageDescriptor, IntervalleEnSecondes,
                   CapaciteMaximum);
}
void TGraphicCarac3DTransportVolant::EnumerateOwnRessources(TNewList* list) {
    // Brings in the five flight effects before the three transport objects; the interval and the
    // capacity are plain numbers and are not enumerated.
    TGraphicCarac3DVolant::EnumerateOwnRessources(list);
    EnumerateEach(list, {EffetReposPourEntree, EntreeDescriptor, PassageDescriptor});
}

void TGraphicCarac3DTransportVolantTireur::XalLoaded() {
    TGraphicCarac3DTransportVolant::XalLoaded();
    if (!EffetTirVol) ReportMissing("Il faut definir EffetTirVol dans ");
}
void TGraphicCarac3DTransportVolantTireur::EnumerateOwnRessources(TNewList* list) {
    TGraphicCarac3DTransportVolant::EnumerateOwnRessources(list);
    EnumerateEach(list, {EffetTirVol});
}

void TGraphicCarac3DTransportVolantTireurWalkerTireur::XalLoaded() {
    // Climbs through the armed transport, the transport and the flyer, so EffetTirVol and the
    // transport fields are already checked when the ground fields are reached.
    TGraphicCarac3DTransportVolantTireur::XalLoaded();
    if (!EffetMouvement) ReportMissing("Il faut definir EffetMouvement dans ");
    if (!EffetTir) ReportMissing("Il faut definir EffetTir dans ");
    if (ProportionVitesseVol < 0) ReportMissing("Il faut definir ProportionVitesseVol dans ");
}
void TGraphicCarac3DTransportVolantTireurWalkerTireur::EnumerateOwnRessources(TNewList* list) {
    TGraphicCarac3DTransportVolantTireur::EnumerateOwnRessources(list);
    EnumerateEach(list, {EffetMouvement, EffetTir});
}

void TGraphicCarac3DDropZone::XalLoaded() {
    TGraphicCaracWithScene::XalLoaded();
    // CheckTransport does not fit here: a drop zone has a passage and a capacity but no entrance
    // or interval, so it makes its own checks. The capacity must be at least 1, as for transports.
    if (CapaciteMaximum <= 0) ReportMissing("Il faut definir CapaciteMaximum > 0 dans ");
    if (!EffetDebutEtChangementDeCamp) ReportMissing("Il faut definir EffetDebutEtChangementDeCamp dans ");
    if (!EffetRepos) ReportMissing("Il faut definir EffetRepos dans ");
    if (!EffetConstruction) ReportMissing("Il faut definir EffetConstruction dans ");
    if (!EffetRallyPointMove) ReportMissing("Il faut definir EffetRallyPointMove dans ");
    if (!EffetRallyPointMoveAndAttack) ReportMissing("Il faut definir EffetRallyPointMoveAndAttack dans ");
    if (!PassageDescriptor) ReportMissing("Il faut definir PassageDescriptor dans ");
}
void TGraphicCarac3DDropZone::EnumerateOwnRessources(TNewList* list) {
    // All six objects are required by XalLoaded, so an object field added to this kind has to be
    // put in both places.
    EnumerateEach(list, {EffetDebutEtChangementDeCamp, EffetRepos, EffetConstruction, EffetRallyPointMove,
                         EffetRallyPointMoveAndAttack, PassageDescriptor});
}
