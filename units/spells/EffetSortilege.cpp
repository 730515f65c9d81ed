/*
 * Lets effects and actions put spells and hit-point changes on units. A spell descriptor adds an
 * order to an effect's tree; when the order starts, it has the descriptor make a spell on the unit
 * that carries the effect, and when the order is killed the spell goes with it. The descriptors
 * differ in the spell they make and the values they hand it, and give nil for a unit without a
 * spell handler. Checks made at load only show a message, so CreateSortilege tests the needed
 * references again. The two actions at the end work straight on a unit, without an order.
 */
#include "units/spells/EffetSortilege.h"

#include "effects/targets/EffetDescriptorSurCible.h"
#include "effects/types/TypeWarrior.h"
#include "foundation/containers/FormationListBase.h"
#include "foundation/services/XalLogger.h"
#include "platform/Dialog.h"
#include "units/combat/FightRulesPlugIn.h"
#include "units/spells/Sortilege.h"
#include "units/spells/SortilegeRadar.h"
#include "world/mobiles/Mobile.h"
#include "world/units/Camp.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS(TEffetDescriptorSortilege)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TOrder_NewEffetSortilege)
void TOrder_NewEffetSortilege::BindProperties(TPropertyBinder<TOrder_NewEffetSortilege>& b) {
    // The quoted name is the key under which the value is bound, separate from the C++ member:
    // renaming the member is free, while changing the text would part it from data stored under
    // the old key.
    b.prop("_Published_EffetDescriptorSortilege", &TOrder_NewEffetSortilege::_Published_EffetDescriptorSortilege);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorSortilegeModifDamageInflige)
void TEffetDescriptorSortilegeModifDamageInflige::BindProperties(
    TPropertyBinder<TEffetDescriptorSortilegeModifDamageInflige>& b) {
    b.prop("MultiplicateurDamage", &TEffetDescriptorSortilegeModifDamageInflige::MultiplicateurDamage);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorSortilegeModifDamageRecu)
void TEffetDescriptorSortilegeModifDamageRecu::BindProperties(
    TPropertyBinder<TEffetDescriptorSortilegeModifDamageRecu>& b) {
    b.prop("MultiplicateurDamage", &TEffetDescriptorSortilegeModifDamageRecu::MultiplicateurDamage);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorSortilegeMultiplicateurVitesse)
void TEffetDescriptorSortilegeMultiplicateurVitesse::BindProperties(
    TPropertyBinder<TEffetDescriptorSortilegeMultiplicateurVitesse>& b) {
    b.prop("MultiplicateurVitesse", &TEffetDescriptorSortilegeMultiplicateurVitesse::MultiplicateurVitesse);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorSortilegeInvisibilite)
void TEffetDescriptorSortilegeInvisibilite::BindProperties(TPropertyBinder<TEffetDescriptorSortilegeInvisibilite>& b) {
    b.prop("DistanceMaxEnCases", &TEffetDescriptorSortilegeInvisibilite::DistanceMaxEnCases);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorSortilegeLimiteDistanceDeVisionFOW)
void TEffetDescriptorSortilegeLimiteDistanceDeVisionFOW::BindProperties(
    TPropertyBinder<TEffetDescriptorSortilegeLimiteDistanceDeVisionFOW>& b) {
    b.prop("DistanceMaxEnCases", &TEffetDescriptorSortilegeLimiteDistanceDeVisionFOW::DistanceMaxEnCases);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorSortilegeLimiteDistanceDeVisionReaction)
