/*
 * Reads a unit's condition for a gauge on an interface control, and turns the mouse over the
 * minimap into a point of the world. A modificator's CreateOrders creates the order named by
 * ContextOrderClass and hands it the launching control's parameter object. The order's
 * GetContextValue then finds its unit, usually through GetContextUnit, and gives a ratio, or 0
 * when nothing can be read. The minimap part stands apart: it looks up the live control for each
 * question and scales the mouse's place in it by the world's size.
 */
#include "ui/gauges/InterfaceGauges.h"

#include <cmath>
#include <vector>

#include "effects/EffectsImports.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/GetInfoFromParameterObject.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/NewList.h"
#include "qdl/db/QDLBinHelper.h"
#include "ui/controls/XalWinControl.h"
#include "ui/frames/IFControl.h"
#include "ui/input/UserInputDispatch.h"
#include "ui/input/UserInputState.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/Mobile.h"
#include "world/units/SelectionForUnit.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ScaleWithFromXalWinControl)
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ScaleWithFromXalWinControlPV)
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ScaleWithFromXalWinControlAdditionalProperty)
XAL_IMPLEMENT_CLASS(TScaleFromPVModificator_XalWinControl)
XAL_IMPLEMENT_CLASS(TScaleFromAdditionalPropertyModificator_XalWinControl)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDynamicLandPositionMinimap)

void AppendInterfaceGaugeClasses(std::vector<TXalClassRef>& list) {
    // Appends without checking for duplicates: a second call on the same list enters the classes
    // again. A class added to the block above must be added here too to reach the list.
    for (TXalClassRef c : {TOrder_NewEffet_ScaleWithFromXalWinControl::StaticClass(),
                           TOrder_NewEffet_ScaleWithFromXalWinControlPV::StaticClass(),
                           TOrder_NewEffet_ScaleWithFromXalWinControlAdditionalProperty::StaticClass(),
                           TScaleFromPVModificator_XalWinControl::StaticClass(),
                           TScaleFromAdditionalPropertyModificator_XalWinControl::StaticClass(),
                           TDynamicLandPositionMinimap::StaticClass()})
        list.push_back(c);
}

