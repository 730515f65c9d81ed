/*
 * Breaks strings into lines that fit a box, places the letters of each line and draws the visible
 * lines through a letter renderer. SetLines and SetWidth run Rebuild, which calls BuildLine to
 * choose a line's characters and then LayoutLetters to give them positions; drawing and measuring
 * read those stored positions. FLines is a pool of which the first FUsed entries are current. A
 * backslash starts an escape: "n" ends the line, "&" switches colour, "|" places the cursor and a
 * second backslash shows one. Both line methods have to read these alike.
 */
#include "ui/text/TextBox.h"

#include <algorithm>
#include <cmath>

#include "foundation/text/WideStringList.h"
#include "platform/Dialog.h"
#include "ui/text/LetterContainer.h"
#include "ui/text/LetterRenderer.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TTextFormatProperties)
XAL_IMPLEMENT_CLASS(TTextLine)
XAL_IMPLEMENT_CLASS(TTextBox)

void TTextFormatProperties::BindProperties(TPropertyBinder<TTextFormatProperties>& b) {
    using C = TTextFormatProperties;
    b.prop("IsLeftAligned", &C::IsLeftAligned).def(false);
    b.prop("IsCenter", &C::IsCenter).def(false);
    b.prop("IsVerticalCenter", &C::IsVerticalCenter).def(false);
    b.prop("IsJustified", &C::IsJustified).def(false);
    b.prop("CutoffAtSpacesOnly", &C::CutoffAtSpacesOnly).def(false);
    b.prop("MinimalLetterSpacing", &C::MinimalLetterSpacing).def(0.0f);
    b.prop("JustificationDisableWhenSpaceStretchedBy", &C::JustificationDisableWhenSpaceStretchedBy).def(0.0f);
}

namespace {
// Halves go to the even neighbour, as the original's rounding does.
float RoundPixel(float x) { return float(std::nearbyint(x)); }
constexpr char16_t kEscape = u'\\';
}  // namespace

void TTextFormatProperties::XalLoaded() {
    TSuperXalObject::XalLoaded();
    // This warns but changes nothing: in a line that is not justified, LayoutLetters tests
    // IsCenter first, so the text is centred.
    if (IsCenter && IsLeftAligned)
        platform::ShowMessage("Erreur dans l'object [" + GetQDLName(this) + "] de type [" + ClassName() + "].\r\n" +
                              "On ne peut definir a la fois IsCenter et IsLeftAligned a true.");
}

const TTextFormatProperties& TTextFormatProperties::Defaults() {
    // Made once and never changed nor freed: every box without a format of its own reads it.
    static const TTextFormatProperties* const defaults = XalNew<TTextFormatProperties>();
    return *defaults;
}

// ---------------------------------------------------------------------------------------------
// Lines

