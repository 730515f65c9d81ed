// The occupation looks of unit types: their load checks, and what they build on a unit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/memory/XalGC.h"
#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "render/core/RenderCoreClasses.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/models/XalRessourceXFile.h"
#include "render/world/occupation/GraphicCaracOccupation.h"
#include "tests/world/grid/FlatWorld.h"
#include "world/entries/EntreeDescriptor.h"
#include "world/floors/PlancherDescriptor.h"
#include "tests/world/grid/GridFixture.h"
#include "world/WorldContext.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/mobiles/MobilePositionGW.h"
#include "world/occupation/MobileSonOccupeCaseAuSol.h"
#include "world/occupation/ServiceGridOccupationPlancher.h"
#include "world/path/PathCaseTypes.h"
#include "world/units/UnitBalise.h"

namespace {

// Supplies the matrix that the occupation code needs to turn a foot given in the unit's own axes
// into world positions.
class TOccupationCaracPositionProbe : public TMobilePositionGW {
    XAL_CLASS(TOccupationCaracPositionProbe, TMobilePositionGW)
public:
    // The heading's rotation about Z with the position as translation.
    void ComputeMatrix(TD3DMatrix& out) override {
        // The heading is flattened to the ground and brought to length one: (3, 4) becomes (0.6,
        // 0.8). A zero heading falls back to the X axis, which avoids a division by zero.
        TD3DVector d{FOrientation.x, FOrientation.y, 0};
        const float len = VecLengthXY(d);
        d = len > 0 ? TD3DVector{d.x / len, d.y / len, 0} : kVecX;
        out = MatrixFromDirectionXY(d);
        out.m[3][0] = FPos.x;
        out.m[3][1] = FPos.y;
        out.m[3][2] = FPos.z;
        // Marks the stored matrix as current; the one who computes it has to set this.
        FMatrixUpToDate = true;
    }
};

class TOccupationCaracUnitProbe : public TunitBalise {
    XAL_CLASS(TOccupationCaracUnitProbe, TunitBalise)
public:
    // Makes units of this class get the position above, whatever way they are created.
    TMobilePosition* CreateMobilePosition(const TD3DVector& point) override {
        return TMobilePosition::CreateAt<TOccupationCaracPositionProbe>(this, point);
    }
};

// An 8 × 8 flat world at altitude 600 with its path cells; the render classes registered.
class GraphicCaracOccupationTest : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterRenderCoreClasses();
            RegisterRenderSceneClasses();
            RegisterRenderWorldClasses();
            registered = true;
        }
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        EnsurePathCaseTypes();
        FFlags = XalNew<TCFFlags>();
        // The class is a process-wide setting: it is saved here, put in force before the world is
        // built, and restored in TearDown for the tests that follow.
        FOldClass = WorldContext().Path.OccupationClass;
        WorldContext().Path.OccupationClass = TPathControlerCaseOccupationKardun::StaticClass();
        FWorld = CreateFlatTestWorld(FMap);
    }
    // Takes things down in order of dependence: units before the world they stand on, and both
    // collected while the collector's singletons still exist. The map outlives the world that was
    // created from it.
    void TearDown() override {
        KillMapUnits();
        Collect();
        XalFree(FWorld);
        Collect();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
        FDb->KillNamespace("OccupationSol");  // the characteristics a test loaded, once nothing built from them lives
        XalFree(FMap);
        XalFree(FFlags);
        WorldContext().Path.OccupationClass = FOldClass;
        GridFixture::TearDown();
    }
    static void Collect() {
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
    TPathControlerCase* Cell(int x, int y) { return WorldContext().WorldFloor->GetCaseChecked(x, y); }
    // A null cell or one without an occupation counts as zero. A test that has asserted a count of
    // one may therefore follow GetOccupation without another check.
    static int MarkCount(TPathControlerCase* c) {
        return c && c->GetOccupation() ? c->GetOccupation()->Modificators()->Count() : 0;
    }
    TunitBalise* UnitAt(const TD3DVector& p, const TD3DVector& heading = {1, 0, 0}) {
        auto* u = TunitBalise::CreateInCamp<TOccupationCaracUnitProbe>(p, nullptr);
        // The marks are filed in the cells of a floor, so the unit is put on the world's floor
        // before anything is built on it.
        u->GetMobilePosition()->SetPlancher(WorldContext().WorldFloor);
        u->SetOrientation(heading);
        return u;
    }
    // Reading empties the list, so the next call returns just what was shown since.
    std::vector<std::string> Messages() {
        std::vector<std::string> texts;
        for (const auto& d : FDialogs.Headless.Shown()) texts.push_back(d.Text);
        FDialogs.Headless.ClearShown();
        return texts;
    }
    TMapInfo* FMap = nullptr;
    TGameWorld* FWorld = nullptr;
    TCFFlags* FFlags = nullptr;
    TXalClassRef FOldClass = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TOccupationCaracPositionProbe)
