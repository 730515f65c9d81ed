#pragma once
// A hash chosen by name, the way settings and tools pick one: the class defaults to
// RIPEMD-256, and the manager computes digests with a fresh object of the chosen class.

#include <cstdint>
#include <string>
#include <string_view>

#include "qdl/packs/Protection.h"

class THashManager : public TSuperXalObject {
    XAL_CLASS(THashManager, TSuperXalObject)
public:
    THashManager();

    // The registered name of the chosen class. Setting a name no hash class answers to raises
    // EProtection and keeps the class.
    std::string GetAlgorithm() const;
    void SetAlgorithm(const std::string& name);
    // "<registered name>, <digest bits>bit Digestsize".
    std::string GetDescription() const;

    TXalClassRef GetHashClass() const { return FHashClass; }
    // nil chooses the default class; a class that is no hash raises EProtection.
    void SetHashClass(TXalClassRef cls);
    int32_t DigestSize() const;

    // The raw digest of some bytes, and a text's digest in a string format.
    std::string CalcBuffer(const void* data, int64_t length) const;
    std::string CalcText(std::string_view text, int32_t formatId = kFormatDefault) const;
    // The digest of `size` bytes of the stream from its position (all of it when size < 0).
    std::string CalcStream(TStream& stream, int64_t size = -1) const;

    // Progress of the manager's own calculations (nil: whatever the framework reports to).
    TProtectionProgress OnProgress = nullptr;

private:
    TXalClassRef FHashClass = nullptr;
};

// Installs a manager's progress handler for the length of one call, when it has one.
class TScopedProtectionProgress {
public:
    explicit TScopedProtectionProgress(TProtectionProgress handler);
    ~TScopedProtectionProgress();
    TScopedProtectionProgress(const TScopedProtectionProgress&) = delete;
    TScopedProtectionProgress& operator=(const TScopedProtectionProgress&) = delete;

private:
    bool FInstalled = false;
    TProtectionProgress FPrevious = nullptr;
};
