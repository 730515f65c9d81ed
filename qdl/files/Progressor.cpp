/*
 * Keeps the newest progressor in a global slot and, in the timing kind, adds up the amounts
 * reported and measures the seconds since Restart. Construction fills the slot and starts the
 * measurement.
 */
#include "qdl/files/Progressor.h"

#include "platform/Clock.h"

XAL_IMPLEMENT_CLASS(TProgressor)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TProgressorSaveTime)
void TProgressorSaveTime::BindProperties(TPropertyBinder<TProgressorSaveTime>& b) {
    b.prop("Total", &TProgressorSaveTime::Total);
    b.prop("DureeEnSecondes", &TProgressorSaveTime::DureeEnSecondes);
}

namespace {
TProgressor* gProgressor = nullptr;
}

TProgressor* Progressor() { return gProgressor; }

void TProgressor::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    gProgressor = this;
}

void TProgressor::ReleaseResources() {
    // An older progressor released after a newer one was made must leave the newer one's slot
    // alone.
    if (gProgressor == this) gProgressor = nullptr;
    FHandler = nullptr;
    TSuperXalObject::ReleaseResources();
}

namespace {
double ProgressorSeconds() { return double(platform::Clock().NowNs()) * 1e-9; }
}  // namespace

void TProgressorSaveTime::AfterConstruction() {
    TProgressor::AfterConstruction();
    Restart();
}

void TProgressorSaveTime::Restart() {
    Total = 0;
    DureeEnSecondes = 0;
    FStart = ProgressorSeconds();
}

void TProgressorSaveTime::OnReport(int32_t amount) {
    Total += amount;
    // Replaced, not summed: the time from Restart to the latest report.
    DureeEnSecondes = ProgressorSeconds() - FStart;
}
