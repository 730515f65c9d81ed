// The hand-written reader of ASE text: the lines the grammar keeps, read in one pass over the
// bytes with no parse stack and no object per token. It takes exactly the texts the grammar
// takes; anything else it refuses without saying why, and the grammar's parse then gives the
// error and its line (a refused text costs one extra pass, an accepted one never meets the
// tables). Values are checked, not kept: the builder reads each line's values from the checked
// bytes when it needs them (ASEValuesOf), by the same code, so both readings agree.

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "qdl/parsing/QDLNesting.h"
#include "render/scene/ase/ASEParse.h"
#include "render/scene/ase/ASEStream.h"

namespace {

// The format's keywords (without their "*") and their token numbers, as the lexer numbers them.
struct TKeyword {
    const char* Name;
    int32_t Token;
};
constexpr TKeyword kKeywords[] = {
    {"3DSMAX_ASCIIEXPORT", 53},
    {"COMMENT", 61},
    {"SCENE", 62},
    {"SCENE_ENVMAP", 63},
    {"SCENE_FILENAME", 64},
    {"SCENE_FIRSTFRAME", 65},
    {"SCENE_LASTFRAME", 66},
    {"SCENE_FRAMESPEED", 67},
    {"SCENE_TICKSPERFRAME", 68},
    {"SCENE_BACKGROUND_STATIC", 69},
    {"SCENE_AMBIENT_STATIC", 70},
    {"GROUP", 71},
    {"MATERIAL", 72},
    {"MATERIAL_COUNT", 73},
    {"MATERIAL_LIST", 74},
    {"MATERIAL_NAME", 75},
    {"MATERIAL_CLASS", 76},
    {"MATERIAL_AMBIENT", 77},
    {"MATERIAL_DIFFUSE", 78},
    {"MATERIAL_SPECULAR", 79},
    {"MATERIAL_SHINE", 80},
    {"MATERIAL_SHINESTRENGTH", 81},
    {"MATERIAL_TRANSPARENCY", 82},
    {"MATERIAL_WIRESIZE", 83},
    {"MATERIAL_SHADING", 84},
    {"MATERIAL_XP_FALLOFF", 85},
    {"MATERIAL_SELFILLUM", 86},
    {"MATERIAL_TWOSIDED", 87},
    {"MATERIAL_FACEMAP", 88},
    {"MATERIAL_FALLOFF", 89},
    {"MATERIAL_XP_TYPE", 90},
    {"MAP_DIFFUSE", 91},
    {"MAP_NAME", 92},
    {"MAP_CLASS", 93},
    {"MAP_SUBNO", 94},
    {"MAP_AMOUNT", 95},
    {"BITMAP", 96},
    {"MAP_TYPE", 97},
    {"UVW_U_OFFSET", 98},
    {"UVW_V_OFFSET", 99},
    {"UVW_U_TILING", 100},
    {"UVW_V_TILING", 101},
    {"UVW_ANGLE", 102},
    {"UVW_BLUR", 103},
    {"UVW_BLUR_OFFSET", 104},
    {"UVW_NOISE_AMT", 105},
    {"UVW_NOISE_SIZE", 106},
    {"UVW_NOISE_LEVEL", 107},
    {"UVW_NOISE_PHASE", 108},
    {"BITMAP_FILTER", 109},
    {"HELPEROBJECT", 112},
    {"HELPER_CLASS", 113},
    {"NODE_TM", 114},
    {"INHERIT_POS", 115},
    {"INHERIT_ROT", 116},
    {"INHERIT_SCL", 117},
    {"TM_ROW0", 118},
    {"TM_ROW1", 119},
    {"TM_ROW2", 120},
    {"TM_ROW3", 121},
    {"TM_POS", 122},
    {"TM_ROTAXIS", 123},
    {"TM_ROTANGLE", 124},
    {"TM_SCALE", 125},
    {"TM_SCALEAXIS", 126},
    {"TM_SCALEAXISANG", 127},
    {"BOUNDINGBOX_MIN", 128},
    {"BOUNDINGBOX_MAX", 129},
    {"TM_ANIMATION", 130},
    {"CONTROL_POS_TRACK", 131},
    {"CONTROL_POS_SAMPLE", 132},
    {"CONTROL_ROT_TRACK", 133},
    {"CONTROL_ROT_SAMPLE", 134},
    {"CONTROL_SCALE_TRACK", 135},
    {"CONTROL_SCALE_SAMPLE", 136},
    {"GEOMOBJECT", 137},
    {"NODE_PARENT", 138},
    {"MESH", 139},
    {"TIMEVALUE", 140},
    {"MESH_NUMVERTEX", 141},
    {"MESH_NUMFACES", 142},
    {"MESH_VERTEX_LIST", 143},
    {"MESH_VERTEX", 144},
    {"MESH_FACE_LIST", 145},
    {"MESH_FACE", 146},
    {"NODE_NAME", 153},
    {"MESH_SMOOTHING", 154},
    {"MESH_MTLID", 155},
    {"MESH_NUMTVERTEX", 156},
    {"MESH_TVERTLIST", 157},
    {"MESH_TVERT", 158},
    {"MESH_NUMTVFACES", 159},
    {"MESH_TFACELIST", 160},
    {"MESH_TFACE", 161},
    {"MESH_NUMCVERTEX", 162},
    {"MESH_NORMALS", 163},
    {"MESH_FACENORMAL", 164},
    {"MESH_VERTEXNORMAL", 165},
    {"MAP_GENERIC", 166},
    {"PROP_MOTIONBLUR", 167},
    {"PROP_CASTSHADOW", 168},
    {"PROP_RECVSHADOW", 169},
    {"MATERIAL_REF", 170},
    {"WIREFRAME_COLOR", 171},
    {"MESH_ANIMATION", 172},
    {"NUMSUBMTLS", 173},
    {"SUBMATERIAL", 174},
    {"MAP_OPACITY", 175},
    {"MAP_SHINE", 176},
    {"MAP_SELFILLUM", 177},
    {"MAP_BUMP", 178},
    {"MAP_SPECULAR", 179},
    {"MAP_REFLECT", 180},
    {"MAP_REFRACT", 181},
    {"MAP_FILTERCOLOR", 182},
    {"MAP_SHINESTRENGTH", 183},
    {"LIGHTOBJECT", 184},
    {"LIGHT_TYPE", 185},
    {"LIGHT_SHADOWS", 186},
    {"LIGHT_USELIGHT", 187},
    {"LIGHT_SPOTSHAPE", 188},
    {"LIGHT_USEGLOBAL", 189},
    {"LIGHT_ABSMAPBIAS", 190},
    {"LIGHT_OVERSHOOT", 191},
    {"LIGHT_SETTINGS", 192},
    {"LIGHT_COLOR", 193},
    {"LIGHT_INTENS", 194},
    {"LIGHT_ASPECT", 195},
    {"LIGHT_TDIST", 196},
    {"LIGHT_MAPBIAS", 197},
    {"LIGHT_MAPRANGE", 198},
    {"LIGHT_MAPSIZE", 199},
    {"LIGHT_RAYBIAS", 200},
    {"LIGHT_FALLOFF", 201},
    {"LIGHT_HOTSPOT", 202},
    {"CAMERAOBJECT", 203},
    {"CAMERA_TYPE", 204},
    {"CAMERA_SETTINGS", 205},
    {"CAMERA_NEAR", 206},
    {"CAMERA_FAR", 207},
    {"CAMERA_FOV", 208},
    {"CAMERA_TDIST", 209},
    {"MESH_CVERTLIST", 210},
    {"MESH_NUMCVFACES", 211},
    {"MESH_CFACELIST", 212},
    {"MESH_VERTCOL", 213},
    {"MESH_CFACE", 214},
    {"CONTROL_POS_BEZIER", 215},
    {"CONTROL_BEZIER_POS_KEY", 216},
    {"MESH_FACEMAPLIST", 218},
    {"MESH_FACEMAPVERT", 219},
    {"MESH_FACEMAP", 220},
    {"NODE_VISIBILITY_TRACK", 221},
    {"CONTROL_FLOAT_BEZIER", 222},
    {"CONTROL_BEZIER_FLOAT_KEY", 223},
    {"CONTROL_FLOAT_SAMPLE", 224},
    {"CONTROL_FLOAT_KEY", 225},
    {"CONTROL_SCALE_BEZIER", 226},
    {"CONTROL_ROT_TCB", 227},
    {"CONTROL_BEZIER_SCALE_KEY", 228},
    {"CONTROL_TCB_ROT_KEY", 229},
};

// The character classes the scanner asks about, one table look-up each.
enum : uint8_t { kDigit = 1, kLetter = 2, kBlank = 4 };
constexpr auto kClasses = [] {
    std::array<uint8_t, 256> t{};
    for (int c = '0'; c <= '9'; ++c) t[size_t(c)] = kDigit;
    for (int c = 'A'; c <= 'Z'; ++c) t[size_t(c)] = kLetter;
    for (int c = 'a'; c <= 'z'; ++c) t[size_t(c)] = kLetter;
    t['_'] = kLetter;
    t[' '] = t['\t'] = t['\r'] = kBlank;
    return t;
}();
inline uint8_t ClassOf(char c) { return kClasses[uint8_t(c)]; }

bool IsDigit(char c) { return ClassOf(c) & kDigit; }
bool IsLetter(char c) { return ClassOf(c) & kLetter; }
bool IsWordChar(char c) { return ClassOf(c) & (kDigit | kLetter); }
bool IsBlank(char c) { return ClassOf(c) & kBlank; }

// Keyword text to token: open addressing over a power-of-two table, built once per run. The
// hash mixes the length and four of the characters (first, middle, last two): no per-character
// loop, and the keywords sharing a prefix ("MESH_", "MATERIAL_") still spread.
class TKeywordTable {
public:
    TKeywordTable() {
        for (const TKeyword& k : kKeywords) {
            const size_t len = std::strlen(k.Name);
            size_t i = Hash(k.Name, len);
            while (FSlots[i].Name) i = (i + 1) & kMask;
            FSlots[i] = {k.Name, uint32_t(len), k.Token};
            if (k.Token > 0 && size_t(k.Token) < kTokens) FByToken[k.Token] = {k.Name, uint32_t(len), k.Token};
            if (len < FMin) FMin = len;
            if (len > FMax) FMax = len;
        }
    }
    // 0 for no keyword.
    int32_t Find(const char* s, size_t len) const {
        if (len < FMin || len > FMax) return 0;
        for (size_t i = Hash(s, len);; i = (i + 1) & kMask) {
            const TSlot& slot = FSlots[i];
            if (!slot.Name) return 0;
            if (slot.Length == len && Same(slot.Name, s, len)) return slot.Token;
        }
    }

