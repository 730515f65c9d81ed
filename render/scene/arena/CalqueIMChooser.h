#pragma once
// Which sub-layer of a layer set a render state draws in. The game's chooser puts depth-written
// geometry first, modulating blends last and every other transparency between them.

#include "foundation/object/SuperXalObject.h"
#include "render/scene/mesh/MeshDisplayCommand.h"

class ZIDGroupRenderState;
class TMultiCalqueIMInterface;

class TCalqueIMChooser : public TSuperXalObject, public IIMeshLayerChooser {
    XAL_CLASS(TCalqueIMChooser, TSuperXalObject)
public:
    void ReleaseResources() override;
    // The interface's layer at that level (the set's first without an interface).
    TCalqueIMTerminal* ChooseLayer(ZIDGroupRenderState* renderState, TMultiCalqueIMArray* array, int32_t level) override;
    // Nil in the base.
    virtual TMultiCalqueIMInterface* GetMultiCalqueInterface(ZIDGroupRenderState* renderState) {
        (void)renderState;
        return nullptr;
    }
    // Also the mesh commands' chooser.
    void MakeCurrent();
    static TCalqueIMChooser* GetCurrent();
};

class TCalqueIMChooser_SkullRing : public TCalqueIMChooser {
    XAL_CLASS(TCalqueIMChooser_SkullRing, TCalqueIMChooser)
public:
    TCalqueIMChooser_SkullRing();
    void ReleaseResources() override;
    TMultiCalqueIMInterface* GetMultiCalqueInterface(ZIDGroupRenderState* renderState) override;
    TMultiCalqueIMInterface* Interface(int index) const { return FInterfaces[index]; }

private:
    TMultiCalqueIMInterface* FInterfaces[3] = {};
};
