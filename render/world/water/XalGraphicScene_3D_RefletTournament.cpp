/*
 * Draws the world seen from a mirrored camera into an off-screen target that the sea then samples.
 * LoadWorldFor reads the map's description, sets fog, land, mirror plane and sky, then pairs the
 * target with a bump map in one object handed to the ocean; DoNotRender stays true until it
 * reaches its end. Each turn the mirror camera is refreshed before its matrices are applied, then
 * Render draws the sky and, by option, the rest. UnloadWorld undoes a load, and runs first both in
 * a new load and in the final release.
 */
#include "render/world/water/XalGraphicScene_3D_RefletTournament.h"

#include <algorithm>

#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/CalqueIMTerminal_Identity.h"
#include "render/world/plates/ObjetARendreLand.h"
#include "render/world/water/GameWorld_NewDalle3DOcean.h"
#include "render/world/water/GameWorld_NewDalle3D_Reflet.h"
#include "render/world/water/SuperCameraNavigator_Miroir.h"
#include "render/world/water/PorteXalRepereXFile_FollowPositionCamera.h"
#include "render/world/water/XalPlan3D.h"
#include "render/world/water/XalXFileModifior_ChangeRenderState.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NewXalXFile.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicScene_3D_RefletTournament_Carac)
void TXalGraphicScene_3D_RefletTournament_Carac::BindProperties(
    TPropertyBinder<TXalGraphicScene_3D_RefletTournament_Carac>& b) {
    using C = TXalGraphicScene_3D_RefletTournament_Carac;
    b.prop("PrecisionRenderTarget", &C::PrecisionRenderTarget);
    b.prop("CielASE", &C::CielASE);
    b.prop("BumpTexture", &C::BumpTexture);
    b.prop("BumpTiling", &C::BumpTiling);
    b.prop("BumpScale_X", &C::BumpScale_X);
    b.prop("BumpScale_Y", &C::BumpScale_Y);
    b.prop("BumpVitesse_X", &C::BumpVitesse_X);
    b.prop("BumpVitesse_Y", &C::BumpVitesse_Y);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicScene_3D_RefletTournament)
void TXalGraphicScene_3D_RefletTournament::BindProperties(TPropertyBinder<TXalGraphicScene_3D_RefletTournament>& b) {
    using C = TXalGraphicScene_3D_RefletTournament;
    b.prop("CielMultiCalque", &C::CielMultiCalque).stored(false);
    b.prop("CalqueRefletArene", &C::CalqueRefletArene).stored(false);
    b.prop("CalqueRefletTerrain", &C::CalqueRefletTerrain).stored(false);
    b.readonly("CameraReflet", &C::GetCameraReflet);
    b.readonly("PlanReflet", &C::GetPlanReflet);
}
XAL_MARK_INTERNAL(TXalGraphicScene_3D_RefletTournament)

namespace {
// The target's side: the graphic option, at least 16 (an option of 0 would make no target).
int32_t RefletTargetSize() {
    const TOptionGraphic_Config* c = CurrentGraphicDetail();
    const int32_t wanted = c ? c->RenderTargetRefletPrecision : 0;
    // No option, or one of 0 or less, gives 256; an option of 8 gives 16 and one of 8192 gives
    // 4096.
    return std::clamp(wanted > 0 ? wanted : 256, 16, 4096);
}

// Whether the device's capabilities allow the reflection; without the compatibility view
// (no device described yet) nothing forbids it.
bool RefletHardwareAllowed() {
    const TOptionGraphic_General* g = CurrentGraphicConfig();
    const TCompatibilityCaps* caps =
        g && g->OptionGraphic_Compatibility ? g->OptionGraphic_Compatibility->GetCompatibilityCaps() : nullptr;
    return !caps || (caps->GetInfoIsRenderTargetsAllowed() && caps->GetInfoIsBumpAllowed());
}

// Clamped so that a component cannot spill into its neighbour when the fog colour is packed: 300
// becomes 255 and -5 becomes 0.
uint8_t RefletByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }
}  // namespace

