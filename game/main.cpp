// vargants: the game's entry point. It grows into the game with every subsystem.
#include <cstdio>
#include <exception>
#include <string>

#include "foundation/containers/NewDicoEtranger.h"
#include "foundation/containers/XalDico.h"
#include "foundation/memory/BlocMemManager.h"
#include "foundation/object/XalException.h"
#include "foundation/services/DicoProfile.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/WideStringList.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/EarlySwitchReader.h"
#include "foundation/object/EngineSingletons.h"
#include "foundation/memory/HeapArena.h"
#include "foundation/memory/MemoryPageAllocator.h"
#include "foundation/containers/NewList.h"
#include "foundation/memory/PileAlloc.h"
#include "foundation/services/StartupSwitches.h"
#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalMemMonitor.h"
#include "foundation/services/XalProfile.h"
#include "game/XalCluster_SkullRing.h"
#include "platform/SystemInfo.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/db/QDLTransactionManager.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/loading/DicoEtrangerLoader.h"
#include "qdl/loading/LoadingSingletons.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/parsing/ParserState.h"
#include "qdl/parsing/QDLParser.h"

// The edition's version and languages ("VersionInfo" in the global parameters). The session
// layer will own it; the game reads it at start-up to choose the dictionary.
class TVersionInfo : public TSuperXalObject {
    XAL_CLASS(TVersionInfo, TSuperXalObject)
public:
    std::string LangueMere;
    std::string LangueLocale;
    std::string VersionString;
    int32_t VersionNumeroMajeur = 0;
    int32_t VersionNumeroMineur = 0;
    int32_t PatchNumero = 0;
    bool UTF7Encoding = false;
};

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TVersionInfo)
void TVersionInfo::BindProperties(TPropertyBinder<TVersionInfo>& b) {
    b.prop("LangueMere", &TVersionInfo::LangueMere);
    b.prop("LangueLocale", &TVersionInfo::LangueLocale);
    b.prop("VersionString", &TVersionInfo::VersionString);
    b.prop("VersionNumeroMajeur", &TVersionInfo::VersionNumeroMajeur);
    b.prop("VersionNumeroMineur", &TVersionInfo::VersionNumeroMineur);
    b.prop("PatchNumero", &TVersionInfo::PatchNumero);
    b.prop("UTF7Encoding", &TVersionInfo::UTF7Encoding);
}

