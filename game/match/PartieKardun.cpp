/*
 * Keeps the match object reachable through a global pointer and through the database, and fills it
 * from the command line. CreatePartieKardun reuses the present object or makes one, then applies
 * the map and the seed. ReleaseResources undoes both registrations. The map's name and path change
 * together in SetMapAJouer, which is why the path is bound read-only.
 */
#include "game/match/PartieKardun.h"

#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManagerData.h"
#include "qdl/files/DMPath.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPartieKardun)
void TPartieKardun::BindProperties(TPropertyBinder<TPartieKardun>& b) {
    b.prop("MapAJouer", &TPartieKardun::GetMapAJouer, &TPartieKardun::SetMapAJouer);
    b.readonly("MapPath", &TPartieKardun::GetMapPath);
}

namespace {
TPartieKardun* gPartie = nullptr;
}  // namespace

void TPartieKardun::RegisterVarGlobal() {
    inherited::RegisterVarGlobal();
    gPartie = this;
    // An object already stored under the name keeps its place; this one is then reached through
    // the global pointer alone.
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (!db->FindObject(kDatabaseName)) db->AddObject(kDatabaseName, this);
}

void TPartieKardun::ReleaseResources() {
    // The database may hold another object under the name, or none, so this one is forgotten just
    // when it is registered.
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (db->IsRegistered(this)) db->ForgetObject(this);
    if (gPartie == this) gPartie = nullptr;
    inherited::ReleaseResources();
}

TPartieKardun* TPartieKardun::Global() { return gPartie; }

std::string TPartieKardun::MapPathOf(const std::string& mapName) {
    const TDirectoryManagerData* data = DirectoryManagerData();
    // Without directory data the fallback folder serves: "Duel" then gives "Data\Cartes\MapDuel\".
    const std::string maps = data && data->FCartes ? data->FCartes->GetShortPath() : std::string("Data\\Cartes\\");
    return maps + "Map" + mapName + "\\";
}

void TPartieKardun::SetMapAJouer(const std::string& name) {
    FMapAJouer = name;
    FMapPath = MapPathOf(name);
}

TPartieKardun* CreatePartieKardun() {
    TPartieKardun* p = TPartieKardun::Global();
    if (!p) p = XalNew<TPartieKardun>();
    if (TXalLigneCommande* cl = XalLigneCommande()) {
        std::string map;
        cl->GetValue("-map", map);
        // With -map absent or empty, a reused object keeps its map and path; without -seed it
        // keeps its seed.
        if (!map.empty()) p->SetMapAJouer(map);
        if (cl->IsDeclared("-seed")) p->Seed = uint32_t(cl->GetInt("-seed"));
    }
    SendDebugMessage("Match object " + std::string(TPartieKardun::kDatabaseName) + " : MapAJouer \"" +
                     p->GetMapAJouer() + "\"");
    return p;
}

void ReleasePartieKardun() { XalFree(TPartieKardun::Global()); }
