// System-memory mip-mapped textures made from Targa pictures, their cache files under "zzGen",
// and their fitting to the device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/graphics/D3DPixelFormatDico.h"
#include "app/graphics/D3DPixelFormatInfo.h"
#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/containers/NewList.h"
#include "fuzz/CacheFuzz.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "qdl/binary/QDLDatabaseHelperBinaireVersionNonOptim_Save.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "render/core/RenderCoreClasses.h"
#include "render/core/images/DXTCompression.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/images/Targa.h"
#include "qdl/files/NewMultiDat.h"
#include "render/core/textures/MipMapSystemTexture.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"

namespace {

// Gives the folder that the fuzz corpus is found under. When the variable is unset the path falls
// back to the current directory, whereas the demo picture test asks for the variable itself and
// fails without it.
const char* SourceDir() {
    const char* d = std::getenv("XAL_TEST_SOURCE_DIR");
    return d ? d : ".";
}

// A fixed modification time for the written pictures. A test can put another picture under this
// same date, which leaves the date check nothing to notice, or add seconds to it to make the
// source look edited.
constexpr int64_t kOld = 1700000000;

// Stands in for the device: a texture format is accepted unless its code is a key of Refused. The
// lookup uses count(), so an entry mapped to false refuses the format just as one mapped to true
// does.
class TAllFormats : public IPixelFormatCapabilities {
public:
    bool AcceptsTexture(uint32_t code) override { return !Refused.count(code); }
    bool AcceptsRenderTarget(uint32_t) override { return true; }
    std::map<uint32_t, bool> Refused;
};

// A picture: `colour(x, y)` gives ARGB; with alpha the file keeps its alpha channel.
TTarga* Picture(int w, int h, const std::function<uint32_t(int, int)>& colour, bool alpha) {
    // The caller owns the returned picture and releases it with XalFree.
    TTarga* t = TTarga::CreateSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetArgb(x, y, colour(x, y));
    // The flag is set after the pixels, and the pixels keep whatever alpha `colour` gave them. The
    // colour depth is raised to 32 bits for alpha pictures alone.
    t->HasAlpha = alpha;
    if (alpha) t->ColorDepth = cd32bit;
    return t;
}
// A gradient without transparency, so that a pixel tells where it came from. At (5, 5) red is 15,
// green 25 and blue 64, giving 0xFF0F1940. The modulo keeps each channel within its byte: at x =
// 100 red is 300 % 256 = 44.
uint32_t Opaque(int x, int y) { return 0xFF000000u | uint32_t(x * 3 % 256) << 16 | uint32_t(y * 5 % 256) << 8 | 0x40; }

// Gives each test its own temporary root, directory manager, graphic options and device
// capabilities. Several of these are installed through global setters, so SetUp puts them in place
// before a loader is used and TearDown takes them out again before the fixture's own members
// disappear.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs once per test but the classes are registered once per process, hence the
        // static flag.
        static bool registered = false;
        if (!registered) {
            RegisterDataLanguageClasses();
            RegisterRenderCoreClasses();
            registered = true;
        }
        FDialogs.Headless.SetQuiet(true);
        FDb = XalNew<TQDLDatabase>();
        SetPixelFormatCapabilities(&FCaps);
        // The format entries come from a global dictionary and not from the fixture. A replacement
        // or an answer left there by an earlier test is cleared, so that acceptance is worked out
        // against FCaps.
        for (TD3DPixelFormatInfo* f : D3DPixelFormatDico()->All()) {
            f->ReplacementFormatForTexture = nullptr;
            f->Invalidate();
        }
        FConfig = XalNew<TOptionGraphic_General>();
        SetCurrentGraphicConfig(FConfig);
        // The first two numbers are the largest texture width and height. Replacements are cleared
        // once more after this call, so the tests start without a replacement chain whatever the
        // call sets up.
        FConfig->OptionGraphic_Compatibility->CreateCompatibilityCaps({1024, 1024, true});
        for (TD3DPixelFormatInfo* f : D3DPixelFormatDico()->All()) f->ReplacementFormatForTexture = nullptr;
        platform::SetDebugOutputOn(true);
        // The lambda captures nothing and gets the fixture through the context pointer. Each text
        // is copied into FDebug because a string_view does not own its characters.
        platform::SetDebugSink(
            [](std::string_view, std::string_view text, void* ctx) {
                static_cast<TextureCacheTest*>(ctx)->FDebug.emplace_back(text);
            },
            this);
        // The trailing slash matters: the helpers below append relative paths directly to FRoot.
        FRoot = FTemp.Path + "/Kardun/";
        platform::CreateFolders(FRoot + "Data");
        FDm = TDirectoryManager::CreateOnRoot(FRoot);
    }
    void TearDown() override {
        // The loaders are shared objects obtained from Global(). Freeing them after each test
        // keeps a loader, and whatever it holds, from being carried into the next one.
        for (int k = 0; k < TXalFileLoaderB16::kKindCount; ++k) XalFree(KindOf(k));
        XalFree(FDm);
        // The sink holds a pointer to this fixture, so it has to be removed before the fixture is
        // destroyed.
        platform::SetDebugSink(nullptr, nullptr);
        platform::SetDebugOutputOn(false);
        // The current configuration is unset before the object is freed, so the global never
        // points at released memory. The capabilities are unset below for the same reason, since
        // FCaps is a member of the fixture.
        SetCurrentGraphicConfig(nullptr);
        XalFree(FConfig);
        SetPixelFormatCapabilities(nullptr);
        XalFreeAndNil(FDb);
    }
    // Turns a kind number into its shared loader, for the case tables and for TearDown. The
    // default branch serves the bump kind, so a newly added kind needs its own case or it would
    // silently get the bump loader.
    static TXalFileLoaderB16* KindOf(int k) {
        switch (k) {
            case TXalFileLoaderB16::kColour: return TXalFileLoaderB16::Global();
            case TXalFileLoaderB16::kNoAlpha: return TXalFileLoaderB16NoAlpha::Global();
            case TXalFileLoaderB16::k2D: return TXalFileLoaderB16For2D::Global();
            case TXalFileLoaderB16::kMouseCursor: return TXalFileLoaderB16ForMouseCursor::Global();
            default: return TXalFileLoader_BumpB16::Global();
        }
    }
    // Paths are relative to FRoot and use forward slashes, because the folder to create is cut off
    // at the last one. The date is set after saving, as saving would otherwise leave the current
    // time on the file.
    void WriteTarga(const std::string& rel, const TTarga& t, int64_t time) {
        const std::string p = FRoot + rel;
        platform::CreateFolders(p.substr(0, p.rfind('/')));
        t.SaveToFile(p);
        ASSERT_TRUE(platform::SetModifiedTime(p, time));
        // The folder cache is dropped so that the next lookup sees the new file and its new date
        // instead of an earlier listing.
        platform::ClearFolderCache();
    }
    std::string Read(const std::string& rel) const {
        std::string bytes;
        platform::ReadWholeFile(platform::ResolvePath(FRoot + rel), bytes);
        return bytes;
    }
    void Write(const std::string& rel, const std::string& bytes) {
        ASSERT_TRUE(platform::WriteWholeFile(platform::ResolvePath(FRoot + rel), bytes));
        platform::ClearFolderCache();
    }
    bool Exists(const std::string& rel) const { return platform::FileExists(platform::ResolvePath(FRoot + rel)); }
    int Generations() const {
        int n = 0;
        // rfind with position 0 can match only at the start of the string, so this counts the
        // messages that begin with the prefix. The total runs over the whole test; to judge a
        // single load, take the difference of two calls.
        for (const std::string& s : FDebug) n += s.rfind("Generation : ", 0) == 0;
        return n;
    }
    // Level 0 of a texture as 32-bit pixels.
    static TMipMapDXSurfaceContainer* Pixels(TMipMapSystemTexture* t) {
        // A new container is made with the same layout but 32-bit pixels, then filled by
        // decompression or by conversion depending on the class of `t`. The caller frees the
        // result; `t` stays the caller's too.
        auto* c = TMipMapDXSurfaceContainer::CreateLike(*t, kD3DFmtA8R8G8B8);
        if (auto* d = dynamic_cast<TMipMappedDXTCTexture*>(t)) d->DecompressTo(*c);
        else dynamic_cast<TMipMapDXSurfaceContainer*>(t)->ConvertTo(*c);
        return c;
    }

    platform::TScopedDialogs FDialogs;
    TQDLDatabase* FDb = nullptr;
    TAllFormats FCaps;
    TOptionGraphic_General* FConfig = nullptr;
    TTempFolder FTemp;
    std::string FRoot;
    TDirectoryManager* FDm = nullptr;
    // Filled by the debug sink from SetUp on and never emptied during a test, which is why
    // Generations() is cumulative.
    std::vector<std::string> FDebug;
};

