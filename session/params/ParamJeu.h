#pragma once
// What every machine of a match must agree on: the maps with their objectives, modes and teams,
// the players of the current map with their camps and starting points, and the local player's
// synchronisation flags. The solo parameters list the maps on disk; the network parameters
// read each map's network description and keep the players of the session.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/SuperXalObject.h"

class TCamp;
class TunitBalise;

class TPlayerInfo : public TSuperXalObject {
    XAL_CLASS(TPlayerInfo, TSuperXalObject)
public:
    // The transport's player id (0 in solo).
    uint32_t PlayerID = 0;
    std::string PlayerName;
    std::string NomEthnieDev;
    std::string NomStartingPointDev;
    std::string NomObjectifDev;
    std::string NomModeDev;
    std::string NomTeamDev;
    int32_t TeamNumber = 0;
    // Not owned: camps stay registered in the database.
    TCamp* Camp = nullptr;
    bool CampUpdated = false;
    bool GameStateReceived = false;
    bool GameStateUpdated = false;
    bool GameStateOK = false;
    bool IsSynchronizedWithHost = false;
};

class TMapReseauInfo : public TSuperXalObject {
    XAL_CLASS(TMapReseauInfo, TSuperXalObject)
public:
    std::string TypeDeTerrain;
    std::string Description;
    std::string CarteBitmap;
    bool UseUTF7Encoding = false;
    int32_t NbPlayerMax = 0;
};

class TTeamInfo : public TSuperXalObject {
    XAL_CLASS(TTeamInfo, TSuperXalObject)
public:
    std::string NomTeamDev;
    int32_t NbPlayer = 0;
};

class TObjectifInfo : public TSuperXalObject {
    XAL_CLASS(TObjectifInfo, TSuperXalObject)
public:
    std::string NomObjectifDev;
};

class TModeInfo : public TSuperXalObject {
    XAL_CLASS(TModeInfo, TSuperXalObject)
public:
    TModeInfo();
    void ReleaseResources() override;
    std::string NomModeInfoDev;
    TNewList* TeamInfoList = nullptr;  // of TTeamInfo, owned
};

// A starting point of a map: its name and whether a player has it.
struct TStartingPoint {
    std::string Name;
    bool Taken = false;
};

// The players of a map. The local player's information ("System/PlayerInfo") is the
// database's: the list refers to it, and to anything the database files, and never frees it.
class TPlayerInfoList : public TNewList {
    XAL_CLASS(TPlayerInfoList, TNewList)
public:
    void ReleaseResources() override;
    // Removes the information and frees it unless the database files it.
    void RemoveInfo(TPlayerInfo* info);
};

class TCarteInfo : public TSuperXalObject {
    XAL_CLASS(TCarteInfo, TSuperXalObject)
public:
    TCarteInfo();
    void ReleaseResources() override;

    TPlayerInfo* FindPlayer(uint32_t id) const;
    void AddPlayer(TPlayerInfo* info);

    std::string NomCarteDev;
    std::vector<TStartingPoint> StartingPointList;
    TNewList* ObjectifList = nullptr;  // of TObjectifInfo, owned
    TNewList* ModeList = nullptr;      // of TModeInfo, owned
    TPlayerInfoList* PlayerInfoList = nullptr;
    TObjectifInfo* CurrentObjectifInfo = nullptr;  // one of ObjectifList
    TModeInfo* CurrentModeInfo = nullptr;          // one of ModeList
    int32_t PlayerMax = 0;
    TMapReseauInfo* MapReseauInfo = nullptr;  // owned
};

// The local player's and the computer's information, as the database files them.
TPlayerInfo* LocalPlayerInfo();
TPlayerInfo* ComputerPlayerInfo();
inline constexpr const char* kLocalPlayerInfoName = "System/PlayerInfo";
inline constexpr const char* kComputerInfoName = "System/ComputerInfo";

class TParamJeuSolo : public TSuperXalObjectSingleton {
    XAL_CLASS(TParamJeuSolo, TSuperXalObjectSingleton)
public:
    TParamJeuSolo();
    // Becomes the solo parameters (and InitPlayerInfo).
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TParamJeuSolo* Global();

