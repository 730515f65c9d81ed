/*
 * Keeps profile lists registered in a shared list while they live, and copies their profile
 * pointers into one list for a caller. Gather is the virtual step: each class decides there what
 * it appends and in which order.
 */
#include "foundation/services/ListProfile.h"

#include <algorithm>

XAL_IMPLEMENT_CLASS(TListProfile)
XAL_IMPLEMENT_CLASS(TListProfileNoSort)
XAL_IMPLEMENT_CLASS(TListProfile_Calque)
XAL_IMPLEMENT_CLASS(TListOfListProfile)

void TListProfile::AfterConstruction() {
    inherited::AfterConstruction();
    if (TListOfListProfile* all = ProfileListOfLists()) all->Add(this);
}

void TListProfile::ReleaseResources() {
    // Leaves the shared list before the base class releases its own resources.
    if (TListOfListProfile* all = ProfileListOfLists()) all->Remove(this);
    inherited::ReleaseResources();
}

void TListProfile::SortByName() {
    // Byte comparison: the inspector's order must not depend on the locale.
    Sort([](TSuperXalObject* a, TSuperXalObject* b) {
        return static_cast<TXalProfile*>(a)->GetNomProfile().compare(static_cast<TXalProfile*>(b)->GetNomProfile());
    });
}

void TListProfile::Gather(TListProfile* into) {
    // Reorders this list itself, even when `into` is nil; `into` is not sorted as a whole.
    SortByName();
    if (into && into != this) into->AddList(this);
}

void TListProfileNoSort::Gather(TListProfile* into) {
    if (into && into != this) into->AddList(this);
}

void TListProfile_Calque::RemoveLayer(IIProfiledLayer* layer) {
    // Drops every occurrence, since AddLayer accepts duplicates.
    FLayers.erase(std::remove(FLayers.begin(), FLayers.end(), layer), FLayers.end());
}

void TListProfile_Calque::Gather(TListProfile* into) {
    if (!into) return;
    for (IIProfiledLayer* layer : FLayers) {
        if (TXalProfile* p = layer->GetLayerProfile()) into->Add(p);
        if (TListProfile* l = layer->GetLayerProfileList())
            for (int32_t i = 0; i < l->Count(); ++i) into->Add(l->GetItem(i));
    }
}
