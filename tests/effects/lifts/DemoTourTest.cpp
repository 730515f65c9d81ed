#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster.h"
#include "effects/lifts/OrderPassage.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "foundation/services/CFFlags.h"
#include "tests/world/grid/GridFixture.h"
#include "world/WorldContext.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/TextureGrouperExcluder.h"
#include "render/scene/meshcache/XalFileLoaderXFile.h"
#include "render/scene/meshcache/XalXFileBoundingBox.h"
#include "render/scene/meshcache/XalXFileData3DS.h"
#include "world/WorldSteps.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/PlancherDescriptor.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/floors/PlancherRectangle.h"
#include "world/grid/GameWorld.h"
#include "world/mobiles/MobilePosition.h"
#include "world/orders/ContainerOrder.h"
#include "world/path/GameWorldPathCells.h"
#include "world/path/MacroBlock.h"
#include "world/path/PathCaseTypes.h"
#include "world/path/PathControler.h"
#include "world/path/PathControlerWayPath.h"
#include "world/path/PathSteps.h"
#include "world/units/UnitBaliseMinimal.h"

namespace {
std::string DemoTourSourceBytes(const std::string& rel) {
    std::string bytes;
    const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
    EXPECT_TRUE(platform::ReadWholeFile(std::string(src ? src : ".") + "/data/Kardun/" + rel, bytes)) << rel;
    return bytes;
}
}  // namespace

