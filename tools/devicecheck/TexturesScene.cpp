/*
 * Loads four textures in different ways, draws them in a row over a coloured band and reports what
 * was loaded and which cache files appeared. TexturesSceneDataRoot prepares a data tree that can
 * be written to, DrawTexturesScene works on it, and RemovePrivateDataRoot deletes it afterwards if
 * it was a temporary one. The drawing fills one cached object per rectangle, and the layers then
 * render them in order. Generated files are found by listing the cache before and after the run,
 * so the first listing must come before any loading.
 */
#include "tools/devicecheck/TexturesScene.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <vector>

#include "app/graphics/XalDirectXResolution.h"
#include "foundation/services/CFFlags.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/D3DEngine_Option.h"
#include "render/core/DirectDrawSurfaceFactory.h"
#include "render/core/RenderCoreClasses.h"
#include "tools/common/ToolDataRoot.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/XalDirectX8Init.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/MipMapSystemTexture.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/core/textures/XalFileLoaderB16.h"

namespace fs = std::filesystem;

namespace {

// The vertex type returned here has to agree with the 32 bytes that PutTL writes. Make is passed
// to the cache dictionary as the way to create such an object.
class TTexturesSceneCache : public TObjetARendreWithoutRepere {
public:
    TXalTypeVertex* GetTypeVertex() override { return TypeVertex(TVertexTypeKind::T_L_Vertex); }
    static TObjetARendreCache* Make() { return XalNew<TTexturesSceneCache>(); }
};

// Writes one screen-space vertex: x, y, depth 0.5 and w 1 in bytes 0 to 15, diffuse at 16, a zero
// specular at 20, u at 24 and v at 28. The copies go through memcpy because v is a plain byte
// pointer.
void PutTL(uint8_t* v, float x, float y, uint32_t diffuse, float u, float tv) {
    const float f[4] = {x, y, 0.5f, 1.0f};
    std::memcpy(v, f, 16);
    std::memcpy(v + 16, &diffuse, 4);
    std::memset(v + 20, 0, 4);
    std::memcpy(v + 24, &u, 4);
    std::memcpy(v + 28, &tv, 4);
}

// A rectangle into the cache; (u0, v0)-(u1, v1) of its texture.
void Quad(TObjetARendreCache* cache, float x0, float y0, float x1, float y1, uint32_t diffuse, float u0 = 0,
          float v0 = 0, float u1 = 1, float v1 = 1) {
    int32_t first = 0;
    uint16_t* ix = nullptr;
    uint8_t* vx = nullptr;
    // When the cache has no room for 4 vertices and 6 indices, the rectangle is left out without a
    // report.
    if (!cache->AllocGeometry(4, 6, first, ix, vx)) return;
    // The corners go in row by row, top left, top right, bottom left, bottom right, at PutTL's
    // 32-byte step.
    PutTL(vx, x0, y0, diffuse, u0, v0);
    PutTL(vx + 32, x1, y0, diffuse, u1, v0);
    PutTL(vx + 64, x0, y1, diffuse, u0, v1);
    PutTL(vx + 96, x1, y1, diffuse, u1, v1);
    const uint16_t b = uint16_t(first);
    // Indices count from the start of the shared buffer, hence the offset. With first = 8 the
    // triangles are 8, 9, 11 and 8, 11, 10, which both turn the same way.
    const uint16_t q[6] = {b, uint16_t(b + 1), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 2)};
    std::memcpy(ix, q, sizeof q);
}

// The texture cache files under the root ("zzGen\\name.tga[.kind].b32"), by path.
std::set<std::string> CacheFiles(const std::string& root) {
    std::set<std::string> out;
    std::error_code ec;
    // The error code forms end the loop quietly, so a root that does not exist yet gives an empty
    // set.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Lower case serves the comparison alone; the path is stored as found. The cast is needed
        // because tolower is undefined for negative char values.
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (it->is_regular_file() && it->path().parent_path().filename() == "zzGen" &&
            name.find(".tga.") != std::string::npos)
            out.insert(it->path().string());
    }
    return out;
}

