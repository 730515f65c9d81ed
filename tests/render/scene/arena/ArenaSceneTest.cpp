// The main arena scene on the null device: its layers and the order they draw in, the sea's
// bump, the duel map loaded, unloaded and loaded again, damaged maps, and the overdraw measure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/services/CFFlags.h"
#include "foundation/services/XalProfile.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/NullDeviceWrapper.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/images/Targa.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/renderstate/Catalogue.h"
#include "render/core/renderstate/Presets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "foundation/object/XalNotifyEventObject.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/RenderSceneImports.h"
#include "render/scene/arena/OverDrawUtil.h"
#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "render/scene/arena/XalGraphicSceneCarac.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/camera/SuperCameraNavigator.h"
#include "render/scene/camera/XalViewport.h"
#include "render/scene/frame/CalqueIMContainer.h"
#include "render/scene/frame/CalqueIMTerminal_Identity.h"
#include "render/scene/visibility/BoundingVolume.h"

namespace {

using TNames = std::vector<std::string>;

// Brings up the services a scene needs, from flags and database to vertex buffers and directory
// manager, and gives each test its own copy of the duel map. Tests create the scene with NewScene,
// load it, draw through Container and free it before TearDown. Debug messages are collected in
// Messages, and device calls can be read back from Device.
class ArenaScene : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for each test but the classes are registered once per process, hence the
        // static flag.
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderCoreClasses();
            RegisterRenderSceneClasses();
            registered = true;
        }
        if (!TQDLParser::Global()) XalNew<TQDLParser>();
        Flags = XalNew<TCFFlags>();
        Db = XalNew<TQDLDatabase>();
        Presets = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
        Grouper = XalNew<TSubModeMegaGrouper_Kardun>();
        Grouper->TestDeviceCaps(platform::TDeviceCaps{}, "Device");
        // Read before the container is made, because its profile creates the categories. TearDown
        // then removes them only if they were not there before this test.
        HadProfiles = ProfileCategoriesReady();
        Container = XalNew<TCalqueIMContainer>();
        CreateVertexClassesAndTypes();
        VB = XalNew<TVBVideoManagor>();
        IB = XalNew<TIBVideoManagor>();
        // The duel map copied into a data tree of the test's own (loads write beside the files).
        Root = Temp.Path + "/Kardun/";
        const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        for (const char* f : {"Scene3D.Qdl", "CameraLimiter.qdl", "MapGameWorld.qdl", "DefaultDebugCase.tga"}) {
            std::string bytes;
            ASSERT_TRUE(platform::ReadWholeFile(std::string(source) + "/data/Kardun/Data/Cartes/MapDuel/" + f, bytes));
            Write(f, bytes);
        }
        // The directory manager is created once the map files are in place under its root.
        Dm = TDirectoryManager::CreateOnRoot(Root);
        platform::SetDebugOutputOn(true);
        // The sink is a plain function with a context pointer, so the lambda captures nothing and
        // reaches the fixture through ctx.
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<ArenaScene*>(ctx)->Messages.emplace_back(text);
            },
            this);
    }
    void TearDown() override {
        // Unhooked first: the sink holds a pointer to this fixture, and nothing written during the
        // teardown should land in Messages.
        platform::SetDebugSink(nullptr, nullptr);
        platform::SetDebugOutputOn(false);
        XalFree(Dm);
        XalFree(Container);
        // The container's profile made the profiler's categories: they go as at the program's end.
        if (!HadProfiles) DoneProfileCategories();
        TModeleBoundingBox::ReleaseSharedTransformer();
        XalFree(IB);
        XalFree(VB);
        ReleaseVertexClassesAndTypes();
        XalFree(Grouper);
        XalFree(Presets);
        // Released through static calls, since they belong to the classes and not to an object of
        // the fixture.
        TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
        TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
        XalFree(Db);
        XalFree(Flags);
    }
    // Tests rewrite map files between loads, so the folder cache is cleared to make the new state
    // visible. A failed ASSERT ends this helper, not the test that called it.
    void Write(const std::string& file, const std::string& bytes) {
        const std::string folder = Root + "Data/Cartes/MapDuel/";
        platform::CreateFolders(folder);
        ASSERT_TRUE(platform::WriteWholeFile(folder + file, bytes));
        platform::ClearFolderCache();
    }
    void Remove(const std::string& file) {
        std::remove((Root + "Data/Cartes/MapDuel/" + file).c_str());
        platform::ClearFolderCache();
    }
    // Sets the folder and nothing more; the map is read by LoadWorld. The caller owns the scene
    // and frees it while the container still exists.
    TXalGraphicScene_3D_PrincipaleTournament* NewScene() {
        auto* s = XalNew<TXalGraphicScene_3D_PrincipaleTournament>();
        s->MapFolder = "Data\\Cartes\\MapDuel\\";
        return s;
    }
    // Searches everything collected so far, so a message from an earlier load also counts. A test
    // that needs the messages of one load has to clear the list first.
    bool Said(const std::string& part) const {
        for (const std::string& m : Messages)
            if (m.find(part) != std::string::npos) return true;
        return false;
    }

    // Members are built before SetUp and destroyed after TearDown, so the device and the temporary
    // folder outlive everything the teardown frees.
    TNullDeviceWrapper Device;
    platform::TScopedDialogs Dialogs;
    TTempFolder Temp;
    std::string Root;
    TCFFlags* Flags = nullptr;
    TQDLDatabase* Db = nullptr;
    TXalD3DRenderStateUseSubModeDico* Presets = nullptr;
    TSubModeMegaGrouper_Kardun* Grouper = nullptr;
    TCalqueIMContainer* Container = nullptr;
    bool HadProfiles = false;
    TVBVideoManagor* VB = nullptr;
    TIBVideoManagor* IB = nullptr;
    TDirectoryManager* Dm = nullptr;
    std::vector<std::string> Messages;
};

