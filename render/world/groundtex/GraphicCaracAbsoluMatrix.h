#pragma once
// A child placed by a stored matrix: composed with the father's whole matrix, or keeping its
// own orientation and following only the father's position (a static shadow lies along the
// sun whichever way its unit turns).

#include <vector>

#include "render/world/graphics/GraphicCarac.h"
#include "world/mobiles/MobileSonLocal.h"

class TMobileSon_UseAbsoluteMatrix : public TMobileSonWithLocalRepereMatrix {
    XAL_CLASS(TMobileSon_UseAbsoluteMatrix, TMobileSonWithLocalRepereMatrix)
public:
    TLocalMatrixCalculator* CreateCalculator() override {
        return TLocalMatrixCalculatorWorksWithMobileSon::CreateForSon<TUseAbsoluteMatrixCalculator>(this);
    }
    TUseAbsoluteMatrixCalculator* GetAbsoluteCalculator() const {
        return static_cast<TUseAbsoluteMatrixCalculator*>(FCalculator);
    }
};

class TGraphicCaracGeometric_AbsoluMatrix : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCaracGeometric_AbsoluMatrix, TGraphicCaracAutoBuild)
public:
    static void RegisterQDLTypeInfo(TXalClassRef self);
    TMobile* CreateMobile(TMobile* parent) override;

    void SetMatrix(const TD3DMatrix& m) { FMatrix = m; }
    const TD3DMatrix& GetMatrix() const { return FMatrix; }

    bool UseAsLocalMatrix = false;

protected:
    TD3DMatrix FMatrix = kIdentityMatrix;
};

// Wraps the ground carac of one generated shadow: holds it in its auto-build list and releases
// it with itself.
class TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific : public TGraphicCaracGeometric_AbsoluMatrix {
    XAL_CLASS(TGraphicCaracGeometric_AbsoluMatrix_ForShadowSpecific, TGraphicCaracGeometric_AbsoluMatrix)
public:
    // Takes `ground` (one reference) as the only item of the auto-build list.
    void HoldGroundCarac(TGraphicCaracAutoBuild* ground);
    TGraphicCaracAutoBuild* GetGroundCarac() const { return FGround; }
    void ReleaseResources() override;

private:
    TGraphicCaracAutoBuild* FGround = nullptr;
};

void AppendAbsoluMatrixClasses(std::vector<TXalClassRef>& list);
