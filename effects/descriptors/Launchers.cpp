/*
 * Turns effect descriptors into running orders. The work ends in TLauncher_EffetQDL, which hangs
 * an order holding the context under the parent order and has the descriptor build its own orders
 * beneath. The shared launchers each own one such launcher and set its effect again before every
 * launch, so nothing carries over from the call before. The all-in-one launcher first makes and
 * places a marker to run on, while the other two take a mobile or an order from the caller.
 * CreateEffectLaunchers must run before the getters and the cohort's launches have anything to
 * work with.
 */
#include "effects/descriptors/Launchers.h"

#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "foundation/text/TextCase.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/MobileSonLocal.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBaliseMinimal.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/movement/WayPathUnit.h"

XAL_IMPLEMENT_CLASS(TLauncher_NewEffet)
XAL_IMPLEMENT_CLASS(TLauncher_EffetQDL)
XAL_IMPLEMENT_CLASS(TSuperLauncher_EffetQDL_ToutEnUn)
XAL_IMPLEMENT_CLASS(TLauncher_EffetQDL_ToutEnUn)
XAL_IMPLEMENT_CLASS(TSuperLauncher_GraphicCaracEffetLauncher)
XAL_IMPLEMENT_CLASS(TLauncher_GraphicCaracEffetLauncher)
XAL_IMPLEMENT_CLASS(TSuperLauncher_DefaultEffetLauncher)
XAL_IMPLEMENT_CLASS(TLauncher_DefaultEffetLauncher)
XAL_IMPLEMENT_CLASS(TMobileSonHighLight)

using TEffetMarker = TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet;

bool IsMainEffetName(const std::string& name) {
    // The size test comes first because a shorter name would make the subtraction wrap round and
    // substr throw. "abc/Main" has 8 characters, so the last 5 are compared from index 3; "/Main"
    // alone also passes.
    static constexpr std::string_view kMain = "/Main";
    return name.size() >= kMain.size() && XalSameTextAZ(std::string_view(name).substr(name.size() - kMain.size()), kMain);
}

// ---------------------------------------------------------------------------------------------
// TLauncher_NewEffet, TLauncher_EffetQDL

TContainerOrder* TLauncher_NewEffet::Launch(TContainerOrder* order, TMobile* mobile, TEffetContextParam* context,
                                            TSuperXalObject* param) {
    (void)order, (void)mobile, (void)context, (void)param;
    return nullptr;
}

// The caller gives up its context here whether or not the launch succeeds, and must not use it
// after a nil answer. A nil mobile is accepted and treated like one without a brain. The orders
// are only built under the brain; the brain is not set going.
TOrderCerveauSimultane* TLauncher_NewEffet::LaunchOnBrain(TMobile* mobile, TEffetContextParam* context,
                                                          TSuperXalObject* param) {
    TOrderCerveauSimultane* brain = mobile ? mobile->GetOrderCerveau() : nullptr;
    if (!brain) {
        // Nowhere to run: the context would otherwise have no owner.
        XalFree(context);
        return nullptr;
    }
    Launch(brain, mobile, context, param);
    return brain;
}

void TLauncher_NewEffet::LaunchOnMobile(TMobile* mobile, TEffetContextParam* context, TSuperXalObject* param) {
    // The brain is launched only once the orders hang under it, and not at all when LaunchOnBrain
    // found none.
    if (TOrderCerveauSimultane* brain = LaunchOnBrain(mobile, context, param)) brain->Launch();
}

// Builds under an order the caller chose, without looking for the mobile's brain or launching it.
// Running the answered order is left to whoever drives the parent.
TContainerOrder* TLauncher_NewEffet::LaunchUnder(TMobile* mobile, TEffetContextParam* context, TContainerOrder* order,
                                                 TSuperXalObject* param) {
    return Launch(order, mobile, context, param);
}

// From here on the context belongs to the new order and lives as long as it does, so one context
// must not be given to two launches.
TContainerOrder* TLauncher_NewEffet::CreateContextOrder(TContainerOrder* order, TEffetContextParam* context) {
    auto* o = TContainerOrder::CreateWithPere<TOrderFreeEffetContextParam>(order);
    o->SetEffetContextParam(context);
    return o;
}

