#pragma once
// The path-finding layer's shared state: the topologies and evaluators made once for the run,
// the world-cell size the point cells use, the class of new cell occupations, the path
// controller, and the durations of successful searches.

#include <cstdint>
#include <vector>

#include "foundation/object/XalClass.h"
#include "world/path/GameWorldPathCellsLayer.h"
#include "world/path/PathCellIndex.h"

class TPathControlerCaseTopology;
class TPathControlerCaseEvaluator;
class TPathControler;
class TPathControlerCase;
class TPathControlerCaseEvaluator;
class TCacheMacroBlockPath;
class TTaskReducePathControlerCaseExpanded;

class TXalList;

struct TPathContext {
    // Every topology ever made, in creation order: a topology's bit number is its index.
    std::vector<TPathControlerCaseTopology*> Topologies;
    // The four evaluators of the program, in creation order.
    std::vector<TPathControlerCaseEvaluator*> Evaluators;
    bool TypesCreated = false;
    // The world-cell size (0 until the game world sets it).
    float PathCaseSize = 0;
    // The class of new occupations (nil: the base class, which counts nothing).
    TXalClassRef OccupationClass = nullptr;
    // The objects the path controller moves (nodes whose data is the object), made by the
    // unit-base start-up.
    TXalList* ObjectList = nullptr;
    // The one path controller while a map is loaded.
    TPathControler* PathControler = nullptr;
    // The macro-block search cache while the map has a macro graph.
    TCacheMacroBlockPath* MacroCache = nullptr;
    // What the game world asks of the path cells, and the task that merges expanded cells.
    TGameWorldPathCellsLayer PathCellsLayer;
    TTaskReducePathControlerCaseExpanded* Reducer = nullptr;
    // The grid neighbours of the world cell last asked, so that a search reading them one by
    // one enumerates them once; any cell's death or replacement moves the generation on.
    struct TNeighbourCache {
        const TPathControlerCase* Cell = nullptr;
        const TPathControlerCaseEvaluator* Evaluator = nullptr;
        uint64_t Generation = 0;
        int Count = 0;
        TPathControlerCase* Items[24] = {};
    } NeighbourCache;
    uint64_t CellGeneration = 1;
    // The dense numbers of the living path cells.
    TPathCellIndex CellIndex;
    // Time-stamp counts of the successful searches, for developers: the latest ones only, so
    // that a long match does not grow it without end.
    struct TSearchDurations {
        static constexpr size_t kKept = 256;
        // Every search counted since the start.
        uint64_t Count = 0;
        // The latest kKept at most; once full, the oldest is overwritten (at Count % kKept).
        std::vector<int64_t> Latest;
        void Add(int64_t duration) {
            if (Latest.size() < kKept)
                Latest.push_back(duration);
            else
                Latest[size_t(Count % kKept)] = duration;
            ++Count;
        }
    } SearchDurations;
};
