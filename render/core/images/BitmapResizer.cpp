/*
 * Resamples a whole picture onto another of a different size in two one-dimensional passes.
 * ResampleImage asks Contributions for a table per axis, which lists for a target sample the
 * source samples and normalised weights that make it, then runs the rows into a float buffer and
 * the columns of that buffer into target bytes. The filter index ties the parts together: it
 * selects the curve in FilterValue, the radius in kSupport, the name in kNames and the object's
 * slot in RenderCore().Resizers, so their orders must agree. The resizer objects carry that index
 * and hold no weights.
 */
#include "render/core/images/BitmapResizer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/containers/XalFastBitmap.h"
#include "platform/Bitmap.h"
#include "render/core/RenderCoreContext.h"

XAL_IMPLEMENT_CLASS(TXalBitmapResizer)
XAL_IMPLEMENT_CLASS(TXalBitmapResizer_Box)
XAL_IMPLEMENT_CLASS(TXalBitmapResizer_Triangle)
XAL_IMPLEMENT_CLASS(TXalBitmapResizer_Hermite)
XAL_IMPLEMENT_CLASS(TXalBitmapResizer_Bell)
XAL_IMPLEMENT_CLASS(TXalBitmapResizer_BSpline)
XAL_IMPLEMENT_CLASS(TXalBitmapResizer_Lanczos3)
XAL_IMPLEMENT_CLASS(TXalBitmapResizer_Mitchell)

namespace {

constexpr double kPi = 3.14159265358979323846;

double Sinc(double x) {
    // The limit at 0 is returned directly, since 0 / 0 would give NaN and spoil the whole weight
    // sum.
    if (x == 0) return 1;
    x *= kPi;
    return std::sin(x) / x;
}

double FilterValue(int index, double x) {
    x = std::fabs(x);
    switch (index) {
    // Both borders count, so a sample exactly half a unit away on either side gets weight 1; the
    // division by the sum in Contributions evens that out.
    case 0: return x <= 0.5 ? 1 : 0;
    case 1: return x < 1 ? 1 - x : 0;
    case 2: return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
    case 3:
        if (x < 0.5) return 0.75 - x * x;
        if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
        return 0;
    case 4:
        // At distance 0 this gives 2/3, and at 1 the next branch gives 1/6, so even at equal sizes
        // a pixel is mixed with its neighbours (1/6 + 2/3 + 1/6 = 1) and the picture softens.
        if (x < 1) return 0.5 * x * x * x - x * x + 2.0 / 3.0;
        if (x < 2) {
            const double t = 2 - x;
            return t * t * t / 6;
        }
        return 0;
    case 5: return x < 3 ? Sinc(x) * Sinc(x / 3) : 0;
    case 6: {
        constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
        if (x < 1) return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6;
        if (x < 2)
            return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C)) / 6;
        return 0;
    }
    default: return 0;
    }
}

constexpr const char* kNames[TXalBitmapResizer::kFilterCount] = {"Box", "Triangle", "Hermite", "Bell",
                                                                 "B-Spline", "Lanczos3", "Mitchell"};
// The distance beyond which FilterValue returns 0 for the same index. Contributions scans about
// this far, so a radius smaller than the curve would cut off its tails.
constexpr double kSupport[TXalBitmapResizer::kFilterCount] = {0.5, 1.0, 1.0, 1.5, 2.0, 3.0, 2.0};

// The source samples that make one target sample, their weights summing to 1 so that a flat
// picture stays flat (edges included: samples beyond the border are clamped to it).
struct TContributions {
    std::vector<int32_t> Start;   // per target sample: first entry in Index/Weight
    std::vector<int32_t> Index;
    std::vector<float> Weight;
};

