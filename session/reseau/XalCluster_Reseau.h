#pragma once
// Network play in the start-up modules: the base module (configuration, data kinds, the
// activation object), the activation object that builds and tears down the network stack when
// the session window opens and closes, and the three per-game modules that run the queued
// network actions once, at their places in the in-game start-up.

#include <cstdint>
#include <functional>
#include <string>

#include "app/modules/XalCluster.h"
#include "session/reseau/ReseauAction.h"

class IITaskLayer;
class TGameNetApplicationQDLTransport;
class TGameNetMessageTask;
class TQDLDatabaseCodec_Initialisation;

inline constexpr const char* kNetworkEngineConfigurationFile = "DataLight\\GlobalParam\\NetworkEngineConfiguration.qdl";

class TNetworkEngineConfiguration : public TSuperXalObject {
    XAL_CLASS(TNetworkEngineConfiguration, TSuperXalObject)
public:
    int32_t PortNumber = 0;  // hosting and reaching hosts
    std::string AppGUID;     // the application GUID of the game's sessions
};

// The first object of the file when it is a configuration (now the caller's); nil, with a
// developer message naming the file, when missing or unreadable.
TNetworkEngineConfiguration* LoadNetworkEngineConfiguration(const std::string& path);

class TReseauActivationHelper : public TSuperXalObject {
    XAL_CLASS(TReseauActivationHelper, TSuperXalObject)
public:
    void ReleaseResources() override;
    static TReseauActivationHelper* Global();

    // The manager, the QDL transport, the in-game message task with both facets, the session
    // content manager, the network parameters (maps scanned) and their synchronisation, bound
    // together; all on `layer`. False with the reason when the configuration's GUID is bad.
    bool Activate(IITaskLayer* layer, std::string* why = nullptr);
    void Deactivate();
    bool IsActive() const { return FManager != nullptr; }

    // What the actions work on, with the game's hooks (SessionImports().FillActionHooks).
    TReseauActionContext& ActionContext() { return FContext; }

    TGameNetApplicationManager* GetManager() const { return FManager; }
    TGameParamSynchro* GetSynchro() const { return FSynchro; }
    TParamJeuReseau* GetParams() const { return FParams; }
    TSessionContentManager* GetContent() const { return FContent; }
    TGameNetApplicationQDLTransport* GetTransport() const { return FTransport; }

private:
    TGameNetApplicationManager* FManager = nullptr;
    TGameNetApplicationQDLTransport* FTransport = nullptr;
    TGameNetMessageTask* FTask = nullptr;
    TSessionContentManager* FContent = nullptr;
    TParamJeuReseau* FParams = nullptr;
    TGameParamSynchro* FSynchro = nullptr;
    TReseauActionContext FContext;
};

class TXalCluster_ReseauBase : public TXalCluster {
    XAL_CLASS(TXalCluster_ReseauBase, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_ReseauBase* Global();
    // The configuration, the activation object and the data kinds (the synchronisation kind
    // accepted). This system has no lobby to declare itself to.
    void Initialise() override;
    TNetworkEngineConfiguration* GetConfiguration() const { return FConfiguration; }

private:
    TNetworkEngineConfiguration* FConfiguration = nullptr;
    TQDLDatabaseCodec_Initialisation* FCodecs = nullptr;  // when this module made them
};

class TXalCluster_Reseau : public TXalCluster {
    XAL_CLASS(TXalCluster_Reseau, TXalCluster)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_Reseau* Global();
    // The module of this kind, made on first use.
    static TXalCluster_Reseau* GlobalOrCreate();

    // The module owns the action from now on.
    void QueueAction(TReseauAction* action) { FQueue.QueueAction(action); }
    // Runs the queue against the activation object's session (first run only); a failed action
    // ends the run with its reason given to OnFailure (nil: raised as EXalError).
    void Initialise() override;
    bool InitialiseOnce() const override { return true; }
    // Runs the queue once against `c`; false with the reason in c.Failure.
    bool RunQueue(TReseauActionContext& c);
    const TReseauActionQueue& Queue() const { return FQueue; }
    // A new game's actions: the queue emptied, to be run again.
    void Restart() {
        FQueue.Clear();
        FRan = false;
    }

    // Back to the menus with the reason; nil: SessionImports().BackToMenus, and without it the
    // failure is raised as EXalError.
    std::function<void(const std::string& why)> OnFailure;

private:
    TReseauActionQueue FQueue;
    bool FRan = false;
};

class TXalCluster_ReseauAfterUnitBalise : public TXalCluster_Reseau {
    XAL_CLASS(TXalCluster_ReseauAfterUnitBalise, TXalCluster_Reseau)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_ReseauAfterUnitBalise* Global();
    static TXalCluster_ReseauAfterUnitBalise* GlobalOrCreate();
};

class TXalCluster_ReseauAfterGameWorld : public TXalCluster_Reseau {
    XAL_CLASS(TXalCluster_ReseauAfterGameWorld, TXalCluster_Reseau)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalCluster_ReseauAfterGameWorld* Global();
    static TXalCluster_ReseauAfterGameWorld* GlobalOrCreate();
};
