/*
 * Takes one in-memory stream through short reads, refused reads and seeks, a write past its end
 * and truncation, then copies it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Stream.h"

TEST(MemoryStream, ReadWriteSeekAndShortReads) {
    TMemoryStream m;
    m.WriteBuffer("abcdef", 6);
    EXPECT_EQ(m.GetSize(), 6);
    m.SetPosition(4);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 8), 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
    m.SetPosition(5);
    EXPECT_THROW(m.ReadBuffer(buf, 2), EStreamError);
    EXPECT_THROW(m.Seek(-1, TSeekOrigin::Beginning), EStreamError);
    // Writing past the end leaves zeros in the gap.
    m.Seek(2, TSeekOrigin::End);
    m.WriteBuffer("z", 1);
    ASSERT_EQ(m.GetSize(), 9);
    EXPECT_EQ(m.Memory()[6], 0);
    EXPECT_EQ(m.Memory()[8], 'z');
    m.SetSize(3);
    EXPECT_EQ(m.GetPosition(), 3);
    TMemoryStream c;
    // m stands at its end here, yet a count of 0 copies all three bytes from the start.
    c.CopyFrom(m, 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(c.Memory()), 3), "abc");
}
