// Building an asset from its source and turning it into what the KVO2 stores.
#include <string>
#include <vector>

#include "foundation/object/XalException.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/meshcache/LodContainer.h"
#include "render/scene/meshcache/NamerXalXFile.h"
#include "render/scene/meshcache/NewXalXFile.h"
#include "render/scene/meshcache/XalXFileData3DS.h"

namespace {

int Count(const TNewList* l) { return l ? l->GetCount() : 0; }

bool HasGeometry(const TMemASE* m) {
    if (Count(m->GeomObjectList) > 0) return true;
    for (int i = 0; i < Count(m->groupList); ++i)
        if (auto* g = dynamic_cast<TMemASEGroup*>(m->groupList->GetItem(i)); g && Count(g->GeomObjectList) > 0) return true;
    return false;
}

}  // namespace

void TNewXalXFile::BuildFromSource(const std::string& sourceName, bool& intermediateRegenerated) {
    intermediateRegenerated = false;
    if (FNamer && FNamer->GetModifior()) {
        BuildWithModifior();
        return;
    }
    TXalXFileData3DS* data = TXalXFileData3DS::Global();
    TMemASE* model = data->LoadASE(sourceName, FNamer ? FNamer->GeomObjectName : std::string(),
                                   FNamer ? FNamer->GroupName : std::string(), intermediateRegenerated);
    const bool geometry = HasGeometry(model);
    XalFree(model);
    // Parts are made by the frame generator of the display meshes; a model with nothing to
    // draw makes an empty asset.
    if (geometry) throw EXalError("Fichier [" + sourceName + "] : generation des images de maillage indisponible");
    ShareIndexBuffers();
}

void TNewXalXFile::BuildWithModifior() {
    throw EXalError("Maillage modifie [" + (FNamer ? FNamer->FileName_WithLod : std::string()) +
                    "] : generation des images de maillage indisponible");
}

void TNewXalXFile::ShareIndexBuffers() {}

void TNewXalXFile::ScaleFrames(float factor) { (void)factor; }
void TNewXalXFile::WriteQDLInfo(const std::string& fileName, float scale) { (void)fileName, (void)scale; }
void TNewXalXFile::WriteStatistics(const std::string& fileName, float scale) { (void)fileName, (void)scale; }
void TNewXalXFile::CleanUp(const std::string& generatedPath) { (void)generatedPath; }

void TNewXalXFile::ComputeBoundsAndDifferences() {
    Building = true;
    AmplitudeVector = {0, 0, 0};
    OrigineVector = {0, 0, 0};
    BoundingBoxMinPoint = {-500, -500, -500};
    BoundingBoxMaxPoint = {500, 500, 500};
    BoundingUVMinPoint = {0, 0, 0};
    BoundingUVMaxPoint = {0, 0, 0};
    Building = false;
}

void TNewXalXFile::BuildMeshList() { Published_ImMeshForXFileList->Clear(); }

TXalXFile* TNewXalXFile::GetFrameXFile(int32_t i) {
    (void)i;
    return nullptr;
}

TXalXFile* TNewXalXFile::GetXFileAtPhase(float phase) {
    const int32_t index = FrameIndexAtPhase(phase, GetFrameCount(), 1, NewXalXFileVide);
    return index < 0 ? nullptr : GetFrameXFile(index);
}

TNewList* TNewXalXFile::GetMeshesUsingIndexBuffer(TNewXalIndexBuffer* indexBuffer) const {
    (void)indexBuffer;
    return XalNew<TNewList>();
}

TD3DMatrix MeshAssetFirstMatrix(TNewXalXFile* asset) {
    (void)asset;
    return kIdentityMatrix;
}

std::vector<std::string> MeshAssetTextureFiles(TNewXalXFile* asset) {
    (void)asset;
    return {};
}

void MeshAssetPrepareBuiltFrames(TNewXalXFile* asset) { asset->ComputeBoundsAndDifferences(); }
