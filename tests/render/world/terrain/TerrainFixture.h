#pragma once
// What the terrain tests share: the vertex types, a data root in a temp folder (the error cache
// file goes there), a camera over the terrain, height fields and terrains built as a map does.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/world/RenderWorldContext.h"
#include "render/world/terrain/GameWorld_NewDalle3D_WithErrorAndAffichor.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "world/grid/XalArraySingle.h"

// A height array owned by the test.
struct TXalArraySingleFree {
    void operator()(TXalArraySingle* a) const { XalFree(a); }
};
using THeights = std::unique_ptr<TXalArraySingle, TXalArraySingleFree>;

class TerrainFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CreateVertexClassesAndTypes();
        Root = Temp.Path + "/Kardun/";
        platform::CreateFolders(Root + "Data/Cartes/Test");
        Dm = TDirectoryManager::CreateOnRoot(Root);
        Viewport = XalNew<TXalViewport>(800u, 600u);
        RenderWorldContext().HideLand3D = false;
    }
    void TearDown() override {
        XalFree(Camera);
        XalFree(Viewport);
        XalFree(Dm);
        ReleaseVertexClassesAndTypes();
        RenderWorldContext().HideLand3D = false;
    }

    // A camera above the point, looking along the direction.
    TSuperCameraNavigator* MakeCamera(TD3DVector position, TD3DVector direction, float back = 100000.0f) {
        XalFree(Camera);
        VecNormalize(direction);
        Camera = XalNew<TSuperCameraNavigator>(position, direction, kVecZ, 1.0f, back, 0.8f, Viewport);
        return Camera;
    }

    // w × w samples from f(x, y).
    static THeights Field(int32_t w, const std::function<float(int32_t, int32_t)>& f) {
        THeights g(XalNew<TXalArraySingle>());
        g->CreateSized(w, 0, w);
        for (int32_t x = 0; x < w; ++x)
            for (int32_t y = 0; y < w; ++y) g->SetItem(x, y, f(x, y));
        return g;
    }

    // The map's terrain: n × n tiles of 1000 units over the field, its cache named after `name`.
    template <class W = TGameWorld_NewDalle3D_Concrete>
    W* Build(TXalArraySingle& heights, int32_t n, int32_t p, const std::string& name = "Terrain") {
        auto* w = XalNew<W>();
        w->SuperCamera = Camera;
        w->XalViewPort = Viewport;
        w->CreateWithError(&heights, 0, 0, 1000.0f * float(n), n, nullptr, "Data/Cartes/Test/" + name + ".IFF",
                           "Data/Cartes/Test/" + name, 0, p);
        return w;
    }
    std::string CachePath(const std::string& name = "Terrain") const {
        return Root + "Data/Cartes/Test/zzGen/" + name + ".SIN";
    }

    TTempFolder Temp;
    std::string Root;
    TDirectoryManager* Dm = nullptr;
    TXalViewport* Viewport = nullptr;
    TSuperCameraNavigator* Camera = nullptr;
};
