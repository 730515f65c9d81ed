#pragma once
// The plain load check of a condition or a selector: one error box with an OK button.

#include <string>

#include "platform/Dialog.h"

inline void ShowConditionLoadError(const std::string& text) {
    platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, "", text);
}
