/*
 * Draws up to three small pictures side by side with plain device calls, to exercise lighting and
 * fog, additive blending and bump mapping. DrawQuadsScene divides the frame into viewports and
 * calls one TScene method for each chosen part. A part resets the states with Defaults, makes its
 * textures, changes the states it needs and draws through Quad. TScene records each buffer and
 * texture as soon as it exists and releases them all in its destructor, so a part can stop at any
 * failure. The text of a failure travels through Check into the caller's string.
 */
#include "tools/devicecheck/QuadsScene.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace devicecheck {

namespace {

using namespace platform;

// These are Direct3D 8's render state numbers, passed to the device as they are, so the values
// must not be renumbered.
enum : uint32_t {
    kRsZEnable = 7, kRsSrcBlend = 19, kRsDestBlend = 20, kRsCullMode = 22, kRsAlphaBlendEnable = 27,
    kRsFogEnable = 28, kRsFogColor = 34, kRsFogTableMode = 35, kRsFogStart = 36, kRsFogEnd = 37, kRsLighting = 137,
    kRsAmbient = 139
};
// Names without a value continue from the one before: kTssBumpEnvMat00 is 7 and kTssTexCoordIndex
// is 11. The explicit 13 and 16 step over unused numbers, and a name inserted in the middle would
// shift those after it.
enum : uint32_t {
    kTssColorOp = 1, kTssColorArg1, kTssColorArg2, kTssAlphaOp, kTssAlphaArg1, kTssAlphaArg2, kTssBumpEnvMat00,
    kTssBumpEnvMat01, kTssBumpEnvMat10, kTssBumpEnvMat11, kTssTexCoordIndex, kTssAddressU = 13, kTssAddressV,
    kTssMagFilter = 16, kTssMinFilter, kTssMipFilter
};

// Render and stage states take 32-bit integers, so a float setting is passed as its bit pattern
// and not converted: 1.5f becomes 0x3FC00000, not 1.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Laid out for vertex format 0x112: position 0x002, normal 0x010 and one texture set 0x100. Field
// order and format must change together.
struct TLitVertex {
    float X, Y, Z, NX, NY, NZ, U, V;
};
// Laid out for format 0x1C4: transformed position 0x004, diffuse 0x040, specular 0x080 and one
// texture set 0x100.
struct TRhwVertex {
    float X, Y, Z, Rhw;
    uint32_t Diffuse, Specular;
    float U, V;
};
// Laid out for format 0x244: transformed position 0x004, diffuse 0x040 and two texture sets 0x200,
// without a specular colour.
struct TRhwTwoSetVertex {
    float X, Y, Z, Rhw;
    uint32_t Diffuse;
    float U0, V0, U1, V1;
};

// Keeps a plain pointer to the device and a reference to the caller's string, so both must outlive
// it.
class TScene {
public:
    TScene(IDevice* d, std::string& why) : D(d), Why(why) {}
    ~TScene() {
        // Streams, indices and both texture stages are unbound first, so the device no longer
        // refers to the resources when they are released.
        D->SetStreamSource(0, nullptr, 0);
        D->SetIndices(nullptr, 0);
        for (uint32_t s = 0; s < 2; ++s) D->SetTexture(s, nullptr);
        for (TDeviceResource* r : Owned) r->Release();
    }

    // Writes the reason on failure only; on success the caller's string is left as it was.
    bool Check(TDeviceResult r, const char* what) {
        if (r == kDeviceOk) return true;
        Why = std::string(what) + ": " + DeviceErrorText(r);
        return false;
    }

    // Taking the array by reference fixes it at four vertices and makes sizeof v the size of the
    // whole array, 128 bytes for TLitVertex. The caller must pass the format that matches V.
    template <class V> bool Quad(uint32_t fvf, const V (&v)[4]) {
        TDeviceVertexBuffer* vb = nullptr;
        if (!Check(D->CreateVertexBuffer(sizeof v, kUsageWriteOnly, fvf, kPoolManaged, vb), "CreateVertexBuffer"))
            return false;
        // Recorded before the lock, so that a failure further down still releases the buffer.
        Owned.push_back(vb);
        uint8_t* p = nullptr;
        if (!Check(vb->Lock(0, 0, p, kLockDiscard), "Lock")) return false;
        std::memcpy(p, v, sizeof v);
        vb->Unlock();
        if (!Indices()) return false;
        D->SetStreamSource(0, vb, sizeof(V));
        // In Direct3D 8 a vertex format code given here selects the fixed-function pipeline for
        // that layout.
        D->SetVertexShader(fvf);
        return Check(D->DrawIndexedPrimitive(kPrimTriangleList, 0, 4, 0, 2), "DrawIndexedPrimitive");
    }

