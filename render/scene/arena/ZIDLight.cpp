#include "render/scene/arena/ZIDLight.h"

#include <algorithm>
#include <cmath>

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/CFFlags.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/renderstate/Catalogue.h"
#include "render/scene/RenderSceneContext.h"
#include "render/scene/visibility/BoxTreeTentacles.h"
#include "render/scene/visibility/MultiFunctionalContainer.h"

#include <unordered_set>

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(ZIDLight)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(ZIDLightDirectional)
XAL_IMPLEMENT_CLASS(ZIDLightWithPosition)
XAL_IMPLEMENT_CLASS(ZIDLightPoint)
XAL_IMPLEMENT_CLASS(ZIDSunLight)
XAL_IMPLEMENT_CLASS(TLightingFinder)
XAL_MARK_INTERNAL(TLightingFinder)

namespace {

TOptionGraphic_Divers* Divers() {
    TOptionGraphic_General* g = CurrentGraphicConfig();
    return g ? g->OptionGraphic_Divers : nullptr;
}

platform::TColorValue FromArgb(uint32_t c) {
    return platform::TColorValue{float((c >> 16) & 255) / 255.0f, float((c >> 8) & 255) / 255.0f,
                                 float(c & 255) / 255.0f, 1.0f};
}

uint32_t Channel(float v) { return uint32_t(std::clamp(std::lround(v * 255.0f), 0L, 255L)); }

}  // namespace

// ---- lights ----

void ZIDLight::BindProperties(TPropertyBinder<ZIDLight>& b) {
    b.readonly("Info_LightR", &ZIDLight::Info_LightR);
    b.readonly("Info_LightG", &ZIDLight::Info_LightG);
    b.readonly("Info_LightB", &ZIDLight::Info_LightB);
}

ZIDLight::ZIDLight() {
    FLight.Diffuse = platform::TColorValue{1, 1, 1, 0};
}

void ZIDLight::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    Setup();
}

void ZIDLight::SetDiffuse(uint32_t c) {
    FLight.Diffuse = FromArgb(c);
    FChanged = true;
}

void ZIDLight::SetSpecular(uint32_t c) {
    FLight.Specular = FromArgb(c);
    FChanged = true;
}

uint32_t ZIDLight::GetDiffuse() const {
    return 0xFF000000u | Channel(FLight.Diffuse.R) << 16 | Channel(FLight.Diffuse.G) << 8 | Channel(FLight.Diffuse.B);
}

void ZIDLight::Apply(int32_t index) {
    TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor();
    if (!w || index < 0 || index >= TXalD3DDeviceEncapsulor::kLights) return;
    bool changed = FChanged;
    if (OncePerFrame) {
        const int32_t frame = CFFlags() ? CFFlags()->FFrameNumber : 0;
        if (frame != FLastFrame) {
            FLastFrame = frame;
            changed = true;
        }
    }
    FChanged = false;
    FIndex = index;
    if (changed || w->GetLight(index) != &FLight) w->SetLight(index, &FLight);
    w->LightEnable(index, true);
}

void ZIDLightDirectional::BindProperties(TPropertyBinder<ZIDLightDirectional>& b) {
    b.readonly("Info_Direction_X", &ZIDLightDirectional::Info_Direction_X);
    b.readonly("Info_Direction_Y", &ZIDLightDirectional::Info_Direction_Y);
    b.readonly("Info_Direction_Z", &ZIDLightDirectional::Info_Direction_Z);
}

TD3DVector ZIDLightDirectional::GetDefaultDirection() const {
    const float k = 1.0f / std::sqrt(2.0f);
    return TD3DVector{-k, k, 0};
}

void ZIDLightDirectional::Setup() {
    FLight.Type = 3;
    const TD3DVector d = GetDefaultDirection();
    FDirection = d;
    FLight.Direction = platform::TDeviceVector{d.x, d.y, d.z};
}

void ZIDLightDirectional::SetDirection(float x, float y, float z) {
    const float len = std::sqrt(x * x + y * y + z * z);
    if (len > 1e-12f && std::isfinite(len)) FDirection = TD3DVector{x / len, y / len, z / len};
    FLight.Direction = platform::TDeviceVector{FDirection.x, FDirection.y, FDirection.z};
    FChanged = true;
    DirectionChanged();
}

void ZIDLightPoint::Setup() {
    FLight.Type = 1;
    const TD3DVector p = GetDefaultPosition();
    FLight.Position = platform::TDeviceVector{p.x, p.y, p.z};
    FLight.Attenuation0 = GetDefaultAttenuation0();
    FLight.Range = GetDefaultRange();
}

