/*
 * Loads arena crowds from object text, launches them on particle sons and steps the world, then
 * reads the particles back to check seats, animations, hiding and sleeping. Launch builds a unit
 * with a particle son and starts the named launcher on it, and Spectators reads that son's
 * particles, so most tests go through those two helpers. Moods and behaviours stay reachable by
 * name after loading, which lets a test change them under a running crowd. The arena switch is one
 * shared instance that lists the live crowds, so it has to be renewed between tests. Every launch
 * comes after at least one Step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundation/containers/XalList.h"
#include "platform/FileSystem.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/crowd/ArenaCrowd.h"
#include "render/world/crowd/CrowdMassBuilder.h"
#include "render/world/crowd/CrowdMood.h"
#include "qdl/files/DirectoryManager.h"
#include "tests/platform/TempFolder.h"
#include "world/WorldContext.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"
#include "render/world/particles/ParticleFixture.h"

namespace {

// Two seats of an arena model placed at scale 2 and shifted by (100 + 10, 200 + 20, 30); two
// behaviours with one animation each, chosen by the nearest of two reference moods.
const char* const kCrowd =
    "object Arena : TGameWorld_Arene Scale = 2 OrigineX = 100 OrigineY = 200 OrigineOfModelX = 10 "
    "OrigineOfModelY = 20 OrigineOfModelZ = 30 end\n"
    "object Sitting : TComportementGroupeCoherentAreneStandard AnimationNumberList = INTEGERLIST[0] end\n"
    "object Cheering : TComportementGroupeCoherentAreneStandard AnimationNumberList = INTEGERLIST[1] end\n"
    "object Calm : TGroupeCoherentAreneHumeurSingleComportement AssociatedComportement = Sitting end\n"
    "object Wild : TGroupeCoherentAreneHumeurSingleComportement Contentement = 1 Excitation = 1 "
    "AssociatedComportement = Cheering end\n"
    "object Mood : TGroupeCoherentAreneHumeurWithComportementListClosestChooser Contentement = 0.6 Excitation = 0.6 "
    "HumeurList = [Calm, Wild] end\n"
    "object Crowd : TParticule_Launcher_GroupeCoherentArene RefreshRate = 1 GameWorldCarac = Arena "
    "GroupeCoherentAreneHumeur = Mood XalBMatrix4x4List = ["
    "MATRIX_4x4[[1,0,0,0],[0,1,0,0],[0,0,1,0],[5,6,7,1]], MATRIX_4x4[[0,1,0,0],[-1,0,0,0],[0,0,1,0],[-5,0,0,1]]] "
    "end\n";

class Crowd : public ParticleFixture {
protected:
    // The base teardown runs first so that the switch is still there while the crowds go. Without
    // the release, entries and the hidden flag could carry over into the next test, and the exact
    // order counts checked below would no longer hold.
    void TearDown() override {
        ParticleFixture::TearDown();
        TArenaSwitch::ReleaseInstance();
    }
    // A crowd launched on a particle son (two animations) of a unit at `at`.
    TMobileSonParticule* Launch(const char* launcher, const TD3DVector& at = {0, 0, 0}) {
        TunitBalise* u = NewUnit(at);
        // Two animations, because the behaviours in kCrowd name the indices 0 and 1.
        auto* son = Son(u, 2);
        LaunchOnSon(Find<TEffetDescriptor>(launcher), u, son);
        return son;
    }
    // The particles are themselves the nodes of the list, hence the direct cast. The pointers are
    // borrowed and the order is that of the list, so the tests take a new snapshot after stepping
    // rather than keep an old one.
    static std::vector<TParticule*> Spectators(TMobileSonParticule* son) {
        std::vector<TParticule*> out;
        for (TXalListNode* n = son->GetParticles()->Head(); n; n = n->GetNext()) out.push_back(static_cast<TParticule*>(n));
        return out;
    }
};

}  // namespace

TEST_F(Crowd, MoodsClampIntoTheUnitRangeAndPickTheNearestBehaviour) {
    Load(kCrowd);
    auto* mood = Find<TGroupeCoherentAreneHumeur>("Mood");
    // NaN compares false with everything, so a clamp made of plain comparisons could let it
    // through; the rule here is that it becomes 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float in, out;
    } clamps[] = {{1.4f, 1}, {-0.2f, 0}, {nan, 0}, {0.3f, 0.3f}};
    for (const auto& c : clamps) {
        mood->SetContentement(c.in);
        mood->SetExcitation(c.in);
        EXPECT_FLOAT_EQ(mood->GetContentement(), c.out) << c.in;
        EXPECT_FLOAT_EQ(mood->GetExcitation(), c.out) << c.in;
    }
    auto* sitting = Find<TComportementGroupeCoherentArene>("Sitting");
    auto* cheering = Find<TComportementGroupeCoherentArene>("Cheering");
    // Calm sets neither coordinate and counts as (0, 0), Wild is (1, 1). For (0.6, 0.6) the
    // squared distances are 0.72 and 0.32, so Wild's behaviour wins. For (1, 0) and (0, 1) both
    // are 1: these are ties as well, and go to Calm because it stands first in HumeurList.
    const struct {
        float contentement, excitation;
        TComportementGroupeCoherentArene* expected;
    } picks[] = {{0.6f, 0.6f, cheering}, {0.5f, 0.5f, sitting} /* a tie: the earlier */, {1, 0, sitting}, {0, 1, sitting}};
    for (const auto& p : picks) {
        mood->SetContentement(p.contentement);
        mood->SetExcitation(p.excitation);
        EXPECT_EQ(mood->GetAssociatedComportement(), p.expected) << p.contentement << ", " << p.excitation;
    }
    // A mood built in code, with no behaviour given, must answer null rather than fail. It belongs
    // to the test, which frees it.
    auto* unset = XalNew<TGroupeCoherentAreneHumeur>();
    EXPECT_EQ(unset->GetAssociatedComportement(), nullptr);
    XalFree(unset);
}

