/*
 * Alters meshes frame by frame, either by recolouring their vertices or by clipping their parts to
 * a rectangle. The data objects hold the bound settings and, on loading, build the matching
 * modifior through the virtual CreateModifior, which they then own. The colour modifior delegates
 * the writing to a vertex modificator that is called for each vertex. The clipping one keeps its
 * clippers from frame to frame and recomputes the mesh's bounding box after dropping emptied
 * parts.
 */
#include "render/world/models/Model3DModifior.h"

#include <algorithm>

#include "foundation/object/XalException.h"
#include "platform/Dialog.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/images/Colours.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/world/plates/TriangleClipperRectangle.h"

XAL_IMPLEMENT_CLASS(TColorXalXFileModifior)
XAL_IMPLEMENT_CLASS(TClipperXalXFileModifior)
XAL_IMPLEMENT_CLASS(TClipperXalXFileModifior_2D)
XAL_IMPLEMENT_CLASS(TMesh_VertexModificator_ChangeVertexColor)
XAL_MARK_INTERNAL(TColorXalXFileModifior)
XAL_MARK_INTERNAL(TClipperXalXFileModifior)
XAL_MARK_INTERNAL(TClipperXalXFileModifior_2D)
XAL_MARK_INTERNAL(TMesh_VertexModificator_ChangeVertexColor)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TModel3DModifiorCarac)
void TModel3DModifiorCarac::BindProperties(TPropertyBinder<TModel3DModifiorCarac>& b) {
    b.prop("CanReload", &TModel3DModifiorCarac::CanReload);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TModel3DModifiorGeneric)
void TModel3DModifiorGeneric::BindProperties(TPropertyBinder<TModel3DModifiorGeneric>& b) {
    b.prop("ModifiorName", &TModel3DModifiorGeneric::ModifiorName);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TModel3DColorModifior)
void TModel3DColorModifior::BindProperties(TPropertyBinder<TModel3DColorModifior>& b) {
    using C = TModel3DColorModifior;
    b.prop("StartR", &C::StartR);
    b.prop("StartG", &C::StartG);
    b.prop("StartB", &C::StartB);
    b.prop("StartA", &C::StartA);
    b.prop("EndR", &C::EndR);
    b.prop("EndG", &C::EndG);
    b.prop("EndB", &C::EndB);
    b.prop("EndA", &C::EndA);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TModel3DClipperModifior)
void TModel3DClipperModifior::BindProperties(TPropertyBinder<TModel3DClipperModifior>& b) {
    using C = TModel3DClipperModifior;
    b.prop("MinX", &C::MinX);
    b.prop("MaxX", &C::MaxX);
    b.prop("MinY", &C::MinY);
    b.prop("MaxY", &C::MaxY);
}

namespace {
// The interface pointer has to be cast across to the object base before XalFree can take it; nil
// stays nil.
TSuperXalObject* ModifiorObject(IIXalXFileModifior* m) { return dynamic_cast<TSuperXalObject*>(m); }
}  // namespace

// ---- colour ----

uint32_t TColorXalXFileModifior::ColourAt(int n, int p) const {
    // Frames count from 0, so the last one reaches EndColour exactly: with 5 frames, frame 2 gives
    // 0.5 and frame 4 gives 1. A single frame takes StartColour, which also avoids dividing by
    // zero.
    const float t = n > 1 ? float(p) / float(n - 1) : 0.0f;
    return LerpARGB(StartColour, EndColour, std::clamp(t, 0.0f, 1.0f));
}

void TColorXalXFileModifior::ModifyFrame(TXalXFile* mesh, const std::string& fileNameWithLod, int frameCount,
                                         int frame, const std::string& geomObjectName, const std::string& groupName) {
    (void)fileNameWithLod, (void)geomObjectName, (void)groupName;
    if (!mesh) return;
    auto* writer = XalNew<TMesh_VertexModificator_ChangeVertexColor>();
    // The colour depends on the frame alone, so one writer serves all the parts.
    writer->Colour = ColourAt(frameCount, frame);
    for (int32_t i = 0; i < mesh->GetMeshCount(); ++i) {
        ZIDMeshForXFile* part = mesh->GetMesh(i);
        TXalTypeVertex* type = part ? part->GetTypeVertex() : nullptr;
        // Parts whose vertex format has no colour, or that have no vertices to write, are left as
        // they are.
        if (!type || !type->GetVertexClass() || !type->GetVertexClass()->HasColor() || !part->Vertices()) continue;
        // ModifyVertex finds the colour through this type, so it has to be set for each part
        // before the vertices are walked.
        writer->TypeVertex = type;
        writer->ModifyVertices(part->Vertices(), part->GetVertexCount(), type->GetVertexSize());
    }
    XalFree(writer);
}

void TMesh_VertexModificator_ChangeVertexColor::ModifyVertex(const void* source, int32_t argument, void* dest) {
    (void)source, (void)argument;
    if (TypeVertex && TypeVertex->GetVertexClass()) TypeVertex->GetVertexClass()->SetColor(dest, Colour);
}

// ---- clipping ----

void TClipperXalXFileModifior::ReleaseResources() {
    // The clippers are created on demand by ModifyFrame and owned here.
    XalFreeAndNil(FClipperVertex);
    XalFreeAndNil(FClipperSmallL);
    TSuperXalObject::ReleaseResources();
}

