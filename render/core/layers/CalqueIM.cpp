/*
 * Builds and draws a tree of render layers. Render walks down from arrays to sets to terminal
 * layers; at each node the active drawers run before Draw, and a terminal hands its command list
 * to its root criterion. Objects to render cache four criteria, for two textures, render state and
 * material, and enter their layer's list through SetDisplayed. Layers own their child layers, but
 * drawers and commands belong to others and are only unlinked on release. The global array and the
 * no-material criterion live in RenderCore().
 */
#include "render/core/layers/CalqueIM.h"

#include "platform/DebugOutput.h"
#include "qdl/db/QDLDatabase.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/XalD3DDeviceEncapsulor.h"
#include "render/core/ZIDMaterial.h"
#include "render/core/renderstate/SubMode.h"
#include "render/core/textures/DisplayCritereTexture.h"
#include "render/core/textures/TextureManagor.h"

XAL_IMPLEMENT_CLASS(TDisplayCritereIMGroupRenderState)
XAL_IMPLEMENT_CLASS(TDisplayCritereIMMaterial)
XAL_IMPLEMENT_CLASS(ZIDGroupRenderState)
XAL_IMPLEMENT_CLASS(TObjetARendre)
XAL_IMPLEMENT_CLASS(TVirtualDrawer)
XAL_IMPLEMENT_CLASS(TVirtualDrawer_Handler)
XAL_IMPLEMENT_CLASS(TCalqueIM)
XAL_IMPLEMENT_CLASS(TCalqueIMTerminal)
XAL_IMPLEMENT_CLASS(TMultiCalqueIM)
XAL_IMPLEMENT_CLASS(TMultiCalqueIMArray)
XAL_IMPLEMENT_CLASS(TMultiCalqueIMInterface)
XAL_IMPLEMENT_CLASS(TPorteXalRepere)

// ---- criteria of render states and materials ----

void TDisplayCritereIMGroupRenderState::Apply() {
    if (FState) FState->Apply();
}

void TDisplayCritereIMMaterial::Apply() {
    // Objects without material keep whatever material is set.
    if (!FMaterial) return;
    if (TXalD3DDeviceEncapsulor* w = RenderCore().Encapsulor) w->SetMaterial(FMaterial);
}

// Channels match when they differ by less than 0.1: 0.50 and 0.55 match, 0.50 and 0.70 do not. The
// relation does not chain: 0.00 matches 0.08 and 0.08 matches 0.16, yet 0.00 and 0.16 differ.
bool SameColorValue(const platform::TColorValue& a, const platform::TColorValue& b) {
    auto near = [](float x, float y) { return (x > y ? x - y : y - x) < 0.1f; };
    return near(a.R, b.R) && near(a.G, b.G) && near(a.B, b.B) && near(a.A, b.A);
}

bool SameMaterial(const ZIDMaterial& a, const ZIDMaterial& b) {
    const platform::TDeviceMaterial &x = a.Record(), &y = b.Record();
    return SameColorValue(x.Diffuse, y.Diffuse) && SameColorValue(x.Specular, y.Specular) &&
           SameColorValue(x.Ambient, y.Ambient) && SameColorValue(x.Emissive, y.Emissive);
}

TDisplayCritereIMMaterial* TDisplayCritereIMMaterial::GetNoMaterialCritere() {
    // A reference to the pointer, so the assignment below stores the new criterion in the render
    // core and later calls share it.
    TDisplayCritereIMMaterial*& slot = RenderCore().NoMaterialCritere;
    if (!slot) slot = XalNew<TDisplayCritereIMMaterial>(nullptr);
    return slot;
}

// Objects without material keep this pointer in FCriteres[3] until their next RefreshCriteria, so
// they must not be drawn with the old one afterwards.
void TDisplayCritereIMMaterial::ReleaseNoMaterialCritere() { XalFreeAndNil(RenderCore().NoMaterialCritere); }

TDisplayCritere* ZIDMaterial::GetCritere() {
    // One criterion per material, so all objects using the material hold the same pointer and can
    // be grouped by it.
    if (!FCritere) FCritere = XalNew<TDisplayCritereIMMaterial>(this);
    return FCritere;
}

void ZIDMaterial::ReleaseResources() { XalFreeAndNil(FCritere); }

ZIDGroupRenderState::ZIDGroupRenderState() : FCritere(XalNew<TDisplayCritereIMGroupRenderState>(this)) {}

void ZIDGroupRenderState::ReleaseResources() { XalFreeAndNil(FCritere); }

// ---- objects to render ----

