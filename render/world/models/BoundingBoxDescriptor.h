#pragma once
// A unit type's selection box: its centre and size, given in data or measured between two
// marker models. The base answers a zero box; units read only its getters and resources.

#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TRessourceList;

class TBoundingBoxDescriptor : public TSuperXalObject {
    XAL_CLASS(TBoundingBoxDescriptor, TSuperXalObject)
public:
    virtual TD3DVector GetCentreSelection() { return {}; }
    virtual TD3DVector GetSizeSelection() { return {}; }
    // The models the box needs loaded before play.
    virtual void AddRessources(TRessourceList* list) { (void)list; }
};

class TBoundingBoxDescriptorDirect : public TBoundingBoxDescriptor {
    XAL_CLASS(TBoundingBoxDescriptorDirect, TBoundingBoxDescriptor)
public:
    TD3DVector GetCentreSelection() override { return {CentreSelection_X, CentreSelection_Y, CentreSelection_Z}; }
    TD3DVector GetSizeSelection() override { return {SizeSelection_X, SizeSelection_Y, SizeSelection_Z}; }

    float CentreSelection_X = 0, CentreSelection_Y = 0, CentreSelection_Z = 0;
    float SizeSelection_X = 0, SizeSelection_Y = 0, SizeSelection_Z = 0;
};

// The box between the reference points (pivots) of two marker models, measured on first
// request: centre the midpoint, size the distance per axis.
class TBoundingBoxDescriptorModelASE : public TBoundingBoxDescriptorDirect {
    XAL_CLASS(TBoundingBoxDescriptorModelASE, TBoundingBoxDescriptorDirect)
public:
    TD3DVector GetCentreSelection() override;
    TD3DVector GetSizeSelection() override;
    void AddRessources(TRessourceList* list) override;
    // The reference point of a model: the translation of its first frame's local matrix.
    virtual TD3DVector ReadReferencePoint(const std::string& model);

    std::string ASEPoint1, ASEPoint2;

private:
    void Measure();
    bool FMeasured = false;
};