TContainerOrder* TLauncher_EffetQDL::Launch(TContainerOrder* order, TMobile* mobile, TEffetContextParam* context,
                                            TSuperXalObject* param) {
    // Made before the effect is looked at, so the context has an owner even when no effect is set.
    // The caller then still gets an order, with nothing under it.
    TContainerOrder* o = CreateContextOrder(order, context);
    if (FEffet) FEffet->Launch(o, mobile, context, param);
    return o;
}

void TLauncher_EffetQDL::EnumerateRessources(TNewList* list) {
    if (FEffet) FEffet->EnumerateRessources(list);
}

// ---------------------------------------------------------------------------------------------
// The all-in-one launcher

void TLauncher_EffetQDL_ToutEnUn::AfterConstruction() {
    TSuperLauncher_EffetQDL_ToutEnUn::AfterConstruction();
    // One launcher serves all the launches of this object. Its effect is just the last one set, so
    // each launching method calls SetEffet before it reaches LaunchOnMobile.
    FLauncher = XalNew<TLauncher_EffetQDL>();
}

void TLauncher_EffetQDL_ToutEnUn::ReleaseResources() {
    XalFreeAndNil(FLauncher);
    TSuperLauncher_EffetQDL_ToutEnUn::ReleaseResources();
}

// Gives the marker its network flag, its floor and its height above that floor. With the floor at
// 10, a point at z 12 gives altitude 2, and one at z 7 gives 0 rather than -3. Without a floor, or
// with the point outside it, the altitude is left as creation set it.
void TLauncher_EffetQDL_ToutEnUn::PlaceMarker(TEffetMarker* marker, const TD3DVector& point, TPlancher* floor,
                                              bool isReseau) {
    marker->SetIsReseau(isReseau);
    if (TMobilePosition* p = marker->GetMobilePosition()) p->SetPlancher(floor);
    if (floor && floor->IsPointInside(point)) {
        const float above = point.z - floor->GetAltitude(point);
        marker->SetAltitude(above > 0 ? above : 0);
    }
}

// Expects FLauncher to hold the effect already and the marker to be placed. The owner mobile goes
// into the context before the launch, since the orders may read it as soon as they run. If the
// marker has no effect son, LaunchOnBrain frees the context and nothing runs.
void TLauncher_EffetQDL_ToutEnUn::LaunchOnMarker(TEffetMarker* marker, TSuperXalObject* param) {
    TEffetContextParam* context = marker->CreateEffetContextParam();
    context->SetOwnerMobile(marker->GetMobilePosition());
    FLauncher->LaunchOnMobile(marker->GetEffetSon(), context, param);
}

// The descriptor's name picks the marker's class: one ending in "/Main" gets the Main variant, any
// other the plain one. A nil descriptor also gets a plain marker, which is still placed and
// answered although no effect runs on it.
TEffetMarker* TLauncher_EffetQDL_ToutEnUn::LaunchAtPosition(TEffetDescriptor* descriptor, const TD3DVector& point,
                                                            const TD3DVector& orientation, TCamp* camp,
                                                            TPlancher* floor, TSuperXalObject* param, bool isReseau) {
    FLauncher->SetEffet(descriptor);
    TEffetMarker* marker =
        descriptor && IsMainEffetName(GetQDLName(descriptor))
            ? TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffetMain>(
                  point, camp, orientation)
            : TUnitBaliseMinimal3D::CreateOriented<TEffetMarker>(point, camp, orientation);
    PlaceMarker(marker, point, floor, isReseau);
    LaunchOnMarker(marker, param);
    return marker;
}

TEffetMarker* TLauncher_EffetQDL_ToutEnUn::LaunchAtPositionScaled(TEffetDescriptor* descriptor,
                                                                  const TD3DVector& point,
                                                                  const TD3DVector& orientation, TCamp* camp,
                                                                  TPlancher* floor, TSuperXalObject* param,
                                                                  bool isReseau, const TD3DVector& scale) {
    FLauncher->SetEffet(descriptor);
    auto* marker = TUnitBaliseMinimal3D::CreateOriented<TEffetMarker>(point, camp, orientation);
    PlaceMarker(marker, point, floor, isReseau);
    // The scale is set before the launch, so the effect's orders find the son at its final size
    // when they start. The marker is of the plain class here whatever the effect's name.
    if (auto* son = marker->GetEffetSon()) son->SetScale(scale);
    LaunchOnMarker(marker, param);
    return marker;
}

