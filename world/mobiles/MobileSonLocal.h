#pragma once
// Sons that carry their own placement relative to their father (a model turned to face a
// direction, a mark scaled and offset, a source that keeps its orientation while following its
// father), the calculators of their local matrices, and the son that owns a visibility manager.

#include "render/scene/XalScalable.h"
#include "world/mobiles/Mobile.h"

class TMobileSonWithLocalRepereMatrix;
class TOrderCerveauSimultane;

class TLocalMatrixCalculator : public TSuperXalObject {
    XAL_CLASS(TLocalMatrixCalculator, TSuperXalObject)
public:
    // InitLocal on the cached matrix.
    void AfterConstruction() override;
    virtual void SetUpToDate(bool v) { FUpToDate = v; }
    virtual void ComputeLocalMatrix(TD3DMatrix& out) = 0;
    virtual void ComposeWorld(TD3DMatrix& out, const TD3DMatrix& local) = 0;
    virtual void InitLocal(TD3DMatrix& local) { (void)local; }

    // The local matrix (recomputed when out of date) composed into the world.
    void GetWorldMatrix(TD3DMatrix& out);
    bool IsUpToDate() const { return FUpToDate; }

protected:
    bool FUpToDate = false;
    TD3DMatrix FLocal = kIdentityMatrix;
};

class TLocalMatrixCalculatorWorksWithMobileSon : public TLocalMatrixCalculator {
    XAL_CLASS(TLocalMatrixCalculatorWorksWithMobileSon, TLocalMatrixCalculator)
public:
    TLocalMatrixCalculatorWorksWithMobileSon() = default;
    explicit TLocalMatrixCalculatorWorksWithMobileSon(TMobile* son) : FSon(son) {}
    template <class T> static T* CreateForSon(TMobile* son) { return XalNew<T>(son); }

    virtual void OnSonVisibilityChanged() { FVisibilityChanged = true; }
    // Out of date: the son's world matrix too.
    void SetUpToDate(bool v) override;
    // local × the father's world matrix.
    void ComposeWorld(TD3DMatrix& out, const TD3DMatrix& local) override;
    bool GetVisibilityChanged() const { return FVisibilityChanged; }
    void ClearVisibilityChanged() { FVisibilityChanged = false; }
    TMobile* GetSon() const { return FSon; }

protected:
    bool FVisibilityChanged = false;
    TMobile* FSon = nullptr;
};

// Turns the son about Z toward a direction, scales it, offsets it, optionally about a pivot.
class TRotateZLocalMatrixCalculator : public TLocalMatrixCalculatorWorksWithMobileSon {
    XAL_CLASS(TRotateZLocalMatrixCalculator, TLocalMatrixCalculatorWorksWithMobileSon)
public:
    using TLocalMatrixCalculatorWorksWithMobileSon::TLocalMatrixCalculatorWorksWithMobileSon;
    // The direction's length scales the X and Y axes (it is not normalised).
    void ComputeLocalMatrix(TD3DMatrix& out) override;

    void SetUniformScale(float s) { SetScale(s, s, s); }
    void SetScale(float x, float y, float z);
    void SetDirection(const TD3DVector& d);
    void SetTranslation(const TD3DVector& t);
    // The zero vector means no pivot.
    void SetPivot(const TD3DVector& p);
    const TD3DVector& GetDirection() const { return FDirection; }
    TD3DVector GetScale() const { return FScale; }
    const TD3DVector& GetTranslation() const { return FTranslation; }
    const TD3DVector& GetPivot() const { return FPivot; }

protected:
    TD3DVector FDirection{1, 0, 0};
    TD3DVector FScale{1, 1, 1};
    TD3DVector FTranslation{};
    TD3DVector FPivot{};
    bool FPivotSet = false;
};

// A stored matrix: relative to the father, or keeping its own orientation while following the
// father's position.
class TUseAbsoluteMatrixCalculator : public TLocalMatrixCalculatorWorksWithMobileSon {
    XAL_CLASS(TUseAbsoluteMatrixCalculator, TLocalMatrixCalculatorWorksWithMobileSon)
public:
    using TLocalMatrixCalculatorWorksWithMobileSon::TLocalMatrixCalculatorWorksWithMobileSon;
    void ComputeLocalMatrix(TD3DMatrix& out) override { out = FStored; }
    void ComposeWorld(TD3DMatrix& out, const TD3DMatrix& local) override;
    void SetMatrix(const TD3DMatrix& m);
    void SetRelative(bool v);
    bool IsRelative() const { return FRelative; }

protected:
    TD3DMatrix FStored = kIdentityMatrix;
    bool FRelative = false;
};

