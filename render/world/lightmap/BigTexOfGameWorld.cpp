/*
 * Cuts one large ground image into a square grid of texture files, keeps them on disk and gives
 * each terrain tile its portion and texture coordinates. Init loads the small generated header,
 * checks it and the portion files, regenerates them when they do not fit, and then calls Setup to
 * make one portion object per file. PortionFileName is shared by the cutting, the checking and the
 * texture lookup. Setup goes through the virtual CreatePortion, so the one-object variant can
 * attach a render cache from its factory to each portion. Tiles reach their portion through
 * GetPortionAt, and TexCoord turns world distances into coordinates.
 */
#include "render/world/lightmap/BigTexOfGameWorld.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "platform/Bitmap.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/XalRessource.h"
#include "render/core/images/Colours.h"
#include "render/core/images/Targa.h"
#include "render/core/layers/ObjetARendreCache.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/arena/ZIDLight.h"
#include "render/world/shading/ShadowmapMaker.h"
#include "world/grid/GameWorld.h"

XAL_IMPLEMENT_CLASS(TBigTexOfGameWorldNewDalle3D)
XAL_MARK_INTERNAL(TBigTexOfGameWorldNewDalle3D)
XAL_IMPLEMENT_CLASS(TPortionBigTexOfGameWorldNewDalle3D)
XAL_MARK_INTERNAL(TPortionBigTexOfGameWorldNewDalle3D)
XAL_IMPLEMENT_CLASS(TBigTexInfoForNewDalle3D)
XAL_MARK_INTERNAL(TBigTexInfoForNewDalle3D)
XAL_IMPLEMENT_CLASS(TObjetARendreFactory)
XAL_MARK_INTERNAL(TObjetARendreFactory)
XAL_IMPLEMENT_CLASS(TBigTexOfGameWorldNewDalle3D_OneObjetARendre)
XAL_MARK_INTERNAL(TBigTexOfGameWorldNewDalle3D_OneObjetARendre)
XAL_IMPLEMENT_CLASS(TPortionBigTexOfGameWorldNewDalle3D_OneObjetARendre)
XAL_MARK_INTERNAL(TPortionBigTexOfGameWorldNewDalle3D_OneObjetARendre)

namespace {

int32_t BigTexGetInt(const uint8_t* p) {
    int32_t v;
    // Copied rather than cast because p may be unaligned. The value is in the machine's own byte
    // order, just as Generate writes it.
    std::memcpy(&v, p, 4);
    return v;
}

bool BigTexIsBitmapName(const std::string& name) {
    // Three spellings are accepted; any other extension, or another mix of case, goes to the Targa
    // reader.
    return name.size() >= 4 && (name.compare(name.size() - 4, 4, ".bmp") == 0 || name.compare(name.size() - 4, 4, ".BMP") == 0 ||
                                name.compare(name.size() - 4, 4, ".Bmp") == 0);
}

// The whole data file through the file sources; EXalReadError naming it when it is missing.
TXalMemoryStream* BigTexOpenData(const std::string& name, const char* what) {
    TDirectoryManager* dm = DirectoryManager();
    if (!dm) throw EXalReadError(std::string(what) + " [" + name + "] : pas de gestionnaire de fichiers");
    try {
        return dm->OpenFile(name);
    } catch (const std::exception& e) {
        // Errors of the file sources are turned into EXalReadError here, so callers get one type
        // whose text carries the file name and the original reason.
        throw EXalReadError(std::string(what) + " [" + name + "] introuvable (" + e.what() + ")");
    }
}

void BigTexEnsureFolderOf(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent path, and then there is no folder to make.
    if (!folder.empty()) platform::CreateFolders(folder.string());
}

}  // namespace

void TBigTexTerrain::TakeSun(const ZIDSunLight* sun) {
    // Without a sun the terrain keeps the direction and colours it already had.
    if (!sun) return;
    SunDirection = sun->Direction();
    SunDiffuse = sun->GetDiffuse();
    SunAmbient = sun->Ambient();
}

// ---- the big texture ----
TBigTexOfGameWorldNewDalle3D* TBigTexOfGameWorldNewDalle3D::Create(const TBigTexTerrain& terrain,
                                                                   const std::string& name, bool useGroupedTextures) {
    auto* t = XalNew<TBigTexOfGameWorldNewDalle3D>();
    try {
        // Init can throw after the object exists, so the object is freed here before the error
        // goes on; the caller gets a complete texture or an exception.
        t->Init(terrain, name, useGroupedTextures);
    } catch (...) {
        XalFree(t);
        throw;
    }
    return t;
}

