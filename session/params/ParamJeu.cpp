/*
 * Holds the set-up of solo and network games: the maps found on disk, their objectives, modes and
 * teams, the player information and the camps. RegisterVarGlobal publishes the parameters and
 * makes the neutral camp and player information that the data lacks; a scan then fills FCartes,
 * and FCurrent selects one of its maps. In a network game, players are added to the current map
 * and SetPlayerCamp files each one's camp under his id. Objects made here and filed in the
 * database are remembered in FFiled and freed newest first on release, while those that came from
 * the data are left alone.
 */
#include "session/params/ParamJeu.h"

#include <algorithm>
#include <cctype>

#include "platform/Random.h"
#include "foundation/containers/XalList.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/loading/LoaderFiles.h"
#include "session/SessionContext.h"
#include "world/WorldContext.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPlayerInfo)
void TPlayerInfo::BindProperties(TPropertyBinder<TPlayerInfo>& b) {
    using C = TPlayerInfo;
    b.prop("PlayerID", &C::PlayerID);
    b.prop("PlayerName", &C::PlayerName);
    b.prop("NomEthnieDev", &C::NomEthnieDev);
    b.prop("NomStartingPointDev", &C::NomStartingPointDev);
    b.prop("NomObjectifDev", &C::NomObjectifDev);
    b.prop("NomModeDev", &C::NomModeDev);
    b.prop("NomTeamDev", &C::NomTeamDev);
    b.prop("TeamNumber", &C::TeamNumber);
    // Bound without ownership: the information only points to the camp, which is freed by whoever
    // filed it.
    b.prop("Camp", &C::Camp);
    b.prop("CampUpdated", &C::CampUpdated);
    b.prop("GameStateReceived", &C::GameStateReceived);
    b.prop("GameStateUpdated", &C::GameStateUpdated);
    b.prop("GameStateOK", &C::GameStateOK);
    b.prop("IsSynchronizedWithHost", &C::IsSynchronizedWithHost);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMapReseauInfo)
void TMapReseauInfo::BindProperties(TPropertyBinder<TMapReseauInfo>& b) {
    using C = TMapReseauInfo;
    b.prop("TypeDeTerrain", &C::TypeDeTerrain);
    b.prop("Description", &C::Description);
    b.prop("CarteBitmap", &C::CarteBitmap);
    b.prop("UseUTF7Encoding", &C::UseUTF7Encoding);
    b.prop("NbPlayerMax", &C::NbPlayerMax);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTeamInfo)
void TTeamInfo::BindProperties(TPropertyBinder<TTeamInfo>& b) {
    b.prop("NomTeamDev", &TTeamInfo::NomTeamDev);
    b.prop("NbPlayer", &TTeamInfo::NbPlayer);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TObjectifInfo)
void TObjectifInfo::BindProperties(TPropertyBinder<TObjectifInfo>& b) {
    b.prop("NomObjectifDev", &TObjectifInfo::NomObjectifDev);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TModeInfo)
void TModeInfo::BindProperties(TPropertyBinder<TModeInfo>& b) {
    b.prop("NomModeInfoDev", &TModeInfo::NomModeInfoDev);
    b.prop("TeamInfoList", &TModeInfo::TeamInfoList).owned().items(TXalItemOwnership::Owns);
}

XAL_IMPLEMENT_CLASS(TPlayerInfoList)
XAL_MARK_INTERNAL(TPlayerInfoList)
XAL_IMPLEMENT_CLASS(TCarteInfo)
XAL_MARK_INTERNAL(TCarteInfo)
XAL_IMPLEMENT_CLASS(TParamJeuSolo)
XAL_MARK_INTERNAL(TParamJeuSolo)
XAL_IMPLEMENT_CLASS(TParamJeuReseau)
XAL_MARK_INTERNAL(TParamJeuReseau)

