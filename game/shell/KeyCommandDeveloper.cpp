/*
 * Puts a set of developer functions into the shared key hook table and takes them out again. The
 * functions in the unnamed namespace look up the scene, world, database or session they need at
 * each press, mostly give up quietly when it is absent, and report their result with
 * SendDebugMessage. What has to last between presses sits in one TDeveloperKeyState.
 * ShowSelectedUnitDebugTexts is no hook: it is called with the lines to show and keeps its text
 * box in that same state. ClearDeveloperKeyCommandHooks undoes the filling, and also frees the
 * box's description and switches the leak checker back on.
 */
#include "game/shell/KeyCommandDeveloper.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer with this macro, Clang through __has_feature. The feature
// test stands in a nested #if because a preprocessor without __has_feature could not parse it on
// the same line as the defined() check.
#define XAL_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define XAL_LEAK_CHECKER 1
#endif
#endif
#if defined(XAL_LEAK_CHECKER)
#include <sanitizer/lsan_interface.h>
#endif

#include "app/settings/DebugInfoInFile.h"
#include "app/settings/DebugInfoInFileContainer.h"
#include "effects/EffectsImports.h"
#include "effects/conditions/ConditionServices.h"
#include "effects/rules/GameModeRules.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/HeapStatusAnalysor.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "game/shell/GameShellServices.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/loading/SuperVargantsRessourcePreCharger.h"
#include "render/core/images/Targa.h"
#include "render/scene/arena/OverDrawUtil.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/camera/MatrixProjectionControler.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/XalGraphicScene_3D_Common.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/decals/TextureGrouperAllReLoader.h"
#include "render/world/lightmap/TypeTerrain.h"
#include "render/world/plates/RectanglePlaqueSurTerrain.h"
#include "render/world/shadows/XalGraphicScene3D_ForShadow.h"
#include "render/world/terrain/GameWorld_NewDalle3D_CaseDebug.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmap.h"
#include "session/SessionContext.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/SessionEffects.h"
#include "ui/controls/XalWinControl.h"
#include "units/markers/DebugAction.h"
#include "ui/frames/InterfaceScene.h"
#include "ui/text/GraphicCaracTextBox.h"
#include "ui/text/LetterContainer.h"
#include "ui/keys/KeyCommandHooks.h"
#include "world/WorldContext.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {
const char* OnOff(bool on) { return on ? "on" : "off"; }

// What the developer keys below remember between presses.
struct TDeveloperKeyState {
    // The leak checker ignores what is allocated while the memory check is off.
    bool MemCheckOff = false;
    // The render test's step: 0 the arena as played, 1 the reflection scene on the screen, 2 the
    // shadow scene; and the main scene's own do-not-render flag, kept while it is hidden.
    int32_t RenderTestStep = 0;
    bool MainSceneHidden = false;
    // The selected unit's debug box: its description (owned) and the box it made, a son of the
    // interface's root, only compared until found among the root's sons (the interface may have
    // gone with it).
    TGraphicCaracTextBox* UnitDebugCarac = nullptr;
    TMobile* UnitDebugBox = nullptr;
};

// Built on first use and kept for the rest of the run, so it outlasts a match and the filling and
// clearing of the hooks.
TDeveloperKeyState& DeveloperKeyState() {
    static TDeveloperKeyState state;
    return state;
}

void ToggleNullClipper() {
    SendDebugMessage(std::string("Null clipper : ") + OnOff(TogglePlateNullClipper()));
}

void ToggleMemCheck() {
#if defined(XAL_LEAK_CHECKER)
    TDeveloperKeyState& s = DeveloperKeyState();
    s.MemCheckOff = !s.MemCheckOff;
    // The sanitizer counts these calls, and an enable without an earlier disable stops the
    // program. The flag is flipped first and exactly one call follows, so the calls stay paired:
    // first press off and disable, second press on and enable.
    if (s.MemCheckOff) __lsan_disable();
    else __lsan_enable();
    SendDebugMessage(std::string("MemCheck : ") + OnOff(!s.MemCheckOff) +
                     (s.MemCheckOff ? " (what is allocated now is never reported as a leak)" : ""));
#else
    SendDebugMessage("MemCheck : this build has no memory checker");
#endif
}

