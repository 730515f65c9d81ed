#pragma once
// Shared objects to render across the levels of a layer-set array: drawing code finds, by key,
// the cache of its (class, textures, array, options, render state) and asks it each frame for
// the object of the level it draws in; the objects are made only for the levels drawn.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/XalDico.h"
#include "foundation/object/SuperXalObject.h"
#include "foundation/text/XalStringBuffer.h"

class TObjetARendre;
class TMultiCalqueIMArray;
class TMultiCalqueIMInterface;
class TDXSurfaceForTextureIm;
class ZIDGroupRenderState;
class TTSEncaps;
class TTextureSmall;

// An object to render that takes the options object its cache was asked with.
class IIObjetARendreWithOptions {
public:
    virtual ~IIObjetARendreWithOptions() = default;
    virtual void SetOptions(TSuperXalObject* options) = 0;
};

class TObjetARendreCacheMultiCalque : public TSuperXalObject {
    XAL_CLASS(TObjetARendreCacheMultiCalque, TSuperXalObject)
public:
    TObjetARendreCacheMultiCalque() = default;
    // Takes a reference on each texture; `objectClass` must build a TObjetARendre.
    TObjetARendreCacheMultiCalque(TXalClassRef objectClass, ZIDGroupRenderState* renderState,
                                  TSuperXalObject* options, TDXSurfaceForTextureIm* texture1,
                                  TDXSurfaceForTextureIm* texture, TMultiCalqueIMInterface* layerInterface,
                                  TMultiCalqueIMArray* array);
    void ReleaseResources() override;
    // Held by whoever keeps it (AddRef / ReleaseRef); the last release frees it.
    int GetRefCount() const override { return FRefCount; }
    void SetRefCount(int n) override { FRefCount = n; }
    bool IsRefCounted() const override { return true; }

    // The object of a level, made on first use; nil (with a debug message) for a level outside
    // the array or a class that does not build an object to render.
    TObjetARendre* GetObjetARendre(int32_t level);

    TXalClassRef ObjectClass() const { return FObjectClass; }
    TMultiCalqueIMArray* Array() const { return FArray; }
    TMultiCalqueIMInterface* LayerInterface() const { return FInterface; }
    TDXSurfaceForTextureIm* Texture() const { return FTexture; }
    TDXSurfaceForTextureIm* Texture1() const { return FTexture1; }
    ZIDGroupRenderState* RenderState() const { return FRenderState; }
    int32_t CreatedCount() const;
    // Its key in the dictionary (empty when made outside it).
    std::string DicoKey;

private:
    int FRefCount = 0;
    TXalClassRef FObjectClass = nullptr;
    TMultiCalqueIMArray* FArray = nullptr;
    TMultiCalqueIMInterface* FInterface = nullptr;
    TDXSurfaceForTextureIm* FTexture = nullptr;
    TDXSurfaceForTextureIm* FTexture1 = nullptr;
    TSuperXalObject* FOptions = nullptr;
    ZIDGroupRenderState* FRenderState = nullptr;
    std::vector<TObjetARendre*> FObjects;
};

class TObjetARendreCacheMultiCalqueDico : public TSuperXalObject {
    XAL_CLASS(TObjetARendreCacheMultiCalqueDico, TSuperXalObject)
public:
    // Becomes the program's dictionary.
    TObjetARendreCacheMultiCalqueDico();
    void ReleaseResources() override;
    static TObjetARendreCacheMultiCalqueDico* Global();

    // Nil array: the current default one. `group` receives the small texture the name belongs
    // to, when one does and the caller had none.
    TObjetARendreCacheMultiCalque* FindOrCreateByTextureNameEx(TXalClassRef objectClass, TMultiCalqueIMArray* array,
                                                               bool flag, TDXSurfaceForTextureIm* texture1,
                                                               TTSEncaps*& group, ZIDGroupRenderState* renderState,
                                                               TSuperXalObject* options, const std::string& textureName);
    TObjetARendreCacheMultiCalque* FindOrCreateByTextureEx(TXalClassRef objectClass, TMultiCalqueIMArray* array,
                                                           bool flag, TDXSurfaceForTextureIm* texture1,
                                                           ZIDGroupRenderState* renderState, TSuperXalObject* options,
                                                           TDXSurfaceForTextureIm* texture);
    TObjetARendreCacheMultiCalque* FindOrCreateByTextureName(TXalClassRef objectClass, TMultiCalqueIMArray* array,
                                                             bool flag, TTSEncaps*& group,
                                                             ZIDGroupRenderState* renderState, TSuperXalObject* options,
                                                             const std::string& textureName) {
        return FindOrCreateByTextureNameEx(objectClass, array, flag, nullptr, group, renderState, options, textureName);
    }
    TObjetARendreCacheMultiCalque* FindOrCreateByTexture(TXalClassRef objectClass, TMultiCalqueIMArray* array,
                                                         bool flag, ZIDGroupRenderState* renderState,
                                                         TSuperXalObject* options, TDXSurfaceForTextureIm* texture) {
        return FindOrCreateByTextureEx(objectClass, array, flag, nullptr, renderState, options, texture);
    }
    // A cache's release takes it out.
    void Forget(TObjetARendreCacheMultiCalque* cache);
    int32_t Count() const { return FCount; }
    // The key last built (for tests and debug output).
    std::string LastKey() const { return std::string(FKey.View()); }
    // Covers a whole 256 × 256 texture.
    TTextureSmall* DefaultTextureSmall() const { return FDefaultSmall; }

private:
    TObjetARendreCacheMultiCalque* Find();
    TObjetARendreCacheMultiCalque* Store(TObjetARendreCacheMultiCalque* cache);
    void KeyAddress(const void* p);
    void KeyFinish(bool flag);

    TXalDico* FDico = nullptr;
    TXalStringBuffer FKey;
    TTextureSmall* FDefaultSmall = nullptr;
    int32_t FCount = 0;
};
