#pragma once
// Helper points: small meshes of a building's model that a data object names (an entry, a
// floor's corner). Their node matrix places the point in the building's model frame.

#include <string>

#include "foundation/math/D3DVector.h"

// The named mesh's first node matrix, loading the mesh when no container has it yet; false when
// the name is empty or no such mesh exists.
bool FindHelperMeshMatrix(const std::string& name, TD3DMatrix& out);