XAL_IMPLEMENT_CLASS(TOccupationCaracUnitProbe)

TEST_F(GraphicCaracOccupationTest, LoadChecksNameWhatIsMissingOrOutOfRange) {
    struct Check {
        const char* Text;
        std::vector<std::string> Messages;
    };
    const std::string plancher = "TGraphicCaracOccupationPlancher";
    const std::string where = "dans l'objet [R] de type [TGraphicCaracOccupeRectangleAuSol]";
    // Both ends of the occupation range, 10 and 100, are accepted, and so is a cost of zero. A
    // rectangle needs its minimum strictly below its maximum, so MinX = MaxX = 1 is refused. It
    // must come either from the four numbers or from the two helper points: giving both is an
    // error, and so is giving neither. Faults are reported together and in a fixed order, and the
    // texts must match to the last space.
    for (const Check& c : {
             Check{"object P : TGraphicCaracOccupationPlancher Occupation = 10 end", {}},
             Check{"object P : TGraphicCaracOccupationPlancher Occupation = 100 Cout = 0.0 end", {}},
             Check{"object P : TGraphicCaracOccupationPlancher end",
                   {"Il faut (Occupation >= 10) et (Occupation <= 100) dans " + plancher +
                    ", 10 signifiant que l'unité occupe entierement une petite case"}},
             Check{"object P : TGraphicCaracOccupationPlancher Occupation = 101 Cout = -1.0 HauteurDeBloquageDeLaVision = -2.0 end",
                   {"Il faut (Occupation >= 10) et (Occupation <= 100) dans " + plancher +
                        ", 10 signifiant que l'unité occupe entierement une petite case",
                    "Il faut Cout >= 0 dans " + plancher, "Il faut HauteurDeBloquageDeLaVision >= 0 dans " + plancher}},
             Check{"object R : TGraphicCaracOccupeRectangleAuSol MinX = -1.0 MaxX = 1.0 MinY = -1.0 MaxY = 1.0 end", {}},
             Check{"object R : TGraphicCaracOccupeRectangleAuSol ASEPointDiagonal1 = 'A' ASEPointDiagonal2 = 'B' end", {}},
             Check{"object R : TGraphicCaracOccupeRectangleAuSol MinX = 1.0 MaxX = 1.0 MinY = 2.0 MaxY = 1.0\n"
                   "  ASEPointDiagonal1 = 'A' ASEPointDiagonal2 = 'B' end",
                   {"MinX >= MaxX " + where, "MinY >= MaxY " + where,
                    "Il faut definir ASEPointDiagonal1 ou bien MinX,MinY,maxX,maxY ( pas les deux ) " + where,
                    "Il faut definir ASEPointDiagonal2 ou bien MinX,MinY,maxX,maxY ( pas les deux )  " + where}},
             Check{"object R : TGraphicCaracOccupeRectangleAuSol end",
                   {"Il faut definir ASEPointDiagonal1 ou bien MinX,MinY,maxX,maxY " + where,
                    "Il faut definir ASEPointDiagonal2 ou bien MinX,MinY,maxX,maxY " + where}},
         }) {
        FDialogs.Headless.ClearShown();
        TSuperXalObject* o = Load(c.Text);
        // A failed check reports but does not stop the load, so the object exists even in the
        // faulty cases.
        ASSERT_NE(o, nullptr) << c.Text;
        EXPECT_EQ(Messages(), c.Messages) << c.Text;
        // Freed before the next turn, as the entries reuse the names P and R.
        XalFree(o);
    }
}

