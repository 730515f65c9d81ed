// Per-unit additional properties: lookups by name object, typed values, clocks, the effects that
// change them (with their waits on locks), the network guard and the mirror to peers.

#include <map>
#include <vector>

#include "LaunchFixture.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/values/XalValueAccesseurUnitClasses.h"
#include "foundation/containers/NewList.h"
#include "platform/FileSystem.h"
#include "qdl/model/XALBObjects.h"
#include "world/units/UnitBalise.h"

namespace {

// The units' lists as the unit subsystem keeps them: made on demand, freed with their properties.
std::map<TunitBalise*, TNewList*>& PropLists() {
    // Built on first use and shared by the list hook and TearDown. It lives as long as the
    // process, so TearDown has to empty it or one test's units would still be keys in the next.
    static std::map<TunitBalise*, TNewList*> lists;
    return lists;
}
// Stands in for the unit subsystem once SetUp installs it as the AdditionalPropertyList hook. A
// plain search passes create = false and gets null for a unit without a list; find is used so that
// such a search leaves no null entry in the map.
TNewList* PropListOf(TunitBalise* unit, bool create) {
    auto it = PropLists().find(unit);
    if (it != PropLists().end()) return it->second;
    if (!create) return nullptr;
    // The new list is stored and returned in one expression. The map is what TearDown walks to
    // free it, so a list returned without being stored would leak.
    return PropLists()[unit] = XalNew<TNewList>();
}

// One recorded send. Value and Date are copied at the moment of sending, while Effet keeps the
// effect itself so that a test can launch it again as a peer would.
struct TPropSent {
    float Value;
    double Date;
    bool Guaranteed;
    TEffetDescriptor* Effet;
};
std::vector<TPropSent>& PropSent() {
    static std::vector<TPropSent> sent;
    return sent;
}
bool PropNetworkGame() { return true; }
// Takes the sent effect apart: a target-selecting effect around a set-property effect. If either
// cast fails, Value and Date are recorded as -1, which a test expecting a real value will notice.
// The effect pointer is kept, and TearDown frees it.
void PropSendEffet(TEffetDescriptor* effet, const TUnitID*, bool guaranteed) {
    auto* sur = dynamic_cast<TEffetDescriptorSurCible*>(effet);
    auto* set = sur ? dynamic_cast<TEffetSetAdditionalProperty*>(sur->Effet) : nullptr;
    PropSent().push_back({set ? set->Value : -1, set ? set->DateLastMasterUpdate : -1, guaranteed, effet});
}

// Identifiers of player 5, all valid.
class TPropTestIdDatabase : public TUnitIdDatabase {
    XAL_CLASS(TPropTestIdDatabase, TUnitIdDatabase)
public:
    // The counter is raised before use, so the first identifier has index 1. The player number
    // must stay the one IsValidID accepts.
    TUnitID* NewUnitID() override {
        auto* id = XalNew<TUnitID>();
        id->PlayerID = 5;
        id->UnitIndex = ++Next;
        return id;
    }
    bool IsValidID(const TUnitID* id) override { return id->PlayerID == 5; }
    int32_t Next = 0;
};

// Gives an empty text when the environment variable is not set. The result of the read is not
// looked at here; LoadDemo checks the text instead.
std::string ReadPropertiesDemo() {
    const char* root = std::getenv("XAL_TEST_SOURCE_DIR");
    std::string text;
    if (root)
        platform::ReadWholeFile(std::string(root) + "/data/Kardun/DataLight/Effet/Demo/ProprietesAdditionnelles.qdl",
                                text);
    return text;
}

// Installs the property list hook for each test and takes it away afterwards. The two network
// hooks are left null, so a test that wants mirroring sets them itself, and TearDown clears them
// in any case.
class AdditionalProperties : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        // The fixture object is new for each test but class registration lasts for the process,
        // hence a static flag rather than a member.
        static bool registered = false;
        if (!registered) {
            RegisterClassArray({TPropTestIdDatabase::StaticClass()});
            registered = true;
        }
        EffectsImports().AdditionalPropertyList = &PropListOf;
    }
    // The order matters. Killing the units runs on-kill effects such as unlocks, which still look
    // up properties, so the lists may be freed only after the units and their orders are gone.
    void TearDown() override {
        KillMapUnits();
        Collect();
        for (auto& [unit, list] : PropLists()) {
            list->ClearAndFree();
            XalFree(list);
        }
        PropLists().clear();
        // Frees the effects recorded by PropSendEffet. This must come before the vector is
        // cleared, since the pointers are read from it.
        for (TPropSent& s : PropSent()) FreeAdditionalPropertyMirrorEffet(s.Effet);
        PropSent().clear();
        // The hooks are global, so they are put back to null here; otherwise the next test would
        // start with this one's network game.
        EffectsImports().AdditionalPropertyList = nullptr;
        EffectsImports().IsNetworkGame = nullptr;
        EffectsImports().SendEffet = nullptr;
        // Names stays null unless a test creates strings outside Load and hands them over, hence
        // the null test.
        if (Names) Names->ClearAndFree();
        XalFreeAndNil(Names);
        LaunchFixture::TearDown();
    }
    // ASSERT_FALSE returns from this helper alone. On an empty text the test is marked as failed
    // and nothing is loaded, but its body goes on.
    void LoadDemo() {
        std::string text = ReadPropertiesDemo();
        ASSERT_FALSE(text.empty());
        Load(text);
    }
    TXALBString* Name(const char* n) { return Find<TXALBString>(n); }
    // Sets the name before the property joins the unit's list, where lookups compare names by
    // object. The list keeps the property and TearDown frees it, so tests use the returned pointer
    // without freeing it.
    template <class T> T* Add(TunitBalise* u, TXALBString* name) {
        auto* p = XalNew<T>();
        p->PropertyName = name;
        AddAdditionalProperty(u, p);
        return p;
    }
    // Needs LoadDemo first, because the name object comes from the demo data. The fields are
    // written directly and not through SetValue, so preparing a gauge neither clamps nor announces
    // anything. Each call adds another property, even under a name already present.
    TAdditionalPropertySingle* Gauge(TunitBalise* u, float value, float min, float max) {
        auto* p = Add<TAdditionalPropertySingle>(u, Name("ProprieteDemo_NomJauge"));
        p->Value = value, p->MinValue = min, p->MaxValue = max;
        return p;
    }
    void Launch(const char* effet, TunitBalise* u) { LaunchOnUnit(Find<TEffetDescriptor>(effet), u); }
    // At the default step, 20 turns make one second of game time; the turn counts in the tests
    // below are worked out from that.
    void Turns(int n, double seconds = 0.05) {
        for (int i = 0; i < n; ++i) Turn(seconds);
    }
    // Counts the orders directly under the unit's brain: 0 means that each effect launched on it
    // has ended, and a waiting effect still counts as one.
    static int Running(TunitBalise* u) { return u->GetMobilePosition()->GetOrderCerveau()->CountFils(); }
    TNewList* Names = nullptr;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TPropTestIdDatabase)