TEST_F(ArenaScene, TheSceneIsTheMainOneWithItsNamedLayersAndDrawsNothingBeforeAWorld) {
    TXalGraphicScene_3D_PrincipaleTournament* s = NewScene();
    EXPECT_EQ(s->GetSceneName(), "Scene_3D_Principale");
    // Constructing the scene is enough to make it the main one for the global accessors and for
    // the container.
    EXPECT_EQ(TXalGraphicScene_3D_PrincipaleTournament::Global(), s);
    EXPECT_EQ(MainScene3D(), s);
    EXPECT_EQ(Container->MainScene(), s);
    EXPECT_TRUE(s->DoNotRender);
    EXPECT_TRUE(s->GetNeedVisibilityManagement());
    EXPECT_FLOAT_EQ(s->BumpAngleVitesse, 10);
    EXPECT_FLOAT_EQ(s->BumpScale_X, 0.1f);
    EXPECT_TRUE(s->ClearZBuffer);
    EXPECT_FALSE(s->ClearRenderSurface);
    EXPECT_EQ(s->GetCamera()->GetFrontClipping(), 10.0f);
    EXPECT_EQ(s->GetViewport()->dwWidth, 800u);
    const std::pair<const char*, TCalqueIM*> layers[] = {
        {"NewCalqueCiel3DFirst", s->CalqueCiel3DFirst}, {"NewCalqueCiel3DSecond", s->CalqueCiel3DSecond},
        {"CalqueFond", s->CalqueNewTerrainFond},        {"CalqueFondTransition", s->CalqueNewTerrainFondTransition},
        {"CalqueOcean", s->CalqueNewTerrainOcean},      {"NewCalReflet", s->CalqueNewTerrainReflet},
        {"CalqueVague", s->CalqueNewTerrainVague},      {"CalqueTerre", s->CalqueNewTerrainTerre},
        {"CalqueTerreTransition", s->CalqueNewTerrainTerreTransition},
        {"NewCalTerreCaseDebug", s->CalqueNewTerrainCaseDebug},
        {"NewDebug", s->CalqueDebug},                   {"NewBoundingBox", s->CalqueBoundingBox},
        {"CalqueSousMarinScene_3D_Principale", s->CalqueSousMarin}, {"MultiCalqueArene", s->MultiCalqueArene}};
    for (const auto& [name, layer] : layers) {
        ASSERT_NE(layer, nullptr) << name;
        // Each layer is also registered in the database under its name, and the lookup must give
        // the very object that the scene's field points to.
        EXPECT_EQ(Db->FindObject(std::string("M3D/CALQUES/") + name), layer) << name;
    }
    EXPECT_EQ(s->CalqueSousMarin->Count(), 2);
    EXPECT_EQ(s->CalqueSousMarin->NbSubLevel(), 3);
    EXPECT_EQ(s->MultiCalqueArene->Count(), 1);
    // The default array is the current one, for the caches that draw in it.
    EXPECT_EQ(GetMultiCalqueIMArray(), s->GetDefaultMultiCalqueIMArray());
    // DoNotRender is still set, so the frame passes without the scene drawing a layer.
    Container->DrawFrame();
    EXPECT_TRUE(s->DrawnLayers().empty());
    XalFree(s);
    // Freeing the scene has to clear both references to it, or the next frame would use a dead
    // pointer.
    EXPECT_EQ(TXalGraphicScene_3D_PrincipaleTournament::Global(), nullptr);
    EXPECT_EQ(Container->MainScene(), nullptr);
}

