/*
 * Keeps running statistics of a measured value. Each AddSample call feeds two independent results:
 * mean, extremes and variation over the last FN samples, held in a ring, and a per-second rate
 * built from accumulated counts and time. The gauge and the info text read only the rate.
 */
#include "app/tasks/TimeInfoStatistique.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTimeInfoStatistique)
void TTimeInfoStatistique::BindProperties(TPropertyBinder<TTimeInfoStatistique>& b) {
    b.readonly("Unite", &TTimeInfoStatistique::GetUnite);
    b.readonly("NbTourPourMoyenne", &TTimeInfoStatistique::GetNbTourPourMoyenne);
    b.readonly("DureeInstantaneeTour", &TTimeInfoStatistique::GetDureeInstantaneeTour);
    b.readonly("DureeMoyenne", &TTimeInfoStatistique::GetDureeMoyenne);
    b.readonly("DureeMax", &TTimeInfoStatistique::GetDureeMax);
    b.readonly("DureeMin", &TTimeInfoStatistique::GetDureeMin);
    b.readonly("EcartTypeProportion", &TTimeInfoStatistique::GetEcartTypeProportion);
    b.readonly("ValueOk", &TTimeInfoStatistique::GetValueOk);
    b.readonly("ValueACalculerParSeconde", &TTimeInfoStatistique::GetValueACalculerParSeconde);
    b.readonly("Info", &TTimeInfoStatistique::GetInfo);
}
XAL_MARK_INTERNAL(TTimeInfoStatistique)

TTimeInfoStatistique::TTimeInfoStatistique(std::string name, std::string unit, int32_t n, float lower, float upper,
                                           float scale)
    : FName(std::move(name)), FUnite(std::move(unit)), FN(std::max(1, n)), FLower(lower), FUpper(upper),
      FScale(scale), FRing(size_t(FN) + 1, 0.0f) {}

void TTimeInfoStatistique::AddSample(int32_t count, float value) {
    const int32_t size = FN + 1;
    FRing[size_t(FPos)] = value;
    FDureeInstantaneeTour = value;
    ++FAdded;
    // With FN = 3 the ring has 4 cells and the window figures start at the fifth sample; until
    // then they are left untouched.
    if (FAdded > size) FValueOk = true;
    if (FValueOk) {
        // The last N samples, oldest first, end at FPos.
        double sum = 0, sq = 0;
        float mx = value, mn = value;
        float prev = 0;
        for (int32_t k = FN - 1; k >= 0; --k) {
            // Adding size keeps the index from going negative: with FPos = 1 and FN = 3 the cells
            // read are 3, 0, 1.
            const float v = FRing[size_t((FPos - k + size) % size)];
            sum += v;
            mx = std::max(mx, v);
            mn = std::min(mn, v);
            // Sums squared steps between neighbouring samples, not distances from the mean; the
            // oldest has no predecessor here. Samples 10, 12, 11 give 4 + 1 = 5, then sqrt(5) / 3
            // / 11, about 0.07.
            if (k != FN - 1) sq += double(v - prev) * double(v - prev);
            prev = v;
        }
        FDureeMoyenne = float(sum / FN);
        FDureeMax = mx;
        FDureeMin = mn;
        FEcartTypeProportion = FDureeMoyenne > 0 ? float(std::sqrt(sq) / FN / FDureeMoyenne) : 0.0f;
    }
    FPos = (FPos + 1) % size;
    FTimeAccumulator += double(value) * FScale;
    FCountAccumulator += count;
    if (FTimeAccumulator >= 1.0) {
        // The part beyond one second carries over at the same rate: 10 counts in 1.25 give 8,
        // leaving 2 counts in 0.25.
        FParSeconde = float(FCountAccumulator / FTimeAccumulator);
        FCountAccumulator -= FParSeconde;
        FTimeAccumulator -= 1.0;
    }
}

float TTimeInfoStatistique::GetGauge() const {
    // An empty or inverted range gives 0 and avoids dividing by zero; a rate of 30 between 20 and
    // 60 gives 0.25.
    if (FUpper <= FLower) return 0;
    return std::clamp((FParSeconde - FLower) / (FUpper - FLower), 0.0f, 1.0f);
}

std::string TTimeInfoStatistique::GetInfo() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", double(FParSeconde));
    return FName + " : " + buf;
}
