#pragma once
// A son that draws a box of coloured lines around its father: the editor's selection and
// highlight marks, a selected unit's mark, debug displays.

#include <cstdint>

#include "world/mobiles/Mobile.h"

class TCalqueIMTerminal;
class TModeleBoundingBox;
class TSupportGraphicBoundingBox;

class TMobileSonBoundingBox : public TMobileSon {
    XAL_CLASS(TMobileSonBoundingBox, TMobileSon)
public:
    void SetBottomColor(uint32_t colour);
    void SetTopColor(uint32_t colour);
    // Corners in the son's frame, the model's layer level and the model (nil: nothing drawn).
    void SetupBox(const TD3DVector& mini, const TD3DVector& maxi, int32_t level, TModeleBoundingBox* model);

    void InitSon() override;
    void OnVisibilityChanged() override;
    void OnMoved() override;
    void OnKill() override;
    void ReleaseResources() override;

    TSupportGraphicBoundingBox* GetBox() const { return FBox; }

    // A box son of `father` between the corners, in the two colours, drawn with the default box
    // model at level 0 (nothing drawn while there is none).
    static TMobileSonBoundingBox* CreateUnder(TMobile* father, const TD3DVector& mini, const TD3DVector& maxi,
                                              uint32_t bottomColour, uint32_t topColour);

private:
    void ApplyVisibility();

    TSupportGraphicBoundingBox* FBox = nullptr;  // owned
};
