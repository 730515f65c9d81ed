#pragma once
// The session data a host sends with its session: the objective, mode and map of its game and
// its number of players, so that the joiners' session list shows them and a joiner takes them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "session/launcher/LauncherForms.h"

class TSkullRingSessionData : public TSuperXalObject {
    XAL_CLASS(TSkullRingSessionData, TSuperXalObject)
public:
    // The object a host's session carries for what its launcher chose.
    static TSkullRingSessionData* CreateFrom(const TLauncherSessionData& data);

    std::string NomObjectifDev;
    std::string NomModeInfoDev;
    std::string NomCarteDev;
    int32_t PlayerMax = 0;
};

// What a found session's data says (the binary file form's payload holding one session data
// object); none with the reason when it is empty, malformed, or holds anything else.
std::optional<TLauncherSessionData> DecodeSessionData(const std::vector<uint8_t>& payload, std::string& reason);
