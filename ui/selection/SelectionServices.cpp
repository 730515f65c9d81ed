/*
 * Answers what effects and units ask about the selection, the input, the screen and the mouse
 * pick, and starts and stops the selection tools. The services class adds no fields: its answers
 * are fetched at the call from the global handlers, the input state, the scene, the database or
 * the world context. A missing handler, input state or scene gives false, nil, zero or an
 * untouched list. The start-up builds the tools in order of dependence, and the shutdown only
 * switches two of them off, so that a later start-up finds them again.
 */
#include "ui/selection/SelectionServices.h"

#include "foundation/containers/FormationListBase.h"
#include "ui/controls/XalWinControl.h"
#include "ui/frames/IFControl.h"
#include "ui/frames/InterfaceScene.h"

#include "effects/EffectsImports.h"
#include "foundation/containers/NewList.h"
#include "render/core/layers/CalqueIM.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/frame/XalGraphicScene.h"
#include "ui/UiContext.h"
#include "ui/frames/IFControl.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "ui/pick/SurfaceDeSelection.h"
#include "ui/pick/TourInfoPick.h"
#include "ui/selection/RectangleSelectionHandler.h"
#include "ui/selection/SelectionKeyCommands.h"
#include "ui/selection/SelectionForUnitHandlerKardun.h"
#include "units/markers/ClickEffects.h"
#include "world/WorldContext.h"
#include "world/grid/MapInfo.h"
#include "qdl/db/QDLDatabase.h"
#include "world/units/Camp.h"
#include "world/units/SelectionForUnit.h"
#include "world/units/UnitBalise.h"

// Built at the first call and kept for the rest of the program, so the reference stays valid for
// callers that store it.
TUiConditionServices& UiConditionServices() {
    static TUiConditionServices services;
    return services;
}

namespace {

TVirtualUserInputState* InputNow() { return CurrentUserInputState(); }
}  // namespace

// ---- condition services ----

void TUiConditionServices::GetSelectedUnits(TNewList* out) {
    TSelectionForUnitHandler* handler = TSelectionForUnitHandler::Global();
    if (!out || !handler) return;
    // The copy goes through a temporary list because the handler fills a formation list while the
    // caller wants a plain one. Units are added after whatever "out" already holds; it is not
    // cleared.
    auto* warriors = XalNew<TFormationList>();
    handler->CopySelectionTo(warriors);
    for (TunitBalise* u : FormationUnits(warriors)) out->Add(u);
    XalFree(warriors);
}

bool TUiConditionServices::IsUnitSelected(TunitBalise* unit) { return unit && !unit->GetSelectionState(); }

// Without an input state the && stops at the nil pointer, so this and the next five tests read as
// "not pressed" or "not there".
bool TUiConditionServices::IsLeftMouseButtonDown() { return InputNow() && InputNow()->GetIsLeftMouseButtonDown(); }
bool TUiConditionServices::IsRightMouseButtonDown() { return InputNow() && InputNow()->GetIsRightMouseButtonDown(); }
bool TUiConditionServices::IsMiddleMouseButtonDown() { return InputNow() && InputNow()->GetIsMiddleMouseButtonDown(); }
bool TUiConditionServices::IsMouseInInterface2D() { return InputNow() && InputNow()->GetIsMouseInInterface2D(); }
bool TUiConditionServices::IsMouseInScreen() { return InputNow() && InputNow()->GetIsMouseInScreen(); }
bool TUiConditionServices::IsMouseInScene3D() { return InputNow() && InputNow()->IsMouseInScene3D(); }

bool TUiConditionServices::GetMousePosition(float& x, float& y) {
    // Zeroed first, so a caller that ignores the result reads 0, 0 instead of an unset value.
    x = y = 0;
    TVirtualUserInputState* state = InputNow();
    if (!state) return false;
    TD3DVector p;
    state->GetMousePosition(p);
    x = p.x;
    y = p.y;
    return true;
}

// The screen is the interface scene's viewport, in the pixels the mouse is given in.
bool TUiConditionServices::GetScreenSize(float& width, float& height) {
    width = height = 0;
    const TXalGraphicScene_Interface2D* scene = InterfaceScene();
    if (!scene) return false;
    width = scene->ViewportWidth();
    height = scene->ViewportHeight();
    // A flat viewport counts as no screen: 800 by 0 returns false although width already holds
    // 800. Test the result before dividing by either size.
    return width > 0 && height > 0;
}

TunitBalise* TUiConditionServices::PickedUnit() {
    TTourInfoPick* pick = TTourInfoPick::Global();
    return pick ? pick->GetUnitUnderMouse() : nullptr;
}

TunitBalise* TUiConditionServices::PickedTargetUnit() {
    TTourInfoPick* pick = TTourInfoPick::Global();
    return pick ? pick->GetTargetUnitUnderMouse() : nullptr;
}

TPlancher* TUiConditionServices::PickedFloor() {
    TTourInfoPick* pick = TTourInfoPick::Global();
    return pick ? pick->GetPlancherUnderMouse() : nullptr;
}

