/*
 * Builds and releases an in-memory tree of scene data (materials, objects, groups, meshes,
 * animation tracks) and computes where its nodes stand at a given time. Each class publishes its
 * members under text names, and the ones marked as owned are freed by a walk over that table when
 * the object is released. Transforms run from a node's sampled tracks, made relative to time 0, up
 * through its parents, which are looked up by name in the model. Meshes may place their records in
 * memory blocks of their own, so their release destroys the records first and frees the blocks
 * last.
 */
#include "render/scene/ase/MemASE.h"

#include <cmath>
#include <type_traits>
#include <vector>

#include "foundation/memory/HeapArena.h"
#include "foundation/memory/ObjectMemory.h"
#include "foundation/object/XalTypeInfo.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"

// Puts the item in the list and makes the list its owner. Each call does both, so lists filled
// this way hold and adopt their items in the same order, which is what FreeItemsAdoptedInOrder
// needs for its single pass.
void ASEAddOwned(TNewList* list, TSuperXalObject* item) {
    list->Add(item);
    list->AdoptItem(item);
}

namespace {
// Applying the result is applying `first`, then `second` (row vectors).
TD3DMatrix Then(const TD3DMatrix& first, const TD3DMatrix& second) {
    TD3DMatrix r;
    // The operands go in swapped on purpose: callers read Then(a, b) as "a, then b", and swapping
    // them back would reverse the order of every chain built from it.
    MatrixMultiply(second, first, r);
    return r;
}

// One NaN or infinity among the elements is enough to fail the matrix.
bool IsFinite(const TD3DMatrix& m) {
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v)) return false;
    return true;
}

// A zero scale makes the inverse non-finite, which would poison every vertex: the identity
// keeps the mesh drawable, and the warning names the node.
TD3DMatrix SafeInverse(const TD3DMatrix& m, const std::string& what) {
    TD3DMatrix r;
    // A uniform scale of 0.001 has a determinant of about 1e-9 and is inverted, while 0.00001
    // gives about 1e-15 and falls through to the identity. A NaN determinant fails the comparison
    // too. The sign is dropped, so mirrored matrices are inverted as usual.
    if (std::fabs(MatrixDeterminant3(m)) > 1e-12f) {
        MatrixInverse(m, r);
        // The determinant test alone is not enough: a matrix that passes it can still hold, or
        // overflow to, non-finite values, so the result is checked before it is handed out.
        if (IsFinite(r)) return r;
    }
    SendDebugMessage("ASE : singular matrix of \"" + what + "\", the identity is used");
    return kIdentityMatrix;
}

// Scales the axis to unit length before building the rotation, so (0, 0, 2) turns about (0, 0, 1).
// An axis too short to have a direction gives no rotation at all.
TD3DMatrix RotationAbout(const TD3DVector& axis, float angle) {
    const float len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Written as a negated "greater than" so that a NaN length is caught as well; a plain "len <=
    // 1e-12f" would let it through to the divisions below.
    if (!(len > 1e-12f) || !std::isfinite(len) || !std::isfinite(angle)) return kIdentityMatrix;
    return MatrixRotationAxis(TD3DVector{axis.x / len, axis.y / len, axis.z / len}, angle);
}

// The last sample of `list` whose time is not after t; the first one when every sample comes
// later (the track holds its first value until it starts); nil for an empty list.
template <class S> const S* LastApplying(const TNewList* list, int t) {
    // Nil means only "no samples": a list with samples gives a result for any t, so callers treat
    // nil as "this track does not take part".
    if (!list || list->GetCount() == 0) return nullptr;
    const S* found = nullptr;
    // The whole list is scanned and list order decides, not the largest time. With times 0, 160,
    // 320 and t = 200 the sample at 160 is returned; with 0, 320, 160 and t = 400 it is again the
    // one at 160, because it comes last.
    for (int i = 0; i < list->GetCount(); ++i) {
        const auto* s = static_cast<const S*>(list->GetItem(i));
        if (s->index <= t) found = s;
    }
    return found ? found : static_cast<const S*>(list->GetItem(0));
}

// Objects and groups already on the chain being walked: a repeated one ends the walk.
using TVisited = std::vector<const void*>;
// Nodes are compared by address, so two nodes that share a name are not mistaken for a loop. On
// false the caller returns the identity, so the repeated node adds nothing to the product. The
// name is used only for the message.
bool Enter(TVisited& visited, const void* node, const std::string& name) {
    for (const void* v : visited)
        if (v == node) {
            SendDebugMessage("ASE : the parent chain of \"" + name + "\" loops, it ends there");
            return false;
        }
    visited.push_back(node);
    return true;
}

// Declared ahead because the two walks call each other: a group can hang under an object and an
// object under a group. Both pass on the same visited list, so a loop that crosses between the two
// kinds is found too.
TD3DMatrix GeomAnimated(const TMemASEGeomObject* o, const TMemASE* model, int t, TVisited& visited);

// A group has no track of its own and moves as its first helper object does; that helper also
// names the group's parent. The result is the group's own motion followed by that of its
// ancestors.
TD3DMatrix GroupAnimated(const TMemASEGroup* g, const TMemASE* model, int t, TVisited& visited) {
    // Must come before any parent lookup, since it is what stops the recursion. A group whose head
    // names the group itself as parent is entered once, then ends here with the message.
    if (!Enter(visited, g, g->name)) return kIdentityMatrix;
    const TMemASEHelperObject* head = g->GetHead();
    if (!head) return kIdentityMatrix;
    const TD3DMatrix own = head->GetRelativeTransform(t);
    if (head->NodeParent.empty() || !model) return own;
    // Groups are tried before objects here, the reverse of GeomAnimated, so when a group and an
    // object share the parent's name, a group hangs under the group.
    if (const TMemASEGroup* pg = model->FindGroup(head->NodeParent)) return Then(own, GroupAnimated(pg, model, t, visited));
    // Only top-level objects can be a group's parent. An object that sits inside some group is not
    // found by this lookup, and the group then keeps just its own motion.
    if (const TMemASEGeomObject* po = model->FindTopGeomObject(head->NodeParent))
        return Then(own, GeomAnimated(po, model, t, visited));
    return own;
}

// Combines the object's own motion with that of its parents, child first. Without a parent name or
// a model there is nothing to look up, so the object's own motion is the whole answer.
TD3DMatrix GeomAnimated(const TMemASEGeomObject* o, const TMemASE* model, int t, TVisited& visited) {
    if (!Enter(visited, o, o->NodeName)) return kIdentityMatrix;
    const TD3DMatrix own = o->GetRelativeTransform(t);
    if (o->NodeParent.empty() || !model) return own;
    const TMemASEGeomObject* parent = model->FindGeomObject(o->NodeParent);
    // An object is preferred as parent, wherever it sits. If the name leads back to the object
    // itself, the search goes on to the groups instead of reporting a loop, so an object named
    // like the group it hangs under still follows that group.
    if (parent && parent != o) return Then(own, GeomAnimated(parent, model, t, visited));
    // A parent that names nothing has no transform: the object stays where it is.
    if (const TMemASEGroup* g = model->FindGroup(o->NodeParent)) return Then(own, GroupAnimated(g, model, t, visited));
    return own;
}

