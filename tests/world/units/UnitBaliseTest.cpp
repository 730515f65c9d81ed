/*
 * Exercises map units from creation to release: their place in the global list, their camp and
 * altitude setters, death, identifiers, save records and effect contexts. Probe classes override
 * virtual hooks with counters, so a test can tell a hook that ran from one that was skipped. The
 * fixture sets up the collector, the unit list and the camps before a test and takes the collector
 * down after it. Kill and release are separate steps: Kill marks a unit dead and unlinks it at
 * once, and Collect releases it later, so tests may still read a killed unit until they collect.
 */
#include <gtest/gtest.h>

#include "foundation/memory/XalGC.h"
#include "world/WorldImports.h"
#include "world/mobiles/MobilePosition.h"
#include "world/orders/ContainerOrder.h"
#include "world/units/Camp.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

namespace {

// RegisterUnit counts and then runs the base version, since the tests need the unit really
// registered. The broadcast and event hooks only count, so their base versions do not run here.
class TUnitBaliseProbe : public TunitBalise {
    XAL_CLASS(TUnitBaliseProbe, TunitBalise)
public:
    TMobilePosition* CreateMobilePosition(const TD3DVector& point) override {
        auto* p = TMobilePosition::CreateAt<TMobilePosition3DIndependant>(this, point);
        p->UpdateVisibility();
        return p;
    }
    void RegisterUnit() override {
        ++Registered;
        TunitBalise::RegisterUnit();
    }
    void BroadcastCamp(TCamp*) override { ++CampBroadcasts; }
    void OnCampChanged() override { ++CampChanges; }
    void BroadcastDeath() override { ++DeathBroadcasts; }
    void OnDie() override { ++Dies; }
    int Registered = 0, CampBroadcasts = 0, CampChanges = 0, DeathBroadcasts = 0, Dies = 0;
};

// Active starts true, so finding it false proves that SetBehaviourActive(false) was called.
class TBehaviourProbe : public TSuperXalObject, public IIUnitBehaviourPart {
    XAL_CLASS(TBehaviourProbe, TSuperXalObject)
public:
    void SetBehaviourActive(bool active) override { Active = active; }
    bool Active = true;
};

// The network game's rule, as far as a test needs it: every identifier of player 3 is valid.
class TUnitIdDatabaseProbe : public TUnitIdDatabase {
    XAL_CLASS(TUnitIdDatabaseProbe, TUnitIdDatabase)
public:
    bool IsValidID(const TUnitID* id) override { return id->PlayerID == 3; }
};

// CreateObject counts and builds nothing: the object the record answers with is the unit passed to
// CreateFor.
class TSaveRecordProbe : public TSaveKardunObject {
    XAL_CLASS(TSaveRecordProbe, TSaveKardunObject)
public:
    void CreateObject() override { ++Creations; }
    int Creations = 0;
};

// The caller owns the result and frees it with XalFree, unless it goes to a unit through
// SetUnitID; the tests leave those to the unit or the database.
TUnitID* NewID(int64_t player, int32_t index) {
    auto* id = XalNew<TUnitID>();
    id->PlayerID = player;
    id->UnitIndex = index;
    return id;
}

class UnitBaliseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The modes are global, so they are reset here and again in TearDown to keep one test's
        // settings out of the next.
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        ResetUnitXalList();
        TCamp::InitCamps();
    }
    void TearDown() override {
        // Must come before the singletons are released, because stepping the collector needs them.
        Collect();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    static void Collect() {
        // One step is not relied on: a killed unit is released first and its position after it.
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
    // Units made here go through the class's own registration, so Registered is 1 afterwards,
    // unlike units made by CreateFromType.
    static TUnitBaliseProbe* NewUnit(const TD3DVector& p = {}, TCamp* camp = nullptr) {
        return TunitBalise::CreateInCamp<TUnitBaliseProbe>(p, camp);
    }
};

}  // namespace

XAL_IMPLEMENT_CLASS(TUnitBaliseProbe)
XAL_IMPLEMENT_CLASS(TBehaviourProbe)
XAL_IMPLEMENT_CLASS(TUnitIdDatabaseProbe)
XAL_IMPLEMENT_CLASS(TSaveRecordProbe)

