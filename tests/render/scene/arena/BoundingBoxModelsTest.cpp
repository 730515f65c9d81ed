// Box models' geometry on the null device, and the descriptions that build them from data.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/NullDeviceWrapper.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/geometry/MacNewXalD3DVertex.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/images/Colours.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/arena/BoundingBoxCarac.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"

namespace {

// The colours differ by 0x80 in red, green and blue, so a wrong end or a wrong mix is visible in
// each of them.
constexpr uint32_t kBottom = 0xFF204060u, kTop = 0xFFA0C0E0u;

class BoundingBoxModels : public ::testing::Test {
protected:
    void SetUp() override {
        // The vertex types come before the buffer managers and the layer comes last. TearDown goes
        // the other way and releases the vertex types at the end.
        CreateVertexClassesAndTypes();
        VB = XalNew<TVBVideoManagor>();
        IB = XalNew<TIBVideoManagor>();
        Presets = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
        Grouper = XalNew<TSubModeMegaGrouper_Kardun>();
        Grouper->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
        Layer = XalNew<TCalqueIMTerminal>(nullptr, "NewBoundingBox");
    }
    void TearDown() override {
        // The default model and the shared objects released below are static, so they would carry
        // over into the next test if they were left.
        TModeleBoundingBox::ClearDefault();
        XalFree(Layer);
        XalFree(Grouper);
        XalFree(Presets);
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        TModeleBoundingBox::ReleaseSharedTransformer();
        XalFree(IB);
        XalFree(VB);
        ReleaseVertexClassesAndTypes();
    }

    // The lines of the model as unordered pairs.
    static std::set<std::pair<int, int>> Lines(TModeleBoundingBox* m) {
        std::set<std::pair<int, int>> out;
        const uint16_t* ix = m->IndexBuffer()->GetIndices();
        // Two indices make a line. Putting the smaller first makes 3-0 and 0-3 the same entry, so
        // a line drawn twice leaves the set smaller than the index count suggests.
        for (int32_t i = 0; i + 1 < m->IndexBuffer()->NbIndexUsed; i += 2)
            out.insert({std::min(ix[i], ix[i + 1]), std::max(ix[i], ix[i + 1])});
        return out;
    }