// Returns the first item whose text member `field` matches the name, or nil. With duplicate names
// the later ones cannot be reached. Empty slots are skipped, but the cast is unchecked, so the
// list must hold only T.
template <class T> T* FindByName(const TNewList* list, std::string_view name, std::string T::*field) {
    if (!list) return nullptr;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* o = static_cast<T*>(list->GetItem(i));
        if (o && XalSameTextAZ(o->*field, name)) return o;
    }
    return nullptr;
}

TNewList* NewList() { return XalNew<TNewList>(); }
}  // namespace

namespace {
// The items of a mesh list that adopted each of them as it added it (the builder's and the
// loader's way) go in one pass; the general release compares the adopted and the held items
// sorted, which for a mesh of a hundred thousand lines costs more than all the rest of its
// release. A record that differs in any way is handed back to the general release. A plain
// record placed in its mesh's block is only destroyed: nothing watches it, nothing names it, and
// its memory goes with the block.
void FreeItemsAdoptedInOrder(TNewList* list);

// Both of these flags must be set for a record to be merely destroyed, while either flag of
// kWatched is enough to rule that out.
constexpr uint32_t kPlain = TMemASEObject::FLAG_PLACED | TMemASEObject::FLAG_PLAIN_RECORD;
constexpr uint32_t kWatched = TSuperXalObject::FLAG_RELEASE_WATCHED | TSuperXalObject::FLAG_IN_QDL_DATABASE;

// A plain record placed in its mesh's block that nothing watches is only destroyed; else false.
bool DestroyPlainRecord(TSuperXalObject* o) {
    // One masked comparison tests both conditions: the result equals kPlain only if the two plain
    // bits are set and the two watched bits are clear.
    if ((o->GetFlags() & (kPlain | kWatched)) != kPlain) return false;
    // Calling the destructor directly ends the object without returning its memory, which belongs
    // to the mesh's block. Passing such a record to the heap instead would free an address inside
    // that block.
    o->~TSuperXalObject();
    return true;
}

// What an owned property held, released as the property walk would: left alone in a database.
template <class T> void FreeOwned(T*& field) {
    T* v = field;
    // An object that is in a database keeps its place in the field; only one that is really going
    // to be released is detached from it.
    if (!v || v->IsInQDLDatabase()) return;
    // Cleared before the release, so that code running during the release, or a second release of
    // the owner, does not meet a pointer to a dying object.
    field = nullptr;
    // Only classes derived from TMemASEObject carry the placement flags. For others, such as the
    // lists, this test is not compiled in and the general release is used.
    if constexpr (std::is_base_of_v<TMemASEObject, T>) {
        if (DestroyPlainRecord(v)) return;
    }
    XalFree(v);
}

// A face or a face's normals placed in its mesh's block that nothing watches, released as
// XalFree releases it (its class's release, its owned properties, its destructor; the memory
// stays with the block) without looking its properties up by name: a mesh holds one of each
// per face, and the walk over the class's properties cost more than the rest of their release.
// False for any other record, which the general release takes.
bool ReleasePlacedRecord(TSuperXalObject* o) {
    // Unlike DestroyPlainRecord this does not ask for the plain flag: faces and face normals own
    // further objects, and those are released below before the record itself goes.
    if ((o->GetFlags() & (TMemASEObject::FLAG_PLACED | kWatched)) != TMemASEObject::FLAG_PLACED) return false;
    // The class must match exactly, so a derived class goes to the general release. The owned
    // members are spelled out by hand in these two branches; an owned property added to either
    // class needs a line here too, since the property table is not consulted.
    if (o->GetClassType() == TMemASEMeshNormal::StaticClass()) {
        auto* n = static_cast<TMemASEMeshNormal*>(o);
        // The list's items go first, while the list still exists to hand them over. If the list
        // refuses the quick way, it still owns its items when FreeOwned releases it.
        FreeItemsAdoptedInOrder(n->NormalList);
        FreeOwned(n->FaceNormal);
        FreeOwned(n->NormalList);
        delete n;
        return true;
    }
    if (o->GetClassType() == TMemASEMeshFace::StaticClass()) {
        auto* f = static_cast<TMemASEMeshFace*>(o);
        FreeOwned(f->MESH_SMOOTHINGIntegerList);
        delete f;
        return true;
    }
    return false;
}

void FreeItemsAdoptedInOrder(TNewList* list) {
    if (!list || !list->HasOwnedItems()) return;
    // From here until the items are released or handed back, this vector alone records who must
    // free them, so no path may leave without doing one or the other.
    std::vector<TSuperXalObject*> owned = list->TakeOwnedItems();
    bool inOrder = owned.size() == size_t(list->GetCount());
    // Compares the adopted items with the held ones position by position. Held A, B, C with
    // adopted A, B, C passes; adopted A, C, B, or only A and B, does not, and neither does an item
    // held twice but adopted once.
    for (size_t i = 0; inOrder && i < owned.size(); ++i) inOrder = owned[i] == list->GetItem(int(i));
    if (!inOrder) {
        // Adopting them again in the same order restores the ownership record as it was, and the
        // list's contents have not been touched yet, so the general release finds the list
        // unchanged.
        for (TSuperXalObject* o : owned) list->AdoptItem(o);
        return;
    }
    // Emptied first, as the general release does: an item's release may look at the list.
    list->Clear();
    // Cheapest way first: plain records are only destroyed, placed faces and normals get their
    // special release, and whatever both refuse takes the general path.
    for (TSuperXalObject* o : owned)
        if (!DestroyPlainRecord(o) && !ReleasePlacedRecord(o)) XalFree(o);
}
}  // namespace

// ---- classes and their properties ----
XAL_IMPLEMENT_CLASS(TMemASEObject)
XAL_IMPLEMENT_CLASS(TMemASEFaceMapVert)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEMaterial1)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEMaterial2)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEMapGeneric)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEMaterialMap)
XAL_MARK_INTERNAL(TMemASEMaterialMap)
XAL_IMPLEMENT_CLASS(TMemASEMaterialMapDiffuse)
XAL_IMPLEMENT_CLASS(TMemASEMaterialMapOpacity)
XAL_IMPLEMENT_CLASS(TMemASEMaterialMapShine)
XAL_IMPLEMENT_CLASS(TMemASEMaterialMapBump)
XAL_IMPLEMENT_CLASS(TMemASEMaterialMapShineStrength)
XAL_IMPLEMENT_CLASS(TMemASEMaterialMapFilterColor)
XAL_IMPLEMENT_CLASS(TMemASEMaterialMapSpecular)
XAL_IMPLEMENT_CLASS(TMemASEMaterialMapRefract)
XAL_IMPLEMENT_CLASS(TMemASEMaterialMapReflect)
XAL_IMPLEMENT_CLASS(TMemASEMaterialMapSELFILLUM)
XAL_IMPLEMENT_CLASS(TMemASEMaterialMapAmbient)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEScene)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEMaterialXTypeAfter)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEMaterial)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASENodeTM)
XAL_IMPLEMENT_CLASS(TMemASEMeshVertex)
XAL_IMPLEMENT_CLASS(TMemASEMeshTFace)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEMeshFace)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEMeshCFace)
XAL_IMPLEMENT_CLASS(TMemASEMeshVertCol)
XAL_IMPLEMENT_CLASS(TMemASEMeshVertexNormal)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEMeshNormal)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEMesh)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEHelperObject)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEGroup)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEControlPosSample)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEControlRotSample)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEControlScaleSample)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEControlBezierPosKey)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASETMAnimation)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEMeshAnimation)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEControlFloatBezierKey)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEControlFloatKey)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASENodeVisibilityTrack)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEGeomObject)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASELightSettings)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASELightObject)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASECameraSettings)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASECameraObject)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEPhysiqueModifier)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEPhysiqueVertex)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEPhysiqueLinkAndWeight)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASEBoneList)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TMemASE)

