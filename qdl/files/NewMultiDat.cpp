/*
 * Answers questions about data files by asking an ordered, owned list of sources until one has the
 * name. FindSource does the choosing for most lookups, and returns the source together with that
 * source's record, which later calls hand back to it. Opening adds two steps after the stream is
 * read: an observer is told, then a periodic callback runs. The listing methods instead gather
 * from each source in turn and strip unwanted folders at the end. The hooks are shared by the
 * whole process, not kept per instance.
 */
#include "qdl/files/NewMultiDat.h"

#include "foundation/containers/NewList.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"
#include "qdl/QDLImports.h"
#include "qdl/files/DataFatComponent.h"
#include "qdl/files/VirtualFileStream.h"

XAL_IMPLEMENT_CLASS(TNewMultiDat)
XAL_MARK_INTERNAL(TNewMultiDat)

namespace {
TNewMultiDat* gMultiDat = nullptr;
TNewMultiDat::TGeneratedNameFn gGeneratedName = nullptr;
TNewMultiDat::TPackLoaderListFn gPackLoaderList = nullptr;
TNewMultiDat::TOpenObserverFn gOpenObserver = nullptr;
// True while the callback of OpenFileFrom runs, so files opened by that callback do not start it
// again.
bool gInUltraRapid = false;

// Separators on both sides make each step match a whole folder name: "\BAK\" does not cover
// "\BAK2\", so each numbered folder needs its own entry.
constexpr std::string_view kLoaderSkipped[] = {"\\CVS\\", "\\BAK\\", "\\BAK2\\", "\\BAK3\\",
                                               "\\BAK4\\", "\\BAK5\\", "\\ZZGEN\\"};

// Holds the file-name extension mapping of data-language lookups.
struct TLoaderExtensions {
    // Binary is the extension looked for in a pack, Text the one put back on the results, and
    // Filter the folder step whose lines are dropped at the end.
    std::string Binary, Text, Filter;
};
}  // namespace

void DeleteFolderStep(TNewStringList* list, std::string_view step) {
    if (!list) return;
    const std::string s = XalUpperAZ(platform::ToSlashes(step));
    // Going downwards, a deletion shifts only lines already checked.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        // The added "/" lets a leading folder match: "CVS\a.qdl" becomes "/CVS/A.QDL", which holds
        // "/CVS/".
        const std::string line = "/" + XalUpperAZ(platform::ToSlashes(list->GetString(i)));
        if (line.find(s) != std::string::npos) list->Delete(i);
    }
}

TNewMultiDat* TNewMultiDat::Global() {
    // The result is not stored here because RegisterVarGlobal is what fills the slot.
    if (!gMultiDat) XalNew<TNewMultiDat>();
    return gMultiDat;
}

TNewMultiDat* TNewMultiDat::GlobalIfAny() { return gMultiDat; }

void TNewMultiDat::RegisterVarGlobal() { gMultiDat = this; }

void TNewMultiDat::AfterConstruction() {
    TSuperXalObjectSingleton::AfterConstruction();
    FSources = XalNew<TNewList>();
}

void TNewMultiDat::ReleaseResources() {
    if (gMultiDat == this) gMultiDat = nullptr;
    if (FSources) ReleaseAllSources();
    XalFreeAndNil(FSources);
    TSuperXalObjectSingleton::ReleaseResources();
}

void TNewMultiDat::SetGeneratedNameHook(TGeneratedNameFn fn) { gGeneratedName = fn; }
void TNewMultiDat::SetPackLoaderListHook(TPackLoaderListFn fn) { gPackLoaderList = fn; }
void TNewMultiDat::SetOpenObserver(TOpenObserverFn fn) { gOpenObserver = fn; }

void TNewMultiDat::AddSource(TSuperDataFatComponent* source) {
    if (source) FSources->Add(source);
}

bool TNewMultiDat::RemoveSource(TSuperDataFatComponent* source) {
    for (int i = 0; i < FSources->GetCount(); ++i)
        if (FSources->GetItem(i) == source) {
            FSources->Delete(i);
            return true;
        }
    return false;
}

void TNewMultiDat::RemoveLastSource() {
    if (FSources->GetCount() == 0) return;
    auto* last = static_cast<TSuperDataFatComponent*>(FSources->GetItem(FSources->GetCount() - 1));
    // The entry leaves the list before its object is released, so a lookup made during the release
    // goes only to the entries before it.
    FSources->DeleteLast();
    XalFree(last);
}

