#include "units/UnitsClasses.h"

#include "qdl/db/QDLBinHelper.h"
#include "units/combat/ArmureDescriptor.h"
#include "units/combat/ArmyEvaluators.h"
#include "units/combat/Damage.h"
#include "units/combat/WeaponCarac.h"
#include "units/combat/SoldatCarac.h"
#include "units/types/InterfaceDescriptor.h"

const std::vector<TXalClassRef>& UnitsClassList() {
    static const std::vector<TXalClassRef> list = [] {
        std::vector<TXalClassRef> l;
        l.push_back(TInterfaceDescriptor::StaticClass());
        l.push_back(TArmureDescriptor::StaticClass());
        l.push_back(TSoldatCarac::StaticClass());
        for (TXalClassRef c : {TArmureDescriptorConstante::StaticClass(), TArmureDescriptorMagique::StaticClass(),
                               TDamageDescriptor::StaticClass(), TDamageDescriptorConstante::StaticClass(),
                               TWeaponCarac::StaticClass(), TArmyEvaluator_PuissanceTotale::StaticClass(),
                               TArmyEvaluator_NombreUnit::StaticClass(), TArmyEvaluator_NombreUnitStresse::StaticClass(),
                               TArmyEvaluator_SanteDuGroupe::StaticClass()})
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
