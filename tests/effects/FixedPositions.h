#pragma once
// Fixed positions put in a selector's list the way a load fills it: the list owns them.

#include "effects/targets/CibleInfo.h"
#include "foundation/containers/NewList.h"

inline void AddFixedPosition(TNewList* list, const TD3DVector& at, const TD3DVector& orientation) {
    auto* position = TConcreteXalPosition::Create(at, nullptr, orientation);
    list->Add(position);
    list->AdoptItem(position);
}
