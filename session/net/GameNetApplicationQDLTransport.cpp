/*
 * Takes in-game batches from the base class, which has already checked the header:
 * OnReceivePayload finds the codec by the header's number, decodes the payload and passes the
 * resulting object to OnReceive. Each way out before that call raises FDropped and refuses the
 * sender. The transport is also filed by name in the global database from construction until
 * release.
 */
#include "session/net/GameNetApplicationQDLTransport.h"

#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLDatabase.h"
#include "session/net/QDLDatabaseCodec.h"

XAL_IMPLEMENT_CLASS(TGameNetApplicationQDLTransport)
XAL_MARK_INTERNAL(TGameNetApplicationQDLTransport)

namespace {
constexpr const char* kTransportName = "System/GameNetApplicationQDLTransport";
}  // namespace

void TGameNetApplicationQDLTransport::AfterConstruction() {
    inherited::AfterConstruction();
    LogReseau = CFFlags() && CFFlags()->FLogReseau;
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject(kTransportName, this, 1);
}

void TGameNetApplicationQDLTransport::ReleaseResources() {
    // The name is removed only while it still leads to this object, so another transport filed
    // under it stays reachable.
    if (TQDLDatabase* db = TQDLDatabase::Global())
        if (db->FindObject(kTransportName) == this) db->RemoveName(kTransportName);
    OnReceive = nullptr;
    inherited::ReleaseResources();
}

void TGameNetApplicationQDLTransport::OnReceivePayload(const TNetAppHeader& header, uint32_t sender,
                                                       const uint8_t* payload, size_t size) {
    if (!OnReceive) {
        ++FDropped;
        Refuse(sender, "a batch with no game to run it");
        return;
    }
    // The sender's codec, not ours.
    TQDLDatabaseCodec* codec = FindCodec(header.CodecId);
    if (!codec) {
        ++FDropped;
        Refuse(sender, "a batch in no codec of this machine", "codec " + std::to_string(header.CodecId));
        return;
    }
    // Logged before decoding, so the input log also holds payloads the codec then refuses.
    if (LogReseau) AppendLog(LogFileName(false, codec), payload, size);
    std::string reason;
    TSuperXalObject* batch = codec->DecodePeerPayload(payload, size, reason);
    if (!batch) {
        ++FDropped;
        Refuse(sender, "a batch refused: " + reason);
        return;
    }
    OnReceive(batch, sender);
}
