// Channels admitting the requests of a frame: the spatial filter on a full channel, the
// instant channels, the surplus no filter can remove, and a long random run checked against a
// plain count of the slots.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "effects/LaunchFixture.h"
#include "foundation/text/NewStringList.h"
#include "platform/Random.h"
#include "sound/requests/SoundRequest.h"

namespace {

class SoundRequestTest : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        Sound = XalNew<TVirtualSound_MetaData>();
        Sound->WaveFileNames = XalNew<TNewStringList>();
        Sound->WaveFileNames->Add("Data\\Sons\\Cloche.wav");
        Canal = XalNew<TSoundCanal>();
        Requests = XalNew<TSoundRequestManager>();
        Requests->SetStarter([this](TSoundRequest* r) { Started.push_back(r); });
        All = XalNew<TKillableList>();
    }
    void TearDown() override {
        KillAll();
        XalFreeAndNil(All);
        XalFreeAndNil(Canal);
        XalFreeAndNil(Requests);
        XalFreeAndNil(Sound);
        XalRandomize(0);
        LaunchFixture::TearDown();
    }
    // The channel's queue, made as the engine makes it; the map is 0..10,000 on both axes.
    TPlayRequestManager* Queue() {
        if (!Canal->GetPlayRequestManager()) {
            auto* m = TPlayRequestManager::Make(Canal, Requests);
            static_cast<TPlayRequestFilterRepartitionSpatiale*>(m->Filters().back())->Inside =
                [](const TD3DVector& p) { return p.x >= 0 && p.x < 10000 && p.y >= 0 && p.y < 10000; };
            Canal->SetPlayRequestManager(m);
        }
        return static_cast<TPlayRequestManager*>(Canal->GetPlayRequestManager());
    }
    // A request at `at` (nil: without position), handed to the channel.
    TSoundRequest* Request(int32_t priority, TMobile* at = nullptr) {
        auto* r = XalNew<TSoundRequest>();
        r->Sound = Sound;
        r->Canal = Canal;
        r->Priority = priority;
        r->Position = at;
        All->AddLast(r);
        Queue()->Add(r);
        return r;
    }
    TMobile* At(float x, float y) { return NewUnit({x, y, 0})->GetMobilePosition(); }
    static bool Alive(TSoundRequest* r) { return !r->IsXalDead() && !r->IsDying(); }
    void KillAll() {
        // Killed requests have left the list by themselves.
        std::vector<TSoundRequest*> alive;
        for (All->First(); !All->IsDone(); All->Next())
            if (auto* r = static_cast<TSoundRequest*>(All->GetCurrent())) alive.push_back(r);
        for (TSoundRequest* r : alive)
            if (Alive(r)) r->Kill();
        KillMapUnits();
        Collect();
    }
    // One frame: the channel's step, then the starts.
    void Step(int32_t turn = 1) {
        Started.clear();
        Queue()->Update(turn);
        Requests->Update();
    }
    std::vector<int32_t> StartedPriorities() const {
        std::vector<int32_t> p;
        for (TSoundRequest* r : Started) p.push_back(r->Priority);
        std::sort(p.begin(), p.end());
        return p;
    }

    TVirtualSound_MetaData* Sound = nullptr;
    TSoundCanal* Canal = nullptr;
    TSoundRequestManager* Requests = nullptr;
    std::vector<TSoundRequest*> Started;
    TKillableList* All = nullptr;
};

}  // namespace

