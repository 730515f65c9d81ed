// The duel map's statues come the way the game loads a map's scripts: the map-effect loader
// reads the map's EffetMap folder, launches its main scripts, and each list of "Decor/Main"
// builds its support, a model characteristic, on the mobile the script runs on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "effects/MapScriptTree.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/mapeffects/LoadEffetMap.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "tests/platform/TempFolder.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {

class DecorScript : public MapScriptTree {
protected:
    void SetUp() override {
        MapScriptTree::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterRenderWorldClasses();
            registered = true;
        }
        // Only the script: the statues' mesh is not there, so they are built without one.
        ASSERT_NO_FATAL_FAILURE(CopyDemo("Data/Cartes/MapDuel/EffetMap/Decor.qdl"));
        Loader = XalNew<TLoadEffetMap>();
        Loader->CurrentMapPath = "Data\\Cartes\\MapDuel\\";
    }
    void TearDown() override {
        if (Loader) {
            Loader->UnloadAll();
            XalFree(Loader);
        }
        MapScriptTree::TearDown();
    }
    TLoadEffetMap* Loader = nullptr;
};

// The models the effect orders under `o` built as their supports, in order.
void CollectModels(TContainerOrder* o, std::vector<TMobileSonAnimLod3D*>& out) {
    if (auto* e = dynamic_cast<TSuperOrder_NewEffet*>(o))
        if (auto* model = dynamic_cast<TMobileSonAnimLod3D*>(e->GetSupportMobile())) out.push_back(model);
    for (int i = 0; i < o->CountFils(); ++i) CollectModels(o->GetFils(i), out);
}

}  // namespace

TEST_F(DecorScript, TheDuelMapsDecorScriptStandsItsStatuesUnderItsMarker) {
    Loader->LoadFolder("", "");
    ASSERT_NE(TQDLDatabase::Global()->FindObject("EffetMap/Decor/Main"), nullptr);
    Loader->LaunchMains();
    auto* marker = dynamic_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(
        TQDLDatabase::Global()->FindObject("EffetMap/Decor/Main/_UnitBaliseEffetMain"));
    ASSERT_NE(marker, nullptr) << "the statues' lists run on for the match";
    Turn();
    // Each list's support is a model under the mobile the marker's script runs on.
    std::vector<TMobileSonAnimLod3D*> models;
    CollectModels(marker->GetOrderCerveau(), models);
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[0]->GetFather(), marker->GetEffetSon());
    std::set<float> xs;
    for (TMobileSonAnimLod3D* m : models) {
        EXPECT_EQ(m->GetClassType(), TMobileSonAnimLod3D_AutoAnim::StaticClass());
        // 220, the third varied by up to a tenth.
        EXPECT_NEAR(m->GetScaleVector().z, 220, 22.01f);
        // Placed from the marker at the map's corner, at height 0: on the plain (800).
        EXPECT_FLOAT_EQ(m->GetMatrixRef().m[3][2], 800);
        xs.insert(m->GetMatrixRef().m[3][0]);
    }
    EXPECT_EQ(xs, (std::set<float>{4401, 5401, 6401}));
    for (int i = 0; i < 20; ++i) Turn();
    models.clear();
    CollectModels(marker->GetOrderCerveau(), models);
    EXPECT_EQ(models.size(), 3u) << "still standing";
    Loader->KillRunningMains();
    Collect();
}
