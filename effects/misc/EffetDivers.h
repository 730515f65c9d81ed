#pragma once
// The small building blocks of effect scripts: waits (for ever, a time, one turn, until a unit
// stands still), a push along the heading, the launch parameter's trigger, repeats one after
// the other or all at once, a camp change, an animation action, a name in the database, a
// camp's nationality and the player's selection groups.

#include <string>
#include <vector>

#include "effects/descriptors/EffetDescriptor.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/math/D3DVector.h"

class TCamp;
class TNationalite;
class TXalValueAccesseur;
class TMobilePosition;
class IIEffetParam_Triger;
class TFormationList;

// ---- waits ----

class TWaitForEver : public TEffetDescriptorTerminal {
    XAL_CLASS(TWaitForEver, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};

class TWaitPrecis : public TEffetDescriptorTerminal {
    XAL_CLASS(TWaitPrecis, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void XalLoaded() override;

    float DureeEnSecondes = 0;
    float DureeEnSecondesRandomFactor = 0;
    bool _NegativeValueIsZero = false;
    int32_t DureeEnTour = 0;
};

class TWaitUntilMobilePositionImmobile : public TEffetDescriptorTerminal {
    XAL_CLASS(TWaitUntilMobilePositionImmobile, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    int32_t NbTourSurete = 0;
};

// Ends once the unit has stood at the same place for NbTourSurete + 1 turns in a row.
class TOrder_NewEffet_WaitUntil_MobilePositionImmobile : public TOrderPatternWithTimerWithNumeroCalque {
    XAL_CLASS(TOrder_NewEffet_WaitUntil_MobilePositionImmobile, TOrderPatternWithTimerWithNumeroCalque)
public:
    static TOrder_NewEffet_WaitUntil_MobilePositionImmobile* Create(TContainerOrder* pere, int32_t nbTourSurete,
                                                                   int32_t numero);
    void FirstStep() override;
    void Step() override;

    TMobilePosition* _Published_MobilePosition = nullptr;  // referred to
    int32_t _Published_NbTourSurete = 0;
    int32_t _Published_NbTourImmobile = 0;
    TD3DVector _Published_LastPosition;
};

// ---- a push along the heading ----

class TDeplaceMobilePositionVersOrientation : public TEffetDescriptorTerminal {
    XAL_CLASS(TDeplaceMobilePositionVersOrientation, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    // Its own checks only: a weight of 0 stays 0.
    void XalLoaded() override;

    float DureeEnSecondes = 0;
    float Vitesse = 0;
    float Distance = 0;
};

class TOrder_NewEffet_DeplaceMobilePositionVersOrientation : public TOrder_NewEffet_WithTimer {
    XAL_CLASS(TOrder_NewEffet_DeplaceMobilePositionVersOrientation, TOrder_NewEffet_WithTimer)
public:
    static TOrder_NewEffet_DeplaceMobilePositionVersOrientation* CreateWithVitesse(TContainerOrder* pere, float vitesse,
                                                                                 float duree, int32_t numero);
    static TOrder_NewEffet_DeplaceMobilePositionVersOrientation* CreateWithDistance(TContainerOrder* pere,
                                                                                  float distance, float duree,
                                                                                  int32_t numero);
    void FirstStep() override;
    void ApplyAvancement(float avancement) override;
    // The rest of the theoretical distance, so the whole push is exact whatever the turns were.
    void ApplyFinal() override;

    float _Published_Vitesse = 0;
    TMobilePosition* _Published_MobilePosition = nullptr;  // referred to
    float _Published_DistanceDejaParcouru = 0;
    float _Published_DistanceTheorique = 0;

private:
    void MoveBy(float d);
    double FLastClock = 0;
    bool FHasLastClock = false;
};

// ---- the launch parameter's trigger ----

class TTriger_Declenchor : public TEffetDescriptorTerminal {
    XAL_CLASS(TTriger_Declenchor, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};

class TOrder_TrigerDeclenchor : public TContainerOrder {
    XAL_CLASS(TOrder_TrigerDeclenchor, TContainerOrder)
public:
    static TOrder_TrigerDeclenchor* Create(TContainerOrder* pere, IIEffetParam_Triger* triger);
    // Triggers, then finishes unless the trigger killed the order.
    void Start() override;
    void Resume() override { Start(); }
    IIEffetParam_Triger* GetTriger() const { return FTriger; }

private:
    IIEffetParam_Triger* FTriger = nullptr;  // the launch parameter's, not owned
};

// ---- repeats ----

class TEffetRepeat_Super : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetRepeat_Super, TEffetDescriptorTerminal)
public:
    void XalLoaded() override;
    void EnumerateRessources(TNewList* list) override;
    bool IsInfini() const { return FInfini != 0; }

    int32_t NbFois = 0;
    TXalValueAccesseur* NbFoisAccesseur = nullptr;
    TEffetDescriptor* Effet = nullptr;
    int32_t RandomNbFois = 0;

protected:
    uint8_t FInfini = 0;
};

class TEffetRepeatSequentiel : public TEffetRepeat_Super {
    XAL_CLASS(TEffetRepeatSequentiel, TEffetRepeat_Super)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};

class TEffetRepeatSimultane : public TEffetRepeat_Super {
    XAL_CLASS(TEffetRepeatSimultane, TEffetRepeat_Super)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void XalLoaded() override;
    // Loaded and not used.
    float DureePauseIntermediaire = 0;
    float RandomFactorDureePause = 0;
};

class TOrder_Repeat_Super : public TContainerOrder {
    XAL_CLASS(TOrder_Repeat_Super, TContainerOrder)
public:
    // After 11 launches in one turn, the next one waits a turn.
    static constexpr int32_t kMaxLaunchesPerTurn = 10;
    // Instances one simultaneous repeat launches at most, whatever its data asks (as the
    // particle launcher caps its particles a turn).
    static constexpr int32_t kMaxSimultaneousInstances = 10000;

