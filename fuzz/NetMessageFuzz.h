#pragma once
// What a peer may send us, on arbitrary bytes: the transport's control messages through the
// peer transport's handling (as a player of the session), enumeration datagrams through the
// socket's hook, and batch payloads through a codec's peer reader into a message facet. Each is
// refused or taken, never a crash. The first byte picks the road and the sender; with its high
// bit set, the rest is a batch payload for the codec numbered by bits 1 and 2 (0: none).

#include <cstddef>
#include <cstdint>

#include "effects/EffectsClasses.h"
#include "platform/Dialog.h"
#include "qdl/db/QDLBinHelper.h"
#include "platform/net/NetPeerSession.h"
#include "session/net/DPControlMessages.h"
#include "session/net/DPPeer.h"
#include "session/SessionClasses.h"
#include "session/net/MessageFacet.h"
#include "session/net/NetworkClassAllowList.h"
#include "session/net/QDLDatabaseCodec.h"
#include "world/WorldClasses.h"

inline void RunNetPayloadFuzz(int codecId, const uint8_t* data, size_t size) {
    // The codecs live for the whole run; the allow-list is set again each time, as a test
    // run in the same process may have emptied it.
    static TQDLDatabaseCodec_Initialisation* codecs = [] {
        RegisterDataLanguageClasses();
        RegisterWorldClasses();
        RegisterEffectsClasses();
        RegisterSessionClasses();
        return XalNew<TQDLDatabaseCodec_Initialisation>();
    }();
    AllowInGameNetworkClasses();
    TQDLDatabaseCodec* codec = codecs->FindCodec(codecId);
    if (!codec) return;
    std::string reason;
    TSuperXalObject* batch = codec->DecodePeerPayload(data, size, reason);
    if (!batch) return;
    auto* facet = XalNew<TMessageFacetFillMessageList>();
    facet->ReceiveMessages(batch, 2);
    XalFree(facet);
}

inline void RunNetMessageFuzz(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const uint8_t road = data[0];
    ++data;
    --size;
    if (road & 0x80) {
        RunNetPayloadFuzz((road >> 1) & 3, data, size);
        return;
    }
    if (road & 1) {
        TNetPeerSession net(nullptr);
        net.Intercept(data, size, 0x0100007F, 2302);
        return;
    }
    TDPControlMessage c;
    std::string reason;
    DecodeDPControlMessage(data, size, c, reason);

    // Player 1 of a session hosted by player 2; the sender is one of 0..3.
    platform::TScopedDialogs quiet;
    TDPPeer* peer = XalNew<TDPPeer>(TNetGuid{});
    peer->SanitizeName("Hote");
    uint8_t changes = 0;
    TNetMessage m;
    m.Type = TNetMessageType::CreatePlayer;
    m.PlayerId = 1;
    peer->HandleMessage(m.Type, changes, m);
    m.PlayerId = 2;
    m.PlayerFlags = kNetPlayerHost;
    peer->HandleMessage(m.Type, changes, m);
    m.Type = TNetMessageType::Receive;
    m.PlayerId = (road >> 1) & 3;
    m.Data.assign(data, data + size);
    peer->HandleMessage(m.Type, changes, m);
    XalFree(peer);
}
