#include "units/records/MapRecords_Orders.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "app/tasks/CalqueTask.h"
#include "app/tasks/CalqueTaskGestionCharge.h"
#include "app/tasks/TaskControler.h"
#include "app/tasks/TaskMicroControler.h"
#include "app/tasks/TaskRealTimeSorter.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/timed/OrderPatternWithTimer.h"
#include "foundation/services/XalLogger.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "render/world/particles/ParticuleLauncher.h"
#include "units/anim/AnimStateMachine.h"
#include "units/anim/transport/AnimStateMachineDropZone.h"
#include "world/orders/ContainerOrder.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNWSaveKardunTaskLayers)
void TNWSaveKardunTaskLayers::BindProperties(TPropertyBinder<TNWSaveKardunTaskLayers>& b) {
    b.prop("Loads", &TNWSaveKardunTaskLayers::Loads);
    b.prop("InterfaceTimers", &TNWSaveKardunTaskLayers::InterfaceTimers);
}

namespace {
// Every layer of the controller, children after the layers above them, in the controller's order.
std::vector<TCalqueTask*> ControllerLayers() {
    TTaskControler* c = TTaskControler::Global();
    if (!c) return {};
    std::vector<TCalqueTask*> layers = c->Layers();
    for (size_t k = 0; k < layers.size(); ++k)
        if (layers[k]) layers.insert(layers.end(), layers[k]->Children().begin(), layers[k]->Children().end());
    return layers;
}

// The layers that spread their tasks, children included, in the controller's order.
std::vector<TCalqueTaskGestionCharge*> SpreadingLayers() {
    std::vector<TCalqueTaskGestionCharge*> out;
    for (TCalqueTask* layer : ControllerLayers())
        if (auto* spreading = dynamic_cast<TCalqueTaskGestionCharge*>(layer)) out.push_back(spreading);
    return out;
}

// The timed orders the interface runs on its own mobiles (no unit, not a map script's marker):
// the load makes them anew, at other times than the saved match's, on the layers the match's
// effects share, where a task due a hair later than another holds it back.
std::vector<std::pair<TCalqueTask*, TTask*>> InterfaceTimedTasks() {
    std::vector<std::pair<TCalqueTask*, TTask*>> out;
    for (TCalqueTask* layer : ControllerLayers()) {
        if (!layer) continue;
        TTaskMicroControler* micro = layer->GetMicroControler();
        TTaskRealTimeSorter* sorter = micro ? micro->GetSorter() : nullptr;
        if (!sorter) continue;
        for (TXalListNode* head : {sorter->Timed()->Head(), sorter->Incoming()->Head()})
            for (TXalListNode* n = head; n; n = n->GetNext()) {
                auto* task = static_cast<TTask*>(n);
                auto* order = dynamic_cast<TOrderPatternWithTimer*>(task->GetOwner());
                if (!order || task->IsTaskDead() || IsOrderGone(order) || order->GetUnit()) continue;
                TContainerOrder* root = order;
                while (root->GetPere()) root = root->GetPere();
                if (root->GetClassType() != TOrderCerveauSimultane::StaticClass()) continue;
                out.emplace_back(layer, task);
            }
    }
    return out;
}

// One order of the walk: its class, its children, and what its timing keeps.
struct TOrderProgress {
    std::string Class;
    int Children = 0;
    // A timed effect's start and due time; a particle launch's start, particles and elapsed time.
    std::vector<double> Values;
};

void OrdersCollect(TContainerOrder* o, std::vector<TOrderProgress>& out) {
    TOrderProgress p;
    p.Class = o->ClassName();
    p.Children = o->CountFils();
    if (auto* t = dynamic_cast<TOrder_NewEffet_WithTimer*>(o)) {
        p.Values = {t->_Published_NotFirstTimer ? t->GetStartTime() : -1, t->GetPublishedTimerDueTime()};
    } else if (auto* l = dynamic_cast<TSuperOrder_NewEffet_Particule_Launcher*>(o)) {
        auto* f = dynamic_cast<TOrder_NewEffet_Particule_Launcher_WithFrequence*>(o);
        p.Values = {l->GetStartTime(), double(l->_Published_DureeEcoule), f ? double(f->_Published_NbParticuleLancee) : 0};
    }
    out.push_back(p);
    for (int i = 0; i < o->CountFils(); ++i)
        if (TContainerOrder* c = o->GetFils(i); c && !IsOrderGone(c)) OrdersCollect(c, out);
}

bool OrdersParse(const std::string& text, std::vector<TOrderProgress>& out) {
    std::istringstream in(text);
    std::string entry;
    while (std::getline(in, entry, ';')) {
        if (entry.empty()) continue;
        std::istringstream fields(entry);
        TOrderProgress p;
        if (!(fields >> p.Class >> p.Children) || p.Children < 0) return false;
        for (double v; fields >> v;) p.Values.push_back(v);
        out.push_back(p);
    }
    return true;
}

std::vector<TContainerOrder*> OrdersLiveChildren(TContainerOrder* o) {
    std::vector<TContainerOrder*> children;
    for (int i = 0; i < o->CountFils(); ++i)
        if (TContainerOrder* c = o->GetFils(i); c && !IsOrderGone(c)) children.push_back(c);
    return children;
}

// A sequence (an order whose current child is its first) that the saved one had run further:
// its first children go, the running one last, so that the one the saved sequence stood at
// starts, and those it had done never run again.
void OrdersSkipDone(TContainerOrder* o, size_t count) {
    std::vector<TContainerOrder*> children = OrdersLiveChildren(o);
    if (count == 0 || count > children.size()) return;
    for (size_t i = count; i-- > 1;) children[i]->Kill();
    TContainerOrder* first = children[0];
    if (o->GetCurrentFils() == first) first->Finish();
    else first->Kill();
}

bool OrdersApply(TContainerOrder* o, const std::vector<TOrderProgress>& saved, size_t& at) {
    if (at >= saved.size() || saved[at].Class != o->ClassName()) return false;
    const TOrderProgress& p = saved[at++];
    std::vector<TContainerOrder*> children = OrdersLiveChildren(o);
    if (children.size() > size_t(p.Children) && o->GetCurrentFils() == children[0]) {
        OrdersSkipDone(o, children.size() - size_t(p.Children));
        if (IsOrderGone(o)) return false;
        children = OrdersLiveChildren(o);
    }
    if (children.size() != size_t(p.Children)) return false;
    if (auto* t = dynamic_cast<TOrder_NewEffet_WithTimer*>(o); t && p.Values.size() >= 2) {
        t->RestoreTimes(p.Values[0], p.Values[1]);
    } else if (auto* l = dynamic_cast<TSuperOrder_NewEffet_Particule_Launcher*>(o); l && p.Values.size() >= 3) {
        l->RestoreStartTime(p.Values[0]);
        l->_Published_DureeEcoule = float(p.Values[1]);
        if (auto* f = dynamic_cast<TOrder_NewEffet_Particule_Launcher_WithFrequence*>(o))
            f->_Published_NbParticuleLancee = float(p.Values[2]);
    }
    for (TContainerOrder* c : children)
        if (!OrdersApply(c, saved, at)) return false;
    return true;
}

TContainerOrder* ModelBrainOf(TAnimStateMachine* machine) {
    auto* model = machine ? machine->GetModel() : nullptr;
    return model ? model->PeekAnimOrderCerveau() : nullptr;
}
}  // namespace