void RestoreMemCheck() {
#if defined(XAL_LEAK_CHECKER)
    TDeveloperKeyState& s = DeveloperKeyState();
    // Enables only when a press has left the checker off, since an unmatched enable is fatal.
    // Clearing the flag afterwards makes a second call harmless.
    if (s.MemCheckOff) __lsan_enable();
    s.MemCheckOff = false;
#endif
}

void LogPreloader(const std::string& modeName) {
    TSuperVargantsRessourcePreCharger* p = TSuperVargantsRessourcePreCharger::Global();
    if (!p) return;
    // Read before the list is saved, so both messages give the number held at the moment of the
    // key press. An empty name from SaveList means that no list was written.
    const int held = p->RecordedCount();
    const std::string file = p->SaveList(modeName);
    if (!file.empty())
        SendDebugMessage("PreCharger : " + std::to_string(held) + " file(s) listed in " + file);
    else
        SendDebugMessage("PreCharger : " + std::to_string(held) + " file(s) noted, no list written" +
                         (p->IsRecording() ? "" : " (not recording: -enregistrePreCharger=1)"));
}

// Shows in turn the reflection and the shadow scene on the screen in place of the arena.
void DebugRenderCycle() {
    auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer());
    TXalGraphicScene* main = container ? container->MainScene() : nullptr;
    if (!main) return;
    auto* reflection = dynamic_cast<TXalGraphicScene_3D*>(container->ReflectionScene());
    TXalGraphicScene_3D* shadow = TXalGraphicScene3D_ForShadow::Global();
    TDeveloperKeyState& s = DeveloperKeyState();
    // The main scene's own flag is read only when leaving step 0. At steps 1 and 2 this function
    // has already forced it to true, and reading it then would lose the value to put back. With a
    // visible arena, three presses give: false kept and the flag set to true, true again, then
    // false restored.
    if (s.RenderTestStep == 0) s.MainSceneHidden = main->DoNotRender;
    s.RenderTestStep = (s.RenderTestStep + 1) % 3;
    // Both scenes are set at each press, not just the new one, so the scene shown by the step
    // before goes back to its own render target.
    if (reflection) reflection->SetDebugUseDefaultRenderTarget(s.RenderTestStep == 1);
    if (shadow) shadow->SetDebugUseDefaultRenderTarget(s.RenderTestStep == 2);
    // The arena would draw over the scene shown.
    main->DoNotRender = s.RenderTestStep == 0 ? s.MainSceneHidden : true;
    static const char* const kShown[] = {"the arena", "the reflection scene", "the shadow scene"};
    // The step advances even when its scene does not exist on this map. The arena stays hidden
    // then, and the message tells the user why the screen shows nothing.
    const bool missing = (s.RenderTestStep == 1 && !reflection) || (s.RenderTestStep == 2 && !shadow);
    SendDebugMessage(std::string("Render test : ") + kShown[s.RenderTestStep] +
                     (missing ? " (none on this map: nothing drawn)" : " on the screen"));
}

// A given name is looked up in the database and must be a camp there. An empty name takes the
// first TCampNeutre in the world's camp list. Null when neither search finds one, or when there is
// no database or list to search.
TCamp* FindCamp(const std::string& name) {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!name.empty()) return db ? dynamic_cast<TCamp*>(db->FindObject(name)) : nullptr;
    const TNewList* camps = WorldContext().CampList;
    for (int i = 0; camps && i < camps->GetCount(); ++i)
        if (auto* camp = dynamic_cast<TCampNeutre*>(camps->GetItem(i))) return camp;
    return nullptr;
}

