#pragma once
// Effects that drive what the player sees rather than what units do: animation keys driven by
// the unit's animation machine or by a unit property, text boxes, the objective arrow, the
// player's selection, events, user activation, the broadcast of an effect, a decal's texture
// animation and a recorded camera animation. What they need of the interface (text boxes, the
// 2D scene, decals, the selection) goes through the effects' import table.

#include <cstdint>
#include <string>
#include <vector>

#include "effects/transform/EffetModificatorClasses.h"
#include "foundation/math/D3DVector.h"

class TAnimCameraPlayer;
class TAnimCameraRecord;
class TKillableList_OneKillableXalObject;
class TCibleSelectionneur;
class TMobileSonGeometric2D;
class TNewStringList;
class TSuperCameraNavigator;
class TXalNotifyEventObject;
class TXalValueAccesseur;
class TXALBString;

// A unit's animation machine as the key effects drive it: how fast it moves, world units a
// second.
class IIAnimStateMachineVitesse : public virtual IIXalUnknown {
public:
    virtual float GetVitesse() = 0;
};

// The animation machine of an order's support: the support's own when it has one that the key
// effects can drive, else its unit's; nil without either.
TSuperXalObject* InterfaceStateMachineOf(const TContainerOrder* order);

// ---- animation keys under state control ----
class TClefModificatorWithStateControl : public TClefModificator {
    XAL_CLASS(TClefModificatorWithStateControl, TClefModificator)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    bool _DesactiveDecisionDuringActionIfIA = false;
};

class TOrder_NewEffet_CursorWithStateControl : public TOrder_NewEffet_Cursor {
    XAL_CLASS(TOrder_NewEffet_CursorWithStateControl, TOrder_NewEffet_Cursor)
public:
    // A key step while the machine keeps its state; else its state ends and so does the order.
    void Step() override;
    bool _DesactiveDecision = false;

private:
    bool FStepped = false;
};

class TClefModificatorForMouvementWithStateControl : public TClefModificator {
    XAL_CLASS(TClefModificatorForMouvementWithStateControl, TClefModificator)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    float LongueurPas = 0;
};

// The walk animation follows the distance walked: each step moves the key by the machine's
// speed × the turn's length / the distance per animation unit.
class TOrder_NewEffet_CursorForMouvementWithStateControl : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TOrder_NewEffet_CursorForMouvementWithStateControl, TOrder_NewEffet_WithTimer)
public:
    void FirstStep() override;
    void Step() override;
    bool IsPeriodInSeconds() override { return true; }
    float GetPeriodInSeconds() override;
    // Back into sight: steps again from the next turn.
    void OnMobileVisibilityChanged() override { WakeUpNextTurn(); }
    float _LongueurPas = 0;

private:
    float TurnLength();
    TMobile* FSupport = nullptr;
    IIXalCursorableValue* FCursorable = nullptr;
    double FLastClock = 0;
    bool FClockSet = false;
};

class TClefModificatorFromAdditionalProperty : public TEffetDescriptorTerminal {
    XAL_CLASS(TClefModificatorFromAdditionalProperty, TEffetDescriptorTerminal)
public:
    void XalLoaded() override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // ClefForMinValue up to MinValue, ClefForMaxValue from MaxValue, linear between.
    float KeyFor(float value) const;
    TXALBString* PropertyName = nullptr;
    float MinValue = 0, ClefForMinValue = 0, MaxValue = 0, ClefForMaxValue = 0;
};

class TClefModificatorFromAdditionalPropertyWithStateControl : public TClefModificatorFromAdditionalProperty {
    XAL_CLASS(TClefModificatorFromAdditionalPropertyWithStateControl, TClefModificatorFromAdditionalProperty)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};

// Sets the support's key from the unit's property every turn in sight (every fourth out of it);
// never ends by itself.
class TOrder_NewEffet_CursorFromAdditionalProperty : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrder_NewEffet_CursorFromAdditionalProperty, TOrderPatternWithTimerWithNumeroCalque)
public:
    void FirstStep() override;
    void Step() override;
    int32_t GetPeriodInTurns() override;
    TClefModificatorFromAdditionalProperty* _Descriptor = nullptr;  // referred to

protected:
    void ApplyKey();
    TMobile* FSupport = nullptr;
    IIXalCursorableValue* FCursorable = nullptr;
};

class TOrder_NewEffet_CursorFromAdditionalPropertyWithStateControl
    : public TOrder_NewEffet_CursorFromAdditionalProperty {
    XAL_CLASS(TOrder_NewEffet_CursorFromAdditionalPropertyWithStateControl,
              TOrder_NewEffet_CursorFromAdditionalProperty)
public:
    void Step() override;
};

