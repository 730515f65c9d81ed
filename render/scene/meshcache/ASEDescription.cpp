/*
 * Derives from a parsed ASE model the facts needed without its geometry: its group names, its
 * helper objects with their animation keys, and its frame numbers. BuildASEDescription gathers
 * names and helpers into an object that can be saved, and ASEDescriptionFileName gives the path
 * for it. ASEFrameNumbers asks ASEModelIsAnimated first, because the scene's frame range only
 * counts when something in the model, or in the chosen group, moves.
 */
#include "render/scene/meshcache/ASEDescription.h"

#include <charconv>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "render/scene/ase/MemASE.h"
#include "render/scene/meshcache/NamerXalXFile.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TASEHelper)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalASEDescription)

void TASEHelper::BindProperties(TPropertyBinder<TASEHelper>& b) {
    b.prop("X", &TASEHelper::X);
    b.prop("Y", &TASEHelper::Y);
    b.prop("Z", &TASEHelper::Z);
    b.prop("Orientation_X", &TASEHelper::Orientation_X);
    b.prop("Orientation_Y", &TASEHelper::Orientation_Y);
    b.prop("Orientation_Z", &TASEHelper::Orientation_Z);
    b.prop("AnimationKey", &TASEHelper::AnimationKey);
}

void TXalASEDescription::BindProperties(TPropertyBinder<TXalASEDescription>& b) {
    b.prop("GroupNameList", &TXalASEDescription::GroupNameList).owned();
    b.prop("ASEHelperList", &TXalASEDescription::ASEHelperList).owned().items(TXalItemOwnership::Owns);
}

TXalASEDescription::TXalASEDescription() {
    // A loaded description gets its lists from the loader, so none are made here.
    if (IsCreatingForLoad()) return;
    GroupNameList = XalNew<TNewStringList>();
    ASEHelperList = XalNew<TNewList>();
}

void TXalASEDescription::ReleaseResources() {
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}

// Reads the number after the first semicolon: "a;12" gives 12, and "a;007" gives 7. With no
// semicolon, or with "a;3;4", where the parse stops at the second one, the result is -1, meaning
// no key.
int32_t ASEHelperAnimationKey(std::string_view nodeName) {
    const size_t semi = nodeName.find(';');
    if (semi == std::string_view::npos) return -1;
    const std::string_view digits = nodeName.substr(semi + 1);
    int32_t key = -1;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
    // "3x", "" or an overflow are not numbers: a key of garbage would pick another frame.
    if (ec != std::errc() || end != digits.data() + digits.size() || key < 0) return -1;
    return key;
}

namespace {
// Treats a missing list as empty, which lets the loops below run without their own null tests.
int Count(const TNewList* l) { return l ? l->GetCount() : 0; }

void AddHelpers(const TNewList* helpers, TNewList* out) {
    for (int i = 0; i < Count(helpers); ++i) {
        auto* h = dynamic_cast<TMemASEHelperObject*>(helpers->GetItem(i));
        // The node name must begin with the prefix exactly, upper and lower case included; other
        // helpers are passed over.
        if (!h || h->NodeName.compare(0, kXalHelperPrefix.size(), kXalHelperPrefix) != 0) continue;
        auto* d = XalNew<TASEHelper>();
        d->AnimationKey = ASEHelperAnimationKey(h->NodeName);
        ASEAddOwned(out, d);
    }
}

// The mere presence of a position, rotation or scale sample list counts as movement, without
// looking at its samples. For mesh animation a mesh at time 0 is only the starting pose, so one
// later than 0.001 is needed.
bool ObjectIsAnimated(const TMemASEGeomObject* g) {
    if (!g) return false;
    if (const TMemASETMAnimation* a = g->TMAnimation)
        if (a->ControlPosSampleList || a->ControlRotSampleList || a->ControlScaleSampleList) return true;
    if (const TMemASEMeshAnimation* m = g->MeshAnimation)
        for (int i = 0; i < Count(m->MeshList); ++i)
            if (auto* mesh = dynamic_cast<TMemASEMesh*>(m->MeshList->GetItem(i)); mesh && mesh->TIMEVALUE > 0.001)
                return true;
    return false;
}

bool AnyAnimated(const TNewList* objects) {
    for (int i = 0; i < Count(objects); ++i)
        if (ObjectIsAnimated(dynamic_cast<TMemASEGeomObject*>(objects->GetItem(i)))) return true;
    return false;
}
}  // namespace

