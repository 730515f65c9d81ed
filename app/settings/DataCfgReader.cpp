/*
 * Keeps the user's settings as texts in a pack file and turns them into objects and back. Load
 * takes the user's text, or the default when that is missing or does not load, builds its objects
 * through the database and stores the default it used; Write goes from objects to text to pack.
 * The pack is read and written under a file lock, and damage found there leaves a message that is
 * shown after the lock is gone. The statistics reader reuses all this with another pack name.
 */
#include "app/settings/DataCfgReader.h"

#include <cstdio>
#include <vector>

#include "app/settings/GraphicSettingsStore.h"
#include "foundation/containers/NewList.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/TextCase.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/UserStore.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/LoaderFiles.h"
#include "qdl/packs/DataBigFile.h"

XAL_IMPLEMENT_CLASS(TDataCfgReader)
XAL_IMPLEMENT_CLASS(TDataGameStatReader)

namespace {

// Set by RegisterVarGlobal and cleared when that same object is released. The two classes have
// separate slots, so making the statistics reader does not replace the settings reader.
TDataCfgReader* gDataCfgReader = nullptr;
TDataGameStatReader* gDataGameStatReader = nullptr;

// Keeps the closing slash: "a/b.dat" gives "a/", and a bare "b.dat" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

void Report(const std::string& text) { SendDebugMessage("Settings pack : " + text); }

// The length is passed to the string, so a zero byte in an entry does not cut the text short. The
// stream is this function's to free once copied.
std::string EntryText(TDataBigFile* pack, const std::string& entry) {
    TXalMemoryStream* s = pack->ReadEntry(entry);
    std::string text(reinterpret_cast<const char*>(s->Memory()), size_t(s->GetSize()));
    XalFree(s);
    return text;
}

// Frees the pack on leaving the block, exceptions included. An error thrown while reading
// therefore finds the pack already freed when the handler calls SetAside, which renames the file.
struct TPackHolder {
    TDataBigFile* Pack = nullptr;
    ~TPackHolder() { XalFree(Pack); }
};

// Loads a settings text with the namespace handling: pushed on a cleared context, cleared
// again after. The top-level objects go to `out` (the caller's); false when the text does not
// load, and then nothing the text made is kept.
bool LoadText(const std::string& text, const std::string& ns, std::vector<TSuperXalObject*>& out, std::string& message) {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) {
        message = "no database";
        return false;
    }
    auto* instance = XalNew<TQDLLoadInstance>(std::string("Settings"));
    if (!ns.empty()) {
        db->ClearNamespaceContext();
        db->PushNamespace(ns);
    }
    bool ok = false;
    try {
        ok = LoadQDLText(text, instance, &message);
        if (ok) {
            // The named objects go behind those already in the list, which decides what
            // LoadFirstObject returns. Their own list is then emptied, so that they are not held
            // in both.
            instance->TopLevelObjects.insert(instance->TopLevelObjects.end(), instance->NamedTopLevelObjects.begin(),
                                             instance->NamedTopLevelObjects.end());
            instance->NamedTopLevelObjects.clear();
            instance->ResolveReferences();
            instance->SendLoadNotifications();
            out = instance->TopLevelObjects;
            // A text that loads but holds no top-level object counts as a failure, so that Load
            // falls back to the default instead of returning an empty list.
            if (out.empty()) {
                message = "no object";
                ReleaseLoadedText(instance);
                ok = false;
            }
        } else {
            ReleaseLoadedText(instance);
        }
    } catch (const std::exception& e) {
        message = e.what();
        ReleaseLoadedText(instance);
        ok = false;
    }
    // Reached on success and on a caught failure alike; a namespace left pushed would still be
    // there for the next load.
    if (!ns.empty()) db->ClearNamespaceContext();
    XalFree(instance);
    return ok;
}

}  // namespace

// ---- TDataCfgReader ----

void TDataCfgReader::RegisterVarGlobal() { gDataCfgReader = this; }
void TDataCfgReader::ReleaseResources() {
    // The statistics reader also comes through here by its base call, and the check keeps it from
    // clearing the settings reader's slot.
    if (gDataCfgReader == this) gDataCfgReader = nullptr;
    TSuperXalObjectSingleton::ReleaseResources();
}
TDataCfgReader* TDataCfgReader::Global() { return gDataCfgReader ? gDataCfgReader : XalNew<TDataCfgReader>(); }

std::string TDataCfgReader::GetDataFileName() const {
    return FFileName.empty() ? platform::UserDataFolder() + "dataCfg.dat" : FFileName;
}