TEST_F(Crowd, SpectatorsSitOnTheSeatsPlacedAsTheArenaModelIs) {
    Load(kCrowd);
    Step(0.05);
    TMobileSonParticule* son = Launch("Crowd", {1000, 0, 0});
    const std::vector<TParticule*> seats = Spectators(son);
    ASSERT_EQ(seats.size(), 2u);
    // Seat × scale 2 × move (110, 220, 30) × the inverse of the son's position at (1000, 0, 0).
    EXPECT_FLOAT_EQ(seats[0]->GetPosition().x, 5 * 2 + 110 - 1000);
    // Worked out, the first seat lies at (-880, 232, 44) in the son's frame. The unit stands off
    // the origin along x alone, so y and z show the arena's placement by itself.
    EXPECT_FLOAT_EQ(seats[0]->GetPosition().y, 6 * 2 + 220);
    EXPECT_FLOAT_EQ(seats[0]->GetPosition().z, 7 * 2 + 30);
    // The seat's first two rows are (0, 1, 0) and (-1, 0, 0); the arena's scale of 2 makes them
    // (0, 2, 0) and (-2, 0, 0). A placement that moved only the translation row would leave 1 and
    // -1 here.
    EXPECT_FLOAT_EQ(seats[1]->Matrix.m[0][1], 2) << "the seat's own turn is kept, scaled";
    EXPECT_FLOAT_EQ(seats[1]->Matrix.m[1][0], -2);
    for (TParticule* p : seats) {
        EXPECT_NE(dynamic_cast<TParticule_Commandable*>(p), nullptr);
        EXPECT_EQ(p->Colour, 0xFFFFFFFFu);
        EXPECT_FLOAT_EQ(p->Size, 1);
        EXPECT_TRUE(p->Started);
        // The start is random, so only a range can be checked.
        EXPECT_GE(p->AnimationPosition, 0);
        EXPECT_LT(p->AnimationPosition, 2) << "a random start, advanced by at most two steps";
        EXPECT_EQ(p->AnimationIndex, 1) << "the mood (0.6, 0.6) is nearer the cheering one";
    }
    // The mood calms down: the next step gives the sitting behaviour's animation.
    Find<TGroupeCoherentAreneHumeur>("Mood")->SetExcitation(0);
    // The mood is now (0.6, 0): squared distance 0.36 to Calm against 1.16 to Wild. The crowd has
    // to ask the mood again while it runs, since nothing is relaunched.
    Step(0.05);
    for (TParticule* p : Spectators(son)) EXPECT_EQ(p->AnimationIndex, 0);
    // Spectators never die.
    for (int i = 0; i < 100; ++i) Step(0.05);
    // The hundred steps make five seconds of game time, and both seats must still be filled.
    EXPECT_EQ(son->GetParticleCount(), 2);
}