TEST_F(ArenaScene, LayersDrawInTheirOrderAsTheSwitchesSay) {
    TXalGraphicScene_3D_PrincipaleTournament* s = NewScene();
    s->LoadWorld();
    struct TCase {
        const char* Name;
        bool HideWorld, Filled, HideSea, WireFrame;
        TNames Drawn;
    };
    // The full order runs from sky through background, sea and land to the debug layers, and the
    // other cases are this list with names taken out.
    const TNames all = {"NewCalqueCiel3DFirst", "NewCalqueCiel3DSecond", "CalqueFond", "CalqueFondTransition",
                        "CalqueSousMarinScene_3D_Principale", "CalqueOcean", "NewCalReflet", "CalqueVague",
                        "CalqueTerre", "CalqueTerreTransition", "MultiCalqueArene", "DefaultMCScene_3D_Principale",
                        "NewCalTerreCaseDebug", "NewBoundingBox", "NewDebug"};
    // Hiding the sea removes ocean, reflection and waves but leaves the underwater layer. Turning
    // filled mode off also drops the default array and the boxes, while the sky stays. Hiding the
    // world takes the sky away too and keeps the default array.
    const TCase cases[] = {
        {"everything", false, true, false, false, all},
        {"no sea", false, true, true, false,
         {"NewCalqueCiel3DFirst", "NewCalqueCiel3DSecond", "CalqueFond", "CalqueFondTransition",
          "CalqueSousMarinScene_3D_Principale", "CalqueTerre", "CalqueTerreTransition", "MultiCalqueArene",
          "DefaultMCScene_3D_Principale", "NewCalTerreCaseDebug", "NewBoundingBox", "NewDebug"}},
        {"not filled", false, false, false, false,
         {"NewCalqueCiel3DFirst", "NewCalqueCiel3DSecond", "NewCalTerreCaseDebug", "NewDebug"}},
        {"world hidden", true, true, false, false,
         {"DefaultMCScene_3D_Principale", "NewCalTerreCaseDebug", "NewBoundingBox", "NewDebug"}},
        {"wire frame over the filled layers", false, true, false, true, all},
    };
    // One scene goes through all the cases, so each case sets all four switches and nothing is
    // left over from the one before.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Flags->FHideWorld = c.HideWorld;
        s->FilledMode = c.Filled;
        s->HideSea = c.HideSea;
        s->SetWireFrameMode(c.WireFrame);
        Container->DrawFrame();
        // Compares the whole list, so the record must hold the last frame alone and not pile up
        // over the cases.
        EXPECT_EQ(s->DrawnLayers(), c.Drawn);
    }
    Flags->FHideWorld = false;
    XalFree(s);
}

TEST_F(ArenaScene, DrawnBoxesInTheBoundingBoxLayerGoToTheDeviceAsOneLineList) {
    TXalGraphicScene_3D_PrincipaleTournament* s = NewScene();
    // Tied to the scene's bounding box layer and made the default before the boxes, which are
    // created without naming a model.
    auto* model = XalNew<TModeleBoundingBoxSimple>(s->CalqueBoundingBox, nullptr, nullptr);
    TModeleBoundingBox::SetDefault(model);
    std::vector<TDefaultSupportGraphicBoundingBox*> boxes;
    for (int i = 0; i < 3; ++i) {
        auto* b = XalNew<TDefaultSupportGraphicBoundingBox>();
        // The boxes span 0-5, 10-15 and 20-25 in x, so none of them overlap.
        b->SetBox(TD3DVector{float(i) * 10, 0, 0}, TD3DVector{float(i) * 10 + 5, 5, 5});
        b->SetVisible(true);
        boxes.push_back(b);
    }
    s->LoadWorld();
    // Cleared after the load, so that just the calls of the next frame are counted.
    Device.System->ClearCalls();
    Container->DrawFrame();
    // Three boxes of fourteen lines: 42 lines in one call.
    EXPECT_EQ(Device.System->CallsNamed("DrawIndexedPrimitive"), (std::vector<std::string>{"DrawIndexedPrimitive(2,0,24,0,42)"}));
    s->FilledMode = false;  // the layer is a filled one
    Device.System->ClearCalls();
    Container->DrawFrame();
    EXPECT_TRUE(Device.System->CallsNamed("DrawIndexedPrimitive").empty());
    // The boxes go before the model that draws them. The default is cleared before the model is
    // freed so that it does not dangle, and the scene goes last because the model uses its layer.
    for (auto* b : boxes) XalFree(b);
    TModeleBoundingBox::ClearDefault();
    XalFree(model);
    XalFree(s);
}

