/*
 * Draws a fixed-function device through OpenGL by laying TGLDevice over a null device. A setter
 * first passes its call to that inner device, and on success copies the value and raises
 * FStateVersion where a program, uniform or fixed state depends on it. DrawIndexedPrimitive turns
 * the copies into a generated shader, uploads changed resource bytes, and sends what the GL
 * context does not hold yet. GL objects are cached by the inner device's resource numbers and
 * dropped when it reports one freed. TGLGraphicsSystem sets what the adapters offer, opens the
 * window and context, and hands both to the device, which closes them.
 */
#include "platform/gl/GLGraphicsSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "platform/Application.h"
#include "platform/DebugOutput.h"
#include "platform/device/ForwardingDevice.h"
#include "platform/gl/GLApi.h"
#include "platform/gl/GLShaderGen.h"
#include "platform/gl/GLWindow.h"

namespace platform {

bool TGlApi::Load() {
    bool ok = true;
// SDL returns a plain void pointer, hence the cast. The flag can go from true to false but not
// back, so one miss decides the result however many lookups follow.
#define XAL_GL_LOAD(type, name)                                                  \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));            \
    ok = ok && name != nullptr;
    XAL_GL_FUNCTIONS(XAL_GL_LOAD)
#undef XAL_GL_LOAD
    return ok;
}

// A core context has no single extension string to search, so the names are asked for one by one
// and compared whole. That also keeps a name that is merely the start of a longer one from
// matching. If the count stays 0 the answer is no.
bool TGlApi::HasExtension(const char* name) const {
    GLint n = 0;
    GetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
        const char* e = reinterpret_cast<const char*>(GetStringi(GL_EXTENSIONS, GLuint(i)));
        if (e && std::strcmp(e, name) == 0) return true;
    }
    return false;
}

namespace {

// Render states and texture stage states, as the engine numbers them.
enum : uint32_t {
    // These numbers index FRs, so they must stay below kRsCount. SetRenderState still forwards a
    // state of 256 or more to the inner device but keeps no copy of it.
    kRsZEnable = 7, kRsFillMode = 8, kRsShadeMode = 9, kRsZWriteEnable = 14, kRsAlphaTestEnable = 15,
    kRsSrcBlend = 19, kRsDestBlend = 20, kRsCullMode = 22, kRsZFunc = 23, kRsAlphaRef = 24, kRsAlphaFunc = 25,
    kRsAlphaBlendEnable = 27, kRsFogEnable = 28, kRsSpecularEnable = 29, kRsFogColor = 34, kRsFogTableMode = 35,
    kRsFogStart = 36, kRsFogEnd = 37, kRsFogDensity = 38, kRsZBias = 47, kRsTextureFactor = 60, kRsLighting = 137,
    kRsAmbient = 139, kRsFogVertexMode = 140, kRsColorVertex = 141, kRsLocalViewer = 142, kRsNormalizeNormals = 143,
    kRsDiffuseMaterialSource = 145, kRsSpecularMaterialSource = 146, kRsAmbientMaterialSource = 147,
    kRsEmissiveMaterialSource = 148, kRsMultiSampleAntialias = 161, kRsCount = 256
};
enum : uint32_t {
    // Names without a value count on from the one before: kTssBumpEnvMat00 is 7 and the matrix
    // runs to 10, which SetUniforms relies on when it adds 0 to 3. The count restarts at 13, so
    // kTssMipFilter is 18. A name put inside a run would shift those after it.
    kTssColorOp = 1, kTssColorArg1, kTssColorArg2, kTssAlphaOp, kTssAlphaArg1, kTssAlphaArg2, kTssBumpEnvMat00,
    kTssBumpEnvMat01, kTssBumpEnvMat10, kTssBumpEnvMat11, kTssTexCoordIndex, kTssAddressU = 13, kTssAddressV,
    kTssBorderColor, kTssMagFilter, kTssMinFilter, kTssMipFilter, kTssMipMapLodBias, kTssTextureTransformFlags = 24,
    kTssCount = 32
};
constexpr uint32_t kDxt1 = FourCC("DXT1"), kDxt3 = FourCC("DXT3"), kDxt5 = FourCC("DXT5");

// Some states carry the bits of a float in an integer. Copying the bytes reads them back
// unchanged: 0x3F800000 gives 1.0, where a plain cast would give over a billion.
float AsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
// Turns a packed colour into red, green, blue, alpha from 0 to 1, the order GL takes. For example
// 0x80FF0000 becomes 1, 0, 0 and about 0.502.
void ColorOf(uint32_t argb, float out[4]) {
    out[0] = float((argb >> 16) & 0xFF) / 255.0f;
    out[1] = float((argb >> 8) & 0xFF) / 255.0f;
    out[2] = float(argb & 0xFF) / 255.0f;
    out[3] = float(argb >> 24) / 255.0f;
}

// The uniforms every generated program has, looked up once per program.
enum EUniform {
    // The order must match kUniformNames entry for entry, because ProgramFor uses one number both
    // to pick the name and to store the location. A new uniform goes at the same place in both,
    // before kUniformCount.
    uWorld, uView, uProj, uTexM, uViewport, uFlipY, uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive, uMatPower,
    uAmbient, uLightDiffuse, uLightSpecular, uLightAmbient, uLightPos, uLightDir, uLightAtt, uTex0, uTex1, uTex2,
    uTFactor, uBump, uAlphaRef, uFogColor, uFog, kUniformCount
};
const char* const kUniformNames[kUniformCount] = {
    "uWorld", "uView", "uProj", "uTexM", "uViewport", "uFlipY", "uMatDiffuse", "uMatAmbient", "uMatSpecular",
    "uMatEmissive", "uMatPower", "uAmbient", "uLightDiffuse", "uLightSpecular", "uLightAmbient", "uLightPos",
    "uLightDir", "uLightAtt", "uTex0", "uTex1", "uTex2", "uTFactor", "uBump", "uAlphaRef", "uFogColor", "uFog"};

// Uniform values belong to the GL program, so the version they were set from is kept per program.
// Going from one program to another and back sends no uniforms if no state changed in between.
struct TGlProgram {
    GLuint Name = 0;  // 0: the key failed; it draws nothing
    // Holds -1 where the linked program has no such active uniform, which is how GL answers the
    // lookup. SetUniforms tests for this and can skip work for uniforms the program does not use.
    GLint Loc[kUniformCount]{};
    uint64_t Applied = ~0ull;  // the device's state version its uniforms were last set from
};

// GL stores the buffer's name along with the attribute pointers, so a change of buffer alone also
// means setting the layout again. The default stride of 0 matches no draw, since a draw with
// stride 0 is refused.
struct TLayoutKey {
    uint32_t Fvf = 0, Stride = 0;
    GLuint Buffer = 0;
    bool operator==(const TLayoutKey&) const = default;
};

// A stage's sampler as last sent.
struct TSamplerKey {
    // GL's filter names are not zero, so a default key equals no real setting and a stage's first
    // textured draw sends its sampler in full.
    GLint WrapS = 0, WrapT = 0, Mag = 0, Min = 0;
    uint32_t Border = 0, Bias = 0;
    bool operator==(const TSamplerKey&) const = default;
};

struct TGlTexture {
    GLuint Name = 0;
    // The starting value means nothing was uploaded yet. TextureFor needs to tell this from a real
    // version, so that a render target still gets its storage once.
    uint64_t Version = ~0ull;
    uint32_t Format = 0, Width = 0, Height = 0;
    bool Target = false;  // drawn into: its pixels live in GL, not in the copy
};

struct TGlBuffer {
    GLuint Name = 0;
    // The size of the store GL holds. UploadBuffer patches in place only while this equals the
    // size of the resource's bytes.
    size_t Size = 0;
};

// Format and Type stay 0 for compressed data, which has no client pixel layout. Opaque asks
// UploadTexture to make alpha read as one.
struct TTexFormat {
    GLenum Internal = 0, Format = 0, Type = 0;
    bool Opaque = false;
};
// False means the format has no entry here. UploadTexture then reports it and gives up, and the
// stage draws with no texture bound.
bool TexFormatOf(uint32_t f, TTexFormat& out) {
    switch (f) {
        case kFmtA8R8G8B8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false}; return true;
        // The fourth byte is uploaded as alpha although the format gives it no meaning, so Opaque
        // has the sampled alpha replaced by one.
        case kFmtX8R8G8B8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true}; return true;
        case kFmtR5G6B5: out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true}; return true;
        case kFmtX1R5G5B5: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true}; return true;
        case kFmtA1R5G5B5: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false}; return true;
        case kFmtA4R4G4B4: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false}; return true;
        // The two signed bytes arrive as red and green from -1 to 1, not from 0 to 1, so a signed
        // internal format is needed.
        case kFmtV8U8: out = {GL_RG8_SNORM, GL_RG, GL_BYTE, true}; return true;
        case kDxt1: out = {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, false}; return true;
        case kDxt3: out = {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, false}; return true;
        case kDxt5: out = {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, false}; return true;
        default: return false;
    }
}

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#endif

