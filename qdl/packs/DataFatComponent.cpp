/*
 * Keeps a pack's records in three views that must agree: the list in table order, a hash index by
 * upper-cased name and a vector ordered by position. AddRecord and RemoveEntry change all three
 * together, while setting another list empties the last two until RebuildIndex fills them again.
 * Name lookups use the index, listings and the content tag walk the list, and the search for free
 * space walks the positions. Whole entries are read through the owning pack, so a table without an
 * owner can answer questions about names but not open content.
 */
#include "qdl/packs/DataFatComponent.h"

#include <algorithm>
#include <cstdio>

#include "foundation/containers/NewList.h"
#include "foundation/services/XalMemoryStream.h"
#include "foundation/text/NewStringList.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/XalUtils.h"
#include "platform/FileSystem.h"
#include "qdl/packs/DataBigFile.h"
#include "qdl/packs/DataPackFile.h"
#include "qdl/packs/VirtualFileStream_DataPack.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDataFatComponent)
void TDataFatComponent::BindProperties(TPropertyBinder<TDataFatComponent>& b) {
    b.prop("Version", &TDataFatComponent::GetVersion, &TDataFatComponent::SetVersion);
    b.prop("FileInfoList", &TDataFatComponent::GetFileInfoList, &TDataFatComponent::SetFileInfoList).owned(TXalOwnership::OwnsBySetter);
}

void TDataFatComponent::AfterConstruction() {
    TSuperXalObject::AfterConstruction();
    // A table the loader builds gets its version and list from the data.
    if (IsCreatingForLoad() || IsCreatingForCopy()) {
        // SetFileInfoList reads this flag when it drops a list: false means the list is only
        // emptied and its records live on.
        FOwnsRecords = false;
        return;
    }
    FVersion = "1 QMR";
    FFileInfoList = XalNew<TNewList>();
}

void TDataFatComponent::ReleaseResources() {
    if (FOwnsPack && FOwner) {
        // The pack goes first, without taking this table along a second time.
        TDataBigFile* pack = FOwner;
        // Both fields are cleared before the pack is freed, so a nested release of this table
        // cannot enter this branch again.
        FOwner = nullptr;
        FOwnsPack = false;
        pack->DetachTable(this);
        XalFree(pack);
    }
    // SetFileInfoList returns at once when there is no list to replace, so the two views of bare
    // record pointers are emptied here as well.
    FIndex.clear();
    FByPosition.clear();
    SetFileInfoList(nullptr);
    TSuperXalObject::ReleaseResources();
}

void TDataFatComponent::SetFileInfoList(TNewList* list) {
    // Setting the list already held must do nothing, or it would be freed and then kept.
    if (list == FFileInfoList) return;
    if (FFileInfoList) {
        if (FOwnsRecords) FFileInfoList->ClearAndFree(); else FFileInfoList->Clear();
        XalFree(FFileInfoList);
    }
    FFileInfoList = list;
    // Both views point at records of the old list. They stay empty, and Find misses, until
    // RebuildIndex runs on the new one.
    FIndex.clear();
    FByPosition.clear();
}

// A missing list counts as empty, which keeps the loops below from calling Record, which needs a
// list.
int TDataFatComponent::Count() const { return FFileInfoList ? FFileInfoList->GetCount() : 0; }
TFileInfo* TDataFatComponent::Record(int i) const { return static_cast<TFileInfo*>(FFileInfoList->GetItem(i)); }

std::string TDataFatComponent::NormalizeName(std::string_view name) {
    std::string n(name);
    std::replace(n.begin(), n.end(), '/', '\\');
    if (!n.empty() && n[0] == '\\') n.erase(0, 1);
    // The search restarts from the front after each erased character, so longer runs shrink to one
    // as well: "a\\\b" becomes "a\\b", then "a\b".
    for (size_t at; (at = n.find("\\\\")) != std::string::npos;) n.erase(at, 1);
    return n;
}

// Entering, finding and removing must all go through this one key. It folds case only and leaves
// separators as they are.
std::string TDataFatComponent::Key(std::string_view name) { return XalUpperAZ(name); }

// Takes the name as given, so a name from outside has to pass NormalizeName first: "maps/a.qdl"
// would miss a record stored as "MAPS\A.QDL".
TFileInfo* TDataFatComponent::Find(std::string_view name) const {
    auto it = FIndex.find(Key(name));
    return it == FIndex.end() ? nullptr : it->second;
}

