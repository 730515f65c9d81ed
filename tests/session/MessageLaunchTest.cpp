// A received effect launched for real: it runs once, and its descriptor lives as long as the
// marker that carries it; an effect that acts on the whole match does nothing when a peer sent it.
#include <gtest/gtest.h>

#include <algorithm>

#include "effects/LaunchFixture.h"
#include "qdl/db/QDLDatabase.h"
#include "session/NetBatchFixture.h"

namespace {

class TNetCountingEffet : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TNetCountingEffet, TEffetDescriptor_EffetInstantane)
public:
    void Execute(TContainerOrder*) override {
        if (Runs) ++*Runs;
    }
    int* Runs = nullptr;
};

// Waits a second before it ends: its marker stands meanwhile.
class TNetLastingEffet : public TEffetDescriptorTerminal {
    XAL_CLASS(TNetLastingEffet, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*, TSuperXalObject*) override {
        TOrder_NewEffet_WaitPrecis::Create(order, 1.0f, 0);
    }
};

// The program's launch, with a launcher but no world: the effect goes on no floor.
class TLauncherOnlyTask : public TGameNetMessageTask {
    XAL_CLASS(TLauncherOnlyTask, TGameNetMessageTask)
public:
    using TGameNetMessageTask::TGameNetMessageTask;
    bool CanExecute() const override { return EffectsContext().LauncherToutEnUn != nullptr; }
};

// What the whole-match effects ask of the shell.
class TRecordingShell : public TEffetShellServices {
public:
    void ChangeMap(const std::string& map) override { Asked.push_back("map " + map); }
    void EndMatch() override { Asked.push_back("end"); }
    bool UseRamDisk() override { return true; }
    void CleanRamDisk() override { Asked.push_back("clean"); }
    std::vector<std::string> Asked;
};

using MessageLaunch = LaunchFixture;

}  // namespace

XAL_IMPLEMENT_CLASS(TNetCountingEffet)
XAL_MARK_INTERNAL(TNetCountingEffet)
XAL_IMPLEMENT_CLASS(TNetLastingEffet)
XAL_MARK_INTERNAL(TNetLastingEffet)
XAL_IMPLEMENT_CLASS(TLauncherOnlyTask)
XAL_MARK_INTERNAL(TLauncherOnlyTask)

TEST_F(MessageLaunch, AReceivedEffectRunsOnceAndItsDescriptorGoesWithItsMarker) {
    TNetCodecScope scope;
    TNetMachine net;
    auto* transport = XalNew<TGameNetApplicationQDLTransport>(net.M, nullptr);
    auto* task = XalNew<TLauncherOnlyTask>(&net.Layer, transport);
    task->SetFacet(XalNew<TMessageFacetFillMessageList>(task));
    task->IsSynchronizedWithHost = [] { return true; };
    net.M->GetPlayers()->Append(42, "Bob");

    int runs = 0;
    auto* effet = XalNew<TNetCountingEffet>();
    effet->Runs = &runs;
    auto* batch = XalNew<TNewList>();
    batch->Add(NewEnvelope(effet, 0, 1, false));
    batch->Add(NewEnvelope(XalNew<TNetLastingEffet>(), 0, 2, false));
    task->GetFacet()->ReceiveMessages(batch, 42);
    task->RunTurn(1);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(task->GetFacet()->GetIncoming().empty());
    // The instant effect's marker went at once, with its descriptor; the lasting one's stands,
    // and its descriptor is kept.
    EXPECT_EQ(task->GetRunningCount(), 1u);
    // Once its marker is gone the descriptor is released (the sanitizer sees any later use).
    KillMapUnits();
    Collect();
    task->RunTurn(2);
    EXPECT_EQ(task->GetRunningCount(), 0u);
    EXPECT_EQ(runs, 1);
    XalFree(task);
    XalFree(transport);
}

// Each whole-match effect, come from player 2 as if a peer's list had let it through: none runs,
// each refused with a line naming the player and the class. The same effects run when this
// machine's own data launches them.
TEST_F(MessageLaunch, AWholeMatchEffectFromAPeerDoesNothing) {
    TNetCodecScope scope;
    TNetMachine net;
    auto* transport = XalNew<TGameNetApplicationQDLTransport>(net.M, nullptr);
    auto* task = XalNew<TLauncherOnlyTask>(&net.Layer, transport);
    task->SetFacet(XalNew<TMessageFacetFillMessageList>(task));
    task->IsSynchronizedWithHost = [] { return true; };
    net.M->GetPlayers()->Append(2, "Joueur2");
    TRecordingShell shell;
    TEffetShellServices* previousShell = EffectsImports().Shell;
    EffectsImports().Shell = &shell;
    TNetTestEffet* target = NewTestEffet("unchanged");
    TQDLDatabase::Global()->AddObject("Test/NetTarget", target);

    auto* batch = XalNew<TNewList>();
    std::vector<std::string> classes;
    int32_t index = 0;
    for (TEffetDescriptor* e : NewWholeMatchEffects()) {
        classes.push_back(e->ClassName());
        batch->Add(NewEnvelope(e, 0, ++index, false));
    }
    task->GetFacet()->ReceiveMessages(batch, 2);
    task->RunTurn(1);
    EXPECT_TRUE(shell.Asked.empty());
    EXPECT_EQ(target->Tag, "unchanged");
    const std::vector<std::string>& lines = EffectsContext().ReceivedRefusals.GetLines();
    for (const std::string& cls : classes)
        EXPECT_NE(std::find(lines.begin(), lines.end(), "refused from player 2: " + cls + " acts on the whole match"),
                  lines.end())
            << cls;

    // Launched by this machine, the map change, the replay and the ram disk reach the shell, and
    // the database is changed.
    for (TEffetDescriptor* e : NewWholeMatchEffects()) task->LaunchContent(e);
    EXPECT_EQ(shell.Asked, (std::vector<std::string>{"map MapDuel", "end", "clean"}));
    EXPECT_EQ(target->Tag, "changed by a peer");

    KillMapUnits();
    Collect();
    task->RunTurn(2);
    EffectsImports().Shell = previousShell;
    TQDLDatabase::Global()->RemoveName("Test/NetTarget");
    XalFree(target);
    XalFree(task);
    XalFree(transport);
}
