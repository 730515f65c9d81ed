// Building an asset from its source and turning it into what the KVO2 stores.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/FileUtils.h"
#include "foundation/services/XalLogger.h"
#include "platform/FileSystem.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/core/geometry/VertexAndIndexBuffer.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/scene/ase/ASEGenerate.h"
#include "render/scene/ase/ASEMeshParts.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/mesh/CleanUpMachines.h"
#include "render/scene/mesh/MeshForXFile.h"
#include "render/scene/mesh/MeshStatistics.h"
#include "render/scene/mesh/XalXFile.h"
#include "render/scene/mesh/XalXFileDifference.h"
#include "foundation/text/TextCase.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NamerXalXFile.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/XalXFileData3DS.h"

namespace {

// A null list counts as empty, so loops over lists that are not made yet, such as FrameList on a
// loaded asset, need no check of their own.
int Count(const TNewList* l) { return l ? l->GetCount() : 0; }

// Writes through the global saver when there is one, otherwise through a temporary one. A standard
// exception ends as a debug message and a false result, so a failed side file does not stop the
// generation of the mesh.
bool SaveObjectsAnyhow(const std::string& path, TNewList* objects) {
    TQDLDatabase_Save* saver = TQDLDatabase_Save::Global();
    TQDLDatabase_Save* own = saver ? nullptr : XalNew<TQDLDatabase_Save>();
    bool saved = false;
    try {
        ForceFolderOf(path);
        saved = (saver ? saver : own)->SaveObjects(path, objects);
    } catch (const std::exception& e) {
        SendDebugMessage("Statistiques non ecrites [" + path + "] : " + e.what());
    }
    // Null when the global saver was used, so only the temporary one is freed here.
    XalFree(own);
    return saved;
}

}  // namespace

// ---- parts ----

std::vector<ZIDMeshForXFile*> TNewXalXFile::AllParts() const {
    std::vector<ZIDMeshForXFile*> parts;
    for (int f = 0; f < Count(FrameList); ++f)
        if (TXalXFile* frame = FrameList->GetFrame(f))
            for (int32_t i = 0; i < frame->GetMeshCount(); ++i)
                if (ZIDMeshForXFile* p = frame->GetMesh(i)) parts.push_back(p);
    return parts;
}

TXalXFile* TNewXalXFile_XalXFileList::GetFrame(int i) const { return static_cast<TXalXFile*>(GetItem(i)); }

int32_t TNewXalXFile::GetIndexBufferCount() { return Count(Published_IndexBufferList); }

TNewXalIndexBuffer* TNewXalXFile::GetIndexBuffer(int32_t index) {
    // The cast is unchecked: XalLoaded has already dropped entries of another class from a list
    // that was read, and ShareIndexBuffers adds nothing but index buffers.
    return static_cast<TNewXalIndexBuffer*>(Published_IndexBufferList->GetItem(index));
}

// Moves the list's single reference from the old buffer to the new one. The parts are left alone:
// a caller that wants them to follow must set their buffer itself.
void TNewXalXFile::ReplaceIndexBuffer(int32_t index, TNewXalIndexBuffer* buffer) {
    TNewXalIndexBuffer* old = GetIndexBuffer(index);
    if (old == buffer) return;
    // The new buffer is counted before it is stored, and the old one is released only once the
    // list no longer names it, since that release may be the last.
    if (buffer) buffer->AddRef();
    Published_IndexBufferList->SetItem(index, buffer);
    if (old) old->ReleaseRef();
}

// Matches by pointer, not by content, and appends to the caller's vector without clearing it.
void TNewXalXFile::GetMeshesUsingIndexBuffer(TNewXalIndexBuffer* buffer, std::vector<ZIDMeshForXFile*>& parts) {
    for (ZIDMeshForXFile* p : AllParts())
        if (p->GetIndexBuffer() == buffer) parts.push_back(p);
}

TNewList* TNewXalXFile::GetMeshesUsingIndexBuffer(TNewXalIndexBuffer* indexBuffer) const {
    auto* list = XalNew<TNewList>();
    for (ZIDMeshForXFile* p : AllParts())
        if (p->GetIndexBuffer() == indexBuffer) list->Add(p);
    return list;
}

