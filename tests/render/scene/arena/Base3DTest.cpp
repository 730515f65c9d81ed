// The 3D base's helpers: the first device opening, textures whose sides are not powers of
// two, and the 3D model data objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/graphics/D3DPixelFormatDico.h"
#include "app/graphics/D3DPixelFormatInfo.h"
#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/graphics/XalDirectXResolution.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "platform/device/NullDevice.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/core/NewDirectXForm.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/images/Targa.h"
#include "render/scene/RenderSceneClasses.h"
#include "render/scene/arena/Base3DSteps.h"
#include "render/scene/arena/QDLObjet3D.h"
#include "render/scene/arena/XalFileLoaderB16NonCarre.h"

namespace {

// The static flag makes later calls return at once, so any number of tests in one process can ask
// for the classes without registering them twice. It is raised only after all three registrations
// have run.
void RegisterOnce() {
    static bool done = false;
    if (done) return;
    RegisterDataLanguageClasses();
    RegisterRenderCoreClasses();
    RegisterRenderSceneClasses();
    done = true;
}

// ---- the first device ----

TEST(Base3DStart, TheFirstDeviceIs640x480x16WindowedWithOneBlackFrameThenTheConfiguredMode) {
    platform::TManualClock clock;
    // The clock is a local object installed globally, so the last line of the test sets the global
    // back to null before the object goes out of scope.
    platform::SetClock(&clock);
    platform::TNullAdapter adapter;
    // One mode for each expected opening: 640x480 in 16 bits for the first device, 1024x768 in 32
    // bits for the configured one.
    adapter.Modes = {{640, 480, 60, platform::kFmtR5G6B5}, {1024, 768, 60, platform::kFmtX8R8G8B8}};
    auto system = std::make_shared<platform::TNullGraphicsSystem>(std::vector<platform::TNullAdapter>{adapter});
    system->RecordCalls(true);
    TfmNewDirectXForm form;
    auto* init = XalNew<TXalDirectX8Init>();
    init->CreateWithForm(&form, system);
    // Calls recorded while the form was being attached are dropped, so the list checked below
    // starts with InitialiseDirectX.
    system->ClearCalls();

    InitialiseDirectX(init, 1024, 768, 32, false);

    std::vector<std::string> seen;
    // A recorded call is text such as Name(a,b,c). Only the device openings and the frame calls
    // are kept, so other calls made in between do not disturb the comparison.
    for (const std::string& c : system->Calls()) {
        const std::string name = c.substr(0, c.find('('));
        if (name == "CreateDevice") {
            // Width, height and windowed are the 5th, 6th and 8th numbers.
            std::vector<std::string> args;
            std::string rest = c.substr(c.find('(') + 1);
            // Cuts one argument off at each comma or closing bracket. "5,6)" gives "5" and leaves
            // "6)", which gives "6" and leaves an empty rest that ends the loop. The indices used
            // below count from zero and need at least eight arguments.
            for (size_t p; (p = rest.find_first_of(",)")) != std::string::npos; rest = rest.substr(p + 1))
                args.push_back(rest.substr(0, p));
            seen.push_back("CreateDevice " + args[4] + "x" + args[5] + (args[7] == "1" ? " windowed" : " full screen"));
        } else if (name == "Clear") {
            // Kept whole because its arguments matter: 4278190080 is 0xFF000000 and 1065353216 is
            // 0x3F800000, the bits of 1.0f.
            seen.push_back(c);
        } else if (name == "BeginScene" || name == "EndScene" || name == "Present") {
            seen.push_back(name);
        }
    }
    // Clear: no rectangles, the target only, opaque black, Z 1.0 (its bits), stencil 0.
    const std::vector<std::string> expected = {"CreateDevice 640x480 windowed",
                                               "Clear(0,1,4278190080,1065353216,0)",
                                               "BeginScene",
                                               "EndScene",
                                               "Present",
                                               "CreateDevice 1024x768 full screen"};
    // Stops the test when too few calls were seen, since the next line would otherwise step past
    // the end of the list. Only the beginning is compared, so calls after the second CreateDevice
    // are free to vary.
    ASSERT_GE(seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + long(expected.size())), expected);
    TXalDirectXResolutionReadOnly* r = init->GetResolution();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Width(), 1024);
    EXPECT_EQ(r->Height(), 768);
    // Freed while the form and the graphics system it was created with still exist.
    XalFree(init);
    platform::Application().Reset();
    platform::SetClock(nullptr);
}

// ---- textures whose sides are not powers of two ----

