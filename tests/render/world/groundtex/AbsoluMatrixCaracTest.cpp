// Children placed by a stored matrix, as the demo static-shadow placements load: kept in the
// sun's orientation and following only the unit's position, or turning with the unit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundation/memory/XalGC.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/groundtex/GraphicCaracAbsoluMatrix.h"
#include "tests/effects/EffectsQDLFixture.h"
#include "world/mobiles/MobilePosition.h"

namespace {

class AbsoluMatrixCaracTest : public EffectsQDL {
protected:
    void SetUp() override {
        EffectsQDL::SetUp();
        // SetUp runs before every test, but the flag is static, so the classes are registered once
        // per process.
        static bool registered = false;
        if (!registered) {
            RegisterRenderWorldClasses();
            registered = true;
        }
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
        std::ifstream in(std::string(root ? root : ".") + "/data/Kardun/Data/IMTexture/Ombres/OmbresStatiques.qdl");
        std::stringstream s;
        s << in.rdbuf();
        Load(s.str());
    }
    void TearDown() override {
        // The kill steps run while the collector's singletons still exist; once these are released
        // nothing could finish off the killed mobiles.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
        ReleaseXalGCSingletons();
        EffectsQDL::TearDown();
    }
};

void ExpectAbsoluRow(const TD3DMatrix& m, int r, float x, float y, float z) {
    EXPECT_NEAR(m.m[r][0], x, 1e-3f) << "row " << r;
    EXPECT_NEAR(m.m[r][1], y, 1e-3f) << "row " << r;
    EXPECT_NEAR(m.m[r][2], z, 1e-3f) << "row " << r;
}

TEST_F(AbsoluMatrixCaracTest, AnAbsoluteChildKeepsItsOrientationAndALocalOneTurnsWithItsUnit) {
    auto* sun = Find<TGraphicCaracGeometric_AbsoluMatrix>("PlacementOmbreSoleil");
    auto* turning = Find<TGraphicCaracGeometric_AbsoluMatrix>("PlacementOmbreTournante");
    ASSERT_TRUE(sun && turning);
    EXPECT_TRUE(Shown().empty());
    ExpectAbsoluRow(sun->GetMatrix(), 3, 40, -25, 0);

    auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {1000, 2000, 0});
    pos->UpdateVisibility();
    // Facing +y turns the unit's x axis to (0, 1, 0) and its y axis to (-1, 0, 0), which is the
    // frame the turning child is expected in.
    pos->SetPositionAndOrientation({1000, 2000, 0}, {0, 1, 0});  // the unit faces +y
    auto* kept = dynamic_cast<TMobileSon_UseAbsoluteMatrix*>(sun->BuildMobile(pos));
    auto* turned = dynamic_cast<TMobileSon_UseAbsoluteMatrix*>(turning->BuildMobile(pos));
    ASSERT_TRUE(kept && turned);

    TD3DMatrix m;
    kept->GetMatrix(m);
    ExpectAbsoluRow(m, 0, 0, 1, 0);
    // Only the position is added: 1000 + 40 and 2000 - 25.
    ExpectAbsoluRow(m, 3, 1040, 1975, 0);
    turned->GetMatrix(m);
    ExpectAbsoluRow(m, 0, -1, 0, 0);
    // The offset (40, -25) is turned first: 40 along +y and -25 along -x give (25, 40), then the
    // unit's position makes it (1025, 2040). Row 0 turns the same way, from (0, 1, 0) to (-1, 0,
    // 0).
    ExpectAbsoluRow(m, 3, 1025, 2040, 0);

    // The unit moves: the kept child follows its position only.
    pos->SetPositionAndOrientation({0, 0, 50}, {1, 0, 0});
    // The matrix is asked for again from the same child, so it must reflect the unit's present
    // position. The unit now faces +x, yet row 0 stays (0, 1, 0), and the height of 50 is added to
    // the stored 0.
    kept->GetMatrix(m);
    ExpectAbsoluRow(m, 0, 0, 1, 0);
    ExpectAbsoluRow(m, 3, 40, -25, 50);
    pos->Kill();  // with its sons
}

}  // namespace
