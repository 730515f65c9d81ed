/*
 * Runs the main arena scene: it makes the camera, the viewport and the layers, loads a map folder
 * into them, draws the layers in a fixed order each frame and takes the map down again. The scene
 * starts with DoNotRender set, and LoadWorld clears it as its last step. World objects come from
 * the QDL database and are kept in one list, while the terrain, sea and box tree pointers only
 * borrow from them, so unloading drops the borrowers first. A missing or unreadable map file is
 * reported and the load carries on without it.
 */
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"

#include <algorithm>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/graphics/XalDirectXResolution.h"
#include "app/tasks/TaskControler.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/RenderSceneImports.h"
#include "render/scene/arena/XalGraphicSceneCarac.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/movers/CameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/CalqueIMTerminal_Identity.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/visibility/BoxTree.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicScene_3D_PrincipaleTournament)

void TXalGraphicScene_3D_PrincipaleTournament::BindProperties(
    TPropertyBinder<TXalGraphicScene_3D_PrincipaleTournament>& b) {
    using C = TXalGraphicScene_3D_PrincipaleTournament;
    // These can be written from data, unlike the entries further down.
    b.prop("BumpAngleVitesse", &C::BumpAngleVitesse);
    b.prop("NoBump", &C::NoBump);
    b.prop("BumpScale_X", &C::BumpScale_X);
    b.prop("BumpScale_Y", &C::BumpScale_Y);
    b.prop("HideSea", &C::HideSea);
    // What the scene makes and loads, for data and the developer tools to reach; read only.
    b.readonly("CalqueCiel3DFirst", &C::Layer<&C::CalqueCiel3DFirst>);
    b.readonly("CalqueCiel3DSecond", &C::Layer<&C::CalqueCiel3DSecond>);
    b.readonly("CalqueNewTerrainFond", &C::Layer<&C::CalqueNewTerrainFond>);
    b.readonly("CalqueNewTerrainFondTransition", &C::Layer<&C::CalqueNewTerrainFondTransition>);
    b.readonly("CalqueNewTerrainOcean", &C::Layer<&C::CalqueNewTerrainOcean>);
    b.readonly("CalqueNewTerrainReflet", &C::Layer<&C::CalqueNewTerrainReflet>);
    b.readonly("CalqueNewTerrainVague", &C::Layer<&C::CalqueNewTerrainVague>);
    b.readonly("CalqueNewTerrainTerre", &C::Layer<&C::CalqueNewTerrainTerre>);
    b.readonly("CalqueNewTerrainTerreTransition", &C::Layer<&C::CalqueNewTerrainTerreTransition>);
    b.readonly("CalqueNewTerrainCaseDebug", &C::Layer<&C::CalqueNewTerrainCaseDebug>);
    b.readonly("CalqueBoundingBox", &C::Layer<&C::CalqueBoundingBox>);
    b.readonly("CalqueDebug", &C::Layer<&C::CalqueDebug>);
    b.readonly("CalqueSousMarin", &C::Layer<&C::CalqueSousMarin>);
    b.readonly("MultiCalqueArene", &C::Layer<&C::MultiCalqueArene>);
    b.readonly("GameWorld3DPrincipal", &C::GetGameWorld3DPrincipal);
    b.readonly("GameWorldOcean", &C::GetGameWorldOcean);
    b.readonly("GameWorld_NewDalle3D_CaseDebug", &C::GetCaseDebugObject);
    b.readonly("IGameWorld_NewDalle3D_Principal", &C::GetPrincipalObject);
    b.readonly("MobilePosition", &C::GetMobilePosition);
}

