/*
 * Checks the objects that alter loaded meshes and the resources that carry them, on small meshes
 * built in memory. A characteristics object is filled in, its load hook makes the modifier, and
 * the modifier then changes a mesh whose vertices, parts and box are read back. Two probe classes
 * replace the reading of models, so that measuring and failing levels can be tested without files.
 * The vertex types are global state, created before each test and released after it, and the mesh
 * parts depend on them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "foundation/object/XalException.h"
#include "platform/Dialog.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/world/models/BoundingBoxDescriptor.h"
#include "render/world/models/Model3DModifior.h"
#include "render/world/models/XalRessourceXFile.h"

namespace {

class ModelModifiorTest : public ::testing::Test {
protected:
    void SetUp() override { CreateVertexClassesAndTypes(); }
    void TearDown() override { ReleaseVertexClassesAndTypes(); }

    // A part of one triangle per (x0, y0, x1, y1) box corner triple, of the given type.
    static ZIDMeshForXFile* Part(TVertexTypeKind kind, std::initializer_list<TD3DVector> corners) {
        TXalTypeVertex* type = TypeVertex(kind);
        const int32_t n = int32_t(corners.size());
        auto* part = XalNew<ZIDMeshForXFile>(n, type, n);
        int32_t i = 0;
        for (const TD3DVector& p : corners) {
            // Clears the whole vertex first, so that bytes a modifier leaves alone read back as
            // zero.
            std::memset(part->Vertex(i), 0, size_t(type->GetVertexSize()));
            // The position is three floats, 12 bytes, at the start of the vertex in the types used
            // here.
            std::memcpy(part->Vertex(i), &p, 12);
            part->Indices()[i] = uint16_t(i);
            ++i;
        }
        return part;
    }
    // The tests free the mesh alone and never a part of their own, so a part belongs to the mesh
    // once it is handed over. The bounding box is not computed here; a test that needs one sets
    // it.
    static TXalXFile* Mesh(std::initializer_list<ZIDMeshForXFile*> parts) {
        auto* mesh = XalNew<TXalXFile>();
        if (!mesh->Published_IMMeshForXFileList) mesh->Published_IMMeshForXFileList = XalNew<TNewList>();
        for (ZIDMeshForXFile* p : parts) mesh->Published_IMMeshForXFileList->Add(p);
        return mesh;
    }
    // Copied byte by byte, since the vertex buffer is untyped memory and a cast could break
    // alignment or aliasing rules.
    static uint32_t ColourOf(ZIDMeshForXFile* part, int32_t i, int offset) {
        uint32_t c;
        std::memcpy(&c, part->Vertex(i) + offset, 4);
        return c;
    }
};

// Two marker models whose pivots the test gives.
class TBoxFromMarkersProbe : public TBoundingBoxDescriptorModelASE {
    XAL_CLASS(TBoxFromMarkersProbe, TBoundingBoxDescriptorModelASE)
public:
    TD3DVector ReadReferencePoint(const std::string& model) override {
        // Counts the measurements, so that a test can see whether the result is kept.
        ++Reads;
        return model == "P1" ? TD3DVector{0, 0, 0} : TD3DVector{100, -40, 20};
    }
    int Reads = 0;
};

// A model whose second level fails to load.
class TFailingLevelsProbe : public TXalRessourceXFile {
    XAL_CLASS(TFailingLevelsProbe, TXalRessourceXFile)
public:
    int32_t LevelCount() override { return 3; }
    // Null for level 0 is not a failure and the load goes on; the exception at level 1 is what
    // stops it, before level 2 is asked for.
    TNewXalXFile_LodContainer* ContainerForLevel(int32_t level) override {
        ++Asked;
        if (level == 1) throw std::runtime_error("niveau 1 illisible");
        return nullptr;
    }
    int Asked = 0;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TBoxFromMarkersProbe)
XAL_IMPLEMENT_CLASS(TFailingLevelsProbe)

TEST_F(ModelModifiorTest, TheColourRampGivesMidGreyHalfWayAndSkipsPartsWithoutColours) {
    auto* carac = XalNew<TModel3DColorModifior>();
    carac->ModifiorName = "Gris";
    // The start is opaque white. The end sets alpha alone and leaves the other channels at zero,
    // which gives opaque black.
    carac->StartR = carac->StartG = carac->StartB = carac->StartA = 255;
    carac->EndA = 255;
    carac->XalLoaded();
    IIXalXFileModifior* m = carac->GetModifior();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetModifiorName(), "Gris");
    ZIDMeshForXFile* coloured = Part(TVertexTypeKind::Small_L_Vertex, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    ZIDMeshForXFile* plain = Part(TVertexTypeKind::Vertex, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    TXalXFile* mesh = Mesh({coloured, plain});
    // Variant 2 of 5 lies at 2 / (5 - 1) = 0.5 of the ramp: half of 255 is 127.5, which rounds to
    // 128, or 0x80. Alpha is 255 at both ends and stays there.
    m->ModifyFrame(mesh, "Modele", 5, 2, "", "");
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ColourOf(coloured, i, 12), 0xFF808080u);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(ColourOf(plain, i, 12), 0u) << "no colour slot: untouched";
    auto* ramp = dynamic_cast<TColorXalXFileModifior*>(m);
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->ColourAt(5, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ramp->ColourAt(5, 4), 0xFF000000u);
    // With one variant the divisor, count less one, would be zero, so this case needs its own
    // answer.
    EXPECT_EQ(ramp->ColourAt(1, 0), 0xFFFFFFFFu) << "a single variant takes the start";
    XalFree(mesh);
    XalFree(carac);
}

TEST_F(ModelModifiorTest, TheClipperDropsPartsOutsideItsRectangleAndShrinksTheBox) {
    auto* carac = XalNew<TModel3DClipperModifior>();
    carac->ModifiorName = "Moitie";
    carac->MinX = -5, carac->MinY = -5, carac->MaxX = 50, carac->MaxY = 50;
    carac->XalLoaded();
    // This triangle runs from x = 0 to 100 and crosses the edge at 50, so it is cut rather than
    // dropped; the other part lies wholly beyond the edge.
    ZIDMeshForXFile* crossing = Part(TVertexTypeKind::Vertex, {{0, 0, 3}, {100, 0, 3}, {0, 20, 3}});
    ZIDMeshForXFile* outside = Part(TVertexTypeKind::Small_L_Vertex, {{200, 0, 9}, {210, 0, 9}, {200, 10, 9}});
    TXalXFile* mesh = Mesh({crossing, outside});
    // Set by hand to the extent of both parts, so that the shrinking can be seen.
    mesh->Published_BoundingBoxMaxPoint = {210, 20, 9};
    carac->GetModifior()->ModifyFrame(mesh, "Modele", 1, 0, "", "");
    ASSERT_EQ(mesh->GetMeshCount(), 1);
    EXPECT_EQ(mesh->GetMesh(0), crossing);
    EXPECT_GT(crossing->GetTriangleCount(), 0);
    EXPECT_NEAR(mesh->Published_BoundingBoxMaxPoint.x, 50, 1e-3f);
    // The height falls from 9 to 3 because the part at 9 is gone. The minimum x is 0 and not -5:
    // the box follows the remaining geometry, not the rectangle.
    EXPECT_NEAR(mesh->Published_BoundingBoxMaxPoint.z, 3, 1e-3f);
    EXPECT_NEAR(mesh->Published_BoundingBoxMinPoint.x, 0, 1e-3f);
    XalFree(mesh);
    XalFree(carac);
}

TEST_F(ModelModifiorTest, AModifierWithoutANameIsRefusedWithItsMessage) {
    platform::TScopedDialogs dialogs;
    auto* carac = XalNew<TModel3DColorModifior>();
    // The message is shown first and the exception follows; no modifier is left behind.
    EXPECT_THROW(carac->XalLoaded(), EQuitGame);
    ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
    EXPECT_NE(dialogs.Headless.Last().Text.find("ModifiorName = [] dans l'objet ["), std::string::npos);
    EXPECT_NE(dialogs.Headless.Last().Text.find("de type [TModel3DColorModifior]"), std::string::npos);
    EXPECT_EQ(carac->GetModifior(), nullptr);
    XalFree(carac);
}

TEST_F(ModelModifiorTest, MeshResourcesAreTheSameByPathCacheNameAndModifierName) {
    auto* grey = XalNew<TModel3DColorModifior>();
    grey->ModifiorName = "Gris";
    auto* red = XalNew<TModel3DColorModifior>();
    red->ModifiorName = "Rouge";
    auto* a = XalNew<TXalRessourceXFileModifior>("Data\\XFiles3\\Demo\\Tour", grey);
    // Differs from the first in letter case alone, which the path comparison ignores; the cache
    // file name further down is compared the same way.
    auto* b = XalNew<TXalRessourceXFileModifior>("data\\xfiles3\\demo\\tour", grey);
    auto* c = XalNew<TXalRessourceXFileModifior>("Data\\XFiles3\\Demo\\Tour", red);
    auto* plain = XalNew<TXalRessourceXFile>("Data\\XFiles3\\Demo\\Tour");
    auto* plain2 = XalNew<TXalRessourceXFile>("Data\\XFiles3\\Demo\\Tour");
    EXPECT_EQ(a->ModifiorName, "Gris");
    EXPECT_TRUE(a->SameResource(b));
    EXPECT_FALSE(a->SameResource(c));
    EXPECT_FALSE(a->SameResource(plain)) << "another class";
    plain->Kvo2FileName = "Tour.KVO2";
    plain2->Kvo2FileName = "tour.kvo2";
    EXPECT_TRUE(plain->SameResource(plain2));
    // The path is still equal, so the cache file name alone makes the two differ.
    plain2->Kvo2FileName = "Autre.kvo2";
    EXPECT_FALSE(plain->SameResource(plain2));
    // The casts give the braced list a single element type. The resources come before the two
    // modifiers they were built from.
    for (TSuperXalObject* o : {static_cast<TSuperXalObject*>(a), static_cast<TSuperXalObject*>(b),
                               static_cast<TSuperXalObject*>(c), static_cast<TSuperXalObject*>(plain),
                               static_cast<TSuperXalObject*>(plain2), static_cast<TSuperXalObject*>(grey),
                               static_cast<TSuperXalObject*>(red)})
        XalFree(o);
}

TEST_F(ModelModifiorTest, ALevelThatFailsIsReportedAndTheLevelsAfterItAreSkipped) {
    platform::TScopedDialogs dialogs;
    auto* r = XalNew<TFailingLevelsProbe>();
    r->SetPath("Data\\XFiles3\\Demo\\Casse");
    r->Load();
    // Levels 0 and 1 were asked for; level 2 was not, although LevelCount says 3.
    EXPECT_EQ(r->Asked, 2);
    ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Headless.Last().Text,
              "CTRL+Z: PB avec Data\\XFiles3\\Demo\\Casse, exception: std::runtime_error,niveau 1 illisible");
    XalFree(r);
}

TEST_F(ModelModifiorTest, TheGamesListAddsPathsAsMeshResources) {
    auto* list = XalNew<TRessourceListKardun>();
    // The list frees the resource it made, so the test frees the list alone.
    list->SetOwnsItems(true);
    list->AddPath("Data\\XFiles3\\Demo\\Tour");
    // An empty path is passed over, hence the count of one.
    list->AddPath("");
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_NE(dynamic_cast<TXalRessourceXFile*>(list->Ressource(0)), nullptr);
    XalFree(list);
}

TEST_F(ModelModifiorTest, ASelectionBoxSpansTwoMarkerModelsMeasuredOnce) {
    auto* box = XalNew<TBoxFromMarkersProbe>();
    box->ASEPoint1 = "P1";
    box->ASEPoint2 = "P2";
    // The centre is the mean of the two points and the size the absolute difference: on y, 0 and
    // -40 give a centre of -20 and a size of 40, whichever marker comes first.
    const TD3DVector c = box->GetCentreSelection(), s = box->GetSizeSelection();
    EXPECT_FLOAT_EQ(c.x, 50);
    EXPECT_FLOAT_EQ(c.y, -20);
    EXPECT_FLOAT_EQ(c.z, 10);
    EXPECT_FLOAT_EQ(s.x, 100);
    EXPECT_FLOAT_EQ(s.y, 40);
    EXPECT_FLOAT_EQ(s.z, 20);
    // Two getters and two markers, yet two reads in all: the first getter measures and the second
    // reuses the result. Without that there would be four.
    EXPECT_EQ(box->Reads, 2);
    XalFree(box);
}
