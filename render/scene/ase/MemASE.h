#pragma once
// The in-memory form of one 3ds Max ASCII export: scene settings, materials with their maps,
// groups, geometry objects with meshes and animation tracks, helpers, one light and one camera.
// Every class is an ordinary data-language class, so a parsed model is cached as binary QDL and
// read back without parsing. Each object owns what its properties hold (lists with their items).

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TMemASE;
class TMemASEGroup;

struct TASETripleInteger {
    int32_t v[3] = {0, 0, 0};
};

// Adds `item` to `list`, which takes it over (released with the list).
void ASEAddOwned(TNewList* list, TSuperXalObject* item);

class TMemASEObject : public TSuperXalObject {
    XAL_CLASS(TMemASEObject, TSuperXalObject)
public:
    enum : uint32_t {
        // Built in a block of its mesh (TMemASEMesh::RecordBlock): its release leaves the memory
        // to the block, which goes with the mesh. Such a record also carries FLAG_FROM_PILE, so
        // that a collector never keeps it past its block, as it never keeps a pile object.
        FLAG_PLACED = 0x400,
        // Its release is its destructor: no resources, no owned properties.
        FLAG_PLAIN_RECORD = 0x800,
    };
    bool IsProfile() const override { return false; }
};

// In the body of a final record class a builder may place in its mesh's block: a placed
// record's release runs its destructor and keeps the memory; any other goes back to the arena.
#define XAL_ASE_PLACEABLE(Cls)                                                                  \
public:                                                                                         \
    static void* operator new(size_t size) { return TSuperXalObject::operator new(size); }     \
    static void* operator new(size_t, void* where) { return where; }                          \
    static void operator delete(void*, void*) {}                                               \
    static void operator delete(void* p, size_t size) { TSuperXalObject::operator delete(p, size); } \
    static void operator delete(Cls* p, std::destroying_delete_t) {                            \
        const bool placed = p->HasAnyFlag(TMemASEObject::FLAG_PLACED);                        \
        p->~Cls();                                                                              \
        if (!placed) TSuperXalObject::operator delete(p, sizeof(Cls));                          \
    }

class TMemASEFaceMapVert final : public TMemASEObject {
    XAL_CLASS(TMemASEFaceMapVert, TMemASEObject)
    XAL_ASE_PLACEABLE(TMemASEFaceMapVert)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    TASETripleInteger TripleInteger;
};

class TMemASEMaterial1 : public TMemASEObject {
    XAL_CLASS(TMemASEMaterial1, TMemASEObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    std::string Name, Classe;
    TD3DVector Ambient, Diffuse, Specular;
    float Shine = 0, ShineStrength = 0, Transparency = 0, WireSize = 0;
};

class TMemASEMaterial2 : public TMemASEObject {
    XAL_CLASS(TMemASEMaterial2, TMemASEObject)
public:
    std::string Shading;
    float XPFalloff = 0, SelFillum = 0;
    bool TwoSided = false;
    std::string FallOff;
    bool FaceMap = false;
    std::string XPtype;
};

class TMemASEMapGeneric : public TMemASEObject {
    XAL_CLASS(TMemASEMapGeneric, TMemASEObject)
public:
    std::string Name, Classe;
    int32_t SubNo = 0;
    float Amount = 0;
};

class TMemASEMaterialMap : public TMemASEObject {
    XAL_CLASS(TMemASEMaterialMap, TMemASEObject)
public:
    TMemASEMaterialMap();
    void ReleaseResources() override;
    // Copies every field and takes the generic-map list over from `source` (left with an empty one).
    void Assign(TMemASEMaterialMap* source);

