#pragma once
// The look of a mobile as a model: a plain placed son (scale, offset, heading, each possibly
// varied at random), an animated model son drawn through the mesh cache at its animation phase,
// or only the node frame of an animated model for trails to hang from.

#include <cstdint>
#include <string>

#include "effects/transform/EffetModificatorClasses.h"
#include "render/world/graphics/GraphicCarac.h"
#include "world/mobiles/MobileSonLocal.h"

class TNewXalXFile_LodContainer;
class TXalXFile;
class TPorteXalRepere_XalXFile;
class TMultiCalqueIMArray;
class TXalGraphicScene_3D;
class TRandomVectorDescriptor;
class TModel3DModifiorCarac;
class TBoundingBox_Ajust_CameraIsoMetrique;
class TOrderCerveau;

// What the mesh-swapping effect and the animation orders ask of an animated model.
class IIAnimLod3D : public virtual IIXalUnknown {
public:
    virtual float GetPhase() const = 0;
    virtual void SetPhase(float phase) = 0;
    virtual int32_t GetFrameCount() const = 0;
    virtual TNewXalXFile_LodContainer* GetLodContainer() const = 0;
    virtual void ChangeLodContainer(TNewXalXFile_LodContainer* container) = 0;
};

// An animated model on a mobile: one mesh container, the phase in [0, 1) that picks its frame,
// and the holder that draws the frame while the son is visible.
class TMobileSonAnimLod3D : public TMobileSonGeometric2D, public IIXalCursorableValue, public IIAnimLod3D {
    XAL_CLASS(TMobileSonAnimLod3D, TMobileSonGeometric2D)
public:
    // The mesh, the layers it is drawn in and its scene.
    void Setup(TNewXalXFile_LodContainer* container, TMultiCalqueIMArray* layers, TXalGraphicScene_3D* scene);
    // Nothing when it is the same; the son keeps a counted reference. Once registered, the
    // visibility box follows the new mesh.
    void SetLodContainer(TNewXalXFile_LodContainer* container);
    // Swaps the mesh while shown, moving the display reference to the new one; a son seen
    // without a mesh until now shows the new one at once.
    void ChangeLodContainer(TNewXalXFile_LodContainer* container) override;
    // A box of its own (model space) in place of its mesh's, for its visibility.
    void SetOwnBox(const TD3DVector& boxMin, const TD3DVector& boxMax);
    // The own box when there is one, else the mesh's cached box (empty without a mesh).
    TD3DVector GetBoundingBoxMin() const;
    TD3DVector GetBoundingBoxMax() const;
    // Once: the son's box joins the main arena scene's box tree, whose camera then decides
    // whether the son is seen. Without a main arena scene nothing is made and the son follows
    // its father's visibility.
    void RegisterVisibility();
    bool IsVisibilityRegistered() const { return FVisibilityRegistered; }
    TNewXalXFile_LodContainer* GetLodContainer() const override { return FContainer; }
    // The render level the holder passes to its commands.
    void SetCalqueLevel(int32_t level);
    int32_t GetCalqueLevel() const { return FLevel; }

    // The phase wraps into [0, 1) (whole cycles dropped).
    void SetPhase(float phase) override;
    float GetPhase() const override { return FPhase; }
    // Forward or back by a fraction of a cycle (a whole part of d is dropped).
    void AdvancePhase(float d);
    void RewindPhase(float d);
    // The container's frame count (1 while it is unloaded; 0 without one).
    int32_t GetFrameCount() const override;
    bool IsAnimated() const { return FAnimated; }
    // The frame drawn now (nil while hidden).
    TXalXFile* GetShownMesh() const { return FShownMesh; }
    TPorteXalRepere_XalXFile* GetHolder() const { return FHolder; }
    TXalGraphicScene_3D* GetScene() const { return FScene; }

    float GetCursor() override { return FPhase; }
    void SetCursor(float value) override { SetPhase(value); }
    float GetCursorLength() override { return float(GetFrameCount()); }

    // The sequential brain the model's animation effects run under (not the mobile's effect
    // brain): made on first use for the model's unit.
    TOrderCerveau* GetAnimOrderCerveau();
    TOrderCerveau* PeekAnimOrderCerveau() const { return FAnimCerveau; }
    // Stops and kills the animation brain (the model left the view).
    virtual void ReleaseOrderCerveau();

    void OnVisibilityChanged() override;
    void OnKill() override;
    void ReleaseResources() override;

protected:
    // Stops and kills the animation brain whatever the subclass does on leaving the view.
    void KillAnimOrderCerveau();
    // Runs each time the son is shown.
    virtual void OnShown() {}
    // The frame of the phase handed to the holder (only while shown).
    void RefreshMesh();
    void Hide();
    // The visibility volume takes the current box.
    void UpdateVisibilityBox();

