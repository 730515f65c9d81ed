// Texture groups: members of a group share its bitmap's texture and keep their rectangles, a
// filter mask takes a member out, and a texture in no group covers its picture's part of its
// padded texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "foundation/services/CFFlags.h"
#include "platform/Dialog.h"
#include "platform/TempFolder.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/RenderCoreClasses.h"
#include "foundation/text/NewStringList.h"
#include "platform/FileSystem.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/textures/TextureResources.h"
#include "render/core/images/Colours.h"
#include "render/core/images/SuperDXSurface.h"
#include "render/core/images/Targa.h"
#include "render/core/textures/MipMapSystemTexture.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/textures/DisplayCritereTexture.h"

namespace {

// Fixture with one group bitmap holding two members side by side. The handler answers lookups by
// file name, the dictionary turns those answers into textures, and both work on the same
// registered members, so what one test registers or masks is seen by every later call in that
// test.
class TextureGrouperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Manager comes from Global() while the other objects are made directly. TearDown frees it
        // as well, so the masks and the choice number a test sets do not reach the next one.
        Manager = TTextureGrouperManager::Global();
        Handler = XalNew<TCompTextureGrouperHandler>();
        Dico = XalNew<TDXSurfaceForTextureImDico>();
        Group = XalNew<TTextureSmallContainer>();
        Group->BitmapFile = "Data\\IMTexture\\NewGT_RMTexture\\Choix_0\\Groupe0.tga";
        for (int i = 0; i < 2; ++i) {
            Members[i] = XalNew<TTextureSmall>();
            Members[i]->BitmapFile = i == 0 ? "Data\\Tex\\a.tga" : "Data\\Tex\\b.tga";
            Members[i]->Container = Group;
            // Member 0 covers U from 0 to 0.5 and member 1 from 0.5 to 1. V is left at its
            // default, so a member spans the full height of the group.
            Members[i]->minU = 0.5f * float(i);
            Members[i]->maxU = 0.5f * float(i + 1);
            Handler->RegisterEntry(Members[i]);
        }
    }
    void TearDown() override {
        // The order matters after the dictionary: the handler's holders point at the members, and
        // each member points at the group through Container. The handler therefore goes before the
        // members, and the members before the group. Registering a member does not hand it over,
        // which is why the fixture frees them itself.
        XalFree(Dico);
        XalFree(Handler);
        for (TTextureSmall* m : Members) XalFree(m);
        XalFree(Group);
        XalFree(Manager);
        // The loaders hang from the global render context, not from the dictionary, so freeing the
        // dictionary would leave them behind for the next test.
        for (int k = 0; k < TXalFileLoaderB16::kKindCount; ++k) XalFree(RenderCore().TextureLoaders[k]);
    }
    TTextureGrouperManager* Manager = nullptr;
    TCompTextureGrouperHandler* Handler = nullptr;
    TDXSurfaceForTextureImDico* Dico = nullptr;
    TTextureSmallContainer* Group = nullptr;
    TTextureSmall* Members[2] = {};
};

TEST_F(TextureGrouperTest, MembersShareTheGroupTextureUnlessAMaskTakesThemOut) {
    TDXSurfaceForTextureIm* a = Dico->GetGroupedTexture("Data\\Tex\\a.tga");
    // Both names resolve to the group's bitmap, hence one texture object. The leading backslash
    // does not count in the lookup.
    EXPECT_EQ(Dico->GetGroupedTexture("\\Data\\Tex\\b.tga"), a);
    // The texture's own name carries the extension in capitals, although BitmapFile of the group
    // was given with a small one.
    EXPECT_EQ(a->BitmapFile(), "Data\\IMTexture\\NewGT_RMTexture\\Choix_0\\Groupe0.TGA");
    // The plain getter takes the file as it is.
    EXPECT_NE(Dico->GetTexture("Data\\Tex\\a.tga"), a);

    // The handler's lookup ignores case as well as the leading backslash, and hands back a holder
    // around the registered member, not a copy of it.
    TTSEncaps* b = Handler->FindTextureSmall("\\data\\tex\\B.tga");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetTextureSmall(), Members[1]);
    float u = 0, v = 0;
    // Map takes coordinates within the member to coordinates within the group: u = 0.5 + 0.5 *
    // (1.0 - 0.5) = 0.75, while v stays at 1.0 because the member has the full height.
    b->GetTextureSmall()->Map(0.5f, 1.0f, u, v);
    EXPECT_FLOAT_EQ(u, 0.75f);
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(TTSEncaps::GetBitmapFile(b, "x"), Group->BitmapFile);
    // A null holder means no group, and the caller's own file name comes back. Callers can pass
    // the result of a failed lookup straight in.
    EXPECT_EQ(TTSEncaps::GetBitmapFile(nullptr, "x"), "x");

    // The mask is compared without regard to case and applies to lookups made after it, even for a
    // member that was registered and found earlier.
    Manager->Filter->AddMask("data\\tex\\B*");
    EXPECT_EQ(Handler->FindTextureSmall("Data\\Tex\\b.tga"), nullptr);
    // With the member masked out, the grouped getter falls back to the file itself instead of
    // failing.
    TDXSurfaceForTextureIm* own = Dico->GetGroupedTexture("Data\\Tex\\b.tga");
    EXPECT_EQ(own->BitmapFile(), "Data\\Tex\\b.TGA");
}

