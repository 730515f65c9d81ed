/*
 * Writes AVI files frame by frame and reads them back into memory, with libjpeg doing the picture
 * coding. Open puts down headers whose sizes and frame counts are still zero, WriteFrame appends
 * one chunk per frame and remembers where it lies, and Close adds the index and then seeks back to
 * fill in the zeros. A failed write sets a flag that stops later appends and makes Close report
 * failure. The reader walks the chunk tree for the headers and index, then cuts the frames out by
 * index entry; from there a frame can be turned into a Targa picture.
 */
#include "platform/video/AviWriter.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <jpeglib.h>

namespace platform {

namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAviifKeyFrame = 0x10;
// Offsets of the header fields patched at Close, from the start of the file.
constexpr int64_t kRiffSizeAt = 4;
// Counted by hand from WriteHeaders: the avih data starts at 32 and this is its fifth 32-bit
// field, 32 + 16 = 48. A field added or removed before it there must move this offset too.
constexpr int64_t kAvihTotalFramesAt = 48;
// The strh data starts at 108 and the length is its ninth 32-bit field, 108 + 32 = 140.
constexpr int64_t kStrhLengthAt = 140;

// Manager has to stay the first member: OnJpegError gets a pointer to it and casts that to the
// whole struct to reach Jump.
struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};
// libjpeg's own error_exit ends the process. This one jumps back to the setjmp of the running
// coder call, so it must not return and that call must still be on the stack.
void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1); }
void Quiet(j_common_ptr, int) {}

