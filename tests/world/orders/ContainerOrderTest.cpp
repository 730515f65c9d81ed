/*
 * Drives order trees, in which a parent runs its children one after another or all at once under a
 * brain at the root, and checks the exact sequence of calls the orders receive. Probe orders
 * append each call to one shared log; a test builds a tree, launches it, ends or kills orders by
 * hand and compares the log with what it expects. Take empties the log, so each comparison covers
 * only the calls since the previous one. Kill changes the tree at once, while the memory goes at
 * later collector steps, so a test reads a killed order only before it steps the collector.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalGC_ForKillObject.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/parsing/QDLParser.h"
#include "world/WorldClasses.h"
#include "world/orders/ContainerOrder.h"
#include "world/units/Unit.h"

namespace {

// One log for all probes of all tests. It outlives a test, so the fixture has to clear it before
// the next one starts.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// A leaf or inner order that logs what its tree does with it. A leaf never finishes by itself:
// the test calls Finish, as a move or a timer would.
class TOrderProbe : public TContainerOrder {
    XAL_CLASS(TOrderProbe, TContainerOrder)
public:
    std::string Name;
    // Finish is then called from inside Start, so the end reaches the parent while the parent is
    // still starting this child.
    bool FinishOnStart = false;
    // Killed before this probe goes on with its own start. It may be a sibling or the brain above,
    // and in the latter case the probe itself is dead when the base Start runs.
    TContainerOrder* KillOnStart = nullptr;
    bool FinishOnKill = false;

    // Logs before acting, so a start stands ahead of whatever it causes. The base Start goes on to
    // the first child; a leaf has none and stays in run until the test ends it.
    void Start() override {
        Log().push_back("start " + Name);
        if (KillOnStart) KillOnStart->Kill();
        if (FinishOnStart) Finish();
        else TContainerOrder::Start();
    }
    // A parent resumes a child that was already in run and starts one that was not, so the two log
    // words tell the cases apart.
    void Resume() override {
        Log().push_back("resume " + Name);
        TContainerOrder::Resume();
    }
    // Logs without calling the base, so launching a probe directly starts none of its children. A
    // child reached through its parent gets Start or Resume instead.
    void DoLaunch() override { Log().push_back("launch " + Name); }
    void Relaunch() override { Log().push_back("relaunch " + Name); }
    void OnKill() override {
        Log().push_back("kill " + Name);
        // A timed order applies its final state when it goes and says it is done.
        if (FinishOnKill) Finish();
        // The base call kills the children, so it comes after the log line: a parent's kill is
        // logged before those of its descendants.
        TContainerOrder::OnKill();
    }
};

// Children run in the order they are created here, and the expected logs rely on it.
TOrderProbe* Probe(TContainerOrder* pere, const std::string& name) {
    auto* o = TContainerOrder::CreateWithPere<TOrderProbe>(pere);
    o->Name = name;
    return o;
}

// Adds nothing to TUnit: the tests need a real unit only to compare pointers and to see its class
// name in the debug text.
class TUnitProbe : public TUnit {
    XAL_CLASS(TUnitProbe, TUnit)
};

// Kills go through the deferred collector, and the tests step it past their release, so an
// order still reached after its release shows under the sanitizer.
class OrderTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        XalGCModes() = TXalGCModes{};
        CreateXalGCSingletons();
        Log().clear();
    }
    void TearDown() override {
        // Steps the collector while its singletons still exist, so what the test killed last is
        // released before they go.
        Collect();
        ReleaseXalGCSingletons();
        XalGCModes() = TXalGCModes{};
    }
    static void Collect() {
        for (int i = 0; i < 3; ++i) StepXalGCForKillObject();
    }
    // Copies, then clears. Calling it without using the result discards the calls logged so far.
    static std::vector<std::string> Take() {
        std::vector<std::string> l = Log();
        Log().clear();
        return l;
    }
    using V = std::vector<std::string>;
};

}  // namespace

XAL_IMPLEMENT_CLASS(TOrderProbe)
XAL_IMPLEMENT_CLASS(TUnitProbe)

TEST_F(OrderTreeTest, SequenceRunsChildrenInTurnThenTheBrainKillsTheFinishedOrder) {
    auto* unit = XalNew<TUnitProbe>();
    auto* brain = TOrderCerveau::CreateWithUnitBalise(unit);
    auto* seq = Probe(brain, "seq");
    TOrderProbe* a = Probe(seq, "a");
    TOrderProbe* b = Probe(seq, "b");
    TOrderProbe* c = Probe(seq, "c");
    // c was given only its parent seq, so both its unit and its brain must be found through the
    // tree.
    EXPECT_EQ(c->GetUnit(), unit);
    EXPECT_EQ(c->GetCerveau(), brain);

    brain->Launch();
    EXPECT_EQ(Take(), (V{"start seq", "start a"}));
    EXPECT_EQ(seq->GetCurrentFils(), a);
    EXPECT_TRUE(a->IsInRun());
    EXPECT_FALSE(b->IsInRun());

    // The finish goes up to seq, which kills a, drops it from its list (three children become two)
    // and only then starts b.
    a->Finish();
    EXPECT_EQ(Take(), (V{"kill a", "start b"}));
    EXPECT_EQ(seq->CountFils(), 2);
    EXPECT_EQ(seq->GetCurrentFils(), b);
    // Releases a in the middle of the sequence, so a pointer to it left in seq would show when b
    // finishes.
    Collect();
    b->Finish();
    EXPECT_EQ(Take(), (V{"kill b", "start c"}));
    c->Finish();
    // The last child ends the sequence; its parent, the brain, kills it and stays.
    EXPECT_EQ(Take(), (V{"kill c", "kill seq"}));
    EXPECT_TRUE(seq->IsXalDead());
    EXPECT_TRUE(brain->IsXalAlive());
    EXPECT_TRUE(brain->HasNoFils());
    EXPECT_EQ(brain->GetCurrentFils(), nullptr);
    Collect();

    // The brain takes new orders and starts them when the one before ends.
    TOrderProbe* d = Probe(brain, "d");
    TOrderProbe* e = Probe(brain, "e");
    brain->LaunchOrRelaunch();  // in run already: a relaunch resumes the first child
    // Adding d and e started neither. d was not in run, so it gets a start and not a resume, and e
    // waits for its end.
    EXPECT_EQ(Take(), (V{"start d"}));
    d->Finish();
    EXPECT_EQ(Take(), (V{"kill d", "start e"}));
    e->Kill();
    brain->Kill();
    unit->Kill();
}

TEST_F(OrderTreeTest, ChildrenThatFinishAtOnceRunTheWholeSequenceInOneStart) {
    auto* brain = TOrderCerveau::CreateWithUnitBalise(nullptr);
    auto* seq = Probe(brain, "seq");
    for (const char* n : {"a", "b", "c"}) Probe(seq, n)->FinishOnStart = true;
    // One Launch goes all the way: each child ends inside its own Start, so seq moves on, ends and
    // is killed before Launch returns.
    brain->Launch();
    EXPECT_EQ(Take(), (V{"start seq", "start a", "kill a", "start b", "kill b", "start c", "kill c", "kill seq"}));
    EXPECT_TRUE(brain->HasNoFils());
    brain->Kill();
}

TEST_F(OrderTreeTest, StopKillsEveryChildAndALaterLaunchOrRelaunchLaunches) {
    auto* brain = TOrderCerveau::CreateWithUnitBalise(nullptr);
    auto* seq = Probe(brain, "seq");
    Probe(seq, "a");
    Probe(seq, "b");
    brain->Launch();
    Take();
    ASSERT_TRUE(seq->IsInRun());

    seq->Stop();
    // Only the children are killed: no "kill seq" appears, and seq can be launched again.
    EXPECT_EQ(Take(), (V{"kill a", "kill b"}));
    EXPECT_FALSE(seq->IsInRun());
    EXPECT_TRUE(seq->HasNoFils());
    EXPECT_EQ(seq->GetCurrentFils(), nullptr);
    Collect();

    seq->LaunchOrRelaunch();
    EXPECT_EQ(Take(), (V{"launch seq"}));
    // The probe's DoLaunch only logs, so the running state has to be set by the launch around it.
    EXPECT_TRUE(seq->IsInRun());
    seq->LaunchOrRelaunch();
    EXPECT_EQ(Take(), (V{"relaunch seq"}));
    brain->Kill();
}

TEST_F(OrderTreeTest, AChildKilledFromOutsideLeavesItsParentAtOnce) {
    auto* brain = TOrderCerveau::CreateWithUnitBalise(nullptr);
    auto* seq = Probe(brain, "seq");
    TOrderProbe* a = Probe(seq, "a");
    TOrderProbe* b = Probe(seq, "b");
    brain->Launch();
    Take();

    // Kill, unlike Finish, does not make the parent move on to b.
    a->Kill();
    EXPECT_EQ(seq->CountFils(), 1);
    EXPECT_EQ(seq->GetFirstFils(), b);
    // The parent is not told: nothing else starts until someone starts it.
    EXPECT_EQ(seq->GetCurrentFils(), nullptr);
    EXPECT_EQ(Take(), (V{"kill a"}));
    Collect();
    // Killing the last child does not end seq either, whereas the last child's Finish would.
    b->Kill();
    EXPECT_TRUE(seq->HasNoFils());
    EXPECT_TRUE(seq->IsXalAlive());
    Collect();
    brain->Kill();
}

TEST_F(OrderTreeTest, KillingATreeKillsEveryDescendantWithoutRestartingChildren) {
    auto* brain = TOrderCerveau::CreateWithUnitBalise(nullptr);
    auto* seq = Probe(brain, "seq");
    TOrderProbe* a = Probe(seq, "a");
    TOrderProbe* a1 = Probe(a, "a1");
    TOrderProbe* b = Probe(seq, "b");
    a->FinishOnKill = true;  // a's end must not start b in a dying tree
    brain->Launch();
    EXPECT_EQ(Take(), (V{"start seq", "start a", "start a1"}));

    brain->Kill();
    // Depth first, each parent before its children. The brain is no probe and logs nothing. a
    // finishes before its own children are killed, and a "start b" would show there if seq still
    // moved on.
    EXPECT_EQ(Take(), (V{"kill seq", "kill a", "kill a1", "kill b"}));
    for (TContainerOrder* o : {static_cast<TContainerOrder*>(brain), static_cast<TContainerOrder*>(seq),
                               static_cast<TContainerOrder*>(a), static_cast<TContainerOrder*>(a1),
                               static_cast<TContainerOrder*>(b)})
        EXPECT_TRUE(o->IsXalDead());
    EXPECT_FALSE(b->IsInRun());
}

TEST_F(OrderTreeTest, SimultaneousBrainRunsAllChildrenAndOutlivesThem) {
    auto* brain = TOrderCerveau::CreateWithUnitBalise<TOrderCerveauSimultane>(nullptr);
    TOrderProbe* a = Probe(brain, "a");
    TOrderProbe* b = Probe(brain, "b");
    TOrderProbe* c = Probe(brain, "c");
    brain->Launch();
    EXPECT_EQ(Take(), (V{"start a", "start b", "start c"}));
    // With all children running at once there is no single current one.
    EXPECT_EQ(brain->GetCurrentFils(), nullptr);

    b->Finish();
    EXPECT_EQ(Take(), (V{"kill b"}));  // the others are not started again
    a->Finish();
    c->Finish();
    EXPECT_TRUE(brain->HasNoFils());
    EXPECT_TRUE(brain->IsXalAlive());
    Collect();

    // A child added later runs on the next launch; one already running is resumed by a relaunch.
    TOrderProbe* d = Probe(brain, "d");
    // Discards the kills of a and c logged above, so that the next check sees only d.
    Take();
    brain->LaunchOrRelaunch();
    EXPECT_EQ(Take(), (V{"start d"}));
    brain->LaunchOrRelaunch();
    EXPECT_EQ(Take(), (V{"resume d"}));
    d->Finish();
    brain->Kill();
}

TEST_F(OrderTreeTest, ParallelStartSurvivesChildrenThatKillSiblingsOrTheirParent) {
    {
        auto* brain = TOrderCerveau::CreateWithUnitBalise<TOrderCerveauSimultane>(nullptr);
        TOrderProbe* a = Probe(brain, "a");
        TOrderProbe* b = Probe(brain, "b");
        Probe(brain, "c");
        a->KillOnStart = b;
        brain->Launch();
        // b is killed during the walk over the children: it gets no start, and the walk still
        // reaches c.
        EXPECT_EQ(Take(), (V{"start a", "kill b", "start c"}));
        Collect();
        brain->Kill();
        // The log is shared with the next block, so the kills of a and c must not stay in it.
        Take();
    }
    {
        auto* brain = TOrderCerveau::CreateWithUnitBalise<TOrderCerveauSimultane>(nullptr);
        TOrderProbe* a = Probe(brain, "a");
        Probe(brain, "b");
        // The brain's death kills a while a is still inside its own Start. That call can finish
        // only because the release is deferred.
        a->KillOnStart = brain;
        brain->Launch();
        // The walk stops once its order is being killed: b dies unstarted.
        EXPECT_EQ(Take(), (V{"start a", "kill a", "kill b"}));
        EXPECT_TRUE(brain->IsXalDead());
    }
}

TEST_F(OrderTreeTest, ParallelOrderFinishesWhenItsLastChildEnds) {
    auto* brain = TOrderCerveau::CreateWithUnitBalise(nullptr);
    auto* par = Probe(brain, "par");
    TOrderProbe* a = Probe(par, "a");
    TOrderProbe* b = Probe(par, "b");
    par->Launch();
    // Launch only logged, so the children are started here, both at once.
    par->StartAllOrFinish();
    EXPECT_EQ(Take(), (V{"launch par", "start a", "start b"}));
    // Called directly because a probe's own Finish would take the sequential path. After a's end b
    // remains, so par lives on; after b's end none is left and par finishes.
    par->OnFilsFinishedParallel(a);
    EXPECT_TRUE(par->IsXalAlive());
    par->OnFilsFinishedParallel(b);
    // Finished: its parent, the brain, killed it.
    EXPECT_TRUE(par->IsXalDead());
    auto* empty = Probe(brain, "empty");
    // With no child to wait for, the order finishes at once and the brain kills it.
    empty->ResumeAllOrFinish();
    EXPECT_TRUE(empty->IsXalDead());
    brain->Kill();
}

TEST_F(OrderTreeTest, RestoredOrdersResumeTheChildrenThatWereRunning) {
    // A tree as a load builds it: the loader's constructor, the list property, the load hook.
    auto* unit = XalNew<TUnitProbe>();
    // CreateForLoad gives an order without a parent; the links come later from the published
    // lists.
    auto* brain = static_cast<TOrderCerveau*>(TOrderCerveau::StaticClass()->CreateForLoad());
    auto* seq = static_cast<TOrderProbe*>(TOrderProbe::StaticClass()->CreateForLoad());
    auto* a = static_cast<TOrderProbe*>(TOrderProbe::StaticClass()->CreateForLoad());
    auto* b = static_cast<TOrderProbe*>(TOrderProbe::StaticClass()->CreateForLoad());
    seq->Name = "seq";
    a->Name = "a";
    b->Name = "b";
    EXPECT_TRUE(seq->IsRestored());
    // seq and a are marked as running and b is not, which decides below who is resumed and who is
    // started.
    seq->SetPublishedIsInRun(true);
    a->SetPublishedIsInRun(true);

    EXPECT_EQ(seq->GetPublishedOrderList(), nullptr);
    auto* children = XalNew<TNewList>();
    children->Add(a);
    children->Add(b);
    seq->SetPublishedOrderList(children);
    // The setter takes the orders out of the list and does not keep the list itself, so the caller
    // frees it.
    XalFree(children);
    auto* top = XalNew<TNewList>();
    top->Add(seq);
    brain->SetPublishedOrderList(top);
    XalFree(top);
    brain->SetPublishedUnitBalise(unit);
    // Called on the brain alone, after the lists and the unit are set; b, two levels down, then
    // finds both.
    brain->XalLoaded();
    EXPECT_EQ(b->GetCerveau(), brain);
    EXPECT_EQ(b->GetUnit(), unit);

    TNewList* read = seq->GetPublishedOrderList();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetCount(), 2);
    EXPECT_EQ(read->GetItem(0), a);
    EXPECT_EQ(read->GetItem(1), b);

    brain->Relaunch();
    // A sequence resumes only its first child, so b is not touched yet.
    EXPECT_EQ(Take(), (V{"resume seq", "resume a"}));
    a->Finish();
    // b was not running when saved: it starts.
    EXPECT_EQ(Take(), (V{"kill a", "start b"}));
    brain->Kill();
    unit->Kill();
}

TEST_F(OrderTreeTest, EffectBrainRunsBorrowedChildrenAndDropsThemWhenTheyDie) {
    auto* brain = TOrderCerveau::CreateWithUnitBalise<TOrderCerveauSimultane>(nullptr);
    auto* owner = TOrderCerveau::CreateWithUnitBalise(nullptr);  // the map's tree
    auto* holder = Probe(owner, "holder");
    TOrderProbe* a = Probe(holder, "a");
    TOrderProbe* b = Probe(holder, "b");
    TOrderProbe* own = Probe(brain, "own");

    // Borrows the children of holder, not holder itself: one own child plus two makes three.
    brain->AddFilsOf(holder);
    EXPECT_EQ(brain->CountFils(), 3);
    EXPECT_EQ(holder->CountFils(), 2);  // they stay in their own parent's list
    brain->Launch();
    EXPECT_EQ(Take(), (V{"start own", "start a", "start b"}));

    // A borrowed child that dies leaves both lists; the brain never reaches it again.
    a->Kill();
    EXPECT_EQ(brain->CountFils(), 2);
    EXPECT_EQ(holder->CountFils(), 1);
    Collect();
    brain->Relaunch();
    // The kill was logged by a->Kill() above; the relaunch itself reaches only own and b.
    EXPECT_EQ(Take(), (V{"kill a", "resume own", "resume b"}));

    // Gives b back without killing it, which leaves own alone in the list.
    brain->RemoveFilsOf(holder);
    EXPECT_EQ(brain->CountFils(), 1);
    EXPECT_EQ(brain->GetFirstFils(), own);
    EXPECT_TRUE(b->IsXalAlive());

    // Borrowed again, then the brain dies with them.
    brain->AddFilsOf(holder);
    // Borrowed children die with the brain as its own do, so holder loses b too, but holder itself
    // lives until its owner is killed.
    brain->Kill();
    EXPECT_TRUE(b->IsXalDead());
    EXPECT_TRUE(holder->HasNoFils());
    Collect();
    owner->Kill();
}

TEST_F(OrderTreeTest, DebugTextNamesTheChainAndTheUnit) {
    auto* unit = XalNew<TUnitProbe>();
    auto* brain = TOrderCerveau::CreateWithUnitBalise(unit);
    TOrderProbe* leaf = Probe(Probe(brain, "mid"), "leaf");
    std::string text;
    leaf->GetDebugText(text);
    // The text uses class names, not the probes' Name: first the order, then each parent up to the
    // brain, then the unit.
    EXPECT_EQ(text, "\r----------------------\rTOrderProbe\r\rSon of TOrderProbe\rSon of TOrderCerveau\rOf UnitBalise TUnitProbe");
    auto* pere = TContainerOrder::CreateWithPere(TContainerOrder::StaticClass(), brain);
    EXPECT_EQ(pere->GetPere(), brain);
    // The class is chosen at run time, so one that is not a container order is refused by an
    // exception.
    EXPECT_THROW(TContainerOrder::CreateWithPere(TUnit::StaticClass(), brain), EXalClassError);
    brain->Kill();
    unit->Kill();
}

TEST_F(OrderTreeTest, ATreeReloadsFromItsDataWithItsRunningState) {
    platform::TScopedDialogs dialogs;
    RegisterDataLanguageClasses();
    RegisterWorldClasses();
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    auto* db = XalNew<TQDLDatabase>();
    auto* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    // The brain holds two orders: the first is running and has one child, the second is idle and
    // empty.
    ASSERT_TRUE(LoadQDLText("object Brain : TOrderCerveau\n"
                            "  _Published_IsInRun = true\n"
                            "  _Published_OrderList = [\n"
                            "    object : TContainerOrder _Published_IsInRun = true\n"
                            "      _Published_OrderList = [object : TContainerOrder end] end,\n"
                            "    object : TContainerOrder end]\n"
                            "end\n",
                            instance, &message))
        << message;
    // References are resolved before the notifications go out, so the load hooks find the objects
    // linked.
    instance->ResolveReferences();
    instance->SendLoadNotifications();
    // The dialogs are headless here, so a message raised during the load would be recorded instead
    // of shown.
    EXPECT_TRUE(dialogs.Headless.Shown().empty());
    auto* brain = dynamic_cast<TOrderCerveau*>(db->FindObject("Brain"));
    ASSERT_NE(brain, nullptr);
    ASSERT_EQ(brain->CountFils(), 2);
    TContainerOrder* first = brain->GetFirstFils();
    EXPECT_TRUE(brain->IsRestored() && first->IsRestored());
    EXPECT_TRUE(first->IsInRun());
    EXPECT_FALSE(brain->GetFils(1)->IsInRun());
    ASSERT_EQ(first->CountFils(), 1);
    EXPECT_EQ(first->GetFirstFils()->GetCerveau(), brain);
    EXPECT_EQ(first->GetFirstFils()->GetPere(), first);

    // The tree outlives the load that built it, and goes with its brain; the lists the text gave
    // the orders stay the load's.
    for (TSuperXalObject* o : instance->LoadedObjects)
        if (dynamic_cast<TNewList*>(o)) XalFree(o);
    XalFree(instance);
    brain->Kill();
    Collect();
    // The database goes last, after the orders loaded into it have been killed and collected.
    XalFree(db);
}
