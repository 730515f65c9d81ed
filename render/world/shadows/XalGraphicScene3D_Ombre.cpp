/*
 * Works through a list of shadow requests, turning each into a picture file seen along the sun.
 * ForCurrentMap finds or builds the scene for the map being played and loads it; units then append
 * requests, and Render takes the one at FNext, fits the camera to it, draws it, captures the
 * target, saves the image and moves FNext on. The scene pointer, its folder, the last folder that
 * failed and the sun live in RenderWorldContext, shared with the code that names the pictures.
 * UnloadWorld must run before the description is freed, because it walks the description's list.
 */
#include "render/world/shadows/XalGraphicScene3D_Ombre.h"

#include <algorithm>
#include <cmath>

#include "app/tasks/TaskControler.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/images/Targa.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/arena/Base3DSteps.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/arena/ZIDLight.h"
#include "render/scene/camera/MatrixProjectionControler.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/CalqueIMTerminal_Identity.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/shadows/BoundingBoxAjustCameraIsoMetrique.h"
#include "render/world/shadows/GenerateurOmbreStatique.h"
#include "render/world/shadows/StaticShadowNames.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicScene3D_Ombre_Carac)
void TXalGraphicScene3D_Ombre_Carac::BindProperties(TPropertyBinder<TXalGraphicScene3D_Ombre_Carac>& b) {
    using C = TXalGraphicScene3D_Ombre_Carac;
    b.prop("ModelASETest", &C::ModelASETest);
    b.prop("ClefModelASE", &C::ClefModelASE);
    b.prop("AngleASETest", &C::AngleASETest);
    b.prop("PrecisionRenderTarget", &C::PrecisionRenderTarget).def(256);
    b.prop("DirectionCamera_X", &C::DirectionCamera_X);
    b.prop("DirectionCamera_Y", &C::DirectionCamera_Y);
    b.prop("DirectionCamera_Z", &C::DirectionCamera_Z).def(-1);
    b.prop("SkipFramesBetweenGens", &C::SkipFramesBetweenGens);
    b.prop("DebugUseToutBlanc", &C::DebugUseToutBlanc);
    b.prop("DebugUseBoundingBox", &C::DebugUseBoundingBox);
    b.prop("DebugUseObjetTournant", &C::DebugUseObjetTournant);
    // Entries are declared as owned through the list, yet requests queued by units belong to the
    // database; UnloadWorld therefore takes those out before ReleaseResources frees the
    // description.
    b.prop("GenerateurOmbreStatiqueList", &C::GenerateurOmbreStatiqueList).owned().items(TXalItemOwnership::Owns);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalGraphicScene3D_Ombre)
void TXalGraphicScene3D_Ombre::BindProperties(TPropertyBinder<TXalGraphicScene3D_Ombre>& b) {
    using C = TXalGraphicScene3D_Ombre;
    b.readonly("SceneCarac", &C::GetSceneCarac);
    b.readonly("XalViewPortTest", &C::GetXalViewPortTest);
    b.prop("SkipFramesBetweenGens", &C::SkipFramesBetweenGens);
    b.prop("DebugUseToutBlanc", &C::DebugUseToutBlanc);
    b.prop("DebugUseBoundingBox", &C::DebugUseBoundingBox);
    b.prop("DebugUseObjetTournant", &C::DebugUseObjetTournant);
}

void AppendShadowSceneClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TXalGraphicScene3D_Ombre_Carac::StaticClass());
    list.push_back(TXalGraphicScene3D_Ombre::StaticClass());
}

