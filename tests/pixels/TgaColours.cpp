// Counts the pixels of a saved Targa picture that show given colours, whatever the light and a
// little fog did to them (same hue, enough saturation), and fails when one is shown too little:
//     tga_colours FILE.tga [--rect=X0,Y0,X1,Y1] [--dark-at-most=N] [NAME=RRGGBB:MIN ...]
// --rect looks only at that rectangle (pixels, from the top left, the ends excluded);
// --dark-at-most fails when more than N pixels there are near black.
// Reads uncompressed and run-length encoded true-colour pictures of 24 or 32 bits, as the
// engine's screenshots are written.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Holds one NAME=RRGGBB:MIN argument and its running tally. Only the hue of the colour asked for
// is kept, in degrees, so a dark and a bright shade of it ask for the same thing.
struct TWanted {
    std::string Name;
    float Hue = 0;
    long Min = 0;
    long Count = 0;
};

// Gives hue in degrees from 0 up to 360, saturation and value from 0 to 1. For (200, 100, 50) the
// largest is 200 and the spread 150, so value is 0.78, saturation 0.75 and hue 60 * 50 / 150 = 20.
void HueSaturation(int r, int g, int b, float& hue, float& saturation, float& value) {
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    value = float(mx) / 255.0f;
    saturation = mx > 0 ? float(mx - mn) / float(mx) : 0.0f;
    hue = 0;
    // Greys leave here with hue 0, the same as pure red, which is why main tests saturation before
    // it compares hues. It also avoids a division by zero below.
    if (mx == mn) return;
    const float d = float(mx - mn);
    // Adding 6 before the remainder keeps reds that lean to blue from going negative: (255, 0, 51)
    // gives -0.2, then 5.8, then 348 degrees.
    if (mx == r) hue = 60.0f * std::fmod(float(g - b) / d + 6.0f, 6.0f);
    else if (mx == g) hue = 60.0f * (float(b - r) / d + 2.0f);
    else hue = 60.0f * (float(r - g) / d + 4.0f);
}

// Returns false so that ReadTarga can report and leave in one statement; main turns that into exit
// code 2.
bool Fail(const std::string& what) {
    std::cerr << "tga_colours: " << what << "\n";
    return false;
}

