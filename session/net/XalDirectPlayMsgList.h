#pragma once
// The received-message queue between the network thread and the main thread. Records are
// inserted at the front and taken from the end, so the oldest is dispatched first; both ends
// cost the same however long the queue (a deque). The list itself is not guarded: its owner
// (the session manager) holds its mutex around every use, and bounds what each peer may have
// waiting in it.

#include <deque>

#include "foundation/object/SuperXalObject.h"
#include "platform/net/NetPeerSession.h"

struct TXalDirectPlayMsgRecord {
    TNetMessageType Type = TNetMessageType::AsyncOperationComplete;
    // The event as the transport delivered it; a receive keeps its buffer handle until dispatch.
    TNetMessage Message;
};

class TXalDirectPlayMsgList : public TSuperXalObject {
    XAL_CLASS(TXalDirectPlayMsgList, TSuperXalObject)
public:
    TXalDirectPlayMsgList() = default;
    explicit TXalDirectPlayMsgList(int capacity) : FCapacity(capacity) {}

    int GetCount() const { return int(FRecords.size()); }
    int GetCapacity() const { return FCapacity; }
    // The capacity grows when full: by a quarter above 64 records, by 16 from 9 to 64, by 4
    // below 9.
    void Insert(int index, TXalDirectPlayMsgRecord&& record);
    void Delete(int index);
    TXalDirectPlayMsgRecord& Item(int index) { return FRecords[size_t(index)]; }

private:
    int FCapacity = 0;
    std::deque<TXalDirectPlayMsgRecord> FRecords;
};
