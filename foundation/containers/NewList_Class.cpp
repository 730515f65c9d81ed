/*
 * Bulk-appends class references through the virtual AddItem, so an override sees each one.
 */
#include "foundation/containers/NewList_Class.h"

XAL_IMPLEMENT_CLASS(TSuperNewList_Class)
XAL_IMPLEMENT_CLASS(TNewList_Class)

void TSuperNewList_Class::AddArray(const TXalClassRef* classes, int high) {
    // A `high` of -1 adds nothing.
    for (int i = 0; i <= high; ++i) AddItem(classes[i]);
}
