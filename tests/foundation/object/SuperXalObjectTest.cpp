#include <gtest/gtest.h>

#include <memory>

#include "foundation/containers/NewList.h"
#include "foundation/memory/MemoryPoison.h"
#include "foundation/object/ReleaseSet.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/object/XalEnum.h"

namespace {

XAL_ENUM(TColour, Rouge, Vert, Bleu)

class TProbe : public TSuperXalObject {
    XAL_CLASS(TProbe, TSuperXalObject)
public:
    TProbe() {
        SawLoadInCtor = IsCreatingForLoad();
        SawCopyInCtor = IsCreatingForCopy();
    }
    void ReleaseResources() override { ++ReleaseCount; TSuperXalObject::ReleaseResources(); }
    float GetDuree() const { return FDuree; }
    void SetDuree(float v) { FDuree = v; }
    bool IsDureeStored() const { return FDuree != 1.0f; }

    bool SawLoadInCtor = false;
    bool SawCopyInCtor = false;
    int32_t FCount = 0;
    float FDuree = 1.0f;
    std::string FName;
    TColour FColour = TColour::Rouge;
    TProbe* FNext = nullptr;
    static inline int ReleaseCount = 0;
};

class TProbeChild : public TProbe {
    XAL_CLASS(TProbeChild, TProbe)
public:
    int64_t FBig = 0;
};

// Its set-up step fails; nothing of it may stay behind.
class TFailingSetUp : public TSuperXalObject {
    XAL_CLASS(TFailingSetUp, TSuperXalObject)
public:
    TFailingSetUp() { Payload = new int[4]; }  // LSan reports it if the object leaks
    ~TFailingSetUp() override { delete[] Payload; ++Destroyed; }
    void AfterConstruction() override { throw EXalClassError("set-up refused"); }
    int* Payload;
    static inline int Destroyed = 0;
};

// Declares what it owns and releases nothing itself; its child releases one of them early.
class TOwner : public TSuperXalObject {
    XAL_CLASS(TOwner, TSuperXalObject)
public:
    TProbe* FValue = nullptr;
    TNewList* FList = nullptr;
    TProbe* FOther = nullptr;  // only referred to
};
class TOwnerChild : public TOwner {
    XAL_CLASS(TOwnerChild, TOwner)
public:
    void ReleaseResources() override {
        XalFreeAndNil(FValue);
        TOwner::ReleaseResources();
    }
};

// Keeps a probe of its own that no list holds, as a database keeps its entries.
class TPrivateHolder : public TOwner {
    XAL_CLASS(TPrivateHolder, TOwner)
public:
    void ReleaseResources() override {
        XalFreeUnlisted(FPrivate);
        FPrivate = nullptr;
        TOwner::ReleaseResources();
    }
    TProbe* FPrivate = nullptr;
};

// Its release releases a set of its own (a loader's instance releasing what it loaded).
class TSetHolder : public TSuperXalObject {
    XAL_CLASS(TSetHolder, TSuperXalObject)
public:
    void ReleaseResources() override {
        XalFreeEachOnce(FInner);
        TSuperXalObject::ReleaseResources();
    }
    std::vector<TSuperXalObject*> FInner;
};

// A release that only drops a hold while one is left (as a shared node does).
class THeld : public TProbe {
    XAL_CLASS(THeld, TProbe)
public:
    void XalDestroy() override {
        if (FHolds > 0) --FHolds;
        else TProbe::XalDestroy();
    }
    int FHolds = 0;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TSetHolder)
XAL_IMPLEMENT_CLASS(THeld)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOwner)
void TOwner::BindProperties(TPropertyBinder<TOwner>& b) {
    b.prop("Value", &TOwner::FValue).owned();
    b.prop("List", &TOwner::FList).owned().items(TXalItemOwnership::Owns);
    b.prop("Other", &TOwner::FOther);
}
XAL_IMPLEMENT_CLASS(TOwnerChild)
XAL_IMPLEMENT_CLASS(TPrivateHolder)

