#pragma once
// Effects written in data. A descriptor is immutable and shared by every launch; launching it
// builds orders under a parent order (usually a mobile's effect brain), and those orders carry
// all the run-time state: they step, finish, and leave the tree, or die with their mobile.

#include <string>

#include "world/orders/ContainerOrder.h"

class TNewList;
class TMobile;
class TunitBalise;
class TEffetContextParam;
class TContextDescriptorForEffet;
class TContextRunTimeForEffet;
class TKillableList_OneKillableXalObject;

// Builds the child mobile on which an effect with a support runs (a graphic carac builds its
// whole tree of children, hence a name apart from the carac's own CreateMobile).
class IIMobileFactory : public virtual IIXalUnknown {
public:
    virtual TMobile* BuildOnMobile(TMobile* pere) = 0;
};

class TEffetDescriptor : public TSuperXalObject, public IIXalRessourceEnumerable {
    XAL_CLASS(TEffetDescriptor, TSuperXalObject)
public:
    // ---- virtual operations ----
    virtual bool CanLaunch() { return true; }
    // The orders that carry the effect out, as children of `order`; `owner` is the list whose
    // element this is, or nil.
    virtual void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                              TSuperXalObject* param) {
        (void)owner, (void)order, (void)context, (void)param;
    }
    // Runs the effect under `order` for `mobile`; only terminal and list effects do something.
    virtual void Launch(TContainerOrder* order, TMobile* mobile, TEffetContextParam* context, TSuperXalObject* param) {
        (void)order, (void)mobile, (void)context, (void)param;
    }
    // Validates the loaded values, one OK box per fault; answers true.
    virtual bool Check();
    // Sent by a peer, the effect asks the receiver's own unit (the owner of the copy the peer
    // acts on), not the peer's copy: the one kind of received effect a local unit takes.
    virtual bool AsksTheOwnersUnit() const { return false; }
    // Launched as the root of a shot, the effect kills the target information it was given
    // when it ends (or hands it on to an effect that does); otherwise the launch holds it.
    virtual bool OwnsItsCibleInfo() const { return false; }
    // The resources the effect needs (textures, meshes, sounds), for preloading.
    void EnumerateRessources(TNewList* list) override { (void)list; }

    // 0 weight becomes 1.
    void XalLoaded() override;
    // "L'effet [name] de type [class]".
    std::string GetErrorPrefix() const;
    // The hard check: Abort ends the game, Ignore keeps the values.
    void ReportLoadError(const std::string& message) const;

    bool HasError() const { return FError; }
    void SetError(bool v) { FError = v; }

    int32_t Priorite = 0;
    int32_t PoidsPourProba = 0;
    bool FireAndForget = false;
    bool NonPausable = false;
    bool IsFromEffetMap = false;

protected:
    bool FError = false;
};

// Launching it makes one effect order with the descriptor's own orders under it.
class TEffetDescriptorTerminal : public TEffetDescriptor {
    XAL_CLASS(TEffetDescriptorTerminal, TEffetDescriptor)
public:
    void Launch(TContainerOrder* order, TMobile* mobile, TEffetContextParam* context, TSuperXalObject* param) override;
};

// An effect that acts once and at once.
class TEffetDescriptor_EffetInstantane : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptor_EffetInstantane, TEffetDescriptorTerminal)
public:
    virtual void Execute(TContainerOrder* order) { (void)order; }
    void Run(TContainerOrder* order) { Execute(order); }
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
};

class TOrderForEffetInstantane : public TContainerOrder {
    XAL_CLASS(TOrderForEffetInstantane, TContainerOrder)
public:
    // Run, then Finish unless the action killed the order.
    void Start() override;
    void Resume() override { Start(); }

    // References, not owned.
    TEffetDescriptor_EffetInstantane* _EffetDescriptor_EffetInstantane = nullptr;
    TEffetContextParam* _EffetContextParam = nullptr;
    TSuperXalObject* _Param = nullptr;
};