    // The length of the keyword of `token` when it starts at `s` (followed by no word
    // character, as a run would end), else 0: the long lists' lines are checked against the
    // keyword they should have, no hashing. `end` is the text's end; the byte there is readable.
    size_t LengthAt(int32_t token, const char* s, const char* end) const {
        if (token <= 0 || size_t(token) >= kTokens) return 0;
        const TSlot& k = FByToken[token];
        if (!k.Name || size_t(end - s) < k.Length || !Same(k.Name, s, k.Length) || IsWordChar(s[k.Length])) return 0;
        return k.Length;
    }

private:
    static constexpr size_t kTokens = 256;
    // Equal bytes, eight at a time: a keyword is a few words long, too short for a call.
    static bool Same(const char* a, const char* b, size_t n) {
        for (; n >= 8; a += 8, b += 8, n -= 8) {
            uint64_t x, y;
            std::memcpy(&x, a, 8);
            std::memcpy(&y, b, 8);
            if (x != y) return false;
        }
        for (; n; ++a, ++b, --n)
            if (*a != *b) return false;
        return true;
    }
    static constexpr size_t kBits = 10, kSize = size_t(1) << kBits, kMask = kSize - 1;
    // `len` is at least 2 here (no keyword is shorter).
    static size_t Hash(const char* s, size_t len) {
        const uint64_t x = uint64_t(len) | uint64_t(uint8_t(s[0])) << 8 | uint64_t(uint8_t(s[len - 1])) << 16 |
                           uint64_t(uint8_t(s[len / 2])) << 24 | uint64_t(uint8_t(s[len - 2])) << 32;
        return size_t((x * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
    }
    struct TSlot {
        const char* Name = nullptr;
        uint32_t Length = 0;
        int32_t Token = 0;
    };
    TSlot FSlots[kSize];
    TSlot FByToken[kTokens];
    size_t FMin = 1000, FMax = 0;
};

const TKeywordTable& Keywords() {
    static const TKeywordTable table;
    return table;
}

// The end of a run of digits, or of word characters, from p. Sixteen bytes are classed at once
// where the text has them: the runs are short, and a loop per byte pays a mispredicted exit on
// every keyword and every number.
#ifdef __SSE2__
inline __m128i InRange(__m128i v, char lo, char hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(lo - 1))), _mm_cmpgt_epi8(_mm_set1_epi8(char(hi + 1)), v));
}
template <bool Word> inline const char* SkipRun(const char* p, const char* end) {
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i in = InRange(v, '0', '9');
        if constexpr (Word)
            in = _mm_or_si128(_mm_or_si128(in, InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z')),
                              _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
        const unsigned out = ~unsigned(_mm_movemask_epi8(in)) & 0xFFFFu;
        if (out) return p + __builtin_ctz(out);
        p += 16;
    }
    while (p != end && (Word ? IsWordChar(*p) : IsDigit(*p))) ++p;
    return p;
}
#else
template <bool Word> inline const char* SkipRun(const char* p, const char* end) {
    while (p != end && (Word ? IsWordChar(*p) : IsDigit(*p))) ++p;
    return p;
}
#endif

class TScanner {
public:
    // `tape` is where Run writes; ReadValues and Step need none.
    TScanner(std::string_view text, TASETape* tape) : P(text.data()), End(text.data() + text.size()), Begin(text.data()), T(tape) {}

    // The values of the bytes [from, to) of the text, a property's that Run accepted.
    void ReadValues(uint32_t from, uint32_t to, std::vector<TASETapeValue>& out) {
        P = Begin + from;
        End = Begin + to;
        for (;;) {
            SkipBlanks();
            if (P == End) return;
            Value<true>(out.emplace_back());
        }
    }

    bool Run() {
        K = &Keywords();
        // The open blocks' lines, innermost last.
        std::vector<uint32_t> open;
        for (;;) {
            TASEStream::TLineRead line;
            switch (Step<false>(T->Props, nullptr, line)) {
                case TASEStream::TStep::End: return open.empty();
                case TASEStream::TStep::Refused: return false;
                case TASEStream::TStep::Close:
                    if (open.empty()) return false;
                    T->Lines[open.back()].End = uint32_t(T->Lines.size());
                    open.pop_back();
                    continue;
                case TASEStream::TStep::Line: break;
            }
            const uint32_t index = uint32_t(T->Lines.size());
            T->Lines.push_back({line.FirstProp, line.PropCount, index + 1, line.Block});
            if (line.Block) {
                if (open.size() + 1 > size_t(kQDLMaxNesting)) return false;
                open.push_back(index);
            }
        }
    }

    // One step of the reading from `at` (a place in the text and its line number), left where
    // it ends: see TASEStream::Next.
    TASEStream::TStep StepAt(uint32_t& at, int32_t& line, std::vector<TASETapeProp>& props, std::vector<TASETapeValue>* values,
                             TASEStream::TLineRead& out) {
        K = &Keywords();
        P = Begin + at;
        Line = line;
        const TASEStream::TStep step = values ? Step<true>(props, values, out) : Step<false>(props, nullptr, out);
        at = uint32_t(P - Begin);
        line = Line;
        return step;
    }

    // The fast readers of the long lists' lines (TASEStream::NextNumbers, NextFace): from `at`,
    // moved past the line when it has the shape asked for, else left where it was.
    template <class F> bool LineAt(uint32_t& at, int32_t& line, F read) {
        K = &Keywords();
        P = Begin + at;
        Line = line;
        if (!read()) return false;
        at = uint32_t(P - Begin);
        line = Line;
        return true;
    }

    // Blank lines and blanks, then a keyword: its token, or 0 (P anywhere) for none. The
    // keywords `a` and `b`, which the line most likely has, are tried first.
    int32_t LineKeyword(int32_t a, int32_t b) {
        for (;;) {
            SkipBlanks();
            if (*P != '\n') break;  // never the text's end, which holds a NUL
            ++P;
            ++Line;
        }
        if (P == End || *P != '*') return 0;
        for (const int32_t t : {a, b})
            if (const size_t n = K->LengthAt(t, P + 1, End)) {
                P += 1 + n;
                return t;
            }
        int32_t token = 0;
        return Keyword(token) ? token : 0;
    }

    // Values up to the next "*" or end of line, into `out` (at most `max`, `count` of them):
    // false for any other text or more values.
    bool ValuesInto(TASETapeValue* out, uint32_t max, uint32_t& count) {
        count = 0;
        for (;;) {
            SkipBlanks();
            const char c = *P;
            if (c == '\n' || c == '*' || P == End || c == '{') return c == '\n' || c == '*';
            if (count == max || !Value<true>(out[count])) return false;
            ++count;
        }
    }
    bool IsNumberValue(const TASETapeValue& v) const {
        return v.Kind == TASEValue::TKind::Integer || v.Kind == TASEValue::TKind::Float;
    }
    bool IsPunct(const TASETapeValue& v, char c) const { return v.Kind == TASEValue::TKind::Punct && Begin[v.Text] == c; }

    // See TASEStream::NextNumbers.
    bool NumbersLine(int32_t a, int32_t b, TASEStream::TNumbersLine& out) {
        out.Token = LineKeyword(a, b);
        if (!out.Token || (out.Token != a && out.Token != b)) return false;
        out.Line = Line;
        if (!ValuesInto(out.Values, TASEStream::TNumbersLine::kMax, out.Count) || *P != '\n') return false;
        for (uint32_t i = 0; i < out.Count; ++i)
            if (!IsNumberValue(out.Values[i])) return false;
        ++P;
        ++Line;
        return true;
    }

    // A face's corners as exports write them, "0:    A:    0 B:    1 C:    2 AB:    1 BC:    1
    // CA:    0", up to the end of line or the next keyword: its number and ":", then the six
    // labels in this order, each with ":" and an integer of at most nine digits. Read straight
    // into `out`, as the values would give them; false (P anywhere) for any other shape, which
    // the values then read from its start.
    bool ExportCorners(TASEStream::TFaceLine& out) {
        int32_t index = 0;
        SkipBlanks();
        if (!PlainInteger(index) || *P != ':') return false;
        ++P;
        static constexpr char kLabels[6][3] = {"A", "B", "C", "AB", "BC", "CA"};
        for (int k = 0; k < 6; ++k) {
            SkipBlanks();
            const char* label = kLabels[k];
            // The text ends with a NUL, which no test below matches: each byte read lies in it.
            if (P[0] != label[0]) return false;
            const size_t length = label[1] ? 2 : 1;
            if ((length == 2 && P[1] != label[1]) || P[length] != ':') return false;
            P += length + 1;
            SkipBlanks();
            if (!PlainInteger(out.Corners[k])) return false;
            out.Seen[k] = true;
        }
        SkipBlanks();
        return *P == '\n' || *P == '*';
    }
    // Digits, at most nine (no sign), that the lexer reads as an integer and nothing else: not
    // followed by a word character or a "." (a float, an exponent, or a word after it).
    bool PlainInteger(int32_t& value) {
        const char* s = P;
        int32_t m = 0;
        for (; IsDigit(*P); ++P) {
            if (P - s == 9) return false;
            m = m * 10 + int32_t(*P - '0');
        }
        if (P == s || IsWordChar(*P) || *P == '.') return false;
        value = m;
        return true;
    }

    // See TASEStream::NextFace.
    bool FaceLine(int32_t face, int32_t smoothing, int32_t material, TASEStream::TFaceLine& out) {
        if (LineKeyword(face, face) != face) return false;
        out.Line = Line;
        TASETapeValue v[24];
        uint32_t n = 0;
        for (bool& seen : out.Seen) seen = false;
        const char* values = P;
        if (!ExportCorners(out)) {
            P = values;
            for (bool& seen : out.Seen) seen = false;
            if (!ValuesInto(v, 24, n)) return false;
        }
        for (uint32_t i = 0; i + 2 < n; ++i) {
            if (v[i].Kind != TASEValue::TKind::Label) continue;
            if (!IsPunct(v[i + 1], ':') || v[i + 2].Kind != TASEValue::TKind::Integer) return false;
            out.Corners[v[i].Label - 1] = v[i + 2].IntValue;
            out.Seen[v[i].Label - 1] = true;
        }
        if (!out.Seen[0] || !out.Seen[1] || !out.Seen[2]) return false;
        out.SmoothingCount = 0;
        out.HasMaterial = false;
        bool smoothed = false;
        while (*P == '*') {
            const int32_t token = LineKeyword(smoothing, material);
            if (!ValuesInto(v, 24, n)) return false;
            if (token == smoothing && !smoothed) {
                smoothed = true;
                for (uint32_t i = 0; i < n; ++i) {
                    if (IsPunct(v[i], ',')) continue;
                    if (v[i].Kind != TASEValue::TKind::Integer) return false;
                    out.Smoothing[out.SmoothingCount++] = v[i].IntValue;
                }
            } else if (token == material && !out.HasMaterial && n == 1 && v[0].Kind == TASEValue::TKind::Integer) {
                out.HasMaterial = true;
                out.Material = v[0].IntValue;
            } else {
                return false;
            }
        }
        if (*P != '\n') return false;
        ++P;
        ++Line;
        return true;
    }

private:
    // What comes next: blank lines skipped, then a "}" (consumed), the end of the text, or a
    // line of properties up to its end of line (counted) or its block's "{", both consumed.
    // With `Keep`, the values are appended to `values` and a property's FirstValue and
    // ValueCount index them; without, they stay in the text and those are its bytes.
    template <bool Keep>
    TASEStream::TStep Step(std::vector<TASETapeProp>& props, std::vector<TASETapeValue>* values, TASEStream::TLineRead& line) {
        for (;;) {
            SkipBlanks();
            if (P == End) return TASEStream::TStep::End;
            const char c = *P;
            if (c == '\n') {
                ++P;
                ++Line;
                continue;
            }
            if (c == '}') {
                ++P;
                return TASEStream::TStep::Close;
            }
            if (c != '*') return TASEStream::TStep::Refused;
            break;
        }
        line.FirstProp = uint32_t(props.size());
        line.Block = false;
        for (;;) {
            TASETapeProp prop;
            prop.Line = Line;
            if (!Keyword(prop.Token)) return TASEStream::TStep::Refused;
            prop.FirstValue = Keep ? uint32_t(values->size()) : uint32_t(P - Begin);
            bool more = false;
            for (;;) {
                SkipBlanks();
                if (P == End) return TASEStream::TStep::Refused;
                const char v = *P;
                if (v == '\n') break;
                if (v == '{') {
                    line.Block = true;
                    break;
                }
                if (v == '*') {
                    more = true;
                    break;
                }
                if constexpr (Keep) {
                    if (!Value<true>(values->emplace_back())) return TASEStream::TStep::Refused;
                } else {
                    TASETapeValue value;
                    if (!Value<false>(value)) return TASEStream::TStep::Refused;
                }
            }
            prop.ValueCount = Keep ? uint32_t(values->size()) - prop.FirstValue : uint32_t(P - Begin) - prop.FirstValue;
            props.push_back(prop);
            if (!more) break;
        }
        line.PropCount = uint32_t(props.size()) - line.FirstProp;
        if (!line.Block) ++Line;
        ++P;  // the end of line or the "{"
        return TASEStream::TStep::Line;
    }

    // The byte at End is never a blank, a digit or a word character (the text's terminating
    // NUL, or the end of line, "{" or "*" after a property's values): runs end there unchecked.
    [[gnu::always_inline]] void SkipBlanks() {
        if (!IsBlank(*P)) return;
        ++P;
        if (!IsBlank(*P)) return;
#ifdef __SSE2__
        // A longer run, the padding of aligned columns: sixteen bytes at a time.
        while (End - P >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
            const __m128i blank = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))),
                                               _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
            const unsigned other = ~unsigned(_mm_movemask_epi8(blank)) & 0xFFFFu;
            if (other) {
                P += __builtin_ctz(other);
                return;
            }
            P += 16;
        }
