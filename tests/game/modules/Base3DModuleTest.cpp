// The 3D device start-up and the 3D base modules brought up by the program's step bindings on
// the null graphics system, and what their shut-down leaves.
#include <gtest/gtest.h>

#include <string>

#include "game/GameDataFixture.h"
#include "app/AppClassList.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/graphics/XalDirectXResolution.h"
#include "app/modules/XalCluster_Application.h"
#include "game/startup/LibraryRegistration.h"
#include "game/modules/XalCluster_3DBase.h"
#include "game/modules/XalCluster_DirectX8Init.h"
#include "platform/Application.h"
#include "qdl/db/QDLDatabase.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "qdl/db/QDLBinHelper.h"
#include "render/core/geometry/MacNewXalD3DVertex.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/arena/CalqueIMChooser.h"
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"
#include "render/scene/arena/XalFileLoaderB16NonCarre.h"
#include "render/scene/arena/XalVertexBufferPoolManager.h"
#include "render/scene/arena/ZIDLight.h"
#include "render/scene/frame/CalqueIMContainer.h"

namespace {

// Runs the DirectX8Init and 3DBase modules under an application object whose steps the library
// registration has filled, then checks the shared objects they publish through global accessors
// and that shutdown clears them. The fixture builds in layers: game data, application classes, the
// application, then the step bindings. Teardown goes the other way, with the video settings and
// the current graphic configuration let go first.
class Base3DModule : public GameDataFixture {
protected:
    void SetUp() override {
        GameDataFixture::SetUp();
        RegisterAppClasses();
        FApp = XalNew<TXalCluster_Application>("Vargants Arena", true);
        // The bindings are written into this application's step registry, so the application has
        // to exist before them, and both have to be in place before a module runs.
        RegisterLibrarySteps(FApp->Steps());
    }
    void TearDown() override {
        TMainOptionGraphicStaticInformation::ReleaseVideoSettings();
        // The test finds this configuration as an object in FDb, so it is released before the base
        // fixture's teardown.
        ReleaseCurrentGraphicConfig();
        XalFreeAndNil(FApp);
        platform::Application().Reset();
        GameDataFixture::TearDown();
    }
    TXalCluster_Application* FApp = nullptr;
};

TEST_F(Base3DModule, BringsTheEngineUpOnTheConfiguredModeAndShutsItDown) {
    auto* dx = XalNew<TXalCluster_DirectX8Init>();
    auto* base = XalNew<TXalCluster_3DBase>();
    // Creating a module is enough to make it its class's Global(); neither has run yet.
    EXPECT_EQ(TXalCluster_3DBase::Global(), base);
    EXPECT_EQ(TXalCluster_DirectX8Init::Global(), dx);
    // dx runs before base and is shut down after it, so base only ever works while the DirectX
    // start-up is in place.
    dx->Run();
    base->Run();
    // A step with no function announces itself as "Pending step : module : step". Finding neither
    // text shows that the bindings filled these two rows; other rows may still be pending without
    // failing the test.
    for (const std::string& m : FMessages)
        EXPECT_TRUE(m.find("Pending step : TXalCluster_3DBase : InitialiseDirectX") == std::string::npos &&
                    m.find("Pending step : TXalCluster_3DBase : the device wrapper") == std::string::npos)
            << m;
    ASSERT_NE(XalDirectX8Init(), nullptr);
    TXalDirectXResolutionReadOnly* r = XalDirectX8Init()->GetResolution();
    TOptionGraphic_General* general = CurrentGraphicConfig();
    ASSERT_NE(r, nullptr);
    ASSERT_NE(general, nullptr);
    ASSERT_NE(general->GetResolution(), nullptr);
    EXPECT_EQ(r->Width(), general->GetResolution()->GetWidth());
    // The current configuration is also a named database object: both routes must give the same
    // instance, not an equal copy.
    EXPECT_EQ(FDb->FindObject("Option/OptionGraphic_General"), general);
    EXPECT_NE(D3DEngineOption(), nullptr);
    EXPECT_FALSE(D3DEngineOption()->SafeMode);
    EXPECT_NE(D3DDeviceEncapsulor(), nullptr);
    EXPECT_NE(RenderCore().SubModeGrouper, nullptr);
    EXPECT_NE(RenderStateDico(), nullptr);
    EXPECT_NE(TextureManagor(), nullptr);
    EXPECT_NE(TextureDico(), nullptr);
    EXPECT_NE(TXalFileLoaderB16NonCarre::Global(), nullptr);
    EXPECT_NE(TXalFileLoaderBMPCarrelage::Global(), nullptr);
    EXPECT_NE(TXalVertexBufferPoolManager::Global(), nullptr);
    EXPECT_NE(TObjetARendreCacheMultiCalqueDico::Global(), nullptr);
    // The cast gives null for a missing chooser as well as for one of another class, so this
    // checks presence and type together.
    EXPECT_NE(dynamic_cast<TCalqueIMChooser_SkullRing*>(TCalqueIMChooser::GetCurrent()), nullptr);
    EXPECT_NE(TLightingFinder::Global(), nullptr);
    EXPECT_NE(CurrentCalqueIMContainer(), nullptr);
    EXPECT_NE(RenderScene().Visibility.TerrainTriangle, nullptr);
    // Each vertex record layout has its descriptor object under its name.
    EXPECT_NE(VertexClass(TVertexClassKind::Small_L), nullptr);
    EXPECT_EQ(FDb->FindObject("M3D/SYSTEM/VERTEXTYPE/MACNEWXALD3DVERTEX/MacNewXalVertex_T_Tex2"),
              VertexClass(TVertexClassKind::T_Tex2));
    EXPECT_NE(FindRegisteredClass("TQDLObjet3DList"), nullptr);

    // Both modules are still allocated during the checks that follow, so the engine objects must
    // go through Shutdown alone, not through a destructor. The base module's own Global() is
    // checked only after XalFree.
    base->Shutdown();
    dx->Shutdown();
    EXPECT_EQ(D3DDeviceEncapsulor(), nullptr);
    EXPECT_EQ(TextureManagor(), nullptr);
    EXPECT_EQ(TObjetARendreCacheMultiCalqueDico::Global(), nullptr);
    EXPECT_EQ(TCalqueIMChooser::GetCurrent(), nullptr);
    EXPECT_EQ(TLightingFinder::Global(), nullptr);
    EXPECT_EQ(CurrentCalqueIMContainer(), nullptr);
    EXPECT_EQ(RenderScene().Visibility.TerrainTriangle, nullptr);
    EXPECT_EQ(XalDirectX8Init(), nullptr);
    XalFree(base);
    XalFree(dx);
    EXPECT_EQ(TXalCluster_3DBase::Global(), nullptr);
}

}  // namespace
