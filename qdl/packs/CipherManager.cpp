/*
 * Holds a chosen cipher class and mode and turns them into one cipher object when a call first
 * needs it. Keying and coding both go through GetCipher, so the object exists and has its mode
 * before it is used. InitKey has to come before coding, and again after a change of class, because
 * the key lives in the object that the change releases.
 */
#include "qdl/packs/CipherManager.h"

#include "foundation/object/XalEnum.h"
#include "qdl/packs/Cipher_Blowfish.h"
#include "qdl/packs/Hash.h"
#include "qdl/packs/HashManager.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCipherManager)
void TCipherManager::BindProperties(TPropertyBinder<TCipherManager>& b) {
    b.prop("Algorithm", &TCipherManager::GetAlgorithm, &TCipherManager::SetAlgorithm);
    b.readonly("Description", &TCipherManager::GetDescription).stored(false);
    b.prop("Mode", &TCipherManager::GetMode, &TCipherManager::SetMode)
        .enums(CipherModeEnumInfo())
        .def(TCipherMode::cmCTS);
    b.prop("HashManager", &TCipherManager::GetHashManager, &TCipherManager::SetHashManager);
}
XAL_MARK_INTERNAL(TCipherManager)

const TXalEnumInfo& CipherModeEnumInfo() {
    static const TXalEnumInfo info =
        XalEnumInfoFromList("TCipherMode", "cmCTS, cmCBC, cmCFB, cmOFB, cmECB, cmCTSMAC, cmCBCMAC, cmCFBMAC");
    return info;
}

namespace {
// Abstract classes are refused too, since the manager later calls Create on whatever class it
// accepts.
bool IsCipherClass(TXalClassRef cls) { return cls->InheritsFrom(TCipher::StaticClass()) && !cls->IsAbstract(); }
}  // namespace

TCipherManager::TCipherManager() : FCipherClass(TCipher_Blowfish::StaticClass()) {}

void TCipherManager::ReleaseResources() {
    DropCipher();
    TSuperXalObject::ReleaseResources();
}

void TCipherManager::DropCipher() {
    // The pointer is cleared with the reference, so a second call does nothing and the next
    // GetCipher makes a new object without a key.
    if (FCipher) FCipher->Release();
    FCipher = nullptr;
}

std::string TCipherManager::GetAlgorithm() const { return GetCipherClassName(FCipherClass); }

void TCipherManager::SetAlgorithm(const std::string& name) {
    TXalClassRef cls = FindCipherClass(name);
    if (!cls) throw EProtection("Cipher algorithm [" + name + "] is not registered");
    SetCipherClass(cls);
}

void TCipherManager::SetCipherClass(TXalClassRef cls) {
    // The default replaces nil before IsCipherClass, which dereferences its argument.
    if (!cls) cls = TCipher_Blowfish::StaticClass();
    if (!IsCipherClass(cls)) throw EProtection(cls->ClassName() + " is not a cipher class");
    // Choosing the current class again returns here, so the existing object keeps its key.
    if (cls == FCipherClass) return;
    DropCipher();
    FCipherClass = cls;
}

void TCipherManager::SetMode(TCipherMode mode) {
    // The mode is remembered even without an object, and GetCipher hands it to the one made later.
    FMode = mode;
    if (FCipher) FCipher->SetMode(mode);
}

std::string TCipherManager::GetDescription() const {
    // The sizes are the class's: a throw-away object tells them when none is made yet.
    TCipher* c = FCipher ? FCipher : static_cast<TCipher*>(FCipherClass->Create());
    // KeySize counts bytes: Blowfish's 56 becomes 448, shown as "448bit Key".
    const int32_t keyBits = c->GetSizes().KeySize * 8;
    if (c != FCipher) c->Release();
    return GetCipherClassName(FCipherClass) + ", " + std::to_string(keyBits) + "bit Key";
}

TCipher* TCipherManager::GetCipher() {
    if (!FCipher) {
        FCipher = static_cast<TCipher*>(FCipherClass->Create());
        FCipher->SetMode(FMode);
    }
    return FCipher;
}

void TCipherManager::InitKey(const std::string& passPhrase, const uint8_t* vector) {
    TCipher* c = GetCipher();
    // The hash class is set before each keying, so a changed hash manager takes effect at the next
    // InitKey and not before.
    c->SetHashClass(FHashManager ? FHashManager->GetHashClass() : nullptr);
    c->InitKey(passPhrase, vector);
}

void TCipherManager::EncodeBuffer(const void* source, void* dest, int64_t length) {
    GetCipher()->EncodeBuffer(source, dest, length);
}

void TCipherManager::DecodeBuffer(const void* source, void* dest, int64_t length) {
    GetCipher()->DecodeBuffer(source, dest, length);
}

void TCipherManager::EncodeStream(TStream& source, TStream& dest, int64_t size) {
    TScopedProtectionProgress progress(OnProgress);
    GetCipher()->EncodeStream(source, dest, size);
}

void TCipherManager::DecodeStream(TStream& source, TStream& dest, int64_t size) {
    TScopedProtectionProgress progress(OnProgress);
    GetCipher()->DecodeStream(source, dest, size);
}