// ---------------------------------------------------------------------------------------------

TEST_F(AdditionalProperties, NamesAreMatchedByObjectAndKind) {
    TunitBalise* u = NewUnit();
    TXALBString* a = TXALBString::CreateValue("Mana");
    // Same text as the first name but another object, so a lookup that compared text would confuse
    // the two.
    TXALBString* twin = TXALBString::CreateValue("Mana");
    Names = XalNew<TNewList>();
    Names->Add(a), Names->Add(twin);
    // The order of adding is part of the test. Two properties share the name a: the lock comes
    // first and is what the untyped search returns, while the typed search must go past it to the
    // later single.
    auto* lock = Add<TAdditionalPropertyLock>(u, a);
    auto* single = Add<TAdditionalPropertySingle>(u, twin);
    auto* second = Add<TAdditionalPropertySingle>(u, a);
    EXPECT_EQ(FindAdditionalProperty(u, a), lock);
    EXPECT_EQ(FindAdditionalProperty(u, twin), single);
    // The typed search skips a property of another kind under the same name.
    EXPECT_EQ(FindAdditionalPropertySingle(u, a), second);
    EXPECT_EQ(FindAdditionalPropertyInteger(u, a), nullptr);
    EXPECT_EQ(FindAdditionalPropertyLockMultiple(u, a), nullptr);
    // A unit without a list, and no name.
    TunitBalise* bare = NewUnit();
    EXPECT_EQ(FindAdditionalProperty(bare, a), nullptr);
    // Also shows that the search one line above made no list for the unit, since the hook would
    // return an existing one even with create = false.
    EXPECT_EQ(GetAdditionalPropertyList(bare, false), nullptr);
    EXPECT_EQ(FindAdditionalProperty(u, nullptr), nullptr);
}