namespace {

// The generation camera: one view unit is one unit of the picture's clip space, whatever the
// distance, so a fitted model fills its viewport exactly.
class TOmbreIsoCamera : public TSuperCameraNavigator {
public:
    using TSuperCameraNavigator::TSuperCameraNavigator;
    TMatrixProjectionControler* CreateProjectionControler(float front, float back, float fieldOfView,
                                                          float aspect) override {
        return XalNew<TMatrixProjectionControler_IsoMetrique>(front, back, fieldOfView, aspect);
    }
};

const char* const kOmbreSceneReport = "Scene3D_Ombre : ";

TD3DVector OmbreCameraDirection(const TXalGraphicScene3D_Ombre_Carac& c) {
    TD3DVector d{c.DirectionCamera_X, c.DirectionCamera_Y, c.DirectionCamera_Z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negated test so that NaN fails it too; a missing, tiny or infinite direction
    // becomes straight down. This is only the starting direction, as LookAlongSun replaces it with
    // the sun's.
    if (!(len > 1e-6f) || !std::isfinite(len)) return {0, 0, -1};
    return {d.x / len, d.y / len, d.z / len};
}

// The last folder of "Data\Cartes\MapDuel\": the map's name in the pictures' names.
std::string MapNameOfFolder(const std::string& folder) {
    std::string f = folder;
    while (!f.empty() && (f.back() == '\\' || f.back() == '/')) f.pop_back();
    const size_t cut = f.find_last_of("\\/");
    return cut == std::string::npos ? f : f.substr(cut + 1);
}

}  // namespace

std::string StaticShadowMapFolder() {
    TXalGraphicScene_3D_PrincipaleTournament* main = TXalGraphicScene_3D_PrincipaleTournament::Global();
    return main ? main->MapFolder : std::string();
}

void TakeMapForStaticShadows() {
    TRenderWorldContext& context = RenderWorldContext();
    // Without a sun light the context keeps the direction it already had.
    if (const ZIDSunLight* sun = ZIDSunLight::Global()) context.StaticShadowSun = sun->Direction();
    // Asked every frame: the folder is read where it is, and its name made again only when the
    // map changed.
    const TXalGraphicScene_3D_PrincipaleTournament* main = TXalGraphicScene_3D_PrincipaleTournament::Global();
    // Without a map, a folder and name set earlier in the context stay as they are.
    if (!main || main->MapFolder.empty()) return;
    if (context.StaticShadowMapFrom == main->MapFolder && !context.StaticShadowMapName.empty()) return;
    context.StaticShadowMapFrom = main->MapFolder;
    context.StaticShadowMapName = MapNameOfFolder(main->MapFolder);
}

// ---- the scene ----

TXalGraphicScene3D_Ombre* TXalGraphicScene3D_Ombre::Create(const std::string& fileName) {
    TDirectoryManager* files = DirectoryManager();
    if (!files || !files->FileExists(fileName))
        throw EXalError(std::string(kOmbreSceneReport) + "fichier absent [" + fileName + "]");
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (!loader) throw EXalError(std::string(kOmbreSceneReport) + "pas de chargeur pour [" + fileName + "]");
    TObjectVector objects;
    try {
        objects = loader->LoadFileObjectsNow(fileName);
    } catch (const std::exception& e) {
        throw EXalError(std::string(kOmbreSceneReport) + "fichier illisible [" + fileName + "] : " + e.what());
    }
    TSuperXalObject* first = objects.empty() ? nullptr : objects[0];
    // Only the first object can be the description; the others are ours after the load and are
    // freed at once.
    for (size_t i = 1; i < objects.size(); ++i) XalFree(objects[i]);
    auto* carac = dynamic_cast<TXalGraphicScene3D_Ombre_Carac*>(first);
    if (!carac) {
        // The class name is read for the message before the object is freed.
        const std::string what = first ? "un " + first->ClassName() : std::string("aucun objet");
        XalFree(first);
        throw EXalError(std::string(kOmbreSceneReport) + "[" + fileName + "] ne decrit pas la generation des ombres (" +
                        what + ")");
    }
    // The parts are made before the scene because its base constructor already needs the camera,
    // target and viewport.
    return XalNew<TXalGraphicScene3D_Ombre>(MakeParts(carac));
}

TXalGraphicScene3D_Ombre::TParts TXalGraphicScene3D_Ombre::MakeParts(TXalGraphicScene3D_Ombre_Carac* carac) {
    TParts p{};
    p.Carac = carac;
    // A side of 0 would make no target; a huge one would not fit any card.
    const int32_t side = std::clamp(carac->PrecisionRenderTarget > 0 ? carac->PrecisionRenderTarget : 256, 16, 4096);
    // Written back so that whoever reads the description sees the side really used.
    carac->PrecisionRenderTarget = side;
    p.Viewport = CreateViewport(uint32_t(side), uint32_t(side));
    p.Target = XalNew<TDXSurfaceForTextureIM_RenderTarget>();
    p.Target->AddRef();  // the scene's, given back at its release
    p.Target->Create(std::string("Render target ") + kSceneName, side, side, 1, 32, false);
    p.Camera = XalNew<TOmbreIsoCamera>(kVecZero, OmbreCameraDirection(*carac), kVecZ, 1.0f, 100000.0f, 1.0f, p.Viewport);
    return p;
}

TXalGraphicScene3D_Ombre::TXalGraphicScene3D_Ombre(TParts parts)
    : TXalGraphicScene_3D_Common(kSceneName, parts.Camera, parts.Target, parts.Viewport),
      FCarac(parts.Carac),
      FTarget(parts.Target),
      FViewport(parts.Viewport),
      FCamera(parts.Camera) {}

void TXalGraphicScene3D_Ombre::AfterConstruction() {
    inherited::AfterConstruction();
    // The scene works on its own copies of these switches, so changing them while it runs leaves
    // the description as it was read.
    SkipFramesBetweenGens = FCarac->SkipFramesBetweenGens;
    DebugUseToutBlanc = FCarac->DebugUseToutBlanc;
    DebugUseBoundingBox = FCarac->DebugUseBoundingBox;
    DebugUseObjetTournant = FCarac->DebugUseObjetTournant;
    // A second viewport of the same size, kept apart from the scene's own for the fitter to work
    // with.
    FViewportTest = CreateViewport(FViewport->dwWidth, FViewport->dwHeight);
    FFitter = XalNew<TBoundingBox_Ajust_CameraIsoMetrique>(FCamera, FViewportTest);
    // The pictures start from nothing; the depth clears with the surface.
    ClearRenderSurface = true;
    ClearZBuffer = false;
    DoNotRender = true;
    if (auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer())) container->AddScene(this);
}

