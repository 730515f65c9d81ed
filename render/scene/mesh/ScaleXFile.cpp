/*
 * Gives mesh files the scale and distances of the first pattern that matches their path, and
 * answers lookups by mesh key. BuildScaleTable drives it: when the stored table is missing or its
 * patterns changed, Regenerate loads the patterns, matches them against the listed meshes and
 * saves the entries with a record of the pattern file. The entries are then loaded from that
 * table, or built in memory where the tree is read-only. The dictionary lives in the render scene
 * context. Find reads only the map that XalLoaded builds, so XalLoaded must follow a change of
 * ScaleList.
 */
#include "render/scene/mesh/ScaleXFile.h"

#include <cmath>
#include <memory>
#include <regex>
#include <unordered_set>

#include "foundation/object/XalException.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"
#include "render/scene/ase/MemASE.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/FileUtils.h"
#include "foundation/text/NewStringList.h"
#include "platform/FileSystem.h"
#include "qdl/db/DependencyFile.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "render/scene/RenderSceneContext.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TScaleXFileRegEx)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TScaleXFile)
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDicoScale)

void TScaleXFileRegEx::BindProperties(TPropertyBinder<TScaleXFileRegEx>& b) {
    b.prop("FichierRegEx", &TScaleXFileRegEx::FichierRegEx);
    b.prop("Scale", &TScaleXFileRegEx::Scale);
    b.prop("DistanceLOD", &TScaleXFileRegEx::DistanceLOD);
    b.prop("DistanceMaxVisible", &TScaleXFileRegEx::DistanceMaxVisible);
}
void TScaleXFile::BindProperties(TPropertyBinder<TScaleXFile>& b) {
    b.prop("Fichier", &TScaleXFile::Fichier);
    b.prop("Scale", &TScaleXFile::Scale);
    b.prop("DistanceLOD", &TScaleXFile::DistanceLOD);
    b.prop("DistanceMaxVisible", &TScaleXFile::DistanceMaxVisible);
}
void TDicoScale::BindProperties(TPropertyBinder<TDicoScale>& b) {
    // The ownership marks let ReleaseResources free the list and its entries through the property
    // table.
    b.prop("ScaleList", &TDicoScale::ScaleList).owned().items(TXalItemOwnership::Owns);
}

// Defaults only for entries made by code: a loaded entry has exactly what its file says.
TScaleXFileRegEx::TScaleXFileRegEx() {
    if (IsCreatingForLoad()) return;
    Scale = 1.0f;
    DistanceLOD = kDefaultDistanceLOD;
}
TScaleXFile::TScaleXFile() {
    if (IsCreatingForLoad()) return;
    Scale = 1.0f;
    DistanceLOD = kDefaultDistanceLOD;
}

// A pattern loaded without a Scale keeps the field's 0 and is refused here; one without a
// DistanceLOD gets 12000. Generated entries copy these checked values.
void TScaleXFileRegEx::XalLoaded() {
    inherited::XalLoaded();
    if (DistanceLOD == 0) DistanceLOD = kDefaultDistanceLOD;
    // A negative or non-finite scale turns every mesh of the pattern inside out or into
    // nothing, as a zero one does.
    if (!(std::isfinite(Scale) && Scale > 0)) {
        const std::string text = DataErrorText(GetQDLName(this), ClassName(),
                                               "Le scale=" + std::to_string(Scale) + " dans  TScaleXFileRegEx [" +
                                                   FichierRegEx + "].");
        SendDebugMessage(text);
        throw EQuitGame(text, 0, true);
    }
}

TDicoScale::TDicoScale() {
    // On load the list comes from the file, and XalLoaded makes an empty one if the file had none.
    if (!IsCreatingForLoad()) ScaleList = XalNew<TNewList>();
}
void TDicoScale::ReleaseResources() {
    // The map holds bare pointers to entries that ScaleList owns, so it is emptied before they are
    // freed.
    FByKey.clear();
    XalReleaseOwnedProperties(this, StaticClass());
    inherited::ReleaseResources();
}
void TDicoScale::XalLoaded() {
    inherited::XalLoaded();
    if (!ScaleList) ScaleList = XalNew<TNewList>();
    // Starting from an empty map lets BuildScaleTable call this again after each refill. If two
    // entries have the same key, emplace keeps the first.
    FByKey.clear();
    FByKey.reserve(size_t(ScaleList->GetCount()));
    for (int i = 0; i < ScaleList->GetCount(); ++i)
        if (auto* e = dynamic_cast<TScaleXFile*>(ScaleList->GetItem(i))) FByKey.emplace(XalUpperAZ(e->Fichier), e);
}
TScaleXFile* TDicoScale::Find(std::string_view key) const {
    // The key must already have the form ScaleMeshKey gives; a raw path with its extension is not
    // reduced here.
    const auto it = FByKey.find(XalUpperAZ(key));
    return it == FByKey.end() ? nullptr : it->second;
}