TEffetMarker* TLauncher_EffetQDL_ToutEnUn::LaunchAtMatrix(TEffetDescriptor* descriptor, const TD3DMatrix& matrix,
                                                          TCamp* camp, TPlancher* floor, TSuperXalObject* param,
                                                          bool isReseau) {
    FLauncher->SetEffet(descriptor);
    // Row 3 of the matrix holds the translation and row 0 the X axis, which serves as the
    // direction. A row 0 of (0, 2, 0) becomes (0, 1, 0); a zero row cannot be normalised, so (1,
    // 0, 0) stands in for it.
    const TD3DVector point{matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]};
    TD3DVector orientation{matrix.m[0][0], matrix.m[0][1], matrix.m[0][2]};
    if (VecLength(orientation) == 0) orientation = {1, 0, 0};
    else VecNormalize(orientation);
    auto* marker = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Matrix3D_WithOrderCerveauForEffet>(
        point, camp, orientation);
    marker->SetIsReseau(isReseau);
    if (TMobilePosition* p = marker->GetMobilePosition()) p->SetPlancher(floor);
    marker->SetMatrix(matrix);
    // Sets the flag and the floor a second time, but its altitude, never below 0, is applied after
    // the matrix and so has the last word on height.
    PlaceMarker(marker, point, floor, isReseau);
    LaunchOnMarker(marker, param);
    return marker;
}

// Launches nothing and leaves the shared launcher's effect alone: the caller gets the marker's
// effect son, on which it can launch later. The marker is always created as a local one.
TMobile* TLauncher_EffetQDL_ToutEnUn::CreateEffectMarker(const TD3DVector& point, const TD3DVector& orientation,
                                                         TCamp* camp, TPlancher* floor) {
    auto* marker = TUnitBaliseMinimal3D::CreateOriented<TEffetMarker>(point, camp, orientation);
    PlaceMarker(marker, point, floor, false);
    return marker->GetEffetSon();
}

// ---------------------------------------------------------------------------------------------
// The graphic-carac and default launchers

void TLauncher_GraphicCaracEffetLauncher::AfterConstruction() {
    TSuperLauncher_GraphicCaracEffetLauncher::AfterConstruction();
    FLauncher = XalNew<TLauncher_EffetQDL>();
}

void TLauncher_GraphicCaracEffetLauncher::ReleaseResources() {
    XalFreeAndNil(FLauncher);
    TSuperLauncher_GraphicCaracEffetLauncher::ReleaseResources();
}

// The context passes to the launch; with a nil mobile, or one without a brain, it is freed and
// nothing runs.
void TLauncher_GraphicCaracEffetLauncher::LaunchOnMobileBrain(TEffetDescriptor* descriptor, TMobile* mobile,
                                                              TEffetContextParam* context, TSuperXalObject* param) {
    FLauncher->SetEffet(descriptor);
    FLauncher->LaunchOnMobile(mobile, context, param);
}

void TLauncher_DefaultEffetLauncher::AfterConstruction() {
    TSuperLauncher_DefaultEffetLauncher::AfterConstruction();
    FLauncher = XalNew<TLauncher_EffetQDL>();
}

void TLauncher_DefaultEffetLauncher::ReleaseResources() {
    XalFreeAndNil(FLauncher);
    TSuperLauncher_DefaultEffetLauncher::ReleaseResources();
}

// For an effect that must live inside an existing order tree: the answered order holds the
// context, with the effect's orders as its children. Unlike LaunchOnMobileBrain, it starts nothing
// itself.
TContainerOrder* TLauncher_DefaultEffetLauncher::LaunchUnderOrder(TEffetDescriptor* descriptor, TMobile* mobile,
                                                                  TEffetContextParam* context, TContainerOrder* order,
                                                                  TSuperXalObject* param) {
    FLauncher->SetEffet(descriptor);
    return FLauncher->Launch(order, mobile, context, param);
}

// ---------------------------------------------------------------------------------------------
// TMobileSonHighLight

TMobileSon* TMobileSonHighLight::GetInner() const {
    // Alive while this son lists it (a killed son leaves the list at once).
    for (TXalListNode* n = FSons ? FSons->Head() : nullptr; n; n = n->GetNext())
        if (n == FInner) return FInner->IsDying() ? nullptr : FInner;
    // FInner is nil or has left the list, and may then point at freed memory. The loop only
    // compares its address and follows it after a match, so callers must go through GetInner
    // rather than read FInner.
    return nullptr;
}