// Never evaluated here: list effects take assertions out of their elements at load.
class TEffetAssert : public TEffetDescriptor_EffetInstantane {
    XAL_CLASS(TEffetAssert, TEffetDescriptor_EffetInstantane)
public:
    void XalLoaded() override;
    TSuperXalObject* Condition = nullptr;
    std::string ErrorMessage;
    bool DoNotExecuteDuringLoading = false;
};

// The base of the list effects: elements, an optional support that makes the mobile the effect
// runs on, an optional run-time context descriptor, and frame-rate limits.
class TEffetAvecListEtSupport : public TEffetDescriptor {
    XAL_CLASS(TEffetAvecListEtSupport, TEffetDescriptor)
public:
    void XalLoaded() override;
    bool Check() override;
    void ReleaseResources() override;
    // Fire-and-forget elements get an order of their own; the others build their orders here.
    virtual void CreateChildOrders(TContainerOrder* order, TEffetContextParam* context, TSuperXalObject* param);
    IIMobileFactory* GetMobileFactory() const { return FMobileFactory; }

    TSuperXalObject* Support = nullptr;
    TContextDescriptorForEffet* Context = nullptr;
    TNewList* EffetList = nullptr;  // owned list; its elements belong to the database
    bool DoNothingSiInvisible = false;
    float LimitMaxFPS = 0;
    float LimitMinFPS = 0;

protected:
    void CheckSupport();
    IIMobileFactory* FMobileFactory = nullptr;
};

// ---- effect orders ----

// The base of every order that carries an effect: the mobile it was launched on, the support
// mobile it may create, and the launch's run-time context.
class TSuperOrder_NewEffet : public TContainerOrder {
    XAL_CLASS(TSuperOrder_NewEffet, TContainerOrder)
public:
    // Going up from the order's parent: the first effect order with a support mobile or a
    // mobile gives its support mobile, else its mobile; nil when none.
    static TMobile* FindEffetSupport(const TContainerOrder* order);
    static TSuperOrder_NewEffet* FindEffetOrder(const TContainerOrder* order);

    virtual TContainerOrder* GetPereOrder() const { return GetPere(); }
    // Creates the support mobile under the mobile where to add (or the one found above).
    void AttachSupport();
    void OnKill() override;
    void ReleaseResources() override;

    TMobile* GetMobileWhereToAdd() const { return FMobileWhereToAdd; }
    void SetMobileWhereToAdd(TMobile* m) { FMobileWhereToAdd = m; }
    // The support mobile while it lives.
    TMobile* GetSupportMobile() const;
    void SetSupport(IIMobileFactory* support) { FSupport = support; }
    IIMobileFactory* GetSupport() const { return FSupport; }
    // The order owns the run-time context it is given.
    TContextRunTimeForEffet* GetContext() const { return FContext; }
    void SetContext(TContextRunTimeForEffet* c);

    // ---- save form ----
    // The mobile where to add: the effect carrier that owns it, else its unit's save record.
    TSuperXalObject* GetPublishedNWUBForMobileWhereToAdd() const;
    // Only while no mobile is set: the carrier's effect son, or the position of the record's unit.
    void SetPublishedNWUBForMobileWhereToAdd(TSuperXalObject* o);
    TSuperXalObject* GetPublishedSupport() const;
    void SetPublishedSupport(TSuperXalObject* o);

protected:
    TMobile* FMobileWhereToAdd = nullptr;
    TMobile* FSupportMobile = nullptr;
    // Reads nil once the support mobile is killed (through its companion, killed with it), so a
    // support killed on its own and freed is never touched again.
    TKillableList_OneKillableXalObject* FSupportAlive = nullptr;
    bool FCreatedSupport = false;
    IIMobileFactory* FSupport = nullptr;
    TContextRunTimeForEffet* FContext = nullptr;
};