// A unit of the type in the camp (the neutral camp when none is named) at the ground point
// under the mouse: inside the world, and inside the floor picked there when the camp is named.
void BuildUnitUnderMouse(const std::string& typeName, const std::string& campName) {
    IIConditionServices* services = EffectsImports().ConditionServices;
    TGameWorld* world = CurrentGameWorld();
    TD3DVector point;
    if (!services || !world || !services->PickedPoint(point)) return;
    TPlancher* floor = services->PickedFloor();
    // With no floor picked under the mouse, the world's own floor is used, both for the test below
    // and for the unit.
    if (!floor) floor = world->GetPlancher();
    // The floor is tested only for a named camp, so a neutral unit may stand at a point inside the
    // world but outside the floor. The world test holds for both.
    if (!world->IsInside(point) || (!campName.empty() && (!floor || !floor->IsPointInside(point)))) {
        SendDebugMessage("Build : the point under the mouse is outside the " +
                         std::string(campName.empty() ? "world" : "floor"));
        return;
    }
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* type = db ? dynamic_cast<TTypeWarrior*>(db->FindObject(typeName)) : nullptr;
    TCamp* camp = FindCamp(campName);
    if (!type || !camp) {
        SendDebugMessage("Build : no " + std::string(!type ? "unit type " + typeName : "camp " + campName));
        return;
    }
    TunitBalise* unit = nullptr;
    try {
        unit = type->CreateUnit(point, floor, nullptr, camp);
    } catch (const EQuitGame&) {
        // Caught ahead of the general handler so that a request to quit goes on to the caller and
        // is not reported as a unit that failed to build.
        throw;
    } catch (const std::exception& e) {
        SendDebugMessage("Build : " + typeName + " not built: " + e.what());
        return;
    }
    if (!unit) return;
    SendDebugMessage("Build : " + typeName + " at " + std::to_string(int(point.x)) + ", " +
                     std::to_string(int(point.y)) + " in " + GetQDLName(camp));
}

// The main scene drawn in 8 × 8 tiles through a zoomed and shifted projection, each tile
// captured into its place in one picture of 8 times the screen's size.
constexpr int kHiResTiles = 8;

