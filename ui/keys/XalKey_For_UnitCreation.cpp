/*
 * Ties a unit-creation callback to a Shift key by letting the binding's handler share ownership of
 * the object that holds the callback.
 */
#include "ui/keys/XalKey_For_UnitCreation.h"

#include <memory>

#include "ui/keys/XalKeyHandler.h"

XAL_IMPLEMENT_CLASS(TXalKey_For_UnitCreation)

TXalKey_For_UnitCreation* TXalKey_For_UnitCreation::Create(int factory, char key, const std::string& name, int index,
                                                           TCreate create) {
    // Where char is signed, a code above 127 would turn negative without the cast; 'Q' (81) gives
    // 260 + 81 = 341.
    const int32_t slot = TXalKeyHandler::kShiftOffset + static_cast<unsigned char>(key);
    std::shared_ptr<TXalKey_For_UnitCreation> self(XalNew<TXalKey_For_UnitCreation>(),
                                                   [](TXalKey_For_UnitCreation* o) { XalFree(o); });
    self->Factory = factory;
    self->Index = index;
    self->Name = name;
    self->CreateUnit = std::move(create);
    TXalKey_For_UnitCreation* raw = self.get();
    // The handler keeps the object alive as long as the binding.
    TXalKey* bound =
        TXalKey::CreateIfFree(slot, [self](TXalKey*) { self->OnKey(); }, std::string(1, key) + ":" + name);
    // The refused handler is gone by now, so self holds the last reference and frees the object
    // here.
    if (!bound) return nullptr;
    raw->Key = bound;
    return raw;
}

void TXalKey_For_UnitCreation::OnKey() {
    if (CreateUnit) CreateUnit(Factory, Index);
}
