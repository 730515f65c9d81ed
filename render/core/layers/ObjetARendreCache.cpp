/*
 * Gathers vertices and indices pushed anew each frame into reusable containers and hands those to
 * the device when the object is drawn. AllocGeometry opens a frame on its first call and moves to
 * a further container when the current one cannot hold a request; DrawPrimitives closes the frame
 * and draws what was collected. The containers of one frame serve as the spares of the next. The
 * subclasses decide how long the object stays displayed, and the dictionary keeps one cache for
 * each key built from class, layer, textures, material and render state, reached through the
 * render context.
 */
#include "render/core/layers/ObjetARendreCache.h"

#include <algorithm>
#include <cctype>

#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/geometry/VideoManagors.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/core/geometry/XalVertexBuffer.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"

XAL_IMPLEMENT_CLASS(TObjetARendreCache)
XAL_IMPLEMENT_CLASS(TObjetARendreWithoutRepere)
XAL_IMPLEMENT_CLASS(TObjetARendreWithoutRepere_MAJToutLesTour)
XAL_IMPLEMENT_CLASS(TObjetARendreCacheDico)

void TObjetARendreCache::Create(TCalqueIMTerminal* layer, TDXSurfaceForTextureIm* texture, ZIDMaterial* material,
                                ZIDGroupRenderState* renderState) {
    TObjetARendre::Create(layer, texture, material, renderState);
    FTypeVertex = GetTypeVertex();
    FPrimitiveType = GetPrimitiveType();
    // Set before the call because the base InitSharedIndices switches it off again: it stays true
    // just for a class whose override leaves it so, normally after filling SharedIndexTable.
    SharedIndices = true;
    InitSharedIndices(TIndexAndVertexArrayContainer::kIndices);
}

void TObjetARendreCache::AfterCreate() {
    // Climbs the owners to the outermost layer, whose drawer handler is noted; without a layer the
    // handler is nil.
    TCalqueIM* top = FLayer;
    while (top && top->Owner()) top = top->Owner();
    FRootDrawerHandler = top ? top->DrawerHandler() : nullptr;
    TObjetARendre::AfterCreate();
}

void TObjetARendreCache::GiveBack(TIndexAndVertexArrayContainer* c) {
    // Containers of no pool (oversized ones, or made before the pool existed) are this cache's.
    if (c->Pool) c->ReleaseContainer();
    else XalFree(c);
}

// The cache must leave the dictionary before it dies, or a later lookup with the same key would
// return a dead object.
void TObjetARendreCache::ReleaseResources() {
    Clear();
    for (auto* c : FSpare) GiveBack(c);
    FSpare.clear();
    if (TObjetARendreCacheDico* d = ObjetARendreCacheDico()) d->Forget(this);
    TObjetARendre::ReleaseResources();
}

void TObjetARendreCache::BeginFrame() {
    FCollecting = true;
    Counter1 = Counter2 = 0;
    FContainerCount = 0;
    FContainer = nullptr;
    // Last frame's containers become the spares (kept capacity: no allocation per frame).
    for (auto* c : FSpare) FCurrent.push_back(c);  // unlikely: spares left over join the swap
    FSpare.clear();
    // FSpare has just been emptied, so the swap leaves FCurrent empty and all kept containers in
    // FSpare.
    std::swap(FCurrent, FSpare);
}

void TObjetARendreCache::TakeContainer(int32_t vertexCount, int32_t indexCount) {
    TIndexAndVertexArrayContainer* c = nullptr;
    // A request that equals a standard capacity is treated as oversized too; n vertices then get a
    // buffer for n + 1.
    if (vertexCount >= TIndexAndVertexArrayContainer::kVertices || indexCount >= TIndexAndVertexArrayContainer::kIndices) {
        c = XalNew<TIndexAndVertexArrayContainer>();
        c->Buffer = XalNew<TVertexAndIndexBuffer>(FTypeVertex, indexCount + 1, vertexCount + 1);
    } else if (!FSpare.empty() && FSpare.back()->Buffer &&
               FSpare.back()->Buffer->GetVertexCapacity() == TIndexAndVertexArrayContainer::kVertices) {
        // Only the last spare is examined. When its vertex capacity is not the standard one, the
        // pool supplies the container instead, and the unused spares are given back by EndFrame.
        c = FSpare.back();
        FSpare.pop_back();
    } else {
        c = TIndexAndVertexArrayContainer::AcquireContainer(FTypeVertex);
    }
    c->Prepared = false;
    FCurrent.push_back(c);
    FContainer = c;
    ++FContainerCount;
}

