/*
 * Ties a map's grid settings to their stored names and checks the slope thresholds once loading
 * has filled them in.
 */
#include "world/grid/MapInfo.h"

#include "platform/Dialog.h"
#include "world/grid/HighFieldCarac.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMapInfo)
void TMapInfo::BindProperties(TPropertyBinder<TMapInfo>& b) {
    b.prop("HauteurMer", &TMapInfo::HauteurMer);
    b.prop("NbCaseX", &TMapInfo::NbCaseX);
    b.prop("NbCaseY", &TMapInfo::NbCaseY);
    b.prop("HighField", &TMapInfo::HighField).owned();
    b.prop("DifferenceAltitudePourPenteForte", &TMapInfo::DifferenceAltitudePourPenteForte);
    b.prop("DifferenceAltitudePourPenteFaible", &TMapInfo::DifferenceAltitudePourPenteFaible);
    b.prop("TextureMinimap", &TMapInfo::TextureMinimap);
}

TMapInfo::TMapInfo() {
    // An object made in code starts with the sea at 500, while one being loaded keeps 0 until its
    // properties are read.
    if (!IsCreatingForLoad()) HauteurMer = 500;
}

void TMapInfo::XalLoaded() {
    TSuperXalObject::XalLoaded();
    auto error = [](const std::string& text) {
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, platform::kProgramTitle, text);
    };
    if (DifferenceAltitudePourPenteFaible < 0)
        error("Il faut DifferenceAltitudePourPenteFaible >= 0 dans " + ClassName());
    // Equal thresholds are accepted and leave no gentle slopes: with both at 100, a difference of
    // 101 is already steep and 100 is still flat.
    if (DifferenceAltitudePourPenteForte < DifferenceAltitudePourPenteFaible)
        error("Il faut DifferenceAltitudePourPenteFaible <= DifferenceAltitudePourPenteForte dans " + ClassName());
}

void TMapInfo::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}