// Keeps one highlight at a time: the old inner son is killed, and a fresh one carries the new
// effect on its own brain.
void TMobileSonHighLight::LaunchEffet(TEffetDescriptor* descriptor) {
    if (TMobileSon* old = GetInner()) old->Kill();
    FInner = CreateSon<TMobileSon>();
    // A launcher of its own can be freed straight after the launch, because the orders hold the
    // context and the effect's data, not the launcher. Without a unit the effect runs with a nil
    // context.
    auto* launcher = XalNew<TLauncher_EffetQDL>();
    launcher->SetEffet(descriptor);
    TEffetContextParam* context = FUnit ? FUnit->CreateEffetContextParam() : nullptr;
    launcher->LaunchOnMobile(FInner, context, nullptr);
    XalFree(launcher);
}

// ---------------------------------------------------------------------------------------------
// The global launchers

void CreateEffectLaunchers() {
    // Existing launchers are kept, so a second call changes nothing and pointers already handed
    // out stay good.
    TEffectsContext& c = EffectsContext();
    if (!c.LauncherToutEnUn) c.LauncherToutEnUn = XalNew<TLauncher_EffetQDL_ToutEnUn>();
    if (!c.GraphicCaracEffetLauncher) c.GraphicCaracEffetLauncher = XalNew<TLauncher_GraphicCaracEffetLauncher>();
    if (!c.DefaultEffetLauncher) c.DefaultEffetLauncher = XalNew<TLauncher_DefaultEffetLauncher>();
}

void ReleaseEffectLaunchers() {
    TEffectsContext& c = EffectsContext();
    // The pointers are set to nil as well as freed, so the getters answer nil afterwards and
    // CreateEffectLaunchers can build new ones.
    XalFreeAndNil(c.LauncherToutEnUn);
    XalFreeAndNil(c.GraphicCaracEffetLauncher);
    XalFreeAndNil(c.DefaultEffetLauncher);
}

TSuperLauncher_EffetQDL_ToutEnUn* GetLauncherToutEnUn() { return EffectsContext().LauncherToutEnUn; }
TSuperLauncher_GraphicCaracEffetLauncher* GetGraphicCaracEffetLauncher() {
    return EffectsContext().GraphicCaracEffetLauncher;
}
TSuperLauncher_DefaultEffetLauncher* GetDefaultEffetLauncher() { return EffectsContext().DefaultEffetLauncher; }

// ---------------------------------------------------------------------------------------------
// The cohort's launches

namespace {
// Runs the effect on a new marker at the unit's present place, not on the unit's own mobiles, so
// it does not depend on them. The marker takes over the unit's camp, floor and network flag. Does
// nothing if the unit, the effect or the launcher is nil.
void LaunchAtUnitPlace(TunitBalise* unit, TEffetDescriptor* descriptor) {
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = EffectsContext().LauncherToutEnUn;
    if (!unit || !descriptor || !launcher) return;
    TD3DVector point, orientation;
    unit->GetPosition(point);
    unit->GetOrientation(orientation);
    launcher->LaunchAtPosition(descriptor, point, orientation, unit->GetCamp(), WayPathUnit::FloorOf(unit), nullptr,
                               unit->GetIsReseau());
}
}  // namespace

void LaunchClickMarkerEffect(TUnitBaliseClick* marker, TunitBalise* on) {
    (void)on;  // the marker was placed on the unit it stands for
    if (!marker) return;
    // Only the effect is taken from the marker's launcher; the launch itself goes through the
    // shared one. A launcher of another class, or none, means no effect.
    auto* launcher = dynamic_cast<TLauncher_EffetQDL*>(marker->GetEffetLauncher());
    if (launcher) LaunchAtUnitPlace(marker, launcher->GetEffet());
}

void LaunchUnitOrderEffect(TunitBalise* unit, TSuperXalObject* effect) {
    // An object that is not an effect descriptor casts to nil, which LaunchAtUnitPlace ignores.
    LaunchAtUnitPlace(unit, dynamic_cast<TEffetDescriptor*>(effect));
}
