/*
 * Turns a list of parquet names into terrain types, reads the bitmap that spreads them over the
 * tile corners, and makes the render caches and corner alphas they are drawn with. Create makes
 * the types first and reads the map second, because each map entry is a pointer to one of them.
 * The same objects serve as the cache factories, and a type finds its caches in a portion by its
 * Index, so types, factories and a portion's detail mipmaps must keep one order. The transition
 * calculators share no state with the types; they turn four corner flags into an alpha per vertex.
 */
#include "render/world/lightmap/TypeTerrain.h"

#include <algorithm>
#include <filesystem>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/text/NewStringList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/Bitmap.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/LoaderFiles.h"
#include "render/core/images/Colours.h"
#include "render/core/renderstate/GamePresets.h"
#include "render/core/textures/TextureManagor.h"
#include "render/world/lightmap/LightMapOfGameWorld.h"

XAL_IMPLEMENT_CLASS(TNewDalle3DTypeTerrain)
XAL_MARK_INTERNAL(TNewDalle3DTypeTerrain)
XAL_IMPLEMENT_CLASS(TGW_DescriptionTypeTerrain)
XAL_MARK_INTERNAL(TGW_DescriptionTypeTerrain)
XAL_IMPLEMENT_CLASS(TTransitionColorAlphaCalculator)
XAL_MARK_INTERNAL(TTransitionColorAlphaCalculator)
XAL_IMPLEMENT_CLASS(TTransitionColorAlphaCalculator_Container)
XAL_MARK_INTERNAL(TTransitionColorAlphaCalculator_Container)

// ---- a type ----
uint32_t TNewDalle3DTypeTerrain::DebugColorOf(int32_t index) {
    // These colours must agree with the channel tests in LoadTypeMap, or a saved map reads back
    // with other types. Indices from 4 up get 0, whose red, green and blue equal those of type 0,
    // so a saved map tells only the first four types apart.
    switch (index) {
        case 0: return PackARGB(0, 0, 0, 255);
        case 1: return PackARGB(255, 0, 0, 255);
        case 2: return PackARGB(0, 255, 0, 255);
        case 3: return PackARGB(0, 0, 255, 255);
        default: return 0;
    }
}

TObjetARendreCache* TNewDalle3DTypeTerrain::MakeCache(TDXSurfaceForTextureIm* portionTexture, TCalqueIMTerminal* layer,
                                                      ZIDGroupRenderState* renderState) {
    TObjetARendreCacheDico* dico = ObjetARendreCacheDico();
    // The class and the maker both come from the terrain; lacking either one means a nil cache,
    // which the detail mipmap's listing leaves out.
    if (!dico || !CacheKind.Class || !CacheKind.Make) return nullptr;
    if (Detail) {
        TDXSurfaceForTextureImDico* textures = TextureDico();
        TDXSurfaceForTextureIm* detail = textures ? textures->GetTextureStage1(DetailTextureName()) : nullptr;
        return dico->GetWithTexture1(CacheKind.Class, CacheKind.Make, layer, portionTexture, nullptr, renderState, detail);
    }
    // Without detail the renderState argument plays no part: plain and transition caches get the
    // same no-alpha state and differ only by their layer.
    return dico->Get(CacheKind.Class, CacheKind.Make, layer, portionTexture, nullptr,
                     TXalD3DRenderState_NoAlpha_LVertex_Culling::GetInstance());
}

// The four factory methods pair a layer with a render state: land and seabed differ only by layer,
// while a transition changes both layer and state.
TObjetARendreCache* TNewDalle3DTypeTerrain::LandCache(TDXSurfaceForTextureIm* t) {
    return MakeCache(t, CalqueTerre, ZIDGroupRenderState_LightMap_Pure::GetInstance());
}
TObjetARendreCache* TNewDalle3DTypeTerrain::LandTransitionCache(TDXSurfaceForTextureIm* t) {
    return MakeCache(t, CalqueTerreTransition, ZIDGroupRenderState_LightMap_Pure_Transition::GetInstance());
}
TObjetARendreCache* TNewDalle3DTypeTerrain::SeabedCache(TDXSurfaceForTextureIm* t) {
    return MakeCache(t, CalqueFond, ZIDGroupRenderState_LightMap_Pure::GetInstance());
}
TObjetARendreCache* TNewDalle3DTypeTerrain::SeabedTransitionCache(TDXSurfaceForTextureIm* t) {
    return MakeCache(t, CalqueFondTransition, ZIDGroupRenderState_LightMap_Pure_Transition::GetInstance());
}

TDetailMipMapForPortionBigTex* TNewDalle3DTypeTerrain::GetPortionCache(
    const TPortionLightMapOfGameWorldNewDalle3D& portion) const {
    // Works because Index is the type's place in the factory list, which a lightmap follows when
    // it makes its detail mipmaps.
    return portion.GetDetailMipMap(Index);
}

