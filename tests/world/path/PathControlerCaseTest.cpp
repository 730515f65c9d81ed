#include <gtest/gtest.h>

#include <vector>

#include "foundation/memory/XalGC_ForKillObject.h"
#include "world/WorldContext.h"
#include "world/path/PathCaseOccupant.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControlerCase.h"

namespace {
// A unit as the occupation sees it: mover or static, the weight of its marks, its camp.
class TPathCaseTestUnit : public TKillableXalObject, public IIPathCaseOccupant {
public:
    TPathCaseTestUnit(bool mover, float factor, int camp) : Mover(mover), Factor(factor), Camp(camp) {}
    bool IsPathMover(float& factor) override {
        factor = Factor;
        return Mover;
    }
    const void* GetPathCamp() override { return &kCamps[Camp]; }
    bool Mover;
    float Factor;
    int Camp;
    static inline const int kCamps[3] = {0, 1, 2};
};

class TPathCaseTestListener : public TSuperXalObject, public IIOnPathControleurCaseDetruite {
public:
    void OnPathControleurCaseDetruite(TPathControlerCaseModificator* m) override { Told.push_back(m); }
    std::vector<TPathControlerCaseModificator*> Told;
};

class PathControlerCaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsurePathCaseTypes();
        FOldClass = WorldContext().Path.OccupationClass;
        WorldContext().Path.OccupationClass = TPathControlerCaseOccupationKardun::StaticClass();
    }
    void TearDown() override {
        // The cells let their marks go before their owners free them.
        for (TPathControlerCase* c : FCells)
            if (!c->IsDying() && c->IsXalAlive()) c->Kill();
        for (TPathControlerCaseModificator* m : FMods) XalFree(m);
        for (int i = 0; i < 4; ++i) XalGC_ForKillObjectInstance()->Step();
        for (TSuperXalObject* u : FUnits) XalFree(u);
        WorldContext().Path.OccupationClass = FOldClass;
    }
    TPathControlerCasePlancher* Cell(const char* topology) {
        FCells.push_back(TPathControlerCasePlancher::CreateAt(FindPathCaseTopology(topology), 50, 50, 0, 0, nullptr));
        return static_cast<TPathControlerCasePlancher*>(FCells.back());
    }
    TPathCaseTestUnit* Unit(bool mover, float factor, int camp) {
        auto* u = XalNew<TPathCaseTestUnit>(mover, factor, camp);
        FUnits.push_back(u);
        return u;
    }
    TPathControlerCaseModificator* Mark(TPathControlerCase* cell, uint16_t level, float cost, TKillableXalObject* owner,
                                        IIOnPathControleurCaseDetruite* listener = nullptr) {
        auto* m = XalNew<TPathControlerCaseModificator>(level, cost, 0.0f, false, listener, owner);
        FMods.push_back(m);
        TPathControlerCase::AddModificator(cell, m);
        return m;
    }
    std::vector<TPathControlerCase*> FCells;
    std::vector<TSuperXalObject*> FUnits;
    std::vector<TPathControlerCaseModificator*> FMods;
    TXalClassRef FOldClass = nullptr;
};
}  // namespace

