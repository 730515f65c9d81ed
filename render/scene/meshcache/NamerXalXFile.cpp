/*
 * Turns a mesh name as asked for into the file names and keys that the mesh cache works with. The
 * constructor only keeps what it is given; Parse then looks for the level files, picks a level,
 * splits off the group or object selector and spells the cache file's name. The free functions
 * hold the naming rules that Parse shares with the container dictionary, so changing one affects
 * both. The asset and container keys depend on the name, level and modifier as given, and can be
 * had without Parse.
 */
#include "render/scene/meshcache/NamerXalXFile.h"

#include <algorithm>

#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/object/XalException.h"
#include "foundation/services/FileUtils.h"
#include "foundation/text/NewStringList.h"
#include "platform/FileSystem.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "render/core/textures/TextureGrouper.h"
#include "render/scene/mesh/ScaleXFile.h"
#include "render/scene/meshcache/MeshCacheContext.h"
#include "render/scene/meshcache/XalFileLoaderXFile.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TNamerXalXFile)
XAL_MARK_INTERNAL(TNamerXalXFile)

void TNamerXalXFile::BindProperties(TPropertyBinder<TNamerXalXFile>& b) {
    b.prop("Parsed", &TNamerXalXFile::Parsed);
    b.prop("OriginalLod", &TNamerXalXFile::OriginalLod);
    b.prop("Lod", &TNamerXalXFile::Lod);
    b.prop("LodFileNameList", &TNamerXalXFile::LodFileNameList).owned();
    b.prop("FileName_SansGroup", &TNamerXalXFile::FileName_SansGroup);
    b.prop("FileName_ASEPoint", &TNamerXalXFile::FileName_ASEPoint);
    b.prop("FileName_WithLod", &TNamerXalXFile::FileName_WithLod);
    b.prop("FileName_WithLOD_NoGroup", &TNamerXalXFile::FileName_WithLOD_NoGroup);
    b.prop("GeomObjectName", &TNamerXalXFile::GeomObjectName);
    b.prop("GroupName", &TNamerXalXFile::GroupName);
    b.prop("Kvo2FileName", &TNamerXalXFile::Kvo2FileName);
}

// ---- naming rules ----

std::string MeshNameWithoutLeadingSlash(std::string_view name) {
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) name.remove_prefix(1);
    return std::string(name);
}

size_t MeshSelectorPos(std::string_view name, std::string_view selector) {
    // A selector in first place is part of the name, never a selector.
    const size_t p = name.find(selector, 1);
    return p;
}

std::string MeshNameWithoutSelectors(std::string_view name) {
    std::string s(name);
    if (size_t p = MeshSelectorPos(s, kGroupSelector); p != std::string::npos) s.resize(p);
    if (size_t p = MeshSelectorPos(s, kObjectSelector); p != std::string::npos) s.resize(p);
    return s;
}

// The level goes before the selector, so a group or object name stays at the end.
// "Data\XFiles3\Util\Rien" at level 0 has no selector and gives "Data\XFiles3\Util\RienLOD0".
std::string MeshLevelName(std::string_view name, int level) {
    std::string s(name);
    const std::string lod = "LOD" + std::to_string(level);
    size_t p = MeshSelectorPos(s, kGroupSelector);
    if (p == std::string::npos) p = MeshSelectorPos(s, kObjectSelector);
    if (p == std::string::npos) return s + lod;
    return s.insert(p, lod);
}

std::string MeshFolderOf(std::string_view name) {
    const size_t p = name.find_last_of("\\/");
    return p == std::string_view::npos ? std::string() : std::string(name.substr(0, p));
}

std::string MeshBaseNameOf(std::string_view name) {
    const size_t p = name.find_last_of("\\/");
    return std::string(p == std::string_view::npos ? name : name.substr(p + 1));
}

namespace {

bool DataPackMode() {
    TNewMultiDat* m = TNewMultiDat::GlobalIfAny();
    return m && m->IsDataPackMode();
}

bool DataFileExists(const std::string& name) {
    TDirectoryManager* dm = DirectoryManager();
    return dm && dm->FileExists(name);
}

// A selector becomes part of the cache's file names: it must stay one plain name.
void CheckSelector(const std::string& selector, const std::string& source) {
    if (selector.find_first_of("\\/") != std::string::npos || selector.find("..") != std::string::npos)
        throw EXalError("Nom de maillage invalide [" + source + "] : le selecteur [" + selector +
                        "] contient un chemin");
}

}  // namespace

