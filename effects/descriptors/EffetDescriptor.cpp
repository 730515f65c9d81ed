/*
 * Turns effect descriptors into trees of orders and runs them. Launch and CreateChildOrders lead
 * to CreateOrders, which hangs an order under a parent; the work itself is done later, in that
 * order's Start. Orders find the mobile they act on by climbing to the nearest effect order that
 * has one. An order's work may kill the order itself, so Start checks IsOrderGone before calling
 * Finish. EffectsContext holds the shared state: the assert list, the switch that decides whether
 * effect orders free their run-time context, and the hook for running map effects.
 */
#include "effects/descriptors/EffetDescriptor.h"

#include "effects/EffectsContext.h"
#include "effects/context/EffetContextParamKardun.h"
#include "effects/descriptors/Launchers.h"
#include "effects/functions/XalFunction.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "world/mobiles/Mobile.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/MobileSonLocal.h"
#include "world/units/UnitBalise.h"
#include "world/units/UnitBaliseMinimal.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptor)
void TEffetDescriptor::BindProperties(TPropertyBinder<TEffetDescriptor>& b) {
    b.prop("Priorite", &TEffetDescriptor::Priorite);
    b.prop("PoidsPourProba", &TEffetDescriptor::PoidsPourProba);
    b.prop("FireAndForget", &TEffetDescriptor::FireAndForget);
    b.prop("NonPausable", &TEffetDescriptor::NonPausable);
    b.prop("IsFromEffetMap", &TEffetDescriptor::IsFromEffetMap);
}
XAL_IMPLEMENT_CLASS(TEffetDescriptorTerminal)
XAL_IMPLEMENT_CLASS(TEffetDescriptor_EffetInstantane)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderForEffetInstantane)
void TOrderForEffetInstantane::BindProperties(TPropertyBinder<TOrderForEffetInstantane>& b) {
    b.prop("_EffetDescriptor_EffetInstantane", &TOrderForEffetInstantane::_EffetDescriptor_EffetInstantane);
    b.prop("_EffetContextParam", &TOrderForEffetInstantane::_EffetContextParam);
    b.prop("_Param", &TOrderForEffetInstantane::_Param);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetAssert)
void TEffetAssert::BindProperties(TPropertyBinder<TEffetAssert>& b) {
    b.prop("Condition", &TEffetAssert::Condition);
    b.prop("ErrorMessage", &TEffetAssert::ErrorMessage);
    b.prop("DoNotExecuteDuringLoading", &TEffetAssert::DoNotExecuteDuringLoading);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetAvecListEtSupport)
void TEffetAvecListEtSupport::BindProperties(TPropertyBinder<TEffetAvecListEtSupport>& b) {
    b.prop("Support", &TEffetAvecListEtSupport::Support);
    b.prop("Context", &TEffetAvecListEtSupport::Context);
    b.prop("EffetList", &TEffetAvecListEtSupport::EffetList).owned();
    b.prop("DoNothingSiInvisible", &TEffetAvecListEtSupport::DoNothingSiInvisible);
    b.prop("LimitMaxFPS", &TEffetAvecListEtSupport::LimitMaxFPS);
    b.prop("LimitMinFPS", &TEffetAvecListEtSupport::LimitMinFPS);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperOrder_NewEffet)
void TSuperOrder_NewEffet::BindProperties(TPropertyBinder<TSuperOrder_NewEffet>& b) {
    b.prop("_Published_NWUBForMobileWhereToAdd", &TSuperOrder_NewEffet::GetPublishedNWUBForMobileWhereToAdd,
           &TSuperOrder_NewEffet::SetPublishedNWUBForMobileWhereToAdd);
    b.prop("_Published_Context", &TSuperOrder_NewEffet::FContext);
    b.prop("_Published_Support", &TSuperOrder_NewEffet::GetPublishedSupport, &TSuperOrder_NewEffet::SetPublishedSupport);
}
XAL_IMPLEMENT_CLASS(TOrder_NewEffet)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffet_FireAndForget)
void TOrder_NewEffet_FireAndForget::BindProperties(TPropertyBinder<TOrder_NewEffet_FireAndForget>& b) {
    b.prop("_Published_EffetDescriptor", &TOrder_NewEffet_FireAndForget::_Published_EffetDescriptor);
}
XAL_IMPLEMENT_CLASS(TOrderFreeEffetContextParam)
XAL_IMPLEMENT_CLASS(TKillAndXalFreeComportement)
XAL_IMPLEMENT_CLASS(TEffetAction)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorAction)
void TEffetDescriptorAction::BindProperties(TPropertyBinder<TEffetDescriptorAction>& b) {
    b.prop("EffetAction", &TEffetDescriptorAction::EffetAction).owned();
    b.prop("_ExecuteOnKill", &TEffetDescriptorAction::_ExecuteOnKill);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrderExecuteEffetAction)