#endif
        while (IsBlank(*P)) ++P;
    }

    bool Keyword(int32_t& token) {
        const char* s = ++P;  // past the "*"
        P = SkipRun<true>(P, End);
        token = K->Find(s, size_t(P - s));
        return token != 0;
    }

    void SetText(TASETapeValue& v, const char* s, size_t n) const {
        v.Text = uint32_t(s - Begin);
        v.Length = uint32_t(n);
    }

    // One value at P (not a blank, an end of line, "{" or "*"). Without `Keep`, only whether
    // it is one: `v` is left as it may, and a number whose digits cannot make it out of range
    // is not converted.
    template <bool Keep>
    [[gnu::always_inline]] bool Value(TASETapeValue& v) {
        const char c = *P;
        if (c == ':' || c == ',') {
            v.Kind = TASEValue::TKind::Punct;
            SetText(v, P, 1);
            ++P;
            return true;
        }
        if (c == '"') {
            const char* s = ++P;
            while (P != End && *P != '"' && *P != '\n') ++P;
            if (P == End || *P != '"') return false;
            v.Kind = TASEValue::TKind::String;
            SetText(v, s, size_t(P - s));
            ++P;
            return true;
        }
        if (IsLetter(c)) {
            const char* s = P;
            while (IsWordChar(*P) || *P == '.') ++P;
            const size_t n = size_t(P - s);
            if (!Keep) return true;
            v.Label = ASELabelCode(std::string_view(s, n));
            v.Kind = v.Label ? TASEValue::TKind::Label : TASEValue::TKind::Name;
            SetText(v, s, n);
            return true;
        }
        bool negative = false;
        if (c == '-' || c == '+') {
            negative = c == '-';
            ++P;
            SkipBlanks();
            if (P == End) return false;
        }
        return Number<Keep>(v, negative);
    }

    // The lexer's longest match: digits, then "." and digits, then an exponent only when digits
    // follow it; or "." and digits (no exponent).
    template <bool Keep>
    [[gnu::always_inline]] bool Number(TASETapeValue& v, bool negative) {
        const char* s = P;
        bool isFloat = false, exponent = false;
        uint64_t m = 0;    // the digits, as read (used only while there are at most fifteen)
        int fraction = 0;  // how many follow the point
        auto digits = [&] {
            if constexpr (Keep)
                for (; IsDigit(*P); ++P) m = m * 10 + uint64_t(*P - '0');
            else
                P = SkipRun<false>(P, End);
        };
        if (*P == '.') {
            if (P + 1 == End || !IsDigit(P[1])) return false;
            const char* f = ++P;
            digits();
            fraction = int(P - f);
            isFloat = true;
        } else {
            if (!IsDigit(*P)) return false;
            digits();
            if (P != End && *P == '.') {
                const char* f = ++P;
                digits();
                fraction = int(P - f);
                isFloat = true;
            }
            if (P != End && (*P == 'e' || *P == 'E')) {
                const char* q = P + 1;
                if (q != End && (*q == '+' || *q == '-')) ++q;
                if (q != End && IsDigit(*q)) {
                    while (q != End && IsDigit(*q)) ++q;
                    P = q;
                    isFloat = exponent = true;
                }
            }
        }
        const ptrdiff_t chars = P - s;
        // Fifteen digits and the point, no exponent: below 10^15, a float.
        if (!Keep && isFloat && !exponent && chars <= 16) return true;
        if (isFloat) {
            // At most fifteen digits and no exponent (an export's "0.2500", "-12.3456"): the
            // digits and the power of ten are exact doubles, so one division rounds once,
            // correctly, as from_chars would.
            static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
            double d = 0;
            if (!exponent && chars <= 16) {
                // Below 10^15: always within a float's range.
                d = double(m) / kPow10[fraction];
                v.Kind = TASEValue::TKind::Float;
                v.FloatValue = float(negative ? -d : d);
                return true;
            }
            const auto r = std::from_chars(s, P, d);
            if (r.ec != std::errc() || r.ptr != P) return false;
            if (negative) d = -d;
            if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
            v.Kind = TASEValue::TKind::Float;
            v.FloatValue = float(d);
            return true;
        }
        // Up to nine digits cannot overflow; longer runs go through the checked conversion.
        if (!Keep && chars <= 9) return true;
        int64_t i = int64_t(m);
        if (chars > 9) {
            const auto r = std::from_chars(s, P, i);
            if (r.ec != std::errc() || r.ptr != P) return false;
        }
        if (negative) i = -i;
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
        v.Kind = TASEValue::TKind::Integer;
        v.IntValue = int32_t(i);
        return true;
    }

    const char* P;
    const char* End;
    const char* Begin;
    TASETape* T;
    const TKeywordTable* K = nullptr;  // Run's, not ReadValues'

    int32_t Line = 1;
};