// The base constructor takes the camera, target and viewport as arguments, before this class has
// members to keep them in. They are therefore built here and carried by the struct through the
// delegating constructor, which hands them to the base and then stores them.
TXalGraphicScene_3D_RefletTournament::TParts TXalGraphicScene_3D_RefletTournament::MakeParts(
    TSuperCameraNavigator* mainCamera, float fieldOfView) {
    TParts p{};
    p.Size = RefletTargetSize();
    p.Viewport = CreateViewport(uint32_t(p.Size), uint32_t(p.Size));
    p.Target = XalNew<TDXSurfaceForTextureIM_RenderTargetWithZBuffer>();
    p.Target->AddRef();  // the scene's maker's, given back at its release
    // Sampled by the sea's bump object on the second stage, its bump map on the first: on the
    // first stage too, the reflection would be replaced by the bump map and the second stage
    // would read whatever texture was last left there. (Appended to a named string: gcc 12 warns
    // falsely of bounds when the sum of a temporary string and a text is moved out.)
    std::string targetName = kSceneName;
    targetName += "_RenderTarget";
    p.Target->Create(targetName, p.Size, p.Size, 1, 32, false);
    // A provisional plane at height 0; LoadWorldFor moves this same object to the water's height.
    // It must exist before the camera, which keeps a pointer to it.
    p.Plane = XalNew<TXalPlan3D>(kVecZero, kVecZ);
    p.Camera = XalNew<TSuperCameraNavigator_Miroir>(mainCamera, p.Viewport, fieldOfView, p.Plane);
    return p;
}

TXalGraphicScene_3D_RefletTournament::TXalGraphicScene_3D_RefletTournament(TSuperCameraNavigator* mainCamera,
                                                                           float fieldOfView)
    : TXalGraphicScene_3D_RefletTournament(MakeParts(mainCamera, fieldOfView)) {}

TXalGraphicScene_3D_RefletTournament::TXalGraphicScene_3D_RefletTournament(TParts parts)
    : TXalGraphicScene_3D_Common(kSceneName, parts.Camera, parts.Target, parts.Viewport),
      FOwnViewport(parts.Viewport),
      FMirror(static_cast<TSuperCameraNavigator_Miroir*>(parts.Camera)),
      FTarget(parts.Target),
      FPlane(parts.Plane),
      FSize(parts.Size) {
    DoNotRender = true;
}

// Sets the flags after the inherited step, then registers the scene in the container, which is
// where Global looks for it. Nothing is drawn until a world has been loaded.
void TXalGraphicScene_3D_RefletTournament::AfterConstruction() {
    inherited::AfterConstruction();
    DoNotRender = true;
    ClearZBuffer = true;
    ClearRenderSurface = false;
    if (auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer())) container->SetReflectionScene(this);
}

// Null without a container, without a registered scene, or when the registered one is of another
// class.
TXalGraphicScene_3D_RefletTournament* TXalGraphicScene_3D_RefletTournament::Global() {
    auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer());
    return container ? dynamic_cast<TXalGraphicScene_3D_RefletTournament*>(container->ReflectionScene()) : nullptr;
}

void TXalGraphicScene_3D_RefletTournament::ReleaseResources() {
    UnloadWorld();
    // The slot is emptied only if it still names this scene, so that another scene registered
    // since keeps its place.
    if (auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer()))
        if (container->ReflectionScene() == this) container->SetReflectionScene(nullptr);
    XalFreeAndNil(CielMultiCalque);
    XalFreeAndNil(CalqueRefletArene);
    XalFreeAndNil(CalqueRefletTerrain);
    inherited::ReleaseResources();
    // Gives back the reference taken in MakeParts.
    if (FTarget) FTarget->ReleaseRef();
    FTarget = nullptr;
    // The camera points at the plane, so it is freed first.
    XalFreeAndNil(FMirror);
    XalFreeAndNil(FPlane);
    XalFreeAndNil(FOwnViewport);
}

void TXalGraphicScene_3D_RefletTournament::CreateCalques() {
    // The terminal layer first: the arrays take its culling direction.
    CalqueRefletTerrain = XalNew<TCalqueIMTerminal_Identity>(nullptr, "CalqueForReflet");
    // Mirroring reverses the winding of the triangles, so the culling direction is negated here.
    // It is then read back below and given to the arrays, which keeps all the layers in agreement.
    CalqueRefletTerrain->SetSensCulling(-CalqueRefletTerrain->SensCulling());
    inherited::CreateCalques();
    const int32_t sens = CalqueRefletTerrain->SensCulling();
    CielMultiCalque = CreateMultiCalqueIMArray(nullptr, "Ciel" + GetSceneName(), 0, 1, 3);
    CalqueRefletArene = CreateMultiCalqueIMArray(nullptr, "Arene" + GetSceneName(), 0, 1, 3);
    for (TMultiCalqueIMArray* a : {GetDefaultMultiCalqueIMArray(), CielMultiCalque, CalqueRefletArene})
        if (a) a->SetSensCulling(sens);
}