    // A member, so it exists before SetUp runs and until after TearDown has freed what uses the
    // device.
    TNullDeviceWrapper D;
    TVBVideoManagor* VB = nullptr;
    TIBVideoManagor* IB = nullptr;
    TXalD3DRenderStateUseSubModeDico* Presets = nullptr;
    TSubModeMegaGrouper_Kardun* Grouper = nullptr;
    TCalqueIMTerminal* Layer = nullptr;
};

struct TVertexCase {
    int Index;
    TD3DVector Position;
    uint32_t Colour;
};

// Lines counts lines, not indices, and Checked holds a sample of the vertices rather than the full
// list.
struct TModelCase {
    const char* Name;
    TModeleBoundingBox* (*Make)(TCalqueIMTerminal*);
    int Vertices;
    int Lines;
    std::vector<TVertexCase> Checked;
};

// Gives each shape's constructor the same signature, so the tests can keep the shapes in a table
// of function pointers.
template <class T> TModeleBoundingBox* Make(TCalqueIMTerminal* layer) { return XalNew<T>(layer, nullptr, nullptr); }

// Box (0, 0, 0) to (10, 20, 30); the colour half way up is the two colours' mean.
TEST_F(BoundingBoxModels, EachShapeHasItsVerticesColoursAndLines) {
    // The cut takes a fifth off each side at the far top corner: 10 becomes 8, 20 becomes 16 and
    // 30 becomes 24, and 24 / 30 is 0.8.
    const uint32_t at24 = LerpARGB(kBottom, kTop, 0.8f);  // a corner point 0.8 of the way up
    // In the simple box, bit 0 of a corner's number picks x, bit 1 y and bit 2 z, so 7 is (10, 20,
    // 30). The cut box puts points 7, 8 and 9 in place of that corner and has three more lines, 17
    // against 14. CadreInterface repeats two corners, once in each colour, because its colours do
    // not follow height: its vertices are all at z 0.
    const std::vector<TModelCase> cases = {
        {"Simple", &Make<TModeleBoundingBoxSimple>, 8, 14,
         {{0, {0, 0, 0}, kBottom}, {1, {10, 0, 0}, kBottom}, {2, {0, 20, 0}, kBottom}, {3, {10, 20, 0}, kBottom},
          {4, {0, 0, 30}, kTop}, {7, {10, 20, 30}, kTop}}},
        {"Corne", &Make<TModeleBoundingBoxCorne>, 10, 17,
         {{6, {0, 20, 30}, kTop}, {7, {8, 20, 30}, kTop}, {8, {10, 16, 30}, kTop}, {9, {10, 20, 24}, at24}}},
        {"CadrePlatXY", &Make<TModeleBoundingBoxCadrePlatXY>, 4, 4,
         {{0, {0, 0, 0}, kBottom}, {3, {10, 20, 0}, kBottom}}},
        {"CadreInterface", &Make<TModeleBoundingBox_CadreInterface>, 6, 4,
         {{0, {0, 0, 0}, kBottom}, {1, {10, 0, 0}, kBottom}, {2, {10, 0, 0}, kTop}, {3, {0, 20, 0}, kBottom},
          {4, {0, 20, 0}, kTop}, {5, {10, 20, 0}, kTop}}},
    };
    for (const TModelCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TModeleBoundingBox* m = c.Make(Layer);
        EXPECT_EQ(m->VertexCount(), c.Vertices);
        // Two indices for each line, so 14 lines need 28.
        EXPECT_EQ(m->IndexBuffer()->NbIndexUsed, 2 * c.Lines);
        EXPECT_EQ(int(Lines(m).size()), c.Lines);  // no line twice
        EXPECT_EQ(m->DrawerHandler(), Layer->DrawerHandler());
        TVertexAndIndexBuffer* v = nullptr;
        // The buffer comes back through the null pointer passed in, and the test frees it before
        // the model.
        m->BuildVertexBuffer(v, TD3DVector{0, 0, 0}, TD3DVector{10, 20, 30}, kBottom, kTop);
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->NbVertexUsed, c.Vertices);
        for (const TVertexCase& k : c.Checked) {
            SCOPED_TRACE(k.Index);
            const uint8_t* p = v->GetVertex(k.Index);
            // Offsets are in bytes: three floats for the position at 0, 4 and 8, then the colour
            // at 12.
            EXPECT_NEAR(ReadF(p, 0), k.Position.x, 1e-4f);
            EXPECT_NEAR(ReadF(p, 4), k.Position.y, 1e-4f);
            EXPECT_NEAR(ReadF(p, 8), k.Position.z, 1e-4f);
            EXPECT_EQ(ReadU(p, 12), k.Colour);
            // Joining the three values with OR gives zero only if each of them is zero.
            EXPECT_EQ(ReadU(p, 16) | ReadU(p, 20) | ReadU(p, 24), 0u);
        }
        XalFree(v);
        XalFree(m);
    }
}

