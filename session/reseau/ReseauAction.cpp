/*
 * Carries out the network start-up of a match as a queue of blocking actions. A typical action
 * checks the context pointers it needs, sends its question or opens the session, then stays in
 * WaitUntil, which keeps handling received messages until the player entries or the current map
 * show the answer. The actions share one TReseauActionContext, whose Failure carries the reason
 * when one returns false and so ends the run. Queue order matters: the session and its local id
 * come before the questions, the game state before the rebuild, and the camps before the camp
 * unit.
 */
#include "session/reseau/ReseauAction.h"

#include <chrono>
#include <thread>

#include "session/launcher/SkullRingSessionData.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/QDLDatabaseCodec.h"
#include "session/params/GameParamSynchro.h"
#include "session/params/ParamJeu.h"
#include "session/params/SessionContentManager.h"
#include "world/units/Camp.h"

XAL_IMPLEMENT_CLASS(TReseauAction)
XAL_MARK_INTERNAL(TReseauAction)
XAL_IMPLEMENT_CLASS(TCreateSessionAction)
XAL_MARK_INTERNAL(TCreateSessionAction)
XAL_IMPLEMENT_CLASS(TSelectSessionAction)
XAL_MARK_INTERNAL(TSelectSessionAction)
XAL_IMPLEMENT_CLASS(TAskStartingPointAction)
XAL_MARK_INTERNAL(TAskStartingPointAction)
XAL_IMPLEMENT_CLASS(TAskGameStateAction)
XAL_MARK_INTERNAL(TAskGameStateAction)
XAL_IMPLEMENT_CLASS(TUpdateWithGameStateAction)
XAL_MARK_INTERNAL(TUpdateWithGameStateAction)
XAL_IMPLEMENT_CLASS(TAskCampAction)
XAL_MARK_INTERNAL(TAskCampAction)
XAL_IMPLEMENT_CLASS(TCreatePlayerInfoUnitBaliseCampAction)
XAL_MARK_INTERNAL(TCreatePlayerInfoUnitBaliseCampAction)
XAL_IMPLEMENT_CLASS(TWaitForJoinersAction)
XAL_MARK_INTERNAL(TWaitForJoinersAction)

const std::vector<TXalClassRef>& ReseauActionClasses() {
    // Built once, on the first call; callers get a reference to the same list every time.
    static const std::vector<TXalClassRef> list = {
        TReseauAction::StaticClass(),         TCreateSessionAction::StaticClass(),
        TSelectSessionAction::StaticClass(),  TAskStartingPointAction::StaticClass(),
        TAskGameStateAction::StaticClass(),   TUpdateWithGameStateAction::StaticClass(),
        TAskCampAction::StaticClass(),        TCreatePlayerInfoUnitBaliseCampAction::StaticClass(),
        TWaitForJoinersAction::StaticClass()};
    return list;
}

TPlayerInfo* TReseauActionContext::LocalInfo() const { return Params ? Params->GetLocalInfo() : nullptr; }

// 0 stands for no session or no local player yet, which is what the join waits on.
uint32_t TReseauActionContext::LocalId() const {
    TPlayer* p = Manager ? Manager->GetLocalPlayer() : nullptr;
    return p ? p->PlayerId : 0;
}

bool TReseauActionContext::IsHost() const { return Manager && Manager->IsHost(); }

// The condition is tested before anything else, so a wait that is already satisfied returns
// without a pause or a drain. It is tested again after the last drain: with 300 steps there are
// 300 pauses and up to 301 tests.
bool TReseauActionContext::WaitUntil(const std::function<bool()>& done, const std::string& what) {
    if (!Manager) {
        Failure = what + ": no session";
        return false;
    }
    bool connected = false;
    bool shown = false;
    // Calls WaitDone on every way out of the loop, but only if Waiting was called at least once.
    // It holds references, so it sees the final value of shown, and being declared after shown it
    // is destroyed first.
    struct TDone {
        const std::function<void()>& Fn;
        const bool& Shown;
        ~TDone() {
            if (Shown && Fn) Fn();
        }
    } closing{WaitDone, shown};
    for (int32_t step = 0;; ++step) {
        if (done()) return true;
        TDPPeer* peer = Manager->GetPeer();
        // The host has nobody to lose, so only a joiner is checked. A peer not connected yet is no
        // failure: the wait ends here only when a connection seen on an earlier step is gone.
        if (!IsHost() && peer) {
            // A joiner that had its host and lost it waits for nothing any more.
            if (peer->IsConnected())
                connected = true;
            else if (connected) {
                Failure = what + ": the host left";
                return false;
            }
        }
        if (step >= MaxWaitSteps) {
            Failure = what + ": no answer after " + std::to_string(MaxWaitSteps) + " steps of " +
                      std::to_string(kWaitStepMs) + " ms";
            return false;
        }
        // Waiting takes precedence over Pause, and both replace the plain sleep. Each is expected
        // to take about one step's time, since the bound counts steps and not elapsed time.
        if (Waiting) {
            shown = true;
            if (!Waiting(what)) {
                Failure = what + ": given up by the player";
                return false;
            }
        } else if (Pause)
            Pause();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
        // The handlers run from here change the state that done reads, so without this drain the
        // wait could not see an answer.
        Manager->ProcessMessages();
    }
}