namespace {

void Report(const std::string& text) { SendDebugMessage("Scene_3D_Principale : " + text); }

// Each side falls back on its own: a resolution of 1024 by 0 gives 1024x480. The result is
// therefore never zero, even before DirectX is set up.
void CurrentResolution(uint32_t& width, uint32_t& height) {
    width = 640;
    height = 480;
    if (TXalDirectX8Init* init = XalDirectX8Init())
        if (TXalDirectXResolutionReadOnly* r = init->GetResolution()) {
            if (r->Width() > 0) width = uint32_t(r->Width());
            if (r->Height() > 0) height = uint32_t(r->Height());
        }
}

// Without a directory manager every file counts as absent.
bool FileThere(const std::string& name) {
    TDirectoryManager* dm = DirectoryManager();
    return dm && dm->FileExists(name);
}

// The file's first object; nil, reported, when the file is missing or does not load.
TSuperXalObject* LoadFirstObject(const std::string& name) {
    if (!FileThere(name)) {
        Report("fichier absent [" + name + "]");
        return nullptr;
    }
    try {
        TObjectVector objects = TQDLDatabase_Load::Global()->LoadFileObjectsNow(name);
        TSuperXalObject* first = objects.empty() ? nullptr : objects[0];
        // The caller receives only the first object and must free it; the others would have no
        // owner, so they go here.
        for (size_t i = 1; i < objects.size(); ++i) XalFree(objects[i]);
        if (!first) Report("aucun objet dans [" + name + "]");
        return first;
    } catch (const std::exception& e) {
        Report("fichier illisible [" + name + "] : " + e.what());
        return nullptr;
    }
}

// Keeps a colour channel within its 8 bits, so that it cannot spill into its neighbours when the
// fog colour is packed.
int32_t Byte(int32_t v) { return std::clamp(v, 0, 255); }

}  // namespace

// Makes the viewport and the camera before the base class is constructed, because the base
// constructor takes both. The public constructor passes the result to the private one, which also
// keeps the two pointers so that ReleaseResources can free them.
TXalGraphicScene_3D_PrincipaleTournament::TParts TXalGraphicScene_3D_PrincipaleTournament::MakeParts() {
    uint32_t width = 0, height = 0;
    CurrentResolution(width, height);
    auto* viewport = XalNew<TXalViewport>(width, height);
    float back = 0;
    if (TOptionGraphic_Config* detail = CurrentGraphicDetail()) back = detail->DistanceVision;
    // A configuration without a distance of vision would give a refused frustum.
    if (!(back > 10)) back = 5000;
    // The game's navigator, moved by the player, once the input data is loaded (the game);
    // a fixed camera otherwise (tools and tests that draw a set view).
    TQDLDatabase* db = TQDLDatabase::Global();
    // The recorder's presence in the database is the sign that the input data is loaded, so that
    // data has to be read before the scene is constructed for the player's navigator to be chosen.
    if (db && db->FindObject(TCameraNavigator::kRecorderName)) {
        auto* navigator = XalNew<TCameraNavigator>(float(width), viewport, float(height));
        navigator->SetClippingPlanes(10.0f, back);
        return TParts{viewport, navigator};
    }
    auto* camera = XalNew<TSuperCameraNavigator>(kVecZero, kVecX, kVecZ, 10.0f, back, XAL_PI_4, viewport);
    return TParts{viewport, camera};
}

TXalGraphicScene_3D_PrincipaleTournament::TXalGraphicScene_3D_PrincipaleTournament()
    : TXalGraphicScene_3D_PrincipaleTournament(MakeParts()) {}

// The base receives the same two pointers that are kept here; they are the scene's own and outlive
// the base's use of them.
TXalGraphicScene_3D_PrincipaleTournament::TXalGraphicScene_3D_PrincipaleTournament(TParts parts)
    : TXalGraphicScene_3D_Common(kSceneName, parts.Camera, nullptr, parts.Viewport),
      FOwnViewport(parts.Viewport),
      FOwnCamera(parts.Camera) {
    DoNotRender = true;
}

void TXalGraphicScene_3D_PrincipaleTournament::AfterConstruction() {
    inherited::AfterConstruction();
    // Set again after the inherited step, so the scene stays undrawn until LoadWorld has finished,
    // whatever that step did to the flag.
    DoNotRender = true;
    ClearZBuffer = true;
    ClearRenderSurface = false;
    BumpScale_X = BumpScale_Y = 0.1f;
    MakeMainScene();
    // The scene becomes reachable through Global only here, once its main scene is made; before
    // that Global gives whatever the slot held.
    RenderScene().MainArenaScene = this;
    if (auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer())) container->SetMainScene(this);
}

// Takes things down from the inside out: the world, the layers, the global links, the base, and
// last the camera and viewport the base was built with. The camera goes before the viewport
// because it was constructed on it.
void TXalGraphicScene_3D_PrincipaleTournament::ReleaseResources() {
    // The world's objects sit in the layers: they go before the layers do.
    UnloadWorld();
    FreeLayers();
    // Both links are cleared only if they still point at this scene, so that a newer scene that
    // took them over keeps them.
    if (RenderScene().MainArenaScene == this) RenderScene().MainArenaScene = nullptr;
    if (auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer()))
        if (container->MainScene() == this) container->SetMainScene(nullptr);
    inherited::ReleaseResources();
    XalFreeAndNil(FOwnCamera);
    XalFreeAndNil(FOwnViewport);
}

