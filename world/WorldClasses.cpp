#include "world/WorldClasses.h"

#include "qdl/db/QDLBinHelper.h"
// Path finding and trajectories.
#include "world/path/MacroBlock.h"
#include "world/trajectory/Trajectoire.h"

const std::vector<TXalClassRef>& WorldClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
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
