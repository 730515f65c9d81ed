/*
 * Shares drawable objects between callers that ask for the same class, textures, layer array,
 * options and render state. The dictionary builds a text key from these in its one buffer, looks
 * it up, and on a miss stores a new cache under that key. A cache holds one object per level of
 * its layer array and makes each on first request. The two are linked at release: a cache takes
 * itself out of the global dictionary, and the dictionary frees the caches it still holds.
 */
#include "render/scene/arena/ObjetARendreCacheMultiCalque.h"

#include <charconv>

#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "render/core/layers/CalqueIM.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/arena/CalqueIMChooser.h"

XAL_IMPLEMENT_CLASS(TObjetARendreCacheMultiCalque)
XAL_IMPLEMENT_CLASS(TObjetARendreCacheMultiCalqueDico)
XAL_MARK_INTERNAL(TObjetARendreCacheMultiCalque)

// ---- one cache ----

TObjetARendreCacheMultiCalque::TObjetARendreCacheMultiCalque(TXalClassRef objectClass, ZIDGroupRenderState* renderState,
                                                             TSuperXalObject* options, TDXSurfaceForTextureIm* texture1,
                                                             TDXSurfaceForTextureIm* texture,
                                                             TMultiCalqueIMInterface* layerInterface,
                                                             TMultiCalqueIMArray* array)
    : FObjectClass(objectClass),
      FArray(array),
      FInterface(layerInterface),
      FTexture(texture),
      FTexture1(texture1),
      FOptions(options),
      FRenderState(renderState) {
    // The cache holds its own reference on both textures until ReleaseResources gives them back.
    if (FTexture) FTexture->AddRef();
    if (FTexture1) FTexture1->AddRef();
    // One empty slot per level, counted once here: without an array there are none, and
    // GetObjetARendre refuses every level.
    FObjects.assign(size_t(array ? array->Count() : 0), nullptr);
}

void TObjetARendreCacheMultiCalque::ReleaseResources() {
    // Leaves the dictionary first, so that no lookup can return a cache whose objects are already
    // gone.
    if (TObjetARendreCacheMultiCalqueDico* dico = TObjetARendreCacheMultiCalqueDico::Global()) dico->Forget(this);
    // The objects were created on these textures, so they go before the references are dropped.
    for (TObjetARendre*& o : FObjects) XalFreeAndNil(o);
    FObjects.clear();
    if (FTexture) FTexture->ReleaseRef();
    if (FTexture1) FTexture1->ReleaseRef();
    FTexture = FTexture1 = nullptr;
    TSuperXalObject::ReleaseResources();
}

int32_t TObjetARendreCacheMultiCalque::CreatedCount() const {
    int32_t n = 0;
    for (TObjetARendre* o : FObjects) n += o != nullptr;
    return n;
}

TObjetARendre* TObjetARendreCacheMultiCalque::GetObjetARendre(int32_t level) {
    // Levels start at the array's own first level: with StartLevel 5 and 3 slots, level 6 is slot
    // 1 and level 8 gives 3, refused. The 64-bit subtraction cannot overflow, and a missing array
    // gives -1, refused too.
    const int64_t i = FArray ? int64_t(level) - FArray->StartLevel() : -1;
    if (i < 0 || i >= int64_t(FObjects.size())) {
        // A caller's level from data or arithmetic: refuse it rather than read past the array.
        SendDebugMessage("TObjetARendreCacheMultiCalque.GetObjetARendre : niveau " + std::to_string(level) +
                         " hors de " + (FArray ? FArray->Name() : std::string("?")));
        return nullptr;
    }
    if (TObjetARendre* o = FObjects[size_t(i)]) return o;
    TCalqueIMTerminal* layer = FInterface ? FInterface->GetCalque(FArray, level) : nullptr;
    TSuperXalObject* made = FObjectClass && !FObjectClass->IsAbstract() ? FObjectClass->CreateSimple() : nullptr;
    auto* o = dynamic_cast<TObjetARendre*>(made);
    if (!o) {
        // What was made is not a drawable object and nobody else holds it. The slot stays empty,
        // so the next call tries again.
        XalFree(made);
        SendDebugMessage("TObjetARendreCacheMultiCalque : pas un objet a rendre : " +
                         (FObjectClass ? FObjectClass->ClassName() : std::string("nil")));
        return nullptr;
    }
    // Options go in before Create, so they are already set while it runs.
    if (auto* withOptions = dynamic_cast<IIObjetARendreWithOptions*>(o)) withOptions->SetOptions(FOptions);
    o->Create(layer, FTexture, nullptr, FRenderState);
    if (FTexture1) o->SetTexture1(FTexture1);
    FObjects[size_t(i)] = o;
    return o;
}