void TOrderExecuteEffetAction::BindProperties(TPropertyBinder<TOrderExecuteEffetAction>& b) {
    b.prop("_Published_EffetAction", &TOrderExecuteEffetAction::_Published_EffetAction);
    b.prop("_Published_EffetContextParam", &TOrderExecuteEffetAction::_Published_EffetContextParam);
    b.prop("_Published_ExecuteOnKill", &TOrderExecuteEffetAction::_Published_ExecuteOnKill);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetSuicide)
void TEffetSuicide::BindProperties(TPropertyBinder<TEffetSuicide>& b) {
    b.prop("NoMutation", &TEffetSuicide::NoMutation);
}
XAL_IMPLEMENT_CLASS(TOrderNewEffet_EffetSuicide)

bool IsOrderGone(const TContainerOrder* order) { return order->IsXalDead() || order->IsDying(); }

namespace {
void ShowEffetOkError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TEffetDescriptor

void TEffetDescriptor::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // Zero is taken as not set and becomes 1, so a weight of 0 in the data cannot be used to
    // switch an effect off.
    if (PoidsPourProba == 0) PoidsPourProba = 1;
}

// The outcome is carried by FError and the dialog; the return value is true in both cases, so
// callers cannot rely on it to detect a bad weight.
bool TEffetDescriptor::Check() {
    if (PoidsPourProba < 0) {
        ShowEffetOkError("PoidsPourProba doit etre superieur ou  egal a 0");
        FError = true;
    }
    return true;
}

std::string TEffetDescriptor::GetErrorPrefix() const {
    return "L'effet [" + GetQDLName(this) + "] de type [" + ClassName() + "]";
}

void TEffetDescriptor::ReportLoadError(const std::string& message) const {
    ShowAbortIgnoreError("Erreur dans " + GetErrorPrefix() + "\r\n" + message, 0);
}

void TEffetDescriptorTerminal::Launch(TContainerOrder* order, TMobile* mobile, TEffetContextParam* context,
                                      TSuperXalObject* param) {
    // The wrapping effect order records the mobile, so the orders created below it can find it
    // with FindEffetSupport. No support factory is passed, so the effect plays on the mobile
    // given.
    TOrder_NewEffet* o = TOrder_NewEffet::Create(order, mobile, nullptr);
    CreateOrders(nullptr, o, context, param);
}

// ---------------------------------------------------------------------------------------------
// Instantaneous effects

void TEffetDescriptor_EffetInstantane::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                                    TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner;
    auto* o = TContainerOrder::CreateWithPere<TOrderForEffetInstantane>(order);
    o->_EffetDescriptor_EffetInstantane = this;
    // Run is called from Start and not here, so the context and the parameter must still be alive
    // when the order starts.
    o->_EffetContextParam = context;
    o->_Param = param;
}

void TOrderForEffetInstantane::Start() {
    if (_EffetDescriptor_EffetInstantane) _EffetDescriptor_EffetInstantane->Run(this);
    // Run may have killed this order, for example by killing the unit it runs on; Finish is for an
    // order that is still alive.
    if (!IsOrderGone(this)) Finish();
}

void TEffetAssert::XalLoaded() {
    TEffetDescriptor_EffetInstantane::XalLoaded();
    XalCheckDefined(this, "Condition", Condition);
}

// ---------------------------------------------------------------------------------------------
// TEffetAvecListEtSupport

