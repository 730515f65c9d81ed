/*
 * Checks keyed camera paths: finding and blending the keys around a given time, playing a path on
 * a navigator, saving and loading it, and reshaping it with modifiers. The fixture attaches one
 * player to one navigator; playback tests hand the player a record, move the world clock by hand,
 * call BeforeRender and read the result off the navigator. A key stores the time elapsed since the
 * key before it, so times along a path are running sums. Loading tests fill an instance from text
 * or binary, resolve its references, then send load notifications, and must release what was
 * loaded themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "CameraTestWorld.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/TempFolder.h"
#include "qdl/binary/QDLBinToGenerate.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/scene/movers/AnimCamera.h"
#include "render/scene/movers/AnimCameraModifiors.h"

namespace {

// Counts its runs; data never names it.
class TCountingModifior : public TAnimCameraRecordModifior {
    XAL_CLASS(TCountingModifior, TAnimCameraRecordModifior)
public:
    // IsApplying is captured during the run because it is false again afterwards; the key count
    // shows whether the keys were already in the record at that point.
    void Modify(TAnimCameraRecord* record) override {
        ++Runs;
        SawApplying = IsApplying();
        Keys = record->GetKeyCount();
    }
    int Runs = 0;
    int Keys = 0;
    bool SawApplying = false;
};

}  // namespace

// The unnamed namespace is closed before this macro and reopened after it, so the macro expands at
// global scope, where the class name is still visible.
XAL_IMPLEMENT_CLASS(TCountingModifior)

namespace {

// Focal follows x, so a blended key can be checked on both: x = 0 gives 0.5, x = 10 gives 0.6, and
// a point at x = 7.5 must show 0.575.
TAnimCameraKey* Key(float x, double time, TD3DVector direction = {1, 0, 0}) {
    auto* k = XalNew<TAnimCameraKey>();
    k->Position = {x, 0, 10};
    k->Direction = direction;
    k->TimeEnSec = time;
    k->Focal = 0.5f + x / 100;
    return k;
}

// Keys land at x = 0, 10, 20 and so on, whatever their times. Times are gaps, not absolute: {0, 2,
// 2} puts the keys at 0, 2 and 4 seconds.
TAnimCameraRecord* Record(std::initializer_list<double> times) {
    auto* r = XalNew<TAnimCameraRecord>();
    float x = 0;
    for (double t : times) r->AddKey(Key(x++ * 10, t));
    return r;
}

// Binary mode keeps line endings as written. A file that cannot be opened gives an empty string,
// not an error.
std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class AnimCameraTest : public CameraDataTest {
protected:
    void SetUp() override {
        CameraDataTest::SetUp();
        FNav = XalNew<TSuperCameraNavigatorWithMover>(TD3DVector{0, 0, 0}, TD3DVector{1, 0, 0}, TD3DVector{0, 0, 1},
                                                       1.0f, 1000.0f, 0.5f, nullptr);
        FNav->CanMove = true;
        FPlayer = XalNew<TAnimCameraPlayer>();
        FPlayer->Create(FNav, nullptr);
        FNav->SetCameraMover(FPlayer);
    }
    void TearDown() override {
        // Detaching the mover stops the player, so the player must still exist here; after this
        // the navigator no longer refers to it and both can be freed.
        FNav->SetCameraMover(nullptr);
        XalFree(FPlayer);
        XalFree(FNav);
        CameraDataTest::TearDown();
    }
    // Loads a text into a new instance, resolved and notified; its first top-level record.
    TAnimCameraRecord* LoadText(const std::string& text, TQDLLoadInstance*& instance) {
        // The caller gets the instance through the reference and ends with ReleaseLoadedText, then
        // XalFree. The returned record came from that instance, so it must not be used after the
        // release.
        instance = XalNew<TQDLLoadInstance>();
        std::string message;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failed load therefore carries on to the lines below.
        EXPECT_TRUE(LoadQDLText(text, instance, &message)) << message;
        // References come first: a link modifier may name another record, or the one being loaded,
        // and needs that pointer by the time notifications let the record finish loading.
        instance->ResolveCorrectors();
        instance->SendLoadNotifications();
        for (TSuperXalObject* o : instance->LoadedObjects)
            if (auto* r = dynamic_cast<TAnimCameraRecord*>(o)) return r;
        return nullptr;
    }
    void ExpectSameKeys(const TAnimCameraRecord* a, const TAnimCameraRecord* b) {
        // Stops the loop from reading keys that b does not have. It leaves this helper alone, so
        // the calling test continues after a mismatch.
        ASSERT_EQ(a->GetKeyCount(), b->GetKeyCount());
        for (int i = 0; i < a->GetKeyCount(); ++i) {
            const TAnimCameraKey* x = a->GetKey(i);
            const TAnimCameraKey* y = b->GetKey(i);
            EXPECT_TRUE(VecNear(x->Position, y->Position, 1e-3f)) << i;
            EXPECT_TRUE(VecNear(x->Direction, y->Direction, 1e-4f)) << i;
            EXPECT_TRUE(VecNear(x->Up, y->Up, 1e-4f)) << i;
            EXPECT_FLOAT_EQ(x->Focal, y->Focal) << i;
            EXPECT_DOUBLE_EQ(x->TimeEnSec, y->TimeEnSec) << i;
            EXPECT_EQ(x->Comment, y->Comment) << i;
        }
    }

    TSuperCameraNavigatorWithMover* FNav = nullptr;
    TAnimCameraPlayer* FPlayer = nullptr;
};

}  // namespace

TEST_F(AnimCameraTest, SegmentsSkipZeroTimeKeysAndBothLookupsAgree) {
    // Keys at x = 0, 10, 20, 30 sit at 0, 2, 2 and 5 seconds; the 99 counts nowhere.
    TAnimCameraRecord* r = Record({99, 2, 0, 3});  // the first key's time is not used
    EXPECT_EQ(r->GetTotalDuration(), 5);
    EXPECT_EQ(r->GetTimeAtKey(2), 2);
    EXPECT_EQ(r->GetTimeAtKey(0), 0);
    // 2.5 lies past both keys at 2 seconds, so the segment starts from the later one, key 2, and
    // runs 3 seconds to key 3.
    TAnimCameraSegment s = r->FindSegment(2.5);
    EXPECT_EQ(s.Previous, 2);
    EXPECT_EQ(s.Current, 3);
    EXPECT_EQ(s.Start, 2);
    TAnimCameraKey* k = r->InterpolatedKeyAt(2.5);
    EXPECT_NEAR(k->Position.x, 20 + 10 * (0.5f / 3), 1e-4);  // f = 0.5 / 3 from key 2
    // The blended key's time is measured from the segment start: 2.5 - 2 = 0.5. The caller frees
    // the key it gets back.
    EXPECT_NEAR(k->TimeEnSec, 0.5, 1e-9);
    XalFree(k);
    k = r->InterpolatedKeyAt(1.0);  // key 2 (zero time) is never interpolated toward
    EXPECT_NEAR(k->Position.x, 5, 1e-4);
    XalFree(k);

    std::vector<double> prefix;
    // Starts at key 1, giving {2, 2, 5}; the repeated 2 is the zero-time key.
    for (int i = 1; i < r->GetKeyCount(); ++i) prefix.push_back(r->GetTimeAtKey(i));
    // Covers times before the start, just under and exactly on a key, inside a segment, at the end
    // and beyond it, where a walk and a search over sums could choose different segments.
    for (double t : {-1.0, 0.0, 1.999, 2.0, 2.5, 4.999, 5.0, 7.0}) {
        const TAnimCameraSegment walk = r->FindSegment(t);
        const TAnimCameraSegment fast = FindAnimCameraSegmentByPrefixSums(prefix, t);
        EXPECT_EQ(walk.Previous, fast.Previous) << t;
        EXPECT_EQ(walk.Current, fast.Current) << t;
        EXPECT_EQ(walk.Start, fast.Start) << t;
    }
    XalFree(r);
}

TEST_F(AnimCameraTest, OppositeDirectionsKeepThePreviousDirectionHalfway) {
    auto* r = XalNew<TAnimCameraRecord>();
    r->AddKey(Key(0, 0, {0, 1, 0}));
    r->AddKey(Key(10, 2, {0, -1, 0}));
    // Equal weights of +y and -y sum to zero, which has no direction to normalize, so the previous
    // key's direction has to stand in.
    TAnimCameraKey* k = r->InterpolatedKeyAt(1.0);
    EXPECT_TRUE(VecNear(k->Direction, {0, 1, 0}, 1e-6f));  // not +x
    XalFree(k);
    // At three quarters the sum is 0.25 - 0.75 = -0.5 along y, which normalizes to -y.
    k = r->InterpolatedKeyAt(1.5);
    EXPECT_TRUE(VecNear(k->Direction, {0, -1, 0}, 1e-6f));
    XalFree(k);
    XalFree(r);
}

TEST_F(AnimCameraTest, PlayStopAndPlayTime) {
    TAnimCameraRecord* r = Record({0, 2, 2});
    FPlayer->SetRecord(r);
    EXPECT_EQ(FPlayer->GetRecord(), r);
    FPlayer->SetPlayTime(1);
    EXPECT_EQ(r->GetPlayTime(), 1);
    FPlayer->Play();
    FWorld.Clock += 0.5;
    EXPECT_NEAR(r->GetPlayTime(), 1.5, 1e-9);
    // Play position counts in keys, not seconds: 1.5 seconds into a 2-second first segment is
    // 0.75.
    EXPECT_NEAR(r->GetPlayPosition(), 0.75, 1e-9);
    FNav->BeforeRender();
    EXPECT_NEAR(FNav->GetPosition().x, 7.5f, 1e-4);
    EXPECT_NEAR(FNav->GetDirectXFOV(), 0.575f, 1e-4);
    FPlayer->Stop();
    EXPECT_FALSE(r->IsPlaying());
    EXPECT_EQ(r->GetPlayTime(), 1);  // a stopped record reports the time last set

    FPlayer->Play();
    // Playing resumes from 1, so the time reaches 11 on a path that lasts 4.
    FWorld.Clock += 10;  // past the end: the last key, then nothing more
    FNav->BeforeRender();
    EXPECT_FALSE(FPlayer->IsPlaying());
    EXPECT_NEAR(FNav->GetPosition().x, 20, 1e-4);
    // Moves the navigator off the path: if the stopped player still wrote its last key, x would
    // return to 20 on the next frame.
    FNav->SetPosition({-5, 0, 0});
    FNav->BeforeRender();
    EXPECT_EQ(FNav->GetPosition().x, -5);

    FPlayer->SetRecord(nullptr);
    XalFree(r);
}

TEST_F(AnimCameraTest, OneKeyEndsAtOnceAndAReleasedRecordStopsThePlayer) {
    TAnimCameraRecord* one = Record({0});
    // With no duration the first frame is already the end, yet the key must still be applied: the
    // navigator starts at z = 0 and the key is at z = 10.
    EXPECT_EQ(one->GetTotalDuration(), 0);
    FPlayer->SetRecord(one);
    FPlayer->Play();
    FNav->BeforeRender();
    EXPECT_FALSE(FPlayer->IsPlaying());
    EXPECT_NEAR(FNav->GetPosition().z, 10, 1e-5);

    TAnimCameraRecord* r = Record({0, 5});
    FPlayer->SetRecord(r);
    FPlayer->Play();
    // Frees the record while it is playing. The player must drop its pointer at once, before the
    // next frame could read it.
    XalFree(r);
    EXPECT_EQ(FPlayer->GetRecord(), nullptr);
    FNav->BeforeRender();  // nothing to read: the player stops
    EXPECT_FALSE(FPlayer->IsPlaying());
    FPlayer->SetRecord(one);
    FNav->SetCameraMover(nullptr);  // a deactivated player stops
    // Play works on a detached player, so the stop checked below comes from clearing the mover,
    // not from a refusal to start.
    FPlayer->Play();
    EXPECT_TRUE(FPlayer->IsPlaying());
    FNav->SetCameraMover(FPlayer);
    FNav->SetCameraMover(nullptr);
    EXPECT_FALSE(FPlayer->IsPlaying());
    FNav->SetCameraMover(FPlayer);
    XalFree(one);
}

TEST_F(AnimCameraTest, ModifiersRunOnceAfterLoading) {
    TAnimCameraRecord* r;
    {
        // Built as if by a loader, so the record waits for XalLoaded before using the lists filled
        // in by hand below.
        TCreatingForLoadScope loading;
        r = XalNew<TAnimCameraRecord>();
    }
    r->AnimCameraKeyList = XalNew<TNewList>();
    for (TAnimCameraKey* k : {Key(0, 0), Key(10, 1)}) {
        r->AnimCameraKeyList->Add(k);
        r->AnimCameraKeyList->AdoptItem(k);
    }
    auto* m = XalNew<TCountingModifior>();
    r->ModifiorList = XalNew<TNewList>();
    r->ModifiorList->Add(m);
    r->ModifiorList->AdoptItem(m);
    r->XalLoaded();
    r->LoadKeysIfPending();  // a modifier that reads the record asks again: nothing more
    r->XalLoaded();
    // Three requests, one run. A second run would apply a modifier to keys it had already changed,
    // for instance adding a pause twice.
    EXPECT_EQ(m->Runs, 1);
    EXPECT_TRUE(m->SawApplying);
    EXPECT_FALSE(m->IsApplying());
    EXPECT_EQ(m->Keys, 2);
    EXPECT_EQ(r->GetKeyCount(), 2);
    EXPECT_TRUE(r->ModifiersApplied());
    // The counters are read before this point because the modifier was handed to the record's list
    // and is not freed separately.
    XalFree(r);
}

TEST_F(AnimCameraTest, DemoTourRoundTripsAsTextAndBinary) {
    TQDLDatabase_Load::Global()->LoadFileInNamespace("Test", "Data\\Test\\Camera\\DemoTour.qdl");
    auto* tour = dynamic_cast<TAnimCameraRecord*>(FDb->FindObject("Test/DemoTour"));
    ASSERT_NE(tour, nullptr);
    ASSERT_EQ(tour->GetKeyCount(), 6);
    EXPECT_EQ(tour->GetTotalDuration(), 10);

    // The pointer is not kept: the saver is reached through Global(), which is also how it is
    // freed at the end of the test.
    XalNew<TQDLDatabase_Save>();
    TTempFolder tmp;
    const std::string file = tmp / "Tour.qdl";
    ASSERT_TRUE(tour->SaveToFile(file));
    // Saving takes the name off for the duration of the write, so the lookup proves that it was
    // restored to the same object.
    EXPECT_EQ(FDb->FindObject("Test/DemoTour"), tour);  // its name is back
    const std::string text = ReadText(file);
    EXPECT_EQ(text.find("DemoTour"), std::string::npos) << text;  // saved without it
    EXPECT_NE(text.find("TAnimCameraKey"), std::string::npos);

    TQDLLoadInstance* a = nullptr;
    TAnimCameraRecord* copy = LoadText(text, a);
    ASSERT_NE(copy, nullptr);
    ExpectSameKeys(tour, copy);

    // The binary is made from the loaded text copy, not from the tour, so the last comparison
    // covers both conversions in a row.
    TXalMemoryStream* bin = WriteQDLBinOfInstance(a, "");
    ASSERT_NE(bin, nullptr);
    auto* b = XalNew<TQDLLoadInstance>();
    const TQDLBinReadResult read = ReadQDLBinIntoInstance(bin->Memory(), size_t(bin->GetSize()), b, "");
    XalFree(bin);
    ASSERT_FALSE(read.Stale) << read.Reason;
    // Same order as LoadText: references, then notifications, and only then are the keys compared.
    b->ResolveCorrectors();
    b->SendLoadNotifications();
    TAnimCameraRecord* again = nullptr;
    for (TSuperXalObject* o : b->LoadedObjects)
        if ((again = dynamic_cast<TAnimCameraRecord*>(o))) break;
    ASSERT_NE(again, nullptr);
    ExpectSameKeys(tour, again);
    ReleaseLoadedText(b);
    XalFree(b);
    ReleaseLoadedText(a);
    XalFree(a);

    // A file that cannot be written (its folder is a file): the error box, and the name is back.
    const size_t shown = FDialogs.Headless.Shown().size();
    EXPECT_FALSE(tour->SaveToFile(tmp / "Tour.qdl/Inner.qdl"));
    ASSERT_GT(FDialogs.Headless.Shown().size(), shown);  // the saver may tell its own reason first
    // Must match the dialog letter for letter, spelling included. It ends at the bracket, so
    // whatever follows is not checked.
    EXPECT_NE(FDialogs.Headless.Last().Text.find("Une errreur s'est produite lors de la sauvegarde du fichier :["),
              std::string::npos);
    EXPECT_EQ(FDb->FindObject("Test/DemoTour"), tour);
    XalFree(TQDLDatabase_Save::Global());
}

TEST_F(AnimCameraTest, ANegativeKeyTimeIsALoadError) {
    TQDLLoadInstance* instance = nullptr;
    TAnimCameraRecord* r = LoadText(
        "object Bad : TAnimCameraRecord AnimCameraKeyList = [ object : TAnimCameraKey TimeEnSec = 0 end, "
        "object : TAnimCameraKey TimeEnSec = -3 end ] end",
        instance);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetKeyCount(), 2);
    // A bad time does not reject the load: LoadText still expects success, both keys survive, and
    // the message names the field.
    EXPECT_EQ(r->GetKey(1)->TimeEnSec, 0);  // Ignore takes 0
    ASSERT_FALSE(FDialogs.Headless.Shown().empty());
    EXPECT_NE(FDialogs.Headless.Last().Text.find("TimeEnSec"), std::string::npos);
    ReleaseLoadedText(instance);
    XalFree(instance);
}

// ---- modifiers ----

namespace {

// Tests compare these lists exactly, which suits keys that are copied or left alone but not
// blended ones.
std::vector<float> Xs(const TAnimCameraRecord* r) {
    std::vector<float> xs;
    for (int i = 0; i < r->GetKeyCount(); ++i) xs.push_back(r->GetKey(i)->Position.x);
    return xs;
}

}  // namespace

TEST_F(AnimCameraTest, BlurSamplesEveryRadiusOverAnOddWindowAndKeepsTheEnds) {
    struct TCase {
        float Radius;
        int Window;
        int Keys;  // on a two-second record
    };
    // 1.2 in single precision × 5 lands just above 6, so its 7 comes from the ceiling alone;
    // 2 × 5 = 10 shows an even count made odd.
    EXPECT_EQ(TAnimCameraRecordModifior_Flouification::WindowSamples(2.0), 11);
    // Key spacing is Radius / Window. For 0.5 that is 0.1 s, so 2 s take 20 steps and 21 keys. For
    // 1.2 it is about 0.171 s: 11 full steps and a shorter last one, 13 keys. For 0.5 the window
    // is 5 although 2.5 rounds up to 3, so the ceiling is not the whole rule for small radii.
    for (const TCase c : {TCase{0.5f, 5, 21}, TCase{1.2f, 7, 13}, TCase{3.0f, 15, 11}}) {
        SCOPED_TRACE(c.Radius);
        EXPECT_EQ(TAnimCameraRecordModifior_Flouification::WindowSamples(c.Radius), c.Window);
        TAnimCameraRecord* r = Record({0, 2});
        // Copied by value before Apply rewrites the keys; the keys are fetched again afterwards
        // rather than held by pointer.
        const TD3DVector first = r->GetKey(0)->Position, last = r->GetKey(1)->Position;
        auto* blur = XalNew<TAnimCameraRecordModifior_Flouification>();
        blur->Radius = c.Radius;
        blur->Apply(r);
        ASSERT_EQ(r->GetKeyCount(), c.Keys);
        EXPECT_NEAR(r->GetTotalDuration(), 2.0, 1e-6);
        EXPECT_NEAR(r->GetKey(1)->TimeEnSec, double(c.Radius) / c.Window, 1e-6);
        EXPECT_TRUE(VecNear(r->GetKey(0)->Position, first, 1e-5f));
        EXPECT_TRUE(VecNear(r->GetKey(c.Keys - 1)->Position, last, 1e-5f));
        XalFree(blur);
        XalFree(r);
    }
    // A peak is flattened by the mean of the eleven samples around it: 5, 6 … 10 … 6, 5.
    TAnimCameraRecord* r = Record({0, 1, 1});
    // Turns the straight line into a rise and a fall: x = 0, 10, 0 at 0, 1 and 2 seconds.
    r->GetKey(2)->Position.x = 0;
    auto* blur = XalNew<TAnimCameraRecordModifior_Flouification>();
    blur->Radius = 0.5f;
    blur->Apply(r);
    ASSERT_EQ(r->GetKeyCount(), 21);
    // Five samples on either side of the peak: 10 + 2 × (9 + 8 + 7 + 6 + 5) = 80, over 11 samples.
    // A window of 5 thus means five per side.
    EXPECT_NEAR(r->GetKey(10)->Position.x, 80.0f / 11, 1e-4f);
    // Near an end the window shrinks evenly on both sides: (0 + 1 + 2) / 3 = 1. A lopsided window
    // would pull the path inward, and at the end itself one sample remains.
    EXPECT_NEAR(r->GetKey(1)->Position.x, 1.0f, 1e-4f);  // window of three on a straight line
    XalFree(blur);
    XalFree(r);
}

TEST_F(AnimCameraTest, BlurRefusesABadOrTinyRadiusAndLeavesOneKeyAlone) {
    struct TCase {
        double Radius;
        int Keys;
        bool Reported;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 1e-9 is positive but refused: samples no further apart than that would need at least 2 ×
    // 10^10 steps over this 20-second record. A single key has nothing to blur, so it stays
    // unchanged without a message.
    for (const TCase c : {TCase{0, 3, true}, TCase{-1, 3, true}, TCase{std::nan(""), 3, true}, TCase{inf, 3, true},
                          TCase{1e-9, 3, true}, TCase{0.5, 1, false}}) {
        SCOPED_TRACE(c.Radius);
        TAnimCameraRecord* r = c.Keys == 1 ? Record({0}) : Record({0, 10, 10});
        const std::vector<float> before = Xs(r);
        const size_t shown = FDialogs.Headless.Shown().size();
        auto* blur = XalNew<TAnimCameraRecordModifior_Flouification>();
        blur->Radius = float(c.Radius);
        blur->Apply(r);
        EXPECT_EQ(Xs(r), before);
        EXPECT_EQ(FDialogs.Headless.Shown().size() > shown, c.Reported);
        XalFree(blur);
        XalFree(r);
    }
}

TEST_F(AnimCameraTest, BlurredDirectionsThatCancelKeepTheKeysOwn) {
    // Samples fall on the keys (every 0.1 s): three directions summing to nothing around key 1.
    TAnimCameraRecord* r = Record({0, 0.1, 0.05});
    r->GetKey(0)->Direction = {1, 0, 0};
    r->GetKey(1)->Direction = {0, 1, 0};
    r->GetKey(2)->Direction = {-1, -1, 0};
    auto* blur = XalNew<TAnimCameraRecordModifior_Flouification>();
    blur->Radius = 0.5f;
    blur->Apply(r);
    ASSERT_EQ(r->GetKeyCount(), 3);
    EXPECT_TRUE(VecNear(r->GetKey(1)->Direction, TD3DVector{0, 1, 0}, 1e-6f));
    EXPECT_NEAR(r->GetKey(2)->TimeEnSec, 0.05, 1e-9);
    XalFree(blur);
    XalFree(r);
}

TEST_F(AnimCameraTest, AppendPauseAndLinkAddCopiesAndNothingWithoutKeys) {
    // Kept at x = 100 and 110 so that its keys stand out from the 0 and 10 of the record being
    // modified.
    TAnimCameraRecord* other = Record({0, 1});
    other->GetKey(0)->Position.x = 100;
    other->GetKey(1)->Position.x = 110;
    TAnimCameraRecord* empty = Record({});
    struct TCase {
        const char* Name;
        std::function<TAnimCameraRecordModifior*(TAnimCameraRecord* self)> Make;
        std::vector<float> Xs;  // after, on a record of keys at 0, 10
    };
    const std::vector<TCase> cases = {
        {"self",
         [](TAnimCameraRecord* self) {
             auto* m = XalNew<TAnimCameraRecordModifior_AddAtEnd>();
             // Appending a record to itself must take the keys it had at the start; reading the
             // growing list would never reach its end.
             m->CameraRecord = self;
             return m;
         },
         {0, 10, 0, 10}},
        {"list self twice then other",
         [&](TAnimCameraRecord* self) {
             auto* m = XalNew<TAnimCameraRecordModifior_AddAtEnd>();
             // Both entries add the original two keys. If the second saw the result of the first,
             // it would add four.
             m->CameraRecordList->Add(self);
             m->CameraRecordList->Add(self);
             m->CameraRecordList->Add(other);
             return m;
         },
         {0, 10, 0, 10, 0, 10, 100, 110}},
        {"nothing to append", [](TAnimCameraRecord*) { return XalNew<TAnimCameraRecordModifior_AddAtEnd>(); }, {0, 10}},
        {"pause",
         [](TAnimCameraRecord*) {
             auto* m = XalNew<TAnimCameraRecordModifior_AddPause>();
             // A pause repeats the last key's position, so the camera holds still until the added
             // time has passed.
             m->Duree = 2;
             return m;
         },
         {0, 10, 10}},
        {"link",
         [&](TAnimCameraRecord*) {
             auto* m = XalNew<TAnimCameraRecordModifior_AddLiaison>();
             // A link adds just the first key of the next record, 100 and not 110: it travels
             // there without playing that record.
             m->Duree = 3;
             m->NextCameraRecord = other;
             return m;
         },
         {0, 10, 100}},
        {"link to no record", [](TAnimCameraRecord*) { return XalNew<TAnimCameraRecordModifior_AddLiaison>(); }, {0, 10}},
        {"link to a record without keys",
         [&](TAnimCameraRecord*) {
             auto* m = XalNew<TAnimCameraRecordModifior_AddLiaison>();
             m->NextCameraRecord = empty;
             return m;
         },
         {0, 10}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAnimCameraRecord* r = Record({0, 1});
        TAnimCameraRecordModifior* m = c.Make(r);
        m->Apply(r);
        EXPECT_EQ(Xs(r), c.Xs);
        // The test owns the listed records, and other serves later cases, so the list is emptied
        // before its modifier is freed.
        if (auto* list = dynamic_cast<TAnimCameraRecordModifior_AddAtEnd*>(m)) list->CameraRecordList->Clear();
        XalFree(m);
        XalFree(r);
    }
    // A pause on a record without keys adds none.
    auto* pause = XalNew<TAnimCameraRecordModifior_AddPause>();
    pause->Apply(empty);
    EXPECT_EQ(empty->GetKeyCount(), 0);
    XalFree(pause);
    XalFree(empty);
    XalFree(other);
}

TEST_F(AnimCameraTest, ModifiersReadFromDataPauseAndLink) {
    TQDLLoadInstance* instance = nullptr;
    TAnimCameraRecord* r = LoadText(
        "object Tour : TAnimCameraRecord AnimCameraKeyList = [ object : TAnimCameraKey Position = VECTOR[1, 2, 3] end, "
        "object : TAnimCameraKey Position = VECTOR[5, 2, 3] TimeEnSec = 10 end ] "
        "ModifiorList = [ object : TAnimCameraRecordModifior_AddPause Duree = 2 end, "
        "object : TAnimCameraRecordModifior_AddLiaison Duree = 1 NextCameraRecord = Tour end ] end",
        instance);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->GetKeyCount(), 4);
    // Modifiers run in list order. The pause holds (5, 2, 3) from 10 to 12 seconds, then the link
    // takes 1 second back to the record's own first key, (1, 2, 3), ending at 13. Swapped, the
    // pause would hold the first key's position instead.
    EXPECT_DOUBLE_EQ(r->GetTimeAtKey(2), 12.0);
    EXPECT_TRUE(VecNear(r->GetKey(2)->Position, TD3DVector{5, 2, 3}, 1e-6f));
    EXPECT_TRUE(VecNear(r->GetKey(3)->Position, TD3DVector{1, 2, 3}, 1e-6f));
    EXPECT_DOUBLE_EQ(r->GetTotalDuration(), 13.0);
    ReleaseLoadedText(instance);
    XalFree(instance);
}