TEST_F(AdditionalProperties, TheValueAccessorReadsTheContextUnitsPropertyIntoTheValueItKeeps) {
    Load("object Mana : TXALBString Value = 'Mana' end\n"
         "object LireMana : TXalValueAccesseurFromAdditionalProperty PropertyName = Mana end\n");
    TunitBalise* u = NewUnit();
    auto* gauge = Add<TAdditionalPropertySingle>(u, Name("Mana"));
    gauge->Value = 12.5f;
    auto* read = Find<TXalValueAccesseur>("LireMana");
    // The accessor keeps the value it returns, so the test does not free it. A caller that needs
    // the old number has to copy it before the next read.
    TSuperXalObject* first = read->GetValueAs(u, TXALBExtended::StaticClass());
    ASSERT_NE(dynamic_cast<TXALBExtended*>(first), nullptr);
    EXPECT_EQ(double(static_cast<TXALBExtended*>(first)->GetAsExtended()), 12.5);
    // The next read fills the same value object.
    gauge->Value = 3;
    EXPECT_EQ(read->GetValueAs(u, TXALBExtended::StaticClass()), first);
    EXPECT_FLOAT_EQ(read->GetSingle(u), 3);
    // A unit without the property, and no unit: nothing, read as 0.
    EXPECT_EQ(read->GetValueAs(NewUnit(), TXALBExtended::StaticClass()), nullptr);
    // With no unit there is no property to read, and the typed getter turns that into 0 instead of
    // failing.
    EXPECT_EQ(read->GetInteger(nullptr), 0);
}

TEST_F(AdditionalProperties, SingleClampsAndIntegerCounts) {
    TunitBalise* u = NewUnit();
    LoadDemo();
    struct Case {
        float value, delta, expected;
    };
    // With bounds 0 and 10: 8 + 5 = 13 stops at 10, 2 - 5 = -3 stops at 0, 4 + 3 = 7 is inside and
    // kept, and a change of 0 leaves 4.
    for (Case c : {Case{8, 5, 10}, Case{2, -5, 0}, Case{4, 3, 7}, Case{4, 0, 4}}) {
        // All four gauges end up on the same unit under one name. That does no harm because
        // AddClamped is called on the returned pointer and not through a lookup.
        auto* p = Gauge(u, c.value, 0, 10);
        p->AddClamped(c.delta);
        EXPECT_EQ(p->Value, c.expected) << c.value << " + " << c.delta;
    }
    // A counter on the stack that belongs to no unit. Next counts down and stops at 0, and Reset
    // goes to MaxValue, not to 0.
    TAdditionalPropertyInteger n;
    n.MaxValue = 3;
    n.Next();
    EXPECT_EQ(n.Value, 0);
    n.Reset();
    EXPECT_EQ(n.Value, 3);
    n.Next();
    EXPECT_EQ(n.Value, 2);
    // 2 + 1.6 gives 4 after rounding, which is above the MaxValue of 3.
    n.AddRounded(1.6f);  // rounded, not clamped to MaxValue
    EXPECT_EQ(n.Value, 4);
    n.AddRounded(3e9f);  // saturates instead of wrapping
    EXPECT_EQ(n.Value, INT32_MAX);
}

