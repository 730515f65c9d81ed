/*
 * Brings up the engine base: the singletons, the command line and its defaults, the data
 * directories and the assertion handlers. Initialise creates the singletons first, then settles
 * the options and copies them to the globals, and only then runs the steps that depend on them.
 * Much of the shared state sits in file-level pointers, which are set on creation and cleared on
 * release. Run-wide objects made here are handed to the parent application module, which frees
 * them at the end.
 */
#include "app/modules/XalCluster_XalvorBase.h"

#include <cstdio>
#include <memory>

#include "app/AppClassList.h"
#include "app/forms/fmVeryFirstWindow.h"
#include "app/modules/ModuleSteps.h"
#include "app/modules/XalCluster_Application.h"
#include "app/settings/DataCfgReader.h"
#include "app/settings/GraphicSettingsStore.h"
#include "app/settings/XalAssertHandler.h"
#include "app/settings/XalLigneCommandeQDL.h"
#include "foundation/containers/XalDico.h"
#include "foundation/math/D3DVector.h"
#include "foundation/memory/XalGC.h"
#include "foundation/memory/XalMemMonitor.h"
#include "foundation/object/EngineSingletons.h"
#include "foundation/object/XalException.h"
#include "foundation/services/CFFlags.h"
#include "foundation/services/CommandLineOptions.h"
#include "foundation/services/DicoProfile.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalOperationCounterManager.h"
#include "foundation/services/XalProfile.h"
#include "foundation/text/TextCase.h"
#include "foundation/text/XalUtils.h"
#include "platform/Application.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "platform/SystemInfo.h"
#include "platform/UserStore.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLLoadInstance.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/Progressor.h"
#include "qdl/loading/LoadingContext.h"
#include "qdl/loading/LoadingSingletons.h"
#include "qdl/loading/XalFileLoaderQDL.h"
#include "qdl/model/MemQDLObject.h"
#include "qdl/model/MemQDLTemplate.h"
#include "qdl/model/QDLTables.h"
#include "qdl/model/XALBBase.h"
#include "qdl/packs/DataPackSource.h"
#include "qdl/parsing/ParserState.h"
#include "qdl/parsing/QDLParser.h"

XAL_IMPLEMENT_CLASS(TXalCluster_XalvorBase)
XAL_IMPLEMENT_CLASS(TXalCluster_XalvorBase_SkullRing)
XAL_IMPLEMENT_CLASS(TXalRegedit)
XAL_IMPLEMENT_CLASS(TMultiSingletonCreator)

