/*
 * Takes a census of the heap and writes it out in two forms. WriteCensus first has CountChunks
 * walk the tracked blocks of both arenas, write the call-stack reports and take the allocator's
 * figures; CollectClassInfos then sums up live objects by class, and the result goes to the writer
 * in FoundationImports. TakeCensus puts the start-up switch in front of this, while
 * WriteObjectListCensus goes straight to it. The block walker, instance source, statistics and
 * switch are replaceable hooks shared by the whole process, and should be set before the first
 * census that is to use them.
 */
#include "foundation/memory/HeapStatusAnalysor.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unordered_map>

#include "foundation/services/FoundationImports.h"
#include "platform/FileSystem.h"
#include "platform/SystemInfo.h"
#include "platform/UserStore.h"
#include "foundation/text/TextCase.h"

namespace {
THeapStatusAnalysor* gAnalysor = nullptr;

// kName is in capitals and only the argument's letters are raised, so the match ignores case. An
// argument with nothing after the "=" is passed over. The first match decides: "=0" or text that
// is not a number gives false, even if a later argument says 1.
bool DefaultCensusSwitch() {
    static const std::string kName = "-HEAPSTATUSANALYSOR=";
    for (const std::string& a : platform::ProcessArguments()) {
        if (a.size() <= kName.size()) continue;
        bool same = true;
        for (size_t i = 0; i < kName.size() && same; ++i) same = XalUpperAZ(a[i]) == kName[i];
        if (same) return std::atoi(a.c_str() + kName.size()) >= 1;
    }
    return false;
}

TXalMallocStats DefaultHeapStats() {
    // These are the C library's own figures: a 1 MB arena chunk is one allocated block here,
    // however many free blocks lie inside it. The mallinfo2 fields are size_t, so they do not wrap
    // at 2 GB as those of mallinfo do.
    const struct mallinfo2 m = mallinfo2();
    TXalMallocStats s;
    s.Arena = int64_t(m.arena);
    s.NbFreeChunks = int64_t(m.ordblks);
    s.NbFreeFastBin = int64_t(m.smblks);
    s.Hblks = int64_t(m.hblks);
    s.Hblkhd = int64_t(m.hblkhd);
    s.Usmblks = int64_t(m.usmblks);
    s.Fsmblks = int64_t(m.fsmblks);
    s.TotalAllocated = int64_t(m.uordblks);
    s.TotalFree = int64_t(m.fordblks);
    s.Keepcost = int64_t(m.keepcost);
    return s;
}

THeapCensusSwitchFn gSwitch = &DefaultCensusSwitch;
THeapStatsFn gStats = &DefaultHeapStats;
TTrackedBlockWalker gWalker;
TCensusInstanceSource gInstances;

int32_t Clamp32(int64_t v) {
    // Holds a value at the limit instead of letting it wrap: 3000000000 becomes 2147483647, not a
    // negative number.
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool IsSymlink(const std::string& path) {
    std::error_code ec;
    // CensusFolder ends in a slash, and a path with a trailing slash is resolved through the link
    // to the folder behind it. Without the trimming a linked folder would not be recognised as a
    // link.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return std::filesystem::is_symlink(p, ec);
}

// The census folder, created when missing; empty when it cannot be used (it is a link that
// could lead the deletions elsewhere, or it cannot be created).
std::string UsableCensusFolder() {
    const std::string folder = THeapStatusAnalysor::CensusFolder();
    if (IsSymlink(folder)) return {};
    // A failed creation is accepted as long as the folder is there.
    if (!platform::CreateFolders(folder) && !platform::FolderExists(folder)) return {};
    return folder;
}

// Empties the census folder of the files of earlier runs: plain files (and links, which go
// without touching what they point at) directly inside it, nothing in sub-folders.
void DeleteOldCensusFiles() {
    const std::string folder = UsableCensusFolder();
    if (folder.empty()) return;
    for (const platform::TFolderEntry& e : platform::ListFolder(folder)) {
        if (e.IsFolder) continue;
        const std::string path = folder + e.Name;
        if (e.IsLink) {
            std::error_code ec;
            std::filesystem::remove(path, ec);
        } else {
            platform::DeleteFileAt(path);
        }
    }
}
}  // namespace

// A null function brings the default back, so gSwitch and gStats can be called without a check.
// The two sources below may be empty, and are tested before each use.
void SetHeapCensusSwitchReader(THeapCensusSwitchFn fn) { gSwitch = fn ? fn : &DefaultCensusSwitch; }
void SetHeapStatsSource(THeapStatsFn fn) { gStats = fn ? fn : &DefaultHeapStats; }
void SetTrackedBlockWalker(TTrackedBlockWalker fn) { gWalker = std::move(fn); }
void SetCensusInstanceSource(TCensusInstanceSource fn) { gInstances = std::move(fn); }

std::string HeapCensusTarget(const std::string& fileName) {
    // Cuts at the last slash, backslash or colon: "a/b\\c.qdl" gives "c.qdl" and "C:x.qdl" gives
    // "x.qdl". A name that ends in a separator comes out empty, which WriteCensus refuses.
    const size_t cut = fileName.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
    if (name.empty() || name == "." || name == "..") return {};
    return name;
}

// ---- records ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TDougLeaMallocInfo)
void TDougLeaMallocInfo::BindProperties(TPropertyBinder<TDougLeaMallocInfo>& b) {
    b.prop("arena", &TDougLeaMallocInfo::Farena);
    b.prop("DL_NbFreeChunks", &TDougLeaMallocInfo::FNbFreeChunks);
    b.prop("DL_NbFreeFastBin", &TDougLeaMallocInfo::FNbFreeFastBin);
    b.prop("hblks", &TDougLeaMallocInfo::Fhblks);
    b.prop("hblkhd", &TDougLeaMallocInfo::Fhblkhd);
    b.prop("usmblks", &TDougLeaMallocInfo::Fusmblks);
    b.prop("fsmblks", &TDougLeaMallocInfo::Ffsmblks);
    b.prop("DL_TotalAllocated", &TDougLeaMallocInfo::FTotalAllocated);
    b.prop("DL_TotalFree", &TDougLeaMallocInfo::FTotalFree);
    b.prop("keepcost", &TDougLeaMallocInfo::Fkeepcost);
}

TDougLeaMallocInfo::TDougLeaMallocInfo(const TXalMallocStats& s)
    : Farena(Clamp32(s.Arena)), FNbFreeChunks(Clamp32(s.NbFreeChunks)), FNbFreeFastBin(Clamp32(s.NbFreeFastBin)),
      Fhblks(Clamp32(s.Hblks)), Fhblkhd(Clamp32(s.Hblkhd)), Fusmblks(Clamp32(s.Usmblks)),
      Ffsmblks(Clamp32(s.Fsmblks)), FTotalAllocated(Clamp32(s.TotalAllocated)),
      FTotalFree(Clamp32(s.TotalFree)), Fkeepcost(Clamp32(s.Keepcost)) {}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalHeapStatus)
