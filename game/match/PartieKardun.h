#pragma once
// The match object: the map a solo match plays, registered as "GAMEWORLD/PartieKardun" so
// that saved games and the loading screens find it. The session layer will own it; until
// it exists, it lives here.

#include <cstdint>
#include <set>
#include <string>

#include "foundation/object/SuperXalObject.h"

class TPartieKardun : public TSuperXalObjectSingleton {
    XAL_CLASS(TPartieKardun, TSuperXalObjectSingleton)
public:
    static constexpr const char* kDatabaseName = "GAMEWORLD/PartieKardun";

    // Registers itself in the database (when there is one) and becomes the match object.
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // Nil before the 3D module made it and after its release.
    static TPartieKardun* Global();

    // The developer name of the map ("Duel" for the folder "MapDuel"); setting it sets MapPath.
    const std::string& GetMapAJouer() const { return FMapAJouer; }
    void SetMapAJouer(const std::string& name);
    // The maps folder + "Map" + MapAJouer + "\".
    const std::string& GetMapPath() const { return FMapPath; }
    // The same folder for any map name.
    static std::string MapPathOf(const std::string& mapName);

    // The seed of the simulation's random stream for the next match; 0 draws one from the clock.
    uint32_t Seed = 0;

    // True the first time a missing or unreadable file of the map is named (then false):
    // each is reported once.
    bool FirstReportOf(const std::string& file) { return FReported.insert(file).second; }

private:
    std::set<std::string> FReported;
    std::string FMapAJouer;
    std::string FMapPath;
};

// Makes the match object when there is none and gives it the map of "-map" and the seed of
// "-seed"; the 3D module's row.
TPartieKardun* CreatePartieKardun();
// Releases the match object.
void ReleasePartieKardun();
