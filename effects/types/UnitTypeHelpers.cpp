/*
 * Implements the small objects around the unit types. The start-up helpers share one pattern:
 * AfterConstruction puts the object in its slot of the effects context, Global reads that slot,
 * and ReleaseResources empties it again. While resources are being generated, the after-load
 * helper passes loaded types on to the generation mode through these slots. The passage and
 * graphic data descriptors are filled from bound properties, then checked in XalLoaded, which
 * shows a box for a missing value.
 */
#include "effects/types/UnitTypeHelpers.h"

#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "effects/types/TypeWarrior.h"
#include "platform/Dialog.h"
#include "qdl/model/XALBObjects.h"

namespace {
// Returns nothing to the caller, so one failed check does not keep the checks after it from
// running.
void ShowHelperCheck(const std::string& text, bool yesButton) {
    platform::ShowDialog(platform::TDialogIcon::Error,
                         yesButton ? platform::TDialogButtons::YesNo : platform::TDialogButtons::Ok, "", text);
}
// Each helper holds its own slot of the context while it lives.
template <class T> void TakeSlot(T*& slot, T* self) { slot = self; }
// Clears the slot only if it still holds this object. If helper A is created and then B of the
// same kind, B replaces A; releasing A later must leave B in place. Releasing B first sets the
// slot to nil, not back to A.
template <class T> void LeaveSlot(T*& slot, T* self) {
    if (slot == self) slot = nullptr;
}
}  // namespace

XAL_IMPLEMENT_CLASS(THackOnUB)
void THackOnUB::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    // Done after the base construction; from here on Global returns this object.
    TakeSlot(EffectsContext().UnitTypes.HackOnUB, this);
}
void THackOnUB::ReleaseResources() {
    // Leaves the slot before the base release, so that Global no longer hands out an object that
    // is being torn down.
    LeaveSlot(EffectsContext().UnitTypes.HackOnUB, this);
    TSuperXalObject::ReleaseResources();
}
// Nil before a helper is created and after it is released, so callers must test the result. The
// context refers to the helper and does not create one on demand.
THackOnUB* THackOnUB::Global() { return EffectsContext().UnitTypes.HackOnUB; }
// Inherits the construction and release of THackOnUB and so takes the same HackOnUB slot;
// whichever of the two kinds was created last is what THackOnUB::Global returns.
XAL_IMPLEMENT_CLASS(TCommonHackOnUB)

XAL_IMPLEMENT_CLASS(TVirtualHelper_CreateAdditionalPropertyMobile)
void TVirtualHelper_CreateAdditionalPropertyMobile::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    // Has a slot of its own, so it can live beside the other helpers without replacing them.
    TakeSlot(EffectsContext().UnitTypes.CreateAdditionalPropertyMobile, this);
}
void TVirtualHelper_CreateAdditionalPropertyMobile::ReleaseResources() {
    LeaveSlot(EffectsContext().UnitTypes.CreateAdditionalPropertyMobile, this);
    TSuperXalObject::ReleaseResources();
}
TVirtualHelper_CreateAdditionalPropertyMobile* TVirtualHelper_CreateAdditionalPropertyMobile::Global() {
    return EffectsContext().UnitTypes.CreateAdditionalPropertyMobile;
}

XAL_IMPLEMENT_CLASS(TTypeWarriorModeGeneration_RessourcesEnumeration)
void TTypeWarriorModeGeneration_RessourcesEnumeration::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    TakeSlot(EffectsContext().UnitTypes.ModeGeneration, this);
}
void TTypeWarriorModeGeneration_RessourcesEnumeration::ReleaseResources() {
    LeaveSlot(EffectsContext().UnitTypes.ModeGeneration, this);
    TSuperXalObject::ReleaseResources();
}
TTypeWarriorModeGeneration_RessourcesEnumeration* TTypeWarriorModeGeneration_RessourcesEnumeration::Global() {
    return EffectsContext().UnitTypes.ModeGeneration;
}

XAL_IMPLEMENT_CLASS(THelperTypeWarriorAfterXalLoad)
void THelperTypeWarriorAfterXalLoad::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    TakeSlot(EffectsContext().UnitTypes.AfterXalLoad, this);
}
void THelperTypeWarriorAfterXalLoad::ReleaseResources() {
    LeaveSlot(EffectsContext().UnitTypes.AfterXalLoad, this);
    TSuperXalObject::ReleaseResources();
}
THelperTypeWarriorAfterXalLoad* THelperTypeWarriorAfterXalLoad::Global() { return EffectsContext().UnitTypes.AfterXalLoad; }
void THelperTypeWarriorAfterXalLoad::AfterXalLoad(TSuperXalObject* loaded) {
    // The loader's objects can be of any class. The cast gives nil for a nil object or one that is
    // not a unit type, and both are passed over.
    auto* type = dynamic_cast<TTypeWarrior*>(loaded);
    if (!type || !EffectsContext().UnitTypes.GeneratingRessources) return;
    // The flag and the slot are set separately, so the mode can be nil even while
    // GeneratingRessources is true.
    if (auto* mode = TTypeWarriorModeGeneration_RessourcesEnumeration::Global()) mode->EnumerateType(type);
}

