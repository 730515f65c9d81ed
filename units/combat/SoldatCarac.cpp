/*
 * Binds a soldier type's characteristics to their data names and checks them once loaded.
 * XalLoaded shows each fault that CheckFaults returns but does not correct it, then fills in a
 * missing build time.
 */
#include "units/combat/SoldatCarac.h"

#include "platform/Dialog.h"
#include "units/combat/ArmureDescriptor.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSoldatCarac)
void TSoldatCarac::BindProperties(TPropertyBinder<TSoldatCarac>& b) {
    b.prop("PV", &TSoldatCarac::PV);
    b.prop("TempRecupSec", &TSoldatCarac::TempRecupSec);
    // Owned, so XalReleaseOwnedProperties in ReleaseResources takes care of it.
    b.prop("ArmureDescriptor", &TSoldatCarac::ArmureDescriptor).owned();
    b.prop("TempsConstructionEnSeconde", &TSoldatCarac::TempsConstructionEnSeconde);
    b.prop("Detectable", &TSoldatCarac::Detectable);
    b.prop("Blessable", &TSoldatCarac::Blessable);
    b.prop("Visualisable", &TSoldatCarac::Visualisable);
    b.prop("Selectionnable", &TSoldatCarac::Selectionnable);
    b.prop("ToujoursVisible", &TSoldatCarac::ToujoursVisible);
    b.prop("Partageable", &TSoldatCarac::Partageable);
    b.prop("NonSelectionnableEnGroupe", &TSoldatCarac::NonSelectionnableEnGroupe);
}

std::vector<std::string> TSoldatCarac::CheckFaults() const {
    std::vector<std::string> faults;
    // Written as a negation so that a value that is not a number is reported too.
    if (!(PV > 0)) faults.emplace_back("Il faut SoldatCarac.PV > 0 !");
    if (!(TempRecupSec > 0)) faults.emplace_back("Il faut SoldatCarac.TempRecupSec > 0 !");
    // Zero passes, because XalLoaded afterwards turns it into the default of 5 s.
    if (TempsConstructionEnSeconde < 0) faults.emplace_back("Il faut SoldatCarac.TempsConstructionEnSeconde >= 0 !");
    if (Selectionnable && (!Detectable || !Visualisable))
        faults.emplace_back("Un TypeWarrior Selectionnable doit etre Detectable et Visualisable !");
    // Together with the test above, this flag indirectly requires Detectable and Visualisable as
    // well.
    if (NonSelectionnableEnGroupe && !Selectionnable)
        faults.emplace_back("Un TypeWarrior non selectionnable en groupe doit etre selectionable !");
    if (ToujoursVisible && !Visualisable) faults.emplace_back("Un TypeWarrior ToujoursVisible doit etre Visualisable !");
    return faults;
}

void TSoldatCarac::XalLoaded() {
    TSuperXalObject::XalLoaded();
    for (const std::string& fault : CheckFaults())
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", fault);
    // No build time given means the default one.
    if (TempsConstructionEnSeconde == 0) TempsConstructionEnSeconde = 5.0f;
}

void TSoldatCarac::ReleaseResources() {
    // Runs before the base release, while the object's properties can still be walked.
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}