    // The neutral camp, the local and computer information (made and filed when the data did
    // not), the player camp.
    void InitPlayerInfo();
    virtual void ScanMaps();
    void EnsureMapsScanned();
    // The first map of that name (any case) becomes current; an unknown name changes nothing.
    TCarteInfo* SelectMap(const std::string& name);
    // The text after the first `marker` in `text` (any case); empty when there is none.
    static std::string TextAfter(const std::string& text, const std::string& marker);

    // Lists the files matching a mask below the data folders (the directory manager's by default):
    // tests give their own.
    std::function<std::vector<std::string>(const std::string& mask)> ListFiles;

    // The local player's information: LocalInfo when set, else "System/PlayerInfo".
    TPlayerInfo* GetLocalInfo() const;
    TPlayerInfo* LocalInfo = nullptr;

    TNewList* GetCarteList() const { return FCartes; }
    TCarteInfo* GetCurrentCarte() const { return FCurrent; }
    TCamp* GetNeutralCamp() const { return FNeutral; }
    TCamp* GetPlayerCamp() const { return FPlayerCamp; }
    bool IsScanned() const { return FScanned; }

protected:
    std::vector<std::string> List(const std::string& mask) const;

    TNewList* FCartes = nullptr;  // of TCarteInfo, owned
    TCarteInfo* FCurrent = nullptr;
    bool FScanned = false;
    TCamp* FNeutral = nullptr;
    TCamp* FPlayerCamp = nullptr;
    // What these parameters filed in the database and free when they go.
    std::vector<TSuperXalObject*> FFiled;
    void File(const std::string& name, TSuperXalObject* o);
};

class TParamJeuReseau : public TParamJeuSolo {
    XAL_CLASS(TParamJeuReseau, TParamJeuSolo)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TParamJeuReseau* Global();

    void ScanMaps() override;
    void ScanObjectifs(TCarteInfo* carte, const std::string& folder);
    void ScanModes(TCarteInfo* carte, const std::string& folder);
    void ScanTeams(TModeInfo* mode, const std::string& folder);
    void SelectMode(const std::string& map, const std::string& mode);

    TPlayerInfo* AddPlayer(uint32_t id, const std::string& name);
    // Its shareable units go neutral, the others die; the camp stays (its dying units still
    // point at it) and the information goes. Unknown ids change nothing.
    void RemovePlayer(uint32_t id);
    void RenamePlayer(uint32_t id, const std::string& name);
    // Registers the camp ("Camp/Reseau/" + id), then rebuilds the alliances with it; answers
    // the camp the player has. The camp is now the parameters' (kept to the end of the game):
    // a second one for the same player is dropped and the first stays.
    TCamp* SetPlayerCamp(uint32_t id, TCamp* camp);
    // A free starting point of the current map drawn uniformly, now taken; empty when none is free.
    std::string TakeRandomStartingPoint();
    void KillCampUnits(TCamp* camp);
    void NeutraliseCampUnits(TCamp* camp);
    // Loads the file in a scratch namespace and drops it; the first object stays when `keep` is
    // given (now the caller's). With PrimeFile set, that does it instead.
    void PrimeDataFile(const std::string& file, TSuperXalObject** keep = nullptr);
    std::function<TSuperXalObject*(const std::string& file)> PrimeFile;

    // Whether a unit goes to the neutral camp when its player leaves (its type says; game/
    // fills it). Unset: none does.
    std::function<bool(TunitBalise*)> IsPartageable;
    // Gives a registered camp its companion (game/ fills it).
    std::function<void(TCamp*)> MakeCampCompanion;
    // Gives the local player's camp its fog-of-war handler (game/ fills it).
    std::function<void(TCamp*)> OnLocalCampSet;
    // The local player's id (the session's; 0 without one).
    std::function<uint32_t()> LocalPlayerId;

private:
    // The camp the local player information named before the network game (the solo one).
    TCamp* FSoloCamp = nullptr;
};
