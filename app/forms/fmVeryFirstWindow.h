#pragma once
// The splash: a borderless picture shown while the start-up modules run. The picture is read
// when the window shows and dropped when it hides, so its memory lives only while it is seen.
// Without a Targa reader (ShellWindowHooks) the window shows its caption alone.

#include "platform/forms/Form.h"

class TfmVeryFirstWindow : public platform::forms::TForm {
public:
    static constexpr const char* kPictureFile = "Data\\Forms\\Splash.TGA";
    TfmVeryFirstWindow();
    bool PictureLoaded() const { return FPictureLoaded; }
    platform::forms::TImage& Picture() const { return *FPicture; }

protected:
    TfmVeryFirstWindow(std::string name, std::string caption);
    void LoadPicture();
    void ReleasePicture();

private:
    void Build();
    platform::forms::TImage* FPicture = nullptr;
    platform::forms::TLabel* FCaptionLabel = nullptr;
    bool FPictureLoaded = false;
};

// The splash of the program: shown by the root while it builds, hidden by the windows that
// follow it or when start-up is over.
void ShowSplash();
void HideSplash();
// Lets the platform handle what is pending (the splash's drawing among it) while the splash
// is up; nothing otherwise.
void UpdateSplash();
// Null while no splash exists.
TfmVeryFirstWindow* Splash();
// Frees the splash (end of start-up, tests).
void ReleaseSplash();
