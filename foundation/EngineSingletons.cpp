/*
 * Brings up the engine's singletons in a fixed order, with steps supplied by the caller run in
 * between. The logger, for example, exists before the Parser step but not necessarily during
 * DataSources.
 */
#include "foundation/EngineSingletons.h"

#include "foundation/CFFlags.h"
#include "foundation/ObjectPropertyExplorer.h"
#include "foundation/XalGC.h"
#include "foundation/XalLZO.h"
#include "foundation/XalLogger.h"
#include "foundation/XalProfile.h"
#include "foundation/XalStBits.h"

namespace {
// A null step is skipped, so callers fill in only the steps they have.
void Run(void (*step)()) {
    if (step) step();
}
}  // namespace

void CreateEngineSingletons(const TEngineSingletonCreators& upper) {
    // Collectors: transactor, common and root-object collectors, deferred-kill collector.
    CreateXalGCSingletons();
    // The guard keeps an instance that already exists.
    if (!CFFlags()) XalNew<TCFFlags>();
    Run(upper.DataSources);
    if (!XalLogger()) XalNew<TXalLogger>();
    Run(upper.Parser);
    TTablePuissance2::Instance();
    TIntegerToNbBitsTable::Instance();
    Run(upper.Loading);
    if (!NonStreambleClassList()) XalNew<TNonStreambleClassList>();
    Run(upper.Saving);
    Run(upper.ClassRegistration);
    if (!ProfileCategoriesReady()) InitProfileCategories();
    GetXalLZO();
}
