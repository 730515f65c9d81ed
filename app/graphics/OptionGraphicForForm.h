#pragma once
// The video-preset classes. A preset level is either a shared element of one of the video
// settings' lists (IsAPreset: never changed in place, never released by its holder) or a
// private copy its holder owns. The four topic classes are the lowest level.

#include <cstdint>

#include "foundation/object/SuperXalObject.h"

class TNewList;
class TfmOptionGraphic;

class TOptionGraphicForForm : public TSuperXalObject {
    XAL_CLASS(TOptionGraphicForForm, TSuperXalObject)
public:
    TOptionGraphicForForm() = default;
    // A bound object reads the window back before it goes, so no control keeps its handlers.
    void ReleaseResources() override;

    // The window side. Each level shows itself in the "Video settings" window, reads itself
    // back when unbound, and forwards layout and refresh requests up to the controller.
    virtual void UpdateLayout();
    virtual void ShowInWindow() {}
    virtual void ReadFromWindow() {}
    virtual bool IsReadOnly() const { return IsAPreset; }
    virtual void Refresh();

    // Shows the object in `window` under `parent` (nil for the controller).
    void Bind(TfmOptionGraphic* window, TOptionGraphicForForm* parent);
    // Reads the window back once, then forgets window and parent.
    void Unbind();
    bool IsBound() const { return FBound; }
    TfmOptionGraphic* Window() const { return FWindow; }

    // Never with the settings-mod flag; else the parent's lock or the own read-only state.
    bool IsLocked() const;
    // The object that shows this one in the window (none for the window's controller).
    TOptionGraphicForForm* Parent = nullptr;

    bool IsAPreset = false;

protected:
    TfmOptionGraphic* FWindow = nullptr;
    bool FBound = false;
};

// Releases a held level unless it is a shared element.
void ReleaseHeldLevel(TOptionGraphicForForm* o);

// The effective level of a holder: its own copy when `useCustom` (made, or cloned from the
// shared element it held), else the shared element of `list` at `index`. An index outside the
// list is clamped (and stored back); with no list to choose from the holder keeps (or makes)
// its own object.
template <class T> T* EffectiveLevel(bool useCustom, int32_t& index, T*& held, TNewList* list);

class TOptionGraphicForFormTerrainAndWater : public TOptionGraphicForForm {
    XAL_CLASS(TOptionGraphicForFormTerrainAndWater, TOptionGraphicForForm)
public:
    TOptionGraphicForFormTerrainAndWater() = default;
    void ShowInWindow() override;
    void ReadFromWindow() override;
    bool GroundDetailTextures = false, WaterReflections = false, WaterWaveDetail = false, TransparentWater = false,
         TrueReflections = false;
};

class TOptionGraphicForFormModels : public TOptionGraphicForForm {
    XAL_CLASS(TOptionGraphicForFormModels, TOptionGraphicForForm)
public:
    TOptionGraphicForFormModels() = default;
    void XalLoaded() override;
    void ShowInWindow() override;
    void ReadFromWindow() override;
    int32_t ModelQualityDegrade = 0;      // 0 best .. 2
    int32_t AnimationQualityDegrade = 0;  // 0 best .. 1
};

class TOptionGraphicForFormTexture : public TOptionGraphicForForm {
    XAL_CLASS(TOptionGraphicForFormTexture, TOptionGraphicForForm)
public:
    TOptionGraphicForFormTexture() = default;
    void XalLoaded() override;
    void ShowInWindow() override;
    void ReadFromWindow() override;
    int32_t TextureDegrade = 0;  // 0 best .. 2
    bool Force16BitTextures = false;
};

class TOptionGraphicForFormLighting : public TOptionGraphicForForm {
    XAL_CLASS(TOptionGraphicForFormLighting, TOptionGraphicForForm)
public:
    TOptionGraphicForFormLighting() = default;
    void XalLoaded() override;
    void ShowInWindow() override;
    void ReadFromWindow() override;
    int32_t DynamicLightCount = 1;  // 1 .. 8
    bool UseDynamicShadows = false;
    int32_t ShadowQualityDegrade = 0;  // 0 best .. 2
    bool TrueShadows = false, UseSpecular = false;
};

// ---- implementation of the template ----
#include "foundation/containers/NewList.h"

template <class T> T* EffectiveLevel(bool useCustom, int32_t& index, T*& held, TNewList* list) {
    const bool haveList = list && list->GetCount() > 0;
    if (useCustom || !haveList) {
        if (!held) {
            held = XalNew<T>();
        } else if (held->IsAPreset) {
            T* copy = static_cast<T*>(held->Clone());
            held = copy;
        }
        held->IsAPreset = false;
        return held;
    }
    if (index < 0) index = 0;
    if (index >= list->GetCount()) index = list->GetCount() - 1;
    auto* element = dynamic_cast<T*>(list->GetItem(index));
    if (!element) {
        // A list element of another class: keep an own object rather than a wrong one.
        if (!held || held->IsAPreset) held = XalNew<T>();
        return held;
    }
    if (element != held) {
        ReleaseHeldLevel(held);
        held = element;
    }
    return held;
}
