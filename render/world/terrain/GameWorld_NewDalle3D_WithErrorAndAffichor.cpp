/*
 * Gives each terrain tile an error table, a box and a starting level, either from a generated file
 * or by measuring. CreateWithError stores names and factors before the terrain is built;
 * BeforeCreateDalles then loads display data, and AfterCreateDalles obtains the error data once
 * the tiles exist. LoadOrComputeErrorData tries ReadErrorImage and falls back to ComputeErrorData,
 * which emits one record per tile in the order ReadErrorData consumes them. Both paths end in
 * ApplyErrorTable, so the writing and reading sides must change together.
 */
#include "render/world/terrain/GameWorld_NewDalle3D_WithErrorAndAffichor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "render/core/geometry/XalTypeVertex.h"
#include "render/scene/visibility/Ray.h"
#include "render/world/terrain/NewDalle3DAffichor.h"
#include "render/world/terrain/NewZoneVisible_Calculator.h"
#include "world/grid/XalArraySingle.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TSuperGameWorld_NewDalle3D_WithErrorAndAffichor)
void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::BindProperties(
    TPropertyBinder<TSuperGameWorld_NewDalle3D_WithErrorAndAffichor>& b) {
    using C = TSuperGameWorld_NewDalle3D_WithErrorAndAffichor;
    // These defaults appear again in the member initialisers and in CreateWithError, so a new
    // value has to be entered in all three places.
    b.prop("FactorErrorET", &C::FactorErrorET).def(600.0f);
    b.prop("FactorErrorMax", &C::FactorErrorMax).def(300.0f);
    b.prop("FactorMipMap", &C::FactorMipMap).def(12000.0f);
    b.prop("SeuilErrorInacceptable", &C::SeuilErrorInacceptable).def(1200.0f);
    b.prop("UseDalle3DAffichorCalculRecorder", &C::UseDalle3DAffichorCalculRecorder).def(true);
    b.prop("UseDebugDalle3DAffichorCalculRecorder", &C::UseDebugDalle3DAffichorCalculRecorder).def(false);
    b.readonly("NbMipMap", &C::GetNbMipMap);
}
XAL_MARK_INTERNAL(TSuperGameWorld_NewDalle3D_WithErrorAndAffichor)
XAL_IMPLEMENT_CLASS(TGameWorld_NewDalle3D_Concrete)
XAL_MARK_INTERNAL(TGameWorld_NewDalle3D_Concrete)
XAL_IMPLEMENT_CLASS(TErrorAndAdditionalDataNewDalle3DLoader)
XAL_MARK_INTERNAL(TErrorAndAdditionalDataNewDalle3DLoader)
XAL_IMPLEMENT_CLASS(TNewErrorAndAdditionalDataNewDalle3DLoader)
XAL_MARK_INTERNAL(TNewErrorAndAdditionalDataNewDalle3DLoader)