XAL_IMPLEMENT_CLASS(TFailingSetUp)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TProbe)
void TProbe::BindProperties(TPropertyBinder<TProbe>& b) {
    b.prop("Count", &TProbe::FCount).def(0);
    b.prop("Duree", &TProbe::GetDuree, &TProbe::SetDuree).def(1.0).stored(&TProbe::IsDureeStored);
    b.prop("Name", &TProbe::FName);
    b.prop("Colour", &TProbe::FColour).enums(XalEnumInfo<TColour>());
    b.prop("Next", &TProbe::FNext);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TProbeChild)
void TProbeChild::BindProperties(TPropertyBinder<TProbeChild>& b) { b.prop("Big", &TProbeChild::FBig); }

TEST(SuperXalObject, ASetUpStepThatThrowsFreesTheObjectOnBothCreationPaths) {
    TFailingSetUp::Destroyed = 0;
    EXPECT_THROW(XalNew<TFailingSetUp>(), EXalClassError);
    EXPECT_EQ(TFailingSetUp::Destroyed, 1);
    EXPECT_THROW(TFailingSetUp::StaticClass()->Create(), EXalClassError);
    EXPECT_EQ(TFailingSetUp::Destroyed, 2);
}

TEST(SuperXalObject, ClassDescriptorChainAndFactory) {
    TXalClassRef c = TProbeChild::StaticClass();
    EXPECT_EQ(c->ClassName(), "TProbeChild");
    EXPECT_EQ(c->ClassParent(), TProbe::StaticClass());
    EXPECT_TRUE(c->InheritsFrom(TSuperXalObject::StaticClass()));
    EXPECT_FALSE(TProbe::StaticClass()->InheritsFrom(c));
    TSuperXalObject* o = c->Create();
    EXPECT_EQ(o->GetClassType(), c);
    EXPECT_TRUE(IsXalInstanceOf(o, TProbe::StaticClass()));
    EXPECT_EQ(o->GetClassMemorySize(), int64_t(sizeof(TProbeChild)));
    XalFree(o);
}

TEST(SuperXalObject, PropertyTableBaseFirstAndTypedAccess) {
    const auto& props = TProbeChild::StaticClass()->Properties();
    ASSERT_EQ(props.size(), 6u);
    EXPECT_EQ(props[0]->Name, "Count");
    EXPECT_EQ(props[5]->Name, "Big");
    EXPECT_EQ(props[5]->Kind, TXalPropKind::Int64);

    auto* o = static_cast<TProbeChild*>(TProbeChild::StaticClass()->Create());
    SetOrdProp(o, "count", 42);
    SetFloatProp(o, "DUREE", 2.5);
    SetStrProp(o, "Name", "abc");
    SetEnumProp(o, "Colour", "bleu");
    SetObjectProp(o, "Next", o);
    EXPECT_EQ(o->FCount, 42);
    EXPECT_FLOAT_EQ(o->FDuree, 2.5f);
    EXPECT_EQ(GetStrProp(o, "name"), "abc");
    EXPECT_EQ(GetEnumProp(o, "Colour"), "Bleu");
    EXPECT_EQ(GetObjectProp(o, "Next"), o);
    EXPECT_TRUE(XalGetPropInfo(o, "Duree")->IsStored(o));
    o->SetDuree(1.0f);
    EXPECT_FALSE(XalGetPropInfo(o, "Duree")->IsStored(o));

    EXPECT_THROW(SetStrProp(o, "Count", "x"), EXalClassError);
    EXPECT_THROW(GetOrdProp(o, "Missing"), EXalClassError);
    TSuperXalObject* other = TSuperXalObject::StaticClass()->Create();
    EXPECT_THROW(SetObjectProp(o, "Next", other), EXalClassError);
    SetPropValue(o, "Count", TXalVariant::FromString("7"));
    EXPECT_EQ(GetPropValue(o, "Count"), TXalVariant::FromInt(7));
    XalFree(other);
    XalFree(o);
}