void TXalGraphicScene3D_Ombre::ReleaseResources() {
    if (RenderWorldContext().OmbreScene == this) RenderWorldContext().OmbreScene = nullptr;
    // Needs FCarac and its list, so it comes before anything is freed.
    UnloadWorld();
    // These are the requests UnloadWorld left in the list, those the database does not know.
    for (int32_t i = 0; TGenerateurOmbreStatique* g = RequestAt(i); ++i) g->ReleaseHolder();
    XalFreeAndNil(FBoxLayer);
    // The base was given the camera, target and viewport at construction, so it lets go of them
    // before they are released below. The fitter likewise goes before the camera and test viewport
    // it was built on.
    inherited::ReleaseResources();
    if (FTarget) FTarget->ReleaseRef();
    FTarget = nullptr;
    XalFreeAndNil(FFitter);
    XalFreeAndNil(FCamera);
    XalFreeAndNil(FViewportTest);
    XalFreeAndNil(FViewport);
    XalFreeAndNil(FCarac);
}

void TXalGraphicScene3D_Ombre::CreateCalques() {
    inherited::CreateCalques();
    FBoxLayer = XalNew<TCalqueIMTerminal_Identity>(nullptr, "Calque BoundingBox" + GetSceneName());
}

TMultiCalqueIMArray* TXalGraphicScene3D_Ombre::CreateDefaultMultiCalqueIMArray() {
    return CreateMultiCalqueIMArray(nullptr, "DefaultMC" + GetSceneName(), 0, 1, 3);
}

TXalGraphicScene3D_Ombre* TXalGraphicScene3D_Ombre::Global() { return RenderWorldContext().OmbreScene; }

