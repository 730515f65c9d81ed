#pragma once
// The global flags: one object, created at start-up, into which the command-line options are
// copied and which every subsystem reads (sound, language, developer switches, the clocks and
// counters of the task controller). Its fields are published, so data and developer tools
// read and set them by name (the name without its leading F).

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"

class TXalLigneCommande;

// How the start-up copy fills a flag.
enum class TFlagCopy : uint8_t {
    None,              // no option: set by the subsystem that owns it
    Bool,              // the option read as a Boolean
    NotBool,           // the option's opposite
    TextIfGiven,       // the option's text, when it has one
    IntText,           // the option read as an integer, kept as decimal text
    AlwaysOn,          // set whatever the options say
    ModeWord,          // the collector mode option names this flag
    ModeWordDeferred,  // likewise, and only while the collectors do not free at once
};

// Every flag, once, in publishing order (which fixes the network numbers):
// X(type, name, field default, copy, option, option default).
// The field default is what the constructor gives, the option default what the start-up
// copy gives when the arguments say nothing. They differ only where a row says why.
#define XAL_CF_FLAGS(X)                                                                     \
    X(bool, SoundOn, true, None, nullptr, nullptr)                                          \
    X(bool, SoundOffOption, false, NotBool, "-son", "1")                                    \
    X(int32_t, TurnNumber, 0, None, nullptr, nullptr)                                       \
    X(int32_t, StepCount, 0, None, nullptr, nullptr)                                        \
    X(int32_t, FrameNumber, 0, None, nullptr, nullptr)                                      \
    X(double, GameTime, 0, None, nullptr, nullptr)                                          \
    X(double, RealTime, 0, None, nullptr, nullptr)                                          \
    X(double, NonPausableTime, 0, None, nullptr, nullptr)                                   \
    X(float, GameTimeAccumulator, 0, None, nullptr, nullptr)                                \
    X(bool, DevDisplay, false, None, nullptr, nullptr)                                      \
    X(bool, UseFogOfWar, true, None, nullptr, nullptr)                                      \
    X(bool, FogOfWarOption, true, Bool, "-fow", "1")                                        \
    X(bool, UltraControl, false, Bool, "-UltraControl", "0")                                \
    X(bool, Use32Bits, true, Bool, "-Use32Bits", "1")                                       \
    X(std::string, Language, "UK", TextIfGiven, "-langue", "")                              \
    X(bool, DevMode, false, Bool, "-devmode", "0")                                          \
    X(bool, UseRegistry, false, Bool, "-useRegistry", "0")                                  \
    /* Off in a flags object no command line has filled (tools, tests); the game starts */  \
    /* with lazy textures unless told otherwise. */                                         \
    X(bool, TextureLazy, false, Bool, "-TextureLazy", "1")                                  \
    /* A plain start (no configuration file, no "-directx=1") writes nothing to disk. */    \
    X(bool, NoWritingOnDisk, false, Bool, "-NoWritingOnDisk", "1")                          \
    X(bool, Editor, false, Bool, "-Editor", "0")                                            \
    X(bool, ModeDebugForIA, false, Bool, "-ModeDebugForIA", "0")                            \
    X(bool, DetectNotTexGroup, false, Bool, "-DetectNotTexGroup", "0")                      \
    X(bool, DetectNotTexteTraduit, false, Bool, "-DetectNotTexteTraduit", "0")              \
    X(bool, ModeGeneration, false, Bool, "-modeGeneration", "0")                            \
    X(bool, SlowMotion, false, None, nullptr, nullptr)                                      \
    X(bool, DebugScanner, false, None, nullptr, nullptr)                                    \
    X(bool, GCLite, false, ModeWordDeferred, nullptr, nullptr)                              \
    X(bool, NeverCleanGC, false, ModeWord, nullptr, nullptr)                                \
    X(bool, GCAfterLoading, false, ModeWord, nullptr, nullptr)                              \
    X(bool, DevDisplay2, false, None, nullptr, nullptr)                                     \
    X(bool, XalLogCombat, false, Bool, "-XalLogCombat", "0")                                \
    /* Off in a flags object no command line has filled (tools, tests); the game's world */ \
    /* is the arena unless told otherwise. */                                               \
    X(bool, Arene, false, Bool, "-arene", "1")                                              \
    X(bool, MapVide, false, Bool, "-MapVide", "0")                                          \
    X(bool, VolumeSonZero, false, Bool, "-VolumeSonZero", "0")                              \
    X(bool, NoWarningDialog, false, Bool, "-NoWarningDialog", "0")                          \
    X(bool, UseTextureGrouperExcluder, false, Bool, "-UseTextureGrouperExcluder", "0")      \
    X(bool, FloorDisplay, false, None, nullptr, nullptr)                                    \
    X(bool, DebugSelectedUnit, false, None, nullptr, nullptr)                               \
    X(bool, Stripifier, false, Bool, "-Stripifier", "0")                                    \
    X(bool, RessourceMap, false, Bool, "-ressourceMap", "0")                                \
    X(bool, LogReseau, false, Bool, "-LogReseau", "0")                                      \
    /* Empty until the options are copied; the network code's own default codec is 2. */   \
    X(std::string, CodecReseau, "", IntText, "-CodecReseau", "2")                           \
    /* Compiled-in scripts are always used, and QDL files never skip the generated-file */  \
    /* cache, once the start-up copy has run. */                                            \
    X(bool, CompileScript, false, AlwaysOn, nullptr, nullptr)                               \
    X(bool, NoCacheRuleOff, false, AlwaysOn, nullptr, nullptr)                              \
    X(bool, UseDPQdlBin, false, Bool, "-useDPqdlbin", "0")                                   \
    /* Scenes: the world's layers hidden; the game worlds' per-turn display step skipped */ \
    /* (developer pause and sleep); the box tree's visit skipped (high-resolution capture). */ \
    X(bool, HideWorld, false, None, nullptr, nullptr)                                       \
    X(bool, FreezeDisplay, false, None, nullptr, nullptr)                                   \
    X(bool, FreezeVisibility, false, None, nullptr, nullptr)