void TEffetAvecListEtSupport::XalLoaded() {
    // Zero means no upper limit. This must precede the comparison below: with LimitMinFPS at 30
    // and the maximum left at 0, the test would otherwise report 30 > 0 as an error.
    if (LimitMaxFPS == 0) LimitMaxFPS = 1000000.0f;
    if (LimitMinFPS > LimitMaxFPS) ReportLoadError("Il faut LimitMinFPS <= LimitMaxFPS");
    CheckSupport();
    if (EffetList) {
        // Walks backwards because Delete shifts the later elements down: going forward, the second
        // of two neighbouring asserts would be skipped. The asserts consequently reach the global
        // list in reverse order.
        for (int i = EffetList->GetCount() - 1; i >= 0; --i) {
            auto* a = dynamic_cast<TEffetAssert*>(EffetList->GetItem(i));
            if (!a) continue;
            // Asserts leave the list here, so CreateChildOrders makes no orders for them. A list
            // that held nothing but asserts ends up empty, which Check treats as an error.
            EffetList->Delete(i);
            // A reference to the pointer in the context, so that the list made on first use is
            // stored there and shared by later effects.
            TNewList*& asserts = EffectsContext().EffetAssertList;
            if (!asserts) asserts = XalNew<TNewList>();
            asserts->Add(a);
        }
        EffetList->SetCapacity(EffetList->GetCount());
    }
    TEffetDescriptor::XalLoaded();
}

void TEffetAvecListEtSupport::CheckSupport() {
    // Cleared first so that a failed or repeated check leaves no factory from an earlier Support.
    // A nil Support is allowed and gives no error.
    FMobileFactory = nullptr;
    if (!Support) return;
    FMobileFactory = dynamic_cast<IIMobileFactory*>(Support);
    if (FMobileFactory) return;
    ShowEffetOkError("L'object [" + GetQDLName(Support) + "] de type [" + Support->ClassName() +
                     "] ne supporte pas l" + "'" + "interface [IIMobileFactory].");
    FError = true;
}

bool TEffetAvecListEtSupport::Check() {
    const std::string prefix = GetErrorPrefix();
    if (!EffetList || EffetList->GetCount() == 0) {
        FError = true;
        ShowEffetOkError("Erreur dans l'object : [" + prefix + "]\r\nEffetList n" + "'" +
                         "est pas défini ou ne contient aucun element.");
    } else {
        // The loop goes on after a bad element, so each one gets its own dialog. The number shown
        // counts from zero: the first element is reported as 0.
        for (int i = 0; i < EffetList->GetCount(); ++i) {
            TSuperXalObject* e = EffetList->GetItem(i);
            if (!e || !dynamic_cast<TEffetDescriptor*>(e)) FError = true;
            if (!e)
                ShowEffetOkError("Erreur dans l'effet avec liste " + prefix + "\r\nLe " + std::to_string(i) +
                                 "eme element est nil");
            else if (!dynamic_cast<TEffetDescriptor*>(e))
                ShowEffetOkError("Erreur dans l'effet avec liste " + prefix + "\r\nL'element n° " + std::to_string(i) +
                                 " de nom [" + GetQDLName(e) + "] de type [" + e->ClassName() +
                                 "] n'est pas de type EffetDescriptor");
        }
    }
    // The base check runs even after list errors, so a negative weight is reported in the same
    // pass.
    return TEffetDescriptor::Check();
}

void TEffetAvecListEtSupport::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TEffetDescriptor::ReleaseResources();
}

