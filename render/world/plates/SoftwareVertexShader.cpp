/*
 * Per-vertex work on recorded sticker vertices: one shader dims the diffuse colour by the depth
 * held in the specular slot, the other grows a bounding box from u, v and that slot. Both write a
 * whole vertex to the output and accept the same address for input and output, so a buffer can be
 * processed in place.
 */
#include "render/world/plates/SoftwareVertexShader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

XAL_IMPLEMENT_CLASS(TSoftwareVertexShaderSingleStream)
XAL_IMPLEMENT_CLASS(TSoftwareVertexShaderSingleStreamFadeShadow)
XAL_IMPLEMENT_CLASS(TSoftwareVertexShaderSingleStreamComputeBoundingBox)
XAL_MARK_INTERNAL(TSoftwareVertexShaderSingleStream)
XAL_MARK_INTERNAL(TSoftwareVertexShaderSingleStreamFadeShadow)
XAL_MARK_INTERNAL(TSoftwareVertexShaderSingleStreamComputeBoundingBox)

namespace {
constexpr int kShaderDiffuse = 12, kShaderSpecular = 16, kShaderU = 20, kShaderV = 24, kShaderVertexSize = 28;

float ShaderVertexSingle(const void* v, int offset) {
    float f;
    std::memcpy(&f, static_cast<const uint8_t*>(v) + offset, 4);
    return f;
}
}  // namespace

float TSoftwareVertexShaderSingleStreamFadeShadow::Factor(float d) const {
    // A fade distance of 0 would divide by zero: the fade is then a step at the reference height.
    if (!(FadeDistance > 0)) return d - ReferenceHeight <= 0 ? 1.0f : 0.0f;
    // With FadeDistance 100 and ReferenceHeight 0, depth 25 keeps 0.75, depth 120 keeps 0, and
    // depth -10 gives 1.1, clamped to 1. An infinite FadeDistance makes inf/inf, which the NaN
    // test turns into 0.
    const float c = std::max(0.0f, FadeDistance - (d - ReferenceHeight)) / FadeDistance;
    return std::isnan(c) ? 0.0f : std::clamp(c, 0.0f, 1.0f);
}

void TSoftwareVertexShaderSingleStreamFadeShadow::ProcessVertex(const void* input, void* output) {
    if (input != output) std::memmove(output, input, kShaderVertexSize);
    const float c = Factor(ShaderVertexSingle(input, kShaderSpecular));
    uint32_t argb;
    std::memcpy(&argb, static_cast<const uint8_t*>(input) + kShaderDiffuse, 4);
    uint32_t faded = 0;
    // All four bytes, alpha included, are scaled and rounded down: 255 at 0.5 becomes 127. Factor
    // stays within 0 to 1, so a byte can't spill into its neighbour.
    for (int shift = 0; shift < 32; shift += 8)
        faded |= uint32_t(std::floor(float((argb >> shift) & 0xFFu) * c)) << shift;
    std::memcpy(static_cast<uint8_t*>(output) + kShaderDiffuse, &faded, 4);
}

void TSoftwareVertexShaderSingleStreamComputeBoundingBox::AfterConstruction() {
    TSoftwareVertexShaderSingleStream::AfterConstruction();
    Box = XalNew<TMachineBoundingBox>();
}

void TSoftwareVertexShaderSingleStreamComputeBoundingBox::ReleaseResources() {
    XalFreeAndNil(Box);
    TSoftwareVertexShaderSingleStream::ReleaseResources();
}

void TSoftwareVertexShaderSingleStreamComputeBoundingBox::ProcessVertex(const void* input, void* output) {
    if (Box) Box->AddPoint({ShaderVertexSingle(input, kShaderU), ShaderVertexSingle(input, kShaderV), ShaderVertexSingle(input, kShaderSpecular)});
    if (input != output) std::memmove(output, input, kShaderVertexSize);
}
