#pragma once
// Text laid out in bitmap fonts: strings broken into lines against a width in pixels, each line
// aligned or justified, with a few backslash escapes ("\n" line break, "\&" second colour,
// "\|" cursor, "\\" a backslash), and the visible lines drawn through a letter renderer.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TLetterContainer;
class TLetterRenderer;
class TNewLetter;
class TWideStrings;

class TTextFormatProperties : public TSuperXalObject {
    XAL_CLASS(TTextFormatProperties, TSuperXalObject)
public:
    // Centring and left alignment together: reported, centring wins.
    void XalLoaded() override;
    // What a box or line given none uses (all defaults: right-aligned); never changed.
    static const TTextFormatProperties& Defaults();

    bool IsLeftAligned = false;
    bool IsCenter = false;
    bool IsVerticalCenter = false;
    bool IsJustified = false;
    bool CutoffAtSpacesOnly = false;
    float MinimalLetterSpacing = 0;
    float JustificationDisableWhenSpaceStretchedBy = 0;
};

// A placed letter. Lines keep them by value, side by side, which serves the purpose a cell
// allocator would: no allocation per letter.
struct TLetterInLine {
    float X = 0, Y = 0;
    TNewLetter* Letter = nullptr;
    bool SecondColour = false;
    int32_t LayerOffset = 0;  // 1 for the cursor
};

class TTextLine : public TSuperXalObject {
    XAL_CLASS(TTextLine, TSuperXalObject)
public:
    // Scans `text` from the 0-based `start`; answers where the next line starts, always past
    // `start` while text remains (a letter wider than the line stands alone on one).
    size_t BuildLine(const std::u16string& text, size_t start, const TLetterContainer& container);
    void LayoutLetters(const TLetterContainer& container);
    void Draw2D(TLetterRenderer& renderer, const TD3DVector& origin, uint32_t colour1, uint32_t colour2,
                int32_t layer) const;
    void Draw3D(TLetterRenderer& renderer, const TD3DVector& origin, const TD3DMatrix& world, uint32_t colour1,
                uint32_t colour2, int32_t layer) const;
    // The rectangle of the letters from `origin`; false without a drawn letter.
    bool GetBounds(const TD3DVector& origin, float& minX, float& minY, float& maxX, float& maxY) const;

    float X = 0, Y = 0;
    float WidthInPixels = 2048.0f;
    std::vector<TLetterInLine> Letters;
    std::u16string Text;
    float UsedWidth = 0;
    const TTextFormatProperties* TextFormatProperties = nullptr;  // not owned
    int32_t BreakBlanks = 0;
};

class TTextBox : public TSuperXalObject {
    XAL_CLASS(TTextBox, TSuperXalObject)
public:
    void ReleaseResources() override;

    void CreateWithRenderer(TLetterRenderer* renderer) { FRenderer = renderer; }
    void Configure(TLetterRenderer* renderer, TTextFormatProperties* format, float width, float height,
                   float firstLine, int32_t layer);
    void SetLines(const std::vector<std::u16string>& strings);
    void SetLines(const TWideStrings& strings);
    void Rebuild();
    void SetWidth(float width);
    // No new breaking: the lines keep the width they were broken at.
    void SetSize(float width, float height) {
        FWidth = width;
        FHeight = height;
    }
    void GetSize(float& width, float& height) const {
        width = FWidth;
        height = FHeight;
    }
    void SetFirstLine(float first) { FFirstLine = first; }
    float GetFirstLine() const { return FFirstLine; }
    int GetLineCount() const { return int(FUsed); }
    const TTextLine* GetLine(int i) const { return i >= 0 && size_t(i) < FUsed ? FLines[size_t(i)] : nullptr; }
    void Draw2D(const TD3DVector& position);
    void Draw3D(const TD3DVector& offset, const TD3DMatrix& world);
    // The displayed letters' rectangle from the rounded box position, widened by the margin;
    // false when nothing is displayed.
    bool GetBounds(TD3DVector& min, TD3DVector& size, float margin) const;

    TLetterRenderer* GetRenderer() const { return FRenderer; }
    TLetterContainer* GetContainer() const;
    const TTextFormatProperties& GetFormat() const;

    float X = 0, Y = 0, Z = 0;
    uint32_t Colour1 = 0xFFFF0000u;
    uint32_t Colour2 = 0;
    int32_t Layer = 0;

private:
    void ClearLines();
    void BreakIntoLines(const std::u16string& text);
    // The lines to draw and the shift of the first one; false when there is none.
    bool VisibleRange(bool centre, bool rounded, int& first, int& last, float& shift) const;

    TLetterRenderer* FRenderer = nullptr;      // not owned
    TTextFormatProperties* FFormat = nullptr;  // not owned; nil: the shared default
    std::vector<std::u16string> FStrings;
    // Owned; the first FUsed are the lines, the others wait to be used again (boxes are
    // rebuilt whenever their text changes).
    std::vector<TTextLine*> FLines;
    size_t FUsed = 0;
    float FFirstLine = 0;
    float FWidth = 2048.0f, FHeight = 2048.0f;
};
