/*
 * Builds and tears down the network side of a match and runs the queued network actions when their
 * module initialises. The base module loads the configuration, makes the codecs and creates the
 * activation helper. Activate on that helper then builds the manager, transport, message task,
 * parameters, synchronisation and content manager, and fills the action context with them. The
 * per-game module runs its queue against that context, so activation has to come before its
 * Initialise. The modules find one another through slots in the session context, which each clears
 * on release only if it still holds that slot.
 */
#include "session/reseau/XalCluster_Reseau.h"

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "session/SessionContext.h"
#include "session/net/GameNetApplicationManager.h"
#include "session/net/GameNetApplicationQDLTransport.h"
#include "session/net/GameNetMessageTask.h"
#include "session/net/MessageFacet.h"
#include "session/net/NetworkClassAllowList.h"
#include "session/net/QDLDatabaseCodec.h"
#include "session/params/GameParamSynchro.h"
#include "session/params/ParamJeu.h"
#include "session/params/SessionContentManager.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNetworkEngineConfiguration)
void TNetworkEngineConfiguration::BindProperties(TPropertyBinder<TNetworkEngineConfiguration>& b) {
    b.prop("PortNumber", &TNetworkEngineConfiguration::PortNumber);
    b.prop("AppGUID", &TNetworkEngineConfiguration::AppGUID);
}
XAL_IMPLEMENT_CLASS(TReseauActivationHelper)
XAL_MARK_INTERNAL(TReseauActivationHelper)
XAL_IMPLEMENT_CLASS(TXalCluster_ReseauBase)
XAL_MARK_INTERNAL(TXalCluster_ReseauBase)
XAL_IMPLEMENT_CLASS(TXalCluster_Reseau)
XAL_MARK_INTERNAL(TXalCluster_Reseau)
XAL_IMPLEMENT_CLASS(TXalCluster_ReseauAfterUnitBalise)
XAL_MARK_INTERNAL(TXalCluster_ReseauAfterUnitBalise)
XAL_IMPLEMENT_CLASS(TXalCluster_ReseauAfterGameWorld)
XAL_MARK_INTERNAL(TXalCluster_ReseauAfterGameWorld)