TEST_F(TextureGrouperTest, ATextureInNoGroupCoversItsPictureAndLeavesWithTheDictionary) {
    // The picture of 300 x 200 is padded to powers of two, 512 x 256. Creating it also registers a
    // holder with the group handler, so the lookup on the next line finds it.
    TDXSurfaceForTextureIm* t = Dico->CreateBlankFor2D(300, 200, 1, "Data\\Tex\\seule.tga");
    TTSEncaps* h = Handler->FindTextureSmall("Data\\Tex\\seule.tga");
    ASSERT_NE(h, nullptr);
    TTextureSmall* s = h->GetTextureSmall();
    EXPECT_FLOAT_EQ(s->minU, 0.0f);
    EXPECT_FLOAT_EQ(s->minV, 0.0f);
    // The rectangle stops where the picture does: 300 / 512 is about 0.586 and 200 / 256 is about
    // 0.781. Beyond that lies padding, which must not be drawn.
    EXPECT_FLOAT_EQ(s->maxU, 300.0f / 512.0f);
    EXPECT_FLOAT_EQ(s->maxV, 200.0f / 256.0f);
    // The last pixel column of a picture 300 wide, counted from zero.
    EXPECT_FLOAT_EQ(s->XPixelOptimMax, 299.0f);
    EXPECT_EQ(t->GetRefCount(), 2);  // the dictionary and the group holder
    // The count is 2, yet the texture is treated as unused: the handler's reference does not stand
    // for a user. Holder and dictionary entry go together, or the handler would be left holding a
    // texture the dictionary no longer knows.
    Dico->XalFreeAllTextureWithRefCountZero();
    EXPECT_EQ(Dico->Find("Data\\Tex\\seule.tga"), nullptr);
    EXPECT_FALSE(Handler->FindTextureSmall("Data\\Tex\\seule.tga"));
}

// Groups read again: the holders users were given stay readable, and a texture that old and new
// holders both hold still leaves with the unused ones.
TEST_F(TextureGrouperTest, ClearingForAReloadKeepsGivenHoldersAndCountsEveryReferenceOnATexture) {
    // This gives the handler a holder it made itself, beside those of the two registered members,
    // so both kinds go through the reload.
    TDXSurfaceForTextureIm* t = Dico->CreateBlankFor2D(300, 200, 1, "Data\\Tex\\seule.tga");
    TTSEncaps* member = Handler->FindTextureSmall("Data\\Tex\\a.tga");
    TTSEncaps* own = Handler->FindTextureSmall("Data\\Tex\\seule.tga");
    ASSERT_NE(member, nullptr);
    ASSERT_NE(own, nullptr);

    // Clearing empties the lookup but does not destroy the holders, since drawing objects may
    // still keep pointers to them. The checks below read through both old pointers.
    Handler->ClearForReload();
    EXPECT_EQ(Handler->FindTextureSmall("Data\\Tex\\a.tga"), nullptr);
    EXPECT_EQ(Handler->FindTextureSmall("Data\\Tex\\seule.tga"), nullptr);
    EXPECT_EQ(member->GetTextureSmall(), Members[0]);
    EXPECT_FLOAT_EQ(own->GetTextureSmall()->maxU, 300.0f / 512.0f);
    EXPECT_FALSE(Handler->Contains(t));
    // Contains looks at the current entries, while CountTextureHolders includes the retired
    // holder, which still has its reference on the texture.
    EXPECT_EQ(Handler->CountTextureHolders(t), 1);

    // The dictionary's textures go back in, as at start-up.
    Handler->RegisterTexture(t);
    EXPECT_EQ(Handler->CountTextureHolders(t), 2);
    // One reference from the dictionary, one from the retired holder and one from the new holder.
    EXPECT_EQ(t->GetRefCount(), 3);
    // The release has to set all the holders against the count: 3 references less 2 holders leaves
    // the dictionary alone. Counting just the current holder would leave 2, and the texture would
    // look used for good.
    Dico->XalFreeAllTextureWithRefCountZero();
    EXPECT_EQ(Dico->Find("Data\\Tex\\seule.tga"), nullptr);
    EXPECT_EQ(Dico->Count(), 0);
}