#define OWNED_LIST(b, C, F) b.prop(#F, &C::F).owned().items(TXalItemOwnership::Owns)
#define OWNED(b, C, F) b.prop(#F, &C::F).owned()
#define RELEASE_OWNED(C)                            \
    void C::ReleaseResources() {                    \
        XalReleaseOwnedProperties(this, StaticClass()); \
        inherited::ReleaseResources();              \
    }

void TMemASEFaceMapVert::RegisterQDLTypeInfo(TXalClassRef) {
    // Composite values such as integer triples and vectors are registered through this builder,
    // whereas numbers, flags and text are published in BindProperties. A new member has to go in
    // the table that fits its type.
    TXalTypeInfoBuilder<TMemASEFaceMapVert>().field("TripleInteger", TXalExtraKind::TripleInt, &TMemASEFaceMapVert::TripleInteger);
}

// The quoted text is the name under which a member is published. It is separate from the C++ name,
// so renaming the member alone leaves the published name as it was.
void TMemASEMaterial1::BindProperties(TPropertyBinder<TMemASEMaterial1>& b) {
    b.prop("Name", &TMemASEMaterial1::Name);
    b.prop("Classe", &TMemASEMaterial1::Classe);
    b.prop("Shine", &TMemASEMaterial1::Shine);
    b.prop("ShineStrength", &TMemASEMaterial1::ShineStrength);
    b.prop("Transparency", &TMemASEMaterial1::Transparency);
    b.prop("WireSize", &TMemASEMaterial1::WireSize);
}
void TMemASEMaterial1::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASEMaterial1>()
        .field("Ambient", TXalExtraKind::Vector, &TMemASEMaterial1::Ambient)
        .field("Diffuse", TXalExtraKind::Vector, &TMemASEMaterial1::Diffuse)
        .field("Specular", TXalExtraKind::Vector, &TMemASEMaterial1::Specular);
}

void TMemASEMaterial2::BindProperties(TPropertyBinder<TMemASEMaterial2>& b) {
    b.prop("Shading", &TMemASEMaterial2::Shading);
    b.prop("XPFalloff", &TMemASEMaterial2::XPFalloff);
    b.prop("SelFillum", &TMemASEMaterial2::SelFillum);
    b.prop("TwoSided", &TMemASEMaterial2::TwoSided);
    b.prop("FallOff", &TMemASEMaterial2::FallOff);
    b.prop("FaceMap", &TMemASEMaterial2::FaceMap);
    b.prop("XPtype", &TMemASEMaterial2::XPtype);
}

void TMemASEMapGeneric::BindProperties(TPropertyBinder<TMemASEMapGeneric>& b) {
    b.prop("Name", &TMemASEMapGeneric::Name);
    b.prop("Classe", &TMemASEMapGeneric::Classe);
    b.prop("SubNo", &TMemASEMapGeneric::SubNo);
    b.prop("Amount", &TMemASEMapGeneric::Amount);
}

void TMemASEMaterialMap::BindProperties(TPropertyBinder<TMemASEMaterialMap>& b) {
    using C = TMemASEMaterialMap;
    b.prop("Name", &C::Name);
    b.prop("Classe", &C::Classe);
    b.prop("SubNo", &C::SubNo);
    b.prop("Amount", &C::Amount);
    b.prop("Bitmap", &C::Bitmap);
    b.prop("MapType", &C::MapType);
    b.prop("UVW_U_Offset", &C::UVW_U_Offset);
    b.prop("UVW_V_Offset", &C::UVW_V_Offset);
    b.prop("UVW_U_Tiling", &C::UVW_U_Tiling);
    b.prop("UVW_V_Tiling", &C::UVW_V_Tiling);
    b.prop("UVW_Angle", &C::UVW_Angle);
    b.prop("UVW_Blur", &C::UVW_Blur);
    b.prop("UVW_Blur_Offset", &C::UVW_Blur_Offset);
    b.prop("UVW_Noise_Amt", &C::UVW_Noise_Amt);
    b.prop("UVW_Noise_Size", &C::UVW_Noise_Size);
    b.prop("UVW_Noise_Level", &C::UVW_Noise_Level);
    b.prop("UVW_Noise_Phase", &C::UVW_Noise_Phase);
    b.prop("BitmapFilter", &C::BitmapFilter);
    // Marks both the list and its items as owned, so the release walk takes care of the two
    // together. The macro publishes the member under its own C++ name, so renaming the member here
    // also renames the property.
    OWNED_LIST(b, C, MapGenericList);
}
// A new map starts with an empty list rather than nil, so generic maps can be added at once.
TMemASEMaterialMap::TMemASEMaterialMap() { MapGenericList = NewList(); }
// Expands to a ReleaseResources that frees the owned properties first and calls the inherited
// release afterwards, while the object is still whole.
RELEASE_OWNED(TMemASEMaterialMap)
void TMemASEMaterialMap::Assign(TMemASEMaterialMap* s) {
    // Assigning a map to itself must stop here: further down the own list is freed and then taken
    // from the source, which would be the list just freed.
    if (!s || s == this) return;
    Name = s->Name;
    Classe = s->Classe;
    SubNo = s->SubNo;
    Amount = s->Amount;
    Bitmap = s->Bitmap;
    MapType = s->MapType;
    UVW_U_Offset = s->UVW_U_Offset;
    UVW_V_Offset = s->UVW_V_Offset;
    UVW_U_Tiling = s->UVW_U_Tiling;
    UVW_V_Tiling = s->UVW_V_Tiling;
    UVW_Angle = s->UVW_Angle;
    UVW_Blur = s->UVW_Blur;
    UVW_Blur_Offset = s->UVW_Blur_Offset;
    UVW_Noise_Amt = s->UVW_Noise_Amt;
    UVW_Noise_Size = s->UVW_Noise_Size;
    UVW_Noise_Level = s->UVW_Noise_Level;
    UVW_Noise_Phase = s->UVW_Noise_Phase;
    BitmapFilter = s->BitmapFilter;
    // The generic maps change hands: the source keeps an empty list, so each has one owner.
    XalFree(MapGenericList);
    MapGenericList = s->MapGenericList;
    s->MapGenericList = NewList();
}

