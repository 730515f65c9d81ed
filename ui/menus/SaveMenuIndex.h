#pragma once
// What the load and save menus ask of the save index, which lives above the interface. The
// index files itself in the database under kSaveMenuIndexName; a menu that finds none makes
// one through the class registry (kSaveMenuIndexClass).

#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TTarga;

inline constexpr const char* kSaveMenuIndexName = "System/SauvegardeManager_Vargant";
inline constexpr const char* kSaveMenuIndexClass = "TSauvegardeManager_Vargant";

// One save as a menu shows it.
struct TSaveMenuEntry {
    std::string Name;        // upper-cased
    std::string DateText;    // the date as the menus show it
    std::string TimeText;    // "hh:nn"
    std::string ScreenShot;  // data name of the picture; empty when none
};

class IISaveMenuIndex : public virtual IIXalUnknown {
public:
    virtual void RefreshSaveList() = 0;
    // Every save, newest first.
    virtual std::vector<TSaveMenuEntry> ListSavesNewestFirst() const = 0;
    virtual void DeleteSave(const std::string& name) = 0;
    virtual bool SaveGame(const std::string& name, const TTarga* screenShot) = 0;
    virtual void MountAllSaves() = 0;
    virtual void UnmountAllSaves() = 0;
};

// The database's index, made when absent; nil when neither is possible.
IISaveMenuIndex* FindSaveMenuIndex();