// Works by changing the live scene: it remembers projections and interface flags, draws and
// captures 64 frames, then puts the values back. Returns true only when the picture has been
// handed to SaveToFile without an exception. A change made to the scene here needs its counterpart
// in the restoring part at the end.
bool SaveHighResolutionShot(const std::string& file) {
    auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer());
    auto* main = dynamic_cast<TXalGraphicScene_3D*>(container ? container->MainScene() : nullptr);
    TSuperCameraNavigator* camera = main ? main->GetCamera() : nullptr;
    auto* projection =
        camera ? dynamic_cast<TMatrixProjectionControler_Perspective*>(camera->GetProjectionControler()) : nullptr;
    // The zoom and shift exist only on a perspective projection, and a main scene that is not
    // rendered has nothing to capture. This is decided before anything has been altered, so there
    // is nothing to restore on this way out.
    if (!projection || main->DoNotRender) return false;
    // The reflection is optional. When it has a perspective camera, it gets the same zoom and
    // shift as the main scene, so that what it draws belongs to the same tile.
    auto* reflection = dynamic_cast<TXalGraphicScene_3D*>(container->ReflectionScene());
    TSuperCameraNavigator* reflectionCamera = reflection ? reflection->GetCamera() : nullptr;
    auto* reflectionProjection =
        reflectionCamera ? dynamic_cast<TMatrixProjectionControler_Perspective*>(reflectionCamera->GetProjectionControler())
                         : nullptr;
    // A projection with its camera and the three values that place() overwrites. The camera is
    // kept too, because it must recompute after each change to its projection.
    struct TKept {
        TMatrixProjectionControler_Perspective* Projection;
        TSuperCameraNavigator* Camera;
        float Scale, X, Y;
    };
    std::vector<TKept> kept{{projection, camera, projection->GetScale(), projection->GetCoinHG_X(),
                             projection->GetCoinHG_Y()}};
    if (reflectionProjection)
        kept.push_back({reflectionProjection, reflectionCamera, reflectionProjection->GetScale(),
                        reflectionProjection->GetCoinHG_X(), reflectionProjection->GetCoinHG_Y()});
    std::vector<std::pair<TXalGraphicScene*, bool>> interfaces;
    for (TXalGraphicScene* s : container->InterfaceScenes()) {
        interfaces.emplace_back(s, s->DoNotRender);
        // The interface is not part of the zoomed projection and would be drawn over each of the
        // tiles. Each scene's own flag is kept beside it, so one that was already hidden stays
        // hidden afterwards.
        s->DoNotRender = true;
    }
    auto place = [&](int column, int row) {
        for (const TKept& k : kept) {
            k.Projection->SetScale(float(kHiResTiles));
            // The shift is minus the tile's centre in a view running from -1 to 1, with y pointing
            // up. Column 0 gives 0.875, column 1 gives 0.625 and column 7 gives -0.875; row 0
            // gives -0.875 and row 7 gives 0.875. The 0.875 is 1 - 1/8, so it belongs to 8 tiles
            // and must change together with kHiResTiles.
            k.Projection->SetCoinHG_X(-(2.0f * float(column) / kHiResTiles - 0.875f));
            k.Projection->SetCoinHG_Y(2.0f * float(row) / kHiResTiles - 0.875f);
            k.Camera->RecomputeAll();
        }
        // Comes after the cameras have recomputed, and is repeated at the end once they are back
        // in their old position.
        if (auto* common = dynamic_cast<TXalGraphicScene_3D_Common*>(main)) common->UpdateNow();
    };
    TTarga* picture = nullptr;
    bool saved = false;
    try {
        for (int row = 0; row < kHiResTiles; ++row)
            for (int column = 0; column < kHiResTiles; ++column) {
                place(column, row);
                container->DrawFrame();
                TTarga* tile = main->CaptureImage();
                // A tile that could not be captured is passed over and the loop goes on. If none
                // is captured, no picture is made and the function returns false.
                if (!tile) continue;
                // The back buffer keeps no alpha worth saving: the picture is opaque.
                TargaFillAlphaOpaque(*tile);
                if (!picture) {
                    // The first captured tile fixes the size of the picture. The sides are widened
                    // to 64 bits before multiplying, so the limit test sees the true product: a
                    // 1920 × 1080 tile gives 15360 × 8640, or 132710400 pixels.
                    const int64_t w = int64_t(tile->Width()) * kHiResTiles, h = int64_t(tile->Height()) * kHiResTiles;
                    // Thrown by hand so that a picture above the limit ends in the same message
                    // box as an allocation that really failed.
                    if (w * h > TTarga::kMaxPixels) throw std::bad_alloc();
                    picture = TTarga::CreateSize(int32_t(w), int32_t(h));
                }
                const int32_t w = tile->Width(), h = tile->Height();
                // The rectangle is left, top, right, bottom in the picture. For a 1920 × 1080 tile
                // at column 2, row 1 it is 3840, 1080, 5760, 2160. The tile is owned here and
                // freed once copied.
                picture->CopyRect({column * w, row * h, (column + 1) * w, (row + 1) * h}, *tile, 0, 0);
                XalFree(tile);
            }
        if (picture) {
            picture->SaveToFile(file);
            saved = true;
        }
    } catch (const std::bad_alloc&) {
        platform::ShowMessage("Impossible de cree le Targa en memoire.");
    } catch (const EQuitGame&) {
        throw;
    } catch (const std::exception& e) {
        SendDebugMessage(std::string("ScreenShot HiRes : ") + e.what());
    }
    XalFree(picture);
    // Also reached after a failure reported above, so a picture that was too large or could not be
    // written still leaves the view as it was before the key.
    for (const TKept& k : kept) {
        k.Projection->SetScale(k.Scale);
        k.Projection->SetCoinHG_X(k.X);
        k.Projection->SetCoinHG_Y(k.Y);
        k.Camera->RecomputeAll();
    }
    for (auto [scene, hidden] : interfaces) scene->DoNotRender = hidden;
    if (auto* common = dynamic_cast<TXalGraphicScene_3D_Common*>(main)) common->UpdateNow();
    if (saved) SendDebugMessage("ScreenShot HiRes : " + file);
    return saved;
}