// ---- the description ----
TGW_DescriptionTypeTerrain* TGW_DescriptionTypeTerrain::Create(const TNewStringList& parquets, int32_t nbMipMap,
                                                               TCalqueIMTerminal* fond, TCalqueIMTerminal* fondTransition,
                                                               TCalqueIMTerminal* terre, TCalqueIMTerminal* terreTransition,
                                                               const std::string& typeMapFile,
                                                               const TTypeTerrainCacheKind& cacheKind) {
    auto* d = XalNew<TGW_DescriptionTypeTerrain>();
    d->FTypeMapFile = typeMapFile;
    const TOptionGraphic_Config* detail = CurrentGraphicDetail();
    for (int i = 0; i < parquets.GetCount(); ++i) {
        auto* t = XalNew<TNewDalle3DTypeTerrain>();
        t->Index = i;
        t->DebugColor = TNewDalle3DTypeTerrain::DebugColorOf(i);
        t->CalqueFond = fond;
        t->CalqueFondTransition = fondTransition;
        t->CalqueTerre = terre;
        t->CalqueTerreTransition = terreTransition;
        t->Name = parquets.GetString(i);
        t->NbMipMap = nbMipMap;
        // The option is copied when the type is made; MakeCache reads this copy, not the current
        // setting.
        t->Detail = detail && detail->Parquet;
        t->CacheKind = cacheKind;
        // One object goes into both lists: FTypes owns it, FFactories only views it through its
        // factory interface, so only FTypes may free it.
        d->FTypes.push_back(t);
        d->FFactories.push_back(t);
    }
    try {
        // Checked before the map is read, since LoadTypeMap falls back on FTypes[0] and needs at
        // least one type.
        if (d->FTypes.empty()) throw EXalReadError("Types de terrain [" + typeMapFile + "] : aucun parquet nomme");
        d->LoadTypeMap(typeMapFile);
    } catch (...) {
        // The caller has not received the description yet, so it is freed here before the error
        // goes on.
        XalFree(d);
        throw;
    }
    return d;
}

void TGW_DescriptionTypeTerrain::ReleaseResources() {
    // The map and the factory list point at the types, so they are emptied before the types are
    // freed.
    FMap.clear();
    FFactories.clear();
    for (TNewDalle3DTypeTerrain* t : FTypes) XalFree(t);
    FTypes.clear();
    TSuperXalObject::ReleaseResources();
}

void TGW_DescriptionTypeTerrain::LoadTypeMap(const std::string& fileName) {
    TDirectoryManager* dm = DirectoryManager();
    if (!dm) throw EXalReadError("Carte des types de terrain [" + fileName + "] : pas de gestionnaire de fichiers");
    // Starts as nil so that the handler never reads an unset pointer when OpenFile throws.
    TXalMemoryStream* s = nullptr;
    TBitmapImage bitmap;
    try {
        s = dm->OpenFile(fileName);
        bitmap.LoadFromStream(*s);
    } catch (const std::exception& e) {
        XalFree(s);
        throw EXalReadError("Carte des types de terrain [" + fileName + "] illisible : " + e.what());
    }
    XalFree(s);
    const int32_t count = TypeCount();
    // Size and entries change only once the bitmap has loaded, so a failed read keeps the former
    // map. A successful one replaces it whole, SetType's changes included.
    FMapWidth = bitmap.Width();
    FMapHeight = bitmap.Height();
    FMap.assign(size_t(FMapWidth) * size_t(FMapHeight), nullptr);
    for (int32_t x = 0; x < FMapWidth; ++x)
        for (int32_t y = 0; y < FMapHeight; ++y) {
            const TBitmapRGB c = bitmap.GetPixel(x, y);
            // Red first: a yellow pixel is type 1.
            int32_t index = 0;
            // A channel counts above 128, not at 128, and only if its type exists: with three
            // types a pure blue pixel becomes type 0.
            if (c.r > 128 && count >= 2) index = 1;
            else if (c.g > 128 && count >= 3) index = 2;
            else if (c.b > 128 && count >= 4) index = 3;
            // Stored column by column: in a map 5 high, entry (2, 1) is at 2 * 5 + 1 = 11. GetType
            // and SetType use the same formula.
            FMap[size_t(x) * size_t(FMapHeight) + size_t(y)] = FTypes[size_t(index)];
        }
}

TNewDalle3DTypeTerrain* TGW_DescriptionTypeTerrain::GetType(int32_t x, int32_t y) const {
    // Must come before the clamps, as std::clamp is undefined when its upper bound is below its
    // lower one.
    if (FMapWidth <= 0 || FMapHeight <= 0) return nullptr;
    // The map may stop short of the terrain's last corners: the edge entry serves them.
    x = std::clamp(x, 0, FMapWidth - 1);
    y = std::clamp(y, 0, FMapHeight - 1);
    return FMap[size_t(x) * size_t(FMapHeight) + size_t(y)];
}

