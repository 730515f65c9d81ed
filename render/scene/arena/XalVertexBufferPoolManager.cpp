/*
 * Keeps a list of pools reachable through the render scene's context, and on release withdraws
 * that pointer before freeing the pools and their list.
 */
#include "render/scene/arena/XalVertexBufferPoolManager.h"

#include "foundation/containers/NewList.h"
#include "render/scene/RenderSceneContext.h"

XAL_IMPLEMENT_CLASS(TXalVertexBufferPoolManager)
XAL_MARK_INTERNAL(TXalVertexBufferPoolManager)

TXalVertexBufferPoolManager::TXalVertexBufferPoolManager() : FPools(XalNew<TNewList>()) {}

void TXalVertexBufferPoolManager::RegisterVarGlobal() { RenderScene().VertexBufferPoolManager = this; }

void TXalVertexBufferPoolManager::ReleaseResources() {
    // Another manager may have registered since; its pointer must survive this one's release.
    if (RenderScene().VertexBufferPoolManager == this) RenderScene().VertexBufferPoolManager = nullptr;
    if (FPools) {
        // The items go before the list, which is still needed to reach them.
        for (int i = 0; i < FPools->GetCount(); ++i) XalFree(FPools->GetItem(i));
        XalFreeAndNil(FPools);
    }
    TSuperXalObjectSingleton::ReleaseResources();
}

TXalVertexBufferPoolManager* TXalVertexBufferPoolManager::Global() { return RenderScene().VertexBufferPoolManager; }
