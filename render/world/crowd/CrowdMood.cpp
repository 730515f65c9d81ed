/*
 * Decides which animations the spectators of a crowd play. A mood is a point with two coordinates,
 * contentment and excitation, and answers with a behaviour: its own single one, or that of the
 * nearest mood in a list. The behaviour then walks the particles of a son and draws one animation
 * number for each. Lists flagged as owned in the property tables are freed on release, and plain
 * references are left to their owners.
 */
#include "render/world/crowd/CrowdMood.h"

#include <cmath>

#include "effects/descriptors/EffetDescriptor.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "platform/Random.h"
#include "render/world/particles/MobileSonParticule.h"
#include "render/world/particles/Particule.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TComportementGroupeCoherentArene)
void TComportementGroupeCoherentArene::BindProperties(TPropertyBinder<TComportementGroupeCoherentArene>& b) {
    using C = TComportementGroupeCoherentArene;
    b.prop("AnimationNumberList", &C::AnimationNumberList).owned();
    b.prop("EffetConsequentiel", &C::EffetConsequentiel);
}
XAL_IMPLEMENT_CLASS(TComportementGroupeCoherentAreneStandard)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGroupeCoherentAreneHumeur)
void TGroupeCoherentAreneHumeur::BindProperties(TPropertyBinder<TGroupeCoherentAreneHumeur>& b) {
    using C = TGroupeCoherentAreneHumeur;
    // Both values are bound through their setters, so data is clamped as it loads: 1.7 becomes 1
    // and -0.2 becomes 0.
    b.prop("Contentement", &C::GetContentement, &C::SetContentement);
    b.prop("Excitation", &C::GetExcitation, &C::SetExcitation);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGroupeCoherentAreneHumeurSingleComportement)
void TGroupeCoherentAreneHumeurSingleComportement::BindProperties(
    TPropertyBinder<TGroupeCoherentAreneHumeurSingleComportement>& b) {
    // This reference is not flagged as owned, so several moods may name the same behaviour.
    b.prop("AssociatedComportement", &TGroupeCoherentAreneHumeurSingleComportement::AssociatedComportement);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGroupeCoherentAreneHumeurWithComportementListClosestChooser)
void TGroupeCoherentAreneHumeurWithComportementListClosestChooser::BindProperties(
    TPropertyBinder<TGroupeCoherentAreneHumeurWithComportementListClosestChooser>& b) {
    b.prop("HumeurList", &TGroupeCoherentAreneHumeurWithComportementListClosestChooser::HumeurList)
        .owned()
        .items(TXalItemOwnership::Owns);
}

void TComportementGroupeCoherentArene::ReleaseResources() {
    // Frees the properties flagged as owned, here the animation list. EffetConsequentiel has no
    // such flag and is left alone.
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

void TComportementGroupeCoherentAreneStandard::Apply(TMobileSonParticule* son) {
    const int32_t count = AnimationNumberList ? AnimationNumberList->GetCount() : 0;
    if (!son || !son->GetParticles() || count <= 0) return;
    for (TXalListNode* n = son->GetParticles()->Head(); n; n = n->GetNext()) {
        // The draw is scaled by 2^24 into a fraction, then into a list position: with 4 entries,
        // 0.6 gives 2.4 and so position 2. Draws are independent, so neighbours may get the same
        // animation.
        const double r = double(XalVisualRandom(1 << 24)) / double(1 << 24);
        int32_t i = int32_t(std::floor(r * count));
        // Keeps the position inside the list should the fraction reach 1: with 4 entries, 4
        // becomes 3.
        if (i >= count) i = count - 1;
        // What is stored is the number found in the list, not the position drawn.
        static_cast<TParticule*>(n)->AnimationIndex = AnimationNumberList->GetItem(i);
    }
}

TComportementGroupeCoherentArene* TGroupeCoherentAreneHumeurWithComportementListClosestChooser::GetAssociatedComportement() {
    TGroupeCoherentAreneHumeur* best = nullptr;
    float bestDistance = 0;
    for (int i = 0; HumeurList && i < HumeurList->GetCount(); ++i) {
        auto* h = dynamic_cast<TGroupeCoherentAreneHumeur*>(HumeurList->GetItem(i));
        // A list that names this mood itself would ask itself for ever.
        if (!h || h == this) continue;
        // Each coordinate lies in [0, 1], so the distance lies in [0, 2]. From excitation 0.5 and
        // contentment 0.5, a mood at 0.9 and 0.5 is 0.4 away and one at 0.3 and 0.4 is 0.3 away,
        // so the second wins.
        const float d = std::fabs(h->GetExcitation() - GetExcitation()) + std::fabs(h->GetContentement() - GetContentement());
        if (!best || d < bestDistance) best = h, bestDistance = d;
    }
    // The chosen mood answers for itself and may be a chooser in turn. If it has no behaviour the
    // result is null; the next nearest is not tried.
    return best ? best->GetAssociatedComportement() : nullptr;
}

void TGroupeCoherentAreneHumeurWithComportementListClosestChooser::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TGroupeCoherentAreneHumeur::ReleaseResources();
}
