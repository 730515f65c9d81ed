// Buildings that carry a platform: the looks that build the platform and its lifts from data,
// and the platform's case aspect on which decals are recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effects/EffectsClasses.h"
#include "effects/lifts/PassageForAscenseur.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/MemASE.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/lifts/GraphicCaracAscenseur.h"
#include "render/world/plates/PlancherRectangleLook.h"
#include "tests/world/grid/FlatWorld.h"
#include "tests/world/grid/GridFixture.h"
#include "world/WorldClasses.h"
#include "world/WorldContext.h"
#include "world/entries/EntreeDescriptor.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/PlancherDescriptor.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/floors/PlancherRectangle.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/mobiles/MobilePosition.h"
#include "world/path/PathCaseTypes.h"
#include "world/units/Camp.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {

// An entry at one point of the building's frame, whatever its helper's name.
class TAscenseurTestEntree : public TEntreeDescriptorPonctuelle {
    // The declaration made by this macro is completed by XAL_IMPLEMENT_CLASS further down, which
    // stands outside the unnamed namespace.
    XAL_CLASS(TAscenseurTestEntree, TEntreeDescriptorPonctuelle)
public:
    bool GetASEMatrix(const std::string& name, TD3DMatrix& out) override {
        (void)name;
        // Builds an identity matrix with the point in row 3, the row that holds the translation in
        // these matrices. Returning true for any name means that no mesh is needed for an entry to
        // be found.
        out = TD3DMatrix{};
        for (int i = 0; i < 4; ++i) out.m[i][i] = 1;
        out.m[3][0] = Local.x;
        out.m[3][1] = Local.y;
        out.m[3][2] = Local.z;
        return true;
    }
    TD3DVector Local{};
};

TAscenseurTestEntree* EntreeAt(float x, float y, float z) {
    auto* e = XalNew<TAscenseurTestEntree>();
    // The name is only a filler, since GetASEMatrix ignores it; the point comes from Local.
    e->ASEPoint = "Helper";
    e->Local = {x, y, z};
    return e;
}

// Positions at the world point, the rest of the vertex zero.
class TPositionMaker : public IIStickerVertexMaker {
public:
    void MakeVertex(const TD3DVector& p, void* vertex) override {
        // The whole vertex is cleared first because its size depends on Type; the 12 bytes then
        // copied are the three floats of the position, which sits at the start of the vertex.
        std::memset(vertex, 0, size_t(Type->GetVertexSize()));
        std::memcpy(vertex, &p, 12);
    }
    TXalTypeVertex* GetMadeTypeVertex() override { return Type; }
    // Left public so that a test can switch the vertex kind between two recordings and see how the
    // recorder reacts.
    TXalTypeVertex* Type = TypeVertex(TVertexTypeKind::Small_L_Vertex);
};

