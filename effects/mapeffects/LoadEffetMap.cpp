#include "effects/mapeffects/LoadEffetMap.h"

#include <utility>

#include <algorithm>

#include "effects/EffectsContext.h"
#include "effects/camera/EffetCamera.h"
#include "effects/descriptors/Launchers.h"
#include "effects/lists/EffetAvecListEtSupportClasses.h"
#include "effects/misc/EffetDivers.h"
#include "effects/properties/EffetAdditionalPropertyClasses.h"
#include "effects/targets/CibleInfo.h"
#include "effects/targets/EffetDescriptorSurCible.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/text/TextCase.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/binary/SavedObjectListManager.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/GameWorld.h"
#include "world/orders/ContainerOrder.h"
#include "world/WorldContext.h"
#include "world/mobiles/MobileSonLocal.h"
#include "world/orders/AutoKillBrain.h"
#include "world/units/Camp.h"
#include "world/units/SelectionForUnit.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS(TSuperLoadEffetMap)
XAL_IMPLEMENT_CLASS(TLoadEffetMap)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetForgetUnitId_IFP)
void TEffetForgetUnitId_IFP::BindProperties(TPropertyBinder<TEffetForgetUnitId_IFP>& b) {
    b.prop("ForgetUnitIdList", &TEffetForgetUnitId_IFP::ForgetUnitIdList).owned().items(TXalItemOwnership::Owns);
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
    FreeUnnamed();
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
    // The folder keeps its own separator: a save writes through a native path.
    return (folder.empty() ? std::string() : folder + pattern[sep]) + file + "_Running.qdl";
}

// ---------------------------------------------------------------------------------------------
// Loading

void TLoadEffetMap::LoadFolder(const std::string& folder, const std::string& subName) {
    const std::string pattern = folder.empty() ? CurrentMapPath + "EffetMap\\*.QDL" : folder + "\\*.qdl";
    const std::string ns = subName.empty() ? std::string(kNamespace) : std::string(kNamespace) + "/" + subName;
    LoadFile(pattern, ns);
}

namespace {
// A saved game's effect map carries its objects' full names: it loads at the root.
void EffetMapCollect(const std::string& ns, const std::string& mask, TObjectVector* out) {
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    if (ns.empty()) loader->LoadFilesCollect(mask, false, out);
    else loader->LoadFilesInNamespaceCollect(ns, mask, false, out);
}
}  // namespace

void TLoadEffetMap::LoadFile(const std::string& pattern, const std::string& ns) {
    TObjectVector variants;
    EffetMapCollect(ns, pattern + "ZodiGen", &variants);
    auto* first = XalNew<TNewList>();
    for (TSuperXalObject* o : variants) first->Add(o);
    FLoadedLists->Add(first);
    TakeUnnamed(variants);

    TObjectVector objects;
    EffetMapCollect(ns, pattern, &objects);
    auto* second = XalNew<TNewList>();
    // Running markers written into a save are not scripts.
    for (TSuperXalObject* o : objects)
        if (o && !IsMainMarkerName(GetQDLName(o))) second->Add(o);
    FLoadedLists->Add(second);
    TakeUnnamed(objects);
    LoadRunning(pattern);
}

void TLoadEffetMap::TakeUnnamed(const std::vector<TSuperXalObject*>& loaded) {
    TQDLDatabase* db = TQDLDatabase::Global();
    for (TSuperXalObject* o : loaded)
        if (o && !(db && db->IsRegistered(o))) FUnnamed.push_back({o, std::make_unique<TXalReleaseSpy>(o)});
}

void TLoadEffetMap::FreeUnnamed() {
    // A file's inline objects are listed as their reading ends, an object inside another before
    // the one that holds it: the holders go first, from the last read, and take what they own
    // with them (a selector its list's places); each is checked just before its turn.
    std::vector<TUnnamedPart> parts = std::move(FUnnamed);
    FUnnamed.clear();
    for (auto p = parts.rbegin(); p != parts.rend(); ++p)
        if (!p->Spy->Released()) XalFree(p->Object);
}

void TLoadEffetMap::FreeRunningOrders() {
    if (!FRunningOrders) return;
    for (int i = 0; i < FRunningOrders->GetCount(); ++i) EffetMapKillObject(FRunningOrders->GetItem(i));
    FRunningOrders->Clear();
}

