#include "app/AppClassList.h"

#include "app/graphics/GraphicOptionClasses.h"
#include "app/settings/DiversMetaData.h"
#include "app/settings/TemplateInstance.h"
#include "app/settings/XalLigneCommandeQDL.h"
#include "app/tasks/CalqueTaskGestionCharge.h"
#include "app/tasks/TaskControlerKardun.h"
#include "qdl/db/QDLBinHelper.h"

const std::vector<TXalClassRef>& AppClassList() {
    static const std::vector<TXalClassRef> list = [] {
        // The option file's class first: the configuration file named on the command line is
        // read right after registration.
        std::vector<TXalClassRef> l = {TXalLigneCommandeQDL::StaticClass(), TTemplateInstance::StaticClass()};
        const auto& graphic = GraphicOptionClassList();
        l.insert(l.end(), graphic.begin(), graphic.end());
        // The parts before the whole that holds them.
        for (TXalClassRef c : {TLODCameraMoving::StaticClass(), TOptimCameraMoving::StaticClass(),
                               TProfilerMetaData::StaticClass(), TDiversMetaData::StaticClass()})
            l.push_back(c);
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& AppInternalClassList() {
    static const std::vector<TXalClassRef> list = {
        TXalList_CalqueGC::StaticClass(),
        TTaskControlerKardun::StaticClass(),
    };
    return list;
}

void RegisterAppClasses() { RegisterClassArray(AppClassList()); }
