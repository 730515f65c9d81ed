#pragma once
// Direct3D lights: the record sent to the device and when to send it again, the directional,
// point and sun lights, and the lighting finder that lists the lights touching a mobile. Mesh
// commands set them on the device through IIMeshDeviceLight.

#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"
#include "platform/device/Device.h"
#include "render/scene/mesh/MeshDisplayCommand.h"

class TNewList;

class ZIDLight : public TSuperXalObject, public IIMeshDeviceLight {
    XAL_CLASS(ZIDLight, TSuperXalObject)
public:
    ZIDLight();
    // How mesh commands set it.
    void ApplyToDevice(int32_t index) override { Apply(index); }
    void AfterConstruction() override;

    virtual void Setup() {}
    virtual void SetRange(float value) { (void)value; }
    virtual void SetAttenuation1(float value) { (void)value; }
    // Sends the record to device light `index` when it changed (or, once per frame, on a new
    // frame) or when that slot holds another record; enables the light in every case.
    virtual void Apply(int32_t index);

    // The components of a 32-bit ARGB colour / 255, alpha 1.
    void SetDiffuse(uint32_t c);
    void SetSpecular(uint32_t c);
    // The diffuse colour × 255 rounded, alpha 255.
    uint32_t GetDiffuse() const;
    float Info_LightR() const { return FLight.Diffuse.R; }
    float Info_LightG() const { return FLight.Diffuse.G; }
    float Info_LightB() const { return FLight.Diffuse.B; }

    const platform::TDeviceLight& Record() const { return FLight; }
    bool Changed() const { return FChanged; }
    int32_t LastIndex() const { return FIndex; }
    bool OncePerFrame = false;

protected:
    platform::TDeviceLight FLight;
    bool FChanged = true;
    int32_t FIndex = -1;
    int32_t FLastFrame = -1;
};

class ZIDLightDirectional : public ZIDLight {
    XAL_CLASS(ZIDLightDirectional, ZIDLight)
public:
    void Setup() override;
    virtual TD3DVector GetDefaultDirection() const;
    virtual void DirectionChanged() {}
    // Normalised (a zero vector keeps the last direction).
    void SetDirection(float x, float y, float z);
    const TD3DVector& Direction() const { return FDirection; }
    float Info_Direction_X() const { return FDirection.x; }
    float Info_Direction_Y() const { return FDirection.y; }
    float Info_Direction_Z() const { return FDirection.z; }

protected:
    TD3DVector FDirection{0, 0, 1};
};

class ZIDLightWithPosition : public ZIDLight {
    XAL_CLASS(ZIDLightWithPosition, ZIDLight)
public:
    virtual TD3DVector GetDefaultPosition() const { return TD3DVector{0, 0, 0}; }
};

class ZIDLightPoint : public ZIDLightWithPosition {
    XAL_CLASS(ZIDLightPoint, ZIDLightWithPosition)
public:
    void Setup() override;
    virtual float GetDefaultRange() const { return 1000; }
    virtual float GetDefaultAttenuation0() const { return 0.1f; }
    void SetPosition(float x, float y, float z);
    void SetRange(float value) override;
    void SetAttenuation1(float value) override;
    TD3DVector Position() const { return TD3DVector{FLight.Position.X, FLight.Position.Y, FLight.Position.Z}; }
};

class ZIDSunLight : public ZIDLightDirectional {
    XAL_CLASS(ZIDSunLight, ZIDLightDirectional)
public:
    // Up (0, 0, 1) for the data language.
    ZIDSunLight();
    explicit ZIDSunLight(const TD3DVector& up);
    void AfterConstruction() override;
    void ReleaseResources() override;
    static ZIDSunLight* Global();

    void DirectionChanged() override;
    void Apply(int32_t index) override;
    void SetAmbient(uint32_t c);
    uint32_t Ambient() const { return FAmbient; }
    // The rotation about (0, 0, -1) by the direction's heading.
    TD3DMatrix GetTextureRotation() const;
    // Rows: right, perpendicular up, direction.
    const TD3DMatrix& Basis() const { return FBasis; }

private:
    TD3DVector FUp{0, 0, 1};
    uint32_t FAmbient = 0;
    TD3DMatrix FBasis;
};

// A mobile that carries a point light (nil while none is attached).
class IIXalLightOwner {
public:
    virtual ~IIXalLightOwner() = default;
    virtual ZIDLight* GetPointLight() = 0;
};

class TVirtualVisibleBoundingVolumeAndBoxTreeTentacles;
class TBoxTreeNode;

class TLightingFinder : public TSuperXalObjectSingleton {
    XAL_CLASS(TLightingFinder, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TLightingFinder* Global();

    void AddGlobalLight(ZIDLight* light);
    void RemoveGlobalLight(ZIDLight* light);
    // The global lights, then the light of each owner (IIXalLightOwner) whose proxy sits in the
    // light-volume list of a leaf the proxy's tentacles hang in, once each, never the
    // searcher's own; `list` is appended to. A nil proxy gives the global lights.
    void FindLights(TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* proxy, TNewList* list);
    // The same answer read straight from the leaves' light-volume lists, without the copies
    // FindLights keeps: what a search costs while the lights keep changing.
    void FindLightsInLists(TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* proxy, TNewList* list);
    const std::vector<ZIDLight*>& GlobalLights() const { return FGlobal; }

private:
    // A leaf's light-volume clients' proxies, copied in list order into
    // FLeafClients[First, First + Count). Small entries: a fresh process pays for every page
    // the copies first touch.
    struct TLeafSlot {
        const void* Leaf;  // nil: a free slot
        uint32_t First;
        uint32_t Count : 31;
        uint32_t Unique : 1;  // no proxy twice among them
    };
    using TLeafClient = TVirtualVisibleBoundingVolumeAndBoxTreeTentacles*;
    // The leaf's copy, made at its first search since the lists last moved.
    const TLeafSlot* LeafLights(TBoxTreeNode* node);
    // Empties the copies (their storage stays).
    void ForgetLeaves();
    void GrowLeafSlots();
    void AddLightsOf(const TLeafClient* first, const TLeafClient* last, TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* proxy,
                     bool meetEach, TNewList* list);

    // False when the search met the proxy already.
    bool MeetOnce(const void* proxy);
    // The owner's light interface, nil when it has none.
    IIXalLightOwner* LightOwnerOf(TSuperXalObject* owner);
    static constexpr size_t kMetScanned = 32;
    static constexpr size_t kOwnerCastsKept = 16;
    static constexpr size_t kLeafSlotsFirst = 2048;  // a power of two
    static constexpr size_t kLeafClientsFirst = 4096;
    struct TOwnerCast {
        const std::type_info* Type;
        ptrdiff_t Offset;
        bool Has;
    };
    std::vector<TOwnerCast> FOwnerCasts;
    std::vector<ZIDLight*> FGlobal;
    // The proxies one search met, kept from search to search for their storage.
    std::vector<const void*> FMet;
    std::unordered_set<const void*> FMetSet;
    // The leaves' copies: open addressing by leaf (a power of two of slots), the slots in use,
    // and the light-volume change count they were copied at.
    std::vector<TLeafSlot> FLeafSlots;
    std::vector<uint32_t> FLeafSlotsUsed;
    std::vector<TLeafClient> FLeafClients;
    std::vector<const void*> FScratch;
    uint64_t FCopiedAt = 0;
    bool FCopiesValid = false;
};