XAL_IMPLEMENT_CLASS(TTypeWarrior_AsyncLoad)
void TTypeWarrior_AsyncLoad::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    TakeSlot(EffectsContext().UnitTypes.AsyncLoad, this);
}
void TTypeWarrior_AsyncLoad::ReleaseResources() {
    LeaveSlot(EffectsContext().UnitTypes.AsyncLoad, this);
    TSuperXalObject::ReleaseResources();
}
TTypeWarrior_AsyncLoad* TTypeWarrior_AsyncLoad::Global() { return EffectsContext().UnitTypes.AsyncLoad; }

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalRessourceTypeWarrior)
void TXalRessourceTypeWarrior::BindProperties(TPropertyBinder<TXalRessourceTypeWarrior>& b) {
    b.prop("TypeWarrior", &TXalRessourceTypeWarrior::TypeWarrior);
}
bool TXalRessourceTypeWarrior::SameResource(const TXalRessource* other) const {
    // A nil or differently typed resource fails the cast and compares as different. The types are
    // compared by pointer, so two references that both name no type count as the same.
    auto* o = dynamic_cast<const TXalRessourceTypeWarrior*>(other);
    return o && o->TypeWarrior == TypeWarrior;
}

// ---- passages ----
XAL_IMPLEMENT_CLASS(TPassage)
XAL_MARK_INTERNAL(TPassage)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TPassageDescriptor)
void TPassageDescriptor::BindProperties(TPropertyBinder<TPassageDescriptor>& b) {
    // A literal effect is the descriptor's own; a named one stays the database's.
    b.prop("EffetMontee", &TPassageDescriptor::EffetMontee).owned();
    b.prop("EffetDescente", &TPassageDescriptor::EffetDescente).owned();
}
void TPassageDescriptor::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // The two effects are checked one by one, so a descriptor without either shows two boxes. The
    // pointers may still be nil afterwards, which is why EnumerateRessources tests them again.
    if (!EffetMontee) ShowHelperCheck("Il faut definir EffetMontee dans " + ClassName(), false);
    if (!EffetDescente) ShowHelperCheck("Il faut definir EffetDescente dans " + ClassName(), false);
}
void TPassageDescriptor::ReleaseResources() {
    // Goes by the owned marks set in BindProperties, and must run before the base release while
    // the properties are still intact.
    XalReleaseOwnedProperties(this, StaticClass());
    TSuperXalObject::ReleaseResources();
}
// The passage borrows its unit and effects: only pointers are copied, and TPassage releases none
// of them. Effects the descriptor owns go away with the descriptor, so a passage must not use them
// after that.
TPassage* TPassageDescriptor::CreatePassage(TunitBalise* unit) {
    auto* p = XalNew<TPassage>();
    p->Unit = unit;
    p->EffetMontee = EffetMontee;
    p->EffetDescente = EffetDescente;
    return p;
}
void TPassageDescriptor::EnumerateRessources(TNewList* list) {
    if (EffetMontee) EnumRessources(EffetMontee, list);
    if (EffetDescente) EnumRessources(EffetDescente, list);
}

// ---- additional graphic data ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicDataAnimSimple)
void TGraphicDataAnimSimple::BindProperties(TPropertyBinder<TGraphicDataAnimSimple>& b) {
    b.prop("ModelASE", &TGraphicDataAnimSimple::ModelASE);
}
void TGraphicDataAnimSimple::XalLoaded() {
    TSuperXalObject::XalLoaded();
    if (ModelASE.empty()) ShowHelperCheck("Il faut definir ModelASE dans " + ClassName(), true);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicDataAnim)
void TGraphicDataAnim::BindProperties(TPropertyBinder<TGraphicDataAnim>& b) {
    b.prop("Key", &TGraphicDataAnim::Key);
    b.prop("LongueurPas", &TGraphicDataAnim::LongueurPas);
}
void TGraphicDataAnim::XalLoaded() {
    // The parent's check runs first, so a missing ModelASE is reported before Key and LongueurPas.
    TGraphicDataAnimSimple::XalLoaded();
    if (!Key) ShowHelperCheck("Il faut definir Key dans " + ClassName(), true);
    // Written as a negated comparison so that NaN is reported too, along with negative values and
    // the default of 0.
    if (!(LongueurPas > 0)) ShowHelperCheck("Il faut definir LongueurPas > 0 dans " + ClassName(), true);
}
void TGraphicDataAnim::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    TGraphicDataAnimSimple::ReleaseResources();
}