void TEffetAvecListEtSupport::CreateChildOrders(TContainerOrder* order, TEffetContextParam* context,
                                                TSuperXalObject* param) {
    if (!EffetList) return;
    for (int i = 0; i < EffetList->GetCount(); ++i) {
        auto* e = dynamic_cast<TEffetDescriptor*>(EffetList->GetItem(i));
        if (!e) continue;  // reported by Check
        if (e->FireAndForget) {
            // A fire-and-forget child receives neither the context nor the parameter. Its order
            // carries the descriptor alone and, when started, launches it separately through the
            // launcher.
            auto* f = TContainerOrder::CreateWithPere<TOrder_NewEffet_FireAndForget>(order);
            f->_Published_EffetDescriptor = e;
        } else {
            // Passes this list effect as owner; a direct Launch of a terminal effect passes nil
            // instead.
            e->CreateOrders(this, order, context, param);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Effect orders

TSuperOrder_NewEffet* TSuperOrder_NewEffet::FindEffetOrder(const TContainerOrder* order) {
    // The search starts at the parent, so an order never finds itself. AttachSupport relies on
    // this when it looks for a mobile to build its own support on.
    for (TContainerOrder* o = order ? order->GetPere() : nullptr; o; o = o->GetPere()) {
        auto* e = dynamic_cast<TSuperOrder_NewEffet*>(o);
        // Effect orders with neither a live support nor a mobile are passed over. In a chain A
        // (mobile M), B (nothing), C, a search from C skips B and returns A, so FindEffetSupport
        // gives M.
        if (e && (e->GetSupportMobile() || e->FMobileWhereToAdd)) return e;
    }
    return nullptr;
}

TMobile* TSuperOrder_NewEffet::FindEffetSupport(const TContainerOrder* order) {
    TSuperOrder_NewEffet* e = FindEffetOrder(order);
    if (!e) return nullptr;
    // The support built by the order comes first; once it is gone, the mobile the effect was added
    // to takes its place.
    if (TMobile* s = e->GetSupportMobile()) return s;
    return e->FMobileWhereToAdd;
}

TMobile* TSuperOrder_NewEffet::GetSupportMobile() const {
    // FSupportMobile is a bare pointer that says nothing about whether its mobile still exists.
    // FSupportAlive watches the mobile's data companion, and the pointer is handed out only while
    // that holder still has its object.
    return (FSupportMobile && FSupportAlive && FSupportAlive->GetObject()) ? FSupportMobile : nullptr;
}

void TSuperOrder_NewEffet::SetContext(TContextRunTimeForEffet* c) {
    // Setting the same context again must do nothing: without this test it would be freed and then
    // kept as a dangling pointer. A different one replaces the old, which the order owns and
    // frees.
    if (c == FContext) return;
    XalFree(FContext);
    FContext = c;
}

TSuperXalObject* TSuperOrder_NewEffet::GetPublishedNWUBForMobileWhereToAdd() const {
    TunitBalise* u = FMobileWhereToAdd ? FMobileWhereToAdd->GetUnitBalise() : nullptr;
    if (!u) return nullptr;
    // An effect carrier is saved as itself; any other unit goes out as its save record. The setter
    // below accepts both forms.
    if (dynamic_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(u)) return u;
    return u->GetSaveRecord();
}

void TSuperOrder_NewEffet::SetPublishedNWUBForMobileWhereToAdd(TSuperXalObject* o) {
    // A mobile that is already set wins over the saved one.
    if (FMobileWhereToAdd) return;
    if (auto* carrier = dynamic_cast<TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet*>(o)) {
        // A carrier gives back its effect son, while a unit found through a record gives its
        // position mobile.
        FMobileWhereToAdd = carrier->GetEffetSon();
    } else if (auto* r = dynamic_cast<TSaveKardunObject*>(o)) {
        if (auto* u = dynamic_cast<TunitBalise*>(r->GetObject())) FMobileWhereToAdd = u->GetMobilePosition();
    }
}

TSuperXalObject* TSuperOrder_NewEffet::GetPublishedSupport() const {
    // The factory is kept as an interface pointer, but a save needs the object behind it; the
    // setter casts back and leaves nil when the object is not a factory.
    return FSupport ? FSupport->GetXalObject() : nullptr;
}

void TSuperOrder_NewEffet::SetPublishedSupport(TSuperXalObject* o) { FSupport = dynamic_cast<IIMobileFactory*>(o); }

void TSuperOrder_NewEffet::AttachSupport() {
    // Builds at most one support: after a successful build, FSupportMobile is set and later calls
    // return here.
    if (!FSupport || FSupportMobile) return;
    // The mobile given to this order is preferred; otherwise the support is built on the one found
    // among the parent orders, which may be nil.
    TMobile* pere = FMobileWhereToAdd ? FMobileWhereToAdd : FindEffetSupport(this);
    FSupportMobile = FSupport->BuildOnMobile(pere);
    if (!FSupportMobile) return;
    FSupportAlive = XalNew<TKillableList_OneKillableXalObject>();
    FSupportAlive->SetObject(FSupportMobile->GetDataCompanion());
    FSupportMobile->UpdateVisibility();
    // Records that the mobile was built here, which is what allows OnKill to kill it.
    FCreatedSupport = true;
}

void TSuperOrder_NewEffet::OnKill() {
    // With the switch off the context is left in FContext, and ReleaseResources decides later
    // whether to free it or just drop the pointer.
    if (TKillAndXalFreeComportement::IsGloballyActive()) XalFreeAndNil(FContext);
    TContainerOrder::OnKill();
    // This has to come before FSupportAlive is cleared, since GetSupportMobile depends on it. A
    // support that has already gone yields nil and is not killed a second time.
    if (FCreatedSupport) {
        if (TMobile* m = GetSupportMobile()) m->Kill();
    }
    FSupportMobile = nullptr;
    // Kills the holder that watches the support, not the support mobile itself.
    if (FSupportAlive) FSupportAlive->Kill();
    FSupportAlive = nullptr;
    FSupport = nullptr;
}

void TSuperOrder_NewEffet::ReleaseResources() {
    // Covers an order released without a kill. After OnKill the pointer is already nil and nothing
    // happens here.
    if (FSupportAlive) FSupportAlive->Kill();
    FSupportAlive = nullptr;
    // A context kept while the switch was off belongs to whoever turned it off.
    if (TKillAndXalFreeComportement::IsGloballyActive()) XalFreeAndNil(FContext);
    FContext = nullptr;
    TContainerOrder::ReleaseResources();
}

TOrder_NewEffet* TOrder_NewEffet::Create(TContainerOrder* pere, TMobile* mobile, IIMobileFactory* support) {
    auto* o = TContainerOrder::CreateWithPere<TOrder_NewEffet>(pere);
    o->FMobileWhereToAdd = mobile;
    o->FSupport = support;
    return o;
}

void TOrder_NewEffet::Start() {
    OnStart();
    if (IsOrderGone(this)) return;
    // An effect without child orders has nothing to wait for and finishes at once. The check above
    // comes first because OnStart may have killed this order.
    if (HasNoFils()) Finish();
    else TSuperOrder_NewEffet::Start();
}

void TOrder_NewEffet::Resume() {
    OnResume();
    if (IsOrderGone(this)) return;
    // The same rule as in Start applies when OnResume leaves the order without children.
    if (HasNoFils()) Finish();
    else TSuperOrder_NewEffet::Resume();
}

void TOrder_NewEffet_FireAndForget::Start() {
    TMobile* mobile = FindEffetSupport(this);
    // These defaults are used when no parent order has a mobile: the effect is then launched at
    // the identity matrix, with no camp and no floor.
    TD3DMatrix m = kIdentityMatrix;
    TPlancher* floor = nullptr;
    TCamp* camp = nullptr;
    bool isReseau = false;
    if (mobile) {
        mobile->GetMatrix(m);
        auto* pos = dynamic_cast<TMobilePosition*>(mobile);
        // The floor comes from the mobile itself when it is a position mobile, otherwise from the
        // position mobile it refers to.
        if (!pos) pos = mobile->GetMobilePosition();
        if (pos) floor = pos->GetPlancher();
        if (TunitBalise* u = mobile->GetUnitBalise()) {
            camp = u->GetCamp();
            isReseau = u->GetIsReseau();
        }
    }
    TSuperLauncher_EffetQDL_ToutEnUn* launcher = GetLauncherToutEnUn();
    if (launcher && _Published_EffetDescriptor) {
        auto* marker = launcher->LaunchAtMatrix(_Published_EffetDescriptor, m, camp, floor, nullptr, isReseau);
        // The effect may already be over when the launch returns, so the marker and its order
        // brain are both checked before they are registered as running.
        TOrderCerveauSimultane* brain = marker && !marker->IsXalDead() ? marker->GetOrderCerveau() : nullptr;
        if (brain && !brain->IsXalDead() && EffectsContext().RegisterRunningMapEffet)
            EffectsContext().RegisterRunningMapEffet(brain, _Published_EffetDescriptor);
    }
    // This order does not wait for the effect it launched; it finishes even when no launcher or
    // descriptor was available.
    if (!IsOrderGone(this)) Finish();
}

void TOrderFreeEffetContextParam::FreeContext() {
    // Setting the pointer to nil lets OnKill and ReleaseResources both call this while the context
    // is freed just once.
    XalFreeAndNil(FContext);
}

void TOrderFreeEffetContextParam::OnKill() {
    TContainerOrder::OnKill();
    // Freed after the base kill, so code run by that kill can still read the context.
    FreeContext();
}

void TOrderFreeEffetContextParam::ReleaseResources() {
    // Released without a kill (a free order tree): the context goes too.
    FreeContext();
    TContainerOrder::ReleaseResources();
}

// ---------------------------------------------------------------------------------------------
// The kill-and-free switch

void TKillAndXalFreeComportement::RegisterVarGlobal() { EffectsContext().KillAndXalFree = this; }

void TKillAndXalFreeComportement::ReleaseResources() {
    // Unregisters only itself: if another switch has been registered since, releasing this one
    // must not remove it.
    if (EffectsContext().KillAndXalFree == this) EffectsContext().KillAndXalFree = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}

bool TKillAndXalFreeComportement::IsGloballyActive() {
    TKillAndXalFreeComportement* s = EffectsContext().KillAndXalFree;
    // With no switch registered, freeing is active by default.
    return !s || s->IsActive();
}

// ---------------------------------------------------------------------------------------------
// Actions and suicide

void TEffetDescriptorAction::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                          TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)param;
    auto* o = TContainerOrder::CreateWithPere<TOrderExecuteEffetAction>(order);
    // The flag is copied into the order, where Start and OnKill read it to decide which of the two
    // runs the action.
    o->_Published_ExecuteOnKill = _ExecuteOnKill;
    o->_Published_EffetContextParam = context;
    o->_Published_EffetAction = EffetAction;
}

bool TEffetDescriptorAction::Check() {
    if (!EffetAction) {
        ShowEffetOkError("Il faut specifier une action a l'aide de la propriete EffetAction");
        FError = true;
    }
    // A missing action does not stop the check; the base still tests the weight.
    return TEffetDescriptorTerminal::Check();
}

void TOrderExecuteEffetAction::Start() {
    // Set before the early return, because OnKill needs it to tell an order that was running from
    // one killed before it began.
    FStarted = true;
    // An order that acts on kill does not finish here: it stays open until it is killed.
    if (_Published_ExecuteOnKill) return;
    ExecuteAction();
    if (!IsOrderGone(this)) Finish();
}

void TOrderExecuteEffetAction::OnKill() {
    // Runs before the base kill, while the parent chain used to find the support is still in
    // place. An order that never started does nothing.
    if (_Published_ExecuteOnKill && FStarted) ExecuteAction();
    TContainerOrder::OnKill();
}

void TOrderExecuteEffetAction::ExecuteAction() {
    if (!_Published_EffetAction) return;
    TMobile* m = TSuperOrder_NewEffet::FindEffetSupport(this);
    // Without a support mobile the action still runs, with a nil unit, so each action must be able
    // to deal with that.
    _Published_EffetAction->Execute(m ? m->GetUnitBalise() : nullptr, _Published_EffetContextParam);
}

void TEffetSuicide::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order, TEffetContextParam* context,
                                 TSuperXalObject* param) {
    (void)owner, (void)param;
    auto* o = TContainerOrder::CreateWithPere<TOrderNewEffet_EffetSuicide>(order);
    o->EffetContext = context;
    o->Descriptor = this;
}