void TClipperXalXFileModifior::ModifyFrame(TXalXFile* mesh, const std::string& fileNameWithLod, int frameCount,
                                           int frame, const std::string& geomObjectName,
                                           const std::string& groupName) {
    (void)fileNameWithLod, (void)frameCount, (void)frame, (void)geomObjectName, (void)groupName;
    if (!mesh || !mesh->Published_IMMeshForXFileList) return;
    TXalTypeVertex* plain = TypeVertex(TVertexTypeKind::Vertex);
    TXalTypeVertex* smallL = TypeVertex(TVertexTypeKind::Small_L_Vertex);
    // Built at the first frame that needs them and then reused. The rectangle is set at creation,
    // so later changes to the bounds do not reach an existing clipper.
    if (!FClipperVertex && plain) FClipperVertex = CreateClipper(plain);
    if (!FClipperSmallL && smallL) FClipperSmallL = CreateClipper(smallL);
    TNewList* parts = mesh->Published_IMMeshForXFileList;
    // Walks backwards because parts are deleted on the way; the indices still to visit do not
    // shift.
    for (int32_t i = parts->GetCount() - 1; i >= 0; --i) {
        auto* part = dynamic_cast<ZIDMeshForXFile*>(parts->GetItem(i));
        if (!part) continue;
        TXalTypeVertex* type = part->GetTypeVertex();
        // A clipper works on one vertex type only, so parts of other types are skipped and stay
        // unclipped.
        TSuperTriangleClipper* clipper = type == plain ? FClipperVertex : type == smallL ? FClipperSmallL : nullptr;
        if (!clipper) continue;
        // A part larger than the clipper holds would come out empty and be dropped: it stays
        // whole instead.
        if (part->GetVertexCount() > clipper->Capacity() || part->GetIndexCount() > clipper->Capacity()) continue;
        part->Clip(clipper);
        if (part->GetIndexCount() > 0) continue;
        // The part leaves the list before it is freed, so the list does not keep a dangling
        // pointer.
        parts->Delete(i);
        XalFree(part);
    }
    // The box is rebuilt from all the remaining parts, clipped or not.
    bool any = false;
    TD3DVector lo{}, hi{};
    for (int32_t i = 0; i < parts->GetCount(); ++i) {
        auto* part = dynamic_cast<ZIDMeshForXFile*>(parts->GetItem(i));
        if (!part) continue;
        TD3DVector a, b;
        part->GetPositionBox(a, b);
        if (!any) {
            // The first part sets both corners. Starting from the zero vectors would pull the
            // origin into the box: a part from 5 to 8 would give 0 to 8.
            lo = a, hi = b, any = true;
            continue;
        }
        lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
        hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
    }
    // With no part left, both corners are zero.
    mesh->Published_BoundingBoxMinPoint = lo;
    mesh->Published_BoundingBoxMaxPoint = hi;
}

TSuperTriangleClipper* TClipperXalXFileModifior_2D::CreateClipper(TXalTypeVertex* type) {
    auto* c = XalNew<TTriangleClipper_Rectangle>(Capacity, 0.001f, type);
    // The rectangle takes both minimums first, then both maximums, unlike the order in which the
    // data properties are bound.
    c->SetRectangle(MinX, MinY, MaxX, MaxY);
    return c;
}

// ---- data objects ----

void TModel3DModifiorCarac::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // The new modifior is made before the old one is freed, so if its creation throws, FModifior
    // still points to a live object.
    IIXalXFileModifior* made = CreateModifior();
    if (FModifior) XalFree(ModifiorObject(FModifior));
    FModifior = made;
}

void TModel3DModifiorCarac::ReleaseResources() {
    if (FModifior) XalFree(ModifiorObject(FModifior));
    FModifior = nullptr;
    TSuperXalObject::ReleaseResources();
}

void TModel3DModifiorGeneric::XalLoaded() {
    // The name is checked before the base class loads, because that is where CreateModifior uses
    // it. An empty one shows the error and then throws, so no modifior is made.
    if (ModifiorName.empty()) {
        const std::string text = "ModifiorName = [" + ModifiorName + "] dans l'objet [" + GetQDLName(this) +
                                 "] de type [" + GetClassType()->ClassName() + "] doit \xC3\xAAtre d\xC3\xA9" "fini";
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, platform::kProgramTitle, text);
        throw EQuitGame(text, 0, true);
    }
    TModel3DModifiorCarac::XalLoaded();
}

IIXalXFileModifior* TModel3DColorModifior::CreateModifior() {
    // The channels are packed into ARGB once here; ColourAt then only blends the two packed
    // colours.
    return XalNew<TColorXalXFileModifior>(ModifiorName, ArgbPackClamped(StartR, StartG, StartB, StartA),
                                          ArgbPackClamped(EndR, EndG, EndB, EndA));
}

IIXalXFileModifior* TModel3DClipperModifior::CreateModifior() {
    // kCapacity bounds both the vertices and the indices of a part that can be clipped;
    // ModifyFrame leaves larger parts whole.
    return XalNew<TClipperXalXFileModifior_2D>(ModifiorName, MinX, MinY, MaxX, MaxY, kCapacity);
}
