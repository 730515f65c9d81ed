/*
 * Keeps the player's statistics for maps and campaigns as objects in one database namespace,
 * loaded from the user's copy or from the defaults and written back as a whole.
 * LoadGameStatistique comes first: it returns the object already loaded or reads the file, and
 * falls back to the defaults when the copy holds no statistics object or carries another version.
 * After that, data changes the objects through notify events, and lookups find a map by its name
 * in the namespace. Unlocking changes memory only; it reaches the file when SaveGameStatistique
 * next runs, for instance through the Save event.
 */
#include "effects/stats/GameStatistique.h"

#include "app/settings/DataCfgReader.h"
#include "effects/EffectsContext.h"
#include "effects/rules/GameModeRules.h"
#include "foundation/containers/NewList.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"
#include "qdl/db/QDLDatabase.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMapStatistique)
void TMapStatistique::BindProperties(TPropertyBinder<TMapStatistique>& b) {
    b.prop("MapNbTime", &TMapStatistique::MapNbTime);
    b.prop("MapUnlocked", &TMapStatistique::MapUnlocked);
    b.prop("BestTimeEnSecondes", &TMapStatistique::BestTimeEnSecondes);
    b.prop("BestScore", &TMapStatistique::BestScore);
    b.prop("BestRank", &TMapStatistique::BestRank);
    b.prop("MapDone", &TMapStatistique::MapDone);
    b.prop("NameOfBestTime", &TMapStatistique::NameOfBestTime);
    b.prop("NameOfBestScore", &TMapStatistique::NameOfBestScore);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCampaignStatistique)
void TCampaignStatistique::BindProperties(TPropertyBinder<TCampaignStatistique>& b) {
    b.prop("Unlocked", &TCampaignStatistique::Unlocked);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TVargantStatistique)
void TVargantStatistique::BindProperties(TPropertyBinder<TVargantStatistique>& b) {
    b.prop("Ver", &TVargantStatistique::Ver);
    b.prop("CurrentPlayerName", &TVargantStatistique::CurrentPlayerName);
    // Marked as owned, so XalReleaseOwnedProperties in ReleaseResources takes care of this list
    // and of CampaignList.
    b.prop("MapList", &TVargantStatistique::MapList).owned().items(TXalItemOwnership::Owns);
    b.prop("CampaignList", &TVargantStatistique::CampaignList).owned().items(TXalItemOwnership::Owns);
    // The events are the object's own, made with it: data notifies them, never replaces them.
    b.readonly("Save", &TVargantStatistique::GetSave).stored(false);
    b.readonly("UnlockMapInSender", &TVargantStatistique::GetUnlockMapInSender).stored(false);
    b.readonly("UnlockAllMap", &TVargantStatistique::GetUnlockAllMap).stored(false);
    b.readonly("CurrentMap", &TVargantStatistique::GetCurrentMap).stored(false);
}

namespace {
void OnSaveStat(void*, TSuperXalObject*, int32_t) { SaveGameStatistique(); }
void OnUnlockMapInSender(void*, TSuperXalObject* sender, int32_t) {
    // The map to unlock is whichever object sent the notification; a sender of another type is
    // ignored.
    if (auto* m = dynamic_cast<TMapStatistique*>(sender)) m->MapUnlocked = true;
}
void OnUnlockAllMap(void* self, TSuperXalObject*, int32_t) { static_cast<TVargantStatistique*>(self)->UnlockAllMaps(); }

void ReportStat(const std::string& text) { SendDebugMessage("Statistiques : " + text); }
}  // namespace

void TVargantStatistique::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    FSave = XalNew<TXalNotifyEventObject_WithEvent>();
    FUnlockMapInSender = XalNew<TXalNotifyEventObject_WithEvent>();
    FUnlockAllMap = XalNew<TXalNotifyEventObject_WithEvent>();
    WireEvents();
}

// Runs at construction and again after loading, so it has to stay repeatable: it only sets
// handlers on events that already exist and creates nothing. Each handler receives this object as
// its first argument, which OnUnlockAllMap casts back.
void TVargantStatistique::WireEvents() {
    FSave->SetEvent({&OnSaveStat, this});
    FUnlockMapInSender->SetEvent({&OnUnlockMapInSender, this});
    FUnlockAllMap->SetEvent({&OnUnlockAllMap, this});
}

void TVargantStatistique::XalLoaded() {
    TSuperXalObject::XalLoaded();
    WireEvents();
}

void TVargantStatistique::ReleaseResources() {
    // The events are bound read-only and not marked as owned, so they are freed here by hand; the
    // lists go with the owned properties.
    XalFreeAndNil(FSave);
    XalFreeAndNil(FUnlockMapInSender);
    XalFreeAndNil(FUnlockAllMap);
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}