// ---- text boxes ----
class TTextBoxModificator : public TEffet_Modificator {
    XAL_CLASS(TTextBoxModificator, TEffet_Modificator)
public:
    void XalLoaded() override;
    bool Check() override;
    void ReleaseResources() override;
    void EnumerateRessources(TNewList* list) override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // The lines prepared at load (empty with an accessor).
    const std::vector<std::string>& GetLines() const { return FLines; }
    TXalValueAccesseur* GetAccesseur() const;

    std::string Caption;
    TNewStringList* CaptionList = nullptr;  // owned
    std::string CaptionFileName;
    TSuperXalObject* CaptionFilenameAccesseur = nullptr;
    TNewList* ParameterList = nullptr;  // owned
    TSuperXalObject* Accesseur = nullptr;
    bool EveryTurn = false;
    bool NoTraduction = false;

private:
    void PrepareLines();
    std::string JoinedCaptionList() const;
    std::vector<std::string> FLines;
};

// The base of the text-box orders: the layer, the support and the duration (none: for ever).
class TOrder_NewEffet_TextBoxBase : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrder_NewEffet_TextBoxBase, TOrderPatternWithTimerWithNumeroCalque)
public:
    TCalqueTask* GetCalque() override;
    void FirstStep() override;
    void Step() override;
    TTextBoxModificator* _Descriptor = nullptr;    // referred to
    TSuperXalObject* _ParamObject = nullptr;       // referred to
    float _DureeEnSecondes = 0;

protected:
    virtual void Update() {}
    // Whether the order runs on without a duration.
    virtual bool KeepsRunning() const { return true; }
    void Show(const std::vector<std::string>& lines);
    double Clock() const;
    TMobile* FSupport = nullptr;
    double FStart = 0;
};

class TOrder_NewEffet_TextBoxModificator : public TOrder_NewEffet_TextBoxBase {
    XAL_CLASS(TOrder_NewEffet_TextBoxModificator, TOrder_NewEffet_TextBoxBase)
public:
    int32_t GetPeriodInTurns() override;
    bool IsPeriodInSeconds() override;
    float GetPeriodInSeconds() override;

protected:
    void Update() override;
    bool KeepsRunning() const override { return _Descriptor && _Descriptor->EveryTurn; }
};

class TOrder_NewEffet_TextBoxModificator_WithAccesseur : public TOrder_NewEffet_TextBoxBase {
    XAL_CLASS(TOrder_NewEffet_TextBoxModificator_WithAccesseur, TOrder_NewEffet_TextBoxBase)
public:
    static constexpr float kMinPeriod = 0.01f, kMaxPeriod = 0.2f, kPeriodChange = 0.001f;
    bool IsPeriodInSeconds() override { return !(_Descriptor && _Descriptor->EveryTurn); }
    float GetPeriodInSeconds() override { return FPeriod; }
    float GetPeriod() const { return FPeriod; }

protected:
    void Update() override;

private:
    std::string FText;
    bool FShown = false;
    float FPeriod = 0.05f;
};

// ---- the objective arrow ----
struct TFlecheObjectifPlacement {
    bool OnScreen = false;
    TD3DVector Position{};   // on the screen's unit square, Z 0
    TD3DVector Direction{};  // where the arrow points
    float Scale = 1;
};
// Where the arrow to `target` stands for a camera of view-projection `viewProjection` at `eye`.
TFlecheObjectifPlacement ComputeFlecheObjectif(const TD3DMatrix& viewProjection, const TD3DVector& eye,
                                               const TD3DVector& target, float scaleMin, float distanceScaleMin);

class TEffet_FlecheObjectif : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffet_FlecheObjectif, TEffetDescriptorTerminal)
public:
    void XalLoaded() override;
    bool CanLaunch() override { return Scene2D && Camera && Effet_Inside_Screen && Effet_Outside_Screen; }
    void EnumerateRessources(TNewList* list) override;
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TSuperXalObject* Scene2D = nullptr;
    TSuperCameraNavigator* Camera = nullptr;
    float ScaleMin = 0;
    float DistanceScaleMin = 0;
    TEffetDescriptor* Effet_Outside_Screen = nullptr;
    TEffetDescriptor* Effet_Inside_Screen = nullptr;
};

