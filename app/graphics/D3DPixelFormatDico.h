#pragma once
// The dictionary of every pixel format the engine knows, by name and by device code. Made on
// first use with all its rows; the formats live until ReleasePixelFormatDico. Data names a
// format as "XalD3DFormat/XalD3DFMT_" and its name (RegisterPixelFormats).

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/graphics/D3DPixelFormatInfo.h"

class TQDLDatabase;

class TD3DPixelFormatDico : public TSuperXalObject {
    XAL_CLASS(TD3DPixelFormatDico, TSuperXalObject)
public:
    TD3DPixelFormatDico();
    void ReleaseResources() override;

    // The row of the code, or "UNKNOWN" when the code is not in the table.
    TD3DPixelFormatInfo* GetByCode(uint32_t code) const;
    // Nil when unknown (exact name).
    TD3DPixelFormatInfo* GetByName(std::string_view name) const;
    // Creation order.
    const std::vector<TD3DPixelFormatInfo*>& All() const { return FAll; }
    // Every row asks the device again on its next query.
    void InvalidateAll();

private:
    void AddRow(const char* name, uint32_t code, int bits, unsigned flags);
    std::vector<TD3DPixelFormatInfo*> FAll;
    std::unordered_map<std::string, TD3DPixelFormatInfo*> FByName;
    std::unordered_map<uint32_t, TD3DPixelFormatInfo*> FByCode;
};

TD3DPixelFormatDico* D3DPixelFormatDico();
void ReleasePixelFormatDico();
// Registers every row in the database under its data name (nil: the global database).
void RegisterPixelFormats(TQDLDatabase* db = nullptr);
constexpr uint32_t MakeFourCC(const char* n) {
    return uint32_t(uint8_t(n[0])) | uint32_t(uint8_t(n[1])) << 8 | uint32_t(uint8_t(n[2])) << 16 |
           uint32_t(uint8_t(n[3])) << 24;
}

// The rows others name in code.
TD3DPixelFormatInfo* D3DFMT_UNKNOWN();
TD3DPixelFormatInfo* D3DFMT_A8R8G8B8();
TD3DPixelFormatInfo* D3DFMT_X8R8G8B8();
TD3DPixelFormatInfo* D3DFMT_R5G6B5();
TD3DPixelFormatInfo* D3DFMT_X1R5G5B5();
TD3DPixelFormatInfo* D3DFMT_A1R5G5B5();
TD3DPixelFormatInfo* D3DFMT_A4R4G4B4();
TD3DPixelFormatInfo* D3DFMT_DXT1();
TD3DPixelFormatInfo* D3DFMT_DXT3();
