/*
 * Makes the graphic-settings classes loadable from data and ties the settings to the quit.
 * Registration works from one class list, then fills the global database with the pixel formats if
 * it lacks them. The quit hooks hold no settings object: they look up the current one when they
 * run.
 */
#include "app/graphics/GraphicOptionClasses.h"

#include "app/forms/SkullRingOptionGraphique_Advanced.h"
#include "app/forms/SkullRingOptionGraphique_Expert.h"
#include "app/forms/SkullRingOptionGraphique_General.h"
#include "app/graphics/D3DPixelFormatDico.h"
#include "app/graphics/MainOptionGraphicForForm.h"
#include "app/graphics/MainOptionGraphicStaticInformation.h"
#include "app/graphics/OptionGraphicForFormCustom.h"
#include "app/graphics/OptionGraphicForFormDetail.h"
#include "app/graphics/OptionGraphic_Compatibility.h"
#include "app/graphics/OptionGraphic_Config.h"
#include "app/graphics/OptionGraphic_Divers.h"
#include "app/graphics/OptionGraphic_General.h"
#include "app/graphics/XalDirectXResolution.h"
#include "app/modules/QuitGame.h"
#include "qdl/db/QDLBinHelper.h"
#include "qdl/db/QDLDatabase.h"

const std::vector<TXalClassRef>& GraphicOptionClassList() {
    // Built at the first call and kept for the rest of the program, so the returned reference
    // stays valid.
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
    if (!language) {
        RegisterDataLanguageClasses();
        language = true;
    }
    // Runs at every call, unlike the data language above.
    RegisterClassArray(GraphicOptionClassList());
    // Data names formats in chains; a database made since the last call gets them too.
    TQDLDatabase* db = TQDLDatabase::Global();
    // One row stands for the whole table: if UNKNOWN is found, no format is registered again.
    // Without a global database nothing happens here, and a later call can still do it.
    if (db && !db->FindObject("XalD3DFormat/XalD3DFMT_UNKNOWN")) RegisterPixelFormats(db);
}

void InstallGraphicSettingsQuitHook() {
    // Looked up at quit time because a reload replaces the settings object. The result is false
    // when none is loaded, otherwise whether the user file was written.
    QuitHooks().StoreGraphicSettings = [](bool worked) {
        TMainOptionGraphicStaticInformation* s = TMainOptionGraphicStaticInformation::Current();
        if (!s) return false;
        return worked ? s->QuitCleanly() : s->SaveAskingAtNextStart();
    };
    // Saves with the question switched off but leaves the stored last good preset as it was, which
    // a clean quit would replace.
    QuitHooks().KeepGraphicSettings = [] {
        if (TMainOptionGraphicStaticInformation* s = TMainOptionGraphicStaticInformation::Current()) s->SaveWithoutQuestion();
    };
}
