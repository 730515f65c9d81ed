#pragma once
// A map's description of its grid: case counts, sea level, slope thresholds and where its height
// field comes from (the database object "CarteInfo/MapInfo").

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"

class THighFieldCarac;

class TMapInfo : public TSuperXalObject {
    XAL_CLASS(TMapInfo, TSuperXalObject)
public:
    TMapInfo();
    // Reports thresholds that contradict each other; loading goes on.
    void XalLoaded() override;
    void ReleaseResources() override;

    int32_t HauteurMer = 0;
    int32_t NbCaseX = 0;
    int32_t NbCaseY = 0;
    // Owned.
    THighFieldCarac* HighField = nullptr;
    float DifferenceAltitudePourPenteForte = 0;
    float DifferenceAltitudePourPenteFaible = 0;
    std::string TextureMinimap;
};
