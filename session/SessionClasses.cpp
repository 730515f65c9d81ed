#include "session/SessionClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "session/launcher/SkullRingSessionData.h"
#include "session/net/MessageFacet.h"
#include "session/params/GameParamSynchro.h"
#include "session/params/ParamJeu.h"
#include "session/saves/SauvegardeManager.h"
#include "session/saves/SavedGameMetadata.h"
#include "session/reseau/XalCluster_Reseau.h"

// The in-game envelope travels between machines: its class is numbered like the data's. The
// peers, sessions, codecs and data kinds are made by the code only (each marked where it is
// defined).
const std::vector<TXalClassRef>& SessionClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l = {TMessageEnveloppe::StaticClass()};
        // The game parameters: the data's player and map descriptions, then the
        // synchronisation messages that travel between machines.
        for (TXalClassRef c : {TPlayerInfo::StaticClass(), TMapReseauInfo::StaticClass(), TObjectifInfo::StaticClass(),
                               TModeInfo::StaticClass(), TTeamInfo::StaticClass()})
            l.push_back(c);
        for (TXalClassRef c : GameParamSynchroMessageClasses()) l.push_back(c);
        // Saved games: the metadata file of each save, and the index, which the first load or
        // save menu makes by name when the game has not.
        l.push_back(TSavedGameMetadata::StaticClass());
        l.push_back(TSauvegardeManager_Vargant::StaticClass());
        // The data a host's session carries for the joiners' session list.
        l.push_back(TSkullRingSessionData::StaticClass());
        // The network engine's configuration file.
        l.push_back(TNetworkEngineConfiguration::StaticClass());
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& SessionInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterSessionClasses() { RegisterClassArray(SessionClassList()); }
