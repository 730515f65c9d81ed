#pragma once
// A cipher chosen by name and mode, the way settings and tools pick one: the class defaults to
// Blowfish, the cipher object is made on first use with the chosen mode, a change of mode
// reaches it, a change of class drops it. Its key comes from a pass-phrase hashed with the
// hash manager's class (RIPEMD-256 without one).

#include <cstdint>
#include <string>

#include "qdl/packs/Cipher.h"

class THashManager;

class TCipherManager : public TSuperXalObject {
    XAL_CLASS(TCipherManager, TSuperXalObject)
public:
    TCipherManager();
    void ReleaseResources() override;

    // The registered name of the chosen class. Setting a name no cipher class answers to
    // raises EProtection and keeps the class.
    std::string GetAlgorithm() const;
    void SetAlgorithm(const std::string& name);
    // "<registered name>, <key bits>bit Key".
    std::string GetDescription() const;

    TXalClassRef GetCipherClass() const { return FCipherClass; }
    // nil chooses the default class; a class that is no cipher raises EProtection. Another
    // class drops the cipher object (and its key).
    void SetCipherClass(TXalClassRef cls);
    TCipherMode GetMode() const { return FMode; }
    void SetMode(TCipherMode mode);
    // Not owned.
    THashManager* GetHashManager() const { return FHashManager; }
    void SetHashManager(THashManager* manager) { FHashManager = manager; }

    // The cipher object, made on first use.
    TCipher* GetCipher();
    // Keys the cipher from the pass-phrase (the hash manager's class derives the key).
    void InitKey(const std::string& passPhrase, const uint8_t* vector = nullptr);
    // ECipherException (code 3) until a key is set.
    void EncodeBuffer(const void* source, void* dest, int64_t length);
    void DecodeBuffer(const void* source, void* dest, int64_t length);
    void EncodeStream(TStream& source, TStream& dest, int64_t size = -1);
    void DecodeStream(TStream& source, TStream& dest, int64_t size = -1);

    // Progress of the manager's stream calls (nil: whatever the framework reports to).
    TProtectionProgress OnProgress = nullptr;

private:
    void DropCipher();
    TXalClassRef FCipherClass = nullptr;
    TCipherMode FMode = TCipherMode::cmCTS;
    THashManager* FHashManager = nullptr;
    TCipher* FCipher = nullptr;  // one reference held
};

const TXalEnumInfo& CipherModeEnumInfo();
