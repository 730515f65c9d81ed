#pragma once
// The ocean's colour grid: one 32-bit colour per corner of the sea texture's pixels, made from
// the texture's red channel (red above 0: white with that alpha; elsewhere opaque grey) and
// cached as a generated file ("d3dc": the loader header, then, compressed, rows and columns as
// int32 and rows × columns colours, row 0 first).

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"
#include "qdl/loading/XalFileLoaderQDL.h"

class TStream;
class TTarga;

class TXalArrayD3DColor : public TSuperXalObject {
    XAL_CLASS(TXalArrayD3DColor, TSuperXalObject)
public:
    // Larger grids are refused: the sea texture is at most 8192 pixels a side.
    static constexpr int32_t kMaxSide = 8193;

    TXalArrayD3DColor() = default;
    // A grid of that size, every colour the fill colour. Sizes below 0 or above kMaxSide make an
    // empty grid.
    TXalArrayD3DColor(int32_t rows, uint32_t fill, int32_t columns);
    // Reads a header and its rows; EXalReadError "EReadError sur flux" when the stream runs short
    // or the sizes are impossible (nothing is allocated for a size the stream cannot hold).
    static TXalArrayD3DColor* CreateFromStream(TStream& stream);
    // The grid of a sea picture: (width + 1) × (height + 1) opaque grey; each pixel whose red is
    // above 0 makes its entry white with that red as alpha.
    static TXalArrayD3DColor* CreateFromTarga(const TTarga& image);

    virtual void Fill();
    // Outside the grid nothing is written and 0 is read.
    void SetColor(int32_t row, int32_t column, uint32_t colour);
    uint32_t GetColor(int32_t row, int32_t column) const;
    // Header, then the rows; EXalWriteError "EWriteError sur flux" when the stream refuses bytes.
    void WriteToStream(TStream& stream) const;
    int64_t GetMemorySize() const override;

    int32_t Rows() const { return FRows; }
    int32_t Columns() const { return FColumns; }
    uint32_t FillColor() const { return FFill; }

private:
    int32_t FRows = 0, FColumns = 0;
    uint32_t FFill = 0;
    std::vector<uint32_t> FColors;
};

// The generated-file kind of the colour grid, keyed to the sea's Targa.
class TXalOceanXalArrayD3DColorLoader : public TXalFileLoader {
    XAL_CLASS(TXalOceanXalArrayD3DColorLoader, TXalFileLoader)
public:
    // One per ocean: no global slot.
    void RegisterVarGlobal() override {}
    std::string GetVersionTag() const override { return "Rud 1"; }
    std::string GetSourceExtension() const override { return "tga"; }
    std::string GetGeneratedExtension() const override { return "d3dc"; }
    // A missing sea texture is an error of the map's data, not a question to the user.
    bool AsksForMissingSource() const override { return false; }

    // The grid of the sea texture `name`: read from its generated file while that is current and
    // sound, else built from the picture and written. EXalReadError when the picture cannot be
    // read. `fromCache` tells which way it came.
    static TXalArrayD3DColor* LoadGrid(const std::string& name, bool* fromCache = nullptr);
};