    bool Indices() {
        // The index buffer is made and bound by the first quad and stays bound for the later ones,
        // since they all use the same six indices.
        if (Ib) return true;
        if (!Check(D->CreateIndexBuffer(12, kUsageWriteOnly, kFmtIndex16, kPoolManaged, Ib), "CreateIndexBuffer"))
            return false;
        Owned.push_back(Ib);
        uint8_t* p = nullptr;
        if (!Check(Ib->Lock(0, 0, p, 0), "Lock")) return false;
        // The corners run round the rectangle, so the two triangles share the diagonal from 0 to 2
        // and turn the same way. A quad given in row order would come out twisted.
        const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
        std::memcpy(p, quad, sizeof quad);
        Ib->Unlock();
        return Check(D->SetIndices(Ib, 0), "SetIndices");
    }

    // A texture whose every level is filled by f(x, y, size) (ARGB, or V8U8 in the low 16 bits).
    template <class F> TDeviceTexture* Texture(uint32_t size, uint32_t format, uint32_t levels, F f) {
        TDeviceTexture* t = nullptr;
        if (!Check(D->CreateTexture(size, size, levels, 0, format, kPoolManaged, t), "CreateTexture")) return nullptr;
        Owned.push_back(t);
        const int bpp = FormatBytesPerPixel(format);
        // The count is read back from the texture because levels may be 0, which asks for the full
        // chain: 7 levels for a size of 64.
        for (uint32_t l = 0; l < t->GetLevelCount(); ++l) {
            TSurfaceDesc desc;
            t->GetLevelDesc(l, desc);
            TLockedRect lr;
            if (!Check(t->LockRect(l, lr, nullptr, 0), "LockRect")) return nullptr;
            for (uint32_t y = 0; y < desc.Height; ++y)
                for (uint32_t x = 0; x < desc.Width; ++x) {
                    const uint32_t c = f(x, y, desc.Width);
                    // Copies the low bpp bytes of the value, which on a little-endian machine are
                    // the low 16 bits for V8U8. Rows are stepped by Pitch, which can be larger
                    // than the width in bytes.
                    std::memcpy(static_cast<uint8_t*>(lr.Bits) + size_t(y) * lr.Pitch + size_t(x) * bpp, &c, size_t(bpp));
                }
            t->UnlockRect(l);
        }
        return t;
    }

    // States stay set on the device from part to part, so each part calls this before its own
    // changes. With depth testing off, quads cover one another in the order they are drawn.
    void Defaults() {
        D->SetRenderState(kRsLighting, 0);
        D->SetRenderState(kRsFogEnable, 0);
        D->SetRenderState(kRsAlphaBlendEnable, 0);
        D->SetRenderState(kRsCullMode, 3);
        D->SetRenderState(kRsZEnable, 0);
        for (uint32_t s = 0; s < 2; ++s) {
            D->SetTexture(s, nullptr);
            // Stage 0 multiplies the texture (argument 2) by the diffuse colour (argument 0);
            // operation 1 switches stage 1 off.
            D->SetTextureStageState(s, kTssColorOp, s == 0 ? 4 : 1);
            D->SetTextureStageState(s, kTssColorArg1, 2);
            D->SetTextureStageState(s, kTssColorArg2, 0);
            D->SetTextureStageState(s, kTssAlphaOp, s == 0 ? 4 : 1);
            D->SetTextureStageState(s, kTssAlphaArg1, 2);
            D->SetTextureStageState(s, kTssAlphaArg2, 0);
            D->SetTextureStageState(s, kTssTexCoordIndex, s);
            D->SetTextureStageState(s, kTssMagFilter, 2);
            D->SetTextureStageState(s, kTssMinFilter, 2);
            D->SetTextureStageState(s, kTssMipFilter, 2);
        }
    }

