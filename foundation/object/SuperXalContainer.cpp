#include "foundation/object/SuperXalContainer.h"

XAL_IMPLEMENT_CLASS(TSuperXalContainer)

void TSuperXalContainer::FreeWithItems(TSuperXalContainer* container) {
    if (!container) return;
    container->ClearAndFree();
    XalFree(container);
}
