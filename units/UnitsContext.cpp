#include "units/UnitsContext.h"

#include "units/combat/SoldatCarac.h"

TUnitsContext& UnitsContext() {
    // Never destroyed: the factories and the default characteristics stay reachable for the leak
    // checker, which looks after the static destructors have run.
    static TUnitsContext& context = *new TUnitsContext;
    return context;
}

TSoldatCarac* DefaultSoldatCarac() {
    TUnitsContext& c = UnitsContext();
    if (!c.DefaultSoldatCarac) {
        c.DefaultSoldatCarac = XalNew<TSoldatCarac>();
        c.DefaultSoldatCarac->PV = 1;
    }
    return c.DefaultSoldatCarac;
}

TUnitsImports& UnitsImports() { return UnitsContext().Imports; }

TImportSlots UnitsImportSlots() {
    const TUnitsImports& i = UnitsImports();
    constexpr const char* t = "TUnitsImports";
    return {{t, "BindUnitCreationKey", bool(i.BindUnitCreationKey)},
            {t, "LoadObjets3DFolder", bool(i.LoadObjets3DFolder)},
            {t, "LoadEffetMapFolder", bool(i.LoadEffetMapFolder)},
            {t, "MakeEditBox", bool(i.MakeEditBox)},
            {t, "NetworkSessionInfo", bool(i.NetworkSessionInfo)},
            {t, "MakeOutput", bool(i.MakeOutput)},
            {t, "ShowDebugUnitTexts", bool(i.ShowDebugUnitTexts)}};
}