// Lowest byte first whatever the host's order, as RIFF wants: 40 becomes 28 00 00 00 in
// hexadecimal.
void PutLE(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Each byte is widened before its shift, since a top byte of 128 or more shifted by 24 would not
// fit a signed int.
uint32_t GetLE(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// libjpeg-turbo takes B, G, R, X rows as they are.
bool CompressJpeg(const uint8_t* bgrx, int pitch, int width, int height, int quality, std::vector<uint8_t>& out) {
    jpeg_compress_struct info{};
    TJpegError error{};
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = OnJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    // With a null buffer and zero size libjpeg allocates the output itself and enlarges it as
    // needed, so it is released with free once copied.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    // The defaults depend on in_color_space, so that is set first; they also reset the
    // quantization tables, so the quality comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows are found by pitch, not width, so padding at the end of a row is skipped.
        JSAMPROW row = const_cast<uint8_t*>(bgrx + size_t(info.next_scanline) * size_t(pitch));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    out.assign(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return true;
}

}  // namespace

TAviWriter::~TAviWriter() { Close(); }

// FPos moves on by the full size even when the write falls short. That does no harm to later
// calls, because FFailed then turns away every further Put until the next Open.
bool TAviWriter::Put(const void* data, size_t size) {
    if (FFailed || !FFile) return false;
    if (std::fwrite(data, 1, size, FFile) != size) FFailed = true;
    FPos += int64_t(size);
    return !FFailed;
}

bool TAviWriter::PutU32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return Put(b, 4);
}

// Goes round Put on purpose: it overwrites bytes already counted, so FPos keeps meaning the end of
// the file. It leaves the file position in the header, so appending may not follow.
bool TAviWriter::PatchU32(int64_t at, uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    return std::fseek(FFile, long(at), SEEK_SET) == 0 && std::fwrite(b, 1, 4, FFile) == 4;
}

void TAviWriter::WriteHeaders() {
    const bool jpeg = FOptions.Compression == TAviCompression::Mjpeg;
    // Open's limit of 16384 each way keeps this within 32 bits: 16384 * 4 * 16384 is 2^30.
    const uint32_t rawSize = uint32_t(FWidth) * 4u * uint32_t(FHeight);
    std::vector<uint8_t> h;
    auto cc = [&h](const char* s) { h.insert(h.end(), s, s + 4); };
    cc("RIFF");
    PutLE(h, 0);  // patched at Close
    cc("AVI ");
    cc("LIST");
    // A RIFF size counts what follows the size field, so a list includes its own 4-byte type. This
    // one comes to 192 and the strl list below to 116; both end at offset 212.
    PutLE(h, 4 + 8 + 56 + 12 + 8 + 56 + 8 + 40);
    cc("hdrl");
    cc("avih");
    PutLE(h, 56);
    // Microseconds per frame, rounded down: 33333 at 30 frames per second. The exact rate is kept
    // in the stream header as rate over scale. Open has already refused a zero rate.
    PutLE(h, uint32_t(1000000 / FRate));
    PutLE(h, rawSize * uint32_t(FRate));
    PutLE(h, 0);
    PutLE(h, kAvifHasIndex);
    PutLE(h, 0);  // total frames (offset 48), patched
    PutLE(h, 0);
    PutLE(h, 1);
    PutLE(h, rawSize);
    PutLE(h, uint32_t(FWidth));
    PutLE(h, uint32_t(FHeight));
    for (int i = 0; i < 4; ++i) PutLE(h, 0);
    cc("LIST");
    PutLE(h, 4 + 8 + 56 + 8 + 40);
    cc("strl");
    cc("strh");
    PutLE(h, 56);
    cc("vids");
    cc(jpeg ? "MJPG" : "DIB ");
    PutLE(h, 0);  // flags
    PutLE(h, 0);  // priority, language
    PutLE(h, 0);  // initial frames
    PutLE(h, 1);  // scale
    PutLE(h, uint32_t(FRate));
    PutLE(h, 0);  // start
    PutLE(h, 0);  // length (offset 140), patched
    PutLE(h, rawSize);
    PutLE(h, 0xFFFFFFFFu);  // default quality
    PutLE(h, 0);            // sample size: frames vary
    PutLE(h, 0);            // frame rectangle: left, top
    // Right and bottom of the rectangle share one field, 16 bits each, with the width in the low
    // half.
    PutLE(h, uint32_t(uint16_t(FWidth)) | uint32_t(uint16_t(FHeight)) << 16);
    cc("strf");
    // The first 40 is the chunk's size, the second the bitmap header's own size field.
    PutLE(h, 40);
    PutLE(h, 40);
    PutLE(h, uint32_t(FWidth));
    PutLE(h, uint32_t(FHeight));  // positive: bottom-up rows
    // One plane in the low half, bits per pixel in the high half.
    PutLE(h, uint32_t(1) | uint32_t(jpeg ? 24 : 32) << 16);
    if (jpeg) cc("MJPG");
    else PutLE(h, 0);  // plain RGB
    PutLE(h, rawSize);
    PutLE(h, 1000);
    PutLE(h, 1000);
    PutLE(h, 0);
    PutLE(h, 0);
    cc("LIST");
    PutLE(h, 0);  // patched at Close
    // Taken before the fourcc is added, so it is 220, and the list size that Close patches sits 4
    // bytes earlier at 216.
    FMoviListAt = int64_t(h.size());
    cc("movi");
    Put(h.data(), h.size());
}

bool TAviWriter::Open(const std::string& path, int width, int height, int rate, const TAviOptions& options,
                      std::string& error) {
    // A file still open is finished first, before the arguments are checked, so even a refused
    // Open ends the previous recording. The result of that Close is not passed on.
    Close();
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        error = "video " + path + ": frame size " + std::to_string(width) + "x" + std::to_string(height) +
                " out of range";
        return false;
    }
    if (rate <= 0 || rate > 1000) {
        error = "video " + path + ": rate " + std::to_string(rate) + " out of range";
        return false;
    }
    FFile = std::fopen(path.c_str(), "wb");
    if (!FFile) {
        error = "video " + path + ": the file cannot be created";
        return false;
    }
    FWidth = width;
    FHeight = height;
    FRate = rate;
    FOptions = options;
    if (FOptions.Quality < 1) FOptions.Quality = 1;
    if (FOptions.Quality > 100) FOptions.Quality = 100;
    FPos = 0;
    // A failure in the previous file must not carry over, so the flag is cleared before the
    // headers go through Put.
    FFailed = false;
    FIndex.clear();
    WriteHeaders();
    if (FFailed) {
        error = "video " + path + ": the headers cannot be written";
        Close();
        return false;
    }
    return true;
}