TMultiCalqueIMArray* TXalGraphicScene_3D_RefletTournament::CreateDefaultMultiCalqueIMArray() {
    return CreateMultiCalqueIMArray(nullptr, "DefaultMC" + GetSceneName(), -1, 3, 3);
}

void TXalGraphicScene_3D_RefletTournament::ApplyCameraToRenderStates() {
    // Must come before the inherited call, which would otherwise apply the mirror pose of the
    // previous update.
    if (FMirror) FMirror->UpdateFromSource();
    inherited::ApplyCameraToRenderStates();
}

void TXalGraphicScene_3D_RefletTournament::UpdateBeforeRender() {
    // Keeps the viewport equal to the target: a target now 512 wide with a viewport of 256 gets a
    // new one of 512.
    if (FTarget && FOwnViewport &&
        (uint32_t(FTarget->GetWidth()) != FOwnViewport->dwWidth || uint32_t(FTarget->GetHeight()) != FOwnViewport->dwHeight)) {
        TXalViewport* v = CreateViewport(uint32_t(std::max(1, FTarget->GetWidth())), uint32_t(std::max(1, FTarget->GetHeight())));
        // The scene and the camera both receive the new viewport before the old one is freed, so
        // neither is left with a dangling pointer.
        SetViewport(v);
        if (FMirror) FMirror->SetViewport(v);
        XalFree(FOwnViewport);
        FOwnViewport = v;
    }
    inherited::UpdateBeforeRender();
}

// Records what it draws in FDrawn, in order, for DrawnLayers. The pointers are borrowed, and a
// null layer is neither drawn nor recorded.
void TXalGraphicScene_3D_RefletTournament::Draw(TCalqueIM* layer) {
    if (!layer) return;
    layer->Render();
    FDrawn.push_back(layer);
}

void TXalGraphicScene_3D_RefletTournament::Render() {
    FDrawn.clear();
    inherited::Render();
    // Placed before the sky is drawn, since the holder's matrix depends on where the mirror camera
    // stands this turn.
    if (FSkyHolder && FSkyContainer)
        FSkyHolder->FollowCamera(FSkyContainer->GetBoundingBoxMin().x, FSkyContainer->GetBoundingBoxMax().x);
    const TOptionGraphic_Config* options = CurrentGraphicDetail();
    // Without options or with this one off, the reflection shows the sky alone.
    const bool more = options && options->RenderMoreInReflection;
    if (FilledMode) {
        // The sky comes first: it is drawn without depth, so the land and the objects that follow
        // simply cover it.
        Draw(CielMultiCalque);
        if (more) {
            Draw(CalqueRefletTerrain);
            Draw(GetDefaultMultiCalqueIMArray());
            Draw(CalqueRefletArene);
        }
    }
    // Independent of the filled pass, so both may run in one frame. The layers keep the same order
    // and the same option, but are not recorded in FDrawn.
    if (GetWireFrameMode()) {
        RenderCalqueWireFrame(CielMultiCalque, false);
        if (more) {
            RenderCalqueWireFrame(CalqueRefletTerrain, false);
            RenderCalqueWireFrame(GetDefaultMultiCalqueIMArray(), false);
            RenderCalqueWireFrame(CalqueRefletArene, false);
        }
    }
}

// Collects what the reflection needs from the main scene. The ocean's terrain must already have
// been created there, or main.Ocean stays null and the sea is not given the bump object.
void TXalGraphicScene_3D_RefletTournament::LoadWorld() {
    TXalGraphicScene_3D_PrincipaleTournament* principal = TXalGraphicScene_3D_PrincipaleTournament::Global();
    if (!principal) return;
    TRefletMainScene main;
    main.WantsReflection = principal->HasOcean();
    main.BumpLayer = principal->CalqueNewTerrainReflet;
    if (auto* carac = dynamic_cast<TSuperGameWorld_NewDalle3DCarac*>(principal->GetGameWorldOcean()))
        main.Ocean = dynamic_cast<TGameWorld_NewDalle3DOcean*>(carac->GetGameWorld_Created());
    // Passed by address because LoadWorldFor writes the description's scales back into the main
    // scene.
    main.BumpScaleX = &principal->BumpScale_X;
    main.BumpScaleY = &principal->BumpScale_Y;
    LoadWorldFor(principal->MapFolder, main);
}