// Does not return null: without a model the description has empty lists. Helpers outside groups
// come first, then those of each group in list order.
TXalASEDescription* BuildASEDescription(const TMemASE* model) {
    auto* d = XalNew<TXalASEDescription>();
    if (!model) return d;
    for (int i = 0; i < Count(model->groupList); ++i)
        if (auto* g = dynamic_cast<TMemASEGroup*>(model->groupList->GetItem(i))) d->GroupNameList->Add(g->name);
    AddHelpers(model->HelperObjectList, d->ASEHelperList);
    for (int i = 0; i < Count(model->groupList); ++i)
        if (auto* g = dynamic_cast<TMemASEGroup*>(model->groupList->GetItem(i))) AddHelpers(g->HelperObjectList, d->ASEHelperList);
    return d;
}

std::string ASEDescriptionFileName(std::string_view asePath) {
    const std::string clean = MeshNameWithoutLeadingSlash(asePath);
    const std::string folder = MeshFolderOf(clean);
    std::string file = MeshBaseNameOf(clean);
    // Cuts at the last dot only, so "a.b.ase" becomes "a.b". With folder "A" and base name "B.ase"
    // the result is "A\zzGenInter\B_AseDesc.qdl"; an empty folder drops the leading "A\".
    if (const size_t dot = file.rfind('.'); dot != std::string::npos) file.resize(dot);
    return (folder.empty() ? std::string() : folder + "\\") + "zzGenInter\\" + file + "_AseDesc.qdl";
}

bool ASEModelIsAnimated(const TMemASE* model, std::string_view groupName) {
    if (!model) return false;
    // A given group name limits the test to that group, and an unknown one counts as not animated.
    // An empty name tests the ungrouped objects and then all groups.
    if (!groupName.empty()) {
        const TMemASEGroup* g = model->FindGroup(groupName);
        return g && AnyAnimated(g->GeomObjectList);
    }
    if (AnyAnimated(model->GeomObjectList)) return true;
    for (int i = 0; i < Count(model->groupList); ++i)
        if (auto* g = dynamic_cast<TMemASEGroup*>(model->groupList->GetItem(i)); g && AnyAnimated(g->GeomObjectList))
            return true;
    return false;
}

TASEFrameNumbers ASEFrameNumbers(const TMemASE* model, std::string_view groupName, const std::string& file) {
    TASEFrameNumbers n;
    const TMemASEScene* scene = model ? model->scene : nullptr;
    if (!scene) return n;
    // Set before the animation test, so a still model also reports its timing; only its frame
    // count keeps the default.
    n.TicksPerFrame = scene->TicksPerFrame;
    n.FrameSpeed = scene->FrameSpeed;
    if (!ASEModelIsAnimated(model, groupName)) return n;
    // Both ends are included, so frames 0 to 100 make 101. The 64-bit arithmetic keeps extreme
    // bounds in the file from overflowing.
    const int64_t count = int64_t(scene->LastFrame) - int64_t(scene->FirstFrame) + 1;
    if (count > kMaxASEFrames)
        throw EXalError("Fichier [" + file + "] : " + std::to_string(count) + " images d'animation (au plus " +
                        std::to_string(kMaxASEFrames) + ")");
    // A reversed range still gives one frame: first 5 and last 3 make -1, which becomes 1. The
    // narrowing cannot lose anything, as larger counts were refused above.
    n.FrameCount = count < 1 ? 1 : int32_t(count);
    return n;
}
