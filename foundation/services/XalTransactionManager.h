#pragma once
// The generic transaction counter that the loading driver builds on: work queued while a
// transaction is open runs once, when the outermost transaction ends.

#include "foundation/object/SuperXalObject.h"

class TXalTransactionManager : public TSuperXalObjectSingleton {
    XAL_CLASS(TXalTransactionManager, TSuperXalObjectSingleton)
public:
    void BeginTransaction() { ++FDepth; }
    // At the end of the outermost transaction, OnTransactionEnd. An end without a beginning
    // changes nothing.
    void EndTransaction();
    bool InTransaction() const { return FDepth != 0; }
    int Depth() const { return FDepth; }
    virtual void OnTransactionEnd() {}

private:
    int FDepth = 0;
};
