/*
 * Checks how the message list's capacity grows when an insert finds it full, and that its records
 * keep their order through inserts and deletes by index, with Handle telling them apart.
 */
#include <gtest/gtest.h>

#include "session/net/XalDirectPlayMsgList.h"

namespace {
TXalDirectPlayMsgRecord MsgRecord(uint32_t handle) {
    TXalDirectPlayMsgRecord r;
    r.Type = TNetMessageType::Receive;
    r.Message.Handle = handle;
    return r;
}
}  // namespace

TEST(XalDirectPlayMsgList, GrowsByTheRule) {
    // A full list grows by 4 at 8 entries or fewer, by 16 at 9 and by a quarter when large: 8
    // becomes 12, 9 becomes 25, 500 becomes 625. At 64 both larger steps give 80.
    const struct {
        int start, after;
    } cases[] = {{500, 625}, {64, 80}, {9, 25}, {8, 12}, {0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        TXalDirectPlayMsgList* l = XalNew<TXalDirectPlayMsgList>(c.start);
        for (int i = 0; i < c.start; ++i) l->Insert(0, MsgRecord(uint32_t(i)));
        EXPECT_EQ(l->GetCapacity(), c.start);
        l->Insert(0, MsgRecord(9999));
        EXPECT_EQ(l->GetCapacity(), c.after);
        EXPECT_EQ(l->GetCount(), c.start + 1);
        XalFree(l);
    }
}

TEST(XalDirectPlayMsgList, InsertAndDeleteKeepOrder) {
    TXalDirectPlayMsgList* l = XalNew<TXalDirectPlayMsgList>(4);
    // Inserting at the front reverses the handles to 3, 2, 1; the 9 put at index 1 then pushes 2
    // and 1 back.
    for (uint32_t h : {1u, 2u, 3u}) l->Insert(0, MsgRecord(h));
    l->Insert(1, MsgRecord(9));
    std::vector<uint32_t> order;
    for (int i = 0; i < l->GetCount(); ++i) order.push_back(l->Item(i).Message.Handle);
    EXPECT_EQ(order, (std::vector<uint32_t>{3, 9, 2, 1}));
    l->Delete(1);
    l->Delete(7);   // out of range: nothing
    l->Insert(9, MsgRecord(5));  // out of range: nothing
    EXPECT_EQ(l->GetCount(), 3);
    EXPECT_EQ(l->Item(1).Message.Handle, 2u);
    XalFree(l);
}