// The stream, index buffer and textures are borrowed pointers: they hold no reference and are
// cleared by Freed. Methods that call GL make this device's context current first, directly or
// through their caller, because another context could be current on the thread.
class TGLDevice : public TForwardingDevice {
public:
    TGLDevice(std::unique_ptr<IDevice> inner, const TGLWindow& window, const TGlApi& gl, const TPresentParameters& pp,
              int loseAtPresent, std::shared_ptr<bool> lossInjected)
        : TForwardingDevice(std::move(inner)), FGLWindow(window), FWindow(window.Window),
          FContext(static_cast<SDL_GLContext>(window.Context)), FGl(gl), FParams(pp), FLoseAtPresent(loseAtPresent),
          FLossInjected(std::move(lossInjected)) {
        // A draw uses these values for states the engine has not set. They fill this device's copy
        // alone and are not sent to the inner device.
        FRs.fill(0);
        FRs[kRsZEnable] = pp.EnableAutoDepthStencil ? 1 : 0;
        FRs[kRsFillMode] = 3;
        FRs[kRsShadeMode] = 2;
        FRs[kRsZWriteEnable] = 1;
        FRs[kRsSrcBlend] = 2;
        FRs[kRsDestBlend] = 1;
        FRs[kRsCullMode] = 3;
        // Comparison numbers start at 1: ApplyFixedStates turns 4 into GL_NEVER + 3, which is
        // GL_LEQUAL.
        FRs[kRsZFunc] = 4;
        FRs[kRsAlphaFunc] = 8;
        // The array holds integers, so a float state is kept as its bits and SetUniforms gets 1.0
        // back through AsFloat.
        FRs[kRsFogEnd] = FloatBits(1.0f);
        FRs[kRsFogDensity] = FloatBits(1.0f);
        FRs[kRsTextureFactor] = 0xFFFFFFFFu;
        FRs[kRsLighting] = 1;
        FRs[kRsColorVertex] = 1;
        FRs[kRsLocalViewer] = 1;
        FRs[kRsDiffuseMaterialSource] = 1;
        FRs[kRsSpecularMaterialSource] = 2;
        FRs[kRsMultiSampleAntialias] = 1;
        // Settings are kept for eight stages, while a draw reads the first kGLStages of them.
        // Stage s starts with coordinate index s.
        for (uint32_t s = 0; s < 8; ++s) {
            auto& t = FTss[s];
            t.fill(0);
            t[kTssColorOp] = s == 0 ? 4 : 1;
            t[kTssColorArg1] = 2;
            t[kTssColorArg2] = 1;
            t[kTssAlphaOp] = s == 0 ? 2 : 1;
            t[kTssAlphaArg1] = 2;
            t[kTssAlphaArg2] = 1;
            t[kTssTexCoordIndex] = s;
            t[kTssAddressU] = t[kTssAddressV] = 1;
            t[kTssMagFilter] = t[kTssMinFilter] = 1;
        }
        // The target size has to be known before ApplyViewport runs below, since window rows are
        // counted from FTargetHeight.
        FTargetWidth = pp.BackBufferWidth;
        FTargetHeight = pp.BackBufferHeight;
        FViewport = {0, 0, pp.BackBufferWidth, pp.BackBufferHeight, 0, 1};
        Current();
        // A core context needs a vertex array bound before attributes can be set. This one stays
        // bound, and SetLayout rewrites it in place.
        FGl.GenVertexArrays(1, &FVao);
        FGl.BindVertexArray(FVao);
        // A sampler object overrides the texture's own filter and wrap settings, so two stages can
        // read one texture in different ways. Sampler s stays on unit s, and later changes alter
        // its parameters, not the binding.
        FGl.GenSamplers(kGLStages, FSamplers);
        for (int s = 0; s < kGLStages; ++s) FGl.BindSampler(GLuint(s), FSamplers[s]);
        // Rows in the resource bytes are packed without padding. With GL's default alignment of 4,
        // a row of three 16-bit texels would be taken as 8 bytes and not 6, and the image would
        // shear.
        FGl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        FGl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        // Flat shading takes a primitive's colour from its first vertex here, while GL's default
        // is the last.
        FGl.ProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
        ApplyViewport();
        // The callback captures this device, so it must not outlive it; the destructor takes it
        // away first.
        SetNullResourceFreed(FInner.get(), [this](uint32_t id) { Freed(id); });
    }
    ~TGLDevice() override {
        // Taken away before anything else, or the release of the inner device further down would
        // call Freed for names already deleted.
        SetNullResourceFreed(FInner.get(), nullptr);
        // The deletes below act on the current context, and they must come before CloseGLWindow,
        // while the context still exists.
        Current();
        for (auto& [id, t] : FTextures) FGl.DeleteTextures(1, &t.Name);
        for (auto& [id, b] : FBuffers) FGl.DeleteBuffers(1, &b.Name);
        for (auto& [id, r] : FDepthBuffers) FGl.DeleteRenderbuffers(1, &r);
        for (auto& [key, f] : FFramebuffers) FGl.DeleteFramebuffers(1, &f);
        for (auto& [key, p] : FPrograms)
            if (p.Name) FGl.DeleteProgram(p.Name);
        FGl.DeleteSamplers(kGLStages, FSamplers);
        FGl.DeleteVertexArrays(1, &FVao);
        if (FCursor) SDL_FreeCursor(FCursor);
        // The null device (and the resources it holds) goes first, the window after it.
        FInner.reset();
        Application().ReleaseAdoptedWindow(FGLWindow.Window);
        CloseGLWindow(FGLWindow);
        StopVideoForWindows();
    }

    // Counts the objects that Freed deletes, so the number falls again as resources go. Programs
    // and samplers live as long as the device and are left out.
    int ResourceObjects() const {
        return int(FTextures.size() + FBuffers.size() + FDepthBuffers.size() + FFramebuffers.size());
    }
    const std::vector<std::string>& Problems() const { return FProblems; }
    // The flag is used up by the next program that is built, not by the next draw: a state key
    // already in FPrograms leaves it set.
    void BreakNextShader() { FBreakNextShader = true; }

