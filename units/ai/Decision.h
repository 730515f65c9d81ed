#pragma once
// A unit's decision tree: each node answers whether it can act now (Choose) and acts (Execute);
// containers ask their children in order, conditions guard one child, the leaves test the unit's
// order, what its scanner saw and its surroundings. Each leaf tells the decider how long to wait
// before deciding again.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "world/movement/EnnemyScanner.h"

class IIDecisionOutput;
class TAnimStateMachine;
class TCondition;
class TDecisionDescriptor;
class TFormationList_OneUnitBalise;
class TOrderInterfaceParam;
class TPlancher;
class TUnitBaliseIntelligenceDecideur;
class TUnitBaliseWarrior;
class TWayPathHandler;
class TunitBalise;

// What every decision of one unit's tree shares; none of it is owned by the decisions.
struct TDecisionSetup {
    TunitBalise* Unit = nullptr;
    TAnimStateMachine* Machine = nullptr;
    TWayPathHandler* Handler = nullptr;
    TFacadeEnnemyScanner* Facade = nullptr;
    IIDecisionOutput* Output = nullptr;
    TUnitBaliseIntelligenceDecideur* Decider = nullptr;
};

// How a saved decision state names a unit it holds (a target), and finds it again; either may
// be empty: such units are then not said, and not found.
struct TDecisionUnitNames {
    std::function<std::string(TunitBalise*)> Name;
    std::function<TunitBalise*(const std::string&)> Find;
};

class TDecision : public TSuperXalObject {
    XAL_CLASS(TDecision, TSuperXalObject)
public:
    virtual void Create(TDecisionDescriptor* descriptor, const TDecisionSetup& setup);
    virtual bool IsPossible() { return false; }
    // `same`: this decision was the one executed last time.
    virtual void Execute(bool same) { (void)same; }
    virtual TDecision* Choose() { return IsPossible() ? this : nullptr; }
    virtual std::string GetDebugName() { return ClassName(); }
    // What the decision keeps between its runs, as a save keeps it (empty: nothing), and given
    // back from such a text.
    // A state's text holds no blank.
    virtual std::string SaveState(const TDecisionUnitNames& names) const {
        (void)names;
        return {};
    }
    virtual void RestoreState(const std::string& state, const TDecisionUnitNames& names) {
        (void)state;
        (void)names;
    }
    TDecisionDescriptor* GetDescriptor() const { return FDescriptor; }

protected:
    TDecisionDescriptor* FDescriptor = nullptr;
    TDecisionSetup FSetup;
};

class TDecisionKardun : public TDecision {
    XAL_CLASS(TDecisionKardun, TDecision)
public:
    TunitBalise* GetUnitBalise() const { return FSetup.Unit; }
    TUnitBaliseWarrior* GetWarrior() const;
    TOrderInterfaceParam* GetOrderInterfaceParam() const;
    // The machine and the facade the unit has now, when the build had none yet.
    TAnimStateMachine* GetAnimStateMachine() const;
    IIDecisionOutput* GetOutput() const { return FSetup.Output; }
    TWayPathHandler* GetWayPathHandler() const { return FSetup.Handler; }
    TFacadeEnnemyScanner* GetFacade() const;
    // Only a variable decider hears it.
    void SetNextDecisionDelay(double seconds);

protected:
    static double GameTime();
    TD3DVector UnitPosition() const;
    TPlancher* UnitFloor() const;
    // Exact horizontal distance from the unit.
    float DistanceTo(const TD3DVector& p) const;
    void RequestRepath();
    void FollowFormation();
    // The order's targets when it is a use order with at least one.
    TFormationList* UseTargets() const;
};

class TDecisionContainer : public TDecisionKardun {
    XAL_CLASS(TDecisionContainer, TDecisionKardun)
public:
    void ReleaseResources() override;
    // Owned from here on; nil is skipped.
    void AddChild(TDecision* child);
    const std::vector<TDecision*>& GetChildren() const { return FChildren; }

protected:
    std::vector<TDecision*> FChildren;
};

