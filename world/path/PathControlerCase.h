#pragma once
// Path cells and what decides whether a mover may enter them: the kinds of ground (topologies),
// one evaluator per kind of mover with a cost per accepted topology, and the occupation marks
// that units put on the cells they hold.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/memory/BlocMemManager.h"
#include "foundation/object/KillableXalObject.h"
#include "foundation/object/SuperXalContainer.h"

class TPlancher;
class TAscenseur;
class TNewList;
class TPathControlerCase;
class TPathControlerCaseMacro;
class TPathControlerCaseModificator;

// ---- topologies ----
class TPathControlerCaseTopology : public TSuperXalObject {
    XAL_CLASS(TPathControlerCaseTopology, TSuperXalObject)
public:
    // Takes the next free bit; EXalClassError past the 32nd topology, which no mask can hold.
    static TPathControlerCaseTopology* CreateNamed(const std::string& name);

    uint32_t GetBitMask() const { return FBitMask; }
    uint8_t GetBitNumber() const { return FBitNumber; }

    std::string Nom;
    // The topology of the small cells of a cell of this one; nil when it has none.
    TPathControlerCaseTopology* PathControlerCaseTopologyPetiteCase = nullptr;

private:
    uint32_t FBitMask = 0;
    uint8_t FBitNumber = 0;
};

class TPathControlerCaseTopologyAndCout : public TSuperXalObject {
    XAL_CLASS(TPathControlerCaseTopologyAndCout, TSuperXalObject)
public:
    TPathControlerCaseTopologyAndCout() = default;
    TPathControlerCaseTopologyAndCout(TPathControlerCaseTopology* t, float cost) : Topology(t), Cout(cost) {}
    TPathControlerCaseTopology* Topology = nullptr;
    float Cout = 0;
};

// ---- evaluators ----
class TPathControlerCaseEvaluator : public TSuperXalObject {
    XAL_CLASS(TPathControlerCaseEvaluator, TSuperXalObject)
public:
    void ReleaseResources() override;
    static TPathControlerCaseEvaluator* CreateNamed(TXalClassRef cls, const std::string& name);

    // Cost := the topology's cost; an occupation refuses from level 10 on a small cell and from
    // 100 on any other, and adds its cost otherwise.
    virtual bool EvaluateTopology(TPathControlerCaseTopologyAndCout* item, TPathControlerCase* cell,
                                  TKillableXalObject* unit, bool& occupied, float& cost);
    // False in this class.
    virtual bool EvaluateCase(TPathControlerCase* cell, TKillableXalObject* unit, float& cost, bool& occupied);
    virtual bool AcceptsPlancher(TPlancher* floor) { (void)floor; return true; }
    // What EvaluateCase answers for a cell neither split nor occupied, whose topology alone
    // decides, for each topology bit number: cost[32] and passable[32]. False when this
    // evaluator cannot tell without the cell (the searches then ask EvaluateCase).
    virtual bool PlainAnswers(float* cost, bool* passable) const {
        (void)cost; (void)passable; return false;
    }

    // A switched-off evaluator accepts every cell at cost 0.
    bool IsCasePassable(TPathControlerCase* cell, TKillableXalObject* unit);
    float GetCaseCost(TPathControlerCase* cell, TKillableXalObject* unit);
    bool IsCaseOccupied(TPathControlerCase* cell, TKillableXalObject* unit);

    void SetActive(bool on) { FActive = on; }
    bool IsActive() const { return FActive; }
    void SetDiagonal(bool on) { FDiagonal = on; }
    bool AllowsDiagonal() const { return FDiagonal; }
    // Kept in increasing bit number whatever the adding order; a topology added again takes
    // the new cost.
    void AddTopologyCost(TPathControlerCaseTopology* topology, float cost);
    uint32_t GetAcceptedMask() const { return FMask; }
    // The cost item of an accepted topology; nil for a refused one.
    TPathControlerCaseTopologyAndCout* FindCost(const TPathControlerCaseTopology* topology) const;

    std::string Nom;

protected:
    bool FActive = true;
    bool FDiagonal = false;
    std::vector<TPathControlerCaseTopologyAndCout*> FCosts;
    uint32_t FMask = 0;
};