void TMemASEScene::BindProperties(TPropertyBinder<TMemASEScene>& b) {
    b.prop("FileName", &TMemASEScene::FileName);
    b.prop("FirstFrame", &TMemASEScene::FirstFrame);
    b.prop("LastFrame", &TMemASEScene::LastFrame);
    b.prop("FrameSpeed", &TMemASEScene::FrameSpeed);
    b.prop("TicksPerFrame", &TMemASEScene::TicksPerFrame);
    // A single owned object, not a list. The constructors shown create none, so a scene may well
    // have no environment map.
    OWNED(b, TMemASEScene, envMap);
}
void TMemASEScene::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASEScene>()
        .field("BackGroundStatic", TXalExtraKind::Vector, &TMemASEScene::BackGroundStatic)
        .field("AmbientStatic", TXalExtraKind::Vector, &TMemASEScene::AmbientStatic);
}
RELEASE_OWNED(TMemASEScene)

void TMemASEMaterialXTypeAfter::BindProperties(TPropertyBinder<TMemASEMaterialXTypeAfter>& b) {
    OWNED_LIST(b, TMemASEMaterialXTypeAfter, MapList);
}
TMemASEMaterialXTypeAfter::TMemASEMaterialXTypeAfter() { MapList = NewList(); }
RELEASE_OWNED(TMemASEMaterialXTypeAfter)

void TMemASEMaterial::BindProperties(TPropertyBinder<TMemASEMaterial>& b) {
    OWNED(b, TMemASEMaterial, Material1);
    OWNED(b, TMemASEMaterial, Material2);
    OWNED_LIST(b, TMemASEMaterial, SubMaterialList);
    OWNED(b, TMemASEMaterial, XTypeAfter);
}
TMemASEMaterial::TMemASEMaterial() {
    SubMaterialList = NewList();
    // While an object is being created for loading, this member is left alone, since it is a
    // published property that the load can fill. Code that reads it must therefore allow for nil,
    // as FindMap does.
    if (!IsCreatingForLoad()) XTypeAfter = XalNew<TMemASEMaterialXTypeAfter>();
}
RELEASE_OWNED(TMemASEMaterial)
TMemASEMaterialMap* TMemASEMaterial::FindMap(TXalClassRef kind) const {
    // Finds the first map of exactly the given class; a class derived from `kind` does not count.
    // Nil means the material has no such map. `kind` has to be one of the map classes, because the
    // cast below is unchecked.
    if (!XTypeAfter || !XTypeAfter->MapList) return nullptr;
    for (int i = 0; i < XTypeAfter->MapList->GetCount(); ++i) {
        TSuperXalObject* m = XTypeAfter->MapList->GetItem(i);
        if (m && m->GetClassType() == kind) return static_cast<TMemASEMaterialMap*>(m);
    }
    return nullptr;
}

void TMemASENodeTM::BindProperties(TPropertyBinder<TMemASENodeTM>& b) {
    b.prop("NODE_NAME", &TMemASENodeTM::NODE_NAME);
    b.prop("TM_ROTANGLE", &TMemASENodeTM::TM_ROTANGLE);
    b.prop("TM_SCALEAXISANG", &TMemASENodeTM::TM_SCALEAXISANG);
}
void TMemASENodeTM::RegisterQDLTypeInfo(TXalClassRef) {
    using C = TMemASENodeTM;
    TXalTypeInfoBuilder<C>()
        .field("INHERIT_POS", TXalExtraKind::TripleInt, &C::INHERIT_POS)
        .field("INHERIT_ROT", TXalExtraKind::TripleInt, &C::INHERIT_ROT)
        .field("INHERIT_SCL", TXalExtraKind::TripleInt, &C::INHERIT_SCL)
        .field("TM_ROW0", TXalExtraKind::Vector, &C::TM_ROW0)
        .field("TM_ROW1", TXalExtraKind::Vector, &C::TM_ROW1)
        .field("TM_ROW2", TXalExtraKind::Vector, &C::TM_ROW2)
        .field("TM_ROW3", TXalExtraKind::Vector, &C::TM_ROW3)
        .field("TM_POS", TXalExtraKind::Vector, &C::TM_POS)
        .field("TM_ROTAXIS", TXalExtraKind::Vector, &C::TM_ROTAXIS)
        .field("TM_SCALE", TXalExtraKind::Vector, &C::TM_SCALE)
        .field("TM_SCALEAXIS", TXalExtraKind::Vector, &C::TM_SCALEAXIS);
}
// Only the four rows go into the matrix; the separate position, rotation and scale members are not
// consulted. The last column keeps the identity's 0, 0, 0, 1. With row vectors the fourth row is
// the translation, so a TM_ROW3 of (10, 0, 5) moves the origin to that point.
TD3DMatrix TMemASENodeTM::GetMatrix() const {
    TD3DMatrix m = kIdentityMatrix;
    const TD3DVector* rows[4] = {&TM_ROW0, &TM_ROW1, &TM_ROW2, &TM_ROW3};
    for (int r = 0; r < 4; ++r) {
        m.m[r][0] = rows[r]->x;
        m.m[r][1] = rows[r]->y;
        m.m[r][2] = rows[r]->z;
    }
    return m;
}
// For a singular node this is the identity, not a true inverse, so callers cannot count on
// GetMatrix followed by GetInverse cancelling out. The node's name goes into the warning.
TD3DMatrix TMemASENodeTM::GetInverse() const { return SafeInverse(GetMatrix(), NODE_NAME); }

void TMemASEMeshVertex::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASEMeshVertex>().field("vector", TXalExtraKind::Vector, &TMemASEMeshVertex::vector);
}
void TMemASEMeshTFace::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASEMeshTFace>().field("TripleInteger", TXalExtraKind::TripleInt, &TMemASEMeshTFace::TripleInteger);
}

void TMemASEMeshFace::BindProperties(TPropertyBinder<TMemASEMeshFace>& b) {
    using C = TMemASEMeshFace;
    b.prop("a", &C::a);
    b.prop("b", &C::b);
    b.prop("c", &C::c);
    b.prop("ab", &C::ab);
    b.prop("bc", &C::bc);
    b.prop("ca", &C::ca);
    // Each face owns its list of integers, created in the constructor. ReleasePlacedRecord frees
    // this member by name, so the two have to stay in step.
    OWNED(b, C, MESH_SMOOTHINGIntegerList);
    b.prop("MESH_MTLID", &C::MESH_MTLID);
}
TMemASEMeshFace::TMemASEMeshFace() { MESH_SMOOTHINGIntegerList = XalNew<TIntegerList>(); }
RELEASE_OWNED(TMemASEMeshFace)

void TMemASEMeshCFace::BindProperties(TPropertyBinder<TMemASEMeshCFace>& b) {
    b.prop("a", &TMemASEMeshCFace::a);
    b.prop("b", &TMemASEMeshCFace::b);
    b.prop("c", &TMemASEMeshCFace::c);
    b.prop("d", &TMemASEMeshCFace::d);
}
void TMemASEMeshVertCol::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASEMeshVertCol>().field("V", TXalExtraKind::Vector, &TMemASEMeshVertCol::V);
}
void TMemASEMeshVertexNormal::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASEMeshVertexNormal>().field("vector", TXalExtraKind::Vector, &TMemASEMeshVertexNormal::vector);
}

