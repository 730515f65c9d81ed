/*
 * Turns a box description into a mobile hung under a parent. CreateMobile reads the bound corners,
 * colours and layer level, packs each colour into one 32-bit value and hands them to a new son.
 * The description keeps no pointer to that son.
 */
#include "render/world/shadows/GraphicCaracBoundingBox.h"

#include <algorithm>

#include "foundation/services/XalLogger.h"

#include "render/scene/arena/BoundingBoxCarac.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "world/mobiles/MobileSonBoundingBox.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCaracBoundingBox)
void TGraphicCaracBoundingBox::BindProperties(TPropertyBinder<TGraphicCaracBoundingBox>& b) {
    using C = TGraphicCaracBoundingBox;
    b.prop("MinX", &C::MinX);
    b.prop("MinY", &C::MinY);
    b.prop("MinZ", &C::MinZ);
    b.prop("MaxX", &C::MaxX);
    b.prop("MaxY", &C::MaxY);
    b.prop("MaxZ", &C::MaxZ);
    b.prop("R1", &C::R1);
    b.prop("G1", &C::G1);
    b.prop("B1", &C::B1);
    b.prop("A1", &C::A1);
    b.prop("R2", &C::R2);
    b.prop("G2", &C::G2);
    b.prop("B2", &C::B2);
    b.prop("A2", &C::A2);
    b.prop("CalqueLevel", &C::CalqueLevel);
    b.prop("ModeleBoundingBox", &C::ModeleBoundingBox);
}

namespace {
// A colour's channels, each kept to a byte.
uint32_t BoxColour(int32_t r, int32_t g, int32_t b, int32_t a) {
    auto byte = [](int32_t v) { return uint32_t(std::clamp(v, 0, 255)); };
    // Alpha goes in the top byte, then red, green and blue: (255, 128, 0, 300) clamps the alpha to
    // 255 and gives 0xFFFF8000.
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}
}  // namespace

TMobile* TGraphicCaracBoundingBox::CreateMobile(TMobile* parent) {
    if (!parent) return nullptr;
    TModeleBoundingBox* model = ModeleBoundingBox ? ModeleBoundingBox->GetModele() : TModeleBoundingBox::GetDefault();
    // Created quietly because colours and box must be in place before UpdateVisibility looks at
    // the son; without a model the son is still made and returned.
    auto* son = parent->CreateSonQuiet<TMobileSonBoundingBox>();
    son->SetBottomColor(BoxColour(R1, G1, B1, A1));
    son->SetTopColor(BoxColour(R2, G2, B2, A2));
    son->SetupBox({MinX, MinY, MinZ}, {MaxX, MaxY, MaxZ}, CalqueLevel, model);
    son->UpdateVisibility();
    SendDebugMessage("Bounding box : " + GetQDLName(this) + (model ? "" : " (no box model: not drawn)"));
    return son;
}
