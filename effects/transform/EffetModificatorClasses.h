#pragma once
// Modificators: terminal effects that change a mobile over a duration (scale, blink, colour,
// translation, spin). Each launch adds one timed order under the effect order; the order finds
// the effect's mobile, drives one capability of it, sleeps while the mobile is out of sight and
// applies its final state once.

#include <cstdint>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/math/D3DVector.h"
#include "render/scene/XalScalable.h"

class TXalUnaryFunction;
class TXalValueAccesseur;
class TXALBString;
class TCibleSelectionneur;

// ---- what a mobile may let effects change ----
class IIXalOrientable : public virtual IIXalUnknown {
public:
    virtual void SetXalOrientation(const TD3DVector& direction) = 0;
    virtual TD3DVector GetXalOrientation() = 0;
};
// An animation cursor: a position along an animation of some length. (IIXalCursorable is the
// list walker's name in this code base.)
class IIXalCursorableValue : public virtual IIXalUnknown {
public:
    virtual float GetCursor() = 0;
    virtual void SetCursor(float value) = 0;
    virtual float GetCursorLength() = 0;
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

class TColorModificatorFromCouleurCamp : public TEffet_Modificator {
    XAL_CLASS(TColorModificatorFromCouleurCamp, TEffet_Modificator)
public:
    // The colour of the camp of the effect's unit.
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};

class TClefModificator : public TEffet_Modificator {
    XAL_CLASS(TClefModificator, TEffet_Modificator)
public:
    // A copy of a named mobile's cursor, else the accessor's value, else a move to Clef.
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    bool Check() override;
    void XalLoaded() override;
    float Clef = 0;
    float RandomClef = 0;
    TXALBString* CommeMobile = nullptr;
    TXalUnaryFunction* UnaryFunctionAvancement = nullptr;
    TXalValueAccesseur* Accesseur = nullptr;
};

// Scales a mobile between a minimum and a maximum by a value from 0 to 1 of the launch's context.
class TScaleFromContextModificator : public TEffet_Modificator {
    XAL_CLASS(TScaleFromContextModificator, TEffet_Modificator)
public:
    bool Check() override;
    void XalLoaded() override;
    // The order of the concrete classes; nothing here.
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    virtual TXalClassRef ContextOrderClass() const { return nullptr; }
    TD3DVector GetScaleMin() const { return {ScaleMin_X, ScaleMin_Y, ScaleMin_Z}; }
    TD3DVector GetScaleMax() const { return {ScaleMax_X, ScaleMax_Y, ScaleMax_Z}; }
    float ScaleMin_X = 0, ScaleMin_Y = 0, ScaleMin_Z = 0;
    float ScaleMax_X = 0, ScaleMax_Y = 0, ScaleMax_Z = 0;
};
class TScaleFromContextModificator_Accesseur : public TScaleFromContextModificator {
    XAL_CLASS(TScaleFromContextModificator_Accesseur, TScaleFromContextModificator)
public:
    void XalLoaded() override;
    TXalClassRef ContextOrderClass() const override;
    TXalValueAccesseur* Accesseur = nullptr;
};
class TScaleFromPVModificator : public TScaleFromContextModificator {
    XAL_CLASS(TScaleFromPVModificator, TScaleFromContextModificator)
public:
    TXalClassRef ContextOrderClass() const override;
};
class TScaleFromAdditionalPropertyModificator : public TScaleFromContextModificator {
    XAL_CLASS(TScaleFromAdditionalPropertyModificator, TScaleFromContextModificator)
public:
    void XalLoaded() override;
    TXalClassRef ContextOrderClass() const override;
    TCibleSelectionneur* CibleParam = nullptr;
    TXALBString* PropertyName = nullptr;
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
    bool UseMobilePositionOrientation = false;
    bool CommePaleHelico = false;
    TXalValueAccesseur* AngleAccesseur = nullptr;
    TXalValueAccesseur* VitesseAngulaireAccesseur = nullptr;
    TXalUnaryFunction* UnaryFunctionAvancement = nullptr;
    bool Check() override;
    void XalLoaded() override;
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
    // The scale shown at a step; `inView` says that the step runs only because the mobile is
    // in view (what it draws must not touch the simulation's generator).
    virtual TD3DVector Shape(const TD3DVector& v, bool inView) {
        (void)inView;
        return v;
    }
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
    TD3DVector Shape(const TD3DVector& v, bool inView) override;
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
    // `inView`: the step runs only because the mobile is in view.
    void Turn(float p, bool inView);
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

class TSuperOrder_NewEffet_Cursor : public TOrder_NewEffet_OnMobile {
    XAL_CLASS(TSuperOrder_NewEffet_Cursor, TOrder_NewEffet_OnMobile)
public:
    void TakeStart() override;

protected:
    IIXalCursorableValue* FCursorable = nullptr;
};

class TOrder_NewEffet_Cursor : public TSuperOrder_NewEffet_Cursor {
    XAL_CLASS(TOrder_NewEffet_Cursor, TSuperOrder_NewEffet_Cursor)
public:
    static TOrder_NewEffet_Cursor* Create(TContainerOrder* pere, float final, float duree, int32_t numero);
    void TakeStart() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override;
    float CursorFinal = 0;

private:
    float FStart = 0, FChange = 0, FLast = 0;
};

class TOrder_NewEffet_Cursor_WithAccesseur : public TSuperOrder_NewEffet_Cursor {
    XAL_CLASS(TOrder_NewEffet_Cursor_WithAccesseur, TSuperOrder_NewEffet_Cursor)
public:
    static TOrder_NewEffet_Cursor_WithAccesseur* Create(TContainerOrder* pere, TXalValueAccesseur* accesseur,
                                                        float duree, int32_t numero);
    // Only attaches: the first value comes with the first timer step.
    void FirstStep() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override;
    TXalValueAccesseur* _Accesseur = nullptr;  // referred to

private:
    void Copy();
};

// Copies the cursor of the mobile that the unit's named mobile property holds.
class TOrder_NewEffet_Cursor_CommmeMobileNomme : public TSuperOrder_NewEffet_Cursor {
    XAL_CLASS(TOrder_NewEffet_Cursor_CommmeMobileNomme, TSuperOrder_NewEffet_Cursor)
public:
    static TOrder_NewEffet_Cursor_CommmeMobileNomme* Create(TContainerOrder* pere, TXALBString* name, float duree,
                                                            int32_t numero);
    void TakeStart() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override;
    TXALBString* FPropertyName = nullptr;  // referred to

private:
    void Copy();
    // The source read through the unit's property each time: it reads nil once the source dies.
    IIXalCursorableValue* SourceCursor() const;
};

class TOrder_RotateUseMobilePositionOrientation : public TOrder_NewEffet_OnMobile {
    XAL_CLASS(TOrder_RotateUseMobilePositionOrientation, TOrder_NewEffet_OnMobile)
public:
    void TakeStart() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override { Copy(); }

private:
    void Copy();
    IIXalOrientable* FOrientable = nullptr;
};

class TOrder_NewEffet_RotateFromAccesseur : public TOrder_NewEffet_OnMobile {
    XAL_CLASS(TOrder_NewEffet_RotateFromAccesseur, TOrder_NewEffet_OnMobile)
public:
    template <class T>
    static T* CreateFromAccesseur(TContainerOrder* pere, TXalValueAccesseur* accesseur, float duree, int32_t numero) {
        T* o = CreateTimed<T>(pere, duree, numero);
        o->FAccesseur = accesseur;
        return o;
    }
    void TakeStart() override;
    void ApplyAvancement(float p) override;
    void ApplyFinal() override { ApplyAvancement(1); }
    float GetHeading() const { return FHeading; }

protected:
    virtual void Progress() {}
    float Read();
    TXalValueAccesseur* FAccesseur = nullptr;
    IIXalOrientable* FOrientable = nullptr;
    float FHeading = 0;
    double FLastTime = 0;
};
class TOrder_NewEffet_RotateFromAccesseur_Angle : public TOrder_NewEffet_RotateFromAccesseur {
    XAL_CLASS(TOrder_NewEffet_RotateFromAccesseur_Angle, TOrder_NewEffet_RotateFromAccesseur)
protected:
    void Progress() override { FHeading = Read(); }
};
class TOrder_NewEffet_RotateFromAccesseur_VitesseAngulaire : public TOrder_NewEffet_RotateFromAccesseur {
    XAL_CLASS(TOrder_NewEffet_RotateFromAccesseur_VitesseAngulaire, TOrder_NewEffet_RotateFromAccesseur)
protected:
    void Progress() override;
};

// Scales by a context value for a duration on the game clock; no duration: until killed.
class TOrder_NewEffet_ScaleWithContextValue : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrder_NewEffet_ScaleWithContextValue, TOrderPatternWithTimerWithNumeroCalque)
public:
    static TOrder_NewEffet_ScaleWithContextValue* Create(TXalClassRef cls, TContainerOrder* pere,
                                                         TEffetContextParam* context,
                                                         TScaleFromContextModificator* modificator, float duree);
    virtual float GetContextValue() { return 0; }
    void FirstStep() override;
    void Step() override;
    float GetPublishedDureeActuel() const;
    void SetPublishedDureeActuel(float v);