void ToggleInterface() {
    TXalGraphicScene_Interface2D* scene = InterfaceScene();
    TXalWinControl* root = scene ? scene->GetXalWinControl() : nullptr;
    if (!root) return;
    // Hiding the root control takes the interface away without touching the scene's DoNotRender
    // flag, which the high-resolution picture uses for its own purpose.
    root->SetHidden(!root->GetHidden());
    SendDebugMessage(std::string("Interface : ") + (root->GetHidden() ? "hidden" : "shown"));
}

void ShowDebugInterface() {
    TXalGraphicScene_Interface2D* scene = InterfaceScene();
    if (!scene) return;
    scene->SetShowXalWinControlDebug(!scene->GetShowXalWinControlDebug());
    SendDebugMessage(std::string("Debug interface : ") + OnOff(scene->GetShowXalWinControlDebug()));
}

// Through the object the developer tools share ("DebugAction"), so its timer follows the flag.
void ToggleDebugSelectedUnit() {
    TQDLDatabase* db = TQDLDatabase::Global();
    auto* action = db ? dynamic_cast<TDebugAction*>(db->FindObject("DebugAction")) : nullptr;
    if (!action) return;
    action->SetDebugSelectedUnit(!action->GetDebugSelectedUnit());
    SendDebugMessage(std::string("Debug selected unit : ") + OnOff(action->GetDebugSelectedUnit()));
}

// The unit debug box among the root's live sons, nil when it has gone.
TMobile* LiveUnitDebugBox(TMobile* root) {
    TMobile* box = DeveloperKeyState().UnitDebugBox;
    TXalList* sons = root && box ? root->GetSons() : nullptr;
    // The stored pointer is not followed until a son with the same address is found, since the box
    // may have been destroyed with its interface. A box found but already dying counts as gone, so
    // the caller makes a new one.
    for (TXalListNode* n = sons ? sons->Head() : nullptr; n; n = n->GetNext())
        if (n->GetData() == box) return box->IsDying() || box->IsXalDead() ? nullptr : box;
    return nullptr;
}

void SaveDebugInfo() {
    TDebugFileKardun* container = DebugFileKardun();
    if (!container) return;
    // Each file says itself when it cannot be written; the line counts what was.
    int written = 0;
    for (TDebugInfoInFile* f : container->Files())
        if (f->Save()) ++written;
    SendDebugMessage("Debug info : " + std::to_string(written) + " of " + std::to_string(container->Files().size()) +
                     " file(s) written");
}

void AttachOverdrawMeter() {
    // The interface scene draws last, over the arena: its frame counts every layer.
    auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer());
    // Without an interface scene the meter goes to the main 3D scene, which may itself be absent.
    TXalGraphicScene* scene = container && !container->InterfaceScenes().empty()
                                  ? container->InterfaceScenes().front()
                                  : TXalGraphicScene_3D_PrincipaleTournament::Global();
    if (!scene) return;
    scene->SetOverDrawUtil(XalNew<TOverDrawUtil>());
    SendDebugMessage("Overdraw : meter attached to " + scene->GetName());
}

void CycleCellDebugView() {
    TRenderWorldContext& context = RenderWorldContext();
    TGameWorld_NewDalle3D_CaseDebug_Tournament* grid = context.CurrentCaseDebug;
    if (!grid) return;
    // Steps through views 0 to 4 and back: after 4, (4 + 1) % 5 gives 0. The number lives in the
    // render context, not in the grid, and stays unchanged when there is no grid to show it.
    context.CaseDebugView = (context.CaseDebugView + 1) % 5;
    grid->SetDisplayMode(context.CaseDebugView, CurrentGameWorld());
    SendDebugMessage("Case debug view : " + std::to_string(context.CaseDebugView));
}

