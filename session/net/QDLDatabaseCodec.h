#pragma once
// The codecs that turn a list of objects into the payload of an application message and back:
// QDL text (1), the binary file form (2) and the network binary form (3), chosen by number.
//
// A payload comes from a peer, so every codec reads it with the same guards as the network
// form: only the classes of the network allow-list are built (see NetworkClassAllowList.h), no
// name is filed in the database, no load hook runs, a reference by name must reach an object
// this machine already has, and the payload holds exactly one top-level object. Whatever a
// refused payload built is released before the reason is answered. The text form has no such
// reader (its loader builds whatever class a text names and files every name it defines): a
// text payload from a peer is refused, and the text codec is not a codec to send with.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

class TQDLDatabaseHelperBinaireVersionNonOptim_Load;

class TQDLDatabaseCodec : public TSuperXalObjectSingleton {
    XAL_CLASS(TQDLDatabaseCodec, TSuperXalObjectSingleton)
public:
    virtual std::string GetExtension() const { return ""; }
    virtual std::string GetCodecName() const { return ""; }
    virtual int32_t GetCodecId() const { return 0; }
    // Whether peers can read what this codec writes.
    virtual bool CanReadPeerPayloads() const { return false; }

    // The payload of `objects`; false with the reason when the writer refuses them (a text too
    // long for the network form, a class without a number). Several objects are written as
    // records that refer to each other by position: the peer files no names.
    virtual bool Encode(const std::vector<TSuperXalObject*>& objects, std::vector<uint8_t>& out, std::string& reason);
    // The one top-level object of a peer's payload, now the caller's; nil with the reason when
    // the payload is refused (nothing it built stays).
    TSuperXalObject* DecodePeerPayload(const uint8_t* data, size_t size, std::string& reason);
    // The top-level objects of a peer's payload (1 to `maxObjects`), now the caller's; `allow`
    // (nil: the allow-list) decides the classes built. Empty with the reason when refused.
    virtual std::vector<TSuperXalObject*> DecodePeerObjects(const uint8_t* data, size_t size, size_t maxObjects,
                                                            bool (*allow)(TXalClassRef), std::string& reason);

protected:
    // The guarded read shared by the binary forms.
    std::vector<TSuperXalObject*> DecodeWith(TQDLDatabaseHelperBinaireVersionNonOptim_Load* reader,
                                             const uint8_t* data, size_t size, size_t maxObjects,
                                             bool (*allow)(TXalClassRef), std::string& reason);
};

class TQDLDatabaseCodec_QDLText : public TQDLDatabaseCodec {
    XAL_CLASS(TQDLDatabaseCodec_QDLText, TQDLDatabaseCodec)
public:
    std::string GetExtension() const override { return "qdl"; }
    std::string GetCodecName() const override { return "QDLText"; }
    int32_t GetCodecId() const override { return 1; }
    bool Encode(const std::vector<TSuperXalObject*>& objects, std::vector<uint8_t>& out, std::string& reason) override;
    std::vector<TSuperXalObject*> DecodePeerObjects(const uint8_t* data, size_t size, size_t maxObjects,
                                                    bool (*allow)(TXalClassRef), std::string& reason) override;
};

class TQDLDatabaseCodec_QDLBin_NonOptim : public TQDLDatabaseCodec {
    XAL_CLASS(TQDLDatabaseCodec_QDLBin_NonOptim, TQDLDatabaseCodec)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    std::string GetExtension() const override { return "qdlbin"; }
    std::string GetCodecName() const override { return "QDLBin_NonOptim"; }
    int32_t GetCodecId() const override { return 2; }
    bool CanReadPeerPayloads() const override { return true; }
    bool Encode(const std::vector<TSuperXalObject*>& objects, std::vector<uint8_t>& out, std::string& reason) override;
    std::vector<TSuperXalObject*> DecodePeerObjects(const uint8_t* data, size_t size, size_t maxObjects,
                                                    bool (*allow)(TXalClassRef), std::string& reason) override;

private:
    TQDLDatabaseHelperBinaireVersionNonOptim_Load* FReader = nullptr;
};

class TQDLDatabaseCodec_QDLBin_Reseau : public TQDLDatabaseCodec {
    XAL_CLASS(TQDLDatabaseCodec_QDLBin_Reseau, TQDLDatabaseCodec)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    std::string GetExtension() const override { return "qdlbinreseau"; }
    std::string GetCodecName() const override { return "QDLBin_Reseau"; }
    int32_t GetCodecId() const override { return 3; }
    bool CanReadPeerPayloads() const override { return true; }
    bool Encode(const std::vector<TSuperXalObject*>& objects, std::vector<uint8_t>& out, std::string& reason) override;
    std::vector<TSuperXalObject*> DecodePeerObjects(const uint8_t* data, size_t size, size_t maxObjects,
                                                    bool (*allow)(TXalClassRef), std::string& reason) override;

private:
    TQDLDatabaseHelperBinaireVersionNonOptim_Load* FReader = nullptr;
};

// Made once at start-up, before any network application: the three codecs, in the order text,
// binary, network binary, each filed in the database under "QDLDatabaseCodec/" + its name.
class TQDLDatabaseCodec_Initialisation : public TSuperXalObjectSingleton {
    XAL_CLASS(TQDLDatabaseCodec_Initialisation, TSuperXalObjectSingleton)
public:
    void AfterConstruction() override;
    void ReleaseResources() override;
    // The codec of that number, nil when none.
    TQDLDatabaseCodec* FindCodec(int32_t id) const;
    const std::vector<TQDLDatabaseCodec*>& GetCodecs() const { return FCodecs; }

private:
    std::vector<TQDLDatabaseCodec*> FCodecs;
};

// The codec of that number (nil when none, or before the codecs exist).
TQDLDatabaseCodec* FindCodec(int32_t id);
// The codec "-CodecReseau" names (a decimal number, default 2); nil with the reason when it
// names none, or one whose payloads peers cannot read.
TQDLDatabaseCodec* CodecForSending(const std::string& number, std::string& reason);
// Releases what DecodePeerPayload answered: a list with every item it holds, else the object.
void FreeDecodedObject(TSuperXalObject* object);
