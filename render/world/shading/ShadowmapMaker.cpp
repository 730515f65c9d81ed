/*
 * Bakes static sunlight into a terrain image: Make returns a new image of the source tinted by sun
 * and ambient colours, and saves the light alone as a grey Targa. Cast shadows come from
 * TShadowMapComputer, which resamples the heights into a grid aligned with the light, sweeps its
 * rows away from the sun while carrying a horizon, then resamples the result to image size. The
 * slope term comes from normals of smoothed heights. The computer's three steps share FInternal,
 * which holds heights until Scan replaces them with light values, so their order is fixed.
 */
#include "render/world/shading/ShadowmapMaker.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "platform/FileSystem.h"
#include "qdl/loading/LoaderFiles.h"
#include "render/core/images/Colours.h"
#include "render/core/images/Targa.h"
#include "render/world/RenderWorldContext.h"
#include "world/grid/XalArraySingle.h"

XAL_IMPLEMENT_CLASS(TStaticShadowComputerCoordinateConverter)
XAL_MARK_INTERNAL(TStaticShadowComputerCoordinateConverter)
XAL_IMPLEMENT_CLASS(TStaticShadowComputerCoordinateConverterDirectionalLight)
XAL_MARK_INTERNAL(TStaticShadowComputerCoordinateConverterDirectionalLight)
XAL_IMPLEMENT_CLASS(TShadowMapComputer)
XAL_MARK_INTERNAL(TShadowMapComputer)
XAL_IMPLEMENT_CLASS(TShadowmapMaker)
XAL_MARK_INTERNAL(TShadowmapMaker)

