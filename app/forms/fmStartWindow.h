#pragma once
// The start window: the splash picture above five choices. On a machine's first run only
// "Read Me First" works until the read-me window has been seen; the user store remembers it.
// Closing the window ends the program.

#include <functional>

#include "app/forms/fmVeryFirstWindow.h"

class TfmStartWindow : public TfmVeryFirstWindow {
public:
    // Reads and writes "ReadMe" in the user store (FormCreate).
    TfmStartWindow();

    platform::forms::TButton& ReadMeButton;
    platform::forms::TButton& SoloButton;
    platform::forms::TButton& MultiButton;
    platform::forms::TButton& VideoButton;
    platform::forms::TButton& SoundButton;

    // Called when a choice lets start-up go on ("Solo game", a chosen network game).
    std::function<void()> OnDone;
    bool Done() const { return FDone; }

    // The folder of "ReadMe.rtf" ("" the program's folder).
    std::string ReadMeFolder;

private:
    void SetDone();
    void EnableChoices();
    bool FDone = false;
};

// "Multi-player game" and the launcher's "Réseau": hides `form`, opens the identity window
// (ShellWindowHooks) and, unless it is cancelled, sets "-map" to the chosen map's development
// name and answers true. Cancelled: `form` shows again and "-map" is unchanged.
bool ChooseNetworkGame(platform::forms::TForm& form);