bool SameValue(const TASEValue& a, const TASEValue& b) {
    return a.Kind == b.Kind && a.Int == b.Int && std::memcmp(&a.Float, &b.Float, sizeof a.Float) == 0 && a.Text == b.Text;
}

}  // namespace

bool ScanASETape(const std::string& text, TASETape& tape) {
    tape.Clear();
    tape.Text = text;
    tape.ValuesInText = true;
    // A mesh line holds about 32 bytes: the arrays are sized once for the text, no larger than
    // it needs, since every page of them is touched once more.
    const size_t lines = text.size() / 32 + 16;
    tape.Lines.reserve(lines);
    tape.Props.reserve(lines);
    if (TScanner(text, &tape).Run()) return true;
    tape.Clear();
    return false;
}

TASEStream::TStep TASEStream::Next(TLineRead& line, bool keep) {
    return TScanner(FText, nullptr).StepAt(FPos, FLine, Props, keep ? &Values : nullptr, line);
}

bool TASEStream::NextNumbers(int32_t a, int32_t b, TNumbersLine& out) {
    TScanner s(FText, nullptr);
    return s.LineAt(FPos, FLine, [&] { return s.NumbersLine(a, b, out); });
}

bool TASEStream::NextFace(int32_t face, int32_t smoothing, int32_t material, TFaceLine& out) {
    TScanner s(FText, nullptr);
    return s.LineAt(FPos, FLine, [&] { return s.FaceLine(face, smoothing, material, out); });
}

