#pragma once
// The order parameter block: every order the player, the AI or an effect gives to units travels
// as one block saying who carries it out, whom it aims at, where (a point on a floor), and what
// kind of order it is. The block mends itself while it lives: when its floor dies or its last
// target goes, it becomes an order that keeps the carriers where they are.

#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "world/units/Camp.h"

class TNewList;
class TPlancher;
class TSaveKardunObject;
class TUnitID;
class TOrderInterfaceParam;

// What the block asks of the units' own subsystem, with defaults for units that say nothing.
class IIOrderInterfaceParamServices {
public:
    virtual ~IIOrderInterfaceParamServices() = default;
    // The unit's footprint in a formation (1 by default).
    virtual int32_t GetEncombrementEnFormation(TunitBalise* unit) { (void)unit; return 1; }
    // The block the unit currently follows (nil by default).
    virtual TOrderInterfaceParam* GetCurrentOrderParam(TunitBalise* unit) { (void)unit; return nullptr; }
    // A unit that can replace a dead target: a detectable, woundable warrior (none by default).
    virtual bool CanSucceedTarget(TunitBalise* unit) { (void)unit; return false; }
    // A game is being saved: targets are written as save records, not identifiers.
    virtual bool IsSavingGame() { return false; }
};
// The services in force (the installed ones, else the defaults).
IIOrderInterfaceParamServices& OrderInterfaceParamServices();

// The network form of a floor: the carrier unit's identifier and the floor's name.
class TPlancherInfo : public TSuperXalObject {
    XAL_CLASS(TPlancherInfo, TSuperXalObject)
public:
    void ReleaseResources() override;
    TUnitID* PorteurId = nullptr;  // owned
    std::string NomPlancher;
};

// The save form of a floor: the carrier's save record and the floor's name.
class TNWSaveKardunPlancher : public TSuperXalObject {
    XAL_CLASS(TNWSaveKardunPlancher, TSuperXalObject)
public:
    // The carrier's floor of that name; the world's floor for "_GameWorld_" without carrier.
    TPlancher* Resolve() const;
    TSaveKardunObject* PorteurPlancher = nullptr;  // referred to
    std::string NomPlancher;
};

// The targets: a target that leaves tells the block.
class TFormationList_ForOrderInterfaceParam : public TFormationList {
    XAL_CLASS(TFormationList_ForOrderInterfaceParam, TFormationList)
public:
    static TFormationList_ForOrderInterfaceParam* CreateForParam(TOrderInterfaceParam* owner);
    void OnRemove(TKillableXalObject* member) override;
    TOrderInterfaceParam* Owner = nullptr;
};

// The picked floor: its death tells the block.
class TKillableList_OneKillableXalObject_ForOrderInterfaceParam : public TKillableList_OneKillableXalObject {
    XAL_CLASS(TKillableList_OneKillableXalObject_ForOrderInterfaceParam, TKillableList_OneKillableXalObject)
public:
    static TKillableList_OneKillableXalObject_ForOrderInterfaceParam* CreateForParam(TOrderInterfaceParam* owner);
    void OnRemove(TKillableXalObject* member) override;
    TOrderInterfaceParam* Owner = nullptr;
};

class TOrderInterfaceParam : public TSuperXalObject {
    XAL_CLASS(TOrderInterfaceParam, TSuperXalObject)
public:
    enum TTypeOrdre : int32_t {
        MoveAndAttack = 0,
        Move = 1,
        Utilise = 2,
        AttackUnit = 3,
        AttackPosition = 4,
        Action = 5,
        HoldPosition = 6,
    };
    // The name the world's own floor goes by in the floor's save and network forms.
    static constexpr const char* kGameWorldFloorName = "_GameWorld_";

    void AfterConstruction() override;
    void ReleaseResources() override;
    // Turns the saved carriers, targets and floor back into live references; when one of them is
    // not built yet (a saved game's block, read before its units), waits for
    // ResolveSavedReferences.
    void XalLoaded() override;
    // The saved references turned into live ones, once; nothing when there are none left.
    void ResolveSavedReferences();