// The picture as 8-bit RGB triples.
bool ReadTarga(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("cannot open " + path);
    const std::vector<uint8_t> f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (f.size() < 18) return Fail(path + ": shorter than a Targa header");
    const int type = f[2], bits = f[16];
    const bool topDown = (f[17] & 0x20) != 0;
    width = f[12] | f[13] << 8;
    height = f[14] | f[15] << 8;
    if ((type != 2 && type != 10) || (bits != 24 && bits != 32))
        return Fail(path + ": not a 24- or 32-bit true-colour picture");
    if (width <= 0 || height <= 0) return Fail(path + ": empty picture");
    const size_t bpp = size_t(bits / 8), pixels = size_t(width) * size_t(height);
    // Pixels start after the 18-byte header and the identification field, whose length is byte 0.
    size_t at = 18 + size_t(f[0]);
    std::vector<uint8_t> raw;
    raw.reserve(pixels * bpp);
    if (type == 2) {
        if (at + pixels * bpp > f.size()) return Fail(path + ": truncated pixel data");
        raw.assign(f.begin() + long(at), f.begin() + long(at + pixels * bpp));
    } else {
        // Each packet opens with a byte whose low seven bits hold the pixel count less one and
        // whose high bit marks a run: 0x83 repeats the next pixel four times, 0x03 is followed by
        // four literal pixels. A packet adds at least one pixel, so the loop ends.
        while (raw.size() < pixels * bpp) {
            if (at >= f.size()) return Fail(path + ": truncated run-length data");
            const uint8_t head = f[at++];
            const size_t n = size_t(head & 0x7F) + 1;
            if (head & 0x80) {
                if (at + bpp > f.size()) return Fail(path + ": truncated run-length data");
                for (size_t i = 0; i < n; ++i) raw.insert(raw.end(), f.begin() + long(at), f.begin() + long(at + bpp));
                at += bpp;
            } else {
                if (at + n * bpp > f.size()) return Fail(path + ": truncated run-length data");
                raw.insert(raw.end(), f.begin() + long(at), f.begin() + long(at + n * bpp));
                at += n * bpp;
            }
        }
        // The last packet may carry more pixels than the picture still needs; the surplus is cut
        // off.
        raw.resize(pixels * bpp);
    }
    rgb.resize(pixels * 3);
    // Rows kept from the top down.
    for (size_t i = 0; i < pixels; ++i) {
        const size_t row = i / size_t(width), column = i % size_t(width);
        // Bottom-up files store the lowest row first. In a 4 x 3 picture, stored pixel 5 is row 1,
        // column 1 and lands at 3 * (1 * 4 + 1) = 15.
        const size_t o = 3 * ((topDown ? row : size_t(height) - 1 - row) * size_t(width) + column);
        // Targa stores blue, green, red; the fourth byte of a 32-bit pixel is dropped.
        rgb[o] = raw[bpp * i + 2];
        rgb[o + 1] = raw[bpp * i + 1];
        rgb[o + 2] = raw[bpp * i];
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: tga_colours FILE.tga [--rect=X0,Y0,X1,Y1] [--dark-at-most=N] [NAME=RRGGBB:MIN ...]\n";
        return 2;
    }
    std::vector<TWanted> wanted;
    // A negative x1 means no rectangle was given, since an accepted one has x1 above x0 and x0 at
    // least 0. In the same way a negative darkMax means no limit.
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    long darkMax = -1;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--rect=", 0) == 0) {
            if (std::sscanf(a.c_str() + 7, "%d,%d,%d,%d", &x0, &y0, &x1, &y1) != 4 || x0 < 0 || y0 < 0 || x1 <= x0 ||
                y1 <= y0) {
                std::cerr << "tga_colours: " << a << " is not --rect=X0,Y0,X1,Y1\n";
                return 2;
            }
            continue;
        }
        if (a.rfind("--dark-at-most=", 0) == 0) {
            if (std::sscanf(a.c_str() + 15, "%ld", &darkMax) != 1 || darkMax < 0) {
                std::cerr << "tga_colours: " << a << " is not --dark-at-most=N\n";
                return 2;
            }
            continue;
        }
        const size_t eq = a.find('='), colon = a.find(':');
        unsigned colour = 0;
        long min = 0;
        // The colon must stand seven places after the equals sign, leaving exactly six characters
        // for the colour: in red=FF0000:50 they are at 3 and 10.
        if (eq == std::string::npos || colon != eq + 7 || std::sscanf(a.c_str() + eq + 1, "%6x", &colour) != 1 ||
            std::sscanf(a.c_str() + colon + 1, "%ld", &min) != 1) {
            std::cerr << "tga_colours: " << a << " is not NAME=RRGGBB:MIN\n";
            return 2;
        }
        TWanted w;
        w.Name = a.substr(0, eq);
        w.Min = min;
        float s = 0, v = 0;
        HueSaturation(int(colour >> 16 & 0xFF), int(colour >> 8 & 0xFF), int(colour & 0xFF), w.Hue, s, v);
        wanted.push_back(w);
    }
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    if (!ReadTarga(argv[1], width, height, rgb)) return 2;
    if (x1 < 0) x1 = width, y1 = height;
    // The picture's size is known only now, so the upper bounds are checked here; the loops below
    // index rgb without further tests.
    if (x1 > width || y1 > height) {
        std::cerr << "tga_colours: the rectangle leaves the " << width << "x" << height << " picture\n";
        return 2;
    }
    long dark = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const size_t i = 3 * (size_t(y) * size_t(width) + size_t(x));
            float hue = 0, saturation = 0, value = 0;
            HueSaturation(rgb[i], rgb[i + 1], rgb[i + 2], hue, saturation, value);
            // Counted before the skip below, so dark greys are included. Here the largest channel
            // is under 40, while the skip takes those up to 38: a saturated pixel at 39 counts
            // both as dark and as a colour.
            if (value < 40.0f / 255.0f) ++dark;
            // Greys, the fog and the dark say nothing of a colour.
            if (saturation < 0.3f || value < 0.15f) continue;
            for (TWanted& w : wanted) {
                // Hues lie on a circle, so the shorter way round is taken: 358 against 3 differs
                // by 355 one way and 5 the other, a match. One pixel may count for several wanted
                // colours of close hue.
                const float d = std::fabs(hue - w.Hue);
                if (std::min(d, 360.0f - d) <= 10.0f) ++w.Count;
            }
        }
    }
    std::cout << "colours in " << argv[1] << " (" << width << "x" << height << "):";
    bool few = false;
    for (const TWanted& w : wanted) {
        std::cout << " " << w.Name << " " << w.Count;
        few = few || w.Count < w.Min;
    }
    const bool tooDark = darkMax >= 0 && dark > darkMax;
    if (darkMax >= 0) std::cout << " dark " << dark;
    std::cout << (few ? " (too few)" : "") << (tooDark ? " (too dark)" : "") << "\n";
    // Exit code 1 means the picture failed a limit; 2 is kept for bad arguments or an unreadable
    // picture.
    return few || tooDark ? 1 : 0;
}