namespace {
// Frees the items, then the list, and sets the caller's pointer to null, so that a second call
// does nothing. The list is emptied before it is freed so that it holds no dead pointers.
void FreeOwnedItems(TNewList*& list) {
    if (!list) return;
    for (int i = 0; i < list->GetCount(); ++i) XalFree(static_cast<TSuperXalObject*>(list->GetItem(i)));
    list->Clear();
    XalFreeAndNil(list);
}

// The lambda takes unsigned char because tolower is undefined for negative values, which accented
// letters can give as plain char. The length does not change, which TextAfter relies on.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// The folder part of a path (up to its last separator, excluded).
std::string FolderOf(const std::string& path) {
    // Both kinds of separator count: Capture\Objectif.qdl gives Capture, and a bare file name
    // gives an empty string.
    const size_t i = path.find_last_of("\\/");
    return i == std::string::npos ? std::string() : path.substr(0, i);
}

std::string Backslashed(std::string s) {
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

TModeInfo::TModeInfo() { TeamInfoList = XalNew<TNewList>(); }

void TModeInfo::ReleaseResources() {
    FreeOwnedItems(TeamInfoList);
    inherited::ReleaseResources();
}

namespace {
// Tells the lists below which information they may free: a filed one can also be reached by name,
// and belongs to the database's side.
bool FiledInDatabase(const TSuperXalObject* o) {
    TQDLDatabase* db = TQDLDatabase::Global();
    return db && db->IsRegistered(o);
}
}  // namespace

// The local player's information can stand in the lists of several maps. It is filed, so each list
// merely lets go of it, while information made by AddPlayer for other players is freed here.
void TPlayerInfoList::ReleaseResources() {
    for (int i = 0; i < GetCount(); ++i) {
        auto* info = static_cast<TPlayerInfo*>(GetItem(i));
        if (!FiledInDatabase(info)) XalFree(info);
    }
    Clear();
    inherited::ReleaseResources();
}

// Information that is not in this list is left untouched. Otherwise it leaves the list, and is
// freed unless it is filed, so the caller must not use the pointer afterwards.
void TPlayerInfoList::RemoveInfo(TPlayerInfo* info) {
    const int i = IndexOf(info);
    if (i < 0) return;
    Delete(i);
    if (!FiledInDatabase(info)) XalFree(info);
}

TCarteInfo::TCarteInfo() {
    ObjectifList = XalNew<TNewList>();
    ModeList = XalNew<TNewList>();
    PlayerInfoList = XalNew<TPlayerInfoList>();
}

void TCarteInfo::ReleaseResources() {
    FreeOwnedItems(ObjectifList);
    FreeOwnedItems(ModeList);
    XalFreeAndNil(PlayerInfoList);
    XalFreeAndNil(MapReseauInfo);
    // The current objective and mode pointed into the lists freed above.
    CurrentObjectifInfo = nullptr;
    CurrentModeInfo = nullptr;
    inherited::ReleaseResources();
}

TPlayerInfo* TCarteInfo::FindPlayer(uint32_t id) const {
    for (int i = 0; i < PlayerInfoList->GetCount(); ++i) {
        auto* info = static_cast<TPlayerInfo*>(PlayerInfoList->GetItem(i));
        if (info->PlayerID == id) return info;
    }
    return nullptr;
}

// Null and information already in the list are ignored, so adding a player twice leaves one entry.
void TCarteInfo::AddPlayer(TPlayerInfo* info) {
    if (info && PlayerInfoList->IndexOf(info) < 0) PlayerInfoList->Add(info);
}

// Answers null without a database, when nothing is filed under the name, or when the object there
// is of another class.
TPlayerInfo* LocalPlayerInfo() {
    TQDLDatabase* db = TQDLDatabase::Global();
    return db ? dynamic_cast<TPlayerInfo*>(db->FindObject(kLocalPlayerInfoName)) : nullptr;
}

TPlayerInfo* ComputerPlayerInfo() {
    TQDLDatabase* db = TQDLDatabase::Global();
    return db ? dynamic_cast<TPlayerInfo*>(db->FindObject(kComputerInfoName)) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// TParamJeuSolo

TParamJeuSolo::TParamJeuSolo() { FCartes = XalNew<TNewList>(); }

// The parameters are published before InitPlayerInfo runs, so they can already be reached while
// the camps and information are being made.
void TParamJeuSolo::RegisterVarGlobal() {
    inherited::RegisterVarGlobal();
    SessionContext().ParamJeuSolo = this;
    InitPlayerInfo();
}

void TParamJeuSolo::ReleaseResources() {
    FCurrent = nullptr;
    // The maps have to go before the filed objects: their player lists ask the database whether an
    // entry is filed, and must neither read nor free information that has already been destroyed.
    FreeOwnedItems(FCartes);
    TQDLDatabase* db = TQDLDatabase::Global();
    TPlayerInfo* local = GetLocalInfo();
    // Compared while the information still names its camp, so that the world does not keep a
    // pointer to a camp about to be freed.
    if (local && local->Camp && WorldContext().LocalCamp == local->Camp) WorldContext().LocalCamp = nullptr;
    // The information may be the data's, which outlives these parameters: it must not keep a
    // camp they free.
    if (local && std::find(FFiled.begin(), FFiled.end(), local->Camp) != FFiled.end()) local->Camp = nullptr;
    // Newest first: the camps before the player information that names them.
    for (auto it = FFiled.rbegin(); it != FFiled.rend(); ++it) {
        // The pointer is dropped first, so that the information does not go down still naming a
        // camp that may already be freed.
        if (auto* info = dynamic_cast<TPlayerInfo*>(*it)) info->Camp = nullptr;
        // The database forgets the object before it is freed, or its name would lead to dead
        // memory.
        if (db && db->IsRegistered(*it)) db->ForgetObject(*it);
        XalFree(*it);
    }
    FFiled.clear();
    if (SessionContext().ParamJeuSolo == this) SessionContext().ParamJeuSolo = nullptr;
    inherited::ReleaseResources();
}

TParamJeuSolo* TParamJeuSolo::Global() { return SessionContext().ParamJeuSolo; }

// Gives the object a name in the database and marks it for release with these parameters. Without
// a database it is still remembered, and so still freed.
void TParamJeuSolo::File(const std::string& name, TSuperXalObject* o) {
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(name, o, 1);
    FFiled.push_back(o);
}

void TParamJeuSolo::InitPlayerInfo() {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    FNeutral = dynamic_cast<TCamp*>(db->FindObject("Camp/CampNeutre"));
    // A neutral camp that the data already filed is used as it is and stays out of FFiled, so
    // these parameters do not free it.
    if (!FNeutral) {
        FNeutral = TCamp::CreateNamed<TCampNeutre>("CampNeutre", 0xFF808080u);
        FNeutral->CreateQuadTrees(1, 20, 10, 20, 1);
        File("Camp/CampNeutre", FNeutral);
    }
    // Only missing information is made; what the data supplies keeps its values and outlives the
    // parameters.
    for (const char* name : {kLocalPlayerInfoName, kComputerInfoName})
        if (!db->FindObject(name)) File(name, XalNew<TPlayerInfo>());
    TPlayerInfo* local = GetLocalInfo();
    FPlayerCamp = local ? local->Camp : nullptr;
}

// An information set explicitly in LocalInfo takes precedence over the one filed in the database.
TPlayerInfo* TParamJeuSolo::GetLocalInfo() const { return LocalInfo ? LocalInfo : LocalPlayerInfo(); }

// ListFiles, when set, replaces the search by the loader, so the scans can run on a list supplied
// by the caller.
std::vector<std::string> TParamJeuSolo::List(const std::string& mask) const {
    if (ListFiles) return ListFiles(mask);
    std::vector<std::string> names;
    LoaderFindFiles(mask, true, names);
    return names;
}

// Finds the marker whatever its case or slashes and returns the rest in its own case, with
// backslashes: data/cartes/MapIsland/Map.qdl after Data\Cartes\Map gives Island\Map.qdl. The
// position found in the lowered copy fits the text because neither conversion changes the length.
// Without the marker the answer is empty.
std::string TParamJeuSolo::TextAfter(const std::string& text, const std::string& marker) {
    const size_t i = Lower(Backslashed(text)).find(Lower(Backslashed(marker)));
    return i == std::string::npos ? std::string() : Backslashed(text).substr(i + marker.size());
}

void TParamJeuSolo::ScanMaps() {
    // It points at one of the maps about to be freed.
    FCurrent = nullptr;
    for (int i = 0; i < FCartes->GetCount(); ++i) XalFree(static_cast<TSuperXalObject*>(FCartes->GetItem(i)));
    FCartes->Clear();
    for (const std::string& file : List("Data\\Cartes\\Map*\\Map.qdl")) {
        if (Lower(file).find("cvs") != std::string::npos) continue;
        std::string name = TextAfter(file, "Data\\Cartes\\Map");
        // From Island\Map.qdl the ending is found at 6, which leaves Island. A position of 0 would
        // mean a map without a name, and is skipped.
        const size_t end = Lower(name).rfind("\\map.qdl");
        if (end == std::string::npos || end == 0) continue;
        auto* carte = XalNew<TCarteInfo>();
        carte->NomCarteDev = name.substr(0, end);
        FCartes->Add(carte);
        // The first map found becomes the current one until SelectMap chooses another.
        if (!FCurrent) FCurrent = carte;
    }
    FScanned = true;
}

void TParamJeuSolo::EnsureMapsScanned() {
    if (!FScanned) ScanMaps();
}

// The comparison ignores case. An unknown name changes nothing, and the answer is then the map
// that was current before, so a caller who needs to know must compare the names.
TCarteInfo* TParamJeuSolo::SelectMap(const std::string& name) {
    for (int i = 0; i < FCartes->GetCount(); ++i) {
        auto* carte = static_cast<TCarteInfo*>(FCartes->GetItem(i));
        if (SameName(carte->NomCarteDev, name)) {
            FCurrent = carte;
            break;
        }
    }
    return FCurrent;
}

// ---------------------------------------------------------------------------------------------
// TParamJeuReseau

void TParamJeuReseau::RegisterVarGlobal() {
    // The solo parameters stay the solo ones.
    TSuperXalObjectSingleton::RegisterVarGlobal();
    // The session gives each player his camp: the solo one the data names must not stand for
    // it (peers asking would get it); it comes back when the network game ends.
    TPlayerInfo* local = GetLocalInfo();
    // This has to happen before InitPlayerInfo, which copies the local information's camp into
    // FPlayerCamp.
    if (local) {
        FSoloCamp = local->Camp;
        local->Camp = nullptr;
    }
    InitPlayerInfo();
    SessionContext().ParamJeuReseau = this;
}

void TParamJeuReseau::ReleaseResources() {
    if (SessionContext().ParamJeuReseau == this) SessionContext().ParamJeuReseau = nullptr;
    // Only the data's information outlives these parameters; the one they made goes with them.
    TPlayerInfo* local = GetLocalInfo();
    // The pointer is only compared here, before the inherited release frees the filed objects; it
    // would be dead by the time the camp is put back.
    if (std::find(FFiled.begin(), FFiled.end(), local) != FFiled.end()) local = nullptr;
    inherited::ReleaseResources();
    // The inherited release clears the camp if it was one of the filed ones. A camp that is still
    // set came from elsewhere and is not overwritten.
    if (local && !local->Camp) local->Camp = FSoloCamp;
    FSoloCamp = nullptr;
}

TParamJeuReseau* TParamJeuReseau::Global() { return SessionContext().ParamJeuReseau; }

// Loads a data file under scratch names and then removes them. With keep, the first object is
// handed to the caller, who must free it or give it an owner.
void TParamJeuReseau::PrimeDataFile(const std::string& file, TSuperXalObject** keep) {
    static constexpr const char* kScratch = "_bidon_Paramjeureseau_";
    if (PrimeFile) {
        TSuperXalObject* first = PrimeFile(file);
        if (keep)
            *keep = first;
        else
            XalFree(first);
        return;
    }
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    TQDLDatabase* db = TQDLDatabase::Global();
    // This return leaves keep untouched, so the caller has to set its pointer to null beforehand,
    // as ScanMaps does.
    if (!loader || !db) return;
    loader->LoadFileInNamespace(kScratch, file);
    if (keep) {
        *keep = nullptr;
        if (TNewList* objects = db->ListNamespace(kScratch, false)) {
            if (objects->GetCount() > 0) {
                auto* first = static_cast<TSuperXalObject*>(objects->GetItem(0));
                // Taken out of the scratch names, so that removing them leaves it alive.
                db->ForgetObject(first);
                *keep = first;
            }
            // Emptied first, as the objects in it are not the list's to free.
            objects->Clear();
            XalFree(objects);
        }
    }
    db->KillNamespace(kScratch);
}

void TParamJeuReseau::ScanMaps() {
    FCurrent = nullptr;
    for (int i = 0; i < FCartes->GetCount(); ++i) XalFree(static_cast<TSuperXalObject*>(FCartes->GetItem(i)));
    FCartes->Clear();
    for (const std::string& file : List("Data\\Cartes\\*Reseau.qdl")) {
        const std::string f = Backslashed(file);
        const size_t end = Lower(f).rfind("\\reseau\\reseau.qdl");
        if (end == std::string::npos) continue;
        const std::string folder = f.substr(0, end);
        const std::string name = TextAfter(folder, "Data\\Cartes\\Map");
        if (name.empty()) continue;
        auto* carte = XalNew<TCarteInfo>();
        carte->NomCarteDev = name;
        TSuperXalObject* first = nullptr;
        PrimeDataFile(file, &first);
        // The map takes over the object only if it is of the expected class; otherwise the object
        // is freed and the map is listed all the same, without its details.
        if (auto* info = dynamic_cast<TMapReseauInfo*>(first)) {
            carte->MapReseauInfo = info;
            carte->PlayerMax = info->NbPlayerMax;
        } else {
            XalFree(first);
        }
        FCartes->Add(carte);
        if (!FCurrent) FCurrent = carte;
        ScanObjectifs(carte, folder);
        ScanModes(carte, folder);
    }
    FScanned = true;
}

void TParamJeuReseau::ScanObjectifs(TCarteInfo* carte, const std::string& folder) {
    for (const std::string& file : List(folder + "\\Reseau\\Objectif\\*Objectif.qdl")) {
        // Reseau\Objectif\Capture\Objectif.qdl gives Capture. A file lying directly in the
        // Objectif folder gives an empty name and is skipped.
        const std::string name = FolderOf(TextAfter(file, "Reseau\\Objectif\\"));
        if (name.empty()) continue;
        PrimeDataFile(file);
        auto* o = XalNew<TObjectifInfo>();
        o->NomObjectifDev = name;
        carte->ObjectifList->Add(o);
        if (!carte->CurrentObjectifInfo) carte->CurrentObjectifInfo = o;
    }
}

void TParamJeuReseau::ScanModes(TCarteInfo* carte, const std::string& folder) {
    for (const std::string& file : List(folder + "\\Reseau\\Mode\\*Mode.qdl")) {
        const std::string name = FolderOf(TextAfter(file, "Reseau\\Mode\\"));
        // A mode is one folder deep: a name with a backslash in it, such as Duel\Red, comes from a
        // file further down and is not a mode of its own.
        if (name.empty() || name.find('\\') != std::string::npos) continue;
        PrimeDataFile(file);
        auto* m = XalNew<TModeInfo>();
        m->NomModeInfoDev = name;
        carte->ModeList->Add(m);
        if (!carte->CurrentModeInfo) carte->CurrentModeInfo = m;
        ScanTeams(m, folder + "\\Reseau\\Mode\\" + name);
    }
}

void TParamJeuReseau::ScanTeams(TModeInfo* mode, const std::string& folder) {
    for (const std::string& file : List(folder + "\\*EffetMap.qdl")) {
        const std::string f = Backslashed(file);
        const size_t end = Lower(f).rfind("\\effetmap\\effetmap.qdl");
        if (end == std::string::npos) continue;
        // With the folder ending in Mode\Duel, the file Mode\Duel\Red\EffetMap\EffetMap.qdl gives
        // the team Red. An EffetMap folder directly under the mode leaves nothing after the
        // marker, and is skipped.
        const std::string name = TextAfter(f.substr(0, end), folder + "\\");
        if (name.empty()) continue;
        PrimeDataFile(file);
        auto* t = XalNew<TTeamInfo>();
        t->NomTeamDev = name;
        mode->TeamInfoList->Add(t);
    }
}

// Sets the mode of the named map without making that map current. An unknown map or mode leaves
// the earlier choice in place.
void TParamJeuReseau::SelectMode(const std::string& map, const std::string& mode) {
    for (int i = 0; i < FCartes->GetCount(); ++i) {
        auto* carte = static_cast<TCarteInfo*>(FCartes->GetItem(i));
        if (!SameName(carte->NomCarteDev, map)) continue;
        for (int j = 0; j < carte->ModeList->GetCount(); ++j) {
            auto* m = static_cast<TModeInfo*>(carte->ModeList->GetItem(j));
            if (SameName(m->NomModeInfoDev, mode)) {
                carte->CurrentModeInfo = m;
                return;
            }
        }
        return;
    }
}

// Adds the player to the current map, or brings his name up to date if he is already there;
// without a current map it answers null.
TPlayerInfo* TParamJeuReseau::AddPlayer(uint32_t id, const std::string& name) {
    if (!FCurrent) return nullptr;
    TPlayerInfo* info = FCurrent->FindPlayer(id);
    if (!info) {
        TPlayerInfo* local = GetLocalInfo();
        const uint32_t localId = LocalPlayerId ? LocalPlayerId() : 0;
        // The local player gets the information that is already filed, not a second one, so that
        // code looking it up by name sees the same object as the map's list.
        info = (local && id == localId) ? local : XalNew<TPlayerInfo>();
    }
    info->PlayerID = id;
    info->PlayerName = name;
    // A camp that came from its owner before the news of him (messages of two peers cross) was
    // filed under his id: it is his.
    if (!info->Camp)
        if (TQDLDatabase* db = TQDLDatabase::Global())
            info->Camp = dynamic_cast<TCamp*>(db->FindObject("Camp/Reseau/" + std::to_string(id)));
    FCurrent->AddPlayer(info);
    return info;
}

// Goes through all the maps, since a player may have been added while another one was current.
void TParamJeuReseau::RenamePlayer(uint32_t id, const std::string& name) {
    for (int i = 0; i < FCartes->GetCount(); ++i)
        if (TPlayerInfo* info = static_cast<TCarteInfo*>(FCartes->GetItem(i))->FindPlayer(id)) info->PlayerName = name;
}

void TParamJeuReseau::RemovePlayer(uint32_t id) {
    if (!FCurrent) return;
    TPlayerInfo* info = FCurrent->FindPlayer(id);
    if (!info) return;
    if (TCamp* camp = info->Camp) {
        // The order matters: units moved to the neutral camp here no longer match the camp when
        // KillCampUnits compares, and so survive their player.
        NeutraliseCampUnits(camp);
        KillCampUnits(camp);
    }
    FCurrent->PlayerInfoList->RemoveInfo(info);
}

// Takes the camp over and answers the one now in force, which need not be the one passed in: if
// another camp is already filed for this id, the new one is freed. Callers must go on with the
// returned pointer.
TCamp* TParamJeuReseau::SetPlayerCamp(uint32_t id, TCamp* camp) {
    if (!camp) return nullptr;
    const std::string name = "Camp/Reseau/" + std::to_string(id);
    TQDLDatabase* db = TQDLDatabase::Global();
    TPlayerInfo* info = FCurrent ? FCurrent->FindPlayer(id) : nullptr;
    const uint32_t localId = LocalPlayerId ? LocalPlayerId() : 0;
    TPlayerInfo* local = GetLocalInfo();
    // The local player can be given his camp before AddPlayer has put him in the current map.
    if (!info && local && id == localId) info = local;
    const bool isLocal = info && info == local;
    bool fresh = true;
    if (auto* old = db ? dynamic_cast<TCamp*>(db->FindObject(name)) : nullptr; old && old != camp) {
        // Units may already be in the first: it stays.
        XalFree(camp);
        camp = old;
        fresh = false;
    } else if (!old) {
        // Registered first, so that the alliances rebuilt below count it. A camp read from a
        // peer carries the sender's number: it takes its place in this machine's list instead.
        const int at = WorldContext().CampList ? WorldContext().CampList->IndexOf(camp) : -1;
        if (at < 0)
            camp->XalLoaded();
        else
            camp->SetNumero(at);
        // Filing makes the camp findable by the player's id, even for a player not yet known here,
        // and has it freed with these parameters.
        File(name, camp);
        if (MakeCampCompanion) MakeCampCompanion(camp);
    }
    TCamp::RebuildFriendTable();
    if (isLocal) {
        camp->CreateQuadTrees(5, 20, 10, 20, 5);
        // The hook runs before the information and the world are switched over, so it still finds
        // the previous camp in both.
        if (OnLocalCampSet) OnLocalCampSet(camp);
        info->Camp = camp;
        info->CampUpdated = true;
        WorldContext().LocalCamp = camp;
    } else {
        // A camp that was kept from an earlier call is left with the trees it has.
        if (fresh) camp->CreateQuadTrees(1, 20, 10, 20, 1);
        if (info) info->Camp = camp;
    }
    return camp;
}

// Draws among the points not yet taken and marks the one drawn, so that the next call cannot give
// it again. With three points and one taken, the draw is between two. An empty answer means no
// current map or no point left.
std::string TParamJeuReseau::TakeRandomStartingPoint() {
    if (!FCurrent) return {};
    std::vector<TStartingPoint*> free;
    for (TStartingPoint& p : FCurrent->StartingPointList)
        if (!p.Taken) free.push_back(&p);
    if (free.empty()) return {};
    TStartingPoint* p = free[size_t(XalRandom(int32_t(free.size())))];
    p->Taken = true;
    return p->Name;
}

namespace {
// Calls f on each unit of the camp in the global unit list; it does nothing without a list or a
// camp. The camp is compared just before each call, so units that f has moved or that changed camp
// on the way are judged by their present camp.
template <class F> void ForEachCampUnit(TCamp* camp, F&& f) {
    TUnitXalList* list = GetUnitXalList();
    if (!list || !camp) return;
    // A bookmark: a death may take other units with it.
    TXalListBookMark* mark = list->CreateBookmark();
    mark->First();
    while (!mark->IsDone()) {
        auto* u = static_cast<TunitBalise*>(mark->GetCurrentData());
        if (u && u->GetCamp() == camp) f(u);
        mark->Next();
    }
    XalFree(mark);
}
}  // namespace

// Units already dying are passed over, so that a death under way is not started a second time.
void TParamJeuReseau::KillCampUnits(TCamp* camp) {
    ForEachCampUnit(camp, [](TunitBalise* u) {
        if (!u->IsDying()) u->Kill();
    });
}

void TParamJeuReseau::NeutraliseCampUnits(TCamp* camp) {
    // Without the IsPartageable test or a neutral camp no unit changes sides, and RemovePlayer
    // then kills all the camp's units that are not already dying.
    if (!IsPartageable || !FNeutral) return;
    ForEachCampUnit(camp, [this](TunitBalise* u) {
        if (IsPartageable(u)) u->SetCamp(FNeutral);
    });
}