void TMemASEMeshNormal::BindProperties(TPropertyBinder<TMemASEMeshNormal>& b) {
    OWNED(b, TMemASEMeshNormal, FaceNormal);
    OWNED_LIST(b, TMemASEMeshNormal, NormalList);
}
TMemASEMeshNormal::TMemASEMeshNormal() { NormalList = NewList(); }
void TMemASEMeshNormal::ReleaseResources() {
    // Empties the list the quick way when it can, which leaves the property walk on the next line
    // only the list itself and FaceNormal. If the items were handed back, the walk releases them
    // with the list.
    FreeItemsAdoptedInOrder(NormalList);
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

// Six of the mesh's eight lists are published. CVertexList and CFaceList are not, so the property
// walk does not reach them and ReleaseResources has to free them itself.
void TMemASEMesh::BindProperties(TPropertyBinder<TMemASEMesh>& b) {
    using C = TMemASEMesh;
    b.prop("TIMEVALUE", &C::TIMEVALUE);
    OWNED_LIST(b, C, VertexList);
    OWNED_LIST(b, C, FaceList);
    OWNED_LIST(b, C, FaceMapList);
    OWNED_LIST(b, C, TVertexList);
    OWNED_LIST(b, C, TFaceList);
    OWNED_LIST(b, C, NormalsList);
}
TMemASEMesh::TMemASEMesh() {
    // A mesh made by code has all its lists from the start. One made for loading gets them in
    // XalLoaded, so that lists created here are not in the way of the ones being read.
    if (!IsCreatingForLoad()) CreateMissingLists();
}
// Creates only the lists that are still nil and leaves existing ones alone, so it can be called
// repeatedly, and it is: from the constructor, after a load, and once more by the model that holds
// the mesh. The addresses of the members are looped over because the members themselves are set.
void TMemASEMesh::CreateMissingLists() {
    for (TNewList** l : {&VertexList, &FaceList, &FaceMapList, &TVertexList, &TFaceList, &NormalsList, &CVertexList, &CFaceList})
        if (!*l) *l = NewList();
}
void TMemASEMesh::XalLoaded() {
    inherited::XalLoaded();
    CreateMissingLists();
}
// The order matters. Records may lie in the mesh's blocks, so the items, the published lists and
// the colour lists are all released while that memory is still there, and the blocks go only after
// them. Freeing the blocks earlier would run destructors on freed memory.
void TMemASEMesh::ReleaseResources() {
    for (TNewList* l : {VertexList, FaceList, FaceMapList, TVertexList, TFaceList, NormalsList, CVertexList, CFaceList})
        FreeItemsAdoptedInOrder(l);
    XalReleaseOwnedProperties(this, StaticClass());
    // The colour lists are kept outside the published table.
    for (TNewList** l : {&CVertexList, &CFaceList}) {
        // The items go before the list, because the list is what knows which items it owns.
        // Setting the member to nil afterwards keeps a later release from touching it.
        XalFreeOwnedItems(*l);
        XalFreeAndNil(*l);
    }
    FreeRecordBlocks();
    inherited::ReleaseResources();
}

// Covers a mesh that is destroyed without going through ReleaseResources. After a normal release
// the block list is already empty and this does nothing.
TMemASEMesh::~TMemASEMesh() { FreeRecordBlocks(); }

// Hands out memory in which the caller can place records; the mesh stays its owner and frees it,
// so the caller must not. Nil is a normal answer, for a size of zero or when the system allocation
// mode is on, and the caller then has to allocate its records another way.
void* TMemASEMesh::RecordBlock(size_t bytes) {
    if (bytes == 0 || XalSystemAllocMode()) return nullptr;
    void* p = XalHeapAlloc(bytes);
    // The size is kept beside the address because XalHeapFree asks for both.
    FRecordBlocks.push_back({p, bytes});
    return p;
}

void TMemASEMesh::FreeRecordBlocks() {
    for (const TRecordBlock& b : FRecordBlocks) XalHeapFree(b.Memory, b.Bytes);
    // Forgetting the blocks makes a second call harmless, which is needed because both
    // ReleaseResources and the destructor call this.
    FRecordBlocks.clear();
}

void TMemASEControlPosSample::BindProperties(TPropertyBinder<TMemASEControlPosSample>& b) {
    // This is the sample's time, in the same unit as the t passed to Evaluate; LastApplying
    // compares the two directly.
    b.prop("index", &TMemASEControlPosSample::index);
}
void TMemASEControlPosSample::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASEControlPosSample>().field("Vector", TXalExtraKind::Vector, &TMemASEControlPosSample::Vector);
}
void TMemASEControlRotSample::BindProperties(TPropertyBinder<TMemASEControlRotSample>& b) {
    b.prop("index", &TMemASEControlRotSample::index);
    // The rotation angle that goes with the axis in `Vector`. Absolute negates it before use.
    b.prop("s", &TMemASEControlRotSample::s);
}
void TMemASEControlRotSample::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASEControlRotSample>().field("Vector", TXalExtraKind::Vector, &TMemASEControlRotSample::Vector);
}
void TMemASEControlScaleSample::BindProperties(TPropertyBinder<TMemASEControlScaleSample>& b) {
    b.prop("index", &TMemASEControlScaleSample::index);
    b.prop("s", &TMemASEControlScaleSample::s);
}
void TMemASEControlScaleSample::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASEControlScaleSample>()
        .field("Vector1", TXalExtraKind::Vector, &TMemASEControlScaleSample::Vector1)
        .field("Vector2", TXalExtraKind::Vector, &TMemASEControlScaleSample::Vector2);
}
void TMemASEControlBezierPosKey::BindProperties(TPropertyBinder<TMemASEControlBezierPosKey>& b) {
    b.prop("index", &TMemASEControlBezierPosKey::index);
    b.prop("i", &TMemASEControlBezierPosKey::i);
}
void TMemASEControlBezierPosKey::RegisterQDLTypeInfo(TXalClassRef) {
    using C = TMemASEControlBezierPosKey;
    TXalTypeInfoBuilder<C>()
        .field("Vector1", TXalExtraKind::Vector, &C::Vector1)
        .field("Vector2", TXalExtraKind::Vector, &C::Vector2)
        .field("Vector3", TXalExtraKind::Vector, &C::Vector3);
}

void TMemASETMAnimation::BindProperties(TPropertyBinder<TMemASETMAnimation>& b) {
    using C = TMemASETMAnimation;
    b.prop("NodeName", &C::NodeName);
    OWNED_LIST(b, C, ControlPosSampleList);
    OWNED_LIST(b, C, ControlRotSampleList);
    OWNED_LIST(b, C, ControlScaleSampleList);
    OWNED_LIST(b, C, ControlBezierPosKeyList);
}
// The four tracks start as empty lists, and an empty track leaves the transform alone. Absolute
// reads the scale, rotation and position lists; the Bezier position keys are held but do not enter
// its result.
TMemASETMAnimation::TMemASETMAnimation() {
    ControlPosSampleList = NewList();
    ControlRotSampleList = NewList();
    ControlScaleSampleList = NewList();
    ControlBezierPosKeyList = NewList();
}
RELEASE_OWNED(TMemASETMAnimation)