void TEffetDescriptorSortilegeLimiteDistanceDeVisionReaction::BindProperties(
    TPropertyBinder<TEffetDescriptorSortilegeLimiteDistanceDeVisionReaction>& b) {
    b.prop("DistanceMaxEnCases", &TEffetDescriptorSortilegeLimiteDistanceDeVisionReaction::DistanceMaxEnCases);
}
// This spell and the next have no value to set, hence the macro without properties.
XAL_IMPLEMENT_CLASS(TEffetDescriptorSortilegeConfusion)
XAL_IMPLEMENT_CLASS(TEffetDescriptorSortilegeRendIncontrolableParLeJoueur)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorSortilegeChangeUnitIACategory)
void TEffetDescriptorSortilegeChangeUnitIACategory::BindProperties(
    TPropertyBinder<TEffetDescriptorSortilegeChangeUnitIACategory>& b) {
    b.prop("UnitIACategory", &TEffetDescriptorSortilegeChangeUnitIACategory::UnitIACategory);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorSortilegeChangeCamp)
void TEffetDescriptorSortilegeChangeCamp::BindProperties(TPropertyBinder<TEffetDescriptorSortilegeChangeCamp>& b) {
    // Two ways to say the camp, of which XalLoaded wants exactly one: fixed here, or chosen by the
    // selector when the spell is made.
    b.prop("Camp", &TEffetDescriptorSortilegeChangeCamp::Camp);
    b.prop("CampSelectionneur", &TEffetDescriptorSortilegeChangeCamp::CampSelectionneur);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetDescriptorSortilegeRadar)
void TEffetDescriptorSortilegeRadar::BindProperties(TPropertyBinder<TEffetDescriptorSortilegeRadar>& b) {
    b.prop("ScannerDescriptor", &TEffetDescriptorSortilegeRadar::ScannerDescriptor);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetActionChangePV)
void TEffetActionChangePV::BindProperties(TPropertyBinder<TEffetActionChangePV>& b) {
    b.prop("Quantite", &TEffetActionChangePV::Quantite);
}
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TEffetActionLanceMaladie)
void TEffetActionLanceMaladie::BindProperties(TPropertyBinder<TEffetActionLanceMaladie>& b) {
    b.prop("DureeEnSecondes", &TEffetActionLanceMaladie::DureeEnSecondes);
    b.prop("ChangePVParSeconde", &TEffetActionLanceMaladie::ChangePVParSeconde);
}

