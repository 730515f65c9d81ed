#pragma once
// The byte records of an animation frame's mesh part: positions quantised to 16-bit integers
// against the asset's box, normals to three signed bytes, texture coordinates (key parts) and
// colours (unlit vertices) as they are. Little-endian, one record per vertex, no padding.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "foundation/math/D3DVector.h"

// A packet whose size is not vertex count × record size: a load error, never read past.
class EDifferencePacketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a record carries of one vertex.
struct TPacketVertex {
    TD3DVector Position;
    float U = 0, V = 0;
    TD3DVector Normal;
    uint32_t Colour = 0;
};

// Bytes per vertex: key parts keep their texture coordinates; lit vertices carry a normal,
// unlit ones a colour.
size_t DifferenceRecordSize(bool keyPart, bool lit);

// round((p − c) × 16000 / e), ties to even, held within 16 bits; 0 when e is 0.
int16_t QuantisePosition(float p, float centre, float extent);
float DecodePosition(int16_t q, float centre, float extent);
// round(n × 126), ties to even, held within a signed byte.
int8_t QuantiseNormalComponent(float n);
// Each byte over 126, normalised; three zero bytes give the zero vector.
TD3DVector DecodeNormal(int8_t x, int8_t y, int8_t z);

std::vector<uint8_t> EncodeDifferencePacket(const std::vector<TPacketVertex>& vertices, bool keyPart, bool lit,
                                            const TD3DVector& centre, const TD3DVector& extent);
// Decodes into `vertices` (one per record, sized by the caller: the reference mesh's count);
// what a record does not carry is left as it was.
void DecodeDifferencePacket(const uint8_t* data, size_t size, std::vector<TPacketVertex>& vertices, bool keyPart,
                            bool lit, const TD3DVector& centre, const TD3DVector& extent);

// Unit vectors on a grid over the two half spheres: the six axes first, then per cell its upper
// (+z) and lower (−z) vector.
class TNormal3DEncodingHandler {
public:
    void Build(int gridSize);
    const std::vector<TD3DVector>& Vectors() const { return FVectors; }
    int GridSize() const { return FGrid; }
    int Upper(int row, int column) const { return FUpper[size_t(row * FGrid + column)]; }
    int Lower(int row, int column) const { return FLower[size_t(row * FGrid + column)]; }

private:
    std::vector<TD3DVector> FVectors;
    int FGrid = 0;
    float FHalf = 0;
    std::vector<int32_t> FUpper, FLower;
};
