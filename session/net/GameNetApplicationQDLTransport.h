#pragma once
// The application that carries the in-game message batches (message id 20020): it encodes a
// batch with its codec and hands each received one, decoded with the codec its header names,
// to OnReceive with the player the transport says it came from. A header naming no codec, or a
// payload the codec refuses, is dropped and logged; its bytes still count.

#include <functional>

#include "session/net/GameNetApplicationWithEncoding.h"

class TGameNetApplicationQDLTransport : public TGameNetApplicationWithEncoding {
    XAL_CLASS(TGameNetApplicationQDLTransport, TGameNetApplicationWithEncoding)
public:
    using TGameNetApplicationWithEncoding::TGameNetApplicationWithEncoding;
    // LogReseau from "-LogReseau"; filed as "System/GameNetApplicationQDLTransport".
    void AfterConstruction() override;
    void ReleaseResources() override;

    int32_t GetDataKind() const override { return 2; }
    int32_t GetMessageId() const override { return kNetMessageInGameBatch; }

    // The decoded batch (now the handler's) and its sender. Unset: batches are dropped.
    std::function<void(TSuperXalObject* batch, uint32_t sender)> OnReceive;
    // Batches dropped because their codec was unknown or refused them.
    int GetDroppedBatches() const { return FDropped; }

protected:
    void OnReceivePayload(const TNetAppHeader& header, uint32_t sender, const uint8_t* payload, size_t size) override;

private:
    int FDropped = 0;
};
