/*
 * Checks how decal textures become animation frames, and how a support turns a frame into quads,
 * without a real graphics device. A texture name goes through the fixture's dictionary to a shared
 * render object, a frame wraps that object with its trim and texture coordinates, and the support
 * writes vertices and indices for it. Most quad tests put a recording filter between support and
 * object and read the bytes back, while the descriptor test lets the quads reach the objects and
 * counts the draw calls. The fixture rebuilds the dictionary, layer and state for each test, and
 * its teardown frees the users of shared objects before the dictionary.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "../core/NullDeviceWrapper.h"
#include "foundation/containers/NewList.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/loading/XalRessource.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/decals/SuperSupportForDecal.h"
#include "render/world/decals/TextureAnimation.h"
#include "render/world/decals/TextureAnimationDescriptor.h"

namespace {

// Keeps what the writers give it, for the test to read back; may refuse.
class TRecordingFilter : public TSuperXalObject, public IIXalTriangleExportFilterWithOutput {
public:
    // The stride is the vertex size in bytes and must match what the tested writer emits: 28 for
    // world quads, 32 for screen quads. Vertex counts and read offsets are derived from it, so it
    // must not be zero.
    explicit TRecordingFilter(int32_t stride) : Stride(stride) {}
    void SetTriangleExportOutput(IIXalTriangleExportFilter* output) override { Output = output; }
    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) override {
        // A refusal leaves the outputs and both vectors untouched, so a test can tell that nothing
        // was written.
        if (Refuse) return false;
        // Taken before the vectors grow, so it numbers the first new vertex. After one 28-byte
        // quad the buffer holds 112 bytes, and the next allocation starts at 112 / 28 = 4.
        firstVertex = int32_t(Vertices.size() / size_t(Stride));
        Vertices.resize(Vertices.size() + size_t(vertexCount) * size_t(Stride));
        Indices.resize(Indices.size() + size_t(indexCount));
        // Both pointers are taken after the resizes, which may move the storage. For the same
        // reason they hold only until the next allocation.
        vertices = Vertices.data() + size_t(firstVertex) * size_t(Stride);
        indices = Indices.data() + Indices.size() - size_t(indexCount);
        return true;
    }
    int32_t VertexCount() const { return int32_t(Vertices.size() / size_t(Stride)); }
    // Offsets are in bytes and are not bounds-checked. With a stride of 28, F(3, 24) reads bytes
    // 108 to 111, the last ones of a quad. The copy avoids reading a float through a byte pointer.
    float F(int32_t vertex, int32_t offset) const {
        float f;
        std::memcpy(&f, Vertices.data() + size_t(vertex) * size_t(Stride) + size_t(offset), 4);
        return f;
    }
    // Reads the four bytes as an integer, so that packed colours compare bit for bit.
    uint32_t U(int32_t vertex, int32_t offset) const {
        uint32_t u;
        std::memcpy(&u, Vertices.data() + size_t(vertex) * size_t(Stride) + size_t(offset), 4);
        return u;
    }
    void DoneWriting() override { ++Done; }
    int32_t Stride;
    bool Refuse = false;
    int Done = 0;
    // Kept for comparison and not owned. Nothing is forwarded to it, so quads sent through this
    // filter stay in the vectors below.
    IIXalTriangleExportFilter* Output = nullptr;
    std::vector<uint8_t> Vertices;
    std::vector<uint16_t> Indices;
};

class DecalSupport : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs before every test, but the class registrations are process-wide: the static
        // flag limits them to the first run.
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderWorldClasses();
            registered = true;
        }
        // The vertex classes come first here and go last in TearDown, because the objects made in
        // between are built on them.
        CreateVertexClassesAndTypes();
        IB = XalNew<TIBVideoManagor>();
        Dico = XalNew<TObjetARendreCacheDico>();
        Layer = XalNew<TCalqueIMTerminal>(nullptr, "Decals");
        State = XalNew<ZIDGroupRenderState>();
    }
    void TearDown() override {
        // Kept objects go first, in the order they were kept: frames hold counted references to
        // objects that the dictionary also holds.
        for (auto* o : Owned) XalFree(o);
        XalFree(Dico);
        XalFree(Layer);
        XalFree(State);
        // These defaults are released through static calls, as no fixture member holds them, and
        // after the dictionary and layer whose objects may use them.
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        XalFree(IB);
        ReleaseVertexClassesAndTypes();
    }
    // Gives the shared object for world-space vertices of 28 bytes; asking again for the same
    // texture gives the same object. The dictionary holds the reference, so callers do not free
    // the result. The group output is required by the call and ignored here.
    TObjetARendreCache* World(const std::string& texture) {
        TTSEncaps* group = nullptr;
        return Dico->GetByTextureName(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(),
                                      &TObjetARendreWithoutRepere_Small_L_Vertex::Make, Layer, texture, nullptr, State,
                                      group);
    }
    // The same lookup for pre-transformed vertices of 32 bytes, which the screen quads need.
    TObjetARendreCache* Screen(const std::string& texture) {
        TTSEncaps* group = nullptr;
        return Dico->GetByTextureName(TObjetARendreWithoutRepere_T_L_Vertex::StaticClass(),
                                      &TObjetARendreWithoutRepere_T_L_Vertex::Make, Layer, texture, nullptr, State,
                                      group);
    }
    // Hands the object to the fixture, which frees it in TearDown. A test must not free it as
    // well.
    template <class T> T* Keep(T* o) {
        Owned.push_back(o);
        return o;
    }
    // The sizes are full widths and the pivot is the fraction of the size lying before the anchor.
    // Size 10 with pivot 0.25 runs from -2.5 to 7.5, and pivot 0.5 centres the quad.
    TSuperSupportForDecal* Support(float sx, float sy, float px, float py) {
        auto* s = Keep(XalNew<TSuperSupportForDecal>());
        s->Init(nullptr, sx, sy, px, py);
        return s;
    }

    TNullDeviceWrapper D;
    TIBVideoManagor* IB = nullptr;
    TObjetARendreCacheDico* Dico = nullptr;
    TCalqueIMTerminal* Layer = nullptr;
    ZIDGroupRenderState* State = nullptr;
    std::vector<TSuperXalObject*> Owned;
};

TEST_F(DecalSupport, AnimationsPickTheirFrameByPhase) {
    // The container's references are the animations' only ones: it releases them.
    auto* container = Keep(XalNew<TTextureAnimationContainer>());
    auto* one = XalNew<TTextureAnimation>();
    container->AddAnimation(one);
    EXPECT_EQ(one->GetFrameAt(0.5f), nullptr) << "no frame yet";
    one->AddFrame(World("Data\\Decals\\A.tga"), nullptr);
    for (float phase : {0.0f, 0.3f, 0.999f}) EXPECT_EQ(one->GetFrameAt(phase), one->GetFrame(0));

    auto* four = XalNew<TTextureAnimation>();
    container->AddAnimation(four);
    for (const char* t : {"F0.tga", "F1.tga", "F2.tga", "F3.tga"}) four->AddFrame(World(t), nullptr);
    EXPECT_EQ(four->GetFrameCount(), 4);
    EXPECT_EQ(four->GetFrameAt(0), four->GetFirstFrame());
    // The frame is the phase times the count, rounded down: 0.74 × 4 = 2.96 gives frame 2, while
    // 0.75 × 4 is exactly 3.
    EXPECT_EQ(four->GetFrameAt(0.74f), four->GetFrame(2));
    EXPECT_EQ(four->GetFrameAt(0.75f), four->GetFrame(3));
    // Outside [0, 1): kept on the list's ends rather than read past them.
    EXPECT_EQ(four->GetFrameAt(1.0f), four->GetFrame(3));
    // Here -0.25 × 4 = -1 is raised to 0, as 1.0 × 4 = 4 above is lowered to 3.
    EXPECT_EQ(four->GetFrameAt(-0.25f), four->GetFrame(0));
    // Access by index does not clamp as access by phase does: past the end it gives null.
    EXPECT_EQ(four->GetFrame(4), nullptr);

    EXPECT_EQ(container->GetAnimation(0), one);
    EXPECT_EQ(container->GetAnimation(1), four);
    EXPECT_EQ(container->GetAnimation(2), nullptr);
    // The container was never handed the layer, so its handler has to come from the frames'
    // objects, which were made on that layer.
    EXPECT_EQ(container->GetDrawerHandler(), Layer->DrawerHandler());
    EXPECT_EQ(one->GetRefCount(), 1);
}

// The frame keeps its object by a counted reference: an animation that outlives the caches
// still releases a live object, and the object goes with the last reference.
TEST_F(DecalSupport, AFrameKeepsItsObjectAliveUntilReleased) {
    // Not passed to Keep, because the test frees it itself to control the order of release.
    auto* animation = XalNew<TTextureAnimation>();
    TObjetARendreCache* object = World("Data\\Decals\\A.tga");
    animation->AddFrame(object, nullptr);
    // One reference belongs to the dictionary and one to the frame.
    EXPECT_EQ(object->GetRefCount(), 2);
    XalFreeAndNil(Dico);
    EXPECT_EQ(object->GetRefCount(), 1);
    XalFree(animation);
    // TearDown frees the dictionary, so the fixture gets a new one in place of the one released
    // above.
    Dico = XalNew<TObjetARendreCacheDico>();
}

TEST_F(DecalSupport, TrimFactorsShrinkTheQuadToTheKeptImage) {
    auto* small = Keep(XalNew<TTextureSmall>());
    small->WidthPixel = 100, small->HeightPixel = 50;
    // The bounds are inclusive: of columns 0 to 99, 10 to 89 are kept.
    small->XPixelOptimMin = 10, small->XPixelOptimMax = 89;  // 10 pixels cut on each side
    small->YPixelOptimMin = 0, small->YPixelOptimMax = 49;   // nothing cut
    small->minU = 0.25f, small->maxU = 0.5f, small->minV = 0, small->maxV = 0.125f;
    auto* holder = Keep(XalNew<TTSEncaps>(small));
    auto* frame = Keep(XalNew<TCoupleObjetARendreTextureSmall>(World("T.tga"), holder));
    EXPECT_FLOAT_EQ(frame->Left, -0.9f);
    EXPECT_FLOAT_EQ(frame->Right, 0.9f);
    EXPECT_FLOAT_EQ(frame->Top, -1);
    EXPECT_FLOAT_EQ(frame->Bottom, 1);
    EXPECT_FLOAT_EQ(frame->MaxU, 0.5f);
    float x0, x1, y0, y1;
    // The half width is 10 × 2 / 2 = 10, and the factors -0.9 and 0.9 turn it into -9 and 9. The
    // half height is 4 × 2 / 2 = 4, with nothing cut.
    Support(10, 4, 0.5f, 0.5f)->GetExtents(*frame, 2, x0, x1, y0, y1);
    EXPECT_FLOAT_EQ(x0, -9);
    EXPECT_FLOAT_EQ(x1, 9);
    EXPECT_FLOAT_EQ(y0, -4);
    EXPECT_FLOAT_EQ(y1, 4);

    // Untrimmed: exactly SizeX × s by SizeY × s, shifted by the translation.
    auto* whole = Keep(XalNew<TCoupleObjetARendreTextureSmall>(World("W.tga"), nullptr));
    // Without a texture holder there is no trim, and the factors span the whole quad.
    EXPECT_FLOAT_EQ(whole->Left, -1);
    EXPECT_FLOAT_EQ(whole->Right, 1);
    TSuperSupportForDecal* s = Support(10, 4, 0.25f, 0.5f);
    s->TranslateX = 1;
    // The translation is added before scaling: x runs from 3 × (-2.5 + 1) = -4.5 to 3 × (7.5 + 1)
    // = 25.5, which is still 30 wide.
    s->GetExtents(*whole, 3, x0, x1, y0, y1);
    EXPECT_FLOAT_EQ(x1 - x0, 30);
    EXPECT_FLOAT_EQ(x0, 3 * (-2.5f + 1));
    EXPECT_FLOAT_EQ(y1 - y0, 12);
}

TEST_F(DecalSupport, Quad3DWritesFourVerticesThroughTheMatrix) {
    auto* frame = Keep(XalNew<TCoupleObjetARendreTextureSmall>(World("W.tga"), nullptr));
    TSuperSupportForDecal* s = Support(4, 2, 0, 0);
    // A world vertex is three position floats, the colour at byte 12, a second word at 16 that is
    // zero here, then u at 20 and v at 24.
    auto* filter = Keep(XalNew<TRecordingFilter>(28));
    s->SetTriangleExportFilter(filter);
    TD3DMatrix m = kIdentityMatrix;
    // Row 3 holds the translation, as positions are multiplied as row vectors.
    m.m[3][0] = 100, m.m[3][1] = 200, m.m[3][2] = 5;
    // The last argument is an offset that adds to the translation: x goes from 0 + 1 + 100 = 101
    // to 4 + 1 + 100 = 105.
    ASSERT_TRUE(s->EmitQuad3D(frame, m, 0xFF112233u, 1, {1, 1, 0}));
    // The writer must tell the filter which object the geometry is meant for, so that a real
    // filter can pass it on.
    EXPECT_EQ(filter->Output, dynamic_cast<IIXalTriangleExportFilter*>(frame->GetObjetARendre()));
    ASSERT_EQ(filter->VertexCount(), 4);
    // Pivot 0: the minimum corner at the anchor; vertex order (x0,y0) (x1,y0) (x0,y1) (x1,y1).
    const float expected[4][5] = {{101, 201, 0, 0}, {105, 201, 1, 0}, {101, 203, 0, 1}, {105, 203, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(filter->F(i, 0), expected[i][0]) << i;
        EXPECT_FLOAT_EQ(filter->F(i, 4), expected[i][1]) << i;
        EXPECT_FLOAT_EQ(filter->F(i, 8), 5) << i;
        EXPECT_EQ(filter->U(i, 12), 0xFF112233u);
        EXPECT_EQ(filter->U(i, 16), 0u);
        EXPECT_FLOAT_EQ(filter->F(i, 20), expected[i][2]) << i;
        EXPECT_FLOAT_EQ(filter->F(i, 24), expected[i][3]) << i;
    }
    // Both triangles share the diagonal from 0 to 3 and turn the same way, so culling treats them
    // alike.
    EXPECT_EQ(filter->Indices, (std::vector<uint16_t>{0, 1, 3, 0, 3, 2}));
    // Told once the quad is written, for a clipping filter to pass it on.
    EXPECT_EQ(filter->Done, 1);

    // Subdivided in 3: 36 vertices, 54 indices, each cell on its own vertices.
    filter->Vertices.clear(), filter->Indices.clear();
    // 3 × 3 cells take four vertices and six indices each. Clearing the vectors first makes the
    // numbering restart at 0.
    ASSERT_TRUE(s->EmitQuad3DSubdivided(frame, kIdentityMatrix, 3, 0xFFFFFFFFu, 1, {0, 0, 0}));
    EXPECT_EQ(filter->VertexCount(), 36);
    ASSERT_EQ(filter->Indices.size(), 54u);
    // Index 6 opens the second cell, whose vertices start at 4. Index 53 closes the ninth, whose
    // vertices start at 32, with its corner 2: 34.
    EXPECT_EQ(filter->Indices[6], 4);
    EXPECT_EQ(filter->Indices[53], 34);
    // Cell (column 1, row 2) is the sixth: x from 4/3 to 8/3, v from 2/3 to 1.
    EXPECT_FLOAT_EQ(filter->F(20, 0), 4.0f / 3);
    // Cells run down a column before moving right: column 1, row 2 has the zero-based number 1 × 3
    // + 2 = 5, so its vertices are 20 to 23.
    EXPECT_FLOAT_EQ(filter->F(23, 0), 8.0f / 3);
    EXPECT_FLOAT_EQ(filter->F(20, 24), 2.0f / 3);
    EXPECT_FLOAT_EQ(filter->F(23, 24), 1);
    // Zero subdivisions leave no cell to write, so the call reports false.
    EXPECT_FALSE(s->EmitQuad3DSubdivided(frame, kIdentityMatrix, 0, 0, 1, {}));
}

TEST_F(DecalSupport, ScreenQuadsArePreTransformed) {
    auto* frame = Keep(XalNew<TCoupleObjetARendreTextureSmall>(Screen("S.tga"), nullptr));
    TSuperSupportForDecal* s = Support(20, 10, 0.5f, 0.5f);
    auto* filter = Keep(XalNew<TRecordingFilter>(32));
    s->SetTriangleExportFilter(filter);
    // No matrix is involved: the position is already in pixels, so x is 400 ± 10 and y is 300 ± 5.
    // The depth 0.25 and the final 0.5 go unchanged into the third and fourth floats.
    ASSERT_TRUE(s->EmitScreenQuad(frame, {400, 300, 0.25f}, 0x80FF0000u, 1, 0.5f));
    // Screen y grows downwards: vertex 0 is the top-left corner.
    EXPECT_FLOAT_EQ(filter->F(0, 0), 390);
    EXPECT_FLOAT_EQ(filter->F(0, 4), 295);
    EXPECT_FLOAT_EQ(filter->F(3, 0), 410);
    EXPECT_FLOAT_EQ(filter->F(3, 4), 305);
    EXPECT_FLOAT_EQ(filter->F(3, 8), 0.25f);
    EXPECT_FLOAT_EQ(filter->F(3, 12), 0.5f);
    EXPECT_EQ(filter->U(3, 16), 0x80FF0000u);

    // A zero direction lies along x with a length of 0.01.
    filter->Vertices.clear(), filter->Indices.clear();
    ASSERT_TRUE(s->EmitOrientedScreenQuad(frame, {0, 0, 0}, true, 0, 1, 1, {0, 0, 0}));
    // The direction's length is added to the quad's own size: half of 0.01 plus half of 20 gives
    // 10.005 on either side of the anchor.
    EXPECT_FLOAT_EQ(filter->F(0, 0), -0.005f - 10);
    EXPECT_FLOAT_EQ(filter->F(1, 0), 0.005f + 10);
    EXPECT_FLOAT_EQ(filter->F(0, 4), -5);
    EXPECT_FLOAT_EQ(filter->F(2, 4), 5);
    // Along y: the across axis turns with it.
    filter->Vertices.clear(), filter->Indices.clear();
    ASSERT_TRUE(s->EmitOrientedScreenQuad(frame, {0, 0, 0}, true, 0, 1, 1, {0, 2, 0}));
    // A quarter turn takes (x, y) to (-y, x). With a length of 2 the unturned corner is (-1 - 10,
    // -5), which lands on (5, -11).
    EXPECT_FLOAT_EQ(filter->F(0, 0), 5);
    EXPECT_FLOAT_EQ(filter->F(0, 4), -1 - 10);

    EXPECT_FALSE(s->EmitScreenQuadSubdivided(frame, {0, 0, 0}, 2, 0, 1, 1));
}

// A writer never writes wider vertices than its object holds, and a refusal writes nothing.
TEST_F(DecalSupport, RefusedOrTooSmallTargetsGetNothing) {
    auto* world = Keep(XalNew<TCoupleObjetARendreTextureSmall>(World("W.tga"), nullptr));
    TSuperSupportForDecal* s = Support(1, 1, 0.5f, 0.5f);
    // No filter is set yet, so the refusal comes from comparing the vertex sizes, not from an
    // allocation.
    EXPECT_FALSE(s->EmitScreenQuad(world, {0, 0, 0}, 0, 1, 1)) << "32-byte vertices into 28-byte ones";
    EXPECT_FALSE(s->EmitQuad3D(nullptr, kIdentityMatrix, 0, 1, {}));
    auto* filter = Keep(XalNew<TRecordingFilter>(28));
    filter->Refuse = true;
    s->SetTriangleExportFilter(filter);
    // The filter's refusal must come back as the writer's own false.
    EXPECT_FALSE(s->EmitQuad3D(world, kIdentityMatrix, 0, 1, {}));
    EXPECT_TRUE(filter->Vertices.empty());
    // A support is flat and stores two sizes: the 9 is dropped, and z reads back as 0.
    s->SetScale({3, 4, 9});
    EXPECT_EQ(s->SizeX, 3);
    EXPECT_EQ(s->GetScale().z, 0);
}

// The whole road on the null device: data names the textures, the container's frames are the
// shared objects to render, the quads go into them and each object draws once.
TEST_F(DecalSupport, DescriptorFramesDrawTheirQuadsOnceEachObject) {
    // Captures message boxes, so that load errors can be counted instead of waiting for a user.
    platform::TScopedDialogs dialogs;
    // The parser is global and is not freed here, so a later test may find it already made.
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    // The load below is not given this database, yet its objects are looked up in it: it must
    // exist before the text is read.
    auto* db = XalNew<TQDLDatabase>();
    auto* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    ASSERT_TRUE(LoadQDLText("object Fumee : TTextureAnimationDescriptor TextureList = [\n"
                            "  STRINGLIST['Data\\Decals\\Fumee0.tga', 'Data\\Decals\\Fumee1.tga'],\n"
                            "  STRINGLIST['Data\\Decals\\Etincelle.tga', 'Data\\Decals\\Fumee0.tga']] end\n"
                            "object Vide : TTextureAnimationDescriptor end\n",
                            instance, &message))
        << message;
    instance->ResolveCorrectors();
    instance->SendLoadNotifications();
    // The one message comes from Vide, which sets no TextureList; Fumee loads without a complaint.
    ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Headless.Shown()[0].Text, "Il faut definir TextureList dans TTextureAnimationDescriptor");
    auto* descriptor = dynamic_cast<TTextureAnimationDescriptor*>(db->FindObject("Fumee"));
    ASSERT_NE(descriptor, nullptr);

    auto* resources = XalNew<TRessourceList>();
    descriptor->EnumerateRessources(resources);
    // There is one resource per list entry, without merging: Fumee0.tga counts twice, and item 2
    // is the first texture of the second list.
    ASSERT_EQ(resources->GetCount(), 4);
    EXPECT_NE(dynamic_cast<TXalRessourceTexture*>(resources->GetItem(0)), nullptr);
    EXPECT_EQ(resources->Ressource(2)->GetPath(), "Data\\Decals\\Etincelle.tga");
    XalFree(resources);

    TTextureAnimationContainer* container =
        descriptor->BuildContainer(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(),
                                   &TObjetARendreWithoutRepere_Small_L_Vertex::Make, Layer, State);
    ASSERT_EQ(container->GetCount(), 2);
    TTextureAnimation* smoke = container->GetAnimation(0);
    TTextureAnimation* spark = container->GetAnimation(1);
    ASSERT_EQ(smoke->GetFrameCount(), 2);
    EXPECT_EQ(spark->GetFrame(1)->GetObjetARendre(), smoke->GetFrame(0)->GetObjetARendre())
        << "one texture, one shared object";
    // Four frames name three different textures, so the dictionary holds three objects.
    EXPECT_EQ(Dico->Count(), 3);

    // Ten decals over the frames of both animations, one frame.
    TSuperSupportForDecal* support = Support(2, 2, 0.5f, 0.5f);
    int written = 0;
    for (int i = 0; i < 10; ++i) {
        // Even decals use the first animation and odd ones the second. The phases 0, 0.25, 0.5 and
        // 0.75 then reach both frames of each: Fumee0 gets five quads over its two uses, Etincelle
        // three and Fumee1 two.
        TTextureAnimation* a = i % 2 ? spark : smoke;
        TD3DMatrix m = kIdentityMatrix;
        m.m[3][0] = float(i) * 3;
        // A successful write counts as 1. With no filter set, the quads go straight into the
        // frames' objects.
        written += support->EmitQuad3D(a->GetFrameAt(float(i % 4) / 4), m, 0xFFFFFFFFu, 1, {0, 0, 0});
    }
    EXPECT_EQ(written, 10);
    TXalTypeVertex* type = TypeVertex(TVertexTypeKind::Small_L_Vertex);
    // The counter belongs to the shared vertex type, so it is reset to count this render alone.
    type->NbTriangleVBDrawed = 0;
    // The frame's collection ends: each object joins its layer with what it holds.
    for (TObjetARendre* o : {smoke->GetFrame(0)->GetObjetARendre(), smoke->GetFrame(1)->GetObjetARendre(),
                             spark->GetFrame(0)->GetObjetARendre()})
        static_cast<TObjetARendreCache*>(o)->EndFrame();
    // Forgets the device calls made so far, leaving only those of the layer's render to count.
    D.System->ClearCalls();
    Layer->Render();
    EXPECT_EQ(D.System->CountOf("DrawIndexedPrimitive"), 3u);
    // Ten quads of two triangles each, drawn in three batches.
    EXPECT_EQ(type->NbTriangleVBDrawed, 20);

    // Freed in reverse order of creation: the container and its frames, then the loaded objects,
    // the load instance and the database.
    XalFree(container);
    ReleaseLoadedText(instance);
    XalFree(instance);
    XalFree(db);
}

// The demo tree's decal animations load and give one shared object per texture.
TEST_F(DecalSupport, DemoAnimationsLoadAndShareTheirObjects) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    if (!root) GTEST_SKIP() << "XAL_TEST_SOURCE_DIR names no source tree";
    std::ifstream in(std::string(root) + "/data/Kardun/Data/IMTexture/Decals/AnimationsDecals.qdl", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    platform::TScopedDialogs dialogs;
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    auto* db = XalNew<TQDLDatabase>();
    auto* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    ASSERT_TRUE(LoadQDLText(text.str(), instance, &message)) << message;
    instance->ResolveCorrectors();
    instance->SendLoadNotifications();
    // An animation descriptor without its TextureList would have shown a message here.
    EXPECT_TRUE(dialogs.Headless.Shown().empty());
    auto* descriptor = dynamic_cast<TTextureAnimationDescriptor*>(db->FindObject("AnimationDecalDamier"));
    ASSERT_NE(descriptor, nullptr);
    TTextureAnimationContainer* container =
        descriptor->BuildContainer(TObjetARendreWithoutRepere_Small_L_Vertex::StaticClass(),
                                   &TObjetARendreWithoutRepere_Small_L_Vertex::Make, Layer, State);
    ASSERT_EQ(container->GetCount(), 2);
    EXPECT_EQ(container->GetAnimation(0)->GetFrameCount(), 2);
    EXPECT_EQ(container->GetAnimation(1)->GetFrameCount(), 3);
    // Five frames share three objects, so some textures are named more than once.
    EXPECT_EQ(Dico->Count(), 3);
    XalFree(container);
    ReleaseLoadedText(instance);
    XalFree(instance);
    XalFree(db);
}

}  // namespace
