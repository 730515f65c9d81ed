#include "qdl/packs/DataTreePacker.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/containers/NewList.h"
#include "foundation/object/XalException.h"
#include "foundation/services/FileUtils.h"
#include "foundation/text/TextCase.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_DataPackerEnabler.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DataFatComponent_GeneratedCache.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/loading/XalFileLoader_Utils.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/packs/DataBigFilePack.h"
#include "qdl/parsing/QDLParser.h"

namespace {
// How the loading driver's box about a text that does not parse begins.
constexpr const char* kParseErrorText = "Erreur de parse sur le fichier";

bool SkippedFolderName(const std::string& folderName) {
    if (TDataFatComponent_GeneratedCache::IsGeneratedFolder(folderName)) return true;
    const std::string name = XalUpperAZ(folderName);
    for (const char* f : {"CVS", "BAK", "BAK2", "BAK3", "BAK4", "BAK5"})
        if (name == f) return true;
    return false;
}

bool Skipped(const std::string& folderPath) {
    const size_t slash = folderPath.find_last_of('/');
    return SkippedFolderName(slash == std::string::npos ? folderPath : folderPath.substr(slash + 1));
}

// A listed name ("/" or "\" between folders) below one of the folders the pack leaves out, or
// one that would leave the root.
bool SkippedName(const std::string& name) {
    size_t start = 0;
    for (size_t slash; (slash = name.find('/', start)) != std::string::npos; start = slash + 1) {
        const std::string step = name.substr(start, slash - start);
        if (step == ".." || SkippedFolderName(step)) return true;
    }
    return name.empty() || name[0] == '/';
}

struct TPackedFile {
    std::string Key, Name, Path;
    int32_t Age = 0;
    // From the folder of generated files: packed as it is, never read as a source.
    bool Generated = false;
};

bool IsDataLanguageText(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && XalSameTextAZ(std::string_view(name).substr(dot + 1), "qdl");
}

// Releases what the loads made. An object that another one holds through an owning property
// (with the items of an owned list) goes with its holder, not on its own.
void ReleaseLoaded(const std::vector<TSuperXalObject*>& loaded) {
    std::vector<TSuperXalObject*> objects;
    std::unordered_set<TSuperXalObject*> seen, held;
    auto add = [&](TSuperXalObject* o) {
        if (o && seen.insert(o).second) objects.push_back(o);
    };
    for (TSuperXalObject* o : loaded) add(o);
    if (TQDLDatabase* db = TQDLDatabase::Global()) {
        TNewList* all = db->ListAllObjects();
        for (int i = 0; i < all->GetCount(); ++i) add(all->GetItem(i));
        XalFree(all);
    }
    for (TSuperXalObject* o : objects)
        for (const TXalPropInfo* p : o->GetClassType()->Properties()) {
            if (p->Kind != TXalPropKind::Object || !p->OwnsObject() || !p->Accessor) continue;
            TSuperXalObject* v = p->Accessor->GetObj(o);
            if (!v) continue;
            held.insert(v);
            if (auto* list = dynamic_cast<TSuperNewList_TSuperXalObject*>(v))
                for (int k = 0; k < list->GetCount(); ++k) held.insert(list->GetItem(k));
        }
    for (TSuperXalObject* o : objects)
        if (!held.count(o)) XalFree(o);
}

// The pack as the loading driver writes into it, with each binary's stamp given the date its
// text has in the pack (the driver stamps it with the date on disk, which the pack may not
// keep), so that the loader finds the pair in step.
class TStampingPack : public TDataBigFilePack {
public:
    using TDataBigFilePack::TDataBigFilePack;
    void AddEntry(const std::string& name, TStream& content) override {
        // A file that raised an error (a class this tool does not know, a bad value) made a
        // binary without what failed: the text stays the only form.
        if (Dialogs && Dialogs->ShownCount() > ShownBefore) {
            std::fprintf(stderr, "%s: not packed, its text had errors\n", name.c_str());
            return;
        }
        auto it = TextAges.find(XalUpperAZ(name));
        if (it == TextAges.end() || content.GetSize() < kGeneratedHeaderSize) {
            TDataBigFilePack::AddEntry(name, content);
            return;
        }
        TMemoryStream copy;
        copy.CopyFrom(content, 0);
        const uint32_t age = uint32_t(it->second);
        for (int i = 0; i < 4; ++i) copy.Memory()[i] = uint8_t(age >> (8 * i));
        copy.SetPosition(0);
        TDataBigFilePack::AddEntry(name, copy);
    }
    // Upper-cased generated name -> packed date of its text.
    std::unordered_map<std::string, int32_t> TextAges;
    // The dialogs of the packing, and how many there were when the current file began.
    const platform::THeadlessDialogs* Dialogs = nullptr;
    uint64_t ShownBefore = 0;
};

// Loads every data-language text of the tree through the loading driver while the pack takes
// the generated files, so each binary is the one a start would write. The driver reads the
// texts from the folders and the binaries from the pack only, so a cache left in the folders
// plays no part. A file may use what earlier files define; all is released at the end. No
// dialog is shown: a file that fails stays text only.
void PackBinaries(TDataBigFile* pack, const std::string& base, const std::vector<TPackedFile>& files) {
    platform::TScopedDialogs quiet;
    if (!FindRegisteredClass("TFileInfo")) RegisterDataLanguageClasses();
    const bool ownParser = !TQDLParser::Global();
    if (ownParser) XalNew<TQDLParser>();
    const bool ownDb = !TQDLDatabase::Global();
    if (ownDb) XalNew<TQDLDatabase>();
    TDirectoryManager* dm = nullptr;
    if (!DirectoryManager() || platform::ToSlashes(DirectoryManager()->GetRoot()) != base)
        dm = TDirectoryManager::CreateOnRoot(base);
    TStampingPack target(pack);
    target.Dialogs = &quiet.Headless;
    for (const TPackedFile& f : files)
        if (!f.Generated && IsDataLanguageText(f.Name))
            target.TextAges[XalUpperAZ(TXalFileLoaderQDL::DefaultKind()->GetGeneratedFileName(f.Name))] = f.Age;
    TQDLDatabase_DataPackerEnabler* packer = TQDLDatabase_DataPackerEnabler::Global();
    packer->BeginPacking(&target, std::string());
    std::vector<TSuperXalObject*> loaded;
    auto end = [&] {
        packer->EndPacking();
        ReleaseLoaded(loaded);
        XalFree(dm);
        if (ownDb) XalFree(TQDLDatabase::Global());
        if (ownParser) XalFree(TQDLParser::Global());
    };
    // A text the parser refuses would reach every start that reads the pack: it stops the
    // packing, every such text named.
    std::string unparsed;
    try {
        for (const TPackedFile& f : files) {
            if (f.Generated || !IsDataLanguageText(f.Name)) continue;
            target.ShownBefore = quiet.Headless.ShownCount();
            try {
                TObjectVector objects = TQDLDatabase_Load::Global()->LoadFileObjectsNow(f.Name);
                loaded.insert(loaded.end(), objects.begin(), objects.end());
            } catch (const EXalError& e) {
                std::fprintf(stderr, "%s: no binary (%s)\n", f.Name.c_str(), e.what());
            }
            // The log keeps the most recent boxes only: those this file raised are its last ones.
            const auto& shown = quiet.Headless.Shown();
            const uint64_t raised = quiet.Headless.ShownCount() - target.ShownBefore;
            for (size_t k = shown.size() - size_t(std::min<uint64_t>(raised, shown.size())); k < shown.size(); ++k)
                if (shown[k].Text.rfind(kParseErrorText, 0) == 0) unparsed += "\n" + shown[k].Text;
        }
    } catch (...) {
        end();
        throw;
    }
    end();
    if (!unparsed.empty()) throw EXalError("a data-language text does not parse, nothing packed:" + unparsed);
}
}  // namespace