void TObjetARendre::Create(TCalqueIMTerminal* layer, TDXSurfaceForTextureIm* texture, ZIDMaterial* material,
                           ZIDGroupRenderState* renderState) {
    // Material and render state are stored before SetTexture, because it calls RefreshCriteria,
    // which reads both.
    FMaterial = material;
    FRenderState = renderState;
    FLayer = layer;
    SetTexture(texture);
    FTextureName = texture ? texture->BitmapFile() : std::string();
    RefreshCriteria();
    // The base AfterCreate sets this flag again; an override has to call it or the object stays
    // uninitialised.
    FInitialised = false;
    AfterCreate();
}

void TObjetARendre::XalDestroy() {
    // With three references, two calls only count down to 1; the third goes on to the real
    // destruction.
    if (FRefCount > 1) {
        --FRefCount;
        return;
    }
    FRefCount = 0;
    TDisplayCommand::XalDestroy();
}

static void SwapTexture(TDXSurfaceForTextureIm*& slot, TDXSurfaceForTextureIm* texture) {
    if (texture == slot) return;
    TDXSurfaceForTextureIm* old = slot;
    slot = texture;
    // The new texture gains its reference before the old one loses its own, and the slot already
    // holds the new one by then. Either may be null.
    if (texture) texture->AddRef();
    if (old) old->ReleaseRef();
}

void TObjetARendre::ReleaseResources() {
    // No sorting criteria are worked out for an object going away: its render state and
    // material may already be gone (a quit leaves the module tree standing, and a later run
    // of it releases what the last one left).
    SwapTexture(FTexture, nullptr);
    SwapTexture(FTexture1, nullptr);
    FDisplayed = false;
    TDisplayCommand::ReleaseResources();
}

void TObjetARendre::SetTexture(TDXSurfaceForTextureIm* texture) {
    SwapTexture(FTexture, texture);
    RefreshCriteria();
}

void TObjetARendre::SetTexture1(TDXSurfaceForTextureIm* texture) {
    SwapTexture(FTexture1, texture);
    RefreshCriteria();
}

// Caches the pointers that GetCritere returns by level, so it must run again whenever a texture,
// the render state or the material is replaced. Missing textures and a missing material get
// default criteria; a missing render state leaves level 2 null.
void TObjetARendre::RefreshCriteria() {
    FCriteres[0] = FTexture ? static_cast<TDisplayCritere*>(FTexture->GetCritere())
                            : TDisplayCritereDXSurfaceForTextureIM::GetDefaultCritere(0);
    FCriteres[1] = FTexture1 ? static_cast<TDisplayCritere*>(FTexture1->GetCritere())
                             : TDisplayCritereDXSurfaceForTextureIM::GetDefaultCritere(1);
    FCriteres[2] = FRenderState ? FRenderState->GetCritere() : nullptr;
    FCriteres[3] = FMaterial ? FMaterial->GetCritere() : TDisplayCritereIMMaterial::GetNoMaterialCritere();
}

void TObjetARendre::Execute() {
    FDrawing = true;
    DrawPrimitives();
    FDrawing = false;
}

void TObjetARendre::SetDisplayed(bool flag) {
    // Keeps a displayed object from being linked a second time.
    if (flag == FDisplayed) return;
    FDisplayed = flag;
    if (flag) {
        // The newest object goes to the front of the list. Without a layer only the flag changes.
        if (FLayer) PrependTo(FLayer->Commands());
    } else {
        Unlink();
    }
}

void TObjetARendre::ListRessources(std::vector<TDXSurfaceForTextureIm*>& list, int32_t stamp) {
    for (TDXSurfaceForTextureIm* t : {FTexture, FTexture1}) {
        // The stamp on the texture marks it as listed, so one shared by both slots or by several
        // objects appears once. Each new list needs a stamp not used before, or textures from the
        // earlier list are skipped.
        if (t && t->EnumStamp != stamp) {
            t->EnumStamp = stamp;
            list.push_back(t);
        }
    }
}

// ---- drawers ----

void TVirtualDrawer::Activate() {
    if (FHandler) FHandler->Drawers()->AddFirst(this);
}

void TVirtualDrawer::SetActive(bool flag) {
    if (flag == FActive) return;
    // Recorded even without a handler: SetHandler looks at it later and links the drawer then.
    FActive = flag;
    if (!FHandler) return;
    if (flag) Activate();
    else Deactivate();
}

void TVirtualDrawer::SetHandler(TVirtualDrawer_Handler* handler) {
    if (handler == FHandler) return;
    // The drawer leaves the old handler's list before FHandler changes; an active one then joins
    // the new list at the front.
    if (FActive) Unlink();
    FHandler = handler;
    if (handler && FActive) handler->Drawers()->AddFirst(this);
}

TVirtualDrawer_Handler::TVirtualDrawer_Handler() : FDrawers(XalNew<TXalListWithEvent>()) {
    FDrawers->OnAdd = [this](TXalList*, TXalListNode*) { DrawerAdded(); };
    FDrawers->OnRemove = [this](TXalList*, TXalListNode*) { DrawerRemoved(); };
}

