// The unit factories: what each builds, identifiers in solo and network games, mirrors, the
// floor, the database name of AddInDatabase types, a failed first attempt and nested builds.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

#include "effects/selectors/CibleSelectionneurs.h"
#include "qdl/db/QDLBinHelper.h"
#include "tests/units/UnitsFixture.h"
#include "units/UnitsContext.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/floors/Plancher.h"
#include "world/mobiles/MobilePositionGW.h"

XAL_IMPLEMENT_CLASS(TUnitIdDatabaseForTest)

namespace {

// A marine factory whose data step raises on its first call after the unit has its identifier.
class TFailingOnceKreator : public TWarriorKreatorMarine {
    XAL_CLASS(TFailingOnceKreator, TWarriorKreatorMarine)
public:
    void InitUnitData() override {
        TWarriorKreatorMarine::InitUnitData();
        if (Failures-- > 0) throw EXalError("step failed");
    }
    int Failures = 0;
};

// A marine factory whose graphics step builds one more unit of the same factory.
class TNestingKreator : public TWarriorKreatorMarine {
    XAL_CLASS(TNestingKreator, TWarriorKreatorMarine)
public:
    void BuildGraphics() override {
        TWarriorKreatorMarine::BuildGraphics();
        if (NestedType && !Nested) {
            TTypeWarrior* t = NestedType;
            NestedType = nullptr;
            Nested = Build({5000, 5000, 0}, WorldContext().WorldFloor, nullptr, false, nullptr, t);
        }
    }
    TTypeWarrior* NestedType = nullptr;
    TunitBalise* Nested = nullptr;
};

XAL_IMPLEMENT_CLASS(TFailingOnceKreator)
XAL_IMPLEMENT_CLASS(TNestingKreator)

class WarriorKreatorTest : public UnitsFixture {};

TEST_F(WarriorKreatorTest, EachFactoryBuildsItsUnitClassOnItsPositionAndGrids) {
    struct Case {
        const char* Kreator;
        const char* UnitClass;
        bool Detectable, Visualisable;
        TCamp* Camp;
        // A world-case grid when not Visualisable, and a scanner grid; a fighting unit of a camp
        // also files its position for the fog of war.
        int Grids;
    };
    const Case cases[] = {
        {"WKGeneric", "TUnitBaliseGeneric", true, false, Rouge, 0},  // the default characteristics
        {"WKWarrior", "TUnitBaliseWarrior", true, false, Rouge, 0},
        {"WKMarine", "TMarine", true, false, Rouge, 3},
        {"WKMarine", "TMarine", true, true, Rouge, 2},
        {"WKMarine", "TMarine", true, true, nullptr, 0},
        {"WKNewBatiment", "TNewBatiment", false, true, Bleu, 1},
        {"WKUnitBaliseCamp", "TUnitBaliseWarrior", true, false, Bleu, 0},
        {"WKUnitBaliseWayPoint", "TUnitBaliseWayPoint", true, false, Rouge, 0},
        {"WKVignette", "TVignette", true, false, Rouge, 1},  // its position files it for the fog of war
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Kreator) + " " + std::to_string(c.Grids));
        TTypeWarrior* type = Type(c.Kreator, Carac(c.Detectable, c.Visualisable));
        TunitBalise* u = type->CreateUnit({1000, 1200, 0}, Floor(), nullptr, c.Camp);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->ClassName(), c.UnitClass);
        EXPECT_EQ(u->GetUnitType(), type);
        EXPECT_EQ(u->GetCamp(), c.Camp);
        EXPECT_EQ(u->GetKreator(), type->WarriorKreator);
        ASSERT_NE(u->GetMobilePosition(), nullptr);
        EXPECT_TRUE(u->GetMobilePosition()->GetClassType()->InheritsFrom(TMobilePositionGW::StaticClass()));
        EXPECT_EQ(u->GetMobilePosition()->CountServiceGrids(), c.Grids);
        // Placed on the floor at its altitude.
        TD3DVector p;
        u->GetPosition(p);
        EXPECT_FLOAT_EQ(p.x, 1000);
        EXPECT_FLOAT_EQ(p.z, 600);
        EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), Floor());
        EXPECT_EQ(u->GetUnitID(), nullptr);  // solo game, no identifier given
        // A waypoint is a plain marker: no soldier characteristics at all.
        if (std::string(c.Kreator) == "WKUnitBaliseWayPoint") {
            EXPECT_EQ(dynamic_cast<TUnitBaliseGeneric*>(u), nullptr);
            continue;
        }
        auto* g = dynamic_cast<TUnitBaliseGeneric*>(u);
        ASSERT_NE(g, nullptr);
        const bool typed = dynamic_cast<TUnitBaliseWarrior*>(u) && std::string(c.Kreator) != "WKWarrior" &&
                           std::string(c.Kreator) != "WKUnitBaliseCamp";
        TSuperXalObject* expected = typed ? type->SoldatCarac : DefaultSoldatCarac();
        EXPECT_EQ(g->GetSoldatCaracObject(), expected);
    }
    // The marker classes are registered: no stand-in.
    EXPECT_FALSE(DebugSaid("no marker class"));
}