TEST_F(AdditionalProperties, ClockCountsGameTimeAndWritesItsText) {
    TAdditionalPropertyHorloge h;
    EXPECT_EQ(h.GetText(), "00:00:00:00");
    // Game time is written by hand, so the elapsed values are exact and do not depend on turns or
    // on real time.
    CFFlags()->FGameTime = 100;
    h.Start();
    CFFlags()->FGameTime = 104;
    EXPECT_DOUBLE_EQ(h.GetElapsed(), 4);
    h.Stop();
    CFFlags()->FGameTime = 110;
    EXPECT_DOUBLE_EQ(h.GetElapsed(), 4);  // a stopped clock keeps its last value
    h.Start();
    CFFlags()->FGameTime = 111;
    EXPECT_DOUBLE_EQ(h.GetElapsed(), 1);  // restarted from 0
    h.Reset();
    EXPECT_DOUBLE_EQ(h.GetElapsed(), 0);

    struct Case {
        double seconds;
        const char* text;
    };
    // 3725.5 s is 1 h, 2 min, 5 s and 50 hundredths. 0.29 * 100 is slightly under 29 in binary, so
    // plain truncation would show 28; 59.999 must still show 99 hundredths, so rounding to the
    // nearest would be wrong as well. A negative duration reads as zero.
    for (Case c : {Case{3725.5, "01:02:05:50"}, Case{0.29, "00:00:00:29"}, Case{59.999, "00:00:59:99"},
                   Case{-3, "00:00:00:00"}}) {
        h._Published_DureeActuelEnSecondes = c.seconds;
        h.UpdateText();
        EXPECT_EQ(h.GetText(), c.text) << c.seconds;
    }
    // As a typed value: the text into a string, the seconds otherwise.
    h.Stop();
    h._Published_DureeActuelEnSecondes = 61;
    TXALBString* s = TXALBString::CreateValue("");
    TXALBExtended* e = TXALBExtended::CreateValue(0);
    h.CopyValueTo(s);
    h.CopyValueTo(e);
    EXPECT_EQ(s->FValue, "00:01:01:00");
    EXPECT_DOUBLE_EQ(double(e->FValue), 61);
    XalFree(s);
    XalFree(e);
}

TEST_F(AdditionalProperties, LoadedClockContinues) {
    // The time must be set before Load, because loading ties the saved 20 seconds to the current
    // game time. Five seconds later the clock reads 20 + (55 - 50) = 25, without any call to
    // Start.
    CFFlags()->FGameTime = 50;
    Load("object H : TAdditionalPropertyHorloge _Published_Started = True _Published_DureeActuelEnSecondes = 20 end");
    auto* h = Find<TAdditionalPropertyHorloge>("H");
    CFFlags()->FGameTime = 55;
    EXPECT_DOUBLE_EQ(h->GetElapsed(), 25);
}