// For example "\Data\Ship\HullLOD1$red.ASE" loses its leading backslash, its extension, then
// "$red", then "LOD1", and gives "Data\Ship\Hull". The "$" cut comes before the LOD test, which
// looks only at the last four characters: "HullLOD12" stays whole.
std::string ScaleMeshKey(std::string_view path) {
    std::string p(path);
    if (!p.empty() && p[0] == '\\') p.erase(0, 1);
    // The search restarts after each erase, so a run of three backslashes also shrinks to one.
    for (size_t i; (i = p.find("\\\\")) != std::string::npos;) p.erase(i, 1);
    const size_t slash = p.rfind('\\');
    const std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash);
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    if (const size_t dollar = name.find('$'); dollar != std::string::npos) name.erase(dollar);
    if (name.size() >= 4 && XalSameTextAZ(std::string_view(name).substr(name.size() - 4, 3), "LOD")) name.erase(name.size() - 4);
    return folder.empty() ? name : folder + "\\" + name;
}

std::vector<std::string> ScaleFilesMatching(const std::string& regex, const std::vector<std::string>& files) {
    const std::regex re(regex, std::regex::ECMAScript | std::regex::icase);
    std::vector<std::string> out;
    for (const std::string& f : files) {
        if (XalUpperAZ(f).find("\\CVS\\") != std::string::npos) continue;
        // The whole path has to match, not a part of it: "Hull\.ASE" misses "Data\Ship\Hull.ASE",
        // while ".*Hull\.ASE" finds it.
        if (std::regex_match(f, re)) out.push_back(f);
    }
    return out;
}

std::string ScaleNoMatchWarning(const std::string& pattern) {
    return "L'entrée [" + pattern + "] dans ScaleXFileRegExp.qdl est suspecte : aucun fichier \r\ncorrespondant.";
}

// A null pattern list gives an empty table, not an error.
TNewList* BuildScaleEntries(const TNewList* patterns, const std::vector<std::string>& files) {
    auto* list = XalNew<TNewList>();
    std::unordered_set<std::string> seen;
    seen.reserve(127);
    for (int i = 0; patterns && i < patterns->GetCount(); ++i) {
        const auto* p = dynamic_cast<const TScaleXFileRegEx*>(patterns->GetItem(i));
        if (!p) continue;
        std::vector<std::string> matched;
        try {
            // Two passes are needed because a whole-path match on ".ASE" leaves out names ending
            // in ".ASE2qdlbin".
            matched = ScaleFilesMatching(p->FichierRegEx + "\\.ASE", files);
            const std::vector<std::string> generated = ScaleFilesMatching(p->FichierRegEx + "\\.ASE2qdlbin", files);
            matched.insert(matched.end(), generated.begin(), generated.end());
        } catch (const std::regex_error& e) {
            SendDebugMessage("ScaleXFileRegEx : [" + p->FichierRegEx + "] n'est pas un motif (" + e.what() + ")");
            continue;
        }
        if (matched.empty()) {
            SendDebugMessage(ScaleNoMatchWarning(p->FichierRegEx));
            continue;
        }
        for (const std::string& f : matched) {
            const std::string key = ScaleMeshKey(f);
            // The key drops extension and LOD suffix, so HullLOD1.ASE, HullLOD2.ASE and
            // Hull.ASE2qdlbin in one folder share a single entry. This test also makes the
            // earliest pattern win.
            if (!seen.insert(XalUpperAZ(key)).second) continue;
            auto* e = XalNew<TScaleXFile>();
            e->Fichier = key;
            e->Scale = p->Scale;
            e->DistanceLOD = p->DistanceLOD;
            e->DistanceMaxVisible = p->DistanceMaxVisible;
            ASEAddOwned(list, e);
        }
    }
    return list;
}

namespace {

std::string DiskPath(const std::string& dataName) {
    return platform::ResolvePath(DirectoryManager()->GetRoot() + platform::ToSlashes(dataName));
}

// True when the record names the pattern file with the age it has now.
bool PatternsUnchanged(const TScaleTableFiles& files) {
    // The size test must precede the use of record[0]. A record that cannot be read counts as
    // changed and leads to a rebuild.
    std::vector<TDependencyFile*> record;
    bool same = ReadDependencyList(DiskPath(files.Record), record) && record.size() == 1 &&
                XalSameTextAZ(record[0]->FullFileName, files.Patterns) && record[0]->IsUpToDate("ScaleXFile : ");
    for (TDependencyFile* f : record) XalFree(f);
    return same;
}

std::vector<std::string> MeshFiles() {
    // Calls the directory manager without a null test; BuildScaleTable has returned by then if
    // there is none.
    std::vector<std::string> names;
    for (const char* mask : {"Data\\*.ASE", "Data\\*.ASE2qdlbin"}) {
        TNewStringList* list = DirectoryManager()->ListFiles(mask, true);
        for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->GetString(i));
        XalFree(list);
    }
    return names;
}

