#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "effects/EffectsImports.h"
#include "effects/ambient/EffetCreatures.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "game/startup/LibraryImports.h"
#include "render/scene/RenderSceneImports.h"
#include "render/world/RenderWorldImports.h"
#include "world/WorldImports.h"

namespace {

// The subsystem of the library that declares a table.
int OwnSubsystem(const std::string& slot) {
    const std::pair<const char*, int> tables[] = {{"TRenderSceneImports.", 5},
                                                  {"TRenderWorldImports.", 6},
                                                  {"TWorldImports.", 7},
                                                  {"TEffectsImports.", 8}};
    for (const auto& [prefix, subsystem] : tables)
        if (slot.rfind(prefix, 0) == 0) return subsystem;
    return 0;
}

class LibraryImports : public ::testing::Test {
protected:
    void SetUp() override { InstallLibraryImports(); }
    void TearDown() override { UninstallLibraryImports(); }
};

}  // namespace

TEST_F(LibraryImports, EveryEmptyImportWaitsForANamedLaterSubsystem) {
    const std::vector<TImportStatus> all = LibraryImportStatus();
    ASSERT_GE(all.size(), 29u);
    for (const TImportStatus& s : all) {
        const int own = OwnSubsystem(s.Name);
        ASSERT_GT(own, 0) << s.Name << " belongs to no known table";
        if (s.Filled) continue;
        EXPECT_GT(s.WaitingFor, own) << s.Name << " is empty and not marked as waiting for a later subsystem";
        EXPECT_FALSE(s.Why.empty()) << s.Name;
    }
    for (const std::string& line : NullImportTexts()) EXPECT_EQ(line.rfind("Import missing", 0), std::string::npos) << line;
    EXPECT_TRUE(StaleImportMarks().empty());
}

TEST_F(LibraryImports, WhatTheProgramHasIsInstalledAndTheRestIsListed) {
    EXPECT_NE(RenderSceneImports().CameraEnvironment, nullptr);
    EXPECT_NE(RenderSceneImports().RegisterCameraInput, nullptr);
    EXPECT_NE(WorldImports().CurrentTerrainBoxTree, nullptr);
    EXPECT_NE(WorldImports().LaunchMarkerEffect, nullptr);
    EXPECT_NE(WorldImports().LaunchOrderEffect, nullptr);
    EXPECT_NE(WorldImports().AscenseurMachineFactory, nullptr);
    EXPECT_NE(WorldImports().EffetContextParamFactory, nullptr);
    EXPECT_NE(EffectsImports().GameMode, nullptr);
    EXPECT_NE(EffectsImports().Interface.ShowTextBox, nullptr);
    // The units answer the order blocks and keep their named values and kill lists.
    EXPECT_NE(WorldImports().OrderParamServices, nullptr);
    EXPECT_NE(EffectsImports().AdditionalPropertyList, nullptr);
    EXPECT_NE(EffectsImports().AddObjectKilledWithUnit, nullptr);
    EXPECT_NE(EffectsImports().TargetParam.SetSentinelle, nullptr);
    ASSERT_NE(EffectsImports().Interface.SetDecalTextureAnimation, nullptr);
    // Only a decal takes an animation, and only from a decal model.
    EXPECT_FALSE(EffectsImports().Interface.SetDecalTextureAnimation(nullptr, nullptr, {"a.tga"}));
    ASSERT_NE(EffectsImports().Interface.BuildDecalTextureAnimation, nullptr);
    EXPECT_EQ(EffectsImports().Interface.BuildDecalTextureAnimation(nullptr, {"a.tga"}), nullptr);
    // No terrain yet: the floors are not pickable, and nothing breaks.
    EXPECT_EQ(WorldImports().CurrentTerrainBoxTree(), nullptr);

    // No session: no network game, and an effect sent goes nowhere (the leak checker watches).
    ASSERT_NE(EffectsImports().IsNetworkGame, nullptr);
    EXPECT_FALSE(EffectsImports().IsNetworkGame());
    ASSERT_NE(EffectsImports().SendEffet, nullptr);
    EffectsImports().SendEffet(XalNew<TEffetDescriptor>(), nullptr, true);
    EXPECT_NE(EffectsImports().SendEffetToAll, nullptr);

    // A troop is a warrior's, the 2D position the interface scene's: anything else has none.
    ASSERT_NE(EffectsImports().TargetParam.AddToTroop, nullptr);
    EffectsImports().TargetParam.AddToTroop(nullptr, nullptr);
    ASSERT_NE(EffectsImports().Interface.Scene2DPosition, nullptr);
    EXPECT_EQ(EffectsImports().Interface.Scene2DPosition(nullptr), nullptr);
    ASSERT_NE(EffectsImports().Ambient, nullptr);
    EXPECT_TRUE(EffectsImports().Ambient->AcceptsCaseUnder(nullptr)) << "nothing to refuse a unit with";

    const std::vector<std::string> lines = NullImportTexts();
    for (const std::string& line : lines)
        EXPECT_TRUE(line.find("Ambient") == std::string::npos && line.find("AddToTroop") == std::string::npos &&
                    line.find("Scene2DPosition") == std::string::npos)
            << line;
    // The game ends a match its script ends.
    EXPECT_NE(EffectsImports().Shell, nullptr);
    // An import emptied without a mark is named as missing.
    EffectsImports().GameMode = nullptr;
    const std::vector<std::string> after = NullImportTexts();
    EXPECT_NE(std::find(after.begin(), after.end(), "Import missing : TEffectsImports.GameMode"), after.end());
}

TEST_F(LibraryImports, UninstallingEmptiesWhatTheGameFilled) {
    UninstallLibraryImports();
    EXPECT_EQ(RenderSceneImports().CameraEnvironment, nullptr);
    EXPECT_EQ(RenderSceneImports().RegisterCameraInput, nullptr);
    EXPECT_EQ(WorldImports().CurrentTerrainBoxTree, nullptr);
    EXPECT_EQ(WorldImports().LaunchOrderEffect, nullptr);
    EXPECT_EQ(WorldImports().AscenseurMachineFactory, nullptr);
    EXPECT_EQ(EffectsImports().GameMode, nullptr);
    EXPECT_EQ(EffectsImports().Shell, nullptr);
    EXPECT_EQ(EffectsImports().SendEffet, nullptr);
    EXPECT_EQ(EffectsImports().Interface.ShowTextBox, nullptr);
    EXPECT_EQ(EffectsImports().Interface.SetDecalTextureAnimation, nullptr);
    EXPECT_EQ(EffectsImports().Interface.BuildDecalTextureAnimation, nullptr);
    EXPECT_EQ(EffectsImports().Interface.Scene2DPosition, nullptr);
    EXPECT_EQ(EffectsImports().TargetParam.AddToTroop, nullptr);
    EXPECT_EQ(EffectsImports().Ambient, nullptr);
}
