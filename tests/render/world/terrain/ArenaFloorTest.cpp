#include <gtest/gtest.h>

#include "render/core/geometry/XalTypeVertex.h"
#include "render/world/terrain/GameWorld_NewDalle3D_BigASE.h"
#include "tests/render/world/ShadingFixture.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/WorldGridSteps.h"

namespace {

// An arena tile without a model: the floor's aspect is what is tested.
class TArenaFloorTileProbe : public TNewDalle3D_BigASE_SupportSticker {
    XAL_CLASS(TArenaFloorTileProbe, TNewDalle3D_BigASE_SupportSticker)
public:
    using TNewDalle3D_BigASE_SupportSticker::TNewDalle3D_BigASE_SupportSticker;
    void LoadModel(const std::string&, int32_t, TMultiCalqueIMArray*, IIXalXFileModifior*,
                   const TD3DMatrix& matrix) override {
        ComputeBox(matrix);
    }
};
class TArenaFloorWorldProbe : public TGameWorld_NewDalle3D_BigASE_Principal {
    XAL_CLASS(TArenaFloorWorldProbe, TGameWorld_NewDalle3D_BigASE_Principal)
public:
    TNewDalle3D_BigASE* NewDalle(int32_t column, int32_t row) override {
        return XalNew<TArenaFloorTileProbe>(this, column, row);
    }
};

class ArenaFloorTest : public ShadingFixture {
protected:
    void SetUp() override {
        ShadingFixture::SetUp();
        CreateVertexClassesAndTypes();
    }
    void TearDown() override {
        XalFree(CurrentGameWorld());
        FDb->KillNamespace("CarteInfo");  // the map's description, after its world
        ReleaseVertexClassesAndTypes();
        ShadingFixture::TearDown();
    }
};

}  // namespace

XAL_IMPLEMENT_CLASS(TArenaFloorTileProbe)
XAL_IMPLEMENT_CLASS(TArenaFloorWorldProbe)

// The principal arena lays its case aspect on the game world's floor, so plates find its tiles;
// freed before the floor, it takes the aspect back rather than leave the floor reading a dead
// terrain.
TEST_F(ArenaFloorTest, ThePrincipalArenaLaysItsAspectOnTheFloorAndTakesItBack) {
    for (const char* rel : {"Data/Cartes/MapDuel/Map.QDL", "Data/Cartes/MapDuel/MapDuel.IFF"}) CopyDemo(rel);
    TQDLDatabase_Load::Global()->LoadFileInNamespace("CarteInfo", "Data\\Cartes\\MapDuel\\Map.QDL");
    TGameWorld* world = BuildGameWorldFromMapInfo();
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->GetPlancher(), nullptr);
    auto* heights = XalNew<TXalArraySingle>();
    heights->CreateSized(17, 0, 17);
    auto* arena = XalNew<TArenaFloorWorldProbe>();
    arena->CreateBigASE(heights, 0, 0, 10880.0f, 16, nullptr, 1, 0, 0, 0, 1.0f, "Data\\Modele", 0, 10000, nullptr,
                        "Arene");
    auto* aspect = dynamic_cast<TPlancher_GraphicCaseAspect_NewDalle3DBigASE*>(world->GetPlancher()->GetGraphicCaseAspect());
    ASSERT_NE(aspect, nullptr);
    EXPECT_EQ(aspect->World, arena);
    int32_t i0 = -1, j0 = -1, i1 = -1, j1 = -1;
    aspect->GetCaseRange(i0, j0, 700, 700, 1400, 1400, i1, j1);
    EXPECT_EQ(std::vector<int32_t>({i0, j0, i1, j1}), std::vector<int32_t>({1, 1, 2, 2}));
    XalFree(arena);
    EXPECT_EQ(world->GetPlancher()->GetGraphicCaseAspect(), nullptr);
    XalFree(heights);
}
