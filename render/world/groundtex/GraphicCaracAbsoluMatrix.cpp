/*
 * Builds a child mobile placed by a matrix that the data stores in the carac: creation copies the
 * matrix and its mode flag into the son's calculator. The shadow variant also keeps one ground
 * carac in an auto-build list that owns it.
 */
#include "render/world/groundtex/GraphicCaracAbsoluMatrix.h"

#include "foundation/containers/NewList.h"
#include "foundation/object/XalTypeInfo.h"
#include "world/mobiles/Mobile.h"

XAL_IMPLEMENT_CLASS(TMobileSon_UseAbsoluteMatrix)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracGeometric_AbsoluMatrix)
XAL_IMPLEMENT_CLASS(TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific)

void TGraphicCaracGeometric_AbsoluMatrix::BindProperties(TPropertyBinder<TGraphicCaracGeometric_AbsoluMatrix>& b) {
    b.prop("UseAsLocalMatrix", &TGraphicCaracGeometric_AbsoluMatrix::UseAsLocalMatrix);
}

void TGraphicCaracGeometric_AbsoluMatrix::RegisterQDLTypeInfo(TXalClassRef) {
    using C = TGraphicCaracGeometric_AbsoluMatrix;
    // The matrix is declared here and the flag in BindProperties; the data needs both.
    TXalTypeInfoBuilder<C>().field("RepereLocal", TXalExtraKind::Matrix, &C::FMatrix);
}

TMobile* TGraphicCaracGeometric_AbsoluMatrix::CreateMobile(TMobile* parent) {
    if (!parent) return nullptr;
    auto* son = parent->CreateSon<TMobileSon_UseAbsoluteMatrix>();
    if (TUseAbsoluteMatrixCalculator* calc = son->GetAbsoluteCalculator()) {
        calc->SetMatrix(FMatrix);
        calc->SetRelative(UseAsLocalMatrix);
    }
    son->Invalidate();
    return son;
}

void TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific::HoldGroundCarac(TGraphicCaracAutoBuild* ground) {
    // Nil is ignored, so passing it does not drop the held carac.
    if (!ground || ground == FGround) return;
    if (!GraphicCaracAutoBuildList) GraphicCaracAutoBuildList = XalNew<TNewList>();
    if (FGround) {
        GraphicCaracAutoBuildList->Remove(FGround);
        // Once the list has given up ownership nobody else would free the old carac, so it is
        // freed here.
        if (GraphicCaracAutoBuildList->ForgetOwnedItem(FGround)) XalFree(FGround);
    }
    FGround = ground;
    GraphicCaracAutoBuildList->Add(ground);
    // Released with the list, so with this carac.
    GraphicCaracAutoBuildList->AdoptItem(ground);
}

void TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific::ReleaseResources() {
    // FGround is only a second pointer to an item the list owns; clearing it first keeps it from
    // dangling.
    FGround = nullptr;
    TGraphicCaracGeometric_AbsoluMatrix::ReleaseResources();
}

void AppendAbsoluMatrixClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TMobileSon_UseAbsoluteMatrix::StaticClass());
    list.push_back(TGraphicCaracGeometric_AbsoluMatrix::StaticClass());
    list.push_back(TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific::StaticClass());
}
