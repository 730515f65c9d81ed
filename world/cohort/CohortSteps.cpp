/*
 * Creates the cohort helper as a module start-up step, reading the AI debug option first, and
 * frees it together with the formation controller on release.
 */
#include "world/cohort/CohortSteps.h"

#include "app/modules/ModuleSteps.h"
#include "foundation/services/XalLigneCommande.h"
#include "world/WorldContext.h"
#include "world/cohort/Cohort.h"

namespace {
void CohortHelperStep(TXalCluster&) {
    const TXalLigneCommande* options = XalLigneCommande();
    WorldContext().Cohort.ModeDebugForIA =
        options && options->IsDeclared("-ModeDebugForIA") && options->GetBool("-ModeDebugForIA");
    // The constructor records the instance in the context, so a repeated step makes no second one.
    if (!THelperCohorte::Global()) XalNew<THelperCohorte>();
}
}  // namespace

void RegisterCohortSteps(TModuleStepRegistry& steps) {
    steps.Bind("the cohort helper THelperCohorte", 7, &CohortHelperStep);
}

void ReleaseCohortHelpers() {
    XalFree(THelperCohorte::Global());
    XalFree(TFormationControler::Global());
}