TEST_F(PathControlerCaseTest, TopologiesAndEvaluatorsOfTheProgram) {
    const char* names[] = {"Plaine", "Mer", "PenteForte", "PenteFaible", "AscenseurDirect", "AscenseurEchelle",
                           "Plancher", "PlainePetiteCase", "MerPetiteCase", "PenteFortePetiteCase",
                           "PenteFaiblePetiteCase", "PlancherPetiteCase"};
    for (int i = 0; i < 12; ++i) {
        TPathControlerCaseTopology* t = FindPathCaseTopology(names[i]);
        ASSERT_TRUE(t) << names[i];
        EXPECT_EQ(t->GetBitNumber(), i);
        EXPECT_EQ(t->GetBitMask(), 1u << i);
    }
    EXPECT_EQ(FindPathCaseTopology("Mer")->PathControlerCaseTopologyPetiteCase, FindPathCaseTopology("MerPetiteCase"));
    EXPECT_EQ(FindPathCaseTopology("Plancher")->PathControlerCaseTopologyPetiteCase, nullptr);
    EnsurePathCaseTypes();  // a second time makes nothing
    EXPECT_EQ(WorldContext().Path.Topologies.size(), 12u);
    EXPECT_EQ(WorldContext().Path.Evaluators.size(), 4u);

    // The costs each mover pays, by topology; -1 is a refusal.
    struct {
        const char* topology;
        float soldat, echelle, vehicule;
    } table[] = {
        {"Plaine", 1, 1, 1},
        {"Mer", -1, -1, -1},
        {"PenteForte", -1, -1, -1},
        {"PenteFaible", 2, 2, 2},
        {"AscenseurDirect", 0.1f, 0.1f, 0.1f},
        {"AscenseurEchelle", -1, 2, -1},
        {"Plancher", 1, 1, 1},
        {"PlainePetiteCase", 1, 1, -1},
        {"PenteFaiblePetiteCase", 2, 2, -1},
        {"MerPetiteCase", -1, -1, -1},
    };
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    TPathControlerCaseEvaluator* echelle = FindPathCaseEvaluator("SoldatEchelle");
    TPathControlerCaseEvaluator* vehicule = FindPathCaseEvaluator("Vehicule");
    TPathControlerCaseEvaluator* aerien = FindPathCaseEvaluator("Aerien");
    EXPECT_TRUE(soldat->AllowsDiagonal() && echelle->AllowsDiagonal());
    EXPECT_FALSE(vehicule->AllowsDiagonal() || aerien->AllowsDiagonal());
    for (const auto& row : table) {
        TPathControlerCase* c = Cell(row.topology);
        EXPECT_FLOAT_EQ(soldat->GetCaseCost(c, nullptr), row.soldat) << row.topology;
        EXPECT_EQ(soldat->IsCasePassable(c, nullptr), row.soldat >= 0) << row.topology;
        EXPECT_FLOAT_EQ(echelle->GetCaseCost(c, nullptr), row.echelle) << row.topology;
        EXPECT_FLOAT_EQ(vehicule->GetCaseCost(c, nullptr), row.vehicule) << row.topology;
        // The flyer is switched off: everything at cost 0, sea included.
        EXPECT_TRUE(aerien->IsCasePassable(c, nullptr));
        EXPECT_EQ(aerien->GetCaseCost(c, nullptr), 0);
    }
}

TEST_F(PathControlerCaseTest, OccupationSumsForTheUnitThatAsks) {
    TPathCaseTestUnit* standing = Unit(true, 1.0f, 0);   // still for over a second
    TPathCaseTestUnit* walking = Unit(true, 0.4f, 0);    // visible and walking
    TPathCaseTestUnit* building = Unit(false, 1.0f, 0);  // no way-path handler
    TPathCaseTestUnit* friendly = Unit(true, 1.0f, 0);
    TPathCaseTestUnit* enemy = Unit(true, 1.0f, 1);

    TPathControlerCase* c = Cell("Plaine");
    Mark(c, 10, 3, standing);
    TPathControlerCaseOccupation* occ = c->GetOccupation();
    ASSERT_TRUE(occ);
    EXPECT_EQ(occ->GetOccupationLevel(friendly), 10);
    EXPECT_EQ(occ->GetOccupationLevel(enemy), 5);
    EXPECT_EQ(occ->GetOccupationLevel(nullptr), 10);
    EXPECT_EQ(occ->GetOccupationLevel(standing), 0);  // its own mark
    EXPECT_FLOAT_EQ(occ->GetOccupationCost(enemy), 1.5f);
    EXPECT_EQ(occ->GetOccupationByOthers(standing), 0);
    EXPECT_EQ(occ->GetOccupationByOthers(friendly), 10);
    EXPECT_TRUE(occ->IsFreeFor(friendly));
    EXPECT_TRUE(occ->HoldsAtMostOneMover(nullptr));

    TPathControlerCase* w = Cell("Plaine");
    Mark(w, 10, 1, walking);
    EXPECT_EQ(w->GetOccupation()->GetOccupationLevel(friendly), 4);
    EXPECT_EQ(w->GetOccupation()->GetOccupationLevel(enemy), 2);
    // Ties go to even: 5 × 0.5 counts 2.
    TPathControlerCase* t = Cell("Plaine");
    Mark(t, 5, 1, standing);
    EXPECT_EQ(t->GetOccupation()->GetOccupationLevel(enemy), 2);

    // A static owner and a mark of level 11 or more always count in full.
    TPathControlerCase* s = Cell("Plaine");
    Mark(s, 10, 2, building);
    Mark(s, 11, 2, walking);
    Mark(s, 7, 2, nullptr);
    EXPECT_EQ(s->GetOccupation()->GetOccupationLevel(enemy), 28);
    EXPECT_EQ(s->GetOccupation()->GetOccupationLevel(walking), 17);
    EXPECT_EQ(s->GetOccupation()->GetOccupationByOthers(walking), 17);
    EXPECT_EQ(s->GetOccupation()->GetOccupationByOthers(building), 28);  // a static unit counts its own
    EXPECT_FALSE(s->GetOccupation()->IsFreeFor(enemy));
    EXPECT_FALSE(s->GetOccupation()->HoldsAtMostOneMover(nullptr));
}