TEST_F(ArenaScene, TheSeaTurnsOncePerTurnNotPerFrame) {
    TXalGraphicScene_3D_PrincipaleTournament* s = NewScene();
    s->LoadWorld();
    // The turn number is set by hand, so the test decides when a new turn begins, however many
    // frames are drawn.
    Flags->FTurnNumber = 1;
    Container->DrawFrame();
    const float first = s->BumpAngle();
    EXPECT_FLOAT_EQ(first, 0.5f);  // 10 degrees a second over a turn of 0.05 s
    // Two more frames in the same turn: an angle advanced per frame would already stand at 1.5.
    Container->DrawFrame();
    Container->DrawFrame();
    EXPECT_FLOAT_EQ(s->BumpAngle(), first);
    Flags->FTurnNumber = 2;
    Container->DrawFrame();
    EXPECT_FLOAT_EQ(s->BumpAngle(), 1.0f);
    // A hidden sea does not turn.
    s->HideSea = true;
    // A new turn with the sea hidden: without that condition the angle would go from 1.0 to 1.5.
    Flags->FTurnNumber = 3;
    Container->DrawFrame();
    EXPECT_FLOAT_EQ(s->BumpAngle(), 1.0f);
    XalFree(s);
}

TEST_F(ArenaScene, TheDuelMapLoadsItsFogCameraAndLimitAndLoadsAgainAfterAnUnload) {
    // Replaces the copied world file with a single named object, so that the object count and the
    // database name are known.
    Write("MapGameWorld.qdl", "object Tour : TQDLObjet3D Model = 'Tour.ase' end\n");
    TXalGraphicScene_3D_PrincipaleTournament* s = NewScene();
    // The second pass shows that the unload left nothing behind which would block or double a new
    // load.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        s->LoadWorld();
        EXPECT_FALSE(s->DoNotRender);
        ASSERT_NE(s->GetDescription(), nullptr);
        ZIDFog* fog = s->GetFog();
        EXPECT_TRUE(fog->Actif);
        EXPECT_EQ(fog->Mode, 3u);
        // Packed as alpha, red, green, blue: FF, 78, 8C, AA, which is an opaque 120, 140, 170.
        EXPECT_EQ(fog->PackedColour(), 0xFF788CAAu);
        EXPECT_EQ(fog->FogEnd, 30000.0f);
        EXPECT_TRUE(s->ClearRenderSurface);
        TSuperCameraNavigator* camera = s->GetCamera();
        EXPECT_FLOAT_EQ(camera->LodFactor, 1.0f);  // 800 wide
        EXPECT_NEAR(camera->GetPosition().z, 4335, 1e-3);
        EXPECT_LT(camera->GetDirection().z, 0);
        ASSERT_NE(s->GetCameraLimiter(), nullptr);
        EXPECT_EQ(s->WorldObjects().size(), 1u);
        // World objects are entered in the database under the WORLD path, and the unload must take
        // them out again.
        EXPECT_NE(Db->FindObject("M3D/SCENES/WORLD/Tour"), nullptr);
        // No terrain or sea until the terrain exists: reported, drawn without.
        EXPECT_EQ(s->GetGameWorld3DPrincipal(), nullptr);
        EXPECT_FALSE(s->HasOcean());
        EXPECT_TRUE(Said("GameWorld3D_Principal"));
        s->UnloadWorld();
        EXPECT_TRUE(s->DoNotRender);
        // The pointer taken after the load is still valid here: the fog stays with the scene and
        // is merely switched off, while the description is gone.
        EXPECT_FALSE(fog->Actif);
        EXPECT_EQ(s->GetDescription(), nullptr);
        EXPECT_EQ(s->GetCameraLimiter(), nullptr);
        EXPECT_TRUE(s->WorldObjects().empty());
        EXPECT_EQ(Db->FindObject("M3D/SCENES/WORLD/Tour"), nullptr);
    }
    // Loaded twice without an unload: the second load takes the first one's place.
    s->LoadWorld();
    // A load that only added to the world would leave two objects here.
    s->LoadWorld();
    EXPECT_EQ(s->WorldObjects().size(), 1u);
    s->UnloadWorld();
    // 1024 wide: a finer level of detail.
    s->GetViewport()->dwWidth = 1024;
    s->LoadWorld();
    // The factor is 800 divided by the viewport width: 800 / 1024 = 0.78125, against 1 at 800.
    EXPECT_FLOAT_EQ(s->GetCamera()->LodFactor, 0.78125f);
    // A mode change: the viewport follows the resolution.
    s->RestoreDeviceObjects();
    // The width of 1024 set by hand above is overwritten with the device's own 800.
    EXPECT_EQ(s->GetViewport()->dwWidth, 800u);
    // Released while loaded: the world goes before the layers it sits in.
    XalFree(s);
    // Checks that freeing a loaded scene also takes its world object out of the database, without
    // a call to UnloadWorld.
    EXPECT_EQ(Db->FindObject("M3D/SCENES/WORLD/Tour"), nullptr);
}

