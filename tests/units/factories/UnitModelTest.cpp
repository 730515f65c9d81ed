// A foot unit is shown by its animated model: the position in view, the model its position's
// shown mobile, and the demo figure's mesh drawn as soon as the model gets it, frame by phase.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/scene/arena/SupportGraphicBoundingBox.h"
#include "world/mobiles/MobileSonBoundingBox.h"
#include "render/scene/XalScalable.h"
#include "effects/EffectsContext.h"
#include "effects/properties/AdditionalProperty.h"
#include "effects/types/TypeWarrior.h"
#include "qdl/model/XALBObjects.h"
#include "foundation/services/CFFlags.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/scene/mesh/PorteXalRepereXalXFile.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/TextureGrouperExcluder.h"
#include "render/scene/meshcache/XalFileLoaderXFile.h"
#include "render/scene/meshcache/XalXFileBoundingBox.h"
#include "render/scene/meshcache/XalXFileData3DS.h"
#include "render/scene/visibility/VirtualVisible.h"
#include "render/world/graphics/GraphicCarac.h"
#include "render/world/graphics/UnitKindCaracs.h"
#include "render/world/models/BoundingBoxDescriptor.h"
#include "tests/platform/TempFolder.h"
#include "tests/render/core/NullDeviceWrapper.h"
#include "tests/units/UnitsFixture.h"
#include "units/anim/AnimStateMachine.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "world/mobiles/MobilePosition.h"

namespace {

// Every position in view, as the scene would say of one on screen.
TVisibilityManager* FootUnitInView(TMobilePosition* p) {
    auto* m = XalNew<TVisibilityManager_UseVirtualVisibleMatrixDependent>();
    m->CreateWithProxy(p, XalNew<TVirtualVisibleMatrixDependent>());
    m->SetInViewZone(true);
    return m;
}

// The units' ground, a null device with the vertex types and buffers meshes load into, and a
// data root of its own holding the demo figure and the placeholder.
class UnitModelTest : public UnitsFixture {
protected:
    void SetUp() override {
        UnitsFixture::SetUp();
        WorldContext().SceneVisibilityManagerFactory = &FootUnitInView;
        Root = Temp.Path + "/Kardun/";
        for (const char* rel : {"Data/XFiles3/Demo/FigurineLOD0.ASE", "Data/XFiles3/Demo/Figurine.tga",
                                "Data/XFiles3/Util/RienLOD0.ASE"})
            Copy(rel);
        Dm = TDirectoryManager::CreateOnRoot(Root);
        Device = std::make_unique<TNullDeviceWrapper>();
        CreateVertexClassesAndTypes();
        VB = XalNew<TVBVideoManagor>();
        IB = XalNew<TIBVideoManagor>();
        TTextureGrouperManager::Global()->ChoiceNumber = 0;
        TTextureGrouperManager::Global()->ModeB = false;
    }
    void TearDown() override {
        // The units hold the meshes: they go first, then the mesh cache the test made.
        KillAllUnits();
        TMeshCacheContext& m = MeshCache();
        m.DependencyLists.clear();
        XalFree(m.ContainerDico);
        XalFree(m.AssetDico);
        XalFree(m.ContainerManagor);
        XalFree(TTextureGrouperManager::Global());
        XalFree(m.Excluder);
        XalFree(m.LoaderXFile);
        XalFree(m.LoaderXFilePlugIn);
        XalFree(m.LoaderAseToQDL);
        XalFree(m.LoaderZZGenInter);
        XalFree(m.LoaderQDLSpecial);
        XalFree(m.LoaderBoundingBox);
        XalFree(m.XFileData3DS);
        XalFree(Dm);
        XalFree(IB);
        XalFree(VB);
        ReleaseVertexClassesAndTypes();
        Device.reset();
        WorldContext().SceneVisibilityManagerFactory = nullptr;
        UnitsFixture::TearDown();
    }
    void Copy(const std::string& rel) {
        const char* source = std::getenv("XAL_TEST_SOURCE_DIR");
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(std::string(source ? source : ".") + "/data/Kardun/" + rel, bytes)) << rel;
        const std::string to = Root + rel;
        platform::CreateFolders(to.substr(0, to.rfind('/')));
        ASSERT_TRUE(platform::WriteWholeFile(to, bytes));
        platform::ClearFolderCache();
    }
    // A foot soldier's type: walker-shooter characteristics (no effects: the test plays the
    // rest animation's mesh swap itself), a visibility box of its own.
    TTypeWarrior* FootType() {
        TTypeWarrior* type = Type("WKMarine", Carac(true, true, true));
        auto* graphics = XalNew<TGraphicDescriptor>();
        auto* carac = XalNew<TGraphicCarac3DWalkerTireur>();
        auto* box = XalNew<TBoundingBoxDescriptorDirect>();
        box->CentreSelection_Z = 1;
        box->SizeSelection_X = box->SizeSelection_Y = 1;
        box->SizeSelection_Z = 2;
        carac->BoundingBoxToUse = box;
        graphics->GraphicCarac = carac;
        type->GraphicDescriptor = graphics;
        Owned.push_back(box);
        Owned.push_back(graphics);
        return type;
    }

    TTempFolder Temp;
    std::string Root;
    TDirectoryManager* Dm = nullptr;
    std::unique_ptr<TNullDeviceWrapper> Device;
    TVBVideoManagor* VB = nullptr;
    TIBVideoManagor* IB = nullptr;
};

