/*
 * Collects the resources that the match's objects need and writes them as QDL lists below one root
 * folder. The objects come through the callbacks in ResourceGenerationSources(), which
 * InstallResourceGeneration fills, so it has to run before a generation. From the key, control
 * goes through Ensure to the mode's generator, which empties the root, follows unit types round by
 * round, then takes terrain, interface, effect map and database objects. A resource list is
 * enumerated, completed, saved and then freed by its guard.
 */
#include "game/shell/ResourceListGenerator.h"

#include <filesystem>
#include <system_error>

#include "foundation/containers/NewList.h"
#include "foundation/containers/XalDico.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/services/XalLogger.h"
#include "platform/FileSystem.h"
#include "platform/UserStore.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/loading/XalRessource.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "effects/mapeffects/LoadEffetMap.h"
#include "effects/types/TypeWarrior.h"
#include "effects/types/UnitTypeHelpers.h"
#include "render/world/minimap/MinimapManager.h"
#include "render/world/terrain/GameWorld_NewDalle3DCarac.h"
#include "ui/frames/IFControl.h"
#include "ui/keys/KeyCommandHooks.h"
#include "world/WorldContext.h"
#include "world/units/UnitBalise.h"

namespace fs = std::filesystem;

// Built on the first call and shared by the whole process, so filling a member here changes what
// the next run reads.
TResourceGenerationSources& ResourceGenerationSources() {
    static TResourceGenerationSources sources;
    return sources;
}

namespace {

// Calling an empty std::function throws, so an unset source is turned into an empty vector here.
std::vector<TSuperXalObject*> Objects(const TResourceGenerationSources::TObjects& source) {
    return source ? source() : std::vector<TSuperXalObject*>{};
}

// Compares addresses: two objects with the same name are still two entries.
bool Contains(const std::vector<TSuperXalObject*>& v, const TSuperXalObject* o) {
    for (const TSuperXalObject* x : v)
        if (x == o) return true;
    return false;
}

// Releases a list this run made, and with it the resources it owns.
struct TListGuard {
    TRessourceList* List;
    // Runs on a throw as well, so a list is released even when loading or saving it fails.
    ~TListGuard() { XalFree(List); }
};

TRessourceList* NewOwningList() {
    auto* list = XalNew<TRessourceList>();
    // Ownership is switched on here so that the one XalFree in TListGuard also releases the
    // entries.
    list->SetOwnsItems(true);
    return list;
}

// Removes the entries below `folder`; `folder` itself is a real folder (checked by the
// caller). Links, to files or folders, go themselves: their targets are never entered.
int EmptyBelow(const fs::path& folder) {
    int left = 0;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return 1;
    // The paths are gathered before anything is deleted, so the folder does not change under the
    // iterator.
    std::vector<fs::path> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return left + 1;
        entries.push_back(it->path());
    }
    for (const fs::path& p : entries) {
        // symlink_status looks at the entry itself, so a link to a folder is not of type directory
        // and goes straight to remove.
        const fs::file_status st = fs::symlink_status(p, ec);
        if (ec) { ++left; continue; }
        if (st.type() == fs::file_type::directory) {
            const int inner = EmptyBelow(p);
            left += inner;
            // A folder that still holds something cannot be removed and is not counted on top of
            // its content: one stuck file two folders down answers 1, not 3.
            if (inner) continue;
        }
        // remove answers false without an error when there was nothing to delete, and that is
        // counted too.
        if (!fs::remove(p, ec) || ec) ++left;
    }
    return left;
}

}  // namespace

std::string TResourceListGenerator::DefaultRoot() { return platform::UserDataFolder() + "Mode Generation/"; }

TResourceListGenerator::TResourceListGenerator(std::string root) : FRoot(std::move(root)) {
    // File paths are made by plain concatenation, so the root must end in a slash: "out/gen"
    // becomes "out/gen/". An empty root stays empty, which keeps the paths relative instead of
    // starting at "/".
    if (!FRoot.empty() && FRoot.back() != '/') FRoot += '/';
}

// The root folder itself stays. A root that does not exist yet answers 0, as there is nothing to
// delete.
int TResourceListGenerator::EmptyFolder(const std::string& root) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(root, ec);
    if (ec || st.type() == fs::file_type::not_found) return 0;
    // A root that is itself a link is not ours to empty: its target lies elsewhere.
    if (st.type() != fs::file_type::directory) {
        SendDebugMessage("Racine de generation refusee (pas un dossier) : " + root);
        return 1;
    }
    return EmptyBelow(root);
}

