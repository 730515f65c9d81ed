// The radar spell on the duel arena: it sees through the relief, marks what it finds for its
// unit's camp, scans every quarter second while it finds someone and every 2 s otherwise, and
// stops with its unit.

#include <gtest/gtest.h>

#include "effects/types/TypeWarrior.h"
#include "platform/Dialog.h"
#include "tests/world/movement/DuelArenaFixture.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/spells/EffetSortilege.h"
#include "units/spells/SortilegeRadar.h"
#include "world/quadtree/QuadTree.h"

XAL_IMPLEMENT_CLASS(TDuelWalker)

namespace {

class Radar : public DuelArenaFixture {
protected:
    void SetUp() override {
        DuelArenaFixture::SetUp();
        TCamp::InitCamps();
        Red = TCamp::CreateNamed("Rouge", 1);
        Blue = TCamp::CreateNamed("Bleu", 2);
        Red->CreateQuadTrees(10, 10, 10, 10, 10);
        Blue->CreateQuadTrees(10, 10, 10, 10, 10);
        SpellLayer = XalNew<TCalqueTask>(nullptr, "ZODOZ Divers");
        CombatContext().RecoveryLayer = SpellLayer;
        Scanner = XalNew<TScannerDescriptor>();
        Scanner->AltitudeDeVision = 170;
        Scanner->DistanceDeVisionFOW = 8;
        Scanner->DistanceDeVisionReaction = 6;
    }
    void TearDown() override {
        WorldContext().LocalCamp = nullptr;
        CombatContext().RecoveryLayer = nullptr;
        DuelArenaFixture::TearDown();
        XalFree(SpellLayer);
        XalFree(Scanner);
    }
    TDuelWalker* Unit(int i, int j, TCamp* camp) {
        TDuelWalker* u = NewWalker(CaseCentre(i, j));
        u->SetCamp(camp);
        return u;
    }
    // Turns of 1/16 s (exact sums, so the time tests hold exactly): the spell timers' layer
    // and the rest of the turn. A radar's tick comes every 5 turns.
    void Turns(int n) {
        for (int i = 0; i < n; ++i) {
            Turn(0.0625);
            SpellLayer->Run();
        }
    }
    // Marked during the last five turns.
    bool EnemyMarked(int i, int j) { return Red->GetEnnemyQuadTree()->IsMarkedSince(i, j, CFFlags()->FGameTime - 0.35); }
    bool Seen(int i, int j) { return Red->GetVisionQuadTree()->IsMarkedSince(i, j, CFFlags()->FGameTime - 0.35); }

    TCamp* Red = nullptr;
    TCamp* Blue = nullptr;
    TCalqueTask* SpellLayer = nullptr;
    TScannerDescriptor* Scanner = nullptr;
};

}  // namespace

TEST_F(Radar, ItSeesThroughAWallAndScansOftenOnlyWhileItFindsSomeone) {
    TDuelWalker* scout = Unit(9, 5, Red);
    TDuelWalker* hidden = Unit(12, 5, Blue);
    TDuelWalker* wall = NewWalker(CaseCentre(10, 5));
    TPathControlerCase* cell = Ground()->GetCaseAt(CaseCentre(10, 5));
    auto* mark = new TPathControlerCaseModificator(100, 0, 5000, false, nullptr, wall);
    TPathControlerCase::AddModificator(cell, mark);

    TSortilegeRadar* radar = TSortilegeRadar::Create(scout, Scanner);
    Turns(5);
    EXPECT_EQ(radar->CountScans(), 1);
    EXPECT_TRUE(radar->HasFound());
    EXPECT_TRUE(EnemyMarked(12, 5));
    // Finding someone: a scan at each tick.
    Turns(20);
    EXPECT_EQ(radar->CountScans(), 5);

    // Nobody left: the next scan finds nothing, then scans wait 2 s (the seventh tick).
    hidden->Kill();
    Turns(5);
    EXPECT_EQ(radar->CountScans(), 6);
    EXPECT_FALSE(radar->HasFound());
    Turns(30);
    EXPECT_EQ(radar->CountScans(), 6);
    Turns(5);
    EXPECT_EQ(radar->CountScans(), 7);

    // For the local camp it marks the cases it sees: past the wall, up to its radius.
    WorldContext().LocalCamp = Red;
    Turns(35);
    EXPECT_EQ(radar->CountScans(), 8);
    EXPECT_TRUE(Seen(13, 5));
    EXPECT_TRUE(Seen(9, 12));
    EXPECT_FALSE(Seen(9, 15));

    // A dead unit's radar scans no more; the spell's end stops its timer.
    scout->Kill();
    Turns(60);
    EXPECT_EQ(radar->CountScans(), 8);
    radar->Kill();
    TPathControlerCase::RemoveModificator(cell, mark);
    delete mark;
}

TEST_F(Radar, TheEffectNeedsAScannerAndAUnitWithSpells) {
    platform::TScopedDialogs dialogs;
    auto* effet = XalNew<TEffetDescriptorSortilegeRadar>();
    effet->XalLoaded();
    ASSERT_EQ(dialogs.Headless.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Headless.Shown()[0].Text, "Il faut ScannerDescriptor <> nil dans TEffetDescriptorSortilegeRadar");
    effet->ScannerDescriptor = Scanner;
    // The walker has no spell handler: no radar.
    EXPECT_EQ(effet->CreateSortilege(Unit(9, 5, Red)), nullptr);
    XalFree(effet);
}
