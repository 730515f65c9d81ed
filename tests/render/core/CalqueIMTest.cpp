/*
 * Checks the order in which layers draw and who keeps what alive. Recording subclasses push a word
 * into a shared log whenever they are applied, executed or drawn, and the tests compare that log
 * with the expected sequence. SortTest runs the sorting pass directly on hand-made commands and
 * criteria. LayerTest goes through real layers, with objects to render, textures and drawers
 * joining and leaving them, and ends with arrays of layers addressed by level.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/ZIDMaterial.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureManagor.h"

namespace {

using TLog = std::vector<std::string>;

// A criterion that writes its name when applied.
class TRecCritere : public TDisplayCritere {
public:
    TRecCritere(TLog* log, std::string name) : Log(log), Name(std::move(name)) {}
    void Apply() override { Log->push_back(Name); }
    TLog* Log;
    std::string Name;
};

// A depth-4 command with its four criteria, writing its name when executed.
class TRecCommand : public TDisplayCommand {
public:
    TRecCommand(TLog* log, std::string name, std::vector<TDisplayCritere*> c)
        : TDisplayCommand(4), Log(log), Name(std::move(name)), C(std::move(c)) {}
    // The index is not checked, so the vector must hold an entry for each level from 0 to 3. The
    // criteria are only borrowed; the fixture frees them.
    TDisplayCritere* GetCritere(int32_t level) override { return C[size_t(level)]; }
    void Execute() override { Log->push_back(Name); }
    TLog* Log;
    std::string Name;
    std::vector<TDisplayCritere*> C;
};

class SortTest : public ::testing::Test {
protected:
    // Commands go before the criteria they point to. The loop ends because freeing the head node
    // also unlinks it, which makes the next node the head.
    void TearDown() override {
        while (TXalListNode* n = List->Head()) XalFree(n);
        XalFree(List);
        for (auto* c : Criteres) XalFree(c);
        XalFree(Root);
    }
    // Makes a new criterion on each call, even for a repeated name, and keeps it for TearDown.
    // Commands share a state by being given the same pointer.
    TDisplayCritere* K(const std::string& name) {
        Criteres.push_back(XalNew<TRecCritere>(&Log, name));
        return Criteres.back();
    }
    // Commands are prepended, as SetDisplayed does: add them in reverse of the wanted order.
    void Add(const std::string& name, std::vector<TDisplayCritere*> c) {
        XalNew<TRecCommand>(&Log, name, std::move(c))->AppendTo(List);
    }
    // Runs one pass from the root and joins the log into a string. Each name is followed by a
    // space, so expected strings end with one.
    std::string Draw() {
        Log.clear();
        Root->DrawCommands(List);
        std::string s;
        for (auto& e : Log) s += e + " ";
        return s;
    }
    TLog Log;
    std::vector<TDisplayCritere*> Criteres;
    TXalList* List = XalNew<TXalListWithAdd>();
    TDisplayCritere* Root = XalNew<TRecCritere>(&Log, "root");
};

TEST_F(SortTest, EachStateOncePerGroupInOrderOfFirstAppearance) {
    TDisplayCritere *x = K("X"), *y = K("Y"), *a = K("a"), *b = K("b"), *r = K("R"), *m = K("M");
    Add("o1", {x, a, r, m});
    Add("o2", {y, a, r, m});
    Add("o3", {x, b, r, m});  // differs from o1 only by its stage-1 texture
    Add("o4", {x, a, r, m});
    // o1 and o4 share all four criteria, so X a R M is applied once for both. o3 shares only X: X
    // is not repeated, but R and M are applied again below b. o2 opens a new group at Y and
    // repeats the levels under it.
    EXPECT_EQ(Draw(), "root X a R M o1 o4 b R M o3 Y a R M o2 ");
    // Between passes the criteria hold nothing: the next frame draws the same.
    EXPECT_EQ(Draw(), "root X a R M o1 o4 b R M o3 Y a R M o2 ");
}

TEST_F(SortTest, EmptyListAppliesNothing) {
    // Not even the root is applied when there is nothing to draw.
    EXPECT_EQ(Draw(), "");
}

TEST_F(SortTest, StampsPastTheFormerWrapKeepEveryGroup) {
    TDisplayCritere *x = K("X"), *a = K("a"), *r = K("R"), *m = K("M");
    Add("o1", {x, a, r, m});
    // The counter once wrapped here to -200,000,000 and later met the new criteria's 0.
    for (int64_t start : {int64_t(199'999'990), int64_t(200'000'000), int64_t(-1)}) {
        // The first start lies ten below the old limit and the last one just below 0, so twenty
        // frames carry the counter across both values if each pass moves it by at least one.
        SetDisplayPassCounter(start);
        for (int frame = 0; frame < 20; ++frame) ASSERT_EQ(Draw(), "root X a R M o1 ") << start << " " << frame;
    }
    // The counter is not part of the fixture, so it is put back for the tests that follow.
    SetDisplayPassCounter(0);
}

// ---- objects to render and layers ----

class TRecState : public ZIDGroupRenderState {
public:
    // Logs the same word on each Apply, so the number of "state" entries tells how often the state
    // was set.
    explicit TRecState(TLog* log) : Log(log) {}
    void Apply() override { Log->push_back("state"); }
    TLog* Log;
};

class TRecObjet : public TObjetARendre {
public:
    explicit TRecObjet(TLog* log) : Log(log) {}
    void DrawPrimitives() override { Log->push_back("draw"); }
    TLog* Log;
};

class TRecDrawer : public TVirtualDrawer {
public:
    TRecDrawer(TLog* log, std::string name) : Log(log), Name(std::move(name)) {}
    void Draw() override {
        Log->push_back(Name);
        // Takes the drawer off the active list while the handler is still walking that list.
        if (LeaveWhileDrawing) SetActive(false);
    }
    TLog* Log;
    std::string Name;
    bool LeaveWhileDrawing = false;
};

class LayerTest : public ::testing::Test {
protected:
    // The default criteria are shared between objects and reached through static calls, so they
    // are released after each test instead of leaking into the next.
    void TearDown() override {
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
    }
    TLog Log;
};

TEST_F(LayerTest, ObjectsJoinAtTheHeadAndLeaveOnRelease) {
    auto* layer = XalNew<TCalqueIMTerminal>(nullptr, "L");
    auto* state = XalNew<TRecState>(&Log);
    auto* material = XalNew<ZIDMaterial>();
    auto* o1 = XalNew<TRecObjet>(&Log);
    auto* o2 = XalNew<TRecObjet>(&Log);
    o1->Create(layer, nullptr, nullptr, state);
    o2->Create(layer, nullptr, material, state);
    EXPECT_TRUE(o1->Initialised());
    // Levels 0 and 1 are the two textures, 2 the render state and 3 the material. A missing
    // texture falls back to the default criterion of its stage.
    EXPECT_EQ(o1->GetCritere(2), state->GetCritere());
    EXPECT_EQ(o1->GetCritere(0), TDisplayCritereDXSurfaceForTextureIM::GetDefaultCritere(0));
    EXPECT_EQ(o1->GetCritere(1), TDisplayCritereDXSurfaceForTextureIM::GetDefaultCritere(1));
    // o1 was created without a material and o2 with one, so they part at the last level only.
    EXPECT_NE(o1->GetCritere(3), o2->GetCritere(3));
    EXPECT_EQ(layer->Commands()->GetCount(), 0);  // Create does not display

    o1->SetDisplayed(true);
    o2->SetDisplayed(true);
    o2->SetDisplayed(true);
    // The object displayed last is at the head, and displaying it a second time does not link it
    // again.
    EXPECT_EQ(layer->Commands()->Head(), o2);
    EXPECT_EQ(layer->Commands()->GetCount(), 2);
    layer->Render();
    // The materials differ, but they sort below the render state, so the shared state is applied
    // once before both draws.
    EXPECT_EQ(Log, (TLog{"state", "draw", "draw"}));  // one render state group for both

    // A second owner's reference keeps the object; the last release unlinks it.
    o1->AddRef();
    // Only drops the extra reference, so the object stays linked; the second XalFree releases it.
    XalFree(o1);
    EXPECT_EQ(layer->Commands()->GetCount(), 2);
    XalFree(o1);
    EXPECT_EQ(layer->Commands()->GetCount(), 1);
    layer->Render();

    // Releasing the layer takes the remaining object out of it, not down with it.
    XalFree(layer);
    EXPECT_FALSE(o2->Displayed());
    XalFree(o2);
    XalFree(material);
    XalFree(state);
}

TEST_F(LayerTest, TextureReferencesFollowTheObject) {
    auto* t0 = XalNew<TDXSurfaceForTextureIm>();
    auto* t1 = XalNew<TDXSurfaceForTextureIm>();
    // The test holds one reference of its own on each texture. The counts of 2 below are therefore
    // this one plus the object's, and the textures survive the release of the object.
    t0->AddRef();
    t1->AddRef();
    auto* state = XalNew<ZIDGroupRenderState>();
    auto* o = XalNew<TObjetARendre>();
    o->Create(nullptr, t0, nullptr, state);
    o->SetTexture1(t1);
    EXPECT_EQ(t0->GetRefCount(), 2);
    EXPECT_EQ(t1->GetRefCount(), 2);
    EXPECT_EQ(o->GetCritere(0), t0->GetCritere());
    EXPECT_EQ(o->GetCritere(1), t1->GetCritere());
    o->SetTexture1(t1);  // the same texture: no reference taken or dropped
    EXPECT_EQ(t1->GetRefCount(), 2);

    std::vector<TDXSurfaceForTextureIm*> listed;
    o->ListRessources(listed, 7);
    // A second listing with the same number adds nothing, so each texture appears once.
    o->ListRessources(listed, 7);
    EXPECT_EQ(listed, (std::vector<TDXSurfaceForTextureIm*>{t0, t1}));

    XalFree(o);
    EXPECT_EQ(t0->GetRefCount(), 1);
    EXPECT_EQ(t1->GetRefCount(), 1);
    t0->ReleaseRef();
    t1->ReleaseRef();
    XalFree(state);
}

TEST_F(LayerTest, DrawersRunNewestFirstAndMayLeaveMidWalk) {
    auto* layer = XalNew<TCalqueIMTerminal>(nullptr, "L");
    TVirtualDrawer_Handler* h = layer->DrawerHandler();
    auto* d1 = XalNew<TRecDrawer>(&Log, "d1");
    auto* d2 = XalNew<TRecDrawer>(&Log, "d2");
    d1->SetHandler(h);
    d2->SetHandler(h);
    EXPECT_FALSE(h->Active());  // inactive drawers are not in the list
    d1->SetActive(true);
    d2->SetActive(true);
    EXPECT_TRUE(h->Active());
    EXPECT_TRUE(h->Changed());
    d2->LeaveWhileDrawing = true;

    layer->Render();  // empty command list: the drawers still run
    // d2 was activated last and runs first. It leaves the list during its own Draw, yet the walk
    // must still reach d1; the next render then finds d1 alone.
    EXPECT_EQ(Log, (TLog{"d2", "d1"}));
    Log.clear();
    layer->Render();
    EXPECT_EQ(Log, (TLog{"d1"}));

    layer->DoNotRender = true;
    Log.clear();
    layer->Render();
    // The switch stops the drawers as well as the commands.
    EXPECT_TRUE(Log.empty());

    d1->SetActive(false);
    EXPECT_FALSE(h->Active());
    // Active again, so that the layer is released while a drawer is still on its list.
    d1->SetActive(true);
    // The layer goes first: its drawers are left on no list.
    XalFree(layer);
    EXPECT_EQ(d1->GetOwner(), nullptr);
    XalFree(d1);
    XalFree(d2);
}

TEST_F(LayerTest, ArrayLevelsNamesAndRanges) {
    TMultiCalqueIMArray* a = CreateMultiCalqueIMArray(nullptr, "Scene", -3, 25, 3);
    // The range starts at -3 and holds 25 levels, so the last one is -3 + 25 - 1 = 21.
    EXPECT_EQ(a->MaxLevel(), 21);
    EXPECT_EQ(a->Count(), 25);
    EXPECT_EQ(a->NbSubLevel(), 3);
    // Names count from 0 whatever the first level is: level -3 is Cal_0 and level 21 is Cal_24. A
    // sub-layer adds its own index, as in Cal_24_2.
    EXPECT_EQ(a->GetLayerSet(-3)->Name(), "Scene_/Cal_0");
    EXPECT_EQ(a->GetLayerSet(21)->Name(), "Scene_/Cal_24");
    EXPECT_EQ(a->GetLayerSet(21)->GetCalque(2)->Name(), "Scene_/Cal_24_2");
    EXPECT_EQ(a->GetLayerSet(0)->Count(), 3);
    EXPECT_EQ(a->GetLayerSet(0)->GetCalque(0)->Level(), 2);

    // Outside the range: nil and a message, never a read past the array.
    std::vector<std::string> messages;
    // The debug switch is shared by the whole process, so its state is saved here and put back
    // after the look-ups.
    const bool wasOn = platform::DebugOutputOn();
    platform::SetDebugOutputOn(true);
    platform::SetDebugSink([](std::string_view, std::string_view t, void* ctx) {
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(t);
    }, &messages);
    EXPECT_EQ(a->GetLayerSet(-4), nullptr);
    EXPECT_EQ(a->GetLayerSet(22), nullptr);
    EXPECT_EQ(a->GetLayerSet(0)->GetCalque(3), nullptr);
    EXPECT_EQ(a->GetLayerSet(0)->GetCalque(-1), nullptr);
    // Keeps the sub-layer index 1, so that GetCalque needs only the level: level 5 leads to
    // sub-layer 1 of that set.
    TMultiCalqueIMInterface address("Scene", 1);
    EXPECT_EQ(address.GetCalque(a, 5), a->GetLayerSet(5)->GetCalque(1));
    EXPECT_EQ(address.GetCalque(a, 99), nullptr);
    // The sink holds the address of the local vector, so it is taken out before that vector goes
    // out of scope.
    platform::SetDebugSink(nullptr, nullptr);
    platform::SetDebugOutputOn(wasOn);
    // One message per failed look-up: levels -4, 22 and 99, and sub-layers 3 and -1. The valid
    // look-ups add none.
    EXPECT_EQ(messages.size(), 5u);

    // The culling direction reaches every terminal layer and is handed on when one draws.
    a->SetSensCulling(-1);
    EXPECT_EQ(a->GetLayerSet(7)->GetCalque(2)->SensCulling(), -1);
    auto* o = XalNew<TRecObjet>(&Log);
    auto* state = XalNew<TRecState>(&Log);
    o->Create(a->GetLayerSet(7)->GetCalque(2), nullptr, nullptr, state);
    o->SetDisplayed(true);
    // Set to the opposite value first, so the -1 read after rendering can only come from the layer
    // that drew.
    RenderCore().SensCulling = 1;
    a->Render();
    EXPECT_EQ(RenderCore().SensCulling, -1);
    EXPECT_EQ(Log, (TLog{"state", "draw"}));
    // Switching off the set at level 7 also silences the sub-layer that holds the object.
    a->GetLayerSet(7)->DoNotRender = true;
    Log.clear();
    a->Render();
    EXPECT_TRUE(Log.empty());

    a->MakeGlobal();
    EXPECT_EQ(GetMultiCalqueIMArray(), a);
    XalFree(a);
    // Releasing the global array clears the global pointer too, so it is not left dangling.
    EXPECT_EQ(GetMultiCalqueIMArray(), nullptr);
    XalFree(o);
    XalFree(state);
}

}  // namespace