    // One more instance of the repeated effect, under this order.
    void RunOnce();

    int32_t _Published_LaunchesThisTurn = 0;
    int32_t _Published_LaunchTurn = -1;
    TEffetDescriptor* _Published_EffetDescriptor = nullptr;
    TSuperXalObject* _Published_Param = nullptr;
    TEffetContextParam* _Published_EffetContextParam = nullptr;
    TEffetRepeat_Super* _Published_EffetRepeat = nullptr;
    int32_t _Published_NbFois = 0;

protected:
    void Init(TEffetRepeat_Super* repeat, TSuperXalObject* param, TEffetDescriptor* effet,
              TEffetContextParam* context);
};

class TOrder_RepeatSequentiel : public TOrder_Repeat_Super {
    XAL_CLASS(TOrder_RepeatSequentiel, TOrder_Repeat_Super)
public:
    static TOrder_RepeatSequentiel* Create(TContainerOrder* pere, bool infini, TEffetRepeat_Super* repeat,
                                           TSuperXalObject* param, TEffetDescriptor* effet,
                                           TEffetContextParam* context);
    // Without an instance to run there is nothing to wait for.
    void Start() override;
    void OnFilsFinished(TContainerOrder* fils) override;

    bool _Published_Infini = false;
};

class TOrder_RepeatSimultane : public TOrder_Repeat_Super {
    XAL_CLASS(TOrder_RepeatSimultane, TOrder_Repeat_Super)
public:
    static TOrder_RepeatSimultane* Create(TContainerOrder* pere, TEffetRepeat_Super* repeat, TSuperXalObject* param,
                                          TEffetDescriptor* effet, TEffetContextParam* context);
    void Start() override { StartAllOrFinish(); }
    void Resume() override { ResumeAllOrFinish(); }
    void OnFilsFinished(TContainerOrder* fils) override { OnFilsFinishedParallel(fils); }
};

// ---- camp, animation, name, nationality ----

class TEffetRejoindreCamp : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetRejoindreCamp, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    TCamp* Camp = nullptr;
};

class TOrder_NewEffet_RejoindreCamp : public TContainerOrder {
    XAL_CLASS(TOrder_NewEffet_RejoindreCamp, TContainerOrder)
public:
    static TOrder_NewEffet_RejoindreCamp* Create(TContainerOrder* pere, TCamp* camp, TEffetContextParam* context);
    // A network copy's camp is changed by the host's word only (a received change from the
    // host, on any unit here); launched here for a copy, nothing changes.
    void Start() override;
    void Resume() override { Start(); }
    TCamp* _Published_Camp = nullptr;
    TEffetContextParam* _Published_EffetContextParam = nullptr;
};

// Hands an animation action to the unit's animation state requestor.
class TOrder_NewEffet_Enchantement : public TContainerOrder {
    XAL_CLASS(TOrder_NewEffet_Enchantement, TContainerOrder)
public:
    static TOrder_NewEffet_Enchantement* Create(TContainerOrder* pere, TSuperXalObject* action);
    void Start() override;
    void Resume() override { Start(); }
    TSuperXalObject* _Published_AnimAction = nullptr;  // referred to
};

class TEffetAddInDatabaseWithName : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetAddInDatabaseWithName, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    std::string DBName;
};

class TOrderNewEffet_AddInDatabaseWithName : public TContainerOrder {
    XAL_CLASS(TOrderNewEffet_AddInDatabaseWithName, TContainerOrder)
public:
    static TOrderNewEffet_AddInDatabaseWithName* Create(TContainerOrder* pere, TEffetAddInDatabaseWithName* d);
    // The unit drops any earlier name and takes DBName.
    void Start() override;
    void Resume() override { Start(); }
    TEffetAddInDatabaseWithName* _Published_Descriptor = nullptr;
};

class TEffetActionSetNationalite : public TEffetAction {
    XAL_CLASS(TEffetActionSetNationalite, TEffetAction)
public:
    void Execute(TunitBalise* unit, TEffetContextParam* context) override;
    void XalLoaded() override;
    TCamp* Camp = nullptr;
    TNationalite* Nationalite = nullptr;
};

// ---- the player's selections ----

class TEffetCreateGroupSelection : public TEffetDescriptorAvecCibleParam {
    XAL_CLASS(TEffetCreateGroupSelection, TEffetDescriptorAvecCibleParam)
public:
    TXalClassRef CibleParamOrderClass() const override;
    int32_t GroupNumber = 0;
};

class TEffetCreateCurrentSelection : public TEffetDescriptorAvecCibleParam {
    XAL_CLASS(TEffetCreateCurrentSelection, TEffetDescriptorAvecCibleParam)
public:
    TXalClassRef CibleParamOrderClass() const override;
};

// Both hand the selected units to the selection handler, the last selected added first.
class TOrderNewEffet_CreateGroupSelection : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_CreateGroupSelection, TOrderNewEffet_WithCibleParam)
public:
    void Act() override;
};

class TOrderNewEffet_CreateCurrentSelection : public TOrderNewEffet_WithCibleParam {
    XAL_CLASS(TOrderNewEffet_CreateCurrentSelection, TOrderNewEffet_WithCibleParam)
public:
    void Act() override;
};

void AppendMiscEffectClasses(std::vector<TXalClassRef>& list);