// The order a terminal or list effect creates: its children run one after the other.
class TOrder_NewEffet : public TSuperOrder_NewEffet {
    XAL_CLASS(TOrder_NewEffet, TSuperOrder_NewEffet)
public:
    static TOrder_NewEffet* Create(TContainerOrder* pere, TMobile* mobile, IIMobileFactory* support);
    virtual void OnStart() { AttachSupport(); }
    virtual void OnResume() { AttachSupport(); }
    // Without a child the order finishes at once.
    void Start() override;
    void Resume() override;
};

// A list element that runs on a marker of its own, whatever becomes of the list's tree.
class TOrder_NewEffet_FireAndForget : public TSuperOrder_NewEffet {
    XAL_CLASS(TOrder_NewEffet_FireAndForget, TSuperOrder_NewEffet)
public:
    void Start() override;
    // A restored one only finishes: the launch is never repeated after a load.
    void Resume() override { Finish(); }
    TEffetDescriptor* _Published_EffetDescriptor = nullptr;
};

// Holds the context of one launch and frees it with itself.
class TOrderFreeEffetContextParam : public TContainerOrder {
    XAL_CLASS(TOrderFreeEffetContextParam, TContainerOrder)
    XAL_CELL_ALLOCATED(TOrderFreeEffetContextParam, TCellPages::Page4K)
public:
    void OnKill() override;
    void ReleaseResources() override;
    TEffetContextParam* GetEffetContextParam() const { return FContext; }
    void SetEffetContextParam(TEffetContextParam* c) { FContext = c; }

private:
    void FreeContext();
    TEffetContextParam* FContext = nullptr;
};

// Off around whole-namespace unloads and save building, so that run-time contexts owned
// elsewhere are not freed twice.
class TKillAndXalFreeComportement : public TSuperXalObjectSingleton {
    XAL_CLASS(TKillAndXalFreeComportement, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    void SetActive(bool v) { FActive = v; }
    bool IsActive() const { return FActive; }
    // Active when there is no switch at all.
    static bool IsGloballyActive();

private:
    bool FActive = true;
};

// ---- actions and suicide ----

// The base of effect actions (lifts, warps, nationality...).
class TEffetAction : public TSuperXalObject {
    XAL_CLASS(TEffetAction, TSuperXalObject)
public:
    virtual void Execute(TunitBalise* unit, TEffetContextParam* context) { (void)unit, (void)context; }
};

class TEffetDescriptorAction : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetDescriptorAction, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    bool Check() override;
    TEffetAction* EffetAction = nullptr;
    bool _ExecuteOnKill = false;
};

class TOrderExecuteEffetAction : public TContainerOrder {
    XAL_CLASS(TOrderExecuteEffetAction, TContainerOrder)
public:
    // Marks it started; with execute-on-kill it then waits for its kill, else acts and finishes.
    void Start() override;
    void Resume() override { Start(); }
    void OnKill() override;
    // The unit of the effect's mobile (nil without one) and the context go to the action.
    void ExecuteAction();

    TEffetAction* _Published_EffetAction = nullptr;
    TEffetContextParam* _Published_EffetContextParam = nullptr;
    bool _Published_ExecuteOnKill = false;
    bool IsStarted() const { return FStarted; }

private:
    bool FStarted = false;
};

class TEffetSuicide : public TEffetDescriptorTerminal {
    XAL_CLASS(TEffetSuicide, TEffetDescriptorTerminal)
public:
    void CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                      TSuperXalObject* param) override;
    bool NoMutation = false;
};

class TOrderNewEffet_EffetSuicide : public TSuperOrder_NewEffet {
    XAL_CLASS(TOrderNewEffet_EffetSuicide, TSuperOrder_NewEffet)
public:
    // A network mirror's death is its owning peer's to report: then it only finishes.
    void Start() override;
    void Resume() override { Start(); }
    TEffetSuicide* Descriptor = nullptr;
    TEffetContextParam* EffetContext = nullptr;
};

// Whether the object is alive and not being killed (an order killed by what it just ran).
bool IsOrderGone(const TContainerOrder* order);
