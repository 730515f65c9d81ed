/*
 * Edits the current graphic configuration through three page objects, which create, fill and write
 * back their own tabs. PrepareConfiguration makes sure that a configuration is current before the
 * pages touch it, and Ok writes the pages into it and saves. The configuration is shared and stays
 * current after the window closes; the pages belong to the window and go with it.
 */
#include "app/forms/fmSkullRingOption.h"

#include "app/forms/ShellWindowHooks.h"
#include "app/forms/SkullRingOptionGraphique_Advanced.h"
#include "app/forms/SkullRingOptionGraphique_Expert.h"
#include "app/forms/SkullRingOptionGraphique_General.h"
#include "app/graphics/OptionGraphic_General.h"
#include "platform/forms/FormService.h"

TfmSkullRingOption::TfmSkullRingOption() : TForm("fmSkullRingOption", "Video settings") {
    Width = 520;
    Height = 720;
    Ok1_Btn.Default = true;
    Cancel1_Btn.Cancel = true;
    // Unattended, nothing is changed; OK when there is no Cancel.
    HeadlessAnswers = {"Cancel1_Btn", "Ok1_Btn"};
    // The three OK buttons do the same: whichever tab is in front, the pages of all tabs are
    // written.
    for (B* b : {&Ok1_Btn, &Ok2_Btn, &Ok3_Btn}) b->OnClick = [this](auto&) { Ok(); };
    for (B* b : {&Cancel1_Btn, &Cancel2_Btn, &Cancel3_Btn}) b->OnClick = [this](auto&) { Cancel(); };
    General = XalNew<TSkullRingOptionGraphique_General>();
    Advanced = XalNew<TSkullRingOptionGraphique_Advanced>();
    Expert = XalNew<TSkullRingOptionGraphique_Expert>();
    General->Create(*this);
    Advanced->Create(*this);
    Expert->Create(*this);
    // Comes last because filling needs the three pages made and their controls created.
    PrepareConfiguration(true);
}

TfmSkullRingOption::~TfmSkullRingOption() {
    XalFree(General);
    XalFree(Advanced);
    XalFree(Expert);
}

void TfmSkullRingOption::PrepareConfiguration(bool refresh) {
    if (!CurrentGraphicConfig()) LoadGraphicConfig();
    // Tested again to see whether the load gave anything. The default made here becomes current,
    // so a later call finds it and skips this block.
    if (!CurrentGraphicConfig()) {
        SetCurrentGraphicConfig(XalNew<TOptionGraphic_General>());
        for (B* b : {&Cancel1_Btn, &Cancel2_Btn, &Cancel3_Btn}) b->Enabled = false;
    }
    if (refresh) FillPages();
    // The window saves the sound settings with the graphic ones.
    if (IISoundSettings* sound = ShellWindowHooks().SoundSettings) sound->EnsureLoaded();
}

void TfmSkullRingOption::FillPages() {
    // Not null here: PrepareConfiguration calls this only after making sure of a configuration.
    TOptionGraphic_General* g = CurrentGraphicConfig();
    General->Fill(*this, *g);
    Advanced->Fill(*this, *g);
    Expert->Fill(*this, *g);
}

void TfmSkullRingOption::WritePages() {
    TOptionGraphic_General* g = CurrentGraphicConfig();
    General->Write(*this, *g);
    Advanced->Write(*this, *g);
    Expert->Write(*this, *g);
}

void TfmSkullRingOption::Ok() {
    // Without refresh, because filling the pages now would overwrite what the user entered just
    // before it is written.
    if (!CurrentGraphicConfig()) PrepareConfiguration(false);
    WritePages();
    SaveGraphicConfig(CurrentGraphicConfig());
    if (IISoundSettings* sound = ShellWindowHooks().SoundSettings) sound->Save();
}

void TfmSkullRingOption::Cancel() {
    // Leaves a configuration current for whoever needs one next; the pages' edits go away with the
    // window.
    PrepareConfiguration(false);
}

void ShowSkullRingOptionWindow() {
    TfmSkullRingOption window;
    platform::forms::ShowModal(window);
}