// An 8 × 8 flat world at altitude 600 with its path cells; every library's classes registered.
class GraphicCaracAscenseurTest : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterClassesUpToRenderWorld();
            registered = true;
        }
        XalGCModes() = TXalGCModes{};
        // The order matters: the collector's singletons come first, then vertex types and path
        // case types, and the flat world last, since it is built with its path cells.
        CreateXalGCSingletons();
        CreateVertexClassesAndTypes();
        EnsurePathCaseTypes();
        FFlags = XalNew<TCFFlags>();
        FWorld = CreateFlatTestWorld(FMap);
    }
    void TearDown() override {
        // Units are killed and collected while the world still exists, then the world is freed and
        // collected in turn. The vertex types and the collector itself go only after both passes.
        KillMapUnits();
        Collect();
        XalFree(FWorld);
        Collect();
        ReleaseVertexClassesAndTypes();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        XalFree(FMap);
        XalFree(FFlags);
        // The global source of helper points reads FMesh, so it is detached before the mesh is
        // freed.
        WorldImports().PlancherHelperPoints = nullptr;
        XalFree(FMesh);
        GridFixture::TearDown();
    }
    static void Collect() {
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
    // Returns the texts shown since the last call and clears them, so each check sees its own
    // messages only.
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const auto& d : FDialogs.Headless.Shown()) texts.push_back(d.Text);
        FDialogs.Headless.ClearShown();
        return texts;
    }
    // The roof's corners as the building's mesh gives them: two cases by one, 290 high.
    void RoofHelpers() {
        // The corners span 1360 by 680, which makes two cases of 680 along x and one along y.
        FMesh = ParseASEText(
            "*3DSMAX_ASCIIEXPORT 200\n"
            "*HELPEROBJECT {\n *NODE_NAME \"Coin1\"\n *HELPER_CLASS \"Dummy\"\n *NODE_TM {\n  *NODE_NAME \"Coin1\"\n"
            "  *TM_POS -680.0 -340.0 290.0\n }\n}\n"
            "*HELPEROBJECT {\n *NODE_NAME \"Coin2\"\n *HELPER_CLASS \"Dummy\"\n *NODE_TM {\n  *NODE_NAME \"Coin2\"\n"
            "  *TM_POS 680.0 340.0 290.0\n }\n}\n");
        ASSERT_NE(FMesh, nullptr);
        FPoints = std::make_unique<TPlancherHelperPointsASE>(FMesh);
        // FindPlancherHelperPoint style lookups go through this global, so the roof's corners must
        // be installed before a tower is built.
        WorldImports().PlancherHelperPoints = FPoints.get();
    }
    // A tower whose lift climbs from 900 west of its centre to 500 west on the roof; the second
    // lift, when given, on the east side.
    TGraphicCaracAscenseurAndPlancher* Tower(bool twoLifts, float secondEntryX) {
        // Held as the base type so that both kinds of tower share the settings below; the double
        // one only adds its second lift's fields first.
        TGraphicCaracAscenseurAndPlancher* look = nullptr;
        if (twoLifts) {
            auto* d = XalNew<TGraphicCaracDoubleAscenseurAndPlancher>();
            d->Entree2 = EntreeAt(secondEntryX, 0, 0);
            d->Sortie2 = EntreeAt(500, 0, 300);
            d->IntervalleEnSecondes2 = 3;
            d->PassageDescriptor2 = XalNew<TPassageDescriptorForAscenseur>();
            look = d;
        } else {
            look = XalNew<TGraphicCaracAscenseurAndPlancher>();
        }
        auto* roof = XalNew<TPlancherDescriptorRectangle>();
        roof->NomPlancher = "Terrasse";
        // These names must match the NODE_NAME entries in the text parsed by RoofHelpers, or the
        // roof has no corners.
        roof->ASEPointDiagonal1 = "Coin1";
        roof->ASEPointDiagonal2 = "Coin2";
        look->PlancherDescriptor = roof;
        look->Entree = EntreeAt(-900, 0, 0);
        // The exit's height of 300 is the roof's level: corners at 290 plus the 10 that the floor
        // is raised by.
        look->Sortie = EntreeAt(-500, 0, 300);
        look->IntervalleEnSecondes = 2;
        look->PassageDescriptor = XalNew<TPassageDescriptorForAscenseur>();
        return look;
    }
    TUnitBaliseMinimal3D* Building(const TD3DVector& at) {
        auto* b = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D>(at, nullptr, {1, 0, 0});
        // The building stands on the world floor, which is the floor its lifts are expected to
        // have at their lower end.
        b->GetMobilePosition()->SetPlancher(WorldContext().WorldFloor);
        // The lifts derive their identifiers from this one: player 3 and unit 40 give the keys
        // 3.40.1 and 3.40.2.
        auto* id = XalNew<TUnitID>();
        id->PlayerID = 3;
        id->UnitIndex = 40;
        b->SetUnitID(id);
        return b;
    }
    // Copies the global list into a vector, so a test can count and index the lifts without
    // holding the list's own cursor. The cast relies on the list holding nothing but lifts.
    static std::vector<TAscenseur*> Lifts() {
        std::vector<TAscenseur*> out;
        TFormationList* all = GetAscenseurList();
        for (all->First(); !all->IsDone(); all->Next()) out.push_back(static_cast<TAscenseur*>(all->GetCurrent()));
        return out;
    }
    TMapInfo* FMap = nullptr;
    TGameWorld* FWorld = nullptr;
    TCFFlags* FFlags = nullptr;
    TMemASE* FMesh = nullptr;
    std::unique_ptr<TPlancherHelperPointsASE> FPoints;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TAscenseurTestEntree)

