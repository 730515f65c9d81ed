#pragma once
// The shoot effect: while the launching unit lives, the effect's owner mobile fires its weapon at the context's target unit while it
// lives, else at the context's target point and floor. In test mode the effect's support fires
// straight ahead, a given distance away, with a context of its own.

#include "effects/descriptors/EffetDescriptor.h"

class TWeaponDescriptor;

class TEffetDescriptorShoot : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorShoot, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    void EnumerateRessources(TNewList* list) override;
    // Reports a missing weapon; a test distance of 0 becomes 4000.
    void XalLoaded() override;
    TWeaponDescriptor* WeaponDescriptor = nullptr;
    bool DebugForTest3D = false;
    float DebugDistanceTir = 0;
};

class TOrderEffetShoot : public TContainerOrder {
    XAL_CLASS(TOrderEffetShoot, TContainerOrder)
public:
    // Shoots once, then finishes.
    void Start() override;
    void Resume() override { Finish(); }
    void ReleaseResources() override;
    // Test mode: the order owns a new empty context that Start fills from the support.
    void SetTestMode(float distance);
    bool IsTestMode() const { return FOwnedContext != nullptr; }

    // References, not owned (but for the test mode's context).
    TEffetDescriptorShoot* Descriptor = nullptr;
    TEffetContextParam* Context = nullptr;

private:
    // The support's unit shoots at the point the distance ahead, on the support's floor.
    void PrepareTestShot();
    TEffetContextParam* FOwnedContext = nullptr;
    float FTestDistance = 0;
};