// A render target made again under its name at each map (the shadows'): the one replaced goes
// with its group holder, which would otherwise keep it (and its surface) until the end.
TEST_F(TextureGrouperTest, ATextureReplacedUnderItsNameLeavesTheGroupHandlerToo) {
    TDXSurfaceForTextureIm* old = Dico->CreateBlankFor2D(64, 64, 1, "Shadow_0");
    // The spy is attached while the texture is alive. After the second creation the old pointer
    // must not be followed, so its end is observed through the spy.
    TXalReleaseSpy oldGone(old);
    ASSERT_EQ(Handler->CountTextureHolders(old), 1);
    // Same name and size as before. The new texture takes over the dictionary entry and the
    // handler's holder, instead of being added next to the old one.
    TDXSurfaceForTextureIm* again = Dico->CreateBlankFor2D(64, 64, 1, "Shadow_0");
    EXPECT_TRUE(oldGone.Released());
    EXPECT_EQ(Dico->Find("Shadow_0"), again);
    EXPECT_EQ(Handler->CountTextureHolders(again), 1);
    EXPECT_EQ(again->GetRefCount(), 2);  // the dictionary and the group holder
    EXPECT_EQ(Dico->Count(), 1);
}

TEST_F(TextureGrouperTest, APathInNoGroupIsListedOnceUnlessExemptOrWithoutAChoice) {
    // Flags are made here when no earlier code has left any, and the pointer stays null otherwise,
    // so the end of the test frees just what it made.
    TCFFlags* flags = CFFlags() ? nullptr : XalNew<TCFFlags>();
    CFFlags()->FDetectNotTexGroup = true;
    EXPECT_EQ(TextureGroupOf("\\Data\\Tex\\a.tga"), Group->BitmapFile);
    // An empty answer means no group. Asking is also what puts the path on the analyser's list
    // while the flag is on.
    EXPECT_EQ(TextureGroupOf("Data\\Tex\\seule.tga"), "");
    // This path gets the same empty answer but stays off the list, so the three questions leave a
    // single entry.
    EXPECT_EQ(TextureGroupOf("Data\\Tex\\Repeat_sol.tga"), "");
    TNotTextureGroupedAnalysor* a = TNotTextureGroupedAnalysor::Global();
    ASSERT_NE(a->List(), nullptr);
    ASSERT_EQ(a->List()->GetCount(), 1);
    EXPECT_EQ(a->List()->GetString(0), "Data\\Tex\\seule.tga");
    std::string saved;
    // The list is already on disk at this point; nothing here asks for it to be saved.
    EXPECT_TRUE(platform::ReadWholeFile(TNotTextureGroupedAnalysor::OutputFile(), saved));
    EXPECT_NE(saved.find("seule.tga"), std::string::npos);
    // Choice 999: nothing is reported.
    Manager->ChoiceNumber = TTextureGrouperManager::kNoChoice;
    // The path is new and in no group, so with a real choice it would have become the second
    // entry.
    TextureGroupOf("Data\\Tex\\autre.tga");
    EXPECT_EQ(a->List()->GetCount(), 1);
    // The analyser outlives the fixture's objects unless freed here, and its list would carry over
    // into later tests.
    XalFree(a);
    CFFlags()->FDetectNotTexGroup = false;
    XalFree(flags);
}