TEST_F(GraphicCaracAscenseurTest, LoadChecksNameWhatIsMissingAndTheDemoTowerLoadsClean) {
    struct Check {
        const char* Text;
        std::vector<std::string> Messages;
    };
    // The messages end with the class of the object loaded, so the checks made for a single tower
    // carry the double tower's name when they run for one.
    const std::string one = " dans TGraphicCaracAscenseurAndPlancher";
    const std::string two = " dans TGraphicCaracDoubleAscenseurAndPlancher";
    for (const Check& c :
         {Check{"object A : TGraphicCaracAscenseurAndPlancher end",
                {"Il faut definir PassageDescriptor" + one, "Il faut definir Entree" + one,
                 "Il faut definir Sortie" + one}},
          Check{"object A : TGraphicCaracAscenseurAndPlancher\n"
                "  Entree = object : TEntreeDescriptorPonctuelle ASEPoint = 'E' end\n"
                "  Sortie = object : TEntreeDescriptorPonctuelle ASEPoint = 'S' end\nend",
                {"Il faut definir PassageDescriptor" + one}},
          Check{"object D : TGraphicCaracDoubleAscenseurAndPlancher end",
                {"Il faut definir PassageDescriptor" + two, "Il faut definir Entree" + two,
                 "Il faut definir Sortie" + two, "Il faut definir PassageDescriptor2" + two,
                 "Il faut definir Entree2" + two, "Il faut definir Sortie2" + two}}}) {
        FDialogs.Headless.ClearShown();
        TSuperXalObject* o = Load(c.Text);
        ASSERT_NE(o, nullptr) << c.Text;
        // The vectors are compared whole, so order counts as well: passage, entry, exit, and then
        // the same three for the second lift.
        EXPECT_EQ(Messages(), c.Messages) << c.Text;
        XalFree(o);
    }

    const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::string bytes;
    const std::string file = "/data/Kardun/Data/Cartes/MapDuel/BatimentsLooks.qdl";
    ASSERT_TRUE(platform::ReadWholeFile(std::string(src) + file, bytes));
    // The demo file is written into the test's data under the path that the loader is given next,
    // spelled there with backslashes.
    Write("Data/Cartes/MapDuel/BatimentsLooks.qdl", bytes);
    TQDLDatabase_Load::Global()->LoadFileInNamespace("BatimentsLooks", "Data\\Cartes\\MapDuel\\BatimentsLooks.qdl");
    // An empty list here means that none of the load checks exercised above fired for the demo
    // data.
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    auto* tower = dynamic_cast<TGraphicCaracAscenseurAndPlancher*>(FDb->FindObject("BatimentsLooks/AscenseurTour"));
    ASSERT_NE(tower, nullptr);
    EXPECT_NE(dynamic_cast<TPassageDescriptorForAscenseur*>(tower->PassageDescriptor), nullptr);
    EXPECT_TRUE(tower->PassageDescriptor->EffetMontee && tower->PassageDescriptor->EffetDescente);
    ASSERT_NE(tower->PlancherDescriptor, nullptr);
    EXPECT_EQ(tower->PlancherDescriptor->NomPlancher, "Terrasse");
    EXPECT_NE(dynamic_cast<TEntreeDescriptorPonctuelle*>(tower->Entree), nullptr);
    EXPECT_FLOAT_EQ(tower->IntervalleEnSecondes, 2);
    FDb->KillNamespace("BatimentsLooks");
}

