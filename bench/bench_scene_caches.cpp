// The arena scene's services on the null device. A frame of 10,000 drawn boxes through the
// per-layer caches (one shared object to render, a few draw calls) against one object to render
// per box; the per-layer cache dictionary's key look-up against std::unordered_map keyed by a
// std::string built the same way; the lighting finder for 10,000 meshes among 1,000 lights on a
// box tree against a distance test of every mesh-light pair. After the Google Benchmark cases
// (whatever flags they ran with), rounds time each beside its reference and print the ratio
// (median of the rounds, with spread), in process and, for the keys and the lights, in a fresh
// process per side and round too. The lights are timed both ways the finder answers: through
// the copies of the leaves' lights it keeps while the lists stand still, and from the lists
// themselves (the cost while they keep moving).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchPairedRounds.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "platform/Clock.h"
#include "platform/device/NullDevice.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/arena/CalqueIMChooser.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/scene/arena/ZIDLight.h"
#include "render/scene/visibility/BoundingVolume.h"
#include "render/scene/visibility/BoxTreeTentacles.h"
#include "render/scene/visibility/MultiFunctionalContainer.h"

namespace {

using namespace platform;

// Builds the whole render stack on the null device in its constructor and takes it down in exact
// reverse order. Benchmarks declare it before their boxes or keys, so C++ destroys those first,
// while the device, the managers and the dictionary still stand.
struct TRig {
    TManualClock Clock;
    TfmNewDirectXForm Form;
    std::shared_ptr<TNullGraphicsSystem> System = std::make_shared<TNullGraphicsSystem>();
    TXalDirectX8Init* Init = nullptr;
    TD3DEngine_Option* Options = nullptr;
    TXalD3DDeviceEncapsulor* W = nullptr;
    TVBVideoManagor* VBM = nullptr;
    TIBVideoManagor* IBM = nullptr;
    TXalD3DRenderStateUseSubModeDico* Presets = nullptr;
    TSubModeMegaGrouper_Kardun* Grouper = nullptr;
    TCalqueIMChooser_SkullRing* Chooser = nullptr;
    TObjetARendreCacheMultiCalqueDico* Dico = nullptr;

