// Lights sent to the device at most once a frame, a mesh drawn with them within the device's
// eight, and the lighting finder's search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "render/core/NullDeviceWrapper.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/scene/mesh/MeshDisplayCommand.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/arena/ZIDLight.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/visibility/BoxTreeTentacles.h"
#include "render/scene/visibility/MultiFunctionalContainer.h"

namespace {

// The lights a mobile would give its mesh.
class TListedLights : public IIMeshLightProvider {
public:
    void GetMeshLights(std::vector<IIMeshDeviceLight*>& out) override {
        for (ZIDLight* l : Lights) out.push_back(l);
    }
    std::vector<ZIDLight*> Lights;
};

class LightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Flags = XalNew<TCFFlags>();
        Config = XalNew<TOptionGraphic_General>();
        SetCurrentGraphicConfig(Config);
        Finder = XalNew<TLightingFinder>();
        Sun = XalNew<ZIDSunLight>(TD3DVector{0, 0, 1});
        Sun->SetDirection(0, -1, -1);
        CreateVertexClassesAndTypes();
        VB = XalNew<TVBVideoManagor>();
        IB = XalNew<TIBVideoManagor>();
        Part = XalNew<ZIDMeshForXFile>(3, TypeVertex(TVertexTypeKind::Vertex), 3);
        Command = XalNew<TMeshDisplayCommand>();
        Command->Setup(nullptr, &Provider, nullptr, Part, nullptr, nullptr, nullptr, nullptr, 0);
    }
    void TearDown() override {
        XalFree(Command);
        XalFree(Part);
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        XalFree(IB);
        XalFree(VB);
        ReleaseVertexClassesAndTypes();
        for (auto* l : Points) XalFree(l);
        XalFree(Sun);
        XalFree(Finder);
        SetCurrentGraphicConfig(nullptr);
        XalFree(Config);
        XalFree(Flags);
    }
    TOptionGraphic_Divers& Divers() { return *Config->OptionGraphic_Divers; }
    ZIDLightPoint* Point() {
        Points.push_back(XalNew<ZIDLightPoint>());
        return Points.back();
    }
    // The light calls since the last look.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        for (const std::string& c : D.System->Calls())
            if (c.rfind("SetLight", 0) == 0 || c.rfind("LightEnable", 0) == 0) out.push_back(c);
        D.System->ClearCalls();
        return out;
    }
    void EnableAll() {
        for (int i = 0; i < 8; ++i) D.W->LightEnable(i, true);
        D.System->ClearCalls();
    }

    TNullDeviceWrapper D;
    TCFFlags* Flags = nullptr;
    TOptionGraphic_General* Config = nullptr;
    TLightingFinder* Finder = nullptr;
    ZIDSunLight* Sun = nullptr;
    std::vector<ZIDLightPoint*> Points;
    TVBVideoManagor* VB = nullptr;
    TIBVideoManagor* IB = nullptr;
    ZIDMeshForXFile* Part = nullptr;
    TMeshDisplayCommand* Command = nullptr;
    TListedLights Provider;
};

TEST_F(LightsTest, TheSunIsSentOnceAFrameAndAChangedLightAtOnce) {
    EXPECT_EQ(ZIDSunLight::Global(), Sun);
    EXPECT_EQ(Finder->GlobalLights(), std::vector<ZIDLight*>{Sun});
    Flags->FFrameNumber = 7;
    Sun->Apply(0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetLight(0,3)", "LightEnable(0,1)"}));
    Sun->Apply(0);  // same frame, nothing changed: only enabled (already so)
    EXPECT_TRUE(Calls().empty());
    D.W->LightEnable(0, false);
    D.System->ClearCalls();
    Sun->Apply(0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"LightEnable(0,1)"});
    Flags->FFrameNumber = 8;
    Sun->Apply(0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"SetLight(0,3)"});

    // Outside the once-a-frame mode a light goes again only once changed, or when another
    // record took its slot.
    ZIDLightPoint* p = Point();
    p->Apply(1);
    p->Apply(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetLight(1,1)", "LightEnable(1,1)"}));
    p->SetPosition(1, 2, 3);
    p->Apply(1);
    EXPECT_EQ(Calls(), std::vector<std::string>{"SetLight(1,1)"});
    Point()->Apply(1);
    p->Apply(1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"SetLight(1,1)", "SetLight(1,1)"}));
}