// Placed, the tower builds its roof on a son of its mobile and a lift from the ground to it: the
// lift carries the tower's identifier with its number, its data, and a passage that knows it. A
// second lift whose entry lies off the ground is not made; the roof is the tower's either way.
TEST_F(GraphicCaracAscenseurTest, APlacedTowerBuildsItsRoofAndItsLifts) {
    RoofHelpers();
    struct TCase {
        bool TwoLifts;
        float SecondEntryX;
        size_t Lifts;
    };
    // The second entry at 900 lands at world x 2900, on the ground, and gives two lifts. At 4000
    // it lands at x 6000, off the ground, so only the first lift is made.
    for (const TCase& c : {TCase{false, 0, 1}, TCase{true, 900, 2}, TCase{true, 4000, 1}}) {
        SCOPED_TRACE(testing::Message() << c.TwoLifts << " " << c.SecondEntryX);
        TGraphicCaracAscenseurAndPlancher* look = Tower(c.TwoLifts, c.SecondEntryX);
        TUnitBaliseMinimal3D* tower = Building({2000, 2000, 600});
        // The son is built directly from the look on the unit's mobile position, and it keeps a
        // pointer to the look, which therefore has to outlive it.
        auto* son = dynamic_cast<TMobileSonAscenseurAndPlancher*>(look->BuildOnMobile(tower->GetMobilePosition()));
        ASSERT_NE(son, nullptr);
        EXPECT_EQ(son->Carac, look);
        auto* roof = dynamic_cast<TPlancherRectangle*>(son->FindPlancher("Terrasse"));
        ASSERT_NE(roof, nullptr);
        // The unit finds the floor through its sons, and the name is matched without regard to
        // case.
        EXPECT_EQ(tower->FindPlancher("terrasse"), roof);
        EXPECT_EQ(roof->Porteur, tower);
        EXPECT_EQ(roof->GetNbCaseX(), 2);
        // The tower's altitude of 600, the corners' 290 and a further 10 give 900, level with the
        // lift's exit at 600 + 300.
        EXPECT_FLOAT_EQ(roof->Altitude, 600 + 290 + 10);

        std::vector<TAscenseur*> lifts = Lifts();
        ASSERT_EQ(lifts.size(), c.Lifts);
        std::map<std::string, TAscenseur*> byKey;
        // Keyed by identifier, so the checks do not depend on the order in which lifts entered the
        // list. A lift without an identifier falls under the empty key, and the lookup of 3.40.1
        // then fails.
        for (TAscenseur* l : lifts) byKey[l->GetUnitID() ? l->GetUnitID()->GetKeyText() : ""] = l;
        TAscenseur* first = byKey["3.40.1"];
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetPlancherBas(), WorldContext().WorldFloor);
        EXPECT_EQ(first->GetPlancherHaut(), roof);
        EXPECT_FLOAT_EQ(first->IntervalleEnSecondes, 2);
        // The lift shares the look's entry and exit objects by pointer instead of holding copies.
        EXPECT_EQ(first->Entree, look->Entree);
        EXPECT_EQ(first->Sortie, look->Sortie);
        ASSERT_EQ(first->GetNbConnecteurs(), 1);
        // The offsets -900 and -500 from the tower at 2000 give the bottom and top points 1100 and
        // 1500.
        EXPECT_FLOAT_EQ(first->GetConnecteur(0)->GetBottomPoint().x, 1100);
        EXPECT_FLOAT_EQ(first->GetConnecteur(0)->GetTopPoint().x, 1500);
        // The roof runs from x 1320 to 2680, so its first case covers 1320 to 2000 and contains
        // the exit at 1500.
        EXPECT_EQ(first->GetConnecteur(0)->GetTopCase(), roof->GetCase(0, 0));
        auto* passage = dynamic_cast<TPassageForAscenseur*>(first->GetPassageObject());
        ASSERT_NE(passage, nullptr);
        // The lift stores the passage as an interface, so the same upcast is made here before
        // comparing; the interface part of an object may lie at another address than the object.
        EXPECT_EQ(first->Passage, static_cast<IIAscenseurPassage*>(passage));
        EXPECT_EQ(passage->GetAscenseur(), first);
        EXPECT_EQ(passage->Unit, tower);
        if (c.Lifts == 2) {
            TAscenseur* second = byKey["3.40.2"];
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->GetPlancherHaut(), roof);
            EXPECT_FLOAT_EQ(second->IntervalleEnSecondes, 3);
        }
        // Killing the tower's son takes the roof and, with it, the lifts.
        tower->Kill();
        Collect();
        EXPECT_EQ(GetAscenseurList()->Count(), 0);
        XalFree(look);
    }
}