// Options that fill no one flag of their own.
inline constexpr const char* kModeDesallocOption = "-modeDesalloc";  // read by the ModeWord rows
inline constexpr const char* kNoXalDebugOption = "-noxaldebug";      // "0" switches developer messages on

class TCFFlags : public TSuperXalObject {
    XAL_CLASS(TCFFlags, TSuperXalObject)
public:
    // Takes the global flags slot, and gives it back to the flags it took it from when
    // released (flags made in passing, such as by a walk over every class, orphan nothing);
    // the fields start at their defaults.
    TCFFlags();
    void ReleaseResources() override;

    // Sound is available and not switched off by the options.
    bool IsSoundOn() const { return FSoundOn && !FSoundOffOption; }

#define XAL_DECLARE_FLAG(Type, Name, FieldDefault, ...) Type F##Name = FieldDefault;
    XAL_CF_FLAGS(XAL_DECLARE_FLAG)
#undef XAL_DECLARE_FLAG

private:
    TCFFlags* FPrevious = nullptr;  // the flags whose slot these took
};

// The instance in the global slot; nil before one is created or after it is released.
TCFFlags* CFFlags();

// One flag's row, for the start-up copy and the tests.
struct TFlagRow {
    const char* Name;
    TFlagCopy Copy;
    const char* Option;         // nullptr when no option of its own fills it
    const char* OptionDefault;  // nullptr likewise
};
inline constexpr TFlagRow kFlagRows[] = {
#define XAL_FLAG_ROW(Type, Name, FieldDefault, Copy, Option, OptionDefault) \
    {#Name, TFlagCopy::Copy, Option, OptionDefault},
    XAL_CF_FLAGS(XAL_FLAG_ROW)
#undef XAL_FLAG_ROW
};

// Copies the options (declared and given their defaults by the start-up) into `flags`, and
// switches developer messages on or off from "-noxaldebug". Each row's option default must be
// the game's default of that option in the option table (a test holds them together).
void CopyOptionsToFlags(TXalLigneCommande& options, TCFFlags& flags);

// Sends every option value and every published flag as developer messages.
void SendResolvedOptionsToDebug();
