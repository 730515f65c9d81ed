/*
 * Launches an effect on the parent mobile when asked to build, with a context taken from the
 * parent's unit if it has one.
 */
#include "render/world/particles/GraphicCaracLauncherEffet.h"

#include "effects/descriptors/Launchers.h"
#include "world/units/EffetContextParam.h"
#include "world/units/UnitBalise.h"

XAL_IMPLEMENT_CLASS_WITH_PROPERTIES(TGraphicCarac_LauncherEffet)
void TGraphicCarac_LauncherEffet::BindProperties(TPropertyBinder<TGraphicCarac_LauncherEffet>& b) {
    b.prop("Effet", &TGraphicCarac_LauncherEffet::Effet);
}

void TGraphicCarac_LauncherEffet::XalLoaded() {
    TGraphicCaracAutoBuild::XalLoaded();
    if (!Effet) ReportError("Il faut definir Effet");
}

void TGraphicCarac_LauncherEffet::EnumerateRessources(TNewList* list) {
    TGraphicCaracAutoBuild::EnumerateRessources(list);
    if (Effet) Effet->EnumerateRessources(list);
}

TMobile* TGraphicCarac_LauncherEffet::CreateMobile(TMobile* parent) {
    TSuperLauncher_GraphicCaracEffetLauncher* launcher = GetGraphicCaracEffetLauncher();
    // Tested before the context is made, so that none is created when nothing can be launched.
    if (!parent || !Effet || !launcher) return nullptr;
    TEffetContextParam* context = nullptr;
    // The context stays null when the parent has no unit or the unit gives none; the effect is
    // launched all the same.
    if (TunitBalise* unit = parent->GetUnitBalise()) {
        context = unit->CreateEffetContextParam();
        if (context) context->SetOwnerMobile(parent);
    }
    launcher->LaunchOnMobileBrain(Effet, parent, context, nullptr);
    return nullptr;
}