class NonSquareTextureTest : public ::testing::Test {
protected:
    // Says yes to every format, so the format a texture gets here is not narrowed by what a device
    // supports.
    class TAllFormats : public IPixelFormatCapabilities {
    public:
        bool AcceptsTexture(uint32_t) override { return true; }
        bool AcceptsRenderTarget(uint32_t) override { return true; }
    };
    // Installs the globals the loader works with, then the loader, then the debug sink. TearDown
    // undoes the same steps in reverse order.
    void SetUp() override {
        RegisterOnce();
        FDialogs.Headless.SetQuiet(true);
        FDb = XalNew<TQDLDatabase>();
        SetPixelFormatCapabilities(&FCaps);
        FConfig = XalNew<TOptionGraphic_General>();
        SetCurrentGraphicConfig(FConfig);
        FConfig->OptionGraphic_Compatibility->CreateCompatibilityCaps({1024, 1024, true});
        FFlags = XalNew<TCFFlags>();
        // Ends with a slash because relative paths are simply appended to it.
        FRoot = FTemp.Path + "/Kardun/";
        platform::CreateFolders(FRoot + "Data");
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
        FLoader = XalNew<TXalFileLoaderB16NonCarre>();
        platform::SetDebugOutputOn(true);
        // The sink receives the fixture through its context pointer. The text arrives as a view,
        // so it is copied into FDebug to stay valid after the call.
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<NonSquareTextureTest*>(ctx)->FDebug.emplace_back(text);
            },
            this);
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it is removed before anything else is taken
        // down.
        platform::SetDebugSink(nullptr, nullptr);
        platform::SetDebugOutputOn(false);
        XalFree(FLoader);
        XalFree(FDm);
        XalFree(FFlags);
        // Cleared before the object is freed, so the current configuration does not point to freed
        // memory.
        SetCurrentGraphicConfig(nullptr);
        XalFree(FConfig);
        SetPixelFormatCapabilities(nullptr);
        XalFreeAndNil(FDb);
    }
    std::string Path(const std::string& rel) const { return platform::ResolvePath(FRoot + rel); }
    // Counts the messages that begin with the prefix. rfind with position 0 looks only at the
    // start of the text, and each comparison adds 0 or 1.
    int Generations() const {
        int n = 0;
        for (const std::string& s : FDebug) n += s.rfind("Generation : ", 0) == 0;
        return n;
    }

    platform::TScopedDialogs FDialogs;
    TAllFormats FCaps;
    TQDLDatabase* FDb = nullptr;
    TOptionGraphic_General* FConfig = nullptr;
    TCFFlags* FFlags = nullptr;
    TTempFolder FTemp;
    std::string FRoot;
    TDirectoryManager* FDm = nullptr;
    TXalFileLoaderB16NonCarre* FLoader = nullptr;
    // Grows over the whole test and is not emptied between loads, so Generations() gives a total.
    std::vector<std::string> FDebug;
};

TEST_F(NonSquareTextureTest, A200x100PictureBecomesA256x128TextureWithItsUseableRectangleAndClearedPadding) {
    TTarga source(200, 100);
    // Red holds x and green holds y, so no two pixels are alike and a shifted or swapped copy
    // shows up. Both fit in a byte, as x stops at 199 and y at 99.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) source.SetArgb(x, y, 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | 0x11);
    platform::CreateFolders(FRoot + "Data/Tex");
    source.SaveToFile(FRoot + "Data/Tex/bandeau.tga");
    // An old source: the second load reads the cache (a source of this very second may not).
    ASSERT_TRUE(platform::SetModifiedTime(FRoot + "Data/Tex/bandeau.tga", 1700000000));
    platform::ClearFolderCache();
    EXPECT_EQ(TXalFileLoaderB16NonCarre::Global(), FLoader);

    for (int pass = 0; pass < 2; ++pass) {  // generated, then read back from the cache
        SCOPED_TRACE(pass);
        // The name has backslashes although the file was written with forward slashes; both forms
        // must lead to the same picture.
        TMipMapSystemTexture* t = FLoader->LoadTexture("Data\\Tex\\bandeau.tga", false);
        auto* nc = dynamic_cast<TMipMapDXSurfaceContainerNonCarre*>(t);
        ASSERT_NE(nc, nullptr);
        // Each side goes up to the next power of two: 200 to 256 and 100 to 128.
        EXPECT_EQ(nc->GetWidth(), 256);
        EXPECT_EQ(nc->GetHeight(), 128);
        EXPECT_EQ(nc->GetNbMipMap(), 1);
        EXPECT_EQ(nc->GetPixelFormat(), uint32_t(kD3DFmtA8R8G8B8));
        EXPECT_EQ(nc->OriginalWidth, 200);
        EXPECT_EQ(nc->OriginalHeight, 100);
        // The last two values are the last used column and row, one less than the picture's size:
        // 200 - 1 and 100 - 1.
        EXPECT_EQ((std::vector<int>{nc->UseableX, nc->UseableY, nc->UseableWidth, nc->UseableHeight}),
                  (std::vector<int>{0, 0, 199, 99}));
        // A level read from the cache stays compressed until someone reads it.
        if (nc->Surface(0)->IsCompressed()) nc->Surface(0)->SetCompressed(false);
        // The picture's last pixel: x 199 is 0xC7 and y 99 is 0x63, which gives 0xFFC76311.
        EXPECT_EQ(nc->Surface(0)->GetPixel(199, 99), 0xFFC76311u);
        // The first column right of the picture, then the far corner, then the first row below it.
        // All must be zero, alpha included.
        EXPECT_EQ(nc->Surface(0)->GetPixel(200, 0), 0u);
        EXPECT_EQ(nc->Surface(0)->GetPixel(255, 127), 0u);
        EXPECT_EQ(nc->Surface(0)->GetPixel(0, 100), 0u);
        XalFree(t);
    }
    // Two loads but one generation message, which shows that the second pass used the cache.
    EXPECT_EQ(Generations(), 1);
    EXPECT_TRUE(platform::FileExists(Path("Data/Tex/zzGen/bandeau.tga.b32nc")));
    TTarga copy;
    copy.LoadFromFile(Path("Data/Tex/zzGen/bandeau$256x128.TGA"));
    ASSERT_EQ(copy.Width(), 256);
    ASSERT_EQ(copy.Height(), 128);
    EXPECT_EQ(copy.GetArgb(10, 20), source.GetArgb(10, 20));
    // Checks all the padding: 256 x 128 - 200 x 100 = 12768 pixels.
    int dirty = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            if ((x >= 200 || y >= 100) && copy.GetArgb(x, y) != 0) ++dirty;
    EXPECT_EQ(dirty, 0);

    // The extension follows this flag: the file made above ended in b32nc, and with 32 bits off it
    // becomes b16nc.
    FFlags->FUse32Bits = false;
    EXPECT_EQ(FLoader->GetGeneratedExtension(), "b16nc");
    // The tag is built on the plain loader's own, so a change there changes this one too. That
    // loader is a separate object which TearDown does not free, hence the next line.
    EXPECT_EQ(FLoader->GetVersionTag(), TXalFileLoaderB16::Global()->GetVersionTag() + "2 QMR");
    XalFree(TXalFileLoaderB16::Global());
}

