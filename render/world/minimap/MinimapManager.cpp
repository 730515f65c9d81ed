/*
 * Keeps the minimap's units in layers, maps world points onto the minimap and launches the
 * under-attack alerts. The base class registers itself in the render-world context on loading and
 * owns the layer lists. The derived class supplies the mapping and the minimap mobile through the
 * interface control, and the base's CreateMark reaches both by virtual calls. An alert first drops
 * expired records, then compares its position with those left. Loading has to come first, since it
 * builds the layers and computes the world size that the mapping divides by.
 */
#include "render/world/minimap/MinimapManager.h"

#include <algorithm>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/services/CFFlags.h"
#include "platform/Dialog.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/minimap/MinimapMark.h"
#include "world/mobiles/Mobile.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMinimapManager)
void TMinimapManager::BindProperties(TPropertyBinder<TMinimapManager>& b) {
    b.prop("NbCalqueLevel", &TMinimapManager::NbCalqueLevel);
    b.prop("StartCalqueLevel", &TMinimapManager::StartCalqueLevel);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMinimapManagerVargants)
void TMinimapManagerVargants::BindProperties(TPropertyBinder<TMinimapManagerVargants>& b) {
    using C = TMinimapManagerVargants;
    b.prop("MinimapIFControl", &C::MinimapIFControl);
    b.prop("WorldSizeInCaseX", &C::WorldSizeInCaseX);
    b.prop("WorldSizeInCaseY", &C::WorldSizeInCaseY);
    b.prop("EffetWeAreUnderAttack_Graphic", &C::EffetWeAreUnderAttack_Graphic);
    b.prop("DureeEntreEffetWeAreUnderAttack_Graphic", &C::DureeEntreEffetWeAreUnderAttack_Graphic);
    b.prop("DistanceMinEntreEffetWeAreUnderAttack", &C::DistanceMinEntreEffetWeAreUnderAttack);
    b.prop("EffetWeAreUnderAttack_Sound", &C::EffetWeAreUnderAttack_Sound);
    b.prop("DureeEntreEffetWeAreUnderAttack_Sound", &C::DureeEntreEffetWeAreUnderAttack_Sound);
}

namespace {
// World units per case: a map 10 cases wide gives a world size of 6800.
constexpr float kMinimapCaseSize = 680;
}  // namespace

// ---- the base ----
void TMinimapManager::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // The manager loaded last becomes the global one.
    RenderWorldContext().MinimapManager = this;
    // Lists from an earlier load are freed first, so loading again neither leaks them nor doubles
    // the layers.
    for (TKillableList* l : FLayers) XalFree(l);
    FLayers.clear();
    for (int32_t i = 0; i < NbCalqueLevel; ++i) FLayers.push_back(XalNew<TKillableList>());
}

void TMinimapManager::ReleaseResources() {
    // Clears the pointer only while it still designates this object, so a manager that has since
    // taken over stays global.
    if (RenderWorldContext().MinimapManager == this) RenderWorldContext().MinimapManager = nullptr;
    for (TKillableList* l : FLayers) XalFree(l);
    FLayers.clear();
    TSuperXalObject::ReleaseResources();
}

TMinimapManager* TMinimapManager::GetGlobal() { return RenderWorldContext().MinimapManager; }

TKillableList* TMinimapManager::GetLayer(int32_t level) const {
    // Widened to 64 bits so that the subtraction cannot overflow at extreme levels. With
    // StartCalqueLevel 2 and three layers, levels 2 to 4 give indices 0 to 2, while 1 and 5 give
    // nil.
    const int64_t i = int64_t(level) - StartCalqueLevel;
    return i >= 0 && i < int64_t(FLayers.size()) ? FLayers[size_t(i)] : nullptr;
}

TMobile* TMinimapManager::CreateMark(const TD3DVector& world) {
    TMobile* minimap = GetMinimapMobile();
    if (!minimap || minimap->IsDying() || minimap->IsXalDead()) return nullptr;
    auto* mark = minimap->CreateSon<TMobileSon_WithOrderCerveauAutoKillMobile>();
    TD3DVector at{};
    WorldToMinimap(world, at);
    // The mark is a son of the minimap mobile, so its local translation has to be in minimap
    // coordinates, not world ones.
    mark->SetLocalTranslation(at);
    return mark;
}

void TMinimapManager::AddUnit(TunitBalise* unit, int32_t level) {
    if (TKillableList* l = GetLayer(level); l && unit) l->AddLast(unit);
}

// ---- the game's manager ----
void TMinimapManagerVargants::Error(const std::string& text) const {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}

void TMinimapManagerVargants::XalLoaded() {
    TMinimapManager::XalLoaded();
    FGraphicRecords.clear();
    FSoundRecords.clear();
    // Computed at load, so a size in cases changed later has no effect on the mapping until the
    // next load.
    FWorldSizeX = WorldSizeInCaseX * kMinimapCaseSize;
    FWorldSizeY = WorldSizeInCaseY * kMinimapCaseSize;
    const std::string name = GetQDLName(this), cls = ClassName();
    if (!MinimapIFControl) Error("[" + name + "] de type [" + cls + "] MinimapIFControl n" + "'" + "est pas defini.");
    else if (!Control()) Error("[" + name + "] de type [" + cls + "] MinimapIFControl n" + "'" + "est pas un controle de minimap.");
    const std::string head = name + " de type [" + cls;
    if (!EffetWeAreUnderAttack_Graphic) Error(head + "] : EffetWeAreUnderAttack_Graphic  n" + "'" + "est pas defini");
    // The negated comparison also catches NaN. The checks here only report: loading goes on after
    // each of them.
    if (!(DureeEntreEffetWeAreUnderAttack_Graphic > 0))
        Error(head + "] : DureeEntreEffetWeAreUnderAttack_Graphic  n" + "'" + "est pas defini ou est negatif");
    if (!(DistanceMinEntreEffetWeAreUnderAttack > 0))
        Error(head + "] : DistanceMinEntreEffetWeAreUnderAttack  n" + "'" + "est pas defini ou est negatif");
    if (!EffetWeAreUnderAttack_Sound) Error(head + "] : EffetWeAreUnderAttack_Sound  n" + "'" + "est pas defini");
    if (!(DureeEntreEffetWeAreUnderAttack_Sound > 0))
        Error(head + "] : DureeEntreEffetWeAreUnderAttack_Sound  n" + "'" + "est pas defini ou est negatif");
}