void TNewMultiDat::ReleaseAllSources() {
    while (FSources->GetCount() > 0) RemoveLastSource();
}

int TNewMultiDat::GetSourceCount() const { return FSources ? FSources->GetCount() : 0; }

TSuperDataFatComponent* TNewMultiDat::GetSource(int i) const {
    return static_cast<TSuperDataFatComponent*>(FSources->GetItem(i));
}

// entryInfo belongs to the source returned with it and must go back to that same source, as
// FileSize and OpenFileFrom do.
TSuperDataFatComponent* TNewMultiDat::FindSource(std::string_view name, void*& entryInfo) const {
    entryInfo = nullptr;
    for (int i = 0; i < GetSourceCount(); ++i) {
        TSuperDataFatComponent* s = GetSource(i);
        if (s->FileExists(name, entryInfo)) return s;
    }
    // A source that answered no may still have written to entryInfo; a miss must not pass that on.
    entryInfo = nullptr;
    return nullptr;
}

bool TNewMultiDat::FindSourceOf(std::string_view name, TSuperDataFatComponent*& source) const {
    void* info;
    source = FindSource(name, info);
    return source != nullptr;
}

bool TNewMultiDat::FileExists(std::string_view name) const {
    void* info;
    return FindSource(name, info) != nullptr;
}

int32_t TNewMultiDat::FileAge(std::string_view name) const {
    // The first source that has the file dates it, as FindSource would pick it.
    for (int i = 0; i < GetSourceCount(); ++i) {
        int32_t age = -1;
        if (GetSource(i)->FindFileAge(name, age)) return age;
    }
    return -1;
}

TDataFileStatus TNewMultiDat::FileStatus(std::string_view name) const {
    TDataFileStatus s;
    for (int i = 0; i < GetSourceCount(); ++i)
        if (GetSource(i)->FindFileStatus(name, s)) return s;
    // A fresh status is returned because a source without the file may have left values in s.
    return TDataFileStatus{};
}

int32_t TNewMultiDat::FileSize(std::string_view name) const {
    void* info;
    TSuperDataFatComponent* s = FindSource(name, info);
    return s ? s->FileSize(name, info) : -1;
}

// Tells where an open would read from: a name held by a disk source listed before the pack gives
// false.
bool TNewMultiDat::IsInDataPack(std::string_view name) const {
    void* info;
    TSuperDataFatComponent* s = FindSource(name, info);
    return s && s->IsDataPack();
}

bool TNewMultiDat::FileOrGeneratedExists(std::string_view name) const {
    return FileExists(name) || (gGeneratedName && FileExists(gGeneratedName(name)));
}

bool TNewMultiDat::FindFolderSource(std::string_view name, TSuperDataFatComponent*& source) const {
    for (int i = 0; i < GetSourceCount(); ++i) {
        source = GetSource(i);
        if (source->DirectoryExists(name)) return true;
    }
    source = nullptr;
    return false;
}

bool TNewMultiDat::DirectoryExists(std::string_view name) const {
    TSuperDataFatComponent* s;
    return FindFolderSource(name, s);
}

// Sets source to the one that answered, so the caller can tell where the data came from. Both a
// missing name and a source that returns no stream end in EDataFileNotFound.
TXalMemoryStream* TNewMultiDat::OpenFileFrom(std::string_view name, TSuperDataFatComponent*& source) {
    void* info;
    source = FindSource(name, info);
    // A miss is reported here, whatever the last source would do with it.
    if (!source) throw EDataFileNotFound(std::string(name), "no file source has it");
    TXalMemoryStream* stream = source->OpenStream(name, info);
    if (!stream) throw EDataFileNotFound(std::string(name), "its source gave nothing");
    if (gOpenObserver) gOpenObserver(name, stream->GetSize(), source);
    // Run once after each open, never from inside itself (keeps sound and cursor alive during
    // long loads).
    if (const auto ultraRapid = QDLImports().UltraRapidTasks; ultraRapid && !gInUltraRapid) {
        gInUltraRapid = true;
        try {
            ultraRapid();
        } catch (...) {
            // Without this reset, one failing callback would stop the callback for later opens.
            // The caller will not receive the stream, so it is released here too.
            gInUltraRapid = false;
            XalFree(stream);
            throw;
        }
        gInUltraRapid = false;
    }
    return stream;
}

