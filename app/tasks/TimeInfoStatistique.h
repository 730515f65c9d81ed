#pragma once
// A running statistic of per-turn samples: the last sample, the mean, extremes and spread of
// the last N, and a per-second rate of the counts added with the samples.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TTimeInfoStatistique : public TSuperXalObject {
    XAL_CLASS(TTimeInfoStatistique, TSuperXalObject)
public:
    TTimeInfoStatistique() : TTimeInfoStatistique("", "", 10, 0, 40, 0.001f) {}
    // `scale`: seconds in one unit of the samples (0.001 for milliseconds).
    TTimeInfoStatistique(std::string name, std::string unit, int32_t n, float lower, float upper, float scale);

    void AddSample(int32_t count, float value);

    const std::string& GetName() const { return FName; }
    const std::string& GetUnite() const { return FUnite; }
    int32_t GetNbTourPourMoyenne() const { return FN; }
    float GetDureeInstantaneeTour() const { return FDureeInstantaneeTour; }
    float GetDureeMoyenne() const { return FDureeMoyenne; }
    float GetDureeMax() const { return FDureeMax; }
    float GetDureeMin() const { return FDureeMin; }
    float GetEcartTypeProportion() const { return FEcartTypeProportion; }
    bool GetValueOk() const { return FValueOk; }
    float GetValueACalculerParSeconde() const { return FParSeconde; }
    // The per-second value between the bounds, as 0 .. 1.
    float GetGauge() const;
    // The name, " : " and the per-second value with two decimals.
    std::string GetInfo() const;

private:
    std::string FName;
    std::string FUnite;
    int32_t FN = 10;
    float FLower = 0;
    float FUpper = 40;
    float FScale = 0.001f;
    std::vector<float> FRing;  // N + 1 samples
    int32_t FPos = 0;
    int64_t FAdded = 0;
    float FDureeInstantaneeTour = 0;
    float FDureeMoyenne = 0;
    float FDureeMax = 0;
    float FDureeMin = 0;
    float FEcartTypeProportion = 0;
    bool FValueOk = false;
    float FParSeconde = 0;
    double FTimeAccumulator = 0;
    double FCountAccumulator = 0;
};