// Leaves the coded frame in FFrame, whose storage is reused from frame to frame. JPEG rows stay
// top first; raw rows are turned over, so with a height of 3 source row 0 lands in row 2. Source
// padding beyond the width is dropped.
bool TAviWriter::EncodeFrame(const uint8_t* bgrx, int pitch, std::string& error) {
    if (FOptions.Compression == TAviCompression::Mjpeg) {
        if (!CompressJpeg(bgrx, pitch, FWidth, FHeight, FOptions.Quality, FFrame)) {
            error = "video: the JPEG coder failed";
            return false;
        }
        return true;
    }
    const size_t row = size_t(FWidth) * 4;
    FFrame.resize(row * size_t(FHeight));
    for (int y = 0; y < FHeight; ++y)
        std::memcpy(FFrame.data() + size_t(FHeight - 1 - y) * row, bgrx + size_t(y) * size_t(pitch), row);
    return true;
}

bool TAviWriter::WriteFrame(const uint8_t* bgrx, int pitch, std::string& error) {
    if (!FFile) {
        error = "video: no file open";
        return false;
    }
    if (!bgrx || pitch < FWidth * 4) {
        error = "video: frame rows shorter than the frame";
        return false;
    }
    // Coding comes before the size check because the length of a JPEG is known only afterwards.
    // Nothing has reached the file yet, so a refusal here or at the limit leaves the recording
    // open and whole.
    if (!EncodeFrame(bgrx, pitch, error)) return false;
    // Chunk header, data and pad byte. A first frame of 101 bytes takes 8 + 101 + 1 = 110, and
    // with FPos at 224 the finished file would be 224 + 110 + 8 + 16 = 358 bytes.
    const int64_t chunk = 8 + int64_t(FFrame.size()) + int64_t(FFrame.size() & 1);
    // The index that Close adds counts too.
    const int64_t after = FPos + chunk + 8 + 16 * (int64_t(FIndex.size()) + 1);
    if (after > FSizeLimit) {
        error = "video: the file would pass its size limit";
        return false;
    }
    const bool jpeg = FOptions.Compression == TAviCompression::Mjpeg;
    // Must be read before the chunk header is put, as Put moves FPos. The first frame gets 224 -
    // 220 = 4.
    const uint32_t offset = uint32_t(FPos - FMoviListAt);
    PutFourCC(jpeg ? "00dc" : "00db");
    PutU32(uint32_t(FFrame.size()));
    Put(FFrame.data(), FFrame.size());
    // RIFF chunks start at even offsets. The pad byte is left out of the size field and of the
    // index entry.
    if (FFrame.size() & 1) Put("", 1);
    if (FFailed) {
        error = "video: the frame cannot be written";
        return false;
    }
    // Only a frame written whole is indexed, so FrameCount and the counts patched by Close leave
    // out a failed one.
    FIndex.push_back({offset, uint32_t(FFrame.size())});
    return true;
}

bool TAviWriter::Close() {
    if (!FFile) return false;
    const bool jpeg = FOptions.Compression == TAviCompression::Mjpeg;
    // The index lies outside the movi list, so the list's end is noted before idx1 moves FPos.
    const int64_t moviEnd = FPos;
    PutFourCC("idx1");
    PutU32(uint32_t(16 * FIndex.size()));
    for (const TIndexEntry& e : FIndex) {
        PutFourCC(jpeg ? "00dc" : "00db");
        PutU32(kAviifKeyFrame);
        PutU32(e.Offset);
        PutU32(e.Size);
    }
    bool ok = !FFailed;
    ok = ok && PatchU32(kRiffSizeAt, uint32_t(FPos - 8));
    ok = ok && PatchU32(kAvihTotalFramesAt, uint32_t(FIndex.size()));
    ok = ok && PatchU32(kStrhLengthAt, uint32_t(FIndex.size()));
    ok = ok && PatchU32(FMoviListAt - 4, uint32_t(moviEnd - FMoviListAt));
    // fclose stands on the left so that it runs even after a failure; it also flushes, so a full
    // disk may show only here.
    ok = std::fclose(FFile) == 0 && ok;
    FFile = nullptr;
    // The frame memory is given back, but FIndex and FPos stay, so FrameCount and FileSize still
    // answer for the closed file.
    FFrame.clear();
    FFrame.shrink_to_fit();
    return ok;
}

// ---------------------------------------------------------------------------------------------

