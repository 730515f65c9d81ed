#include "foundation/services/CommandLineOptions.h"

#include "foundation/services/XalLigneCommande.h"
#include "foundation/text/TextCase.h"

// Rows marked "not read" are accepted so that old command lines and shortcuts still start.
const TCommandLineOption kCommandLineOptions[kCommandLineOptionCount] = {
    {"-initfile", "", ""},
    {"-directx", "0", "1"},
    {"-NoWritingOnDisk", "1", "1"},
    {"-texgroupmode", "a", "a"},
    {kCompileScriptOption, "1", "1"},
    {"-datapath", "", ""},
    {"-modeGeneration", "0", "0"},
    {"-IgnoreWarning3D", "1", "1"},
    {kStartWindowOption, "1", "1"},
    {"-ChoixForKVO", "0", "0"},
    {"-SauvegardeQDL", "0", "0"},
    {"-Stripifier", "0", "0"},
    {"-useRegistry", "0", "0"},
    {"-son", "1", "1"},
    {"-ressourceMap", "0", "0"},
    {"-UseTextureGrouperExcluder", "0", "0"},
    {"-configform", "0", "0"},
    {"-moduleFonctionnelQDLDirty", "0", "0"},
    {"-modeDesalloc", "realfree", "-gclite"},
    {"-langue", "", ""},
    {"-noxaldebug", "1", "1"},
    {"-ModeDebugForIA", "0", "0"},
    {"-MapVide", "0", "0"},
    {"-UltraControl", "0", "0"},
    {"-assertmode", "999", "999"},
    {"-memcounter", "0", "0"},
    {"-scalexfile", "0", "0"},  // not read
    {"-fow", "1", "1"},
    {"-usedecouv", "1", "1"},    // not read
    {"-alldecouv", "0", "0"},    // not read
    {"-datapacker", "1", "0"},
    {"-noQDLNoZZgen", "0", "0"}, // not read
    {"-debug", "0", "0"},
    {"-devmode", "0", "0"},
    {"-logTexture", "0", "0"},      // not read
    {"-logDirectXIni", "0", "0"},   // not read
    {"-logChargement", "0", "0"},   // not read
    {"-logDirectSound", "0", "0"},  // not read
    {kLogReseauDetailOption, "0", "0"},  // not read
    {"-logCaps", "0", "0"},          // not read
    {"-DoCapsTest", "0", "0"},       // not read
    {"-ehelp", "0", "0"},            // not read
    {"-arene", "1", "1"},
    {"-heapAnalysor", "0", "0"},     // not read
    {"-d3dsafemode", "0", "0"},      // not read
    {"-d3dultralog", "0", "0"},      // not read
    {"-d3dultrasafemode", "0", "0"}, // not read
    {"-d3DuseDTX", "0", "0"},        // not read
    {"-idle", "0", "0"},
    {"-TextureLazy", "1", "1"},
    {"-ProfileDump", "0", "0"},
    {"-Res", "1024", "200"},         // not read
    {"-map", "15", "15", TOptionDefault::FromProgram},
    {"-DirectInput", "0", "0"},
    {"-UseWindow", "1", "1"},
    {"-Use32Bits", "1", "1"},
    {"-OptionG", "VeryHigh.qdl", "VeryHigh.qdl"},  // not read
    {"-UseClipper", "1", "1", TOptionDefault::FromUseWindow},
    {"-UseMusic", "1", "1"},
    {"-nature", "1", "1"},
    {"-Editor", "0", "0"},
    {"-ResScaleDebugFonts", "0", "0"},
    {"-DetectNotTexGroup", "0", "0"},
    {"-DetectNotTexteTraduit", "0", "0"},
    {"-XalLogCombat", "0", "0"},
    {"-VolumeSonZero", "0", "0"},
    {"-NoWarningDialog", "0", "0"},
    {"-UseOggCompress", "0", "0"},   // not read
    {"-UseMP3Compress", "0", "0"},   // not read
    {"-fullscreen", "1", "0"},
    {"-NoShadowGen", "0", "0"},
    {"-LogReseau", "0", "0"},
    {"-CodecReseau", "2", "2"},
    {"-AssertBreak", "0", "0"},
    {"-VideoSettingsMod", "0", "0"},
    {"-XalLoadedList_AssertNoDoublon", "1", "1"},
    {"-ResetDecorsProperty", "0", "0"},
    {"-UseRamDisk", "0", "0"},
    {"-NoPoolAllocator", "1", "1"},
    {"-useDPqdlbin", "0", "0"},
    {"-enregistrePreCharger", "0", "0"},
    // The game's run: the graphics backend ("gl", "null"; empty: gl when a display exists),
    // the intro (0 skips it), a screenshot of the main scene every N game seconds, a quit after
    // N turns of a match, the seed of the simulation's random stream (0: from the clock).
    {"-backend", "", ""},
    {"-intro", "1", "1"},
    {"-ShotEvery", "0", "0"},
    {"-QuitAfterTurns", "0", "0"},
    {"-seed", "0", "0"},
};

const TCommandLineOption* FindCommandLineOption(std::string_view name) {
    for (const TCommandLineOption& o : kCommandLineOptions)
        if (XalSameTextAZ(o.Name, name)) return &o;
    return nullptr;
}

void DeclareCommandLineOptions(TXalLigneCommande& options) {
    for (const TCommandLineOption& o : kCommandLineOptions) options.Declare({o.Name});
}

std::string MapOptionDefault(std::string_view programName) {
    const std::string upper = XalUpperAZ(programName);
    const size_t at = upper.find("(MAP");
    if (at == std::string::npos) return "15";
    std::string_view rest = programName.substr(at + 4);
    if (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
    const size_t close = rest.find(')');
    return std::string(close == std::string_view::npos ? rest : rest.substr(0, close));
}

void ApplyCommandLineDefaults(TXalLigneCommande& options, int variant, std::string_view programName) {
    for (const TCommandLineOption& o : kCommandLineOptions) {
        switch (o.Kind) {
            case TOptionDefault::Plain: options.SetDefault(o.Name, variant == 1 ? o.Default1 : o.Default0); break;
            case TOptionDefault::FromProgram: options.SetDefault(o.Name, MapOptionDefault(programName)); break;
            case TOptionDefault::FromUseWindow: options.SetDefault(o.Name, options.GetBool("-UseWindow") ? "1" : "0"); break;
        }
    }
}
