#pragma once
// The build-information window: how this build and this run were set up (collector mode,
// data pack, pile, sound and input switches). Display only: clicks change nothing.

#include "platform/forms/Form.h"

class TfmVersionInfo : public platform::forms::TForm {
public:
    // Reads the settings (FormCreate).
    TfmVersionInfo();
    // The "ModeDesalloc" item of a collector-mode word (any case); 0 when it names none.
    static int ModeDesallocIndex(const std::string& word);
};