TEST_F(SoundRequestTest, AFullCellLosesItsLowestPriorities) {
    Canal->NbSoundMax = 4;
    Canal->NbPlayingSound = 2;
    XalRandomize(7);
    for (int32_t p : {5, 1, 4, 2, 3}) Request(p, At(100 + float(p) * 10, 200));
    Step(3);
    EXPECT_EQ(StartedPriorities(), (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(Canal->NbPlayingSound, 4);
    for (TSoundRequest* r : Started) {
        EXPECT_TRUE(r->Counted);
        EXPECT_EQ(r->TurnNumber, 3);
    }
    EXPECT_EQ(Queue()->QueueCount(), 0);
    ASSERT_EQ(Requests->Infos().size(), 1u);
    EXPECT_EQ(Requests->Infos()[0]->NbRequestTotal, 2);
}

// One cell whose priorities follow neither the order the requests came in nor their places on
// the map (either way round): only the lowest three go, whatever else a removal might go by.
TEST_F(SoundRequestTest, TheCellsLowestPrioritiesGoWhateverTheirOrderOrPlace) {
    Canal->NbSoundMax = 4;
    Canal->NbPlayingSound = 2;
    XalRandomize(7);
    const struct {
        int32_t priority;
        float x;
    } arrivals[] = {{2, 150}, {9, 130}, {1, 110}, {7, 170}, {3, 120}};
    std::vector<TSoundRequest*> made;
    for (const auto& a : arrivals) made.push_back(Request(a.priority, At(a.x, 200)));
    Step();
    EXPECT_EQ(StartedPriorities(), (std::vector<int32_t>{7, 9}));
    // The removed ones are the ones no longer queued nor started: none of them started.
    for (TSoundRequest* r : made)
        if (r->Priority <= 3) EXPECT_FALSE(r->Counted) << r->Priority;
    EXPECT_EQ(Queue()->QueueCount(), 0);
}

// Five cells: three of them, drawn from the program's generator, lose their only request; the
// same seed draws the same cells.
TEST_F(SoundRequestTest, FiveCellsLoseThreeDrawnFromTheProgramsGenerator) {
    Canal->NbSoundMax = 4;
    auto run = [this](uint32_t seed) {
        KillAll();
        Canal->NbPlayingSound = 2;
        XalRandomize(seed);
        for (int32_t i = 0; i < 5; ++i) Request(10 - i, At(340 + 680 * float(i), 340));
        Step();
        EXPECT_EQ(Started.size(), 2u);
        EXPECT_EQ(Canal->NbPlayingSound, 4);
        return StartedPriorities();
    };
    std::set<std::vector<int32_t>> outcomes;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        const std::vector<int32_t> first = run(seed);
        EXPECT_EQ(run(seed), first) << "seed " << seed;
        outcomes.insert(first);
    }
    // Not simply the two highest priorities every time.
    EXPECT_GT(outcomes.size(), 1u);
}

TEST_F(SoundRequestTest, AnInstantChannelAdmitsOrDropsAtOnce) {
    Canal->NbSoundMax = 1;
    Canal->InstantAdd = true;
    TSoundRequest* a = Request(0);
    EXPECT_TRUE(a->Counted);
    EXPECT_EQ(Canal->NbPlayingSound, 1);
    TSoundRequest* b = Request(9);
    EXPECT_FALSE(b->Counted);
    EXPECT_EQ(Queue()->QueueCount(), 1);
    Step();
    ASSERT_EQ(Started.size(), 1u);
    EXPECT_EQ(Started[0], a);
    // Its end frees the slot for the next one.
    a->Kill();
    EXPECT_EQ(Canal->NbPlayingSound, 0);
    EXPECT_TRUE(Request(0)->Counted);
}

// Sounds off the map cannot be filtered out: beyond the free slots they are dropped uncounted,
// and releasing every one of them never drives the count below 0.
TEST_F(SoundRequestTest, SurplusOffTheMapIsDroppedAndTheCountStaysInRange) {
    Canal->NbSoundMax = 2;
    std::vector<TSoundRequest*> made;
    for (int32_t i = 0; i < 5; ++i) made.push_back(Request(i, i % 2 ? At(-500, 20) : nullptr));
    Step();
    EXPECT_EQ(Started.size(), 2u);
    EXPECT_EQ(Canal->NbPlayingSound, 2);
    EXPECT_EQ(std::count_if(made.begin(), made.end(), [](TSoundRequest* r) { return r->Counted; }), 2);
    for (TSoundRequest* r : made) r->Kill();
    EXPECT_EQ(Canal->NbPlayingSound, 0);
    // Nothing free: the whole queue goes.
    Canal->NbSoundMax = 0;
    Request(1, At(100, 100));
    Step();
    EXPECT_TRUE(Started.empty());
    Collect();
}

TEST_F(SoundRequestTest, RequestsKilledWhileQueuedAreSkipped) {
    Canal->NbSoundMax = 3;
    TSoundRequest* a = Request(1, At(100, 100));
    TSoundRequest* b = Request(2, At(100, 100));
    a->Kill();
    Step();
    ASSERT_EQ(Started.size(), 1u);
    EXPECT_EQ(Started[0], b);
    EXPECT_EQ(Canal->NbPlayingSound, 1);
}

// A thousand frames of random arrivals, ends and kills against a count of the live admitted
// requests: the channel's count always equals it and stays within 0 and the limit.
TEST_F(SoundRequestTest, ARandomRunKeepsTheSlotCountExact) {
    std::mt19937 rng(1234);
    XalRandomize(99);
    for (bool instant : {false, true})
        for (int32_t max : {0, 1, 3}) {
            KillAll();
            Canal->NbPlayingSound = 0;
            Canal->NbSoundMax = max;
            Canal->InstantAdd = instant;
            std::vector<TMobile*> spots{At(100, 100), At(2000, 100), At(100, 5000), At(-300, -300)};
            std::vector<TSoundRequest*> live;
            int32_t started = 0;
            for (int32_t frame = 0; frame < 1000; ++frame) {
                const int32_t arrivals = int32_t(rng() % 5);
                for (int32_t i = 0; i < arrivals; ++i) {
                    const uint32_t where = rng() % 5;
                    live.push_back(Request(int32_t(rng() % 10), where < 4 ? spots[where] : nullptr));
                }
                Step(frame);
                started += int32_t(Started.size());
                // Ends and kills, queued or playing alike.
                for (TSoundRequest*& r : live)
                    if (rng() % 3 == 0) {
                        r->Kill();
                        r = nullptr;
                    }
                std::erase(live, nullptr);
                // The engine ends what its channel dropped: the same here.
                for (TSoundRequest*& r : live)
                    if (!r->Counted && !r->Queued) {
                        r->Kill();
                        r = nullptr;
                    }
                std::erase(live, nullptr);
                const auto counted =
                    std::count_if(live.begin(), live.end(), [](TSoundRequest* r) { return r->Counted; });
                ASSERT_EQ(Canal->NbPlayingSound, counted) << "frame " << frame << ", limit " << max;
                ASSERT_GE(Canal->NbPlayingSound, 0);
                ASSERT_LE(Canal->NbPlayingSound, max);
                if (frame % 50 == 0) Collect();
            }
            if (max > 0) EXPECT_GT(started, 100);
            else EXPECT_EQ(started, 0);
        }
}
