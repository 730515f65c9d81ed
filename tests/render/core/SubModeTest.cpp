/*
 * Applies culling presets through a grouper and its culling handler, and compares the device calls
 * recorded by a wrapper as text with the expected list. A preset's Apply passes the preset to the
 * current grouper, which gives its chosen sub mode to the handler. D.Take() hands over the calls
 * made since the previous Take, so tests take and drop set-up traffic before the step they
 * measure.
 */
#include <gtest/gtest.h>

#include "NullDeviceWrapper.h"
#include "render/core/renderstate/SubMode.h"

namespace {

using TCalls = std::vector<std::string>;

// A preset of one family: the culling choice it makes.
class TCullPreset : public ZIDGroupRenderState {
public:
    ZIDRenderStateSubMode* Choice = nullptr;
    void Apply() override { SubModeMegaGrouper()->ApplyPreset(this); }
};

class TCullGrouper : public TSubModeMegaGrouper {
public:
    void ApplyPresetStates(ZIDGroupRenderState* preset) override {
        // The cast is unchecked: whatever preset reaches this grouper must be a TCullPreset, with
        // its Choice filled in as SetUp does.
        CullingHandler()->Apply(static_cast<TCullPreset*>(preset)->Choice);
    }
};

// A sub mode applied as another one.
class TVirtualCull : public TCullingSubMode {
public:
    bool IsVirtual() const override { return true; }
};

class SubModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        G = XalNew<TCullGrouper>();
        // The handler must be added before CullingHandler() can be used to fetch it and its two
        // sub modes.
        G->AddHandler(XalNew<ZIDRenderStateSubModeHandler_Culling>());
        H = CullingHandler();
        On->Choice = H->Oui();
        Off->Choice = H->Non();
    }
    void TearDown() override {
        XalFree(On);
        XalFree(Off);
        XalFree(G);
    }
    static std::string Cull(uint32_t v) { return "SetRenderState(22," + std::to_string(v) + ")"; }
    TNullDeviceWrapper D;
    TCullGrouper* G = nullptr;
    ZIDRenderStateSubModeHandler_Culling* H = nullptr;
    TCullPreset* On = XalNew<TCullPreset>();
    TCullPreset* Off = XalNew<TCullPreset>();
};

TEST_F(SubModeTest, OnlyChangesReachTheDevice) {
    On->Apply();
    On->Apply();
    EXPECT_EQ(D.Take(), (TCalls{Cull(d3d::CULL_CCW)}));
    // Off and On are each a real change from the state before, so both are sent, unlike the
    // repeated On above.
    Off->Apply();
    On->Apply();
    EXPECT_EQ(D.Take(), (TCalls{Cull(d3d::CULL_NONE), Cull(d3d::CULL_CCW)}));

    // A device reset goes through the wrapper's hook: everything is sent again.
    D.W->Reset();
    D.Take();
    On->Apply();
    EXPECT_EQ(D.Take(), (TCalls{Cull(d3d::CULL_CCW)}));

    // Safe modes of the engine, the grouper and the handler each send again.
    D.Options->SafeMode = true;
    On->Apply();
    EXPECT_EQ(D.Take(), (TCalls{Cull(d3d::CULL_CCW)}));
    D.Options->SafeMode = false;
    H->SafeMode = true;
    On->Apply();  // the handler's reset made the grouper forget the preset
    On->Apply();
    EXPECT_EQ(D.Take(), (TCalls{Cull(d3d::CULL_CCW), Cull(d3d::CULL_CCW)}));
}

TEST_F(SubModeTest, InactifKeepsTheInactiveChoiceAndClearingItResends) {
    On->Apply();
    D.Take();
    H->SetInactif(true);
    // The preset still asks for culling, but CULL_NONE is what reaches the device, and the second
    // Apply adds nothing.
    On->Apply();
    On->Apply();
    EXPECT_EQ(D.Take(), (TCalls{Cull(d3d::CULL_NONE)}));
    H->SetInactif(false);
    On->Apply();
    EXPECT_EQ(D.Take(), (TCalls{Cull(d3d::CULL_CCW)}));
}

TEST_F(SubModeTest, VirtualSubModeIsAppliedAsItsTarget) {
    auto* v = XalNew<TVirtualCull>();
    v->SetTarget(H->Oui());
    On->Apply();
    D.Take();
    // The target's state is already on the device, so applying v sends no call. Validity follows
    // the target too.
    H->Apply(v);
    EXPECT_TRUE(D.Take().empty());
    H->Oui()->Invalidate();
    EXPECT_FALSE(v->IsValid());
    XalFree(v);
}

TEST_F(SubModeTest, SensCullingReachesTheDeviceOnlyWhileCullingIsOn) {
    On->Apply();
    D.Take();
    H->SetSensCulling(-1);
    H->SetSensCulling(1);
    EXPECT_EQ(D.Take(), (TCalls{Cull(d3d::CULL_CW), Cull(d3d::CULL_CCW)}));
    Off->Apply();
    D.Take();
    // With culling off the new direction is only remembered: nothing is sent now, and the next On
    // sends CULL_NONE for direction 0.
    H->SetSensCulling(0);
    EXPECT_TRUE(D.Take().empty());
    On->Apply();
    EXPECT_EQ(D.Take(), (TCalls{Cull(d3d::CULL_NONE)}));

    // A terminal layer hands its direction on before it draws.
    auto* layer = XalNew<TCalqueIMTerminal>(nullptr, "L");
    layer->SetSensCulling(-1);
    layer->Render();
    EXPECT_EQ(D.Take(), (TCalls{Cull(d3d::CULL_CW)}));
    XalFree(layer);
}

TEST_F(SubModeTest, CapabilityLog) {
    G->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
    const std::string dashes(78, '-');
    EXPECT_EQ(G->Log(), (TCalls{"Start TestDeviceCaps : Device", dashes, "TestDeviceCaps : StateSubModeHandler_Culling",
                                "TCullingSubMode_Oui : Ok ", "TCullingSubMode_Non : Ok ", dashes,
                                "End  TestDeviceCaps."}));
    EXPECT_TRUE(H->Oui()->IsValid());
    // Invalidating without a text of its own leaves this default reason.
    H->Oui()->Invalidate();
    EXPECT_EQ(H->Oui()->Reason, "SubMode Invalidated");
}

}  // namespace
