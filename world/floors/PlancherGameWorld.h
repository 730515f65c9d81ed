#pragma once
// The world floor: the ground of the whole arena over the map's height field, with one path
// cell per world case.

#include <cstdint>
#include <vector>

#include "world/floors/Plancher.h"

class TGameWorld;
class TNewList;

class TPlancherGameWorld : public TPlancherWithHighField {
    XAL_CLASS(TPlancherGameWorld, TPlancherWithHighField)
public:
    // Over the world's height field at `scale` samples per world unit; a path-cell slot per case.
    static TPlancherGameWorld* CreateForGameWorld(TGameWorld* world, TXalArraySingle* highField, float scale);
    // The world going: the floor answers neutral values until its deferred release.
    void DetachFromGameWorld();
    TGameWorld* GetGameWorld() const { return FGameWorld; }

    int32_t GetNbCaseX() const override;
    int32_t GetNbCaseY() const override;
    float GetSizeCaseX() const override;
    float GetSizeCaseY() const override;
    bool IsInside(float x, float y) const override;
    // Inside: kept. Outside: X and Y brought 0.01 inside the world; Z kept as given.
    TD3DVector ClampInside(const TD3DVector& point) const override;
    TPathControlerCase* GetCaseChecked(int32_t i, int32_t j) const override;
    // Indices outside the grid read nil and store nothing.
    TPathControlerCase* GetCase(int32_t i, int32_t j) const override;
    void SetCase(int32_t i, int32_t j, TPathControlerCase* cell) override;
    // GetCase without the virtual call, for the searches that read every neighbour's cell.
    TPathControlerCase* GridCase(int32_t i, int32_t j) const {
        if (i < 0 || j < 0 || i >= FNbX || j >= FNbY) return nullptr;
        return FCases[size_t(i) * size_t(FNbY) + size_t(j)];
    }
    // The cell of the world case under the point; for an expanded cell, the small cell the
    // path-cell layer names.
    TPathControlerCase* GetCaseAt(const TD3DVector& point) const override;

    // The marks that block vision (a positive vision-block height) on the floor's cells, counted
    // per block of 4 × 4 cases: where none stands, a line of sight over ground below the eye has
    // nothing to walk past. A mark counts while its cell is the one the floor holds there.
    void CountVisionBlocker(TPathControlerCase* cell, TPathControlerCaseModificator* mark, bool added) override;
    // Whether a mark that blocks vision stands on a case of rows i1..i2, columns j1..j2 (clamped).
    bool HasVisionBlockerIn(int32_t i1, int32_t j1, int32_t i2, int32_t j2) const;

    void ReleaseResources() override;

private:
    TGameWorld* FGameWorld = nullptr;
    int32_t FNbX = 0;
    int32_t FNbY = 0;
    // [i][j] as the world cases: i along X.
    std::vector<TPathControlerCase*> FCases;
    // Vision-blocking marks per block of 4 × 4 cases, [i / 4][j / 4].
    std::vector<int32_t> FVisionBlockers;
    int32_t FBlocksY = 0;
    bool FVisionBlockersUnsure = false;
    void CountCellVisionBlockers(TPathControlerCase* cell, bool counted);
    TNewList* FWorkList = nullptr;
};
