// Writes the demo bitmap font: one Targa per character, drawn from strokes of our own on a
// grid 5 units wide and 7 high, and the letter list that names them.
//     fontgen OUTDIR [--scale=S]
// Every picture has the font's full height, so each letter's top is the line's top. Lower-case
// letters are the capitals drawn smaller (small capitals). The pictures are white; the alpha
// channel holds the strokes, smoothed by the distance to each segment.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/common/ToolOptions.h"

namespace {

// Digits must come in pairs, since the parser takes two characters per point without checking. A
// dot is a segment whose ends are equal, such as "26 26" for the full stop.
struct TGlyph {
    char32_t Code;
    const char* Strokes;  // polylines split by "|", points as two digits "xy" (x 0–4, y 0–6 down)
};

// clang-format off
const TGlyph kGlyphs[] = {
    {U'A', "06 01 10 30 41 46|03 43"},        {U'B', "00 30 41 42 33 03|33 44 45 36 06 00"},
    {U'C', "41 30 10 01 05 16 36 45"},        {U'D', "00 20 41 45 26 06 00"},
    {U'E', "40 00 06 46|03 33"},              {U'F', "40 00 06|03 33"},
    {U'G', "41 30 10 01 05 16 36 45 43 23"},  {U'H', "00 06|40 46|03 43"},
    {U'I', "10 30|20 26|16 36"},              {U'J', "10 40|30 35 26 16 05"},
    {U'K', "00 06|40 03 46"},                 {U'L', "00 06 46"},
    {U'M', "06 00 23 40 46"},                 {U'N', "06 00 46 40"},
    {U'O', "10 30 41 45 36 16 05 01 10"},     {U'P', "06 00 30 41 42 33 03"},
    {U'Q', "10 30 41 45 36 16 05 01 10|24 46"}, {U'R', "06 00 30 41 42 33 03|23 46"},
    {U'S', "41 30 10 01 02 13 33 44 45 36 16 05"}, {U'T', "00 40|20 26"},
    {U'U', "00 05 16 36 45 40"},              {U'V', "00 26 40"},
    {U'W', "00 16 23 36 40"},                 {U'X', "00 46|40 06"},
    {U'Y', "00 23 40|23 26"},                 {U'Z', "00 40 06 46"},
    {U'0', "10 30 41 45 36 16 05 01 10|41 05"}, {U'1', "11 20 26|16 36"},
    {U'2', "01 10 30 41 42 06 46"},           {U'3', "01 10 30 41 42 33 13|33 44 45 36 16 05"},
    {U'4', "36 30 04 44"},                    {U'5', "40 00 02 32 43 45 36 06"},
    {U'6', "40 20 02 05 16 36 45 44 33 03"},  {U'7', "00 40 16"},
    {U'8', "10 30 41 42 33 13 02 01 10|13 04 05 16 36 45 44 33"},
    {U'9', "06 26 43 41 30 10 01 02 13 43"},
    {U'.', "26 26"},  {U',', "25 16"},  {U':', "22 22|25 25"},  {U';', "22 22|25 16"},
    {U'!', "20 24|26 26"},  {U'?', "01 10 30 41 42 23 24|26 26"},  {U'\'', "20 21"},
    {U'"', "10 11|30 31"},  {U'-', "03 43"},  {U'+', "03 43|21 25"},  {U'/', "06 40"},
    {U'\\', "00 46"},  {U'|', "20 26"},  {U'(', "30 11 15 36"},  {U')', "10 31 35 16"},
    {U'%', "06 40|00 01|45 46"},  {U'_', "06 46"},  {U'=', "02 42|04 44"},  {U'<', "41 13 45"},
    {U'>', "01 33 05"},  {U'*', "11 35|31 15|03 43"},  {U'[', "30 10 16 36"},  {U']', "10 30 36 16"},
};
// clang-format on

struct TPoint {
    // Holds grid units when it comes from ParseStrokes and pixels once Draw has mapped it.
    float X, Y;
};
using TPolyline = std::vector<TPoint>;

// Starts with one empty polyline so that the first point has a place to go; each "|" opens the
// next. "03 43|21 25" gives two lines of two points.
std::vector<TPolyline> ParseStrokes(const char* text) {
    std::vector<TPolyline> lines(1);
    for (const char* p = text; *p;) {
        if (*p == '|') {
            lines.emplace_back();
            ++p;
        } else if (*p == ' ') {
            ++p;
        } else {
            lines.back().push_back({float(p[0] - '0'), float(p[1] - '0')});
            p += 2;
        }
    }
    return lines;
}

// Projects p onto the line through a and b and clamps to the segment, which gives strokes round
// ends. When a equals b, t stays 0 and the result is the distance to that point, so a dot comes
// out as a disc.
float SegmentDistance(TPoint p, TPoint a, TPoint b) {
    const float dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.X + t * dx - p.X, ey = a.Y + t * dy - p.Y;
    return std::sqrt(ex * ex + ey * ey);
}

// Keeps only alpha, at index y * Width + x, because the colour is white everywhere and is added
// when the file is written.
struct TImage {
    int Width = 0, Height = 0;
    std::vector<uint8_t> Alpha;  // top row first
};

// The strokes in pixels: x scaled by `scale`, y mapped from the grid's 0–6 onto top–bottom.
TImage Draw(const std::vector<TPolyline>& lines, int scale, float top, float bottom, int height) {
    // The bounds start at the opposite edges of the grid, so the first point sets both. Each
    // picture is then only as wide as its strokes need: at scale 3 the letter A takes 18 pixels
    // and the full stop 6.
    float minX = 4, maxX = 0;
    for (const TPolyline& l : lines)
        for (const TPoint& p : l) minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
    const float pen = 0.35f * float(scale) + 0.3f;  // stroke half-width, in pixels
    // Room on each side for the half-width of a stroke that runs along the edge of the glyph.
    const int pad = int(std::ceil(pen));
    TImage img;
    img.Width = int((maxX - minX) * float(scale)) + 2 * pad + 2;  // one column of spacing after
    img.Height = height;
    img.Alpha.assign(size_t(img.Width * img.Height), 0);
    // Only the height depends on `top`; x keeps the full scale. At scale 3 a capital gets 18 / 6 =
    // 3 pixels per unit and a small letter 12 / 6 = 2.
    const float yScale = (bottom - top) / 6.0f;
    auto toPixel = [&](TPoint p) { return TPoint{(p.X - minX) * float(scale) + float(pad), top + p.Y * yScale}; };
    for (int y = 0; y < img.Height; ++y)
        for (int x = 0; x < img.Width; ++x) {
            // Distances are taken from the pixel's centre, hence the half.
            const TPoint c{float(x) + 0.5f, float(y) + 0.5f};
            float d = 1e9f;
            // The last point of a polyline is paired with itself, so a line of a single point
            // would still draw a dot.
            for (const TPolyline& l : lines)
                for (size_t i = 0; i < l.size(); ++i)
                    d = std::min(d, SegmentDistance(c, toPixel(l[i]), toPixel(l[i + 1 < l.size() ? i + 1 : i])));
            // A ramp one pixel wide smooths the edge. At scale 3 the pen is 1.35: alpha is full up
            // to 0.85 from the stroke, half at 1.35 and zero from 1.85.
            const float cover = std::clamp(pen + 0.5f - d, 0.0f, 1.0f);
            img.Alpha[size_t(y * img.Width + x)] = uint8_t(std::lround(cover * 255.0f));
        }
    return img;
}

void PutPixel(std::vector<uint8_t>& out, uint8_t a) {
    out.insert(out.end(), {255, 255, 255, a});  // B, G, R, A
}

// Run-length encoded 32-bit true colour, rows from the top (descriptor bit 5), runs within a row.
bool WriteTarga(const std::string& file, const TImage& img) {
    // The 18-byte Targa header: type 10 is run-length encoded true colour, sizes are stored low
    // byte first, and 0x28 sets the top-down bit and 8 bits of alpha.
    std::vector<uint8_t> out = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                uint8_t(img.Width), uint8_t(img.Width >> 8), uint8_t(img.Height),
                                uint8_t(img.Height >> 8), 32, 0x28};
    for (int y = 0; y < img.Height; ++y) {
        const uint8_t* row = &img.Alpha[size_t(y * img.Width)];
        for (int x = 0; x < img.Width;) {
            // A packet holds at most 128 pixels, as its count is stored less one in 7 bits; the
            // top bit marks a run.
            int run = 1;
            while (x + run < img.Width && run < 128 && row[x + run] == row[x]) ++run;
            if (run > 1) {
                out.push_back(uint8_t(0x80 | (run - 1)));
                PutPixel(out, row[x]);
                x += run;
                continue;
            }
            // Collects pixels until two equal neighbours start, which are left for a run packet;
            // the row's last pixel has no neighbour and is taken too. The row 0 0 0 5 9 9 becomes
            // a run of three, one raw pixel and a run of two.
            int raw = 1;
            while (x + raw < img.Width && raw < 128 && (x + raw + 1 >= img.Width || row[x + raw] != row[x + raw + 1]))
                ++raw;
            out.push_back(uint8_t(raw - 1));
            for (int k = 0; k < raw; ++k) PutPixel(out, row[x + k]);
            x += raw;
        }
    }
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        std::perror(file.c_str());
        return false;
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose stands first so that the file is closed even after a short write, and its own failure
    // counts as well.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// Named by code, so that signs such as "/" give valid file names and A (L_0041.tga) stays apart
// from a (L_0061.tga) where case is ignored.
std::string LetterFile(char32_t code) {
    char name[32];
    std::snprintf(name, sizeof name, "L_%04X.tga", unsigned(code));
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    int scale = 3;
    std::string outDir;
    TToolOptions args("fontgen", "OUTDIR [--scale=S]", "Writes the demo bitmap font and its letter list into OUTDIR.");
    args.Int("--scale", scale, 2, 8, "S", "pixels per grid unit, 2 to 8 (default 3)");
    args.Positional("OUTDIR", outDir, true);
    // Parse gives an exit status of 0 or more when the tool should stop, and a negative value to
    // go on.
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    // The folder is made when it is not there yet, with its parents.
    std::error_code made;
    std::filesystem::create_directories(outDir, made);
    if (made) {
        std::fprintf(stderr, "fontgen: cannot make the folder %s: %s\n", outDir.c_str(), made.message().c_str());
        return 1;
    }
    if (!outDir.empty() && outDir.back() != '/') outDir += '/';
    // The margin scale / 2 + 1 leaves room for the pen above and below the strokes. At scale 3 the
    // height is 18 + 4 + 1 = 23, capitals run from 2 to 20 and small letters from 8 to 20, on the
    // same base line.
    const int height = 6 * scale + 2 * (scale / 2 + 1) + 1;
    const float capTop = float(scale / 2 + 1), capBottom = capTop + float(6 * scale);
    const float smallTop = capTop + 2.0f * float(scale);
    std::vector<std::string> files;
    // A name joins the list only after its picture has been written; a failure ends the tool with
    // 1.
    auto emit = [&](char32_t code, const char* strokes, float top) {
        const std::string name = LetterFile(code);
        if (!WriteTarga(outDir + name, Draw(ParseStrokes(strokes), scale, top, capBottom, height))) return false;
        files.push_back(name);
        return true;
    };
    for (const TGlyph& g : kGlyphs) {
        if (!emit(g.Code, g.Strokes, capTop)) return 1;
        // Only capitals are drawn a second time, from the same strokes, with the code moved from
        // 0x41 to 0x61 for A.
        if (g.Code >= U'A' && g.Code <= U'Z' && !emit(g.Code - U'A' + U'a', g.Strokes, smallTop)) return 1;
    }
    // Written after all the pictures, so a run that fails on one of them never reaches the list.
    std::FILE* list = std::fopen((outDir + "LetterList.qdl").c_str(), "wb");
    if (!list) {
        std::perror("LetterList.qdl");
        return 1;
    }
    std::fprintf(list, "// The letters of the demo font, written by tools/fontgen.\nobject LetterList : TNewStringList\n"
                       "  ContentList = STRINGLIST[");
    for (size_t i = 0; i < files.size(); ++i) std::fprintf(list, "%s'%s'", i ? ", " : "", files[i].c_str());
    std::fprintf(list, "]\nend\n");
    // Buffered text may fail to reach the disk only at the close, so its result decides the exit
    // status.
    return std::fclose(list) == 0 ? 0 : 1;
}
