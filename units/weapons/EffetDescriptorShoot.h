#pragma once
// The shoot effect: while the launching unit lives, the effect's owner mobile fires its weapon at the context's target unit while it
// lives, else at the context's target point and floor.

#include "effects/descriptors/EffetDescriptor.h"

class TWeaponDescriptor;

class TEffetDescriptorShoot : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorShoot, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void EnumerateRessources(TNewList* list) override;
    // Reports a missing weapon.
    void XalLoaded() override;
    TWeaponDescriptor* WeaponDescriptor = nullptr;
};

class TOrderEffetShoot : public TContainerOrder {
    XAL_CLASS(TOrderEffetShoot, TContainerOrder)
public:
    // Shoots once, then finishes.
    void Start() override;
    void Resume() override { Finish(); }

    // References, not owned.
    TEffetDescriptorShoot* Descriptor = nullptr;
    TEffetContextParam* Context = nullptr;
};