class TPathControlerCaseEvaluatorKardun : public TPathControlerCaseEvaluator {
    XAL_CLASS(TPathControlerCaseEvaluatorKardun, TPathControlerCaseEvaluator)
public:
    // A plain cell by its topology; an expanded cell passes when all 25 small cells pass, at
    // the highest of their costs.
    bool EvaluateCase(TPathControlerCase* cell, TKillableXalObject* unit, float& cost, bool& occupied) override;
    // For this class and the vehicles' only: other classes judge topologies their own way.
    bool PlainAnswers(float* cost, bool* passable) const override;
};

// Vehicles: any occupation refuses the cell, and only the world floor is theirs.
class TPathControlerCaseEvaluatorAvecOccupationForte : public TPathControlerCaseEvaluatorKardun {
    XAL_CLASS(TPathControlerCaseEvaluatorAvecOccupationForte, TPathControlerCaseEvaluatorKardun)
public:
    bool EvaluateTopology(TPathControlerCaseTopologyAndCout* item, TPathControlerCase* cell,
                          TKillableXalObject* unit, bool& occupied, float& cost) override;
    bool AcceptsPlancher(TPlancher* floor) override;
};

// Flyers: nothing on the ground stops them.
class TPathControlerCaseEvaluatorSansOccupation : public TPathControlerCaseEvaluatorKardun {
    XAL_CLASS(TPathControlerCaseEvaluatorSansOccupation, TPathControlerCaseEvaluatorKardun)
public:
    bool EvaluateTopology(TPathControlerCaseTopologyAndCout* item, TPathControlerCase* cell,
                          TKillableXalObject* unit, bool& occupied, float& cost) override;
};

// ---- the compact modificator list ----
// One pointer and a 16-bit count: one item is held in the pointer itself, more in an array of
// exactly the count, reallocated on every add and delete.
class TNewList_LowMemory : public TSuperXalContainer {
    XAL_CLASS(TNewList_LowMemory, TSuperXalContainer)
public:
    ~TNewList_LowMemory() override;
    void ReleaseResources() override;

    int Count() const { return FCount; }
    int IndexOf(const TSuperXalObject* item) const;
    TSuperXalObject* GetItem(int i) const;
    // EXalClassError past 65535 items.
    void Add(TSuperXalObject* item);
    void Delete(int i);
    int Remove(const TSuperXalObject* item);
    void Assign(const TNewList_LowMemory* other);
    void Clear() override;
    void ClearAndFree() override;

private:
    int GetCountProp() const { return FCount; }
    void SetRaw(TSuperXalObject** items, int count);

    void* FItems = nullptr;
    uint16_t FCount = 0;
};

class TNewListModificatorList : public TNewList_LowMemory {
    XAL_CLASS(TNewListModificatorList, TNewList_LowMemory)
public:
    TPathControlerCaseModificator* Get(int i) const;
};

// ---- occupation ----
// An occupant that wants to hear that the cell of one of its marks is being destroyed, so that
// it files itself again on the cell that replaces it.
class IIOnPathControleurCaseDetruite : public virtual IIXalUnknown {
public:
    virtual void OnPathControleurCaseDetruite(TPathControlerCaseModificator* modificator) = 0;
};

class TPathControlerCaseModificator : public TSuperXalObject {
    XAL_CLASS(TPathControlerCaseModificator, TSuperXalObject)
    XAL_CELL_ALLOCATED(TPathControlerCaseModificator, TCellPages::Page64K)
public:
    TPathControlerCaseModificator() = default;
    TPathControlerCaseModificator(uint16_t level, float cost, float visionBlock, bool transparentNear,
                                  IIOnPathControleurCaseDetruite* listener, TKillableXalObject* owner)
        : Level(level), Cout(cost), VisionBlockHeight(visionBlock), TransparentWhenNear(transparentNear),
          Owner(owner), Listener(listener) {}

    // 10: the occupant fills a small cell; 100: a world cell.
    uint16_t Level = 0;
    float Cout = 0;
    float VisionBlockHeight = 0;
    bool TransparentWhenNear = false;
    // Counted by the floor among the marks that block vision (its cell is the floor's there).
    bool VisionCounted = false;
    TPathControlerCase* Cell = nullptr;
    TKillableXalObject* Owner = nullptr;
    IIOnPathControleurCaseDetruite* Listener = nullptr;
};

