#include "effects/mapeffects/LoadEffetMap.h"

#include <utility>

#include "effects/EffectsContext.h"
#include "effects/descriptors/Launchers.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/text/TextCase.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/orders/ContainerOrder.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS(TSuperLoadEffetMap)
XAL_IMPLEMENT_CLASS(TLoadEffetMap)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetForgetUnitId_IFP)
void TEffetForgetUnitId_IFP::BindProperties(TPropertyBinder<TEffetForgetUnitId_IFP>& b) {
    b.prop("ForgetUnitIdList", &TEffetForgetUnitId_IFP::ForgetUnitIdList).owned();
}
XAL_IMPLEMENT_CLASS(TOrderNewEffet_ForgetUnitId_IFP)

void AppendMapEffectClasses(std::vector<TXalClassRef>& list) {
    for (TXalClassRef c : {TSuperLoadEffetMap::StaticClass(), TLoadEffetMap::StaticClass(),
                           TEffetForgetUnitId_IFP::StaticClass(), TOrderNewEffet_ForgetUnitId_IFP::StaticClass()})
        list.push_back(c);
}

namespace {

bool EffetMapEndsWith(const std::string& name, std::string_view suffix) {
    return name.size() >= suffix.size() && XalSameTextAZ(std::string_view(name).substr(name.size() - suffix.size()), suffix);
}

void EffetMapRegisterRunning(TOrderCerveauSimultane* brain, TEffetDescriptor* descriptor) {
    if (TSuperLoadEffetMap* l = EffectsContext().EffetMapLoader) l->RegisterRunning(brain, descriptor);
}

// The objects of the namespace and its sub-namespaces with their full names, in listing order.
std::vector<std::pair<TSuperXalObject*, std::string>> EffetMapEntries(TQDLDatabase* db, const std::string& ns) {
    std::vector<std::pair<TSuperXalObject*, std::string>> out;
    if (!db) return out;
    db->ForEachInNamespace(
        ns, true,
        [](void* data, TSuperXalObject* o, const std::string& name) {
            static_cast<std::vector<std::pair<TSuperXalObject*, std::string>>*>(data)->emplace_back(o, name);
        },
        &out);
    return out;
}

void EffetMapKillObject(TSuperXalObject* o) {
    if (auto* k = dynamic_cast<TKillableXalObject*>(o)) {
        if (!k->IsXalDead() && !k->IsDying()) k->Kill();
    } else {
        XalFree(o);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void TSuperLoadEffetMap::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    EffectsContext().EffetMapLoader = this;
    EffectsContext().RegisterRunningMapEffet = &EffetMapRegisterRunning;
}

void TSuperLoadEffetMap::ReleaseResources() {
    if (EffectsContext().EffetMapLoader == this) {
        EffectsContext().EffetMapLoader = nullptr;
        EffectsContext().RegisterRunningMapEffet = nullptr;
    }
    TSuperXalObject::ReleaseResources();
}

void TLoadEffetMap::AfterConstruction() {
    TSuperLoadEffetMap::AfterConstruction();
    FRunningOrders = XalNew<TNewList>();
    FLoadedLists = XalNew<TNewList>();
    FUnitIds = XalNew<TNewList>();
}

void TLoadEffetMap::ReleaseResources() {
    FreeRunningOrders();
    XalFreeAndNil(FRunningOrders);
    if (FLoadedLists) {
        for (int i = 0; i < FLoadedLists->GetCount(); ++i) XalFree(FLoadedLists->GetItem(i));
        XalFreeAndNil(FLoadedLists);
    }
    if (FRegistered) FRegistered->Kill();
    FRegistered = nullptr;
    if (FUnitIds) {
        for (int i = 0; i < FUnitIds->GetCount(); ++i) XalFree(FUnitIds->GetItem(i));
        XalFreeAndNil(FUnitIds);
    }
    TSuperLoadEffetMap::ReleaseResources();
}

bool TLoadEffetMap::IsMainName(const std::string& name) { return IsMainEffetName(name); }

bool TLoadEffetMap::IsMainMarkerName(const std::string& name) { return EffetMapEndsWith(name, "_UnitBaliseEffetMain"); }

std::string TLoadEffetMap::RunningFileName(const std::string& pattern) {
    const size_t sep = pattern.find_last_of("\\/");
    const std::string folder = sep == std::string::npos ? std::string() : pattern.substr(0, sep);
    std::string file = sep == std::string::npos ? pattern : pattern.substr(sep + 1);
    const size_t dot = file.find_last_of('.');
    if (dot != std::string::npos) file.resize(dot);
    return (folder.empty() ? std::string() : folder + "\\") + file + "_Running.qdl";
}

// ---------------------------------------------------------------------------------------------
// Loading

void TLoadEffetMap::LoadFolder(const std::string& folder, const std::string& subName) {
    const std::string pattern = folder.empty() ? CurrentMapPath + "EffetMap\\*.QDL" : folder + "\\*.qdl";
    const std::string ns = subName.empty() ? std::string(kNamespace) : std::string(kNamespace) + "/" + subName;
    LoadFile(pattern, ns);
}

void TLoadEffetMap::LoadFile(const std::string& pattern, const std::string& ns) {
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    TObjectVector variants;
    loader->LoadFilesInNamespaceCollect(ns, pattern + "ZodiGen", false, &variants);
    auto* first = XalNew<TNewList>();
    for (TSuperXalObject* o : variants) first->Add(o);
    FLoadedLists->Add(first);

    TObjectVector objects;
    loader->LoadFilesInNamespaceCollect(ns, pattern, false, &objects);
    auto* second = XalNew<TNewList>();
    // Running markers written into a save are not scripts.
    for (TSuperXalObject* o : objects)
        if (o && !IsMainMarkerName(GetQDLName(o))) second->Add(o);
    FLoadedLists->Add(second);
    LoadRunning(pattern);
}

void TLoadEffetMap::FreeRunningOrders() {
    if (!FRunningOrders) return;
    for (int i = 0; i < FRunningOrders->GetCount(); ++i) EffetMapKillObject(FRunningOrders->GetItem(i));
    FRunningOrders->Clear();
}

void TLoadEffetMap::LoadRunning(const std::string& pattern) {
    TObjectVector objects;
    TQDLDatabase_Load::Global()->LoadFilesCollect(RunningFileName(pattern), false, &objects);
    if (objects.empty()) return;  // no running file: nothing to resume
    FreeRunningOrders();
    for (TSuperXalObject* o : objects)
        if (o) FRunningOrders->Add(o);
}

void TLoadEffetMap::ResumeRunning() {
    for (int i = 0; i < FRunningOrders->GetCount(); ++i)
        if (auto* o = dynamic_cast<TContainerOrder*>(FRunningOrders->GetItem(i)))
            if (!o->IsXalDead()) o->LaunchOrRelaunch();
}

// ---------------------------------------------------------------------------------------------
// Main scripts

TNewList* TLoadEffetMap::ListMains() {
    auto* list = XalNew<TNewList>();
    for (const auto& [o, name] : EffetMapEntries(TQDLDatabase::Global(), kNamespace))
        if (IsMainName(name)) list->Add(o);
    return list;
}

void TLoadEffetMap::LaunchMains() {
    KillRunningMains();
    for (const auto& [o, name] : EffetMapEntries(TQDLDatabase::Global(), kNamespace))
        if (IsMainName(name))
            if (auto* d = dynamic_cast<TEffetDescriptor*>(o)) LaunchMain(d, name);
}

void TLoadEffetMap::LaunchMain(TEffetDescriptor* descriptor, const std::string& name) {
    TQDLDatabase* db = TQDLDatabase::Global();
    const std::string markerName = name + kMarkerSuffix;
    if (TSuperXalObject* old = db->FindObject(markerName)) {
        db->RemoveName(markerName);
        EffetMapKillObject(old);
    }
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = GetLauncherToutEnUn();
    if (!launcher) return;
    TGameWorld* world = CurrentGameWorld();
    TPlancher* floor = world ? world->GetPlancher() : nullptr;
    auto* marker = launcher->LaunchAtPosition(descriptor, {1, 1, 0}, {1, 0, 0}, nullptr, floor, nullptr, MainsAsCopies);
    // An effect over at once leaves no marker to name.
    if (!marker || marker->IsXalDead()) return;
    TOrderCerveauSimultane* brain = marker->GetOrderCerveau();
    if (brain && !brain->IsXalDead() && !brain->IsDying()) db->AddObject(markerName, marker);
}

void TLoadEffetMap::KillRunningMains() {
    TQDLDatabase* db = TQDLDatabase::Global();
    for (const auto& [o, name] : EffetMapEntries(db, kNamespace)) {
        if (!IsMainMarkerName(name)) continue;
        db->RemoveName(name);
        EffetMapKillObject(o);
    }
}

void TLoadEffetMap::UnloadAll() {
    KillRunningMains();
    UnloadNamespace(kNamespace);
}

void TLoadEffetMap::UnloadNamespace(const std::string& ns) {
    // The run-time contexts of the objects released here belong to other orders.
    TKillAndXalFreeComportement* sw = EffectsContext().KillAndXalFree;
    const bool wasActive = sw ? sw->IsActive() : true;
    if (sw) sw->SetActive(false);
    // The lists only refer to the database's objects: the database releases them below.
    for (int i = 0; i < FLoadedLists->GetCount(); ++i) XalFree(FLoadedLists->GetItem(i));
    FLoadedLists->Clear();
    if (sw) sw->SetActive(wasActive);
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    // Every object of the namespace and its sub-namespaces, each once: one met under two names,
    // or released with its owner, has left the database by then.
    for (const auto& [o, name] : EffetMapEntries(db, ns)) {
        if (!o || !db->IsRegistered(o)) continue;
        db->ForgetObject(o);
        XalFree(o);
    }
    db->RemoveNamespace(ns);
}

void TLoadEffetMap::RegisterRunning(TOrderCerveauSimultane* brain, TEffetDescriptor* descriptor) {
    if (!brain || !descriptor || !descriptor->IsFromEffetMap) return;
    if (!FRegistered) FRegistered = XalNew<TKillableList>();
    FRegistered->AddLast(brain);
}

void TLoadEffetMap::ForgetUnitIds(TNewList* ids) {
    TUnitIdDatabase* db = GetUnitIdDatabase();
    TNewList* list = ids ? ids : FUnitIds;
    if (db)
        for (int i = 0; i < list->GetCount(); ++i)
            if (auto* id = dynamic_cast<TUnitID*>(list->GetItem(i))) db->Remove(id);
    if (!ids) {
        for (int i = 0; i < FUnitIds->GetCount(); ++i) XalFree(FUnitIds->GetItem(i));
        FUnitIds->Clear();
    }
}

// ---------------------------------------------------------------------------------------------

void TEffetForgetUnitId_IFP::AfterConstruction() {
    TEffetDescriptorAvecCibleParam::AfterConstruction();
    if (!ForgetUnitIdList) ForgetUnitIdList = XalNew<TNewList>();
}

void TEffetForgetUnitId_IFP::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TEffetDescriptorAvecCibleParam::ReleaseResources();
}

TXalClassRef TEffetForgetUnitId_IFP::CibleParamOrderClass() const {
    return TOrderNewEffet_ForgetUnitId_IFP::StaticClass();
}

void TOrderNewEffet_ForgetUnitId_IFP::Act() {
    auto* d = dynamic_cast<TEffetForgetUnitId_IFP*>(_Published_EffetDescriptorAvecCibleParam);
    auto* loader = dynamic_cast<TLoadEffetMap*>(EffectsContext().EffetMapLoader);
    if (d && d->ForgetUnitIdList && loader) loader->ForgetUnitIds(d->ForgetUnitIdList);
}
