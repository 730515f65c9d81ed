/*
 * Brings the video settings up at start and takes them down after shutdown, with the base class
 * first on the way up and last on the way down.
 */
#include "app/XalCluster_ConfigForm.h"

#include "app/GraphicOptionClasses.h"
#include "app/MainOptionGraphicStaticInformation.h"
#include "app/OptionGraphicForFormDetail.h"
#include "app/OptionGraphic_General.h"
#include "app/QuitGame.h"
#include "foundation/services/XalLogger.h"

XAL_IMPLEMENT_CLASS(TXalCluster_ConfigForm)

void TXalCluster_ConfigForm::Initialise() {
    inherited::Initialise();
    // Must come before the settings are shown: their text can only name registered classes.
    RegisterGraphicOptionClasses();
    InstallGraphicSettingsQuitHook();
    TMainOptionGraphicStaticInformation::ShowVideoSettings(true);
    // Settings or preset may be missing; then there is just no log line.
    if (TMainOptionGraphicStaticInformation* s = TMainOptionGraphicStaticInformation::Current())
        if (TOptionGraphicForFormDetail* p = s->GetCurrentPreset())
            SendDebugMessage("Video settings : " + p->Name + " at " + s->GetCurrentResolutionString() +
                             (s->FullScreen ? " full screen" : " in a window"));
}

void TXalCluster_ConfigForm::AfterShutdown() {
    // The quit has stored the settings by now; nothing is left to store them again.
    QuitHooks().StoreGraphicSettings = nullptr;
    TMainOptionGraphicStaticInformation::ReleaseVideoSettings();
    ReleaseCurrentGraphicConfig();
    inherited::AfterShutdown();
}
