#include "foundation/services/CFFlags.h"

#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "foundation/text/TextCase.h"

namespace {
TCFFlags* gFlags = nullptr;
}  // namespace

TCFFlags* CFFlags() { return gFlags; }

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TCFFlags)
void TCFFlags::BindProperties(TPropertyBinder<TCFFlags>& b) {
    b.prop("SoundOn", &TCFFlags::FSoundOn).def(true);
    b.prop("SoundOffOption", &TCFFlags::FSoundOffOption).def(false);
    b.prop("TurnNumber", &TCFFlags::FTurnNumber).def(0);
    b.prop("StepCount", &TCFFlags::FStepCount).def(0);
    b.prop("FrameNumber", &TCFFlags::FFrameNumber).def(0);
    b.prop("GameTime", &TCFFlags::FGameTime).def(0.0);
    b.prop("RealTime", &TCFFlags::FRealTime).def(0.0);
    b.prop("NonPausableTime", &TCFFlags::FNonPausableTime).def(0.0);
    b.prop("GameTimeAccumulator", &TCFFlags::FGameTimeAccumulator).def(0.0);
    b.prop("DevDisplay", &TCFFlags::FDevDisplay).def(false);
    b.prop("UseFogOfWar", &TCFFlags::FUseFogOfWar).def(true);
    b.prop("FogOfWarOption", &TCFFlags::FFogOfWarOption).def(true);
    b.prop("UltraControl", &TCFFlags::FUltraControl).def(false);
    b.prop("Use32Bits", &TCFFlags::FUse32Bits).def(true);
    b.prop("Language", &TCFFlags::FLanguage);
    b.prop("DevMode", &TCFFlags::FDevMode).def(false);
    b.prop("UseRegistry", &TCFFlags::FUseRegistry).def(false);
    b.prop("TextureLazy", &TCFFlags::FTextureLazy).def(false);
    b.prop("NoWritingOnDisk", &TCFFlags::FNoWritingOnDisk).def(false);
    b.prop("Editor", &TCFFlags::FEditor).def(false);
    b.prop("ModeDebugForIA", &TCFFlags::FModeDebugForIA).def(false);
    b.prop("DetectNotTexGroup", &TCFFlags::FDetectNotTexGroup).def(false);
    b.prop("DetectNotTexteTraduit", &TCFFlags::FDetectNotTexteTraduit).def(false);
    b.prop("ModeGeneration", &TCFFlags::FModeGeneration).def(false);
    b.prop("SlowMotion", &TCFFlags::FSlowMotion).def(false);
    b.prop("DebugScanner", &TCFFlags::FDebugScanner).def(false);
    b.prop("GCLite", &TCFFlags::FGCLite).def(false);
    b.prop("NeverCleanGC", &TCFFlags::FNeverCleanGC).def(false);
    b.prop("GCAfterLoading", &TCFFlags::FGCAfterLoading).def(false);
    b.prop("DevDisplay2", &TCFFlags::FDevDisplay2).def(false);
    b.prop("XalLogCombat", &TCFFlags::FXalLogCombat).def(false);
    b.prop("Arene", &TCFFlags::FArene).def(false);
    b.prop("MapVide", &TCFFlags::FMapVide).def(false);
    b.prop("VolumeSonZero", &TCFFlags::FVolumeSonZero).def(false);
    b.prop("NoWarningDialog", &TCFFlags::FNoWarningDialog).def(false);
    b.prop("UseTextureGrouperExcluder", &TCFFlags::FUseTextureGrouperExcluder).def(false);
    b.prop("FloorDisplay", &TCFFlags::FFloorDisplay).def(false);
    b.prop("DebugSelectedUnit", &TCFFlags::FDebugSelectedUnit).def(false);
    b.prop("Stripifier", &TCFFlags::FStripifier).def(false);
    b.prop("RessourceMap", &TCFFlags::FRessourceMap).def(false);
    b.prop("LogReseau", &TCFFlags::FLogReseau).def(false);
    b.prop("CodecReseau", &TCFFlags::FCodecReseau);
    b.prop("CompileScript", &TCFFlags::FCompileScript).def(false);
    b.prop("NoCacheRuleOff", &TCFFlags::FNoCacheRuleOff).def(false);
    b.prop("UseDPQdlBin", &TCFFlags::FUseDPQdlBin).def(false);
}

TCFFlags::TCFFlags() { gFlags = this; }

void TCFFlags::ReleaseResources() {
    if (gFlags == this) gFlags = nullptr;
    TSuperXalObject::ReleaseResources();
}

