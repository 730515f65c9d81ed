#pragma once
// Video files a person can play: RIFF AVI with one video stream and its index, each frame a
// JPEG picture (MJPEG) or raw 32-bit rows, bottom-up as bitmaps keep them. RIFF sizes are
// 32-bit, so a writer refuses a frame that would take the file past its size limit; the caller
// closes and goes on in a new file. The reader is the tools' and the tests'.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

enum class TAviCompression : uint8_t { None, Mjpeg };

struct TAviOptions {
    TAviCompression Compression = TAviCompression::Mjpeg;
    int Quality = 85;  // JPEG quality, 1..100
};

class TAviWriter {
public:
    // Under 1 GiB, RIFF's 32-bit sizes and old players stay safe.
    static constexpr int64_t kDefaultSizeLimit = int64_t(1) << 30;

    TAviWriter() = default;
    ~TAviWriter();
    TAviWriter(const TAviWriter&) = delete;
    TAviWriter& operator=(const TAviWriter&) = delete;

    // Creates the file for frames of width × height at `rate` frames per second. False, with
    // the reason in `error`, for a size or rate out of range or a file that cannot be made.
    bool Open(const std::string& path, int width, int height, int rate, const TAviOptions& options,
              std::string& error);
    // One frame of B, G, R, X pixels, top row first, rows `pitch` bytes apart. Every frame is
    // a key frame. False when the file would pass its size limit (nothing written) or cannot be
    // written.
    bool WriteFrame(const uint8_t* bgrx, int pitch, std::string& error);
    // Writes the index and the sizes; false when the file was not open or not written whole.
    bool Close();

    bool IsOpen() const { return FFile != nullptr; }
    int FrameCount() const { return int(FIndex.size()); }
    int64_t FileSize() const { return FPos; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetSizeLimit(int64_t bytes) { FSizeLimit = bytes; }

private:
    struct TIndexEntry {
        uint32_t Offset;
        uint32_t Size;
    };
    bool Put(const void* data, size_t size);
    bool PutU32(uint32_t v);
    bool PutFourCC(const char* cc) { return Put(cc, 4); }
    bool PatchU32(int64_t at, uint32_t v);
    void WriteHeaders();
    bool EncodeFrame(const uint8_t* bgrx, int pitch, std::string& error);

    std::FILE* FFile = nullptr;
    int64_t FPos = 0;
    int64_t FSizeLimit = kDefaultSizeLimit;
    int FWidth = 0, FHeight = 0, FRate = 0;
    TAviOptions FOptions;
    int64_t FMoviListAt = 0;  // the 'movi' fourcc: index offsets count from there
    std::vector<TIndexEntry> FIndex;
    std::vector<uint8_t> FFrame;  // one frame's bytes, reused
    bool FFailed = false;
};

struct TAviFrameEntry {
    char Id[5] = {};
    uint32_t Flags = 0;
    uint32_t Offset = 0;  // from the 'movi' fourcc, as the index keeps it
    uint32_t Size = 0;
};

struct TAviFileInfo {
    int Width = 0, Height = 0;
    uint32_t Rate = 0, Scale = 0;
    uint32_t TotalFrames = 0;  // the main header's count
    uint32_t StreamLength = 0;
    std::string Handler;       // the stream's handler fourcc ("MJPG", or "DIB ")
    uint32_t Compression = 0;  // the bitmap header's
    int BitCount = 0;
    std::vector<TAviFrameEntry> Index;
};

// Reads the headers and the index of a file made by TAviWriter (and any plain one-stream AVI);
// false, with the reason, for a file that is not one or is cut short.
bool ReadAviFile(const std::string& path, TAviFileInfo& info, std::vector<std::vector<uint8_t>>& frames,
                 std::string& error);
// The largest frame read back: 64 megapixels, beyond 8K both ways.
inline constexpr uint64_t kMaxAviFramePixels = 8192ull * 8192ull;
// A JPEG picture decoded to R, G, B rows (top row first); false when it is not one, when it is
// larger than kMaxAviFramePixels, or when its size is not the one expected (0: any).
bool DecodeJpegFrame(const std::vector<uint8_t>& jpeg, int& width, int& height, std::vector<uint8_t>& rgb,
                     int expectWidth = 0, int expectHeight = 0);

// One frame of a file ReadAviFile read as a 24-bit Targa picture (bottom-up B, G, R rows, as
// Targa keeps them): MJPEG frames decoded, raw 32-bit bitmap rows taken as they are. False, with
// the reason, for a frame that is neither or does not match the file's size.
bool AviFrameToTarga(const TAviFileInfo& info, const std::vector<uint8_t>& frame, std::vector<uint8_t>& targa,
                     std::string& error);

// "capture0001.avi" and up in `folder` (ending with "/"): the first that does not exist.
std::string NextFreeCaptureName(const std::string& folder);

}  // namespace platform
