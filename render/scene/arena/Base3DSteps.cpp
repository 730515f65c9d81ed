#include "render/scene/arena/Base3DSteps.h"

#include <algorithm>

#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/graphics/XalDirectXResolution.h"
#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster.h"
#include "app/settings/NotTexteTraduitAnalysor.h"
#include "foundation/services/XalLogger.h"
#include "platform/Application.h"
#include "platform/device/Device.h"
#include "qdl/db/QDLDatabase.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/DirectDrawSurfaceFactory.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/RenderCoreSteps.h"
#include "render/core/TypeCarteVideo.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/TextureResources.h"
#include "render/core/textures/XalFileLoaderB16.h"
#include "render/scene/RenderSceneContext.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "render/scene/arena/BoundingBoxCarac.h"
#include "render/scene/arena/CalqueIMChooser.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/arena/QDLObjet3D.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/scene/arena/XalFileLoaderB16NonCarre.h"
#include "render/scene/arena/XalVertexBufferPoolManager.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/arena/ZIDLight.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"
#include "render/scene/visibility/Ray.h"
#include "render/scene/frame/CalqueIMTerminal_Identity.h"
#include "render/scene/mesh/MeshStatistics.h"
#include "render/scene/mesh/ScaleXFile.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/XalFileLoaderXFile.h"
#include "render/scene/meshcache/XalXFileBoundingBox.h"
#include "render/scene/meshcache/XalXFileData3DS.h"

void TBase3DObjects::ReleaseAll() {
    while (!Releases.empty()) {
        std::function<void()> release = std::move(Releases.back());
        Releases.pop_back();
        if (release) release();
    }
}