TEST_F(UnitModelTest, AFootUnitIsShownByItsModelWhichDrawsTheFigureOnceItHasIt) {
    auto* unit = static_cast<TUnitBaliseWarrior*>(FootType()->CreateUnit({1020, 1020, 0}, Floor(), nullptr, Rouge));
    TMobilePosition* position = unit->GetMobilePosition();
    ASSERT_NE(position->GetVisibilityDependent(), nullptr);
    EXPECT_TRUE(position->IsVisible());
    auto* model = dynamic_cast<TMobileSonAnimLod3DWithStateMachine*>(position->GetModelMobile());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetStateMachine(), unit->GetAnimStateMachine());
    EXPECT_TRUE(model->IsVisible());
    // Its box is the characteristics' own, whatever mesh it shows.
    EXPECT_EQ(model->GetBoundingBoxMin().x, -0.5f);
    EXPECT_EQ(model->GetBoundingBoxMax().z, 2.0f);

    // The rest animation's first step: the figure's mesh, drawn at once, each phase its frame.
    TNewXalXFile_LodContainer* figure =
        TNewXalXFile_LodContainer_Dico::Global()->GetContainerForLod("Data\\XFiles3\\Demo\\Figurine", 0, nullptr);
    ASSERT_NE(figure, nullptr);
    model->ChangeLodContainer(figure);
    model->SetPhase(0);
    EXPECT_EQ(model->GetFrameCount(), 4);
    ASSERT_NE(model->GetShownMesh(), nullptr);
    ASSERT_NE(model->GetHolder(), nullptr);
    EXPECT_EQ(model->GetHolder()->GetXFile(), model->GetShownMesh());
    EXPECT_TRUE(model->GetHolder()->Visible());
    TXalXFile* first = model->GetShownMesh();
    model->SetPhase(0.5f);
    EXPECT_NE(model->GetShownMesh(), first);
    EXPECT_EQ(figure->GetDisplayCount(), 1);

    // Out of view: nothing drawn, the mesh no longer held for display.
    position->SetHidden(true);
    EXPECT_FALSE(model->IsVisible());
    EXPECT_EQ(model->GetHolder(), nullptr);
    EXPECT_EQ(figure->GetDisplayCount(), 0);
}

// A selected unit's box is its figure's own box, in the figure's scaled frame: it neither grows
// with the scale over the whole view nor stays at the unit's measures beside a larger figure.
TEST_F(UnitModelTest, ASelectionBoxUnderAScaledModelIsTheFiguresBox) {
    auto* unit = static_cast<TUnitBaliseWarrior*>(FootType()->CreateUnit({1020, 1020, 0}, Floor(), nullptr, Rouge));
    auto* model = dynamic_cast<TMobileSonAnimLod3D*>(unit->GetShownMobile());
    ASSERT_NE(model, nullptr);
    model->SetScale({40, 40, 40});
    unit->SetSelectionState(false);
    auto* mark = dynamic_cast<TMobileSonBoundingBox*>(unit->GetSelectionMark());
    ASSERT_NE(mark, nullptr);
    ASSERT_NE(mark->GetBox(), nullptr);
    EXPECT_EQ(mark->GetFather(), model);
    const TD3DVector a = model->GetBoundingBoxMin(), b = model->GetBoundingBoxMax();
    ASSERT_LT(a.z, b.z);
    EXPECT_FLOAT_EQ(mark->GetBox()->Minimum().x, a.x);
    EXPECT_FLOAT_EQ(mark->GetBox()->Maximum().x, b.x);
    EXPECT_FLOAT_EQ(mark->GetBox()->Maximum().z, b.z);
    unit->SetSelectionState(true);
}

// A model seen before it had any mesh (no placeholder either) shows the first one it gets.
TEST_F(UnitModelTest, AModelInViewWithoutAMeshShowsTheFirstItGets) {
    TunitBalise* unit = FootType()->CreateUnit({1020, 1020, 0}, Floor(), nullptr, Rouge);
    auto* model = static_cast<TMobileSonAnimLod3D*>(
        unit->GetMobilePosition()->CreateSonQuiet(TMobileSonAnimLod3D::StaticClass()));
    model->Setup(nullptr, nullptr, nullptr);
    model->UpdateVisibility();
    ASSERT_TRUE(model->IsVisible());
    EXPECT_EQ(model->GetHolder(), nullptr);
    TNewXalXFile_LodContainer* figure =
        TNewXalXFile_LodContainer_Dico::Global()->GetContainerForLod("Data\\XFiles3\\Demo\\Figurine", 0, nullptr);
    model->ChangeLodContainer(figure);
    ASSERT_NE(model->GetHolder(), nullptr);
    EXPECT_NE(model->GetShownMesh(), nullptr);
    EXPECT_EQ(figure->GetDisplayCount(), 1);
}

// A look that names its model makes the model a mobile property of the unit under that name
// object, which effects then find by identity.
TEST_F(UnitModelTest, ALookThatNamesItsModelFilesItAsAMobilePropertyOfTheUnit) {
    auto* namer = XalNew<TConcreteHelper_CreateAdditionalPropertyMobile>();
    auto saved = EffectsImports().AdditionalPropertyList;
    EffectsImports().AdditionalPropertyList = &UnitAdditionalPropertyList;
    TXALBString* name = TXALBString::CreateValue("Figure");
    TTypeWarrior* type = FootType();
    static_cast<TGraphicDescriptor*>(type->GraphicDescriptor)->GraphicCarac->MobileName = name;
    auto* unit = static_cast<TUnitBaliseWarrior*>(type->CreateUnit({1020, 1020, 0}, Floor(), nullptr, Rouge));
    TMobile* model = unit->GetMobilePosition()->GetModelMobile();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(FindAdditionalPropertyMobile(unit, name), model);
    static_cast<TGraphicDescriptor*>(type->GraphicDescriptor)->GraphicCarac->MobileName = nullptr;
    KillAllUnits();
    XalFree(name);
    XalFree(namer);
    EffectsImports().AdditionalPropertyList = saved;
}

}  // namespace