void ToggleHideLand() {
    bool& hide = RenderWorldContext().HideLand3D;
    hide = !hide;
    SendDebugMessage(std::string("Hide Land3D : ") + OnOff(hide));
}

void ToggleHideSea() {
    auto* scene = TXalGraphicScene_3D_PrincipaleTournament::Global();
    if (!scene) return;
    scene->HideSea = !scene->HideSea;
    SendDebugMessage(std::string("Hide Sea : ") + OnOff(scene->HideSea));
}

void ReloadTextureGroups() {
    TTextureGrouperAllReLoader* reloader = TTextureGrouperAllReLoader::Global();
    // The reload comes first because the message reads its counts from the reloader's own fields.
    reloader->ReloadAll();
    SendDebugMessage("Texture groups reloaded : " + std::to_string(reloader->TexturesReloaded) + " texture(s), " +
                     std::to_string(reloader->MeshesRefreshed) + " mesh(es)");
}

void ReportHeapStatus() {
    const std::string name = "HeapStatus_ObjectList.qdl";
    if (THeapStatusAnalysor::Get()->WriteCensus(name))
        SendDebugMessage("Heap status : written to " + THeapStatusAnalysor::CensusFolder() + name);
    else
        SendDebugMessage("Heap status : nothing written");
}

// Gives the current terrain only when it is of the lightmap class and has a terrain type
// description. SaveTerrainTypes relies on this and uses the description without testing it again.
TGameWorld_NewDalle3D_WithLightmap_MipMap* TypedTerrain() {
    auto* terrain = dynamic_cast<TGameWorld_NewDalle3D_WithLightmap_MipMap*>(RenderWorldContext().CurrentTerrain);
    return terrain && terrain->GetGW_DescriptionTypeTerrain() ? terrain : nullptr;
}

void SetTerrainTypeUnderMouse(int32_t type) {
    IIConditionServices* services = EffectsImports().ConditionServices;
    TGameWorld_NewDalle3D_WithLightmap_MipMap* terrain = TypedTerrain();
    TD3DVector point;
    if (!services || !terrain || !services->PickedPoint(point)) return;
    // A null tile means that no type was set at this point, so neither markers nor a message
    // follow.
    TSuperNewDalle3D* tile = terrain->SetTerrainTypeAt(point.x, point.y, type);
    if (!tile) return;
    // A click marker where the mouse points, and a forced one on each tile the new type repaints
    // (the type lies on a corner shared by up to four tiles), so the change is seen at once.
    TGameWorld* world = CurrentGameWorld();
    TPlancher* ground = world ? world->GetPlancher() : nullptr;
    TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvt>(point, nullptr, ground);
    const float size = terrain->GetSizeNewDalle3DValue();
    // Adding half a tile before the lookup turns "the tile holding the point" into "the nearest
    // corner". With tiles of 10 from origin 0, the point 27, 12 becomes 32, 17, which is column 3,
    // row 1: the corner at 30, 10. The loop then visits tiles (3,1), (2,1), (3,0) and (2,0), the
    // four that meet there.
    const int32_t column = terrain->ColumnAt(point.x + size / 2), row = terrain->RowAt(point.y + size / 2);
    // Starts at 1 for the click marker already placed under the mouse.
    int markers = 1;
    for (auto [c, r] : {std::pair{column, row}, {column - 1, row}, {column, row - 1}, {column - 1, row - 1}}) {
        // At the edge of the terrain some of the four do not exist. For the corner at column 0,
        // row 0, the three others have an index of -1 and are skipped, so the message counts 2
        // markers.
        if (!terrain->GetDalleSafe(c, r)) continue;
        const TD3DVector centre{terrain->GetOrigineX() + (float(c) + 0.5f) * size,
                                terrain->GetOrigineY() + (float(r) + 0.5f) * size, point.z};
        TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvtForce>(centre, nullptr, ground);
        ++markers;
    }
    SendDebugMessage("Terrain type : " + std::to_string(type) + " at " + std::to_string(int(point.x)) + ", " +
                     std::to_string(int(point.y)) + ", " + std::to_string(markers) + " marker(s)");
}