    // ---- states ----
    TDeviceResult SetRenderState(uint32_t state, uint32_t value) override {
        TDeviceResult r = FInner->SetRenderState(state, value);
        // The inner device is asked first, so a value it refuses does not reach the copy. Setting
        // the value already held leaves the version alone, and the next draw then repeats no key
        // building or uniform upload.
        if (r == kDeviceOk && state < kRsCount && FRs[state] != value) {
            FRs[state] = value;
            ++FStateVersion;
        }
        return r;
    }
    TDeviceResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        TDeviceResult r = FInner->SetTextureStageState(stage, type, value);
        if (r == kDeviceOk && stage < 8 && type < kTssCount && FTss[stage][type] != value) {
            FTss[stage][type] = value;
            ++FStateVersion;
        }
        return r;
    }
    TDeviceResult SetTransform(uint32_t state, const TDeviceMatrix& m) override {
        TDeviceResult r = FInner->SetTransform(state, m);
        if (r != kDeviceOk) return r;
        // Raised without comparing the matrices, so setting the same one again still resends the
        // uniforms. A state that none of the branches names is forwarded but not kept.
        ++FStateVersion;
        if (state == kTransformWorld) FWorld = m;
        else if (state == kTransformView) FView = m;
        else if (state == kTransformProjection) FProj = m;
        else if (state >= kTransformTexture0 && state < kTransformTexture0 + kGLStages) FTexM[state - kTransformTexture0] = m;
        return r;
    }
    TDeviceResult SetViewport(const TViewport& vp) override {
        TDeviceResult r = FInner->SetViewport(vp);
        if (r != kDeviceOk) return r;
        FViewport = vp;
        // GL gets the viewport at once below, but its numbers are also in the uViewport uniform,
        // which is sent again only when the version moves.
        ++FStateVersion;
        Current();
        ApplyViewport();
        return r;
    }
    TDeviceResult SetMaterial(const TDeviceMaterial& m) override {
        TDeviceResult r = FInner->SetMaterial(m);
        if (r == kDeviceOk) FMaterial = m, ++FStateVersion;
        return r;
    }
    TDeviceResult SetLight(uint32_t index, const TDeviceLight& l) override {
        TDeviceResult r = FInner->SetLight(index, l);
        // A light numbered kGLLights or higher is known to the inner device alone and has no
        // effect on what GL draws.
        if (r == kDeviceOk && index < kGLLights) FLights[index] = l, ++FStateVersion;
        return r;
    }
    TDeviceResult LightEnable(uint32_t index, bool enable) override {
        TDeviceResult r = FInner->LightEnable(index, enable);
        if (r == kDeviceOk && index < kGLLights) FLightOn[index] = enable, ++FStateVersion;
        return r;
    }
    TDeviceResult SetStreamSource(uint32_t stream, TDeviceVertexBuffer* vb, uint32_t stride) override {
        TDeviceResult r = FInner->SetStreamSource(stream, vb, stride);
        // A new buffer or stride does not raise FStateVersion, because no program or uniform
        // depends on them; the draw notices them through TLayoutKey. Streams other than 0 are
        // forwarded but not drawn from.
        if (r == kDeviceOk && stream == 0) {
            FStream = vb;
            FStride = stride;
        }
        return r;
    }
    TDeviceResult SetVertexShader(uint32_t fvf) override {
        TDeviceResult r = FInner->SetVertexShader(fvf);
        // The vertex format is part of the state key, so a new one can call for another program as
        // well as another layout.
        if (r == kDeviceOk && FFvf != fvf) FFvf = fvf, ++FStateVersion;
        return r;
    }
    TDeviceResult SetIndices(TDeviceIndexBuffer* ib, uint32_t base) override {
        TDeviceResult r = FInner->SetIndices(ib, base);
        // The base vertex is passed with the draw call itself, so it needs no new version either.
        if (r == kDeviceOk) {
            FIndices = ib;
            FBaseVertex = base;
        }
        return r;
    }
    TDeviceResult SetTexture(uint32_t stage, TDeviceTexture* t) override {
        TDeviceResult r = FInner->SetTexture(stage, t);
        // Changing one texture for another is left to BindStages, which compares GL names at each
        // draw. The test below turns both pointers into yes or no before comparing, so only a
        // change between none and some counts.
        if (r == kDeviceOk && stage < kGLStages && FStageTexture[stage] != t) {
            // Only a stage's having a texture or not changes its program.
            if (!FStageTexture[stage] != !t) ++FStateVersion;
            FStageTexture[stage] = t;
        }
        return r;
    }

    // ---- drawing ----
    TDeviceResult Clear(uint32_t count, const TDeviceRect* rects, uint32_t flags, uint32_t color, float z,
                        uint32_t stencil) override {
        TDeviceResult r = FInner->Clear(count, rects, flags, color, z, stencil);
        if (r != kDeviceOk) return r;
        Current();
        GLbitfield mask = 0;
        if (flags & kClearTarget) mask |= GL_COLOR_BUFFER_BIT;
        if (flags & kClearZBuffer) mask |= GL_DEPTH_BUFFER_BIT;
        if (flags & kClearStencil) mask |= GL_STENCIL_BUFFER_BIT;
        float c[4];
        ColorOf(color, c);
        FGl.ClearColor(c[0], c[1], c[2], c[3]);
        FGl.ClearDepth(z);
        FGl.ClearStencil(GLint(stencil));
        // A GL clear obeys the write masks. After a draw with depth writes off, a depth clear
        // would change nothing unless the mask were opened here.
        FGl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        FGl.DepthMask(GL_TRUE);
        ++FStateVersion;  // the masks are the draw's again at the next one
        // A clear without rectangles clears the viewport, as the device's does.
        FGl.Enable(GL_SCISSOR_TEST);
        if (count == 0 || !rects) {
            // GL clears ignore the viewport but obey the scissor box, so the viewport is passed as
            // edges: X 10 with Width 100 gives left 10 and right 110.
            ScissorTo(int32_t(FViewport.X), int32_t(FViewport.Y), int32_t(FViewport.X + FViewport.Width),
                      int32_t(FViewport.Y + FViewport.Height));
            FGl.Clear(mask);
        }
        for (uint32_t i = 0; rects && i < count; ++i) {
            ScissorTo(rects[i].Left, rects[i].Top, rects[i].Right, rects[i].Bottom);
            FGl.Clear(mask);
        }
        // Draws expect the test to be off; left on, the last rectangle would clip them.
        FGl.Disable(GL_SCISSOR_TEST);
        return r;
    }

    TDeviceResult DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                       uint32_t primitiveCount) override {
        TDeviceResult r = FInner->DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primitiveCount);
        if (r != kDeviceOk) return r;
        // Freed may have cleared either pointer since it was set, and IndicesInside divides by the
        // stride, so 0 must not get that far.
        if (!FStream || !FIndices || FStride == 0) return kErrInvalidCall;
        GLenum mode;
        GLsizei count;
        // GL wants a number of indices, not of primitives: ten triangles take 30 as a list and 12
        // as a strip or fan.
        switch (type) {
            case kPrimPointList: mode = GL_POINTS; count = GLsizei(primitiveCount); break;
            case kPrimLineList: mode = GL_LINES; count = GLsizei(primitiveCount * 2); break;
            case kPrimLineStrip: mode = GL_LINE_STRIP; count = GLsizei(primitiveCount + 1); break;
            case kPrimTriangleList: mode = GL_TRIANGLES; count = GLsizei(primitiveCount * 3); break;
            case kPrimTriangleStrip: mode = GL_TRIANGLE_STRIP; count = GLsizei(primitiveCount + 2); break;
            case kPrimTriangleFan: mode = GL_TRIANGLE_FAN; count = GLsizei(primitiveCount + 2); break;
            default: Report("primitive type " + std::to_string(type)); return kErrInvalidCall;
        }
        // Indices are two bytes each: start 6 with count 30 needs 72 bytes of index buffer. The
        // sum is widened to size_t first, so that it does not wrap at 32 bits on a 64-bit build.
        if ((size_t(startIndex) + size_t(count)) * 2 > FIndices->Length()) return kErrInvalidCall;
        if (!IndicesInside(startIndex, count)) {
            Report("a draw names vertices past its stream");
            return kErrInvalidCall;
        }
        Current();
        // The version starts at 1 and FKeyVersion at 0, so the first draw builds a key. Later
        // draws with no state change reuse the pointer without packing a key or searching the map.
        if (FKeyVersion != FStateVersion || !FProgram) {
            FProgram = &ProgramFor(BuildKey());
            FKeyVersion = FStateVersion;
        }
        TGlProgram& prog = *FProgram;
        // Name 0 marks a key whose shader failed. The draw is refused here without another attempt
        // to compile.
        if (!prog.Name) return kErrInvalidCall;
        // Must come before the layout. It leaves the stream bound to GL_ARRAY_BUFFER, where
        // VertexAttribPointer takes its buffer from, and it makes the FBuffers entry whose name
        // goes into the layout key.
        if (!UploadBuffer(FStream, GL_ARRAY_BUFFER) || !UploadBuffer(FIndices, GL_ELEMENT_ARRAY_BUFFER))
            return kErrInvalidCall;
        // What did not change since the last draw is not sent again.
        const TLayoutKey layout{FFvf, FStride, FBuffers[NullResourceId(FStream)].Name};
        if (!(layout == FLayout)) {
            SetLayout();
            FLayout = layout;
        }
        if (FUsedProgram != prog.Name) {
            FGl.UseProgram(prog.Name);
            FUsedProgram = prog.Name;
        }
        // Runs on each draw and not by version, because a texture's bytes can change without any
        // state being set; TextureFor finds that out.
        BindStages(prog);
        // Comes after UseProgram, since the uniform calls write to the program in use.
        if (prog.Applied != FStateVersion) {
            SetUniforms(prog);
            prog.Applied = FStateVersion;
        }
        if (FFixedApplied != FStateVersion) {
            ApplyFixedStates();
            FFixedApplied = FStateVersion;
        }
        // With an index buffer bound, the pointer argument is a byte offset, so start 6 becomes
        // 12. GL adds the base vertex to the indices as it reads them.
        FGl.DrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT,
                                   reinterpret_cast<const void*>(uintptr_t(startIndex) * 2), GLint(FBaseVertex));
        return r;
    }

    // ---- resources ----
    TDeviceResult UpdateTexture(TDeviceTexture* source, TDeviceTexture* dest) override {
        return FInner->UpdateTexture(source, dest);  // the copy's new version uploads at the next draw
    }
    TDeviceResult SetRenderTarget(TDeviceSurface* target, TDeviceSurface* depth) override {
        TDeviceResult r = FInner->SetRenderTarget(target, depth);
        if (r != kDeviceOk) return r;
        Current();
        TDeviceSurface* current = nullptr;
        // The target is asked back from the inner device instead of taken from the argument. It
        // comes with a reference, which is released once its framebuffer has been found.
        if (FInner->GetRenderTarget(current) != kDeviceOk) return r;
        TSurfaceDesc d = current->GetDesc();
        const bool back = IsBackBuffer(current);
        GLuint fbo = 0;
        if (!back) fbo = FramebufferFor(current, depth);
        current->Release();
        // Name 0 is right for the window but means failure for another target. In that case FFbo
        // and the viewport keep their old values.
        if (!back && !fbo) return kErrInvalidCall;
        // Set before ApplyViewport, which reads it to choose the row direction. The flip uniform
        // and the culled side depend on it as well, hence the new version.
        FFbo = fbo;
        ++FStateVersion;
        FGl.BindFramebuffer(GL_FRAMEBUFFER, FFbo);
        FTargetWidth = d.Width;
        FTargetHeight = d.Height;
        // A new target gets a viewport over the whole of it.
        FViewport = {0, 0, d.Width, d.Height, 0, 1};
        ApplyViewport();
        return r;
    }

    // The back buffer, or a drawn target, copied whole into a 32-bit image surface is read from GL.
    TDeviceResult CopyRects(TDeviceSurface* source, const TDeviceRect* rects, uint32_t count, TDeviceSurface* dest,
                            const TDevicePoint* points) override {
        TDeviceResult r = FInner->CopyRects(source, rects, count, dest, points);
        // With rectangles given, the inner device's copy of its own bytes is the result. Otherwise
        // that copy has been made too, and the GL pixels below overwrite it.
        if (r != kDeviceOk || rects) return r;
        TSurfaceDesc s = source->GetDesc(), d = dest->GetDesc();
        std::vector<uint8_t>* bytes = NullResourceBytes(dest);
        if (!bytes || FormatBytesPerPixel(d.Format) != 4 || d.Width != s.Width || d.Height != s.Height) return r;
        GLuint fbo = 0;
        if (!IsBackBuffer(source)) {
            // Only what GL draws into has pixels newer than the device's copy.
            if (!(s.Usage & kUsageRenderTarget)) return r;
            // Reading needs the colour alone, so no depth surface is attached. If no framebuffer
            // can be made, the bytes copied by the inner device stand.
            fbo = FramebufferFor(source, nullptr);
            if (!fbo) return r;
        }
        Current();
        FGl.Finish();
        FGl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        // The read buffer belongs to the bound framebuffer, and GL_BACK names a buffer of the
        // window; on a framebuffer object it would be an error.
        if (!fbo) FGl.ReadBuffer(GL_BACK);
        std::vector<uint8_t> pixels(size_t(d.Width) * d.Height * 4);
        // Blue, green, red, alpha is the byte order of a 32-bit ARGB pixel on a little-endian
        // machine, so whole rows can be copied as they are.
        FGl.ReadPixels(0, 0, GLsizei(d.Width), GLsizei(d.Height), GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        // Puts back the framebuffer the engine draws to; FFbo itself did not change.
        FGl.BindFramebuffer(GL_FRAMEBUFFER, FFbo);
        // For a window 480 rows high, image row 0 comes from GL row 479. From a target, row 0 is
        // taken from row 0.
        const size_t pitch = size_t(d.Width) * 4;
        // The window's rows run bottom up; a target's are stored top first already.
        for (uint32_t y = 0; y < d.Height; ++y)
            std::memcpy(bytes->data() + y * pitch, pixels.data() + (fbo ? y : d.Height - 1 - y) * pitch, pitch);
        return r;
    }

    TDeviceResult Present(const TDeviceRect* source, const TDeviceRect* dest, uintptr_t window) override {
        // With a setting of 3 the third Present loses the device. The test is for equality, so it
        // fires once per device, and a setting of 0 turns it off. The shared flag tells
        // CreateDevice that the loss came from here.
        if (FLoseAtPresent > 0 && ++FPresents == FLoseAtPresent) {
            LoseNullDevice(FInner.get());
            *FLossInjected = true;
        }
        TDeviceResult r = FInner->Present(source, dest, window);
        // If the inner device refuses the call, as it can once lost, nothing is swapped and the
        // engine gets that result.
        if (r != kDeviceOk) return r;
        Current();
        SDL_GL_SwapWindow(FWindow);
        return r;
    }

    void SetGammaRamp(uint32_t flags, const TGammaRamp& ramp) override {
        FInner->SetGammaRamp(flags, ramp);
        // Where the video driver cannot, the ramp is kept by the null device only.
        SDL_SetWindowGammaRamp(FWindow, ramp.Red.data(), ramp.Green.data(), ramp.Blue.data());
    }
    TDeviceResult SetCursorProperties(uint32_t hotX, uint32_t hotY, TDeviceSurface* image) override {
        TDeviceResult r = FInner->SetCursorProperties(hotX, hotY, image);
        if (r != kDeviceOk || !image) return r;
        TSurfaceDesc d = image->GetDesc();
        std::vector<uint8_t>* bytes = NullResourceBytes(image);
        // SDL reads the pixels in place through the surface made below, so the bytes must cover
        // the whole image. A 32 by 32 cursor needs 4096.
        if (!bytes || d.Format != kFmtA8R8G8B8 || bytes->size() < size_t(d.Width) * d.Height * 4) return kErrInvalidCall;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(bytes->data(), int(d.Width), int(d.Height), 32,
                                                            int(d.Width * 4), SDL_PIXELFORMAT_ARGB8888);
        if (!s) return kErrInvalidCall;
        // The cursor has its own copy of the image, so the surface can be freed right after.
        SDL_Cursor* c = SDL_CreateColorCursor(s, int(hotX), int(hotY));
        SDL_FreeSurface(s);
        if (!c) return kErrInvalidCall;
        // The new cursor is put in use before the old one is freed, because SDL goes back to its
        // default cursor when the active one is freed.
        SDL_SetCursor(c);
        if (FCursor) SDL_FreeCursor(FCursor);
        FCursor = c;
        return r;
    }
    void SetCursorPosition(int32_t x, int32_t y, uint32_t flags) override {
        FInner->SetCursorPosition(x, y, flags);
        SDL_WarpMouseInWindow(FWindow, x, y);
    }
    bool ShowCursor(bool show) override {
        bool was = FInner->ShowCursor(show);
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
        return was;
    }

private:
    void Current() { SDL_GL_MakeCurrent(FWindow, FContext); }

    // The window as the window manager has it (restored or focused by the user, not by us).
    bool GetWindowState(bool& minimised, bool& focused) override {
        const Uint32 flags = SDL_GetWindowFlags(FWindow);
        // A hidden window counts as minimised too.
        minimised = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
        focused = (flags & SDL_WINDOW_INPUT_FOCUS) != 0;
        return true;
    }
    void MinimiseWindow() override { SDL_MinimizeWindow(FWindow); }

    // The text itself is the key that stops repeats. A draw with a bad state can come back every
    // frame, and without this it would fill the list and the log.
    void Report(const std::string& what) {
        if (!FReported.insert(what).second) return;
        FProblems.push_back(what);
        DebugOutput("GL", what);
    }

    // GetBackBuffer hands out a reference, which must be released even though only the address is
    // compared. If there is no back buffer the answer is no.
    bool IsBackBuffer(TDeviceSurface* s) {
        TDeviceSurface* back = nullptr;
        if (FInner->GetBackBuffer(0, back) != kDeviceOk) return false;
        bool same = back == s;
        back->Release();
        return same;
    }

    // Rows of the window count from the bottom; a target's rows are drawn top first.
    void ScissorTo(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        // In a window 480 rows high, a box from row 20 to 120 starts at GL row 360; in a target it
        // starts at 20. An inverted box becomes an empty one, since GL rejects a negative size.
        const int32_t y = FFbo ? top : int32_t(FTargetHeight) - bottom;
        FGl.Scissor(left, y, std::max(0, right - left), std::max(0, bottom - top));
    }
    void ApplyViewport() {
        const TViewport& v = FViewport;
        // GL wants the viewport's lowest row, which in the window is counted from the bottom. FFbo
        // and FTargetHeight must already describe the current target.
        const int32_t y = FFbo ? int32_t(v.Y) : int32_t(FTargetHeight) - int32_t(v.Y + v.Height);
        FGl.Viewport(GLint(v.X), y, GLsizei(v.Width), GLsizei(v.Height));
        FGl.DepthRange(v.MinZ, v.MaxZ);
    }

    // ---- programs ----
    TGLStateKey BuildKey() {
        TGLStateKey k;
        k.Fvf = FFvf;
        k.Lighting = FRs[kRsLighting] != 0;
        k.ColorVertex = FRs[kRsColorVertex] != 0;
        k.LocalViewer = FRs[kRsLocalViewer] != 0;
        k.Normalize = FRs[kRsNormalizeNormals] != 0;
        k.SpecularEnable = FRs[kRsSpecularEnable] != 0;
        k.Flat = FRs[kRsShadeMode] == 1;
        k.DiffuseSource = FRs[kRsDiffuseMaterialSource];
        k.SpecularSource = FRs[kRsSpecularMaterialSource];
        k.AmbientSource = FRs[kRsAmbientMaterialSource];
        k.EmissiveSource = FRs[kRsEmissiveMaterialSource];
        // With lighting off the lights keep the key's default, so switching them makes no new
        // program. Type 3 has a code of its own, the other types share 1, and an unlit slot is 0.
        if (k.Lighting)
            for (int i = 0; i < kGLLights; ++i)
                k.Lights[i] = !FLightOn[i] ? 0 : FLights[i].Type == 3 ? 3 : 1;
        // The table mode wins, and the vertex mode counts only when the table mode is 0. With fog
        // off the field keeps its default, so a leftover mode does not split the cache.
        if (FRs[kRsFogEnable]) k.FogMode = FRs[kRsFogTableMode] ? FRs[kRsFogTableMode] : FRs[kRsFogVertexMode];
        if (FRs[kRsAlphaTestEnable]) k.AlphaFunc = FRs[kRsAlphaFunc];
        for (int s = 0; s < kGLStages; ++s) {
            const auto& t = FTss[s];
            TGLStageKey& g = k.Stages[s];
            g.ColorOp = t[kTssColorOp];
            g.ColorArg1 = t[kTssColorArg1];
            g.ColorArg2 = t[kTssColorArg2];
            g.AlphaOp = t[kTssAlphaOp];
            g.AlphaArg1 = t[kTssAlphaArg1];
            g.AlphaArg2 = t[kTssAlphaArg2];
            g.TexCoordIndex = t[kTssTexCoordIndex];
            g.TransformFlags = t[kTssTextureTransformFlags];
            g.HasTexture = FStageTexture[s] != nullptr;
        }
        return k;
    }

    // Returns 0 on failure, with the driver's message added to the log and the shader already
    // deleted. The buffer is zeroed and GL is offered one byte less, so the text stays terminated.
    GLuint Compile(GLenum kind, const std::string& source, std::string& log) {
        GLuint sh = FGl.CreateShader(kind);
        const char* text = source.c_str();
        FGl.ShaderSource(sh, 1, &text, nullptr);
        FGl.CompileShader(sh);
        GLint ok = 0;
        FGl.GetShaderiv(sh, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char buf[2048] = {};
            FGl.GetShaderInfoLog(sh, sizeof buf - 1, nullptr, buf);
            log += buf;
            FGl.DeleteShader(sh);
            return 0;
        }
        return sh;
    }

    TGlProgram& ProgramFor(const TGLStateKey& key) {
        const std::string packed = key.Packed();
        auto it = FPrograms.find(packed);
        if (it != FPrograms.end()) return it->second;
        // The entry is made before compiling, so a failure is remembered with name 0 and later
        // draws with this key do not compile again. References into an unordered_map survive later
        // insertions, which lets callers keep the result.
        TGlProgram& p = FPrograms[packed];
        const std::string text = key.Text();
        std::vector<std::string> unknown;
        std::string vs = GLVertexSource(key), fs = GLFragmentSource(key, unknown);
        for (const std::string& u : unknown) Report("unknown state value: " + u);
        if (FBreakNextShader) {
            FBreakNextShader = false;
            fs += "this does not compile\n";
        }
        std::string log;
        // Both stages are compiled even when the first fails, so the report holds the messages of
        // both.
        GLuint v = Compile(GL_VERTEX_SHADER, vs, log), f = Compile(GL_FRAGMENT_SHADER, fs, log);
        GLuint prog = 0;
        if (v && f) {
            prog = FGl.CreateProgram();
            FGl.AttachShader(prog, v);
            FGl.AttachShader(prog, f);
            FGl.LinkProgram(prog);
            GLint ok = 0;
            FGl.GetProgramiv(prog, GL_LINK_STATUS, &ok);
            if (!ok) {
                char buf[2048] = {};
                FGl.GetProgramInfoLog(prog, sizeof buf - 1, nullptr, buf);
                log += buf;
                FGl.DeleteProgram(prog);
                prog = 0;
            }
        }
        // GL keeps an attached shader until its program is deleted, so the names can be given up
        // at once, whether the link worked or not.
        if (v) FGl.DeleteShader(v);
        if (f) FGl.DeleteShader(f);
        if (!prog) {
            Report("shader failed for state key [" + text + "]: " + log);
            return p;
        }
        p.Name = prog;
        for (int u = 0; u < kUniformCount; ++u) p.Loc[u] = FGl.GetUniformLocation(prog, kUniformNames[u]);
        // Uniform calls write to the program in use. Texture units are fixed per stage, so they
        // are set here once and SetUniforms leaves them out; FUsedProgram has to follow or the
        // draw would misjudge what is bound.
        FGl.UseProgram(prog);
        FUsedProgram = prog;
        FGl.Uniform1i(p.Loc[uTex0], 0);
        FGl.Uniform1i(p.Loc[uTex1], 1);
        FGl.Uniform1i(p.Loc[uTex2], 2);
        return p;
    }

    // ---- buffers and layout ----
    bool UploadBuffer(TDeviceResource* res, GLenum target) {
        const uint32_t id = NullResourceId(res);
        std::vector<uint8_t>* bytes = NullResourceBytes(res);
        // A resource without a number or without bytes cannot be uploaded, and the draw is
        // refused.
        if (!id || !bytes) return false;
        TGlBuffer& b = FBuffers[id];
        const bool fresh = !b.Name;
        if (fresh) FGl.GenBuffers(1, &b.Name);
        FGl.BindBuffer(target, b.Name);
        uint32_t begin = 0, end = 0;
        bool discarded = false;
        const bool written = NullBufferTakeWritten(res, begin, end, discarded);
        // The whole buffer goes when GL's store is new or of another size, when the contents were
        // discarded, or when the written span covers everything. Otherwise, with bytes 256 to 512
        // written in a buffer of 4096, just those 256 are sent.
        if (fresh || b.Size != bytes->size() || discarded || (written && begin == 0 && end >= bytes->size())) {
            // A fresh store: the driver orphans the old one, so a draw in flight keeps what it read.
            FGl.BufferData(target, GLsizeiptr(bytes->size()), bytes->data(), GL_STREAM_DRAW);
            b.Size = bytes->size();
        } else if (written) {
            // Appended or patched in place: only the span the locks wrote.
            FGl.BufferSubData(target, GLintptr(begin), GLsizeiptr(end - begin), bytes->data() + begin);
        }
        return true;
    }

    // Every index of the draw, with the base, names a vertex inside the stream: the driver never
    // reads past a buffer.
    bool IndicesInside(uint32_t startIndex, GLsizei count) {
        const std::vector<uint8_t>* ib = NullResourceBytes(FIndices);
        const std::vector<uint8_t>* vb = NullResourceBytes(FStream);
        if (!ib || !vb) return false;
        // Counts whole vertices: 3200 bytes with a stride of 32 make 100, and a partial one at the
        // end is not counted.
        const size_t vertices = vb->size() / FStride;
        // The largest index of the whole buffer, scanned once per write of the buffer: when it
        // is inside, every range of it is, and no draw scans its indices.
        const uint32_t id = NullResourceId(FIndices);
        const uint64_t version = NullResourceVersion(FIndices);
        // The number alone would miss a rewrite, and the version alone could belong to another
        // buffer, so both must match.
        if (id != FTopIndexBuffer || version != FTopIndexVersion) {
            uint16_t top = 0;
            for (size_t i = 0; i + 1 < ib->size(); i += 2) {
                uint16_t v;
                std::memcpy(&v, ib->data() + i, 2);
                top = std::max(top, v);
            }
            FTopIndexBuffer = id;
            FTopIndexVersion = version;
            FTopIndex = top;
        }
        // With 100 vertices and a largest index of 90, base 5 passes because 95 is below 100. Base
        // 20 fails here, yet the draw may use lower indices, so its own range is scanned next.
        if (size_t(FTopIndex) + FBaseVertex < vertices) return true;
        uint16_t top = 0;
        // The caller has already checked that this range lies inside the index buffer; the reads
        // rely on it.
        for (GLsizei i = 0; i < count; ++i) {
            uint16_t v;
            std::memcpy(&v, ib->data() + (size_t(startIndex) + size_t(i)) * 2, 2);
            top = std::max(top, v);
        }
        return size_t(top) + FBaseVertex < vertices;
    }

    void SetLayout() {
        // Attributes left on from the last layout would go on reading their old buffer at old
        // offsets. Locations 0 to 7 are the ones used below.
        for (GLuint i = 0; i < 8; ++i) FGl.DisableVertexAttribArray(i);
        size_t off = 0;
        // The running offset is the only record of where a field lies, so the calls must follow
        // the order of the fields in memory, and fields that are not drawn must still move it on.
        auto attrib = [&](GLuint loc, GLint size, GLenum type, bool norm, size_t bytes) {
            FGl.EnableVertexAttribArray(loc);
            FGl.VertexAttribPointer(loc, size, type, norm ? GL_TRUE : GL_FALSE, GLsizei(FStride),
                                    reinterpret_cast<const void*>(off));
            off += bytes;
        };
        switch (FFvf & 0xE) {
            case kFvfXyz: attrib(0, 3, GL_FLOAT, false, 12); break;
            case kFvfXyzRhw: attrib(0, 4, GL_FLOAT, false, 16); break;
            default: {
                // Blend weights follow the position; this device draws unblended.
                const size_t weights = ((FFvf & 0xE) - 4) / 2;
                // When the masked position bits are 8 there are two weights: 12 bytes of position
                // are read and 8 skipped, so the next field starts at byte 20.
                attrib(0, 3, GL_FLOAT, false, 12);
                off += weights * 4;
            }
        }
        if (FFvf & kFvfNormal) attrib(1, 3, GL_FLOAT, false, 12);
        if (FFvf & 0x020) off += 4;  // point size
        // Giving GL_BGRA as the size reorders packed ARGB into red, green, blue, alpha. GL allows
        // it only with normalised values, hence the flag.
        if (FFvf & kFvfDiffuse) attrib(2, GL_BGRA, GL_UNSIGNED_BYTE, true, 4);
        if (FFvf & kFvfSpecular) attrib(3, GL_BGRA, GL_UNSIGNED_BYTE, true, 4);
        const int sets = int((FFvf & kFvfTexCountMask) >> kFvfTexCountShift);
        // Sets go to locations 4 to 7, and a fifth or later one is left unread. Sets can differ in
        // size, so each one moves the offset by its own number of floats.
        for (int s = 0; s < sets && s < 4; ++s) {
            const int n = FvfTexCoordSize(FFvf, s);
            attrib(GLuint(4 + s), n, GL_FLOAT, false, size_t(n) * 4);
        }
    }

    // ---- textures ----
    bool UploadTexture(TDeviceResource* res, TGlTexture& t) {
        // A texture brings its chain of levels, while a surface of its own counts as a single
        // level. A resource that is neither leaves the list empty and fails.
        auto* tex = dynamic_cast<TDeviceTexture*>(res);
        std::vector<TSurfaceDesc> levels;
        if (tex) {
            for (uint32_t l = 0; l < tex->GetLevelCount(); ++l) {
                TSurfaceDesc d;
                tex->GetLevelDesc(l, d);
                levels.push_back(d);
            }
        } else if (auto* s = dynamic_cast<TDeviceSurface*>(res)) {
            levels.push_back(s->GetDesc());
        }
        if (levels.empty()) return false;
        TTexFormat f;
        if (!TexFormatOf(levels[0].Format, f)) {
            Report("texture format " + std::to_string(levels[0].Format));
            return false;
        }
        t.Format = levels[0].Format;
        t.Width = levels[0].Width;
        t.Height = levels[0].Height;
        t.Target = (levels[0].Usage & kUsageRenderTarget) != 0;
        FBoundTexture.fill(~0u);  // the unit it binds on is no longer what the cache says
        FGl.BindTexture(GL_TEXTURE_2D, t.Name);
        // GL otherwise expects levels down to one texel and treats a shorter chain as incomplete.
        // Three levels give a last level of 2.
        FGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels.size() - 1));
        if (f.Opaque) FGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
        // The two-channel format has no blue of its own, and GL would return 0 for it; here it
        // reads as one.
        if (levels[0].Format == kFmtV8U8) FGl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        for (size_t l = 0; l < levels.size(); ++l) {
            std::vector<uint8_t>* bytes = NullResourceBytes(res, uint32_t(l));
            const TSurfaceDesc& d = levels[l];
            // A null pointer makes GL set aside storage with undefined contents, which is enough
            // for a target that is drawn or cleared first.
            const void* data = bytes && !bytes->empty() ? bytes->data() : nullptr;
            // Compressed levels are described by their byte count; there is no pixel format or
            // type to give.
            if (IsCompressedFormat(d.Format))
                FGl.CompressedTexImage2D(GL_TEXTURE_2D, GLint(l), f.Internal, GLsizei(d.Width), GLsizei(d.Height), 0,
                                         GLsizei(FormatLevelBytes(d.Format, d.Width, d.Height)), data);
            else
                FGl.TexImage2D(GL_TEXTURE_2D, GLint(l), GLint(f.Internal), GLsizei(d.Width), GLsizei(d.Height), 0,
                               f.Format, f.Type, data);
        }
        return true;
    }

    // The GL texture of a texture or of a surface of its own, uploaded when its copy changed.
    TGlTexture* TextureFor(TDeviceResource* res) {
        const uint32_t id = NullResourceId(res);
        if (!id) return nullptr;
        TGlTexture& t = FTextures[id];
        if (!t.Name) FGl.GenTextures(1, &t.Name);
        const uint64_t version = NullResourceVersion(res);
        // A changed copy is uploaded again, except for a render target that already has its
        // storage. Its newest pixels are in GL, and a second upload would overwrite them.
        if (t.Version != version && !(t.Target && t.Version != ~0ull)) {
            // A failed entry is removed, so no empty texture stays in the cache. The next use
            // tries again, and Report keeps the message from repeating.
            if (!UploadTexture(res, t)) {
                FGl.DeleteTextures(1, &t.Name);
                FTextures.erase(id);
                return nullptr;
            }
            t.Version = version;
        }
        return &t;
    }

    void BindStages(const TGlProgram&) {
        // Address modes count from 1, so entry 0 just fills the place; the check below lets 1 to 5
        // through.
        static const GLint kAddress[] = {GL_REPEAT, GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE,
                                         GL_CLAMP_TO_BORDER, GL_MIRRORED_REPEAT};
        for (int s = 0; s < kGLStages; ++s) {
            TGlTexture* t = nullptr;
            if (FStageTexture[s]) {
                // The unit is made active before the lookup because an upload binds on whichever
                // unit is active. The upload also clears FBoundTexture, so the name is bound again
                // just below.
                FGl.ActiveTexture(GL_TEXTURE0 + GLenum(s));
                t = TextureFor(FStageTexture[s]);
            }
            const GLuint name = t ? t->Name : 0;
            if (FBoundTexture[s] != name) {
                FGl.ActiveTexture(GL_TEXTURE0 + GLenum(s));
                FGl.BindTexture(GL_TEXTURE_2D, name);
                FBoundTexture[s] = name;
            }
            if (!t) continue;
            const auto& st = FTss[s];
            auto address = [&](uint32_t v) -> GLint {
                if (v >= 1 && v <= 5) return kAddress[v];
                Report("texture address " + std::to_string(v));
                return GL_REPEAT;
            };
            // Filter numbers from 2 up are drawn as linear, lower ones as nearest.
            const bool magLinear = st[kTssMagFilter] >= 2, minLinear = st[kTssMinFilter] >= 2;
            GLint minf;
            // GL has one setting for both filtering and mip levels. A linear filter with mip
            // filter 2 gives GL_LINEAR_MIPMAP_LINEAR, while mip filter 0 must pick a name without
            // mipmaps or the smaller levels would be used.
            switch (st[kTssMipFilter]) {
                case 1: minf = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
                case 2: minf = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
                default: minf = minLinear ? GL_LINEAR : GL_NEAREST;
            }
            const TSamplerKey key{address(st[kTssAddressU]), address(st[kTssAddressV]), magLinear ? GL_LINEAR : GL_NEAREST,
                                  minf, st[kTssBorderColor], st[kTssMipMapLodBias]};
            // The comparison uses the translated values, so two settings that come out the same in
            // GL send nothing.
            if (key == FSamplerSent[s]) continue;
            FSamplerSent[s] = key;
            FGl.SamplerParameteri(FSamplers[s], GL_TEXTURE_WRAP_S, key.WrapS);
            FGl.SamplerParameteri(FSamplers[s], GL_TEXTURE_WRAP_T, key.WrapT);
            float border[4];
            ColorOf(key.Border, border);
            FGl.SamplerParameterfv(FSamplers[s], GL_TEXTURE_BORDER_COLOR, border);
            FGl.SamplerParameteri(FSamplers[s], GL_TEXTURE_MAG_FILTER, key.Mag);
            FGl.SamplerParameteri(FSamplers[s], GL_TEXTURE_MIN_FILTER, key.Min);
            FGl.SamplerParameterf(FSamplers[s], GL_TEXTURE_LOD_BIAS, AsFloat(key.Bias));
        }
    }

    void SetUniforms(const TGlProgram& p) {
        auto mat = [&](EUniform u, const TDeviceMatrix& m) {
            // The matrices are stored by rows for row vectors. Sent untransposed, GL takes the
            // rows as columns, so multiplying matrix by column vector in a shader gives the same
            // result as row vector by matrix.
            if (p.Loc[u] >= 0) FGl.UniformMatrix4fv(p.Loc[u], 1, GL_FALSE, &m.M[0][0]);
        };
        auto vec4 = [&](EUniform u, const float* v) {
            if (p.Loc[u] >= 0) FGl.Uniform4fv(p.Loc[u], 1, v);
        };
        auto color = [&](EUniform u, const TColorValue& c) {
            const float v[4] = {c.R, c.G, c.B, c.A};
            vec4(u, v);
        };
        mat(uWorld, FWorld);
        mat(uView, FView);
        mat(uProj, FProj);
        // One matrix is 16 floats, or 64 bytes. The stages are packed together because the uniform
        // is an array set in one call.
        if (p.Loc[uTexM] >= 0) {
            float m[kGLStages * 16];
            for (int s = 0; s < kGLStages; ++s) std::memcpy(m + s * 16, &FTexM[s].M[0][0], 64);
            FGl.UniformMatrix4fv(p.Loc[uTexM], kGLStages, GL_FALSE, m);
        }
        const float vp[4] = {float(FViewport.X), float(FViewport.Y), float(FViewport.Width), float(FViewport.Height)};
        vec4(uViewport, vp);
        // Window rows count from the bottom and a target's from the top, so the sign tells the
        // shader which way up to draw.
        if (p.Loc[uFlipY] >= 0) FGl.Uniform1f(p.Loc[uFlipY], FFbo ? -1.0f : 1.0f);
        color(uMatDiffuse, FMaterial.Diffuse);
        color(uMatAmbient, FMaterial.Ambient);
        color(uMatSpecular, FMaterial.Specular);
        color(uMatEmissive, FMaterial.Emissive);
        if (p.Loc[uMatPower] >= 0) FGl.Uniform1f(p.Loc[uMatPower], FMaterial.Power);
        float c[4];
        ColorOf(FRs[kRsAmbient], c);
        vec4(uAmbient, c);
        ColorOf(FRs[kRsTextureFactor], c);
        vec4(uTFactor, c);
        ColorOf(FRs[kRsFogColor], c);
        vec4(uFogColor, c);
        const float fog[3] = {AsFloat(FRs[kRsFogStart]), AsFloat(FRs[kRsFogEnd]), AsFloat(FRs[kRsFogDensity])};
        if (p.Loc[uFog] >= 0) FGl.Uniform3fv(p.Loc[uFog], 1, fog);
        if (p.Loc[uAlphaRef] >= 0) FGl.Uniform1f(p.Loc[uAlphaRef], float(FRs[kRsAlphaRef] & 0xFF));
        float bump[kGLStages * 4];
        // Reads the four bump matrix states by number, one after another, so their enumerators
        // must stay adjacent. Their values are float bits.
        for (int s = 0; s < kGLStages; ++s)
            for (int i = 0; i < 4; ++i) bump[s * 4 + i] = AsFloat(FTss[s][kTssBumpEnvMat00 + uint32_t(i)]);
        if (p.Loc[uBump] >= 0) FGl.Uniform4fv(p.Loc[uBump], kGLStages, bump);
        // A program using neither uniform skips the light work below.
        if (p.Loc[uLightDiffuse] < 0 && p.Loc[uLightAmbient] < 0) return;
        // There is room for eight lights, of four or three floats each, so kGLLights must not go
        // above 8.
        float dif[32], spe[32], amb[32], pos[24], dir[24], att[32];
        const auto& V = FView.M;
        for (int i = 0; i < kGLLights; ++i) {
            const TDeviceLight& l = FLights[i];
            const float d4[4] = {l.Diffuse.R, l.Diffuse.G, l.Diffuse.B, l.Diffuse.A};
            const float s4[4] = {l.Specular.R, l.Specular.G, l.Specular.B, l.Specular.A};
            const float a4[4] = {l.Ambient.R, l.Ambient.G, l.Ambient.B, l.Ambient.A};
            std::memcpy(dif + i * 4, d4, 16);
            std::memcpy(spe + i * 4, s4, 16);
            std::memcpy(amb + i * 4, a4, 16);
            // Into camera space with row vectors: p' = p V.
            const float p[3] = {l.Position.X, l.Position.Y, l.Position.Z};
            // Turned round to point towards the light: a light shining along 0, 0, 1 gives 0, 0,
            // -1 before the view is applied.
            const float d[3] = {-l.Direction.X, -l.Direction.Y, -l.Direction.Z};
            float dl = 0;
            for (int c2 = 0; c2 < 3; ++c2) {
                // A position also takes the translation in row 3 of the view, but a direction must
                // not, so the next line leaves it out.
                pos[i * 3 + c2] = p[0] * V[0][c2] + p[1] * V[1][c2] + p[2] * V[2][c2] + V[3][c2];
                dir[i * 3 + c2] = d[0] * V[0][c2] + d[1] * V[1][c2] + d[2] * V[2][c2];
                dl += dir[i * 3 + c2] * dir[i * 3 + c2];
            }
            // The view may scale, so the length is brought back to one. A zero direction stays
            // zero instead of dividing by zero.
            dl = dl > 0 ? 1.0f / std::sqrt(dl) : 0.0f;
            for (int c2 = 0; c2 < 3; ++c2) dir[i * 3 + c2] *= dl;
            // A range of 0 or less is replaced by one so large that it sets no practical limit.
            const float t4[4] = {l.Range > 0 ? l.Range : 1e30f, l.Attenuation0, l.Attenuation1, l.Attenuation2};
            std::memcpy(att + i * 4, t4, 16);
        }
        if (p.Loc[uLightDiffuse] >= 0) FGl.Uniform4fv(p.Loc[uLightDiffuse], kGLLights, dif);
        if (p.Loc[uLightSpecular] >= 0) FGl.Uniform4fv(p.Loc[uLightSpecular], kGLLights, spe);
        if (p.Loc[uLightAmbient] >= 0) FGl.Uniform4fv(p.Loc[uLightAmbient], kGLLights, amb);
        if (p.Loc[uLightPos] >= 0) FGl.Uniform3fv(p.Loc[uLightPos], kGLLights, pos);
        if (p.Loc[uLightDir] >= 0) FGl.Uniform3fv(p.Loc[uLightDir], kGLLights, dir);
        if (p.Loc[uLightAtt] >= 0) FGl.Uniform4fv(p.Loc[uLightAtt], kGLLights, att);
    }

    // Factors 12 and 13 are replaced by ApplyFixedStates before they get here. An unknown number
    // is reported and blends as GL_ONE.
    GLenum BlendFactor(uint32_t v) {
        switch (v) {
            case 1: return GL_ZERO;
            case 2: return GL_ONE;
            case 3: return GL_SRC_COLOR;
            case 4: return GL_ONE_MINUS_SRC_COLOR;
            case 5: return GL_SRC_ALPHA;
            case 6: return GL_ONE_MINUS_SRC_ALPHA;
            case 7: return GL_DST_ALPHA;
            case 8: return GL_ONE_MINUS_DST_ALPHA;
            case 9: return GL_DST_COLOR;
            case 10: return GL_ONE_MINUS_DST_COLOR;
            case 11: return GL_SRC_ALPHA_SATURATE;
            default: Report("blend factor " + std::to_string(v)); return GL_ONE;
        }
    }

    void ApplyFixedStates() {
        if (FRs[kRsAlphaBlendEnable]) {
            FGl.Enable(GL_BLEND);
            uint32_t src = FRs[kRsSrcBlend], dst = FRs[kRsDestBlend];
            // Both-alpha factors name the pair at once.
            if (src == 12 || src == 13) {
                // Factor 12 becomes 5 and 6, source alpha and its inverse, and 13 the same pair
                // swapped; the destination state is ignored. The destination is worked out first,
                // because the next line overwrites the source.
                dst = src == 12 ? 6 : 5;
                src = src == 12 ? 5 : 6;
            }
            FGl.BlendFunc(BlendFactor(src), BlendFactor(dst));
        } else FGl.Disable(GL_BLEND);
        if (FRs[kRsZEnable]) {
            FGl.Enable(GL_DEPTH_TEST);
            const uint32_t f = FRs[kRsZFunc];
            if (f < 1 || f > 8) Report("depth function " + std::to_string(f));
            // GL's comparison names follow one another in the same order, so adding the number
            // less one is enough. One out of range is drawn as GL_LEQUAL.
            FGl.DepthFunc(f >= 1 && f <= 8 ? GL_NEVER + (f - 1) : GL_LEQUAL);
        } else FGl.Disable(GL_DEPTH_TEST);
        FGl.DepthMask(FRs[kRsZWriteEnable] ? GL_TRUE : GL_FALSE);
        // A bias of 2 gives a slope factor of -2 and -32 units. Fill and line offsets are switched
        // together, so wireframe drawing is moved the same way.
        const uint32_t bias = FRs[kRsZBias];
        if (bias) {
            FGl.Enable(GL_POLYGON_OFFSET_FILL);
            FGl.Enable(GL_POLYGON_OFFSET_LINE);
            // A higher bias draws nearer, each step a coarse one (a single depth unit is lost
            // in the rounding of some rasterisers).
            FGl.PolygonOffset(-float(bias), -float(bias) * 16);
        } else {
            FGl.Disable(GL_POLYGON_OFFSET_FILL);
            FGl.Disable(GL_POLYGON_OFFSET_LINE);
        }
        // Front faces wind clockwise as seen; a target, drawn upside down, sees them turned.
        const uint32_t cull = FRs[kRsCullMode];
        if (cull == 2 || cull == 3) {
            FGl.Enable(GL_CULL_FACE);
            FGl.FrontFace(GL_CW);
            const bool cullClockwise = cull == 2;
            // In the window, mode 2 culls GL_FRONT, the clockwise faces, and mode 3 culls GL_BACK.
            // In a target the flip reverses the winding, so the two swap.
            FGl.CullFace((cullClockwise != (FFbo != 0)) ? GL_FRONT : GL_BACK);
        } else {
            if (cull != 1) Report("cull mode " + std::to_string(cull));
            FGl.Disable(GL_CULL_FACE);
        }
        const uint32_t fill = FRs[kRsFillMode];
        FGl.PolygonMode(GL_FRONT_AND_BACK, fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL);
        if (FRs[kRsMultiSampleAntialias]) FGl.Enable(GL_MULTISAMPLE);
        else FGl.Disable(GL_MULTISAMPLE);
    }

    // ---- render targets ----
    GLuint DepthBufferFor(TDeviceSurface* s) {
        // One renderbuffer serves a depth surface in all the framebuffers it is attached to, so
        // its depth values stay when the colour target changes. It has 24 depth and 8 stencil bits
        // whatever the surface's format.
        const uint32_t id = NullResourceId(s);
        GLuint& rb = FDepthBuffers[id];
        if (!rb) {
            TSurfaceDesc d = s->GetDesc();
            FGl.GenRenderbuffers(1, &rb);
            FGl.BindRenderbuffer(GL_RENDERBUFFER, rb);
            FGl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(d.Width), GLsizei(d.Height));
        }
        return rb;
    }

    GLuint FramebufferFor(TDeviceSurface* target, TDeviceSurface* depth) {
        uint32_t level = 0;
        TDeviceResource* colorRes = NullSurfaceTexture(target, level);
        // A surface inside a texture is drawn into that texture at its level, so that sampling
        // sees the result. A surface of its own gets a GL texture itself.
        if (!colorRes) colorRes = target;
        const uint32_t colorId = NullResourceId(colorRes), depthId = depth ? NullResourceId(depth) : 0;
        if (!colorId) return 0;
        // The colour number fills the upper half and the depth number the lower: 5 with 9 gives
        // 0x0000000500000009, and no depth leaves the lower half 0. Freed takes the two halves
        // apart again.
        const uint64_t key = uint64_t(colorId) << 32 | depthId;
        auto it = FFramebuffers.find(key);
        if (it != FFramebuffers.end()) return it->second;
        TGlTexture* t = TextureFor(colorRes);
        if (!t) return 0;
        // From here on GL has the newest pixels, and TextureFor must not upload over them.
        t->Target = true;
        GLuint fbo = 0;
        FGl.GenFramebuffers(1, &fbo);
        FGl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
        FGl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->Name, GLint(level));
        if (depth)
            FGl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, DepthBufferFor(depth));
        const GLenum status = FGl.CheckFramebufferStatus(GL_FRAMEBUFFER);
        // The status has to be asked while the new framebuffer is bound; then the one in use is
        // put back, since this can run in the middle of a copy.
        FGl.BindFramebuffer(GL_FRAMEBUFFER, FFbo);
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            Report("render target incomplete: " + std::to_string(status));
            // An incomplete framebuffer is not cached, so a later request builds it again.
            FGl.DeleteFramebuffers(1, &fbo);
            return 0;
        }
        FFramebuffers[key] = fbo;
        return fbo;
    }

    // A null resource was freed: so are the GL objects made for it.
    void Freed(uint32_t id) {
        Current();
        // GL hands freed names out again: nothing cached may stand for one.
        FBoundTexture.fill(~0u);
        FLayout = {};
        // A stage may lose its texture below, which changes the state key, so the next draw must
        // build a new one.
        ++FStateVersion;
        if (auto t = FTextures.find(id); t != FTextures.end()) {
            FGl.DeleteTextures(1, &t->second.Name);
            FTextures.erase(t);
        }
        if (auto b = FBuffers.find(id); b != FBuffers.end()) {
            FGl.DeleteBuffers(1, &b->second.Name);
            FBuffers.erase(b);
        }
        if (auto r = FDepthBuffers.find(id); r != FDepthBuffers.end()) {
            FGl.DeleteRenderbuffers(1, &r->second);
            FDepthBuffers.erase(r);
        }
        for (auto f = FFramebuffers.begin(); f != FFramebuffers.end();) {
            // The resource may be the colour half or the depth half of a key, so both are
            // compared.
            if (uint32_t(f->first >> 32) == id || uint32_t(f->first) == id) {
                // GL falls back to framebuffer 0 when the bound one is deleted, and the copy
                // follows it.
                if (FFbo == f->second) FFbo = 0;
                FGl.DeleteFramebuffers(1, &f->second);
                f = FFramebuffers.erase(f);
            } else ++f;
        }
        // These pointers hold no reference and would dangle once the resource is gone.
        for (auto*& t : FStageTexture)
            if (t && NullResourceId(t) == id) t = nullptr;
        if (FStream && NullResourceId(FStream) == id) FStream = nullptr;
        if (FIndices && NullResourceId(FIndices) == id) FIndices = nullptr;
    }

    TGLWindow FGLWindow;
    SDL_Window* FWindow;
    SDL_GLContext FContext;
    TGlApi FGl;
    TPresentParameters FParams;
    std::array<uint32_t, kRsCount> FRs{};
    std::array<std::array<uint32_t, kTssCount>, 8> FTss{};
    TDeviceMatrix FWorld, FView, FProj;
    std::array<TDeviceMatrix, kGLStages> FTexM{};
    TViewport FViewport;
    TDeviceMaterial FMaterial;
    std::array<TDeviceLight, kGLLights> FLights{};
    std::array<bool, kGLLights> FLightOn{};
    TDeviceVertexBuffer* FStream = nullptr;
    uint32_t FStride = 0;
    TDeviceIndexBuffer* FIndices = nullptr;
    // The largest index of an index buffer as last written (buffer number and write count).
    uint32_t FTopIndexBuffer = 0;
    uint64_t FTopIndexVersion = 0;
    uint16_t FTopIndex = 0;
    uint32_t FBaseVertex = 0;
    uint32_t FFvf = kFvfXyz;
    std::array<TDeviceTexture*, kGLStages> FStageTexture{};
    // The height is what turns top-down rows into the window's bottom-up ones.
    uint32_t FTargetWidth = 0, FTargetHeight = 0;
    // An FFbo of 0 means drawing to the window, and it is also what chooses the row direction, the
    // flip and the culled side.
    GLuint FFbo = 0, FVao = 0;
    GLuint FSamplers[kGLStages]{};
    std::unordered_map<uint32_t, TGlTexture> FTextures;
    std::unordered_map<uint32_t, TGlBuffer> FBuffers;
    std::unordered_map<uint32_t, GLuint> FDepthBuffers;
    std::map<uint64_t, GLuint> FFramebuffers;
    // Programs depend on state and not on resources, so Freed leaves them alone and they stay
    // until the device goes.
    std::unordered_map<std::string, TGlProgram> FPrograms;
    std::set<std::string> FReported;
    std::vector<std::string> FProblems;
    bool FBreakNextShader = false;
    SDL_Cursor* FCursor = nullptr;
    int FLoseAtPresent = 0, FPresents = 0;
    // What the GL context holds already: a draw sends only what changed.
    uint64_t FStateVersion = 1, FFixedApplied = 0, FKeyVersion = 0;
    // Points into FPrograms, which is safe to keep because no entry is erased while the device
    // lives.
    TGlProgram* FProgram = nullptr;  // the program of the state version FKeyVersion
    TLayoutKey FLayout;
    GLuint FUsedProgram = 0;
    // A value of 0 stands for no texture on the unit, and ~0u for not known, which forces a bind
    // at the next draw.
    std::array<GLuint, kGLStages> FBoundTexture{};
    std::array<TSamplerKey, kGLStages> FSamplerSent{};
    std::shared_ptr<bool> FLossInjected;
};

}  // namespace