TEST_F(UnitBaliseTest, UnitsAreListedNewestFirstWithTheirPositionCampAndSerial) {
    auto* camp = TCamp::CreateNamed("A", 0);
    TUnitBaliseProbe* a = NewUnit({1, 2, 3}, camp);
    TUnitBaliseProbe* b = NewUnit({4, 5, 6});
    EXPECT_EQ(GetUnitXalList()->GetCount(), 2);
    EXPECT_EQ(GetUnitXalList()->Head()->GetData(), b);
    EXPECT_EQ(b->GetSerial(), a->GetSerial() + 1);
    EXPECT_EQ(a->GetCamp(), camp);
    EXPECT_EQ(a->CampBroadcasts, 0);  // set directly at construction
    TD3DVector p;
    a->GetPosition(p);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(a->GetMobilePosition()->GetUnitBalise(), a);
    EXPECT_TRUE(a->IsVisible());

    // Made from a type: listed, without the class's own registration.
    auto* type = XalNew<TNationalite>();
    auto* c = TunitBalise::CreateFromType<TUnitBaliseProbe>(type);
    EXPECT_EQ(c->Registered, 0);
    EXPECT_EQ(a->Registered, 1);
    EXPECT_EQ(c->GetUnitType(), type);
    EXPECT_EQ(GetUnitXalList()->Head()->GetData(), c);

    // The units go before the type and the camp are freed, as they still point at them.
    for (TunitBalise* u : {static_cast<TunitBalise*>(a), static_cast<TunitBalise*>(b), static_cast<TunitBalise*>(c)})
        u->Kill();
    EXPECT_TRUE(GetUnitXalList()->IsEmpty());
    XalFree(type);
    XalFree(camp);
}

TEST_F(UnitBaliseTest, SettersOfTheCurrentValueChangeNothing) {
    auto* camp = TCamp::CreateNamed("A", 0);
    auto* other = TCamp::CreateNamed("B", 0);
    TUnitBaliseProbe* u = NewUnit({0, 0, 0}, camp);
    u->SetCamp(camp);
    EXPECT_EQ(u->CampBroadcasts + u->CampChanges, 0);
    u->SetCamp(other);
    EXPECT_EQ(u->CampBroadcasts, 1);
    EXPECT_EQ(u->CampChanges, 1);
    EXPECT_EQ(u->GetCamp(), other);
    // Heard from the network: the unit hears of it, the peers are not told again.
    u->SetCampHeard(camp);
    // The repeated call is the point: CampChanges went to 1 with SetCamp(other) and to 2 with the
    // first SetCampHeard, and must stay at 2 here.
    u->SetCampHeard(camp);
    EXPECT_EQ(u->CampBroadcasts, 1);
    EXPECT_EQ(u->CampChanges, 2);
    EXPECT_EQ(u->GetCamp(), camp);

    TMobilePosition* pos = u->GetMobilePosition();
    TD3DMatrix m;
    // Reading the matrix brings it up to date, so an outdated matrix after this can only come from
    // a move.
    pos->GetMatrix(m);
    // The unit was created at height 0, so this sets the value it already has.
    u->SetAltitude(0);
    EXPECT_TRUE(pos->IsMatrixUpToDate());  // not moved
    u->SetAltitude(5);
    EXPECT_FALSE(pos->IsMatrixUpToDate());
    EXPECT_EQ(u->GetAltitude(), 5.0f);

    u->SetHighlighted(true);
    EXPECT_TRUE(u->IsHighlightUpToDate());
    u->Kill();
    XalFree(camp);
    XalFree(other);
}

TEST_F(UnitBaliseTest, KillingAUnitTakesItOutOfTheListTheDatabaseAndKillsItsPositionsSons) {
    auto* db = XalNew<TUnitIdDatabaseProbe>();
    // Creating a database is enough to make it the current one.
    EXPECT_EQ(GetUnitIdDatabase(), db);
    TUnitBaliseProbe* u = NewUnit({0, 0, 0});
    TMobileSon* son = u->GetMobilePosition()->CreateSon<TMobileSon>();
    TOrderCerveauSimultane* brain = u->GetMobilePosition()->GetOrderCerveau();
    u->SetUnitID(NewID(3, 17));
    db->Register(u->GetUnitID(), u);
    // A second identifier with the same key, 3.17. It shows that lookup compares player and index
    // rather than pointers, and it stays usable after the unit has lost its own identifier.
    TUnitID* probe = NewID(3, 17);
    EXPECT_EQ(db->FindUnit(probe), u);
    auto* ref = XalNew<TFormationList_OneUnitBalise>();
    ref->SetUnitBalise(u);

    u->Kill();
    EXPECT_FALSE(u->IsAlive());
    EXPECT_EQ(u->DeathBroadcasts, 1);
    EXPECT_TRUE(GetUnitXalList()->IsEmpty());
    EXPECT_EQ(db->FindUnit(probe), nullptr);
    EXPECT_EQ(u->GetUnitID(), nullptr);
    EXPECT_TRUE(son->IsXalDead());
    EXPECT_TRUE(brain->IsXalDead());
    // The reference is cleared by Kill itself, before any collection; the same check after Collect
    // shows that the release leaves no stale pointer.
    EXPECT_EQ(ref->GetUnitBalise(), nullptr);
    Collect();  // the unit, then its position, are released
    EXPECT_EQ(ref->GetUnitBalise(), nullptr);
    ref->Kill();
    XalFree(probe);
    XalFree(db);
}