TNetworkEngineConfiguration* LoadNetworkEngineConfiguration(const std::string& path) {
    TDirectoryManager* dm = DirectoryManager();
    TQDLDatabase_Load* loader = TQDLDatabase_Load::Global();
    // A missing service or file is only logged. The caller gets null, and activation then goes on
    // with an empty AppGUID.
    if (!dm || !loader || !dm->FileExists(path)) {
        SendDebugMessage("Configuration du réseau absente [" + path + "]");
        return nullptr;
    }
    try {
        TObjectVector objects = loader->LoadFileObjectsNow(path);
        // Only the first object of the file can be the configuration; one further down is not
        // looked for.
        auto* first = objects.empty() ? nullptr : dynamic_cast<TNetworkEngineConfiguration*>(objects[0]);
        // The loaded objects belong to this function, so all but the returned one are freed. When
        // the first has another class, first is null and every object goes.
        for (size_t i = 0; i < objects.size(); ++i)
            if (objects[i] != first) XalFree(objects[i]);
        if (!first) SendDebugMessage("Pas de TNetworkEngineConfiguration dans [" + path + "]");
        return first;
    } catch (const std::exception& e) {
        // A file that does not load is treated like an absent one: logged, with null returned, so
        // the exception does not reach start-up.
        SendDebugMessage("Configuration du réseau illisible [" + path + "] : " + e.what());
        return nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// TReseauActivationHelper

TReseauActivationHelper* TReseauActivationHelper::Global() { return SessionContext().ReseauActivation; }

void TReseauActivationHelper::ReleaseResources() {
    // Closes a session still running before the helper gives up its global slot.
    Deactivate();
    if (SessionContext().ReseauActivation == this) SessionContext().ReseauActivation = nullptr;
    inherited::ReleaseResources();
}

// Does nothing when already active, so callers may ask more than once. Only a failure to construct
// the manager is turned into false and a reason; exceptions from the later steps pass through to
// the caller.
bool TReseauActivationHelper::Activate(IITaskLayer* layer, std::string* why) {
    if (IsActive()) return true;
    TXalCluster_ReseauBase* base = TXalCluster_ReseauBase::Global();
    const std::string guid = base && base->GetConfiguration() ? base->GetConfiguration()->AppGUID : std::string();
    try {
        FManager = XalNew<TGameNetApplicationManager>(layer, guid, nullptr);
    } catch (const std::exception& e) {
        // With no manager the helper counts as not activated, and Deactivate returns at once.
        FManager = nullptr;
        if (why) *why = "the network configuration's AppGUID \"" + guid + "\": " + e.what();
        return false;
    }
    // The option's value is multiplied by 1000 for the peer, so 30 becomes 30000. An absent, zero
    // or negative value leaves the peer's own timeout in place.
    if (TXalLigneCommande* o = XalLigneCommande(); o && o->GetInt("-NetTimeout") > 0)
        FManager->GetPeer()->SetPeerTimeout(uint32_t(o->GetInt("-NetTimeout")) * 1000u);
    TReseauDataKindManager* kinds = NetworkDataKinds();
    // Each object is built from those before it: the transport takes the manager, the task takes
    // the transport, and both facets take the task.
    FTransport = XalNew<TGameNetApplicationQDLTransport>(FManager, kinds);
    FTask = XalNew<TGameNetMessageTask>(layer, FTransport);
    FTask->SetFacet(XalNew<TMessageFacetFillMessageList>(FTask));
    FTask->SetNonGuaranteedFacet(XalNew<TMessageFacetFillMessageListNonGuaranteed>(FTask));
    FParams = XalNew<TParamJeuReseau>();
    const TSessionImports& s = SessionImports();
    // The game's hooks go in before the scan, so they are in place while the maps are read.
    if (s.FillParamHooks) s.FillParamHooks(FParams);
    FParams->ScanMaps();
    FSynchro = XalNew<TGameParamSynchro>(FManager, kinds);
    FContent = XalNew<TSessionContentManager>(FManager, FParams, FSynchro);
    // The snapshot and map-object hooks are filled before Bind connects the handlers that may call
    // them.
    if (s.FillContentHooks) s.FillContentHooks(FContent);
    // Binds the synchronisation events to the content manager's handlers.
    FContent->Bind();
    // Starts from a fresh context, so nothing from an earlier session remains. The four pointers
    // are set after the game's hooks and therefore win over anything those put there; the context
    // does not own them.
    FContext = TReseauActionContext{};
    if (s.FillActionHooks) s.FillActionHooks(FContext);
    FContext.Manager = FManager;
    FContext.Synchro = FSynchro;
    FContext.Params = FParams;
    FContext.Content = FContent;
    return true;
}

void TReseauActivationHelper::Deactivate() {
    // Makes a second call harmless, including the one from ReleaseResources after an explicit
    // Deactivate.
    if (!FManager) return;
    // What the match said last goes out before the session closes (the transport then waits for
    // every peer to have it).
    if (FTask && FManager->IsStarted()) FTask->SendPending();
    if (FManager->IsStarted()) FManager->Stop();
    // Users are freed before what they point to: the content manager first, as it holds the
    // manager, the parameters and the synchronisation, then the task before its transport and the
    // transport before the manager.
    XalFreeAndNil(FContent);
    XalFreeAndNil(FSynchro);
    XalFreeAndNil(FTask);
    XalFreeAndNil(FTransport);
    XalFreeAndNil(FManager);
    XalFreeAndNil(FParams);
    // Drops the pointers just freed, together with the game's hooks and whatever they captured.
    FContext = TReseauActionContext{};
}

// ---------------------------------------------------------------------------------------------
// TXalCluster_ReseauBase

TXalCluster_ReseauBase* TXalCluster_ReseauBase::Global() { return SessionContext().ReseauBase; }
void TXalCluster_ReseauBase::RegisterVarGlobal() { SessionContext().ReseauBase = this; }

void TXalCluster_ReseauBase::ReleaseResources() {
    TSessionContext& s = SessionContext();
    // Only the registered instance takes the activation helper down with it; another one frees
    // just its own members.
    if (s.ReseauBase == this) {
        s.ReseauBase = nullptr;
        // The helper empties its own slot when released. It goes before the configuration and
        // codecs, so a session still open is closed while they exist.
        if (s.ReseauActivation) XalFree(s.ReseauActivation);
    }
    XalFreeAndNil(FConfiguration);
    XalFreeAndNil(FCodecs);
    inherited::ReleaseResources();
}

void TXalCluster_ReseauBase::Initialise() {
    inherited::Initialise();
    // A configuration already loaded is kept when Initialise runs again.
    if (!FConfiguration) FConfiguration = LoadNetworkEngineConfiguration(kNetworkEngineConfigurationFile);
    TSessionContext& s = SessionContext();
    // The codecs come before any network application (none made them yet: these are the base's).
    if (!s.Codecs) FCodecs = XalNew<TQDLDatabaseCodec_Initialisation>();
    // The helper is created inactive; no network object exists until Activate is called.
    if (!s.ReseauActivation) s.ReseauActivation = XalNew<TReseauActivationHelper>();
    NetworkDataKinds()->Register(s.ParamSynchroKind);
    // Peers' synchronisation messages may now build the parameters' classes.
    AllowParamSynchroNetworkClasses();
}

// ---------------------------------------------------------------------------------------------
// The per-game modules

TXalCluster_Reseau* TXalCluster_Reseau::Global() { return SessionContext().Reseau; }
void TXalCluster_Reseau::RegisterVarGlobal() { SessionContext().Reseau = this; }
void TXalCluster_Reseau::ReleaseResources() {
    if (SessionContext().Reseau == this) SessionContext().Reseau = nullptr;
    // Frees the queued actions along with the data they own.
    FQueue.Clear();
    inherited::ReleaseResources();
}
TXalCluster_Reseau* TXalCluster_Reseau::GlobalOrCreate() { return Global() ? Global() : XalNew<TXalCluster_Reseau>(); }

// The flag is set before the run, so a queue that failed is not tried again. Later calls return
// true without running anything, whatever the first one returned.
bool TXalCluster_Reseau::RunQueue(TReseauActionContext& c) {
    if (FRan) return true;
    FRan = true;
    return FQueue.Run(c);
}

void TXalCluster_Reseau::Initialise() {
    inherited::Initialise();
    // An empty queue means there is no network work to do, and a queue already run through
    // RunQueue is not repeated here.
    if (FQueue.Actions().empty() || FRan) return;
    TReseauActivationHelper* a = TReseauActivationHelper::Global();
    // Stands in when no session is active. Its null pointers make an action such as hosting or
    // joining fail with a readable reason, which then takes the same failure path below.
    TReseauActionContext none;
    TReseauActionContext& c = a && a->IsActive() ? a->ActionContext() : none;
    if (RunQueue(c)) return;
    const std::string why = "Network play stopped: " + c.Failure;
    SendDebugMessage(why);
    // The first handler present takes the failure: this module's own, then the game's return to
    // the menus. With neither, an exception keeps the match from starting as if the network were
    // ready.
    if (OnFailure) return OnFailure(why);
    if (SessionImports().BackToMenus) return SessionImports().BackToMenus(why);
    throw EXalError(why);
}

TXalCluster_ReseauAfterUnitBalise* TXalCluster_ReseauAfterUnitBalise::Global() {
    return SessionContext().ReseauAfterUnitBalise;
}
void TXalCluster_ReseauAfterUnitBalise::RegisterVarGlobal() { SessionContext().ReseauAfterUnitBalise = this; }
void TXalCluster_ReseauAfterUnitBalise::ReleaseResources() {
    // A newer instance may have taken the slot by now, and its registration must survive the
    // release of this one.
    if (SessionContext().ReseauAfterUnitBalise == this) SessionContext().ReseauAfterUnitBalise = nullptr;
    inherited::ReleaseResources();
}
TXalCluster_ReseauAfterUnitBalise* TXalCluster_ReseauAfterUnitBalise::GlobalOrCreate() {
    return Global() ? Global() : XalNew<TXalCluster_ReseauAfterUnitBalise>();
}

TXalCluster_ReseauAfterGameWorld* TXalCluster_ReseauAfterGameWorld::Global() {
    return SessionContext().ReseauAfterGameWorld;
}
void TXalCluster_ReseauAfterGameWorld::RegisterVarGlobal() { SessionContext().ReseauAfterGameWorld = this; }
void TXalCluster_ReseauAfterGameWorld::ReleaseResources() {
    if (SessionContext().ReseauAfterGameWorld == this) SessionContext().ReseauAfterGameWorld = nullptr;
    inherited::ReleaseResources();
}
TXalCluster_ReseauAfterGameWorld* TXalCluster_ReseauAfterGameWorld::GlobalOrCreate() {
    // An instance already registered is reused, so a second one is made only when the slot is
    // empty.
    return Global() ? Global() : XalNew<TXalCluster_ReseauAfterGameWorld>();
}