void TResourceListGenerator::CompleteResourceList(TRessourceList& list) {
    list.RemoveDuplicates();
    list.LoadAll();
    list.AddDependencies();
    // The second pass is for the entries AddDependencies brought in, which the first pass could
    // not see: they may repeat listed ones or still need loading.
    list.RemoveDuplicates();
    list.LoadAll();
}

// The NameOf source wins over the database name, and both are cut after the last slash:
// "Units/Orc" gives "Orc". A backslash is not cut here; the result still has to pass the check in
// SaveNamed.
std::string TResourceListGenerator::NameOf(const TSuperXalObject* o) const {
    const auto& custom = ResourceGenerationSources().NameOf;
    std::string name = custom ? custom(o) : GetQDLName(o);
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool TResourceListGenerator::Save(TSuperXalObject* list, const std::string& relative) {
    const std::string path = FRoot + relative;
    // Emptying the root removes its subfolders too, so the target folder is made again before each
    // write.
    platform::CreateFolders(fs::path(path).parent_path().string());
    // A failed write is reported and answered as false. The generation ignores that answer, so one
    // bad file does not stop the others.
    const bool saved = TQDLDatabase_Save::SaveObjectWithAnySaver(path, list);
    if (!saved) SendDebugMessage("Liste de ressources non ecrite : " + path);
    return saved;
}

bool TResourceListGenerator::SaveNamed(TSuperXalObject* list, const std::string& dir, const std::string& prefix,
                                       const std::string& name) {
    // The name comes from data: it must stay one file inside its folder.
    if (!platform::IsPlainComponent(name) || !platform::IsPlainComponent(prefix + name + ".QDL")) {
        // Kept for Refused() and cleared only when GenerateResourceFiles starts, so names refused
        // through EnumerateType add up between runs.
        FRefused.push_back(name);
        SendDebugMessage("Nom refuse pour une liste de ressources : \"" + name + "\"");
        return false;
    }
    // For example "TypeWarrior", "Ressource" and "Orc" give "TypeWarrior/RessourceOrc.QDL".
    return Save(list, dir + "/" + prefix + name + ".QDL");
}

std::vector<TSuperXalObject*> TResourceListGenerator::EnumerateUnitType(TSuperXalObject* type) {
    TListGuard guard{NewOwningList()};
    EnumRessourcesIfAny(type, guard.List);
    CompleteResourceList(*guard.List);
    // The types are read after completion, so those that only came in as dependencies are found as
    // well. Without a UnitTypeOf source the answer is empty and the caller's closure ends after
    // its first round.
    std::vector<TSuperXalObject*> found;
    if (const auto& typeOf = ResourceGenerationSources().UnitTypeOf)
        for (int i = 0; i < guard.List->GetCount(); ++i)
            if (TXalRessource* r = guard.List->Ressource(i))
                if (TSuperXalObject* t = typeOf(*r)) found.push_back(t);
    SaveNamed(guard.List, "TypeWarrior", "Ressource", NameOf(type));
    return found;
}

// Puts a whole group into one list under a fixed name, which needs no check of its own. An empty
// group still gets its file.
void TResourceListGenerator::EnumerateGroup(const std::vector<TSuperXalObject*>& objects, const std::string& relative) {
    TListGuard guard{NewOwningList()};
    for (TSuperXalObject* o : objects) EnumRessourcesIfAny(o, guard.List);
    CompleteResourceList(*guard.List);
    Save(guard.List, relative);
}

void TResourceListGenerator::GenerateResourceFiles() {
    FRounds.clear();
    FRefused.clear();
    const TResourceGenerationSources& sources = ResourceGenerationSources();

    auto* visited = XalNew<TFillRessourceDico>(10000);
    // One visit filter spans all the passes below, so moving a pass can change which list receives
    // a shared resource.
    visited->Install();
    try {
        std::vector<TSuperXalObject*> current;
        for (TSuperXalObject* t : Objects(sources.WorldUnitTypes))
            if (t && !Contains(current, t)) current.push_back(t);

        // Entries that could not be deleted are only reported; the generation goes on over them.
        if (const int left = EmptyFolder(FRoot))
            SendDebugMessage("Generation : " + std::to_string(left) + " entree(s) non effacee(s) sous " + FRoot);

        // Rounds: the types each round references become the next round. Types met already
        // are dropped too, so references in a cycle end the closure.
        std::vector<TSuperXalObject*> all;
        while (!current.empty()) {
            FRounds.push_back(current);
            // The round is recorded before its types are enumerated, so a type that names itself
            // or a neighbour of the same round is not queued again. If A names B, and B names A
            // and C, the rounds are [A], [B], [C].
            all.insert(all.end(), current.begin(), current.end());
            // Collected apart from current, which is still being walked.
            std::vector<TSuperXalObject*> next;
            for (TSuperXalObject* t : current)
                for (TSuperXalObject* f : EnumerateUnitType(t))
                    if (!Contains(all, f) && !Contains(next, f)) next.push_back(f);
            current = std::move(next);
        }
        {
            auto* types = XalNew<TNewList>();
            for (TSuperXalObject* t : all) types->Add(t);
            // The types are borrowed, so the list is emptied before it is freed.
            struct TPlainGuard { TNewList* L; ~TPlainGuard() { L->Clear(); XalFree(L); } } g{types};
            Save(types, "TypeWarrior/RessourceMap.QDL");
        }

        // Terrain objects, one list each, then the list of them.
        const std::vector<TSuperXalObject*> terrain = Objects(sources.TerrainObjects);
        for (TSuperXalObject* o : terrain) {
            TListGuard guard{NewOwningList()};
            EnumRessourcesIfAny(o, guard.List);
            CompleteResourceList(*guard.List);
            SaveNamed(guard.List, "RessourceList_GameWorlds", "Ressource", NameOf(o));
        }
        {
            auto* objects = XalNew<TNewList>();
            for (TSuperXalObject* o : terrain) objects->Add(o);
            struct TPlainGuard { TNewList* L; ~TPlainGuard() { L->Clear(); XalFree(L); } } g{objects};
            Save(objects, "GameWorlds/RessourceMap.QDL");
        }

        EnumerateGroup(Objects(sources.InterfaceObjects), "Interface2D/RessourceInterface2D.QDL");
        EnumerateGroup(Objects(sources.EffectMapObjects), "EffetMap/RessourceEffetMap.QDL");

        // Every database object that can name its resources.
        std::vector<TSuperXalObject*> dbObjects;
        if (TQDLDatabase* db = TQDLDatabase::Global()) {
            // The list handed back is released here, while its objects stay with the database;
            // hence the copy of the pointers, then Clear, then XalFree.
            TNewList* listed = db->ListAllObjects();
            for (int i = 0; listed && i < listed->GetCount(); ++i) dbObjects.push_back(listed->GetItem(i));
            if (listed) {
                listed->Clear();
                XalFree(listed);
            }
        }
        // IsAllObjects() reads this flag, so it must fall on both ways out. It is already down
        // again when the list is saved.
        FAllObjects = true;
        TListGuard guard{NewOwningList()};
        try {
            // The cast gives null for a null entry too, so such entries are skipped.
            for (TSuperXalObject* o : dbObjects)
                if (dynamic_cast<IIXalRessourceEnumerable*>(o)) EnumRessourcesIfAny(o, guard.List);
            CompleteResourceList(*guard.List);
        } catch (...) {
            FAllObjects = false;
            throw;
        }
        FAllObjects = false;
        Save(guard.List, "QDLDatabase/AllObjects.QDL");
    } catch (...) {
        // The same two steps as at the normal end: the filter is uninstalled before its memory
        // goes, then the failure passes on to the caller.
        TFillRessourceDico::Uninstall();
        XalFree(visited);
        throw;
    }
    TFillRessourceDico::Uninstall();
    XalFree(visited);
}

// ---------------------------------------------------------------------------------------------
// The match's sources and the key

namespace {
// Every database object of class T, in the database's order.
template <class T> std::vector<TSuperXalObject*> DatabaseObjectsOf() {
    std::vector<TSuperXalObject*> out;
    TQDLDatabase* db = TQDLDatabase::Global();
    TNewList* listed = db ? db->ListAllObjects() : nullptr;
    // With no database, or no list from it, the loop does not run and the answer is empty.
    for (int i = 0; listed && i < listed->GetCount(); ++i)
        if (dynamic_cast<T*>(listed->GetItem(i))) out.push_back(listed->GetItem(i));
    if (listed) {
        listed->Clear();
        XalFree(listed);
    }
    return out;
}

// Gives one entry per living unit, repeats included: ten units of one type give ten entries, which
// GenerateResourceFiles reduces to one.
std::vector<TSuperXalObject*> WorldUnitTypes() {
    std::vector<TSuperXalObject*> out;
    const TUnitXalList* units = WorldContext().UnitList;
    for (const TXalListNode* n = units ? units->Head() : nullptr; n; n = n->GetNext()) {
        auto* unit = dynamic_cast<TunitBalise*>(static_cast<TSuperXalObject*>(n->GetData()));
        if (unit && !unit->IsDying() && unit->GetUnitType()) out.push_back(unit->GetUnitType());
    }
    return out;
}

std::vector<TSuperXalObject*> InterfaceObjects() {
    std::vector<TSuperXalObject*> out = DatabaseObjectsOf<TIFNewFrame>();
    if (TMinimapManager* minimap = TMinimapManager::GetGlobal()) out.push_back(minimap);
    return out;
}

// The scripts the map's loader read, not their running markers.
std::vector<TSuperXalObject*> EffectMapObjects() {
    std::vector<TSuperXalObject*> out;
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return out;
    // The callback captures nothing, so the vector reaches it through the data pointer.
    db->ForEachInNamespace(
        TLoadEffetMap::kNamespace, true,
        [](void* data, TSuperXalObject* o, const std::string& name) {
            if (o && !TLoadEffetMap::IsMainMarkerName(name)) static_cast<std::vector<TSuperXalObject*>*>(data)->push_back(o);
        },
        &out);
    return out;
}

void GenerateFromKey() {
    TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing* mode =
        TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing::Ensure();
    mode->GenerateResourceFiles();
    const TResourceListGenerator& generator = mode->Generator();
    size_t types = 0;
    // No type is in two rounds, so the sum counts distinct types: rounds of 3 and 2 are told as 5
    // in 2.
    for (const auto& round : generator.Rounds()) types += round.size();
    SendDebugMessage("Generation : " + std::to_string(types) + " unit type(s) in " +
                     std::to_string(generator.Rounds().size()) + " round(s), lists written under " + generator.Root());
}
}  // namespace

XAL_IMPLEMENT_CLASS(TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing)
XAL_MARK_INTERNAL(TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing)

TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing* TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing::Global() {
    // The base's slot may hold a mode of another class; the cast then answers null, as for an
    // empty slot.
    return dynamic_cast<TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing*>(
        TTypeWarriorModeGeneration_RessourcesEnumeration::Global());
}

TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing* TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing::Ensure() {
    if (auto* mode = Global()) return mode;
    // A plain mode object in the base's slot gives way to the game's.
    XalFree(TTypeWarriorModeGeneration_RessourcesEnumeration::Global());
    return XalNew<TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing>();
}

void TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing::GenerateResourceFiles() {
    FGenerator.GenerateResourceFiles();
}

// The referenced types that come back are dropped: this writes one list and follows no rounds.
void TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing::EnumerateType(TTypeWarrior* type) {
    if (type) FGenerator.EnumerateUnitType(type);
}

void InstallResourceGeneration() {
    TResourceGenerationSources& s = ResourceGenerationSources();
    s.WorldUnitTypes = &WorldUnitTypes;
    s.TerrainObjects = &DatabaseObjectsOf<TSuperGameWorld_NewDalle3DCarac>;
    s.InterfaceObjects = &InterfaceObjects;
    s.EffectMapObjects = &EffectMapObjects;
    // The cast is made on a pointer, so another kind of resource gives null instead of throwing.
    s.UnitTypeOf = [](const TXalRessource& r) -> TSuperXalObject* {
        auto* t = dynamic_cast<const TXalRessourceTypeWarrior*>(&r);
        return t ? t->TypeWarrior : nullptr;
    };
    KeyCommandHooks().GenerateResources = &GenerateFromKey;
}

// Global() finds only the game's own mode, so a plain mode in the base's slot is left alone. The
// sources are reset as a whole, including a NameOf set elsewhere.
void UninstallResourceGeneration() {
    if (auto* mode = TTypeWarriorModeGeneration_RessourcesEnumerationSkullRing::Global()) XalFree(mode);
    ResourceGenerationSources() = TResourceGenerationSources{};
    KeyCommandHooks().GenerateResources = nullptr;
}