// The simple box's lines are its twelve edges (corners one axis apart) and its floor's two
// diagonals; the corner box uses every one of its ten points and closes the cut's triangle.
TEST_F(BoundingBoxModels, TheSimpleBoxIsEdgesAndFloorDiagonalsAndTheCornerBoxIsCut) {
    TModeleBoundingBox* simple = Make<TModeleBoundingBoxSimple>(Layer);
    std::set<std::pair<int, int>> expected = {{0, 3}, {1, 2}};
    // Setting a clear bit leads to the neighbour along one axis: corner 5 with bit 2 gives the
    // edge 5-7. Taking only clear bits adds each edge once, 8 x 3 / 2 = 12, with the smaller
    // number first as in Lines.
    for (int a = 0; a < 8; ++a)
        for (int bit : {1, 2, 4})
            if (!(a & bit)) expected.insert({a, a | bit});
    EXPECT_EQ(Lines(simple), expected);

    TModeleBoundingBox* corne = Make<TModeleBoundingBoxCorne>(Layer);
    const auto lines = Lines(corne);
    std::set<int> touched;
    for (const auto& [a, b] : lines) touched.insert({a, b});
    EXPECT_EQ(touched, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // 7, 8, 9 are the cut's points: a triangle, each joined to the corner it comes from.
    const std::pair<int, int> cut[] = {{7, 8}, {8, 9}, {7, 9}, {6, 7}, {5, 8}, {3, 9}};
    // The pairs are looked up as written, so they must have the smaller number first; 8-7 would
    // not be found.
    for (const auto& l : cut) EXPECT_TRUE(lines.count(l)) << l.first << "-" << l.second;
    XalFree(corne);
    XalFree(simple);
}

TEST_F(BoundingBoxModels, AFlatBoxIsAllBottomColour) {
    TModeleBoundingBox* m = Make<TModeleBoundingBoxSimple>(Layer);
    TVertexAndIndexBuffer* v = nullptr;
    // Bottom and top are both at z 5, so the height is zero and a share of it cannot be worked
    // out. The bottom colour is the expected answer for all eight vertices.
    m->BuildVertexBuffer(v, TD3DVector{0, 0, 5}, TD3DVector{10, 10, 5}, kBottom, kTop);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ReadU(v->GetVertex(i), 12), kBottom) << i;
    XalFree(v);
    XalFree(m);
}

// A box drawn with each shape reaches the device as one line list of that shape's lines.
TEST_F(BoundingBoxModels, EachShapeDrawsItsLinesInItsLayer) {
    for (auto make : {&Make<TModeleBoundingBoxSimple>, &Make<TModeleBoundingBoxCorne>,
                      &Make<TModeleBoundingBoxCadrePlatXY>, &Make<TModeleBoundingBox_CadreInterface>}) {
        TModeleBoundingBox* m = make(Layer);
        auto* box = XalNew<TSupportGraphicBoundingBox>();
        box->Setup(TD3DVector{0, 0, 0}, TD3DVector{1, 2, 3}, 0, m);
        box->SetVisible(true);
        // Moves the frame count on, so each shape is rendered in a frame of its own.
        ++RenderCore().DrawnFrames;
        // Emptied just before rendering, so the count below covers this one draw.
        D.System->ClearCalls();
        Layer->Render();
        EXPECT_EQ(D.System->CountOf("DrawIndexedPrimitive"), 1u) << m->ClassName();
        EXPECT_EQ(box->Rebuilds, 1);
        // The box goes before the model it was set up with. It must also be gone before the next
        // pass, which renders the same layer and expects a single draw.
        XalFree(box);
        XalFree(m);
    }
}

// ---- descriptions ----

