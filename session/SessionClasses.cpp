#include "session/SessionClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "session/net/MessageFacet.h"
#include "session/saves/SauvegardeManager.h"
#include "session/saves/SavedGameMetadata.h"

// The in-game envelope travels between machines: its class is numbered like the data's. The
// peers, sessions, codecs and data kinds are made by the code only (each marked where it is
// defined).
const std::vector<TXalClassRef>& SessionClassList() {
    static const std::vector<TXalClassRef> list = {
        TMessageEnveloppe::StaticClass(),
        // Saved games: the metadata file of each save, and the index, which the first load or
        // save menu makes by name when the game has not.
        TSavedGameMetadata::StaticClass(),
        TSauvegardeManager_Vargant::StaticClass(),
    };
    return list;
}

const std::vector<TXalClassRef>& SessionInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterSessionClasses() { RegisterClassArray(SessionClassList()); }