    TDeviceTexture* Checker() {
        return Texture(64, kFmtX8R8G8B8, 0, [](uint32_t x, uint32_t y, uint32_t size) {
            // An eighth of the level's size, so the mip levels down to 8 pixels keep the same 8 x
            // 8 board. Below that size / 8 is 0, and max prevents a division by zero.
            const uint32_t cell = std::max(1u, size / 8);
            return ((x / cell + y / cell) & 1) ? 0xFFE8C070u : 0xFF7040A0u;
        });
    }

    // A quad receding to the right, lit from the upper left, fading into grey fog.
    bool LitFoggedQuad(const TViewport& vp) {
        Defaults();
        D->SetViewport(vp);
        // The cotangent of 0.5 gives a vertical field of view of 1 radian.
        const float aspect = float(vp.Width) / float(vp.Height), zn = 0.5f, zf = 20.0f, ys = 1.0f / std::tan(0.5f);
        TDeviceMatrix proj;
        proj.M[0][0] = ys / aspect;
        proj.M[1][1] = ys;
        // Together with M[3][2] this maps view depth 0.5 to 0 and 20 to 1 after the division by w.
        // M[2][3] = 1 and M[3][3] = 0 make w the view depth itself.
        proj.M[2][2] = zf / (zf - zn);
        proj.M[2][3] = 1;
        proj.M[3][2] = -zn * zf / (zf - zn);
        proj.M[3][3] = 0;
        D->SetTransform(kTransformProjection, proj);
        D->SetTransform(kTransformView, TDeviceMatrix{});
        D->SetTransform(kTransformWorld, TDeviceMatrix{});
        D->SetRenderState(kRsLighting, 1);
        D->SetRenderState(kRsAmbient, 0x00303030u);
        TDeviceMaterial m;
        m.Diffuse = m.Ambient = {1, 1, 1, 1};
        D->SetMaterial(m);
        TDeviceLight l;
        // Type 3 is a directional light. The direction's product with the quad's normal is -0.83,
        // which means that the light falls on the front of the quad.
        l.Type = 3;
        l.Diffuse = {1, 0.95f, 0.8f, 1};
        l.Direction = {-0.5f, -0.3f, 1};
        D->SetLight(0, l);
        D->LightEnable(0, true);
        D->SetRenderState(kRsFogEnable, 1);
        // Mode 3 is linear fog. Between 1.5 and 10, the near edge at depth 1.8 is about 4% fogged
        // and the far edge at 9 about 88%.
        D->SetRenderState(kRsFogTableMode, 3);
        D->SetRenderState(kRsFogColor, 0xFF808890u);
        D->SetRenderState(kRsFogStart, Bits(1.5f));
        D->SetRenderState(kRsFogEnd, Bits(10));
        TDeviceTexture* t = Checker();
        if (!t) return false;
        D->SetTexture(0, t);
        // Its normal is perpendicular to the run (2.8, 0, 7.2), towards the eye.
        const float nx = 0.932f, nz = -0.3624f;
        const TLitVertex v[4] = {{-1.3f, 1.1f, 1.8f, nx, 0, nz, 0, 0}, {1.5f, 1.1f, 9, nx, 0, nz, 6, 0},
                                 {1.5f, -1.1f, 9, nx, 0, nz, 6, 1.5f}, {-1.3f, -1.1f, 1.8f, nx, 0, nz, 0, 1.5f}};
        // The result is kept rather than returned at once, so the light is switched off after a
        // failed draw as well.
        bool ok = Quad(0x112, v);
        D->LightEnable(0, false);
        return ok;
    }