TEST(SuperXalObject, CreatingForLoadAndForCopySeenThroughNestedConstructors) {
    auto* plain = static_cast<TProbe*>(TProbe::StaticClass()->Create());
    EXPECT_FALSE(plain->SawLoadInCtor);
    EXPECT_FALSE(plain->SawCopyInCtor);
    auto* loaded = static_cast<TProbe*>(TProbe::StaticClass()->CreateForLoad());
    EXPECT_TRUE(loaded->SawLoadInCtor);
    EXPECT_FALSE(loaded->SawCopyInCtor);
    EXPECT_FALSE(IsCreatingForLoad());
    // Getters read the copy flag to give their stored values while a copy is filled.
    auto* copy = static_cast<TProbe*>(TProbe::StaticClass()->CreateForCopy());
    EXPECT_TRUE(copy->SawCopyInCtor);
    EXPECT_FALSE(IsCreatingForCopy());
    XalFree(copy);
    {
        TCreatingForLoadScope outer;
        auto* inner = static_cast<TProbe*>(TProbe::StaticClass()->Create());
        EXPECT_TRUE(inner->SawLoadInCtor);
        XalFree(inner);
    }
    XalFree(plain);
    XalFree(loaded);
}

TEST(SuperXalObject, ReleaseProtocolRunsReleaseResourcesOnce) {
    TProbe::ReleaseCount = 0;
    XalFree(nullptr);
    TSuperXalObject* o = TProbe::StaticClass()->Create();
    XalFree(o);
    EXPECT_EQ(TProbe::ReleaseCount, 1);

    // Deferred hand-over: resources at once, memory when the collector frees it.
    static std::vector<TSuperXalObject*> handed;
    handed.clear();
    SetDeferredReleaseHooks([] { return false; }, [](TSuperXalObject* x) { handed.push_back(x); });
    o = TProbe::StaticClass()->Create();
    XalFree(o);
    EXPECT_EQ(TProbe::ReleaseCount, 2);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], o);
    handed[0]->Free();
    EXPECT_EQ(TProbe::ReleaseCount, 2);
    SetDeferredReleaseHooks(nullptr, nullptr);
}

TEST(SuperXalObject, FlagWordAccessorsTouchOnlyTheirBit) {
    TSuperXalObject* o = TSuperXalObject::StaticClass()->Create();
    o->SetBit3(true);
    o->SetBit8(true);
    o->SetHighWord(-2);
    EXPECT_EQ(o->GetFlags(), 0xFFFE0108u);
    o->SetBit3(false);
    EXPECT_EQ(o->GetHighWord(), -2);
    EXPECT_TRUE(o->GetBit8());
    EXPECT_FALSE(o->GetBit3());
    XalFree(o);
}

TEST(SuperXalObject, ReleaseWatchRunsOnceBeforeTheObjectGoes) {
    static std::vector<TSuperXalObject*> seen;
    static int releasedBefore = -1;
    seen.clear();
    TProbe::ReleaseCount = 0;
    TSuperXalObject* a = TProbe::StaticClass()->Create();
    TSuperXalObject* b = TProbe::StaticClass()->Create();
    XalWatchRelease(a, [](TSuperXalObject* o) {
        seen.push_back(o);
        releasedBefore = TProbe::ReleaseCount;  // resources not yet released
    });
    const TReleaseWatchHook other = [](TSuperXalObject* o) { seen.push_back(o); };
    XalWatchRelease(b, other);
    XalUnwatchRelease(b, other);
    EXPECT_TRUE(XalIsReleaseWatched(a));
    XalFree(b);
    XalFree(a);
    EXPECT_EQ(seen, std::vector<TSuperXalObject*>{a});
    EXPECT_EQ(releasedBefore, 1);
    EXPECT_FALSE(XalIsReleaseWatched(a));
}

