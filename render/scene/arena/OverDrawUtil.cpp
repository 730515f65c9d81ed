/*
 * Switches up to two scenes to overdraw mode as soon as the object is constructed, and puts their
 * earlier modes back once. The constructor fills one saved slot for each scene it finds; measuring
 * a frame or releasing the object then ends in Restore, whose flag turns later calls into no-ops.
 * The slots hold plain scene pointers, so these are checked against the current scenes before use.
 */
#include "render/scene/arena/OverDrawUtil.h"

#include "platform/Dialog.h"
#include "render/core/images/Targa.h"
#include "render/scene/arena/ArenaSceneParts.h"
#include "render/scene/arena/XalGraphicScene_3D_PrincipaleTournament.h"
#include "render/scene/frame/CalqueIMContainer.h"

XAL_IMPLEMENT_CLASS(TOverDrawUtil)
XAL_MARK_INTERNAL(TOverDrawUtil)

TOverDrawUtil::TOverDrawUtil() {
    auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer());
    if (container && !container->InterfaceScenes().empty()) Save(FInterface, container->InterfaceScenes().front());
    Save(FMain, TXalGraphicScene_3D_PrincipaleTournament::Global());
}

// All three modes are read before any is changed. A null scene leaves the slot's Scene null, which
// Restore skips.
void TOverDrawUtil::Save(TSaved& slot, TXalGraphicScene* scene) {
    if (!scene) return;
    slot.Scene = scene;
    slot.WireFrame = scene->GetWireFrameMode();
    slot.OverDraw = scene->GetOverDrawMode();
    slot.Filled = scene->FilledMode;
    scene->SetWireFrameMode(false);
    scene->FilledMode = false;
    scene->SetOverDrawMode(true);
}

void TOverDrawUtil::Restore() {
    if (FRestored) return;
    FRestored = true;
    // Only scenes that still exist: one may have gone before the frame came.
    auto* container = dynamic_cast<TCalqueIMContainer*>(CurrentCalqueIMContainer());
    // Only compares addresses and never dereferences the saved pointer, which may belong to a
    // scene already destroyed.
    auto alive = [container](TXalGraphicScene* scene) {
        if (scene == TXalGraphicScene_3D_PrincipaleTournament::Global()) return true;
        if (!container) return false;
        for (TXalGraphicScene* s : container->InterfaceScenes())
            if (s == scene) return true;
        return false;
    };
    for (TSaved* s : {&FInterface, &FMain}) {
        if (!s->Scene || !alive(s->Scene)) continue;
        s->Scene->SetWireFrameMode(s->WireFrame);
        s->Scene->SetOverDrawMode(s->OverDraw);
        s->Scene->FilledMode = s->Filled;
    }
}

// The count is read from bits 16 to 23 of each pixel, so 0xFF030000 counts as 3. A null image
// gives 0, and the box and the restore still follow.
void TOverDrawUtil::MeasureOverDraw(TTarga* image, int32_t step) {
    FLastValue = image ? OverDrawAverage(image->Width(), image->Height(),
                                         [image](int32_t x, int32_t y) { return uint8_t(image->GetArgb(x, y) >> 16); },
                                         step)
                       : 0;
    platform::ShowDialog(platform::TDialogIcon::Warning, platform::TDialogButtons::Ok, "", OverDrawText(FLastValue));
    Restore();
}

void TOverDrawUtil::ReleaseResources() {
    Restore();
    TSuperXalObject::ReleaseResources();
}