// The demo group as the game loads it: the list of group files, then each file.
TEST(TextureGroupFiles, TheDemoGroupLoadsAndItsMembersShareItsTexture) {
    static bool registered = false;
    if (!registered) {
        RegisterDataLanguageClasses();
        RegisterRenderCoreClasses();
        registered = true;
    }
    const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
    // Checked before anything is allocated or copied, so a missing variable ends the test with
    // nothing to free.
    ASSERT_NE(src, nullptr);
    TTempFolder tmp;
    const std::string root = tmp.Path + "/Kardun/";
    std::filesystem::create_directories(root + "Data");
    // Work happens on a copy in a temporary folder. Only IMTexture is copied: the members' own
    // pictures under RMTexture2 are absent, so the lookups below must be answered from the group
    // files.
    std::filesystem::copy(std::string(src) + "/data/Kardun/Data/IMTexture", root + "Data/IMTexture",
                          std::filesystem::copy_options::recursive);
    platform::TScopedDialogs dialogs;
    // Loading problems are reported through dialogs. The headless ones record them, and the test
    // reads the record instead of waiting for an answer.
    dialogs.Headless.SetQuiet(true);
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(root);
    auto* db = XalNew<TQDLDatabase>();
    TQDLParser* parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
    TTextureGrouperManager* manager = TTextureGrouperManager::Global();
    // Choice 0 goes with the Choix_0 folder in the texture name expected below, and is set before
    // the groups are loaded.
    manager->ChoiceNumber = 0;
    auto* handler = XalNew<TCompTextureGrouperHandler>();
    auto* dico = XalNew<TDXSurfaceForTextureImDico>();

    handler->LoadGroups();
    EXPECT_TRUE(dialogs.Headless.Shown().empty());
    // Runs when the check above has failed, and puts each dialog's text in the report so that the
    // cause can be read there.
    for (const auto& d : dialogs.Headless.Shown()) ADD_FAILURE() << d.Text;
    TTSEncaps* disc = handler->FindTextureSmall("\\Data\\RMTexture2\\Pastille.tga");
    ASSERT_NE(disc, nullptr);
    // The disc takes a quarter of the group's width, from five eighths to seven eighths.
    EXPECT_FLOAT_EQ(disc->GetTextureSmall()->minU, 0.625f);
    EXPECT_FLOAT_EQ(disc->GetTextureSmall()->maxU, 0.875f);
    TDXSurfaceForTextureIm* g = dico->GetGroupedTexture("Data\\RMTexture2\\Grille.tga");
    EXPECT_EQ(dico->GetGroupedTexture("Data\\RMTexture2\\Pastille.tga"), g);
    EXPECT_EQ(g->BitmapFile(), "Data\\IMTexture\\NewGT_RMTexture\\Choix_0\\Groupe0.TGA");
    // The group files' names do not stay in the database.
    EXPECT_EQ(db->FindObject("Groupe0_Grille"), nullptr);

    XalFree(dico);
    XalFree(handler);
    XalFree(manager);
    for (int k = 0; k < TXalFileLoaderB16::kKindCount; ++k) XalFree(RenderCore().TextureLoaders[k]);
    // This object is reached through Global() and has no variable of its own in the test. It is
    // freed ahead of the parser and the database.
    XalFree(TQDLDatabase_Load::Global());
    XalFree(parser);
    XalFree(db);
    XalFree(dm);
}

// Bilinear filtering with wrapped addressing, as the device samples, of one level at (u, v).
std::array<int, 3> SampleBilinear(const TDXSurface& level, float u, float v) {
    const int32_t w = level.GetWidth(), h = level.GetHeight();
    // Texel centres lie at half positions, hence the shift. With w = 8 and u = 0, x is -0.5: half
    // of texel -1 and half of texel 0, so the left edge already reaches across the wrap.
    const float x = u * float(w) - 0.5f, y = v * float(h) - 0.5f;
    // floor is needed because a plain cast rounds towards zero: -0.5 would give texel 0 and a
    // negative fraction instead of texel -1 and 0.5.
    const int32_t x0 = int32_t(std::floor(x)), y0 = int32_t(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    float sum[3] = {0, 0, 0};
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const float weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            // In C++ the remainder of a negative number is negative, so w is added and the
            // remainder taken again: -1 with w = 8 becomes 7, and 8 becomes 0.
            const uint32_t c = level.GetPixel(((x0 + dx) % w + w) % w, ((y0 + dy) % h + h) % h);
            sum[0] += weight * float(ArgbR(c));
            sum[1] += weight * float(ArgbG(c));
            sum[2] += weight * float(ArgbB(c));
        }
    return {int(std::lround(sum[0])), int(std::lround(sum[1])), int(std::lround(sum[2]))};
}