    TXalGraphicScene_3D* FScene = nullptr;
    TNewXalXFile_LodContainer* FContainer = nullptr;  // counted
    TXalXFile* FShownMesh = nullptr;                  // a frame of the container's asset
    TMultiCalqueIMArray* FLayers = nullptr;
    TPorteXalRepere_XalXFile* FHolder = nullptr;  // owned, exists while shown
    TOrderCerveau* FAnimCerveau = nullptr;        // owned
    float FPhase = 0;
    int32_t FLevel = 0;
    bool FDisplayed = false;  // holds a display reference on the container
    bool FAnimated = false;
    bool FHasOwnBox = false;
    bool FVisibilityRegistered = false;
    TD3DVector FOwnBoxMin{}, FOwnBoxMax{};
};

// A model that loops its animation by itself while it is seen, each time with a period drawn
// between 2.5 and 3.499 seconds of game time.
class TMobileSonAnimLod3D_AutoAnim : public TMobileSonAnimLod3D {
    XAL_CLASS(TMobileSonAnimLod3D_AutoAnim, TMobileSonAnimLod3D)
public:
    bool UsesVisibleList() const override { return true; }
    // Once per frame: the phase follows the game clock.
    void UpdateWhenVisible() override;
    // The step of game time `elapsed` seconds makes (a frame that stalls moves at most one cycle).
    void Advance(double elapsed);
    float GetPeriod() const { return FPeriod; }

protected:
    void OnShown() override;

private:
    float FPeriod = 0;  // seconds per cycle; 0 while not animated
    double FLastTime = 0;
};

// A son placed by scale, offset and heading, with optional random variation.
class TGraphicCaracGeometric : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCaracGeometric, TGraphicCaracAutoBuild)
public:
    // All three scales 0 give 1, 1, 1; any per-axis factor turns the per-axis variation on.
    void XalLoaded() override;
    void EnumerateRessources(TNewList* list) override;
    void ReleaseResources() override;
    TMobile* CreateMobile(TMobile* parent) override;

    // Per axis (with the per-axis factors) or the three scales, then the common factor.
    TD3DVector GetScale() const;
    // The random translation when given, else the three values.
    TD3DVector GetTranslation() const;
    // The heading: Angle, spread by RandomAngleMax when positive.
    float GetHeadingDegrees() const;
    // Scale, local translation and heading on the son.
    void SetupSon(TMobileSonGeometric2D* son) const;
    bool HasPerAxisRandom() const { return FPerAxisRandom; }

    float ScaleX = 1, ScaleY = 1, ScaleZ = 1;
    float ScaleXRandomFactor = 0, ScaleYRandomFactor = 0, ScaleZRandomFactor = 0;
    float ScaleRandomFactor = 0;
    float TranslateX = 0, TranslateY = 0, TranslateZ = 0;
    TRandomVectorDescriptor* Translate = nullptr;  // owned when written inside
    int32_t Angle = 0;
    int32_t RandomAngleMax = 0;

private:
    bool FPerAxisRandom = false;
};

// Fits a model into a fixed screen size, as seen by the scene's camera.
class TModel3DScaleAndTranslateAjusteur : public TSuperXalObject {
    XAL_CLASS(TModel3DScaleAndTranslateAjusteur, TSuperXalObject)
public:
    void ReleaseResources() override;
    // The translation and uniform scale that fit the box under `rotation` into SizeX × SizeY
    // pixels; scale 1 and no translation without a scene camera.
    void Fit(const TD3DVector& boxMin, const TD3DVector& boxMax, const TD3DMatrix& rotation, TD3DVector& translation,
             TD3DVector& scale);

    float SizeX = 0, SizeY = 0;
    TXalGraphicScene_3D* Scene3D = nullptr;

private:
    TBoundingBox_Ajust_CameraIsoMetrique* FFitter = nullptr;  // owned, made on first use
};

class TGraphicCaracModel3D : public TGraphicCaracGeometric {
    XAL_CLASS(TGraphicCaracModel3D, TGraphicCaracGeometric)
public:
    // Zero scales become 1, scene and layer defaults, the son's class and the containers.
    void Prepare() override;
    void EnumerateRessources(TNewList* list) override;
    void ReleaseResources() override;
    // The model son (or the bare frame with PureRepere) under `parent`.
    TMobile* CreateMobile(TMobile* parent) override;
    // The animated model son of class `sonClass` (a TMobileSonAnimLod3D), set up from these
    // characteristics; nil for another class.
    TMobileSonAnimLod3D* CreateModelSon(TMobile* parent, TXalClassRef sonClass);

    TNewXalXFile_LodContainer* GetContainer() const { return FContainer; }
    TNewXalXFile_LodContainer* GetOrigineContainer() const { return FOrigineContainer; }

    std::string ModelASE;
    std::string OrigineModelASE;
    float Clef = 0;
    bool AutoAnim = false;
    bool PureRepere = false;
    TModel3DScaleAndTranslateAjusteur* ScaleAjustor = nullptr;  // owned when written inside
    bool ForceLod0 = false;
    TModel3DModifiorCarac* Modifior = nullptr;  // owned when written inside
    bool NoVisibilityManager = false;
    TXalGraphicScene_3D* Scene3D = nullptr;
    TMultiCalqueIMArray* MultiCalqueIM = nullptr;
    int32_t CalqueLevel = 0;

private:
    TNewXalXFile_LodContainer* FContainer = nullptr;         // counted
    TNewXalXFile_LodContainer* FOrigineContainer = nullptr;  // counted
};