// Raises the shared bound for one wait and puts it back afterwards, so later actions keep theirs.
// With the default 300 steps and times 2, the wait gets 600 steps of 100 ms, about 60 s, and a
// timeout message quotes the 600.
bool TReseauActionContext::WaitLongerUntil(int32_t times, const std::function<bool()>& done, const std::string& what) {
    const int32_t bound = MaxWaitSteps;
    MaxWaitSteps = bound * times;
    const bool came = WaitUntil(done, what);
    MaxWaitSteps = bound;
    return came;
}

void TCreateSessionAction::ReleaseResources() {
    if (SessionData) XalFree(SessionData);
    SessionData = nullptr;
    inherited::ReleaseResources();
}

bool TCreateSessionAction::Execute(TReseauActionContext& c) {
    if (!c.Manager || !c.Manager->GetServerFace()) {
        c.Failure = "hosting \"" + SessionName + "\": no session manager";
        return false;
    }
    // Hosted already (when the player created it): the session stands.
    if (c.Manager->IsStarted() && c.Manager->IsHost()) {
        if (TPlayerInfo* local = c.LocalInfo()) local->IsSynchronizedWithHost = true;
        return true;
    }
    // Stays empty when there is no session data; the start call then gets size 0 and a null
    // pointer.
    std::vector<uint8_t> data;
    if (SessionData) {
        // An explicit codec wins; otherwise the registered one is looked up by its id. A failed
        // lookup and a failed encoding both stop the hosting before any session is started.
        TQDLDatabaseCodec* codec = Codec ? Codec : FindCodec(TQDLDatabaseCodec_QDLBin_NonOptim().GetCodecId());
        std::string why;
        if (!codec || !codec->Encode({SessionData}, data, why)) {
            c.Failure = "hosting \"" + SessionName + "\": the session data does not encode" +
                        (why.empty() ? std::string() : ": " + why);
            return false;
        }
    }
    // As many people as the map has players may play from behind one address (a router).
    if (auto* d = dynamic_cast<TSkullRingSessionData*>(SessionData); d && d->PlayerMax > 0 && c.Manager->GetPeer())
        c.Manager->GetPeer()->SetPlayersPerAddress(uint32_t(d->PlayerMax));
    const uint32_t r = c.Manager->GetServerFace()->Start(SessionName, PasswordRequired, uint32_t(data.size()),
                                                         data.empty() ? nullptr : data.data(), MaxPlayers,
                                                         PlayerName, Port, Password);
    if (!NetSucceeded(r)) {
        c.Failure = "hosting \"" + SessionName + "\" on port " + std::to_string(Port) + " failed (" +
                    std::to_string(r) + ")";
        return false;
    }
    // Messages already received are handled before the local player's entry is looked up below.
    c.Manager->ProcessMessages();
    // The host is the reference the joiners catch up with: its own messages and theirs run at once.
    if (TPlayerInfo* local = c.LocalInfo()) local->IsSynchronizedWithHost = true;
    return true;
}

bool TSelectSessionAction::Execute(TReseauActionContext& c) {
    if (!c.Manager || !c.Manager->GetClientFace()) {
        c.Failure = "joining: no session manager";
        return false;
    }
    // Success here only means the request was accepted. The player has joined once the local id is
    // no longer 0, hence the wait that follows.
    const uint32_t r = c.Manager->GetClientFace()->JoinGame(SessionIndex, PlayerName);
    if (!NetSucceeded(r)) {
        c.Failure = "joining session " + std::to_string(SessionIndex) + " failed (" + std::to_string(r) + ")";
        return false;
    }
    return c.WaitUntil([&] { return c.LocalId() != 0; }, "joining session " + std::to_string(SessionIndex));
}

bool TAskStartingPointAction::Execute(TReseauActionContext& c) {
    TPlayerInfo* local = c.LocalInfo();
    if (!local || !c.Params || !c.Synchro) {
        c.Failure = "starting point: no network parameters";
        return false;
    }
    // The host draws its own without a message.
    if (c.IsHost()) {
        local->NomStartingPointDev = c.Params->TakeRandomStartingPoint();
        return true;
    }
    // The reply arrives as a message and shows up as a name in the local entry. A name already
    // there ends the wait at once, although the question has still been sent.
    c.Synchro->SendAskStartingPoint(c.LocalId());
    return c.WaitUntil([&] { return !local->NomStartingPointDev.empty(); }, "starting point");
}

bool TAskGameStateAction::Execute(TReseauActionContext& c) {
    TPlayerInfo* local = c.LocalInfo();
    if (!local || !c.Synchro) {
        c.Failure = "game state: no network parameters";
        return false;
    }
    c.Synchro->SendAskGameState(c.LocalId());
    // A host still loading its map answers once its objects stand: the wait allows for that.
    return c.WaitLongerUntil(2, [&] { return local->GameStateReceived; }, "game state");
}

