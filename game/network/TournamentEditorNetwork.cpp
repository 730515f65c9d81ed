/*
 * Passes the tournament editor's network calls on to the session manager's server and client faces
 * and returns their result codes. Installing puts one shared adapter and a port reader into the
 * editor's imports, and the editor reaches the session through those two pointers. The adapter
 * keeps no state: each call looks the manager up again in the session context, and without one it
 * returns kNoSession, an empty name or false, or does nothing.
 */
#include "game/network/TournamentEditorNetwork.h"

#include "editor/form/TournamentEditor.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "session/SessionContext.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/SessionEffects.h"
#include "session/net/XalvorChat.h"
#include "session/reseau/XalCluster_Reseau.h"

namespace {

// Transport results are unsigned codes; the tab shows them as they come.
constexpr int32_t kNoSession = 1;

class TSessionNetwork : public IITournamentEditorNetwork {
public:
    int32_t Host(const std::string& session, const std::string& player, int32_t port) override {
        IIDPServer* server = Manager() ? Manager()->GetServerFace() : nullptr;
        if (!server) return kNoSession;
        // The cast keeps the code's bits, so one with the top bit set shows as negative:
        // 0x80000001 becomes -2147483647.
        return int32_t(server->Start(session, false, 0, nullptr, 0, player, uint32_t(port), ""));
    }
    int32_t StartClient(const std::string& host, int32_t port) override {
        IIDPClient* client = Manager() ? Manager()->GetClientFace() : nullptr;
        return client ? int32_t(client->Start(host, uint32_t(port))) : kNoSession;
    }
    // The sessions known when the enumeration returns; later answers reach the manager's list.
    int32_t EnumerateHosts(std::vector<std::vector<std::string>>& sessions) override {
        IIDPClient* client = Manager() ? Manager()->GetClientFace() : nullptr;
        if (!client) return kNoSession;
        const int32_t result = int32_t(client->EnumerateHosts());
        // Rows are appended after whatever the caller's list already holds, each with an empty
        // middle column.
        for (const TSessionInfo* s : Manager()->GetSessionInfos())
            if (s) sessions.push_back({s->SessionName, "", s->HostName});
        return result;
    }
    int32_t JoinGame(int32_t session, const std::string& player) override {
        IIDPClient* client = Manager() ? Manager()->GetClientFace() : nullptr;
        return client ? int32_t(client->JoinGame(session, player)) : kNoSession;
    }
    void SendChat(const std::string& text) override {
        TGameNetApplicationManager* m = Manager();
        // The leading :: is needed, since this method's own name hides the free function. The
        // check for emptiness must come before front().
        if (m && !m->GetApplications().empty()) ::SendChat(m->GetApplications().front(), text);
    }
    // The program plays in peer mode only.
    bool IsPeerMode() override { return Manager() != nullptr; }
    std::string LocalPlayerName() override {
        TPlayer* p = Manager() ? Manager()->GetLocalPlayer() : nullptr;
        return p ? p->Name : std::string();
    }
    void SendEffet(TSuperXalObject* effet) override {
        // A null effect, or one that is not a TEffetDescriptor, fails the cast and is dropped
        // silently.
        if (auto* e = dynamic_cast<TEffetDescriptor*>(effet)) SessionSendEffetToAll(e);
    }

private:
    static TGameNetApplicationManager* Manager() { return SessionContext().Manager; }
};

// Built on the first call and kept until the program exits, so the pointer given to the editor
// does not dangle meanwhile.
TSessionNetwork& SessionNetwork() {
    static TSessionNetwork network;
    return network;
}

// Gives 0 while there is no cluster or no configuration.
int32_t ConfiguredPort() {
    TXalCluster_ReseauBase* base = TXalCluster_ReseauBase::Global();
    TNetworkEngineConfiguration* config = base ? base->GetConfiguration() : nullptr;
    return config ? config->PortNumber : 0;
}

}  // namespace

void InstallTournamentEditorNetwork() {
    TEditorImports& c = EditorImports();
    c.Network = &SessionNetwork();
    c.NetworkPort = &ConfiguredPort;
}

void UninstallTournamentEditorNetwork() {
    TEditorImports& c = EditorImports();
    c.Network = nullptr;
    c.NetworkPort = nullptr;
}