TEST_F(AdditionalProperties, EffectsModifySetAndDriveMachines) {
    LoadDemo();
    TunitBalise* u = NewUnit();
    auto* gauge = Gauge(u, 8, 0, 10);
    auto* frags = Add<TAdditionalPropertyInteger>(u, Name("ProprieteDemo_NomFrags"));
    frags->MaxValue = 9;
    auto* clock = Add<TAdditionalPropertyHorloge>(u, Name("ProprieteDemo_NomHorloge"));

    // This effect adds 5, as the remote launch test shows with 1 becoming 6, so 8 stops at the
    // maximum of 10.
    Launch("ProprieteDemo_Gagner", u);
    EXPECT_EQ(gauge->Value, 10);
    Launch("ProprieteDemo_UnFrag", u);  // an integer takes the rounded amount
    EXPECT_EQ(frags->Value, 1);
    Launch("ProprieteDemo_FragsAuMax", u);
    EXPECT_EQ(frags->Value, 9);

    // The newest master value wins, whatever the order of arrival.
    Launch("ProprieteDemo_Maitre12", u);
    EXPECT_EQ(gauge->Value, 7);
    Launch("ProprieteDemo_Maitre10", u);
    EXPECT_EQ(gauge->Value, 7);
    // The date kept is still 12: the refused update must not move it back, or a later one dated 11
    // would be accepted.
    EXPECT_EQ(gauge->GetDateLastMasterUpdate(), 12);

    Launch("ProprieteDemo_LancerHorloge", u);
    Turns(20);
    Launch("ProprieteDemo_ArreterHorloge", u);
    // Twenty turns of 0.05 s. The tolerance is there because 0.05 has no exact binary form and the
    // sum may be off in the last digits.
    EXPECT_NEAR(clock->GetElapsed(), 1.0, 1e-9);
    EXPECT_FALSE(clock->_Published_Started);
    EXPECT_EQ(Running(u), 0);

    // Next on kill: nothing while the order runs, one less when it is killed.
    Launch("ProprieteDemo_FragEnMoinsALaFin", u);
    Turns(3);
    EXPECT_EQ(frags->Value, 9);
    ASSERT_EQ(Running(u), 1);
    // Kills the orders but not the unit, so the change made on kill can be read straight away,
    // without a turn.
    u->GetMobilePosition()->GetOrderCerveau()->KillAllFils();
    EXPECT_EQ(frags->Value, 8);
}

TEST_F(AdditionalProperties, MissingPropertyOrListIsNoError) {
    LoadDemo();
    TunitBalise* u = NewUnit();
    Launch("ProprieteDemo_Gagner", u);  // no list
    // A property now exists under the gauge's name but is of the wrong kind, which must count as
    // missing just like having no list at all.
    Add<TAdditionalPropertyLock>(u, Name("ProprieteDemo_NomJauge"));
    Launch("ProprieteDemo_Gagner", u);  // a lock under that name
    Launch("ProprieteDemo_FragsAuMax", u);
    EXPECT_EQ(Running(u), 0);
    EXPECT_TRUE(Shown().empty());
    // The approach waits for its property.
    Launch("ProprieteDemo_Remplir", u);
    Turns(5);
    EXPECT_EQ(Running(u), 1);
}

TEST_F(AdditionalProperties, ApproachMovesByRateAndStopsOnTarget) {
    LoadDemo();
    TunitBalise* u = NewUnit();
    auto* gauge = Gauge(u, 0, 0, 100);
    Launch("ProprieteDemo_Remplir", u);  // 4 per second toward 10
    // Half a second at 4 per second is 2 per turn, so five turns go from 0 to exactly 10.
    Turns(5, 0.5);
    EXPECT_FLOAT_EQ(gauge->Value, 10);
    EXPECT_EQ(Running(u), 0);
    gauge->Value = 12;
    Launch("ProprieteDemo_Remplir", u);
    Turns(1, 0.25);
    EXPECT_FLOAT_EQ(gauge->Value, 11);
    // The first of these turns reaches 10. The second would give 9 if the step were not bounded by
    // the target or the order did not end.
    Turns(2, 0.25);
    EXPECT_FLOAT_EQ(gauge->Value, 10);  // never past the target
    EXPECT_EQ(Running(u), 0);
}

