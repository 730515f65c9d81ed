// Lights a map's land texture by the sun as the game does when it generates its big texture,
// and copies what a person wants to look at out of the data tree's generated folders:
//     shadingmap [--data=ROOT] [--map=FOLDER] [--texture=NAME] [--out=FOLDER]
//                [--sun=X,Y,Z] [--width=N] [--keep] [-NoShadowGen=1]
// ROOT is the data root (else the tools' copy of the build's in the user's cache), FOLDER the
// map's data folder (Data\Cartes\MapDuel), NAME its land texture (SolMapDuel.tga); the sun is
// the duel arena's unless given. The cut is made again unless --keep: then an up-to-date cut is
// only read. OUT (else ShadingMap in the user's data folder) receives TerrainShadingMap.tga
// (N pixels wide, 512 unless given) and the shaded portions.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "foundation/services/XalLigneCommande.h"
#include "platform/DebugOutput.h"
#include "platform/Dialog.h"
#include "platform/FileSystem.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"
#include "qdl/db/QDLDatabase_Load.h"
#include "qdl/files/DirectoryManager.h"
#include "qdl/parsing/QDLParser.h"
#include "render/core/images/Colours.h"
#include "render/world/RenderWorldClasses.h"
#include "render/world/lightmap/BigTexOfGameWorld.h"
#include "render/world/shading/ShadowmapMaker.h"
#include "world/WorldClasses.h"
#include "world/grid/GameWorld.h"
#include "world/grid/WorldGridSteps.h"
#include "platform/UserStore.h"
#include "tools/common/ToolDataRoot.h"
#include "tools/common/ToolOptions.h"
#include "game/startup/DataLanguageImports.h"

namespace {

std::string ToDisk(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    // The data language's slots of the foundation's import table, as the game fills them.
    const TDataLanguageImports dataLanguage;
    std::string data, map = "Data\\Cartes\\MapDuel", texture = "SolMapDuel.tga",
                      out = platform::UserDataFolder() + "ShadingMap";
    TD3DVector sun = Vec3Set(0, -1, -0.2f);
    int width = 512;
    bool keep = false, noShade = false;
    TToolOptions args("shadingmap", "[options]",
                      "Lights a map's land texture by the sun as the game does for its big texture, and copies the "
                      "shading map and the shaded portions out of the generated folders.");
    args.Data(data, "a copy of the build's data tree in the user's cache");
    args.Text("--map", map, "FOLDER", "the map's data folder (default Data\\Cartes\\MapDuel)");
    args.Text("--texture", texture, "NAME", "the map's land texture (default SolMapDuel.tga)");
    args.Text("--out", out, "FOLDER", "where the pictures go (default " + out + ")");
    args.Custom("--sun", "X,Y,Z", "the sun's direction (default the duel arena's)",
                [&sun](const std::string& v, std::string& error) {
                    char tail = 0;
                    if (std::sscanf(v.c_str(), "%f,%f,%f%c", &sun.x, &sun.y, &sun.z, &tail) == 3) return true;
                    error = "takes three numbers, X,Y,Z";
                    return false;
                });
    args.Int("--width", width, 16, 8192, "N", "the shading map's width in pixels (default 512)");
    args.Flag("--keep", keep, "only read an up-to-date cut instead of making it again");
    args.Custom("-NoShadowGen", "0|1", "1: no shading (the game's option)", [&noShade](const std::string& v, std::string& error) {
        if (v != "0" && v != "1") {
            error = "takes 0 or 1";
            return false;
        }
        noShade = v == "1";
        return true;
    });
    if (const int status = args.Parse(argc, argv); status >= 0) return status;
    std::string error;
    const std::string rootFolder = ToolDataRoot(data, error);
    if (rootFolder.empty()) {
        std::fprintf(stderr, "shadingmap: %s\n", error.c_str());
        return 1;
    }
    if (!map.empty() && map.back() != '\\') map += '\\';

    RegisterDataLanguageClasses();
    RegisterWorldClasses();
    RegisterRenderWorldClasses();
    platform::THeadlessDialogs dialogs;
    platform::SetDialogService(&dialogs);
    auto* db = XalNew<TQDLDatabase>();
    auto* parser = TQDLParser::Global() ? nullptr : XalNew<TQDLParser>();
    auto* config = XalNew<TOptionGraphic_General>();
    SetCurrentGraphicConfig(config);
    config->OptionGraphic_Divers->TerrainGenShadowResolution = width;
    auto* cmd = XalNew<TXalLigneCommande>();
    cmd->Declare({"-NoShadowGen"});
    cmd->SetBool("-NoShadowGen", noShade);
    platform::SetDebugOutputOn(true);
    TDirectoryManager* dm = TDirectoryManager::CreateOnRoot(rootFolder);
    // Where the generated files are: beside the data, or in the user's cache for a data tree
    // that cannot be written.
    const std::string generatedFolder = dm->GeneratedRootFor(nullptr);

    int status = 0;
    TBigTexOfGameWorldNewDalle3D* big = nullptr;
    try {
        TQDLDatabase_Load::Global()->LoadFileInNamespace("CarteInfo", map + "Map.QDL");
        TGameWorld* world = BuildGameWorldFromMapInfo();
        TBigTexTerrain terrain;
        terrain.WorldSize = world->GetWorldSizeX();
        terrain.NbDalle = world->GetSizeInCaseX();
        terrain.GameWorld = world;
        terrain.SunDirection = sun;
        terrain.SunDiffuse = PackARGB(230, 230, 255, 255);
        terrain.SunAmbient = PackARGB(60, 70, 90, 255);
        const std::string name = map + texture;
        if (!keep) {
            std::string header = name.substr(0, name.rfind('\\') + 1) + "zzGen\\" + texture;
            header = header.substr(0, header.rfind('.')) + ".mB16";
            std::filesystem::remove(platform::ResolvePath(generatedFolder + ToDisk(header)));
            platform::ClearFolderCache();
        }
        big = TBigTexOfGameWorldNewDalle3D::Create(terrain, name, false);
        std::filesystem::create_directories(out);
        const std::string shading = TShadowmapMaker::ShadingMapPathOf(big->GetGeneratedPath(name));
        std::filesystem::copy_file(platform::ResolvePath(generatedFolder + ToDisk(shading)), out + "/TerrainShadingMap.tga",
                                   std::filesystem::copy_options::overwrite_existing);
        std::printf("%s: %d x %d portions of %d pixels; shading map %s\n", name.c_str(), int(big->PortionsPerSide()),
                    int(big->PortionsPerSide()), int(big->PortionSize()), (out + "/TerrainShadingMap.tga").c_str());
        for (int32_t i = 0; i < big->PortionsPerSide(); ++i)
            for (int32_t j = 0; j < big->PortionsPerSide(); ++j) {
                const std::string file = big->PortionFileName(i, j);
                const std::string target = out + "/" + file.substr(file.rfind('\\') + 1);
                std::filesystem::copy_file(platform::ResolvePath(generatedFolder + ToDisk(file)), target,
                                           std::filesystem::copy_options::overwrite_existing);
                std::printf("shaded portion %s\n", target.c_str());
            }
        XalFree(world);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shadingmap: %s (data root %s)\n", e.what(), rootFolder.c_str());
        status = 1;
    }
    XalFree(big);
    XalFree(dm);
    XalFree(cmd);
    SetCurrentGraphicConfig(nullptr);
    XalFree(config);
    XalFree(TQDLDatabase_Load::Global());
    XalFree(parser);
    XalFree(db);
    platform::SetDialogService(nullptr);
    return status;
}