void TXalHeapStatus::BindProperties(TPropertyBinder<TXalHeapStatus>& b) {
    b.prop("TotalAddrSpace", &TXalHeapStatus::TotalAddrSpace);
    b.prop("TotalUncommitted", &TXalHeapStatus::TotalUncommitted);
    b.prop("TotalCommitted", &TXalHeapStatus::TotalCommitted);
    b.prop("TotalAllocated", &TXalHeapStatus::TotalAllocated);
    b.prop("TotalFree", &TXalHeapStatus::TotalFree);
    b.prop("FreeSmall", &TXalHeapStatus::FreeSmall);
    b.prop("FreeBig", &TXalHeapStatus::FreeBig);
    b.prop("Unused", &TXalHeapStatus::Unused);
    b.prop("Overhead", &TXalHeapStatus::Overhead);
    b.prop("HeapErrorCode", &TXalHeapStatus::HeapErrorCode);
}

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalClassInfo)
void TXalClassInfo::BindProperties(TPropertyBinder<TXalClassInfo>& b) {
    b.prop("MyClassName", &TXalClassInfo::FMyClassName);
    b.prop("NbInstance", &TXalClassInfo::FNbInstance);
    b.prop("TotalSize", &TXalClassInfo::FTotalSize);
    b.prop("MinSize", &TXalClassInfo::FMinSize);
    b.prop("MaxSize", &TXalClassInfo::FMaxSize);
    // The average has no field of its own: GetMoyenneSize works it out from the total and the
    // count at each read.
    b.prop("MoyenneSize", &TXalClassInfo::GetMoyenneSize, &TXalClassInfo::SetMoyenneSize);
}

TXalClassInfo::TXalClassInfo(TXalClassRef cls) : FMyClassName(cls ? cls->ClassName() : std::string()), FClass(cls) {}