// Two launches of a protected section: the second waits for the lock, which the first holder's
// unlock-on-kill frees when its section ends.
TEST_F(AdditionalProperties, WaitAndLockWaitsForTheHolder) {
    LoadDemo();
    TunitBalise* u = NewUnit();
    auto* gauge = Gauge(u, 0, 0, 100);
    auto* lock = Add<TAdditionalPropertyLock>(u, Name("ProprieteDemo_NomVerrou"));
    Launch("ProprieteDemo_Section", u);
    Turns(1);
    EXPECT_TRUE(lock->IsLocked());
    Launch("ProprieteDemo_Section", u);
    Turns(1);
    // The holder and the waiter: a section that cannot take the lock stays as a running order.
    EXPECT_EQ(Running(u), 2);
    // The first section fills to 10 in 2.5 s; the second waits for the lock meanwhile.
    Turns(40);
    // 42 turns have passed since the first launch, 2.1 s, so the gauge is near 8.4. The 12 turns
    // below bring the total to 2.7 s, past the 2.5 s that the fill needs.
    EXPECT_LT(gauge->Value, 10);
    EXPECT_EQ(Running(u), 2);
    EXPECT_TRUE(lock->IsLocked());
    // The first ends and frees the lock; the second takes it, finds the gauge full, ends and
    // frees it in turn.
    Turns(12);
    EXPECT_FLOAT_EQ(gauge->Value, 10);
    EXPECT_EQ(Running(u), 0);
    EXPECT_FALSE(lock->IsLocked());
    // Once free, a new section takes the lock at once.
    gauge->Value = 0;
    Launch("ProprieteDemo_Section", u);
    Turns(1);
    EXPECT_TRUE(lock->IsLocked());
    EXPECT_GT(gauge->Value, 0);
}

TEST_F(AdditionalProperties, LockMultipleCountsHolders) {
    Load("object N : TXALBString Value = 'Porte' end\n"
         "object Prendre : TEffetLockAdditionalPropertyLockMultiple PropertyName = N end\n"
         "object Rendre : TEffetUnLockAdditionalPropertyLockMultiple_OnKill PropertyName = N end\n");
    TunitBalise* u = NewUnit();
    Launch("Prendre", u);  // no property yet: waits
    Turns(2);
    EXPECT_EQ(Running(u), 1);
    auto* lock = Add<TAdditionalPropertyLockMultiple>(u, Name("N"));
    Turns(1);
    Launch("Prendre", u);
    Turns(1);
    // Both takers have ended and the count is still 2: the hold is kept in the property, not in
    // the order that took it.
    EXPECT_EQ(lock->GetCount(), 2);
    EXPECT_EQ(Running(u), 0);
    Launch("Rendre", u);
    Launch("Rendre", u);
    Launch("Rendre", u);
    // The three release orders are waiting and act when they are killed, not when they are
    // launched.
    EXPECT_EQ(lock->GetCount(), 2);
    u->GetMobilePosition()->GetOrderCerveau()->KillAllFils();
    EXPECT_EQ(lock->GetCount(), 0);  // three releases never go below 0
    EXPECT_FALSE(lock->IsLocked());
}

TEST_F(AdditionalProperties, RemoteLaunchLeavesMirroredPropertyToItsOwner) {
    LoadDemo();
    TunitBalise* u = NewUnit();
    TunitBalise* remote = NewUnit();
    remote->SetIsReseau(true);
    auto* gauge = Gauge(u, 1, 0, 10);
    // Builds the launch context by hand, because here the source unit has to differ from the unit
    // that the effect runs on.
    auto launchFrom = [&](TunitBalise* source) {
        TEffetContextParam* c = u->CreateEffetContextParam();
        c->SetOwnerMobile(u->GetMobilePosition());
        c->SetSourceUnitBalise(source);
        GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(Find<TEffetDescriptor>("ProprieteDemo_Gagner"),
                                                            u->GetMobilePosition(), c, nullptr);
    };
    launchFrom(remote);
    EXPECT_EQ(gauge->Value, 6);  // not mirrored: every peer applies it
    gauge->GenerateMirror = true;
    // The same launch as before, but the gauge is now mirrored and the source is a network unit:
    // the change is left to the owner and 6 stays. The launch from u itself then gives 6 + 5, held
    // at 10.
    launchFrom(remote);
    EXPECT_EQ(gauge->Value, 6);
    launchFrom(u);
    EXPECT_EQ(gauge->Value, 10);
}

