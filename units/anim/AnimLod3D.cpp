/*
 * Plays a model's animation phase turn by turn, and swaps a model's mesh as an effect. For
 * playback, Create turns a duration into a share of a cycle, Step scales it by the last turn's
 * length, and ApplyAdvance moves the phase or ends the order. For the swap, CreateOrders has the
 * modificator resolve its mesh container and adds an order, whose Start finds the support and
 * gives it the container and phase.
 */
#include "units/anim/AnimLod3D.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "app/tasks/TaskControler.h"
#include "app/tasks/TaskControlerKardun.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "qdl/loading/XalRessource.h"
#include "qdl/model/XALBObjects.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/world/graphics/GraphicCaracModel3D.h"
#include "render/world/models/XalRessourceXFile.h"

XAL_IMPLEMENT_CLASS(TOrderPlayAnimationMobileSonAnimLod3D)
XAL_IMPLEMENT_CLASS(TOrderPlayAnimationMobileSonAnimLod3D_Default)
XAL_IMPLEMENT_CLASS(TOrder_NewEffet_ChangeAnimLod3D)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TModel3DModificator)
void TModel3DModificator::BindProperties(TPropertyBinder<TModel3DModificator>& b) {
    b.prop("ModelASE", &TModel3DModificator::ModelASE);
    b.prop("ForceLod0", &TModel3DModificator::ForceLod0);
    b.prop("Clef", &TModel3DModificator::Clef);
}

TCalqueTask* TOrderPlayAnimationMobileSonAnimLod3D::GetCalque() {
    if (TTaskControlerKardun* c = TTaskControlerKardun::Global()) return c->CalqueAnimLod3D1();
    return PatternTimerLayer();
}

double TOrderPlayAnimationMobileSonAnimLod3D_Default::NominalTurnSeconds() {
    const TTaskControler* c = TTaskControler::Global();
    const int32_t us = c ? c->GetTurnMicroseconds() : 0;
    // A turn length of 0 or less must not reach Create, where it would give an advance that never
    // moves the phase forward.
    return us > 0 ? double(us) / 1e6 : 0.05;
}

float TOrderPlayAnimationMobileSonAnimLod3D_Default::TurnRatio() {
    const TTaskControler* c = TTaskControler::Global();
    const float r = c ? c->GetSmoothedRatio() : 1.0f;
    // A zero, negative or non-finite ratio would freeze the phase, run it backwards or spoil it,
    // so it counts as a normal turn.
    return std::isfinite(r) && r > 0 ? r : 1.0f;
}

TOrderPlayAnimationMobileSonAnimLod3D_Default* TOrderPlayAnimationMobileSonAnimLod3D_Default::Create(
    TContainerOrder* pere, float duration, TMobileSonAnimLod3D* model) {
    auto* o = CreateWithPere<TOrderPlayAnimationMobileSonAnimLod3D_Default>(pere);
    o->FModel = model;
    // With turns of 0.05 s, a 2 s cycle advances 0.025 per turn, 40 turns in all; a 0.02 s cycle
    // would give 2.5 and is cut to 1 below. A NaN duration fails the first test and also takes 1.
    const double perTurn = duration > 0 && std::isfinite(duration) ? NominalTurnSeconds() / double(duration) : 1.0;
    o->FAdvancePerTurn = float(std::min(perTurn, 1.0));
    return o;
}

void TOrderPlayAnimationMobileSonAnimLod3D_Default::Step() {
    // Capped again after scaling, as a long turn can pass a whole cycle: 0.5 per turn at a ratio
    // of 3 gives 1.5 and becomes 0.999. From phase 0, one step therefore never reaches the end.
    ApplyAdvance(std::min(FAdvancePerTurn * TurnRatio(), 0.999f));
}

