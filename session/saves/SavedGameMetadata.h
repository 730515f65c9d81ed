#pragma once
// What the save index knows of one saved game: the metadata written beside its objects (the
// name the player gave, the map, when, the screenshot, the version that wrote it) and where
// the save lies.

#include <string>

#include "foundation/object/SuperXalObject.h"
#include "platform/Clock.h"

class TVersionInfo;

// Dates as day counts from 30 December 1899 (the date part whole, the time part the fraction
// of a day): they sort as numbers and keep the millisecond.
double EncodeSaveDate(const platform::TLocalDateTime& t);
double EncodeSaveTime(const platform::TLocalDateTime& t);
// "yyyy-mm-dd" of a date, "hh:nn" of a time.
std::string FormatSaveDate(double date);
std::string FormatSaveTime(double time);

class TSavedGameMetadata : public TSuperXalObject {
    XAL_CLASS(TSavedGameMetadata, TSuperXalObject)
public:
    void ReleaseResources() override;

    // The save's name, the map, now, and a copy of the global version information.
    void FillFromGame(const std::string& name, const std::string& map, const platform::TLocalDateTime& now,
                      const TVersionInfo* version);

    std::string SavedGameName;
    std::string NomCarteDev;
    double DateSaved = 0;
    double TimeSaved = 0;
    std::string ScreenShotFileName;
    TVersionInfo* GameSavedVersionInfo = nullptr;  // owned
    // Where the match stood: its turn (-1 in a save that did not say, which then counts from its
    // load), its clock in game seconds, and the two generators' states, so that the loaded match
    // draws what the saved one would have.
    int32_t MatchTurn = -1;
    double MatchSeconds = 0;
    int64_t RandomState = 0;
    int64_t VisualRandomState = 0;
    // The program's clocks at the save: its turn number (-1 in a save that did not say) and its
    // game and non-pausable seconds, which the timers of the saved objects count on.
    int32_t ClockTurnNumber = -1;
    double ClockGameTime = 0;
    double ClockNonPausableTime = 0;
    bool HasMatchState() const { return MatchTurn >= 0; }
    bool HasClocks() const { return ClockTurnNumber >= 0; }
};

// Newer first: the later date, then the later time; equal dates and times compare equal.
// Negative when `a` sorts first.
int CompareSavesNewestFirst(const TSavedGameMetadata* a, const TSavedGameMetadata* b);

// One entry of the index, in memory only.
class TSavedGameAllInfo : public TSuperXalObject {
    XAL_CLASS(TSavedGameAllInfo, TSuperXalObject)
public:
    static constexpr const char* kPlainSaveMarker = "<Debug Save en QDL>";

    void ReleaseResources() override;
    bool IsPlainSave() const { return ShortDataPackerSAVEFile == kPlainSaveMarker; }

    // "SaveQDL\NoCVS\" + the map's folder name.
    std::string ShortDirectoryName;
    // "Save\" + the pack's file name, or the plain-save marker.
    std::string ShortDataPackerSAVEFile;
    TSavedGameMetadata* SavedGameMetaData = nullptr;  // owned
};
