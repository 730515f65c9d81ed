#pragma once
// Unique names made from the user's name and the time of day, for objects that need a name for
// the time of a save.

#include <cstdint>
#include <ctime>
#include <string>

#include "foundation/object/SuperXalObject.h"

class TDevNameManager : public TSuperXalObjectSingleton {
    XAL_CLASS(TDevNameManager, TSuperXalObjectSingleton)
public:
    TDevNameManager() = default;
    ~TDevNameManager() override;
    void RegisterVarGlobal() override;
    // The program's manager, made on first use.
    static TDevNameManager* Global();

    // user "_" yyyy "a" mm "m" dd "j" "_" hh "h" mm "b" ss "s" "_" counter (6 digits); the counter
    // counts the names made within the same second.
    std::string NewUniqueName();
    // The same for a given time and user (tests).
    std::string NewUniqueNameAt(const std::tm& when, const std::string& user);
    // Takes back the last name given, so the next name reuses its counter.
    void GiveBackName(const std::string& name);

private:
    int32_t FCounter = -1;
    std::tm FLastTime{};
    bool FHasLast = false;
    std::string FLastName;
};
