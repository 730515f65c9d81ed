/*
 * Draws the minimap's points as particles of one son: first the main camera's marker, then one
 * point for each unit to show in the chosen layer. CreateOrders starts a timed order, which finds
 * the son at its first step and then calls Update on it until the son goes. Update walks the
 * existing particles with a cursor, rewriting them in place, adding some when the list runs out
 * and freeing those left over. Nothing ties a particle to a unit between two steps, so each step
 * sets colour, size, key and position again.
 */
#include "render/world/minimap/MinimapLauncher.h"

#include <cmath>

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/XalList.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/CFFlags.h"
#include "platform/Dialog.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/minimap/MinimapManager.h"
#include "render/world/particles/MobileSonParticule.h"
#include "render/world/particles/Particule.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TParticule_Launcher_Minimap)
void TParticule_Launcher_Minimap::BindProperties(TPropertyBinder<TParticule_Launcher_Minimap>& b) {
    using C = TParticule_Launcher_Minimap;
    b.prop("CampJoueur", &C::CampJoueur);
    b.prop("RefreshRate", &C::RefreshRate);
    b.prop("VitesseClignotement", &C::VitesseClignotement);
    b.prop("MinimapManager", &C::MinimapManager);
    b.prop("CameraTextureCursor", &C::CameraTextureCursor);
    b.prop("CameraRelativeSize", &C::CameraRelativeSize);
    b.prop("MinimapCalqueLevel", &C::MinimapCalqueLevel);
    b.prop("PointSizeMultiplier", &C::PointSizeMultiplier);
    b.prop("SuperCameraNavigator", &C::SuperCameraNavigator);
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_WithTimerForParticule_Launcher_Minimap)

namespace {
// In seconds: the order's period, and so the pace at which points move and change colour.
constexpr float kMinimapPeriod = 0.3f;

double MinimapClock() {
    // Without the flags the clock stays at 0, which IsBlinkOn answers with on.
    const TCFFlags* f = CFFlags();
    return f ? f->FGameTime : 0;
}

// The next point: the particle after `cursor` (the first when nil), or a new one at the end.
TParticule* MinimapNextPoint(TMobileSonParticule* son, TXalListNode*& cursor) {
    // A nil cursor means no point has been used in this step, so the walk starts at the head.
    TXalListNode* next = cursor ? cursor->GetNext() : son->GetParticles()->Head();
    if (!next) {
        auto* p = XalNew<TParticule_Commandable>(kVecZero);
        p->Size = 1.0f;
        p->Started = true;
        son->AddParticle(p);
        next = p;
    }
    // The cursor stays on the last point used; Update frees everything after it.
    cursor = next;
    return static_cast<TParticule*>(next);
}

void MinimapPlace(TParticule* p, uint32_t colour, float size, float key, const TD3DVector& at) {
    p->Colour = colour;
    p->Size = size;
    p->SetAnimationPosition(key);
    p->SetPosition(at);
}
}  // namespace

void TParticule_Launcher_Minimap::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TParticule_Launcher_Minimap> t;
    t.field("CouleurJoueur", TXalExtraKind::D3DColor, &TParticule_Launcher_Minimap::CouleurJoueur);
    t.field("CouleurCamera", TXalExtraKind::D3DColor, &TParticule_Launcher_Minimap::CouleurCamera);
    t.field("CouleurJoueurAttaque", TXalExtraKind::D3DColor, &TParticule_Launcher_Minimap::CouleurJoueurAttaque);
}

void TParticule_Launcher_Minimap::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    // An unset size would make the camera marker vanish, so 0 stands for 1.
    if (CameraRelativeSize == 0) CameraRelativeSize = 1;
    const std::string head = GetQDLName(this) + " de type [" + ClassName();
    auto error = [](const std::string& text) {
        // Errors are shown, not thrown, so loading goes on and Update must still cope with a nil
        // manager.
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
    };
    if (!MinimapManager) error(head + "] : MinimapManager n" + "'" + "est pas defini");
    if (VitesseClignotement == 0 || VitesseClignotement % 2 != 0)
        error(head + "] : VitesseClignotement doit être un entier pair superieur a 0 ( min = 2)");
}

void TParticule_Launcher_Minimap::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                               TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    // The launcher's priority becomes the order's number; the launcher itself is kept by the order
    // for its later steps.
    TOrder_NewEffet_WithTimerForParticule_Launcher_Minimap::Create(order, this, Priorite)->SetNonPausable(NonPausable);
}

bool TParticule_Launcher_Minimap::IsBlinkOn(double clock) const {
    // Only the fraction of the second counts, cut into VitesseClignotement phases that are on when
    // even. With 2, the points are on up to 0.25, off until 0.75, then on again. An even number is
    // needed so that the end of one second and the start of the next are both on.
    const double frac = clock - std::floor(clock);
    // nearbyint rounds halves to even in the default rounding mode.
    const double n = std::nearbyint(frac * double(VitesseClignotement));
    return std::fmod(n, 2.0) == 0;
}