void TOrderPlayAnimationMobileSonAnimLod3D_Default::ApplyAdvance(float d) {
    if (!FModel) return;
    if (FStopAtEnd && FModel->GetPhase() + d >= 1) {
        // The timer stops before the listener is told, because the listener may start another
        // animation and kill this order during the call; hence the IsDying test before Finish.
        StopTimer();
        if (FLaunchOnEnd) FLaunchOnEnd->LaunchOnEnd();
        if (!IsDying()) Finish();
        return;
    }
    FModel->AdvancePhase(d);
}

void TOrderPlayAnimationMobileSonAnimLod3D_Default::OnKill() {
    FLaunchOnEnd = nullptr;
    FModel = nullptr;
    TOrderPlayAnimationMobileSonAnimLod3D::OnKill();
}

// ---- TModel3DModificator ----

namespace {
void ShowModificatorBox(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}
}  // namespace

bool TModel3DModificator::Check() {
    TEffetDescriptorTerminal::Check();
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
    if (!(Clef >= 0 && Clef < 1)) {
        ShowModificatorBox(GetErrorPrefix() + " à une valeur de clef [" + FormatFloatDot(Clef) +
                           "] incorrect ( 0<= val < 1 ).");
        Clef = 0;
    }
    // A bad value has been replaced by now, so the answer is true in either case.
    return true;
}

void TModel3DModificator::XalLoaded() {
    TEffetDescriptorTerminal::XalLoaded();
    Check();
}

void TModel3DModificator::EnumerateRessources(TNewList* list) {
    auto* resources = dynamic_cast<TRessourceList*>(list);
    if (!resources || ModelASE.empty()) return;
    TXalRessource::AddToList(TXalRessourceXFile::StaticClass(), resources, ModelASE);
}

void TModel3DModificator::SetContainer(TNewXalXFile_LodContainer* container) {
    // The new container is counted before the old one is released: if both are the same object,
    // the other order could drop its last reference.
    if (container) container->AddRef();
    if (FContainer) FContainer->ReleaseRef();
    FContainer = container;
    FResolved = true;
}

TNewXalXFile_LodContainer* TModel3DModificator::ResolveContainer() {
    if (FResolved) return FContainer;
    // Set before the attempt, so a mesh that fails to load is tried and logged once and not at
    // each later start.
    FResolved = true;
    if (ModelASE.empty()) return nullptr;
    try {
        TNewXalXFile_LodContainer_Dico* dico = TNewXalXFile_LodContainer_Dico::Global();
        SetContainer(dico->GetContainerForLod(ModelASE, ForceLod0 ? 0 : TNewXalXFile_LodContainer_Dico::CurrentLod(),
                                              nullptr));
    } catch (const std::exception& e) {
        SendDebugMessage("Modele [" + ModelASE + "] de " + GetErrorPrefix() + " : " + e.what());
    }
    return FContainer;
}

void TModel3DModificator::CreateOrders(TEffetDescriptor*, TContainerOrder* order, TEffetContextParam*,
                                       TSuperXalObject*) {
    // Called for its side effect: the mesh is looked up while the orders are being made, and Start
    // then gets the remembered answer.
    ResolveContainer();
    auto* o = TContainerOrder::CreateWithPere<TOrder_NewEffet_ChangeAnimLod3D>(order);
    o->Modificator = this;
}

void TModel3DModificator::ReleaseResources() {
    if (FContainer) FContainer->ReleaseRef();
    FContainer = nullptr;
    TEffetDescriptorTerminal::ReleaseResources();
}

void TOrder_NewEffet_ChangeAnimLod3D::Start() {
    TNewXalXFile_LodContainer* container = Modificator ? Modificator->ResolveContainer() : nullptr;
    TMobile* support = TSuperOrder_NewEffet::FindEffetSupport(this);
    auto* model = support ? dynamic_cast<IIAnimLod3D*>(support) : nullptr;
    if (model && container) {
        container->AddRef();  // the model may hold the last other reference
        model->ChangeLodContainer(container);
        model->SetPhase(Modificator->Clef);
        container->ReleaseRef();
    }
    if (!IsDying()) Finish();
}