size_t TTextLine::BuildLine(const std::u16string& text, size_t start, const TLetterContainer& container) {
    // Sums letter widths from start and returns the index where the next line begins. The minimal
    // spacing is counted after the last letter too, so UsedWidth includes it.
    const TTextFormatProperties& f = TextFormatProperties ? *TextFormatProperties : TTextFormatProperties::Defaults();
    const size_t n = text.size();
    float width = 0;
    bool escape = false;
    bool placed = false;  // a letter already stands on the line
    bool haveBreak = false;
    size_t breakAt = 0;
    float breakWidth = 0;
    BreakBlanks = 0;
    size_t end = n;
    // A negative width means not decided yet. It stays so when the text runs out before the line
    // is full, and the full sum is taken after the loop.
    UsedWidth = -1;
    for (size_t i = start; i < n; ++i) {
        char16_t ch = text[i];
        // A line feed is dropped and a carriage return becomes a blank, so neither breaks the
        // line; the escaped "n" does.
        if (ch == 10) continue;
        if (ch == 13) ch = u' ';
        size_t letterStart = i;
        if (escape) {
            escape = false;
            if (ch == u'n') {
                // The escape belongs to the line it ends, so the next one starts after the "n".
                end = i + 1;
                UsedWidth = width;
                break;
            }
            // Other escapes take no width here; LayoutLetters gives them their effect.
            if (ch != kEscape) continue;
            letterStart = i - 1;  // a line never starts between the two backslashes
        } else if (ch == kEscape) {
            escape = true;
            continue;
        }
        const TNewLetter* letter = container.GetLetter(ch);
        if (!letter) continue;  // neither the letter nor the fallback: nothing to show
        const float w = f.MinimalLetterSpacing + letter->FWidth;
        // A line exactly as wide as the box already breaks: in 100 pixels, a letter of 10 after 90
        // goes to the next line.
        if (width + w >= WidthInPixels) {
            if (haveBreak) {
                // Goes back to the last blank. With letters and blanks of 10 and a width of 75,
                // "ab cd ef" overflows at "f": the line keeps "ab cd " with UsedWidth 50, and the
                // next starts at "e". The blank at the break is uncounted, leaving 1 to stretch.
                end = breakAt;
                UsedWidth = breakWidth;
                --BreakBlanks;
            } else if (!placed) {
                // Wider than the whole line: alone on one, or breaking would never move on.
                end = i + 1;
                UsedWidth = width + w;
            } else {
                end = letterStart;
                UsedWidth = width;
            }
            break;
        }
        // Without CutoffAtSpacesOnly a line may break between any two letters, and BreakBlanks
        // stays 0, which makes LayoutLetters stretch letter gaps instead of blanks.
        if (ch == u' ' && f.CutoffAtSpacesOnly) {
            ++BreakBlanks;
            haveBreak = true;
            breakAt = i + 1;
            breakWidth = width;
        }
        width += w;
        placed = true;
    }
    if (UsedWidth < 0) UsedWidth = width;
    Text.clear();
    Text.reserve(end - start);
    // Escapes are copied along with the letters, so Text can be longer than what is shown.
    for (size_t i = start; i < end; ++i) {
        const char16_t ch = text[i];
        if (ch == 10) continue;
        Text.push_back(ch == 13 ? u' ' : ch);
    }
    return end;
}

void TTextLine::LayoutLetters(const TLetterContainer& container) {
    const TTextFormatProperties& f = TextFormatProperties ? *TextFormatProperties : TTextFormatProperties::Defaults();
    Letters.clear();
    // Zero or negative when a single letter wider than the box stands alone on the line.
    const float room = WidthInPixels - UsedWidth;
    float pen = 0, letterStretch = 0, blankStretch = 0;
    // With neither IsCenter nor IsLeftAligned the line is flush right. In a box of 200 with 150
    // used, the pen starts at 25 when centred, at 50 when flush right and at 0 when left aligned.
    if (!f.IsJustified) {
        if (f.IsCenter)
            pen = RoundPixel(room / 2);
        else if (!f.IsLeftAligned)
            pen = room;
    } else if (Text.size() >= 2) {
        if (BreakBlanks > 0) {
            // A room of 24 over 3 blanks adds 8 to each. Above the limit the stretch is dropped
            // and the line starts at the left unstretched, which spares a short last line from
            // wide gaps.
            blankStretch = room / float(BreakBlanks);
            if (blankStretch > f.JustificationDisableWhenSpaceStretchedBy) blankStretch = 0;
        } else {
            // Ten characters have nine gaps, so a room of 18 adds 2 to each. The limit is scaled
            // by the minimal spacing plus 1; a limit of 0 turns any positive stretch off.
            letterStretch = room / float(Text.size() - 1);
            if (!((f.MinimalLetterSpacing + 1) * f.JustificationDisableWhenSpaceStretchedBy >= letterStretch))
                letterStretch = 0;
        }
    }
    Letters.reserve(Text.size());
    // The colour switch starts afresh on every line, so a second colour does not carry over a line
    // break.
    bool escape = false, second = false;
    for (const char16_t ch : Text) {
        if (escape) {
            escape = false;
            if (ch == u'&') {
                second = !second;
                continue;
            }
            if (ch == u'|') {
                // The cursor leaves the pen where it is, so the text does not shift as it moves,
                // and it is drawn one layer above the letters.
                if (TNewLetter* cursor = container.GetCursorLetter())
                    Letters.push_back({pen + container.CursorTranslateX, container.CursorTranslateY, cursor, second, 1});
                continue;
            }
            if (ch != kEscape) continue;
        } else if (ch == kEscape) {
            escape = true;
            continue;
        }
        TNewLetter* letter = container.GetLetter(ch);
        if (!letter) continue;
        Letters.push_back({pen, 0, letter, second, 0});
        pen += letter->FWidth + f.MinimalLetterSpacing + letterStretch;
        // The blank's own width is already added; this is its share of the justification.
        if (ch == u' ') pen += blankStretch;
    }
}

