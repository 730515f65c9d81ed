#pragma once
// Render-state presets: one sub mode per family, one class per look, one shared instance each;
// and the game's grouper, which builds the families and applies presets in its fixed order.

#include <map>
#include <string>

#include "render/core/VideoCard_Hacker.h"
#include "render/core/renderstate/Catalogue.h"

class TXalD3DRenderStateUseSubMode : public ZIDGroupRenderState {
    XAL_CLASS(TXalD3DRenderStateUseSubMode, ZIDGroupRenderState)
public:
    // Names, registers and fills the preset (a constructor cannot reach the subclass's choices).
    void Init();
    // Leaves the dictionary and the database it was named in.
    void ReleaseResources() override;
    void Apply() override;
    // The base takes every handler's default; a preset calls the inherited one, then chooses.
    virtual void DeclareSubModes();

    ZIDRenderStateSubMode* SubMode(TFamily f) const { return FSubModes[size_t(f)]; }
    const std::string& DatabaseName() const { return FName; }

protected:
    // The family handler's sub mode of a class (after its fallbacks); nil without the family.
    void Choose(TFamily f, TXalClassRef cls);
    template <class T> void Choose(TFamily f) { Choose(f, T::StaticClass()); }
    void Choose(TFamily f, ZIDRenderStateSubMode* s) { FSubModes[size_t(f)] = s; }
    // The game grouper's virtual perspective (nil without that grouper).
    void ChooseVirtualPerspective();

private:
    void ComputeAvailability();
    ZIDRenderStateSubMode* FSubModes[size_t(TFamily::Count)] = {};
    std::string FName;
};

// A new preset of class T, named, registered and filled.
template <class T> T* CreatePreset() {
    T* p = XalNew<T>();
    p->Init();
    return p;
}

// Every preset by database name; it does not own them.
class TXalD3DRenderStateUseSubModeDico : public TSuperXalObject {
    XAL_CLASS(TXalD3DRenderStateUseSubModeDico, TSuperXalObject)
public:
    // Becomes the program's dictionary.
    explicit TXalD3DRenderStateUseSubModeDico(int32_t size = 1024);
    void ReleaseResources() override;
    void AddPreset(TXalD3DRenderStateUseSubMode* preset);
    // Forgets the preset's name when it is this preset's.
    void RemovePreset(TXalD3DRenderStateUseSubMode* preset);
    TXalD3DRenderStateUseSubMode* Find(const std::string& name) const;
    int32_t Count() const { return int32_t(FByName.size()); }

private:
    std::map<std::string, TXalD3DRenderStateUseSubMode*> FByName;
};

TXalD3DRenderStateUseSubModeDico* RenderStateDico();

// The game's families and apply order, and what the card workarounds change in them.
class TSubModeMegaGrouper_Kardun : public TSubModeMegaGrouper, public IIVideoCardSubModes {
    XAL_CLASS(TSubModeMegaGrouper_Kardun, TSubModeMegaGrouper)
public:
    TSubModeMegaGrouper_Kardun();
    void ReleaseResources() override;
    void ApplyPresetStates(ZIDGroupRenderState* preset) override;
    TTexturePerspectiveSubMode_Virtual* VirtualPerspective() const { return FVirtualPerspective; }

    void Texture1ApplyInactive() override;
    void Texture1AddressInvalidateClampMirrorAndForceMirrorToWrap() override;
    void Texture2InvalidateLightMap() override;
    void SetOtherInactif() override;

private:
    TTexturePerspectiveSubMode_Virtual* FVirtualPerspective = nullptr;
};
