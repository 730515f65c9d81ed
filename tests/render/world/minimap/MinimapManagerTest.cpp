/*
 * Drives the minimap manager from load messages to drawn points. Data text is loaded into a
 * manager, a stub control supplies the pixel size, and attacks, units and cameras are fed in so
 * that the records, layers and particles they leave can be read back. The fixtures build on one
 * another: the points fixture adds a launcher, two camps and a stub unit library to the manager
 * fixture. The mark tests stand apart and use a manager with its own mobile and scale. Time passes
 * just when a test steps the clock, so alerts and blinking can be checked at exact moments.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/containers/FormationListBase.h"
#include "platform/FileSystem.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/minimap/MinimapManager.h"
#include "render/world/particles/ParticleFixture.h"
#include "render/world/minimap/MinimapLauncher.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/world/minimap/MinimapMark.h"
#include "render/world/minimap/MinimapTarget.h"
#include "foundation/containers/NewList.h"
#include "world/mobiles/MobilePositionMinimal.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

namespace {

// The interface's minimap control, as far as the manager sees it: 200 × 100 pixels.
class TMinimapControlStub : public TSuperXalObject, public IIMinimapControl {
public:
    // World points scale to this size: x = 1700 in a world 6800 wide gives 1700 / 6800 × 200 = 50
    // pixels.
    float GetMinimapWidth() override { return 200; }
    float GetMinimapHeight() override { return 100; }
    // No mobile to hang marks under; the mark tests use a manager that has one.
    TMobile* GetMinimapMobile() override { return nullptr; }
};

// A 10 × 5 case world; graphic alerts block 300 units around for 4 s, sound ones for 10 s.
const char* const kManager =
    "object Alerte : TEffetDescriptorTerminal end\n"
    "object Minimap : TMinimapManagerVargants NbCalqueLevel = 2 StartCalqueLevel = 1 WorldSizeInCaseX = 10 "
    "WorldSizeInCaseY = 5 EffetWeAreUnderAttack_Graphic = Alerte DureeEntreEffetWeAreUnderAttack_Graphic = 4 "
    "DistanceMinEntreEffetWeAreUnderAttack = 300 EffetWeAreUnderAttack_Sound = Alerte "
    "DureeEntreEffetWeAreUnderAttack_Sound = 10 end\n";

class Minimap : public ParticleFixture {
protected:
    // The control is attached after the load, so the load has already reported it missing. That
    // message is therefore the first in Shown() for each test built on this fixture, and the later
    // messages start at index 1.
    void SetUp() override {
        ParticleFixture::SetUp();
        Load(kManager);
        Manager = Find<TMinimapManagerVargants>("Minimap");
        Manager->MinimapIFControl = &Control;
    }
    // Whether one attack at `p` raised the graphic alert and the sound alert: each raised
    // alert leaves its record (p, now) last.
    std::pair<int32_t, int32_t> Attack(const TD3DVector& p) {
        Manager->WeAreUnderAttack(p);
        auto raised = [&](const std::vector<TRecordOfWeAreUnderAttack>& records) {
            // No record yet means that no alert was raised; back() must not be called on an empty
            // vector.
            if (records.empty()) return 0;
            const TRecordOfWeAreUnderAttack& r = records.back();
            return r.Time == GameTime() && r.Position.x == p.x && r.Position.y == p.y ? 1 : 0;
        };
        const std::pair<int32_t, int32_t> out{raised(Manager->GetGraphicRecords()), raised(Manager->GetSoundRecords())};
        return out;
    }

    // Lives in the fixture, so the pointer the manager holds stays valid for the whole test body.
    TMinimapControlStub Control;
    TMinimapManagerVargants* Manager = nullptr;
};

}  // namespace

TEST_F(Minimap, TheLoadReportsWhatIsMissingAndTheWorldMapsOntoTheControl) {
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "[Minimap] de type [TMinimapManagerVargants] MinimapIFControl n'est pas defini.");
    EXPECT_EQ(TMinimapManager::GetGlobal(), Manager);
    // 10 cases of 680 units; the other axis has 5, which makes 3400.
    EXPECT_FLOAT_EQ(Manager->GetWorldSizeX(), 6800);
    EXPECT_FLOAT_EQ(Manager->GetWorldSizeY(), 3400);
    TD3DVector m;
    // The far corner of the world lands on the far corner of the control, and the altitude of 900
    // is dropped.
    Manager->WorldToMinimap({6800, 3400, 900}, m);
    EXPECT_FLOAT_EQ(m.x, 200);
    EXPECT_FLOAT_EQ(m.y, 100);
    EXPECT_FLOAT_EQ(m.z, 0);
    // A quarter of the way along both axes: 200 / 4 = 50 and 100 / 4 = 25.
    Manager->WorldToMinimap({1700, 850, 0}, m);
    EXPECT_FLOAT_EQ(m.x, 50);
    EXPECT_FLOAT_EQ(m.y, 25);

    // One bad object reports all its faults in a single load: the negative duration as well as the
    // fields it leaves out.
    Load("object Bare : TMinimapManagerVargants DureeEntreEffetWeAreUnderAttack_Graphic = -1 end\n");
    const std::vector<std::string> expected = {
        "[Bare] de type [TMinimapManagerVargants] MinimapIFControl n'est pas defini.",
        "Bare de type [TMinimapManagerVargants] : EffetWeAreUnderAttack_Graphic  n'est pas defini",
        "Bare de type [TMinimapManagerVargants] : DureeEntreEffetWeAreUnderAttack_Graphic  n'est pas defini ou est "
        "negatif",
        "Bare de type [TMinimapManagerVargants] : DistanceMinEntreEffetWeAreUnderAttack  n'est pas defini ou est negatif",
        "Bare de type [TMinimapManagerVargants] : EffetWeAreUnderAttack_Sound  n'est pas defini",
        "Bare de type [TMinimapManagerVargants] : DureeEntreEffetWeAreUnderAttack_Sound  n'est pas defini ou est negatif"};
    const std::vector<std::string> shown = Shown();
    // One message from SetUp's manager and six from Bare, so the comparison below skips the first.
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()), expected);
    // Without a control nothing maps anywhere but the corner.
    Find<TMinimapManagerVargants>("Bare")->WorldToMinimap({100, 100, 0}, m);
    // m still held 50 from the earlier call, so a zero here proves that the output was written.
    EXPECT_FLOAT_EQ(m.x, 0);
}

TEST_F(Minimap, NearbyAttacksRaiseOneGraphicAlertUntilItsRecordExpires) {
    Step(0.05);
    // The first attack leaves the record that the next three are measured against, all at the same
    // clock.
    EXPECT_EQ(Attack({1000, 1000, 0}).first, 1);
    EXPECT_EQ(Attack({1050, 1000, 0}).first, 0) << "50 units away, within 300";
    // Far enough from the first record, so this attack leaves a second one at (1000, 1400).
    EXPECT_EQ(Attack({1000, 1400, 0}).first, 1) << "400 units away";
    // Larger difference plus half the smaller: (250, 100) is 300 away, still blocked.
    EXPECT_EQ(Attack({1250, 1100, 0}).first, 0);
    // 81 turns of 0.05 s make 4.05 s, just past the 4 s during which a record blocks.
    for (int i = 0; i < 81; ++i) Turn(0.05);
    EXPECT_EQ(Attack({1000, 1000, 0}).first, 1) << "the record is older than 4 s";
}

TEST_F(Minimap, SoundAlertsKeepApartInTimeAndAFightGoingOnKeepsItsPlaceQuiet) {
    Step(0.05);
    EXPECT_EQ(Attack({1000, 1000, 0}).second, 1) << "the first alert of a match sounds at once";
    // The sound wait holds over the whole map: this place is far beyond 300 units from the first,
    // yet it stays quiet within the 10 s. The refused attack leaves no record either, as the next
    // line checks.
    EXPECT_EQ(Attack({5000, 3000, 0}).second, 0) << "anywhere, too soon after the last";
    ASSERT_EQ(Manager->GetSoundRecords().size(), 1u);
    for (int i = 0; i < 120; ++i) Turn(0.05);  // six seconds
    // The fight goes on near the first: its record creeps 5 % towards it and starts again.
    EXPECT_EQ(Attack({1200, 1000, 0}).second, 0);
    ASSERT_EQ(Manager->GetSoundRecords().size(), 1u);
    EXPECT_FLOAT_EQ(Manager->GetSoundRecords()[0].Position.x, 1010);
    EXPECT_NEAR(Manager->GetSoundRecords()[0].Time, GameTime(), 1e-9);
    for (int i = 0; i < 100; ++i) Turn(0.05);  // eleven seconds since the sound, five since the record
    // The record at 1010 is 10 units away and 5 s old, so it still blocks, although the last sound
    // is 11 s old.
    EXPECT_EQ(Attack({1000, 1000, 0}).second, 0) << "still quiet where the fight goes on";
    // The 10 s wait counts from the last sound heard, not from the last renewed record; otherwise
    // the renewals at 6 s and just above would keep this one quiet too.
    EXPECT_EQ(Attack({5000, 3000, 0}).second, 1) << "elsewhere, long enough after the last";
}

TEST_F(Minimap, LayersKeepTheirLiveUnitsAndNothingOutsideTheirRange) {
    TunitBalise* a = NewUnit();
    TunitBalise* b = NewUnit();
    // With StartCalqueLevel = 1 and NbCalqueLevel = 2 the valid levels are 1 and 2. Units added at
    // 0 or 3 are ignored, and asking for those layers gives null.
    Manager->AddUnit(a, 1);
    Manager->AddUnit(b, 2);
    Manager->AddUnit(b, 0);
    Manager->AddUnit(b, 3);
    EXPECT_EQ(Manager->GetLayer(0), nullptr);
    EXPECT_EQ(Manager->GetLayer(3), nullptr);
    ASSERT_NE(Manager->GetLayer(1), nullptr);
    ASSERT_NE(Manager->GetLayer(2), nullptr);
    EXPECT_EQ(Manager->GetLayer(1)->Count(), 1);
    EXPECT_EQ(Manager->GetLayer(2)->Count(), 1);
    b->Kill();
    // The count is read after the collection, which is when the layer must have let go of the
    // killed unit.
    Collect();
    EXPECT_EQ(Manager->GetLayer(2)->Count(), 0);
}

TEST_F(Minimap, TheDemoMinimapLoadsAndWaitsOnlyForItsControl) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    // The test needs the source directory in the environment and stops here without it.
    ASSERT_NE(root, nullptr);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(
        std::string(root) + "/data/Kardun/DataLight/Interface2D/Terrien/Minimap.qdl", text));
    Load(text);
    // Loaded alone, without the frame that holds its control, it misses that control only.
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1], "[MinimapManager] de type [TMinimapManagerVargants] MinimapIFControl n'est pas defini.");
    auto* m = Find<TMinimapManagerVargants>("MinimapManager");
    // The demo map is 16 cases wide: 16 × 680 = 10880.
    EXPECT_FLOAT_EQ(m->GetWorldSizeX(), 16 * 680);
    EXPECT_NE(m->EffetWeAreUnderAttack_Graphic, nullptr);
    EXPECT_NE(m->EffetWeAreUnderAttack_Sound, nullptr);
    auto* points = Find<TParticule_Launcher_Minimap>("MinimapPoints");
    // The launcher found its manager by the name given in the data, in the same text.
    EXPECT_EQ(points->MinimapManager, m);
    EXPECT_EQ(points->CampJoueur, nullptr);  // the local player's
}

// ---- the minimap's points ----

namespace {

// The unit library's answers: one unit's type has its own look, one fighter is attacked.
class TMinimapUnitInfoStub : public IIMinimapUnitInfo {
public:
    // False leaves `out` untouched, and the unit then shows in its camp's or the player's colour.
    // True replaces colour, size and phase, and AlwaysShown brings up even a unit marked as not
    // shown.
    bool GetMinimapLook(TunitBalise* unit, TMinimapUnitLook& out) override {
        if (unit != Special) return false;
        out.HasOwnColour = true, out.Colour = 0xFF00FFFFu, out.Size = 3, out.Key = 0.5f, out.AlwaysShown = true;
        return true;
    }
    // With Attacked left null no real unit matches, so a test without a fight needs no setting.
    bool IsAttackedFighter(TunitBalise* unit) override { return unit == Attacked; }
    TunitBalise* Special = nullptr;
    TunitBalise* Attacked = nullptr;
};

// The colours are given as red, green, blue, alpha and are read back as 0xAARRGGBB: D3DRGBA[255,
// 0, 0, 255] becomes 0xFFFF0000. Odd breaks two rules at once: it names no manager, and its blink
// speed is an odd number.
const char* const kPoints =
    "object Points : TParticule_Launcher_Minimap MinimapManager = Minimap VitesseClignotement = 2 "
    "MinimapCalqueLevel = 1 PointSizeMultiplier = 2 CouleurJoueur = D3DRGBA[0, 0, 255, 255] "
    "CouleurJoueurAttaque = D3DRGBA[255, 0, 0, 255] end\n"
    "object Odd : TParticule_Launcher_Minimap VitesseClignotement = 3 end\n";

class MinimapPoints : public Minimap {
protected:
    void SetUp() override {
        Minimap::SetUp();
        RenderWorldImports().MinimapUnitInfo = &Info;
        Load(kPoints);
        Points = Find<TParticule_Launcher_Minimap>("Points");
        Mine = TCamp::CreateNamed("Bleus", 0xFF0000FFu), Theirs = TCamp::CreateNamed("Rouges", 0xFFFF8000u);
        // The data names no camp, so the player's camp is set by hand before a launch.
        Points->CampJoueur = Mine;
    }
    // The import is global while Info dies with the fixture, so it is cleared before anything
    // else. The camps go last, as units created in them may point to them until the base teardown
    // is over.
    void TearDown() override {
        RenderWorldImports().MinimapUnitInfo = nullptr;
        Minimap::TearDown();
        XalFree(Mine);
        XalFree(Theirs);
    }
    // A snapshot of raw pointers in list order. It must be taken again after each Update, which
    // adds and removes points.
    std::vector<TParticule*> PointsOf(TMobileSonParticule* son) {
        std::vector<TParticule*> out;
        for (TXalListNode* n = son->GetParticles()->Head(); n; n = n->GetNext()) out.push_back(static_cast<TParticule*>(n));
        return out;
    }

    TMinimapUnitInfoStub Info;
    TParticule_Launcher_Minimap* Points = nullptr;
    TCamp* Mine = nullptr;
    TCamp* Theirs = nullptr;
};

}  // namespace

TEST_F(MinimapPoints, TheBlinkIsOnAroundTheWholeSecondsAtTwiceASecond) {
    EXPECT_FLOAT_EQ(Points->CameraRelativeSize, 1) << "0 means 1";
    const std::vector<std::string> shown = Shown();
    // The fixture's manager gives one message and Odd two; Points passes its checks silently.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], "Odd de type [TParticule_Launcher_Minimap] : MinimapManager n'est pas defini");
    EXPECT_EQ(shown[2], "Odd de type [TParticule_Launcher_Minimap] : VitesseClignotement doit être un entier pair "
                        "superieur a 0 ( min = 2)");
    const struct {
        double clock;
        // At speed 2 the state changes twice a second, at a quarter before and a quarter after the
        // whole second, and both edges count as on. 10.25 and 10.75 are exact in binary, so the
        // edges can be tested without rounding.
        bool on;
    } cases[] = {{10.0, true}, {10.25, true}, {10.3, false}, {10.5, false}, {10.74, false}, {10.75, true}, {10.9, true}};
    for (const auto& c : cases) EXPECT_EQ(Points->IsBlinkOn(c.clock), c.on) << c.clock;
}

TEST_F(MinimapPoints, UnitsShowInTheirColoursAndAnAttackedOneBlinksAndRaisesTheAlert) {
    TunitBalise* mine = NewUnit({680, 340, 0}, Mine);
    TunitBalise* theirs = NewUnit({3400, 1700, 0}, Theirs);
    TunitBalise* special = NewUnit({0, 0, 0}, Theirs);
    TunitBalise* elsewhere = NewUnit({10, 10, 0}, Mine);
    Info.Special = special, Info.Attacked = mine;
    Manager->AddUnit(mine, 1);
    Manager->AddUnit(theirs, 1);
    Manager->AddUnit(special, 1);
    // Filed on layer 2 while the launcher shows level 1, so this unit must not appear.
    Manager->AddUnit(elsewhere, 2);
    special->SetNotShown(true);
    TunitBalise* holder = NewUnit();
    auto* son = Son(holder);
    Step(0.05);  // the clock at 0.05: the blink is on
    LaunchOnSon(Points, holder, son);
    std::vector<TParticule*> p = PointsOf(son);
    ASSERT_EQ(p.size(), 3u) << "the layer's three units; no camera";
    EXPECT_EQ(p[0]->Colour, 0xFFFF0000u) << "attacked, blinking";
    // 680 / 6800 × 200 = 20, and 340 / 3400 × 100 = 10.
    EXPECT_FLOAT_EQ(p[0]->GetPosition().x, 20);
    EXPECT_FLOAT_EQ(p[0]->GetPosition().y, 10);
    EXPECT_FLOAT_EQ(p[0]->Size, 2);
    EXPECT_EQ(p[1]->Colour, Theirs->GetColor());
    EXPECT_FLOAT_EQ(p[1]->GetPosition().x, 100);
    EXPECT_EQ(p[2]->Colour, 0xFF00FFFFu) << "its type's own colour, shown though hidden";
    // The look's size of 3 times PointSizeMultiplier 2. Units without a look of their own come out
    // at 2.
    EXPECT_FLOAT_EQ(p[2]->Size, 6);
    EXPECT_FLOAT_EQ(p[2]->Phase, 0.5f);
    EXPECT_EQ(Manager->GetGraphicRecords().size(), 1u) << "the attack raised the alert";

    // The next update (0.45 on the clock): the blink is off, the enemy has gone. (The fixture's
    // task controller keeps its own clock still, so the update is asked for here.)
    theirs->Kill();
    Collect();
    // Eight steps of 0.05 s bring the clock from 0.05 to 0.45, between the edges at 0.25 and 0.75.
    for (int i = 0; i < 8; ++i) Step(0.05);
    Points->Update(son);
    p = PointsOf(son);
    ASSERT_EQ(p.size(), 2u) << "the points follow the units shown";
    // The blink is off, so the unit is blue again although it is still attacked.
    EXPECT_EQ(p[0]->Colour, 0xFF0000FFu);

    // The arena's camera, which no data names, shows first where it looks.
    auto* camera = XalNew<TSuperCameraNavigator>(TD3DVector{1360, 850, 900}, TD3DVector{0, 0, -1},
                                                 TD3DVector{0, 1, 0}, 1.0f, 1000.0f, 0.78f, nullptr);
    camera->MakeMainNavigator();
    Points->Update(son);
    p = PointsOf(son);
    ASSERT_EQ(p.size(), 3u) << "the camera, then the two units";
    EXPECT_EQ(p[0]->Colour, Points->CouleurCamera);
    EXPECT_FLOAT_EQ(p[0]->GetPosition().x, 40);
    EXPECT_FLOAT_EQ(p[0]->GetPosition().y, 25);
    // The camera's point keeps size 1 although PointSizeMultiplier is 2.
    EXPECT_FLOAT_EQ(p[0]->Size, 1);
    XalFree(camera);
}

namespace {

// A manager whose minimap hangs under a given mobile and halves the world's points.
class TMinimapManagerWithMobile : public TMinimapManager {
    XAL_CLASS(TMinimapManagerWithMobile, TMinimapManager)
public:
    // Null until a test sets Mobile, which stands for a minimap that is not shown.
    TMobile* GetMinimapMobile() override { return Mobile; }
    // A fixed scale, so these tests need neither a control nor a world size.
    void WorldToMinimap(const TD3DVector& p, TD3DVector& out) override { out = {p.x / 2, p.y / 2, 0}; }
    TMobile* Mobile = nullptr;
};
XAL_IMPLEMENT_CLASS(TMinimapManagerWithMobile)

// An effect run on a mark: it goes on until told to finish.
class TRunningEffet : public TContainerOrder {
    XAL_CLASS(TRunningEffet, TContainerOrder)
};
XAL_IMPLEMENT_CLASS(TRunningEffet)

class MinimapMarks : public ParticleFixture {
protected:
    void SetUp() override {
        ParticleFixture::SetUp();
        Marks = XalNew<TMinimapManagerWithMobile>();
        Root = TMobilePosition::CreateAt<TMobilePositionMinimal>(nullptr, {0, 0, 0});
    }
    // Root is a mobile and goes by Kill and a collection; the manager is a plain object and is
    // freed directly, after the mobiles.
    void TearDown() override {
        Root->Kill();
        Collect();
        XalFree(Marks);
        ParticleFixture::TearDown();
    }
    TMinimapManagerWithMobile* Marks = nullptr;
    TMobile* Root = nullptr;
};

}  // namespace

// An effect played on the minimap: the selector marks the minimap's point of where the effect
// plays and hands over the mark with its brain; without a minimap shown it selects nothing.
TEST_F(MinimapMarks, TheMinimapSelectorMarksTheWorldPointOnTheMinimap) {
    TCibleSelectionneurMinimap selector;
    selector.NonDefaultMinimapManager = Marks;
    TMobile* at = TMobilePosition::CreateAt<TMobilePositionMinimal>(nullptr, {300, 140, 0});
    auto* mobiles = XalNew<TNewList>();
    auto* brains = XalNew<TNewList>();
    // Marks->Mobile is still null here, so nothing may be selected. The same lists serve the
    // second call, where the new mark can then be expected at index 0.
    selector.SelectCibles(at, nullptr, nullptr, mobiles, brains);
    EXPECT_EQ(mobiles->GetCount(), 0);

    Marks->Mobile = Root;
    selector.SelectCibles(at, nullptr, nullptr, mobiles, brains);
    ASSERT_EQ(mobiles->GetCount(), 1);
    auto* mark = static_cast<TMobileSonGeometric2D*>(mobiles->GetItem(0));
    EXPECT_EQ(mark->GetFather(), Root);
    // Half of 300, and 70 is half of 140: the mark is placed by the manager's own WorldToMinimap.
    EXPECT_FLOAT_EQ(mark->GetTranslateX(), 150);
    EXPECT_FLOAT_EQ(mark->GetTranslateY(), 70);
    ASSERT_EQ(brains->GetCount(), 1);
    EXPECT_EQ(brains->GetItem(0), mark->GetOrderCerveau());
    // Nothing launched on it: the mark goes with its brain's launch.
    mark->GetOrderCerveau()->Launch();
    // Either state means that the mark is gone. It is read before Collect, after which the pointer
    // must not be used.
    EXPECT_TRUE(mark->IsDying() || mark->IsXalDead());
    XalFree(mobiles);
    XalFree(brains);
    at->Kill();
    Collect();
}

TEST_F(MinimapMarks, AMarkLivesExactlyAsLongAsTheEffectsLaunchedOnIt) {
    EXPECT_EQ(Marks->CreateMark({10, 10, 0}), nullptr);  // no minimap shown
    Marks->Mobile = Root;

    // No effect: gone as soon as its brain is launched.
    TMobile* bare = Marks->CreateMark({100, 60, 0});
    ASSERT_NE(dynamic_cast<TMobileSon_WithOrderCerveauAutoKillMobile*>(bare), nullptr);
    EXPECT_FLOAT_EQ(static_cast<TMobileSonGeometric2D*>(bare)->GetTranslateX(), 50);
    EXPECT_FLOAT_EQ(static_cast<TMobileSonGeometric2D*>(bare)->GetTranslateY(), 30);
    bare->GetOrderCerveau()->Launch();
    EXPECT_TRUE(bare->IsDying() || bare->IsXalDead());

    // Two effects: the mark outlives the first and goes with the second.
    TMobile* mark = Marks->CreateMark({0, 0, 0});
    TOrderCerveauSimultane* brain = mark->GetOrderCerveau();
    ASSERT_NE(dynamic_cast<TOrderCerveau_AutoKillMobile*>(brain), nullptr);
    // Effects are added to the brain before its launch: a brain launched with none ends at once
    // and takes the mark with it, as the bare mark above shows.
    auto* first = TContainerOrder::CreateWithPere<TRunningEffet>(brain);
    auto* second = TContainerOrder::CreateWithPere<TRunningEffet>(brain);
    brain->Launch();
    EXPECT_TRUE(first->IsInRun() && second->IsInRun());
    first->Finish();
    EXPECT_FALSE(mark->IsDying());
    // The finished effect has left the brain, and the one that remains keeps the mark alive.
    EXPECT_EQ(brain->CountFils(), 1);
    second->Finish();
    EXPECT_TRUE(mark->IsDying() || mark->IsXalDead());
    Collect();
}