TXalGraphicScene3D_Ombre* TXalGraphicScene3D_Ombre::ForCurrentMap() {
    TRenderWorldContext& context = RenderWorldContext();
    const std::string folder = StaticShadowMapFolder();
    // Without a map (tools, tests) the scene someone made is the one.
    if (folder.empty()) return context.OmbreScene;
    if (context.OmbreScene && context.OmbreSceneFolder == folder) {
        // A scene of this map that is hidden is loaded again before it is handed out.
        if (context.OmbreScene->DoNotRender) context.OmbreScene->LoadWorld();
        return context.OmbreScene;
    }
    // A failed folder is remembered, so that repeated calls neither read the file nor report the
    // error again.
    if (context.OmbreSceneFailedFolder == folder) return nullptr;
    XalFreeAndNil(context.OmbreScene);
    try {
        TXalGraphicScene3D_Ombre* scene = Create(folder + "Scene3DOmbre.Qdl");
        context.OmbreScene = scene;
        context.OmbreSceneFolder = folder;
        // Forgets the earlier failure: a map that failed is tried once more if another map's scene
        // was made in between.
        context.OmbreSceneFailedFolder.clear();
        scene->LoadWorld();
        KeepUntilBase3DRelease([scene] {
            // ReleaseResources clears the context's pointer, so a scene already freed on a map
            // change no longer matches and is not freed twice.
            if (RenderWorldContext().OmbreScene == scene) XalFree(scene);
        });
        SendDebugMessage(std::string(kOmbreSceneReport) + "generation des ombres de [" + folder + "] sous " +
                         StaticShadowSunTag(context.StaticShadowSun));
    } catch (const std::exception& e) {
        context.OmbreSceneFailedFolder = folder;
        SendDebugMessage(e.what());
    }
    return context.OmbreScene;
}

void TXalGraphicScene3D_Ombre::LoadWorld() {
    // White and hardly there: the pictures are white silhouettes on black.
    if (ZIDFog* fog = GetFog()) {
        fog->Mode = 0;
        fog->FogDensity = 0.0001f;
        fog->FogEnd = 10000;
        fog->FogStart = 1;
        fog->SetColor(0xFFFFFFFFu);
        fog->Actif = true;
    }
    FDebugAngle = FCarac->AngleASETest;
    LookAlongSun();
    RegisterTourInfo();
    DoNotRender = false;
}

void TXalGraphicScene3D_Ombre::UnloadWorld() {
    // The requests units queued belong to this map: they leave the list and the database.
    if (TNewList* list = FCarac ? FCarac->GenerateurOmbreStatiqueList : nullptr) {
        TQDLDatabase* db = TQDLDatabase::Global();
        // Goes backwards so that deleting an entry does not shift those still to be visited.
        for (int32_t i = list->GetCount() - 1; i >= 0; --i) {
            auto* g = dynamic_cast<TGenerateurOmbreStatique*>(list->GetItem(i));
            // Requests read with the description are not registered in the database and stay in
            // the list.
            if (g && db && db->IsRegistered(g)) {
                g->ReleaseHolder();
                list->Delete(i);
            }
        }
        // Keeps FNext at most one past the last entry. If it was 5 and 2 entries remain it becomes
        // 2, which is where the next appended request lands; left at 5, that request would not be
        // reached.
        if (FNext > list->GetCount()) FNext = list->GetCount();
        // The same prefix that StaticShadowNames puts in Request. It comes after the loop, so the
        // list no longer points to the registered requests when their namespace goes.
        if (db) db->KillNamespace("OmbreRequest");
    }
    inherited::UnloadWorld();
}

void TXalGraphicScene3D_Ombre::LookAlongSun() {
    // Takes the sun afresh on each call, so a sun that changes during play turns the camera too.
    TakeMapForStaticShadows();
    const TD3DMatrix view = TGenerateurOmbreStatique::SunView(RenderWorldContext().StaticShadowSun);
    // The view's columns are the camera's right, up and direction.
    FCamera->SetDirection({view.m[0][2], view.m[1][2], view.m[2][2]});
    FCamera->SetUp({view.m[0][1], view.m[1][1], view.m[2][1]});
}

