#pragma once
// The saved-game index over arbitrary bytes: the save packs of the user's save folder, their
// metadata and the integrity check that comes before a load. The libFuzzer target calls the one
// entry point, and the test suite replays mutations of a save the game wrote through it.
//
// The first byte chooses what the rest is:
//   0  a whole save pack in the save folder (the pack reader, then the metadata it holds);
//   1  the metadata text of a plain save ("-SauvegardeQDL") in its map's folder;
//   2  the metadata text inside a sound pack beside a record file, so that the metadata reader
//      and the entries' check behind the pack's checksum are reached.
// Everything is written below a data folder of the call's own (XDG_DATA_HOME for the call);
// nothing the user has is read or written.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "effects/EffectsClasses.h"
#include "effects/EffectsContext.h"
#include "effects/descriptors/EffetDescriptor.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/files/NewMultiDat.h"
#include "qdl/packs/DataPackSource.h"
#include "qdl/packs/DataTreePacker.h"
#include "qdl/parsing/QDLParser.h"
#include "qdl/save/QDLDatabase_Save.h"
#include "session/SessionClasses.h"
#include "session/SessionContext.h"
#include "session/saves/SauvegardeManager.h"
#include "session/saves/SavedGameMetadata.h"
#include "session/saves/VargantsSauvegarde.h"
#include "session/saves/VersionInfo.h"

// The classes a save names, registered once for the process.
inline void XalFuzzRegisterSaveClasses() {
    static const bool registered = [] {
        RegisterDataLanguageClasses();
        RegisterEffectsClasses();
        RegisterClassForQDL(TVersionInfo::StaticClass());
        RegisterSessionClasses();
        return true;
    }();
    (void)registered;
}

// What the index needs while it reads: a data folder of its own, the database with its loader
// and writer, the packs' opener, the installed maps; all undone at the end of the scope.
class TSaveFuzzWorld {
public:
    TSaveFuzzWorld() {
        XalFuzzRegisterSaveClasses();
        char folder[] = "/tmp/xalfuzz-save-XXXXXX";
        if (!::mkdtemp(folder)) return;
        Home = folder;
        const char* xdg = ::getenv("XDG_DATA_HOME");
        HadXdg = xdg != nullptr;
        if (xdg) SavedXdg = xdg;
        ::setenv("XDG_DATA_HOME", Home.c_str(), 1);
        Program = TVargantsSauvegarde::GetProgramFolder();
        if (!TQDLParser::Global()) Parser = XalNew<TQDLParser>();
        Db = XalNew<TQDLDatabase>();
        Loader = XalNew<TQDLDatabase_Load>();
        Saver = XalNew<TQDLDatabase_Save>();
        KillSwitch = XalNew<TKillAndXalFreeComportement>();
        CreateDataPackSingletons();
        TSessionImports& s = SessionContext().Imports;
        s.IsInstalledMap = [](const std::string& m) { return m == "Duel" || m == "MapDuel"; };
    }
    ~TSaveFuzzWorld() {
        if (Home.empty()) return;
        XalFree(Index);
        if (TVargantsSauvegarde* w = TVargantsSauvegarde::Global()) XalFree(w);
        SessionContext().Imports.IsInstalledMap = nullptr;
        XalFree(KillSwitch);
        TDirectoryManager::SetDataPackOpener(nullptr);
        TNewMultiDat::SetPackLoaderListHook(nullptr);
        XalFree(Saver);
        XalFree(Loader);
        XalFree(Db);
        if (Parser) XalFree(Parser);
        std::error_code ec;
        std::filesystem::remove_all(Home, ec);
        if (HadXdg) ::setenv("XDG_DATA_HOME", SavedXdg.c_str(), 1);
        else ::unsetenv("XDG_DATA_HOME");
    }
    TSaveFuzzWorld(const TSaveFuzzWorld&) = delete;
    TSaveFuzzWorld& operator=(const TSaveFuzzWorld&) = delete;

    bool Ready() const { return !Home.empty(); }
    static void Write(const std::string& path, const std::string& bytes) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The index made over what the folders hold, in packs or in plain folders.
    TSauvegardeManager_Vargant* MakeIndex(bool plain) {
        Index = TSauvegardeManager_Vargant::GlobalOrCreate();
        TVargantsSauvegarde::Global()->ForceMode(plain ? 0 : 1);
        Index->RebuildIndex();
        return Index;
    }

    std::string Home, Program;

private:
    platform::TScopedDialogs Dialogs;
    bool HadXdg = false;
    std::string SavedXdg;
    TQDLParser* Parser = nullptr;
    TQDLDatabase* Db = nullptr;
    TQDLDatabase_Load* Loader = nullptr;
    TQDLDatabase_Save* Saver = nullptr;
    TKillAndXalFreeComportement* KillSwitch = nullptr;
    TSauvegardeManager_Vargant* Index = nullptr;
};

// Every save the index lists has its metadata, a name, and an installed map in a plain folder
// name; checking it before a load answers, whatever the pack holds.
inline void XalFuzzCheckIndex(const TSauvegardeManager_Vargant* index) {
    for (const TSaveMenuEntry& e : index->ListSavesNewestFirst()) {
        const TSavedGameAllInfo* info = index->FindSave(e.Name);
        if (!info || !info->SavedGameMetaData) __builtin_trap();
        const TSavedGameMetadata* m = info->SavedGameMetaData;
        if (m->SavedGameName.empty() || !platform::IsPlainComponent(m->NomCarteDev)) __builtin_trap();
        if (!info->IsPlainSave() && info->ShortDataPackerSAVEFile.rfind("Save\\", 0) != 0) __builtin_trap();
        (void)index->CheckSave(e.Name);
    }
}

inline int XalFuzzSavedGame(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    TSaveFuzzWorld world;
    if (!world.Ready()) return 0;
    const std::string map = "SaveQDL/NoCVS/Duel/";
    switch (data[0] % 3) {
    case 0:
        TSaveFuzzWorld::Write(world.Program + "Save/Save_Fuzz.dat", rest);
        XalFuzzCheckIndex(world.MakeIndex(false));
        break;
    case 1:
        TSaveFuzzWorld::Write(world.Program + map + TVargantsSauvegarde::GetMetaDataFileName(), rest);
        XalFuzzCheckIndex(world.MakeIndex(true));
        break;
    default: {
        const std::string tree = world.Home + "/tree/";
        TSaveFuzzWorld::Write(tree + map + TVargantsSauvegarde::GetMetaDataFileName(), rest);
        TSaveFuzzWorld::Write(tree + map + "Objets3D/Records.qdl", "object Fuzz : TNewList\nend\n");
        try {
            std::filesystem::create_directories(world.Program + "Save");
            PackDataTree(tree, world.Program + "Save/Save_Fuzz.dat");
        } catch (const std::exception&) {
            return 0;
        }
        XalFuzzCheckIndex(world.MakeIndex(false));
        break;
    }
    }
    return 0;
}