// ---- the dictionary ----

TObjetARendreCacheMultiCalqueDico::TObjetARendreCacheMultiCalqueDico()
    : FDico(XalNew<TXalDico>(9929)), FDefaultSmall(XalNew<TTextureSmall>()) {
    // The default small texture covers a whole 256 × 256 bitmap: coordinates run from 0 to 1, and
    // the pixel bounds are inclusive, 0 to 255.
    TTextureSmall& s = *FDefaultSmall;
    s.minU = s.minV = 0;
    s.maxU = s.maxV = 1;
    s.WidthPixel = s.HeightPixel = 256;
    s.WidthPixelOptim = s.HeightPixelOptim = 256;
    s.XPixelOptimMin = s.YPixelOptimMin = 0;
    s.XPixelOptimMax = s.YPixelOptimMax = 255;
    s.RatioWidth = s.RatioHeight = 1;
    RenderScene().CacheMultiCalqueDico = this;
}

void TObjetARendreCacheMultiCalqueDico::ReleaseResources() {
    // The caches still held go with the dictionary; each takes itself out as it goes.
    if (FDico && FCount > 0) {
        // Walks a separate list, because each cache freed removes its own entry from the
        // dictionary. The global pointer must still be set here, as the caches reach Forget
        // through it.
        TNewList* all = FDico->GetObjectList();
        for (int i = 0; i < all->GetCount(); ++i) XalFree(all->GetItem(i));
        XalFree(all);
    }
    XalFreeAndNil(FDico);
    XalFreeAndNil(FDefaultSmall);
    if (RenderScene().CacheMultiCalqueDico == this) RenderScene().CacheMultiCalqueDico = nullptr;
    TSuperXalObject::ReleaseResources();
}

TObjetARendreCacheMultiCalqueDico* TObjetARendreCacheMultiCalqueDico::Global() {
    return RenderScene().CacheMultiCalqueDico;
}

// Nil adds only the separator, so the later fields keep their place in the key. A 64-bit number
// has at most 20 digits, which fit the buffer.
void TObjetARendreCacheMultiCalqueDico::KeyAddress(const void* p) {
    // Every bit of the address: two objects never share a key on a 64-bit program.
    if (p) {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, uint64_t(reinterpret_cast<uintptr_t>(p)));
        FKey.AppendData(digits, int(r.ptr - digits));
    }
    FKey.AppendChar(';');
}

// Closes the key. Upper case makes names that differ only in case share one cache.
void TObjetARendreCacheMultiCalqueDico::KeyFinish(bool flag) {
    FKey.AppendChar(flag ? 'I' : 'M');
    FKey.MakeUpperCase();
}

// Looks up whatever FKey holds, so the key must be complete before the call and untouched until
// Store.
TObjetARendreCacheMultiCalque* TObjetARendreCacheMultiCalqueDico::Find() {
    return static_cast<TObjetARendreCacheMultiCalque*>(FDico->FindBuffer(FKey));
}

TObjetARendreCacheMultiCalque* TObjetARendreCacheMultiCalqueDico::Store(TObjetARendreCacheMultiCalque* cache) {
    FDico->AddBuffer(FKey, cache);
    // The cache keeps a copy of the key for Forget, since FKey is rebuilt by the next request.
    cache->DicoKey = FKey.ToString();
    ++FCount;
    return cache;
}

void TObjetARendreCacheMultiCalqueDico::Forget(TObjetARendreCacheMultiCalque* cache) {
    // The count drops only when an entry was really removed; a cache that was never stored has an
    // empty key and is passed over.
    if (FDico && cache && !cache->DicoKey.empty() && FDico->RemoveByNameAndData(cache->DicoKey, cache)) --FCount;
}

