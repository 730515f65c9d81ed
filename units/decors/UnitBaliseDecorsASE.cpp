/*
 * Places scenery units on a floor, builds their world matrix and answers the editor's calls on
 * them. The factory fills a new decor in steps: a developer name, a position with its flat-on-land
 * flag, a number with the type's data, and a model whose own scale is kept aside. SetScale later
 * multiplies by that kept scale, so the two classes meet in FModelScale. Renames go through
 * RenameMapObject, which changes FEditName and the database entry together, and OnKill takes that
 * entry out again.
 */
#include "units/decors/UnitBaliseDecorsASE.h"

#include <cmath>

#include "effects/EffectsImports.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "qdl/binary/DevNameManager.h"
#include "render/world/graphics/GraphicCarac.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "qdl/db/QDLDatabase.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"

XAL_IMPLEMENT_CLASS(TMobilePositionForUnitBaliseDecorsASE)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TUnitBaliseDecorsASE)
void TUnitBaliseDecorsASE::BindProperties(TPropertyBinder<TUnitBaliseDecorsASE>& b) {
    // The name and altitude pass through setters because they have effects beyond the field: the
    // name is filed in the database and the altitude moves the decor.
    b.prop("EditName", &TUnitBaliseDecorsASE::GetEditNameField, &TUnitBaliseDecorsASE::SetEditNameField);
    b.prop("Altitude", &TUnitBaliseDecorsASE::GetAltitudeField, &TUnitBaliseDecorsASE::SetAltitudeField);
    b.prop("EditionCalque", &TUnitBaliseDecorsASE::EditionCalque);
}
XAL_IMPLEMENT_CLASS(TWarriorKreator_UnitBaliseDecorsASE)

// ---------------------------------------------------------------------------------------------
// Position

void TMobilePositionForUnitBaliseDecorsASE::ComputeMatrix(TD3DMatrix& out) {
    TPlancher* floor = FFlatOnLand ? GetPlancher() : nullptr;
    if (!floor) {
        TMobilePositionGeneric::ComputeMatrix(out);
        return;
    }
    TD3DVector o{};
    GetOrientation(o);
    // Only x and y count for the heading: (3, 4, 5) has length 5 and gives the direction (0.6,
    // 0.8, 0). A zero or non-finite length falls back to the X axis, since dividing by it would
    // put NaN into the whole matrix.
    const float len = std::sqrt(o.x * o.x + o.y * o.y);
    TD3DMatrix turn = MatrixFromDirectionXY(len > 0 && std::isfinite(len) ? TD3DVector{o.x / len, o.y / len, 0}
                                                                          : TD3DVector{1, 0, 0});
    TD3DMatrix frame{};
    floor->GetLocalRepere(Position(), frame);
    // Only the axes of the floor's frame are wanted, so the last column is set to 0, 0, 0, 1 to
    // keep the product affine.
    frame.m[0][3] = frame.m[1][3] = frame.m[2][3] = 0;
    frame.m[3][3] = 1;
    // The heading turns the decor first, then the ground's frame tilts it.
    AffineMatrixMultiply(frame, turn, out);
    // The translation sits in row 3 and is written after the product, so the decor stands exactly
    // at its position whatever the frame held there.
    out.m[3][0] = Position().x;
    out.m[3][1] = Position().y;
    out.m[3][2] = Position().z;
    SetMatrixUpToDate(true);
}