void TVirtualDrawer_Handler::ReleaseResources() {
    if (!FDrawers) return;
    // The drawers belong to their owners: they leave the list, they are not released.
    FDrawers->OnAdd = nullptr;
    // Both callbacks are cut before the list is emptied, so the virtual StateChanged does not run
    // during the release.
    FDrawers->OnRemove = nullptr;
    // Each pass has to remove the head or the loop would not end. SetHandler(nullptr) unlinks only
    // an active drawer that still has a handler, hence the check after it.
    while (TXalListNode* n = FDrawers->Head()) {
        static_cast<TVirtualDrawer*>(n)->SetHandler(nullptr);
        if (FDrawers->Head() == n) n->Unlink();  // a drawer that did not know this handler
    }
    XalFreeAndNil(FDrawers);
}

void TVirtualDrawer_Handler::DrawerAdded() {
    // Only the first drawer to join changes the state; a second one finds FActive set and returns.
    if (FActive) return;
    FActive = true;
    // Cleared first, so that FChanged ends up true only if StateChanged, or an override of it,
    // sets it.
    FChanged = false;
    StateChanged();
}

void TVirtualDrawer_Handler::DrawerRemoved() {
    if (!FDrawers->IsEmpty()) return;
    FActive = false;
    FChanged = false;
    StateChanged();
}

void TVirtualDrawer_Handler::RunDrawers() {
    FDrawing = true;
    // A drawer that joins during the run goes in front of the current node, so it waits for the
    // next run.
    TXalListNode* n = FDrawers->Head();
    while (n) {
        TXalListNode* next = n->GetNext();  // taken first: the drawer may leave while it draws
        static_cast<TVirtualDrawer*>(n)->Draw();
        n = next;
    }
    FDrawing = false;
}

// ---- layers ----

TCalqueIM::TCalqueIM(TCalqueIM* owner, const std::string& name)
    : FLevel(owner ? owner->Level() + 1 : 0), FName(name), FDrawerHandler(XalNew<TVirtualDrawer_Handler>()),
      FOwner(owner) {
    // The layer called Sky is registered as M3D/CALQUES/Sky; without a global database it simply
    // has no entry.
    if (TQDLDatabase* db = TQDLDatabase::Global()) db->AddObject("M3D/CALQUES/" + name, this);
}

void TCalqueIM::ReleaseResources() { XalFreeAndNil(FDrawerHandler); }

void TCalqueIM::Render() {
    // Skips the drawers as well as Draw, and with Draw every layer below this one.
    if (DoNotRender) return;
    if (FDrawerHandler && FDrawerHandler->Active()) FDrawerHandler->RunDrawers();
    Draw();
}

TCalqueIMTerminal::TCalqueIMTerminal(TCalqueIM* owner, const std::string& name)
    : TCalqueIM(owner, name), FRoot(XalNew<TDisplayCritere>()), FCommands(XalNew<TXalList>()) {}

void TCalqueIMTerminal::ReleaseResources() {
    // The commands belong to their owners: they leave the list and learn it.
    if (FCommands) {
        while (TXalListNode* n = FCommands->Head()) {
            // SetDisplayed also clears the object's flag. With a bare Unlink it would still count
            // as displayed, and a later SetDisplayed(true) would return at once.
            if (auto* o = dynamic_cast<TObjetARendre*>(n)) o->SetDisplayed(false);
            else n->Unlink();
        }
    }
    XalFreeAndNil(FCommands);
    XalFreeAndNil(FRoot);
    TCalqueIM::ReleaseResources();
}

void TCalqueIMTerminal::Draw() {
    // The culling sense goes both to the render core and to the culling handler, if there is one,
    // before any command draws.
    RenderCore().SensCulling = FSensCulling;
    if (ZIDRenderStateSubModeHandler_Culling* c = CullingHandler()) c->SetSensCulling(FSensCulling);
    FRoot->DrawCommands(FCommands);
}

TMultiCalqueIM::TMultiCalqueIM(TCalqueIM* owner, const std::string& name) : TCalqueIM(owner, name) {}

// Runs after construction so that an overridden CreateCalque is reached. For a set named Sky and a
// count of 2 it makes Sky_0 and Sky_1; zero or a negative count makes none.
void TMultiCalqueIM::CreateLayers(int32_t count) {
    FLayers.reserve(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i) {
        TCalqueIMTerminal* t = CreateCalque(FName + "_" + std::to_string(i));
        t->SetSensCulling(FSensCulling);
        FLayers.push_back(t);
    }
}

void TMultiCalqueIM::ReleaseResources() {
    // Taken by reference, so each entry in the vector is set to nil as its layer is freed.
    for (TCalqueIMTerminal*& t : FLayers) XalFreeAndNil(t);
    FLayers.clear();
    TCalqueIM::ReleaseResources();
}

