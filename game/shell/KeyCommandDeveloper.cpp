#include "game/shell/KeyCommandDeveloper.h"

#include <string>

#include "app/settings/DebugInfoInFile.h"
#include "app/settings/DebugInfoInFileContainer.h"
#include "effects/EffectsImports.h"
#include "effects/conditions/ConditionServices.h"
#include "effects/rules/GameModeRules.h"
#include "foundation/memory/HeapStatusAnalysor.h"
#include "foundation/services/XalLogger.h"
#include "game/shell/GameShellServices.h"
#include "platform/Dialog.h"
#include "render/scene/arena/OverDrawUtil.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/decals/TextureGrouperAllReLoader.h"
#include "render/world/lightmap/TypeTerrain.h"
#include "render/world/terrain/GameWorld_NewDalle3D_CaseDebug.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithLightmap.h"
#include "session/SessionContext.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/SessionEffects.h"
#include "ui/controls/XalWinControl.h"
#include "ui/frames/InterfaceScene.h"
#include "ui/keys/KeyCommandHooks.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"

namespace {
const char* OnOff(bool on) { return on ? "on" : "off"; }

void ToggleInterface() {
    TXalGraphicScene_Interface2D* scene = InterfaceScene();
    TXalWinControl* root = scene ? scene->GetXalWinControl() : nullptr;
    if (!root) return;
    root->SetHidden(!root->GetHidden());
    SendDebugMessage(std::string("Interface : ") + (root->GetHidden() ? "hidden" : "shown"));
}

void ShowDebugInterface() {
    TXalGraphicScene_Interface2D* scene = InterfaceScene();
    if (!scene) return;
    scene->SetShowXalWinControlDebug(!scene->GetShowXalWinControlDebug());
    SendDebugMessage(std::string("Debug interface : ") + OnOff(scene->GetShowXalWinControlDebug()));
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

TGameWorld_NewDalle3D_WithLightmap_MipMap* TypedTerrain() {
    auto* terrain = dynamic_cast<TGameWorld_NewDalle3D_WithLightmap_MipMap*>(RenderWorldContext().CurrentTerrain);
    return terrain && terrain->GetGW_DescriptionTypeTerrain() ? terrain : nullptr;
}

void SetTerrainTypeUnderMouse(int32_t type) {
    IIConditionServices* services = EffectsImports().ConditionServices;
    TGameWorld_NewDalle3D_WithLightmap_MipMap* terrain = TypedTerrain();
    TD3DVector point;
    if (!services || !terrain || !services->PickedPoint(point)) return;
    TSuperNewDalle3D* tile = terrain->SetTerrainTypeAt(point.x, point.y, type);
    if (!tile) return;
    // A click marker where the mouse points, and a forced one on each tile the new type repaints
    // (the type lies on a corner shared by up to four tiles), so the change is seen at once.
    TGameWorld* world = CurrentGameWorld();
    TPlancher* ground = world ? world->GetPlancher() : nullptr;
    TUnitBaliseClick::CreateAtClick<TUnitOKOrderMvt>(point, nullptr, ground);
    const float size = terrain->GetSizeNewDalle3DValue();
    const int32_t column = terrain->ColumnAt(point.x + size / 2), row = terrain->RowAt(point.y + size / 2);
    int markers = 1;
    for (auto [c, r] : {std::pair{column, row}, {column - 1, row}, {column, row - 1}, {column - 1, row - 1}}) {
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
    const std::string file = folder + FreeNumberedFileName(folder, "TypeTerrain", 4, ".mbp");
    if (terrain->GetGW_DescriptionTypeTerrain()->SaveTypeMapAt(file))
        SendDebugMessage("Terrain types : saved as " + file);
}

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

void ShowScores() {
    for (const std::string& text : FragScoreTexts(kScoreFragLimit, kScoreTimeLimitSeconds)) {
        SendDebugMessage("Score : " + text);
        platform::ShowMessage(text);
    }
}

void ReplayMap() {
    SendDebugMessage("Replay same map");
    GameShellServices().EndMatch();
}
}  // namespace

void FillDeveloperKeyCommandHooks() {
    TKeyCommandHooks& h = KeyCommandHooks();
    h.ToggleInterface = &ToggleInterface;
    h.ShowDebugInterface = &ShowDebugInterface;
    h.SaveDebugInfo = &SaveDebugInfo;
    h.AttachOverdrawMeter = &AttachOverdrawMeter;
    h.CycleCellDebugView = &CycleCellDebugView;
    h.ToggleHideLand = &ToggleHideLand;
    h.ToggleHideSea = &ToggleHideSea;
    h.ReloadTextureGroups = &ReloadTextureGroups;
    h.ReportHeapStatus = &ReportHeapStatus;
    h.SetTerrainTypeUnderMouse = &SetTerrainTypeUnderMouse;
    h.SaveTerrainTypes = &SaveTerrainTypes;
    h.IsNetworkGame = &SessionIsNetworkGame;
    h.IsHost = &IsHost;
    h.StopNetwork = &StopNetwork;
    h.ReplayMap = &ReplayMap;
    h.ShowScores = &ShowScores;
}

void ClearDeveloperKeyCommandHooks() {
    TKeyCommandHooks& h = KeyCommandHooks();
    h.ToggleInterface = nullptr;
    h.ShowDebugInterface = nullptr;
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
}
