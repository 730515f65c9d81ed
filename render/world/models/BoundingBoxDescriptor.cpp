/*
 * Provides a selection box either from bound values or from two marker models. The measured
 * variant writes its result into the fields inherited from the direct one, so both share the same
 * getters once Measure has run. AddRessources names the two models so that they can be loaded
 * before a getter asks for them.
 */
#include "render/world/models/BoundingBoxDescriptor.h"

#include <cmath>

#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/world/models/XalRessourceXFile.h"

XAL_IMPLEMENT_CLASS(TBoundingBoxDescriptor)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBoundingBoxDescriptorDirect)
void TBoundingBoxDescriptorDirect::BindProperties(TPropertyBinder<TBoundingBoxDescriptorDirect>& b) {
    using C = TBoundingBoxDescriptorDirect;
    b.prop("CentreSelection_X", &C::CentreSelection_X);
    b.prop("CentreSelection_Y", &C::CentreSelection_Y);
    b.prop("CentreSelection_Z", &C::CentreSelection_Z);
    b.prop("SizeSelection_X", &C::SizeSelection_X);
    b.prop("SizeSelection_Y", &C::SizeSelection_Y);
    b.prop("SizeSelection_Z", &C::SizeSelection_Z);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TBoundingBoxDescriptorModelASE)
void TBoundingBoxDescriptorModelASE::BindProperties(TPropertyBinder<TBoundingBoxDescriptorModelASE>& b) {
    b.prop("ASEPoint1", &TBoundingBoxDescriptorModelASE::ASEPoint1);
    b.prop("ASEPoint2", &TBoundingBoxDescriptorModelASE::ASEPoint2);
}

TD3DVector TBoundingBoxDescriptorModelASE::ReadReferencePoint(const std::string& model) {
    TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
    TNewXalXFile_LodContainer* c = dico && !model.empty() ? dico->GetContainer(model) : nullptr;
    // A nameless model, or one without a container, counts as a point at the origin.
    if (!c) return {};
    c->AddRef();
    // The matrix is copied while the reference is held, so it stays valid after the release.
    const TD3DMatrix m = MeshAssetFirstMatrix(c->GetXFile());
    c->ReleaseRef();
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

void TBoundingBoxDescriptorModelASE::Measure() {
    if (FMeasured) return;
    // The measurement is made once per object; later requests reuse the stored fields.
    FMeasured = true;
    const TD3DVector p1 = ReadReferencePoint(ASEPoint1), p2 = ReadReferencePoint(ASEPoint2);
    CentreSelection_X = (p1.x + p2.x) / 2;
    CentreSelection_Y = (p1.y + p2.y) / 2;
    CentreSelection_Z = (p1.z + p2.z) / 2;
    // The absolute value makes the order of the two markers irrelevant: x at -2 and 4 gives centre
    // 1 and size 6 either way.
    SizeSelection_X = std::fabs(p1.x - p2.x);
    SizeSelection_Y = std::fabs(p1.y - p2.y);
    SizeSelection_Z = std::fabs(p1.z - p2.z);
}

TD3DVector TBoundingBoxDescriptorModelASE::GetCentreSelection() {
    // The direct getter reads plain fields, so they have to be filled first.
    Measure();
    return TBoundingBoxDescriptorDirect::GetCentreSelection();
}

TD3DVector TBoundingBoxDescriptorModelASE::GetSizeSelection() {
    Measure();
    return TBoundingBoxDescriptorDirect::GetSizeSelection();
}

void TBoundingBoxDescriptorModelASE::AddRessources(TRessourceList* list) {
    TXalRessource::AddToList(TXalRessourceXFile_BoundingBox::StaticClass(), list, ASEPoint1);
    TXalRessource::AddToList(TXalRessourceXFile_BoundingBox::StaticClass(), list, ASEPoint2);
}
