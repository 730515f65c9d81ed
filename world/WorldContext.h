#pragma once
// The shared state of the game world, its floors, mobiles, orders and path finding, in one place.

#include <cstdint>

class TGameWorld;
class TPlancherGameWorld;
class TQuadTreeHead;
class TXalList;
class IIGameWorldPathCells;
// Path finding: cells, evaluators, searches and the path controller.
#include "world/path/PathContext.h"
#include "world/movement/MovementContext.h"

class TXalList;
class TNewList;
class TColorManager;
class TOptionIA;
class TUnitXalList;
class TUnitIdDatabase;
class TFormationList;
class TCamp;
class TMobilePosition;
class TVisibilityManager;
class TEffetContextParam;
class TunitBalise;
class IIOrderInterfaceParamServices;
class IIPlancherHelperPoints;
class TBoxTreeNode;
class TSelectionForUnitHandler;
#include "world/cohort/CohortContext.h"
#include "world/WorldImports.h"

struct TWorldContext {
    TWorldContext();
    ~TWorldContext();

    // World grid group. The game world of the map being played (one at a time) and its floor;
    // both set by the world's construction and cleared by its release.
    TGameWorld* GameWorld = nullptr;
    TPlancherGameWorld* WorldFloor = nullptr;
    // Every floor alive (nodes whose data is the floor), made on first use.
    TXalList* PlancherList = nullptr;
    // The floor cells of the floor-at-point lookup (680 units each), made on first use.
    TQuadTreeHead* PlancherQuadTree = nullptr;
    // The path-cell layer as the game world sees it: it builds the world's path cells and
    // answers for them. Set by that layer (not owned); nil while there is none.
    IIGameWorldPathCells* PathCells = nullptr;
    // The visible-list nodes of the mobiles that work every frame while visible, and the
    // visibility managers whose mobile is in view. Made on first use or by the start-up rows.
    TXalList* VisibleMobileList = nullptr;
    TXalList* VisibilityManagerList = nullptr;
    // The camps by number (a released camp leaves an empty slot), the friendship and alliance
    // tables indexed by camp numbers, the colour pool and the AI options.
    TNewList* CampList = nullptr;
    bool CampFriends[51][51] = {};
    bool CampAllies[51][51] = {};
    TColorManager* ColorManager = nullptr;
    TOptionIA* OptionIA = nullptr;
    // Every unit marker, newest first; the identifier database; the serial numbers of units
    // made in a camp and of interface requests.
    TUnitXalList* UnitList = nullptr;
    TUnitIdDatabase* UnitIdDatabase = nullptr;
    int32_t UnitSerialCounter = 0;
    int32_t InterfaceSerial = 0;
    // The two global formation lists the unit-base start-up makes with the unit list.
    TFormationList* GlobalFormationLists[2] = {};
    // What the world asks of the subsystems above it, with defaults: who makes the visibility
    // manager of a new minimal position (nil: the main arena scene's box tree, when there is
    // a scene), and the local player's camp (set by the session; nil: no fog rule applies).
    TVisibilityManager* (*SceneVisibilityManagerFactory)(TMobilePosition* position) = nullptr;
    TCamp* LocalCamp = nullptr;
    // The light sons alive.
    int LiveLightSons = 0;
    // Path finding.
    TPathContext Path;
    TMovementContext Movement;
    // Every lift alive, made on first use.
    TFormationList* AscenseurList = nullptr;
    // The cohort helper, the formation controller, the AI debug mode.
    TCohortContext Cohort;
    // The player's selection handler (the game's own class; nil before the selection start-up)
    // and the advances of the selection's touch stamp made inside one task run.
    TSelectionForUnitHandler* SelectionHandler = nullptr;
    int64_t SelectionTouchOffset = 0;
    // What the world asks of the libraries above (filled by the program; WorldImports()).
    TWorldImports Imports;
};

TWorldContext& WorldContext();
