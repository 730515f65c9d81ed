#pragma once
// Modificators: terminal effects that change a mobile over a duration (scale, blink, colour,
// translation, spin). Each launch adds one timed order under the effect order; the order finds
// the effect's mobile, drives one capability of it, sleeps while the mobile is out of sight and
// applies its final state once.

#include <cstdint>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/math/D3DVector.h"

class TXalUnaryFunction;

// ---- what a mobile may let effects change ----
class IIXalScalable : public virtual IIXalUnknown {
public:
    virtual void SetScale(const TD3DVector& scale) = 0;
    virtual TD3DVector GetScale() = 0;
};
class IIXalOrientable : public virtual IIXalUnknown {
public:
    virtual void SetXalOrientation(const TD3DVector& direction) = 0;
    virtual TD3DVector GetXalOrientation() = 0;
};
class IIXalTranslatable : public virtual IIXalUnknown {
public:
    virtual void SetXalPosition(const TD3DVector& position) = 0;
    virtual TD3DVector GetXalPosition() = 0;
};
class IIXalColoriable {
public:
    virtual ~IIXalColoriable() = default;
    virtual void SetXalColor(uint32_t argb) = 0;
    virtual uint32_t GetXalColor() = 0;
};

// ---- descriptors ----
class TEffet_Modificator : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffet_Modificator, TEffetDescriptorTerminal)
public:
    // A modificator keeps the weight its data gives (0 included).
    void XalLoaded() override { TSuperXalObject::XalLoaded(); }
    // The stored duration, varied anew at each read by the random factor.
    float GetDureeEnSecondes() const;
    // " à une duree [d] négative." after the prefix, error mark set; true when it was.
    bool CheckNegativeDuree();

    float DureeEnSecondes = 0;
    // Also published as DureeEnSecondesRandomFactor.
    float DureeRandomFactor = 0;
};

class TScaleModificator : public TEffet_Modificator {
    XAL_CLASS(TScaleModificator, TEffet_Modificator)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    bool Check() override;
    void XalLoaded() override;
    float ScaleX = 0, ScaleY = 0, ScaleZ = 0;
    float RandomFactor = 0;
    float VitesseScaleX = 0, VitesseScaleY = 0, VitesseScaleZ = 0;
    TXalUnaryFunction* UnaryFunctionAvancement = nullptr;
};

class TColorModificator : public TEffet_Modificator {
    XAL_CLASS(TColorModificator, TEffet_Modificator)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    bool Check() override;
    void XalLoaded() override;
    uint32_t GetPackedColor() const { return FPacked; }
    int32_t R = 0, G = 0, B = 0, A = 0;
    float BrightnessRandomFactor = 0;
    TXalUnaryFunction* UnaryFunctionAvancement = nullptr;

private:
    uint32_t FPacked = 0;
};

class TClignoteModificator : public TEffet_Modificator {
    XAL_CLASS(TClignoteModificator, TEffet_Modificator)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    bool Check() override;
    void XalLoaded() override;
    TXalUnaryFunction* UnaryFunctionAvancement = nullptr;
};

class TOrientationModificator : public TEffet_Modificator {
    XAL_CLASS(TOrientationModificator, TEffet_Modificator)
public:
    // A blade, else a spin at a speed; a fixed Angle makes no order.
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    float VitesseAngulaire = 0;
    float Angle = 0;
    float VitesseAngulaireRandomFactor = 0;
    float RandomAngleMax = 0;
    bool CommePaleHelico = false;
    TXalUnaryFunction* UnaryFunctionAvancement = nullptr;
};

class TTranslateModificator : public TEffet_Modificator {
    XAL_CLASS(TTranslateModificator, TEffet_Modificator)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // Destination mode when a destination is given or nothing moves it otherwise; no mass is 1.
    void XalLoaded() override;
    bool IsDestinationMode() const { return FDestinationMode; }
    float DestinationX = 0, DestinationY = 0, DestinationZ = 0;
    float VitesseX = 0, VitesseY = 0, VitesseZ = 0;
    float RandomMaxX = 0, RandomMaxY = 0, RandomMaxZ = 0;
    float AccelerationX = 0, AccelerationY = 0, AccelerationZ = 0;
    float FrottementFluide = 0, FrottementSolide = 0, Masse = 0;
    TXalUnaryFunction* UnaryFunctionAvancement = nullptr;

private:
    bool FDestinationMode = false;
};

// ---- orders ----
// The common part of the orders that drive a mobile: the mobile taken at the first step and told
// of visibility changes; wakes by turns when it comes into sight.
class TOrder_NewEffet_OnMobile : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TOrder_NewEffet_OnMobile, TOrder_NewEffet_WithTimer)
public:
    void FirstStep() override;
    void OnMobileVisibilityChanged() override { WakeUpWhenVisible(FMobile); }
    // Takes the capability; nothing more when the mobile lacks it.
    virtual void TakeStart() {}
    TMobile* GetMobile() const { return FMobile; }

protected:
    TMobile* FMobile = nullptr;
};

class TOrder_NewEffet_Scale : public TOrder_NewEffet_OnMobile {
    XAL_CLASS(TOrder_NewEffet_Scale, TOrder_NewEffet_OnMobile)
public:
    static TOrder_NewEffet_Scale* Create(TContainerOrder* pere, const TD3DVector& final, float duree, int32_t numero);
    void TakeStart() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override;
    TD3DVector FScaleFinal;

protected:
    virtual TD3DVector Shape(const TD3DVector& v) { return v; }
    TD3DVector FScaleStart, FScaleChange;
    IIXalScalable* FScalable = nullptr;
};

