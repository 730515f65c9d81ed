/*
 * Binds the game constants to their property names and keeps the objects loaded from one data
 * file. LoadDiversMetaData fills the shared list, DiversMetaData looks the constants up in it, and
 * ReleaseDiversMetaData empties it, after which a new load reads the file again.
 */
#include "app/settings/DiversMetaData.h"

#include <vector>

#include "qdl/db/QDLDatabase_Load.h"

namespace {
std::vector<TSuperXalObject*> gDiversObjects;
// Kept apart from the list, so that a file without objects is not read again at the next call.
bool gDiversLoaded = false;
}  // namespace

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TLODCameraMoving)
void TLODCameraMoving::BindProperties(TPropertyBinder<TLODCameraMoving>& b) {
    b.prop("Active", &TLODCameraMoving::FActive);
    b.prop("FacteurMultiplicateur", &TLODCameraMoving::FFacteurMultiplicateur);
    b.prop("NBToursPourMiseEnPlace", &TLODCameraMoving::FNBToursPourMiseEnPlace);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOptimCameraMoving)
void TOptimCameraMoving::BindProperties(TPropertyBinder<TOptimCameraMoving>& b) {
    b.prop("DistanceSeuilPourRefreshLand", &TOptimCameraMoving::FDistanceSeuilPourRefreshLand);
    b.prop("PourcentageCasePareil", &TOptimCameraMoving::FPourcentageCasePareil);
    b.prop("PourcentageCasePareil_CasRotation", &TOptimCameraMoving::FPourcentageCasePareil_CasRotation);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TProfilerMetaData)
void TProfilerMetaData::BindProperties(TPropertyBinder<TProfilerMetaData>& b) {
    b.prop("SeuilTour", &TProfilerMetaData::FSeuilTour);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDiversMetaData)
void TDiversMetaData::BindProperties(TPropertyBinder<TDiversMetaData>& b) {
    b.prop("DureeEnSecondeCadavre", &TDiversMetaData::FDureeEnSecondeCadavre);
    b.prop("FacteurMultiplicateur_AnimMarine", &TDiversMetaData::FFacteurMultiplicateur_AnimMarine);
    b.prop("PorteeProtectionArbre", &TDiversMetaData::FPorteeProtectionArbre);
    b.prop("MalusProtectionArbre", &TDiversMetaData::FMalusProtectionArbre);
    // Marked as owned to match ReleaseResources, which frees these three sub-objects.
    b.prop("LODCameraMoving", &TDiversMetaData::FLODCameraMoving).owned();
    b.prop("OptimCameraMoving", &TDiversMetaData::FOptimCameraMoving).owned();
    b.prop("ProfilerMetaData", &TDiversMetaData::FProfilerMetaData).owned();
}

void TDiversMetaData::ReleaseResources() {
    XalFreeAndNil(FLODCameraMoving);
    XalFreeAndNil(FOptimCameraMoving);
    XalFreeAndNil(FProfilerMetaData);
    TSuperXalObject::ReleaseResources();
}

void LoadDiversMetaData() {
    if (gDiversLoaded) return;
    // The flag is set after this call, so a load that throws leaves it false and the next call
    // tries again.
    gDiversObjects = TQDLDatabase_Load::Global()->LoadFileObjectsNow("DataLight\\GlobalParam\\DiversMetaData.qdl");
    gDiversLoaded = true;
}

TDiversMetaData* DiversMetaData() {
    // The first object of the class wins; later ones are passed over.
    for (TSuperXalObject* o : gDiversObjects)
        if (auto* d = dynamic_cast<TDiversMetaData*>(o)) return d;
    return nullptr;
}

void ReleaseDiversMetaData() {
    // Pointers obtained from DiversMetaData are no longer valid after this.
    for (TSuperXalObject* o : gDiversObjects) XalFree(o);
    gDiversObjects.clear();
    gDiversLoaded = false;
}
