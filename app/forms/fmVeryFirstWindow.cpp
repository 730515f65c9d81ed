/*
 * Shows a picture, or the caption when there is none, and manages the one splash window of the
 * program. Build ties loading and release to OnShow and OnHide, so a window derived through the
 * protected constructor behaves the same. The free functions can be called in any state: showing a
 * visible splash, or hiding or updating an absent one, does nothing.
 */
#include "app/forms/fmVeryFirstWindow.h"

#include <memory>

#include "app/forms/ShellWindowHooks.h"
#include "platform/Application.h"
#include "platform/forms/FormService.h"

using namespace platform::forms;

// The borderless frame and the picture's size are set only here; a derived window chooses its own.
TfmVeryFirstWindow::TfmVeryFirstWindow() : TfmVeryFirstWindow("VeryFirstWindow", "Xalvor Systems ") {
    Borderless = true;
    Width = 432;
    Height = 219;
}

TfmVeryFirstWindow::TfmVeryFirstWindow(std::string name, std::string caption) : TForm(std::move(name), std::move(caption)) {
    Build();
}

void TfmVeryFirstWindow::Build() {
    FPicture = &Add<TImage>("Image");
    FPicture->Width = 432;
    FPicture->Height = 219;
    FPicture->Visible = false;
    FCaptionLabel = &Add<TLabel>("Caption", Caption);
    OnShow = [this](TForm&) { LoadPicture(); };
    OnHide = [this](TForm&) { ReleasePicture(); };
}

void TfmVeryFirstWindow::LoadPicture() {
    // Copied at each show, since Caption may have changed after Build.
    FCaptionLabel->Caption = Caption;
    if (FPictureLoaded) return;
    const auto& read = ShellWindowHooks().ReadTarga;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (read && read(kPictureFile, w, h, rgba)) {
        FPicture->SetPicture(w, h, std::move(rgba));
        // The image itself decides, not the reader's answer: if it took no picture, the caption
        // stays visible.
        FPictureLoaded = FPicture->HasPicture();
    }
    FPicture->Visible = FPictureLoaded;
    FCaptionLabel->Visible = !FPictureLoaded;
}

void TfmVeryFirstWindow::ReleasePicture() {
    FPicture->Clear();
    FPicture->Visible = false;
    FCaptionLabel->Visible = true;
    // Clearing the flag makes the next show read the file again.
    FPictureLoaded = false;
}

namespace {
std::unique_ptr<TfmVeryFirstWindow> gSplash;
}

void ShowSplash() {
    if (!gSplash) gSplash = std::make_unique<TfmVeryFirstWindow>();
    if (!gSplash->Visible()) Forms().ShowModeless(*gSplash);
}

void HideSplash() {
    if (gSplash && gSplash->Visible()) Forms().Hide(*gSplash);
}

void UpdateSplash() {
    if (gSplash && gSplash->Visible()) platform::Application().ProcessMessages();
}

TfmVeryFirstWindow* Splash() { return gSplash.get(); }

void ReleaseSplash() {
    // Hidden first, so that the picture is released and the form service has closed the window
    // before it is destroyed.
    HideSplash();
    gSplash.reset();
}