void TBigTexOfGameWorldNewDalle3D::Init(const TBigTexTerrain& terrain, const std::string& name, bool useGroupedTextures) {
    // These three are set before anything is loaded: the portion names come from FBaseName, and
    // Setup reads the terrain and the grouping flag.
    FTerrain = terrain;
    FBaseName = name;
    FUseGroupedTextures = useGroupedTextures ? 1 : 0;
    TNewXalFileLoader* job = CreateLoaderJob();
    // Clears the caller's pointer as well, so if CreateLoaderJob throws between two jobs, the
    // catch below finds null and does not release the first one twice.
    auto release = [this](TNewXalFileLoader*& j) {
        if (!j) return;
        ReleaseJob(j);
        XalFreeAndNil(j);
    };
    try {
        Load(name, job);
        int32_t n = 0, size = 0;
        std::string why;
        // The tests stop at the first failure. When the job already asks for generation, why stays
        // empty and no message is logged; otherwise it holds the reason.
        if (job->MustGenerate() || !ReadHeader(job, n, size, why) || !PortionsSound(n, size, why)) {
            if (!why.empty()) SendDebugMessage("Fichier genere perime (" + why + ") : " + job->GeneratedPath);
            Generate(job);
            // A new job reads the header just written.
            release(job);
            job = CreateLoaderJob();
            Load(name, job);
            // Generation is tried once only: if its own output cannot be read back, the error goes
            // to the caller instead of looping.
            if (!ReadHeader(job, n, size, why) || !PortionsSound(n, size, why))
                throw EXalReadError("Grande texture [" + name + "] : fichier genere illisible apres generation (" + why + ")");
        }
        // Stored only once header and portions have passed, so Setup can divide by both without a
        // test.
        FN = n;
        FPortionSize = size;
        Setup(job);
    } catch (...) {
        release(job);
        throw;
    }
    release(job);
}

// Fills n and size from the header and returns false with a reason in why. Both may hold rejected
// values after a failure, so they count only when the result is true.
bool TBigTexOfGameWorldNewDalle3D::ReadHeader(const TNewXalFileLoader* job, int32_t& n, int32_t& size,
                                              std::string& why) const {
    if (!job->Stream) {
        why = "absent";
        return false;
    }
    if (job->Stream->GetSize() < kBigTexHeaderSize) {
        why = "tronque a " + std::to_string(job->Stream->GetSize()) + " octets au lieu de " +
              std::to_string(kBigTexHeaderSize);
        return false;
    }
    const uint8_t* p = job->Stream->Memory();
    // Bytes 48 and 52 match the places where Generate writes the portion count per side and the
    // portion size. The size test above has to cover byte 55 for these reads to stay inside the
    // stream.
    n = BigTexGetInt(p + 48);
    size = BigTexGetInt(p + 52);
    // The upper limit of 512 matches the cap Generate puts on the portion size; raising one means
    // raising the other. The lower limits keep later divisions away from zero.
    if (n < 1 || n > kBigTexMaxPortionsPerSide || size < 1 || size > 512) {
        why = "tailles impossibles : " + std::to_string(n) + " portions de " + std::to_string(size) + " pixels";
        return false;
    }
    return true;
}

bool TBigTexOfGameWorldNewDalle3D::PortionsSound(int32_t n, int32_t size, std::string& why) const {
    TDirectoryManager* dm = DirectoryManager();
    // With no file manager the files cannot be looked at, so the header alone decides.
    if (!dm) return true;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            const std::string file = PortionFileName(i, j);
            if (!dm->FileExists(file)) {
                why = "portion absente " + file;
                return false;
            }
            TXalMemoryStream* s = nullptr;
            try {
                // Each portion is read whole, one at a time: a grid of 8 by 8 means 64 files
                // opened on every load.
                s = dm->OpenFile(file);
            } catch (const std::exception& e) {
                why = "portion illisible " + file + " (" + e.what() + ")";
                return false;
            }
            // The cut writes plain true-colour pictures of size × size: anything else, or fewer
            // bytes than such a picture holds, is not one of ours.
            const uint8_t* p = s->Memory();
            const int64_t bytes = s->GetSize();
            // The length is tested first, so the header bytes are not read from a shorter file. In
            // the Targa header byte 2 is the image type, 2 being uncompressed true colour, and
            // byte 16 is the bits per pixel.
            bool sound = bytes >= 18 && p[2] == 2 && (p[16] == 24 || p[16] == 32);
            if (sound) {
                const int32_t w = p[12] | p[13] << 8, h = p[14] | p[15] << 8;
                // The pixels follow the 18-byte header and an identification field of p[0] bytes.
                // A 512 by 512 picture at 24 bits with no such field needs 18 + 786432 = 786450
                // bytes; a longer file is accepted.
                sound = w == size && h == size && bytes >= 18 + p[0] + int64_t(size) * size * (p[16] / 8);
            }
            XalFree(s);
            if (!sound) {
                why = "portion endommagee " + file;
                return false;
            }
        }
    return true;
}

