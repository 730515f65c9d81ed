#pragma once
// The record of three random seeds that the unit-base start-up makes with the values 1, 2, 3 and
// keeps for the program's run. It holds them only: the match's draws come from the program's
// one seeded generator.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TRandSeedRecord : public TSuperXalObject {
    XAL_CLASS(TRandSeedRecord, TSuperXalObject)
public:
    int32_t Seed1 = 0;
    int32_t Seed2 = 0;
    int32_t Seed3 = 0;
};

// The start-up step: the record, made when missing, with the seeds 1, 2, 3.
void CreateRandSeedRecord();
