/*
 * Runs a unit's AI as a repeating pass: a timer on the decider layer, or a wake-up, leads to
 * Decide, which scans for enemies, lets the tree choose a decision and executes it. Waits proposed
 * along the way set how long the timer rests before the next pass. The decider owns its tree and
 * its output, and the last decision is only a pointer into that tree. Saves name decisions by
 * their depth-first place, so the walks that count and the walk that looks up must visit nodes in
 * the same order.
 */
#include "units/ai/Decideur.h"

#include <algorithm>
#include <cstdlib>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/TaskControlerKardun.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/object/XalCast.h"
#include "foundation/services/CFFlags.h"
#include "platform/Random.h"
#include "units/ai/AiContext.h"
#include "units/UnitsContext.h"
#include "units/UnitsImportTable.h"
#include "units/ai/Decision.h"
#include "units/ai/DecisionDescriptor.h"
#include "units/ai/DecisionOutput.h"
#include "units/anim/AnimStateMachine.h"
#include "world/WorldContext.h"
#include "world/movement/EnnemyScanner.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS(TUnitBaliseIntelligenceDecideur)
XAL_IMPLEMENT_CLASS(TUnitBaliseIntelligenceDecideurVariable)
// Made by the unit factories for each unit.
XAL_MARK_INTERNAL(TUnitBaliseIntelligenceDecideur)
XAL_MARK_INTERNAL(TUnitBaliseIntelligenceDecideurVariable)

TAiContext& AiContext() {
    static TAiContext context;
    return context;
}

IITaskLayer* DeciderLayer() {
    // A layer set in the context wins over the task controller's. It is read when a timer is made,
    // so changing it does not move timers that already run.
    if (IITaskLayer* layer = AiContext().Layer) return layer;
    TTaskControlerKardun* controller = TTaskControlerKardun::Global();
    return controller ? controller->CalqueIAMicroDecideur() : nullptr;
}

// ---------------------------------------------------------------------------------------------

void TUnitBaliseIntelligenceDecideur::ReleaseResources() {
    // The timer goes first, since it calls back into this object. The tree goes before the output
    // because its decisions were built with a pointer to that output.
    KillTimer();
    FLast = nullptr;
    XalFreeAndNil(FRoot);
    XalFreeAndNil(FOutput);
    inherited::ReleaseResources();
}

void TUnitBaliseIntelligenceDecideur::SetRoot(TDecision* root) {
    if (root == FRoot) return;
    // The last decision lies inside the old tree and would dangle once that is freed. Setting the
    // same root again returns earlier, so a tree in use is not freed.
    FLast = nullptr;
    XalFree(FRoot);
    FRoot = root;
}

void TUnitBaliseIntelligenceDecideur::SetOutput(TSuperXalObject* output) {
    if (output == FOutput) return;
    XalFree(FOutput);
    FOutput = output;
}

IIDecisionOutput* TUnitBaliseIntelligenceDecideur::GetOutput() const {
    return dynamic_cast<IIDecisionOutput*>(FOutput);
}

// A missing unit counts as dead. Fight rules can declare a warrior dead before the object itself
// is dying, so they are asked as well.
bool TUnitBaliseIntelligenceDecideur::UnitIsDead() const {
    if (!FUnit || FUnit->IsDying() || FUnit->IsXalDead()) return true;
    auto* w = dynamic_cast<TUnitBaliseWarrior*>(FUnit);
    TFightRulesPlugIn* rules = w ? w->GetFightRulesPlugIn() : nullptr;
    return rules && rules->IsDead();
}

void TUnitBaliseIntelligenceDecideur::KillTimer() {
    if (!FTimer) return;
    // A timer task that has already ended is only forgotten, not killed a second time.
    if (!FTimer->IsTaskDead()) FTimer->Kill();
    FTimer = nullptr;
}

void TUnitBaliseIntelligenceDecideur::Decide() {
    if (!FActive) return;
    PrepareDecision();
    if (!FRoot) {
        // The proposal passes through ProposeWait like any other, so the variable decider shortens
        // it to at most kMaxWait.
        ProposeWait(40);
        return;
    }
    TDecision* chosen = FRoot->Choose();
    // The flag tells the decision whether it is being continued or newly taken, so FLast may only
    // be updated afterwards. A pass that chooses nothing clears FLast, and the same decision then
    // counts as new next time.
    if (chosen) chosen->Execute(chosen == FLast);
    FLast = chosen;
    // Checked after the decision has acted, since acting may have cost the unit its life; no
    // further timed pass is then wanted.
    if (UnitIsDead()) KillTimer();
}

