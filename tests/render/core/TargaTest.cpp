/*
 * Feeds hand-built Targa bytes to the reader and compares the decoded pixels, then writes pictures
 * and reads them back. Header builds the fixed part of a file, the + operator appends map and
 * pixel bytes, Load runs them through a memory stream, and Pixels or LoadError turns the outcome
 * into something to compare. Expected pixels are ARGB with the top row first, whatever the row
 * order in the file. The remaining tests cover damaged input, saving by file name, resizing,
 * clipped copies, the picture component's linked settings and RGBA output.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Stream.h"
#include "platform/TempFolder.h"
#include "qdl/files/DirectoryManager.h"
#include "render/core/images/Targa.h"

namespace {

using TBytes = std::vector<uint8_t>;

// Builds the 18 header bytes, followed by idLength filler bytes as the image ID. Two-byte values
// are stored low byte first, so a width of 300 becomes 0x2C, 0x01. The four zeros after mapBits
// are the picture's origin. Only the lengths go in here: the caller appends a map and pixels that
// match them, or deliberately do not.
TBytes Header(uint8_t type, uint16_t w, uint16_t h, uint8_t depth, uint8_t desc, uint8_t mapType = 0,
              uint16_t mapFirst = 0, uint16_t mapLength = 0, uint8_t mapBits = 0, uint8_t idLength = 0) {
    TBytes b = {idLength, mapType, type, uint8_t(mapFirst), uint8_t(mapFirst >> 8), uint8_t(mapLength),
                uint8_t(mapLength >> 8), mapBits, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                depth, desc};
    b.resize(b.size() + idLength, 'i');
    return b;
}

// The left side is taken by value and extended, so shared pieces such as map24 stay unchanged when
// used in several cases.
TBytes operator+(TBytes a, const TBytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Loads the bytes; the picture is released by the caller.
TTarga* Load(const TBytes& bytes) {
    TMemoryStream m;
    // An empty vector may have a null data pointer, so nothing is written for it and the reader
    // meets a stream of length 0.
    if (!bytes.empty()) m.WriteBuffer(bytes.data(), bytes.size());
    // Writing leaves the position at the end; without the rewind every load would find no bytes.
    m.SetPosition(0);
    TTarga* t = XalNew<TTarga>();
    try {
        t->LoadFromStream(m);
    } catch (...) {
        // The picture is released before the same exception goes on, so its type is kept for
        // LoadError to catch.
        XalFree(t);
        throw;
    }
    return t;
}

// Gives the message of the Targa error, or an empty text when the load succeeds. An empty text
// contains none of the expected fragments, so a damaged file that loads fails its case. Exceptions
// of another type are not caught here and fail the test too.
std::string LoadError(const TBytes& bytes) {
    try {
        XalFree(Load(bytes));
    } catch (const ETargaError& e) {
        return e.what();
    }
    return "";
}

// The pixels of a 2 x 2 picture, top row first, as ARGB.
std::vector<uint32_t> Pixels(const TTarga& t) {
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < t.Height(); ++y)
        for (int32_t x = 0; x < t.Width(); ++x) v.push_back(t.GetArgb(x, y));
    return v;
}

// One file and what the loaded picture must report. Depth is the size of a pixel in the file, so
// colour-mapped pictures have cd8bit even when their map entries are 24 bits.
struct TReadCase {
    const char* Name;
    TBytes File;
    TTargaType Type;
    TTargaColorDepthType Depth;
    bool HasAlpha;
    std::vector<uint32_t> TopDown;
};

}  // namespace

// 2 x 2 pictures of every image type and row order; the expected pixels are top row first.
TEST(Targa, ReadsEveryTypeDepthAndRowOrder) {
    // The first entry, bytes 0x30, 0x20, 0x10, is read as 0xFF102030. In map16 the bytes 0xFF,
    // 0x7F form 0x7FFF, which gives 0xFFF8F8F8.
    const TBytes map24 = {0x30, 0x20, 0x10, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF};  // B, G, R entries
    const TBytes map16 = {0xFF, 0x7F, 0x00, 0x00};                                 // white, black
    // Pixel bytes are blue, green, red, so 1, 2, 3 reads as 0xFF030201; in a bottom-up file that
    // first pixel lands at the lower left, third in the list. Descriptor bit 5 (32) means top
    // down, and 40 adds the 8 alpha bits. A run-length byte with its high bit set repeats one
    // pixel, low seven bits plus one times: 0x83 gives 4 and 0x80 gives 1. Without that bit it
    // announces raw pixels: 0x02 is followed by 3. With a map starting at index 5, index 5 is its
    // first entry.
    const std::vector<TReadCase> cases = {
        {"24 bits, bottom up", Header(2, 2, 2, 24, 0) + TBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, ttTrueColorImage,
         cd24bit, false, {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}},
        {"32 bits, descriptor 8: bottom up",
         Header(2, 2, 2, 32, 8) + TBytes{1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 10, 11, 12, 40}, ttTrueColorImage,
         cd32bit, true, {0x1E090807, 0x280C0B0A, 0x0A030201, 0x14060504}},
        {"32 bits, descriptor 40: top down",
         Header(2, 2, 2, 32, 40) + TBytes{1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 10, 11, 12, 40}, ttTrueColorImage,
         cd32bit, true, {0x0A030201, 0x14060504, 0x1E090807, 0x280C0B0A}},
        {"bit 4 alone: top down, not mirrored", Header(2, 2, 2, 24, 16) + TBytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         ttTrueColorImage, cd24bit, false, {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}},
        {"16 bits: 32767 is 248 grey, bit 15 ignored", Header(2, 2, 2, 16, 32) + TBytes{0xFF, 0x7F, 0xFF, 0xFF, 0x1F, 0, 0, 0x7C},
         ttTrueColorImage, cd16bit, false, {0xFFF8F8F8, 0xFFF8F8F8, 0xFF0000F8, 0xFFF80000}},
        {"grey levels", Header(3, 2, 2, 8, 32) + TBytes{0, 100, 200, 255}, ttBlackAndWhiteImage, cd8bit, false,
         {0xFF000000, 0xFF646464, 0xFFC8C8C8, 0xFFFFFFFF}},
        {"colour map of 24-bit entries", Header(1, 2, 2, 8, 32, 1, 0, 3, 24) + map24 + TBytes{0, 1, 2, 0},
         ttColorMapedImage, cd8bit, false, {0xFF102030, 0xFF010203, 0xFFFFFFFF, 0xFF102030}},
        {"colour map of 16-bit entries from index 5", Header(1, 2, 2, 8, 32, 1, 5, 2, 16) + map16 + TBytes{5, 6, 6, 5},
         ttColorMapedImage, cd8bit, false, {0xFFF8F8F8, 0xFF000000, 0xFF000000, 0xFFF8F8F8}},
        {"run-length colour map, one run over both rows", Header(9, 2, 2, 8, 32, 1, 0, 3, 24) + map24 + TBytes{0x83, 1},
         ttRLEColorMapedImage, cd8bit, false, {0xFF010203, 0xFF010203, 0xFF010203, 0xFF010203}},
        {"run-length 24 bits, a raw packet crossing rows",
         Header(10, 2, 2, 24, 32) + TBytes{0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x80, 10, 11, 12}, ttRLETrueColorImage,
         cd24bit, false, {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}},
        {"run-length 32 bits", Header(10, 2, 2, 32, 40) + TBytes{0x81, 1, 2, 3, 50, 0x81, 4, 5, 6, 60},
         ttRLETrueColorImage, cd32bit, true, {0x32030201, 0x32030201, 0x3C060504, 0x3C060504}},
        {"run-length grey levels", Header(11, 2, 2, 8, 0) + TBytes{0x81, 7, 0x01, 8, 9}, ttRLEBlackAndWhiteImage,
         cd8bit, false, {0xFF080808, 0xFF090909, 0xFF070707, 0xFF070707}},
        {"image ID and an unreadable map before true colour are skipped",
         Header(2, 2, 1, 24, 32, 1, 0, 2, 8, 3) + TBytes{0xEE, 0xEE} + TBytes{1, 2, 3, 4, 5, 6}, ttTrueColorImage,
         cd24bit, false, {0xFF030201, 0xFF060504}},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTarga* t = Load(c.File);
        EXPECT_EQ(t->TargaType, c.Type);
        EXPECT_EQ(t->ColorDepth, c.Depth);
        EXPECT_EQ(t->HasAlpha, c.HasAlpha);
        // The files with an alpha channel also contain pixels below 255, so the declared flag and
        // the scan of the pixels must agree.
        EXPECT_EQ(TargaHasRealAlpha(*t), c.HasAlpha);
        std::vector<uint32_t> got = Pixels(*t);
        EXPECT_EQ(got, c.TopDown);
        XalFree(t);
    }
}

// Every damaged header gets a clear error, and never a read or write outside the data.
TEST(Targa, DamagedFilesAreRefusedWithTheirFault) {
    // Expected is a fragment of the message, so the case proves which check refused the file and
    // not merely that one did. Several cases hold enough data to isolate a fault: the 40000-wide
    // row has all its 120000 bytes, so only its side is wrong. A map of two entries from 0 ends at
    // index 1, which makes index 2 the first bad one, and a map starting at 4 makes 3 bad. The
    // 4096 x 4096 file holds one packet of 128 pixels and must end in an error, not in a mostly
    // empty picture.
    const struct {
        const char* Name;
        TBytes File;
        const char* Expected;
    } cases[] = {
        {"empty", {}, "18-byte header"},
        {"short header", TBytes{0, 0, 2, 0, 0}, "18-byte header"},
        {"unknown type", Header(4, 1, 1, 24, 0) + TBytes{1, 2, 3}, "unknown image type 4"},
        {"unknown compressed type", Header(32, 1, 1, 24, 0) + TBytes{1, 2, 3}, "unknown image type 32"},
        {"short pixels", Header(2, 2, 2, 24, 0) + TBytes{1, 2, 3}, "ends inside the pixels"},
        {"short run-length stream", Header(10, 2, 2, 24, 0) + TBytes{0x80, 1, 2, 3, 0x00, 1, 2}, "ends inside"},
        {"index beyond the map", Header(1, 2, 1, 8, 0, 1, 0, 2, 24) + TBytes(6, 0) + TBytes{0, 2}, "colour index 2"},
        {"index below the first entry", Header(1, 1, 1, 8, 0, 1, 4, 1, 24) + TBytes(3, 0) + TBytes{3}, "colour index 3"},
        {"colour-mapped without a map", Header(1, 1, 1, 8, 0) + TBytes{0}, "without a colour map"},
        {"colour map of unreadable entries", Header(1, 1, 1, 8, 0, 1, 0, 1, 12) + TBytes{0, 0, 0}, "12 bits"},
        {"short colour map", Header(1, 1, 1, 8, 0, 1, 0, 300, 24) + TBytes(30, 0), "colour map"},
        {"odd depth", Header(2, 1, 1, 20, 0) + TBytes{1, 2, 3}, "20-bit"},
        {"side beyond the limit", Header(2, 40000, 1, 24, 0) + TBytes(120000, 0), "too large"},
        {"pixel count beyond the limit", Header(10, 32768, 32768, 24, 0) + TBytes(64, 0), "too large"},
        {"huge run-length picture from a few bytes", Header(10, 4096, 4096, 24, 0) + TBytes{0xFF, 1, 2, 3}, "ends inside"},
        {"no columns but rows", Header(2, 0, 5, 24, 0) + TBytes{1, 2, 3}, "an empty side"},
        {"no rows but columns", Header(3, 7, 0, 8, 0) + TBytes{1, 2, 3}, "an empty side"},
        {"run-length with no columns", Header(10, 0, 3, 24, 0) + TBytes{0x80, 1, 2, 3}, "an empty side"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string e = LoadError(c.File);
        EXPECT_NE(e.find(c.Expected), std::string::npos) << e;
    }
}

TEST(Targa, ColourMapsLargerThanAThousandEntriesAndPacketsPastThePicture) {
    // 1200 entries: the table is as large as the map.
    TBytes map(1200 * 3, 0);
    // This is the blue byte of entry 255, the highest index an 8-bit pixel can hold. The other 944
    // entries cannot be used but must still be read past to reach the pixel.
    map[255 * 3] = 9;
    TTarga* t = Load(Header(1, 1, 1, 8, 0, 1, 0, 1200, 24) + map + TBytes{255});
    EXPECT_EQ(t->GetArgb(0, 0), 0xFF000009u);
    XalFree(t);
    // A repeat packet of 128 pixels for a picture of 3: the rest is dropped, the next file
    // bytes are not taken.
    TMemoryStream m;
    // 0xFF repeats the pixel 0x7F + 1 = 128 times, but the picture has room for only 3.
    const TBytes file = Header(10, 3, 1, 24, 0) + TBytes{0xFF, 1, 2, 3};
    m.WriteBuffer(file.data(), file.size());
    m.WriteBuffer("tail", 4);
    m.SetPosition(0);
    t = XalNew<TTarga>();
    t->LoadFromStream(m);
    EXPECT_EQ(Pixels(*t), (std::vector<uint32_t>{0xFF030201, 0xFF030201, 0xFF030201}));
    // The stream must stop right after the packet, leaving "tail" for whoever reads next.
    EXPECT_EQ(m.GetPosition(), int64_t(file.size()));
    XalFree(t);
}

TEST(Targa, AFailedLoadKeepsThePicture) {
    TTarga* t = Load(Header(2, 1, 1, 24, 0) + TBytes{1, 2, 3});
    EXPECT_THROW(
        {
            TMemoryStream m;
            m.WriteBuffer("bad", 3);
            m.SetPosition(0);
            t->LoadFromStream(m);
        },
        ETargaError);
    // Three bytes are too few for a header, so the load throws, and the size and pixel of the
    // earlier picture must still be there.
    EXPECT_EQ(t->Width(), 1);
    EXPECT_EQ(t->GetArgb(0, 0), 0xFF030201u);
    XalFree(t);
}

// Written pictures read back with the same colours, plain and run-length, in each depth.
TEST(Targa, WrittenFilesReadBack) {
    TTarga* src = TTarga::CreateSize(130, 3);  // rows longer than one packet
    // Columns 0 to 59 change colour every three pixels, 60 to 69 differ from one another, and 70
    // to 129 share one colour. Alpha steps by 2 per column, so neighbours are equal in colour
    // only, never in all four bytes.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 130; ++x) {
            // Runs, single pixels and a long run, with alpha.
            const uint32_t c = x < 60 ? uint32_t(x / 3 * 10) : x < 70 ? uint32_t(x * 977) : 0x00ABCDEFu;
            src->SetArgb(x, y, (c & 0xFFFFFF) | uint32_t((x * 2) & 255) << 24 | uint32_t(y) << 16);
        }
    // The first case asks for run-length with 32 bits but expects a 24-bit file: that form is
    // written without alpha. FileType and FileDepth are what the header must say, not what was
    // requested.
    const struct {
        TTargaType Type;
        TTargaColorDepthType Depth;
        uint8_t FileType, FileDepth;
    } cases[] = {{ttRLETrueColorImage, cd32bit, 10, 24},
                 {ttTrueColorImage, cd24bit, 2, 24},
                 {ttTrueColorImage, cd32bit, 2, 32},
                 {ttTrueColorImage, cd16bit, 2, 16}};
    for (const auto& c : cases) {
        // Packs both values into one number for the failure message: type 10 with depth 24 shows
        // as 1024.
        SCOPED_TRACE(int(c.FileType) * 100 + c.FileDepth);
        src->TargaType = c.Type;
        src->ColorDepth = c.Depth;
        TMemoryStream m;
        src->SaveToStream(m);
        // Bytes 2 and 16 of the header hold the image type and the pixel depth.
        EXPECT_EQ(m.Memory()[2], c.FileType);
        EXPECT_EQ(m.Memory()[16], c.FileDepth);
        m.SetPosition(0);
        TTarga* back = XalNew<TTarga>();
        back->LoadFromStream(m);
        // The reader must use up exactly what the writer produced, with no bytes left over.
        EXPECT_EQ(m.GetPosition(), m.GetSize());
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 130; ++x) {
                uint32_t want = src->GetArgb(x, y);
                // Five bits per channel survive in 16-bit files, so a value such as 0xCD comes
                // back as 0xC8.
                if (c.FileDepth == 16) want &= 0xFFF8F8F8u;
                // Only the 32-bit file carries alpha; the others read back as opaque.
                if (c.FileDepth != 32) want |= 0xFF000000u;
                // Stops at the first wrong pixel, as one shifted byte would otherwise report up to
                // 390 failures.
                ASSERT_EQ(back->GetArgb(x, y), want) << x << "," << y;
            }
        XalFree(back);
    }
    XalFree(src);
}

TEST(Targa, SaveToFileChoosesBitmapOrTargaByTheName) {
    TTempFolder tmp;
    TTarga* t = TTarga::CreateSize(3, 2);
    t->SetArgb(0, 0, 0x80112233u);
    // The capital letters check that the extension is compared without regard to case.
    t->SaveToFile(tmp / "a.BMP");
    t->SaveToFile(tmp / "a.tga");
    TMemoryStream bmp, tga;
    bmp.LoadFromFile(tmp / "a.BMP");
    tga.LoadFromFile(tmp / "a.tga");
    EXPECT_EQ(std::memcmp(bmp.Memory(), "BM", 2), 0);
    EXPECT_TRUE(TargaFileHasRealAlpha(tmp / "a.tga"));
    // Changes the picture in memory only; the file checked above was saved while (0, 0) still had
    // alpha 0x80.
    TargaFillAlphaOpaque(*t);
    EXPECT_FALSE(TargaHasRealAlpha(*t));
    // Saving here does not create missing folders; it raises a write error.
    EXPECT_THROW(t->SaveToFile(tmp / "missing/folder/a.tga"), EXalWriteError);
    XalFree(t);
    EXPECT_THROW(TargaFileHasRealAlpha(tmp / "none.tga"), EStreamError);
}

TEST(Targa, ResizeKeepsAlphaWhiteIn24BitsAndCopyRectClips) {
    TTarga* t = TTarga::CreateSize(8, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) t->SetArgb(x, y, 0x40808080u);
    t->ColorDepth = cd24bit;
    // The height follows the width in proportion: 8 x 4 becomes 4 x 2. As the depth is 24 bits,
    // the result has alpha 255 instead of the 0x40 that was set.
    t->ResizeToWidth(4);
    EXPECT_EQ(t->Height(), 2);
    EXPECT_EQ(t->GetArgb(1, 1), 0xFF808080u);
    // Going back to 32 bits does not restore the old alpha, and the next resize keeps the 255 that
    // is now stored.
    t->ColorDepth = cd32bit;
    t->Resize(2, 2, nullptr);
    EXPECT_EQ(t->GetArgb(1, 1), 0xFF808080u);

    TTarga* copy = TTarga::CreateCopy(*t);
    EXPECT_EQ(Pixels(*copy), Pixels(*t));
    TTarga* small = TTarga::CreateSize(3, 3);
    small->SetArgb(2, 2, 0x11223344u);
    // (-1, -1) of the rectangle is (1, 1) of the source: (0, 0) takes the source's (2, 2), and
    // (1, 1) would take (3, 3), outside the source: clipped on every side.
    copy->CopyRect({-1, -1, 5, 5}, *small, 1, 1);
    EXPECT_EQ(copy->GetArgb(0, 0), 0x11223344u);
    EXPECT_EQ(copy->GetArgb(1, 1), 0xFF808080u);
    XalFree(small);
    XalFree(copy);
    XalFree(t);
}

TEST(TargaImage, LinkedSettingsStayConsistent) {
    TTargaImage* c = XalNew<TTargaImage>();
    EXPECT_EQ(c->Width, 50);
    // Type, depth and the alpha setting are linked, and each setter adjusts the others to a valid
    // combination. Eight bits selects a colour map and turns alpha off; run-length true colour
    // then lifts the depth to 24. Switching alpha on moves it to 32 without losing the run-length
    // type, and switching it off returns to 24. Grey levels force 8 bits, and asking for 32 from
    // there selects plain true colour with alpha.
    c->SetColorDepth(cd8bit);
    EXPECT_EQ(c->GetTargaType(), ttColorMapedImage);
    EXPECT_FALSE(c->GetIncludeAlphaChannel());
    c->SetTargaType(ttRLETrueColorImage);
    EXPECT_EQ(c->GetColorDepth(), cd24bit);
    c->SetIncludeAlphaChannel(true);
    EXPECT_EQ(c->GetTargaType(), ttRLETrueColorImage);
    EXPECT_EQ(c->GetColorDepth(), cd32bit);
    EXPECT_EQ(c->GetTarga()->ColorDepth, cd32bit);
    c->SetIncludeAlphaChannel(false);
    EXPECT_EQ(c->GetColorDepth(), cd24bit);
    c->SetTargaType(ttBlackAndWhiteImage);
    EXPECT_EQ(c->GetColorDepth(), cd8bit);
    c->SetColorDepth(cd32bit);
    EXPECT_EQ(c->GetTargaType(), ttTrueColorImage);
    EXPECT_TRUE(c->GetIncludeAlphaChannel());

    int changes = 0;
    // Attached after the settings above, so only the new picture is counted, and it must notify
    // exactly once even though it also changes the size.
    c->OnChange = [&] { ++changes; };
    c->AutoSize = true;
    TTarga* pic = TTarga::CreateSize(7, 5);
    c->SetTarga(*pic);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(c->Width, 7);
    EXPECT_EQ(c->Height, 5);
    XalFree(pic);
    XalFree(c);
}

TEST(Targa, DataTreePicturesAsRgbaForTheStartWindows) {
    TTempFolder tmp;
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(tmp.Path + "/");
    TTarga* t = TTarga::CreateSize(2, 1);
    // ARGB 0x80102030 must come out as the bytes 0x10, 0x20, 0x30, 0x80, with alpha last. The
    // other pixel is left unset and gives opaque black.
    t->SetArgb(1, 0, 0x80102030u);
    t->SaveToFile(tmp / "pic.tga");
    XalFree(t);
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(ReadDataTargaRgba("pic.tga", w, h, rgba));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(rgba, (std::vector<uint8_t>{0, 0, 0, 255, 0x10, 0x20, 0x30, 0x80}));
    // A missing picture is reported by the return value, not by an exception.
    EXPECT_FALSE(ReadDataTargaRgba("none.tga", w, h, rgba));
    XalFree(dm);
}
