#pragma once
// The holder of the program's vertex-buffer pools; the 3D base makes it empty and the buffer
// code adds the pools it needs.

#include "foundation/object/SuperXalObject.h"

class TNewList;

class TXalVertexBufferPoolManager : public TSuperXalObjectSingleton {
    XAL_CLASS(TXalVertexBufferPoolManager, TSuperXalObjectSingleton)
public:
    TXalVertexBufferPoolManager();
    void RegisterVarGlobal() override;
    void ReleaseResources() override;
    static TXalVertexBufferPoolManager* Global();
    // The pools (owned with their items).
    TNewList* Pools() const { return FPools; }

private:
    TNewList* FPools = nullptr;
};