class TOrder_Effet_FlecheObjectif : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrder_Effet_FlecheObjectif, TOrderPatternWithTimerWithNumeroCalque)
public:
    void FirstStep() override;
    void Step() override { ComputeArrow(); }
    void OnKill() override;
    void ReleaseResources() override;
    void ComputeArrow();
    // The arrow while it lives.
    TMobileSonGeometric2D* GetArrow() const;
    TEffet_FlecheObjectif* _Effet_FlecheObjectif = nullptr;  // referred to

private:
    void ForgetArrow(bool kill);
    TMobileSonGeometric2D* FArrow = nullptr;
    // Reads nil once the arrow is killed, with its 2D scene for instance.
    TKillableList_OneKillableXalObject* FArrowAlive = nullptr;
    bool FIn = false, FOut = false;
};

// ---- selection, events, user activation, broadcast ----
class TEffetDescriptor_Selection : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffetDescriptor_Selection, TEffetDescriptor_EffetInstantane)
public:
    void XalLoaded() override;
    bool CanLaunch() override { return CibleParam != nullptr; }
    void Execute(TContainerOrder* order) override;
    TCibleSelectionneur* CibleParam = nullptr;
    bool JamaisDeSelectionVide = false;
};

class TEffet_LaunchEvent : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffet_LaunchEvent, TEffetDescriptor_EffetInstantane)
public:
    void XalLoaded() override;
    bool CanLaunch() override { return Event != nullptr; }
    void Execute(TContainerOrder* order) override;
    TSuperXalObject* Sender = nullptr;
    TXalNotifyEventObject* Event = nullptr;
    bool SenderIsOrder = false;
};

class TEffetDescriptorActiveUser : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorActiveUser, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};
class TEffetDescriptorDesactiveUser : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorDesactiveUser, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};
// Both finish at once.
class TOrderNewEffet_ActiveUser : public TContainerOrder {
    XAL_CLASS(TOrderNewEffet_ActiveUser, TContainerOrder)
public:
    void Start() override;
    void Resume() override { Start(); }
};
class TOrderNewEffet_DesactiveUser : public TContainerOrder {
    XAL_CLASS(TOrderNewEffet_DesactiveUser, TContainerOrder)
public:
    void Start() override;
    void Resume() override { Start(); }
};

class TEffetSendEffetToAll : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetSendEffetToAll, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TEffetDescriptor* Effet = nullptr;
};
// Hands the effect to every peer, then finishes.
class TOrder_NewEffet_SendEffetToAll : public TContainerOrder {
    XAL_CLASS(TOrder_NewEffet_SendEffetToAll, TContainerOrder)
public:
    void Start() override;
    void Resume() override { Finish(); }
    TEffetSendEffetToAll* _Published_EffetDescriptor = nullptr;  // referred to
};

// ---- decal texture animation ----
class TTextureAnimationModificator : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TTextureAnimationModificator, TEffetDescriptor_EffetInstantane)
public:
    void ReleaseResources() override;
    // With the accessor, the animation of its text without context, built once and kept.
    void EnumerateRessources(TNewList* list) override;
    void Execute(TContainerOrder* order) override;
    // The texture names of the animation for a context object.
    std::vector<std::string> TextureNames(TSuperXalObject* param) const;
    std::string Texture;
    TNewStringList* TextureList = nullptr;  // owned
    TSuperXalObject* TextureNameAccesseur = nullptr;
    TSuperXalObject* GraphicCaracModel = nullptr;

private:
    TSuperXalObject* FAccessorAnimation = nullptr;  // one reference held
};

// ---- camera animation ----
class TEffetDescriptorAnimCamera : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorAnimCamera, TEffetDescriptorTerminal)
public:
    bool CanLaunch() override { return AnimCameraPlayer && AnimCameraRecord; }
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TAnimCameraPlayer* AnimCameraPlayer = nullptr;
    TAnimCameraRecord* AnimCameraRecord = nullptr;
};

// Plays the record on the player, which becomes the camera's mover; ends when it stops playing.
class TNewOrderEffet_AnimCamera : public TOrderPatternWithTimer {
    XAL_CLASS(TNewOrderEffet_AnimCamera, TOrderPatternWithTimer)
public:
    TCalqueTask* GetCalque() override;
    void FirstStep() override;
    void Step() override;
    void OnKill() override;
    TAnimCameraPlayer* _Published_AnimCameraPlayer = nullptr;  // referred to
    TAnimCameraRecord* _Published_AnimCameraRecord = nullptr;  // referred to
};

void AppendInterfaceEffectClasses(std::vector<TXalClassRef>& list);