void TDataFatComponent::SortByPosition() {
    // Stable, so records sharing a position keep their table order.
    std::stable_sort(FByPosition.begin(), FByPosition.end(),
                     [](const TFileInfo* a, const TFileInfo* b) { return a->Position < b->Position; });
}

void TDataFatComponent::AddRecord(TFileInfo* record) {
    if (!FFileInfoList) FFileInfoList = XalNew<TNewList>();
    FFileInfoList->Add(record);
    // An equal key is overwritten here, not refused as in RebuildIndex, so the name has to be new
    // to the table.
    FIndex[Key(record->FileName)] = record;
    // upper_bound puts the record after those at the same position, the same order a rebuild gives
    // for a record last in the list.
    FByPosition.insert(std::upper_bound(FByPosition.begin(), FByPosition.end(), record,
                                        [](const TFileInfo* a, const TFileInfo* b) { return a->Position < b->Position; }),
                       record);
}

void TDataFatComponent::RemoveEntry(TFileInfo* record) {
    if (!record) return;
    if (FFileInfoList) FFileInfoList->Remove(record);
    auto it = FIndex.find(Key(record->FileName));
    // The index entry goes only if it points at this very record; the same name held by another
    // record stays findable.
    if (it != FIndex.end() && it->second == record) FIndex.erase(it);
    FByPosition.erase(std::remove(FByPosition.begin(), FByPosition.end(), record), FByPosition.end());
    // Freed last, because the key above is made from the record's own name. The caller's pointer
    // is dead afterwards.
    XalFree(record);
}

void TDataFatComponent::RebuildIndex(bool upperCaseNames) {
    FIndex.clear();
    FByPosition.clear();
    for (int i = 0; i < Count(); ++i) {
        TFileInfo* r = Record(i);
        // This changes the stored name itself, so later listings return the upper-cased form.
        if (upperCaseNames) r->FileName = XalUpperAZ(r->FileName);
        // Names differing only in case collide: "Maps\a.qdl" and "MAPS\A.QDL" share one key. After
        // the throw the two views hold only the records before the duplicate, so the table is
        // unusable until a rebuild succeeds.
        if (!FIndex.emplace(Key(r->FileName), r).second)
            throw EDataPackError("the data pack's table holds \"" + r->FileName + "\" twice");
        FByPosition.push_back(r);
    }
    SortByPosition();
}

int64_t TDataFatComponent::EndOfEntries() const {
    int64_t end = kDataPackHeaderSize;
    // With 100 bytes at position 52 and an empty record also at 52, the last record ends at 52 but
    // the maximum stays 152.
    for (const TFileInfo* r : FByPosition) end = std::max(end, r->End());
    return end;
}

// First fit in order of position. The space after the last record is not offered; on false the
// position is left untouched and the caller has to place the data elsewhere, for instance at
// EndOfEntries.
bool TDataFatComponent::FindGap(int64_t size, int64_t& position, const TFileInfo* exclude,
                                const std::function<bool(int64_t, int64_t)>& usable) const {
    std::vector<const TFileInfo*> walk;
    for (const TFileInfo* r : FByPosition)
        if (r != exclude) walk.push_back(r);
    // Counted after the exclusion, so a table of two records with one excluded finds no gap.
    if (walk.size() < 2) return false;
    // The hole after the furthest end seen so far: a record overlapped by an earlier one
    // (an empty record at another's position) never opens a hole inside it.
    int64_t end = kDataPackHeaderSize;
    for (const TFileInfo* r : walk) {
        // If the first record starts at 152, the hole from 52 is 100 bytes long: size 99 fits, as
        // 151 < 152, but size 100 does not. When usable refuses a hole, the walk goes on to the
        // next one and does not try a later start within it.
        if (end + size < r->Position && (!usable || usable(end, size))) {
            position = end;
            return true;
        }
        end = std::max(end, r->End());
    }
    return false;
}

// ---- file source ----
bool TDataFatComponent::FileExists(std::string_view name, TFileInfo*& info) const {
    info = Find(name);
    return info != nullptr;
}

TXalMemoryStream* TDataFatComponent::OpenStream(std::string_view name) const {
    if (!FOwner) throw EDataPackError("the table of no data pack cannot read \"" + std::string(name) + "\"");
    return FOwner->ReadEntry(name);
}

