#pragma once
// Value modificators: the changes spells make to one number of a unit (a factor, or bounds).
// Each list applies its modificators in the order they were added.

#include <cstdint>

#include "foundation/containers/NewList.h"
#include "foundation/object/SuperXalObject.h"

class TValueModificator : public TSuperXalObject {
    XAL_CLASS(TValueModificator, TSuperXalObject)
public:
    virtual float Modify(float x) { (void)x; return 0; }
    // Modify of the value as a float, rounded to the nearest integer (halves to even); a
    // result no integer holds is clamped.
    int32_t ModifyInt(int32_t x);
};

class TValueModificatorMultiply : public TValueModificator {
    XAL_CLASS(TValueModificatorMultiply, TValueModificator)
public:
    float Modify(float x) override { return x * Factor; }
    float Factor = 1;
};

// The minimum below it, the maximum above it, else the value.
class TValueModificatorBorne : public TValueModificator {
    XAL_CLASS(TValueModificatorBorne, TValueModificator)
public:
    float Modify(float x) override;
    float Min = 0, Max = 0;
};

// Holds its modificators without owning them (their spells do).
class TValueModificatorList : public TNewList {
    XAL_CLASS(TValueModificatorList, TNewList)
public:
    // Rounded after each modificator.
    int32_t ApplyInt(int32_t x) const;
    float ApplyFloat(float x) const;
    TValueModificator* GetModificator(int i) const { return static_cast<TValueModificator*>(GetItem(i)); }
};

// The seven lists of a unit's spells; each exists only while it holds a modificator.
class TValueModificatorContainerForSortilege : public TSuperXalObject {
    XAL_CLASS(TValueModificatorContainerForSortilege, TSuperXalObject)
public:
    enum TKind : int {
        DamageInflige,
        DamageRecu,
        Vitesse,
        Invisibilite,
        VisionFOW,
        VisionReaction,
        Confusion,
        kKindCount
    };
    void ReleaseResources() override;
    void Add(TKind kind, TValueModificator* m);
    // Releases the list when it becomes empty.
    void Remove(TKind kind, TValueModificator* m);
    // Nil while the kind has no modificator.
    TValueModificatorList* GetList(TKind kind) const { return FLists[kind]; }
    bool IsEmpty() const;

private:
    TValueModificatorList* FLists[kKindCount] = {};
};
