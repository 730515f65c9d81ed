/*
 * Builds polylines between two points, straight or arched, and creates the two shared helpers that
 * do it. Both kinds add their points from start to end and call Build once the list is complete.
 */
#include "units/weapons/TrajectoryHelpers.h"

#include <algorithm>

#include "foundation/math/NewD3DVectorList.h"
#include "units/UnitsContext.h"
#include "world/trajectory/Trajectoire.h"

XAL_IMPLEMENT_CLASS(THelperTrajectoireLineaire)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(THelperTrajectoireParabolique)
void THelperTrajectoireParabolique::BindProperties(TPropertyBinder<THelperTrajectoireParabolique>& b) {
    b.prop("Hauteur", &THelperTrajectoireParabolique::Hauteur);
    b.prop("NbSegments", &THelperTrajectoireParabolique::NbSegments);
}

TLigneBrisee3D* THelperTrajectoireLineaire::Between(const TD3DVector& from, const TD3DVector& to) const {
    auto* line = XalNew<TLigneBrisee3D>();
    line->Points()->Add(from);
    line->Points()->Add(to);
    line->Build();
    return line;
}

TLigneBrisee3D* THelperTrajectoireParabolique::Between(const TD3DVector& from, const TD3DVector& to) const {
    auto* line = XalNew<TLigneBrisee3D>();
    // Zero or a negative count becomes 1, which gives a plain straight line because the arc adds
    // nothing at its ends.
    const int32_t n = std::clamp<int32_t>(NbSegments, 1, 256);
    // The bound is inclusive, so 16 segments give 17 points. At i = 4, t is 0.25 and the rise is
    // 0.75 of Hauteur, 300 for 400.
    for (int32_t i = 0; i <= n; ++i) {
        const float t = float(i) / float(n);
        // 4 t (1 - t) is 1 at the middle and 0 at both ends.
        line->Points()->Add({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
                             from.z + (to.z - from.z) * t + Hauteur * 4 * t * (1 - t)});
    }
    line->Build();
    return line;
}

void CreateTrajectoryHelpers() {
    TUnitsContext& c = UnitsContext();
    // Helpers already present are kept, so a repeated call changes nothing.
    if (!c.TrajectoireLineaire) c.TrajectoireLineaire = XalNew<THelperTrajectoireLineaire>();
    if (!c.TrajectoireParabolique) c.TrajectoireParabolique = XalNew<THelperTrajectoireParabolique>();
}
