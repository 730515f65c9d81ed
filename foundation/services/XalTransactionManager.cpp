/*
 * Closes one transaction level; FDepth is already 0 when OnTransactionEnd runs.
 */
#include "foundation/services/XalTransactionManager.h"

XAL_IMPLEMENT_CLASS(TXalTransactionManager)

void TXalTransactionManager::EndTransaction() {
    if (FDepth <= 0) return;
    if (--FDepth == 0) OnTransactionEnd();
}
