/*
 * Binds the three seeds by name and fills the one record kept in the units context; a record
 * already there is left untouched, so a second call changes nothing.
 */
#include "units/ai/RandomSeedRecord.h"

#include "units/UnitsContext.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TRandSeedRecord)
void TRandSeedRecord::BindProperties(TPropertyBinder<TRandSeedRecord>& b) {
    b.prop("Seed1", &TRandSeedRecord::Seed1);
    b.prop("Seed2", &TRandSeedRecord::Seed2);
    b.prop("Seed3", &TRandSeedRecord::Seed3);
}

void CreateRandSeedRecord() {
    TSuperXalObject*& slot = UnitsContext().RandSeedRecord;
    if (slot) return;
    auto* record = XalNew<TRandSeedRecord>();
    record->Seed1 = 1;
    record->Seed2 = 2;
    record->Seed3 = 3;
    slot = record;
}