    std::string Name, Classe;
    int32_t SubNo = 0;
    float Amount = 0;
    std::string Bitmap, MapType;
    float UVW_U_Offset = 0, UVW_V_Offset = 0, UVW_U_Tiling = 0, UVW_V_Tiling = 0, UVW_Angle = 0, UVW_Blur = 0,
          UVW_Blur_Offset = 0, UVW_Noise_Amt = 0, UVW_Noise_Size = 0;
    int32_t UVW_Noise_Level = 0;
    float UVW_Noise_Phase = 0;
    std::string BitmapFilter;
    TNewList* MapGenericList = nullptr;
};

#define XAL_ASE_MAP_KIND(Name)                      \
    class Name : public TMemASEMaterialMap {        \
        XAL_CLASS(Name, TMemASEMaterialMap)         \
    };
XAL_ASE_MAP_KIND(TMemASEMaterialMapDiffuse)
XAL_ASE_MAP_KIND(TMemASEMaterialMapOpacity)
XAL_ASE_MAP_KIND(TMemASEMaterialMapShine)
XAL_ASE_MAP_KIND(TMemASEMaterialMapBump)
XAL_ASE_MAP_KIND(TMemASEMaterialMapShineStrength)
XAL_ASE_MAP_KIND(TMemASEMaterialMapFilterColor)
XAL_ASE_MAP_KIND(TMemASEMaterialMapSpecular)
XAL_ASE_MAP_KIND(TMemASEMaterialMapRefract)
XAL_ASE_MAP_KIND(TMemASEMaterialMapReflect)
XAL_ASE_MAP_KIND(TMemASEMaterialMapSELFILLUM)
XAL_ASE_MAP_KIND(TMemASEMaterialMapAmbient)
#undef XAL_ASE_MAP_KIND

class TMemASEScene : public TMemASEObject {
    XAL_CLASS(TMemASEScene, TMemASEObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    void ReleaseResources() override;
    std::string FileName;
    int32_t FirstFrame = 0, LastFrame = 0, FrameSpeed = 0, TicksPerFrame = 0;
    TMemASEMaterialMap* envMap = nullptr;
    TD3DVector BackGroundStatic, AmbientStatic;
};

class TMemASEMaterialXTypeAfter : public TMemASEObject {
    XAL_CLASS(TMemASEMaterialXTypeAfter, TMemASEObject)
public:
    TMemASEMaterialXTypeAfter();
    void ReleaseResources() override;
    TNewList* MapList = nullptr;
};

class TMemASEMaterial : public TMemASEObject {
    XAL_CLASS(TMemASEMaterial, TMemASEObject)
public:
    TMemASEMaterial();
    void ReleaseResources() override;
    TMemASEMaterialMap* FindDiffuseMap() const { return FindMap(TMemASEMaterialMapDiffuse::StaticClass()); }
    TMemASEMaterialMap* FindSelfIllumMap() const { return FindMap(TMemASEMaterialMapSELFILLUM::StaticClass()); }
    TMemASEMaterialMap* FindFilterColorMap() const { return FindMap(TMemASEMaterialMapFilterColor::StaticClass()); }
    TMemASEMaterialMap* FindSpecularMap() const { return FindMap(TMemASEMaterialMapSpecular::StaticClass()); }
    // The first map of exactly that kind, nil when none.
    TMemASEMaterialMap* FindMap(TXalClassRef kind) const;