// Turns a generated name into a path under the job's generated folder. Backslashes become slashes
// and leading slashes go, so "\maps\a.tga" is appended as "maps/a.tga".
std::string TBigTexOfGameWorldNewDalle3D::GeneratedDiskPath(const TNewXalFileLoader* job, const std::string& name) const {
    std::string rel = name;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
    return GeneratedFolderOf(job->FileSource) + rel;
}

std::string TBigTexOfGameWorldNewDalle3D::PortionFileName(int32_t i, int32_t j) const {
    char digits[32];
    // Both indices are padded to five digits: portion 3, 12 ends in "$00003;00012.TGA". The first
    // index runs along x and the second along y.
    std::snprintf(digits, sizeof digits, "$%05d;%05d.TGA", int(i), int(j));
    return GetGeneratedPath(FBaseName) + digits;
}

// Returns a new image that the caller must free. For a bitmap source the bitmap is handed back too
// and stays open, because Generate closes it after the cut.
TTarga* TBigTexOfGameWorldNewDalle3D::ReadSourceImage(TNewXalFileLoader* job, TBitmapImage*& bitmap) {
    const std::string& name = job->SourcePath;
    TXalMemoryStream* s = BigTexOpenData(name, "Image de grande texture");
    if (BigTexIsBitmapName(name)) {
        // A bitmap source (a lightmap) is lit already: it is cut as it is.
        bitmap = new TBitmapImage();
        TTarga* image = nullptr;
        try {
            bitmap->LoadFromStream(*s);
            OpenBitmapSource(bitmap, job);
            image = TTarga::CreateSize(bitmap->Width(), bitmap->Height());
            for (int32_t y = 0; y < bitmap->Height(); ++y)
                for (int32_t x = 0; x < bitmap->Width(); ++x) {
                    const TBitmapRGB c = bitmap->GetPixel(x, y);
                    // The bitmap's pixels are copied by their three colours alone, so the alpha is
                    // set to opaque.
                    image->SetArgb(x, y, PackARGB(c.r, c.g, c.b, 255));
                }
        } catch (const EBitmapError& e) {
            XalFree(s);
            XalFree(image);
            throw EXalReadError("Image de grande texture [" + name + "] illisible : " + e.what());
        } catch (...) {
            XalFree(s);
            XalFree(image);
            throw;
        }
        XalFree(s);
        return image;
    }
    auto* image = XalNew<TTarga>();
    try {
        image->LoadFromStream(*s);
    } catch (const std::exception& e) {
        XalFree(s);
        XalFree(image);
        throw EXalReadError("Image de grande texture [" + name + "] illisible : " + e.what());
    }
    XalFree(s);
    if (!FTerrain.ShadeTarga) return image;
    SendDebugMessage("Computing terrain shading");
    TShadowmapMaker* maker = TShadowmapMaker::GetInstance();
    TTarga* shaded = nullptr;
    try {
        TGameWorld* world = FTerrain.GameWorld;
        // Without a world the maker gets no heights and a unit extent.
        maker->Heights = world ? world->GetHighField() : nullptr;
        maker->Extent = world ? Vec3Set(world->GetWorldSizeX(), world->GetWorldSizeY(), 1) : Vec3Set(1, 1, 1);
        maker->SunDirection = FTerrain.SunDirection;
        maker->FirstColor = ArgbScale(FTerrain.SunDiffuse, 2);
        maker->SecondColor = ArgbScale(FTerrain.SunAmbient, 2);
        maker->Factor = 1.3f;
        // The source image has to live until Make returns. The result is a separate image that
        // replaces it, and the source and the maker are freed whether or not Make succeeds.
        shaded = maker->Make(*image, GetGeneratedPath(FBaseName));
    } catch (...) {
        XalFree(image);
        XalFree(maker);
        throw;
    }
    XalFree(image);
    XalFree(maker);
    TargaFillAlphaOpaque(*shaded);
    SendDebugMessage("Done");
    return shaded;
}

