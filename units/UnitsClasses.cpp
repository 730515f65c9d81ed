#include "units/UnitsClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "units/combat/ArmureDescriptor.h"
#include "units/combat/SoldatCarac.h"
#include "units/types/InterfaceDescriptor.h"

const std::vector<TXalClassRef>& UnitsClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        l.push_back(TInterfaceDescriptor::StaticClass());
        l.push_back(TArmureDescriptor::StaticClass());
        l.push_back(TSoldatCarac::StaticClass());
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& UnitsInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterUnitsClasses() { RegisterClassArray(UnitsClassList()); }