void BindOrderProperties(TPropertyBinder<TNWSaveKardunUnitBalise>& b) {
    b.prop("AnimState", &TNWSaveKardunUnitBalise::AnimState).def(-1);
    b.prop("AnimStateOrders", &TNWSaveKardunUnitBalise::AnimStateOrders);
}

std::string OrderProgressText(TContainerOrder* root) {
    std::vector<TOrderProgress> walk;
    if (root && !IsOrderGone(root)) OrdersCollect(root, walk);
    std::string text;
    char buffer[48];
    for (const TOrderProgress& p : walk) {
        text += p.Class + " " + std::to_string(p.Children);
        // Seventeen digits: the clocks read back to the bit.
        for (double v : p.Values) {
            std::snprintf(buffer, sizeof buffer, " %.17g", v);
            text += buffer;
        }
        text += ";";
    }
    return text;
}

bool ApplyOrderProgress(TContainerOrder* root, const std::string& text) {
    std::vector<TOrderProgress> saved;
    if (!root || IsOrderGone(root) || !OrdersParse(text, saved) || saved.empty()) return false;
    size_t at = 0;
    return OrdersApply(root, saved, at) && at == saved.size();
}

void StoreAnimStateProgress(TNWSaveKardunUnitBalise* record, TAnimStateMachine* machine) {
    record->AnimState = -1;
    record->AnimStateOrders.clear();
    if (!machine || !machine->IsRunning()) return;
    record->AnimState = machine->GetStateIndex(machine->GetCurrentState());
    record->AnimStateOrders = OrderProgressText(ModelBrainOf(machine));
}