class TDecisionPriorite : public TDecisionContainer {
    XAL_CLASS(TDecisionPriorite, TDecisionContainer)
public:
    TDecision* Choose() override;
};

class TDecisionCondition : public TDecisionKardun {
    XAL_CLASS(TDecisionCondition, TDecisionKardun)
public:
    void ReleaseResources() override;
    TDecision* Choose() override;
    virtual bool EvaluateCondition();
    // Owned.
    void SetChild(TDecision* child);
    TDecision* GetChild() const { return FChild; }

private:
    TDecision* FChild = nullptr;
};

// ---- the range decisions: shoot at, or go toward, a target of one of the scanner's lists ----

class TDecisionAvecPorteeDeTir : public TDecisionKardun {
    XAL_CLASS(TDecisionAvecPorteeDeTir, TDecisionKardun)
public:
    void Create(TDecisionDescriptor* descriptor, const TDecisionSetup& setup) override;
    void ReleaseResources() override;
    bool IsPossible() override;
    std::string GetDebugName() override;
    virtual TFacadeEnnemyScanner::TListe GetListe() const { return TFacadeEnnemyScanner::CiblesAPortee; }

    bool IsInRange(TunitBalise* candidate) const;
    bool Qualifies(TunitBalise* candidate) const;
    TunitBalise* SelectTarget();
    TunitBalise* SelectNearestOtherTarget();
    TunitBalise* ChooseTarget();
    TunitBalise* GetCurrentTarget() const;
    TunitBalise* GetChosenTarget() const { return FChosen; }
    // The target held and when it was taken: "name@time" (an empty name: none held).
    std::string SaveState(const TDecisionUnitNames& names) const override;
    void RestoreState(const std::string& state, const TDecisionUnitNames& names) override;

protected:
    // What a range test needs of the shooter: the same for every candidate of one choice.
    struct TShooter {
        TD3DVector Eye{};
        float Range = 0;
        bool HorsDePortee = false;
    };
    TShooter Shooter() const;
    static bool IsInRange(const TShooter& shooter, TunitBalise* candidate);
    void HoldTarget(TunitBalise* target);
    float PorteeTir() const;
    TFormationList* FCandidates = nullptr;  // the facade's, for the current choice
    double FLastSwitch = -1000;
    TFormationList_OneUnitBalise* FCurrent = nullptr;  // owned list, weak on its unit
    TunitBalise* FChosen = nullptr;                    // for the Execute that follows the choice
};

class TDecisionTir : public TDecisionAvecPorteeDeTir {
    XAL_CLASS(TDecisionTir, TDecisionAvecPorteeDeTir)
public:
    void Execute(bool same) override;
};

class TDecisionApproche : public TDecisionAvecPorteeDeTir {
    XAL_CLASS(TDecisionApproche, TDecisionAvecPorteeDeTir)
public:
    void Execute(bool same) override;
};

#define XAL_AI_RANGE_DECISIONS(X)            \
    X(CiblePrioritaireEnVisionDirecte, CiblesAPortee)       \
    X(CiblePrioritaireEnVisionIndirecte, CiblesHorsPortee)  \
    X(CiblePreferentielleEnVisionDirecte, PreferentielleAPortee) \
    X(CiblePreferentielleEnVisionIndirecte, PreferentielleVue)   \
    X(CibleMoyenneEnVisionDirecte, MoyenneAPortee)          \
    X(CibleMoyenneEnVisionIndirecte, MoyenneVue)            \
    X(CibleAEviterEnVisionDirecte, AEviterAPortee)          \
    X(CibleAEviterEnVisionIndirecte, AEviterVue)

