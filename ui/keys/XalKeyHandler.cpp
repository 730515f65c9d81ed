/*
 * Keeps the keyboard commands in one flat array of bindings and runs the matching handler for a
 * key message. A binding enters through TXalKey::Create, which CreateGameKey, CreateDevKey and
 * CreateIfFree reach after checking that the slot is empty. On input, the key code and the
 * modifiers give a slot, and IsEnabled decides at that moment whether the binding there may
 * answer. TXalKeyHandler::Create has to run before those three helpers, since they bind into the
 * global table and return nil without one.
 */
#include "ui/keys/XalKeyHandler.h"

#include "foundation/services/XalLigneCommande.h"
#include "platform/input/InputMessages.h"
#include "ui/UiContext.h"
#include "ui/keys/CheatCodeManager.h"

XAL_IMPLEMENT_CLASS(TXalKeyHandler)
XAL_IMPLEMENT_CLASS(TXalKey)

TXalKeyHandler* TXalKeyHandler::Create() {
    TUiContext& c = UiContext();
    // A later call returns the existing table, so the command line is read only when the table is
    // made.
    if (c.KeyHandler) return c.KeyHandler;
    auto* h = XalNew<TXalKeyHandler>();
    c.KeyHandler = h;
    const TXalLigneCommande* options = XalLigneCommande();
    h->DevModeAsked = options && options->IsDeclared("-devmode") && options->GetBool("-devmode");
    h->DevKeysAllowed = h->DevModeAsked;
    h->FNode.reset(TUserInputDependantCallbackObject::Create(h));
    return h;
}

TXalKeyHandler* TXalKeyHandler::Global() { return UiContext().KeyHandler; }

void TXalKeyHandler::ReleaseResources() {
    // The input node was made for this table, so it goes before the bindings that OnUserInput
    // would look up.
    FNode.reset();
    for (TXalKey*& k : FSlots) XalFreeAndNil(k);
    for (TXalKey* k : FReplaced) XalFree(k);
    FReplaced.clear();
    if (UiContext().KeyHandler == this) UiContext().KeyHandler = nullptr;
    inherited::ReleaseResources();
}

int32_t TXalKeyHandler::GetModifierOffset(bool shift, bool ctrl, bool alt) {
    if (shift && ctrl) return kCtrlShiftOffset;
    if (shift) return kShiftOffset;
    if (ctrl) return kCtrlOffset;
    if (alt) return kAltOffset;
    return 0;
}

TXalKey* TXalKeyHandler::GetSlot(int32_t slot) const {
    return slot >= 0 && slot < kSlotCount ? FSlots[size_t(slot)] : nullptr;
}

TXalKey* TXalKeyHandler::FindBinding(int32_t key, bool shift, bool alt, bool ctrl) const {
    if (key == kNeverBoundKey || key < 0 || key > 255) return nullptr;
    // GetModifierOffset takes Ctrl before Alt, unlike this method. Shift with key 65 gives 260 +
    // 65 = 325.
    TXalKey* k = GetSlot(GetModifierOffset(shift, ctrl, alt) + key);
    return k && k->IsEnabled() ? k : nullptr;
}

void TXalKeyHandler::Store(TXalKey* key) {
    // No range check here: TXalKey::Create has already refused slots outside the table.
    TXalKey*& slot = FSlots[size_t(key->Slot)];
    if (slot && slot != key) FReplaced.push_back(slot);
    slot = key;
}

void TXalKeyHandler::OnUserInput() {
    const TVirtualUserInputState* state = CurrentUserInputState();
    if (!state) return;
    const platform::TAppMessage& m = state->Message();
    if (!platform::IsKeyMessage(m.Id) || m.WParam < 0 || m.WParam > 255) return;
    const int32_t key = int32_t(m.WParam);
    const bool up = platform::IsKeyUpMessage(m.Id);
    if (up)
        if (TCheatCodeManager* cheats = TCheatCodeManager::Global()) cheats->OnKey(key);
    // The cheat code may have changed the table's state: look the binding up afterwards.
    TXalKey* k = FindBinding(key, state->IsShiftDown(), state->IsAltDown(), state->IsControlDown());
    if (!k) return;
    // The copy keeps the closure alive if the handler reassigns itself, and a binding replaced
    // meanwhile lives on in FReplaced, so k stays valid.
    const TXalKey::THandler handler = up ? k->OnKeyUp : k->OnKeyDown;
    if (handler) handler(k);
}

TXalKey* TXalKey::Create(TXalKeyHandler* table, const std::string& help, int32_t slot) {
    if (!table || slot < 0 || slot >= TXalKeyHandler::kSlotCount) return nullptr;
    auto* k = XalNew<TXalKey>();
    k->Table = table;
    k->Slot = slot;
    k->Help = help;
    table->Store(k);
    return k;
}

namespace {
TXalKey* BindIfFree(int32_t slot, const std::string& help) {
    TXalKeyHandler* table = TXalKeyHandler::Global();
    // A disabled binding still occupies its slot, so a developer key blocks a later binding even
    // while developer keys are off.
    if (!table || slot < 0 || slot >= TXalKeyHandler::kSlotCount || table->GetSlot(slot)) return nullptr;
    return TXalKey::Create(table, help, slot);
}
}  // namespace

TXalKey* TXalKey::CreateGameKey(int32_t slot, THandler onKeyUp, const std::string& help) {
    TXalKey* k = BindIfFree(slot, help);
    if (k) k->OnKeyUp = std::move(onKeyUp);
    return k;
}

TXalKey* TXalKey::CreateDevKey(int32_t slot, THandler onKeyUp, const std::string& help) {
    TXalKey* k = CreateGameKey(slot, std::move(onKeyUp), help);
    if (k) k->DevKey = true;
    return k;
}

TXalKey* TXalKey::CreateIfFree(int32_t slot, THandler onKeyDown, const std::string& help) {
    TXalKey* k = BindIfFree(slot, help);
    if (k) {
        k->OnKeyDown = std::move(onKeyDown);
        k->DevKey = true;
    }
    return k;
}

bool TXalKey::IsEnabled() const {
    if (!Table) return false;
    // Read at each lookup, so changing DevKeysAllowed takes effect without binding anything again.
    if (DevKey && !Table->DevKeysAllowed) return false;
    return !Table->KeysDisabled || WorksWhileDisabled;
}

bool TKeysFunctions::IsShiftDown() {
    const TUserInputStateBufferSwapper* s = TUserInputStateBufferSwapper::Global();
    return s && s->Live().IsShiftDown();
}

bool TKeysFunctions::IsControlDown() {
    const TUserInputStateBufferSwapper* s = TUserInputStateBufferSwapper::Global();
    return s && s->Live().IsControlDown();
}
