/*
 * Turns a TGLStateKey, a record of fixed-function states, into the text of a GLSL 3.30 vertex
 * shader and fragment shader. The vertex source transforms, lights and picks texture coordinates;
 * the fragment source carries one running colour, cur, through the texture stages, then adds
 * specular, fog and the alpha test. States in the key are settled while the text is built, so
 * changing one means another shader, while matrices, colours and light values stay uniforms. Both
 * sources must come from the same key, or their varyings may not link. Stage, fog and alpha values
 * the fragment generator does not know go to the caller's list, and a fallback takes their place.
 */
#include "platform/gl/GLShaderGen.h"

#include <cstring>

namespace platform {

namespace {

// Texture stage operations and arguments, as the engine's data numbers them.
enum : uint32_t {
    // Numbered by position from 1, so inserting a name shifts the ones after it away from the
    // data. 17 to 21 and 23 have no name here and fall to the default in Op.
    kOpDisable = 1, kOpSelectArg1, kOpSelectArg2, kOpModulate, kOpModulate2x, kOpModulate4x, kOpAdd, kOpAddSigned,
    kOpAddSigned2x, kOpSubtract, kOpAddSmooth, kOpBlendDiffuseAlpha, kOpBlendTextureAlpha, kOpBlendFactorAlpha,
    kOpBlendTextureAlphaPm, kOpBlendCurrentAlpha, kOpBumpEnvMap = 22, kOpDotProduct3 = 24
};
enum : uint32_t { kArgDiffuse = 0, kArgCurrent, kArgTexture, kArgTFactor, kArgSpecular, kArgTemp };
// Flag bits above the argument's low four, which pick the source: 0x32 is the texture's alpha,
// replicated and then complemented.
constexpr uint32_t kArgComplement = 0x10, kArgAlphaReplicate = 0x20;
// These sit in the upper 16 bits of TexCoordIndex; the lower 16 hold the coordinate set.
constexpr uint32_t kTciCameraNormal = 0x10000, kTciCameraPosition = 0x20000, kTciCameraReflection = 0x30000;
// Lies just above the low byte of TransformFlags, which holds the coordinate count: 259 is a count
// of 3, projected.
constexpr uint32_t kTtffProjected = 256;

std::string S(int i) { return std::to_string(i); }

// Gives the GLSL text of one stage argument, as a plain name or a closed expression, so Op can
// paste it beside any operator without more brackets. An unknown source is noted in the list and
// read as cur, which is in scope at each stage.
std::string Arg(uint32_t a, int stage, std::vector<std::string>& unknown) {
    std::string base;
    switch (a & 0xF) {
        case kArgDiffuse: base = "vDiffuse"; break;
        case kArgCurrent: base = "cur"; break;
        case kArgTexture: base = "t" + S(stage); break;
        case kArgTFactor: base = "uTFactor"; break;
        case kArgSpecular: base = "vSpecular"; break;
        case kArgTemp: base = "vec4(0.0)"; break;
        default:
            unknown.push_back("stage " + S(stage) + " argument " + S(int(a)));
            base = "cur";
    }
    // Replication comes before the complement, so both flags together give 1 - alpha in all four
    // channels. The other order would give the same value but the brackets here are built for this
    // one.
    if (a & kArgAlphaReplicate) base = "vec4((" + base + ").a)";
    if (a & kArgComplement) base = "(vec4(1.0) - " + base + ")";
    return base;
}

// The expression of one operation on vec4 arguments a1, a2 of stage s.
std::string Op(uint32_t op, const std::string& a1, const std::string& a2, int s, const char* what,
               std::vector<std::string>& unknown) {
    // Names the stage's sample, which GLFragmentSource declares ahead of the expression even when
    // no texture is bound.
    const std::string t = "t" + S(s);
    switch (op) {
        case kOpSelectArg1: return a1;
        case kOpSelectArg2: return a2;
        case kOpModulate: return a1 + " * " + a2;
        case kOpModulate2x: return "2.0 * " + a1 + " * " + a2;
        case kOpModulate4x: return "4.0 * " + a1 + " * " + a2;
        case kOpAdd: return a1 + " + " + a2;
        // Biased add: 0.7 and 0.6 give 0.8, and an argument of 0.5 changes nothing. Sums may leave
        // 0..1 here; the caller clamps once per stage.
        case kOpAddSigned: return a1 + " + " + a2 + " - vec4(0.5)";
        case kOpAddSigned2x: return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
        case kOpSubtract: return a1 + " - " + a2;
        case kOpAddSmooth: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
        // GLSL's mix returns its first operand at weight 0, so a2 goes first: alpha 1 gives a1,
        // alpha 0 gives a2.
        case kOpBlendDiffuseAlpha: return "mix(" + a2 + ", " + a1 + ", vDiffuse.a)";
        case kOpBlendTextureAlpha: return "mix(" + a2 + ", " + a1 + ", " + t + ".a)";
        case kOpBlendFactorAlpha: return "mix(" + a2 + ", " + a1 + ", uTFactor.a)";
        case kOpBlendTextureAlphaPm: return a1 + " + " + a2 + " * (1.0 - " + t + ".a)";
        case kOpBlendCurrentAlpha: return "mix(" + a2 + ", " + a1 + ", cur.a)";
        // Maps bytes-as-colours to signed vectors by taking off 0.5; the factor 4 undoes the two
        // halvings. (1, 0.5, 0.5) with itself gives 4 * 0.25 = 1.
        case kOpDotProduct3: return "vec4(clamp(4.0 * dot((" + a1 + ").rgb - 0.5, (" + a2 + ").rgb - 0.5), 0.0, 1.0))";
        // Leaves the colour alone: the effect of this operation is the shift GLFragmentSource adds
        // to the next stage's coordinates.
        case kOpBumpEnvMap: return "cur";
        default:
            unknown.push_back("stage " + S(s) + " " + what + " operation " + S(int(op)));
            return a1;
    }
}

// Settles the VARYING placeholder in front of the two colours. Flat shading needs the same
// qualifier on both sides of the link, so both generators end here with k.Flat. The loop ends
// because neither replacement contains the mark.
std::string Qualify(std::string s, bool flat) {
    const std::string mark = "VARYING ";
    for (size_t at; (at = s.find(mark)) != std::string::npos;) s.replace(at, mark.size(), flat ? "flat " : "");
    return s;
}

}  // namespace

// Each set has two bits from bit 16 up, and 0 means two values, so a format that sets none of them
// has 2D coordinates. With set 1, bits 18 and 19 holding 1 mean three values. The set must be 0 to
// 7, or the shift leaves the 32-bit word.
int FvfTexCoordSize(uint32_t fvf, int set) {
    switch ((fvf >> (16 + 2 * set)) & 3) {
        case 1: return 3;
        case 2: return 4;
        case 3: return 1;
        default: return 2;
    }
}

// Readable form of the key. Neighbouring flags run together without separators: light=1010 is
// lighting and local viewer on, vertex colours and normalizing off.
std::string TGLStateKey::Text() const {
    std::string t = "fvf=" + S(int(Fvf)) + " light=" + S(Lighting) + S(ColorVertex) + S(LocalViewer) + S(Normalize) +
                    " specular=" + S(SpecularEnable) + " flat=" + S(Flat) + " src=" + S(int(DiffuseSource)) + S(int(SpecularSource)) +
                    S(int(AmbientSource)) + S(int(EmissiveSource)) + " lights=";
    for (uint8_t l : Lights) t += S(l);
    t += " fog=" + S(int(FogMode)) + " atest=" + S(int(AlphaFunc));
    for (int s = 0; s < kGLStages; ++s) {
        const TGLStageKey& k = Stages[s];
        t += " st" + S(s) + "=" + S(int(k.ColorOp)) + "," + S(int(k.ColorArg1)) + "," + S(int(k.ColorArg2)) + "," +
             S(int(k.AlphaOp)) + "," + S(int(k.AlphaArg1)) + "," + S(int(k.AlphaArg2)) + "," +
             S(int(k.TexCoordIndex)) + "," + S(int(k.TransformFlags)) + "," + S(k.HasTexture);
    }
    return t;
}

// Compact binary form: keys that differ in a state written here give different bytes. A new key
// field that changes the shader text must be added here too, or two different shaders would look
// alike. The bytes follow the machine's byte order and may include zeros, so treat the result as a
// sized block and not as C text.
std::string TGLStateKey::Packed() const {
    // Room for ten words of general state, two spare, and nine per stage. A field added to a stage
    // needs the 9 raised as well.
    uint32_t v[12 + 9 * kGLStages];
    size_t n = 0;
    v[n++] = Fvf;
    v[n++] = uint32_t(Lighting) | uint32_t(ColorVertex) << 1 | uint32_t(LocalViewer) << 2 | uint32_t(Normalize) << 3 |
             uint32_t(SpecularEnable) << 4 | uint32_t(Flat) << 5;
    v[n++] = DiffuseSource;
    v[n++] = SpecularSource;
    v[n++] = AmbientSource;
    v[n++] = EmissiveSource;
    static_assert(kGLLights == 8, "the lights pack into two words");
    uint32_t lights[2] = {};
    // Copies the eight one-byte light types as a block; the assertion above keeps the sizes in
    // step.
    std::memcpy(lights, Lights.data(), sizeof lights);
    v[n++] = lights[0];
    v[n++] = lights[1];
    v[n++] = FogMode;
    v[n++] = AlphaFunc;
    for (const TGLStageKey& g : Stages) {
        v[n++] = g.ColorOp;
        v[n++] = g.ColorArg1;
        v[n++] = g.ColorArg2;
        v[n++] = g.AlphaOp;
        v[n++] = g.AlphaArg1;
        v[n++] = g.AlphaArg2;
        v[n++] = g.TexCoordIndex;
        v[n++] = g.TransformFlags;
        v[n++] = g.HasTexture;
    }
    // Takes n words and not the whole array, since the spare words at the end are never set.
    return std::string(reinterpret_cast<const char*>(v), n * sizeof(uint32_t));
}

// Builds the vertex shader. The attribute locations 0 to 7 and the uniform names in the text are a
// contract with the code that feeds the program. Attributes the format lacks stay declared, but
// colours and coordinates get constants in their place.
std::string GLVertexSource(const TGLStateKey& k) {
    const bool rhw = (k.Fvf & 0xE) == kFvfXyzRhw;
    const bool normal = (k.Fvf & kFvfNormal) != 0;
    const bool diffuse = (k.Fvf & kFvfDiffuse) != 0, specular = (k.Fvf & kFvfSpecular) != 0;
    const int sets = int((k.Fvf & kFvfTexCountMask) >> kFvfTexCountShift);
    std::string s = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec4 aTex0;
layout(location = 5) in vec4 aTex1;
layout(location = 6) in vec4 aTex2;
layout(location = 7) in vec4 aTex3;
uniform mat4 uWorld, uView, uProj;
uniform mat4 uTexM[3];
uniform vec4 uViewport;
uniform float uFlipY;
uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uMatPower;
uniform vec4 uAmbient;
uniform vec4 uLightDiffuse[8], uLightSpecular[8], uLightAmbient[8];
uniform vec3 uLightPos[8], uLightDir[8];
uniform vec4 uLightAtt[8];
VARYING out vec4 vDiffuse;
VARYING out vec4 vSpecular;
out vec4 vTex0, vTex1, vTex2;
out float vFogDist;
vec4 TexSet(int i) {
    if (i == 0) return aTex0;
    if (i == 1) return aTex1;
    if (i == 2) return aTex2;
    return aTex3;
}
void main() {
    vec3 P = vec3(0.0), N = vec3(0.0);
)";
    // Positions already in pixels skip the matrices. With a viewport at 0 and 640 wide, x = 319.5
    // lands on 0, the centre. aPos.w holds 1/w, so 0.25 gives w = 4; multiplying by w cancels GL's
    // later divide yet keeps varyings perspective-correct. Zero would divide by zero, so it counts
    // as w = 1.
    if (rhw) {
        s += R"(    // Pixel centres sit on whole coordinates here, half a pixel off GL's.
    vec2 ndc = vec2((aPos.x + 0.5 - uViewport.x) / uViewport.z * 2.0 - 1.0,
                    1.0 - (aPos.y + 0.5 - uViewport.y) / uViewport.w * 2.0);
    float w = aPos.w != 0.0 ? 1.0 / aPos.w : 1.0;
    gl_Position = vec4(ndc.x * w, ndc.y * w * uFlipY, (aPos.z * 2.0 - 1.0) * w, w);
    vFogDist = w;
)";
    } else {
        s += R"(    mat4 worldView = uView * uWorld;
    vec4 Pc = worldView * vec4(aPos.xyz, 1.0);
    P = Pc.xyz;
)";
        // Without normalizing, a scaled world matrix stretches N and with it the light. Without a
        // normal in the format N stays zero, so lights add just their ambient part.
        if (normal) s += k.Normalize ? "    N = normalize(mat3(worldView) * aNormal);\n" : "    N = mat3(worldView) * aNormal;\n";
        s += R"(    vec4 clip = uProj * Pc;
    // Depth from 0..1 to GL's -1..1; rows of targets run top down.
    gl_Position = vec4(clip.x, clip.y * uFlipY, clip.z * 2.0 - clip.w, clip.w);
    vFogDist = abs(clip.w);
)";
    }
    const std::string vd = diffuse ? "aDiffuse" : "vec4(1.0)";
    const std::string vs = specular ? "aSpecular" : "vec4(0.0)";
    // Pretransformed vertices have no camera-space position or normal, so they take the unlit path
    // even with lighting on.
    if (k.Lighting && !rhw) {
        // Picks a material colour's origin: 1 is the vertex diffuse, 2 the vertex specular. If the
        // format lacks that colour, or vertex colours are off, the material uniform stands in.
        auto src = [&](uint32_t which, const char* material) -> std::string {
            if (k.ColorVertex && which == 1 && diffuse) return vd;
            if (k.ColorVertex && which == 2 && specular) return vs;
            return material;
        };
        s += "    vec4 md = " + src(k.DiffuseSource, "uMatDiffuse") + ";\n";
        s += "    vec4 ma = " + src(k.AmbientSource, "uMatAmbient") + ";\n";
        s += "    vec4 ms = " + src(k.SpecularSource, "uMatSpecular") + ";\n";
        s += "    vec4 me = " + src(k.EmissiveSource, "uMatEmissive") + ";\n";
        s += "    vec3 amb = uAmbient.rgb, dif = vec3(0.0), spe = vec3(0.0);\n";
        // V points from the surface to the eye. Without a local viewer it is one fixed direction,
        // towards the camera down the z axis.
        s += k.LocalViewer ? "    vec3 V = -normalize(P);\n" : "    vec3 V = vec3(0.0, 0.0, -1.0);\n";
        for (int i = 0; i < kGLLights; ++i) {
            // Each light in use gets its own block, so L, att, d and nl can be declared again, and
            // unused lights cost nothing in the shader.
            if (!k.Lights[i]) continue;
            const std::string n = S(i);
            s += "    {\n        vec3 L; float att = 1.0;\n";
            if (k.Lights[i] == 3) {
                // L enters dot(N, L) as it is, so the uniform must hold the direction towards the
                // light, in camera space.
                s += "        L = uLightDir[" + n + "];\n";
            } else {
                // The light position must be in camera space, like P. A vertex exactly at the
                // light gets a zero L in place of a division by zero.
                s += "        L = uLightPos[" + n + "] - P;\n        float d = length(L);\n        L = d > 0.0 ? L / d : vec3(0.0);\n";
                // uLightAtt holds the range, then the constant, linear and quadratic factors. With
                // (100, 1, 0.1, 0), d = 10 gives 1 / 2 = 0.5 and d = 101 gives 0. The floor of
                // 1e-6 covers three zero factors.
                s += "        att = d > uLightAtt[" + n + "].x ? 0.0 : 1.0 / max(uLightAtt[" + n + "].y + uLightAtt[" + n +
                     "].z * d + uLightAtt[" + n + "].w * d * d, 1e-6);\n";
            }
            s += "        float nl = max(dot(N, L), 0.0);\n";
            s += "        amb += uLightAmbient[" + n + "].rgb * att;\n";
            s += "        dif += uLightDiffuse[" + n + "].rgb * nl * att;\n";
            // The nl test keeps highlights off surfaces turned away from the light.
            if (k.SpecularEnable)
                s += "        if (nl > 0.0) spe += uLightSpecular[" + n + "].rgb * pow(max(dot(N, normalize(L + V)), 0.0), uMatPower) * att;\n";
            s += "    }\n";
        }
        // Alpha comes from the diffuse source alone; lights do not change it.
        s += "    vDiffuse = clamp(vec4(me.rgb + ma.rgb * amb + md.rgb * dif, md.a), 0.0, 1.0);\n";
        s += "    vSpecular = clamp(vec4(ms.rgb * spe, ms.a), 0.0, 1.0);\n";
    } else {
        s += "    vDiffuse = " + vd + ";\n    vSpecular = " + vs + ";\n";
    }
    // Writes vTex for disabled stages too, since the fragment shader declares them all. The text
    // spells out three matrices and three varyings, so more stages would need more of both.
    for (int st = 0; st < kGLStages; ++st) {
        const TGLStageKey& g = k.Stages[st];
        const uint32_t gen = g.TexCoordIndex & 0xFFFF0000u;
        const int set = int(g.TexCoordIndex & 0xFFFF);
        std::string c;
        if (gen == kTciCameraNormal) c = "vec4(N, 1.0)";
        else if (gen == kTciCameraPosition) c = "vec4(P, 1.0)";
        else if (gen == kTciCameraReflection)
            c = k.LocalViewer ? "vec4(reflect(normalize(P), N), 1.0)" : "vec4(reflect(vec3(0.0, 0.0, 1.0), N), 1.0)";
        else if (set < sets) {
            // A coordinate of fewer than four values goes through a transform padded as the
            // engine's matrices expect: two values take their offset from the third row.
            const std::string a = "TexSet(" + S(set) + ")";
            switch (FvfTexCoordSize(k.Fvf, set)) {
                case 1: c = "vec4(" + a + ".x, 1.0, 0.0, 0.0)"; break;
                case 3: c = "vec4(" + a + ".xyz, 1.0)"; break;
                case 4: c = a; break;
                default: c = "vec4(" + a + ".xy, 1.0, 0.0)";
            }
        } else c = "vec4(0.0, 0.0, 1.0, 0.0)";
        if ((g.TransformFlags & 0xFF) != 0) c = "uTexM[" + S(st) + "] * " + c;
        s += "    vTex" + S(st) + " = " + c + ";\n";
    }
    s += "}\n";
    return Qualify(s, k.Flat);
}