TEST_F(AdditionalProperties, MirrorSendsOnceWithTheLatestValueAndPeersApplyIt) {
    LoadDemo();
    auto* ids = XalNew<TPropTestIdDatabase>();
    TunitBalise* u = NewUnit();
    // The announcement names its unit by identifier, so the unit must have one and be registered
    // under it. One that is already there is kept.
    if (!u->GetUnitID()) {
        u->SetUnitID(ids->NewUnitID());
        ids->Register(u->GetUnitID(), u);
    }
    auto* gauge = Gauge(u, 0, 0, 100);
    gauge->GenerateMirror = true;
    // No network game: nothing goes out.
    gauge->SetValue(1);
    EXPECT_TRUE(PropSent().empty());

    EffectsImports().IsNetworkGame = &PropNetworkGame;
    EffectsImports().SendEffet = &PropSendEffet;
    // With no latency set, the send happens inside SetValue, before any turn.
    gauge->SetValue(2);
    ASSERT_EQ(PropSent().size(), 1u);
    EXPECT_TRUE(PropSent()[0].Guaranteed);

    gauge->LatenceEnSecondesMirror = 1;
    gauge->NonGuaranteedMirror = true;
    // Two changes within the one-second latency must give a single message that carries the later
    // value, 4.
    gauge->SetValue(3);
    gauge->SetValue(4);
    // Half a second: still pending. The 30 turns below bring the total to two seconds, past the
    // latency.
    Turns(10);
    EXPECT_EQ(PropSent().size(), 1u);
    EXPECT_TRUE(gauge->IsMirrorPending());
    Turns(30);
    ASSERT_EQ(PropSent().size(), 2u);
    EXPECT_EQ(PropSent()[1].Value, 4);
    EXPECT_FALSE(PropSent()[1].Guaranteed);
    EXPECT_FALSE(gauge->IsMirrorPending());

    // A network copy does not mirror its own changes.
    u->SetIsReseau(true);
    gauge->SetValue(5);
    EXPECT_EQ(PropSent().size(), 2u);
    u->SetIsReseau(false);

    // The received effect finds the unit by its identifier and sets the value there.
    gauge->LatenceEnSecondesMirror = 0;
    EffectsImports().IsNetworkGame = nullptr;
    gauge->SetDateLastMasterUpdate(0);
    TunitBalise* launcherUnit = NewUnit({5000, 5000, 0});
    // The effect was built in code and not read from text, so its load step is called by hand
    // before the launch.
    PropSent()[1].Effet->XalLoaded();
    LaunchOnUnit(PropSent()[1].Effet, launcherUnit);
    Turns(2);
    EXPECT_EQ(gauge->Value, 4);
    // On a copy the announcement comes from the network, where any other effect leaves a mirrored
    // value to the owner: the owner's own announcement still applies there.
    u->SetIsReseau(true);
    // The value and date are put back, so the 4 expected below can come from this second launch
    // alone.
    gauge->SetValue(0);
    gauge->SetDateLastMasterUpdate(0);
    launcherUnit->SetIsReseau(true);
    TEffetContextParam* fromNetwork = launcherUnit->CreateEffetContextParam();
    fromNetwork->SetOwnerMobile(launcherUnit->GetMobilePosition());
    fromNetwork->SetSourceUnitBalise(launcherUnit);
    GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(PropSent()[1].Effet, launcherUnit->GetMobilePosition(),
                                                        fromNetwork, nullptr);
    Turns(2);
    EXPECT_EQ(gauge->Value, 4) << "the copy follows its owner's announcement";
    // The units go before the identifier database they are registered in. TearDown would kill them
    // too late, after the database is freed.
    KillMapUnits();
    Collect();
    XalFree(ids);
}