void TXalClassInfo::AddInstance(int64_t size) {
    const int32_t s = Clamp32(size);
    // The first instance sets both limits, since a minimum starting from 0 would stay there. Sizes
    // 40 and 24 give minimum 24, maximum 40, total 64 and average 32.
    FMinSize = FNbInstance == 0 ? s : std::min(FMinSize, s);
    FMaxSize = FNbInstance == 0 ? s : std::max(FMaxSize, s);
    ++FNbInstance;
    // Added in 64 bits and then clamped, so the total stops at the 32-bit limit.
    FTotalSize = Clamp32(int64_t(FTotalSize) + s);
}

// ---- analyser ----
XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(THeapStatusAnalysor)
void THeapStatusAnalysor::BindProperties(TPropertyBinder<THeapStatusAnalysor>& b) {
    b.prop("NbChunk", &THeapStatusAnalysor::FNbChunk);
    b.prop("TotalChunk", &THeapStatusAnalysor::FTotalChunk);
    b.prop("NbChunk_SuperXalObject", &THeapStatusAnalysor::FNbChunk_SuperXalObject);
    b.prop("TotalChunk_SuperXalObject", &THeapStatusAnalysor::FTotalChunk_SuperXalObject);
    b.prop("DougLeaMallocInfo", &THeapStatusAnalysor::FDougLeaMallocInfo).owned();
}

void THeapStatusAnalysor::RegisterVarGlobal() { gAnalysor = this; }

void THeapStatusAnalysor::ReleaseResources() {
    // Only the registered analyser clears the pointer; releasing another instance leaves it in
    // place.
    if (gAnalysor == this) gAnalysor = nullptr;
    ClearClassInfos();
    XalFreeAndNil(FDougLeaMallocInfo);
    inherited::ReleaseResources();
}

THeapStatusAnalysor* THeapStatusAnalysor::Get() {
    // The new object is not stored here: the pointer is set by RegisterVarGlobal, which has to run
    // while XalNew creates it.
    if (!gAnalysor) XalNew<THeapStatusAnalysor>();
    return gAnalysor;
}

THeapStatusAnalysor* THeapStatusAnalysor::Existing() { return gAnalysor; }

std::string THeapStatusAnalysor::CensusFolder() { return platform::UserDataFolder() + "HeapStatusAnalysor/"; }

std::string THeapStatusAnalysor::ModuleCensusFileName(const std::string& moduleClassName) const {
    char count[16];
    // WriteCensus raises the count after this name is built, so the first census is numbered 0000.
    // The remainder keeps the number to four digits: census 10000 starts again at 0000.
    std::snprintf(count, sizeof count, "%04d", int(FCensusCount % 10000));
    return std::string(count) + "_" + moduleClassName + "_HeapObjectList.qdl";
}

void THeapStatusAnalysor::TakeCensus(const std::string& fileName) {
    if (!FChecked) {
        // Set once, so the folder is emptied only before the first switched census and the files
        // of later modules pile up beside each other.
        FChecked = true;
        FCensusOn = gSwitch();
        if (FCensusOn) DeleteOldCensusFiles();
    }
    if (FCensusOn) WriteCensus(fileName);
}

void THeapStatusAnalysor::TakeModuleCensus(const std::string& moduleClassName) {
    if (!FoundationImports().HeapCensusWriter) return;
    THeapStatusAnalysor* a = Get();
    a->TakeCensus(a->ModuleCensusFileName(moduleClassName));
}

// Does not ask the switch, so it works in a run started without the census.
void THeapStatusAnalysor::WriteObjectListCensus() { Get()->WriteCensus("HeapStatus_ObjectList.qdl"); }

bool THeapStatusAnalysor::WriteCensus(const std::string& fileName) {
    // The counters, the census count and the class summary are brought up to date before the
    // checks below, so they are fresh even when the answer is false. The allocator's figures are
    // taken before the class records are built and add to the heap.
    CountChunks();
    ++FCensusCount;
    CollectClassInfos();
    const std::string name = HeapCensusTarget(fileName);
    const TCensusWriterFn writer = FoundationImports().HeapCensusWriter;
    if (!writer || name.empty()) return false;
    const std::string folder = UsableCensusFolder();
    if (folder.empty()) return false;
    return writer(folder + name, this, FClassInfos);
}

