/*
 * Brings up the video settings and, on request, holds start-up at the launcher window. Initialise
 * registers the option classes and connects the hooks before it shows the settings, then may wait
 * until the launcher's callback sets Done. AfterShutdown disconnects the hooks and releases the
 * settings.
 */
#include "app/modules/XalCluster_ConfigForm.h"

#include "app/graphics/GraphicOptionClasses.h"
#include "app/graphics/MainOptionGraphicForForm.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "app/graphics/OptionGraphicForFormDetail.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/modules/QuitGame.h"
#include "app/forms/ShellWindowHooks.h"
#include "app/forms/fmDBConfigForm.h"
#include "app/forms/fmSkullRingOption.h"
#include "app/forms/fmVeryFirstWindow.h"
#include "app/graphics/GraphicOptionClasses.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "app/graphics/OptionGraphicForFormDetail.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/modules/QuitGame.h"
#include "foundation/services/XalLigneCommande.h"
#include "foundation/services/XalLogger.h"
#include "platform/Application.h"
#include "platform/forms/FormService.h"

XAL_IMPLEMENT_CLASS(TXalCluster_ConfigForm)

namespace {
TXalCluster_ConfigForm* gModule = nullptr;
}

TXalCluster_ConfigForm* TXalCluster_ConfigForm::Global() { return gModule; }
void TXalCluster_ConfigForm::RegisterVarGlobal() { gModule = this; }

void TXalCluster_ConfigForm::ReleaseResources() {
    // Cleared only while it still points at this module, so releasing an older instance does not
    // take the pointer away from a newer one.
    if (gModule == this) gModule = nullptr;
    inherited::ReleaseResources();
}

void TXalCluster_ConfigForm::Initialise() {
    inherited::Initialise();
    RegisterGraphicOptionClasses();
    InstallGraphicSettingsQuitHook();
    // The launcher's "Old vidéo" button opens the older options window.
    if (!ShellWindowHooks().ShowOldOptionsWindow) ShellWindowHooks().ShowOldOptionsWindow = ShowSkullRingOptionWindow;
    // "Video settings" and "Vidéo" ask the settings, which raise; the window listens.
    ListenForVideoSettingsWindow();
    TMainOptionGraphicStaticInformation::ShowVideoSettings(true);
    if (TMainOptionGraphicStaticInformation* s = TMainOptionGraphicStaticInformation::Current())
        if (TOptionGraphicForFormDetail* p = s->GetCurrentPreset())
            SendDebugMessage("Video settings : " + p->Name + " at " + s->GetCurrentResolutionString() +
                             (s->FullScreen ? " full screen" : " in a window"));
    const TXalLigneCommande* o = XalLigneCommande();
    // Without the switch, or without an options object, the video settings are ready and start-up
    // goes straight on.
    if (!o || !o->GetBool("-configform")) return;
    HideSplash();
    TfmDBConfigForm launcher;
    launcher.OnDone = [this] { Done = true; };
    // Initialise does not return during this wait, so the modules that run after this one have not
    // begun yet. The callback and the condition share Done through the captured module, which must
    // outlive the launcher.
    platform::forms::Forms().RunUntil(launcher, [this] { return Done; });
    platform::forms::Forms().Hide(launcher);
    // The wait may also be over because the application was terminated, so the cause is checked
    // here: a choice made in the launcher lets the run continue, a termination goes to
    // QuitBeforeTheGame.
    if (platform::Application().Terminated()) QuitBeforeTheGame("launcher closed, the program ends");
}

void TXalCluster_ConfigForm::AfterShutdown() {
    // The quit has stored the settings by now; nothing is left to store them again.
    QuitHooks().StoreGraphicSettings = nullptr;
    // The hooks are cleared before the settings and the graphic configuration are released, so
    // none of them can be called on something already gone. The inherited call comes last and
    // marks the module stopped.
    QuitHooks().KeepGraphicSettings = nullptr;
    VideoSettingsEvents().WindowWanted = nullptr;
    ShellWindowHooks().ShowOldOptionsWindow = nullptr;
    TMainOptionGraphicStaticInformation::ReleaseVideoSettings();
    ReleaseCurrentGraphicConfig();
    inherited::AfterShutdown();
}
