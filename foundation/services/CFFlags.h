#pragma once
// The global flags: one object, created at start-up, into which the command-line options are
// copied and which every subsystem reads (sound, language, developer switches, the clocks and
// counters of the task controller). Its fields are published, so data and developer tools
// read and set them by name (the name without its leading F).

#include <cstdint>
#include <string>

#include "foundation/object/SuperXalObject.h"

class TXalLigneCommande;

class TCFFlags : public TSuperXalObject {
    XAL_CLASS(TCFFlags, TSuperXalObject)
public:
    // Takes the global flags slot; the fields start at their defaults.
    TCFFlags();
    void ReleaseResources() override;

    // Sound is available and not switched off by the options.
    bool IsSoundOn() const { return FSoundOn && !FSoundOffOption; }

    bool FSoundOn = true;
    bool FSoundOffOption = false;
    int32_t FTurnNumber = 0;
    int32_t FStepCount = 0;
    int32_t FFrameNumber = 0;
    double FGameTime = 0;
    double FRealTime = 0;
    double FNonPausableTime = 0;
    float FGameTimeAccumulator = 0;
    bool FDevDisplay = false;
    bool FUseFogOfWar = true;
    bool FFogOfWarOption = true;
    bool FUltraControl = false;
    bool FUse32Bits = true;
    std::string FLanguage = "UK";
    bool FDevMode = false;
    bool FUseRegistry = false;
    bool FTextureLazy = false;
    bool FNoWritingOnDisk = false;
    bool FEditor = false;
    bool FModeDebugForIA = false;
    bool FDetectNotTexGroup = false;
    bool FDetectNotTexteTraduit = false;
    bool FModeGeneration = false;
    bool FSlowMotion = false;
    bool FDebugScanner = false;
    bool FGCLite = false;
    bool FNeverCleanGC = false;
    bool FGCAfterLoading = false;
    bool FDevDisplay2 = false;
    bool FXalLogCombat = false;
    bool FArene = false;
    bool FMapVide = false;
    bool FVolumeSonZero = false;
    bool FNoWarningDialog = false;
    bool FUseTextureGrouperExcluder = false;
    bool FFloorDisplay = false;
    bool FDebugSelectedUnit = false;
    bool FStripifier = false;
    bool FRessourceMap = false;
    bool FLogReseau = false;
    std::string FCodecReseau;
    bool FCompileScript = false;
    bool FNoCacheRuleOff = false;
    bool FUseDPQdlBin = false;
};

// The instance in the global slot; nil before one is created or after it is released.
TCFFlags* CFFlags();

// The options that fill the flags, with the defaults the game starts with.
struct TFlagOption {
    const char* Name;
    const char* Default;
};
extern const TFlagOption kFlagOptions[];
extern const int kFlagOptionCount;

// Declares the flag options, applies their defaults where the arguments gave nothing, and
// copies them into `flags`; "-noxaldebug=0" switches developer messages on.
void CopyOptionsToFlags(TXalLigneCommande& options, TCFFlags& flags);

// Start-up of a program that has no start-up modules yet: creates the option table and the
// flags when missing, reads the process's arguments into them.
void ReadCommandLineIntoFlags();
// Sends every option value and every published flag as developer messages.
void SendResolvedOptionsToDebug();