void TParticule_Launcher_Minimap::Update(TMobileSonParticule* son) {
    if (!son || !son->GetParticles()) return;
    TXalListNode* cursor = nullptr;
    // Read once per step so that all attacked units flash together.
    const bool blink = IsBlinkOn(MinimapClock());
    TD3DVector at;
    // The arena's navigator is made by its scene at load, so no data can name it: without a
    // camera named, the marker shows the main one.
    TSuperCameraNavigator* camera = SuperCameraNavigator ? SuperCameraNavigator : MainCameraNavigator();
    if (camera && MinimapManager) {
        MinimapManager->WorldToMinimap(camera->GetTargetPosition(), at);
        // The marker is placed before the units, so it takes the first particle whenever there is
        // a camera.
        MinimapPlace(MinimapNextPoint(son, cursor), CouleurCamera, CameraRelativeSize, CameraTextureCursor, at);
    }
    // Without a camp in the data, the player's is the local one: the same data serves every
    // player of a network game.
    TCamp* player = CampJoueur ? CampJoueur : WorldContext().LocalCamp;
    // A layer exists only if there is a manager, which is why the loop below uses MinimapManager
    // without testing it.
    TKillableList* layer = MinimapManager ? MinimapManager->GetLayer(MinimapCalqueLevel) : nullptr;
    IIMinimapUnitInfo* info = RenderWorldImports().MinimapUnitInfo;
    for (layer ? layer->First() : void(); layer && !layer->IsDone(); layer->Next()) {
        auto* unit = dynamic_cast<TunitBalise*>(layer->GetCurrent());
        if (!unit) continue;
        // Without an info provider the look keeps its default values, and the unit is judged by
        // IsShown and its camp alone.
        TMinimapUnitLook look;
        if (info) info->GetMinimapLook(unit, look);
        if (!unit->IsShown() && !look.AlwaysShown) continue;
        uint32_t colour;
        // The order decides: a unit's own colour wins over everything, then a foreign camp's
        // colour, and only the player's remaining units can flash as attacked. The attack alert
        // sits in that last case, so it is raised only in a blink's on phase, and again at each
        // such step while the attack lasts.
        if (look.HasOwnColour) colour = look.Colour;
        else if (unit->GetCamp() != player) colour = unit->GetCamp() ? unit->GetCamp()->GetColor() : CouleurJoueur;
        else if (blink && info && info->IsAttackedFighter(unit)) {
            if (auto* m = dynamic_cast<TMinimapManagerVargants*>(MinimapManager)) m->WeAreUnderAttack(unit);
            colour = CouleurJoueurAttaque;
        } else colour = CouleurJoueur;
        TD3DVector p;
        unit->GetPosition(p);
        MinimapManager->WorldToMinimap(p, at);
        MinimapPlace(MinimapNextPoint(son, cursor), colour, look.Size * PointSizeMultiplier, look.Key, at);
    }
    // The points left over from a busier step go.
    TXalListNode* extra = cursor ? cursor->GetNext() : son->GetParticles()->Head();
    // If ten points were drawn last time and seven now, the cursor is on the seventh and three are
    // freed; a nil cursor frees them all. The next node is read before its predecessor is freed.
    while (extra) {
        TXalListNode* next = extra->GetNext();
        XalFree(extra);
        extra = next;
    }
}

// ---- the order ----
TOrder_NewEffet_WithTimerForParticule_Launcher_Minimap* TOrder_NewEffet_WithTimerForParticule_Launcher_Minimap::Create(
    TContainerOrder* pere, TParticule_Launcher_Minimap* launcher, int32_t numero) {
    auto* o = CreateTimed<TOrder_NewEffet_WithTimerForParticule_Launcher_Minimap>(pere, 1000000.0f, numero);
    o->FLauncher = launcher;
    o->SetSecondsPeriod(kMinimapPeriod);
    o->SetPeriodInSeconds(true);
    return o;
}

void TOrder_NewEffet_WithTimerForParticule_Launcher_Minimap::FirstStep() {
    // Looked up before the base step, so the son is already known if that step draws. A support of
    // another type gives nil, and ApplyAvancement then ends the order.
    FSon = dynamic_cast<TMobileSonParticule*>(TSuperOrder_NewEffet::FindEffetSupport(this));
    TOrder_NewEffet_WithTimer::FirstStep();
}

void TOrder_NewEffet_WithTimerForParticule_Launcher_Minimap::ApplyAvancement(float avancement) {
    (void)avancement;
    // A son that went (or none at all) leaves nothing to draw on.
    if (!FSon || !FSon->IsXalAlive() || FSon->IsDying() || !FLauncher) {
        // The pointer is dropped first, so a further call before the order is gone takes this same
        // path instead of touching the old son.
        FSon = nullptr;
        StopTimer();
        Finish();
        return;
    }
    // The progress value plays no part: every step redraws the whole minimap from the current
    // state.
    FLauncher->Update(FSon);
}
