/*
 * Packs vertices into byte records and back, and builds a table of unit vectors. Encoding
 * quantises the fields of each vertex through small rounding helpers and appends them to a byte
 * vector; decoding reads the same fields in the same order through a moving pointer. The two loops
 * and the record size must therefore change together, and both sides need the same flags, centre
 * and extent, since the packet stores none of them. The table builder shares nothing with the
 * packets.
 */
#include "render/scene/mesh/DifferencePacket.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {
// Nearest, ties to even, whatever the thread's rounding mode.
float RoundEven(float v) {
    const float f = std::floor(v);
    const float d = v - f;
    if (d > 0.5f) return f + 1;
    if (d < 0.5f) return f;
    // On a tie the even neighbour wins: 2.5 has floor 2 and stays at 2, while -2.5 has floor -3,
    // which is odd, and goes up to -2.
    return std::fmod(f, 2.0f) == 0 ? f : f + 1;
}

template <class T> void Put(std::vector<uint8_t>& out, T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));  // the engine's targets are little-endian
    out.insert(out.end(), b, b + sizeof(T));
}
template <class T> T Get(const uint8_t*& p) {
    T v;
    // Copying bytes avoids a misaligned read: with lit records of 17 or 9 bytes, shorts and floats
    // fall on odd offsets.
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    return v;
}
}  // namespace

size_t DifferenceRecordSize(bool keyPart, bool lit) {
    return 6 + (keyPart ? 8 : 0) + (lit ? 3 : 4);
}

int16_t QuantisePosition(float p, float centre, float extent) {
    if (extent == 0 || !std::isfinite(extent) || !std::isfinite(p)) return 0;
    // A vertex outside the box (or a box too small for it) is held at the nearest end instead
    // of wrapping round to the other side.
    const float q = RoundEven((p - centre) * 16000.0f / extent);
    // A quotient that overflows to infinity passes through RoundEven and is caught here. With
    // centre 10 and extent 2, position 11 gives 8000, and DecodePosition turns that back into 11.
    return int16_t(std::clamp(q, -32768.0f, 32767.0f));
}

float DecodePosition(int16_t q, float centre, float extent) { return float(q) * extent / 16000.0f + centre; }

int8_t QuantiseNormalComponent(float n) {
    if (!std::isfinite(n)) return 0;
    return int8_t(std::clamp(RoundEven(n * 126.0f), -128.0f, 127.0f));
}

TD3DVector DecodeNormal(int8_t x, int8_t y, int8_t z) {
    TD3DVector v{float(x) / 126.0f, float(y) / 126.0f, float(z) / 126.0f};
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len > 0) {
        v.x /= len;
        v.y /= len;
        v.z /= len;
    }
    return v;
}

std::vector<uint8_t> EncodeDifferencePacket(const std::vector<TPacketVertex>& vertices, bool keyPart, bool lit,
                                            const TD3DVector& c, const TD3DVector& e) {
    std::vector<uint8_t> out;
    out.reserve(vertices.size() * DifferenceRecordSize(keyPart, lit));
    for (const TPacketVertex& v : vertices) {
        Put(out, QuantisePosition(v.Position.x, c.x, e.x));
        Put(out, QuantisePosition(v.Position.y, c.y, e.y));
        Put(out, QuantisePosition(v.Position.z, c.z, e.z));
        if (keyPart) {
            Put(out, v.U);
            Put(out, v.V);
        }
        if (lit) {
            Put(out, QuantiseNormalComponent(v.Normal.x));
            Put(out, QuantiseNormalComponent(v.Normal.y));
            Put(out, QuantiseNormalComponent(v.Normal.z));
        } else {
            Put(out, v.Colour);
        }
    }
    return out;
}

void DecodeDifferencePacket(const uint8_t* data, size_t size, std::vector<TPacketVertex>& vertices, bool keyPart, bool lit,
                            const TD3DVector& c, const TD3DVector& e) {
    const size_t record = DifferenceRecordSize(keyPart, lit);
    // This test keeps the unchecked reads below inside the buffer. A null pointer passes only with
    // size 0, which in turn needs an empty vertex list.
    if ((size != 0 && !data) || size != vertices.size() * record)
        throw EDifferencePacketError("mesh packet of " + std::to_string(size) + " bytes for " + std::to_string(vertices.size()) +
                                     " vertices of " + std::to_string(record) + " bytes");
    const uint8_t* p = data;
    for (TPacketVertex& v : vertices) {
        v.Position.x = DecodePosition(Get<int16_t>(p), c.x, e.x);
        v.Position.y = DecodePosition(Get<int16_t>(p), c.y, e.y);
        v.Position.z = DecodePosition(Get<int16_t>(p), c.z, e.z);
        if (keyPart) {
            v.U = Get<float>(p);
            v.V = Get<float>(p);
        }
        if (lit) {
            // Declarators are evaluated left to right; the same reads written as call arguments
            // would have no fixed order.
            const int8_t x = Get<int8_t>(p), y = Get<int8_t>(p), z = Get<int8_t>(p);
            v.Normal = DecodeNormal(x, y, z);
        } else {
            v.Colour = Get<uint32_t>(p);
        }
    }
}

void TNormal3DEncodingHandler::Build(int n) {
    FVectors = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    FGrid = std::max(n, 0);
    FHalf = float(FGrid) / 2.0f;
    FUpper.assign(size_t(FGrid) * size_t(FGrid), 0);
    FLower.assign(size_t(FGrid) * size_t(FGrid), 0);
    for (int r = 0; r < FGrid; ++r)
        for (int k = 0; k < FGrid; ++k) {
            // Cells are sampled at their centres: with a grid of 4, row 0 gives (0.5 - 2) / 2 =
            // -0.75.
            const float x = (float(r) + 0.5f - FHalf) / FHalf;
            const float y = (float(k) + 0.5f - FHalf) / FHalf;
            TD3DVector v;
            // A corner cell such as (-0.75, -0.75) lies outside the unit circle and has no height
            // on the sphere, so it is pulled onto the rim with z 0.
            if (x * x + y * y > 1) {
                const float len = std::sqrt(x * x + y * y);
                v = {x / len, y / len, 0};
            } else {
                v = {x, y, std::sqrt(1 - x * x - y * y)};
            }
            // The axes take indices 0 to 5, so cell i finds its upper vector at 6 + 2i and its
            // lower one right after.
            FUpper[size_t(r * FGrid + k)] = int32_t(FVectors.size());
            FVectors.push_back(v);
            FLower[size_t(r * FGrid + k)] = int32_t(FVectors.size());
            FVectors.push_back({v.x, v.y, -v.z});
        }
}