TEST_F(TextureCacheTest, GenerationPadsToPowersOfTwoAndChoosesTheDXTFormatByAlpha) {
    struct TCase {
        const char* Name;
        int W, H;
        std::function<uint32_t(int, int)> Colour;
        bool Alpha;
        int Kind;
        // The expected chain stops at five levels or when the smaller side reaches 4, whichever
        // comes first. So 16 x 16 has 3 levels (16, 8, 4), 8 x 4 has just 1, and 512 x 256 has 5,
        // ending at 32 x 16.
        int ExpectW, ExpectH, ExpectLevels;
        uint32_t Format;
    };
    // Squares of four pixels line up with the 4 x 4 compression blocks, so each block is either
    // fully transparent or fully opaque: (0, 0) has alpha 0 and (4, 0) has alpha 255.
    auto cutOut = [](int x, int y) { return ((x / 4 + y / 4) % 2 ? 0xFF000000u : 0u) | 0x00336699u; };
    // Ten pixels of alpha 128 in the first block, the rest opaque.
    auto tenHalf = [](int x, int y) { return (y * 4 + x < 10 && x < 4 && y < 4 ? 0x80000000u : 0xFF000000u) | 0x00AA5500u; };
    // Rows 0 and 1 supply eight pixels and (0, 2) the ninth; the picture above adds (1, 2) as the
    // tenth. The limits on x and y keep the count inside one block, since (5, 0) would otherwise
    // qualify as well. Together the two pictures pin the threshold: nine stay DXT1, ten become
    // DXT3.
    auto nineHalf = [](int x, int y) { return (y * 4 + x < 9 && x < 4 && y < 4 ? 0x80000000u : 0xFF000000u) | 0x00AA5500u; };
    const TCase cases[] = {
        {"300 x 200 opaque", 300, 200, Opaque, false, TXalFileLoaderB16::kColour, 512, 256, 5, kFourCC_DXT1},
        {"4 x 4", 4, 4, Opaque, false, TXalFileLoaderB16::kColour, 4, 4, 1, kFourCC_DXT1},
        {"8 x 4", 8, 4, Opaque, false, TXalFileLoaderB16::kColour, 8, 4, 1, kFourCC_DXT1},
        {"alpha 0 or 255", 16, 16, cutOut, true, TXalFileLoaderB16::kColour, 16, 16, 3, kFourCC_DXT1},
        {"ten half-transparent in a block", 16, 16, tenHalf, true, TXalFileLoaderB16::kColour, 16, 16, 3, kFourCC_DXT3},
        {"nine are not enough", 16, 16, nineHalf, true, TXalFileLoaderB16::kColour, 16, 16, 3, kFourCC_DXT1},
        {"never alpha", 16, 16, tenHalf, true, TXalFileLoaderB16::kNoAlpha, 16, 16, 3, kFourCC_DXT1},
        {"interface: 32 bits, one level", 300, 200, tenHalf, true, TXalFileLoaderB16::k2D, 512, 256, 1, kD3DFmtA8R8G8B8},
        {"cursor: 32 bits, mip-mapped", 32, 32, tenHalf, true, TXalFileLoaderB16::kMouseCursor, 32, 32, 4,
         kD3DFmtA8R8G8B8},
        {"bump: one V8U8 level", 64, 32, Opaque, false, TXalFileLoaderB16::kBump, 64, 32, 1, kD3DFmtV8U8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTarga* t = Picture(c.W, c.H, c.Colour, c.Alpha);
        TMipMapSystemTexture* tex = KindOf(c.Kind)->TextureFromTarga(*t);
        EXPECT_EQ(tex->GetWidth(), c.ExpectW);
        EXPECT_EQ(tex->GetHeight(), c.ExpectH);
        // The document size remains that of the picture before padding, for example 300 x 200
        // inside a 512 x 256 texture.
        EXPECT_EQ(tex->GetDocumentWidth(), c.W);
        EXPECT_EQ(tex->GetDocumentHeight(), c.H);
        EXPECT_EQ(tex->GetNbMipMap(), c.ExpectLevels);
        EXPECT_EQ(tex->GetPixelFormat(), c.Format);
        // Each level halves the width, so the last of five levels of a 512-wide texture is 512 >>
        // 4 = 32 wide.
        EXPECT_EQ(tex->GetLevelWidth(c.ExpectLevels - 1), c.ExpectW >> (c.ExpectLevels - 1));
        EXPECT_TRUE(tex->LevelsConsistent());
        if (c.Format != kD3DFmtV8U8 && !c.Alpha) {
            // The picture in the top-left corner, transparent black around it.
            TMipMapDXSurfaceContainer* px = Pixels(tex);
            // For 300 x 200 the far corner (511, 255) lies in the padding and has alpha 0. For 4 x
            // 4 nothing was padded, the corner belongs to the picture and is opaque. Comparing
            // widths is enough to tell the two apart for the opaque cases in the table.
            EXPECT_EQ(px->Surface(0)->GetPixel(c.ExpectW - 1, c.ExpectH - 1) >> 24, c.W == c.ExpectW ? 0xFFu : 0u);
            EXPECT_EQ(px->Surface(0)->GetPixel(c.W - 1, c.H - 1) >> 24, 0xFFu);
            XalFree(px);
        }
        XalFree(tex);
        XalFree(t);
    }
}

TEST_F(TextureCacheTest, TheCacheIsReadBackAndRebuiltWhenItsStampChanges) {
    const std::string name = "Data\\Tex\\mur.tga";
    TTarga* original = Picture(64, 64, Opaque, false);
    TTarga* other = Picture(64, 64, [](int, int) { return 0xFF00FF00u; }, false);
    const std::string cache = "Data/Tex/zzGen/mur.tga.b32";
    // Samples one pixel after decompression. Compression can shift colours slightly, so later
    // textures are compared with the value decoded from the first one and not with the colour in
    // the source picture.
    auto centre = [&](TMipMapSystemTexture* t) {
        TMipMapDXSurfaceContainer* px = Pixels(t);
        const uint32_t p = px->Surface(0)->GetPixel(33, 33);
        XalFree(px);
        return p;
    };
    WriteTarga("Data/Tex/mur.tga", *original, kOld);
    TXalFileLoaderB16* kind = TXalFileLoaderB16::Global();
    TMipMapSystemTexture* first = kind->LoadTexture(name, false);
    const uint32_t originalCentre = centre(first);
    XalFree(first);
    EXPECT_EQ(Generations(), 1);
    ASSERT_TRUE(Exists(cache));
    TGeneratedHeader h;
    const std::string bytes = Read(cache);
    ASSERT_TRUE(ReadGeneratedHeader(bytes.data(), bytes.size(), h));
    EXPECT_EQ(h.VersionTag, "35 QMR24 peklo");
    EXPECT_EQ(h.HeaderSize, kGeneratedHeaderWithCrcSize);
    // The file as generated must pass its own integrity check, which is the starting point for the
    // damaged files of a later test.
    EXPECT_TRUE(GeneratedSealHolds(bytes.data(), bytes.size()));

    struct TCase {
        const char* Name;
        std::function<void()> Spoil;
        bool Rebuilt;
    };
    const TCase cases[] = {
        // Only the cache can answer: the source under its old date holds another picture.
        {"cache current", [&] { WriteTarga("Data/Tex/mur.tga", *other, kOld); }, false},
        {"source touched", [&] { WriteTarga("Data/Tex/mur.tga", *other, kOld + 60); }, true},
        {"another tag",
         [&] {
             // The source keeps its old date here, so the altered byte in the cache is the sole
             // reason for a rebuild.
             WriteTarga("Data/Tex/mur.tga", *other, kOld);
             std::string c = Read(cache);
             c[4] = 'X';
             Write(cache, c);
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteTarga("Data/Tex/mur.tga", *original, kOld);
        XalFree(kind->LoadTexture(name, false));
        c.Spoil();
        // Counted after the preparing load and after Spoil, so a generation made while setting up
        // is not charged to the case.
        const int before = Generations();
        TMipMapSystemTexture* t = kind->LoadTexture(name, false);
        EXPECT_EQ(Generations() - before, c.Rebuilt ? 1 : 0);
        // Works in both directions: a cache that is still current must give the original pixel
        // even though the source now holds the green picture, and a rebuilt one must not.
        EXPECT_EQ(centre(t) == originalCentre, !c.Rebuilt);
        XalFree(t);
    }
    XalFree(other);
    XalFree(original);
}

// Edited pictures show without a restart: the dictionary reads again the textures whose file
// changed since they were loaded, and only those.
TEST_F(TextureCacheTest, TheDictionaryReadsAgainOnlyTheTexturesWhoseBitmapChanged) {
    TTarga* small = Picture(64, 64, Opaque, false);
    TTarga* large = Picture(128, 128, Opaque, false);
    WriteTarga("Data/Tex/mur.tga", *small, kOld);
    WriteTarga("Data/Tex/sol.tga", *small, kOld);
    auto* dico = XalNew<TDXSurfaceForTextureImDico>();
    // The dictionary owns the textures it returns; the test frees the dictionary alone. The same
    // pointers are used after a reload, so the content changes behind a stable object.
    TDXSurfaceForTextureIm* wall = dico->GetTexture("Data\\Tex\\mur.tga");
    TDXSurfaceForTextureIm* floor = dico->GetTexture("Data\\Tex\\sol.tga");
    // Never loaded, and without a file: nothing to read again.
    dico->GetTexture("Data\\Tex\\absent.tga");
    EXPECT_EQ(wall->GetWidth(), 64);
    EXPECT_EQ(floor->GetWidth(), 64);
    EXPECT_EQ(dico->ReloadChangedTextures(), 0);

    // The new picture differs in size as well as date, so the width shows whether the reload
    // really happened: 128 for the wall, still 64 for the floor.
    WriteTarga("Data/Tex/mur.tga", *large, kOld + 3600);
    EXPECT_EQ(dico->ReloadChangedTextures(), 1);
    EXPECT_EQ(wall->GetWidth(), 128);
    EXPECT_EQ(floor->GetWidth(), 64);
    // A second call finds nothing, because the reload also took over the new date of the file.
    EXPECT_EQ(dico->ReloadChangedTextures(), 0);

    // Files read from a data pack are not watched.
    TNewMultiDat::Global()->SetDataPackMode(true);
    WriteTarga("Data/Tex/mur.tga", *small, kOld + 7200);
    EXPECT_EQ(dico->ReloadChangedTextures(), 0);
    TNewMultiDat::Global()->SetDataPackMode(false);
    // No reload is requested after leaving pack mode, so the wall still shows the 128-wide picture
    // although the file on disk is 64 wide again.
    EXPECT_EQ(wall->GetWidth(), 128);

    XalFree(dico);
    XalFree(small);
    XalFree(large);
}

TEST_F(TextureCacheTest, EachKindKeepsItsOwnCacheOfOnePicture) {
    TTarga* t = Picture(32, 32, Opaque, false);
    WriteTarga("Data/Tex/deux.tga", *t, kOld);
    // The first round fills the caches and the second must read them. The total of generations is
    // therefore 3 after either round.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TMipMapSystemTexture* colour = TXalFileLoaderB16::Global()->LoadTexture("Data\\Tex\\deux.tga", false);
        TMipMapSystemTexture* flat = TXalFileLoaderB16For2D::Global()->LoadTexture("Data\\Tex\\deux.tga", false);
        TMipMapSystemTexture* bump = TXalFileLoader_BumpB16::Global()->LoadTexture("Data\\Tex\\deux.tga", false);
        EXPECT_TRUE(colour->IsCompressed());
        EXPECT_EQ(colour->GetNbMipMap(), 4);
        EXPECT_FALSE(flat->IsCompressed());
        EXPECT_EQ(flat->GetNbMipMap(), 1);
        EXPECT_EQ(bump->GetPixelFormat(), kD3DFmtV8U8);
        XalFree(colour);
        XalFree(flat);
        XalFree(bump);
        // Three generations the first time, none the second.
        EXPECT_EQ(Generations(), 3);
    }
    // Each kind adds its own suffix to the file name; without it the three loads would overwrite
    // one another's cache. The bump kind also leaves a picture beside the caches.
    EXPECT_TRUE(Exists("Data/Tex/zzGen/deux.tga.b32"));
    EXPECT_TRUE(Exists("Data/Tex/zzGen/deux.tga.2D.b32"));
    EXPECT_TRUE(Exists("Data/Tex/zzGen/deux.tga.Bump.b32"));
    EXPECT_TRUE(Exists("Data/Tex/zzGen/deux$Bump.TGA"));
    XalFree(t);
}

TEST_F(TextureCacheTest, AMissingSourceUsesTheDefaultPictureAndWritesNothing) {
    TTarga* white = Picture(8, 8, [](int, int) { return 0xFFFFFFFFu; }, false);
    WriteTarga("Data/RMTexture2/ToutBlanc.TGA", *white, kOld);
    for (int i = 0; i < 2; ++i) {
        // One answer is scripted per load, because each load of the missing picture asks again.
        FDialogs.Headless.Script({platform::TDialogAnswer::Ignore});
        TMipMapSystemTexture* t = TXalFileLoaderB16::Global()->LoadTexture("Data\\Tex\\absente.tga", false);
        // The requested picture does not exist, so a width of 8 can come only from the default
        // picture.
        EXPECT_EQ(t->GetWidth(), 8);
        XalFree(t);
    }
    // Asked both times: no cache stands for the missing source.
    EXPECT_EQ(FDialogs.Headless.Shown().size(), 2u);
    EXPECT_FALSE(Exists("Data/Tex/zzGen/absente.tga.b32"));
    EXPECT_FALSE(Exists("Data/RMTexture2/zzGen/ToutBlanc.TGA.b32"));
    XalFree(white);
}

// A cache that parses but does not hold what it claims is rebuilt from its source; none is
// read past its buffers.
TEST_F(TextureCacheTest, ADamagedCacheIsRebuiltFromItsSource) {
    const std::string name = "Data\\Tex\\abime.tga";
    const std::string cache = "Data/Tex/zzGen/abime.tga.b32";
    TTarga* original = Picture(32, 32, Opaque, false);
    TTarga* other = Picture(32, 32, [](int, int) { return 0xFF0000FFu; }, false);
    // Rewrites the cache with the texture the mutation makes of the current one, same stamp.
    // Sealed unless `unsealed` (the older format).
    auto rewrite = [&](const std::function<void(TMipMapSystemTexture*)>& mutate, bool unsealed = false) {
        TMipMapSystemTexture* t = TXalFileLoaderB16::Global()->LoadTexture(name, false);
        mutate(t);
        TXalMemoryStream* bin = TQDLDatabaseHelperBinaireVersionNonOptim_Save::Global()->SaveToStream({t});
        // The existing header is read before the file is replaced, and its date and tag are
        // reused. With a different stamp the cache would be rebuilt for being out of date and the
        // damage itself would go untested.
        const std::string old = Read(cache);
        TGeneratedHeader h;
        ASSERT_TRUE(ReadGeneratedHeader(old.data(), old.size(), h));
        const std::vector<uint8_t> sealed = MakeSealedGeneratedHeader();
        // Without a seal the extra header bytes are null and the header is 48 bytes long; with
        // one, its length is that of the sealed header just built.
        TXalMemoryStream* image = TXalFileLoader_Utils::Global()->BuildGeneratedStream(
            MakeLoaderStamp(h.SourceDate, h.VersionTag), unsealed ? nullptr : sealed.data(), 0, int32_t(bin->GetSize()),
            bin->Memory(), unsealed ? 48 : int32_t(sealed.size()));
        Write(cache, std::string(reinterpret_cast<const char*>(image->Memory()), size_t(image->GetSize())));
        XalFree(image);
        XalFree(bin);
        XalFree(t);
    };
    // The cast holds because an opaque picture of the colour kind is stored as DXT1. Level 0 is
    // the largest: for 32 x 32, level 1 is 16 wide before a case claims 64 for it.
    auto level = [](TMipMapSystemTexture* t, int i) { return dynamic_cast<TDXTCTextureMipMapLevel*>(t->LevelList()->GetItem(i)); };
    struct TCase {
        const char* Name;
        std::function<void()> Spoil;
    };
    const TCase cases[] = {
        {"payload cut short",
         [&] {
             std::string c = Read(cache);
             c.resize(c.size() - 20);
             Write(cache, c);
         }},
        {"unknown format", [&] { rewrite([](TMipMapSystemTexture* t) { t->SetPixelFormat(0x12345678u); }); }},
        {"a level larger than its blocks", [&] { rewrite([&](TMipMapSystemTexture* t) { level(t, 1)->SetWidth(64); }); }},
        {"texture larger than its levels",
         [&] {
             // The texture claims 64 x 64 while its first level is still 32 x 32.
             rewrite([](TMipMapSystemTexture* t) {
                 t->SetWidth(64);
                 t->SetHeight(64);
             });
         }},
        {"levels missing", [&] { rewrite([](TMipMapSystemTexture* t) { t->LevelList()->ClearAndFree(); }); }},
        {"one bit flipped in the packed bytes",
         [&] {
             std::string c = Read(cache);
             // The length of the file stays the same, so the change can be noticed only through
             // the content.
             c[c.size() / 2] = char(c[c.size() / 2] ^ 16);
             Write(cache, c);
         }},
        {"one bit flipped in the seal",
         [&] {
             std::string c = Read(cache);
             // Byte 53 lies beyond the 48 bytes of a header without a seal.
             c[53] = char(c[53] ^ 1);
             Write(cache, c);
         }},
        {"older format, without a seal", [&] { rewrite([](TMipMapSystemTexture*) {}, true); }},
        {"a level block the decoder refuses",
         [&] {
             rewrite([&](TMipMapSystemTexture* t) {
                 const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0x00, 0x11, 0x00, 0x00};
                 // The unpacked size given is the true one for this level, so the sizes agree and
                 // the fault shows only when the block is unpacked.
                 level(t, 0)->SetCompressedPacket(garbage, sizeof garbage, level(t, 0)->GetSizeInBytes());
             });
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteTarga("Data/Tex/abime.tga", *original, kOld);
        XalFree(TXalFileLoaderB16::Global()->LoadTexture(name, false));
        c.Spoil();
        // The source changed under the same date: only a rebuild shows the new picture.
        WriteTarga("Data/Tex/abime.tga", *other, kOld);
        TMipMapSystemTexture* t = TXalFileLoaderB16::Global()->LoadTexture(name, false);
        ASSERT_TRUE(t->LevelsConsistent());
        TMipMapDXSurfaceContainer* px = Pixels(t);
        const uint32_t p = px->Surface(0)->GetPixel(5, 5);
        // The expected picture is pure blue: red and green must be exactly 0, while blue may lose
        // a little in compression. The original picture has blue 64 at this pixel and would fail
        // the second check.
        EXPECT_EQ(p & 0xFFFF00u, 0u);
        EXPECT_GE(p & 0xFFu, 0xF0u);
        XalFree(px);
        XalFree(t);
    }
    XalFree(other);
    XalFree(original);
}

// The fuzz corpus of the texture cache's reader, read as the cache reads it: a texture whose
// levels all decode, or nil. XAL_WRITE_CACHE_SEEDS=1 writes the streams of a small cache of each
// kind into it first.
TEST_F(TextureCacheTest, TheFuzzCorpusReadsAsATextureOrNothing) {
    const std::filesystem::path corpus = std::filesystem::path(SourceDir()) / "fuzz/corpus/texture_cache";
    // Only the presence of the variable counts; setting it to 0 writes the seeds too. They go into
    // the source tree, not into the temporary folder.
    if (std::getenv("XAL_WRITE_CACHE_SEEDS")) {
        // Alpha rises by 30 per column, from 0 to 210 across the eight columns, so the picture
        // holds partly transparent pixels.
        TTarga* alpha = Picture(8, 4, [](int x, int y) { return uint32_t(x * 30) << 24 | (Opaque(x, y) & 0xFFFFFFu); }, true);
        TTarga* plain = Picture(4, 4, Opaque, false);
        const struct {
            const char* Seed;
            TXalFileLoaderB16* Kind;
            TTarga* Picture;
        } seeds[] = {{"colour_alpha", TXalFileLoaderB16::Global(), alpha},
                     {"colour", TXalFileLoaderB16::Global(), plain},
                     {"noalpha", TXalFileLoaderB16NoAlpha::Global(), plain},
                     {"bump", TXalFileLoader_BumpB16::Global(), plain}};
        for (const auto& s : seeds) {
            const std::string rel = std::string("Data/Tex/") + s.Seed + ".tga";
            WriteTarga(rel, *s.Picture, kOld);
            XalFree(s.Kind->LoadTexture("Data\\Tex\\" + std::string(s.Seed) + ".tga", false));
            const std::string image = Read("Data/Tex/zzGen/" + std::string(s.Seed) + ".tga" + s.Kind->KindSuffix() + ".b32");
            // The seeds are stored as unpacked streams, not as cache files.
            // XalFuzzSealedCacheImage below turns such bytes into an image that ReadCacheImage
            // accepts as input.
            TXalMemoryStream* unpacked = TXalFileLoader_Utils::UnpackGenerated(image.data(), image.size());
            ASSERT_NE(unpacked, nullptr) << s.Seed;
            ASSERT_TRUE(platform::WriteWholeFile((corpus / s.Seed).string(),
                                                 std::string_view(reinterpret_cast<const char*>(unpacked->Memory()),
                                                                  size_t(unpacked->GetSize()))));
            XalFree(unpacked);
        }
        XalFree(alpha);
        XalFree(plain);
    }
    int seeds = 0, textures = 0;
    for (const auto& e : std::filesystem::directory_iterator(corpus)) {
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(e.path().string(), bytes));
        TXalMemoryStream* image = XalFuzzSealedCacheImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // A null result is a valid outcome for a corpus entry; a texture that is returned must
        // decode at every level. The colour loader reads all entries, whatever kind wrote them.
        if (TMipMapSystemTexture* t = TXalFileLoaderB16::Global()->ReadCacheImage(image, e.path().string())) {
            ++textures;
            for (int32_t i = 0; i < t->GetNbMipMap(); ++i) {
                // The extra byte keeps the buffer from being empty, so data() stays a usable
                // pointer even for a level of size 0.
                std::vector<uint8_t> out(size_t(t->GetLevel(i)->GetSizeInBytes()) + 1);
                EXPECT_NO_THROW(t->GetLevel(i)->CopyTo(out.data())) << e.path();
            }
            XalFree(t);
        }
        XalFree(image);
        ++seeds;
    }
    EXPECT_GE(seeds, 1);
    // Guards against a reader that refuses everything, which would otherwise satisfy the loop
    // above.
    EXPECT_GE(textures, 1) << "the colour seeds read as textures";
}

TEST_F(TextureCacheTest, LoadingFitsTheTextureToTheDevice) {
    // A device limited to 256 (the picture twice as large) keeps the test quick.
    FConfig->OptionGraphic_Compatibility->CreateCompatibilityCaps({256, 256, true});
    for (TD3DPixelFormatInfo* f : D3DPixelFormatDico()->All()) f->ReplacementFormatForTexture = nullptr;
    TTarga* big = Picture(512, 512, Opaque, false);
    TMipMapSystemTexture* t = TXalFileLoaderB16::Global()->TextureFromTarga(*big);  // no limit: 5 levels
    // The picture has levels of 512, 256, 128, 64 and 32. The device limit drops the first, which
    // leaves four.
    ASSERT_EQ(t->GetWidth(), 256);
    EXPECT_EQ(t->GetNbMipMap(), 4);
    XalFree(t);
    WriteTarga("Data/Tex/grand.tga", *big, kOld);
    CurrentGraphicDetail()->NbMipMapToDelete = 2;
    t = TXalFileLoaderB16::Global()->LoadTexture("Data\\Tex\\grand.tga", true);
    // Two levels are dropped in total, from 512 to 128, leaving 128, 64 and 32. The level already
    // lost to the device limit counts towards the two; added together they would give 64.
    EXPECT_EQ(t->GetWidth(), 128);
    // The document size shrinks along with the levels, from 512 to 128.
    EXPECT_EQ(t->GetDocumentWidth(), 128);
    EXPECT_EQ(t->GetNbMipMap(), 3);
    XalFree(t);
    // Without reduction allowed only the device limit counts.
    t = TXalFileLoaderB16::Global()->LoadTexture("Data\\Tex\\grand.tga", false);
    EXPECT_EQ(t->GetWidth(), 256);
    XalFree(t);
    CurrentGraphicDetail()->NbMipMapToDelete = 0;

    // Mip maps off: one level whatever the cache holds.
    CurrentGraphicDetail()->UseMipMap = false;
    t = TXalFileLoaderB16::Global()->LoadTexture("Data\\Tex\\grand.tga", false);
    EXPECT_EQ(t->GetNbMipMap(), 1);
    // Switching mip maps off keeps the largest level that the device allows, not a smaller one.
    EXPECT_EQ(t->GetWidth(), 256);
    XalFree(t);
    CurrentGraphicDetail()->UseMipMap = true;

    // A one-level texture above the limit is halved itself: dropping levels cannot shrink it.
    t = TXalFileLoaderB16For2D::Global()->LoadTexture("Data\\Tex\\grand.tga", false);
    EXPECT_EQ(t->GetNbMipMap(), 1);
    EXPECT_EQ(t->GetWidth(), 256);
    EXPECT_EQ(t->GetDocumentWidth(), 256);
    EXPECT_TRUE(t->LevelsConsistent());
    XalFree(t);
    XalFree(big);

    // A format the device refuses is replaced by its chain's and decompressed.
    TD3DPixelFormatInfo* dxt1 = D3DPixelFormatDico()->GetByCode(kFourCC_DXT1);
    TD3DPixelFormatInfo* argb = D3DPixelFormatDico()->GetByCode(kD3DFmtA8R8G8B8);
    FCaps.Refused[kFourCC_DXT1] = true;
    // The entry may already have been judged acceptable, so it is invalidated after the refusal is
    // recorded. The replacement then tells the loader which format to use instead.
    dxt1->Invalidate();
    dxt1->ReplacementFormatForTexture = argb;
    TTarga* small = Picture(16, 16, Opaque, false);
    t = TXalFileLoaderB16::Global()->TextureFromTarga(*small);
    EXPECT_FALSE(t->IsCompressed());
    EXPECT_EQ(t->GetPixelFormat(), kD3DFmtA8R8G8B8);
    // Replacing the format keeps the whole chain of 16, 8 and 4.
    EXPECT_EQ(t->GetNbMipMap(), 3);
    EXPECT_TRUE(t->LevelsConsistent());
    auto* c = dynamic_cast<TMipMapDXSurfaceContainer*>(t);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Surface(0)->GetPixel(3, 3) >> 24, 0xFFu);
    XalFree(t);
    // The cursor kind keeps its source format.
    t = TXalFileLoaderB16ForMouseCursor::Global()->TextureFromTarga(*small);
    EXPECT_EQ(t->GetPixelFormat(), kD3DFmtA8R8G8B8);
    XalFree(t);
    XalFree(small);
    // The format entry lives outside the fixture, so the replacement is taken back. The refusal
    // needs no undoing, as it disappears with FCaps.
    dxt1->ReplacementFormatForTexture = nullptr;
}

TEST(BumpMapGenerator, SlopesOfTheBrightnessWrapAtTheEdges) {
    // A ramp of 0, 64, 128, 192 across; equal rows.
    TTarga src(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // The three channels are equal, so the brightness of a pixel is simply v.
            const uint32_t v = uint32_t(x * 64);
            src.SetArgb(x, y, 0xFF000000u | v << 16 | v << 8 | v);
        }
    TTarga bump(4, 2);
    TBumpMapGenerator_Helper::Generate(src, bump);
    // +64: round(1.5 * 127.5) = 191; the last wraps to the first: -192 clamps to 0; flat rows 128.
    EXPECT_EQ((bump.GetArgb(0, 0) >> 16) & 255, 191u);
    // A difference of -192 is -1.5 in units of 128; adding 1 gives -0.5, which is below zero and
    // so clamps to 0.
    EXPECT_EQ((bump.GetArgb(3, 0) >> 16) & 255, 0u);
    // Green holds the slope between rows. The rows are equal, so 1.0 * 127.5 rounds to 128, the
    // value that stands for flat.
    EXPECT_EQ((bump.GetArgb(1, 1) >> 8) & 255, 128u);
    EXPECT_EQ(bump.GetArgb(2, 1) & 255, 0u);
}

}  // namespace

namespace {

// The demo pictures: each makes the format it stands for.
TEST_F(TextureCacheTest, TheDemoPicturesMakeTheirFormats) {
    const char* dir = std::getenv("XAL_TEST_SOURCE_DIR");
    // A missing variable fails the test at once, since the path below is built directly from it.
    ASSERT_NE(dir, nullptr);
    const std::pair<const char*, uint32_t> cases[] = {
        {"Pierre.tga", kFourCC_DXT1}, {"Grille.tga", kFourCC_DXT1}, {"Vitrail.tga", kFourCC_DXT3},
        {"ToutBlanc.TGA", kFourCC_DXT1}};
    for (const auto& [file, format] : cases) {
        SCOPED_TRACE(file);
        TTarga t;
        t.LoadFromFile(std::string(dir) + "/data/Kardun/Data/RMTexture2/" + file);
        // The format is chosen from the pixels of the picture. Replacing Vitrail.tga by one
        // without enough half-transparent pixels in a block would turn its DXT3 into DXT1.
        TMipMapSystemTexture* tex = TXalFileLoaderB16::Global()->TextureFromTarga(t);
        EXPECT_EQ(tex->GetPixelFormat(), format);
        XalFree(tex);
    }
}

}  // namespace
