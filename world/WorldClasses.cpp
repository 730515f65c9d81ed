/*
 * Builds two fixed lists of class references, one for classes that data may name and one for those
 * it never names, and hands the first to the class registry. Each list is filled on the first call
 * of its function and then shared by later callers. The order of the entries is the registration
 * order, so moving a line or a group changes it. Two helpers from the entry and occupation code
 * add their classes in the middle of the first list.
 */
#include "world/WorldClasses.h"

#include "qdl/db/QDLBinHelper.h"
// Height fields, terrain topology, the grid, quadtrees and floors.
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/grid/TerrainTopology.h"
#include "world/grid/XalArraySingle.h"
#include "world/movement/ScannerTree.h"
#include "world/mobiles/MobilePosition.h"
#include "world/mobiles/MobilePositionGW.h"
#include "world/mobiles/MobilePositionGeneric.h"
#include "world/mobiles/MobilePositionMinimal.h"
#include "world/mobiles/MobileSonLocal.h"
#include "world/mobiles/MobileSonBoundingBox.h"
#include "world/mobiles/VisibleSons.h"
#include "world/orders/AutoKillBrain.h"
#include "world/units/UnitBaliseMinimal.h"
#include "world/orders/ContainerOrder.h"
#include "world/units/Camp.h"
#include "world/units/EffetContextParam.h"
#include "world/units/Unit.h"
#include "world/units/UnitBalise.h"
// Path finding and trajectories.
#include "world/path/MacroBlock.h"
#include "world/trajectory/Trajectoire.h"
#include "world/params/OrderInterfaceParam.h"
#include "world/floors/Ascenseur.h"
#include "world/floors/MobileSonAscenseurAndPlancher.h"
#include "world/floors/PlancherDescriptor.h"
#include "world/floors/PlancherRectangle.h"
#include "world/cohort/UnitBaliseClick.h"
#include "world/entries/EntreeDescriptor.h"
#include "world/occupation/OccupationClasses.h"