TXalGraphicScene_3D_PrincipaleTournament* TXalGraphicScene_3D_PrincipaleTournament::Global() {
    return RenderScene().MainArenaScene;
}

// Makes the scene's layers, all held by raw pointers. A layer added here also needs its line in
// FreeLayers, or it leaks, and its place in Render, which draws them by name and not from a list.
void TXalGraphicScene_3D_PrincipaleTournament::CreateCalques() {
    inherited::CreateCalques();
    // Made global so that drawables which name no layer of their own, such as the box models, find
    // this scene's array.
    if (TMultiCalqueIMArray* defaultArray = GetDefaultMultiCalqueIMArray()) defaultArray->MakeGlobal();
    auto identity = [](const char* name) { return XalNew<TCalqueIMTerminal_Identity>(nullptr, name); };
    // The scene's name is part of this layer's name, unlike the fixed names of the others.
    CalqueSousMarin = CreateMultiCalqueIMArray(nullptr, "CalqueSousMarin" + GetSceneName(), 0, 2, 3);
    CalqueCiel3DFirst = identity("NewCalqueCiel3DFirst");
    CalqueCiel3DSecond = identity("NewCalqueCiel3DSecond");
    CalqueNewTerrainFond = identity("CalqueFond");
    CalqueNewTerrainFondTransition = identity("CalqueFondTransition");
    CalqueNewTerrainOcean = identity("CalqueOcean");
    CalqueNewTerrainReflet = identity("NewCalReflet");
    CalqueNewTerrainVague = identity("CalqueVague");
    CalqueNewTerrainTerre = identity("CalqueTerre");
    CalqueNewTerrainTerreTransition = identity("CalqueTerreTransition");
    CalqueNewTerrainCaseDebug = identity("NewCalTerreCaseDebug");
    CalqueDebug = XalNew<TCalqueIMTerminal>(nullptr, "NewDebug");
    MultiCalqueArene = CreateMultiCalqueIMArray(nullptr, "MultiCalqueArene", 0, 1, 3);
    CalqueBoundingBox = identity("NewBoundingBox");
}

// Each pointer is set to nil as its layer goes, so a second call does nothing and Draw skips the
// layer. The world must be unloaded first, since its objects sit in these layers.
void TXalGraphicScene_3D_PrincipaleTournament::FreeLayers() {
    XalFreeAndNil(CalqueSousMarin);
    XalFreeAndNil(CalqueCiel3DFirst);
    XalFreeAndNil(CalqueCiel3DSecond);
    XalFreeAndNil(CalqueNewTerrainFond);
    XalFreeAndNil(CalqueNewTerrainFondTransition);
    XalFreeAndNil(CalqueNewTerrainOcean);
    XalFreeAndNil(CalqueNewTerrainReflet);
    XalFreeAndNil(CalqueNewTerrainVague);
    XalFreeAndNil(CalqueNewTerrainTerre);
    XalFreeAndNil(CalqueNewTerrainTerreTransition);
    XalFreeAndNil(CalqueNewTerrainCaseDebug);
    XalFreeAndNil(CalqueDebug);
    XalFreeAndNil(MultiCalqueArene);
    XalFreeAndNil(CalqueBoundingBox);
}

// Draws one layer, either normally or in the debug display mode. Only normal draws are noted in
// FDrawn, so DrawnLayers does not show the debug passes. A nil layer is skipped, which lets Render
// name layers without testing them.
void TXalGraphicScene_3D_PrincipaleTournament::Draw(TCalqueIM* layer, bool debug) {
    if (!layer) return;
    if (debug) {
        RenderCalqueDebugMode(layer);
        return;
    }
    layer->Render();
    FDrawn.push_back(layer);
}

