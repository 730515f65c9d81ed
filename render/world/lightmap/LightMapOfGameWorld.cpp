/*
 * Builds a lightmap stretched over the terrain, whose portions each carry ready-made detail
 * caches, one set of four per detail type. Create stores the factories and runs the inherited
 * Init; as the image is cut, CreatePortion asks each factory for its caches and the new portion
 * keeps them. Later calls only read those sets: to list caches and resources, or to fetch one by
 * type index and portion. An opacity image named after the source is opened by OpenBitmapSource
 * and dropped by CloseBitmapSource, which must follow it.
 */
#include "render/world/lightmap/LightMapOfGameWorld.h"

#include <filesystem>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/Bitmap.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/loading/XalRessource.h"
#include "render/core/textures/TextureManagor.h"

XAL_IMPLEMENT_CLASS(TDetailMipMapForPortionBigTex)
XAL_MARK_INTERNAL(TDetailMipMapForPortionBigTex)
XAL_IMPLEMENT_CLASS(TPortionLightMapOfGameWorldNewDalle3D)
XAL_MARK_INTERNAL(TPortionLightMapOfGameWorldNewDalle3D)
XAL_IMPLEMENT_CLASS(TLightMapOfGameWorldNewDalle3D)
XAL_MARK_INTERNAL(TLightMapOfGameWorldNewDalle3D)

// ---- a portion's caches for one type ----
TDetailMipMapForPortionBigTex* TDetailMipMapForPortionBigTex::Create(IIDetailMipMapForPortionBigTex_Factory& factory,
                                                                     TDXSurfaceForTextureIm* portionTexture) {
    auto* d = XalNew<TDetailMipMapForPortionBigTex>();
    // Slot order is fixed: land, land transition, seabed, seabed transition. A factory may return
    // nil for a kind it does not draw, so readers of the slots test each one.
    d->FCaches[0] = factory.LandCache(portionTexture);
    d->FCaches[1] = factory.LandTransitionCache(portionTexture);
    d->FCaches[2] = factory.SeabedCache(portionTexture);
    d->FCaches[3] = factory.SeabedTransitionCache(portionTexture);
    // One reference is held per filled slot, and ReleaseResources gives it back.
    for (TObjetARendreCache* c : d->FCaches)
        if (c) c->AddRef();
    // The name is taken now because the lightmap forgets its factories once Create ends, while
    // resource file names are still built from it afterwards.
    d->FName = factory.GetName();
    return d;
}

void TDetailMipMapForPortionBigTex::ReleaseResources() {
    // Iterates by reference so that the slots themselves become nil; a second release then finds
    // nothing to give back.
    for (TObjetARendreCache*& c : FCaches) {
        if (c) c->ReleaseRef();
        c = nullptr;
    }
    TSuperXalObject::ReleaseResources();
}

void TDetailMipMapForPortionBigTex::ListCaches(TNewList* caches) const {
    if (!caches) return;
    for (TObjetARendreCache* c : FCaches)
        if (c) caches->Add(c);
}

// ---- lightmap portions ----
void TPortionLightMapOfGameWorldNewDalle3D::RegisterCaches(TNewList* caches) {
    for (TDetailMipMapForPortionBigTex* d : FDetail) d->ListCaches(caches);
}

void TPortionLightMapOfGameWorldNewDalle3D::ListResources(TRessourceList* resources) {
    // The inherited step lists the portion's own texture; the loop adds one file per named detail
    // type, so a name "sand_" would give "sand_mip0.tga".
    TPortionBigTexOfGameWorldNewDalle3D::ListResources(resources);
    // The detail textures the caches draw with.
    for (TDetailMipMapForPortionBigTex* d : FDetail)
        if (resources && !d->FactoryName().empty())
            TXalRessource::AddToList(TXalRessourceTexture::StaticClass(), resources, d->FactoryName() + "mip0.tga");
}

void TPortionLightMapOfGameWorldNewDalle3D::ReleaseResources() {
    // The portion owns its detail sets. They go before the inherited release, which ends the life
    // of the portion's other resources.
    for (TDetailMipMapForPortionBigTex* d : FDetail) XalFree(d);
    FDetail.clear();
    TPortionBigTexOfGameWorldNewDalle3D::ReleaseResources();
}

TDetailMipMapForPortionBigTex* TPortionLightMapOfGameWorldNewDalle3D::GetDetailMipMap(int32_t typeIndex) const {
    // An index outside 0 to count - 1 yields nil, so callers must test the result.
    return typeIndex >= 0 && typeIndex < DetailMipMapCount() ? FDetail[size_t(typeIndex)] : nullptr;
}

// ---- the lightmap ----
TLightMapOfGameWorldNewDalle3D* TLightMapOfGameWorldNewDalle3D::Create(
    const TBigTexTerrain& terrain, const std::string& name, bool useGroupedTextures,
    const std::vector<IIDetailMipMapForPortionBigTex_Factory*>& factories) {
    auto* t = XalNew<TLightMapOfGameWorldNewDalle3D>();
    // Must precede Init, which cuts the image and so reaches CreatePortion, where the factories
    // are read.
    t->FFactories = factories;
    try {
        t->Init(terrain, name, useGroupedTextures);
    } catch (...) {
        // A failed load frees the half-built object here, since the caller never receives a
        // pointer to it.
        XalFree(t);
        throw;
    }
    // Each portion holds its own caches now.
    t->FFactories.clear();
    return t;
}

void TLightMapOfGameWorldNewDalle3D::ReleaseResources() {
    // Normally already nil; this covers a load that stopped between opening and closing the bitmap
    // source.
    delete FOpacity;
    FOpacity = nullptr;
    FFactories.clear();
    TBigTexOfGameWorldNewDalle3D::ReleaseResources();
}