// Builds the fragment shader, which starts from the vertex diffuse colour. Values it does not know
// are appended to the list, and the same one can be added more than once.
std::string GLFragmentSource(const TGLStateKey& k, std::vector<std::string>& unknown) {
    std::string s = R"(#version 330 core
VARYING in vec4 vDiffuse;
VARYING in vec4 vSpecular;
in vec4 vTex0, vTex1, vTex2;
in float vFogDist;
uniform sampler2D uTex0, uTex1, uTex2;
uniform vec4 uTFactor;
uniform vec4 uBump[3];
uniform float uAlphaRef;
uniform vec4 uFogColor;
uniform vec3 uFog;
out vec4 fragColor;
void main() {
    vec4 cur = vDiffuse;
)";
    for (int st = 0; st < kGLStages; ++st) {
        const TGLStageKey& g = k.Stages[st];
        // The first disabled colour operation ends the chain, whatever later stages hold.
        if (g.ColorOp == kOpDisable) break;
        const std::string n = S(st), v = "vTex" + n;
        std::string uv;
        const uint32_t count = g.TransformFlags & 0xFF;
        // The divide happens per fragment, because a quotient taken at the vertices would not
        // interpolate correctly. A count of 3 divides by z, so (2, 4, 2) samples at (1, 2); a
        // count of 4 divides by w.
        if (g.TransformFlags & kTtffProjected)
            uv = count == 4 ? v + ".xy / " + v + ".w" : count == 2 ? v + ".x / " + v + ".y" : v + ".xy / " + v + ".z";
        else uv = v + ".xy";
        s += "    vec2 uv" + n + " = " + uv + ";\n";
        // Uses the previous stage's sample as an offset through a 2x2 matrix. With uBump (0.1, 0,
        // 0, 0.1) and a sample of (0.5, 0.2), uv moves by (0.05, 0.02). That sample is already
        // declared, as stages are written in order.
        if (st > 0 && k.Stages[st - 1].ColorOp == kOpBumpEnvMap) {
            const std::string p = S(st - 1);
            s += "    uv" + n + " += vec2(uBump[" + p + "].x * t" + p + ".r + uBump[" + p + "].z * t" + p + ".g, uBump[" +
                 p + "].y * t" + p + ".r + uBump[" + p + "].w * t" + p + ".g);\n";
        }
        // White with alpha 1 stands in for a missing texture, so an operation that blends by
        // texture alpha yields its first argument.
        s += "    vec4 t" + n + " = " + (g.HasTexture ? "texture(uTex" + n + ", uv" + n + ")" : std::string("vec4(1.0)")) +
             ";\n";
        // An operation that reads the texture of a stage without one passes the current value
        // on: untextured geometry shows its vertex colours and alpha under the default states.
        auto reads = [&](uint32_t op, uint32_t a1, uint32_t a2) {
            // The select operations ignore one argument, so a texture named in the ignored one
            // does not count.
            return !g.HasTexture && op != kOpBumpEnvMap &&
                   (((a1 & 0xF) == kArgTexture && op != kOpSelectArg2) ||
                    ((a2 & 0xF) == kArgTexture && op != kOpSelectArg1));
        };
        const std::string rgb =
            reads(g.ColorOp, g.ColorArg1, g.ColorArg2)
                ? "cur"
                : Op(g.ColorOp, Arg(g.ColorArg1, st, unknown), Arg(g.ColorArg2, st, unknown), st, "colour", unknown);
        std::string alpha = "cur";
        if (g.AlphaOp != kOpDisable && !reads(g.AlphaOp, g.AlphaArg1, g.AlphaArg2))
            alpha = Op(g.AlphaOp, Arg(g.AlphaArg1, st, unknown), Arg(g.AlphaArg2, st, unknown), st, "alpha", unknown);
        // Colour and alpha are both worked out from the old cur before it is replaced. Clamping at
        // each stage matters: 2 * 0.8 * 0.8 = 1.28 goes on as 1.
        s += "    cur = clamp(vec4((" + rgb + ").rgb, (" + alpha + ").a), 0.0, 1.0);\n";
    }
    // Specular is added after the stages and before fog, so that fog covers highlights too.
    if (k.SpecularEnable) s += "    cur.rgb = clamp(cur.rgb + vSpecular.rgb, 0.0, 1.0);\n";
    // The mix factor is the share of the unfogged colour, and alpha is untouched. uFog holds
    // start, end and density. Linear fog from 10 to 50 at distance 20 keeps (50 - 20) / 40 = 0.75.
    // An unknown mode is reported and draws without fog.
    switch (k.FogMode) {
        case 0: break;
        case 1: s += "    cur.rgb = mix(uFogColor.rgb, cur.rgb, clamp(exp(-uFog.z * vFogDist), 0.0, 1.0));\n"; break;
        case 2:
            s += "    cur.rgb = mix(uFogColor.rgb, cur.rgb, clamp(exp(-(uFog.z * vFogDist) * (uFog.z * vFogDist)), 0.0, 1.0));\n";
            break;
        case 3:
            s += "    cur.rgb = mix(uFogColor.rgb, cur.rgb, clamp((uFog.y - vFogDist) / max(uFog.y - uFog.x, 1e-6), 0.0, 1.0));\n";
            break;
        default: unknown.push_back("fog mode " + S(int(k.FogMode)));
    }
    // The reference compares in 0..255 steps, as the engine's values are bytes.
    const char* cmp = nullptr;
    // 0 and 8 emit no test, so nothing is discarded; 1 discards each fragment. An unknown function
    // is reported and also emits no test.
    switch (k.AlphaFunc) {
        case 0: case 8: break;
        case 1: cmp = "false"; break;
        case 2: cmp = "a < uAlphaRef"; break;
        case 3: cmp = "a == uAlphaRef"; break;
        case 4: cmp = "a <= uAlphaRef"; break;
        case 5: cmp = "a > uAlphaRef"; break;
        case 6: cmp = "a != uAlphaRef"; break;
        case 7: cmp = "a >= uAlphaRef"; break;
        default: unknown.push_back("alpha function " + S(int(k.AlphaFunc)));
    }
    // Rounds alpha to a whole step, so that equality can work on floats: 0.5 becomes 128.
    // uAlphaRef must therefore be a whole number in 0..255, not 0..1.
    if (cmp) s += "    float a = floor(cur.a * 255.0 + 0.5);\n    if (!(" + std::string(cmp) + ")) discard;\n";
    s += "    fragColor = cur;\n}\n";
    return Qualify(s, k.Flat);
}

}  // namespace platform