void TTextLine::Draw2D(TLetterRenderer& renderer, const TD3DVector& origin, uint32_t colour1, uint32_t colour2,
                       int32_t layer) const {
    for (const TLetterInLine& l : Letters)
        renderer.DrawLetter2D({origin.x + l.X, origin.y + l.Y, origin.z}, *l.Letter, l.SecondColour ? colour2 : colour1,
                              layer + l.LayerOffset);
}

void TTextLine::Draw3D(TLetterRenderer& renderer, const TD3DVector& origin, const TD3DMatrix& world, uint32_t colour1,
                       uint32_t colour2, int32_t layer) const {
    for (const TLetterInLine& l : Letters)
        renderer.DrawLetter3D({origin.x + l.X, origin.y + l.Y, origin.z}, world, *l.Letter,
                              l.SecondColour ? colour2 : colour1, layer + l.LayerOffset);
}

// Widens the caller's limits instead of setting them, so several lines can be gathered into one
// box. The caller has to start with inverted limits; false means the line has no letters.
bool TTextLine::GetBounds(const TD3DVector& origin, float& minX, float& minY, float& maxX, float& maxY) const {
    bool any = false;
    for (const TLetterInLine& l : Letters) {
        const float x = origin.x + l.X, y = origin.y + l.Y + l.Letter->FOffsetY;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x + l.Letter->FWidth);
        maxY = std::max(maxY, y + l.Letter->FHeight);
        any = true;
    }
    return any;
}

// ---------------------------------------------------------------------------------------------
// Boxes

void TTextBox::ReleaseResources() {
    ClearLines();
    TSuperXalObject::ReleaseResources();
}

void TTextBox::ClearLines() {
    for (TTextLine* l : FLines) XalFree(l);
    FLines.clear();
    // Without this reset FUsed would count lines that have just been freed.
    FUsed = 0;
}

TLetterContainer* TTextBox::GetContainer() const { return FRenderer ? FRenderer->LetterContainer : nullptr; }

const TTextFormatProperties& TTextBox::GetFormat() const {
    return FFormat ? *FFormat : TTextFormatProperties::Defaults();
}

// Stores the values without breaking the text again: a new width reaches the lines at the next
// Rebuild, while height, first line and layer are read when drawing.
void TTextBox::Configure(TLetterRenderer* renderer, TTextFormatProperties* format, float width, float height,
                         float firstLine, int32_t layer) {
    FRenderer = renderer;
    FFormat = format;
    FWidth = width;
    FHeight = height;
    FFirstLine = firstLine;
    Layer = layer;
}

void TTextBox::SetLines(const std::vector<std::u16string>& strings) {
    // The strings are kept so that SetWidth can break them again.
    FStrings = strings;
    Rebuild();
}

void TTextBox::SetLines(const TWideStrings& strings) {
    FStrings.clear();
    for (int i = 0; i < strings.GetCount(); ++i) FStrings.push_back(strings.Get(i));
    Rebuild();
}

void TTextBox::SetWidth(float width) {
    FWidth = width;
    Rebuild();
}

void TTextBox::Rebuild() {
    // Returns all lines to the pool without freeing them. Entries from FUsed on still hold old
    // text and must not be read.
    FUsed = 0;
    for (const std::u16string& s : FStrings) BreakIntoLines(s);
}