// Each early return leaves DoNotRender true, with the objects read so far kept in FMapObjects
// until the next UnloadWorld.
void TXalGraphicScene_3D_RefletTournament::LoadWorldFor(const std::string& mapFolder, const TRefletMainScene& main) {
    UnloadWorld();
    DoNotRender = true;
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    TDirectoryManager* files = DirectoryManager();
    auto there = [files](const std::string& name) { return files && files->FileExists(name); };
    // 1. The description.
    if (loader && there(mapFolder + "Scene3DReflet.Qdl")) try {
            for (TSuperXalObject* o : loader->LoadFileObjectsNow(mapFolder + "Scene3DReflet.Qdl")) {
                // The first description found wins. It is also kept in FMapObjects, which owns it;
                // FCarac only points into that list.
                if (!FCarac) FCarac = dynamic_cast<TXalGraphicScene_3D_RefletTournament_Carac*>(o);
                FMapObjects.push_back(o);
            }
        } catch (const std::exception& e) {
            SendDebugMessage(std::string("Scene3D_Reflet : ") + e.what());
        }
    ClearZBuffer = true;
    // With no description at all, the colour surface is cleared too.
    ClearRenderSurface = !(FCarac && FCarac->ClearOnlyZBuffer);
    const TOptionGraphic_Config* options = CurrentGraphicDetail();
    const bool wanted = main.WantsReflection && options && options->Reflet3D;
    if (!wanted || !FCarac) return;
    if (!RefletHardwareAllowed()) {
        SendDebugMessage(kNoSupportMessage);
        return;
    }
    // a. The fog.
    if (ZIDFog* fog = GetFog()) {
        const TXalGraphicScene_3D_RefletTournament_Carac& d = *FCarac;
        fog->Mode = uint32_t(d.FogMode());
        // Packed as alpha, red, green, blue: 255, 16, 32, 48 gives 0xFF102030.
        fog->SetColor(uint32_t(RefletByte(d.Fog_A)) << 24 | uint32_t(RefletByte(d.Fog_R)) << 16 |
                      uint32_t(RefletByte(d.Fog_G)) << 8 | uint32_t(RefletByte(d.Fog_B)));
        fog->FogStart = d.FogStart;
        fog->FogEnd = d.FogEnd;
        fog->FogDensity = d.FogDensity;
        fog->Actif = true;
    }
    // b. The reflected land; the plane at its water height.
    if (loader && there(mapFolder + "MapGameWorldReflet.qdl")) try {
            // The loaded objects join FMapObjects, so FreeMapObjects releases them with the
            // description.
            loader->LoadFilesInNamespaceCollect(kWorldNamespace, mapFolder + "MapGameWorldReflet.qdl", false,
                                                &FMapObjects);
        } catch (const std::exception& e) {
            SendDebugMessage(std::string("Scene3D_Reflet : ") + e.what());
        }
    TQDLDatabase* db = TQDLDatabase::Global();
    std::string worldName = kWorldNamespace;
    worldName += "/GameWorld3D_Principal_Reflet";
    // FWorld stays null when the name is absent or names another class; the mirror plane then lies
    // at height 0.
    if (auto* carac = dynamic_cast<TSuperGameWorld_NewDalle3DCarac*>(db ? db->FindObject(worldName) : nullptr))
        FWorld = dynamic_cast<TGameWorld_NewDalle3D_Reflet*>(carac->GetGameWorld_Created());
    // The mirror camera shares this plane object, so its next update uses the new height without
    // being told.
    if (FPlane) FPlane->SetPlane({0, 0, FWorld ? FWorld->HauteurEau : 0.0f}, kVecZ);
    // c. The sky, drawn without depth, culling or alpha around the mirror camera.
    if (!FCarac->CielASE.empty()) LoadSky(FCarac->CielASE);
    // d. The bump object: the reflection's picture and the sea's bump map, handed to the sea.
    TDXSurfaceForTextureImDico* textures = TextureDico();
    TDXSurfaceForTextureIm* bumpMap =
        textures && !FCarac->BumpTexture.empty() ? textures->GetTexture(FCarac->BumpTexture) : nullptr;
    if (TObjetARendreCacheDico* dico = ObjetARendreCacheDico())
        FBump = dico->GetWithTexture1(TObjetARendreWithoutRepere_T_Tex2_Vertex::StaticClass(),
                                      +[]() -> TObjetARendreCache* { return XalNew<TObjetARendreWithoutRepere_T_Tex2_Vertex>(); },
                                      main.BumpLayer, GetRenderTarget(), nullptr,
                                      TXalD3DRenderState_BumpForReflet::GetInstance(), bumpMap);
    // The scene's own reference, given back in UnloadWorld.
    if (FBump) FBump->AddRef();
    FOcean = main.Ocean;
    if (FOcean) {
        FOcean->SetReflectionObject(FBump, FCarac->BumpVitesse_X, FCarac->BumpVitesse_Y);
        FOcean->SetBumpTiling(FCarac->BumpTiling);
    }
    if (main.BumpScaleX) *main.BumpScaleX = FCarac->BumpScale_X;
    if (main.BumpScaleY) *main.BumpScaleY = FCarac->BumpScale_Y;
    // e. Shown, its per-turn work included.
    RegisterTourInfo();
    // Last, so that no frame is drawn from a half-loaded world.
    DoNotRender = false;
}