// ---- generation ----

void TNewXalXFile::BuildFromSource(const std::string& sourceName, bool& intermediateRegenerated) {
    // Reset first, so the modifier path, which loads no source itself, reports false.
    intermediateRegenerated = false;
    if (FNamer && FNamer->GetModifior()) {
        BuildWithModifior();
        return;
    }
    if (!FrameList) FrameList = XalNew<TNewXalXFile_XalXFileList>();
    TXalXFileData3DS* data = TXalXFileData3DS::Global();
    TMemASE* model = data->LoadASE(sourceName, FNamer ? FNamer->GeomObjectName : std::string(),
                                   FNamer ? FNamer->GroupName : std::string(), intermediateRegenerated);
    auto* corrector = XalNew<ZIDMeshForXFile_TileCorrector_Brutal>();
    corrector->SetSingleFrame(data->FrameCount == 1);
    std::vector<ZIDMeshForXFile*> parts;
    std::vector<TXFileMaterial*> materials;
    // Everything made so far goes on every exit; the frames already built stay with the asset.
    struct TRelease {
        TMemASE* Model;
        ZIDMeshForXFile_TileCorrector_Brutal* Corrector;
        // Held by reference, so the destructor frees what the vectors contain at the moment of
        // exit: the parts and materials of a frame that was interrupted, and nothing already
        // handed over.
        std::vector<ZIDMeshForXFile*>& Parts;
        std::vector<TXFileMaterial*>& Materials;
        ~TRelease() {
            for (ZIDMeshForXFile* p : Parts) XalFree(p);
            for (TXFileMaterial* m : Materials) XalFree(m);
            XalFree(Corrector);
            XalFree(Model);
        }
    } release{model, corrector, parts, materials};
    TASEFrameRequest request;
    request.SourcePath = sourceName;
    request.GroupName = FNamer ? FNamer->GroupName : std::string();
    request.GeomObjectName = FNamer ? FNamer->GeomObjectName : std::string();
    request.TicksPerFrame = data->TicksPerFrame;
    for (int32_t f = 0; f < data->FrameCount; ++f) {
        // Starts from identity for each frame, so no frame inherits the matrix of the one before.
        TD3DMatrix local = kIdentityMatrix;
        std::unique_ptr<TXalXFileGenerator_FromASE> generator = PrepareASEFrame(*model, f, request, local);
        generator->BuildMeshParts(parts, materials, corrector);
        data->LocalMatrix = local;
        auto* frame = XalNew<TXalXFile>();
        // Listed before its parts are set, so that the asset already holds the frame if a later
        // step throws.
        FrameList->AddFrame(frame);
        std::vector<ZIDMeshForXFile*> mine;
        // Leaves the shared vector empty: the next frame starts without these parts, and the
        // release guard cannot free parts that now belong to the frame.
        mine.swap(parts);
        frame->SetParts(std::move(mine), local);
        for (TXFileMaterial* m : materials) XalFree(m);
        // Without this the freed materials would be freed again, by the next round or by the
        // guard.
        materials.clear();
    }
    ShareIndexBuffers();
}

// Builds the frames from the unmodified mesh: its container comes from the container dictionary,
// its frames are copied, and the modifier then works on the copies. The unmodified asset is
// shared, so its own frames must not be changed.
void TNewXalXFile::BuildWithModifior() {
    if (!FrameList) FrameList = XalNew<TNewXalXFile_XalXFileList>();
    // The modifier has to go from the namer: with it, the dictionary would be asked for the very
    // mesh being built, while without it BuildFromSource takes the path that loads the source.
    TNamerXalXFile* plain = FNamer->CloneWithoutModifior();
    TNewXalXFile_LodContainer* base = nullptr;
    try {
        base = TNewXalXFile_LodContainer_Dico::Global()->GetContainerForNamer(plain);
    } catch (...) {
        XalFree(plain);
        throw;
    }
    XalFree(plain);
    // Keeps the container, and with it the asset being copied, alive until the function ends, also
    // when a copy or the modifier throws.
    base->AddRef();
    struct TRelease {
        TNewXalXFile_LodContainer* Base;
        ~TRelease() { Base->ReleaseRef(); }
    } release{base};
    TNewXalXFile* asset = base->GetXFile();
    const int32_t count = std::max(asset->GetFrameCount(), Count(asset->FrameList));
    for (int32_t f = 0; f < count; ++f)
        if (TXalXFile* frame = asset->GetFrameXFile(f)) FrameList->AddFrame(TXalXFile::CreateCopy(*frame));
    // A second loop, because ModifyFrame is told the total frame count, which is known only when
    // all the copies are listed.
    for (int32_t f = 0; f < Count(FrameList); ++f)
        FNamer->GetModifior()->ModifyFrame(FrameList->GetFrame(f), FNamer->FileName_WithLod, Count(FrameList), f,
                                           FNamer->GeomObjectName, FNamer->GroupName);
    ShareIndexBuffers();
}