TObjetARendreCacheMultiCalque* TObjetARendreCacheMultiCalqueDico::FindOrCreateByTextureNameEx(
    TXalClassRef objectClass, TMultiCalqueIMArray* array, bool flag, TDXSurfaceForTextureIm* texture1,
    TTSEncaps*& group, ZIDGroupRenderState* renderState, TSuperXalObject* options, const std::string& textureName) {
    // The default array is put in before the key is built, so a nil array and that same array
    // passed by hand lead to one cache.
    if (!array) array = GetMultiCalqueIMArray();
    TCalqueIMChooser* chooser = TCalqueIMChooser::GetCurrent();
    TMultiCalqueIMInterface* layerInterface = chooser ? chooser->GetMultiCalqueInterface(renderState) : nullptr;
    TCompTextureGrouperHandler* grouper = TextureGrouperHandler();
    TTSEncaps* found = grouper && !textureName.empty() ? grouper->FindTextureSmall(textureName) : nullptr;
    FKey.Clear();
    // With class address 4096, ungrouped texture "box", array "main", no options, state address
    // 8192, no second texture and a false flag, the key is "4096;BOX;MAIN;;8192;;M".
    KeyAddress(objectClass);
    // Every small texture of one group shares the group's bitmap, hence one cache.
    FKey.AppendText(found ? TTSEncaps::GetBitmapFile(found, textureName) : textureName);
    FKey.AppendChar(';');
    FKey.AppendText(array ? array->Name() : std::string());
    FKey.AppendChar(';');
    KeyAddress(options);
    KeyAddress(renderState);
    if (texture1) FKey.AppendText(texture1->BitmapFile());
    FKey.AppendChar(';');
    KeyFinish(flag);
    // Filled before the lookup, so the caller gets the group on a hit as well; a group the caller
    // already had is kept.
    if (!group && found) group = found;
    if (TObjetARendreCacheMultiCalque* cache = Find()) return cache;
    TDXSurfaceForTextureIm* texture = nullptr;
    // The texture is fetched only on a miss; an empty name makes a cache without one.
    if (!textureName.empty())
        if (TDXSurfaceForTextureImDico* textures = TextureDico()) texture = textures->GetGroupedTexture(textureName);
    return Store(XalNew<TObjetARendreCacheMultiCalque>(objectClass, renderState, options, texture1, texture,
                                                        layerInterface, array));
}

TObjetARendreCacheMultiCalque* TObjetARendreCacheMultiCalqueDico::FindOrCreateByTextureEx(
    TXalClassRef objectClass, TMultiCalqueIMArray* array, bool flag, TDXSurfaceForTextureIm* texture1,
    ZIDGroupRenderState* renderState, TSuperXalObject* options, TDXSurfaceForTextureIm* texture) {
    if (!array) array = GetMultiCalqueIMArray();
    TCalqueIMChooser* chooser = TCalqueIMChooser::GetCurrent();
    TMultiCalqueIMInterface* layerInterface = chooser ? chooser->GetMultiCalqueInterface(renderState) : nullptr;
    // Another order than by name: a texture reached by name and as an object are two caches.
    FKey.Clear();
    // The same request as an object with bitmap file "box.bmp" gives ";4096;BOX.BMP;MAIN;;8192;M":
    // the second texture leads, and its empty field is the first separator.
    if (texture1) FKey.AppendText(texture1->BitmapFile());
    FKey.AppendChar(';');
    KeyAddress(objectClass);
    if (texture) FKey.AppendText(texture->BitmapFile());
    FKey.AppendChar(';');
    FKey.AppendText(array ? array->Name() : std::string());
    FKey.AppendChar(';');
    KeyAddress(options);
    KeyAddress(renderState);
    KeyFinish(flag);
    if (TObjetARendreCacheMultiCalque* cache = Find()) return cache;
    // The flag takes part in the key alone: the cache is not told of it.
    return Store(XalNew<TObjetARendreCacheMultiCalque>(objectClass, renderState, options, texture1, texture,
                                                        layerInterface, array));
}
