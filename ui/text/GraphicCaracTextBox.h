#pragma once
// Text in the world and on the interface: a mobile son that draws a text box in its frame (or
// at the screen projection of its position), and the graphic description that builds it from
// data with translated captions, two colours, a background fitted to the text and an optional
// clipper among its ancestors.

#include <cstdint>
#include <string>
#include <vector>

#include "effects/transform/EffetModificatorClasses.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/scene/XalScalable.h"
#include "render/world/graphics/GraphicCarac.h"
#include "world/mobiles/Mobile.h"

class IIXalTriangleExportFilterWithOutput;
class TLetterRenderer;
class TNewFont;
class TNewList;
class TNewStringList;
class TTextBox;
class TTextFormatProperties;
class TVirtualDrawer_IIXalDrawable;
class TXalGraphicScene_3D;

// The colour of the second-colour letters ("\&").
class IIXalSecondColoriable {
public:
    virtual ~IIXalSecondColoriable() = default;
    virtual void SetXalSecondColor(uint32_t argb) = 0;
    virtual uint32_t GetXalSecondColor() = 0;
};

class TMobileSonTextBox : public TMobileSon,
                          public IIXalTranslatable,
                          public IIXalDrawable,
                          public IIXalCursorableValue,
                          public IIXalScalable,
                          public IIXalSecondColoriable,
                          public IIXalColoriable {
    XAL_CLASS(TMobileSonTextBox, TMobileSon)
public:
    void ReleaseResources() override;
    void OnKill() override;
    void OnVisibilityChanged() override;

    // The box (owned) and the drawer on the renderer's handler of the layer.
    void Configure(TLetterRenderer* renderer, TTextFormatProperties* format, float width, float height,
                   float centreX, float centreY, float firstLine, int32_t layer);
    void SetLines(const std::vector<std::u16string>& strings);
    // The background is a son built by the caller; it is fitted to the text now and after each
    // SetLines.
    void SetHabillage(TMobile* background, float margin);
    void UpdateHabillage();
    void Draw(IIGeometryCache* cache) override;
    // The nearest ancestor that can clip what is written to it; nil when none.
    IIXalTriangleExportFilterWithOutput* FindTriangleExportFilter() const;
    void UseTriangleExportFilter(IIXalTriangleExportFilterWithOutput* filter) { FFilter = filter; }

    // ---- the interfaces, mapped onto the box ----
    void SetXalPosition(const TD3DVector& p) override;
    TD3DVector GetXalPosition() override;
    // The box's width and height; the lines keep the width they were broken at.
    void SetScale(const TD3DVector& scale) override;
    TD3DVector GetScale() override;
    using TMobileSon::GetScale;
    void SetXalColor(uint32_t argb) override { FColour1 = argb; }
    uint32_t GetXalColor() override { return FColour1; }
    void SetXalSecondColor(uint32_t argb) override { FColour2 = argb; }
    uint32_t GetXalSecondColor() override { return FColour2; }
    float GetCursor() override { return FCursor + FCursorFraction; }
    void SetCursor(float value) override;
    float GetCursorLength() override { return 1000000.0f; }

    TTextBox* GetTextBox() const { return FBox; }
    TMobile* GetHabillage() const;

    bool Pure2D = false;
    bool NoZClipping = false;  // kept for the data; the drawing does not read it
    float ZBias = 0;

private:
    float FCursor = 0, FCursorFraction = 0;
    uint32_t FColour1 = 0xFFFFFFFFu, FColour2 = 0;
    TTextBox* FBox = nullptr;                         // owned
    TVirtualDrawer_IIXalDrawable* FDrawer = nullptr;  // owned
    float FCentreX = 0, FCentreY = 0;
    TLetterRenderer* FRenderer = nullptr;  // not owned: the description's
    float FMargin = 0;
    TMobile* FHabillage = nullptr;  // a son; only compared until found among the sons
    IIXalTriangleExportFilterWithOutput* FFilter = nullptr;
};

class TGraphicCaracTextBox : public TGraphicCaracAutoBuild {
    XAL_CLASS(TGraphicCaracTextBox, TGraphicCaracAutoBuild)
public:
    void XalLoaded() override;
    void ReleaseResources() override;
    void EnumerateRessources(TNewList* list) override;
    TMobile* CreateMobile(TMobile* father) override;

    // The renderer of the variant (the base makes the plain one).
    virtual TXalClassRef RendererClass() const;
    void PrepareTextOnce() {
        if (!FTextPrepared) PrepareText();
    }
    void PrepareText();
    // Components out of 0–255 are reported and become 255; all four 0 make opaque white, and
    // the second colour copies the first when all of its are 0.
    void CheckColours();
    const std::vector<std::u16string>& GetPreparedStrings() const { return FStrings; }
    uint32_t GetColour1() const { return FColour1; }
    uint32_t GetColour2() const { return FColour2; }
    TLetterRenderer* GetRenderer() const { return FRenderer; }

    TNewFont* Font = nullptr;                                  // a named font
    TTextFormatProperties* TextFormatProperties = nullptr;     // named or owned
    float TranslateX = 0, TranslateY = 0, SizeX = 0, SizeY = 0, PropCentreX = 0, PropCentreY = 0;
    int32_t R = 0, G = 0, B = 0, A = 0, R2 = 0, G2 = 0, B2 = 0, A2 = 0;
    std::string Caption;
    TNewStringList* CaptionList = nullptr;  // owned
    TNewList* ParameterList = nullptr;      // owned with its anonymous items
    float FirstLineDisplayed = 0;
    bool Pure2D = false, NoZClipping = false;
    float ZBias = 0;
    TXalGraphicScene_3D* Scene3D = nullptr;
    int32_t CalqueLevel = 0;
    float MargeHabillage = 0;
    TGraphicCaracAutoBuild* Habillage = nullptr;  // owned
    bool UseTriangleExportFilter = false;
    bool NoTraduction = false;

private:
    bool FTextPrepared = false;
    TLetterRenderer* FRenderer = nullptr;  // owned
    std::vector<std::u16string> FStrings;
    uint32_t FColour1 = 0xFFFFFFFFu, FColour2 = 0xFFFFFFFFu;
};

class TGraphicCaracTextBox_Blend : public TGraphicCaracTextBox {
    XAL_CLASS(TGraphicCaracTextBox_Blend, TGraphicCaracTextBox)
public:
    TXalClassRef RendererClass() const override;
};
class TGraphicCaracTextBox_AlphaDetail : public TGraphicCaracTextBox {
    XAL_CLASS(TGraphicCaracTextBox_AlphaDetail, TGraphicCaracTextBox)
public:
    TXalClassRef RendererClass() const override;
};
class TGraphicCaracTextBox_Ombre : public TGraphicCaracTextBox {
    XAL_CLASS(TGraphicCaracTextBox_Ombre, TGraphicCaracTextBox)
public:
    TXalClassRef RendererClass() const override;
};
class TGraphicCaracTextBox_Alpha : public TGraphicCaracTextBox {
    XAL_CLASS(TGraphicCaracTextBox_Alpha, TGraphicCaracTextBox)
public:
    TXalClassRef RendererClass() const override;
};

// The lines a text effect writes into the first text box at or below its support (UTF-8, one
// source string each), shown from the next frame on; false when there is none.
bool SetTextBoxLines(TMobile* support, const std::vector<std::string>& lines);
