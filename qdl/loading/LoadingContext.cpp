/*
 * Holds the loading layer's single static context and makes its registry list on first request;
 * after a release the list is nil and can be made again.
 */
#include "qdl/loading/LoadingContext.h"

#include "foundation/containers/NewList.h"

namespace {
TQDLLoadingContext gContext;
}  // namespace

TQDLLoadingContext& QDLLoadingContext() { return gContext; }

TNewList* CreateCaracRegistry() {
    if (!gContext.CaracRegistry) gContext.CaracRegistry = XalNew<TNewList>();
    return gContext.CaracRegistry;
}

TNewList* CaracRegistry() { return gContext.CaracRegistry; }

void ReleaseCaracRegistry() { XalFreeAndNil(gContext.CaracRegistry); }
