/*
 * Publishes the fields of a display mode as properties and checks size and colour depth once a
 * mode has been loaded. The checks live only in XalLoaded: the constructors and setters store what
 * they are given.
 */
#include "app/graphics/XalDirectXResolution.h"

#include <string>

#include "platform/Dialog.h"

XAL_IMPLEMENT_CLASS(TXalDirectXResolutionReadOnly)

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TXalDirectXResolution)
void TXalDirectXResolution::BindProperties(TPropertyBinder<TXalDirectXResolution>& b) {
    b.prop("Width", &TXalDirectXResolution::GetWidth, &TXalDirectXResolution::SetWidth);
    b.prop("Height", &TXalDirectXResolution::GetHeight, &TXalDirectXResolution::SetHeight);
    b.prop("BitDepth", &TXalDirectXResolution::GetBitDepth, &TXalDirectXResolution::SetBitDepth);
    b.prop("Windowed", &TXalDirectXResolution::GetWindowed, &TXalDirectXResolution::SetWindowed);
    b.prop("AntiAlias", &TXalDirectXResolution::GetAntiAlias, &TXalDirectXResolution::SetAntiAlias);
    b.prop("MultiSampleType", &TXalDirectXResolution::GetMultiSampleType, &TXalDirectXResolution::SetMultiSampleType);
}

void TXalDirectXResolution::XalLoaded() {
    TXalDirectXResolutionReadOnly::XalLoaded();
    // The second bracket stays open here; each message below closes it with its own "]".
    const std::string prefix = "[" + GetQDLName(this) + "][" + ClassName();
    auto box = [](const std::string& text) {
        platform::ShowDialog(platform::TDialogIcon::Error, platform::TDialogButtons::Ok, platform::kProgramTitle, text);
    };
    // Each test stands alone: a loaded mode with depth 24, width 0 and height 600 shows two boxes
    // and ends as 1024 by 600 in 32 bits.
    if (FBitDepth != 16 && FBitDepth != 32) {
        box(prefix + "]BitDepth doit etre egale a 16 ou 32");
        FBitDepth = kDefaultBitDepth;
    }
    if (FWidth <= 0) {
        box(prefix + "] Width [" + std::to_string(FWidth) + "] doit etre superieur ou egale a 0");
        FWidth = kDefaultWidth;
    }
    if (FHeight <= 0) {
        box(prefix + "] Height [" + std::to_string(FHeight) + "] doit etre superieur ou egale a 0");
        FHeight = kDefaultHeight;
    }
}