void RestoreAnimStateProgress(TNWSaveKardunUnitBalise* record, TAnimStateMachine* machine) {
    if (!machine || !machine->IsRunning() || record->AnimState < 0) return;
    TAnimState* state = machine->GetStateAt(record->AnimState);
    if (!state) return;
    if (state != machine->GetCurrentState()) {
        // Only a drop zone is put back in its state so far: the fighters' machines choose theirs
        // again from their restored requests (put back, a pilgrim's state lost him on the
        // rampart). One the load left in the saved state goes on with its effect's times.
        if (!dynamic_cast<TAnimStateMachineDropZone*>(machine)) return;
        machine->ResumeState(state);
    }
    if (record->AnimStateOrders.empty()) return;
    if (!ApplyOrderProgress(ModelBrainOf(machine), record->AnimStateOrders))
        SendDebugMessage("Saved game : the animation of " + GetQDLName(record->TypeWarrior) +
                         " starts again, its orders are not the saved ones");
}

TNWSaveKardunTaskLayers* TNWSaveKardunTaskLayers::MakeForLiveLayers() {
    auto* r = XalNew<TNWSaveKardunTaskLayers>();
    r->RegisterName(nullptr);
    for (TCalqueTaskGestionCharge* layer : SpreadingLayers()) {
        TTaskMicroControler* micro = layer->GetMicroControler();
        if (!micro) continue;
        r->Loads += layer->GetName() + "|";
        // The slot under the cursor ran already: its load is forgotten as the cursor leaves it.
        for (int32_t ahead = 1; ahead < micro->GetSlotCount(); ++ahead)
            if (const int32_t load = layer->LoadOf(ahead))
                r->Loads += std::to_string(ahead) + ":" + std::to_string(load) + " ";
        r->Loads += ";";
    }
    char due[32];
    for (const auto& [layer, task] : InterfaceTimedTasks()) {
        std::snprintf(due, sizeof due, "%.17g", task->GetDueTime());
        r->InterfaceTimers += layer->GetName() + "|" + task->GetOwner()->ClassName() + "|" + due + ";";
    }
    return r;
}

void TNWSaveKardunTaskLayers::PutLoadsBack() {
    // The interface's timers, each to the saved one of its layer and class in the saved order.
    std::vector<std::pair<TCalqueTask*, TTask*>> live = InterfaceTimedTasks();
    std::vector<bool> taken(live.size(), false);
    std::istringstream timers(InterfaceTimers);
    std::string timer;
    while (std::getline(timers, timer, ';')) {
        const size_t a = timer.find('|'), b = a == std::string::npos ? a : timer.find('|', a + 1);
        if (b == std::string::npos) continue;
        char* end = nullptr;
        const std::string text = timer.substr(b + 1);
        const double due = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || !std::isfinite(due)) continue;
        for (size_t i = 0; i < live.size(); ++i) {
            auto& [layer, task] = live[i];
            if (taken[i] || layer->GetName() != timer.substr(0, a) || task->GetOwner()->ClassName() != timer.substr(a + 1, b - a - 1))
                continue;
            taken[i] = true;
            layer->GetMicroControler()->GetSorter()->Add(task, due);
            break;
        }
    }
    const std::vector<TCalqueTaskGestionCharge*> layers = SpreadingLayers();
    std::istringstream in(Loads);
    std::string entry;
    while (std::getline(in, entry, ';')) {
        const size_t bar = entry.find('|');
        if (bar == std::string::npos) continue;
        const std::string name = entry.substr(0, bar);
        TTaskMicroControler* micro = nullptr;
        for (TCalqueTaskGestionCharge* l : layers)
            if (l->GetName() == name) micro = l->GetMicroControler();
        // A layer this program does not have, or damaged text: that layer keeps its loads.
        if (!micro) continue;
        std::vector<std::pair<int32_t, int32_t>> loads;
        std::istringstream fields(entry.substr(bar + 1));
        int32_t ahead = 0, load = 0;
        char colon = 0;
        bool sound = true;
        while (fields >> ahead >> colon >> load)
            if (colon != ':' || ahead < 1 || ahead > micro->GetSlotCount()) sound = false;
            else loads.emplace_back(ahead, load);
        if (!sound || !fields.eof()) continue;
        for (int32_t i = 0; i < micro->GetSlotCount(); ++i)
            if (auto* slot = dynamic_cast<TXalList_CalqueGC*>(micro->SlotListIfAny(i))) slot->Load = 0;
        for (const auto& [turns, value] : loads)
            if (auto* slot = dynamic_cast<TXalList_CalqueGC*>(micro->SlotList(micro->SlotIndex(turns))))
                slot->Load = value;
    }
}
