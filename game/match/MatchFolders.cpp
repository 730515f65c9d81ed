/*
 * Builds the folder paths of a map and of the player's choices, and keeps the name of the map to
 * play. Names are checked before they are used: CheckMatchChoices clears those that fail, and the
 * functions that build paths from choices only join strings, so they must be given its result. The
 * map's folder is expected to end with a backslash, since names are appended to it directly. The
 * map to play lives in the match object when there is one, else in a static string here.
 */
#include "game/match/MatchFolders.h"

#include "game/match/PartieKardun.h"

#include <cstdio>

#include "foundation/services/XalLogger.h"

#include "qdl/files/DirectoryManager.h"
#include "qdl/files/DirectoryManagerData.h"

bool IsSingleNameComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // Where char is signed, a byte above 0x7F is negative and would pass for a control
        // character; the cast keeps accented names valid.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

std::string MapFolder(const std::string& mapName) { return TPartieKardun::MapPathOf(mapName); }

namespace {
// Takes the folder with or without its final backslash, which is dropped before the lookup. With
// no directory manager the answer is false, so no map or choice is accepted then.
bool FolderExists(const std::string& folder) {
    TDirectoryManager* dm = DirectoryManager();
    if (!dm) return false;
    std::string name = folder;
    if (!name.empty() && name.back() == '\\') name.pop_back();
    return dm->DirectoryExists(name);
}

// Clears `name` unless it is one component naming `parent` + name.
void Check(std::string& name, const char* what, const std::string& parent, std::vector<std::string>* rejected) {
    if (name.empty()) return;
    // The name is tested first: one such as ".." or "a\b" never reaches the disk lookup.
    const bool ok = IsSingleNameComponent(name) && FolderExists(parent + name);
    if (ok) return;
    // The line quotes the name, so it is built before the name is cleared. `rejected` may be null
    // when the caller wants no report.
    if (rejected) rejected->push_back(std::string(what) + " \"" + name + "\" skipped: not a folder of " + parent);
    name.clear();
}
}  // namespace

bool IsInstalledMap(const std::string& mapName) {
    return IsSingleNameComponent(mapName) && FolderExists(MapFolder(mapName));
}

// The exact name is tried first, so an installed map whose own name begins with "Map" is found as
// it is. More than three characters are required, so "Map" alone is not cut down to nothing.
std::string InstalledMapName(const std::string& name) {
    if (IsInstalledMap(name)) return name;
    // The map's folder name given for the map's name ("MapDuel" for "Duel").
    if (name.size() > 3 && (name[0] == 'M' || name[0] == 'm') && (name[1] == 'A' || name[1] == 'a') &&
        (name[2] == 'P' || name[2] == 'p') && IsInstalledMap(name.substr(3)))
        return name.substr(3);
    return {};
}

TMatchChoices CheckMatchChoices(const std::string& mapFolder, const TMatchChoices& choices,
                                std::vector<std::string>* rejected) {
    TMatchChoices c = choices;
    const std::string starting = mapFolder + "Reseau\\StartingPoint\\";
    // The starting point must be settled before the ethnie, whose parent folder is built from it.
    Check(c.StartingPoint, "starting point", starting, rejected);
    // The ethnie lives below a starting point: without one, it cannot be checked or used.
    if (c.StartingPoint.empty() && !c.Ethnie.empty()) {
        if (rejected) rejected->push_back("ethnie \"" + c.Ethnie + "\" skipped: no starting point");
        c.Ethnie.clear();
    }
    // After a rejected starting point the ethnie is already empty and Check returns at once, so
    // the path with a missing part is not looked up. The objective has its own folder and is kept
    // or cleared independently.
    Check(c.Ethnie, "ethnie", starting + c.StartingPoint + "\\", rejected);
    Check(c.Objectif, "objective", mapFolder + "Reseau\\Objectif\\", rejected);
    return c;
}

// The path returned has no final backslash, unlike the map's folder.
std::string StartingPointObjectsFolder(const std::string& mapFolder, const TMatchChoices& c) {
    if (c.StartingPoint.empty() || c.Ethnie.empty()) return {};
    return mapFolder + "Reseau\\StartingPoint\\" + c.StartingPoint + "\\" + c.Ethnie + "\\Objets3D";
}

// From the objective alone to the most specific combination. On a host with starting point "A",
// ethnie "B" and objective "C" the names are C/HostOnly, C/ForAll, A/C, A/B and A/B/C; with only
// the objective set and no host, just C/ForAll. Whether these folders exist is not tested here.
std::vector<TEffetMapFolder> EffetMapFolders(const std::string& mapFolder, const TMatchChoices& c) {
    std::vector<TEffetMapFolder> r;
    const std::string objectif = mapFolder + "Reseau\\Objectif\\";
    const std::string starting = mapFolder + "Reseau\\StartingPoint\\";
    const std::string& sp = c.StartingPoint;
    const std::string& et = c.Ethnie;
    const std::string& ob = c.Objectif;
    if (c.NetworkHost && !ob.empty()) r.push_back({objectif + ob + "\\HostOnly\\EffetMap", ob + "/HostOnly"});
    if (!ob.empty()) r.push_back({objectif + ob + "\\ForAll\\EffetMap", ob + "/ForAll"});
    if (!sp.empty() && !ob.empty()) r.push_back({starting + sp + "\\" + ob + "\\EffetMap", sp + "/" + ob});
    if (!sp.empty() && !et.empty()) r.push_back({starting + sp + "\\" + et + "\\EffetMap", sp + "/" + et});
    if (!sp.empty() && !et.empty() && !ob.empty())
        r.push_back({starting + sp + "\\" + et + "\\" + ob + "\\EffetMap", sp + "/" + et + "/" + ob});
    return r;
}

namespace {
// A test that runs the map modules without the 3D module has no match object: the name is
// kept here then.
std::string& MapWithoutMatchObject() {
    static std::string map;
    return map;
}
}  // namespace

const std::string& MapToPlay() {
    if (const TPartieKardun* p = TPartieKardun::Global()) return p->GetMapAJouer();
    return MapWithoutMatchObject();
}

// The place is chosen at each call, here and in MapToPlay: a name set while there is no match
// object is not carried over to one created later.
void SetMapToPlay(const std::string& name) {
    if (TPartieKardun* p = TPartieKardun::Global()) p->SetMapAJouer(name);
    else MapWithoutMatchObject() = name;
}

std::string MapToPlayFolder() { return MapFolder(MapToPlay()); }

void ReportMissingMapFile(const std::string& file, const std::string& consequence) {
    // The match object remembers which files were reported. Without one nothing does, and each
    // call prints its line.
    if (TPartieKardun* p = TPartieKardun::Global(); p && !p->FirstReportOf(file)) return;
    const std::string line = "Map file " + file + " missing or unreadable: " + consequence;
    SendDebugMessage(line);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}
