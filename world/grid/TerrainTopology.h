#pragma once
// The ground classified under each small case (a fifth of a world case on a side): sea, steep
// slope, gentle slope or flat land, and whether a whole area lies under or above the sea.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TXalArraySingle;
class TMapInfo;

class TSuperCaseTopology : public TSuperXalObject {
    XAL_CLASS(TSuperCaseTopology, TSuperXalObject)
public:
    virtual bool IsPenteForte() const { return false; }
    virtual bool IsPenteFaible() const { return false; }
    virtual bool IsMer() const { return false; }
    virtual bool IsPlaine() const { return false; }
    virtual bool IsAllUnderSea() const { return false; }
    virtual bool IsAllAboveSea() const { return false; }
    virtual void SetPenteForte(bool) {}
    virtual void SetPenteFaible(bool) {}
    virtual void SetMer(bool) {}
    virtual void SetPlaine(bool) {}
    virtual void SetAllUnderSea(bool) {}
    virtual void SetAllAboveSea(bool) {}
};

// A new one knows nothing yet: no kind, and both all-under-sea and all-above-sea hold until a
// merged area says otherwise.
class TBasicCaseTopology : public TSuperCaseTopology {
    XAL_CLASS(TBasicCaseTopology, TSuperCaseTopology)
public:
    bool IsPenteForte() const override { return FPenteForte; }
    bool IsPenteFaible() const override { return FPenteFaible; }
    bool IsMer() const override { return FMer; }
    bool IsPlaine() const override { return FPlaine; }
    bool IsAllUnderSea() const override { return FAllUnderSea; }
    bool IsAllAboveSea() const override { return FAllAboveSea; }
    void SetPenteForte(bool v) override { FPenteForte = v; }
    void SetPenteFaible(bool v) override { FPenteFaible = v; }
    void SetMer(bool v) override { FMer = v; }
    void SetPlaine(bool v) override { FPlaine = v; }
    void SetAllUnderSea(bool v) override { FAllUnderSea = v; }
    void SetAllAboveSea(bool v) override { FAllAboveSea = v; }

    // Exactly one of the four kinds is set.
    bool IsPure() const { return FIsPure; }
    void SetPure(bool v) { FIsPure = v; }
    // Adds other's kinds; the all-under / all-above marks hold only while both hold.
    void Merge(const TSuperCaseTopology& other);
    // Back to the state of a new one.
    void Reset();

private:
    bool FIsPure = false;
    bool FPenteForte = false;
    bool FPenteFaible = false;
    bool FMer = false;
    bool FPlaine = false;
    bool FAllUnderSea = true;
    bool FAllAboveSea = true;
};

class TTerrainTopology : public TSuperXalObject {
    XAL_CLASS(TTerrainTopology, TSuperXalObject)
public:
    // Copies what it needs from the map info (the case counts, sea level, height field and slope
    // thresholds); five small cases per world case.
    static TTerrainTopology* CreateForMap(TMapInfo* mapInfo);
    void XalLoaded() override;

    int32_t GetSmallCaseCountX() const { return GameWorldCaseCountX * GameWorldCaseSizeInSmallCases; }
    int32_t GetSmallCaseCountY() const { return GameWorldCaseCountY * GameWorldCaseSizeInSmallCases; }
    float GetRatioX() const { return FRatioX; }
    float GetRatioY() const { return FRatioY; }

    // A new topology of one small case (x along X, y along Y); the caller frees it.
    TBasicCaseTopology* ClassifySmallCase(int32_t x, int32_t y) const;
    // The same from the pile of temporaries, for a caller that frees it at once.
    TBasicCaseTopology* GetSmallCaseTopology(int32_t x, int32_t y) const;
    // Small case (i, j) of world case (row, column); the caller frees it.
    TBasicCaseTopology* GetSmallCaseOfCase(int32_t row, int32_t column, int32_t i, int32_t j) const;
    // Every small case of world case (row, column) merged; the caller frees it.
    TBasicCaseTopology* GetCaseTopology(int32_t row, int32_t column) const;
    // Every small case from (x1, y1) to (x2, y2) inclusive merged; an empty rectangle gives a new
    // topology. The caller frees it.
    TBasicCaseTopology* GetRectTopology(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;

    // Not owned: the map's characteristic owns the height field.
    TXalArraySingle* IFF = nullptr;
    int32_t GameWorldCaseCountX = 0;
    int32_t GameWorldCaseCountY = 0;
    int32_t GameWorldCaseSizeInSmallCases = 5;
    TMapInfo* OptionalMapInfo = nullptr;
    float DifferenceAltitudePourPenteForte = 0;
    float DifferenceAltitudePourPenteFaible = 0;
    float HauteurMer = 0;

    // The samples per small case along X and Y, from the height field and the case counts.
    void ComputeRatios();

private:
    void CopyFromMap(TMapInfo* mapInfo);
    void ClassifyInto(int32_t x, int32_t y, TBasicCaseTopology& t) const;
    void MergeRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, TBasicCaseTopology& into) const;

    float FRatioX = 0;
    float FRatioY = 0;
};