// In the order the start-up module applies them.
const TFlagOption kFlagOptions[] = {
    {"-NoWritingOnDisk", "0"},
    {"-modeGeneration", "0"},
    {"-Stripifier", "0"},
    {"-useRegistry", "0"},
    {"-son", "1"},
    {"-ressourceMap", "0"},
    {"-UseTextureGrouperExcluder", "0"},
    {"-modeDesalloc", "realfree"},
    {"-langue", ""},
    {"-noxaldebug", "1"},
    {"-ModeDebugForIA", "0"},
    {"-MapVide", "0"},
    {"-UltraControl", "0"},
    {"-fow", "1"},
    {"-devmode", "0"},
    {"-arene", "1"},
    {"-TextureLazy", "1"},
    {"-Use32Bits", "1"},
    {"-Editor", "0"},
    {"-DetectNotTexGroup", "0"},
    {"-DetectNotTexteTraduit", "0"},
    {"-XalLogCombat", "0"},
    {"-VolumeSonZero", "0"},
    {"-NoWarningDialog", "0"},
    {"-LogReseau", "0"},
    {"-CodecReseau", "2"},
    {"-useDPqdlbin", "0"},
};
const int kFlagOptionCount = int(sizeof(kFlagOptions) / sizeof(kFlagOptions[0]));

void CopyOptionsToFlags(TXalLigneCommande& o, TCFFlags& f) {
    for (const TFlagOption& opt : kFlagOptions) {
        o.Declare({opt.Name});
        o.SetDefault(opt.Name, opt.Default);
    }
    f.FNoWritingOnDisk = o.GetBool("-NoWritingOnDisk");
    f.FModeGeneration = o.GetBool("-modeGeneration");
    f.FStripifier = o.GetBool("-Stripifier");
    f.FUseRegistry = o.GetBool("-useRegistry");
    f.FSoundOffOption = !o.GetBool("-son");
    f.FRessourceMap = o.GetBool("-ressourceMap");
    f.FUseTextureGrouperExcluder = o.GetBool("-UseTextureGrouperExcluder");
    std::string mode;
    o.GetValue("-modeDesalloc", mode);
    const std::string upper = XalUpperAZ(mode);
    f.FGCAfterLoading = upper == "GCAFTERLOADING";
    f.FNeverCleanGC = upper == "NEVERCLEANGC";
    f.FGCLite = upper == "GCLITE" && !XalIsImmediateFreeMode();
    std::string langue;
    o.GetValue("-langue", langue);
    if (!langue.empty()) f.FLanguage = langue;
    SetDebugMessagesOn(!o.GetBool("-noxaldebug"));
    f.FModeDebugForIA = o.GetBool("-ModeDebugForIA");
    f.FMapVide = o.GetBool("-MapVide");
    f.FUltraControl = o.GetBool("-UltraControl");
    f.FFogOfWarOption = o.GetBool("-fow");
    f.FDevMode = o.GetBool("-devmode");
    f.FArene = o.GetBool("-arene");
    f.FTextureLazy = o.GetBool("-TextureLazy");
    f.FUse32Bits = o.GetBool("-Use32Bits");
    f.FEditor = o.GetBool("-Editor");
    f.FDetectNotTexGroup = o.GetBool("-DetectNotTexGroup");
    f.FDetectNotTexteTraduit = o.GetBool("-DetectNotTexteTraduit");
    f.FXalLogCombat = o.GetBool("-XalLogCombat");
    f.FVolumeSonZero = o.GetBool("-VolumeSonZero");
    f.FNoWarningDialog = o.GetBool("-NoWarningDialog");
    f.FLogReseau = o.GetBool("-LogReseau");
    f.FCodecReseau = std::to_string(o.GetInt("-CodecReseau"));
    f.FUseDPQdlBin = o.GetBool("-useDPqdlbin");
    // Compiled-in scripts are always used, and QDL files never skip the generated-file cache.
    f.FCompileScript = true;
    f.FNoCacheRuleOff = true;
}

void ReadCommandLineIntoFlags() {
    TXalLigneCommande* o = XalLigneCommande();
    if (!o) o = XalNew<TXalLigneCommande>();
    TCFFlags* f = CFFlags();
    if (!f) f = XalNew<TCFFlags>();
    for (const TFlagOption& opt : kFlagOptions) o->Declare({opt.Name});
    o->ParseArguments();
    CopyOptionsToFlags(*o, *f);
}

void SendResolvedOptionsToDebug() {
    if (!DebugMessagesOn()) return;
    if (TXalLigneCommande* o = XalLigneCommande())
        for (const std::string& name : o->DeclaredNames()) {
            std::string v;
            o->GetValue(name, v);
            SendDebugMessage("option " + name + " = " + v);
        }
    if (TCFFlags* f = CFFlags())
        for (const TXalPropInfo* p : TCFFlags::StaticClass()->Properties())
            SendDebugMessage("flag " + p->Name + " = " + GetPropValue(f, p->Name).AsString());
}
