/*
 * Checks a benchmark that samples named object properties, one frame per timer call, and gathers
 * the frames in a result. Names are resolved when a run starts, values are read at each timer
 * call, and the result stays readable after the stop until a save writes it to a file and lets it
 * go. The fixture supplies a database with one named object, and helpers that turn the result's
 * lists into vectors. The tests call the timer by hand, except the last one, where the task
 * controller's steps do the sampling.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/EditorClasses.h"
#include "editor/benchmark/XalBenchmark.h"
#include "effects/EffectsQDLFixture.h"
#include "effects/stats/GameStatistique.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/CFFlags.h"
#include "foundation/text/NewStringList.h"
#include "app/tasks/GameBigMode.h"
#include "app/tasks/TaskControlerKardun.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/UserStore.h"

namespace {

// Objects of a class with integer, float and string properties, named in the test's database.
class Benchmark : public EffectsQDL {
protected:
    void SetUp() override {
        EffectsQDL::SetUp();
        RegisterEditorClasses();
        Map = Named("BENCH/Map");
        Bench = XalNew<TXalBenchmarkPropertyManagor>();
        Bench->PropertyNameList = XalNew<TNewStringList>();
        Bench->BaseSaveFileNameWithoutExtension = "BenchTest";
    }
    // The benchmark goes first because it may still refer to the sampled object, and the base
    // fixture with the database goes last.
    void TearDown() override {
        XalFreeAndNil(Bench);
        XalFreeAndNil(Map);
        EffectsQDL::TearDown();
    }
    // The object is registered in the database but still has to be freed by the test or by
    // TearDown.
    TMapStatistique* Named(const std::string& name) {
        auto* m = XalNew<TMapStatistique>();
        Db->AddObject(name, m);
        return m;
    }
    // Call it before Start, when the names are looked up.
    void Sample(std::initializer_list<const char*> names) {
        for (const char* n : names) Bench->PropertyNameList->Add(n);
    }
    // A null frame or a null value list reads as empty, so a missing frame fails the comparison
    // instead of crashing the test.
    static std::vector<float> Values(const TXalBenchmarkOneFrame* f) {
        std::vector<float> v;
        for (int i = 0; f && f->ValueList && i < f->ValueList->GetCount(); ++i) v.push_back(f->ValueList->GetItem(i));
        return v;
    }
    // A null list also reads as empty, so the tests treat "no comment list" and "a list without
    // lines" alike.
    static std::vector<std::string> Lines(const TNewStringList* l) {
        std::vector<std::string> v;
        for (int i = 0; l && i < l->GetCount(); ++i) v.push_back(l->GetString(i));
        return v;
    }

    TMapStatistique* Map = nullptr;
    TXalBenchmarkPropertyManagor* Bench = nullptr;
};

// A name that cannot be sampled keeps its position in the list, with the reason in place of the
// name, and records 0 in each frame. Column i of a frame therefore belongs to entry i of the name
// list.
TEST_F(Benchmark, EveryNameKeepsItsPlaceWithItsNameOrWhyItIsNotSampled) {
    struct {
        const char* Name;
        std::string Entry;
    } const cases[] = {
        {"BENCH/Map.MapNbTime", "BENCH/Map.MapNbTime"},
        {"BENCH/Missing.MapNbTime", "Objet non trouve : [BENCH/Missing]"},
        {"BENCH/Map.BestScore", "BENCH/Map.BestScore"},
        {"BENCH/Map.NameOfBestTime", "Type de propriete non Supporté : [BENCH/Map.NameOfBestTime]"},
        {"BENCH/Map.NoSuchThing", "Propritete non trouve : [BENCH/Map.NoSuchThing]"},
        // Only the last "." names the property: the rest stays in the object's name.
        {"BENCH/Map.Sub.MapNbTime", "Objet non trouve : [BENCH/Map.Sub]"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        Bench->PropertyNameList->Add(c.Name);
        expected.push_back(c.Entry);
    }
    Map->MapNbTime = 7;
    Map->BestScore = 2.5f;
    Bench->Start();
    Bench->OnTimer();
    // Changed between two timer calls to show that the value is read afresh for each frame and not
    // kept from the start.
    Map->MapNbTime = 8;
    Bench->OnTimer();
    Bench->Stop();

    TXalBenchmarkResult* r = Bench->GetLastResult();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Lines(r->PropertyNameList), expected);
    ASSERT_EQ(r->GetFrameCount(), 2);
    EXPECT_EQ(r->GetFrame(0)->FrameNumber, 0);
    EXPECT_EQ(r->GetFrame(1)->FrameNumber, 1);
    // Positions 0 and 2 are the integer and the float that resolved; the four zeros are the
    // missing object, the string property, the unknown property and the missing "BENCH/Map.Sub".
    EXPECT_EQ(Values(r->GetFrame(0)), (std::vector<float>{7, 0, 2.5f, 0, 0, 0}));
    EXPECT_EQ(Values(r->GetFrame(1)), (std::vector<float>{8, 0, 2.5f, 0, 0, 0}));
    EXPECT_FALSE(r->DateEnJour.empty());
}

TEST_F(Benchmark, CommentsGoToTheResultAndAFrameCommentToTheNextFrameOnly) {
    Bench->Comment = XalNew<TNewStringList>();
    Bench->Comment->Add("fixed line");
    Sample({"BENCH/Map.MapNbTime"});
    Bench->Start();
    Bench->OnTimer();
    // Added after frame 0 was taken, so it waits for the next timer call, goes into frame 1 and is
    // then used up; frame 2 has none.
    Bench->AddFrameComment("between");
    Bench->OnTimer();
    Bench->OnTimer();
    Bench->Stop();

    TXalBenchmarkResult* r = Bench->GetLastResult();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Lines(r->CommentList), std::vector<std::string>{"fixed line"});
    ASSERT_EQ(r->GetFrameCount(), 3);
    EXPECT_TRUE(Lines(r->GetFrame(0)->FrameCommentList).empty());
    EXPECT_EQ(Lines(r->GetFrame(1)->FrameCommentList), std::vector<std::string>{"between"});
    EXPECT_TRUE(Lines(r->GetFrame(2)->FrameCommentList).empty());
}

// The probe keeps the object it found at the start: once released, reading it would read freed
// memory (AddressSanitizer would stop here); the entry records 0 and the frame says why.
TEST_F(Benchmark, AnObjectReleasedWhileRunningRecordsZeroAndIsNotedOnce) {
    TMapStatistique* doomed = Named("BENCH/Doomed");
    doomed->MapNbTime = 5;
    doomed->BestScore = 1.0f;
    Map->MapNbTime = 3;
    // The two entries of the object that will be released stand on either side of one that lives
    // on, so the zeros must land in the right columns.
    Sample({"BENCH/Doomed.MapNbTime", "BENCH/Map.MapNbTime", "BENCH/Doomed.BestScore"});
    Bench->Start();
    Bench->OnTimer();
    XalFree(doomed);
    Bench->OnTimer();
    // A second frame after the release, to show that the note is not repeated.
    Bench->OnTimer();
    Bench->Stop();

    TXalBenchmarkResult* r = Bench->GetLastResult();
    ASSERT_EQ(r->GetFrameCount(), 3);
    EXPECT_EQ(Values(r->GetFrame(0)), (std::vector<float>{5, 3, 1}));
    EXPECT_EQ(Values(r->GetFrame(1)), (std::vector<float>{0, 3, 0}));
    // The note is made once per entry, not once per object: two probes on the same released object
    // give two lines, in the order of the names.
    EXPECT_EQ(Lines(r->GetFrame(1)->FrameCommentList),
              (std::vector<std::string>{"Objet detruit : [BENCH/Doomed.MapNbTime]",
                                        "Objet detruit : [BENCH/Doomed.BestScore]"}));
    EXPECT_TRUE(Lines(r->GetFrame(2)->FrameCommentList).empty());
}

// Save numbers its files from 0000 and takes the first number not in use. It returns the path
// written, or an empty string when there is no stopped run to write.
TEST_F(Benchmark, SaveTakesTheFirstFreeNumberInTheUserDataFolderAndWritesTheResult) {
    // Neither does anything before a run stopped.
    Bench->Stop();
    EXPECT_EQ(Bench->Save(), "");

    const std::string folder = platform::UserDataFolder();
    std::filesystem::create_directories(folder);
    // With 0000 and 0001 occupied, the save must skip both and pick 0002 without overwriting them.
    // The folder string is joined directly to the file name, so it must end with a separator.
    for (const char* taken : {"BenchTest0000.qdl", "BenchTest0001.qdl"}) std::ofstream(folder + taken) << "taken";
    Sample({"BENCH/Map.MapNbTime"});
    Map->MapNbTime = 42;
    Bench->Start();
    Bench->OnTimer();
    Bench->Stop();
    const std::string path = Bench->Save();
    EXPECT_EQ(path, folder + "BenchTest0002.qdl");
    EXPECT_EQ(Bench->GetLastResult(), nullptr);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("TXalBenchmarkResult"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("BENCH/Map.MapNbTime"), std::string::npos) << text.str();
    // The result went with the save: a second one has nothing to write.
    EXPECT_EQ(Bench->Save(), "");
    // The files lie in the user data folder, which outlives the test. Left there, they would shift
    // the numbers of later saves, and the event test expects to clear up 0000.
    for (const char* f : {"BenchTest0000.qdl", "BenchTest0001.qdl", "BenchTest0002.qdl"})
        std::filesystem::remove(folder + f);
}

TEST_F(Benchmark, ItsFourEventsDriveIt) {
    Sample({"BENCH/Map.MapNbTime"});
    Bench->GetStartEvent()->Notify(nullptr, 0);
    EXPECT_TRUE(Bench->IsRunning());
    auto* lines = XalNew<TNewStringList>();
    lines->Add("from data");
    Bench->GetAddFrameCommentEvent()->Notify(lines, 0);
    // The list is freed before the next frame is taken, so the event must have copied the text out
    // of its sender during Notify.
    XalFree(lines);
    Bench->OnTimer();
    Bench->GetStopEvent()->Notify(nullptr, 0);
    EXPECT_FALSE(Bench->IsRunning());
    ASSERT_NE(Bench->GetLastResult(), nullptr);
    // A comment given after the start but before the first timer call belongs to frame 0.
    EXPECT_EQ(Lines(Bench->GetLastResult()->GetFrame(0)->FrameCommentList), std::vector<std::string>{"from data"});
    Bench->GetSaveEvent()->Notify(nullptr, 0);
    EXPECT_EQ(Bench->GetLastResult(), nullptr);
    std::filesystem::remove(platform::UserDataFolder() + "BenchTest0000.qdl");
}

// With the game's task controller the audit layer samples every step; stopping ends it.
TEST_F(Benchmark, TheAuditLayerSamplesEveryStepUntilStopped) {
    platform::TManualClock clock;
    // Time only advances when something sleeps, so the frame times come from the steps and not
    // from the speed of the machine.
    clock.SleepsMoveTime = true;
    platform::SetClock(&clock);
    platform::Application().Reset();
    // Flags are created only if none exist yet; otherwise the pointer stays null and the final
    // free leaves the existing ones alone.
    TCFFlags* flags = CFFlags() ? nullptr : XalNew<TCFFlags>();
    XalGCModes() = TXalGCModes{};
    CreateXalGCSingletons();
    auto* ctl = XalNew<TTaskControlerKardun>(50000);
    StepHooks() = {};

    Sample({"BENCH/Map.MapNbTime"});
    Bench->Start();
    for (int i = 0; i < 3; ++i) ctl->Step();
    Bench->Stop();
    // Three more steps after the stop must add nothing: the frame count stays at 3.
    for (int i = 0; i < 3; ++i) ctl->Step();
    ASSERT_NE(Bench->GetLastResult(), nullptr);
    ASSERT_EQ(Bench->GetLastResult()->GetFrameCount(), 3);
    EXPECT_LT(Bench->GetLastResult()->GetFrame(0)->DateEnSecondes, Bench->GetLastResult()->GetFrame(2)->DateEnSecondes);

    // The collector gets its passes while its singletons still exist; the controller is freed
    // next, and the singletons only after that.
    for (int i = 0; i < 4; ++i) StepXalGCForKillObject();
    ClearBigModes();
    XalFree(ctl);
    ReleaseXalGCSingletons();
    XalGCModes() = TXalGCModes{};
    XalFree(flags);
    platform::Application().Reset();
    // The clock is a local of this test, so it must be uninstalled before it goes out of scope.
    platform::SetClock(nullptr);
}

}  // namespace
