#include "foundation/services/CommandLineOptions.h"

#include <cstdint>
#include <filesystem>

#include "foundation/services/XalLigneCommande.h"
#include "foundation/text/TextCase.h"
#include "platform/FileSystem.h"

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
    // A match played by the computer alone (every camp the computer's), and a quit after N
    // turns of the match, counted from its first turn once the map is loaded, with the list
    // of its units.
    {"-IAContreIA", "0", "0"},
    {"-MatchTurns", "0", "0"},
    // Automated test tasks started once the world stands: "Plancher+Combat+Altar+RandomKill".
    {"-TaskTest", "", ""},
    // N more foot soldiers a side, in ranks behind each camp's own (a big fight's cost).
    {"-ExtraSoldiers", "0", "0"},
    // A recorded input script played through the game's input, one line an event (tests, demos).
    {"-InputScript", "", ""},
    // Saved games from the command line: a quick save at a turn of the match, a save played
    // first, and the file that gets the digest of the units (at the save, else at the end).
    {"-SaveAtTurn", "", ""},
    {"-LoadSave", "", ""},
    {"-Digest", "", ""},
    // The file that gets the digest of every turn of the match, each after its turn's line (the
    // first turn two runs part at is found by comparing two such files).
    {"-DigestEachTurn", "", ""},
    // Network play from the command line: host a session ("-Host", or "-Host=PORT"), or join the
    // one hosted at "-RemoteHost=HOST:PORT" ("-RemoteHost=HOST": the configuration's port); the
    // host's match waits at its first turn for N joiners to catch up (60 s at most).
    {"-Host", "", ""},
    {"-RemoteHost", "", ""},
    {"-WaitJoiners", "0", "0"},
    // A headless run given no map, input script or save ends after S seconds in the menus (0:
    // they wait for ever, as a test that interrupts an idle start wants).
    {"-MenuWait", "300", "300"},
    // The game's sound mixed by game time into a WAVE file instead of an output, which stops at a
    // size limit in MB.
    {"-SoundCapture", "", ""},
    {"-SoundCaptureMB", "512", "512"},
    // A peer that acknowledges nothing for S seconds is lost (0: the transport's own bounds,
    // 5 to 30 s).
    {"-NetTimeout", "0", "0"},
    // The tournament editor logs where each of its controls is drawn, whenever that changes (a
    // test that drives it with the pointer reads it).
    {"-EditorLayoutLog", "0", "0"},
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

namespace {

bool IsDecimal(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

// An option whose every default is a whole number takes whole numbers.
bool TakesWholeNumbers(const TCommandLineOption& o) {
    return o.Kind == TOptionDefault::Plain && IsDecimal(o.Default0) && IsDecimal(o.Default1);
}

// The integer rule of XalTextToInt, without its leniency: all of the text is the number.
// 0 when it is one, 1 when it is no number, 2 when it is beyond 32 bits.
int WholeNumberProblem(std::string_view t) {
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    int base = 10;
    if (i < t.size() && (t[i] == '$' || t[i] == 'x' || t[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size()) return 1;
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    uint64_t v = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) return 1;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > limit) return 2;
    }
    return 0;
}

}  // namespace

bool AsksForCommandLineUsage(const std::vector<std::string>& args) {
    for (size_t k = 1; k < args.size(); ++k)
        for (const char* asked : {"-help", "--help", "-h", "-?"})
            if (XalSameTextAZ(args[k], asked)) return true;
    return false;
}

std::string CommandLineUsage(std::string_view programName) {
    std::string out = "usage: " + std::string(programName) +
                      " [-option=value ...]\n"
                      "Vargants Arena. Options are given as -name=value (names in any case); an option left out "
                      "keeps its default.\n"
                      "-son=0 starts without sound; -datapath=FOLDER reads the data from FOLDER/Kardun (FOLDER as "
                      "given when absolute, else in the working folder, else beside the program); -datapacker=1 "
                      "reads the data pack Data01.dat.\n\noptions and their defaults:\n";
    for (const TCommandLineOption& o : kCommandLineOptions) {
        std::string line = "  " + std::string(o.Name);
        if (line.size() < 34) line.resize(34, ' ');
        switch (o.Kind) {
            case TOptionDefault::Plain: line += *o.Default0 ? o.Default0 : "(empty)"; break;
            case TOptionDefault::FromProgram: line += "15, or what the program's name holds after \"(Map\""; break;
            case TOptionDefault::FromUseWindow: line += "the value of -UseWindow"; break;
        }
        out += line + "\n";
    }
    out += "  -help, --help, -h              this text\n";
    return out;
}

std::string ResolveDataPath(const std::string& value, const std::string& exeDir, const std::string& workingDir,
                            std::vector<std::string>* tried) {
    namespace fs = std::filesystem;
    const std::string v = platform::ToSlashes(value);
    std::vector<std::pair<std::string, const char*>> folders;
    if (fs::path(v).is_absolute()) {
        folders.push_back({v, "as given"});
    } else {
        const std::string here = workingDir.empty() ? platform::CurrentFolder() : workingDir;
        folders.push_back({here + (here.empty() || here.back() == '/' ? "" : "/") + v, "in the working folder"});
        folders.push_back({exeDir + v, "beside the program"});
    }
    for (const auto& [folder, where] : folders) {
        const std::string tree = fs::path(folder + "/Kardun").lexically_normal().string();
        std::error_code ec;
        if (fs::is_directory(tree, ec)) return tree + "/";
        if (tried) tried->push_back(tree + " (" + where + ")");
    }
    return {};
}

std::vector<std::string> CheckCommandLineValues(const std::vector<std::string>& args, const std::string& exeDir,
                                                const std::string& workingDir) {
    std::vector<std::string> problems;
    for (size_t k = 1; k < args.size(); ++k) {
        const std::string& a = args[k];
        const size_t eq = a.find('=');
        if (a.empty() || a[0] != '-' || eq == std::string::npos) continue;
        const TCommandLineOption* o = FindCommandLineOption(std::string_view(a).substr(0, eq));
        if (!o) continue;
        std::string value = a.substr(eq + 1);
        if (!value.empty() && value[0] == '"') value = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
        if (TakesWholeNumbers(*o)) {
            if (const int problem = WholeNumberProblem(value); problem == 1)
                problems.push_back(a + ": " + o->Name + " takes a whole number");
            else if (problem == 2)
                problems.push_back(a + ": " + o->Name + " is out of range (a whole number of 32 bits)");
        } else if (XalSameTextAZ(o->Name, "-datapath") && !value.empty()) {
            std::vector<std::string> tried;
            if (ResolveDataPath(value, exeDir, workingDir, &tried).empty()) {
                std::string list;
                for (const std::string& t : tried) list += (list.empty() ? "" : ", ") + t;
                problems.push_back(a + ": no data tree " + value + "/Kardun: tried " + list +
                                   " (-datapath names a folder that holds Kardun)");
            }
        }
    }
    return problems;
}
