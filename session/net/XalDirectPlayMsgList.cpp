/*
 * Keeps received messages in a deque behind an index-checked insert and delete; an index out of
 * range does nothing.
 */
#include "session/net/XalDirectPlayMsgList.h"

XAL_IMPLEMENT_CLASS(TXalDirectPlayMsgList)
XAL_MARK_INTERNAL(TXalDirectPlayMsgList)

void TXalDirectPlayMsgList::Insert(int index, TXalDirectPlayMsgRecord&& record) {
    if (index < 0 || index > GetCount()) return;
    if (GetCount() >= FCapacity) {
        // FCapacity is only a number kept here: from 0 it runs 4, 8, 12, 28, 44, 60, 76, 95.
        if (FCapacity > 64)
            FCapacity += FCapacity / 4;
        else if (FCapacity > 8)
            FCapacity += 16;
        else
            FCapacity += 4;
    }
    if (index == 0)
        FRecords.push_front(std::move(record));
    else
        FRecords.insert(FRecords.begin() + index, std::move(record));
}

void TXalDirectPlayMsgList::Delete(int index) {
    if (index < 0 || index >= GetCount()) return;
    if (index == GetCount() - 1)
        FRecords.pop_back();
    else
        FRecords.erase(FRecords.begin() + index);
}