namespace {

constexpr const char* kBoxModelsFile = "DataLight\\BoundingBox\\BoundingBox.qdl";

TBase3DObjects& Made() {
    TRenderSceneContext& rs = RenderScene();
    if (!rs.Base3DObjects) rs.Base3DObjects = new TBase3DObjects;
    return *rs.Base3DObjects;
}

// Made here: freed at shut-down unless someone else freed it first (the slot is cleared then).
void ForgetKept(TSuperXalObject* o) {
    if (TBase3DObjects* made = RenderScene().Base3DObjects) made->Kept.erase(o);
}

// The object goes with the 3D base unless something released it first. Whether the module's
// global still names it says nothing: another (a map's, a test's) may have taken its place and
// gone, and the object made here was then lost.
template <class T> void Keep(T* object, T* (*)()) {
    TBase3DObjects& made = Made();
    made.Kept.insert(object);
    XalWatchRelease(object, &ForgetKept);
    made.Add([&made, object] {
        if (made.Kept.erase(object) == 0) return;
        XalUnwatchRelease(object, &ForgetKept);
        XalFree(object);
    });
}

void Options(TXalCluster&) {
    // A quit ends the program without shutting the modules down and lets go of the graphics
    // system; a later run of the tree (a test, a restart in-process) starts from nothing.
    if (TBase3DObjects* stale = RenderScene().Base3DObjects) stale->ReleaseAll();
    if (TXalDirectX8Init* init = XalDirectX8Init())
        if (!init->GraphicsSystem()) {
            ReleaseDirectX8Init();
            StartDirectX8Init(ProgramGraphicsBackend());
        }
    if (!D3DEngineOption()) Keep(XalNew<TD3DEngine_Option>(), &D3DEngineOption);
    TMainOptionGraphicStaticInformation::EnsureVideoSettings();
    TOptionGraphic_General* general = CurrentGraphicConfig();
    if (!general) {
        general = XalNew<TOptionGraphic_General>();
        SetCurrentGraphicConfig(general);
        Made().Add([] { ReleaseCurrentGraphicConfig(); });
    }
    if (TMainOptionGraphicStaticInformation* video = TMainOptionGraphicStaticInformation::Current()) {
        TXalDirectXResolution* r = general->GetResolution();
        if (!r) {
            r = XalNew<TXalDirectXResolution>();
            general->SetResolution(r);
        }
        r->SetWidth(video->ResolutionWidth());
        r->SetHeight(video->ResolutionHeight());
        r->SetBitDepth(video->ResolutionBitDepth());
        r->SetWindowed(!video->FullScreen);
    }
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (!db->FindObject("Option/OptionGraphic_General")) db->AddObject("Option/OptionGraphic_General", general);
    TD3DEngine_Option* options = D3DEngineOption();
    options->UltraLogCaps = false;
    options->SafeMode = false;
}

void Analysers(TXalCluster&) {
    TNotTextureGroupedAnalysor::Global();
    TNotTexteTraduitAnalysor::Global();
}

void DataClasses(TXalCluster&) {
    const bool hadVertexClasses = VertexClass(TVertexClassKind::D3DVertex) != nullptr;
    RegisterVertexRecordClasses();
    if (!hadVertexClasses) Made().Add([] { ReleaseVertexClassesAndTypes(); });
    RegisterObjet3DClasses();
}

// The box-model description classes, for the data's box models to name.
void BoxModelClasses(TXalCluster&) { RegisterBoundingBoxCaracClasses(); }

void TexturesAndFactories(TXalCluster&) {
    if (!TextureDico()) Keep(XalNew<TDXSurfaceForTextureImDico>(), &TextureDico);
    if (!RenderCore().SurfaceFactories) {
        CreateSurfaceFactories();
        Made().Add([] { ReleaseSurfaceFactories(); });
    }
}

void RenderStateDictionary(TXalCluster&) {
    if (!RenderStateDico()) Keep(XalNew<TXalD3DRenderStateUseSubModeDico>(1024), &RenderStateDico);
}

void TextureLoaders(TXalCluster&) {
    CreateTextureLoaders();
    if (!TXalFileLoaderB16NonCarre::Global())
        Keep(XalNew<TXalFileLoaderB16NonCarre>(), &TXalFileLoaderB16NonCarre::Global);
}

void TiledBitmapLoader(TXalCluster&) {
    if (!TXalFileLoaderBMPCarrelage::Global())
        Keep(XalNew<TXalFileLoaderBMPCarrelage>(), &TXalFileLoaderBMPCarrelage::Global);
}

// The small-texture classes with their defaults, and the handler with the data's groups loaded.
void TextureGrouping(TXalCluster&) {
    if (TextureGrouperHandler()) return;
    RegisterTextureSmallClasses();
    // Released newest first: the handler goes before the defaults its groups may point at.
    Made().Add([] { ReleaseTextureSmallDefaults(); });
    Keep(CreateTextureGrouperHandler(), &TextureGrouperHandler);
}

void LayerContainer(TXalCluster&) {
    if (!CurrentCalqueIMContainer()) Keep<TCalqueIMContainerCommon>(XalNew<TCalqueIMContainer>(), &CurrentCalqueIMContainer);
}

// The descriptions of the box models the data gives; each builds its model as it loads, and
// the one marked "ModeleParDefaut" makes its model the default. They draw in the main scene's
// layers, so they load once the scene has made them, and go before the scene does.
void LoadBoxModelDescriptions() {
    // Already there (the row runs again over a living scene): kept as they are.
    if (TModeleBoundingBox_Carac::GetDefault()) return;
    TDirectoryManager* dm = DirectoryManager();
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (!dm || !loader || !dm->FileExists(kBoxModelsFile)) {
        SendDebugMessage("Box models : no " + std::string(kBoxModelsFile) + ", the default box is the plain one");
        return;
    }
    TObjectVector loaded;
    loader->LoadFile(kBoxModelsFile, &loaded);
    Made().Add([loaded] {
        for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) XalFree(*it);
    });
    int models = 0;
    for (TSuperXalObject* o : loaded)
        if (auto* carac = dynamic_cast<TModeleBoundingBox_Carac*>(o); carac && carac->GetModele()) ++models;
    TModeleBoundingBox_Carac* byDefault = TModeleBoundingBox_Carac::GetDefault();
    SendDebugMessage("Box models : " + std::to_string(models) + " model(s) from " + kBoxModelsFile + ", default " +
                     (byDefault ? GetQDLName(byDefault) : std::string("none")));
}

