/*
 * Checks that points of a building can be read from marker meshes in the demo data. The fixture
 * copies three mesh files into the test's data and registers the world's classes and vertex types.
 * With no other source of helper points installed, each lookup by name then loads its mesh through
 * the cache and returns a position. An empty name must fail without a message.
 */
#include <gtest/gtest.h>

#include "render/core/geometry/XalTypeVertex.h"
#include "tests/render/scene/MeshCacheFixture.h"
#include "world/HelperMesh.h"
#include "world/WorldClasses.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherDescriptor.h"

namespace {
class HelperMeshTest : public MeshCacheFixture {
protected:
    void SetUp() override {
        MeshCacheFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterWorldClasses();
            registered = true;
        }
        CreateVertexClassesAndTypes();
        for (const char* m : {"TourPlancherCoin1", "TourPlancherCoin2", "TourAscenseurSortie"})
            CopyDemo(std::string("Data/XFiles3/Demo/") + m + "LOD0.ASE", 1700000000);
    }
    void TearDown() override {
        // The cache's three objects are freed by hand while the vertex types still exist, and
        // before the base fixture is torn down.
        XalFree(MeshCache().ContainerDico);
        XalFree(MeshCache().AssetDico);
        XalFree(MeshCache().ContainerManagor);
        ReleaseVertexClassesAndTypes();
        MeshCacheFixture::TearDown();
    }
};
}  // namespace

// The duel tower's roof corners and its lift's exit are marker meshes of the demo data: each
// named mesh loads through the mesh cache and places its point in the tower's frame.
TEST_F(HelperMeshTest, TheDemoTowersMarkerMeshesPlaceItsRoofAndLift) {
    // A source installed here would answer in place of the mesh cache, so the test first makes
    // sure that there is none.
    ASSERT_EQ(WorldImports().PlancherHelperPoints, nullptr);
    struct TCase {
        const char* Name;
        TD3DVector Point;
    };
    // The bytes C2 A3 are the UTF-8 pound sign, which separates the file's path from the mesh's
    // name. The path is given without the LOD0.ASE ending that the copied files have.
    for (const TCase& c : {TCase{"Data\\XFiles3\\Demo\\TourPlancherCoin1\xC2\xA3TourPlancherCoin1", {-680, 680, 300}},
                           TCase{"Data\\XFiles3\\Demo\\TourPlancherCoin2\xC2\xA3TourPlancherCoin2", {680, -680, 300}},
                           TCase{"Data\\XFiles3\\Demo\\TourAscenseurSortie\xC2\xA3TourAscenseurSortie", {-500, 0, 300}}}) {
        const TD3DVector p = FindPlancherHelperPoint(c.Name);
        EXPECT_FLOAT_EQ(p.x, c.Point.x) << c.Name;
        EXPECT_FLOAT_EQ(p.y, c.Point.y) << c.Name;
        EXPECT_FLOAT_EQ(p.z, c.Point.z) << c.Name;
    }
    TD3DMatrix m;
    EXPECT_FALSE(FindHelperMeshMatrix("", m));
    EXPECT_TRUE(FDialogs.Headless.Shown().empty());
}