std::string THeapStatusAnalysor::ArenaReport(int arena, int32_t& nb, int32_t& total) {
    struct TKeyInfo {
        int32_t Count = 0;
        std::vector<std::string> Lines;
    };
    std::map<std::string, TKeyInfo> keys;
    int64_t sum = 0;
    int64_t n = 0;
    if (gWalker)
        gWalker(arena, [&](TXalTrackedBlock& b) {
            ++n;
            sum += b.Size;
            // The count and the sum cover every block visited, but a block enters the text only
            // once. As long as the walker passes the same records each time, a later report lists
            // just the blocks added since the one before.
            if (b.Marked) return;
            b.Marked = true;
            std::string key;
            // Blocks are grouped by the first four addresses of their stacks, with 0 for a missing
            // one: a stack of 4096 and 8192 gives "4096 8192 0 0".
            for (size_t i = 0; i < 4; ++i) {
                if (i) key += ' ';
                key += std::to_string(i < b.CallStack.size() ? b.CallStack[i] : 0);
            }
            TKeyInfo& k = keys[key];
            // The group shows the whole stack of its first block; others that differ only beyond
            // the fourth address are counted under it.
            if (k.Count++ == 0)
                for (uintptr_t a : b.CallStack) {
                    char line[32];
                    std::snprintf(line, sizeof line, "0x%llx", static_cast<unsigned long long>(a));
                    k.Lines.push_back(line);
                }
        });
    nb = Clamp32(n);
    total = Clamp32(sum);
    // Most frequent stacks first.
    std::vector<std::pair<std::string, const TKeyInfo*>> order;
    // The pointers lead into the map, which must not change until the text is built. Stacks with
    // equal counts stay in the map's key order.
    for (const auto& [k, v] : keys) order.emplace_back(k, &v);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second->Count > b.second->Count; });
    std::string text;
    for (const auto& [k, v] : order) {
        text += "--- " + std::to_string(v->Count) + " -----------------------------------\r\n";
        for (const std::string& l : v->Lines) text += l + "\r\n";
    }
    return text;
}

void THeapStatusAnalysor::CountChunks() {
    FNbChunk = FTotalChunk = FNbChunk_SuperXalObject = FTotalChunk_SuperXalObject = 0;
    // Runs even without a writer, because the reports also fill the four counters.
    const std::string rootReport = ArenaReport(1, FNbChunk_SuperXalObject, FTotalChunk_SuperXalObject);
    const std::string otherReport = ArenaReport(0, FNbChunk, FTotalChunk);
    if (FoundationImports().HeapCensusWriter) {
        const std::string folder = UsableCensusFolder();
        if (!folder.empty()) {
            platform::WriteWholeFile(folder + "HeapAnalysor_SuperXalObject.txt", rootReport);
            platform::WriteWholeFile(folder + "HeapAnalysor_Other.txt", otherReport);
        }
    }
    XalFreeAndNil(FDougLeaMallocInfo);
    FDougLeaMallocInfo = XalNew<TDougLeaMallocInfo>(gStats());
}

void THeapStatusAnalysor::ClearClassInfos() {
    // The list owns its records, so pointers taken from ClassInfos() are good only until the next
    // census or release.
    for (TXalClassInfo* c : FClassInfos) XalFree(c);
    FClassInfos.clear();
}

void THeapStatusAnalysor::CollectClassInfos() {
    ClearClassInfos();
    std::unordered_map<TXalClassRef, TXalClassInfo*> byClass;
    byClass.reserve(999);
    auto add = [&](TSuperXalObject* o) {
        // The analyser leaves itself out of the summary it is making.
        if (!o || o == this) return;
        // A reference to the map's slot: it is null for a class met for the first time, and
        // storing the new record through it lets the next object of that class find it.
        TXalClassInfo*& info = byClass[o->GetClassType()];
        if (!info) {
            info = XalNew<TXalClassInfo>(o->GetClassType());
            FClassInfos.push_back(info);
        }
        info->AddInstance(o->GetTotalMemorySize());
    };
    if (gWalker)
        gWalker(1, [&](TXalTrackedBlock& b) { add(b.Object); });
    // Both sources feed the same summary, and add does not remember the objects it has seen, so an
    // object should come from only one of them.
    if (gInstances) gInstances(add);
    // Largest counts first; equal counts by class name, so two runs compare line by line.
    std::stable_sort(FClassInfos.begin(), FClassInfos.end(), [](const TXalClassInfo* a, const TXalClassInfo* b) {
        if (a->FNbInstance != b->FNbInstance) return a->FNbInstance > b->FNbInstance;
        return a->FMyClassName < b->FMyClassName;
    });
}