void TXalGraphicScene3D_Ombre::UpdateBeforeRender() {
    LookAlongSun();
    if (DebugUseObjetTournant) {
        const TTaskControler* tasks = TaskControler();
        // The turn's length in seconds is added as degrees, so the angle grows by one degree per
        // second, whatever the frame rate; without a task controller it stands still.
        FDebugAngle += tasks ? tasks->GetDureeTourPrecedentEnSec() : 0.0f;
        while (FDebugAngle >= 360) FDebugAngle -= 360;
    }
    inherited::UpdateBeforeRender();
}

TGenerateurOmbreStatique* TXalGraphicScene3D_Ombre::RequestAt(int32_t index) const {
    TNewList* list = FCarac ? FCarac->GenerateurOmbreStatiqueList : nullptr;
    // An index past the end gives null, which is how Render learns that nothing is waiting. An
    // entry of another class gives null as well.
    if (!list || index < 0 || index >= list->GetCount()) return nullptr;
    return dynamic_cast<TGenerateurOmbreStatique*>(list->GetItem(index));
}

void TXalGraphicScene3D_Ombre::AddGenerator(TGenerateurOmbreStatique* generator) {
    if (!generator) return;
    if (!FCarac->GenerateurOmbreStatiqueList) FCarac->GenerateurOmbreStatiqueList = XalNew<TNewList>();
    // Appending puts the request behind those still waiting, so FNext needs no change.
    FCarac->GenerateurOmbreStatiqueList->Add(generator);
    generator->Scene = this;
}

void TXalGraphicScene3D_Ombre::Render() {
    // With 3 the counter runs 1, 2, 0, so every third call generates; with 0, 1 or a negative
    // value every call does.
    FCounter = SkipFramesBetweenGens <= 0 ? 0 : (FCounter + 1) % SkipFramesBetweenGens;
    TGenerateurOmbreStatique* request = nullptr;
    if (FCounter == 0) {
        LookAlongSun();
        // Null has two meanings here: at the end of the list FNext stays and waits for later
        // requests, while an entry of the wrong class moves it on and costs this generation frame.
        request = RequestAt(FNext);
        // A request that is not one (a list edited by hand) is passed over.
        if (!request && FCarac->GenerateurOmbreStatiqueList && FNext < FCarac->GenerateurOmbreStatiqueList->GetCount())
            ++FNext;
        if (request) {
            FFitter->SetViewport(FViewportTest);
            // Done before the draw because DrawRequest renders these same default layers.
            request->Prepare(*FFitter, GetDefaultMultiCalqueIMArray());
        }
    }
    inherited::Render();
    // Frames without a request still go through the base's Render above, but capture and save
    // nothing.
    if (request) DrawRequest(request);
}

void TXalGraphicScene3D_Ombre::DrawRequest(TGenerateurOmbreStatique* request) {
    TMultiCalqueIMArray* layers = GetDefaultMultiCalqueIMArray();
    if (FilledMode) {
        if (DebugUseToutBlanc) RenderMultiCalqueSilhouette(layers);
        else if (layers) layers->Render();
    }
    if (GetWireFrameMode()) RenderCalqueWireFrame(layers, false);
    if (DebugUseBoundingBox && FBoxLayer) FBoxLayer->Render();
    // Captured after everything is drawn, so the wireframe and bounding box switches show in the
    // saved picture too.
    TTarga* image = CaptureImage();
    std::string error;
    if (!image) {
        SendDebugMessage(std::string(kOmbreSceneReport) + "pas d'image pour [" + request->ImageOmbreFileName + "]");
    } else if (request->SaveImage(*image, &error)) {
        ++FSaved;
        SendDebugMessage(std::string(kOmbreSceneReport) + "image [" + request->ImageOmbreFileName + "] enregistree");
    } else if (!error.empty()) {
        SendDebugMessage(std::string(kOmbreSceneReport) + error);
    }
    XalFree(image);
    // Reached whether or not the picture was captured and saved, so a request that fails cannot
    // block those behind it. The messages above still read the request, hence the release comes
    // last.
    request->ReleaseHolder();
    ++FNext;
}