    TRig() {
        // The clock installed here is a member of the rig, so it must be taken out again before
        // the rig's memory goes; the destructor does that as its last step.
        SetClock(&Clock);
        Init = XalNew<TXalDirectX8Init>();
        Init->CreateWithForm(&Form, System);
        Options = XalNew<TD3DEngine_Option>();
        W = XalNew<TXalD3DDeviceEncapsulor>();
        Init->ChangeMode(640, 480, 32, true, true);
        CreateVertexClassesAndTypes();
        VBM = XalNew<TVBVideoManagor>();
        IBM = XalNew<TIBVideoManagor>();
        Presets = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
        Grouper = XalNew<TSubModeMegaGrouper_Kardun>();
        Grouper->TestDeviceCaps(TDeviceCaps{}, "Device");
        Chooser = XalNew<TCalqueIMChooser_SkullRing>();
        Chooser->MakeCurrent();
        Dico = XalNew<TObjetARendreCacheMultiCalqueDico>();
    }
    ~TRig() {
        XalFree(Dico);
        XalFree(Chooser);
        XalFree(Grouper);
        XalFree(Presets);
        // These three drop defaults that are shared statically rather than held by a member. They
        // go after the objects that may use them and before the buffer managers and the device.
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        TModeleBoundingBox::ReleaseSharedTransformer();
        XalFree(IBM);
        XalFree(VBM);
        ReleaseVertexClassesAndTypes();
        XalFree(W);
        XalFree(Options);
        XalFree(Init);
        // Last, so that every release above still runs with the manual clock installed, and none
        // is left pointing at it once the member is destroyed.
        SetClock(nullptr);
    }
};

// ---- boxes ----

// 10,000 boxes on a 100 × 100 grid.
TD3DVector BoxMin(int i) { return TD3DVector{float(i % 100) * 20, float(i / 100) * 20, 0}; }
// Boxes are 10 wide on a pitch of 20, so neighbours never touch. Box 205 is column 5 of row 2: its
// corners are (100, 40, 0) and (110, 50, 15).
TD3DVector BoxMax(int i) { return TD3DVector{float(i % 100) * 20 + 10, float(i / 100) * 20 + 10, 15}; }

// All boxes share one model and one layer. Members are initialised in the order they are declared,
// and the model's creation takes the layer, so Layer must stay above Model.
struct TCachedBoxes {
    TCalqueIMTerminal* Layer = XalNew<TCalqueIMTerminal>(nullptr, "BenchBoxes");
    TModeleBoundingBoxSimple* Model = XalNew<TModeleBoundingBoxSimple>(Layer, nullptr, nullptr);
    std::vector<TSupportGraphicBoundingBox*> Boxes;
    explicit TCachedBoxes(int n) {
        for (int i = 0; i < n; ++i) {
            auto* b = XalNew<TSupportGraphicBoundingBox>();
            b->Setup(BoxMin(i), BoxMax(i), 0, Model);
            b->SetVisible(true);
            Boxes.push_back(b);
        }
    }
    // Released from the users down to what they use: the boxes were set up with the model, and the
    // model was made on the layer.
    ~TCachedBoxes() {
        for (auto* b : Boxes) XalFree(b);
        XalFree(Model);
        XalFree(Layer);
    }
    // Nothing is looped over here: once set up and visible, the boxes are left alone, and a frame
    // is the frame counter's step and one render of the layer.
    void Frame() {
        ++RenderCore().DrawnFrames;
        Layer->Render();
    }
};

// The reference: each box its own object to render, filled and drawn on its own.
struct TOwnObjects {
    TCalqueIMTerminal* Layer = XalNew<TCalqueIMTerminal>(nullptr, "BenchOwnBoxes");
    // One state serves the model and every object, so the destructor frees it only after all of
    // them.
    TXalD3DRenderState_BoundingBox* State = CreatePreset<TXalD3DRenderState_BoundingBox>();
    TModeleBoundingBoxSimple* Model = XalNew<TModeleBoundingBoxSimple>(Layer, nullptr, State);
    std::vector<TObjetARendreBoundingBoxLines*> Objects;
    std::vector<TVertexAndIndexBuffer*> Vertices;
    // The corner vertices are built once here, outside the timed frames, so that Frame pays for
    // allocating, copying and drawing but not for computing the boxes.
    explicit TOwnObjects(int n) {
        for (int i = 0; i < n; ++i) {
            auto* o = XalNew<TObjetARendreBoundingBoxLines>();
            o->Create(Layer, nullptr, nullptr, State);
            Objects.push_back(o);
            TVertexAndIndexBuffer* v = nullptr;
            // The buffer pointer goes in null and comes back filled. This struct keeps each buffer
            // in Vertices and frees it in its destructor.
            Model->BuildVertexBuffer(v, BoxMin(i), BoxMax(i), 0xFF00FF00u, 0xFF00FF00u);
            Vertices.push_back(v);
        }
    }
    ~TOwnObjects() {
        for (auto* o : Objects) XalFree(o);
        for (auto* v : Vertices) XalFree(v);
        XalFree(Model);
        XalFree(State);
        XalFree(Layer);
    }
    void Frame() {
        ++RenderCore().DrawnFrames;
        // The line indices are the same for every box, so one buffer of the model's is read for
        // all of them; it stays the model's and is not freed here.
        TVertexAndIndexBuffer* lines = Model->IndexBuffer();
        for (size_t i = 0; i < Objects.size(); ++i) {
            int32_t first = 0;
            uint16_t* ix = nullptr;
            uint8_t* vx = nullptr;
            // Eight vertices are the corners of one box. An object that gets no room is skipped
            // for this frame, since ix and vx can't then be written.
            if (!Objects[i]->AllocGeometry(8, lines->NbIndexUsed, first, ix, vx)) continue;
            std::memcpy(vx, Vertices[i]->GetVertex(0), size_t(8 * Vertices[i]->GetVertexSize()));
            // The model's indices count from the box's own first corner, so each is shifted by
            // where this box's vertices begin: with first at 16, index 3 becomes 19. The sum has
            // to fit in 16 bits.
            for (int32_t k = 0; k < lines->NbIndexUsed; ++k) ix[k] = uint16_t(lines->GetIndices()[k] + first);
            Objects[i]->EndFrame();
        }
        // Rendered once, after every object has been filled and closed with EndFrame, so the layer
        // draws the whole set in one go.
        Layer->Render();
    }
};

void BM_BoxesThroughLayerCaches(benchmark::State& state) {
    TRig rig;
    // Declared after the rig so that it is destroyed before it: the boxes, the model and the layer
    // need the rig's services to the end.
    TCachedBoxes boxes(int(state.range(0)));
    for (auto _ : state) boxes.Frame();
    // The draws of one more frame, counted by the call log outside the timed rounds.
    rig.System->RecordCalls(true);
    boxes.Frame();
    state.counters["draws"] = double(rig.System->CountOf("DrawIndexedPrimitive"));
    rig.System->RecordCalls(false);
}
BENCHMARK(BM_BoxesThroughLayerCaches)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_BoxesOneObjectEach(benchmark::State& state) {
    TRig rig;
    TOwnObjects boxes(int(state.range(0)));
    for (auto _ : state) boxes.Frame();
    // The draws of one more frame, counted by the call log outside the timed rounds.
    rig.System->RecordCalls(true);
    boxes.Frame();
    state.counters["draws"] = double(rig.System->CountOf("DrawIndexedPrimitive"));
    rig.System->RecordCalls(false);
}
BENCHMARK(BM_BoxesOneObjectEach)->Arg(10000)->Unit(benchmark::kMillisecond);

// ---- keys ----

struct TKeys {
    // The material of the keys: 8 states, 64 textures and one array, held for as long as the
    // look-ups run. What tells the keys apart is the addresses of these objects, not their
    // contents, which are alike.
    std::vector<TXalD3DRenderStateUseSubMode*> States;
    std::vector<TDXSurfaceForTextureIm*> Textures;
    TMultiCalqueIMArray* Array = CreateMultiCalqueIMArray(nullptr, "BenchArray", 0, 2, 3);
    TKeys() {
        for (int i = 0; i < 8; ++i) {
            auto* s = CreatePreset<TXalD3DRenderState_BoundingBox>();
            States.push_back(s);
        }
        for (int i = 0; i < 64; ++i) {
            Textures.push_back(XalNew<TDXSurfaceForTextureIm>());
            // Takes the reference that the destructor gives back. Textures are released by count
            // and not freed outright, unlike the states and the array, which this struct frees
            // itself.
            Textures.back()->AddRef();
        }
    }
    // The caches made on these textures hold references of their own: the last holder frees.
    ~TKeys() {
        for (auto* t : Textures) t->ReleaseRef();
        for (auto* s : States) XalFree(s);
        XalFree(Array);
    }
};

// Joins the parts with semicolons, pointers as decimal addresses. A class at 4096, a texture at
// 8192, the array BenchArray, a state at 12288 and a false flag give
// ";4096;8192;BENCHARRAY;;12288;M".
std::string ReferenceKey(const void* cls, const TDXSurfaceForTextureIm* t, const std::string& array, const void* state,
                         bool flag) {
    std::string k = ";" + std::to_string(reinterpret_cast<uintptr_t>(cls)) + ";" + std::to_string(reinterpret_cast<uintptr_t>(t)) +
                    ";" + array + ";;" + std::to_string(reinterpret_cast<uintptr_t>(state)) + ";" + (flag ? "I" : "M");
    // Upper case makes two names that differ only in case the same key. The cast to unsigned char
    // is required: toupper is undefined for the negative values a plain char can hold.
    for (char& c : k) c = char(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

// Cycles through 64 distinct keys, not 512: 8 divides 64, so the texture's number already fixes
// the state's. Step 70 takes texture 6 and state 6, as step 6 did. Only the first 64 steps can
// meet a new key; the rest measure finding.
void BM_KeyLookupDico(benchmark::State& state) {
    TRig rig;
    TKeys keys;
    TXalClassRef cls = TObjetARendreBoundingBoxLines::StaticClass();
    size_t i = 0;
    for (auto _ : state) {
        TDXSurfaceForTextureIm* t = keys.Textures[i % 64];
        auto* c = rig.Dico->FindOrCreateByTexture(cls, keys.Array, false, keys.States[i % 8], nullptr, t);
        benchmark::DoNotOptimize(c);
        ++i;
    }
}
BENCHMARK(BM_KeyLookupDico);

void BM_KeyLookupUnorderedMap(benchmark::State& state) {
    TKeys keys;
    std::unordered_map<std::string, int> map;
    const void* cls = TObjetARendreBoundingBoxLines::StaticClass();
    size_t i = 0;
    for (auto _ : state) {
        TDXSurfaceForTextureIm* t = keys.Textures[i % 64];
        // The string is built anew at each step, so its cost is part of the figure. The brackets
        // insert a zero for a key not met before, which matches the find-or-create of the
        // dictionary's side.
        int& v = map[ReferenceKey(cls, t, keys.Array->Name(), keys.States[i % 8], false)];
        benchmark::DoNotOptimize(v);
        ++i;
    }
}

// ---- lights ----

class TBenchTile : public TVirtualVisible, public IIBoxTreeBoxProvider {
public:
    // Split fills both corners before it hands the tile to a leaf; HasBox answers true from the
    // start, so the corners must be set by then.
    TD3DVector Min{}, Max{};
    bool HasBox() override { return true; }
    void GetBox(TD3DVector& a, TD3DVector& b) override { a = Min, b = Max; }
};

// Stands as the owner of a light's proxy: a search that reaches the proxy asks its owner for the
// light through this interface. It only points at the light, which TLightWorld frees separately.
class TBenchCarrier : public TSuperXalObject, public IIXalLightOwner {
public:
    ZIDLight* Light = nullptr;
    ZIDLight* GetPointLight() override { return Light; }
};

// A 32 × 32 grid of 100 × 100 tiles under a quadtree, 10,000 meshes and 1,000 lights of
// radius 60 placed at random.
struct TLightWorld {
    TVirtualVisiblePairServiceGridsAndVirtualVisibleFactory Factory;
    TBoxTreeHead* Head = nullptr;
    std::vector<TBenchTile*> Tiles;
    std::vector<TBenchCarrier*> Carriers;
    std::vector<ZIDLightPoint*> Lights;
    std::vector<TVirtualVisibleBoundingVolumeAndBoxTreeTentacles*> Meshes, LightProxies;
    std::vector<TD3DVector> MeshCentres;
    TCFFlags* Flags = XalNew<TCFFlags>();
    TLightingFinder* Finder = XalNew<TLightingFinder>();

    // The tree is finished first: split down to its tiles, its boxes computed, its head passed
    // down. Only then are the light and mesh proxies created against it.
    TLightWorld() {
        Head = TBoxTreeHead::CreateWithFactory(&Factory);
        Split(Head, 0, 0, 32);
        Head->ComputeBox();
        Head->PropagateHead();
        // The fixed seed gives every world the same lights and meshes. The sides of the paired
        // rounds each build their own world, and their times compare only because those worlds
        // match. Lights and meshes draw from one generator, so a draw added among the lights would
        // move every mesh.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(0, 3200);
        for (int i = 0; i < 1000; ++i) {
            auto* l = XalNew<ZIDLightPoint>();
            // Braces fix the order of evaluation from left to right, so x is always drawn before
            // y; call parentheses would leave that to the compiler.
            const TD3DVector c{pos(rng), pos(rng), 5};
            l->SetPosition(c.x, c.y, c.z);
            l->SetRange(60);
            auto* carrier = XalNew<TBenchCarrier>();
            carrier->Light = l;
            // The box is the square around the light's reach, so it can overlap several tiles. A
            // light at (150, 50) covers x from 90 to 210 and y from -10 to 110: columns 0 to 2 in
            // rows 0 and 1.
            auto* p = TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Create(
                Head, nullptr, TOrientedBoundingBox::Create({c.x - 60, c.y - 60, 0}, {c.x + 60, c.y + 60, 10}));
            p->SetOwner(carrier);
            p->SetFunctionalBounder(FunctionalBounderLightVolume());
            // The box was given in world coordinates already, so the identity leaves it where it
            // is.
            p->SetMatrix(kIdentityMatrix);
            Lights.push_back(l);
            Carriers.push_back(carrier);
            LightProxies.push_back(p);
        }
        for (int i = 0; i < 10000; ++i) {
            const TD3DVector c{pos(rng), pos(rng), 5};
            auto* p = TVirtualVisibleBoundingVolumeAndBoxTreeTentacles::Create(
                Head, nullptr, TOrientedBoundingBox::Create({c.x - 5, c.y - 5, 0}, {c.x + 5, c.y + 5, 10}));
            p->SetMatrix(kIdentityMatrix);
            Meshes.push_back(p);
            MeshCentres.push_back(c);
        }
    }
    // Proxies go first, while the tree they hang in and the carriers they name still exist; then
    // carriers before the lights they point at, and the head before the tiles its leaves take
    // their boxes from.
    ~TLightWorld() {
        for (auto* p : Meshes) XalFree(p);
        for (auto* p : LightProxies) XalFree(p);
        for (auto* c : Carriers) XalFree(c);
        for (auto* l : Lights) XalFree(l);
        XalFree(Head);
        for (auto* t : Tiles) XalFree(t);
        FreeFinder();
        XalFree(Flags);
    }
    // Kept apart from the destructor so that LightPass can time the finder's release alone.
    // Clearing the pointer makes the destructor's later call do nothing; no search through the
    // finder may follow.
    void FreeFinder() {
        if (Finder) XalFree(Finder);
        Finder = nullptr;
    }
    // Works in tile units: x and y are the square's corner and s its side, a power of two of at
    // least 2. From 32 the halves run 16, 8, 4, 2, 1, and a half of 1 makes leaves: five levels of
    // four, 1,024 leaves in all.
    void Split(TBoxTreeNode* node, int x, int y, int s) {
        const int h = s / 2;
        const int off[4][2] = {{0, 0}, {0, h}, {h, 0}, {h, h}};
        for (const auto& o : off) {
            const int cx = x + o[0], cy = y + o[1];
            if (h == 1) {
                auto* t = XalNew<TBenchTile>();
                // Tile (3, 1) spans (300, 100, 0) to (400, 200, 10), so the 32 tiles a side cover
                // the 0 to 3,200 the random centres are drawn from.
                t->Min = {cx * 100.0f, cy * 100.0f, 0};
                t->Max = {cx * 100.0f + 100, cy * 100.0f + 100, 10};
                Tiles.push_back(t);
                auto* leaf = TBoxTreeNode::CreateWithFactory(&Factory);
                node->AddChild(leaf);
                // The leaf is given the tile only as its source of a box; Tiles keeps the pointer
                // for the destructor.
                leaf->SetBoxProvider(t);
                continue;
            }
            auto* c = TBoxTreeNode::CreateWithFactory(&Factory);
            node->AddChild(c);
            Split(c, cx, cy, h);
        }
    }
    // Every mesh's lights through the tree; answers the lights found.
    size_t FindAll() {
        auto* list = XalNew<TNewList>();
        size_t found = 0;
        for (auto* m : Meshes) {
            // One list serves all meshes to keep allocation out of the searches. It is emptied
            // each time so that the count added below is this mesh's alone.
            list->Clear();
            Finder->FindLights(m, list);
            found += size_t(list->GetCount());
        }
        XalFree(list);
        return found;
    }
    // The same searches read straight from the leaves' light-volume lists (no copies kept).
    size_t FindAllInLists() {
        auto* list = XalNew<TNewList>();
        size_t found = 0;
        for (auto* m : Meshes) {
            list->Clear();
            Finder->FindLightsInLists(m, list);
            found += size_t(list->GetCount());
        }
        XalFree(list);
        return found;
    }
    // The copies' worst case: the light-volume lists move before every search (as a light
    // leaving a leaf would tell), so each search drops the copies and reads the lists.
    size_t FindAllListsMovingEachSearch() {
        auto* list = XalNew<TNewList>();
        size_t found = 0;
        for (auto* m : Meshes) {
            list->Clear();
            ++RenderScene().LightVolumeChanges;
            Finder->FindLights(m, list);
            found += size_t(list->GetCount());
        }
        XalFree(list);
        return found;
    }
    // The same search over the leaves' linked lists, as the lists alone allow: each client
    // cast to its tentacle, its proxy met once, its owner asked for its light.
    size_t FindAllByLinks() {
        size_t found = 0;
        std::vector<const void*> met;
        for (auto* m : Meshes) {
            // Starts the list of proxies already met with the mesh itself, which drops the
            // previous mesh's entries and keeps a mesh from being counted as its own neighbour.
            met.assign(1, m);
            for (int t = 0; t < m->GetTentacleCount(); ++t) {
                TBoxTreeNode* node = m->GetTentacle(t)->GetNode();
                // A tentacle may have no node, and a node's container may have no light-volume
                // list; both come out as null and the tentacle is passed over.
                TXalList* lights = node ? node->GetContainer()->GetContainer()->PeekList(TMultiFunctionalContainer::LightVolume) : nullptr;
                if (!lights) continue;
                for (TXalListNode* n = lights->Head(); n; n = n->GetNext()) {
                    auto* client = dynamic_cast<TVirtualVisibleBoxTreeTentacle*>(n);
                    TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* owner = client ? client->GetProxy() : nullptr;
                    // A light and a mesh can share more than one leaf, so the same proxy may turn
                    // up again under another tentacle; without this test it would be counted once
                    // per shared leaf.
                    if (!owner || std::find(met.begin(), met.end(), owner) != met.end()) continue;
                    // Noted before its owner is asked, so a proxy whose owner carries no light
                    // isn't asked again either.
                    met.push_back(owner);
                    auto* carrier = dynamic_cast<IIXalLightOwner*>(owner->GetOwner());
                    if (carrier && carrier->GetPointLight()) ++found;
                }
            }
        }
        return found;
    }
    // The reference: every mesh against every light by distance.
    size_t BruteForce() {
        size_t found = 0;
        for (const TD3DVector& m : MeshCentres)
            for (ZIDLightPoint* l : Lights) {
                const TD3DVector p = l->Position();
                const float dx = p.x - m.x, dy = p.y - m.y;
                // The reach is the light's radius of 60 plus the mesh's half-width of 5, compared
                // squared to spare a root. Offsets of 39 and 52 give 1,521 + 2,704 = 4,225,
                // exactly 65 squared, and still count. Height is left out because all centres lie
                // at 5.
                if (dx * dx + dy * dy <= 65.0f * 65.0f) ++found;
            }
        return found;
    }
};

void BM_FindLightsBoxTree(benchmark::State& state) {
    TLightWorld world;
    // The same world serves every iteration and its lists don't move, so after the first pass the
    // finder can answer from the copies it kept.
    for (auto _ : state) benchmark::DoNotOptimize(world.FindAll());
}
BENCHMARK(BM_FindLightsBoxTree)->Unit(benchmark::kMillisecond);

void BM_FindLightsInLists(benchmark::State& state) {
    TLightWorld world;
    for (auto _ : state) benchmark::DoNotOptimize(world.FindAllInLists());
}
BENCHMARK(BM_FindLightsInLists)->Unit(benchmark::kMillisecond);

void BM_FindLightsEveryPair(benchmark::State& state) {
    TLightWorld world;
    for (auto _ : state) benchmark::DoNotOptimize(world.BruteForce());
}
BENCHMARK(BM_FindLightsEveryPair)->Unit(benchmark::kMillisecond);

void BM_FindLightsLinkedLists(benchmark::State& state) {
    TLightWorld world;
    for (auto _ : state) benchmark::DoNotOptimize(world.FindAllByLinks());
}
BENCHMARK(BM_FindLightsLinkedLists)->Unit(benchmark::kMillisecond);

// ---- ratios ----

template <class A, class B> void PrintRatio(const char* what, A a, B b, int rounds) {
    // Each entry is the second side's time over the first's, so above 1 the first is faster: 2 ms
    // against 9 ms gives 4.5. Both are timed within the same round, so a slow drift of the machine
    // weighs on both.
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        double t0 = CpuSeconds();
        a();
        const double ta = CpuSeconds() - t0;
        t0 = CpuSeconds();
        b();
        const double tb = CpuSeconds() - t0;
        // A side too short for the clock to register reads zero; such a round is dropped, which
        // also keeps the division sound.
        if (ta > 0 && tb > 0) ratios.push_back(tb / ta);
    }
    // With every round dropped there is no smallest or largest element to dereference below.
    if (ratios.empty()) return;
    std::printf("%s: the reference takes %.2f times as long (%.2f-%.2f)\n", what, MedianOf(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
}

// One side of the light rounds: a world built in the child (untimed), then one pass timed:
// the first pass (fresh) or the one after an untimed pass (warm). The finder's release, with
// what it keeps, is timed; the world's, the same for every side, is not.
template <class F> std::function<double()> LightPass(F pass, bool warm) {
    // Captures by value, because the returned function is called after LightPass has returned and
    // its parameters are gone.
    return [pass, warm] {
        // Held by pointer so that its deletion can wait until the time has been read.
        auto* w = new TLightWorld;
        if (warm) benchmark::DoNotOptimize(pass(*w));
        const double t0 = CpuSeconds();
        benchmark::DoNotOptimize(pass(*w));
        w->FreeFinder();  // with the copies it keeps
        const double seconds = CpuSeconds() - t0;
        delete w;
        return seconds;
    };
}

void PrintLightRatios() {
    size_t copies = 0, lists = 0, moving = 0, linked = 0, pairs = 0;
    {
        // The block ends this world before the rounds begin, so the processes started for them
        // don't inherit it.
        TLightWorld world;
        copies = world.FindAll();
        lists = world.FindAllInLists();
        moving = world.FindAllListsMovingEachSearch();
        linked = world.FindAllByLinks();
        pairs = world.BruteForce();
    }
    // The four finder counts must agree, or the line is marked. The pair count stays out of that
    // check: it measures distance, while the search by links counts every light that shares a leaf
    // with the mesh.
    std::printf("FindLights, 10,000 meshes among 1,000 lights: lights found with the leaves' copies %zu, from the lists %zu,\n"
                "  from the lists moving before each search %zu, through the linked lists %zu (sun none); pairs within reach %zu%s\n",
                copies, lists, moving, linked, pairs,
                copies == lists && lists == moving && moving == linked ? "" : "  ** THE ANSWERS DIFFER **");
    const auto copiesPass = [](TLightWorld& w) { return w.FindAll(); };
    const auto listsPass = [](TLightWorld& w) { return w.FindAllInLists(); };
    const auto movingPass = [](TLightWorld& w) { return w.FindAllListsMovingEachSearch(); };
    const auto pairsPass = [](TLightWorld& w) { return w.BruteForce(); };
    for (const bool warm : {true, false}) {
        // Each side in a process of its own for each round, on a world built there (a fork
        // would make each first write a copy of the parent's page).
        const TPairedTimes t = RunPairedRounds({{"copies", LightPass(copiesPass, warm)},
                                                {"lists", LightPass(listsPass, warm)},
                                                {"moving", LightPass(movingPass, warm)},
                                                {"every pair", LightPass(pairsPass, warm)}},
                                               9);
        std::printf("FindLights, %s, fresh heap each side and round (9 rounds), every pair's time / ours:\n",
                    warm ? "in process (second pass, warm)" : "fresh process (first pass)");
        std::printf("  with the leaves' copies %s; read from the lists %s; lists moving before each search %s\n",
                    RatioText(t, "every pair", "copies").c_str(), RatioText(t, "every pair", "lists").c_str(),
                    RatioText(t, "every pair", "moving").c_str());
        std::printf("  medians: copies %.2f ms, lists %.2f ms, moving %.2f ms, every pair %.2f ms\n", t.Median("copies") * 1e3,
                    t.Median("lists") * 1e3, t.Median("moving") * 1e3, t.Median("every pair") * 1e3);
    }
}

void PrintRatios() {
    {
        TRig rig;
        TCachedBoxes cached(10000);
        TOwnObjects own(10000);
        rig.System->RecordCalls(true);
        cached.Frame();
        const size_t cachedDraws = rig.System->CountOf("DrawIndexedPrimitive");
        // Empties the call log, so that the second count holds only the draws of the frame that
        // follows and not the cached boxes' as well.
        rig.System->ClearCalls();
        own.Frame();
        const size_t ownDraws = rig.System->CountOf("DrawIndexedPrimitive");
        rig.System->RecordCalls(false);  // the timed frames below run as the game's do
        std::printf("10,000 boxes: %zu draw calls through per-layer caches, %zu with one object each\n", cachedDraws,
                    ownDraws);
        PrintRatio("10,000 boxes a frame", [&] { cached.Frame(); }, [&] { own.Frame(); }, 7);
        TKeys keys;
        // Filled by the first of the rounds below and then kept, as the rig's dictionary is, so
        // almost all of the million steps find a key already there.
        std::unordered_map<std::string, int> map;
        TXalClassRef cls = TObjetARendreBoundingBoxLines::StaticClass();
        PrintRatio(
            "1,000,000 key look-ups (std::unordered_map<std::string> as reference)",
            [&] {
                for (int i = 0; i < 1000000; ++i)
                    benchmark::DoNotOptimize(rig.Dico->FindOrCreateByTexture(cls, keys.Array, false, keys.States[size_t(i % 8)],
                                                                             nullptr, keys.Textures[size_t(i % 64)]));
            },
            [&] {
                for (int i = 0; i < 1000000; ++i)
                    benchmark::DoNotOptimize(map[ReferenceKey(cls, keys.Textures[size_t(i % 64)], keys.Array->Name(),
                                                              keys.States[size_t(i % 8)], false)]);
            },
            5);
        // Each process starts from this one's state, in which the 64 keys are already in both the
        // dictionary and the map, so these rounds time look-ups and no first insertions. The sides
        // time their own loops and answer the seconds.
        const TPairedTimes fresh = RunPairedRounds(
            {{"dictionary", [&] {
                  const double t0 = CpuSeconds();
                  for (int i = 0; i < 1000000; ++i)
                      benchmark::DoNotOptimize(rig.Dico->FindOrCreateByTexture(
                          cls, keys.Array, false, keys.States[size_t(i % 8)], nullptr, keys.Textures[size_t(i % 64)]));
                  return CpuSeconds() - t0;
              }},
             {"map", [&] {
                  const double t0 = CpuSeconds();
                  for (int i = 0; i < 1000000; ++i)
                      benchmark::DoNotOptimize(map[ReferenceKey(cls, keys.Textures[size_t(i % 64)], keys.Array->Name(),
                                                                keys.States[size_t(i % 8)], false)]);
                  return CpuSeconds() - t0;
              }}},
            5);
        std::printf("1,000,000 key look-ups, fresh process each round (5 rounds): the reference takes %s times as long\n",
                    RatioText(fresh, "map", "dictionary").c_str());
    }
    // Called after the block has closed, so the rig, the boxes and the keys are gone before the
    // light worlds are built.
    PrintLightRatios();
}

}  // namespace

// Cases run in the order they are registered, so this one comes after the light cases and not next
// to BM_KeyLookupDico.
BENCHMARK(BM_KeyLookupUnorderedMap);

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    // Takes the library's own flags out of argv; whatever is left is reported as unknown and ends
    // the program before anything is timed.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}
