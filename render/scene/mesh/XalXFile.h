#pragma once
// One drawable mesh: the display mesh of one animation frame, made of parts with a bounding box,
// a texture-coordinate box and a local matrix. Before a rebuilt frame is shown it is prepared:
// named, stripped of specular parts when specular lighting is off, and given a render-state
// preset, its texture and an environment map per part.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "render/core/geometry/VideoManagors.h"

class ZIDMeshForXFile;
class TXalXFileQDLInfo;
class TOptionGraphic_Config;

class TXalXFile : public TSuperXalObjectWithRefCounter, public IIXalRessourceEnumerable {
    XAL_CLASS(TXalXFile, TSuperXalObjectWithRefCounter)
public:
    // An empty part list (the loader's form fills its own).
    TXalXFile();
    // Names, boxes, local matrix and a copy of every part.
    static TXalXFile* CreateCopy(const TXalXFile& other);
    void ReleaseResources() override;
    void XalLoaded() override;
    static void RegisterQDLTypeInfo(TXalClassRef self);
    void EnumerateRessources(TNewList* list) override;

    ZIDMeshForXFile* GetMesh(int32_t index) const;
    int32_t GetMeshCount() const { return Published_IMMeshForXFileList ? Published_IMMeshForXFileList->GetCount() : 0; }
    // Takes the parts: one statistics entry each, then the parts of one material merged (as far as
    // 16-bit indices allow) into the list; boxes computed, local matrix copied.
    void SetParts(std::vector<ZIDMeshForXFile*> parts, const TD3DMatrix& localMatrix);
    void Scale(float factor);
    void ComputeBoxes();
    const TD3DMatrix& GetInverseLocalMatrix();
    void SetLocalMatrix(const TD3DMatrix& m) {
        Published_RepereLocal = m;
        FInverseValid = false;
    }
    // `fileNameWithLod` is the mesh's name with its level of detail.
    void PrepareForDisplay(const std::string& fileNameWithLod);
    // Every prepared part takes its texture from the texture dictionary again (after the
    // texture groups were read anew); the count of parts whose texture changed.
    int32_t RefreshTextureReferences();

    // The preset class a part draws with under the switches (nil switches: all off); empty when
    // the part keeps its own.
    static std::string PresetClassFor(const ZIDMeshForXFile& part, const TOptionGraphic_Config* config);
    // The environment map a part draws with; empty for none.
    static std::string EnvMapFor(const ZIDMeshForXFile& part, const TOptionGraphic_Config* config);
    static void SetDiffuseEnvMap(const std::string& name);
    static void SetSpecularEnvMap(const std::string& name);
    static const std::string& GetDiffuseEnvMap();
    static const std::string& GetSpecularEnvMap();

    TXalXFileQDLInfo* Info = nullptr;  // owned
    std::string SourceName, FileName;
    TNewList* Published_IMMeshForXFileList = nullptr;
    TD3DVector Published_BoundingBoxMinPoint, Published_BoundingBoxMaxPoint;
    TD3DVector Published_BoundingUVMinPoint, Published_BoundingUVMaxPoint;
    TD3DMatrix Published_RepereLocal = kIdentityMatrix;

private:
    TD3DMatrix FInverse = kIdentityMatrix;
    bool FInverseValid = false;
};