    float FDuree = 0;
    TScaleFromContextModificator* FModificator = nullptr;  // referred to
    TEffetContextParam* FContext = nullptr;                // referred to

protected:
    double FStartTime = 0;
    TMobile* FMobile = nullptr;
    TD3DVector FMin, FMax, FSpan;
    IIXalScalable* FScalable = nullptr;
};
class TOrder_NewEffet_ScaleWithPV : public TOrder_NewEffet_ScaleWithContextValue {
    XAL_CLASS(TOrder_NewEffet_ScaleWithPV, TOrder_NewEffet_ScaleWithContextValue)
public:
    float GetContextValue() override;
};
class TOrder_NewEffet_ScaleWithAccesseur : public TOrder_NewEffet_ScaleWithContextValue {
    XAL_CLASS(TOrder_NewEffet_ScaleWithAccesseur, TOrder_NewEffet_ScaleWithContextValue)
public:
    float GetContextValue() override;
};
class TOrder_NewEffet_ScaleWithAdditionalProperty : public TOrder_NewEffet_ScaleWithContextValue {
    XAL_CLASS(TOrder_NewEffet_ScaleWithAdditionalProperty, TOrder_NewEffet_ScaleWithContextValue)
public:
    float GetContextValue() override;
};

// The nine modificator classes that data names, for the game's class registration.
void RegisterModificatorClasses();

// One step of motion under acceleration and friction: friction, from the velocity before this
// step's acceleration, cancels a velocity it exceeds; then the position moves by the new velocity.
void IntegrateTranslationStep(TD3DVector& position, TD3DVector& velocity, const TD3DVector& acceleration, float masse,
                              float solide, float fluide, float dt);

