// The demo unit type's graphics, loaded as the game loads data, then built on a unit's mobile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "effects/EffectsClasses.h"
#include "effects/targetparam/EffetDescriptorAvecCibleParam.h"
#include "foundation/containers/NewList.h"
#include "foundation/containers/XalList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/graphics/GraphicCarac.h"
#include "render/world/lights/LightCarac.h"
#include "render/world/trails/GraphicCaracTraine.h"
#include "world/WorldClasses.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/VisibleSons.h"

// Runs the whole path from text to mobiles: the file is parsed into the database, load
// notifications bind the type to its descriptor, and building on a position then prepares the
// caracs and creates their sons. The checks before the build show that loading alone prepares
// nothing.
TEST(GraphicDataQDL, TheDemoUnitTypeBindsAndBuildsItsGraphics) {
    // Class registration lasts for the whole process, so the static flag keeps a repeated run of
    // the test from registering twice.
    static bool registered = false;
    if (!registered) {
        RegisterClassesUpToRenderWorld();
        registered = true;
    }
    const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/data/Kardun/DataLight/TypeWarrior/Demo/Veilleur.qdl");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    XalGCModes() = TXalGCModes{};
    CreateXalGCSingletons();
    auto* flags = XalNew<TCFFlags>();
    // Has to be set before the load: a descriptor given its type prepares its caracs at once when
    // this is false, and the IsPrepared checks before the build would then fail.
    flags->FTextureLazy = true;  // nothing prepares before the first unit
    platform::TScopedDialogs dialogs;
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    // The database is not passed to LoadQDLText, yet the loaded objects are looked up in it below,
    // so it is created before the load.
    auto* db = XalNew<TQDLDatabase>();
    auto* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    ASSERT_TRUE(LoadQDLText(text.str(), instance, &message)) << message;
    instance->SendLoadNotifications({});
    // Comes after both the parsing and the notifications, so a box shown by either step fails the
    // test.
    EXPECT_TRUE(dialogs.Headless.Shown().empty());

    auto* type = dynamic_cast<TTypeWarrior*>(db->FindObject("Veilleur"));
    ASSERT_NE(type, nullptr);
    auto* graphics = dynamic_cast<TGraphicDescriptor*>(type->GraphicDescriptor);
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->GetTypeWarrior(), type) << "bound when the type loaded";
    auto* box = dynamic_cast<TGraphicCaracVisibilityBoundingBox*>(graphics->GraphicCarac);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(graphics->GraphicCaracAutoBuildList->GetCount(), 1);
    auto* light = dynamic_cast<TGraphicCaracPointLight*>(graphics->GraphicCaracAutoBuildList->GetItem(0));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->ColorDiffuse, 0xFFC86432u);
    // Looked up by name because it is not in the descriptor's list, which holds only the light; it
    // appears later as the light's son.
    auto* trail = dynamic_cast<TGraphicCaracTraine_Blend*>(db->FindObject("Veilleur_TraineLanterne"));
    ASSERT_NE(trail, nullptr);
    EXPECT_FALSE(box->IsPrepared());
    EXPECT_FALSE(light->IsPrepared());

    // The first unit prepares the caracs, and builds the light with the trail under it.
    auto* pos = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(nullptr, {0, 0, 0});
    pos->UpdateVisibility();
    graphics->BuildOnUnitMobile(pos);
    EXPECT_TRUE(box->IsPrepared());
    EXPECT_TRUE(light->IsPrepared());
    // One son although the descriptor has a main carac and a listed one: the visibility box adds
    // no son, so the head of the list is the light.
    ASSERT_EQ(pos->CountSons(), 1);
    auto* lightSon = dynamic_cast<TMobileSonLight*>(pos->GetSons()->Head());
    ASSERT_NE(lightSon, nullptr);
    EXPECT_FLOAT_EQ(lightSon->GetTranslation().z, 140);
    ASSERT_EQ(lightSon->CountSons(), 1);
    auto* trailSon = dynamic_cast<TMobileSonTraine*>(lightSon->GetSons()->Head());
    ASSERT_NE(trailSon, nullptr);
    EXPECT_EQ(trailSon->GetSectionMax(), 21);
    EXPECT_EQ(trailSon->GetXalColor(), 0xFFFFC85Au);
    pos->Kill();

    XalFree(flags);
    // The loaded objects are released while their load instance and database still exist; the
    // collector is stepped after that, and its singletons go last.
    ReleaseLoadedText(instance);
    XalFree(instance);
    XalFree(db);
    for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    ReleaseXalGCSingletons();
    XalGCModes() = TXalGCModes{};
}