class BoundingBoxDescriptions : public BoundingBoxModels {
protected:
    void SetUp() override {
        // The base comes first because the layer it makes is registered in the database below.
        BoundingBoxModels::SetUp();
        // The fixture is built anew for each test but the classes stay registered, so the flag has
        // to outlive it.
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderCoreClasses();
            RegisterRenderSceneClasses();
            RegisterBoundingBoxCaracClasses();
            registered = true;
        }
        Db = XalNew<TQDLDatabase>();
        // Stays null when a parser already exists, so TearDown does not free one that this fixture
        // did not make.
        Parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
        // The name under which the descriptions' text refers to the layer.
        Db->AddObject("M3D/Calques/NewBoundingBox", Layer, 1);
        Dialogs.Headless.SetQuiet(true);
    }
    void TearDown() override {
        // Dialogs are kept quiet, so any that were shown are turned into test failures here with
        // their text.
        for (const auto& d : Dialogs.Headless.Shown()) ADD_FAILURE() << d.Text;
        XalFree(TQDLDatabase_Load::Global());
        XalFree(Parser);
        // The layer belongs to the base fixture, so its name leaves the database before that is
        // freed; the base's TearDown then frees the layer itself.
        Db->RemoveName("M3D/Calques/NewBoundingBox");
        XalFree(Db);
        BoundingBoxModels::TearDown();
    }
    // Writes a one-object text and loads it, for example "object : TModeleBoundingBoxSimple_Carac
    // CalqueIM = M3D/Calques/NewBoundingBox ModeleParDefaut = TRUE end". The result is null if the
    // object is not a box description; otherwise the caller frees it.
    TModeleBoundingBox_Carac* Load(const std::string& cls, bool isDefault) {
        TSuperXalObject* o = TQDLDatabase_Load::Global()->LoadObjectFromString(
            "object : " + cls + " CalqueIM = M3D/Calques/NewBoundingBox ModeleParDefaut = " +
            (isDefault ? "TRUE" : "FALSE") + " end");
        return dynamic_cast<TModeleBoundingBox_Carac*>(o);
    }

    platform::TScopedDialogs Dialogs;
    TQDLDatabase* Db = nullptr;
    TQDLParser* Parser = nullptr;
};

TEST_F(BoundingBoxDescriptions, EachDescriptionBuildsItsShapeInItsLayer) {
    const std::pair<const char*, TXalClassRef> cases[] = {
        {"TModeleBoundingBoxSimple_Carac", TModeleBoundingBoxSimple::StaticClass()},
        {"TModeleBoundingBoxCorne_Carac", TModeleBoundingBoxCorne::StaticClass()},
        {"TModeleBoundingBoxCadrePlatXY_Carac", TModeleBoundingBoxCadrePlatXY::StaticClass()},
        {"TModeleBoundingBox_CadreInterface_Carac", TModeleBoundingBox_CadreInterface::StaticClass()}};
    for (const auto& [cls, model] : cases) {
        SCOPED_TRACE(cls);
        TModeleBoundingBox_Carac* d = Load(cls, false);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->GetModele(), nullptr);
        // Compares the exact class, so a model of a derived class would not pass.
        EXPECT_EQ(d->GetModele()->GetClassType(), model);
        EXPECT_EQ(d->CalqueIM, Layer);
        EXPECT_EQ(d->GetModele()->DrawerHandler(), Layer->DrawerHandler());
        // Loaded with ModeleParDefaut = FALSE, so building the model must not make it the default.
        EXPECT_EQ(TModeleBoundingBox::GetDefault(), nullptr);
        XalFree(d);
    }
}

// The one loaded last is the default; freeing an older default leaves the newer one in place,
// freeing the current one clears both defaults.
TEST_F(BoundingBoxDescriptions, TheLastDefaultWinsAndFreeingAnOlderOneKeepsIt) {
    TModeleBoundingBox_Carac* first = Load("TModeleBoundingBoxSimple_Carac", true);
    ASSERT_NE(first, nullptr);
    // The default is held twice, as a model and as its description, and the two must change
    // together.
    EXPECT_EQ(TModeleBoundingBox::GetDefault(), first->GetModele());
    EXPECT_EQ(TModeleBoundingBox_Carac::GetDefault(), first);
    TModeleBoundingBox_Carac* second = Load("TModeleBoundingBoxCorne_Carac", true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(TModeleBoundingBox::GetDefault(), second->GetModele());
    EXPECT_EQ(TModeleBoundingBox_Carac::GetDefault(), second);

    // The first description is no longer the default, so freeing it must leave both pointers on
    // the second.
    XalFree(first);
    EXPECT_EQ(TModeleBoundingBox::GetDefault(), second->GetModele());
    EXPECT_EQ(TModeleBoundingBox_Carac::GetDefault(), second);
    XalFree(second);
    EXPECT_EQ(TModeleBoundingBox::GetDefault(), nullptr);
    EXPECT_EQ(TModeleBoundingBox_Carac::GetDefault(), nullptr);
}

}  // namespace