    TMemASEMaterial1* Material1 = nullptr;
    TMemASEMaterial2* Material2 = nullptr;
    TNewList* SubMaterialList = nullptr;
    TMemASEMaterialXTypeAfter* XTypeAfter = nullptr;
};

class TMemASENodeTM : public TMemASEObject {
    XAL_CLASS(TMemASENodeTM, TMemASEObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    TD3DMatrix GetMatrix() const;
    // The inverse of GetMatrix; the identity (with a warning) when the matrix is singular.
    TD3DMatrix GetInverse() const;
    TD3DMatrix GetScaling() const { return MatrixScalingVec(TM_SCALE); }
    TD3DMatrix GetTranslation() const { return MatrixTranslationVec(TM_POS); }

    std::string NODE_NAME;
    TASETripleInteger INHERIT_POS, INHERIT_ROT, INHERIT_SCL;
    TD3DVector TM_ROW0{1, 0, 0}, TM_ROW1{0, 1, 0}, TM_ROW2{0, 0, 1}, TM_ROW3, TM_POS, TM_ROTAXIS;
    float TM_ROTANGLE = 0;
    TD3DVector TM_SCALE{1, 1, 1}, TM_SCALEAXIS;
    float TM_SCALEAXISANG = 0;
};

class TMemASEMeshVertex final : public TMemASEObject {
    XAL_CLASS(TMemASEMeshVertex, TMemASEObject)
    XAL_ASE_PLACEABLE(TMemASEMeshVertex)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    TD3DVector vector;
};

class TMemASEMeshTFace final : public TMemASEObject {
    XAL_CLASS(TMemASEMeshTFace, TMemASEObject)
    XAL_ASE_PLACEABLE(TMemASEMeshTFace)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    TASETripleInteger TripleInteger;
};

class TMemASEMeshFace final : public TMemASEObject {
    XAL_CLASS(TMemASEMeshFace, TMemASEObject)
    XAL_ASE_PLACEABLE(TMemASEMeshFace)
public:
    TMemASEMeshFace();
    void ReleaseResources() override;
    int32_t a = 0, b = 0, c = 0, ab = 0, bc = 0, ca = 0;
    TIntegerList* MESH_SMOOTHINGIntegerList = nullptr;
    int32_t MESH_MTLID = 0;
};

class TMemASEMeshCFace : public TMemASEObject {
    XAL_CLASS(TMemASEMeshCFace, TMemASEObject)
public:
    int32_t a = 0, b = 0, c = 0, d = 0;
};

class TMemASEMeshVertCol : public TMemASEObject {
    XAL_CLASS(TMemASEMeshVertCol, TMemASEObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    TD3DVector V;
};

class TMemASEMeshVertexNormal final : public TMemASEObject {
    XAL_CLASS(TMemASEMeshVertexNormal, TMemASEObject)
    XAL_ASE_PLACEABLE(TMemASEMeshVertexNormal)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    TD3DVector vector;
    int32_t VertexIndex = 0;  // as written before the vector; not stored
};

class TMemASEMeshNormal final : public TMemASEObject {
    XAL_CLASS(TMemASEMeshNormal, TMemASEObject)
    XAL_ASE_PLACEABLE(TMemASEMeshNormal)
public:
    TMemASEMeshNormal();
    void ReleaseResources() override;
    TMemASEMeshVertexNormal* FaceNormal = nullptr;
    TNewList* NormalList = nullptr;
};

class TMemASEMesh : public TMemASEObject {
    XAL_CLASS(TMemASEMesh, TMemASEObject)
public:
    TMemASEMesh();
    void ReleaseResources() override;
    // A mesh read from the cache gets every list that nothing was stored for.
    void XalLoaded() override;
    void CreateMissingLists();
    ~TMemASEMesh() override;
    // Room for records of this mesh's lists, `bytes` long, kept until the mesh's release; nil in
    // the sanitizer mode, where each object is an allocation of its own. A record placed there
    // goes with its mesh: it is not to outlive it in another list.
    void* RecordBlock(size_t bytes);

    int32_t TIMEVALUE = 0;
    TNewList* VertexList = nullptr;
    TNewList* FaceList = nullptr;
    TNewList* FaceMapList = nullptr;
    TNewList* TVertexList = nullptr;
    TNewList* TFaceList = nullptr;
    TNewList* NormalsList = nullptr;
    // Colour vertices and faces: kept after a parse, not stored.
    TNewList* CVertexList = nullptr;
    TNewList* CFaceList = nullptr;

private:
    void FreeRecordBlocks();
    struct TRecordBlock {
        void* Memory;
        size_t Bytes;
    };
    std::vector<TRecordBlock> FRecordBlocks;
};

class TMemASEControlPosSample : public TMemASEObject {
    XAL_CLASS(TMemASEControlPosSample, TMemASEObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    int32_t index = 0;
    TD3DVector Vector;
};

class TMemASEControlRotSample : public TMemASEObject {
    XAL_CLASS(TMemASEControlRotSample, TMemASEObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    int32_t index = 0;
    TD3DVector Vector;
    float s = 0;
};

class TMemASEControlScaleSample : public TMemASEObject {
    XAL_CLASS(TMemASEControlScaleSample, TMemASEObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    int32_t index = 0;
    TD3DVector Vector1, Vector2;
    float s = 0;
};

class TMemASEControlBezierPosKey : public TMemASEObject {
    XAL_CLASS(TMemASEControlBezierPosKey, TMemASEObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    int32_t index = 0;
    TD3DVector Vector1, Vector2, Vector3;
    int32_t i = 0;
};

class TMemASETMAnimation : public TMemASEObject {
    XAL_CLASS(TMemASETMAnimation, TMemASEObject)
public:
    TMemASETMAnimation();
    void ReleaseResources() override;
    // The node's transform at `t` ticks relative to time 0 (the identity at 0). A track whose
    // first sample comes after `t` holds that first sample.
    TD3DMatrix Evaluate(const TMemASENodeTM* node, int t) const;