bool TUiConditionServices::PickedPoint(TD3DVector& out) {
    TTourInfoPick* pick = TTourInfoPick::Global();
    // The point is handed over even when the pick missed, so only the return value tells a hit
    // from a miss. Without a pick object it is the zero vector and false.
    out = pick ? pick->GetPickPoint() : kVecZero;
    return pick && pick->PickedPoint();
}

// The running map's description, under the name the game world is built from.
TMapInfo* TUiConditionServices::CurrentMapInfo() {
    TQDLDatabase* db = TQDLDatabase::Global();
    // An object found under this name but of another type also gives nil, through the cast.
    return db ? dynamic_cast<TMapInfo*>(db->FindObject("CarteInfo/MapInfo")) : nullptr;
}

TCamp* TUiConditionServices::LocalPlayerCamp() { return WorldContext().LocalCamp; }

TMobile* TUiConditionServices::ControlMobile(TSuperXalObject* control) { return InterfaceControlMobile(control); }

void TUiConditionServices::InstanceMobiles(TSuperXalObject* description, std::vector<TMobile*>& out) {
    auto* d = dynamic_cast<TIFControl*>(description);
    TKillableList* live = d ? d->GetInstanceList() : nullptr;
    if (!live) return;
    // The walk moves the list's own cursor, so nothing called inside the loop may walk the same
    // list. Controls without a mobile are skipped, and "out" is added to, not cleared.
    for (live->First(); !live->IsDone(); live->Next())
        if (TMobile* m = ControlMobile(live->GetCurrent())) out.push_back(m);
}

// ---- effects' hooks ----

void FillSelectionGroupFromEffects(int32_t group, TFormationList* units) {
    if (TSelectionForUnitHandler* handler = TSelectionForUnitHandler::Global()) handler->SetGroup(group, units);
}

void SelectUnitsFromEffects(TFormationList* units) {
    if (TSelectionForUnitHandler* handler = TSelectionForUnitHandler::Global()) handler->SetSelection(units, false);
}

// ---- start-up ----

namespace {
// The first layer of the top level of the scene's default layer array (nil when it has none).
TCalqueIMTerminal* TopLevelLayer(TXalGraphicScene_3D* scene, int32_t& level) {
    TMultiCalqueIMArray* layers = scene ? scene->GetDefaultMultiCalqueIMArray() : nullptr;
    // The level is written in each case, 0 without an array, because the caller passes it on to
    // the surface even when no layer is found.
    level = layers ? layers->MaxLevel() : 0;
    TMultiCalqueIM* set = layers && layers->Count() > 0 ? layers->GetLayerSet(level) : nullptr;
    return set ? set->GetCalque(0) : nullptr;
}
}  // namespace

void RunSelectionStartup() {
    TUiContext& ui = UiContext();
    // An existing rectangle handler marks the first run as done; creating the tools again would
    // leave two sets of them.
    if (ui.RectangleSelectionHandler) {
        if (ui.TourInfoPick) ui.TourInfoPick->SetActive(true);
        ui.RectangleSelectionHandler->SetInactif(false);
        return;
    }
    TXalGraphicScene_3D* scene = MainScene3D();
    TTourInfoPick::CreateOn<TTourInfoPickKardun>(scene);
    // The main camera stands in when there is no 3D scene; the viewport then stays nil.
    TSuperCameraNavigator* camera = scene ? scene->GetCamera() : MainCameraNavigator();
    TXalViewport* viewport = scene ? scene->GetViewport() : nullptr;
    THelperSelection::Create(camera, viewport);
    int32_t level = 0;
    TCalqueIMTerminal* layer = TopLevelLayer(scene, level);
    // The surface comes before the rectangle handler because the handler takes it at creation and
    // then owns it through OwnSurface. It shares the camera and viewport of the screen helper, so
    // that all three work in the same view.
    auto* surface = TSurfaceDeSelectionRectangle2D::Create(camera, level, layer ? layer->DrawerHandler() : nullptr,
                                                           viewport);
    // Drawn over the arena while the button is held, in screen pixels.
    surface->DrawInLayer(layer);
    TRectangleSelectionHandlerWarband::Create(camera, surface, viewport)->OwnSurface(surface);
    TSelectionForUnitHandler::Create<TSelectionForUnitHandlerKardun>();
    THighLightForUnitHandler::Create();
    // The default selection and highlight marks of the unit markers, and the order clicks'
    // feedback, live in these files.
    LoadClickEffects("EffetClick", {"dataLight\\Effet\\EffetClick\\*.qdl"});
}

void ShutdownSelection() {
    TUiContext& ui = UiContext();
    // Nothing is freed here: the handler stays in the context, which is what sends the next
    // RunSelectionStartup down its short path.
    if (ui.RectangleSelectionHandler) ui.RectangleSelectionHandler->SetInactif(true);
    if (ui.TourInfoPick) ui.TourInfoPick->SetActive(false);
}