TGLGraphicsSystem::TGLGraphicsSystem() : FLossInjected(std::make_shared<bool>(false)) {
    // The null device underneath keeps the resources' bytes, never a text per call.
    RefuseCallLog();
    // The facts probe asked GL already: the adapter's description, memory and formats.
    for (TNullAdapter& a : Adapters()) {
        a.DisplayFormats = {kFmtX8R8G8B8, kFmtR5G6B5};
        a.Caps.MaxTextureWidth = a.Caps.MaxTextureHeight = 8192;
        a.Caps.TextureOpCaps |= kTexOpCapsBumpEnvMap;
        // The engine is offered as many stages at once as the generated programs can draw.
        a.Caps.MaxSimultaneousTextures = kGLStages;
        a.MaxMultiSampleType = 4;
        a.TextureFormats.push_back(kFmtX1R5G5B5);
        a.TextureFormats.push_back(kFmtV8U8);
    }
    // Only the exact text "0" switches compressed formats off; an unset variable or another value
    // changes nothing.
    if (const char* v = std::getenv("VARGANTS_GL_S3TC"); v && std::strcmp(v, "0") == 0) SetCompressedTextures(false);
    // Text that is not a number reads as 0, which leaves the forced loss off.
    if (const char* v = std::getenv("VARGANTS_GL_LOSE_AT_PRESENT")) FLoseAtPresent = std::atoi(v);
}