void ZIDLightPoint::SetPosition(float x, float y, float z) {
    FLight.Position = platform::TDeviceVector{x, y, z};
    FChanged = true;
}

void ZIDLightPoint::SetRange(float value) {
    FLight.Range = value;
    FChanged = true;
}

void ZIDLightPoint::SetAttenuation1(float value) {
    FLight.Attenuation1 = value;
    FChanged = true;
}

// ---- the sun ----

ZIDSunLight::ZIDSunLight() : FBasis(kIdentityMatrix) {}

ZIDSunLight::ZIDSunLight(const TD3DVector& up) : FUp(up), FBasis(kIdentityMatrix) {}

void ZIDSunLight::AfterConstruction() {
    ZIDLightDirectional::AfterConstruction();
    RenderScene().Sun = this;
    RenderScene().SunLight = this;  // the mesh commands' sun
    TOptionGraphic_Divers* d = Divers();
    if (!(d && d->DebugDisableSun))
        if (TLightingFinder* finder = TLightingFinder::Global()) finder->AddGlobalLight(this);
    OncePerFrame = true;
    DirectionChanged();
}

void ZIDSunLight::ReleaseResources() {
    if (TLightingFinder* finder = TLightingFinder::Global()) finder->RemoveGlobalLight(this);
    if (RenderScene().Sun == this) RenderScene().Sun = nullptr;
    if (RenderScene().SunLight == this) RenderScene().SunLight = nullptr;
    ZIDLightDirectional::ReleaseResources();
}

ZIDSunLight* ZIDSunLight::Global() { return RenderScene().Sun; }

void ZIDSunLight::DirectionChanged() {
    const TD3DVector d = FDirection;
    const float dot = FUp.x * d.x + FUp.y * d.y + FUp.z * d.z;
    TD3DVector u{FUp.x - dot * d.x, FUp.y - dot * d.y, FUp.z - dot * d.z};
    float len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    // An up along the direction has no perpendicular: the last basis stays.
    if (!(len > 1e-6f)) return;
    u = TD3DVector{u.x / len, u.y / len, u.z / len};
    TD3DVector r{u.y * d.z - u.z * d.y, u.z * d.x - u.x * d.z, u.x * d.y - u.y * d.x};
    len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    r = TD3DVector{r.x / len, r.y / len, r.z / len};
    FBasis = kIdentityMatrix;
    const TD3DVector rows[3] = {r, u, d};
    for (int i = 0; i < 3; ++i) {
        FBasis.m[i][0] = rows[i].x;
        FBasis.m[i][1] = rows[i].y;
        FBasis.m[i][2] = rows[i].z;
    }
}

TD3DMatrix ZIDSunLight::GetTextureRotation() const {
    float c = FDirection.x, s = FDirection.y;
    const float len = std::sqrt(c * c + s * s);
    if (len > 1e-6f) {
        c /= len;
        s /= len;
    } else {
        c = 1;
        s = 0;
    }
    // About (0, 0, -1): the turn of +z by -angle.
    TD3DMatrix m = kIdentityMatrix;
    m.m[0][0] = c;
    m.m[0][1] = -s;
    m.m[1][0] = s;
    m.m[1][1] = c;
    return m;
}

void ZIDSunLight::Apply(int32_t index) {
    if (auto* h = dynamic_cast<ZIDRenderStateSubModeHandler_Tex2Transform*>(FamilyHandler(TFamily::Tex2Transform))) {
        const TD3DMatrix r = GetTextureRotation();
        platform::TDeviceMatrix m;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) m.M[i][j] = r.m[i][j];
        h->SetEnvironmentMatrix(m);
    }
    ZIDLightDirectional::Apply(index);
}

void ZIDSunLight::SetAmbient(uint32_t c) {
    FAmbient = c;
    FLight.Ambient = FromArgb(c);
    if (auto* h = dynamic_cast<ZIDRenderStateSubModeHandler_Light*>(FamilyHandler(TFamily::Light))) h->SetAmbientColor(c);
    FChanged = true;
}

// ---- lighting finder ----

void TLightingFinder::RegisterVarGlobal() { RenderScene().LightingFinder = this; }

void TLightingFinder::ReleaseResources() {
    if (RenderScene().LightingFinder == this) RenderScene().LightingFinder = nullptr;
    FGlobal.clear();
    TSuperXalObjectSingleton::ReleaseResources();
}

TLightingFinder* TLightingFinder::Global() { return RenderScene().LightingFinder; }

void TLightingFinder::AddGlobalLight(ZIDLight* light) {
    if (light && std::find(FGlobal.begin(), FGlobal.end(), light) == FGlobal.end()) FGlobal.push_back(light);
}

