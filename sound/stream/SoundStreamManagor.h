#pragma once
// The cache of decoded sound blocks: a memory-stream cache that also counts, turn by turn, how
// many of its requests it served, for the statistics display.

#include <cstdint>
#include <string_view>

#include "qdl/files/SuperMemoryStreamManagor.h"

class TMemoryStream;

class TMemoryStreamManagor : public TSuperMemoryStreamManagor {
    XAL_CLASS(TMemoryStreamManagor, TSuperMemoryStreamManagor)
public:
    // Counted as a request of the turn (and a hit when cached).
    TXalMemoryStream* GetStream(std::string_view name) override;
    // The same without counting: a block just added is no second request.
    TXalMemoryStream* PeekStream(std::string_view name) { return inherited::GetStream(name); }
    // The current turn's counts become the last turn's and start again from 0.
    void NewTurn();
    // The share of the last turn's requests served from the cache (0 when there were none).
    double GetLastTurnHitRatio() const;
    int32_t GetTurnRequests() const { return FTurnRequests; }
    int32_t GetTurnHits() const { return FTurnHits; }
    int32_t GetLastTurnRequests() const { return FLastTurnRequests; }
    int32_t GetLastTurnHits() const { return FLastTurnHits; }

protected:
    void MakeDico();

private:
    int32_t FTurnRequests = 0, FTurnHits = 0;
    int32_t FLastTurnRequests = 0, FLastTurnHits = 0;
};

// Converts a stream to a target format; the engine keeps one for WAVE data.
class TSoundStreamConvertor : public TSuperXalObject {
    XAL_CLASS(TSoundStreamConvertor, TSuperXalObject)
public:
    int32_t TargetChannels = 2;
    int32_t TargetRate = 44100;
    // Both copy the source unchanged into the destination (which it replaces).
    virtual void Convert(const TMemoryStream& source, TMemoryStream& destination);
    virtual void ConvertPart(const TMemoryStream& source, TMemoryStream& destination);
};

class TWavConvertor : public TSoundStreamConvertor {
    XAL_CLASS(TWavConvertor, TSoundStreamConvertor)
};

class TSoundStreamManagor : public TMemoryStreamManagor {
    XAL_CLASS(TSoundStreamManagor, TMemoryStreamManagor)
public:
    // The global cache, registered as "System/SoundStreamManagor".
    static TSoundStreamManagor* Create(int32_t limitInKilobytes);
    static TSoundStreamManagor* Global();
    void ReleaseResources() override;
    TWavConvertor* GetConvertor() const { return FConvertor; }

private:
    TWavConvertor* FConvertor = nullptr;  // owned
};
