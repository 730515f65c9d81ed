#pragma once
// Machines of a network game in one process: each a session manager on a stand-in task layer,
// driven by draining its queue as the network task would, every wait bounded.

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

#include "platform/Dialog.h"
#include "session/net/GameNetApplication.h"
#include "session/net/GameNetApplicationManager.h"

inline constexpr const char* kSessionTestGuid = "{8F2C3A10-5B7E-4D21-9C3F-0A1B2C3D4E5F}";

class TSessionStandInLayer : public IITaskLayer {
public:
    void ScheduleIn(TTask*, int32_t turns) override { Turns.push_back(turns); }
    void ScheduleAt(TTask*, double) override {}
    void Unlink(TTask*) override {}
    std::vector<int32_t> Turns;
};

// Records what the manager offers it.
class TRecordingNetApplication : public TGameNetApplication {
    XAL_CLASS(TRecordingNetApplication, TGameNetApplication)
public:
    TRecordingNetApplication() = default;
    TRecordingNetApplication(TGameNetApplicationManager* m, uint32_t answer) : TGameNetApplication(m), Answer(answer) {}
    uint32_t HandlePeerMessage(TNetMessageType type, uint8_t changes, const TNetMessage& message) override {
        Seen.push_back(message);
        SeenTypes.push_back(type);
        Changes.push_back(changes);
        return Answer;
    }
    uint32_t Answer = 0;
    std::vector<TNetMessage> Seen;
    std::vector<TNetMessageType> SeenTypes;
    std::vector<uint8_t> Changes;
};

struct TNetMachine {
    TSessionStandInLayer Layer;
    TGameNetApplicationManager* M = XalNew<TGameNetApplicationManager>(&Layer, kSessionTestGuid, nullptr);
    ~TNetMachine() { XalFree(M); }
    TDPPeer* Peer() const { return M->GetPeer(); }
    uint32_t LocalId() const { return M->GetPeer()->GetLocalPlayer() ? M->GetPeer()->GetLocalPlayer()->PlayerId : 0; }
};

// Drains every machine until `done` holds; false after 5 seconds.
inline bool PumpUntil(std::initializer_list<TNetMachine*> machines, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        for (TNetMachine* m : machines) m->M->ProcessMessages();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// `seen`, when given, gets the names held when they differ.
inline bool NamesAre(TNetMachine& m, std::vector<std::string> names, std::string* seen = nullptr) {
    std::vector<std::string> have = m.M->GetPlayerNames();
    std::sort(have.begin(), have.end());
    std::sort(names.begin(), names.end());
    if (have != names && seen) {
        seen->clear();
        for (const auto& n : have) *seen += "[" + n + "]";
    }
    return have == names;
}
