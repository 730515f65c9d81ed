#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/object/XalCast.h"

// XalCast must answer what dynamic_cast answers, whatever the object's layout: interfaces beside
// virtual bases, a subclass without its own descriptor, and a class half built or half
// destroyed, whose virtual bases sit where its most-derived class put them.
namespace {

class IICastWalks : public virtual IIXalUnknown {
public:
    virtual int Walks() = 0;
};
class IICastSees : public virtual IIXalUnknown {
public:
    virtual int Sees() = 0;
};
class IICastNobody : public virtual IIXalUnknown {
public:
    virtual void Never() = 0;
};

class TCastBase : public TSuperXalObject, public virtual IICastWalks {
    XAL_CLASS(TCastBase, TSuperXalObject)
public:
    TCastBase();
    ~TCastBase() override;
    int Walks() override { return 1; }
    int32_t Fill = 7;
    // What the casts answered while this part was being built and destroyed.
    static inline std::vector<std::string> Seen;
};

// Its own data before the interfaces, so the virtual base moves.
class TCastDerived : public TCastBase, public IICastSees {
    XAL_CLASS(TCastDerived, TCastBase)
public:
    int Sees() override { return 2; }
    double Pad[3] = {1, 2, 3};
};

// No XAL_CLASS: answers its base's descriptor.
class TCastUndeclared : public TCastDerived {
public:
    int64_t More = 5;
};

class TCastPlain : public TSuperXalObject {
    XAL_CLASS(TCastPlain, TSuperXalObject)
};

// The answers of XalCast and dynamic_cast for one object, as text: equal or the first difference.
std::string Compare(TSuperXalObject* o) {
    std::string out;
    auto check = [&](const char* what, const void* cached, const void* plain) {
        if (cached != plain) out += std::string(what) + " differs; ";
    };
    check("IICastWalks", XalCast<IICastWalks>(o), dynamic_cast<IICastWalks*>(o));
    check("IICastSees", XalCast<IICastSees>(o), dynamic_cast<IICastSees*>(o));
    check("IICastNobody", XalCast<IICastNobody>(o), dynamic_cast<IICastNobody*>(o));
    check("TCastBase", XalCast<TCastBase>(o), dynamic_cast<TCastBase*>(o));
    check("TCastDerived", XalCast<TCastDerived>(o), dynamic_cast<TCastDerived*>(o));
    check("IIXalUnknown", XalCast<IIXalUnknown>(o), dynamic_cast<IIXalUnknown*>(o));
    return out.empty() ? "same" : out;
}

TCastBase::TCastBase() { Seen.push_back(Compare(this)); }
TCastBase::~TCastBase() { Seen.push_back(Compare(this)); }

}  // namespace

XAL_IMPLEMENT_CLASS(TCastBase)
XAL_IMPLEMENT_CLASS(TCastDerived)
XAL_IMPLEMENT_CLASS(TCastPlain)

// Each kind of object twice (the second answers come from the kept offsets), built and destroyed
// in an order that makes a half-built base answer after complete ones and the other way round.
TEST(XalCast, AnswersAsDynamicCastForEveryLayoutAndAtEveryStageOfLife) {
    TCastBase::Seen.clear();
    std::vector<TSuperXalObject*> objects;
    for (int round = 0; round < 2; ++round) {
        objects.push_back(XalNew<TCastBase>());
        objects.push_back(XalNew<TCastDerived>());
        objects.push_back(XalNew<TCastUndeclared>());
        objects.push_back(XalNew<TCastPlain>());
    }
    for (TSuperXalObject* o : objects) EXPECT_EQ(Compare(o), "same") << typeid(*o).name();
    for (TSuperXalObject* o : objects) EXPECT_EQ(Compare(o), "same") << typeid(*o).name() << ", kept";
    // The half-built and half-destroyed bases of derived objects, after complete bases were seen.
    for (TSuperXalObject* o : objects) static_cast<IIXalUnknown*>(o)->Free();
    auto* late = XalNew<TCastDerived>();
    static_cast<IIXalUnknown*>(late)->Free();
    ASSERT_EQ(TCastBase::Seen.size(), 14u);  // six built and freed, one late, each twice
    for (const std::string& s : TCastBase::Seen) EXPECT_EQ(s, "same");
    EXPECT_EQ(XalCast<IICastWalks>(static_cast<TSuperXalObject*>(nullptr)), nullptr);
}

TEST(XalCast, TheMemoOfALoopAnswersAsTheCastOverMixedRuns) {
    std::vector<TSuperXalObject*> objects = {XalNew<TCastBase>(),   XalNew<TCastBase>(),  XalNew<TCastDerived>(),
                                             XalNew<TCastPlain>(),  XalNew<TCastPlain>(), XalNew<TCastUndeclared>(),
                                             XalNew<TCastBase>(),   nullptr};
    TXalCastMemo<IICastSees> sees;
    TXalCastMemo<IICastWalks> walks;
    for (int pass = 0; pass < 2; ++pass)
        for (TSuperXalObject* o : objects) {
            EXPECT_EQ(sees(o), o ? dynamic_cast<IICastSees*>(o) : nullptr);
            EXPECT_EQ(walks(o), o ? dynamic_cast<IICastWalks*>(o) : nullptr);
        }
    for (TSuperXalObject* o : objects)
        if (o) static_cast<IIXalUnknown*>(o)->Free();
}

// Threads of their own (sound, network) may cast too: the first answers race to be kept.
TEST(XalCast, ThreadsThatCastTogetherGetDynamicCastsAnswers) {
    std::vector<TSuperXalObject*> objects = {XalNew<TCastDerived>(), XalNew<TCastUndeclared>(), XalNew<TCastBase>(),
                                             XalNew<TCastPlain>()};
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20000; ++i) {
                TSuperXalObject* o = objects[size_t(i + t) % objects.size()];
                wrong[size_t(t)] += XalCast<IICastSees>(o) != dynamic_cast<IICastSees*>(o);
                wrong[size_t(t)] += XalCast<IICastWalks>(o) != dynamic_cast<IICastWalks*>(o);
            }
        });
    for (std::thread& th : threads) th.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
    for (TSuperXalObject* o : objects) static_cast<IIXalUnknown*>(o)->Free();
}