void TDataCfgReader::SetAside(const std::string& path, const std::string& why) {
    const std::string bad = path + ".bad";
    const std::string resolved = platform::ResolvePath(path);
    ++FSetAside;
    if (std::rename(resolved.c_str(), platform::ResolvePath(bad).c_str()) != 0) {
        // Cannot move it: remove it, so that the defaults can be written anew.
        platform::DeleteFileAt(path);
    }
    platform::SyncFolder(FolderOf(resolved));
    Report("damaged, set aside as " + bad + " (" + why + ")");
    // Held for ShowPendingReport, as the lock is still taken here. A second damaged pack before it
    // is shown would replace this message.
    FPendingReport = "Les réglages enregistrés (" + path + ") étaient endommagés : ils sont mis de côté sous " + bad +
                     " et les réglages par défaut sont repris.";
}

// Separators become underscores, so the file lands beside the pack and not in a subfolder: with
// the pack "dataCfg.dat", the name "a/b.qdl" gives "dataCfg.dat.a_b.qdl.bad".
std::string TDataCfgReader::EntryAsideName(const std::string& name) const {
    std::string file = name;
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    return GetDataFileName() + "." + file + ".bad";
}

bool TDataCfgReader::KeepEntryAside(const std::string& name, const std::string& text, const std::string& why) {
    const std::string aside = EntryAsideName(name);
    const bool kept = platform::WriteWholeFile(aside, text);
    if (kept) Report("the copy of " + name + " does not load (" + why + "), kept aside as " + aside + ", default taken");
    else Report("the copy of " + name + " does not load (" + why + ") and could not be kept aside as " + aside);
    return kept;
}

// Shown once the lock is released: a dialog waiting for the user must not hold up the other
// running instances.
void TDataCfgReader::ShowPendingReport() {
    if (FPendingReport.empty()) return;
    const std::string text = std::move(FPendingReport);
    FPendingReport.clear();
    platform::ShowMessage(text);
}

bool TDataCfgReader::ReadUserText(const std::string& name, std::string& text) {
    const bool found = ReadUserTextLocked(name, text);
    ShowPendingReport();
    return found;
}

bool TDataCfgReader::ReadUserTextLocked(const std::string& name, std::string& text) {
    const std::string path = GetDataFileName();
    if (!platform::FileExists(path)) return false;
    platform::TFileLock lock(LockFileName());
    if (!platform::FileExists(path)) return false;  // set aside by another instance meanwhile
    try {
        TPackHolder pack{TDataBigFile::CreateOnFile(path)};
        if (!pack.Pack->HasEntry(EntryName(name))) return false;
        text = EntryText(pack.Pack, EntryName(name));
        return true;
    } catch (const EDataPackError& e) {
        // Damaged content: the pack is moved away and the user counts as having no copy.
        SetAside(path, e.what());
    } catch (const EStreamError& e) {
        // A stream error is not taken as damage, so the pack stays where it is and just this read
        // fails.
        Report(std::string("cannot be read : ") + e.what());
    }
    return false;
}

bool TDataCfgReader::ReadDefaultText(const std::string& name, std::string& text) {
    const std::string data = DefaultName(name);
    // Folder and name are joined as given, so the folder must end with a separator. Once it is
    // set, the other sources are not tried.
    if (!FDefaultFolder.empty()) return platform::ReadWholeFile(FDefaultFolder + name, text);
    try {
        TLoaderTextFile file;
        LoaderReadText(data, file);
        text = std::move(file.Text);
        return true;
    } catch (const std::exception&) {
        // No file source holds it (none installed yet): the data tree on disk.
    }
    return platform::ReadWholeFile(TDirectoryManager::BuildDataRoot() + data, text);
}

bool TDataCfgReader::WriteUserText(const std::string& name, const std::string& text) {
    const bool written = WriteUserTextLocked(name, text);
    ShowPendingReport();
    return written;
}

