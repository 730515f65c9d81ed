#pragma once
// Random vectors written in data: the birth offsets, velocities and accelerations of particles.
// A box draws uniformly in a cube, in a ball shell or in a cylinder about Z, scaled per axis and
// moved to its centre; the model-placed box moves its centre by a frame of a model.

#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TNewList;

class TRandomVectorDescriptor : public TSuperXalObject {
    XAL_CLASS(TRandomVectorDescriptor, TSuperXalObject)
public:
    virtual void GetVector(TD3DVector& out) { out = kVecZero; }
    virtual void EnumerateRessources(TNewList* list) { (void)list; }
};

class TRandomVectorDescriptor_Boite : public TRandomVectorDescriptor {
    XAL_CLASS(TRandomVectorDescriptor_Boite, TRandomVectorDescriptor)
public:
    // Prepared on first use: the cube of ProportionRayonMin.
    void GetVector(TD3DVector& out) override;
    virtual void Prepare();
    bool IsPrepared() const { return FPrepared; }
    // The radius of a ball-shell draw from a uniform w in [0, 1): three straight pieces under the
    // cube root that meet it at 0, 0.2, 0.5 and 1.
    static float RadiusOf(float w, float m);

    float CentreX = 0, CentreY = 0, CentreZ = 0;
    float RandomX = 0, RandomY = 0, RandomZ = 0;
    bool UseRandomSphere = false;
    bool UseRandomCylindreAxeZ = false;
    float ProportionRayonMin = 0;

protected:
    bool FPrepared = false;
    float FCubeRayonMin = 0;
};

class TRandomVectorDescriptor_ASEBoite : public TRandomVectorDescriptor_Boite {
    XAL_CLASS(TRandomVectorDescriptor_ASEBoite, TRandomVectorDescriptor_Boite)
public:
    // Prepared at load unless graphics preparation is deferred.
    void XalLoaded() override;
    // Then the centre moves by the node matrix of ModelAse's frame at Clef (times that of
    // OrigineModelASE at the same key), once.
    void Prepare() override;
    // Both models, as mesh resources.
    void EnumerateRessources(TNewList* list) override;

    std::string ModelAse;
    std::string OrigineModelASE;
    float Clef = 0;
};

// Uniform in [0, 1) from the program's generator.
float ParticuleRandom01();