// Reduces the buffers to one per distinct content. If ten frames have one part each and the same
// triangles, the first part's buffer is listed and the nine others are pointed to it, leaving one
// entry. Parts without a buffer are skipped.
void TNewXalXFile::ShareIndexBuffers() {
    for (ZIDMeshForXFile* p : AllParts()) {
        TNewXalIndexBuffer* ib = p->GetIndexBuffer();
        if (!ib) continue;
        TNewXalIndexBuffer* same = nullptr;
        for (int i = 0; i < Count(Published_IndexBufferList) && !same; ++i) {
            auto* held = static_cast<TNewXalIndexBuffer*>(Published_IndexBufferList->GetItem(i));
            if (held == ib || (held && held->SameContent(*ib))) same = held;
        }
        if (same) {
            p->SetIndexBuffer(same);
        } else {
            // The asset's own reference, given back by ReplaceIndexBuffer or ReleaseResources.
            ib->AddRef();
            Published_IndexBufferList->Add(ib);
        }
    }
}

// Reaches only frames still in FrameList, so it has to run before ComputeBoundsAndDifferences
// empties that list.
void TNewXalXFile::ScaleFrames(float factor) {
    for (int f = 0; f < Count(FrameList); ++f)
        if (TXalXFile* frame = FrameList->GetFrame(f)) frame->Scale(factor);
}

void TNewXalXFile::WriteQDLInfo(const std::string& fileName, float scale) {
    auto* list = XalNew<TNewList>();
    for (int f = 0; f < Count(FrameList); ++f) {
        TXalXFile* frame = FrameList->GetFrame(f);
        // Made even for a null frame, so that the position in the written list stays the frame's
        // index.
        auto* info = XalNew<TXalXFileQDLInfo>();
        for (int32_t i = 0; frame && i < frame->GetMeshCount(); ++i)
            if (ZIDMeshForXFile* p = frame->GetMesh(i)) info->MeshList->Add(XalNew<TXalXFileQDLInfoMeshList>(p));
        if (scale != 1.0f) info->Scale(scale);
        list->Add(info);
    }
    SaveObjectsAnyhow(platform::ToSlashes(LoaderTreeWriteRoot() + fileName), list);
    // The list does not free its entries, so they go one by one, whether or not the save
    // succeeded.
    for (int i = 0; i < list->GetCount(); ++i) XalFree(list->GetItem(i));
    XalFree(list);
}

// Hands each frame's Info over to the list and frees it after the save, so a second call finds
// nothing left to write for those frames.
void TNewXalXFile::WriteStatistics(const std::string& fileName, float scale) {
    auto* list = XalNew<TNewList>();
    for (int f = 0; f < Count(FrameList); ++f)
        if (TXalXFile* frame = FrameList->GetFrame(f); frame && frame->Info) {
            if (scale != 1.0f) frame->Info->Scale(scale);
            list->Add(frame->Info);
            frame->Info = nullptr;  // detached: the file has it now
        }
    SaveObjectsAnyhow(platform::ToSlashes(LoaderTreeWriteRoot() + fileName), list);
    for (int i = 0; i < list->GetCount(); ++i) XalFree(list->GetItem(i));
    XalFree(list);
}