const TASETapeValue* ASEValuesOf(const TASETape& tape, const TASETapeProp& prop, std::vector<TASETapeValue>& scratch, uint32_t& count) {
    if (!tape.ValuesInText) {
        count = prop.ValueCount;
        return tape.Values.data() + prop.FirstValue;
    }
    scratch.clear();
    TScanner(tape.Text, nullptr).ReadValues(prop.FirstValue, prop.FirstValue + prop.ValueCount, scratch);
    count = uint32_t(scratch.size());
    return scratch.data();
}

bool ScanASEEntries(const std::string& text, std::vector<TASEEntry>& root) {
    root.clear();
    TASETape tape;
    if (!ScanASETape(text, tape)) return false;
    ASEEntriesFromTape(tape, root);
    return true;
}

namespace {
void EntriesOfLines(const TASETape& tape, uint32_t from, uint32_t to, std::vector<TASEEntry>& out, std::vector<TASETapeValue>& scratch) {
    for (uint32_t i = from; i < to; i = tape.Lines[i].End) {
        const TASETapeLine& l = tape.Lines[i];
        TASEEntry& e = out.emplace_back();
        e.Block = l.Block;
        e.Props.reserve(l.PropCount);
        for (uint32_t k = l.FirstProp; k < l.FirstProp + l.PropCount; ++k) {
            const TASETapeProp& p = tape.Props[k];
            TASEProp& q = e.Props.emplace_back();
            q.Token = p.Token;
            q.Line = p.Line;
            uint32_t count = 0;
            const TASETapeValue* values = ASEValuesOf(tape, p, scratch, count);
            q.Values.reserve(count);
            for (uint32_t j = 0; j < count; ++j) {
                const TASETapeValue& v = values[j];
                TASEValue& w = q.Values.emplace_back();
                w.Kind = v.Kind;
                w.Int = v.Int();
                w.Float = v.Float();
                if (v.Kind != TASEValue::TKind::Integer && v.Kind != TASEValue::TKind::Float) w.Text = tape.TextOf(v);
            }
        }
        if (l.Block) EntriesOfLines(tape, i + 1, l.End, e.Children, scratch);
    }
}

void LinesOfEntries(const std::vector<TASEEntry>& entries, TASETape& tape) {
    for (const TASEEntry& e : entries) {
        const uint32_t index = uint32_t(tape.Lines.size());
        TASETapeLine line;
        line.FirstProp = uint32_t(tape.Props.size());
        line.PropCount = uint32_t(e.Props.size());
        line.Block = e.Block;
        tape.Lines.push_back(line);
        for (const TASEProp& p : e.Props) {
            TASETapeProp q;
            q.Token = p.Token;
            q.Line = p.Line;
            q.FirstValue = uint32_t(tape.Values.size());
            q.ValueCount = uint32_t(p.Values.size());
            tape.Props.push_back(q);
            for (const TASEValue& v : p.Values) {
                TASETapeValue& w = tape.Values.emplace_back();
                w.Kind = v.Kind;
                if (v.Kind == TASEValue::TKind::Integer) {
                    w.IntValue = v.Int;
                } else if (v.Kind == TASEValue::TKind::Float) {
                    w.FloatValue = v.Float;
                } else {
                    w.Text = uint32_t(tape.Owned.size());
                    w.Length = uint32_t(v.Text.size());
                    tape.Owned += v.Text;
                    if (v.Kind == TASEValue::TKind::Label) w.Label = ASELabelCode(v.Text);
                }
            }
        }
        if (e.Block) LinesOfEntries(e.Children, tape);
        tape.Lines[index].End = uint32_t(tape.Lines.size());
    }
}
}  // namespace

void ASEEntriesFromTape(const TASETape& tape, std::vector<TASEEntry>& root) {
    root.clear();
    std::vector<TASETapeValue> scratch;
    EntriesOfLines(tape, 0, uint32_t(tape.Lines.size()), root, scratch);
}

void ASETapeFromEntries(const std::vector<TASEEntry>& root, TASETape& tape) {
    tape.Clear();
    LinesOfEntries(root, tape);
}

bool SameASEEntries(const std::vector<TASEEntry>& a, const std::vector<TASEEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TASEEntry& x = a[i];
        const TASEEntry& y = b[i];
        if (x.Block != y.Block || x.Props.size() != y.Props.size() || !SameASEEntries(x.Children, y.Children)) return false;
        for (size_t k = 0; k < x.Props.size(); ++k) {
            const TASEProp& p = x.Props[k];
            const TASEProp& q = y.Props[k];
            if (p.Token != q.Token || p.Line != q.Line || p.Values.size() != q.Values.size()) return false;
            for (size_t j = 0; j < p.Values.size(); ++j)
                if (!SameValue(p.Values[j], q.Values[j])) return false;
        }
    }
    return true;
}