void TLoadEffetMap::LoadRunning(const std::string& pattern) {
    TObjectVector objects;
    TQDLDatabase_Load::Global()->LoadFilesCollect(RunningFileName(pattern), false, &objects);
    // The objects a save shared between its orders were named for the writing only: they are
    // the running orders' now.
    ClearSavedNamespace();
    if (objects.empty()) return;  // no running file: nothing to resume
    FreeRunningOrders();
    // An order under another is its tree's, released with it; what the orders only refer to
    // (their run-time contexts, written inline or shared) is this loader's to free.
    for (TSuperXalObject* o : objects) {
        auto* order = dynamic_cast<TContainerOrder*>(o);
        if (o && !(order && order->GetPere())) FRunningOrders->Add(o);
    }
}

int TLoadEffetMap::ResumeRunning() {
    int resumed = 0;
    for (int i = 0; i < FRunningOrders->GetCount();) {
        auto* o = dynamic_cast<TContainerOrder*>(FRunningOrders->GetItem(i));
        // A brain that took its place on its marker is the marker's from now on: it dies with
        // it, and this list must not outlive it.
        auto* brain = dynamic_cast<TOrderCerveauSimultane_AutoKillUnitBalise*>(o);
        auto* carrier = brain ? dynamic_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(brain->GetUnit())
                              : nullptr;
        const bool carried = carrier && carrier->GetEffetSon() && carrier->GetEffetSon()->PeekOrderCerveau() == brain;
        if (carried) FRunningOrders->Delete(i);
        else ++i;
        if (o && !o->IsXalDead()) {
            o->LaunchOrRelaunch();
            ++resumed;
        }
    }
    return resumed;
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
    // The unnamed parts go after their named owners: those an owner took with it are skipped.
    if (sw) sw->SetActive(false);
    FreeUnnamed();
    if (sw) sw->SetActive(wasActive);
}

void TLoadEffetMap::RegisterRunning(TOrderCerveauSimultane* brain, TEffetDescriptor* descriptor) {
    if (!brain || !descriptor || !descriptor->IsFromEffetMap) return;
    if (!FRegistered) FRegistered = XalNew<TKillableList>();
    FRegistered->AddLast(brain);
}

