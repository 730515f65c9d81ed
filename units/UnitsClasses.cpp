#include "units/UnitsClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "units/camps/Camp2.h"
#include "units/combat/ArmureDescriptor.h"
#include "units/combat/SoldatCarac.h"
#include "units/factories/WarriorKreator.h"
#include "units/markers/UnitBaliseWarrior.h"
#include "units/types/InterfaceDescriptor.h"

const std::vector<TXalClassRef>& UnitsClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        l.push_back(TInterfaceDescriptor::StaticClass());
        l.push_back(TArmureDescriptor::StaticClass());
        l.push_back(TSoldatCarac::StaticClass());
        for (TXalClassRef c :
             {TUnitBaliseWarrior::StaticClass(), TNewBatiment::StaticClass(), TMarine::StaticClass(),
              TCamp2::StaticClass(), TWarriorKreator::StaticClass(), TWarriorKreatorGeneric::StaticClass(),
              TWarriorKreatorWarrior::StaticClass(), TWarriorKreator_Warrior::StaticClass(),
              TWarriorKreatorMarine::StaticClass(), TWarriorKreatorNewBatiment::StaticClass(),
              TWarriorKreatorAscenseur::StaticClass(), TWarriorKreatorUnitBaliseCamp::StaticClass(),
              TWarriorKreatorUnitBaliseWayPoint::StaticClass(), TWarriorKreatorVignette::StaticClass(),
              TWarriorKreatorVignetteCreationUnit::StaticClass(), TWarriorKreatorVignetteWayPoint::StaticClass(),
              TWarriorKreatorVignetteCameraWayPoint::StaticClass(), TWarriorKreatorVignetteGroup::StaticClass(),
              TWarriorKreatorVignetteEffet::StaticClass(), TWarriorKreatorVignetteRepere::StaticClass(),
              TWarriorKreatorVignetteIncludeQDL::StaticClass()})
            l.push_back(c);
        return l;
    }();
    return list;
}

const std::vector<TXalClassRef>& UnitsInternalClassList() {
    static const std::vector<TXalClassRef> list;
    return list;
}

void RegisterUnitsClasses() { RegisterClassArray(UnitsClassList()); }