TEST_F(Crowd, AnimationsAdvanceEveryRefreshRateStepsAtSlightlyDifferentSpeeds) {
    Load(std::string(kCrowd) +
         "object Slow : TParticule_Launcher_GroupeCoherentArene RefreshRate = 3 GameWorldCarac = Arena "
         "GroupeCoherentAreneHumeur = Calm XalBMatrix4x4List = [MATRIX_4x4[[1,0,0,0],[0,1,0,0],[0,0,1,0],[0,0,0,1]]] "
         "end\n");
    // Both crowds get the same steps on sons of their own, so the refresh rate is what sets their
    // rhythm apart.
    Step(0.1);
    TMobileSonParticule* every = Launch("Crowd");
    TMobileSonParticule* third = Launch("Slow");
    std::vector<float> a, b;
    for (int i = 0; i < 6; ++i) {
        const float before = Spectators(every)[0]->AnimationPosition;
        a.push_back(Spectators(every)[0]->AnimationPosition);
        // The slow crowd is sampled before each step and once more after the loop: seven samples
        // around six steps.
        b.push_back(Spectators(third)[0]->AnimationPosition);
        Step(0.1);
        // (13 + 13 × random) × 0.1 / 20: between 0.065 and 0.13 a refresh.
        const float grown = Spectators(every)[0]->AnimationPosition - before;
        // The lower bound is reached when the random part is 0, so it needs a little room for
        // float rounding; the upper one is strict.
        EXPECT_GE(grown, 0.065f - 1e-5f) << "step " << i;
        EXPECT_LT(grown, 0.13f) << "step " << i;
    }
    b.push_back(Spectators(third)[0]->AnimationPosition);
    int refreshes = 0;
    // Counts the neighbouring samples that differ. Six steps at one refresh in three give two
    // changes, whichever step of the three the refresh falls on.
    for (size_t i = 1; i < b.size(); ++i) refreshes += b[i] != b[i - 1];
    EXPECT_EQ(refreshes, 2) << "six steps of a rate of three";
}

TEST_F(Crowd, TheSwitchHidesEveryCrowdAndCrowdsMadeLaterFollowIt) {
    Load(kCrowd);
    Step(0.05);
    TMobileSonParticule* first = Launch("Crowd");
    TMobileSonParticule* second = Launch("Crowd");
    TArenaSwitch* sw = TArenaSwitch::GetInstance();
    // Each launch adds one entry to the switch, which is how SetHidden reaches both sons without
    // the test touching them.
    EXPECT_EQ(sw->GetOrderCount(), 2);
    EXPECT_FALSE(first->IsHidden());
    sw->SetHidden(true);
    EXPECT_TRUE(first->IsHidden());
    EXPECT_TRUE(second->IsHidden());
    // Launched while the switch is hidden, this crowd must take that state at its launch, as no
    // further SetHidden call comes to tell it.
    TMobileSonParticule* later = Launch("Crowd");
    EXPECT_TRUE(later->IsHidden());
    sw->SetHidden(false);
    EXPECT_FALSE(first->IsHidden());
    EXPECT_FALSE(later->IsHidden());
    // A crowd that dies leaves the switch's list.
    first->GetOrderCerveau()->KillAllFils();
    // Three crowds were listed by now, so two remain. The count is read after Collect, not
    // straight after the kill.
    Collect();
    EXPECT_EQ(sw->GetOrderCount(), 2);
}