void TTextBox::BreakIntoLines(const std::u16string& text) {
    const TLetterContainer* container = GetContainer();
    // Without a renderer and its font there are no widths to measure, so the box stays without
    // lines until a later Rebuild.
    if (!container) return;
    size_t at = 0;
    // An empty string makes no line at all; an empty row takes a blank or an escaped "n".
    while (at < text.size()) {
        if (FUsed == FLines.size()) FLines.push_back(XalNew<TTextLine>());
        TTextLine* line = FLines[FUsed++];
        line->WidthInPixels = FWidth;
        line->TextFormatProperties = FFormat;
        const size_t next = line->BuildLine(text, at, *container);
        line->LayoutLetters(*container);
        // BuildLine always moves on; the guard keeps a future change from hanging the game.
        at = next > at ? next : at + 1;
    }
}

bool TTextBox::VisibleRange(bool centre, bool rounded, int& first, int& last, float& shift) const {
    const TLetterContainer* container = GetContainer();
    if (!container || FUsed == 0) return false;
    const float lh = container->GetLineHeight();
    const int count = int(FUsed);
    first = std::max(0, TruncInt(FFirstLine));
    shift = lh * FFirstLine;
    if (centre) {
        // At least one line is centred, even in a box lower than a line.
        int visible = TruncInt(FHeight / lh);
        if (count < visible)
            visible = count;
        else if (visible == 0)
            visible = 1;
        // Half the free height is taken off the shift. Two lines of 20 in a box of 100 leave 60,
        // so s is -15, shift -30 and the first line starts at 30. Rounding the half and doubling
        // it keeps the shift even.
        const float s = (lh * FFirstLine - (FHeight - lh * float(visible)) * 0.5f) / 2;
        shift = 2 * (rounded ? RoundPixel(s) : s);
    }
    // last is one past the final line. A line cut by the lower edge still counts, one starting at
    // or below it does not; scrolling past the end gives false.
    last = first;
    while (last < count && lh * float(last) - shift < FHeight) ++last;
    return last > first;
}

void TTextBox::Draw2D(const TD3DVector& position) {
    int first, last;
    float shift;
    if (!FRenderer || !VisibleRange(GetFormat().IsVerticalCenter, true, first, last, shift)) return;
    const float lh = GetContainer()->GetLineHeight();
    for (int i = first; i < last; ++i) {
        // Rounding the origin once per line keeps its letters on a common pixel row.
        const TD3DVector origin{RoundPixel(X + position.x), RoundPixel(Y + lh * float(i) - shift + position.y), 0};
        FLines[size_t(i)]->Draw2D(*FRenderer, origin, Colour1, Colour2, Layer);
    }
}

void TTextBox::Draw3D(const TD3DVector& offset, const TD3DMatrix& world) {
    int first, last;
    float shift;
    if (!FRenderer || !VisibleRange(GetFormat().IsVerticalCenter, false, first, last, shift)) return;
    const float lh = GetContainer()->GetLineHeight();
    for (int i = first; i < last; ++i) {
        // Nothing is rounded in 3D, where the world matrix decides how units fall on pixels.
        const TD3DVector origin{X + offset.x, Y + lh * float(i) - shift + offset.y, Z + offset.z};
        FLines[size_t(i)]->Draw3D(*FRenderer, origin, world, Colour1, Colour2, Layer);
    }
}

bool TTextBox::GetBounds(TD3DVector& min, TD3DVector& size, float margin) const {
    int first, last;
    float shift;
    min = size = TD3DVector{};
    // Vertical centring is ignored here, so for a centred box the result is not where Draw2D puts
    // the text.
    if (!VisibleRange(false, true, first, last, shift)) return false;
    // Every line from the box position, as the original measures it (one line tall).
    const TD3DVector origin{RoundPixel(X), RoundPixel(Y), 0};
    // Inverted limits, so that the first letter replaces all four.
    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    bool any = false;
    for (int i = first; i < last; ++i) any |= FLines[size_t(i)]->GetBounds(origin, minX, minY, maxX, maxY);
    if (!any) return false;
    // The margin goes on both sides: letters from 10 to 50 with a margin of 4 give a minimum of 6
    // and a size of 48.
    min = {minX - margin, minY - margin, 0};
    size = {maxX - minX + 2 * margin, maxY - minY + 2 * margin, 0};
    return true;
}
