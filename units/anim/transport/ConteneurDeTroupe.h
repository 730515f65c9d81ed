#pragma once
// Units that carry others. A carried unit sits in the carrier's warp, without floor and with its
// brain lobotomised; units get in and out through a passage: the carrier comes to rest, plays its
// entry animation, and a passage order lets the waiting units in or out one at a time, each
// passage playing the carrier's get-in or get-out effect. The troop container is the shared part
// (transports and drop zones hold one); the walking transport is built on the walker.
//
// For the unit factory: TransportMachineForCarac builds the walking transport from graphic
// characteristics of class TGraphicCarac3DTransportWalker (nil for any other class).

#include <cstdint>

#include "effects/lifts/OrderPassage.h"
#include "units/anim/machines/WalkerMachines.h"

class TAnimStateRequest;
class TEntreeDescriptor;
class TFormationList;
class TGraphicCarac;
class TOrderCerveau;
class TPassage;
class TWarp;

// What conditions of the AI and of effects ask of a carrier.
class IIConteneurDeTroupe : public virtual IIXalUnknown {
public:
    // Units inside and units entering fill the capacity.
    virtual bool IsPlein() = 0;
    // No unit inside and none entering.
    virtual bool IsVide() = 0;
};

class TConteneurDeTroupe;

// A machine that holds a troop container (nil once its unit died and the container went).
class IIWithConteneurDeTroupe : public virtual IIXalUnknown {
public:
    virtual TConteneurDeTroupe* GetConteneurDeTroupe() = 0;
};

class TConteneurDeTroupe : public TSuperXalObject, public IIConteneurDeTroupe, public IIOnStartForUnit {
    XAL_CLASS(TConteneurDeTroupe, TSuperXalObject)
public:
    // For the machine's unit: its warp, its passage (from a TPassageDescriptor, none otherwise)
    // and its own brain order, where the passage order runs.
    static TConteneurDeTroupe* Create(TAnimStateMachine* machine, int32_t capacity, TSuperXalObject* passageDescriptor);
    // The entering units leave (a local one dies), the brain order stops and dies, the warp (whose
    // units leave the same way), the entering list and the passage are freed.
    void ReleaseResources() override;

    bool IsPlein() override;
    bool IsVide() override;
    // The passage order let the unit in: it counts as entering until its entry ends.
    void OnStartForUnit(TunitBalise* unit) override;
    // The unit's entry (or exit) is over: it stops entering and the use requests between it and
    // the carrier are cancelled both ways.
    void RemoveUnit(TunitBalise* unit);
    // Each unit of that list leaves the container onto the carrier's floor: a local unit dies, a
    // mirror stands on the floor again, delobotomised.
    void ReleaseEnteringUnits();
    void ReleaseWarpUnits();

    bool IsEntering(TunitBalise* unit) const;
    TWarp* GetWarp() const { return FWarp; }
    TFormationList* GetEnteringUnits() const { return FEntering; }
    TOrderCerveau* GetOrderCerveau() const { return FOrderCerveau; }
    TPassage* GetPassage() const { return FPassage; }
    TAnimStateMachine* GetMachine() const { return FMachine; }
    int32_t GetCapacity() const { return FCapacity; }
    // The passage order running under the brain order, if any.
    TOrderPassage* GetPassageOrder() const;

private:
    TWarp* FWarp = nullptr;                    // owned
    TFormationList* FEntering = nullptr;       // owned
    TOrderCerveau* FOrderCerveau = nullptr;    // owned
    TAnimStateMachine* FMachine = nullptr;
    TPassage* FPassage = nullptr;              // owned
    int32_t FCapacity = 0;
};

// The boarding state: the carrier waits for its units while the passage order lets them through.
// Any new request ends it; its end stops the passage.
class TAnimStateConteneurDeTroupeUtilisation : public TAnimStateLanceEffetWithOnEnd {
    XAL_CLASS(TAnimStateConteneurDeTroupeUtilisation, TAnimStateLanceEffetWithOnEnd)
public:
    void OnNewRequest() override;
    void OnEnd() override;
    // The machine's container (nil once it went).
    TConteneurDeTroupe* GetConteneur() const;
};

// The transports' boarding: the carrier stands still, plays its boarding rest and runs a
// passage order with its entry, its passage and its interval.
class TAnimStateTransportWalkerUtilisation : public TAnimStateConteneurDeTroupeUtilisation {
    XAL_CLASS(TAnimStateTransportWalkerUtilisation, TAnimStateConteneurDeTroupeUtilisation)
public:
    void OnStart() override;
    void OnEnd() override;
};

class TAnimStateTransportVolantUtilisation : public TAnimStateTransportWalkerUtilisation {
    XAL_CLASS(TAnimStateTransportVolantUtilisation, TAnimStateTransportWalkerUtilisation)
};

// The passage order of transports and drop zones: a unit in the warp waits to get out, a unit on
// the carrier's floor (not already entering) waits to get in; each passage plays the passage's
// get-in or get-out effect on the carrier with the unit as the target.
class TOrderTransport : public TOrderPassage {
    XAL_CLASS(TOrderTransport, TOrderPassage)
public:
    static TOrderTransport* CreateForTransport(TContainerOrder* pere, TConteneurDeTroupe* conteneur,
                                               IIPassageMachine* machine, TEntreeDescriptor* entree, float interval);
    // Started from its state's start: the first passage waits for the next turn, so that the
    // machine's state never changes inside that start.
    void FirstStep() override {}
    bool IsWaitingToLeave(TunitBalise* unit) override;
    bool IsWaitingToEnter(TunitBalise* unit) override;
    bool CanEnter(TunitBalise* unit) override { (void)unit; return true; }
    bool CanLeave(TunitBalise* unit) override { (void)unit; return true; }
    void LetIn(TunitBalise* unit) override;
    void LetOut(TunitBalise* unit) override;