    std::string NodeName;
    TNewList* ControlPosSampleList = nullptr;
    TNewList* ControlRotSampleList = nullptr;
    TNewList* ControlScaleSampleList = nullptr;
    TNewList* ControlBezierPosKeyList = nullptr;

private:
    TD3DMatrix Absolute(const TMemASENodeTM* node, int t) const;
};

class TMemASEMeshAnimation : public TMemASEObject {
    XAL_CLASS(TMemASEMeshAnimation, TMemASEObject)
public:
    TMemASEMeshAnimation();
    void ReleaseResources() override;
    TNewList* MeshList = nullptr;
};

class TMemASEControlFloatBezierKey : public TMemASEObject {
    XAL_CLASS(TMemASEControlFloatBezierKey, TMemASEObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    int32_t index = 0;
    TD3DVector Vector1;
    int32_t i = 0;
};

class TMemASEControlFloatKey : public TMemASEObject {
    XAL_CLASS(TMemASEControlFloatKey, TMemASEObject)
public:
    int32_t index = 0;
    float s = 0;
};

class TMemASENodeVisibilityTrack : public TMemASEObject {
    XAL_CLASS(TMemASENodeVisibilityTrack, TMemASEObject)
public:
    TMemASENodeVisibilityTrack();
    void ReleaseResources() override;
    TNewList* ControlFloatBezierList = nullptr;
    TNewList* ControlFloatSampleList = nullptr;
};

class TMemASEHelperObject : public TMemASEObject {
    XAL_CLASS(TMemASEHelperObject, TMemASEObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    void ReleaseResources() override;
    // Its own transform at t relative to time 0 (identity without animation or node matrix).
    TD3DMatrix GetRelativeTransform(int t) const;

    std::string NodeName, NodeParent, HelperClass;
    TMemASENodeTM* NodeTM = nullptr;
    TD3DVector BoundingBox_Min, BoundingBox_Max;
    TMemASETMAnimation* TMAnimation = nullptr;
};

class TMemASEGeomObject : public TMemASEObject {
    XAL_CLASS(TMemASEGeomObject, TMemASEObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    void ReleaseResources() override;

    TD3DMatrix GetRelativeTransform(int t) const;
    // Its own relative transform followed by its parent's animated transform.
    TD3DMatrix GetAnimatedTransform(const TMemASE* model, int t) const;
    // Its node matrix followed by its animated transform.
    TD3DMatrix GetNodeTransform(const TMemASE* model, int t) const;

    float GetWireX() const { return WireFrameColor.x; }
    void SetWireX(float v) { WireFrameColor.x = v; }
    float GetWireY() const { return WireFrameColor.y; }
    void SetWireY(float v) { WireFrameColor.y = v; }
    float GetWireZ() const { return WireFrameColor.z; }
    void SetWireZ(float v) { WireFrameColor.z = v; }

    std::string NodeName, NodeParent;
    TMemASENodeTM* NodeTM = nullptr;
    TMemASEMesh* Mesh = nullptr;
    int32_t MotionBlur = 0, CastShadow = 0, RecVShadow = 0;
    TMemASENodeVisibilityTrack* NodeVisibilityTrack = nullptr;
    TMemASETMAnimation* TMAnimation = nullptr;
    int32_t MaterialRef = 0;
    TD3DVector WireFrameColor;
    TMemASEMeshAnimation* MeshAnimation = nullptr;
};

class TMemASEGroup : public TMemASEObject {
    XAL_CLASS(TMemASEGroup, TMemASEObject)
public:
    TMemASEGroup();
    void ReleaseResources() override;
    // The first helper object; nil when none.
    TMemASEHelperObject* GetHead() const;
    TD3DMatrix GetAnimatedTransform(const TMemASE* model, int t) const;
    // The head's node matrix followed by the group's animated transform.
    TD3DMatrix GetNodeTransform(const TMemASE* model, int t) const;