// A moved tower builds everything again: the unit finds its new roof by name, the old one gone.
TEST_F(GraphicCaracAscenseurTest, AMovedTowerRebuildsItsRoofAndLift) {
    RoofHelpers();
    TGraphicCaracAscenseurAndPlancher* look = Tower(false, 0);
    TUnitBaliseMinimal3D* tower = Building({2000, 2000, 600});
    TMobileSonForGraphicCarac* son = look->BuildOnMobile(tower->GetMobilePosition());
    ASSERT_NE(son, nullptr);
    // The son was built by hand here, so it is also marked as built by hand before the move that
    // has to rebuild it.
    son->MarkBuilt();
    TPlancher* before = tower->FindPlancher("Terrasse");
    ASSERT_NE(before, nullptr);
    tower->SetPosition({2680, 2000, 600});
    // The test has not called Collect since the move, so the old floor may be fully dead or still
    // on its way out; either state is accepted.
    EXPECT_TRUE(before->IsXalDead() || before->IsBeingKilled());
    TPlancher* after = tower->FindPlancher("Terrasse");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    std::vector<TAscenseur*> lifts = Lifts();
    ASSERT_EQ(lifts.size(), 1u);
    EXPECT_EQ(lifts[0]->GetPlancherHaut(), after);
    // The new connector follows the tower: 2680 - 900 = 1780.
    EXPECT_FLOAT_EQ(lifts[0]->GetConnecteur(0)->GetBottomPoint().x, 1780);
    tower->Kill();
    Collect();
    XalFree(look);
}