bool TDataFatComponent::DirectoryExists(std::string_view name) {
    // A folder is there when an entry lies below it. The name is taken as it stands: a "*"
    // or "?" from outside (a map's name) is a character, never a mask.
    std::string folder = NormalizeName(name);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // The closing separator keeps "MAP" from matching "MAPS\A.QDL". An empty name stands for the
    // root, which is there as soon as one entry has a name.
    if (!folder.empty()) folder += '\\';
    for (int i = 0; i < Count(); ++i) {
        const std::string& n = Record(i)->FileName;
        if (n.size() > folder.size() && XalSameTextAZ(std::string_view(n).substr(0, folder.size()), folder)) return true;
    }
    return false;
}

namespace {
// The folder a listing walks below, upper-cased with its trailing "\": a folder part holding
// "*" is cut back to the last folder before the star and makes the listing recursive. False
// when nothing is left to walk.
bool MaskFolder(std::string_view mask, bool& recursive, std::string& folder) {
    const size_t slash = mask.rfind('\\');
    folder = slash == std::string_view::npos ? std::string() : XalUpperAZ(mask.substr(0, slash));
    if (folder.find('*') != std::string::npos) {
        // For the mask "maps\*\a\*.qdl" the folder shrinks from "MAPS\*\A" to "MAPS\*" and then to
        // "MAPS", and the listing turns recursive.
        while (!folder.empty() && folder.find('*') != std::string::npos) {
            const size_t cut = folder.rfind('\\');
            folder = cut == std::string::npos ? std::string() : folder.substr(0, cut);
        }
        // Reached by a mask such as "*\a.qdl", whose folder part is all star. A plain "*.qdl" has
        // no folder part, skips this block and lists the root.
        if (folder.empty()) return false;
        recursive = true;
    }
    if (!folder.empty()) folder += '\\';
    return true;
}

bool MaskMatches(const std::string& n, std::string_view mask, const std::string& folder, bool recursive) {
    if (n.size() < folder.size() || !XalSameTextAZ(std::string_view(n).substr(0, folder.size()), folder)) return false;
    // The search starts behind the folder's own separator, so one more means a subfolder: below
    // "MAPS\", "MAPS\A\B.QDL" is refused unless the listing is recursive.
    if (!recursive && n.find('\\', folder.size()) != std::string::npos) return false;
    // The mask is held against the whole name, folders included, not just the file part.
    return platform::MatchMask(mask, n);
}
}  // namespace

void TDataFatComponent::FindFiles(TNewStringList* list, std::string_view maskIn, bool recursive) {
    const std::string mask = NormalizeName(maskIn);
    std::string folder;
    // The call may switch recursive on, so the parameter must be passed to MaskMatches only after
    // it.
    if (!MaskFolder(mask, recursive, folder)) return;
    for (int i = 0; i < Count(); ++i) {
        const std::string& n = Record(i)->FileName;
        if (MaskMatches(n, mask, folder, recursive)) list->Add(n);
    }
}

void TDataFatComponent::FindLoaderFiles(TNewStringList* list, std::string_view maskIn, bool recursive) {
    const std::string mask = NormalizeName(maskIn);
    std::string folder;
    if (!MaskFolder(mask, recursive, folder)) return;
    std::unordered_map<std::string, bool> seen;
    auto add = [&](const std::string& n) {
        // The name tested is the one to be listed, so a "*.QDL" mask also finds binaries through
        // their text names. The upper-cased key drops the second of a text file and its binary
        // when a pack holds both; the first in table order gives the spelling.
        if (MaskMatches(n, mask, folder, recursive) && seen.emplace(XalUpperAZ(n), true).second) list->Add(n);
    };
    for (int i = 0; i < Count(); ++i) {
        const std::string& n = Record(i)->FileName;
        const std::string up = XalUpperAZ(n);
        const size_t z = up.rfind("ZZGEN\\");
        // "ZZGEN" must be a whole folder name, not the tail of a longer one, and the binary must
        // lie directly in it. The 6 skips "ZZGEN\" and the 7 is the length of ".QDLBIN".
        const bool generated = z != std::string::npos && (z == 0 || up[z - 1] == '\\') &&
                               up.size() > 7 && up.compare(up.size() - 7, 7, ".QDLBIN") == 0 &&
                               up.find('\\', z + 6) == std::string::npos;
        if (!generated) {
            add(n);
            continue;
        }
        // A generated binary stands for its text file one folder up.
        std::string text = n.substr(0, z) + n.substr(z + 6);
        // "Maps\ZZGEN\A.QDLBin" has z = 5 and becomes "Maps\A.QDLBin", then "Maps\A" and finally
        // "Maps\A.QDL". Offsets found in the upper-cased copy fit the original because folding a
        // to z keeps the length.
        text.resize(text.size() - 7);
        add(text + ".QDL");
    }
}