void TBigTexOfGameWorldNewDalle3D::Generate(TNewXalFileLoader* job) {
    TBitmapImage* bitmap = nullptr;
    TTarga* image = nullptr;
    // Frees what ReadSourceImage handed over and clears both pointers, so a second call finds
    // nothing left. The source is closed through CloseBitmapSource only on success; after an error
    // the bitmap is just deleted.
    auto cleanUp = [&](bool closeBitmap) {
        XalFree(image);
        image = nullptr;
        if (bitmap && closeBitmap) CloseBitmapSource(bitmap, job);
        delete bitmap;
        bitmap = nullptr;
    };
    try {
        image = ReadSourceImage(job, bitmap);
        const int32_t w = image->Width(), h = image->Height();
        // Portions are square, at most 512 pixels, and smaller when the image is. An image of 2048
        // by 1024 gives portions of 512, and one of 300 by 400 gives a single portion of 300.
        const int32_t a = std::min({w, h, 512});
        if (a < 1) throw EXalReadError("Image de grande texture [" + job->SourcePath + "] vide");

        // Both pixels along a seam take their mean, so neighbouring portions filter alike.
        for (int32_t k = 1; k < w / a; ++k)
            for (int32_t y = 0; y < h; ++y) {
                const uint32_t m = ArgbLerp(image->GetArgb(k * a - 1, y), image->GetArgb(k * a, y), 0.5f);
                image->SetArgb(k * a - 1, y, m);
                image->SetArgb(k * a, y, m);
            }
        for (int32_t k = 1; k < h / a; ++k)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t m = ArgbLerp(image->GetArgb(x, k * a - 1), image->GetArgb(x, k * a), 0.5f);
                image->SetArgb(x, k * a - 1, m);
                image->SetArgb(x, k * a, m);
            }
        SendDebugMessage("Seam filtering done.");

        // The terrain is square: a longer side loses what lies beyond the square of portions.
        const int32_t n = std::min(w / a, h / a);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) {
                TTarga* portion = TTarga::CreateSize(a, a);
                try {
                    portion->CopyRect(TTargaRect{0, 0, a, a}, *image, i * a, j * a);
                    // Saves as 24-bit true colour, one of the two depths PortionsSound accepts;
                    // another format here would make each load judge the files damaged.
                    portion->HasAlpha = false;
                    portion->ColorDepth = cd24bit;
                    const std::string path = GeneratedDiskPath(job, PortionFileName(i, j));
                    BigTexEnsureFolderOf(path);
                    portion->SaveToFile(path);
                } catch (...) {
                    XalFree(portion);
                    throw;
                }
                XalFree(portion);
            }
        // Files have just been added, and Init looks for them by name right after this method.
        platform::ClearFolderCache();
        cleanUp(true);

        // Written last, after the portions are saved: if the cut fails halfway, no header with the
        // new stamp claims that the files are complete. Bytes not filled below stay zero.
        std::string header(size_t(kBigTexHeaderSize), '\0');
        // The stamp starts at byte 0 and has to fit in the 48 bytes before the portion count.
        std::memcpy(&header[0], job->Stamp.data(), job->Stamp.size());
        std::memcpy(&header[48], &n, 4);
        std::memcpy(&header[52], &a, 4);
        const std::string path = GeneratedDiskPath(job, job->GeneratedPath);
        BigTexEnsureFolderOf(path);
        if (!platform::WriteWholeFile(path, header))
            throw EXalWriteError("Impossible d'ecrire le fichier genere [" + path + "]");
        platform::ClearFolderCache();
    } catch (...) {
        cleanUp(false);
        throw;
    }
}