    // Soft discs added over a checker board.
    bool BlendedParticles(const TViewport& vp) {
        Defaults();
        D->SetViewport(vp);
        TDeviceTexture* board = Checker();
        TDeviceTexture* disc = Texture(32, kFmtA8R8G8B8, 1, [](uint32_t x, uint32_t y, uint32_t size) {
            // Half a pixel is added to measure from pixel centres, which puts the disc exactly in
            // the middle of its 32 pixels.
            const float h = float(size) / 2, dx = (float(x) + 0.5f - h) / h, dy = (float(y) + 0.5f - h) / h;
            const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            return uint32_t(a * a * 255.0f) << 24 | 0xFFFFFFu;
        });
        if (!board || !disc) return false;
        const float x0 = float(vp.X), y0 = float(vp.Y), w = float(vp.Width), h = float(vp.Height);
        auto rect = [&](float l, float t, float r, float b, uint32_t c) {
            // Direct3D 8 has pixel centres at whole coordinates, so the corners are moved by half
            // a pixel to line the texture up with the screen.
            const TRhwVertex v[4] = {{l - 0.5f, t - 0.5f, 0.5f, 1, c, 0, 0, 0}, {r - 0.5f, t - 0.5f, 0.5f, 1, c, 0, 1, 0},
                                     {r - 0.5f, b - 0.5f, 0.5f, 1, c, 0, 1, 1}, {l - 0.5f, b - 0.5f, 0.5f, 1, c, 0, 0, 1}};
            return Quad(0x1C4, v);
        };
        D->SetTexture(0, board);
        // The diffuse colour darkens the board to 0x60 / 255, about 0.38, which leaves room for
        // the discs to add light before the colours saturate.
        if (!rect(x0, y0, x0 + w, y0 + h, 0xFF606060u)) return false;
        D->SetTexture(0, disc);
        D->SetRenderState(kRsAlphaBlendEnable, 1);
        // Source alpha and one: each disc is scaled by its alpha and added to what is there, so
        // the order of the discs does not change the sum.
        D->SetRenderState(kRsSrcBlend, 5);
        D->SetRenderState(kRsDestBlend, 2);
        const uint32_t colours[6] = {0xFFFF4020u, 0xFFFFC020u, 0xFF40FF40u, 0xFF2080FFu, 0xC0FF40FFu, 0xFFFFFFFFu};
        for (int i = 0; i < 6; ++i) {
            // 37 leaves 1 when divided by 6, so the remainder is i itself. The centres run
            // diagonally from (0.25, 0.2) to (0.75, 0.8) of the viewport.
            const float cx = x0 + w * (0.25f + 0.5f * float((i * 37) % 6) / 5), cy = y0 + h * (0.2f + 0.12f * float(i));
            const float r = std::min(w, h) * (0.18f + 0.03f * float(i % 3));
            if (!rect(cx - r, cy - r, cx + r, cy + r, colours[i])) return false;
        }
        return true;
    }