TEST_F(UnitBaliseTest, DieDisappearAndKillMapUnits) {
    TUnitBaliseProbe* dying = NewUnit();
    dying->Die();
    EXPECT_EQ(dying->Dies, 1);
    EXPECT_TRUE(dying->IsDiedByEffet());

    TUnitBaliseProbe* leaving = NewUnit();
    auto* behaviour = XalNew<TBehaviourProbe>();
    leaving->SetBehaviourPart(behaviour);
    leaving->Disappear();
    EXPECT_FALSE(behaviour->Active);
    EXPECT_TRUE(leaving->IsXalDead());

    TUnitBaliseProbe* kept = NewUnit();
    // A kept unit is passed over by KillMapUnits, but a direct Kill still removes it, as the end
    // of the test does.
    kept->SetKeep(true);
    TUnitBaliseProbe* a = NewUnit();
    TUnitBaliseProbe* b = NewUnit();
    KillMapUnits();
    EXPECT_TRUE(a->IsXalDead());
    EXPECT_TRUE(b->IsXalDead());
    EXPECT_TRUE(kept->IsAlive());
    // Five units were made in this test; dying, leaving, a and b are gone from the list and only
    // kept remains.
    EXPECT_EQ(GetUnitXalList()->GetCount(), 1);
    // The list has a cursor of its own, which must not be left on an entry removed during the
    // sweep.
    EXPECT_EQ(static_cast<TUnitXalList*>(GetUnitXalList())->GetCurrent(), nullptr);
    kept->Kill();
    // The behaviour outlives the unit it was attached to, so the test frees it.
    XalFree(behaviour);
}

TEST_F(UnitBaliseTest, InterfaceSerialsWrapPastTwoHundredMillion) {
    // Sets the number the next call hands out, since NextInterfaceSerial returns the current value
    // and then advances. Both limits are used: 200000000 is still given, and -200000000 follows
    // it.
    SetInterfaceSerial(199999999);
    EXPECT_EQ(NextInterfaceSerial(), 199999999);
    EXPECT_EQ(NextInterfaceSerial(), 200000000);
    EXPECT_EQ(NextInterfaceSerial(), -200000000);
    EXPECT_EQ(NextInterfaceSerial(), -199999999);
}

TEST_F(UnitBaliseTest, IdentifiersAreKeyedByPlayerAndIndexAndOnlyValidOnesAreFound) {
    TUnitID* id = NewID(0, 17);
    EXPECT_EQ(id->GetKeyText(), "0.17");
    TUnitID* same = NewID(0, 17);
    EXPECT_TRUE(id->IsSameID(same));
    same->UnitIndex = 18;
    EXPECT_FALSE(id->IsSameID(same));
    EXPECT_FALSE(id->IsSameID(nullptr));

    // The base database finds nothing, even what was registered.
    auto* base = XalNew<TUnitIdDatabase>();
    TUnitBaliseProbe* u = NewUnit();
    // id is registered but never given to the unit, so it remains the test's to free.
    base->Register(id, u);
    EXPECT_EQ(base->FindUnit(nullptr), nullptr);
    EXPECT_EQ(base->FindUnit(id), nullptr);
    XalFree(base);

    auto* db = XalNew<TUnitIdDatabaseProbe>();
    TUnitID* own = NewID(3, 5);
    u->SetUnitID(own);
    db->Register(own, u);
    TUnitID* other = NewID(3, 5);
    EXPECT_EQ(db->FindUnit(other), u);
    // The unit's own identifier goes; the one asked with stays.
    db->UnregisterAndFreeID(other);
    EXPECT_EQ(u->GetUnitID(), nullptr);
    EXPECT_EQ(db->FindUnit(other), nullptr);
    u->Kill();
    // own is left out because UnregisterAndFreeID has already disposed of it, though it was called
    // with other.
    for (TUnitID* i : {id, same, other}) XalFree(i);
    XalFree(db);
}