// The 3D scenes module's main scene (the map modules load its world), and the drawn boxes'
// models in its bounding-box layer: the data's, else a plain default one.
void MainArenaScene(TXalCluster&) {
    TXalGraphicScene_3D_PrincipaleTournament* scene = TXalGraphicScene_3D_PrincipaleTournament::Global();
    if (!scene) {
        scene = XalNew<TXalGraphicScene_3D_PrincipaleTournament>();
        Keep(scene, &TXalGraphicScene_3D_PrincipaleTournament::Global);
    }
    LoadBoxModelDescriptions();
    if (!TModeleBoundingBox::GetDefault()) {
        auto* model = XalNew<TModeleBoundingBoxSimple>(scene->CalqueBoundingBox, nullptr, nullptr);
        TModeleBoundingBox::SetDefault(model);
        // Freed even when a loaded description has since taken the default over (the model
        // lets the default go only while it is it).
        Made().Add([model] { XalFree(model); });
    }
}

void ChooserAndLayerCaches(TXalCluster&) {
    if (!TCalqueIMChooser::GetCurrent()) {
        auto* chooser = XalNew<TCalqueIMChooser_SkullRing>();
        chooser->MakeCurrent();
        Keep<TCalqueIMChooser>(chooser, &TCalqueIMChooser::GetCurrent);
    }
    if (!TObjetARendreCacheMultiCalqueDico::Global())
        Keep(XalNew<TObjetARendreCacheMultiCalqueDico>(), &TObjetARendreCacheMultiCalqueDico::Global);
    // The drawn boxes' shared transformer is made by the first box model.
    Made().Add([] { TModeleBoundingBox::ReleaseSharedTransformer(); });
}

void DirectX(TXalCluster&) {
    TXalDirectX8Init* init = XalDirectX8Init();
    if (!init) throw EDirectX8InitFailed("Pas d'objet Direct3D pour ouvrir le peripherique");
    TXalDirectXResolution* r = CurrentGraphicConfig() ? CurrentGraphicConfig()->GetResolution() : nullptr;
    if (r)
        InitialiseDirectX(init, r->GetWidth(), r->GetHeight(), r->GetBitDepth(), r->GetWindowed());
    else
        InitialiseDirectX(init, 640, 480, 16, true);
}

void DeviceWrapperAndGrouper(TXalCluster&) {
    if (!D3DDeviceEncapsulor()) Keep(XalNew<TXalD3DDeviceEncapsulor>(), &D3DDeviceEncapsulor);
    TRenderCoreContext& rc = RenderCore();
    if (!rc.SubModeGrouper) {
        auto* grouper = XalNew<TSubModeMegaGrouper_Kardun>();
        TXalDirectX8Init* init = XalDirectX8Init();
        TXalDirectX8ApplicationInstance* instance = init ? init->XalDirectX8ApplicationInstance() : nullptr;
        platform::TDeviceCaps caps;
        if (instance && instance->DeviceInfo) caps = instance->DeviceInfo->Caps;
        grouper->TestDeviceCaps(caps, "Device");
        Made().Add([grouper] {
            // The game's presets (made by a later row) speak to the grouper as they go.
            ReleaseGamePresets();
            XalFree(grouper);
            TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
            TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        });
    }
}

void Managers(TXalCluster&) {
    if (!TextureManagor()) Keep(XalNew<TTextureManagor>(), &TextureManagor);
    if (!VBVideoManagor()) Keep(XalNew<TVBVideoManagor>(), &VBVideoManagor);
    if (!IBVideoManagor()) Keep(XalNew<TIBVideoManagor>(), &IBVideoManagor);
    if (!ObjetARendreCacheDico()) Keep(XalNew<TObjetARendreCacheDico>(), &ObjetARendreCacheDico);
    if (!TXalVertexBufferPoolManager::Global())
        Keep(XalNew<TXalVertexBufferPoolManager>(), &TXalVertexBufferPoolManager::Global);
}

void CardWorkarounds(TXalCluster&) {
    if (!CardType())
        if (TTypeCarteVideo* t = CreateCardType()) Keep(t, &CardType);
}

void TerrainTriangleTester(TXalCluster&) {
    TVisibilityState& v = RenderScene().Visibility;
    if (v.TerrainTriangle) return;
    v.TerrainTriangle = XalNew<TMachineTriangleTerrain>();
    Made().Add([] { XalFreeAndNil(RenderScene().Visibility.TerrainTriangle); });
}