TEST_F(AdditionalProperties, LoadChecksNameTheFault) {
    // Each faulty object breaks one rule, so each message points to one check. VerrouSansNom has
    // no name either but brings no message, and Bon is the correct one for contrast.
    Load("object N : TXALBString Value = 'X' end\n"
         "object SansNom : TEffetModifyAdditionalProperty ValueToAdd = 1 end\n"
         "object Nul : TEffetModifyAdditionalProperty PropertyName = N end\n"
         "object Lent : TEffetRapprocheAdditionalProperty PropertyName = N QuantiteParSeconde = 0 end\n"
         "object SansNomBooleen : TEffetSetBooleanAdditionalProperty end\n"
         "object VerrouSansNom : TEffetWaitAndLockAdditionalPropertyLock end\n"
         "object Bon : TEffetRapprocheAdditionalProperty PropertyName = N QuantiteParSeconde = 2 end\n");
    std::vector<std::string> expected = {
        "Il faut definir PropertyName dans TEffetModifyAdditionalProperty",
        "Il faut definir ValueToAdd <> 0 TEffetModifyAdditionalProperty",
        "Il faut definir QuantiteParSeconde > 0 TEffetRapprocheAdditionalProperty",
        "Il faut definir PropertyName dans TEffetSetBooleanAdditionalProperty",
    };
    std::vector<std::string> shown = Shown();
    // Both sides are sorted so that the test does not depend on the order in which the objects are
    // checked.
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(Find<TEffetDescriptor>("Nul")->HasError());
    EXPECT_FALSE(Find<TEffetDescriptor>("Bon")->HasError());
}

TEST_F(AdditionalProperties, TypedValuesOfEachKind) {
    TAdditionalPropertyBoolean b;
    b.Value = true;
    TAdditionalPropertyInteger i;
    i.Value = 7;
    TAdditionalPropertySingle s;
    s.Value = 2.5f;
    TAdditionalPropertyObject o;
    // Points at b, which is declared before o and therefore destroyed after it.
    o.Value = &b;
    struct Case {
        TAdditionalProperty* property;
        TXalClassRef kind;
        std::string text;
    };
    for (const Case& c : {Case{&b, TXALBBoolean::StaticClass(), "TRUE"}, Case{&i, TXALBInteger::StaticClass(), "7"},
                          Case{&s, TXALBExtended::StaticClass(), "2.5"},
                          Case{&o, TXALBSuperXalObject::StaticClass(), ""}}) {
        // Each GetValue makes a new value object that the caller frees, unlike the accessor above,
        // which reuses its own.
        TXALBBase* v = c.property->GetValue();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetClassType(), c.kind);
        if (!c.text.empty()) EXPECT_EQ(v->GetAsQDLText(), c.text);
        XalFree(v);
    }
    // Copies go into a value of the property's kind; another kind is left as it was.
    TXALBInteger* target = TXALBInteger::CreateValue(0);
    i.CopyValueTo(target);
    EXPECT_EQ(target->FValue, 7);
    // A boolean must not be converted into an integer target, so the 7 from the previous copy
    // stays.
    b.CopyValueTo(target);
    EXPECT_EQ(target->FValue, 7);
    XalFree(target);
    auto* held = static_cast<TXALBSuperXalObject*>(o.GetValue());
    EXPECT_EQ(held->FValue, &b);
    XalFree(held);
}

TEST_F(AdditionalProperties, UnitKilledWhileItsSectionsWait) {
    LoadDemo();
    TunitBalise* u = NewUnit();
    Gauge(u, 0, 0, 100);
    auto* lock = Add<TAdditionalPropertyLock>(u, Name("ProprieteDemo_NomVerrou"));
    // Two sections, so one holds the lock and the other waits. The third effect is set to act on
    // kill but finds no counter on this unit, which must not disturb the death.
    Launch("ProprieteDemo_Section", u);
    Launch("ProprieteDemo_Section", u);
    Launch("ProprieteDemo_FragEnMoinsALaFin", u);
    Turns(3);
    ASSERT_TRUE(lock->IsLocked());
    // The unit's death kills its effects: the holder's release runs once, the waiter never locks.
    u->Kill();
    EXPECT_FALSE(lock->IsLocked());
    Collect();
    // Gives a waiter that outlived the unit time to take the freed lock. The lock can still be
    // read after the unit is gone, because the property lists are freed in TearDown.
    Turns(10);
    EXPECT_FALSE(lock->IsLocked());
}