TD3DMatrix TMemASETMAnimation::Absolute(const TMemASENodeTM* node, int t) const {
    // Without a node the matrix and its inverse are both the identity, so the samples then act
    // directly in the space of the points.
    const TD3DMatrix n = node ? node->GetMatrix() : kIdentityMatrix;
    const TD3DMatrix nInv = node ? node->GetInverse() : kIdentityMatrix;
    TD3DMatrix m = kIdentityMatrix;
    if (const auto* k = LastApplying<TMemASEControlScaleSample>(ControlScaleSampleList, t))
        m = Then(m, Then(Then(nInv, MatrixScalingVec(k->Vector1)), n));
    if (ControlRotSampleList && ControlRotSampleList->GetCount() > 0) {
        TD3DMatrix r = kIdentityMatrix;
        for (int i = 0; i < ControlRotSampleList->GetCount(); ++i) {
            const auto* s = static_cast<const TMemASEControlRotSample*>(ControlRotSampleList->GetItem(i));
            // Rotation samples are steps that add up, unlike scale and position, where one sample
            // gives the value. Two samples about the same axis with angles 0.5 at time 0 and 0.25
            // at time 160 give -0.5 at t = 100 and -0.75 at t = 200. Because the steps are
            // multiplied in list order, that order is part of the data.
            if (s->index <= t) r = Then(r, RotationAbout(s->Vector, -s->s));
        }
        const TD3DMatrix sN = node ? node->GetScaling() : kIdentityMatrix;
        const TD3DMatrix tN = node ? node->GetTranslation() : kIdentityMatrix;
        // The inverse strips the node's whole matrix, after which its scaling, the accumulated
        // rotation and its translation are put back in that order. The node's own rotation is not
        // put back: the samples take its place.
        m = Then(m, Then(Then(Then(nInv, sN), r), tN));
    }
    // The position is applied last, so neither rotation nor scale affects it. It comes on top of
    // any translation already in m; a constant offset like that drops out when Evaluate relates
    // the result to time 0.
    if (const auto* p = LastApplying<TMemASEControlPosSample>(ControlPosSampleList, t)) m = Then(m, MatrixTranslationVec(p->Vector));
    return m;
}

TD3DMatrix TMemASETMAnimation::Evaluate(const TMemASENodeTM* node, int t) const {
    // Applies the state at t and then undoes the state at time 0, which leaves the motion since
    // the start. With only position samples of (5, 0, 0) at 0 and (8, 0, 0) at 160, t = 200 gives
    // a move of 3 along x. At t = 0 the two cancel, up to rounding, unless the state is singular.
    return Then(Absolute(node, t), SafeInverse(Absolute(node, 0), NodeName));
}

void TMemASEMeshAnimation::BindProperties(TPropertyBinder<TMemASEMeshAnimation>& b) {
    // The list holds meshes, and TMemASE::XalLoaded goes through them to complete their lists just
    // as it does for an object's main mesh.
    OWNED_LIST(b, TMemASEMeshAnimation, MeshList);
}
TMemASEMeshAnimation::TMemASEMeshAnimation() { MeshList = NewList(); }
RELEASE_OWNED(TMemASEMeshAnimation)

void TMemASEControlFloatBezierKey::BindProperties(TPropertyBinder<TMemASEControlFloatBezierKey>& b) {
    b.prop("index", &TMemASEControlFloatBezierKey::index);
    b.prop("i", &TMemASEControlFloatBezierKey::i);
}
void TMemASEControlFloatBezierKey::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASEControlFloatBezierKey>().field("Vector1", TXalExtraKind::Vector, &TMemASEControlFloatBezierKey::Vector1);
}
void TMemASEControlFloatKey::BindProperties(TPropertyBinder<TMemASEControlFloatKey>& b) {
    b.prop("index", &TMemASEControlFloatKey::index);
    b.prop("s", &TMemASEControlFloatKey::s);
}

void TMemASENodeVisibilityTrack::BindProperties(TPropertyBinder<TMemASENodeVisibilityTrack>& b) {
    OWNED_LIST(b, TMemASENodeVisibilityTrack, ControlFloatBezierList);
    OWNED_LIST(b, TMemASENodeVisibilityTrack, ControlFloatSampleList);
}
// Both kinds of key have a list of their own, and both exist from the start, even though a track
// may use only one of them.
TMemASENodeVisibilityTrack::TMemASENodeVisibilityTrack() {
    ControlFloatBezierList = NewList();
    ControlFloatSampleList = NewList();
}
RELEASE_OWNED(TMemASENodeVisibilityTrack)

void TMemASEHelperObject::BindProperties(TPropertyBinder<TMemASEHelperObject>& b) {
    using C = TMemASEHelperObject;
    b.prop("NodeName", &C::NodeName);
    b.prop("NodeParent", &C::NodeParent);
    b.prop("HelperClass", &C::HelperClass);
    OWNED(b, C, NodeTM);
    OWNED(b, C, TMAnimation);
}
void TMemASEHelperObject::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASEHelperObject>()
        .field("BoundingBox_Min", TXalExtraKind::Vector, &TMemASEHelperObject::BoundingBox_Min)
        .field("BoundingBox_Max", TXalExtraKind::Vector, &TMemASEHelperObject::BoundingBox_Max);
}
RELEASE_OWNED(TMemASEHelperObject)
TD3DMatrix TMemASEHelperObject::GetRelativeTransform(int t) const {
    // An object without animation has not moved, hence the identity. Its placement is not part of
    // this result; GetNodeTransform adds that. NodeTM may be nil, which Evaluate accepts.
    return TMAnimation ? TMAnimation->Evaluate(NodeTM, t) : kIdentityMatrix;
}

void TMemASEGeomObject::BindProperties(TPropertyBinder<TMemASEGeomObject>& b) {
    using C = TMemASEGeomObject;
    b.prop("NodeName", &C::NodeName);
    b.prop("NodeParent", &C::NodeParent);
    OWNED(b, C, NodeTM);
    OWNED(b, C, Mesh);
    b.prop("MotionBlur", &C::MotionBlur);
    b.prop("CastShadow", &C::CastShadow);
    b.prop("RecVShadow", &C::RecVShadow);
    OWNED(b, C, NodeVisibilityTrack);
    OWNED(b, C, TMAnimation);
    b.prop("MaterialRef", &C::MaterialRef);
    // The three parts of the wire colour are published through getters and setters as separate
    // numbers, while RegisterQDLTypeInfo registers the same member once more as a whole vector.
    b.prop("WireFrameColor_X", &C::GetWireX, &C::SetWireX);
    b.prop("WireFrameColor_Y", &C::GetWireY, &C::SetWireY);
    b.prop("WireFrameColor_Z", &C::GetWireZ, &C::SetWireZ);
    OWNED(b, C, MeshAnimation);
}
void TMemASEGeomObject::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASEGeomObject>().field("WireFrameColor", TXalExtraKind::Vector, &TMemASEGeomObject::WireFrameColor);
}
RELEASE_OWNED(TMemASEGeomObject)
TD3DMatrix TMemASEGeomObject::GetRelativeTransform(int t) const {
    return TMAnimation ? TMAnimation->Evaluate(NodeTM, t) : kIdentityMatrix;
}
TD3DMatrix TMemASEGeomObject::GetAnimatedTransform(const TMemASE* model, int t) const {
    // The list of visited nodes lives for one walk only. Sharing it between calls would make a
    // node met in an earlier call look like a loop.
    TVisited visited;
    return GeomAnimated(this, model, t, visited);
}
TD3DMatrix TMemASEGeomObject::GetNodeTransform(const TMemASE* model, int t) const {
    // Places the object by its node matrix first and then applies the motion of the object and its
    // parents. With t = 0 the motion is normally the identity and the node matrix alone remains.
    return Then(NodeTM ? NodeTM->GetMatrix() : kIdentityMatrix, GetAnimatedTransform(model, t));
}