bool ReadAviFile(const std::string& path, TAviFileInfo& info, std::vector<std::vector<uint8_t>>& frames,
                 std::string& error) {
    // Both outputs start empty. On failure info may hold what was read up to that point, while
    // frames stays empty, since it is filled only after every index entry has passed.
    info = TAviFileInfo{};
    frames.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "AVI ", 4) != 0)
        return fail("not a RIFF AVI file");
    size_t moviAt = 0;
    bool haveIndex = false;
    // Walks the chunks of [from, to), descending into the header lists: a few levels deep in
    // any recording, so a deeper nesting is a damaged file, not a reason to exhaust the stack.
    constexpr int kMaxListDepth = 16;
    // The lambda receives itself as self because it cannot name itself for the recursion. False
    // means error has been set.
    auto walk = [&](auto&& self, size_t from, size_t to, int depth) -> bool {
        if (depth > kMaxListDepth)
            return fail("lists nested deeper than " + std::to_string(kMaxListDepth) + " levels at offset " +
                        std::to_string(from));
        size_t p = from;
        while (p + 8 <= to) {
            const uint8_t* c = b.data() + p;
            const size_t size = GetLE(c + 4);
            // Compared by subtraction, which the loop condition keeps from going below zero, so
            // the chunk is known to fit before its data is touched.
            if (size > to - p - 8) return fail("a chunk runs past its end at offset " + std::to_string(p));
            const uint8_t* d = c + 8;
            if (std::memcmp(c, "LIST", 4) == 0 && size >= 4) {
                // The frame list is not descended into, since its chunks are reached through the
                // index. Other lists are entered 12 bytes in, past the header and the list type.
                if (std::memcmp(d, "movi", 4) == 0) moviAt = p + 8;
                else if (!self(self, p + 12, p + 8 + size, depth + 1)) return false;
            } else if (std::memcmp(c, "avih", 4) == 0 && size >= 40) {
                // The size tests in these branches cover the last field read: here offset 36 plus
                // 4 bytes is 40, for strh 32 + 4 and for strf 16 + 4. When a header occurs more
                // than once, the last one read stays.
                info.TotalFrames = GetLE(d + 16);
                info.Width = int(GetLE(d + 32));
                info.Height = int(GetLE(d + 36));
            } else if (std::memcmp(c, "strh", 4) == 0 && size >= 36) {
                info.Handler.assign(reinterpret_cast<const char*>(d + 4), 4);
                info.Scale = GetLE(d + 20);
                info.Rate = GetLE(d + 24);
                info.StreamLength = GetLE(d + 32);
            } else if (std::memcmp(c, "strf", 4) == 0 && size >= 20) {
                info.BitCount = int(GetLE(d + 12) >> 16);
                info.Compression = GetLE(d + 16);
            } else if (std::memcmp(c, "idx1", 4) == 0) {
                haveIndex = true;
                for (size_t i = 0; i + 16 <= size; i += 16) {
                    TAviFrameEntry e;
                    std::memcpy(e.Id, d + i, 4);
                    e.Flags = GetLE(d + i + 4);
                    e.Offset = GetLE(d + i + 8);
                    e.Size = GetLE(d + i + 12);
                    info.Index.push_back(e);
                }
            }
            // Steps over the pad byte of an odd chunk. This may put p one past the end, which the
            // loop condition handles.
            p += 8 + size + (size & 1);
        }
        return true;
    };
    // A size field larger than the file is cut to the file. One still zero, as before Close
    // patches it, gives 8, so the walk finds nothing and the file is refused for lacking a frame
    // list.
    const size_t riffEnd = std::min(b.size(), size_t(GetLE(b.data() + 4)) + 8);
    if (!walk(walk, 12, riffEnd, 0)) return false;
    if (!moviAt || !haveIndex) return fail("no frame list or no index");
    // Each entry names a chunk of its own: together they hold no more than the file, however
    // many entries name one frame.
    uint64_t named = 0;
    for (const TAviFrameEntry& e : info.Index) {
        // Offsets count from the movi fourcc: in TAviWriter's files 220 + 4 = 224 is the first
        // chunk's header, and its data starts 8 bytes on.
        const size_t at = moviAt + size_t(e.Offset);
        if (at + 8 + size_t(e.Size) > b.size()) return fail("an index entry points past the end");
        named += uint64_t(e.Size) + 8;
    }
    if (named > b.size())
        return fail("the index names " + std::to_string(named) + " bytes of frames, more than the file's " +
                    std::to_string(b.size()));
    frames.reserve(info.Index.size());
    for (const TAviFrameEntry& e : info.Index) {
        const size_t at = moviAt + size_t(e.Offset);
        frames.emplace_back(b.begin() + long(at + 8), b.begin() + long(at + 8 + e.Size));
    }
    return true;
}

