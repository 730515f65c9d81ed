/*
 * Describes the 3D model objects to the data language and registers their classes. The model name
 * goes through the property binder, while the matrix and scale go through extra type information
 * that calls their getters and setters. The two functions at the end register the model classes
 * and the vertex record classes.
 */
#include "render/scene/arena/QDLObjet3D.h"

#include "foundation/containers/NewList.h"
#include "foundation/object/XalTypeInfo.h"
#include "qdl/db/QDLBinHelper.h"
#include "render/core/geometry/MacNewXalD3DVertex.h"
#include "render/core/geometry/XalTypeVertex.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TQDLObjet3D)
XAL_IMPLEMENT_CLASS(TQDLObjet3D_TestDecors)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TQDLObjet3DList)

TQDLObjet3D::TQDLObjet3D() : FMatrix(kIdentityMatrix) {}

void TQDLObjet3D::BindProperties(TPropertyBinder<TQDLObjet3D>& b) { b.prop("Model", &TQDLObjet3D::Model); }

void TQDLObjet3D::RegisterQDLTypeInfo(TXalClassRef) {
    using C = TQDLObjet3D;
    TXalTypeInfoBuilder<C>()
        .prop("Matrix", TXalExtraKind::Matrix, &C::GetMatrix, &C::SetMatrix)
        .prop("ScaleVector", TXalExtraKind::Vector, &C::GetScaleVector, &C::SetScaleVector);
}

void TQDLObjet3DList::BindProperties(TPropertyBinder<TQDLObjet3DList>& b) {
    // Both the list and its items are declared as owned; the release below works from these
    // declarations, not from code naming the field.
    b.prop("List", &TQDLObjet3DList::List).owned().items(TXalItemOwnership::Owns);
}

void TQDLObjet3DList::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

void RegisterObjet3DClasses() {
    RegisterClassArray({TQDLObjet3D::StaticClass(), TQDLObjet3D_TestDecors::StaticClass(), TQDLObjet3DList::StaticClass()});
}

// The D3DVertex descriptor alone decides: if it exists, the whole creation step is skipped, so
// calling again does not create the set twice.
void RegisterVertexRecordClasses() {
    RegisterClassArray({TMacNewXalD3DVertex::StaticClass(), TMacNewXalLVertex::StaticClass(),
                        TMacNewXalTLVertex::StaticClass(), TMacNewXalVertexTerrain::StaticClass(),
                        TMacNewXalVertex_T_Tex2::StaticClass()});
    // The engine makes each layout's descriptor together with the vertex types built on it.
    if (!VertexClass(TVertexClassKind::D3DVertex)) CreateVertexClassesAndTypes();
}
