#pragma once
// The cohort helper: the one road by which an order parameter block reaches a group of units.
// It drops the units that cannot take group orders, splits the rest by the path evaluator they
// move with, finds a free destination for each part, lays each part out in the current
// formation, pairs units with slots by position, fits every slot to a free case for its unit
// and hands each unit its own copy of the block. The formations are the three fixed ones of
// the formation controller.
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TFormationList;
class TOrderInterfaceParam;
class TPathControlerCaseEvaluator;
class TWayPathHandler;
class TunitBalise;

// What the helper asks of the units' own subsystem. A unit that does not answer has no AI
// decider, so it takes no group order.
class IICohortUnit : public virtual IIXalUnknown {
public:
    virtual bool HasHierarchyDescriptor() = 0;
    virtual bool HasDecider() = 0;
    // Nil for a unit that does not move.
    virtual TWayPathHandler* GetWayPathHandler() = 0;
    // The unit adopts the block and owns it from then on.
    virtual void ReceiveOrder(TOrderInterfaceParam* block) = 0;
    // The type's effect on orders and its priority; nil without one.
    virtual TSuperXalObject* GetEffetOnOrder(int32_t& priority) = 0;
};

using TCohortUnits = std::vector<TunitBalise*>;
using TCohortBlocks = std::vector<TOrderInterfaceParam*>;

class TFormation : public TSuperXalObject {
    XAL_CLASS(TFormation, TSuperXalObject)
public:
    // One of the eight compass directions, flat.
    virtual void QuantizeDirection(TD3DVector& direction);
    // One block per unit, or empty in this class; `failed` says a row found no place at all.
    virtual TCohortBlocks ComputeSlots(int32_t count, int32_t footprint, bool& failed, const TD3DVector& direction,
                                       TOrderInterfaceParam* block, TPathControlerCaseEvaluator* evaluator);
    virtual std::string GetName() const { return "Virtual"; }
    // In fifths of a case.
    int32_t Spacing = 2;

protected:
    // A clone of the block moved by the formation offset (X, Y), clamped into its floor.
    static TOrderInterfaceParam* MakeSlotParam(TOrderInterfaceParam* block, int32_t x, int32_t y, int32_t footprint);
    // The block's floor holds the probe and the evaluator accepts its case.
    static bool IsSlotFree(TOrderInterfaceParam* block, int32_t x, int32_t y, int32_t footprint,
                           TPathControlerCaseEvaluator* evaluator);
};

class TFormationLigne : public TFormation {
    XAL_CLASS(TFormationLigne, TFormation)
public:
    TCohortBlocks ComputeSlots(int32_t count, int32_t footprint, bool& failed, const TD3DVector& direction,
                               TOrderInterfaceParam* block, TPathControlerCaseEvaluator* evaluator) override;
    std::string GetName() const override { return Name; }
    int32_t RowWidth = 8;
    bool Staggered = false;
    std::string Name;
};

// Laid out along the world's X axis whatever the direction of the move.
class TFormationCarre : public TFormation {
    XAL_CLASS(TFormationCarre, TFormation)
public:
    void QuantizeDirection(TD3DVector& direction) override;
    TCohortBlocks ComputeSlots(int32_t count, int32_t footprint, bool& failed, const TD3DVector& direction,
                               TOrderInterfaceParam* block, TPathControlerCaseEvaluator* evaluator) override;
    std::string GetName() const override { return Name; }
    bool Staggered = false;
    std::string Name;
};

// "Square", "Long line" and "Loose square"; the current index is read by order builders.
class TFormationControler : public TSuperXalObjectSingleton {
    XAL_CLASS(TFormationControler, TSuperXalObjectSingleton)
public:
    static constexpr int32_t kCount = 3;
    void AfterConstruction() override;
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TFormationControler* Global();
    // No range check: the callers pass 0 to 2.
    void SetCurrentFormation(int32_t index) { FCurrent = index; }
    int32_t GetCurrentFormation() const { return FCurrent; }
    TFormation* GetFormation(int32_t index) const;

private:
    int32_t FCurrent = 0;
    TFormation* FFormations[kCount] = {};
};

class THelperCohorte : public TSuperXalObject {
    XAL_CLASS(THelperCohorte, TSuperXalObject)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    static THelperCohorte* Global();

    // Each consumes the block; `marks` is set for the player's own orders (acknowledgement
    // markers and the order effect).
    void GiveOrderToFormation(TFormationList* units, TOrderInterfaceParam* block, bool marks);
    void GiveOrderToUnit(TunitBalise* unit, TOrderInterfaceParam* block, bool marks);
    void GiveOrder(TCohortUnits units, TOrderInterfaceParam* block, bool marks);

    // ---- the steps, open to tests and tools ----
    static void FilterUnits(TCohortUnits& units);
    static TOrderInterfaceParam* MakeRelativeParamForGroup(TOrderInterfaceParam* block, const TCohortUnits& all,
                                                           const TCohortUnits& part);
    static TOrderInterfaceParam* MakeRelativeParamForUnit(TOrderInterfaceParam* block, const TCohortUnits& all,
                                                          TunitBalise* unit);
    // The formation's blocks for the units (spacing halved once when a row found no place).
    static TCohortBlocks ComputeParams(TFormation* formation, const TCohortUnits& units, TOrderInterfaceParam* block);
    // The evaluators units are grouped by: Vehicule, Soldat, SoldatEchelle, Aerien.
    static void GetGroupEvaluators(TPathControlerCaseEvaluator* out[4]);
    static void Centroid(const TCohortUnits& units, TD3DVector& out);

private:
    void GiveRelativeOrder(const TCohortUnits& units, TOrderInterfaceParam* block, bool marks);
    void GiveGroupedOrder(const TCohortUnits& units, TOrderInterfaceParam* block, bool marks);
    void AssignByPosition(TCohortUnits units, TCohortBlocks slots, bool marks);
    void AssignParams(const TCohortUnits& units, TCohortBlocks& blocks, bool marks);
    static TOrderInterfaceParam* FitParamToUnit(TOrderInterfaceParam* block, TunitBalise* unit);
    void GiveParamToUnit(TunitBalise* unit, TOrderInterfaceParam* block, bool release, bool marks);
    static void ExpandCasesTowards(TunitBalise* unit, TOrderInterfaceParam* block);
    void PlayOrderEffect(const TCohortUnits& units);
};
