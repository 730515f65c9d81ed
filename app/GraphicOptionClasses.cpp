/*
 * Gathers the video-settings classes into one list, registers them with the data language, and
 * fills the two quit hooks that store the settings. Registration has to come before settings text
 * is loaded, so the settings store calls it at the start of FirstObjectOfText, and it is built to
 * be repeated. The hooks look the settings object up when they run, so they can be installed
 * before one exists.
 */
#include "app/GraphicOptionClasses.h"

#include "app/D3DPixelFormatDico.h"
#include "app/MainOptionGraphicForForm.h"
#include "app/MainOptionGraphicStaticInformation.h"
#include "app/OptionGraphicForFormCustom.h"
#include "app/OptionGraphicForFormDetail.h"
#include "app/OptionGraphic_Compatibility.h"
#include "app/OptionGraphic_Config.h"
#include "app/OptionGraphic_Divers.h"
#include "app/OptionGraphic_General.h"
#include "app/QuitGame.h"
#include "app/XalDirectXResolution.h"
#include "app/forms/SkullRingOptionGraphique_Advanced.h"
#include "app/forms/SkullRingOptionGraphique_Expert.h"
#include "app/forms/SkullRingOptionGraphique_General.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"

// The order counts: AppClassList inserts this list whole, and registration order fixes the class
// and property numbers. A new class goes in after its base; moving an entry renumbers those behind
// it.
const std::vector<TXalClassRef>& GraphicOptionClassList() {
    static const std::vector<TXalClassRef> classes = {
        TD3DPixelFormatInfo::StaticClass(),
        TD3DPixelFormatDico::StaticClass(),
        TXalDirectXResolutionReadOnly::StaticClass(),
        TXalDirectXResolution::StaticClass(),
        TOptionGraphic_Config::StaticClass(),
        TOptionGraphic_NiveauDeDetail::StaticClass(),
        TOptionGraphic_Divers::StaticClass(),
        TCompatibilityCaps::StaticClass(),
        TOptionGraphic_Compatibility::StaticClass(),
        TOptionGraphic_General::StaticClass(),
        TOptionGraphicForForm::StaticClass(),
        TOptionGraphicForFormTerrainAndWater::StaticClass(),
        TOptionGraphicForFormModels::StaticClass(),
        TOptionGraphicForFormTexture::StaticClass(),
        TOptionGraphicForFormLighting::StaticClass(),
        TOptionGraphicForFormCustom::StaticClass(),
        TOptionGraphicForFormDetail::StaticClass(),
        TMainOptionGraphicStaticInformation::StaticClass(),
        TMainOptionGraphicForForm::StaticClass(),
        TSkullRingOptionGraphique_General::StaticClass(),
        TSkullRingOptionGraphique_Advanced::StaticClass(),
        TSkullRingOptionGraphique_Expert::StaticClass(),
    };
    return classes;
}

void RegisterGraphicOptionClasses() {
    static bool language = false;
    // The data language's classes must be there before the ones below, and are asked for once per
    // run.
    if (!language) {
        RegisterDataLanguageClasses();
        language = true;
    }
    RegisterClassArray(GraphicOptionClassList());
    // Data names formats in chains; a database made since the last call gets them too.
    TQDLDatabase* db = TQDLDatabase::Global();
    // One name stands for the whole set: if it is found, the formats are taken as registered.
    // Without a global database they wait for a later call.
    if (db && !db->FindObject("XalD3DFormat/XalD3DFMT_UNKNOWN")) RegisterPixelFormats(db);
}

void InstallGraphicSettingsQuitHook() {
    QuitHooks().StoreGraphicSettings = [](bool worked) {
        TMainOptionGraphicStaticInformation* s = TMainOptionGraphicStaticInformation::Current();
        // Once the settings are released there is nothing to store, and the quit goes on without
        // them.
        if (!s) return;
        if (worked) s->QuitCleanly();
        else s->SaveAskingAtNextStart();
    };
    QuitHooks().KeepGraphicSettings = [] {
        if (TMainOptionGraphicStaticInformation* s = TMainOptionGraphicStaticInformation::Current()) s->SaveWithoutQuestion();
    };
}