// The machines reach the buffers and parts through the asset's own access methods, and the parts
// come from FrameList: this must run before the frames are turned into differences.
void TNewXalXFile::CleanUp(const std::string& generatedPath) {
    TNewXalXFileRemoveDegenerateTrianglesMachine::Global()->Run(this);
    TNewXalXFileRemoveDuplicateVerticesMachine::Global()->Run(this);
    // Null flags count as strips not being asked for. Strips need both a texture grouping choice
    // and the stripifier flag.
    TCFFlags* flags = CFFlags();
    // Strips where they are asked for; otherwise the triangles in vertex cache order, which
    // the card's cache reuses better than strips cut to its size.
    if (TTextureGrouperManager::Global()->ChoiceNumber != TTextureGrouperManager::kNoChoice && flags &&
        flags->FStripifier)
        TNewXalXFileStripifierMachine::Global()->Run(this, generatedPath);
    else
        TNewXalXFileStripifierMachine::Global()->RunVertexCacheOrder(this);
}

// Takes one box over the parts of all frames, so that every difference is made with the same
// origin and amplitude. GetFrameXFile passes these values again to rebuild a frame, so they must
// stay as they were when the differences were made.
void TNewXalXFile::ComputeBoundsAndDifferences() {
    Building = true;
    TMachineBoundingBox positions, uvs;
    for (ZIDMeshForXFile* p : AllParts()) {
        // A part without vertices has no extent to add to either box.
        if (p->GetVertexCount() <= 0) continue;
        TD3DVector a, b;
        p->GetPositionBox(a, b);
        positions.AddBox(a, b);
        p->GetTexCoordBox(a, b);
        uvs.AddBox(a, b);
    }
    // Without any vertex the box becomes a cube from -500 to 500 on each axis, while origin and
    // amplitude stay zero.
    if (positions.Empty) {
        AmplitudeVector = {0, 0, 0};
        OrigineVector = {0, 0, 0};
        BoundingBoxMinPoint = {-500, -500, -500};
        BoundingBoxMaxPoint = {500, 500, 500};
    } else {
        BoundingBoxMinPoint = positions.Min;
        BoundingBoxMaxPoint = positions.Max;
        // Amplitude is the full extent and origin the centre: x from -2 to 6 gives amplitude 8 and
        // origin 2, so positions lie within half the amplitude of the origin.
        AmplitudeVector = {BoundingBoxMaxPoint.x - BoundingBoxMinPoint.x, BoundingBoxMaxPoint.y - BoundingBoxMinPoint.y,
                           BoundingBoxMaxPoint.z - BoundingBoxMinPoint.z};
        OrigineVector = {(BoundingBoxMaxPoint.x + BoundingBoxMinPoint.x) * 0.5f,
                         (BoundingBoxMaxPoint.y + BoundingBoxMinPoint.y) * 0.5f,
                         (BoundingBoxMaxPoint.z + BoundingBoxMinPoint.z) * 0.5f};
    }
    if (uvs.Empty) {
        BoundingUVMinPoint = {0, 0, 0};
        BoundingUVMaxPoint = {0, 0, 0};
    } else {
        BoundingUVMinPoint = uvs.Min;
        BoundingUVMaxPoint = uvs.Max;
    }
    // The frames become differences (consumed); an asset already made of differences keeps them.
    if (Count(FrameList) > 0) {
        TXalXFile_DifferenceMaker* maker = TXalXFile_DifferenceMaker::Global();
        if (!maker) maker = XalNew<TXalXFile_DifferenceMaker>();
        maker->MakeDifferences(FrameList, Published_XalXFileDifferenceList, OrigineVector, AmplitudeVector);
        // Keeps ReleaseResources from releasing the consumed frames a second time.
        FrameList->Clear();
    }
    Building = false;
}

// Needs the differences, so it follows ComputeBoundsAndDifferences. Clearing first keeps a
// repeated call from listing the earlier parts again.
void TNewXalXFile::BuildMeshList() {
    Published_ImMeshForXFileList->Clear();
    for (int i = 0; i < Count(Published_XalXFileDifferenceList); ++i)
        if (auto* d = dynamic_cast<TXalXFile_Difference*>(Published_XalXFileDifferenceList->GetItem(i)))
            TXalXFile_Difference::CollectReferenceMeshes(d, Published_ImMeshForXFileList);
}

