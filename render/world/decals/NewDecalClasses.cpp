/*
 * Appends the five decal characteristics and then the four decal factories to the caller's list.
 */
#include "render/world/decals/NewDecalClasses.h"

#include "render/world/decals/GraphicCaracNewDecal.h"
#include "render/world/decals/ObjetARendreFactoryCarac.h"

// Entries already in the list stay in front, and a second call on the same list would append all
// nine again, since nothing checks for duplicates.
void AppendNewDecalClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TGraphicCaracNewDecal_Blend::StaticClass());
    list.push_back(TGraphicCaracNewDecal_AlphaDetail::StaticClass());
    list.push_back(TGraphicCaracNewDecal_Ombre::StaticClass());
    list.push_back(TGraphicCaracNewDecal_Alpha::StaticClass());
    list.push_back(TGraphicCaracNewDecal_TypeParamatrable::StaticClass());
    list.push_back(TObjetARendreFactoryCarac_Decal_Blend::StaticClass());
    list.push_back(TObjetARendreFactoryCarac_Decal_Alpha::StaticClass());
    list.push_back(TObjetARendreFactoryCarac_Decal_AlphaDetail::StaticClass());
    list.push_back(TObjetARendreFactoryCarac_Decal_Ombre::StaticClass());
}
