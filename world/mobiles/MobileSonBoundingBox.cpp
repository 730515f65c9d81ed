/*
 * Forwards a son's matrix and visibility to the bounding box graphic it owns, and does nothing to
 * the graphic while there is none.
 */
#include "world/mobiles/MobileSonBoundingBox.h"

#include "render/scene/arena/SupportGraphicBoundingBox.h"

XAL_IMPLEMENT_CLASS(TMobileSonBoundingBox)

void TMobileSonBoundingBox::InitSon() {
    TMobileSon::InitSon();
    // The test keeps an existing box if InitSon runs again, rather than leaking it.
    if (!FBox) FBox = XalNew<TSupportGraphicBoundingBox>();
}

void TMobileSonBoundingBox::SetBottomColor(uint32_t colour) {
    if (FBox) FBox->SetBottomColor(colour);
}

void TMobileSonBoundingBox::SetTopColor(uint32_t colour) {
    if (FBox) FBox->SetTopColor(colour);
}

void TMobileSonBoundingBox::SetupBox(const TD3DVector& mini, const TD3DVector& maxi, int32_t level,
                                     TModeleBoundingBox* model) {
    if (!FBox) return;
    FBox->Setup(mini, maxi, level, model);
    ApplyVisibility();
}

void TMobileSonBoundingBox::ApplyVisibility() {
    if (!FBox) return;
    // A hidden box is not moved, so its matrix is brought up to date here, before it is shown;
    // otherwise it could appear at its former place.
    if (IsVisible()) FBox->SetMatrix(GetMatrixRef());
    FBox->SetVisible(IsVisible());
}

void TMobileSonBoundingBox::OnVisibilityChanged() {
    TMobileSon::OnVisibilityChanged();
    ApplyVisibility();
}

void TMobileSonBoundingBox::OnMoved() {
    TMobileSon::OnMoved();
    if (FBox && IsVisible()) FBox->SetMatrix(GetMatrixRef());
}

void TMobileSonBoundingBox::OnKill() {
    // The pointer must go back to nil, because the other methods test FBox to know whether there
    // is a box to touch.
    XalFreeAndNil(FBox);
    TMobileSon::OnKill();
}

void TMobileSonBoundingBox::ReleaseResources() {
    XalFreeAndNil(FBox);
    TMobileSon::ReleaseResources();
}

TMobileSonBoundingBox* TMobileSonBoundingBox::CreateUnder(TMobile* father, const TD3DVector& mini,
                                                          const TD3DVector& maxi, uint32_t bottomColour,
                                                          uint32_t topColour) {
    if (!father) return nullptr;
    auto* son = father->CreateSon<TMobileSonBoundingBox>();
    // The colour setters and SetupBox do nothing without a box, so InitSon must have run by this
    // point.
    son->SetBottomColor(bottomColour);
    son->SetTopColor(topColour);
    son->SetupBox(mini, maxi, 0, TModeleBoundingBox::GetDefault());
    return son;
}