namespace {
// The node at `index` counted depth first from `node`, which counts first; `index` is counted down
// past the nodes visited.
TDecision* DecisionAt(TDecision* node, int32_t& index) {
    if (!node) return nullptr;
    // For a root with children A and B, where A has a child A1, the places are root 0, A 1, A1 2
    // and B 3. Looking for 3, the index falls to 2 at the root, 1 at A and 0 at A1, so B matches.
    // The index is shared by reference, which carries the count from one branch to the next.
    if (index-- == 0) return node;
    if (auto* container = dynamic_cast<TDecisionContainer*>(node)) {
        for (TDecision* child : container->GetChildren())
            if (TDecision* found = DecisionAt(child, index)) return found;
    } else if (auto* condition = dynamic_cast<TDecisionCondition*>(node)) {
        return DecisionAt(condition->GetChild(), index);
    }
    return nullptr;
}

// The place of `wanted` below `node`, counted as DecisionAt counts; -1 when absent.
int32_t IndexOfDecision(TDecision* node, const TDecision* wanted, int32_t& counted) {
    if (!node) return -1;
    // Each node takes its number before its children do, which is what makes the result fit
    // DecisionAt.
    const int32_t here = counted++;
    if (node == wanted) return here;
    if (auto* container = dynamic_cast<TDecisionContainer*>(node)) {
        for (TDecision* child : container->GetChildren())
            if (const int32_t found = IndexOfDecision(child, wanted, counted); found >= 0) return found;
    } else if (auto* condition = dynamic_cast<TDecisionCondition*>(node)) {
        return IndexOfDecision(condition->GetChild(), wanted, counted);
    }
    return -1;
}
}  // namespace

int32_t TUnitBaliseIntelligenceDecideur::GetLastDecisionIndex() const {
    if (!FLast) return -1;
    int32_t counted = 0;
    return IndexOfDecision(FRoot, FLast, counted);
}

void TUnitBaliseIntelligenceDecideur::RestoreLastDecision(int32_t index) {
    FLast = nullptr;
    if (index < 0) return;
    FLast = DecisionAt(FRoot, index);
}

namespace {
void CollectDecisionStates(TDecision* node, int32_t& counted, std::string& out, const TDecisionUnitNames& names) {
    if (!node) return;
    const int32_t here = counted++;
    // Nodes with nothing to keep are left out but still take a number, so the places of later
    // nodes do not shift. A state must not contain a blank, because the restore splits the text
    // there.
    if (const std::string state = node->SaveState(names); !state.empty())
        out += std::to_string(here) + ":" + state + " ";
    if (auto* container = dynamic_cast<TDecisionContainer*>(node)) {
        for (TDecision* child : container->GetChildren()) CollectDecisionStates(child, counted, out, names);
    } else if (auto* condition = dynamic_cast<TDecisionCondition*>(node)) {
        CollectDecisionStates(condition->GetChild(), counted, out, names);
    }
}
}  // namespace

std::string TUnitBaliseIntelligenceDecideur::SaveDecisionStates(const TDecisionUnitNames& names) const {
    std::string out;
    int32_t counted = 0;
    CollectDecisionStates(FRoot, counted, out, names);
    return out;
}

void TUnitBaliseIntelligenceDecideur::RestoreDecisionStates(const std::string& text, const TDecisionUnitNames& names) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(at, end - at);
        at = end + 1;
        // Only the first colon separates, so a state may hold colons itself: "3:y:z" gives node 3
        // the state "y:z". Items without a colon or without a number before it are passed over,
        // including the empty ones left by doubled blanks.
        const size_t colon = item.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        char* stop = nullptr;
        const long index = std::strtol(item.c_str(), &stop, 10);
        // The number must fill the whole part before the colon; "3a:y" stops at the letter and is
        // skipped.
        if (stop != item.c_str() + colon || index < 0) continue;
        int32_t i = int32_t(index);
        if (TDecision* node = DecisionAt(FRoot, i)) node->RestoreState(item.substr(colon + 1), names);
    }
}

void TUnitBaliseIntelligenceDecideur::SetBehaviourActive(bool active) {
    FActive = active;
    if (!active) {
        KillTimer();
        // Forgetting the last decision makes the first choice after switching on again count as
        // new.
        FLast = nullptr;
        return;
    }
    // Switching on twice keeps the running timer, so its wait is not restarted. Without a layer no
    // timer is made, and the decider then acts only when woken.
    if (FTimer) return;
    if (IITaskLayer* layer = DeciderLayer())
        FTimer = TMicroTimer_IIOnTimer_IIGetTimerWaitEnSecondes::Create(this, layer, this);
}

void TUnitBaliseIntelligenceDecideur::WakeUp() {
    // A wake during the hold is dropped, not kept for later. Otherwise a live timer is run through
    // its own task, and without one Decide is called directly, which does nothing while the
    // decider is off.
    if (UnitsContext().HoldDeciderWakes) return;
    if (FTimer && !FTimer->IsTaskDead()) TCalqueTask::ExecuteWithHook(FTimer);
    else Decide();
}

// ---- variable ----

void TUnitBaliseIntelligenceDecideurVariable::CreateForUnit(TunitBalise* unit) {
    inherited::CreateForUnit(unit);
    FWait = 1.0;
    // No turn is numbered -1 here, not even the 0 used without flags, so the first proposal
    // replaces the initial second even if it is longer.
    FWaitTurn = -1;
}

