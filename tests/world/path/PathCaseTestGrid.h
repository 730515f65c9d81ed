#pragma once
// A small map of floor path cells for the path-finding tests and benchmark: W × H cells 100
// units apart, linked to their 4 or 8 neighbours, "Mer" where the map says '#'.

#include <cmath>
#include <string>
#include <vector>

#include "foundation/memory/XalGC_ForKillObject.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControlerCase.h"
#include "world/floors/Plancher.h"

// A floor over a grid of cells 100 units apart: its cells by (i, j), the cell under a point.
class TPathCaseTestFloor : public TPlancher {
public:
    TPathCaseTestFloor(const std::vector<TPathControlerCasePlancher*>* cells, int w, int h) : Cells(cells), W(w), H(h) {}
    TPathControlerCase* GetCaseChecked(int32_t i, int32_t j) const override {
        return i >= 0 && j >= 0 && i < W && j < H && size_t(j * W + i) < Cells->size() ? (*Cells)[size_t(j * W + i)] : nullptr;
    }
    TPathControlerCase* GetCase(int32_t i, int32_t j) const override { return GetCaseChecked(i, j); }
    TPathControlerCase* GetCaseAt(const TD3DVector& p) const override {
        return GetCaseChecked(int32_t(std::floor(p.x / 100)), int32_t(std::floor(p.y / 100)));
    }
    bool IsInside(float x, float y) const override { return x >= 0 && y >= 0 && x < 100.0f * W && y < 100.0f * H; }
    const std::vector<TPathControlerCasePlancher*>* Cells;
    int W, H;
};

struct TPathCaseTestGrid {
    int W = 0, H = 0;
    std::vector<TPathControlerCasePlancher*> Cells;
    TPathCaseTestFloor* Floor = nullptr;

    // Rows from y = 0 up; '#' is sea, anything else plain.
    TPathCaseTestGrid(const std::vector<std::string>& rows, bool diagonals) {
        EnsurePathCaseTypes();
        H = int(rows.size());
        W = int(rows[0].size());
        TPathControlerCaseTopology* plaine = FindPathCaseTopology("Plaine");
        TPathControlerCaseTopology* mer = FindPathCaseTopology("Mer");
        Floor = XalNew<TPathCaseTestFloor>(&Cells, W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                Cells.push_back(TPathControlerCasePlancher::CreateAt(rows[size_t(y)][size_t(x)] == '#' ? mer : plaine,
                                                                      100.0f * x + 50, 100.0f * y + 50, x, y, Floor));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || (!diagonals && dx != 0 && dy != 0)) continue;
                        if (x + dx < 0 || y + dy < 0 || x + dx >= W || y + dy >= H) continue;
                        At(x, y)->AddVoisin(At(x + dx, y + dy));
                    }
    }
    ~TPathCaseTestGrid() {
        for (TPathControlerCasePlancher* c : Cells)
            if (c->IsXalAlive() && !c->IsDying()) c->Kill();
        if (Floor->IsXalAlive() && !Floor->IsDying()) Floor->Kill();
        // Killed cells wait for the collector's steps.
        for (int i = 0; i < TXalGC_ForKillObject::kDefaultDelay + 2; ++i) XalGC_ForKillObjectInstance()->Step();
    }
    TPathControlerCasePlancher* At(int x, int y) const { return Cells[size_t(y * W + x)]; }
};