TCalqueIMTerminal* TMultiCalqueIM::CreateCalque(const std::string& name) {
    return XalNew<TCalqueIMTerminal>(this, name);
}

void TMultiCalqueIM::Draw() {
    // Calls Render rather than Draw, so each layer's own DoNotRender and drawers still count.
    for (TCalqueIMTerminal* t : FLayers) t->Render();
}

TCalqueIMTerminal* TMultiCalqueIM::GetCalque(int32_t index) const {
    if (index < 0 || index >= Count()) {
        platform::DebugOutput("Calques", "GetCalque: no layer " + std::to_string(index) + " in " + FName);
        return nullptr;
    }
    return FLayers[size_t(index)];
}

void TMultiCalqueIM::SetSensCulling(int32_t value) {
    // Setting the value the set already has does not reach the layers, so one given its own sense
    // keeps it.
    if (value == FSensCulling) return;
    FSensCulling = value;
    for (TCalqueIMTerminal* t : FLayers) t->SetSensCulling(value);
}

TMultiCalqueIM* CreateMultiCalqueIM(TCalqueIM* owner, const std::string& name, int32_t count) {
    auto* s = XalNew<TMultiCalqueIM>(owner, name);
    s->CreateLayers(count);
    return s;
}

TMultiCalqueIMArray::TMultiCalqueIMArray(TCalqueIM* owner, const std::string& name, int32_t startLevel)
    : TCalqueIM(owner, name), FStartLevel(startLevel) {}

void TMultiCalqueIMArray::CreateSets(int32_t count, int32_t subLayers) {
    FNbSubLevel = subLayers;
    FSets.reserve(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i) {
        // Names nest: an array called Scene names its first set Scene_/Cal_0, whose second
        // terminal layer is Scene_/Cal_0_1.
        TMultiCalqueIM* s = CreateLayerSet(FName + "_/Cal_" + std::to_string(i), subLayers);
        s->SetSensCulling(FSensCulling);
        FSets.push_back(s);
    }
}

void TMultiCalqueIMArray::ReleaseResources() {
    // Otherwise GetMultiCalqueIMArray would go on returning a freed array.
    if (RenderCore().GlobalLayerArray == this) RenderCore().GlobalLayerArray = nullptr;
    for (TMultiCalqueIM*& s : FSets) XalFreeAndNil(s);
    FSets.clear();
    TCalqueIM::ReleaseResources();
}

TMultiCalqueIM* TMultiCalqueIMArray::CreateLayerSet(const std::string& name, int32_t subLayers) {
    return CreateMultiCalqueIM(this, name, subLayers);
}

void TMultiCalqueIMArray::Draw() {
    for (TMultiCalqueIM* s : FSets) s->Render();
}

TMultiCalqueIM* TMultiCalqueIMArray::GetLayerSet(int32_t level) const {
    // Widened to 64 bits so the subtraction cannot overflow. With a start level of -2, level 1
    // gives index 3.
    const int64_t i = int64_t(level) - FStartLevel;
    if (i < 0 || i >= Count()) {
        platform::DebugOutput("Calques", "GetLayerSet: no level " + std::to_string(level) + " in " + FName);
        return nullptr;
    }
    return FSets[size_t(i)];
}

void TMultiCalqueIMArray::SetSensCulling(int32_t value) {
    if (value == FSensCulling) return;
    FSensCulling = value;
    // Each set passes the value on to its terminal layers, which use it at their next Draw.
    for (TMultiCalqueIM* s : FSets) s->SetSensCulling(value);
}

// The last array to call this wins; the render core only refers to it.
void TMultiCalqueIMArray::MakeGlobal() { RenderCore().GlobalLayerArray = this; }

TMultiCalqueIMArray* CreateMultiCalqueIMArray(TCalqueIM* owner, const std::string& name, int32_t startLevel,
                                              int32_t count, int32_t subLayers) {
    auto* a = XalNew<TMultiCalqueIMArray>(owner, name, startLevel);
    // A separate step, since CreateSets calls the virtual CreateLayerSet, which a constructor
    // could not dispatch to a subclass.
    a->CreateSets(count, subLayers);
    return a;
}

TMultiCalqueIMArray* GetMultiCalqueIMArray() { return RenderCore().GlobalLayerArray; }

TCalqueIMTerminal* TMultiCalqueIMInterface::GetCalque(TMultiCalqueIMArray* array, int32_t level) {
    // The level picks the set and Index picks the layer in it; a null array or a failed step gives
    // nil.
    TMultiCalqueIM* s = array ? array->GetLayerSet(level) : nullptr;
    return s ? s->GetCalque(Index) : nullptr;
}
