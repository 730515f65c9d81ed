#pragma once
// A world of units and effect carriers without a scene or a task controller: carriers are in view
// at once, the effect layers are the fixture's own, and the test moves the three clocks and runs
// the layers turn by turn. Effect data loads into a database of the test's own.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "EffectsQDLFixture.h"
#include "app/tasks/CalqueTask.h"
#include "effects/EffectsContext.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/descriptors/Launchers.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/visibility/VirtualVisible.h"
#include "world/WorldClasses.h"
#include "world/WorldContext.h"
#include "world/mobiles/MobilePositionMinimal.h"
#include "world/mobiles/MobileSonLocal.h"
#include "world/units/Camp.h"
#include "world/units/UnitBaliseMinimal.h"

class LaunchFixture : public EffectsQDL, public TEffectsContext::IITimerLayers {
protected:
    void SetUp() override {
        EffectsQDL::SetUp();
        static bool worldRegistered = false;
        if (!worldRegistered) {
            RegisterWorldClasses();
            worldRegistered = true;
        }
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        ResetUnitXalList();
        TCamp::InitCamps();
        WorldContext().SceneVisibilityManagerFactory = &InViewManager;
        WorldImports().EffetContextParamFactory = &CreateEffetContextParamKardun;
        CreateEffectLaunchers();
        for (int i = 0; i < 11; ++i) Pausable[size_t(i)] = XalNew<TCalqueTask>(nullptr, "effect " + std::to_string(i));
        for (int i = 0; i < 6; ++i)
            NonPausable[size_t(i)] = XalNew<TCalqueTaskNonPausable>(nullptr, "non-pausable " + std::to_string(i));
        Pattern = XalNew<TCalqueTask>(nullptr, std::string("pattern"));
        EffectsContext().TimerLayers = this;
        Flags = CFFlags() ? nullptr : XalNew<TCFFlags>();
        CFFlags()->FGameTime = CFFlags()->FRealTime = CFFlags()->FNonPausableTime = 0;
    }
    void TearDown() override {
        KillMapUnits();
        Collect();
        EffectsContext().TimerLayers = nullptr;
        for (TCalqueTask*& l : Pausable) XalFreeAndNil(l);
        for (TCalqueTask*& l : NonPausable) XalFreeAndNil(l);
        XalFreeAndNil(Pattern);
        ReleaseEffectLaunchers();
        WorldContext().SceneVisibilityManagerFactory = nullptr;
        WorldImports().EffetContextParamFactory = nullptr;
        Collect();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        XalFreeAndNil(Flags);
        EffectsQDL::TearDown();
    }

    TCalqueTask* EffetLayer(int numero, bool nonPausable) override {
        return nonPausable ? NonPausable[size_t(numero)] : Pausable[size_t(numero)];
    }
    TCalqueTask* PatternLayer() override { return Pattern; }

    // One turn of `seconds`: the real and non-pausable clocks always move, the game clock (at
    // `speed`) and the pausable layers only when not paused.
    void Turn(double seconds = 0.05, bool paused = false, double speed = 1.0) {
        TCFFlags* f = CFFlags();
        f->FRealTime += seconds;
        f->FNonPausableTime += seconds;
        if (!paused) f->FGameTime += seconds * speed;
        for (TCalqueTask* l : NonPausable) l->Run();
        if (paused) return;
        for (TCalqueTask* l : Pausable) l->Run();
        Pattern->Run();
    }
    static double GameTime() { return CFFlags()->FGameTime; }

    static void Collect() {
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
    // A unit standing in the world (its position carries an effect brain).
    static TunitBalise* NewUnit(const TD3DVector& p = {1000, 1000, 0}, TCamp* camp = nullptr) {
        return TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D_Orientation3D>(p, camp, {1, 0, 0});
    }
    // The unit's context with its position as owner, launched on its position's brain.
    static void LaunchOnUnit(TEffetDescriptor* d, TunitBalise* u) {
        TEffetContextParam* c = u->CreateEffetContextParam();
        c->SetOwnerMobile(u->GetMobilePosition());
        GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(d, u->GetMobilePosition(), c, nullptr);
    }

    std::array<TCalqueTask*, 11> Pausable{};
    std::array<TCalqueTask*, 6> NonPausable{};
    TCalqueTask* Pattern = nullptr;
    TCFFlags* Flags = nullptr;

private:
    static TVisibilityManager* InViewManager(TMobilePosition* p) {
        auto* m = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
        m->CreateWithProxy(p, XalNew<TVirtualVisibleMatrixDependent>());
        m->SetInViewZone(true);
        return m;
    }
};