namespace {

// Appends the raw memory of the object, so the stream follows the in-memory layout and byte order
// of the structures written. Changing one of those structures changes the file format.
void AppendTerrainBytes(std::vector<uint8_t>& out, const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// Needs cursor <= end, because the distance is compared as an unsigned size. When too few bytes
// remain, neither the cursor nor the destination is touched.
bool ReadTerrainBytes(const uint8_t*& cursor, const uint8_t* end, void* p, size_t n) {
    if (size_t(end - cursor) < n) return false;
    std::memcpy(p, cursor, n);
    cursor += n;
    return true;
}

bool TerrainVectorFinite(const TD3DVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// ---- construction ----

void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::CreateWithError(
    TXalArraySingle* heights, float origineX, float origineY, float worldSize, int32_t n,
    TXalGraphicScene_3D* scene, const std::string& heightFieldFileName, const std::string& errorFileName,
    int32_t nbMipMap, int32_t puissanceMax) {
    // The names and the mip count must be in place before CreateTerrain, because the display data
    // and the error loader read them while the terrain is being built.
    NbMipMap = nbMipMap;
    // Overwrites factors set earlier through the properties, so a caller wanting other values has
    // to set them after this call.
    FactorErrorET = 600.0f;
    FactorErrorMax = 300.0f;
    FactorMipMap = 12000.0f;
    SeuilErrorInacceptable = 1200.0f;
    UseDalle3DAffichorCalculRecorder = true;
    UseDebugDalle3DAffichorCalculRecorder = false;
    FHighFieldFileName = heightFieldFileName;
    FErrorFileName = errorFileName;
    CreateTerrain(heights, origineX, origineY, worldSize, n, scene, puissanceMax);
}

// Display data is loaded before any tile is made, since subclasses build tiles that refer to their
// big texture. AfterLoadDisplayData runs second so that it can use what LoadDisplayData created.
void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::BeforeCreateDalles() {
    TSuperGameWorld_NewDalle3D::BeforeCreateDalles();
    ErrorStepMarker = false;
    LoadDisplayData();
    ErrorStepMarker = false;
    AfterLoadDisplayData();
}

// The error data has to wait for this point: reading and measuring both walk GetDalle over the
// full grid and store their results in the tiles.
void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::AfterCreateDalles() {
    TSuperGameWorld_NewDalle3D::AfterCreateDalles();
    LoadOrComputeErrorData();
}

// SetUseDebugBox looks for this box-based calculator with a dynamic_cast, so a subclass returning
// another kind loses the debug boxes without any error.
TSuperNewZoneVisible_Calculator* TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::CreateZoneVisibleCalculator() {
    return TNewZoneVisible_Calculator_UseBB::CreateWithMargin(this, 0);
}

void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::AfterCalculatorCreated() {
    TSuperGameWorld_NewDalle3D::AfterCalculatorCreated();
    // Tiles are taken column by column: with FN = 4, tile (2, 1) becomes entry 2 * 4 + 1 = 9. The
    // list owns the pickables, and ReleaseResources frees them.
    for (int32_t x = 0; x < FN; ++x)
        for (int32_t y = 0; y < FN; ++y) FPickables.push_back(XalNew<TBoxTreePickable_NewDalle3D>(GetDalle(x, y)));
}

// The flag is stored even when there is no calculator or it is of another kind; the cast then
// gives null and nothing is shown.
void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::SetUseDebugBox(bool value) {
    if (value == UseDebugBox) return;
    UseDebugBox = value;
    if (auto* bb = dynamic_cast<TNewZoneVisible_Calculator_UseBB*>(NewZoneVisible_Calculator)) bb->SetShowBoxes(value);
}

void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::ReleaseResources() {
    // Before the tree and the tiles they point at.
    for (TBoxTreePickable_NewDalle3D*& p : FPickables) XalFreeAndNil(p);
    FPickables.clear();
    TSuperGameWorld_NewDalle3D::ReleaseResources();
}

// The caller owns the set. ComputeErrorData frees it both after a normal measure and when an
// exception passes through.
TNewDalle3DAffichorContainer_Set* TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::CreateAffichorContainerSet() {
    return XalNew<TNewDalle3DAffichorContainer_Set>(TypeVertex(TVertexTypeKind::L_Vertex), this);
}

TNewDalle3DAffichorContainer_Set* TGameWorld_NewDalle3D_Concrete::CreateAffichorContainerSet() {
    return XalNew<TNewDalle3DAffichorContainer_Set_CalculError>(TypeVertex(TVertexTypeKind::D3DVector), this);
}

// ---- the cache file ----

std::string TErrorAndAdditionalDataNewDalle3DLoader::GetGeneratedFileName(const std::string& name) const {
    // With a World, its error file name replaces the name passed in, so data is filed per terrain
    // although Load is given the height field's name. An error file name "A" ends as the generated
    // path of "A" followed by ".SIN".
    return GetGeneratedPath(World ? World->GetErrorFileName() : name) + "." + GetGeneratedExtension();
}

std::string TErrorAndAdditionalDataNewDalle3DLoader::GetVersionTag() const {
    // The literal must stay equal to the default of GetDataVersion, or a loader without a World
    // would stamp a different version.
    return World ? World->GetDataVersion() : "11 Peklo";
}

TNewXalFileLoader* TErrorAndAdditionalDataNewDalle3DLoader::CreateLoaderJob() {
    return XalNew<TNewErrorAndAdditionalDataNewDalle3DLoader>();
}

// Leaves the tiles with error data whichever way the cache turns out, and records the outcome in
// FOrigin and FCacheRejection. Failing to write the file is only logged, while other exceptions
// are passed on after the job and loader are released.
void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::LoadOrComputeErrorData() {
    FOrigin = TErrorDataOrigin::None;
    FCacheRejection.clear();
    auto* loader = XalNew<TErrorAndAdditionalDataNewDalle3DLoader>(this);
    TNewXalFileLoader* job = loader->CreateLoaderJob();
    try {
        loader->Load(FHighFieldFileName, job);
        bool read = false;
        // A field with no file (a constant one, or one made in memory) cannot date the cache: a
        // file kept from other heights would give the tiles wrong boxes. Only a data pack, whose
        // files were made together, is trusted without a source.
        const bool undated = !job->FromPack && LoaderStampDate(job->Stamp) == -1;
        if (undated) FCacheRejection = "no height-field file to date it";
        // An undated cache is not even opened for reading. Otherwise the file is used only when
        // the job does not ask for regeneration and really has a stream.
        if (!undated && !job->MustGenerate() && job->Stream) {
            read = ReadErrorImage(job->Stream->Memory(), size_t(job->Stream->GetSize()));
            if (!read) SendDebugMessage("Donnees d'erreur du terrain refaites (" + FCacheRejection + ") : " + job->GeneratedPath);
        }
        if (read) {
            FOrigin = TErrorDataOrigin::Read;
        } else {
            std::vector<uint8_t> data;
            ComputeErrorData(&data);
            FOrigin = TErrorDataOrigin::Computed;
            // The first 48 bytes stay zero here; the grid size goes at offset 48 and the highest
            // level at offset 52, which fills the 56 bytes of kErrorHeaderSize. ReadErrorImage
            // reads the same two offsets.
            uint8_t header[kErrorHeaderSize] = {};
            const int32_t n = FN, p = PuissanceMax;
            std::memcpy(header + 48, &n, 4);
            std::memcpy(header + 52, &p, 4);
            job->LoaderValue = 0;
            try {
                // Without a source date a saved file would be refused by the undated test on the
                // next run, so nothing is written.
                if (!undated) loader->SaveGenerated(job, header, int32_t(data.size()), data.data(), kErrorHeaderSize);
            } catch (const std::exception& e) {
                // The terrain is built either way; only the next run pays the measure again.
                SendDebugMessage(std::string("Donnees d'erreur du terrain non ecrites : ") + e.what());
            }
        }
    } catch (...) {
        // The job is released through the loader, so the loader has to be freed last. The normal
        // exit below follows the same order.
        loader->ReleaseJob(job);
        XalFree(job);
        XalFree(loader);
        throw;
    }
    loader->ReleaseJob(job);
    XalFree(job);
    XalFree(loader);
}

// Checks go from the outside in: header, grid, unpacking, then the records. Each failure leaves
// its reason in FCacheRejection, and the reason is cleared first so that an earlier one does not
// survive a successful read.
bool TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::ReadErrorImage(const uint8_t* image, size_t size) {
    FCacheRejection.clear();
    TGeneratedHeader h;
    if (!image || size < size_t(kErrorHeaderSize) || !ReadGeneratedHeader(image, size, h) ||
        h.HeaderSize != kErrorHeaderSize) {
        FCacheRejection = "damaged header";
        return false;
    }
    int32_t fileN = 0, fileP = 0;
    // Copied with memcpy because the image is a plain byte pointer with no promise of integer
    // alignment.
    std::memcpy(&fileN, image + 48, 4);
    std::memcpy(&fileP, image + 52, 4);
    // The payload carries no tile count or level count of its own. With FN = 8 and PuissanceMax =
    // 4 it must be 64 records of five levels each, and any other grid would be split at the wrong
    // places.
    if (fileN != FN || fileP != PuissanceMax) {
        FCacheRejection = "made for " + std::to_string(fileN) + " tiles per side and level " + std::to_string(fileP);
        return false;
    }
    TXalMemoryStream* plain = TXalFileLoader_Utils::UnpackGenerated(image, size);
    if (!plain) {
        FCacheRejection = "data cannot be unpacked";
        return false;
    }
    const bool read = ReadErrorData(plain->Memory(), size_t(plain->GetSize()));
    // ReadErrorData copies what it keeps into the tiles, so the unpacked stream can go whether or
    // not the read succeeded.
    XalFree(plain);
    return read;
}

// Measures every tile and, when out is given, appends its record: the error table first, then the
// additional data. A null out measures without recording. The x-outer, y-inner order is the only
// thing that ties a record to its tile, so it must match ReadErrorData.
void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::ComputeErrorData(std::vector<uint8_t>* out) {
    ErrorStepMarker = false;
    BeforeComputeErrorData();
    TNewDalle3DAffichorContainer_Set* set = CreateAffichorContainerSet();
    try {
        for (int32_t x = 0; x < FN; ++x)
            for (int32_t y = 0; y < FN; ++y) {
                SendDebugMessage(std::to_string(x) + " " + std::to_string(y));
                TSuperNewDalle3D* tile = GetDalle(x, y);
                ComputeDalleError(tile, set, out);
                // The box has to be computed before WriteDalleAdditionalData, which copies it out
                // of the tile.
                ComputeDalleBox(tile);
                ErrorStepMarker = false;
                if (out) WriteDalleAdditionalData(tile, *out);
            }
    } catch (...) {
        XalFree(set);
        throw;
    }
    XalFree(set);
    ErrorStepMarker = false;
    AfterComputeErrorData();
}

// Fills one table row per level with the errors of the set's three displayers, then applies it to
// the tile. The table is sized for kMaxPuissance, so PuissanceMax must not exceed that.
void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::ComputeDalleError(TSuperNewDalle3D* tile,
                                                                        TNewDalle3DAffichorContainer_Set* set,
                                                                        std::vector<uint8_t>* out) {
    TDalleErrorRecord table[kMaxPuissance + 1] = {};
    for (int32_t l = 0; l <= PuissanceMax; ++l) {
        // The four values passed beside the level all repeat it, so each level is measured on its
        // uniform displayer and not on mixed levels.
        const int32_t own[4] = {l, l, l, l};
        for (int k = 0; k < 3; ++k) {
            auto* d = static_cast<TNewDalle3DAffichor_Concrete*>(set->GetContainer(k)->GetAffichor(l, own));
            // The set serves all tiles, so the search grid is built only on a displayer that still
            // lacks one.
            if (!d->HasTriangleGrid()) d->BuildTriangleGrid(kErrorGridCells);
            table[l].Kind[k] = TileError(d, tile, set, kErrorGridCells);
        }
    }
    // Only the rows up to PuissanceMax are written, not the whole local array, because
    // ReadErrorData sizes its table from PuissanceMax.
    if (out) AppendTerrainBytes(*out, table, sizeof(TDalleErrorRecord) * size_t(PuissanceMax + 1));
    ApplyErrorTable(tile, table);
}

// u and v are world units measured from the tile's corner. With UnitsPerSample = 2, a sample
// offset of 16 and u = 3, the field is read at 16 + 1.5 = 17.5, between two samples. Without
// heights the field is flat at 0, and a non-positive spacing counts as 1 to avoid dividing by
// zero.
float TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::FieldHeight(const TSuperNewDalle3D* tile, float u, float v) const {
    if (!FHeights) return 0;
    const float ups = UnitsPerSample > 0 ? UnitsPerSample : 1;
    return FHeights->GetInterpolatedClamped(float(tile->XSampleOffset) + u / ups, float(tile->YSampleOffset) + v / ups);
}

// Sends a vertical line through each point of an (n + 1) by (n + 1) lattice, takes the height
// where it meets the displayed triangles and compares it with FieldHeight. Missing arguments or n
// below 1 return the untouched result.
TDalleErrorPair TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::TileError(TNewDalle3DAffichor_Concrete* affichor,
                                                                           TSuperNewDalle3D* tile,
                                                                           TNewDalle3DAffichorContainer_Set* set,
                                                                           int32_t n) {
    TDalleErrorPair result;
    if (!affichor || !tile || !set || n < 1) return result;
    // Every vertex of the displayer placed for this tile once; the set writes its own layout, of
    // which the position comes first.
    const int32_t stride = set->VertexType && set->VertexType->GetVertexSize() >= 12 ? set->VertexType->GetVertexSize() : 12;
    // The stride is at least 12, so copying a position out of a vertex stays inside the buffer
    // even with no vertex type or a smaller one.
    std::vector<uint8_t> scratch(size_t(affichor->VertexCount()) * size_t(stride), 0);
    std::vector<TD3DVector> positions(size_t(affichor->VertexCount()));
    for (int32_t i = 0; i < affichor->VertexCount(); ++i) {
        uint8_t* v = scratch.data() + size_t(i) * size_t(stride);
        // No texture info or extra data is passed, since only the position at the start of the
        // vertex is read back.
        set->ComputeVertex(affichor->Sommets[size_t(i)], tile, v, nullptr, nullptr);
        std::memcpy(&positions[size_t(i)], v, sizeof(TD3DVector));
    }
    if (!affichor->HasTriangleGrid()) affichor->BuildTriangleGrid(kErrorGridCells);
    const int32_t cells = affichor->GridCells();
    const float s = SizeNewDalle3D;
    // step spaces the measured points and cell spaces the displayer's search grid. They are
    // independent, because n can differ from the grid's cell count.
    const float step = s / float(n), cell = s / float(cells);
    TMachineTriangle tester;
    TRay ray;
    ray.Direction = {0, 0, 1};
    double sum = 0;
    float maxError = 0;
    for (int32_t c = 0; c <= n; ++c)
        for (int32_t d = 0; d <= n; ++d) {
            const float u = step * float(d), v = step * float(c);
            const float field = FieldHeight(tile, u, v);
            // Starting from the field height makes a point that no triangle covers count as zero
            // error.
            float shown = field;
            ray.Origin = {tile->X0 + u, tile->Y0 + v, -1000.0f};
            // A point on the far edge would fall one cell past the end: with a side of 100 and 20
            // cells, u = 100 gives 20, which is brought back to 19.
            const int32_t cc = std::min(int32_t(u / cell), cells - 1), cr = std::min(int32_t(v / cell), cells - 1);
            for (int32_t t : affichor->CellTriangles(std::max(cc, 0), std::max(cr, 0))) {
                // t is the position of the triangle's first index in Indices, not a triangle
                // number, so the three corners follow directly.
                const uint16_t* ix = affichor->Indices.data() + t;
                tester.SetTriangle(positions[ix[0]], positions[ix[1]], positions[ix[2]]);
                TD3DVector hit;
                // The whole line: a field below the ray's start is still met.
                if (tester.IntersectLine(ray, hit)) {
                    shown = hit.z;
                    break;
                }
            }
            const float e = shown - field;
            maxError = std::max(maxError, std::fabs(e));
            sum += double(e) * double(e);
        }
    // The mean is taken over all points, including those without error. For n = 20 there are 441:
    // if 49 are off by 3 and the rest match, the sum is 441, Rms is 1 and Max is 3.
    result.Rms = float(std::sqrt(sum / (double(n + 1) * double(n + 1))));
    result.Max = maxError;
    return result;
}

void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::ComputeDalleBox(TSuperNewDalle3D* tile) const {
    float lo = SampleHeight(tile->XSampleOffset, tile->YSampleOffset), hi = lo;
    // Both loops include the last index so that the samples on the far border count; 16 samples
    // per tile means 17 by 17 readings.
    for (int32_t i = 0; i <= SamplesPerDalle; ++i)
        for (int32_t j = 0; j <= SamplesPerDalle; ++j) {
            const float h = SampleHeight(tile->XSampleOffset + i, tile->YSampleOffset + j);
            lo = std::min(lo, h);
            hi = std::max(hi, h);
        }
    const float s = SizeNewDalle3D;
    // The third vector repeats the top corner raised by one tile side. With heights from 10 to 50
    // and a side of 100, the box spans 10 to 50 and the raised top is 150.
    tile->SetBox({tile->X0, tile->Y0, lo}, {tile->X0 + s, tile->Y0 + s, hi}, {tile->X0 + s, tile->Y0 + s, hi + s});
}

void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::ApplyErrorTable(TSuperNewDalle3D* tile,
                                                                      const TDalleErrorRecord* table) {
    for (int32_t l = 0; l <= PuissanceMax; ++l) tile->ErrorTable[size_t(l)] = table[l];
    // Comes after the copy, so that the level is chosen with the new table in place.
    tile->ChooseLevel(PuissanceMax, 100.0f, 100.0f);
}

// Writes 36 bytes in the order minimum, maximum, raised maximum. An override must call this first
// and append its own data, as the reader expects.
void TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::WriteDalleAdditionalData(TSuperNewDalle3D* tile,
                                                                               std::vector<uint8_t>& out) {
    ErrorStepMarker = true;
    AppendTerrainBytes(out, &tile->BoxMin, 12);
    AppendTerrainBytes(out, &tile->BoxMax, 12);
    AppendTerrainBytes(out, &tile->RaisedBoxMax, 12);
}

bool TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::ReadDalleAdditionalData(TSuperNewDalle3D* tile,
                                                                              const uint8_t*& cursor,
                                                                              const uint8_t* end) {
    ErrorStepMarker = true;
    TD3DVector box[3];
    // All three vectors are read in one step, which relies on TD3DVector being exactly three
    // packed floats. The box is set only once every component proves finite.
    if (!ReadTerrainBytes(cursor, end, box, sizeof box)) return false;
    for (const TD3DVector& v : box)
        if (!TerrainVectorFinite(v)) return false;
    tile->SetBox(box[0], box[1], box[2]);
    return true;
}

bool TSuperGameWorld_NewDalle3D_WithErrorAndAffichor::ReadErrorData(const uint8_t* data, size_t size) {
    const uint8_t* cursor = data;
    const uint8_t* end = data + size;
    const size_t tableBytes = sizeof(TDalleErrorRecord) * size_t(PuissanceMax + 1);
    // The size is divided below, not the tile count multiplied, so a huge grid cannot overflow the
    // test. With a 120-byte table a record needs 156 bytes: for four tiles, 623 bytes give 3 and
    // are refused, while 624 pass.
    const size_t tiles = size_t(FN) * size_t(FN);
    // Every record holds at least its table and the box: a shorter payload is refused before
    // anything is allocated for it.
    if (size / (tableBytes + 36) < tiles) {
        FCacheRejection = "data too short";
        return false;
    }
    // Read whole before any table is applied; the boxes the readers store are put back when the
    // data turns out damaged, so a rejected file leaves every tile as it was.
    struct TBoxState {
        TD3DVector Min, Max, Raised;
        bool NoBox;
    };
    std::vector<TBoxState> saved;
    saved.reserve(tiles);
    for (int32_t x = 0; x < FN; ++x)
        for (int32_t y = 0; y < FN; ++y) {
            const TSuperNewDalle3D* t = GetDalle(x, y);
            saved.push_back({t->BoxMin, t->BoxMax, t->RaisedBoxMax, t->NoBox});
        }
    // Puts back the boxes of all tiles, including those not reached yet, so it can be called at
    // any point of the reading loop.
    auto reject = [&](const char* why) {
        size_t i = 0;
        for (int32_t x = 0; x < FN; ++x)
            for (int32_t y = 0; y < FN; ++y, ++i) {
                TSuperNewDalle3D* t = GetDalle(x, y);
                t->BoxMin = saved[i].Min, t->BoxMax = saved[i].Max, t->RaisedBoxMax = saved[i].Raised;
                t->NoBox = saved[i].NoBox;
            }
        FCacheRejection = why;
        return false;
    };
    std::vector<TDalleErrorRecord> tables(tiles * size_t(PuissanceMax + 1));
    size_t i = 0;
    for (int32_t x = 0; x < FN; ++x)
        for (int32_t y = 0; y < FN; ++y, ++i) {
            TDalleErrorRecord* t = tables.data() + i * size_t(PuissanceMax + 1);
            if (!ReadTerrainBytes(cursor, end, t, tableBytes)) return reject("data too short");
            for (int32_t l = 0; l <= PuissanceMax; ++l)
                for (const TDalleErrorPair& e : t[l].Kind)
                    if (!std::isfinite(e.Rms) || !std::isfinite(e.Max)) return reject("error table not finite");
            ErrorStepMarker = false;
            if (!ReadDalleAdditionalData(GetDalle(x, y), cursor, end)) return reject("tile data too short or not finite");
        }
    // Leftover bytes mean the records were written with another layout, even though every value
    // read so far looked valid.
    if (cursor != end) return reject("data longer than the tiles");
    i = 0;
    // The tables are applied in a second pass, after the last check, so no tile changes level
    // because of a file that is then refused.
    for (int32_t x = 0; x < FN; ++x)
        for (int32_t y = 0; y < FN; ++y, ++i) ApplyErrorTable(GetDalle(x, y), tables.data() + i * size_t(PuissanceMax + 1));
    return true;
}
