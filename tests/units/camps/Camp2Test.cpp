// Camp units: one per camp for every map, surviving the killing of the map's units, rebuilt by
// the next map; without their type the camps get none and that is said once.
#include <gtest/gtest.h>

#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster.h"
#include "tests/units/UnitsFixture.h"
#include "units/UnitsImports.h"
#include "units/UnitsSteps.h"
#include "units/UnitsContext.h"
#include "units/camps/Camp2.h"
#include "units/markers/UnitBaliseWarrior.h"

namespace {

class Camp2Test : public UnitsFixture {
protected:
    TTypeWarrior* CampUnitType() {
        TTypeWarrior* t = Type("WKUnitBaliseCamp");
        Db->AddObject("TypeWarrior/TypeWarriorUnitBaliseCamp", t);
        return t;
    }
};

TEST_F(Camp2Test, EveryCampHasOneUnitPerMapThatOutlivesTheMapsUnits) {
    TTypeWarrior* type = CampUnitType();
    auto* neutre = TCamp::CreateNamed<TCampNeutre>("Neutre", 0);
    CreateCampUnits();
    TunitBalise* first[3];
    int i = 0;
    for (TCamp* camp : {Rouge, Bleu, static_cast<TCamp*>(neutre)}) {
        TCamp2* link = Camp2Of(camp);
        ASSERT_NE(link, nullptr) << camp->Nom;
        TunitBalise* u = link->GetUnitBaliseCamp();
        ASSERT_NE(u, nullptr) << camp->Nom;
        EXPECT_EQ(u->GetCamp(), camp);
        EXPECT_EQ(u->GetUnitType(), type);
        EXPECT_TRUE(u->GetKeep());
        EXPECT_NE(dynamic_cast<TUnitBaliseWarrior*>(u), nullptr);
        first[i++] = u;
    }
    EXPECT_EQ(CountLiveUnits(), 3);
    // The effects find a camp's unit and count it among the structural units.
    TUnitsConditionServices conditions;
    EXPECT_EQ(conditions.CampMarkerUnit(Bleu), first[1]);
    EXPECT_TRUE(conditions.IsStructuralUnit(first[1]));
    EXPECT_EQ(conditions.CampMarkerUnit(nullptr), nullptr);

    // The end of a map kills the map's units, not the camp units.
    Type("WKMarine")->CreateUnit({100, 100, 0}, Floor(), nullptr, Rouge);
    EXPECT_EQ(CountLiveUnits(), 4);
    KillMapUnits();
    EXPECT_EQ(CountLiveUnits(), 3);

    // The next map: new links, new units; the old units die with their links.
    CreateCampUnits();
    EXPECT_EQ(CountLiveUnits(), 3);
    i = 0;
    for (TCamp* camp : {Rouge, Bleu, static_cast<TCamp*>(neutre)}) {
        TunitBalise* old = first[i++];
        EXPECT_TRUE(old->IsXalDead() || old->IsDying());
        EXPECT_NE(Camp2Of(camp)->GetUnitBaliseCamp(), nullptr);
        EXPECT_NE(Camp2Of(camp)->GetUnitBaliseCamp(), old);
    }

    // The map-object module's end: every camp unit dies, every link is cleared.
    KillCampUnits();
    EXPECT_EQ(CountLiveUnits(), 0);
    for (TCamp* camp : {Rouge, Bleu, static_cast<TCamp*>(neutre)}) EXPECT_EQ(Camp2Of(camp)->GetUnitBaliseCamp(), nullptr);
    XalFree(neutre);
    Db->ForgetObject(type);
}

TEST_F(Camp2Test, WithoutTheCampUnitTypeTheLinksComeAloneAndThatIsSaidOnce) {
    UnitsContext().CampUnitTypeMissingReported = false;
    CreateCampUnits();
    CreateCampUnits();
    EXPECT_EQ(DebugCount("TypeWarriorUnitBaliseCamp"), 1);
    ASSERT_NE(Camp2Of(Rouge), nullptr);
    EXPECT_EQ(Camp2Of(Rouge)->GetUnitBaliseCamp(), nullptr);
    EXPECT_EQ(CountLiveUnits(), 0);
}

TEST_F(Camp2Test, TheStartUpRowsMakeTheFactoriesTheLinksAndReleaseTheCampUnits) {
    TModuleStepRegistry steps;
    RegisterUnitsSteps(steps);
    auto* module = XalNew<TXalCluster>();
    auto run = [&](const char* row) {
        const TModuleStepRegistry::TBinding* binding = steps.Find(row);
        ASSERT_NE(binding, nullptr) << row;
        EXPECT_EQ(binding->Subsystem, 9) << row;
        binding->Run(*module);
    };
    run("the unit factories: TCommonHackOnUB and every warrior creator, registered as WarriorKreator/<class name>");
    EXPECT_NE(Db->FindObject("WarriorKreator/WarriorKreatorUnitBaliseCamp"), nullptr);
    run("one TCamp2 for every camp of the global camp list, in list order");
    ASSERT_NE(Camp2Of(Rouge), nullptr);
    ASSERT_NE(Camp2Of(Bleu), nullptr);
    TTypeWarrior* type = CampUnitType();
    CreateCampUnits();
    EXPECT_EQ(CountLiveUnits(), 2);
    run("per-camp map data and player-information helpers");
    EXPECT_EQ(CountLiveUnits(), 0);
    Db->ForgetObject(type);
    XalFree(module);
}

}  // namespace