// Every member of the demo group, sampled along its rectangle's edges at each of the mip levels
// the texture loader builds, shows only colours of its own picture: the neighbour's (or, through
// wrapping, the far side's) texels never reach it.
TEST(TextureGroupFiles, TheDemoGroupsMembersNeverShowTheirNeighbourAtTheirEdges) {
    static bool registered = false;
    if (!registered) {
        RegisterDataLanguageClasses();
        RegisterRenderCoreClasses();
        registered = true;
    }
    const char* src = std::getenv("XAL_TEST_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    // The members' pictures are read straight from the source tree; the group files come from the
    // temporary copy below.
    const std::string data = std::string(src) + "/data/Kardun/";
    TTempFolder tmp;
    const std::string root = tmp.Path + "/Kardun/";
    std::filesystem::create_directories(root + "Data");
    std::filesystem::copy(data + "Data/IMTexture", root + "Data/IMTexture", std::filesystem::copy_options::recursive);
    platform::TScopedDialogs dialogs;
    dialogs.Headless.SetQuiet(true);
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(root);
    auto* db = XalNew<TQDLDatabase>();
    TQDLParser* parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
    TTextureGrouperManager* manager = TTextureGrouperManager::Global();
    manager->ChoiceNumber = 0;
    auto* handler = XalNew<TCompTextureGrouperHandler>();
    handler->LoadGroups();

    auto* atlas = XalNew<TTarga>();
    atlas->LoadFromFile(root + "Data/IMTexture/NewGT_RMTexture/Choix_0/Groupe0.tga");
    // As the texture loader makes the levels of a file's texture.
    TMipMapDXSurfaceContainer* levels = TMipMapDXSurfaceContainer::CreateFromTarga(*atlas, kD3DFmtA8R8G8B8, 5);
    // A texel of the fifth level stands for 16 x 16 texels of the first, so a sample on an edge
    // there draws on colours well outside the rectangle. That is what the group's margins have to
    // cover.
    ASSERT_EQ(levels->GetNbMipMap(), 5);
    for (const char* member : {"Grille.tga", "Pastille.tga"}) {
        SCOPED_TRACE(member);
        TTSEncaps* holder = handler->FindTextureSmall(std::string("Data\\RMTexture2\\") + member);
        ASSERT_NE(holder, nullptr);
        const TTextureSmall* part = holder->GetTextureSmall();
        // The range of each channel over the member's own picture.
        auto* own = XalNew<TTarga>();
        own->LoadFromFile(data + "Data/RMTexture2/" + member);
        // Starting low at the top and high at the bottom lets the first pixel set both.
        int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
        for (int32_t y = 0; y < own->Height(); ++y)
            for (int32_t x = 0; x < own->Width(); ++x) {
                const uint32_t c = own->GetArgb(x, y);
                const int channel[3] = {int(ArgbR(c)), int(ArgbG(c)), int(ArgbB(c))};
                for (int k = 0; k < 3; ++k) {
                    low[k] = std::min(low[k], channel[k]);
                    high[k] = std::max(high[k], channel[k]);
                }
            }
        XalFree(own);
        int outside = 0;
        for (int32_t level = 0; level < levels->GetNbMipMap(); ++level)
            for (int step = 0; step <= 32; ++step) {
                // Both ends are included, so step 0 and step 32 land on the corners. That makes 33
                // positions on each of the four edges, 132 samples a level.
                const float t = float(step) / 32;
                // Left, right, top and bottom edge, in the member's own coordinates; Map turns
                // them into the group's.
                const float edges[4][2] = {{0, t}, {1, t}, {t, 0}, {t, 1}};
                for (const auto& e : edges) {
                    float u = 0, v = 0;
                    part->Map(e[0], e[1], u, v);
                    const std::array<int, 3> channel = SampleBilinear(*levels->Surface(level), u, v);
                    bool foreign = false;
                    // Filter weights add up to 1, so a blend of the member's own texels stays
                    // within its range. One step of slack allows for rounding: a range of 40 to
                    // 200 accepts 39 to 201.
                    for (int k = 0; k < 3; ++k) foreign |= channel[k] < low[k] - 1 || channel[k] > high[k] + 1;
                    // Every foreign sample is counted, but just the first three for a member are
                    // printed, so a badly packed group does not flood the report.
                    if (foreign && ++outside <= 3)
                        ADD_FAILURE() << "level " << level << " at (" << u << ", " << v << "): " << channel[0] << " "
                                      << channel[1] << " " << channel[2];
                }
            }
        EXPECT_EQ(outside, 0);
    }
    EXPECT_TRUE(dialogs.Headless.Shown().empty());

    XalFree(levels);
    XalFree(atlas);
    XalFree(handler);
    XalFree(manager);
    XalFree(TQDLDatabase_Load::Global());
    XalFree(parser);
    XalFree(db);
    XalFree(dm);
}

TEST(TTSEncaps, CreateUVAndTheDefaultHolder) {
    // The arguments are minU, minV, maxU, maxV. No picture is involved, so the pixel width stays
    // 0, unlike the default holder below, which has a width of 256.
    TTSEncaps* uv = TTSEncaps::CreateUV(0.25f, 0.5f, 0.75f, 1.0f);
    EXPECT_FLOAT_EQ(uv->GetTextureSmall()->maxU, 0.75f);
    EXPECT_FLOAT_EQ(uv->GetTextureSmall()->WidthPixel, 0.0f);
    TTSEncaps* def = XalNew<TTSEncaps>();
    EXPECT_FLOAT_EQ(def->GetTextureSmall()->WidthPixel, 256.0f);
    EXPECT_FLOAT_EQ(def->GetTextureSmall()->GetRightMargin(), 0.0f);
    XalFree(uv);
    XalFree(def);
}

// The smallest cache the dictionary can create: it supplies a vertex type and a factory, and
// leaves the rest to the base class.
class TGroupedCache : public TObjetARendreWithoutRepere {
public:
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::Vertex); }
    static TObjetARendreCache* Make() { return XalNew<TGroupedCache>(); }
};

