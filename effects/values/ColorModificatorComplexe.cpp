/*
 * Runs a colour ramp on a mobile. The descriptor holds three colours and the position of the
 * middle one, and CreateOrders makes a timed order that points back to it. The order looks up the
 * mobile's colour interface in TakeStart, then for each progress step asks the descriptor's
 * ColorAt for a packed colour and sets it. An accessor, if there is one, supplies the position on
 * the ramp in place of the elapsed progress.
 */
#include "effects/values/ColorModificatorComplexe.h"

#include <algorithm>
#include <cmath>

#include "effects/values/XalValueAccesseur.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "platform/Dialog.h"
#include "qdl/model/XALBObjects.h"
#include "render/scene/XalScalable.h"
#include "world/mobiles/Mobile.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TColorModificatorComplexe)
void TColorModificatorComplexe::BindProperties(TPropertyBinder<TColorModificatorComplexe>& b) {
    using C = TColorModificatorComplexe;
    b.prop("R0", &C::R0), b.prop("G0", &C::G0), b.prop("B0", &C::B0), b.prop("A0", &C::A0);
    b.prop("R1", &C::R1), b.prop("G1", &C::G1), b.prop("B1", &C::B1), b.prop("A1", &C::A1);
    b.prop("R2", &C::R2), b.prop("G2", &C::G2), b.prop("B2", &C::B2), b.prop("A2", &C::A2);
    b.prop("PositionColor1", &C::PositionColor1);
    b.prop("Accesseur", &C::Accesseur).owned();
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderColorModificatorComplexe)
void TOrderColorModificatorComplexe::BindProperties(TPropertyBinder<TOrderColorModificatorComplexe>& b) {
    b.prop("_Published_EffetDescriptor", &TOrderColorModificatorComplexe::_Published_EffetDescriptor);
}

void AppendColorModificatorComplexeClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TColorModificatorComplexe::StaticClass());
    list.push_back(TOrderColorModificatorComplexe::StaticClass());
}

void TColorModificatorComplexe::XalLoaded() {
    TEffet_Modificator::XalLoaded();
    const struct {
        const char* Name;
        float Value;
    } channels[] = {{"R0", R0}, {"G0", G0}, {"B0", B0}, {"A0", A0}, {"R1", R1}, {"G1", G1},
                    {"B1", B1}, {"A1", A1}, {"R2", R2}, {"G2", G2}, {"B2", B2}, {"A2", A2}};
    // Each bad channel gets its own box, and the value is left as it is; ColorAt limits the result
    // instead. The negated range test also catches NaN.
    for (const auto& c : channels)
        if (!(c.Value >= 0 && c.Value <= 255))
            platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                                 GetErrorPrefix() + " " + c.Name + " [" + FormatFloatDot(c.Value) +
                                     "] n'est pas compris entre 0 et 255");
    if (!(PositionColor1 >= 0 && PositionColor1 <= 1))
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "",
                             GetErrorPrefix() + " locPositionColor1 = [" + FormatFloatDot(PositionColor1) +
                                 "] n'est pas compris entre 0 et 1");
}

void TColorModificatorComplexe::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TEffet_Modificator::ReleaseResources();
}

uint32_t TColorModificatorComplexe::ColorAt(float p) const {
    // A NaN or infinite position counts as 0, so even plus infinity gives the start of the ramp
    // and not its end.
    if (!std::isfinite(p)) p = 0;
    p = std::clamp(p, 0.0f, 1.0f);
    // Channels are in A, R, G, B order because the packing loop below shifts the first one up to
    // the top byte.
    const float from[3][4] = {{A0, R0, G0, B0}, {A1, R1, G1, B1}, {A2, R2, G2, B2}};
    const float p1 = PositionColor1;
    int a = 1, b = 2;
    float t = 1;
    // Below the middle colour's position: from colour 0 to colour 1; from it on: 1 to 2. A
    // position at an end leaves that half empty rather than dividing by 0.
    if (p < p1) a = 0, b = 1, t = p / p1;
    else t = p1 < 1 ? (p - p1) / (1 - p1) : 0;
    uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        const float c = from[a][i] + t * (from[b][i] - from[a][i]);
        // Rounds and limits each channel to one byte so that it cannot spill into its neighbour. A
        // 255, R 0, G 127.5, B 0 packs to 0xFF008000, since 127.5 rounds to 128.
        packed = (packed << 8) | uint32_t(std::clamp(long(std::lround(c)), 0L, 255L));
    }
    return packed;
}

void TColorModificatorComplexe::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                             TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context;
    auto* o = TOrder_NewEffet_WithTimer::CreateTimed<TOrderColorModificatorComplexe>(order, GetDureeEnSecondes(),
                                                                                     Priorite);
    // The order reads the colours through this pointer at each step and keeps no copy, so the
    // descriptor must outlive its running orders.
    o->_Published_EffetDescriptor = this;
    o->ContextObject = param;
    o->SetNonPausable(NonPausable);
}

// Must run before the first progress step. The result is nil if there is no mobile or it cannot be
// coloured, and ApplyAvancement then falls back to the base behaviour.
void TOrderColorModificatorComplexe::TakeStart() { FColoriable = dynamic_cast<IIXalColoriable*>(FMobile); }

void TOrderColorModificatorComplexe::ApplyAvancement(float p) {
    TColorModificatorComplexe* d = _Published_EffetDescriptor;
    if (!d || !FColoriable) {
        TOrder_NewEffet_OnMobile::ApplyAvancement(p);
        return;
    }
    // The accessor's value should lie in [0, 1] like a progress; ColorAt clamps what falls
    // outside.
    if (d->Accesseur) p = d->Accesseur->GetSingle(ContextObject ? ContextObject : this);
    FColoriable->SetXalColor(d->ColorAt(p));
}

void TOrderColorModificatorComplexe::ApplyFinal() {
    // Progress 1 gives colour 2, or colour 1 when PositionColor1 is 1, because the upper half is
    // then empty.
    if (FColoriable && _Published_EffetDescriptor) FColoriable->SetXalColor(_Published_EffetDescriptor->ColorAt(1));
}
