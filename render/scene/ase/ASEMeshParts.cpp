/*
 * Turns the collectors of one frame into display parts, each paired with a material. For each
 * material kind that has a map, BuildMeshParts finds the texture, splits the collector's faces
 * into runs with Chunks and builds a part from each run with BuildPart. Parts whose texture
 * coordinates need it then go through TileCorrect, which cuts them along whole-number tile borders
 * and moves each piece back by its tile. Remapping to a grouped texture, names, flags and the
 * material record come last, so they apply alike to split and unsplit parts.
 */
#include "render/scene/ase/ASEMeshParts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "render/core/RenderCoreContext.h"
#include "render/core/ZIDMaterial.h"
#include "render/core/geometry/MacNewXalD3DVertex.h"
#include "render/core/geometry/TriangleClippers.h"
#include "render/core/images/Targa.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/core/textures/TextureManagor.h"
#include "render/scene/ase/ASEGenerate.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/MeshForXFile.h"

XAL_IMPLEMENT_CLASS(ZIDMeshForXFile_TileCorrector_Brutal)

// ---- tiles ----

void ZIDMeshForXFile_TileCorrector_Brutal::ReleaseResources() {
    FClippers.Clear();
    inherited::ReleaseResources();
}

// Clippers are kept by vertex type and Flag, so one may come back with the rectangle of an earlier
// tile; TileCorrect sets the rectangle after each call.
TTriangleClipperRectangleBaseSurMappingQuicker* ZIDMeshForXFile_TileCorrector_Brutal::ClipperFor(TXalTypeVertex* type) {
    return FClippers.For(type, Flag);
}

// Shifts one vertex by the current tile. It works from FType, FTileU and FTileV, which TileCorrect
// sets before each pass; without a vertex class the destination stays untouched.
void ZIDMeshForXFile_TileCorrector_Brutal::ModifyVertex(const void* source, int32_t, void* dest) {
    TSuperMacNewXalD3DVertex* cls = FType ? FType->GetVertexClass() : nullptr;
    if (!cls) return;
    // Carries position, normal and the rest over when the buffers differ; in place there is
    // nothing to copy.
    if (source != dest) cls->CopyVertexBySize(dest, source);
    float u = 0, v = 0;
    cls->GetTexCoord(dest, u, v);
    cls->SetTexCoord(dest, u - FTileU, v - FTileV);
}

// Clips a copy of the part against each unit tile its texture box touches, shifts each piece and
// merges the pieces again. The source part is left to the caller, who still has to free it. The
// result is null for an empty part, a part without vertex class, or when no tile keeps a triangle.
ZIDMeshForXFile* ZIDMeshForXFile_TileCorrector_Brutal::TileCorrect(ZIDMeshForXFile* part,
                                                                   std::vector<ZIDMeshForXFile*>* overflow) {
    if (!part || part->GetVertexCount() <= 0 || part->GetTriangleCount() <= 0) return nullptr;
    TXalTypeVertex* type = part->GetTypeVertex();
    if (!type || !type->GetVertexClass()) return nullptr;
    // The clippers hold so many vertices: a larger part keeps its coordinates rather than
    // vanish.
    if (part->GetVertexCount() > kClipperCapacity || part->GetIndexCount() > 3 * kClipperCapacity) {
        SendDebugMessage("Correction des tuiles : partie de " + std::to_string(part->GetVertexCount()) +
                         " sommets gardee telle quelle [" + part->Published_TextureName + "]");
        // A copy rather than the part itself, because BuildMeshParts frees the source whatever
        // comes back.
        return ZIDMeshForXFile::CreateCopy(*part);
    }
    TD3DVector lo, hi;
    part->GetTexCoordBox(lo, hi);
    // The high ends are exclusive: uLow = -1 and uHigh = 1 visit the tiles -1 and 0.
    int32_t uLow = 0, uHigh = 0, vLow = 0, vHigh = 0;
    TileRange(lo.x, hi.x, uLow, uHigh);
    TileRange(lo.y, hi.y, vLow, vHigh);
    ZIDMeshForXFile* result = nullptr;
    for (int32_t iu = uLow; iu < uHigh; ++iu)
        for (int32_t iv = vLow; iv < vHigh; ++iv) {
            TTriangleClipperRectangleBaseSurMappingQuicker* c = ClipperFor(type);
            c->SetRectangle(float(iu), float(iv), float(iu + 1), float(iv + 1));
            ZIDMeshForXFile* copy = ZIDMeshForXFile::CreateCopy(*part);
            // Clipping comes before the shift, since the rectangle is given in the unshifted
            // coordinates.
            copy->Clip(c);
            if (copy->GetTriangleCount() <= 0) {
                XalFree(copy);
                continue;
            }
            // ModifyVertex reads these three fields, so they must be set before the pass. In tile
            // 1 a vertex with u = 1.25 ends at 0.25, and one on the far border ends at exactly 1.
            FTileU = float(iu);
            FTileV = float(iv);
            FType = type;
            copy->ApplyVertexModifior(this, 0);
            // The first tile with triangles becomes the result and later ones are merged into it.
            // A merged copy is freed here; one that starts an overflow part passes to the caller.
            if (!result) {
                result = copy;
            } else if (result->Merge(*copy)) {
                XalFree(copy);
            } else if (overflow) {
                // The tiles together pass what 16-bit indices reach: this one starts a part.
                if (!overflow->empty() && overflow->back()->Merge(*copy)) XalFree(copy);
                else overflow->push_back(copy);
            } else {
                SendDebugMessage("Correction des tuiles : une tuile ne tient plus dans la partie [" +
                                 part->Published_TextureName + "], elle est perdue");
                // Without an overflow list nobody would own this piece, so it is freed.
                XalFree(copy);
            }
        }
    return result;
}