// Draws from back to front: sky, far terrain, undersea, sea, land, arena, then the default array
// and the debug layers. Most layers have a normal pass, made only in filled mode, and a debug pass
// right after it. FHideWorld drops everything from the sky to the arena but leaves the default
// array, the case grid, the bounding boxes and the debug layer.
void TXalGraphicScene_3D_PrincipaleTournament::Render() {
    inherited::Render();
    // The list describes one frame only; without this it would grow with each one.
    FDrawn.clear();
    const bool filled = FilledMode;
    const TCFFlags* flags = CFFlags();
    if (!(flags && flags->FHideWorld)) {
        // The sky is drawn whatever the filled mode, and has no debug pass.
        Draw(CalqueCiel3DFirst, false);
        Draw(CalqueCiel3DSecond, false);
        if (filled) {
            Draw(CalqueNewTerrainFond, false);
            Draw(CalqueNewTerrainFondTransition, false);
        }
        Draw(CalqueNewTerrainFond, true);
        if (filled) Draw(CalqueSousMarin, false);
        Draw(CalqueSousMarin, true);
        // HideSea drops the sea's normal and debug passes together, and with them the turning of
        // the bump angle.
        if (!HideSea) {
            if (filled) {
                Draw(CalqueNewTerrainOcean, false);
                // Has to come between the ocean and the reflection: it sets device state on
                // texture stage 0 just before the reflection layer is drawn. The ocean has already
                // been drawn by then, so a change made here reaches it at the earliest in the next
                // frame.
                SetUpSeaBump();
                Draw(CalqueNewTerrainReflet, false);
                Draw(CalqueNewTerrainVague, false);
            }
            Draw(CalqueNewTerrainOcean, true);
            Draw(CalqueNewTerrainReflet, true);
        }
        if (filled) {
            Draw(CalqueNewTerrainTerre, false);
            Draw(CalqueNewTerrainTerreTransition, false);
        }
        Draw(CalqueNewTerrainTerre, true);
        if (filled) Draw(MultiCalqueArene, false);
        Draw(MultiCalqueArene, true);
    }
    if (filled) Draw(GetDefaultMultiCalqueIMArray(), false);
    Draw(GetDefaultMultiCalqueIMArray(), true);
    // The case grid and, at the end, the debug layer are drawn in both filled and unfilled mode.
    Draw(CalqueNewTerrainCaseDebug, false);
    if (filled) Draw(CalqueBoundingBox, false);
    Draw(CalqueBoundingBox, true);
    Draw(CalqueDebug, false);
}

// In overdraw mode the inherited step runs with the fog switched off for the length of the call,
// then the fog's own setting is put back, so the value loaded from the map is not lost. Without a
// fog, or in normal mode, the inherited step runs unchanged.
void TXalGraphicScene_3D_PrincipaleTournament::ApplyFog() {
    ZIDFog* fog = GetFog();
    if (!fog || !GetOverDrawMode()) {
        inherited::ApplyFog();
        return;
    }
    // The next normal frame applies the fog again.
    const bool actif = fog->Actif;
    fog->Actif = false;
    inherited::ApplyFog();
    fog->Actif = actif;
}

// Advances the sea's bump angle, then gives the device the bump matrix and a texture transform
// scaled to the viewport.
void TXalGraphicScene_3D_PrincipaleTournament::SetUpSeaBump() {
    const TCFFlags* flags = CFFlags();
    const TTaskControler* controller = TaskControler();
    // The angle advances before the device is looked up, so it moves on even when there is none.
    // Without a task controller the previous turn counts as 0.05 second.
    FBump.Advance(flags ? flags->FTurnNumber : 0, BumpAngleVitesse,
                  controller ? controller->GetDureeTourPrecedentEnSec() : 0.05);
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    if (!w) return;
    const TD3DMatrix m = SeaBumpMatrix(NoBump, BumpScale_X, BumpScale_Y, FBump.AngleDegrees);
    // Only the upper left 2x2 part of the matrix is used, since bump mapping shifts two texture
    // coordinates.
    const float bump[2][2] = {{m.m[0][0], m.m[0][1]}, {m.m[1][0], m.m[1][1]}};
    w->SetBumpEnvironment(0, bump, 0, 0);
    platform::TDeviceMatrix screen;
    const TXalViewport* v = GetViewport();
    // One over the viewport's size, so that pixel units become 0 to 1: 800 wide gives 0.00125. A
    // missing or zero side gives 1 and avoids a division by zero.
    screen.M[0][0] = v && v->dwWidth ? 1.0f / float(v->dwWidth) : 1.0f;
    screen.M[1][1] = v && v->dwHeight ? 1.0f / float(v->dwHeight) : 1.0f;
    screen.M[2][2] = 0;
    w->SetTextureTransform(0, screen);
}

