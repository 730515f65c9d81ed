/*
 * Changes a number through a chain of modificators, in integer or float form. The container keeps
 * one list per kind, made by the first Add and freed by the Remove that empties it, so a null slot
 * means there is nothing to apply.
 */
#include "units/spells/ValueModificator.h"

#include <algorithm>
#include <cmath>

XAL_IMPLEMENT_CLASS(TValueModificator)
XAL_MARK_INTERNAL(TValueModificator)
XAL_IMPLEMENT_CLASS(TValueModificatorMultiply)
XAL_MARK_INTERNAL(TValueModificatorMultiply)
XAL_IMPLEMENT_CLASS(TValueModificatorBorne)
XAL_MARK_INTERNAL(TValueModificatorBorne)
XAL_IMPLEMENT_CLASS(TValueModificatorList)
XAL_MARK_INTERNAL(TValueModificatorList)
XAL_IMPLEMENT_CLASS(TValueModificatorContainerForSortilege)
XAL_MARK_INTERNAL(TValueModificatorContainerForSortilege)

int32_t TValueModificator::ModifyInt(int32_t x) {
    const double v = double(Modify(float(x)));
    // Infinities go to the matching integer limit; NaN fails both comparisons and gives 0.
    if (!std::isfinite(v)) return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    // The clamp works in double, which holds both limits exactly, and comes before the cast
    // because casting an out-of-range value is undefined.
    return int32_t(std::nearbyint(std::clamp(v, double(INT32_MIN), double(INT32_MAX))));
}

float TValueModificatorBorne::Modify(float x) {
    if (x < Min) return Min;
    if (x > Max) return Max;
    return x;
}

int32_t TValueModificatorList::ApplyInt(int32_t x) const {
    // Rounding at each step matters: 5 halved twice gives 2, then 1, where ApplyFloat gives 1.25.
    for (int i = 0; i < GetCount(); ++i) x = GetModificator(i)->ModifyInt(x);
    return x;
}

float TValueModificatorList::ApplyFloat(float x) const {
    for (int i = 0; i < GetCount(); ++i) x = GetModificator(i)->Modify(x);
    return x;
}

void TValueModificatorContainerForSortilege::ReleaseResources() {
    for (TValueModificatorList*& l : FLists) XalFreeAndNil(l);
    TSuperXalObject::ReleaseResources();
}

void TValueModificatorContainerForSortilege::Add(TKind kind, TValueModificator* m) {
    if (!m) return;
    if (!FLists[kind]) FLists[kind] = XalNew<TValueModificatorList>();
    FLists[kind]->Add(m);
}

void TValueModificatorContainerForSortilege::Remove(TKind kind, TValueModificator* m) {
    TValueModificatorList* l = FLists[kind];
    if (!l) return;
    l->Remove(m);
    if (l->GetCount() == 0) XalFreeAndNil(FLists[kind]);
}

bool TValueModificatorContainerForSortilege::IsEmpty() const {
    // Relies on Remove never leaving an empty list behind.
    for (TValueModificatorList* l : FLists)
        if (l) return false;
    return true;
}
