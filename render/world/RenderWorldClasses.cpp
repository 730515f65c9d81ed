/*
 * Gathers the class references of this library into one list and feeds them to the class registry.
 * The list is built on first request, partly from classes named here and partly by Append helpers
 * that the library's subfolders provide, and it then stays for the run. Registration reads that
 * same list, so a class added to it needs no second entry elsewhere. A program that wants
 * everything below this library as well makes one call, which registers the lower libraries first.
 */
#include "render/world/RenderWorldClasses.h"

#include "effects/EffectsClasses.h"
#include "qdl/db/QDLBinHelper.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "world/WorldClasses.h"
// The terrain description maps name.
#include "render/world/shadows/GraphicCaracBoundingBox.h"
#include "render/world/terrain/GameWorld_NewDalle3DCarac.h"
// The lightmapped terrain descriptions maps name.
#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmapCarac.h"
// decals
#include "render/world/decals/TextureAnimationDescriptor.h"
#include "render/world/decals/NewDecalClasses.h"
#include "render/world/decals/TriangleExportFilterClipper.h"
#include "render/world/particles/ParticleClasses.h"
// Model modifiers, mesh resources and selection boxes.
#include "render/world/models/BoundingBoxDescriptor.h"
#include "render/world/models/Model3DModifior.h"
#include "render/world/models/XalRessourceXFile.h"
// The arena built from one model.
#include "render/world/terrain/GameWorld_NewDalle3D_BigASE.h"
#include "render/world/graphics/GraphicClasses.h"
#include "render/world/groundtex/GraphicCaracTexOnGround.h"
#include "render/world/shadows/GenerateurOmbreStatique.h"
#include "render/world/shadows/XalGraphicScene3D_Ombre.h"
#include "render/world/lifts/GraphicCaracAscenseur.h"
#include "render/world/occupation/GraphicCaracOccupation.h"
#include "render/world/plates/PlancherRectangleLook.h"
#include "render/world/water/WaterClasses.h"
#include "render/world/turret/GraphicCaracTourelle.h"
#include "render/world/crowd/CrowdClasses.h"
#include "render/world/minimap/MinimapClasses.h"

const std::vector<TXalClassRef>& RenderWorldClassList() {
    // The lambda runs once, on the first call, and later calls return the same vector. Building it
    // inside the function rather than at namespace scope means no StaticClass is asked for before
    // somebody needs the list, whatever the order in which source files initialise their globals.
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        // The terrain description maps name.
        l.push_back(TSuperGameWorld_NewDalle3DCarac::StaticClass());
        // decals: animated textures
        l.push_back(TTextureAnimationDescriptor::StaticClass());
        // Each Append helper receives the list under construction, so the place of its call
        // decides where its classes stand in registration order. Moving a call moves the whole
        // group.
        AppendNewDecalClasses(l);
        AppendTriangleFilterClipperClasses(l);
        AppendParticleClasses(l);
        // Model modifiers, mesh resources and selection boxes.
        l.push_back(TModel3DModifiorCarac::StaticClass());
        l.push_back(TModel3DModifiorGeneric::StaticClass());
        l.push_back(TModel3DColorModifior::StaticClass());
        l.push_back(TModel3DClipperModifior::StaticClass());
        l.push_back(TXalRessourceXFile::StaticClass());
        l.push_back(TXalRessourceXFileAlone::StaticClass());
        l.push_back(TXalRessourceXFile_BoundingBox::StaticClass());
        l.push_back(TXalRessourceXFileModifior::StaticClass());
        l.push_back(TXalRessourceXFileAloneModifior::StaticClass());
        l.push_back(TRessourceListKardun::StaticClass());
        l.push_back(TBoundingBoxDescriptor::StaticClass());
        l.push_back(TBoundingBoxDescriptorDirect::StaticClass());
        l.push_back(TBoundingBoxDescriptorModelASE::StaticClass());
        // The lightmapped terrain descriptions.
        l.push_back(TGameWorld_NewDalle3D_WithLightmap_MipMap_Carac::StaticClass());
        l.push_back(TGameWorld_MipMapForUnitBalise_Carac::StaticClass());
        // The arena built from one model.
        l.push_back(TGameWorld_BigModel3D_Carac::StaticClass());
        l.push_back(TGameWorld_Arene::StaticClass());
        AppendGraphicClasses(l);
        AppendGroundTexClasses(l);
        AppendStaticShadowClasses(l);
        AppendShadowSceneClasses(l);
        AppendOccupationCaracClasses(l);
        AppendAscenseurCaracClasses(l);
        AppendPlancherRectangleAspectClasses(l);
        AppendWaterClasses(l);
        AppendTurretClasses(l);
        AppendCrowdClasses(l);
        AppendMinimapClasses(l);
        // A box drawn around what a graphic description builds.
        l.push_back(TGraphicCaracBoundingBox::StaticClass());
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& RenderWorldInternalClassList() {
    // Empty, yet still a real vector that lives to the end of the run, so a caller can loop over
    // the reference without a special case. RegisterRenderWorldClasses does not read it.
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterRenderWorldClasses() { RegisterClassArray(RenderWorldClassList()); }

// The sequence is part of the contract: this library's own list goes last, after the libraries it
// builds on. A new lower library belongs before the final call.
void RegisterClassesUpToRenderWorld() {
    RegisterDataLanguageClasses();
    RegisterRenderCoreClasses();
    RegisterRenderSceneClasses();
    RegisterWorldClasses();
    RegisterEffectsClasses();
    RegisterRenderWorldClasses();
}