#define XAL_AI_RANGE_DECISION_CLASSES(Suffix, List)                                                        \
    class TDecisionTir##Suffix : public TDecisionTir {                                                      \
        XAL_CLASS(TDecisionTir##Suffix, TDecisionTir)                                                       \
    public:                                                                                                 \
        TFacadeEnnemyScanner::TListe GetListe() const override { return TFacadeEnnemyScanner::List; }      \
    };                                                                                                      \
    class TDecisionApproche##Suffix : public TDecisionApproche {                                            \
        XAL_CLASS(TDecisionApproche##Suffix, TDecisionApproche)                                             \
    public:                                                                                                 \
        TFacadeEnnemyScanner::TListe GetListe() const override { return TFacadeEnnemyScanner::List; }      \
    };
XAL_AI_RANGE_DECISIONS(XAL_AI_RANGE_DECISION_CLASSES)
#undef XAL_AI_RANGE_DECISION_CLASSES

// ---- the leaves ----

// Follows the order's point; waits 0.3, 0.6, 0.9, then 1.0 s while it repeats.
class TDecisionMove : public TDecisionKardun {
    XAL_CLASS(TDecisionMove, TDecisionKardun)
public:
    bool IsPossible() override;
    void Execute(bool same) override;
    std::string SaveState(const TDecisionUnitNames& names) const override {
        (void)names;
        return std::to_string(FCounter);
    }
    void RestoreState(const std::string& state, const TDecisionUnitNames& names) override;

protected:
    int32_t FCounter = 6;
};

class TDecisionMoveAndAttack : public TDecisionMove {
    XAL_CLASS(TDecisionMoveAndAttack, TDecisionMove)
public:
    bool IsPossible() override;
};

class TDecisionMoveAndAttackAlwaysTrue : public TDecisionMove {
    XAL_CLASS(TDecisionMoveAndAttackAlwaysTrue, TDecisionMove)
public:
    bool IsPossible() override { return true; }
};

// The use decisions hold their target weakly.
class TDecisionWithUseTarget : public TDecisionKardun {
    XAL_CLASS(TDecisionWithUseTarget, TDecisionKardun)
public:
    void Create(TDecisionDescriptor* descriptor, const TDecisionSetup& setup) override;
    void ReleaseResources() override;
    std::string GetDebugName() override;

protected:
    // The nearest target of a use order that both machines allow; nil otherwise.
    TunitBalise* UsableTarget() const;
    // Where the target's machine wants the unit.
    TD3DVector UsePosition(TunitBalise* target) const;
    // RequestUtilise unless that target is already held and `same`.
    void UseTarget(TunitBalise* target, bool same);
    TunitBalise* Held() const;
    TFormationList_OneUnitBalise* FHeld = nullptr;
    TunitBalise* FChosen = nullptr;
};

class TDecisionUtilise : public TDecisionWithUseTarget {
    XAL_CLASS(TDecisionUtilise, TDecisionWithUseTarget)
public:
    bool IsPossible() override;
    void Execute(bool same) override;
};

class TDecisionApprochePourUtilisation : public TDecisionWithUseTarget {
    XAL_CLASS(TDecisionApprochePourUtilisation, TDecisionWithUseTarget)
public:
    bool IsPossible() override;
    void Execute(bool same) override;

private:
    TD3DVector FLastPosition{};
    TD3DVector FGoal{};
    double FLastRepath = -1000;
};

class TDecisionEtreUtilise : public TDecisionWithUseTarget {
    XAL_CLASS(TDecisionEtreUtilise, TDecisionWithUseTarget)
public:
    bool IsPossible() override;
    void Execute(bool same) override;
};

class TDecisionAttentePourEtreUtilise : public TDecisionKardun {
    XAL_CLASS(TDecisionAttentePourEtreUtilise, TDecisionKardun)
public:
    bool IsPossible() override;
    void Execute(bool same) override;
    std::string GetDebugName() override;
};

class TDecisionAction : public TDecisionKardun {
    XAL_CLASS(TDecisionAction, TDecisionKardun)
public:
    bool IsPossible() override;
    void Execute(bool same) override;

private:
    TSuperXalObject* FStarted = nullptr;  // the action the last call started (referred to)
};