void LightingFinder(TXalCluster&) {
    if (!TLightingFinder::Global()) Keep(XalNew<TLightingFinder>(), &TLightingFinder::Global);
}

// The 3D module's sun: made with up (0, 0, 1), then turned to (0, -1, -1) normalised.
void SunLight(TXalCluster&) {
    if (ZIDSunLight::Global()) return;
    auto* sun = XalNew<ZIDSunLight>(TD3DVector{0, 0, 1});
    sun->SetDirection(0, -1, -1);
    Keep(sun, &ZIDSunLight::Global);
}

// The display meshes' two sphere maps, by name; the textures load with the first mesh that
// wants one.
void SphereMapNames(TXalCluster&) {
    TRenderSceneContext& rs = RenderScene();
    rs.DiffuseEnvMap = "\\data\\IMTexture\\envmap\\SphereDiffuse.tga";
    rs.SpecularEnvMap = "\\data\\IMTexture\\envmap\\SphereSpecular.tga";
}

// The meshes' containers, their budget keeper and the loaded meshes; at shut-down the
// containers go first, then the meshes they held, then the keeper.
void MeshDictionaries(TXalCluster&) {
    TNewXalXFile_LodContainer_Managor::Global();
    TNewXalXFile_LodContainer_Dico::Global();
    TNewXalXFile_Dico::Global();
    Made().Add([] {
        TMeshCacheContext& m = MeshCache();
        XalFree(m.ContainerDico);
        XalFree(m.AssetDico);
        XalFree(m.ContainerManagor);
    });
}

void MeshLoaders(TXalCluster&) {
    TXalFileLoaderXFile_BoundingBox::Global();
    TXalFileLoaderXFile::Global();
    TXalFileLoader_AseToQDL::Global();
}

void MeshData3DS(TXalCluster&) { TXalXFileData3DS::Global(); }

// Built from the patterns over the data's meshes when it is missing or its patterns changed,
// then loaded; released with the 3D base.
void MeshScaleTable(TXalCluster&) {
    if (DicoScale()) return;
    BuildScaleTable();
    Made().Add([] { ReleaseScaleTable(); });
}

void MeshStatisticMaker(TXalCluster&) { ZIDMeshForXFile_StatisticMaker::Global(); }

// The map modules' rows on the main arena scene: its world (the game gave it the map's
// folder), and the world of every other 3D scene released with it.
void LoadMainSceneWorld(TXalCluster&) {
    TXalGraphicScene_3D_PrincipaleTournament* scene = TXalGraphicScene_3D_PrincipaleTournament::Global();
    if (!scene) return;
    scene->LoadWorld();
    SendDebugMessage("Main arena scene : world of " + scene->MapFolder + " loaded" +
                     (scene->GetDescription() ? "" : " (no description)") +
                     (scene->GetGameWorld3DPrincipal() ? ", terrain" : ", no terrain") +
                     (scene->HasOcean() ? ", sea" : ""));
}

void ReleaseSceneWorlds(TXalCluster&) {
    auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer());
    if (!container) return;
    std::vector<TXalGraphicScene*> scenes = container->Scenes();
    for (TXalGraphicScene* s : {container->ReflectionScene(), container->MainScene()})
        if (s && std::find(scenes.begin(), scenes.end(), s) == scenes.end()) scenes.push_back(s);
    for (TXalGraphicScene* s : scenes)
        if (auto* scene3D = dynamic_cast<TXalGraphicScene_3D_Common*>(s)) scene3D->UnloadWorld();
}

// The map's sun on the 3D module's sun light.
void MapSunLight(TXalCluster& module) {
    auto* source = dynamic_cast<IIMapSunSource*>(&module);
    ZIDSunLight* light = ZIDSunLight::Global();
    TMapSun sun;
    if (!source || !light || !source->GetMapSun(sun)) return;
    light->SetDirection(sun.Direction[0], sun.Direction[1], sun.Direction[2]);
    light->SetDiffuse(sun.Diffuse);
    light->SetSpecular(sun.Specular);
    light->SetAmbient(sun.Ambient);
}

void Release(TXalCluster&) {
    TRenderSceneContext& rs = RenderScene();
    if (!rs.Base3DObjects) return;
    rs.Base3DObjects->ReleaseAll();
    delete rs.Base3DObjects;
    rs.Base3DObjects = nullptr;
}

}  // namespace