std::string TLightMapOfGameWorldNewDalle3D::OpacityFileName(const std::string& sourceName) {
    const size_t sep = sourceName.find_last_of("\\/");
    const size_t dot = sourceName.rfind('.');
    // The dot counts as an extension only after the last separator: "maps\isle.bmp" gives
    // "maps\isle$Opacity.bmp", while "maps.v2\isle" keeps its whole name and gives
    // "maps.v2\isle$Opacity.bmp".
    const std::string base = dot != std::string::npos && (sep == std::string::npos || dot > sep) ? sourceName.substr(0, dot)
                                                                                                 : sourceName;
    return base + "$Opacity.bmp";
}

void TLightMapOfGameWorldNewDalle3D::OpenBitmapSource(TBitmapImage* bitmap, TNewXalFileLoader* job) {
    delete FOpacity;
    FOpacity = new TBitmapImage();
    // Stays false when an existing file is read, so CloseBitmapSource does not write that file
    // back.
    FOpacityMadeHere = false;
    FOpacityName = OpacityFileName(job->SourcePath);
    TDirectoryManager* dm = DirectoryManager();
    if (dm && dm->FileExists(FOpacityName)) {
        TXalMemoryStream* s = nullptr;
        try {
            s = dm->OpenFile(FOpacityName);
            FOpacity->LoadFromStream(*s);
            XalFree(s);
            return;
        } catch (const std::exception& e) {
            XalFree(s);
            // A file cut short by a crash would stop every later start: it is rebuilt. It is
            // moved aside, should someone have painted it, where it was found.
            SendDebugMessage("Opacite de lightmap [" + FOpacityName + "] illisible, reconstruite : " + e.what());
            // Only the first root holding the file is treated, the generated root before the data
            // root.
            for (const std::string& root : {dm->GeneratedRootFor(nullptr), dm->GetRoot()}) {
                const std::string path = platform::ResolvePath(platform::ToSlashes(root + FOpacityName));
                std::error_code failed;
                if (!path.empty() && std::filesystem::is_regular_file(path, failed)) {
                    // The error code form does not throw: if the rename is refused, the load still
                    // goes on with a blank image.
                    std::filesystem::rename(path, path + ".illisible", failed);
                    platform::ClearFolderCache();
                    break;
                }
            }
            // The failed read may have left the bitmap partly filled, so a fresh one replaces it.
            delete FOpacity;
            FOpacity = new TBitmapImage();
        }
    }
    // The blank takes the source's size at 24 bits per pixel, or 0 × 0 without a source bitmap.
    FOpacity->SetSize(bitmap ? bitmap->Width() : 0, bitmap ? bitmap->Height() : 0, 24);
    FOpacityMadeHere = true;
}

void TLightMapOfGameWorldNewDalle3D::CloseBitmapSource(TBitmapImage*, TNewXalFileLoader*) {
    // A blank opacity is made again at every load: it is kept only in the user's cache, where a
    // pack's or a read-only tree's generated files are found again, never in the data tree.
    TDirectoryManager* dm = DirectoryManager();
    const std::string root = dm ? dm->GeneratedRootFor(nullptr) : std::string();
    // Writes only an image made during this load, and only if the generated root exists and
    // differs from the data root.
    if (FOpacity && FOpacityMadeHere && dm && !root.empty() && root != dm->GetRoot()) {
        const std::string path = platform::ToSlashes(root + FOpacityName);
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        // The name may include subfolders that the cache does not have yet.
        if (!folder.empty()) platform::CreateFolders(folder.string());
        try {
            FOpacity->SaveToFile(path);
        } catch (const std::exception& e) {
            // A failed write is only logged; the next load finds no file and makes the blank
            // again.
            SendDebugMessage("Opacite de lightmap [" + path + "] non ecrite : " + e.what());
        }
        platform::ClearFolderCache();
    }
    delete FOpacity;
    FOpacity = nullptr;
    FOpacityMadeHere = false;
}

TPortionBigTexOfGameWorldNewDalle3D* TLightMapOfGameWorldNewDalle3D::CreatePortion(TDXSurfaceForTextureIm* texture,
                                                                                   float x0, float y0) {
    auto* p = XalNew<TPortionLightMapOfGameWorldNewDalle3D>();
    p->Owner = this;
    p->X0 = x0;
    p->Y0 = y0;
    p->NbMipMap = Terrain().NbMipMap;
    p->SetTexture(texture);
    // Nil factories are skipped without leaving a gap, so type indices count the others only: with
    // {A, nil, B}, B's set is at index 1.
    for (IIDetailMipMapForPortionBigTex_Factory* f : FFactories)
        if (f) p->AddDetailMipMap(TDetailMipMapForPortionBigTex::Create(*f, texture));
    // Called last, so that an override finds the owner, corner, texture and detail sets in place.
    p->InitPortion();
    return p;
}

void TLightMapOfGameWorldNewDalle3D::SetDisplaySets(TSuperXalObject* plain, TSuperXalObject* transition) {
    // No reference is added here, and ReleaseResources does not release the two sets.
    FPlainSet = plain;
    FTransitionSet = transition;
}

TDetailMipMapForPortionBigTex* TLightMapOfGameWorldNewDalle3D::GetDetailMipMap(
    int32_t typeIndex, const TPortionBigTexOfGameWorldNewDalle3D* portion) const {
    // A nil portion, or one of another kind of big texture, fails the cast and gives nil.
    const auto* p = dynamic_cast<const TPortionLightMapOfGameWorldNewDalle3D*>(portion);
    return p ? p->GetDetailMipMap(typeIndex) : nullptr;
}