// What the game gives the scene for the map's free position, recorded.
struct TMapMobileImports {
    // The imports are plain function pointers without a context, so the record has to be static.
    // It outlives a test, which is why the test clears it before use.
    static inline std::vector<std::string> Calls;
    // Any object will do as the position, since the test looks at nothing but its identity.
    static TSuperXalObject* Create() {
        Calls.emplace_back("create");
        return XalNew<TXalNotifyEventObject>();
    }
    // The suffix is written only when a position was passed, so the record shows whether the
    // graphic was built on one.
    static bool Build(TSuperXalObject* carac, TSuperXalObject* mobile) {
        Calls.push_back("build " + GetQDLName(carac) + (mobile ? " on the mobile" : ""));
        return true;
    }
    // The object is freed here and not by the scene, so calling this twice for one position would
    // free it twice.
    static void Kill(TSuperXalObject* mobile) {
        Calls.emplace_back("kill");
        XalFree(mobile);
    }
};

TEST_F(ArenaScene, TheMapsAdditionalGraphicIsBuiltOnTheScenesFreePositionWhichGoesWithTheMap) {
    Write("MapGameWorld.qdl", "object AdditionalGraphic : TQDLObjet3D Model = 'Tour.ase' end\n");
    TRenderSceneImports& imports = RenderSceneImports();
    // These hooks are global and have to be in place before LoadWorld, which calls them. They are
    // set back to null further down.
    imports.CreateMapMobilePosition = &TMapMobileImports::Create;
    imports.BuildGraphicCaracOn = &TMapMobileImports::Build;
    imports.KillMapMobilePosition = &TMapMobileImports::Kill;
    TMapMobileImports::Calls.clear();
    TXalGraphicScene_3D_PrincipaleTournament* s = NewScene();
    s->LoadWorld();
    ASSERT_NE(s->GetMobilePosition(), nullptr);
    // The properties read by name must give the same pointers as the accessor and the fields.
    EXPECT_EQ(GetObjectProp(s, "MobilePosition"), s->GetMobilePosition());
    EXPECT_EQ(GetObjectProp(s, "CalqueNewTerrainOcean"), s->CalqueNewTerrainOcean);
    EXPECT_EQ(GetObjectProp(s, "MultiCalqueArene"), s->MultiCalqueArene);
    // Exactly two calls, in this order: the position has to exist before the graphic can be built
    // on it.
    ASSERT_EQ(TMapMobileImports::Calls.size(), 2u);
    EXPECT_EQ(TMapMobileImports::Calls[0], "create");
    EXPECT_NE(TMapMobileImports::Calls[1].find("AdditionalGraphic on the mobile"), std::string::npos);
    s->UnloadWorld();
    EXPECT_EQ(s->GetMobilePosition(), nullptr);
    EXPECT_EQ(TMapMobileImports::Calls.back(), "kill");
    XalFree(s);
    // The unload already gave the position back, so freeing the scene must not kill it again and
    // the count stays at three.
    EXPECT_EQ(TMapMobileImports::Calls.size(), 3u);

    // Without the game's position the graphic is not built, and that is said.
    imports.CreateMapMobilePosition = nullptr;
    imports.BuildGraphicCaracOn = nullptr;
    imports.KillMapMobilePosition = nullptr;
    s = NewScene();
    // With the hooks gone the load still has to succeed: there is no position, and the skipped
    // graphic is reported by name.
    s->LoadWorld();
    EXPECT_EQ(s->GetMobilePosition(), nullptr);
    EXPECT_TRUE(Said("WORLD/AdditionalGraphic : pas de position mobile"));
    XalFree(s);
}