TMapStatistique* TVargantStatistique::GetCurrentMap() const {
    IIGameModeServices* game = EffectsImports().GameMode;
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!game || !db || !MapList) return nullptr;
    // Database names carry the namespace, so the map's own name is prefixed before comparing. The
    // first match in MapList wins; a map to play that has no entry gives null.
    const std::string wanted = std::string(kGameStatNamespace) + "/" + game->GetMapAJouer();
    for (int32_t i = 0; i < MapList->GetCount(); ++i) {
        auto* m = dynamic_cast<TMapStatistique*>(MapList->GetItem(i));
        if (m && XalSameTextAZ(db->GetObjectName(m), wanted)) return m;
    }
    return nullptr;
}

// Either list may be null, and entries of another type are skipped. Only the flags are set;
// scores, times and counts stay as they were.
void TVargantStatistique::UnlockAllMaps() {
    for (int32_t i = 0; MapList && i < MapList->GetCount(); ++i)
        if (auto* m = dynamic_cast<TMapStatistique*>(MapList->GetItem(i))) m->MapUnlocked = true;
    for (int32_t i = 0; CampaignList && i < CampaignList->GetCount(); ++i)
        if (auto* c = dynamic_cast<TCampaignStatistique*>(CampaignList->GetItem(i))) c->Unlocked = true;
}

namespace {
// The loaded objects stay registered in the namespace for the run; the list goes.
TVargantStatistique* LoadStatFile(bool forceDefault, bool& usedDefault) {
    TNewList* list = TDataGameStatReader::Global()->Load(kGameStatFile, usedDefault, kGameStatNamespace, forceDefault);
    XalFree(list);
    TQDLDatabase* db = TQDLDatabase::Global();
    // The result is looked up by its fixed name, not taken from the list just read. Null means
    // there is no database, no object of that name, or one of another class.
    return db ? dynamic_cast<TVargantStatistique*>(db->FindObject(kGameStatObject)) : nullptr;
}
}  // namespace

TVargantStatistique* LoadGameStatistique() {
    // Loaded once for the run: a start-up run again keeps them (and what changed since).
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (auto* loaded = dynamic_cast<TVargantStatistique*>(db->FindObject(kGameStatObject))) return loaded;
    bool usedDefault = false;
    TVargantStatistique* stat = LoadStatFile(false, usedDefault);
    // When the defaults were already used, loading them again would give the same result, so only
    // a user copy is replaced here.
    if (!stat && !usedDefault) {
        // A stored copy that loads but holds no statistics object is as good as damaged.
        ReportStat(std::string("pas d'objet ") + kGameStatObject + " dans la copie de l'utilisateur");
        // The old objects and their namespace must go before the reload, so that names looked up
        // afterwards lead to the new objects.
        TQDLDatabase::Global()->KillNamespace(kGameStatNamespace);
        TQDLDatabase::Global()->RemoveNamespace(kGameStatNamespace);
        stat = LoadStatFile(true, usedDefault);
    }
    if (stat && usedDefault) {
        // Defaults are stamped with the current version whatever their file says, so the check
        // below does not reject them. Saving at once gives the user a copy to load on the next
        // run.
        stat->Ver = TVargantStatistique::GetVersion();
        SaveGameStatistique();
    }
    // Any difference counts, newer or older. Nothing is carried over: the stored progress is
    // dropped and the defaults take its place.
    if (stat && stat->Ver != TVargantStatistique::GetVersion()) {
        ReportStat("version [" + stat->Ver + "] remplacee par les statistiques par defaut");
        TQDLDatabase::Global()->KillNamespace(kGameStatNamespace);
        TQDLDatabase::Global()->RemoveNamespace(kGameStatNamespace);
        stat = LoadStatFile(true, usedDefault);
        if (stat) {
            stat->Ver = TVargantStatistique::GetVersion();
            SaveGameStatistique();
        }
    }
    if (!stat) ReportStat(std::string("pas d'objet ") + kGameStatObject);
    return stat;
}

bool SaveGameStatistique() {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return false;
    // Everything in the namespace is written, not just the root object, so objects found by name
    // alone are saved too.
    TNewList* objects = db->ListNamespace(kGameStatNamespace, true);
    bool written = false;
    try {
        written = TDataGameStatReader::Global()->Write(kGameStatFile, objects);
    } catch (const std::exception& e) {
        // A failed write is reported and turned into a false result, so that event handlers and
        // loading carry on. The list is freed below in either case.
        ReportStat(std::string("non sauvees : ") + e.what());
    }
    XalFree(objects);
    return written;
}

TMapStatistique* FindMapStatistique(const std::string& mapName) {
    TQDLDatabase* db = TQDLDatabase::Global();
    // An empty name would leave just the namespace and a slash, which names no map, so it is
    // refused before the lookup.
    if (mapName.empty() || !db) return nullptr;
    // Looks in the database rather than in MapList, so it works without the statistics object at
    // hand. An unknown name, or an object of another type, gives null.
    return dynamic_cast<TMapStatistique*>(db->FindObject(std::string(kGameStatNamespace) + "/" + mapName));
}