// Returns false for a negative count or before Create has set the vertex type. Otherwise the
// result is that of Reserve, which fills in the two write pointers and the first vertex number.
bool TObjetARendreCache::AllocGeometry(int32_t vertexCount, int32_t indexCount, int32_t& firstVertex,
                                       uint16_t*& indices, uint8_t*& vertices) {
    if (vertexCount < 0 || indexCount < 0 || !FTypeVertex) return false;
    if (!FCollecting) BeginFrame();
    if (!FContainer) TakeContainer(vertexCount, indexCount);
    else if (!FContainer->CanHold(vertexCount, indexCount)) {
        // The full container stays in FCurrent and is still drawn; only new geometry goes to the
        // next one.
        FContainer->Prepared = false;
        TakeContainer(vertexCount, indexCount);
    }
    return FContainer->Reserve(vertexCount, indexCount, vertices, indices, firstVertex);
}

void TObjetARendreCache::EndFrame() {
    FCollecting = false;
    if (FContainer) FContainer->Prepared = false;
    // Spares this frame did not need go back: after five containers last frame and three reused
    // now, two are released.
    for (auto* c : FSpare) GiveBack(c);
    FSpare.clear();
}

void TObjetARendreCache::DrawPrimitives() {
    if (Hidden) return;
    // The call is virtual, so a subclass also updates its displayed state here. Drawing must not
    // push geometry into this same cache: with the frame closed, AllocGeometry would run
    // BeginFrame and swap FCurrent under the loop below.
    if (FCollecting) EndFrame();
    TXalD3DDeviceEncapsulor* w = RenderCore().Encapsulor;
    if (FContainerCount > 0 && w) w->SetWorldIdentity();
    TIBVideoManagor* ibm = IBVideoManagor();
    TXalDynamicIndexBuffer* ib = ibm ? ibm->DynamicIndexBuffer() : nullptr;
    for (TIndexAndVertexArrayContainer* c : FCurrent) {
        if (SharedIndices && c->Buffer) {
            // The shared table in place of the container's own indices.
            const int32_t n = std::min<int32_t>(c->Buffer->NbIndexUsed, int32_t(SharedIndexTable.size()));
            std::copy_n(SharedIndexTable.begin(), n, c->Buffer->GetIndices());
        }
        c->DrawToCache(this, ib);
    }
}

void TObjetARendreCache::DrawDynamic(TXalTypeVertex* type, int32_t indexCount, int32_t firstIndex,
                                     int32_t vertexCount, int32_t baseVertex) {
    // Lit-vertex caches copy their geometry but draw nothing.
    if (!type || type->Kind() == TVertexTypeKind::L_Vertex) return;
    TXalD3DDeviceEncapsulor* w = RenderCore().Encapsulor;
    TIBVideoManagor* ibm = IBVideoManagor();
    if (!w || !ibm) return;
    type->NbVertexVBDrawed += vertexCount;
    // Three indices count as one triangle, so 36 indices add 12.
    type->NbTriangleVBDrawed += indexCount / 3;
    w->DrawIndexed(FPrimitiveType, type->GetDynamicVertexBuffer(), uint32_t(baseVertex), uint32_t(vertexCount),
                   ibm->DynamicIndexBuffer(), uint32_t(firstIndex), uint32_t(indexCount));
}

// FCollecting is left alone: after a Clear in mid-frame, the next AllocGeometry takes a new
// container without another BeginFrame.
void TObjetARendreCache::Clear() {
    Counter1 = Counter2 = 0;
    FContainerCount = 0;
    FContainer = nullptr;
    for (auto* c : FCurrent) GiveBack(c);
    FCurrent.clear();
}

void TObjetARendreCache::ClearAndHide() {
    Clear();
    SetDisplayed(false);
}

// ---- subclasses ----

void TObjetARendreWithoutRepere::BeginFrame() {
    TObjetARendreCache::BeginFrame();
    // Called after the base has opened the frame, so the callback may already push geometry
    // without starting the frame again.
    if (OnBeginFrame) OnBeginFrame(this, OnBeginFrameCtx);
}

void TObjetARendreWithoutRepere::EndFrame() {
    TObjetARendreCache::EndFrame();
    SetDisplayed(FContainerCount > 0);
}

void TObjetARendreWithoutRepere::DrawPrimitives() {
    if (TXalD3DDeviceEncapsulor* w = RenderCore().Encapsulor) w->SetWorldIdentity();
    TObjetARendreCache::DrawPrimitives();
}

void TObjetARendreWithoutRepere_MAJToutLesTour::BeginFrame() {
    NotedFrame = RenderCore().DrawnFrames;
    // Displayed from the start of collection, so that the object is in its layer while geometry
    // still arrives; EndFrame takes it out again if no container was used.
    SetDisplayed(true);
    TObjetARendreCache::BeginFrame();
}

void TObjetARendreWithoutRepere_MAJToutLesTour::EndFrame() {
    TObjetARendreCache::EndFrame();
    SetDisplayed(FContainerCount > 0);
}

