/*
 * Turns a bitmap into file bytes and writes them under the data root. SaveToDataFile picks the
 * format from the last four characters of the name and calls EncodeJpeg for anything but a Windows
 * bitmap. EncodeJpeg compresses in memory through libjpeg, whose errors come back by longjmp and
 * leave as EXalWriteError.
 */
#include "render/core/images/XalBitmapFiles.h"

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "foundation/containers/XalFastBitmap.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/FileUtils.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "qdl/loading/LoaderFiles.h"

namespace {

struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

// The cast from the manager back to TJpegError holds only while Manager is the first member.
void OnJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1); }

}  // namespace

std::string EncodeJpeg(const TBitmapImage& image, int quality) {
    if (image.IsEmpty()) throw EXalWriteError("an empty picture cannot be saved as JPEG");
    // libjpeg takes R, G, B rows.
    std::vector<uint8_t> rows(size_t(image.Width()) * size_t(image.Height()) * 3);
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            const TBitmapRGB c = image.GetPixel(x, y);
            // Rows are packed without padding, three bytes a pixel: in a picture 4 wide, pixel (2,
            // 1) starts at byte (1 * 4 + 2) * 3 = 18.
            uint8_t* p = rows.data() + (size_t(y) * size_t(image.Width()) + size_t(x)) * 3;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    jpeg_compress_struct info{};
    TJpegError error{};
    info.err = jpeg_std_error(&error.Manager);
    // The standard error_exit ends the process, so it is replaced; this must follow
    // jpeg_std_error, which fills in the whole manager.
    error.Manager.error_exit = OnJpegError;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // Set before jpeg_create_compress, so that an error there also lands here. The zeroed info
    // lets jpeg_destroy_compress run even when nothing was created yet.
    if (setjmp(error.Jump)) {
        jpeg_destroy_compress(&info);
        std::free(out);
        throw EXalWriteError("the JPEG coder failed");
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(image.Width());
    info.image_height = JDIMENSION(image.Height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = rows.data() + size_t(info.next_scanline) * size_t(image.Width()) * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied only after jpeg_finish_compress, which flushes the last data and sets
    // out and outSize.
    std::string bytes(reinterpret_cast<const char*>(out), outSize);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

void SaveToDataFile(const TXalBitmap& bitmap, const std::string& name) {
    if (const TCFFlags* f = CFFlags(); f && f->FNoWritingOnDisk) return;
    const std::string path = LoaderFullPath(name);
    ClearReadOnly(path);
    // A name shorter than four characters gives an empty extension and so a JPEG file.
    std::string ext = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string bytes;
    if (ext == ".bmp") {
        TMemoryStream m;
        bitmap.SaveToStream(m);
        bytes.assign(reinterpret_cast<const char*>(m.Memory()), size_t(m.GetSize()));
    } else {
        bytes = EncodeJpeg(bitmap.Image());
    }
    if (!platform::WriteWholeFile(path, bytes)) throw EXalWriteError("cannot write the picture " + path);
}
