/*
 * Holds a hash class rather than a hash object, so the const calculations share no running state:
 * each works on a new object that is released afterwards. SetAlgorithm looks a name up and hands
 * the class to SetHashClass, the one place that checks and stores a choice. CalcStream drives its
 * own object and lends OnProgress to the global progress handler for that call.
 */
#include "qdl/packs/HashManager.h"

#include "platform/Stream.h"
#include "qdl/packs/Hash.h"
#include "qdl/packs/Hash_RipeMD256.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(THashManager)
void THashManager::BindProperties(TPropertyBinder<THashManager>& b) {
    b.prop("Algorithm", &THashManager::GetAlgorithm, &THashManager::SetAlgorithm);
    b.readonly("Description", &THashManager::GetDescription).stored(false);
}
XAL_MARK_INTERNAL(THashManager)

TScopedProtectionProgress::TScopedProtectionProgress(TProtectionProgress handler) {
    // Without a handler FInstalled stays false, so the destructor leaves the global one alone.
    if (!handler) return;
    FPrevious = GetProtectionProgress();
    SetProtectionProgress(handler);
    FInstalled = true;
}

TScopedProtectionProgress::~TScopedProtectionProgress() {
    // Tests the flag, not FPrevious, because a null previous handler must be restored too.
    if (FInstalled) SetProtectionProgress(FPrevious);
}

namespace {
// A fresh hash of the class, released when it goes.
struct THashObject {
    explicit THashObject(TXalClassRef cls) : Hash(NewHash(cls)) {}
    ~THashObject() { Hash->Release(); }
    THashObject(const THashObject&) = delete;
    THashObject& operator=(const THashObject&) = delete;
    THash* Hash;
};
}  // namespace

THashManager::THashManager() : FHashClass(THash_RipeMD256::StaticClass()) {}

std::string THashManager::GetAlgorithm() const { return GetHashClassName(FHashClass); }

void THashManager::SetAlgorithm(const std::string& name) {
    TXalClassRef cls = FindHashClass(name);
    if (!cls) throw EProtection("Hash algorithm [" + name + "] is not registered");
    SetHashClass(cls);
}

void THashManager::SetHashClass(TXalClassRef cls) {
    // Null is replaced before the checks below dereference cls.
    if (!cls) cls = THash_RipeMD256::StaticClass();
    if (!cls->InheritsFrom(THash::StaticClass()) || cls->IsAbstract())
        throw EProtection(cls->ClassName() + " is not a hash class");
    FHashClass = cls;
}

// The temporary lives until the end of the full expression, so the size is read before the hash is
// released.
int32_t THashManager::DigestSize() const { return THashObject(FHashClass).Hash->DigestSize(); }

std::string THashManager::GetDescription() const {
    return GetHashClassName(FHashClass) + ", " + std::to_string(DigestSize() * 8) + "bit Digestsize";
}

std::string THashManager::CalcBuffer(const void* data, int64_t length) const {
    // A negative length counts as zero; cast directly to size_t it would become huge.
    const size_t n = length > 0 ? size_t(length) : 0;
    return THash::CalcBytes(FHashClass, std::string_view(static_cast<const char*>(data), n));
}

std::string THashManager::CalcText(std::string_view text, int32_t formatId) const {
    return THash::CalcText(FHashClass, text, nullptr, formatId);
}

std::string THashManager::CalcStream(TStream& stream, int64_t size) const {
    // Both locals are undone by their destructors, so a throwing stream still restores the handler
    // and releases the hash.
    TScopedProtectionProgress progress(OnProgress);
    THashObject h(FHashClass);
    h.Hash->ProcessStream(stream, nullptr, size, TProtectAction::ptaCalc);
    return h.Hash->DigestBytes();
}