namespace {
// A ratio is drawn as a scale: a quotient over a maximum of 0 (infinite, or not a number when
// nothing is left either) counts as empty.
float FiniteRatio(float v) { return std::isfinite(v) ? v : 0.0f; }

void CreateGaugeOrder(TScaleFromContextModificator* modificator, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) {
    // The virtual call picks the order's class, so one function serves both modificators; a nil
    // class creates nothing.
    TXalClassRef cls = modificator->ContextOrderClass();
    if (!cls) return;
    auto* o = dynamic_cast<TOrder_NewEffet_ScaleWithFromXalWinControl*>(
        TOrder_NewEffet_ScaleWithContextValue::Create(cls, order, context, modificator,
                                                      modificator->GetDureeEnSecondes()));
    // The parameter is stored once Create has returned, so code run during creation still finds it
    // nil.
    if (o) o->SetParamObject(param);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Gauges

TunitBalise* TOrder_NewEffet_ScaleWithFromXalWinControl::GetContextUnit() const {
    // The effect's mobile is asked only when no parameter object was given. The selection below is
    // reached by a control without an inner parameter, by a control that is its own parameter, and
    // by a missing parameter whose mobile is nil or has no unit.
    if (FParamObject) {
        if (TunitBalise* u = TGetInfoFromParameterObject::GetUnitBalise(FParamObject, true)) return u;
        // A one-unit list whose unit died, or anything else: no unit.
        auto* control = dynamic_cast<TXalWinControl*>(FParamObject);
        // Stopping here keeps a gauge whose own unit died from showing the selected unit's values
        // instead.
        if (!control) return nullptr;
        // A control with another parameter (a unit list's entry) stands for that one's unit.
        if (TSuperXalObject* inner = control->GetParamObject(); inner && inner != control)
            return TGetInfoFromParameterObject::GetUnitBalise(inner, true);
    } else if (TunitBalise* u = FMobile ? FMobile->GetUnitBalise() : nullptr) {
        return u;
    }
    // A gauge that stands for no unit of its own (the match frame's panel) shows the first
    // selected one.
    TSelectionForUnitHandler* selection = TSelectionForUnitHandler::Global();
    const std::vector<TunitBalise*> selected = FormationUnits(selection ? selection->GetSelectedUnits() : nullptr);
    return selected.empty() ? nullptr : selected.front();
}

float TOrder_NewEffet_ScaleWithFromXalWinControlPV::GetContextValue() {
    TunitBalise* unit = GetContextUnit();
    // The ratio function is supplied from outside and can be unset, so it is tested along with the
    // unit before the call.
    auto ratio = EffectsImports().UnitHitPointsRatio;
    return unit && ratio ? FiniteRatio(ratio(unit)) : 0.0f;
}

float TOrder_NewEffet_ScaleWithFromXalWinControlAdditionalProperty::GetContextValue() {
    auto* m = dynamic_cast<TScaleFromAdditionalPropertyModificator*>(FModificator);
    if (!m) return 0;
    // Tells a missing property (false, out untouched) from an empty one (true, out 0); the loop
    // below depends on that difference.
    auto ratioOf = [m](TunitBalise* unit, float& out) {
        TAdditionalPropertySingle* p = unit ? FindAdditionalPropertySingle(unit, m->PropertyName) : nullptr;
        if (!p) return false;
        out = p->MaxValue != 0 ? FiniteRatio(p->Value / p->MaxValue) : 0.0f;
        return true;
    };
    float v = 0;
    if (!m->CibleParam) {
        ratioOf(GetContextUnit(), v);
        return v;
    }
    auto* mobiles = XalNew<TNewList>();
    // The selection starts from the effect's mobile; the parameter object and GetContextUnit play
    // no part in this branch.
    m->CibleParam->SelectCibles(FMobile, this, FContext, mobiles, nullptr);
    for (int i = 0; i < mobiles->GetCount(); ++i) {
        auto* mobile = dynamic_cast<TMobile*>(mobiles->GetItem(i));
        float r = 0;
        // A unit without the property leaves v alone: ratios of 0.2, none, 0.6, none give 0.6.
        if (mobile && ratioOf(mobile->GetUnitBalise(), r)) v = r;
    }
    XalFree(mobiles);
    return v;
}

TXalClassRef TScaleFromPVModificator_XalWinControl::ContextOrderClass() const {
    return TOrder_NewEffet_ScaleWithFromXalWinControlPV::StaticClass();
}

void TScaleFromPVModificator_XalWinControl::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                         TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner;
    CreateGaugeOrder(this, order, context, param);
}

TXalClassRef TScaleFromAdditionalPropertyModificator_XalWinControl::ContextOrderClass() const {
    return TOrder_NewEffet_ScaleWithFromXalWinControlAdditionalProperty::StaticClass();
}

void TScaleFromAdditionalPropertyModificator_XalWinControl::CreateOrders(TEffetDescriptor* owner,
                                                                         TContainerOrder* order,
                                                                         TEffetContextParam* context,
                                                                         TSuperXalObject* param) {
    (void)owner;
    CreateGaugeOrder(this, order, context, param);
}

// ---------------------------------------------------------------------------------------------
// The minimap as land

void TDynamicLandPositionMinimap::BindProperties(TPropertyBinder<TDynamicLandPositionMinimap>& b) {
    using C = TDynamicLandPositionMinimap;
    b.prop("IFControlMinimap", &C::IFControlMinimap);
    b.prop("TailleMinimap", &C::TailleMinimap).def(0);
    // If this or the case size keeps its default of 0, the world's side is 0 and GetLandPosition
    // puts every point at x = 0, y = 0.
    b.prop("GameWorldNombreCasesX", &C::GameWorldNombreCasesX).def(0);
    b.prop("GameWorldCaseSize", &C::GameWorldCaseSize).def(0.0f);
}

TXalWinControl* TDynamicLandPositionMinimap::GetMinimapControl() const {
    // Looked up at each call, so no pointer to an old control is kept. A non-nil result also
    // proves that IFControlMinimap is set, which the callers rely on when they read its Width and
    // Height.
    TXalWinControl* c = IFControlMinimap ? IFControlMinimap->FindDatabaseControl() : nullptr;
    return c && !c->IsGone() ? c : nullptr;
}

bool TDynamicLandPositionMinimap::MouseInControl(TD3DVector& local) const {
    TXalWinControl* control = GetMinimapControl();
    TVirtualUserInputState* state = CurrentUserInputState();
    // On false, local is left unwritten. On true it may still lie outside the control, as no
    // bounds are tested here.
    if (!control || !state) return false;
    TD3DVector mouse;
    state->GetMousePosition(mouse);
    local = control->ScreenToLocal(mouse);
    return true;
}

bool TDynamicLandPositionMinimap::IsUnderMouse() {
    TD3DVector local;
    TXalWinControl* control = GetMinimapControl();
    if (!control || !control->IsVisible() || !MouseInControl(local)) return false;
    // The upper bounds are excluded: on a control 200 wide, 0 and 199 are inside and 200 is not.
    return local.x >= 0 && local.x < IFControlMinimap->Width && local.y >= 0 && local.y < IFControlMinimap->Height;
}

void TDynamicLandPositionMinimap::GetLandPosition(TD3DVector& out) {
    out = TD3DVector{0, 0, 0};
    TD3DVector local;
    // MouseInControl has to be tested first, since its success guarantees that IFControlMinimap
    // can be read. The size tests prevent a division by 0; on failure the origin set above stands.
    if (!MouseInControl(local) || !(IFControlMinimap->Width > 0) || !(IFControlMinimap->Height > 0)) return;
    // The world is square: both sides span the same number of cases.
    const float side = GameWorldCaseSize * float(GameWorldNombreCasesX);
    // With 100 cases of size 50 the side is 5000, so a mouse at 30 on a minimap 200 wide gives x =
    // 750. Nothing is clamped.
    out.x = local.x / IFControlMinimap->Width * side;
    out.y = local.y / IFControlMinimap->Height * side;
    // The altitude is read at the point just computed, so x and y must be set first; without a
    // world z stays 0.
    if (TGameWorld* world = CurrentGameWorld()) out.z = world->GetAltitudeXY(out.x, out.y);
}

TPlancher* TDynamicLandPositionMinimap::GetPlancher() {
    if (TGameWorld* world = CurrentGameWorld()) return world->GetPlancher();
    return WorldContext().WorldFloor;
}