TEST_F(LightsTest, AMeshUsesAtMostTheWantedLightsWithinTheDevicesEight) {
    struct TCase {
        int32_t MaxCount;
        int PointLights;
        int32_t Applied;
    };
    const TCase cases[] = {{2, 2, 2}, {9, 2, 3}, {-1, 2, 0}, {9, 9, 8}, {4, 0, 1}};
    Divers().DynamicLighting = true;
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.MaxCount) + " of " + std::to_string(c.PointLights + 1));
        Divers().DynamicLightMaxCount = c.MaxCount;
        auto* lights = XalNew<TNewList>();
        Finder->FindLights(nullptr, lights);  // the sun
        for (int i = 0; i < c.PointLights; ++i) lights->Add(Point());
        Provider.Lights.clear();
        for (int i = 0; i < lights->GetCount(); ++i) Provider.Lights.push_back(static_cast<ZIDLight*>(lights->GetItem(i)));
        EnableAll();
        Command->Execute();
        std::vector<std::string> expected;
        for (int i = c.Applied; i < 8; ++i) expected.push_back("LightEnable(" + std::to_string(i) + ",0)");
        const std::vector<std::string> calls = Calls();
        // Light i went to slot i (each point light is new, so each is sent).
        for (int i = 1; i < c.Applied; ++i)
            EXPECT_NE(std::find(calls.begin(), calls.end(), "SetLight(" + std::to_string(i) + ",1)"), calls.end()) << i;
        for (const std::string& e : expected)
            if (e.rfind("LightEnable", 0) == 0)
                EXPECT_NE(std::find(calls.begin(), calls.end(), e), calls.end()) << e;
        for (const std::string& call : calls) {
            const int index = std::stoi(call.substr(call.find('(') + 1));
            EXPECT_TRUE(index >= 0 && index < 8) << call;
            if (call.rfind("SetLight", 0) == 0) EXPECT_LT(index, c.Applied) << call;
        }
        if (c.Applied > 0) EXPECT_EQ(D.W->GetLight(0), &Sun->Record());  // the sun is light 0
        ++Flags->FFrameNumber;
        XalFree(lights);
    }
}

TEST_F(LightsTest, WithoutDynamicLightingTheSunAloneLightsAMeshAndADebugSwitchTurnsItOff) {
    Provider.Lights = {Point(), Point()};
    Divers().DynamicLighting = false;
    Divers().DynamicLightMaxCount = 4;
    EnableAll();
    Command->Execute();
    EXPECT_EQ(D.W->GetLight(0), &Sun->Record());
    std::vector<std::string> calls = Calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("SetLight", 0) == 0; }), 1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "LightEnable(1,0)"), calls.end());

    Divers().DebugDisableSun = true;
    Command->Execute();
    calls = Calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Light", 0) == 0 || c.rfind("SetLight", 0) == 0; }), 0);
}

TEST_F(LightsTest, ColoursAndTheSunsBasis) {
    ZIDLightPoint* p = Point();
    EXPECT_EQ(p->Record().Range, 1000.0f);
    EXPECT_FLOAT_EQ(p->Record().Attenuation0, 0.1f);
    p->SetDiffuse(0xFF804020u);
    EXPECT_EQ(p->GetDiffuse(), 0xFF804020u);
    EXPECT_FLOAT_EQ(p->Info_LightR(), 128.0f / 255.0f);
    // Rows: right, up made perpendicular, direction; an orthonormal basis.
    const TD3DMatrix& b = Sun->Basis();
    const float k = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(b.m[2][1], -k, 1e-6);
    EXPECT_NEAR(b.m[2][2], -k, 1e-6);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const float dot = b.m[i][0] * b.m[j][0] + b.m[i][1] * b.m[j][1] + b.m[i][2] * b.m[j][2];
            EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 1e-5) << i << j;
        }
    // An up along the direction keeps the last basis rather than a non-finite one.
    Sun->SetDirection(0, 0, 1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(Sun->Basis().m[i][j]));
    Sun->SetAmbient(0xFF336699u);
    EXPECT_FLOAT_EQ(Sun->Record().Ambient.B, 0x99 / 255.0f);
    EXPECT_TRUE(Sun->Changed());
}

// ---- over the box tree ----

// A tile of ground: it gives its leaf a box.
class TLightTile : public TVirtualVisible, public IIBoxTreeBoxProvider {
public:
    TD3DVector Min{}, Max{};
    bool HasBox() override { return true; }
    void GetBox(TD3DVector& a, TD3DVector& b) override { a = Min, b = Max; }
};