class TOrder_NewEffet_Scale_WithRandom : public TOrder_NewEffet_Scale {
    XAL_CLASS(TOrder_NewEffet_Scale_WithRandom, TOrder_NewEffet_Scale)
public:
    static TOrder_NewEffet_Scale_WithRandom* Create(TContainerOrder* pere, float randomFactor, const TD3DVector& final,
                                                    float duree, int32_t numero);
    float FRandomFactor = 0;
    int32_t FRandomPercent = 0;

protected:
    TD3DVector Shape(const TD3DVector& v) override;
};

class TOrder_NewEffet_ScaleVitesse : public TOrder_NewEffet_OnMobile {
    XAL_CLASS(TOrder_NewEffet_ScaleVitesse, TOrder_NewEffet_OnMobile)
public:
    static TOrder_NewEffet_ScaleVitesse* Create(TContainerOrder* pere, const TD3DVector& speed, float duree,
                                                int32_t numero);
    void TakeStart() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override;
    TD3DVector FVitesse;

private:
    void Grow();
    IIXalScalable* FScalable = nullptr;
    double FLastTime = 0;
};

class TOrder_NewEffet_Color : public TOrder_NewEffet_OnMobile {
    XAL_CLASS(TOrder_NewEffet_Color, TOrder_NewEffet_OnMobile)
public:
    static TOrder_NewEffet_Color* Create(TContainerOrder* pere, uint32_t finalArgb, float duree, int32_t numero);
    void TakeStart() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override;
    uint32_t FFinal = 0;

private:
    int32_t FStart[4] = {}, FChange[4] = {};
    IIXalColoriable* FColoriable = nullptr;
    uint32_t FLast = 0;
};

class TOrder_NewEffet_Clignote : public TOrder_NewEffet_OnMobile {
    XAL_CLASS(TOrder_NewEffet_Clignote, TOrder_NewEffet_OnMobile)
public:
    void TakeStart() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override;

private:
    bool FSavedHidden = false;
};

class TOrder_NewEffet_Rotate_VitesseAngulaire : public TOrder_NewEffet_OnMobile {
    XAL_CLASS(TOrder_NewEffet_Rotate_VitesseAngulaire, TOrder_NewEffet_OnMobile)
public:
    static TOrder_NewEffet_Rotate_VitesseAngulaire* Create(TContainerOrder* pere, float randomAngle, float speed,
                                                           float duree, int32_t numero);
    void TakeStart() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override;
    float FVitesse = 0, FStartHeading = 0, FRandomAngle = 0;
    int32_t FLastHeading = 0;

private:
    void Turn(float p);
    IIXalOrientable* FOrientable = nullptr;
};

// A rotor blade: turns near its target speed, never settling on a whole turn per step, until killed.
class TOrder_RotateCommePaleHelico : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrder_RotateCommePaleHelico, TOrderPatternWithTimerWithNumeroCalque)
public:
    static TOrder_RotateCommePaleHelico* Create(TContainerOrder* pere, int32_t targetSpeed, int32_t numero);
    void FirstStep() override;
    void Step() override;
    int32_t GetHeading() const { return FHeading; }
    int32_t GetSpeed() const { return FSpeed; }
    int32_t FHeading = 0, FSpeed = 0, FTarget = 0;

private:
    IIXalOrientable* FOrientable = nullptr;
};

class TOrder_NewEffet_Translate_WithDestination : public TOrder_NewEffet_OnMobile {
    XAL_CLASS(TOrder_NewEffet_Translate_WithDestination, TOrder_NewEffet_OnMobile)
public:
    static TOrder_NewEffet_Translate_WithDestination* Create(TContainerOrder* pere, const TD3DVector& randomMax,
                                                             const TD3DVector& destination, float duree,
                                                             int32_t numero);
    void TakeStart() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override;
    TD3DVector FDestination, FRandomMax;

private:
    TD3DVector Jitter() const;
    TD3DVector FStart, FChange;
    IIXalTranslatable* FTranslatable = nullptr;
    bool FJitter = false;
};

class TOrder_NewEffet_Translate_WithVitesse : public TOrder_NewEffet_OnMobile {
    XAL_CLASS(TOrder_NewEffet_Translate_WithVitesse, TOrder_NewEffet_OnMobile)
public:
    static TOrder_NewEffet_Translate_WithVitesse* Create(TContainerOrder* pere, float masse, float solide,
                                                         float fluide, const TD3DVector& vitesse,
                                                         const TD3DVector& acceleration, float duree, int32_t numero);
    void TakeStart() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override;
    TD3DVector FVitesse, FAcceleration;
    float _Published_FrottementFluide = 0, _Published_FrottementSolide = 0, _Published_Masse = 1;

private:
    void Move();
    IIXalTranslatable* FTranslatable = nullptr;
    double FLastTime = 0;
};

// One step of motion under acceleration and friction: friction, from the velocity before this
// step's acceleration, cancels a velocity it exceeds; then the position moves by the new velocity.
void IntegrateTranslationStep(TD3DVector& position, TD3DVector& velocity, const TD3DVector& acceleration, float masse,
                              float solide, float fluide, float dt);

// "<a><r><g><b>" from four channels clamped to 0..255.
uint32_t ArgbPack(int32_t r, int32_t g, int32_t b, int32_t a);
// Every channel × round(b × 255) / 256, clamped to 0..255.
uint32_t ArgbScale(uint32_t argb, float b);