    // ---- constructors ----
    static TOrderInterfaceParam* CreateMoveAndAttackForUnit(TunitBalise* unit, bool relatif, bool rebuild, bool addAtEnd,
                                                           TPlancher* floor, const TD3DVector& point);
    static TOrderInterfaceParam* CreateMoveAndAttack(TFormationList* units, bool relatif, bool rebuild, bool addAtEnd,
                                                    TPlancher* floor, const TD3DVector& point);
    static TOrderInterfaceParam* CreateToPointForUnit(TunitBalise* unit, bool relatif, bool rebuild, bool addAtEnd,
                                                     TPlancher* floor, const TD3DVector& point);
    static TOrderInterfaceParam* CreateToPoint(TFormationList* units, bool relatif, bool rebuild, bool addAtEnd,
                                              TPlancher* floor, const TD3DVector& point);
    static TOrderInterfaceParam* CreateUtilise(TFormationList* carriers, bool addAtEnd, TFormationList* targets);
    static TOrderInterfaceParam* CreateUtiliseAt(TFormationList* carriers, bool addAtEnd, TFormationList* targets,
                                                TPlancher* floor, const TD3DVector& point);
    static TOrderInterfaceParam* CreateAttackUnit(TFormationList* carriers, bool addAtEnd, TFormationList* targets);
    static TOrderInterfaceParam* CreateAttackPosition(TFormationList* carriers, bool addAtEnd, TPlancher* floor,
                                                     const TD3DVector& point);
    static TOrderInterfaceParam* CreateAction(TFormationList* carriers, bool addAtEnd, TSuperXalObject* action);
    static TOrderInterfaceParam* CreateHoldPosition(TFormationList* carriers, bool addAtEnd);

    // ---- kinds ----
    void SetMoveAndAttack(const TD3DVector& point, TPlancher* floor);
    void SetMove(const TD3DVector& point, TPlancher* floor);
    void SetUtilise();
    void SetAttackUnit();
    // The point is clamped into the floor, not snapped.
    void SetAttackPosition(const TD3DVector& point, TPlancher* floor);
    void SetAction(TSuperXalObject* action);
    void SetHoldPosition();

    bool IsMoveAndAttack() const { return FTypeOrdre == MoveAndAttack; }
    bool IsMove() const { return FTypeOrdre == Move; }
    bool IsUtilise() const { return FTypeOrdre == Utilise; }
    bool IsAttackUnit() const { return FTypeOrdre == AttackUnit; }
    bool IsAttackPosition() const { return FTypeOrdre == AttackPosition; }
    bool IsAction() const { return FTypeOrdre == Action; }
    bool IsHoldPosition() const { return FTypeOrdre == HoldPosition; }

    // ---- queries ----
    TPlancher* GetPlancherPicked() const;
    const TD3DVector& GetPointPicked() const { return FPoint; }
    int32_t GetCarrierFootprint() const;
    // Action: same kind and action; else same kind, same floor and points nearer than a tenth
    // of a case (fast horizontal distance). Targets are not compared.
    bool IsSameOrder(const TOrderInterfaceParam* other) const;
    std::string GetDescription() const;
    std::string DescribeDistance() const;
    // For the developer's unit debugging: the description, the carriers' count and the first
    // target's name.
    std::string GetDebugText() const;
    TunitBalise* GetFirstCarrier() const;
    TunitBalise* GetFirstTarget() const;
    TFormationList* GetCarriers() const { return FCarriers; }
    TFormationList* GetTargets() const { return FTargets; }

