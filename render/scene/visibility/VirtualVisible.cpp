/*
 * Reduces a mobile's matrix to the part a client follows and passes a visibility answer on as two
 * flags.
 */
#include "render/scene/visibility/VirtualVisible.h"

XAL_IMPLEMENT_CLASS(TVirtualVisible)
XAL_MARK_INTERNAL(TVirtualVisible)
XAL_IMPLEMENT_CLASS(TVirtualVisibleFactory)
XAL_MARK_INTERNAL(TVirtualVisibleFactory)
XAL_IMPLEMENT_CLASS(TVirtualVisibleMatrixDependent)
XAL_MARK_INTERNAL(TVirtualVisibleMatrixDependent)

void TVirtualVisible::SetVisibilityState(TSuperCameraNavigator* camera, bool visible, float margin, bool partial,
                                         bool precise) {
    (void)camera, (void)margin, (void)precise;
    UpdateVisibilityFlags(visible, partial);
}

void TVirtualVisibleMatrixDependent::UpdateFromMatrix(const TD3DMatrix& m) {
    // Tested first, so it wins when both options are set.
    if (IgnoreMatrix) {
        SetMatrix(kIdentityMatrix);
    } else if (TranslationOnly) {
        // Row 3 holds the translation; the rest stays identity, so turns and scale are dropped.
        TD3DMatrix t = kIdentityMatrix;
        t.m[3][0] = m.m[3][0];
        t.m[3][1] = m.m[3][1];
        t.m[3][2] = m.m[3][2];
        SetMatrix(t);
    } else {
        SetMatrix(m);
    }
}