void SaveTerrainTypes() {
    TGameWorld_NewDalle3D_WithLightmap_MipMap* terrain = TypedTerrain();
    if (!terrain) return;
    // Into the user's folder, never the data tree: the file is the modder's to copy over.
    const std::string folder = KeyCommandOutputFolder();
    // The folder is put directly in front of the name, so it has to end with a separator. The same
    // folder is given to FreeNumberedFileName, so the number is chosen for the place where the
    // file will be written.
    const std::string file = folder + FreeNumberedFileName(folder, "TypeTerrain", 4, ".mbp");
    if (terrain->GetGW_DescriptionTypeTerrain()->SaveTypeMapAt(file))
        SendDebugMessage("Terrain types : saved as " + file);
}

// A manager that exists but has not started counts as none. IsHost then answers false and
// StopNetwork does nothing, so neither has to test for it.
TGameNetApplicationManager* StartedManager() {
    TGameNetApplicationManager* m = SessionContext().Manager;
    return m && m->IsStarted() ? m : nullptr;
}

bool IsHost() {
    TGameNetApplicationManager* m = StartedManager();
    return m && m->IsHost();
}

void StopNetwork() {
    if (TGameNetApplicationManager* m = StartedManager()) m->Stop();
}

// The frag mode's limits the score display judges the match by.
constexpr int32_t kScoreFragLimit = 10;
constexpr int32_t kScoreTimeLimitSeconds = 60;

// Each text goes to the debug messages and also into a message box of its own.
void ShowScores() {
    for (const std::string& text : FragScoreTexts(kScoreFragLimit, kScoreTimeLimitSeconds)) {
        SendDebugMessage("Score : " + text);
        platform::ShowMessage(text);
    }
}

void ReplayMap() {
    SendDebugMessage("Replay same map");
    // Takes the same way as an effect that ends the match. Without the in-and-out-of-game module
    // only the message above is sent.
    GameShellServices().EndMatch();
}
}  // namespace

// Can be called again and again with fresh lines: the first call makes the box, later ones only
// replace its text, and an empty list removes it. If the box has vanished with its interface in
// the meantime, the next call with lines makes another from the same description.
void ShowSelectedUnitDebugTexts(const std::vector<std::string>& lines) {
    TDeveloperKeyState& state = DeveloperKeyState();
    TXalGraphicScene_Interface2D* scene = InterfaceScene();
    TMobile* root = scene ? scene->GetMobilePosition2D() : nullptr;
    TMobile* box = LiveUnitDebugBox(root);
    if (lines.empty() || !root) {
        // The box may be missing already, or there may be no interface at all. The pointer is
        // dropped in each case, so no later call compares against an address that has been given
        // up.
        if (box) box->Kill();
        state.UnitDebugBox = nullptr;
        return;
    }
    if (!box) {
        // The description is made once and serves each later box. It holds the scene and font
        // found at that time, and ClearDeveloperKeyCommandHooks frees it, after which the next
        // call looks both up again.
        if (!state.UnitDebugCarac) {
            // The in-game menu's font: loaded with the match's interface.
            TQDLDatabase* db = TQDLDatabase::Global();
            auto* font = db ? dynamic_cast<TNewFont*>(db->FindObject("LIB/INTERFACE2D/MenuPolice")) : nullptr;
            // Nothing has been allocated or stored yet, so a call made before the font is loaded
            // shows nothing and the next one simply tries again.
            if (!font) return;
            auto* carac = XalNew<TGraphicCaracTextBox_Alpha>();
            carac->Font = font;
            carac->Scene3D = scene;
            carac->CalqueLevel = 21;
            carac->SizeX = 1000;
            carac->SizeY = 150;
            carac->TranslateX = 10;
            carac->TranslateY = 10;
            carac->NoTraduction = true;
            state.UnitDebugCarac = carac;
        }
        // Made as a son of the root, which is where LiveUnitDebugBox searches for it on the next
        // call.
        box = state.UnitDebugCarac->CreateMobile(root);
        state.UnitDebugBox = box;
    }
    SetTextBoxLines(box, lines);
}