TEST(SuperXalObject, ReleaseSpySeesAReleaseWithoutDisturbingOtherWatches) {
    static int otherHook = 0;
    otherHook = 0;
    TSuperXalObject* a = TProbe::StaticClass()->Create();
    TSuperXalObject* b = TProbe::StaticClass()->Create();
    XalWatchRelease(a, [](TSuperXalObject*) { ++otherHook; });
    {
        TXalReleaseSpy spyA(a), spyB(b);
        XalFree(a);
        EXPECT_TRUE(spyA.Released());
        EXPECT_FALSE(spyB.Released());
    }
    EXPECT_EQ(otherHook, 1);
    EXPECT_FALSE(XalIsReleaseWatched(b));  // the spy's watch ended with it
    XalFree(b);
}

// Each spy keeps its own answer: two spies of one object, one gone before the release, and a
// new object at the freed one's address.
TEST(SuperXalObject, ReleaseSpiesOfOneObjectEachHearTheRelease) {
    TSuperXalObject* a = TProbe::StaticClass()->Create();
    auto first = std::make_unique<TXalReleaseSpy>(a);
    TXalReleaseSpy second(a);
    first.reset();
    EXPECT_TRUE(XalIsReleaseWatched(a)) << "the second spy still watches";
    TXalReleaseSpy third(a);
    XalFree(a);
    EXPECT_TRUE(second.Released());
    EXPECT_TRUE(third.Released());
    TSuperXalObject* b = TProbe::StaticClass()->Create();
    TXalReleaseSpy late(b);
    EXPECT_FALSE(late.Released()) << "a new object, wherever it lies, is not released";
    XalFree(b);
    EXPECT_TRUE(late.Released());
}

// The root release frees what the properties declare they own (a value, a list with the items it
// owns), once, whether the class released any of it or not; what is only referred to stays.
TEST(SuperXalObject, TheRootReleaseFreesEveryDeclaredOwnedPropertyOnce) {
    for (TXalClassRef cls : {TOwner::StaticClass(), TOwnerChild::StaticClass()}) {
        SCOPED_TRACE(cls->ClassName());
        auto* o = static_cast<TOwner*>(cls->Create());
        auto* item = XalNew<TProbe>();
        o->FValue = XalNew<TProbe>();
        o->FList = XalNew<TNewList>();
        o->FList->Add(item);
        o->FList->AdoptItem(item);
        o->FOther = XalNew<TProbe>();
        TXalReleaseSpy value(o->FValue), list(o->FList), owned(item), other(o->FOther);
        TProbe* kept = o->FOther;
        XalFree(o);
        EXPECT_TRUE(value.Released());
        EXPECT_TRUE(list.Released());
        EXPECT_TRUE(owned.Released());
        EXPECT_FALSE(other.Released());
        XalFree(kept);
    }
}

// A set goes each object once, in order: listed twice, taken by an earlier one's owned
// property, or released by a set that an earlier one's release runs (listed there and here, or
// owned by what that inner set releases).
TEST(SuperXalObject, ReleasingASetFreesEachObjectOnce) {
    TProbe::ReleaseCount = 0;
    auto* owner = XalNew<TOwner>();
    owner->FValue = XalNew<TProbe>();
    auto* innerOwner = XalNew<TOwner>();
    innerOwner->FValue = XalNew<TProbe>();
    auto* holder = XalNew<TSetHolder>();
    auto* shared = XalNew<TProbe>();
    auto* innerOnly = XalNew<TProbe>();
    auto* plain = XalNew<TProbe>();
    holder->FInner = {shared, innerOnly, shared, innerOwner};
    TXalReleaseSpy holderGone(holder), sharedGone(shared), innerGone(innerOnly), innerOwnerGone(innerOwner);
    XalFreeEachOnce({plain, owner, nullptr, plain, owner->FValue, holder, shared, innerOwner->FValue, innerOwner});
    EXPECT_TRUE(holderGone.Released());
    EXPECT_TRUE(sharedGone.Released());
    EXPECT_TRUE(innerGone.Released());
    EXPECT_TRUE(innerOwnerGone.Released());
    EXPECT_EQ(TProbe::ReleaseCount, 5) << "plain, both owned values, shared and innerOnly, once each";
}