const char* FormatName(uint32_t format) {
    // The format code holds the four letters with the first in the lowest byte: 0x44, 0x58, 0x54,
    // 0x31 are D, X, T, 1.
    switch (format) {
        case 0x31545844u: return "DXT1";
        case 0x33545844u: return "DXT3";
        default: return "uncompressed";
    }
}

}  // namespace

std::string TexturesSceneDataRoot(const std::string& data) {
    // Without --data, the tools' copy of the data tree in the user's cache (else, when it cannot
    // be had, a folder of this run's own: a shared fixed name could be planted beforehand, a
    // link to elsewhere, and would be written through).
    std::string error, copy = data.empty() ? ToolDataRoot("", error) : std::string();
    // A folder given by the caller wins and is then filled like the others; otherwise the tools'
    // copy is used.
    fs::path root = !data.empty() ? fs::path(data) : fs::path(copy);
    if (data.empty() && copy.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "vargants-devicecheck-textures-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's writable buffer. An empty
        // result tells the caller that no folder could be had.
        if (!::mkdtemp(tmpl.data())) return std::string();
        // RemovePrivateDataRoot climbs from this subfolder to the temporary one, so the depth here
        // and the climb there must stay in step.
        root = fs::path(tmpl) / "Kardun";
    }
    const fs::path source = fs::path(TDirectoryManager::BuildDataRoot()) / "Data";
    // Pictures and group files only (never the checkout's cache files); a copy already there is
    // kept, so the cache files made from it stay up to date.
    for (const char* folder : {"RMTexture2", "IMTexture"}) {
        // The walk has its own error code, so trouble with one file does not end it. A source
        // folder that is missing is skipped.
        std::error_code walk;
        for (fs::recursive_directory_iterator it(source / folder, walk), end; !walk && it != end; it.increment(walk)) {
            std::error_code ec;
            // Taken relative to Data, so the folder name is kept and a picture lands under
            // root/Data/RMTexture2 or root/Data/IMTexture.
            const fs::path rel = it->path().lexically_relative(source);
            if (rel.string().find("zzGen") != std::string::npos || !it->is_regular_file(ec)) continue;
            const fs::path target = root / "Data" / rel;
            fs::create_directories(target.parent_path(), ec);
            if (fs::exists(target, ec)) continue;
            // The source's date goes with it: a copy dated now would look like a file written in
            // the same second as its cache, which cannot be told fresh.
            if (fs::copy_file(it->path(), target, ec)) fs::last_write_time(target, fs::last_write_time(it->path(), ec), ec);
        }
    }
    std::string r = root.string();
    // root cannot be empty at this point, so back() is valid. The closing slash is also what
    // RemovePrivateDataRoot counts on.
    return r.back() == '/' ? r : r + "/";
}

void RemovePrivateDataRoot(const std::string& data, const std::string& root) {
    // A folder given by the caller is left alone, and an empty root means none was made.
    if (!data.empty() || root.empty()) return;
    // Only the folder of this run's own: the tools' copy in the user's cache stays for the next run.
    const fs::path own = fs::path(root).parent_path().parent_path();
    // rfind with position 0 tests whether the name starts with the prefix. It must match the
    // template used in TexturesSceneDataRoot, and it is what keeps remove_all below away from
    // other folders.
    if (own.filename().string().rfind("vargants-devicecheck-textures-", 0) != 0) return;
    std::error_code ec;
    fs::remove_all(own, ec);
}