TEST_F(Crowd, OutOfSightTheCrowdSleepsAFewSecondsAndWakesWhenSeenAgain) {
    Load(kCrowd);
    Step(0.05);
    TMobileSonParticule* son = Launch("Crowd");
    Step(0.05);
    EXPECT_FALSE(son->IsSuspended());
    // Hides the son itself rather than going through the switch; the crowd notices during the next
    // step and suspends the son.
    son->SetHidden(true);
    Step(0.05);
    EXPECT_TRUE(son->IsSuspended()) << "the particle timer stops while nobody looks";
    const float frozen = Spectators(son)[0]->AnimationPosition;
    for (int i = 0; i < 40; ++i) Step(0.05);  // two seconds: less than the shortest sleep
    // Exact equality, because a sleeping crowd must not advance its animation at all.
    EXPECT_EQ(Spectators(son)[0]->AnimationPosition, frozen);
    son->SetHidden(false);
    // Two steps, since the crowd wakes for the next turn and not at the moment the son is shown;
    // the animation needs a turn after that to move on.
    Step(0.05);
    Step(0.05);
    EXPECT_FALSE(son->IsSuspended());
    EXPECT_GT(Spectators(son)[0]->AnimationPosition, frozen) << "woken for the next turn";
}

TEST_F(Crowd, ACrowdLaunchedOnAMobileWithoutParticlesEndsAtOnce) {
    Load(kCrowd);
    TunitBalise* u = NewUnit();
    Step(0.05);
    // The unit's own position mobile holds no particles, so the crowd has nowhere to seat anyone.
    // It must end without leaving a child order there or an entry in the switch.
    LaunchOnUnit(Find<TEffetDescriptor>("Crowd"), u);
    Step(0.05);
    Collect();
    EXPECT_EQ(u->GetMobilePosition()->GetOrderCerveau()->CountFils(), 0);
    EXPECT_EQ(TArenaSwitch::GetInstance()->GetOrderCount(), 0);
}

TEST_F(Crowd, SeatsFromMissingPlacementMeshesAreReportedAndLeftOut) {
    Load("object Empty : TParticule_Launcher_GroupeCoherentArene end\n"
         "object Lost : TParticule_Launcher_GroupeCoherentArene DummyNameList = ['Data\\XFiles3\\Demo\\NoSuchSeat'] "
         "end\n");
    auto* empty = Find<TParticule_Launcher_GroupeCoherentArene>("Empty");
    ASSERT_NE(empty->DummyNameList, nullptr) << "no names and no seats: an empty name list";
    EXPECT_EQ(empty->GetSeatCount(), 0);
    EXPECT_EQ(Find<TParticule_Launcher_GroupeCoherentArene>("Lost")->GetSeatCount(), 0);
    // One report for two launchers: having no seats is allowed, while naming a mesh that cannot be
    // found is reported with both the mesh and the object.
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find("NoSuchSeat"), std::string::npos);
    EXPECT_NE(Shown()[0].find("[Lost]"), std::string::npos);
    // Seated on nothing, the crowd runs empty.
    Step(0.05);
    EXPECT_EQ(Launch("Empty")->GetParticleCount(), 0);
}

TEST_F(Crowd, TheDemoCrowdLoadsQuietlyAndFillsItsStands) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    // The source folder comes from the environment; without it the test fails rather than being
    // skipped.
    ASSERT_NE(root, nullptr);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(std::string(root) + "/data/Kardun/DataLight/Effet/Demo/Foule.qdl", text));
    Load(text);
    // The streamed part is evaluated only when the check fails, that is when Shown has an entry,
    // so indexing it is sound.
    EXPECT_TRUE(Shown().empty()) << Shown()[0];
    Step(0.05);
    TMobileSonParticule* son = Launch("FouleArene");
    ASSERT_EQ(son->GetParticleCount(), 320);
    // Every spectator sits on the rising rows around the bowl's rim, around the centre of the 8160-unit arena.
    for (TParticule* p : Spectators(son)) {
        const TD3DVector at = p->GetPosition();
        // Distance on the ground plane from (4080, 4080), half of 8160 each way. The unit stands
        // at the origin, so the son's frame can be read as the arena's.
        const float r = std::hypot(at.x - 4080, at.y - 4080);
        EXPECT_GT(r, 3970);
        EXPECT_LT(r, 4230);
        EXPECT_GE(at.z, 800 - 1e-3);
        EXPECT_LE(at.z, 950 + 1e-3);
    }
}