void TBigTexOfGameWorldNewDalle3D::Setup(TNewXalFileLoader*) {
    // Frees the portions of an earlier call first, so running Setup again does not leak them.
    for (TPortionBigTexOfGameWorldNewDalle3D* p : FPortions) XalFree(p);
    FPortions.assign(size_t(FN) * size_t(FN), nullptr);
    // A world of 1024 units with 4 portions per side gives 256 units per portion, and at 512
    // pixels each, half a unit per texel.
    FPortionWorldSize = FTerrain.WorldSize / float(FN);
    FWorldUnitsPerTexel = FPortionWorldSize / float(FPortionSize);
    // Whole tiles per portion: 64 tiles over 4 portions give 16. The minimum of 1 keeps
    // GetPortionAt from dividing by zero when there are fewer tiles than portions.
    FTilesPerPortion = std::max(1, FTerrain.NbDalle / FN);
    FTexel = 1.0f / float(FPortionSize);
    for (int32_t i = 0; i < FN; ++i)
        for (int32_t j = 0; j < FN; ++j) {
            TDXSurfaceForTextureIm* texture = LookupPortionTexture(PortionFileName(i, j));
            // Stored with i as the slow index; GetPortion uses the same i * FN + j.
            FPortions[size_t(i) * size_t(FN) + size_t(j)] =
                CreatePortion(texture, FTerrain.OrigineX + float(i) * FPortionWorldSize,
                              FTerrain.OrigineY + float(j) * FPortionWorldSize);
        }
}

void TBigTexOfGameWorldNewDalle3D::ReleaseResources() {
    // The portions go before the inherited release because they point back to this object through
    // Owner.
    for (TPortionBigTexOfGameWorldNewDalle3D* p : FPortions) XalFree(p);
    FPortions.clear();
    TXalFileLoader::ReleaseResources();
}

TDXSurfaceForTextureIm* TBigTexOfGameWorldNewDalle3D::LookupPortionTexture(const std::string& file) {
    TDXSurfaceForTextureImDico* dico = TextureDico();
    // Without a texture dictionary the portions are still made, only with no texture.
    if (!dico) return nullptr;
    return FUseGroupedTextures ? dico->GetGroupedTexture(file) : dico->GetTexture(file);
}

TPortionBigTexOfGameWorldNewDalle3D* TBigTexOfGameWorldNewDalle3D::CreatePortion(TDXSurfaceForTextureIm* texture,
                                                                                 float x0, float y0) {
    auto* p = XalNew<TPortionBigTexOfGameWorldNewDalle3D>();
    p->Owner = this;
    p->X0 = x0;
    p->Y0 = y0;
    p->SetTexture(texture);
    // Called last: the one-object portion's version reads the texture set just above.
    p->InitPortion();
    return p;
}

void TBigTexOfGameWorldNewDalle3D::RegisterPortionCaches(TNewList* caches) {
    for (TPortionBigTexOfGameWorldNewDalle3D* p : FPortions) p->RegisterCaches(caches);
}

float TBigTexOfGameWorldNewDalle3D::TexCoord(float d) const {
    // Draws the coordinates in by half a texel at each end, so filtering at a border does not
    // reach past the portion's own picture. With 512 pixels, distance 0 gives 1/1024 and the full
    // width gives 1023/1024.
    return d / FPortionWorldSize * (1.0f - FTexel) + FTexel / 2.0f;
}

void TBigTexOfGameWorldNewDalle3D::ListPortions(TRessourceList* resources) {
    for (TPortionBigTexOfGameWorldNewDalle3D* p : FPortions) p->ListResources(resources);
}

TPortionBigTexOfGameWorldNewDalle3D* TBigTexOfGameWorldNewDalle3D::GetPortion(int32_t i, int32_t j) const {
    // Outside the grid the answer is null, which callers have to test.
    if (i < 0 || j < 0 || i >= FN || j >= FN) return nullptr;
    return FPortions[size_t(i) * size_t(FN) + size_t(j)];
}

TPortionBigTexOfGameWorldNewDalle3D* TBigTexOfGameWorldNewDalle3D::GetPortionAt(int32_t column, int32_t row) const {
    // Negative tiles are refused before the division, because -1 / 16 rounds to 0 and would pass
    // for the first portion.
    if (column < 0 || row < 0) return nullptr;
    return GetPortion(column / FTilesPerPortion, row / FTilesPerPortion);
}

// ---- portions ----
void TPortionBigTexOfGameWorldNewDalle3D::SetTexture(TDXSurfaceForTextureIm* texture) {
    if (texture == FTexture) return;
    // The new reference is taken before the old one is given up. The early return above leaves the
    // count alone when the texture does not change.
    if (texture) texture->AddRef();
    if (FTexture) FTexture->ReleaseRef();
    FTexture = texture;
}