// A mobile that carries a light, or not yet.
class TLightCarrier : public TSuperXalObject, public IIXalLightOwner {
public:
    explicit TLightCarrier(ZIDLight* light) : Light(light) {}
    ZIDLight* GetPointLight() override { return Light; }
    ZIDLight* Light;
};

TEST_F(LightsTest, OverTheBoxTreeEachLightTouchingTheLeavesIsFoundOnce) {
    // Four tiles of 100 × 100 under one root, a leaf each.
    TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory factory;
    TBoxTreeHead* head = TBoxTreeHead::CreateWithFactory(&factory);
    std::vector<TLightTile*> tiles;
    for (int i = 0; i < 4; ++i) {
        auto* t = XalNew<TLightTile>();
        t->Min = {float(i % 2) * 100, float(i / 2) * 100, 0};
        t->Max = {t->Min.x + 100, t->Min.y + 100, 10};
        auto* leaf = TBoxTreeNode::CreateWithFactory(&factory);
        head->AddChild(leaf);
        leaf->SetBoxProvider(t);
        tiles.push_back(t);
    }
    head->ComputeBox();
    head->PropagateHead();

    std::vector<TSuperXalObject*> owned;
    std::vector<TVirtualVisibleBoundingVolumeAndBoxTreeTentacles*> proxies;
    auto place = [&](ZIDLight* light, TD3DVector mn, TD3DVector mx, bool lightVolume) {
        auto* p = TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Create(head, nullptr, TOrientedBoundingBox::Create(mn, mx));
        auto* carrier = XalNew<TLightCarrier>(light);
        owned.push_back(carrier);
        p->SetOwner(carrier);
        if (lightVolume) p->SetFunctionalBounder(FunctionalBounderLightVolume());
        p->SetMatrix(kIdentityMatrix);
        proxies.push_back(p);
        return p;
    };
    ZIDLightPoint* across = Point();
    ZIDLightPoint* near = Point();
    ZIDLightPoint* far = Point();
    ZIDLightPoint* own = Point();
    // The searcher spans the two lower tiles; a light of its own sits where it is.
    auto* searcher = place(own, {60, 20, 0}, {140, 40, 5}, true);
    place(across, {80, 10, 0}, {120, 30, 5}, true);   // both lower tiles: met twice
    place(near, {150, 20, 0}, {160, 30, 5}, true);    // lower right
    place(nullptr, {20, 20, 0}, {30, 30, 5}, true);   // lower left, no light attached yet
    place(far, {150, 150, 0}, {160, 160, 5}, true);   // upper right: out of reach
    place(Point(), {20, 30, 0}, {30, 40, 5}, false);  // an ordinary mobile, not a light volume
    ASSERT_GE(searcher->GetTentacleCount(), 2);

    auto* list = XalNew<TNewList>();
    Finder->FindLights(searcher, list);
    std::vector<TSuperXalObject*> found;
    for (int i = 0; i < list->GetCount(); ++i) found.push_back(list->GetItem(i));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], Sun);
    EXPECT_EQ(std::count(found.begin(), found.end(), across), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), near), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), far), 0);
    EXPECT_EQ(std::count(found.begin(), found.end(), own), 0);
    EXPECT_EQ(found.size(), 3u);
    // A second search is a search of its own: the same lights again.
    list->Clear();
    Finder->FindLights(searcher, list);
    EXPECT_EQ(list->GetCount(), 3);
    // A crowd of lights over both lower tiles (more than a search keeps in its short list):
    // still each once, and a search after it starts afresh.
    // An owner that carries no light at all gives none, however often it is met.
    {
        auto* p = TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Create(
            head, nullptr, TOrientedBoundingBox::Create({90, 10, 0}, {110, 30, 5}));
        auto* plain = XalNew<TLightTile>();
        owned.push_back(plain);
        p->SetOwner(plain);
        p->SetFunctionalBounder(FunctionalBounderLightVolume());
        p->SetMatrix(kIdentityMatrix);
        proxies.push_back(p);
    }
    std::vector<ZIDLightPoint*> crowd;
    for (int i = 0; i < 40; ++i) {
        crowd.push_back(Point());
        place(crowd.back(), {90, 10, 0}, {110, 30, 5}, true);
    }
    list->Clear();
    Finder->FindLights(searcher, list);
    found.clear();
    for (int i = 0; i < list->GetCount(); ++i) found.push_back(list->GetItem(i));
    EXPECT_EQ(found.size(), 43u);
    for (ZIDLightPoint* l : crowd) EXPECT_EQ(std::count(found.begin(), found.end(), l), 1);
    EXPECT_EQ(std::count(found.begin(), found.end(), own), 0);
    list->Clear();
    Finder->FindLights(proxies[3], list);  // lower left: the searcher's light is one for it
    EXPECT_EQ(list->GetCount(), 43);
    // A sun switched off for debugging is no global light.
    XalFree(Sun);
    Divers().DebugDisableSun = true;
    Sun = XalNew<ZIDSunLight>(TD3DVector{0, 0, 1});
    EXPECT_TRUE(Finder->GlobalLights().empty());

    XalFree(list);
    for (auto* p : proxies) XalFree(p);
    for (auto* o : owned) XalFree(o);
    XalFree(head);
    for (auto* t : tiles) XalFree(t);
}

