#pragma once
// The data-described base of the models that draw links between two objects (threads,
// ribbons). The render layer it draws into belongs to the 3D engine.

#include "foundation/object/SuperXalObject.h"

class TModelForSupport3DForLien : public TSuperXalObject {
    XAL_CLASS(TModelForSupport3DForLien, TSuperXalObject)
public:
    // Takes a counted reference on `obj`, releasing the current one.
    void SetModel(TSuperXalObject* obj);
    TSuperXalObject* GetModel() const { return FModel; }

    // A default model becomes the global default link model.
    void XalLoaded() override;
    void ReleaseResources() override;
    // Pushes a link's vertices and indices into a render cache; the thread and ribbon models draw.
    virtual void DrawLink(TSuperXalObject* cache, TSuperXalObject* link) { (void)cache; (void)link; }

    bool ModelParDefaut = false;
    // The render layer (a TCalqueIMTerminal of the 3D engine).
    TSuperXalObject* CalqueIM = nullptr;

private:
    TSuperXalObject* FModel = nullptr;
};

TModelForSupport3DForLien* GetDefaultLinkModel();
