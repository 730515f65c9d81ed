#pragma once
// Every option the program accepts, with its built-in defaults, in the order the defaults are
// applied. Only declared options can hold a value, so an argument naming anything else is
// ignored (old shortcuts carry options no longer read); a value a declared option cannot hold
// is refused before the start. Two variants of defaults exist: 0 for the game, 1 for the
// developer tools.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TXalLigneCommande;

// How a row's default is found.
enum class TOptionDefault : uint8_t {
    Plain,        // the row's text for the variant
    FromProgram,  // "-map": read from the program file's name (MapOptionDefault)
    FromUseWindow,// "-UseClipper": the value "-UseWindow" ended with
};

struct TCommandLineOption {
    const char* Name;
    const char* Default0;
    const char* Default1;
    TOptionDefault Kind = TOptionDefault::Plain;
};

// The options named by their role.
inline constexpr const char* kCompileScriptOption = "-CompileScript";  // forced on at start-up
inline constexpr const char* kStartWindowOption = "-StartWindow";      // the start window shows
inline constexpr const char* kLogReseauDetailOption = "-LogReseauDetail";

inline constexpr int kCommandLineOptionCount = 103;
extern const TCommandLineOption kCommandLineOptions[kCommandLineOptionCount];
const TCommandLineOption* FindCommandLineOption(std::string_view name);

// Declares every option of the table (the values stay as they are).
void DeclareCommandLineOptions(TXalLigneCommande& options);
// The default of "-map" for a program file named `programName`: the text after "(Map", less a
// leading "=", up to the first ")" (any case); "15" when the name holds no "(Map".
std::string MapOptionDefault(std::string_view programName);
// Gives every option without a value its default, in table order.
void ApplyCommandLineDefaults(TXalLigneCommande& options, int variant, std::string_view programName);

// True when the arguments (the program's name first) ask for the usage: "-help", "--help",
// "-h" or "-?", in any case.
bool AsksForCommandLineUsage(const std::vector<std::string>& args);
// The usage: how options are given, then every option with its default for the game.
std::string CommandLineUsage(std::string_view programName);
// One line for each argument whose value its option cannot hold, naming the option: a whole
// number (decimal, or hexadecimal after "$", "x" or "0x") where the option's defaults are whole
// numbers, within 32 bits; "-datapath" naming no folder that holds a "Kardun" data tree
// (ResolveDataPath, with the folders tried). Absent options keep their defaults.
// `exeDir` is the program's folder, ending in "/"; `workingDir` the working folder (empty: the
// process's).
std::vector<std::string> CheckCommandLineValues(const std::vector<std::string>& args, const std::string& exeDir,
                                                const std::string& workingDir = {});

// The data root "-datapath=VALUE" names (VALUE + "/Kardun/"): VALUE as given when absolute;
// else VALUE in the working folder when it holds "Kardun" there, else beside the program as
// the data root always was. Empty when no such folder holds it; `tried` then gets each folder
// looked at, with where it is.
std::string ResolveDataPath(const std::string& value, const std::string& exeDir, const std::string& workingDir,
                            std::vector<std::string>* tried = nullptr);