// Drawing code asks for caches by texture name: one per group bitmap, not per member.
TEST_F(TextureGrouperTest, CachesByTextureNameAreSharedByAGroup) {
    CreateVertexClassesAndTypes();
    auto* caches = XalNew<TObjetARendreCacheDico>();
    auto* layer = XalNew<TCalqueIMTerminal>(nullptr, "Caches");
    auto* state = XalNew<ZIDGroupRenderState>();
    // All the arguments but the file stay fixed, so two calls that give different caches differ by
    // texture name alone. The last parameter returns the holder found for that file.
    auto get = [&](const std::string& file, TTSEncaps*& group) {
        return caches->GetByTextureName(TGroupedCache::StaticClass(), &TGroupedCache::Make, layer, file, nullptr, state,
                                        group);
    };
    TTSEncaps* ga = nullptr;
    TTSEncaps* gb = nullptr;
    TTSEncaps* gc = nullptr;
    TObjetARendreCache* a = get("Data\\Tex\\a.tga", ga);
    // Another spelling on purpose, with forward slashes and mixed case: it must reach the same
    // group and so the same cache.
    TObjetARendreCache* b = get("data/tex/B.tga", gb);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->Texture(), Dico->GetGroupedTexture("Data\\Tex\\a.tga"));
    ASSERT_NE(ga, nullptr);
    ASSERT_NE(gb, nullptr);
    // The cache is shared but the holder is not: each caller needs its own member's rectangle to
    // map its coordinates.
    EXPECT_EQ(gb->GetTextureSmall(), Members[1]);
    // A texture in no group has its own cache; Get's keys never meet these.
    Dico->CreateBlankFor2D(300, 200, 1, "Data\\Tex\\c.tga");
    TObjetARendreCache* c = get("Data\\Tex\\c.tga", gc);
    EXPECT_NE(c, a);
    EXPECT_EQ(TTSEncaps::GetBitmapFile(gc, ""), "Data\\Tex\\c.tga");
    EXPECT_EQ(get("Data\\Tex\\c.tga", gc), c);
    EXPECT_NE(caches->Get(TGroupedCache::StaticClass(), &TGroupedCache::Make, layer, c->Texture(), nullptr, state), c);
    // One cache for the group, one for c by name and one from Get, which did not find the named
    // cache although it was given the same texture.
    EXPECT_EQ(caches->Count(), 3);
    // The caches go before the layer and the state they were requested with, and before the vertex
    // types released at the end.
    XalFree(caches);
    XalFree(layer);
    XalFree(state);
    TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
    TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
    ReleaseVertexClassesAndTypes();
}

}  // namespace