bool TDataCfgReader::WriteUserTextLocked(const std::string& name, const std::string& text) {
    const std::string path = GetDataFileName();
    platform::CreateFolders(FolderOf(path));
    platform::TFileLock lock(LockFileName());
    if (!lock.Locked()) Report("no lock on " + LockFileName() + ", written without it");
    // Read the entries in force now, under the lock: another instance may have added some.
    std::vector<std::pair<std::string, std::string>> entries;
    if (platform::FileExists(path)) {
        try {
            TPackHolder old{TDataBigFile::CreateOnFile(path)};
            // Names read back from a pack are upper case: the entry replaced must not stay as
            // a second, dead copy.
            for (const TFileInfo* r : old.Pack->GetFatComponent()->ByPosition())
                if (!XalSameTextAZ(r->FileName, EntryName(name)))
                    entries.emplace_back(r->FileName, EntryText(old.Pack, r->FileName));
        } catch (const EDataPackError& e) {
            // Entries read before the damage showed are dropped too, so the new pack starts with
            // the new entry alone.
            entries.clear();
            SetAside(path, e.what());
        } catch (const EStreamError& e) {
            // Going on would build a pack without the entries that could not be read, so the write
            // is given up.
            Report(std::string("cannot be read, not written : ") + e.what());
            return false;
        }
    }
    // The written entry goes last: with A and B stored, writing A gives the order B, A.
    entries.emplace_back(EntryName(name), text);
    try {
        // A new pack is written beside the old one, flushed, and renamed over it.
        TPackHolder pack{TDataBigFile::CreateNew(path)};
        for (const auto& [entry, content] : entries) {
            TMemoryStream s;
            if (!content.empty()) s.WriteBuffer(content.data(), int64_t(content.size()));
            // Writing left the position at the end of the text, and AddEntry is to take it from
            // the start.
            s.SetPosition(0);
            pack.Pack->AddEntry(entry, s, 0, 0, enumTypeCryptage::etcSimpleCryptage, true);
        }
        pack.Pack->Flush();
    } catch (const std::exception& e) {
        Report("not written (" + name + ") : " + e.what());
        return false;
    }
    platform::SyncFolder(FolderOf(platform::ResolvePath(path)));
    return true;
}

TNewList* TDataCfgReader::Load(const std::string& name, bool& usedDefault, const std::string& ns, bool forceDefault) {
    std::vector<TSuperXalObject*> objects;
    std::string text, message;
    usedDefault = false;
    // A forced default skips the user's copy without reading it, so that copy is then replaced
    // without being kept aside.
    const bool hasCopy = !forceDefault && ReadUserText(name, text);
    const bool loaded = hasCopy && LoadText(text, ns, objects, message);
    // The default is about to be written over the user's copy: keep that copy first.
    if (hasCopy && !loaded) KeepEntryAside(name, text, message);
    if (!loaded) {
        if (!ReadDefaultText(name, text)) {
            Report("no default " + DefaultName(name));
            return nullptr;
        }
        message.clear();
        if (!LoadText(text, ns, objects, message)) {
            Report("the default " + DefaultName(name) + " does not load : " + message);
            return nullptr;
        }
        usedDefault = true;
        // Done after the default's objects have loaded, so a bad default does not replace the
        // user's copy. The result is not looked at: when the write fails, the caller still gets
        // the objects.
        WriteUserText(name, text);
    }
    auto* list = XalNew<TNewList>();
    for (TSuperXalObject* o : objects) list->Add(o);
    return list;
}

TSuperXalObject* TDataCfgReader::LoadFirstObject(const std::string& name, bool forceDefault, const std::string& ns) {
    bool usedDefault = false;
    TNewList* list = Load(name, usedDefault, ns, forceDefault);
    if (!list) return nullptr;
    TSuperXalObject* first = list->GetCount() > 0 ? list->GetItem(0) : nullptr;
    XalFree(list);
    return first;
}

bool TDataCfgReader::Save(const std::string& name, TSuperXalObject* object) {
    // The list just carries the object to Write; freeing it leaves the object with its owner.
    auto* list = XalNew<TNewList>();
    list->Add(object);
    const bool ok = Write(name, list);
    XalFree(list);
    return ok;
}

bool TDataCfgReader::Write(const std::string& name, TNewList* objects) {
    std::string text;
    // For "Video.qdl" the base is "Video", so an object without a name of its own in second place
    // is written as "Video1". Nil items are skipped but still counted in the index.
    const size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    // The whole text is built before the pack is touched, so an object that cannot be written
    // leaves the stored entry as it was. A nil list stores an empty text.
    try {
        for (int i = 0; objects && i < objects->GetCount(); ++i) {
            TSuperXalObject* o = objects->GetItem(i);
            if (!o) continue;
            const std::string own = TQDLDatabase::NameAfterNamespace(GetQDLName(o));
            text += SettingsText(o, own.empty() ? base + std::to_string(i) : own);
        }
    } catch (const std::exception& e) {
        Report("cannot write " + name + " : " + e.what());
        return false;
    }
    return WriteUserText(name, text);
}

// ---- TDataGameStatReader ----

void TDataGameStatReader::RegisterVarGlobal() { gDataGameStatReader = this; }
void TDataGameStatReader::ReleaseResources() {
    if (gDataGameStatReader == this) gDataGameStatReader = nullptr;
    TDataCfgReader::ReleaseResources();
}
TDataGameStatReader* TDataGameStatReader::Global() {
    return gDataGameStatReader ? gDataGameStatReader : XalNew<TDataGameStatReader>();
}
std::string TDataGameStatReader::GetDataFileName() const {
    return FFileName.empty() ? platform::UserDataFolder() + "dataGameStat.dat" : FFileName;
}