// The smallest objects lie side by side (16 bytes apart in the object arena): a set tells each
// from its neighbour, whether they are listed once, twice, or after a neighbour went.
TEST(SuperXalObject, ASetTellsNeighbouringSmallestObjectsApart) {
    std::vector<TSuperXalObject*> objects;
    for (int i = 0; i < 64; ++i) objects.push_back(XalNew<TSuperXalObject>());
    std::vector<std::unique_ptr<TXalReleaseSpy>> spies;
    for (TSuperXalObject* o : objects) spies.push_back(std::make_unique<TXalReleaseSpy>(o));
    std::vector<TSuperXalObject*> listed;
    for (size_t i = 0; i < objects.size(); ++i) {
        listed.push_back(objects[i]);
        if (i % 3 == 0) listed.push_back(objects[i]);
        if (i % 5 == 0 && i > 0) listed.push_back(objects[i - 1]);
    }
    XalFreeEachOnce(listed);
    for (size_t i = 0; i < spies.size(); ++i) EXPECT_TRUE(spies[i]->Released()) << i;
}

// A release the sets are not told of (what an object keeps to itself) leaves them watching the
// releases after it: the holder's owned value, listed after the holder, goes once.
TEST(SuperXalObject, ASetStillSeesTheReleasesAfterAnUnlistedOne) {
    TProbe::ReleaseCount = 0;
    auto* holder = XalNew<TPrivateHolder>();
    holder->FPrivate = XalNew<TProbe>();
    holder->FValue = XalNew<TProbe>();
    TXalReleaseSpy valueGone(holder->FValue);
    XalFreeEachOnce({holder, holder->FValue});
    EXPECT_TRUE(valueGone.Released());
    EXPECT_EQ(TProbe::ReleaseCount, 2) << "the private probe and the value, once each";
}

#if defined(XAL_ADDRESS_SANITIZER)
// Releasing unseen an object that a running set lists breaks the rule the sets rely on: the
// sanitized build stops there, where the arenas would let the set free whatever took its cell.
TEST(SuperXalObjectDeathTest, ASetListingAnObjectReleasedUnlistedStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* holder = XalNew<TPrivateHolder>();
            holder->FPrivate = XalNew<TProbe>();
            TSuperXalObject* hidden = holder->FPrivate;
            XalFreeEachOnce({holder, hidden});
        },
        "lists an object released unlisted");
}
#endif

// An object a set's release did not free (it only dropped a hold) is an ordinary object
// afterwards: a later set releases it.
TEST(SuperXalObject, AnObjectASetDidNotFreeIsAnOrdinaryObjectAfterwards) {
    TProbe::ReleaseCount = 0;
    auto* held = XalNew<THeld>();
    held->FHolds = 1;
    auto* other = XalNew<TProbe>();
    XalFreeEachOnce({held, held, other});
    EXPECT_EQ(TProbe::ReleaseCount, 1);
    TXalReleaseSpy heldGone(held);
    XalFreeEachOnce({held});
    EXPECT_TRUE(heldGone.Released());
    EXPECT_EQ(TProbe::ReleaseCount, 2);
}

// The second list joins the set only where its test accepts, and the test is asked only of an
// object the first list does not hold (asking reads the object).
TEST(SuperXalObject, ASetsSecondListIsTestedOnlyWhereTheFirstDoesNotListIt) {
    static std::vector<TSuperXalObject*> asked;
    static TSuperXalObject* accepted = nullptr;
    asked.clear();
    TProbe::ReleaseCount = 0;
    auto* a = XalNew<TProbe>();
    auto* b = XalNew<TProbe>();
    auto* c = XalNew<TProbe>();
    accepted = b;
    XalFreeEachOnce({a}, {a, b, nullptr, c}, [](TSuperXalObject* o) {
        asked.push_back(o);
        return o == accepted;
    });
    EXPECT_EQ(asked, (std::vector<TSuperXalObject*>{b, c}));
    EXPECT_EQ(TProbe::ReleaseCount, 2);
    TXalReleaseSpy cGone(c);
    XalFree(c);
    EXPECT_TRUE(cGone.Released());
}