// The duel arena built through the game's start-up rows, with the tower of its building data on
// the plain: the roof is a floor with its own path cells, the lift joins it to the ground in the
// path graph, and units pass it one up and one down per passage.
TEST_F(GridFixture, DemoTowerRoofAndLiftOnTheDuelArena) {
    XalGCModes() = TXalGCModes{};
    CreateXalGCSingletons();
    TCFFlags* flags = CFFlags() ? nullptr : XalNew<TCFFlags>();
    // The game clock this test drives by hand goes back as it was for the tests after it.
    const double gameTimeBefore = CFFlags()->FGameTime;
    CFFlags()->FGameTime = 0;
    // The marker meshes load through the mesh cache, as in the game.
    CreateVertexClassesAndTypes();
    for (const char* rel : {"Data/Cartes/MapDuel/Map.QDL", "Data/Cartes/MapDuel/MapDuel.IFF",
                            "Data/Cartes/MapDuel/MacroBlockGraph.qdl", "Data/Cartes/MapDuel/Batiments.qdl",
                            "Data/XFiles3/Demo/TourPlancherCoin1LOD0.ASE", "Data/XFiles3/Demo/TourPlancherCoin2LOD0.ASE",
                            "Data/XFiles3/Demo/TourAscenseurEntreeLOD0.ASE",
                            "Data/XFiles3/Demo/TourAscenseurSortieLOD0.ASE"})
        Write(rel, DemoTourSourceBytes(rel));
    TQDLDatabase_Load::Global()->LoadFileInNamespace("CarteInfo", "Data\\Cartes\\MapDuel\\Map.QDL");
    EnsurePathCaseTypes();
    for (const char* t : {"Plaine", "Mer", "PenteForte", "PenteFaible", "AscenseurDirect", "AscenseurEchelle", "Plancher"})
        FDb->AddObject(std::string("PathControlerCaseTopology/") + t, FindPathCaseTopology(t));
    TQDLDatabase_Load::Global()->LoadFileInNamespace("MacroBlockGraph", "Data\\Cartes\\MapDuel\\MacroBlockGraph.qdl");
    TQDLDatabase_Load::Global()->LoadFileInNamespace("Batiments", "Data\\Cartes\\MapDuel\\Batiments.qdl");
    for (const auto& d : FDialogs.Headless.Shown()) ADD_FAILURE() << d.Text;
    TModuleStepRegistry registry;
    RegisterWorldSteps(registry);
    auto* module = XalNew<TXalCluster>();
    for (const char* row : {"path-case topologies and evaluators", "TGameWorld from CarteInfo/MapInfo, its four preparation steps",
                            "TPathControlerKardun over TPathControlerCaseOccupationKardun", "path cells of every case",
                            "macro-block graph, path cache, path controller on macro-blocks"}) {
        const TModuleStepRegistry::TBinding* b = registry.Find(row);
        ASSERT_NE(b, nullptr) << row;
        b->Run(*module);
    }
    TGameWorld* w = CurrentGameWorld();
    ASSERT_TRUE(w);
    TPlancherGameWorld* ground = w->GetPlancher();
    // Every path cell of the ground is in a block, the small cells of the cases the relief split
    // at build included: a lift's end or a path's start on one of them finds its route.
    int split = 0;
    for (int x = 0; x < ground->GetNbCaseX(); ++x)
        for (int y = 0; y < ground->GetNbCaseY(); ++y) {
            TPathControlerCase* c = ground->GetCase(x, y);
            ASSERT_TRUE(c && c->GetMacro()) << x << ", " << y;
            if (!c->GetPetiteCase(0, 0)) continue;
            ++split;
            for (int i = 0; i < 25; ++i) EXPECT_EQ(c->GetPetiteCase(i / 5, i % 5)->GetMacro(), c->GetMacro()) << x << ", " << y;
        }
    EXPECT_GT(split, 0) << "the duel's relief splits some cases at build";

    // The tower stands centred on case (7, 4)'s corner, on the plain; its roof's corners and its
    // lift's ends are the marker meshes its data names, as in the game.
    const float cx = 8 * 680, cy = 5 * 680, gz = ground->GetAltitudeXY(cx, cy);
    TD3DMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    m.m[3][0] = cx;
    m.m[3][1] = cy;
    m.m[3][2] = gz;
    auto* d = dynamic_cast<TPlancherDescriptor*>(FDb->FindObject("Batiments/PlancherTour"));
    ASSERT_TRUE(d);
    auto* roof = dynamic_cast<TPlancherRectangle*>(d->CreatePlancher(m));
    ASSERT_TRUE(roof);
    roof->Nom = d->NomPlancher;
    EXPECT_EQ(roof->Nom, "Terrasse");
    EXPECT_FLOAT_EQ(roof->Altitude, gz + 310);
    ASSERT_EQ(roof->GetNbCaseX(), 2);
    ASSERT_EQ(roof->GetNbCaseY(), 2);

    // The floor at a point: the roof over the tower (its border too), the ground beside it.
    EXPECT_EQ(ground->GetPlancherAt({cx + 100, cy - 300, 0}), roof);
    EXPECT_EQ(ground->GetPlancherAt({cx + 680, cy, 0}), roof);
    EXPECT_EQ(ground->GetPlancherAt({cx + 700, cy, 0}), ground);
    TPathControlerCase* cell = roof->GetCaseAt({cx + 100, cy - 300, 0});
    EXPECT_EQ(cell, roof->GetCase(1, 0));
    EXPECT_EQ(cell->GetPlancher(), roof);
    EXPECT_FLOAT_EQ(cell->GetCentreX(), cx + 340);

    // The lift, from the entry marker on the ground to the exit marker on the roof.
    TD3DVector entry, exit;
    VecTransformPoint(FindPlancherHelperPoint("Data\\XFiles3\\Demo\\TourAscenseurEntree\xC2\xA3TourAscenseurEntree"), m, entry);
    VecTransformPoint(FindPlancherHelperPoint("Data\\XFiles3\\Demo\\TourAscenseurSortie\xC2\xA3TourAscenseurSortie"), m, exit);
    TAscenseur* lift = TAscenseur::CreateAscenseur(entry, nullptr, {1, 0, 0}, ground, roof);
    lift->IntervalleEnSecondes = 1;
    lift->BuildConnecteurs({entry}, {exit});
    lift->AttachToPlanchers();
    ASSERT_EQ(lift->GetNbConnecteurs(), 1);
    // One ground block reached: the roof shares it in the macro-block graph.
    TPathControlerCase* below = lift->GetConnecteur(0)->GetBottomCase();
    ASSERT_TRUE(below && below->GetMacro());
    EXPECT_EQ(roof->GetCaseMacro(), below->GetMacro());
    EXPECT_EQ(cell->GetMacro(), below->GetMacro());

    // A foot soldier's path from the plain to the roof crosses the lift.
    TPathControlerCaseEvaluator* soldat = FindPathCaseEvaluator("Soldat");
    auto* plugIn = XalNew<TAsynchroneWorkPlugIn>(0);
    TPathControlerTicket* t = TPathControler::Global()->RequestPath(plugIn, {cx - 1500, cy + 200, 0}, ground,
                                                                     {cx + 300, cy + 300, 0}, roof, soldat, nullptr);
    TPathControlerWayPath* path = nullptr;
    bool failed = true;
    t->OnCompleted = [&](TWorkerAsynchroneTicket* done) {
        auto* p = static_cast<TPathControlerTicket*>(done);
        failed = p->Failed;
        path = p->Path;
        p->Path = nullptr;
    };
    t->Limit = 5000;
    t->Submit(true);
    for (int turn = 0; turn < 50 && !path && failed; ++turn) TPathControler::Global()->DoWork();
    ASSERT_FALSE(failed);
    ASSERT_TRUE(path);
    bool throughLift = false;
    for (int i = 0; i < path->Count(); ++i) throughLift |= path->Get(i)->GetAscenseur() == lift;
    EXPECT_TRUE(throughLift);
    EXPECT_EQ(path->Get(path->Count() - 1)->GetPlancher(), roof);
    XalFree(path);
    XalFree(plugIn);

    // Two soldiers below and one on the roof ask to pass: after one passage one is up and one
    // is down.
    auto unitOn = [&](TPlancher* f, const TD3DVector& p) {
        auto* u = TUnitBaliseMinimal3D::CreateOriented<TUnitBaliseMinimal3D>(p, nullptr, {1, 0, 0});
        u->GetMobilePosition()->SetPlancher(f);
        return static_cast<TunitBalise*>(u);
    };
    std::vector<TunitBalise*> below2 = {unitOn(ground, entry), unitOn(ground, entry)};
    TunitBalise* above = unitOn(roof, exit);
    auto* brain = TContainerOrder::CreateWithPere<TOrderCerveau>(nullptr);
    TOrderAscenseur* order = TOrderAscenseur::CreateForAscenseur(brain, lift, nullptr, nullptr);
    for (TunitBalise* u : below2) order->RequestPassage(u);
    order->RequestPassage(above);
    auto countOn = [](const std::vector<TunitBalise*>& us, TPlancher* f) {
        int n = 0;
        for (TunitBalise* u : us) n += u->GetMobilePosition()->GetPlancher() == f;
        return n;
    };
    // Not before the first interval has passed.
    CFFlags()->FGameTime = 0.5;
    order->TimerStep();
    EXPECT_EQ(countOn(below2, roof), 0);
    CFFlags()->FGameTime = 1.0;
    order->TimerStep();
    EXPECT_EQ(countOn(below2, roof), 1);
    EXPECT_EQ(above->GetMobilePosition()->GetPlancher(), ground);
    TD3DVector p;
    above->GetPosition(p);
    EXPECT_NEAR(p.x, entry.x, 0.01);
    // The second comes up one interval later.
    CFFlags()->FGameTime = 1.5;
    order->TimerStep();
    EXPECT_EQ(countOn(below2, roof), 1);
    CFFlags()->FGameTime = 2.0;
    order->TimerStep();
    EXPECT_EQ(countOn(below2, roof), 2);

    brain->Kill();
    KillMapUnits();
    roof->Kill();
    EXPECT_TRUE(lift->IsXalDead());
    ReleasePathControler();
    TMeshCacheContext& meshes = MeshCache();
    meshes.DependencyLists.clear();
    XalFree(meshes.ContainerDico);
    XalFree(meshes.AssetDico);
    XalFree(meshes.ContainerManagor);
    XalFree(meshes.Excluder);
    XalFree(meshes.LoaderXFile);
    XalFree(meshes.LoaderXFilePlugIn);
    XalFree(meshes.LoaderAseToQDL);
    XalFree(meshes.LoaderZZGenInter);
    XalFree(meshes.LoaderQDLSpecial);
    XalFree(meshes.LoaderBoundingBox);
    XalFree(meshes.XFileData3DS);
    ReleaseVertexClassesAndTypes();
    XalFree(w);
    XalFree(module);
    for (int i = 0; i < 4; ++i) StepXalGCForKillObject();
    XalFree(TCacheMacroBlockPath::Global());
    // The building descriptors, the macro-blocks and the map are the test's.
    FDb->KillNamespace("Batiments");
    FDb->KillNamespace("MacroBlockGraph");
    FDb->KillNamespace("CarteInfo");
    for (const char* t : {"Plaine", "Mer", "PenteForte", "PenteFaible", "AscenseurDirect", "AscenseurEchelle", "Plancher"})
        FDb->ForgetObject(FindPathCaseTopology(t));
    ReleaseXalGCSingletons();
    XalGCModes() = TXalGCModes{};
    CFFlags()->FGameTime = gameTimeBefore;
    XalFreeAndNil(flags);
}
