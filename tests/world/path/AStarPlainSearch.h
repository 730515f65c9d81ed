/*
 * Finds a route between two cells with a best-first search that favours clarity over speed, as a
 * reference answer for other searches. Each round closes the open cell with the lowest f, then
 * opens or improves its neighbours. The lambdas share the record map and the heap by reference.
 * Once the goal is closed, the Parent links are followed back to the start.
 */
#pragma once
// The graph's search written plainly, for the tests that compare answers: records in a map
// keyed by cell, neighbours asked of each cell at every expansion, the same rules and the same
// arithmetic (the step's length times the entered cell's cost, f = g + 1.2 × the estimate, an
// improved cell inserted again, ties broken by the same heap). The path as its cells, empty
// without one.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "world/path/AStar.h"
#include "world/path/PathControlerCase.h"

// The budget counts expanded cells. Running out of it gives an empty path, the same answer as
// having no route.
inline std::vector<TPathControlerCase*> AStarPlainSearch(TPathControlerCase* start, TPathControlerCase* goal,
                                                         TPathControlerCaseEvaluator* e, int budget = 1 << 30) {
    struct TRec {
        TPathControlerCase* Parent = nullptr;
        float G = 0, H = 0, Cout = 0;
        bool Passable = false, Open = false, Closed = false;
    };
    std::unordered_map<TPathControlerCase*, TRec> recs;
    const uint8_t kind = TAStar::EstimateFor(start, goal, e);
    const float tx = goal->GetCentreX(), ty = goal->GetCentreY();
    auto estimate = [&](TPathControlerCase* c) {
        const float dx = std::fabs(c->GetCentreX() - tx), dy = std::fabs(c->GetCentreY() - ty);
        switch (kind) {
            // For dx = 300 and dy = 100 this gives 1.2 × (300 + 41.42), about 409.7.
            case TAStar::kEstimateOctile: return 1.2f * (std::max(dx, dy) + 0.41421356f * std::min(dx, dy));
            case TAStar::kEstimateManhattan: return 1.2f * (dx + dy);
            default: return 1.2f * std::sqrt(dx * dx + dy * dy);
        }
    };
    struct TEntry {
        float F;
        TPathControlerCase* Cell;
    };
    // The standard heap keeps its largest element in front, so the reversed comparison brings out
    // the smallest F.
    auto greater = [](const TEntry& a, const TEntry& b) { return a.F > b.F; };
    std::vector<TEntry> open;
    auto push = [&](float f, TPathControlerCase* c) {
        open.push_back({f, c});
        std::push_heap(open.begin(), open.end(), greater);
    };
    auto evaluate = [&](TPathControlerCase* c, TRec& r) {
        bool occupied = false;
        r.Passable = e->EvaluateCase(c, nullptr, r.Cout, occupied);
    };
    // This reference stays valid while records are added, because an unordered_map does not move
    // its elements when it grows.
    TRec& s = recs[start];
    evaluate(start, s);
    recs[goal];
    evaluate(goal, recs[goal]);
    s.Open = true;
    s.H = estimate(start);
    push(s.G + s.H, start);
    for (int k = 0; k < budget && !open.empty(); ++k) {
        TPathControlerCase* n = nullptr;
        // An improved cell leaves its older entry in the heap. That entry surfaces after the cell
        // has been closed and is skipped here, without using up budget.
        while (!open.empty() && !n) {
            std::pop_heap(open.begin(), open.end(), greater);
            TPathControlerCase* c = open.back().Cell;
            open.pop_back();
            if (recs[c].Open && !recs[c].Closed) n = c;
        }
        if (!n) break;
        recs[n].Closed = true;
        if (n == goal) {
            std::vector<TPathControlerCase*> path;
            for (TPathControlerCase* c = goal; c; c = recs[c].Parent) path.insert(path.begin(), c);
            return path;
        }
        std::vector<TPathControlerCase*> around(64);
        around.resize(size_t(n->CollectVoisins(e, around.data(), int(around.size()))));
        const float nx = n->GetCentreX(), ny = n->GetCentreY(), ng = recs[n].G;
        for (TPathControlerCase* c : around) {
            if (!c) continue;
            auto it = recs.find(c);
            if (it == recs.end()) {
                TRec r;
                evaluate(c, r);
                // An impassable cell gets no record, so it is evaluated afresh each time a
                // neighbour meets it.
                if (!r.Passable) continue;
                it = recs.emplace(c, r).first;
            }
            TRec& m = it->second;
            // A closed cell keeps its parent and cost even if a cheaper way turns up later.
            if (m.Closed) continue;
            // Start and goal are recorded whatever their ground, so an impassable goal can still
            // be entered.
            if (!m.Passable && c != start && c != goal) continue;
            const float dx = c->GetCentreX() - nx, dy = c->GetCentreY() - ny;
            const float cost = ng + std::sqrt(dx * dx + dy * dy) * m.Cout;
            if (m.Open) {
                if (cost < m.G) {
                    m.Parent = n;
                    m.G = cost;
                    push(m.G + m.H, c);
                }
            } else {
                m.Parent = n;
                m.G = cost;
                m.Open = true;
                m.H = estimate(c);
                push(m.G + m.H, c);
            }
        }
    }
    return {};
}
