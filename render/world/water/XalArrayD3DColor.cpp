/*
 * Holds a row-major grid of 32-bit colours and moves it between a picture, a stream and a cached
 * file. LoadGrid first tries the cached bytes through CreateFromStream; when they are stale,
 * damaged or absent it decodes the picture, builds the grid with CreateFromTarga and writes it
 * back for the next load. The caller owns the grid that comes back.
 */
#include "render/world/water/XalArrayD3DColor.h"

#include <cstring>
#include <memory>

#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "render/core/images/Colours.h"
#include "render/core/images/Targa.h"

XAL_IMPLEMENT_CLASS(TXalArrayD3DColor)
XAL_MARK_INTERNAL(TXalArrayD3DColor)
XAL_IMPLEMENT_CLASS(TXalOceanXalArrayD3DColorLoader)
XAL_MARK_INTERNAL(TXalOceanXalArrayD3DColorLoader)

namespace {
constexpr uint32_t kOceanGridGrey = PackARGB(192, 192, 192, 255);
}  // namespace

TXalArrayD3DColor::TXalArrayD3DColor(int32_t rows, uint32_t fill, int32_t columns) : FFill(fill) {
    // One bad side empties both, so the indexes below reject every access instead of reaching
    // outside FColors.
    if (rows < 0 || columns < 0 || rows > kMaxSide || columns > kMaxSide) rows = columns = 0;
    FRows = rows;
    FColumns = columns;
    FColors.assign(size_t(rows) * size_t(columns), fill);
}

void TXalArrayD3DColor::Fill() { std::fill(FColors.begin(), FColors.end(), FFill); }

void TXalArrayD3DColor::SetColor(int32_t row, int32_t column, uint32_t colour) {
    if (row < 0 || column < 0 || row >= FRows || column >= FColumns) return;
    // Row-major: with 3 columns, row 2, column 1 is entry 2 × 3 + 1 = 7.
    FColors[size_t(row) * size_t(FColumns) + size_t(column)] = colour;
}

uint32_t TXalArrayD3DColor::GetColor(int32_t row, int32_t column) const {
    if (row < 0 || column < 0 || row >= FRows || column >= FColumns) return 0;
    return FColors[size_t(row) * size_t(FColumns) + size_t(column)];
}

int64_t TXalArrayD3DColor::GetMemorySize() const {
    return TSuperXalObject::GetMemorySize() + 4 * int64_t(FRows) * int64_t(FColumns);
}

TXalArrayD3DColor* TXalArrayD3DColor::CreateFromStream(TStream& stream) {
    int32_t size[2] = {};
    if (stream.Read(size, sizeof size) != sizeof size) throw EXalReadError("EReadError sur flux");
    const int64_t left = stream.GetSize() - stream.GetPosition();
    const int32_t rows = size[0], columns = size[1];
    // The sides are bounded before the product is compared with the bytes left, so a damaged
    // header cannot cause a huge allocation: 100 × 100 needs 40000 bytes after the 8 of the
    // header.
    if (rows < 0 || columns < 0 || rows > kMaxSide || columns > kMaxSide ||
        int64_t(rows) * int64_t(columns) * 4 > left)
        throw EXalReadError("EReadError sur flux");
    auto* grid = XalNew<TXalArrayD3DColor>(rows, 0u, columns);
    const size_t rowBytes = size_t(columns) * 4;
    // With 0 columns there is nothing to read, and the rows are skipped.
    for (int32_t r = 0; r < rows; ++r)
        if (rowBytes && stream.Read(grid->FColors.data() + size_t(r) * size_t(columns), rowBytes) != rowBytes) {
            XalFree(grid);
            throw EXalReadError("EReadError sur flux");
        }
    return grid;
}

