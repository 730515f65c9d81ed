/*
 * Keeps one table of Direct3D pixel formats whose rows are found by name or by numeric code.
 * D3DPixelFormatDico builds it on first use; FAll holds the rows for release, and both maps only
 * point to the same rows. An unknown code gives the UNKNOWN row, an unknown name gives null. Row
 * pointers handed out should not be kept beyond ReleasePixelFormatDico.
 */
#include "app/graphics/D3DPixelFormatDico.h"

#include "qdl/db/QDLDatabase.h"

namespace {

TD3DPixelFormatDico* gDico = nullptr;

// One bit for each property, so that they combine: kRGB | kAlpha is 3, and AddRow takes them apart
// again with &.
enum : unsigned { kRGB = 1, kAlpha = 2, kLum = 4, kZ = 8, kBump = 16, kPal = 32 };

}  // namespace

XAL_IMPLEMENT_CLASS(TD3DPixelFormatDico)

TD3DPixelFormatDico::TD3DPixelFormatDico() {
    // Has to stay the first row, because GetByCode answers with FAll.front() for codes it does not
    // find.
    AddRow("UNKNOWN", 0, 0, 0);
    AddRow("A8R8G8B8", 21, 32, kRGB | kAlpha);
    // Unused bits count as well: three colours of 8 bits make 24, but a pixel takes 32.
    AddRow("X8R8G8B8", 22, 32, kRGB);
    AddRow("R5G6B5", 23, 16, kRGB);
    AddRow("X1R5G5B5", 24, 16, kRGB);
    AddRow("A1R5G5B5", 25, 16, kRGB | kAlpha);
    AddRow("A4R4G4B4", 26, 16, kRGB | kAlpha);
    AddRow("R3G3B2", 27, 8, kRGB);
    AddRow("A8", 28, 8, kAlpha);
    AddRow("A8R3G3B2", 29, 16, kRGB | kAlpha);
    AddRow("X4R4G4B4", 30, 16, kRGB);
    AddRow("A8P8", 40, 16, kAlpha | kPal);
    AddRow("P8", 41, 8, kPal);
    AddRow("L8", 50, 8, kLum);
    AddRow("A8L8", 51, 16, kAlpha | kLum);
    AddRow("A4L4", 52, 8, kAlpha | kLum);
    AddRow("V8U8", 60, 16, kBump);
    AddRow("L6V5U5", 61, 16, kLum | kBump);
    AddRow("X8L8V8U8", 62, 32, kLum | kBump);
    AddRow("Q8W8U8V8", 63, 32, kBump);
    AddRow("V16U16", 64, 32, kBump);
    AddRow("W11V11U10", 65, 32, kBump);
    // Formats without a small number have four characters packed into an integer as their code.
    // These two hold two pixels in four bytes, hence 16 bits per pixel.
    AddRow("UYVY", MakeFourCC("UYVY"), 16, 0);
    AddRow("YUY2", MakeFourCC("YUY2"), 16, 0);
    // Compressed formats count their bits per 4 x 4 block.
    AddRow("DXT1", MakeFourCC("DXT1"), 64, 0);
    // 128 bits for 16 pixels are 8 bits per pixel, and the 64 of DXT1 are 4. A size has to be
    // computed from blocks: 256 x 256 in DXT5 is 64 x 64 blocks of 16 bytes, 65536 bytes.
    AddRow("DXT2", MakeFourCC("DXT2"), 128, 0);
    AddRow("DXT3", MakeFourCC("DXT3"), 128, 0);
    AddRow("DXT4", MakeFourCC("DXT4"), 128, 0);
    AddRow("DXT5", MakeFourCC("DXT5"), 128, 0);
    AddRow("D16_LOCKABLE", 70, 16, kZ);
    AddRow("D32", 71, 32, kZ);
    AddRow("D15S1", 73, 16, kZ);
    AddRow("D24S8", 75, 32, kZ);
    AddRow("D16", 80, 16, kZ);
    AddRow("D24X8", 77, 32, kZ);
    AddRow("D24X4S4", 79, 32, kZ);
}