void TMemASEGroup::BindProperties(TPropertyBinder<TMemASEGroup>& b) {
    b.prop("name", &TMemASEGroup::name);
    OWNED_LIST(b, TMemASEGroup, HelperObjectList);
    OWNED_LIST(b, TMemASEGroup, GeomObjectList);
}
TMemASEGroup::TMemASEGroup() {
    HelperObjectList = NewList();
    GeomObjectList = NewList();
}
RELEASE_OWNED(TMemASEGroup)
TMemASEHelperObject* TMemASEGroup::GetHead() const {
    // The first helper stands for the whole group: its node, its animation and its parent name are
    // taken as the group's. A group without helpers has no head, and its transforms come out as
    // the identity.
    if (!HelperObjectList || HelperObjectList->GetCount() == 0) return nullptr;
    return static_cast<TMemASEHelperObject*>(HelperObjectList->GetItem(0));
}
TD3DMatrix TMemASEGroup::GetAnimatedTransform(const TMemASE* model, int t) const {
    TVisited visited;
    return GroupAnimated(this, model, t, visited);
}
TD3DMatrix TMemASEGroup::GetNodeTransform(const TMemASE* model, int t) const {
    const TMemASEHelperObject* head = GetHead();
    // The group's counterpart of the object's method, with the head's node matrix as the
    // placement. A missing head or a head without a node counts as the identity.
    return Then(head && head->NodeTM ? head->NodeTM->GetMatrix() : kIdentityMatrix, GetAnimatedTransform(model, t));
}

void TMemASELightSettings::BindProperties(TPropertyBinder<TMemASELightSettings>& b) {
    using C = TMemASELightSettings;
    b.prop("TIMEVALUE", &C::TIMEVALUE);
    b.prop("LIGHT_INTENS", &C::LIGHT_INTENS);
    b.prop("LIGHT_ASPECT", &C::LIGHT_ASPECT);
    b.prop("LIGHT_TDIST", &C::LIGHT_TDIST);
    b.prop("LIGHT_MAPBIAS", &C::LIGHT_MAPBIAS);
    b.prop("LIGHT_MAPRANGE", &C::LIGHT_MAPRANGE);
    b.prop("LIGHT_MAPSIZE", &C::LIGHT_MAPSIZE);
    b.prop("LIGHT_RAYBIAS", &C::LIGHT_RAYBIAS);
}
void TMemASELightSettings::RegisterQDLTypeInfo(TXalClassRef) {
    TXalTypeInfoBuilder<TMemASELightSettings>().field("LIGHT_COLOR", TXalExtraKind::Vector, &TMemASELightSettings::LIGHT_COLOR);
}

void TMemASELightObject::BindProperties(TPropertyBinder<TMemASELightObject>& b) {
    using C = TMemASELightObject;
    b.prop("NodeName", &C::NodeName);
    b.prop("LightType", &C::LightType);
    // Node and settings are single owned objects that the light frees with itself. No constructor
    // here creates them, so either can be absent.
    OWNED(b, C, NodeTM);
    b.prop("LIGHT_SHADOWS", &C::LIGHT_SHADOWS);
    b.prop("LIGHT_USELIGHT", &C::LIGHT_USELIGHT);
    b.prop("LIGHT_SPOTSHAPE", &C::LIGHT_SPOTSHAPE);
    b.prop("LIGHT_USEGLOBAL", &C::LIGHT_USEGLOBAL);
    b.prop("LIGHT_ABSMAPBIAS", &C::LIGHT_ABSMAPBIAS);
    b.prop("LIGHT_OVERSHOOT", &C::LIGHT_OVERSHOOT);
    OWNED(b, C, LightSettings);
}
RELEASE_OWNED(TMemASELightObject)

void TMemASECameraSettings::BindProperties(TPropertyBinder<TMemASECameraSettings>& b) {
    using C = TMemASECameraSettings;
    b.prop("TIMEVALUE", &C::TIMEVALUE);
    b.prop("CAMERA_NEAR", &C::CAMERA_NEAR);
    b.prop("CAMERA_FAR", &C::CAMERA_FAR);
    b.prop("CAMERA_FOV", &C::CAMERA_FOV);
    b.prop("CAMERA_TDIST", &C::CAMERA_TDIST);
}

void TMemASECameraObject::BindProperties(TPropertyBinder<TMemASECameraObject>& b) {
    using C = TMemASECameraObject;
    b.prop("NodeName", &C::NodeName);
    b.prop("CameraType", &C::CameraType);
    // A camera keeps lists of nodes and animations, where the objects and helpers above have one
    // of each.
    OWNED_LIST(b, C, NodeTMList);
    OWNED(b, C, CameraSettings);
    OWNED_LIST(b, C, TMAnimationList);
}
TMemASECameraObject::TMemASECameraObject() {
    NodeTMList = NewList();
    TMAnimationList = NewList();
}
RELEASE_OWNED(TMemASECameraObject)

void TMemASEPhysiqueModifier::BindProperties(TPropertyBinder<TMemASEPhysiqueModifier>& b) {
    // Ownership nests here: the modifier owns its vertices, each vertex owns its list of links
    // with weights, and releasing the modifier releases them all. Nodes are referred to by name
    // only, so no node is owned from this side.
    OWNED_LIST(b, TMemASEPhysiqueModifier, PhysiqueVertices);
    b.prop("TargetNodeName", &TMemASEPhysiqueModifier::TargetNodeName);
}
TMemASEPhysiqueModifier::TMemASEPhysiqueModifier() { PhysiqueVertices = NewList(); }
RELEASE_OWNED(TMemASEPhysiqueModifier)

void TMemASEPhysiqueVertex::BindProperties(TPropertyBinder<TMemASEPhysiqueVertex>& b) {
    OWNED_LIST(b, TMemASEPhysiqueVertex, PhysiqueLinkAndWeightList);
}
TMemASEPhysiqueVertex::TMemASEPhysiqueVertex() { PhysiqueLinkAndWeightList = NewList(); }
RELEASE_OWNED(TMemASEPhysiqueVertex)

void TMemASEPhysiqueLinkAndWeight::BindProperties(TPropertyBinder<TMemASEPhysiqueLinkAndWeight>& b) {
    b.prop("LinkNodeName", &TMemASEPhysiqueLinkAndWeight::LinkNodeName);
    b.prop("Weight", &TMemASEPhysiqueLinkAndWeight::Weight);
}