bool AviFrameToTarga(const TAviFileInfo& info, const std::vector<uint8_t>& frame, std::vector<uint8_t>& targa,
                     std::string& error) {
    const int w = info.Width, h = info.Height;
    // Targa keeps each side in 16 bits, hence the 0xFFFF limit beside the pixel count.
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF || uint64_t(w) * uint64_t(h) > kMaxAviFramePixels) {
        error = "the file's frame size " + std::to_string(w) + " x " + std::to_string(h) +
                " is not a picture's (at most 64 megapixels)";
        return false;
    }
    // The frame is checked before any room is made for its picture.
    std::vector<uint8_t> rgb;
    if (info.Handler == "MJPG") {
        int fw = 0, fh = 0;
        // Passing w and h makes the decoder refuse another size, so the loops below can index rgb
        // by the file's size.
        if (!DecodeJpegFrame(frame, fw, fh, rgb, w, h)) {
            error = "a frame is not a JPEG picture of the file's size";
            return false;
        }
    } else if (info.BitCount != 32 || frame.size() != size_t(w) * size_t(h) * 4) {
        error = "a raw frame is not " + std::to_string(w) + " x " + std::to_string(h) + " 32-bit pixels";
        return false;
    }
    targa.assign(18, 0);
    targa[2] = 2;  // uncompressed true colour
    // Low byte first: a width of 640 is stored as 128 and 2.
    targa[12] = uint8_t(w & 0xFF);
    targa[13] = uint8_t(w >> 8);
    targa[14] = uint8_t(h & 0xFF);
    targa[15] = uint8_t(h >> 8);
    targa[16] = 24;
    targa.reserve(18 + size_t(w) * size_t(h) * 3);
    if (info.Handler == "MJPG") {
        // The decoded picture is top row first, so it is read from its last row up, and each R, G,
        // B triple is swapped to B, G, R.
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = rgb.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
                targa.insert(targa.end(), {p[2], p[1], p[0]});
            }
        return true;
    }
    // Bitmap rows are bottom-up already, as Targa's.
    for (size_t i = 0; i < frame.size(); i += 4) targa.insert(targa.end(), {frame[i], frame[i + 1], frame[i + 2]});
    return true;
}

bool DecodeJpegFrame(const std::vector<uint8_t>& jpeg, int& width, int& height, std::vector<uint8_t>& rgb,
                     int expectWidth, int expectHeight) {
    jpeg_decompress_struct info{};
    TJpegError error{};
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = OnJpegError;
    error.Manager.emit_message = Quiet;
    // Errors in the libjpeg calls below land here. A jump skips destructors, so no local object
    // that needs one may be created between this point and the last of those calls.
    if (setjmp(error.Jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The size the header claims is checked before the picture's room is made.
    const uint64_t pixels = uint64_t(info.image_width) * uint64_t(info.image_height);
    if (pixels > kMaxAviFramePixels || (expectWidth > 0 && int(info.image_width) != expectWidth) ||
        (expectHeight > 0 && int(info.image_height) != expectHeight)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Asking for RGB gives three bytes per pixel even for a grey JPEG, which the row stride below
    // relies on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // The outputs are touched only after the header passed. An error in later rows still returns
    // false, with rgb partly filled.
    width = int(info.output_width);
    height = int(info.output_height);
    rgb.assign(size_t(width) * size_t(height) * 3, 0);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + size_t(info.output_scanline) * size_t(width) * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Gaps are filled: with 0001 and 0003 present, 0002 is returned. Nothing is created, so the same
// name comes back until a file takes it; with all 9999 taken the result is empty.
std::string NextFreeCaptureName(const std::string& folder) {
    std::error_code ec;
    for (int n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "capture%04d.avi", n);
        if (!std::filesystem::exists(folder + name, ec)) return folder + name;
    }
    return {};
}

}  // namespace platform