namespace {
TXalCluster_XalvorBase* gXalvorBase = nullptr;
TXalRegedit* gRegedit = nullptr;
TMultiSingletonCreator* gMultiSingletonCreator = nullptr;
std::unique_ptr<TXalOperationCounterManager> gOperationCounters;
// While this is true, DeveloperCommandsAllowed refuses, whatever the switches say.
bool gNetworkSessionOpen = false;
TDicoProfile* gDicoProfile = nullptr;  // the inspector's entry, registered in the database
// Stays 0 until Initialise reads the cycle counter, just before AfterCommandLine.
int64_t gIncrementalProfileStart = 0;

// The data-pack reader is installed with the file sources, so that "-datapacker" finds it.
void CreateDataSingletons() {
    CreateDataPackSingletons();
    CreateDataSourceAndDatabaseSingletons();
}

// The parser and the database are made only when missing, so a root run again, or a caller that
// brought its own database, keeps what it has.
void CreateParserSingletons() {
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    TParserState::Global();
    if (!TQDLDatabase::Global()) XalNew<TQDLDatabase>();
}

void RegisterBaseClasses() {
    RegisterDataLanguageClasses();
    if (!XalRegedit()) XalNew<TXalRegedit>();
    RegisterAppClasses();
}

void CreateLoadingSingletonsAndSettingsReader() {
    CreateLoadingSingletons();
    TDataCfgReader::Global();
}

void MakeCaracRegistry(TXalCluster&) { CreateCaracRegistry(); }

const TModuleStep kSkullRingSteps[] = {
    {"the global list in which the terrain characteristics register", 2, &MakeCaracRegistry},
    {"TMobile among the classes the object-dependency analyser skips", 7},
};
// Binds the table to the class name during static initialisation; the SkullRing Initialise passes
// the same table to RunModuleSteps.
const TModuleStepRegistrar kSkullRingRegistrar{"TXalCluster_XalvorBase_SkullRing", kSkullRingSteps};

// Both separators count: "bin/run" and "bin\run" give "run", a bare "run" comes back unchanged,
// and a path that ends in a separator gives an empty string.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// ---- the module ----

TXalCluster_XalvorBase::TXalCluster_XalvorBase() {
    // Done in the constructor because the whole tree is built before anything runs, so the
    // categories are there for the first Run. Categories that are already set up are kept.
    if (!ProfileCategoriesReady()) InitProfileCategories();
}

void TXalCluster_XalvorBase::RegisterVarGlobal() { gXalvorBase = this; }

void TXalCluster_XalvorBase::ReleaseResources() {
    // Only the module still registered takes the shared state down; an older instance released
    // late leaves it to its successor. The profile entry is also set to null, so that a later
    // Initialise makes a new one.
    if (gXalvorBase == this) {
        gXalvorBase = nullptr;
        XalFreeAndNil(gDicoProfile);
        ReleaseCaracRegistry();
        // Replaces the function that CopyOptionsToGlobals installed with an empty one.
        SetVideoSettingsModSource({});
    }
    inherited::ReleaseResources();
}

TXalCluster_XalvorBase* TXalCluster_XalvorBase::Global() { return gXalvorBase; }

void TXalCluster_XalvorBase::CreateOperationCounterManager() {
    if (!gOperationCounters) gOperationCounters = std::make_unique<TXalOperationCounterManager>();
}

void TXalCluster_XalvorBase::Initialise() {
    inherited::Initialise();
    CreateMemCheckManager();
    if (!CFFlags()) XalNew<TCFFlags>();
    // The loaders' reports are counted and timed.
    TProgressor* const progressor = Progressor();
    if (!progressor) XalNew<TProgressorSaveTime>();
    // These pointers are taken before the singletons are created, so the comparisons below can
    // tell what this run made from what was there before. A database that already existed compares
    // equal and is not given to the root to free.
    TQDLDatabase* const database = TQDLDatabase::Global();
    TDirectoryManager* const directories = DirectoryManager();
    TXalLigneCommande* const options = XalLigneCommande();
    CreateAllEngineSingletons();
    if (!gDicoProfile) gDicoProfile = XalNew<TDicoProfile>();
    // Null when there is no parent or when it is of another class. Variant 0 is then used, nothing
    // is handed over for freeing and AfterCommandLine is not called.
    auto* app = dynamic_cast<TXalCluster_Application*>(GetParent());
    // This creates the options object if there is still none, so it must come before the test that
    // decides whether the options belong to this run.
    SetCommandLineDefaults(app ? app->GetDefaultsVariant() : 0, platform::ProcessArguments(),
                           platform::Application().Title());
    // What this run made goes with the program's root.
    if (app) {
        // The order of these four tests is the order in which the root will free the objects.
        if (Progressor() != progressor)
            app->KeepRunObject(Progressor(), [] { return static_cast<TSuperXalObject*>(Progressor()); });
        if (TQDLDatabase::Global() != database)
            app->KeepRunObject(TQDLDatabase::Global(), [] { return static_cast<TSuperXalObject*>(TQDLDatabase::Global()); });
        if (DirectoryManager() != directories)
            app->KeepRunObject(DirectoryManager(), [] { return static_cast<TSuperXalObject*>(DirectoryManager()); });
        if (XalLigneCommande() != options)
            app->KeepRunObject(XalLigneCommande(), [] { return static_cast<TSuperXalObject*>(XalLigneCommande()); });
    }
    ApplyFunctionalModuleDirtyOption();
    if (!MultiSingletonCreator()) XalNew<TMultiSingletonCreator>();
    if (TDirectoryManager* dm = DirectoryManager()) {
        // No data pack is built yet: when none can be opened the disk stays the source.
        try {
            // Only an EXalError is absorbed here; an exception of another kind leaves Initialise
            // and goes through Run to the caller.
            dm->ApplyStartupOptions();
        } catch (const EXalError& e) {
            SendDebugMessage(std::string("Data pack not used, data read from disk : ") + e.what());
        }
    }
    gIncrementalProfileStart = ReadCycleCounterInt();
    if (app) app->AfterCommandLine();
    ListVectDeg();  // the table of headings by degree, built once here rather than mid-game
    InstallAssertHandlers();
    SendResolvedOptionsToDebug();
}

void TXalCluster_XalvorBase_SkullRing::Initialise() {
    // The inherited call settles the singletons and the options before the splash is updated and
    // the steps run.
    inherited::Initialise();
    UpdateSplash();
    RunModuleSteps(*this, kSkullRingSteps);
}

// ---- singletons ----

TXalRegedit::TXalRegedit() { gRegedit = this; }
void TXalRegedit::ReleaseResources() {
    // The constructor makes the newest instance the global one, so an instance that has been
    // replaced must not clear the pointer.
    if (gRegedit == this) gRegedit = nullptr;
    TSuperXalObject::ReleaseResources();
}
TXalRegedit* XalRegedit() { return gRegedit; }

TMultiSingletonCreator::TMultiSingletonCreator() { gMultiSingletonCreator = this; }
void TMultiSingletonCreator::ReleaseResources() {
    if (gMultiSingletonCreator == this) gMultiSingletonCreator = nullptr;
    TSuperXalObject::ReleaseResources();
}
TMultiSingletonCreator* MultiSingletonCreator() { return gMultiSingletonCreator; }

void CreateAllEngineSingletons() {
    // The foundation's CreateEngineSingletons receives the routines of the higher layers as
    // function pointers. It decides when each one runs; the order of the assignments here has no
    // effect.
    TEngineSingletonCreators upper;
    upper.DataSources = &CreateDataSingletons;
    upper.Parser = &CreateParserSingletons;
    upper.Loading = &CreateLoadingSingletonsAndSettingsReader;
    upper.ClassRegistration = &RegisterBaseClasses;
    CreateEngineSingletons(upper);
}

// ---- options ----

void LoadConfigIni(const std::string& fileName) {
    const bool absolute = !fileName.empty() && fileName[0] == '/';
    // Only a leading '/' makes a name absolute: "/etc/a.ini" is used as it is, while "a.ini" is
    // appended to the executable's directory.
    const std::string path = absolute ? fileName : GetExeDir() + fileName;
    std::string text;
    // A missing or unreadable file is reported and the function returns before it touches the
    // options, so start-up goes on without it.
    if (!platform::FileExists(path)) {
        platform::ShowMessage("Fichier Config Ini non trouvé (" + path + ")");
        return;
    }
    // The name comes from outside: a device or a huge file must not be read until memory ends.
    std::string why;
    if (!platform::ReadRegularFile(path, kConfigIniMaxBytes, text, why)) {
        platform::ShowMessage("Fichier Config Ini illisible (" + path + ") : " + why);
        return;
    }
    TXalLigneCommande* options = XalLigneCommande();
    if (!TQDLParser::Global()) XalNew<TQDLParser>();
    // The text goes through the ordinary data parser with a database in place. One made just for
    // this call is freed at the end, one already in use stays.
    const bool ownDatabase = !TQDLDatabase::Global();
    if (ownDatabase) XalNew<TQDLDatabase>();
    TQDLLoadInstance* instance = XalNew<TQDLLoadInstance>();
    std::string message;
    if (!LoadQDLText(text, instance, &message)) {
        platform::ShowMessage("Fichier Config Ini illisible (" + path + ") : " + message);
    } else {
        for (TSuperXalObject* o : instance->LoadedObjects) {
            auto* config = dynamic_cast<TXalLigneCommandeQDL*>(o);
            // Objects of another class or without a dictionary are passed over, and the break
            // below stops after the first one that qualifies, so a second block in the file has no
            // effect. Entries that are not TXALBBase values are skipped too.
            if (!config || !config->FDico || !options) continue;
            TNewStringList* names = config->FDico->GetNameList();
            for (int i = 0; i < names->GetCount(); ++i) {
                const std::string& name = names->GetString(i);
                if (auto* v = dynamic_cast<TXALBBase*>(config->FDico->Find(name)))
                    options->SetDefault(name, v->GetAsRawText());
            }
            // The name list was handed out for this loop and is freed here, on its own, before the
            // search ends.
            XalFree(names);
            break;
        }
    }
    // Reached after a failed parse as well. The loaded text is released through the instance, so
    // this must come before the instance is freed, and the database made here goes last.
    ReleaseLoadedText(instance);
    XalFree(instance);
    if (ownDatabase) XalFree(TQDLDatabase::Global());
}

void SetCommandLineDefaults(int variant, const std::vector<std::string>& args, const std::string& title) {
    TXalLigneCommande* o = XalLigneCommande();
    if (!o) o = XalNew<TXalLigneCommande>();
    // The options are declared before the arguments are parsed, and the defaults that depend on
    // the result are filled in afterwards.
    DeclareCommandLineOptions(*o);
    o->ParseArguments(args);

    std::string initFile;
    o->GetValueDefault("-initfile", "", initFile);
    // The stored name is consulted only for variant 0 and only when the command line gave none. It
    // is also written back to the option, so later readers see the file that was used.
    if (initFile.empty() && variant == 0) {
        std::string stored;
        if (platform::ReadUserValue("Software\\Xalvor Systems\\" + title, "InitFile", stored)) {
            initFile = stored;
            o->SetValue("-initfile", stored);
        }
    }
    // The branch depends on the name alone: if the file cannot be read, its message is shown and
    // start-up continues on this path, without the -directx default.
    if (!initFile.empty()) {
        LoadConfigIni(initFile);
        o->SetDefault("-NoWritingOnDisk", "1");
    } else {
        // Variant 1 gets "1" and every other variant "0". The option is read back on the next
        // line, so with variant 0 and no arguments the else branch is taken.
        o->SetDefault("-directx", variant == 1 ? "1" : "0");
        if (o->GetBool("-directx")) {
            o->SetDefault("-NoWritingOnDisk", "0");
        } else {
            // A plain double-click start: stray arguments are not trusted.
            o->ClearValues();
            o->SetDefault("-NoWritingOnDisk", "1");
        }
    }
    // The first argument is reduced to its file name, "/opt/run" to "run"; an empty list gives an
    // empty string, because args[0] would not exist.
    ApplyCommandLineDefaults(*o, variant, args.empty() ? std::string() : FileNameOf(args[0]));
    // Comes last, so the globals receive the options with the defaults and the file's entries
    // already in.
    CopyOptionsToGlobals();
}

namespace {
// The collectors take the switches -ModeDesalloc set in the flags; a mode other than plain
// freeing is told on stderr, so a run shows what it asked for (a "gclite" the free-at-once
// collectors ignore included).
void ApplyCollectorOptions(TXalLigneCommande& o, const TCFFlags& f) {
    // The switches are set before the option text is looked at, so both paths below leave the
    // collectors configured and differ only in where the mode is reported.
    const std::string mode = SetCollectorSwitches(f.FGCLite, f.FNeverCleanGC, f.FGCAfterLoading);
    std::string asked;
    o.GetValue(kModeDesallocOption, asked);
    if (asked.empty() || XalSameTextAZ(asked, "realfree")) {
        SendDebugMessage(mode);
        return;
    }
    std::fprintf(stderr, "%s: -ModeDesalloc=%s: %s\n", platform::kProgramTitle, asked.c_str(), mode.c_str());
    // Flushed at once, so the line is out even if the process ends abruptly later.
    std::fflush(stderr);
}
}  // namespace

void CopyOptionsToGlobals() {
    TXalLigneCommande* o = XalLigneCommande();
    // Without options the globals keep their values, whereas missing flags are created so that
    // there is somewhere to copy to.
    if (!o) return;
    TCFFlags* f = CFFlags();
    if (!f) f = XalNew<TCFFlags>();
    // The forced values are written before CopyOptionsToFlags reads the options; set later, they
    // would not reach the flags.
    if (o->GetBool("-configform")) o->SetValue(kStartWindowOption, "0");
    // Compiled-in scripts are always used.
    o->SetValue(kCompileScriptOption, "1");
    CopyOptionsToFlags(*o, *f);
    // Must follow the copy, since it reads the collector flags from there.
    ApplyCollectorOptions(*o, *f);
    gXalAssertLevel = o->GetInt("-assertmode");
    ReadMemCounterSwitch();
    // The video presets ask the option each time: the developer may set it later.
    SetVideoSettingsModSource([] {
        TXalLigneCommande* options = XalLigneCommande();
        return options && options->GetBool("-VideoSettingsMod");
    });
}

void ApplyFunctionalModuleDirtyOption() { ApplyLoadingOptions(); }

int64_t IncrementalProfileStart() { return gIncrementalProfileStart; }

bool DeveloperCommandsAllowed() {
    const TCFFlags* f = CFFlags();
    TXalLigneCommande* o = XalLigneCommande();
    // Either the developer flag or -debug is enough, and a missing flags or options object counts
    // as not asked. With -debug given and a network session open, the answer is still false.
    const bool asked = (f && f->FDevMode) || (o && o->GetBool("-debug"));
    return asked && !gNetworkSessionOpen;
}

void SetNetworkSessionOpen(bool open) { gNetworkSessionOpen = open; }