// The occupation of a cell: the marks on it. This class counts nothing.
class TPathControlerCaseOccupation : public TSuperXalObject {
    XAL_CLASS(TPathControlerCaseOccupation, TSuperXalObject)
    XAL_CELL_ALLOCATED(TPathControlerCaseOccupation, TCellPages::Page64K)
public:
    TPathControlerCaseOccupation();
    void ReleaseResources() override;

    virtual float GetOccupationCost(TKillableXalObject* unit) { (void)unit; return 0; }
    virtual int32_t GetOccupationLevel(TKillableXalObject* unit) { (void)unit; return 0; }
    virtual int32_t GetOccupationByOthers(TKillableXalObject* unit) { (void)unit; return 0; }
    virtual bool IsFreeFor(TKillableXalObject* unit) { (void)unit; return false; }
    virtual bool HoldsAtMostOneMover(TKillableXalObject* unit) { (void)unit; return false; }
    virtual float GetVisionBlockHeightNear(TKillableXalObject* unit) { (void)unit; return 0; }
    virtual float GetVisionBlockHeight(TKillableXalObject* unit) { (void)unit; return 0; }

    TNewListModificatorList* Modificators() const { return FModificators; }
    // The cell is going: every mark leaves it, last first, and its listener is told.
    void NotifyCellDestroyed();

protected:
    TNewListModificatorList* FModificators = nullptr;
};

// Movers' marks weigh with their state; a unit never counts its own marks.
class TPathControlerCaseOccupationKardun : public TPathControlerCaseOccupation {
    XAL_CLASS(TPathControlerCaseOccupationKardun, TPathControlerCaseOccupation)
public:
    float GetOccupationCost(TKillableXalObject* unit) override;
    int32_t GetOccupationLevel(TKillableXalObject* unit) override;
    int32_t GetOccupationByOthers(TKillableXalObject* unit) override;
    bool IsFreeFor(TKillableXalObject* unit) override;
    bool HoldsAtMostOneMover(TKillableXalObject* unit) override;
    float GetVisionBlockHeightNear(TKillableXalObject* unit) override;
    float GetVisionBlockHeight(TKillableXalObject* unit) override;

private:
    float VisionBlock(TKillableXalObject* unit, bool skipTransparent);
};

// Every path cell of a floor with i from min(i1, i2) to max(i1, i2) and j likewise passes: an
// expanded cell when all its small cells pass, any other when the evaluator accepts it. False
// at the first refusal and for a rectangle that leaves the floor.
bool PlancherIsRectPassable(TPlancher* floor, int32_t i1, int32_t j1, int32_t i2, int32_t j2,
                            TPathControlerCaseEvaluator* evaluator, TKillableXalObject* unit);

// ---- cells ----
class TPathControlerCase : public TKillableXalObject {
    XAL_CLASS(TPathControlerCase, TKillableXalObject)
    XAL_CELL_ALLOCATED(TPathControlerCase, TCellPages::Page64K)
public:
    TPathControlerCase();
    explicit TPathControlerCase(TPathControlerCaseTopology* topology);
    ~TPathControlerCase() override;
    // A destroyed cell invalidates its search nodes and lets its occupants go elsewhere.
    void OnKill() override;
    void ReleaseResources() override;

