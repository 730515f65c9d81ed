#pragma once
// The heap census: on a hidden start-up switch, after each start-up module, a QDL file with the
// allocator's statistics and a per-class summary of the live root objects, plus text reports
// that group tracked blocks by the call stack that allocated them. Every file goes to one
// folder of its own under the per-user data folder, and the census deletes only files there.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/object/SuperXalObject.h"

// The allocator's statistics of one arena.
struct TXalMallocStats {
    int64_t Arena = 0, NbFreeChunks = 0, NbFreeFastBin = 0, Hblks = 0, Hblkhd = 0;
    int64_t Usmblks = 0, Fsmblks = 0, TotalAllocated = 0, TotalFree = 0, Keepcost = 0;
};

class TDougLeaMallocInfo : public TSuperXalObject {
    XAL_CLASS(TDougLeaMallocInfo, TSuperXalObject)
public:
    TDougLeaMallocInfo() = default;
    explicit TDougLeaMallocInfo(const TXalMallocStats& s);

    int32_t Farena = 0, FNbFreeChunks = 0, FNbFreeFastBin = 0, Fhblks = 0, Fhblkhd = 0;
    int32_t Fusmblks = 0, Ffsmblks = 0, FTotalAllocated = 0, FTotalFree = 0, Fkeepcost = 0;
};

// The platform's heap-status record; nothing fills it.
class TXalHeapStatus : public TSuperXalObject {
    XAL_CLASS(TXalHeapStatus, TSuperXalObject)
public:
    uint32_t TotalAddrSpace = 0, TotalUncommitted = 0, TotalCommitted = 0, TotalAllocated = 0;
    uint32_t TotalFree = 0, FreeSmall = 0, FreeBig = 0, Unused = 0, Overhead = 0, HeapErrorCode = 0;
};

class TXalClassInfo : public TSuperXalObject {
    XAL_CLASS(TXalClassInfo, TSuperXalObject)
public:
    TXalClassInfo() = default;
    explicit TXalClassInfo(TXalClassRef cls);
    void AddInstance(int64_t size);

    TXalClassRef GetInfoClass() const { return FClass; }
    int32_t GetMoyenneSize() const { return FNbInstance ? FTotalSize / FNbInstance : 0; }
    // Computed: writing it does nothing.
    void SetMoyenneSize(int32_t) {}

    std::string FMyClassName;
    int32_t FNbInstance = 0;
    int32_t FTotalSize = 0;
    int32_t FMinSize = 0;
    int32_t FMaxSize = 0;

private:
    TXalClassRef FClass = nullptr;
};

// One tracked block of an arena, as the allocator records it (when it does).
struct TXalTrackedBlock {
    TSuperXalObject* Object = nullptr;  // arena 1: the root object in the block; else nil
    int64_t Size = 0;
    bool Marked = false;
    std::vector<uintptr_t> CallStack;
};

class THeapStatusAnalysor;

// ---- hooks ----
// Reads the census switch (once, at the first census). The default looks for
// "-HeapStatusAnalysor=1" among the program's arguments.
using THeapCensusSwitchFn = bool (*)();
void SetHeapCensusSwitchReader(THeapCensusSwitchFn fn);
// The allocator's statistics; the default asks the C library's allocator.
using THeapStatsFn = TXalMallocStats (*)();
void SetHeapStatsSource(THeapStatsFn fn);
// Walks the tracked blocks of arena 0 or 1; none by default (the allocator records nothing).
using TTrackedBlockWalker = std::function<void(int arena, const std::function<void(TXalTrackedBlock&)>& visit)>;
void SetTrackedBlockWalker(TTrackedBlockWalker fn);
// Root objects to summarise when the arena records no blocks (for instance the memory
// monitor's objects); none by default.
using TCensusInstanceSource = std::function<void(const std::function<void(TSuperXalObject*)>& visit)>;
void SetCensusInstanceSource(TCensusInstanceSource fn);

class THeapStatusAnalysor : public TSuperXalObjectSingleton {
    XAL_CLASS(THeapStatusAnalysor, TSuperXalObjectSingleton)
public:
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    // The one analyser, created on first use.
    static THeapStatusAnalysor* Get();
    static THeapStatusAnalysor* Existing();

    // The census folder: UserDataFolder() + "HeapStatusAnalysor/".
    static std::string CensusFolder();
    // The census count in 4 digits, "_", the module's class name and "_HeapObjectList.qdl".
    std::string ModuleCensusFileName(const std::string& moduleClassName) const;

    // After a start-up module: reads the switch the first time (then empties the census
    // folder when it is on), and writes the census when it is on. Only the last component of
    // `fileName` is used: the file always lands in the census folder.
    void TakeCensus(const std::string& fileName);
    // The module framework, after each start-up module: nothing without the QDL text writer;
    // else the analyser (created when missing) takes the census named after the module.
    static void TakeModuleCensus(const std::string& moduleClassName);
    // The developers' key command: the census into "HeapStatus_ObjectList.qdl".
    static void WriteObjectListCensus();
    // False when nothing could be written (no writer, bad name, folder not usable).
    bool WriteCensus(const std::string& fileName);

    int32_t GetCensusCount() const { return FCensusCount; }
    bool IsCensusOn() const { return FCensusOn; }
    bool IsChecked() const { return FChecked; }
    const std::vector<TXalClassInfo*>& ClassInfos() const { return FClassInfos; }
    TDougLeaMallocInfo* GetDougLeaMallocInfo() const { return FDougLeaMallocInfo; }

    int32_t FNbChunk = 0;
    int32_t FTotalChunk = 0;
    int32_t FNbChunk_SuperXalObject = 0;
    int32_t FTotalChunk_SuperXalObject = 0;

private:
    void CountChunks();
    std::string ArenaReport(int arena, int32_t& nb, int32_t& total);
    void CollectClassInfos();
    void ClearClassInfos();

    TDougLeaMallocInfo* FDougLeaMallocInfo = nullptr;
    int32_t FCensusCount = 0;
    bool FChecked = false;
    bool FCensusOn = false;
    std::vector<TXalClassInfo*> FClassInfos;
};

// The census file name reduced to a plain name in the census folder; empty when nothing
// usable is left ("", ".", "..").
std::string HeapCensusTarget(const std::string& fileName);
