// A received effect launched for real: it runs once, and its descriptor lives as long as the
// marker that carries it.
#include <gtest/gtest.h>

#include "effects/LaunchFixture.h"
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