void TLoadEffetMap::ForgetUnitIds(TNewList* ids) {
    TUnitIdDatabase* db = GetUnitIdDatabase();
    TNewList* list = ids ? ids : FUnitIds;
    // The unit is left as it was before the save: without identifier.
    if (db)
        for (int i = 0; i < list->GetCount(); ++i)
            if (auto* id = dynamic_cast<TUnitID*>(list->GetItem(i))) db->UnregisterAndFreeID(id);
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

// ---------------------------------------------------------------------------------------------
// Saving

TUnitID* TLoadEffetMap::SaveUnitId(TunitBalise* unit) {
    if (!unit) return nullptr;
    if (TUnitID* own = unit->GetUnitID()) return own;
    TUnitIdDatabase* db = GetUnitIdDatabase();
    TUnitID* id = db ? db->NewUnitID() : nullptr;
    if (!id) return nullptr;
    unit->SetUnitID(id);
    db->Register(id, unit);
    FUnitIds->Add(id->Clone());
    return id;
}

namespace {

// The running main markers of the namespace with their effect brains, by name.
struct TRunningMain {
    std::string Name;
    TOrderCerveauSimultane* Brain;
};

std::vector<TRunningMain> RunningMains(TQDLDatabase* db) {
    std::vector<TRunningMain> out;
    for (const auto& [o, name] : EffetMapEntries(db, TLoadEffetMap::kNamespace)) {
        if (!TLoadEffetMap::IsMainMarkerName(name)) continue;
        auto* marker = dynamic_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(o);
        if (!marker || marker->IsDying() || marker->IsXalDead()) continue;
        TOrderCerveauSimultane* brain = marker->GetOrderCerveau();
        if (brain && !brain->IsDying() && !brain->IsXalDead()) out.push_back({name, brain});
    }
    std::sort(out.begin(), out.end(), [](const TRunningMain& a, const TRunningMain& b) { return a.Name < b.Name; });
    return out;
}

// The effects a save adds to the map's main brain, each a sequence filed under the save's own
// sub-namespace with every object it refers to, so that they are written with the map's scripts
// and read back, and released, with them. Here they belong to this object until it goes.
class TSaveRestoreEffects {
public:
    explicit TSaveRestoreEffects(TQDLDatabase* db) : FDb(db) {}
    ~TSaveRestoreEffects() {
        for (auto it = FNamed.rbegin(); it != FNamed.rend(); ++it) {
            FDb->RemoveName(it->first);
            XalFree(it->second);
        }
    }
    TSaveRestoreEffects(const TSaveRestoreEffects&) = delete;
    TSaveRestoreEffects& operator=(const TSaveRestoreEffects&) = delete;

    template <class T> T* New(const std::string& leaf) {
        T* o = XalNew<T>();
        const std::string name = std::string(TLoadEffetMap::kSaveRestoreNamespace) + "/" + leaf;
        FDb->AddObject(name, o);
        FNamed.emplace_back(name, o);
        return o;
    }
    TEffetSequentiel* NewSequence(const std::string& leaf) {
        auto* s = New<TEffetSequentiel>(leaf);
        s->LimitMaxFPS = 1000000.0f;  // as a loaded list: no frame-rate limit
        FSequences.push_back(s);
        return s;
    }
    static void Append(TEffetSequentiel* s, TEffetDescriptor* effet) {
        if (!s->EffetList) s->EffetList = XalNew<TNewList>();
        s->EffetList->Add(effet);
    }
    const std::vector<TEffetSequentiel*>& Sequences() const { return FSequences; }

private:
    TQDLDatabase* FDb;
    std::vector<std::pair<std::string, TSuperXalObject*>> FNamed;
    std::vector<TEffetSequentiel*> FSequences;
};

}  // namespace

bool TLoadEffetMap::SaveEffetMap(const std::string& file, TNewList* written) {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return true;
    TQDLDatabase_Save* saver = TQDLDatabase_Save::Global();
    if (!saver) saver = XalNew<TQDLDatabase_Save>();

    const std::vector<TRunningMain> mains = RunningMains(db);
    const std::string mapMain = std::string(kNamespace) + "/Main" + kMarkerSuffix;
    // The map's own main brain carries what the save adds; a map without one lends the first
    // running main's. With no script running there is nothing to resume nor to carry.
    TOrderCerveauSimultane* mainBrain = nullptr;
    for (const TRunningMain& m : mains)
        if (XalSameTextAZ(m.Name, mapMain)) mainBrain = m.Brain;
    if (!mainBrain && !mains.empty()) mainBrain = mains.front().Brain;

    TSaveRestoreEffects restore(db);
    if (mainBrain) {
        // The camera where it looks now.
        if (TSuperCameraNavigator* nav = MainCameraNavigator()) {
            TEffetSequentiel* sequence = restore.NewSequence("Camera");
            auto* position = restore.New<TConcreteXalPosition>("Camera/Position");
            position->SetPosition3D(nav->GetPosition());
            position->SetOrientation(nav->GetDirection());
            auto* selector = restore.New<TPositionFixe_CibleSelectionneur>("Camera/Cible");
            selector->PositionList->Add(position);
            auto* camera = restore.New<TEffet_SetPositionOrientationCamera>("Camera/Effet");
            camera->PositionParam = selector;
            TSaveRestoreEffects::Append(sequence, camera);
        }
        // The camps' nationalities.
        TEffetSequentiel* nationalities = nullptr;
        TNewList* camps = WorldContext().CampList;
        for (int i = 0; camps && i < camps->GetCount(); ++i) {
            auto* camp = dynamic_cast<TCamp*>(camps->GetItem(i));
            // A camp without nationality has none to put back.
            if (!camp || dynamic_cast<TCampNeutre*>(camp) || !camp->GetNationalite()) continue;
            if (!nationalities) nationalities = restore.NewSequence("Nationalites");
            auto* action = XalNew<TEffetActionSetNationalite>();
            action->Camp = camp;
            action->Nationalite = camp->GetNationalite();
            auto* effet = restore.New<TEffetDescriptorAction>("Nationalites/" + std::to_string(i));
            effet->EffetAction = action;  // owned
            TSaveRestoreEffects::Append(nationalities, effet);
        }
        // The numbered groups and the current selection, through identifiers.
        TEffetSequentiel* selections = nullptr;
        auto* given = XalNew<TNewList>();
        auto targets = [&](TFormationList* units, const std::string& leaf) -> TFromUnitID_CibleSelectionneur* {
            auto* selector = restore.New<TFromUnitID_CibleSelectionneur>(leaf);
            for (units->First(); !units->IsDone(); units->Next())
                if (TUnitID* id = SaveUnitId(units->GetCurrentUnit())) {
                    selector->UnitIdList->Add(id->Clone());
                    given->Add(id);
                }
            return selector;
        };
        if (TSelectionForUnitHandler* handler = TSelectionForUnitHandler::Global()) {
            for (int32_t g = 0; g < TSelectionForUnitHandler::kGroupCount; ++g) {
                TFormationList* group = handler->GetGroup(g);
                if (!group || group->IsEmpty()) continue;
                if (!selections) selections = restore.NewSequence("Selections");
                const std::string leaf = "Selections/Groupe" + std::to_string(g);
                auto* effet = restore.New<TEffetCreateGroupSelection>(leaf);
                effet->GroupNumber = g;
                effet->CibleParam = targets(group, leaf + "/Cible");
                TSaveRestoreEffects::Append(selections, effet);
            }
            TFormationList* current = handler->GetSelectedUnits();
            if (current && !current->IsEmpty()) {
                if (!selections) selections = restore.NewSequence("Selections");
                auto* effet = restore.New<TEffetCreateCurrentSelection>("Selections/Courante");
                effet->CibleParam = targets(current, "Selections/Courante/Cible");
                TSaveRestoreEffects::Append(selections, effet);
            }
        }
        if (selections) {
            // The identifiers were the save's only: the loaded game forgets them once used.
            auto* forget = restore.New<TEffetForgetUnitId_IFP>("Selections/Oubli");
            for (int i = 0; i < given->GetCount(); ++i) {
                TSuperXalObject* copy = static_cast<TUnitID*>(given->GetItem(i))->Clone();
                forget->ForgetUnitIdList->Add(copy);
                forget->ForgetUnitIdList->AdoptItem(copy);
            }
            TSaveRestoreEffects::Append(selections, forget);
        }
        XalFree(given);
    }

    // 1. The scripts as they stand, the save's own effects among them.
    TNewList* all = db->ListNamespace(kNamespace, true);
    const bool any = all->GetCount() > 0;
    XalFree(all);
    if (any && !saver->SaveNamespace(file, kNamespace)) return false;
    if (mains.empty()) return true;

    // 2. The running orders. What the save adds and the fire-and-forget effects run under the
    // main brain for the writing, on brains of their own that are then dropped.
    std::vector<TOrderCerveau*> added;
    for (TEffetSequentiel* s : restore.Sequences()) {
        auto* brain = TOrderCerveau::CreateWithUnitBalise<TOrderCerveau>(nullptr);
        s->Launch(brain, nullptr, nullptr, nullptr);
        added.push_back(brain);
    }
    std::vector<TContainerOrder*> borrowed;
    if (FRegistered)
        for (FRegistered->First(); !FRegistered->IsDone(); FRegistered->Next())
            if (auto* b = dynamic_cast<TContainerOrder*>(FRegistered->GetCurrent()))
                if (b != mainBrain && !b->IsDying()) borrowed.push_back(b);
    for (TContainerOrder* b : borrowed) mainBrain->AddFilsOf(b);
    for (TOrderCerveau* b : added) mainBrain->AddFilsOf(b);

    auto* brains = XalNew<TNewList>();
    for (const TRunningMain& m : mains) brains->Add(m.Brain);
    const bool ok = saver->SaveObjects(RunningFileName(file), brains, written);
    XalFree(brains);

    for (TOrderCerveau* b : added) {
        mainBrain->RemoveFilsOf(b);
        b->Kill();
    }
    for (TContainerOrder* b : borrowed) mainBrain->RemoveFilsOf(b);
    return ok;
}