TXalMemoryStream* TNewMultiDat::OpenFile(std::string_view name) {
    TSuperDataFatComponent* s;
    return OpenFileFrom(name, s);
}

// Neither the open observer nor the periodic callback runs for streamed views.
TVirtualFileStream* TNewMultiDat::OpenVirtualStream(std::string_view name) {
    void* info;
    TSuperDataFatComponent* s = FindSource(name, info);
    if (!s) throw EDataFileNotFound(std::string(name), "no file source has it");
    TVirtualFileStream* v = s->OpenVirtualStream(name, info);
    if (!v) throw EDataFileNotFound(std::string(name), "its source has no streamed view");
    return v;
}

void TNewMultiDat::ListFiles(TNewStringList* list, std::string_view mask, bool recursive) const {
    if (!list) return;
    for (int i = 0; i < GetSourceCount(); ++i) GetSource(i)->FindFiles(list, mask, recursive);
    // The filter covers the whole list, including lines the caller had put there before.
    DeleteFolderStep(list, "\\CVS\\");
}

void TNewMultiDat::FindFilesForLoader(TNewStringList* list, std::string_view mask, bool recursive) const {
    if (!list) return;
    for (int i = 0; i < GetSourceCount(); ++i) {
        TSuperDataFatComponent* s = GetSource(i);
        // Without the hook a pack is listed like other sources, by its own file names.
        if (s->IsDataPack() && gPackLoaderList) gPackLoaderList(s, list, mask, recursive);
        else s->FindFiles(list, mask, recursive);
    }
    for (std::string_view step : kLoaderSkipped) DeleteFolderStep(list, step);
}

// Disk sources are searched for fileName itself, packs for the generated binary, whose path is
// then turned back into the text file's. For "Car.QDL" a pack is asked for "Car.QDLBin"; a hit
// "Data\ZZGEN\Car.QDLBin" loses "ZZGEN\", then its extension, and is listed as "Data\Car.QDL".
void TNewMultiDat::FindFiles(TNewStringList* list, std::string_view folder, std::string_view fileName) const {
    if (!list) return;
    const size_t dot = fileName.rfind('.');
    const std::string_view ext = dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
    // An extension other than QDLNOZZGEN, or none, takes the QDL mapping.
    const bool noZZGen = XalSameTextAZ(ext, "QDLNOZZGEN");
    const TLoaderExtensions e = noZZGen ? TLoaderExtensions{".aQDLBin", ".QDLNOZZGEN", "\\ZZGEN\\ZZGEN\\"}
                                        : TLoaderExtensions{".QDLBin", ".QDL", "\\ZZGEN\\"};
    const std::string base(dot == std::string_view::npos ? fileName : fileName.substr(0, dot));
    for (int i = 0; i < GetSourceCount(); ++i) {
        TSuperDataFatComponent* s = GetSource(i);
        if (!s->IsDataPack()) {
            s->FindFilesIn(list, folder, fileName);
            continue;
        }
        // A pack holds the generated binaries: each stands for its text file one folder up.
        TNewStringList* found = XalNew<TNewStringList>();
        s->FindFilesIn(found, folder, base + e.Binary);
        for (int k = 0; k < found->GetCount(); ++k) {
            std::string n = found->GetString(k);
            const std::string up = XalUpperAZ(platform::ToSlashes(n));
            const size_t z = up.rfind("ZZGEN/");
            // The position comes from the upper-case copy, so that copy must keep each character
            // in its place. Only the last ZZGEN step goes: "ZZGEN\ZZGEN\X.aQDLBin" becomes
            // "ZZGEN\X.QDLNOZZGEN", which the doubled filter step lets through.
            if (z != std::string::npos) n.erase(z, 6);
            const size_t d = n.rfind('.');
            if (d != std::string::npos) n.erase(d);
            list->Add(n + e.Text);
        }
        XalFree(found);
    }
    DeleteFolderStep(list, "\\CVS\\");
    // Runs after the pack names are rewritten; filtering the raw hits would drop the binaries that
    // stand for text files.
    DeleteFolderStep(list, e.Filter);
}