bool MeshSourceOnlyInPack(const std::string& nameWithoutSelectors, int level) {
    // Tells a mesh whose source was packed without its marker from one that is absent;
    // MeshLevelExists answers false for both in pack mode.
    const std::string base = nameWithoutSelectors + "LOD" + std::to_string(level);
    return DataPackMode() && DataFileExists(base + ".ASE") &&
           !DataFileExists(TXalFileLoaderXFile::Global()->GetExistMarkerName(base + ".ASE"));
}

// In pack mode the marker alone decides. Otherwise either form of the source will do, and the
// question has a side effect: a marker found without a source is deleted from disk.
bool MeshLevelExists(const std::string& nameWithoutSelectors, int level) {
    const std::string base = nameWithoutSelectors + "LOD" + std::to_string(level);
    const std::string marker = TXalFileLoaderXFile::Global()->GetExistMarkerName(base + ".ASE");
    if (DataPackMode()) return DataFileExists(marker);
    if (DataFileExists(base + ".ASE") || DataFileExists(base + ".ASE2QDLBIN")) return true;
    // A marker left behind by a level whose source is gone would make it exist in a pack.
    if (DataFileExists(marker))
        if (TDirectoryManager* dm = DirectoryManager()) {
            const std::string path = platform::ResolvePath(dm->GetRoot() + platform::ToSlashes(marker));
            ClearReadOnly(path);
            platform::DeleteFileAt(path);
            platform::ClearFolderCache();
        }
    return false;
}

// ---- the namer ----

TNamerXalXFile::TNamerXalXFile() {
    // An object made for loading starts without a list, since LodFileNameList is itself a bound,
    // owned property.
    if (!IsCreatingForLoad()) LodFileNameList = XalNew<TNewStringList>();
}

TNamerXalXFile::TNamerXalXFile(std::string_view sourceName, int32_t lod, IIXalXFileModifior* modifior,
                               TScaleXFile* scale)
    : TNamerXalXFile() {
    FileName_ASEPoint = MeshNameWithoutLeadingSlash(sourceName);
    OriginalLod = lod;
    // The modifier and the scale are borrowed: ReleaseResources frees neither, and clones may copy
    // both pointers, so they must outlive all of these namers.
    FModifior = modifior;
    if (modifior) FModifiorName = modifior->GetModifiorName();
    FScale = scale;
}

void TNamerXalXFile::ReleaseResources() {
    XalFreeAndNil(LodFileNameList);
    inherited::ReleaseResources();
}

void TNamerXalXFile::CopyTo(TNamerXalXFile* to, bool withModifior) const {
    to->Parsed = Parsed;
    to->OriginalLod = OriginalLod;
    to->Lod = Lod;
    if (LodFileNameList) to->LodFileNameList->Assign(*LodFileNameList);
    to->FileName_SansGroup = FileName_SansGroup;
    to->FileName_ASEPoint = FileName_ASEPoint;
    to->FileName_WithLod = FileName_WithLod;
    to->FileName_WithLOD_NoGroup = FileName_WithLOD_NoGroup;
    to->GeomObjectName = GeomObjectName;
    to->GroupName = GroupName;
    to->Kvo2FileName = Kvo2FileName;
    to->FScale = FScale;
    // Dropping a modifier leaves names that still contain it, Kvo2FileName among them. The copy is
    // therefore marked unparsed and its asset key left unset, for Parse and GetAssetKey to make
    // again. Where there was no modifier, names and key stay valid and are kept.
    if (withModifior) {
        to->FAssetKey = FAssetKey;
        to->FModifiorName = FModifiorName;
        to->FModifior = FModifior;
    } else if (FModifior) {
        // The names derived from the modifier belong to the modified mesh only.
        to->Parsed = false;
        to->LodFileNameList->Clear();
    } else {
        to->FAssetKey = FAssetKey;
    }
}

TNamerXalXFile* TNamerXalXFile::CloneNamer() const {
    auto* n = XalNew<TNamerXalXFile>();
    CopyTo(n, true);
    return n;
}

TNamerXalXFile* TNamerXalXFile::CloneWithoutModifior() const {
    auto* n = XalNew<TNamerXalXFile>();
    CopyTo(n, false);
    return n;
}