namespace {
// An illness ticks every 5 turns.
constexpr int32_t kMaladiePeriodTurns = 5;

// Shows the message and returns: loading goes on with the object as it is, so code that runs later
// cannot count on the checks having passed.
void SortilegeLoadError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Spell effects

void TEffetDescriptorSortilege::CreateOrders(TEffetDescriptor* owner, TContainerOrder* order,
                                             TEffetContextParam* context, TSuperXalObject* param) {
    (void)owner, (void)context, (void)param;
    // Only the order is made here; the unit is looked for in Start. One descriptor may serve many
    // orders, so the running spell is kept in the order and never in the descriptor.
    auto* o = TContainerOrder::CreateWithPere<TOrder_NewEffetSortilege>(order);
    o->_Published_EffetDescriptorSortilege = this;
}

// Nil before a spell has been made, and again when the holder is empty; Start and OnKill rely on
// both cases.
TSortilege* TOrder_NewEffetSortilege::GetSortilege() const {
    return FSortilege ? static_cast<TSortilege*>(FSortilege->GetObject()) : nullptr;
}

void TOrder_NewEffetSortilege::Start() {
    // A second Start while the spell is still held does nothing, so one order never stacks two
    // spells. Once the holder is empty, a new Start may make another.
    if (GetSortilege() || !_Published_EffetDescriptorSortilege) return;
    TMobile* support = TSuperOrder_NewEffet::FindEffetSupport(this);
    // A support that is dead is not asked for its unit. An effect without a support, or whose unit
    // is no longer alive, leaves the order without a spell.
    TunitBalise* unit = support && !support->IsXalDead() ? support->GetUnitBalise() : nullptr;
    if (!unit || !unit->IsAlive()) return;
    TSortilege* s = _Published_EffetDescriptorSortilege->CreateSortilege(unit);
    if (!s) return;  // no spells on this unit: the order waits for its end
    // The holder is made with the first spell and used again by later ones.
    if (!FSortilege) FSortilege = XalNew<TKillableList_OneKillableXalObject>();
    FSortilege->SetObject(s);
    SendDebugMessage("Spell : " + UnitLogName(unit) + " under " + s->ClassName());
}

void TOrder_NewEffetSortilege::OnKill() {
    TContainerOrder::OnKill();
    // The spell is killed while the holder can still reach it: once FSortilege is nil,
    // GetSortilege answers nil and the spell would outlive its order.
    if (TSortilege* s = GetSortilege()) s->Kill();
    if (FSortilege) FSortilege->Kill();
    FSortilege = nullptr;
}

void TOrder_NewEffetSortilege::ReleaseResources() {
    // After OnKill the holder is nil already and this does nothing. It matters for an order
    // released without having been killed, and it lets go of the holder without killing the spell
    // itself.
    if (FSortilege) FSortilege->Kill();
    FSortilege = nullptr;
    TContainerOrder::ReleaseResources();
}

// Writes CreateSortilege for the spells that carry one number. The value is cast to float whatever
// the property's type, so a distance of 6 is handed on as 6.0. A unit without a handler gives nil,
// which Start takes as no spell. Confusion has no number of its own and passes 0 to fit the same
// mould.
#define XAL_SORTILEGE_FROM_MODIFICATOR(Descriptor, Spell, Value)                                \
    TSortilege* Descriptor::CreateSortilege(TunitBalise* unit) {                                \
        TSortilegeHandler* h = SortilegeHandlerOf(unit);                                        \
        return h ? TSortilegeWithValueModificator::CreateFor<Spell>(h, float(Value)) : nullptr; \
    }
// The first two use properties of the same name but belong to different classes and make different
// spells, one for damage dealt and one for damage received. A new kind with a single number needs
// one more line here, besides its class and its binding.
XAL_SORTILEGE_FROM_MODIFICATOR(TEffetDescriptorSortilegeModifDamageInflige, TSortilegeModifDamageInflige,
                               MultiplicateurDamage)
XAL_SORTILEGE_FROM_MODIFICATOR(TEffetDescriptorSortilegeModifDamageRecu, TSortilegeModifDamageRecu,
                               MultiplicateurDamage)
XAL_SORTILEGE_FROM_MODIFICATOR(TEffetDescriptorSortilegeMultiplicateurVitesse, TSortilegeMultiplicateurVitesse,
                               MultiplicateurVitesse)
XAL_SORTILEGE_FROM_MODIFICATOR(TEffetDescriptorSortilegeInvisibilite, TSortilegeInvisibilite, DistanceMaxEnCases)
XAL_SORTILEGE_FROM_MODIFICATOR(TEffetDescriptorSortilegeLimiteDistanceDeVisionFOW,
                               TSortilegeLimiteDistanceDeVisionFOW, DistanceMaxEnCases)
XAL_SORTILEGE_FROM_MODIFICATOR(TEffetDescriptorSortilegeLimiteDistanceDeVisionReaction,
                               TSortilegeLimiteDistanceDeVisionReaction, DistanceMaxEnCases)
XAL_SORTILEGE_FROM_MODIFICATOR(TEffetDescriptorSortilegeConfusion, TSortilegeConfusion, 0)
#undef XAL_SORTILEGE_FROM_MODIFICATOR

TSortilege* TEffetDescriptorSortilegeRendIncontrolableParLeJoueur::CreateSortilege(TunitBalise* unit) {
    // Made from the handler alone, with no value to pass, so it stands outside the macro.
    TSortilegeHandler* h = SortilegeHandlerOf(unit);
    return h ? TSortilegeRendIncontrolableParLeJoueur::Create(h) : nullptr;
}

void TEffetDescriptorSortilegeChangeUnitIACategory::XalLoaded() {
    TEffetDescriptorSortilege::XalLoaded();
    // Tells the user at load what would otherwise show only as a spell that never appears, since
    // CreateSortilege answers nil without a category.
    if (!UnitIACategory) SortilegeLoadError(std::string("Il faut UnitIACategory <> nil dans ") + ClassName());
}

TSortilege* TEffetDescriptorSortilegeChangeUnitIACategory::CreateSortilege(TunitBalise* unit) {
    TSortilegeHandler* h = SortilegeHandlerOf(unit);
    return h && UnitIACategory ? TSortilegeChangeUnitIACategory::Create(h, UnitIACategory) : nullptr;
}

void TEffetDescriptorSortilegeChangeCamp::XalLoaded() {
    TEffetDescriptorSortilege::XalLoaded();
    // Of the four cases two pass: Camp alone and CampSelectionneur alone. Both together get the
    // first message, neither gets the second.
    if (Camp && CampSelectionneur)
        SortilegeLoadError(std::string("Il ne faut pas definir Camp et CampSelectionneur dans ") + ClassName());
    else if (!Camp && !CampSelectionneur)
        SortilegeLoadError(std::string("Il faut definir Camp ou CampSelectionneur dans ") + ClassName());
}

TCamp* TEffetDescriptorSortilegeChangeCamp::ChosenCamp() const {
    // The selector comes first, and Camp serves when it is missing or finds no camp. With a
    // selector alone that finds none the answer is nil, and no spell is made.
    if (CampSelectionneur)
        if (TCamp* c = CampSelectionneur->SelectCamp()) return c;
    return Camp;
}

TSortilege* TEffetDescriptorSortilegeChangeCamp::CreateSortilege(TunitBalise* unit) {
    TSortilegeHandler* h = SortilegeHandlerOf(unit);
    // Asked at each casting instead of once at load, so a selector may give another camp the next
    // time.
    TCamp* camp = ChosenCamp();
    return h && camp ? TSortilegeChangeCamp::Create(h, camp) : nullptr;
}

void TEffetDescriptorSortilegeRadar::XalLoaded() {
    TEffetDescriptorSortilege::XalLoaded();
    if (!ScannerDescriptor) SortilegeLoadError(std::string("Il faut ScannerDescriptor <> nil dans ") + ClassName());
}

TSortilege* TEffetDescriptorSortilegeRadar::CreateSortilege(TunitBalise* unit) {
    // The radar spell is created on the unit, not on its handler; the handler is looked up only to
    // refuse units that take no spells, as the other descriptors do.
    return SortilegeHandlerOf(unit) && ScannerDescriptor ? TSortilegeRadar::Create(unit, ScannerDescriptor) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Hit-point actions

void TEffetActionChangePV::Execute(TunitBalise* unit, TEffetContextParam* context) {
    (void)context;
    // A unit without fight rules is left as it is. Quantite is handed on with its sign unchanged.
    if (TFightRulesPlugIn* rules = FightRulesOf(unit)) rules->ChangePV(nullptr, float(Quantite));
}

void TEffetActionLanceMaladie::XalLoaded() {
    TEffetAction::XalLoaded();
    // Zero passes this test; only a negative duration gets the message.
    if (DureeEnSecondes < 0) SortilegeLoadError(std::string("Il faut DureeEnSecondes >= 0 dans ") + ClassName());
}

// The illness is not kept here, unlike the spell of an order: nothing in this action ends it, and
// its duration is handed over at the start. Mind the units, as duration and change are given in
// seconds but the period in turns. A nil or dead unit gets nothing.
void TEffetActionLanceMaladie::Execute(TunitBalise* unit, TEffetContextParam* context) {
    (void)context;
    if (unit && unit->IsAlive())
        TSortilegeMaladie::Create(unit, DureeEnSecondes, ChangePVParSeconde, kMaladiePeriodTurns);
}
