#include "render/scene/frame/CalqueIMTerminal_Identity.h"

#include "render/core/XalD3DDeviceEncapsulor.h"

XAL_IMPLEMENT_CLASS(TCalqueIMTerminal_Identity)

void TCalqueIMTerminal_Identity::Draw() {
    // The wrapper skips the call when the world transform is the identity already.
    if (TXalD3DDeviceEncapsulor* w = D3DDeviceEncapsulor()) w->SetWorldIdentity();
    TCalqueIMTerminal::Draw();
}
