#pragma once
// Particle sons under units of a small world, with the launch fixture's layers and clocks and a
// task controller whose previous-turn duration follows the fixture's turns. Particle effects
// load through the data loader.

#include <cstring>
#include <vector>

#include "app/tasks/TaskControler.h"
#include "effects/LaunchFixture.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/decals/SuperSupportForDecal.h"
#include "render/world/decals/TextureAnimation.h"
#include "render/world/particles/MobileSonParticule.h"
#include "render/world/particles/Particule.h"
#include "render/world/particles/ParticuleLauncher.h"
#include "render/world/particles/RandomVectorDescriptor.h"

// Keeps the quads the writers give it, for the test to read back.
class TParticleQuadRecorder : public TSuperXalObject, public IIXalTriangleExportFilterWithOutput {
public:
    explicit TParticleQuadRecorder(int32_t stride) : Stride(stride) {}
    void SetTriangleExportOutput(IIXalTriangleExportFilter* output) override { (void)output; }
    bool AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex, uint16_t*& indices,
                       uint8_t*& vertices) override {
        firstVertex = int32_t(Vertices.size() / size_t(Stride));
        Vertices.resize(Vertices.size() + size_t(vertexCount) * size_t(Stride));
        Indices.resize(Indices.size() + size_t(indexCount));
        vertices = Vertices.data() + size_t(firstVertex) * size_t(Stride);
        indices = Indices.data() + Indices.size() - size_t(indexCount);
        return true;
    }
    int32_t Quads() const { return int32_t(Vertices.size() / size_t(Stride) / 4); }
    float F(int32_t vertex, int32_t offset) const {
        float f;
        std::memcpy(&f, Vertices.data() + size_t(vertex) * size_t(Stride) + size_t(offset), 4);
        return f;
    }
    uint32_t U(int32_t vertex, int32_t offset) const {
        uint32_t u;
        std::memcpy(&u, Vertices.data() + size_t(vertex) * size_t(Stride) + size_t(offset), 4);
        return u;
    }
    void Clear() {
        Vertices.clear();
        Indices.clear();
    }
    int32_t Stride;
    std::vector<uint8_t> Vertices;
    std::vector<uint16_t> Indices;
};

class ParticleFixture : public LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        static bool registered = false;
        if (!registered) {
            RegisterRenderWorldClasses();
            registered = true;
        }
        Ctl = XalNew<TTaskControler>();
    }
    void TearDown() override {
        KillMapUnits();
        Collect();
        for (auto* c : Containers) XalFree(c);
        XalFree(Ctl);
        LaunchFixture::TearDown();
    }
    // A turn of `seconds`, which the next turn reads as the previous turn's duration.
    void Step(double seconds = 0.05) {
        Ctl->SetDureeTourPrecedentEnSec(float(seconds));
        Turn(seconds);
    }
    // A container of `animations` animations of `frames` frames each, without objects to render
    // (the quads go to a recorder given to the support).
    TTextureAnimationContainer* Container(int32_t animations, int32_t frames) {
        auto* c = XalNew<TTextureAnimationContainer>();
        for (int32_t a = 0; a < animations; ++a) {
            auto* animation = XalNew<TTextureAnimation>();
            for (int32_t f = 0; f < frames; ++f) animation->AddFrame(nullptr, nullptr);
            c->AddAnimation(animation);
        }
        Containers.push_back(c);
        return c;
    }
    template <class T = TMobileSonParticule_NewDecal3D> T* Son(TunitBalise* u, int32_t animations = 1) {
        auto* son = u->GetMobilePosition()->CreateSon<T>();
        son->InitSupport(nullptr, false, 10, 10, 0.5f, 0.5f);
        son->SetContainer(Container(animations, 4));
        return son;
    }
    static void LaunchOnSon(TEffetDescriptor* d, TunitBalise* u, TMobile* son) {
        TEffetContextParam* c = u->CreateEffetContextParam();
        c->SetOwnerMobile(son);
        GetGraphicCaracEffetLauncher()->LaunchOnMobileBrain(d, son, c, nullptr);
    }

    TTaskControler* Ctl = nullptr;
    std::vector<TTextureAnimationContainer*> Containers;
};
