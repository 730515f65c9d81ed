#pragma once
// What the terrain and the visual effects ask of the libraries above them (units). Every empty
// slot gives the answer of a game without that library.

#include "foundation/services/ImportTable.h"

class IIMinimapUnitInfo;
class TBoxTreeNode;

struct TRenderWorldImports {
    // What the unit library tells the minimap of each unit (not owned; nil: no unit is shown).
    IIMinimapUnitInfo* MinimapUnitInfo = nullptr;
};

// The table in the render-world context.
TRenderWorldImports& RenderWorldImports();
// Every slot of the table, in declaration order, and whether it is filled.
TImportSlots RenderWorldImportSlots();

// What this library gives the world: the current terrain's box tree (nil without a terrain).
TBoxTreeNode* CurrentTerrainBoxTree();