// ---- parts ----

namespace {

using platform::TColorValue;

enum class TKind { Diffuse, SelfIllum, OpaqueSelfIllum, Specular };

// Null means the material has no map of that kind, and BuildMeshParts then makes no part for it.
TMemASEMaterialMap* MapOf(const TMemASEMaterial* m, TKind k) {
    switch (k) {
        case TKind::Diffuse: return m->FindDiffuseMap();
        case TKind::SelfIllum: return m->FindSelfIllumMap();
        case TKind::OpaqueSelfIllum: return m->FindFilterColorMap();
        case TKind::Specular: return m->FindSpecularMap();
    }
    return nullptr;
}

// Lit kinds get the full vertex type and show two-sided materials by doubled faces; the others use
// the small type and switch culling off instead.
bool Lit(TKind k) { return k == TKind::Diffuse || k == TKind::Specular; }

platform::TDeviceMaterial BaseMaterial(const TMemASEMaterial* m) {
    platform::TDeviceMaterial r;
    if (m->Material1) {
        // The self-illumination is raised by 0.2 and capped at 1: 0.5 gives 0.7, 0.9 gives 1.
        // Without a second record the base 0.2 stands alone.
        const float e = m->Material2 ? std::min(m->Material2->SelFillum + 0.2f, 1.0f) : 0.2f;
        r.Emissive = {e, e, e, 0};
        r.Power = 10;
    } else {
        r.Diffuse = {1, 1, 1, 0};
        r.Specular = {1, 1, 1, 0};
        r.Power = 10;
        r.Emissive = {0.2f, 0.2f, 0.2f, 0};
    }
    return r;
}

// Diffuse parts keep the base emissive and only get an opaque white diffuse. Specular parts
// replace all the colours, so the material's self-illumination does not reach them. The two
// self-illuminated kinds take the base record unchanged.
platform::TDeviceMaterial KindMaterial(const TMemASEMaterial* m, TKind k) {
    platform::TDeviceMaterial r = BaseMaterial(m);
    if (k == TKind::Diffuse) r.Diffuse = {1, 1, 1, 1};
    if (k == TKind::Specular) {
        r.Specular = {1, 1, 1, 0};
        r.Ambient = {0, 0, 0, 0};
        r.Diffuse = {0.5f, 0.5f, 0.5f, 0.5f};
        r.Emissive = {0, 0, 0, 0};
        r.Power = 10;
    }
    return r;
}

// The separator stays on the end so that a file name can be appended directly; a bare file name
// gives an empty folder.
std::string FolderOf(const std::string& path) {
    const size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

// The bitmap's file name alone, with the extension ".TGA": the exporter wrote the artist's
// own disk path, which means nothing here.
std::string TextureFileName(const std::string& bitmap) {
    const size_t sep = bitmap.find_last_of("\\/");
    std::string name = sep == std::string::npos ? bitmap : bitmap.substr(sep + 1);
    // Only the last extension goes, and only after the folders are cut off, so a dot in a folder
    // name does no harm: "art.old\wall.v2.bmp" becomes "wall.v2.TGA".
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    return name + ".TGA";
}

constexpr const char* kSharedTextureFolder = "Data\\RMTexture2\\";

// The texture's data name: the ASE's folder, the texture groups' folder, the shared folder;
// when none has it, the default-file prompt (its Retry searches again).
std::string FindTexture(const std::string& sourcePath, const std::string& file) {
    std::vector<std::string> folders{FolderOf(sourcePath)};
    if (TTextureGrouperManager* g = RenderCore().TextureGrouperManager) folders.push_back(g->GroupFolder());
    folders.push_back(kSharedTextureFolder);
    TDirectoryManager* dm = DirectoryManager();
    // With no directory manager nothing can be looked up, so the name in the source's own folder
    // is answered unchecked.
    if (!dm) return folders.front() + file;
    // The loop ends with a file found or the fallback accepted; any other answer searches the same
    // folders again, in the same order.
    for (;;) {
        for (const std::string& f : folders)
            if (dm->FileExists(f + file)) return f + file;
        const std::string fallback = std::string(kSharedTextureFolder) + "ToutBlanc.TGA";
        if (TXalFileLoader_Utils::Global()->AskForDefaultFile(folders.front() + file, fallback)) return fallback;
    }
}

// The collector's corners split into runs of faces whose corners 16-bit indices reach.
struct TChunk {
    size_t FirstFace = 0, FaceCount = 0;
    std::vector<const TXalASED3DVertexObject*> Corners;  // in the collector's corner order
};

// Walks the faces in order and opens a new run when the next face would bring in too many corners.
// With a limit of 4, faces (0,1,2), (2,1,3), (3,4,5) give two runs: the first two faces share 4
// corners, and the third would add 2 more. A corner used by both runs appears in both.
std::vector<TChunk> Chunks(const TXalASEMesh& c, size_t maxCorners) {
    std::vector<TChunk> chunks;
    std::unordered_map<const TXalASED3DVertexObject*, size_t> order;
    order.reserve(c.Corners().size());
    for (size_t i = 0; i < c.Corners().size(); ++i) order.emplace(c.Corners()[i].get(), i);
    // Holds the stamp of the last run that used each corner. Stamps start at 1, so 0 means unused,
    // and a new run needs no clearing of the list.
    std::vector<uint32_t> seenIn(c.Corners().size(), 0);
    uint32_t stamp = 0;
    size_t used = 0;
    for (size_t j = 0; j < c.Faces().size(); ++j) {
        const TXalASEFaceObject& f = c.Faces()[j];
        if (chunks.empty()) {
            chunks.emplace_back();
            chunks.back().FirstFace = j;
            ++stamp;
            used = 0;
        }
        // Corners this face would add to the run (a degenerate face names one twice).
        size_t fresh = 0;
        for (int k = 0; k < 3; ++k) {
            bool repeated = false;
            for (int l = 0; l < k; ++l) repeated = repeated || f.Corners[l] == f.Corners[k];
            if (!repeated && seenIn[order[f.Corners[k]]] != stamp) ++fresh;
        }
        // The new run starts empty, so corner 3 of the example above counts again for it; the loop
        // below therefore recounts all three corners.
        if (used + fresh > maxCorners) {
            chunks.emplace_back();
            chunks.back().FirstFace = j;
            ++stamp;
            used = 0;
        }
        for (int k = 0; k < 3; ++k) {
            const size_t o = order[f.Corners[k]];
            if (seenIn[o] != stamp) {
                seenIn[o] = stamp;
                ++used;
            }
        }
        ++chunks.back().FaceCount;
    }
    // Each run numbers its corners in the collector's order, the same for every frame.
    for (TChunk& ch : chunks) {
        // Marking first and collecting afterwards gives the collector's order instead of the order
        // in which the faces name the corners.
        std::vector<bool> in(c.Corners().size(), false);
        for (size_t j = ch.FirstFace; j < ch.FirstFace + ch.FaceCount; ++j)
            for (const TXalASED3DVertexObject* v : c.Faces()[j].Corners) in[order[v]] = true;
        for (size_t i = 0; i < in.size(); ++i)
            if (in[i]) ch.Corners.push_back(c.Corners()[i].get());
    }
    return chunks;
}

// Builds one part from a run. For a two-sided lit part each corner takes two neighbouring
// vertices, the front one at an even number and the back one, with its normal reversed, right
// after it.
ZIDMeshForXFile* BuildPart(const TXalASEMesh& c, const TChunk& ch, TKind kind) {
    const bool lit = Lit(kind);
    const bool doubled = lit && c.TwoSided();
    TXalTypeVertex* type = TypeVertex(lit ? TVertexTypeKind::Vertex : TVertexTypeKind::Small_L_Vertex);
    if (!type || !type->GetVertexClass())
        throw EASEGenerationError("Les types de sommets n'existent pas encore : [" + c.SourcePath() + "]");
    TSuperMacNewXalD3DVertex* cls = type->GetVertexClass();
    const int32_t corners = int32_t(ch.Corners.size());
    const int32_t faces = int32_t(ch.FaceCount);
    // Doubling needs two vertices per corner and six indices per face: 4 corners and 2 faces make
    // 8 vertices and 12 indices.
    auto* part = XalNew<ZIDMeshForXFile>(doubled ? 2 * corners : corners, type, doubled ? 6 * faces : 3 * faces);
    std::unordered_map<const TXalASED3DVertexObject*, int32_t> number;
    number.reserve(ch.Corners.size());
    int32_t k = 0;
    for (const TXalASED3DVertexObject* v : ch.Corners) {
        // The number is the front vertex's; the index loop reaches the back vertex by adding 1.
        number.emplace(v, k);
        if (lit) {
            cls->SetVertex(part->Vertex(k), v->Position, v->Normal, v->U, v->V, 0xFFFFFFFFu, 0);
            if (doubled) {
                const TD3DVector back{-v->Normal.x, -v->Normal.y, -v->Normal.z};
                cls->SetVertex(part->Vertex(k + 1), v->Position, back, v->U, v->V, 0xFFFFFFFFu, 0);
            }
        } else {
            cls->SetVertex(part->Vertex(k), v->Position, v->Normal, v->U, v->V, 0xFFFFFFFFu, 0);
        }
        k += doubled ? 2 : 1;
    }
    uint16_t* ix = part->Indices();
    for (int32_t j = 0; j < faces; ++j) {
        const TXalASEFaceObject& f = c.Faces()[ch.FirstFace + size_t(j)];
        const int32_t a = number[f.Corners[0]], b = number[f.Corners[1]], cc = number[f.Corners[2]];
        // The winding turns with the y mirror.
        ix[3 * j] = uint16_t(a);
        ix[3 * j + 1] = uint16_t(cc);
        ix[3 * j + 2] = uint16_t(b);
        // The back faces follow all the front ones and keep the source's winding, opposite to the
        // front. A single face on corners numbered 0, 2, 4 gives the indices 0, 4, 2 and then 1,
        // 3, 5.
        if (doubled) {
            ix[3 * (j + faces)] = uint16_t(a + 1);
            ix[3 * (j + faces) + 1] = uint16_t(b + 1);
            ix[3 * (j + faces) + 2] = uint16_t(cc + 1);
        }
    }
    return part;
}

}  // namespace

// Errors are raised when a collector is reached, so both lists may already hold the parts and
// materials of earlier ones.
void TXalXFileGenerator_FromASE::BuildMeshParts(std::vector<ZIDMeshForXFile*>& parts, std::vector<TXFileMaterial*>& materials,
                                                ZIDMeshForXFile_TileCorrector_Brutal* corrector) {
    for (const auto& collector : FCollectors) {
        const TXalASEMesh& c = *collector;
        const TMemASEMaterial* m = c.Material();
        // A collector without material has no maps to build from, so a model without materials
        // yields no parts here.
        if (c.Faces().empty() || !m) continue;
        for (TKind kind : {TKind::Diffuse, TKind::SelfIllum, TKind::OpaqueSelfIllum, TKind::Specular}) {
            const TMemASEMaterialMap* map = MapOf(m, kind);
            if (!map) continue;
            if (map->Bitmap.empty())
                throw EASEGenerationError("Erreur dans le fichier [" + FSourcePath + "]\r\nUn materiel n'a pas de texture : [Nom = " +
                                          map->Name + "].");
            const std::string texturePath = FindTexture(FSourcePath, TextureFileName(map->Bitmap));
            TTSEncaps* holder = TextureGrouperHandler() ? TextureGrouperHandler()->FindTextureSmall(texturePath) : nullptr;
            TTextureSmall* small = holder ? holder->GetTextureSmall() : nullptr;
            // A group entry without a bitmap file counts as not grouped, and the part shows its
            // own texture.
            if (small && small->BitmapFile.empty()) small = nullptr;
            const std::string displayTexture = small ? small->BitmapFile : texturePath;
            const platform::TDeviceMaterial record = KindMaterial(m, kind);
            const bool lit = Lit(kind);
            const bool twoSided = c.TwoSided();

            // The limit counts corners, not vertices, so it is halved where BuildPart makes two
            // vertices of each.
            const size_t limit = size_t(kMaxMeshVertices) / (lit && twoSided ? 2 : 1);
            for (const TChunk& ch : Chunks(c, limit)) {
                std::vector<ZIDMeshForXFile*> made{BuildPart(c, ch, kind)};
                if (corrector) {
                    TD3DVector lo, hi;
                    made[0]->GetTexCoordBox(lo, hi);
                    if (made[0]->GetTriangleCount() > 0 && TexCoordBoxNeedsCorrection(lo, hi)) {
                        std::vector<ZIDMeshForXFile*> more;
                        ZIDMeshForXFile* tiled = corrector->TileCorrect(made[0], &more);
                        // TileCorrect worked on copies, so the original is freed here. If no
                        // triangle survived the clipping, the list stays empty and nothing is
                        // appended for this run.
                        XalFree(made[0]);
                        made.clear();
                        if (tiled) made.push_back(tiled);
                        made.insert(made.end(), more.begin(), more.end());
                    }
                }
                for (ZIDMeshForXFile* part : made) {
                    // The remap follows the tile correction, so with a corrector it starts from
                    // coordinates already moved back by their tile.
                    if (small) part->RemapToGroupedTexture(small);
                    part->SetTextureName(displayTexture);
                    part->SetSourceTextureName(texturePath);
                    part->Material = record;
                    // Lit two-sided parts already carry their back faces, so culling stays on;
                    // with it off both sets would be drawn from either side.
                    part->NoCulling = !lit && twoSided;
                    part->SelfIllum = kind == TKind::SelfIllum;
                    part->OpaqueSelfIllum = kind == TKind::OpaqueSelfIllum;
                    part->IsSpecular = kind == TKind::Specular;
                    if (kind == TKind::SelfIllum) {
                        TDirectoryManager* dm = DirectoryManager();
                        // The alpha test reads the texture's own file, not the grouped bitmap, and
                        // is skipped when the file does not exist.
                        if (dm && dm->FileExists(texturePath)) {
                            try {
                                part->SemiTransparent =
                                    TargaFileHasRealAlpha(platform::ResolvePath(dm->GetRoot() + platform::ToSlashes(texturePath)));
                            } catch (const std::exception&) {
                                part->SemiTransparent = false;  // the texture's own load reports it
                            }
                        }
                    }
                    auto* xm = XalNew<TXFileMaterial>();
                    xm->Published_Material->SetD3DMaterial(record);
                    xm->Diffuse = kind == TKind::Diffuse;
                    xm->Specular = kind == TKind::Specular;
                    xm->SelfIllum = kind == TKind::SelfIllum;
                    xm->OpaqueSelfIllum = kind == TKind::OpaqueSelfIllum;
                    xm->NoCulling = part->NoCulling;
                    // Looked up under the display name, so a grouped part gets the group's bitmap.
                    // Without a texture dictionary the material is still added, with no texture
                    // set.
                    if (TDXSurfaceForTextureImDico* dico = TextureDico()) xm->SetTexture(dico->GetTexture(displayTexture));
                    // Both lists grow together, one material for each part, so parts split from
                    // one run each have a material of their own.
                    parts.push_back(part);
                    materials.push_back(xm);
                }
            }
        }
    }
}
