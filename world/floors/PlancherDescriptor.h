#pragma once
// Data-described floors: a descriptor names a floor and builds it for a building.

#include <cstdint>
#include <string>

#include "foundation/math/D3DVector.h"
#include "foundation/object/SuperXalObject.h"

class TMemASE;
class TPlancher;
class TNewList;

class TPlancherDescriptor : public TSuperXalObject {
    XAL_CLASS(TPlancherDescriptor, TSuperXalObject)
public:
    // Reports an empty name and negative values; a multiplier of 0 loads as 1.
    void XalLoaded() override;
    // The floor for a building placed by the matrix; nil here.
    virtual TPlancher* CreatePlancher(const TD3DMatrix& matrix) {
        (void)matrix;
        return nullptr;
    }
    virtual void EnumerateRessources(TNewList* list) { (void)list; }

    std::string NomPlancher;
    float MultiplicateurDommageRecu = 1;
    int32_t OccupationDeChaqueCaseAuDepart = 0;
};

// A rectangle between two helper points of the building's model at opposite corners: two
// meshes named by their paths, which load with the building's resources.
class TPlancherDescriptorRectangle : public TPlancherDescriptor {
    XAL_CLASS(TPlancherDescriptorRectangle, TPlancherDescriptor)
public:
    void XalLoaded() override;
    // Corners (min x, min y) and (max x, max y) of the two points, at their mean height.
    TPlancher* CreatePlancher(const TD3DMatrix& matrix) override;
    // The two helper meshes (empty names add nothing).
    void EnumerateRessources(TNewList* list) override;

    std::string ASEPointDiagonal1;
    std::string ASEPointDiagonal2;
};

// Where a building's mesh has its named helper points, in the building's frame.
class IIPlancherHelperPoints {
public:
    virtual ~IIPlancherHelperPoints() = default;
    // False for an unknown name.
    virtual bool FindHelperPoint(const std::string& name, TD3DVector& out) = 0;
};

// The helper objects of a parsed mesh (not owned), names compared without regard to case.
class TPlancherHelperPointsASE : public IIPlancherHelperPoints {
public:
    explicit TPlancherHelperPointsASE(const TMemASE* model) : FModel(model) {}
    bool FindHelperPoint(const std::string& name, TD3DVector& out) override;

private:
    const TMemASE* FModel = nullptr;
};

// The named helper point: the position of the loaded mesh of that name, or of the world's
// substitute helper points when they are set (a parsed model's helper objects, in tests and
// tools); the origin for an unknown name.
TD3DVector FindPlancherHelperPoint(const std::string& name);