// srcSize must be above 0: the scale divides by it and the clamps need srcSize - 1 to be at least
// 0. ResampleImage returns on empty pictures first.
TContributions Contributions(int32_t srcSize, int32_t dstSize, int filter) {
    TContributions c;
    c.Start.reserve(size_t(dstSize) + 1);
    const double scale = double(dstSize) / double(srcSize);
    const double support = kSupport[filter];
    // Shrinking widens the filter so every source sample counts.
    const double stretch = scale < 1 ? 1 / scale : 1;
    const double width = support * stretch;
    for (int32_t i = 0; i < dstSize; ++i) {
        c.Start.push_back(int32_t(c.Index.size()));
        // Pixel centres lie at half units, hence the two shifts. Shrinking 4 samples to 2 with the
        // box: target 0 has its centre at 0.5 / 0.5 - 0.5 = 0.5 and width 0.5 * 2 = 1, so -1 to 2
        // are scanned; samples 0 and 1, at distance 0.25, get weight 1 each, 0.5 after
        // normalising.
        const double centre = (i + 0.5) / scale - 0.5;
        const int32_t left = int32_t(std::floor(centre - width));
        const int32_t right = int32_t(std::ceil(centre + width));
        double sum = 0;
        const size_t first = c.Index.size();
        for (int32_t j = left; j <= right; ++j) {
            const double w = FilterValue(filter, (centre - j) / stretch);
            if (w == 0) continue;
            // Clamping may list one source sample several times; the passes simply add the
            // entries. Doubling a picture with the triangle puts target 0 at -0.25: sample -1
            // weighs 0.25 and sample 0 weighs 0.75, both stored as index 0.
            c.Index.push_back(std::clamp(j, 0, srcSize - 1));
            c.Weight.push_back(float(w));
            sum += w;
        }
        if (c.Index.size() == first || sum == 0) {
            // A narrow filter between samples: the nearest one.
            c.Index.resize(first);
            c.Weight.resize(first);
            c.Index.push_back(std::clamp(int32_t(std::lround(centre)), 0, srcSize - 1));
            c.Weight.push_back(1);
        } else {
            for (size_t k = first; k < c.Weight.size(); ++k) c.Weight[k] = float(c.Weight[k] / sum);
        }
    }
    // Closing entry: the samples of target i run from Start[i] up to Start[i + 1], which needs one
    // more start than there are targets.
    c.Start.push_back(int32_t(c.Index.size()));
    return c;
}

// Lanczos3 and Mitchell have negative lobes, so a sharp edge can push a sum below 0 or above 255;
// a plain cast would wrap it round to the wrong end.
uint8_t ToByte(float v) { return uint8_t(std::clamp(int(std::lround(v)), 0, 255)); }

}  // namespace

void TXalBitmapResizer::RegisterVarGlobal() {
    const int i = GetFilterIndex();
    if (i >= 0 && i < kFilterCount) RenderCore().Resizers[i] = this;
}

void TXalBitmapResizer::ReleaseResources() {
    const int i = GetFilterIndex();
    // The slot is cleared only while it still points here, so releasing another resizer of the
    // same filter leaves the registered one in place.
    if (i >= 0 && i < kFilterCount && RenderCore().Resizers[i] == this) RenderCore().Resizers[i] = nullptr;
    inherited::ReleaseResources();
}

const char* TXalBitmapResizer::FilterName() const {
    const int i = GetFilterIndex();
    return i >= 0 && i < kFilterCount ? kNames[i] : "";
}

double TXalBitmapResizer::SupportRadius() const {
    const int i = GetFilterIndex();
    return i >= 0 && i < kFilterCount ? kSupport[i] : 0;
}

void CreateResizers() {
    // The new pointers are not kept here: the slot filled by RegisterVarGlobal is how an object is
    // found again, and the null checks prevent duplicates on repeated calls.
    TRenderCoreContext& c = RenderCore();
    if (!c.Resizers[0]) XalNew<TXalBitmapResizer_Box>();
    if (!c.Resizers[1]) XalNew<TXalBitmapResizer_Triangle>();
    if (!c.Resizers[2]) XalNew<TXalBitmapResizer_Hermite>();
    if (!c.Resizers[3]) XalNew<TXalBitmapResizer_Bell>();
    if (!c.Resizers[4]) XalNew<TXalBitmapResizer_BSpline>();
    if (!c.Resizers[5]) XalNew<TXalBitmapResizer_Lanczos3>();
    if (!c.Resizers[6]) XalNew<TXalBitmapResizer_Mitchell>();
}

void ReleaseResizers() {
    // r is a reference, so the slot itself becomes null and a later BitmapResizer call makes the
    // object anew.
    for (TXalBitmapResizer*& r : RenderCore().Resizers) XalFreeAndNil(r);
}

