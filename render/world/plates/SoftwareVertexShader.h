#pragma once
// Per-vertex functions run in software over recorded sticker vertices (Small_L: position,
// diffuse at 12, specular at 16, u and v at 20 and 24). They reach the recorders through the
// vertex-modifier interface, whose input and output types are both the shader's.

#include <cstdint>

#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/geometry/XalTypeVertex.h"

class TSoftwareVertexShaderSingleStream : public TSuperXalObject, public IIXalVertexModifior {
    XAL_CLASS(TSoftwareVertexShaderSingleStream, TSuperXalObject)
public:
    TSoftwareVertexShaderSingleStream() = default;
    explicit TSoftwareVertexShaderSingleStream(TXalTypeVertex* type) : VertexType(type) {}

    virtual void ProcessVertex(const void* input, void* output) { (void)input, (void)output; }

    void ModifyVertex(const void* source, int32_t argument, void* dest) override {
        (void)argument;
        ProcessVertex(source, dest);
    }
    TXalTypeVertex* GetInputTypeVertex() override { return VertexType; }
    TXalTypeVertex* GetOutputTypeVertex() override { return VertexType; }

    TXalTypeVertex* VertexType = nullptr;
};

// Fades the colour with the depth of the ground below the sticker: the vertex maker leaves in
// the specular slot how far the vertex lies below the sticker's own position.
class TSoftwareVertexShaderSingleStreamFadeShadow : public TSoftwareVertexShaderSingleStream {
    XAL_CLASS(TSoftwareVertexShaderSingleStreamFadeShadow, TSoftwareVertexShaderSingleStream)
public:
    TSoftwareVertexShaderSingleStreamFadeShadow() = default;
    TSoftwareVertexShaderSingleStreamFadeShadow(TXalTypeVertex* type, float fadeDistance, float referenceHeight)
        : TSoftwareVertexShaderSingleStream(type), FadeDistance(fadeDistance), ReferenceHeight(referenceHeight) {}
    // The kept fraction of the colour for a depth d.
    float Factor(float d) const;
    void ProcessVertex(const void* input, void* output) override;

    float FadeDistance = 0;
    float ReferenceHeight = 0;
};

// Measures the box of what passes (u, v and the specular slot as a point) and passes it as is.
class TSoftwareVertexShaderSingleStreamComputeBoundingBox : public TSoftwareVertexShaderSingleStream {
    XAL_CLASS(TSoftwareVertexShaderSingleStreamComputeBoundingBox, TSoftwareVertexShaderSingleStream)
public:
    using TSoftwareVertexShaderSingleStream::TSoftwareVertexShaderSingleStream;
    void AfterConstruction() override;
    void ReleaseResources() override;
    void ProcessVertex(const void* input, void* output) override;
    TD3DVector GetMinimum() const { return Box ? Box->Min : TD3DVector{}; }
    TD3DVector GetMaximum() const { return Box ? Box->Max : TD3DVector{}; }

    TMachineBoundingBox* Box = nullptr;  // owned
};