TEST_F(ArenaScene, ADamagedMapIsReportedFileByFileAndTheSceneDrawsWithoutThePiece) {
    struct TCase {
        const char* Name;
        const char* File;
        const char* Text;  // nil: the file is missing
        // Whether the scene should still have its description and its camera limit after the
        // damage.
        bool HasDescription, HasLimiter;
    };
    // Each case harms one file, so the other pieces must still load. The second description parses
    // but has the wrong class, and the third is cut off in the middle of its class name.
    const TCase cases[] = {
        {"no scene description", "Scene3D.Qdl", nullptr, false, true},
        {"a description of another class", "Scene3D.Qdl",
         "object Scene3D : TPointBoundingVolumeCylinder Radius = 10.0 end\n", false, true},
        {"a description that does not parse", "Scene3D.Qdl", "object Scene3D : TXalGraphicScene_3D_Pri", false, true},
        {"no camera limit", "CameraLimiter.qdl", nullptr, true, false},
        {"no world file", "MapGameWorld.qdl", nullptr, true, true},
    };
    const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string original;
        // Read from the source tree and not from the test's copy, so it is intact whatever the
        // case does to the copy.
        ASSERT_TRUE(platform::ReadWholeFile(std::string(source) + "/data/Kardun/Data/Cartes/MapDuel/" + c.File, original));
        if (c.Text) Write(c.File, c.Text);
        else Remove(c.File);
        // Without this, a message about the same file from an earlier case would satisfy the check
        // below.
        Messages.clear();
        TXalGraphicScene_3D_PrincipaleTournament* s = NewScene();
        EXPECT_NO_THROW(s->LoadWorld());
        EXPECT_FALSE(s->DoNotRender);
        EXPECT_EQ(s->GetDescription() != nullptr, c.HasDescription);
        EXPECT_EQ(s->GetCameraLimiter() != nullptr, c.HasLimiter);
        EXPECT_TRUE(Said(c.File)) << c.File;
        Container->DrawFrame();
        // A missing piece must not keep the scene from drawing, so at least one layer is expected.
        EXPECT_FALSE(s->DrawnLayers().empty());
        XalFree(s);
        // Put back so that the next case starts with its own damage alone.
        Write(c.File, original);
    }
}