    virtual TPathControlerCase* GetVoisin(int index, TPathControlerCaseEvaluator* evaluator) {
        (void)index; (void)evaluator; return nullptr;
    }
    virtual int GetNbVoisins(TPathControlerCaseEvaluator* evaluator) { (void)evaluator; return -1; }
    // Every neighbour GetVoisin gives for the indexes 0 .. GetNbVoisins − 1, in that order, into
    // `out` as far as `capacity` goes; answers their count, which may exceed the capacity (the
    // caller then asks again with room). One call for all of them: the search reads each cell's
    // neighbours once per expansion.
    virtual int CollectVoisins(TPathControlerCaseEvaluator* evaluator, TPathControlerCase** out, int capacity);
    virtual float GetCentreX() const { return -1; }
    virtual float GetCentreY() const { return -1; }
    virtual void SetCentreX(float v) { (void)v; }
    virtual void SetCentreY(float v) { (void)v; }
    virtual TPlancher* GetPlancher() const { return nullptr; }
    virtual int32_t GetCaseX() const { return -1; }
    virtual int32_t GetCaseY() const { return -1; }
    virtual void AddVoisin(TPathControlerCase* cell) { (void)cell; }
    virtual void RemoveVoisin(TPathControlerCase* cell) { (void)cell; }
    // The straight-run test of path cleaning: the cell lies in the grid rectangle spanned by a
    // and b on their common floor, and the floor passes that whole rectangle.
    virtual bool IsBetween(TPathControlerCase* a, TPathControlerCase* b, TKillableXalObject* unit,
                           TPathControlerCaseEvaluator* evaluator);
    virtual bool IsPassableExpanded(TPathControlerCaseEvaluator* evaluator, TKillableXalObject* unit) {
        (void)evaluator; (void)unit; return false;
    }
    // A copy of a point cell; nil for the others.
    virtual TPathControlerCase* CloneCase() const { return nullptr; }
    virtual TAscenseur* GetAscenseur() const { return nullptr; }
    virtual float GetTaille() const { return -1; }
    virtual void GetPetiteCaseAt(const TD3DVector& point, int mode, TD3DVector& out) {
        (void)point; (void)mode; out = {-1, -1, -1};
    }
    virtual bool IsPetiteCase() const { return false; }
    virtual bool IsExpanded() const { return false; }
    virtual bool IsSimpleCase() const { return false; }
    virtual bool CanBeExpanded(TKillableXalObject* unit) { (void)unit; return false; }
    virtual bool NeedsExpansion(TKillableXalObject* unit) { (void)unit; return false; }
    virtual void Expand() {}
    virtual void Reduce() {}
    virtual void MarkUsed() {}
    // Small cell (x, y) of an expanded cell, 0..4 each; nil for the other cells.
    virtual TPathControlerCase* GetPetiteCase(int x, int y) const { (void)x; (void)y; return nullptr; }

    void GetCentre(TD3DVector& out) const { out = {GetCentreX(), GetCentreY(), 0}; }
    TPathControlerCaseTopology* GetTopology() const { return FTopology; }
    TPathControlerCaseOccupation* GetOccupation() const { return FOccupation; }
    TPathControlerCaseMacro* GetMacro() const { return FMacro; }
    void SetMacro(TPathControlerCaseMacro* m) { FMacro = m; }

    // The cell's dense number (TPathCellIndex::kNone from its death on): the searches' records
    // are indexed by it. The number's incarnation is the index's (TPathCellIndex::IncarnationAt).
    uint32_t GetDenseIndex() const { return FDense; }

    // The caller owns the modificator. The occupation is made on the first and freed with the
    // last; RemoveModificator answers how many are left.
    static void AddModificator(TPathControlerCase* cell, TPathControlerCaseModificator* m);
    static int RemoveModificator(TPathControlerCase* cell, TPathControlerCaseModificator* m);
    static void SetTopology(TPathControlerCase* cell, TPathControlerCaseTopology* topology);

protected:
    // Invalidates the nodes, releases the occupation; idempotent.
    void DetachCase();

    TPathControlerCaseTopology* FTopology = nullptr;
    TPathControlerCaseOccupation* FOccupation = nullptr;
    uint32_t FDense = 0xFFFFFFFFu;
    // The world case's row and column, for the world floor's cells (TPathControlerCaseGameWorld):
    // kept here, beside the dense number, they cost no room of their own (-1 elsewhere).
    int16_t FCaseRow = -1, FCaseColumn = -1;
    TPathControlerCaseMacro* FMacro = nullptr;
};

// A cell with extra neighbours (lifts, passages, graph links).
class TPathControlerCaseGeneral : public TPathControlerCase {
    XAL_CLASS(TPathControlerCaseGeneral, TPathControlerCase)
public:
    using TPathControlerCase::TPathControlerCase;
    void OnKill() override;
    void ReleaseResources() override;

    TPathControlerCase* GetVoisin(int index, TPathControlerCaseEvaluator* evaluator) override;
    int GetNbVoisins(TPathControlerCaseEvaluator* evaluator) override;
    int CollectVoisins(TPathControlerCaseEvaluator* evaluator, TPathControlerCase** out, int capacity) override;
    void AddVoisin(TPathControlerCase* cell) override;
    void RemoveVoisin(TPathControlerCase* cell) override;
    int GetExtraVoisinCount() const;
    TPathControlerCase* GetExtraVoisin(int i) const;