// Each hook set here is set back to null in ClearDeveloperKeyCommandHooks, so a new key needs a
// line in both. The table holds plain function pointers, which is why the functions take no object
// and find what they work on by themselves.
void FillDeveloperKeyCommandHooks() {
    TKeyCommandHooks& h = KeyCommandHooks();
    h.ToggleInterface = &ToggleInterface;
    h.ShowDebugInterface = &ShowDebugInterface;
    h.ToggleDebugSelectedUnit = &ToggleDebugSelectedUnit;
    h.SaveDebugInfo = &SaveDebugInfo;
    h.AttachOverdrawMeter = &AttachOverdrawMeter;
    h.CycleCellDebugView = &CycleCellDebugView;
    h.ToggleHideLand = &ToggleHideLand;
    h.ToggleHideSea = &ToggleHideSea;
    h.ReloadTextureGroups = &ReloadTextureGroups;
    h.ReportHeapStatus = &ReportHeapStatus;
    h.SetTerrainTypeUnderMouse = &SetTerrainTypeUnderMouse;
    h.SaveTerrainTypes = &SaveTerrainTypes;
    // Comes straight from the session code, unlike the host question below, which is answered by
    // this file's own IsHost.
    h.IsNetworkGame = &SessionIsNetworkGame;
    h.IsHost = &IsHost;
    h.StopNetwork = &StopNetwork;
    h.ReplayMap = &ReplayMap;
    h.ShowScores = &ShowScores;
    h.ToggleNullClipper = &ToggleNullClipper;
    h.ToggleMemCheck = &ToggleMemCheck;
    h.LogPreloader = &LogPreloader;
    h.DebugRenderCycle = &DebugRenderCycle;
    h.BuildUnitUnderMouse = &BuildUnitUnderMouse;
    h.SaveHighResolutionShot = &SaveHighResolutionShot;
}

void ClearDeveloperKeyCommandHooks() {
    TKeyCommandHooks& h = KeyCommandHooks();
    h.ToggleInterface = nullptr;
    h.ShowDebugInterface = nullptr;
    // The description is owned here, so it is freed and its pointer set to null, which makes
    // ShowSelectedUnitDebugTexts build a new one if it is called again. The box belongs to the
    // interface's root and may be gone already, so it is only forgotten, not killed.
    XalFreeAndNil(DeveloperKeyState().UnitDebugCarac);
    DeveloperKeyState().UnitDebugBox = nullptr;
    h.ToggleDebugSelectedUnit = nullptr;
    h.SaveDebugInfo = nullptr;
    h.AttachOverdrawMeter = nullptr;
    h.CycleCellDebugView = nullptr;
    h.ToggleHideLand = nullptr;
    h.ToggleHideSea = nullptr;
    h.ReloadTextureGroups = nullptr;
    h.ReportHeapStatus = nullptr;
    h.SetTerrainTypeUnderMouse = nullptr;
    h.SaveTerrainTypes = nullptr;
    h.IsNetworkGame = nullptr;
    h.IsHost = nullptr;
    h.StopNetwork = nullptr;
    h.ReplayMap = nullptr;
    h.ShowScores = nullptr;
    h.ToggleNullClipper = nullptr;
    h.ToggleMemCheck = nullptr;
    // Without its hook the key can no longer switch the checker back on, so that is done here.
    RestoreMemCheck();
    h.LogPreloader = nullptr;
    h.DebugRenderCycle = nullptr;
    h.BuildUnitUnderMouse = nullptr;
    h.SaveHighResolutionShot = nullptr;
}