    // ---- editing ----
    void AddCarrier(TunitBalise* unit);
    void AddCarriers(TFormationList* units);
    void AddTargets(TFormationList* units);
    // The carriers become the list's units (no removal hooks), then the point settles.
    void ReplaceCarriers(TFormationList* units);
    void SetPlancherPicked(TPlancher* floor);
    // Without a floor nothing changes; with one the point is clamped into it.
    void SetPointPicked(const TD3DVector& point);
    void TakeFirstCarrierPosition();
    void TakeFirstTargetPosition();
    // The formation controller's current formation (unchanged without a controller).
    void TakeCurrentFormation();
    void ConvertToMoveAndAttack();
    // Run on a unit's previous block when it adopts `next`: the carriers leave the use orders of
    // this block's targets, unless `next` uses that target too.
    void DetachTargetsFromCarriers(TOrderInterfaceParam* next);

    // ---- copies ----
    TSuperXalObject* Clone(TXalClassRef cls = nullptr) const override;
    TOrderInterfaceParam* CloneForUnit(TunitBalise* unit) const;

    // ---- self-repair (the lists' hooks) ----
    void OnPlancherPickedKilled();
    void OnTargetRemoved(TunitBalise* unit);
    // A detectable, woundable unit of the camp standing exactly on the point's X and Y.
    TunitBalise* FindSuccessorTarget(const TD3DVector& point, TCamp* camp) const;

    // ---- save and network forms ----
    TNewList* GetPublishedCarriers() const;
    void SetPublishedCarriers(TNewList* list);
    TNewList* GetPublishedTargets() const;
    void SetPublishedTargets(TNewList* list);
    TPlancherInfo* GetPublishedPlancherInfo() const;
    void SetPublishedPlancherInfo(TPlancherInfo* info);
    TNWSaveKardunPlancher* GetPublishedPlancherNW() const;
    void SetPublishedPlancherNW(TNWSaveKardunPlancher* record);
    // The point is saved as the extra property "_Published_PointPicked".
    static void RegisterQDLTypeInfo(TXalClassRef self);

    bool _Published_AddAtEnd = false;
    bool _Published_ReconstruitLesCohortes = false;
    bool _Published_MouvementRelatif = false;
    TSuperXalObject* _Published_AnimAction = nullptr;  // referred to
    int32_t _Published_Formation = 0;
    int32_t GetTypeOrdre() const { return FTypeOrdre; }
    void SetTypeOrdre(int32_t t) { FTypeOrdre = t; }

private:
    static TOrderInterfaceParam* NewWithCarriers(TFormationList* units, bool relatif, bool rebuild, bool addAtEnd);
    // The settling of a move-like point: the first carrier's place without a floor, clamped
    // into the floor, snapped to the path cell for the first carrier's footprint.
    void PlacePoint();
    // The unit's point and floor (the world's floor when it stands on none).
    static void UnitPlace(TunitBalise* unit, TD3DVector& point, TPlancher*& floor);
    void ClampPointIntoFloor();
    void ResolveCarriers();
    void ResolveTargets();
    void ResolvePlancherPicked();
    static TunitBalise* ResolveUnit(TSuperXalObject* item);

    TFormationList* FCarriers = nullptr;
    mutable TNewList* FPublishedCarriers = nullptr;
    TFormationList_ForOrderInterfaceParam* FTargets = nullptr;
    mutable TNewList* FPublishedTargets = nullptr;
    mutable std::vector<TUnitID*> FMadeCarrierIDs;
    mutable std::vector<TUnitID*> FMadeTargetIDs;
    TKillableList_OneKillableXalObject_ForOrderInterfaceParam* FPlancherPicked = nullptr;
    mutable TPlancherInfo* FPlancherInfo = nullptr;
    mutable TNWSaveKardunPlancher* FPlancherNW = nullptr;
    // Saved forms read and not yet turned into live references (ResolveSavedReferences): a write
    // of the block (a regenerated binary, before the reading ends) must not replace them under the
    // reader.
    bool FSavedFormsPending = false;
public:
    TD3DVector FPoint{};

private:
    int32_t FTypeOrdre = MoveAndAttack;
};