// The demo data: the tower's foot and a figurine, built on units the way a unit's factory does.
TEST_F(GraphicCaracOccupationTest, TheDemoTowerHoldsItsFootAndAFigurineItsSmallCell) {
    const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(std::string(src) + "/data/Kardun/Data/Cartes/MapDuel/OccupationSol.qdl", bytes));
    // The loader is given a game path, so the demo file is first written where that path leads
    // during the test.
    Write("Data/Cartes/MapDuel/OccupationSol.qdl", bytes);
    // The objects are then found under this namespace, which TearDown kills by the same name.
    TQDLDatabase_Load::Global()->LoadFileInNamespace("OccupationSol", "Data\\Cartes\\MapDuel\\OccupationSol.qdl");
    EXPECT_EQ(Messages(), std::vector<std::string>{});
    auto* tower = dynamic_cast<TGraphicCaracOccupeRectangleAuSol*>(FDb->FindObject("OccupationSol/OccupationTour"));
    auto* figurine = dynamic_cast<TGraphicCaracOccupationPlancher*>(FDb->FindObject("OccupationSol/OccupationFigurine"));
    ASSERT_TRUE(tower && figurine);

    // The tower on the corner of cases (3, 3) .. (4, 4): its foot covers those four cases,
    // whole, with one mark each holding passage and sight.
    TunitBalise* building = UnitAt({4 * 680, 4 * 680, 600});
    auto* son = dynamic_cast<TMobileSonOccupeCaseAuSol*>(tower->BuildMobile(building->GetMobilePosition()));
    ASSERT_NE(son, nullptr);
    EXPECT_EQ(son->GetFather(), building->GetMobilePosition());
    EXPECT_FLOAT_EQ(son->GetMinBound().x, -600);
    EXPECT_FLOAT_EQ(son->GetMaxBound().y, 600);
    EXPECT_FLOAT_EQ(son->GetMaxBound().z, 0);
    ASSERT_EQ(son->CountMarks(), 4);
    for (int x : {3, 4})
        for (int y : {3, 4}) {
            // An assertion, since the next line follows the cell's occupation and its first mark
            // without testing for null.
            ASSERT_EQ(MarkCount(Cell(x, y)), 1) << x << "," << y;
            const TPathControlerCaseModificator* m = Cell(x, y)->GetOccupation()->Modificators()->Get(0);
            EXPECT_EQ(m->Level, 100);
            EXPECT_FLOAT_EQ(m->VisionBlockHeight, 300);
            EXPECT_TRUE(m->TransparentWhenNear);
        }
    // Moved a case east: built again there, the old foot freed.
    building->SetPosition({5 * 680, 4 * 680, 600});
    EXPECT_EQ(MarkCount(Cell(3, 3)), 0);
    EXPECT_EQ(MarkCount(Cell(5, 4)), 1);
    EXPECT_EQ(MarkCount(Cell(4, 4)), 1);

    // A figurine builds no mobile; its position refiles its mark as it walks.
    TunitBalise* unit = UnitAt({1000, 1000, 600});
    // Null is the normal answer here, not a failure: the mark is filed all the same, with the unit
    // as its owner.
    EXPECT_EQ(figurine->CreateMobile(unit->GetMobilePosition()), nullptr);
    ASSERT_EQ(MarkCount(Cell(1, 1)), 1);
    const TPathControlerCaseModificator* m = Cell(1, 1)->GetOccupation()->Modificators()->Get(0);
    EXPECT_EQ(m->Level, 10);
    EXPECT_FLOAT_EQ(m->Cout, 1);
    EXPECT_EQ(m->Owner, unit);
    // 1500 / 680 is about 2.2, so the mark moves on to case 2. The pointer m was read before the
    // move and is not used after it.
    unit->SetPosition({1500, 1000, 600});
    EXPECT_EQ(MarkCount(Cell(1, 1)), 0);
    EXPECT_EQ(MarkCount(Cell(2, 1)), 1);
}

// The meshes a resource list gathers for the helper points: the rectangle's two corners, a point
// entry's helper, a rectangle floor's second corner; empty names add nothing.
TEST_F(GraphicCaracOccupationTest, HelperMeshesAreResourcesToLoad) {
    auto* rect = XalNew<TGraphicCaracOccupeRectangleAuSol>();
    // One of the two corners is named and the other left empty, as on the floor below, so the
    // three objects give three meshes and not five.
    rect->ASEPointDiagonal1 = "Data\\XFiles3\\Demo\\TourEntreeGauche";
    auto* point = XalNew<TEntreeDescriptorPonctuelle>();
    point->ASEPoint = "Data\\XFiles3\\Demo\\TourEntreeDroite";
    auto* floor = XalNew<TPlancherDescriptorRectangle>();
    // C2 A3 is the sign £ in UTF-8, and the escape ends there because T is not a hexadecimal
    // digit. The sign and the text after it stay part of the resource's path, as the last
    // comparison checks.
    floor->ASEPointDiagonal2 = "Data\\XFiles3\\Demo\\TourPlancherCoin2\xC2\xA3TourPlancherCoin2";
    auto* list = XalNew<TRessourceList>();
    // Freeing the list frees the gathered meshes with it; the three descriptors are freed
    // separately.
    list->SetOwnsItems(true);
    rect->EnumerateRessources(list);
    point->EnumerateRessources(list);
    floor->EnumerateRessources(list);
    ASSERT_EQ(list->GetCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NE(dynamic_cast<TXalRessourceXFile*>(list->Ressource(i)), nullptr);
    // The list keeps the order in which the objects were enumerated, so the index tells which of
    // them gave the mesh.
    EXPECT_EQ(list->Ressource(0)->GetPath(), "Data\\XFiles3\\Demo\\TourEntreeGauche");
    EXPECT_EQ(list->Ressource(1)->GetPath(), "Data\\XFiles3\\Demo\\TourEntreeDroite");
    EXPECT_EQ(list->Ressource(2)->GetPath(), floor->ASEPointDiagonal2);
    XalFree(list);
    XalFree(floor);
    XalFree(point);
    XalFree(rect);
}