void TMemASEBoneList::BindProperties(TPropertyBinder<TMemASEBoneList>& b) { OWNED_LIST(b, TMemASEBoneList, BoneList); }
TMemASEBoneList::TMemASEBoneList() { BoneList = NewList(); }
RELEASE_OWNED(TMemASEBoneList)

void TMemASE::BindProperties(TPropertyBinder<TMemASE>& b) {
    b.prop("comment", &TMemASE::comment);
    // The model is the root of ownership: the parts published here go when it is released. Parent
    // links between objects are names, not pointers, so they play no part in the release.
    OWNED(b, TMemASE, scene);
    OWNED_LIST(b, TMemASE, MaterialList);
    OWNED_LIST(b, TMemASE, groupList);
    OWNED_LIST(b, TMemASE, GeomObjectList);
    OWNED(b, TMemASE, LightObject);
    OWNED(b, TMemASE, CameraObject);
    OWNED_LIST(b, TMemASE, HelperObjectList);
    OWNED_LIST(b, TMemASE, PhysiqueModifierList);
    OWNED_LIST(b, TMemASE, BoneListList);
}
// Only the lists are created. The scene, the light and the camera are left for whoever fills the
// model, so a model may lack them.
TMemASE::TMemASE() {
    MaterialList = NewList();
    GeomObjectList = NewList();
    groupList = NewList();
    HelperObjectList = NewList();
    PhysiqueModifierList = NewList();
    BoneListList = NewList();
}
RELEASE_OWNED(TMemASE)

void TMemASE::XalLoaded() {
    // The inherited step runs first, so the object's own load is finished before its meshes are
    // visited.
    inherited::XalLoaded();
    // Gives the meshes of one object list, animation meshes included, the lists that the load did
    // not bring, among them the unpublished colour lists. Repeating this for a mesh that is
    // already complete changes nothing.
    auto meshes = [](TNewList* objects) {
        for (int i = 0; objects && i < objects->GetCount(); ++i) {
            // The checked cast also skips empty slots and items of another class, so neither stops
            // the loop.
            auto* o = dynamic_cast<TMemASEGeomObject*>(objects->GetItem(i));
            if (!o) continue;
            if (o->Mesh) o->Mesh->CreateMissingLists();
            for (int k = 0; o->MeshAnimation && o->MeshAnimation->MeshList && k < o->MeshAnimation->MeshList->GetCount(); ++k)
                if (auto* m = dynamic_cast<TMemASEMesh*>(o->MeshAnimation->MeshList->GetItem(k))) m->CreateMissingLists();
        }
    };
    meshes(GeomObjectList);
    // Objects inside groups are kept in their group's list and not reached by the call above, so
    // each group's list is visited as well.
    for (int g = 0; groupList && g < groupList->GetCount(); ++g)
        if (auto* group = dynamic_cast<TMemASEGroup*>(groupList->GetItem(g))) meshes(group->GeomObjectList);
}

TMemASEGroup* TMemASE::FindGroup(std::string_view name) const { return FindByName(groupList, name, &TMemASEGroup::name); }
// Looks only at objects that are not inside a group, which is the set GroupAnimated accepts as a
// group's parent.
TMemASEGeomObject* TMemASE::FindTopGeomObject(std::string_view name) const {
    return FindByName(GeomObjectList, name, &TMemASEGeomObject::NodeName);
}
TMemASEGeomObject* TMemASE::FindGeomObject(std::string_view name) const {
    // Top-level objects win over grouped ones of the same name, and among the groups the first in
    // list order wins. Names that occur twice therefore always resolve to the same object.
    if (TMemASEGeomObject* o = FindTopGeomObject(name)) return o;
    if (!groupList) return nullptr;
    for (int i = 0; i < groupList->GetCount(); ++i)
        if (TMemASEGeomObject* o = FindByName(static_cast<TMemASEGroup*>(groupList->GetItem(i))->GeomObjectList, name,
                                              &TMemASEGeomObject::NodeName))
            return o;
    return nullptr;
}

const std::vector<TXalClassRef>& MemASEClassList() {
    // Built on the first call and kept from then on, so the class objects are not asked for during
    // static initialisation, and the returned reference stays valid for later callers.
    // TMemASEObject and TMemASEMaterialMap are implemented above but not listed, being the general
    // classes behind the concrete ones. A new concrete class needs an entry here as well as its
    // XAL_IMPLEMENT line.
    static const std::vector<TXalClassRef> list = {
        TMemASEFaceMapVert::StaticClass(),
        TMemASEMaterial1::StaticClass(),
        TMemASEMaterial2::StaticClass(),
        TMemASEMapGeneric::StaticClass(),
        TMemASEMaterialMapDiffuse::StaticClass(),
        TMemASEMaterialMapOpacity::StaticClass(),
        TMemASEMaterialMapShine::StaticClass(),
        TMemASEMaterialMapBump::StaticClass(),
        TMemASEMaterialMapShineStrength::StaticClass(),
        TMemASEMaterialMapFilterColor::StaticClass(),
        TMemASEMaterialMapSpecular::StaticClass(),
        TMemASEMaterialMapRefract::StaticClass(),
        TMemASEMaterialMapReflect::StaticClass(),
        TMemASEMaterialMapSELFILLUM::StaticClass(),
        TMemASEMaterialMapAmbient::StaticClass(),
        TMemASEScene::StaticClass(),
        TMemASEMaterialXTypeAfter::StaticClass(),
        TMemASEMaterial::StaticClass(),
        TMemASENodeTM::StaticClass(),
        TMemASEMeshVertex::StaticClass(),
        TMemASEMeshTFace::StaticClass(),
        TMemASEMeshFace::StaticClass(),
        TMemASEMeshCFace::StaticClass(),
        TMemASEMeshVertCol::StaticClass(),
        TMemASEMeshVertexNormal::StaticClass(),
        TMemASEMeshNormal::StaticClass(),
        TMemASEMesh::StaticClass(),
        TMemASEHelperObject::StaticClass(),
        TMemASEGroup::StaticClass(),
        TMemASEControlPosSample::StaticClass(),
        TMemASEControlRotSample::StaticClass(),
        TMemASEControlScaleSample::StaticClass(),
        TMemASEControlBezierPosKey::StaticClass(),
        TMemASETMAnimation::StaticClass(),
        TMemASEMeshAnimation::StaticClass(),
        TMemASEControlFloatBezierKey::StaticClass(),
        TMemASEControlFloatKey::StaticClass(),
        TMemASENodeVisibilityTrack::StaticClass(),
        TMemASEGeomObject::StaticClass(),
        TMemASELightSettings::StaticClass(),
        TMemASELightObject::StaticClass(),
        TMemASECameraSettings::StaticClass(),
        TMemASECameraObject::StaticClass(),
        TMemASEPhysiqueModifier::StaticClass(),
        TMemASEPhysiqueVertex::StaticClass(),
        TMemASEPhysiqueLinkAndWeight::StaticClass(),
        TMemASEBoneList::StaticClass(),
        TMemASE::StaticClass(),
    };
    return list;
}