// The list is moved to a local first, so the member is already empty while the objects are being
// destroyed.
void TXalGraphicScene_3D_RefletTournament::FreeMapObjects() {
    std::vector<TSuperXalObject*> objects;
    objects.swap(FMapObjects);
    for (TSuperXalObject* o : objects) XalFree(o);
}

void TXalGraphicScene_3D_RefletTournament::UnloadWorld() {
    DoNotRender = true;
    // The sea holds its own reference to the bump object, and may already be gone with its map.
    FOcean = nullptr;
    inherited::UnloadWorld();
    // Dropped before FreeMapObjects frees the descriptions from which this pointer was obtained.
    FWorld = nullptr;
    if (ZIDFog* fog = GetFog()) fog->Actif = false;
    FreeSky();
    FreeMapObjects();
    // The description was one of the objects just freed.
    FCarac = nullptr;
    if (FBump) FBump->ReleaseRef();
    FBump = nullptr;
}

// A failure part way leaves the members as they stand; FreeSky copes with each of them being null
// or set.
void TXalGraphicScene_3D_RefletTournament::LoadSky(const std::string& mesh) {
    TNewXalXFile_LodContainer_Dico* meshes = TNewXalXFile_LodContainer_Dico::Global();
    if (!meshes || !CielMultiCalque) return;
    FSkyModifior = XalNew<TXalXFileModifior_ChangeRenderState>(TXalD3DRenderState_NoAlpha_LVertex_NoCulling_NoZBuffer::GetInstance());
    FSkyHolder = XalNew<TPorteXalRepereXFile_FollowPositionCamera>(CielMultiCalque, FMirror);
    FSkyContainer = meshes->GetContainerForLod(mesh, 0, FSkyModifior);
    TNewXalXFile* asset = nullptr;
    if (FSkyContainer) {
        // Both references are taken as soon as there is a container, even if it yields no mesh,
        // because FreeSky gives both back whenever FSkyContainer is set.
        FSkyContainer->AddRef();
        FSkyContainer->AddDisplayRef();
        asset = FSkyContainer->GetXFile();
    }
    // The holder remains, without a mesh and not shown, and the rest of the world still loads.
    if (!asset) {
        SendDebugMessage("Scene3D_Reflet : ciel [" + mesh + "] introuvable");
        return;
    }
    FSkyHolder->SetXFile(asset->GetFrameXFile(0));
    FSkyHolder->SetVisible(true);
}

// Undoes LoadSky from the user to the used: the holder is hidden and loses its mesh before the
// container that supplied it is released, and the modifier given to that container goes last.
void TXalGraphicScene_3D_RefletTournament::FreeSky() {
    if (FSkyHolder) {
        FSkyHolder->SetVisible(false);
        FSkyHolder->SetXFile(nullptr);
    }
    XalFreeAndNil(FSkyHolder);
    if (FSkyContainer) {
        FSkyContainer->ReleaseDisplayRef();
        FSkyContainer->ReleaseRef();
    }
    FSkyContainer = nullptr;
    XalFreeAndNil(FSkyModifior);
}

// Names from the last Render in drawing order, the filled pass only. The layers recorded there
// must still exist.
std::vector<std::string> TXalGraphicScene_3D_RefletTournament::DrawnLayers() const {
    std::vector<std::string> names;
    for (const TCalqueIM* layer : FDrawn) names.push_back(layer->Name());
    return names;
}