namespace {

void CreateParserSingletons() {
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    TParserState::Global();
}

constexpr const char* kVersionFile = "DataLight\\GlobalParam\\VersionInfo.qdl";
constexpr const char* kDicoIndexFile = "DataLight\\DicoEtranger\\DicoEtrangerIndex.qdl";

void RegisterGameClasses() {
    RegisterDataLanguageClasses();
    RegisterClassForQDL(TVersionInfo::StaticClass());
}

// Says what was loaded: on stdout for the report, and to the debug viewer.
void Report(const std::string& line) {
    std::printf("  %s\n", line.c_str());
    SendDebugMessage(line);
}

std::string Narrow(const std::u16string& w) {
    std::string r;
    for (char16_t c : w) r += c < 0x80 ? char(c) : '?';
    return r;
}

// The global parameters, then the dictionary of the edition's languages ("-langue" chooses
// another local language).
void LoadStartupData() {
    std::printf("Vargants Arena: data\n");
    Report("data root: " + DirectoryManager()->GetRoot());
    TQDLDatabase_Load* load = TQDLDatabase_Load::Global();
    {
        TQDLTransactionScope transaction;
        load->LoadFile(kVersionFile);
    }
    auto* version = dynamic_cast<TVersionInfo*>(TQDLDatabase::Global()->FindObject("VersionInfo"));
    if (!version) {
        Report(std::string("no VersionInfo in ") + kVersionFile);
        return;
    }
    Report(std::string("loaded ") + kVersionFile + ": VersionInfo \"" + version->VersionString + "\", languages " +
           version->LangueMere + " -> " + version->LangueLocale);
    std::string language = version->LangueLocale;
    std::string option;
    if (TXalLigneCommande* cl = XalLigneCommande()) cl->GetValue("-langue", option);
    if (!option.empty()) language = option;
    TNewDicoEtranger* dico = LoadForeignLanguage(kDicoIndexFile, version->LangueMere, language);
    if (!dico) {
        Report("no dictionary for " + version->LangueMere + " -> " + language + " in " + kDicoIndexFile);
        return;
    }
    Report("data files: " + std::to_string(TXalFileLoaderQDL::BinaryLoadCount()) + " from their zzGen binary, " +
           std::to_string(TXalFileLoaderQDL::SourceLoadCount()) + " parsed from their text");
    const int count = dico->GetDicoTraduction() ? dico->GetDicoTraduction()->GetCount() : 0;
    Report(std::string("loaded ") + kDicoIndexFile + " and I18N/DicoEtranger: " + std::to_string(count) +
           " translations, \"Jouer\" reads \"" + Narrow(dico->Translate("Jouer")) + "\"");
}

// What the start-up loaded goes before the database does.
void ReleaseStartupData() {
    TQDLDatabase* db = TQDLDatabase::Global();
    if (!db) return;
    SetDicoEtranger(nullptr);
    db->KillNamespace("I18N");
    XalFree(db->FindObject("VersionInfo"));
}

void PrintArena(int index, const char* role) {
    const TXalHeapStatistics s = GetHeapStatistics(index);
    std::printf("  arena %d (%s): %zu KB held, %zu bytes in use, %zu blocks served\n", index, role,
                s.ArenaBytes / 1024, s.Allocated, s.Allocations);
}

void PrintMemoryReport() {
    const TXalStartupState& st = XalStartupState();
    std::printf("Vargants Arena: memory layer\n");
    std::printf("  memory manager: %s\n",
                st.OwnHeap ? "own arenas (segregated free lists)" : "platform manager (switch off)");
    PrintArena(0, "general");
    PrintArena(1, "objects");
    TPileAlloc* pile = PileAllocIfAny();
    std::printf("  pile: %s, block of %zu KB%s\n", st.PileEnabled ? "enabled" : "disabled",
                pile ? pile->GetBlockSize() / 1024 : size_t(0), pile && pile->HasBlock() ? " in use" : " not taken yet");
    const TPageStockStats pages = GetMemoryPageAllocator().GetStats();
    std::printf("  page stock: %d of 64 KB (at most %d), %d of 4 KB (at most %d)\n", pages.Count64K,
                pages.Max64K, pages.Count4K, pages.Max4K);
    if (TBlocMem_Manager* m = NewListCellManager())
        std::printf("  cell allocator TNewList: cells of %zu bytes, %d a page, %d page(s)\n", m->GetCellSize(),
                    m->GetCellsPerPage(), m->GetPageCount());
    const TXalGCModes& modes = XalGCModes();
    std::printf("  collector mode: %s (%s, %s)\n", st.CollectorMode,
                modes.ImmediateFree ? "immediate free" : "deferred release", modes.NoRing ? "no ring" : "rings");
}

}  // namespace

int main(int argc, char** argv) {
    // The switches that choose the memory manager are read before the first root object.
    SetEarlyArguments(argc, argv);
    SetUpMemoryLayer();
    platform::SetProcessArguments(argc, argv);

    TEngineSingletonCreators upper;
    upper.DataSources = &CreateDataSourceAndDatabaseSingletons;
    upper.Parser = &CreateParserSingletons;
    upper.Loading = &CreateLoadingSingletons;
    upper.ClassRegistration = &RegisterGameClasses;
    CreateEngineSingletons(upper);
    // The inspector's entry registers itself in the database.
    TDicoProfile* profiles = XalNew<TDicoProfile>();
    ReadCommandLineIntoFlags();
    ReadMemCounterSwitch();
    DirectoryManager()->ApplyStartupOptions();
    SendResolvedOptionsToDebug();

    // A first list, so the report shows the cell allocator at work.
    TNewList* probe = XalNew<TNewList>();
    PrintMemoryReport();
    XalFree(probe);

    int status = 0;
    try {
        LoadStartupData();
    } catch (const EQuitGame& e) {
        std::fprintf(stderr, "vargants: %s\n", e.what());
        status = e.ExitStatus();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vargants: the data could not be loaded: %s\n", e.what());
        status = 1;
    }
    // The start-up modules, then the main loop until the program quits.
    if (status == 0) status = RunVargants();
    ReleaseStartupData();
    XalFree(profiles);
    DoneProfileCategories();
    return status;
}
