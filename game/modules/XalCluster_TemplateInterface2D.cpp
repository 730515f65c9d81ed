/*
 * Loads four groups of QDL files through a three-entry step table, with the same census function
 * listed before and after the load so that the two snapshots bracket it. What the LIB/INTERFACE2D
 * group makes is collected in the module, and ReleaseResources gives it back. The other three
 * groups are loaded without a collecting vector.
 */
#include "game/modules/XalCluster_TemplateInterface2D.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/memory/HeapStatusAnalysor.h"
#include "game/modules/XalCluster_LoadQDL.h"

XAL_IMPLEMENT_CLASS(TXalCluster_TemplateInterface2D)

namespace {
TXalCluster_TemplateInterface2D* gTemplateInterface2D = nullptr;

void Census(TXalCluster& m) { THeapStatusAnalysor::TakeModuleCensus(m.ClassName()); }
// The common interface data is the only load here no other holder frees: it is kept apart.
constexpr const char* kCommonNamespace = "LIB/INTERFACE2D";
// Each group goes in a call of its own because the collecting vector differs: Effet and LIB/MENU,
// for instance, pass nullptr, while LIB/INTERFACE2D passes FCommonLoaded. The cast is unchecked,
// so this step may only run on a TXalCluster_TemplateInterface2D.
void LoadInterfaceTemplates(TXalCluster& m) {
    for (const TQDLMaskLoad& load : TXalCluster_TemplateInterface2D::Loads())
        LoadQDLMasks({load}, load.Namespace == kCommonNamespace
                                 ? &static_cast<TXalCluster_TemplateInterface2D&>(m).CommonLoaded()
                                 : nullptr);
}

const TModuleStep kSteps[] = {
    {"heap census snapshot", 3, &Census},
    {"the interface templates, effect templates, common interface data and menu templates", 3, &LoadInterfaceTemplates},
    {"heap census snapshot", 3, &Census},
};
const TModuleStepRegistrar kRegistrar{"TXalCluster_TemplateInterface2D", kSteps};
}  // namespace

void TXalCluster_TemplateInterface2D::RegisterVarGlobal() { gTemplateInterface2D = this; }

void TXalCluster_TemplateInterface2D::ReleaseResources() {
    if (gTemplateInterface2D == this) gTemplateInterface2D = nullptr;
    // The collected objects are released before their namespace is forgotten, and both before the
    // base class's release runs.
    ReleaseQDLObjects(FCommonLoaded);
    ForgetQDLNamespace(kCommonNamespace);
    inherited::ReleaseResources();
}

TXalCluster_TemplateInterface2D* TXalCluster_TemplateInterface2D::Global() { return gTemplateInterface2D; }

void TXalCluster_TemplateInterface2D::Initialise() {
    inherited::Initialise();
    RunModuleSteps(*this, kSteps);
}

const std::vector<TQDLMaskLoad>& TXalCluster_TemplateInterface2D::Loads() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<TQDLMaskLoad> loads = {
        {"", {"DataLight\\Interface2D\\Template\\*.qdlnozzgen", "DataLight\\Interface2D\\Template\\*.qdl"}, false},
        {"Effet", {"dataLight\\Effet\\_Template\\*.qdlZoDIGen"}, true},
        {kCommonNamespace,
         {"DataLight\\Interface2D\\Commun\\*.qdlnozzgen", "DataLight\\Interface2D\\Commun\\*.qdl"},
         false},
        {"LIB/MENU", {"DataLight\\Interface2D\\MenuTemplate\\*.QdlZoDIGen"}, true},
    };
    return loads;
}