void TGLGraphicsSystem::SetCompressedTextures(bool on) {
    FS3TCWanted = on;
    for (TNullAdapter& a : Adapters()) {
        auto& f = a.TextureFormats;
        // Compressed formats are taken out first even when they are wanted, so calling this twice
        // lists none of them twice.
        f.erase(std::remove_if(f.begin(), f.end(), [](uint32_t x) { return IsCompressedFormat(x); }), f.end());
        if (on) f.insert(f.end(), {kDxt1, kDxt3, kDxt5});
    }
}

TDeviceResult TGLGraphicsSystem::CreateDevice(uint32_t adapter, uint32_t deviceType, uintptr_t focusWindow,
                                              uint32_t behaviorFlags, TPresentParameters& params,
                                              std::unique_ptr<IDevice>& out) {
    // Acts only on a loss forced by Present. The restore has to come before the inner device is
    // made, and the flag is cleared so that it happens once.
    if (*FLossInjected) {
        // The engine released the lost device and asks for a new one: that one works.
        RestoreDevice();
        *FLossInjected = false;
    }
    std::unique_ptr<IDevice> inner;
    TDeviceResult r = TNullGraphicsSystem::CreateDevice(adapter, deviceType, focusWindow, behaviorFlags, params, inner);
    if (r != kDeviceOk) return r;
    std::string why;
    // From here on a failure must undo what was started: the video first, then the window as well.
    // The inner device goes by itself with its unique_ptr.
    if (!StartVideoForWindows(why)) return kErrNotAvailable;
    TGLWindowRequest request;
    request.Caption = "Vargants Arena";
    request.Width = int(params.BackBufferWidth);
    request.Height = int(params.BackBufferHeight);
    request.FullScreen = !params.Windowed;
    // Formats other than the 16-bit one ask for 24 bits, even where no depth buffer was requested.
    request.DepthBits = params.AutoDepthStencilFormat == kFmtD16 ? 16 : 24;
    request.Samples = int(params.MultiSampleType);
    TGLWindow window;
    TGlApi gl;
    if (!OpenGLWindow(request, window, why)) {
        StopVideoForWindows();
        return kErrNotAvailable;
    }
    // Can run only after the window is open, because the lookups need its context.
    if (!gl.Load()) {
        CloseGLWindow(window);
        StopVideoForWindows();
        return kErrNotAvailable;
    }
    // Without the driver's S3TC the format tests answer no and the engine decompresses.
    if (FS3TCWanted && !gl.HasExtension("GL_EXT_texture_compression_s3tc")) {
        SetCompressedTextures(false);
        FS3TCWanted = true;  // the wish stays for the next device, which may have it
    }
    // In the program, the device's window is the game's main window.
    Application().AdoptMainWindow(window.Window);
    // The device now owns the window, and its destructor closes it and stops the video. The loss
    // flag is shared, so it outlives this device and is there for the next one.
    out = std::make_unique<TGLDevice>(std::move(inner), window, gl, params, FLoseAtPresent, FLossInjected);
    return kDeviceOk;
}

// A device of another kind, or a null pointer, gives -1, which cannot be mistaken for an empty
// cache.
int GLResourceObjectCount(IDevice* d) {
    auto* g = dynamic_cast<TGLDevice*>(d);
    return g ? g->ResourceObjects() : -1;
}

// Returns a copy, so the list stays usable after the device is gone.
std::vector<std::string> GLDeviceProblems(IDevice* d) {
    auto* g = dynamic_cast<TGLDevice*>(d);
    return g ? g->Problems() : std::vector<std::string>{};
}

// Does nothing for a device of another kind.
void GLBreakNextShader(IDevice* d) {
    if (auto* g = dynamic_cast<TGLDevice*>(d)) g->BreakNextShader();
}

}  // namespace platform
