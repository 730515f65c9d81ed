/*
 * Checks particles, random vectors and launchers by what can be counted or read back after a
 * controlled amount of time. The single-particle tests set the age or step time by hand and call
 * Step on the particle itself. The launcher tests typically load an effect from text, hang a son
 * under a unit, run one turn, launch, then run further turns and read the son's particle list. The
 * turn before the launch matters: a launch emits its first particles at once, from the
 * previous-turn duration already recorded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "ParticleFixture.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "foundation/containers/XalList.h"
#include "platform/FileSystem.h"
#include "platform/Random.h"

namespace {

// No Frequence is given, so loading derives one: 20 particles over 0.01 s is 2000 a second.
const char* const kBurst =
    "object Burst : TParticule_Launcher NbParticuleToLaunch = 20 DureeParticule = 5 SizeInitial = 1 SizeFinal = 2 "
    "end\n";

int32_t Count(TMobileSonParticule* son) { return son->GetParticleCount(); }

// New particles join at the tail, so the head is the oldest one alive. Callers dereference the
// result, so the list must not be empty.
TParticule* First(TMobileSonParticule* son) { return static_cast<TParticule*>(son->GetParticles()->Head()); }

}  // namespace

// ---- particles on their own ----

TEST(Particule, AClassicParticleLivesUntilItsAgePassesItsLife) {
    auto* p = XalNew<TParticule_Classique>(TD3DVector{1, 2, 3});
    p->Life = 2;
    // SizeDelta is the change over the whole life, not the final size: this particle grows from 1
    // to 4.
    p->SizeInitial = 1, p->SizeDelta = 3;
    p->SetColours(0xFF0A0000u, 0x000F00FFu);  // red 10 → 15, blue 0 → 255, alpha 255 → 0
    p->ClefStart = 0, p->ClefDelta = 1;
    // Age 1 of life 2 is the fraction 0.5, giving size 1 + 3 × 0.5 = 2.5 and key 0 + 1 × 0.5. In
    // the colour, alpha is 255 − 128 = 0x7F, red 10 + 2 = 0x0C and blue 0x80.
    p->Age = 1;
    ASSERT_TRUE(p->Step(nullptr));
    EXPECT_FLOAT_EQ(p->Size, 2.5f);
    EXPECT_FLOAT_EQ(p->Phase, 0.5f);
    // Half of 5 is 2.5, which goes to the even 2; half of 255 is 127.5, to 128; of −255, to −128.
    EXPECT_EQ(p->Colour, 0x7F0C0080u);
    p->Age = 2;
    EXPECT_TRUE(p->Step(nullptr)) << "it dies after its life, not at it";
    p->Age = 2.001f;
    EXPECT_FALSE(p->Step(nullptr));
    EXPECT_FLOAT_EQ(p->GetPosition().z, 3.0f);
    XalFree(p);
}

TEST(Particule, FrictionStopsTheParticleBeforeTheAccelerationActs) {
    auto* p = XalNew<TParticule_ClassiqueAvecVitesseEtPhysique>(kVecZero);
    p->Life = 10;
    p->Velocity = {50, 0, 0};
    // Solid friction takes 100 × 0.5 s = 50 from the speed, exactly all of it. The position stays
    // at 0 because friction acts before the move.
    p->FrottementSolide = 100, p->HasFrottement = true;
    p->StepTime = 0.5f;
    ASSERT_TRUE(p->Step(nullptr));
    EXPECT_FLOAT_EQ(p->Velocity.x, 0);
    EXPECT_FLOAT_EQ(p->GetPosition().x, 0);

    // Less loss than speed: the velocity shrinks along itself, then the particle moves.
    p->Velocity = {0, 40, 0};
    // Fluid friction takes 40 × 1 × 0.1 = 4, leaving 36. Acceleration then adds −10 × 0.1 = −1 on
    // z; were it applied before the friction, z would shrink to −0.9. The move uses the new
    // velocity, 36 × 0.1 = 3.6, where the old one would give 4.
    p->FrottementSolide = 0, p->FrottementFluide = 1;
    p->Acceleration = {0, 0, -10}, p->HasAcceleration = true;
    p->StepTime = 0.1f;
    ASSERT_TRUE(p->Step(nullptr));
    EXPECT_NEAR(p->Velocity.y, 36.0f, 1e-4);
    EXPECT_NEAR(p->Velocity.z, -1.0f, 1e-5);
    EXPECT_NEAR(p->GetPosition().y, 3.6f, 1e-4);
    XalFree(p);
}

TEST(Particule, AKeyFromZeroToOnePlaysAFourFrameAnimationOnce) {
    auto* animation = XalNew<TTextureAnimation>();
    // The test holds its own reference for as long as it compares frames, and gives it back at the
    // end.
    animation->AddRef();
    for (int i = 0; i < 4; ++i) animation->AddFrame(nullptr, nullptr);
    auto* p = XalNew<TParticule_Classique>(kVecZero);
    p->Life = 4, p->ClefStart = 0, p->ClefDelta = 1;
    for (int i = 0; i < 4; ++i) {
        // Ages 0.5, 1.5, 2.5 and 3.5 of a life of 4 give phases 0.125, 0.375, 0.625 and 0.875, the
        // middle of each quarter, so rounding at a frame boundary cannot change the answer.
        p->Age = float(i) + 0.5f;
        ASSERT_TRUE(p->Step(nullptr));
        EXPECT_EQ(animation->GetFrameAt(p->Phase), animation->GetFrame(i)) << "age " << p->Age;
    }
    XalFree(p);
    animation->ReleaseRef();
}

// ---- random vectors ----

TEST(RandomVector, TheBallShellLiesBetweenItsInnerRadiusAndItsRadius) {
    auto* box = XalNew<TRandomVectorDescriptor_Boite>();
    box->UseRandomSphere = true;
    // In the ball these are radii, while in the cube below they are full widths, so the same 10
    // reaches 10 from the centre in one and 5 in the other.
    box->RandomX = box->RandomY = box->RandomZ = 10;
    box->ProportionRayonMin = 0.5f;
    box->CentreZ = 100;
    float lo = 1e9f, hi = 0;
    for (int i = 0; i < 2000; ++i) {
        TD3DVector v;
        box->GetVector(v);
        const float r = std::sqrt(v.x * v.x + v.y * v.y + (v.z - 100) * (v.z - 100));
        lo = std::min(lo, r), hi = std::max(hi, r);
    }
    // The inner bound is 10 × RadiusOf(0, 0.125f) = 3.655, not half of 10; 0.125 is the proportion
    // 0.5 cubed. The upper bound on lo and the lower bound on hi make sure the draws fill the
    // shell instead of bunching inside it.
    EXPECT_GE(lo, 3.655f - 1e-3f);
    EXPECT_LT(lo, 3.8f);
    EXPECT_LT(hi, 10.0f);
    EXPECT_GT(hi, 9.5f);
    EXPECT_NEAR(TRandomVectorDescriptor_Boite::RadiusOf(0, 0.125f), 0.3655f, 1e-5);

    // The cylinder turns only X and Y; the cube keeps each axis within its half width.
    box->UseRandomSphere = false, box->UseRandomCylindreAxeZ = true;
    // A width of 4 around the centre 100 keeps z in 98..102, for the cylinder and the cube alike.
    box->RandomZ = 4;
    for (int i = 0; i < 500; ++i) {
        TD3DVector v;
        box->GetVector(v);
        const float r = std::sqrt(v.x * v.x + v.y * v.y);
        ASSERT_GE(r, 3.655f - 1e-3f);
        ASSERT_LT(r, 10.0f);
        ASSERT_LE(std::fabs(v.z - 100), 2.0f);
    }
    box->UseRandomCylindreAxeZ = false;
    for (int i = 0; i < 500; ++i) {
        TD3DVector v;
        box->GetVector(v);
        ASSERT_LE(std::fabs(v.x), 5.0f);
        ASSERT_LE(std::fabs(v.z - 100), 2.0f);
    }
    XalFree(box);
}

// ---- the launcher ----

using ParticleLaunch = ParticleFixture;

TEST_F(ParticleLaunch, ABurstBecomesAHundredthOfASecondAtItsRateAndWarnsAboutWhatItIgnores) {
    // Each object sets up one case. Loud has both a count and a rate, so its duration becomes 10 /
    // 100 = 0.1 s and the 3 it was given is dropped. Quiet has a rate but no end. Ways shows that
    // a negative distance counts as set.
    Load(std::string(kBurst) +
         "object Loud : TParticule_Launcher NbParticuleToLaunch = 10 Frequence = 100 DureeEnSecondes = 3 Infini = True "
         "DistanceEntreParticule = 5 end\n"
         "object Quiet : TParticule_Launcher Frequence = 10 end\n"
         "object Ways : TParticule_Launcher DistanceEntreParticule = -5 DureeEnSecondes = 1 FrequenceRandomFactor = 0.5 "
         "end\n");
    auto* burst = Find<TParticule_Launcher>("Burst");
    EXPECT_FLOAT_EQ(burst->DureeEnSecondes, 0.01f);
    EXPECT_FLOAT_EQ(burst->Frequence, 2000.0f);
    auto* loud = Find<TParticule_Launcher>("Loud");
    EXPECT_FLOAT_EQ(loud->DureeEnSecondes, 0.1f);
    // The whole list is compared, so order and wording both matter, and Burst must add no message
    // of its own.
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "DureeEnSecondes <> 0 ! dans l'effet : [Loud]", "Infini = true ! dans l'effet : [Loud]",
                           "DistanceEntreParticule <> 0 dans l'effet : [Loud]",
                           "DureeEnSecondes = 0 et Infini=false dans l'effet : [Quiet]",
                           "FrequenceRandomFactor <> 0 dans l'effet : [Ways]",
                           "DistanceEntreParticule <> 0 dans l'effet : [Ways]"}));
}

TEST_F(ParticleLaunch, ABurstOfTwentyGivesNineteenParticlesInItsFirstStep) {
    Load(kBurst);
    TunitBalise* u = NewUnit();
    auto* son = Son(u);
    // Records 0.05 s as the previous turn's duration, which the launch below reads for its first
    // emission.
    Step(0.05);
    LaunchOnSon(Find<TEffetDescriptor>("Burst"), u, son);
    // Births come 1 / 2000 = 0.0005 s apart, from 0.0005 to 0.0095. The twentieth would fall at
    // 0.01, where the launch ends. No turn runs between launch and count.
    EXPECT_EQ(Count(son), 19);
    // Births spread over the first hundredth: the last is the youngest, all started.
    TParticule* p = First(son);
    EXPECT_TRUE(p->Started);
    EXPECT_NEAR(p->Age, 0.05f - 0.0005f, 1e-5);
    Step(0.05);
    Step(0.05);
    EXPECT_EQ(Count(son), 19) << "the launch is over; its particles live on";
    EXPECT_TRUE(son->HasTimer());
    EXPECT_NEAR(First(son)->Size, 1.0f + (First(son)->Age / 5.0f), 1e-4);
}

TEST_F(ParticleLaunch, AnEndlessLaunchEmitsAtItsFrequencyUntilStopped) {
    Load("object Endless : TParticule_Launcher Frequence = 10 Infini = True DureeParticule = 100 end\n"
         "object Never : TParticule_Launcher Frequence = 100 Infini = True DureeParticule = 100 ProbabiliteZaper = 1 "
         "end\n");
    TunitBalise* u = NewUnit();
    auto* son = Son(u);
    auto* other = Son(u);
    Step(0.05);
    LaunchOnSon(Find<TEffetDescriptor>("Endless"), u, son);
    LaunchOnSon(Find<TEffetDescriptor>("Never"), u, other);
    for (int i = 0; i < 40; ++i) Step(0.05);
    // Forty turns of 0.05 s at 10 a second make 20; the tolerance of 1 covers where the first and
    // last births fall.
    EXPECT_NEAR(Count(son), 20, 1);
    EXPECT_EQ(Count(other), 0) << "a zapping probability of 1 never makes a particle";
    // Ends the launch but not its particles. They live 100 s, so none can die during the next
    // second and hide a new birth in the count.
    son->GetOrderCerveau()->KillAllFils();
    Collect();
    const int32_t before = Count(son);
    for (int i = 0; i < 20; ++i) Step(0.05);
    EXPECT_EQ(Count(son), before);
}

// Particles are only seen: their draws come from the presentation's stream, so a match plays
// alike however many of them are on screen.
TEST_F(ParticleLaunch, ParticlesNeverDrawFromTheSimulationsRandomStream) {
    // Counts the draws and passes them on to the base generator, so the launch still gets usable
    // numbers.
    struct TCounting : TXalRandomGenerator {
        int32_t Next(int32_t range) override {
            ++Draws;
            return TXalRandomGenerator::Next(range);
        }
        int Draws = 0;
    } simulation, visual;
    // Both generators are locals installed globally, so they must be swapped back before the test
    // returns. An ASSERT placed between here and the restoring calls could return early and leave
    // the globals pointing at dead objects.
    TXalRandomGenerator* oldSimulation = SetXalRandomGenerator(&simulation);
    TXalRandomGenerator* oldVisual = SetXalVisualRandomGenerator(&visual);
    // A zapping probability between 0 and 1 gives the launch a chance to draw for, so the visual
    // count cannot stay at 0 for want of randomness.
    Load("object Sparks : TParticule_Launcher Frequence = 50 Infini = True DureeParticule = 1 "
         "ProbabiliteZaper = 0.5 end\n");
    TunitBalise* u = NewUnit();
    auto* son = Son(u);
    Step(0.05);
    LaunchOnSon(Find<TEffetDescriptor>("Sparks"), u, son);
    for (int i = 0; i < 20; ++i) Step(0.05);
    son->GetOrderCerveau()->KillAllFils();
    Collect();
    SetXalRandomGenerator(oldSimulation);
    SetXalVisualRandomGenerator(oldVisual);
    EXPECT_GT(visual.Draws, 0);
    EXPECT_EQ(simulation.Draws, 0);
}

TEST_F(ParticleLaunch, AHiddenSonSkipsTheParticlesDueMeanwhile) {
    // At 20 a second a turn of 0.05 s brings one particle, so counts below can be read as turns.
    // The life of 100 s keeps deaths out of them.
    Load("object Endless : TParticule_Launcher Frequence = 20 Infini = True DureeParticule = 100 end\n"
         "object Always : TParticule_Launcher Frequence = 20 Infini = True DureeParticule = 100 "
         "CreateParticuleSiInvisible = True end\n");
    TunitBalise* u = NewUnit();
    auto* son = Son(u);
    auto* always = Son(u);
    Step(0.05);
    LaunchOnSon(Find<TEffetDescriptor>("Endless"), u, son);
    LaunchOnSon(Find<TEffetDescriptor>("Always"), u, always);
    for (int i = 0; i < 10; ++i) Step(0.05);
    const int32_t seen = Count(son);
    EXPECT_NEAR(seen, 10, 1);
    son->SetHidden(true);
    always->SetHidden(true);
    EXPECT_FALSE(son->IsVisible());
    EXPECT_FALSE(son->GetDrawer()->Active()) << "a hidden son costs nothing in its layer's drawing";
    for (int i = 0; i < 20; ++i) Step(0.05);
    EXPECT_EQ(Count(son), seen);
    // Ten turns in sight and twenty hidden, at one particle each.
    EXPECT_NEAR(Count(always), 30, 1);
    son->SetHidden(false);
    for (int i = 0; i < 10; ++i) Step(0.05);
    // Back in sight: on within a few turns at the old rate; of the hidden second only the turns
    // since the launch last looked (at most six) come out.
    EXPECT_GE(Count(son), seen + 3);
    // Ten turns in sight give at most 10, plus the 6 caught up. Making up the whole hidden second
    // would add 20 and break this bound.
    EXPECT_LE(Count(son), seen + 16);
    EXPECT_TRUE(son->GetDrawer()->Active());
}

TEST_F(ParticleLaunch, ADistanceLaunchEmitsAlongThePathTheSonTravelled) {
    Load("object Trail : TParticule_Launcher DistanceEntreParticule = 100 Infini = True DureeParticule = 100 end\n");
    TunitBalise* u = NewUnit({1000, 1000, 0});
    auto* son = Son(u);
    Step(0.05);
    LaunchOnSon(Find<TEffetDescriptor>("Trail"), u, son);
    for (int i = 0; i < 5; ++i) Step(0.05);
    EXPECT_EQ(Count(son), 0) << "standing still";
    // A jump of 250 with a spacing of 100 puts particles at 1100 and 1200 and leaves 50 over.
    // Positions are in world coordinates here, unlike in the local-frame drawing test.
    u->SetPosition({1250, 1000, 0});
    Step(0.05);
    ASSERT_EQ(Count(son), 2);
    TParticule* p = First(son);
    EXPECT_NEAR(p->GetPosition().x, 1100, 1e-2);
    EXPECT_NEAR(static_cast<TParticule*>(p->GetNext())->GetPosition().x, 1200, 1e-2);
    // The next emission counts from the last particle.
    u->SetPosition({1310, 1000, 0});
    Step(0.05);
    // From the last particle at 1200 the path to 1310 is 110, enough for one more. Counted from
    // the unit's former place at 1250 it would be 60, and none would come.
    EXPECT_EQ(Count(son), 3);
}

TEST_F(ParticleLaunch, ParticlesMoveAgeAndDieAndTheTimerStopsWithTheLast) {
    // A burst of n gives n − 1: the n-th birth would fall on the end of the launch.
    Load("object Spray : TParticule_Launcher NbParticuleToLaunch = 2 DureeParticule = 0.3 "
         "Vitesse = object : TRandomVectorDescriptor_Boite CentreZ = 100 end "
         "Acceleration = object : TRandomVectorDescriptor_Boite CentreZ = -100 end end\n");
    auto* spray = Find<TParticule_Launcher>("Spray");
    // Giving a velocity or acceleration vector is what makes the launcher create the moving kind
    // of particle, as the cast below confirms.
    EXPECT_TRUE(spray->HasPhysique());
    TunitBalise* u = NewUnit({0, 0, 0});
    auto* son = Son(u);
    Step(0.1);
    LaunchOnSon(spray, u, son);
    ASSERT_EQ(Count(son), 1);
    EXPECT_NE(dynamic_cast<TParticule_ClassiqueAvecVitesseEtPhysique*>(First(son)), nullptr);
    Step(0.1);
    // The upward speed of 100 would need a full second to be cancelled by −100, far longer than
    // the life of 0.3 s, so the particle is still rising.
    EXPECT_GT(First(son)->GetPosition().z, 0);
    // The particle is 0.195 s old here and passes 0.3 s in the second of these turns; the others
    // are margin.
    for (int i = 0; i < 5; ++i) Step(0.1);
    EXPECT_EQ(Count(son), 0);
    EXPECT_FALSE(son->HasTimer());
}

TEST_F(ParticleLaunch, ALaunchOnAMobileWithoutParticlesEndsAtOnce) {
    Load(kBurst);
    TunitBalise* u = NewUnit();
    Step(0.05);
    // Launches on the unit's own mobile, which holds no particles, instead of on a son.
    LaunchOnUnit(Find<TEffetDescriptor>("Burst"), u);
    Step(0.05);
    Collect();
    EXPECT_EQ(u->GetMobilePosition()->GetOrderCerveau()->CountFils(), 0);
}

// ---- drawing ----

TEST_F(ParticleLaunch, GroundParticlesDrawOneQuadEachOnTheirMatrix) {
    TunitBalise* u = NewUnit({500, 0, 0});
    auto* son = Son<TMobileSonParticule_NewDecal3D>(u);
    // Particle positions are now relative to the son, which stands at x = 500.
    son->SetLocalFrame(true);
    TParticleQuadRecorder rec(TSuperSupportForDecal::kWorldVertexSize);
    son->GetSupport()->SetTriangleExportFilter(&rec);
    for (int i = 0; i < 3; ++i) {
        auto* p = XalNew<TParticule_Classique>(TD3DVector{float(i) * 10, 0, 0});
        // Draw runs without any Step before it, so size and colour are set directly and not
        // derived from the age.
        p->Life = 10, p->Size = 2, p->Colour = 0xFF00FF00u;
        son->AddParticle(p);
    }
    son->Draw(nullptr);
    // With four vertices to a quad, vertices 8 and 9 belong to the third particle, at local x 20.
    // Its edges lie at 510 and 530, and the colour follows the three position floats at offset 12.
    ASSERT_EQ(rec.Quads(), 3);
    // Size 2 × 10 units around the particle, moved into the son's frame.
    EXPECT_FLOAT_EQ(rec.F(8, 0), 500 + 20 - 10);
    EXPECT_FLOAT_EQ(rec.F(9, 0), 500 + 20 + 10);
    EXPECT_EQ(rec.U(8, 12), 0xFF00FF00u);
    // The recorder dies with this scope while the son lives until TearDown, so the support must
    // let go of it first.
    son->GetSupport()->SetTriangleExportFilter(nullptr);
}

TEST_F(ParticleLaunch, TheDemoEffectsLoadQuietlyAndFillTheirSons) {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(std::string(root) + "/data/Kardun/DataLight/Effet/Demo/Particules.qdl", text));
    Load(text);
    EXPECT_TRUE(Shown().empty());
    TunitBalise* u = NewUnit({0, 0, 0});
    TMobileSonParticule* sons[3] = {Son<TMobileSonParticule_NewDecal2D>(u), Son<TMobileSonParticule_LigneEpaisse2D>(u),
                                    Son(u)};
    Step(0.05);
    const char* names[3] = {"Fumee", "Etincelles", "Trainee"};
    for (int i = 0; i < 3; ++i) LaunchOnSon(Find<TEffetDescriptor>(names[i]), u, sons[i]);
    for (int t = 0; t < 20; ++t) {
        // Moving 30 a turn gives a path to any effect that emits by distance; a unit standing
        // still would leave such a son empty.
        u->SetPosition({float(t) * 30, 0, 0});
        Step(0.05);
    }
    for (int i = 0; i < 3; ++i) EXPECT_GT(sons[i]->GetParticleCount(), 0) << names[i];
    EXPECT_NE(dynamic_cast<TParticule_ClassiqueAvecVitesseEtPhysique*>(First(sons[1])), nullptr);
}

TEST_F(ParticleLaunch, AnAbsurdRateOrJumpIsCutShortRatherThanStallingTheTurn) {
    // Uncut, Deluge would owe 10⁹ × 0.05 = 50 million particles in one turn, and Semis 100000 /
    // 0.001 = 100 million after the jump. Both stop at 10000.
    Load("object Deluge : TParticule_Launcher Frequence = 1000000000 Infini = True DureeParticule = 0.01 end\n"
         "object Semis : TParticule_Launcher DistanceEntreParticule = 0.001 Infini = True DureeParticule = 10 end\n");
    TunitBalise* u = NewUnit({0, 0, 0});
    auto* deluge = Son(u);
    auto* semis = Son(u);
    Step(0.05);
    LaunchOnSon(Find<TEffetDescriptor>("Deluge"), u, deluge);
    LaunchOnSon(Find<TEffetDescriptor>("Semis"), u, semis);
    // Counted before another turn runs, since these particles live only 0.01 s.
    EXPECT_EQ(Count(deluge), 10000);
    u->SetPosition({100000, 0, 0});
    Step(0.05);
    EXPECT_EQ(Count(semis), 10000);
}

// ---- the launcher's pool ----

TEST_F(ParticleLaunch, ParticlesComingAndGoingReuseTheBlocksOfTheirLaunchersPool) {
    Load("object Flow : TParticule_Launcher Frequence = 200 Infini = True DureeParticule = 0.5 end\n"
         "object Spray : TParticule_Launcher Frequence = 200 Infini = True DureeParticule = 0.5 "
         "Vitesse = object : TRandomVectorDescriptor_Boite CentreZ = 100 end "
         "Acceleration = object : TRandomVectorDescriptor_Boite CentreZ = -100 end end\n");
    TParticule_Launcher* launchers[2] = {Find<TParticule_Launcher>("Flow"), Find<TParticule_Launcher>("Spray")};
    TunitBalise* u = NewUnit();
    TMobileSonParticule* sons[2] = {Son(u), Son(u)};
    Step(0.05);
    for (int i = 0; i < 2; ++i) LaunchOnSon(launchers[i], u, sons[i]);
    // Two seconds: births and deaths balance at about a hundred alive.
    for (int t = 0; t < 40; ++t) Step(0.05);
    // The baseline is taken once births and deaths balance at 200 × 0.5 = 100 alive. Taken
    // earlier, it would catch the pool still growing.
    int chunks[2];
    for (int i = 0; i < 2; ++i) {
        const TParticulePool* pool = launchers[i]->GetParticulePool();
        ASSERT_NE(pool, nullptr);
        chunks[i] = pool->ChunkCount();
        EXPECT_GE(chunks[i], 1);
        EXPECT_EQ(TParticulePool::OwnerOf(First(sons[i])), pool);
    }
    EXPECT_NE(dynamic_cast<TParticule_ClassiqueAvecVitesseEtPhysique*>(First(sons[1])), nullptr);
    // Twenty seconds more: four thousand births each, in the blocks the dead left.
    for (int t = 0; t < 400; ++t) Step(0.05);
    for (int i = 0; i < 2; ++i) {
        const TParticulePool* pool = launchers[i]->GetParticulePool();
        EXPECT_GT(Count(sons[i]), 50);
        // Holds because each launcher feeds a single son, so every live block belongs to a
        // particle in that son's list.
        EXPECT_EQ(pool->LiveCount(), Count(sons[i]));
        EXPECT_EQ(pool->ChunkCount(), chunks[i]);
    }
}

// Under the address sanitizer a pool freed too early fails here as a use after release, and a
// pool never freed as a leak.
TEST_F(ParticleLaunch, ALauncherReleasedBeforeItsParticlesLeavesThePoolToTheLastOfThem) {
    // Made by hand and not loaded, so the test owns the launcher and can free it early; XalLoaded
    // must then be called here as well.
    auto* launcher = XalNew<TParticule_Launcher>();
    launcher->DureeParticule = 0.2f;
    launcher->XalLoaded();
    TunitBalise* u = NewUnit();
    auto* son = Son(u);
    Step(0.05);
    for (int i = 0; i < 100; ++i) son->AddParticle(launcher->CreateParticule(son, kVecZero));
    ASSERT_EQ(Count(son), 100);
    EXPECT_EQ(launcher->GetParticulePool()->LiveCount(), 100);
    // Division rounded up: were a chunk to hold 40 blocks, 100 particles would need 139 / 40 = 3.
    EXPECT_EQ(launcher->GetParticulePool()->ChunkCount(), (100 + TParticulePool::kBlocksPerChunk - 1) /
                                                              TParticulePool::kBlocksPerChunk);
    XalFree(launcher);
    // Half a second outlasts the life of 0.2 s, so the last particle dies with its launcher long
    // gone. The pool is not read again, as it goes with that particle.
    for (int t = 0; t < 10; ++t) Step(0.05);
    EXPECT_EQ(Count(son), 0);
}