TEST_F(ArenaScene, TheOverDrawMeasureSwitchesBothScenesForOneFrameAndRestoresThem) {
    TXalGraphicScene_3D_PrincipaleTournament* s = NewScene();
    auto* viewport = XalNew<TXalViewport>(800u, 600u);
    // The viewport is shared by the interface scenes made in this test, so the test frees it after
    // the last of them.
    auto* ui = XalNew<TXalGraphicScene>("Interface2D", nullptr, viewport);
    Container->AddInterfaceScene(ui);
    // The two scenes start in modes that the measure has to change, so a missing restore would be
    // noticed.
    ui->SetWireFrameMode(true);
    s->FilledMode = true;
    // Constructing the measure is what switches the scenes: overdraw on, filled and wire frame
    // off. The former modes are remembered for the restore.
    auto* measure = XalNew<TOverDrawUtil>();
    EXPECT_TRUE(s->GetOverDrawMode());
    EXPECT_FALSE(s->FilledMode);
    EXPECT_TRUE(ui->GetOverDrawMode());
    EXPECT_FALSE(ui->GetWireFrameMode());
    // A 4 × 4 frame drawn 0 to 3 times at a step of 2, and one odd red.
    TTarga image(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image.SetArgb(x, y, 0xFF000000u | uint32_t(2 * x) << 16);
    // With a step of 2 the columns count 0, 1, 2 and 3 draws, 24 over 16 pixels, which is 1.5. Red
    // 7 still counts as 3 because each pixel is divided as an integer; dividing the total instead
    // would give 1.53125.
    image.SetArgb(3, 3, 0xFF070000u);
    measure->MeasureOverDraw(&image, 2);
    EXPECT_DOUBLE_EQ(measure->LastValue(), 1.5);
    ASSERT_FALSE(Dialogs.Headless.Shown().empty());
    EXPECT_EQ(Dialogs.Headless.Last().Text, "OverDraw = 1.5");
    EXPECT_EQ(Dialogs.Headless.Last().Icon, platform::TDialogIcon::Warning);
    // The restore already happens in MeasureOverDraw, before the measure itself is freed.
    EXPECT_TRUE(s->FilledMode);
    EXPECT_FALSE(s->GetOverDrawMode());
    EXPECT_TRUE(ui->GetWireFrameMode());
    EXPECT_FALSE(ui->GetOverDrawMode());
    XalFree(measure);
    // An interface scene gone before the frame is left alone.
    auto* gone = XalNew<TXalGraphicScene>("Gone2D", nullptr, viewport);
    // The first interface scene is freed and another takes its place, so the new measure switches
    // that one.
    XalFree(ui);
    Container->AddInterfaceScene(gone);
    measure = XalNew<TOverDrawUtil>();
    // The scene goes while the measure still remembers it, so the destructor has to notice that
    // and must not write to it.
    XalFree(gone);
    XalFree(measure);  // restores the main scene only
    EXPECT_TRUE(s->FilledMode);
    ui = XalNew<TXalGraphicScene>("Interface2D", nullptr, viewport);
    Container->AddInterfaceScene(ui);

    // Through the frame: the main scene measures its own captured frame, then frees the measure.
    s->LoadWorld();
    // Ownership passes to the scene: after one frame the accessor gives null, and the test does
    // not free the measure.
    s->SetOverDrawUtil(XalNew<TOverDrawUtil>());
    // Emptied so that the dialog checked below can only come from this frame.
    Dialogs.Headless.ClearShown();
    Container->DrawFrame();
    EXPECT_EQ(s->GetOverDrawUtil(), nullptr);
    EXPECT_TRUE(s->FilledMode);
    ASSERT_FALSE(Dialogs.Headless.Shown().empty());
    // Finding the prefix at position 0 means the text starts with it. The number is left open, as
    // it depends on the captured frame.
    EXPECT_EQ(Dialogs.Headless.Last().Text.rfind("OverDraw = ", 0), 0u);
    XalFree(s);
    XalFree(ui);
    XalFree(viewport);
}

TEST_F(ArenaScene, AnOverDrawFrameDrawsWithoutTheMapsFogAndTheNextFrameHasItBack) {
    // The measure reads the colour each draw adds: fog would add its own to every far pixel.
    TXalGraphicScene_3D_PrincipaleTournament* s = NewScene();
    s->LoadWorld();
    // The handler shows whether fog was really switched on for drawing, whereas the scene's own
    // fog object holds the map's setting.
    auto* fog = FamilyHandlerAs<ZIDRenderStateSubModeHandler_Fog>(TFamily::Fog);
    ASSERT_NE(fog, nullptr);
    Container->DrawFrame();
    EXPECT_TRUE(fog->FogEnabled);
    // Run for both fill modes, so that neither way of drawing brings the fog back during the
    // measure.
    for (const bool wireFrame : {false, true}) {
        SCOPED_TRACE(wireFrame);
        s->SetWireFrameMode(wireFrame);
        s->SetOverDrawMode(true);
        Container->DrawFrame();
        EXPECT_FALSE(fog->FogEnabled);
        // The map's setting must stay on although the handler is off; otherwise the next normal
        // frame would have nothing to restore.
        EXPECT_TRUE(s->GetFog()->Actif);
        s->SetOverDrawMode(false);
        s->SetWireFrameMode(false);
        // The handler is set again by the next drawn frame, so the check has to come after it and
        // not straight after the mode change.
        Container->DrawFrame();
        EXPECT_TRUE(fog->FogEnabled);
    }
    XalFree(s);
}

}  // namespace