void TMobilePositionForUnitBaliseDecorsASE::SetFlatOnLand(bool on) {
    // ComputeMatrix reads this flag, so a real change must invalidate the matrix; setting the same
    // value costs no recomputation.
    if (on == FFlatOnLand) return;
    FFlatOnLand = on;
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Decor

void TUnitBaliseDecorsASE::OnKill() {
    FBoxes.Clear();
    if (TQDLDatabase* db = TQDLDatabase::Global(); db && !FEditName.empty())
        if (db->FindObject(kDecorsPrefix + FEditName) == this) db->RemoveName(kDecorsPrefix + FEditName);
    TUnitBaliseWarrior::OnKill();
}

void TUnitBaliseDecorsASE::ReleaseResources() {
    XalFreeAndNil(FCarried);
    TUnitBaliseWarrior::ReleaseResources();
}

bool TUnitBaliseDecorsASE::CanBeSelected() const {
    if (TCFFlags* f = CFFlags(); f && f->FEditor) return true;
    return TUnitBaliseWarrior::CanBeSelected();
}

bool TUnitBaliseDecorsASE::IsShown() const {
    // This calls the TunitBalise rule directly, ahead of the editor test, so that the editor does
    // not reveal a contained decor. The warrior's rule is asked only at the end, and a decor
    // without a type counts as scenery.
    if (!TunitBalise::IsShown()) return false;  // inside a warp or a container
    if (TCFFlags* f = CFFlags(); f && f->FEditor) return true;
    TTypeWarrior* type = GetTypeWarrior();
    if (!type || !type->SoldatCarac) return true;
    return TUnitBaliseWarrior::IsShown();
}

bool TUnitBaliseDecorsASE::ShowsItsMesh() const {
    // A model of another class gives false even when it is visible, because only this class is
    // asked for a mesh container.
    auto* model = dynamic_cast<TMobileSonAnimLod3D*>(GetShownMobile());
    return IsShown() && model && !model->IsHidden() && model->GetLodContainer();
}

TDecorMeshes RefreshDecorMeshes() {
    TDecorMeshes count;
    for (TXalListNode* n = GetUnitXalList()->Head(); n; n = n->GetNext()) {
        auto* decor = dynamic_cast<TUnitBaliseDecorsASE*>(static_cast<TunitBalise*>(n->GetData()));
        if (!decor || decor->IsDying() || decor->IsXalDead()) continue;
        ++count.Decors;
        // Visibility is refreshed before the decor is counted, so Shown reflects the new state. A
        // decor without a position still counts in Decors.
        if (TMobilePosition* p = decor->GetMobilePosition()) p->UpdateVisibility();
        if (decor->ShowsItsMesh()) ++count.Shown;
    }
    return count;
}

void TUnitBaliseDecorsASE::SetEditName(const std::string& name) {
    // RenameMapObject overwrites FEditName through its reference, so the old name is copied first.
    // Peers hear only of a successful, real change; names received from them go through
    // RenameWithoutBroadcast, which prevents an echo.
    const std::string before = FEditName;
    if (RenameMapObject(this, kDecorsPrefix, FEditName, name) && FEditName != before)
        BroadcastMapObjectName(this, kDecorsPrefix + FEditName);
}

void TUnitBaliseDecorsASE::GetEditTypeName(std::string& out) { out = EditShortNameOf(GetUnitType()); }

TPlancher* TUnitBaliseDecorsASE::GetEditPlancher() {
    return GetMobilePosition() ? GetMobilePosition()->GetPlancher() : nullptr;
}

bool TUnitBaliseDecorsASE::SetEditPlancher(TPlancher* floor) {
    if (TMobilePosition* p = GetMobilePosition(); p && floor && p->GetPlancher() != floor) p->SetPlancher(floor);
    return true;
}

TNewList* TUnitBaliseDecorsASE::GetCarriedPlanchers() {
    if (!FPlanchers || FPlanchers->Count() == 0) return nullptr;
    // The decor owns this list and refills it on each call, so callers must not free it or expect
    // an earlier result to stay unchanged. Filling it moves the cursor of FPlanchers, so don't
    // call this during another walk of that list.
    if (!FCarried) FCarried = XalNew<TNewList>();
    FCarried->Clear();
    for (FPlanchers->First(); !FPlanchers->IsDone(); FPlanchers->Next()) FCarried->Add(FPlanchers->GetCurrent());
    return FCarried;
}

void TUnitBaliseDecorsASE::EditKill() {
    if (!IsDying() && !IsXalDead()) Kill();
}

void TUnitBaliseDecorsASE::SetEditHidden(bool hidden) {
    if (TMobilePosition* p = GetMobilePosition()) p->SetHidden(hidden);
}

TD3DVector TUnitBaliseDecorsASE::GetXalOrientation() {
    TD3DVector o{};
    GetOrientation(o);
    return o;
}

void TUnitBaliseDecorsASE::SetScale(const TD3DVector& scale) {
    // The scale is kept even without a scalable model. The product starts from FModelScale, not
    // from the model's current scale, so repeated calls don't accumulate: 150 with a scale of 2
    // gives 300 each time.
    FScale = scale;
    if (auto* model = dynamic_cast<IIXalScalable*>(GetShownMobile()))
        model->SetScale({FModelScale.x * scale.x, FModelScale.y * scale.y, FModelScale.z * scale.z});
}

// ---------------------------------------------------------------------------------------------
// Factory

TunitBalise* TWarriorKreator_UnitBaliseDecorsASE::CreateUnitObject(TTypeWarrior* type) {
    auto* decor = TUnitBaliseWarrior::CreateFromType<TUnitBaliseDecorsASE>(type);
    if (TDevNameManager* names = TDevNameManager::Global()) decor->SetDevName(names->NewUniqueName());
    return decor;
}

void TWarriorKreator_UnitBaliseDecorsASE::CreatePosition() {
    // The base step must come first, as the flag is set on the position the unit then has. A type
    // that is not a TTypeWarriorDecors leaves the decor upright.
    TWarriorKreatorGeneric::CreatePosition();
    auto* type = dynamic_cast<TTypeWarriorDecors*>(GetType());
    if (auto* p = dynamic_cast<TMobilePositionForUnitBaliseDecorsASE*>(GetUnit()->GetMobilePosition()))
        p->SetFlatOnLand(type && type->FlatOnLand);
}

void TWarriorKreator_UnitBaliseDecorsASE::InitUnitData() {
    TWarriorKreatorGeneric::InitUnitData();
    auto* decor = dynamic_cast<TUnitBaliseDecorsASE*>(GetUnit());
    TTypeWarrior* type = GetType();
    if (!decor) return;
    // The first decor gets 0 and the count becomes 1. A decor without a type uses up a number too,
    // and numbers are not given again when decors die.
    decor->SetDecorsNumber(FDecorsCount++);
    if (!type) return;
    // As for warriors: the type's soldier data, movement and AI category.
    decor->SetUnitIACategory(type->UnitIACategory);
    if (type->SoldatCarac) decor->SetSoldatCaracObject(type->SoldatCarac);
    decor->SetMouvementDescriptorObject(type->MouvementDescriptor);
}

void TWarriorKreator_UnitBaliseDecorsASE::CreateModel() {
    // The type's graphic carac makes the model (its mesh, animated on its own when the mesh is);
    // without one the decor stands unseen and the debug output says which type.
    auto* carac = dynamic_cast<TGraphicCaracAutoBuild*>(GraphicCaracForModel());
    TMobilePosition* p = GetUnit()->GetMobilePosition();
    if (!carac || !p) return;
    carac->EnsurePrepared();
    TMobile* model = carac->BuildMobile(p);
    if (!model) return;
    // The scale is read straight from the freshly built model, before a decor's own scale can be
    // mixed into it.
    if (auto* scalable = dynamic_cast<IIXalScalable*>(model))
        if (auto* decor = dynamic_cast<TUnitBaliseDecorsASE*>(GetUnit())) decor->KeepModelScale(scalable->GetScale());
    p->SetModelMobile(model);
}

void TWarriorKreator_UnitBaliseDecorsASE::BroadcastCreation() {
    const TEffectsImports& imports = EffectsImports();
    if (imports.IsNetworkGame && imports.IsNetworkGame()) TWarriorKreatorGeneric::BroadcastCreation();
}