// Differences come first; FrameList serves only while there are none.
TXalXFile* TNewXalXFile::GetFrameXFile(int32_t i) {
    if (const int32_t n = Count(Published_XalXFileDifferenceList); n > 0) {
        // With ten frames, -3 gives frame 0 and 25 gives frame 9.
        i = std::clamp(i, 0, n - 1);
        auto* d = dynamic_cast<TXalXFile_Difference*>(Published_XalXFileDifferenceList->GetItem(i));
        if (!d) return nullptr;
        bool created = false;
        TXalXFile* frame =
            d->GetXFile(AmplitudeVector, OrigineVector, BoundingUVMinPoint, BoundingUVMaxPoint, Building, created);
        // A frame rebuilt from its packets gets its name, parts, render states and textures.
        if (created && frame) frame->PrepareForDisplay(FNamer ? FNamer->FileName_WithLod : std::string());
        return frame;
    }
    const int32_t n = Count(FrameList);
    if (n <= 0) return nullptr;
    return FrameList->GetFrame(std::clamp(i, 0, n - 1));
}

TXalXFile* TNewXalXFile::GetXFileAtPhase(float phase) {
    // With ten frames the span is 8.99, so phase 0.5 gives 4.495 and frame 4, and phase 1 gives
    // frame 8. An asset without frames gives -1.
    const int32_t index = FrameIndexAtPhase(phase, std::max(GetFrameCount(), Count(FrameList)), 1, NewXalXFileVide);
    return index < 0 ? nullptr : GetFrameXFile(index);
}

void TNewXalXFile::EnumerateRessources(TNewList* list) {
    // AllParts covers only the frames in FrameList; once these have become differences, the
    // textures come from the reference parts below.
    for (ZIDMeshForXFile* p : AllParts()) p->EnumerateRessources(list);
    for (int i = 0; i < Count(Published_ImMeshForXFileList); ++i)
        if (auto* p = dynamic_cast<ZIDMeshForXFile*>(Published_ImMeshForXFileList->GetItem(i))) p->EnumerateRessources(list);
}

TD3DMatrix MeshAssetFirstMatrix(TNewXalXFile* asset) {
    if (!asset) return kIdentityMatrix;
    // The difference keeps the matrix: no frame needs decoding for it.
    if (Count(asset->Published_XalXFileDifferenceList) > 0)
        if (auto* d = dynamic_cast<TXalXFile_Difference*>(asset->Published_XalXFileDifferenceList->GetItem(0)))
            return d->Published_RepereLocal;
    // Reached when there are no differences yet, or when the first entry is of another class.
    TXalXFile* first = asset->GetFrameXFile(0);
    return first ? first->Published_RepereLocal : kIdentityMatrix;
}

// Lists each texture once, comparing without regard to the case of a to z and keeping the first
// spelling met, less its leading backslash: "\Wood.tga" and "\WOOD.TGA" give just "Wood.tga". The
// asset must not be null.
std::vector<std::string> MeshAssetTextureFiles(TNewXalXFile* asset) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    std::vector<ZIDMeshForXFile*> parts = asset->AllParts();
    for (int i = 0; i < Count(asset->Published_ImMeshForXFileList); ++i)
        if (auto* p = dynamic_cast<ZIDMeshForXFile*>(asset->Published_ImMeshForXFileList->GetItem(i))) parts.push_back(p);
    for (ZIDMeshForXFile* p : parts)
        if (!p->Published_TextureName.empty() && seen.insert(XalUpperAZ(p->Published_TextureName)).second)
            names.push_back(MeshNameWithoutLeadingSlash(p->Published_TextureName));
    return names;
}

void MeshAssetPrepareBuiltFrames(TNewXalXFile* asset) {
    // Without frames there are no parts to measure, and the call below would replace the asset's
    // box with the default one.
    if (Count(asset->FrameList) == 0) return;
    const std::string name = asset->GetNamer() ? asset->GetNamer()->FileName_WithLod : std::string();
    for (int f = 0; f < Count(asset->FrameList); ++f)
        if (TXalXFile* frame = asset->FrameList->GetFrame(f)) frame->PrepareForDisplay(name);
    // Comes last because it consumes the frames just prepared.
    asset->ComputeBoundsAndDifferences();
}
