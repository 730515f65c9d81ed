/*
 * Plays a building's climb or descent effect on a unit that takes the lift. The descriptor builds
 * the passage and gives it the building, the two effects and, when known, the lift. Both launch
 * methods end in Launch, which puts building, unit and lift into one context and hands the effect
 * to the launcher.
 */
#include "effects/lifts/PassageForAscenseur.h"

#include "effects/descriptors/Launchers.h"
#include "foundation/containers/FormationListBase.h"
#include "world/mobiles/MobilePosition.h"
#include "world/units/EffetContextParam.h"

XAL_IMPLEMENT_CLASS(TPassageForAscenseur)
XAL_MARK_INTERNAL(TPassageForAscenseur)
XAL_IMPLEMENT_CLASS(TPassageDescriptorForAscenseur)

void AppendPassageForAscenseurClasses(std::vector<TXalClassRef>& list) {
    list.push_back(TPassageDescriptorForAscenseur::StaticClass());
}

// ---- TPassageForAscenseur ----
void TPassageForAscenseur::AfterConstruction() {
    // SetAscenseur writes through this holder, and the descriptor calls it right after XalNew, so
    // the holder has to be made here.
    FAscenseur = XalNew<TKillableList_OneKillableXalObject>();
    inherited::AfterConstruction();
}

void TPassageForAscenseur::ReleaseResources() {
    if (FAscenseur) FAscenseur->Kill();
    FAscenseur = nullptr;
    inherited::ReleaseResources();
}

void TPassageForAscenseur::SetAscenseur(TAscenseur* lift) { FAscenseur->SetObject(lift); }

TAscenseur* TPassageForAscenseur::GetAscenseur() const {
    return FAscenseur ? static_cast<TAscenseur*>(FAscenseur->GetObject()) : nullptr;
}

void TPassageForAscenseur::LaunchMontee(TAscenseur* lift, TunitBalise* unit) { Launch(EffetMontee, lift, unit); }

void TPassageForAscenseur::LaunchDescente(TAscenseur* lift, TunitBalise* unit) { Launch(EffetDescente, lift, unit); }

void TPassageForAscenseur::Launch(TEffetDescriptor* effect, TAscenseur* lift, TunitBalise* unit) {
    TSuperLauncher_GraphicCaracEffetLauncher* launcher = GetGraphicCaracEffetLauncher();
    TMobile* on = unit ? unit->GetMobilePosition() : nullptr;
    // Without an effect, a launcher or a position for the unit, nothing is played and the launch
    // count does not move.
    if (!effect || !launcher || !on) return;
    // The caller's lift comes first; the passage's own lift only fills in for null.
    if (!lift) lift = GetAscenseur();
    // The building is the launch's source (the actions' carrier) and owns the effect.
    TEffetContextParam* context = Unit ? Unit->CreateEffetContextParam() : nullptr;
    // `Unit` is the building and `unit` the one that rides: the first gives the context its owner,
    // the second is its target. Without a building the effect is still launched, with a null
    // context.
    if (context) {
        context->SetOwnerMobile(Unit->GetMobilePosition());
        context->SetCibleUnitBalise(unit);
        context->SetAscenseur(lift);
    }
    ++FLaunches;
    launcher->LaunchOnMobileBrain(effect, on, context, nullptr);
}

// ---- TPassageDescriptorForAscenseur ----
TPassage* TPassageDescriptorForAscenseur::CreatePassage(TunitBalise* unit) {
    // Until SetAscenseur is called, the context's lift can only be the one passed to LaunchMontee
    // or LaunchDescente.
    return CreatePassageForAscenseur(unit, nullptr);
}

TPassageForAscenseur* TPassageDescriptorForAscenseur::CreatePassageForAscenseur(TunitBalise* unit, TAscenseur* lift) {
    auto* p = XalNew<TPassageForAscenseur>();
    p->Unit = unit;
    p->EffetMontee = EffetMontee;
    p->EffetDescente = EffetDescente;
    p->SetAscenseur(lift);
    return p;
}