    std::string name;
    TNewList* HelperObjectList = nullptr;
    TNewList* GeomObjectList = nullptr;
};

class TMemASELightSettings : public TMemASEObject {
    XAL_CLASS(TMemASELightSettings, TMemASEObject)
public:
    static void RegisterQDLTypeInfo(TXalClassRef);
    int32_t TIMEVALUE = 0;
    TD3DVector LIGHT_COLOR;
    float LIGHT_INTENS = 0, LIGHT_ASPECT = 0, LIGHT_TDIST = 0, LIGHT_MAPBIAS = 0, LIGHT_MAPRANGE = 0;
    int32_t LIGHT_MAPSIZE = 0;
    float LIGHT_RAYBIAS = 0;
};

class TMemASELightObject : public TMemASEObject {
    XAL_CLASS(TMemASELightObject, TMemASEObject)
public:
    void ReleaseResources() override;
    std::string NodeName, LightType;
    TMemASENodeTM* NodeTM = nullptr;
    std::string LIGHT_SHADOWS;
    int32_t LIGHT_USELIGHT = 0;
    std::string LIGHT_SPOTSHAPE;
    int32_t LIGHT_USEGLOBAL = 0, LIGHT_ABSMAPBIAS = 0, LIGHT_OVERSHOOT = 0;
    TMemASELightSettings* LightSettings = nullptr;
};

class TMemASECameraSettings : public TMemASEObject {
    XAL_CLASS(TMemASECameraSettings, TMemASEObject)
public:
    int32_t TIMEVALUE = 0;
    float CAMERA_NEAR = 0, CAMERA_FAR = 0, CAMERA_FOV = 0, CAMERA_TDIST = 0;
};

class TMemASECameraObject : public TMemASEObject {
    XAL_CLASS(TMemASECameraObject, TMemASEObject)
public:
    TMemASECameraObject();
    void ReleaseResources() override;
    std::string NodeName, CameraType;
    TNewList* NodeTMList = nullptr;
    TMemASECameraSettings* CameraSettings = nullptr;
    TNewList* TMAnimationList = nullptr;
};

class TMemASEPhysiqueModifier : public TMemASEObject {
    XAL_CLASS(TMemASEPhysiqueModifier, TMemASEObject)
public:
    TMemASEPhysiqueModifier();
    void ReleaseResources() override;
    TNewList* PhysiqueVertices = nullptr;
    std::string TargetNodeName;
};

class TMemASEPhysiqueVertex : public TMemASEObject {
    XAL_CLASS(TMemASEPhysiqueVertex, TMemASEObject)
public:
    TMemASEPhysiqueVertex();
    void ReleaseResources() override;
    TNewList* PhysiqueLinkAndWeightList = nullptr;
};

class TMemASEPhysiqueLinkAndWeight : public TMemASEObject {
    XAL_CLASS(TMemASEPhysiqueLinkAndWeight, TMemASEObject)
public:
    std::string LinkNodeName;
    float Weight = 0;
};

class TMemASEBoneList : public TMemASEObject {
    XAL_CLASS(TMemASEBoneList, TMemASEObject)
public:
    TMemASEBoneList();
    void ReleaseResources() override;
    TNewList* BoneList = nullptr;
};

class TMemASE : public TMemASEObject {
    XAL_CLASS(TMemASE, TMemASEObject)
public:
    TMemASE();
    void ReleaseResources() override;
    // A model read from its cache: every mesh gets the lists nothing was stored for, whether or
    // not the reader tells each nested object.
    void XalLoaded() override;

    // Lookups compare names without regard to case; nil when absent.
    TMemASEGroup* FindGroup(std::string_view name) const;
    TMemASEGeomObject* FindTopGeomObject(std::string_view name) const;
    // The top-level list first, then each group's in group order.
    TMemASEGeomObject* FindGeomObject(std::string_view name) const;

    std::string comment;
    TMemASEScene* scene = nullptr;
    TNewList* MaterialList = nullptr;
    TNewList* groupList = nullptr;
    TNewList* GeomObjectList = nullptr;
    TMemASELightObject* LightObject = nullptr;
    TMemASECameraObject* CameraObject = nullptr;
    TNewList* HelperObjectList = nullptr;
    TNewList* PhysiqueModifierList = nullptr;
    TNewList* BoneListList = nullptr;
};

// The model's classes in registration order (every class but the base and the plain map).
const std::vector<TXalClassRef>& MemASEClassList();
