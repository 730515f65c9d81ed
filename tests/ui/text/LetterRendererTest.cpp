// A letter written as a quad: pixel-centred corners, the letter's top offset, texture
// coordinates from its rectangle, indices after what the target already holds, and the clipper
// put between the letter and its render object when there is one.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/textures/TextureGrouper.h"
#include "ui/text/LetterContainer.h"
#include "ui/text/LetterRenderer.h"

// Takes what is written, after `First` vertices already there.
class TTestLetterSink : public TSuperXalObject, public IIXalTriangleExportFilterWithOutput {
    XAL_CLASS(TTestLetterSink, TSuperXalObject)
public:
    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) override {
        Vertices.resize(size_t(vertexCount) * sizeof(TLetterVertex2D));
        Indices.resize(size_t(indexCount));
        firstVertex = First;
        indices = Indices.data();
        vertices = Vertices.data();
        return true;
    }
    void DoneWriting() override {
        ++Done;
        if (Output) {
            int32_t first;
            uint16_t* i;
            uint8_t* v;
            if (Output->AllocGeometry(4, 6, first, i, v)) {
                std::memcpy(v, Vertices.data(), Vertices.size());
                std::memcpy(i, Indices.data(), Indices.size() * 2);
                Output->DoneWriting();
            }
        }
    }
    void SetTriangleExportOutput(IIXalTriangleExportFilter* output) override { Output = output; }
    int32_t First = 0;
    int Done = 0;
    std::vector<uint8_t> Vertices;
    std::vector<uint16_t> Indices;
    IIXalTriangleExportFilter* Output = nullptr;
};
XAL_IMPLEMENT_CLASS(TTestLetterSink)
XAL_MARK_INTERNAL(TTestLetterSink)

class TTestSinkRenderer : public TLetterRenderer {
    XAL_CLASS(TTestSinkRenderer, TLetterRenderer)
public:
    IIXalTriangleExportFilter* TargetFor(const TNewLetter&, int32_t layer) override {
        Layers.push_back(layer);
        return Sink;
    }
    TTestLetterSink* Sink = nullptr;
    std::vector<int32_t> Layers;
};
XAL_IMPLEMENT_CLASS(TTestSinkRenderer)
XAL_MARK_INTERNAL(TTestSinkRenderer)

namespace {

TEST(LetterRendererTest, ALetterBecomesOnePixelCentredQuadThroughTheClipper) {
    auto* small = XalNew<TTextureSmall>();
    small->minU = 0.25f;
    small->minV = 0.5f;
    auto* holder = XalNew<TTSEncaps>(small);
    auto* font = XalNew<TLetterContainer>();
    TNewLetter* a = font->AddLetter(u'a', 8, 12, 0, nullptr, holder);
    font->AddLetter(u'l', 4, 14, 0);
    font->FinishLetters();
    a->FOffsetY = 2;

    auto* sink = XalNew<TTestLetterSink>();
    sink->First = 40;
    auto* renderer = XalNew<TTestSinkRenderer>();
    renderer->LetterContainer = font;
    renderer->Sink = sink;
    renderer->DrawLetter2D({3.4f, 5.6f, 0.25f}, *a, 0xFF112233u, 2);
    ASSERT_EQ(sink->Done, 1);

    TLetterVertex2D v[4];
    std::memcpy(v, sink->Vertices.data(), sizeof v);
    EXPECT_EQ(v[0].X, 2.5f);
    EXPECT_EQ(v[0].Y, 7.5f);  // round(5.6) - 0.5 + the offset 2
    EXPECT_EQ(v[3].X, 10.5f);
    EXPECT_EQ(v[3].Y, 19.5f);
    EXPECT_EQ(v[1].Y, v[0].Y);
    EXPECT_EQ(v[2].X, v[0].X);
    EXPECT_EQ(v[0].Z, 0.25f);
    EXPECT_EQ(v[0].Diffuse, 0xFF112233u);
    EXPECT_EQ(v[0].Specular, 0u);
    // Without a texture the size terms are 0: the rectangle's corner alone.
    EXPECT_EQ(v[3].U, 0.25f);
    EXPECT_EQ(v[3].V, 0.5f);
    EXPECT_EQ(sink->Indices, (std::vector<uint16_t>{40, 41, 43, 40, 43, 42}));

    // The blank draws nothing.
    renderer->DrawLetter2D({0, 0, 0}, *font->GetLetter(u' '), 0, 0);
    EXPECT_EQ(sink->Done, 1);

    // Through a clipper: the clipper is told the letter's render object and writes to it.
    auto* clipper = XalNew<TTestLetterSink>();
    renderer->SetTriangleExportFilter(clipper);
    renderer->DrawLetter2D({0, 0, 0}, *a, 0xFFFFFFFFu, 2);
    EXPECT_EQ(clipper->Output, static_cast<IIXalTriangleExportFilter*>(sink));
    EXPECT_EQ(clipper->Done, 1);
    EXPECT_EQ(sink->Done, 2);
    EXPECT_EQ(renderer->Layers, (std::vector<int32_t>{2, 2}));

    XalFree(clipper);
    XalFree(renderer);
    XalFree(sink);
    XalFree(font);
    XalFree(holder);
    XalFree(small);
}

}  // namespace