// Brings the viewport to the size of what is drawn into: the render target when there is one, else
// the current resolution. The viewport object is changed in place, so the camera built on it keeps
// its pointer.
void TXalGraphicScene_3D_PrincipaleTournament::ResizeViewport() {
    TXalViewport* v = GetViewport();
    if (!v) return;
    uint32_t width = 0, height = 0;
    if (TDXSurfaceForTextureIM_RenderTarget* target = GetRenderTarget()) {
        // A negative size becomes 0 instead of wrapping to a huge unsigned value. The side may
        // thus be 0, which is why the code that divides by it tests it first.
        width = uint32_t(std::max(0, target->GetWidth()));
        height = uint32_t(std::max(0, target->GetHeight()));
    } else {
        CurrentResolution(width, height);
    }
    v->dwWidth = width;
    v->dwHeight = height;
}

void TXalGraphicScene_3D_PrincipaleTournament::RenderTargetChanged() {
    inherited::RenderTargetChanged();
    // After the inherited step, so that the size is read from the new target.
    ResizeViewport();
}

void TXalGraphicScene_3D_PrincipaleTournament::RestoreDeviceObjects() {
    inherited::RestoreDeviceObjects();
    ResizeViewport();
}

// Loads the map in MapFolder in numbered steps whose order matters: the free position must exist
// before the additional graphics are built on it, the world objects before they are looked up by
// name, and the description before the fog and camera that read it. File names are appended
// directly to the folder, so MapFolder has to end with its separator.
void TXalGraphicScene_3D_PrincipaleTournament::LoadWorld() {
    // A load over a loaded map would lose what the first one holds.
    if (FDescription || FCameraLimiter || !FWorldObjects.empty() || !DoNotRender) UnloadWorld();
    const std::string& m = MapFolder;
    // 1. The scene's description.
    TSuperXalObject* loaded = LoadFirstObject(m + "Scene3D.Qdl");
    // An object of the wrong class gives nil here and is freed just below, since nothing else
    // holds it.
    FDescription = dynamic_cast<TXalGraphicScene_3D_PrincipaleTournament_Carac*>(loaded);
    if (loaded && !FDescription) {
        Report("[" + m + "Scene3D.Qdl] ne decrit pas la scene (" + loaded->ClassName() + ")");
        XalFree(loaded);
    }
    if (FDescription) {
        // An empty name leaves the shared environment map as it was.
        if (!FDescription->DiffuseEnvMap.empty()) RenderScene().DiffuseEnvMap = FDescription->DiffuseEnvMap;
        if (!FDescription->SpecularEnvMap.empty()) RenderScene().SpecularEnvMap = FDescription->SpecularEnvMap;
        ClearZBuffer = true;
        // ClearOnlyZBuffer in the data is the reverse of this flag: when it is set, the colour
        // surface is not cleared.
        ClearRenderSurface = !FDescription->ClearOnlyZBuffer;
    }
    // 2. The free position that carries the map's additional graphics.
    KillMobilePosition();
    if (auto create = RenderSceneImports().CreateMapMobilePosition) FMobilePosition = create();
    // 3. The fog.
    if (ZIDFog* fog = GetFog()) {
        if (FDescription) {
            const TXalGraphicScene_3D_PrincipaleTournament_Carac& d = *FDescription;
            fog->Mode = uint32_t(d.FogMode());
            // Packed as alpha, red, green, blue from the top byte down. Values of A 255, R 300, G
            // 128, B -5 are clamped to 255, 255, 128, 0 and give 0xFFFF8000.
            fog->SetColor(uint32_t(Byte(d.Fog_A)) << 24 | uint32_t(Byte(d.Fog_R)) << 16 | uint32_t(Byte(d.Fog_G)) << 8 |
                          uint32_t(Byte(d.Fog_B)));
            fog->FogStart = d.FogStart;
            fog->FogEnd = d.FogEnd;
            fog->FogDensity = d.FogDensity;
            fog->Actif = true;
        } else {
            // Without a description the fog has no values of this map, so it is switched off.
            fog->Actif = false;
        }
    }
    // 4. The world's objects, in a loading phase.
    const std::string worldFile = m + "MapGameWorld.qdl";
    if (FileThere(worldFile)) {
        TModuleFonctionnelQDL::Global()->EnterPhase();
        try {
            // The objects are gathered in FWorldObjects, which is what UnloadWorld frees. A
            // standard exception is caught here so that the phase entered above is still left.
            TQDLDatabase_Load::Global()->LoadFilesInNamespaceCollect(kWorldNamespace, worldFile, false, &FWorldObjects);
        } catch (const std::exception& e) {
            Report("fichier illisible [" + worldFile + "] : " + e.what());
        }
        TModuleFonctionnelQDL::Global()->LeavePhase();
    } else {
        Report("fichier absent [" + worldFile + "]");
    }
    // The sea, when the map describes one in a file of its own.
    const std::string oceanFile = m + "MapGameWorldOcean.qdl";
    // The sea is read only beside a world file. Its objects go into the same namespace and list,
    // so they are found and freed like the rest.
    if (FileThere(worldFile) && FileThere(oceanFile)) {
        TModuleFonctionnelQDL::Global()->EnterPhase();
        try {
            TQDLDatabase_Load::Global()->LoadFilesInNamespaceCollect(kWorldNamespace, oceanFile, false, &FWorldObjects);
        } catch (const std::exception& e) {
            Report("fichier illisible [" + oceanFile + "] : " + e.what());
        }
        TModuleFonctionnelQDL::Global()->LeavePhase();
    }
    // 5. The terrain and the sea. Every map lacks them until the terrain library exists.
    TQDLDatabase* db = TQDLDatabase::Global();
    // Cleared first, so a map without a terrain, or whose terrain has no box tree, ends up with
    // none.
    ClearBoxTree();
    // The lookups by name only borrow: UnloadWorld sets these pointers to nil and does not free
    // through them.
    FGameWorld3DPrincipal = db ? db->FindObject(std::string(kWorldNamespace) + "/GameWorld3D_Principal") : nullptr;
    // The same object seen through the terrain interface; nil when the object is missing or of
    // another kind, and the two cases are reported apart.
    FPrincipal = dynamic_cast<IIGameWorld_NewDalle3D_Principal*>(FGameWorld3DPrincipal);
    if (!FGameWorld3DPrincipal)
        Report("pas de terrain WORLD/GameWorld3D_Principal : la scene se dessine sans lui");
    else if (!FPrincipal)
        Report("WORLD/GameWorld3D_Principal n'est pas un terrain (" + FGameWorld3DPrincipal->ClassName() + ")");
    if (FPrincipal)
        if (TBoxTreeHead* head = FPrincipal->GetBoxTreeHead()) SetBoxTree(head);
    FGameWorldOcean = db ? db->FindObject(std::string(kWorldNamespace) + "/GameWorld3D_Ocean") : nullptr;
    FHasOcean = FGameWorldOcean != nullptr;
    // 6. The map's additional graphics, on the free position.
    if (TSuperXalObject* extra = db ? db->FindObject(std::string(kWorldNamespace) + "/AdditionalGraphic") : nullptr) {
        // The builder is an imported function that may not be set. It needs the position made in
        // step 2, so either one lacking is reported and the graphics are left out.
        auto build = RenderSceneImports().BuildGraphicCaracOn;
        if (!FMobilePosition || !build)
            Report("WORLD/AdditionalGraphic : pas de position mobile pour la construire");
        else if (!build(extra, FMobilePosition))
            Report("WORLD/AdditionalGraphic n'est pas une caracteristique graphique (" + extra->ClassName() + ")");
    }
    // 7. The camera limit.
    loaded = LoadFirstObject(m + "CameraLimiter.qdl");
    FCameraLimiter = dynamic_cast<TPointBoundingVolume*>(loaded);
    if (loaded && !FCameraLimiter) {
        Report("[" + m + "CameraLimiter.qdl] n'est pas une limite de camera (" + loaded->ClassName() + ")");
        XalFree(loaded);
    }
    // A nil limit is passed on as well, so a map without the file does not keep an earlier one.
    // The scene owns the limit; the camera only points to it.
    if (auto* holder = dynamic_cast<IICameraLimiterHolder*>(GetCamera())) holder->SetCameraLimiter(FCameraLimiter);
    if (auto* navigator = dynamic_cast<TCameraNavigator*>(GetCamera())) navigator->SetLimiter(FCameraLimiter);
    // 8. The debug case grid of a terrain that shows its errors.
    if (FPrincipal && FPrincipal->HasErrorAndAffichor()) {
        // The grid goes into its own layer and is handed to the scene's worlds, which take it down
        // on unloading; FCaseDebug is just a second pointer to it.
        FCaseDebug = FPrincipal->CreateDebugCaseGrid(m + "DefaultDebugCase.tga", CalqueNewTerrainCaseDebug);
        if (FCaseDebug) AddGameWorld(FCaseDebug);
    }
    // 9. The camera.
    if (TSuperCameraNavigator* camera = GetCamera()) {
        const TXalViewport* v = GetViewport();
        // Scaled against a width of 800: a viewport 1600 wide gives 0.5 and one 400 wide gives 2.
        // A width of zero leaves the factor unchanged.
        if (v && v->dwWidth > 0) camera->LodFactor = 800.0f / float(v->dwWidth);
        if (FDescription) {
            // Without a description the camera stays where it was.
            camera->SetPositionAndDirection(FDescription->CameraPosition(), FDescription->CameraDirection());
            if (auto* navigator = dynamic_cast<TCameraNavigator*>(camera)) {
                // The navigator's movers start from where the description put the camera.
                navigator->TakeMapCameraMover(FDescription->CameraMover);
            } else if (FDescription->CameraMover) {
                // A camera that is not the game's navigator gets the mover only if it can hold
                // one.
                if (auto* holder = dynamic_cast<IICameraMoverHolder*>(camera)) holder->SetCameraMover(FDescription->CameraMover);
            }
        }
    }
    // 10. Drawn from now on, its per-turn work included.
    RegisterTourInfo();
    // Last of all, so that no frame is drawn from a half-loaded map.
    DoNotRender = false;
}