// The mass builder reads its placement file when loaded and, launched, makes one crowd a group,
// each on a marker of its own at the origin; the placement is then let go, so a second launch
// makes nothing. A file that is no list of groups is refused with its name.
TEST_F(Crowd, TheMassBuilderMakesOneCrowdAGroupOfItsPlacementFile) {
    TTempFolder temp;
    const std::string root = temp.Path + "/Kardun/";
    ASSERT_TRUE(platform::CreateFolders(root + "Data/Foule"));
    // Two groups, the first with two seats and the second with one: the group count of 2 differs
    // from the seat count of 3, so the two cannot be mixed up.
    ASSERT_TRUE(platform::WriteWholeFile(
        root + "Data/Foule/Placement.qdl",
        "object : TNewList ContentList = [\n"
        "  object : TNewList ContentList = [MATRIX_4x4[[1,0,0,0],[0,1,0,0],[0,0,1,0],[5,6,7,1]],\n"
        "                                   MATRIX_4x4[[1,0,0,0],[0,1,0,0],[0,0,1,0],[8,6,7,1]]] end,\n"
        "  object : TNewList ContentList = [MATRIX_4x4[[1,0,0,0],[0,1,0,0],[0,0,1,0],[0,0,0,1]]] end\n"
        "] end\n"));
    // A well-formed object that is not a list, so it is the check on the content that refuses it,
    // not a missing file.
    ASSERT_TRUE(platform::WriteWholeFile(root + "Data/Foule/Autre.qdl", "object : TXALBInteger Value = 3 end\n"));
    platform::ClearFolderCache();
    // Must exist before Load, because the builders read their placement files during loading, by
    // paths relative to this root.
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(root);
    Load(std::string(kCrowd) +
         "object Look : TGraphicCaracNewDecal_Blend Texture = 'Data\\Foule\\Spectateur.tga' UseParticule = True "
         "SizeX = 10 SizeY = 10 end\n"
         "object Masse : TParticule_Launcher_GroupeCoherentArene_MassBuilder RefreshRate = 1 GameWorldCarac = Arena "
         "GroupeCoherentAreneHumeur = Mood GraphicCaracSupportParticule = Look "
         "PlacementASE2QdlbinName = 'Data\\Foule\\Placement.qdl' end\n"
         "object Autre : TParticule_Launcher_GroupeCoherentArene_MassBuilder PlacementASE2QdlbinName = "
         "'Data\\Foule\\Autre.qdl' end\n");
    auto* masse = Find<TParticule_Launcher_GroupeCoherentArene_MassBuilder>("Masse");
    ASSERT_NE(masse, nullptr);
    EXPECT_EQ(masse->GetGroupCount(), 2) << (Shown().empty() ? std::string() : Shown().front());
    EXPECT_EQ(Find<TParticule_Launcher_GroupeCoherentArene_MassBuilder>("Autre")->GetGroupCount(), 0);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown().front().find("Autre.qdl] ne commence pas par une liste de groupes"), std::string::npos)
        << Shown().front();

    // Counts the units of the marker type in the world's list. The ordinary unit made below is of
    // another type and does not count, so the difference from the earlier count is the number of
    // crowds made.
    auto markers = [] {
        int n = 0;
        for (const TXalListNode* node = WorldContext().UnitList->Head(); node; node = node->GetNext())
            n += dynamic_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(
                     static_cast<TSuperXalObject*>(node->GetData())) != nullptr;
        return n;
    };
    const int before = markers();
    Step(0.05);
    TunitBalise* u = NewUnit();
    LaunchOnSon(masse, u, u->GetMobilePosition());
    EXPECT_EQ(markers(), before + 2) << "one crowd a group";
    EXPECT_EQ(masse->GetGroupCount(), 0) << "the placement is let go";
    LaunchOnSon(masse, u, u->GetMobilePosition());
    EXPECT_EQ(markers(), before + 2);
    // Lets the new crowds run a little after the builder has dropped its placement, while the
    // directory manager is still there.
    for (int i = 0; i < 5; ++i) Step(0.05);
    XalFree(dm);
}
