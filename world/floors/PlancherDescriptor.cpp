/*
 * Builds rectangle floors from descriptors held in data. The property binders tie the data's names
 * to the members, XalLoaded checks the values once they are in, and CreatePlancher later looks up
 * two named helper points and spans a floor between them. The points come from a source set in the
 * world imports or, without one, from the matrix of a loaded mesh. Bad values are reported in a
 * dialog and loading goes on, so the building step has to cope with them.
 */
#include "world/floors/PlancherDescriptor.h"

#include <algorithm>

#include "foundation/containers/NewList.h"
#include "foundation/text/TextCase.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/loading/XalRessource.h"
#include "render/scene/ase/MemASE.h"
#include "world/HelperMesh.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherRectangle.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPlancherDescriptor)
void TPlancherDescriptor::BindProperties(TPropertyBinder<TPlancherDescriptor>& b) {
    b.prop("NomPlancher", &TPlancherDescriptor::NomPlancher);
    b.prop("MultiplicateurDommageRecu", &TPlancherDescriptor::MultiplicateurDommageRecu);
    b.prop("OccupationDeChaqueCaseAuDepart", &TPlancherDescriptor::OccupationDeChaqueCaseAuDepart);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPlancherDescriptorRectangle)
void TPlancherDescriptorRectangle::BindProperties(TPropertyBinder<TPlancherDescriptorRectangle>& b) {
    b.prop("ASEPointDiagonal1", &TPlancherDescriptorRectangle::ASEPointDiagonal1);
    b.prop("ASEPointDiagonal2", &TPlancherDescriptorRectangle::ASEPointDiagonal2);
}

namespace {
// Only shows the text: callers carry on with the value they have just reported.
void PlancherDescriptorError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}
}  // namespace

// When the world imports hold a source of points, it alone is asked: a name it lacks gives the
// origin and the loaded meshes are not tried.
TD3DVector FindPlancherHelperPoint(const std::string& name) {
    TD3DVector p{};
    if (IIPlancherHelperPoints* points = WorldImports().PlancherHelperPoints) {
        // Reset on failure, so nothing the source may have written to p gets out.
        if (!points->FindHelperPoint(name, p)) p = {};
        return p;
    }
    TD3DMatrix m;
    // Translation is in the fourth row of the matrix, hence m[3][0] to m[3][2].
    if (FindHelperMeshMatrix(name, m)) p = {m.m[3][0], m.m[3][1], m.m[3][2]};
    return p;
}

namespace {
// The first match in list order wins, and items of another type are skipped. A helper without a
// NodeTM still counts as found, at the origin; out is left untouched when the answer is false.
bool PlancherHelperInList(const TNewList* list, const std::string& name, TD3DVector& out) {
    if (!list) return false;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* h = dynamic_cast<TMemASEHelperObject*>(static_cast<TSuperXalObject*>(list->GetItem(i)));
        if (!h || !XalSameTextAZ(h->NodeName, name)) continue;
        out = h->NodeTM ? h->NodeTM->TM_POS : TD3DVector{};
        return true;
    }
    return false;
}
}  // namespace

// The model's own helpers are searched before those of its groups, so for a name present in both
// the model's own one is taken. Groups are searched one level deep.
bool TPlancherHelperPointsASE::FindHelperPoint(const std::string& name, TD3DVector& out) {
    if (!FModel) return false;
    if (PlancherHelperInList(FModel->HelperObjectList, name, out)) return true;
    if (FModel->groupList)
        for (int i = 0; i < FModel->groupList->GetCount(); ++i)
            if (auto* g = dynamic_cast<TMemASEGroup*>(static_cast<TSuperXalObject*>(FModel->groupList->GetItem(i))))
                if (PlancherHelperInList(g->HelperObjectList, name, out)) return true;
    return false;
}

void TPlancherDescriptor::XalLoaded() {
    inherited::XalLoaded();
    if (NomPlancher.empty()) PlancherDescriptorError("Il faut definir NomPlancher dans " + ClassName());
    // Zero is read as "not set", so data cannot ask for a multiplier of 0. The replacement comes
    // before the negative test, which leaves a reported value such as -2 as it is.
    if (MultiplicateurDommageRecu == 0) MultiplicateurDommageRecu = 1;
    if (MultiplicateurDommageRecu < 0)
        PlancherDescriptorError("Il faut definir MultiplicateurDommageRecu >= 0 dans " + ClassName() + " (default = 1)");
    if (OccupationDeChaqueCaseAuDepart < 0)
        PlancherDescriptorError("Il faut definir OccupationDeChaqueCaseAuDepart >= 0 dans " + ClassName() +
                                " (default = 1)");
}

void TPlancherDescriptorRectangle::EnumerateRessources(TNewList* list) {
    inherited::EnumerateRessources(list);
    // The mesh resources live with the models' code above this library: found by name.
    auto* resources = dynamic_cast<TRessourceList*>(list);
    // With the class not registered, or a list that is not a TRessourceList, nothing is added and
    // nothing is reported.
    if (TXalClassRef cls = FindRegisteredClass("TXalRessourceXFile"); cls && resources) {
        TXalRessource::AddToList(cls, resources, ASEPointDiagonal1);
        TXalRessource::AddToList(cls, resources, ASEPointDiagonal2);
    }
}

void TPlancherDescriptorRectangle::XalLoaded() {
    inherited::XalLoaded();
    if (ASEPointDiagonal1.empty()) PlancherDescriptorError("Il faut definir ASEPointDiagonal1 dans " + ClassName());
    if (ASEPointDiagonal2.empty()) PlancherDescriptorError("Il faut definir ASEPointDiagonal2 dans " + ClassName());
}

// The two points may be any opposite corners, in any order: (10, 50, 4) and (30, 20, 8) give
// corners (10, 20) and (30, 50) at height 6. A name that is not found counts as the origin.
TPlancher* TPlancherDescriptorRectangle::CreatePlancher(const TD3DMatrix& matrix) {
    const TD3DVector a = FindPlancherHelperPoint(ASEPointDiagonal1);
    const TD3DVector b = FindPlancherHelperPoint(ASEPointDiagonal2);
    const float z = (a.z + b.z) / 2;
    const TD3DVector c1 = Vec3Set(std::min(a.x, b.x), std::min(a.y, b.y), z);
    const TD3DVector c2 = Vec3Set(std::max(a.x, b.x), std::max(a.y, b.y), z);
    // A negative occupation was reported at load; the floor starts empty then.
    TPlancherRectangle* f =
        TPlancherRectangle::CreateRectangle(c1, std::max<int32_t>(0, OccupationDeChaqueCaseAuDepart), matrix, c2);
    f->MultiplicateurDommageRecu = MultiplicateurDommageRecu;
    return f;
}