    // A sky of bands seen through ripples: stage 0's offsets move stage 1's coordinates.
    bool BumpedWater(const TViewport& vp) {
        Defaults();
        D->SetViewport(vp);
        TDeviceTexture* ripples = Texture(64, kFmtV8U8, 1, [](uint32_t x, uint32_t y, uint32_t size) {
            const float k = 6.2831853f * 3 / float(size);
            // Three waves fit across the texture. The amplitude of 100 stays within a signed byte,
            // so the casts below do not wrap.
            const int du = int(std::lround(100 * std::sin(k * float(x) + 0.7f * std::sin(k * float(y)))));
            const int dv = int(std::lround(100 * std::sin(1.3f * k * float(x + y))));
            // Going through uint8_t stops a negative offset from spreading its sign into the other
            // byte: -100 becomes 0x9C. U is the low byte and V the high one.
            return uint32_t(uint8_t(int8_t(du))) | uint32_t(uint8_t(int8_t(dv))) << 8;
        });
        TDeviceTexture* sky = Texture(64, kFmtX8R8G8B8, 1, [](uint32_t x, uint32_t y, uint32_t size) {
            const uint32_t band = (y * 8 / size) & 1;
            // Reaches 0x80 + 125 = 253 on the last row, so blue does not overflow into green. The
            // green of the other bands likewise ends at 0xC0 + 0x3F = 0xFF.
            const uint32_t blue = 0x80 + y * 0x7F / size;
            return band ? 0xFF000000u | (blue / 3) << 16 | (blue * 2 / 3) << 8 | blue
                        : 0xFF000000u | 0xF0u << 16 | (0xC0u + (x & 0x3F)) << 8 | 0x60u;
        });
        if (!ripples || !sky) return false;
        D->SetTexture(0, ripples);
        D->SetTexture(1, sky);
        // Operation 22 makes stage 0 a source of offsets for stage 1. With 0.03 on the matrix
        // diagonal, a ripple of 100 out of 127 moves the sky by about 0.024, or 1.5 of its 64
        // texels.
        D->SetTextureStageState(0, kTssColorOp, 22);
        D->SetTextureStageState(0, kTssBumpEnvMat00, Bits(0.03f));
        D->SetTextureStageState(0, kTssBumpEnvMat01, Bits(0));
        D->SetTextureStageState(0, kTssBumpEnvMat10, Bits(0));
        D->SetTextureStageState(0, kTssBumpEnvMat11, Bits(0.03f));
        D->SetTextureStageState(1, kTssColorOp, 4);
        D->SetTextureStageState(1, kTssColorArg1, 2);
        D->SetTextureStageState(1, kTssColorArg2, 0);
        D->SetTextureStageState(1, kTssAlphaOp, 2);
        D->SetTextureStageState(1, kTssAlphaArg1, 0);
        D->SetTextureStageState(1, kTssTexCoordIndex, 1);
        // Mode 2 mirrors. Offsets push the coordinates a little outside 0 to 1, and wrapping would
        // bring in the opposite edge of the sky there.
        D->SetTextureStageState(1, kTssAddressU, 2);
        D->SetTextureStageState(1, kTssAddressV, 2);
        const float l = float(vp.X), t = float(vp.Y), r = l + float(vp.Width), b = t + float(vp.Height);
        const uint32_t c = 0xFFD0E0FFu;
        // The first set runs to 2, so the ripples repeat twice, while the second shows the sky
        // once.
        const TRhwTwoSetVertex v[4] = {{l - 0.5f, t - 0.5f, 0.5f, 1, c, 0, 0, 0, 0},
                                       {r - 0.5f, t - 0.5f, 0.5f, 1, c, 2, 0, 1, 0},
                                       {r - 0.5f, b - 0.5f, 0.5f, 1, c, 2, 2, 1, 1},
                                       {l - 0.5f, b - 0.5f, 0.5f, 1, c, 0, 2, 0, 1}};
        bool ok = Quad(0x244, v);
        // Puts both stages back to the operations Defaults uses, whether or not the draw
        // succeeded.
        D->SetTextureStageState(0, kTssColorOp, 4);
        D->SetTextureStageState(1, kTssColorOp, 1);
        return ok;
    }

    IDevice* D;
    std::string& Why;
    TDeviceIndexBuffer* Ib = nullptr;
    // Holds the index buffer too, so Ib must not be released on its own.
    std::vector<TDeviceResource*> Owned;
};

}  // namespace

bool DrawQuadsScene(IDevice* d, uint32_t width, uint32_t height, uint32_t parts, std::string& why) {
    TScene s(d, why);
    if (!s.Check(d->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF203040u, 1.0f, 0), "Clear")) return false;
    if (!s.Check(d->BeginScene(), "BeginScene")) return false;
    uint32_t count = 0;
    // Counts the known flags only. The bound is the highest one, so a new part needs it raised as
    // well as a line among the calls below.
    for (uint32_t p = 1; p <= kSceneBumpedWater; p <<= 1) count += (parts & p) ? 1 : 0;
    // For a width of 800 and three parts the gap is 8 and each part gets (800 - 32) / 3 = 256. A
    // single part has no gap, and the zero test avoids a division by zero when none is chosen.
    const uint32_t gap = count > 1 ? 8 : 0, each = count ? (width - gap * (count + 1)) / count : 0;
    uint32_t x = gap;
    bool ok = true;
    // Hands out the next slot and moves x on. It is called for chosen parts only, so a part left
    // out leaves no hole.
    auto next = [&]() {
        TViewport vp{x, gap, each, height - 2 * gap, 0, 1};
        x += each + gap;
        return vp;
    };
    if (ok && (parts & kSceneLitFoggedQuad)) ok = s.LitFoggedQuad(next());
    if (ok && (parts & kSceneBlendedParticles)) ok = s.BlendedParticles(next());
    if (ok && (parts & kSceneBumpedWater)) ok = s.BumpedWater(next());
    // Reached after a failed part too, so the full viewport is restored and the scene that was
    // begun is ended.
    d->SetViewport(TViewport{0, 0, width, height, 0, 1});
    d->EndScene();
    return ok;
}

}  // namespace devicecheck
