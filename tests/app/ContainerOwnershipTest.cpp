// Every list and map property of the program's classes keeps its items once the load that
// filled it is over, read from its text and from its binary (the walk shared with the data
// language's tests, over the classes this program links).
#include <gtest/gtest.h>

#include "app/graphics/GraphicSettingsFixture.h"
#include "qdl/ContainerOwnershipWalk.h"

namespace {

using ContainerOwnershipAppTest = GraphicSettingsFixture;

TEST_F(ContainerOwnershipAppTest, EveryListOrMapPropertyKeepsItsItemsOnceItsLoadIsOver) {
    const std::set<std::string> seen = container_walk::WalkListAndMapProperties("TOptionGraphic_Divers");
    for (const char* known : {"TOptionGraphic_Compatibility.DXT1CompatibilityChain",
                              "TMainOptionGraphicStaticInformation.DetailPresets", "TTemplateInstance.ParameterMap",
                              "TXalLigneCommandeQDL.Dico"})
        EXPECT_TRUE(seen.count(known)) << known;
}

}  // namespace
