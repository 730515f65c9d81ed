#pragma once
// The fixed-function pipeline as GLSL: the states that change the code (vertex layout, lighting
// and its sources, light kinds, texture stages, coordinate generation, fog, alpha test) form a
// key; each key gets one program, cached by the device. Values (matrices, colours, factors,
// fog range, alpha reference) travel as uniforms and never enter the key.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr int kGLStages = 3;
constexpr int kGLLights = 8;

// Flexible vertex format bits.
constexpr uint32_t kFvfXyz = 0x002, kFvfXyzRhw = 0x004, kFvfNormal = 0x010, kFvfDiffuse = 0x040,
                   kFvfSpecular = 0x080, kFvfTexCountMask = 0xF00, kFvfTexCountShift = 8;
// Floats in texture coordinate set i of the layout (1..4).
int FvfTexCoordSize(uint32_t fvf, int set);

struct TGLStageKey {
    uint32_t ColorOp = 1, ColorArg1 = 2, ColorArg2 = 1, AlphaOp = 1, AlphaArg1 = 2, AlphaArg2 = 1;
    uint32_t TexCoordIndex = 0, TransformFlags = 0;
    bool HasTexture = false;
};

struct TGLStateKey {
    uint32_t Fvf = kFvfXyz;
    bool Lighting = false, ColorVertex = true, LocalViewer = true, Normalize = false, SpecularEnable = false;
    // Flat shading: colours of a triangle's first vertex.
    bool Flat = false;
    uint32_t DiffuseSource = 1, SpecularSource = 2, AmbientSource = 0, EmissiveSource = 0;
    // Per light: 0 off, 1 point (spots lit as points), 3 directional.
    std::array<uint8_t, kGLLights> Lights{};
    uint32_t FogMode = 0;  // 0 none, 1 exp, 2 exp2, 3 linear
    uint32_t AlphaFunc = 0;  // 0 off, else the comparison
    std::array<TGLStageKey, kGLStages> Stages{};

    // A compact text naming every field: what a failure reports.
    std::string Text() const;
    // Every field's bytes: the program cache's key (cheaper to make than the text).
    std::string Packed() const;
};

// The program's sources; `unknown` receives a line for each state value the generator does not
// know (it then draws as if the value were the nearest harmless one).
std::string GLVertexSource(const TGLStateKey& key);
std::string GLFragmentSource(const TGLStateKey& key, std::vector<std::string>& unknown);

}  // namespace platform