struct TXalFreeing {
    // Makes unique_ptr release library objects with XalFree in place of delete.
    void operator()(TSuperXalObject* o) const { XalFree(o); }
};
template <class T> using TXalOwned = std::unique_ptr<T, TXalFreeing>;

TNewList* BuildEntriesFromPatterns(const TScaleTableFiles& files) {
    // Lists release the entries they adopted, on every path.
    TXalOwned<TNewList> patterns(XalNew<TNewList>());
    for (TSuperXalObject* o : TQDLDatabase_Load::Global()->LoadFileObjectsNow(files.Patterns)) {
        // The loaded objects are ours: patterns pass to the list, and objects of another class are
        // freed at once.
        if (dynamic_cast<TScaleXFileRegEx*>(o)) ASEAddOwned(patterns.get(), o);
        else XalFree(o);
    }
    return BuildScaleEntries(patterns.get(), MeshFiles());
}

void Regenerate(const TScaleTableFiles& files) {
    TXalOwned<TNewList> entries(BuildEntriesFromPatterns(files));
    ForceFolderOf(DiskPath(files.Table));
    // Stays empty when a global saver exists, so only a saver made here is freed on return.
    TXalOwned<TQDLDatabase_Save> own;
    TQDLDatabase_Save* saver = TQDLDatabase_Save::Global();
    if (!saver) {
        own.reset(XalNew<TQDLDatabase_Save>());
        saver = own.get();
    }
    // The record is written only after a successful save. Written earlier, it would mark an old
    // table as made from the current patterns.
    if (!saver->SaveObjects(DiskPath(files.Table), entries.get())) return;
    TXalOwned<TDependencyFile> pattern(XalNew<TDependencyFile>(files.Patterns));
    platform::WriteWholeFile(DiskPath(files.Record), DependencyListText({pattern.get()}));
    // Folder contents cached before these writes may lack the new table and record.
    platform::ClearFolderCache();
}

}  // namespace

TDicoScale* BuildScaleTable(const TScaleTableFiles& files, bool* regenerated) {
    TRenderSceneContext& rs = RenderScene();
    if (regenerated) *regenerated = false;
    if (!rs.DicoScale) rs.DicoScale = XalNew<TDicoScale>();
    TDicoScale* dico = rs.DicoScale;
    TDirectoryManager* dm = DirectoryManager();
    // Without a directory manager the table is returned as it stands, empty on a first call.
    if (!dm) return dico;

    const bool noWriting = CFFlags() && CFFlags()->FNoWritingOnDisk;
    TSuperDataFatComponent* source = nullptr;
    // Patterns that come from a data pack are not rebuilt from; the table found with them is used.
    const bool packed = TNewMultiDat::Global()->FindSourceOf(files.Patterns, source) && source && source->IsDataPack();
    const std::string binary = TXalFileLoaderQDL::DefaultKind()->GetGeneratedFileName(files.Table);
    // Built only when missing, the table would keep the scales of a pattern file edited since.
    if (!noWriting && !packed && !dm->IsTreeReadOnly() && dm->FileExists(files.Patterns) &&
        (!dm->FileExists(binary) || !dm->FileExists(files.Table) || !PatternsUnchanged(files))) {
        Regenerate(files);
        if (regenerated) *regenerated = true;
    }

    // A second call reuses the same dictionary, so the old entries go first. Until XalLoaded runs
    // below, the key map still points to them and Find must not be called.
    XalFreeOwnedItems(dico->ScaleList);
    dico->ScaleList->Clear();
    if (!noWriting && !packed && dm->IsTreeReadOnly() && dm->FileExists(files.Patterns)) {
        // A tree that cannot be written keeps no table: it is built in memory at each start.
        TXalOwned<TNewList> entries(BuildEntriesFromPatterns(files));
        for (int i = 0; i < entries->GetCount(); ++i) ASEAddOwned(dico->ScaleList, entries->GetItem(i));
        // ScaleList now owns the entries; emptying this list first keeps its guard from freeing
        // them too.
        entries->Clear();
        if (regenerated) *regenerated = true;
    } else if (dm->FileExists(files.Table)) {
        for (TSuperXalObject* o : TQDLDatabase_Load::Global()->LoadFileObjectsNow(files.Table)) {
            if (dynamic_cast<TScaleXFile*>(o)) ASEAddOwned(dico->ScaleList, o);
            else XalFree(o);
        }
    }
    // Called by hand because the list was filled here, not by the loader. It also runs when no
    // table exists, leaving an empty map.
    dico->XalLoaded();
    return dico;
}

TDicoScale* DicoScale() { return RenderScene().DicoScale; }

// Leaves the context's pointer null, so a later BuildScaleTable creates a new dictionary.
void ReleaseScaleTable() { XalFreeAndNil(RenderScene().DicoScale); }
