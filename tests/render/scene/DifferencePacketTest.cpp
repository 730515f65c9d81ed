/*
 * Checks how vertices are packed into small records and how unit normals are numbered on a grid.
 * Positions become 16-bit steps around a centre, scaled by the extent of each axis, and normals
 * become small integers. Packets are encoded, decoded and compared within the rounding error, and
 * a packet of the wrong size must throw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/scene/mesh/DifferencePacket.h"

TEST(DifferencePacket, Quantisation) {
    const struct {
        float p, c, e;
        int16_t q;
    } rows[] = {
        {0, 0, 2, 0},     {1, 0, 2, 8000},    {-1, 0, 2, -8000}, {5, 5, 0, 0},  // no extent on the axis
        {0.5f, 0, 16000, 0},                                                    // 0.5 ties to even: 0
        {1.5f, 0, 16000, 2},                                                    // 1.5 ties to even: 2
        {100, 0, 2, 32767},                                                     // far outside: held, not wrapped
        {std::numeric_limits<float>::quiet_NaN(), 0, 2, 0},
    };
    // The rows follow (p - c) * 16000 / e, rounded: 1 with extent 2 gives 8000. For 100 the result
    // would be 800000, beyond 16 bits, so it is held at 32767. A zero extent and NaN both give 0.
    for (const auto& r : rows) EXPECT_EQ(QuantisePosition(r.p, r.c, r.e), r.q) << r.p << " " << r.e;
    EXPECT_FLOAT_EQ(DecodePosition(8000, 1, 2), 2.0f);
    EXPECT_EQ(QuantiseNormalComponent(1), 126);
    EXPECT_EQ(QuantiseNormalComponent(-1), -126);
    EXPECT_EQ(QuantiseNormalComponent(0.5f / 126), 0);  // tie to even
    // A zero normal must stay zero. Dividing by its length would give NaN, which fails this
    // comparison.
    const TD3DVector n = DecodeNormal(0, 0, 0);
    EXPECT_EQ(n.x + n.y + n.z, 0);
}

TEST(DifferencePacket, RecordsRoundTripAndDamagedPacketsAreRefused) {
    const TD3DVector centre{0, 0, 1}, extent{4, 4, 2};
    std::vector<TPacketVertex> in(3);
    for (int i = 0; i < 3; ++i) {
        in[size_t(i)].Position = {float(i) - 1, 0.5f, 1.5f};
        in[size_t(i)].U = 0.25f * float(i);
        in[size_t(i)].V = -2.0f;  // texture coordinates go unchanged
        in[size_t(i)].Normal = {0, 0.6f, 0.8f};
        in[size_t(i)].Colour = 0xFF102030u + uint32_t(i);
    }
    // A lit key record takes 6 bytes of position, 8 of texture coordinates and 3 of normal: 17.
    // Unlit records carry a 4-byte colour instead of the normal, and records that are not key ones
    // leave out the texture coordinates.
    const struct {
        bool key, lit;
        size_t bytes;
    } kinds[] = {{true, true, 17}, {true, false, 18}, {false, true, 9}, {false, false, 10}};
    for (const auto& k : kinds) {
        ASSERT_EQ(DifferenceRecordSize(k.key, k.lit), k.bytes);
        const std::vector<uint8_t> packet = EncodeDifferencePacket(in, k.key, k.lit, centre, extent);
        ASSERT_EQ(packet.size(), 3 * k.bytes);
        std::vector<TPacketVertex> out(3);
        DecodeDifferencePacket(packet.data(), packet.size(), out, k.key, k.lit, centre, extent);
        for (size_t i = 0; i < 3; ++i) {
            // An extent of 4 makes one step 0.00025, so rounding stays well inside the tolerance.
            EXPECT_NEAR(out[i].Position.x, in[i].Position.x, 1e-3);
            EXPECT_NEAR(out[i].Position.z, 1.5f, 1e-3);
            EXPECT_EQ(out[i].U, k.key ? in[i].U : 0);
            if (k.lit) EXPECT_NEAR(out[i].Normal.y, 0.6f, 1e-2);
            else EXPECT_EQ(out[i].Colour, in[i].Colour);
        }
        // One byte short, one too many, or a count that does not match: refused, nothing read.
        for (size_t size : {packet.size() - 1, packet.size() + 1}) {
            std::vector<uint8_t> damaged(size, 0xAB);
            EXPECT_THROW(DecodeDifferencePacket(damaged.data(), damaged.size(), out, k.key, k.lit, centre, extent),
                         EDifferencePacketError);
        }
        std::vector<TPacketVertex> more(4);
        EXPECT_THROW(DecodeDifferencePacket(packet.data(), packet.size(), more, k.key, k.lit, centre, extent),
                     EDifferencePacketError);
    }
}

TEST(Normal3DEncoding, GridOf31) {
    TNormal3DEncodingHandler h;
    h.Build(31);
    // Six vectors come first, then an upper and a lower one for each of the 31 * 31 cells: 6 +
    // 1922 = 1928. That is why cell (0, 0) owns entries 6 and 7.
    ASSERT_EQ(h.Vectors().size(), 1928u);
    EXPECT_EQ(h.Vectors()[1].z, -1);
    EXPECT_EQ(h.Vectors()[5].x, -1);
    for (const TD3DVector& v : h.Vectors()) EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-5);
    // The centre cell points up and down; a corner lies on the equator.
    EXPECT_NEAR(h.Vectors()[size_t(h.Upper(15, 15))].z, 1.0f, 1e-6);
    EXPECT_NEAR(h.Vectors()[size_t(h.Lower(15, 15))].z, -1.0f, 1e-6);
    EXPECT_EQ(h.Vectors()[size_t(h.Upper(0, 0))].z, 0);
    EXPECT_EQ(h.Upper(0, 0), 6);
    EXPECT_EQ(h.Lower(0, 0), 7);
}
