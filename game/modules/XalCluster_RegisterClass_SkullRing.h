#pragma once
// Class registration: every class that data may name, registered by name in fourteen groups
// before the first data file is read. A name whose class is not in the program yet stays
// pending until the issue that builds the class binds it (a row of the bound table).

#include <string>
#include <vector>

#include "app/modules/XalCluster.h"

class TXalCluster_RegisterClass_SkullRing : public TXalCluster {
    XAL_CLASS(TXalCluster_RegisterClass_SkullRing, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_RegisterClass_SkullRing* Global();
    void PreRun() override;
};

inline constexpr int kClassGroupCount = 14;
// The names of group `group` (1 to 14), in registration order; a few appear twice.
std::vector<std::string> ClassGroupNames(int group);
// Registers the fourteen groups in order through RegisterClassArray; answers how many of the
// registered names are bound to a class of the program.
int RegisterGameClasses();
// The classes of the game's own library that data may name, in registration order, and those
// that publish properties but that data never builds (for the registry self-test).
const std::vector<TXalClassRef>& GameClassList();
const std::vector<TXalClassRef>& GameInternalClassList();
// The distinct names not bound to a class yet, in first-seen order.
std::vector<std::string> PendingClassNames();