// The copies FindLights keeps of the leaves' lights give the lists' own answer, light for light
// and in order, on a random scene with lights on tile borders and of no size, and after each
// way the answer can change: a light moved, one gone, one new, a light attached to a carrier
// that had none, and an owner given to a proxy already in the lists.
TEST_F(LightsTest, TheLeafCopiesAnswerAsTheListsDo) {
    TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory factory;
    TBoxTreeHead* head = TBoxTreeHead::CreateWithFactory(&factory);
    // Sixteen tiles of 150 × 150: four leaves under each of four quadrants, as a node holds four.
    std::vector<TLightTile*> tiles;
    for (int q = 0; q < 4; ++q) {
        auto* quadrant = TBoxTreeNode::CreateWithFactory(&factory);
        EXPECT_TRUE(head->AddChild(quadrant));
        for (int i = 0; i < 4; ++i) {
            auto* t = XalNew<TLightTile>();
            t->Min = {float((q % 2) * 2 + i % 2) * 150, float((q / 2) * 2 + i / 2) * 150, 0};
            t->Max = {t->Min.x + 150, t->Min.y + 150, 10};
            auto* leaf = TBoxTreeNode::CreateWithFactory(&factory);
            EXPECT_TRUE(quadrant->AddChild(leaf));
            leaf->SetBoxProvider(t);
            tiles.push_back(t);
        }
    }
    head->ComputeBox();
    head->PropagateHead();

    std::vector<TSuperXalObject*> owned;
    std::vector<TVirtualVisibleBoundingVolumeAndBoxTreeTentacles*> lights, meshes;
    std::vector<TLightCarrier*> carriers;
    auto place = [&](TSuperXalObject* owner, TD3DVector mn, TD3DVector mx, bool lightVolume) {
        auto* p = TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Create(head, nullptr, TOrientedBoundingBox::Create(mn, mx));
        p->SetOwner(owner);
        if (lightVolume) p->SetFunctionalBounder(FunctionalBounderLightVolume());
        p->SetMatrix(kIdentityMatrix);
        return p;
    };
    auto carrier = [&](ZIDLight* light) {
        carriers.push_back(XalNew<TLightCarrier>(light));
        owned.push_back(carriers.back());
        return carriers.back();
    };
    std::mt19937 rng(59);
    std::uniform_real_distribution<float> pos(0, 600);
    std::uniform_int_distribution<int> border(0, 4);
    for (int i = 0; i < 60; ++i) {
        const TD3DVector c{pos(rng), pos(rng), 5};
        const float r = float(i % 4) * 25;  // every fourth of no size
        lights.push_back(place(carrier(i % 7 == 3 ? nullptr : Point()), {c.x - r, c.y - r, 0}, {c.x + r, c.y + r, 5}, true));
    }
    // Lights whose box ends on a tile border, or is a point on a tile corner.
    for (int i = 0; i < 12; ++i) {
        const float x = float(border(rng)) * 150, y = float(border(rng)) * 150;
        lights.push_back(i % 2 ? place(carrier(Point()), {x, y, 0}, {x, y, 0}, true)
                               : place(carrier(Point()), {x - 30, y, 0}, {x, y + 40, 5}, true));
    }
    // An owner without the light interface, in the lists all the same.
    owned.push_back(XalNew<TLightTile>());
    lights.push_back(place(owned.back(), {250, 250, 0}, {350, 350, 5}, true));
    for (int i = 0; i < 200; ++i) {
        const TD3DVector c{pos(rng), pos(rng), 5};
        const float r = i % 5 == 0 ? 60 : 5;  // some across several tiles
        meshes.push_back(place(nullptr, {c.x - r, c.y - r, 0}, {c.x + r, c.y + r, 5}, false));
    }
    // Searchers that are lights themselves never find their own.
    meshes.insert(meshes.end(), lights.begin(), lights.begin() + 20);

    auto* copies = XalNew<TNewList>();
    auto* fromLists = XalNew<TNewList>();
    auto items = [](TNewList* l) {
        std::vector<TSuperXalObject*> v;
        for (int i = 0; i < l->GetCount(); ++i) v.push_back(l->GetItem(i));
        return v;
    };
    // Two sweeps: the first search after a change reads the lists, the rest read the copies.
    auto compare = [&](const char* step) {
        SCOPED_TRACE(step);
        size_t found = 0;
        for (int sweep = 0; sweep < 2; ++sweep)
            for (size_t m = 0; m < meshes.size(); ++m) {
                copies->Clear();
                fromLists->Clear();
                Finder->FindLights(meshes[m], copies);
                Finder->FindLightsInLists(meshes[m], fromLists);
                ASSERT_EQ(items(copies), items(fromLists)) << "searcher " << m << ", sweep " << sweep;
                found += size_t(copies->GetCount());
            }
        EXPECT_GT(found, 2 * meshes.size());  // more than the sun each
    };
    compare("as placed");

    TD3DMatrix moved = kIdentityMatrix;
    moved.m[3][0] = 130;
    moved.m[3][1] = -70;
    lights[5]->SetMatrix(moved);
    lights[5]->Redeploy();
    compare("a light moved");

    XalFree(lights[7]);
    lights.erase(lights.begin() + 7);
    meshes.erase(std::remove(meshes.begin(), meshes.end(), meshes[200 + 7]), meshes.end());
    compare("a light gone");

    lights.push_back(place(carrier(Point()), {180, 180, 0}, {420, 220, 5}, true));
    compare("a light new");

    // Neither touches a list.
    for (TLightCarrier* c : carriers)
        if (!c->Light) c->Light = Point();
    lights[2]->SetOwner(carrier(Point()));
    compare("a light attached and an owner given");

    XalFree(fromLists);
    XalFree(copies);
    for (auto* p : meshes)
        if (std::find(lights.begin(), lights.end(), p) == lights.end()) XalFree(p);
    for (auto* p : lights) XalFree(p);
    for (auto* o : owned) XalFree(o);
    XalFree(head);
    for (auto* t : tiles) XalFree(t);
}

