/*
 * Builds a resource store from the table images linked into the program and offers it through one
 * shared module. The constructor copies each image's name, file name and data into a store item;
 * Instance makes the module on demand.
 */
#include "qdl/parsing/MD_QDL.h"

#include <cstddef>
#include <cstdint>

#include "qdl/binary/RessourceStore.h"

// Written by the table generator (QDLParseTables.cpp in the build folder).
struct TPackedItemImage {
    const char* Name;
    const char* FullFileName;
    const uint8_t* ResData;
    size_t ResDataSize;
};
extern const TPackedItemImage kMD_QDLItems[2];

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMD_QDL)
void TMD_QDL::BindProperties(TPropertyBinder<TMD_QDL>& b) { b.prop("RessourceStore", &TMD_QDL::FRessourceStore).owned(); }

namespace {
TMD_QDL* gInstance = nullptr;
}

TMD_QDL::TMD_QDL() {
    FRessourceStore = XalNew<TRessourceStore>();
    try {
        for (const TPackedItemImage& image : kMD_QDLItems) {
            TPackedItem* item = FRessourceStore->GetItems()->Add();
            item->SetName(image.Name);
            item->SetFullFileName(image.FullFileName);
            item->ReadResData(image.ResData, image.ResDataSize);
        }
    } catch (...) {
        // A constructor that throws never becomes a complete object, so the store must be freed
        // here.
        XalFreeAndNil(FRessourceStore);
        throw;
    }
}

void TMD_QDL::ReleaseResources() {
    XalFreeAndNil(FRessourceStore);
    // Clearing the shared pointer lets a later Instance call make a new module instead of
    // returning a released one.
    if (gInstance == this) gInstance = nullptr;
    TSuperXalObject::ReleaseResources();
}

TMD_QDL* TMD_QDL::Instance() {
    if (!gInstance) gInstance = XalNew<TMD_QDL>();
    return gInstance;
}

void TMD_QDL::FreeInstance() { XalFree(gInstance); }