bool TUpdateWithGameStateAction::Execute(TReseauActionContext& c) {
    TPlayerInfo* local = c.LocalInfo();
    if (!local || !c.Content) {
        c.Failure = "rebuilding the map objects: no network parameters";
        return false;
    }
    // Taking the records makes this action their owner. RestoreRecords only borrows them, so they
    // are freed here whether or not that hook is set, and the hook must not keep the pointers.
    std::vector<TSuperXalObject*> records = c.Content->TakeReceivedRecords();
    if (c.RestoreRecords) c.RestoreRecords(records);
    for (TSuperXalObject* r : records) XalFree(r);
    if (c.HideMarkers) c.HideMarkers();
    // Set last, so the player counts as caught up only once the map objects have been rebuilt.
    local->IsSynchronizedWithHost = true;
    return true;
}

bool TAskCampAction::Execute(TReseauActionContext& c) {
    TPlayerInfo* local = c.LocalInfo();
    if (!local || !c.Params || !c.Synchro) {
        c.Failure = "camps: no network parameters";
        return false;
    }
    // The wanted team goes along with the question, so TeamNumber has to be set before this action
    // runs.
    c.Synchro->SendAskCamp(c.LocalId(), local->TeamNumber);
    // Whether every player of the map has his camp; the ids of those without, in `missing`.
    auto everyPlayerHasACamp = [&](std::string* missing) {
        TCarteInfo* carte = c.Params->GetCurrentCarte();
        // No current map or no player list counts as not ready, so the wait goes on. A list
        // without players counts as complete.
        if (!carte || !carte->PlayerInfoList) return false;
        bool all = true;
        for (int i = 0; i < carte->PlayerInfoList->GetCount(); ++i)
            if (auto* p = dynamic_cast<TPlayerInfo*>(carte->PlayerInfoList->GetItem(i)); p && !p->Camp) {
                all = false;
                // The repeated test needs only a yes or no and stops at the first gap. With a
                // string to fill it goes through the whole list, so players 2 and 5 without camps
                // give "2, 5".
                if (!missing) break;
                *missing += (missing->empty() ? "" : ", ") + std::to_string(p->PlayerID);
            }
        return all;
    };
    if (!c.WaitUntil([&] { return everyPlayerHasACamp(nullptr); }, "the players' camps")) {
        std::string missing;
        // Runs the test once more just to name the players in the failure text. The list stays
        // empty when there is no map to look at, and the text is then left as it was.
        everyPlayerHasACamp(&missing);
        if (!missing.empty()) c.Failure += " (none yet for player " + missing + ")";
        return false;
    }
    // A second wait with its own full bound: every player having a camp does not yet mean that the
    // local one has been updated.
    return c.WaitUntil([&] { return local->CampUpdated; }, "the own camp");
}

bool TCreatePlayerInfoUnitBaliseCampAction::Execute(TReseauActionContext& c) {
    TPlayerInfo* local = c.LocalInfo();
    if (!local || !local->Camp) {
        c.Failure = "the camp unit: the local player has no camp";
        return false;
    }
    // The hook is optional; without it the action succeeds and no unit is made.
    if (c.CreateCampUnit && !c.CreateCampUnit(local)) {
        c.Failure = "the camp unit of \"" + local->Camp->Nom + "\" could not be made";
        return false;
    }
    return true;
}

bool TWaitForJoinersAction::Execute(TReseauActionContext& c) {
    if (Joiners <= 0) return true;
    // Counts the players other than the local one that have a camp. A missing map counts as zero
    // joiners, so the wait continues until one is there.
    auto joinersWithCamps = [&] {
        TCarteInfo* carte = c.Params ? c.Params->GetCurrentCarte() : nullptr;
        int32_t n = 0;
        for (int i = 0; carte && carte->PlayerInfoList && i < carte->PlayerInfoList->GetCount(); ++i) {
            auto* p = dynamic_cast<TPlayerInfo*>(carte->PlayerInfoList->GetItem(i));
            if (p && p->Camp && p->PlayerID != c.LocalId()) ++n;
        }
        return n >= Joiners;
    };
    // Those that came play; the others may never come.
    c.WaitLongerUntil(2, joinersWithCamps, std::to_string(Joiners) + " joiner(s)");
    // A timeout leaves a reason in Failure, but this action succeeds all the same, so the text is
    // wiped to keep a successful run free of it.
    c.Failure.clear();
    return true;
}

void TReseauActionQueue::QueueAction(TReseauAction* action) {
    // A null action is dropped, so Run and Clear can use the entries without a check.
    if (action) FActions.push_back(action);
}

// Clears any reason left from an earlier run, then stops at the first failure; what earlier
// actions did is not undone. The queue does not remember its progress, so another call starts
// again from the first action.
bool TReseauActionQueue::Run(TReseauActionContext& c) {
    c.Failure.clear();
    for (TReseauAction* a : FActions)
        if (!a->Execute(c)) return false;
    return true;
}

void TReseauActionQueue::Clear() {
    for (TReseauAction* a : FActions) XalFree(a);
    FActions.clear();
}
