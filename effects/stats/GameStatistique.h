#pragma once
// The player's statistics: which maps are unlocked and done, the best time and score on each,
// which campaigns are unlocked. They are the QDL objects of the namespace "GAMESTAT", kept in the
// user's statistics pack ("dataGameStat.dat", entry "Config\GameStat.qdl") with the file of the
// data tree as their default, and written back whenever data notifies the Save event.

#include <string>

#include "foundation/object/SuperXalObject.h"

class TNewList;
class TXalNotifyEventObject_WithEvent;

class TMapStatistique : public TSuperXalObject {
    XAL_CLASS(TMapStatistique, TSuperXalObject)
public:
    int32_t MapNbTime = 0;
    bool MapUnlocked = false;
    float BestTimeEnSecondes = 0;
    float BestScore = 0;
    int32_t BestRank = 0;
    bool MapDone = false;
    std::string NameOfBestTime;
    std::string NameOfBestScore;
};

class TCampaignStatistique : public TSuperXalObject {
    XAL_CLASS(TCampaignStatistique, TSuperXalObject)
public:
    bool Unlocked = false;
};

class TVargantStatistique : public TSuperXalObject {
    XAL_CLASS(TVargantStatistique, TSuperXalObject)
public:
    void AfterConstruction() override;
    // Wires the three events (Save, UnlockMapInSender, UnlockAllMap).
    void XalLoaded() override;
    void ReleaseResources() override;

    static std::string GetVersion() { return "0.6"; }
    // The statistic of the map being played; nil when it has none.
    TMapStatistique* GetCurrentMap() const;
    void UnlockAllMaps();

    TXalNotifyEventObject_WithEvent* GetSave() const { return FSave; }
    TXalNotifyEventObject_WithEvent* GetUnlockMapInSender() const { return FUnlockMapInSender; }
    TXalNotifyEventObject_WithEvent* GetUnlockAllMap() const { return FUnlockAllMap; }

    std::string Ver;
    std::string CurrentPlayerName;
    TNewList* MapList = nullptr;       // owned, with its items
    TNewList* CampaignList = nullptr;  // owned, with its items

private:
    void WireEvents();
    TXalNotifyEventObject_WithEvent* FSave = nullptr;
    TXalNotifyEventObject_WithEvent* FUnlockMapInSender = nullptr;
    TXalNotifyEventObject_WithEvent* FUnlockAllMap = nullptr;
};

inline constexpr const char* kGameStatNamespace = "GAMESTAT";
inline constexpr const char* kGameStatFile = "GameStat.qdl";
inline constexpr const char* kGameStatObject = "GAMESTAT/GameStatistique";

// Loads the statistics into the database (stored copy, else the default, stamped and saved);
// an outdated stored copy is replaced by the default. Statistics already in the database are
// kept as they are. Answers the statistics object, nil when not even the default loads
// (reported).
TVargantStatistique* LoadGameStatistique();
// Writes every object of the namespace as the pack's entry; a failure is reported to the debug
// output and the game goes on with the statistics in memory. False when nothing was written.
bool SaveGameStatistique();
// "GAMESTAT/" + the map's name; nil for an empty name or a map without statistics.
TMapStatistique* FindMapStatistique(const std::string& mapName);
