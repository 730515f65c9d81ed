// The terrain description as map data writes it: its published names and its owned height field.
#include <gtest/gtest.h>

#include <string>

#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/terrain/GameWorld_NewDalle3DCarac.h"
#include "world/WorldClasses.h"
#include "world/grid/HighFieldCarac.h"

// Loads one terrain description from text and checks that the property names written in the map
// reach the matching fields of the object built from them. The nested HighField object must come
// out as its own typed object, held by the description. The classes are registered first, then the
// parser, database and load instance are made, since LoadQDLText runs with them in place.
TEST(TerrainDescriptionQDL, MapDataNamesItsProperties) {
    // The flag is static so that a repeated run of the test in one process registers the classes
    // only once.
    static bool registered = false;
    if (!registered) {
        RegisterDataLanguageClasses();
        RegisterRenderCoreClasses();
        RegisterRenderSceneClasses();
        RegisterWorldClasses();
        RegisterRenderWorldClasses();
        registered = true;
    }
    platform::TScopedDialogs dialogs;
    dialogs.Headless.SetQuiet(true);
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    auto* db = XalNew<TQDLDatabase>();
    auto* instance = XalNew<TQDLLoadInstance>();
    const std::string text =
        "object Terre : TSuperGameWorld_NewDalle3DCarac\n"
        "  OrigineX = 100.5\n  OrigineY = -20\n  WorldSize = 10880\n  NbDalle3D = 8\n  PuissanceMax = 3\n"
        "  GameWorldName = 'Plaine'\n"
        "  HighField = object : THighFieldCaracConstant\n    Width = 9\n    Height = 9\n    Value = 12\n"
        "    HighFieldName = 'Data\\Cartes\\MapTest\\Plaine.IFF'\n  end\nend\n";
    std::string message;
    ASSERT_TRUE(LoadQDLText(text, instance, &message)) << message;
    auto* carac = dynamic_cast<TSuperGameWorld_NewDalle3DCarac*>(db->FindObject("Terre"));
    // A fatal check, because the lines below read through the pointer; a wrong class name gives
    // null from the cast as well.
    ASSERT_NE(carac, nullptr);
    EXPECT_FLOAT_EQ(carac->OrigineX, 100.5f);
    EXPECT_FLOAT_EQ(carac->OrigineY, -20);
    EXPECT_FLOAT_EQ(carac->WorldSize, 10880);
    EXPECT_EQ(carac->NbDalle3D, 8);
    EXPECT_EQ(carac->PuissanceMax, 3);
    auto* field = dynamic_cast<THighFieldCaracConstant*>(carac->HighField);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->Width, 9);
    // Derived from HighFieldName with its extension dropped: Plaine.IFF gives Plaine.
    EXPECT_EQ(carac->ErrorFileName(), "Data\\Cartes\\MapTest\\Plaine");
    // The base description builds no terrain of its own.
    EXPECT_EQ(carac->GetGameWorld_Created(), nullptr);
    // The loaded objects go first, while the instance that loaded them and the database still
    // exist.
    ReleaseLoadedText(instance);
    XalFree(instance);
    XalFree(db);
}
