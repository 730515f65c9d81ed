/*
 * Copies two settings between the graphics options and the window's check boxes, Fill towards the
 * window and Write back. Either options object may be absent; its box or field then stays as it
 * was.
 */
#include "app/forms/SkullRingOptionGraphique_Advanced.h"

#include "app/forms/fmSkullRingOption.h"
#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"

XAL_IMPLEMENT_CLASS(TSkullRingOptionGraphique_Advanced)

void TSkullRingOptionGraphique_Advanced::Create(TfmSkullRingOption&) {}

void TSkullRingOptionGraphique_Advanced::Fill(TfmSkullRingOption& w, TOptionGraphic_General& g) {
    // The stored flag switches the animation off while the box switches it on, so Fill and Write
    // both negate it.
    if (g.OptionGraphic_Divers) w.AnimatedMouseCursorCB.Checked = !g.OptionGraphic_Divers->DoNotUseMouseCursorAnimation;
    if (TOptionGraphic_Config* d = g.OptionGraphic_Detail) w.TrilinearFilteringCB.Checked = d->UseTrilinear;
}

void TSkullRingOptionGraphique_Advanced::Write(TfmSkullRingOption& w, TOptionGraphic_General& g) {
    if (g.OptionGraphic_Divers) g.OptionGraphic_Divers->DoNotUseMouseCursorAnimation = !w.AnimatedMouseCursorCB.Checked;
    if (TOptionGraphic_Config* d = g.OptionGraphic_Detail) d->UseTrilinear = w.TrilinearFilteringCB.Checked;
}