// Gives nil both for an unset control and for an object that does not implement IIMinimapControl,
// so callers have a single case to test.
IIMinimapControl* TMinimapManagerVargants::Control() const { return dynamic_cast<IIMinimapControl*>(MinimapIFControl); }

TMobile* TMinimapManagerVargants::GetMinimapMobile() {
    IIMinimapControl* c = Control();
    return c ? c->GetMinimapMobile() : nullptr;
}

void TMinimapManagerVargants::WorldToMinimap(const TD3DVector& point, TD3DVector& out) {
    IIMinimapControl* c = Control();
    // Without a control or a world size there is no minimap to map onto: its corner.
    const float w = c ? c->GetMinimapWidth() : 0, h = c ? c->GetMinimapHeight() : 0;
    // Each axis scales on its own: with a width of 200 and a world size of 6800, x = 1700 lands at
    // 50. Nothing is clamped, so a point outside the world lands outside the minimap.
    out.x = FWorldSizeX > 0 ? w * point.x / FWorldSizeX : 0;
    out.y = FWorldSizeY > 0 ? h * point.y / FWorldSizeY : 0;
    out.z = 0;
}

void TMinimapManagerVargants::EnumerateRessources(TNewList* list) {
    if (EffetWeAreUnderAttack_Graphic) EffetWeAreUnderAttack_Graphic->EnumerateRessources(list);
    if (EffetWeAreUnderAttack_Sound) EffetWeAreUnderAttack_Sound->EnumerateRessources(list);
}

double TMinimapManagerVargants::Now() {
    const TCFFlags* f = CFFlags();
    return f ? f->FGameTime : 0;
}

void TMinimapManagerVargants::WeAreUnderAttack(TunitBalise* unit) {
    if (!unit) return;
    TD3DVector p;
    unit->GetPosition(p);
    WeAreUnderAttack(p);
}

void TMinimapManagerVargants::WeAreUnderAttack(const TD3DVector& p) {
    const double now = Now();
    const float near = DistanceMinEntreEffetWeAreUnderAttack;
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = GetLauncherToutEnUn();

    // Graphic: one per place while its record lasts.
    std::erase_if(FGraphicRecords, [&](const TRecordOfWeAreUnderAttack& r) {
        // The comparison is strict, so a record exactly as old as the duration still counts.
        return now - r.Time > double(DureeEntreEffetWeAreUnderAttack_Graphic);
    });
    const bool graphicBlocked = std::any_of(FGraphicRecords.begin(), FGraphicRecords.end(),
                                            [&](const auto& r) { return VecDistanceXYFast(r.Position, p) <= near; });
    if (!graphicBlocked) {
        if (launcher && EffetWeAreUnderAttack_Graphic)
            launcher->LaunchAtPosition(EffetWeAreUnderAttack_Graphic, p, {1, 0, 0}, nullptr, nullptr, nullptr, false);
        // This time is not refreshed by later attacks, so a long fight shows the graphic again
        // once the record expires. With a duration of 10, attacks at 0, 5, 10 and 11 on one spot
        // launch it at 0 and 11.
        FGraphicRecords.push_back({p, now});
    }

    // Sound: a fight that goes on keeps its place quiet, and alerts keep their distance in time.
    std::erase_if(FSoundRecords, [&](const TRecordOfWeAreUnderAttack& r) {
        return now - r.Time > double(DureeEntreEffetWeAreUnderAttack_Sound);
    });
    for (TRecordOfWeAreUnderAttack& r : FSoundRecords)
        if (VecDistanceXYFast(r.Position, p) <= near) {
            // The record drifts 5% of the way towards the new attack, so it follows a moving fight
            // slowly: from x = 0, an attack at x = 100 moves it to 5.
            r.Position = {r.Position.x + (p.x - r.Position.x) * 0.05f, r.Position.y + (p.y - r.Position.y) * 0.05f,
                          r.Position.z + (p.z - r.Position.z) * 0.05f};
            // Unlike the graphic's, this record is renewed, so it expires only after a full
            // duration without an attack near it.
            r.Time = now;
            return;
        }
    // The minimum gap between sounds holds for the whole map. An attack silenced here leaves no
    // record, so its place can still sound at a later attack. The flag lets the first alert
    // through even when the clock is still close to FLastSound's initial 0.
    if (FHasSounded && now - FLastSound < double(DureeEntreEffetWeAreUnderAttack_Sound)) return;
    FHasSounded = true;
    FLastSound = now;
    if (launcher && EffetWeAreUnderAttack_Sound)
        launcher->LaunchAtPosition(EffetWeAreUnderAttack_Sound, p, {1, 0, 0}, nullptr, nullptr, nullptr, false);
    FSoundRecords.push_back({p, now});
}
