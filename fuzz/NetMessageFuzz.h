#pragma once
// What a peer may send us, on arbitrary bytes: the transport's control messages through the
// peer transport's handling (as a player of the session), and enumeration datagrams through the
// socket's hook. Each is refused or taken, never a crash. The first byte picks the road and the
// sender.

#include <cstddef>
#include <cstdint>

#include "platform/Dialog.h"
#include "platform/net/NetPeerSession.h"
#include "session/net/DPControlMessages.h"
#include "session/net/DPPeer.h"

inline void RunNetMessageFuzz(const uint8_t* data, size_t size) {
    if (size == 0) return;
    const uint8_t road = data[0];
    ++data;
    --size;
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