void TOrderNewEffet_EffetSuicide::Start() {
    TunitBalise* source = EffetContext ? EffetContext->GetSourceUnitBalise() : nullptr;
    auto* u = dynamic_cast<TunitBalise*>(GetUnit());
    // A copy's death is its owner's word: the owner's death message kills the sender's copy,
    // while what a network marker runs otherwise kills nothing here.
    int64_t sender = 0;
    // True only while a received request runs, and only for a network copy whose ID belongs to the
    // player who sent it. If player 2 sends the request, a copy with PlayerID 2 qualifies and one
    // with PlayerID 3 does not. The request test must stay first, because it fills in sender.
    const bool ownerSaysSo = IsRunningReceivedRequest(&sender) && u && u->GetIsReseau() && u->GetUnitID() &&
                             u->GetUnitID()->PlayerID == sender;
    // The source of the context decides here, not the unit to be killed: an effect whose source is
    // a network copy is held back, while one with a local source or none goes on. The order still
    // finishes, so its parent is not kept waiting.
    if (source && source->GetIsReseau() && !ownerSaysSo) {
        Finish();
        return;
    }
    // A unit that is already dead or dying is left alone, so several suicides on the same unit
    // take effect once.
    if (u && !u->IsXalDead() && !u->IsDying()) {
        // A nil Descriptor is treated like NoMutation: the unit is killed with Kill and does not
        // go through Die.
        if (!Descriptor || Descriptor->NoMutation) u->Kill();
        else u->Die();
    }
    // Killing the unit may have taken down the order tree it was running, this order included.
    if (!IsOrderGone(this)) Finish();
}