void TGW_DescriptionTypeTerrain::SetType(int32_t x, int32_t y, int32_t index) {
    // Unlike GetType, nothing is clamped here, so a write past the border cannot change an edge
    // entry.
    if (x < 0 || y < 0 || x >= FMapWidth || y >= FMapHeight || !Type(index)) return;
    FMap[size_t(x) * size_t(FMapHeight) + size_t(y)] = FTypes[size_t(index)];
}

bool TGW_DescriptionTypeTerrain::SaveTypeMap(const std::string& fileName) const {
    return SaveTypeMapAt(LoaderFullPath(fileName), fileName);
}

bool TGW_DescriptionTypeTerrain::SaveTypeMapAt(const std::string& path, const std::string& shownName) const {
    TBitmapImage bitmap;
    bitmap.SetSize(FMapWidth, FMapHeight, 24);
    for (int32_t x = 0; x < FMapWidth; ++x)
        for (int32_t y = 0; y < FMapHeight; ++y) {
            // The map is written as colours, not indices; at 24 bits the alpha is dropped.
            const uint32_t c = GetType(x, y) ? GetType(x, y)->DebugColor : 0;
            bitmap.SetPixel(x, y, TBitmapRGB{uint8_t(ArgbR(c)), uint8_t(ArgbG(c)), uint8_t(ArgbB(c))});
        }
    try {
        // A bare file name has an empty parent path, and then there is no folder to create.
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) platform::CreateFolders(folder.string());
        bitmap.SaveToFile(path);
        platform::ClearFolderCache();
    } catch (const std::exception&) {
        const std::string& shown = shownName.empty() ? path : shownName;
        platform::ShowMessage("Impossible de sauvegarder le fichier [" + shown + "]. \r\nFichier surement en lecture seule.");
        return false;
    }
    return true;
}

// ---- transitions ----
TTransitionColorAlphaCalculator* TTransitionColorAlphaCalculator::Create(int32_t red, int32_t green, int32_t blue,
                                                                         int32_t a0, int32_t a1, int32_t a2, int32_t a3) {
    auto* c = XalNew<TTransitionColorAlphaCalculator>();
    c->BaseColor = ArgbPackClamped(red, green, blue, 0);
    c->A0 = a0;
    // The divisions are exact only because the corners are 0 or 255, leaving small whole
    // coefficients. For corners 255, 0, 0, 255 they are C1 = -1, C2 = -1, C3 = 2; at the centre p
    // = q = 128 and pq = 64 give 255 - 128 - 128 + 128 = 127.
    c->C1 = (a1 - a0) / 255;
    c->C2 = (a2 - a0) / 255;
    c->C3 = (a3 + a0 - a1 - a2) / 255;
    return c;
}

uint32_t TTransitionColorAlphaCalculator::Evaluate(int32_t p, int32_t q, int32_t pq) const {
    const int32_t alpha = A0 + C1 * p + C2 * q + C3 * pq;
    // The clamp is needed because p, q and pq are rounded separately: with only A0 opaque, p = q =
    // 255 and pq = 254 give -1.
    return uint32_t(ArgbClamp255(alpha)) << 24 | 0x00FFFFFFu;
}

void TTransitionColorAlphaCalculator_Container::ReleaseResources() {
    for (TTransitionColorAlphaCalculator* c : FCalculators) XalFree(c);
    FCalculators.clear();
    TSuperXalObject::ReleaseResources();
}

void TTransitionColorAlphaCalculator_Container::Fill(int32_t red, int32_t green, int32_t blue) {
    // The bits of i are the corners, 8 for A0 down to 1 for A3, and Select relies on this order.
    // Fill appends, so after a second call Select still answers from the first sixteen.
    for (int32_t i = 0; i < 16; ++i)
        FCalculators.push_back(TTransitionColorAlphaCalculator::Create(red, green, blue, i & 8 ? 255 : 0, i & 4 ? 255 : 0,
                                                                       i & 2 ? 255 : 0, i & 1 ? 255 : 0));
}

TTransitionColorAlphaCalculator* TTransitionColorAlphaCalculator_Container::Select(bool c00, bool c10, bool c01,
                                                                                  bool c11) const {
    // Same weights as in Fill: c00 and c01 alone give 8 + 2 = 10, the calculator with A0 and A2 at
    // 255.
    const size_t i = size_t(8 * c00 + 4 * c10 + 2 * c01 + c11);
    return i < FCalculators.size() ? FCalculators[i] : nullptr;
}