int PackDataTree(const std::string& root, const std::string& packFile, const TDataTreePackOptions& options) {
    if (!platform::FolderExists(root)) throw EStreamError("the data tree \"" + root + "\" does not exist");
    std::string base = platform::ToSlashes(root);
    if (base.empty() || base.back() != '/') base += '/';
    // The pack (and the file it is written to first) may lie inside the tree.
    auto canonical = [](const std::string& p) {
        std::error_code ec;
        return std::filesystem::weakly_canonical(std::filesystem::path(p), ec).string();
    };
    // Made whole beside the pack and renamed over it only then: the binaries' packing commits
    // the pack file entry by entry, and a packing that fails leaves the pack there as it was.
    const std::string partFile = packFile + ".part";
    const std::string packPath = canonical(packFile), besidePath = canonical(packFile + ".new"),
                      partPath = canonical(partFile), partBesidePath = canonical(partFile + ".new");

    std::vector<TPackedFile> files;
    auto takeBelow = [&](const std::string& folder, const std::string& path, bool generated) {
        const std::string full = canonical(path);
        if (full == packPath || full == besidePath || full == partPath || full == partBesidePath) return;
        std::string name = path.substr(std::min(path.size(), folder.size()));
        std::replace(name.begin(), name.end(), '/', '\\');
        files.push_back({XalUpperAZ(name), name, path, options.KeepDates ? GetFileDate(path) : 0, generated});
    };
    auto take = [&](const std::string& path) { takeBelow(base, path, false); };
    if (options.Files) {
        for (const std::string& listed : *options.Files) {
            const std::string name = platform::ToSlashes(listed);
            if (SkippedName(name)) continue;
            if (!platform::FileExists(base + name)) {
                std::fprintf(stderr, "%s: listed but not in the tree, not packed\n", listed.c_str());
                continue;
            }
            take(base + name);
        }
    } else {
        platform::WalkFiles(base, "*", true, take, [](const std::string& folder) { return !Skipped(folder); });
    }
    if (!options.GeneratedRoot.empty()) {
        std::string generated = platform::ToSlashes(options.GeneratedRoot);
        if (generated.back() != '/') generated += '/';
        if (!platform::FolderExists(generated))
            throw EStreamError("the folder of generated files \"" + options.GeneratedRoot + "\" does not exist");
        platform::WalkFiles(generated, "*", true, [&](const std::string& path) { takeBelow(generated, path, true); });
    }
    std::sort(files.begin(), files.end(), [](const TPackedFile& a, const TPackedFile& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Name < b.Name;
    });
    // A generated file named like a source of the tree would shadow it unseen.
    for (size_t i = 1; i < files.size(); ++i)
        if (files[i].Key == files[i - 1].Key)
            throw EDataPackError("\"" + files[i].Name + "\" is both in the tree and among its generated files");

    platform::DeleteFileAt(partFile);
    TDataBigFile* pack = TDataBigFile::CreateNew(partFile);
    try {
        for (const TPackedFile& f : files) {
            std::string bytes;
            if (!platform::ReadWholeFile(f.Path, bytes)) throw EStreamError("cannot read \"" + f.Path + "\"");
            TMemoryStream s;
            if (!bytes.empty()) s.WriteBuffer(bytes.data(), bytes.size());
            pack->AddEntry(f.Name, s, f.Age, 0, enumTypeCryptage::etcSimpleCryptage, false);
        }
        if (options.Binaries) PackBinaries(pack, base, files);
        pack->Flush();
    } catch (...) {
        XalFree(pack);
        platform::DeleteFileAt(partFile);
        throw;
    }
    XalFree(pack);
    std::error_code ec;
    std::filesystem::rename(partFile, packFile, ec);
    if (ec) {
        platform::DeleteFileAt(partFile);
        throw EStreamError("cannot write the data pack \"" + packFile + "\": " + ec.message());
    }
    if (options.Inputs)
        for (const TPackedFile& f : files) options.Inputs->push_back(f.Path);
    return int(files.size());
}