namespace {

// Row vectors: p' = p · m, so a · b applies a first.
TD3DMatrix ShadingMatMul(const TD3DMatrix& a, const TD3DMatrix& b) {
    TD3DMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

TD3DVector ShadingTransform(const TD3DVector& p, const TD3DMatrix& m) {
    // Treats p as a point: row 3 of the matrix adds the translation, and there is no division by
    // w.
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

TD3DMatrix ShadingTranslation(float x, float y) {
    TD3DMatrix m = kIdentityMatrix;
    m.m[3][0] = x;
    m.m[3][1] = y;
    return m;
}

TD3DVector ShadingNormalizedXY(const TD3DVector& v) {
    // A vector with no horizontal part gives zero instead of a division by zero.
    const float l = std::sqrt(v.x * v.x + v.y * v.y);
    return l > 0 ? TD3DVector{v.x / l, v.y / l, 0} : TD3DVector{0, 0, 0};
}

}  // namespace

// ---- converters ----
void TStaticShadowComputerCoordinateConverter::LightToMap(const TD3DVector& p, const TXalArraySingle&,
                                                          TD3DVector& out) const {
    // The plain converter treats light space and map space as the same and ignores the heights, so
    // it passes z through unchanged.
    out = p;
}
void TStaticShadowComputerCoordinateConverter::MapToLight(const TD3DVector& p, TD3DVector& out) const { out = p; }
float TStaticShadowComputerCoordinateConverter::RowSpread(float) const { return 1.0f; }

TStaticShadowComputerCoordinateConverterDirectionalLight* TStaticShadowComputerCoordinateConverterDirectionalLight::Create(
    const TD3DVector& extent, const TD3DVector& spare, const TD3DVector& direction) {
    auto* c = XalNew<TStaticShadowComputerCoordinateConverterDirectionalLight>();
    c->FExtent = extent;
    c->FSpare = spare;
    TD3DVector d = direction;
    // A zero direction can't be normalised, and one infinite or NaN component makes the sum
    // non-finite; both cases fall back to the x axis.
    if (VecIsZero(d) || !std::isfinite(d.x + d.y + d.z)) d = kVecX;
    VecNormalize(d);
    // A vertical light has no horizontal direction: the rotation below would be singular and the
    // up vector zero. A slight tilt along x gives both a value.
    if (d.x == 0 && d.y == 0) {
        d.x = 0.01f;
        VecNormalize(d);
    }
    // The up vector is the vertical's part across the light, so that along a row of light
    // space a height compares with the horizon that the rows before it left. (The x axis's
    // part across the light serves only for a light in the x-z plane: for a sun along y it
    // lies flat, and for one from -x it points down.)
    TD3DVector up;
    // Removes from the vertical its part along the light. For d = (0.6, 0, -0.8) this gives (0.48,
    // 0, 0.36), normalised to (0.8, 0, 0.6), which is perpendicular to d.
    VecAddScaledTo(kVecZ, d, -d.z, up);
    VecNormalize(up);
    c->FDirection = d;
    c->FUp = up;

    // A rotation, not a skew, turns the light's horizontal direction onto the second axis, so
    // the shrunk square of the map always fits the unit square of light space.
    const TD3DVector h = ShadingNormalizedXY(d);
    // As a row-vector transform m sends the y axis onto h, so its inverse sends h onto the y axis.
    // Increasing rows of light space therefore lead away from the sun.
    TD3DMatrix m = kIdentityMatrix;
    m.m[0][0] = h.y;
    m.m[0][1] = -h.x;
    m.m[1][0] = h.x;
    m.m[1][1] = h.y;
    TD3DMatrix inv;
    MatrixInverse(m, inv);
    // Centre the unit square on the origin, turn the light's horizontal direction onto the
    // second axis, shrink so the turned square fits, and move back.
    TD3DMatrix f = ShadingMatMul(ShadingTranslation(-0.5f, -0.5f), inv);
    // The unit square's half-diagonal is 0.7071; scaled by 1/√2 it becomes 0.5 and fits at any
    // angle. For light along +x, map point (1, 0.5) has offset (0.5, 0), turns to (0, 0.5),
    // shrinks to (0, 0.354) and lands at (0.5, 0.854).
    f = ShadingMatMul(f, MatrixScaling(0.70710677f, 0.70710677f, 1));
    f = ShadingMatMul(f, ShadingTranslation(0.5f, 0.5f));
    c->FMapToLight = f;
    MatrixInverse(f, c->FLightToMap);
    return c;
}

void TStaticShadowComputerCoordinateConverterDirectionalLight::LightToMap(const TD3DVector& p,
                                                                          const TXalArraySingle& heights,
                                                                          TD3DVector& out) const {
    // The light square is larger than the map once brought back, so its corners give q outside 0
    // to 1; the height read is clamped for them.
    const TD3DVector q = ShadingTransform(p, FLightToMap);
    const float h = heights.GetInterpolatedClamped(float(heights.GetWidth() - 1) * q.x,
                                                   float(heights.GetHeight() - 1) * q.y);
    out.x = q.x;
    out.y = q.y;
    // Measures the world point along FUp. FUp is perpendicular to the light, so moving along a ray
    // does not change the value, and Scan can compare heights from different rows directly.
    out.z = VecDot(FUp, Vec3Set(q.x * FExtent.x, q.y * FExtent.y, h));
}

void TStaticShadowComputerCoordinateConverterDirectionalLight::MapToLight(const TD3DVector& p, TD3DVector& out) const {
    out = ShadingTransform(p, FMapToLight);
}

// Scan divides this world length by the number of row steps to get the length of one step.
float TStaticShadowComputerCoordinateConverterDirectionalLight::RowSpread(float) const { return FExtent.x; }

// ---- computer ----
TShadowMapComputer* TShadowMapComputer::Create(TXalArraySingle* heights, int32_t width, int32_t height) {
    auto* c = XalNew<TShadowMapComputer>();
    // The height field is borrowed and must last until Compute is done; only FInternal is freed
    // with the computer. Sizes are at least 2 because grid positions are divided by size minus 1.
    c->FHeights = heights;
    c->FInternal = XalNew<TXalArraySingle>();
    c->FInternal->CreateSized(std::max(width, 2), 0, std::max(height, 2));
    return c;
}

void TShadowMapComputer::ReleaseResources() {
    XalFreeAndNil(FInternal);
    TSuperXalObject::ReleaseResources();
}

TXalArraySingle* TShadowMapComputer::Compute(const TStaticShadowComputerCoordinateConverter& converter,
                                             int32_t outputWidth, int32_t outputHeight, float spreadAngleDeg) {
    // The returned array belongs to the caller. The minimum of 2 guards the same kind of division
    // in BuildOutput.
    FOutputWidth = std::max(outputWidth, 2);
    FOutputHeight = std::max(outputHeight, 2);
    FAngle = spreadAngleDeg;
    BuildInternalMap(converter);
    Scan(converter);
    return BuildOutput(converter);
}

void TShadowMapComputer::BuildInternalMap(const TStaticShadowComputerCoordinateConverter& converter) {
    SendDebugMessage("->ShadowComputer : building internal map");
    const int32_t w = FInternal->GetWidth(), h = FInternal->GetHeight();
    // A temporary empty array stands in for missing heights, because the converter takes a
    // reference.
    auto* empty = FHeights ? nullptr : XalNew<TXalArraySingle>();
    const TXalArraySingle& heights = FHeights ? *FHeights : *empty;
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            TD3DVector out;
            converter.LightToMap(Vec3Set(float(j) / float(w - 1), float(i) / float(h - 1), 0), heights, out);
            FInternal->SetItem(j, i, out.z);
        }
    XalFree(empty);
}

void TShadowMapComputer::Scan(const TStaticShadowComputerCoordinateConverter& converter) {
    SendDebugMessage("->ShadowComputer : performing shadow scan");
    const int32_t w = FInternal->GetWidth(), h = FInternal->GetHeight();
    std::vector<float> lo(static_cast<size_t>(w)), hi(static_cast<size_t>(w)), copy(static_cast<size_t>(w));
    for (int32_t j = 0; j < w; ++j) {
        // Nothing precedes the first row, so it is fully lit and its heights start both envelopes.
        // They must be read before the light value overwrites them.
        lo[size_t(j)] = hi[size_t(j)] = FInternal->GetItem(j, 0);
        FInternal->SetItem(j, 0, 1.0f);
    }
    constexpr float a = 0.4f;
    // Each envelope is blurred across the columns from its previous row, so a ridge's
    // shadow softens sideways as well as along the light.
    auto smooth = [&](std::vector<float>& e) {
        if (w < 2) return;
        copy = e;
        // The weights sum to 1 everywhere, 0.6 + 0.4 at the ends and 0.2 + 0.4 + 0.4 inside, so a
        // flat envelope keeps its level. A lone 10 among zeros becomes 4, 2, 4. The copy is needed
        // because each result reads its neighbours' old values.
        e[0] = (1 - a) * copy[0] + a * copy[1];
        e[size_t(w - 1)] = (1 - a) * copy[size_t(w - 1)] + a * copy[size_t(w - 2)];
        for (int32_t k = 1; k + 1 < w; ++k)
            e[size_t(k)] = (1 - 2 * a) * copy[size_t(k)] + a * copy[size_t(k - 1)] + a * copy[size_t(k + 1)];
    };
    for (int32_t i = 1; i < h; ++i) {
        // Half the angle's opening goes to each envelope. At 10 degrees, RowSpread 1000 and h =
        // 101, a step is 10 units long and spread is about 0.88, so the gap widens by about 1.76
        // per row.
        const float spread = std::tan(FAngle * XAL_DEG_TO_RAD) * 0.5f *
                             converter.RowSpread(float(i) / float(h - 1)) / float(h - 1);
        smooth(hi);
        smooth(lo);
        for (int32_t j = 0; j < w; ++j) {
            float& top = hi[size_t(j)];
            float& bottom = lo[size_t(j)];
            top += spread;
            bottom -= spread;
            const float v = FInternal->GetItem(j, i);
            float light = 0;
            // Below bottom the point is in full shadow and the envelopes stay. Between them it is
            // partly lit and raises bottom: with bottom 8, top 12 and v = 9 the light is 0.25 and
            // bottom becomes 9. At or above top it is fully lit and becomes the new horizon for
            // both. The division is reached only with top above bottom, so it can't be by zero.
            if (v >= bottom) {
                if (v >= top) {
                    top = v;
                    light = 1;
                } else {
                    light = (v - bottom) / (top - bottom);
                }
                bottom = v;
            }
            FInternal->SetItem(j, i, light);
        }
    }
}

TXalArraySingle* TShadowMapComputer::BuildOutput(const TStaticShadowComputerCoordinateConverter& converter) {
    SendDebugMessage("->ShadowComputer : building output shadowmap");
    if (FOutputWidth < 2) FOutputWidth = FInternal->GetWidth();
    if (FOutputHeight < 2) FOutputHeight = FInternal->GetHeight();
    auto* out = XalNew<TXalArraySingle>();
    out->CreateSized(FOutputWidth, 0, FOutputHeight);
    const int32_t w = FInternal->GetWidth(), h = FInternal->GetHeight();
    for (int32_t i = 0; i < FOutputHeight; ++i)
        for (int32_t j = 0; j < FOutputWidth; ++j) {
            TD3DVector q;
            converter.MapToLight(Vec3Set(float(j) / float(FOutputWidth - 1), float(i) / float(FOutputHeight - 1), 0), q);
            // GetItem brings a point outside the light's square back to its edge; a frame
            // made of damaged numbers reads the corner rather than convert them to indices.
            const float x = std::isfinite(q.x) ? std::clamp(q.x, -1.0f, 2.0f) : 0.0f;
            const float y = std::isfinite(q.y) ? std::clamp(q.y, -1.0f, 2.0f) : 0.0f;
            // Takes the nearest cell without blending: at w = 512, x = 0.5 gives 255.5, which
            // rounds to 256 in the default rounding mode.
            const float v = FInternal->GetItem(int32_t(std::nearbyint(x * float(w - 1))),
                                               int32_t(std::nearbyint(y * float(h - 1))));
            out->SetItem(j, i, std::isfinite(v) ? v : 0.0f);
        }
    return out;
}

// ---- maker ----
TShadowmapMaker* TShadowmapMaker::GetInstance() {
    // Created on first use and kept in the render world context, so callers share one maker and
    // its settings.
    TRenderWorldContext& c = RenderWorldContext();
    if (!c.ShadowmapMaker) c.ShadowmapMaker = XalNew<TShadowmapMaker>();
    return c.ShadowmapMaker;
}

void TShadowmapMaker::ReleaseResources() {
    TRenderWorldContext& c = RenderWorldContext();
    // Empties the shared slot only if it holds this object, so GetInstance can't return a released
    // maker and another registered one is left alone.
    if (c.ShadowmapMaker == this) c.ShadowmapMaker = nullptr;
    TSuperXalObject::ReleaseResources();
}

std::string TShadowmapMaker::ShadingMapPathOf(const std::string& name) {
    // Accepts either slash and keeps it: "maps\a\ground.tga" gives
    // "maps\a\zzgen\TerrainShadingMap.tga". A bare name gives a path starting at zzgen.
    const size_t sep = name.find_last_of("\\/");
    const std::string folder = sep == std::string::npos ? std::string() : name.substr(0, sep + 1);
    return folder + "zzgen\\TerrainShadingMap.tga";
}

TXalArraySingle* TShadowmapMaker::CreateSmoothingKernel() {
    auto* k = XalNew<TXalArraySingle>();
    k->CreateSized(5, 0, 5);
    // Weights fall with squared distance from the centre: 1 there, about 0.78 beside it and 0.135
    // at the corners, before normalising. The caller frees the kernel.
    for (int32_t i = 0; i < 5; ++i)
        for (int32_t j = 0; j < 5; ++j) k->SetItem(i, j, std::exp(-float((i - 2) * (i - 2) + (j - 2) * (j - 2)) / 4.0f));
    k->Normalize();
    return k;
}

TXalArraySingle* TShadowmapMaker::SmoothHeights(const TXalArraySingle& heights) {
    TXalArraySingle* kernel = CreateSmoothingKernel();
    TXalArraySingle* filtered = heights.Convolve(*kernel);
    // The kernel's part outside the field is left out of the sum; dividing by the part inside
    // keeps the border at its height instead of sinking it into a rim that the slope term
    // would shade.
    auto* ones = XalNew<TXalArraySingle>();
    ones->CreateSized(heights.GetWidth(), 1.0f, heights.GetHeight());
    // If 0.65 of the kernel's weight lies inside the field, a flat height of 100 sums to 65, and
    // 65 / 0.65 restores 100.
    for (int32_t x = 0; x < heights.GetWidth(); ++x)
        for (int32_t y = 0; y < heights.GetHeight(); ++y)
            if (const float w = ones->ConvolveAt(*kernel, x, y); w > 0) filtered->SetItem(x, y, filtered->GetItem(x, y) / w);
    XalFree(ones);
    XalFree(kernel);
    return filtered;
}

TD3DVector TShadowmapMaker::CellNormal(const TXalArraySingle& f, int32_t a, int32_t b) const {
    const float wf = float(f.GetWidth()), hf = float(f.GetHeight());
    // The edges run from sample (a, b) to its next neighbours in x and y, with the cell size in
    // world units, so the slope has true proportions. A flat cell gives a normal along the z axis.
    const TD3DVector u{Extent.x / wf, 0, f.GetItem(a + 1, b) - f.GetItem(a, b)};
    const TD3DVector v{0, Extent.y / hf, f.GetItem(a, b + 1) - f.GetItem(a, b)};
    TD3DVector n;
    VecCross(u, v, n);
    VecNormalizeSafe(n);
    return n;
}

TD3DVector TShadowmapMaker::NormalAt(const TXalArraySingle& f, float x, float y) const {
    const int32_t cx = int32_t(std::floor(x)), cy = int32_t(std::floor(y));
    // Blending needs cells cx + 1 and cy + 1, which read samples up to cx + 2 and cy + 2. In a
    // field 10 wide, cx up to 7 can blend; beyond that the single cell's normal is used.
    if (cx + 1 < f.GetWidth() - 1 && cy + 1 < f.GetHeight() - 1) {
        const float fx = x - float(cx), fy = y - float(cy);
        TD3DVector n{};
        // Bilinear weights: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375 and 0.125. A blend of
        // differing unit vectors is shorter than 1, hence the normalising afterwards.
        VecAddScaled(n, CellNormal(f, cx, cy), (1 - fx) * (1 - fy));
        VecAddScaled(n, CellNormal(f, cx + 1, cy), fx * (1 - fy));
        VecAddScaled(n, CellNormal(f, cx, cy + 1), (1 - fx) * fy);
        VecAddScaled(n, CellNormal(f, cx + 1, cy + 1), fx * fy);
        VecNormalizeSafe(n);
        return n;
    }
    return CellNormal(f, cx, cy);
}

void TShadowmapMaker::SaveShadingMap(TTarga& map, const std::string& name) const {
    int32_t width = 512;
    if (TOptionGraphic_General* g = CurrentGraphicConfig(); g && g->OptionGraphic_Divers)
        width = g->OptionGraphic_Divers->TerrainGenShadowResolution;
    const std::string path = ShadingMapPathOf(name);
    SendDebugMessage("->shading done; Resizing shadowmap from " + std::to_string(map.Width()) + " to " +
                     std::to_string(width) + " and saving to " + path);
    // Resizes the caller's map itself, which Make only frees afterwards. A configured width of 0
    // or less keeps the current size.
    if (width > 0 && width != map.Width()) map.ResizeToWidth(width);
    TargaFillAlphaOpaque(map);
    try {
        const std::string full = LoaderGeneratedFullPath(path);
        const std::filesystem::path folder = std::filesystem::path(full).parent_path();
        if (!folder.empty()) platform::CreateFolders(folder.string());
        map.SaveToFile(full);
        platform::ClearFolderCache();
    } catch (const std::exception& e) {
        // Only the real-time shadows read it; they go without rather than stop the map.
        SendDebugMessage("Carte d'ombrage non ecrite : " + path + " (" + e.what() + ")");
    }
}

TTarga* TShadowmapMaker::Make(const TTarga& image, const std::string& name) {
    const int32_t w = image.Width(), h = image.Height();
    // Both size checks come before any allocation, so these throws leave nothing to free. Two
    // samples per axis are the least that give a slope, and the pixel mapping divides by w - 1 and
    // h - 1.
    if (!Heights || Heights->GetWidth() < 2 || Heights->GetHeight() < 2)
        throw EXalReadError("Ombrage du terrain " + name + " : pas de champ de hauteurs (au moins 2 x 2)");
    if (w < 2 || h < 2) throw EXalReadError("Ombrage du terrain " + name + " : image source vide ou trop petite");

    TD3DVector d = SunDirection;
    if (VecIsZero(d) || !std::isfinite(d.x + d.y + d.z)) d = kVecX;
    VecNormalize(d);
    // SunDirection is the way the light travels; its opposite points to the sun, so a surface
    // facing the sun gets a positive dot product.
    const TD3DVector light{-d.x, -d.y, -d.z};

    SendDebugMessage("->Filtering heightfield for shadows");
    TXalArraySingle* filtered = SmoothHeights(*Heights);

    TXalArraySingle* output = nullptr;
    {
        // Shadows are cast from the raw heights, so smoothing doesn't lower the ridges; the
        // filtered copy serves the slope term alone.
        TShadowMapComputer* computer = TShadowMapComputer::Create(Heights, w, h);
        auto* converter = TStaticShadowComputerCoordinateConverterDirectionalLight::Create(Extent, Spare, d);
        output = computer->Compute(*converter, w, h, 10.0f);
        XalFree(converter);
        XalFree(computer);
    }
    SendDebugMessage("->shadows done; applying shading");

    TTarga* shaded = TTarga::CreateSize(w, h);
    TTarga* map = TTarga::CreateSize(w, h);
    const TXalLigneCommande* options = XalLigneCommande();
    const bool noShade = options && options->GetBool("-NoShadowGen");
    const int32_t wf = filtered->GetWidth(), hf = filtered->GetHeight();
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            // The last pixel maps to wf - 2, the last cell with a right-hand neighbour: with 129
            // samples and 512 pixels, c = 511 gives 127.
            const float x = float(c) * float(wf - 2) / float(w - 1);
            const float y = float(r) * float(hf - 2) / float(h - 1);
            const float m = std::max(VecDot(light, NormalAt(*filtered, x, y)), 0.0f);
            float o = output->GetInterpolatedClamped(float(c) + 0.5f, float(r) + 0.5f) * m;
            // A damaged height (not a number) leaves its neighbourhood dark, not undefined.
            if (!std::isfinite(o)) o = 0;
            o = std::clamp(o, 0.0f, 1.0f);
            // Both terms are halved to leave room for their sum, and the final scale by 2 restores
            // them. With Factor 1, a sun channel of 160 and an ambient one of 80, full light gives
            // 80 + 40 = 120, so a white source ends near 240. In full shadow the ambient part
            // alone remains, near 80.
            const uint32_t t = ArgbAdd(ArgbScale(FirstColor, Factor * o / 2), ArgbScale(SecondColor, Factor * 0.5f));
            const uint32_t source = image.GetArgb(c, r);
            const uint32_t v = ArgbScale(ArgbModulate(t, source), 2);
            // With -NoShadowGen the returned image keeps the source pixels and their alpha, yet
            // the light map is still filled and saved.
            shaded->SetArgb(c, r, noShade ? source : (v | 0xFF000000u));
            const uint32_t grey = uint32_t(std::clamp(std::lround(o * 255.0f), 0L, 255L));
            map->SetArgb(c, r, PackARGB(grey, grey, grey, 255));
        }
    shaded->HasAlpha = image.HasAlpha;
    // SaveShadingMap absorbs standard exceptions from writing the file. For anything else that
    // escapes it, all four objects are freed before rethrowing, shaded included, since the caller
    // won't receive it.
    try {
        SaveShadingMap(*map, name);
    } catch (...) {
        XalFree(map);
        XalFree(shaded);
        XalFree(output);
        XalFree(filtered);
        throw;
    }
    XalFree(map);
    XalFree(output);
    XalFree(filtered);
    // The caller owns the returned image.
    return shaded;
}