TEST_F(UnitBaliseTest, GameIdentifiersCountFromZeroPerPlayerAndSkipLoadedOnes) {
    TWorldImports& w = WorldImports();
    // The hooks are shared by the whole program, so they are copied here and put back before the
    // test ends. A failed EXPECT does not leave the function, so the restore is still reached.
    const TWorldImports saved = w;
    auto* db = XalNew<TUnitIdDatabaseKardun>();
    // No session: player 0, whose identifiers are always valid; nobody else's are.
    TUnitID* first = db->NewUnitID();
    EXPECT_EQ(first->GetKeyText(), "0.0");
    EXPECT_TRUE(db->IsValidID(first));
    EXPECT_FALSE(db->IsValidID(nullptr));
    // The same identifier is tried three times: refused without a session, valid once player 7 is
    // in the session, and refused again when its player becomes 8.
    TUnitID* stranger = NewID(7, 0);
    EXPECT_FALSE(db->IsValidID(stranger));

    // In a session the local id owns the next ones; a loaded unit of that player holds index 2.
    w.LocalPlayerId = [] { return uint32_t(7); };
    w.IsSessionPlayer = [](int64_t id) { return id == 7; };
    TUnitBaliseProbe* loaded = NewUnit();
    TUnitID* held = NewID(7, 2);
    loaded->SetUnitID(held);
    db->Register(held, loaded);
    TUnitID* second = db->NewUnitID();
    TUnitID* third = db->NewUnitID();
    // The count carries on when the player changes: index 0 went to player 0, so player 7 starts
    // at 1. Index 2 is held by the loaded unit, so the next one is 3.
    EXPECT_EQ(second->GetKeyText(), "7.1");
    EXPECT_EQ(third->GetKeyText(), "7.3");
    EXPECT_TRUE(db->IsValidID(stranger));
    EXPECT_EQ(db->FindUnit(held), loaded);
    stranger->PlayerID = 8;
    EXPECT_FALSE(db->IsValidID(stranger));

    w = saved;
    loaded->Kill();
    for (TUnitID* i : {first, stranger, second, third}) XalFree(i);
    XalFree(db);
}

TEST_F(UnitBaliseTest, SaveRecordsRebuildTheirObjectOnceAndForgetIt) {
    TUnitBaliseProbe* u = NewUnit();
    auto* r = TSaveKardunObject::CreateFor<TSaveRecordProbe>(u);
    EXPECT_EQ(u->GetSaveRecordField(), r);
    EXPECT_EQ(r->GetObject(), u);
    EXPECT_EQ(r->GetObject(), u);
    // GetObject was called twice, yet the object was created once: the first answer is remembered.
    EXPECT_EQ(r->Creations, 1);
    r->StoreFrom(u);
    r->LinkReferences();
    r->Reset();
    EXPECT_FALSE(r->IsStored() || r->IsLinked() || r->IsResolved());
    EXPECT_EQ(r->GetLiveObject(), nullptr);
    // Makes the units drop their pointers to save records, which has to happen before the record
    // is freed below.
    ClearUnitSaveRecords();
    EXPECT_EQ(u->GetSaveRecordField(), nullptr);
    XalFree(r);
    u->Kill();
}

TEST_F(UnitBaliseTest, AnEffectContextHoldsItsUnitsWeakly) {
    TUnitBaliseProbe* source = NewUnit();
    source->SetIsReseau(true);
    TEffetContextParam* context = source->CreateEffetContextParam();
    // Creating the context from a unit does not make that unit its source; SetSourceUnitBalise has
    // to be called.
    EXPECT_FALSE(context->IsFromNetworkUnit());  // no launching unit yet
    context->SetSourceUnitBalise(source);
    EXPECT_TRUE(context->IsFromNetworkUnit());
    // Starts away from zero, so the 0 read below must have been written by GetCiblePosition, which
    // has no target here.
    TD3DVector p{5, 5, 5};
    context->GetCiblePosition(p);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(context->Duplicate(), nullptr);

    // Released: the unit lives on.
    XalFree(context);
    EXPECT_TRUE(source->IsAlive());

    // The launching unit dies: the context no longer comes from the network.
    context = source->CreateEffetContextParam();
    context->SetSourceUnitBalise(source);
    context->SetOwnerMobile(source->GetMobilePosition());
    source->Kill();
    // Checked before and after Collect: the link is cut when the unit is killed, and the context
    // may safely outlast the unit's release.
    EXPECT_FALSE(context->IsFromNetworkUnit());
    Collect();
    EXPECT_FALSE(context->IsFromNetworkUnit());
    XalFree(context);
}
