#pragma once
// The network actions the launcher queues and the per-game network modules run: host or join a
// session, ask for a camp, a starting point and the game state, rebuild the map objects from
// it, create the player's camp unit. Each is a blocking step: it sends its question and drains
// the session's received messages until the answer came.
//
// No wait lasts for ever: kMaxWaitSteps steps of kWaitStepMs (30 s), or the host leaving,
// ends it; the action then fails with the reason and the caller goes back to the menus.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TGameNetApplicationManager;
class TGameParamSynchro;
class TParamJeuReseau;
class TPlayerInfo;
class TQDLDatabaseCodec;
class TSessionContentManager;

// What the actions work on: the session while it lives (Activate makes it) and what the game
// gives them.
struct TReseauActionContext {
    static constexpr int32_t kWaitStepMs = 100;
    static constexpr int32_t kMaxWaitSteps = 300;

    TGameNetApplicationManager* Manager = nullptr;
    TGameParamSynchro* Synchro = nullptr;
    TParamJeuReseau* Params = nullptr;
    TSessionContentManager* Content = nullptr;

    // Between two drains of a wait; nil: sleeps kWaitStepMs. Tests drive the other machines here.
    std::function<void()> Pause;
    // Where someone is at the program, in place of Pause: keeps the screen drawn and answering
    // for a step of kWaitStepMs while it says what is waited for; false when the player gave the
    // wait up. WaitDone follows every wait that called it (the window goes).
    std::function<bool(const std::string& what)> Waiting;
    std::function<void()> WaitDone;
    // The steps a wait may take before it gives up (kMaxWaitSteps).
    int32_t MaxWaitSteps = kMaxWaitSteps;
    // The map-object saver's RestoreList of the game state's records (they stay the caller's).
    std::function<void(const std::vector<TSuperXalObject*>& records)> RestoreRecords;
    // Hides every marker once the map objects are rebuilt.
    std::function<void()> HideMarkers;
    // Creates the local player's camp unit ("TypeWarrior/TypeWarriorUnitBaliseCamp" at the
    // origin on the world floor, no unit id); false when it could not.
    std::function<bool(TPlayerInfo* local)> CreateCampUnit;

    // Why the last action failed (empty after a success).
    std::string Failure;

    TPlayerInfo* LocalInfo() const;
    uint32_t LocalId() const;
    bool IsHost() const;
    // Drains until `done` holds: false with Failure set after MaxWaitSteps steps or when the
    // host left (a joiner that was connected is no longer).
    bool WaitUntil(const std::function<bool()>& done, const std::string& what);
    // The same, allowed `times` its usual bound.
    bool WaitLongerUntil(int32_t times, const std::function<bool()>& done, const std::string& what);
};

class TReseauAction : public TSuperXalObject {
    XAL_CLASS(TReseauAction, TSuperXalObject)
public:
    // False with the context's Failure set when the action could not be carried out.
    virtual bool Execute(TReseauActionContext& c) {
        (void)c;
        return true;
    }
};

class TCreateSessionAction : public TReseauAction {
    XAL_CLASS(TCreateSessionAction, TReseauAction)
public:
    void ReleaseResources() override;
    bool Execute(TReseauActionContext& c) override;

    std::string SessionName;
    bool PasswordRequired = false;
    std::string Password;
    uint32_t Port = 0;
    std::string PlayerName;
    uint32_t MaxPlayers = 0;
    // The session data the hosts found show (owned; nil: none).
    TSuperXalObject* SessionData = nullptr;
    // The codec of the session data (the non-optimised binary one when nil); not owned.
    TQDLDatabaseCodec* Codec = nullptr;
};

class TSelectSessionAction : public TReseauAction {
    XAL_CLASS(TSelectSessionAction, TReseauAction)
public:
    bool Execute(TReseauActionContext& c) override;
    int32_t SessionIndex = 0;
    std::string PlayerName;
};

class TAskStartingPointAction : public TReseauAction {
    XAL_CLASS(TAskStartingPointAction, TReseauAction)
public:
    bool Execute(TReseauActionContext& c) override;
};

class TAskGameStateAction : public TReseauAction {
    XAL_CLASS(TAskGameStateAction, TReseauAction)
public:
    bool Execute(TReseauActionContext& c) override;
};

class TUpdateWithGameStateAction : public TReseauAction {
    XAL_CLASS(TUpdateWithGameStateAction, TReseauAction)
public:
    bool Execute(TReseauActionContext& c) override;
};

class TAskCampAction : public TReseauAction {
    XAL_CLASS(TAskCampAction, TReseauAction)
public:
    bool Execute(TReseauActionContext& c) override;
};

class TCreatePlayerInfoUnitBaliseCampAction : public TReseauAction {
    XAL_CLASS(TCreatePlayerInfoUnitBaliseCampAction, TReseauAction)
public:
    bool Execute(TReseauActionContext& c) override;
};

// A host holds its start-up until `Joiners` other players have their camps, answering them
// meanwhile, kMaxWaitSteps twice at most; the game goes on without those that did not come.
class TWaitForJoinersAction : public TReseauAction {
    XAL_CLASS(TWaitForJoinersAction, TReseauAction)
public:
    bool Execute(TReseauActionContext& c) override;
    int32_t Joiners = 0;
};

// A queue of actions (owned, in queue order), run once.
class TReseauActionQueue {
public:
    TReseauActionQueue() = default;
    TReseauActionQueue(const TReseauActionQueue&) = delete;
    TReseauActionQueue& operator=(const TReseauActionQueue&) = delete;
    ~TReseauActionQueue() { Clear(); }

    // The queue owns the action from now on.
    void QueueAction(TReseauAction* action);
    // Runs every action in order; stops at the first that fails (false, the context says why).
    // The actions stay queued.
    bool Run(TReseauActionContext& c);
    void Clear();
    const std::vector<TReseauAction*>& Actions() const { return FActions; }

private:
    std::vector<TReseauAction*> FActions;
};

const std::vector<TXalClassRef>& ReseauActionClasses();