void TLightingFinder::RemoveGlobalLight(ZIDLight* light) {
    FGlobal.erase(std::remove(FGlobal.begin(), FGlobal.end(), light), FGlobal.end());
}

bool TLightingFinder::MeetOnce(const void* proxy) {
    // A search meets a handful of proxies: a scan of a short array beats hashing them. A crowd
    // (many lights over one leaf) goes to the hashed set.
    if (FMetSet.empty()) {
        if (std::find(FMet.begin(), FMet.end(), proxy) != FMet.end()) return false;
        if (FMet.size() < kMetScanned) {
            FMet.push_back(proxy);
            return true;
        }
        FMetSet.insert(FMet.begin(), FMet.end());
    }
    return FMetSet.insert(proxy).second;
}

IIXalLightOwner* TLightingFinder::LightOwnerOf(TSuperXalObject* owner) {
    if (!owner) return nullptr;
    // Where the interface lies within an object is fixed by the object's class: the cross cast
    // (a walk of the class's type information) is made once per class, the rest is an addition.
    const std::type_info* type = &typeid(*owner);
    char* whole = static_cast<char*>(dynamic_cast<void*>(owner));
    for (const TOwnerCast& c : FOwnerCasts)
        if (c.Type == type) return c.Has ? reinterpret_cast<IIXalLightOwner*>(whole + c.Offset) : nullptr;
    IIXalLightOwner* carrier = dynamic_cast<IIXalLightOwner*>(owner);
    if (FOwnerCasts.size() < kOwnerCastsKept)
        FOwnerCasts.push_back({type, carrier ? reinterpret_cast<char*>(carrier) - whole : 0, carrier != nullptr});
    return carrier;
}

void TLightingFinder::FindLights(TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* proxy, TNewList* list) {
    if (!list) return;
    if (!proxy) {
        for (ZIDLight* l : FGlobal) list->Add(l);
        return;
    }
    // Most searches of a frame meet lists that have not moved since the last search: they read
    // each leaf's clients from a copy in one flat array, found by the leaf, rather than through
    // the leaf's container, its lists and their array. A search after a change reads the lists
    // and drops the copies; copying starts again once the lists stood still for a search, so
    // changes between every search cost only the lists' reading.
    const uint64_t changes = RenderScene().LightVolumeChanges;
    if (!FCopiesValid || changes != FCopiedAt) {
        if (!FLeafSlotsUsed.empty()) ForgetLeaves();
        FCopiedAt = changes;
        FCopiesValid = true;
        FindLightsInLists(proxy, list);
        // Nothing the search itself does moves the lists: the next search may copy.
        return;
    }
    for (ZIDLight* l : FGlobal) list->Add(l);
    FMet.clear();
    if (!FMetSet.empty()) FMetSet.clear();
    FMet.push_back(proxy);
    const int tentacles = proxy->GetTentacleCount();
    for (int t = 0; t < tentacles; ++t) {
        TVirtualVisibleBoxTreeTentacle* tentacle = proxy->GetTentacle(t);
        TBoxTreeNode* node = tentacle ? tentacle->GetNode() : nullptr;
        const TLeafSlot* leaf = node ? LeafLights(node) : nullptr;
        if (!leaf || leaf->Count == 0) continue;
        const TLeafClient* first = FLeafClients.data() + leaf->First;
        // One leaf whose clients are each there once needs no memory of what was met.
        AddLightsOf(first, first + leaf->Count, proxy, tentacles > 1 || !leaf->Unique, list);
    }
}

void TLightingFinder::AddLightsOf(const TLeafClient* first, const TLeafClient* last,
                                  TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* proxy, bool meetEach, TNewList* list) {
    for (const TLeafClient* c = first; c != last; ++c) {
        TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* owner = *c;
        if (meetEach ? !MeetOnce(owner) : owner == proxy) continue;
        // The owner is read now: one may be given or take its light after the copy was made.
        IIXalLightOwner* carrier = LightOwnerOf(owner->GetOwner());
        if (ZIDLight* light = carrier ? carrier->GetPointLight() : nullptr) list->Add(light);
    }
}

namespace {
size_t LeafHash(const void* leaf) {
    const uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(leaf) >> 4) * 0x9E3779B97F4A7C15ull;
    return size_t(h ^ (h >> 29));
}
}  // namespace

