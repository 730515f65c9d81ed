/*
 * Loads and writes the video-settings files, which are text in the data language.
 * LoadSettingsFirstObject reads through the current store, the user's copy before the default one,
 * and FirstObjectOfText turns the text into an object and runs its loaded hooks; SettingsText goes
 * the other way, from object to text. Where the files lie is left to the store, which is the
 * folder store unless SetGraphicSettingsStore has put another in its place.
 */
#include "app/GraphicSettingsStore.h"

#include <algorithm>
#include <fstream>
#include <vector>
#include <sstream>

#include "app/GraphicOptionClasses.h"
#include "foundation/containers/NewList.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/save/QDLDatabase_Save.h"

namespace {

// Not owned: a store that is set must live until it is replaced. Setting null brings the folder
// store back.
IGraphicSettingsStore* gStore = nullptr;
std::function<bool()> gSettingsMod;

// Binary mode keeps the file's line ends as they are. If the file cannot be opened, the caller's
// text is left untouched.
bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

bool WriteWhole(const std::string& folder, const std::string& name, const std::string& text) {
    // The result is not looked at here: a folder that could not be made shows up as a failed open,
    // and so as false.
    platform::CreateFolders(folder);
    std::ofstream out(folder + name, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

// The text loader builds and sets values; the checks and corrections each class makes once
// loaded run here, parts before their holders, each object once.
void RunLoadedHooks(TSuperXalObject* o, std::vector<TSuperXalObject*>& seen) {
    if (!o || std::find(seen.begin(), seen.end(), o) != seen.end()) return;
    // Marked before its parts are visited, so that objects that own each other in a ring do not
    // recurse without end.
    seen.push_back(o);
    if (auto* list = dynamic_cast<TSuperNewList_TSuperXalObject*>(o)) {
        for (int i = 0; i < list->GetCount(); ++i)
            if (TSuperXalObject* item = list->GetItem(i); item && !item->IsInQDLDatabase()) RunLoadedHooks(item, seen);
        // For a list only the items' hooks run here, not its own XalLoaded.
        return;
    }
    for (const TXalPropInfo* p : o->GetClassType()->Properties())
        if (p->Kind == TXalPropKind::Object && p->OwnsObject() && !p->Special && p->Accessor)
            RunLoadedHooks(p->Accessor->GetObj(o), seen);
    // Last, so that a holder's checks see parts that are already corrected.
    o->XalLoaded();
}

}  // namespace

TFolderGraphicSettingsStore::TFolderGraphicSettingsStore(std::string defaultFolder, std::string userFolder,
                                                         std::string debugFolder)
    : FDefault(std::move(defaultFolder)), FUser(std::move(userFolder)), FDebug(std::move(debugFolder)) {
    // Each folder left empty gets its standard place. A given one must end with a separator, since
    // file names are appended as they are.
    if (FDefault.empty()) FDefault = TDirectoryManager::BuildDataRoot() + "DataLight/GlobalParam/ConfigDefault/";
    if (FUser.empty()) FUser = platform::UserDataFolder() + "Config/";
    if (FDebug.empty()) FDebug = platform::UserDataFolder();
}

bool TFolderGraphicSettingsStore::ReadUserFile(const std::string& name, std::string& text) {
    return ReadWhole(FUser + name, text);
}
bool TFolderGraphicSettingsStore::ReadDefaultFile(const std::string& name, std::string& text) {
    return ReadWhole(FDefault + name, text);
}
bool TFolderGraphicSettingsStore::WriteUserFile(const std::string& name, const std::string& text) {
    return WriteWhole(FUser, name, text);
}
bool TFolderGraphicSettingsStore::WriteDebugCopy(const std::string& name, const std::string& text) {
    return WriteWhole(FDebug, name, text);
}

IGraphicSettingsStore& GraphicSettingsStore() {
    if (gStore) return *gStore;
    static TFolderGraphicSettingsStore folders;
    return folders;
}
void SetGraphicSettingsStore(IGraphicSettingsStore* store) { gStore = store; }

// With no source set, the mod counts as off.
bool VideoSettingsModOn() { return gSettingsMod && gSettingsMod(); }
void SetVideoSettingsModSource(std::function<bool()> source) { gSettingsMod = std::move(source); }

// Gives null when the text does not load, holds no object of the class, or throws. The load
// instance is freed in all these cases, while the object found goes to the caller.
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
        // A hook may throw after the object was found; an object whose checks did not finish is
        // not handed out.
        first = nullptr;
    }
    XalFree(instance);
    return first;
}

TSuperXalObject* LoadSettingsFirstObject(const std::string& name, TXalClassRef cls, bool forceDefault, std::string* message) {
    IGraphicSettingsStore& store = GraphicSettingsStore();
    std::string text;
    // A user file that is missing or does not load is no failure yet: the default file is tried
    // next.
    if (!forceDefault && store.ReadUserFile(name, text)) {
        if (TSuperXalObject* o = FirstObjectOfText(text, cls, message)) return o;
    }
    if (!store.ReadDefaultFile(name, text)) {
        if (message) *message = "no default " + name;
        return nullptr;
    }
    TSuperXalObject* o = FirstObjectOfText(text, cls, message);
    // Only a default that did load is copied over the user's file, so the next start finds usable
    // text there, also where a damaged file stood. A failed copy does not spoil the load.
    if (o) store.WriteUserFile(name, text);
    return o;
}

std::string SettingsText(TSuperXalObject* o, const std::string& objectName) {
    CreateQDLTextSaveSingletons();
    auto* list = XalNew<TNewList>();
    list->Add(o);
    std::string text;
    // Written under a name of its own, then unnamed again: the settings object is not a
    // database object, and must not stay one.
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) db = XalNew<TQDLDatabase>();
    db->AddObject(objectName, o);
    try {
        TQDLDatabase_Save::Global()->ObjectsToText(list, nullptr, text);
    } catch (...) {
        // The name is taken back before the exception goes on, or the settings object would stay
        // in the database under it.
        db->RemoveName(objectName);
        XalFree(list);
        throw;
    }
    db->RemoveName(objectName);
    XalFree(list);
    return text;
}