class TDecisionRejoindreCampQuiDomineLaZone : public TDecisionKardun {
    XAL_CLASS(TDecisionRejoindreCampQuiDomineLaZone, TDecisionKardun)
public:
    bool IsPossible() override;
    void Execute(bool same) override;

private:
    TCamp* FCamp = nullptr;
};

class TDecisionDoNothing : public TDecisionKardun {
    XAL_CLASS(TDecisionDoNothing, TDecisionKardun)
public:
    bool IsPossible() override;
    void Execute(bool same) override;
};

class TDecisionFuitMenace : public TDecisionKardun {
    XAL_CLASS(TDecisionFuitMenace, TDecisionKardun)
public:
    bool IsPossible() override;
    void Execute(bool same) override;
    bool IsFleeing() const { return FFuite; }

private:
    bool FFuite = false;
};

class TDecisionApprocheBruitSuspect : public TDecisionKardun {
    XAL_CLASS(TDecisionApprocheBruitSuspect, TDecisionKardun)
public:
    bool IsPossible() override;
    void Execute(bool same) override;

private:
    int32_t FCellX = 0, FCellY = 0;
};

class TDecisionSeDeplacerVersEmplacementLibre : public TDecisionKardun {
    XAL_CLASS(TDecisionSeDeplacerVersEmplacementLibre, TDecisionKardun)
public:
    void Execute(bool same) override;
};

class TDecisionConditionAction : public TDecisionKardun {
    XAL_CLASS(TDecisionConditionAction, TDecisionKardun)
public:
    bool IsPossible() override;
    void Execute(bool same) override;
};

// Carried units come out of a warp once whole (no fight rules, or all their hit points): the
// first such unit is asked to be let out. A carrier lets its units out one passage at a time and
// each leaving ends the request, so a unit other than the one asked last is asked too, not only
// when the decision is new: a transport under fire empties itself.
class TDecisionUtiliseUnitInWarp : public TDecisionWithUseTarget {
    XAL_CLASS(TDecisionUtiliseUnitInWarp, TDecisionWithUseTarget)
public:
    bool IsPossible() override;
    void Execute(bool same) override;
    std::string GetDebugName() override { return ClassName(); }
    TunitBalise* GetChosen() const { return FChosen; }
};

class TDecisionHoldPosition : public TDecisionKardun {
    XAL_CLASS(TDecisionHoldPosition, TDecisionKardun)
public:
    bool IsPossible() override;
    void Execute(bool same) override;
};

class TDecisionArretDeJeu : public TDecisionKardun {
    XAL_CLASS(TDecisionArretDeJeu, TDecisionKardun)
public:
    bool IsPossible() override;
    void Execute(bool same) override;
};

class TDecisionSePlacerPuisAtterrir : public TDecisionKardun {
    XAL_CLASS(TDecisionSePlacerPuisAtterrir, TDecisionKardun)
public:
    // Within this horizontal distance of its spot the unit has landed: the spot is a cell
    // centre the unit's own movement may not reach to the unit.
    static constexpr float kLandingTolerance = 3.0f;
    void Create(TDecisionDescriptor* descriptor, const TDecisionSetup& setup) override;
    void ReleaseResources() override;
    bool IsPossible() override;
    void Execute(bool same) override;
    bool IsLanded() const { return FLanded; }
    const TD3DVector& GetSpot() const { return FSpot; }

private:
    bool SpotLost() const;
    TD3DVector FSpot{};
    TSuperXalObject* FSpotFloor = nullptr;  // a one-object list: the floor's death clears it
    bool FLanded = false;
};

class TDecisionEnchantement : public TDecisionKardun {
    XAL_CLASS(TDecisionEnchantement, TDecisionKardun)
public:
    bool IsPossible() override { return true; }
    void Execute(bool same) override;
};

class TDecisionMovePourDebarquement : public TDecisionKardun {
    XAL_CLASS(TDecisionMovePourDebarquement, TDecisionKardun)
public:
    static constexpr float kArrivalDistance = 3.0f;
    bool IsPossible() override;
    void Execute(bool same) override;

private:
    double FArrivedTime = 0;
};