const TLightingFinder::TLeafSlot* TLightingFinder::LeafLights(TBoxTreeNode* node) {
    // Filled to three quarters at most. The first table and the clients' first storage are
    // sized for an arena's leaves (a thousand or so) at once: doubling from small would write,
    // and make the system map, every intermediate copy.
    if ((FLeafSlotsUsed.size() + 1) * 4 > FLeafSlots.size() * 3) GrowLeafSlots();
    if (FLeafClients.capacity() == 0) FLeafClients.reserve(kLeafClientsFirst);
    const size_t mask = FLeafSlots.size() - 1;
    size_t i = LeafHash(node) & mask;
    for (; FLeafSlots[i].Leaf; i = (i + 1) & mask)
        if (FLeafSlots[i].Leaf == node) return &FLeafSlots[i];
    TLeafSlot& slot = FLeafSlots[i];
    slot.Leaf = node;
    slot.First = uint32_t(FLeafClients.size());
    TVirtualVisibleMultiFunctionalContainer* visible = node->GetContainer();
    TMultiFunctionalContainer* container = visible ? visible->GetContainer() : nullptr;
    const TLightVolumeList* lights = container ? container->PeekLightVolumes() : nullptr;
    FScratch.clear();
    if (lights) {
        // The array is kept tail first: read backwards, it is the list's order.
        const std::vector<TLightVolumeList::TClient>& clients = lights->ClientsFromTail();
        for (size_t k = clients.size(); k-- > 0;) {
            TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* p = clients[k].Proxy;
            if (!p) continue;
            FLeafClients.push_back(p);
            FScratch.push_back(p);
        }
    }
    slot.Count = uint32_t(FLeafClients.size() - slot.First);
    // A proxy hangs once in a leaf in practice; a few are compared pairwise, more sorted.
    bool unique = true;
    if (FScratch.size() <= 8) {
        for (size_t a = 1; a < FScratch.size() && unique; ++a)
            for (size_t b = 0; b < a && unique; ++b) unique = FScratch[a] != FScratch[b];
    } else {
        std::sort(FScratch.begin(), FScratch.end());
        unique = std::adjacent_find(FScratch.begin(), FScratch.end()) == FScratch.end();
    }
    slot.Unique = unique ? 1 : 0;
    FLeafSlotsUsed.push_back(uint32_t(i));
    return &slot;
}

void TLightingFinder::GrowLeafSlots() {
    std::vector<TLeafSlot> old;
    old.swap(FLeafSlots);
    FLeafSlots.assign(old.empty() ? kLeafSlotsFirst : old.size() * 2, TLeafSlot{nullptr, 0, 0, 1});
    const size_t mask = FLeafSlots.size() - 1;
    FLeafSlotsUsed.clear();
    for (const TLeafSlot& s : old) {
        if (!s.Leaf) continue;
        size_t i = LeafHash(s.Leaf) & mask;
        while (FLeafSlots[i].Leaf) i = (i + 1) & mask;
        FLeafSlots[i] = s;
        FLeafSlotsUsed.push_back(uint32_t(i));
    }
}

void TLightingFinder::ForgetLeaves() {
    for (uint32_t i : FLeafSlotsUsed) FLeafSlots[i].Leaf = nullptr;
    FLeafSlotsUsed.clear();
    FLeafClients.clear();
}

void TLightingFinder::FindLightsInLists(TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* proxy, TNewList* list) {
    if (!list) return;
    for (ZIDLight* l : FGlobal) list->Add(l);
    if (!proxy) return;
    // One search's set of proxies met: the searcher first, so it never finds its own light.
    FMet.clear();
    if (!FMetSet.empty()) FMetSet.clear();  // clearing walks every bucket, even empty
    FMet.push_back(proxy);
    // Each leaf keeps its light volumes' proxies in one array, tail first: read backwards, it is
    // the list's order.
    for (int t = 0; t < proxy->GetTentacleCount(); ++t) {
        TVirtualVisibleBoxTreeTentacle* tentacle = proxy->GetTentacle(t);
        TBoxTreeNode* node = tentacle ? tentacle->GetNode() : nullptr;
        TVirtualVisibleMultiFunctionalContainer* visible = node ? node->GetContainer() : nullptr;
        TMultiFunctionalContainer* container = visible ? visible->GetContainer() : nullptr;
        const TLightVolumeList* lights = container ? container->PeekLightVolumes() : nullptr;
        if (!lights) continue;
        const std::vector<TLightVolumeList::TClient>& clients = lights->ClientsFromTail();
        for (size_t k = clients.size(); k-- > 0;) {
            TVirtualVisibleBoundingVolumeAndBoxTreeTentacles* owner = clients[k].Proxy;
            if (!owner || !MeetOnce(owner)) continue;
            IIXalLightOwner* carrier = LightOwnerOf(owner->GetOwner());
            // A child whose light is not attached yet has nothing to give.
            if (ZIDLight* light = carrier ? carrier->GetPointLight() : nullptr) list->Add(light);
        }
    }
}