TEST_F(WarriorKreatorTest, AUnitBuiltForAnotherFloorIsMovedOntoItAtItsAltitude) {
    // The position starts on the world's floor (at 600); the unit was asked for on a floor at -1.
    auto* deck = XalNew<TPlancherKardun>();
    TunitBalise* u = Type("WKMarine", Carac(true, true))->CreateUnit({1000, 1000, 0}, deck, nullptr, Rouge);
    EXPECT_EQ(u->GetMobilePosition()->GetPlancher(), deck);
    TD3DVector p;
    u->GetPosition(p);
    EXPECT_FLOAT_EQ(p.z, -1);
    u->Kill();
    deck->Kill();
}

TEST_F(WarriorKreatorTest, TheDefaultCharacteristicsHaveOneHitPointAndNothingElse) {
    TSoldatCarac* d = DefaultSoldatCarac();
    EXPECT_EQ(d->PV, 1);
    EXPECT_EQ(d->TempRecupSec, 0);
    EXPECT_FALSE(d->Detectable || d->Blessable || d->Visualisable || d->Selectionnable || d->ToujoursVisible);
    // A marine type without characteristics keeps them.
    TunitBalise* u = Type("WKMarine")->CreateUnit({100, 100, 0}, Floor(), nullptr, Rouge);
    EXPECT_EQ(static_cast<TUnitBaliseGeneric*>(u)->GetSoldatCaracObject(), d);
}

TEST_F(WarriorKreatorTest, IdentifiersGivenSoloAndNetworkAndMirrors) {
    TTypeWarrior* type = Type("WKMarine", Carac(true, true));
    type->MouvementDescriptor = TMouvementDescriptor::Create();
    Owned.push_back(type->MouvementDescriptor);

    // Given: a copy, filed under it.
    auto* given = XalNew<TUnitID>();
    given->PlayerID = 3;
    given->UnitIndex = 42;
    TunitBalise* a = type->CreateUnit({100, 100, 0}, Floor(), given, Rouge);
    ASSERT_NE(a->GetUnitID(), nullptr);
    EXPECT_NE(a->GetUnitID(), given);
    EXPECT_TRUE(a->GetUnitID()->IsSameID(given));
    EXPECT_EQ(Ids->FindUnit(given), a);
    EXPECT_EQ(gSent, 0);  // solo: nothing announced

    // Network: the next free index of the local player, announced once, with a path handler.
    SetNetworkGame(true);
    TunitBalise* b = type->CreateUnit({200, 100, 0}, Floor(), nullptr, Rouge);
    ASSERT_NE(b->GetUnitID(), nullptr);
    EXPECT_EQ(b->GetUnitID()->PlayerID, 7);
    EXPECT_EQ(b->GetUnitID()->UnitIndex, 1);
    EXPECT_EQ(Ids->FindUnit(b->GetUnitID()), b);
    EXPECT_EQ(gCreationsSent, 1);
    EXPECT_NE(static_cast<TUnitBaliseWarrior*>(b)->GetWayPathHandlerObject(), nullptr);

    // A mirror: the identifier it came with, no path handler, not announced again.
    TunitBalise* m = type->CreateReseauUnit({300, 100, 0}, Floor(), given, Bleu);
    EXPECT_TRUE(m->GetIsReseau());
    EXPECT_EQ(static_cast<TUnitBaliseWarrior*>(m)->GetWayPathHandlerObject(), nullptr);
    EXPECT_EQ(gCreationsSent, 1);

    // A camp change is told by the host alone, of a local unit and of a mirror alike (the
    // joiner's units follow its spells); a joiner tells none.
    gSent = 0;
    EffectsImports().IsNetworkHost = +[] { return false; };
    m->SetCamp(Rouge);
    b->SetCamp(Bleu);
    EXPECT_EQ(gSent, 0);
    EffectsImports().IsNetworkHost = +[] { return true; };
    m->SetCamp(Bleu);
    EXPECT_EQ(gSent, 1);
    b->SetCamp(Rouge);
    EXPECT_EQ(gSent, 2);
    // A mirror's death says nothing; a local unit's does, once.
    m->Kill();
    EXPECT_EQ(gSent, 2);
    b->Kill();
    EXPECT_EQ(gSent, 3);
    XalFree(given);
}

TEST_F(WarriorKreatorTest, AddInDatabaseNamesTheLastUnitBuiltOfTheType) {
    TTypeWarrior* type = Type("WKMarine", Carac(true, true));
    type->AddInDatabase = true;
    Db->AddObject("TypeWarrior/Fantassin", type);
    TunitBalise* first = type->CreateUnit({100, 100, 0}, Floor(), nullptr, Rouge);
    EXPECT_EQ(Db->FindObject("TypeWarrior/UnitBalise/Fantassin"), first);
    TunitBalise* second = type->CreateUnit({200, 100, 0}, Floor(), nullptr, Rouge);
    EXPECT_EQ(Db->FindObject("TypeWarrior/UnitBalise/Fantassin"), second);
    // The scripts' selector of the last unit built looks it up under the same name.
    EXPECT_EQ(TLastCreatedUnitOfTypeWarrior_CibleSelectionneur::DatabaseName(type), "TypeWarrior/UnitBalise/Fantassin");
    // A mirror is not named.
    type->CreateReseauUnit({300, 100, 0}, Floor(), nullptr, Rouge);
    EXPECT_EQ(Db->FindObject("TypeWarrior/UnitBalise/Fantassin"), second);
    Db->ForgetObject(type);
}

