#pragma once
// Render layers and the objects they draw. A terminal layer holds display commands and sorts
// them into state groups when drawn; layer sets and layer-set arrays give each scene numbered
// levels of layers. Virtual drawers run before a layer's own commands.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/XalList.h"
#include "render/core/layers/DisplayCritere.h"

class TDXSurfaceForTextureIm;
class ZIDMaterial;
class ZIDGroupRenderState;
class TCalqueIMTerminal;

// The criterion of a render state: applying it applies the state.
class TDisplayCritereIMGroupRenderState : public TDisplayCritere {
    XAL_CLASS(TDisplayCritereIMGroupRenderState, TDisplayCritere)
public:
    explicit TDisplayCritereIMGroupRenderState(ZIDGroupRenderState* state = nullptr) : FState(state) {}
    void Apply() override;
    ZIDGroupRenderState* State() const { return FState; }

private:
    ZIDGroupRenderState* FState;
};

// The criterion of a material, or of no material (nil): applying it sets it on the wrapper.
class TDisplayCritereIMMaterial : public TDisplayCritere {
    XAL_CLASS(TDisplayCritereIMMaterial, TDisplayCritere)
public:
    explicit TDisplayCritereIMMaterial(ZIDMaterial* material = nullptr) : FMaterial(material) {}
    void Apply() override;
    // The criterion of objects without material (made on first use).
    static TDisplayCritereIMMaterial* GetNoMaterialCritere();
    static void ReleaseNoMaterialCritere();

private:
    ZIDMaterial* FMaterial;
};

// The abstract render state an object to render refers to.
class ZIDGroupRenderState : public TSuperXalObject {
    XAL_CLASS(ZIDGroupRenderState, TSuperXalObject)
public:
    ZIDGroupRenderState();
    void ReleaseResources() override;
    virtual void Apply() {}
    virtual bool IsAvailable() { return true; }
    static ZIDGroupRenderState* GetInstance() { return nullptr; }

    TDisplayCritereIMGroupRenderState* GetCritere() const { return FCritere; }
    bool ForceSafeMode = false;
    bool Available = true;

private:
    TDisplayCritereIMGroupRenderState* FCritere = nullptr;
};

// A piece of geometry tied to one layer, two textures, one render state and one material;
// reference counted (XalFree drops one reference).
class TObjetARendre : public TDisplayCommand {
    XAL_CLASS(TObjetARendre, TDisplayCommand)
public:
    TObjetARendre() : TDisplayCommand(4) {}
    // Does not join the layer's list (SetDisplayed does).
    virtual void Create(TCalqueIMTerminal* layer, TDXSurfaceForTextureIm* texture, ZIDMaterial* material,
                        ZIDGroupRenderState* renderState);
    void XalDestroy() override;
    void ReleaseResources() override;
    int GetRefCount() const override { return FRefCount; }
    void SetRefCount(int n) override { FRefCount = n; }
    bool IsRefCounted() const override { return true; }

    TDisplayCritere* GetCritere(int32_t level) override {
        return level >= 0 && level < 4 ? FCriteres[level] : nullptr;
    }
    void Execute() override;
    virtual void DrawPrimitives() {}
    void SetTexture(TDXSurfaceForTextureIm* texture);
    virtual void SetTexture1(TDXSurfaceForTextureIm* texture);
    virtual void AfterCreate() { FInitialised = true; }
    void SetDisplayed(bool flag);
    // Refills the criteria from the textures, the render state and the material.
    void RefreshCriteria();
    // Appends the textures not yet listed under the list's current stamp.
    void ListRessources(std::vector<TDXSurfaceForTextureIm*>& list, int32_t stamp);

    bool Displayed() const { return FDisplayed; }
    bool Drawing() const { return FDrawing; }
    bool Initialised() const { return FInitialised; }
    bool Hidden = false;
    TCalqueIMTerminal* Layer() const { return FLayer; }
    TDXSurfaceForTextureIm* Texture() const { return FTexture; }
    TDXSurfaceForTextureIm* Texture1() const { return FTexture1; }
    const std::string& TextureName() const { return FTextureName; }
    ZIDMaterial* Material() const { return FMaterial; }
    ZIDGroupRenderState* RenderState() const { return FRenderState; }

protected:
    int FRefCount = 1;
    TDisplayCritere* FCriteres[4] = {};
    bool FDisplayed = false, FDrawing = false, FInitialised = false;
    TCalqueIMTerminal* FLayer = nullptr;
    TDXSurfaceForTextureIm* FTexture = nullptr;
    TDXSurfaceForTextureIm* FTexture1 = nullptr;
    std::string FTextureName;
    ZIDMaterial* FMaterial = nullptr;
    ZIDGroupRenderState* FRenderState = nullptr;
};

class TVirtualDrawer_Handler;

// A drawing callback run before a layer's commands.
class TVirtualDrawer : public TXalListNode_AllocNormal {
    XAL_CLASS(TVirtualDrawer, TXalListNode_AllocNormal)
public:
    virtual void Draw() {}
    virtual void Activate();
    virtual void Deactivate() { Unlink(); }
    void SetActive(bool flag);
    void SetHandler(TVirtualDrawer_Handler* handler);
    bool Active() const { return FActive; }
    TVirtualDrawer_Handler* Handler() const { return FHandler; }

private:
    bool FActive = false;
    TVirtualDrawer_Handler* FHandler = nullptr;
};

