/*
 * Brings up the foundation's services in a fixed order and runs the upper layers' groups at their
 * places between them. The pointers from XalNew are dropped here, and the accessor test before
 * each one keeps an existing singleton.
 */
#include "foundation/object/EngineSingletons.h"

#include "foundation/services/CFFlags.h"
#include "foundation/object/ObjectPropertyExplorer.h"
#include "foundation/memory/XalGC.h"
#include "foundation/services/XalLZO.h"
#include "foundation/services/XalLogger.h"
#include "foundation/services/XalProfile.h"
#include "foundation/containers/XalStBits.h"
#include "foundation/text/StringNibbleEncoding.h"

namespace {
void Run(void (*step)()) {
    if (step) step();
}
}  // namespace

// The upper groups have no such test here and run on each call, so their functions must check for
// themselves.
void CreateEngineSingletons(const TEngineSingletonCreators& upper) {
    // Collectors: transactor, common and root-object collectors, deferred-kill collector.
    CreateXalGCSingletons();
    if (!CFFlags()) XalNew<TCFFlags>();
    Run(upper.DataSources);
    if (!XalLogger()) XalNew<TXalLogger>();
    Run(upper.Parser);
    TTablePuissance2::Instance();
    TIntegerToNbBitsTable::Instance();
    if (!TStringNibbleEncoding_Identifier::Instance()) XalNew<TStringNibbleEncoding_Identifier>();
    Run(upper.Loading);
    if (!NonStreambleClassList()) XalNew<TNonStreambleClassList>();
    Run(upper.Saving);
    Run(upper.ClassRegistration);
    if (!ProfileCategoriesReady()) InitProfileCategories();
    GetXalLZO();
}
