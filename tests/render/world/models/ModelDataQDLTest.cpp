// The demo data's model modifiers and selection boxes, loaded as the game loads data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/models/BoundingBoxDescriptor.h"
#include "render/world/models/Model3DModifior.h"
#include "world/WorldClasses.h"

TEST(ModelDataQDL, TheDemoModifiersAndBoxesLoadWithTheirNames) {
    // The classes are registered for the whole process, so a repeated run of this test must not do
    // it again.
    static bool registered = false;
    if (!registered) {
        RegisterDataLanguageClasses();
        RegisterRenderCoreClasses();
        RegisterRenderSceneClasses();
        RegisterWorldClasses();
        RegisterRenderWorldClasses();
        registered = true;
    }
    const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream in(std::string(source) + "/data/Kardun/Data/XFiles3/Demo/Modifiors.qdl");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    // In place before the load, so that its messages are caught here; the check near the end
    // expects none.
    platform::TScopedDialogs dialogs;
    // The parser is global: one left by an earlier test is reused, and one made here is not freed
    // at the end.
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    auto* db = XalNew<TQDLDatabase>();
    auto* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    ASSERT_TRUE(LoadQDLText(text.str(), instance, &message)) << message;
    // The load hooks, as a file load runs them.
    instance->SendLoadNotifications({});
    auto* autumn = dynamic_cast<TModel3DColorModifior*>(db->FindObject("ArbreAutomne"));
    ASSERT_NE(autumn, nullptr);
    auto* ramp = dynamic_cast<TColorXalXFileModifior*>(autumn->GetModifior());
    ASSERT_NE(ramp, nullptr) << "made when loaded";
    EXPECT_EQ(ramp->GetModifiorName(), "Automne");
    // The name of the modifier comes from the ModifiorName field, not from the name of the object
    // in the data.
    EXPECT_EQ(ramp->StartColour, 0xFF3CA028u);
    EXPECT_EQ(ramp->EndColour, 0xFFE67814u);
    auto* half = dynamic_cast<TModel3DClipperModifior*>(db->FindObject("CaisseMoitie"));
    ASSERT_NE(half, nullptr);
    auto* clip = dynamic_cast<TClipperXalXFileModifior_2D*>(half->GetModifior());
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->MinX, -40);
    EXPECT_FLOAT_EQ(clip->MaxY, 40);
    EXPECT_EQ(clip->Capacity, 16000);
    auto* box = dynamic_cast<TBoundingBoxDescriptorDirect*>(db->FindObject("BoiteFigurine"));
    ASSERT_NE(box, nullptr);
    // A centre at 90 and a height of 180 make the box run from 0 to 180, so it stands on the
    // ground.
    EXPECT_FLOAT_EQ(box->GetCentreSelection().z, 90);
    EXPECT_FLOAT_EQ(box->GetSizeSelection().z, 180);
    auto* markers = dynamic_cast<TBoundingBoxDescriptorModelASE*>(db->FindObject("BoiteCaisse"));
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(markers->ASEPoint2, "Data\\XFiles3\\Demo\\Figurine");
    EXPECT_TRUE(dialogs.Headless.Shown().empty());
    // Needs the instance, so it comes before the instance is freed.
    ReleaseLoadedText(instance);
    XalFree(instance);
    XalFree(db);
}