// The position was made by an imported function and goes back through its counterpart, not through
// XalFree. The member is set to nil first, so code run by that call no longer finds the dying
// object here.
void TXalGraphicScene_3D_PrincipaleTournament::KillMobilePosition() {
    TSuperXalObject* m = FMobilePosition;
    FMobilePosition = nullptr;
    if (m)
        if (auto kill = RenderSceneImports().KillMapMobilePosition) kill(m);
}

TSuperXalObject* TXalGraphicScene_3D_PrincipaleTournament::GetPrincipalObject() const {
    // The interface pointer is cast across to the object's base class, the type the property
    // needs; nil stays nil.
    return dynamic_cast<TSuperXalObject*>(FPrincipal);
}

TSuperXalObject* TXalGraphicScene_3D_PrincipaleTournament::GetCaseDebugObject() const {
    return dynamic_cast<TSuperXalObject*>(FCaseDebug);
}

// The list is emptied by the swap before anything is freed, so an object that reaches the scene
// while dying meets no half-freed list.
void TXalGraphicScene_3D_PrincipaleTournament::FreeWorldObjects() {
    std::vector<TSuperXalObject*> objects;
    objects.swap(FWorldObjects);
    for (TSuperXalObject* o : objects) XalFree(o);
}

// Undoes LoadWorld and also works on a scene with nothing loaded, since each step accepts nil or
// empty members. LoadWorld calls it before a reload and ReleaseResources before the layers go.
void TXalGraphicScene_3D_PrincipaleTournament::UnloadWorld() {
    inherited::UnloadWorld();  // the worlds (the debug case grid among them) and the per-turn entry
    // Only set to nil: the grid went with the worlds in the inherited step.
    FCaseDebug = nullptr;
    if (ZIDFog* fog = GetFog()) fog->Actif = false;
    KillMobilePosition();
    // What points into the world objects lets go of them before they go.
    ClearBoxTree();
    // Both forms of camera are told, as in LoadWorld, before the limiter itself is freed at the
    // end.
    if (auto* holder = dynamic_cast<IICameraLimiterHolder*>(GetCamera())) holder->SetCameraLimiter(nullptr);
    if (auto* navigator = dynamic_cast<TCameraNavigator*>(GetCamera())) navigator->SetLimiter(nullptr);
    FPrincipal = nullptr;
    FGameWorld3DPrincipal = nullptr;
    FGameWorldOcean = nullptr;
    FHasOcean = false;
    // By now the box tree and the terrain and sea pointers have let go of these objects.
    FreeWorldObjects();
    XalFreeAndNil(FDescription);
    XalFreeAndNil(FCameraLimiter);
}

// The names, in drawing order, of the layers drawn normally in the last frame. The list holds
// borrowed pointers, so it is to be read while the layers still exist.
std::vector<std::string> TXalGraphicScene_3D_PrincipaleTournament::DrawnLayers() const {
    std::vector<std::string> names;
    for (const TCalqueIM* layer : FDrawn) names.push_back(layer->Name());
    return names;
}
