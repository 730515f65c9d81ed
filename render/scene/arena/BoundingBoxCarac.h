#pragma once
// QDL descriptions of the box models: each builds its model when loaded and owns it; one of
// them may name its model the default box model.

#include <string>

#include "foundation/object/SuperXalObject.h"

class TCalqueIMTerminal;
class TMultiCalqueIMArray;
class TModeleBoundingBox;
class ZIDGroupRenderState;

class TModeleBoundingBox_Carac : public TSuperXalObject {
    XAL_CLASS(TModeleBoundingBox_Carac, TSuperXalObject)
public:
    // The subclass's model with the description's layer, render state, texture and array; nil
    // here.
    virtual TModeleBoundingBox* CreateModele() { return nullptr; }
    // Alpha detail: the blended preset (without depth test when asked), else the effects'
    // preset; nil when that preset is not made (the model then makes its own).
    ZIDGroupRenderState* ChooseRenderState() const;
    // The description whose model is the default box model; nil when none is (or the default
    // model was made in code).
    static TModeleBoundingBox_Carac* GetDefault();
    void XalLoaded() override;
    // A default description gives up both defaults; the model goes with it.
    void ReleaseResources() override;

    TModeleBoundingBox* GetModele() const { return FModele; }

    TCalqueIMTerminal* CalqueIM = nullptr;        // referenced
    TMultiCalqueIMArray* MultiCalqueIM = nullptr;  // referenced
    std::string Texture;
    bool NoZClipping = false;
    bool AlphaDetail = false;
    bool ModeleParDefaut = false;

private:
    TModeleBoundingBox* FModele = nullptr;
};

class TModeleBoundingBoxSimple_Carac : public TModeleBoundingBox_Carac {
    XAL_CLASS(TModeleBoundingBoxSimple_Carac, TModeleBoundingBox_Carac)
public:
    TModeleBoundingBox* CreateModele() override;
};

class TModeleBoundingBoxCorne_Carac : public TModeleBoundingBox_Carac {
    XAL_CLASS(TModeleBoundingBoxCorne_Carac, TModeleBoundingBox_Carac)
public:
    TModeleBoundingBox* CreateModele() override;
};

class TModeleBoundingBoxCadrePlatXY_Carac : public TModeleBoundingBox_Carac {
    XAL_CLASS(TModeleBoundingBoxCadrePlatXY_Carac, TModeleBoundingBox_Carac)
public:
    TModeleBoundingBox* CreateModele() override;
};

class TModeleBoundingBox_CadreInterface_Carac : public TModeleBoundingBox_Carac {
    XAL_CLASS(TModeleBoundingBox_CadreInterface_Carac, TModeleBoundingBox_Carac)
public:
    TModeleBoundingBox* CreateModele() override;
};

// The four description classes, for QDL files to name.
void RegisterBoundingBoxCaracClasses();