    // Data fill it for the macro blocks; nil while there are none.
    TNewList* Voisins = nullptr;

protected:
    // Every neighbour forgets this cell, then the list goes.
    void UnlinkAllVoisins();
};

// A cell of a rectangle floor; lifts' cells derive from it.
class TPathControlerCasePlancher : public TPathControlerCaseGeneral {
    XAL_CLASS(TPathControlerCasePlancher, TPathControlerCaseGeneral)
public:
    using TPathControlerCaseGeneral::TPathControlerCaseGeneral;
    static TPathControlerCasePlancher* CreateAt(TPathControlerCaseTopology* topology, float centreX, float centreY,
                                                int32_t column, int32_t row, TPlancher* floor);

    float GetCentreX() const override { return FCentreX; }
    float GetCentreY() const override { return FCentreY; }
    void SetCentreX(float v) override { FCentreX = v; }
    void SetCentreY(float v) override { FCentreY = v; }
    int32_t GetCaseX() const override { return FColumn; }
    int32_t GetCaseY() const override { return FRow; }
    TPlancher* GetPlancher() const override { return FPlancher; }
    // The world-cell size.
    float GetTaille() const override;
    // The point itself.
    void GetPetiteCaseAt(const TD3DVector& point, int mode, TD3DVector& out) override;

protected:
    float FCentreX = 0, FCentreY = 0;
    int32_t FColumn = 0, FRow = 0;
    TPlancher* FPlancher = nullptr;
};

// A cell standing for an exact point of a path (its ends); it keeps the indices of the floor's
// cell under the point and of the small cell there.
class TPathControlerCaseSimulee : public TPathControlerCase {
    XAL_CLASS(TPathControlerCaseSimulee, TPathControlerCase)
public:
    using TPathControlerCase::TPathControlerCase;
    static TPathControlerCaseSimulee* CreateAt(int32_t column, float centreX, float centreY, int32_t row,
                                               TPlancher* floor);

    float GetCentreX() const override { return FCentreX; }
    float GetCentreY() const override { return FCentreY; }
    void SetCentreX(float v) override { FCentreX = v; }
    void SetCentreY(float v) override { FCentreY = v; }
    int32_t GetCaseX() const override { return FColumn; }
    int32_t GetCaseY() const override { return FRow; }
    TPlancher* GetPlancher() const override { return FPlancher; }
    TPathControlerCase* CloneCase() const override;
    int32_t GetPetiteCaseX() const { return FSmallColumn; }
    int32_t GetPetiteCaseY() const { return FSmallRow; }

private:
    float FCentreX = 0, FCentreY = 0;
    int32_t FColumn = 0, FRow = 0;
    TPlancher* FPlancher = nullptr;
    int32_t FSmallColumn = 0, FSmallRow = 0;
};

// The cell of a lift: between its two ends, on no floor.
class TPathControlerCaseAscenseur : public TPathControlerCasePlancher {
    XAL_CLASS(TPathControlerCaseAscenseur, TPathControlerCasePlancher)
public:
    using TPathControlerCasePlancher::TPathControlerCasePlancher;
    static TPathControlerCaseAscenseur* CreateForAscenseur(TPathControlerCaseTopology* topology, const TD3DVector& endA,
                                                           const TD3DVector& endB, TAscenseur* lift);
    TAscenseur* GetAscenseur() const override { return FAscenseur; }
    bool IsBetween(TPathControlerCase* a, TPathControlerCase* b, TKillableXalObject* unit,
                   TPathControlerCaseEvaluator* evaluator) override;
    void SetEndFloors(TPlancher* a, TPlancher* b) {
        FFloorA = a;
        FFloorB = b;
    }
    const TD3DVector& GetEndA() const { return FEndA; }
    const TD3DVector& GetEndB() const { return FEndB; }
    TPlancher* GetFloorA() const { return FFloorA; }
    TPlancher* GetFloorB() const { return FFloorB; }

private:
    TD3DVector FEndA{}, FEndB{};
    TPlancher* FFloorA = nullptr;
    TPlancher* FFloorB = nullptr;
    TAscenseur* FAscenseur = nullptr;
};