void TObjetARendreWithoutRepere_MAJToutLesTour::Execute() {
    // Geometry noted at frame 41 is drawn while DrawnFrames is 41; at 42 the object hides itself
    // instead.
    if (RenderCore().DrawnFrames > NotedFrame) {
        SetDisplayed(false);  // geometry of an earlier frame
        return;
    }
    TObjetARendreCache::Execute();
}

void TObjetARendreWithoutRepere_MAJToutLesTour::DrawPrimitives() {
    if (TXalD3DDeviceEncapsulor* w = RenderCore().Encapsulor) w->SetWorldIdentity();
    TObjetARendreCache::DrawPrimitives();
    // Drawn once, then out of the layer until the next BeginFrame displays it again.
    SetDisplayed(false);
}

// ---- dictionary ----

namespace {
std::string Address(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }
std::string FileOf(const TDXSurfaceForTextureIm* t) {
    std::string s = t ? t->BitmapFile() : std::string();
    // File names are lowered so that two spellings differing in case give one key; the cast keeps
    // negative char values out of tolower, where they are undefined.
    for (char& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}
}  // namespace

TObjetARendreCacheDico::TObjetARendreCacheDico() { RenderCore().CacheDico = this; }

void TObjetARendreCacheDico::ReleaseResources() {
    // The context slot is cleared and the map emptied first, because each released cache looks the
    // dictionary up to call Forget, which would otherwise erase entries from the map being walked.
    if (RenderCore().CacheDico == this) RenderCore().CacheDico = nullptr;
    std::map<std::string, TObjetARendreCache*> all;
    all.swap(FByKey);
    for (auto& [k, o] : all) XalFree(o);
}

TObjetARendreCache* TObjetARendreCacheDico::Get(TXalClassRef cls, TFactory make, TCalqueIMTerminal* layer,
                                                TDXSurfaceForTextureIm* texture, ZIDMaterial* material,
                                                ZIDGroupRenderState* renderState) {
    return GetWithTexture1(cls, make, layer, texture, material, renderState, nullptr);
}

TObjetARendreCache* TObjetARendreCacheDico::GetWithTexture1(TXalClassRef cls, TFactory make, TCalqueIMTerminal* layer,
                                                            TDXSurfaceForTextureIm* texture, ZIDMaterial* material,
                                                            ZIDGroupRenderState* renderState,
                                                            TDXSurfaceForTextureIm* texture1) {
    // 64-bit addresses: two objects never share a key.
    const std::string key = FileOf(texture1) + ";" + Address(cls) + ";" + Address(layer) + ";" + FileOf(texture) + ";" +
                            Address(material) + ";" + Address(renderState);
    // Textures enter the key by file name, so two texture objects of the same file share a cache,
    // and that cache keeps the texture it was created with.
    auto it = FByKey.find(key);
    if (it != FByKey.end()) return it->second;
    TObjetARendreCache* o = make();
    o->Create(layer, texture, material, renderState);
    o->SetTexture1(texture1);
    FByKey.emplace(key, o);
    return o;
}

TObjetARendreCache* TObjetARendreCacheDico::GetByTextureName(TXalClassRef cls, TFactory make, TCalqueIMTerminal* layer,
                                                             const std::string& textureFile, ZIDMaterial* material,
                                                             ZIDGroupRenderState* renderState, TTSEncaps*& group) {
    TCompTextureGrouperHandler* handler = TextureGrouperHandler();
    // Set before the lookup, so the caller receives the group on a hit as well as on a creation.
    group = handler ? handler->FindTextureSmall(textureFile) : nullptr;
    const std::string bitmap = TDXSurfaceForTextureImDico::Key(TTSEncaps::GetBitmapFile(group, textureFile));
    // Its own shape (the second texture last, always empty): never met by Get's keys.
    const std::string key =
        Address(cls) + ";" + Address(layer) + ";" + bitmap + ";" + Address(material) + ";" + Address(renderState) + ";";
    auto it = FByKey.find(key);
    if (it != FByKey.end()) return it->second;
    TDXSurfaceForTextureImDico* textures = TextureDico();
    TObjetARendreCache* o = make();
    o->Create(layer, textures ? textures->GetGroupedTexture(textureFile) : nullptr, material, renderState);
    o->SetTexture1(nullptr);
    FByKey.emplace(key, o);
    return o;
}

void TObjetARendreCacheDico::Forget(TObjetARendreCache* o) {
    // The map is ordered by key, not by object, so all entries are walked; erase returns the next
    // valid iterator.
    for (auto it = FByKey.begin(); it != FByKey.end();) {
        if (it->second == o) it = FByKey.erase(it);
        else ++it;
    }
}

TObjetARendreCacheDico* ObjetARendreCacheDico() { return RenderCore().CacheDico; }