TXalBitmapResizer* BitmapResizer(int filterIndex) {
    if (filterIndex < 0 || filterIndex >= TXalBitmapResizer::kFilterCount) return nullptr;
    CreateResizers();
    return RenderCore().Resizers[filterIndex];
}

void ResampleImage(const TBitmapImage& source, TBitmapImage& target, int filterIndex) {
    // An unknown index, such as -1 from the base class, falls back to the box.
    if (filterIndex < 0 || filterIndex >= TXalBitmapResizer::kFilterCount) filterIndex = 0;
    if (source.IsEmpty() || target.IsEmpty()) return;
    const bool direct = (source.BitsPerPixel() == 24 || source.BitsPerPixel() == 32) &&
                        source.BitsPerPixel() == target.BitsPerPixel();
    // Mixed depths such as 24 to 32 bits take this way too. The copies both have 24 bits, so the
    // inner call is direct and the recursion ends after one step.
    if (!direct) {
        TBitmapImage src24, dst24;
        src24.SetSize(source.Width(), source.Height(), 24);
        CopyBitmapPixels(source, src24);
        dst24.SetSize(target.Width(), target.Height(), 24);
        ResampleImage(src24, dst24, filterIndex);
        CopyBitmapPixels(dst24, target);
        return;
    }
    const int channels = source.BitsPerPixel() / 8;
    const int32_t sw = source.Width(), sh = source.Height(), tw = target.Width(), th = target.Height();
    // Horizontal pass into floats, then vertical pass into the target.
    const TContributions cx = Contributions(sw, tw, filterIndex);
    // The loops read the tables through plain pointers: in a debug build a vector's operator[]
    // per sample made large shrinks (a shadow picture captured at the screen's size) take seconds.
    std::vector<float> mid(size_t(tw) * size_t(sh) * size_t(channels));
    const int32_t* xStart = cx.Start.data();
    const int32_t* xIndex = cx.Index.data();
    const float* xWeight = cx.Weight.data();
    for (int32_t y = 0; y < sh; ++y) {
        const uint8_t* row = source.Scanline(y);
        // mid holds tw * channels floats per source row, without padding. The values stay
        // unrounded so that rounding happens once, in ToByte.
        float* out = mid.data() + size_t(y) * size_t(tw) * size_t(channels);
        for (int32_t x = 0; x < tw; ++x) {
            const int32_t first = xStart[x], last = xStart[x + 1];
            for (int ch = 0; ch < channels; ++ch) {
                float v = 0;
                for (int32_t k = first; k < last; ++k)
                    v += xWeight[k] * float(row[size_t(xIndex[k]) * size_t(channels) + size_t(ch)]);
                out[size_t(x) * size_t(channels) + size_t(ch)] = v;
            }
        }
    }
    // This table's indices name whole rows of mid. The source has been read completely by now,
    // before the first target byte is written.
    const TContributions cy = Contributions(sh, th, filterIndex);
    const size_t midRow = size_t(tw) * size_t(channels);
    const float* midData = mid.data();
    for (int32_t y = 0; y < th; ++y) {
        uint8_t* out = target.Scanline(y);
        const int32_t first = cy.Start[size_t(y)], last = cy.Start[size_t(y) + 1];
        const int32_t* yIndex = cy.Index.data();
        const float* yWeight = cy.Weight.data();
        for (size_t i = 0; i < midRow; ++i) {
            float v = 0;
            for (int32_t k = first; k < last; ++k) v += yWeight[k] * midData[size_t(yIndex[k]) * midRow + i];
            out[i] = ToByte(v);
        }
    }
}

void ResizeFastBitmap(TXalBitmapResizer* resizer, TXalFastBitmap& target, const TXalFastBitmap& source) {
    ResampleImage(source.Image(), target.Image(), resizer ? resizer->GetFilterIndex() : 0);
}

void ResizeBitmap(TXalBitmapResizer* resizer, TXalBitmap& target, const TXalBitmap& source) {
    ResampleImage(source.Image(), target.Image(), resizer ? resizer->GetFilterIndex() : 0);
}