TEST_F(WarriorKreatorTest, AFailedFirstAttemptIsKilledAndItsIdentifierFreedBeforeTheRetry) {
    auto* kreator = XalNew<TFailingOnceKreator>();
    Owned.push_back(kreator);
    TTypeWarrior* type = Type("WKMarine", Carac(true, true));
    type->WarriorKreator = kreator;
    auto* given = XalNew<TUnitID>();
    given->PlayerID = 2;
    given->UnitIndex = 5;

    kreator->Failures = 1;
    TunitBalise* u = type->CreateUnit({100, 100, 0}, Floor(), given, Rouge);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(CountLiveUnits(), 1);
    EXPECT_EQ(Ids->FindUnit(given), u);
    EXPECT_EQ(kreator->GetUnit(), nullptr);  // no build left in progress

    // Two failures: the second passes to the caller and leaves nothing behind.
    kreator->Failures = 2;
    EXPECT_THROW(type->CreateUnit({200, 100, 0}, Floor(), nullptr, Rouge), EXalError);
    EXPECT_EQ(CountLiveUnits(), 1);
    // A network mirror is not tried again.
    kreator->Failures = 1;
    EXPECT_THROW(type->CreateReseauUnit({200, 100, 0}, Floor(), nullptr, Rouge), EXalError);
    EXPECT_EQ(CountLiveUnits(), 1);
    XalFree(given);
}

TEST_F(WarriorKreatorTest, ANestedBuildOfTheSameFactoryLeavesTheOuterBuildIntact) {
    auto* kreator = XalNew<TNestingKreator>();
    Owned.push_back(kreator);
    TTypeWarrior* outerType = Type("WKMarine", Carac(true, true));
    TTypeWarrior* innerType = Type("WKMarine", Carac(true, true));
    outerType->WarriorKreator = innerType->WarriorKreator = kreator;
    kreator->NestedType = innerType;

    TunitBalise* outer = outerType->CreateUnit({1000, 2000, 0}, Floor(), nullptr, Rouge);
    ASSERT_NE(kreator->Nested, nullptr);
    EXPECT_NE(outer, kreator->Nested);
    EXPECT_EQ(outer->GetUnitType(), outerType);
    EXPECT_EQ(outer->GetCamp(), Rouge);
    TD3DVector p;
    outer->GetPosition(p);
    EXPECT_FLOAT_EQ(p.x, 1000);
    EXPECT_FLOAT_EQ(p.y, 2000);
    EXPECT_FLOAT_EQ(p.z, 600);
    kreator->Nested->GetPosition(p);
    EXPECT_FLOAT_EQ(p.x, 5000);
    EXPECT_EQ(kreator->Nested->GetUnitType(), innerType);
}

TEST_F(WarriorKreatorTest, AMarineOrBuildingTypeWithoutGraphicsGetsNoModelAndASay) {
    for (const char* k : {"WKMarine", "WKNewBatiment"}) {
        gDebugLines.clear();
        TunitBalise* u = Type(k, Carac(true, true))->CreateUnit({100, 100, 0}, Floor(), nullptr, Rouge);
        ASSERT_NE(u, nullptr) << k;
        EXPECT_EQ(static_cast<TUnitBaliseWarrior*>(u)->GetAnimStateMachine(), nullptr);
        EXPECT_TRUE(DebugSaid("has no GraphicDescriptor")) << k;
    }
}

TEST_F(WarriorKreatorTest, FactoriesAreFiledByNameAndInTheDatabase) {
    EXPECT_EQ(TWarriorKreator::DicoNameOf("TWarriorKreatorMarine"), "WKMarine");
    EXPECT_EQ(TWarriorKreator::FindKreatorByName("WKNoSuchOne"), nullptr);
    for (const char* name : {"Marine", "_UnitBaliseDecorsASE", "Vignette", "VignetteCreationUnit", "VignetteIncludeQDL",
                             "Generic", "Warrior",
                             "NewBatiment", "Ascenseur", "UnitBaliseWayPoint", "UnitBaliseCamp"}) {
        TWarriorKreator* k = TWarriorKreator::FindKreatorByName(std::string("WK") + name);
        ASSERT_NE(k, nullptr) << name;
        EXPECT_EQ(k->ClassName(), std::string("TWarriorKreator") + name);
        EXPECT_EQ(Db->FindObject(std::string("WarriorKreator/WarriorKreator") + name), k) << name;
        // One dictionary: the class registry's creator lookup finds the same factory, in any case.
        std::string lower = std::string("wk") + name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(FindWarriorKreator(lower), k) << name;
    }
}

}  // namespace