void TDataFatComponent::FindFilesIn(TNewStringList* list, std::string_view folderIn, std::string_view fileName) {
    const std::string folder = NormalizeName(folderIn);
    for (int i = 0; i < Count(); ++i) {
        const std::string& n = Record(i)->FileName;
        const size_t slash = n.rfind('\\');
        const std::string_view file = slash == std::string::npos ? std::string_view(n) : std::string_view(n).substr(slash + 1);
        // The folder is compared as a prefix, so entries at any depth below it count; fileName
        // must equal the last part of the path and is no mask.
        if (n.size() >= folder.size() && XalSameTextAZ(std::string_view(n).substr(0, folder.size()), folder) &&
            XalSameTextAZ(file, fileName))
            list->Add(n);
    }
}

std::string TDataFatComponent::GetRootFolder() const { return GetExeDir(); }

std::string TDataFatComponent::ContentTag() const {
    std::string bytes;
    auto put = [&bytes](uint32_t v) {
        // Lowest byte first by shifts, so the tag does not depend on the machine's byte order:
        // 0x01020304 adds 04 03 02 01.
        for (int i = 0; i < 4; ++i) bytes += char(uint8_t(v >> (8 * i)));
    };
    for (int i = 0; i < Count(); ++i) {
        const TFileInfo* r = Record(i);
        bytes += XalUpperAZ(r->FileName);
        // The zero byte ends the name, so its last characters cannot run into the numbers that
        // follow. Positions are left out: moving an entry within the pack keeps the tag,
        // reordering the table changes it.
        bytes += '\0';
        put(r->XalvorCRC);
        put(uint32_t(r->SizeNonCompressed));
        put(uint32_t(r->XalFichierAge));
    }
    // Eight digits and the closing zero.
    char tag[9];
    std::snprintf(tag, sizeof tag, "%08X", unsigned(ComputeCRC(bytes.data(), bytes.size())));
    return tag;
}

TStream* TDataFatComponent::OpenVirtualStream(std::string_view name) const {
    if (!FOwner) throw EDataPackError("the table of no data pack cannot read \"" + std::string(name) + "\"");
    return FOwner->OpenEntryStream(name);
}

bool TDataFatComponent::FileExists(std::string_view name, void*& entryInfo) {
    TFileInfo* info = Find(NormalizeName(name));
    // The record doubles as a handle that spares later calls the lookup. It is good only while the
    // record stays in the table.
    entryInfo = info;
    return info != nullptr;
}

int32_t TDataFatComponent::FileAge(std::string_view name, void* entryInfo) {
    // A given record wins over the name, which is then not looked at. A name the pack lacks gives
    // 0, not an exception.
    const auto* info = entryInfo ? static_cast<const TFileInfo*>(entryInfo) : Find(NormalizeName(name));
    return FileAge(info);
}

int32_t TDataFatComponent::FileSize(std::string_view name, void* entryInfo) {
    const auto* info = entryInfo ? static_cast<const TFileInfo*>(entryInfo) : Find(NormalizeName(name));
    return FileSize(info);
}

TXalMemoryStream* TDataFatComponent::OpenStream(std::string_view name, void* entryInfo) {
    (void)entryInfo;
    // The list asks its last source after a miss: answer as the disk does.
    if (!Find(NormalizeName(name))) throw EDataFileNotFound(std::string(name), "not in the data pack");
    return static_cast<const TDataFatComponent*>(this)->OpenStream(name);
}

TVirtualFileStream* TDataFatComponent::OpenVirtualStream(std::string_view name, void* entryInfo) {
    TFileInfo* info = entryInfo ? static_cast<TFileInfo*>(entryInfo) : Find(NormalizeName(name));
    if (!info) throw EDataFileNotFound(std::string(name), "not in the data pack");
    return TVirtualFileStream_DataPack::CreateOn(this, info, name);
}
