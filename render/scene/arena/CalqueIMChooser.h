#pragma once
// Which sub-layer of a layer set a render state draws in. The game's chooser puts depth-written
// geometry first, modulating blends last and every other transparency between them.

#include "foundation/object/SuperXalObject.h"

class ZIDGroupRenderState;
class TMultiCalqueIMInterface;

class TCalqueIMChooser : public TSuperXalObject {
    XAL_CLASS(TCalqueIMChooser, TSuperXalObject)
public:
    void ReleaseResources() override;
    // Nil in the base.
    virtual TMultiCalqueIMInterface* GetMultiCalqueInterface(ZIDGroupRenderState* renderState) {
        (void)renderState;
        return nullptr;
    }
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