TEST_F(PathControlerCaseTest, EvaluatorsAgainstOccupiedCells) {
    TPathCaseTestUnit* other = Unit(false, 1.0f, 0);
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    TPathControlerCaseEvaluator* vehicule = FindPathCaseEvaluator("Vehicule");
    TPathControlerCaseEvaluator* aerien = FindPathCaseEvaluator("Aerien");
    TPathControlerCase* c = Cell("Plaine");
    TPathControlerCaseModificator* m = Mark(c, 99, 4, other);
    // A world-sized cell refuses only from level 100; below, the occupation's cost is added.
    EXPECT_TRUE(soldat->IsCasePassable(c, nullptr));
    EXPECT_FLOAT_EQ(soldat->GetCaseCost(c, nullptr), 5);
    EXPECT_TRUE(soldat->IsCaseOccupied(c, nullptr));
    EXPECT_FALSE(vehicule->IsCasePassable(c, nullptr));
    TPathControlerCaseModificator* full = Mark(c, 1, 0, other);
    EXPECT_FALSE(soldat->IsCasePassable(c, nullptr));
    EXPECT_TRUE(aerien->IsCasePassable(c, nullptr));
    EXPECT_FALSE(aerien->IsCaseOccupied(c, nullptr));

    // A refused topology stays refused at -1 whatever lies on it.
    TPathControlerCase* sea = Cell("Mer");
    Mark(sea, 500, 9, other);
    EXPECT_FLOAT_EQ(soldat->GetCaseCost(sea, nullptr), -1);
    EXPECT_FALSE(soldat->IsCaseOccupied(sea, nullptr));

    // Removing the last mark frees the occupation; the next mark makes a new one.
    EXPECT_EQ(TPathControlerCase::RemoveModificator(c, m), 1);
    EXPECT_TRUE(c->GetOccupation());
    EXPECT_EQ(TPathControlerCase::RemoveModificator(c, full), 0);
    EXPECT_EQ(c->GetOccupation(), nullptr);
    EXPECT_EQ(m->Cell, nullptr);
    EXPECT_FALSE(soldat->IsCaseOccupied(c, nullptr));
    Mark(c, 10, 0, other);
    ASSERT_TRUE(c->GetOccupation());
    EXPECT_TRUE(dynamic_cast<TPathControlerCaseOccupationKardun*>(c->GetOccupation()));
}

