#pragma once
// The macro-block graph (coarse regions of the arena linked to their neighbours, described by
// the map's data) and the small cache of searches over it that tells whether, and through which
// regions, a unit's region reaches a destination's.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "world/path/PathControlerCase.h"

class TPathControlerWayPath;

// A node of the macro-block graph. Any change of the graph clears the search cache.
class TPathControlerCaseMacro : public TPathControlerCaseGeneral {
    XAL_CLASS(TPathControlerCaseMacro, TPathControlerCaseGeneral)
public:
    void AfterConstruction() override;
    void OnKill() override;
    void ReleaseResources() override;

    float GetCentreX() const override { return CentreX; }
    float GetCentreY() const override { return CentreY; }
    void SetCentreX(float v) override { CentreX = v; }
    void SetCentreY(float v) override { CentreY = v; }
    // Its destructible floor, else the world floor.
    TPlancher* GetPlancher() const override;
    float GetTaille() const override { return 1; }
    void AddVoisin(TPathControlerCase* cell) override;
    void RemoveVoisin(TPathControlerCase* cell) override;

    void SetPlancher(TPlancher* floor) { FPlancher = floor; }
    // Adds `other` unless it is the block itself or already there.
    static void AddVoisinUnique(TPathControlerCaseMacro* block, TPathControlerCaseMacro* other);
    // Every neighbour forgets the block.
    void UnlinkVoisins();

    float CentreX = 0;
    float CentreY = 0;
    int32_t Surface = 0;
    // Coordinate objects from the map's data, read and freed when the graph is bound.
    TNewList* ListeGrandeCase = nullptr;
    TNewList* ListePetiteCase = nullptr;

private:
    TPathControlerCaseTopology* GetTopologyProp() const { return GetTopology(); }
    void SetTopologyProp(TPathControlerCaseTopology* t) { FTopology = t; }
    TNewList* GetVoisinsProp() const { return Voisins; }
    void SetVoisinsProp(TNewList* l);

    TPlancher* FPlancher = nullptr;
};

// A world cell covered by a macro block.
class TCoordonneeGrandeCase : public TSuperXalObject {
    XAL_CLASS(TCoordonneeGrandeCase, TSuperXalObject)
public:
    int32_t PosX = 0;
    int32_t PosY = 0;
};

// Small cell (PosGCX, PosGCY), each 0..4, of the world cell (PosX, PosY) covered by a macro block.
class TCoordonneePetiteCase : public TSuperXalObject {
    XAL_CLASS(TCoordonneePetiteCase, TSuperXalObject)
public:
    int32_t PosX = 0;
    int32_t PosY = 0;
    int32_t PosGCX = 0;
    int32_t PosGCY = 0;
};

class TDicoCacheItem : public TSuperXalObject {
    XAL_CLASS(TDicoCacheItem, TSuperXalObject)
public:
    TSuperXalObject* Payload = nullptr;
    // Game time of the last use.
    double LastUse = 0;
};

// A bounded cache of named items: the least recently used goes when it is over capacity.
class TXalDicoCache : public TSuperXalObject {
    XAL_CLASS(TXalDicoCache, TSuperXalObject)
public:
    TXalDicoCache() = default;
    TXalDicoCache(int32_t capacity, bool owning) : FCapacity(capacity), FOwning(owning) {}
    void ReleaseResources() override;

    // The payload, or nil; a hit refreshes the item's time.
    TSuperXalObject* Find(const std::string& key);
    // Nil removes the key.
    void Put(const std::string& key, TSuperXalObject* payload);
    void EvictOldest();
    void Clear();
    int Count() const { return int(FOrder.size()); }
    bool Contains(const std::string& key) const { return FItems.count(key) != 0; }

private:
    void Drop(const std::string& key);

    std::unordered_map<std::string, TDicoCacheItem*> FItems;
    // Keys in insertion order: the walk of EvictOldest.
    std::vector<std::string> FOrder;
    int32_t FCapacity = 20;
    bool FOwning = true;
};

// One macro search remembered: its answer (0 no path, 1 found, 2 not finished) and its path.
class TSearchItem : public TSuperXalObject {
    XAL_CLASS(TSearchItem, TSuperXalObject)
public:
    void ReleaseResources() override;
    uint8_t Answer = 0;
    TPathControlerWayPath* Path = nullptr;
};

class TCacheMacroBlockPath : public TSuperXalObjectSingleton {
    XAL_CLASS(TCacheMacroBlockPath, TSuperXalObjectSingleton)
public:
    static constexpr int32_t kCapacity = 20;
    static constexpr int32_t kBudget = 1000;
    TCacheMacroBlockPath();
    // Replaces the previous cache as the global one.
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TCacheMacroBlockPath* Global();

    // 0, 1 or 2 as stored; `path` is a new copy the caller owns, from A to B (nil unless 1).
    int FindPath(TPathControlerCaseMacro* a, TPathControlerCaseMacro* b, TPathControlerCaseEvaluator* evaluator,
                 TPathControlerWayPath*& path);
    // False for a nil block, without touching the cache.
    bool IsReachable(TPathControlerCaseMacro* a, TPathControlerCaseMacro* b, TPathControlerCaseEvaluator* evaluator);
    void Clear();
    int Count() const { return FCache->Count(); }
    // Whether a query of the two blocks is remembered (without refreshing it).
    bool Holds(const void* a, const void* b, const void* evaluator) const { return FCache->Contains(KeyOf(a, b, evaluator)); }

    static std::string KeyOf(const void* a, const void* b, const void* evaluator);

private:
    TXalDicoCache* FCache = nullptr;
};

// Clears the global macro cache when there is one: the graph changed.
void ClearMacroBlockPathCache();
