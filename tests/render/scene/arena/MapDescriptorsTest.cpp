// The duel map's scene description and camera limit, as the main arena scene reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/arena/XalGraphicSceneCarac.h"
#include "render/scene/movers/CameraMovers.h"
#include "render/scene/visibility/BoundingVolume.h"

namespace {

// Fixture that loads the map's text files through the real parser, so the tests read objects built
// the same way as from any other description text. The load instance and the database are made
// anew for each test, while the class registrations and the parser outlive it.
class MapDescriptors : public ::testing::Test {
protected:
    // The static flag makes the registrations run once per process, however many tests use the
    // fixture. The parser is likewise made only when no global one exists, and TearDown leaves it
    // in place.
    void SetUp() override {
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderCoreClasses();
            RegisterRenderSceneClasses();
            registered = true;
        }
        FDialogs.Headless.SetQuiet(true);
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        FDb = XalNew<TQDLDatabase>();
        FInstance = XalNew<TQDLLoadInstance>();
    }
    // The loaded text is released through the instance, so that call has to come before the
    // instance is freed; the database goes last.
    void TearDown() override {
        ReleaseLoadedText(FInstance);
        XalFree(FInstance);
        XalFree(FDb);
    }
    // Returns false without a message of its own when the variable is unset or the file can't be
    // read, so callers assert on the result. An existing but empty file still goes to the parser.
    bool LoadMapFile(const std::string& name) {
        const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
        std::string text;
        if (!root || !platform::ReadWholeFile(std::string(root) + "/data/Kardun/Data/Cartes/MapDuel/" + name, text))
            return false;
        std::string message;
        const bool ok = LoadQDLText(text, FInstance, &message);
        EXPECT_TRUE(ok) << name << ": " << message;
        return ok;
    }

    platform::TScopedDialogs FDialogs;
    TQDLDatabase* FDb = nullptr;
    TQDLLoadInstance* FInstance = nullptr;
};

TEST_F(MapDescriptors, TheDuelMapsSceneHasALinearFogAndACameraLookingDownAtTheArena) {
    ASSERT_TRUE(LoadMapFile("Scene3D.Qdl"));
    auto* scene = dynamic_cast<TXalGraphicScene_3D_PrincipaleTournament_Carac*>(FDb->FindObject("Scene3D"));
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->FogMode(), 3);
    EXPECT_EQ(scene->Fog_B, 170);
    EXPECT_EQ(scene->FogEnd, 30000.0f);
    EXPECT_EQ(scene->CameraPosition().z, 4335.0f);
    const TD3DVector d = scene->CameraDirection();
    // The squared length of 1 shows that the direction comes back normalised, whatever length the
    // file gives it.
    EXPECT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0, 1e-6);
    EXPECT_LT(d.z, 0);
    // The player moves the duel's camera as a top view over the arena's centre.
    auto* top = dynamic_cast<TCameraMover3DVueDuDessus*>(scene->CameraMover);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->PositionToFollow_X, 5050.0f);
    EXPECT_EQ(top->PositionToFollow_Y, 3800.0f);

    ASSERT_TRUE(LoadMapFile("CameraLimiter.qdl"));
    auto* limit = dynamic_cast<TPointBoundingVolumeCylinder*>(FDb->FindObject("CameraLimiter"));
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->GetRadius(), 15000.0f);
    // The world file is empty until the terrain exists, and loads as such.
    EXPECT_TRUE(LoadMapFile("MapGameWorld.qdl"));
}

TEST_F(MapDescriptors, FogModesFollowTheirOrderAndAZeroDirectionStaysFinite) {
    struct TCase {
        bool Lin, Exp, Exp2;
        int32_t Mode;
    };
    // The linear flag wins over the exponential one, which wins over the squared one: all three
    // set give 3, the last two give 1, and the last alone gives 2.
    const TCase cases[] = {{false, false, false, 0}, {true, true, true, 3}, {false, true, true, 1}, {false, false, true, 2}};
    auto* c = XalNew<TXalGraphicScene_3D_PrincipaleTournament_Carac>();
    for (const TCase& t : cases) {
        c->FogLineaire = t.Lin;
        c->FogExponentiel = t.Exp;
        c->FogExponentiel2 = t.Exp2;
        EXPECT_EQ(c->FogMode(), t.Mode);
    }
    // A zero vector has no length to divide by, so the direction falls back to +y instead of
    // turning into NaN.
    c->DirectionCamera_X = c->DirectionCamera_Y = c->DirectionCamera_Z = 0;
    EXPECT_TRUE(std::isfinite(c->CameraDirection().x));
    EXPECT_EQ(c->CameraDirection().y, 1.0f);
    XalFree(c);
}

}  // namespace