// The local static is filled by running the lambda once, on the first call, and C++ makes that
// step safe between threads. Since nothing is built before a caller asks, the list does not depend
// on the order in which source files initialise their globals. The returned reference stays valid
// until the static is destroyed at program exit.
const std::vector<TXalClassRef>& WorldClassList() {
    static const std::vector<TXalClassRef> list = [] {
        // Entries are only ever pushed at the back, so the order of the text is the order of the
        // list. The first group fills positions 0 to 11, from TXalArraySingle to
        // TPlancherGameWorld, and TUnit follows at 12.
        std::vector<TXalClassRef> l;
        // Height fields, terrain topology, the grid, quadtrees and floors.
        for (TXalClassRef c : {TXalArraySingle::StaticClass(), THighFieldCarac::StaticClass(),
                               THighFieldCaracConstant::StaticClass(), THighFieldCaracFromFile::StaticClass(),
                               TSuperCaseTopology::StaticClass(), TBasicCaseTopology::StaticClass(),
                               TTerrainTopology::StaticClass(), TMapInfo::StaticClass(), TPlancher::StaticClass(),
                               TPlancherKardun::StaticClass(), TPlancherWithHighField::StaticClass(),
                               TPlancherGameWorld::StaticClass()})
            l.push_back(c);
        // This group holds 26 classes and takes positions 12 to 37, so the polyline class pushed
        // after it lands at 38. A class inserted here shifts all those that follow.
        for (TXalClassRef c : {TUnit::StaticClass(), TContainerOrder::StaticClass(), TOrderCerveau::StaticClass(),
                               TOrderCerveauSimultane::StaticClass(), TNationalite::StaticClass(),
                               TCamp::StaticClass(), TCampNeutre::StaticClass(), TColorManager::StaticClass(),
                               TTextItem::StaticClass(), TUnitID::StaticClass(), TunitBalise::StaticClass(),
                               TEffetContextParam::StaticClass(), TSaveKardunObject::StaticClass(),
                               TOrderCerveauSimultane_AutoKillUnitBalise::StaticClass(), TUnitBaliseSIM::StaticClass(),
                               TUnitBaliseGeneric::StaticClass(), TUnitBaliseMinimal3D::StaticClass(),
                               TUnitBaliseMinimal3D_Orientation3D::StaticClass(),
                               TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffet::StaticClass(),
                               TUnitBaliseMinimal3D_Matrix3D_WithOrderCerveauForEffet::StaticClass(),
                               TUnitBaliseMinimal3D_Orientation3D_WithOrderCerveauForEffetMain::StaticClass(),
                               TMobileSonGeometric2D::StaticClass(),
                               TMobileSonGeometric2D_WithOrderCerveauAutoKillUnitBalise::StaticClass(),
                               TMobileSon_WithOrderCerveauAutoKillUnitBalise::StaticClass(),
                               TMobileSonVisibilityBoundingBox::StaticClass(), TMobileSonLight::StaticClass()})
            l.push_back(c);
        // Path finding and trajectories: the polyline that data describe.
        l.push_back(TLigneBrisee3D_Streamable::StaticClass());
        // The macro-block graph of a map's data.
        l.push_back(TPathControlerCaseMacro::StaticClass());
        // The two coordinate classes come right after the macro-block controller, at positions 40
        // and 41, and the order parameter block starts at 42.
        l.push_back(TCoordonneeGrandeCase::StaticClass());
        l.push_back(TCoordonneePetiteCase::StaticClass());
        // The order parameter block and its floor forms
        for (TXalClassRef c : {TOrderInterfaceParam::StaticClass(), TPlancherInfo::StaticClass(),
                               TNWSaveKardunPlancher::StaticClass()})
            l.push_back(c);
        // Floor descriptors and the floors buildings carry
        for (TXalClassRef c : {TPlancherDescriptor::StaticClass(), TPlancherDescriptorRectangle::StaticClass(),
                               TPlancherDestructible::StaticClass(), TPlancherPlat::StaticClass(),
                               TPlancherRectangle::StaticClass(), TUnitIDWithSubUnit::StaticClass(),
                               TAscenseur::StaticClass(), TMobileSonForGraphicCarac::StaticClass(),
                               TMobileSonAscenseurAndPlancher::StaticClass()})
            l.push_back(c);
        // The click-point markers
        for (TXalClassRef c : {TUnitBaliseClick::StaticClass(), TUnitOKOrderMvt::StaticClass(),
                               TUnitOKOrderMvtForce::StaticClass(), TUnitOKOrderAttaque::StaticClass(),
                               TUnitOKOrderAttaqueForcee::StaticClass(), TUnitOKOrderAttaqueForcee_OnCible::StaticClass(),
                               TUnitOKOrderUtilise_OnCible::StaticClass(), TUnitOKOrderDebug::StaticClass(),
                               TUnitOKOrderDebug2::StaticClass()})
            l.push_back(c);
        // Both calls append straight to l, so their classes stand between the click markers and
        // the fighting units' positions. The shown entries before them end at position 62; those
        // after them have positions that depend on how many classes the two helpers add.
        AppendEntreeDescriptorClasses(l);
        AppendOccupationClasses(l);
        // Fighting units' positions (the factories look them up by name) and the fog of war's handler.
        for (TXalClassRef c : {TMobilePositionGeneric::StaticClass(), TMobilePositionGenericFOW::StaticClass(),
                               TFogOfWarQuadTreeEventHandler::StaticClass()})
            l.push_back(c);
        // The son that draws a box around its father.
        l.push_back(TMobileSonBoundingBox::StaticClass());
        // The scanners' star of cases, which its cache file names.
        l.push_back(TScannerTree::StaticClass());
        // Added as an entry of its own: listing TScannerTree does not bring in its root class.
        l.push_back(TScannerTreeRoot::StaticClass());
        return l;
    }();
    // The list is const once built, so callers can keep references to its entries without a later
    // push moving them.
    return list;
}

// Built in the same lazy way, but RegisterWorldClasses does not pass this list on. A class that
// data must find by name belongs in WorldClassList; putting it here leaves it out of that
// registration.
const std::vector<TXalClassRef>& WorldInternalClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        // These 11 entries share no class with the list above, and a new one should be placed in
        // one list or the other according to whether data may name it.
        for (TXalClassRef c : {TXalListWithAdd_ForContainerOrder::StaticClass(), TServiceGrid::StaticClass(),
                               TMobilePosition3DIndependant::StaticClass(), TOptionIA::StaticClass(),
                               TUnitList::StaticClass(), TUnitXalList::StaticClass(),
                               TServiceGridWithNode::StaticClass(), TServiceGridGW::StaticClass(),
                               TServiceGridScanner::StaticClass(), TServiceGridGWforVisibility::StaticClass(),
                               TVisibilityManagerXalList::StaticClass()})
            l.push_back(c);
        return l;
    }();
    return list;
}

// Calling this also builds the list if no one has asked for it yet, so no earlier set-up call is
// needed for the list itself.
void RegisterWorldClasses() { RegisterClassArray(WorldClassList()); }
