/*
 * Hands out the class references of the graphic characteristics and of the helpers that go with
 * them: mobile sons, trails, lights, link models and the model fitter. One function adds them to a
 * list the caller owns, one entry per line, and nothing else happens here. The sequence of the
 * lines is therefore the sequence the caller sees. A class left out of the function is simply not
 * in what it hands over, so a new kind of characteristic needs both its include and its line.
 */
#include "render/world/graphics/GraphicClasses.h"

#include "render/world/graphics/GraphicCarac.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "render/world/lights/LightCarac.h"
#include "render/world/trails/GraphicCaracTraine.h"
#include "render/world/trails/LinkModels.h"
#include "render/world/trails/MatrixAnimationClass.h"

// Entries go after whatever the list already holds; nothing is cleared and no duplicate is looked
// for, so a second call on the same list would add the whole set again.
void AppendGraphicClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TGraphicCarac::StaticClass());
    list.push_back(TGraphicCaracAutoBuild::StaticClass());
    list.push_back(TGraphicDescriptor::StaticClass());
    list.push_back(TGraphicCarac2D::StaticClass());
    list.push_back(TGraphicCaracWithScene::StaticClass());
    list.push_back(TGraphicCarac3D::StaticClass());
    list.push_back(TGraphicCarac3D_WithModelSupport::StaticClass());
    list.push_back(TGraphicCarac3DActionable::StaticClass());
    list.push_back(TGraphicCaracWithMouvement::StaticClass());
    list.push_back(TGraphicCarac3DVol::StaticClass());
    // Among the unit kinds a parent comes ahead of its children: this class precedes
    // TGraphicCarac3DWalkerTireur, which precedes its Rampeur and VolantTireur variants. Keep that
    // when inserting a kind.
    list.push_back(TGraphicCarac3DMobile::StaticClass());
    list.push_back(TGraphicCarac3DWalkerTireur::StaticClass());
    list.push_back(TGraphicCarac3DWalkerTireurRampeur::StaticClass());
    list.push_back(TGraphicCarac3DAltar::StaticClass());
    list.push_back(TGraphicCarac3DWalkerTireurVolantTireur::StaticClass());
    list.push_back(TGraphicCarac3DTransportWalker::StaticClass());
    list.push_back(TGraphicCarac3DVolant::StaticClass());
    list.push_back(TGraphicCarac3DVolantTireur::StaticClass());
    list.push_back(TGraphicCarac3DTransportVolant::StaticClass());
    list.push_back(TGraphicCarac3DTransportVolantTireur::StaticClass());
    list.push_back(TGraphicCarac3DTransportVolantTireurWalkerTireur::StaticClass());
    list.push_back(TGraphicCarac3DDropZone::StaticClass());
    list.push_back(TGraphicCaracVisibilityBoundingBox::StaticClass());
    list.push_back(TGraphicCaracGeometric::StaticClass());
    list.push_back(TGraphicCaracModel3D::StaticClass());
    list.push_back(TModel3DScaleAndTranslateAjusteur::StaticClass());
    // Sons are listed beside characteristics because they too are chosen by class reference:
    // TGraphicCaracModel3D::CreateModelSon receives one and gives nil when it is not a
    // TMobileSonAnimLod3D.
    list.push_back(TMobileSonAnimLod3D::StaticClass());
    list.push_back(TMobileSonAnimLod3D_AutoAnim::StaticClass());
    list.push_back(TGraphicCaracLight::StaticClass());
    list.push_back(TGraphicCaracPointLight::StaticClass());
    list.push_back(TGraphicCaracTraine::StaticClass());
    list.push_back(TGraphicCaracTraine_Blend::StaticClass());
    list.push_back(TGraphicCaracTraine_AlphaDetail::StaticClass());
    list.push_back(TGraphicCaracTraine_Detail::StaticClass());
    list.push_back(TGraphicCaracTraine_Alpha::StaticClass());
    list.push_back(TGraphicCaracTraine_Ombre::StaticClass());
    list.push_back(TGraphicCaracTraine_Debug::StaticClass());
    list.push_back(TGraphicCaracTraine_TypeParametrable::StaticClass());
    list.push_back(TMobileSonTraine::StaticClass());
    // This reference comes from a free function instead of a StaticClass call, so no C++ type is
    // named here for it.
    list.push_back(MobileSonGeometricMatrixAnimationClass());
    list.push_back(TSuperLinkModel::StaticClass());
    list.push_back(TModelForSupport3DForLien_Fil::StaticClass());
    list.push_back(TModelForSupport3DForLien_Fil_Generic::StaticClass());
    list.push_back(TModelForSupport3DForLien_Fil_Blend::StaticClass());
    list.push_back(TModelForSupport3DForLien_Ruban::StaticClass());
    list.push_back(TModelForSupport3DForLien_Ruban_AlphaDetail::StaticClass());
}
