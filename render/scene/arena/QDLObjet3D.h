#pragma once
// The data objects of 3D models that maps and test scenes name: a model by name with its
// placement, and a list of them.

#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TNewList;

class TQDLObjet3D : public TSuperXalObject {
    XAL_CLASS(TQDLObjet3D, TSuperXalObject)
public:
    TQDLObjet3D();
    static void RegisterQDLTypeInfo(TXalClassRef);

    const TD3DMatrix& GetMatrix() const { return FMatrix; }
    void SetMatrix(const TD3DMatrix& m) { FMatrix = m; }
    const TD3DVector& GetScaleVector() const { return FScaleVector; }
    void SetScaleVector(const TD3DVector& v) { FScaleVector = v; }

    std::string Model;

private:
    TD3DMatrix FMatrix;
    TD3DVector FScaleVector{1, 1, 1};
};

class TQDLObjet3D_TestDecors : public TQDLObjet3D {
    XAL_CLASS(TQDLObjet3D_TestDecors, TQDLObjet3D)
};

class TQDLObjet3DList : public TSuperXalObject {
    XAL_CLASS(TQDLObjet3DList, TSuperXalObject)
public:
    void ReleaseResources() override;
    // Owned with its objects.
    TNewList* List = nullptr;
};

// The 3D model classes, for the data language.
void RegisterObjet3DClasses();
// The vertex record classes for the data language, then one descriptor object of each record
// layout under its name (with the vertex types they come with), unless they exist already.
void RegisterVertexRecordClasses();