// ---- 3D model data ----

TEST(QDLObjet3D, AModelWithItsMatrixAndScaleVectorReadsBackFromItsText) {
    RegisterOnce();
    platform::TScopedDialogs dialogs;
    dialogs.Headless.SetQuiet(true);
    RegisterObjet3DClasses();
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    // Covers a named object with a matrix and a vector, and a list holding an unnamed object
    // written in place.
    const std::string text =
        "object Tour : TQDLObjet3D_TestDecors Model = 'Tour.ase'\n"
        "  Matrix = MATRIX_4x4[[0, 1, 0, 0], [-1, 0, 0, 0], [0, 0, 2, 0], [10.5, -3, 7, 1]]\n"
        "  ScaleVector = VECTOR[1, 2.5, -3]\n"
        "end\n"
        "object Decors : TQDLObjet3DList List = [object : TQDLObjet3D Model = 'Arbre' end] end\n";
    std::string written;
    // The first pass reads the text above and the second reads what the saver wrote from it. Both
    // face the same checks, so a value lost in saving fails in the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // A new database for each pass, so the objects found in the second one come from the
        // written text.
        auto* db = XalNew<TQDLDatabase>();
        auto* instance = XalNew<TQDLLoadInstance>();
        std::string message;
        ASSERT_TRUE(LoadQDLText(pass == 0 ? text : written, instance, &message)) << message << written;
        auto* tour = dynamic_cast<TQDLObjet3D_TestDecors*>(db->FindObject("Tour"));
        auto* decors = dynamic_cast<TQDLObjet3DList*>(db->FindObject("Decors"));
        ASSERT_NE(tour, nullptr);
        ASSERT_NE(decors, nullptr);
        EXPECT_EQ(tour->Model, "Tour.ase");
        // Indices are row, then column. A transposed matrix would give 1 here and 0 for the next
        // check.
        EXPECT_EQ(tour->GetMatrix().m[1][0], -1.0f);
        EXPECT_EQ(tour->GetMatrix().m[3][0], 10.5f);
        EXPECT_EQ(tour->GetMatrix().m[2][2], 2.0f);
        EXPECT_EQ(tour->GetScaleVector().y, 2.5f);
        EXPECT_EQ(tour->GetScaleVector().z, -3.0f);
        ASSERT_NE(decors->List, nullptr);
        ASSERT_EQ(decors->List->GetCount(), 1);
        auto* tree = dynamic_cast<TQDLObjet3D*>(decors->List->GetItem(0));
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->Model, "Arbre");
        // A model made in code starts unscaled and unmoved.
        auto* fresh = XalNew<TQDLObjet3D>();
        EXPECT_EQ(fresh->GetMatrix().m[3][3], 1.0f);
        EXPECT_EQ(fresh->GetScaleVector().x, 1.0f);
        XalFree(fresh);
        if (pass == 0) {
            auto* saver = XalNew<TQDLDatabase_Save>();
            auto* list = XalNew<TNewList>();
            list->Add(tour);
            list->Add(decors);
            // Saving happens before ReleaseLoadedText, while both models are still loaded.
            saver->ObjectsToText(list, nullptr, written);
            XalFree(list);
            XalFree(saver);
            EXPECT_NE(written.find("Matrix"), std::string::npos) << written;
            EXPECT_NE(written.find("ScaleVector"), std::string::npos) << written;
        }
        ReleaseLoadedText(instance);
        XalFree(instance);
        XalFree(db);
    }
}

}  // namespace