// A son with a visibility proxy of its own (its box in the scene's box tree) and the lights
// that touch it.
class TMobileSonWithVisibilityManager : public TMobileSon {
    XAL_CLASS(TMobileSonWithVisibilityManager, TMobileSon)
public:
    // Kept (owned); the position re-reads its visibility source when it shows this son.
    void SetVisibilityManager(TVisibilityManager* manager) override;
    void OnMoved() override;
    void OnKill() override;
    void ReleaseResources() override;
    // With a manager: not hidden and seen by the position through the manager's answer.
    bool ComputeVisible() override;
    // Emptied and filled by the lighting finder when the proxy sits in a box tree; else nil.
    TNewList* GetLightList() override;
    TVisibilityManager* GetVisibilityManager() const { return FManager; }

protected:
    TVisibilityManager* FManager = nullptr;
    TNewList* FLightList = nullptr;
};

class TMobileSonWithLocalRepereMatrix : public TMobileSonWithVisibilityManager {
    XAL_CLASS(TMobileSonWithLocalRepereMatrix, TMobileSonWithVisibilityManager)
public:
    // Nil here: the son takes its father's matrix.
    virtual TLocalMatrixCalculator* CreateCalculator() { return nullptr; }
    void InitSon() override;
    void ComputeMatrix(TD3DMatrix& out) override;
    void OnVisibilityChanged() override;
    void OnKill() override;
    void ReleaseResources() override;
    TLocalMatrixCalculator* GetCalculator() const { return FCalculator; }

protected:
    TLocalMatrixCalculator* FCalculator = nullptr;
};

// The 2D node of effects and interface controls. Placement and layout reach it through the
// capabilities: the translation is its local translation, the post-translation its pivot (a
// translation applied before its turn and scale), the scale its own scale.
class TMobileSonGeometric2D : public TMobileSonWithLocalRepereMatrix,
                              public IIXalTranslatable,
                              public IIXalPostTranslatable,
                              public IIXalScalable {
    XAL_CLASS(TMobileSonGeometric2D, TMobileSonWithLocalRepereMatrix)
public:
    TLocalMatrixCalculator* CreateCalculator() override;
    TRotateZLocalMatrixCalculator* GetRotateCalculator() const {
        return static_cast<TRotateZLocalMatrixCalculator*>(FCalculator);
    }

    void SetDirection(const TD3DVector& d);
    void SetLocalTranslation(const TD3DVector& t);
    void SetPivot(const TD3DVector& p);
    TD3DVector GetDirection() const;
    TD3DVector GetLocalTranslation() const;
    TD3DVector GetPivot() const;
    TD3DVector GetScaleVector() const;
    // The father's scale times this son's, component by component. Through a non-const
    // pointer GetScale is the capability's (this son's own scale): ask a const TMobile for
    // the composed one.
    TD3DVector GetScale() const override;

    // ---- capabilities ----
    void SetXalPosition(const TD3DVector& p) override { SetLocalTranslation(p); }
    TD3DVector GetXalPosition() override { return GetLocalTranslation(); }
    void SetXalPostTranslation(const TD3DVector& p) override { SetPivot(p); }
    TD3DVector GetXalPostTranslation() override { return GetPivot(); }
    void SetScale(const TD3DVector& s) override;
    TD3DVector GetScale() override { return GetScaleVector(); }

    float GetScaleX() const { return GetScaleVector().x; }
    float GetScaleY() const { return GetScaleVector().y; }
    float GetScaleZ() const { return GetScaleVector().z; }
    float GetTranslateX() const { return GetLocalTranslation().x; }
    float GetTranslateY() const { return GetLocalTranslation().y; }
    float GetTranslateZ() const { return GetLocalTranslation().z; }
    void SetScaleX(float v);
    void SetScaleY(float v);
    void SetScaleZ(float v);
    void SetTranslateX(float v);
    void SetTranslateY(float v);
    void SetTranslateZ(float v);

private:
    // A calculator exists once the son is set up; before that, the values wait here.
    TRotateZLocalMatrixCalculator* Calc() const { return GetRotateCalculator(); }
    void Moved();
};

// Sons whose effect brain kills their unit once its last effect order has finished.
class TMobileSonGeometric2D_WithOrderCerveauAutoKillUnitBalise : public TMobileSonGeometric2D {
    XAL_CLASS(TMobileSonGeometric2D_WithOrderCerveauAutoKillUnitBalise, TMobileSonGeometric2D)
public:
    TOrderCerveauSimultane* CreateOrderCerveau() override;
};

class TMobileSon_WithOrderCerveauAutoKillUnitBalise : public TMobileSonGeometric2D {
    XAL_CLASS(TMobileSon_WithOrderCerveauAutoKillUnitBalise, TMobileSonGeometric2D)
public:
    TOrderCerveauSimultane* CreateOrderCerveau() override;
};