void TUnitBaliseIntelligenceDecideurVariable::ProposeWait(double seconds) {
    double x = seconds;
    if (FUnit && FUnit->IsVisible()) {
        // What the player watches reacts faster; the player's own units at least every second.
        x = x / 2;
        // Written as a negation so that a NaN is caught along with zero and negative values.
        if (!(x > 0)) x = 0.01;
        if (FUnit->GetCamp() && FUnit->GetCamp() == WorldContext().LocalCamp) x = std::min(x, 1.0);
    }
    // A random spread keeps units from all deciding at the same moment. An unseen unit proposing 3
    // with a draw of 8 waits 3.3; a visible one of the local camp goes from 3 to 1.5, is held to
    // 1, and with a draw of 0 waits 0.8. Short waits are only lengthened, so the spread cannot
    // push them below zero.
    double w;
    if (x > 1) w = x + (XalRandom(11) - 5) / 10.0;
    else if (x <= 0.4) w = x + XalRandom(2) / 10.0;
    else w = x + (XalRandom(5) - 2) / 10.0;
    const TCFFlags* flags = CFFlags();
    const int32_t turn = flags ? flags->FTurnNumber : 0;
    // Within one turn the shortest proposal wins.
    if (turn != FWaitTurn || w < FWait) {
        FWait = w;
        FWaitTurn = turn;
    }
    // Capping after the spread keeps the limit exact: 40 proposed for an unseen unit is stored as
    // 10.
    FWait = std::min(FWait, kMaxWait);
}

void TUnitBaliseIntelligenceDecideurVariable::PrepareDecision() {
    ScanBeforeDecision(XalCast<TUnitBaliseWarrior>(FUnit));
}

void ScanBeforeDecision(TUnitBaliseWarrior* w) {
    TTypeWarrior* type = w ? w->GetTypeWarrior() : nullptr;
    TFacadeEnnemyScanner* facade = w ? w->GetFacadeEnnemyScanner() : nullptr;
    if (!type || !type->ScannerDescriptor || !facade || !w->GetCamp()) return;
    // The facade's own scanner, made ready again: its parameters and lists keep their room.
    TEnnemyScanner* scanner = facade->GetDecisionScanner();
    // Fills the reused scanner's parameters in place, so they are current before the reset and the
    // scan use them.
    w->GetScannerParams(scanner->Params());
    TD3DVector here{};
    w->GetPosition(here);
    scanner->Reset(w->GetCamp(), here.z, here);
    scanner->ScanEnnemies();
    scanner->UpdateVision();
    scanner->GetCandidates()->ResetCount();  // nothing of this scan is kept but the facade's lists
}

// ---------------------------------------------------------------------------------------------

TUnitBaliseIntelligenceDecideur* CreateDeciderForUnit(TUnitBaliseWarrior* unit, bool mirror) {
    TTypeWarrior* type = unit ? unit->GetTypeWarrior() : nullptr;
    TIAMicroDescriptor* micro = type ? type->IAMicroDescriptor : nullptr;
    auto* root = micro ? dynamic_cast<TDecisionDescriptor*>(micro->DecisionDescriptor) : nullptr;
    // Nothing has been made yet at this point, so a type without a decision tree leaves the unit
    // as it was.
    if (!root) return nullptr;
    auto* decider = XalNew<TUnitBaliseIntelligenceDecideurVariable>();
    decider->CreateForUnit(unit);
    // The facade must exist before the setup below copies its pointer. One the unit already has is
    // kept.
    if (type->ScannerDescriptor && !unit->GetFacadeEnnemyScanner())
        unit->SetFacadeEnnemyScanner(XalNew<TFacadeEnnemyScanner>(unit));
    const auto& makeOutput = UnitsImports().MakeOutput;
    decider->SetOutput(makeOutput ? makeOutput(unit) : TDecisionOutputUnit::Create(unit));
    // A mirror still gets a decider with an output, but no tree, so its passes only scan and
    // propose a long rest.
    if (!mirror) {
        TDecisionSetup setup;
        setup.Unit = unit;
        TSuperXalObject* m = unit->GetAnimStateMachine();
        setup.Machine = dynamic_cast<TAnimStateMachine*>(m);
        // The unit's animation object is either the state machine itself or a model that holds
        // one.
        if (!setup.Machine)
            if (auto* model = dynamic_cast<TMobileSonAnimLod3DWithStateMachine*>(m)) setup.Machine = model->GetStateMachine();
        setup.Handler = unit->GetWayPathHandlerObject();
        setup.Facade = unit->GetFacadeEnnemyScanner();
        // The output has to be set on the decider before this, or the tree would be built with a
        // null one.
        setup.Output = decider->GetOutput();
        setup.Decider = decider;
        decider->SetRoot(root->BuildTree(setup));
    }
    unit->SetDecider(decider);
    ++AiContext().DecidersBuilt;
    return decider;
}