    TEntreeDescriptor* GetEntree() const { return FEntree; }
    // Counted for tests and tools: the passage effects launched.
    int32_t GetLaunchCount() const { return FLaunches; }

private:
    void LaunchPassage(TEffetDescriptor* effet, TunitBalise* unit);
    // The developer log tells every passage: who, which way, which carrier.
    void LogPassage(TunitBalise* unit, const char* how) const;

    TEntreeDescriptor* FEntree = nullptr;
    TPassage* FPassage = nullptr;
    TWarp* FWarp = nullptr;
    int32_t FLaunches = 0;
};

// What every transport machine shares: its troop container (freed once, when its unit dies or
// with the machine), its entry and its interval. The warp, the fullness and a unit's end of
// passage are answered through the container, and empty once it went.
class TTransportConteneurHolder : public IIConteneurDeTroupe,
                                  public IIWithConteneurDeTroupe,
                                  public IIWithWarp,
                                  public IIQuitterPassage {
public:
    // Nil and empty once the unit died.
    IIWarp* GetWarp() override;
    bool IsPlein() override;
    bool IsVide() override;
    void QuitterPassage(TunitBalise* unit) override;
    TConteneurDeTroupe* GetConteneurDeTroupe() override { return FConteneur; }

    TEntreeDescriptor* GetEntree() const { return FEntree; }
    float GetIntervalle() const { return FIntervalle; }
    // Units let in whose entry has not ended.
    bool HasEnteringUnits() const;
    bool IsInWarp(TunitBalise* unit) const;

protected:
    void CreateConteneur(TAnimStateMachine* machine, int32_t capacity, float interval,
                         TSuperXalObject* passageDescriptor, TSuperXalObject* entreeDescriptor);
    // The entering units die with the carrier (mirrors are put down), those inside go with the
    // warp. Safe to call again.
    void FreeConteneur();
    // Getting out is always allowed; getting in while there is room.
    bool HasRoomFor(TunitBalise* other);
    // A unit inside is where it is; another goes to the entry point at the carrier. False when
    // the carrier has no entry (the machine's own answer then).
    bool CarriedUnitPosition(TunitBalise* carrier, TunitBalise* unit, TD3DVector& out);
    // The units of a use request; nil for any other request.
    static TFormationList* UtiliseUnitsOf(TAnimStateRequest* request);

    TConteneurDeTroupe* FConteneur = nullptr;  // owned
    TEntreeDescriptor* FEntree = nullptr;
    float FIntervalle = 0;
};

// A foot transport: it walks as a walker, and boards its units at rest.
class TAnimStateMachineTransportWalker : public TAnimStateMachineWalker,
                                         public TTransportConteneurHolder,
                                         public IIPassageMachine {
    XAL_CLASS(TAnimStateMachineTransportWalker, TAnimStateMachineWalker)
public:
    using TAnimStateMachineWalker::Create;
    void CreateTransport(TMobileSonAnimLod3DWithStateMachine* model, int32_t capacity, float interval,
                         TSuperXalObject* passageDescriptor, TSuperXalObject* entreeDescriptor,
                         TEffetDescriptor* reposPourEntree, TEffetDescriptor* onStop, TEffetDescriptor* mouvement,
                         TEffetDescriptor* repos);
    void ReleaseResources() override;

    TAnimState* ChooseState() override;
    bool NeedsStateChange() override { return TAnimStateMachineWalker::NeedsStateChange(); }
    void EndCurrentState() override { TAnimStateMachineWalker::EndCurrentState(); }
    bool CanUtilise(TunitBalise* other) override;
    TD3DVector GetUnitPosition(TunitBalise* unit) override;
    void OnUnitKilled() override;
    TAnimStateMachineContext* SaveContext() override;
    void RestoreContext(TAnimStateMachineContext* context) override;
    TFormationList* GetUtiliseCibleList() override { return UtiliseUnitsOf(CurrentRequest()); }

    TAnimStateTransportWalkerUtilisation* GetUtilisation() const { return FUtilisation; }

protected:
    // The requested use is of a lift: the carrier rides it rather than loading.
    bool IsUtiliseOfAscenseur();

    TAnimStateTransportWalkerUtilisation* FUtilisation = nullptr;
};

// Shared by carriers: a saved unit list becomes the warp's units again, lobotomised (records
// resolving to nothing are skipped).
void RestoreUnitsIntoWarp(TAnimStateMachineContextUnitList* context, TWarp* warp);
// The save records of the entering units, then of the warp's units, into `context`.
void SaveContainerUnits(TConteneurDeTroupe* conteneur, TAnimStateMachineContextUnitList* context);

// The walking transport for characteristics of class TGraphicCarac3DTransportWalker, bound to
// `model`; nil for other characteristics (the flying ones: FlyingTransportMachineForCarac). The
// caller owns it.
TAnimStateMachine* TransportMachineForCarac(TGraphicCarac* carac, TMobileSonAnimLod3DWithStateMachine* model);