void TPortionBigTexOfGameWorldNewDalle3D::ReleaseResources() {
    // Setting null gives back the reference this portion holds.
    SetTexture(nullptr);
    TSuperXalObject::ReleaseResources();
}

void TPortionBigTexOfGameWorldNewDalle3D::ListResources(TRessourceList* resources) {
    if (FTexture && resources)
        TXalRessource::AddToList(TXalRessourceTexture::StaticClass(), resources, FTexture->BitmapFile());
}

// Takes a world coordinate, made relative to the portion's own corner. Nothing is clamped, so a
// point beyond the portion gives a coordinate beyond its texture.
float TPortionBigTexOfGameWorldNewDalle3D::U(float x) const { return Owner->TexCoord(x - X0); }
float TPortionBigTexOfGameWorldNewDalle3D::V(float y) const { return Owner->TexCoord(y - Y0); }

TBigTexInfoForNewDalle3D* TBigTexInfoForNewDalle3D::CreateForTile(const TBigTexOfGameWorldNewDalle3D& bigTex,
                                                                  int32_t column, int32_t row) {
    auto* info = XalNew<TBigTexInfoForNewDalle3D>();
    info->Portion = bigTex.GetPortionAt(column, row);
    // For a tile outside the grid the info is still returned, with a null Portion and its
    // coordinates left at their defaults.
    if (info->Portion) {
        const TBigTexTerrain& t = bigTex.Terrain();
        // The tile's low corner in the world, then within its portion. With 1024 units, 64 tiles
        // and 4 portions, column 37 starts at 592 from the origin; portion 2 starts at 512, so U
        // is taken at 80 of 256, about 0.313.
        const float tile = t.WorldSize / float(std::max(1, t.NbDalle));
        info->U0 = info->Portion->U(t.OrigineX + float(column) * tile);
        info->V0 = info->Portion->V(t.OrigineY + float(row) * tile);
    }
    return info;
}

// ---- one object to render per portion ----
TBigTexOfGameWorldNewDalle3D_OneObjetARendre* TBigTexOfGameWorldNewDalle3D_OneObjetARendre::Create(
    const TBigTexTerrain& terrain, const std::string& name, bool useGroupedTextures, IIOBjetARendreFactory* factory) {
    auto* t = XalNew<TBigTexOfGameWorldNewDalle3D_OneObjetARendre>();
    // Set before Init, because Init already creates the portions and each one copies the factory.
    t->Factory = factory;
    try {
        t->Init(terrain, name, useGroupedTextures);
    } catch (...) {
        XalFree(t);
        throw;
    }
    return t;
}

TPortionBigTexOfGameWorldNewDalle3D* TBigTexOfGameWorldNewDalle3D_OneObjetARendre::CreatePortion(
    TDXSurfaceForTextureIm* texture, float x0, float y0) {
    auto* p = XalNew<TPortionBigTexOfGameWorldNewDalle3D_OneObjetARendre>();
    p->Owner = this;
    // Has to be in place before InitPortion, which asks the factory for the object to render.
    p->Factory = Factory;
    p->X0 = x0;
    p->Y0 = y0;
    p->SetTexture(texture);
    p->InitPortion();
    return p;
}

void TPortionBigTexOfGameWorldNewDalle3D_OneObjetARendre::InitPortion() {
    // No factory, or a factory that returns null, leaves the portion without a cache, and the
    // other methods test for that. The reference taken here is the one ReleaseResources gives
    // back.
    FCache = Factory ? Factory->CreateObjetARendre(GetTexture()) : nullptr;
    if (FCache) FCache->AddRef();
}

void TPortionBigTexOfGameWorldNewDalle3D_OneObjetARendre::RegisterCaches(TNewList* caches) {
    if (FCache && caches) caches->Add(FCache);
}

void TPortionBigTexOfGameWorldNewDalle3D_OneObjetARendre::ReleaseResources() {
    // The cache was made from the portion's texture, so it is let go before the inherited release
    // drops that texture. The null makes a second call harmless.
    if (FCache) FCache->ReleaseRef();
    FCache = nullptr;
    TPortionBigTexOfGameWorldNewDalle3D::ReleaseResources();
}
