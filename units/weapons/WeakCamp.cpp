/*
 * Remembers a camp and proves it still exists before handing it out, through a handle on its
 * companion or, lacking one, a search of the camp list.
 */
#include "units/weapons/WeakCamp.h"

#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/KillableXalObject.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"

void TWeakCamp::Set(TCamp* camp) {
    Clear();
    FCamp = camp;
    TKillableXalObject* companion = camp ? static_cast<TKillableXalObject*>(camp->GetDataCompanion()) : nullptr;
    if (companion && !companion->IsXalDead()) {
        FHandle = XalNew<TKillableList_OneKillableXalObject>();
        FHandle->SetObject(companion);
    }
}

TCamp* TWeakCamp::Get() const {
    if (!FCamp) return nullptr;
    if (FHandle) return FHandle->GetObject() ? FCamp : nullptr;
    // Without a companion: the camp counts while it is in the camp list.
    TNewList* camps = WorldContext().CampList;
    // FCamp may point at a camp already gone, so it is compared here and not dereferenced.
    for (int i = 0; camps && i < camps->GetCount(); ++i)
        if (camps->GetItem(i) == FCamp) return FCamp;
    return nullptr;
}

void TWeakCamp::Clear() {
    // The handle is this object's own, so it is killed before being forgotten.
    if (FHandle) FHandle->Kill();
    FHandle = nullptr;
    FCamp = nullptr;
}