int DrawTexturesScene(TXalDirectX8Init* init, const std::string& dataRoot, bool stats) {
    TXalDirectX8ApplicationInstance* instance = init->XalDirectX8ApplicationInstance();
    if (!instance || !instance->Device()) return 1;
    RegisterDataLanguageClasses();
    RegisterRenderCoreClasses();
    // Taken before any texture is asked for, so that files made by this run can be told apart from
    // those already there.
    const std::set<std::string> before = CacheFiles(dataRoot);
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(dataRoot);
    auto* db = XalNew<TQDLDatabase>();
    // Stays null when a global parser exists, so that the teardown does not free one made
    // elsewhere.
    TQDLParser* parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
    auto* options = XalNew<TD3DEngine_Option>();
    auto* w = XalNew<TXalD3DDeviceEncapsulor>();
    CreateVertexClassesAndTypes();
    CreateSurfaceFactories();
    auto* vbm = XalNew<TVBVideoManagor>();
    auto* ibm = XalNew<TIBVideoManagor>();
    auto* manager = XalNew<TTextureManagor>();
    TTextureGrouperManager* grouping = TTextureGrouperManager::Global();
    auto* groups = XalNew<TCompTextureGrouperHandler>();
    // The groups are loaded before the look-ups by texture name below, which report the group a
    // picture belongs to.
    groups->LoadGroups();
    auto* textures = XalNew<TDXSurfaceForTextureImDico>();
    auto* presetDico = XalNew<TXalD3DRenderStateUseSubModeDico>(1024);
    auto* grouper = XalNew<TSubModeMegaGrouper_Kardun>();
    grouper->TestDeviceCaps(instance->DeviceInfo ? instance->DeviceInfo->Caps : platform::TDeviceCaps{}, "Device");
    CreateGamePresets();
    auto* caches = XalNew<TObjetARendreCacheDico>();
    // The band first, then the opaque and cut-out textures, then the blended one.
    TMultiCalqueIMArray* layers = CreateMultiCalqueIMArray(nullptr, "TexturesScene", 0, 2, 2);
    TCalqueIMTerminal* back = layers->GetLayerSet(0)->GetCalque(0);
    TCalqueIMTerminal* solid = layers->GetLayerSet(1)->GetCalque(0);
    TCalqueIMTerminal* blended = layers->GetLayerSet(1)->GetCalque(1);

    auto cls = TTexturesSceneCache::StaticClass();
    auto make = &TTexturesSceneCache::Make;
    // Receives the group found for the stones and the glass, but is not read afterwards. The disc
    // has a variable of its own because its place in the group is needed for drawing.
    TTSEncaps* group = nullptr;
    TObjetARendreCache* band =
        caches->Get(cls, make, back, nullptr, nullptr, TXalD3DRenderStateForInterface2D_NoTexture::GetInstance());
    TObjetARendreCache* stones = caches->GetByTextureName(
        cls, make, solid, "Data\\RMTexture2\\Pierre.tga", nullptr, TXalD3DRenderState_NoAlpha_LVertex_NoCulling::GetInstance(),
        group);
    // The grid by its own file: a plain look-up, outside its group.
    TObjetARendreCache* grid = caches->Get(cls, make, solid, textures->GetTexture("Data\\RMTexture2\\Grille.tga"),
                                           nullptr, TXalD3DRenderState_Alpha_LVertex_NoFog::GetInstance());
    TObjetARendreCache* glass =
        caches->GetByTextureName(cls, make, blended, "Data\\RMTexture2\\Vitrail.tga", nullptr,
                                 TXalD3DRenderState_BlendAlphaTexture_LVertex_NoCulling::GetInstance(), group);
    TTSEncaps* discGroup = nullptr;
    TObjetARendreCache* disc =
        caches->GetByTextureName(cls, make, solid, "Data\\RMTexture2\\Pastille.tga", nullptr,
                                 TXalD3DRenderState_Alpha_LVertex_NoFog::GetInstance(), discGroup);
    // Null when the disc was not found in a group. It is then drawn with the whole texture, and
    // the function returns 1.
    TTextureSmall* discPart = discGroup ? discGroup->GetTextureSmall() : nullptr;

    TXalDirectXResolutionReadOnly* res = init->GetResolution();
    const float width = float(res ? res->Width() : 800), height = float(res ? res->Height() : 600);
    // At 800 x 600 the squares are 160 wide with gaps of 32, and 4 x 160 + 5 x 32 fills the 800
    // exactly. The row starts at y = 220.
    const float side = width / 5, gap = side / 5, top = (height - side) / 2;
    // Two frames: the first uploads each texture without its largest level, the next raises it.
    for (int frame = 0; frame < 2; ++frame) {
        // Stepped by hand, since otherwise both passes would carry the same frame number.
        if (CFFlags()) ++CFFlags()->FFrameNumber;
        w->BeginScene();
        vbm->BeginFrame();
        ibm->BeginFrame();
        manager->BeginFrame();
        instance->Device()->Clear(0, nullptr, platform::kClearTarget | platform::kClearZBuffer, 0xFF203848u, 1.0f, 0);
        // At 800 x 600 the band runs from y = 276 to 324 behind all four squares, so it shows
        // wherever a texture is cut out or blended.
        Quad(band, 0, top + side * 0.35f, width, top + side * 0.65f, 0xFFE0C040u);
        float x = gap;
        for (TObjetARendreCache* c : {stones, grid, glass, disc}) {
            float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
            if (c == disc && discPart) {
                // Maps the picture's corners (0, 0) and (1, 1) to their places in the group's
                // texture, so that the square shows the disc and not its neighbours.
                discPart->Map(0, 0, u0, v0);
                discPart->Map(1, 1, u1, v1);
            }
            Quad(c, x, top, x + side, top + side, 0xFFFFFFFFu, u0, v0, u1, v1);
            x += side + gap;
        }
        // Closes each cache after its last rectangle and before the layers render. A further cache
        // would have to be added to this list too.
        for (TObjetARendreCache* c : {band, stones, grid, glass, disc}) c->EndFrame();
        layers->Render();
        manager->EndFrame();
        w->EndScene();
    }

    const std::set<std::string> after = CacheFiles(dataRoot);
    size_t made = 0;
    // Counts the files absent from the first listing. With 3 before and 5 after, 2 are reported as
    // generated and the other 3 as read.
    for (const std::string& f : after) made += before.count(f) ? 0 : 1;
    std::cout << "textures: data " << dataRoot << "\n";
    for (TObjetARendreCache* c : {stones, grid, glass, disc}) {
        TDXSurfaceForTextureIm* t = c->Texture();
        // Both pointers may be null: a missing texture prints as (none), and the size is left out
        // when there is no system texture.
        TFacadeMipMapSystemTexture* f = t ? t->GetSystemTexture() : nullptr;
        std::cout << "  " << (t ? t->BitmapFile() : std::string("(none)"));
        if (f) std::cout << " " << f->Width << "x" << f->Height << " " << FormatName(f->PixelFormat) << ", "
                         << f->NbMipMap << " levels";
        if (c == disc) std::cout << " (group of Data\\RMTexture2\\Pastille.tga)";
        std::cout << "\n";
    }
    std::cout << "textures: " << textures->Count() << " in the dictionary, " << manager->Resident().size()
              << " resident; texture cache files: " << made << " generated, " << (after.size() - made) << " read\n";
    if (stats)
        std::cout << "frame: " << w->NbDrawPrimitiveCalled << " draws, " << w->NbEffetctiveSetTexture
                  << " effective texture sets, " << w->NbEffectiveStateChange << " state changes, "
                  << w->NbTriangleDrawed << " triangles\n";
    // Worked out before the teardown, because the caches and textures it looks at are freed below.
    const bool drawn = stones->Texture() && grid->Texture() && glass->Texture() && disc->Texture() && discPart;

    // Layers go before the caches they draw, and those before the texture dictionary and the
    // managers beneath them.
    XalFree(layers);
    XalFree(caches);
    ReleaseGamePresets();
    XalFree(grouper);
    XalFree(presetDico);
    XalFree(textures);
    XalFree(groups);
    XalFree(grouping);
    XalFree(manager);
    // Taken by reference, so the shared context's own entries become null and not a copy of them.
    for (auto*& k : RenderCore().TextureLoaders) XalFreeAndNil(k);
    TDisplayCritereDXSurfaceForTextureIM::ReleaseDefaultCriteres();
    TDisplayCritereIMMaterial::ReleaseNoMaterialCritere();
    XalFree(ibm);
    XalFree(vbm);
    ReleaseSurfaceFactories();
    ReleaseVertexClassesAndTypes();
    XalFree(w);
    XalFree(options);
    XalFree(TQDLDatabase_Load::Global());
    XalFree(parser);
    XalFree(db);
    // The directory manager was the first object created here and is the last one freed.
    XalFree(dm);
    return drawn ? 0 : 1;
}
