#include "app/settings/GraphicSettingsStore.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "app/graphics/GraphicOptionClasses.h"
#include "app/settings/DataCfgReader.h"
#include "foundation/containers/NewList.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/save/QDLDatabase_Save.h"

namespace {

IGraphicSettingsStore* gStore = nullptr;
std::function<bool()> gSettingsMod;

// The text loader builds and sets values; the checks and corrections each class makes once
// loaded run here, parts before their holders, each object once.
void RunLoadedHooks(TSuperXalObject* o, std::vector<TSuperXalObject*>& seen) {
    if (!o || std::find(seen.begin(), seen.end(), o) != seen.end()) return;
    seen.push_back(o);
    if (auto* list = dynamic_cast<TSuperNewList_TSuperXalObject*>(o)) {
        for (int i = 0; i < list->GetCount(); ++i)
            if (TSuperXalObject* item = list->GetItem(i); item && !item->IsInQDLDatabase()) RunLoadedHooks(item, seen);
        return;
    }
    for (const TXalPropInfo* p : o->GetClassType()->Properties())
        if (p->Kind == TXalPropKind::Object && p->OwnsObject() && !p->Special && p->Accessor)
            RunLoadedHooks(p->Accessor->GetObj(o), seen);
    o->XalLoaded();
}

// Every object `o` holds or refers to through its object properties and list items.
void CollectReached(TSuperXalObject* o, std::unordered_set<TSuperXalObject*>& reached) {
    if (!o || !reached.insert(o).second) return;
    if (auto* list = dynamic_cast<TSuperNewList_TSuperXalObject*>(o)) {
        for (int i = 0; i < list->GetCount(); ++i) CollectReached(list->GetItem(i), reached);
        return;
    }
    for (const TXalPropInfo* p : o->GetClassType()->Properties())
        if (p->Kind == TXalPropKind::Object && !p->Special && p->Accessor) CollectReached(p->Accessor->GetObj(o), reached);
}

// What a settings text built and nothing of `kept` holds or refers to any more goes: the text's
// other objects, the named ones its lists were given copies of, all of them when `kept` is nil.
void ReleaseLeftOvers(TQDLLoadInstance* instance, TSuperXalObject* kept) {
    std::unordered_set<TSuperXalObject*> reached;
    CollectReached(kept, reached);
    std::vector<TSuperXalObject*> left;
    for (TSuperXalObject* o : instance->LoadedObjects)
        if (!reached.count(o) && !instance->IsOwnedByContainer(o)) left.push_back(o);
    XalFreeEachOnce(left);
}

}  // namespace

bool TDataCfgGraphicSettingsStore::ReadUserFile(const std::string& name, std::string& text) {
    return TDataCfgReader::Global()->ReadUserText(name, text);
}
bool TDataCfgGraphicSettingsStore::ReadDefaultFile(const std::string& name, std::string& text) {
    return TDataCfgReader::Global()->ReadDefaultText(name, text);
}
bool TDataCfgGraphicSettingsStore::WriteUserFile(const std::string& name, const std::string& text) {
    return TDataCfgReader::Global()->WriteUserText(name, text);
}
bool TDataCfgGraphicSettingsStore::KeepDamagedUserFile(const std::string& name, const std::string& text,
                                                       const std::string& why) {
    return TDataCfgReader::Global()->KeepEntryAside(name, text, why);
}
bool TDataCfgGraphicSettingsStore::WriteDebugCopy(const std::string& name, const std::string& text) {
    return platform::CreateFolders(platform::UserDataFolder()) && platform::WriteWholeFile(platform::UserDataFolder() + name, text);
}

IGraphicSettingsStore& GraphicSettingsStore() {
    if (gStore) return *gStore;
    static TDataCfgGraphicSettingsStore pack;
    return pack;
}
void SetGraphicSettingsStore(IGraphicSettingsStore* store) { gStore = store; }

bool VideoSettingsModOn() { return gSettingsMod && gSettingsMod(); }
void SetVideoSettingsModSource(std::function<bool()> source) { gSettingsMod = std::move(source); }

TSuperXalObject* FirstObjectOfText(const std::string& text, TXalClassRef cls, std::string* message) {
    RegisterGraphicOptionClasses();
    auto* instance = XalNew<TQDLLoadInstance>();
    TSuperXalObject* first = nullptr;
    try {
        if (LoadQDLText(text, instance, message)) {
            // Named objects come in the order they were finished (inner ones first), so the
            // settings object is known by its class. Everything else the text built belongs
            // to the object's lists and properties.
            for (const auto* list : {&instance->NamedObjects, &instance->TopLevelObjects})
                for (TSuperXalObject* o : *list)
                    if (!first && o->GetClassType()->InheritsFrom(cls)) first = o;
            if (!first && message) *message = "no " + cls->ClassName() + " in the text";
            std::vector<TSuperXalObject*> seen;
            RunLoadedHooks(first, seen);
        }
    } catch (const std::exception& e) {
        if (message) *message = e.what();
        first = nullptr;
    }
    ReleaseLeftOvers(instance, first);
    XalFree(instance);
    return first;
}

TSuperXalObject* LoadSettingsFirstObject(const std::string& name, TXalClassRef cls, bool forceDefault, std::string* message) {
    IGraphicSettingsStore& store = GraphicSettingsStore();
    std::string text;
    if (!forceDefault && store.ReadUserFile(name, text)) {
        std::string why;
        if (TSuperXalObject* o = FirstObjectOfText(text, cls, &why)) return o;
        store.KeepDamagedUserFile(name, text, why);
    }
    if (!store.ReadDefaultFile(name, text)) {
        if (message) *message = "no default " + name;
        return nullptr;
    }
    TSuperXalObject* o = FirstObjectOfText(text, cls, message);
    if (o) store.WriteUserFile(name, text);
    return o;
}

std::string SettingsText(TSuperXalObject* o, const std::string& objectName) {
    // Without the program's writer and database (tools, tests) one of each serves this text and
    // goes with it.
    const bool ownSaver = !TQDLDatabase_Save::Global();
    TQDLDatabase_Save* saver = ownSaver ? XalNew<TQDLDatabase_Save>() : TQDLDatabase_Save::Global();
    const bool ownDb = !TQDLDatabase::Global();
    TQDLDatabase* db = ownDb ? XalNew<TQDLDatabase>() : TQDLDatabase::Global();
    auto* list = XalNew<TNewList>();
    list->Add(o);
    std::string text;
    // Written under a name of its own, then unnamed again: the settings object is not a
    // database object, and must not stay one.
    db->AddObject(objectName, o);
    auto done = [&] {
        db->RemoveName(objectName);
        XalFree(list);
        if (ownDb) XalFree(db);
        if (ownSaver) XalFree(saver);
    };
    try {
        saver->ObjectsToText(list, nullptr, text);
    } catch (...) {
        done();
        throw;
    }
    done();
    return text;
}