void KeepUntilBase3DRelease(std::function<void()> release) { Made().Add(std::move(release)); }

void InitialiseDirectX(TXalDirectX8Init* init, int width, int height, int bitDepth, bool windowed) {
    // A first small windowed mode that every card opens, so the configured one starts from a
    // known device.
    init->ChangeMode(640, 480, 16, true, true);
    if (TXalDirectX8ApplicationInstance* instance = init->XalDirectX8ApplicationInstance())
        if (platform::IDevice* device = instance->Device()) {
            device->Clear(0, nullptr, platform::kClearTarget, 0xFF000000u, 1.0f, 0);
            device->BeginScene();
            device->EndScene();
            init->PresentFrame();
        }
    platform::Application().ProcessMessages();
    platform::SleepMs(100);
    init->ChangeMode(width, height, bitDepth, windowed, true);
}

void RegisterArenaSteps(TModuleStepRegistry& steps) {
    // The map modules' rows.
    steps.Bind("LoadWorld of the main arena scene", 5, &LoadMainSceneWorld);
    steps.Bind("ReleaseWorld of the main, reflection and shadow scenes", 5, &ReleaseSceneWorlds);
    steps.Bind("sun light of the map's lighting", 5, &MapSunLight);
    steps.Bind("the engine options, the video settings and the general graphic options (Option/OptionGraphic_General)", 5,
               &Options);
    steps.Bind("the developer analysers of ungrouped textures and of untranslated texts", 5, &Analysers);
    steps.Bind("the vertex record classes with their descriptors and vertex types, and the 3D model classes", 5,
               &DataClasses);
    steps.Bind("the box-model description classes", 5, &BoxModelClasses);
    steps.Bind("the texture dictionary and the surface factories", 5, &TexturesAndFactories);
    steps.Bind("the render-state dictionary with room for 1024 entries", 5, &RenderStateDictionary);
    steps.Bind("the texture grouper manager and the texture loaders (B16 and its kinds, non-square B16)", 5,
               &TextureLoaders);
    steps.Bind("the tiled bitmap loader", 5, &TiledBitmapLoader);
    steps.Bind("the texture-grouping handler", 5, &TextureGrouping);
    steps.Bind("the layer container TCalqueIMContainer", 5, &LayerContainer);
    steps.Bind("the main arena scene TXalGraphicScene_3D_PrincipaleTournament", 5, &MainArenaScene);
    steps.Bind("the game's layer chooser TCalqueIMChooser_SkullRing, made current, and the per-layer render-cache "
               "dictionary",
               5, &ChooserAndLayerCaches);
    steps.Bind("InitialiseDirectX: 640 x 480 x 16 windowed, one black frame, then the configured mode", 5, &DirectX);
    steps.Bind("the device wrapper and the game's sub-mode grouper for the device (Device)", 5,
               &DeviceWrapperAndGrouper);
    steps.Bind("the texture manager, the video vertex and index buffer managers, the render-cache dictionary and the "
               "vertex-buffer pool manager",
               5, &Managers);
    steps.Bind("the video card's workaround object for the device", 5, &CardWorkarounds);
    steps.Bind("the shared terrain triangle tester", 5, &TerrainTriangleTester);
    steps.Bind("the lighting finder TLightingFinder", 5, &LightingFinder);
    steps.Bind("the sun light ZIDSunLight, made with (0, 0, 1) then given the direction (0, -1, -1) normalised", 5,
               &SunLight);
    steps.Bind("the 3D base's services released, newest first", 5, &Release);
    // The meshes' rows.
    steps.Bind("the names of the two sphere environment maps of the display meshes", 5, &SphereMapNames);
    steps.Bind("the mesh level-of-detail container manager, the container dictionary and the mesh dictionary", 5,
               &MeshDictionaries);
    steps.Bind("the mesh loaders: bounding-box information, mesh file, ASE to QDL", 5, &MeshLoaders);
    steps.Bind("the 3ds data object of meshes", 5, &MeshData3DS);
    steps.Bind("the mesh scale table", 5, &MeshScaleTable);
    steps.Bind("the mesh statistics maker ZIDMeshForXFile_StatisticMaker", 5, &MeshStatisticMaker);
}