TEST_F(PathControlerCaseTest, DestroyedCellTellsItsOccupantsLastFirst) {
    auto* listener = XalNew<TPathCaseTestListener>();
    TPathControlerCase* c = Cell("Plaine");
    TPathControlerCaseModificator* a = Mark(c, 10, 0, nullptr, listener);
    TPathControlerCaseModificator* b = Mark(c, 10, 0, nullptr, listener);
    Mark(c, 10, 0, nullptr);  // no listener: nobody to tell
    c->Kill();
    EXPECT_EQ(listener->Told, (std::vector<TPathControlerCaseModificator*>{b, a}));
    EXPECT_EQ(a->Cell, nullptr);
    EXPECT_EQ(c->GetOccupation(), nullptr);
    XalFree(listener);
}

TEST_F(PathControlerCaseTest, NeighbourLinksAndTheCompactList) {
    TPathControlerCasePlancher* a = Cell("Plaine");
    TPathControlerCasePlancher* b = Cell("Plaine");
    TPathControlerCasePlancher* c = Cell("Plaine");
    EXPECT_EQ(a->GetNbVoisins(nullptr), 0);
    a->AddVoisin(b);
    a->AddVoisin(c);
    b->AddVoisin(a);
    c->AddVoisin(a);
    EXPECT_EQ(a->GetNbVoisins(nullptr), 2);
    EXPECT_EQ(a->GetVoisin(1, nullptr), c);
    EXPECT_EQ(a->GetVoisin(2, nullptr), nullptr);
    // A destroyed cell leaves its neighbours' lists, which go when emptied.
    a->Kill();
    EXPECT_EQ(b->GetNbVoisins(nullptr), 0);
    EXPECT_EQ(b->Voisins, nullptr);

    auto* list = XalNew<TNewList_LowMemory>();
    TSuperXalObject* items[3] = {a, b, c};
    for (TSuperXalObject* o : items) list->Add(o);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Remove(b), 1);
    EXPECT_EQ(list->Remove(b), -1);
    EXPECT_EQ(list->GetItem(1), c);
    list->Delete(0);
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(list->GetItem(0), c);  // one item: held in the pointer itself
    EXPECT_EQ(list->GetItem(1), nullptr);
    list->Delete(0);
    EXPECT_EQ(list->Count(), 0);
    XalFree(list);
}

// The cells' index grows in steps as cells are made: what it keeps beside each number (the
// centre a search noted, the incarnation) must come through every step, and a number given back
// must come again with a new incarnation, so that a search's record of the dead cell is not
// taken for the new one's.
TEST(PathCellIndex, SpotsAndIncarnationsSurviveGrowthAndNumbersComeBackOldestFirst) {
    TPathCellIndex index;
    std::vector<TPathControlerCase*> cells(5000);
    // Only the pointers are kept: addresses of the vector's own slots stand for cells.
    auto cellOf = [&cells](uint32_t i) { return reinterpret_cast<TPathControlerCase*>(&cells[i]); };
    for (uint32_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(index.Acquire(cellOf(i)), i);
        index.SpotAt(i).X = float(i);
    }
    index.Release(7);
    index.Release(3);
    EXPECT_EQ(index.CellAt(7), nullptr);
    EXPECT_EQ(index.IncarnationAt(7), 1u);
    EXPECT_EQ(index.IncarnationAt(8), 0u);
    EXPECT_EQ(index.Acquire(cellOf(2000)), 7u);
    EXPECT_EQ(index.Acquire(cellOf(2001)), 3u);
    EXPECT_EQ(index.CellAt(3), cellOf(2001));
    // Past the room reserved, growing by steps.
    index.Reserve(2500);
    for (uint32_t i = 2002; i < 5000; ++i) ASSERT_EQ(index.Acquire(cellOf(i)), i - 2);
    EXPECT_EQ(index.Size(), 4998u);
    for (uint32_t i : {0u, 1023u, 1024u, 1500u, 1999u}) EXPECT_EQ(index.SpotAt(i).X, float(i)) << i;
    EXPECT_EQ(index.IncarnationAt(7), 1u);
    EXPECT_EQ(index.IncarnationAt(3), 1u);
    EXPECT_EQ(index.SpotAt(4997).X, 0.0f);
    EXPECT_EQ(index.IncarnationAt(4997), 0u);
}