class TVirtualDrawer_Handler : public TSuperXalObject {
    XAL_CLASS(TVirtualDrawer_Handler, TSuperXalObject)
public:
    TVirtualDrawer_Handler();
    void ReleaseResources() override;
    virtual void DrawerAdded();
    virtual void DrawerRemoved();
    virtual void StateChanged() { FChanged = true; }
    // Runs the drawers from the newest; a drawer may leave the list while it draws.
    void RunDrawers();
    TXalListWithEvent* Drawers() const { return FDrawers; }
    bool Active() const { return FActive; }
    bool Changed() const { return FChanged; }
    bool Drawing() const { return FDrawing; }

private:
    TXalListWithEvent* FDrawers = nullptr;
    bool FActive = false, FChanged = false, FDrawing = false;
};

// A named node of the layer tree.
class TCalqueIM : public TSuperXalObject {
    XAL_CLASS(TCalqueIM, TSuperXalObject)
public:
    TCalqueIM(TCalqueIM* owner, const std::string& name);
    void ReleaseResources() override;
    virtual void Draw() {}
    virtual void Render();

    bool DoNotRender = false;
    int32_t Level() const { return FLevel; }
    const std::string& Name() const { return FName; }
    TCalqueIM* Owner() const { return FOwner; }
    TVirtualDrawer_Handler* DrawerHandler() const { return FDrawerHandler; }

protected:
    int32_t FLevel = 0;
    std::string FName;
    TVirtualDrawer_Handler* FDrawerHandler = nullptr;
    TCalqueIM* FOwner = nullptr;
};

// A layer that holds display commands and sorts them when drawn.
class TCalqueIMTerminal : public TCalqueIM {
    XAL_CLASS(TCalqueIMTerminal, TCalqueIM)
public:
    TCalqueIMTerminal(TCalqueIM* owner, const std::string& name);
    void ReleaseResources() override;
    void Draw() override;
    // Takes effect at the next Draw.
    void SetSensCulling(int32_t value) { FSensCulling = value; }
    int32_t SensCulling() const { return FSensCulling; }
    TXalList* Commands() const { return FCommands; }
    TDisplayCritere* RootCritere() const { return FRoot; }

private:
    int32_t FSensCulling = 1;
    TDisplayCritere* FRoot = nullptr;
    TXalList* FCommands = nullptr;
};

// Several terminal layers under one name.
class TMultiCalqueIM : public TCalqueIM {
    XAL_CLASS(TMultiCalqueIM, TCalqueIM)
public:
    TMultiCalqueIM(TCalqueIM* owner, const std::string& name);
    // Makes the terminal layers (a constructor cannot call the subclass's CreateCalque).
    void CreateLayers(int32_t count);
    void ReleaseResources() override;
    virtual TCalqueIMTerminal* CreateCalque(const std::string& name);
    void Draw() override;
    // Nil, with a debug message, outside 0..Count-1.
    TCalqueIMTerminal* GetCalque(int32_t index) const;
    void SetSensCulling(int32_t value);
    int32_t SensCulling() const { return FSensCulling; }
    int32_t Count() const { return int32_t(FLayers.size()); }

private:
    int32_t FSensCulling = 1;
    std::vector<TCalqueIMTerminal*> FLayers;
};

// Numbered levels of layer sets, StartLevel to MaxLevel.
class TMultiCalqueIMArray : public TCalqueIM {
    XAL_CLASS(TMultiCalqueIMArray, TCalqueIM)
public:
    TMultiCalqueIMArray(TCalqueIM* owner, const std::string& name, int32_t startLevel);
    void CreateSets(int32_t count, int32_t subLayers);
    void ReleaseResources() override;
    virtual TMultiCalqueIM* CreateLayerSet(const std::string& name, int32_t subLayers);
    void Draw() override;
    // Nil, with a debug message, outside StartLevel..MaxLevel.
    TMultiCalqueIM* GetLayerSet(int32_t level) const;
    void SetSensCulling(int32_t value);
    int32_t SensCulling() const { return FSensCulling; }
    int32_t Count() const { return int32_t(FSets.size()); }
    int32_t StartLevel() const { return FStartLevel; }
    int32_t NbSubLevel() const { return FNbSubLevel; }
    int32_t MaxLevel() const { return FStartLevel + Count() - 1; }
    void MakeGlobal();

private:
    int32_t FSensCulling = 1, FStartLevel = 0, FNbSubLevel = 0;
    std::vector<TMultiCalqueIM*> FSets;
};

// Builds an array with its sets and their terminal layers.
TMultiCalqueIMArray* CreateMultiCalqueIMArray(TCalqueIM* owner, const std::string& name, int32_t startLevel,
                                              int32_t count, int32_t subLayers);
TMultiCalqueIM* CreateMultiCalqueIM(TCalqueIM* owner, const std::string& name, int32_t count);
TMultiCalqueIMArray* GetMultiCalqueIMArray();

// The address of a terminal layer: a set name and a sub-layer index.
class TMultiCalqueIMInterface : public TSuperXalObject {
    XAL_CLASS(TMultiCalqueIMInterface, TSuperXalObject)
public:
    TMultiCalqueIMInterface(const std::string& name = {}, int32_t index = 0) : Name(name), Index(index) {}
    // Nil when the level or the index is outside the array.
    virtual TCalqueIMTerminal* GetCalque(TMultiCalqueIMArray* array, int32_t level);
    std::string Name;
    int32_t Index;
};

// The small base of objects that show or hide what they carry.
class TPorteXalRepere : public TSuperXalObject {
    XAL_CLASS(TPorteXalRepere, TSuperXalObject)
public:
    virtual bool IsUpToDate() { return true; }
    virtual void VisibleChanged() {}
    void SetVisible(bool flag) {
        if (flag == FVisible) return;
        FVisible = flag;
        VisibleChanged();
    }
    bool Visible() const { return FVisible; }

private:
    bool FVisible = false;
};