int TNamerXalXFile::GetLodCount() const { return LodFileNameList ? LodFileNameList->GetCount() : 0; }

void TNamerXalXFile::Parse() {
    if (Parsed) return;
    FileName_SansGroup = MeshNameWithoutSelectors(FileName_ASEPoint);
    // A scale given by the caller wins over the table, which is searched by the name without
    // selectors.
    if (!FScale)
        if (TDicoScale* table = DicoScale()) FScale = table->Find(ScaleMeshKey(FileName_SansGroup));
    LodFileNameList->Clear();
    for (int i = 0; MeshLevelExists(FileName_SansGroup, i); ++i) LodFileNameList->Add(MeshLevelName(FileName_ASEPoint, i));
    const int count = LodFileNameList->GetCount();
    int current = 0;
    if (TOptionGraphic_Config* detail = CurrentGraphicDetail()) current = detail->LodASEMin;
    // A requested level of 0 means the configured one, and the result is held to the levels found.
    // Asking for 3 when levels 0 and 1 exist gives min(3, 1) = 1. With no level at all the minimum
    // is at most -1, and Lod ends as -1.
    Lod = std::min(OriginalLod != 0 ? OriginalLod : current, count - 1);
    if (Lod < 0) Lod = count > 0 ? 0 : -1;
    FileName_WithLod.clear();
    FileName_WithLOD_NoGroup.clear();
    GroupName.clear();
    GeomObjectName.clear();
    Kvo2FileName.clear();
    Parsed = true;
    // A mesh without levels counts as parsed, with its derived names empty: a second Parse on this
    // namer does not look again.
    if (Lod < 0) return;
    FileName_WithLod = LodFileNameList->GetString(Lod);
    FileName_WithLOD_NoGroup = FileName_SansGroup + "LOD" + std::to_string(Lod);
    // The group takes all that follows its selector; an object is looked for only when there is no
    // group.
    if (size_t p = MeshSelectorPos(FileName_WithLod, kGroupSelector); p != std::string::npos) {
        GroupName = FileName_WithLod.substr(p + kGroupSelector.size());
    } else if (size_t q = MeshSelectorPos(FileName_WithLod, kObjectSelector); q != std::string::npos) {
        GeomObjectName = FileName_WithLod.substr(q + kObjectSelector.size());
    }
    CheckSelector(GroupName, FileName_ASEPoint);
    CheckSelector(GeomObjectName, FileName_ASEPoint);
    CheckSelector(FModifiorName, FileName_ASEPoint);
    // Modes a and b map texture coordinates differently: each has a cache folder of its own.
    const std::string folder = MeshFolderOf(FileName_WithLOD_NoGroup);
    // For "Data\XFiles3\Util\Rien" at level 0, with choice 1 and mode b, this starts
    // "Data\XFiles3\Util\ZZGen_1b\RienLOD0$". The "$" and the object selector are written even
    // when the names are empty, so a group and an object of the same name get different files.
    Kvo2FileName = (folder.empty() ? std::string() : folder + "\\") + "ZZGen_" +
                   std::to_string(TTextureGrouperManager::Global()->ChoiceNumber) +
                   (TTextureGrouperManager::Global()->ModeB ? "b" : "") + "\\" +
                   MeshBaseNameOf(FileName_WithLOD_NoGroup) +
                   (FModifior ? std::string(kModifierSelector) + FModifiorName : std::string()) + "$" + GroupName +
                   std::string(kObjectSelector) + GeomObjectName + ".Kvo2";
}

const std::string& TNamerXalXFile::GetAssetKey() {
    if (FAssetKey.empty()) {
        // Uses the level asked for, not the one Parse settled on, so requests for levels 2 and 3
        // keep separate keys even if both end on the same file. The key is made once and then
        // kept.
        FAssetKey = MeshLevelName(FileName_ASEPoint, OriginalLod);
        if (FModifior) FAssetKey += ";" + std::string(kModifierSelector) + FModifiorName;
    }
    return FAssetKey;
}

std::string TNamerXalXFile::GetContainerKey() const {
    // GetContainerForLod spells this same key by hand before any namer exists; the two must change
    // together.
    std::string key = FileName_ASEPoint + "lod" + std::to_string(OriginalLod);
    if (FModifior) key += ";" + FModifiorName;
    return key;
}
