/*
 * Turns a local date and time into two sortable numbers and back into text, and fills, compares
 * and frees the metadata of a saved game. FillFromGame stores what the two encoders return, the
 * formatters turn such numbers into text, and CompareSavesNewestFirst orders saves on the raw
 * numbers. The calendar helpers count days from 1970, so kSaveDateOrigin is subtracted when
 * encoding and added when formatting.
 */
#include "session/saves/SavedGameMetadata.h"

#include <cmath>
#include <cstdio>

#include "session/saves/VersionInfo.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSavedGameMetadata)
void TSavedGameMetadata::BindProperties(TPropertyBinder<TSavedGameMetadata>& b) {
    b.prop("SavedGameName", &TSavedGameMetadata::SavedGameName);
    b.prop("NomCarteDev", &TSavedGameMetadata::NomCarteDev);
    b.prop("DateSaved", &TSavedGameMetadata::DateSaved);
    b.prop("TimeSaved", &TSavedGameMetadata::TimeSaved);
    b.prop("ScreenShotFileName", &TSavedGameMetadata::ScreenShotFileName);
    b.prop("GameSavedVersionInfo", &TSavedGameMetadata::GameSavedVersionInfo).owned();
    b.prop("MatchTurn", &TSavedGameMetadata::MatchTurn).def(-1);
    b.prop("MatchSeconds", &TSavedGameMetadata::MatchSeconds);
    b.prop("RandomState", &TSavedGameMetadata::RandomState);
    b.prop("VisualRandomState", &TSavedGameMetadata::VisualRandomState);
    b.prop("ClockTurnNumber", &TSavedGameMetadata::ClockTurnNumber).def(-1);
    b.prop("ClockGameTime", &TSavedGameMetadata::ClockGameTime);
    b.prop("ClockNonPausableTime", &TSavedGameMetadata::ClockNonPausableTime);
}

XAL_IMPLEMENT_CLASS(TSavedGameAllInfo)

namespace {
// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t SaveDaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as the last months of the year before, so a leap day falls at the
    // year's end and shifts no later month.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Days since 1 March: March gives 0, April (153 * 1 + 2) / 5 = 31. For 1 March 2000, era is 5
    // and doe 0, so the result is 5 * 146097 - 719468 = 11017.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void SaveCivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365: the era's last day, 146096,
    // becomes 145999 and gives year 399, where a plain division would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

// 1899-12-30 counted from 1970-01-01.
constexpr int64_t kSaveDateOrigin = -25569;
}  // namespace

double EncodeSaveDate(const platform::TLocalDateTime& t) {
    return double(SaveDaysFromCivil(t.Year, t.Month, t.Day) - kSaveDateOrigin);
}

double EncodeSaveTime(const platform::TLocalDateTime& t) {
    const double ms = ((t.Hour * 60.0 + t.Minute) * 60.0 + t.Second) * 1000.0 + t.Millisecond;
    return ms / 86400000.0;
}

std::string FormatSaveDate(double date) {
    int y = 0, m = 0, d = 0;
    SaveCivilFromDays(int64_t(std::floor(date)) + kSaveDateOrigin, y, m, d);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

std::string FormatSaveTime(double time) {
    const double frac = time - std::floor(time);
    // The small addition keeps a product landing just under a whole minute from showing the minute
    // before. It is worth less than a millisecond, so 23:59:59.999 still reads 23:59.
    const int64_t minutes = int64_t(std::floor(frac * 1440.0 + 1e-6)) % 1440;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", int(minutes / 60), int(minutes % 60));
    return text;
}

void TSavedGameMetadata::ReleaseResources() {
    XalFreeAndNil(GameSavedVersionInfo);
    TSuperXalObject::ReleaseResources();
}

void TSavedGameMetadata::FillFromGame(const std::string& name, const std::string& map,
                                      const platform::TLocalDateTime& now, const TVersionInfo* version) {
    SavedGameName = name;
    NomCarteDev = map;
    DateSaved = EncodeSaveDate(now);
    TimeSaved = EncodeSaveTime(now);
    // The old copy is freed first, so filling again leaks nothing; a null version leaves the field
    // nil.
    XalFreeAndNil(GameSavedVersionInfo);
    if (version) GameSavedVersionInfo = version->CloneInfo();
}

int CompareSavesNewestFirst(const TSavedGameMetadata* a, const TSavedGameMetadata* b) {
    // Missing metadata counts as date and time 0, so it sorts after a save with a positive date.
    const double da = a ? a->DateSaved : 0, db = b ? b->DateSaved : 0;
    if (da != db) return da > db ? -1 : 1;
    const double ta = a ? a->TimeSaved : 0, tb = b ? b->TimeSaved : 0;
    if (ta != tb) return ta > tb ? -1 : 1;
    return 0;
}

void TSavedGameAllInfo::ReleaseResources() {
    XalFreeAndNil(SavedGameMetaData);
    TSuperXalObject::ReleaseResources();
}
