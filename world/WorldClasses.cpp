#include "world/WorldClasses.h"

#include "qdl/db/QDLBinHelper.h"
// World grid group: height fields, terrain topology, the grid, quadtrees and floors.
#include "world/floors/Plancher.h"
#include "world/floors/PlancherGameWorld.h"
#include "world/grid/HighFieldCarac.h"
#include "world/grid/MapInfo.h"
#include "world/grid/TerrainTopology.h"
#include "world/grid/XalArraySingle.h"
// Path finding and trajectories.
#include "world/path/MacroBlock.h"
#include "world/trajectory/Trajectoire.h"

const std::vector<TXalClassRef>& WorldClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        // World grid group: height fields, terrain topology, the grid, quadtrees and floors.
        for (TXalClassRef c : {TXalArraySingle::StaticClass(), THighFieldCarac::StaticClass(),
                               THighFieldCaracConstant::StaticClass(), THighFieldCaracFromFile::StaticClass(),
                               TSuperCaseTopology::StaticClass(), TBasicCaseTopology::StaticClass(),
                               TTerrainTopology::StaticClass(), TMapInfo::StaticClass(), TPlancher::StaticClass(),
                               TPlancherKardun::StaticClass(), TPlancherWithHighField::StaticClass(),
                               TPlancherGameWorld::StaticClass()})
            l.push_back(c);
        // Path finding and trajectories: the polyline that data describe.
        l.push_back(TLigneBrisee3D_Streamable::StaticClass());
        // The macro-block graph of a map's data.
        l.push_back(TPathControlerCaseMacro::StaticClass());
        l.push_back(TCoordonneeGrandeCase::StaticClass());
        l.push_back(TCoordonneePetiteCase::StaticClass());
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& WorldInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterWorldClasses() { RegisterClassArray(WorldClassList()); }