// A rectangle floor offers one case, its quad; a decal records the quad through its vertex maker,
// moved by a matrix when one is given, and records again once the floor's rectangle changes.
TEST_F(GraphicCaracAscenseurTest, ARectangleFloorsAspectOffersItsQuadToDecals) {
    TD3DMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    m.m[3][0] = 2000;
    m.m[3][1] = 1000;
    // The corners are given in the floor's own frame and the matrix moves them by (2000, 1000), so
    // the floor covers x 1320 to 2680 and y 660 to 1340 in the world.
    TPlancherRectangle* floor = TPlancherRectangle::CreateRectangle({-680, -340, 290}, 0, m, {680, 340, 290});
    auto* aspect = dynamic_cast<TPlancher_GraphicCaseAspect_Rectangle*>(floor->GetGraphicCaseAspect());
    ASSERT_NE(aspect, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(aspect->GetWorldCorner(i).x, floor->GetCorner(i).x) << i;
        EXPECT_FLOAT_EQ(aspect->GetWorldCorner(i).y, floor->GetCorner(i).y) << i;
    }
    EXPECT_FLOAT_EQ(aspect->GetBoxMin().x, 1320);
    EXPECT_FLOAT_EQ(aspect->GetBoxMax().y, 1340);
    const TVertexAndIndexBuffer* quad = aspect->GetQuad();
    ASSERT_NE(quad, nullptr);
    ASSERT_EQ(quad->NbVertexUsed, 4);
    ASSERT_EQ(quad->NbIndexUsed, 6);
    // Two triangles, 0-1-3 and 0-3-2, share the diagonal from corner 0 to corner 3.
    EXPECT_EQ(std::vector<uint16_t>(quad->GetIndices(), quad->GetIndices() + 6),
              (std::vector<uint16_t>{0, 1, 3, 0, 3, 2}));

    // Cases over a world rectangle: the one case when it meets the floor, else the range kept.
    int32_t i0 = -1, j0 = -1, i1 = -2, j1 = -2;
    aspect->GetCaseRange(i0, j0, 0, 0, 1000, 1400, i1, j1);
    EXPECT_EQ(std::vector<int32_t>({i0, j0, i1, j1}), std::vector<int32_t>({0, 0, 0, 0}));
    i0 = j0 = -1, i1 = j1 = -2;
    // Limits of 500 stop short of the floor on both axes, as it begins at x 1320 and y 660, so the
    // caller's values must come back unchanged.
    aspect->GetCaseRange(i0, j0, 0, 0, 500, 500, i1, j1);
    EXPECT_EQ(std::vector<int32_t>({i0, j0, i1, j1}), std::vector<int32_t>({-1, -1, -2, -2}));

    TGraphicCaseRecorderForSticker* recorder = aspect->CreateCaseRecorder();
    auto* r = dynamic_cast<TGraphicCaseRecorderForSticker_Rectangle*>(recorder);
    ASSERT_NE(r, nullptr);
    // A new recorder holds nothing, so it counts as outdated until its first recording.
    EXPECT_TRUE(r->IsOutdated());
    TPositionMaker maker;
    r->RecordCaseUnclipped(&maker);
    EXPECT_FALSE(r->IsOutdated());
    ASSERT_NE(r->GetCopy(), nullptr);
    ASSERT_EQ(r->GetCopy()->NbVertexUsed, 4);
    EXPECT_EQ(r->GetCopy()->NbIndexUsed, 6);
    // Corner 2 lies on the far x side: 2000 + 680.
    EXPECT_FLOAT_EQ(r->GetCopy()->GetPosition(2).x, 2680);
    TD3DVector lo, hi;
    r->GetBoundingBox(lo, hi);
    // The box is that of the recorded quad: 1000 - 340 = 660 for the lowest y.
    EXPECT_FLOAT_EQ(lo.y, 660);
    EXPECT_FLOAT_EQ(hi.x, 2680);
    // Moved by a matrix.
    TD3DMatrix shift{};
    for (int i = 0; i < 4; ++i) shift.m[i][i] = 1;
    shift.m[3][0] = 100;
    // Recording again replaces the former copy; the matrix is applied to world positions, so 2680
    // becomes 2780.
    r->Record(&maker, &shift);
    EXPECT_FLOAT_EQ(r->GetCopy()->GetPosition(2).x, 2780);
    // The rectangle changes: the decal must record again.
    aspect->SetRectangle(m, {-340, -340, 290}, {340, 340, 290});
    // The test tells the recorder nothing: the change made on the aspect alone is enough for it to
    // report itself as outdated.
    EXPECT_TRUE(r->IsOutdated());
    // A maker of another vertex kind: nothing recorded, nothing drawn.
    maker.Type = TypeVertex(TVertexTypeKind::L_Vertex);
    r->RecordCaseUnclipped(&maker);
    // The copy from the earlier recording must not survive either, otherwise the old quad would
    // still be drawn.
    EXPECT_EQ(r->GetCopy(), nullptr);
    // The recorder was created from the floor's aspect, so it is freed before the floor is killed.
    XalFree(recorder);
    floor->Kill();
    Collect();
}