// Names and codes have to be unique: a repeated one would take over the map entry, while the
// earlier row stayed in FAll.
void TD3DPixelFormatDico::AddRow(const char* name, uint32_t code, int bits, unsigned flags) {
    auto* f = XalNew<TD3DPixelFormatInfo>();
    f->DirectXName = name;
    f->DirectXCode = code;
    f->BitCount = bits;
    f->IsRGB = flags & kRGB;
    f->IsAlpha = flags & kAlpha;
    f->IsLuminance = flags & kLum;
    f->IsZStencil = flags & kZ;
    f->IsBump = flags & kBump;
    f->IsPalette = flags & kPal;
    FAll.push_back(f);
    FByName[name] = f;
    FByCode[code] = f;
}

void TD3DPixelFormatDico::ReleaseResources() {
    // The maps go first, so that they hold no pointer to a freed row.
    FByName.clear();
    FByCode.clear();
    for (TD3DPixelFormatInfo* f : FAll) XalFree(f);
    FAll.clear();
    // Covers a table released by another way than ReleasePixelFormatDico; the next
    // D3DPixelFormatDico call then builds a new one.
    if (gDico == this) gDico = nullptr;
    TSuperXalObject::ReleaseResources();
}

TD3DPixelFormatInfo* TD3DPixelFormatDico::GetByCode(uint32_t code) const {
    auto it = FByCode.find(code);
    // Callers get a row even for an unknown code and can tell it by its DirectXCode of 0.
    return it != FByCode.end() ? it->second : FAll.front();
}

TD3DPixelFormatInfo* TD3DPixelFormatDico::GetByName(std::string_view name) const {
    // The keys are the bare names given to AddRow, so "DXT1" is found and "D3DFMT_DXT1" is not.
    auto it = FByName.find(std::string(name));
    return it != FByName.end() ? it->second : nullptr;
}

void TD3DPixelFormatDico::InvalidateAll() {
    for (TD3DPixelFormatInfo* f : FAll) f->Invalidate();
}

TD3DPixelFormatDico* D3DPixelFormatDico() {
    if (!gDico) gDico = XalNew<TD3DPixelFormatDico>();
    return gDico;
}

void ReleasePixelFormatDico() {
    TD3DPixelFormatDico* d = gDico;
    // Cleared before the free, so the global does not point to a table that is being taken down.
    gDico = nullptr;
    XalFree(d);
}

void RegisterPixelFormats(TQDLDatabase* db) {
    if (!db) db = TQDLDatabase::Global();
    if (!db) return;
    // Builds the table if needed and enters its own rows, not copies, under paths such as
    // "XalD3DFormat/XalD3DFMT_DXT1".
    for (TD3DPixelFormatInfo* f : D3DPixelFormatDico()->All())
        db->AddObject("XalD3DFormat/XalD3DFMT_" + f->DirectXName, f);
}

// This and the functions below look their row up at each call, so they stay right after the table
// was released and built again, which a stored pointer would not.
TD3DPixelFormatInfo* D3DFMT_UNKNOWN() { return D3DPixelFormatDico()->GetByCode(0); }
TD3DPixelFormatInfo* D3DFMT_A8R8G8B8() { return D3DPixelFormatDico()->GetByCode(21); }
TD3DPixelFormatInfo* D3DFMT_X8R8G8B8() { return D3DPixelFormatDico()->GetByCode(22); }
TD3DPixelFormatInfo* D3DFMT_R5G6B5() { return D3DPixelFormatDico()->GetByCode(23); }
TD3DPixelFormatInfo* D3DFMT_X1R5G5B5() { return D3DPixelFormatDico()->GetByCode(24); }
TD3DPixelFormatInfo* D3DFMT_A1R5G5B5() { return D3DPixelFormatDico()->GetByCode(25); }
TD3DPixelFormatInfo* D3DFMT_A4R4G4B4() { return D3DPixelFormatDico()->GetByCode(26); }
TD3DPixelFormatInfo* D3DFMT_DXT1() { return D3DPixelFormatDico()->GetByCode(MakeFourCC("DXT1")); }
TD3DPixelFormatInfo* D3DFMT_DXT3() { return D3DPixelFormatDico()->GetByCode(MakeFourCC("DXT3")); }