TXalArrayD3DColor* TXalArrayD3DColor::CreateFromTarga(const TTarga& image) {
    // One entry more than pixels on each side. The loops stop at the picture's size, so the last
    // row and the last column stay grey. The picture's x becomes the row and its y the column.
    auto* grid = XalNew<TXalArrayD3DColor>(image.Width() + 1, kOceanGridGrey, image.Height() + 1);
    for (int32_t x = 0; x < image.Width(); ++x)
        for (int32_t y = 0; y < image.Height(); ++y) {
            // Red sits in bits 16 to 23: 0xFF402010 gives 0x40, so the entry becomes white with
            // alpha 64.
            const uint32_t red = (image.GetArgb(x, y) >> 16) & 0xFFu;
            if (red > 0) grid->SetColor(x, y, PackARGB(255, 255, 255, red));
        }
    return grid;
}

void TXalArrayD3DColor::WriteToStream(TStream& stream) const {
    const int32_t size[2] = {FRows, FColumns};
    if (stream.Write(size, sizeof size) != sizeof size) throw EXalWriteError("EWriteError sur flux");
    const size_t rowBytes = size_t(FColumns) * 4;
    for (int32_t r = 0; r < FRows; ++r)
        if (rowBytes && stream.Write(FColors.data() + size_t(r) * size_t(FColumns), rowBytes) != rowBytes)
            throw EXalWriteError("EWriteError sur flux");
}

// ---- the generated file ----
TXalArrayD3DColor* TXalOceanXalArrayD3DColorLoader::LoadGrid(const std::string& name, bool* fromCache) {
    if (fromCache) *fromCache = false;
    auto* loader = XalNew<TXalOceanXalArrayD3DColorLoader>();
    TNewXalFileLoader* job = loader->CreateLoaderJob();
    // Both exits call this, after success and before rethrowing. The job goes before the loader
    // that made it.
    auto release = [&] {
        loader->ReleaseJob(job);
        XalFree(job);
        XalFree(loader);
    };
    TXalArrayD3DColor* grid = nullptr;
    try {
        loader->Load(name, job);
        if (!job->MustGenerate() && job->Stream) {
            TXalMemoryStream* plain =
                TXalFileLoader_Utils::UnpackGenerated(job->Stream->Memory(), size_t(job->Stream->GetSize()));
            if (plain) {
                try {
                    grid = TXalArrayD3DColor::CreateFromStream(*plain);
                    // Bytes left over mean that the file does not match its own header, so the
                    // grid is dropped and rebuilt.
                    if (plain->GetPosition() != plain->GetSize()) XalFreeAndNil(grid);
                } catch (const EXalReadError&) {
                    // CreateFromStream has already freed its partial grid; the null sends the load
                    // on to the picture.
                    grid = nullptr;
                }
                XalFree(plain);
            }
            if (grid && fromCache) *fromCache = true;
            if (!grid) SendDebugMessage("Grille de couleurs de la mer refaite : " + job->GeneratedPath);
        }
        if (!grid) {
            TDirectoryManager* dm = DirectoryManager();
            // Thrown inside the outer try, so the job and the loader are still released.
            if (!dm) throw EXalReadError("Texture de la mer [" + name + "] : pas de gestionnaire de fichiers");
            TXalMemoryStream* s = nullptr;
            auto* image = XalNew<TTarga>();
            try {
                s = dm->OpenFile(name);
                image->LoadFromStream(*s);
            } catch (const std::exception& e) {
                XalFree(s);
                XalFree(image);
                throw EXalReadError("Texture de la mer [" + name + "] illisible : " + e.what());
            }
            XalFree(s);
            grid = TXalArrayD3DColor::CreateFromTarga(*image);
            XalFree(image);
            TMemoryStream data;
            grid->WriteToStream(data);
            job->LoaderValue = 0;
            try {
                loader->SaveGenerated(job, nullptr, int32_t(data.GetSize()), data.Memory());
            } catch (const std::exception& e) {
                // The sea is drawn either way; only the next load builds the grid again.
                SendDebugMessage(std::string("Grille de couleurs de la mer non ecrite : ") + e.what());
            }
        }
    } catch (...) {
        // Reached with a grid already built if a later step throws, for instance while it is being
        // serialised.
        XalFree(grid);
        release();
        throw;
    }
    release();
    return grid;
}