// A leaf's light-volume list keeps its array in step with its links, whichever way a client
// comes, moves or goes; a tentacle's entry carries its proxy, another client's none.
TEST_F(LightsTest, TheLightVolumeArrayFollowsTheLinks) {
    auto* list = XalNew<TLightVolumeList>();
    auto* other = XalNew<TXalList>();
    auto* proxy = TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Create(nullptr, nullptr,
                                                                           TOrientedBoundingBox::Create({0, 0, 0}, {1, 1, 1}));
    std::vector<TXalListNode*> n;
    for (int i = 0; i < 6; ++i) n.push_back(XalNew<TXalListNode>());
    n.push_back(XalNew<TVirtualVisibleBoxTreeTentacle>(proxy));
    auto inStep = [&] {
        std::vector<TXalListNode*> links, array;
        for (TXalListNode* x = list->Head(); x; x = x->GetNext()) links.push_back(x);
        const auto& c = list->ClientsFromTail();
        for (size_t k = c.size(); k-- > 0;) array.push_back(c[k].Node);
        return links == array;
    };
    for (int i = 0; i < 4; ++i) list->AddFirst(n[size_t(i)]);  // 3 2 1 0
    EXPECT_TRUE(inStep());
    list->InsertAfter(n[4], n[3]);  // after the head: 3 4 2 1 0
    list->InsertAfter(n[5], n[0]);  // after the tail
    list->InsertAfter(n[6], n[2]);
    EXPECT_TRUE(inStep());
    list->MoveAfter(n[3], n[0]);
    list->AddFirst(n[1]);  // already in: to the head
    EXPECT_TRUE(inStep());
    n[2]->Unlink();
    other->AddFirst(n[4]);  // to another list
    XalFree(n[5]);          // released while in the list
    EXPECT_TRUE(inStep());
    ASSERT_EQ(list->GetCount(), 4);
    for (const TLightVolumeList::TClient& c : list->ClientsFromTail())
        EXPECT_EQ(c.Proxy, c.Node == n[6] ? proxy : nullptr);
    XalFree(list);  // releases its nodes
    XalFree(other);
    XalFree(n[2]);
    EXPECT_EQ(proxy->GetTentacleCount(), 0);
    XalFree(proxy);
}

}  // namespace
