/*
 * Turns device result codes into names and works out how much memory pixel formats take.
 * FormatLevelBytes is where the format helpers meet: it asks IsCompressedFormat first, then counts
 * either blocks or single pixels.
 */
#include "platform/device/Device.h"

namespace platform {

std::string DeviceErrorText(TDeviceResult r) {
    switch (r) {
        case kDeviceOk: return "No error";
        case kErrOutOfVideoMemory: return "D3DERR_OUTOFVIDEOMEMORY";
        case kErrWrongTextureFormat: return "D3DERR_WRONGTEXTUREFORMAT";
        case kErrNotFound: return "D3DERR_NOTFOUND";
        case kErrMoreData: return "D3DERR_MOREDATA";
        case kErrDeviceLost: return "D3DERR_DEVICELOST";
        case kErrDeviceNotReset: return "D3DERR_DEVICENOTRESET";
        case kErrNotAvailable: return "D3DERR_NOTAVAILABLE";
        case kErrInvalidCall: return "D3DERR_INVALIDCALL";
        case kErrOutOfMemory: return "E_OUTOFMEMORY";
        case kErrFail: return "E_FAIL";
        default: return "Unrecognized Error";
    }
}

// Callers must be ready for 0, which would make a pitch or size computed from it 0 as well.
int FormatBytesPerPixel(uint32_t format) {
    switch (format) {
        case kFmtA8R8G8B8:
        case kFmtX8R8G8B8:
        case kFmtD24S8:
        case kFmtD24X8:
        case kFmtD24X4S4:
        case kFmtD32: return 4;
        case kFmtR5G6B5:
        case kFmtX1R5G5B5:
        case kFmtA1R5G5B5:
        case kFmtA4R4G4B4:
        case 30:  // X4R4G4B4
        case kFmtV8U8:
        case kFmtD16:
        case kFmtD16Lockable:
        case kFmtD15S1: return 2;
        case 28:  // A8
        case 50:  // L8
        case 27: return 1;  // R3G3B2
        default: return 0;
    }
}

bool IsCompressedFormat(uint32_t format) {
    return format == FourCC("DXT1") || format == FourCC("DXT2") || format == FourCC("DXT3") ||
           format == FourCC("DXT4") || format == FourCC("DXT5");
}

// Compressed levels are stored in 4 × 4 blocks, with partial blocks rounded up: 5 × 5 in DXT1
// takes 2 × 2 blocks of 8 bytes, 32 in all, and 1 × 1 still takes a whole block.
size_t FormatLevelBytes(uint32_t format, uint32_t width, uint32_t height) {
    if (IsCompressedFormat(format)) {
        size_t blocks = size_t((width + 3) / 4) * ((height + 3) / 4);
        return blocks * (format == FourCC("DXT1") ? 8 : 16);
    }
    // Widened to size_t before multiplying; 16 × 16 in R5G6B5 gives 512, an unknown format 0.
    return size_t(width) * height * FormatBytesPerPixel(format);
}

}  // namespace platform
